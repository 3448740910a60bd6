/*
 * Decides whether a name from remote data can be one file-name component, and builds a path from
 * it. IsPlain checks the whole name and each of its characters, then compares the part before the
 * first dot with Windows device names; JoinInside joins only names that pass.
 */
#include "Services/Common/SafeFileName.h"

#include "Services/Common/Ascii.h"

#include <array>

namespace Quenmark::SafeFileName {

namespace {

// Windows reserves these names in every folder, whatever follows the first dot. The superscript
// digits count too on current Windows versions.
bool IsReservedDeviceName(QStringView name)
{
    // Only the part before the first dot counts, trailing spaces dropped: "nul .txt" gives the
    // stem "nul".
    QStringView stem = name;
    if (const qsizetype dot = stem.indexOf(u'.'); dot >= 0)
        stem = stem.first(dot);
    while (!stem.isEmpty() && stem.back() == u' ')
        stem.chop(1);
    static constexpr std::array<QStringView, 4> plain{u"con", u"prn", u"aux", u"nul"};
    for (QStringView reserved : plain)
        if (Ascii::EqualsIgnoreCase(stem, reserved))
            return true;
    // Exactly four characters, the last a digit 1-9 or a superscript one, two or three: "com0" and
    // "com10" are not reserved.
    if (stem.size() == 4 && (Ascii::StartsWithIgnoreCase(stem, u"com") || Ascii::StartsWithIgnoreCase(stem, u"lpt"))) {
        const char16_t digit = stem[3].unicode();
        return (digit >= u'1' && digit <= u'9') || digit == u'\u00B9' || digit == u'\u00B2' || digit == u'\u00B3';
    }
    return false;
}

} // namespace

bool IsPlain(QStringView name)
{
    if (name.isEmpty() || name == u"." || name == u"..")
        return false;
    for (QChar c : name) {
        if (c == u'/' || c == u'\\' || c == u':' || c.category() == QChar::Other_Control)
            return false;
    }
    // A trailing dot or space is refused because Windows would strip it and name a different file.
    if (name.back() == u'.' || name.back() == u' ')
        return false;
    return !IsReservedDeviceName(name);
}

std::optional<QString> JoinInside(const QString& folder, QStringView name)
{
    if (!IsPlain(name))
        return std::nullopt;
    QString path = folder;
    // A separator is added only when missing, so "dir/" and "dir" both give "dir/name".
    if (!path.endsWith(u'/'))
        path += u'/';
    path += name;
    return path;
}

} // namespace Quenmark::SafeFileName
