// The view models as QML sees them through the module Quenmark.ViewModels: capitalised
// properties read through bindings, lowerCamel change signals reached by handlers, commands run
// from JavaScript, the enumerations by name. No window: a plain QML object on the offscreen platform.

#include "ViewModels/MainViewModel.h"

#include "ViewModelTestSupport.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QTemporaryDir>
#include <QtQml/qqmlextensionplugin.h>

#include <memory>

// Links in the statically built QML module, so that `import Quenmark.ViewModels` in the inline
// document resolves without looking for a plugin on disk.
Q_IMPORT_QML_PLUGIN(Quenmark_ViewModelsPlugin)

using namespace Quenmark;
using namespace Quenmark::Testing;

class ViewModelsQmlTests : public QObject {
    Q_OBJECT

private slots:
    void bindingsHandlersAndCommands()
    {
        ScopedDataHome home;
        QTemporaryDir dir;
        // The view model is built on a scoped data home and a temporary directory, so the test
        // writes nothing outside them.
        MainViewModel vm(MainServices::ForSite(QStringLiteral("http://127.0.0.1:9/"), home.DataFolder(), dir.path() + "/"));

        QQmlEngine engine;
        // Adds the path where the module's qmldir and type information live in the program's
        // resources, so the engine can find the import.
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        QQmlComponent component(&engine);
        component.setData(R"(
            import QtQml
            import Quenmark.ViewModels
            QtObject {
                required property MainViewModel vm
                property bool plugins: vm.IsFilterPlugins
                property int filterSignals: 0
                property int pluginsValue: ViewEnums.Plugins
                property string summary: vm.TargetSummary
                property int rows: vm.Rows.Count
                property Connections watcher: Connections {
                    target: vm
                    function onFilterChanged() { filterSignals += 1 }
                }
                function choosePlugins() { vm.SetFilterPluginsCommand.Execute() }
                function chooseTable() { vm.ViewMode = ViewEnums.Table }
            }
        )", QUrl());
        // Passing `vm` as an initial property satisfies the `required` property before any binding
        // is evaluated. The object is declared after vm, so it is destroyed first and no binding
        // can outlive the view model.
        std::unique_ptr<QObject> object(component.createWithInitialProperties({{"vm", QVariant::fromValue(&vm)}}));
        QVERIFY2(object, qPrintable(component.errorString()));

        QCOMPARE(object->property("plugins").toBool(), false);
        // The enumeration value QML reads by name must equal the C++ value.
        QCOMPARE(object->property("pluginsValue").toInt(), int(ProductFilter::Plugins));
        QCOMPARE(object->property("summary").toString(), vm.TargetSummary());
        QCOMPARE(object->property("rows").toInt(), 0);

        // Runs the QML function, which executes the command from JavaScript. The binding on
        // IsFilterPlugins and the Connections handler have both reacted by the time invokeMethod
        // returns.
        QMetaObject::invokeMethod(object.get(), "choosePlugins");
        QCOMPARE(vm.Filter(), ProductFilter::Plugins);
        QCOMPARE(object->property("plugins").toBool(), true);
        // Exactly one filterChanged per command run: a count of 2 would mean the view model
        // notifies twice for one change.
        QCOMPARE(object->property("filterSignals").toInt(), 1);

        // Assigning an enumeration value to ViewMode from JavaScript writes through to the C++
        // property.
        QMetaObject::invokeMethod(object.get(), "chooseTable");
        QVERIFY(vm.IsTableView());
    }
};

QUENMARK_VIEWMODEL_TEST_CLASS(ViewModelsQmlTests)
#include "ViewModelsQmlTests.moc"
