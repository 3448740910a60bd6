#pragma once

// The reading rules every JSON record document of the program shares (the catalog, the settings):
//
//  - member names match their canonical spelling with ASCII letters compared without case;
//  - a record starts from its defaults and takes its members in document order, so a member that
//    occurs twice (in any letter case) ends with its later value;
//  - members the record does not define are skipped, whatever their value;
//  - values must have the field's JSON type: strings, bools, arrays for lists, objects for maps and
//    records; integers are integral number literals within the field's range (never quoted);
//  - null: an optional field has no value; a string, list, map or record field keeps its default;
//    a number or a bool makes the document unreadable;
//  - a null element of a list or a null entry of a map is an element without a value: it is left
//    out (a later value for the same key brings the entry back, in its first place);
//  - map keys are taken exactly; a key seen again keeps its first place and takes the later value.
//
// Every Read… returns false when the value breaks a rule; the caller then gives up on the whole
// document. Text keeps a leading U+FEFF: only a document's own byte-order mark is an encoding
// mark, and the caller removes it before parsing.
//
// How a record type uses it: one function per record that calls ReadRecord with a lambda that
// matches each member with NameIs, reads the value with the Read… of the field's type and returns
// true for every other name. A whole document goes through ReadDocument:
//
//     std::optional<AppSettings> ReadSettings(std::string_view utf8)
//     {
//         JsonRecordReader reader;
//         return reader.ReadDocument<AppSettings>(utf8, [&](std::string_view key, JsonValue v, AppSettings& s) {
//             if (JsonRecordReader::NameIs(key, "filter"))
//                 return reader.ReadString(v, s.Filter, AppSettings().Filter); // null keeps "All"
//             if (JsonRecordReader::NameIs(key, "knownProducts"))
//                 return reader.ReadList(v, s.KnownProducts, [&](JsonValue e, QString& id) { return reader.ReadString(e, id); });
//             if (JsonRecordReader::NameIs(key, "macIncludeAax"))
//                 return reader.ReadOptionalBool(v, s.MacIncludeAax);
//             return true; // not a member of the record: skipped
//         });
//     }

#include "Services/Common/Ascii.h"
#include "Services/Common/JsonTree.h"
#include "Services/Common/OrderedMap.h"

#include <QList>
#include <QSet>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace Quenmark {

class JsonRecordReader {
public:
    // Arrays and objects nested deeper than this make a document unreadable (the root is level 1).
    static constexpr std::size_t MaxDepth = 64;

    // True when a member's name is `name` with ASCII letters compared without case. Inline: every
    // member of every record of a large catalog goes through it.
    static constexpr bool NameIs(std::string_view key, std::string_view name) noexcept
    {
        if (key.size() != name.size())
            return false;
        for (std::size_t i = 0; i < key.size(); ++i)
            if (Ascii::ToLower(key[i]) != Ascii::ToLower(name[i]))
                return false;
        return true;
    }

    // A whole lenient document (comments, one trailing comma) read as one record. Nothing when the
    // text is not JSON, its top-level value is not an object (the literal null included), or a
    // member breaks a rule.
    template <typename T, typename Fields>
    std::optional<T> ReadDocument(std::string_view utf8, Fields fields)
    {
        const auto tree = JsonTree::Parse(utf8, JsonSyntax::Lenient, MaxDepth);
        if (!tree || tree->Root().Type() != JsonType::Object)
            return std::nullopt;
        T record;
        if (!ReadRecord(tree->Root(), record, fields))
            return std::nullopt;
        return record;
    }

    // fields(key, value, record) for every member, in document order.
    template <typename T, typename Fields>
    bool ReadRecord(JsonValue value, T& out, Fields fields)
    {
        out = T();
        if (value.IsNull())
            return true;
        if (value.Type() != JsonType::Object)
            return false;
        for (auto member : value.Members())
            if (!fields(member.Key(), member.Value(), out))
                return false;
        return true;
    }

