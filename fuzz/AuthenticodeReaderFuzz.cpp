// The PE reader, its certificate table and the PKCS#7 / SpcIndirectDataContent reader of the
// OpenSSL Authenticode side, on arbitrary bytes: once whole, and once as a file that was cut short
// after it was measured (the positional reads past the cut fail, as pread's do on a truncated
// file). Chains are not built (that needs the network).

#include "Platform/Linux/OpenSslAuthenticode.h"
#include "Platform/PeImage.h"

#include <cstddef>
#include <cstdint>

namespace {

// The input's bytes, announced as longer than they are.
class CutImage final : public Quenmark::Platform::ImageSource {
public:
    CutImage(std::span<const std::uint8_t> bytes, std::uint64_t announced) : m_bytes(bytes), m_announced(announced) {}
    std::uint64_t Size() const override { return m_announced; }
    bool ReadAt(std::uint64_t offset, std::span<std::uint8_t> out) const override
    {
        return Quenmark::Platform::MemoryImage(m_bytes).ReadAt(offset, out);
    }

private:
    std::span<const std::uint8_t> m_bytes;
    std::uint64_t m_announced;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const std::uint8_t> image(data, size);
    if (const auto layout = Quenmark::Platform::ReadPeLayout(image)) {
        std::size_t hashed = 0;
        Quenmark::Platform::ForEachHashedRange(image, *layout, [&](std::span<const std::uint8_t> range) { hashed += range.size(); });
        if (hashed > size)
            __builtin_trap();
        std::size_t chunked = 0;
        const bool read = Quenmark::Platform::ForEachHashedChunk(
            Quenmark::Platform::MemoryImage(image), *layout,
            [&](std::span<const std::uint8_t> chunk) { chunked += chunk.size(); });
        if (!read || chunked != hashed)
            __builtin_trap();
    }
    const auto result = Quenmark::Platform::Authenticode::ReadSignatureFromImage(image);
    if (result.File)
        (void)result.File->Signer();

    // The same bytes as a file that lost its last half after it was measured.
    const auto cut = Quenmark::Platform::Authenticode::ReadSignatureFromImage(CutImage(image.first(size / 2), size));
    if (cut.File)
        (void)cut.File->Signer();
    return 0;
}
