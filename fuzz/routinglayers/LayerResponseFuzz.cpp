// A layer server's answer from the input, received by the transport over a socket pair: one
// framed message, then (when it parses as a file announcement) a file of at most 4 KiB into a
// temporary folder. Lengths from the peer must be refused before they are allocated, and no
// read may pass what was received (ASan).

#include "fuzz/FuzzSeeds.h"
#include "routing/engine/layers/LayerServerClient.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace std::chrono_literals;
    if (size > 32768) {
        return 0;
    }
    static const std::string folder = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "layerrespXXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            std::abort();
        }
        return pattern;
    }();
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
        return 0;
    }
    if (size > 0 && write(ends[1], data, size) != static_cast<ssize_t>(size)) {
        std::abort();
    }
    close(ends[1]);
    platform::ipc::TcpSocket socket(ends[0]);
    rtg::LayerTransport transport(socket, 0ms, 0ms, false, true);
    std::string text;
    if (transport.Receive(text)) {
        int32_t first = -1;
        int32_t second = -1;
        std::string third;
        if (rtg::ParseResponse(text, first, second, third) == 1) {
            const std::string path = folder + "/received";
            std::filesystem::remove(path);
            transport.ReceiveFile(path, 4096);
        }
        rtg::StatusFromError(text);
    }
    return 0;
}

// Responses as a server sends them without HTTP framing (a length word, then the text): a status
// text announcing a file, then the file; a status record of nine fields; an error; and a
// response behind an HTTP header.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    auto framed = [](const std::string& text) {
        const auto length = static_cast<int32_t>(text.size());
        return std::string(reinterpret_cast<const char*>(&length), 4) + text;
    };
    const std::string record = "0\xA6"
                               "1\xA6"
                               "2\xA6"
                               "3\xA6"
                               "4\xA6"
                               "5\xA6"
                               "6\xA6"
                               "7\xA6"
                               "8";
    fuzzseeds::Write({
        framed("0;1;layer.gl") + framed("file bytes"),
        framed(record),
        framed("950\xA6"
               "server busy"),
        "HTTP/1.1 200 OK\r\nContent-Length: 12\r\n\r\n" + framed("0;0;none"),
    });
    return 0;
}
