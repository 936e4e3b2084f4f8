#pragma once
// The paged, shared reader and writer under every map data file. Files are opened into one of
// 350 file slots; bytes are reached by locking a byte range of an open file into one of the
// buffer slots, each a memory-mapped view of part of the file. Whole pages (2^PageSizeExp
// bytes) stay mapped between locks in the first DesiredBuffers slots and are evicted by a
// clock; a range that crosses a page boundary gets a window of a page's size from its page's
// granularity boundary on, which stays mapped as a cached page does and serves the ranges
// inside it (records straddling a page end are read again and again); ranges of a page's size
// or more get transient views, dropped at their unlock.
//
// File identifiers: bits 0-15 the file slot, bits 16-31 the archive member index + 1 (0 for a
// plain file); -1 means no file. Every operation finds the slot by bits 0-15.
//
// Results: 0 or a negative map data access code (GeoAccessError.h); opens return a file
// identifier or -1, and LastOpenError tells a missing file from one that is there but cannot be
// opened; a failed lock returns null with the buffer slot -1.
//
// A map may hold as many files as there are file slots (350): a data set takes up to four (its
// ".lv1", ".gcd", ".gcx" and ".rtg"), and each layer of a map folder opens the data sets of its
// folder anew. An open that finds every slot in use fails as a file that cannot be opened does,
// naming the file.
//
// Threads: when the process's platform context flag is set at construction, any thread may
// call; otherwise one thread uses the cache. Every operation that changes the slot tables
// (open, create, close, resize, a lock that loads a page, the unlock that drops a view, write,
// move, limits, the speedup file) holds the cache's one re-entrant lock, exclusively. A hit (a
// lock of a range inside a page already mapped) and the size and offset queries only read the
// tables: they share them through per-processor reader counts, so hits on different threads
// do not wait for each other; an unlock that keeps its view takes no lock at all. An address
// from LockBuffer stays valid until its unlock, on any thread, also when the file is closed or
// resized in between (the view then stays mapped until the last unlock of its slot).
//
// Settings: ".\KxCacheSettings.ini" in the current folder, section "CACHE": PageSizeExp
// (16..20, default 18), MaxBuffers (at most 4096), DesiredBuffers (at most MaxBuffers). Both
// buffer counts are at least 1.

#include "common/os/MappedFile.h"
#include "common/os/PlatformWrappers.h"
#include "common/text/WideString.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

class KxFileRO;
class SpeedupIndex;
struct SpeedupEntry;

// Owners of the archive head and the speedup index; both classes belong to the archive code
// (FileCacheArchive.cpp), which frees them.
struct KxFileRODelete {
    void operator()(KxFileRO* head) const noexcept;
};
struct SpeedupIndexDelete {
    void operator()(SpeedupIndex* index) const noexcept;
};

struct FileData;

// One buffer; each on a cache line of its own, since hits on different threads write the lock
// counts of different slots.
struct alignas(64) BufferSlot {
    static constexpr int32_t kLockCountMask = 0x00FFFFFF;
    static constexpr int32_t kDropAtUnlock = 0x40000000;

    int32_t LockCount() const { return m_state.load(std::memory_order_acquire) & kLockCountMask; }

    // First byte of the window inside the view; null when empty.
    std::byte* m_pData = nullptr;
    // Bytes mapped from m_nOffset on.
    uint32_t m_nLength = 0;
    // The view itself (its base is the address to unmap).
    MappedView m_view;
    // Absolute file offset of the window; -1 when free.
    int32_t m_nOffset = -1;
    // Loaded for a range that does not qualify for caching.
    uint8_t m_bTransient = 0;
    // The lock count (kLockCountMask), and kDropAtUnlock when the view goes at the last unlock
    // (transient, overflow, or outlived its file). Changed only atomically: unlocks that keep
    // the view take no lock.
    std::atomic<int32_t> m_state{0};
    // The file whose view the slot holds; null when free, and for a view that outlived its
    // file's close or resize while locked (unmapped at its last unlock).
    FileData* m_pOwner = nullptr;
};

