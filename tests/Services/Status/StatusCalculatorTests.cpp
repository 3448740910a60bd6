#include "Services/Status/StatusCalculator.h"

#include <gtest/gtest.h>

#include <QList>
#include <QString>

#include <optional>

using namespace Quenmark;
using namespace Qt::StringLiterals;

namespace {

// Catalog records built in code, so these tests stand apart from the JSON reader.
Artifact Art(const QString& os, const QString& variant, const QString& file, const QString& component = u"plugin"_s)
{
    return Artifact{component, os, variant, file, 1000, u"ab"_s, true};
}

Release Rel(const QString& version, QList<Artifact> artifacts, const QString& soundChange = u"none"_s,
            const QString& summary = u"Fixes"_s)
{
    return Release{version, u"2026-01-02"_s, soundChange, summary, std::move(artifacts)};
}

Artifact WinExe(const QString& version, const QString& variant = u"installer"_s)
{
    return Art(u"win"_s, variant, u"files/p-"_s + version + u"-"_s + variant + u".exe"_s);
}

Product Prod(QList<Release> releases, std::optional<QString> latestWin = std::nullopt, const QString& winKind = u"vst3"_s)
{
    Product p;
    p.Name = u"Ninefold"_s;
    p.Page = u"products/ninefold"_s;
    p.Beacon = u"top"_s;
    p.Description = u"A reverb."_s;
    p.Install = InstallInfo{InstallTarget{u"Ninefold_is1"_s, winKind, std::nullopt, std::nullopt}, std::nullopt};
    if (latestWin)
        p.Latest.InsertOrAssign(u"win"_s, *latestWin);
    p.Releases = std::move(releases);
    return p;
}

DetectedInstall Detected(InstallState state, std::optional<QString> registry = std::nullopt,
                         std::optional<QString> bundle = std::nullopt)
{
    DetectedInstall d;
    d.State = state;
    d.RegistryVersion = registry;
    d.BundleVersion = bundle;
    d.Version = registry ? registry : bundle;
    if (state == InstallState::Installed)
        d.UninstallCommand = u"\"C:\\Program Files\\Ninefold\\unins000.exe\""_s;
    return d;
}

const StatusCalculator Calc(u"https://site.test/"_s);

const QString SafeNote = QString::fromUtf16(u"Safe to update \u2014 this won't change how your existing projects sound.");
const QString VersionedNote = u"This changes the sound, but projects you've already saved will still play back the way you made them."_s;
const QString BreakingNote = u"Heads up: this changes how projects you've already saved will sound. Finish any mix you have open before updating."_s;

QString FileOf(const std::optional<Artifact>& a)
{
    return a ? a->File : u"<none>"_s;
}

TEST(StatusCalculatorTests, ComputeStatusAndDisplays)
{
    const Product twoReleases = Prod({Rel(u"1.2"_s, {WinExe(u"1.2"_s)}), Rel(u"1.1"_s, {WinExe(u"1.1"_s)})});
    const Product empty = Prod({});
    const Product emptyLatest = Prod({Rel(u"3.0"_s, {WinExe(u"3.0"_s)})}, u""_s);
    const Product latest14 = Prod({Rel(u"1.4"_s, {WinExe(u"1.4"_s)})}, u"1.4"_s);
    struct Case {
        const char* Why;
        const Product* P;
        DetectedInstall D;
        RowStatus Status;
        QString Text, Installed, Available, File;
        bool HasUninstall;
    } cases[] = {
        {"no Latest: first release is newest", &twoReleases, Detected(InstallState::Installed, u"1.1"_s),
         RowStatus::UpdateAvailable, u"update available"_s, u"1.1"_s, u"1.2"_s, u"files/p-1.2-installer.exe"_s, true},
        {"nothing listed, installed", &empty, Detected(InstallState::Installed, u"2.0"_s),
         RowStatus::UpToDate, u"up to date"_s, u"2.0"_s, u"2.0"_s, u"<none>"_s, true},
        {"nothing listed, not installed", &empty, Detected(InstallState::NotInstalled),
         RowStatus::NotInstalled, u"not installed"_s, u""_s, u""_s, u"<none>"_s, false},
        {"empty Latest: no fallback to releases", &emptyLatest, Detected(InstallState::Installed, u"1.0"_s),
         RowStatus::UpToDate, u"up to date"_s, u"1.0"_s, u"1.0"_s, u"<none>"_s, true},
        {"not detectable still offers the installer", &twoReleases, Detected(InstallState::DetectionUnavailable),
         RowStatus::DetectionUnavailable, u"not detectable"_s, u""_s, u"1.2"_s, u"files/p-1.2-installer.exe"_s, false},
        {"installed without a version counts as not installed", &twoReleases, Detected(InstallState::Installed),
         RowStatus::NotInstalled, u"not installed"_s, u""_s, u"1.2"_s, u"files/p-1.2-installer.exe"_s, false},
        {"bundle only: portable", &latest14, Detected(InstallState::InstalledUnregistered, std::nullopt, u"2.0.1"_s),
         RowStatus::UpToDate, u"up to date"_s, u"2.0.1  (portable)"_s, u"1.4"_s, u"<none>"_s, false},
        {"registry and bundle equal as versions", &latest14, Detected(InstallState::Installed, u"1.4.0"_s, u"1.4"_s),
         RowStatus::UpToDate, u"up to date"_s, u"1.4.0"_s, u"1.4"_s, u"<none>"_s, true},
        {"registry and bundle disagree", &latest14, Detected(InstallState::Installed, u"1.4.0"_s, u"1.3.9"_s),
         RowStatus::UpToDate, u"up to date"_s, u"1.4.0  (bundle 1.3.9)"_s, u"1.4"_s, u"<none>"_s, true},
        {"installed newer than newest", &latest14, Detected(InstallState::Installed, u"1.5"_s),
         RowStatus::UpToDate, u"up to date"_s, u"1.5"_s, u"1.4"_s, u"<none>"_s, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Why);
        const ProductStatus s = Calc.Compute(u"ninefold"_s, *c.P, c.D);
        EXPECT_EQ(s.Status, c.Status);
        EXPECT_EQ(s.StatusText, c.Text);
        EXPECT_EQ(s.InstalledDisplay, c.Installed);
        EXPECT_EQ(s.AvailableDisplay, c.Available);
        EXPECT_EQ(FileOf(s.DownloadArtifact), c.File);
        EXPECT_EQ(s.UninstallCommand.has_value(), c.HasUninstall);
        EXPECT_EQ(s.ProductId, u"ninefold"_s);
        EXPECT_EQ(s.Name, u"Ninefold"_s);
        EXPECT_EQ(s.Description, std::optional<QString>(u"A reverb."_s));
        EXPECT_FALSE(s.ArtProductId.has_value());
        if (s.Status != RowStatus::UpdateAvailable) {
            EXPECT_TRUE(s.Changes.isEmpty());
            EXPECT_TRUE(s.SoundChangeNote.isEmpty());
            EXPECT_FALSE(s.SoundChangeIsWarning || s.SoundChangeIsBreaking);
        }
    }
}

TEST(StatusCalculatorTests, ChangelogAndSoundChangeNote)
{
    const Artifact mac = Art(u"mac"_s, u"installer"_s, u"p.pkg"_s);
    const Artifact any = Art(u"any"_s, u"manual"_s, u"manual.pdf"_s, u"docs"_s);
    struct Case {
        const char* Why;
        QList<Release> Releases;
        QStringList Versions;
        QString Note;
        bool Warning, Breaking;
    } cases[] = {
        {"breaking in a skipped release wins",
         {Rel(u"1.3"_s, {WinExe(u"1.3"_s)}), Rel(u"1.2"_s, {WinExe(u"1.2"_s)}, u"breaking"_s),
          Rel(u"1.1"_s, {WinExe(u"1.1"_s)}, u"versioned"_s), Rel(u"1.0"_s, {WinExe(u"1.0"_s)}, u"breaking"_s)},
         {u"1.3"_s, u"1.2"_s, u"1.1"_s}, BreakingNote, true, true},
        {"a release for another system is left out",
         {Rel(u"1.3"_s, {WinExe(u"1.3"_s)}), Rel(u"1.2"_s, {mac}, u"breaking"_s),
          Rel(u"1.1"_s, {WinExe(u"1.1"_s)}, u"versioned"_s)},
         {u"1.3"_s, u"1.1"_s}, VersionedNote, true, false},
        {"capital Breaking is unknown and counts as none",
         {Rel(u"1.3"_s, {WinExe(u"1.3"_s)}, u"Breaking"_s)}, {u"1.3"_s}, SafeNote, false, false},
        {"an artifact for any system counts, a release above newest too",
         {Rel(u"1.4"_s, {any}, u"versioned"_s), Rel(u"1.3"_s, {WinExe(u"1.3"_s)})},
         {u"1.4"_s, u"1.3"_s}, VersionedNote, true, false},
        {"release without artifacts is not a change", {Rel(u"1.3"_s, {WinExe(u"1.3"_s)}), Rel(u"1.2"_s, {}, u"breaking"_s)},
         {u"1.3"_s}, SafeNote, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Why);
        const ProductStatus s = Calc.Compute(u"p"_s, Prod(c.Releases, u"1.3"_s), Detected(InstallState::Installed, u"1.0"_s));
        ASSERT_EQ(s.Status, RowStatus::UpdateAvailable);
        QStringList versions;
        for (const ChangeLine& line : s.Changes)
            versions << line.Version;
        EXPECT_EQ(versions, c.Versions);
        EXPECT_EQ(s.SoundChangeNote, c.Note);
        EXPECT_EQ(s.SoundChangeIsWarning, c.Warning);
        EXPECT_EQ(s.SoundChangeIsBreaking, c.Breaking);
        EXPECT_EQ(FileOf(s.DownloadArtifact), u"files/p-1.3-installer.exe"_s);
    }
}

TEST(StatusCalculatorTests, ChangeLineCopiesFieldsAndTrimsSummary)
{
    const Product p = Prod({Rel(u"2.0"_s, {WinExe(u"2.0"_s)}, u"odd"_s, QString::fromUtf16(u" \u00A0New hall \t")),
                            Rel(u"1.9"_s, {WinExe(u"1.9"_s)}, u"none"_s, u"  \n "_s),
                            Rel(u"1.8"_s, {WinExe(u"1.8"_s)}, u"none"_s, QString())});
    const ProductStatus s = Calc.Compute(u"p"_s, p, Detected(InstallState::Installed, u"1.0"_s));
    const QList<ChangeLine> expected{{u"2.0"_s, u"2026-01-02"_s, u"New hall"_s, u"odd"_s},
                                     {u"1.9"_s, u"2026-01-02"_s, u"(no summary)"_s, u"none"_s},
                                     {u"1.8"_s, u"2026-01-02"_s, u"(no summary)"_s, u"none"_s}};
    EXPECT_EQ(s.Changes, expected);
}

TEST(StatusCalculatorTests, PickDownloadArtifact)
{
    const Artifact full = WinExe(u"1.0"_s, u"full"_s), web = WinExe(u"1.0"_s, u"web"_s),
                   installer = WinExe(u"1.0"_s, u"installer"_s), suggested = WinExe(u"1.0"_s, u"suggested"_s),
                   odd = WinExe(u"1.0"_s, u"odd"_s), offline = WinExe(u"1.0"_s, u"offline"_s);
    const Artifact upper = Art(u"win"_s, u"web"_s, u"P-SETUP.EXE"_s);
    const Artifact anyOs = Art(u"any"_s, u"installer"_s, u"any.exe"_s);
    const Artifact zip = Art(u"win"_s, u"installer"_s, u"p.zip"_s);
    const Artifact app = Art(u"win"_s, u"installer"_s, u"app.exe"_s, u"app"_s);
    const Artifact pkg = Art(u"mac"_s, u"full"_s, u"p.PKG"_s);
    const Artifact kelvin = Art(u"mac"_s, u"installer"_s, QString::fromUtf16(u"p.p\u212Ag"));
    struct Case {
        const char* Why;
        QString Id;
        QList<Artifact> Artifacts;
        QString WinKind;
        std::optional<QString> Version;
        std::optional<QString> Os;
        QString Expected;
    } cases[] = {
        {"variant order beats catalog order", u"p"_s, {full, web, installer}, u"vst3"_s, u"1.0"_s, std::nullopt, installer.File},
        {"web before full", u"p"_s, {full, web}, u"vst3"_s, u"1.0"_s, std::nullopt, web.File},
        {"unknown variants: first candidate", u"p"_s, {odd, Art(u"win"_s, u"x"_s, u"x.exe"_s)}, u"vst3"_s, u"1.0"_s, std::nullopt, odd.File},
        {"the-hall prefers suggested", u"the-hall"_s, {full, installer, suggested}, u"vst3"_s, u"1.0"_s, std::nullopt, suggested.File},
        {"preferred missing: variant order", u"the-hall"_s, {full, web}, u"vst3"_s, u"1.0"_s, std::nullopt, web.File},
        {"deskline-tools prefers offline", u"deskline-tools"_s, {installer, offline}, u"vst3"_s, u"1.0"_s, std::nullopt, offline.File},
        {"ids compare exactly", u"The-Hall"_s, {installer, suggested}, u"vst3"_s, u"1.0"_s, std::nullopt, installer.File},
        {".EXE in capitals qualifies", u"p"_s, {zip, upper}, u"vst3"_s, u"1.0"_s, std::nullopt, upper.File},
        {"Os any never qualifies", u"p"_s, {anyOs}, u"vst3"_s, u"1.0"_s, std::nullopt, u"<none>"_s},
        {"plugin products skip app artifacts", u"p"_s, {app, full}, u"vst3"_s, u"1.0"_s, std::nullopt, full.File},
        {"app products take only app artifacts", u"p"_s, {installer, app}, u"app"_s, u"1.0"_s, std::nullopt, app.File},
        {"version must match exactly", u"p"_s, {installer}, u"vst3"_s, u"1.0.0"_s, std::nullopt, u"<none>"_s},
        {"no version", u"p"_s, {installer}, u"vst3"_s, std::nullopt, std::nullopt, u"<none>"_s},
        {"empty version", u"p"_s, {installer}, u"vst3"_s, u""_s, std::nullopt, u"<none>"_s},
        {"mac wants a package", u"p"_s, {installer, pkg}, u"vst3"_s, u"1.0"_s, u"mac"_s, pkg.File},
        // U+212A KELVIN SIGN folds to "k" under Unicode rules; the extension ignores ASCII case only.
        {"a Kelvin sign is no k", u"p"_s, {kelvin}, u"vst3"_s, u"1.0"_s, u"mac"_s, u"<none>"_s},
        {"explicit win", u"p"_s, {installer, pkg}, u"vst3"_s, u"1.0"_s, u"win"_s, installer.File},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Why);
        Product p = Prod({Rel(u"2.0"_s, {}), Rel(u"1.0"_s, c.Artifacts), Rel(u"1.0"_s, {web})}, std::nullopt, c.WinKind);
        p.Install->Mac = MacInstallTarget{u"vst3"_s, std::nullopt};
        EXPECT_EQ(FileOf(StatusCalculator::PickDownloadArtifact(c.Id, p, c.Version, c.Os)), c.Expected);
    }
    // The chosen artifact is a full copy of the catalog's record.
    const Product p = Prod({Rel(u"1.0"_s, {installer})});
    EXPECT_EQ(StatusCalculator::PickDownloadArtifact(u"p"_s, p, u"1.0"_s, std::nullopt), installer);
}

