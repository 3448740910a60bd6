#pragma once

#include "Services/Catalog/Catalog.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

namespace Quenmark {

enum class RowStatus : std::int32_t {
    DetectionUnavailable = 0,
    NotInstalled = 1,
    UpToDate = 2,
    UpdateAvailable = 3,
    NeedsParent = 4,
    // Installed, and the newer version on offer is one the user chose to skip ("update skipped"):
    // not counted as an update and not offered, until a version newer than the skipped one comes.
    UpdateSkipped = 5
};

enum class ProductKind : std::int32_t { Plugin = 0, Standalone = 1, AddOn = 2 };

// The member's name as the enumeration spells it ("Plugin", "Standalone", "AddOn").
QString ProductKindName(ProductKind kind);

// One line of a product's changelog.
struct ChangeLine {
    QString Version;
    QString Date;
    QString Summary;     // trimmed; "(no summary)" when blank
    QString SoundChange;
    bool operator==(const ChangeLine&) const = default;
};

// A release older than the installed one (or, with nothing installed, than the newest) that can be
// installed instead: its changelog line and the installer the product's get-it would pick in it.
struct EarlierRelease {
    ChangeLine Line;
    Artifact Installer;
    bool operator==(const EarlierRelease&) const = default;
};

// What the user is told about one product (or add-on, or the program itself).
struct ProductStatus {
    QString ProductId;
    QString Name;
    QString PageUrl;
    RowStatus Status = RowStatus::NotInstalled;
    QString InstalledDisplay;
    QString AvailableDisplay;
    QString StatusText;
    QString SoundChangeNote;
    bool SoundChangeIsWarning = false;
    bool SoundChangeIsBreaking = false;
    QList<ChangeLine> Changes;
    std::optional<Artifact> DownloadArtifact;
    ProductKind Kind = ProductKind::Plugin;
    std::optional<QString> UninstallCommand;
    std::optional<QString> ArtProductId;
    std::optional<QString> Description;
    // Ordinary products only (empty for add-ons and the program itself). The detected version as
    // it is, without the display's remarks; absent when nothing is installed.
    std::optional<QString> DetectedVersion;
    // Filled by StatusCalculator::AddEarlierReleases, for the window only. The releases that can be
    // installed instead of the installed (or newest) one, catalog order.
    QList<EarlierRelease> EarlierReleases;
    // Every release offered for the system (an artifact for it or for "any"), catalog order: what
    // going back to an earlier release undoes is read from it (StatusCalculator::ReleasesBetween).
    QList<ChangeLine> ReleaseHistory;
    bool operator==(const ProductStatus&) const = default;
};

} // namespace Quenmark
