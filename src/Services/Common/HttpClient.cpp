#include "Services/Common/HttpClient.h"

#include "Services/Common/Ascii.h"
#include "Services/Common/OperationCanceled.h"

#include "Platform/ProxySettings.h"

#include <QList>

#include <curl/curl.h>

#include <algorithm>
#include <array>
#include <exception>
#include <mutex>

namespace Quenmark {

// The share handle: DNS cache and TLS sessions for all requests of one client. Connections are not
// shared: libcurl does not support sharing its connection cache between concurrent threads.
struct HttpClient::Share {
    CURLSH* handle = nullptr;
    std::array<std::mutex, CURL_LOCK_DATA_LAST> locks; // one lock per kind of shared data

    static void Lock(CURL*, curl_lock_data data, curl_lock_access, void* self)
    {
        static_cast<Share*>(self)->locks.at(static_cast<size_t>(data)).lock();
    }
    static void Unlock(CURL*, curl_lock_data data, void* self)
    {
        static_cast<Share*>(self)->locks.at(static_cast<size_t>(data)).unlock();
    }

    Share() : handle(curl_share_init())
    {
        if (!handle)
            return; // out of memory: requests then run without sharing
        curl_share_setopt(handle, CURLSHOPT_USERDATA, this);
        curl_share_setopt(handle, CURLSHOPT_LOCKFUNC, &Share::Lock);
        curl_share_setopt(handle, CURLSHOPT_UNLOCKFUNC, &Share::Unlock);
        curl_share_setopt(handle, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
        curl_share_setopt(handle, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
    }
    ~Share()
    {
        if (handle)
            curl_share_cleanup(handle);
    }
};

namespace {

struct EasyDeleter {
    void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct MultiDeleter {
    void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
};

// What the callbacks of one transfer share with Get.
struct Transfer {
    const HttpRequest& request;
    HttpResponse& response;
    CURL* easy = nullptr;
    std::stop_token stop;
    HttpError abortReason = HttpError::None; // set by a callback that stopped the transfer
    bool usedHttps = false;                  // an earlier request of the redirect chain was https
    std::exception_ptr sinkFailure;          // thrown by OnBody; rethrown once curl is out of the way
    bool headersDone = false;                // the final response's header block has arrived
    bool bodyStarted = false;                // OnBodyStart has been called
    HttpHeaders blockHeaders;                // the fields of the header block being received
};

// Sees every header line of every response of the chain. The empty line closes a block; a block
// of an interim (1xx) reply or of a redirect (3xx) is not the final one.
size_t OnHeader(char* data, size_t size, size_t count, void* user)
{
    auto& transfer = *static_cast<Transfer*>(user);
    const size_t bytes = size * count;
    const QByteArrayView line(data, qsizetype(bytes));
    if (line == "\r\n" || line == "\n") {
        long status = 0;
        curl_easy_getinfo(transfer.easy, CURLINFO_RESPONSE_CODE, &status);
        if (status >= 200 && !(status >= 300 && status <= 399)) {
            transfer.headersDone = true;
            transfer.response.Headers = std::move(transfer.blockHeaders);
        }
        transfer.blockHeaders.clear();
    } else if (line.startsWith("HTTP/")) {
        transfer.blockHeaders.clear(); // a status line opens a new block
    } else if (const qsizetype colon = line.indexOf(':'); colon > 0) {
        transfer.blockHeaders.append({line.first(colon).trimmed().toByteArray(),
                                      line.sliced(colon + 1).trimmed().toByteArray()});
    }
    return bytes;
}

size_t OnWrite(char* data, size_t size, size_t count, void* user)
{
    auto& transfer = *static_cast<Transfer*>(user);
    const size_t bytes = size * count;
    // Redirect bodies never reach here; anything that does belongs to the final response. Error
    // pages are not bodies the caller asked for.
    long status = 0;
    curl_easy_getinfo(transfer.easy, CURLINFO_RESPONSE_CODE, &status);
    if (status < 200 || status > 299) {
        transfer.abortReason = HttpError::HttpStatus;
        return 0;
    }
    HttpResponse& response = transfer.response;
    if (response.BodyBytes + qint64(bytes) > transfer.request.MaxBodyBytes) {
        transfer.abortReason = HttpError::TooLarge;
        return 0;
    }
    response.BodyBytes += qint64(bytes);
    const QByteArrayView chunk(data, qsizetype(bytes));
    if (transfer.request.OnBody) {
        bool more = false;
        try {
            bool go = true;
            if (!transfer.bodyStarted) {
                transfer.bodyStarted = true;
                curl_off_t length = -1;
                curl_easy_getinfo(transfer.easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
                if (transfer.request.OnHead) {
                    HttpResponse head;
                    head.Error = HttpError::None;
                    head.StatusCode = status;
                    head.ContentLength = qint64(length);
                    head.Headers = response.Headers;
                    go = transfer.request.OnHead(head);
                }
                if (go && transfer.request.OnBodyStart)
                    transfer.request.OnBodyStart(qint64(length));
            }
            more = go && transfer.request.OnBody(chunk);
        } catch (...) {
            transfer.sinkFailure = std::current_exception(); // must not unwind through libcurl
        }
        if (!more) {
            transfer.abortReason = HttpError::Other;
            return 0;
        }
    } else {
        // A body of announced length gets its room once: grown by doubling, a 21 MiB catalog ended
        // in a 32 MiB buffer, and its last move held 16 and 32 MiB at once. The announcement is
        // only a hint (one over the cap fails anyway): a longer body, or one decoded to more, grows from there.
        QByteArray& body = response.Body;
        if (body.isEmpty() && body.capacity() == 0) {
            curl_off_t length = -1;
            curl_easy_getinfo(transfer.easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
            if (length > 0 && qint64(length) <= transfer.request.MaxBodyBytes)
                body.reserve(qsizetype(length));
        }
        // Otherwise room doubles whenever it runs out: a body grown chunk by chunk is reallocated and
        // copied so often that a catalog of a few megabytes took twice as long to arrive as to read
        // from a file.
        if (body.capacity() - body.size() < chunk.size())
            body.reserve(std::max(2 * body.capacity(), body.size() + chunk.size()));
        body.append(chunk);
    }
    return bytes;
}

int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    return static_cast<Transfer*>(user)->stop.stop_requested() ? 1 : 0;
}

// Runs after each connection of the redirect chain is made and before its request is sent.
// Redirect protocols are limited per request; this also catches http -> https -> http.
int OnPrerequest(void* user, char*, char*, int, int)
{
    auto& transfer = *static_cast<Transfer*>(user);
    const char* scheme = nullptr;
    curl_easy_getinfo(transfer.easy, CURLINFO_SCHEME, &scheme);
    const bool https = scheme && Ascii::EqualsIgnoreCase(QByteArrayView(scheme), QByteArrayView("https"));
    if (transfer.usedHttps && !https) {
        transfer.abortReason = HttpError::HttpStatus; // as if the redirect had not been followed
        return CURL_PREREQFUNC_ABORT;
    }
    transfer.usedHttps = transfer.usedHttps || https;
    return CURL_PREREQFUNC_OK;
}

HttpError Classify(CURLcode code, long status)
{
    switch (code) {
    case CURLE_TOO_MANY_REDIRECTS:
        return HttpError::HttpStatus; // the chain ends on a 3xx that was not followed
    case CURLE_UNSUPPORTED_PROTOCOL:
        // After a 3xx: a redirect to a scheme we refuse, which leaves that 3xx as the answer.
        // Otherwise the reply was not HTTP at all (curl refuses HTTP/0.9).
        return status >= 300 && status <= 399 ? HttpError::HttpStatus : HttpError::NoConnection;
    case CURLE_OK:
        return HttpError::None;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
        return HttpError::NameResolution;
    case CURLE_COULDNT_CONNECT:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
    case CURLE_HTTP3:
        return HttpError::NoConnection;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_SHUTDOWN_FAILED:
    case CURLE_SSL_CLIENTCERT:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_ENGINE_INITFAILED:
    case CURLE_USE_SSL_FAILED:
        return HttpError::Tls;
    case CURLE_OPERATION_TIMEDOUT:
        return HttpError::Timeout;
    case CURLE_FILESIZE_EXCEEDED:
        return HttpError::TooLarge;
    default:
        return HttpError::Other;
    }
}

// The charset parameter of a Content-Type value, unquoted; empty when there is none.
QString CharsetOf(const char* contentType)
{
    if (!contentType)
        return {};
    const QList<QByteArray> parts = QByteArray(contentType).split(';');
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QByteArray parameter = parts[i].trimmed();
        const qsizetype equals = parameter.indexOf('=');
        if (equals < 0 || !Ascii::EqualsIgnoreCase(QByteArrayView(parameter.left(equals).trimmed()), "charset"))
            continue;
        QByteArray value = parameter.mid(equals + 1).trimmed();
        if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
            value = value.mid(1, value.size() - 2);
        return QString::fromLatin1(value.trimmed());
    }
    return {};
}

// The request's own header fields, in a list libcurl keeps until the transfer ends.
struct SlistDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

std::unique_ptr<curl_slist, SlistDeleter> HeaderList(const HttpHeaders& headers)
{
    std::unique_ptr<curl_slist, SlistDeleter> list;
    for (const auto& [name, value] : headers) {
        const auto breaks = [](const QByteArray& text) { return text.contains('\r') || text.contains('\n'); };
        if (name.isEmpty() || breaks(name) || breaks(value) || name.contains(':'))
            continue;
        const QByteArray field = name + ": " + value;
        curl_slist* grown = curl_slist_append(list.get(), field.constData());
        if (!grown)
            break;
        (void)list.release();
        list.reset(grown);
    }
    return list;
}

// Request set-up: every option of the easy handle, the request's own header fields included.
// `url`, `errorText` and the returned list are read by libcurl until the transfer ends.
[[nodiscard]] std::unique_ptr<curl_slist, SlistDeleter> Configure(CURL* easy, CURLSH* share, const QByteArray& url,
                                                                  Transfer& transfer, char* errorText)
{
    curl_easy_setopt(easy, CURLOPT_URL, url.constData());
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errorText);
    if (share)
        curl_easy_setopt(easy, CURLOPT_SHARE, share);
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, HttpClient::MaxRedirects);
    const bool https = Ascii::StartsWithIgnoreCase(QByteArrayView(url), "https://");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, https ? "https" : "http,https");
    curl_easy_setopt(easy, CURLOPT_PREREQFUNCTION, &OnPrerequest);
    curl_easy_setopt(easy, CURLOPT_PREREQDATA, &transfer);
    // An empty string announces, and decodes, every encoding this libcurl was built with.
    if (transfer.request.DecodeContent)
        curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
    if (transfer.request.ReceiveBufferBytes > 0)
        curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, transfer.request.ReceiveBufferBytes);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
#ifdef _WIN32
    curl_easy_setopt(easy, CURLOPT_SSL_OPTIONS, long(CURLSSLOPT_NATIVE_CA));
#endif
    // The system's proxy where it has settings of its own (Windows); libcurl's environment
    // variables otherwise.
    if (const auto proxy = Platform::SystemProxySettings(https ? "https" : "http")) {
        curl_easy_setopt(easy, CURLOPT_PROXY, proxy->Proxy.c_str());
        curl_easy_setopt(easy, CURLOPT_NOPROXY, proxy->NoProxy.c_str());
    }
    const auto timeout = transfer.request.Timeout.count();
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, timeout > 0 ? long(timeout) : 0L);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &OnHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &transfer);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &OnWrite);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &OnProgress);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &transfer);
    auto headerList = HeaderList(transfer.request.Headers);
    if (headerList)
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headerList.get());
    return headerList;
}

