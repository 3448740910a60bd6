// The shared JSON record rules, on a small record shaped like the settings file: names in any
// ASCII letter case, lenient syntax, unknown members skipped, strict types, nulls, numbers.

#include "Services/Common/JsonRecordReader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Quenmark;

namespace {

// The record read in every row. The defaults set here are what an absent member, or a null string,
// list or map, leaves in place. Comparison is memberwise, so a whole expected record can be
// checked at once.
struct Prefs {
    QString Filter = QStringLiteral("All");
    QList<QString> KnownProducts;
    std::optional<QString> TargetRoot;
    std::optional<bool> IncludeAax;
    std::int32_t Count = 7;
    bool Compact = false;
    OrderedMap<QString> Latest;
    bool operator==(const Prefs&) const = default;
};

// Reads json into a default Prefs, passing each member's name and value to the callback. A false
// result from the callback refuses the document, and Read then returns nullopt. Unknown names
// return true, so they are skipped.
std::optional<Prefs> Read(const std::string& json)
{
    JsonRecordReader reader;
    return reader.ReadDocument<Prefs>(json, [&](std::string_view key, JsonValue v, Prefs& p) {
        if (JsonRecordReader::NameIs(key, "filter"))
            return reader.ReadString(v, p.Filter, Prefs().Filter);
        if (JsonRecordReader::NameIs(key, "knownProducts"))
            return reader.ReadList(v, p.KnownProducts, [&](JsonValue e, QString& id) { return reader.ReadString(e, id); });
        if (JsonRecordReader::NameIs(key, "targetRoot"))
            return reader.ReadOptionalString(v, p.TargetRoot);
        if (JsonRecordReader::NameIs(key, "includeAax"))
            return reader.ReadOptionalBool(v, p.IncludeAax);
        if (JsonRecordReader::NameIs(key, "count"))
            return reader.ReadInteger(v, p.Count);
        if (JsonRecordReader::NameIs(key, "compact"))
            return reader.ReadBool(v, p.Compact);
        if (JsonRecordReader::NameIs(key, "latest"))
            return reader.ReadMap(v, p.Latest, [&](JsonValue e, QString& version) { return reader.ReadString(e, version); });
        return true;
    });
}

TEST(JsonRecordReaderTests, NamesIgnoreAsciiLetterCaseOnly)
{
    EXPECT_TRUE(JsonRecordReader::NameIs("knownProducts", "knownProducts"));
    EXPECT_TRUE(JsonRecordReader::NameIs("KNOWNPRODUCTS", "knownProducts"));
    EXPECT_TRUE(JsonRecordReader::NameIs("knownproducts", "knownProducts"));
    EXPECT_FALSE(JsonRecordReader::NameIs("knownProduct", "knownProducts"));
    EXPECT_FALSE(JsonRecordReader::NameIs("known_products", "knownProducts"));
    // U+212A KELVIN SIGN folds to "k" under Unicode rules; not here.
    EXPECT_FALSE(JsonRecordReader::NameIs("\xE2\x84\xAA" "nownProducts", "knownProducts"));
    // Bytes before the name make it a different name, because they are not stripped.
    EXPECT_FALSE(JsonRecordReader::NameIs("\xEF\xBB\xBF" "filter", "filter"));
}

TEST(JsonRecordReaderTests, ReadsRecordsByTheSharedRules)
{
    struct Case {
        const char* Name;
        std::string Json;
        Prefs Expected;
    };
    Prefs table;
    table.Filter = QStringLiteral("Plugins");
    table.KnownProducts = {QStringLiteral("a"), QStringLiteral("b")};
    Prefs known;
    known.KnownProducts = table.KnownProducts;
    Prefs aaxFalse;
    aaxFalse.IncludeAax = false;
    Prefs rooted;
    rooted.TargetRoot = QStringLiteral("/Library");
    rooted.IncludeAax = true;
    rooted.Count = -3;
    rooted.Compact = true;
    Prefs later;
    later.Filter = QStringLiteral("second");
    Prefs latest;
    // An entry keeps the first place of its key and takes the last value: "win" stays ahead of
    // "mac" although its value "3" came later.
    latest.Latest.InsertOrAssign(QStringLiteral("win"), QStringLiteral("3"));
    latest.Latest.InsertOrAssign(QStringLiteral("mac"), QStringLiteral("2"));

    // Later members overwrite earlier ones and names match across letter case. So "targetRoot":"x"
    // followed by null ends without a value, and "Filter" overrides "filter".
    const std::vector<Case> cases = {
        {"empty object: the defaults", "{}", Prefs()},
        {"members in capitals", R"({"FILTER":"Plugins","KnownProducts":["a","b"]})", table},
        {"comments and one trailing comma",
         "// settings\n{ /* f */ \"filter\": \"Plugins\", \"knownProducts\": [\"a\", \"b\",], } // end\n", table},
        {"unknown members of any kind skipped", R"({"view":[1,{"x":null}],"filter":"Plugins","knownProducts":["a","b"],"z":1.5})",
         table},
        {"false differs from absent", R"({"includeAax":false})", aaxFalse},
        {"every kind", R"({"targetRoot":"/Library","includeAax":true,"count":-3,"compact":true})", rooted},
        {"later member wins across letter case", R"({"filter":"first","Filter":"second"})", later},
        {"null keeps a string's or list's default", R"({"filter":null,"knownProducts":null,"latest":null})", Prefs()},
        {"null leaves an optional field without a value", R"({"targetRoot":"x","targetRoot":null,"includeAax":null})", Prefs()},
        {"null list elements are left out", R"({"knownProducts":[null,"a",null,"b"]})", known},
        {"map keys exact, first place, last value, null entries left out",
         R"({"latest":{"win":"1","mac":"2","win":"3","WIN":null,"any":null}})", latest},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const auto read = Read(c.Json);
        // Every row must be accepted here; refusals are covered in the next test.
        ASSERT_TRUE(read);
        EXPECT_EQ(*read, c.Expected);
    }
}

TEST(JsonRecordReaderTests, RefusesDocumentsThatBreakARule)
{
    // A type mismatch refuses the document even when a later member would give a valid value. Null
    // is taken only for strings, lists, maps and optionals. The root object is level one, so 64
    // brackets inside it make 65 levels.
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"literal null", "null"},
        {"array", "[]"},
        {"not JSON", "filter=All"},
        {"empty", ""},
        {"two trailing commas", R"({"filter":"a",,})"},
        {"string as number", R"({"filter":1})"},
        {"list as string", R"({"knownProducts":"a"})"},
        {"list element as number", R"({"knownProducts":[1]})"},
        {"bool as string", R"({"includeAax":"true"})"},
        {"bool as number", R"({"compact":0})"},
        {"null for a bool", R"({"compact":null})"},
        {"null for a number", R"({"count":null})"},
        {"quoted number", R"({"count":"1"})"},
        {"fraction", R"({"count":1.5})"},
        {"integral double", R"({"count":1.0})"},
        {"beyond int32", R"({"count":2147483648})"},
        {"map as array", R"({"latest":[]})"},
        {"map value as bool", R"({"latest":{"win":true}})"},
        {"mismatch that a later member overrides", R"({"filter":1,"filter":"a"})"},
        {"nesting 65 levels", "{\"x\":" + std::string(64, '[') + std::string(64, ']') + "}"},
    };
    for (const auto& [name, json] : cases) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(Read(json));
    }
    // With 63 brackets inside the root there are 64 levels, the most that is allowed.
    EXPECT_TRUE(Read("{\"x\":" + std::string(63, '[') + std::string(63, ']') + "}"));
}

TEST(JsonRecordReaderTests, TextIsCarriedVerbatim)
{
    // A leading U+FEFF inside a string is a character, not a byte-order mark; malformed bytes
    // become U+FFFD; no trimming.
    const auto read = Read("{\"filter\":\"\xEF\xBB\xBF" "All\",\"knownProducts\":[\"\\ufeffa\",\" b \",\"c\xFF\"]}");
    ASSERT_TRUE(read);
    EXPECT_EQ(read->Filter, QStringLiteral("\uFEFFAll"));
    EXPECT_EQ(read->KnownProducts, (QList<QString>{QStringLiteral("\uFEFFa"), QStringLiteral(" b "), QStringLiteral("c\uFFFD")}));
}

} // namespace
