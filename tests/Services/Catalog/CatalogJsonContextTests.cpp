// Reading catalog.json into the catalog records: tolerance, strict types, defaults, nulls,
// duplicates, depth and a complete document.

#include "Services/Catalog/CatalogJsonContext.h"

#include <QFile>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Quenmark;

namespace {

// Wraps the std::string_view overload of ReadCatalog so each test can pass a std::string. An empty
// optional means the whole document was refused.
std::optional<Catalog> Read(const std::string& text)
{
    return CatalogJsonContext::ReadCatalog(std::string_view(text));
}

// A catalog whose one product nests `depth` levels deep in total (the root object is level 1).
std::string NestedInUnknownMember(int depth)
{
    // {"products":{"p":{"x": [[...]] }}} : root, products, product, then arrays.
    std::string text = R"({"products":{"p":{"x":)";
    // The root, "products" and the product object use three levels, and the arrays nest inside
    // member "x" for the rest. For example, depth 65 gives 62 opening and 62 closing brackets.
    const int arrays = depth - 3;
    text += std::string(static_cast<std::size_t>(arrays), '[');
    text += std::string(static_cast<std::size_t>(arrays), ']');
    // Closes the product, the "products" object and the root, in that order.
    text += "}}}";
    return text;
}

// A small catalog that sets every field of every record.
const char* const FullCatalog = R"({
  "schemaVersion": 3,
  "generated": "2026-12-01T10:00:00Z",
  "products": {
    "tide-verb": {
      "name": "Tide Verb",
      "page": "products/tide-verb/",
      "beacon": "download",
      "repo": "quenmark/tide-verb",
      "description": "A reverb with \"tides\".",
      "install": {
        "win": {
          "appId": "TideVerb",
          "kind": "vst3",
          "bundle": "Tide Verb.vst3",
          "hkcuAddons": [ { "id": "presets", "appId": "TideVerbPresets" } ]
        },
        "mac": { "kind": "pkg", "bundle": "Tide Verb.component" }
      },
      "latest": { "win": "2.1.0", "mac": "2.0.9" },
      "releases": [
        {
          "version": "2.1.0",
          "date": "2026-11-30",
          "soundChange": "versioned",
          "summary": "Longer tails.",
          "artifacts": [
            {
              "component": "plugin",
              "os": "win",
              "variant": "installer",
              "file": "downloads/TideVerb-2.1.0.exe",
              "bytes": 5368709120,
              "sha256": "ABCDEF0123456789abcdef0123456789ABCDEF0123456789abcdef0123456789",
              "signed": true
            },
            { "component": "presets", "os": "any", "variant": "zip", "file": "downloads\\presets.zip", "bytes": 0 }
          ]
        },
        { "version": "2.0.0", "date": "2026-01-02", "summary": "First." }
      ],
      "addons": [
        {
          "id": "presets",
          "name": "Tide Presets",
          "component": "presets",
          "description": "Forty presets.",
          "win": { "appId": "TideVerbPresets" },
          "mac": { "pkgId": "com.quenmark.tide.presets" }
        }
      ]
    },
    "quenmark-installer": { "name": "Quenmark Installer" }
  }
})";