// How the wait for a transfer ended: finished with libcurl's result, or not (stopped, no response
// headers within the request's HeaderTimeout, or a failure of the multi interface, whose
// description is then the response's Detail).
struct Ending {
    bool finished = false;
    CURLcode result = CURLE_OK;
};

// The transfer: runs the easy handle on a multi handle of its own until it finishes, the stop
// fires or the response headers are overdue. A multi handle of its own lets a cancellation wake
// the wait at once instead of at curl's next progress call.
Ending Perform(CURLM* multi, CURL* easy, Transfer& transfer)
{
    curl_multi_add_handle(multi, easy);
    Ending ending;
    {
        const std::stop_token& stop = transfer.stop;
        std::stop_callback wake(stop, [multi] { curl_multi_wakeup(multi); });
        using Clock = std::chrono::steady_clock;
        const std::chrono::milliseconds headerTimeout = transfer.request.HeaderTimeout;
        const bool headerLimit = headerTimeout.count() > 0;
        const Clock::time_point headerDeadline = Clock::now() + headerTimeout;
        int running = 1;
        while (!stop.stop_requested()) {
            CURLMcode status = curl_multi_perform(multi, &running);
            if (status == CURLM_OK && running == 0) {
                int queued = 0;
                while (CURLMsg* message = curl_multi_info_read(multi, &queued))
                    if (message->msg == CURLMSG_DONE && message->easy_handle == easy) {
                        ending.result = message->data.result;
                        ending.finished = true;
                    }
                break;
            }
            int waitMs = 1000;
            if (headerLimit && !transfer.headersDone) {
                const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(headerDeadline - Clock::now());
                if (left.count() <= 0) {
                    transfer.abortReason = HttpError::Timeout;
                    break;
                }
                waitMs = int(std::min<long long>(waitMs, left.count()));
            }
            if (status == CURLM_OK)
                status = curl_multi_poll(multi, nullptr, 0, waitMs, nullptr);
            if (status != CURLM_OK) {
                transfer.response.Detail = QString::fromUtf8(curl_multi_strerror(status));
                break;
            }
        }
    }
    curl_multi_remove_handle(multi, easy);
    return ending;
}

