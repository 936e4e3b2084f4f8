#include "kernel/geoaccess/cache/SpeedupFile.h"
#include "kernel/geoaccess/GeoAccessError.h"

#include <cstring>
#include <memory>
#include <new>

#include "kernel/geoaccess/NameText.h"
#include "kernel/geoaccess/ReaderHelper.h"

namespace {

constexpr int32_t kVersion = 1;
constexpr size_t kHeaderSize = 16;
// The smallest entry: an empty path's zero byte, the size and the block count.
constexpr size_t kMinEntrySize = 1 + 4 + 4;
constexpr size_t kBlockSize = 12;

// Grows the array to hold `count` elements; false when it cannot.
template <typename T> bool MakeRoom(CKXVector<T>& array, uint64_t count) noexcept {
    if (count > UINT32_MAX) {
        return false;
    }
    array.reserve(static_cast<uint32_t>(count));
    return array.capacity() >= count;
}

// Reads one entry at the reader's position: the path, the size, the block count and the
// blocks. Returns the number of bytes consumed, or a negative code.
int64_t ParseEntry(ReaderHelper& reader, WideString& path, uint32_t& size,
                   CKXVector<SpeedupBlock>& blocks) {
    const size_t start = reader.Offset();
    const uint8_t* name = reader.Begin() + start;
    const void* zero = std::memchr(name, 0, reader.Remaining());
    if (zero == nullptr) {
        return geoerr::EndOfData;
    }
    const size_t nameBytes = static_cast<size_t>(static_cast<const uint8_t*>(zero) - name);
    // A UTF-8 text never needs more UTF-16 units than it has bytes.
    auto units = std::make_unique<char16_t[]>(nameBytes + 1);
    const size_t count = geoaccess_detail::DecodeUtf8Units(reinterpret_cast<const char*>(name),
                                                           reinterpret_cast<const char*>(zero),
                                                           units.get(), nameBytes);
    units[count] = u'\0';
    path = WideString(units.get());
    reader.SetOffset(start + nameBytes + 1);

    uint32_t blockCount = 0;
    if (reader.ReadUInt32(size) != 0 || reader.ReadUInt32(blockCount) != 0) {
        return geoerr::EndOfData;
    }
    if (uint64_t{blockCount} * kBlockSize > reader.Remaining()) {
        return geoerr::EndOfData;
    }
    if (!MakeRoom(blocks, blockCount)) {
        return geoerr::OutOfMemory;
    }
    for (uint32_t i = 0; i < blockCount; ++i) {
        SpeedupBlock& block = blocks.data()[i];
        reader.ReadUInt32(block.offset);
        reader.ReadUInt32(block.length);
        reader.ReadUInt32(block.dataOffset);
    }
    blocks.SetCount(blockCount);
    return static_cast<int64_t>(reader.Offset() - start);
}

} // namespace

bool SpeedupEntry::FindBlock(uint32_t offset, uint32_t length,
                             uint32_t& dataOffset) const noexcept {
    return length <= kMaxServedLength && FindRecorded(offset, length, dataOffset);
}

bool SpeedupEntry::FindRecorded(uint32_t offset, uint32_t length, uint32_t& dataOffset,
                                uint32_t* index) const noexcept {
    for (uint32_t i = 0; i < m_blocks.size(); ++i) {
        const SpeedupBlock& block = m_blocks[i];
        if (block.offset == offset && block.length >= length) {
            dataOffset = block.dataOffset;
            if (index != nullptr) {
                *index = i;
            }
            return true;
        }
    }
    return false;
}

int32_t SpeedupEntry::AddBlock(uint32_t offset, uint32_t length, uint32_t dataOffset) noexcept {
    uint32_t found = 0;
    if (FindRecorded(offset, length, found)) {
        return geoerr::SectionExists;
    }
    return m_blocks.Append(SpeedupBlock{offset, length, dataOffset}) ? 0 : geoerr::OutOfMemory;
}

int32_t SpeedupFile::SetBasePath(const char16_t* path) {
    m_basePath = WideString(path);
    return 0;
}

