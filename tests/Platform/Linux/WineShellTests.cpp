// Starting programs in the Wine stand-in, with $WINE and $WINESERVER pointed at small scripts: what
// a started program inherits from us, and when its exit is reported.

#include "Platform/Shell.h"

#include "PlatformTesting.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <set>
#include <string>
#include <thread>

using namespace Quenmark::Platform;
using namespace Quenmark::PlatformTesting;
using namespace std::chrono_literals;

namespace {

std::set<int> OpenDescriptors(const std::string& process)
{
    std::set<int> descriptors;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/" + process + "/fd", error))
        descriptors.insert(std::stoi(entry.path().filename().string()));
    return descriptors;
}

std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream file(path);
    std::string text;
    std::getline(file, text);
    return text;
}

void MakeExecutable(const std::filesystem::path& path, const std::string& text)
{
    WriteFile(path, text);
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
}

// Looks again every 10 ms until `done` holds, for at most 30 s, so a fault fails instead of hanging.
template <typename Predicate>
bool Eventually(Predicate done)
{
    for (int i = 0; i < 3000; ++i) {
        if (done())
            return true;
        std::this_thread::sleep_for(10ms);
    }
    return done();
}

bool Inheritable(int descriptor)
{
    const int flags = fcntl(descriptor, F_GETFD);
    return flags >= 0 && (flags & FD_CLOEXEC) == 0;
}

} // namespace

TEST(WineShell, AStartedProgramHoldsOnlyStandardInputOutputAndError)
{
    // Whichever of 0, 1 and 2 the test runner gave us is what the program may have.
    std::set<int> standard;
    for (int descriptor : OpenDescriptors("self"))
        if (descriptor <= 2)
            standard.insert(descriptor);

    // Descriptors a library might leave inheritable: a listening socket, a socket pair, a pipe and
    // a file, all without close-on-exec.
    const int listening = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in loopback{};
    loopback.sin_family = AF_INET;
    loopback.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(listening, reinterpret_cast<const sockaddr*>(&loopback), sizeof loopback), 0);
    ASSERT_EQ(listen(listening, 1), 0);
    int pair[2] = {-1, -1};
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    int pipeEnds[2] = {-1, -1};
    ASSERT_EQ(pipe(pipeEnds), 0);
    TempDir dir;
    const int file = open((dir.Path() / "held").c_str(), O_CREAT | O_WRONLY, 0600);
    for (int descriptor : {listening, pair[0], pair[1], pipeEnds[0], pipeEnds[1], file})
        ASSERT_TRUE(Inheritable(descriptor)) << descriptor;

    // The script names its process, then becomes `sleep`, which opens nothing: what that process
    // holds is exactly what it inherited.
    const std::filesystem::path wine = dir.Path() / "wine";
    MakeExecutable(wine, "#!/bin/sh\n"
                         "echo $$ > \"$0.pid.tmp\" && mv \"$0.pid.tmp\" \"$0.pid\"\n"
                         "exec sleep 600\n");
    const EnvGuard wineGuard("WINE", wine.c_str());
    const EnvGuard serverGuard("WINESERVER", "/bin/true");
    StartResult started = StartThroughShell(u"C:\\setup.exe", u"/S");
    ASSERT_EQ(started.Status, StartStatus::Started) << started.Detail;

    std::string process;
    ASSERT_TRUE(Eventually([&] {
        process = ReadFile(dir.Path() / "wine.pid");
        return !process.empty() && ReadFile("/proc/" + process + "/comm") == "sleep";
    }));
    const std::set<int> held = OpenDescriptors(process);

    auto exited = std::make_shared<std::promise<void>>();
    std::future<void> done = exited->get_future();
    ASSERT_TRUE(started.Program->WhenExited([exited] { exited->set_value(); }));
    kill(std::stoi(process), SIGKILL); // our own child, started above
    EXPECT_EQ(done.wait_for(60s), std::future_status::ready);
    for (int descriptor : {listening, pair[0], pair[1], pipeEnds[0], pipeEnds[1], file})
        close(descriptor);

    EXPECT_EQ(held, standard);
}

TEST(WineShell, TheExitIsReportedAfterTheWineServerHasWrittenTheRegistry)
{
    TempDir dir;
    const std::filesystem::path hold = dir.Path() / "hold";
    const std::filesystem::path wine = dir.Path() / "wine";
    MakeExecutable(wine, "#!/bin/sh\nwhile [ ! -e \"" + hold.string() + "\" ]; do sleep 0.02; done\n");
    // The stand-in server "writes the registry" when asked to wait for idleness.
    const std::filesystem::path server = dir.Path() / "wineserver";
    MakeExecutable(server, "#!/bin/sh\n[ \"$1\" = -w ] && echo written > \"$0.done\"\n");
    const EnvGuard wineGuard("WINE", wine.c_str());
    const EnvGuard serverGuard("WINESERVER", server.c_str());

    StartResult started = StartThroughShell(u"C:\\setup.exe", u"");
    ASSERT_EQ(started.Status, StartStatus::Started) << started.Detail;
    auto registry = std::make_shared<std::promise<std::string>>();
    std::future<std::string> seen = registry->get_future();
    const std::filesystem::path written = dir.Path() / "wineserver.done";
    ASSERT_TRUE(started.Program->WhenExited([registry, written] { registry->set_value(ReadFile(written)); }));
    EXPECT_FALSE(started.Program->WhenExited([] {})); // one watch per program
    started.Program.reset(); // releases our side only: the watch goes on

    WriteFile(hold, "");
    ASSERT_EQ(seen.wait_for(60s), std::future_status::ready);
    EXPECT_EQ(seen.get(), "written");
}
