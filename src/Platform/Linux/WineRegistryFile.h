#pragma once

// One of the text files in which Wine keeps a registry hive (system.reg, user.reg):
//
//   WINE REGISTRY Version 2
//   ;; All keys relative to REGISTRY\\Machine
//   #arch=win64
//
//   [Software\\Maker\\Product] 1797499022
//   #time=1dd8e0760b633be
//   @="default value"
//   "Name"="text with \"escapes\" and \x20ac"
//   "Path"=str(2):"%ProgramFiles%\\Maker"
//   "Count"=dword:0000002a
//   "Data"=hex:00,11,22,...,\   (a long byte list wraps after a backslash)
//     33,44
//
// The file is read in one pass into an index from each key's path (upper-cased, so that lookups
// ignore case as Windows does) to its values. Values are kept as positions in the file's text and
// decoded only when read: a refresh reads a handful of values out of tens of thousands.
// Malformed lines are skipped; a key header that cannot be read drops the lines up to the next one.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace Quenmark::Platform {

class WineRegistryFile {
public:
    // An empty hive: only the root key.
    WineRegistryFile();

    // Indexes the text of a registry file.
    static WineRegistryFile Parse(std::string text);

    // Reads and indexes a registry file; a missing or unreadable file is an empty hive.
    static WineRegistryFile Load(const std::string& path);

    using KeyId = std::uint32_t;

    // A key by its path relative to the hive ("Software\\Maker", any letter case; "" is the root).
    // Keys that only lead to other keys exist too, although Wine writes no header for them.
    std::optional<KeyId> FindKey(std::u16string_view path) const;

    // A value that is a string: "..." and str(1), str(2) (expandable: %VARIABLES% expanded from
    // this process's environment), and strings Wine had to store as bytes (hex(1), hex(2)). The
    // string ends at its first NUL. Nothing for a missing value or one of another kind. An empty
    // name reads the default value (@).
    std::optional<std::u16string> ReadString(KeyId key, std::u16string_view name) const;

    // The number of values of any kind, each name counted once.
    std::uint32_t ValueCount(KeyId key) const;

    std::size_t KeyCount() const { return m_keys.size(); }

private:
    enum class Kind : std::uint8_t { String, ExpandString, HexString, HexExpandString, Other };

    struct Value {
        std::uint32_t Key;
        std::uint32_t NameBegin, NameSize; // escaped text between the quotes; empty for @
        std::uint32_t DataBegin, DataSize; // between the quotes for strings, after the colon for hex
        Kind Type;
    };

    struct KeyValues {
        std::uint32_t First = 0;
        std::uint32_t Count = 0;
    };

    void IndexText();
    std::size_t ReadValueLine(std::size_t lineBegin, std::size_t lineEnd, KeyId key);
    KeyId AddKey(const std::u16string& upperPath);
    void AddValue(const Value& value);
    void DecodeName(const Value& value, std::u16string& out) const;

    std::string m_text;
    std::vector<Value> m_values;        // grouped by key after indexing
    std::vector<KeyValues> m_keys;      // KeyId -> its values
    std::unordered_map<std::u16string, KeyId> m_index;
    bool m_valuesScattered = false;     // a key's header appeared twice with other keys between
};

} // namespace Quenmark::Platform
