#include "Services/Status/NewProductTracker.h"

#include "Services/Settings/SettingsStore.h"
#include "Services/Common/JsonWriter.h"

#include <algorithm>
#include <numeric>
#include <vector>

namespace Quenmark {

static_assert(NewProductTracker::MaxKnownBytes < SettingsStore::MaxSettingsBytes);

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

qint64 NewProductTracker::WrittenSize(const QString& id)
{
    return JsonWriter::StringSize(id) + 1;
}

QList<QString> NewProductTracker::Union(const QList<QString>& ids, const QList<QString>& known, qint64 maxWrittenBytes)
{
    QList<QString> all;
    all.reserve(ids.size() + known.size());
    all.append(known);
    all.append(ids);
    // QString's operator< compares UTF-16 code units, never the locale.
    std::sort(all.begin(), all.end());
    all.erase(std::unique(all.begin(), all.end()), all.end());

    std::vector<qint64> sizes;
    sizes.reserve(std::size_t(all.size()));
    qint64 total = 0;
    for (const QString& id : all) {
        sizes.push_back(WrittenSize(id));
        total += sizes.back();
    }
    if (total <= maxWrittenBytes)
        return all;

    // Too much to keep: the current catalog first, since a dropped current id would be new again at
    // every start; then the history. Within each, shortest first (ordinal among equals), so that
    // as many ids as possible stay and the same lists always keep the same ids.
    const QSet<QString> current(ids.cbegin(), ids.cend());
    std::vector<bool> isCurrent;
    isCurrent.reserve(sizes.size());
    for (const QString& id : all)
        isCurrent.push_back(current.contains(id));
    std::vector<std::size_t> order(sizes.size());
    std::iota(order.begin(), order.end(), std::size_t(0));
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        if (isCurrent[a] != isCurrent[b])
            return bool(isCurrent[a]);
        return sizes[a] < sizes[b];
    });
    std::vector<bool> keep(sizes.size(), false);
    qint64 used = 0;
    for (const std::size_t i : order)
        if (used + sizes[i] <= maxWrittenBytes) {
            keep[i] = true;
            used += sizes[i];
        }
    QList<QString> kept;
    for (std::size_t i = 0; i < keep.size(); ++i)
        if (keep[i])
            kept.append(all[qsizetype(i)]);
    return kept;
}

} // namespace Quenmark
