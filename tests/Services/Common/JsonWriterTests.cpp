/*
 * Checks JsonWriter's byte output. A table of cases runs through both AppendString and StringSize.
 * The bytes written must match the expected quoted text, and the predicted size must match its
 * length exactly, so the two functions agree case by case. A second test drives one writer through
 * names, nested containers and the optional-value calls, then compares the whole Text() in one go.
 */
#include "Services/Common/JsonWriter.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>

using Quenmark::JsonWriter;
using namespace Qt::StringLiterals;

namespace {

// Wraps AppendString, which appends to a buffer the caller passes in, so each case starts from an
// empty buffer and the result holds only the one quoted string.
QByteArray Escaped(const QString& text)
{
    QByteArray out;
    JsonWriter::AppendString(out, text);
    return out;
}

// One table row: Why is streamed into failure messages, and Expected is the complete output,
// including both enclosing quotation marks.
struct EscapeCase {
    const char* Why;
    QString Text;
    const char* Expected;
};

const EscapeCase EscapeCases[] = {
    {"plain ASCII stays as it is", u"aZ09 !#$%()*,-./:;=?@[]^_{|}~"_s, R"("aZ09 !#$%()*,-./:;=?@[]^_{|}~")"},
    {"the quotation mark as \\u0022", u"\""_s, R"("\u0022")"},
    {"the backslash doubled", u"\\"_s, R"("\\")"},
    {"two-character escapes", u"\n\r\t\b\f"_s, R"("\n\r\t\b\f")"},
    {"other control characters and DEL", QString::fromUtf16(u"\u0000\u0001\u001F\u007F", 4), R"("\u0000\u0001\u001F\u007F")"},
    {"HTML-sensitive characters", u"<>&'+`"_s, R"("\u003C\u003E\u0026\u0027\u002B\u0060")"},
    {"non-ASCII with upper-case hex", u"\u00e9\u00A0\u20AC\uFFFF"_s, R"("\u00E9\u00A0\u20AC\uFFFF")"},
    {"beyond the basic plane: a surrogate pair", QString::fromUtf16(u"\U0001F3B9"), R"("\uD83C\uDFB9")"},
    {"a lone surrogate half becomes U+FFFD", QString::fromUtf16(u"a\xD800z\xDC00", 4), R"("a\uFFFDz\uFFFD")"},
    {"empty", QString(), R"("")"},
};

class JsonWriterEscapes : public ::testing::TestWithParam<EscapeCase> {};

TEST_P(JsonWriterEscapes, Bytes)
{
    EXPECT_EQ(Escaped(GetParam().Text), QByteArray(GetParam().Expected)) << GetParam().Why;
    // Measured without writing, to the byte.
    EXPECT_EQ(JsonWriter::StringSize(GetParam().Text), qsizetype(qstrlen(GetParam().Expected))) << GetParam().Why;
}

// Names each instance by its table index, case0 upward, because gtest test names must be
// alphanumeric and the Why strings contain spaces.
INSTANTIATE_TEST_SUITE_P(Cases, JsonWriterEscapes, ::testing::ValuesIn(EscapeCases),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

// Every container here opens right after a name or a value, and two of them are empty. The
// expected text therefore pins a comma to appear only between siblings and a colon only after a
// name.
TEST(JsonWriter, CommasAndColonsOnlyBetweenTokens)
{
    JsonWriter writer;
    writer.BeginObject();
    writer.Name(u"a");
    writer.BeginArray();
    writer.EndArray();
    writer.Name(u"b");
    writer.BeginArray();
    writer.String(u"x");
    writer.BeginObject();
    writer.EndObject();
    writer.BeginArray();
    writer.Null();
    writer.Bool(true);
    writer.EndArray();
    writer.EndArray();
    writer.Name(u"c");
    writer.StringOrNull(std::nullopt);
    writer.Name(u"d");
    writer.BoolOrNull(false);
    writer.Name(u"e");
    writer.BoolOrNull(std::nullopt);
    writer.Name(u"f");
    writer.StringOrNull(u"+"_s);
    writer.EndObject();
    EXPECT_EQ(writer.Text(), QByteArray(R"({"a":[],"b":["x",{},[null,true]],"c":null,"d":false,"e":null,"f":"\u002B"})"));
}

} // namespace
