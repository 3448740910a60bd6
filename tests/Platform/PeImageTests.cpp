// The PE reader on synthetic images: what the Authenticode hash leaves out, and every way a header
// or a certificate table can be out of bounds or malformed.

#include "Platform/PeImage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

using namespace Quenmark::Platform;

namespace {

// Every synthetic image puts its PE signature here, and Image stores this offset at 0x3C, so the
// file header follows at 0x84 and the optional header at 0x98.
constexpr std::size_t PeOffset = 0x80;

// Writes little-endian, low byte first, and Put32 is two Put16 calls; callers keep `at + 1` (or
// `at + 3`) inside the image.
void Put16(std::vector<std::uint8_t>& image, std::size_t at, std::uint32_t value)
{
    image[at] = std::uint8_t(value);
    image[at + 1] = std::uint8_t(value >> 8);
}

void Put32(std::vector<std::uint8_t>& image, std::size_t at, std::uint32_t value)
{
    Put16(image, at, value & 0xFFFF);
    Put16(image, at + 2, value >> 16);
}

// A header-only image: "MZ", the PE signature, a file header and an optional header with 16
// directories, padded to `size` bytes.
std::vector<std::uint8_t> Image(bool pe32Plus, std::size_t size = 1024)
{
    std::vector<std::uint8_t> image(size, 0);
    image[0] = 'M';
    image[1] = 'Z';
    Put32(image, 0x3C, PeOffset);
    std::memcpy(&image[PeOffset], "PE\0\0", 4);
    const std::size_t optional = PeOffset + 24;
    // The optional header's size is stored 20 bytes after the signature: 224 is 96 bytes of fields
    // plus 16 directories of 8 bytes, and 240 is 112 plus the same 128.
    Put16(image, PeOffset + 20, pe32Plus ? 240 : 224);
    Put16(image, optional, pe32Plus ? 0x20B : 0x10B);
    // The directory count sits just before the directories, at 92 in a PE32 optional header and at
    // 108 in a PE32+ one.
    Put32(image, optional + (pe32Plus ? 108 : 92), 16);
    return image;
}

std::size_t Entry(bool pe32Plus)
{
    // The certificate table's entry is directory index 4: 0x80 + 24 + 112 + 32 = 296 for PE32+,
    // 280 for PE32.
    return PeOffset + 24 + (pe32Plus ? 112 : 96) + 4 * 8;
}

// A certificate table at `offset` holding one WIN_CERTIFICATE of `length` bytes.
void AddTable(std::vector<std::uint8_t>& image, bool pe32Plus, std::size_t offset, std::size_t length,
              std::uint32_t revision = 0x0200, std::uint32_t type = 2)
{
    Put32(image, Entry(pe32Plus), std::uint32_t(offset));
    Put32(image, Entry(pe32Plus) + 4, std::uint32_t(length));
    // The directory entry is always written, even when it points outside the image, so
    // out-of-bounds cases can be built; the 8-byte certificate header (length, revision, type) is
    // written only where it fits.
    if (offset + 8 <= image.size()) {
        Put32(image, offset, std::uint32_t(length));
        Put16(image, offset + 4, revision);
        Put16(image, offset + 6, type);
    }
}

} // namespace

TEST(PeImage, TheHashLeavesOutChecksumDirectoryEntryAndTable)
{
    for (bool pe32Plus : {false, true}) {
        SCOPED_TRACE(pe32Plus ? "PE32+" : "PE32");
        std::vector<std::uint8_t> image = Image(pe32Plus);
        AddTable(image, pe32Plus, 800, 64);
        const auto layout = ReadPeLayout(image);
        ASSERT_TRUE(layout);
        EXPECT_EQ(layout->Pe32Plus, pe32Plus);
        // The checksum is 64 bytes into the optional header in both formats.
        EXPECT_EQ(layout->ChecksumOffset, PeOffset + 24 + 64);
        EXPECT_EQ(layout->CertificateEntryOffset, Entry(pe32Plus));
        const auto blob = ReadSignatureBlob(image, *layout);
        ASSERT_TRUE(blob);
        // The blob is the certificate after its 8-byte header: 808 is 800 + 8 and 56 is 64 - 8.
        EXPECT_EQ(blob->data(), image.data() + 808);
        EXPECT_EQ(blob->size(), 56u);
        std::size_t hashed = 0;
        ForEachHashedRange(image, *layout, [&](std::span<const std::uint8_t> range) { hashed += range.size(); });
        // Left out are the 4-byte checksum, the 8-byte certificate entry and the whole 64-byte
        // table, so this 1024-byte image hashes 948 bytes.
        EXPECT_EQ(hashed, image.size() - 4 - 8 - 64);
    }
}

