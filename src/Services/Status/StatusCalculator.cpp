#include "Services/Status/StatusCalculator.h"

#include "Services/Catalog/OperatingSystems.h"
#include "Services/Common/Ascii.h"
#include "Services/Status/VersionCompare.h"

#include <QHash>
#include <QStringList>
#include <QVarLengthArray>

#include <algorithm>
#include <utility>

namespace Quenmark {

namespace {

// The fixed tables. Built on first use (a function-local static, so initialisation is thread-safe)
// and only read afterwards.
struct FixedTables {
    // Some products ship several installer variants of one version; these are the ones their
    // maker wants handed out. Ids compare exactly.
    QHash<QString, QString> PreferredVariant{
        {QStringLiteral("the-ninefold"), QStringLiteral("installer")},
        {QStringLiteral("the-rafters"), QStringLiteral("installer")},
        {QStringLiteral("the-hall"), QStringLiteral("suggested")},
        {QStringLiteral("the-hall-pickup"), QStringLiteral("installer")},
        {QStringLiteral("lx-bundle-sheet-editor"), QStringLiteral("offline")},
        {QStringLiteral("deskline-tools"), QStringLiteral("offline")},
    };
    // For every other product: most wanted first.
    QStringList VariantOrder{
        QStringLiteral("installer"), QStringLiteral("suggested"), QStringLiteral("web"),
        QStringLiteral("offline"),   QStringLiteral("minimal"),   QStringLiteral("full"),
    };
    // Weakest first; the index is the strength.
    QStringList SoundChangeLevels{QStringLiteral("none"), QStringLiteral("versioned"), QStringLiteral("breaking")};
};

const FixedTables& Tables()
{
    static const FixedTables tables;
    return tables;
}

// Constant views rather than QString globals: nothing here needs dynamic initialisation, so the
// calculator works even when called while other globals are still being constructed.
constexpr QStringView AppKind = u"app";
constexpr QStringView PluginComponent = u"plugin";
constexpr QStringView InstallerVariant = u"installer";

constexpr QStringView NotDetectableText = u"not detectable";
constexpr QStringView NotInstalledText = u"not installed";
constexpr QStringView UpToDateText = u"up to date";
constexpr QStringView UpdateAvailableText = u"update available";
constexpr QStringView NotAvailableOnOsText = u"not available on this OS yet";

QString TargetOs(const std::optional<QString>& os)
{
    return os ? *os : StatusCalculator::CurrentOs();
}

bool HasInstallerExtension(const Artifact& artifact, const QString& target)
{
    return Ascii::EndsWithIgnoreCase(artifact.File, StatusCalculator::InstallerExtension(target));
}

// The release's installer of one component for the target system: the "installer" variant, else
// the first in catalog order. Add-ons and the program itself are picked this way.
std::optional<Artifact> InstallerOrFirst(const Release& release, QStringView component, const QString& target)
{
    const Artifact* first = nullptr;
    for (const Artifact& artifact : release.Artifacts) {
        if (artifact.Component != component || artifact.Os != target || !HasInstallerExtension(artifact, target))
            continue;
        if (artifact.Variant == InstallerVariant)
            return artifact;
        if (!first)
            first = &artifact;
    }
    if (first)
        return *first;
    return std::nullopt;
}

ChangeLine LineOf(const Release& release)
{
    QString summary = release.Summary.trimmed();
    if (summary.isEmpty())
        summary = QStringLiteral("(no summary)");
    return ChangeLine{release.Version, release.Date, std::move(summary), release.SoundChange};
}

bool OfferedFor(const Release& release, const QString& target)
{
    return std::any_of(release.Artifacts.begin(), release.Artifacts.end(),
                       [&](const Artifact& a) { return a.Os == target || a.Os == OperatingSystems::Any; });
}

// Every release newer than `installed` that offers something for the target system (or for every
// system), in catalog order. No upper bound: the catalog decides what it lists.
QList<ChangeLine> Changelog(const Product& product, const QString& installed, const QString& target)
{
    QList<ChangeLine> lines;
    for (const Release& release : product.Releases) {
        if (VersionCompare::Compare(release.Version, installed) <= 0 || !OfferedFor(release, target))
            continue;
        lines.append(LineOf(release));
    }
    return lines;
}

QList<QString> SoundChanges(const QList<ChangeLine>& lines)
{
    QList<QString> values;
    values.reserve(lines.size());
    for (const ChangeLine& line : lines)
        values.append(line.SoundChange);
    return values;
}

void ApplySoundChangeNote(ProductStatus& status, const QString& strongest)
{
    status.SoundChangeNote = StatusCalculator::SoundChangeNoteFor(strongest);
    status.SoundChangeIsWarning = strongest == QLatin1String("breaking") || strongest == QLatin1String("versioned");
    status.SoundChangeIsBreaking = strongest == QLatin1String("breaking");
}

// Newest version of an ordinary product: the catalog's Latest for the system when it has an entry
// (an empty one included: the maker says "nothing newer"), else the first release, else nothing.
QString NewestVersion(const Product& product, const QString& target)
{
    if (const QString* latest = product.Latest.Find(target))
        return *latest;
    if (!product.Releases.isEmpty())
        return product.Releases.first().Version;
    return QString();
}

QString InstalledDisplay(const DetectedInstall& detected, const QString& installed)
{
    if (detected.State == InstallState::InstalledUnregistered)
        return installed + QStringLiteral("  (portable)");
    if (detected.State == InstallState::Installed && detected.BundleVersion && detected.RegistryVersion
        && VersionCompare::Compare(*detected.RegistryVersion, *detected.BundleVersion) != 0)
        return *detected.RegistryVersion + QStringLiteral("  (bundle ") + *detected.BundleVersion + u')';
    return installed;
}

} // namespace

StatusCalculator::StatusCalculator(QString siteBase)
    : m_site(std::move(siteBase))
{
}

QString StatusCalculator::CurrentOs()
{
    return OperatingSystems::Win.toString();
}

QString StatusCalculator::InstallerExtension(const std::optional<QString>& os)
{
    return os && *os == OperatingSystems::Mac ? QStringLiteral(".pkg") : QStringLiteral(".exe");
}

std::optional<QString> StatusCalculator::InstallKind(const Product& product, const std::optional<QString>& os)
{
    if (!product.Install)
        return std::nullopt;
    if (TargetOs(os) == OperatingSystems::Mac) {
        if (!product.Install->Mac)
            return std::nullopt;
        return product.Install->Mac->Kind;
    }
    if (!product.Install->Win)
        return std::nullopt;
    return product.Install->Win->Kind;
}

QString StatusCalculator::PageUrl(const Product& product, bool withBeacon) const
{
    QString url = m_site.PageUrl(product.Page);
    if (withBeacon && !product.Beacon.isEmpty())
        url += u'#' + product.Beacon;
    return url;
}

ProductStatus StatusCalculator::Compute(const QString& productId, const Product& product,
                                        const DetectedInstall& detected, const std::optional<QString>& os) const
{
    const QString target = TargetOs(os);
    const QString newest = NewestVersion(product, target);

    ProductStatus status;
    status.ProductId = productId;
    status.Name = product.Name;
    status.PageUrl = PageUrl(product, true);
    status.Kind = InstallKind(product, target) == AppKind ? ProductKind::Standalone : ProductKind::Plugin;
    status.Description = product.Description;

    if (detected.State == InstallState::DetectionUnavailable || detected.State == InstallState::NotInstalled
        || !detected.Version) {
        if (detected.State == InstallState::DetectionUnavailable) {
            status.Status = RowStatus::DetectionUnavailable;
            status.StatusText = NotDetectableText.toString();
        } else {
            status.Status = RowStatus::NotInstalled;
            status.StatusText = NotInstalledText.toString();
        }
        status.AvailableDisplay = newest;
        // Offered even when detection is impossible: the user may still want to install it.
        status.DownloadArtifact = PickDownloadArtifact(productId, product, newest, target);
        return status;
    }

    status.DetectedVersion = detected.Version;
    const QString& installed = *detected.Version;
    status.InstalledDisplay = InstalledDisplay(detected, installed);
    status.UninstallCommand = detected.UninstallCommand;

    if (!newest.isEmpty() && VersionCompare::Compare(newest, installed) > 0) {
        status.Status = RowStatus::UpdateAvailable;
        status.StatusText = UpdateAvailableText.toString();
        status.AvailableDisplay = newest;
        status.Changes = Changelog(product, installed, target);
        // The strongest change over every skipped release counts: a breaking 1.2 still matters
        // when going from 1.0 straight to a harmless 1.3.
        ApplySoundChangeNote(status, Strongest(SoundChanges(status.Changes)));
        status.DownloadArtifact = PickDownloadArtifact(productId, product, newest, target);
        return status;
    }

    status.Status = RowStatus::UpToDate;
    status.StatusText = UpToDateText.toString();
    status.AvailableDisplay = newest.isEmpty() ? installed : newest;
    return status;
}

ProductStatus StatusCalculator::ComputeAddOn(const QString& productId, const Product& product, const AddOnDef& addOn,
                                             const DetectedInstall& productDetected,
                                             const std::optional<QString>& addOnVersion,
                                             const std::optional<QString>& addOnUninstallCommand,
                                             const std::optional<QString>& os) const
{
    const QString target = TargetOs(os);

    ProductStatus status;
    status.ProductId = productId + u'+' + addOn.Id;
    status.Name = product.Name + QStringLiteral(" \u2014 ") + addOn.Name;
    status.PageUrl = PageUrl(product, false);
    status.Kind = ProductKind::AddOn;
    status.ArtProductId = productId;
    status.Description = addOn.Description ? addOn.Description : product.Description;

    // The add-on's release: the greatest version offering it here; the first in catalog order wins
    // among equal versions (different texts may compare equal).
    const Release* addOnRelease = nullptr;
    for (const Release& release : product.Releases) {
        const bool offers = std::any_of(release.Artifacts.begin(), release.Artifacts.end(),
                                        [&](const Artifact& a) { return IsAddOnArtifact(a, addOn, target); });
        if (offers && (!addOnRelease || VersionCompare::Compare(release.Version, addOnRelease->Version) > 0))
            addOnRelease = &release;
    }

    if (!addOnRelease) {
        status.Status = RowStatus::DetectionUnavailable;
        status.StatusText = NotAvailableOnOsText.toString();
        return status;
    }

    const QString& newest = addOnRelease->Version;
    status.AvailableDisplay = newest;

    if (addOnVersion) {
        status.InstalledDisplay = *addOnVersion;
        status.UninstallCommand = addOnUninstallCommand;
        if (VersionCompare::Compare(newest, *addOnVersion) > 0) {
            status.Status = RowStatus::UpdateAvailable;
            status.StatusText = UpdateAvailableText.toString();
            status.DownloadArtifact = PickAddOnArtifact(*addOnRelease, addOn, target);
        } else {
            status.Status = RowStatus::UpToDate;
            status.StatusText = UpToDateText.toString();
        }
        return status;
    }

    if (productDetected.State == InstallState::Installed
        || productDetected.State == InstallState::InstalledUnregistered) {
        status.Status = RowStatus::NotInstalled;
        status.StatusText = NotInstalledText.toString();
        status.DownloadArtifact = PickAddOnArtifact(*addOnRelease, addOn, target);
        return status;
    }

    status.Status = RowStatus::NeedsParent;
    status.StatusText = QStringLiteral("install ") + product.Name + QStringLiteral(" first");
    return status;
}

std::optional<ProductStatus> StatusCalculator::ComputeSelf(const QString& productId, const Product& product,
                                                           const QString& ownVersion,
                                                           const std::optional<QString>& os) const
{
    const QString target = TargetOs(os);
    // Only an explicit Latest announces a new version of the program: a release that is merely
    // listed is not offered as a self-update.
    const QString* latest = product.Latest.Find(target);
    if (!latest || latest->isEmpty() || VersionCompare::Compare(*latest, ownVersion) <= 0)
        return std::nullopt;
    const QString& newest = *latest;

    ProductStatus status;
    status.ProductId = productId;
    status.Name = product.Name;
    status.PageUrl = PageUrl(product, true);
    status.Status = RowStatus::UpdateAvailable;
    status.InstalledDisplay = ownVersion;
    status.AvailableDisplay = newest;
    status.StatusText = UpdateAvailableText.toString();
    status.SoundChangeNote = QStringLiteral("This app will close so it can be replaced \u2014 reopen it afterwards.");
    status.Changes = Changelog(product, ownVersion, target);
    status.Kind = ProductKind::Standalone;
    status.Description = product.Description;

    const auto release = std::find_if(product.Releases.begin(), product.Releases.end(),
                                      [&](const Release& r) { return r.Version == newest; });
    if (release != product.Releases.end())
        status.DownloadArtifact = InstallerOrFirst(*release, AppKind, target);
    return status;
}

std::optional<Artifact> StatusCalculator::PickDownloadArtifact(const QString& productId, const Product& product,
                                                               const std::optional<QString>& version,
                                                               const std::optional<QString>& os)
{
    if (!version || version->isEmpty())
        return std::nullopt;
    const QString target = TargetOs(os);

    const auto release = std::find_if(product.Releases.begin(), product.Releases.end(),
                                      [&](const Release& r) { return r.Version == *version; });
    if (release == product.Releases.end())
        return std::nullopt;

    return PickReleaseArtifact(productId, product, *release, target);
}

std::optional<Artifact> StatusCalculator::PickReleaseArtifact(const QString& productId, const Product& product,
                                                              const Release& release, const std::optional<QString>& os)
{
    const QString target = TargetOs(os);
    const QStringView component = InstallKind(product, target) == AppKind ? AppKind : PluginComponent;
    // On the stack for the usual handful: the window asks this for every release of every product.
    QVarLengthArray<const Artifact*, 8> candidates;
    for (const Artifact& artifact : release.Artifacts) {
        // "any" artifacts (documentation, presets) are never an installer for this system.
        if (artifact.Os == target && artifact.Component == component && HasInstallerExtension(artifact, target))
            candidates.append(&artifact);
    }
    if (candidates.isEmpty())
        return std::nullopt;

    const auto withVariant = [&](const QString& variant) -> const Artifact* {
        for (const Artifact* candidate : candidates)
            if (candidate->Variant == variant)
                return candidate;
        return nullptr;
    };

    const FixedTables& tables = Tables();
    if (const auto preferred = tables.PreferredVariant.constFind(productId);
        preferred != tables.PreferredVariant.constEnd()) {
        if (const Artifact* found = withVariant(*preferred))
            return *found;
    }
    for (const QString& variant : tables.VariantOrder)
        if (const Artifact* found = withVariant(variant))
            return *found;
    return *candidates.front();
}

std::optional<Artifact> StatusCalculator::PickAddOnArtifact(const Release& release, const AddOnDef& addOn,
                                                            const std::optional<QString>& os)
{
    return InstallerOrFirst(release, addOn.Component, TargetOs(os));
}

bool StatusCalculator::IsAddOnArtifact(const Artifact& artifact, const AddOnDef& addOn,
                                       const std::optional<QString>& os)
{
    const QString target = TargetOs(os);
    return artifact.Component == addOn.Component && artifact.Os == target && HasInstallerExtension(artifact, target);
}

void StatusCalculator::AddEarlierReleases(ProductStatus& status, const QString& productId, const Product& product,
                                          const std::optional<QString>& os)
{
    // Older than the installed version, or than the newest when nothing is installed (which an
    // ordinary product's AvailableDisplay then is).
    const QString& reference = status.DetectedVersion ? *status.DetectedVersion : status.AvailableDisplay;
    if (reference.isEmpty())
        return;
    const QString target = TargetOs(os);
    status.ReleaseHistory.reserve(product.Releases.size());
    for (const Release& release : product.Releases) {
        if (!OfferedFor(release, target))
            continue;
        status.ReleaseHistory.append(LineOf(release));
        if (VersionCompare::Compare(release.Version, reference) >= 0)
            continue;
        // A version listed twice is offered once, from its first release.
        const bool listed = std::any_of(status.EarlierReleases.cbegin(), status.EarlierReleases.cend(),
                                        [&](const EarlierRelease& e) { return e.Line.Version == release.Version; });
        if (listed)
            continue;
        if (std::optional<Artifact> installer = PickReleaseArtifact(productId, product, release, target))
            status.EarlierReleases.append(EarlierRelease{status.ReleaseHistory.constLast(), std::move(*installer)});
    }
}

QString StatusCalculator::SoundChangeNoteFor(const QString& strongest)
{
    if (strongest == QLatin1String("breaking"))
        return QStringLiteral("Heads up: this changes how projects you've already saved will sound. "
                              "Finish any mix you have open before updating.");
    if (strongest == QLatin1String("versioned"))
        return QStringLiteral("This changes the sound, but projects you've already saved will "
                              "still play back the way you made them.");
    return QStringLiteral("Safe to update \u2014 this won't change how your existing projects sound.");
}

ProductStatus StatusCalculator::WithSkippedVersion(ProductStatus status, const std::optional<QString>& skippedVersion)
{
    // AvailableDisplay of an available update is the newest version itself.
    if (status.Status != RowStatus::UpdateAvailable || !skippedVersion
        || VersionCompare::Compare(status.AvailableDisplay, *skippedVersion) > 0)
        return status;
    status.Status = RowStatus::UpdateSkipped;
    status.StatusText = QStringLiteral("update skipped");
    status.DownloadArtifact.reset();
    return status;
}

QList<ChangeLine> StatusCalculator::ReleasesBetween(const QList<ChangeLine>& history, const QString& target,
                                                    const QString& installed)
{
    QList<ChangeLine> lines;
    for (const ChangeLine& line : history)
        if (VersionCompare::Compare(line.Version, target) > 0 && VersionCompare::Compare(line.Version, installed) <= 0)
            lines.append(line);
    return lines;
}

QString StatusCalculator::Strongest(const QList<QString>& soundChanges)
{
    const QStringList& levels = Tables().SoundChangeLevels;
    qsizetype strongest = 0;
    for (const QString& value : soundChanges)
        strongest = std::max(strongest, levels.indexOf(value)); // not in the table: -1, ignored
    return levels.at(strongest);
}

} // namespace Quenmark