TEST(StatusCalculatorTests, KindPageAndInstallKind)
{
    Product p = Prod({Rel(u"1.0"_s, {WinExe(u"1.0"_s)})}, std::nullopt, u"app"_s);
    p.Install->Mac = MacInstallTarget{u"vst3"_s, std::nullopt};
    const DetectedInstall none = Detected(InstallState::NotInstalled);
    EXPECT_EQ(Calc.Compute(u"p"_s, p, none).Kind, ProductKind::Standalone);
    EXPECT_EQ(Calc.Compute(u"p"_s, p, none, u"mac"_s).Kind, ProductKind::Plugin);
    p.Install->Win->Kind = u"vst3"_s;
    p.Install->Mac->Kind = u"app"_s;
    EXPECT_EQ(Calc.Compute(u"p"_s, p, none).Kind, ProductKind::Plugin);
    EXPECT_EQ(Calc.Compute(u"p"_s, p, none, u"mac"_s).Kind, ProductKind::Standalone);
    p.Install->Mac.reset();
    EXPECT_EQ(StatusCalculator::InstallKind(p, u"mac"_s), std::nullopt);
    EXPECT_EQ(StatusCalculator::InstallKind(p, u"linux"_s), std::optional<QString>(u"vst3"_s));
    p.Install.reset();
    EXPECT_EQ(StatusCalculator::InstallKind(p, std::nullopt), std::nullopt);
    EXPECT_EQ(Calc.Compute(u"p"_s, p, none).Kind, ProductKind::Plugin);

    EXPECT_EQ(Calc.Compute(u"p"_s, p, none).PageUrl, u"https://site.test/products/ninefold#top"_s);
    p.Beacon.clear();
    EXPECT_EQ(Calc.Compute(u"p"_s, p, none).PageUrl, u"https://site.test/products/ninefold"_s);
    p.Page.clear();
    p.Beacon = u"b"_s;
    EXPECT_EQ(Calc.Compute(u"p"_s, p, none).PageUrl, u"https://site.test/#b"_s);

    EXPECT_EQ(StatusCalculator::CurrentOs(), u"win"_s);
    EXPECT_EQ(StatusCalculator::InstallerExtension(u"mac"_s), u".pkg"_s);
    EXPECT_EQ(StatusCalculator::InstallerExtension(u"Mac"_s), u".exe"_s);
    EXPECT_EQ(StatusCalculator::InstallerExtension(std::nullopt), u".exe"_s);
    EXPECT_EQ(ProductKindName(ProductKind::Plugin), u"Plugin"_s);
    EXPECT_EQ(ProductKindName(ProductKind::Standalone), u"Standalone"_s);
    EXPECT_EQ(ProductKindName(ProductKind::AddOn), u"AddOn"_s);
}

