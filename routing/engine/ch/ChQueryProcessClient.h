#pragma once
// The router's side of the link to the outside contraction-hierarchies query program: the
// client starts the program as a detached child, owns the named blocks through which the two
// processes exchange commands, arguments, waypoint groups, matrices and route paths, and
// offers the query interface that the contraction-hierarchies data and adapters use.
//
// Block names end in the suffix "_<host pid>_<instance>"; instance numbers come from one
// process-wide atomic counter, so clients made on several threads get numbers of their own.
//   "ChInterProcessCommunication_" + suffix     16-byte command block (ChSharedBlock.h)
//   "ChQueryProcessVariables" + suffix          10000-byte variables block
//   "UnmanagedShmFixedMatrixContainerStart" + suffix, "...Dest" + suffix
//       the waypoint groups: int32 group count g, int32 0, g running item totals, then the
//       16-byte link items of all groups in order
//   "UnmShmFixedMatrixMatrixSection" + suffix    a section of matrix rows: header {rows, 0,
//       columns, 0}, then rows x columns result triples of 12 bytes, each value -3211
//   "UnmShmFixedMatrixRoutePath" + suffix        made by the program: the same header with the
//       node count n as its third word, then n int32 graph nodes
//
// The program's handshake: it sets status 3 once when ready; it takes a command up when the
// status is 0 and the command word not 0, by exchanging the command word with 0, clearing the
// stop word and setting status 2; it writes its result words and sets status 3 by
// compare-exchange from 2. A program that ends while a command is not done makes that
// command and every later one of this client answer -3730.
//
// Results are engine codes: -3207 not one group per side, -3211 an empty group, -3284 a block
// that cannot be written or read, -3703 a program that cannot be started, -3730 a program
// that failed or ended, -3731 a cancel, -3733 a path too long for the variables block.
// One thread at a time per client.
//
// A new client first removes the blocks of these names that hosts no longer running left
// behind (a killed host cannot remove its own).

