#pragma once

namespace Quenmark::Platform {

// Switches the console's output to UTF-8 (no byte-order mark). Returns false when that is not
// possible (no console, for instance); callers carry on either way.
bool UseUtf8ConsoleOutput();

} // namespace Quenmark::Platform
