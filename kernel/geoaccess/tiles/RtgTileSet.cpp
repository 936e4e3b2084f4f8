#include "kernel/geoaccess/tiles/RtgTileSet.h"
#include "kernel/geoaccess/GeoAccessError.h"

#include "common/log/LogClient.h"
#include "kernel/geoaccess/AccessLock.h"
#include "kernel/geoaccess/cache/FileCache.h"
#include "kernel/geoaccess/cache/SectionReader.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

namespace {

constexpr int32_t kEntryBytes = 4;

uint32_t GetUInt32(const uint8_t* bytes) {
    return uint32_t{bytes[0]} | uint32_t{bytes[1]} << 8 | uint32_t{bytes[2]} << 16 |
           uint32_t{bytes[3]} << 24;
}

void PutUInt32(uint8_t* bytes, uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        bytes[i] = static_cast<uint8_t>(value >> (8 * i));
    }
}

} // namespace

int32_t PagedInt32Vector::Init(FileCache* cache, int32_t fileId, int32_t begin, int32_t end,
                               bool load, int64_t maximum, const char* memoryMessage) {
    Free();
    if (begin < 0 || end < begin) {
        return geoerr::NoMemoryGiven;
    }
    if (!load && end > begin && cache->FillBytes(fileId, begin, end - begin, 0) != 0) {
        return geoerr::CannotModify;
    }
    int32_t pageSize = 0;
    int32_t boundary = 0;
    cache->GetNextPageBoundary(fileId, begin, pageSize, boundary);
    int64_t pageBegin = begin;
    int64_t pageEnd = std::min<int64_t>(boundary, end);
    int64_t total = 0;
    while (pageBegin < end && total < maximum) {
        std::unique_ptr<Page> page;
        try {
            page = std::make_unique<Page>();
            m_pages.reserve(m_pages.size() + 1);
        } catch (const std::bad_alloc&) {
            LogText("GeoAccess", loglevel::Error, memoryMessage);
            Free();
            return geoerr::OutOfMemory;
        }
        const int64_t bytes = pageEnd - pageBegin;
        const int64_t whole = bytes / kEntryBytes;
        const auto rest = static_cast<int32_t>(bytes % kEntryBytes);
        // The entry that the page boundary cuts belongs to this page, when the area holds
        // all of it.
        const bool straddles = rest != 0 && pageBegin + kEntryBytes * (whole + 1) <= end;
        const int64_t count = std::min(whole + (straddles ? 1 : 0), maximum - total);
        page->begin = static_cast<int32_t>(pageBegin);
        page->end = static_cast<int32_t>(pageEnd);
        page->first = static_cast<int32_t>(total);
        page->count = static_cast<int32_t>(count);
        if (count > 0 && load) {
            const int64_t last = count - 1;
            if (straddles && last == whole) {
                if (cache->ReadBytes(fileId, page->last, static_cast<int32_t>(pageEnd - rest),
                                     rest) != 0 ||
                    cache->ReadBytes(fileId, page->last + rest, static_cast<int32_t>(pageEnd),
                                     kEntryBytes - rest) != 0) {
                    Free();
                    return geoerr::CannotReadBuffer;
                }
            } else if (cache->ReadBytes(fileId, page->last,
                                        static_cast<int32_t>(pageBegin + kEntryBytes * last),
                                        kEntryBytes) != 0) {
                Free();
                return geoerr::CannotReadBuffer;
            }
        }
        page->pointer.Initialize(cache, fileId, page->begin, page->end);
        total += count;
        m_pages.push_back(std::move(page));
        pageBegin = straddles ? pageEnd + (kEntryBytes - rest) : pageEnd;
        pageEnd = std::min<int64_t>(pageEnd + pageSize, end);
    }
    m_nSize = static_cast<int32_t>(total);
    m_bExists = true;
    return 0;
}

int32_t PagedInt32Vector::Get(int32_t index, int32_t& value, AccessLock& lock) {
    if (index < 0 || index >= m_nSize) {
        return geoerr::Unknown;
    }
    const auto found = std::upper_bound(
        m_pages.begin(), m_pages.end(), index,
        [](int32_t wanted, const std::unique_ptr<Page>& page) { return wanted < page->first; });
    Page& page = **(found - 1);
    const int32_t inPage = index - page.first;
    if (inPage == page.count - 1) {
        value = static_cast<int32_t>(GetUInt32(page.last));
        return 0;
    }
    const uint8_t* data = page.data.load(std::memory_order_acquire);
    if (data == nullptr) {
        lock.Enter();
        data = page.data.load(std::memory_order_relaxed);
        if (data == nullptr) {
            std::byte* address = nullptr;
            if (page.pointer.Lock(address) != 0 || page.pointer.Granted() < page.end - page.begin) {
                if (address != nullptr) {
                    page.pointer.Unlock();
                }
                lock.Leave();
                return geoerr::CannotReadBuffer;
            }
            data = reinterpret_cast<const uint8_t*>(address);
            page.data.store(data, std::memory_order_release);
        }
        lock.Leave();
    }
    value = static_cast<int32_t>(GetUInt32(data + static_cast<ptrdiff_t>(kEntryBytes) * inPage));
    return 0;
}

