// The Windows side of starting programs, reading signatures and proxy settings, run for real under
// Wine by scripts/test-windows.sh (the signed fixtures are checked by the core's tests).

#include "Platform/Authenticode.h"
#include "Platform/ProxySettings.h"
#include "Platform/Shell.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <future>
#include <memory>
#include <string>

using namespace Quenmark::Platform;

namespace {

std::u16string ThisExecutable()
{
    wchar_t path[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    return std::u16string(reinterpret_cast<const char16_t*>(path), length);
}

std::u16string SystemProgram(const char16_t* name)
{
    wchar_t folder[MAX_PATH] = {};
    const UINT length = GetSystemDirectoryW(folder, MAX_PATH);
    return std::u16string(reinterpret_cast<const char16_t*>(folder), length) + u"\\" + name;
}

} // namespace

TEST(WindowsShell, StartsWatchesTheExitAndIgnoresTheExitCode)
{
    StartResult started = StartThroughShell(SystemProgram(u"cmd.exe"), u"/c exit 3");
    ASSERT_EQ(started.Status, StartStatus::Started) << started.Detail;
    ASSERT_TRUE(started.Program);
    auto exited = std::make_shared<std::promise<void>>();
    std::future<void> done = exited->get_future();
    ASSERT_TRUE(started.Program->WhenExited([exited] { exited->set_value(); }));
    started.Program.reset(); // releases our handle; the watch goes on
    EXPECT_EQ(done.wait_for(std::chrono::seconds(60)), std::future_status::ready);
}

TEST(WindowsShell, AProgramStillRunningIsNotReportedExited)
{
    StartResult started = StartThroughShell(SystemProgram(u"cmd.exe"), u"/c ping -n 3 127.0.0.1 >nul");
    ASSERT_EQ(started.Status, StartStatus::Started) << started.Detail;
    auto exited = std::make_shared<std::promise<void>>();
    std::future<void> done = exited->get_future();
    ASSERT_TRUE(started.Program->WhenExited([exited] { exited->set_value(); }));
    EXPECT_EQ(done.wait_for(std::chrono::seconds(0)), std::future_status::timeout); // ping takes two seconds
    EXPECT_EQ(done.wait_for(std::chrono::seconds(60)), std::future_status::ready);
}

namespace {

// Whether anyone but us still holds the write end of the pipe: its read end reports a broken pipe
// once every write end is closed.
bool WriteEndHeldElsewhere(HANDLE read)
{
    DWORD available = 0;
    return PeekNamedPipe(read, nullptr, 0, nullptr, &available, nullptr) || GetLastError() != ERROR_BROKEN_PIPE;
}

} // namespace

TEST(WindowsShell, AStartedProgramInheritsNoHandleOfOurs)
{
    const std::u16string cmd = SystemProgram(u"cmd.exe");
    const std::u16string twoSeconds = u"/c ping -n 3 127.0.0.1 >nul";
    SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};

    // The check itself: a program created with inheritance does hold the write end.
    {
        HANDLE read = nullptr, write = nullptr;
        ASSERT_TRUE(CreatePipe(&read, &write, &inheritable, 0));
        std::wstring line = L"\"" + std::wstring(cmd.begin(), cmd.end()) + L"\" " +
                            std::wstring(twoSeconds.begin(), twoSeconds.end());
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION process{};
        ASSERT_TRUE(CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr, nullptr,
                                   &startup, &process));
        CloseHandle(write);
        EXPECT_TRUE(WriteEndHeldElsewhere(read));
        WaitForSingleObject(process.hProcess, 60000);
        CloseHandle(process.hProcess);
        CloseHandle(process.hThread);
        CloseHandle(read);
    }

    HANDLE read = nullptr, write = nullptr;
    ASSERT_TRUE(CreatePipe(&read, &write, &inheritable, 0));
    StartResult started = StartThroughShell(cmd, twoSeconds);
    ASSERT_EQ(started.Status, StartStatus::Started) << started.Detail;
    auto exited = std::make_shared<std::promise<void>>();
    std::future<void> done = exited->get_future();
    ASSERT_TRUE(started.Program->WhenExited([exited] { exited->set_value(); }));
    CloseHandle(write);
    EXPECT_FALSE(WriteEndHeldElsewhere(read));
    EXPECT_EQ(done.wait_for(std::chrono::seconds(0)), std::future_status::timeout); // it ran while we looked
    EXPECT_EQ(done.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    CloseHandle(read);
}

TEST(WindowsShell, AMissingProgramIsRefused)
{
    const StartResult started = StartThroughShell(u"C:\\does\\not\\exist\\setup.exe", u"");
    EXPECT_EQ(started.Status, StartStatus::Failed);
    EXPECT_FALSE(started.Program);
    EXPECT_FALSE(started.Detail.empty());
}

TEST(WindowsAuthenticode, UnsignedAndMissingFilesAreNotSigned)
{
    EXPECT_EQ(Authenticode::ReadSignature(ThisExecutable()).Status, Authenticode::ReadStatus::NotSigned);
    EXPECT_EQ(Authenticode::ReadSignature(u"C:\\does\\not\\exist.exe").Status, Authenticode::ReadStatus::NotSigned);
}

TEST(WindowsProxy, TheCurrentUsersSettingsAreReadable)
{
    // A fresh prefix has no proxy: a direct connection, which overrides any environment variable.
    const auto settings = SystemProxySettings("https");
    ASSERT_TRUE(settings);
    EXPECT_EQ(settings->Proxy, "");
}
