/*
 * Checks DescriptionFormatter::Format in two ways: a table of hand-picked cases, each run as its
 * own parameterised test against an exact list of plain and name parts, and seeded random inputs
 * whose parts must equal those of Quenmark::Reference::Format. The Generator builds texts from a
 * fixed set of pieces, and names that tend to hit the text, overlap each other, repeat or be
 * blank. When an output differs from the reference, SameAsReference reports the text and names
 * with escaped code units so the input can be rebuilt as a table case. PrintTo makes gtest show
 * each part as name or plain with its text.
 */
#include "Services/Description/DescriptionFormatter.h"
#include "Services/Description/DescriptionFormatterReference.h"

#include <gtest/gtest.h>

#include <QList>
#include <QString>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <optional>
#include <ostream>
#include <random>

using Quenmark::DescriptionFormatter;
using Quenmark::DescriptionPart;
using namespace Qt::StringLiterals;

namespace Quenmark {
// gtest finds this printer by argument-dependent lookup, so it must sit in namespace Quenmark
// beside DescriptionPart; without it, failures would show parts as raw bytes.
void PrintTo(const DescriptionPart& part, std::ostream* out)
{
    *out << (part.IsProductName ? "name \"" : "plain \"") << part.Text.toStdString() << '"';
}
} // namespace Quenmark

