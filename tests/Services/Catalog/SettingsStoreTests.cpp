// The settings file: its exact bytes, loading what users and older versions leave behind, and
// saves that fail without a word.

#include "Services/Catalog/AppSettingsJson.h"
#include "Services/Catalog/SettingsStore.h"
#include "Support/TestFiles.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <ostream>

using namespace Quenmark;

namespace Quenmark {
// Declared in the library's namespace so that gtest finds it through argument-dependent lookup and
// prints a failing AppSettings as its JSON text.
void PrintTo(const AppSettings& s, std::ostream* out)
{
    *out << AppSettingsJson::Write(s).toStdString();
}
} // namespace Quenmark

namespace {

// The exact bytes of a default save: members in a fixed order, and explicit nulls for the two
// unset optionals.
const QByteArray DefaultBytes = R"({"filter":"All","view":"Cards","knownProducts":[],"macTargetRoot":null,"macIncludeAax":null})";

// Starts from default settings and applies one change. Captureless lambdas convert to the function
// pointer parameter, which is how the table entries below pass them.
AppSettings With(void (*change)(AppSettings&))
{
    AppSettings settings;
    change(settings);
    return settings;
}

// Each test gets a fresh temporary directory. The settings file sits in nested folders that do not
// exist yet, so Save must create them.
class SettingsStoreTest : public ::testing::Test {
protected:
    QString DataFolder() const { return m_temp.path() + QStringLiteral("/data/Quenmark/Installer"); }
    QString File() const { return DataFolder() + QStringLiteral("/settings.json"); }
    // Each call constructs a new store from the folder path, so a Load after a Save goes through
    // the file.
    SettingsStore Store() const { return SettingsStore(DataFolder()); }

    void WriteFile(const QByteArray& bytes) const { Testing::WriteFile(File(), bytes); }
    QByteArray ReadFile() const { return Testing::ReadFile(File()); }

    // QTemporaryDir removes the folder and its contents when the fixture is destroyed.
    QTemporaryDir m_temp;
};

TEST_F(SettingsStoreTest, TheDefaultsAreSavedAsOneCompactLine)
{
    EXPECT_EQ(Store().FilePath(), File());
    Store().Save(AppSettings());
    EXPECT_EQ(ReadFile(), DefaultBytes); // no byte-order mark, no final line break
}

TEST_F(SettingsStoreTest, EveryEscapedClassIsWrittenExactly)
{
    AppSettings settings;
    // Covers quote, backslash, slash, the short-escape controls, other control characters, DEL,
    // HTML-sensitive characters, plus, grave accent, non-ASCII text and a character outside the
    // BMP.
    settings.Filter = QString::fromUtf16(u"a\"\\/\n\r\t\b\f\u0001\u007F<>&'+`\u00e9\u20AC\U0001F3B9 z");
    settings.View = QStringLiteral("Table");
    settings.KnownProducts = {QStringLiteral("the-hall"), QString(), QStringLiteral("x+y")};
    settings.MacTargetRoot = QStringLiteral("/Library/Audio/Plug-Ins");
    settings.MacIncludeAax = false;

    Store().Save(settings);

    EXPECT_EQ(ReadFile(),
              QByteArray(R"({"filter":"a\u0022\\/\n\r\t\b\f\u0001\u007F\u003C\u003E\u0026\u0027\u002B\u0060)"
                         R"(\u00E9\u20AC\uD83C\uDFB9 z","view":"Table","knownProducts":["the-hall","","x\u002By"],)"
                         R"("macTargetRoot":"/Library/Audio/Plug-Ins","macIncludeAax":false})"));
    // Loading the escaped file gives back exactly the saved settings.
    EXPECT_EQ(Store().Load(), settings);
}

// Why is streamed into the failure message to tell the cases apart.
struct LoadCase {
    const char* Why;
    QByteArray File;
    AppSettings Expected;
};

