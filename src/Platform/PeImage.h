#pragma once

// The parts of a Windows executable (PE32 or PE32+) that an Authenticode signature concerns: the
// checksum field, the certificate table's directory entry, and the certificate table itself.
// Reads only; every offset is checked against the image's size. Qt-free.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace Quenmark::Platform {

struct PeLayout {
    bool Pe32Plus = false;
    std::size_t ChecksumOffset = 0;       // 4 bytes, left out of the image hash
    std::size_t CertificateEntryOffset = 0; // the directory entry (8 bytes), left out as well
    std::size_t CertificateTableOffset = 0; // 0 when the image has no certificate table
    std::size_t CertificateTableSize = 0;
};

// The layout of a PE32 or PE32+ image; nothing when it is not one (or is cut short).
std::optional<PeLayout> ReadPeLayout(std::span<const std::uint8_t> image);

// The first certificate of the table when it is a PKCS#7 SignedData (revision 2.0, type
// PKCS_SIGNED_DATA) in a table that lies inside the image on an 8-byte boundary; nothing otherwise.
std::optional<std::span<const std::uint8_t>> ReadSignatureBlob(std::span<const std::uint8_t> image, const PeLayout& layout);

// The pieces of the image that the Authenticode hash covers, in order: everything except the
// checksum, the certificate table's directory entry and the certificate table.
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
