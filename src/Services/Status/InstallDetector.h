#pragma once

// Finds out whether a catalog product is installed and in which version: from the product's
// uninstall entry in the registry and, for VST3 plug-ins, from the module information inside the
// plug-in's bundle in the common VST3 folder. Only reads; whatever cannot be read counts as not
// found, and no failure reaches the caller.

#include "Services/Catalog/Catalog.h"
#include "Services/Status/DetectedInstall.h"

#include "Platform/Registry.h"

#include <QString>

#include <memory>
#include <optional>

namespace Quenmark {

// An uninstall entry as read from the registry; each part absent when missing, blank or not text.
struct UninstallEntry {
    std::optional<QString> Version;          // trimmed
    std::optional<QString> InstallLocation;  // as stored
    std::optional<QString> UninstallCommand; // trimmed
    bool operator==(const UninstallEntry&) const = default;
};

// What detection finds for an add-on.
struct AddOnInstall {
    std::optional<QString> Version;
    std::optional<QString> UninstallCommand;
    bool operator==(const AddOnInstall&) const = default;
};

class InstallDetector {
public:
    // One detector per refresh: the registry reads its data once (on Linux, the prefix's files).
    // No registry (nullptr) means this machine's.
    explicit InstallDetector(std::shared_ptr<Platform::Registry> registry = Platform::CreateSystemRegistry());

    DetectedInstall Detect(const Product& product) const;
    AddOnInstall DetectAddOn(const AddOnDef& addOn) const;

    // The entry "SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall\<appId>_is1", looked up in
    // HKEY_LOCAL_MACHINE (64-bit view, then 32-bit view), then HKEY_CURRENT_USER.
    UninstallEntry ReadUninstallKey(const QString& appId) const;

    // The "Version" in <common files>/VST3/<bundle>/Contents/Resources/moduleinfo.json.
    std::optional<QString> ReadBundleVersion(const QString& bundle) const;

private:
    std::shared_ptr<Platform::Registry> m_registry;
};

} // namespace Quenmark
