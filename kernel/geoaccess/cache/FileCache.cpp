#include "kernel/geoaccess/cache/FileCache.h"
#include "kernel/geoaccess/GeoAccessError.h"

#include "common/ini/IniDocument.h"
#include "common/log/LogClient.h"
#include "common/module/ModuleGlobals.h"
#include "kernel/geoaccess/cache/CachePointer.h"
#include "platform/fs/MappedRegion.h"
#include "platform/fs/NativePath.h"
#include "platform/fs/TextCodec.h"

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

namespace {

constexpr const char* kChannel = "GeoAccess";
constexpr const char* kLimitChannel = "FileCache";

// The clock hand, shared by every cache of the process.
std::atomic<int32_t> g_clockHand{0};

uint32_t GranularityMask() {
    static const uint32_t mask = static_cast<uint32_t>(platform::fs::MappingGranularity()) - 1;
    return mask;
}

uintptr_t ThisThread() {
    return static_cast<uintptr_t>(pthread_self());
}

std::string Utf8(const WideString& text) {
    return platform::fs::Utf16ToUtf8(std::u16string_view(text.CStr(), text.Length()));
}

void LogLine(int32_t level, const char* text) noexcept {
    LogText(kChannel, level, text);
}

// A line built from pieces: built only here, so that one that cannot be built for want of
// memory is dropped instead of throwing out of an operation half done, and only for a log
// that takes it.
template <typename Build> void LogLine(int32_t level, Build build) noexcept {
    if (LogIsEnabled() == 0) {
        return;
    }
    try {
        const std::string text = build();
        LogText(kChannel, level, text.c_str());
    } catch (const std::bad_alloc&) {
    }
}

// Why the calling thread's last open failed (FileCache::LastOpenError and LastOpenFailure).
struct OpenFailureNote {
    int32_t code = 0;
    std::string text;
};
thread_local OpenFailureNote t_openFailure;

void ClearOpenFailure() noexcept {
    t_openFailure.code = 0;
    t_openFailure.text.clear();
}

// Notes why an open of path failed. The first note of an open stands, but for a file that is
// there and cannot be opened, which outweighs a missing one (an archive looked for in place of a
// missing file may be there and refused).
void NoteOpenFailure(int32_t code, const WideString& path, const char* reason) noexcept {
    if (t_openFailure.code != 0 &&
        (code == geoerr::FileNotFound || t_openFailure.code != geoerr::FileNotFound)) {
        return;
    }
    t_openFailure.code = code;
    try {
        t_openFailure.text = Utf8(path) + ": " + reason;
    } catch (const std::bad_alloc&) {
        t_openFailure.text.clear();
    }
}

// The reason a file that is there did not open, from the last error its open left.
const char* OpenRefusalText(DWORD error) {
    switch (error) {
    case ERROR_TOO_MANY_OPEN_FILES:
        return "cannot be opened: too many open files";
    case ERROR_ACCESS_DENIED:
        return "cannot be opened: access denied";
    case 0:
        // The open succeeded and the mapping was refused.
        return "cannot be opened: it is empty or too large to be mapped";
    default:
        return "cannot be opened";
    }
}

} // namespace

FileCache::FileCache() : FileCache(WideString(u".\\KxCacheSettings.ini")) {}

FileCache::FileCache(const WideString& settingsPath) {
    LogFormat(kChannel, loglevel::Info, "Creating FileCache at Address %p",
              static_cast<void*>(this));
    PlatformContext context;
    PlatformContext::Get(context);
    m_bMultiThreaded = context.m_multiThreaded;
    m_lock.Initialize();
    ReadSettings(settingsPath);
}

void FileCache::ReadSettings(const WideString& settingsPath) {
    IniDocument settings;
    settings.Load(settingsPath);
    const AnsiString section("CACHE");
    int32_t exponent =
        settings.GetLongValue(AnsiString("PageSizeExp"), section, kDefaultPageSizeExp);
    if (exponent > 20 || exponent < 16) {
        LogFormat(kChannel, loglevel::Warning, "Pagesize %d is invalid, using default of %d\n",
                  exponent, kDefaultPageSizeExp);
        exponent = kDefaultPageSizeExp;
    }
    m_nPageSizeExp = static_cast<uint8_t>(exponent);
    LogFormat(kChannel, loglevel::Info, " - PageSizeExp   : %4d (%4d KB)", exponent,
              1 << (exponent - 10));

    const int32_t maxBuffers =
        settings.GetLongValue(AnsiString("MaxBuffers"), section, 1 << (30 - exponent));
    SetMaxBuffers(static_cast<uint32_t>(maxBuffers));
    LogFormat(kChannel, loglevel::Info, " - MaxBuffers    : %4d (%4d MB)", m_nMaxBuffers,
              m_nMaxBuffers >> (20 - exponent));
    const int32_t desired =
        settings.GetLongValue(AnsiString("DesiredBuffers"), section, 3 << (27 - exponent));
    SetDesiredBuffers(static_cast<uint32_t>(desired));
    LogFormat(kChannel, loglevel::Info, " - DesiredBuffers: %4d (%4d MB)", m_nDesiredBuffers,
              m_nDesiredBuffers >> (20 - exponent));
}

FileCache::~FileCache() {
    for (int32_t slot = 0; slot < kFileSlots; ++slot) {
        if (m_files[slot].m_bInUse) {
            m_files[slot].m_nOpenCount = 1;
            CloseLocked(slot);
        }
    }
    for (int32_t index = 0; index < kBufferSlots; ++index) {
        BufferSlot& slot = m_buffers[index];
        if (slot.m_pOwner != nullptr || slot.m_view.Mapped()) {
            LogFormat(kChannel, loglevel::Error, "Buffer %d was open though its file is closed",
                      index);
        }
        slot.m_view.Release();
        slot.m_pData = nullptr;
        slot.m_pOwner = nullptr;
        slot.m_nOffset = -1;
        slot.m_nLength = 0;
        slot.m_state.store(0, std::memory_order_relaxed);
    }
    m_lock.Delete();
}

