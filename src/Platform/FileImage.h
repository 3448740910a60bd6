#pragma once

// An open file's content as an image source, read by position at the size measured when the check
// began: a file cut short meanwhile makes a read fail, and nothing is mapped, so nothing can fault.
// The file is held by the caller. Qt-free.

#include "Platform/FileHandle.h"
#include "Platform/PeImage.h"

namespace Quenmark::Platform {

class FileImage final : public ImageSource {
public:
    FileImage(NativeFile file, std::uint64_t size) : m_file(file), m_size(size) {}
    std::uint64_t Size() const override { return m_size; }
    bool ReadAt(std::uint64_t offset, std::span<std::uint8_t> out) const override
    {
        if (offset > m_size || out.size() > m_size - offset)
            return false;
        return Platform::ReadAt(m_file, offset, out) == std::int64_t(out.size());
    }

private:
    NativeFile m_file;
    std::uint64_t m_size;
};

} // namespace Quenmark::Platform
