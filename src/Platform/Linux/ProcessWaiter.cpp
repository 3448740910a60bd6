/*
 * Watches child processes from one background thread and calls each watch's callback at most once:
 * with true when the process is reaped, or with false when its time limit passes first. Watch
 * opens a pidfd and hands the entry to Add, which queues it under the mutex and bumps an eventfd.
 * The loop moves queued entries over, reaps with non-blocking waitpid and runs due callbacks
 * outside the lock. It then polls the eventfd and the pidfds until the nearest deadline. A
 * timed-out entry stays until its process is reaped, but its callback is gone by then.
 */
#include "Platform/Linux/ProcessWaiter.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace Quenmark::Platform::ProcessWaiter {

namespace {

using Clock = std::chrono::steady_clock;

struct Watched {
    pid_t Pid = 0;
    // Holds the raw syscall result, so a failed pidfd_open leaves -1 here.
    int ProcessFd = -1; // readable once the child has exited; -1 where pidfds do not exist
    bool Timed = false;
    // Only read while Timed is true.
    Clock::time_point Deadline;
    std::function<void(bool)> Done;
};

class Waiter {
public:
    // When eventfd fails, m_wake is -1 and the loop falls back to waking every 50 ms. The detached
    // thread captures `this`, which is sound only because the single Waiter is never destroyed.
    Waiter() : m_wake(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
    {
        std::thread([this] { Loop(); }).detach();
    }

    // An eventfd adds up its writes, so several Adds before the loop wakes are all drained by its
    // single read.
    void Add(Watched watched)
    {
        {
            const std::lock_guard lock(m_mutex);
            m_added.push_back(std::move(watched));
        }
        const std::uint64_t one = 1;
        if (m_wake >= 0)
            [[maybe_unused]] auto written = ::write(m_wake, &one, sizeof one);
    }

private:
    // Swallows callback exceptions, since one escaping the thread's function would call
    // std::terminate.
    static void Call(std::function<void(bool)>& done, bool exited)
    {
        try {
            done(exited);
        } catch (...) {
        }
    }

    [[noreturn]] void Loop()
    {
        std::vector<Watched> watched;
        std::vector<pollfd> fds;
        for (;;) {
            {
                const std::lock_guard lock(m_mutex);
                for (Watched& added : m_added)
                    watched.push_back(std::move(added));
                m_added.clear();
            }
            // Callbacks run after the bookkeeping, since they may add watches of their own.
            std::vector<std::pair<std::function<void(bool)>, bool>> calls;
            const Clock::time_point now = Clock::now();
            for (auto it = watched.begin(); it != watched.end();) {
                // waitpid returns 0 while the child runs and reaps it once it has exited. ECHILD,
                // where the pid is no child or was reaped elsewhere, is treated as exited too.
                const pid_t done = ::waitpid(it->Pid, nullptr, WNOHANG);
                if (done == it->Pid || (done < 0 && errno == ECHILD)) {
                    if (it->ProcessFd >= 0)
                        ::close(it->ProcessFd);
                    if (it->Done)
                        calls.emplace_back(std::move(it->Done), true);
                    it = watched.erase(it);
                    continue;
                }
                // Clearing Timed stops the deadline from firing twice. std::exchange leaves Done
                // empty, so a later exit calls nothing.
                if (it->Timed && now >= it->Deadline) {
                    it->Timed = false;
                    if (it->Done)
                        calls.emplace_back(std::exchange(it->Done, nullptr), false);
                }
                ++it;
            }
            for (auto& [done, exited] : calls)
                Call(done, exited);

            // Slot 0 is always the eventfd. When it is -1, poll ignores that entry.
            fds.assign(1, pollfd{m_wake, POLLIN, 0});
            // -1 waits with no time limit, and shorten replaces it with the first bound it is
            // given.
            int timeoutMs = m_wake >= 0 ? -1 : 50;
            const auto shorten = [&timeoutMs](int ms) { timeoutMs = timeoutMs < 0 ? ms : std::min(timeoutMs, ms); };
            for (const Watched& each : watched) {
                if (each.ProcessFd >= 0)
                    fds.push_back(pollfd{each.ProcessFd, POLLIN, 0});
                else
                    shorten(50); // without a pidfd (old kernels), look again soon
                if (each.Timed) {
                    // Rounded up so the wakeup comes no earlier than the deadline: 1.2 ms left
                    // becomes 2 ms. A deadline already past gives 0, and poll returns at once.
                    const auto left = std::chrono::ceil<std::chrono::milliseconds>(each.Deadline - Clock::now());
                    shorten(int(std::max<std::int64_t>(left.count(), 0)));
                }
            }
            ::poll(fds.data(), nfds_t(fds.size()), timeoutMs);
            std::uint64_t count = 0;
            // Reading resets the counter so the next poll blocks again. When nothing was written,
            // the non-blocking read just fails, which is harmless.
            if (m_wake >= 0)
                [[maybe_unused]] auto read = ::read(m_wake, &count, sizeof count);
        }
    }

    const int m_wake;
    std::mutex m_mutex;
    std::vector<Watched> m_added;
};

// Never destroyed: its thread runs until the process ends, and exit() must not wait for it.
Waiter& TheWaiter()
{
    // Function-local static initialisation runs once even under concurrent calls, so only one
    // Waiter and one thread are ever started.
    static Waiter* waiter = new Waiter;
    return *waiter;
}

} // namespace

// A limit of zero or less means no deadline. An empty `done` is accepted, and the process is then
// just reaped.
void Watch(pid_t pid, std::chrono::milliseconds limit, std::function<void(bool exited)> done)
{
    Watched watched;
    watched.Pid = pid;
    watched.ProcessFd = int(::syscall(SYS_pidfd_open, pid, 0)); // close-on-exec by definition
    watched.Timed = limit.count() > 0;
    watched.Deadline = Clock::now() + limit;
    watched.Done = std::move(done);
    TheWaiter().Add(std::move(watched));
}

} // namespace Quenmark::Platform::ProcessWaiter