// Builds by hand the records that FullCatalog must read to, so the expectation does not depend on
// the reader under test.
Catalog ExpectedFullCatalog()
{
    Catalog catalog;
    catalog.SchemaVersion = 3;
    catalog.Generated = QStringLiteral("2026-12-01T10:00:00Z");

    Product tide;
    tide.Name = QStringLiteral("Tide Verb");
    tide.Page = QStringLiteral("products/tide-verb/");
    tide.Beacon = QStringLiteral("download");
    tide.Repo = QStringLiteral("quenmark/tide-verb");
    tide.Description = QStringLiteral("A reverb with \"tides\".");
    InstallInfo install;
    // The fields are given in the same order as the JSON members appId, kind, bundle and
    // hkcuAddons, with one addon pair of id and appId.
    install.Win = InstallTarget{QStringLiteral("TideVerb"), QStringLiteral("vst3"), QStringLiteral("Tide Verb.vst3"),
                                QList<Addon>{{QStringLiteral("presets"), QStringLiteral("TideVerbPresets")}}};
    install.Mac = MacInstallTarget{QStringLiteral("pkg"), QStringLiteral("Tide Verb.component")};
    tide.Install = install;
    // Entries are inserted win first, then mac, matching the document order that the map's
    // iteration order is expected to follow.
    tide.Latest.InsertOrAssign(QStringLiteral("win"), QStringLiteral("2.1.0"));
    tide.Latest.InsertOrAssign(QStringLiteral("mac"), QStringLiteral("2.0.9"));

    Release newest;
    newest.Version = QStringLiteral("2.1.0");
    newest.Date = QStringLiteral("2026-11-30");
    newest.SoundChange = QStringLiteral("versioned");
    newest.Summary = QStringLiteral("Longer tails.");
    // The first size, 5368709120, needs more than 32 bits and so checks that bytes is read as a
    // 64-bit integer. The second artifact has no sha256 or signed member, so it expects an empty
    // string and false.
    newest.Artifacts = {
        {QStringLiteral("plugin"), QStringLiteral("win"), QStringLiteral("installer"),
         QStringLiteral("downloads/TideVerb-2.1.0.exe"), 5368709120LL,
         QStringLiteral("ABCDEF0123456789abcdef0123456789ABCDEF0123456789abcdef0123456789"), true},
        {QStringLiteral("presets"), QStringLiteral("any"), QStringLiteral("zip"), QStringLiteral("downloads\\presets.zip"),
         0, QString(), false},
    };
    // This release has no soundChange and no artifacts member, so it keeps the defaults that a
    // default-constructed Release has.
    Release first;
    first.Version = QStringLiteral("2.0.0");
    first.Date = QStringLiteral("2026-01-02");
    first.Summary = QStringLiteral("First.");
    tide.Releases = {newest, first};

    AddOnDef presets;
    presets.Id = QStringLiteral("presets");
    presets.Name = QStringLiteral("Tide Presets");
    presets.Component = QStringLiteral("presets");
    presets.Description = QStringLiteral("Forty presets.");
    presets.Win = AddOnWin{QStringLiteral("TideVerbPresets")};
    presets.Mac = AddOnMac{QStringLiteral("com.quenmark.tide.presets")};
    tide.AddOns = QList<AddOnDef>{presets};
    catalog.Products.InsertOrAssign(QStringLiteral("tide-verb"), tide);

    Product self;
    self.Name = QStringLiteral("Quenmark Installer");
    // The second product key in FullCatalog must equal SelfProductId as a string, or the lookup
    // and the whole-catalog comparison fail.
    catalog.Products.InsertOrAssign(SelfProductId.toString(), self);
    return catalog;
}

// Checks the complete document, where every record and field is set and some strings hold escapes.
TEST(CatalogJsonContextTests, ReadsEveryFieldOfEveryRecord)
{
    const auto catalog = Read(FullCatalog);
    ASSERT_TRUE(catalog);
    const Catalog expected = ExpectedFullCatalog();
    // Field by field first, so that a failure says where.
    ASSERT_EQ(catalog->Products.size(), 2u);
    // ASSERT_NE stops the test before the pointer is dereferenced if the key is missing. The
    // expected product needs no such check because it is built locally.
    const Product* tide = catalog->Products.Find(QStringLiteral("tide-verb"));
    ASSERT_NE(tide, nullptr);
    const Product* expectedTide = expected.Products.Find(QStringLiteral("tide-verb"));
    EXPECT_EQ(tide->Install, expectedTide->Install);
    EXPECT_EQ(tide->Latest, expectedTide->Latest);
    ASSERT_EQ(tide->Releases.size(), 2);
    EXPECT_EQ(tide->Releases[0].Artifacts, expectedTide->Releases[0].Artifacts);
    EXPECT_EQ(tide->Releases[1], expectedTide->Releases[1]);
    EXPECT_EQ(tide->AddOns, expectedTide->AddOns);
    // The final whole-value comparison also covers fields that the piecewise checks skip, such as
    // Name, Page, Generated and the second product.
    EXPECT_EQ(*catalog, expected);
}

