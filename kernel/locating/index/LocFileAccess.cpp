/*
 * Opens index files either as members of a block container, read through a FileCache, or as stdio
 * streams, and serves both through LocFileHandle. Unless the caller asks for a plain file, an open
 * first tries the container named after the file's folder. Streams opened for reading are pooled:
 * idle ones are closed past a limit or when descriptors run out, and open again at their next
 * read. Opened containers are shared through one registry behind a mutex. The reasons for failed
 * opens and the first damage are kept per thread, so they must be asked for on the thread that did
 * the work.
 */
#include "kernel/locating/index/LocFileAccess.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <map>
#include <mutex>
#include <new>

#include "common/log/LogClient.h"
#include "common/text/WideString.h"
#include "kernel/geoaccess/GeoAccessError.h"
#include "kernel/geoaccess/cache/CachePointer.h"
#include "kernel/geoaccess/cache/FileCache.h"
#include "kernel/geoaccess/cache/PreloadJob.h"
#include "kernel/locating/index/LocFileFormat.h"
#include "kernel/locating/index/LocatingError.h"
#include "platform/base/Environment.h"
#include "platform/fs/NativePath.h"

namespace {

// Little-endian, read byte by byte, so p needs no alignment; the bytes 34 12 (hex) give 0x1234.
// The caller has checked that two bytes are there.
uint16_t U16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
// Each byte is widened before its shift: as a plain int, a top byte of 0x80 or more would be
// shifted into the sign bit.
uint32_t U32(const uint8_t* p) {
    return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}

// Folds ASCII letters only and ignores the locale; bytes of multi-byte UTF-8 characters must match
// exactly.
bool EqualNoCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]);
        unsigned char y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z') {
            x = static_cast<unsigned char>(x + 32);
        }
        if (y >= 'A' && y <= 'Z') {
            y = static_cast<unsigned char>(y + 32);
        }
        if (x != y) {
            return false;
        }
    }
    return true;
}

// The order of the fields matters: members are destroyed in reverse, so the containers in open
// give up their files while the layer's own cache still exists.
struct ContainerRegistry {
    std::mutex lock;
    FileCache* borrowed = nullptr;                               // guarded by lock
    std::unique_ptr<FileCache> own;                              // guarded by lock
    std::map<std::string, std::shared_ptr<BlockContainer>> open; // guarded by lock

    // Call with lock held. A borrowed cache goes first; the own one is made at the first need
    // without a borrowed one, and stays from then on.
    FileCache* Cache() {
        if (borrowed != nullptr) {
            return borrowed;
        }
        if (!own) {
            own = std::make_unique<FileCache>();
        }
        return own.get();
    }
};

ContainerRegistry& Registry() {
    static ContainerRegistry registry;
    return registry;
}

// Takes both kinds of slash on every platform; npos when the path has no folder part.
size_t LastSeparator(const std::string& path) {
    return path.find_last_of("/\\");
}

// In order: the reason of the latest failed open, the first reason other than a missing file, and
// the first damage. The first two go with ResetLocFileLastOpenError, the third with
// ResetLocFileDamage.
thread_local std::string t_lastOpenError;
thread_local std::string t_openRefusal;
thread_local std::string t_firstDamage;

// EMFILE is the limit of the process, ENFILE that of the system; giving up a stream of our own can
// help with either.
bool OutOfDescriptors(int error) {
    return error == EMFILE || error == ENFILE;
}

// Remembers why the file did not open; running out of descriptors is logged as well, since the
// search that needed the file then fails.
void NoteOpenError(const std::string& path, int error) {
    t_lastOpenError =
        path + ": " +
        (OutOfDescriptors(error) ? std::string(kNoDescriptorsText)
                                 : "cannot be opened: " + platform::base::SystemErrorText(error));
    if (OutOfDescriptors(error)) {
        LogFormat("ZudoradaZev", loglevel::Error, "%s", t_lastOpenError.c_str());
    }
    // A missing file or folder is no refusal. Of the other errors the first one stays, so that
    // later failures do not hide the cause.
    if (error != ENOENT && error != ENOTDIR && t_openRefusal.empty()) {
        t_openRefusal = t_lastOpenError;
    }
}

