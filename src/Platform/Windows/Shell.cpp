// Starting a program through the Windows shell: ShellExecuteExW with the default verb, so that an
// installer whose manifest asks for administrator rights brings up the elevation prompt.

#include "Platform/Shell.h"

#include "Platform/Utf16.h"
#include "Platform/Windows/SystemMessage.h"

#include <windows.h>
#include <objbase.h>
#include <shellapi.h>

namespace Quenmark::Platform {

namespace {

class WindowsProgram final : public StartedProgram {
public:
    explicit WindowsProgram(HANDLE process) : m_process(process) {}
    ~WindowsProgram() override { CloseHandle(m_process); } // the process itself keeps running

    // The wait sleeps in the kernel on the process handle and an event that a stop request sets.
    WaitStatus WaitForExit(std::stop_token stop) override
    {
        HANDLE stopped = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        if (!stopped)
            return WaitStatus::Failed;
        WaitStatus status = WaitStatus::Failed;
        {
            std::stop_callback onStop(stop, [stopped] { SetEvent(stopped); });
            const HANDLE handles[2] = {m_process, stopped};
            const DWORD result = WaitForMultipleObjects(2, handles, FALSE, INFINITE);
            if (result == WAIT_OBJECT_0)
                status = WaitStatus::Exited;
            else if (result == WAIT_OBJECT_0 + 1)
                status = WaitStatus::Stopped;
        }
        CloseHandle(stopped);
        return status;
    }

private:
    HANDLE m_process;
};

} // namespace

StartResult StartThroughShell(const std::u16string& program, const std::u16string& arguments)
{
    // The shell may hand the start to COM objects; it asks for a single-threaded apartment.
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);

    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
    info.lpVerb = nullptr; // the file's default action
    info.lpFile = reinterpret_cast<const wchar_t*>(program.c_str());
    info.lpParameters = arguments.empty() ? nullptr : reinterpret_cast<const wchar_t*>(arguments.c_str());
    info.lpDirectory = nullptr; // the caller's current directory
    info.nShow = SW_SHOWNORMAL;
    const BOOL started = ShellExecuteExW(&info);
    const DWORD error = started ? ERROR_SUCCESS : GetLastError();
    if (SUCCEEDED(com))
        CoUninitialize();

    if (!started) {
        if (error == ERROR_CANCELLED) // 1223: the user declined the elevation prompt
            return {StartStatus::ElevationCancelled, nullptr, SystemMessage(error)};
        return {StartStatus::Failed, nullptr, SystemMessage(error)};
    }
    if (!info.hProcess) // handed to a program that was already running, or to DDE
        return {StartStatus::NoProcess, nullptr, "the start produced no process"};
    return {StartStatus::Started, std::make_unique<WindowsProgram>(info.hProcess), {}};
}

} // namespace Quenmark::Platform
