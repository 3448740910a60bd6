#include "Support/LoopbackServer.h"

#include "Services/Common/Ascii.h"

#include <httplib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>

namespace Quenmark::Testing {

namespace {

// Passes the whole body to the compressor as its last input and collects every output piece.
// Throws if the compressor reports failure.
std::string Compress(httplib::detail::compressor& compressor, std::string_view body)
{
    std::string out;
    const bool ok = compressor.compress(body.data(), body.size(), true, [&](const char* data, size_t size) {
        out.append(data, size);
        return true;
    });
    if (!ok)
        throw std::runtime_error("compression failed");
    return out;
}

// The Adler-32 checksum of the zlib format, taken modulo 65521. For "a" (byte 97): a = 98 and b =
// 98, so the result is 0x00620062.
std::uint32_t Adler32(std::string_view data)
{
    std::uint32_t a = 1, b = 0;
    for (unsigned char c : data) {
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    return (b << 16) | a;
}

// HTTP's "deflate" is the zlib format: a two-byte header, the raw deflate stream and the Adler-32
// of the uncompressed data. The raw stream is taken from a gzip member, which wraps the same
// stream in a 10-byte header (no optional fields from this compressor) and an 8-byte trailer.
std::string Deflate(std::string_view body)
{
    httplib::detail::gzip_compressor gzip;
    const std::string member = Compress(gzip, body);
    // Needs at least the 10-byte header plus the 8-byte trailer and the gzip magic bytes 0x1f
    // 0x8b. It also needs a zero flags byte, which means no optional fields, so the header is
    // exactly 10 bytes long.
    if (member.size() < 18 || static_cast<unsigned char>(member[0]) != 0x1f
        || static_cast<unsigned char>(member[1]) != 0x8b || member[3] != 0)
        throw std::runtime_error("unexpected gzip framing");
    // A zlib header for deflate with a 32K window. The pair 0x789c is a multiple of 31, as the
    // format requires.
    std::string out("\x78\x9c", 2);
    // Keeps only the raw deflate stream, dropping the gzip header and the CRC-32 and size trailer.
    out.append(member, 10, member.size() - 18);
    const std::uint32_t check = Adler32(body);
    // The zlib trailer stores Adler-32 most significant byte first.
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<char>((check >> shift) & 0xff));
    return out;
}

RecordedRequest Recorded(const httplib::Request& request)
{
    return {request.path, HeaderMap(request.headers.begin(), request.headers.end())};
}

} // namespace

// The state the server's thread shares with the test. Handlers here speak httplib; Handle() wraps
// the test's handlers, which speak CannedResponse.
struct LoopbackServer::Impl {
    using RawHandler = std::function<void(const httplib::Request&, httplib::Response&)>;

    explicit Impl(std::unique_ptr<httplib::Server> server, const char* scheme);
    ~Impl();

    bool Pause(std::chrono::milliseconds duration) const;
    void Dispatch(const httplib::Request& request, httplib::Response& response);
    void Reply(const httplib::Request& request, CannedResponse canned, httplib::Response& response);
    void Set(const std::string& path, RawHandler handler);

    // Handlers registered here capture this Impl, so the server is owned by it and stopped in its
    // destructor.
    std::unique_ptr<httplib::Server> m_server;
    const char* m_scheme;
    std::thread m_thread;
    // Stays -1 until binding succeeds; the constructor throws rather than leave it unset.
    int m_port = -1;
    // Guards m_stopping, m_handlers and m_requests, which the server thread and the test both
    // touch. It is mutable so that the const Pause and Requests can lock it.
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_stopped;
    bool m_stopping = false;
    std::map<std::string, RawHandler> m_handlers;
    std::vector<RecordedRequest> m_requests;
};

LoopbackServer::Impl::Impl(std::unique_ptr<httplib::Server> server, const char* scheme)
    : m_server(std::move(server)), m_scheme(scheme)
{
    // A single GET route matches every path, so all routing is done by Dispatch's exact lookup in
    // m_handlers. Only GET requests are routed here.
    m_server->Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
        Dispatch(request, response);
    });
    // Binding before listening makes Port and BaseUrl valid as soon as the constructor returns. On
    // failure it throws before any thread exists.
    m_port = m_server->bind_to_any_port("127.0.0.1");
    if (m_port <= 0)
        throw std::runtime_error("cannot bind a loopback port");
    m_thread = std::thread([this] { m_server->listen_after_bind(); });
    // stop() is a no-op until the server runs; wait for that so the destructor cannot miss it.
    while (!m_server->is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// The flag is set and waiters are woken before stop(), so a reply sleeping in Pause wakes at once
// instead of sleeping out its delay.
LoopbackServer::Impl::~Impl()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_stopped.notify_all();
    m_server->stop();
    m_thread.join();
}

