// The file cache's use of ".kx" archives and of the speedup file: a map data file missing on
// disk is looked for as a member of the archives named after its folder and that folder's
// parent, and small
// reads of files that the loaded speedup file holds copies of are served from those copies.

#include "kernel/geoaccess/GeoAccessError.h"
#include <algorithm>
#include <climits>
#include <memory>
#include <new>
#include <string>

#include "common/log/LogClient.h"
#include "kernel/geoaccess/cache/FileCache.h"
#include "kernel/geoaccess/cache/KxFileRO.h"
#include "kernel/geoaccess/cache/SpeedupFile.h"
#include "platform/fs/TextCodec.h"

namespace {

constexpr const char* kChannel = "GeoAccess";
// The folders above a missing file whose archives are looked in.
constexpr int32_t kArchiveLevels = 2;

std::string Utf8(const WideString& text) {
    return platform::fs::Utf16ToUtf8(std::u16string_view(text.CStr(), text.Length()));
}

void LogLine(int32_t level, const char* text) noexcept {
    LogText(kChannel, level, text);
}

// A line built from pieces: built only here, so that one that cannot be built for want of
// memory is dropped instead of throwing out of an operation half done.
template <typename Build> void LogLine(int32_t level, Build build) noexcept {
    try {
        const std::string text = build();
        LogText(kChannel, level, text.c_str());
    } catch (const std::bad_alloc&) {
    }
}

bool IsSeparator(char16_t unit) {
    return unit == u'\\' || unit == u'/';
}

} // namespace

void KxFileRODelete::operator()(KxFileRO* head) const noexcept {
    std::default_delete<KxFileRO>()(head);
}

void SpeedupIndexDelete::operator()(SpeedupIndex* index) const noexcept {
    std::default_delete<SpeedupIndex>()(index);
}

int32_t FileCache::OpenFromArchives(const WideString& path) {
    const char16_t* units = path.CStr();
    // From the last separator up, a separator in the first position not counting: the archive
    // of the file's folder (its map folder packed beside it) and of that folder's parent (a map
    // set packed beside its folder), and no higher, so that no archive in a folder above the
    // map set (such as a shared temporary folder) can stand in for a file the map lacks.
    int32_t levels = 0;
    for (int32_t at = path.Length() - 1; at > 0; --at) {
        if (!IsSeparator(units[at])) {
            continue;
        }
        if (++levels > kArchiveLevels) {
            break;
        }
        WideString archivePath = path.Left(at);
        archivePath.Append(u".kx");
        const WideString resolved = OnDiskPath(archivePath);
        int32_t slot = FindOpenSlot(resolved);
        if (slot >= 0) {
            ++m_files[slot].m_nOpenCount;
        } else {
            slot = OpenArchive(archivePath, resolved);
            if (slot < 0) {
                continue;
            }
        }
        const FileData& archive = m_files[slot];
        uint16_t member = 0;
        int64_t start = 0;
        int64_t end = 0;
        if (archive.m_pArchiveHead != nullptr &&
            archive.m_pArchiveHead->Find(units + at + 1, member) == 0 &&
            MemberRange(archive, member, start, end)) {
            return slot | static_cast<int32_t>((uint32_t{member} + 1) << 16);
        }
        CloseLocked(slot);
    }
    LogLine(30, [&] { return "No suitable archive found for " + Utf8(path); });
    return -1;
}

int32_t FileCache::_InternOpenArchive(const WideString& path) {
    return OpenArchive(path, OnDiskPath(path));
}

