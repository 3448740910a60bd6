#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace Quenmark::TextFiles {

// Turns the bytes of a text file into UTF-8: a byte-order mark (UTF-8, UTF-16 or UTF-32, either
// byte order) selects the encoding and is dropped; without one the bytes are taken as UTF-8.
QByteArray ToUtf8(QByteArray bytes);

// Reads a whole file as text (see ToUtf8). On failure returns nothing and, when asked, the
// failure's message.
std::optional<QByteArray> ReadUtf8(const QString& path, QString* error = nullptr);

// True for a missing, empty or white-space-only text (Unicode white space).
inline bool IsBlank(const std::optional<QString>& text)
{
    if (!text)
        return true;
    for (QChar c : *text)
        if (!c.isSpace())
            return false;
    return true;
}

// The text with white space removed from both ends, or nothing when it is blank.
inline std::optional<QString> TrimmedOrAbsent(const std::optional<QString>& text)
{
    if (IsBlank(text))
        return std::nullopt;
    return text->trimmed();
}

} // namespace Quenmark::TextFiles