struct FileData : MappedFile {
    // The path exactly as it was opened (for log lines).
    WideString m_name;
    // The path as found on disk, with the letter case and separators the file system has: the
    // key of the slot, so that two spellings of one file share it.
    WideString m_resolved;
    int32_t m_nFileSize = 0;
    uint8_t m_bInUse = 0;
    uint8_t m_bReadOnly = 1;
    uint32_t m_nOpenCount = 0;
    std::unique_ptr<KxFileRO, KxFileRODelete> m_pArchiveHead;
    // Per page of the file: the buffer slot caching it, or -1.
    std::vector<int32_t> m_pageLookup;
    // Per page of the file: the buffer slot keeping a window that starts in the page and runs
    // past its end, or -1; sized on the first such window.
    std::vector<int32_t> m_straddleLookup;
    // Borrowed from the cache's speedup index; null when the file has no entry.
    const SpeedupEntry* m_pSpeedupEntry = nullptr;
};

class FileCache {
public:
    static constexpr int32_t kFileSlots = 350;
    static constexpr int32_t kBufferSlots = 4608;
    static constexpr uint32_t kUsableBuffers = 4096;
    static constexpr uint8_t kDefaultPageSizeExp = 18;

    // Reads ".\KxCacheSettings.ini" from the current folder.
    FileCache();
    // Reads the settings from the given file instead.
    explicit FileCache(const WideString& settingsPath);
    ~FileCache();
    FileCache(const FileCache&) = delete;
    FileCache& operator=(const FileCache&) = delete;

    // Limits (0 is taken as 1). Both return 0.
    int32_t SetMaxBuffers(uint32_t count);
    int32_t SetDesiredBuffers(uint32_t count);
    // The kinds GetStatistic answers; their numbers are the ones callers pass.
    static constexpr int32_t kStatLockedSlots = 4;    // buffer slots locked now
    static constexpr int32_t kStatMappedSlots = 6;    // buffer slots holding a view
    static constexpr int32_t kStatDesiredBuffers = 7; // the DesiredBuffers setting
    static constexpr int32_t kStatMaxBuffers = 8;     // the MaxBuffers setting
    static constexpr int32_t kStatFilesInUse = 9;     // file slots in use
    static constexpr int32_t kStatFileSlots = 10;     // the number of file slots
    static constexpr int32_t kStatViewLoads = 11;     // views mapped since construction
    static constexpr int32_t kStatSpeedupReads = 12;  // locks served by the speedup file
    // The count or setting of a kStat kind; -1 for any other kind.
    int32_t GetStatistic(int32_t kind);

    // A file identifier or -1. Opening a file that is open already shares its slot (one more
    // close needed); slots are found by the path as resolved on disk, so spellings that differ
    // in letter case or separators share one slot. A path being created by another thread
    // fails, and so does a file whose page lookup cannot be allocated (logged). A file missing
    // on disk is opened for reading as a member of "<folder>.kx", its folder's archive, or of
    // "<parent>.kx", its parent folder's (the member named by the rest of the path); no
    // archive higher up is looked at.
    int32_t OpenFile(const WideString& path, bool readOnly);
    // Why the calling thread's last OpenFile or CreateFile answered -1: geoerr::FileNotFound for
    // a file that is not there (nor in an archive looked at), geoerr::CannotOpenFile for one that
    // is there but cannot be opened (the system refused it, for want of descriptors or of
    // rights; it is empty or too large to map; every file slot is in use), geoerr::CannotModify
    // for a file open already for reading that was asked for writing. 0 after an open that
    // succeeded.
    static int32_t LastOpenError();
    // The same as a text that names the file: "<path>: cannot be opened: too many open files",
    // "<path>: cannot be opened: all 350 file slots of the map data file cache are in use";
    // empty after an open that succeeded.
    static std::string LastOpenFailure();
    // Creates (or truncates) the file with `size` zero bytes and opens it for writing.
    int32_t CreateFile(const WideString& path, int32_t size);
    // Serves `bytes` as the file at exactly `path` (as spelled: the disk is not asked how it
    // resolves) to every later open and create of that path, instead of the disk: opens and
    // locks work as for a file on disk, writes, creates and resizes change the bytes kept
    // here (a later open reads them), and nothing reaches the disk. Calling it again replaces
    // the bytes. False, with nothing changed, while the path is open.
    bool SetMemoryFile(const WideString& path, std::vector<std::byte> bytes);
    // 0; geoerr::FileNotFound for -1; geoerr::NotOpen when the slot is not open.
    int32_t CloseFile(int32_t fileId);
    // 0, or geoerr::CannotRemap when the file cannot be remapped. Locked views stay mapped.
    // geoerr::OutOfMemory, with the file unchanged, when its page lookup cannot grow.
    int32_t ResizeFile(int32_t fileId, int32_t newSize);
    // The size of a plain file, or of an archive member (0 for an unknown member).
    int32_t GetFileSize(int32_t fileId);

