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
// no-break space after "The", so that a line never ends on the article. Any thread, at once.
// All names are sought in one pass of an automaton built once per list of names (the last two
// lists are kept, compared by content): a call costs time in the description's length, and the
// first call with a new list also time and memory in the names' total length (at most 14 bytes
// per code unit), never their product. The results are those of a pure function of the arguments.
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
