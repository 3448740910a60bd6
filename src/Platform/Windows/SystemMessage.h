#pragma once

// The system's own description of a Windows error code, as UTF-8.

#include <windows.h>

#include <string>

namespace Quenmark::Platform {

std::string SystemMessage(DWORD error);

} // namespace Quenmark::Platform
