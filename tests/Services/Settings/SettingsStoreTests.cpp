// The settings file: its exact bytes, loading what users and older versions leave behind, saves
// that fail without a word, and a file that never outgrows its reader.

#include "Services/Settings/AppSettingsJson.h"
#include "Services/Settings/SettingsStore.h"
#include "Services/Status/NewProductTracker.h"
#include "Services/Status/SkippedVersions.h"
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
// Google Test finds PrintTo by argument-dependent lookup in the type's own namespace, so it has to
// live in Quenmark. A failing EXPECT_EQ on AppSettings then prints the JSON that
// AppSettingsJson::Write makes, not a raw byte dump.
void PrintTo(const AppSettings& s, std::ostream* out)
{
    *out << AppSettingsJson::Write(s).toStdString();
}
} // namespace Quenmark

namespace {

// These are the exact bytes a default AppSettings is saved as: the five members in a fixed order,
// no spaces, and null for both unset mac options. Other tests build their expected files by
// chopping off the closing brace and appending members.
const QByteArray DefaultBytes = R"({"filter":"All","view":"Cards","knownProducts":[],"macTargetRoot":null,"macIncludeAax":null})";

// Takes a plain function pointer, so only captureless lambdas convert to it. That is what lets
// LoadCases below stay a constant table of ready-made expected settings.
AppSettings With(void (*change)(AppSettings&))
{
    AppSettings settings;
    change(settings);
    return settings;
}

// Each test gets its own QTemporaryDir, so no settings survive from one test to the next. The data
// folder lies three levels below it and is not created here, so the first Save has to create those
// folders itself.
class SettingsStoreTest : public ::testing::Test {
protected:
    QString DataFolder() const { return m_temp.path() + QStringLiteral("/data/Quenmark/Installer"); }
    QString File() const { return DataFolder() + QStringLiteral("/settings.json"); }
    // A new SettingsStore is made on every call, so each Load reads from disk. No round trip can
    // pass through state an earlier store object kept.
    SettingsStore Store() const { return SettingsStore(DataFolder()); }

    // Writes raw bytes without going through the store, so load cases can hand it files the store
    // itself would never write.
    void WriteFile(const QByteArray& bytes) const { Testing::WriteFile(File(), bytes); }
    QByteArray ReadFile() const { return Testing::ReadFile(File()); }