TEST(StatusCalculatorTests, Strongest)
{
    const struct {
        QList<QString> Values;
        QString Expected;
    } cases[] = {
        {{}, u"none"_s},
        {{u"none"_s}, u"none"_s},
        {{u"versioned"_s, u"none"_s}, u"versioned"_s},
        {{u"none"_s, u"breaking"_s, u"versioned"_s}, u"breaking"_s},
        {{u"Breaking"_s, u"VERSIONED"_s}, u"none"_s},
        {{u"loud"_s, QString(), u"versioned"_s, u" breaking"_s}, u"versioned"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Values.join(u'|').toStdString());
        EXPECT_EQ(StatusCalculator::Strongest(c.Values), c.Expected);
    }
}

TEST(StatusCalculatorTests, ComputeAddOnCases)
{
    AddOnDef addOn{u"halls"_s, u"Extra Halls"_s, u"halls"_s, std::nullopt, AddOnWin{u"Halls_is1"_s}, std::nullopt};
    const Artifact halls12 = Art(u"win"_s, u"installer"_s, u"halls-1.2.EXE"_s, u"halls"_s);
    const Artifact halls12b = Art(u"win"_s, u"installer"_s, u"halls-1.2b.exe"_s, u"halls"_s);
    const Artifact hallsMac = Art(u"mac"_s, u"installer"_s, u"halls.pkg"_s, u"halls"_s);
    // Catalog order is not version order here; 1.2 and 1.2.0 compare equal, the first one wins.
    const Product offered = Prod({Rel(u"1.0"_s, {Art(u"win"_s, u"x"_s, u"h-1.0.exe"_s, u"halls"_s)}),
                                  Rel(u"1.2"_s, {WinExe(u"1.2"_s), halls12}), Rel(u"1.3"_s, {WinExe(u"1.3"_s)}),
                                  Rel(u"1.2.0"_s, {halls12b})});
    const Product macOnly = Prod({Rel(u"1.2"_s, {WinExe(u"1.2"_s), hallsMac})});
    const DetectedInstall installed = Detected(InstallState::Installed, u"1.3"_s);
    const DetectedInstall portable = Detected(InstallState::InstalledUnregistered, std::nullopt, u"1.3"_s);
    const DetectedInstall absent = Detected(InstallState::NotInstalled);
    const DetectedInstall unknown = Detected(InstallState::DetectionUnavailable);
    const std::optional<QString> uninstall = u"remove-halls"_s;
    struct Case {
        const char* Why;
        const Product* P;
        const DetectedInstall* D;
        std::optional<QString> Version;
        RowStatus Status;
        QString Text, Installed, Available, File;
        bool HasUninstall;
    } cases[] = {
        {"offered only for mac, installed", &macOnly, &installed, u"1.0"_s, RowStatus::DetectionUnavailable,
         u"not available on this OS yet"_s, u""_s, u""_s, u"<none>"_s, false},
        {"older add-on installed", &offered, &installed, u"1.1"_s, RowStatus::UpdateAvailable,
         u"update available"_s, u"1.1"_s, u"1.2"_s, halls12.File, true},
        {"add-on current", &offered, &installed, u"1.2.0.0"_s, RowStatus::UpToDate, u"up to date"_s,
         u"1.2.0.0"_s, u"1.2"_s, u"<none>"_s, true},
        {"add-on present though product is gone", &offered, &absent, u"1.5"_s, RowStatus::UpToDate,
         u"up to date"_s, u"1.5"_s, u"1.2"_s, u"<none>"_s, true},
        {"product installed, add-on not", &offered, &installed, std::nullopt, RowStatus::NotInstalled,
         u"not installed"_s, u""_s, u"1.2"_s, halls12.File, false},
        {"portable product, add-on not", &offered, &portable, std::nullopt, RowStatus::NotInstalled,
         u"not installed"_s, u""_s, u"1.2"_s, halls12.File, false},
        {"neither installed", &offered, &absent, std::nullopt, RowStatus::NeedsParent,
         u"install Ninefold first"_s, u""_s, u"1.2"_s, u"<none>"_s, false},
        {"product not detectable", &offered, &unknown, std::nullopt, RowStatus::NeedsParent,
         u"install Ninefold first"_s, u""_s, u"1.2"_s, u"<none>"_s, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Why);
        const ProductStatus s = Calc.ComputeAddOn(u"ninefold"_s, *c.P, addOn, *c.D, c.Version, uninstall);
        EXPECT_EQ(s.Status, c.Status);
        EXPECT_EQ(s.StatusText, c.Text);
        EXPECT_EQ(s.InstalledDisplay, c.Installed);
        EXPECT_EQ(s.AvailableDisplay, c.Available);
        EXPECT_EQ(FileOf(s.DownloadArtifact), c.File);
        EXPECT_EQ(s.UninstallCommand.has_value(), c.HasUninstall);
        EXPECT_EQ(s.ProductId, u"ninefold+halls"_s);
        EXPECT_EQ(s.Name, QString::fromUtf16(u"Ninefold \u2014 Extra Halls"));
        EXPECT_EQ(s.PageUrl, u"https://site.test/products/ninefold"_s);
        EXPECT_EQ(s.Kind, ProductKind::AddOn);
        EXPECT_EQ(s.ArtProductId, std::optional<QString>(u"ninefold"_s));
        EXPECT_EQ(s.Description, std::optional<QString>(u"A reverb."_s));
        EXPECT_TRUE(s.Changes.isEmpty() && s.SoundChangeNote.isEmpty());
    }

    addOn.Description = u"More rooms."_s;
    EXPECT_EQ(Calc.ComputeAddOn(u"n"_s, offered, addOn, installed, std::nullopt, std::nullopt).Description,
              std::optional<QString>(u"More rooms."_s));
    EXPECT_EQ(Calc.ComputeAddOn(u"n"_s, macOnly, addOn, installed, std::nullopt, std::nullopt, u"mac"_s).Status,
              RowStatus::NotInstalled);
}