TEST(CatalogJsonContextTests, AbsentMembersKeepTheirDefaults)
{
    // An empty object is a valid catalog: SchemaVersion 0, no Generated value and no products.
    const auto empty = Read("{}");
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->SchemaVersion, 0);
    EXPECT_FALSE(empty->Generated);
    EXPECT_TRUE(empty->Products.empty());

    // Empty objects at every level still create one release holding one default Artifact, so a
    // member's presence creates the record even when it has no fields.
    const auto sparse = Read(R"({"products":{"p":{"releases":[{"artifacts":[{}]}]}}})");
    ASSERT_TRUE(sparse);
    const Product& product = *sparse->Products.Find(QStringLiteral("p"));
    Release release;
    release.Artifacts = {Artifact()};
    Product expected;
    expected.Releases = {release};
    EXPECT_EQ(product, expected);
    // The defaults are pinned: SoundChange is "none" and Signed is false, while the optional
    // Install, AddOns and Description stay unset rather than empty.
    EXPECT_EQ(product.Releases[0].SoundChange, QStringLiteral("none"));
    EXPECT_FALSE(product.Releases[0].Artifacts[0].Signed);
    EXPECT_FALSE(product.Install);
    EXPECT_FALSE(product.AddOns);
    EXPECT_FALSE(product.Description);
}

// Documents that break a reading rule: no catalog at all, never a partial one.
TEST(CatalogJsonContextTests, RefusesDocumentsThatBreakAReadingRule)
{
    // Name labels each case through SCOPED_TRACE, so a failure shows which document was read.
    struct Case {
        const char* Name;
        std::string Json;
    };
    // Cases cover non-object roots, broken syntax, numbers that are fractional, exponent-form or
    // out of range (one past INT64_MAX, one past INT32_MAX, one below INT32_MIN), null or the
    // wrong kind for non-nullable values, and containers of the wrong kind. The last group checks
    // that a type error still refuses the document when a later duplicate would replace the bad
    // value or when it comes after valid products. Nesting 65 is refused, while the equivalent
    // test accepts 64.
    const std::vector<Case> cases = {
        {"literal null", "null"},
        {"array root", "[]"},
        {"string root", R"("catalog")"},
        {"number root", "1"},
        {"empty text", ""},
        {"malformed", R"({"products":)"},
        {"two trailing commas", R"({"schemaVersion":1,,})"},
        {"quoted bytes", R"({"products":{"p":{"releases":[{"artifacts":[{"bytes":"12"}]}]}}})"},
        {"bytes as 1.0", R"({"products":{"p":{"releases":[{"artifacts":[{"bytes":1.0}]}]}}})"},
        {"bytes as 1e3", R"({"products":{"p":{"releases":[{"artifacts":[{"bytes":1e3}]}]}}})"},
        {"bytes beyond int64", R"({"products":{"p":{"releases":[{"artifacts":[{"bytes":9223372036854775808}]}]}}})"},
        {"schemaVersion as 1.0", R"({"schemaVersion":1.0})"},
        {"schemaVersion beyond int32", R"({"schemaVersion":2147483648})"},
        {"schemaVersion below int32", R"({"schemaVersion":-2147483649})"},
        {"schemaVersion null", R"({"schemaVersion":null})"},
        {"signed null", R"({"products":{"p":{"releases":[{"artifacts":[{"signed":null}]}]}}})"},
        {"signed as string", R"({"products":{"p":{"releases":[{"artifacts":[{"signed":"true"}]}]}}})"},
        {"signed as number", R"({"products":{"p":{"releases":[{"artifacts":[{"signed":1}]}]}}})"},
        {"name as number", R"({"products":{"p":{"name":5}}})"},
        {"generated as bool", R"({"generated":true})"},
        {"products as array", R"({"products":[]})"},
        {"product as string", R"({"products":{"p":"x"}})"},
        {"releases as object", R"({"products":{"p":{"releases":{}}}})"},
        {"release as array", R"({"products":{"p":{"releases":[[]]}}})"},
        {"latest value as number", R"({"products":{"p":{"latest":{"win":2}}}})"},
        {"install as string", R"({"products":{"p":{"install":"win"}}})"},
        {"hkcuAddons entry as string", R"({"products":{"p":{"install":{"win":{"hkcuAddons":["a"]}}}}})"},
        {"addon mac as array", R"({"products":{"p":{"addons":[{"mac":[]}]}}})"},
        {"mismatch in a property that a later duplicate overrides",
         R"({"products":{"p":{"name":1,"name":"ok"}}})"},
        {"mismatch in the last product only", R"({"products":{"a":{},"b":{},"c":{"page":false}}})"},
        {"nesting 65 levels", NestedInUnknownMember(65)},
        {"products object, then an array", R"({"products":{"a":{}},"products":[]})"},
        {"mismatch in a products object that a later one replaces", R"({"products":{"a":{"name":1}},"products":{}})"},
        {"mismatch after the products", R"({"products":{"a":{}},"schemaVersion":"1"})"},
    };
    // EXPECT_FALSE rather than ASSERT_FALSE lets every refused case run and report, not just the
    // first failure.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_FALSE(Read(c.Json));
    }
}