// Lenient inputs that still load come first. From "not JSON at all" on, every file loads as plain
// defaults: one wrong type discards all members, not only the bad one.
const LoadCase LoadCases[] = {
    {"only a view member", R"({"view":"Table"})", With([](AppSettings& s) { s.View = QStringLiteral("Table"); })},
    {"names in capitals", R"({"FILTER":"Plugins","VIEW":"Table","KnownProducts":["a"],"MACINCLUDEAAX":true})",
     With([](AppSettings& s) {
         s.Filter = QStringLiteral("Plugins");
         s.View = QStringLiteral("Table");
         s.KnownProducts = {QStringLiteral("a")};
         s.MacIncludeAax = true;
     })},
    {"a comment before the object and a trailing comma",
     "// written by hand\n/* block */ {\"filter\": \"AddOns\", \"knownProducts\": [\"a\", \"b\",],}",
     With([](AppSettings& s) {
         s.Filter = QStringLiteral("AddOns");
         s.KnownProducts = {QStringLiteral("a"), QStringLiteral("b")};
     })},
    {"macIncludeAax false is a choice", R"({"macIncludeAax":false})",
     With([](AppSettings& s) { s.MacIncludeAax = false; })},
    {"macIncludeAax absent is no choice", R"({"macTargetRoot":"/Library"})",
     With([](AppSettings& s) { s.MacTargetRoot = QStringLiteral("/Library"); })},
    {"explicit nulls keep the defaults", R"({"filter":null,"view":null,"knownProducts":null,"macTargetRoot":null,"macIncludeAax":null})",
     AppSettings()},
    {"a null id is left out", R"({"knownProducts":["a",null,"b"]})",
     With([](AppSettings& s) { s.KnownProducts = {QStringLiteral("a"), QStringLiteral("b")}; })},
    {"unknown members are skipped", R"({"theme":{"x":[1,2,{}]},"view":"Table","future":null})",
     With([](AppSettings& s) { s.View = QStringLiteral("Table"); })},
    {"a member twice: the later wins", R"({"view":"Table","View":"Cards2"})",
     With([](AppSettings& s) { s.View = QStringLiteral("Cards2"); })},
    {"strings are kept as they are, not trimmed or checked", R"({"filter":" nonsense "})",
     With([](AppSettings& s) { s.Filter = QStringLiteral(" nonsense "); })},
    {"a UTF-8 byte-order mark", "\xEF\xBB\xBF{\"view\":\"Table\"}", With([](AppSettings& s) { s.View = QStringLiteral("Table"); })},
    {"not JSON at all", "filter=All\n", AppSettings()},
    {"empty file", "", AppSettings()},
    {"the literal null", "null", AppSettings()},
    {"an array instead of an object", R"([{"view":"Table"}])", AppSettings()},
    {"a wrong type makes the whole file unreadable", R"({"view":"Table","macIncludeAax":"true"})", AppSettings()},
    {"a number for a string", R"({"filter":1,"view":"Table"})", AppSettings()},
    {"a non-string id", R"({"view":"Table","knownProducts":["a",2]})", AppSettings()},
    {"two trailing commas", R"({"view":"Table",,})", AppSettings()},
    {"text after the object", R"({"view":"Table"} x)", AppSettings()},
};

// Combines the temporary-folder fixture with a LoadCase parameter.
class SettingsLoadCases : public SettingsStoreTest, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(SettingsLoadCases, Load)
{
    // Each case writes its bytes to the settings file before loading them.
    WriteFile(GetParam().File);
    EXPECT_EQ(Store().Load(), GetParam().Expected) << GetParam().Why;
}

