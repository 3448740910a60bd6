#pragma once

// The OpenSSL side of Authenticode on any positional image source; on an image already in memory
// it is the fuzz target's way in.

#include "Platform/Authenticode.h"
#include "Platform/PeImage.h"

#include <cstdint>
#include <span>

namespace Quenmark::Platform::Authenticode {

ReadResult ReadSignatureFromImage(const ImageSource& image);
ReadResult ReadSignatureFromImage(std::span<const std::uint8_t> image);

} // namespace Quenmark::Platform::Authenticode