TEST(StatusCalculatorTests, PickAddOnArtifact)
{
    const AddOnDef addOn{u"halls"_s, u"Halls"_s, u"halls"_s, std::nullopt, std::nullopt, std::nullopt};
    const Artifact web = Art(u"win"_s, u"web"_s, u"h-web.exe"_s, u"halls"_s);
    const Artifact inst = Art(u"win"_s, u"installer"_s, u"h-inst.exe"_s, u"halls"_s);
    const Artifact any = Art(u"any"_s, u"installer"_s, u"h-any.exe"_s, u"halls"_s);
    const Artifact plugin = Art(u"win"_s, u"installer"_s, u"p.exe"_s);
    const Artifact msi = Art(u"win"_s, u"installer"_s, u"h.msi"_s, u"halls"_s);
    EXPECT_EQ(FileOf(StatusCalculator::PickAddOnArtifact(Rel(u"1"_s, {any, plugin, web, inst}), addOn, std::nullopt)), inst.File);
    EXPECT_EQ(FileOf(StatusCalculator::PickAddOnArtifact(Rel(u"1"_s, {msi, web}), addOn, u"win"_s)), web.File);
    EXPECT_EQ(FileOf(StatusCalculator::PickAddOnArtifact(Rel(u"1"_s, {any, plugin, msi}), addOn, u"win"_s)), u"<none>"_s);
    EXPECT_FALSE(StatusCalculator::IsAddOnArtifact(inst, addOn, u"mac"_s));
}

