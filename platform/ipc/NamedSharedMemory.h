#pragma once
// Named shared memory: a block of bytes that several processes map under one name, the way the
// routing module and its query program exchange commands and results.
//
// Names follow Boost.Interprocess's naming of shared memory objects (on Linux the object
// "/<name>" of shm_open, kept in /dev/shm), so a program built on Boost.Interprocess or on this
// layer opens the same block by the same name. A name is one non-empty path element: it holds
// no "/" and no NUL and is neither "." nor "..". Anything else is refused before the system
// sees it.
//
// Linux keeps a block until its name is removed, even after every process that used it has
// gone (Windows drops it with its last user). The creator removes the name when it is done;
// RemoveStaleBlocks clears what a process that died left behind.
//
// Every block is created with owner-only permissions (0600). Removing, whether by name or as a
// stale block, only ever reaches blocks of the calling user.
//
// Errors are results, never exceptions: false, with Error() giving the system's error number
// (errno value) of the last failure. One thread at a time per object; a mapping may be read
// and written by any thread (see SharedWord for words that threads or processes share).

#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform::ipc {

class NamedSharedMemory {
public:
    NamedSharedMemory() noexcept;
    // Unmaps the block. The name stays: only Remove takes it away.
    ~NamedSharedMemory();
    NamedSharedMemory(NamedSharedMemory&& other) noexcept;
    NamedSharedMemory& operator=(NamedSharedMemory&& other) noexcept;
    NamedSharedMemory(const NamedSharedMemory&) = delete;
    NamedSharedMemory& operator=(const NamedSharedMemory&) = delete;

    // Creates a new block of `size` bytes, mode 0600, and maps it whole for reading and writing;
    // its bytes read as zero. Fails when a block of that name exists, for an invalid name
    // (EINVAL), a size of 0 (EINVAL) or a size the system refuses; a block that this call
    // created is removed again when a later step fails. A mapping held before is dropped first.
    bool CreateOnly(std::string_view name, size_t size) noexcept;
    // Maps the whole of an existing block for reading and writing. Fails for a missing name
    // (ENOENT), an invalid name (EINVAL) or an empty block (EINVAL). A mapping held before is
    // dropped first.
    bool Open(std::string_view name) noexcept;
    // Drops the mapping; the block itself stays.
    void Close() noexcept;

    bool Mapped() const noexcept { return m_base != nullptr; }
    // The mapped bytes, valid until Close, the next CreateOnly or Open, or destruction; null
    // and 0 when nothing is mapped.
    std::byte* Data() const noexcept { return m_base; }
    size_t Size() const noexcept { return m_size; }
    std::span<std::byte> Bytes() const noexcept { return {m_base, m_size}; }
    // The name of the block mapped, empty when none.
    const std::string& Name() const noexcept { return m_name; }
    // The errno value of the last failure of this object; 0 after a success.
    int Error() const noexcept { return m_error; }
    // Whether the name of the mapped block still names that same block at the size mapped, so
    // that a user may keep the mapping from one use to the next instead of opening the name
    // again: false when nothing is mapped, when the name has been removed, when it names a block
    // made anew since (even one of the same size) or when the block was resized. One look at
    // the name; nothing is mapped. Error() is left as it is.
    bool StillNamed() const noexcept;

    // Removes the name of a block that belongs to the calling user. Processes that have it
    // mapped keep their mappings; a later CreateOnly of the name makes a new block. False for a
    // missing or invalid name and for a block of another user, which stays.
    static bool Remove(std::string_view name) noexcept;
    // Whether `name` is a name this layer accepts (see above).
    static bool ValidName(std::string_view name) noexcept;

private:
    struct Region;
    void Reset() noexcept;

    std::unique_ptr<Region> m_region; // keeps the mapping
    std::byte* m_base = nullptr;
    size_t m_size = 0;
    std::string m_name;
    int m_error = 0;
    // The mapped block's identity on the system, as it was when it was mapped.
    bool m_known = false;
    unsigned long long m_device = 0;
    unsigned long long m_inode = 0;
};

// Removes the stale blocks of the calling user: those named prefix + "_" + process id + "_" +
// instance number (both decimal, the process id positive) for one of `prefixes`, whose process
// id names no living process (ProcessAlive). Blocks of living processes, of other users and
// of other names stay. Returns how many were removed; never throws.
size_t RemoveStaleBlocks(const std::vector<std::string>& prefixes) noexcept;

} // namespace platform::ipc
