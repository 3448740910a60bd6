#pragma once

// Which picture a product row shows, decided without any image library: the row's view model
// implements PictureLoader with its bitmap type (QImage in the window), so the core stays on
// QtCore and the order of sources is tested here with a plain stand-in.

#include "Services/Common/SafeFileName.h"
#include "Services/Pictures/ProductArtService.h"
#include "Services/Status/ProductStatus.h"

#include <QString>

#include <optional>

namespace Quenmark {

// Decodes pictures; nothing when there is no such picture or it does not decode.
template <typename Picture>
class PictureLoader {
public:
    virtual ~PictureLoader() = default;
    // The packaged picture "Assets/products/<id>.png".
    virtual std::optional<Picture> LoadEmbedded(const QString& id) const = 0;
    // A picture file; opened for reading only and closed before returning.
    virtual std::optional<Picture> LoadFile(const QString& path) const = 0;
};

template <typename Picture>
struct PictureChoice {
    std::optional<Picture> Screenshot; // what the row shows now
    bool StartFetch = false;           // true: fetch the id's picture and show it when it decodes
};

// The id whose picture a product shows: its ArtProductId when it has one, else its own id.
inline QString PictureId(const ProductStatus& status)
{
    return status.ArtProductId.value_or(status.ProductId);
}

// The id of the picture shown until a download arrives.
inline const QString& FallbackPictureId()
{
    static const QString id = QStringLiteral("_fallback");
    return id;
}

// Packaged picture first; else a cached one, shown as it decodes (no picture at all when it does
// not, and nothing is fetched: the site sent that file); else the fallback picture while the
// picture is fetched. An id that is not a plain file-name component gets the fallback and no
// fetch, since it can be neither a packaged name nor a cache file.
// `art` is the service that fetches the pictures: its cache is the one looked in.
template <typename Picture>
PictureChoice<Picture> ChoosePicture(const QString& id, const PictureLoader<Picture>& loader,
                                     const ProductArtService& art)
{
    if (!SafeFileName::IsPlain(id))
        return {loader.LoadEmbedded(FallbackPictureId()), false};
    if (std::optional<Picture> packaged = loader.LoadEmbedded(id))
        return {std::move(packaged), false};
    if (const std::optional<QString> cached = art.CachedPath(id))
        return {loader.LoadFile(*cached), false};
    return {loader.LoadEmbedded(FallbackPictureId()), true};
}

// After a fetch: the downloaded picture when one came and decodes; nothing means "keep the
// fallback picture".
template <typename Picture>
std::optional<Picture> PictureAfterFetch(const std::optional<QString>& fetchedPath, const PictureLoader<Picture>& loader)
{
    if (!fetchedPath)
        return std::nullopt;
    return loader.LoadFile(*fetchedPath);
}

} // namespace Quenmark
