// The program's windowed start, timed: the same BuildApp and App as QuenmarkInstaller, then
//   FIRST_FRAME since_main_ms=...        the window's first frame
//   CARDS_FRAME since_main_ms=...        the first frame after the first refresh has built the rows
//   REFRESH_MS median=... min=... max=... n=...   refreshes: rows replaced, then the next frame
//   PEAK_RSS_KB ...                      the process's peak resident memory
// and quits. WindowStartTool [--refreshes N]. The window is linked in, without the module load;
// bench/window_start.sh times the program itself (QUENMARK_WINDOW_BENCHMARK) instead.

#include "App/App.h"
#include "App/Program.h"
#include "ViewModels/MainViewModel.h"

#include <QDateTime>
#include <QFuture>
#include <QQuickWindow>
#include <QTimer>

#include <curl/curl.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

namespace {

qint64 Now()
{
    return QDateTime::currentMSecsSinceEpoch();
}

// Calls `then` on the UI thread after the window's next frame has been swapped.
void AfterNextFrame(QQuickWindow* window, std::function<void(qint64)> then)
{
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = QObject::connect(window, &QQuickWindow::frameSwapped, window, [=] {
        QObject::disconnect(*connection);
        const qint64 at = Now();
        QMetaObject::invokeMethod(window, [=] { then(at); });
    }, Qt::DirectConnection);
    window->update();
}

} // namespace

int main(int argc, char** argv)
{
    const qint64 t0 = Now();
    int refreshes = 0;
    for (int i = 1; i + 1 < argc; ++i)
        if (QByteArrayView(argv[i]) == "--refreshes")
            refreshes = std::atoi(argv[i + 1]);
    curl_global_init(CURL_GLOBAL_DEFAULT);
    std::unique_ptr<QGuiApplication> application = Quenmark::Program::BuildApp(argc, argv);
    Quenmark::App app(*application);
    if (!app.Start())
        return 1;
    QQuickWindow* window = app.Window();
    Quenmark::MainViewModel* vm = app.ViewModel();

    std::vector<qint64> times;
    std::function<void()> next;
    auto finish = [&] {
        std::sort(times.begin(), times.end());
        if (!times.empty())
            std::printf("REFRESH_MS median=%lld min=%lld max=%lld n=%zu rows=%d\n", times[times.size() / 2],
                        times.front(), times.back(), times.size(), vm->Rows()->Count());
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        std::printf("PEAK_RSS_KB %ld\n", usage.ru_maxrss);
        std::fflush(stdout);
        std::_Exit(0);
    };
    next = [&] {
        if (int(times.size()) >= refreshes)
            return finish();
        const qint64 start = Now();
        vm->RefreshAsync().then(vm, [&, start] {
            AfterNextFrame(window, [&, start](qint64 at) {
                times.push_back(at - start);
                next();
            });
        });
    };

    // A catalog that yields no rows would otherwise keep the tool waiting for its cards.
    QTimer::singleShot(120000, application.get(), [&] {
        std::puts("TIMEOUT no cards after 120 s");
        finish();
    });
    AfterNextFrame(window, [&](qint64 at) {
        std::printf("FIRST_FRAME since_main_ms=%lld\n", at - t0);
        // The first refresh was started before the window showed; the cards come with its end.
        auto waitForRows = std::make_shared<std::function<void()>>();
        *waitForRows = [&, waitForRows] {
            if (vm->IsBusy() || vm->Rows()->Count() == 0) {
                QObject::connect(vm, &Quenmark::MainViewModel::isBusyChanged, vm, [&, waitForRows] {
                    QObject::disconnect(vm, &Quenmark::MainViewModel::isBusyChanged, vm, nullptr);
                    (*waitForRows)();
                });
                return;
            }
            AfterNextFrame(window, [&](qint64 cardsAt) {
                std::printf("CARDS_FRAME since_main_ms=%lld rows=%d\n", cardsAt - t0, vm->Rows()->Count());
                std::fflush(stdout);
                next();
            });
        };
        (*waitForRows)();
    });
    return application->exec();
}