void PagedInt32Vector::Unlock() {
    for (auto& page : m_pages) {
        if (page->data.load() != nullptr) {
            page->pointer.Unlock();
            page->data = nullptr;
        }
    }
}

void PagedInt32Vector::Free() {
    Unlock();
    m_pages.clear();
    m_nSize = 0;
    m_bExists = false;
}

RtgTileSet::RtgTileSet(bool readOnly, FileCache* cache) : TileSetCategorySorted(readOnly, cache) {}

RtgTileSet::~RtgTileSet() {
    Close();
}

int32_t RtgTileSet::SetMemory(int32_t kind, int32_t fileId, int32_t begin, int32_t end) {
    if (IsDescOpen()) {
        return geoerr::AlreadyOpen;
    }
    if (kind == kDescVector) {
        if (begin < 0 || end < 0) {
            return geoerr::NoSuchSection;
        }
        if (static_cast<uint32_t>(end - begin) <= 7) {
            return geoerr::SectionTooSmall;
        }
        m_nDescFileId = fileId;
        m_nDescBegin = begin;
        m_nDescFirstEntry = begin;
        m_nDescEnd = end;
        return 0;
    }
    if (kind == kDescData) {
        if (end < begin || begin < 0 || end < 0) {
            return geoerr::SectionTooSmall;
        }
        m_nDescDataBegin = begin;
        m_nDescDataEnd = end;
        return 0;
    }
    if (kind == kTileLinks) {
        if (begin < 0 || end < 0 || end < begin) {
            return geoerr::SectionTooSmall;
        }
        m_nLinkFileId = fileId;
        m_nLinkBegin = begin;
        m_nLinkEnd = end;
        m_nLinkCapacity = (end - begin) / kEntryBytes - 1;
        m_nLinkCount = 0;
        return 0;
    }
    return TileSetCategorySorted::SetMemory(kind, fileId, begin, end);
}

int32_t RtgTileSet::TileLinkPagesInit(bool load) {
    int32_t pageSize = 0;
    int32_t boundary = 0;
    Cache()->GetNextPageBoundary(m_nLinkFileId, m_nLinkBegin, pageSize, boundary);
    const int64_t pages =
        (int64_t{pageSize} + m_nLinkEnd - boundary - kEntryBytes) / (pageSize & ~3) + 1;
    const std::string message = "Not enough memory to create TileLinkPage of size " +
                                std::to_string(pages) +
                                " in TileLinkVectorImpl<_TS>::TileLinkPagesInit";
    return m_links.Init(Cache(), m_nLinkFileId, m_nLinkBegin, m_nLinkEnd, load,
                        int64_t{m_nLinkCapacity} + 1, message.c_str());
}

int32_t RtgTileSet::DescVecPagesInit(int32_t begin, int32_t end, bool load, int64_t maximum) {
    return m_descPages.Init(
        Cache(), m_nDescFileId, begin, end, load, maximum,
        "Not enough memory to create DescVecPages in DescDataVectorBase<>::DescVecPagesInit()");
}

int32_t RtgTileSet::Create(const int32_t* params) {
    int32_t result = TileSetCategorySorted::Create(params);
    if (result != 0) {
        return result;
    }
    if (m_nLinkCapacity < 0) {
        return geoerr::NoMemoryGiven;
    }
    result = TileLinkPagesInit(false);
    if (result != 0) {
        return result;
    }
    m_nLinkCount = 0;
    return CreateDDV(params);
}

