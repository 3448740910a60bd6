// Runs the theme's QML tests (tst_*.qml beside this file) with the application set up as the window
// will be: the bundled Inter faces registered, Fusion with the theme's dark palette. Any QML warning
// printed during the run fails it, since a binding that silently fails is a look that silently breaks.

#include "Assets/InterFont.h"
#include "Support/QmlWarnings.h"
#include "Styles/ToolkitStyle.h"

#include <QMessageLogContext>
#include <QObject>
#include <QQmlEngine>
#include <QString>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest>

#include <cstdio>

Q_IMPORT_QML_PLUGIN(Quenmark_StylesPlugin)

namespace {

bool interRegistered = false;

class Setup : public QObject {
    Q_OBJECT
public slots:
    void applicationAvailable()
    {
        // The machine may have Inter installed as well: only this result says the bundled faces load.
        interRegistered = Quenmark::RegisterInterFont();
        Quenmark::UseStandardDarkStyle();
    }
    void qmlEngineAvailable(QQmlEngine* engine) { engine->addImportPath(QStringLiteral("qrc:/qt/qml")); }
};

} // namespace

int main(int argc, char** argv)
{
    // What ctest sets, so that the executable also runs as it is, from a terminal or a debugger.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    Quenmark::Testing::QmlWarnings::Install();
    Setup setup;
    const int failed = quick_test_main_with_setup(argc, argv, "Styles", QUICK_TEST_SOURCE_DIR, &setup);
    int problems = 0;
    if (!interRegistered) {
        std::fputs("FAIL: the bundled Inter faces could not be registered\n", stderr);
        ++problems;
    }
    if (const int qmlWarnings = Quenmark::Testing::QmlWarnings::Count(); qmlWarnings > 0) {
        std::fprintf(stderr, "FAIL: %d QML warning(s) printed during the run\n", qmlWarnings);
        ++problems;
    }
    return failed + problems;
}

#include "StylesQmlTests.moc"
