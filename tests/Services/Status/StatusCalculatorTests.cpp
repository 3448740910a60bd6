#include "Services/Status/StatusCalculator.h"

#include <gtest/gtest.h>

#include <QList>
#include <QString>

#include <optional>

using namespace Quenmark;

namespace {

// Catalog records built in code, so these tests stand apart from the JSON reader.
Artifact Art(const QString& os, const QString& variant, const QString& file, const QString& component = u"plugin"_qs)
{
    return Artifact{component, os, variant, file, 1000, u"ab"_qs, true};
}

Release Rel(const QString& version, QList<Artifact> artifacts, const QString& soundChange = u"none"_qs,
            const QString& summary = u"Fixes"_qs)
{
    return Release{version, u"2026-01-02"_qs, soundChange, summary, std::move(artifacts)};
}

Artifact WinExe(const QString& version, const QString& variant = u"installer"_qs)
{
    return Art(u"win"_qs, variant, u"files/p-"_qs + version + u"-"_qs + variant + u".exe"_qs);
}

Product Prod(QList<Release> releases, std::optional<QString> latestWin = std::nullopt, const QString& winKind = u"vst3"_qs)
{
    Product p;
    p.Name = u"Ninefold"_qs;
    p.Page = u"products/ninefold"_qs;
    p.Beacon = u"top"_qs;
    p.Description = u"A reverb."_qs;
    p.Install = InstallInfo{InstallTarget{u"Ninefold_is1"_qs, winKind, std::nullopt, std::nullopt}, std::nullopt};
    if (latestWin)
        p.Latest.InsertOrAssign(u"win"_qs, *latestWin);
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
        d.UninstallCommand = u"\"C:\\Program Files\\Ninefold\\unins000.exe\""_qs;
    return d;
}

const StatusCalculator Calc(u"https://site.test/"_qs);

const QString SafeNote = QString::fromUtf16(u"Safe to update \u2014 this won't change how your existing projects sound.");
const QString VersionedNote = u"This changes the sound, but projects you've already saved will still play back the way you made them."_qs;
const QString BreakingNote = u"Heads up: this changes how projects you've already saved will sound. Finish any mix you have open before updating."_qs;

QString FileOf(const std::optional<Artifact>& a)
{
    return a ? a->File : u"<none>"_qs;
}

TEST(StatusCalculatorTests, ComputeStatusAndDisplays)
{
    const Product twoReleases = Prod({Rel(u"1.2"_qs, {WinExe(u"1.2"_qs)}), Rel(u"1.1"_qs, {WinExe(u"1.1"_qs)})});
    const Product empty = Prod({});
    const Product emptyLatest = Prod({Rel(u"3.0"_qs, {WinExe(u"3.0"_qs)})}, u""_qs);
    const Product latest14 = Prod({Rel(u"1.4"_qs, {WinExe(u"1.4"_qs)})}, u"1.4"_qs);
    struct Case {
        const char* Why;
        const Product* P;
        DetectedInstall D;
        RowStatus Status;
        QString Text, Installed, Available, File;
        bool HasUninstall;
    } cases[] = {
        {"no Latest: first release is newest", &twoReleases, Detected(InstallState::Installed, u"1.1"_qs),
         RowStatus::UpdateAvailable, u"update available"_qs, u"1.1"_qs, u"1.2"_qs, u"files/p-1.2-installer.exe"_qs, true},
        {"nothing listed, installed", &empty, Detected(InstallState::Installed, u"2.0"_qs),
         RowStatus::UpToDate, u"up to date"_qs, u"2.0"_qs, u"2.0"_qs, u"<none>"_qs, true},
        {"nothing listed, not installed", &empty, Detected(InstallState::NotInstalled),
         RowStatus::NotInstalled, u"not installed"_qs, u""_qs, u""_qs, u"<none>"_qs, false},
        {"empty Latest: no fallback to releases", &emptyLatest, Detected(InstallState::Installed, u"1.0"_qs),
         RowStatus::UpToDate, u"up to date"_qs, u"1.0"_qs, u"1.0"_qs, u"<none>"_qs, true},
        {"not detectable still offers the installer", &twoReleases, Detected(InstallState::DetectionUnavailable),
         RowStatus::DetectionUnavailable, u"not detectable"_qs, u""_qs, u"1.2"_qs, u"files/p-1.2-installer.exe"_qs, false},
        {"installed without a version counts as not installed", &twoReleases, Detected(InstallState::Installed),
         RowStatus::NotInstalled, u"not installed"_qs, u""_qs, u"1.2"_qs, u"files/p-1.2-installer.exe"_qs, false},
        {"bundle only: portable", &latest14, Detected(InstallState::InstalledUnregistered, std::nullopt, u"2.0.1"_qs),
         RowStatus::UpToDate, u"up to date"_qs, u"2.0.1  (portable)"_qs, u"1.4"_qs, u"<none>"_qs, false},
        {"registry and bundle equal as versions", &latest14, Detected(InstallState::Installed, u"1.4.0"_qs, u"1.4"_qs),
         RowStatus::UpToDate, u"up to date"_qs, u"1.4.0"_qs, u"1.4"_qs, u"<none>"_qs, true},
        {"registry and bundle disagree", &latest14, Detected(InstallState::Installed, u"1.4.0"_qs, u"1.3.9"_qs),
         RowStatus::UpToDate, u"up to date"_qs, u"1.4.0  (bundle 1.3.9)"_qs, u"1.4"_qs, u"<none>"_qs, true},
        {"installed newer than newest", &latest14, Detected(InstallState::Installed, u"1.5"_qs),
         RowStatus::UpToDate, u"up to date"_qs, u"1.5"_qs, u"1.4"_qs, u"<none>"_qs, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Why);
        const ProductStatus s = Calc.Compute(u"ninefold"_qs, *c.P, c.D);
        EXPECT_EQ(s.Status, c.Status);
        EXPECT_EQ(s.StatusText, c.Text);
        EXPECT_EQ(s.InstalledDisplay, c.Installed);
        EXPECT_EQ(s.AvailableDisplay, c.Available);
        EXPECT_EQ(FileOf(s.DownloadArtifact), c.File);
        EXPECT_EQ(s.UninstallCommand.has_value(), c.HasUninstall);
        EXPECT_EQ(s.ProductId, u"ninefold"_qs);
        EXPECT_EQ(s.Name, u"Ninefold"_qs);
        EXPECT_EQ(s.Description, std::optional<QString>(u"A reverb."_qs));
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
    const Artifact mac = Art(u"mac"_qs, u"installer"_qs, u"p.pkg"_qs);
    const Artifact any = Art(u"any"_qs, u"manual"_qs, u"manual.pdf"_qs, u"docs"_qs);
    struct Case {
        const char* Why;
        QList<Release> Releases;
        QStringList Versions;
        QString Note;
        bool Warning, Breaking;
    } cases[] = {
        {"breaking in a skipped release wins",
         {Rel(u"1.3"_qs, {WinExe(u"1.3"_qs)}), Rel(u"1.2"_qs, {WinExe(u"1.2"_qs)}, u"breaking"_qs),
          Rel(u"1.1"_qs, {WinExe(u"1.1"_qs)}, u"versioned"_qs), Rel(u"1.0"_qs, {WinExe(u"1.0"_qs)}, u"breaking"_qs)},
         {u"1.3"_qs, u"1.2"_qs, u"1.1"_qs}, BreakingNote, true, true},
        {"a release for another system is left out",
         {Rel(u"1.3"_qs, {WinExe(u"1.3"_qs)}), Rel(u"1.2"_qs, {mac}, u"breaking"_qs),
          Rel(u"1.1"_qs, {WinExe(u"1.1"_qs)}, u"versioned"_qs)},
         {u"1.3"_qs, u"1.1"_qs}, VersionedNote, true, false},
        {"capital Breaking is unknown and counts as none",
         {Rel(u"1.3"_qs, {WinExe(u"1.3"_qs)}, u"Breaking"_qs)}, {u"1.3"_qs}, SafeNote, false, false},
        {"an artifact for any system counts, a release above newest too",
         {Rel(u"1.4"_qs, {any}, u"versioned"_qs), Rel(u"1.3"_qs, {WinExe(u"1.3"_qs)})},
         {u"1.4"_qs, u"1.3"_qs}, VersionedNote, true, false},
        {"release without artifacts is not a change", {Rel(u"1.3"_qs, {WinExe(u"1.3"_qs)}), Rel(u"1.2"_qs, {}, u"breaking"_qs)},
         {u"1.3"_qs}, SafeNote, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Why);
        const ProductStatus s = Calc.Compute(u"p"_qs, Prod(c.Releases, u"1.3"_qs), Detected(InstallState::Installed, u"1.0"_qs));
        ASSERT_EQ(s.Status, RowStatus::UpdateAvailable);
        QStringList versions;
        for (const ChangeLine& line : s.Changes)
            versions << line.Version;
        EXPECT_EQ(versions, c.Versions);
        EXPECT_EQ(s.SoundChangeNote, c.Note);
        EXPECT_EQ(s.SoundChangeIsWarning, c.Warning);
        EXPECT_EQ(s.SoundChangeIsBreaking, c.Breaking);
        EXPECT_EQ(FileOf(s.DownloadArtifact), u"files/p-1.3-installer.exe"_qs);
    }
}

TEST(StatusCalculatorTests, ChangeLineCopiesFieldsAndTrimsSummary)
{
    const Product p = Prod({Rel(u"2.0"_qs, {WinExe(u"2.0"_qs)}, u"odd"_qs, QString::fromUtf16(u" \u00A0New hall \t")),
                            Rel(u"1.9"_qs, {WinExe(u"1.9"_qs)}, u"none"_qs, u"  \n "_qs),
                            Rel(u"1.8"_qs, {WinExe(u"1.8"_qs)}, u"none"_qs, QString())});
    const ProductStatus s = Calc.Compute(u"p"_qs, p, Detected(InstallState::Installed, u"1.0"_qs));
    const QList<ChangeLine> expected{{u"2.0"_qs, u"2026-01-02"_qs, u"New hall"_qs, u"odd"_qs},
                                     {u"1.9"_qs, u"2026-01-02"_qs, u"(no summary)"_qs, u"none"_qs},
                                     {u"1.8"_qs, u"2026-01-02"_qs, u"(no summary)"_qs, u"none"_qs}};
    EXPECT_EQ(s.Changes, expected);
}

TEST(StatusCalculatorTests, PickDownloadArtifact)
{
    const Artifact full = WinExe(u"1.0"_qs, u"full"_qs), web = WinExe(u"1.0"_qs, u"web"_qs),
                   installer = WinExe(u"1.0"_qs, u"installer"_qs), suggested = WinExe(u"1.0"_qs, u"suggested"_qs),
                   odd = WinExe(u"1.0"_qs, u"odd"_qs), offline = WinExe(u"1.0"_qs, u"offline"_qs);
    const Artifact upper = Art(u"win"_qs, u"web"_qs, u"P-SETUP.EXE"_qs);
    const Artifact anyOs = Art(u"any"_qs, u"installer"_qs, u"any.exe"_qs);
    const Artifact zip = Art(u"win"_qs, u"installer"_qs, u"p.zip"_qs);
    const Artifact app = Art(u"win"_qs, u"installer"_qs, u"app.exe"_qs, u"app"_qs);
    const Artifact pkg = Art(u"mac"_qs, u"full"_qs, u"p.PKG"_qs);
    const Artifact kelvin = Art(u"mac"_qs, u"installer"_qs, QString::fromUtf16(u"p.p\u212Ag"));
    struct Case {
        const char* Why;
        QString Id;
        QList<Artifact> Artifacts;
        QString WinKind;
        std::optional<QString> Version;
        std::optional<QString> Os;
        QString Expected;
    } cases[] = {
        {"variant order beats catalog order", u"p"_qs, {full, web, installer}, u"vst3"_qs, u"1.0"_qs, std::nullopt, installer.File},
        {"web before full", u"p"_qs, {full, web}, u"vst3"_qs, u"1.0"_qs, std::nullopt, web.File},
        {"unknown variants: first candidate", u"p"_qs, {odd, Art(u"win"_qs, u"x"_qs, u"x.exe"_qs)}, u"vst3"_qs, u"1.0"_qs, std::nullopt, odd.File},
        {"the-hall prefers suggested", u"the-hall"_qs, {full, installer, suggested}, u"vst3"_qs, u"1.0"_qs, std::nullopt, suggested.File},
        {"preferred missing: variant order", u"the-hall"_qs, {full, web}, u"vst3"_qs, u"1.0"_qs, std::nullopt, web.File},
        {"deskline-tools prefers offline", u"deskline-tools"_qs, {installer, offline}, u"vst3"_qs, u"1.0"_qs, std::nullopt, offline.File},
        {"ids compare exactly", u"The-Hall"_qs, {installer, suggested}, u"vst3"_qs, u"1.0"_qs, std::nullopt, installer.File},
        {".EXE in capitals qualifies", u"p"_qs, {zip, upper}, u"vst3"_qs, u"1.0"_qs, std::nullopt, upper.File},
        {"Os any never qualifies", u"p"_qs, {anyOs}, u"vst3"_qs, u"1.0"_qs, std::nullopt, u"<none>"_qs},
        {"plugin products skip app artifacts", u"p"_qs, {app, full}, u"vst3"_qs, u"1.0"_qs, std::nullopt, full.File},
        {"app products take only app artifacts", u"p"_qs, {installer, app}, u"app"_qs, u"1.0"_qs, std::nullopt, app.File},
        {"version must match exactly", u"p"_qs, {installer}, u"vst3"_qs, u"1.0.0"_qs, std::nullopt, u"<none>"_qs},
        {"no version", u"p"_qs, {installer}, u"vst3"_qs, std::nullopt, std::nullopt, u"<none>"_qs},
        {"empty version", u"p"_qs, {installer}, u"vst3"_qs, u""_qs, std::nullopt, u"<none>"_qs},
        {"mac wants a package", u"p"_qs, {installer, pkg}, u"vst3"_qs, u"1.0"_qs, u"mac"_qs, pkg.File},
        // U+212A KELVIN SIGN folds to "k" under Unicode rules; the extension ignores ASCII case only.
        {"a Kelvin sign is no k", u"p"_qs, {kelvin}, u"vst3"_qs, u"1.0"_qs, u"mac"_qs, u"<none>"_qs},
        {"explicit win", u"p"_qs, {installer, pkg}, u"vst3"_qs, u"1.0"_qs, u"win"_qs, installer.File},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Why);
        Product p = Prod({Rel(u"2.0"_qs, {}), Rel(u"1.0"_qs, c.Artifacts), Rel(u"1.0"_qs, {web})}, std::nullopt, c.WinKind);
        p.Install->Mac = MacInstallTarget{u"vst3"_qs, std::nullopt};
        EXPECT_EQ(FileOf(StatusCalculator::PickDownloadArtifact(c.Id, p, c.Version, c.Os)), c.Expected);
    }
    // The chosen artifact is a full copy of the catalog's record.
    const Product p = Prod({Rel(u"1.0"_qs, {installer})});
    EXPECT_EQ(StatusCalculator::PickDownloadArtifact(u"p"_qs, p, u"1.0"_qs, std::nullopt), installer);
}

TEST(StatusCalculatorTests, KindPageAndInstallKind)
{
    Product p = Prod({Rel(u"1.0"_qs, {WinExe(u"1.0"_qs)})}, std::nullopt, u"app"_qs);
    p.Install->Mac = MacInstallTarget{u"vst3"_qs, std::nullopt};
    const DetectedInstall none = Detected(InstallState::NotInstalled);
    EXPECT_EQ(Calc.Compute(u"p"_qs, p, none).Kind, ProductKind::Standalone);
    EXPECT_EQ(Calc.Compute(u"p"_qs, p, none, u"mac"_qs).Kind, ProductKind::Plugin);
    p.Install->Win->Kind = u"vst3"_qs;
    p.Install->Mac->Kind = u"app"_qs;
    EXPECT_EQ(Calc.Compute(u"p"_qs, p, none).Kind, ProductKind::Plugin);
    EXPECT_EQ(Calc.Compute(u"p"_qs, p, none, u"mac"_qs).Kind, ProductKind::Standalone);
    p.Install->Mac.reset();
    EXPECT_EQ(StatusCalculator::InstallKind(p, u"mac"_qs), std::nullopt);
    EXPECT_EQ(StatusCalculator::InstallKind(p, u"linux"_qs), std::optional<QString>(u"vst3"_qs));
    p.Install.reset();
    EXPECT_EQ(StatusCalculator::InstallKind(p, std::nullopt), std::nullopt);
    EXPECT_EQ(Calc.Compute(u"p"_qs, p, none).Kind, ProductKind::Plugin);

    EXPECT_EQ(Calc.Compute(u"p"_qs, p, none).PageUrl, u"https://site.test/products/ninefold#top"_qs);
    p.Beacon.clear();
    EXPECT_EQ(Calc.Compute(u"p"_qs, p, none).PageUrl, u"https://site.test/products/ninefold"_qs);
    p.Page.clear();
    p.Beacon = u"b"_qs;
    EXPECT_EQ(Calc.Compute(u"p"_qs, p, none).PageUrl, u"https://site.test/#b"_qs);

    EXPECT_EQ(StatusCalculator::CurrentOs(), u"win"_qs);
    EXPECT_EQ(StatusCalculator::InstallerExtension(u"mac"_qs), u".pkg"_qs);
    EXPECT_EQ(StatusCalculator::InstallerExtension(u"Mac"_qs), u".exe"_qs);
    EXPECT_EQ(StatusCalculator::InstallerExtension(std::nullopt), u".exe"_qs);
    EXPECT_EQ(ProductKindName(ProductKind::Plugin), u"Plugin"_qs);
    EXPECT_EQ(ProductKindName(ProductKind::Standalone), u"Standalone"_qs);
    EXPECT_EQ(ProductKindName(ProductKind::AddOn), u"AddOn"_qs);
}

TEST(StatusCalculatorTests, Strongest)
{
    const struct {
        QList<QString> Values;
        QString Expected;
    } cases[] = {
        {{}, u"none"_qs},
        {{u"none"_qs}, u"none"_qs},
        {{u"versioned"_qs, u"none"_qs}, u"versioned"_qs},
        {{u"none"_qs, u"breaking"_qs, u"versioned"_qs}, u"breaking"_qs},
        {{u"Breaking"_qs, u"VERSIONED"_qs}, u"none"_qs},
        {{u"loud"_qs, QString(), u"versioned"_qs, u" breaking"_qs}, u"versioned"_qs},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Values.join(u'|').toStdString());
        EXPECT_EQ(StatusCalculator::Strongest(c.Values), c.Expected);
    }
}

