#include "Services/Status/NewProductTracker.h"

#include <gtest/gtest.h>

#include <QList>
#include <QSet>
#include <QString>

using Quenmark::NewProductTracker;
using namespace Qt::StringLiterals;

namespace {

using Ids = QList<QString>;

struct TrackerCase {
    const char* Why;
    Ids CatalogIds;
    Ids Known;
    QSet<QString> ExpectedNew;
    Ids ExpectedUnion;
};

const TrackerCase Cases[] = {
    {"first run: nothing is new, all become known, sorted",
     {u"the-rafters"_s, u"the-hall"_s, u"deskline-tools"_s}, {},
     {}, {u"deskline-tools"_s, u"the-hall"_s, u"the-rafters"_s}},
    {"a new id; a known id that left the catalog stays",
     {u"c"_s, u"b"_s}, {u"a"_s, u"c"_s},
     {u"b"_s}, {u"a"_s, u"b"_s, u"c"_s}},
    {"ids in another letter case are different ids",
     {u"The-Hall"_s}, {u"the-hall"_s},
     {u"The-Hall"_s}, {u"The-Hall"_s, u"the-hall"_s}},
    {"a catalog without products after a history changes nothing",
     {}, {u"a"_s, u"b"_s},
     {}, {u"a"_s, u"b"_s}},
    {"nothing at all", {}, {}, {}, {}},
    {"duplicates in either list appear once",
     {u"x"_s, u"x"_s, u"y"_s}, {u"y"_s, u"y"_s},
     {u"x"_s}, {u"x"_s, u"y"_s}},
    {"ordinal order: capitals first, a prefix before the longer id, no locale",
     {u"b"_s, u"B"_s, u"ab"_s, u"a"_s, u"\u00e4"_s, u"z"_s}, {u"known"_s},
     {u"b"_s, u"B"_s, u"ab"_s, u"a"_s, u"\u00e4"_s, u"z"_s},
     {u"B"_s, u"a"_s, u"ab"_s, u"b"_s, u"known"_s, u"z"_s, u"\u00e4"_s}},
    {"UTF-16 code units, not code points: a surrogate pair sorts before U+FF21",
     {QString::fromUtf16(u"\U0001F600"), u"\uFF21"_s}, {u"a"_s},
     {QString::fromUtf16(u"\U0001F600"), u"\uFF21"_s},
     {u"a"_s, QString::fromUtf16(u"\U0001F600"), u"\uFF21"_s}},
};

class NewProductTrackerCases : public ::testing::TestWithParam<TrackerCase> {};

TEST_P(NewProductTrackerCases, FindNewAndUnion)
{
    const TrackerCase& c = GetParam();
    const Ids ids = c.CatalogIds;
    const Ids known = c.Known;

    EXPECT_EQ(NewProductTracker::FindNew(ids, known), c.ExpectedNew);
    EXPECT_EQ(NewProductTracker::Union(ids, known), c.ExpectedUnion);

    // The arguments are left as they were.
    EXPECT_EQ(ids, c.CatalogIds);
    EXPECT_EQ(known, c.Known);
}

INSTANTIATE_TEST_SUITE_P(Cases, NewProductTrackerCases, ::testing::ValuesIn(Cases),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

TEST(NewProductTracker, NewForExactlyOneRefresh)
{
    Ids known = {u"a"_s};
    const Ids catalog = {u"a"_s, u"b"_s};

    EXPECT_EQ(NewProductTracker::FindNew(catalog, known), QSet<QString>{u"b"_s});
    known = NewProductTracker::Union(catalog, known);
    EXPECT_TRUE(NewProductTracker::FindNew(catalog, known).isEmpty());
}

} // namespace
