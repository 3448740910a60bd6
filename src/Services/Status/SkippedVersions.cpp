#include "Services/Status/SkippedVersions.h"

#include "Services/Settings/SettingsStore.h"
#include "Services/Common/JsonWriter.h"
#include "Services/Status/NewProductTracker.h"

namespace Quenmark {

// The two shares together leave room for the filter, the view and the macOS choices.
static_assert(NewProductTracker::MaxKnownBytes + SkippedVersions::MaxWrittenBytes < SettingsStore::MaxSettingsBytes);

qint64 SkippedVersions::WrittenSize(const QString& productId, const QString& version)
{
    return JsonWriter::StringSize(productId) + 1 + JsonWriter::StringSize(version) + 1;
}

OrderedMap<QString> SkippedVersions::Skip(const OrderedMap<QString>& skipped, const QString& productId,
                                          const QString& version, qint64 maxWrittenBytes)
{
    const qint64 own = WrittenSize(productId, version);
    if (own > maxWrittenBytes)
        return skipped;

    qint64 others = 0;
    for (const auto& [id, kept] : skipped)
        if (id != productId)
            others += WrittenSize(id, kept);

    OrderedMap<QString> result;
    // The oldest skips go first when the newest does not fit beside them all.
    for (const auto& [id, kept] : skipped) {
        if (id == productId) {
            result.InsertOrAssign(id, version);
            continue;
        }
        if (others + own > maxWrittenBytes) {
            others -= WrittenSize(id, kept);
            continue;
        }
        result.InsertOrAssign(id, kept);
    }
    result.InsertOrAssign(productId, version);
    return result;
}

OrderedMap<QString> SkippedVersions::Unskip(const OrderedMap<QString>& skipped, const QString& productId)
{
    OrderedMap<QString> result = skipped;
    result.EraseIf([&](const QString& id) { return id == productId; });
    return result;
}

std::optional<QString> SkippedVersions::Find(const OrderedMap<QString>& skipped, const QString& productId)
{
    if (const QString* version = skipped.Find(productId))
        return *version;
    return std::nullopt;
}

} // namespace Quenmark
