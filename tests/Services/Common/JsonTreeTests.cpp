// The ordered JSON tree: both syntaxes, the depth cap, numbers, strings and member order.

#include "Services/Common/JsonTree.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

using namespace Quenmark;

namespace {

// Wraps a single 1 in depth alternating levels: Nested(3) gives {"a":[{"a":1}]}.
std::string Nested(int depth)
{
    // Alternate arrays and objects so that both kinds count towards the depth.
    std::string text;
    for (int i = 0; i < depth; ++i)
        text += (i % 2 == 0) ? "{\"a\":" : "[";
    text += "1";
    for (int i = depth - 1; i >= 0; --i)
        text += (i % 2 == 0) ? "}" : "]";
    return text;
}

// One input, with whether each of the two syntaxes must accept it.
struct SyntaxCase {
    const char* Name;
    std::string Text;
    bool Lenient;
    bool Strict;
};

TEST(JsonTreeTests, AcceptsWhatEachSyntaxAllows)
{
    // Lenient adds only comments and a single trailing comma. Everything else here, including a
    // leading byte-order mark, is refused by both syntaxes.
    const std::vector<SyntaxCase> cases = {
        {"plain object", R"({"a":1})", true, true},
        {"plain scalar root", R"("text")", true, true},
        {"white space around", " \t\r\n[1] \n", true, true},
        {"line comment", "// heading\n{\"a\":1}", true, false},
        {"block comment between tokens", R"({"a" /* note */ : 1 /* x */})", true, false},
        {"comment at the end", "[1] // end", true, false},
        {"one trailing comma in an object", R"({"a":1,})", true, false},
        {"one trailing comma in an array", R"([1,2,])", true, false},
        {"two trailing commas in an object", R"({"a":1,,})", false, false},
        {"two trailing commas in an array", R"([1,2,,])", false, false},
        {"a lone comma in an empty array", R"([,])", false, false},
        {"unterminated block comment", "[1] /* open", false, false},
        {"empty text", "", false, false},
        {"only white space", "  ", false, false},
        {"two documents", "{} {}", false, false},
        {"trailing garbage", "{} x", false, false},
        {"unterminated string", R"({"a":"b)", false, false},
        {"unterminated object", R"({"a":1)", false, false},
        {"single quotes", "{'a':1}", false, false},
        {"bare word", "{a:1}", false, false},
        {"raw control character in a string", std::string("[\"a\x01\"]"), false, false},
        {"invalid escape", R"(["\q"])", false, false},
        {"leading zero", "[01]", false, false},
        {"NaN", "[NaN]", false, false},
        {"byte-order mark", "\xEF\xBB\xBF{}", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(JsonTree::Parse(c.Text, JsonSyntax::Lenient).has_value(), c.Lenient);
        EXPECT_EQ(JsonTree::Parse(c.Text, JsonSyntax::Strict).has_value(), c.Strict);
    }
}

TEST(JsonTreeTests, DepthCapCountsTheRootAsLevelOne)
{
    for (auto syntax : {JsonSyntax::Lenient, JsonSyntax::Strict}) {
        // The default cap is 64: 64 levels pass and 65 fail. An explicit third argument of 3 moves
        // the limit to exactly 3.
        EXPECT_TRUE(JsonTree::Parse(Nested(64), syntax).has_value());
        EXPECT_FALSE(JsonTree::Parse(Nested(65), syntax).has_value());
        EXPECT_TRUE(JsonTree::Parse(Nested(3), syntax, 3).has_value());
        EXPECT_FALSE(JsonTree::Parse(Nested(4), syntax, 3).has_value());
    }
    // Far beyond the cap: refused, not a stack overflow.
    EXPECT_FALSE(JsonTree::Parse(std::string(100000, '['), JsonSyntax::Strict).has_value());
}

TEST(JsonTreeTests, KeepsEveryMemberInDocumentOrderWithDuplicates)
{
    const auto tree = JsonTree::Parse(R"({"b":1,"a":[true,null,{"x":"y"}],"B":2,"b":3})", JsonSyntax::Strict);
    ASSERT_TRUE(tree);
    const JsonValue root = tree->Root();
    ASSERT_EQ(root.Type(), JsonType::Object);
    // Size counts all four members, the duplicate "b" and the differently cased "B" included.
    EXPECT_EQ(root.Size(), 4u);

    std::vector<std::string> keys;
    std::vector<std::int64_t> numbers;
    for (auto member : root.Members()) {
        keys.emplace_back(member.Key());
        // The full int64 range accepts any integer. The array member yields nullopt and is
        // skipped, leaving 1, 2 and 3.
        if (auto n = member.Value().AsInteger(INT64_MIN, INT64_MAX))
            numbers.push_back(*n);
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"b", "a", "B", "b"}));
    EXPECT_EQ(numbers, (std::vector<std::int64_t>{1, 2, 3}));

