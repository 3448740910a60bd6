#pragma once

#include <QString>
#include <QStringView>

#include <optional>

// Blank texts: missing, empty, or white space only (Unicode white space, per UTF-16 code unit, as
// QChar::isSpace sees it). Blank values read from outside count as absent; kept values are trimmed.
namespace Quenmark::Blank {

inline bool IsBlank(QStringView text) noexcept
{
    for (QChar c : text)
        if (!c.isSpace())
            return false;
    return true;
}

inline bool IsBlank(const QString& text) noexcept
{
    return IsBlank(QStringView(text));
}

inline bool IsBlank(const std::optional<QString>& text) noexcept
{
    return !text || IsBlank(QStringView(*text));
}

// The text trimmed at both ends, or nothing when it is blank.
inline std::optional<QString> TrimmedOrAbsent(const std::optional<QString>& text)
{
    if (IsBlank(text))
        return std::nullopt;
    return text->trimmed();
}

} // namespace Quenmark::Blank
