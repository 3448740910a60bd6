// Runs the window's QML tests (tst_*.qml beside this file) on the offscreen platform, with the
// application set up as the program sets it up (Inter, Fusion with the theme's dark palette) and
// writable stand-ins for the view models under `import Quenmark.Views.Testing`, and a loopback
// listener (`RequestRecorder`) that hears whatever the window would fetch. Any QML warning printed
// during the run fails it: a binding that silently fails is a window that silently breaks.

#include "Assets/InterFont.h"
#include "Support/QuickTestRunner.h"
#include "FakeViewModels.h"
#include "ReaderProbe.h"
#include "RequestRecorder.h"
#include "Styles/ToolkitStyle.h"

#include <QObject>
#include <QQmlEngine>
#include <QString>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest>

Q_IMPORT_QML_PLUGIN(Quenmark_StylesPlugin)
// The views take their picture sizes from it.
Q_IMPORT_QML_PLUGIN(Quenmark_ViewModelsPlugin)
Q_IMPORT_QML_PLUGIN(Quenmark_ViewsPlugin)

namespace {

class Setup : public QObject {
    Q_OBJECT
public slots:
    void applicationAvailable()
    {
        Quenmark::RegisterInterFont();
        Quenmark::UseStandardDarkStyle();
        m_recorder = new Quenmark::Testing::RequestRecorder(this);
    }
    void qmlEngineAvailable(QQmlEngine* engine)
    {
        engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
        using namespace Quenmark::Testing;
        const char* uri = "Quenmark.Views.Testing";
        qmlRegisterType<FakeMain>(uri, 1, 0, "FakeMain");
        qmlRegisterType<FakeRow>(uri, 1, 0, "FakeRow");
        qmlRegisterUncreatableType<FakeCommand>(uri, 1, 0, "FakeCommand", QStringLiteral("Commands belong to a fake"));
        qmlRegisterSingletonType<ReaderProbe>(uri, 1, 0, "ReaderProbe",
                                              [](QQmlEngine*, QJSEngine*) -> QObject* { return new ReaderProbe; });
        qmlRegisterUncreatableType<FakeMusicSystem>(uri, 1, 0, "FakeMusicSystem", QStringLiteral("From FakeMain"));
        // One listener for the whole run, kept by this object: each test file has an engine of its
        // own, and every one is handed the same listener.
        qmlRegisterSingletonType<RequestRecorder>(uri, 1, 0, "RequestRecorder",
                                                  [recorder = m_recorder](QQmlEngine*, QJSEngine*) -> QObject* {
                                                      QJSEngine::setObjectOwnership(recorder, QJSEngine::CppOwnership);
                                                      return recorder;
                                                  });
    }

private:
    Quenmark::Testing::RequestRecorder* m_recorder = nullptr;
};

} // namespace

int main(int argc, char** argv)
{
    Setup setup;
    return Quenmark::Testing::RunQuickTests(argc, argv, "Views", QUICK_TEST_SOURCE_DIR, &setup);
}

#include "ViewsQmlTests.moc"
