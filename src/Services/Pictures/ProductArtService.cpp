#include "Services/Pictures/ProductArtService.h"

#include "Services/Common/OperationCanceled.h"
#include "Services/Common/SafeFileName.h"
#include "Services/Common/TextFiles.h"
#include "Services/Common/WorkerPools.h"

#include <QDir>
#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>

namespace Quenmark {

namespace {

// The cache file of `id`; nothing for an id that would not stay one plain name in the folder.
std::optional<QString> CacheFileOf(const QString& folder, QStringView id)
{
    if (!SafeFileName::IsPlain(id))
        return std::nullopt;
    return SafeFileName::JoinInside(folder, id.toString() + QStringLiteral(".png"));
}

} // namespace

ProductArtService::ProductArtService(QString siteBase, std::chrono::milliseconds timeout, QString dataFolder)
    : m_site(std::move(siteBase))
    , m_timeout(timeout)
    , m_dataFolder(std::move(dataFolder))
    , m_http(std::make_shared<const HttpClient>())
{
}

std::optional<QString> ProductArtService::CachedPath(QStringView id) const
{
    const std::optional<QString> file = CacheFileOf(CacheFolder(), id);
    if (!file || !QFileInfo(*file).isFile())
        return std::nullopt;
    return file;
}

QFuture<std::optional<QString>> ProductArtService::FetchAsync(const QString& id, std::stop_token stop) const
{
    // The copy shares the HTTP client and keeps it alive for the fetch.
    return QtConcurrent::run(&WorkerPools::Pictures(), [service = *this, id, stop] { return service.Fetch(id, stop); });
}

std::optional<QString> ProductArtService::Fetch(const QString& id, std::stop_token stop) const
{
    try {
        const std::optional<QString> target = CacheFileOf(CacheFolder(), id);
        if (!target)
            return std::nullopt;
        if (!QDir().mkpath(CacheFolder()))
            return std::nullopt;

        HttpRequest request;
        request.Url = m_site.PictureUrl(id);
        request.Timeout = m_timeout;
        request.MaxBodyBytes = MaxPictureBytes;
        const HttpResponse response = m_http->Get(request, stop);
        if (!response.Ok())
            return std::nullopt;

        if (!TextFiles::WriteAtomically(*target, response.Body))
            return std::nullopt;
        return target;
    } catch (const OperationCanceled&) {
        // A picture nobody waits for any more is simply not there.
        return std::nullopt;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

} // namespace Quenmark
