#pragma once

// The parts of a Windows executable (PE32 or PE32+) that an Authenticode signature concerns: the
// checksum field, the certificate table's directory entry, and the certificate table itself.
// Reads only, by position and in chunks, from an image whose size is measured once (an open file
// or bytes in memory); every offset is checked against that size, and a read that comes up short
// (a file cut while it is read) fails the step instead of reading past the end. Qt-free.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace Quenmark::Platform {

// Positional reads of an image of a fixed size.
class ImageSource {
public:
    virtual ~ImageSource() = default;
    virtual std::uint64_t Size() const = 0;
    // Fills all of `out` from `offset`; false when it cannot (past the end, a read failure).
    virtual bool ReadAt(std::uint64_t offset, std::span<std::uint8_t> out) const = 0;
};

// An image already in memory.
class MemoryImage final : public ImageSource {
public:
    explicit MemoryImage(std::span<const std::uint8_t> bytes) : m_bytes(bytes) {}
    std::uint64_t Size() const override { return m_bytes.size(); }
    bool ReadAt(std::uint64_t offset, std::span<std::uint8_t> out) const override;

private:
    std::span<const std::uint8_t> m_bytes;
};

struct PeLayout {
    bool Pe32Plus = false;
    std::size_t ChecksumOffset = 0;       // 4 bytes, left out of the image hash
    std::size_t CertificateEntryOffset = 0; // the directory entry (8 bytes), left out as well
    std::size_t CertificateTableOffset = 0; // 0 when the image has no certificate table
    std::size_t CertificateTableSize = 0;
};

// The layout of a PE32 or PE32+ image; nothing when it is not one (or is cut short).
std::optional<PeLayout> ReadPeLayout(const ImageSource& image);
std::optional<PeLayout> ReadPeLayout(std::span<const std::uint8_t> image);

// The first certificate of the table when it is a PKCS#7 SignedData (revision 2.0, type
// PKCS_SIGNED_DATA) in a table that lies inside the image on an 8-byte boundary; nothing otherwise.
// Copied out of the image: its size is bounded by the table's, which lies inside the image.
std::optional<std::vector<std::uint8_t>> ReadSignatureBlob(const ImageSource& image, const PeLayout& layout);
// The same on an image in memory, as a view into it.
std::optional<std::span<const std::uint8_t>> ReadSignatureBlob(std::span<const std::uint8_t> image, const PeLayout& layout);

// Bytes read at a time while the image is hashed.
inline constexpr std::size_t HashChunkBytes = 256 * 1024;

// Hands the sink the bytes that the Authenticode hash covers, in order and in chunks of at most
// HashChunkBytes: everything except the checksum, the certificate table's directory entry and the
// certificate table. False when a read failed (the sink has then seen only part of the image).
template <typename Sink>
bool ForEachHashedChunk(const ImageSource& image, const PeLayout& layout, Sink&& sink)
{
    const std::uint64_t size = image.Size();
    const std::uint64_t tableStart = layout.CertificateTableSize ? layout.CertificateTableOffset : size;
    const std::uint64_t tableEnd = layout.CertificateTableSize ? tableStart + layout.CertificateTableSize : size;
    const std::pair<std::uint64_t, std::uint64_t> ranges[] = {
        {0, layout.ChecksumOffset},
        {layout.ChecksumOffset + 4, layout.CertificateEntryOffset},
        {layout.CertificateEntryOffset + 8, tableStart},
        {tableEnd, size},
    };
    std::vector<std::uint8_t> buffer(std::size_t(std::min<std::uint64_t>(HashChunkBytes, size)));
    for (const auto& [begin, end] : ranges) {
        for (std::uint64_t at = begin; at < end;) {
            const std::size_t length = std::size_t(std::min<std::uint64_t>(end - at, buffer.size()));
            const std::span<std::uint8_t> chunk(buffer.data(), length);
            if (!image.ReadAt(at, chunk))
                return false;
            sink(std::span<const std::uint8_t>(chunk));
            at += length;
        }
    }
    return true;
}

// The same ranges of an image in memory, each whole, as views into it.
template <typename Sink>
void ForEachHashedRange(std::span<const std::uint8_t> image, const PeLayout& layout, Sink&& sink)
{
    const std::size_t tableStart = layout.CertificateTableSize ? layout.CertificateTableOffset : image.size();
    const std::size_t tableEnd = layout.CertificateTableSize ? tableStart + layout.CertificateTableSize : image.size();
    sink(image.subspan(0, layout.ChecksumOffset));
    sink(image.subspan(layout.ChecksumOffset + 4, layout.CertificateEntryOffset - (layout.ChecksumOffset + 4)));
    sink(image.subspan(layout.CertificateEntryOffset + 8, tableStart - (layout.CertificateEntryOffset + 8)));
    sink(image.subspan(tableEnd));
}

} // namespace Quenmark::Platform
