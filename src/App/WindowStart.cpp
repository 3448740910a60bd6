// The windowed start, in its own library: only the program links it, so the report and its tests
// never link the GUI toolkit.

#include "App/App.h"
#include "App/Program.h"
#include "Assets/InterFont.h"

#include <QFont>
#include <QGuiApplication>
#include <QLoggingCategory>

#include <cstdio>
#include <cstdlib>

namespace Quenmark {

std::unique_ptr<QGuiApplication> Program::BuildApp(int& argc, char** argv)
{
    // The toolkit's own diagnostics, from every area, at level warning and above; they go where Qt
    // sends them by default: standard error here, the debugger's output on Windows.
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\n*.info=false"));
    // The platform (xcb, wayland, windows) and its rendering back end are Qt's own choice.
    auto application = std::make_unique<QGuiApplication>(argc, argv);
    // Bundled, so the window looks the same whatever the system has installed.
    if (RegisterInterFont()) {
        QFont font(QStringLiteral("Inter"));
        font.setPixelSize(15);
        QGuiApplication::setFont(font);
    }
    return application;
}

std::int32_t Program::RunWindow(int argc, char** argv)
{
    std::unique_ptr<QGuiApplication> application = BuildApp(argc, argv);
    App app(*application);
    if (!app.Start())
        return 1;
    application->exec();
    // The window has closed: end at once. A download or an installer wait still running on a worker
    // thread is abandoned rather than waited for (the thread pool would otherwise join it).
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(0);
}

} // namespace Quenmark