// A block container that is there but did not open (the file cache says why).
void NoteContainerRefusal() {
    t_lastOpenError = FileCache::LastOpenFailure();
    LogFormat("ZudoradaZev", loglevel::Error, "%s", t_lastOpenError.c_str());
    if (t_openRefusal.empty()) {
        t_openRefusal = t_lastOpenError;
    }
}

// The seam's opens to go before they fail (0: none fails) and the error they fail with.
std::atomic<int32_t> g_opensBeforeFailure{0};
std::atomic<int> g_failureError{0};

platform::base::StdioFile OpenNativeStream(const std::string& path, const char* mode) {
    if (g_opensBeforeFailure.load(std::memory_order_relaxed) > 0 &&
        g_opensBeforeFailure.fetch_sub(1) == 1) {
        // With a count of 3 two opens go through, and the third takes the count from 1 to 0 and
        // fails. Putting back 1 makes the following opens fail too.
        g_opensBeforeFailure.store(1);
        errno = g_failureError.load();
        return nullptr;
    }
    return platform::base::OpenStdioFile(platform::fs::NativePath(path).c_str(), mode);
}

// The default for keep stands here alone; the definition below the pool may not repeat it.
platform::base::StdioFile OpenStream(const std::string& path, const char* mode,
                                     const LocFileHandle* keep = nullptr);

} // namespace

// The open read streams, most recently read first. Built in place and never destroyed:
// handles may close after the static objects of the process have gone (and a module unloaded
// with none open leaves nothing allocated behind).
struct LocReadStreamPool {
    // Lock order: a read holds its handle's m_streamLock and then takes this lock. Code that holds
    // this lock may therefore only try a handle's lock; waiting for it could deadlock.
    std::mutex lock;
    std::list<LocFileHandle*> open; // guarded by lock
    size_t limit = 64;              // guarded by lock

    static LocReadStreamPool& Instance() {
        alignas(LocReadStreamPool) static unsigned char storage[sizeof(LocReadStreamPool)];
        // NOLINTNEXTLINE(*-owning-memory): never destroyed
        static LocReadStreamPool* const pool = ::new (storage) LocReadStreamPool();
        return *pool;
    }

    // With lock held: closes the stream of the least recently read idle handle other than
    // keep; false when none could be closed.
    bool CloseOne(const LocFileHandle* keep) {
        // The back of the list is the least recently read, so the walk goes from the end to the
        // front.
        for (auto it = open.end(); it != open.begin();) {
            --it;
            LocFileHandle* victim = *it;
            // keep is compared first because the calling thread may already hold its m_streamLock,
            // and trying a std::mutex one owns is undefined. A lock that cannot be had means the
            // handle is in use, so its stream stays.
            if (victim == keep || !victim->m_streamLock.try_lock()) {
                continue;
            }
            // Only the stream goes. The handle keeps m_nPosition, so its next read opens the file
            // again and continues at the same offset.
            victim->m_pStream.reset();
            victim->m_nStreamPosition = -1;
            victim->m_bInPool = false;
            open.erase(it);
            victim->m_streamLock.unlock();
            return true;
        }
        return false;
    }

    // With lock held: enters the handle as the most recent, closing others past the limit.
    void Enter(LocFileHandle* handle) {
        // splice moves the list node without allocating, and m_poolPosition stays valid.
        if (handle->m_bInPool) {
            open.splice(open.begin(), open, handle->m_poolPosition);
        } else {
            open.push_front(handle);
            handle->m_poolPosition = open.begin();
            handle->m_bInPool = true;
        }
        // The handle just entered is exempt. When the others are all busy, CloseOne gives false
        // and the pool stays above its limit until a later call finds an idle stream.
        while (open.size() > limit && CloseOne(handle)) {
        }
    }

    // Call with lock held. Does nothing for a handle whose stream CloseOne has already taken out.
    void Leave(LocFileHandle* handle) {
        if (handle->m_bInPool) {
            open.erase(handle->m_poolPosition);
            handle->m_bInPool = false;
        }
    }
};