TEST(StatusCalculatorTests, ComputeSelf)
{
    const Artifact appFull = Art(u"win"_s, u"full"_s, u"qi-full.exe"_s, u"app"_s);
    const Artifact appWeb = Art(u"win"_s, u"web"_s, u"qi-web.exe"_s, u"app"_s);
    const Artifact appInst = Art(u"win"_s, u"installer"_s, u"qi-setup.Exe"_s, u"app"_s);
    const Artifact pluginInst = Art(u"win"_s, u"installer"_s, u"qi-plugin.exe"_s);
    const QList<Release> releases{Rel(u"1.2.0"_s, {pluginInst, appFull, appWeb}, u"breaking"_s),
                                  Rel(u"1.1.0"_s, {appWeb, appInst}), Rel(u"1.0.0"_s, {appInst})};
    struct Case {
        const char* Why;
        std::optional<QString> Latest;
        std::optional<QString> Os;
        bool HasStatus;
        QString File;
    } cases[] = {
        {"no Latest: no fallback to releases", std::nullopt, std::nullopt, false, u""_s},
        {"empty Latest", u""_s, std::nullopt, false, u""_s},
        {"Latest equals own version", u"1.0"_s, std::nullopt, false, u""_s},
        {"Latest older than own version", u"0.9.9"_s, std::nullopt, false, u""_s},
        {"Latest is for another system", u"1.2.0"_s, u"mac"_s, false, u""_s},
        {"newer: first app artifact, no variant table", u"1.2.0"_s, std::nullopt, true, appFull.File},
        {"newer: installer variant preferred", u"1.1.0"_s, std::nullopt, true, appInst.File},
        {"newer but no release with that exact text", u"1.2"_s, std::nullopt, true, u"<none>"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Why);
        const Product p = Prod(releases, c.Latest, u"app"_s);
        const std::optional<ProductStatus> s = Calc.ComputeSelf(SelfProductId.toString(), p, u"1.0.0"_s, c.Os);
        ASSERT_EQ(s.has_value(), c.HasStatus);
        if (!s)
            continue;
        EXPECT_EQ(FileOf(s->DownloadArtifact), c.File);
        EXPECT_EQ(s->ProductId, SelfProductId);
        EXPECT_EQ(s->PageUrl, u"https://site.test/products/ninefold#top"_s);
        EXPECT_EQ(s->Status, RowStatus::UpdateAvailable);
        EXPECT_EQ(s->StatusText, u"update available"_s);
        EXPECT_EQ(s->InstalledDisplay, u"1.0.0"_s);
        EXPECT_EQ(s->AvailableDisplay, *c.Latest);
        EXPECT_EQ(s->SoundChangeNote, QString::fromUtf16(u"This app will close so it can be replaced \u2014 reopen it afterwards."));
        EXPECT_FALSE(s->SoundChangeIsWarning || s->SoundChangeIsBreaking);
        EXPECT_EQ(s->Kind, ProductKind::Standalone);
        EXPECT_FALSE(s->UninstallCommand || s->ArtProductId);
        ASSERT_EQ(s->Changes.size(), 2);
        EXPECT_EQ(s->Changes[0].Version, u"1.2.0"_s);
        EXPECT_EQ(s->Changes[1].Version, u"1.1.0"_s);
    }
}

