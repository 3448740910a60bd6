/*
 * Finds the Authenticode-relevant fields of a PE image through ImageSource, so files and byte
 * spans share one parser. ReadPeLayout goes from the DOS header to the PE header and optional
 * header, then records the checksum offset, the certificate directory entry and the table it
 * points to. ReadSignatureBlob then reads the table's first certificate. MemoryImage adapts a
 * span, and the span overloads wrap it.
 */
#include "Platform/PeImage.h"

#include <cstring>

namespace Quenmark::Platform {

namespace {

std::uint32_t Read16(std::span<const std::uint8_t> bytes, std::size_t at)
{
    // Little-endian: the byte at `at` is the low byte.
    return std::uint32_t(bytes[at]) | std::uint32_t(bytes[at + 1]) << 8;
}

std::uint32_t Read32(std::span<const std::uint8_t> bytes, std::size_t at)
{
    return Read16(bytes, at) | Read16(bytes, at + 2) << 16;
}

// A little-endian 32-bit value at `at`; nothing when it cannot be read.
std::optional<std::uint32_t> Read32At(const ImageSource& image, std::uint64_t at)
{
    std::uint8_t bytes[4];
    if (!image.ReadAt(at, bytes))
        return std::nullopt;
    return Read32(bytes, 0);
}

constexpr std::size_t CertificateDirectory = 4; // IMAGE_DIRECTORY_ENTRY_SECURITY

} // namespace

bool MemoryImage::ReadAt(std::uint64_t offset, std::span<std::uint8_t> out) const
{
    // offset is compared with the size first, so size - offset cannot wrap. For example, with size
    // 100, offset 98 and 4 bytes wanted, the read fails because 4 > 2.
    if (offset > m_bytes.size() || out.size() > m_bytes.size() - offset)
        return false;
    if (!out.empty())
        std::memcpy(out.data(), m_bytes.data() + offset, out.size());
    return true;
}

std::optional<PeLayout> ReadPeLayout(const ImageSource& image)
{
    const std::uint64_t size = image.Size();
    std::uint8_t dos[0x40];
    // The 0x40-byte DOS header must start with "MZ"; its 32-bit field at 0x3C gives the PE
    // header's offset.
    if (size < sizeof dos || !image.ReadAt(0, dos) || dos[0] != 'M' || dos[1] != 'Z')
        return std::nullopt;
    const std::uint64_t pe = Read32(dos, 0x3C);
    // "PE\0\0", the 20-byte file header, then the optional header's magic.
    std::uint8_t head[24 + 2];
    // pe > size is tested first, so size - pe cannot wrap.
    if (pe > size || size - pe < sizeof head || !image.ReadAt(pe, head))
        return std::nullopt;
    if (head[0] != 'P' || head[1] != 'E' || head[2] != 0 || head[3] != 0)
        return std::nullopt;
    const std::uint64_t optionalSize = Read16(head, 20);
    const std::uint64_t optional = pe + 24;
    PeLayout layout;
    const std::uint32_t magic = Read16(head, 24);
    // 0x20B marks PE32+ and 0x10B marks PE32; any other magic is rejected.
    if (magic == 0x20B)
        layout.Pe32Plus = true;
    else if (magic != 0x10B)
        return std::nullopt;
    // The PE32+ optional header is 16 bytes longer before the directory count. The directory array
    // starts 4 bytes after the count, and the certificate entry is its fifth 8-byte slot.
    const std::uint64_t countAt = optional + (layout.Pe32Plus ? 108 : 92);
    const std::uint64_t directories = optional + (layout.Pe32Plus ? 112 : 96);
    const std::uint64_t entry = directories + CertificateDirectory * 8;
    // The entry must fit in both the declared optional header and the image. For PE32 that needs
    // an optional header of at least 136 bytes (96 + 4*8 + 8).
    if (optionalSize < entry + 8 - optional || size < entry + 8)
        return std::nullopt;
    const std::optional<std::uint32_t> count = Read32At(image, countAt);
    // The count must reach index 4, so at least five directories are required.
    if (!count || *count <= CertificateDirectory)
        return std::nullopt;
    const std::optional<std::uint32_t> tableOffset = Read32At(image, entry);
    const std::optional<std::uint32_t> tableSize = Read32At(image, entry + 4);
    if (!tableOffset || !tableSize)
        return std::nullopt;
    // The checksum is 64 bytes into the optional header in both formats.
    layout.ChecksumOffset = std::size_t(optional + 64);
    layout.CertificateEntryOffset = std::size_t(entry);
    layout.CertificateTableOffset = *tableOffset;
    layout.CertificateTableSize = *tableSize;
    // Either field being zero means there is no table. Both are zeroed so that callers can test a
    // single value.
    if (layout.CertificateTableOffset == 0 || layout.CertificateTableSize == 0) {
        layout.CertificateTableOffset = 0;
        layout.CertificateTableSize = 0;
    } else if (layout.CertificateTableOffset < entry + 8 || layout.CertificateTableOffset > size ||
               layout.CertificateTableSize > size - layout.CertificateTableOffset) {
        return std::nullopt; // a table outside the image: not a readable executable
    }
    return layout;
}

std::optional<PeLayout> ReadPeLayout(std::span<const std::uint8_t> image)
{
    return ReadPeLayout(MemoryImage(image));
}

std::optional<std::vector<std::uint8_t>> ReadSignatureBlob(const ImageSource& image, const PeLayout& layout)
{
    // Only a table aligned to 8 and large enough for the 8-byte certificate header is read.
    if (layout.CertificateTableSize < 8 || layout.CertificateTableOffset % 8 != 0)
        return std::nullopt;
    std::uint8_t header[8];
    if (!image.ReadAt(layout.CertificateTableOffset, header))
        return std::nullopt;
    // The length includes the 8-byte header, so a length of 0x1008 yields a 0x1000-byte blob.
    const std::size_t length = Read32(header, 0);
    const std::uint32_t revision = Read16(header, 4);
    const std::uint32_t type = Read16(header, 6);
    // Keeping length within the table size keeps the read inside the table, which was already
    // checked to lie in the image.
    if (length < 8 || length > layout.CertificateTableSize || revision != 0x0200 || type != 0x0002)
        return std::nullopt;
    std::vector<std::uint8_t> blob(length - 8);
    if (!image.ReadAt(layout.CertificateTableOffset + 8, blob))
        return std::nullopt;
    return blob;
}

std::optional<std::span<const std::uint8_t>> ReadSignatureBlob(std::span<const std::uint8_t> image, const PeLayout& layout)
{
    // All checks run through the ImageSource overload, so both forms accept the same tables. The
    // length is then read again from the checked header to return a view.
    if (!ReadSignatureBlob(MemoryImage(image), layout))
        return std::nullopt;
    const std::size_t length = Read32(image, layout.CertificateTableOffset);
    return image.subspan(layout.CertificateTableOffset + 8, length - 8);
}

} // namespace Quenmark::Platform
