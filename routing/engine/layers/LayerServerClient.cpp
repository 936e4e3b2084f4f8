#include "routing/engine/layers/LayerServerClient.h"

#include "platform/fs/NativePath.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>

namespace rtg {

namespace {

constexpr size_t kLineBuffer = 1024;

std::string StatusText(int32_t first, int32_t second) {
    return std::to_string(first) + ";" + std::to_string(second) + ";";
}

int32_t NumberOf(const std::string& text) {
    return text.empty() ? -1 : static_cast<int32_t>(std::strtol(text.c_str(), nullptr, 10));
}

} // namespace

LayerTransport::LayerTransport(platform::ipc::TcpSocket& socket,
                               std::chrono::milliseconds receiveTimeout,
                               std::chrono::milliseconds sendTimeout, bool framing, bool clientRole)
    : httpFraming(framing), m_socket(socket), m_receiveTimeout(receiveTimeout),
      m_sendTimeout(sendTimeout), m_clientRole(clientRole) {}

bool LayerTransport::Fail(std::string text, int32_t code) {
    errorText = std::move(text);
    errorCode = code;
    return false;
}

bool LayerTransport::FromSocket() {
    return Fail(m_socket.ErrorText(), m_socket.ErrorCode());
}

bool LayerTransport::SendRaw(const void* data, size_t length) {
    if (data == nullptr) {
        return Fail("Invalid buffer pointer.", 1);
    }
    if (!m_socket.SendAll(data, length, m_sendTimeout)) {
        return FromSocket();
    }
    bytesSent += static_cast<int32_t>(length);
    return true;
}

bool LayerTransport::Send(const std::string& text) {
    const auto length = static_cast<int32_t>(text.size());
    if (httpFraming) {
        char header[1024];
        if (m_clientRole) {
            std::string target = host.empty() ? "/" : "http://" + host + (soap ? "/" : "");
            if (!soap) {
                std::snprintf(header, sizeof header,
                              "POST %s HTTP/1.0\r\nContent-Type: application/octet-stream\r\n"
                              "Content-Length: %d\r\n\r\n",
                              target.c_str(), length + 4);
            } else if (charset.empty()) {
                std::snprintf(header, sizeof header,
                              "POST %s HTTP/1.1\r\nContent-Type: text/xml\r\nContent-Length: "
                              "%d\r\nSOAPAction: \"%s\"\r\n\r\n",
                              target.c_str(), length, soapAction.c_str());
            } else {
                std::snprintf(header, sizeof header,
                              "POST %s HTTP/1.1\r\nContent-Type: text/xml; charset=\"%s\"\r\n"
                              "Content-Length: %d\r\nSOAPAction: \"%s\"\r\n\r\n",
                              target.c_str(), charset.c_str(), length, soapAction.c_str());
            }
        } else if (!soap) {
            std::snprintf(header, sizeof header,
                          "HTTP/1.0 200 OK\r\nContent-Type: application/octet-stream\r\n"
                          "Content-Length: %d\r\n\r\n",
                          length + 4);
        } else {
            std::snprintf(header, sizeof header,
                          "%s\r\nContent-Type: text/xml; charset=\"%s\"\r\nContent-Length: "
                          "%d\r\n\r\n",
                          errorResponse ? "HTTP/1.1 500 Internal Server Error" : "HTTP/1.1 200 OK",
                          charset.c_str(), length);
        }
        if (!SendRaw(header, std::strlen(header))) {
            return false;
        }
    }
    if (!soap) {
        const uint8_t word[4] = {static_cast<uint8_t>(length), static_cast<uint8_t>(length >> 8),
                                 static_cast<uint8_t>(length >> 16),
                                 static_cast<uint8_t>(length >> 24)};
        if (!SendRaw(word, 4)) {
            return false;
        }
    }
    return SendRaw(text.data(), text.size());
}

bool LayerTransport::ReceiveText(std::string& text, int32_t length) {
    if (length < 0 || length > kMaxResponseText) {
        return Fail("Invalid length " + std::to_string(length) + ".", 1);
    }
    text.assign(static_cast<size_t>(length), '\0');
    if (length > 0 && !m_socket.ReceiveAll(text.data(), text.size(), m_receiveTimeout)) {
        text.clear();
        return FromSocket();
    }
    bytesReceived += length;
    return true;
}

bool LayerTransport::ReceiveSized(std::string& text) {
    uint8_t word[4];
    if (!m_socket.ReceiveAll(word, 4, m_receiveTimeout)) {
        return FromSocket();
    }
    bytesReceived += 4;
    int32_t length = 0;
    std::memcpy(&length, word, 4);
    contentLength = length;
    return ReceiveText(text, length);
}

bool LayerTransport::ReadHeader(const char first[4], int32_t& status) {
    status = 0;
    contentLength = 0;
    std::string line(first, 4);
    bool firstLine = true;
    const auto takeLine = [&](const std::string& text) {
        if (firstLine) {
            firstLine = false;
            const size_t blank = text.find(' ');
            if (m_clientRole && blank != std::string::npos) {
                status = static_cast<int32_t>(std::strtol(text.c_str() + blank + 1, nullptr, 10));
            }
            return;
        }
        std::string lower = text;
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        const size_t colon = lower.find(':');
        if (lower.rfind("content-length", 0) == 0 && colon != std::string::npos) {
            contentLength =
                static_cast<int32_t>(std::strtol(lower.c_str() + colon + 1, nullptr, 10));
        } else if (lower.rfind("soapaction", 0) == 0) {
            soap = true;
        } else if (lower.rfind("content-type", 0) == 0 &&
                   lower.find("text/xml") != std::string::npos) {
            const size_t at = lower.find("charset");
            if (at != std::string::npos) {
                const size_t quote = text.find('"', at);
                const size_t equals = text.find('=', at);
                if (quote != std::string::npos) {
                    const size_t end = text.find('"', quote + 1);
                    charset = text.substr(quote + 1, end == std::string::npos ? std::string::npos
                                                                              : end - quote - 1);
                } else if (equals != std::string::npos) {
                    charset = text.substr(equals + 1);
                }
            }
        }
    };
    while (true) {
        char c = 0;
        if (!m_socket.ReceiveAll(&c, 1, m_receiveTimeout)) {
            return Fail(m_socket.ErrorText(), 13);
        }
        ++bytesReceived;
        if (c != '\r') {
            // A line longer than the buffer keeps its first 896 bytes and its last ones.
            if (line.size() >= kLineBuffer - 1) {
                line.resize(896);
            }
            line += c;
            continue;
        }
        takeLine(line);
        line.clear();
        char next[3];
        if (!m_socket.ReceiveAll(next, 1, m_receiveTimeout)) {
            return Fail(m_socket.ErrorText(), 13);
        }
        if (next[0] != '\n') {
            line += next[0];
            continue;
        }
        if (!m_socket.ReceiveAll(next + 1, 1, m_receiveTimeout)) {
            return Fail(m_socket.ErrorText(), 13);
        }
        if (next[1] != '\r') {
            line += next[1];
            continue;
        }
        if (!m_socket.ReceiveAll(next + 2, 1, m_receiveTimeout)) {
            return Fail(m_socket.ErrorText(), 13);
        }
        bytesReceived += 3;
        if (next[2] == '\n') {
            return true;
        }
        // "\n\r" then something else: an empty line was not ended; the next line starts.
        line += next[2];
    }
}

bool LayerTransport::Receive(std::string& text) {
    text.clear();
    char first[4];
    if (!m_socket.ReceiveAll(first, 4, m_receiveTimeout)) {
        return FromSocket();
    }
    bytesReceived += 4;
    bool ok = false;
    if (std::memcmp(first, "POST", 4) != 0 && std::memcmp(first, "HTTP", 4) != 0) {
        sized = true;
        int32_t length = 0;
        std::memcpy(&length, first, 4);
        contentLength = length;
        ok = ReceiveText(text, length);
    } else {
        httpFraming = true;
        int32_t status = 0;
        if (!ReadHeader(first, status)) {
            return false;
        }
        if (soap || (status != 200 && status != 0)) {
            ok = contentLength > 0 ? ReceiveText(text, contentLength) : ReceiveUntilClose(text);
            if (ok && !soap) {
                return Fail(text, status);
            }
        } else {
            ok = ReceiveSized(text);
        }
    }
    if (ok) {
        const size_t start = text.find_first_not_of(" \r\n");
        xmlResponse = soap || (start != std::string::npos && text[start] == '<');
    }
    return ok;
}

bool LayerTransport::ReceiveUntilClose(std::string& buffer) {
    if (!buffer.empty()) {
        return Fail("Invalid buffer pointer.", 1);
    }
    std::vector<char> peeked(65536);
    bool first = true;
    while (true) {
        const int64_t n = m_socket.Peek(peeked.data(), peeked.size(), m_receiveTimeout);
        if (n <= 0) {
            // A time-out or the peer's close ends the message; a first peek that fails for
            // another reason fails it.
            if (first && n < 0 && m_socket.ErrorCode() != platform::ipc::TcpSocket::kTimeoutCode) {
                return FromSocket();
            }
            return true;
        }
        first = false;
        if (!m_socket.ReceiveAll(peeked.data(), static_cast<size_t>(n), m_receiveTimeout)) {
            return FromSocket();
        }
        buffer.append(peeked.data(), static_cast<size_t>(n));
        bytesReceived += static_cast<int32_t>(n);
    }
}

bool LayerTransport::ReceiveBlock(std::vector<uint8_t>& block, int32_t length, int64_t maxLength) {
    if (length < 0 || length > maxLength) {
        return Fail("Invalid length " + std::to_string(length) + ".", 1);
    }
    block.assign(static_cast<size_t>(length), 0);
    if (length > 0 && !m_socket.ReceiveAll(block.data(), block.size(), m_receiveTimeout)) {
        return FromSocket();
    }
    bytesReceived += length;
    return true;
}

bool LayerTransport::ReceiveFile(const std::string& path, int64_t maxLength) {
    uint8_t word[4];
    if (!m_socket.ReceiveAll(word, 4, m_receiveTimeout)) {
        return FromSocket();
    }
    bytesReceived += 4;
    int32_t length = 0;
    std::memcpy(&length, word, 4);
    if (length == 0) {
        return true;
    }
    std::vector<uint8_t> block;
    if (!ReceiveBlock(block, length, maxLength)) {
        return false;
    }
    const std::string native = platform::fs::NativePath(path);
    const int fd = open(native.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        return Fail("Could not write file.", 32);
    }
    size_t done = 0;
    while (done < block.size()) {
        const ssize_t n = write(fd, block.data() + done, block.size() - done);
        if (n <= 0) {
            break;
        }
        done += static_cast<size_t>(n);
    }
    const bool closed = close(fd) == 0;
    if (done != block.size() || !closed) {
        unlink(native.c_str());
        return Fail("Could not write file.", 32);
    }
    return true;
}

int32_t ParseResponse(const std::string& text, int32_t& first, int32_t& second,
                      std::string& third) {
    const size_t separator = text.find(kFieldSeparator);
    if (separator != std::string::npos && separator != 0) {
        size_t at = 0;
        for (int field = 0; field < 8; ++field) {
            const size_t next = text.find(kFieldSeparator, at);
            if (next == std::string::npos) {
                return -1;
            }
            at = next + 1;
        }
        // The ninth field may start with the separator, but holds no further one.
        if (text.size() > at + 1 && text.find(kFieldSeparator, at + 1) != std::string::npos) {
            return -1;
        }
        return 3;
    }
    const size_t one = text.find(';');
    if (one == std::string::npos) {
        return -1;
    }
    const size_t two = text.find(';', one + 1);
    if (two == std::string::npos) {
        return -1;
    }
    third = text.substr(two + 1);
    if (third.size() > 1 && third.find(';', 1) != std::string::npos) {
        return -1;
    }
    first = NumberOf(text.substr(0, one));
    second = NumberOf(text.substr(one + 1, two - one - 1));
    if (first != 0) {
        return -1;
    }
    return second == 0 ? 0 : (second == 1 ? 1 : 2);
}

std::string StatusFromError(const std::string& error) {
    const size_t separator = error.find(kFieldSeparator);
    if (separator == std::string::npos) {
        return StatusText(1, 0);
    }
    const auto n =
        static_cast<int32_t>(std::strtol(error.substr(0, separator).c_str(), nullptr, 10));
    return n >= 900 ? StatusText(0, n) : StatusText(n, 0);
}

std::string BuildFileRequest(const std::string& prefix, int32_t requested, std::string kind,
                             int32_t generated, const std::string& profile,
                             const std::string& source) {
    std::string text = prefix;
    if (generated <= 0) {
        kind = "A";
        if (source == "SHM" || source == "GL") {
            text = std::string("eVLK20Server.File") + kFieldSeparator + "1" + kFieldSeparator +
                   "login-" + source + kFieldSeparator + "*" + kFieldSeparator;
        }
    }
    const auto local = [](int32_t seconds) {
        const time_t t = seconds;
        struct tm value {};
        if (localtime_r(&t, &value) == nullptr) {
            value = {};
        }
        return value;
    };
    char buffer[64];
    const struct tm day = local(requested);
    std::snprintf(buffer, sizeof buffer, "%02d%02d%02d000000", day.tm_year % 100, day.tm_mon + 1,
                  day.tm_mday);
    text += profile + ";" + buffer + ";" + kind + ";";
    if (generated > 0) {
        const struct tm when = local(generated);
        std::snprintf(buffer, sizeof buffer, "%02d%02d%02d%02d%02d%02d", when.tm_year % 100,
                      when.tm_mon + 1, when.tm_mday, when.tm_hour, when.tm_min, when.tm_sec);
        text += buffer;
    }
    return text;
}

bool HttpFramingOf(const std::string& portText) {
    if (!portText.empty() && portText.back() == 'D') {
        return false;
    }
    if (!portText.empty() && portText.back() == 'H') {
        return true;
    }
    return std::strtol(portText.c_str(), nullptr, 10) == 80;
}

bool IsPlainFileName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of("/\\") == std::string::npos && name.find('\0') == std::string::npos;
}

