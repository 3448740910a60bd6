#pragma once

#include <QString>
#include <QStringView>

#include <optional>

// Names from remote data (an installer's final name, a picture id, a VST3 bundle folder) become file
// names in our folders. Only one plain file-name component is accepted, so that the joined path
// always stays inside its folder, on Windows as on Linux.
namespace Quenmark::SafeFileName {

// True when `name` is one plain component: not empty, not "." or "..", no "/", "\" or ":", no
// control character, no trailing dot or space, and not a reserved device name (CON, PRN, AUX, NUL,
// COM1-COM9, LPT1-LPT9, in any ASCII letter case, also with an extension, as "nul.txt").
bool IsPlain(QStringView name);

// `folder` + "/" + `name` when `name` is plain; nothing otherwise.
std::optional<QString> JoinInside(const QString& folder, QStringView name);

} // namespace Quenmark::SafeFileName
