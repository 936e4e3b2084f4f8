#pragma once
// Where the bytes of an address index file come from: a plain file of the index folder, or a
// member of that folder's block container D/N.blk (N: the folder's last component without its
// extension, whichever separator ends it). Containers are read through a map data FileCache
// and kept in one process-wide cache of open containers, keyed by the container's path as the
// file system resolves it (two spellings of one file share a container, two files never do);
// member names compare without regard to ASCII case.
//
// A folder whose container cannot be opened reads plain files; that decision is taken per
// folder at each open, so another folder still reads its own container.
//
// Results: the open functions give null on failure; seeks 0 or nonzero; reads and writes the
// bytes moved (a member is never written: 0). Threads: the container cache is guarded by one
// lock; one handle belongs to one thread at a time.
//
// Open files: a map holds about 150 index files per data set, more than the process may keep
// open for a map of a few data sets. A plain file opened for reading therefore holds its
// descriptor only while the process-wide pool of read streams has room: past its limit
// (LocFileReadStreamLimit) the least recently read stream of another file is closed, and a file
// whose stream was closed opens it again at its next read, at the position it had. An open that
// finds no descriptor left closes the pool's idle streams and tries again; when even that fails
// the read fails, and LocFileLastOpenError names the file and the reason. Files opened for
// update or created hold their stream until closed.

#include "platform/base/StdioFile.h"

#include <cstdint>
#include <cstdio>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class CachePointer;
class CPreloadJob;
class FileCache;
class LocFileBuffer;
class SpeedupIndex;

// One file slot of a FileCache, closed with the last reference.
class CachedFileRef {
public:
    CachedFileRef(FileCache* cache, const std::string& path);
    ~CachedFileRef();
    CachedFileRef(const CachedFileRef&) = delete;
    CachedFileRef& operator=(const CachedFileRef&) = delete;

    FileCache* Cache() const { return m_pCache; }
    int32_t Slot() const { return m_nSlot; } // -1 when the open failed
    uint32_t Size() const { return m_nSize; }

private:
    FileCache* m_pCache; // borrowed: outlives every container (see SetLocContainerFileCache)
    int32_t m_nSlot = -1;
    uint32_t m_nSize = 0;
};

struct BlockContainerEntry {
    std::string name;
    uint32_t offset = 0;
    uint32_t length = 0;
};

// One member of a container. A member whose name the directory lacks, or whose range does not
// lie inside the container file, has no file reference (IsOpen false).
class BlockContainerMember {
public:
    BlockContainerMember() = default;
    BlockContainerMember(std::shared_ptr<CachedFileRef> file, uint32_t offset, uint32_t length)
        : m_file(std::move(file)), m_nOffset(offset), m_nLength(length) {}

    bool IsOpen() const { return m_file != nullptr; }
    const std::shared_ptr<CachedFileRef>& GetFileRef() const { return m_file; }
    uint32_t Offset() const { return m_nOffset; }
    uint32_t Length() const { return m_nLength; }
    // Binds the cursor to [offset + dataOffset + bufferOffset, + length) of the container.
    int32_t BindBuffer(CachePointer& cursor, uint32_t dataOffset, uint32_t bufferOffset,
                       uint32_t length) const;
    // With a bound cursor: copies its whole range (length unclipped). Without: copies up to
    // length bytes from the position, clipped to the member. The bytes copied, 0 on failure.
    uint32_t Read(CachePointer* cursor, void* destination, uint32_t length) const;
    // 0, or nonzero when the offset is at or past the member's end (or nothing is open).
    int32_t Seek(uint32_t offset);
    void CloseMember() { m_file.reset(); }
    // Marks the member's whole range of the container file in the usage map (a preload job on
    // the container's cache): 0, geoerr::Unknown for a job on another cache or a range the job
    // cannot take; 0 and nothing marked when nothing is open.
    int32_t MarkUsage(CPreloadJob& usageMap) const;
    // Hands [start, start + length) of the member, as container file bytes, to the collector
    // (FileCache::CopyRangeTo): 0 or its code; 0 for an empty range or nothing open, -4213 for
    // a range past the member's end.
    int32_t CollectRange(uint32_t start, uint32_t length, SpeedupIndex& collector) const;
    // True when the cache's speedup file holds a copy of the member's bytes at start.
    bool HasSpeedupCopy(uint32_t start) const;

private:
    std::shared_ptr<CachedFileRef> m_file;
    uint32_t m_nOffset = 0;
    uint32_t m_nLength = 0;
    uint32_t m_nPosition = 0;
};

class BlockContainer {
public:
    // Opens the file into the cache and reads its directory; File()->Slot() is -1 when the
    // file cannot be opened. A bad header or directory leaves the container without entries.
    BlockContainer(FileCache* cache, const std::string& path);

    const std::shared_ptr<CachedFileRef>& File() const { return m_file; }
    const std::vector<BlockContainerEntry>& Entries() const { return m_entries; }
    // The first entry whose name equals name without regard to ASCII case.
    BlockContainerMember OpenMember(const std::string& name) const;

private:
    void ReadDirectory();

    std::shared_ptr<CachedFileRef> m_file;
    std::vector<BlockContainerEntry> m_entries;
};

// Decodes a container directory from the container's first bytes (file header, header and
// directory): the entries, or none when the kind is not 'm', the header length not 24, the
// directory length 0 or not a multiple of 40, or the directory passes the bytes given.
std::vector<BlockContainerEntry> DecodeContainerDirectory(const uint8_t* bytes, size_t size);

