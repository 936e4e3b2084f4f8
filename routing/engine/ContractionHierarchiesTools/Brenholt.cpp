// The contraction-hierarchies query program: started by the routing module's query client as
// "Brenholt -u <host pid> -I <instance>", it serves the client's commands through the named
// blocks of that pair (see routing/engine/ch/ChQueryProcessClient.h for the blocks and the
// handshake) and holds the search graph of a ".chData" file in its own memory.
//
// Commands: 1 finish; 4 take the file path and the member offset from the variables block;
// 2 load the search graph from there, reporting progress and stopping on the stop word (a
// graph that fails its checks answers -3504); 3 release it; 5 the route between the one start
// group and the one destination group of the client's containers: the result triple {metres,
// milliseconds, cost} (-3211 in all three without a route) and the route-path block with the
// path's graph nodes; 7 the matrix of all groups, kept until 6 ends it; 8 a section of it from
// the given start row into the client's section block (time in whole seconds). A query
// without a loaded graph, or with containers that do not fit their blocks, answers -3284.
// The program ends on command 1 or when its host has gone, and removes the route-path block
// of its suffix.
//
// It links the graph library of this folder and the platform's inter-process layer only.

#include "platform/ipc/ChildProcess.h"
#include "platform/ipc/NamedSharedMemory.h"
#include "platform/ipc/SharedWord.h"
#include "routing/engine/ContractionHierarchiesTools/Contraction.h"
#include "routing/engine/ContractionHierarchiesTools/SearchGraph.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

using platform::ipc::NamedSharedMemory;
using platform::ipc::SharedWord;

constexpr size_t kStop = 0;
constexpr size_t kStatus = 4;
constexpr size_t kProgress = 8;
constexpr size_t kCommand = 12;
constexpr size_t kFirstArgument = 0;
constexpr size_t kSecondArgument = 4;
constexpr size_t kThirdArgument = 8;
constexpr size_t kResultCode = 12;
constexpr size_t kRouteCost = 20;
constexpr size_t kRouteDistance = 24;
constexpr size_t kRouteTime = 28;
constexpr size_t kMatrixHeader = 16;
constexpr int32_t kNoRoute = -3211;
constexpr size_t kPathLength = 32;
constexpr size_t kPathText = 400;
constexpr size_t kPathBlockRounding = 4096;

// The client looks at the status word without sleeping for the first 2 ms of its wait, and
// sends the commands of one query back to back (a matrix: calculate, a fill per 50 rows, end)
// and the next query's command after the little work its router does between them (a route's
// path takes a few tenths of a millisecond). So for kPauseWindow after a command the program
// looks for the next one without giving its processor away (unless it and its host have one
// and the same processor only: a yield hands the processor to any other process ready on it
// for that one's whole turn), up to kSpinWindow without sleeping (a sleep of 50 us takes
// about twice that before the program runs again), then for a while often, and idle longer
// once a millisecond. While it spins it looks at its host once a millisecond, otherwise at
// every look.
constexpr auto kPauseWindow = std::chrono::microseconds(500);
constexpr auto kSpinWindow = std::chrono::milliseconds(1);
constexpr auto kBusyPoll = std::chrono::microseconds(50);
constexpr auto kIdlePoll = std::chrono::milliseconds(1);
constexpr auto kBusyWindow = std::chrono::milliseconds(200);
constexpr auto kHostLook = std::chrono::milliseconds(1);

constexpr int32_t kWorking = 2;
constexpr int32_t kDone = 3;
constexpr int32_t kGraphNotLoaded = -3504;
constexpr int32_t kQueryFailed = -3284;

class Program {
public:
    Program(pid_t host, std::string suffix)
        : m_host(host), m_suffix(std::move(suffix)),
          m_startName("UnmanagedShmFixedMatrixContainerStart" + m_suffix),
          m_destName("UnmanagedShmFixedMatrixContainerDest" + m_suffix) {}

