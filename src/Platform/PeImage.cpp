#include "Platform/PeImage.h"

namespace Quenmark::Platform {

namespace {

std::uint32_t Read16(std::span<const std::uint8_t> image, std::size_t at)
{
    return std::uint32_t(image[at]) | std::uint32_t(image[at + 1]) << 8;
}

std::uint32_t Read32(std::span<const std::uint8_t> image, std::size_t at)
{
    return Read16(image, at) | Read16(image, at + 2) << 16;
}

constexpr std::size_t CertificateDirectory = 4; // IMAGE_DIRECTORY_ENTRY_SECURITY

} // namespace

std::optional<PeLayout> ReadPeLayout(std::span<const std::uint8_t> image)
{
    if (image.size() < 0x40 || image[0] != 'M' || image[1] != 'Z')
        return std::nullopt;
    const std::size_t pe = Read32(image, 0x3C);
    // "PE\0\0", the 20-byte file header, then the optional header.
    if (pe > image.size() || image.size() - pe < 24 + 2)
        return std::nullopt;
    if (image[pe] != 'P' || image[pe + 1] != 'E' || image[pe + 2] != 0 || image[pe + 3] != 0)
        return std::nullopt;
    const std::size_t optionalSize = Read16(image, pe + 20);
    const std::size_t optional = pe + 24;
    PeLayout layout;
    const std::uint32_t magic = Read16(image, optional);
    if (magic == 0x20B)
        layout.Pe32Plus = true;
    else if (magic != 0x10B)
        return std::nullopt;
    const std::size_t countAt = optional + (layout.Pe32Plus ? 108 : 92);
    const std::size_t directories = optional + (layout.Pe32Plus ? 112 : 96);
    const std::size_t entry = directories + CertificateDirectory * 8;
    if (optionalSize < entry + 8 - optional || image.size() < entry + 8)
        return std::nullopt;
    if (Read32(image, countAt) <= CertificateDirectory)
        return std::nullopt;
    layout.ChecksumOffset = optional + 64;
    layout.CertificateEntryOffset = entry;
    layout.CertificateTableOffset = Read32(image, entry);
    layout.CertificateTableSize = Read32(image, entry + 4);
    if (layout.CertificateTableOffset == 0 || layout.CertificateTableSize == 0) {
        layout.CertificateTableOffset = 0;
        layout.CertificateTableSize = 0;
    } else if (layout.CertificateTableOffset < entry + 8 || layout.CertificateTableOffset > image.size() ||
               layout.CertificateTableSize > image.size() - layout.CertificateTableOffset) {
        return std::nullopt; // a table outside the image: not a readable executable
    }
    return layout;
}

std::optional<std::span<const std::uint8_t>> ReadSignatureBlob(std::span<const std::uint8_t> image, const PeLayout& layout)
{
    if (layout.CertificateTableSize < 8 || layout.CertificateTableOffset % 8 != 0)
        return std::nullopt;
    const auto table = image.subspan(layout.CertificateTableOffset, layout.CertificateTableSize);
    const std::size_t length = Read32(table, 0);
    const std::uint32_t revision = Read16(table, 4);
    const std::uint32_t type = Read16(table, 6);
    if (length < 8 || length > table.size() || revision != 0x0200 || type != 0x0002)
        return std::nullopt;
    return table.subspan(8, length - 8);
}

} // namespace Quenmark::Platform
