#pragma once

// A real nginx on a loopback port, run by a test: a single foreground process (no daemon, no
// master) whose configuration (written by scripts/nginx-conf.sh), pid file, logs and temporary
// folders all live in a temporary folder. It serves a folder of files; extra directives can be
// added to its server block. The destructor stops it, also when the test fails.

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <optional>
#include <string>

namespace Quenmark::Testing {

class NginxServer {
public:
    // Why nginx cannot run here, or nothing when it can.
    static std::optional<QString> Unavailable();
    // The dynamic module for Brotli compression; loaded when present.
    static QString BrotliModule();

    // Serves `root`; `serverDirectives` go into the server block (locations, gzip, ...).
    explicit NginxServer(const QString& root, const QString& serverDirectives = {});
    ~NginxServer();
    NginxServer(const NginxServer&) = delete;
    NginxServer& operator=(const NginxServer&) = delete;

    bool IsRunning() const { return m_port > 0; }
    // Why it did not start (its error log), when it did not.
    QString Failure() const { return m_failure; }
    int Port() const { return m_port; }
    // "http://127.0.0.1:<port>/"
    std::string BaseUrl() const;

    // One line per finished request: request URI, status and the Content-Encoding sent
    // ("-" for none), separated by single spaces. Waits up to a few seconds for `atLeast` lines,
    // since nginx writes a line only after the response has gone out.
    QStringList AccessLog(int atLeast = 0) const;

private:
    bool TryStart(const QString& root, const QString& serverDirectives, int port);
    void Stop();

    QTemporaryDir m_dir;
    QProcess m_process;
    int m_port = -1;
    QString m_failure;
};

} // namespace Quenmark::Testing