int32_t SpeedupFile::Load(const uint8_t* bytes, size_t size) {
    m_entries.SetCount(0);
    if (bytes == nullptr || size < kHeaderSize) {
        return geoerr::EndOfData;
    }
    ReaderHelper reader(bytes, size);
    int32_t version = 0;
    reader.ReadInt32(version);
    if (version != kVersion) {
        return geoerr::VersionMismatch;
    }
    reader.ReadUInt32(m_listOffset);
    reader.ReadUInt32(m_dataOffset);
    reader.ReadUInt32(m_fourthValue);

    reader.SetOffset(m_listOffset);
    uint32_t count = 0;
    if (reader.ReadUInt32(count) != 0 || uint64_t{count} * kMinEntrySize > reader.Remaining()) {
        return geoerr::EndOfData;
    }
    try {
        if (!MakeRoom(m_entries, count)) {
            return geoerr::OutOfMemory;
        }
        for (uint32_t i = 0; i < count; ++i) {
            SpeedupEntry& entry = m_entries.data()[i];
            entry = SpeedupEntry();
            const int64_t consumed = ParseEntry(reader, entry.m_path, entry.m_size, entry.m_blocks);
            if (consumed <= 0) {
                return static_cast<int32_t>(consumed);
            }
            entry.m_nLoaded = entry.m_blocks.size();
        }
    } catch (const std::bad_alloc&) {
        return geoerr::OutOfMemory;
    }
    m_entries.SetCount(count);
    return 0;
}

const char16_t* SpeedupFile::RelativePath(const char16_t* fullPath) const noexcept {
    if (fullPath == nullptr) {
        return nullptr;
    }
    const char16_t* base = m_basePath.CStr();
    size_t i = 0;
    for (; base[i] != u'\0'; ++i) {
        if (fullPath[i] != base[i]) {
            return nullptr; // also where the full path ends first
        }
    }
    return fullPath + i;
}

SpeedupEntry* SpeedupFile::FindRelative(const char16_t* relativePath, uint64_t size) noexcept {
    if (relativePath == nullptr || relativePath[0] == u'\0') {
        return nullptr;
    }
    for (SpeedupEntry& entry : m_entries) {
        // Paths resolved on disk use "/", names recorded elsewhere may use "\".
        if (geoaccess_detail::EqualsPathIgnoringCase(entry.m_path.CStr(), relativePath)) {
            // Only the first entry of the name counts, and only for the size it was recorded at.
            return entry.m_size == size ? &entry : nullptr;
        }
    }
    return nullptr;
}

SpeedupEntry* SpeedupFile::FindRecordedEntry(const char16_t* relativePath, uint64_t size) noexcept {
    for (SpeedupEntry& entry : m_entries) {
        if (entry.m_size == size &&
            geoaccess_detail::EqualsPathIgnoringCase(entry.m_path.CStr(), relativePath)) {
            return &entry;
        }
    }
    return nullptr;
}

SpeedupEntry* SpeedupFile::FindEntry(const char16_t* fullPath, uint64_t size) noexcept {
    return FindRelative(RelativePath(fullPath), size);
}

int32_t SpeedupFile::AddRead(const char16_t* fullPath, uint32_t size, uint32_t offset,
                             uint32_t length, const uint8_t* bytes) {
    const char16_t* relative = RelativePath(fullPath);
    if (relative == nullptr || relative[0] == u'\0') {
        return geoerr::NotFound;
    }
    // Found by name and size together: a file recorded again after changing size goes on
    // into the entry of its new size instead of opening a further one on every read.
    SpeedupEntry* entry = FindRecordedEntry(relative, size);
    if (entry == nullptr) {
        if (!m_entries.Append(SpeedupEntry(WideString(relative), size))) {
            return geoerr::OutOfMemory;
        }
        entry = &m_entries[m_entries.size() - 1];
    }

    uint32_t dataOffset = 0;
    uint32_t index = 0;
    // Any length: a range longer than the reads served is still recorded only once.
    if (entry->FindRecorded(offset, length, dataOffset, &index)) {
        // Only copies recorded into this index can be compared; a copy that lies in a loaded
        // speedup file's data area cannot be confirmed, even where the index's own data is long
        // enough to hold something at its data offset.
        if (index < entry->m_nLoaded || uint64_t{dataOffset} + length > m_data.size()) {
            return geoerr::Unknown;
        }
        return length == 0 || std::memcmp(m_data.data() + dataOffset, bytes, length) == 0
                   ? 0
                   : geoerr::Unknown;
    }

    const uint32_t previous = m_data.size();
    if (!MakeRoom(m_data, uint64_t{previous} + length)) {
        return geoerr::OutOfMemory;
    }
    if (length != 0) {
        std::memcpy(m_data.data() + previous, bytes, length);
    }
    m_data.SetCount(previous + length);
    const int32_t result = entry->AddBlock(offset, length, previous);
    if (result != 0) {
        m_data.SetCount(previous);
    }
    return result;
}