int32_t FileCache::OpenArchive(const WideString& path, const WideString& resolved) {
    Guard guard(*this);
    const int32_t slot = OpenFromDisk(path, true, &resolved);
    if (slot < 0) {
        return -1;
    }
    FileData& file = m_files[slot];
    int32_t bufferSlot = -1;
    // A file shorter than the head cannot be an archive: the lock would be cut at its end.
    const std::byte* head = file.m_nFileSize >= KxFile::kHeadSize
                                ? LockBuffer(slot, 0, KxFile::kHeadSize, bufferSlot)
                                : nullptr;
    if (head == nullptr) {
        LogLine(20, [&] { return "Could not map head of archive " + Utf8(path); });
        CloseLocked(slot);
        return -1;
    }
    try {
        file.m_pArchiveHead.reset(
            std::make_unique<KxFileRO>(reinterpret_cast<const uint8_t*>(head)).release());
    } catch (const std::bad_alloc&) {
        LogLine(20, [&] {
            return "Not enough memory to create KxFileRO of size " +
                   std::to_string(sizeof(KxFileRO)) + "in FileCache::_InternOpenArchive()";
        });
    }
    UnlockBuffer(bufferSlot);
    if (file.m_pArchiveHead == nullptr) {
        LogLine(20, [&] { return "Problem Reading head of archive " + Utf8(path); });
        CloseLocked(slot);
        return -1;
    }
    return slot;
}

bool FileCache::MemberRange(const FileData& file, int32_t member, int64_t& start,
                            int64_t& end) const {
    if (file.m_pArchiveHead == nullptr || member < 0 || member > UINT16_MAX) {
        return false;
    }
    const uint16_t index = static_cast<uint16_t>(member);
    int64_t begin = 0;
    int64_t stop = 0;
    if (file.m_pArchiveHead->GetBegin(index, begin) != 0 ||
        file.m_pArchiveHead->GetEnd(index, stop) != 0) {
        return false;
    }
    // The head comes from the file: a member must lie after the head and inside the archive.
    if (begin < KxFile::kHeadSize || stop < begin || stop > file.m_nFileSize) {
        return false;
    }
    start = begin;
    end = stop;
    return true;
}

void FileCache::LoadSpeedupFile(const WideString& path) {
    Guard guard(*this);
    LogLine(300, [&] { return "Loading SpeedupFile " + Utf8(path); });
    if (m_pSpeedupIndex != nullptr && m_pSpeedupIndex->Entries().size() != 0) {
        return;
    }
    if (m_nSpeedupFileId >= 0) {
        // An earlier load that found nothing usable: its slot is not needed any more.
        CloseLocked(m_nSpeedupFileId);
        m_nSpeedupFileId = -1;
    }
    try {
        if (m_pSpeedupIndex == nullptr) {
            m_pSpeedupIndex.reset(std::make_unique<SpeedupIndex>().release());
        }
    } catch (const std::bad_alloc&) {
        return;
    }

    const int32_t slot = OpenFromDisk(path, true);
    if (slot < 0) {
        LogLine(30, [&] { return "Could not open SpeedupFile " + Utf8(path); });
        return;
    }
    const int32_t fileSize = m_files[slot].m_nFileSize;
    if (fileSize > PageSize()) {
        LogLine(50, [&] {
            return "SpeedupFile size is larger than cache buffer size ( " +
                   std::to_string(fileSize) + " > " + std::to_string(PageSize()) + " )";
        });
    }
    // The index is read from the first page only.
    const int32_t length = std::min(fileSize, PageSize());
    int32_t bufferSlot = -1;
    const std::byte* bytes = LockBuffer(slot, 0, length, bufferSlot);
    m_nSpeedupFileId = slot;
    if (bytes == nullptr) {
        return;
    }

    // The base folder is taken from the path as found on disk, like the keys of the files it
    // is compared with.
    const WideString& resolved = m_files[slot].m_resolved;
    const char16_t* units = resolved.CStr();
    int32_t folderLength = 0;
    for (int32_t i = 0; i < resolved.Length(); ++i) {
        if (IsSeparator(units[i])) {
            folderLength = i + 1;
        }
    }
    int32_t result = 0;
    try {
        m_pSpeedupIndex->SetBasePath(resolved.Left(folderLength).CStr());
        result = m_pSpeedupIndex->Load(reinterpret_cast<const uint8_t*>(bytes),
                                       static_cast<size_t>(length));
    } catch (const std::bad_alloc&) {
        LogLine(20, "Not enough memory to create pSpeedupFileBasePath in "
                    "FileCache::LoadSpeedupFile()");
        result = geoerr::OutOfMemory;
    }
    if (result == 0) {
        for (FileData& file : m_files) {
            if (file.m_bInUse && file.m_pSpeedupEntry == nullptr) {
                AttachSpeedupEntry(file);
            }
        }
    }
    UnlockBuffer(bufferSlot);
}

