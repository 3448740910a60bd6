// The safe form for names from remote data: one plain file-name component, or nothing.

#include "Services/Common/SafeFileName.h"

#include <gtest/gtest.h>

using namespace Quenmark;

namespace {

// Each name is checked twice. IsPlain must give the expected answer, and JoinInside must return a
// path exactly when IsPlain accepts, so joining never takes a name that the check refuses.
TEST(SafeFileNameTests, AcceptsOnlyOnePlainComponent)
{
    // The refused rows cover separators, drive and stream colons, control characters, trailing
    // dots or spaces, and reserved device names with or without an extension. The accepted rows
    // sit just beside them, such as COM0, COM10 or nul_.
    struct Case {
        const char16_t* Name;
        bool Plain;
    } const cases[] = {
        {u"", false},
        {u".", false},
        {u"..", false},
        {u"a/b", false},
        {u"/abs", false},
        {u"a\\b", false},
        {u"..\\up.exe", false},
        {u"C:setup.exe", false},
        {u"setup.exe:stream", false},
        {u"tab\there", false},
        {u"line\nbreak", false},
        {u"del\u007F", false},
        {u"c1\u0085control", false},     // NEXT LINE, a C1 control character
        {u"c1\u009Fcontrol", false},
        {u"trailing.", false},
        {u"trailing ", false},
        {u"CON", false},
        {u"con", false},
        {u"Con.txt", false},
        {u"nul.txt", false},
        {u"NUL.tar.gz", false},
        {u"prn", false},
        {u"AUX", false},
        {u"COM1", false},
        {u"com9.log", false},
        {u"LPT9", false},
        {u"lpt1.exe", false},
        {u"com\u00B9", false},           // superscript one: reserved on current Windows
        {u"LPT\u00B3.txt", false},
        {u"COM0", true},
        {u"COM10", true},
        {u"LPT", true},
        {u"CONSOLE", true},
        {u"nul_", true},
        {u"setup.exe", true},
        {u"Tide Verb-2.1.0.exe", true},
        {u".hidden", true},
        {u"a..b", true},
        {u" leading space", true},
        {u"caf\u00E9.png", true},
        {u"\u65E5\u672C.pkg", true},
        {u"emoji\U0001F3B9.exe", true},
    };
    for (const Case& c : cases) {
        // The view stops at the literal's first NUL, which is why the embedded-NUL case below
        // passes an explicit length of 9 instead.
        const QString name = QStringView(c.Name).toString();
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(SafeFileName::IsPlain(name), c.Plain);
        EXPECT_EQ(SafeFileName::JoinInside(QStringLiteral("/data/Downloads"), name).has_value(), c.Plain);
    }
    // An embedded NUL counts as a control character, not as the end of the name.
    EXPECT_FALSE(SafeFileName::IsPlain(QStringView(u"nul\0x.exe", 9)));
}

TEST(SafeFileNameTests, JoinsInsideTheFolder)
{
    EXPECT_EQ(SafeFileName::JoinInside(QStringLiteral("/data/Downloads"), u"setup.exe"), QStringLiteral("/data/Downloads/setup.exe"));
    // A trailing slash on the folder gives the same path, with a single separator either way.
    EXPECT_EQ(SafeFileName::JoinInside(QStringLiteral("/data/Downloads/"), u"setup.exe"), QStringLiteral("/data/Downloads/setup.exe"));
    // A name that climbs out of the folder yields no path at all, rather than one outside it.
    EXPECT_EQ(SafeFileName::JoinInside(QStringLiteral("/data/Downloads"), u"../setup.exe"), std::nullopt);
}

} // namespace