// Completion of a finished transfer: the final response's status, charset and declared length,
// and the error that ended it, first the one a callback chose, then curl's, then the status's.
void Complete(HttpResponse& response, CURL* easy, const Transfer& transfer, CURLcode result, const char* errorText)
{
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &response.StatusCode);
    const char* contentType = nullptr;
    curl_easy_getinfo(easy, CURLINFO_CONTENT_TYPE, &contentType);
    response.Charset = CharsetOf(contentType);
    curl_off_t length = -1;
    curl_easy_getinfo(easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    response.ContentLength = length;

    if (transfer.abortReason != HttpError::None)
        response.Error = transfer.abortReason;
    else if (result != CURLE_OK)
        response.Error = Classify(result, response.StatusCode);
    else if (response.StatusCode < 200 || response.StatusCode > 299)
        response.Error = HttpError::HttpStatus; // a reply without a body, or a redirect not followed
    else
        response.Error = HttpError::None;

    if (response.Error == HttpError::HttpStatus)
        response.Detail = QStringLiteral("HTTP status %1").arg(response.StatusCode);
    else if (response.Error != HttpError::None)
        response.Detail = errorText[0] ? QString::fromUtf8(errorText) : QString::fromUtf8(curl_easy_strerror(result));
    if (response.Error != HttpError::None)
        response.Body.clear();
}

} // namespace