void FileCache::EnterLock() {
    if (!m_bMultiThreaded) {
        return;
    }
    m_lock.Enter();
    if (m_nExclusiveDepth++ > 0) {
        return;
    }
    m_nExclusiveOwner.store(ThisThread(), std::memory_order_relaxed);
    // Readers count themselves in before they look at the flag, and the flag is set before the
    // counts are read: either a reader sees the flag and steps back, or it is seen here and
    // waited for. Readers stay inside for a few table reads only.
    m_bExclusive.store(true, std::memory_order_seq_cst);
    for (ReaderCount& count : m_readers) {
        while (count.m_nReaders.load(std::memory_order_seq_cst) != 0) {
            std::this_thread::yield();
        }
    }
}

void FileCache::LeaveLock() {
    if (!m_bMultiThreaded) {
        return;
    }
    if (--m_nExclusiveDepth == 0) {
        m_nExclusiveOwner.store(0, std::memory_order_relaxed);
        m_bExclusive.store(false, std::memory_order_release);
    }
    m_lock.Leave();
}

std::atomic<int32_t>* FileCache::EnterShared() {
    // The owner check reads a value only this thread ever sets to itself.
    if (!m_bMultiThreaded || m_nExclusiveOwner.load(std::memory_order_relaxed) == ThisThread()) {
        return nullptr;
    }
    // The reader count of the processor the thread runs on, so that threads on different
    // processors count themselves in on different cache lines. A thread that moves on keeps
    // the count it took (the guard remembers it).
    const int cpu = sched_getcpu();
    std::atomic<int32_t>& readers = m_readers[cpu < 0 ? 0 : cpu % kReaderStripes].m_nReaders;
    for (;;) {
        readers.fetch_add(1, std::memory_order_seq_cst);
        if (!m_bExclusive.load(std::memory_order_seq_cst)) {
            return &readers;
        }
        readers.fetch_sub(1, std::memory_order_release);
        // An exclusive holder is at work: wait for it on its lock, then try again.
        m_lock.Enter();
        m_lock.Leave();
    }
}

bool FileCache::SetPageSizeExp(uint8_t exponent) {
    return SetPageSizeExpFrom(exponent, 16);
}

bool FileCache::SetPageSizeExpFrom(uint8_t exponent, uint8_t smallest) {
    Guard guard(*this);
    if (exponent < smallest || exponent > 20) {
        return false;
    }
    for (const FileData& file : m_files) {
        if (file.m_bInUse) {
            return false;
        }
    }
    m_nPageSizeExp = exponent;
    return true;
}

int32_t FileCache::SetMaxBuffers(uint32_t count) {
    Guard guard(*this);
    if (count > kUsableBuffers) {
        LogFormat(kLimitChannel, loglevel::Verbose,
                  "MaxBuffers %d exceed maximum Value of %d, choosing %d\n",
                  static_cast<int32_t>(count), kUsableBuffers, kUsableBuffers);
        count = kUsableBuffers;
    }
    // No buffer at all would leave the clock nothing to step through.
    m_nMaxBuffers = std::max<uint32_t>(count, 1);
    if (m_nDesiredBuffers > m_nMaxBuffers) {
        SetDesiredBuffers(m_nMaxBuffers);
    }
    return 0;
}

int32_t FileCache::SetDesiredBuffers(uint32_t count) {
    Guard guard(*this);
    if (count > m_nMaxBuffers) {
        LogFormat(kLimitChannel, loglevel::Verbose,
                  "DesiredBuffers %d exceed MaxBuffers of %d, choosing %d\n",
                  static_cast<int32_t>(count), m_nMaxBuffers, m_nMaxBuffers);
        count = m_nMaxBuffers;
    }
    m_nDesiredBuffers = std::max<uint32_t>(count, 1);
    // Views in slots at or above the limit are no cached pages any more: they go at their
    // next last unlock.
    for (uint32_t index = m_nDesiredBuffers; index < kUsableBuffers; ++index) {
        if (m_buffers[index].m_pOwner != nullptr) {
            m_buffers[index].m_state.fetch_or(BufferSlot::kDropAtUnlock, std::memory_order_acq_rel);
        }
    }
    return 0;
}

int32_t FileCache::GetStatistic(int32_t kind) {
    ReadGuard guard(*this);
    int32_t count = 0;
    switch (kind) {
    case kStatLockedSlots:
        for (int32_t i = 0, loaded = SlotsEverLoaded(); i < loaded; ++i) {
            count += m_buffers[i].LockCount() != 0 ? 1 : 0;
        }
        return count;
    case kStatMappedSlots:
        for (int32_t i = 0, loaded = SlotsEverLoaded(); i < loaded; ++i) {
            count += m_buffers[i].m_pOwner != nullptr ? 1 : 0;
        }
        return count;
    case kStatDesiredBuffers:
        return static_cast<int32_t>(m_nDesiredBuffers);
    case kStatMaxBuffers:
        return static_cast<int32_t>(m_nMaxBuffers);
    case kStatFilesInUse:
        for (const FileData& file : m_files) {
            count += file.m_bInUse ? 1 : 0;
        }
        return count;
    case kStatFileSlots:
        return kFileSlots;
    case kStatViewLoads:
        return m_nViewLoads.load(std::memory_order_relaxed);
    case kStatSpeedupReads:
        return m_nSpeedupReads.load(std::memory_order_relaxed);
    default:
        return -1;
    }
}

FileData* FileCache::SlotOf(int32_t fileId) {
    const int32_t slot = fileId & 0xFFFF;
    return slot < kFileSlots ? &m_files[slot] : nullptr;
}

bool FileCache::CheckSlot(int32_t fileId, int line) {
    if ((fileId & 0xFFFF) < kFileSlots) {
        return true;
    }
    LogFormat(kChannel, loglevel::Always,
              R"(FileSlot %d is invalid in File ..\src\geoaccess\FileCache(%d))", fileId, line);
    return false;
}

WideString FileCache::OnDiskPath(const WideString& path) {
    const std::string native =
        platform::fs::NativePath(std::u16string_view(path.CStr(), path.Length()));
    return WideString(platform::fs::Utf8ToUtf16(native).c_str());
}