namespace {

// An open that finds no descriptor left frees the pool's idle streams one by one and tries
// again; keep is the handle that opens (its own stream is not one to close).
platform::base::StdioFile OpenStream(const std::string& path, const char* mode,
                                     const LocFileHandle* keep) {
    for (;;) {
        platform::base::StdioFile stream = OpenNativeStream(path, mode);
        if (stream != nullptr) {
            return stream;
        }
        // Saved at once, since the calls that follow may change errno.
        const int error = errno;
        if (OutOfDescriptors(error)) {
            LocReadStreamPool& pool = LocReadStreamPool::Instance();
            std::lock_guard<std::mutex> hold(pool.lock);
            // One stream is given up for each new try, and the loop ends in failure once no idle
            // one is left.
            if (pool.CloseOne(keep)) {
                continue;
            }
        }
        NoteOpenError(path, error);
        // Logging may have changed errno; the caller gets the error of the open itself.
        errno = error;
        return nullptr;
    }
}

// A container that opens decides alone: if it lacks the member, the result is a handle over an
// empty member, not null, and a file of that name in the folder is not tried. Without a container,
// or with plain set, the file itself is opened.
std::unique_ptr<LocFileHandle> OpenIndexFile(const std::string& path, bool plain,
                                             const char* mode) {
    if (!plain) {
        const std::string container = ContainerPathOf(path);
        if (!container.empty()) {
            if (auto opened = OpenBlockContainer(container)) {
                return std::make_unique<LocFileHandle>(
                    opened->OpenMember(path.substr(LastSeparator(path) + 1)));
            }
            // The index files of a container that cannot be opened are not beside it either.
            if (FileCache::LastOpenError() == geoerr::CannotOpenFile) {
                NoteContainerRefusal();
                return nullptr;
            }
        }
    }
    platform::base::StdioFile stream = OpenStream(path, mode);
    if (stream == nullptr) {
        return nullptr;
    }
    // Only read streams get the path and with it a place in the pool, as they can be opened again
    // at any time. An update stream stays open until its handle closes.
    if (std::strcmp(mode, "rb") == 0) {
        return std::make_unique<LocFileHandle>(std::move(stream), path);
    }
    return std::make_unique<LocFileHandle>(std::move(stream));
}

} // namespace

// A failed open leaves the slot negative, which users must check. A negative size from the cache
// counts as 0.
CachedFileRef::CachedFileRef(FileCache* cache, const std::string& path) : m_pCache(cache) {
    m_nSlot = cache->OpenFile(WideString::FromUtf8(path.c_str()), true);
    if (m_nSlot >= 0) {
        const int32_t size = cache->GetFileSize(m_nSlot);
        m_nSize = size > 0 ? static_cast<uint32_t>(size) : 0;
    }
}

// The file is closed in the cache that opened it, so that cache must outlive every reference to
// the file.
CachedFileRef::~CachedFileRef() {
    if (m_nSlot >= 0) {
        m_pCache->CloseFile(m_nSlot);
    }
}

// Turns a range within the member into positions of the container file. For a member at 1000 with
// length 500, offsets 100 and 64 and length 32 give 1164 to 1196, end exclusive, which lies within
// 1500. A range past the member's end, or beyond the cache's signed 32-bit positions, gives -1 and
// leaves the cursor alone.
int32_t BlockContainerMember::BindBuffer(CachePointer& cursor, uint32_t dataOffset,
                                         uint32_t bufferOffset, uint32_t length) const {
    if (!IsOpen()) {
        return -1;
    }
    const uint64_t start = uint64_t{m_nOffset} + dataOffset + bufferOffset;
    const uint64_t end = start + length;
    if (end > uint64_t{m_nOffset} + m_nLength || end > uint64_t{INT32_MAX}) {
        return -1;
    }
    return cursor.Initialize(m_file->Cache(), m_file->Slot(), static_cast<int32_t>(start),
                             static_cast<int32_t>(end));
}

