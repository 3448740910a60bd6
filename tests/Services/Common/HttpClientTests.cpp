// The HTTP helper against real loopback servers: decoding, the decoded-size cap, redirects,
// failure kinds, streaming, cancellation and concurrent use of one client.

#include "Services/Common/HttpClient.h"
#include "Support/LoopbackServer.h"
#include "Services/Common/OperationCanceled.h"
#include "Support/RawSocketServer.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <future>
#include <stdexcept>
#include <thread>

using namespace Quenmark;
using namespace Quenmark::Testing;
using namespace std::chrono_literals;

namespace {

// Each test gets one loopback server and one client. Serving a path again replaces what it
// answered before, and the loops below rely on that.
class HttpClientTest : public ::testing::Test {
protected:
    // Only the URL, the decoded-size cap and the overall time limit are set. The default cap is
    // read from a fresh HttpRequest, so callers that pass none get the client's own default.
    HttpResponse Get(const std::string& url, qint64 cap = HttpRequest().MaxBodyBytes,
                     std::chrono::milliseconds timeout = 10s)
    {
        HttpRequest request;
        request.Url = QString::fromStdString(url);
        request.MaxBodyBytes = cap;
        request.Timeout = timeout;
        return m_client.Get(request);
    }

    // Returns exactly size bytes of JSON-like lines, each with a non-ASCII character and its
    // running offset. The text therefore compresses, yet no two lines are alike, so a misplaced
    // piece shows in the comparison. The last line is cut short by resize, which is why the result
    // need not be valid JSON.
    std::string Text(size_t size)
    {
        std::string text;
        while (text.size() < size)
            text += "{\"name\": \"Quenmark \u00e9 " + std::to_string(text.size()) + "\"}\n";
        text.resize(size);
        return text;
    }