// Going back: which releases can be installed instead, per system, and what each would run.
TEST(StatusCalculatorTests, EarlierReleases)
{
    const Artifact macPkg = Art(u"mac"_s, u"installer"_s, u"files/p-2.0.0.pkg"_s);
    const Product product =
        Prod({Rel(u"3.2.0"_s, {WinExe(u"3.2.0"_s)}, u"breaking"_s),
              Rel(u"3.1.0"_s, {WinExe(u"3.1.0"_s), Art(u"mac"_s, u"installer"_s, u"files/p-3.1.0.pkg"_s)}),
              Rel(u"3.0.0"_s, {WinExe(u"3.0.0"_s, u"full"_s), WinExe(u"3.0.0"_s, u"web"_s)}, u"versioned"_s),
              Rel(u"2.5.0"_s, {Art(u"any"_s, u"installer"_s, u"files/manual.exe"_s)}), // nothing to install here
              Rel(u"2.1.0"_s, {Art(u"win"_s, u"installer"_s, u"files/p-2.1.0.zip"_s)}), // not an installer
              Rel(u"2.0.0"_s, {macPkg, WinExe(u"2.0.0"_s)}),
              Rel(u"2.0.0"_s, {WinExe(u"2.0.0"_s, u"full"_s)}), // listed twice: offered once
              Rel(u"1.0.0"_s, {macPkg})},
             u"3.2.0"_s);

    const auto versions = [](const ProductStatus& status) {
        QStringList list;
        for (const EarlierRelease& release : status.EarlierReleases)
            list.append(release.Line.Version + u' ' + release.Installer.File);
        return list;
    };
    struct Case {
        const char* Why;
        DetectedInstall Detection;
        std::optional<QString> Os;
        QStringList Expected;
    };
    const Case cases[] = {
        {"installed 3.1.0 on win: older ones with a win installer, the get-it's variant choice",
         Detected(InstallState::Installed, u"3.1.0"_s), std::nullopt,
         {u"3.0.0 files/p-3.0.0-web.exe"_s, u"2.0.0 files/p-2.0.0-installer.exe"_s}},
        {"nothing installed: older than the newest", Detected(InstallState::NotInstalled), std::nullopt,
         {u"3.1.0 files/p-3.1.0-installer.exe"_s, u"3.0.0 files/p-3.0.0-web.exe"_s, u"2.0.0 files/p-2.0.0-installer.exe"_s}},
        {"the oldest installed: nothing earlier", Detected(InstallState::Installed, u"2.0.0"_s), std::nullopt, {}},
        {"mac: its packages", DetectedInstall{}, u"mac"_s,
         {u"3.1.0 files/p-3.1.0.pkg"_s, u"2.0.0 files/p-2.0.0.pkg"_s, u"1.0.0 files/p-2.0.0.pkg"_s}},
    };
    const auto compute = [&](const DetectedInstall& detection, const std::optional<QString>& os = std::nullopt) {
        ProductStatus status = Calc.Compute(u"ninefold"_s, product, detection, os);
        EXPECT_TRUE(status.EarlierReleases.isEmpty() && status.ReleaseHistory.isEmpty()); // the window's part
        StatusCalculator::AddEarlierReleases(status, u"ninefold"_s, product, os);
        return status;
    };
    for (const Case& c : cases)
        EXPECT_EQ(versions(compute(c.Detection, c.Os)), c.Expected) << c.Why;

    const ProductStatus installed = compute(Detected(InstallState::Installed, u"3.1.0"_s));
    EXPECT_EQ(installed.DetectedVersion, u"3.1.0"_s);
    // The history holds every release offered here ("any" counts), as the changelog does.
    QStringList history;
    for (const ChangeLine& line : installed.ReleaseHistory)
        history.append(line.Version);
    EXPECT_EQ(history, (QStringList{u"3.2.0"_s, u"3.1.0"_s, u"3.0.0"_s, u"2.5.0"_s, u"2.1.0"_s, u"2.0.0"_s, u"2.0.0"_s}));
    EXPECT_FALSE(Calc.Compute(u"ninefold"_s, product, Detected(InstallState::NotInstalled)).DetectedVersion);
}

