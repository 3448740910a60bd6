// Feeds arbitrary bytes to the reader of Wine's registry files and reads back what it indexed.
// The first line doubles as a key path and value name to look up, so that lookups meet the
// escapes and case folding of the text around them.

#include "Platform/Linux/WineRegistryFile.h"
#include "Platform/Utf16.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

using Quenmark::Platform::WineRegistryFile;

namespace {

void ReadBack(const WineRegistryFile& file, std::u16string_view path, std::u16string_view name)
{
    for (const std::u16string_view key : {path, std::u16string_view(u""), std::u16string_view(u"K")}) {
        const auto id = file.FindKey(key);
        if (!id)
            continue;
        (void)file.ValueCount(*id);
        for (const std::u16string_view value : {name, std::u16string_view(u""), std::u16string_view(u"V")})
            (void)file.ReadString(*id, value);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::string_view firstLine = input.substr(0, input.find('\n'));
    const std::u16string path = Quenmark::Platform::ToUtf16(firstLine);
    const std::u16string name = Quenmark::Platform::ToUtf16(firstLine.substr(0, 16));

    ReadBack(WineRegistryFile::Parse(std::string(input)), path, name);
    // The same text as the values of a known key.
    ReadBack(WineRegistryFile::Parse("[K] 1\n" + std::string(input)), path, name);
    return 0;
}
