/*
 * Checks how answers of the layer server are parsed, how request texts are built, and how
 * LayerControlClient behaves against a server on the loopback address. The first tests call the
 * free functions directly with fixed texts. The later ones script a server's reply, send one
 * request and compare the client's status, response and file name with what was sent, as well as
 * the request bytes that the server received. Failures are also expected as response texts of the
 * form "number;0;", with the status -1. Timeouts are kept short where the server is meant to stay
 * silent or stop reading.
 */
#include "routing/engine/layers/LayerServerClient.h"
#include "testing/LayerBlockFixture.h"

#include "testing/doubles/LoopbackLayerServer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <netinet/in.h>
#include <sstream>
#include <sys/socket.h>
#include <unistd.h>

namespace rtg {
namespace {

using namespace std::chrono_literals;
using fixtures::LoopbackLayerServer;
using fixtures::ScriptedExchange;
using testing::TempFolder;

const std::string kSep(1, kFieldSeparator);

// Builds a text with the given number of separators, so Record(8) has nine fields, f0 to f8.
std::string Record(int separators) {
    std::string text = "f0";
    for (int i = 1; i <= separators; ++i) {
        text += kSep + "f" + std::to_string(i);
    }
    return text;
}

std::vector<uint8_t> Bytes(const std::string& text) {
    return {text.begin(), text.end()};
}

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(LayerResponseTest, KindsOfResponses) {
    struct Case {
        std::string text;
        int32_t kind;
        int32_t first;
        int32_t second;
    };
    // The ninth field of a record follows the same rule as the third part of a short answer: a
    // separator as its first character is tolerated, a later one is not. So Record(7) + kSep +
    // kSep + "x" is still kind 3, while Record(7) + kSep + "x" + kSep gives -1, although both hold
    // nine separators.
    const Case cases[] = {
        {"0;1;name", 1, 0, 1},
        {"0;0;", 0, 0, 0},
        {"0;910;", 2, 0, 910},
        {"5;0;", -1, 5, 0},
        {";;", -1, -1, -1},
        {"0;1;a;b", -1, -1, -1},
        {"0;1;;", 1, 0, 1}, // a ";" as the third part's first character is tolerated
        {"0;1", -1, -1, -1},
        {"no separator", -1, -1, -1},
        {Record(7), -1, -1, -1},
        {Record(8), 3, -1, -1},
        {Record(8) + kSep, -1, -1, -1},
        {Record(7) + kSep + kSep + "x", 3, -1, -1},
        {Record(7) + kSep + "x" + kSep, -1, -1, -1},
    };
    for (const Case& c : cases) {
        // Both numbers start at -1, which is also what the table expects for records and for texts
        // that do not parse.
        int32_t first = -1;
        int32_t second = -1;
        std::string third;
        EXPECT_EQ(ParseResponse(c.text, first, second, third), c.kind) << c.text;
        EXPECT_EQ(first, c.first) << c.text;
        EXPECT_EQ(second, c.second) << c.text;
    }
    // A number at the start of the error text decides the status: 912 moves to the second place
    // behind a 0, while 12 stays in the first. The 32 in "Send error 32." is not at the start, so
    // that text becomes the general "1;0;".
    EXPECT_EQ(StatusFromError("912" + kSep + "x"), "0;912;");
    EXPECT_EQ(StatusFromError("12" + kSep + "x"), "12;0;");
    EXPECT_EQ(StatusFromError("Send error 32."), "1;0;");
}

// Port 80 means HTTP unless a "D" follows, and another port means plain framing unless an "H"
// follows.
TEST(LayerResponseTest, PortTextsChooseTheFraming) {
    EXPECT_TRUE(HttpFramingOf("80"));
    EXPECT_FALSE(HttpFramingOf("80D"));
    EXPECT_TRUE(HttpFramingOf("8080H"));
    EXPECT_FALSE(HttpFramingOf("8080"));
    // Each of these names is empty, is a dot entry or has a slash of either kind, so it could lead
    // out of the download folder.
    for (const char* name : {"", ".", "..", "../x", "a/b", "a\\b"}) {
        EXPECT_FALSE(IsPlainFileName(name)) << name;
    }
    EXPECT_TRUE(IsPlainFileName("layer.gl"));
}

TEST(LayerResponseTest, FileRequestTexts) {
    std::string shm;
    std::string old;
    std::string all;
    const std::string prefix =
        "eVLK25Server.File" + kSep + "1" + kSep + "login" + kSep + "*" + kSep;
    {
        // The expected dates hold for the pinned zone, in which 1'600'000'000 is 12:26:40 on 13
        // September 2020. The request carries only that day with the time set to zeros, whereas
        // the second time keeps its 09:40:00.
        testing::PinnedTimeZone utc;
        shm = BuildFileRequest(prefix, 1'600'000'000, "N", 1'599'990'000, "Weekday", "SHM");
        old = BuildFileRequest(prefix, 1'600'000'000, "N", 0, "Weekday", "GL");
        all = BuildFileRequest(prefix, 1'600'000'000, "A", 0, "Weekday", "");
    }
    EXPECT_EQ(shm, prefix + "Weekday;200913000000;N;200913094000");
    // With "GL" and the time 0 the text differs in three places: the server name has 20 instead of
    // 25, the login gets "-GL", and the "N" passed in comes out as "A" with nothing behind it.
    EXPECT_EQ(old, "eVLK20Server.File" + kSep + "1" + kSep + "login-GL" + kSep + "*" + kSep +
                       "Weekday;200913000000;A;");
    EXPECT_EQ(all, prefix + "Weekday;200913000000;A;");
}

TEST(LayerControlClientTest, ReceivesAnnouncedFileUnderItsName) {
    TempFolder folder;
    // Both parts arrive in one reply, so the client must split them by their length prefixes:
    // first the text that names the file, then the file's bytes.
    LoopbackLayerServer server({{fixtures::Join(
        {fixtures::LengthPrefixed("0;1;layer.gl"), fixtures::LengthPrefixed("GLDATA")})}});
    LayerControlClient client;
    client.Request(server.Address(), "ask", folder.Path(), 2000ms, false, 1000);
    EXPECT_EQ(client.status, 1);
    EXPECT_EQ(client.response, "0;1;layer.gl");
    EXPECT_EQ(client.fileName, "layer.gl");
    EXPECT_EQ(ReadAll(folder.Path() + "/layer.gl"), "GLDATA");
    // Nothing else is left in the folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), 1);
    const std::vector<std::string> requests = server.Requests();
    ASSERT_EQ(requests.size(), 1U);
    // The request is a four-byte length, lowest byte first, followed by the text. The explicit 7
    // is needed because the string would otherwise end at the first zero byte.
    EXPECT_EQ(requests[0], std::string("\x03\0\0\0ask", 7));
}

TEST(LayerControlClientTest, HttpFramingBothWays) {
    TempFolder folder;
    LoopbackLayerServer server({{fixtures::HttpReply("0;910;")}});
    LayerControlClient client;
    client.Request(server.Address("H"), "status", folder.Path(), 2000ms, false, 1000);
    EXPECT_EQ(client.status, 2);
    EXPECT_EQ(client.secondNumber, 910);
    const std::vector<std::string> requests = server.Requests();
    ASSERT_EQ(requests.size(), 1U);
    // The body is 10 bytes, 4 of length and 6 of "status". With the 79 bytes of header this makes
    // the 89 given to the string, which has zero bytes inside.
    EXPECT_EQ(requests[0],
              std::string("POST / HTTP/1.0\r\nContent-Type: application/octet-stream\r\n"
                          "Content-Length: 10\r\n\r\n\x06\0\0\0status",
                          89));
}

TEST(LayerControlClientTest, FailedRequestsGiveStatusTexts) {
    TempFolder folder;
    const std::string outside = folder.Path() + "/x";
    // The downloads go to a subfolder, so a file written through "../x" would show up inside the
    // temporary folder, where the end of the test looks for it.
    std::filesystem::create_directory(folder.Path() + "/in");
    const std::string in = folder.Path() + "/in";
    struct Case {
        const char* what;
        std::vector<uint8_t> reply;
        bool close;
        std::string response;
        int32_t status;
    };
    // The codes tell how far a request came: 4 when no usable answer text arrives, 306 for an
    // empty file or a name that is refused, 1 for a file of 2000 bytes against the limit of 1000.
    // The two broken lengths are -1 and 0x200001, that is 2097153.
    const std::vector<Case> cases = {
        {"empty file",
         fixtures::Join({fixtures::LengthPrefixed("0;1;zero"), fixtures::LengthPrefixed("")}), true,
         "306;0;", -1},
        {"name with a folder",
         fixtures::Join({fixtures::LengthPrefixed("0;1;../x"), fixtures::LengthPrefixed("EVIL")}),
         true, "306;0;", -1},
        {"file above the limit",
         fixtures::Join({fixtures::LengthPrefixed("0;1;big"),
                         fixtures::LengthPrefixed(std::string(2000, 'b'))}),
         true, "1;0;", -1},
        {"negative text length", {0xFF, 0xFF, 0xFF, 0xFF}, true, "4;0;", -1},
        {"text above 1 MiB", {0x01, 0x00, 0x20, 0x00}, true, "4;0;", -1},
        {"closed without answer", {}, true, "4;0;", -1},
        {"silence", {}, false, "4;0;", -1},
        {"first number 5", fixtures::LengthPrefixed("5;0;"), true, "5;0;", -1},
    };
    for (const Case& c : cases) {
        LoopbackLayerServer server({{c.reply, c.close}});
        LayerControlClient client;
        client.Request(server.Address(), "ask", in, 100ms, false, 1000);
        EXPECT_EQ(client.response, c.response) << c.what;
        EXPECT_EQ(client.status, c.status) << c.what;
        server.Requests();
    }
    // No refused file may appear outside the folder, and no partly written one may stay inside it.
    EXPECT_FALSE(std::filesystem::exists(outside));
    EXPECT_TRUE(std::filesystem::is_empty(in));
}

TEST(LayerControlClientTest, UnreachableServerGivesThree) {
    uint16_t port = 0;
    {
        // A port that was just free: nothing listens on it.
        const int probe = socket(AF_INET, SOCK_STREAM, 0);
        // The zeroed address leaves the port at 0, so bind() picks a free one and getsockname()
        // has to be asked which.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        ASSERT_EQ(bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
        port = ntohs(address.sin_port);
        close(probe);
    }
    LayerControlClient client;
    client.Request("127.0.0.1:" + std::to_string(port), "ask", ".", 200ms, false, 1000);
    EXPECT_EQ(client.response, "3;0;");
    EXPECT_EQ(client.status, -1);
    // An address without a port and one with a host name end in the same text as a refused
    // connection.
    client.Request("127.0.0.1", "ask", ".", 200ms, false, 1000);
    EXPECT_EQ(client.response, "3;0;");
    client.Request("server.example:80", "ask", ".", 200ms, false, 1000);
    EXPECT_EQ(client.response, "3;0;");
}

TEST(LayerControlClientTest, ServerThatReadsNothingGivesSendTimeout) {
    // A listener that never accepts: the kernel completes the connection, but once both
    // buffers are full nothing more is taken from the client.
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    const int small = 4096;
    // The small receive buffer is set before listen(), because a connection takes it over from the
    // listener.
    setsockopt(listener, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(listener, 1), 0);
    getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    LayerControlClient client;
    // 64 MiB is far more than the buffers of both sides hold, so sending must stall until the 200
    // ms are over.
    client.Request("127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "D",
                   std::string(64 << 20, 'x'), ".", 200ms, false, 1000);
    close(listener);
    EXPECT_EQ(client.response, "3;0;");
    EXPECT_EQ(client.status, -1);
}

// In this mode neither side uses a length prefix: the request goes out as the bare text, and the
// answer ends where the connection does. The nine fields of the record then give status 3.
TEST(LayerControlClientTest, BinaryModeReadsUntilTheServerCloses) {
    LoopbackLayerServer server({{Bytes(Record(8))}});
    LayerControlClient client;
    client.Request(server.Address(), "raw", ".", 2000ms, true, 1000);
    EXPECT_EQ(client.status, 3);
    EXPECT_EQ(client.response, Record(8));
    EXPECT_EQ(server.Requests().at(0), "raw");
}

} // namespace
} // namespace rtg
