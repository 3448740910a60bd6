#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <stop_token>
#include <utility>

namespace Quenmark {

// Why a request failed, in the few kinds that callers tell apart.
enum class HttpError {
    None,
    NameResolution, // the host name did not resolve
    NoConnection,   // refused, unreachable, or the exchange broke off (reset, empty, garbled or short reply)
    Tls,            // handshake or certificate verification failed
    HttpStatus,     // the final response's status is outside 200-299 (also a redirect not followed:
                    // more than MaxRedirects, or to a refused scheme)
    Timeout,        // the whole exchange, or the wait for the response headers, took too long
    TooLarge,       // the decoded body went over the request's cap
    Other,          // undecodable body, a sink that gave up, anything else
};

// Header fields as name and value, in the order sent or received.
using HttpHeaders = QList<std::pair<QByteArray, QByteArray>>;

struct HttpResponse;

struct HttpRequest {
    QString Url;
    // Sent with the request, after libcurl's own (a range request: "Range", "If-Range"). Names and
    // values must not hold line breaks; such a field is left out.
    HttpHeaders Headers;
    // Covers the whole exchange, redirects and body included; zero or less: no limit.
    std::chrono::milliseconds Timeout{15000};
    // Covers sending the request and receiving the final response's header block only; the body
    // is then limited by Timeout alone. Redirects and interim (1xx) replies do not end this wait.
    // Zero or less: no limit of its own.
    std::chrono::milliseconds HeaderTimeout{0};
    // False: ask for no content coding and hand on the bytes exactly as sent (downloads of files
    // whose size and digest are known). True: announce and decode every coding libcurl has.
    bool DecodeContent = true;
    // Largest piece handed to OnBody at once (libcurl's receive buffer); 0 keeps libcurl's default.
    long ReceiveBufferBytes = 0;
    // Cap on the decoded body. curl's own size limit sees only the bytes on the wire (and nothing
    // at all for chunked replies), so the cap is counted as the decoded bytes arrive.
    qint64 MaxBodyBytes = qint64(32) * 1024 * 1024;
    // When set, every decoded chunk goes here instead of into HttpResponse::Body (downloads stream
    // to disk). Returning false ends the transfer with HttpError::Other; an exception ends it and
    // leaves Get. Called on the thread that called Get, only for a response whose status is 200-299.
    std::function<bool(QByteArrayView chunk)> OnBody;
    // Called once, just before the first chunk reaches OnBody, with the final response's declared
    // length (Content-Length) or -1 when it declares none. Not called for an empty body. An
    // exception leaves Get as one from OnBody does.
    std::function<void(qint64 declaredLength)> OnBodyStart;
    // Called once, before OnBodyStart, with the final response's status, declared length and
    // header fields (Body empty, Error None). Not called for an empty body. An exception leaves Get
    // as one from OnBody does; returning false ends the transfer with HttpError::Other.
    std::function<bool(const HttpResponse& head)> OnHead;
};

struct HttpResponse {
    HttpError Error = HttpError::Other;
    long StatusCode = 0;      // of the final response; 0 when none arrived
    QString Charset;          // the Content-Type's charset parameter, unquoted; empty when none
    QByteArray Body;          // decoded body (empty when streamed to OnBody)
    qint64 BodyBytes = 0;     // decoded bytes received, streamed or not
    qint64 ContentLength = -1; // declared length of the final response on the wire; -1 when unknown
    QString Detail;           // curl's own description of a failure, for diagnostics only
    HttpHeaders Headers;      // the final response's header fields, values trimmed

    bool Ok() const { return Error == HttpError::None; }
    // The first field of that name (ASCII letters compared without case); empty when there is none.
    QByteArray Header(QByteArrayView name) const;
};

// A thin libcurl wrapper: GET requests, decoded bodies, redirects (at most 10, never from https to
// another scheme), TLS verification always on. One client per owner; its requests may run
// concurrently on different threads and share the DNS cache and TLS sessions. Each request uses
// its own easy handle on the calling thread. curl_global_init must have run before the first client.
class HttpClient {
public:
    HttpClient();
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // Blocks until the exchange ends. Failures are values in the response. Throws
    // OperationCanceled when `stop` fires before the exchange has completed (also when it has
    // already fired at the call).
    HttpResponse Get(const HttpRequest& request, std::stop_token stop = {}) const;

    static constexpr long MaxRedirects = 10;

private:
    struct Share;
    std::unique_ptr<Share> m_share;
};

} // namespace Quenmark