// Without a cursor it reads at m_nPosition, cut at the member's end, and does not advance: the
// caller must Seek before reading the next piece. With a cursor the cursor's own size replaces
// length, so destination must have room for that many bytes.
uint32_t BlockContainerMember::Read(CachePointer* cursor, void* destination,
                                    uint32_t length) const {
    if (!IsOpen()) {
        return 0;
    }
    CachePointer temporary;
    CachePointer* used = cursor;
    if (used == nullptr) {
        if (m_nPosition >= m_nLength) {
            return 0;
        }
        length = std::min(length, m_nLength - m_nPosition);
        const uint64_t start = uint64_t{m_nOffset} + m_nPosition;
        if (start + length > uint64_t{INT32_MAX} ||
            temporary.Initialize(m_file->Cache(), m_file->Slot(), static_cast<int32_t>(start),
                                 static_cast<int32_t>(start + length)) != 0) {
            return 0;
        }
        used = &temporary;
    } else {
        length = static_cast<uint32_t>(std::max(0, used->Size()));
    }
    std::byte* address = nullptr;
    if (length == 0 || used->Lock(address) != 0) {
        return 0;
    }
    // A range cut at the end of the container file is a damaged member: nothing is read.
    const bool whole = static_cast<uint32_t>(used->Granted()) >= length;
    if (whole) {
        std::memcpy(destination, address, length);
    }
    // The copy must come before this, as the address is good only while the cursor is locked. A
    // failed unlock counts as a failed read, although the bytes were copied.
    const bool unlocked = used->Unlock() == 0;
    if (used == &temporary) {
        temporary.Uninitialize();
    }
    return whole && unlocked ? length : 0;
}

// The position is stored even when it lies at or past the end; the result is then 1 and the next
// read gives 0 bytes.
int32_t BlockContainerMember::Seek(uint32_t offset) {
    if (!IsOpen()) {
        return 0;
    }
    m_nPosition = offset;
    return offset >= m_nLength ? 1 : 0;
}

int32_t BlockContainerMember::MarkUsage(CPreloadJob& usageMap) const {
    if (!IsOpen() || m_nLength == 0) {
        return 0;
    }
    const uint64_t end = uint64_t{m_nOffset} + m_nLength;
    // A slot number means something only to the cache that gave it, so a job working on another
    // cache is turned down.
    if (usageMap.Cache() != m_file->Cache() || end > uint64_t{INT32_MAX}) {
        return geoerr::Unknown;
    }
    return usageMap.AddAndMark(m_file->Slot(), static_cast<int32_t>(m_nOffset),
                               static_cast<int32_t>(end));
}

int32_t BlockContainerMember::CollectRange(uint32_t start, uint32_t length,
                                           SpeedupIndex& collector) const {
    if (!IsOpen() || length == 0) {
        return 0;
    }
    // Summed in 64 bits: in 32 bits a start of 0xFFFFFFF0 with a length of 0x20 would wrap to 0x10
    // and pass.
    if (uint64_t{start} + length > m_nLength) {
        return locerr::BadBufferIndex;
    }
    const uint64_t first = uint64_t{m_nOffset} + start;
    if (first + length > uint64_t{INT32_MAX}) {
        return locerr::BadBufferIndex;
    }
    return m_file->Cache()->CopyRangeTo(m_file->Slot(), static_cast<int32_t>(first),
                                        static_cast<int32_t>(length), collector);
}

// Asks about the single position start, not about a range following it.
bool BlockContainerMember::HasSpeedupCopy(uint32_t start) const {
    if (!IsOpen() || start >= m_nLength) {
        return false;
    }
    const uint64_t first = uint64_t{m_nOffset} + start;
    return first <= uint64_t{INT32_MAX} &&
           m_file->Cache()->HasSpeedupCopy(m_file->Slot(), static_cast<int32_t>(first));
}

