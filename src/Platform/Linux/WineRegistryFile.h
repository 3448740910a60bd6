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
// The file is read in one pass into a tree of keys: each key is indexed by its parent and its own
// name (upper-cased, so that lookups ignore case as Windows does), never by its whole path, so that
// memory grows with the file and not with the square of a key's depth (a header of 30,000 nested
// names is 90 KB of text). Values are kept as positions in the file's text and decoded only when
// read: a refresh reads a handful of values out of tens of thousands. Malformed lines are skipped;
// a key header that cannot be read drops the lines up to the next one.

#include <cstddef>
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

    // Reads and indexes a registry file. A file that cannot be read is an empty hive: one that is
    // missing or refused, anything but a regular file (a FIFO, a device such as /dev/zero, a
    // folder; also behind a link), one larger than MaxFileSize, or one too large to index in the
    // memory there is.
    static WineRegistryFile Load(const std::string& path);

    // Far above the file of any real prefix (a few megabytes, tens in a busy one), far below what
    // would exhaust memory.
    static constexpr std::size_t MaxFileSize = std::size_t{256} << 20;

    using KeyId = std::uint32_t;

    // A key by its path relative to the hive ("Software\\Maker", any letter case; "" is the root).
    // Keys that only lead to other keys exist too, although Wine writes no header for them.
    std::optional<KeyId> FindKey(std::u16string_view path) const;

    // A value that is a string: "..." and str(1), str(2) (expandable: %VARIABLES% expanded from
    // this process's environment, see WineRegistryText::ExpandEnvironment), and strings Wine had to store as bytes (hex(1), hex(2)). The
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

    // A key as its parent knows it. Lookups pass the name as a view, without copying it.
    template <typename Text>
    struct ChildName {
        KeyId Parent;
        Text Name; // upper-cased
    };
    struct ChildNameHash {
        using is_transparent = void;
        std::size_t operator()(const ChildName<std::u16string_view>& child) const noexcept;
        std::size_t operator()(const ChildName<std::u16string>& child) const noexcept
        {
            return (*this)(ChildName<std::u16string_view>{child.Parent, child.Name});
        }
    };
    struct ChildNameEqual {
        using is_transparent = void;
        template <typename A, typename B>
        bool operator()(const ChildName<A>& a, const ChildName<B>& b) const noexcept
        {
            return a.Parent == b.Parent && std::u16string_view(a.Name) == std::u16string_view(b.Name);
        }
    };

    // What a value line's data is: not readable, complete on its line, or a byte list that may go
    // on over the next lines.
    enum class DataPart : std::uint8_t { Unreadable, OnLine, ByteList };

    void IndexText();
    // A value line in its parts: name, "=", data, and the lines a byte list goes on over.
    std::size_t ReadValueLine(std::size_t lineBegin, std::size_t lineEnd, KeyId key);
    static std::optional<std::size_t> ReadValueName(std::string_view line, std::size_t lineBegin, Value& value);
    static std::optional<std::size_t> SkipAssignment(std::string_view line, std::size_t pos);
    static DataPart ReadValueData(std::string_view line, std::size_t lineBegin, std::size_t pos, Value& value);
    std::size_t ByteListEnd(std::size_t lineBegin, std::size_t lineEnd) const;
    // The key at an upper-cased path, created with every key that leads to it when new.
    KeyId AddKey(std::u16string_view upperPath);
    void AddValue(const Value& value);
    void DecodeName(const Value& value, std::u16string& out) const;

    std::string m_text;
    std::vector<Value> m_values;        // grouped by key after indexing
    std::vector<KeyValues> m_keys;      // KeyId -> its values; 0 is the root
    std::unordered_map<ChildName<std::u16string>, KeyId, ChildNameHash, ChildNameEqual> m_children;
    bool m_valuesScattered = false;     // a key's header appeared twice with other keys between
};

} // namespace Quenmark::Platform
