#pragma once

#include <cstdint>

namespace Quenmark {

// The window lives in a module of its own (a shared library installed beside the executable), so
// that the console report never maps the GUI toolkit. The executable loads it only for the window.
namespace WindowModule {

// The module's one entry point, looked up by this name: runs the window (Program::RunWindow) and
// returns the exit code when it could not start.
using Entry = std::int32_t (*)(int argc, char** argv);
inline constexpr const char* EntryName = "QuenmarkRunWindow";

// Loads the module named `fileName` from the folder that holds the running executable (never from
// a search path or the current directory) and runs its entry point. A module that is missing or
// cannot be loaded is one line on standard error and exit code 1.
std::int32_t Run(const char* fileName, int argc, char** argv);

} // namespace WindowModule

} // namespace Quenmark
