/*
 * Switches the console's output code page to UTF-8, reporting whether Windows accepted it.
 */
#include "Platform/Console.h"

#include <windows.h>

namespace Quenmark::Platform {

bool UseUtf8ConsoleOutput() { return SetConsoleOutputCP(CP_UTF8) != 0; }

} // namespace Quenmark::Platform
