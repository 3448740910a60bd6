// "Through the shell" inside the Wine prefix: `wine <program> <arguments>` ($WINE when set), the
// process waited for by the one waiting thread, then `wineserver -w` so the prefix's registry
// files are up to date.
// No shell (/bin/sh) is involved: the arguments reach Wine as an argument vector, split the way a
// Windows program splits its command line, and Wine joins them back for the Windows program.

#include "Platform/Shell.h"

#include "Platform/Utf16.h"
#include "Platform/Linux/ProcessWaiter.h"
#include "Platform/Linux/WindowsCommandLine.h"

#include <spawn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <vector>

extern char** environ;

namespace Quenmark::Platform {

namespace {

std::string FromEnvironment(const char* name, const char* fallback)
{
    const char* value = std::getenv(name);
    return value && *value ? std::string(value) : std::string(fallback);
}

bool IsExecutable(const std::string& path) { return ::access(path.c_str(), X_OK) == 0; }

// Wine's server: $WINESERVER, else the one on the PATH, else Debian's 64-bit one.
std::string WineServer()
{
    if (const char* value = std::getenv("WINESERVER"); value && *value)
        return value;
    if (const char* path = std::getenv("PATH")) {
        std::string_view rest(path);
        while (!rest.empty()) {
            const std::size_t colon = rest.find(':');
            const std::string folder(rest.substr(0, colon));
            if (!folder.empty() && IsExecutable(folder + "/wineserver"))
                return folder + "/wineserver";
            if (colon == std::string_view::npos)
                break;
            rest.remove_prefix(colon + 1);
        }
    }
    return "/usr/lib/wine/wineserver64";
}

// Only standard input, output and error reach the child: everything else we hold (curl's
// connections and socket pairs, pipes, files a library opened without O_CLOEXEC) is closed in the
// child before Wine runs, since an installer outlives us and would keep them open.
int Spawn(const std::vector<std::string>& arguments, pid_t& pid)
{
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    if (const int error = posix_spawn_file_actions_init(&actions); error != 0)
        return error;
    int error = posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    if (error == 0)
        error = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return error;
}

// The Wine server writes the registry files when it has nothing left to do; `wineserver -w`
// returns then. Ten seconds at most: a server kept busy by another program is not waited out.
void FlushWineServerThen(std::function<void()> then)
{
    pid_t server = 0;
    if (Spawn({WineServer(), "-w"}, server) != 0) {
        then();
        return;
    }
    ProcessWaiter::Watch(server, std::chrono::seconds(10), [then = std::move(then)](bool) { then(); });
}

class WineProgram final : public StartedProgram {
public:
    explicit WineProgram(pid_t pid) : m_pid(pid) {}
    ~WineProgram() override
    {
        // A child nobody waits for any more is still reaped, so it never lingers as a zombie.
        if (!m_watched)
            ProcessWaiter::Watch(m_pid, std::chrono::milliseconds(0), {});
    }

    bool WhenExited(std::function<void()> exited) override
    {
        if (m_watched)
            return false;
        m_watched = true;
        ProcessWaiter::Watch(m_pid, std::chrono::milliseconds(0),
                             [exited = std::move(exited)](bool) { FlushWineServerThen(exited); });
        return true;
    }

private:
    pid_t m_pid;
    bool m_watched = false;
};

} // namespace

bool CanStartThroughShell()
{
    // The search posix_spawnp makes: a name with a slash as it is, else each PATH folder (the
    // system's default path when PATH is unset); only an executable regular file will do.
    const auto runnable = [](const std::string& path) {
        struct stat info {};
        return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && IsExecutable(path);
    };
    const std::string wine = FromEnvironment("WINE", "wine");
    if (wine.find('/') != std::string::npos)
        return runnable(wine);
    const char* path = std::getenv("PATH");
    std::string_view rest = path ? std::string_view(path) : std::string_view("/bin:/usr/bin");
    for (;;) {
        const std::size_t colon = rest.find(':');
        const std::string_view folder = rest.substr(0, colon);
        if (runnable((folder.empty() ? std::string(".") : std::string(folder)) + "/" + wine))
            return true;
        if (colon == std::string_view::npos)
            return false;
        rest.remove_prefix(colon + 1);
    }
}

StartResult StartThroughShell(const std::u16string& program, const std::u16string& arguments)
{
    std::vector<std::string> argv{FromEnvironment("WINE", "wine"), ToUtf8(program)};
    for (const std::u16string& argument : SplitWindowsArguments(arguments))
        argv.push_back(ToUtf8(argument));
    pid_t pid = 0;
    if (const int error = Spawn(argv, pid); error != 0)
        return {StartStatus::NoProcess, nullptr, argv[0] + ": " + std::strerror(error)};
    return {StartStatus::Started, std::make_unique<WineProgram>(pid), {}};
}

} // namespace Quenmark::Platform
