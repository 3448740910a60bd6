// Feeds arbitrary bytes to the catalog reader, and to the JSON tree in both syntaxes (and with
// members taken out as they complete) with a walk over everything it built, so that a broken
// end index or string offset shows up as a crash.

#include "Services/Catalog/CatalogJsonContext.h"
#include "Services/Common/JsonTree.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace {

std::size_t Walk(Quenmark::JsonValue value)
{
    std::size_t seen = 1;
    switch (value.Type()) {
    case Quenmark::JsonType::Object:
        for (auto member : value.Members())
            seen += member.Key().size() + Walk(member.Value());
        break;
    case Quenmark::JsonType::Array:
        for (auto element : value.Elements())
            seen += Walk(element.Value());
        break;
    case Quenmark::JsonType::String:
        seen += static_cast<std::size_t>(value.AsString().size()) + value.AsUtf8().size();
        break;
    default:
        seen += value.AsInteger(INT64_MIN, INT64_MAX).value_or(0) != 0 ? 1 : 0;
        seen += value.AsBool() ? 1 : 0;
        break;
    }
    return seen;
}

// Takes every object below the root out of the tree, member by member.
class WalkingSink : public Quenmark::JsonTree::MemberSink {
public:
    bool Split(std::string_view rootKey) override { return rootKey.size() % 2 == 0; }
    bool Member(std::string_view key, Quenmark::JsonValue value) override
    {
        Seen += key.size() + Walk(value);
        return true;
    }
    std::size_t Seen = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    (void)Quenmark::CatalogJsonContext::ReadCatalog(text);
    for (auto syntax : {Quenmark::JsonSyntax::Lenient, Quenmark::JsonSyntax::Strict})
        if (auto tree = Quenmark::JsonTree::Parse(text, syntax))
            (void)Walk(tree->Root());
    WalkingSink sink;
    if (auto tree = Quenmark::JsonTree::Parse(text, Quenmark::JsonSyntax::Lenient, 64, sink))
        (void)Walk(tree->Root());
    return 0;
}
