// Install detection against a Wine prefix built from checked-in registry files and bundles.

#include "Services/Status/InstallDetector.h"

#include "Support/TestSandbox.h"

#include "Platform/Registry.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>

using namespace Quenmark;
using Quenmark::Testing::ScopedEnv;

namespace {

// Passes every call on to this machine's registry (the prefix) and notes the paths opened; can
// make one location fail.
class RecordingRegistry final : public Platform::Registry {
public:
    // Shared through shared_ptr between the registry and every Key it hands out, so the counts
    // stay readable after the detector has taken the registry.
    struct Log {
        int Roots = 0;
        QStringList Paths;
    };

    // By default failingHive is nullopt, and a nullopt never equals a hive, so no location fails.
    explicit RecordingRegistry(std::optional<Platform::RegistryHive> failingHive = std::nullopt,
                               Platform::RegistryView failingView = Platform::RegistryView::Default)
        : m_inner(Platform::CreateSystemRegistry()), m_failingHive(failingHive), m_failingView(failingView)
    {
    }

    // Counts each root request, the failing one included, and throws before the system registry is
    // touched.
    std::unique_ptr<Platform::RegistryKey> OpenRoot(Platform::RegistryHive hive, Platform::RegistryView view) override
    {
        ++m_log->Roots;
        if (m_failingHive == hive && m_failingView == view)
            throw std::runtime_error("access denied");
        // Wraps the real key so that the subkey opens below it are logged.
        return std::make_unique<Key>(m_inner->OpenRoot(hive, view), m_log);
    }

    std::shared_ptr<Log> Recorded() const { return m_log; }

private:
    class Key final : public Platform::RegistryKey {
    public:
        Key(std::unique_ptr<Platform::RegistryKey> inner, std::shared_ptr<Log> log)
            : m_inner(std::move(inner)), m_log(std::move(log))
        {
        }
        // Logs the path before delegating, so paths that turn out to be missing are recorded too.
        std::unique_ptr<Platform::RegistryKey> OpenSubKey(std::u16string_view path) const override
        {
            m_log->Paths << QString::fromUtf16(path.data(), static_cast<qsizetype>(path.size()));
            return m_inner->OpenSubKey(path);
        }
        // Value reads pass straight through and are not logged.
        std::optional<std::u16string> ReadString(std::u16string_view name) const override { return m_inner->ReadString(name); }
        std::uint32_t ValueCount() const override { return m_inner->ValueCount(); }

    private:
        std::unique_ptr<Platform::RegistryKey> m_inner;
        std::shared_ptr<Log> m_log;
    };

    std::unique_ptr<Platform::Registry> m_inner;
    std::shared_ptr<Log> m_log = std::make_shared<Log>();
    std::optional<Platform::RegistryHive> m_failingHive;
    Platform::RegistryView m_failingView;
};

// The product's Name is the app id. Only the Windows install target is filled, with an optional
// bundle and optional add-ons.
Product WindowsProduct(const QString& appId, const QString& kind = QStringLiteral("app"),
                       std::optional<QString> bundle = std::nullopt, std::optional<QList<Addon>> addOns = std::nullopt)
{
    Product product;
    product.Name = appId;
    product.Install = InstallInfo{};
    product.Install->Win = InstallTarget{appId, kind, std::move(bundle), std::move(addOns)};
    return product;
}

// Version takes the registry version when there is one and otherwise the bundle's, as in the
// "registry and bundle disagree" case, where 1.4.0 beats 1.3.9.
DetectedInstall Expected(InstallState state, std::optional<QString> registryVersion, std::optional<QString> bundleVersion,
                         std::optional<QString> location = std::nullopt, std::optional<QString> uninstall = std::nullopt)
{
    DetectedInstall detected;
    detected.State = state;
    detected.Version = registryVersion ? registryVersion : bundleVersion;
    detected.RegistryVersion = std::move(registryVersion);
    detected.BundleVersion = std::move(bundleVersion);
    detected.InstallLocation = std::move(location);
    detected.UninstallCommand = std::move(uninstall);
    return detected;
}

const QString Vst3 = QStringLiteral("vst3");
constexpr auto None = std::nullopt;

class InstallDetectorTests : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_prefix.isValid());
        // The checked-in prefix is copied into a temporary folder, so tests can add files to it
        // without touching the fixtures. Pointing WINEPREFIX at the copy makes the system registry
        // read its registry files.
        std::filesystem::copy(QUENMARK_FIXTURES_DIR "/prefix", m_prefix.path().toStdString(),
                              std::filesystem::copy_options::recursive);
        m_env.Set("WINEPREFIX", m_prefix.path().toUtf8());
    }

    QTemporaryDir m_prefix;
    ScopedEnv m_env;
};

