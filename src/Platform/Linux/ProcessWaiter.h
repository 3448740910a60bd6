#pragma once

// One thread that waits for every child we started, so that a running installer holds no other
// thread: it sleeps in poll() on a pidfd per child and reaps each child when it exits. It starts
// on first use and runs until the process ends.

#include <sys/types.h>

#include <chrono>
#include <functional>

namespace Quenmark::Platform::ProcessWaiter {

// Watches the child `pid`. `done(true)` is called once the child has exited and been reaped;
// with a `limit` above zero, `done(false)` is called instead once that time has passed (the child
// is still reaped when it exits, so it never lingers as a zombie). An empty `done` only reaps.
// `done` runs on the waiting thread: it must be short, and may call Watch again. An exception
// it throws is dropped, so that one watcher cannot end the waiting for all.
void Watch(pid_t pid, std::chrono::milliseconds limit, std::function<void(bool exited)> done);

} // namespace Quenmark::Platform::ProcessWaiter
