// The Wine prefix's registry: the reader of Wine's registry files, the two views of
// HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER, and the prefix's folders.

#include "Platform/KnownFolders.h"
#include "Platform/Linux/WineRegistry.h"
#include "Platform/Linux/WineRegistryFile.h"
#include "Platform/Registry.h"

#include "PlatformTesting.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

using namespace Quenmark::Platform;
using namespace Quenmark::PlatformTesting;
namespace fs = std::filesystem;
using namespace std::string_literals;

namespace {

// The lines Wine writes at the top of a registry file: a version line, a ";;" comment, blank lines
// and an #arch option; tests put them first so parsing starts as it does on a real file.
constexpr const char* Header = "WINE REGISTRY Version 2\n;; All keys relative to REGISTRY\\\\Machine\n\n#arch=win64\n\n";

// A file with one key "Test" holding the given value lines.
WineRegistryFile OneKey(const std::string& valueLines)
{
    // The key line carries a number after its name and a #time line follows, as Wine writes them;
    // the final newline ends the last value line.
    return WineRegistryFile::Parse(std::string(Header) + "[Test] 1797499022\n#time=1dd8e0760b633be\n" + valueLines + "\n");
}

std::optional<std::u16string> ReadTest(const WineRegistryFile& file, std::u16string_view name)
{
    const auto key = file.FindKey(u"Test");
    // A missing key reads as "<no key>", so a failure message tells it apart from a missing value,
    // which is nullopt.
    return key ? file.ReadString(*key, name) : std::optional<std::u16string>(u"<no key>");
}

struct StringCase {
    const char* line;
    std::optional<std::u16string> expected;
};

// Each case is parsed as a file of its own, so one line's result cannot depend on another's; the
// trace names the line of a failing case.
void CheckCases(std::initializer_list<StringCase> cases)
{
    for (const StringCase& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(ReadTest(OneKey(c.line), u"V"), c.expected);
    }
}

TEST(WineRegistryFileTests, StringEscapesAreResolved)
{
    // Raw strings pass each backslash to the parser as written; the two UTF-8 cases use ordinary
    // literals so their bytes reach it unescaped, and the lone 0xFF, not valid UTF-8, becomes
    // U+FFFD.
    CheckCases({
        {R"("V"="C:\\Program Files\\Maker")", u"C:\\Program Files\\Maker"},
        {R"("V"="say \"hi\"")", u"say \"hi\""},
        {R"("V"="a\nb\rc\td")", u"a\nb\rc\td"},
        {R"("V"="\x20ac 5")", u"\u20AC 5"},               // four hex digits: one code unit
        {R"("V"="caf\xe9")", u"caf\u00E9"},               // fewer digits where no hex digit follows
        {R"("V"="\x41g")", u"Ag"},
        {R"("V"="\xd83d\xde00")", u"\U0001F600"},         // a surrogate pair, unit by unit
        {R"("V"="\x")", u"x"},
        {R"("V"="1.0\0junk")", u"1.0"},                   // the string ends at its first NUL
        {R"("V"="\101\]")", u"A]"},                       // octal, and an escaped character as itself
        {"\"V\"=\"na\xC3\xAFve \xF0\x9F\x8E\xB5\"", u"na\u00EFve \U0001F3B5"}, // plain UTF-8
        {"\"V\"=\"bad \xFF byte\"", u"bad \uFFFD byte"},
        {R"("V"="")", u""},
    });
}

