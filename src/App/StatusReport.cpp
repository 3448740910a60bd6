#include "App/StatusReport.h"

#include "Services/Catalog/CatalogClient.h"
#include "Services/Catalog/OperatingSystems.h"
#include "Services/Common/ConsoleLine.h"
#include "Services/Status/InstallDetector.h"
#include "Services/Status/SkippedVersions.h"
#include "Services/Status/StatusCalculator.h"

#include <algorithm>
#include <exception>
#include <new>
#include <optional>
#include <vector>

namespace Quenmark {

namespace {

// Left-aligned in the given width; a longer value is printed whole, never cut.
QString Pad(const QString& value, qsizetype width) { return value.leftJustified(width, QLatin1Char(' '), false); }

// One line of the report, through the console's one line writer.
void WriteLine(const StatusReport::Sink& sink, const QString& line)
{
    sink(ConsoleLine::Line(line).toUtf8());
}

QString FormatUtc(const std::optional<QDateTime>& time)
{
    if (!time)
        return {};
    return time->toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + QLatin1Char('Z');
}

QString ProductLine(const ProductStatus& status)
{
    const QString installed = status.InstalledDisplay.isEmpty() ? QStringLiteral("\u2014") : status.InstalledDisplay;
    return Pad(status.Name, 26) + QLatin1Char(' ') + Pad(installed, 22) + QStringLiteral(" -> ")
        + Pad(status.AvailableDisplay, 8) + QStringLiteral(" [") + status.StatusText + QLatin1Char(']');
}

QString KindLine(const ProductStatus& status)
{
    const bool hasFile = status.DownloadArtifact && !status.DownloadArtifact->File.isEmpty();
    return QStringLiteral("    kind=") + ProductKindName(status.Kind) + QStringLiteral("  get-it -> ")
        + (hasFile ? status.DownloadArtifact->File
                   : QStringLiteral("(none -- Get It would just open the product page)"));
}

} // namespace

std::int32_t StatusReport::Print(const CatalogResult& result, bool simulateMac, const Sink& out, const Sink& err,
                                 const OrderedMap<QString>& skipped)
{
    if (!result.Catalog) {
        WriteLine(err, QStringLiteral("catalog: ") + result.Error.value_or(QStringLiteral("unavailable")));
        return 1;
    }

    // Each note is followed by an empty line.
    if (result.Error) {
        WriteLine(out, QStringLiteral("(offline \u2014 last check ") + FormatUtc(result.RefreshedUtc)
                      + QStringLiteral("): ") + *result.Error);
        WriteLine(out, {});
    }
    if (simulateMac) {
        WriteLine(out, QStringLiteral("(--sim-mac: reporting as macOS, detection skipped)"));
        WriteLine(out, {});
    }

    // Ordinal order of the ids: by UTF-16 code unit, whatever the locale.
    std::vector<const OrderedMap<Product>::Entry*> entries;
    entries.reserve(result.Catalog->Products.size());
    for (const auto& entry : result.Catalog->Products)
        entries.push_back(&entry);
    std::sort(entries.begin(), entries.end(), [](const auto* a, const auto* b) { return a->first < b->first; });

    // One look at the registry for the whole run; none at all when reporting as macOS.
    std::optional<InstallDetector> detector;
    if (!simulateMac)
        detector.emplace();
    const StatusCalculator calculator;
    const std::optional<QString> os = simulateMac ? std::optional<QString>(OperatingSystems::Mac.toString()) : std::nullopt;

    for (const auto* entry : entries) {
        const QString& id = entry->first;
        if (id == SelfProductId)
            continue;
        const Product& product = entry->second;
        const DetectedInstall detected = detector ? detector->Detect(product) : DetectedInstall{};
        const ProductStatus status = StatusCalculator::WithSkippedVersion(calculator.Compute(id, product, detected, os),
                                                                          SkippedVersions::Find(skipped, id));

        WriteLine(out, ProductLine(status));
        if (simulateMac)
            WriteLine(out, KindLine(status));
        for (const ChangeLine& change : status.Changes)
            WriteLine(out, QStringLiteral("    ") + Pad(change.Version, 8) + QLatin1Char(' ') + change.Date
                               + QStringLiteral("  ") + change.Summary);
        if (!status.SoundChangeNote.isEmpty())
            WriteLine(out, QStringLiteral("    ! ") + status.SoundChangeNote);
    }
    return 0;
}

QFuture<std::int32_t> StatusReport::RunAsync(const CatalogClient& client, bool simulateMac, Sink out, Sink err,
                                             SettingsStore settings)
{
    QFuture<CatalogResult> fetch = client.GetAsync();
    return fetch
        .then([simulateMac, out, err, settings](const CatalogResult& result) {
            return Print(result, simulateMac, out, err, settings.Load().SkippedVersions);
        })
        .onFailed([err](const std::exception& failure) {
            // Nothing the report runs may end the process with an abort: running out of memory
            // (a reader given a huge input) or another unexpected failure in the fetch or while
            // printing ends the report with one line on the standard error and exit code 1.
            const bool outOfMemory = dynamic_cast<const std::bad_alloc*>(&failure) != nullptr;
            WriteLine(err, QStringLiteral("report: ")
                               + (outOfMemory ? QStringLiteral("out of memory") : QString::fromLocal8Bit(failure.what())));
            return std::int32_t{1};
        });
}

} // namespace Quenmark