TEST(StatusCalculatorTests, ComputeAddOnCases)
{
    AddOnDef addOn{u"halls"_qs, u"Extra Halls"_qs, u"halls"_qs, std::nullopt, AddOnWin{u"Halls_is1"_qs}, std::nullopt};
    const Artifact halls12 = Art(u"win"_qs, u"installer"_qs, u"halls-1.2.EXE"_qs, u"halls"_qs);
    const Artifact halls12b = Art(u"win"_qs, u"installer"_qs, u"halls-1.2b.exe"_qs, u"halls"_qs);
    const Artifact hallsMac = Art(u"mac"_qs, u"installer"_qs, u"halls.pkg"_qs, u"halls"_qs);
    // Catalog order is not version order here; 1.2 and 1.2.0 compare equal, the first one wins.
    const Product offered = Prod({Rel(u"1.0"_qs, {Art(u"win"_qs, u"x"_qs, u"h-1.0.exe"_qs, u"halls"_qs)}),
                                  Rel(u"1.2"_qs, {WinExe(u"1.2"_qs), halls12}), Rel(u"1.3"_qs, {WinExe(u"1.3"_qs)}),
                                  Rel(u"1.2.0"_qs, {halls12b})});
    const Product macOnly = Prod({Rel(u"1.2"_qs, {WinExe(u"1.2"_qs), hallsMac})});
    const DetectedInstall installed = Detected(InstallState::Installed, u"1.3"_qs);
    const DetectedInstall portable = Detected(InstallState::InstalledUnregistered, std::nullopt, u"1.3"_qs);
    const DetectedInstall absent = Detected(InstallState::NotInstalled);
    const DetectedInstall unknown = Detected(InstallState::DetectionUnavailable);
    const std::optional<QString> uninstall = u"remove-halls"_qs;
    struct Case {
        const char* Why;
        const Product* P;
        const DetectedInstall* D;
        std::optional<QString> Version;
        RowStatus Status;
        QString Text, Installed, Available, File;
        bool HasUninstall;
    } cases[] = {
        {"offered only for mac, installed", &macOnly, &installed, u"1.0"_qs, RowStatus::DetectionUnavailable,
         u"not available on this OS yet"_qs, u""_qs, u""_qs, u"<none>"_qs, false},
        {"older add-on installed", &offered, &installed, u"1.1"_qs, RowStatus::UpdateAvailable,
         u"update available"_qs, u"1.1"_qs, u"1.2"_qs, halls12.File, true},
        {"add-on current", &offered, &installed, u"1.2.0.0"_qs, RowStatus::UpToDate, u"up to date"_qs,
         u"1.2.0.0"_qs, u"1.2"_qs, u"<none>"_qs, true},
        {"add-on present though product is gone", &offered, &absent, u"1.5"_qs, RowStatus::UpToDate,
         u"up to date"_qs, u"1.5"_qs, u"1.2"_qs, u"<none>"_qs, true},
        {"product installed, add-on not", &offered, &installed, std::nullopt, RowStatus::NotInstalled,
         u"not installed"_qs, u""_qs, u"1.2"_qs, halls12.File, false},
        {"portable product, add-on not", &offered, &portable, std::nullopt, RowStatus::NotInstalled,
         u"not installed"_qs, u""_qs, u"1.2"_qs, halls12.File, false},
        {"neither installed", &offered, &absent, std::nullopt, RowStatus::NeedsParent,
         u"install Ninefold first"_qs, u""_qs, u"1.2"_qs, u"<none>"_qs, false},
        {"product not detectable", &offered, &unknown, std::nullopt, RowStatus::NeedsParent,
         u"install Ninefold first"_qs, u""_qs, u"1.2"_qs, u"<none>"_qs, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Why);
        const ProductStatus s = Calc.ComputeAddOn(u"ninefold"_qs, *c.P, addOn, *c.D, c.Version, uninstall);
        EXPECT_EQ(s.Status, c.Status);
        EXPECT_EQ(s.StatusText, c.Text);
        EXPECT_EQ(s.InstalledDisplay, c.Installed);
        EXPECT_EQ(s.AvailableDisplay, c.Available);
        EXPECT_EQ(FileOf(s.DownloadArtifact), c.File);
        EXPECT_EQ(s.UninstallCommand.has_value(), c.HasUninstall);
        EXPECT_EQ(s.ProductId, u"ninefold+halls"_qs);
        EXPECT_EQ(s.Name, QString::fromUtf16(u"Ninefold \u2014 Extra Halls"));
        EXPECT_EQ(s.PageUrl, u"https://site.test/products/ninefold"_qs);
        EXPECT_EQ(s.Kind, ProductKind::AddOn);
        EXPECT_EQ(s.ArtProductId, std::optional<QString>(u"ninefold"_qs));
        EXPECT_EQ(s.Description, std::optional<QString>(u"A reverb."_qs));
        EXPECT_TRUE(s.Changes.isEmpty() && s.SoundChangeNote.isEmpty());
    }

    addOn.Description = u"More rooms."_qs;
    EXPECT_EQ(Calc.ComputeAddOn(u"n"_qs, offered, addOn, installed, std::nullopt, std::nullopt).Description,
              std::optional<QString>(u"More rooms."_qs));
    EXPECT_EQ(Calc.ComputeAddOn(u"n"_qs, macOnly, addOn, installed, std::nullopt, std::nullopt, u"mac"_qs).Status,
              RowStatus::NotInstalled);
}