    QTemporaryDir m_temp;
};

TEST_F(SettingsStoreTest, TheDefaultsAreSavedAsOneCompactLine)
{
    // The file is "settings.json" in the data folder, and nothing else is written there.
    Store().Save(AppSettings());
    // Hidden files are listed too, so a temporary or lock file left beside settings.json would
    // fail this check.
    EXPECT_EQ(QDir(DataFolder()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("settings.json")});
    EXPECT_EQ(ReadFile(), DefaultBytes); // no byte-order mark, no final line break
}

TEST_F(SettingsStoreTest, SkipsAreWrittenAfterTheFiveMembersAndOnlyWhenThereAreAny)
{
    // A file without skips is what it always was, member for member.
    AppSettings settings;
    // Inserting and then unskipping the same id leaves an empty map. The save must then write no
    // skippedVersions member at all, which is why the bytes must equal DefaultBytes.
    settings.SkippedVersions.InsertOrAssign(QStringLiteral("the-hall"), QStringLiteral("3.2.0"));
    settings.SkippedVersions = SkippedVersions::Unskip(settings.SkippedVersions, QStringLiteral("the-hall"));
    Store().Save(settings);
    EXPECT_EQ(ReadFile(), DefaultBytes);

    settings.SkippedVersions.InsertOrAssign(QStringLiteral("the-hall"), QStringLiteral("3.2.0"));
    settings.SkippedVersions.InsertOrAssign(QStringLiteral("a+b"), QStringLiteral("1.0"));
    Store().Save(settings);
    EXPECT_EQ(ReadFile(), DefaultBytes.chopped(1) + R"(,"skippedVersions":{"the-hall":"3.2.0","a\u002Bb":"1.0"}})");
    EXPECT_EQ(Store().Load(), settings);
}

TEST_F(SettingsStoreTest, EveryEscapedClassIsWrittenExactly)
{
    AppSettings settings;
    // One character of each class the writer handles: quote and backslash, a slash left as it is,
    // the named control escapes, other controls and DEL, HTML-sensitive characters, non-ASCII in
    // the basic plane, and one character beyond it.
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
    EXPECT_EQ(Store().Load(), settings);
}

TEST_F(SettingsStoreTest, TheWindowsPlaceFollowsTheFiveMembersAndReadsBack)
{
    AppSettings settings;
    settings.KnownProducts = {QStringLiteral("the-hall")};
    // A negative x is kept as a signed number. The window member comes right after the five base
    // members.
    settings.Window = WindowState{-1910, 24, 1200, 700, true};
    Store().Save(settings);
    EXPECT_EQ(ReadFile(), QByteArray(R"({"filter":"All","view":"Cards","knownProducts":["the-hall"],"macTargetRoot":null,)"
                                     R"("macIncludeAax":null,"window":{"x":-1910,"y":24,"width":1200,"height":700,)"
                                     R"("maximized":true}})"));
    EXPECT_EQ(Store().Load(), settings);
}

TEST_F(SettingsStoreTest, TheSortOrderFollowsTheOtherMembersAndReadsBack)
{
    AppSettings settings;
    settings.Window = WindowState{0, 0, 960, 760, false};
    settings.SkippedVersions.InsertOrAssign(QStringLiteral("the-hall"), QStringLiteral("3.2.0"));
    const SortChoice sort{QStringLiteral("Available"), true};
    settings.Sort = sort;
    Store().Save(settings);
    // The full order when every optional member is present: the five base members, then window,
    // then skippedVersions, then sort last.
    EXPECT_EQ(ReadFile(), QByteArray(R"({"filter":"All","view":"Cards","knownProducts":[],"macTargetRoot":null,)"
                                     R"("macIncludeAax":null,"window":{"x":0,"y":0,"width":960,"height":760,)"
                                     R"("maximized":false},"skippedVersions":{"the-hall":"3.2.0"},)"
                                     R"("sort":{"column":"Available","descending":true}})"));
    EXPECT_EQ(Store().Load(), settings);
    // Without one, the file is what it always was (TheDefaultsAreSavedAsOneCompactLine).
}

// Why is printed only when a case fails. Expected is compared whole with what Load returns from
// File.
struct LoadCase {
    const char* Why;
    QByteArray File;
    AppSettings Expected;
};

// The cases set these rules. Member names match without regard to letter case, and a later
// duplicate wins. Comments, one trailing comma and a UTF-8 byte-order mark are accepted. A wrong
// type in a base member or in the skips makes Load return the defaults for the whole file. A
// window or sort member of the wrong shape drops only that member.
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
    {"a skipped version per product", R"({"view":"Table","skippedVersions":{"the-hall":"3.2.0","The Porch":"1.1.0"}})",
     With([](AppSettings& s) {
         s.View = QStringLiteral("Table");
         s.SkippedVersions.InsertOrAssign(QStringLiteral("the-hall"), QStringLiteral("3.2.0"));
         // The expected map is filled in the same order as the file lists the entries.
         s.SkippedVersions.InsertOrAssign(QStringLiteral("The Porch"), QStringLiteral("1.1.0"));
     })},
    {"skips in capitals, a null entry left out, a null map empty",
     R"({"SKIPPEDVERSIONS":{"a":"1.0","b":null},"skippedversions":null,"SkippedVersions":{"c":"2.0","d":null}})",
     With([](AppSettings& s) { s.SkippedVersions.InsertOrAssign(QStringLiteral("c"), QStringLiteral("2.0")); })},
    {"a skip that is not a string makes the whole file unreadable", R"({"view":"Table","skippedVersions":{"a":1}})",
     AppSettings()},
    {"skips as an array make the whole file unreadable", R"({"view":"Table","skippedVersions":["a"]})", AppSettings()},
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
    {"the window's place", R"({"view":"Table","Window":{"X":-1910,"y":24,"width":1200,"height":700,"maximized":true}})",
     With([](AppSettings& s) {
         s.View = QStringLiteral("Table");
         // The file spells "X" in capitals, and it still sets x to -1910.
         s.Window = WindowState{-1910, 24, 1200, 700, true};
     })},
    {"a window member with an unknown member", R"({"window":{"x":1,"y":2,"width":3,"height":4,"screen":"HDMI-1"}})",
     With([](AppSettings& s) { s.Window = WindowState{1, 2, 3, 4, false}; })},
    {"a null window", R"({"view":"Table","window":null})", With([](AppSettings& s) { s.View = QStringLiteral("Table"); })},
    {"a window of the wrong shape costs only the window",
     R"({"view":"Table","knownProducts":["a"],"window":{"x":"10","y":2,"width":3,"height":4}})",
     With([](AppSettings& s) {
         // The string "10" for x discards the whole window, while view and knownProducts are still
         // taken from the file.
         s.View = QStringLiteral("Table");
         s.KnownProducts = {QStringLiteral("a")};
     })},
    {"a window coordinate past the integer range", R"({"view":"Table","window":{"x":4294967296,"y":0,"width":3,"height":4}})",
     With([](AppSettings& s) { s.View = QStringLiteral("Table"); })},
    {"a window that is an array", R"({"view":"Table","window":[1,2,3,4]})",
     With([](AppSettings& s) { s.View = QStringLiteral("Table"); })},
    {"the sort order", R"({"view":"Table","SORT":{"Column":"Name","DESCENDING":true}})",
     With([](AppSettings& s) {
         s.View = QStringLiteral("Table");
         // "SORT", "Column" and "DESCENDING" all match whatever their letter case.
         s.Sort = SortChoice{QStringLiteral("Name"), true};
     })},
    {"a sort order with an unknown member and no direction", R"({"sort":{"column":"Type","by":"person"}})",
     With([](AppSettings& s) { s.Sort = SortChoice{QStringLiteral("Type"), false}; })},
    {"a sort column is kept as written", R"({"sort":{"column":" installed ","descending":false}})",
     With([](AppSettings& s) { s.Sort = SortChoice{QStringLiteral(" installed "), false}; })},
    {"a null sort order", R"({"view":"Table","sort":null})", With([](AppSettings& s) { s.View = QStringLiteral("Table"); })},
    {"a sort order of the wrong shape costs only the sort order",
     R"({"view":"Table","knownProducts":["a"],"sort":{"column":"Name","descending":"yes"}})",
     With([](AppSettings& s) {
         s.View = QStringLiteral("Table");
         s.KnownProducts = {QStringLiteral("a")};
     })},
    {"a sort order that is a string", R"({"view":"Table","sort":"Name"})",
     With([](AppSettings& s) { s.View = QStringLiteral("Table"); })},
};

