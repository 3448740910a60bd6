// The PE reader, its certificate table and the PKCS#7 / SpcIndirectDataContent reader of the
// OpenSSL Authenticode side, on arbitrary bytes. Chains are not built (that needs the network).

#include "Platform/Linux/OpenSslAuthenticode.h"
#include "Platform/PeImage.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const std::uint8_t> image(data, size);
    if (const auto layout = Quenmark::Platform::ReadPeLayout(image)) {
        std::size_t hashed = 0;
        Quenmark::Platform::ForEachHashedRange(image, *layout, [&](std::span<const std::uint8_t> range) { hashed += range.size(); });
        if (hashed > size)
            __builtin_trap();
    }
    const auto result = Quenmark::Platform::Authenticode::ReadSignatureFromImage(image);
    if (result.File)
        (void)result.File->Signer();
    return 0;
}
