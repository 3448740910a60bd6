#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringView>

// Letter case, where the program ignores it, is ASCII letter case only: file extensions, the
// catalog's and the settings' member names, digests, signer names, URL schemes. Qt::CaseInsensitive
// folds Unicode (the Kelvin sign U+212A folds to "k"), so it is never used for these.
namespace Quenmark::Ascii {

constexpr char16_t ToLower(char16_t c) noexcept
{
    return c >= u'A' && c <= u'Z' ? char16_t(c + (u'a' - u'A')) : c;
}

constexpr char ToLower(char c) noexcept
{
    return c >= 'A' && c <= 'Z' ? char(c + ('a' - 'A')) : c;
}

inline bool EqualsIgnoreCase(QStringView a, QStringView b) noexcept
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (ToLower(a[i].unicode()) != ToLower(b[i].unicode()))
            return false;
    return true;
}

inline bool EqualsIgnoreCase(QByteArrayView a, QByteArrayView b) noexcept
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (ToLower(a[i]) != ToLower(b[i]))
            return false;
    return true;
}

inline bool StartsWithIgnoreCase(QStringView text, QStringView prefix) noexcept
{
    return text.size() >= prefix.size() && EqualsIgnoreCase(text.first(prefix.size()), prefix);
}

inline bool StartsWithIgnoreCase(QByteArrayView text, QByteArrayView prefix) noexcept
{
    return text.size() >= prefix.size() && EqualsIgnoreCase(text.first(prefix.size()), prefix);
}

inline bool EndsWithIgnoreCase(QStringView text, QStringView suffix) noexcept
{
    return text.size() >= suffix.size() && EqualsIgnoreCase(text.last(suffix.size()), suffix);
}

// The text with ASCII capitals made small; every other character unchanged.
inline QString ToLower(QStringView text)
{
    QString result(text.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i)
        result[i] = QChar(ToLower(text[i].unicode()));
    return result;
}

} // namespace Quenmark::Ascii