// Pairs of documents that must read to the same catalog.
TEST(CatalogJsonContextTests, ReadsEquivalentDocumentsAlike)
{
    // Json and Same are two spellings of one catalog. Their reads are compared with each other,
    // not with hand-built records.
    struct Case {
        const char* Name;
        std::string Json;
        std::string Same;
    };
    // Rules shown by the pairs: comments and single trailing commas are allowed; member names
    // match in any letter case and after escapes are decoded; a later duplicate replaces the
    // earlier value whole, without merging; unknown members of any kind are skipped. For nulls: an
    // optional field becomes unset, a defaulted field keeps or regains its default, and a map
    // entry or list element is dropped. "products" counts only at the root, and 64 levels of
    // nesting are accepted.
    const std::vector<Case> cases = {
        {"comments and trailing commas",
         "// catalog\n{ /* v */ \"schemaVersion\": 1, \"products\": { \"p\": { \"latest\": { \"win\": \"1\", },"
         " \"releases\": [ { \"version\": \"1\", }, ], }, }, } // end\n",
         R"({"schemaVersion":1,"products":{"p":{"latest":{"win":"1"},"releases":[{"version":"1"}]}}})"},
        {"member names in any letter case",
         R"({"PRODUCTS":{"p":{"NaMe":"N","RELEASES":[{"SOUNDCHANGE":"breaking","Artifacts":[{"SHA256":"ab","Bytes":7}]}]}},"SchemaVersion":2})",
         R"({"products":{"p":{"name":"N","releases":[{"soundChange":"breaking","artifacts":[{"sha256":"ab","bytes":7}]}]}},"schemaVersion":2})"},
        {"later property wins", R"({"schemaVersion":1,"schemaVersion":2,"generated":"a","generated":"b"})",
         R"({"schemaVersion":2,"generated":"b"})"},
        {"later property wins across letter case", R"({"products":{"p":{"name":"first","NAME":"second"}}})",
         R"({"products":{"p":{"name":"second"}}})"},
        {"later record replaces the earlier whole",
         R"({"products":{"p":{"install":{"win":{"appId":"A","kind":"vst3"}},"install":{"win":{"appId":"B"}}}}})",
         R"({"products":{"p":{"install":{"win":{"appId":"B"}}}}})"},
        {"later map replaces the earlier whole", R"({"products":{"a":{}},"Products":{"b":{}}})",
         R"({"products":{"b":{}}})"},
        {"unknown members of any kind are skipped",
         R"({"mirrors":["x",{"y":[1,2.5,null]}],"products":{"p":{"tags":{"a":true},"releases":[{"notes":[],"artifacts":[{"arch":"x64","size":"1"}]}]}},"extra":null})",
         R"({"products":{"p":{"releases":[{"artifacts":[{}]}]}}})"},
        {"null for an optional field is absent",
         R"({"generated":null,"products":{"p":{"description":null,"install":null,"addons":null}}})",
         R"({"products":{"p":{}}})"},
        {"null for optional fields deeper down",
         R"({"products":{"p":{"install":{"win":{"bundle":null,"hkcuAddons":null},"mac":null},"addons":[{"description":null,"win":null,"mac":null}]}}})",
         R"({"products":{"p":{"install":{"win":{}},"addons":[{}]}}})"},
        {"a later null clears an optional field", R"({"generated":"x","generated":null})", "{}"},
        {"null for a defaulted string, list or map keeps the default",
         R"({"products":{"p":{"name":null,"latest":null,"releases":[{"soundChange":null,"artifacts":null,"version":null}]}}})",
         R"({"products":{"p":{"releases":[{}]}}})"},
        {"a later null restores the default", R"({"products":{"p":{"releases":[{"soundChange":"breaking","soundChange":null}]}}})",
         R"({"products":{"p":{"releases":[{}]}}})"},
        // A null inside a map or a list is an entry without a value: left out, never a default.
        {"null map entries and list elements are left out",
         R"({"products":{"p":null,"q":{"latest":{"win":null,"mac":"2"},"releases":[null,{"version":"1","artifacts":[null]}],
             "addons":[null],"install":{"win":{"hkcuAddons":[null]}}}}})",
         R"({"products":{"q":{"latest":{"mac":"2"},"releases":[{"version":"1","artifacts":[]}],"addons":[],
             "install":{"win":{"hkcuAddons":[]}}}}})"},
        {"a later null removes a map entry", R"({"products":{"p":{},"q":{"latest":{"win":"1","win":null}},"p":null}})",
         R"({"products":{"q":{}}})"},
        {"products object, then null", R"({"products":{"a":{}},"products":null})", "{}"},
        {"products null, then an object", R"({"products":null,"Products":{"a":{}}})", R"({"products":{"a":{}}})"},
        {"products only at the root", R"({"x":{"products":{"a":{}}},"y":[{"products":{"b":{}}}]})", "{}"},
        {"nesting 64 levels in an unknown member", NestedInUnknownMember(64), R"({"products":{"p":{}}})"},
        {"escaped member names", R"({"pro\u0064ucts":{"p":{"n\u0041me":"x"}}})", R"({"products":{"p":{"name":"x"}}})"},
    };
    // Both reads must succeed before comparing, so a pair where both are refused cannot pass as
    // equal.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const auto read = Read(c.Json);
        const auto same = Read(c.Same);
        ASSERT_TRUE(read);
        ASSERT_TRUE(same);
        EXPECT_EQ(*read, *same);
    }
}