// A header or directory of the wrong shape gives an empty list, never a partial one. The size is
// compared first, so no header field is read beyond the buffer.
std::vector<BlockContainerEntry> DecodeContainerDirectory(const uint8_t* bytes, size_t size) {
    std::vector<BlockContainerEntry> entries;
    if (size < locfile::kDirectoryOffset || bytes[locfile::kOffsetKind] != locfile::kKindMixed ||
        U16(bytes + locfile::kOffsetHeaderLength) != locfile::kHeaderSize) {
        return entries;
    }
    const uint32_t length = U16(bytes + locfile::kOffsetExtensionLength);
    if (length == 0 || length % locfile::kDirectoryEntrySize != 0 ||
        size < locfile::kDirectoryOffset + length) {
        return entries;
    }
    const uint8_t* entry = bytes + locfile::kDirectoryOffset;
    for (uint32_t i = 0; i < length / locfile::kDirectoryEntrySize;
         ++i, entry += locfile::kDirectoryEntrySize) {
        // A name that fills its field has no terminating zero, so the search stops at the field's
        // end and the whole field is the name.
        const void* end = std::memchr(entry, 0, locfile::kDirectoryNameSize);
        const size_t nameLength =
            end == nullptr ? locfile::kDirectoryNameSize : static_cast<const uint8_t*>(end) - entry;
        entries.push_back({std::string(reinterpret_cast<const char*>(entry), nameLength),
                           U32(entry + locfile::kDirectoryNameSize),
                           U32(entry + locfile::kDirectoryNameSize + 4)});
    }
    return entries;
}

// A file that does not open leaves a negative slot; one that opens with an unusable directory
// gives a container without members.
BlockContainer::BlockContainer(FileCache* cache, const std::string& path)
    : m_file(std::make_shared<CachedFileRef>(cache, path)) {
    if (m_file->Slot() >= 0) {
        ReadDirectory();
    }
}

// Reads in two steps: the fixed header tells how long the directory is, and the directory follows
// once that length has passed the checks.
void BlockContainer::ReadDirectory() {
    FileCache* cache = m_file->Cache();
    std::vector<uint8_t> head(locfile::kDirectoryOffset);
    if (m_file->Size() < head.size() ||
        cache->ReadBytes(m_file->Slot(), head.data(), 0, static_cast<int32_t>(head.size())) != 0) {
        return;
    }
    // Checked before the second read, so that the buffer grows, and bytes are asked for, only as
    // far as the file reaches.
    const uint32_t length = U16(head.data() + locfile::kOffsetExtensionLength);
    if (head[locfile::kOffsetKind] != locfile::kKindMixed ||
        U16(head.data() + locfile::kOffsetHeaderLength) != locfile::kHeaderSize || length == 0 ||
        length % locfile::kDirectoryEntrySize != 0 ||
        m_file->Size() < locfile::kDirectoryOffset + length) {
        return;
    }
    head.resize(locfile::kDirectoryOffset + length);
    if (cache->ReadBytes(m_file->Slot(), head.data() + locfile::kDirectoryOffset,
                         static_cast<int32_t>(locfile::kDirectoryOffset),
                         static_cast<int32_t>(length)) != 0) {
        return;
    }
    m_entries = DecodeContainerDirectory(head.data(), head.size());
}

// The first entry whose name matches without regard to ASCII case wins. The member shares m_file,
// so the container's file stays open while a member exists, even after the container itself is
// gone.
BlockContainerMember BlockContainer::OpenMember(const std::string& name) const {
    for (const BlockContainerEntry& entry : m_entries) {
        if (EqualNoCase(entry.name, name)) {
            // A range outside the container file is not served at all.
            if (uint64_t{entry.offset} + entry.length > m_file->Size()) {
                return {};
            }
            return {m_file, entry.offset, entry.length};
        }
    }
    return {};
}