TEST(WineRegistryFileTests, OnlyStringKindsAreStrings)
{
    EnvGuard variable("QUENMARK_WINE_TEST_ROOT", "/opt/maker");
    // str(1) is a plain string and str(2) one that expands variables; multi-strings, numbers and
    // raw bytes give nullopt. hex(1) and hex(2) are read as UTF-16 bytes: the text ends at the
    // first NUL, an odd last byte is dropped, as 31,00,32 gives "1", and bytes that are not hex
    // give nullopt.
    CheckCases({
        {R"("V"=str(1):"plain")", u"plain"},
        {R"("V"=str(2):"%QUENMARK_WINE_TEST_ROOT%\\bin")", u"/opt/maker\\bin"},
        {R"("V"=str(7):"a\0b\0")", std::nullopt},               // multi-string
        {R"("V"=dword:0000002a)", std::nullopt},
        {R"("V"=hex:31,00,2e,00,30,00)", std::nullopt},         // raw bytes
        {R"("V"=hex(b):2a,00,00,00,00,00,00,00)", std::nullopt}, // 64-bit number
        // Strings Wine stores as bytes because they lack their NUL or have an odd length.
        {R"("V"=hex(1):31,00,2e,00,30,00)", u"1.0"},
        {R"("V"=hex(1):31,00,2e,00,30,00,00,00,41,00)", u"1.0"},
        {R"("V"=hex(1):31,00,32)", u"1"},
        {R"("V"=hex(2):25,00,51,00,55,00,45,00,4e,00,4d,00,41,00,52,00,4b,00,5f,00,57,00,49,00,4e,00,45,00,5f,00,54,00,45,00,53,00,54,00,5f,00,52,00,4f,00,4f,00,54,00,25,00)",
         u"/opt/maker"},
        {R"("V"=hex(1):zz,00)", std::nullopt},
    });
}

TEST(WineRegistryFileTests, ExpandableStringsExpandLikeWindows)
{
    EnvGuard set("QUENMARK_WINE_TEST_DIR", "/srv/x");
    EnvGuard unset("QUENMARK_WINE_TEST_UNSET", nullptr);
    // A set variable is replaced at each reference, an unset one stays as written with its percent
    // signs, and a lone % or %% is kept. In the last case the unset reference is kept whole, and
    // its closing % is not reused to open %QUENMARK_WINE_TEST_DIR%, so nothing expands.
    CheckCases({
        {R"("V"=str(2):"%QUENMARK_WINE_TEST_DIR%\\a;%QUENMARK_WINE_TEST_DIR%")", u"/srv/x\\a;/srv/x"},
        {R"("V"=str(2):"%QUENMARK_WINE_TEST_UNSET%\\a")", u"%QUENMARK_WINE_TEST_UNSET%\\a"},
        {R"("V"=str(2):"100% sure")", u"100% sure"},
        {R"("V"=str(2):"%%")", u"%%"},
        {R"("V"=str(2):"%QUENMARK_WINE_TEST_UNSET%QUENMARK_WINE_TEST_DIR%")", u"%QUENMARK_WINE_TEST_UNSET%QUENMARK_WINE_TEST_DIR%"},
    });
}

TEST(WineRegistryFileTests, WrappedHexValuesAreOneValue)
{
    // A line ending in a backslash continues a hex list on the next, indented line, with either
    // line ending; the "After" line is read normally, so each continuation ended where it should.
    const auto file = OneKey("\"Bin\"=hex:00,11,22,33,44,55,66,77,88,99,aa,bb,cc,dd,ee,ff,00,11,22,33,44,55,66,\\\n"
                             "  77,88,99,aa,bb,cc,dd,ee,ff,00,11,22,33,44,55,66,77,88,99,aa,bb,cc,dd,ee,\\\n"
                             "  ff\n"
                             "\"Text\"=hex(1):31,00,2e,00,\\\r\n"
                             "  32,00,00,00\r\n"
                             "\"After\"=\"still read\"");
    const auto key = file.FindKey(u"Test");
    ASSERT_TRUE(key);
    // Three values: each wrapped list counts once.
    EXPECT_EQ(file.ValueCount(*key), 3u);
    // Raw bytes count as a value but are not a string.
    EXPECT_EQ(file.ReadString(*key, u"Bin"), std::nullopt);
    // The two halves of the hex(1) list join into one string before its NUL.
    EXPECT_EQ(file.ReadString(*key, u"Text"), u"1.2");
    EXPECT_EQ(file.ReadString(*key, u"After"), u"still read");
}

