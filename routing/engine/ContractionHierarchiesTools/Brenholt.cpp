// The contraction-hierarchies query program: started by the routing module's query client as
// "Brenholt -u <host pid> -I <instance>", it serves the client's commands through the named
// blocks of that pair (see routing/engine/ch/ChQueryProcessClient.h for the blocks and the
// handshake) and holds the search graph of a ".chData" file in its own memory.
//
// Commands: 1 finish; 4 take the file path and the member offset from the variables block;
// 2 load the search graph from there, reporting progress and stopping on the stop word (a
// graph that fails its checks answers -3504); 3 release it; 5 to 8 (route and matrix
// queries) answer -3284 while the graph search is not part of this program. The program ends
// on command 1 or when its host has gone, and removes the route-path block of its suffix.
//
// It links the graph library of this folder and the platform's inter-process layer only.

#include "platform/ipc/ChildProcess.h"
#include "platform/ipc/NamedSharedMemory.h"
#include "platform/ipc/SharedWord.h"
#include "routing/engine/ContractionHierarchiesTools/SearchGraph.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

namespace {

using platform::ipc::NamedSharedMemory;
using platform::ipc::SharedWord;

constexpr size_t kStop = 0;
constexpr size_t kStatus = 4;
constexpr size_t kProgress = 8;
constexpr size_t kCommand = 12;
constexpr size_t kFirstArgument = 0;
constexpr size_t kSecondArgument = 4;
constexpr size_t kResultCode = 12;
constexpr size_t kPathLength = 32;
constexpr size_t kPathText = 400;

constexpr int32_t kWorking = 2;
constexpr int32_t kDone = 3;
constexpr int32_t kGraphNotLoaded = -3504;
constexpr int32_t kQueryFailed = -3284;

class Program {
public:
    Program(pid_t host, std::string suffix) : m_host(host), m_suffix(std::move(suffix)) {}

    int Run() {
        if (!m_communication.Open("ChInterProcessCommunication_" + m_suffix) ||
            !m_variables.Open("ChQueryProcessVariables" + m_suffix)) {
            return 2;
        }
        Word(m_communication, kStatus).Store(kDone); // ready
        for (;;) {
            if (!platform::ipc::ProcessAlive(m_host)) {
                break;
            }
            const SharedWord status = Word(m_communication, kStatus);
            const SharedWord command = Word(m_communication, kCommand);
            if (status.Load() != 0 || command.Load() == 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                continue;
            }
            const int32_t code = command.Exchange(0);
            Word(m_communication, kStop).Store(0);
            status.Store(kWorking);
            const std::optional<int32_t> result = Serve(code);
            if (result) {
                Word(m_variables, kResultCode).Store(*result);
                int32_t expected = kWorking;
                // An answer the client has given up on (status reset) is dropped.
                status.CompareExchange(expected, kDone);
            }
            if (code == 1) {
                break;
            }
        }
        NamedSharedMemory::Remove("UnmShmFixedMatrixRoutePath" + m_suffix);
        return 0;
    }

private:
    static SharedWord Word(const NamedSharedMemory& block, size_t offset) {
        // Both blocks are at least 16 bytes; the offsets are fixed and aligned.
        return *SharedWord::At(block.Bytes(), offset);
    }

    bool StopRequested() const { return Word(m_communication, kStop).Load() != 0; }

    // The result code; none when the command was stopped.
    std::optional<int32_t> Serve(int32_t code) {
        switch (code) {
        case 1:
            return 0;
        case 4:
            return OpenGraph();
        case 2:
            return LoadGraph();
        case 3:
            m_graph = chtools::SearchGraph{};
            return 0;
        default:
            return kQueryFailed;
        }
    }

    int32_t OpenGraph() {
        const int32_t length = Word(m_variables, kPathLength).Load();
        if (length < 0 || kPathText + 2 * static_cast<size_t>(length) + 2 > m_variables.Size()) {
            return kGraphNotLoaded;
        }
        std::u16string path(static_cast<size_t>(length), u'\0');
        std::memcpy(path.data(), m_variables.Data() + kPathText, 2 * path.size());
        m_path.clear();
        for (const char16_t c : path) {
            AppendUtf8(c);
        }
        const auto low = static_cast<uint32_t>(Word(m_variables, kFirstArgument).Load());
        const auto high = static_cast<uint32_t>(Word(m_variables, kSecondArgument).Load());
        m_offset = (static_cast<uint64_t>(high) << 32) | low;
        return 0;
    }

    // Paths of the basic plane only, which is what the client writes for a file name.
    void AppendUtf8(char16_t c) {
        if (c < 0x80) {
            m_path.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            m_path.push_back(static_cast<char>(0xC0 | (c >> 6)));
            m_path.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            m_path.push_back(static_cast<char>(0xE0 | (c >> 12)));
            m_path.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            m_path.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }

    std::optional<int32_t> LoadGraph() {
        std::ifstream file(m_path, std::ios::binary);
        if (!file.is_open()) {
            return kGraphNotLoaded;
        }
        file.seekg(0, std::ios::end);
        const std::streamoff size = file.tellg();
        if (size < 0 || m_offset > static_cast<uint64_t>(size) ||
            !file.seekg(static_cast<std::streamoff>(m_offset))) {
            return kGraphNotLoaded;
        }
        const SharedWord progress = Word(m_communication, kProgress);
        const chtools::GraphRead read = chtools::ReadSearchGraph(
            file, static_cast<uint64_t>(size) - m_offset, m_graph, [&](int32_t percent) {
                progress.Store(percent);
                return !StopRequested();
            });
        if (read == chtools::GraphRead::Canceled) {
            return std::nullopt;
        }
        return read == chtools::GraphRead::Ok ? 0 : kGraphNotLoaded;
    }

    pid_t m_host;
    std::string m_suffix;
    NamedSharedMemory m_communication;
    NamedSharedMemory m_variables;
    std::string m_path;
    uint64_t m_offset = 0;
    chtools::SearchGraph m_graph;
};

std::optional<long> Number(const char* text) {
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (end == text || *end != '\0') {
        return std::nullopt;
    }
    return value;
}

} // namespace

int main(int argc, char** argv) {
    std::optional<long> host;
    std::optional<long> instance;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string_view option = argv[i];
        if (option == "-u") {
            host = Number(argv[i + 1]);
        } else if (option == "-I") {
            instance = Number(argv[i + 1]);
        }
    }
    if (!host || !instance || *host <= 0 || *instance < 0) {
        return 1;
    }
    const std::string suffix = "_" + std::to_string(*host) + "_" + std::to_string(*instance);
    return Program(static_cast<pid_t>(*host), suffix).Run();
}
