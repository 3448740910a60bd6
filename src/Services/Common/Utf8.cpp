/*
 * Decodes UTF-8 keeping a leading U+FEFF as a character; Stateless decodes each call on its own.
 */
#include "Services/Common/Utf8.h"

#include <QStringDecoder>

namespace Quenmark::Utf8 {

QString ToStringKeepingLeadingFeff(QByteArrayView utf8)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    return decoder.decode(utf8);
}

} // namespace Quenmark::Utf8
