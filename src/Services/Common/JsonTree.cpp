#include "Services/Common/JsonTree.h"

#include "Services/Common/Utf8.h"

#include <boost/json/basic_parser_impl.hpp>

#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace Quenmark {

namespace {

// One value (or one member name) of the document, in pre-order. Sixteen bytes, so that a tree
// costs about as much memory as the text it came from.
//   String, key:  Length = byte count, Payload = offset into the text or (InArena) into the arena
//   Array, object: Length = element or member count, Payload = index one past the last descendant
//   Numbers:      Payload = the value's bits (int64, uint64 or double); Bool: Payload 0 or 1
struct Node {
    std::uint8_t Type;
    std::uint8_t Flags;
    std::uint16_t Unused;
    std::uint32_t Length;
    std::uint64_t Payload;
};
static_assert(sizeof(Node) == 16);

// A member name: stored as a node of its own, directly before the member's value.
constexpr std::uint8_t KeyType = 0xff;
constexpr std::uint8_t InArena = 1;

// Node indices, counts and string offsets are 32-bit; documents past that size are refused.
constexpr std::size_t MaxDocumentSize = std::numeric_limits<std::uint32_t>::max() - 1;

bool IsContainer(std::uint8_t type)
{
    return type == static_cast<std::uint8_t>(JsonType::Array) || type == static_cast<std::uint8_t>(JsonType::Object);
}

} // namespace

struct JsonTree::Storage {
    std::string_view Text;
    std::vector<Node> Nodes;
    std::string Arena; // strings that did not come out of the text in one piece (escapes)

    std::string_view StringOf(const Node& node) const
    {
        const std::string_view source = (node.Flags & InArena) ? std::string_view(Arena) : Text;
        return source.substr(static_cast<std::size_t>(node.Payload), node.Length);
    }
};

namespace {

class TreeBuilder {
public:
    static constexpr std::size_t max_object_size = MaxDocumentSize;
    static constexpr std::size_t max_array_size = MaxDocumentSize;
    static constexpr std::size_t max_key_size = MaxDocumentSize;
    static constexpr std::size_t max_string_size = MaxDocumentSize;

    TreeBuilder(const JsonTree& tree, JsonTree::Storage& storage, JsonTree::MemberSink* sink)
        : m_tree(tree), m_storage(storage), m_sink(sink)
    {
    }

    bool on_document_begin(boost::system::error_code&) { return true; }
    bool on_document_end(boost::system::error_code&) { return true; }

    bool on_array_begin(boost::system::error_code&) { return Open(JsonType::Array); }
    bool on_array_end(std::size_t n, boost::system::error_code&) { return Close(n); }
    bool on_object_begin(boost::system::error_code&) { return Open(JsonType::Object); }
    bool on_object_end(std::size_t n, boost::system::error_code&) { return Close(n); }

    bool on_string_part(boost::json::string_view s, std::size_t, boost::system::error_code&) { return Part(s); }
    bool on_string(boost::json::string_view s, std::size_t, boost::system::error_code&)
    {
        return Text(static_cast<std::uint8_t>(JsonType::String), s);
    }
    bool on_key_part(boost::json::string_view s, std::size_t, boost::system::error_code&) { return Part(s); }
    bool on_key(boost::json::string_view s, std::size_t, boost::system::error_code&) { return Text(KeyType, s); }

    bool on_number_part(boost::json::string_view, boost::system::error_code&) { return true; }
    bool on_int64(std::int64_t i, boost::json::string_view, boost::system::error_code&)
    {
        return Scalar(JsonType::Integer, static_cast<std::uint64_t>(i));
    }
    bool on_uint64(std::uint64_t u, boost::json::string_view, boost::system::error_code&)
    {
        return Scalar(JsonType::UnsignedInteger, u);
    }
    bool on_double(double d, boost::json::string_view, boost::system::error_code&)
    {
        std::uint64_t bits;
        static_assert(sizeof bits == sizeof d);
        std::memcpy(&bits, &d, sizeof bits);
        return Scalar(JsonType::Double, bits);
    }
    bool on_bool(bool b, boost::system::error_code&) { return Scalar(JsonType::Bool, b ? 1 : 0); }
    bool on_null(boost::system::error_code&) { return Scalar(JsonType::Null, 0); }