TEST(WineRegistryFileTests, NamesMatchIgnoringCase)
{
    // The header escapes \xc9 and \xe9 (É and é), and the value name \x416\x430 is Ж and а; the
    // lookups use other cases of the same letters, including Cyrillic А for а.
    const auto file = WineRegistryFile::Parse(std::string(Header)
                                              + "[Software\\\\Maker\\\\\\xc9t\\xe9] 1\n"
                                                "\"DisplayVersion\"=\"1.0\"\n"
                                                "\"\\x416\\x430\"=\"cyrillic\"\n");
    for (const std::u16string_view path : {u"Software\\Maker\\\u00C9t\u00E9", u"SOFTWARE\\MAKER\\\u00C9T\u00C9",
                                           u"software\\maker\\\u00E9t\u00E9"}) {
        const auto key = file.FindKey(path);
        ASSERT_TRUE(key);
        EXPECT_EQ(file.ReadString(*key, u"displayversion"), u"1.0");
        EXPECT_EQ(file.ReadString(*key, u"DISPLAYVERSION"), u"1.0");
        EXPECT_EQ(file.ReadString(*key, u"\u0416\u0410"), u"cyrillic");
    }
    // Keys that only lead to other keys exist as well.
    EXPECT_TRUE(file.FindKey(u"SOFTWARE"));
    EXPECT_TRUE(file.FindKey(u"software\\maker"));
    // Only whole names match: Mak is not Maker, and plain E does not match É.
    EXPECT_FALSE(file.FindKey(u"Software\\Mak"));
    EXPECT_FALSE(file.FindKey(u"Software\\Maker\\Ete"));
}

TEST(WineRegistryFileTests, DefaultValueAndValueCount)
{
    const auto file = OneKey("@=\"default\"\n"
                             "\"Number\"=dword:00000001\n"
                             "\"name\"=\"first\"\n"
                             "\"NAME\"=\"second\"\n"
                             "\"Multi\"=str(7):\"a\\0\"");
    const auto key = file.FindKey(u"Test");
    ASSERT_TRUE(key);
    // An @ line sets the default value, read with the empty name.
    EXPECT_EQ(file.ReadString(*key, u""), u"default");
    EXPECT_EQ(file.ReadString(*key, u"Name"), u"second"); // the later of two equal names wins
    EXPECT_EQ(file.ValueCount(*key), 4u);                 // values of every kind, each name once

    // A key with only a #time line exists with no values, and having no default value it reads
    // nullopt for the empty name.
    const auto empty = WineRegistryFile::Parse("[Empty] 1\n#time=1\n[Other] 2\n\"A\"=\"1\"\n");
    ASSERT_TRUE(empty.FindKey(u"Empty"));
    EXPECT_EQ(empty.ValueCount(*empty.FindKey(u"Empty")), 0u);
    EXPECT_EQ(empty.ReadString(*empty.FindKey(u"Empty"), u""), std::nullopt);
}

TEST(WineRegistryFileTests, AKeyRepeatedLaterKeepsAllItsValues)
{
    // [a] repeats [A] in another case, after [B]; its values join those of A.
    const auto file = WineRegistryFile::Parse("[A] 1\n\"One\"=\"1\"\n[B] 1\n\"X\"=\"x\"\n[a] 2\n\"Two\"=\"2\"\n");
    const auto a = file.FindKey(u"A");
    ASSERT_TRUE(a);
    EXPECT_EQ(file.ReadString(*a, u"One"), u"1");
    EXPECT_EQ(file.ReadString(*a, u"Two"), u"2");
    EXPECT_EQ(file.ValueCount(*a), 2u);
    EXPECT_EQ(file.ReadString(*file.FindKey(u"B"), u"x"), u"x");
}

