#pragma once
// The layer server's requests and transport. One request per TCP connection: the client sends
// a request text, optionally framed with an HTTP header, receives one response (a status
// record of nine fields separated by the byte 0xA6, or a status text "first;second;name") and,
// when the response announces one, one length-prefixed file, which it stores under the name
// the response gives in the receive folder.
//
// Lengths read from the peer are checked before anything is allocated: a negative length, a
// text above 1 MiB or a file above the limit the caller gives fails the request. The file
// name of a response must be a plain name (no folder, not "." or ".."); a file is received
// into a file of its own, created exclusively in the receive folder, and then renamed.
// Objects are used by one thread; requests share nothing.

#include "platform/ipc/TcpSocket.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace rtg {

inline constexpr char kFieldSeparator = '\xA6';
inline constexpr int32_t kMaxResponseText = 1 << 20;

// The framing of messages over one connection, in the client role (requests are "POST") or
// the server role (responses are "HTTP/1.x 200 OK").
class LayerTransport {
public:
    LayerTransport(platform::ipc::TcpSocket& socket, std::chrono::milliseconds receiveTimeout,
                   std::chrono::milliseconds sendTimeout, bool httpFraming, bool clientRole);

    bool SendRaw(const void* data, size_t length);
    // One framed message: the HTTP header when framing is on, the length word unless in SOAP
    // mode, then the bytes.
    bool Send(const std::string& text);
    // One framed message (length-prefixed, or behind an HTTP header).
    bool Receive(std::string& text);
    // Everything until the peer closes or falls silent for the receive time-out.
    bool ReceiveUntilClose(std::string& buffer);
    // A length-prefixed file written to a new file at the path (created exclusively); a
    // length of 0 writes nothing and succeeds. A length above maxLength fails.
    bool ReceiveFile(const std::string& path, int64_t maxLength);
    bool ReceiveBlock(std::vector<uint8_t>& block, int32_t length, int64_t maxLength);
    bool ReceiveText(std::string& text, int32_t length);

    bool soap = false;
    bool errorResponse = false;
    std::string charset;
    std::string soapAction;
    std::string host;

    bool httpFraming;
    bool xmlResponse = false;
    bool sized = false;
    int32_t contentLength = 0;
    int32_t bytesReceived = 0;
    int32_t bytesSent = 0;
    std::string errorText;
    int32_t errorCode = 0;

private:
    bool ReceiveSized(std::string& text);
    bool ReadHeader(const char first[4], int32_t& status);
    bool Fail(std::string text, int32_t code);
    bool FromSocket();

    platform::ipc::TcpSocket& m_socket;
    std::chrono::milliseconds m_receiveTimeout;
    std::chrono::milliseconds m_sendTimeout;
    bool m_clientRole;
};

// The kind of a response text: 3 a status record, for a status text 0 (nothing to do), 1 (a
// file follows) or 2 (any other second number), -1 malformed or a first number other than 0.
// The numbers (-1 when empty) and the third part are set from a status text.
int32_t ParseResponse(const std::string& text, int32_t& first, int32_t& second, std::string& third);
// The status text of a transport error text: "0;n;" for a server error n >= 900 before the
// separator byte, "n;0;" for a smaller one, "1;0;" without separator.
std::string StatusFromError(const std::string& error);
// The GL file request for a requested time, kind, generation time (0 or below: none),
// profile and source ("SHM", "GL" or empty), dates in local time.
std::string BuildFileRequest(const std::string& prefix, int32_t requested, std::string kind,
                             int32_t generated, const std::string& profile,
                             const std::string& source);

class LayerControlClient {
public:
    // One request to "a.b.c.d:port" (a port text ending in "D" switches the HTTP framing
    // off, one ending in "H" on; port 80 has it on). The results are left in the fields.
    void Request(const std::string& address, const std::string& request,
                 const std::string& receiveFolder, std::chrono::milliseconds timeout, bool binary,
                 int64_t maxFileLength);

    std::string response;
    std::string fileName;
    int32_t status = -1;
    int32_t firstNumber = -1;
    int32_t secondNumber = -1;
};

// The HTTP framing of a port text: on for port 80, off after "D", on after "H".
bool HttpFramingOf(const std::string& portText);

// A file name that names a file inside the receive folder: not empty, no "/" or "\", not
// "." or "..".
bool IsPlainFileName(const std::string& name);

} // namespace rtg