    // The nested array is walked in order and skipped as a whole by the member iteration above.
    const JsonValue array = (*++root.Members().begin()).Value();
    ASSERT_EQ(array.Type(), JsonType::Array);
    EXPECT_EQ(array.Size(), 3u);
    std::vector<JsonType> types;
    for (auto element : array.Elements()) {
        // Array elements come through the same iteration as members, with an empty key.
        EXPECT_TRUE(element.Key().empty());
        types.push_back(element.Value().Type());
    }
    EXPECT_EQ(types, (std::vector<JsonType>{JsonType::Bool, JsonType::Null, JsonType::Object}));
}

TEST(JsonTreeTests, EmptyContainersAndWrongKindQueriesAreEmpty)
{
    const auto tree = JsonTree::Parse(R"([{}, [], "s", 5])", JsonSyntax::Strict);
    ASSERT_TRUE(tree);
    std::vector<JsonValue> values;
    for (auto element : tree->Root().Elements())
        values.push_back(element.Value());
    ASSERT_EQ(values.size(), 4u);
    // The empty object has Size 0 and no members.
    EXPECT_EQ(values[0].Size(), 0u);
    EXPECT_TRUE(values[0].Members().begin() == values[0].Members().end());
    EXPECT_TRUE(values[1].Elements().begin() == values[1].Elements().end());
    // Asking a value for another kind gives an empty answer rather than garbage.
    EXPECT_TRUE(values[0].Elements().begin() == values[0].Elements().end());
    EXPECT_TRUE(values[2].Members().begin() == values[2].Members().end());
    EXPECT_EQ(values[2].Size(), 0u);
    EXPECT_FALSE(values[2].AsInteger(INT64_MIN, INT64_MAX));
    EXPECT_FALSE(values[2].AsBool());
    // AsUtf8 on the number 5 gives an empty view, not its digits.
    EXPECT_TRUE(values[3].AsUtf8().empty());
}