TEST_F(InstallDetectorTests, DetectsFromUninstallEntriesAndBundles)
{
    using S = InstallState;
    const QString bothUninstall = QStringLiteral("\"C:\\Program Files\\Quenmark\\Both\\unins000.exe\"");
    // The cases set these rules. A 64-bit entry comes before a 32-bit one. A version that is
    // missing, blank or a number counts as absent. A bundle is read only for a kind of exactly
    // "vst3" with a non-empty name. moduleinfo must be strict JSON with a non-blank string
    // "Version". The app id is used untrimmed.
    struct Case {
        const char* what;
        Product product;
        DetectedInstall expected;
    } const cases[] = {
        {"64-bit entry wins over 32-bit", WindowsProduct("Both"),
         Expected(S::Installed, "2.0.0", None, "C:\\Program Files\\Quenmark\\Both\\", bothUninstall)},
        {"empty 64-bit key does not hide the 32-bit entry", WindowsProduct("EmptyFirst"),
         Expected(S::Installed, "1.5.0", None, "C:\\Program Files (x86)\\Quenmark\\EmptyFirst\\",
                  "C:\\Program Files (x86)\\Quenmark\\EmptyFirst\\unins000.exe")},
        {"values without version end the search", WindowsProduct("NoVersion"),
         Expected(S::NotInstalled, None, None, "C:\\Program Files\\Quenmark\\NoVersion\\")},
        {"version stored as a number is absent", WindowsProduct("NumberVersion"), Expected(S::NotInstalled, None, None)},
        {"blank version and location are absent", WindowsProduct("BlankVersion"), Expected(S::NotInstalled, None, None)},
        {"entry under HKEY_CURRENT_USER only", WindowsProduct("UserOnly"),
         Expected(S::Installed, "0.9.0", None, None, "C:\\users\\user\\AppData\\Local\\Programs\\UserOnly\\unins000.exe")},
        {"portable plug-in: bundle only", WindowsProduct("Portable", Vst3, "Portable.vst3"),
         Expected(S::InstalledUnregistered, None, "2.0.1")},
        {"registry and bundle disagree", WindowsProduct("Disagree", Vst3, "Disagree.vst3"),
         Expected(S::Installed, "1.4.0", "1.3.9", None, "C:\\Program Files\\Quenmark\\Disagree\\unins000.exe")},
        {"kind in capitals: bundle not read", WindowsProduct("Portable", "VST3", "Portable.vst3"),
         Expected(S::NotInstalled, None, None)},
        {"kind app: bundle not read", WindowsProduct("Portable", "app", "Portable.vst3"), Expected(S::NotInstalled, None, None)},
        {"vst3 without bundle", WindowsProduct("Portable", Vst3), Expected(S::NotInstalled, None, None)},
        {"vst3 with empty bundle", WindowsProduct("Portable", Vst3, ""), Expected(S::NotInstalled, None, None)},
        {"moduleinfo with comments and trailing comma", WindowsProduct("Json5", Vst3, "Json5.vst3"),
         Expected(S::NotInstalled, None, None)},
        {"moduleinfo Version as a number", WindowsProduct("X", Vst3, "NumberVersion.vst3"), Expected(S::NotInstalled, None, None)},
        {"moduleinfo version in small letters", WindowsProduct("X", Vst3, "LowerCase.vst3"), Expected(S::NotInstalled, None, None)},
        {"moduleinfo not an object", WindowsProduct("X", Vst3, "NotAnObject.vst3"), Expected(S::NotInstalled, None, None)},
        // The document's byte-order mark selects the encoding; a U+FEFF inside the text is kept.
        {"moduleinfo with a byte-order mark", WindowsProduct("X", Vst3, "MarkedDocument.vst3"),
         Expected(S::InstalledUnregistered, None, "2.2.0")},
        {"moduleinfo Version starting with U+FEFF", WindowsProduct("X", Vst3, "Marked.vst3"),
         Expected(S::InstalledUnregistered, None, QStringView(u"\uFEFF2.0").toString())},
        {"moduleinfo blank Version", WindowsProduct("X", Vst3, "BlankVersion.vst3"), Expected(S::NotInstalled, None, None)},
        {"no moduleinfo file", WindowsProduct("X", Vst3, "Missing.vst3"), Expected(S::NotInstalled, None, None)},
        {"key and value names in other letter case", WindowsProduct("CaseKey"),
         Expected(S::Installed, "6.1.0", None, None, "C:\\CaseKey\\unins000.exe")},
        {"version and command trimmed, location kept", WindowsProduct("Spaces"),
         Expected(S::Installed, "1.4.0", None, "  C:\\Program Files\\Quenmark\\Spaces\\  ",
                  "\"C:\\Program Files\\Quenmark\\Spaces\\unins000.exe\" /SILENT")},
        {"string stored as bytes", WindowsProduct("BytesVersion"),
         Expected(S::Installed, "7.0", None, None, "C:\\BytesVersion\\unins000.exe")},
        {"application id used unchanged", WindowsProduct(" Both"), Expected(S::NotInstalled, None, None)},
    };
    // SCOPED_TRACE puts the case description on any failure inside the loop.
    const InstallDetector detector;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(detector.Detect(c.product), c.expected);
    }
}

