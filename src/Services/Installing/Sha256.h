#pragma once

#include "Platform/FileHandle.h"

#include <QString>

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

// Bytes read at a time. Large enough that the system calls cost little next to the hashing.
inline constexpr qsizetype ReadBufferBytes = 256 * 1024;

} // namespace Quenmark::Sha256