// Takes over an open stream, which must not be null, and measures it once: a file that grows later
// keeps its first size, and one too large for 32 bits counts as 0. The pool stores this object's
// address, so the handle must not move while it is in the pool.
LocFileHandle::LocFileHandle(platform::base::StdioFile stream, std::string path)
    : m_pStream(std::move(stream)), m_bPooled(true), m_path(std::move(path)) {
    std::FILE* file = m_pStream.get();
    if (std::fseek(file, 0, SEEK_END) == 0) {
        const long size = std::ftell(file);
        m_nSize = size < 0 || size > long{UINT32_MAX} ? 0 : static_cast<uint32_t>(size);
    }
    // -1 stands for an unknown stream position and forces a seek before the next read.
    m_nStreamPosition = std::fseek(file, 0, SEEK_SET) == 0 ? 0 : -1;
    LocReadStreamPool& pool = LocReadStreamPool::Instance();
    std::lock_guard<std::mutex> hold(pool.lock);
    pool.Enter(this);
}

LocFileHandle::~LocFileHandle() {
    Close();
}

// Call with m_streamLock held, as Read does; otherwise the pool could close the stream between
// this check and its use.
bool LocFileHandle::EnsureStream() {
    if (m_bClosed) {
        return false;
    }
    LocReadStreamPool& pool = LocReadStreamPool::Instance();
    if (m_pStream == nullptr) {
        m_pStream = OpenStream(m_path, "rb", this);
        if (m_pStream == nullptr) {
            return false;
        }
        m_nStreamPosition = 0;
    }
    // Taken only after the open: OpenStream locks the pool itself when descriptors run out, and a
    // std::mutex cannot be locked twice. Entering again at each read keeps the list in order of
    // use.
    std::lock_guard<std::mutex> hold(pool.lock);
    pool.Enter(this);
    return true;
}

// Another thread's CloseOne may reset the stream at any time, hence the lock.
bool LocFileHandle::HoldsDescriptor() const {
    std::lock_guard<std::mutex> hold(m_streamLock);
    return m_pStream != nullptr;
}

uint32_t LocFileHandle::Size() const {
    if (m_bPooled) {
        return m_nSize;
    }
    if (!IsMember()) {
        // The size of an update stream can change, so it is measured at each call and the position
        // put back afterwards.
        const long here = std::ftell(m_pStream.get());
        if (here < 0 || std::fseek(m_pStream.get(), 0, SEEK_END) != 0) {
            return 0;
        }
        const long size = std::ftell(m_pStream.get());
        std::fseek(m_pStream.get(), here, SEEK_SET);
        return size < 0 || size > long{UINT32_MAX} ? 0 : static_cast<uint32_t>(size);
    }
    return m_member.Length();
}

// The result depends on the kind of handle: a pooled one accepts any offset while open, a member
// gives 1 at or past its end, and other streams give what fseek gives.
int32_t LocFileHandle::Seek(uint32_t offset) {
    if (m_bPooled) {
        // The stream moves at the next read, which may have to open it again.
        m_nPosition = offset;
        return m_bClosed ? EOF : 0;
    }
    if (IsMember()) {
        return m_member.Seek(offset);
    }
    return std::fseek(m_pStream.get(), static_cast<long>(offset), SEEK_SET);
}

uint32_t LocFileHandle::Read(void* destination, uint32_t length) {
    if (m_bPooled) {
        std::lock_guard<std::mutex> hold(m_streamLock);
        if (!EnsureStream()) {
            return 0;
        }
        // Reads that follow one another skip the seek. One is needed after Seek, after the stream
        // was reopened at 0, and after a failed or short read.
        if (m_nStreamPosition != static_cast<int64_t>(m_nPosition)) {
            if (m_nPosition > uint64_t{LONG_MAX} ||
                std::fseek(m_pStream.get(), static_cast<long>(m_nPosition), SEEK_SET) != 0) {
                m_nStreamPosition = -1;
                return 0;
            }
        }
        const size_t read = std::fread(destination, 1, length, m_pStream.get());
        m_nPosition += read;
        // After a short read the stream's position counts as unknown. Asked for 50 bytes at 100
        // and given 20, the handle stands at 120 with -1 here, so the next read seeks to 120,
        // which also clears the end-of-file state.
        m_nStreamPosition = read == length ? static_cast<int64_t>(m_nPosition) : -1;
        return static_cast<uint32_t>(read);
    }
    if (IsMember()) {
        return m_member.Read(nullptr, destination, length);
    }
    return static_cast<uint32_t>(std::fread(destination, 1, length, m_pStream.get()));
}