    bool on_comment_part(boost::json::string_view, boost::system::error_code&) { return true; }
    bool on_comment(boost::json::string_view, boost::system::error_code&) { return true; }

private:
    bool Open(JsonType type)
    {
        const auto index = static_cast<std::uint32_t>(m_storage.Nodes.size());
        // An object held by a member of the root object: the sink may take its members.
        if (type == JsonType::Object && m_sink && !m_splitting && m_open.size() == 1
            && m_storage.Nodes[m_open.front()].Type == static_cast<std::uint8_t>(JsonType::Object)) {
            const Node& key = m_storage.Nodes.back();
            if (m_sink->Split(m_storage.StringOf(key))) {
                m_splitting = true;
                m_splitIndex = index;
            }
        }
        m_open.push_back(index);
        m_storage.Nodes.push_back({static_cast<std::uint8_t>(type), 0, 0, 0, 0});
        if (m_splitting && index == m_splitIndex)
            StartMember();
        return true;
    }

    bool Close(std::size_t count)
    {
        const std::uint32_t index = m_open.back();
        Node& node = m_storage.Nodes[index];
        m_open.pop_back();
        if (m_splitting && index == m_splitIndex) {
            m_splitting = false;
            count = 0; // its members went to the sink
        }
        node.Length = static_cast<std::uint32_t>(count);
        node.Payload = m_storage.Nodes.size();
        return ValueDone();
    }

    bool Scalar(JsonType type, std::uint64_t payload)
    {
        m_storage.Nodes.push_back({static_cast<std::uint8_t>(type), 0, 0, 0, payload});
        return ValueDone();
    }

    void StartMember()
    {
        m_memberNodes = m_storage.Nodes.size();
        m_memberArena = m_storage.Arena.size();
    }

    // After a complete value: when it was a member of a split object, hand it over and forget it.
    bool ValueDone()
    {
        if (!m_splitting || m_open.back() != m_splitIndex)
            return true;
        const Node& key = m_storage.Nodes[m_memberNodes];
        if (!m_sink->Member(m_storage.StringOf(key), JsonValue(&m_tree, static_cast<std::uint32_t>(m_memberNodes + 1))))
            return false;
        m_storage.Nodes.resize(m_memberNodes);
        m_storage.Arena.resize(m_memberArena);
        return true;
    }

    // A string with escapes arrives in several parts (the unescaped run from the text, then
    // boost's own buffer): gather them in the arena.
    bool Part(boost::json::string_view s)
    {
        if (!m_partial) {
            m_partial = true;
            m_partStart = m_storage.Arena.size();
        }
        m_storage.Arena.append(s.data(), s.size());
        return true;
    }

    bool Text(std::uint8_t type, boost::json::string_view s)
    {
        Node node{type, 0, 0, 0, 0};
        const char* begin = m_storage.Text.data();
        const char* end = begin + m_storage.Text.size();
        if (!m_partial && std::greater_equal<const char*>()(s.data(), begin)
            && std::less_equal<const char*>()(s.data() + s.size(), end)) {
            node.Length = static_cast<std::uint32_t>(s.size());
            node.Payload = static_cast<std::uint64_t>(s.data() - begin);
        } else {
            if (!m_partial)
                m_partStart = m_storage.Arena.size();
            m_storage.Arena.append(s.data(), s.size());
            node.Flags = InArena;
            node.Length = static_cast<std::uint32_t>(m_storage.Arena.size() - m_partStart);
            node.Payload = m_partStart;
            m_partial = false;
        }
        m_storage.Nodes.push_back(node);
        return type == KeyType ? true : ValueDone();
    }

    const JsonTree& m_tree;
    JsonTree::Storage& m_storage;
    JsonTree::MemberSink* m_sink;
    std::vector<std::uint32_t> m_open;
    bool m_splitting = false;
    std::uint32_t m_splitIndex = 0;
    std::size_t m_memberNodes = 0; // where the member being read started
    std::size_t m_memberArena = 0;
    bool m_partial = false;
    std::size_t m_partStart = 0;
};

} // namespace

namespace {

std::optional<JsonTree> ParseInto(JsonTree tree, JsonTree::Storage& storage, JsonSyntax syntax, std::size_t maxDepth,
                                  JsonTree::MemberSink* sink)
{
    if (storage.Text.size() > MaxDocumentSize)
        return std::nullopt;

    boost::json::parse_options options;
    options.max_depth = maxDepth;
    options.allow_comments = syntax == JsonSyntax::Lenient;
    options.allow_trailing_commas = syntax == JsonSyntax::Lenient;
    // The text is already decoded; a malformed sequence inside a string is carried through and
    // becomes U+FFFD when the string is turned into a QString.
    options.allow_invalid_utf8 = true;

    // A whole tree has roughly one node per dozen bytes; a generous guess avoids most regrowth
    // (pages that are reserved but never touched cost no memory).
    storage.Nodes.reserve(sink ? 1024 : storage.Text.size() / 8 + 8);

    boost::json::basic_parser<TreeBuilder> parser(options, tree, storage, sink);
    boost::system::error_code error;
    const std::size_t used = parser.write_some(false, storage.Text.data(), storage.Text.size(), error);
    if (error || used != storage.Text.size() || !parser.done())
        return std::nullopt;
    return tree;
}

} // namespace

