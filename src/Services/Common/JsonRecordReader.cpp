/*
 * Implements the scalar Read… rules and the shared text cache: each string read goes through Text,
 * so equal short strings across a document come back as one shared QString.
 */
#include "Services/Common/JsonRecordReader.h"

#include "Services/Common/Utf8.h"

namespace Quenmark {

bool JsonRecordReader::ReadString(JsonValue value, QString& out, const QString& fallback)
{
    if (value.IsNull()) {
        out = fallback;
        return true;
    }
    if (value.Type() != JsonType::String)
        return false;
    out = Text(value.AsUtf8());
    return true;
}

bool JsonRecordReader::ReadOptionalString(JsonValue value, std::optional<QString>& out)
{
    if (value.IsNull()) {
        out.reset();
        return true;
    }
    if (value.Type() != JsonType::String)
        return false;
    out = Text(value.AsUtf8());
    return true;
}

bool JsonRecordReader::ReadBool(JsonValue value, bool& out)
{
    // No null branch here: a null bool fails the check and so makes the whole document unreadable,
    // unlike ReadOptionalBool.
    if (value.Type() != JsonType::Bool)
        return false;
    out = value.AsBool();
    return true;
}

bool JsonRecordReader::ReadOptionalBool(JsonValue value, std::optional<bool>& out)
{
    if (value.IsNull()) {
        out.reset();
        return true;
    }
    if (value.Type() != JsonType::Bool)
        return false;
    out = value.AsBool();
    return true;
}

QString JsonRecordReader::Text(std::string_view utf8)
{
    // Keys fit std::string's inline buffer: no allocation, and no view into parser memory that
    // is reused once a part of the document has been bound.
    constexpr std::size_t MaxInterned = 15;
    // Example: "plugin" (6 bytes) is looked up and cached, while a 40-byte description is
    // converted anew on every read.
    if (utf8.size() > MaxInterned)
        return Utf8::ToString(utf8);
    std::string key(utf8);
    auto found = m_interned.find(key);
    if (found != m_interned.end())
        return found->second;
    QString text = Utf8::ToString(utf8);
    // Entries are never removed, so the cache grows with each distinct short text for the reader's
    // lifetime.
    m_interned.emplace(std::move(key), text);
    return text;
}

} // namespace Quenmark