// Product ids, unlike member names, are case-sensitive. A duplicate id keeps the position of its
// first occurrence but takes the later content.
TEST(CatalogJsonContextTests, ProductKeysAreExactAndKeepTheirFirstPlace)
{
    // "b" appears twice. Its second object sets only page, and "B" is a separate product.
    const auto catalog = Read(R"({"products":{
        "b":{"name":"B1"}, "a":{"name":"A"}, "B":{"name":"upper B"}, "b":{"page":"second"}, "c":{} }})");
    ASSERT_TRUE(catalog);
    std::vector<QString> ids;
    for (const auto& [id, product] : catalog->Products)
        ids.push_back(id);
    // The order is b, a, B, c: the second "b" does not move to the end.
    EXPECT_EQ(ids, (std::vector<QString>{"b", "a", "B", "c"}));
    // The later duplicate's content replaces the earlier one entirely.
    const Product* b = catalog->Products.Find(QStringLiteral("b"));
    ASSERT_NE(b, nullptr);
    // Name is empty because the later "b" object replaced the first one whole instead of being
    // merged into it.
    EXPECT_EQ(b->Name, QString());
    EXPECT_EQ(b->Page, QStringLiteral("second"));
    EXPECT_EQ(catalog->Products.Find(QStringLiteral("B"))->Name, QStringLiteral("upper B"));

    // The same for the operating systems of "latest".
    const auto latest = Read(R"({"products":{"p":{"latest":{"win":"1","mac":"2","win":"3"}}}})");
    ASSERT_TRUE(latest);
    std::vector<std::pair<QString, QString>> entries(latest->Products.Find("p")->Latest.begin(),
                                                     latest->Products.Find("p")->Latest.end());
    EXPECT_EQ(entries, (std::vector<std::pair<QString, QString>>{{"win", "3"}, {"mac", "2"}}));

    // An entry that first arrives without a value and later with one keeps its first place.
    const auto revived = Read(R"({"products":{"a":null,"b":{},"a":{"name":"A"},"c":null}})");
    ASSERT_TRUE(revived);
    ids.clear();
    for (const auto& [id, product] : revived->Products)
        ids.push_back(id);
    EXPECT_EQ(ids, (std::vector<QString>{"a", "b"}));
    EXPECT_EQ(revived->Products.Find(QStringLiteral("a"))->Name, QStringLiteral("A"));
}

