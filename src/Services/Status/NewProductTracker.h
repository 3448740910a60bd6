#pragma once

#include <QList>
#include <QSet>
#include <QString>

namespace Quenmark {

// Which products of a catalog the user has not seen yet, and the list of seen ids to keep.
//
// Product ids are compared exactly (case-sensitive, UTF-16 code unit by code unit): "Orchard" and
// "orchard" are two ids. The kept list never loses an id, also when its product leaves the
// catalog, so a product that comes back is not new again. Both operations are pure and leave
// their arguments unchanged.
class NewProductTracker {
public:
    // The catalog ids that are not in `known`. Empty when `known` is empty: on a first run there
    // is no history, so nothing counts as new.
    static QSet<QString> FindNew(const QList<QString>& ids, const QList<QString>& known);

    // Every id of both lists once, sorted by UTF-16 code units (ordinal: independent of locale,
    // capitals before small letters, a prefix before the longer id).
    static QList<QString> Union(const QList<QString>& ids, const QList<QString>& known);
};

} // namespace Quenmark
