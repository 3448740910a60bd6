#include "Services/Status/NewProductTracker.h"

#include "Services/Settings/AppSettingsJson.h"
#include "Services/Settings/SettingsStore.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <QList>
#include <QSet>
#include <QString>

using Quenmark::AppSettings;
using Quenmark::AppSettingsJson;
using Quenmark::NewProductTracker;
using Quenmark::SettingsStore;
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

// A list that would outgrow its share of the settings file: the current catalog's ids are kept
// first, then the history, each shortest written first. "a" is written as 4 bytes ("a" and a
// comma), "+" as 9 (\u002B).
struct BoundedCase {
    const char* Why;
    Ids CatalogIds;
    Ids Known;
    qint64 MaxBytes;
    Ids Expected;
};

const BoundedCase BoundedCases[] = {
    {"everything fits exactly: the plain union", {u"b"_s}, {u"a"_s, u"c"_s}, 12, {u"a"_s, u"b"_s, u"c"_s}},
    {"history goes first", {u"b"_s}, {u"a"_s, u"c"_s}, 11, {u"a"_s, u"b"_s}},
    {"the shorter history stays", {u"b"_s}, {u"+"_s, u"cc"_s, u"a"_s}, 13, {u"a"_s, u"b"_s, u"cc"_s}},
    {"the current catalog alone too large: its shortest ids", {u"+"_s, u"b"_s, u"dd"_s}, {u"a"_s}, 9,
     {u"b"_s, u"dd"_s}},
    {"one id larger than everything: the others stay", {u"b"_s, QString(40, u'+')}, {u"a"_s}, 8, {u"a"_s, u"b"_s}},
    {"nothing fits", {u"b"_s}, {u"a"_s}, 3, {}},
};

class NewProductTrackerBounded : public ::testing::TestWithParam<BoundedCase> {};

TEST_P(NewProductTrackerBounded, Union)
{
    const BoundedCase& c = GetParam();
    EXPECT_EQ(NewProductTracker::Union(c.CatalogIds, c.Known, c.MaxBytes), c.Expected) << c.Why;
}

INSTANTIATE_TEST_SUITE_P(Cases, NewProductTrackerBounded, ::testing::ValuesIn(BoundedCases),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

TEST(NewProductTracker, AWrittenSizeIsTheIdEscapedQuotedAndAComma)
{
    EXPECT_EQ(NewProductTracker::WrittenSize(u"a"_s), 4);
    EXPECT_EQ(NewProductTracker::WrittenSize(u"+"_s), 9);
    EXPECT_EQ(NewProductTracker::WrittenSize(QString::fromUtf16(u"\U0001F3B9")), 15);
}

TEST(NewProductTracker, AHugeHistoryMakesRoomForTheCurrentCatalogAndFitsTheSettingsFile)
{
    // 100,000 ids of 320 "+" and digits seen before, 180 MiB written; a catalog of three.
    Ids history;
    for (int i = 0; i < 100000; ++i) {
        const QString number = QString::number(i);
        history.append(QString(320 - number.size(), u'+') + number);
    }
    const Ids catalog = {u"the-hall"_s, u"the-rafters"_s, history.last()};

    const Ids kept = NewProductTracker::Union(catalog, history);

    for (const QString& id : catalog)
        EXPECT_TRUE(kept.contains(id)) << id.left(20).toStdString();
    EXPECT_GT(kept.size(), 1000);
    EXPECT_TRUE(std::is_sorted(kept.cbegin(), kept.cend()));
    AppSettings settings;
    settings.KnownProducts = kept;
    EXPECT_LE(AppSettingsJson::Write(settings).size(), SettingsStore::MaxSettingsBytes);
    // The catalog's ids are known now: none of them is new at the next refresh.
    EXPECT_TRUE(NewProductTracker::FindNew(catalog, kept).isEmpty());
}

} // namespace
