#pragma once

// A loopback TCP server that answers HTTP requests wrongly, for the failures a real HTTP server
// library will not produce: it never answers, cuts the body short, resets the connection, or
// sends something that is not HTTP. Port chosen by the system; the destructor stops it and
// closes every connection it still holds.

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace Quenmark::Testing {

enum class BrokenReply {
    NeverAnswers,      // reads the request and keeps the connection open, silent
    ClosesWithoutReply, // reads the request and closes
    ShortBody,         // promises 1000 bytes of body, sends a few, closes
    Reset,             // reads the request and resets the connection (RST)
    Garbage,           // answers with text that is not an HTTP response, then closes
};

class RawSocketServer {
public:
    explicit RawSocketServer(BrokenReply reply);
    ~RawSocketServer();
    RawSocketServer(const RawSocketServer&) = delete;
    RawSocketServer& operator=(const RawSocketServer&) = delete;

    int Port() const { return m_port; }
    // "http://127.0.0.1:<port>/"
    std::string BaseUrl() const;
    int Connections() const { return m_connections.load(); }

private:
    void Run();
    void Answer(int connection);
    bool ReadRequest(int connection);

    BrokenReply m_reply;
    int m_listener = -1;
    int m_wake[2] = {-1, -1}; // self-pipe that ends Run
    int m_port = -1;
    std::atomic<int> m_connections{0};
    std::vector<int> m_held; // connections kept open (NeverAnswers); only touched by Run
    std::thread m_thread;
};

} // namespace Quenmark::Testing
