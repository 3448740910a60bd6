#include "App/WindowModule.h"

#include <cstdio>
#include <string>

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#include <unistd.h>
#endif

namespace Quenmark::WindowModule {

namespace {

void Fail(const std::string& detail)
{
    std::string line = "The window cannot start: " + detail;
    for (char& c : line)
        if (c == '\n' || c == '\r')
            c = ' ';
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

} // namespace

#ifdef _WIN32

// Not built on this machine: the Windows build links the same module as a DLL beside the .exe.
std::int32_t Run(const char* fileName, int argc, char** argv)
{
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), DWORD(path.size()));
        if (length == 0) {
            Fail("the program's own path is unknown (error " + std::to_string(GetLastError()) + ")");
            return 1;
        }
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        path.resize(path.size() * 2);
    }
    path.resize(path.find_last_of(L"\\/") + 1);
    const std::string name(fileName);
    path.append(name.begin(), name.end()); // the name is ASCII, fixed by the build
    // The module's folder first for its own dependencies (the toolkit's DLLs beside it), then the
    // program's folder and System32; never the current directory or PATH.
    HMODULE module = LoadLibraryExW(path.c_str(), nullptr,
                                    LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
    if (!module) {
        Fail(name + " could not be loaded (error " + std::to_string(GetLastError()) + ")");
        return 1;
    }
    const auto entry = reinterpret_cast<Entry>(reinterpret_cast<void*>(GetProcAddress(module, EntryName)));
    if (!entry) {
        Fail(name + " has no entry point " + EntryName);
        return 1;
    }
    return entry(argc, argv);
}

#else

std::int32_t Run(const char* fileName, int argc, char** argv)
{
    // The executable's own path, as the kernel knows it: not argv[0], not the current directory.
    std::string path(4096, '\0');
    const ssize_t length = readlink("/proc/self/exe", path.data(), path.size());
    if (length <= 0 || size_t(length) >= path.size()) {
        Fail("the program's own path is unknown");
        return 1;
    }
    path.resize(size_t(length));
    path.resize(path.rfind('/') + 1);
    path += fileName;
    // An absolute path: the loader searches nothing. Every symbol is bound now, so a module that does
    // not fit fails here with a message rather than later with a crash.
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        const char* error = dlerror();
        Fail(error ? error : path + ": could not be loaded");
        return 1;
    }
    const auto entry = reinterpret_cast<Entry>(dlsym(module, EntryName));
    if (!entry) {
        Fail(path + " has no entry point " + EntryName);
        return 1;
    }
    return entry(argc, argv);
}

#endif

} // namespace Quenmark::WindowModule
