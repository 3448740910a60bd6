/*
 * Tests VersionCompare's Compare and Field against a table of text pairs, expecting up to four
 * dot-separated signed 32-bit fields compared numerically, with missing text, empty fields and
 * unreadable fields all reading as zero. The first test checks each row in both argument orders
 * and against itself, and optionally reads one field of the first text. The second builds every
 * ordered pair of the table's texts and requires Compare to match a field-by-field comparison
 * built from Field. The third checks that string views into a longer buffer are read only up to
 * the view's end.
 */
#include "Services/Status/VersionCompare.h"

#include <gtest/gtest.h>

#include <QString>

#include <optional>
#include <vector>

using namespace Qt::StringLiterals;

using Quenmark::VersionCompare;

namespace {

// One row compares two texts and, where given, reads one field of the first text. std::nullopt
// stands for a missing text.
struct VersionCase {
    // Label handed to SCOPED_TRACE, so a failing row is named in the test output.
    const char* Why;
    std::optional<QString> A;
    std::optional<QString> B;
    // Must be exactly -1, 0 or 1: the second test compares Compare's result with values built only
    // from those three.
    int ExpectedCompare;
    int FieldIndex = -1;             // -1: no field check
    std::int32_t ExpectedField = 0;  // Field(A, FieldIndex)
};

QString S(const char16_t* text)
{
    return QString::fromUtf16(text);
}

// Rows that omit the field check default FieldIndex to -1 and only test the order. For example,
// "1.10" against "1.9" expects 1 and field 1 of "1.10" to read 10, since the fields are compared
// as numbers.
const VersionCase Cases[] = {
    {"missing equals zero", std::nullopt, u"0"_s, 0, 0, 0},
    {"missing is older than 0.0.1", std::nullopt, u"0.0.1"_s, -1},
    {"missing equals empty", std::nullopt, u""_s, 0},
    {"empty reads zero", u""_s, u"0.0.0.0"_s, 0, 0, 0},
    {"fifth field ignored", u"1.2.3.4.5"_s, u"1.2.3.4.9"_s, 0},
    {"numeric, not lexical", u"2"_s, u"1.99.99.99"_s, 1},
    {"1.10 after 1.9", u"1.10"_s, u"1.9"_s, 1, 1, 10},
    {"1.9 before 1.10", u"1.9"_s, u"1.10"_s, -1},
    {"leading zeros", u"1.02"_s, u"1.2"_s, 0, 1, 2},
    {"trailing zero fields", u"1.2"_s, u"1.2.0.0"_s, 0},
    {"ASCII spaces around numbers", u" 1 . 2 . 3 "_s, u"1.2.3"_s, 0, 1, 2},
    {"tab and newline trimmed", u"\t1\n.2"_s, u"1.2"_s, 0, 0, 1},
    {"no-break space trimmed", S(u"\u00A07\u00A0.1"), u"7.1"_s, 0, 0, 7},
    {"em space trimmed", S(u"1.\u20033\u2003"), u"1.3"_s, 0, 1, 3},
    {"empty field is zero", u"1..2"_s, u"1.0.2"_s, 0, 1, 0},
    {"negative field", u"1.-1"_s, u"1.0"_s, -1, 1, -1},
    {"explicit plus", u"+1"_s, u"1"_s, 0, 0, 1},
    {"sign then space is unreadable", u"- 1"_s, u"0"_s, 0, 0, 0},
    {"sign alone is unreadable", u"-.5"_s, u"0.5"_s, 0, 0, 0},
    {"space inside a number is unreadable", u"1 0"_s, u"0"_s, 0, 0, 0},
    {"int32 max", u"2147483647"_s, u"2147483646"_s, 1, 0, 2147483647},
    {"int32 max plus one reads zero", u"2147483648"_s, u"1"_s, -1, 0, 0},
    {"int32 min", u"-2147483648"_s, u"-2147483647"_s, -1, 0, -2147483647 - 1},
    {"below int32 min reads zero", u"-2147483649"_s, u"0"_s, 0, 0, 0},
    {"many leading zeros", u"0000000000000000000042"_s, u"42"_s, 0, 0, 42},
    {"huge number reads zero", u"99999999999999999999999"_s, u"0"_s, 0, 0, 0},
    {"no dot to skip", u"5"_s, u"5.0"_s, 0, 1, 0},
    {"empty field after the dot", u"5."_s, u"5"_s, 0, 1, 0},
    {"third field", u"1.2.3"_s, u"1.2.3.0"_s, 0, 2, 3},
    {"fourth field missing", u"1.2.3"_s, u"1.2.3"_s, 0, 3, 0},
    {"suffix loses its field", u"1.2.3-beta"_s, u"1.2"_s, 0, 2, 0},
    {"suffix is older than next patch", u"1.2.3-beta"_s, u"1.2.1"_s, -1},
    {"leading v loses field 0", u"v1.2"_s, u"0.2"_s, 0, 0, 0},
    {"Arabic-Indic digits are not digits", S(u"\u0661.\u0662"), u"0"_s, 0, 0, 0},
    {"fullwidth digits are not digits", S(u"\uFF11"), u"0"_s, 0, 0, 0},
    {"lone surrogate is unreadable", S(u"\xD800"), u"0"_s, 0, 0, 0},
    {"field index past the end", u"1.2.3.4"_s, u"1.2.3.4"_s, 0, 7, 0},
    {"negative field index", u"9.9"_s, u"9.9"_s, 0, -2, 0},
};

TEST(VersionCompareTests, CasesAndTheirMirrors)
{
    for (const VersionCase& c : Cases) {
        SCOPED_TRACE(c.Why);
        EXPECT_EQ(VersionCompare::Compare(c.A, c.B), c.ExpectedCompare);
        // The order is antisymmetric: swapping the arguments flips the sign.
        EXPECT_EQ(VersionCompare::Compare(c.B, c.A), -c.ExpectedCompare);
        // A text compared with itself must give 0, and this includes a missing text.
        EXPECT_EQ(VersionCompare::Compare(c.A, c.A), 0);
        if (c.FieldIndex != -1) {
            EXPECT_EQ(VersionCompare::Field(c.A, c.FieldIndex), c.ExpectedField);
        }
    }
}

// Compare reads both texts in one pass; it must order exactly as the four fields read one by one.
TEST(VersionCompareTests, CompareAgreesWithFieldByFieldOrder)
{
    // Both sides of every row are collected, duplicates included, so the loops below also pair
    // each text with itself and with equal spellings such as "1.02" and "1.2".
    std::vector<std::optional<QString>> texts;
    for (const VersionCase& c : Cases) {
        texts.push_back(c.A);
        texts.push_back(c.B);
    }
    for (const auto& a : texts) {
        for (const auto& b : texts) {
            int expected = 0;
            // Stops at the first field that differs, as the order requires. For "1.10" against
            // "1.9", field 0 gives 1 and 1, then field 1 gives 10 > 9, so expected becomes 1.
            for (int index = 0; index < 4 && expected == 0; ++index) {
                const std::int32_t x = VersionCompare::Field(a, index);
                const std::int32_t y = VersionCompare::Field(b, index);
                expected = x > y ? 1 : x < y ? -1 : 0;
            }
            // A missing text is labelled "<missing>". The label is converted to std::string
            // because that is what SCOPED_TRACE prints.
            SCOPED_TRACE((a.value_or(u"<missing>"_s) + u" vs "_s + b.value_or(u"<missing>"_s)).toStdString());
            // ASSERT_EQ ends the test at the first mismatch instead of reporting it again for the
            // many pairs that follow.
            ASSERT_EQ(VersionCompare::Compare(a, b), expected);
        }
    }
}

TEST(VersionCompareTests, ReadsSlicesOfLargerTextInPlace)
{
    // Views into a longer buffer: the parser must stop at the view's end, not at the buffer's.
    const QString buffer = u"1.2.3.4999"_s;
    EXPECT_EQ(VersionCompare::Field(QStringView(buffer).first(7), 3), 4);
    EXPECT_EQ(VersionCompare::Compare(QStringView(buffer).first(5), u"1.2.3"_s), 0);
    // A zero-length view reads as zero.
    EXPECT_EQ(VersionCompare::Field(QStringView(buffer).first(0), 0), 0);
}

} // namespace