// A byte-order mark is an encoding mark only at the start of the document; inside a string or a
// member name U+FEFF is a character like any other.
TEST(CatalogJsonContextTests, KeepsALeadingByteOrderMarkInsideStrings)
{
    // Runs once with the raw UTF-8 byte-order mark bytes and once with the JSON escape for U+FEFF.
    for (const std::string& mark : {std::string("\xEF\xBB\xBF"), std::string("\\ufeff")}) {
        SCOPED_TRACE(mark);
        // The mark prefixes a product key, a version string and a member name, which are three
        // places where it must be kept as text.
        const std::string text = "{\"products\":{\"p\":{\"name\":\"A\"},\"" + mark + "p\":{\"name\":\"B\","
                                 "\"releases\":[{\"version\":\"" + mark + "2.0\"}]," + "\"" + mark + "page\":\"x\"}}}";
        const auto catalog = Read(text);
        ASSERT_TRUE(catalog);
        // Two products result because a key starting with U+FEFF is different from "p".
        ASSERT_EQ(catalog->Products.size(), 2u);
        const Product* marked = catalog->Products.Find(QStringLiteral("\uFEFFp"));
        ASSERT_NE(marked, nullptr);
        EXPECT_EQ(marked->Name, QStringLiteral("B"));
        EXPECT_EQ(marked->Releases.at(0).Version, QStringLiteral("\uFEFF2.0"));
        EXPECT_EQ(marked->Page, QString()); // "\uFEFFpage" is not "page"
    }
}

// Edge values that must be accepted: INT32_MIN for schemaVersion, INT64_MAX for bytes, a negative
// size, and -0.
TEST(CatalogJsonContextTests, NumbersAtTheEdgesOfTheirRange)
{
    const auto catalog = Read(R"({"schemaVersion":-2147483648,"products":{"p":{"releases":[{"artifacts":[
        {"bytes":9223372036854775807},{"bytes":-1},{"bytes":-0}]}]}}})");
    ASSERT_TRUE(catalog);
    EXPECT_EQ(catalog->SchemaVersion, INT32_MIN);
    const auto& artifacts = catalog->Products.Find("p")->Releases[0].Artifacts;
    ASSERT_EQ(artifacts.size(), 3);
    EXPECT_EQ(artifacts[0].Bytes, INT64_MAX);
    EXPECT_EQ(artifacts[1].Bytes, -1);
    // -0 is an integer literal and reads as plain 0.
    EXPECT_EQ(artifacts[2].Bytes, 0);
    // INT32_MAX is accepted, while one more is refused in the refusal cases.
    EXPECT_EQ(Read(R"({"schemaVersion":2147483647})")->SchemaVersion, INT32_MAX);
}

TEST(CatalogJsonContextTests, TextIsCarriedVerbatim)
{
    // No trimming, no case change; escapes decoded; malformed UTF-8 becomes U+FFFD.
    const std::string text = "{\"products\":{\"caf\xC3\xA9\":{\"name\":\"  Tide \\u2014 Verb\\n\","
                             "\"page\":\"a\xFFz\",\"beacon\":\"\"}}}";
    const auto catalog = Read(text);
    ASSERT_TRUE(catalog);
    const Product* product = catalog->Products.Find(QStringLiteral("caf\u00e9"));
    ASSERT_NE(product, nullptr);
    EXPECT_EQ(product->Name, QStringLiteral("  Tide \u2014 Verb\n"));
    EXPECT_EQ(product->Page, QStringLiteral("a\uFFFDz"));
    // An empty string in the document compares equal to the default QString().
    EXPECT_EQ(product->Beacon, QString());
}

