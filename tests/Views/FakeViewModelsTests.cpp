// The window's QML tests run against the stand-ins of FakeViewModels.h, written by hand. These
// tests hold the stand-ins to the real view models' meta-objects: a property or a method that a
// real view model gains, or renames, fails here until the stand-in follows (or the lists below say
// why the window's tests need no stand-in for it); and a stand-in's property, method or signal that
// the real one has lost fails too, since the window would then bind to nothing.

#include "FakeViewModels.h"

#include "ViewModels/AsyncCommand.h"
#include "ViewModels/Command.h"
#include "ViewModels/MainViewModel.h"
#include "ViewModels/MusicSystemOptionViewModel.h"
#include "ViewModels/ProductRowViewModel.h"

#include <QMetaMethod>
#include <QMetaObject>
#include <QMetaProperty>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTest>

namespace {

using namespace Quenmark;
using namespace Quenmark::Testing;

QSet<QString> Names(std::initializer_list<const char*> names)
{
    QSet<QString> set;
    for (const char* name : names)
        set.insert(QString::fromLatin1(name));
    return set;
}

// One real view model and the stand-in the window's tests use for it.
struct Mirror {
    const QMetaObject* Real;
    const QMetaObject* Fake;
    // What the real one has and the stand-in leaves out: the window never reads it, or only C++
    // calls it.
    QSet<QString> NotMirrored;
    // What only the stand-in has: the QML tests' own handles (counters, list builders).
    QSet<QString> FakeOnly;
};

// The properties a class declares (QObject's objectName left out), by name.
QHash<QString, QMetaProperty> PropertiesOf(const QMetaObject& meta)
{
    QHash<QString, QMetaProperty> properties;
    for (int i = QObject::staticMetaObject.propertyCount(); i < meta.propertyCount(); ++i)
        properties.insert(QString::fromLatin1(meta.property(i).name()), meta.property(i));
    return properties;
}

// The methods a class declares that QML can call (invokables and slots), or its signals, by name.
QSet<QString> MethodsOf(const QMetaObject& meta, bool signalsOnly)
{
    QSet<QString> names;
    for (int i = QObject::staticMetaObject.methodCount(); i < meta.methodCount(); ++i) {
        const QMetaMethod method = meta.method(i);
        if (method.access() != QMetaMethod::Public)
            continue;
        if ((method.methodType() == QMetaMethod::Signal) == signalsOnly)
            names.insert(QString::fromLatin1(method.name()));
    }
    return names;
}

// A stand-in's property can stand for the real one: the same type, or any QObject pointer for a
// pointer to a real QObject type (the stand-ins return stand-ins).
bool SameKind(const QMetaProperty& real, const QMetaProperty& fake)
{
    if (real.metaType() == fake.metaType())
        return true;
    return real.metaType().flags().testFlag(QMetaType::PointerToQObject)
        && fake.metaType() == QMetaType::fromType<QObject*>();
}

// Every difference between the two, one line each; empty when the stand-in mirrors the real one.
QStringList Differences(const Mirror& mirror)
{
    const QString real = QString::fromLatin1(mirror.Real->className());
    const QString fake = QString::fromLatin1(mirror.Fake->className());
    QStringList differences;

    const QHash<QString, QMetaProperty> realProperties = PropertiesOf(*mirror.Real);
    const QHash<QString, QMetaProperty> fakeProperties = PropertiesOf(*mirror.Fake);
    for (auto it = realProperties.cbegin(); it != realProperties.cend(); ++it) {
        const auto found = fakeProperties.constFind(it.key());
        if (found == fakeProperties.cend()) {
            if (!mirror.NotMirrored.contains(it.key()))
                differences.append(fake + QStringLiteral(" lacks the property ") + real + QStringLiteral("::") + it.key());
        } else if (!SameKind(*it, *found)) {
            differences.append(fake + QStringLiteral("::") + it.key() + QStringLiteral(" is a ")
                               + QString::fromLatin1(found->typeName()) + QStringLiteral(", the real one a ")
                               + QString::fromLatin1(it->typeName()));
        }
    }
    for (auto it = fakeProperties.cbegin(); it != fakeProperties.cend(); ++it)
        if (!realProperties.contains(it.key()) && !mirror.FakeOnly.contains(it.key()))
            differences.append(real + QStringLiteral(" has no property ") + it.key() + QStringLiteral(", which ")
                               + fake + QStringLiteral(" has"));

    const QSet<QString> realMethods = MethodsOf(*mirror.Real, false);
    const QSet<QString> fakeMethods = MethodsOf(*mirror.Fake, false);
    for (const QString& method : realMethods)
        if (!fakeMethods.contains(method) && !mirror.NotMirrored.contains(method))
            differences.append(fake + QStringLiteral(" lacks the method ") + real + QStringLiteral("::") + method);
    for (const QString& method : fakeMethods)
        if (!realMethods.contains(method) && !mirror.FakeOnly.contains(method))
            differences.append(real + QStringLiteral(" has no method ") + method + QStringLiteral(", which ") + fake
                               + QStringLiteral(" has"));

    // The stand-ins notify through one `changed`; any other signal of theirs is one the window
    // handles by name, so the real one must have it.
    const QSet<QString> realSignals = MethodsOf(*mirror.Real, true);
    for (const QString& signal : MethodsOf(*mirror.Fake, true))
        if (signal != u"changed" && !realSignals.contains(signal) && !mirror.FakeOnly.contains(signal))
            differences.append(real + QStringLiteral(" has no signal ") + signal + QStringLiteral(", which ") + fake
                               + QStringLiteral(" has"));

    // The lists stay true: each name in them is a difference that is there.
    const auto has = [](const QHash<QString, QMetaProperty>& properties, const QSet<QString>& methods,
                        const QSet<QString>& signalNames, const QString& name) {
        return properties.contains(name) || methods.contains(name) || signalNames.contains(name);
    };
    const QSet<QString> fakeSignals = MethodsOf(*mirror.Fake, true);
    for (const QString& name : mirror.NotMirrored)
        if (!has(realProperties, realMethods, {}, name) || has(fakeProperties, fakeMethods, {}, name))
            differences.append(QStringLiteral("not mirrored, but no difference: ") + real + QStringLiteral("::") + name);
    for (const QString& name : mirror.FakeOnly)
        if (!has(fakeProperties, fakeMethods, fakeSignals, name) || has(realProperties, realMethods, realSignals, name))
            differences.append(QStringLiteral("the stand-in's own, but no difference: ") + fake + QStringLiteral("::")
                               + name);

    differences.sort();
    return differences;
}

} // namespace