bool LoopbackServer::Impl::Pause(std::chrono::milliseconds duration) const
{
    std::unique_lock lock(m_mutex);
    // wait_for returns the predicate's value. So Pause returns true only if the whole duration
    // passed with no stop, and a zero duration just reports whether stopping has begun.
    return !m_stopped.wait_for(lock, duration, [this] { return m_stopping; });
}

void LoopbackServer::Impl::Set(const std::string& path, RawHandler handler)
{
    std::lock_guard lock(m_mutex);
    // Replaces any handler set earlier for the same path.
    m_handlers[path] = std::move(handler);
}

void LoopbackServer::Impl::Dispatch(const httplib::Request& request, httplib::Response& response)
{
    // httplib would cut every reply to a requested range on its own; replies here are sent as the
    // test made them (CannedResponse::Ranges does ranges by hand).
    const_cast<httplib::Request&>(request).ranges.clear();
    // The handler is copied out under the lock and run after it is released. Handlers call Pause,
    // which takes the same non-recursive mutex.
    RawHandler handler;
    {
        std::lock_guard lock(m_mutex);
        // Recorded before the lookup, so requests for unknown paths are counted too.
        m_requests.push_back(Recorded(request));
        const auto found = m_handlers.find(request.path);
        if (found != m_handlers.end())
            handler = found->second;
    }
    if (handler) {
        handler(request, response);
    } else {
        response.status = 404;
        response.set_content("not found", "text/plain");
    }
}

namespace {

// The first value of the reply's own header `name`, or nothing.
std::optional<std::string> HeaderOf(const CannedResponse& canned, std::string_view name)
{
    for (const auto& [field, value] : canned.Headers)
        if (!HeaderNameLess()(field, name) && !HeaderNameLess()(name, field))
            return value;
    return std::nullopt;
}

// Turns the whole reply into the part a "bytes=N-" request asks for, as a server that keeps ranges does.
void ApplyRange(const httplib::Request& request, CannedResponse& canned)
{
    // Only an open-ended single range "bytes=N-" is honoured. Bounded ranges, suffix ranges such
    // as "bytes=-5" and lists such as "bytes=1-2,5-" leave the whole reply.
    const std::string range = request.get_header_value("Range");
    if (range.rfind("bytes=", 0) != 0 || range.size() < 8 || range.back() != '-')
        return;
    const std::string digits = range.substr(6, range.size() - 7);
    // At most 18 digits keeps the value below 10^18, so std::stoull cannot throw out_of_range.
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos || digits.size() > 18)
        return;
    // With If-Range, the reply's ETag (or else its Last-Modified) must match the header exactly
    // for the range to apply.
    if (request.has_header("If-Range")) {
        const std::optional<std::string> validator =
            HeaderOf(canned, "ETag") ? HeaderOf(canned, "ETag") : HeaderOf(canned, "Last-Modified");
        if (!validator || *validator != request.get_header_value("If-Range"))
            return; // changed since: the whole reply
    }
    const std::size_t first = std::stoull(digits);
    const std::size_t size = canned.Body.size();
    if (first >= size) {
        canned.Status = 416;
        canned.Headers.emplace_back("Content-Range", "bytes */" + std::to_string(size));
        canned.Body.clear();
        return;
    }
    // For a 10-byte body, "bytes=4-" gives 206 with "bytes 4-9/10" and keeps the last 6 bytes.
    canned.Status = 206;
    canned.Headers.emplace_back("Content-Range",
                                "bytes " + std::to_string(first) + "-" + std::to_string(size - 1) + "/" + std::to_string(size));
    canned.Body.erase(0, first);
}

} // namespace