TEST(CatalogJsonContextTests, EscapedShortTextsStayDistinct)
{
    // Escaped texts are unescaped into parser memory that is reused from one product to the next; equal
    // short texts share one buffer in the catalog. Neither may mix up different values.
    std::string text = R"({"products":{)";
    for (int i = 0; i < 50; ++i)
        text += (i ? "," : "") + ("\"p" + std::to_string(i) + "\":{\"name\":\"n\\u00" + std::to_string(30 + i % 10)
                                  + "\",\"page\":\"vst3\",\"repo\":\"k" + std::to_string(i) + "\\t\"}");
    text += "}}";
    const auto catalog = Read(text);
    ASSERT_TRUE(catalog);
    ASSERT_EQ(catalog->Products.size(), 50u);
    int i = 0;
    // Iteration follows insertion order, so the running index i matches each key.
    for (const auto& [id, product] : catalog->Products) {
        SCOPED_TRACE(i);
        EXPECT_EQ(id, QStringLiteral("p%1").arg(i));
        EXPECT_EQ(product.Name, QStringLiteral("n%1").arg(i % 10));
        // Every page is the same short text "vst3", which exercises the shared storage of equal
        // short texts.
        EXPECT_EQ(product.Page, QStringLiteral("vst3"));
        EXPECT_EQ(product.Repo, QStringLiteral("k%1\t").arg(i));
        ++i;
    }
}

// Reads the fixture as raw bytes and passes them to the UTF-8 overload unchanged.
TEST(CatalogJsonContextTests, ReadsTheLenientFixtureFile)
{
    QFile file(QStringLiteral(QUENMARK_FIXTURES_DIR "/catalog/lenient.json"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    const auto catalog = Read(bytes.toStdString());
    ASSERT_TRUE(catalog);
    EXPECT_EQ(catalog->SchemaVersion, 2);
    EXPECT_FALSE(catalog->Generated);
    ASSERT_EQ(catalog->Products.size(), 2u);
    // The first product in iteration order is "tide-verb", so document order is kept for the
    // fixture too.
    EXPECT_EQ(catalog->Products.begin()->first, QStringLiteral("tide-verb"));
    const Product& tide = catalog->Products.begin()->second;
    EXPECT_EQ(tide.Name, QStringLiteral("Tide Verb \u2014 2"));
    EXPECT_FALSE(tide.Description);
    ASSERT_TRUE(tide.Install && tide.Install->Win);
    EXPECT_FALSE(tide.Install->Mac);
    // The first hkcuAddons entry's AppId is checked after only the Install and Win presence
    // checks.
    EXPECT_EQ(tide.Install->Win->HkcuAddons->at(0).AppId, QStringLiteral("TideVerbPresets"));
    EXPECT_EQ(*tide.Latest.Find(QStringLiteral("win")), QStringLiteral("2.1.1"));
    // "win" is the first entry of Latest, so the first occurrence's position is kept.
    EXPECT_EQ(tide.Latest.begin()->first, QStringLiteral("win"));
    ASSERT_EQ(tide.Releases.size(), 1);
    EXPECT_EQ(tide.Releases[0].SoundChange, QStringLiteral("breaking"));
    EXPECT_EQ(tide.Releases[0].Artifacts.at(0).Bytes, 123456);
    EXPECT_TRUE(tide.Releases[0].Artifacts.at(0).Signed);
    EXPECT_EQ(tide.AddOns->at(0).Mac->PkgId, QStringLiteral("com.quenmark.presets"));
}

// The QStringView overload must produce the same catalog from UTF-16 text as the UTF-8 overload
// does from bytes.
TEST(CatalogJsonContextTests, ReadsFromUtf16TextLikeFromUtf8)
{
    const QString text = QString::fromUtf8(FullCatalog);
    const auto catalog = CatalogJsonContext::ReadCatalog(QStringView(text));
    ASSERT_TRUE(catalog);
    EXPECT_EQ(*catalog, ExpectedFullCatalog());
    // A null root is refused through the UTF-16 path as well.
    EXPECT_FALSE(CatalogJsonContext::ReadCatalog(QStringView(u"null")));
}

} // namespace