TEST(JsonTreeTests, OnlyIntegralLiteralsAreIntegers)
{
    struct Case {
        const char* Text;
        JsonType Type;
        std::optional<std::int64_t> Value; // within the full int64 range
    };
    // 2^63 no longer fits int64, so it becomes UnsignedInteger, and AsInteger declines it even
    // with the widest range. A literal past uint64 becomes Double, as does any literal with a
    // fraction or an exponent.
    const std::vector<Case> cases = {
        {"0", JsonType::Integer, 0},
        {"-0", JsonType::Integer, 0},
        {"42", JsonType::Integer, 42},
        {"-9223372036854775808", JsonType::Integer, INT64_MIN},
        {"9223372036854775807", JsonType::Integer, INT64_MAX},
        {"9223372036854775808", JsonType::UnsignedInteger, std::nullopt},
        {"99999999999999999999999", JsonType::Double, std::nullopt},
        {"1.0", JsonType::Double, std::nullopt},
        {"1e3", JsonType::Double, std::nullopt},
        {"1E+2", JsonType::Double, std::nullopt},
        {"-2.5e-3", JsonType::Double, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        const std::string text = std::string("[") + c.Text + "]";
        const auto tree = JsonTree::Parse(text, JsonSyntax::Strict);
        ASSERT_TRUE(tree);
        const JsonValue value = (*tree->Root().Elements().begin()).Value();
        EXPECT_EQ(value.Type(), c.Type);
        // A Double never counts as an integer, even when integral like 1.0.
        EXPECT_EQ(value.AsInteger(INT64_MIN, INT64_MAX), c.Value);
    }

    // The bounds are inclusive: 2147483647 fits the int32 range, while one past either end gives
    // nullopt.
    const auto tree = JsonTree::Parse("[2147483647, 2147483648, -2147483649]", JsonSyntax::Strict);
    ASSERT_TRUE(tree);
    std::vector<std::optional<std::int64_t>> in32;
    for (auto element : tree->Root().Elements())
        in32.push_back(element.Value().AsInteger(INT32_MIN, INT32_MAX));
    EXPECT_EQ(in32, (std::vector<std::optional<std::int64_t>>{2147483647, std::nullopt, std::nullopt}));
}

TEST(JsonTreeTests, StringsAreUnescapedWhereverTheyComeFrom)
{
    struct Case {
        const char* Name;
        std::string Json;     // one string literal
        std::string Expected; // UTF-8
    };
    const std::string longPlain(10000, 'p');
    // Longer than boost's own unescaping buffer, so the value reaches the tree in several parts.
    std::string longEscaped;
    std::string longEscapedExpected;
    // 3000 copies of "ab\n" give 12000 bytes escaped and 9000 bytes after unescaping.
    for (int i = 0; i < 3000; ++i) {
        longEscaped += "ab\\n";
        longEscapedExpected += "ab\n";
    }
    const std::vector<Case> cases = {
        {"empty", R"("")", ""},
        {"plain", R"("vst3")", "vst3"},
        {"simple escapes", R"("a\"b\\c\/d\b\f\n\r\t")", "a\"b\\c/d\b\f\n\r\t"},
        {"unicode escape", R"("caf\u00e9 \u2014")", "caf\xC3\xA9 \xE2\x80\x94"},
        {"surrogate pair", R"("\ud83c\udfb5")", "\xF0\x9F\x8E\xB5"},
        {"escaped NUL", R"("a\u0000b")", std::string("a\0b", 3)},
        {"escape after a plain run", R"("prefix \u0041")", "prefix A"},
        {"long plain", "\"" + longPlain + "\"", longPlain},
        {"long escaped", "\"" + longEscaped + "\"", longEscapedExpected},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // As a value and as a key, and next to other strings so that arena offsets are exercised.
        const std::string text = "{\"x\\ty\":\"before\"," + c.Json + ":" + c.Json + ",\"z\":\"after\\u0021\"}";
        const auto tree = JsonTree::Parse(text, JsonSyntax::Strict);
        ASSERT_TRUE(tree);
        std::vector<std::string> keys;
        std::vector<std::string> values;
        for (auto member : tree->Root().Members()) {
            keys.emplace_back(member.Key());
            values.emplace_back(member.Value().AsUtf8());
        }
        EXPECT_EQ(keys, (std::vector<std::string>{"x\ty", c.Expected, "z"}));
        EXPECT_EQ(values, (std::vector<std::string>{"before", c.Expected, "after!"}));
    }
}

TEST(JsonTreeTests, MalformedUtf8InStringsBecomesReplacementCharacters)
{
    const std::string text = "[\"a\xFF" "b\", \"\xC3\xA9\"]";
    // Strict syntax still accepts the document. A byte that cannot start a UTF-8 sequence is not a
    // parse error, and AsString shows it as U+FFFD.
    const auto tree = JsonTree::Parse(text, JsonSyntax::Strict);
    ASSERT_TRUE(tree);
    std::vector<QString> strings;
    for (auto element : tree->Root().Elements())
        strings.push_back(element.Value().AsString());
    ASSERT_EQ(strings.size(), 2u);
    EXPECT_EQ(strings[0], QStringLiteral("a\uFFFDb"));
    EXPECT_EQ(strings[1], QStringLiteral("\u00e9"));
}

// Records what a sink receives; splits the root members whose name is listed.
class RecordingSink : public JsonTree::MemberSink {
public:
    // split lists the root keys whose objects should be split. refuse names the one member key for
    // which Member returns false.
    explicit RecordingSink(std::vector<std::string> split, std::string refuse = {})
        : m_split(std::move(split)), m_refuse(std::move(refuse))
    {
    }
    // Records every root key it is asked about, then answers whether to split it.
    bool Split(std::string_view rootKey) override
    {
        Splits.emplace_back(rootKey);
        return std::find(m_split.begin(), m_split.end(), rootKey) != m_split.end();
    }
    // Renders each member as key=value. A string gives its text, an object gives its k:v; pairs
    // one level deep, and anything else gives # and its Size, so "c":[1,2] becomes "c=#2".
    bool Member(std::string_view key, JsonValue value) override
    {
        std::string seen(key);
        seen += '=';
        if (value.Type() == JsonType::String)
            seen += value.AsUtf8();
        else if (value.Type() == JsonType::Object)
            for (auto member : value.Members())
                seen += std::string(member.Key()) + ":" + std::string(member.Value().AsUtf8()) + ";";
        else
            seen += "#" + std::to_string(value.Size());
        Members.push_back(seen);
        // Returning false for the refused key makes the whole parse fail.
        return key != m_refuse;
    }
    std::vector<std::string> Splits;
    std::vector<std::string> Members;

private:
    std::vector<std::string> m_split;
    std::string m_refuse;
};