int32_t FileCache::FindOpenSlot(const WideString& resolved) const {
    for (int32_t slot = 0; slot < kFileSlots; ++slot) {
        if (m_files[slot].m_bInUse && m_files[slot].m_resolved == resolved) {
            return slot;
        }
    }
    return -1;
}

int32_t FileCache::OpenFile(const WideString& path, bool readOnly) {
    Guard guard(*this);
    return OpenLocked(path, readOnly, false);
}

int32_t FileCache::LastOpenError() {
    return t_openFailure.code;
}

std::string FileCache::LastOpenFailure() {
    return t_openFailure.text;
}

int32_t FileCache::OpenLocked(const WideString& path, bool readOnly, bool creating) {
    ClearOpenFailure();
    LogLine(300, [&] {
        return "Opening File " + Utf8(path) + " for " + (readOnly ? "reading" : "writing");
    });
    if (std::shared_ptr<std::vector<std::byte>> memory = MemoryFile(path)) {
        const int32_t open = FindOpenSlot(path);
        return open >= 0 ? ShareSlot(open, path, readOnly)
                         : OpenFromMemory(path, std::move(memory), readOnly);
    }
    const WideString resolved = OnDiskPath(path);
    if (!creating &&
        std::find(m_creating.begin(), m_creating.end(), resolved) != m_creating.end()) {
        // Mapping it now would map a file that is being truncated.
        LogLine(30, [&] {
            return "File " + Utf8(path) + " is being created and cannot be opened yet.";
        });
        NoteOpenFailure(geoerr::CannotOpenFile, path, "cannot be opened: it is being created");
        return -1;
    }
    const int32_t open = FindOpenSlot(resolved);
    if (open >= 0) {
        return ShareSlot(open, path, readOnly);
    }
    const int32_t slot = OpenFromDisk(path, readOnly, &resolved);
    if (slot >= 0) {
        LogLine(300, "  File successfully opened from disk.");
        return slot;
    }
    if (slot == -2) {
        return -1;
    }
    if (!readOnly) {
        LogLine(30, [&] { return "File not found for writing: " + Utf8(path); });
        LogLine(30, "Hint: Files in Archives are always read-only");
        return -1;
    }
    const int32_t result = OpenFromArchives(path);
    LogLine(300, [&] { return "  Slot is " + std::to_string(result); });
    if (result >= 0) {
        ClearOpenFailure();
    }
    return result;
}

int32_t FileCache::ShareSlot(int32_t open, const WideString& path, bool readOnly) {
    FileData& file = m_files[open];
    ++file.m_nOpenCount;
    if (!readOnly && file.m_bReadOnly) {
        LogLine(30, [&] { return "File " + Utf8(path) + "found in Cache, but is not writable."; });
        NoteOpenFailure(geoerr::CannotModify, path,
                        "cannot be opened for writing: it is open for reading");
        --file.m_nOpenCount;
        return -1;
    }
    LogLine(300, "  File found in Cache.");
    return open;
}

int32_t FileCache::FreeFileSlot(const WideString& path) {
    for (int32_t slot = 0; slot < kFileSlots; ++slot) {
        if (!m_files[slot].m_bInUse) {
            return slot;
        }
    }
    LogLine(loglevel::Always, [&] {
        return "There are no file slots left in FileCache: " + Utf8(path) + " is not opened";
    });
    NoteOpenFailure(geoerr::CannotOpenFile, path,
                    "cannot be opened: all 350 file slots of the map data file cache are in use");
    return -1;
}

// A new slot for the file on disk: the slot, -1 when the file cannot be opened, -2 when no
// slot is left.
int32_t FileCache::OpenFromDisk(const WideString& path, bool readOnly, const WideString* resolved) {
    const int32_t slot = FreeFileSlot(path);
    if (slot < 0) {
        return -2;
    }
    FileData& file = m_files[slot];
    // A missing file (and the archives looked for in its place) would be looked up once more
    // by the open: the key says already that there is nothing to open. (Not for a key with
    // U+FFFD: it may stand for bytes of a name on disk that are not UTF-8.)
    const bool missing =
        resolved != nullptr &&
        std::u16string_view(resolved->CStr(), resolved->Length()).find(u'\uFFFD') ==
            std::u16string_view::npos &&
        !platform::fs::EntryExists(Utf8(*resolved));
    SetLastError(0);
    const bool opened = !missing && file.Open(path, readOnly);
    const DWORD error = GetLastError();
    if (!opened || file.Size() > 0x7FFFFFFFu) {
        file.CloseMapping();
        LogLine(30, [&] { return "Could not open File " + Utf8(path); });
        if (missing || error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
            NoteOpenFailure(geoerr::FileNotFound, path, "not found");
        } else {
            NoteOpenFailure(geoerr::CannotOpenFile, path,
                            opened ? "cannot be opened: larger than 2 GB" : OpenRefusalText(error));
        }
        return -1;
    }
    return AdoptSlot(slot, path, resolved, readOnly);
}

std::shared_ptr<std::vector<std::byte>> FileCache::MemoryFile(const WideString& path) const {
    for (const auto& [name, bytes] : m_memoryFiles) {
        if (name == path) {
            return bytes;
        }
    }
    return nullptr;
}

int32_t FileCache::OpenFromMemory(const WideString& path,
                                  std::shared_ptr<std::vector<std::byte>> bytes, bool readOnly) {
    const int32_t slot = FreeFileSlot(path);
    if (slot < 0) {
        return -1;
    }
    FileData& file = m_files[slot];
    if (!file.OpenMemory(path, std::move(bytes), readOnly) || file.Size() > 0x7FFFFFFFu) {
        file.CloseMapping();
        LogLine(30, [&] { return "Could not open File " + Utf8(path); });
        NoteOpenFailure(geoerr::CannotOpenFile, path, OpenRefusalText(0));
        return -1;
    }
    // The key of a memory file is its path as spelled.
    return AdoptSlot(slot, path, &path, readOnly);
}