class SettingsLoadCases : public SettingsStoreTest, public ::testing::WithParamInterface<LoadCase> {};

// Each case writes its bytes straight to the file and then loads them through a fresh store.
TEST_P(SettingsLoadCases, Load)
{
    WriteFile(GetParam().File);
    EXPECT_EQ(Store().Load(), GetParam().Expected) << GetParam().Why;
}

// Cases are named by their index, because gtest test names cannot hold the spaces and punctuation
// in Why.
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
    // A Load with no file must leave the folder as it found it. Only Save creates the file.
    EXPECT_FALSE(QFileInfo::exists(File())); // loading never creates the file
}

TEST_F(SettingsStoreTest, AUtf16FileIsReadByItsByteOrderMark)
{
    // WriteBom puts the big-endian mark FE FF in front. Load must choose UTF-16 from that mark
    // rather than read the bytes as UTF-8.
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
    EXPECT_EQ(Store().Load(), AppSettings());
}

TEST_F(SettingsStoreTest, AFifoInTheFilesPlaceGivesTheDefaultsWithoutWaiting)
{
    QDir().mkpath(DataFolder());
    // Opening a FIFO for reading blocks until some writer opens it. So this Load returns only if
    // the store does not wait on a file that is not a regular one.
    ASSERT_EQ(::mkfifo(QFile::encodeName(File()).constData(), 0600), 0);
    EXPECT_EQ(Store().Load(), AppSettings());
}