// Members and pooled read streams take no data; 0 bytes written tells the caller so.
uint32_t LocFileHandle::Write(const void* source, uint32_t length) {
    if (IsMember() || m_bPooled) {
        return 0;
    }
    return static_cast<uint32_t>(std::fwrite(source, 1, length, m_pStream.get()));
}

int32_t LocFileHandle::Flush() {
    return IsMember() || m_bPooled ? 0 : std::fflush(m_pStream.get());
}

int32_t LocFileHandle::Close() {
    if (m_bPooled) {
        {
            // The pool is left, and its lock released, before the stream lock is waited for.
            // Holding both in this order would go against the order used by Read.
            LocReadStreamPool& pool = LocReadStreamPool::Instance();
            std::lock_guard<std::mutex> hold(pool.lock);
            pool.Leave(this);
        }
        std::lock_guard<std::mutex> hold(m_streamLock);
        // Keeps EnsureStream from opening the file again for a later read.
        m_bClosed = true;
        m_pStream.reset();
        return 0;
    }
    if (m_pStream != nullptr) {
        // A failed close is passed on here because written data may still be in the stream's
        // buffer until then.
        return platform::base::CloseStdioFile(m_pStream) ? 0 : EOF;
    }
    m_member.CloseMember();
    return 0;
}

// Gives back the former limit so that a caller can restore it. 0 is raised to 1, and idle streams
// above the new limit close at once; busy ones stay open for now.
size_t SetLocFileReadStreamLimit(size_t limit) {
    LocReadStreamPool& pool = LocReadStreamPool::Instance();
    std::lock_guard<std::mutex> hold(pool.lock);
    const size_t former = pool.limit;
    pool.limit = std::max<size_t>(limit, 1);
    while (pool.open.size() > pool.limit && pool.CloseOne(nullptr)) {
    }
    return former;
}

size_t LocFileReadStreamLimit() {
    LocReadStreamPool& pool = LocReadStreamPool::Instance();
    std::lock_guard<std::mutex> hold(pool.lock);
    return pool.limit;
}

size_t LocFileOpenReadStreams() {
    LocReadStreamPool& pool = LocReadStreamPool::Instance();
    std::lock_guard<std::mutex> hold(pool.lock);
    return pool.open.size();
}

std::string LocFileLastOpenError() {
    return t_lastOpenError;
}

std::string LocFileOpenRefusal() {
    return t_openRefusal;
}

void ResetLocFileLastOpenError() {
    t_lastOpenError.clear();
    t_openRefusal.clear();
}

void NoteLocFileDamage(const std::string& path, const std::string& reason) {
    if (t_firstDamage.empty()) {
        NoteLocFileFailure(path + ": " + reason);
    }
}

// Keeps and logs the first text only. Later ones on the same thread are dropped until
// ResetLocFileDamage, so one bad file does not fill the log.
void NoteLocFileFailure(const std::string& text) {
    if (t_firstDamage.empty()) {
        t_firstDamage = text;
        LogFormat("ZudoradaZev", loglevel::Error, "%s", t_firstDamage.c_str());
    }
}

std::string LocFileFirstDamage() {
    return t_firstDamage;
}

void ResetLocFileDamage() {
    t_firstDamage.clear();
}

void LocFileAccessSeam::FailOpensFrom(int32_t n, int error) {
    // The error is stored before the count, so an open that sees the new count also finds its
    // error. A count of 0 or less switches the failures off.
    g_failureError.store(error);
    g_opensBeforeFailure.store(std::max(n, 0));
}

