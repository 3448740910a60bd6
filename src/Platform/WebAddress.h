#pragma once

// Opening a web address with the user's default handler for it: ShellExecuteExW with the "open"
// verb on Windows, `xdg-open` on Linux. The caller decides which addresses may be opened; this
// layer opens what it is given. Qt-free.

#include <string>

namespace Quenmark::Platform {

// Starts the default handler for `address` and returns at once; every failure is ignored (there is
// nobody to tell: the user sees that no browser came up).
void OpenWebAddress(const std::u16string& address);

} // namespace Quenmark::Platform