TEST(WineRegistryFileTests, MalformedLinesAreSkipped)
{
    // The s suffix makes a std::string of the whole literal; without it the text would end at the
    // embedded \x00.
    const auto file = WineRegistryFile::Parse("\"Orphan\"=\"before any key\"\n"
                                              "garbage line\n"
                                              "[Good] 1\n"
                                              "\"Unterminated\"=\"no closing quote\n"
                                              "\"NoEquals\" \"x\"\n"
                                              "\"Unknown\"=blob:12\n"
                                              "\"BadDword\"=dword:\n"
                                              "\"BadStr\"=str(x):\"a\"\n"
                                              "\"Kept\"=\"yes\"\n"
                                              "[Broken\\\\Header\n"
                                              "\"Lost\"=\"belongs to no key\"\n"
                                              "\xFF\xFE\x00\x01\n"
                                              "[Next] 3\n"
                                              "  \"Indented\" = \"ok\"\r\n"s);
    const auto good = file.FindKey(u"Good");
    ASSERT_TRUE(good);
    // Only Kept remains: lines with no closing quote, no "=", an unknown kind, an empty dword or a
    // non-numeric str(...) are dropped, and Lost, after a header with no closing bracket, is not
    // given to Good.
    EXPECT_EQ(file.ValueCount(*good), 1u);
    EXPECT_EQ(file.ReadString(*good, u"Kept"), u"yes");
    EXPECT_EQ(file.ReadString(*good, u"Lost"), std::nullopt);
    EXPECT_FALSE(file.FindKey(u"Broken"));
    // The root, reached by the empty path, did not take Orphan, which came before any key.
    EXPECT_EQ(file.ValueCount(*file.FindKey(u"")), 0u);
    ASSERT_TRUE(file.FindKey(u"Next"));
    EXPECT_EQ(file.ReadString(*file.FindKey(u"Next"), u"Indented"), u"ok");
}

TEST(WineRegistryFileTests, MissingOrEmptyFileIsAnEmptyHive)
{
    TempDir dir;
    for (const auto& file : {WineRegistryFile::Load((dir.Path() / "missing.reg").string()),
                             WineRegistryFile::Load(dir.Path().string()), // a folder cannot be read as a file
                             WineRegistryFile::Parse("")}) {
        // One key: the root, found by the empty path.
        EXPECT_EQ(file.KeyCount(), 1u);
        EXPECT_TRUE(file.FindKey(u""));
        EXPECT_FALSE(file.FindKey(u"Software"));
    }
}

TEST(WineRegistryFileTests, ManyKeysAreAllFound)
{
    std::string text = Header;
    constexpr int Count = 4000;
    for (int i = 0; i < Count; ++i) {
        text += "[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Uninstall\\\\Product" + std::to_string(i)
                + "_is1] 1797499022\n#time=1dd8e0760b633be\n\"DisplayName\"=\"Product " + std::to_string(i)
                + "\"\n\"DisplayVersion\"=\"1.0." + std::to_string(i) + "\"\n\"EstimatedSize\"=dword:00001000\n"
                + "\"Blob\"=hex:00,11,22,33,44,55,66,77,88,99,aa,bb,cc,dd,ee,ff,00,11,22,33,44,55,66,\\\n  77,88\n\n";
    }
    const auto file = WineRegistryFile::Parse(std::move(text));
    for (int i = 0; i < Count; ++i) {
        // The path is looked up in other cases than written; each ASCII character is widened one
        // to one into UTF-16.
        const std::string id = "software\\microsoft\\windows\\currentversion\\uninstall\\PRODUCT" + std::to_string(i) + "_IS1";
        const auto key = file.FindKey(std::u16string(id.begin(), id.end()));
        ASSERT_TRUE(key) << id;
        const std::string version = "1.0." + std::to_string(i);
        EXPECT_EQ(file.ReadString(*key, u"DisplayVersion"), std::u16string(version.begin(), version.end()));
        // Four values: DisplayName, DisplayVersion, EstimatedSize, and Blob counted once though it
        // spans two lines.
        EXPECT_EQ(file.ValueCount(*key), 4u);
    }
}

// A prefix with both hives written in Wine's format.
class WinePrefixTests : public ::testing::Test {
protected:
    void SetUp() override
    {
        // system.reg holds Maker\Both in both views with different values, a key only under
        // Wow6432Node, and System\Setup outside Software; user.reg names a user in its header.
        WriteFile(m_dir.Path() / "system.reg",
                  std::string(Header)
                      + "[Software\\\\Maker\\\\Both] 1\n\"Where\"=\"64-bit\"\n"
                        "[Software\\\\Wow6432Node\\\\Maker\\\\Both] 1\n\"Where\"=\"32-bit\"\n"
                        "[Software\\\\Wow6432Node\\\\Maker\\\\Only32] 1\n\"Where\"=\"32-bit only\"\n"
                        "[System\\\\Setup] 1\n\"Where\"=\"not redirected\"\n");
        WriteFile(m_dir.Path() / "user.reg",
                  "WINE REGISTRY Version 2\n;; All keys relative to REGISTRY\\\\User\\\\S-1-5-21-0-0-0-1000\n\n"
                  "[Software\\\\Maker\\\\Both] 1\n\"Where\"=\"user\"\n");
    }

