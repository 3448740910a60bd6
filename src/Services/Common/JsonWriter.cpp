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

} // namespace

void JsonWriter::AppendString(QByteArray& out, QStringView text)
{
    out.append('"');
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i].unicode();
        switch (unit) {
        case u'\n': out.append("\\n", 2); continue;
        case u'\r': out.append("\\r", 2); continue;
        case u'\t': out.append("\\t", 2); continue;
        case u'\b': out.append("\\b", 2); continue;
        case u'\f': out.append("\\f", 2); continue;
        case u'\\': out.append("\\\\", 2); continue;
        case u'"': case u'<': case u'>': case u'&': case u'\'': case u'+': case u'`': case 0x7F:
            AppendUnicodeEscape(out, unit);
            continue;
        default:
            break;
        }
        if (unit < 0x20) {
            AppendUnicodeEscape(out, unit);
        } else if (unit < 0x80) {
            out.append(char(unit));
        } else if (QChar::isHighSurrogate(unit) && i + 1 < text.size() && QChar::isLowSurrogate(text[i + 1].unicode())) {
            AppendUnicodeEscape(out, unit);
            AppendUnicodeEscape(out, text[++i].unicode());
        } else if (QChar::isSurrogate(unit)) {
            AppendUnicodeEscape(out, 0xFFFD);
        } else {
            AppendUnicodeEscape(out, unit);
        }
    }
    out.append('"');
}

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
    m_afterName = true;
}

void JsonWriter::String(QStringView text)
{
    BeforeValue();
    AppendString(m_text, text);
}

void JsonWriter::StringOrNull(const std::optional<QString>& text)
{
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
