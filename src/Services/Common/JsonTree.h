#pragma once

// A small ordered JSON tree, filled by Boost.JSON's SAX parser. It keeps every member of every
// object in document order, duplicates included, so that the readers built on it decide
// themselves how names fold (case-insensitive record members) and which duplicate wins.

#include <QString>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

namespace Quenmark {

enum class JsonSyntax {
    Lenient, // comments wherever white space may stand, one trailing comma per object or array
    Strict   // plain JSON
};

enum class JsonType : std::uint8_t { Null, Bool, Integer, UnsignedInteger, Double, String, Array, Object };

class JsonTree;

// A view of one value in a tree; valid while the tree lives.
class JsonValue {
public:
    JsonType Type() const;
    bool IsNull() const { return Type() == JsonType::Null; }

    bool AsBool() const;                           // Bool only
    // The value of an integral number literal (no fraction, no exponent) within [min, max];
    // nothing for any other value.
    std::optional<std::int64_t> AsInteger(std::int64_t min, std::int64_t max) const;
    std::string_view AsUtf8() const;               // String only: the unescaped UTF-8 text
    QString AsString() const;                      // String only; a leading U+FEFF is kept

    std::size_t Size() const;                      // members of an object, elements of an array

    class Member;
    class Iterator;
    struct Range {
        const JsonTree* Tree;
        std::uint32_t First;
        std::uint32_t End;
        Iterator begin() const;
        Iterator end() const;
    };
    Range Members() const;                         // Object only, in document order
    Range Elements() const;                        // Array only; an element's Key() is empty

    JsonValue(const JsonTree* tree, std::uint32_t index) : m_tree(tree), m_index(index) {}

private:
    friend class JsonTree;
    const JsonTree* m_tree;
    std::uint32_t m_index;
};

class JsonValue::Member {
public:
    std::string_view Key() const;
    JsonValue Value() const;
    Member(const JsonTree* tree, std::uint32_t index) : m_tree(tree), m_index(index) {}

private:
    const JsonTree* m_tree;
    std::uint32_t m_index;
};

class JsonValue::Iterator {
public:
    Iterator(const JsonTree* tree, std::uint32_t index) : m_tree(tree), m_index(index) {}
    Member operator*() const { return {m_tree, m_index}; }
    Iterator& operator++();
    bool operator==(const Iterator& other) const { return m_index == other.m_index; }

private:
    const JsonTree* m_tree;
    std::uint32_t m_index;
};

class JsonTree {
public:
    // Parses one JSON document. Nothing when the text is not JSON in the given syntax or nests
    // deeper than maxDepth arrays and objects. The tree may refer into the text: keep the text
    // alive and unchanged while the tree lives.
    static std::optional<JsonTree> Parse(std::string_view utf8, JsonSyntax syntax, std::size_t maxDepth = 64);

    // Takes the members of chosen objects out of the tree as soon as each is complete, so that a
    // large document (thousands of products) never exists as one whole tree next to the records
    // it is read into.
    class MemberSink {
    public:
        virtual ~MemberSink() = default;
        // Called when a member of the root object holds an object: true sends that object's
        // members to Member() instead of into the tree, where the object then stays empty.
        virtual bool Split(std::string_view rootKey) = 0;
        // One complete member of a split object; the value is valid during the call only.
        // False refuses the whole document.
        virtual bool Member(std::string_view key, JsonValue value) = 0;
    };
    static std::optional<JsonTree> Parse(std::string_view utf8, JsonSyntax syntax, std::size_t maxDepth,
                                         MemberSink& sink);

    JsonValue Root() const { return {this, 0}; }

    JsonTree(JsonTree&&) noexcept;
    JsonTree& operator=(JsonTree&&) noexcept;
    ~JsonTree();

    struct Storage; // the nodes and the string arena, private to the implementation

private:
    friend class JsonValue;
    friend class JsonValue::Member;
    friend class JsonValue::Iterator;
    explicit JsonTree(std::unique_ptr<Storage> storage);
    std::unique_ptr<Storage> m_storage;
};

} // namespace Quenmark