// The handle of one open index file: a plain stream or a container member. A plain stream
// opened for reading with its path is pooled (see the head of this file).
class LocFileHandle {
public:
    explicit LocFileHandle(platform::base::StdioFile stream) : m_pStream(std::move(stream)) {}
    LocFileHandle(platform::base::StdioFile stream, std::string path);
    explicit LocFileHandle(BlockContainerMember member) : m_member(std::move(member)) {}
    ~LocFileHandle();
    LocFileHandle(const LocFileHandle&) = delete;
    LocFileHandle& operator=(const LocFileHandle&) = delete;

    // A pooled handle's stream is not looked at: the pool may be closing it on another thread.
    bool IsMember() const { return !m_bPooled && m_pStream == nullptr; }
    const BlockContainerMember& Member() const { return m_member; }
    // The file's size in bytes (a member's length); 0 when unknown.
    uint32_t Size() const;
    int32_t Seek(uint32_t offset);
    uint32_t Read(void* destination, uint32_t length);
    uint32_t Write(const void* source, uint32_t length);
    int32_t Flush();
    // Closes the stream (its result: a failed write-back is nonzero) or the member.
    int32_t Close();
    // A pooled handle whose stream is open now (for the tests).
    bool HoldsDescriptor() const;

private:
    friend struct LocReadStreamPool;
    // With m_streamLock held: the pooled stream, opened again when the pool closed it.
    bool EnsureStream();

    platform::base::StdioFile m_pStream;
    BlockContainerMember m_member;
    // Pooled read streams only.
    bool m_bPooled = false;
    bool m_bClosed = false; // closed by its owner: never opened again
    std::string m_path;
    uint32_t m_nSize = 0;
    uint64_t m_nPosition = 0;
    int64_t m_nStreamPosition = -1;  // where the open stream stands; -1 unknown
    mutable std::mutex m_streamLock; // the owner's reads against the pool's closing
    bool m_bInPool = false;          // guarded by the pool's lock
    std::list<LocFileHandle*>::iterator m_poolPosition; // guarded by the pool's lock
};

// The most read streams the pool keeps open at once (default 64, at least 1); a lower limit
// closes the streams above it at their next turn. The former limit.
size_t SetLocFileReadStreamLimit(size_t limit);
size_t LocFileReadStreamLimit();
// The pooled streams open now.
size_t LocFileOpenReadStreams();
// The reason LocFileLastOpenError gives for an open that found no descriptor left.
inline constexpr const char* kNoDescriptorsText = "cannot be opened: too many open files";
// The last failed open of an index file on this thread: "<path>: <reason>", empty when none;
// the reset empties it.
std::string LocFileLastOpenError();
// The first open of an index file (or of its block container) on this thread since the reset
// that failed although the file is there: for want of descriptors, of rights, of a slot of the
// map data file cache ("<path>: cannot be opened: too many open files"); empty when none did.
// A missing file is not one: optional index files may be missing.
std::string LocFileOpenRefusal();
// Empties both.
void ResetLocFileLastOpenError();
// The first index file on this thread since the reset that was refused because its own
// structure (its lengths, its record length, its version, a record that points outside what
// the files hold) shows damage: "<path>: <reason>", empty when none was; logged once. A
// database open resets it first and is refused by that text when it is set; a search resets
// it first and fails with it (LocatingEngine.h). NoteLocFileFailure notes a text as it
// stands: a search that needed a data set refused at open fails with that refusal.
void NoteLocFileDamage(const std::string& path, const std::string& reason);
void NoteLocFileFailure(const std::string& text);
std::string LocFileFirstDamage();
void ResetLocFileDamage();

// Test seam: from the nth open of an index file on (1 the next one), every open fails with the
// error given, as when the process has no descriptor left; 0 ends that. No shipped caller.
struct LocFileAccessSeam {
    static void FailOpensFrom(int32_t n, int error);
};

// The container path of an index file path ("D/N.blk"), empty when the path has no folder.
std::string ContainerPathOf(const std::string& path);

// Opens for reading ("rb") or for update ("r+b"); plain skips the container.
std::unique_ptr<LocFileHandle> LocFileOpenRead(const std::string& path, bool plain);
std::unique_ptr<LocFileHandle> LocFileOpenUpdate(const std::string& path, bool plain);
// "w+b" when plain or when the folder has no container; containers are never written.
std::unique_ptr<LocFileHandle> LocFileCreate(const std::string& path, bool plain);

// The cache that containers are read through: the data access manager's (borrowed). Null, the
// default, makes the layer use a cache of its own. Setting another cache drops the containers
// that the process-wide cache holds through the former one, so that no later open is served one
// of them; a container that an open file still reads lives on until that file closes, so the
// former cache must outlive the files opened through it, and may go once they are closed.
void SetLocContainerFileCache(FileCache* cache);
// Makes the process-wide cache of open containers now if it is not made yet. An object of
// static storage duration that calls this in its constructor is destroyed before that cache, so
// that its destructor can still drop the containers read through its own file cache.
void MakeLocContainerCache();
// The open container of the path, from the process-wide cache or newly opened into it; null
// when the file cannot be opened.
std::shared_ptr<BlockContainer> OpenBlockContainer(const std::string& path);
// Drops the containers that only the cache still holds; the number dropped.
int32_t ReleaseUnusedContainers();
// Empties the cache; a container still read by an open file lives on until that file closes.
// The number dropped.
int32_t ReleaseAllContainers();
