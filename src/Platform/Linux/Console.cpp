#include "Platform/Console.h"

namespace Quenmark::Platform {

// Terminals here take the bytes as they come; the program writes UTF-8.
bool UseUtf8ConsoleOutput() { return true; }

} // namespace Quenmark::Platform
