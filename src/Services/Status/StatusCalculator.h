#pragma once

#include "BuildConfig.h"
#include "Services/Common/SiteAddress.h"
#include "Services/Catalog/Catalog.h"
#include "Services/Status/DetectedInstall.h"
#include "Services/Status/ProductStatus.h"

#include <QList>
#include <QString>

#include <optional>

namespace Quenmark {

// Turns a catalog product, what detection found and the target operating system into the status
// the window and the report show: installed and available versions, the changelog since the
// installed version, the sound-change warning, the installer to download and the uninstall command.
//
// Pure: besides its arguments it reads only the site base and three fixed tables (preferred
// installer variant per product, variant order, sound-change levels), which are built once and
// never change, so every operation may run on any thread.
//
// Operating systems are named as the catalog names them ("win", "mac"); an absent one means the
// system the program runs on (CurrentOs). Strings compare exactly unless noted; versions compare
// with VersionCompare.
class StatusCalculator {
public:
    explicit StatusCalculator(QString siteBase = QString::fromUtf8(Build::SiteBase));

    // "win": the program runs on Windows (on Linux inside a Wine prefix standing in for it).
    static QString CurrentOs();
    // ".pkg" for exactly "mac", ".exe" for every other system.
    static QString InstallerExtension(const std::optional<QString>& os);
    // The install kind ("vst3", "app", ...) of the product on that system; absent when the catalog
    // does not describe how the product installs there.
    static std::optional<QString> InstallKind(const Product& product, const std::optional<QString>& os);

    // Status of an ordinary product (plug-in or standalone application).
    ProductStatus Compute(const QString& productId, const Product& product, const DetectedInstall& detected,
                          const std::optional<QString>& os = std::nullopt) const;

    // Status of one add-on of a product. `addOnVersion` and `addOnUninstallCommand` come from the
    // add-on's own detection; `productDetected` is the product's.
    ProductStatus ComputeAddOn(const QString& productId, const Product& product, const AddOnDef& addOn,
                               const DetectedInstall& productDetected, const std::optional<QString>& addOnVersion,
                               const std::optional<QString>& addOnUninstallCommand,
                               const std::optional<QString>& os = std::nullopt) const;

    // Status of the program's own entry; absent unless the catalog's Latest for the system names a
    // version greater than `ownVersion`.
    std::optional<ProductStatus> ComputeSelf(const QString& productId, const Product& product,
                                             const QString& ownVersion,
                                             const std::optional<QString>& os = std::nullopt) const;

    // The installer for `version` of the product: same version exactly, the product's component
    // ("app" or "plugin"), exactly that system (never "any") and the system's installer extension;
    // then the product's preferred variant, the general variant order, or the first candidate.
    static std::optional<Artifact> PickDownloadArtifact(const QString& productId, const Product& product,
                                                        const std::optional<QString>& version,
                                                        const std::optional<QString>& os);
    // Fills the status's EarlierReleases and ReleaseHistory (Compute leaves them empty: only the
    // window offers going back, and the report has no use for them): the releases older than the
    // installed version, or than the newest when nothing is installed, each with the installer the
    // product's get-it would pick in it (a version listed twice once, from its first release), and
    // every release offered for the system. For a status Compute made for this product.
    static void AddEarlierReleases(ProductStatus& status, const QString& productId, const Product& product,
                                   const std::optional<QString>& os = std::nullopt);
    // The product's installer in that release, chosen as PickDownloadArtifact chooses.
    static std::optional<Artifact> PickReleaseArtifact(const QString& productId, const Product& product,
                                                       const Release& release, const std::optional<QString>& os);
    // The add-on's installer in a release: its "installer" variant, else the first that fits.
    static std::optional<Artifact> PickAddOnArtifact(const Release& release, const AddOnDef& addOn,
                                                     const std::optional<QString>& os);
    // True when the artifact installs the add-on on that system.
    static bool IsAddOnArtifact(const Artifact& artifact, const AddOnDef& addOn, const std::optional<QString>& os);

    // The status with the user's skip applied: an update whose newest version is not newer than
    // `skippedVersion` becomes "update skipped" (RowStatus::UpdateSkipped), keeps its changelog
    // and note, and offers no installer. Any other status, and an absent skip, stay as they are.
    static ProductStatus WithSkippedVersion(ProductStatus status, const std::optional<QString>& skippedVersion);

    // The lines of `history` that going from `installed` back to `target` undoes: newer than
    // `target` and not newer than `installed`, in their order.
    static QList<ChangeLine> ReleasesBetween(const QList<ChangeLine>& history, const QString& target,
                                             const QString& installed);

    // The sound-change note of an update whose strongest change is `strongest` ("breaking",
    // "versioned", anything else as "none"), as Compute words it.
    static QString SoundChangeNoteFor(const QString& strongest);

    // The strongest of the sound-change values: "none", "versioned" or "breaking". Values outside
    // that set (other spelling, other case, null) are ignored; an empty list gives "none".
    static QString Strongest(const QList<QString>& soundChanges);

private:
    QString PageUrl(const Product& product, bool withBeacon) const;

    SiteAddress m_site;
};

} // namespace Quenmark