    // The address of the byte at offset (member coordinates), valid until UnlockBuffer of
    // the returned slot. A range that passes the end of the file (of the member, for an
    // archive member) is cut there: grantedLength is the number of bytes that may be read from
    // the address, which is less than length exactly when the range was cut. Null, slot -1
    // and 0 bytes granted when the offset lies at or past that end, for a negative offset or
    // length, an unknown member, or when no buffer can be had.
    std::byte* LockBuffer(int32_t fileId, int32_t offset, int32_t length, int32_t& bufferSlot,
                          int32_t& grantedLength);
    std::byte* LockBuffer(int32_t fileId, int32_t offset, int32_t length, int32_t& bufferSlot) {
        int32_t granted = 0;
        return LockBuffer(fileId, offset, length, bufferSlot, granted);
    }
    void UnlockBuffer(int32_t bufferSlot);
    // One more lock reference on a locked slot (copies of a locked CachePointer).
    void AddBufferReference(int32_t bufferSlot);

    // 0, or the lock's error code (geoerr::CannotReadBuffer) with nothing copied, also when any
    // byte of the range lies past the end of the file or member.
    int32_t ReadBytes(int32_t fileId, void* destination, int32_t offset, int32_t length);
    // Writes through a temporary view of its own, flushed before the return; geoerr::Unknown when
    // the range cannot be mapped for writing (read-only file, outside the file). Holds the cache's
    // lock for the whole write, so a close or resize on another thread waits for it.
    int32_t WriteBytes(int32_t fileId, const void* source, int32_t offset, int32_t length);
    // Writes every changed byte of the file back to the disk and waits for it: bytes written
    // through WriteBytes and through the views of locked ranges alike (views of a file open for
    // writing are shared with the file). 0; geoerr::Unknown for an unknown, read-only or
    // member file, or when the file cannot be mapped.
    int32_t FlushFile(int32_t fileId);
    // True when the file is open for writing, so the views of its locked ranges may be
    // written.
    bool IsWritable(int32_t fileId);
    // Writes `length` copies of `value` in chunks of 512 bytes; failing chunks are skipped.
    int32_t FillBytes(int32_t fileId, int32_t offset, int32_t length, uint8_t value);
    // memmove inside one file, page by page through locked buffers. 0; geoerr::Unknown for a
    // read-only file or a range outside the file.
    int32_t MoveBytes(int32_t fileId, int32_t from, int32_t to, int32_t length);

    // offset + the member's start in its archive (offset itself for a plain file).
    int64_t GetMemberOffset(int32_t fileId, int32_t offset);
    // The page size, and the first absolute page boundary after position in member
    // coordinates.
    void GetNextPageBoundary(int32_t fileId, int32_t position, int32_t& pageSize,
                             int32_t& boundary);
    // The member's start modulo 32768; 0 for a plain file.
    int32_t GetMemberBlockOffset(int32_t fileId);

    // Archives and the speedup file (FileCacheArchive.cpp).
    int32_t _InternOpenArchive(const WideString& path);
    void LoadSpeedupFile(const WideString& path);
    // Clips the range to the file, locks it and records it in a speedup index.
    int32_t CopyRangeTo(int32_t fileId, int32_t offset, int32_t length, SpeedupIndex& recorder);
    // True when the loaded speedup file holds a copy of the file's bytes from offset on
    // (member coordinates), which a lock of at most 40 bytes there is served from.
    bool HasSpeedupCopy(int32_t fileId, int32_t offset);

