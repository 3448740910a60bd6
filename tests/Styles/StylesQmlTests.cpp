// Runs the theme's QML tests (tst_*.qml beside this file) with the application set up as the window
// will be: the bundled Inter faces registered, Fusion with the theme's dark palette. Any QML warning
// printed during the run fails it, since a binding that silently fails is a look that silently breaks.

#include "Assets/InterFont.h"
#include "Support/QuickTestRunner.h"
#include "Styles/ToolkitStyle.h"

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
    Setup setup;
    const int failed = Quenmark::Testing::RunQuickTests(argc, argv, "Styles", QUICK_TEST_SOURCE_DIR, &setup);
    if (!interRegistered) {
        std::fputs("FAIL: the bundled Inter faces could not be registered\n", stderr);
        return failed + 1;
    }
    return failed;
}

#include "StylesQmlTests.moc"
