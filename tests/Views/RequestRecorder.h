#pragma once

// An HTTP listener on the loopback interface, for the window's tests that put addresses into catalog
// text: it records the target of every request it hears and answers each with a 1 × 1 PNG (a reply
// that a QML Image takes without a warning, so that a test can fetch one picture on purpose and know
// when the listener has heard it). It lives on the GUI thread, served by the test's event loop.

#include <QBuffer>
#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QImage>
#include <QObject>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>

namespace Quenmark::Testing {

class RequestRecorder : public QObject {
    Q_OBJECT
    Q_PROPERTY(int port READ Port CONSTANT)
    // The request targets ("/Name.png"), in the order their request lines arrived.
    Q_PROPERTY(QStringList requests READ Requests NOTIFY requestsChanged)
    // Connections accepted, whether or not a request line followed.
    Q_PROPERTY(int connections READ Connections NOTIFY requestsChanged)

public:
    explicit RequestRecorder(QObject* parent = nullptr) : QObject(parent)
    {
        connect(&m_server, &QTcpServer::newConnection, this, &RequestRecorder::Accept);
        m_server.listen(QHostAddress::LocalHost, 0);
    }

    int Port() const { return m_server.serverPort(); }
    QStringList Requests() const { return m_requests; }
    int Connections() const { return m_connections; }

    Q_INVOKABLE void clear()
    {
        m_requests.clear();
        m_connections = 0;
        emit requestsChanged();
    }

signals:
    void requestsChanged();

private:
    // Enough for any request line; a peer that sends more without one is cut off.
    static constexpr qsizetype MaxHeadBytes = 16 * 1024;

    void Accept()
    {
        while (QTcpSocket* socket = m_server.nextPendingConnection()) {
            ++m_connections;
            emit requestsChanged();
            connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
                m_heads.remove(socket);
                socket->deleteLater();
            });
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { Read(socket); });
        }
    }

    void Read(QTcpSocket* socket)
    {
        QByteArray& head = m_heads[socket];
        head += socket->read(MaxHeadBytes - head.size() + 1);
        const qsizetype end = head.indexOf("\r\n\r\n");
        if (end < 0 && head.size() <= MaxHeadBytes)
            return;
        const QList<QByteArray> requestLine = head.left(head.indexOf("\r\n")).split(' ');
        m_requests.append(requestLine.size() >= 2 ? QString::fromLatin1(requestLine[1]) : QStringLiteral("(no request line)"));
        m_heads.remove(socket);
        disconnect(socket, &QTcpSocket::readyRead, this, nullptr); // one request per connection
        emit requestsChanged();
        const QByteArray png = Png();
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nConnection: close\r\nContent-Length: " +
                      QByteArray::number(png.size()) + "\r\n\r\n" + png);
        socket->disconnectFromHost();
    }

    static QByteArray Png()
    {
        QImage image(1, 1, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return bytes;
    }

    QTcpServer m_server;
    QHash<QTcpSocket*, QByteArray> m_heads;
    QStringList m_requests;
    int m_connections = 0;
};

} // namespace Quenmark::Testing
