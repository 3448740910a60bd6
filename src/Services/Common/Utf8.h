#pragma once

#include <QByteArrayView>
#include <QString>

#include <string_view>

namespace Quenmark::Utf8 {

// The decoding of text that starts with the encoded U+FEFF (see ToString).
QString ToStringKeepingLeadingFeff(QByteArrayView utf8);

// UTF-8 text as a QString, character for character: a leading U+FEFF is kept (QString::fromUtf8
// drops it as if it were a byte-order mark, which inside a document it is not); malformed bytes
// become U+FFFD. A document's own byte-order mark is the reader's business, before parsing.
// Inline, because every string of a large catalog comes through here.
inline QString ToString(std::string_view utf8)
{
    const QByteArrayView bytes(utf8.data(), static_cast<qsizetype>(utf8.size()));
    if (utf8.size() >= 3 && utf8[0] == '\xEF' && utf8[1] == '\xBB' && utf8[2] == '\xBF')
        return ToStringKeepingLeadingFeff(bytes);
    return QString::fromUtf8(bytes); // nothing for it to drop
}

} // namespace Quenmark::Utf8
