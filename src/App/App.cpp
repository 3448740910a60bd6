#include "App/App.h"

#include "Services/Common/SiteAddress.h"
#include "Styles/ToolkitStyle.h"
#include "ViewModels/MainViewModel.h"

#include <QIcon>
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
    QGuiApplication::setApplicationName(QStringLiteral("The Installer"));
    QGuiApplication::setApplicationDisplayName(QStringLiteral("The Installer"));
    // Window managers and the desktop entry find each other by this name.
    QGuiApplication::setDesktopFileName(QStringLiteral("quenmark-installer"));
    QGuiApplication::setWindowIcon(QIcon(QStringLiteral(":/Assets/app.ico")));
    UseStandardDarkStyle();
    Q_UNUSED(application);
}

App::~App()
{
    // The window goes before the view model it binds to.
    m_engine.reset();
    m_viewModel.reset();
}

bool App::OnFrameworkInitializationCompleted(MainServices services)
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

    // Started before the window shows, and not waited for: it reports through the view model.
    m_viewModel->RefreshAsync();
    m_window->show();
    return true;
}

} // namespace Quenmark