std::optional<JsonTree> JsonTree::Parse(std::string_view utf8, JsonSyntax syntax, std::size_t maxDepth)
{
    auto storage = std::make_unique<Storage>();
    storage->Text = utf8;
    Storage& filled = *storage;
    return ParseInto(JsonTree(std::move(storage)), filled, syntax, maxDepth, nullptr);
}

std::optional<JsonTree> JsonTree::Parse(std::string_view utf8, JsonSyntax syntax, std::size_t maxDepth, MemberSink& sink)
{
    auto storage = std::make_unique<Storage>();
    storage->Text = utf8;
    Storage& filled = *storage;
    return ParseInto(JsonTree(std::move(storage)), filled, syntax, maxDepth, &sink);
}

JsonTree::JsonTree(std::unique_ptr<Storage> storage) : m_storage(std::move(storage)) {}
JsonTree::JsonTree(JsonTree&&) noexcept = default;
JsonTree& JsonTree::operator=(JsonTree&&) noexcept = default;
JsonTree::~JsonTree() = default;

// ---- JsonValue -------------------------------------------------------------------------------

namespace {
const Node& NodeAt(const JsonTree::Storage& storage, std::uint32_t index)
{
    return storage.Nodes[index];
}
} // namespace

JsonType JsonValue::Type() const
{
    return static_cast<JsonType>(NodeAt(*m_tree->m_storage, m_index).Type);
}

bool JsonValue::AsBool() const
{
    const Node& node = NodeAt(*m_tree->m_storage, m_index);
    return node.Type == static_cast<std::uint8_t>(JsonType::Bool) && node.Payload != 0;
}

std::optional<std::int64_t> JsonValue::AsInteger(std::int64_t min, std::int64_t max) const
{
    const Node& node = NodeAt(*m_tree->m_storage, m_index);
    if (node.Type != static_cast<std::uint8_t>(JsonType::Integer))
        return std::nullopt; // an unsigned literal lies above every int64, a double is no integer
    const auto value = static_cast<std::int64_t>(node.Payload);
    if (value < min || value > max)
        return std::nullopt;
    return value;
}

std::string_view JsonValue::AsUtf8() const
{
    const Node& node = NodeAt(*m_tree->m_storage, m_index);
    if (node.Type != static_cast<std::uint8_t>(JsonType::String))
        return {};
    return m_tree->m_storage->StringOf(node);
}

QString JsonValue::AsString() const
{
    return Utf8::ToString(AsUtf8());
}

std::size_t JsonValue::Size() const
{
    const Node& node = NodeAt(*m_tree->m_storage, m_index);
    return IsContainer(node.Type) ? node.Length : 0;
}

JsonValue::Range JsonValue::Members() const
{
    const Node& node = NodeAt(*m_tree->m_storage, m_index);
    if (node.Type != static_cast<std::uint8_t>(JsonType::Object))
        return {m_tree, 0, 0};
    return {m_tree, m_index + 1, static_cast<std::uint32_t>(node.Payload)};
}

JsonValue::Range JsonValue::Elements() const
{
    const Node& node = NodeAt(*m_tree->m_storage, m_index);
    if (node.Type != static_cast<std::uint8_t>(JsonType::Array))
        return {m_tree, 0, 0};
    return {m_tree, m_index + 1, static_cast<std::uint32_t>(node.Payload)};
}

JsonValue::Iterator JsonValue::Range::begin() const
{
    return {Tree, First};
}

JsonValue::Iterator JsonValue::Range::end() const
{
    return {Tree, End};
}

JsonValue::Iterator& JsonValue::Iterator::operator++()
{
    const auto& nodes = m_tree->m_storage->Nodes;
    std::uint32_t value = m_index;
    if (nodes[value].Type == KeyType)
        ++value;
    const Node& node = nodes[value];
    m_index = IsContainer(node.Type) ? static_cast<std::uint32_t>(node.Payload) : value + 1;
    return *this;
}

std::string_view JsonValue::Member::Key() const
{
    const Node& node = NodeAt(*m_tree->m_storage, m_index);
    return node.Type == KeyType ? m_tree->m_storage->StringOf(node) : std::string_view();
}

JsonValue JsonValue::Member::Value() const
{
    const Node& node = NodeAt(*m_tree->m_storage, m_index);
    return {m_tree, node.Type == KeyType ? m_index + 1 : m_index};
}

} // namespace Quenmark
