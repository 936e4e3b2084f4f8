#pragma once
// The named shared-memory blocks through which the routing module talks to its outside query
// program: one block class (create, open, remove by name), the 16-byte communication block
// with its command wait, and the 10000-byte variables block with its argument and result
// fields. Both processes open the blocks by the same names (platform/ipc's naming), read and
// write the shared words atomically and never lock.
//
// Communication block, four int32 words: 0 stop request (1: give up the current command),
// 4 status (0 idle, 2 working, 3 done, 4 the host went away with a command not done),
// 8 progress, 12 command code.
//
// Variables block: 0, 4 and 8 the three arguments, 12 the result code of the last command,
// 16 the progress flag (one byte), 20/24/28 the route result (status, first, second value),
// 32 the length of the path text in characters, 400 the path text in UTF-16 with its zero.
//
// Failures are results, never exceptions. One thread at a time per object.

#include "platform/ipc/ChildProcess.h"
#include "platform/ipc/NamedSharedMemory.h"
#include "routing/engine/ch/ChProgress.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace kx {

namespace chcode {
inline constexpr int32_t RouteNotFound = -3211;
inline constexpr int32_t StartFailed = -3703;
inline constexpr int32_t ProgramFailed = -3730;
inline constexpr int32_t Canceled = -3731;
inline constexpr int32_t NotResponding = -3732;
inline constexpr int32_t PathTooLong = -3733;
} // namespace chcode

// A result of one route query; every value -3211 until set.
struct ChResultCell {
    int32_t first = chcode::RouteNotFound;
    int32_t second = chcode::RouteNotFound;
    int32_t status = chcode::RouteNotFound;
};

class ChSharedBlock {
public:
    explicit ChSharedBlock(std::string name);
    // An owner removes the block's name (up to 1000 tries); anyone else only unmaps it.
    virtual ~ChSharedBlock();
    ChSharedBlock(const ChSharedBlock&) = delete;
    ChSharedBlock& operator=(const ChSharedBlock&) = delete;

    // Creates the block with `size` bytes, all zero, after removing a stale block of the same
    // name with one try. False for a size below 1 or when the system refuses; a block half
    // made is removed again.
    virtual bool Create(int32_t size);
    // Maps an existing block of this name whole; this object does not own it then.
    virtual bool Open();
    // Unmaps the block, then tries up to `tries` times, 1 ms apart, to remove its name; the
    // first success clears the owner flag and ends the tries at once. Whether the last try
    // succeeded.
    bool Remove(int32_t tries);
    // The name becomes name + "_" + suffix.
    void AppendNameSuffix(std::string_view suffix);

    const std::string& Name() const noexcept { return m_name; }
    bool Mapped() const noexcept { return m_memory.Mapped(); }
    bool Owner() const noexcept { return m_owner; }
    int32_t Size() const noexcept { return m_size; }
    std::byte* Base() const noexcept { return m_memory.Data(); }
    // Whether the block mapped is still the one its name names, unchanged, so that the mapping
    // may serve again without opening the name (NamedSharedMemory::StillNamed).
    bool StillNamed() const noexcept { return m_memory.StillNamed(); }

    // The int32 at `offset`, read or written atomically; 0 and nothing written when the
    // block is not mapped or the word lies outside it.
    int32_t LoadWord(size_t offset) const noexcept;
    void StoreWord(size_t offset, int32_t value) const noexcept;
    bool CompareExchangeWord(size_t offset, int32_t& expected, int32_t desired) const noexcept;

private:
    platform::ipc::NamedSharedMemory m_memory;
    int32_t m_size = 0;
    std::string m_name;
    bool m_owner = false;
};

class ChInterProcessCommunication : public ChSharedBlock {
public:
    static constexpr size_t kStopOffset = 0;
    static constexpr size_t kStatusOffset = 4;
    static constexpr size_t kProgressOffset = 8;
    static constexpr size_t kCommandOffset = 12;
    static constexpr int32_t kBlockSize = 16;

    static constexpr int32_t kIdle = 0;
    static constexpr int32_t kWorking = 2;
    static constexpr int32_t kDone = 3;
    static constexpr int32_t kAbandoned = 4;

    using ChSharedBlock::ChSharedBlock;
    // Marks a command not done with status 4 before the block goes.
    ~ChInterProcessCommunication() override;
    ChInterProcessCommunication(const ChInterProcessCommunication&) = delete;
    ChInterProcessCommunication& operator=(const ChInterProcessCommunication&) = delete;

    // Creates the 16-byte block with stop, status and progress 0.
    bool CreateBlock();
    void SetCommand(int32_t code) const noexcept { StoreWord(kCommandOffset, code); }
    // Borrowed until replaced; null for none.
    void SetProgressCallback(ProgressCallback* callback) noexcept { m_callback = callback; }
    // Seconds without a progress change after which a wait gives up (0: never).
    void SetTimeout(int32_t seconds) noexcept { m_timeout = seconds; }
    // The program the waits watch (borrowed; null: none). A program that has ended while a
    // command is not done ends the wait with -3730.
    void WatchProgram(platform::ipc::ChildProcess* program) noexcept { m_program = program; }

    // Waits until the program has taken the command up and finished it, looking again at once
    // for the first 2 ms (without giving the processor away for the first half millisecond,
    // unless the thread and the watched program have one and the same processor only) and
    // then once a millisecond; the progress
    // callback, the program and the time-out are looked at once a millisecond. 0 when it reports
    // done, -3730 when it leaves the working state otherwise, ends or the block is not mapped,
    // -3731 when the progress callback cancels, -3732 when the progress stalls past the time-out.
    // On the last two the stop request is set. Status and progress are 0 afterwards.
    int32_t WaitForResult();

private:
    // Whether the watched program has ended with the status still not done.
    bool ProgramGone() const;
    // The stall check of the waits: updates the last progress seen; true on a stall.
    bool Stalled(int32_t progress);

    ProgressCallback* m_callback = nullptr;
    platform::ipc::ChildProcess* m_program = nullptr;
    int32_t m_timeout = 0;
    int64_t m_lastChange = 0;
    int32_t m_lastProgress = -1;
};

class ChQueryProcessVariables : public ChSharedBlock {
public:
    static constexpr int32_t kBlockSize = 10000;
    static constexpr size_t kPathOffset = 400;

    using ChSharedBlock::ChSharedBlock;

    void SetArguments(int32_t first, int32_t second) const noexcept;
    void SetThirdArgument(int32_t third) const noexcept;
    int32_t GetResultCode() const noexcept;
    void SetProgressFlag(bool on) const noexcept;
    // The path text with its zero; false, writing nothing, when 2n + 2 + 400 is not below the
    // block's size.
    bool SetPath(std::u16string_view path) const noexcept;
    ChResultCell GetRouteResult() const noexcept;
    void SetRouteResult(const ChResultCell& cell) const noexcept;
};

} // namespace kx