// The container lies inside the folder and bears its name without the extension:
// "maps/town.idx/names.dat" gives "maps/town.idx/town.blk". The result is empty, meaning no
// container, for a path without a folder, a file directly under the root, or a folder name with
// nothing before its last dot.
std::string ContainerPathOf(const std::string& path) {
    const size_t file = LastSeparator(path);
    if (file == std::string::npos || file == 0) {
        return {};
    }
    const std::string folder = path.substr(0, file);
    const size_t last = LastSeparator(folder);
    std::string name = last == std::string::npos ? folder : folder.substr(last + 1);
    const size_t dot = name.find_last_of('.');
    if (dot != std::string::npos) {
        name.resize(dot);
    }
    if (name.empty()) {
        return {};
    }
    return folder + "/" + name + ".blk";
}

std::unique_ptr<LocFileHandle> LocFileOpenRead(const std::string& path, bool plain) {
    return OpenIndexFile(path, plain, "rb");
}

std::unique_ptr<LocFileHandle> LocFileOpenUpdate(const std::string& path, bool plain) {
    return OpenIndexFile(path, plain, "r+b");
}

// Refuses with null when the folder's container opens, since a file made beside it would not be
// found by a later open that is not plain. Otherwise "w+b" empties a file that already exists.
std::unique_ptr<LocFileHandle> LocFileCreate(const std::string& path, bool plain) {
    if (!plain) {
        const std::string container = ContainerPathOf(path);
        if (!container.empty() && OpenBlockContainer(container)) {
            return nullptr;
        }
    }
    platform::base::StdioFile stream = OpenStream(path, "w+b");
    return stream == nullptr ? nullptr : std::make_unique<LocFileHandle>(std::move(stream));
}

// Call it with another cache or null before the borrowed cache is destroyed. Null leads new
// containers back to the layer's own cache.
void SetLocContainerFileCache(FileCache* cache) {
    ContainerRegistry& registry = Registry();
    std::lock_guard<std::mutex> hold(registry.lock);
    FileCache* const former = registry.borrowed;
    if (cache == former) {
        return;
    }
    registry.borrowed = cache;
    // The former cache may go once its files are closed: the registry keeps none of its
    // containers. Those of the layer's own cache stay valid as long as the registry.
    if (former != nullptr) {
        // This drops the registry's references only. A member still held elsewhere keeps its file
        // open in the former cache and must go before that cache does.
        std::erase_if(registry.open, [former](const auto& entry) {
            return entry.second->File()->Cache() == former;
        });
    }
}

// Builds the registry early, not a FileCache: static objects finished after this call are
// destroyed before the registry.
void MakeLocContainerCache() {
    Registry();
}

// The lock is held during the open, so two threads cannot open the same container twice. A
// container found here keeps the cache it was opened with, even if another has been set since.
std::shared_ptr<BlockContainer> OpenBlockContainer(const std::string& path) {
    ContainerRegistry& registry = Registry();
    const std::string key = platform::fs::NativePath(path);
    std::lock_guard<std::mutex> hold(registry.lock);
    if (auto found = registry.open.find(key); found != registry.open.end()) {
        return found->second;
    }
    auto container = std::make_shared<BlockContainer>(registry.Cache(), key);
    // A failure is not remembered; the next call tries the file again.
    if (container->File()->Slot() < 0) {
        return nullptr;
    }
    registry.open.emplace(key, container);
    return container;
}

int32_t ReleaseUnusedContainers() {
    ContainerRegistry& registry = Registry();
    std::lock_guard<std::mutex> hold(registry.lock);
    int32_t dropped = 0;
    for (auto it = registry.open.begin(); it != registry.open.end();) {
        // A count of 1 means that only the registry holds the container. No copy can appear
        // meanwhile, because OpenBlockContainer hands them out under the same lock. Members hold
        // the file and not the container, so they go on reading after the drop.
        if (it->second.use_count() == 1) {
            it = registry.open.erase(it);
            ++dropped;
        } else {
            ++it;
        }
    }
    return dropped;
}

// Drops containers still in use as well: their holders keep them alive, while the next open builds
// a new one. The result counts the registry's entries, not files closed.
int32_t ReleaseAllContainers() {
    ContainerRegistry& registry = Registry();
    std::lock_guard<std::mutex> hold(registry.lock);
    const auto dropped = static_cast<int32_t>(registry.open.size());
    registry.open.clear();
    return dropped;
}