TEST(StatusCalculatorTests, ReleasesBetweenIsWhatGoingBackUndoes)
{
    const QList<ChangeLine> history{{u"3.2.0"_s, {}, {}, u"breaking"_s},
                                    {u"3.1.0"_s, {}, {}, u"none"_s},
                                    {u"3.0.0"_s, {}, {}, u"versioned"_s},
                                    {u"2.0"_s, {}, {}, u"none"_s}};
    const auto between = [&](const QString& target, const QString& installed) {
        QStringList list;
        for (const ChangeLine& line : StatusCalculator::ReleasesBetween(history, target, installed))
            list.append(line.Version);
        return list;
    };
    EXPECT_EQ(between(u"3.0.0"_s, u"3.2.0"_s), (QStringList{u"3.2.0"_s, u"3.1.0"_s}));
    EXPECT_EQ(between(u"2.0.0"_s, u"3.1.0"_s), (QStringList{u"3.1.0"_s, u"3.0.0"_s}));
    EXPECT_EQ(between(u"3.1.0"_s, u"3.1"_s), QStringList{});
    EXPECT_EQ(StatusCalculator::SoundChangeNoteFor(u"breaking"_s).left(9), u"Heads up:"_s);
}

TEST(StatusCalculatorTests, WithSkippedVersion)
{
    const Product product = Prod({Rel(u"3.2.0"_s, {WinExe(u"3.2.0"_s)}, u"breaking"_s), Rel(u"3.1.0"_s, {WinExe(u"3.1.0"_s)})},
                                 u"3.2.0"_s);
    const ProductStatus update = Calc.Compute(u"the-hall"_s, product, Detected(InstallState::Installed, u"3.1.0"_s));
    ASSERT_EQ(update.Status, RowStatus::UpdateAvailable);
    struct Case {
        std::optional<QString> Skipped;
        RowStatus Expected;
    };
    const Case cases[] = {
        {std::nullopt, RowStatus::UpdateAvailable},
        {u"3.2.0"_s, RowStatus::UpdateSkipped},
        {u"3.2"_s, RowStatus::UpdateSkipped},        // the same version, written shorter
        {u"3.3.0"_s, RowStatus::UpdateSkipped},      // a later skip covers this one too
        {u"3.1.9"_s, RowStatus::UpdateAvailable},    // a newer version than the skipped one: offered again
    };
    for (const Case& c : cases) {
        const ProductStatus status = StatusCalculator::WithSkippedVersion(update, c.Skipped);
        EXPECT_EQ(status.Status, c.Expected) << c.Skipped.value_or(u"none"_s).toStdString();
        if (c.Expected == RowStatus::UpdateSkipped) {
            EXPECT_EQ(status.StatusText, u"update skipped"_s);
            EXPECT_FALSE(status.DownloadArtifact);
            EXPECT_EQ(status.Changes, update.Changes); // the changelog still tells what is held back
            EXPECT_EQ(status.SoundChangeNote, update.SoundChangeNote);
        } else {
            EXPECT_EQ(status, update);
        }
    }
    // Only an available update is skipped.
    const ProductStatus upToDate = Calc.Compute(u"the-hall"_s, product, Detected(InstallState::Installed, u"3.2.0"_s));
    EXPECT_EQ(StatusCalculator::WithSkippedVersion(upToDate, u"3.2.0"_s), upToDate);
    const ProductStatus notInstalled = Calc.Compute(u"the-hall"_s, product, Detected(InstallState::NotInstalled));
    EXPECT_EQ(StatusCalculator::WithSkippedVersion(notInstalled, u"3.2.0"_s), notInstalled);
}

} // namespace
