/*
 * Runs nginx as a child process for tests. The constructor gives up at once when no nginx binary
 * is found. Otherwise it makes up to five TryStart attempts, each on a port that nothing listened
 * on when it was chosen. TryStart has a script write the configuration into the temporary folder,
 * starts nginx on it and polls until the port accepts or nginx exits. On failure it keeps nginx's
 * output and error log in m_failure and stops the process, so the next attempt can start the same
 * QProcess again.
 */
#include "Support/NginxServer.h"

#include "Support/LoopbackServer.h" // ClosedLoopbackPort

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QThread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace Quenmark::Testing {

namespace {

QString Nginx()
{
    // Searched on PATH first, then in /usr/sbin and /sbin, which PATH may leave out; empty when
    // neither has it.
    QString path = QStandardPaths::findExecutable(QStringLiteral("nginx"));
    if (path.isEmpty())
        path = QStandardPaths::findExecutable(QStringLiteral("nginx"), {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")});
    return path;
}

bool Accepts(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    const bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return connected;
}

} // namespace

std::optional<QString> NginxServer::Unavailable()
{
    if (Nginx().isEmpty())
        return QStringLiteral("nginx is not installed (Debian: nginx-light)");
    return std::nullopt;
}

QString NginxServer::BrotliModule()
{
    const QString module = QStringLiteral("/usr/lib/nginx/modules/ngx_http_brotli_filter_module.so");
    // A fixed path; an empty result makes TryStart pass no --module option.
    return QFileInfo::exists(module) ? module : QString();
}

NginxServer::NginxServer(const QString& root, const QString& serverDirectives)
{
    if (Unavailable()) {
        m_failure = *Unavailable();
        return;
    }
    // The port is free when chosen but may be taken before nginx binds it: try a few.
    for (int attempt = 0; attempt < 5 && !IsRunning(); ++attempt)
        TryStart(root, serverDirectives, ClosedLoopbackPort());
}

NginxServer::~NginxServer()
{
    Stop();
}

std::string NginxServer::BaseUrl() const
{
    return "http://127.0.0.1:" + std::to_string(m_port) + "/";
}

bool NginxServer::TryStart(const QString& root, const QString& serverDirectives, int port)
{
    const QString dir = m_dir.path();
    // The one writer of nginx configurations, shared with the demo site and the benchmarks.
    QStringList arguments{QStringLiteral(QUENMARK_FIXTURES_DIR "/../../scripts/nginx-conf.sh"),
                          dir,
                          QString::number(port),
                          root,
                          QStringLiteral("--log-format"),
                          QStringLiteral("$request_uri $status $sent_http_content_encoding"),
                          QStringLiteral("--types"),
                          QStringLiteral("application/json json; text/plain txt; application/octet-stream exe pkg; image/png png;"),
                          QStringLiteral("--default-type"),
                          QStringLiteral("application/octet-stream")};
    if (const QString module = BrotliModule(); !module.isEmpty())
        arguments << QStringLiteral("--module") << module;
    if (!serverDirectives.isEmpty())
        arguments << QStringLiteral("--server") << serverDirectives.trimmed();
    QProcess writer;
    writer.setProcessChannelMode(QProcess::MergedChannels);
    writer.start(QStringLiteral("bash"), arguments);
    // A writer that hangs past ten seconds, crashes or exits non-zero fails this attempt; its
    // merged output, or else QProcess's error text when it printed nothing, becomes the failure.
    if (!writer.waitForFinished(10000) || writer.exitStatus() != QProcess::NormalExit || writer.exitCode() != 0) {
        const QString output = QString::fromLocal8Bit(writer.readAll());
        m_failure = QStringLiteral("cannot write the nginx configuration: ") + (output.isEmpty() ? writer.errorString() : output);
        return false;
    }
    // Removed so that the log read after a failed start holds only this attempt's errors.
    QFile::remove(dir + QStringLiteral("/error.log"));

    m_process.setProcessChannelMode(QProcess::MergedChannels);
    m_process.start(Nginx(), {QStringLiteral("-p"), dir, QStringLiteral("-e"), dir + QStringLiteral("/error.log"),
                              QStringLiteral("-c"), dir + QStringLiteral("/nginx.conf")});
    if (!m_process.waitForStarted(10000)) {
        m_failure = m_process.errorString();
        return false;
    }
    // Each pass waits 10 ms for nginx to exit, then tries a connection, so 1000 passes make the
    // ten seconds. The port is recorded only once it accepts.
    for (int i = 0; i < 1000; ++i) { // about ten seconds
        if (m_process.waitForFinished(10))
            break; // it gave up: the port was taken, or the configuration is wrong
        if (Accepts(port)) {
            m_port = port;
            return true;
        }
    }
    QFile log(dir + QStringLiteral("/error.log"));
    m_failure = QString::fromUtf8(m_process.readAll());
    if (log.open(QIODevice::ReadOnly))
        m_failure += QString::fromUtf8(log.readAll());
    Stop();
    return false;
}

void NginxServer::Stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate(); // SIGTERM: nginx's fast shutdown
    // Up to ten seconds for SIGTERM, then SIGKILL and another wait of up to ten seconds.
    if (!m_process.waitForFinished(10000)) {
        m_process.kill();
        m_process.waitForFinished(10000);
    }
}

QStringList NginxServer::AccessLog(int atLeast) const
{
    QStringList lines;
    // Rereads the whole file on each pass, 300 passes 10 ms apart, about three seconds; with
    // atLeast 0 the first read ends it. A file that cannot be opened keeps the previous pass's
    // lines, and the last lines read are returned even when there are fewer than atLeast.
    for (int i = 0; i < 300; ++i) {
        QFile file(m_dir.path() + QStringLiteral("/access.log"));
        if (file.open(QIODevice::ReadOnly))
            lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        if (lines.size() >= atLeast)
            break;
        QThread::msleep(10);
    }
    return lines;
}

} // namespace Quenmark::Testing
