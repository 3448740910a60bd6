#pragma once

// The OpenSSL side of Authenticode, on an image already in memory (the fuzz target's way in).

#include "Platform/Authenticode.h"

#include <cstdint>
#include <span>

namespace Quenmark::Platform::Authenticode {

ReadResult ReadSignatureFromImage(std::span<const std::uint8_t> image);

} // namespace Quenmark::Platform::Authenticode