class FakeViewModelsTests : public QObject {
    Q_OBJECT

private slots:
    void mirrors_data()
    {
        QTest::addColumn<int>("index");
        for (int i = 0; i < int(Mirrors().size()); ++i)
            QTest::newRow(Mirrors()[i].Real->className()) << i;
    }

    void mirrors()
    {
        QFETCH(int, index);
        const QStringList differences = Differences(Mirrors()[index]);
        QVERIFY2(differences.isEmpty(), qPrintable(differences.join(u'\n')));
    }

    // The comparison itself sees a difference in each direction and a type that cannot stand in.
    void differences_areFound()
    {
        Mirror mirror{&ProductRowViewModel::staticMetaObject, &FakeRow::staticMetaObject, {}, {}};
        const QStringList all = Differences(mirror);
        QVERIFY(all.contains(QStringLiteral("Quenmark::Testing::FakeRow lacks the property "
                                            "Quenmark::ProductRowViewModel::IsSelf")));
        QVERIFY(all.contains(QStringLiteral("Quenmark::Testing::FakeRow lacks the method "
                                            "Quenmark::ProductRowViewModel::HoldPicture")));
        QVERIFY(all.contains(QStringLiteral("Quenmark::ProductRowViewModel has no property asked, which "
                                            "Quenmark::Testing::FakeRow has")));

        const Mirror crossed{&MusicSystemOptionViewModel::staticMetaObject, &FakeCommand::staticMetaObject, {}, {}};
        QVERIFY(Differences(crossed).contains(QStringLiteral(
            "Quenmark::MusicSystemOptionViewModel has no signal executedNow, which Quenmark::Testing::FakeCommand has")));

        QVERIFY(!SameKind(MusicSystemOptionViewModel::staticMetaObject.property(
                              MusicSystemOptionViewModel::staticMetaObject.indexOfProperty("Title")),
                          FakeMain::staticMetaObject.property(FakeMain::staticMetaObject.indexOfProperty("IsOffline"))));
        QVERIFY(SameKind(MainViewModel::staticMetaObject.property(
                             MainViewModel::staticMetaObject.indexOfProperty("RefreshCommand")),
                         FakeMain::staticMetaObject.property(FakeMain::staticMetaObject.indexOfProperty("RefreshCommand"))));
    }

private:
    static const std::vector<Mirror>& Mirrors()
    {
        static const std::vector<Mirror> mirrors{
            {&MainViewModel::staticMetaObject,
             &FakeMain::staticMetaObject,
             // The window reads the filter, view and sort through their Is…/…Name forms, shows no
             // busy state or counters of its own, and finds "Update all" with `vm.UpdateAll || null`
             // (the stand-in has none: no button). The music-system choice is inert here.
             Names({"IsBusy", "UpdatesAvailable", "NewProductsAvailable", "Filter", "ViewMode", "SortColumn",
                    "SelectedSystem", "UpdateAll"}),
             Names({"addRow", "renewRows", "showRows", "retireRow", "runDeferredDeletes", "addMusicSystem",
                    "setChangelogVisible"})},
            {&ProductRowViewModel::staticMetaObject,
             &FakeRow::staticMetaObject,
             // Read by C++ only: ProductPicture holds and releases its row's picture when the row
             // has these methods; the window shows the self-update as any other row.
             Names({"HasScreenshot", "IsSelf", "HoldPicture", "ReleasePicture"}),
             // The version the window asked a release for.
             Names({"asked"})},
            {&MusicSystemOptionViewModel::staticMetaObject, &FakeMusicSystem::staticMetaObject, {}, {}},
            {&Command::staticMetaObject, &FakeCommand::staticMetaObject, {},
             // How often the window ran the command.
             Names({"executed", "executedNow"})},
            // One stand-in serves both kinds of command: the window runs and enables them alike.
            {&AsyncCommand::staticMetaObject, &FakeCommand::staticMetaObject, Names({"IsRunning", "CanCancel", "Cancel"}),
             Names({"executed", "executedNow"})},
        };
        return mirrors;
    }
};

QTEST_GUILESS_MAIN(FakeViewModelsTests)

#include "FakeViewModelsTests.moc"
