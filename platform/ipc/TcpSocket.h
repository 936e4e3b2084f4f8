#pragma once
// A TCP stream socket to a dotted IPv4 address (no name look-up), owned and closed by this
// object. Every wait is bounded: the send and receive calls wait for the socket with poll for
// at most the given time. A failure is a false (or negative) result with an error text and
// code kept in the object, in the forms the layer server transport reports: "Create error %d.",
// "Connect error %d.", "Send timeout 10060", "Send error %d.", "Receive timeout 10060",
// "Receive connection gracefully closed.", "Receive error %d.", "Peek timeout 10060",
// "Peek connection gracefully closed %d.", "Peek error %d." and "Close error %d." (with the
// system's error number). One thread at a time per object.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

namespace platform::ipc {

class TcpSocket {
public:
    static constexpr int32_t kTimeoutCode = 10060;

    TcpSocket() noexcept = default;
    // Takes over a connected stream socket (one end of a socket pair, an accepted peer).
    explicit TcpSocket(int fd) noexcept : m_fd(fd) {}
    TcpSocket(TcpSocket&& other) noexcept;
    TcpSocket& operator=(TcpSocket&& other) noexcept;
    TcpSocket(const TcpSocket&) = delete;
    TcpSocket& operator=(const TcpSocket&) = delete;
    ~TcpSocket();

    bool Create();
    // Connects to a dotted IPv4 address and port, waiting at most the time-out.
    bool Connect(const std::string& address, uint16_t port, std::chrono::milliseconds timeout);
    // Shuts both directions down and closes; true when nothing was open.
    bool Close();

    // Sends every byte, in pieces of at most 65535, each after waiting to be writable.
    bool SendAll(const void* data, size_t length, std::chrono::milliseconds timeout);
    // Reads exactly length bytes.
    bool ReceiveAll(void* data, size_t length, std::chrono::milliseconds timeout);
    // Looks at up to length bytes without taking them: the count (above 0), 0 when the peer
    // closed, -1 on a time-out or an error.
    int64_t Peek(void* data, size_t length, std::chrono::milliseconds timeout);

    bool IsOpen() const { return m_fd >= 0; }
    const std::string& ErrorText() const { return m_errorText; }
    int32_t ErrorCode() const { return m_errorCode; }

private:
    // 1 readable/writable, 0 time-out, -1 error.
    int WaitFor(short events, std::chrono::milliseconds timeout);
    bool Fail(std::string text, int32_t code);

    int m_fd = -1;
    std::string m_errorText;
    int32_t m_errorCode = 0;
};

} // namespace platform::ipc
