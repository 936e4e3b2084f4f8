#include "common/os/MappedFile.h"

#include "platform/fs/TextCodec.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <new>
#include <utility>

MappedFile::~MappedFile() {
    m_file.Close();
    m_path.Clear();
}

bool MappedFile::Open(const WideString& path, bool readOnly) {
    CloseMapping();
    m_path = path;
    m_bReadOnly = readOnly;
    m_file = platform::fs::OpenExistingFile(
        platform::fs::Utf16ToUtf8(std::u16string_view(path.CStr(), path.Length())), readOnly);
    if (!m_file.Valid()) {
        return false;
    }
    return CreateMapping();
}

bool MappedFile::Create(const WideString& path, uint32_t size) {
    CloseMapping();
    m_path = path;
    m_bReadOnly = false;
    m_file = platform::fs::CreateFileAlways(
        platform::fs::Utf16ToUtf8(std::u16string_view(path.CStr(), path.Length())));
    if (!m_file.Valid() || !m_file.Resize(size)) {
        CloseMapping();
        return false;
    }
    return CreateMapping();
}

bool MappedFile::OpenMemory(const WideString& name, std::shared_ptr<std::vector<std::byte>> bytes,
                            bool readOnly) {
    CloseMapping();
    if (bytes == nullptr || bytes->empty() ||
        bytes->size() > std::numeric_limits<uint32_t>::max()) {
        return false;
    }
    m_path = name;
    m_bReadOnly = readOnly;
    m_nSize = static_cast<uint32_t>(bytes->size());
    m_memory = std::move(bytes);
    m_bMapping = true;
    return true;
}

bool MappedFile::LockShared() {
    // Bytes in memory belong to this process alone: no other one can ask for them.
    return m_memory != nullptr || (m_file.Valid() && platform::fs::LockFileShared(m_file));
}

bool MappedFile::CreateMapping() {
    if (!m_file.Valid()) {
        return false;
    }
    uint64_t size = 0;
    // An empty file cannot be mapped, and sizes are 32 bits: a larger file would be seen cut.
    if (!m_file.Size(&size) || size == 0 || size > std::numeric_limits<uint32_t>::max()) {
        CloseMapping();
        return false;
    }
    m_nSize = static_cast<uint32_t>(size);
    m_bMapping = true;
    return true;
}

bool MappedFile::MapView(MappedView& view, uint32_t offset) {
    if (!m_bMapping) {
        return false;
    }
    if (view.Mapped()) {
        // The record is reused: its old view goes first.
        UnmapView(view);
    }
    // Asked on every call: the granularity is the platform's, not a constant of ours.
    const uint64_t granularity = platform::fs::MappingGranularity();
    if (view.length == 0 || view.length > m_nSize) {
        if (offset >= m_nSize) {
            return false;
        }
        view.length = m_nSize - offset;
    }
    // A view must lie inside the file: bytes mapped past its end cannot be touched.
    if (uint64_t{offset} + view.length > m_nSize) {
        return false;
    }
    if (m_memory != nullptr) {
        view.memory = m_memory;
        view.data = m_memory->data() + offset;
        ++m_nViews;
        return true;
    }
    if (m_bReadOnly && MapWhole()) {
        view.whole = m_whole;
        view.data = m_whole->Data() + offset;
        ++m_nViews;
        return true;
    }
    const uint64_t aligned = offset - offset % granularity;
    const size_t lead = static_cast<size_t>(offset - aligned);
    if (!view.region.Map(m_file, aligned, view.length + lead, !m_bReadOnly)) {
        return false;
    }
    ++m_nViews;
    view.data = view.region.Data() + lead;
    return true;
}

bool MappedFile::MapWhole() {
    if (m_whole != nullptr) {
        return true;
    }
    // Without the memory for the mapping's record, or where the system refuses one mapping of
    // the whole file, each view is mapped on its own.
    try {
        auto whole = std::make_shared<platform::fs::MappedRegion>();
        if (!whole->Map(m_file, 0, m_nSize, false)) {
            return false;
        }
        m_whole = std::move(whole);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

bool MappedFile::UnmapView(MappedView& view) {
    if (view.memory != nullptr) {
        view.memory.reset();
    } else if (view.whole != nullptr) {
        view.whole.reset();
    } else if (!view.region.Mapped() || !view.region.Unmap()) {
        return false;
    }
    view.data = nullptr;
    if (m_nViews > 0) {
        --m_nViews;
    }
    return true;
}

void MappedFile::Flush(MappedView& view) {
    if (view.region.Mapped()) {
        view.region.Flush();
    }
}

bool MappedFile::Resize(uint32_t newSize) {
    if (m_nViews != 0) {
        return false;
    }
    if (m_memory != nullptr) {
        if (newSize == 0) {
            CloseMapping();
            return false;
        }
        // New bytes rather than the old ones resized: views of an earlier open that a reader
        // still holds keep pointing at the bytes they were given.
        try {
            auto resized = std::make_shared<std::vector<std::byte>>(newSize);
            std::copy_n(m_memory->begin(), std::min<size_t>(newSize, m_memory->size()),
                        resized->begin());
            m_memory = std::move(resized);
        } catch (const std::bad_alloc&) {
            return false;
        }
        m_nSize = newSize;
        return true;
    }
    if (!m_file.Valid()) {
        return false;
    }
    m_bMapping = false;
    m_whole.reset();
    const bool resized = m_file.Resize(newSize);
    // The mapping is prepared again either way, so a refused size leaves the object usable.
    const bool mapped = CreateMapping();
    return resized && mapped;
}

void MappedFile::CloseMapping() {
    m_bMapping = false;
    // Views still held keep the mapping of a read-only file alive.
    m_whole.reset();
    m_memory.reset();
    m_file.Close();
    m_nSize = 0;
    m_nViews = 0;
    m_path.Clear();
    m_bReadOnly = false;
}
