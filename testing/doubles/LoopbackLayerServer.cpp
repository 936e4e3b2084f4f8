#include "testing/doubles/LoopbackLayerServer.h"

#include "testing/writers/FixtureBytes.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace fixtures {

namespace {

bool Readable(int fd, int milliseconds) {
    pollfd entry{fd, POLLIN, 0};
    return poll(&entry, 1, milliseconds) > 0;
}

} // namespace

LoopbackLayerServer::LoopbackLayerServer(std::vector<ScriptedExchange> script)
    : m_script(std::move(script)) {
    m_listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (m_listener >= 0 &&
        bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        listen(m_listener, 8) == 0 &&
        getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
        m_port = ntohs(address.sin_port);
    }
    m_thread = std::thread([this] { Run(); });
}

LoopbackLayerServer::~LoopbackLayerServer() {
    if (m_thread.joinable()) {
        m_thread.join();
    }
    if (m_listener >= 0) {
        close(m_listener);
    }
}

std::string LoopbackLayerServer::Address(const std::string& suffix) const {
    return "127.0.0.1:" + std::to_string(m_port) + suffix;
}

std::vector<std::string> LoopbackLayerServer::Requests() {
    if (m_thread.joinable()) {
        m_thread.join();
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_requests;
}

void LoopbackLayerServer::Run() {
    for (const ScriptedExchange& exchange : m_script) {
        if (m_listener < 0 || !Readable(m_listener, 5000)) {
            return;
        }
        const int peer = accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (peer < 0) {
            return;
        }
        std::string request;
        char buffer[4096];
        // The first bytes may take a moment; the request ends when the client falls quiet.
        int wait = 2000;
        while (Readable(peer, wait)) {
            const ssize_t n = recv(peer, buffer, sizeof buffer, 0);
            if (n <= 0) {
                break;
            }
            request.append(buffer, static_cast<size_t>(n));
            wait = 50;
        }
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_requests.push_back(request);
        }
        size_t done = 0;
        while (done < exchange.reply.size()) {
            const ssize_t n = send(peer, exchange.reply.data() + done, exchange.reply.size() - done,
                                   MSG_NOSIGNAL);
            if (n <= 0) {
                break;
            }
            done += static_cast<size_t>(n);
        }
        if (!exchange.closeAfterReply) {
            while (Readable(peer, 5000) && recv(peer, buffer, sizeof buffer, 0) > 0) {
            }
        }
        close(peer);
    }
}

std::vector<uint8_t> LengthPrefixed(const std::string& bytes) {
    std::vector<uint8_t> out;
    AppendLE(out, bytes.size(), 4);
    out.insert(out.end(), bytes.begin(), bytes.end());
    return out;
}

std::vector<uint8_t> HttpReply(const std::string& text) {
    const std::string header = "HTTP/1.0 200 OK\r\nContent-Type: application/octet-stream\r\n"
                               "Content-Length: " +
                               std::to_string(text.size() + 4) + "\r\n\r\n";
    std::vector<uint8_t> out(header.begin(), header.end());
    const std::vector<uint8_t> body = LengthPrefixed(text);
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

} // namespace fixtures