#include "platform/ipc/ChildProcess.h"
#include "routing/engine/ch/ChProgress.h"
#include "routing/engine/ch/ChSharedBlock.h"

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kx {

namespace chcode {
inline constexpr int32_t NotOneGroup = -3207;
inline constexpr int32_t QueryFailed = -3284;
} // namespace chcode

// The command codes the program serves.
namespace chcommand {
inline constexpr int32_t Finish = 1;
inline constexpr int32_t LoadGraph = 2;
inline constexpr int32_t ReleaseGraph = 3;
inline constexpr int32_t OpenGraph = 4;
inline constexpr int32_t RoutePath = 5;
inline constexpr int32_t EndMatrix = 6;
inline constexpr int32_t CalcMatrix = 7;
inline constexpr int32_t FillSection = 8;
} // namespace chcommand

// An entry of a waypoint into the graph: the graph node and the cost, distance in metres and
// time in milliseconds of reaching it from the waypoint.
struct ChLinkItem {
    int32_t node = 0;
    int32_t cost = 0;
    int32_t distance = 0;
    int32_t time = 0;
};
static_assert(sizeof(ChLinkItem) == 16);
static_assert(sizeof(ChResultCell) == 12);

// The query interface; every operation of the base does nothing and answers 0.
class ChQuery {
public:
    ChQuery() = default;
    ChQuery(const ChQuery&) = delete;
    ChQuery& operator=(const ChQuery&) = delete;
    virtual ~ChQuery() = default;

    virtual int32_t WaitReady() { return 0; }
    virtual int32_t LoadSearchGraph(std::u16string_view /*path*/, int32_t /*locator1*/,
                                    int32_t /*locator2*/, ProgressCallback* /*progress*/) {
        return 0;
    }
    virtual int32_t UnloadSearchGraph() { return 0; }
    virtual void ClearGroup() {}
    virtual int32_t AddItem(const ChLinkItem& /*item*/) { return 0; }
    virtual int32_t CommitGroup(bool /*start*/) { return 0; }
    virtual int32_t ClearContainers() { return 0; }
    virtual int32_t ResetResult() { return 0; }
    virtual int32_t CheckQuery() { return 0; }
    virtual int32_t CalcRoutePath() { return 0; }
    virtual int32_t GetResult(ChResultCell& /*triple*/, int32_t& /*status*/) { return 0; }
    virtual int32_t GetPathNode(int32_t /*index*/) { return 0; }
    virtual int32_t GetPathLength() { return 0; }
    virtual int32_t CalcMatrixQuery(int32_t /*rows*/) { return 0; }
    virtual int32_t PrepareMatrix(int32_t /*unused*/) { return 0; }
    virtual int32_t GetStartCount() { return 0; }
    virtual int32_t GetDestCount() { return 0; }
    virtual const ChResultCell* GetMatrixElement(int32_t /*row*/, int32_t /*column*/) {
        return nullptr;
    }
    virtual int32_t FillMatrixSection(int32_t /*startOffset*/) { return 0; }
    virtual int32_t EndMatrix() { return 0; }
};

class ChQueryProcessClient : public ChQuery {
public:
    static constexpr int32_t kMaximumBlockSize = 2147483646;

    // Takes the next instance number, creates the command and variables blocks and starts the
    // program (".exe" appended with the flag) with "-u <pid> -I <instance> " + extra
    // arguments. A start that fails leaves the client not started; it does not throw.
    ChQueryProcessClient(const std::string& programPath, bool appendExe,
                         const std::string& extraArguments);
    // Sends the finish command to a started program, removes the blocks this client made and
    // the route-path block of its suffix, and leaves status 4 unless the last command was done.
    ~ChQueryProcessClient() override;

    // The program's process id; -1 when it was not started.
    pid_t ProgramId() const noexcept { return m_program.Id(); }

    // "_<pid>_<instance>".
    static std::string MakeNameSuffix(pid_t processId, int32_t instance);
    // "-u <pid> " + ("-I <instance> " with the flag) + extra arguments.
    static std::string MakeArgumentText(pid_t processId, int32_t instance,
                                        const std::string& extraArguments, bool passInstance);

    const std::string& GetNameSuffix() const noexcept { return m_suffix; }
    int32_t Instance() const noexcept { return m_instance; }
    bool IsStarted() const noexcept { return m_started; }
    // 0, or -3703 when the program cannot be started.
    int32_t StartProcess(const std::string& programPath, bool appendExe,
                         const std::string& extraArguments, bool passInstance);

    const ChInterProcessCommunication& Communication() const noexcept { return m_communication; }
    const ChQueryProcessVariables& Variables() const noexcept { return m_variables; }
    const std::string& StartContainerName() const noexcept { return m_startName; }
    const std::string& DestContainerName() const noexcept { return m_destName; }
    const std::string& MatrixSectionName() const noexcept { return m_section.Name(); }
    const std::string& RoutePathName() const noexcept { return m_routePathName; }

    int32_t WaitReady() override;
    int32_t LoadSearchGraph(std::u16string_view path, int32_t locator1, int32_t locator2,
                            ProgressCallback* progress) override;
    int32_t UnloadSearchGraph() override;
    void ClearGroup() override;
    int32_t AddItem(const ChLinkItem& item) override;
    int32_t CommitGroup(bool start) override;
    int32_t ClearContainers() override;
    int32_t ResetResult() override;
    int32_t CheckQuery() override;
    int32_t CalcRoutePath() override;
    int32_t GetResult(ChResultCell& triple, int32_t& status) override;
    // The graph node at `index` of the last route path; -1 outside it.
    int32_t GetPathNode(int32_t index) override;
    int32_t GetPathLength() override;
    int32_t CalcMatrixQuery(int32_t rows) override;
    int32_t PrepareMatrix(int32_t unused) override;
    int32_t GetStartCount() override;
    int32_t GetDestCount() override;
    // The triple at row x columns + column of the current section; null outside it.
    const ChResultCell* GetMatrixElement(int32_t row, int32_t column) override;
    int32_t FillMatrixSection(int32_t startOffset) override;
    int32_t EndMatrix() override;

    // The bytes a container of these groups takes: 8 + 4 x groups + 16 x items; -1 for no
    // groups or more than the largest block.
    static int64_t ContainerSize(const std::vector<std::vector<ChLinkItem>>& groups);

private:
    // Progress flag, progress object, command code, wait; the variables block's result code,
    // or -3730 once the program has ended.
    int32_t SendCommand(int32_t code, ProgressCallback* progress);
    // Writes one container into its block; false when it cannot.
    static bool WriteContainer(ChSharedBlock& block,
                               const std::vector<std::vector<ChLinkItem>>& groups);
    bool WriteContainers();

    int32_t m_instance;
    bool m_started = false;
    bool m_programGone = false;
    std::string m_suffix;
    platform::ipc::ChildProcess m_program;
    ChInterProcessCommunication m_communication;
    ChQueryProcessVariables m_variables;
    ChSharedBlock m_section;
    int32_t m_sectionRows = 0;
    int32_t m_sectionColumns = 0;
    std::string m_startName;
    std::string m_destName;
    ChSharedBlock m_startBlock;
    ChSharedBlock m_destBlock;
    std::string m_routePathName;
    // The program's route-path block as last mapped here.
    ChSharedBlock m_routePath;

    std::vector<int32_t> m_path;
    std::vector<ChLinkItem> m_group;
    std::vector<std::vector<ChLinkItem>> m_starts;
    std::vector<std::vector<ChLinkItem>> m_dests;
};

} // namespace kx