bool FileCache::SetMemoryFile(const WideString& path, std::vector<std::byte> bytes) {
    Guard guard(*this);
    if (FindOpenSlot(path) >= 0) {
        return false;
    }
    // New bytes in place of the old ones, which views a reader still holds keep alive.
    KeepMemoryFile(path, std::make_shared<std::vector<std::byte>>(std::move(bytes)));
    return true;
}

void FileCache::KeepMemoryFile(const WideString& path,
                               std::shared_ptr<std::vector<std::byte>> bytes) {
    for (auto& [name, kept] : m_memoryFiles) {
        if (name == path) {
            kept = std::move(bytes);
            return;
        }
    }
    m_memoryFiles.emplace_back(path, std::move(bytes));
}

int32_t FileCache::AdoptSlot(int32_t slot, const WideString& path, const WideString* resolved,
                             bool readOnly) {
    FileData& file = m_files[slot];
    try {
        file.m_name = path;
        file.m_resolved = resolved != nullptr ? *resolved : OnDiskPath(path);
    } catch (const std::bad_alloc&) {
        file.CloseMapping(); // the slot stays free; the caller hears of the memory
        throw;
    }
    file.m_pageLookup.clear();
    file.m_straddleLookup.clear();
    if (!ReserveLookup(file, static_cast<int32_t>(file.Size()))) {
        file.CloseMapping();
        NoteOpenFailure(geoerr::CannotOpenFile, path,
                        "cannot be opened: no memory for its page lookup");
        return -1;
    }
    file.m_bInUse = 1;
    file.m_bReadOnly = readOnly ? 1 : 0;
    file.m_nOpenCount = 1;
    file.m_nFileSize = static_cast<int32_t>(file.Size());
    file.m_pageLookup.resize((static_cast<size_t>(file.m_nFileSize) >> m_nPageSizeExp) + 1, -1);
    file.m_pArchiveHead.reset();
    file.m_pSpeedupEntry = nullptr;
    AttachSpeedupEntry(file);
    return slot;
}

int32_t FileCache::CreateFile(const WideString& path, int32_t size) {
    ClearOpenFailure();
    LogLine(300, [&] {
        return "Creating File, Size: " + std::to_string(size) + ", Name: " + Utf8(path);
    });
    {
        Guard guard(*this);
        if (MemoryFile(path) != nullptr) {
            if (FindOpenSlot(path) >= 0) {
                LogLine(0,
                        [&] { return "File to be created is already open! Name: " + Utf8(path); });
                NoteOpenFailure(geoerr::CannotOpenFile, path, "cannot be created: it is open");
                return -1;
            }
            // New zero bytes; views a reader still holds keep the old ones.
            std::shared_ptr<std::vector<std::byte>> bytes;
            try {
                if (size >= 0) {
                    bytes = std::make_shared<std::vector<std::byte>>(static_cast<size_t>(size));
                }
            } catch (const std::bad_alloc&) {
            }
            if (bytes == nullptr) {
                LogLine(30, [&] { return "Could nt create file " + Utf8(path); });
                NoteOpenFailure(geoerr::CannotOpenFile, path, "cannot be created");
                return -1;
            }
            KeepMemoryFile(path, std::move(bytes));
            return OpenLocked(path, false, true);
        }
    }
    // The key as it stands before the file exists: folders resolved, a missing name as spelled.
    const WideString resolved = OnDiskPath(path);
    {
        Guard guard(*this);
        const bool beingCreated =
            std::find(m_creating.begin(), m_creating.end(), resolved) != m_creating.end();
        if (beingCreated || FindOpenSlot(resolved) >= 0) {
            LogLine(0, [&] { return "File to be created is already open! Name: " + Utf8(path); });
            NoteOpenFailure(geoerr::CannotOpenFile, path, "cannot be created: it is open");
            return -1;
        }
        // Until the new file is open, other opens of the path fail instead of mapping a file
        // that is being truncated.
        m_creating.push_back(resolved);
    }
    bool created = false;
    if (size >= 0) {
        if (platform::base::StdioFile stream = ::OpenFile(path, WideString(u"w+b"))) {
            static const char zeros[512] = {};
            created = true;
            int32_t left = size;
            while (left > 0 && created) {
                const size_t chunk = static_cast<size_t>(std::min<int32_t>(left, 512));
                created = std::fwrite(zeros, 1, chunk, stream.get()) == chunk;
                left -= static_cast<int32_t>(chunk);
            }
            created = platform::base::CloseStdioFile(stream) && created;
        }
    }
    Guard guard(*this);
    m_creating.erase(std::find(m_creating.begin(), m_creating.end(), resolved));
    if (!created) {
        LogLine(30, [&] { return "Could nt create file " + Utf8(path); });
        NoteOpenFailure(geoerr::CannotOpenFile, path, "cannot be created");
        return -1;
    }
    return OpenLocked(path, false, true);
}

int32_t FileCache::CloseFile(int32_t fileId) {
    if (fileId == -1) {
        return geoerr::FileNotFound;
    }
    Guard guard(*this);
    if (!CheckSlot(fileId, 301)) {
        return geoerr::NotOpen;
    }
    return CloseLocked(fileId & 0xFFFF);
}

int32_t FileCache::CloseLocked(int32_t slot) {
    FileData& file = m_files[slot];
    if (file.m_nOpenCount == 0) {
        return geoerr::NotOpen;
    }
    if (--file.m_nOpenCount > 0) {
        return 0;
    }
    ReleaseFileBuffers(file, slot);
    file.CloseMapping();
    file.m_name.Clear();
    file.m_resolved.Clear();
    file.m_pageLookup.clear();
    file.m_pageLookup.shrink_to_fit();
    file.m_straddleLookup.clear();
    file.m_straddleLookup.shrink_to_fit();
    file.m_pArchiveHead.reset();
    file.m_pSpeedupEntry = nullptr;
    file.m_nFileSize = 0;
    file.m_bInUse = 0;
    file.m_bReadOnly = 1;
    return 0;
}

void FileCache::EmptySlot(BufferSlot& slot) {
    slot.m_pData = nullptr;
    slot.m_nLength = 0;
    slot.m_nOffset = -1;
    slot.m_bTransient = 0;
    slot.m_state.store(0, std::memory_order_release);
    slot.m_pOwner = nullptr;
}