    int Run() {
        if (!m_communication.Open("ChInterProcessCommunication_" + m_suffix) ||
            !m_variables.Open("ChQueryProcessVariables" + m_suffix)) {
            return 2;
        }
        Word(m_communication, kStatus).Store(kDone); // ready
        auto lastCommand = std::chrono::steady_clock::now();
        auto lastHostLook = lastCommand - kHostLook;
        bool maySpin = platform::ipc::WaitMaySpin(m_host);
        for (;;) {
            const auto now = std::chrono::steady_clock::now();
            const auto idle = now - lastCommand;
            const bool spinning = maySpin && idle < kPauseWindow;
            if (!spinning || now - lastHostLook >= kHostLook) {
                if (!platform::ipc::ProcessAlive(m_host)) {
                    break;
                }
                lastHostLook = now;
            }
            const SharedWord status = Word(m_communication, kStatus);
            const SharedWord command = Word(m_communication, kCommand);
            if (status.Load() != 0 || command.Load() == 0) {
                if (spinning) {
                    platform::ipc::SpinPause();
                } else if (idle < kSpinWindow) {
                    std::this_thread::yield();
                } else if (idle < kBusyWindow) {
                    std::this_thread::sleep_for(kBusyPoll);
                } else {
                    std::this_thread::sleep_for(kIdlePoll);
                }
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
            lastCommand = std::chrono::steady_clock::now();
            maySpin = platform::ipc::WaitMaySpin(m_host);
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
            m_hierarchy = chtools::ContractionHierarchy{};
            m_cells.clear();
            return 0;
        case 5:
            return RouteQuery();
        case 7:
            return MatrixQuery();
        case 8:
            return FillSection();
        case 6:
            m_cells.clear();
            m_rows = 0;
            m_columns = 0;
            return 0;
        default:
            return kQueryFailed;
        }
    }

    static int32_t Get(const std::byte* at) {
        int32_t value = 0;
        std::memcpy(&value, at, 4);
        return value;
    }
    static void Put(std::byte* at, int32_t value) { std::memcpy(at, &value, 4); }

    // The groups of a container block: int32 count g, int32 0, g running item totals, then
    // the 16-byte items. False when the block is missing or its counts do not fit it. The
    // client writes its containers into the same blocks from query to query and makes one
    // anew only when a query needs more room, so a block stays mapped here while its name
    // still names it: opening and mapping it at every query took a good part of a short one.
    bool ReadGroups(NamedSharedMemory& block, const std::string& name,
                    std::vector<std::vector<chtools::GroupItem>>& groups) {
        groups.clear();
        if (!(block.Mapped() && block.StillNamed()) && !block.Open(name)) {
            return false;
        }
        if (block.Size() < 8) {
            return false;
        }
        const std::byte* base = block.Data();
        const int32_t count = Get(base);
        if (count < 0 || (block.Size() - 8) / 4 < static_cast<size_t>(count)) {
            return false;
        }
        const size_t itemsAt = 8 + 4 * static_cast<size_t>(count);
        int32_t previous = 0;
        for (int32_t g = 0; g < count; ++g) {
            const int32_t total = Get(base + 8 + 4 * static_cast<size_t>(g));
            if (total < previous || (block.Size() - itemsAt) / 16 < static_cast<size_t>(total)) {
                return false;
            }
            std::vector<chtools::GroupItem> group;
            for (int32_t k = previous; k < total; ++k) {
                const std::byte* item = base + itemsAt + 16 * static_cast<size_t>(k);
                const int32_t node = Get(item);
                if (node < 0 || static_cast<uint32_t>(node) >= m_hierarchy.NodeCount()) {
                    continue;
                }
                group.push_back(chtools::GroupItem{static_cast<uint32_t>(node), Get(item + 4),
                                                   Get(item + 8), Get(item + 12)});
            }
            groups.push_back(std::move(group));
            previous = total;
        }
        return true;
    }

    static int32_t Clamp(int64_t value) {
        return static_cast<int32_t>(std::min<int64_t>(value, INT32_MAX));
    }

    int32_t RouteQuery() {
        std::vector<std::vector<chtools::GroupItem>> starts;
        std::vector<std::vector<chtools::GroupItem>> dests;
        if (m_hierarchy.NodeCount() == 0 || !ReadGroups(m_startGroups, m_startName, starts) ||
            !ReadGroups(m_destGroups, m_destName, dests) || starts.size() != 1 ||
            dests.size() != 1) {
            return kQueryFailed;
        }
        const chtools::RouteAnswer answer = m_hierarchy.Route(starts[0], dests[0]);
        // The block is kept from query to query while the paths fit it, and made anew (in whole
        // pages) only for a longer one: making a block, mapping it and touching its fresh pages
        // costs about as much as the query. The client reads the node count from the header.
        const size_t needed = kMatrixHeader + 4 * answer.path.size();
        NamedSharedMemory& path = m_routePath;
        if (!path.Mapped() || path.Size() < needed) {
            const std::string name = "UnmShmFixedMatrixRoutePath" + m_suffix;
            path.Close();
            NamedSharedMemory::Remove(name);
            if (!path.CreateOnly(name, (needed + kPathBlockRounding - 1) / kPathBlockRounding *
                                           kPathBlockRounding)) {
                return kQueryFailed;
            }
        }
        Put(path.Data(), 1);
        Put(path.Data() + 4, 0);
        Put(path.Data() + 8, static_cast<int32_t>(answer.path.size()));
        Put(path.Data() + 12, 0);
        for (size_t k = 0; k < answer.path.size(); ++k) {
            Put(path.Data() + kMatrixHeader + 4 * k, static_cast<int32_t>(answer.path[k]));
        }
        const bool found = answer.cost >= 0;
        Word(m_variables, kRouteDistance).Store(found ? Clamp(answer.distance) : kNoRoute);
        Word(m_variables, kRouteTime).Store(found ? Clamp(answer.time) : kNoRoute);
        Word(m_variables, kRouteCost).Store(found ? Clamp(answer.cost) : kNoRoute);
        return 0;
    }

    int32_t MatrixQuery() {
        std::vector<std::vector<chtools::GroupItem>> starts;
        std::vector<std::vector<chtools::GroupItem>> dests;
        if (m_hierarchy.NodeCount() == 0 || !ReadGroups(m_startGroups, m_startName, starts) ||
            !ReadGroups(m_destGroups, m_destName, dests)) {
            return kQueryFailed;
        }
        m_cells = m_hierarchy.Matrix(starts, dests);
        m_rows = starts.size();
        m_columns = dests.size();
        return 0;
    }

    int32_t FillSection() {
        NamedSharedMemory section;
        if (!section.Open("UnmShmFixedMatrixMatrixSection" + m_suffix) ||
            section.Size() < kMatrixHeader) {
            return kQueryFailed;
        }
        const int32_t rows = Get(section.Data());
        const int32_t columns = Get(section.Data() + 8);
        const int32_t offset = Word(m_variables, kThirdArgument).Load();
        if (rows < 0 || columns < 0 || offset < 0 || static_cast<size_t>(columns) != m_columns ||
            (section.Size() - kMatrixHeader) / 12 <
                static_cast<size_t>(rows) * static_cast<size_t>(columns)) {
            return kQueryFailed;
        }
        for (size_t i = 0; i < static_cast<size_t>(rows); ++i) {
            const size_t r = static_cast<size_t>(offset) + i;
            for (size_t j = 0; j < m_columns; ++j) {
                std::byte* cell = section.Data() + kMatrixHeader + 12 * (i * m_columns + j);
                const chtools::RouteAnswer* answer =
                    r < m_rows ? &m_cells[r * m_columns + j] : nullptr;
                const bool found = answer != nullptr && answer->cost >= 0;
                Put(cell, found ? Clamp(answer->distance) : kNoRoute);
                Put(cell + 4, found ? Clamp(answer->time / 1000) : kNoRoute);
                Put(cell + 8, found ? Clamp(answer->cost) : kNoRoute);
            }
        }
        return 0;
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
        chtools::SearchGraph graph;
        const chtools::GraphRead read = chtools::ReadSearchGraph(
            file, static_cast<uint64_t>(size) - m_offset, graph, [&](int32_t percent) {
                progress.Store(percent);
                return !StopRequested();
            });
        if (read == chtools::GraphRead::Canceled) {
            return std::nullopt;
        }
        if (read != chtools::GraphRead::Ok) {
            return kGraphNotLoaded;
        }
        // The queries run on the hierarchy's own lists; the stored form goes with this scope.
        m_hierarchy.FromSearchGraph(graph);
        return 0;
    }

    pid_t m_host;
    std::string m_suffix;
    NamedSharedMemory m_communication;
    NamedSharedMemory m_variables;
    NamedSharedMemory m_routePath;
    std::string m_startName;
    std::string m_destName;
    NamedSharedMemory m_startGroups;
    NamedSharedMemory m_destGroups;
    std::string m_path;
    uint64_t m_offset = 0;
    chtools::ContractionHierarchy m_hierarchy;
    std::vector<chtools::RouteAnswer> m_cells;
    size_t m_rows = 0;
    size_t m_columns = 0;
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
