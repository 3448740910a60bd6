#include "App/App.h"

#include "Services/Common/SiteAddress.h"
#include "Styles/ToolkitStyle.h"
#include "ViewModels/MainViewModel.h"
#include "ViewModels/WindowPlacement.h"

#include <QIcon>
#include <QScreen>
#include <QUrl>
#include <QVariantMap>
#include <QtQml/qqmlextensionplugin.h>

// The QML modules compiled into the program.
Q_IMPORT_QML_PLUGIN(Quenmark_StylesPlugin)
Q_IMPORT_QML_PLUGIN(Quenmark_ViewModelsPlugin)
Q_IMPORT_QML_PLUGIN(Quenmark_ViewsPlugin)

namespace Quenmark {

App::App(QGuiApplication& application)
{
    // The name only: a display name set here would be appended to every window title by Qt's
    // platform plug-ins ("The Installer — Quenmark — The Installer" on X11). Without one,
    // applicationDisplayName() still answers with this name.
    QGuiApplication::setApplicationName(QStringLiteral("The Installer"));
    // Window managers and the desktop entry find each other by this name.
    QGuiApplication::setDesktopFileName(QStringLiteral("quenmark-installer"));
    QGuiApplication::setWindowIcon(QIcon(QStringLiteral(":/Assets/app.ico")));
    UseStandardDarkStyle();
    Q_UNUSED(application);
}

App::~App()
{
    // The window goes before the view model it binds to; its place is no longer followed while
    // it goes.
    m_placeWatch.reset();
    m_engine.reset();
    m_viewModel.reset();
}

bool App::Start(MainServices services)
{
    const QString siteHost = SiteAddress(services.SiteBase).Host();
    m_viewModel = std::make_unique<MainViewModel>(std::move(services));

    m_engine = std::make_unique<QQmlApplicationEngine>();
    m_engine->addImportPath(QStringLiteral("qrc:/qt/qml")); // Qt 6.4 has no default for built-in modules
    m_engine->setInitialProperties(QVariantMap{
        {QStringLiteral("vm"), QVariant::fromValue<QObject*>(m_viewModel.get())},
        {QStringLiteral("siteHost"), siteHost},
    });
    m_engine->load(QUrl(QStringLiteral("qrc:/qt/qml/Quenmark/Views/MainWindow.qml")));
    const QList<QObject*> roots = m_engine->rootObjects();
    m_window = roots.isEmpty() ? nullptr : qobject_cast<QQuickWindow*>(roots.constFirst());
    if (!m_window)
        return false;

    const WindowPlacement::Placement placement = PlaceWindow();

    // Started before the window shows, and not waited for: it reports through the view model.
    m_viewModel->RefreshAsync();
    if (placement.Maximized)
        m_window->showMaximized();
    else
        m_window->show();
    return true;
}

namespace {

// Room for a title bar when the window manager has not told its frame yet (X11 does so only once
// the window is mapped); a frame it does tell before is taken as it is.
QMargins FrameAllowance(const QWindow& window)
{
    const QMargins frame = window.frameMargins();
    return frame.top() > 0 ? frame : QMargins(frame.left(), 32, frame.right(), frame.bottom());
}

} // namespace

WindowPlacement::Placement App::PlaceWindow()
{
    QList<QRect> areas;
    if (const QScreen* primary = QGuiApplication::primaryScreen())
        areas.append(primary->availableGeometry());
    for (const QScreen* screen : QGuiApplication::screens())
        if (screen != QGuiApplication::primaryScreen())
            areas.append(screen->availableGeometry());

    m_window->create(); // a platform window that may already know its frame
    const WindowPlacement::Placement placement =
        WindowPlacement::Choose(areas, m_viewModel->SavedWindow(), FrameAllowance(*m_window));
    m_window->setGeometry(placement.Geometry);
    m_normalGeometry = m_previousNormalGeometry = placement.Geometry;

    // The place to remember is the one the window has while neither maximised nor full screen.
    // A window manager may report the maximised size before the state that explains it: a
    // geometry recorded just before the state changed is then taken back.
    const auto track = [this] {
        if (m_window->windowStates() != Qt::WindowNoState || !m_window->isVisible())
            return;
        if (m_window->geometry() != m_normalGeometry) {
            m_previousNormalGeometry = m_normalGeometry;
            m_normalGeometry = m_window->geometry();
        }
    };
    m_placeWatch = std::make_unique<QObject>();
    QObject* watch = m_placeWatch.get();
    QObject::connect(m_window, &QWindow::xChanged, watch, track);
    QObject::connect(m_window, &QWindow::yChanged, watch, track);
    QObject::connect(m_window, &QWindow::widthChanged, watch, track);
    QObject::connect(m_window, &QWindow::heightChanged, watch, track);
    QObject::connect(m_window, &QWindow::windowStateChanged, watch, [this, track](Qt::WindowState state) {
        if (state != Qt::WindowNoState && m_normalGeometry == m_window->geometry())
            m_normalGeometry = m_previousNormalGeometry;
        track();
    });
    // Closed (or hidden for good): the place it had is kept for the next start.
    QObject::connect(m_window, &QWindow::visibleChanged, watch, [this](bool visible) {
        if (!visible)
            RememberWindow();
    });
    return placement;
}

void App::RememberWindow()
{
    if (!m_window || !m_viewModel)
        return;
    const QRect normal = m_normalGeometry;
    m_viewModel->RememberWindow(WindowState{normal.x(), normal.y(), normal.width(), normal.height(),
                                            m_window->windowStates().testFlag(Qt::WindowMaximized)});
}

} // namespace Quenmark
