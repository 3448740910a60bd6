// Starting a program through the Windows shell: ShellExecuteExW with the default verb, so that an
// installer whose manifest asks for administrator rights brings up the elevation prompt. The shell
// offers no handle inheritance: it creates the process without inheriting our handles (an
// elevated start is made by the system's AppInfo service, which could not inherit them at all).

#include "Platform/Shell.h"

#include "Platform/Utf16.h"
#include "Platform/Windows/SystemMessage.h"

#include <windows.h>
#include <objbase.h>
#include <shellapi.h>

#include <atomic>

namespace Quenmark::Platform {

namespace {

// One registered wait on a duplicate of the process handle, so that it outlives the program
// object. The registering thread and the one-shot callback each arrive once; the second to arrive
// unregisters and frees, so neither frees what the other still uses.
struct ExitWatch {
    HANDLE Process = nullptr;
    HANDLE Wait = nullptr;
    std::function<void()> Exited;
    std::atomic<int> Arrivals{0};

    void Arrive()
    {
        if (Arrivals.fetch_add(1, std::memory_order_acq_rel) == 1) {
            UnregisterWait(Wait); // the one-shot callback has run: this only releases the registration
            CloseHandle(Process);
            delete this;
        }
    }
};

VOID CALLBACK OnExited(PVOID context, BOOLEAN /*timedOut: never, the wait has no limit*/)
{
    auto* watch = static_cast<ExitWatch*>(context);
    try {
        watch->Exited();
    } catch (...) {
    }
    watch->Arrive();
}

class WindowsProgram final : public StartedProgram {
public:
    explicit WindowsProgram(HANDLE process) : m_process(process) {}
    ~WindowsProgram() override { CloseHandle(m_process); } // the process itself keeps running

    // The system's wait threads watch the handle: no thread of ours sleeps on it.
    bool WhenExited(std::function<void()> exited) override
    {
        auto* watch = new ExitWatch;
        if (!DuplicateHandle(GetCurrentProcess(), m_process, GetCurrentProcess(), &watch->Process, SYNCHRONIZE,
                             FALSE, 0)) {
            delete watch;
            return false;
        }
        watch->Exited = std::move(exited);
        if (!RegisterWaitForSingleObject(&watch->Wait, watch->Process, OnExited, watch, INFINITE,
                                         WT_EXECUTEONLYONCE)) {
            CloseHandle(watch->Process);
            delete watch;
            return false;
        }
        watch->Arrive();
        return true;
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

bool CanStartThroughShell()
{
    return true; // the shell is part of the system
}

} // namespace Quenmark::Platform
