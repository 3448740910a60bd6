#pragma once

// Starting programs the way the user's shell would, and waiting for them. On Windows that is
// ShellExecuteExW (which brings up the elevation prompt where a program asks for it); on Linux
// the program runs inside the Wine prefix through `wine`. Qt-free.

#include <functional>
#include <memory>
#include <string>

namespace Quenmark::Platform {

enum class StartStatus {
    Started,            // a process that can be watched
    NoProcess,          // the start produced no process (on Linux: no `wine` to run it with)
    ElevationCancelled, // the user declined the elevation prompt (Windows error 1223)
    Failed,             // the system refused the start for another reason
};

// A started program. Destroying it releases the handle; the program keeps running.
class StartedProgram {
public:
    virtual ~StartedProgram() = default;
    // Calls `exited` once when the program has exited (the exit code is not examined). On Linux
    // the Wine server is first given up to 10 s to write the prefix's registry to disk, so that a
    // detection right afterwards sees what the program changed. Returns at once: programs are
    // watched by one waiting thread of the platform layer (Linux) or by the system's wait threads
    // (Windows), never by the caller's thread, and `exited` runs there, so it must be short. False
    // when the program cannot be watched; `exited` is then never called. Call it at most once; the
    // watch goes on after this object is destroyed.
    virtual bool WhenExited(std::function<void()> exited) = 0;
};

struct StartResult {
    StartStatus Status = StartStatus::Failed;
    std::unique_ptr<StartedProgram> Program; // present exactly when Status is Started
    std::string Detail;                      // the system's description of a failure
};

// Starts `program` with the default verb, a normal window and the caller's current directory,
// handing `arguments` to it unchanged as its command-line tail. `program` is a path as the
// Windows machine names it, or a local path. The program inherits no handle or descriptor of
// ours beyond standard input, output and error: an installer outlives us, and must not hold our
// connections, pipes or files open.
StartResult StartThroughShell(const std::u16string& program, const std::u16string& arguments);

// Whether StartThroughShell has anything to start programs with, asked before work that would be
// wasted without it (an installer's download). Always on Windows; on Linux, whether `wine` ($WINE
// when set) names an executable file, as a path or found on the PATH.
bool CanStartThroughShell();

} // namespace Quenmark::Platform