    // The names other callers use for the same operations.
    void GetPageGeometry(int32_t fileId, int32_t position, int32_t& pageSize, int32_t& boundary) {
        GetNextPageBoundary(fileId, position, pageSize, boundary);
    }
    int32_t Fill(int32_t fileId, int32_t offset, int32_t length, uint8_t value) {
        return FillBytes(fileId, offset, length, value);
    }
    int32_t Move(int32_t fileId, int32_t from, int32_t to, int32_t length) {
        return MoveBytes(fileId, from, to, length);
    }

    uint8_t PageSizeExp() const { return m_nPageSizeExp; }
    // Whether the cache locks (the platform context flag when it was built).
    bool IsMultiThreaded() const { return m_bMultiThreaded != 0; }
    int32_t PageSize() const { return int32_t{1} << m_nPageSizeExp; }

    // Pages of 2^exponent bytes (16..20), as the settings allow. Only while no file is open;
    // false otherwise.
    bool SetPageSizeExp(uint8_t exponent);

private:
    // The tests' seam (testing/doubles/FileCacheSeam.h) reaches the smaller pages below.
    friend struct FileCacheSeam;
    // Pages of 2^exponent bytes for exponent in [smallest, 20], only while no file is open.
    bool SetPageSizeExpFrom(uint8_t exponent, uint8_t smallest);

    static constexpr int32_t kReaderStripes = 64;

    // Takes the cache's lock exclusively for a scope when the cache serves several threads:
    // the re-entrant lock, and then, at the outermost level, waits until no reader is inside.
    class Guard {
    public:
        explicit Guard(FileCache& cache) : m_cache(cache) { m_cache.EnterLock(); }
        ~Guard() { m_cache.LeaveLock(); }
        Guard(const Guard&) = delete;
        Guard& operator=(const Guard&) = delete;

    private:
        FileCache& m_cache;
    };

    // Shares the slot tables for reading for a scope: counts the thread in on its processor's
    // reader count, after any exclusive holder is done. Nothing when the cache serves one
    // thread or this thread holds the cache's lock already. Never nested, and never held
    // while taking a Guard.
    class ReadGuard {
    public:
        explicit ReadGuard(FileCache& cache) : m_pReaders(cache.EnterShared()) {}
        ~ReadGuard() {
            if (m_pReaders != nullptr) {
                m_pReaders->fetch_sub(1, std::memory_order_release);
            }
        }
        ReadGuard(const ReadGuard&) = delete;
        ReadGuard& operator=(const ReadGuard&) = delete;
        // True when this scope shares the tables with other readers (rather than owning them).
        bool Shared() const { return m_pReaders != nullptr; }

    private:
        std::atomic<int32_t>* m_pReaders;
    };

    // One processor's count of readers inside the tables, on a cache line of its own.
    struct alignas(64) ReaderCount {
        std::atomic<int32_t> m_nReaders{0};
    };

