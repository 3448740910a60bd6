#include "Services/Status/NewProductTracker.h"

#include <algorithm>

namespace Quenmark {

QSet<QString> NewProductTracker::FindNew(const QList<QString>& ids, const QList<QString>& known)
{
    QSet<QString> found;
    if (known.isEmpty())
        return found;
    const QSet<QString> seen(known.cbegin(), known.cend());
    for (const QString& id : ids)
        if (!seen.contains(id))
            found.insert(id);
    return found;
}

QList<QString> NewProductTracker::Union(const QList<QString>& ids, const QList<QString>& known)
{
    QList<QString> all;
    all.reserve(ids.size() + known.size());
    all.append(known);
    all.append(ids);
    // QString's operator< compares UTF-16 code units, never the locale.
    std::sort(all.begin(), all.end());
    all.erase(std::unique(all.begin(), all.end()), all.end());
    return all;
}

} // namespace Quenmark
