#include "Services/Description/DescriptionFormatter.h"

#include <gtest/gtest.h>

#include <QList>
#include <QString>

#include <optional>
#include <ostream>

using Quenmark::DescriptionFormatter;
using Quenmark::DescriptionPart;
using namespace Qt::StringLiterals;

namespace Quenmark {
void PrintTo(const DescriptionPart& part, std::ostream* out)
{
    *out << (part.IsProductName ? "name \"" : "plain \"") << part.Text.toStdString() << '"';
}
} // namespace Quenmark

namespace {

DescriptionPart Plain(const QString& text) { return {text, false}; }
DescriptionPart Name(const QString& text) { return {text, true}; }

const QString Nbsp = QStringLiteral("\u00A0");

struct FormatCase {
    const char* Why;
    std::optional<QString> Text;
    QList<QString> Names;
    QList<DescriptionPart> Expected;
};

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
};

class DescriptionFormatterCases : public ::testing::TestWithParam<FormatCase> {};

TEST_P(DescriptionFormatterCases, Format)
{
    const FormatCase& c = GetParam();
    EXPECT_EQ(DescriptionFormatter::Format(c.Text, c.Names), c.Expected) << c.Why;
}

INSTANTIATE_TEST_SUITE_P(Cases, DescriptionFormatterCases, ::testing::ValuesIn(Cases),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

} // namespace
