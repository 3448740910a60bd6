#pragma once

#include "Services/Description/DescriptionPart.h"

#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

namespace Quenmark {

// Cuts a product description into plain text and the names of catalog products it mentions.
//
// A name matches only as a whole word, compared exactly (case-sensitive): the characters just
// before and after it must not be letters or decimal digits, judged per UTF-16 code unit by its
// Unicode general category (Lu, Ll, Lt, Lm, Lo, Nd). So "Orchard's" and "(Orchard)" mention
// Orchard, "Orchardist" does not. Longer names are tried first, so "The Orchard" wins over
// "Orchard" at the same place, and matches never overlap.
//
// The parts joined give back the description, except that a name beginning with "The " shows a
// no-break space after "The", so that a line never ends on the article. Pure; any thread. Time
// and memory grow with the description's length plus the names' total length, never with their
// product: all names are sought in one pass.
class DescriptionFormatter {
public:
    // Empty when the description is missing or empty; white space only is one plain part. Blank
    // names are ignored, and a name listed twice is tried once.
    static QList<DescriptionPart> Format(const std::optional<QString>& text, const QList<QString>& names);

    // True when `name` occurs at `position` of `text` as a whole word (see above).
    static bool IsWholeMatchAt(QStringView text, qsizetype position, QStringView name);

    // "The" + U+00A0 + the rest for a name of at least 4 characters that begins with "The "
    // (ordinary space); every other name unchanged.
    static QString KeepTheTogether(const QString& name);
};

} // namespace Quenmark
