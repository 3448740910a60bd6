// `xdg-open <address>`, started without a shell (the address is one argument, never parsed) and
// without waiting: a detached thread reaps it, so no zombie is left while the program runs on.

#include "Platform/WebAddress.h"

#include "Platform/Utf16.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <fcntl.h>
#include <thread>

extern char** environ;

namespace Quenmark::Platform {

void OpenWebAddress(const std::u16string& address)
{
    const std::string utf8 = ToUtf8(address);
    char program[] = "xdg-open";
    char* const argv[] = {program, const_cast<char*>(utf8.c_str()), nullptr};

    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0)
        return;
    // The handler must not read our standard input or write into the console we may have.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int started = posix_spawnp(&pid, program, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0)
        return;
    try {
        std::thread([pid] {
            int status = 0;
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
        }).detach();
    } catch (...) {
        // No thread to reap it: the child stays a zombie until we exit, which harms nobody.
    }
}

} // namespace Quenmark::Platform
