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
    NeedsParent = 4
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
    bool operator==(const ProductStatus&) const = default;
};

} // namespace Quenmark