int32_t FileCache::ReleaseFileBuffers(FileData& file, int32_t fileSlot) {
    bool reported = false;
    for (int32_t index = 0, loaded = SlotsEverLoaded(); index < loaded; ++index) {
        BufferSlot& slot = m_buffers[index];
        if (slot.m_pOwner != &file || slot.m_nLength == 0) {
            continue;
        }
        // Marked first, so that an unlock running at the same time either saw the view kept
        // (and its count is 0 here) or drops it itself at its last unlock.
        const int32_t state =
            slot.m_state.fetch_or(BufferSlot::kDropAtUnlock, std::memory_order_acq_rel);
        const int32_t locks = state & BufferSlot::kLockCountMask;
        if (locks > 0) {
            if (index < static_cast<int32_t>(kUsableBuffers)) {
                if (!reported) {
                    LogText(kChannel, loglevel::Always,
                            "There are still open buffers:\n  \tFileSlot \tBufferSlot \t Offset "
                            "\t Length \n  Locks \tFile \n "
                            "-----------------------------------------------------------------");
                }
                LogFormat(kChannel, loglevel::Always, "  \t %7d \t   %7d \t%7d \t%7d \t%7d \t%s\n",
                          fileSlot, index, slot.m_nOffset, slot.m_nLength, locks,
                          Utf8(file.m_name).c_str());
            }
            reported = true;
            // A reader still holds an address inside this view: the view stays mapped, apart
            // from its file, and goes at the slot's last unlock.
            slot.m_pOwner = nullptr;
            slot.m_nOffset = -1;
            slot.m_nLength = 0;
            continue;
        }
        file.UnmapView(slot.m_view);
        EmptySlot(slot);
    }
    std::fill(file.m_pageLookup.begin(), file.m_pageLookup.end(), -1);
    std::fill(file.m_straddleLookup.begin(), file.m_straddleLookup.end(), -1);
    return reported ? geoerr::BuffersStillOpen : 0;
}

bool FileCache::ReserveLookup(FileData& file, int32_t size) {
    const size_t entries = (static_cast<size_t>(size) >> m_nPageSizeExp) + 1;
    try {
        file.m_pageLookup.reserve(entries);
    } catch (const std::bad_alloc&) {
        LogFormat(kChannel, loglevel::Error,
                  "Not enough memory to create BufferSlot Array of size %zu in "
                  "FileData::ResizeLookup",
                  entries);
        return false;
    }
    return true;
}

int32_t FileCache::ResizeFile(int32_t fileId, int32_t newSize) {
    Guard guard(*this);
    FileData* file = SlotOf(fileId);
    if (file == nullptr || !file->m_bInUse || newSize <= 0) {
        return geoerr::CannotRemap;
    }
    // Room for the new size's page lookup before anything changes, so that running out of
    // memory leaves the file as it was.
    if (!ReserveLookup(*file, newSize)) {
        return geoerr::OutOfMemory;
    }
    ReleaseFileBuffers(*file, fileId & 0xFFFF);
    if (file->ViewCount() != 0) {
        // Views kept for readers still count on the mapping; a fresh one lets the size change
        // while they stay mapped.
        const WideString path = file->Path();
        const bool readOnly = file->IsReadOnly();
        std::shared_ptr<std::vector<std::byte>> memory = file->Memory();
        file->CloseMapping();
        if (memory != nullptr ? !file->OpenMemory(path, std::move(memory), readOnly)
                              : !file->Open(path, readOnly)) {
            return geoerr::CannotRemap;
        }
    }
    if (!file->Resize(static_cast<uint32_t>(newSize))) {
        file->m_nFileSize = static_cast<int32_t>(file->Size());
        return geoerr::CannotRemap;
    }
    if (file->IsMemory()) {
        // The resized bytes are what later opens of the path read.
        KeepMemoryFile(file->Path(), file->Memory());
    }
    file->m_nFileSize = newSize;
    file->m_pageLookup.resize((static_cast<size_t>(newSize) >> m_nPageSizeExp) + 1, -1);
    return 0;
}

int32_t FileCache::GetFileSize(int32_t fileId) {
    ReadGuard guard(*this);
    FileData* file = SlotOf(fileId);
    if (file == nullptr || !file->m_bInUse) {
        return 0;
    }
    const int32_t member = static_cast<int32_t>(static_cast<uint32_t>(fileId) >> 16);
    if (member == 0) {
        return file->m_nFileSize;
    }
    int64_t start = 0;
    int64_t end = 0;
    if (!MemberRange(*file, member - 1, start, end)) {
        return 0;
    }
    return static_cast<int32_t>(end - start);
}

int64_t FileCache::GetMemberOffset(int32_t fileId, int32_t offset) {
    if (fileId == -1 || (static_cast<uint32_t>(fileId) >> 16) == 0) {
        return offset;
    }
    if (!CheckSlot(fileId, 520)) {
        return offset;
    }
    ReadGuard guard(*this);
    int64_t start = 0;
    int64_t end = 0;
    const int32_t member = static_cast<int32_t>(static_cast<uint32_t>(fileId) >> 16) - 1;
    if (!MemberRange(m_files[fileId & 0xFFFF], member, start, end)) {
        return offset;
    }
    return start + offset;
}

int32_t FileCache::GetMemberBlockOffset(int32_t fileId) {
    return static_cast<int32_t>(GetMemberOffset(fileId, 0) % 32768);
}

void FileCache::GetNextPageBoundary(int32_t fileId, int32_t position, int32_t& pageSize,
                                    int32_t& boundary) {
    pageSize = PageSize();
    const int64_t memberStart = GetMemberOffset(fileId, 0);
    const int64_t absolute = memberStart + position;
    const int64_t next = (absolute & ~static_cast<int64_t>(pageSize - 1)) + pageSize;
    boundary = static_cast<int32_t>(next - memberStart);
}

