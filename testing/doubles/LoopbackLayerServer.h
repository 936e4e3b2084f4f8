#pragma once
// A layer server for tests: a thread on 127.0.0.1 that accepts a fixed number of connections
// and answers each with scripted bytes, written from the server's documented texts (length
// words, HTTP headers, status records, status texts, length-prefixed files), malformed ones,
// or silence. It reads a request until the client has sent nothing for a short while and
// keeps what it read. It uses plain POSIX sockets, not the system's transport.

#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "testing/writers/MapRecordWriter.h" // Join, for the replies a test strings together

namespace fixtures {

struct ScriptedExchange {
    std::vector<uint8_t> reply;
    // Close after the reply; otherwise hold the connection until the client closes it.
    bool closeAfterReply = true;
};

class LoopbackLayerServer {
public:
    explicit LoopbackLayerServer(std::vector<ScriptedExchange> script);
    ~LoopbackLayerServer();
    LoopbackLayerServer(const LoopbackLayerServer&) = delete;
    LoopbackLayerServer& operator=(const LoopbackLayerServer&) = delete;

    uint16_t Port() const { return m_port; }
    // "127.0.0.1:<port>" followed by the suffix ("D" plain, "H" HTTP framing).
    std::string Address(const std::string& suffix = "D") const;
    // The requests read so far, one per connection; waits for the thread to finish.
    std::vector<std::string> Requests();

private:
    void Run();

    std::vector<ScriptedExchange> m_script;
    int m_listener = -1;
    uint16_t m_port = 0;
    std::mutex m_mutex;
    std::vector<std::string> m_requests;
    std::thread m_thread;
};

// A little-endian length word and the bytes.
std::vector<uint8_t> LengthPrefixed(const std::string& bytes);
// "HTTP/1.0 200 OK" with an octet-stream header and the length-prefixed text.
std::vector<uint8_t> HttpReply(const std::string& text);

} // namespace fixtures