namespace {

// Each request receives into a name of its own in the receive folder, not into one shared
// "Received.File" in the current folder: two requests (of this process or another one using the
// same folder) would otherwise write the same file at once and each rename the other's data. An
// empty announced file still writes nothing, so its rename fails as before.
std::string UniqueReceiveName() {
    static std::atomic<uint32_t> counter{0};
    return "Received.File." + std::to_string(getpid()) + "." + std::to_string(++counter) + "." +
           std::to_string(std::chrono::steady_clock::now().time_since_epoch().count());
}

std::string InFolder(const std::string& folder, const std::string& name) {
    if (folder.empty() || folder.back() == '/' || folder.back() == '\\') {
        return folder + name;
    }
    return folder + "/" + name;
}

} // namespace

void LayerControlClient::Request(const std::string& address, const std::string& request,
                                 const std::string& receiveFolder,
                                 std::chrono::milliseconds timeout, bool binary,
                                 int64_t maxFileLength) {
    response.clear();
    fileName.clear();
    status = firstNumber = secondNumber = -1;

    const size_t colon = address.find(':');
    if (colon == std::string::npos) {
        response = StatusText(3, 0);
        return;
    }
    const std::string host = address.substr(0, colon);
    const std::string portText = address.substr(colon + 1);
    const long port = std::strtol(portText.c_str(), nullptr, 10);
    const bool http = HttpFramingOf(portText);

    platform::ipc::TcpSocket socket;
    if (!socket.Create() ||
        !socket.Connect(host, static_cast<uint16_t>(port < 0 || port > 65535 ? 0 : port),
                        timeout)) {
        response = socket.ErrorText().rfind("Connect", 0) == 0
                       ? StatusText(3, 0)
                       : StatusFromError(socket.ErrorText());
        return;
    }
    LayerTransport transport(socket, timeout, timeout, http, true);
    const bool sent =
        binary ? transport.SendRaw(request.data(), request.size()) : transport.Send(request);
    if (!sent) {
        response = transport.errorText.find("Send timeout") != std::string::npos
                       ? StatusText(3, 0)
                       : StatusFromError(transport.errorText);
        return;
    }
    std::string text;
    if (!(binary ? transport.ReceiveUntilClose(text) : transport.Receive(text))) {
        response = StatusText(4, 0);
        return;
    }
    response = text;
    std::string third;
    status = ParseResponse(response, firstNumber, secondNumber, third);
    if (status == 1) {
        const std::string received = InFolder(receiveFolder, UniqueReceiveName());
        if (!transport.ReceiveFile(received, maxFileLength)) {
            // The transport's error is reported as a failed request.
            response = StatusText(1, 0);
            status = -1;
        } else {
            // A file that cannot take its name answers 306 and keeps that code: a failed
            // receive answers 1, but turning the 306 into 1 as well would hide why the request
            // failed.
            const std::string target = InFolder(receiveFolder, third);
            const std::string nativeTarget = platform::fs::NativePath(target);
            const std::string nativeReceived = platform::fs::NativePath(received);
            if (!IsPlainFileName(third)) {
                std::remove(nativeReceived.c_str());
                response = StatusText(306, 0);
                status = -1;
            } else {
                std::remove(nativeTarget.c_str());
                if (std::rename(nativeReceived.c_str(), nativeTarget.c_str()) != 0) {
                    response = StatusText(306, 0);
                    status = -1;
                }
                fileName = third;
            }
        }
    }
    socket.Close();
}

} // namespace rtg
