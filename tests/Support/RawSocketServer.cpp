#include "Support/RawSocketServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>
#include <string_view>

namespace Quenmark::Testing {

namespace {

void SendAll(int connection, std::string_view data)
{
    while (!data.empty()) {
        // MSG_NOSIGNAL keeps a closed peer from raising SIGPIPE; any error or zero-byte send just
        // ends the write.
        const ssize_t sent = ::send(connection, data.data(), data.size(), MSG_NOSIGNAL);
        if (sent <= 0)
            return;
        data.remove_prefix(size_t(sent));
    }
}

} // namespace

RawSocketServer::RawSocketServer(BrokenReply reply) : m_reply(reply)
{
    if (::pipe(m_wake) != 0)
        throw std::runtime_error("pipe failed");
    m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
        || ::listen(m_listener, 16) != 0
        || ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        throw std::runtime_error("cannot listen on a loopback port");
    m_port = ntohs(address.sin_port);
    m_thread = std::thread([this] { Run(); });
}

RawSocketServer::~RawSocketServer()
{
    const char stop = 's';
    [[maybe_unused]] const ssize_t written = ::write(m_wake[1], &stop, 1);
    m_thread.join();
    for (int connection : m_held)
        ::close(connection);
    ::close(m_listener);
    ::close(m_wake[0]);
    ::close(m_wake[1]);
}

std::string RawSocketServer::BaseUrl() const
{
    return "http://127.0.0.1:" + std::to_string(m_port) + "/";
}

void RawSocketServer::Run()
{
    for (;;) {
        pollfd watched[2] = {{m_wake[0], POLLIN, 0}, {m_listener, POLLIN, 0}};
        // A failed poll, such as one interrupted by a signal, is simply retried.
        if (::poll(watched, 2, -1) < 0)
            continue;
        if (watched[0].revents)
            return;
        if (watched[1].revents & POLLIN) {
            const int connection = ::accept(m_listener, nullptr, nullptr);
            if (connection >= 0) {
                // Counted before the request is read, so a client that connects and sends nothing
                // is still counted.
                ++m_connections;
                Answer(connection);
            }
        }
    }
}

// Reads up to the blank line that ends the request head; false when the peer went away or the
// server is stopping.
bool RawSocketServer::ReadRequest(int connection)
{
    std::string head;
    while (head.find("\r\n\r\n") == std::string::npos) {
        pollfd watched[2] = {{m_wake[0], POLLIN, 0}, {connection, POLLIN, 0}};
        // Each wait for more of the head is bounded at ten seconds; a timeout, a poll error or a
        // byte on the wake pipe abandons the request.
        if (::poll(watched, 2, 10000) <= 0 || watched[0].revents)
            return false;
        char buffer[4096];
        const ssize_t received = ::recv(connection, buffer, sizeof buffer, 0);
        if (received <= 0)
            return false;
        head.append(buffer, size_t(received));
    }
    return true;
}

void RawSocketServer::Answer(int connection)
{
    if (!ReadRequest(connection)) {
        ::close(connection);
        return;
    }
    switch (m_reply) {
    case BrokenReply::NeverAnswers:
        m_held.push_back(connection);
        return;
    case BrokenReply::ClosesWithoutReply:
        break;
    case BrokenReply::ShortBody:
        // Content-Length claims 1000 bytes while far fewer follow, so the client sees the
        // connection end mid-body.
        SendAll(connection, "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 1000\r\n\r\n"
                            "{\"schemaVersion\": 1, \"products\": {");
        break;
    case BrokenReply::Reset: {
        const linger abortive{1, 0}; // close with RST instead of FIN
        ::setsockopt(connection, SOL_SOCKET, SO_LINGER, &abortive, sizeof abortive);
        break;
    }
    case BrokenReply::Garbage:
        SendAll(connection, "this is not an HTTP response\r\n\r\n{}");
        break;
    }
    ::close(connection);
}

} // namespace Quenmark::Testing