TEST_F(InstallDetectorTests, UndetectableProductsReadNothing)
{
    Product noInstall;
    Product noWin;
    noWin.Install = InstallInfo{};
    // No install info, no Windows target, and blank app ids, even one with a bundle.
    const Product cases[] = {noInstall, noWin, WindowsProduct(""), WindowsProduct(" \t "),
                             WindowsProduct("  ", Vst3, "Portable.vst3")};
    for (const Product& product : cases) {
        // A fresh registry for each product, so that Roots counts only that product's lookups.
        auto registry = std::make_shared<RecordingRegistry>();
        EXPECT_EQ(InstallDetector(registry).Detect(product), DetectedInstall{});
        // Zero roots means these products are rejected before any registry location is opened.
        EXPECT_EQ(registry->Recorded()->Roots, 0);
    }
}

TEST_F(InstallDetectorTests, AddOnFlagStopsAtTheFirstVersionedEntry)
{
    // Every add-on gets the id "halls" and a different app id, so only the lookup order differs.
    const auto addOns = [](std::initializer_list<const char*> ids) {
        QList<Addon> list;
        for (const char* id : ids)
            list << Addon{QStringLiteral("halls"), QString::fromUtf8(id)};
        return list;
    };

    auto registry = std::make_shared<RecordingRegistry>();
    const DetectedInstall found =
        InstallDetector(registry).Detect(WindowsProduct("UserOnly", "app", None, addOns({"HallsMissing", "HallsNoVersion", "HallsA", "HallsB"})));
    EXPECT_TRUE(found.HallsAddonPresent);
    EXPECT_EQ(found.State, InstallState::Installed);
    const QStringList& paths = registry->Recorded()->Paths;
    EXPECT_EQ(paths.filter("HallsA_is1").size(), 3);   // found in the third location
    EXPECT_EQ(paths.filter("HallsB_is1").size(), 0);   // never read
    // An entry without a version does not stop the search: all three locations are tried, and the
    // search goes on to the next add-on.
    EXPECT_EQ(paths.filter("HallsNoVersion_is1").size(), 3);

    auto blankRegistry = std::make_shared<RecordingRegistry>();
    const DetectedInstall blank = InstallDetector(blankRegistry).Detect(WindowsProduct("UserOnly", "app", None, addOns({"", "  "})));
    EXPECT_FALSE(blank.HallsAddonPresent);
    // Blank ids are looked up like any other, and find nothing.
    EXPECT_EQ(blankRegistry->Recorded()->Paths.filter("Uninstall\\_is1").size(), 3);
    EXPECT_EQ(blankRegistry->Recorded()->Paths.filter("Uninstall\\  _is1").size(), 3);

    // An add-on entry without a version, or an empty add-on list, leaves the flag false.
    EXPECT_FALSE(InstallDetector().Detect(WindowsProduct("UserOnly", "app", None, addOns({"HallsNoVersion"}))).HallsAddonPresent);
    EXPECT_FALSE(InstallDetector().Detect(WindowsProduct("UserOnly", "app", None, QList<Addon>{})).HallsAddonPresent);
}