TEST_F(SettingsStoreTest, AFileWithoutReadPermissionGivesTheDefaults)
{
    WriteFile(R"({"view":"Table"})");
    // Clears every permission bit. The root check comes after this, because root reads the file
    // anyway.
    QFile::setPermissions(File(), QFileDevice::Permissions());
    if (::geteuid() == 0)
        GTEST_SKIP() << "running as root: a file without read permission stays readable";
    EXPECT_EQ(Store().Load(), AppSettings());
}

TEST_F(SettingsStoreTest, AFileThatIsNotJsonIsReplacedByTheNextSave)
{
    // The explicit length of 11 keeps the leading NUL byte from ending the literal.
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
    // A plain file named "data" makes creating data/Quenmark/Installer fail.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    EXPECT_NO_THROW(Store().Save(AppSettings()));
    EXPECT_FALSE(QFileInfo::exists(File()));
    // A size of 0 shows that Save did not write into the blocking file either.
    EXPECT_EQ(QFileInfo(m_temp.path() + QStringLiteral("/data")).size(), 0);
    EXPECT_EQ(Store().Load(), AppSettings());
}

TEST_F(SettingsStoreTest, ASaveReplacesTheWholeFileAndLeavesNoTemporaryFile)
{
    // The old file is 4096 bytes longer than the new content. A save that overwrote in place
    // without truncating would leave a tail behind, and the exact-bytes check below would catch
    // it.
    WriteFile(QByteArray(4096, ' ') + DefaultBytes);
    AppSettings settings;
    settings.KnownProducts = {QStringLiteral("a")};
    Store().Save(settings);

    EXPECT_EQ(ReadFile(), R"({"filter":"All","view":"Cards","knownProducts":["a"],"macTargetRoot":null,"macIncludeAax":null})");
    EXPECT_EQ(QDir(DataFolder()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("settings.json")});
}

TEST_F(SettingsStoreTest, AwkwardTextSurvivesARoundTrip)
{
    AppSettings settings;
    // Line and paragraph separators, a no-break space and a U+FEFF in the middle of the text, next
    // to characters that matter to HTML and JSON.
    settings.Filter = QString::fromUtf16(u"\"quoted\" \\back\\ </script> & 'single' + `grave` \u2028\u2029\u00A0\uFEFF");
    // The explicit length lets the string run past the embedded NUL.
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
    // The first id ends in a lone high surrogate, which cannot be encoded as it stands.
    settings.KnownProducts = {QString::fromUtf16(u"a\xD800", 2), QStringLiteral("b")};
    Store().Save(settings);

    AppSettings expected = settings;
    // Only the lone surrogate is replaced, by U+FFFD. The rest of that id and the other ids read
    // back unchanged.
    expected.KnownProducts[0] = QStringLiteral("a\uFFFD");
    EXPECT_EQ(Store().Load(), expected);
}

// The person's choices, as the window saves them; only the known ids vary below.
AppSettings Choices(QList<QString> known = {})
{
    AppSettings settings;
    settings.Filter = QStringLiteral("Plugins");
    settings.View = QStringLiteral("Table");
    // Only KnownProducts differs between calls, so the tests can compare whole settings.
    settings.KnownProducts = std::move(known);
    settings.MacTargetRoot = QStringLiteral("/Library/Audio/Plug-Ins");
    settings.MacIncludeAax = false;
    return settings;
}

// `count` ids of `length` characters that the settings file escapes heavily: "+" (six bytes
// written) and a number that makes each one distinct.
QList<QString> PlusIds(int count, int length)
{
    QList<QString> ids;
    ids.reserve(count);
    for (int i = 0; i < count; ++i) {
        const QString number = QString::number(i);
        // Pads the index with "+" to exactly `length` characters. For example, count 3 and length
        // 5 give "++++0", "++++1" and "++++2". Each "+" is written as six bytes.
        ids.append(QString(length - number.size(), QLatin1Char('+')) + number);
    }
    return ids;
}