QByteArray HttpResponse::Header(QByteArrayView name) const
{
    for (const auto& [field, value] : Headers)
        if (Ascii::EqualsIgnoreCase(QByteArrayView(field), name))
            return value;
    return {};
}

HttpClient::HttpClient() : m_share(std::make_unique<Share>()) {}

HttpClient::~HttpClient() = default;

HttpResponse HttpClient::Get(const HttpRequest& request, std::stop_token stop) const
{
    if (stop.stop_requested())
        throw OperationCanceled();

    HttpResponse response;
    std::unique_ptr<CURLM, MultiDeleter> multi(curl_multi_init());
    std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
    if (!multi || !easy) {
        response.Detail = QStringLiteral("libcurl could not start a transfer");
        return response;
    }

    Transfer transfer{request, response, easy.get(), stop, HttpError::None, false, nullptr, false, false, {}};
    char errorText[CURL_ERROR_SIZE] = {};
    const QByteArray url = request.Url.toUtf8();
    const auto headerList = Configure(easy.get(), m_share->handle, url, transfer, errorText);

    const Ending ending = Perform(multi.get(), easy.get(), transfer);
    if (transfer.sinkFailure)
        std::rethrow_exception(transfer.sinkFailure);

    // A failed or unfinished exchange after a stop is the caller's cancellation, whatever else
    // went wrong; a completed one stands even if the stop came a moment later.
    if (stop.stop_requested() && (!ending.finished || ending.result != CURLE_OK))
        throw OperationCanceled();
    if (!ending.finished) {
        response.Error = transfer.abortReason == HttpError::Timeout ? HttpError::Timeout : HttpError::Other;
        if (response.Error == HttpError::Timeout)
            response.Detail = QStringLiteral("no response headers within %1 ms").arg(request.HeaderTimeout.count());
        return response;
    }
    Complete(response, easy.get(), transfer, ending.result, errorText);
    return response;
}

} // namespace Quenmark
