#pragma once

// The product catalog as read from catalog.json. Plain records: the reader creates each with the
// defaults below and sets what the document supplies; afterwards the tree is only read.

#include "Services/Common/OrderedMap.h"

#include <QList>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <optional>

namespace Quenmark {

// One installer file of a release.
struct Artifact {
    QString Component;   // "plugin", "app", or an add-on's component
    QString Os;          // "win", "mac" or "any"
    QString Variant;     // flavour of the installer ("installer", "web", ...)
    QString File;        // path relative to the site base, "/" or "\" separated
    std::int64_t Bytes = 0;
    QString Sha256;      // hexadecimal, compared without regard to case
    bool Signed = false;
    bool operator==(const Artifact&) const = default;
};

struct Release {
    QString Version;
    QString Date;
    QString SoundChange = QStringLiteral("none"); // "none", "versioned" or "breaking"
    QString Summary;
    QList<Artifact> Artifacts;
    bool operator==(const Release&) const = default;
};

// An uninstall entry whose presence shows that an add-on is installed.
struct Addon {
    QString Id;
    QString AppId;
    bool operator==(const Addon&) const = default;
};

// How a product is installed and recognised on Windows.
struct InstallTarget {
    QString AppId;                          // uninstall entry name; blank: not detectable
    QString Kind;                           // "vst3", "app", or anything else
    std::optional<QString> Bundle;          // VST3 bundle folder name
    std::optional<QList<Addon>> HkcuAddons;
    bool operator==(const InstallTarget&) const = default;
};

struct MacInstallTarget {
    QString Kind;
    std::optional<QString> Bundle;
    bool operator==(const MacInstallTarget&) const = default;
};

struct InstallInfo {
    std::optional<InstallTarget> Win;
    std::optional<MacInstallTarget> Mac;
    bool operator==(const InstallInfo&) const = default;
};

struct AddOnWin {
    QString AppId;
    bool operator==(const AddOnWin&) const = default;
};

struct AddOnMac {
    QString PkgId;
    bool operator==(const AddOnMac&) const = default;
};

struct AddOnDef {
    QString Id;
    QString Name;
    QString Component;
    std::optional<QString> Description;
    std::optional<AddOnWin> Win;
    std::optional<AddOnMac> Mac;
    bool operator==(const AddOnDef&) const = default;
};

struct Product {
    QString Name;
    QString Page;
    QString Beacon;
    QString Repo;
    std::optional<QString> Description;
    std::optional<InstallInfo> Install;
    OrderedMap<QString> Latest;             // operating system -> newest version
    QList<Release> Releases;                // newest first
    std::optional<QList<AddOnDef>> AddOns;  // JSON name "addons"
    bool operator==(const Product&) const = default;
};

struct Catalog {
    std::int32_t SchemaVersion = 0;
    std::optional<QString> Generated;
    OrderedMap<Product> Products;           // product id -> product, in document order
    bool operator==(const Catalog&) const = default;
};

// The program's own entry in the catalog.
inline constexpr QStringView SelfProductId = u"quenmark-installer";

} // namespace Quenmark
