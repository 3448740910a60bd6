#include "App/WindowBenchmark.h"

#include "ViewModels/MainViewModel.h"
#include "ViewModels/ObjectListModel.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>

#ifndef _WIN32
#include <sys/resource.h>
#endif

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <utility>
#include <vector>

namespace Quenmark::WindowBenchmark {

namespace {

using Clock = std::chrono::steady_clock;

enum class Phase { FirstCards, Refresh, FilterWarmUp, Filter };

// Lives until the process ends (the benchmark ends it with _Exit).
struct State {
    QQuickWindow* window = nullptr;
    MainViewModel* vm = nullptr;
    int repeats = 0;
    Phase phase = Phase::FirstCards;
    bool waiting = false;
    std::function<bool()> ready;          // UI thread: the awaited cards are in the scene
    std::atomic<bool> readyAtSync{false}; // set before a frame's sync, taken by the sync
    std::atomic<bool> readyAtSwap{false}; // that frame shows them: taken by its swap
    Clock::time_point start;
    std::vector<double> refreshMs;
    std::vector<double> filterMs;
    int filters = 0;
    QFuture<void> refresh;
};

State& TheState()
{
    static State state;
    return state;
}

void Finish(int code)
{
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(code);
}

void PrintTimes(const char* name, std::vector<double> times)
{
    if (times.empty())
        return;
    std::sort(times.begin(), times.end());
    std::printf("%s median=%.1f min=%.1f max=%.1f n=%zu\n", name, times[times.size() / 2], times.front(), times.back(),
                times.size());
}

void CollectCards(QQuickItem* item, std::vector<std::pair<QPointF, QObject*>>& cards)
{
    for (QQuickItem* child : item->childItems()) {
        if (!child->isVisible())
            continue;
        // A card (or a table row) is the outermost visible item bound to a row.
        if (child->metaObject()->indexOfProperty("row") >= 0) {
            if (QObject* row = child->property("row").value<QObject*>()) {
                cards.emplace_back(child->mapToScene(QPointF(0, 0)), row);
                continue;
            }
        }
        CollectCards(child, cards);
    }
}

// The visible items bound to rows, in reading order, are the first rows of the list.
bool CardsShowRows(const State& state)
{
    std::vector<std::pair<QPointF, QObject*>> cards;
    CollectCards(state.window->contentItem(), cards);
    const ObjectListModel* rows = state.vm->Rows();
    if (cards.empty() || int(cards.size()) > rows->Count())
        return false;
    std::stable_sort(cards.begin(), cards.end(), [](const auto& a, const auto& b) {
        return a.first.y() != b.first.y() ? a.first.y() < b.first.y() : a.first.x() < b.first.x();
    });
    for (size_t i = 0; i < cards.size(); ++i)
        if (cards[i].second != rows->At(int(i)))
            return false;
    return true;
}

void Await(std::function<bool()> ready)
{
    State& state = TheState();
    state.ready = std::move(ready);
    state.waiting = true;
    state.window->update(); // at least one frame, in case nothing else changes on screen
}

void StartRefresh()
{
    State& state = TheState();
    state.phase = Phase::Refresh;
    state.start = Clock::now();
    state.refresh = state.vm->RefreshAsync();
    Await([&state] { return state.refresh.isFinished() && CardsShowRows(state); });
    // Rows changed in place show nothing new: a frame after the end makes sure one comes.
    state.refresh.then(state.window, [&state] { state.window->update(); });
}

void StartFilter(Phase phase)
{
    // Plug-ins and standalone programs never share a row, so the cards before a switch never pass
    // for the cards after it.
    State& state = TheState();
    state.phase = phase;
    state.start = Clock::now();
    state.vm->SetFilter(state.filters++ % 2 == 0 ? ProductFilter::Plugins : ProductFilter::Standalone);
    Await([&state] { return CardsShowRows(state); });
}

void OnShown(qint64 epochUs, Clock::time_point at)
{
    State& state = TheState();
    const double ms = std::chrono::duration<double, std::milli>(at - state.start).count();
    switch (state.phase) {
    case Phase::FirstCards:
        std::printf("CARDS_FRAME epoch_us=%lld rows=%d\n", static_cast<long long>(epochUs), state.vm->Rows()->Count());
        std::fflush(stdout);
        if (state.repeats <= 0)
            Finish(0);
        return StartRefresh();
    case Phase::Refresh:
        state.refreshMs.push_back(ms);
        if (int(state.refreshMs.size()) < state.repeats)
            return StartRefresh();
        return StartFilter(Phase::FilterWarmUp);
    case Phase::FilterWarmUp:
        return StartFilter(Phase::Filter);
    case Phase::Filter:
        state.filterMs.push_back(ms);
        if (int(state.filterMs.size()) < state.repeats)
            return StartFilter(Phase::Filter);
        break;
    }
    PrintTimes("REFRESH_MS", state.refreshMs);
    PrintTimes("FILTER_MS", state.filterMs);
#ifndef _WIN32
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("PEAK_RSS_KB %ld\n", usage.ru_maxrss);
#endif
    Finish(0);
}

void Begin()
{
    State& state = TheState();
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        if (auto* quick = qobject_cast<QQuickWindow*>(window)) {
            state.window = quick;
            state.vm = qobject_cast<MainViewModel*>(quick->property("vm").value<QObject*>());
            break;
        }
    }
    if (!state.window || !state.vm) {
        std::puts("BENCHMARK no window with a view model");
        Finish(1);
    }
    QTimer::singleShot(120000, state.window, [] {
        std::puts("TIMEOUT no cards after 120 s");
        Finish(1);
    });
    // afterAnimating comes on the UI thread before each frame's sync; the sync and the swap come on
    // the render thread, the swap only after that frame's sync.
    QObject::connect(state.window, &QQuickWindow::afterAnimating, state.window, [&state] {
        if (state.waiting && state.ready()) {
            state.waiting = false;
            state.readyAtSync = true;
        }
    }, Qt::DirectConnection);
    QObject::connect(state.window, &QQuickWindow::afterSynchronizing, state.window, [&state] {
        if (state.readyAtSync.exchange(false))
            state.readyAtSwap = true;
    }, Qt::DirectConnection);
    QObject::connect(state.window, &QQuickWindow::frameSwapped, state.window, [&state] {
        if (!state.readyAtSwap.exchange(false))
            return;
        const Clock::time_point at = Clock::now();
        const qint64 epochUs = std::chrono::duration_cast<std::chrono::microseconds>(
                                   std::chrono::system_clock::now().time_since_epoch())
                                   .count();
        QMetaObject::invokeMethod(state.window, [=] { OnShown(epochUs, at); }, Qt::QueuedConnection);
    }, Qt::DirectConnection);
    state.phase = Phase::FirstCards;
    Await([&state] { return CardsShowRows(state); });
}

void Post()
{
    // The pre-routine runs while the application object is being made; the window comes later, so
    // the lookup waits for the event loop.
    QMetaObject::invokeMethod(QCoreApplication::instance(), &Begin, Qt::QueuedConnection);
}

} // namespace

void InstallIfAsked()
{
    if (!qEnvironmentVariableIsSet("QUENMARK_WINDOW_BENCHMARK"))
        return;
    TheState().repeats = qEnvironmentVariableIntValue("QUENMARK_WINDOW_BENCHMARK");
    qAddPreRoutine(&Post);
}

} // namespace Quenmark::WindowBenchmark
