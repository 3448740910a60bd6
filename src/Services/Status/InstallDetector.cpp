#include "Services/Status/InstallDetector.h"

#include "Services/Common/JsonTree.h"
#include "Services/Common/Blank.h"
#include "Services/Common/SafeFileName.h"
#include "Services/Common/TextFiles.h"

#include "Platform/KnownFolders.h"
#include "Platform/PathLookup.h"

#include <QFileInfo>

#include <array>
#include <string_view>

namespace Quenmark {

namespace {

// A real moduleinfo.json is a few kilobytes; anything past this is not one.
constexpr qint64 MaxModuleInfoBytes = qint64(1) * 1024 * 1024;

// Uninstall entry values (all REG_SZ or REG_EXPAND_SZ; values of other kinds count as absent).
constexpr std::u16string_view DisplayVersionValue = u"DisplayVersion";
constexpr std::u16string_view InstallLocationValue = u"InstallLocation";
constexpr std::u16string_view UninstallStringValue = u"UninstallString";

constexpr std::u16string_view UninstallKeyPrefix = u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
constexpr std::u16string_view UninstallKeySuffix = u"_is1";

struct Location {
    Platform::RegistryHive Hive;
    Platform::RegistryView View;
};

// Where installers register: a 64-bit installer, a 32-bit one, a per-user one.
constexpr std::array<Location, 3> UninstallLocations{{
    {Platform::RegistryHive::LocalMachine, Platform::RegistryView::Registry64},
    {Platform::RegistryHive::LocalMachine, Platform::RegistryView::Registry32},
    {Platform::RegistryHive::CurrentUser, Platform::RegistryView::Default},
}};

std::optional<QString> ToQString(const std::optional<std::u16string>& text)
{
    if (!text)
        return std::nullopt;
    return QString::fromUtf16(text->data(), static_cast<qsizetype>(text->size()));
}

// The common program files folder as a local path; empty when there is none.
QString CommonFilesRoot()
{
    // Set (even to an empty text), the variable decides alone.
    if (qEnvironmentVariableIsSet("CommonProgramW6432")) {
        const QString root = qEnvironmentVariable("CommonProgramW6432");
        if (root.isEmpty())
            return {};
        return QString::fromStdString(Platform::ToLocalPath(root.toStdU16String()));
    }
    const auto folder = Platform::CommonProgramFilesFolder();
    return folder ? QString::fromStdString(*folder) : QString();
}

} // namespace

InstallDetector::InstallDetector(std::shared_ptr<Platform::Registry> registry)
    : m_registry(registry ? std::move(registry) : std::shared_ptr<Platform::Registry>(Platform::CreateSystemRegistry()))
{
}

DetectedInstall InstallDetector::Detect(const Product& product) const
{
    if (!product.Install || !product.Install->Win || Blank::IsBlank(product.Install->Win->AppId))
        return {};
    const InstallTarget& target = *product.Install->Win;

    const UninstallEntry entry = ReadUninstallKey(target.AppId);

    std::optional<QString> bundleVersion;
    if (target.Kind == QLatin1String("vst3") && target.Bundle && !target.Bundle->isEmpty())
        bundleVersion = ReadBundleVersion(*target.Bundle);

    bool addOnPresent = false;
    if (target.HkcuAddons) {
        for (const Addon& addOn : *target.HkcuAddons) {
            if (ReadUninstallKey(addOn.AppId).Version) {
                addOnPresent = true;
                break;
            }
        }
    }

    DetectedInstall detected;
    detected.State = entry.Version  ? InstallState::Installed
                     : bundleVersion ? InstallState::InstalledUnregistered
                                     : InstallState::NotInstalled;
    detected.Version = entry.Version ? entry.Version : bundleVersion;
    detected.RegistryVersion = entry.Version;
    detected.BundleVersion = bundleVersion;
    detected.InstallLocation = entry.InstallLocation;
    detected.HallsAddonPresent = addOnPresent;
    if (detected.State == InstallState::Installed)
        detected.UninstallCommand = entry.UninstallCommand;
    return detected;
}

AddOnInstall InstallDetector::DetectAddOn(const AddOnDef& addOn) const
{
    if (!addOn.Win || Blank::IsBlank(addOn.Win->AppId))
        return {};
    const UninstallEntry entry = ReadUninstallKey(addOn.Win->AppId);
    return {entry.Version, entry.UninstallCommand};
}

UninstallEntry InstallDetector::ReadUninstallKey(const QString& appId) const
{
    std::u16string path(UninstallKeyPrefix);
    path.append(reinterpret_cast<const char16_t*>(appId.utf16()), static_cast<std::size_t>(appId.size()));
    path.append(UninstallKeySuffix);
    for (const Location& location : UninstallLocations) {
        // A location that fails in any way is passed over as if the key were not there; the keys
        // close themselves when they go out of scope, also on the way out of a failure.
        try {
            const std::unique_ptr<Platform::RegistryKey> root = m_registry->OpenRoot(location.Hive, location.View);
            const std::unique_ptr<Platform::RegistryKey> key = root ? root->OpenSubKey(path) : nullptr;
            if (!key)
                continue;
            const auto version = Blank::TrimmedOrAbsent(ToQString(key->ReadString(DisplayVersionValue)));
            const auto installLocation = ToQString(key->ReadString(InstallLocationValue));
            const auto uninstall = ToQString(key->ReadString(UninstallStringValue));
            // An empty key (left behind by an uninstaller) does not count; one with values but no
            // usable version is the entry, and ends the search.
            if (!version && key->ValueCount() == 0)
                continue;
            return {version, Blank::IsBlank(installLocation) ? std::nullopt : installLocation,
                    Blank::TrimmedOrAbsent(uninstall)};
        } catch (...) {
            continue;
        }
    }
    return {};
}

std::optional<QString> InstallDetector::ReadBundleVersion(const QString& bundle) const
{
    try {
        // The bundle name comes from the downloaded catalog and is joined into a path: only one
        // plain folder name, so that the detector never reads a file outside the VST3 folder.
        if (!SafeFileName::IsPlain(bundle))
            return std::nullopt;
        const QString root = CommonFilesRoot();
        if (root.isEmpty())
            return std::nullopt;
        // Windows, and Wine inside its prefix, find "zedverb.vst3" for "ZedVerb.vst3".
        const QString path = QString::fromStdString(Platform::FindIgnoringCase(
            root.toStdString(), (QStringLiteral("VST3/") + bundle + QStringLiteral("/Contents/Resources/moduleinfo.json")).toStdString()));
        if (!QFileInfo(path).isFile())
            return std::nullopt;
        const auto utf8 = TextFiles::ReadUtf8(path, MaxModuleInfoBytes);
        if (!utf8)
            return std::nullopt;
        const auto tree = JsonTree::Parse(std::string_view(utf8->constData(), static_cast<std::size_t>(utf8->size())),
                                          JsonSyntax::Strict, 64);
        if (!tree || tree->Root().Type() != JsonType::Object)
            return std::nullopt;
        // Of two members named "Version" the last one counts, as in most JSON readers.
        std::optional<JsonValue> version;
        for (const JsonValue::Member member : tree->Root().Members()) {
            if (member.Key() == "Version")
                version = member.Value();
        }
        if (!version || version->Type() != JsonType::String)
            return std::nullopt;
        return Blank::TrimmedOrAbsent(version->AsString());
    } catch (...) {
        return std::nullopt;
    }
}

} // namespace Quenmark
