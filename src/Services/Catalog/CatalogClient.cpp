#include "Services/Catalog/CatalogClient.h"

#include "Services/Catalog/CatalogJsonContext.h"
#include "Services/Common/Ascii.h"
#include "Services/Common/Blank.h"
#include "Services/Common/OperationCanceled.h"
#include "Services/Common/TextFiles.h"
#include "Services/Common/WorkerPools.h"

#include <QDir>
#include <QStringDecoder>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>
#include <string_view>
#include <utility>

namespace Quenmark {

namespace {

CatalogResult Failure(const QString& message)
{
    return CatalogResult{nullptr, false, std::nullopt, message};
}

CatalogResult Fresh(Catalog catalog)
{
    return CatalogResult{std::make_shared<const Catalog>(std::move(catalog)), false,
                         QDateTime::currentDateTimeUtc(), std::nullopt};
}

// The body as UTF-8 text, decoded by the charset the response declares. No charset means UTF-8.
// A charset that neither Qt nor ICU knows is read as UTF-8 too: JSON text is UTF-8 by default,
// and a mislabelled but readable catalog is better than none (bytes that are not UTF-8 still fail
// to parse and lead to the cached copy).
//
// A UTF-8 body that is valid as it stands (nearly every one) is passed on unchanged, without its
// leading byte-order mark: decoding it to UTF-16 and encoding it back would give the same bytes at
// the cost of two copies of the body. Only other charsets and malformed bytes (which become
// U+FFFD) are decoded, so the cache holds the same text either way.
QByteArray DecodeBody(const QByteArray& body, const QString& charset)
{
    QStringDecoder decoder(QStringDecoder::Utf8);
    bool isUtf8 = true;
    // "UTF-16" and "UTF-32" without a byte-order mark mean big-endian (RFC 2781); the decoder would
    // take the machine's order.
    const bool hasBom = body.startsWith("\xFE\xFF") || body.startsWith("\xFF\xFE");
    if (!hasBom && Ascii::EqualsIgnoreCase(QStringView(charset), u"utf-16")) {
        decoder = QStringDecoder(QStringDecoder::Utf16BE);
        isUtf8 = false;
    } else if (!hasBom && Ascii::EqualsIgnoreCase(QStringView(charset), u"utf-32")) {
        decoder = QStringDecoder(QStringDecoder::Utf32BE);
        isUtf8 = false;
    } else if (!charset.isEmpty()) {
        const QByteArray name = charset.toLatin1();
        const auto builtIn = QStringConverter::encodingForName(name.constData());
        if (!builtIn || *builtIn != QStringConverter::Utf8) {
            QStringDecoder named(name.constData());
            if (named.isValid()) {
                decoder = std::move(named);
                isUtf8 = false;
            }
        }
    }
    if (isUtf8 && QByteArrayView(body).isValidUtf8())
        return body.startsWith("\xEF\xBB\xBF") ? body.sliced(3) : body;
    const QString text = decoder.decode(body); // drops a leading byte-order mark
    return text.toUtf8();
}

} // namespace

CatalogClient::CatalogClient(QString siteBase, std::chrono::milliseconds timeout, QString dataFolder)
    : m_site(std::move(siteBase))
    , m_timeout(timeout)
    , m_dataFolder(std::move(dataFolder))
    , m_http(std::make_shared<const HttpClient>())
{
}

QFuture<CatalogResult> CatalogClient::GetAsync(std::stop_token stop) const
{
    // The copy shares the HTTP client and keeps it alive for the fetch.
    return QtConcurrent::run(&WorkerPools::Catalog(), [client = *this, stop] { return client.Get(stop); });
}

CatalogResult CatalogClient::Get(std::stop_token stop) const
{
    if (const std::optional<QString> path = LocalOverride())
        return FromOverride(*path, stop);
    return FromSite(stop);
}

std::optional<QString> CatalogClient::LocalOverride()
{
    if (!qEnvironmentVariableIsSet("QUENMARK_CATALOG"))
        return std::nullopt;
    const QString value = qEnvironmentVariable("QUENMARK_CATALOG");
    if (Blank::IsBlank(value))
        return std::nullopt;
    if (Ascii::StartsWithIgnoreCase(value, u"file:")) {
        QUrl url(value, QUrl::StrictMode);
        if (url.isValid() && !url.isRelative()) {
            // "localhost" names this computer, not a share.
            if (Ascii::EqualsIgnoreCase(QStringView(url.host()), u"localhost"))
                url.setHost(QString());
            const QString local = url.toLocalFile(); // percent-escapes decoded
            // A decoded NUL would cut the path short and name another file: no file has that name.
            if (!local.isEmpty())
                return local;
        }
    }
    return value;
}

CatalogResult CatalogClient::FromOverride(const QString& path, std::stop_token stop) const
{
    // The site and the cached copy are left alone: the file is all there is.
    try {
        if (stop.stop_requested())
            throw OperationCanceled();
        QString error;
        const std::optional<QByteArray> text = TextFiles::ReadUtf8(path, MaxCatalogBytes, &error);
        if (!text)
            return Failure(path + QStringLiteral(": ") + error);
        if (stop.stop_requested())
            throw OperationCanceled();
        std::optional<Catalog> catalog = Parse(*text);
        if (!catalog)
            return Failure(path + QStringLiteral(" is not valid catalog JSON"));
        return Fresh(std::move(*catalog));
    } catch (const OperationCanceled&) {
        return Failure(path + QStringLiteral(": The operation was canceled."));
    } catch (const std::exception& e) {
        return Failure(path + QStringLiteral(": ") + QString::fromLocal8Bit(e.what()));
    }
}

CatalogResult CatalogClient::FromSite(std::stop_token stop) const
{
    try {
        HttpRequest request;
        request.Url = CatalogUrl();
        request.Timeout = m_timeout;
        request.MaxBodyBytes = MaxCatalogBytes;
        HttpResponse response = m_http->Get(request, stop);
        if (!response.Ok())
            return FallBackToCache(Describe(response.Error));

        // The received bytes go once the text exists (it shares them, or is a decoded copy).
        const QByteArray text = DecodeBody(std::exchange(response.Body, QByteArray()), response.Charset);
        std::optional<Catalog> catalog = Parse(text);
        if (!catalog)
            return FallBackToCache(QStringLiteral("catalog.json could not be parsed")); // cache untouched
        TryWriteCache(text);
        return Fresh(std::move(*catalog));
    } catch (const OperationCanceled&) {
        throw;
    } catch (const std::exception&) {
        // An unexpected failure while asking the site or reading its answer.
        if (stop.stop_requested())
            throw OperationCanceled();
        return FallBackToCache(Describe(HttpError::Other));
    }
}

CatalogResult CatalogClient::FallBackToCache(const QString& reason) const
{
    CatalogResult none = Failure(reason);
    try {
        // The time comes from the open file, so it belongs to the bytes read even when another fetch
        // replaces the file meanwhile.
        std::optional<TextFiles::FileContent> content = TextFiles::ReadBytes(CacheFile(), MaxCatalogBytes);
        if (!content)
            return none;
        std::optional<Catalog> catalog = Parse(TextFiles::ToUtf8(std::move(content->Bytes)));
        if (!catalog)
            return none;
        return CatalogResult{std::make_shared<const Catalog>(std::move(*catalog)), true, content->LastWriteUtc, reason};
    } catch (const std::exception&) {
        return none;
    }
}

std::optional<Catalog> CatalogClient::Parse(QByteArrayView utf8)
{
    return CatalogJsonContext::ReadCatalog(std::string_view(utf8.data(), size_t(utf8.size())));
}

void CatalogClient::TryWriteCache(QByteArrayView utf8) const
{
    // Replaced atomically, so that a write cut short (full disk, a crash) never destroys the last
    // good copy. The fetch's result does not depend on the cache.
    try {
        if (!QDir().mkpath(m_dataFolder))
            return;
        TextFiles::WriteAtomically(CacheFile(), utf8);
    } catch (const std::exception&) {
    }
}

QString CatalogClient::Describe(HttpError failure) const
{
    switch (failure) {
    case HttpError::NameResolution:
    case HttpError::NoConnection:
    case HttpError::Tls:
    case HttpError::HttpStatus:
        return QStringLiteral("No connection to %1").arg(m_site.Host());
    case HttpError::Timeout:
        return QStringLiteral("%1 took too long to answer").arg(m_site.Host());
    case HttpError::None:
    case HttpError::TooLarge:
    case HttpError::Other:
        break;
    }
    return QStringLiteral("Could not reach %1").arg(m_site.Host());
}

} // namespace Quenmark
