#pragma once

namespace Quenmark {

// Registers the bundled Inter faces (regular, semi-bold, bold) with the font database, so that the
// family "Inter" is there whatever the system has installed. Safe to call more than once. Needs a
// QGuiApplication. Returns whether the family is available afterwards.
bool RegisterInterFont();

} // namespace Quenmark