bool FileCache::ResolveRange(int32_t fileId, int32_t offset, int32_t& length, FileData*& file,
                             int32_t& position) {
    file = &m_files[fileId & 0xFFFF];
    if (!file->m_bInUse || offset < 0 || length < 0) {
        return false;
    }
    // The range is cut at the end of what the identifier names: the file, or the member, so
    // that a member's bytes never run on into the next member.
    int64_t memberStart = 0;
    int64_t memberEnd = file->m_nFileSize;
    const int32_t member = static_cast<int32_t>(static_cast<uint32_t>(fileId) >> 16);
    if (member != 0 && !MemberRange(*file, member - 1, memberStart, memberEnd)) {
        return false;
    }
    const int64_t memberPosition = memberStart + offset;
    if (memberPosition >= memberEnd) {
        return false;
    }
    position = static_cast<int32_t>(memberPosition);
    if (memberPosition + length > memberEnd) {
        length = static_cast<int32_t>(memberEnd - memberPosition);
    }
    if (file->m_pSpeedupEntry != nullptr && RedirectToSpeedup(file, position, length)) {
        if (position < 0 || int64_t{position} + length > file->m_nFileSize) {
            return false;
        }
    }
    return true;
}

int32_t FileCache::CachedSlot(const FileData& file, int32_t position, int32_t length) const {
    const size_t page = static_cast<size_t>(position) >> m_nPageSizeExp;
    const auto covers = [&](int32_t index) {
        if (index == -1) {
            return false;
        }
        const BufferSlot& slot = m_buffers[index];
        return slot.m_pOwner == &file && slot.m_nOffset <= position &&
               int64_t{slot.m_nOffset} + slot.m_nLength >= int64_t{position} + length;
    };
    const int32_t cached = page < file.m_pageLookup.size() ? file.m_pageLookup[page] : -1;
    if (covers(cached)) {
        return cached;
    }
    const int32_t straddling =
        page < file.m_straddleLookup.size() ? file.m_straddleLookup[page] : -1;
    return covers(straddling) ? straddling : -1;
}

void FileCache::ForgetSlot(FileData& file, int32_t index) const {
    const size_t page = static_cast<size_t>(m_buffers[index].m_nOffset) >> m_nPageSizeExp;
    if (page < file.m_pageLookup.size() && file.m_pageLookup[page] == index) {
        file.m_pageLookup[page] = -1;
    }
    if (page < file.m_straddleLookup.size() && file.m_straddleLookup[page] == index) {
        file.m_straddleLookup[page] = -1;
    }
}

std::byte* FileCache::LockBuffer(int32_t fileId, int32_t offset, int32_t length,
                                 int32_t& bufferSlot, int32_t& grantedLength) {
    bufferSlot = -1;
    grantedLength = 0;
    if (!CheckSlot(fileId, 610)) {
        return nullptr;
    }
    FileData* file = nullptr;
    int32_t position = 0;
    {
        // A hit only reads the tables: it shares them with other readers, and the count it
        // adds keeps its slot from the clock once the tables are let go.
        ReadGuard shared(*this);
        if (shared.Shared()) {
            int32_t cut = length;
            if (!ResolveRange(fileId, offset, cut, file, position)) {
                return nullptr;
            }
            const int32_t hit = CachedSlot(*file, position, cut);
            if (hit >= 0) {
                BufferSlot& slot = m_buffers[hit];
                slot.m_state.fetch_add(1, std::memory_order_acq_rel);
                CountSpeedupRead(fileId, file);
                bufferSlot = hit;
                grantedLength = cut;
                return slot.m_pData + (position - slot.m_nOffset);
            }
        }
    }
    // A miss loads a page: the tables change, so they are taken for this thread alone, and
    // the range is looked at again (another thread may have loaded the page meanwhile).
    Guard guard(*this);
    if (!ResolveRange(fileId, offset, length, file, position)) {
        return nullptr;
    }
    const int32_t cached = CachedSlot(*file, position, length);
    int32_t index = cached;
    if (cached == -1) {
        const size_t page = static_cast<size_t>(position) >> m_nPageSizeExp;
        const bool pageCached = page < file->m_pageLookup.size() && file->m_pageLookup[page] != -1;
        // Window arithmetic in 64 bits: a page or a window end past a position near 2 GiB does not
        // fit in 32 bits.
        const int64_t pageSize = PageSize();
        const int64_t fileSize = file->m_nFileSize;
        const int64_t end = int64_t{position} + length;
        int64_t start = position;
        int64_t size = length;
        bool keep = false;
        bool straddle = false;
        const int64_t last = length > 0 ? end - 1 : position;
        if (!pageCached && (position >> m_nPageSizeExp) == (last >> m_nPageSizeExp)) {
            start = position & ~(pageSize - 1);
            size = std::min(pageSize, fileSize - start);
            keep = true;
        } else if (length >= pageSize || fileSize < pageSize) {
            // The exact range.
        } else if (!pageCached) {
            size = pageSize;
            if (start + size > fileSize) {
                start = fileSize - pageSize;
            }
            straddle = true;
        } else {
            const int64_t mask = GranularityMask();
            const int64_t granular = position & ~mask;
            if (granular + pageSize < end) {
                // The exact range.
            } else if (granular + pageSize <= fileSize) {
                start = granular;
                size = pageSize;
                straddle = true;
            } else {
                const int64_t overshoot = granular + pageSize - fileSize;
                start = std::max<int64_t>(0, granular - (overshoot & ~mask));
                size = fileSize - start;
                straddle = true;
            }
        }
        // A window is found again by the page it starts in: one moved back before the range's
        // page (near the end of the file) stays transient.
        straddle = straddle && (start >> m_nPageSizeExp) == (position >> m_nPageSizeExp);
        index = LoadBuffer(*file, static_cast<int32_t>(start), static_cast<int32_t>(size), keep,
                           straddle);
        if (index < 0) {
            return nullptr;
        }
    }
    BufferSlot& slot = m_buffers[index];
    slot.m_state.fetch_add(1, std::memory_order_acq_rel);
    CountSpeedupRead(fileId, file);
    bufferSlot = index;
    grantedLength = length;
    return slot.m_pData + (position - slot.m_nOffset);
}

