/*
 * Folds text for name search in three steps: compatibility decomposition, removal of every
 * combining mark, then full case folding, so "Hāll" and "HALL" both become "hall".
 */
#include "Services/Common/TextFolding.h"

#include <QChar>

namespace Quenmark::TextFolding {

QString FoldForSearch(QStringView text)
{
    const QString decomposed = text.toString().normalized(QString::NormalizationForm_KD);
    QString bare;
    bare.reserve(decomposed.size());
    // Per code point, so that a mark outside the BMP (a surrogate pair) goes as one.
    for (qsizetype i = 0; i < decomposed.size();) {
        // A valid surrogate pair is joined so its category is that of the whole character; any
        // other unit is classified alone.
        char32_t point = decomposed.at(i).unicode();
        qsizetype length = 1;
        if (QChar::isHighSurrogate(point) && i + 1 < decomposed.size() && decomposed.at(i + 1).isLowSurrogate()) {
            point = QChar::surrogateToUcs4(decomposed.at(i), decomposed.at(i + 1));
            length = 2;
        }
        const QChar::Category category = QChar::category(point);
        if (category != QChar::Mark_NonSpacing && category != QChar::Mark_SpacingCombining
            && category != QChar::Mark_Enclosing)
            bare.append(decomposed.sliced(i, length));
        i += length;
    }
    // Case folding comes last, on text whose marks are already gone.
    return bare.toCaseFolded();
}

} // namespace Quenmark::TextFolding
