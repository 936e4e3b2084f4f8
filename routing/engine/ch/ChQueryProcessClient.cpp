/*
 * Passes routing work to a separate query program through named shared-memory blocks and reads its
 * answers back. Link items are gathered into groups and committed to the start or destination
 * side, then written to the container blocks when a route or matrix is calculated. Commands go
 * through SendCommand, which sets the command word last, waits, and then reads the result code
 * from the variables block. Route nodes are copied out of a block that the program makes, while
 * matrix cells are read in place from a section that this side makes. Once the program is found to
 * have ended, m_programGone makes further commands fail at once.
 */
#include "routing/engine/ch/ChQueryProcessClient.h"

#include "common/log/LogClient.h"
#include "platform/ipc/NamedSharedMemory.h"

#include <atomic>
#include <cstring>
#include <limits>

namespace kx {
namespace {

constexpr const char* kChannel = "Router";
constexpr const char* kCommunicationName = "ChInterProcessCommunication";
constexpr const char* kVariablesName = "ChQueryProcessVariables";
constexpr const char* kContainerName = "UnmanagedShmFixedMatrixContainer";
constexpr const char* kMatrixName = "UnmShmFixedMatrix";
// Four int32 words stand before the cells of a matrix section and before the nodes of a route
// path. The third, at byte 8, holds the column count or the node count.
constexpr size_t kMatrixHeaderSize = 16;

// Only the uniqueness of each number matters and no other data is published through the counter,
// so relaxed order is enough.
std::atomic<int32_t> g_nextInstance{0};

// Copying bytes puts no alignment demand on the address and avoids reading or writing raw block
// memory through an int32_t pointer.
void PutWord(std::byte* at, int32_t value) {
    std::memcpy(at, &value, sizeof value);
}

int32_t GetWord(const std::byte* at) {
    int32_t value = 0;
    std::memcpy(&value, at, sizeof value);
    return value;
}

} // namespace

// Members are initialised in the order the header declares them, so m_instance and m_suffix must
// stay ahead of the blocks and names built from them, and each stored name ahead of its block.
// Process 812 with instance 3 gives the suffix "_812_3".
ChQueryProcessClient::ChQueryProcessClient(const std::string& programPath, bool appendExe,
                                           const std::string& extraArguments)
    : m_instance(g_nextInstance.fetch_add(1, std::memory_order_relaxed)),
      m_suffix(MakeNameSuffix(platform::ipc::CurrentProcessId(), m_instance)),
      m_communication(kCommunicationName), m_variables(kVariablesName + m_suffix),
      m_section(std::string(kMatrixName) + "MatrixSection" + m_suffix),
      m_startName(std::string(kContainerName) + "Start" + m_suffix),
      m_destName(std::string(kContainerName) + "Dest" + m_suffix), m_startBlock(m_startName),
      m_destBlock(m_destName), m_routePathName(std::string(kMatrixName) + "RoutePath" + m_suffix),
      m_routePath(m_routePathName) {
    // The blocks of a host that was killed stay on this system (the program it started removes
    // only its route-path block): every new client clears those of hosts that are gone.
    platform::ipc::RemoveStaleBlocks(
        {std::string(kCommunicationName) + "_", kVariablesName,
         std::string(kContainerName) + "Start", std::string(kContainerName) + "Dest",
         std::string(kMatrixName) + "MatrixSection", std::string(kMatrixName) + "RoutePath"});
    // The command block was constructed with its bare name, so the suffix has to be added before
    // the block is created. Both this block and the variables block must exist before the program
    // starts and looks for them.
    m_communication.AppendNameSuffix(m_suffix);
    m_communication.CreateBlock();
    m_variables.Create(ChQueryProcessVariables::kBlockSize);
    // A program never started, or ended, must not leave a wait without end.
    m_communication.WatchProgram(&m_program);
    // The result can be dropped here because a failed start leaves m_started false, which
    // IsStarted reports.
    StartProcess(programPath, appendExe, extraArguments, true);
}

// No finish command goes out to a program that never started. For one already known to have ended,
// SendCommand returns before it touches the blocks.
ChQueryProcessClient::~ChQueryProcessClient() {
    if (m_started) {
        SendCommand(chcommand::Finish, nullptr);
    }
    // The program removes the route-path block it made when it finishes; one that was killed
    // cannot, and the name would stay on this system.
    platform::ipc::NamedSharedMemory::Remove(m_routePathName);
}

std::string ChQueryProcessClient::MakeNameSuffix(pid_t processId, int32_t instance) {
    return "_" + std::to_string(processId) + "_" + std::to_string(instance);
}

// Process 812 and instance 3 give "-u 812 -I 3 " followed by the extra arguments. Each part ends
// in a space, so the extra text can be appended directly.
std::string ChQueryProcessClient::MakeArgumentText(pid_t processId, int32_t instance,
                                                   const std::string& extraArguments,
                                                   bool passInstance) {
    std::string text = "-u " + std::to_string(processId) + " ";
    if (passInstance) {
        text += "-I " + std::to_string(instance) + " ";
    }
    return text + extraArguments;
}

int32_t ChQueryProcessClient::StartProcess(const std::string& programPath, bool appendExe,
                                           const std::string& extraArguments, bool passInstance) {
    const std::string path = appendExe ? programPath + ".exe" : programPath;
    const std::string arguments = MakeArgumentText(platform::ipc::CurrentProcessId(), m_instance,
                                                   extraArguments, passInstance);
    if (!m_program.Start(path, arguments)) {
        LogFormat(kChannel, loglevel::Error, "The query program %s could not be started (%d).",
                  path.c_str(), m_program.Error());
        return chcode::StartFailed;
    }
    m_started = true;
    return 0;
}

int32_t ChQueryProcessClient::SendCommand(int32_t code, ProgressCallback* progress) {
    // The flag is never reset, so a client whose program has ended keeps failing even if
    // StartProcess is called again.
    if (m_programGone) {
        return chcode::ProgramFailed;
    }
    // The flag and the callback are set before the command word, because the program may take the
    // command up as soon as that word is not 0.
    m_variables.SetProgressFlag(progress != nullptr);
    m_communication.SetProgressCallback(progress);
    m_communication.SetCommand(code);
    const int32_t waited = m_communication.WaitForResult();
    // The progress object is borrowed for this call only, so the pointer is dropped before control
    // returns to its owner.
    m_communication.SetProgressCallback(nullptr);
    // The client is written off only if the process is also no longer running. Otherwise the
    // failure counts for this command alone and goes through the result check below.
    if (waited == chcode::ProgramFailed && !m_program.Running()) {
        m_programGone = true;
        return chcode::ProgramFailed;
    }
    const int32_t result = m_variables.GetResultCode();
    // A command the wait gave up on (a cancel, a status other than done, no answer) never
    // reports success: the result word may still hold the previous command's 0, and a graph
    // whose loading was cancelled would count as loaded. The program's own code, when it
    // wrote one, is kept.
    if (waited != 0 && result == 0) {
        // A cancelled load whose result word still reads 0 returns -3731 here, whereas a word of
        // -3284 would be returned as it stands.
        return waited;
    }
    return result;
}

// The program signals readiness with the same status that ends a command, so the same wait serves
// for both. The answer is 0 in every case; a program that ended meanwhile is recorded in
// m_programGone, and the next command reports it.
int32_t ChQueryProcessClient::WaitReady() {
    if (m_communication.WaitForResult() == chcode::ProgramFailed && !m_program.Running()) {
        m_programGone = true;
    }
    return 0;
}

// Loading takes two commands: the path and locators are stored first for OpenGraph, and LoadGraph
// follows only if that succeeded. Progress is reported for the second command alone.
int32_t ChQueryProcessClient::LoadSearchGraph(std::u16string_view path, int32_t locator1,
                                              int32_t locator2, ProgressCallback* progress) {
    LogText(kChannel, loglevel::Trace, "Load the Contraction Hierarchies search graph...");
    if (!m_variables.SetPath(path)) {
        return chcode::PathTooLong;
    }
    m_variables.SetArguments(locator1, locator2);
    const int32_t opened = SendCommand(chcommand::OpenGraph, nullptr);
    if (opened != 0) {
        return opened;
    }
    return SendCommand(chcommand::LoadGraph, progress);
}

int32_t ChQueryProcessClient::UnloadSearchGraph() {
    return SendCommand(chcommand::ReleaseGraph, nullptr);
}

void ChQueryProcessClient::ClearGroup() {
    m_group.clear();
}

int32_t ChQueryProcessClient::AddItem(const ChLinkItem& item) {
    m_group.push_back(item);
    return 0;
}

// An empty group is committed like any other, so group positions keep matching the order of the
// commits. The gathering group is empty afterwards, whether or not ClearGroup is called next.
int32_t ChQueryProcessClient::CommitGroup(bool start) {
    (start ? m_starts : m_dests).push_back(std::move(m_group));
    m_group.clear();
    return 0;
}

int32_t ChQueryProcessClient::ClearContainers() {
    m_starts.clear();
    m_dests.clear();
    return 0;
}

int32_t ChQueryProcessClient::ResetResult() {
    ChResultCell cell;
    cell.first = 0;
    cell.second = 0;
    m_variables.SetRouteResult(cell);
    return 0;
}

// The group counts are tested first, which makes the front() calls below valid. A single group
// without items means there is no entry into the graph on that side, hence "route not found".
int32_t ChQueryProcessClient::CheckQuery() {
    if (m_starts.size() != 1 || m_dests.size() != 1) {
        return chcode::NotOneGroup;
    }
    if (m_starts.front().empty() || m_dests.front().empty()) {
        return chcode::RouteNotFound;
    }
    return 0;
}

// Two groups with 3 and 1 items take 8 + 4 x 2 + 16 x 4 = 80 bytes. The sum is kept in 64 bits so
// that it can be compared with the block limit before it is narrowed.
int64_t ChQueryProcessClient::ContainerSize(const std::vector<std::vector<ChLinkItem>>& groups) {
    if (groups.empty()) {
        return -1;
    }
    int64_t items = 0;
    for (const auto& group : groups) {
        items += static_cast<int64_t>(group.size());
    }
    const int64_t size = 8 + 4 * static_cast<int64_t>(groups.size()) + 16 * items;
    return size > kMaximumBlockSize ? -1 : size;
}

bool ChQueryProcessClient::WriteContainer(ChSharedBlock& block,
                                          const std::vector<std::vector<ChLinkItem>>& groups) {
    const int64_t size = ContainerSize(groups);
    if (size < 0) {
        return false;
    }
    // The client's own block is made once and made anew only when a query needs more room:
    // the program reads as many groups and items as the header names.
    const bool kept = block.Owner() && block.Mapped() && block.Size() >= size;
    // The cast loses nothing, since ContainerSize has already turned down sizes above
    // kMaximumBlockSize.
    if (!kept && !block.Create(static_cast<int32_t>(size))) {
        return false;
    }
    std::byte* at = block.Base();
    PutWord(at, static_cast<int32_t>(groups.size()));
    PutWord(at + 4, 0);
    at += 8;
    // The totals are running ends, not group sizes: groups of 3 and 1 items store 3 and 4, so the
    // second group covers items 3 up to but not including 4.
    int32_t total = 0;
    for (const auto& group : groups) {
        total += static_cast<int32_t>(group.size());
        PutWord(at, total);
        at += 4;
    }
    for (const auto& group : groups) {
        for (const ChLinkItem& item : group) {
            PutWord(at, item.node);
            PutWord(at + 4, item.cost);
            PutWord(at + 8, item.distance);
            PutWord(at + 12, item.time);
            at += 16;
        }
    }
    return true;
}

bool ChQueryProcessClient::WriteContainers() {
    return WriteContainer(m_startBlock, m_starts) && WriteContainer(m_destBlock, m_dests);
}

int32_t ChQueryProcessClient::CalcRoutePath() {
    // The old path is dropped first, so after a failed query GetPathLength gives 0 and GetPathNode
    // gives -1.
    m_path.clear();
    if (m_programGone) {
        return chcode::ProgramFailed;
    }
    if (!WriteContainers()) {
        return chcode::QueryFailed;
    }
    // Every failure of the command becomes QueryFailed here, even the program's end; the next call
    // then answers ProgramFailed from the check above.
    if (SendCommand(chcommand::RoutePath, nullptr) != 0) {
        return chcode::QueryFailed;
    }
    // The program keeps its block from query to query while the paths fit it and makes it anew
    // for a longer one, so the mapping is kept here while the name still names it.
    ChSharedBlock& block = m_routePath;
    if (!(block.Mapped() && block.StillNamed()) && !block.Open()) {
        return chcode::QueryFailed;
    }
    // The header must fit in the block before its third word is read.
    if (block.Size() < static_cast<int32_t>(kMatrixHeaderSize)) {
        return chcode::QueryFailed;
    }
    const int32_t count = GetWord(block.Base() + 8);
    // A count that the block cannot hold is refused before anything is read.
    if (count < 0 ||
        static_cast<int64_t>(count) * 4 > block.Size() - static_cast<int64_t>(kMatrixHeaderSize)) {
        // A 36-byte block has 20 bytes after the header, room for 5 nodes, so a count of 6 ends
        // here.
        return chcode::QueryFailed;
    }
    m_path.resize(static_cast<size_t>(count));
    if (count > 0) {
        std::memcpy(m_path.data(), block.Base() + kMatrixHeaderSize, m_path.size() * 4);
    }
    return 0;
}

// The status argument is written only when no route was found; otherwise it keeps the caller's
// value, so the caller must initialise it.
int32_t ChQueryProcessClient::GetResult(ChResultCell& triple, int32_t& status) {
    triple = m_variables.GetRouteResult();
    if (triple.status == chcode::RouteNotFound) {
        status = chcode::RouteNotFound;
    }
    return 0;
}

int32_t ChQueryProcessClient::GetPathNode(int32_t index) {
    if (index < 0 || static_cast<size_t>(index) >= m_path.size()) {
        return -1;
    }
    return m_path[static_cast<size_t>(index)];
}

int32_t ChQueryProcessClient::GetPathLength() {
    return static_cast<int32_t>(m_path.size());
}

int32_t ChQueryProcessClient::CalcMatrixQuery(int32_t rows) {
    if (m_programGone) {
        return chcode::ProgramFailed;
    }
    if (!WriteContainers()) {
        return chcode::QueryFailed;
    }
    const int64_t columns = static_cast<int64_t>(m_dests.size());
    // The product is formed in 64 bits, so the limit check sees the true cell count. With 100 rows
    // and 50 destinations there are 5000 cells and 60016 bytes.
    const int64_t cells = static_cast<int64_t>(rows) * columns;
    if (rows <= 0 || cells > std::numeric_limits<int32_t>::max()) {
        return chcode::QueryFailed;
    }
    const int64_t size = cells * 12 + static_cast<int64_t>(kMatrixHeaderSize);
    if (size > kMaximumBlockSize || !m_section.Create(static_cast<int32_t>(size))) {
        return chcode::QueryFailed;
    }
    m_sectionRows = rows;
    m_sectionColumns = static_cast<int32_t>(columns);
    std::byte* at = m_section.Base();
    PutWord(at, rows);
    PutWord(at + 4, 0);
    PutWord(at + 8, m_sectionColumns);
    PutWord(at + 12, 0);
    // Each cell has three words, and all are preset so that a cell the program leaves unwritten
    // reads as not found.
    for (int64_t i = 0; i < cells * 3; ++i) {
        PutWord(at + kMatrixHeaderSize + i * 4, chcode::RouteNotFound);
    }
    return SendCommand(chcommand::CalcMatrix, nullptr);
}

int32_t ChQueryProcessClient::PrepareMatrix(int32_t /*unused*/) {
    return 0;
}

int32_t ChQueryProcessClient::GetStartCount() {
    return static_cast<int32_t>(m_starts.size());
}

int32_t ChQueryProcessClient::GetDestCount() {
    return static_cast<int32_t>(m_dests.size());
}

// The pointer leads into the shared section itself, so it must not be used after EndMatrix or
// after a new section is made. In a section of 5 columns, row 2 and column 3 give index 13, at
// byte 16 + 13 x 12 = 172.
const ChResultCell* ChQueryProcessClient::GetMatrixElement(int32_t row, int32_t column) {
    if (!m_section.Mapped() || row < 0 || row >= m_sectionRows || column < 0 ||
        column >= m_sectionColumns) {
        return nullptr;
    }
    const size_t index = static_cast<size_t>(row) * static_cast<size_t>(m_sectionColumns) +
                         static_cast<size_t>(column);
    return reinterpret_cast<const ChResultCell*>(m_section.Base() + kMatrixHeaderSize + index * 12);
}

int32_t ChQueryProcessClient::FillMatrixSection(int32_t startOffset) {
    // The offset must be in the variables block before the command is sent, as the program reads
    // its arguments from there.
    m_variables.SetThirdArgument(startOffset);
    return SendCommand(chcommand::FillSection, nullptr);
}

// The section is removed only after the command has been waited for, and also when that command
// failed. Zeroed dimensions make GetMatrixElement return null from then on.
int32_t ChQueryProcessClient::EndMatrix() {
    ClearContainers();
    const int32_t result = SendCommand(chcommand::EndMatrix, nullptr);
    m_section.Remove(1);
    m_sectionRows = 0;
    m_sectionColumns = 0;
    return result;
}

} // namespace kx
