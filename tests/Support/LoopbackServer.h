#pragma once

// An in-process HTTP server on 127.0.0.1 with a port chosen by the system, for tests of anything
// that downloads: canned responses (status, headers, body), bodies pre-compressed with gzip,
// deflate or Brotli, delays before the reply and between pieces of the body, chunked replies and
// redirects, and single ranges with If-Range. Started by the constructor, stopped by the destructor, which also wakes every
// handler that is still waiting.
//
// The HTTP library stays inside LoopbackServer.cpp, so that the test files that start one of these
// servers do not each parse its header (and OpenSSL's, zlib's and <regex> with it).

#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Quenmark::Testing {

enum class ContentEncoding { Identity, Gzip, Deflate, Brotli };

struct CannedResponse {
    int Status = 200;
    std::string ContentType = "application/json"; // empty: no Content-Type header at all
    std::string Body;                              // before encoding
    ContentEncoding Encoding = ContentEncoding::Identity; // compressed when served, with Content-Encoding
    std::vector<std::pair<std::string, std::string>> Headers; // extra headers
    std::chrono::milliseconds Delay{0};            // before the reply starts
    bool Chunked = false;                          // Transfer-Encoding: chunked instead of Content-Length
    std::size_t PieceSize = 0;                     // > 0: send the (encoded) body in pieces of this size...
    std::chrono::milliseconds PieceDelay{0};       // ...with this pause before each piece
    std::size_t LostAfter = 0; // > 0: the connection is dropped once this much of the body is sent
    // Answers "Range: bytes=N-" (the one form a resumed download sends) with 206 and the body from
    // N on, unless an If-Range differs from this reply's ETag (or Last-Modified, when it has no
    // ETag): then the whole reply. N at or past the end gets 416. LostAfter counts the bytes sent.
    // Without it every Range is ignored and the reply is sent as it is.
    bool Ranges = false;
};

// Header names compare without regard to ASCII letter case, as HTTP has it.
struct HeaderNameLess {
    bool operator()(std::string_view a, std::string_view b) const noexcept;
};
using HeaderMap = std::multimap<std::string, std::string, HeaderNameLess>;

struct RecordedRequest {
    std::string Path;
    HeaderMap Headers;
};

// A certificate and its private key, both PEM files, for a server that speaks HTTPS.
struct TlsFiles {
    std::string Certificate;
    std::string Key;
};

class LoopbackServer {
public:
    // Makes the reply to one request, on the server's thread; the reply is then sent as Serve's are.
    using Handler = std::function<CannedResponse(const RecordedRequest&)>;

    LoopbackServer();
    // HTTPS with the given certificate; throws when the files do not make a usable server.
    explicit LoopbackServer(const TlsFiles& tls);
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    int Port() const;
    // "http://127.0.0.1:<port>/" ("https" for a TLS server)
    std::string BaseUrl() const;
    // BaseUrl() followed by `path` without its leading "/".
    std::string Url(std::string_view path) const;

    // Paths are matched exactly ("/catalog.json"); unknown paths get 404.
    void Serve(const std::string& path, CannedResponse response);
    // `target` is an absolute URL or a path on this server.
    void Redirect(const std::string& path, const std::string& target, int status = 302);
    // For replies decided when the request comes, such as one held back until the test lets it go.
    void Handle(const std::string& path, Handler handler);

    std::vector<RecordedRequest> Requests() const;
    int HitCount(const std::string& path) const;

    // Waits for `duration`, or less when the server is stopping; false when it is stopping.
    // Handlers that hang use this so that the destructor never waits for them.
    bool Pause(std::chrono::milliseconds duration) const;

    // `body` compressed as a server would send it with the matching Content-Encoding.
    static std::string Encode(std::string_view body, ContentEncoding encoding);
    static const char* EncodingName(ContentEncoding encoding); // "gzip", "deflate", "br"; "" for identity

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

// A loopback port on which nothing listens, so connections to it are refused.
int ClosedLoopbackPort();

} // namespace Quenmark::Testing