    void ReadSettings(const WideString& settingsPath);
    void EnterLock();
    void LeaveLock();
    std::atomic<int32_t>* EnterShared();
    // The file record, absolute position and length (cut at the end of the file or member) of
    // a request, after a speedup redirection; false when the range lies outside. Reads only.
    bool ResolveRange(int32_t fileId, int32_t offset, int32_t& length, FileData*& file,
                      int32_t& position);
    // The buffer slot whose cached page holds [position, position + length), or -1.
    int32_t CachedSlot(const FileData& file, int32_t position, int32_t length) const;
    // Drops a view at the unlock that brought its count to 0; under the cache's lock.
    void DropView(int32_t bufferSlot);
    FileData* SlotOf(int32_t fileId);
    bool CheckSlot(int32_t fileId, int line);
    // The key of a path: the path as platform/fs resolves it on disk.
    static WideString OnDiskPath(const WideString& path);
    // The slot in use whose key is `resolved`, or -1.
    int32_t FindOpenSlot(const WideString& resolved) const;
    int32_t OpenLocked(const WideString& path, bool readOnly, bool creating);
    // One more open of the slot in use `open`; -1 when a writer asks for a read-only one.
    int32_t ShareSlot(int32_t open, const WideString& path, bool readOnly);
    // A file slot not in use, or -1 (logged, and the thread's open failure noted for the path)
    // when none is left.
    int32_t FreeFileSlot(const WideString& path);
    // Makes the slot, whose file was just opened, serve it; -1 (the slot left free) when its
    // page lookup cannot be allocated.
    int32_t AdoptSlot(int32_t slot, const WideString& path, const WideString* resolved,
                      bool readOnly);
    // The bytes SetMemoryFile gave for the path, or null.
    std::shared_ptr<std::vector<std::byte>> MemoryFile(const WideString& path) const;
    // Keeps `bytes` as the memory file at path, in place of any kept before.
    void KeepMemoryFile(const WideString& path, std::shared_ptr<std::vector<std::byte>> bytes);
    // A new slot serving the memory file.
    int32_t OpenFromMemory(const WideString& path, std::shared_ptr<std::vector<std::byte>> bytes,
                           bool readOnly);
    // resolved: the path's key (OnDiskPath) when the caller has it; a path without an entry
    // there fails without another look-up.
    int32_t OpenFromDisk(const WideString& path, bool readOnly,
                         const WideString* resolved = nullptr);
    // _InternOpenArchive with the archive path's key known.
    int32_t OpenArchive(const WideString& path, const WideString& resolved);
    // Room in the file's page lookup for a file of that size; false, logged, when the memory
    // is missing.
    bool ReserveLookup(FileData& file, int32_t size);
    int32_t CloseLocked(int32_t fileId);
    int32_t ReleaseFileBuffers(FileData& file, int32_t fileSlot);
    // keep: a whole page, kept and found by its page; straddle: a window kept and found by the
    // page it starts in; neither: a transient view.
    int32_t LoadBuffer(FileData& file, int32_t start, int32_t size, bool keep,
                       bool straddle = false);
    // Forgets the slot in its file's lookups (where it is named there).
    void ForgetSlot(FileData& file, int32_t index) const;
    int32_t FindFreeBuffer(bool keep);
    void EmptySlot(BufferSlot& slot);
    int32_t SlotsEverLoaded() const { return m_nSlotsLoaded.load(std::memory_order_acquire); }
    bool MemberRange(const FileData& file, int32_t member, int64_t& start, int64_t& end) const;

    // Archive and speedup hooks (FileCacheArchive.cpp).
    int32_t OpenFromArchives(const WideString& path);
    void AttachSpeedupEntry(FileData& file);
    bool RedirectToSpeedup(FileData*& file, int32_t& position, int32_t length);
    // Counts a lock of fileId that ResolveRange sent to another file (the speedup file).
    void CountSpeedupRead(int32_t fileId, const FileData* file) {
        if (file != &m_files[fileId & 0xFFFF]) {
            m_nSpeedupReads.fetch_add(1, std::memory_order_relaxed);
        }
    }

    uint8_t m_nPageSizeExp = kDefaultPageSizeExp;
    int32_t m_nReserved = kBufferSlots;
    BufferSlot m_buffers[kBufferSlots];
    FileData m_files[kFileSlots];
    std::unique_ptr<SpeedupIndex, SpeedupIndexDelete> m_pSpeedupIndex;
    int32_t m_nSpeedupFileId = -1;
    uint32_t m_nDesiredBuffers = 1;
    uint32_t m_nMaxBuffers = 1;
    CriticalSection m_lock;
    uint8_t m_bMultiThreaded = 0;
    // Set while a thread holds the cache's lock exclusively (readers keep out), with that
    // thread and its nesting depth (the depth changes only under m_lock).
    std::atomic<bool> m_bExclusive{false};
    std::atomic<uintptr_t> m_nExclusiveOwner{0};
    int32_t m_nExclusiveDepth = 0;
    ReaderCount m_readers[kReaderStripes];
    // Keys of paths being created: opens of them fail until the creation is done. Guarded by
    // m_lock.
    std::vector<WideString> m_creating;
    // The memory files (SetMemoryFile) by path. Guarded by m_lock.
    std::vector<std::pair<WideString, std::shared_ptr<std::vector<std::byte>>>> m_memoryFiles;
    // Counts for GetStatistic: views mapped, and locks served from the speedup file.
    std::atomic<int32_t> m_nViewLoads{0};
    std::atomic<int32_t> m_nSpeedupReads{0};
    // One past the highest buffer slot a view was ever loaded into (under m_lock): the slots
    // above it never held one, so the walks over the slots stop there.
    std::atomic<int32_t> m_nSlotsLoaded{0};
};