// canned is taken by value, so range edits apply to this request's copy only and never build up
// across requests.
void LoopbackServer::Impl::Reply(const httplib::Request& request, CannedResponse canned, httplib::Response& response)
{
    // Ranges are cut from the plain body before encoding, and only when the reply is sent
    // unencoded.
    if (canned.Ranges && canned.Encoding == ContentEncoding::Identity) {
        canned.Headers.emplace_back("Accept-Ranges", "bytes");
        ApplyRange(request, canned);
    }
    // If the server starts stopping during the delay, the response is left as it is and nothing
    // from canned is set.
    if (!Pause(canned.Delay))
        return;
    response.status = canned.Status;
    for (const auto& [name, value] : canned.Headers)
        response.set_header(name, value);
    // Shared so that the provider lambdas, which outlive this call, all read the same encoded
    // body.
    auto body = std::make_shared<const std::string>(Encode(canned.Body, canned.Encoding));
    if (canned.Encoding != ContentEncoding::Identity)
        response.set_header("Content-Encoding", EncodingName(canned.Encoding));

    // An empty body with no chunking gets no content provider, only headers.
    if (body->empty() && !canned.Chunked) {
        if (!canned.ContentType.empty())
            response.set_header("Content-Type", canned.ContentType);
        return;
    }
    // A PieceSize of 0 writes the whole body in one go with no pause between writes.
    const size_t piece = canned.PieceSize > 0 ? canned.PieceSize : body->size();
    const auto pause = canned.PieceSize > 0 ? canned.PieceDelay : std::chrono::milliseconds(0);
    // A LostAfter of 0 becomes a limit past the body's end, so the connection is never cut.
    // Example: with a 10-byte body, PieceSize 3 and LostAfter 4, bytes 0-2 and 3-5 are written,
    // then offset 6 fails the check and the connection closes.
    const size_t lostAfter = canned.LostAfter > 0 ? canned.LostAfter : body->size() + 1;

    // Content providers are used even for whole bodies: httplib compresses plain bodies (and
    // chunked providers) on its own, which would encode pre-encoded bodies twice.
    if (!canned.Chunked) {
        // A provider that fails ends the exchange: httplib closes the connection.
        response.set_content_provider(
            body->size(), canned.ContentType,
            [this, body, piece, pause, lostAfter](size_t offset, size_t length, httplib::DataSink& sink) {
                if (offset >= lostAfter || !Pause(pause))
                    return false;
                const size_t size = std::min(length, piece);
                return sink.write(body->data() + offset, size);
            });
    } else {
        // Chunk framing written by hand on a close-delimited reply, for the same reason.
        response.set_header("Transfer-Encoding", "chunked");
        // Tracks the body bytes already framed; the chunked provider's offset argument is not
        // used.
        auto position = std::make_shared<size_t>(0);
        response.set_content_provider(
            canned.ContentType, [this, body, piece, pause, lostAfter, position](size_t, httplib::DataSink& sink) {
                if (*position >= lostAfter || !Pause(pause))
                    return false;
                // Once the body is used up, the zero-size last chunk is written and the sink is
                // marked done.
                const size_t size = std::min(piece, body->size() - *position);
                if (size == 0) {
                    sink.write("0\r\n\r\n", 5);
                    sink.done();
                    return true;
                }
                char head[32];
                // Chunk sizes are hexadecimal, so 26 bytes give the head "1a\r\n".
                const int headSize = std::snprintf(head, sizeof head, "%zx\r\n", size);
                const bool ok = sink.write(head, size_t(headSize)) && sink.write(body->data() + *position, size)
                                && sink.write("\r\n", 2);
                *position += size;
                return ok;
            });
    }
    // Removes any Content-Type entry, so none is sent when the reply gives no type.
    if (canned.ContentType.empty())
        response.headers.erase("Content-Type");
}

// Orders header names ignoring ASCII case, so "ETag" and "etag" are each not less than the other.
bool HeaderNameLess::operator()(std::string_view a, std::string_view b) const noexcept
{
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [](char x, char y) { return Ascii::ToLower(x) < Ascii::ToLower(y); });
}

LoopbackServer::LoopbackServer() : m_impl(std::make_unique<Impl>(std::make_unique<httplib::Server>(), "http"))
{
}

