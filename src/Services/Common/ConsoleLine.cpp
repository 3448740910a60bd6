/*
 * Replaces each control character with U+FFFD, one UTF-16 unit for one, so the length never
 * changes; Line then adds the single line feed.
 */
#include "Services/Common/ConsoleLine.h"

namespace Quenmark::ConsoleLine {

QString Printable(QString text)
{
    for (QChar& c : text) {
        const char16_t unit = c.unicode();
        // DEL and the C1 range lie at 0x7F to 0x9F.
        if (unit < 0x20 || (unit >= 0x7F && unit <= 0x9F))
            c = QChar(QChar::ReplacementCharacter);
    }
    return text;
}

QString Line(const QString& text)
{
    return Printable(text) + QLatin1Char('\n');
}

} // namespace Quenmark::ConsoleLine