int32_t RtgTileSet::CreateDDV(const int32_t* params) {
    if (m_nDescBegin < 0 || m_nDescBegin > m_nDescEnd) {
        return geoerr::NoMemoryGiven;
    }
    int32_t categories = params[createparam::pkTileCategories];
    if (categories == 0) {
        categories = kDefaultCategories;
    }
    const int64_t first = int64_t{m_nDescBegin} + kDescHeaderSize + 4 * int64_t{categories};
    if (categories < 0 || first > m_nDescEnd) {
        return geoerr::SectionTooSmall;
    }
    try {
        m_descBounds.assign(static_cast<size_t>(categories), 0);
    } catch (const std::bad_alloc&) {
        LogFormat("GeoAccess", loglevel::Error,
                  "Not enough memory to create %duint32_t in "
                  "_DescDataVectorCategorySorted<_TS>::CreateDDV",
                  categories);
        return geoerr::OutOfMemory;
    }
    m_nDescCategories = categories;
    m_nDescFirstEntry = static_cast<int32_t>(first);
    m_nDescCapacity = (m_nDescEnd - m_nDescFirstEntry) / kEntryBytes;
    int32_t result =
        DescVecPagesInit(m_nDescFirstEntry, m_nDescEnd, false, int64_t{m_nDescCapacity} + 1);
    if (result != 0) {
        return result;
    }
    if (m_nDescDataBegin >= 0 && m_nDescDataEnd > m_nDescDataBegin &&
        Cache()->FillBytes(m_nDescFileId, m_nDescDataBegin, m_nDescDataEnd - m_nDescDataBegin, 0) !=
            0) {
        return geoerr::CannotModify;
    }
    m_nDescHeaderValue = 0;
    m_descSort.Clear();
    result = m_descSort.Reserve(static_cast<uint32_t>(m_nDescCapacity));
    if (result == 0) {
        m_nDescCount = 0;
    }
    return result;
}

int32_t RtgTileSet::Initialize() {
    const int32_t result = TileSetCategorySorted::Initialize();
    return result != 0 ? result : InitializeDDV();
}

int32_t RtgTileSet::InitializeDDV() {
    if (m_nDescBegin < 0 || m_nDescBegin > m_nDescEnd) {
        return geoerr::NoMemoryGiven;
    }
    const int64_t sectionSize = int64_t{m_nDescEnd} - m_nDescBegin;
    uint8_t header[kDescHeaderSize];
    if (sectionSize < kDescHeaderSize) {
        return geoerr::BadTileSetFormat;
    }
    if (Cache()->ReadBytes(m_nDescFileId, header, m_nDescBegin, kDescHeaderSize) != 0) {
        return geoerr::CannotReadBuffer;
    }
    const uint32_t count = GetUInt32(header + 4);
    const uint32_t categories = GetUInt32(header + 8);
    // Both counts come from the file: the bounds and the entries must lie inside the section
    // before anything is allocated or read for them.
    if (int64_t{categories} * 4 > sectionSize - kDescHeaderSize) {
        return geoerr::BadTileSetFormat;
    }
    const int64_t first = m_nDescBegin + kDescHeaderSize + int64_t{categories} * 4;
    const int64_t capacity = (m_nDescEnd - first) / kEntryBytes;
    if (count > capacity) {
        return geoerr::BadTileSetFormat;
    }
    try {
        m_descBounds.assign(categories, 0);
    } catch (const std::bad_alloc&) {
        LogFormat("GeoAccess", loglevel::Error,
                  "Not enough memory to create %uuint32_t in "
                  "_DescDataVectorCategorySorted<_TS>::InitializeDDV",
                  categories);
        return geoerr::OutOfMemory;
    }
    if (categories > 0) {
        std::vector<uint8_t> bytes(size_t{categories} * 4);
        if (Cache()->ReadBytes(m_nDescFileId, bytes.data(), m_nDescBegin + kDescHeaderSize,
                               static_cast<int32_t>(bytes.size())) != 0) {
            m_descBounds.clear();
            return geoerr::CannotReadBuffer;
        }
        for (uint32_t k = 0; k < categories; ++k) {
            m_descBounds[k] = GetUInt32(bytes.data() + size_t{4} * k);
        }
    }
    m_nDescCategories = static_cast<int32_t>(categories);
    m_nDescHeaderValue = GetUInt32(header + 12);
    m_nDescFirstEntry = static_cast<int32_t>(first);
    m_nDescCapacity = static_cast<int32_t>(capacity);
    int32_t result = DescVecPagesInit(m_nDescFirstEntry, m_nDescEnd, true, capacity + 1);
    if (result != 0) {
        m_descBounds.clear();
        return result;
    }
    m_nDescCount = static_cast<int32_t>(count);
    result = Access(true);
    if (result == kFirstAccess) {
        CompleteFirstAccess();
        result = 0;
    } else if (result != 0) {
        m_nDescCount = -1;
        m_descPages.Free();
        m_descBounds.clear();
        return result;
    }
    if (!ReadOnly()) {
        result = FillDescSortHelper();
    }
    Unaccess();
    return result;
}

