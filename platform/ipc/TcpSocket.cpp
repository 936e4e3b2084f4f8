#include "platform/ipc/TcpSocket.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>

namespace platform::ipc {

TcpSocket::TcpSocket(TcpSocket&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)), m_errorText(std::move(other.m_errorText)),
      m_errorCode(other.m_errorCode) {}

TcpSocket& TcpSocket::operator=(TcpSocket&& other) noexcept {
    if (this != &other) {
        Close();
        m_fd = std::exchange(other.m_fd, -1);
        m_errorText = std::move(other.m_errorText);
        m_errorCode = other.m_errorCode;
    }
    return *this;
}

TcpSocket::~TcpSocket() {
    Close();
}

bool TcpSocket::Fail(std::string text, int32_t code) {
    m_errorText = std::move(text);
    m_errorCode = code;
    return false;
}

namespace {
std::string WithNumber(const char* prefix, int number, const char* suffix) {
    return std::string(prefix) + std::to_string(number) + suffix;
}
} // namespace

bool TcpSocket::Create() {
    Close();
    m_fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_fd < 0) {
        return Fail(WithNumber("Create error ", errno, "."), errno);
    }
    return true;
}

int TcpSocket::WaitFor(short events, std::chrono::milliseconds timeout) {
    pollfd entry{m_fd, events, 0};
    const auto ms = static_cast<int>(std::clamp<int64_t>(timeout.count(), 0, 1 << 30));
    int rc = 0;
    do {
        rc = poll(&entry, 1, ms);
    } while (rc < 0 && errno == EINTR);
    return rc < 0 ? -1 : (rc == 0 ? 0 : 1);
}

bool TcpSocket::Connect(const std::string& address, uint16_t port,
                        std::chrono::milliseconds timeout) {
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(port);
    if (m_fd < 0 || inet_pton(AF_INET, address.c_str(), &peer.sin_addr) != 1) {
        return Fail(WithNumber("Connect error ", EINVAL, "."), EINVAL);
    }
    const int flags = fcntl(m_fd, F_GETFL);
    fcntl(m_fd, F_SETFL, flags | O_NONBLOCK);
    int error = 0;
    if (connect(m_fd, reinterpret_cast<const sockaddr*>(&peer), sizeof peer) != 0) {
        error = errno;
        if (error == EINPROGRESS) {
            const int ready = WaitFor(POLLOUT, timeout);
            socklen_t length = sizeof error;
            if (ready <= 0) {
                error = ready == 0 ? ETIMEDOUT : errno;
            } else if (getsockopt(m_fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0) {
                error = errno;
            }
        }
    }
    fcntl(m_fd, F_SETFL, flags);
    if (error != 0) {
        return Fail(WithNumber("Connect error ", error, "."), error);
    }
    return true;
}

bool TcpSocket::Close() {
    if (m_fd < 0) {
        return true;
    }
    shutdown(m_fd, SHUT_RDWR);
    const int rc = close(std::exchange(m_fd, -1));
    if (rc != 0) {
        return Fail(WithNumber("Close error ", errno, "."), errno);
    }
    return true;
}

bool TcpSocket::SendAll(const void* data, size_t length, std::chrono::milliseconds timeout) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    while (length > 0) {
        const int ready = WaitFor(POLLOUT, timeout);
        if (ready == 0) {
            return Fail("Send timeout 10060", kTimeoutCode);
        }
        const size_t piece = std::min<size_t>(length, 65535);
        const ssize_t sent = ready < 0 ? -1 : send(m_fd, bytes, piece, MSG_NOSIGNAL);
        if (sent < 0) {
            if (errno == EINTR) {
                continue;
            }
            return Fail(WithNumber("Send error ", errno, "."), errno);
        }
        bytes += sent;
        length -= static_cast<size_t>(sent);
    }
    return true;
}

bool TcpSocket::ReceiveAll(void* data, size_t length, std::chrono::milliseconds timeout) {
    auto* bytes = static_cast<uint8_t*>(data);
    while (length > 0) {
        const int ready = WaitFor(POLLIN, timeout);
        if (ready == 0) {
            return Fail("Receive timeout 10060", kTimeoutCode);
        }
        const ssize_t got = ready < 0 ? -1 : recv(m_fd, bytes, length, 0);
        if (got == 0) {
            return Fail("Receive connection gracefully closed.", 0);
        }
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return Fail(WithNumber("Receive error ", errno, "."), errno);
        }
        bytes += got;
        length -= static_cast<size_t>(got);
    }
    return true;
}

int64_t TcpSocket::Peek(void* data, size_t length, std::chrono::milliseconds timeout) {
    const int ready = WaitFor(POLLIN, timeout);
    if (ready == 0) {
        Fail("Peek timeout 10060", kTimeoutCode);
        return -1;
    }
    ssize_t got = -1;
    do {
        got = ready < 0 ? -1 : recv(m_fd, data, length, MSG_PEEK);
    } while (got < 0 && errno == EINTR);
    if (got == 0) {
        Fail(WithNumber("Peek connection gracefully closed ", 0, "."), 0);
        return 0;
    }
    if (got < 0) {
        Fail(WithNumber("Peek error ", errno, "."), errno);
        return -1;
    }
    return got;
}

} // namespace platform::ipc