TEST_F(InstallDetectorTests, DetectAddOnReadsVersionAndCommand)
{
    // Win is set only when an app id is given. With None, the first case has no Windows target at
    // all.
    const auto addOn = [](std::optional<QString> appId) {
        AddOnDef def;
        def.Id = QStringLiteral("halls");
        if (appId)
            def.Win = AddOnWin{*appId};
        return def;
    };
    struct Case {
        AddOnDef addOn;
        AddOnInstall expected;
    } const cases[] = {
        {addOn(None), {}},
        {addOn(""), {}},
        {addOn("   "), {}},
        {addOn("Missing"), {}},
        {addOn("AddOnEntry"), {"1.2", "C:\\Program Files\\Quenmark\\AddOn\\unins000.exe"}},
        {addOn("HallsNoVersion"), {}},
        {addOn("UserOnly"), {"0.9.0", "C:\\users\\user\\AppData\\Local\\Programs\\UserOnly\\unins000.exe"}},
    };
    const InstallDetector detector;
    for (const Case& c : cases) {
        // Cases are traced by app id, or by "<no Win>" when there is no Windows target.
        SCOPED_TRACE(c.addOn.Win ? c.addOn.Win->AppId.toStdString() : "<no Win>");
        EXPECT_EQ(detector.DetectAddOn(c.addOn), c.expected);
    }
}

TEST_F(InstallDetectorTests, ExpandableStringsAreExpanded)
{
    // The fixture's expandable value refers to this variable, and the command read back must have
    // it expanded.
    ScopedEnv env("QUENMARK_TEST_UNINSTALL_DIR", QByteArray("C:\\Program Files\\Quenmark\\Expand"));
    const UninstallEntry entry = InstallDetector().ReadUninstallKey(QStringLiteral("Expand"));
    EXPECT_EQ(entry.Version, QStringLiteral("3.1"));
    EXPECT_EQ(entry.UninstallCommand, QStringLiteral("C:\\Program Files\\Quenmark\\Expand\\unins000.exe"));
}

TEST_F(InstallDetectorTests, AFailingLocationIsPassedOver)
{
    // Only the 64-bit view of LocalMachine throws.
    auto registry = std::make_shared<RecordingRegistry>(Platform::RegistryHive::LocalMachine, Platform::RegistryView::Registry64);
    const UninstallEntry entry = InstallDetector(registry).ReadUninstallKey(QStringLiteral("Both"));
    // The exception is not passed on. The 1.0.0 from the next location, under Program Files (x86),
    // is returned instead of the 2.0.0 that the failing 64-bit entry holds.
    EXPECT_EQ(entry.Version, QStringLiteral("1.0.0"));
    EXPECT_EQ(entry.InstallLocation, QStringLiteral("C:\\Program Files (x86)\\Quenmark\\Both\\"));
}