int32_t RtgTileSet::FillDescSortHelper() {
    m_descSort.Clear();
    int32_t result = m_descSort.Reserve(static_cast<uint32_t>(std::max(0, m_nDescCapacity)));
    const int64_t dataSize = int64_t{m_nDescDataEnd} - m_nDescDataBegin;
    for (int32_t i = 0; result == 0 && i < m_nDescCount; ++i) {
        int32_t offset = 0;
        result = DescEntry(i, offset);
        if (result != 0 || offset < 0) {
            continue;
        }
        uint8_t prefix[2] = {};
        if (m_nDescDataBegin < 0 || offset + int64_t{2} > dataSize ||
            Cache()->ReadBytes(m_nDescFileId, prefix, m_nDescDataBegin + offset, 2) != 0) {
            result = geoerr::BadTileSetFormat;
            break;
        }
        const int32_t size = (prefix[0] | prefix[1] << 8) + 2;
        if (offset + int64_t{size} > dataSize) {
            result = geoerr::BadTileSetFormat;
            break;
        }
        TileEntry entry;
        const bool hasTile = i < UsedCount() && ReadEntry(i, entry) == 0;
        uint32_t category = static_cast<uint32_t>(m_descBounds.size());
        for (size_t k = 0; k < m_descBounds.size(); ++k) {
            if (m_descBounds[k] > static_cast<uint32_t>(offset)) {
                category = static_cast<uint32_t>(k);
                break;
            }
        }
        m_descSort.Add(
            TileSortInfo{static_cast<uint32_t>(offset), size,
                         hasTile ? static_cast<uint16_t>(entry.tile >> 16) : uint16_t{0},
                         hasTile ? static_cast<uint16_t>(entry.tile & 0xFFFF) : uint16_t{0},
                         category, static_cast<uint32_t>(i)});
    }
    return result;
}

int32_t RtgTileSet::Access(bool keep) {
    if (!m_lock.BeginFirst()) {
        return 0;
    }
    // First access: the pages are built under the lock.
    int32_t result = 0;
    if (m_pages.empty()) {
        result = m_nTableBegin < 0 ? geoerr::NoMemoryGiven : TileStructPagesInit(false);
    }
    if (result == 0 && m_nLinkCapacity < m_nUsed) {
        result = geoerr::NoMemoryGiven;
    }
    if (result == 0 && !m_links.Exists()) {
        result = TileLinkPagesInit(true);
    }
    if (result != 0) {
        m_lock.Leave();
        return result;
    }
    m_nLinkCount = m_nUsed;
    if (keep) {
        return kFirstAccess;
    }
    m_lock.EndFirst();
    return 0;
}

void RtgTileSet::CompleteFirstAccess() {
    m_lock.EndFirst();
}

int32_t RtgTileSet::Unaccess() {
    m_lock.Decrement();
    return UnlockPages(false);
}

int32_t RtgTileSet::UnlockPages(bool keep) {
    if (!m_lock.IsLastUse()) {
        return 0;
    }
    UnlockWindows();
    m_links.Unlock();
    m_descPages.Unlock();
    if (keep) {
        return kFirstAccess;
    }
    m_lock.SetState(0);
    m_lock.Leave();
    return 0;
}

int32_t RtgTileSet::DescEntry(int32_t index, int32_t& value) {
    return m_descPages.Get(index, value, m_lock);
}

int64_t RtgTileSet::DescRecordOffset(int32_t index) {
    if (index < 0 || index >= m_nDescCount) {
        return 0;
    }
    int32_t entry = 0;
    if (DescEntry(index, entry) != 0) {
        return 0;
    }
    return int64_t{entry} + m_nDescDataBegin + 2;
}

int32_t RtgTileSet::GetTileLink(int32_t index, int32_t& value) {
    if (index < 0 || index >= m_nLinkCount) {
        return geoerr::Unknown;
    }
    return m_links.Get(index, value, m_lock);
}

int32_t RtgTileSet::CloseDDV() {
    int32_t result = 0;
    if (m_nDescCapacity > 0 && !ReadOnly() && m_nDescCount >= 0) {
        std::vector<uint8_t> bytes(12 + 4 * m_descBounds.size());
        PutUInt32(bytes.data(), static_cast<uint32_t>(m_nDescCount));
        PutUInt32(bytes.data() + 4, static_cast<uint32_t>(m_nDescCategories));
        PutUInt32(bytes.data() + 8, m_nDescHeaderValue);
        for (size_t k = 0; k < m_descBounds.size(); ++k) {
            PutUInt32(bytes.data() + 12 + 4 * k, m_descBounds[k]);
        }
        if (Cache()->WriteBytes(m_nDescFileId, bytes.data(), m_nDescBegin + 4,
                                static_cast<int32_t>(bytes.size())) != 0) {
            result = geoerr::CannotModify;
        }
    }
    m_descSort.Clear();
    m_nDescCount = -1;
    m_nDescCapacity = -1;
    m_descBounds.clear();
    m_nDescCategories = 0;
    UnlockPages(false);
    m_descPages.Free();
    return result;
}

int32_t RtgTileSet::Close() {
    UnlockPages(false);
    m_links.Free();
    m_nLinkCount = 0;
    const int32_t tableResult = TileSetCategorySorted::Close();
    const int32_t descResult = CloseDDV();
    return tableResult != 0 ? tableResult : descResult;
}
