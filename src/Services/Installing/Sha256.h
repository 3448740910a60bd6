#pragma once

#include "Platform/FileHandle.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <stop_token>

namespace Quenmark::Sha256 {

// The SHA-256 digest of an open file's whole content, read by position from the first byte to
// the end of the file as it is while it is read (a file cut short meanwhile gives the digest of
// what is left), as 64 lower-case hexadecimal characters, streamed through OpenSSL's EVP
// interface. Throws OperationCanceled when `stop` fires, and std::runtime_error when the file
// cannot be read.
QString OfFile(const Platform::FileHandle& file, std::stop_token stop = {});

// The same for a path: a regular file, opened for reading (other readers allowed); a symbolic
// link, a folder or a FIFO there, or a missing file, throws std::runtime_error.
QString OfFile(const QString& path, std::stop_token stop = {});

// The digest of a file's first bytes, read from the file while the rest of it is still being
// written (the bytes a resumed download kept, hashed while the others arrive), for OfFile to go on
// from. Move-only.
class Prefix {
public:
    Prefix();
    ~Prefix();
    Prefix(Prefix&&) noexcept;
    Prefix& operator=(Prefix&&) noexcept;

    // Reads and hashes the first `length` bytes of `file` by position; true when all of them were
    // there. Gives up (false) when `stop` fires or a read fails. Call once.
    bool Hash(const Platform::FileHandle& file, std::uint64_t length, std::stop_token stop);
    bool IsComplete() const { return m_complete; }
    std::uint64_t Length() const { return m_length; }

private:
    friend QString OfFile(const Platform::FileHandle&, const Prefix&, std::stop_token);
    struct Context;
    std::unique_ptr<Context> m_context;
    std::uint64_t m_length = 0;
    bool m_complete = false;
};

// The whole file's digest, reading only what follows a complete `prefix` of the same file (all of
// it when the prefix is not complete). Throws as OfFile does.
QString OfFile(const Platform::FileHandle& file, const Prefix& prefix, std::stop_token stop = {});

// Bytes read at a time. Large enough that the system calls cost little next to the hashing.
inline constexpr qsizetype ReadBufferBytes = 256 * 1024;

} // namespace Quenmark::Sha256
