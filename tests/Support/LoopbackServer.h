#pragma once

// An in-process HTTP server on 127.0.0.1 with a port chosen by the system, for tests of anything
// that downloads: canned responses (status, headers, body), bodies pre-compressed with gzip,
// deflate or Brotli, delays before the reply and between pieces of the body, chunked replies and
// redirects. Started by the constructor, stopped by the destructor, which also wakes every
// handler that is still waiting.

#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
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
};

struct RecordedRequest {
    std::string Path;
    httplib::Headers Headers;
};

class LoopbackServer {
public:
    using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

    LoopbackServer();
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    int Port() const { return m_port; }
    // "http://127.0.0.1:<port>/"
    std::string BaseUrl() const;
    // BaseUrl() followed by `path` without its leading "/".
    std::string Url(std::string_view path) const;

    // Paths are matched exactly ("/catalog.json"); unknown paths get 404.
    void Serve(const std::string& path, CannedResponse response);
    // `target` is an absolute URL or a path on this server.
    void Redirect(const std::string& path, const std::string& target, int status = 302);
    // For anything the canned responses cannot express.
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
    void Dispatch(const httplib::Request& request, httplib::Response& response);
    void Reply(const CannedResponse& canned, httplib::Response& response);

    httplib::Server m_server;
    std::thread m_thread;
    int m_port = -1;
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_stopped;
    bool m_stopping = false;
    std::map<std::string, Handler> m_handlers;
    std::vector<RecordedRequest> m_requests;
};

// A loopback port on which nothing listens, so connections to it are refused.
int ClosedLoopbackPort();

} // namespace Quenmark::Testing
