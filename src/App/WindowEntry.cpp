// The window module's entry point (WindowModule.h): the one symbol the module exports.

#include "App/Program.h"
#include "App/WindowBenchmark.h"
#include "App/WindowModule.h"

#include <cstdint>
#include <type_traits>

#if defined(_WIN32)
#define QUENMARK_WINDOW_ENTRY extern "C" __declspec(dllexport)
#else
#define QUENMARK_WINDOW_ENTRY extern "C" __attribute__((visibility("default")))
#endif

QUENMARK_WINDOW_ENTRY std::int32_t QuenmarkRunWindow(int argc, char** argv)
{
    static_assert(std::is_same_v<decltype(&QuenmarkRunWindow), Quenmark::WindowModule::Entry>);
    Quenmark::WindowBenchmark::InstallIfAsked();
    return Quenmark::Program::RunWindow(argc, argv);
}