    static std::optional<std::u16string> Read(Registry& registry, RegistryHive hive, RegistryView view,
                                              std::u16string_view path)
    {
        // Each step checks the one before, so a missing root or key gives nullopt.
        const auto root = registry.OpenRoot(hive, view);
        const auto key = root ? root->OpenSubKey(path) : nullptr;
        return key ? key->ReadString(u"Where") : std::nullopt;
    }

    TempDir m_dir;
};

TEST_F(WinePrefixTests, ViewsAndHivesReadTheirOwnKeys)
{
    WineRegistry registry(m_dir.Path().string());
    using H = RegistryHive;
    using V = RegistryView;
    // In the 32-bit view Software\X reads Software\Wow6432Node\X, the 64-bit view reads it as
    // written, and Default reads as the 64-bit view here. A path naming Wow6432Node reaches it in
    // either view, System is not redirected, one trailing backslash is accepted, an empty name
    // between two backslashes finds nothing, and CurrentUser reads the same in both views.
    struct Case {
        H hive;
        V view;
        std::u16string_view path;
        std::optional<std::u16string> expected;
    } const cases[] = {
        {H::LocalMachine, V::Registry64, u"SOFTWARE\\Maker\\Both", u"64-bit"},
        {H::LocalMachine, V::Default, u"software\\maker\\both", u"64-bit"},
        {H::LocalMachine, V::Registry32, u"SOFTWARE\\Maker\\Both", u"32-bit"},
        {H::LocalMachine, V::Registry32, u"SOFTWARE\\Maker\\Only32", u"32-bit only"},
        {H::LocalMachine, V::Registry64, u"SOFTWARE\\Maker\\Only32", std::nullopt},
        {H::LocalMachine, V::Registry64, u"SOFTWARE\\Wow6432Node\\Maker\\Only32", u"32-bit only"},
        {H::LocalMachine, V::Registry32, u"SOFTWARE\\Wow6432Node\\Maker\\Only32", u"32-bit only"},
        {H::LocalMachine, V::Registry32, u"SYSTEM\\Setup", u"not redirected"},
        {H::LocalMachine, V::Registry64, u"SOFTWARE\\Maker\\Both\\", u"64-bit"},
        {H::LocalMachine, V::Registry64, u"SOFTWARE\\\\Maker\\Both", std::nullopt},
        {H::CurrentUser, V::Default, u"Software\\Maker\\Both", u"user"},
        {H::CurrentUser, V::Registry32, u"Software\\Maker\\Both", u"user"},
    };
    for (const Case& c : cases) {
        // The view appears in the trace as its number.
        SCOPED_TRACE(std::string(c.path.begin(), c.path.end()) + " view " + std::to_string(static_cast<int>(c.view)));
        EXPECT_EQ(Read(registry, c.hive, c.view, c.path), c.expected);
    }

    // Opening step by step lands on the same keys as opening the whole path.
    const auto software32 = registry.OpenRoot(H::LocalMachine, V::Registry32)->OpenSubKey(u"Software");
    ASSERT_TRUE(software32);
    const auto both32 = software32->OpenSubKey(u"Maker")->OpenSubKey(u"Both");
    ASSERT_TRUE(both32);
    EXPECT_EQ(both32->ReadString(u"where"), u"32-bit");
    EXPECT_EQ(both32->ValueCount(), 1u);
}