TEST_F(SettingsStoreTest, AHugeCatalogOfLongIdsStillLeavesAFileThatReadsBackWithTheChoices)
{
    // 100,000 products with ids of 320 characters make a catalog just under its own 32 MiB cap;
    // written escaped, the ids alone would take 180 MiB.
    const QList<QString> ids = PlusIds(100000, 320);
    // Passing no previously known ids lets Union decide alone how much of the catalog to keep.
    const QList<QString> known = NewProductTracker::Union(ids, {});
    Store().Save(Choices(known));

    ASSERT_TRUE(QFileInfo::exists(File()));
    EXPECT_LE(QFileInfo(File()).size(), SettingsStore::MaxSettingsBytes);
    const AppSettings loaded = Store().Load();
    // Equality with Choices(known) means the known list was saved and read back whole. So any
    // trimming to fit the cap already happened in Union, not in Save.
    EXPECT_EQ(loaded, Choices(known));
    ASSERT_FALSE(loaded.KnownProducts.isEmpty());
    const QSet<QString> catalog(ids.cbegin(), ids.cend());
    for (const QString& id : loaded.KnownProducts)
        ASSERT_TRUE(catalog.contains(id));
    // The next refresh of the same catalog keeps the same ids: what was kept stays known.
    EXPECT_EQ(NewProductTracker::Union(ids, loaded.KnownProducts), loaded.KnownProducts);
}

TEST_F(SettingsStoreTest, SkipsOfImmenseIdsNeverPushTheFilePastItsReader)
{
    // The known products at their full share, then skips of ids of a million "+" (six million
    // bytes written each): the oldest skips give way, one that alone is too large is not taken,
    // and every file written reads back with all the choices.
    const QList<QString> known = NewProductTracker::Union(PlusIds(60000, 50), {});
    OrderedMap<QString> skipped;
    // Four skips of about 6 MB written each. Only the newest, index 3, is left after the older
    // ones give way.
    for (int i = 0; i < 4; ++i)
        skipped = SkippedVersions::Skip(skipped, QString(1000000, QLatin1Char('+')) + QString::number(i), QStringLiteral("1.0"));
    ASSERT_EQ(skipped.size(), 1u);
    EXPECT_TRUE(skipped.Find(QString(1000000, QLatin1Char('+')) + QStringLiteral("3")));
    const OrderedMap<QString> tooLarge =
        SkippedVersions::Skip(skipped, QString(SkippedVersions::MaxWrittenBytes / 6, QLatin1Char('+')), QStringLiteral("1.0"));
    EXPECT_EQ(tooLarge, skipped);
    // A short skip still fits beside the large one.
    skipped = SkippedVersions::Skip(skipped, QStringLiteral("the-hall"), QStringLiteral("3.2.0"));
    EXPECT_EQ(skipped.size(), 2u);

    AppSettings settings = Choices(known);
    settings.MacTargetRoot = QString(100000, QLatin1Char('&'));
    settings.SkippedVersions = skipped;
    Store().Save(settings);
    ASSERT_TRUE(QFileInfo::exists(File()));
    EXPECT_LE(QFileInfo(File()).size(), SettingsStore::MaxSettingsBytes);
    EXPECT_EQ(Store().Load(), settings);
}

TEST_F(SettingsStoreTest, ASaveTheReaderWouldRefuseKeepsTheEarlierFile)
{
    Store().Save(Choices({QStringLiteral("the-hall")}));
    const QByteArray earlier = ReadFile();

    // Seven ids of a million "+" each: 42 MB written, over what Load takes.
    AppSettings huge = Choices(PlusIds(7, 1000000));
    // The view differs as well, so a file that was partly replaced would not match `earlier`.
    huge.View = QStringLiteral("Cards");
    Store().Save(huge);

    // Save refuses the whole file rather than trimming it: the earlier bytes stay exactly as they
    // were.
    EXPECT_EQ(ReadFile(), earlier);
    EXPECT_EQ(Store().Load(), Choices({QStringLiteral("the-hall")}));
}

