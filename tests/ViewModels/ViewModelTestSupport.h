#pragma once

// Shared by the view-model tests: the registration of each class with their shared main
// (ViewModelTestMain.cpp: a QGuiApplication on the offscreen platform, libcurl set up once, the
// sandboxed environment), waiting for futures while the event loop runs, small
// builders for catalogs and the Wine prefix's registry, the stand-in for Wine, and the fixture of
// the tests that run against a loopback site.

#include "ViewModels/MainViewModel.h"

#include "Support/LoopbackServer.h"
#include "Support/TestFiles.h" // ReadFile
#include "Support/TestSandbox.h"

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFuture>
#include <QGuiApplication>
#include <QImage>
#include <QAbstractItemModelTester>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <optional>

namespace Quenmark::Testing {
// Adds a Qt Test class to those that the shared main (ViewModelTestMain.cpp) runs.
bool RegisterQtTestClass(const char* name, std::unique_ptr<QObject> (*make)());
} // namespace Quenmark::Testing

// Hands TestClass to the shared main, under its own name.
#define QUENMARK_VIEWMODEL_TEST_CLASS(TestClass)                                                                        \
    [[maybe_unused]] static const bool quenmarkRegistered##TestClass = Quenmark::Testing::RegisterQtTestClass(        \
        #TestClass, [] { return std::unique_ptr<QObject>(new TestClass); });

namespace Quenmark::Testing {

// Runs the event loop until the future has finished (continuations on the user-interface thread
// need it); false when it did not within the bound, which only guards against a hang.
template <typename T>
bool Await(const QFuture<T>& future, int milliseconds = 30000)
{
    return QTest::qWaitFor([&] { return future.isFinished(); }, milliseconds);
}

inline void WriteBytes(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

// The PNG file of `image`.
inline QByteArray PngBytes(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A PNG picture of one colour.
inline QByteArray Png(int width, int height, QColor color = Qt::darkCyan)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(color);
    return PngBytes(image);
}

// One release with one "win" artifact of the given component.
inline QByteArray ReleaseJson(const QByteArray& version, const QByteArray& component, const QByteArray& soundChange = "none",
                              const QByteArray& file = {})
{
    const QByteArray name = file.isEmpty() ? "dl/" + component + "-" + version + ".exe" : file;
    return R"({ "version": ")" + version + R"(", "date": "2026-01-01", "soundChange": ")" + soundChange
        + R"(", "summary": "Release )" + version + R"(.", "artifacts": [ { "component": ")" + component
        + R"(", "os": "win", "variant": "installer", "file": ")" + name + R"(", "bytes": 10 } ] })";
}

// One release with one "win" installer of a standalone application that passes verification:
// its size and SHA-256 are those of `installer`, and it is not signed.
inline QByteArray VerifiedAppRelease(const QByteArray& version, const QByteArray& file, const QByteArray& installer)
{
    return R"({ "version": ")" + version + R"(", "date": "2026-12-01", "summary": "First.", "artifacts": [ )"
        + R"({ "component": "app", "os": "win", "variant": "installer", "file": ")" + file + R"(", "bytes": )"
        + QByteArray::number(installer.size()) + R"(, "sha256": ")"
        + QCryptographicHash::hash(installer, QCryptographicHash::Sha256).toHex() + R"(", "signed": false } ] })";
}

