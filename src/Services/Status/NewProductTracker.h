#pragma once

#include <QList>
#include <QSet>
#include <QString>

namespace Quenmark {

// Which products of a catalog the user has not seen yet, and the list of seen ids to keep.
//
// Product ids are compared exactly (case-sensitive, UTF-16 code unit by code unit): "Orchard" and
// "orchard" are two ids. The kept list keeps an id also when its product leaves the catalog, so a
// product that comes back is not new again, as long as the list fits its share of the settings
// file (MaxKnownBytes); see Union. Both operations are pure and leave their arguments unchanged.
class NewProductTracker {
public:
    // The known list's share of "settings.json", in written bytes: half of what the settings reader
    // takes, the rest left for the other choices. An ordinary catalog's ids take a few KB; only a
    // catalog of very many or very long ids (each "+" is written as six bytes) comes near it.
    static constexpr qint64 MaxKnownBytes = qint64(16) * 1024 * 1024;

    // The catalog ids that are not in `known`. Empty when `known` is empty: on a first run there
    // is no history, so nothing counts as new.
    static QSet<QString> FindNew(const QList<QString>& ids, const QList<QString>& known);

    // Every id of both lists once, sorted by UTF-16 code units (ordinal: independent of locale,
    // capitals before small letters, a prefix before the longer id).
    //
    // Bounded: when the ids together would take more than `maxWrittenBytes` in the settings file
    // (WrittenSize), the ones of the current catalog are kept first and then the history, each
    // group the shortest written first, as many as fit. A settings file that outgrows its reader
    // would lose every choice at the next start; a dropped id only counts as new once more.
    static QList<QString> Union(const QList<QString>& ids, const QList<QString>& known,
                                qint64 maxWrittenBytes = MaxKnownBytes);

    // The bytes an id takes in the settings file's list: escaped, quoted, and a comma.
    static qint64 WrittenSize(const QString& id);
};

} // namespace Quenmark
