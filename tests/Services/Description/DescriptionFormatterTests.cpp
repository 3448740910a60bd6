#include "Services/Description/DescriptionFormatter.h"

#include <gtest/gtest.h>

#include <QList>
#include <QString>

#include <optional>
#include <ostream>

using Quenmark::DescriptionFormatter;
using Quenmark::DescriptionPart;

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
    {"no description", std::nullopt, {u"Orchard"_qs}, {}},
    {"empty description", u""_qs, {u"Orchard"_qs}, {}},
    {"white space only is one plain part", u" \t "_qs, {u"Orchard"_qs}, {Plain(u" \t "_qs)}},
    {"no names", u"Try it"_qs, {}, {Plain(u"Try it"_qs)}},
    {"the longest match wins, the shorter is not searched inside it",
     u"Try The Orchard today"_qs, {u"Orchard"_qs, u"The Orchard"_qs},
     {Plain(u"Try "_qs), Name(u"The"_qs + Nbsp + u"Orchard"_qs), Plain(u" today"_qs)}},
    {"a name inside a longer word is not matched", u"Orchardist"_qs, {u"Orchard"_qs}, {Plain(u"Orchardist"_qs)}},
    {"a digit after the name joins the word", u"Orchard2"_qs, {u"Orchard"_qs}, {Plain(u"Orchard2"_qs)}},
    {"a letter before the name joins the word", u"xOrchard"_qs, {u"Orchard"_qs}, {Plain(u"xOrchard"_qs)}},
    {"a non-ASCII letter before the name joins the word", u"\u00e9Orchard"_qs, {u"Orchard"_qs},
     {Plain(u"\u00e9Orchard"_qs)}},
    {"punctuation on both sides", u"(Orchard)"_qs, {u"Orchard"_qs},
     {Plain(u"("_qs), Name(u"Orchard"_qs), Plain(u")"_qs)}},
    {"apostrophe and s after the name", u"Orchard's sound"_qs, {u"Orchard"_qs},
     {Name(u"Orchard"_qs), Plain(u"'s sound"_qs)}},
    {"full stop after the name", u"Use Orchard."_qs, {u"Orchard"_qs},
     {Plain(u"Use "_qs), Name(u"Orchard"_qs), Plain(u"."_qs)}},
    {"hyphen is a boundary", u"Orchard-like"_qs, {u"Orchard"_qs}, {Name(u"Orchard"_qs), Plain(u"-like"_qs)}},
    {"a combining mark is a boundary", u"Orchard\u0301"_qs, {u"Orchard"_qs},
     {Name(u"Orchard"_qs), Plain(u"\u0301"_qs)}},
    {"a letter-like number is a boundary", u"Orchard\u2163"_qs, {u"Orchard"_qs},
     {Name(u"Orchard"_qs), Plain(u"\u2163"_qs)}},
    {"letter case differs: no match", u"the orchard"_qs, {u"The Orchard"_qs}, {Plain(u"the orchard"_qs)}},
    {"the text is exactly a name", u"Orchard"_qs, {u"Orchard"_qs}, {Name(u"Orchard"_qs)}},
    {"duplicate candidates count once", u"Orchard"_qs, {u"Orchard"_qs, u"Orchard"_qs}, {Name(u"Orchard"_qs)}},
    {"a name twice, with the text between as its own part", u"Orchard and Orchard"_qs, {u"Orchard"_qs},
     {Name(u"Orchard"_qs), Plain(u" and "_qs), Name(u"Orchard"_qs)}},
    {"adjacent names without text between", u"Orchard,Hall"_qs, {u"Hall"_qs, u"Orchard"_qs},
     {Name(u"Orchard"_qs), Plain(u","_qs), Name(u"Hall"_qs)}},
    {"blank names are ignored", u"a  b"_qs, {u""_qs, u" "_qs, u"\u00A0"_qs}, {Plain(u"a  b"_qs)}},
    {"a name running past the end does not match", u"The Orch"_qs, {u"The Orchard"_qs}, {Plain(u"The Orch"_qs)}},
    {"longest first, whatever the order of the names", u"ab cd"_qs, {u"cd"_qs, u"ab"_qs, u"ab cd"_qs},
     {Name(u"ab cd"_qs)}},
    {"overlap: the match that starts first wins", u"Red Hall Room"_qs, {u"Hall Room"_qs, u"Red Hall"_qs},
     {Name(u"Red Hall"_qs), Plain(u" Room"_qs)}},
    {"only the first space after The changes", u"The Big Room"_qs, {u"The Big Room"_qs},
     {Name(u"The"_qs + Nbsp + u"Big Room"_qs)}},
    {"\"The \" alone becomes The and a no-break space", u"The "_qs, {u"The "_qs}, {Name(u"The"_qs + Nbsp)}},
    {"\"The\" without a space is unchanged", u"Theory"_qs, {u"Theory"_qs}, {Name(u"Theory"_qs)}},
    {"\"the \" in small letters is unchanged", u"the hall"_qs, {u"the hall"_qs}, {Name(u"the hall"_qs)}},
    {"a name shorter than 4 characters is unchanged", u"Ox"_qs, {u"Ox"_qs}, {Name(u"Ox"_qs)}},
    {"a surrogate pair beside the name is a boundary", QString::fromUtf16(u"\U0001F600Orchard"), {u"Orchard"_qs},
     {Plain(QString::fromUtf16(u"\U0001F600")), Name(u"Orchard"_qs)}},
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