// A product entry: "id": {...}. `kind` is the Windows install kind ("vst3" or "app"); `extra`
// adds members (with a leading comma).
inline QByteArray ProductJson(const QByteArray& id, const QByteArray& name, const QByteArray& kind,
                              const QByteArray& latest, const QByteArray& releases, const QByteArray& extra = {})
{
    const QByteArray bundle = kind == "vst3" ? R"(, "bundle": ")" + id + R"(.vst3")" : QByteArray();
    return "\"" + id + R"(": { "name": ")" + name + R"(", "page": "products/)" + id
        + R"(", "install": { "win": { "appId": ")" + id + R"(", "kind": ")" + kind + "\"" + bundle
        + R"( } }, "latest": { "win": ")" + latest + R"(" }, "releases": [ )" + releases + " ]" + extra + " }";
}

inline QByteArray CatalogJson(const QList<QByteArray>& products)
{
    QByteArray json = R"({ "schemaVersion": 1, "products": { )";
    for (qsizetype i = 0; i < products.size(); ++i)
        json += (i ? ", " : "") + products[i];
    return json + " } }";
}

// <prefix>/system.reg with an uninstall entry "<appId>_is1" per pair of app id and version.
inline void WriteUninstallEntries(const QString& prefix, const QList<std::pair<QString, QString>>& entries)
{
    QByteArray reg = "WINE REGISTRY Version 2\n;; All keys relative to \\\\Machine\n\n#arch=win64\n\n";
    for (const auto& [appId, version] : entries) {
        reg += "[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Uninstall\\\\" + appId.toUtf8()
            + "_is1] 1797499022\n";
        reg += "\"DisplayVersion\"=\"" + version.toUtf8() + "\"\n";
        reg += "\"UninstallString\"=\"\\\"C:\\\\Program Files\\\\Quenmark\\\\" + appId.toUtf8()
            + "\\\\unins000.exe\\\" /SILENT\"\n\n";
    }
    WriteBytes(prefix + QStringLiteral("/system.reg"), reg);
}

// Wine's stand-in at the platform boundary: a shell script in `folder`, named in $WINE, that gets
// `body` after its "#!/bin/sh" line. It sees $FAKE_WINE_LOG (<folder>/wine.log), $FAKE_WINE_HOLD
// (unset) and $WINEPREFIX (<folder>/prefix); wineserver is /bin/true.
struct FakeWine {
    // Keeps running while $FAKE_WINE_HOLD names a file that does not exist yet (at most 60 s, so
    // that nothing outlives a failed test long).
    static constexpr const char* HoldLoop = "i=0\nwhile [ -n \"$FAKE_WINE_HOLD\" ] && [ ! -e \"$FAKE_WINE_HOLD\" ] "
                                            "&& [ $i -lt 1200 ]; do\n  sleep 0.05; i=$((i+1))\ndone\n";

    static void Install(ScopedEnv& env, const QString& folder, const QByteArray& body)
    {
        const QString wine = folder + QStringLiteral("/fake-wine");
        WriteBytes(wine, "#!/bin/sh\n" + body);
        QFile::setPermissions(wine, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        env.Set("WINE", wine.toUtf8());
        env.Set("WINESERVER", QByteArray("/bin/true"));
        env.Set("FAKE_WINE_LOG", (folder + QStringLiteral("/wine.log")).toUtf8());
        env.Set("FAKE_WINE_HOLD", std::nullopt);
        env.Set("WINEPREFIX", (folder + QStringLiteral("/prefix")).toUtf8());
    }
};

// What the tests against a loopback site share: a data home of their own, a temporary folder (the
// Wine prefix, the stand-ins and their logs), the environment and the server, made anew by
// SetUpSite() in init() and taken down by TearDownSite() in cleanup().
struct SiteFixture {
    std::unique_ptr<ScopedDataHome> m_home;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<ScopedEnv> m_env;
    std::unique_ptr<LoopbackServer> m_server;

    void SetUpSite()
    {
        m_home = std::make_unique<ScopedDataHome>();
        m_dir = std::make_unique<QTemporaryDir>();
        m_env = std::make_unique<ScopedEnv>();
        m_server = std::make_unique<LoopbackServer>();
    }

    void TearDownSite()
    {
        m_server.reset();
        m_env.reset();
        m_dir.reset();
        m_home.reset();
    }

    QString Path(const QString& name) const { return m_dir->path() + QLatin1Char('/') + name; }
    QString Prefix() const { return Path(QStringLiteral("prefix")); }
    QString BaseUrl() const { return QString::fromStdString(m_server->BaseUrl()); }

    // The main view model's services against this site, pictures from a folder that does not exist.
    MainServices SiteServices() const
    {
        return MainServices::ForSite(BaseUrl(), m_home->DataFolder(), Path(QStringLiteral("no-pictures/")));
    }

    // A main view model whose rows a model tester checks, and that only the program's own update
    // may quit.
    std::unique_ptr<MainViewModel> MakeChecked() const
    {
        MainServices services = SiteServices();
        services.Quit = [](int) { QFAIL("only the program's own update quits"); };
        auto vm = std::make_unique<MainViewModel>(std::move(services));
        new QAbstractItemModelTester(vm->Rows(), QAbstractItemModelTester::FailureReportingMode::QtTest, vm.get());
        return vm;
    }

    static ProductRowViewModel* RowOf(const MainViewModel& vm, const QString& name)
    {
        for (ProductRowViewModel* row : vm.AllRows())
            if (row->Name() == name)
                return row;
        return nullptr;
    }

    // The lines the stand-in for Wine wrote, in order.
    QStringList WineLog() const
    {
        const QByteArray log = ReadFile(Path(QStringLiteral("wine.log")));
        return log == "<missing>" ? QStringList() : QString::fromUtf8(log).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    // The installers run until this file exists.
    void HoldInstallers() { m_env->Set("FAKE_WINE_HOLD", Path(QStringLiteral("release")).toUtf8()); }
    void ReleaseInstallers() { WriteBytes(Path(QStringLiteral("release")), "go"); }
};

} // namespace Quenmark::Testing