TEST(JsonTreeTests, SinkReceivesMembersOfSplitObjectsOneByOne)
{
    const std::string text = R"({"head":1,"items":{"a":{"k":"v\u0021","l":"w"},"b\u0021":"plain","c":[1,2],"a":{}},)"
                             R"("other":{"x":{"y":"z"}},"tail":{"nested":{"items":{"q":1}}},"items":{"d":"e"}})";
    RecordingSink sink({"items"});
    const auto tree = JsonTree::Parse(text, JsonSyntax::Lenient, 64, sink);
    ASSERT_TRUE(tree);
    // Asked only for objects held directly by the root's members.
    EXPECT_EQ(sink.Splits, (std::vector<std::string>{"items", "other", "tail", "items"}));
    // Members of both "items" objects arrive in document order with escapes already decoded. The
    // duplicate "a", whose value is an empty object, renders as "a=".
    EXPECT_EQ(sink.Members, (std::vector<std::string>{"a=k:v!;l:w;", "b!=plain", "c=#2", "a=", "d=e"}));

    // The split objects stay in the tree, empty; everything else is whole.
    std::vector<std::string> summary;
    for (auto member : tree->Root().Members())
        summary.push_back(std::string(member.Key()) + "/" + std::to_string(member.Value().Size()));
    // The split objects are left in the tree with Size 0, while "other" and "tail" keep their one
    // member each. "head" is a number, so its Size is also 0.
    EXPECT_EQ(summary, (std::vector<std::string>{"head/0", "items/0", "other/1", "tail/1", "items/0"}));
    // Two steps past begin is "other". Its nested value "z" was kept in full, so objects that are
    // not split are built as usual.
    const auto other = (*++ ++tree->Root().Members().begin()).Value();
    const auto x = (*other.Members().begin()).Value();
    EXPECT_EQ((*x.Members().begin()).Value().AsUtf8(), "z");
}

TEST(JsonTreeTests, SinkCanRefuseTheDocumentAndIsNotAskedAboutOtherRoots)
{
    RecordingSink refusing({"items"}, "bad");
    EXPECT_FALSE(JsonTree::Parse(R"({"items":{"ok":1,"bad":2,"never":3}})", JsonSyntax::Strict, 64, refusing));
    // "never" is not delivered: the refusal at "bad" stops the parse.
    EXPECT_EQ(refusing.Members, (std::vector<std::string>{"ok=#0", "bad=#0"}));

    RecordingSink sink({"items"});
    // The sink is asked about nothing when the root is an array or the value under "items" is an
    // array.
    EXPECT_TRUE(JsonTree::Parse(R"([{"items":{"a":1}}])", JsonSyntax::Strict, 64, sink));
    EXPECT_TRUE(JsonTree::Parse(R"({"items":[{"a":1}]})", JsonSyntax::Strict, 64, sink));
    EXPECT_TRUE(sink.Splits.empty());
    EXPECT_TRUE(sink.Members.empty());

    // Syntax errors after the split members still refuse the document; depth counts as usual.
    EXPECT_FALSE(JsonTree::Parse(R"({"items":{"a":1}} x)", JsonSyntax::Strict, 64, sink));
    // With a cap of 3 the root, the "items" object and "a"'s array fill all three levels. Split
    // members count towards depth, so [[1]] fails while [1] passes.
    EXPECT_FALSE(JsonTree::Parse(R"({"items":{"a":[[1]]}})", JsonSyntax::Strict, 3, sink));
    EXPECT_TRUE(JsonTree::Parse(R"({"items":{"a":[1]}})", JsonSyntax::Strict, 3, sink));
}

TEST(JsonTreeTests, SurvivesBeingMoved)
{
    const std::string text = R"({"k":"v\u0021"})";
    auto parsed = JsonTree::Parse(text, JsonSyntax::Strict);
    ASSERT_TRUE(parsed);
    // The tree is moved out of the optional. Keys and unescaped strings read afterwards must still
    // be valid, as the checks below require.
    JsonTree tree = std::move(*parsed);
    const auto member = *tree.Root().Members().begin();
    EXPECT_EQ(member.Key(), "k");
    EXPECT_EQ(member.Value().AsUtf8(), "v!");
}

} // namespace
