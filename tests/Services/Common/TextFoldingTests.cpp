// Folding names for finding them: letter case and accents ignored, compatibility forms unfolded.

#include "Services/Common/TextFolding.h"

#include <gtest/gtest.h>

using namespace Quenmark;

namespace {

TEST(TextFoldingTests, FoldsCaseAccentsAndCompatibilityForms)
{
    struct Case {
        const char16_t* Text;
        const char16_t* Folded;
    } const cases[] = {
        {u"The Hall", u"the hall"},
        {u"HALL", u"hall"},
        {u"H\u0101ll", u"hall"},             // precomposed a with macron
        {u"Ha\u0304ll", u"hall"},            // a and a combining macron
        {u"Caf\u00E9 \u00C5ngstr\u00F6m", u"cafe angstrom"},
        {u"\uFF28\uFF21\uFF2C\uFF2C", u"hall"}, // full-width letters
        {u"\uFB01ne", u"fine"},              // the "fi" ligature
        {u"\u212A", u"k"},                   // Kelvin sign
        {u"\u0130", u"i"},                   // capital I with dot above: the dot is a combining mark
        {u"\u03A3\u03BF\u03C6\u03AF\u03B1", u"\u03C3\u03BF\u03C6\u03B9\u03B1"}, // Greek, tonos dropped
        {u"x\U0001D165y", u"xy"},            // a combining mark beyond the BMP goes whole
        {u"\U0001F3B9 Keys", u"\U0001F3B9 keys"},
        {u"", u""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TextFolding::FoldForSearch(QStringView(c.Text)), QString::fromUtf16(c.Folded))
            << QString::fromUtf16(c.Text).toStdString();
}

// Decomposition turns a lone surrogate into U+FFFD; names and what is typed fold alike, so a broken
// name is still found by its other letters.
TEST(TextFoldingTests, ALoneSurrogateBecomesAReplacementCharacter)
{
    const QString text = QStringLiteral("A") + QChar(0xD800) + QStringLiteral("B") + QChar(0xDC00);
    EXPECT_EQ(TextFolding::FoldForSearch(text), QStringLiteral("a\uFFFDb\uFFFD"));
    EXPECT_FALSE(TextFolding::Holds(TextFolding::FoldForSearch(text), TextFolding::FoldForSearch(u"ab")));
    EXPECT_TRUE(TextFolding::Holds(TextFolding::FoldForSearch(text), TextFolding::FoldForSearch(u"A")));
}

TEST(TextFoldingTests, HoldsFindsAFoldedNeedleAnywhere)
{
    const QString name = TextFolding::FoldForSearch(u"The Hall \u2014 Pack");
    EXPECT_TRUE(TextFolding::Holds(name, TextFolding::FoldForSearch(u"H\u0101LL")));
    EXPECT_TRUE(TextFolding::Holds(name, TextFolding::FoldForSearch(u"e hall \u2014 p")));
    EXPECT_TRUE(TextFolding::Holds(name, QString()));
    EXPECT_FALSE(TextFolding::Holds(name, TextFolding::FoldForSearch(u"halls")));
}

} // namespace