int32_t FileCache::FindFreeBuffer(bool keep) {
    const uint32_t desired = m_nDesiredBuffers;
    const uint32_t hand = static_cast<uint32_t>(g_clockHand.load(std::memory_order_relaxed));
    for (uint32_t step = 1; step <= desired; ++step) {
        const uint32_t index = (hand % desired + step) % desired;
        if (m_buffers[index].LockCount() == 0) {
            // A transient view is dropped at its unlock: the hand stays before its slot so the
            // next load takes the same slot again.
            const uint32_t next = keep ? index : (index + desired - 1) % desired;
            g_clockHand.store(static_cast<int32_t>(next), std::memory_order_relaxed);
            return static_cast<int32_t>(index);
        }
    }
    for (uint32_t index = desired; index < m_nMaxBuffers; ++index) {
        if (m_buffers[index].LockCount() == 0) {
            return static_cast<int32_t>(index);
        }
    }
    LogText(kChannel, loglevel::Always,
            "All buffers are locked, so we cannot get a free one. The system is in an unstable "
            "state.");
    return -1;
}

int32_t FileCache::LoadBuffer(FileData& file, int32_t start, int32_t size, bool keep,
                              bool straddle) {
    const int32_t index = FindFreeBuffer(keep || straddle);
    if (index < 0) {
        return -1;
    }
    if (index >= m_nSlotsLoaded.load(std::memory_order_relaxed)) {
        m_nSlotsLoaded.store(index + 1, std::memory_order_release);
    }
    BufferSlot& slot = m_buffers[index];
    if (slot.m_pOwner != nullptr) {
        FileData& owner = *slot.m_pOwner;
        ForgetSlot(owner, index);
        owner.UnmapView(slot.m_view);
        EmptySlot(slot);
    }
    // A window never reaches past the end of the file: bytes mapped there cannot be touched.
    size = static_cast<int32_t>(std::min<int64_t>(size, int64_t{file.m_nFileSize} - start));
    slot.m_view.length = static_cast<uint32_t>(size);
    if (start < 0 || size <= 0 || !file.MapView(slot.m_view, static_cast<uint32_t>(start))) {
        LogLine(20, [&] {
            return "Error in ReadBufferFromFile  ( FileSize: " + std::to_string(file.m_nFileSize) +
                   "offset: " + std::to_string(start) + " size: " + std::to_string(size);
        });
        LogLine(20, [&] {
            return "Could not ReadBuffer: Offset: " + std::to_string(start) +
                   ", size: " + std::to_string(size) + ", File: " + Utf8(file.m_name);
        });
        EmptySlot(slot);
        return -1;
    }
    m_nViewLoads.fetch_add(1, std::memory_order_relaxed);
    slot.m_nOffset = start;
    slot.m_pOwner = &file;
    slot.m_nLength = static_cast<uint32_t>(size);
    slot.m_pData = slot.m_view.data;
    const bool desired = static_cast<uint32_t>(index) < m_nDesiredBuffers;
    const bool cachedPage = keep && desired;
    bool kept = cachedPage;
    if (straddle && desired) {
        const size_t page = static_cast<size_t>(start) >> m_nPageSizeExp;
        if (file.m_straddleLookup.size() <= page) {
            file.m_straddleLookup.resize(std::max(file.m_pageLookup.size(), page + 1), -1);
        }
        // A window kept before for this page is no longer found; the clock takes its slot.
        file.m_straddleLookup[page] = index;
        kept = true;
    }
    slot.m_bTransient = kept ? 0 : 1;
    // Transient and overflow views go at their last unlock; the caller adds the lock.
    slot.m_state.store(kept ? 0 : BufferSlot::kDropAtUnlock, std::memory_order_release);
    if (cachedPage) {
        file.m_pageLookup[static_cast<size_t>(start) >> m_nPageSizeExp] = index;
    }
    return index;
}

void FileCache::UnlockBuffer(int32_t bufferSlot) {
    if (bufferSlot < 0 || bufferSlot >= kBufferSlots) {
        return;
    }
    BufferSlot& slot = m_buffers[bufferSlot];
    // An unlock that keeps the view only counts down; the last unlock of a view to be dropped
    // changes the tables and takes the lock.
    int32_t state = slot.m_state.load(std::memory_order_acquire);
    for (;;) {
        const int32_t locks = state & BufferSlot::kLockCountMask;
        if (locks == 0) {
            return;
        }
        if (locks == 1 && (state & BufferSlot::kDropAtUnlock) != 0) {
            break;
        }
        if (slot.m_state.compare_exchange_weak(state, state - 1, std::memory_order_acq_rel,
                                               std::memory_order_acquire)) {
            return;
        }
    }
    Guard guard(*this);
    DropView(bufferSlot);
}

void FileCache::DropView(int32_t bufferSlot) {
    BufferSlot& slot = m_buffers[bufferSlot];
    // Other unlocks of the slot (copies of a pointer) may still count down without the lock.
    int32_t state = slot.m_state.load(std::memory_order_acquire);
    do {
        if ((state & BufferSlot::kLockCountMask) == 0) {
            return;
        }
    } while (!slot.m_state.compare_exchange_weak(state, state - 1, std::memory_order_acq_rel,
                                                 std::memory_order_acquire));
    if ((state & BufferSlot::kLockCountMask) != 1 || (state & BufferSlot::kDropAtUnlock) == 0) {
        return;
    }
    if (slot.m_pOwner == nullptr) {
        // A view that outlived its file's close or resize.
        slot.m_view.Release();
        EmptySlot(slot);
        return;
    }
    FileData& owner = *slot.m_pOwner;
    ForgetSlot(owner, bufferSlot);
    owner.UnmapView(slot.m_view);
    EmptySlot(slot);
}

void FileCache::AddBufferReference(int32_t bufferSlot) {
    if (bufferSlot < 0 || bufferSlot >= kBufferSlots) {
        return;
    }
    // The slot is locked already, so the clock cannot take it: the count goes up alone.
    ReadGuard guard(*this);
    m_buffers[bufferSlot].m_state.fetch_add(1, std::memory_order_acq_rel);
}

