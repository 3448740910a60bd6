#include "Services/Common/Utf8.h"

#include <QStringDecoder>

namespace Quenmark::Utf8 {

QString ToString(std::string_view utf8)
{
    const QByteArrayView bytes(utf8.data(), static_cast<qsizetype>(utf8.size()));
    // Only a text that starts with the encoded U+FEFF needs more than fromUtf8.
    if (!bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes);
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    return decoder.decode(bytes);
}

} // namespace Quenmark::Utf8
