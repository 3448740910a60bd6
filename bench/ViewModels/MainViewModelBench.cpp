// The refresh's work on the user-interface thread, from the catalog's arrival to IsBusy false:
// 200 products detected against a Wine prefix with 200 uninstall entries, statuses computed, rows
// built (each decoding its cached picture), sorted and filtered, the settings saved. And a switch
// of the filter over 2,000 rows, a keystroke in the search field and a click on a table header
// there. Goals: under 50 ms and under 10 ms for each of the last three.
//
//   cmake --preset bench && cmake --build --preset bench --target MainViewModelBench
//   build/bench/bench/ViewModels/MainViewModelBench

#include "ViewModels/MainViewModel.h"

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>

using namespace Quenmark;

namespace {

void Write(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(path.section(QLatin1Char('/'), 0, -2));
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(bytes);
}

QByteArray Png()
{
    QImage image(320, 200, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// `count` products, every third an application, every fifth with an add-on. With the prefix and
// pictures, every product has an uninstall entry (half of them an older version, so they have
// changes) and a cached picture.
struct Fixture {
    QTemporaryDir dir;
    CatalogResult result;

    Fixture(int count, bool withPrefixAndPictures)
    {
        qputenv("WINEPREFIX", (dir.path() + QStringLiteral("/prefix")).toUtf8());
        qputenv("XDG_DATA_HOME", (dir.path() + QStringLiteral("/data")).toUtf8());
        QByteArray json = R"({ "schemaVersion": 1, "products": {)";
        QByteArray reg = "WINE REGISTRY Version 2\n\n#arch=win64\n\n";
        const QByteArray png = Png();
        for (int i = 0; i < count; ++i) {
            const QByteArray id = "product-" + QByteArray::number(i);
            const QByteArray kind = i % 3 == 0 ? "app" : "vst3";
            const QByteArray component = i % 3 == 0 ? "app" : "plugin";
            json += QByteArray(i ? ",\n\"" : "\n\"") + id + R"(": { "name": "Product )" + QByteArray::number(count - i)
                + R"(", "page": "p/)" + id + R"(", "description": "Works with Product 1 and Product 2.", )"
                + R"("install": { "win": { "appId": ")" + id + R"(", "kind": ")" + kind + R"(" }, "mac": { "kind": ")" + kind
                + R"(" } }, "latest": { "win": "2.0.0" }, "releases": [)";
            for (const char* version : {"2.0.0", "1.5.0", "1.0.0"})
                json += QByteArray(version == QByteArrayLiteral("2.0.0") ? "" : ",") + R"({ "version": ")" + version
                    + R"(", "soundChange": "versioned", "summary": "Changes.", "artifacts": [ { "component": ")" + component
                    + R"(", "os": "win", "variant": "installer", "file": "dl/)" + id + "-" + version + R"(.exe" },)"
                    + R"( { "component": "pack", "os": "win", "file": "dl/)" + id + R"(-pack.exe" } ] })";
            json += "]";
            if (i % 5 == 0)
                json += R"(, "addons": [ { "id": "pack", "name": "Pack", "component": "pack", "win": { "appId": ")" + id
                    + R"(-pack" } } ])";
            json += "}";
            if (withPrefixAndPictures) {
                reg += "[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Uninstall\\\\" + id + "_is1] 1797499022\n"
                    + "\"DisplayVersion\"=\"" + (i % 2 ? "2.0.0" : "1.0.0") + "\"\n"
                    + "\"UninstallString\"=\"C:\\\\Program Files\\\\" + id + "\\\\unins000.exe\"\n\n";
                Write(dir.path() + QStringLiteral("/data/Quenmark/Installer/Screenshots/") + QString::fromUtf8(id)
                          + QStringLiteral(".png"),
                      png);
            }
        }
        json += "}}";
        Write(dir.path() + QStringLiteral("/prefix/system.reg"), reg);
        result.Catalog = std::make_shared<const Catalog>(*CatalogClient::Parse(json));
        result.RefreshedUtc = QDateTime::currentDateTimeUtc();
    }

    MainServices Services() const
    {
        // The site is never asked: every picture is in the cache.
        return MainServices::ForSite(QStringLiteral("https://quenmark.example/"),
                                     dir.path() + QStringLiteral("/data/Quenmark/Installer"),
                                     dir.path() + QStringLiteral("/packaged/"));
    }
};