int32_t FileCache::ReadBytes(int32_t fileId, void* destination, int32_t offset, int32_t length) {
    if (length < 0 || (destination == nullptr && length > 0) ||
        int64_t{offset} + length > INT32_MAX) {
        return geoerr::CannotReadBuffer;
    }
    CachePointer pointer;
    pointer.Initialize(this, fileId, offset, offset + length);
    std::byte* address = nullptr;
    const int32_t result = pointer.Lock(address);
    if (result != 0) {
        return result;
    }
    // A lock is cut at the end of the file: bytes past it do not exist and are not invented.
    if (pointer.Granted() < length) {
        return geoerr::CannotReadBuffer;
    }
    std::memcpy(destination, address, static_cast<size_t>(length));
    return 0;
}

int32_t FileCache::WriteBytes(int32_t fileId, const void* source, int32_t offset, int32_t length) {
    if (length == 0) {
        return 0;
    }
    if (source == nullptr || offset < 0 || length < 0) {
        return geoerr::Unknown;
    }
    // The whole write holds the cache's lock: the view is mapped, filled, flushed and unmapped
    // through the same open file, which no other thread can close, reopen or shrink under the
    // copy (a shrink would leave the copy writing past the end of the file).
    Guard guard(*this);
    FileData* file = SlotOf(fileId);
    if (file == nullptr || !file->m_bInUse || file->m_bReadOnly ||
        int64_t{offset} + length > file->m_nFileSize) {
        return geoerr::Unknown;
    }
    MappedView view;
    view.length = static_cast<uint32_t>(length);
    if (!file->MapView(view, static_cast<uint32_t>(offset))) {
        return geoerr::Unknown;
    }
    std::memcpy(view.data, source, static_cast<size_t>(length));
    file->Flush(view);
    file->UnmapView(view);
    return 0;
}

int32_t FileCache::FlushFile(int32_t fileId) {
    if (fileId < 0 || (fileId >> 16) != 0) {
        return geoerr::Unknown; // archive members are never written
    }
    Guard guard(*this);
    FileData* file = SlotOf(fileId);
    if (file == nullptr || !file->m_bInUse || file->m_bReadOnly || file->m_nFileSize <= 0) {
        return geoerr::Unknown;
    }
    // One view over the whole file: writing it back writes back the file's pages, whichever
    // view changed them.
    MappedView view;
    view.length = static_cast<uint32_t>(file->m_nFileSize);
    if (!file->MapView(view, 0)) {
        return geoerr::Unknown;
    }
    file->Flush(view);
    file->UnmapView(view);
    return 0;
}

bool FileCache::IsWritable(int32_t fileId) {
    ReadGuard guard(*this);
    const FileData* file = fileId < 0 ? nullptr : SlotOf(fileId);
    return file != nullptr && file->m_bInUse && !file->m_bReadOnly && (fileId >> 16) == 0;
}

int32_t FileCache::FillBytes(int32_t fileId, int32_t offset, int32_t length, uint8_t value) {
    uint8_t chunk[512];
    std::memset(chunk, value, sizeof(chunk));
    for (int64_t done = 0; done < length; done += 512) {
        const int64_t at = int64_t{offset} + done;
        if (at > INT32_MAX) {
            break; // no file reaches that far
        }
        WriteBytes(fileId, chunk, static_cast<int32_t>(at),
                   static_cast<int32_t>(std::min<int64_t>(512, length - done)));
    }
    return 0;
}

int32_t FileCache::MoveBytes(int32_t fileId, int32_t from, int32_t to, int32_t length) {
    if (from == to || length <= 0) {
        return 0;
    }
    if (!CheckSlot(fileId, 1040)) {
        return 0;
    }
    Guard guard(*this);
    FileData& file = m_files[fileId & 0xFFFF];
    if (!file.m_bInUse || file.m_bReadOnly || from < 0 || to < 0 ||
        int64_t{from} + length > file.m_nFileSize || int64_t{to} + length > file.m_nFileSize) {
        return geoerr::Unknown;
    }
    const int32_t pageSize = PageSize();
    // The end of the page from pageStart on; a file ends before 2 GiB, so the last page's end
    // is cut there rather than overflowing.
    const auto pageEnd = [pageSize](int32_t pageStart) {
        return static_cast<int32_t>(std::min<int64_t>(int64_t{pageStart} + pageSize, INT32_MAX));
    };
    CachePointer source;
    CachePointer target;
    int32_t moved = 0;
    while (moved < length) {
        // Forward copies walk from the front, backward ones from the back, like memmove.
        const bool forward = to < from;
        const int32_t left = length - moved;
        int32_t sourcePos = 0;
        int32_t targetPos = 0;
        int32_t piece = 0;
        if (forward) {
            sourcePos = from + moved;
            targetPos = to + moved;
            const int32_t sourcePage = sourcePos & ~(pageSize - 1);
            const int32_t targetPage = targetPos & ~(pageSize - 1);
            piece =
                std::min({left, pageEnd(sourcePage) - sourcePos, pageEnd(targetPage) - targetPos});
            if (source.Access(this, fileId, sourcePage, pageEnd(sourcePage)) == nullptr ||
                target.Access(this, fileId, targetPage, pageEnd(targetPage)) == nullptr) {
                return geoerr::Unknown;
            }
            std::memmove(target.Data() + (targetPos - targetPage),
                         source.Data() + (sourcePos - sourcePage), static_cast<size_t>(piece));
        } else {
            const int32_t sourceEnd = from + left;
            const int32_t targetEnd = to + left;
            const int32_t sourcePage = (sourceEnd - 1) & ~(pageSize - 1);
            const int32_t targetPage = (targetEnd - 1) & ~(pageSize - 1);
            piece = std::min({left, sourceEnd - sourcePage, targetEnd - targetPage});
            sourcePos = sourceEnd - piece;
            targetPos = targetEnd - piece;
            if (source.Access(this, fileId, sourcePage, pageEnd(sourcePage)) == nullptr ||
                target.Access(this, fileId, targetPage, pageEnd(targetPage)) == nullptr) {
                return geoerr::Unknown;
            }
            std::memmove(target.Data() + (targetPos - targetPage),
                         source.Data() + (sourcePos - sourcePage), static_cast<size_t>(piece));
        }
        moved += piece;
    }
    return 0;
}