// The written size of a file of Choices() with one id of `pluses` "+" characters.
qint64 FileSizeWithPluses(qsizetype pluses)
{
    // Measured through AppSettingsJson::Write, with no file involved. With 0 pluses this is the
    // base size for one empty id, and each "+" adds six bytes. So (Max − base) / 6 pluses is the
    // largest id that still fits, and one more goes over.
    return AppSettingsJson::Write(Choices({QString(pluses, QLatin1Char('+'))})).size();
}

struct NastyIdsCase {
    const char* Why;
    // The ids are built by a function, so the table stays constant and the large lists are made
    // only when their case runs.
    QList<QString> (*Ids)();
    bool Written;                          // else the earlier file stays
    QList<QString> (*ReadBack)() = nullptr; // when not the ids themselves
};

const NastyIdsCase NastyIdsCases[] = {
    {"every escaped character", [] { return QList<QString>{QStringLiteral("+<>&'`\"\\/"), QString(64, QLatin1Char('+'))}; }, true},
    {"control characters, NUL included",
     [] { return QList<QString>{QString::fromUtf16(u"a\u0000b", 3), QStringLiteral("\x01\x1f\x7f\n\t")}; }, true},
    {"blank ids", [] { return QList<QString>{QString(), QStringLiteral(" "), QStringLiteral("\u2028")}; }, true},
    {"beyond the basic plane", [] { return QList<QString>{QString::fromUtf16(u"\U0001F3B9\U0010FFFF")}; }, true},
    {"lone surrogates become U+FFFD",
     [] { return QList<QString>{QString::fromUtf16(u"\xDC00x", 2), QString::fromUtf16(u"y\xD800", 2)}; }, true,
     [] { return QList<QString>{QStringLiteral("\uFFFDx"), QStringLiteral("y\uFFFD")}; }},
    {"comment and JSON look-alikes",
     [] { return QList<QString>{QStringLiteral("/*"), QStringLiteral("//"), QStringLiteral("\"],\"x\":{")}; }, true},
    {"just at the reader's cap",
     [] { return QList<QString>{QString((SettingsStore::MaxSettingsBytes - FileSizeWithPluses(0)) / 6, QLatin1Char('+'))}; },
     true},
    {"six bytes over the cap",
     [] { return QList<QString>{QString((SettingsStore::MaxSettingsBytes - FileSizeWithPluses(0)) / 6 + 1, QLatin1Char('+'))}; },
     false},
    {"100,000 ids of sixty \"&\": 36 MB written", [] {
         QList<QString> ids;
         // Each id is 60 "&" of six bytes each, plus its digits: 100,000 of them come to about 36
         // MB written.
         for (int i = 0; i < 100000; ++i)
             ids.append(QString(60, QLatin1Char('&')) + QString::number(i));
         return ids;
     }, false},
};

class SettingsNastyIdsCases : public SettingsStoreTest, public ::testing::WithParamInterface<NastyIdsCase> {};

TEST_P(SettingsNastyIdsCases, AWrittenFileAlwaysReadsBack)
{
    const NastyIdsCase& c = GetParam();
    const AppSettings earlier = Choices({QStringLiteral("earlier")});
    // The earlier file is saved first, so that a refused save has something to keep.
    Store().Save(earlier);
    const AppSettings settings = Choices(c.Ids());
    Store().Save(settings);

    // Whether the new settings are written or refused, the file on disk never exceeds the reader's
    // cap.
    EXPECT_LE(QFileInfo(File()).size(), SettingsStore::MaxSettingsBytes) << c.Why;
    AppSettings expected = settings;
    if (c.ReadBack)
        expected.KnownProducts = c.ReadBack();
    const AppSettings loaded = Store().Load();
    if (c.Written)
        EXPECT_TRUE(loaded == expected) << c.Why;
    else
        EXPECT_TRUE(loaded == earlier) << c.Why;
}

INSTANTIATE_TEST_SUITE_P(Cases, SettingsNastyIdsCases, ::testing::ValuesIn(NastyIdsCases),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

} // namespace
