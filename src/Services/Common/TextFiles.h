#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QString>

#include <optional>

namespace Quenmark::TextFiles {

// Turns the bytes of a text file into UTF-8: a byte-order mark (UTF-8, UTF-16 or UTF-32, either
// byte order) selects the encoding and is dropped; without one the bytes are taken as UTF-8.
QByteArray ToUtf8(QByteArray bytes);

// What ReadBytes read: the file's bytes and its last write time (UTC), both from the one open file,
// so the time belongs to the bytes even when another writer replaces the file meanwhile.
struct FileContent {
    QByteArray Bytes;
    QDateTime LastWriteUtc;
};

// Reads a whole regular file of at most `maxBytes` bytes. The file is opened without blocking and
// checked before anything is read, so a FIFO, a device (/dev/zero), a folder, or a link to one of
// them is refused at once instead of hanging or growing memory without end; so is a file larger than
// the cap. On failure returns nothing and, when asked, the failure's message.
std::optional<FileContent> ReadBytes(const QString& path, qint64 maxBytes, QString* error = nullptr);

// Reads a whole file as text (ReadBytes, then ToUtf8).
std::optional<QByteArray> ReadUtf8(const QString& path, qint64 maxBytes, QString* error = nullptr);

// Replaces the file at `path` with `bytes` so that a reader sees either the old or the new
// content, never a mix: a temporary file in the same folder, written, flushed and checked, then
// renamed over the name. A symbolic link at `path` is itself replaced, never what it points to.
// False (and the old file untouched) on any failure; the message goes to `error` when asked.
bool WriteAtomically(const QString& path, QByteArrayView bytes, QString* error = nullptr);

} // namespace Quenmark::TextFiles