void FileCache::AttachSpeedupEntry(FileData& file) {
    if (m_pSpeedupIndex == nullptr || m_pSpeedupIndex->Entries().size() == 0) {
        return;
    }
    file.m_pSpeedupEntry =
        m_pSpeedupIndex->FindEntry(file.m_resolved.CStr(), static_cast<uint64_t>(file.m_nFileSize));
}

bool FileCache::RedirectToSpeedup(FileData*& file, int32_t& position, int32_t length) {
    if (m_nSpeedupFileId < 0 || m_pSpeedupIndex == nullptr || position < 0 || length < 0) {
        return false;
    }
    uint32_t dataOffset = 0;
    if (!file->m_pSpeedupEntry->FindBlock(static_cast<uint32_t>(position),
                                          static_cast<uint32_t>(length), dataOffset)) {
        return false;
    }
    FileData& speedup = m_files[m_nSpeedupFileId];
    const int64_t copy = int64_t{m_pSpeedupIndex->GetDataBase()} + dataOffset;
    // A copy that the speedup file does not hold is not used: the file itself is read.
    if (!speedup.m_bInUse || copy + length > speedup.m_nFileSize) {
        return false;
    }
    file = &speedup;
    position = static_cast<int32_t>(copy);
    return true;
}

bool FileCache::HasSpeedupCopy(int32_t fileId, int32_t offset) {
    if (offset < 0 || fileId == -1) {
        return false;
    }
    const int64_t position = GetMemberOffset(fileId, offset);
    ReadGuard guard(*this);
    FileData* file = SlotOf(fileId);
    if (file == nullptr || !file->m_bInUse || file->m_pSpeedupEntry == nullptr ||
        m_nSpeedupFileId < 0 || position > INT32_MAX) {
        return false;
    }
    uint32_t dataOffset = 0;
    return file->m_pSpeedupEntry->FindBlock(static_cast<uint32_t>(position), 1, dataOffset);
}

int32_t FileCache::CopyRangeTo(int32_t fileId, int32_t offset, int32_t length,
                               SpeedupIndex& recorder) {
    Guard guard(*this);
    FileData* file = SlotOf(fileId);
    if (file == nullptr || !file->m_bInUse) {
        return geoerr::NotOpen;
    }
    const int32_t size = GetFileSize(fileId);
    if (offset < 0 || length < 0 || offset >= size) {
        return geoerr::CannotReadBuffer;
    }
    length = std::min(length, size - offset);
    int32_t bufferSlot = -1;
    const std::byte* bytes = LockBuffer(fileId, offset, length, bufferSlot);
    if (bytes == nullptr) {
        return geoerr::CannotReadBuffer;
    }
    // Recorded as the redirection finds it: by the slot's path as found on disk, its size and
    // the offset in it.
    const int64_t position = GetMemberOffset(fileId, offset);
    int32_t result = geoerr::CannotReadBuffer;
    try {
        result = recorder.AddRead(file->m_resolved.CStr(), static_cast<uint32_t>(file->m_nFileSize),
                                  static_cast<uint32_t>(position), static_cast<uint32_t>(length),
                                  reinterpret_cast<const uint8_t*>(bytes));
    } catch (const std::bad_alloc&) {
        result = geoerr::OutOfMemory;
    }
    UnlockBuffer(bufferSlot);
    return result;
}
