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
    const QString module = BrotliModule();
    QString config = QStringLiteral(R"(daemon off;
master_process off;
worker_processes 1;
pid %1/nginx.pid;
error_log %1/error.log warn;
%2
events { worker_connections 64; }
http {
    log_format probe '$request_uri $status $sent_http_content_encoding';
    access_log %1/access.log probe;
    client_body_temp_path %1/client_body;
    proxy_temp_path %1/proxy;
    fastcgi_temp_path %1/fastcgi;
    uwsgi_temp_path %1/uwsgi;
    scgi_temp_path %1/scgi;
    types { application/json json; text/plain txt; application/octet-stream exe pkg; image/png png; }
    default_type application/octet-stream;
    server {
        listen 127.0.0.1:%3;
        root %4;
%5
    }
}
)")
                         .arg(dir, module.isEmpty() ? QString() : QStringLiteral("load_module %1;").arg(module))
                         .arg(port)
                         .arg(root, serverDirectives);
    QFile file(dir + QStringLiteral("/nginx.conf"));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(config.toUtf8()) < 0) {
        m_failure = QStringLiteral("cannot write the nginx configuration");
        return false;
    }
    file.close();
    QFile::remove(dir + QStringLiteral("/error.log"));

    m_process.setProcessChannelMode(QProcess::MergedChannels);
    m_process.start(Nginx(), {QStringLiteral("-p"), dir, QStringLiteral("-e"), dir + QStringLiteral("/error.log"),
                              QStringLiteral("-c"), dir + QStringLiteral("/nginx.conf")});
    if (!m_process.waitForStarted(10000)) {
        m_failure = m_process.errorString();
        return false;
    }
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
    if (!m_process.waitForFinished(10000)) {
        m_process.kill();
        m_process.waitForFinished(10000);
    }
}

QStringList NginxServer::AccessLog(int atLeast) const
{
    QStringList lines;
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
