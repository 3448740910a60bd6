#include "Services/Status/NewProductTracker.h"

#include <gtest/gtest.h>

#include <QList>
#include <QSet>
#include <QString>

using Quenmark::NewProductTracker;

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
     {u"the-rafters"_qs, u"the-hall"_qs, u"deskline-tools"_qs}, {},
     {}, {u"deskline-tools"_qs, u"the-hall"_qs, u"the-rafters"_qs}},
    {"a new id; a known id that left the catalog stays",
     {u"c"_qs, u"b"_qs}, {u"a"_qs, u"c"_qs},
     {u"b"_qs}, {u"a"_qs, u"b"_qs, u"c"_qs}},
    {"ids in another letter case are different ids",
     {u"The-Hall"_qs}, {u"the-hall"_qs},
     {u"The-Hall"_qs}, {u"The-Hall"_qs, u"the-hall"_qs}},
    {"a catalog without products after a history changes nothing",
     {}, {u"a"_qs, u"b"_qs},
     {}, {u"a"_qs, u"b"_qs}},
    {"nothing at all", {}, {}, {}, {}},
    {"duplicates in either list appear once",
     {u"x"_qs, u"x"_qs, u"y"_qs}, {u"y"_qs, u"y"_qs},
     {u"x"_qs}, {u"x"_qs, u"y"_qs}},
    {"ordinal order: capitals first, a prefix before the longer id, no locale",
     {u"b"_qs, u"B"_qs, u"ab"_qs, u"a"_qs, u"\u00e4"_qs, u"z"_qs}, {u"known"_qs},
     {u"b"_qs, u"B"_qs, u"ab"_qs, u"a"_qs, u"\u00e4"_qs, u"z"_qs},
     {u"B"_qs, u"a"_qs, u"ab"_qs, u"b"_qs, u"known"_qs, u"z"_qs, u"\u00e4"_qs}},
    {"UTF-16 code units, not code points: a surrogate pair sorts before U+FF21",
     {QString::fromUtf16(u"\U0001F600"), u"\uFF21"_qs}, {u"a"_qs},
     {QString::fromUtf16(u"\U0001F600"), u"\uFF21"_qs},
     {u"a"_qs, QString::fromUtf16(u"\U0001F600"), u"\uFF21"_qs}},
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
    Ids known = {u"a"_qs};
    const Ids catalog = {u"a"_qs, u"b"_qs};

    EXPECT_EQ(NewProductTracker::FindNew(catalog, known), QSet<QString>{u"b"_qs});
    known = NewProductTracker::Union(catalog, known);
    EXPECT_TRUE(NewProductTracker::FindNew(catalog, known).isEmpty());
}

} // namespace
