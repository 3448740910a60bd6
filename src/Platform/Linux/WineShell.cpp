// "Through the shell" inside the Wine prefix: `wine <program> <arguments>` ($WINE when set), the
// process waited for directly, then `wineserver -w` so the prefix's registry files are up to date.
// No shell (/bin/sh) is involved: the arguments reach Wine as an argument vector, split the way a
// Windows program splits its command line, and Wine joins them back for the Windows program.

#include "Platform/Shell.h"

#include "Platform/Utf16.h"
#include "Platform/Linux/WindowsCommandLine.h"

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>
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

int Spawn(const std::vector<std::string>& arguments, pid_t& pid)
{
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    return posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ);
}

// Waits for `pid` to exit, until `stop` fires or `limit` passes (zero: no limit). True once reaped.
bool Reap(pid_t pid, std::stop_token stop, std::chrono::milliseconds limit)
{
    const int wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    const int processFd = int(syscall(SYS_pidfd_open, pid, 0));
    std::stop_callback onStop(stop, [wake] {
        const std::uint64_t one = 1;
        if (wake >= 0)
            [[maybe_unused]] auto written = ::write(wake, &one, sizeof one);
    });
    const auto deadline = std::chrono::steady_clock::now() + limit;
    bool reaped = false;
    for (;;) {
        int status = 0;
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid || (done < 0 && errno == ECHILD)) {
            reaped = true;
            break;
        }
        if (stop.stop_requested())
            break;
        int waitMs = processFd >= 0 ? -1 : 50; // without a pidfd (old kernels), look again soon
        if (limit.count() > 0) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                break;
            waitMs = waitMs < 0 ? int(left.count()) : std::min(waitMs, int(left.count()));
        }
        pollfd fds[2] = {{wake, POLLIN, 0}, {processFd, POLLIN, 0}};
        ::poll(fds, processFd >= 0 ? 2 : 1, waitMs);
    }
    if (processFd >= 0)
        ::close(processFd);
    if (wake >= 0)
        ::close(wake);
    return reaped;
}

// A child nobody waits for any more is reaped in the background, so it never lingers as a zombie.
void ReapLater(pid_t pid)
{
    std::thread([pid] { ::waitpid(pid, nullptr, 0); }).detach();
}

class WineProgram final : public StartedProgram {
public:
    explicit WineProgram(pid_t pid) : m_pid(pid) {}
    ~WineProgram() override
    {
        if (!m_reaped)
            ReapLater(m_pid);
    }

    WaitStatus WaitForExit(std::stop_token stop) override
    {
        if (!m_reaped && !Reap(m_pid, stop, std::chrono::milliseconds(0)))
            return WaitStatus::Stopped;
        m_reaped = true;
        FlushWineServer();
        return WaitStatus::Exited;
    }

private:
    // The Wine server writes the registry files when it has nothing left to do; `wineserver -w`
    // returns then. Ten seconds at most: a server kept busy by another program is not waited out.
    static void FlushWineServer()
    {
        pid_t server = 0;
        if (Spawn({WineServer(), "-w"}, server) != 0)
            return;
        if (!Reap(server, {}, std::chrono::seconds(10)))
            ReapLater(server);
    }

    pid_t m_pid;
    bool m_reaped = false;
};

} // namespace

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
