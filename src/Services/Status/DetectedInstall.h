#pragma once

#include <QString>

#include <cstdint>
#include <optional>

namespace Quenmark {

enum class InstallState : std::int32_t {
    DetectionUnavailable = 0, // no Windows description or blank AppId
    NotInstalled = 1,
    Installed = 2,            // uninstall entry with a version
    InstalledUnregistered = 3 // no versioned entry, but the VST3 bundle has a version
};

// What install detection found for one product.
struct DetectedInstall {
    InstallState State = InstallState::DetectionUnavailable;
    std::optional<QString> Version;          // RegistryVersion, else BundleVersion
    std::optional<QString> RegistryVersion;  // trimmed; absent when blank
    std::optional<QString> BundleVersion;    // trimmed; absent when blank
    std::optional<QString> InstallLocation;  // as stored; absent when blank
    bool HallsAddonPresent = false;
    std::optional<QString> UninstallCommand; // trimmed; only when Installed
    bool operator==(const DetectedInstall&) const = default;
};

// Where a macOS plug-in package is to be installed. Travels with an install request; nothing reads
// it on Windows.
struct MacInstallDestination {
    QString TargetRoot;
    bool IncludeAax = false;
    bool operator==(const MacInstallDestination&) const = default;
};

} // namespace Quenmark
