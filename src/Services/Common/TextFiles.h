#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

namespace Quenmark::TextFiles {

// Turns the bytes of a text file into UTF-8: a byte-order mark (UTF-8, UTF-16 or UTF-32, either
// byte order) selects the encoding and is dropped; without one the bytes are taken as UTF-8.
QByteArray ToUtf8(QByteArray bytes);

// Reads a whole file as text (see ToUtf8). On failure returns nothing and, when asked, the
// failure's message.
std::optional<QByteArray> ReadUtf8(const QString& path, QString* error = nullptr);

// Replaces the file at `path` with `bytes` so that a reader sees either the old or the new
// content, never a mix: a temporary file in the same folder, written, flushed and checked, then
// renamed over the name. A symbolic link at `path` is itself replaced, never what it points to.
// False (and the old file untouched) on any failure; the message goes to `error` when asked.
bool WriteAtomically(const QString& path, QByteArrayView bytes, QString* error = nullptr);

} // namespace Quenmark::TextFiles
