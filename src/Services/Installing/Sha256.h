#pragma once

#include <QString>

#include <stop_token>

namespace Quenmark::Sha256 {

// The SHA-256 digest of the file's whole content as 64 lower-case hexadecimal characters,
// streamed through OpenSSL's EVP interface. Throws OperationCanceled when `stop` fires, and
// std::runtime_error when the file cannot be opened or read.
QString OfFile(const QString& path, std::stop_token stop = {});

// Bytes read at a time. Large enough that the system calls cost little next to the hashing.
inline constexpr qsizetype ReadBufferBytes = 256 * 1024;

} // namespace Quenmark::Sha256