// Test names come from the index because the Why texts hold spaces, which gtest does not allow in
// parameter names.
INSTANTIATE_TEST_SUITE_P(Cases, SettingsLoadCases, ::testing::ValuesIn(LoadCases),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

TEST_F(SettingsStoreTest, NoFileGivesTheDefaults)
{
    const AppSettings loaded = Store().Load();
    EXPECT_EQ(loaded.Filter, QStringLiteral("All"));
    EXPECT_EQ(loaded.View, QStringLiteral("Cards"));
    EXPECT_TRUE(loaded.KnownProducts.isEmpty());
    EXPECT_EQ(loaded.MacTargetRoot, std::nullopt);
    EXPECT_EQ(loaded.MacIncludeAax, std::nullopt);
    EXPECT_FALSE(QFileInfo::exists(File())); // loading never creates the file
}

TEST_F(SettingsStoreTest, AUtf16FileIsReadByItsByteOrderMark)
{
    // WriteBom puts the big-endian byte-order mark first, and the loader must detect UTF-16 from
    // that mark.
    QStringEncoder encoder(QStringEncoder::Utf16BE, QStringEncoder::Flag::WriteBom);
    WriteFile(encoder.encode(QStringLiteral("{\"filter\":\"Standalone\",\"knownProducts\":[\"\u00e9t\u00e9\"]}")));
    const AppSettings loaded = Store().Load();
    EXPECT_EQ(loaded.Filter, QStringLiteral("Standalone"));
    EXPECT_EQ(loaded.KnownProducts, QList<QString>{QStringLiteral("\u00e9t\u00e9")});
}

TEST_F(SettingsStoreTest, AFolderInTheFilesPlaceGivesTheDefaults)
{
    // Cannot be read as a file, whoever runs the test.
    QDir().mkpath(File());
    // A folder at the file's path loads as defaults instead of failing.
    EXPECT_EQ(Store().Load(), AppSettings());
}

TEST_F(SettingsStoreTest, AFifoInTheFilesPlaceGivesTheDefaultsWithoutWaiting)
{
    QDir().mkpath(DataFolder());
    // Opening a named pipe for reading blocks until a writer appears, so this test would hang if
    // Load opened it as an ordinary file.
    ASSERT_EQ(::mkfifo(QFile::encodeName(File()).constData(), 0600), 0);
    EXPECT_EQ(Store().Load(), AppSettings());
}

TEST_F(SettingsStoreTest, AFileWithoutReadPermissionGivesTheDefaults)
{
    WriteFile(R"({"view":"Table"})");
    // Removes all permissions after writing valid content, so only the unreadable file can cause
    // the defaults.
    QFile::setPermissions(File(), QFileDevice::Permissions());
    // Root can read the file regardless of its permissions, so the check would not hold and the
    // test is skipped.
    if (::geteuid() == 0)
        GTEST_SKIP() << "running as root: a file without read permission stays readable";
    EXPECT_EQ(Store().Load(), AppSettings());
}

TEST_F(SettingsStoreTest, AFileThatIsNotJsonIsReplacedByTheNextSave)
{
    // The explicit length keeps the embedded NUL byte, which a char* constructor would stop at.
    WriteFile(QByteArray("\x00\xff garbage", 11));
    AppSettings settings = Store().Load();
    EXPECT_EQ(settings, AppSettings());
    settings.View = QStringLiteral("Table");
    Store().Save(settings);
    EXPECT_EQ(Store().Load(), settings);
}

TEST_F(SettingsStoreTest, ASaveIntoAFolderThatCannotBeCreatedWritesNothingAndSaysNothing)
{
    // A file stands where a parent folder would have to be created.
    QFile blocker(m_temp.path() + QStringLiteral("/data"));
    // An empty file named "data" stands where Save would need to create a folder.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    // Save reports nothing: no exception, and the checks below show that nothing was written.
    EXPECT_NO_THROW(Store().Save(AppSettings()));
    EXPECT_FALSE(QFileInfo::exists(File()));
    // The blocking file stays empty, so Save did not write into it instead.
    EXPECT_EQ(QFileInfo(m_temp.path() + QStringLiteral("/data")).size(), 0);
    EXPECT_EQ(Store().Load(), AppSettings());
}

TEST_F(SettingsStoreTest, ASaveReplacesTheWholeFileAndLeavesNoTemporaryFile)
{
    // The old file is longer than the new content, so the exact-bytes check shows that Save
    // replaces the file rather than overwriting it in place.
    WriteFile(QByteArray(4096, ' ') + DefaultBytes);
    AppSettings settings;
    settings.KnownProducts = {QStringLiteral("a")};
    Store().Save(settings);

    EXPECT_EQ(ReadFile(), R"({"filter":"All","view":"Cards","knownProducts":["a"],"macTargetRoot":null,"macIncludeAax":null})");
    // QDir::Hidden also lists dot-named files, so a leftover hidden temporary file would show up
    // here.
    EXPECT_EQ(QDir(DataFolder()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("settings.json")});
}

TEST_F(SettingsStoreTest, AwkwardTextSurvivesARoundTrip)
{
    AppSettings settings;
    // Adds the line and paragraph separators, a no-break space and U+FEFF to quotes, backslashes
    // and markup-like text.
    settings.Filter = QString::fromUtf16(u"\"quoted\" \\back\\ </script> & 'single' + `grave` \u2028\u2029\u00A0\uFEFF");
    // The explicit length lets the text run past the embedded U+0000.
    settings.View = QString::fromUtf16(u"\U0001F3B9\U0010FFFF\u0000end", 7);
    settings.KnownProducts = {QString(), QStringLiteral(" "), QStringLiteral("\t\n"), QStringLiteral("//not a comment"),
                              QStringLiteral("/*nor this*/"), QString::fromUtf16(u"\u00e9\u0301")};
    settings.MacTargetRoot = QStringLiteral("C:\\Program Files\\\"x\"");
    settings.MacIncludeAax = true;

    Store().Save(settings);
    EXPECT_EQ(Store().Load(), settings);
    // ASCII only on disk.
    for (char c : ReadFile())
        EXPECT_LT(static_cast<unsigned char>(c), 0x80);
}

TEST_F(SettingsStoreTest, ALoneSurrogateIsSavedAsAReplacementCharacterSoTheFileStaysReadable)
{
    AppSettings settings;
    // The explicit length keeps a lone high surrogate as the last code unit of the first id.
    settings.KnownProducts = {QString::fromUtf16(u"a\xD800", 2), QStringLiteral("b")};
    Store().Save(settings);

    AppSettings expected = settings;
    // Only the first id changes: the lone surrogate reads back as U+FFFD, and the rest of the file
    // stays readable.
    expected.KnownProducts[0] = QStringLiteral("a\uFFFD");
    EXPECT_EQ(Store().Load(), expected);
}

} // namespace