TEST(StatusCalculatorTests, PickAddOnArtifact)
{
    const AddOnDef addOn{u"halls"_qs, u"Halls"_qs, u"halls"_qs, std::nullopt, std::nullopt, std::nullopt};
    const Artifact web = Art(u"win"_qs, u"web"_qs, u"h-web.exe"_qs, u"halls"_qs);
    const Artifact inst = Art(u"win"_qs, u"installer"_qs, u"h-inst.exe"_qs, u"halls"_qs);
    const Artifact any = Art(u"any"_qs, u"installer"_qs, u"h-any.exe"_qs, u"halls"_qs);
    const Artifact plugin = Art(u"win"_qs, u"installer"_qs, u"p.exe"_qs);
    const Artifact msi = Art(u"win"_qs, u"installer"_qs, u"h.msi"_qs, u"halls"_qs);
    EXPECT_EQ(FileOf(StatusCalculator::PickAddOnArtifact(Rel(u"1"_qs, {any, plugin, web, inst}), addOn, std::nullopt)), inst.File);
    EXPECT_EQ(FileOf(StatusCalculator::PickAddOnArtifact(Rel(u"1"_qs, {msi, web}), addOn, u"win"_qs)), web.File);
    EXPECT_EQ(FileOf(StatusCalculator::PickAddOnArtifact(Rel(u"1"_qs, {any, plugin, msi}), addOn, u"win"_qs)), u"<none>"_qs);
    EXPECT_FALSE(StatusCalculator::IsAddOnArtifact(inst, addOn, u"mac"_qs));
}

