// ASCII-only letter case, and blank texts: the text rules every service shares.

#include "Services/Common/Ascii.h"
#include "Services/Common/Blank.h"

#include <gtest/gtest.h>

using namespace Quenmark;

namespace {

TEST(AsciiTests, ComparesAsciiLettersWithoutCaseAndNothingElse)
{
    // Each row is checked in both argument orders, so the comparison must be symmetric. The false
    // rows pair a non-ASCII character with the ASCII text it resembles, or folds to under Unicode
    // rules.
    struct Case {
        const char16_t* A;
        const char16_t* B;
        bool Equal;
    } const cases[] = {
        {u".exe", u".EXE", true},
        {u".Pkg", u".pKG", true},
        {u"", u"", true},
        {u".pkg", u".pk", false},
        {u".p\u212Ag", u".pkg", false},  // KELVIN SIGN folds to "k" under Unicode rules
        {u"\u0130", u"i", false},        // LATIN CAPITAL LETTER I WITH DOT ABOVE
        {u"stra\u00DFe", u"STRASSE", false},
        {u"\u00C9", u"\u00E9", false},   // letters beyond ASCII keep their case
        {u"[", u"{", false},             // neighbours of the letter ranges
        {u"@", u"`", false},
    };
    for (const Case& c : cases) {
        // The trace names the pair in UTF-8, so a failure shows which row broke.
        SCOPED_TRACE(QStringView(c.A).toString().toStdString() + " / " + QStringView(c.B).toString().toStdString());
        EXPECT_EQ(Ascii::EqualsIgnoreCase(QStringView(c.A), QStringView(c.B)), c.Equal);
        EXPECT_EQ(Ascii::EqualsIgnoreCase(QStringView(c.B), QStringView(c.A)), c.Equal);
    }
    // The byte-view overload keeps the same rule: ASCII letters fold, and non-ASCII bytes on one
    // side never equal an ASCII letter on the other.
    EXPECT_TRUE(Ascii::EqualsIgnoreCase(QByteArrayView("Products"), QByteArrayView("PRODUCTS")));
    EXPECT_FALSE(Ascii::EqualsIgnoreCase(QByteArrayView("\xE2\x84\xAA"), QByteArrayView("k")));
}

TEST(AsciiTests, PrefixesSuffixesAndLowerCase)
{
    EXPECT_TRUE(Ascii::EndsWithIgnoreCase(u"Setup.EXE", u".exe"));
    EXPECT_FALSE(Ascii::EndsWithIgnoreCase(u"setup.p\u212Ag", u".pkg"));
    // A text shorter than the suffix gives false.
    EXPECT_FALSE(Ascii::EndsWithIgnoreCase(u"exe", u".exe"));
    EXPECT_TRUE(Ascii::StartsWithIgnoreCase(u"HTTPS://site", u"https:"));
    EXPECT_FALSE(Ascii::StartsWithIgnoreCase(u"ht", u"https:"));
    EXPECT_TRUE(Ascii::StartsWithIgnoreCase(QByteArrayView("FILE:/x"), QByteArrayView("file:")));
    // Only A to Z change: "AbC" becomes "abc", while the accented capital and the sign stay as
    // they are.
    EXPECT_EQ(Ascii::ToLower(QStringView(u"AbC\u00C9\u212A")), QStringView(u"abc\u00C9\u212A").toString());
}

TEST(AsciiTests, BlankTexts)
{
    // An absent optional and a null QString both count as blank.
    EXPECT_TRUE(Blank::IsBlank(std::optional<QString>()));
    EXPECT_TRUE(Blank::IsBlank(QString()));
    // Blank covers Unicode white space and not just ASCII: here the no-break space, em space and
    // ideographic space.
    EXPECT_TRUE(Blank::IsBlank(QStringView(u" \t\r\n\u00A0\u2003\u3000")));
    EXPECT_FALSE(Blank::IsBlank(QStringView(u" x ")));
    EXPECT_FALSE(Blank::IsBlank(QStringView(u"\uFEFF"))); // a format character, not white space
    // The same white space is trimmed from both ends. The result is nullopt when nothing is left
    // or nothing was given.
    EXPECT_EQ(Blank::TrimmedOrAbsent(QStringView(u"\u2003 1.4.0 \t").toString()), QStringLiteral("1.4.0"));
    EXPECT_EQ(Blank::TrimmedOrAbsent(QStringLiteral("  ")), std::nullopt);
    EXPECT_EQ(Blank::TrimmedOrAbsent(std::nullopt), std::nullopt);
}

} // namespace