void DropDeletedRows()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void BM_RefreshFromCatalogArrival(benchmark::State& state)
{
    Fixture fixture(int(state.range(0)), true);
    MainServices services = fixture.Services();
    if (state.range(1) == 0) // the rows' work without any picture to decode
        services.PictureDecoder = nullptr;
    MainViewModel vm(std::move(services));
    if (state.range(1) == 1) // every picture decoded once already, as after the first refresh
        vm.ApplyCatalog(fixture.result);
    for (auto _ : state) {
        vm.ApplyCatalog(fixture.result);
        benchmark::DoNotOptimize(vm.Rows()->Count());
        state.PauseTiming();
        DropDeletedRows();
        state.ResumeTiming();
    }
    state.counters["rows"] = double(vm.AllRows().size());
}

// The first refresh of a run: every cached picture decoded for the first time.
void BM_FirstRefreshDecodingPictures(benchmark::State& state)
{
    Fixture fixture(int(state.range(0)), true);
    for (auto _ : state) {
        state.PauseTiming();
        auto vm = std::make_unique<MainViewModel>(fixture.Services());
        state.ResumeTiming();
        vm->ApplyCatalog(fixture.result);
        state.PauseTiming();
        vm.reset();
        DropDeletedRows();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FirstRefreshDecodingPictures)->Arg(200)->Unit(benchmark::kMillisecond);

BENCHMARK(BM_RefreshFromCatalogArrival)->Args({200, 1})->Args({200, 0})->Unit(benchmark::kMillisecond);

void BM_FilterSwitch(benchmark::State& state)
{
    Fixture fixture(int(state.range(0)), false);
    MainServices services = fixture.Services();
    services.PictureDecoder = nullptr; // no cached pictures here, and nothing to fetch them from
    MainViewModel vm(std::move(services));
    vm.ApplyCatalog(fixture.result);
    bool plugins = false;
    for (auto _ : state) {
        plugins = !plugins;
        vm.SetFilter(plugins ? ProductFilter::Plugins : ProductFilter::All);
        benchmark::DoNotOptimize(vm.Rows()->Count());
    }
    state.counters["rows"] = double(vm.AllRows().size());
}
BENCHMARK(BM_FilterSwitch)->Arg(2000)->Unit(benchmark::kMillisecond);

// One keystroke in the search field: every name folded and searched, the rows chosen again. The
// text grows and shrinks by a letter, as typing and Backspace do ("PRODUCT 1" finds about half
// of the rows, "PRODUCT 12" a twentieth).
void BM_SearchKeystroke(benchmark::State& state)
{
    Fixture fixture(int(state.range(0)), false);
    MainServices services = fixture.Services();
    services.PictureDecoder = nullptr;
    MainViewModel vm(std::move(services));
    vm.ApplyCatalog(fixture.result);
    bool longer = false;
    for (auto _ : state) {
        longer = !longer;
        vm.SetSearchText(longer ? QStringLiteral("PRODUCT 12") : QStringLiteral("PRODUCT 1"));
        benchmark::DoNotOptimize(vm.Rows()->Count());
    }
    state.counters["rows"] = double(vm.AllRows().size());
}
BENCHMARK(BM_SearchKeystroke)->Arg(2000)->Unit(benchmark::kMillisecond);

// A click on the PRODUCT header: the shown rows sorted again by name, one way then the other, and
// the settings' save asked for.
void BM_SortClick(benchmark::State& state)
{
    Fixture fixture(int(state.range(0)), false);
    MainServices services = fixture.Services();
    services.PictureDecoder = nullptr;
    MainViewModel vm(std::move(services));
    vm.ApplyCatalog(fixture.result);
    for (auto _ : state) {
        vm.SortBy(SortColumn::Name);
        benchmark::DoNotOptimize(vm.Rows()->Count());
    }
    state.counters["rows"] = double(vm.AllRows().size());
}
BENCHMARK(BM_SortClick)->Arg(2000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