TEST_F(InstallDetectorTests, BundleRootFollowsCommonProgramW6432)
{
    // The same folder as the Windows path C:\Other Common, given as a path on this machine.
    const QString otherCommon = m_prefix.path() + QStringLiteral("/drive_c/Other Common");
    struct Case {
        const char* what;
        std::optional<QByteArray> variable;
        std::optional<QString> expected;
    } const cases[] = {
        {"unset: the prefix's common files", None, "2.0.1"},
        {"a Windows path inside the prefix", QByteArray("C:\\Other Common"), "5.0.0"},
        {"a local path", otherCommon.toUtf8(), "5.0.0"},
        {"set but empty", QByteArray(""), None},
        {"a folder without VST3", QByteArray("C:\\Nowhere"), None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case runs under its own value of CommonProgramW6432. When set, the variable takes
        // the place of the prefix's common files. Set but empty, it finds nothing rather than
        // falling back to them.
        ScopedEnv env("CommonProgramW6432", c.variable);
        EXPECT_EQ(InstallDetector().ReadBundleVersion(QStringLiteral("Portable.vst3")), c.expected);
    }
}

TEST_F(InstallDetectorTests, BundleNamesMustBeOneFolderName)
{
    struct Case {
        const char* bundle;
        std::optional<QString> expected;
    } const cases[] = {
        {"Portable.vst3", "2.0.1"},
        {"Duplicate.vst3", "1.0.1"}, // of two "Version" members the last one counts
        {"../Escape.vst3", None},
        {"..\\Escape.vst3", None},
        {"Portable.vst3/../Portable.vst3", None},
        {"..", None},
        {".", None},
        {"", None},
        {"C:Portable.vst3", None},
        {"Port\nable.vst3", None},
    };
    const InstallDetector detector;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bundle);
        // A bundle name must be a single folder name. Dots, separators of either kind, a drive
        // prefix and control characters each give no version.
        EXPECT_EQ(detector.ReadBundleVersion(QString::fromUtf8(c.bundle)), c.expected);
    }
}

TEST_F(InstallDetectorTests, BundleFoldersMatchWithoutLetterCase)
{
    // As Windows and Wine find them: the folder written in other letters, and the names inside it.
    const QString inside = m_prefix.path() + QStringLiteral("/drive_c/Program Files/Common Files/VST3/zedverb.vst3/contents/resources");
    ASSERT_TRUE(QDir().mkpath(inside));
    QFile file(inside + QStringLiteral("/MODULEINFO.JSON"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(R"({"Version": "3.0.0"})");
    file.close();

    struct Case {
        const char* bundle;
        std::optional<QString> expected;
    } const cases[] = {
        {"ZedVerb.vst3", "3.0.0"},
        {"zedverb.vst3", "3.0.0"},
        {"portable.VST3", "2.0.1"},
        {"PORTABLE.vst3", "2.0.1"},
        {"Portable.vst", None},
    };
    const InstallDetector detector;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bundle);
        EXPECT_EQ(detector.ReadBundleVersion(QString::fromUtf8(c.bundle)), c.expected);
    }
    // Detect finds the same bundle end to end and marks it as installed but not registered.
    EXPECT_EQ(detector.Detect(WindowsProduct("ZedVerb", Vst3, "ZedVerb.vst3")),
              Expected(InstallState::InstalledUnregistered, None, "3.0.0"));
}

TEST_F(InstallDetectorTests, MissingPrefixFindsNothing)
{
    // A WINEPREFIX that names a missing folder gives NotInstalled and no error.
    ScopedEnv env("WINEPREFIX", QByteArray(QDir(m_prefix.path()).filePath("absent").toUtf8()));
    const InstallDetector detector;
    EXPECT_EQ(detector.Detect(WindowsProduct("Both", Vst3, "Portable.vst3")), Expected(InstallState::NotInstalled, None, None));
}

} // namespace