TEST_F(WinePrefixTests, FilesAreReadOncePerRegistry)
{
    EnvGuard prefix("WINEPREFIX", m_dir.Path().c_str());
    const auto registry = CreateSystemRegistry();
    // CreateSystemRegistry takes the prefix from WINEPREFIX.
    EXPECT_EQ(Read(*registry, RegistryHive::LocalMachine, RegistryView::Registry64, u"Software\\Maker\\Both"), u"64-bit");

    WriteFile(m_dir.Path() / "system.reg", "[Software\\\\Maker\\\\Both] 1\n\"Where\"=\"changed\"\n");
    // Rewriting system.reg does not change a registry already made: it keeps what it read.
    EXPECT_EQ(Read(*registry, RegistryHive::LocalMachine, RegistryView::Registry64, u"Software\\Maker\\Both"), u"64-bit");
    // A new registry reads the file again and sees "changed".
    EXPECT_EQ(Read(*CreateSystemRegistry(), RegistryHive::LocalMachine, RegistryView::Registry64, u"Software\\Maker\\Both"),
              u"changed");

    // Keys outlive their registry.
    auto key = CreateSystemRegistry()->OpenRoot(RegistryHive::CurrentUser, RegistryView::Default)->OpenSubKey(u"Software\\Maker\\Both");
    ASSERT_TRUE(key);
    EXPECT_EQ(key->ReadString(u"Where"), u"user");
}

TEST_F(WinePrefixTests, MissingPrefixIsAnEmptyRegistry)
{
    EnvGuard prefix("WINEPREFIX", (m_dir.Path() / "no-such-prefix").c_str());
    const auto registry = CreateSystemRegistry();
    // A prefix that does not exist still gives both roots, with no subkeys and no values.
    for (const RegistryHive hive : {RegistryHive::LocalMachine, RegistryHive::CurrentUser}) {
        const auto root = registry->OpenRoot(hive, RegistryView::Registry64);
        ASSERT_TRUE(root);
        EXPECT_FALSE(root->OpenSubKey(u"Software"));
        EXPECT_EQ(root->ValueCount(), 0u);
    }
}

TEST_F(WinePrefixTests, FoldersMapIntoThePrefix)
{
    const std::string prefix = m_dir.Path().string();
    EnvGuard variable("WINEPREFIX", prefix.c_str());
    EXPECT_EQ(CommonProgramFilesFolder(), prefix + "/drive_c/Program Files/Common Files");

    // Without dosdevices, C: is drive_c; other drives still go through dosdevices.
    EXPECT_EQ(ToLocalPath(u"C:\\Program Files\\Common Files"), prefix + "/drive_c/Program Files/Common Files");
    EXPECT_EQ(ToLocalPath(u"c:"), prefix + "/drive_c");
    // The drive letter is lowered, D: becoming dosdevices/d:, and backslashes become slashes.
    EXPECT_EQ(ToLocalPath(u"D:\\Music\\VST3"), prefix + "/dosdevices/d:/Music/VST3");

    fs::create_directories(m_dir.Path() / "dosdevices");
    // The link's target is relative, resolved from inside dosdevices to the prefix's drive_c.
    fs::create_directory_symlink("../drive_c", m_dir.Path() / "dosdevices" / "c:");
    fs::create_directories(m_dir.Path() / "drive_c");
    // Now that dosdevices exists, C: goes through it too; É is written as its UTF-8 bytes.
    EXPECT_EQ(ToLocalPath(u"C:\\Common\u00C9\\x"), prefix + "/dosdevices/c:/Common\xC3\x89/x");
    // A drive with no backslash after the colon still maps under that drive.
    EXPECT_EQ(ToLocalPath(u"c:Relative"), prefix + "/dosdevices/c:/Relative");

    // Paths that name no drive only have their separators changed.
    EXPECT_EQ(ToLocalPath(u"/home/user/vst"), "/home/user/vst");
    EXPECT_EQ(ToLocalPath(u"Relative\\Folder"), "Relative/Folder");
    EXPECT_EQ(ToLocalPath(u""), "");
}

TEST_F(WinePrefixTests, PrefixDefaultsToDotWineInHome)
{
    // With WINEPREFIX unset, the prefix is .wine under HOME.
    EnvGuard prefix("WINEPREFIX", nullptr);
    EnvGuard home("HOME", m_dir.Path().c_str());
    EXPECT_EQ(CommonProgramFilesFolder(), m_dir.Path().string() + "/.wine/drive_c/Program Files/Common Files");
    EXPECT_EQ(ToLocalPath(u"C:\\x"), m_dir.Path().string() + "/.wine/drive_c/x");
}

} // namespace