    template <typename T, typename Read>
    bool ReadOptionalRecord(JsonValue value, std::optional<T>& out, Read read)
    {
        if (value.IsNull()) {
            out.reset();
            return true;
        }
        return read(value, out.emplace());
    }

    // read(element, item) for every element that is not null.
    template <typename T, typename Read>
    bool ReadList(JsonValue value, QList<T>& out, Read read)
    {
        out.clear();
        if (value.IsNull())
            return true;
        if (value.Type() != JsonType::Array)
            return false;
        out.reserve(static_cast<qsizetype>(value.Size()));
        for (auto element : value.Elements()) {
            if (element.Value().IsNull())
                continue;
            if (!read(element.Value(), out.emplace_back()))
                return false;
        }
        return true;
    }

    template <typename T, typename Read>
    bool ReadOptionalList(JsonValue value, std::optional<QList<T>>& out, Read read)
    {
        if (value.IsNull()) {
            out.reset();
            return true;
        }
        return ReadList(value, out.emplace(), read);
    }

    // read(entry value, item) for every member whose value is not null.
    template <typename T, typename Read>
    bool ReadMap(JsonValue value, OrderedMap<T>& out, Read read)
    {
        out = OrderedMap<T>();
        if (value.IsNull())
            return true;
        if (value.Type() != JsonType::Object)
            return false;
        MapBuilder<T> map(out, value.Size());
        for (auto member : value.Members()) {
            if (member.Value().IsNull()) {
                map.SetWithoutValue(Text(member.Key()));
                continue;
            }
            T entry;
            if (!read(member.Value(), entry))
                return false;
            map.Set(Text(member.Key()), std::move(entry));
        }
        map.Finish();
        return true;
    }

    // Fills an ordered map entry by entry, where an entry may also arrive without a value (null):
    // such an entry keeps its place while a later value may still come, and is left out at the
    // end. For maps filled piecemeal (the catalog's products, bound as each is parsed).
    template <typename T>
    class MapBuilder {
    public:
        explicit MapBuilder(OrderedMap<T>& map, std::size_t expected = 0) : m_map(map) { m_map.reserve(expected); }
        void Set(const QString& key, T value)
        {
            if (!m_withoutValue.isEmpty())
                m_withoutValue.remove(key);
            m_map.InsertOrAssign(key, std::move(value));
        }
        void SetWithoutValue(const QString& key)
        {
            m_withoutValue.insert(key);
            m_map.InsertOrAssign(key, T()); // holds the place of the key's first occurrence
        }
        void Finish()
        {
            if (!m_withoutValue.isEmpty())
                m_map.EraseIf([this](const QString& key) { return m_withoutValue.contains(key); });
            m_withoutValue.clear();
        }

    private:
        OrderedMap<T>& m_map;
        QSet<QString> m_withoutValue;
    };

    // A string field; null gives `fallback`, the field's default.
    bool ReadString(JsonValue value, QString& out, const QString& fallback = QString());
    bool ReadOptionalString(JsonValue value, std::optional<QString>& out);

    // An integer field of type Int: an integral literal within Int's range.
    template <typename Int>
    bool ReadInteger(JsonValue value, Int& out)
    {
        const auto number = value.AsInteger(std::numeric_limits<Int>::min(), std::numeric_limits<Int>::max());
        if (!number)
            return false;
        out = static_cast<Int>(*number);
        return true;
    }

    bool ReadBool(JsonValue value, bool& out);
    bool ReadOptionalBool(JsonValue value, std::optional<bool>& out);

    // A string's or key's text. Short texts repeat throughout a document ("win", "plugin",
    // versions, dates): equal ones share one buffer, which QString's implicit sharing makes free.
    QString Text(std::string_view utf8);

private:
    std::unordered_map<std::string, QString> m_interned;
};

} // namespace Quenmark
