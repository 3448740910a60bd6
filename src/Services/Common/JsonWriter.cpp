/*
 * Writes compact JSON into m_text. Every value method first calls BeforeValue, which puts a comma
 * between siblings and skips it right after a name; a stack of flags, one per open object or
 * array, records whether that container already holds an element. Strings go through one escape
 * routine with two sinks, one appending bytes and one only counting them, so StringSize always
 * equals what AppendString appends. EndObject and EndArray each pop one flag, so each must match
 * an earlier Begin call.
 */
#include "Services/Common/JsonWriter.h"

namespace Quenmark {

namespace {

void AppendUnicodeEscape(QByteArray& out, char16_t unit)
{
    static constexpr char Hex[] = "0123456789ABCDEF";
    out.append("\\u", 2);
    out.append(Hex[(unit >> 12) & 0xF]);
    out.append(Hex[(unit >> 8) & 0xF]);
    out.append(Hex[(unit >> 4) & 0xF]);
    out.append(Hex[unit & 0xF]);
}

// The one escaping rule, for writing a string and for measuring it: `sink` receives plain
// characters, two-character escapes and \u escapes in order.
template <typename Sink>
void Escape(QStringView text, Sink& sink)
{
    sink.Plain('"');
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i].unicode();
        switch (unit) {
        case u'\n': sink.Short("\\n"); continue;
        case u'\r': sink.Short("\\r"); continue;
        case u'\t': sink.Short("\\t"); continue;
        case u'\b': sink.Short("\\b"); continue;
        case u'\f': sink.Short("\\f"); continue;
        case u'\\': sink.Short("\\\\"); continue;
        case u'"': case u'<': case u'>': case u'&': case u'\'': case u'+': case u'`': case 0x7F:
            sink.Unicode(unit);
            continue;
        default:
            break;
        }
        if (unit < 0x20) {
            sink.Unicode(unit);
        } else if (unit < 0x80) {
            sink.Plain(char(unit));
        } else if (QChar::isHighSurrogate(unit) && i + 1 < text.size() && QChar::isLowSurrogate(text[i + 1].unicode())) {
            sink.Unicode(unit);
            sink.Unicode(text[++i].unicode());
        } else if (QChar::isSurrogate(unit)) {
            sink.Unicode(0xFFFD);
        } else {
            sink.Unicode(unit);
        }
    }
    sink.Plain('"');
}

struct AppendSink {
    QByteArray& Out;
    void Plain(char c) { Out.append(c); }
    void Short(const char* pair) { Out.append(pair, 2); }
    void Unicode(char16_t unit) { AppendUnicodeEscape(Out, unit); }
};

// Counts the same lengths AppendSink writes: 1, 2 and 6 bytes. For "a<" that is 2 quotes + 1 + 6 =
// 9.
struct CountSink {
    qsizetype Size = 0;
    void Plain(char) { Size += 1; }
    void Short(const char*) { Size += 2; }
    void Unicode(char16_t) { Size += 6; }
};

} // namespace

void JsonWriter::AppendString(QByteArray& out, QStringView text)
{
    AppendSink sink{out};
    Escape(text, sink);
}

qsizetype JsonWriter::StringSize(QStringView text)
{
    CountSink sink;
    Escape(text, sink);
    return sink.Size;
}

// Name also calls this, so the comma goes before a member's name; the value after the colon then
// skips it. With no open container (top level) nothing is written.
void JsonWriter::BeforeValue()
{
    if (m_afterName) {
        m_afterName = false;
        return;
    }
    if (!m_hasElements.empty()) {
        if (m_hasElements.back())
            m_text.append(',');
        m_hasElements.back() = true;
    }
}

void JsonWriter::BeginObject()
{
    BeforeValue();
    m_text.append('{');
    // The new container starts with no elements, so its first value gets no comma.
    m_hasElements.push_back(false);
}

void JsonWriter::EndObject()
{
    m_text.append('}');
    m_hasElements.pop_back();
}

void JsonWriter::BeginArray()
{
    BeforeValue();
    m_text.append('[');
    m_hasElements.push_back(false);
}

void JsonWriter::EndArray()
{
    m_text.append(']');
    m_hasElements.pop_back();
}

void JsonWriter::Name(QStringView name)
{
    BeforeValue();
    AppendString(m_text, name);
    m_text.append(':');
    // Makes the next value belong to this name instead of counting as another element.
    m_afterName = true;
}

void JsonWriter::String(QStringView text)
{
    BeforeValue();
    AppendString(m_text, text);
}

void JsonWriter::StringOrNull(const std::optional<QString>& text)
{
    // Both branches go through String or Null, so the comma is still placed by BeforeValue.
    if (text)
        String(QStringView(*text));
    else
        Null();
}

void JsonWriter::Bool(bool value)
{
    BeforeValue();
    m_text.append(value ? "true" : "false");
}

void JsonWriter::Integer(long long value)
{
    BeforeValue();
    // Decimal digits, with a leading '-' for negative values.
    m_text.append(QByteArray::number(value));
}

void JsonWriter::BoolOrNull(std::optional<bool> value)
{
    if (value)
        Bool(*value);
    else
        Null();
}

void JsonWriter::Null()
{
    BeforeValue();
    m_text.append("null");
}

} // namespace Quenmark