namespace {

// Loads the certificate and key from the given file paths. Throws, naming both files, if the
// server cannot use them.
std::unique_ptr<httplib::Server> TlsServer(const TlsFiles& tls)
{
    auto server = std::make_unique<httplib::SSLServer>(tls.Certificate.c_str(), tls.Key.c_str());
    if (!server->is_valid())
        throw std::runtime_error("cannot serve HTTPS with " + tls.Certificate + " and " + tls.Key);
    return server;
}

} // namespace

LoopbackServer::LoopbackServer(const TlsFiles& tls) : m_impl(std::make_unique<Impl>(TlsServer(tls), "https"))
{
}

LoopbackServer::~LoopbackServer() = default;

int LoopbackServer::Port() const
{
    return m_impl->m_port;
}

std::string LoopbackServer::BaseUrl() const
{
    return std::string(m_impl->m_scheme) + "://127.0.0.1:" + std::to_string(m_impl->m_port) + "/";
}

// Drops one leading slash, so Url("/a") and Url("a") both give BaseUrl() + "a".
std::string LoopbackServer::Url(std::string_view path) const
{
    if (!path.empty() && path.front() == '/')
        path.remove_prefix(1);
    return BaseUrl() + std::string(path);
}

void LoopbackServer::Serve(const std::string& path, CannedResponse canned)
{
    // The raw Impl pointer is safe to capture here because the handler is stored in that Impl's
    // own map.
    m_impl->Set(path, [impl = m_impl.get(), canned = std::move(canned)](const httplib::Request& request,
                                                                        httplib::Response& response) {
        impl->Reply(request, canned, response);
    });
}

void LoopbackServer::Redirect(const std::string& path, const std::string& target, int status)
{
    // Sends only the status and the Location header, with no body.
    m_impl->Set(path, [target, status](const httplib::Request&, httplib::Response& response) {
        response.status = status;
        response.set_header("Location", target);
    });
}

void LoopbackServer::Handle(const std::string& path, Handler handler)
{
    m_impl->Set(path, [impl = m_impl.get(), handler = std::move(handler)](const httplib::Request& request,
                                                                          httplib::Response& response) {
        // The test's handler sees the same recorded form of the request that Requests() returns.
        impl->Reply(request, handler(Recorded(request)), response);
    });
}

std::vector<RecordedRequest> LoopbackServer::Requests() const
{
    std::lock_guard lock(m_impl->m_mutex);
    // Returns a copy taken under the lock, so later requests do not change it.
    return m_impl->m_requests;
}

int LoopbackServer::HitCount(const std::string& path) const
{
    std::lock_guard lock(m_impl->m_mutex);
    // Counts only exact, case-sensitive path matches.
    return int(std::count_if(m_impl->m_requests.begin(), m_impl->m_requests.end(),
                             [&](const RecordedRequest& request) { return request.Path == path; }));
}

bool LoopbackServer::Pause(std::chrono::milliseconds duration) const
{
    return m_impl->Pause(duration);
}

std::string LoopbackServer::Encode(std::string_view body, ContentEncoding encoding)
{
    switch (encoding) {
    case ContentEncoding::Identity:
        return std::string(body);
    case ContentEncoding::Gzip: {
        httplib::detail::gzip_compressor gzip;
        return Compress(gzip, body);
    }
    case ContentEncoding::Deflate:
        return Deflate(body);
    case ContentEncoding::Brotli: {
        httplib::detail::brotli_compressor brotli;
        return Compress(brotli, body);
    }
    }
    // Reached only for a value outside the enumerators; the body is then returned unencoded.
    return std::string(body);
}

const char* LoopbackServer::EncodingName(ContentEncoding encoding)
{
    switch (encoding) {
    case ContentEncoding::Gzip:
        return "gzip";
    case ContentEncoding::Deflate:
        return "deflate";
    case ContentEncoding::Brotli:
        return "br";
    case ContentEncoding::Identity:
        break;
    }
    // Empty for Identity. Reply asks for a name only when the encoding is not Identity.
    return "";
}

int ClosedLoopbackPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        throw std::runtime_error("socket failed");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The address's port is left 0, so bind lets the system pick a free loopback port, which
    // getsockname then reads back.
    socklen_t length = sizeof address;
    int port = -1;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0
        && ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(fd); // never listened on: connections are refused
    if (port <= 0)
        throw std::runtime_error("cannot find a free loopback port");
    return port;
}

} // namespace Quenmark::Testing