    LoopbackServer m_server;
    HttpClient m_client;
};

TEST_F(HttpClientTest, DecodesEveryAnnouncedEncodingWholeOrChunked)
{
    const std::string body = Text(20000);
    // Each encoding is sent once with a Content-Length and once chunked, in 4096-byte pieces.
    // Decoding must therefore cope with compressed data split at arbitrary points.
    for (ContentEncoding encoding :
         {ContentEncoding::Identity, ContentEncoding::Gzip, ContentEncoding::Deflate, ContentEncoding::Brotli}) {
        for (bool chunked : {false, true}) {
            SCOPED_TRACE(std::string(LoopbackServer::EncodingName(encoding)) + (chunked ? " chunked" : " whole"));
            CannedResponse canned;
            canned.Body = body;
            canned.Encoding = encoding;
            canned.Chunked = chunked;
            canned.PieceSize = 4096;
            m_server.Serve("/data", canned);
            const HttpResponse response = Get(m_server.Url("/data"));
            ASSERT_EQ(response.Error, HttpError::None) << response.Detail.toStdString();
            EXPECT_EQ(response.StatusCode, 200);
            EXPECT_EQ(response.Body.toStdString(), body);
            // BodyBytes counts decoded bytes, not the bytes on the wire.
            EXPECT_EQ(response.BodyBytes, qint64(body.size()));
        }
    }
    // Every request announced the decodings the client has.
    for (const RecordedRequest& request : m_server.Requests()) {
        // Each recorded request from all eight rounds must list gzip, deflate and br in its
        // Accept-Encoding field.
        const std::string accepted = request.Headers.find("Accept-Encoding")->second;
        for (const char* name : {"gzip", "deflate", "br"})
            EXPECT_NE(accepted.find(name), std::string::npos) << accepted;
    }
}

// A body whose length is announced is received into room of that size, not into a buffer doubled
// past it (which held a 21 MiB catalog in 32 MiB, after holding 16 and 32 at once); one without an
// announced length, or decoded to more than was sent, still arrives whole.
TEST_F(HttpClientTest, AnnouncedLengthIsTheRoomTheBodyTakes)
{
    // 3 MiB plus 123 bytes is not a power of two and is large enough that growing the buffer by
    // doubling would leave capacity well above the size.
    const std::string body = Text(3 * 1024 * 1024 + 123);
    struct Case {
        const char* name;
        bool chunked;
        ContentEncoding encoding;
        bool exactRoom;
    } const cases[] = {
        {"announced", false, ContentEncoding::Identity, true},
        {"chunked", true, ContentEncoding::Identity, false},
        {"gzip, announced length is the encoded one", false, ContentEncoding::Gzip, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CannedResponse canned;
        canned.Body = body;
        canned.Chunked = c.chunked;
        canned.Encoding = c.encoding;
        canned.PieceSize = 64 * 1024;
        m_server.Serve("/big", canned);
        const HttpResponse response = Get(m_server.Url("/big"));
        ASSERT_EQ(response.Error, HttpError::None) << response.Detail.toStdString();
        EXPECT_TRUE(response.Body.toStdString() == body);
        if (c.exactRoom) {
            // Capacity must equal the length exactly only when an uncoded Content-Length was sent.
            // The chunked and gzip rows only have to arrive whole.
            EXPECT_EQ(response.Body.capacity(), qsizetype(body.size()));
        }
    }
}

TEST_F(HttpClientTest, CapCountsDecodedBytes)
{
    struct Case {
        const char* name;
        size_t bodySize;
        ContentEncoding encoding;
        bool chunked;
        qint64 cap;
        HttpError expected;
    };
    // "exactly the cap" passing while 1001 bytes fail shows that the limit is inclusive. Both
    // compressed rows are tiny on the wire, so the cap has to be applied after decoding.
    const Case cases[] = {
        {"exactly the cap", 1000, ContentEncoding::Identity, false, 1000, HttpError::None},
        {"one byte over", 1001, ContentEncoding::Identity, false, 1000, HttpError::TooLarge},
        {"chunked, no length to check up front", 5000, ContentEncoding::Identity, true, 1000, HttpError::TooLarge},
        // 200 kB of one letter are a few hundred bytes on the wire.
        {"small on the wire, large decoded (gzip)", 200000, ContentEncoding::Gzip, false, 10000, HttpError::TooLarge},
        {"small on the wire, large decoded (br)", 200000, ContentEncoding::Brotli, true, 10000, HttpError::TooLarge},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CannedResponse canned;
        canned.Body = std::string(c.bodySize, 'a');
        canned.Encoding = c.encoding;
        canned.Chunked = c.chunked;
        m_server.Serve("/big", canned);
        const HttpResponse response = Get(m_server.Url("/big"), c.cap);
        EXPECT_EQ(response.Error, c.expected) << response.Detail.toStdString();
        // BodyBytes never reports more than the cap, even when the transfer was refused.
        EXPECT_LE(response.BodyBytes, c.cap);
        // A refused body is dropped whole rather than returned cut off at the cap.
        if (c.expected != HttpError::None) {
            EXPECT_TRUE(response.Body.isEmpty());
        }
    }
}

TEST_F(HttpClientTest, ClassifiesFailures)
{
    struct Case {
        const char* name;
        std::optional<BrokenReply> broken; // nothing: a status from the loopback server
        int status;
        HttpError expected;
    };
    // Any non-success final status, 304 included, becomes HttpStatus with the code kept in
    // StatusCode. Every broken connection short of silence becomes NoConnection, and only silence
    // becomes Timeout.
    const Case cases[] = {
        {"404", std::nullopt, 404, HttpError::HttpStatus},
        {"500", std::nullopt, 500, HttpError::HttpStatus},
        {"304 without body", std::nullopt, 304, HttpError::HttpStatus},
        {"closes without reply", BrokenReply::ClosesWithoutReply, 0, HttpError::NoConnection},
        {"short body", BrokenReply::ShortBody, 0, HttpError::NoConnection},
        {"reset", BrokenReply::Reset, 0, HttpError::NoConnection},
        {"garbage", BrokenReply::Garbage, 0, HttpError::NoConnection},
        {"never answers", BrokenReply::NeverAnswers, 0, HttpError::Timeout},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HttpResponse response;
        if (c.broken) {
            RawSocketServer broken(*c.broken);
            // The 300 ms limit keeps the silent-server row short and also bounds the other broken
            // replies.
            response = Get(broken.BaseUrl() + "catalog.json", HttpRequest().MaxBodyBytes, 300ms);
        } else {
            CannedResponse canned;
            canned.Status = c.status;
            // A 304 is served with an empty body.
            canned.Body = c.status == 304 ? "" : "{\"error\": true}";
            m_server.Serve("/status", canned);
            response = Get(m_server.Url("/status"));
            EXPECT_EQ(response.StatusCode, c.status);
        }
        EXPECT_EQ(response.Error, c.expected) << response.Detail.toStdString();
        // No failure returns a body, not even the error page's JSON.
        EXPECT_TRUE(response.Body.isEmpty());
    }

    // A port with no listener gives a refused connection, which is classified like a dropped one.
    const HttpResponse refused = Get("http://127.0.0.1:" + std::to_string(ClosedLoopbackPort()) + "/x");
    EXPECT_EQ(refused.Error, HttpError::NoConnection) << refused.Detail.toStdString();
}

TEST_F(HttpClientTest, FollowsAtMostTenRedirects)
{
    // /hop0 -> /hop1 -> ... -> /hopN -> /end; N+1 redirects in all.
    CannedResponse end;
    end.Body = "{}";
    m_server.Serve("/end", end);
    for (int redirects : {1, 10, 11}) {
        SCOPED_TRACE(redirects);
        // With redirects = 3 the chain is /hop0 to /hop1 to /hop2 to /end, three redirects in all.
        // Each round re-serves the hops it uses.
        for (int hop = 0; hop < redirects; ++hop) {
            const std::string next = hop + 1 == redirects ? "/end" : "/hop" + std::to_string(hop + 1);
            // Alternate absolute and relative targets.
            m_server.Redirect("/hop" + std::to_string(hop), hop % 2 ? next : m_server.Url(next), hop % 2 ? 301 : 302);
        }
        const HttpResponse response = Get(m_server.Url("/hop0"));
        // The rows 10 and 11 split exactly at MaxRedirects when it is ten, as the test's name
        // states. Going over the limit is reported as HttpStatus, not as a separate kind of error.
        if (redirects <= HttpClient::MaxRedirects) {
            EXPECT_EQ(response.Error, HttpError::None) << response.Detail.toStdString();
            EXPECT_EQ(response.Body, "{}");
        } else {
            EXPECT_EQ(response.Error, HttpError::HttpStatus) << response.Detail.toStdString();
        }
    }
}

TEST_F(HttpClientTest, StreamsToTheSinkAndStopsWhenItGivesUp)
{
    CannedResponse canned;
    canned.Body = Text(50000);
    // 5000-byte pieces make the 50000-byte body reach the sink over several writes.
    canned.PieceSize = 5000;
    m_server.Serve("/file", canned);

    std::string streamed;
    HttpRequest request;
    request.Url = QString::fromStdString(m_server.Url("/file"));
    // The sink is given each received piece, and returning true asks for more.
    request.OnBody = [&](QByteArrayView chunk) {
        streamed.append(chunk.data(), size_t(chunk.size()));
        return true;
    };
    const HttpResponse whole = m_client.Get(request);
    ASSERT_EQ(whole.Error, HttpError::None) << whole.Detail.toStdString();
    EXPECT_EQ(streamed, canned.Body);
    // With a sink the body is handed over and not also kept. Body stays empty, while BodyBytes and
    // ContentLength still report 50000.
    EXPECT_TRUE(whole.Body.isEmpty());
    EXPECT_EQ(whole.BodyBytes, qint64(canned.Body.size()));
    EXPECT_EQ(whole.ContentLength, qint64(canned.Body.size()));

    int calls = 0;
    // This sink accepts the first piece and refuses the second. Exactly two calls are made, and
    // the refusal ends the transfer as Other.
    request.OnBody = [&](QByteArrayView) { return ++calls < 2; };
    EXPECT_EQ(m_client.Get(request).Error, HttpError::Other);
    EXPECT_EQ(calls, 2);

    // A sink's exception ends the transfer and reaches the caller.
    request.OnBody = [](QByteArrayView) -> bool { throw std::runtime_error("disk full"); };
    // The exception comes out of Get itself instead of being turned into an HttpError.
    EXPECT_THROW(m_client.Get(request), std::runtime_error);

    // An error page never reaches the sink.
    request.OnBody = [&](QByteArrayView) { return ++calls < 2; };
    CannedResponse missing;
    missing.Status = 404;
    missing.Body = "not here";
    m_server.Serve("/file", missing);
    // The counter is reset after the sink is set. Serving a 404 at /file must end as HttpStatus
    // with no sink call at all.
    calls = 0;
    EXPECT_EQ(m_client.Get(request).Error, HttpError::HttpStatus);
    EXPECT_EQ(calls, 0);
}

// Header fields of the request go out (a field with a line break in it does not, so no field can be
// smuggled in); the final response's fields, not a redirect's, come back and reach OnHead first.
TEST_F(HttpClientTest, SendsRequestFieldsAndKeepsTheFinalResponsesFields)
{
    CannedResponse canned;
    canned.Body = "0123456789";
    // Ranges lets the server answer a Range request with 206 and a Content-Range field.
    canned.Ranges = true;
    canned.Headers = {{"ETag", "\"v7\""}};
    m_server.Serve("/file", canned);
    m_server.Redirect("/moved", m_server.Url("/file"));

    HttpRequest request;
    request.Url = QString::fromStdString(m_server.Url("/moved"));
    // The X-Bad value holds CR LF. The whole field must be dropped, so the text after the break
    // never arrives as a field of its own.
    request.Headers = {{"Range", "bytes=4-"}, {"If-Range", "\"v7\""}, {"X-Bad", "a\r\nX-Smuggled: 1"}};
    std::string streamed;
    std::vector<long> heads;
    // heads records every status that reaches OnHead. A single 206 means the redirect's head was
    // never passed on. Bytes 4 to 9 of the 10-byte body give ContentLength 6.
    request.OnHead = [&](const HttpResponse& head) {
        heads.push_back(head.StatusCode);
        EXPECT_EQ(head.Header("content-range"), "bytes 4-9/10");
        EXPECT_EQ(head.ContentLength, 6);
        return true;
    };
    request.OnBody = [&](QByteArrayView chunk) {
        EXPECT_EQ(heads.size(), 1u); // the head came first
        streamed.append(chunk.data(), size_t(chunk.size()));
        return true;
    };
    const HttpResponse response = m_client.Get(request);
    ASSERT_EQ(response.Error, HttpError::None) << response.Detail.toStdString();
    EXPECT_EQ(response.StatusCode, 206);
    EXPECT_EQ(streamed, "456789");
    EXPECT_EQ(heads, std::vector<long>{206});
    // Field lookup ignores letter case, so "ETAG" finds the ETag field.
    EXPECT_EQ(response.Header("ETAG"), "\"v7\"");
    EXPECT_TRUE(response.Header("Location").isEmpty()); // the redirect's fields are not the answer's
    // The last recorded request is the one to /file after the redirect, so the Range field was
    // carried across the redirect.
    const RecordedRequest sent = m_server.Requests().back();
    EXPECT_EQ(sent.Headers.find("Range")->second, "bytes=4-");
    EXPECT_EQ(sent.Headers.count("X-Bad"), 0u);
    EXPECT_EQ(sent.Headers.count("X-Smuggled"), 0u);

    // A head refused ends the transfer before any of the body is taken.
    request.OnHead = [](const HttpResponse&) { return false; };
    streamed.clear();
    // A refusing OnHead makes Get return Other, and OnBody is never called.
    EXPECT_EQ(m_client.Get(request).Error, HttpError::Other);
    EXPECT_TRUE(streamed.empty());
}

TEST_F(HttpClientTest, TheSinkLearnsTheDeclaredLengthWithTheFirstChunk)
{
    for (bool chunked : {false, true}) {
        SCOPED_TRACE(chunked ? "chunked" : "Content-Length");
        CannedResponse canned;
        canned.Body = Text(30000);
        canned.Chunked = chunked;
        canned.PieceSize = 5000;
        m_server.Serve("/file", canned);
        std::vector<qint64> declared;
        int chunksBeforeStart = 0;
        HttpRequest request;
        request.Url = QString::fromStdString(m_server.Url("/file"));
        request.DecodeContent = false;
        // OnBodyStart receives the declared length: the Content-Length in bytes, or -1 when the
        // body is chunked.
        request.OnBodyStart = [&](qint64 length) { declared.push_back(length); };
        request.OnBody = [&](QByteArrayView) {
            // Counts pieces that arrive before OnBodyStart has run. The expected zero means the
            // length always comes first.
            chunksBeforeStart += declared.empty() ? 1 : 0;
            return true;
        };
        ASSERT_TRUE(m_client.Get(request).Ok());
        // There must be exactly one call: 30000 in the Content-Length round and -1 in the chunked
        // one.
        EXPECT_EQ(declared, std::vector<qint64>{chunked ? -1 : qint64(canned.Body.size())});
        EXPECT_EQ(chunksBeforeStart, 0);
    }
    // Without content coding the client announces none.
    EXPECT_EQ(m_server.Requests().back().Headers.count("Accept-Encoding"), 0u);
}

TEST_F(HttpClientTest, HeaderTimeLimitCoversRedirectsButNotTheBody)
{
    // Headers that come too late, directly or after a redirect, end the wait as a time-out.
    CannedResponse late;
    late.Body = "late";
    late.Delay = 5s;
    m_server.Serve("/late", late);
    m_server.Redirect("/moved", "/late");
    for (const char* path : {"/late", "/moved"}) {
        SCOPED_TRACE(path);
        HttpRequest request;
        request.Url = QString::fromStdString(m_server.Url(path));
        // A Timeout of 0 ms cannot mean an immediate time-out, since the slow body below succeeds
        // with it. HeaderTimeout is the only limit in play here.
        request.Timeout = 0ms;
        // 300 ms is set against a 5 s delay. For /moved the redirect arrives in time, but the
        // limit still has to run until the final response's headers.
        request.HeaderTimeout = 300ms;
        const HttpResponse response = m_client.Get(request);
        EXPECT_EQ(response.Error, HttpError::Timeout) << response.Detail.toStdString();
    }

    // A body that takes longer than the header limit is not cut off by it.
    CannedResponse slow;
    slow.Body = Text(4000);
    slow.PieceSize = 1000;
    // Four 1000-byte pieces with 200 ms gaps take several hundred milliseconds, well past the 300
    // ms header limit, yet the response must still succeed.
    slow.PieceDelay = 200ms;
    m_server.Serve("/slow", slow);
    HttpRequest request;
    request.Url = QString::fromStdString(m_server.Url("/slow"));
    request.Timeout = 0ms;
    request.HeaderTimeout = 300ms;
    const HttpResponse response = m_client.Get(request);
    ASSERT_EQ(response.Error, HttpError::None) << response.Detail.toStdString();
    EXPECT_EQ(response.Body.toStdString(), slow.Body);
}

TEST_F(HttpClientTest, ReportsTheDeclaredCharset)
{
    // Charset is the value of the charset parameter, with quotes and surrounding blanks removed
    // and its letter case kept. The parameter name matches in any case and may follow other
    // parameters. Without the parameter it is a null QString.
    const std::pair<std::string, QString> cases[] = {
        {"application/json", QString()},
        {"application/json; charset=utf-8", "utf-8"},
        {"text/plain;charset=\"ISO-8859-1\"", "ISO-8859-1"},
        {"application/json; format=x; Charset = UTF-16LE ", "UTF-16LE"},
    };
    for (const auto& [contentType, charset] : cases) {
        SCOPED_TRACE(contentType);
        CannedResponse canned;
        canned.ContentType = contentType;
        canned.Body = "{}";
        m_server.Serve("/typed", canned);
        const HttpResponse response = Get(m_server.Url("/typed"));
        ASSERT_EQ(response.Error, HttpError::None);
        EXPECT_EQ(response.Charset, charset);
    }
}

TEST_F(HttpClientTest, CancellationEndsTheWaitAtOnce)
{
    RawSocketServer silent(BrokenReply::NeverAnswers);
    HttpRequest request;
    request.Url = QString::fromStdString(silent.BaseUrl() + "catalog.json");
    request.Timeout = 120s; // far beyond the guard below: only the cancellation can end this

    std::stop_source stop;
    // Get runs on another thread so that this one can cancel it. Cancellation surfaces as
    // OperationCanceled rather than as a returned response.
    auto pending = std::async(std::launch::async, [&] {
        try {
            m_client.Get(request, stop.get_token());
            return std::string("returned");
        } catch (const OperationCanceled&) {
            return std::string("canceled");
        }
    });
    // Waiting for the connection makes the stop land while the request is blocked on the silent
    // server, not before it starts.
    while (silent.Connections() == 0)
        std::this_thread::sleep_for(5ms);
    stop.request_stop();
    // The 30 s guard keeps a stuck request from hanging the run, and it is far below the 120 s
    // limit.
    ASSERT_EQ(pending.wait_for(30s), std::future_status::ready) << "the request ignored its stop token";
    EXPECT_EQ(pending.get(), "canceled");

    // A token that has already fired never reaches the network.
    RawSocketServer untouched(BrokenReply::NeverAnswers);
    request.Url = QString::fromStdString(untouched.BaseUrl());
    // stop was already requested above, so Get throws before connecting and the server sees no
    // connection.
    EXPECT_THROW(m_client.Get(request, stop.get_token()), OperationCanceled);
    EXPECT_EQ(untouched.Connections(), 0);
}

TEST_F(HttpClientTest, OneClientServesConcurrentRequests)
{
    CannedResponse canned;
    canned.Body = Text(30000);
    canned.Encoding = ContentEncoding::Gzip;
    // Gzip in 3000-byte pieces with 1 ms gaps keeps the eight transfers overlapping, so the
    // client's shared state is used from several threads at once.
    canned.PieceSize = 3000;
    canned.PieceDelay = 1ms;
    m_server.Serve("/shared", canned);
    std::vector<std::future<HttpResponse>> running;
    for (int i = 0; i < 8; ++i)
        running.push_back(std::async(std::launch::async, [&] { return Get(m_server.Url("/shared")); }));
    for (auto& result : running) {
        const HttpResponse response = result.get();
        EXPECT_EQ(response.Error, HttpError::None) << response.Detail.toStdString();
        EXPECT_EQ(response.Body.toStdString(), canned.Body);
    }
}

TEST(HttpClientTls, RefusesACertificateItCannotVerify)
{
    const QString openssl = QStandardPaths::findExecutable(QStringLiteral("openssl"));
    // A missing openssl skips the test instead of failing it.
    if (openssl.isEmpty())
        GTEST_SKIP() << "openssl is not installed; it makes the throwaway certificate";
    QTemporaryDir dir;
    const QString key = dir.filePath(QStringLiteral("key.pem")), cert = dir.filePath(QStringLiteral("cert.pem"));
    QProcess make;
    make.setStandardOutputFile(QProcess::nullDevice());
    make.setStandardErrorFile(QProcess::nullDevice());
    make.start(openssl, {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes", "-days",
                         "1", "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1", "-keyout", key,
                         "-out", cert});
    // Key generation gets up to 60 s, and a nonzero exit fails the test before the server starts.
    ASSERT_TRUE(make.waitForFinished(60000));
    ASSERT_EQ(make.exitCode(), 0);
    // The server refuses to start (a failed test) when it cannot use the certificate.
    LoopbackServer server(TlsFiles{cert.toStdString(), key.toStdString()});
    CannedResponse catalog;
    catalog.Body = "{}";
    server.Serve("/catalog.json", catalog);

    // A fresh client with default settings, so nothing extra is set up to trust this certificate.
    HttpClient client;
    HttpRequest request;
    request.Url = QStringLiteral("https://127.0.0.1:%1/catalog.json").arg(server.Port());
    const HttpResponse response = client.Get(request);
    // A certificate the client cannot verify gives Tls rather than NoConnection, and no body.
    EXPECT_EQ(response.Error, HttpError::Tls) << response.Detail.toStdString();
    EXPECT_TRUE(response.Body.isEmpty());
}

} // namespace