TEST(StatusCalculatorTests, ComputeSelf)
{
    const Artifact appFull = Art(u"win"_qs, u"full"_qs, u"qi-full.exe"_qs, u"app"_qs);
    const Artifact appWeb = Art(u"win"_qs, u"web"_qs, u"qi-web.exe"_qs, u"app"_qs);
    const Artifact appInst = Art(u"win"_qs, u"installer"_qs, u"qi-setup.Exe"_qs, u"app"_qs);
    const Artifact pluginInst = Art(u"win"_qs, u"installer"_qs, u"qi-plugin.exe"_qs);
    const QList<Release> releases{Rel(u"1.2.0"_qs, {pluginInst, appFull, appWeb}, u"breaking"_qs),
                                  Rel(u"1.1.0"_qs, {appWeb, appInst}), Rel(u"1.0.0"_qs, {appInst})};
    struct Case {
        const char* Why;
        std::optional<QString> Latest;
        std::optional<QString> Os;
        bool HasStatus;
        QString File;
    } cases[] = {
        {"no Latest: no fallback to releases", std::nullopt, std::nullopt, false, u""_qs},
        {"empty Latest", u""_qs, std::nullopt, false, u""_qs},
        {"Latest equals own version", u"1.0"_qs, std::nullopt, false, u""_qs},
        {"Latest older than own version", u"0.9.9"_qs, std::nullopt, false, u""_qs},
        {"Latest is for another system", u"1.2.0"_qs, u"mac"_qs, false, u""_qs},
        {"newer: first app artifact, no variant table", u"1.2.0"_qs, std::nullopt, true, appFull.File},
        {"newer: installer variant preferred", u"1.1.0"_qs, std::nullopt, true, appInst.File},
        {"newer but no release with that exact text", u"1.2"_qs, std::nullopt, true, u"<none>"_qs},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Why);
        const Product p = Prod(releases, c.Latest, u"app"_qs);
        const std::optional<ProductStatus> s = Calc.ComputeSelf(SelfProductId.toString(), p, u"1.0.0"_qs, c.Os);
        ASSERT_EQ(s.has_value(), c.HasStatus);
        if (!s)
            continue;
        EXPECT_EQ(FileOf(s->DownloadArtifact), c.File);
        EXPECT_EQ(s->ProductId, SelfProductId);
        EXPECT_EQ(s->PageUrl, u"https://site.test/products/ninefold#top"_qs);
        EXPECT_EQ(s->Status, RowStatus::UpdateAvailable);
        EXPECT_EQ(s->StatusText, u"update available"_qs);
        EXPECT_EQ(s->InstalledDisplay, u"1.0.0"_qs);
        EXPECT_EQ(s->AvailableDisplay, *c.Latest);
        EXPECT_EQ(s->SoundChangeNote, QString::fromUtf16(u"This app will close so it can be replaced \u2014 reopen it afterwards."));
        EXPECT_FALSE(s->SoundChangeIsWarning || s->SoundChangeIsBreaking);
        EXPECT_EQ(s->Kind, ProductKind::Standalone);
        EXPECT_FALSE(s->UninstallCommand || s->ArtProductId);
        ASSERT_EQ(s->Changes.size(), 2);
        EXPECT_EQ(s->Changes[0].Version, u"1.2.0"_qs);
        EXPECT_EQ(s->Changes[1].Version, u"1.1.0"_qs);
    }
}

} // namespace