TEST(PeImage, MalformedImagesAndTablesAreRefused)
{
    const bool plus = true;
    struct Case {
        const char* name;
        std::vector<std::uint8_t> image;
        bool layout;    // ReadPeLayout succeeds
        bool signature; // ReadSignatureBlob succeeds
    };
    std::vector<Case> cases;
    cases.push_back({"empty", {}, false, false});
    cases.push_back({"text", std::vector<std::uint8_t>(100, 'x'), false, false});
    auto badMagic = Image(plus);
    Put16(badMagic, PeOffset + 24, 0x107);
    cases.push_back({"optional header magic", badMagic, false, false});
    auto farHeader = Image(plus);
    Put32(farHeader, 0x3C, 0xFFFFFFF0);
    cases.push_back({"PE header beyond the end", farHeader, false, false});
    auto cut = Image(plus);
    // At 250 bytes the image ends before the certificate entry at 296.
    cut.resize(250);
    cases.push_back({"cut inside the directories", cut, false, false});
    auto fewDirectories = Image(plus);
    // Only four directories are declared, so index 4, the certificate table, does not exist.
    Put32(fewDirectories, PeOffset + 24 + 108, 4);
    cases.push_back({"no certificate directory", fewDirectories, false, false});
    cases.push_back({"unsigned", Image(plus), true, false});
    auto outside = Image(plus);
    AddTable(outside, plus, 1000, 64);
    // 1000 + 64 passes the end at 1024, and the layout itself is refused, not only the signature.
    cases.push_back({"table past the end", outside, false, false});
    auto wrapping = Image(plus);
    // The end, 800 + 0xFFFFFFF0, passes 2^32; the case expects a refusal, not a sum wrapped to a
    // small value.
    AddTable(wrapping, plus, 800, 0xFFFFFFF0);
    cases.push_back({"table size wraps", wrapping, false, false});
    // The next four cases keep a layout that ReadPeLayout accepts; only ReadSignatureBlob must
    // refuse them.
    auto misaligned = Image(plus);
    AddTable(misaligned, plus, 804, 64);
    cases.push_back({"table not on 8 bytes", misaligned, true, false});
    auto revision = Image(plus);
    AddTable(revision, plus, 800, 64, 0x0100);
    cases.push_back({"revision 1.0", revision, true, false});
    auto type = Image(plus);
    AddTable(type, plus, 800, 64, 0x0200, 1);
    cases.push_back({"X.509 instead of PKCS#7", type, true, false});
    auto longEntry = Image(plus);
    AddTable(longEntry, plus, 800, 64);
    // The certificate's own length, 65, now exceeds the 64 bytes the directory gives the table.
    Put32(longEntry, 800, 65);
    cases.push_back({"entry longer than the table", longEntry, true, false});
    auto inHeaders = Image(plus);
    // A table at offset 8 overlaps the headers before the PE signature.
    AddTable(inHeaders, plus, 8, 64);
    cases.push_back({"table over the headers", inHeaders, false, false});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto layout = ReadPeLayout(c.image);
        EXPECT_EQ(bool(layout), c.layout);
        // The && skips ReadSignatureBlob when the layout failed, so such a case must expect false
        // for both.
        EXPECT_EQ(layout && ReadSignatureBlob(c.image, *layout), c.signature);
    }
}

TEST(PeImage, ChunkedReadsCoverTheSameBytesAndFailOnAFileCutShort)
{
    // An image larger than one chunk, with a table in the middle, so that ranges span chunks.
    const bool plus = true;
    // Three chunks and 1000 bytes more, so the walk ends on a partial chunk.
    std::vector<std::uint8_t> image = Image(plus, 3 * HashChunkBytes + 1000);
    // Each byte past the headers differs from its neighbour by 31 or 32, so bytes taken from a
    // wrong offset would not compare equal.
    for (std::size_t i = 1024; i < image.size(); ++i)
        image[i] = std::uint8_t(i * 31 + i / 7);
    // The table starts 8 bytes into the second chunk, so the hashed range before it crosses the
    // first chunk boundary.
    AddTable(image, plus, HashChunkBytes + 8, 4096);
    const auto layout = ReadPeLayout(MemoryImage(image));
    ASSERT_TRUE(layout);
    ASSERT_TRUE(ReadSignatureBlob(MemoryImage(image), *layout));
    // The blob runs from HashChunkBytes + 16, past the 8-byte header, to the table's end at
    // HashChunkBytes + 8 + 4096.
    EXPECT_EQ(*ReadSignatureBlob(MemoryImage(image), *layout),
              std::vector<std::uint8_t>(image.begin() + HashChunkBytes + 16, image.begin() + HashChunkBytes + 8 + 4096));

    std::vector<std::uint8_t> whole, chunked;
    ForEachHashedRange(image, *layout, [&](std::span<const std::uint8_t> range) { whole.insert(whole.end(), range.begin(), range.end()); });
    std::size_t largest = 0;
    EXPECT_TRUE(ForEachHashedChunk(MemoryImage(image), *layout, [&](std::span<const std::uint8_t> chunk) {
        largest = std::max(largest, chunk.size());
        chunked.insert(chunked.end(), chunk.begin(), chunk.end());
    }));
    // The chunked walk must yield the same bytes in the same order as the ranges over the whole
    // vector, with no piece larger than one chunk.
    EXPECT_EQ(chunked, whole);
    EXPECT_LE(largest, HashChunkBytes);

    // The file measured at its full size, then cut: the read past the cut fails the walk.
    class Cut final : public ImageSource {
    public:
        // Size reports the whole image, so the walk plans reads up to its end, while ReadAt is
        // answered by a source holding only the first half.
        explicit Cut(std::span<const std::uint8_t> bytes) : m_bytes(bytes) {}
        std::uint64_t Size() const override { return m_bytes.size(); }
        bool ReadAt(std::uint64_t offset, std::span<std::uint8_t> out) const override
        {
            return MemoryImage(m_bytes.first(m_bytes.size() / 2)).ReadAt(offset, out);
        }

    private:
        std::span<const std::uint8_t> m_bytes;
    };
    std::size_t seen = 0;
    EXPECT_FALSE(ForEachHashedChunk(Cut(image), *layout, [&](std::span<const std::uint8_t> chunk) { seen += chunk.size(); }));
    // The walk stops at the failing read, having passed on fewer bytes than the readable half.
    EXPECT_LT(seen, image.size() / 2);
}