namespace {

DescriptionPart Plain(const QString& text) { return {text, false}; }
DescriptionPart Name(const QString& text) { return {text, true}; }

// The one no-break space that stands in a name part in place of the space after a leading "The ",
// as in "The" + Nbsp + "Orchard".
const QString Nbsp = QStringLiteral("\u00A0");

// Why is printed when the case fails, and Text may be nullopt to stand for a missing description,
// which must give no parts at all.
struct FormatCase {
    const char* Why;
    std::optional<QString> Text;
    QList<QString> Names;
    QList<DescriptionPart> Expected;
};

// Traced through the reference for the longest-match row: the names are sorted by length, so at
// position 4 "The Orchard" (11 units) is tried before "Orchard" (7), matches, and the scan jumps
// to 15, so "Orchard" is never tried inside it.
const FormatCase Cases[] = {
    {"no description", std::nullopt, {u"Orchard"_s}, {}},
    {"empty description", u""_s, {u"Orchard"_s}, {}},
    {"white space only is one plain part", u" \t "_s, {u"Orchard"_s}, {Plain(u" \t "_s)}},
    {"no names", u"Try it"_s, {}, {Plain(u"Try it"_s)}},
    {"the longest match wins, the shorter is not searched inside it",
     u"Try The Orchard today"_s, {u"Orchard"_s, u"The Orchard"_s},
     {Plain(u"Try "_s), Name(u"The"_s + Nbsp + u"Orchard"_s), Plain(u" today"_s)}},
    {"a name inside a longer word is not matched", u"Orchardist"_s, {u"Orchard"_s}, {Plain(u"Orchardist"_s)}},
    {"a digit after the name joins the word", u"Orchard2"_s, {u"Orchard"_s}, {Plain(u"Orchard2"_s)}},
    {"a letter before the name joins the word", u"xOrchard"_s, {u"Orchard"_s}, {Plain(u"xOrchard"_s)}},
    {"a non-ASCII letter before the name joins the word", u"\u00e9Orchard"_s, {u"Orchard"_s},
     {Plain(u"\u00e9Orchard"_s)}},
    {"punctuation on both sides", u"(Orchard)"_s, {u"Orchard"_s},
     {Plain(u"("_s), Name(u"Orchard"_s), Plain(u")"_s)}},
    {"apostrophe and s after the name", u"Orchard's sound"_s, {u"Orchard"_s},
     {Name(u"Orchard"_s), Plain(u"'s sound"_s)}},
    {"full stop after the name", u"Use Orchard."_s, {u"Orchard"_s},
     {Plain(u"Use "_s), Name(u"Orchard"_s), Plain(u"."_s)}},
    {"hyphen is a boundary", u"Orchard-like"_s, {u"Orchard"_s}, {Name(u"Orchard"_s), Plain(u"-like"_s)}},
    {"underscore is a boundary", u"x_Orchard_2"_s, {u"Orchard"_s},
     {Plain(u"x_"_s), Name(u"Orchard"_s), Plain(u"_2"_s)}},
    {"a combining mark is a boundary", u"Orchard\u0301"_s, {u"Orchard"_s},
     {Name(u"Orchard"_s), Plain(u"\u0301"_s)}},
    {"a letter-like number is a boundary", u"Orchard\u2163"_s, {u"Orchard"_s},
     {Name(u"Orchard"_s), Plain(u"\u2163"_s)}},
    {"letter case differs: no match", u"the orchard"_s, {u"The Orchard"_s}, {Plain(u"the orchard"_s)}},
    {"the text is exactly a name", u"Orchard"_s, {u"Orchard"_s}, {Name(u"Orchard"_s)}},
    {"duplicate candidates count once", u"Orchard"_s, {u"Orchard"_s, u"Orchard"_s}, {Name(u"Orchard"_s)}},
    {"a name twice, with the text between as its own part", u"Orchard and Orchard"_s, {u"Orchard"_s},
     {Name(u"Orchard"_s), Plain(u" and "_s), Name(u"Orchard"_s)}},
    {"adjacent names without text between", u"Orchard,Hall"_s, {u"Hall"_s, u"Orchard"_s},
     {Name(u"Orchard"_s), Plain(u","_s), Name(u"Hall"_s)}},
    {"blank names are ignored", u"a  b"_s, {u""_s, u" "_s, u"\u00A0"_s}, {Plain(u"a  b"_s)}},
    {"a name running past the end does not match", u"The Orch"_s, {u"The Orchard"_s}, {Plain(u"The Orch"_s)}},
    {"longest first, whatever the order of the names", u"ab cd"_s, {u"cd"_s, u"ab"_s, u"ab cd"_s},
     {Name(u"ab cd"_s)}},
    {"overlap: the match that starts first wins", u"Red Hall Room"_s, {u"Hall Room"_s, u"Red Hall"_s},
     {Name(u"Red Hall"_s), Plain(u" Room"_s)}},
    {"only the first space after The changes", u"The Big Room"_s, {u"The Big Room"_s},
     {Name(u"The"_s + Nbsp + u"Big Room"_s)}},
    {"\"The \" alone becomes The and a no-break space", u"The "_s, {u"The "_s}, {Name(u"The"_s + Nbsp)}},
    {"\"The\" without a space is unchanged", u"Theory"_s, {u"Theory"_s}, {Name(u"Theory"_s)}},
    {"\"the \" in small letters is unchanged", u"the hall"_s, {u"the hall"_s}, {Name(u"the hall"_s)}},
    {"a name shorter than 4 characters is unchanged", u"Ox"_s, {u"Ox"_s}, {Name(u"Ox"_s)}},
    {"a surrogate pair beside the name is a boundary", QString::fromUtf16(u"\U0001F600Orchard"), {u"Orchard"_s},
     {Plain(QString::fromUtf16(u"\U0001F600")), Name(u"Orchard"_s)}},
    {"the longer name fails its end boundary, the shorter one matches", u"Orchard Proton"_s,
     {u"Orchard Pro"_s, u"Orchard"_s}, {Name(u"Orchard"_s), Plain(u" Proton"_s)}},
    {"a name ending in punctuation still needs a boundary after it", u"Orchard.x Orchard. x"_s, {u"Orchard."_s},
     {Plain(u"Orchard.x "_s), Name(u"Orchard."_s), Plain(u" x"_s)}},
    {"a name beginning with punctuation still needs a boundary before it", u"x(Orchard) (Orchard)"_s,
     {u"(Orchard)"_s}, {Plain(u"x(Orchard) "_s), Name(u"(Orchard)"_s)}},
    {"a name that ends another name is found where the longer one is not", u"Big Hall and Hall"_s,
     {u"The Big Hall"_s, u"Hall"_s}, {Plain(u"Big "_s), Name(u"Hall"_s), Plain(u" and "_s), Name(u"Hall"_s)}},
    {"a match found after a false start of a longer name", u"ab ab ab c"_s, {u"ab ab c"_s, u"ab c"_s},
     {Plain(u"ab "_s), Name(u"ab ab c"_s)}},
    {"a lone surrogate is matched unit by unit", QString::fromUtf16(u" \U0001F600"),
     {QString(QChar(0xD83D))}, {Plain(u" "_s), Name(QString(QChar(0xD83D))), Plain(QString(QChar(0xDE00)))}},
    {"a name with spaces around it", u"a  Orchard  b"_s, {u" Orchard "_s},
     {Plain(u"a "_s), Name(u" Orchard "_s), Plain(u" b"_s)}},
};

class DescriptionFormatterCases : public ::testing::TestWithParam<FormatCase> {};

TEST_P(DescriptionFormatterCases, Format)
{
    const FormatCase& c = GetParam();
    // The whole part list is compared at once, so a split in the wrong place, a missing empty part
    // or a wrong IsProductName flag all fail here.
    EXPECT_EQ(DescriptionFormatter::Format(c.Text, c.Names), c.Expected) << c.Why;
}

// Each instance is named case0, case1 and so on by its index in Cases, because gtest test names
// must be identifiers and the Why strings hold spaces and quotes.
INSTANTIATE_TEST_SUITE_P(Cases, DescriptionFormatterCases, ::testing::ValuesIn(Cases),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

// ---- the same parts as the scan that compares every name at every position ---------------------

// Pieces that texts and names are made of: letters of every word category, digits, the kinds of
// boundary (space, punctuation, no-break space, a combining mark, a letter-like number), "The ",
// a surrogate pair and lone surrogate halves, and U+0000.
const QString Pieces[] = {
    u"a"_s, u"b"_s, u"ab"_s, u"T"_s, u"The "_s, u"he"_s, u"1"_s, u" "_s, u"  "_s, u"."_s, u"'"_s, u"-"_s,
    u"("_s, u")"_s, u"_"_s, u"\t"_s, u"\u00A0"_s, u"\u00e9"_s, u"\u0301"_s, u"\u2163"_s, u"\u02B0"_s, u"\u01C5"_s,
    u"\u4E00"_s, QString::fromUtf16(u"\U0001F600"), QString(QChar(0xD83D)), QString(QChar(0xDE00)),
    QString(QChar(0)),
};

// A fixed-seed generator, so that a failure is found again on every run and every machine.
class Generator {
public:
    explicit Generator(std::uint32_t seed) : m_random(seed) {}

    // Gives a value in [0, bound), or 0 when bound is zero or negative, which avoids a modulo by
    // zero; Below(1) is always 0.
    qsizetype Below(qsizetype bound) { return bound <= 0 ? 0 : qsizetype(m_random() % std::uint32_t(bound)); }

    QString Pieced(qsizetype maxPieces)
    {
        QString text;
        // Between 0 and maxPieces pieces, so an empty text can come out; pieces can be several
        // units long, so Pieced(3) may reach 12 units with three copies of "The ".
        for (qsizetype n = Below(maxPieces + 1); n > 0; --n)
            text += Pieces[Below(std::size(Pieces))];
        return text;
    }

    // Names likely to meet the text and each other: pieces of the text, made-up names, blank
    // names, names listed twice, and names that extend or cut an earlier one.
    QList<QString> Names(const QString& text, qsizetype maxNames)
    {
        QList<QString> names;
        for (qsizetype n = Below(maxNames + 1); n > 0; --n) {
            // Cases 0 and 1 share one branch, making slices of the text the likeliest kind; 4 and
            // 5 both fall to the default.
            switch (Below(6)) {
            case 0:
            case 1: {
                if (text.isEmpty())
                    break;
                const qsizetype from = Below(text.size());
                // The slice starts inside the text and is 1 to min(remaining, 40) units long, so
                // it never runs past the end: with 10 units and from 7, Below(3) + 1 gives 1 to 3.
                // A slice may split a surrogate pair.
                names.append(text.sliced(from, Below(std::min<qsizetype>(text.size() - from, 40)) + 1));
                break;
            }
            case 2:
                names.append(Pieced(4));
                break;
            case 3: {
                // Every one of these is blank, so the reference drops each of them; QString() also
                // covers a null string.
                static const QString blanks[] = {QString(), u" "_s, u"\t "_s, u"\u00A0"_s};
                names.append(blanks[Below(std::size(blanks))]);
                break;
            }
            default:
                // With no earlier name to build on, a fresh name made of pieces is added instead.
                if (names.isEmpty()) {
                    names.append(Pieced(3));
                } else {
                    const QString earlier = names[Below(names.size())];
                    const qsizetype kind = Below(3);
                    // Kind 0 lists a name twice, kind 1 extends it by one piece, and kind 2 keeps
                    // a prefix of 0 to size units, which may be empty.
                    names.append(kind == 0   ? earlier
                                 : kind == 1 ? earlier + Pieces[Below(std::size(Pieces))]
                                             : earlier.first(Below(earlier.size() + 1)));
                }
            }
        }
        return names;
    }

private:
    std::mt19937 m_random;
};

// At most 200 code units, each printable ASCII one as it is and the rest as \\uXXXX.
QString Escaped(const QString& text)
{
    QString shown;
    // Only the first 200 units are shown, so long texts don't flood the failure message; the
    // ellipsis after the closing quote marks the cut.
    for (QChar c : text.first(std::min<qsizetype>(text.size(), 200)))
        shown += c.unicode() >= 0x20 && c.unicode() < 0x7F ? QString(c)
                                                           : u"\\u"_s + QString::number(c.unicode(), 16).rightJustified(4, u'0');
    return u'"' + shown + (text.size() > 200 ? u"\"…"_s : u"\""_s);
}

::testing::AssertionResult SameAsReference(const QString& text, const QList<QString>& names)
{
    // Both formatters get the same text and names, converted to std::optional<QString> on the way
    // in.
    if (DescriptionFormatter::Format(text, names) == Quenmark::Reference::Format(text, names))
        return ::testing::AssertionSuccess();
    auto failure = ::testing::AssertionFailure();
    failure << "text " << Escaped(text).toStdString() << ", names";
    for (const QString& name : names)
        failure << ' ' << Escaped(name).toStdString();
    return failure;
}

TEST(DescriptionFormatterSameness, ManyShortTextsWithFewNames)
{
    Generator generate(20261217);
    for (int round = 0; round < 30000; ++round) {
        const QString text = generate.Pieced(24);
        // ASSERT_TRUE stops at the first mismatch, so the round and input are reported once rather
        // than in a long run of failures.
        ASSERT_TRUE(SameAsReference(text, generate.Names(text, 8))) << "round " << round;
    }
}

TEST(DescriptionFormatterSameness, LongTextsWithManyNames)
{
    Generator generate(42);
    for (int round = 0; round < 40; ++round) {
        // Up to 3000 pieces against up to 300 names, where the reference tries long candidate
        // lists at many positions.
        const QString text = generate.Pieced(3000);
        ASSERT_TRUE(SameAsReference(text, generate.Names(text, 300))) << "round " << round;
    }
}

// Texts of a few repeated words against names that share long beginnings and endings with each
// other, where a match is most often started and given up.
TEST(DescriptionFormatterSameness, RepetitiveTextsWithNestedNames)
{
    Generator generate(7);
    // All these words share "ab" or are "The " and spaces, so the names built from them share long
    // beginnings and endings, and a long name often matches partway before it fails.
    const QString words[] = {u"ab"_s, u"ab "_s, u"ab."_s, u"The "_s, u" "_s};
    for (int round = 0; round < 3000; ++round) {
        QString text;
        for (qsizetype n = generate.Below(40); n > 0; --n)
            text += words[generate.Below(std::size(words))];
        QList<QString> names;
        for (qsizetype n = generate.Below(6); n > 0; --n) {
            QString name;
            for (qsizetype k = generate.Below(6) + 1; k > 0; --k)
                name += words[generate.Below(std::size(words))];
            names.append(name);
        }
        ASSERT_TRUE(SameAsReference(text, names)) << "round " << round;
    }
}

} // namespace
