/*
 * Gives access to a tile store made of a sorted table of tile entries and a block of
 * length-prefixed tile bytes, both read through the file cache, plus a key-value metadata block
 * that holds the entry count and the filled size. A lookup runs from a key through a page-wise
 * search to a table position, from there to an offset in the tile data, and then to locked payload
 * bytes. SetSection comes first, then Create or Open, then Access around reading, and Finalize at
 * the end. Table and data share one metadata object: Open fills it before either part looks up its
 * count, and both put their counts back before Finalize writes it.
 */
#include "kernel/geoaccess/tiles/TileSet2.h"
#include "kernel/geoaccess/GeoAccessError.h"

#include "common/log/LogClient.h"
#include "kernel/geoaccess/ReaderHelper.h"
#include "kernel/geoaccess/cache/FileCache.h"

#include <algorithm>
#include <new>

namespace {

constexpr const char* kChannel = "GeoAccess";
constexpr int32_t kEntrySize = tileset2::kEntrySize;

// Assembles the value low byte first, so it depends neither on the host's byte order nor on
// alignment; table entries can start at any file offset. Example: 05 00 0B 00 gives 0x000B0005 =
// 720901, which as a tile number is column 11, row 5.
uint32_t GetUInt32(const uint8_t* bytes) {
    return uint32_t{bytes[0]} | uint32_t{bytes[1]} << 8 | uint32_t{bytes[2]} << 16 |
           uint32_t{bytes[3]} << 24;
}

// A metadata version: missing is 0, only 0 and 1 are known.
int32_t ReadVersion(const KeyValueData& meta, const char* key, int32_t& version) {
    KeyValuePair pair;
    version = 0;
    if (meta.Find(key, pair) == 0) {
        const int32_t result = pair.GetInt(version);
        if (result != 0) {
            return result;
        }
    }
    return version == 0 || version == 1 ? 0 : geoerr::VersionMismatch;
}

// Unlike ReadVersion, a missing key is an error here and the code from Find goes back to the
// caller.
int32_t ReadCount(const KeyValueData& meta, const char* key, int32_t& value) {
    KeyValuePair pair;
    const int32_t result = meta.Find(key, pair);
    return result != 0 ? result : pair.GetInt(value);
}

} // namespace

PagedVector::PagedVector(FileCache* cache, const bool& readOnly, KeyValueData& meta)
    : m_pCache(cache), m_bReadOnly(readOnly), m_meta(meta) {}

// Only drops the page locks. The entry count goes into the metadata in Close, not here.
PagedVector::~PagedVector() {
    ReleasePages();
}

// Resets the count to 0, so Open or Create has to follow. An empty section is accepted; bytes at
// the end that do not fill an entry add no capacity.
int32_t PagedVector::SetSection(int32_t fileId, int32_t begin, int32_t end) {
    if (end < begin) {
        return geoerr::SectionTooSmall;
    }
    m_nFileId = fileId;
    m_nBegin = begin;
    m_nEnd = end;
    m_nCount = 0;
    m_nCapacity = (end - begin) / kEntrySize;
    return 0;
}

// Holds m_lock while InitPages takes it again, so the lock must allow re-entry by the same thread.
// The count must be 0 before InitPages, which derives each page's valid entries from it.
int32_t PagedVector::Create() {
    OptionalLock::Guard guard(m_lock);
    if (m_nBegin < 0 || m_nEnd < m_nBegin) {
        return geoerr::NoMemoryGiven;
    }
    m_nCapacity = (m_nEnd - m_nBegin) / kEntrySize;
    m_nCount = 0;
    const int32_t result = InitPages();
    m_bOpen = result == 0;
    return result;
}

// Reads only the entry count from the metadata, which must be parsed by then. The pages are cut
// later, by InitPages on the first TileSet2::Access.
int32_t PagedVector::Open() {
    OptionalLock::Guard guard(m_lock);
    if (m_nBegin < 0 || m_nEnd < m_nBegin) {
        return geoerr::NoMemoryGiven;
    }
    m_nCapacity = (m_nEnd - m_nBegin) / kEntrySize;
    int32_t version = 0;
    int32_t result = ReadVersion(m_meta, "_Section.21.Version", version);
    if (result == 0) {
        // The count's key depends on the version: version 1 uses the section key, version 0 or no
        // version the other one.
        result = ReadCount(m_meta, version == 1 ? "_Section.21.ElemCount" : "PagedVector.size",
                           m_nCount);
    }
    if (result == 0 && m_nCount < 0) {
        result = geoerr::VersionMismatch;
    }
    m_bOpen = result == 0;
    return result;
}

// Unlocks the pages before dropping them, then records name, version and count in the shared
// metadata in memory. Whether that reaches the file is decided in TileSet2::Finalize.
int32_t PagedVector::Close() {
    OptionalLock::Guard guard(m_lock);
    for (auto& page : m_pages) {
        if (page->data.load() != nullptr) {
            page->pointer.Unlock();
            page->data = nullptr;
        }
    }
    int32_t result = m_meta.SetString("_Section.21.Name", "PagedVector");
    if (result == 0) {
        result = m_meta.SetInt("_Section.21.Version", 1);
    }
    if (result == 0) {
        result = m_meta.SetInt("_Section.21.ElemCount", m_nCount);
    }
    if (result != 0) {
        LogFormat(kChannel, loglevel::Error,
                  "Could not close PagedVector (Return code %dfrom KeyValueData)", result);
    }
    m_pages.clear();
    m_bPagesLoaded = false;
    m_bOpen = false;
    return result;
}

// Keeps the page objects and their last-entry copies, so the next LoadPage simply locks a page
// again without a new InitPages.
void PagedVector::ReleasePages() {
    OptionalLock::Guard guard(m_lock);
    for (auto& page : m_pages) {
        if (page->data.load() != nullptr) {
            page->pointer.Unlock();
            page->data = nullptr;
        }
    }
}

// Cuts the section at the cache's page boundaries so that each piece can be locked on its own. An
// entry that crosses a boundary belongs to the page where it starts, and the next page begins
// after it.
int32_t PagedVector::InitPages() {
    OptionalLock::Guard guard(m_lock);
    m_pages.clear();
    m_bPagesLoaded = false;
    // An empty section counts as loaded with no pages; Begin and End then return the null
    // position.
    if (m_nBegin < 0 || m_nEnd <= m_nBegin) {
        m_bPagesLoaded = true;
        return 0;
    }
    int32_t pageSize = 0;
    int32_t boundary = 0;
    m_pCache->GetPageGeometry(m_nFileId, m_nBegin, pageSize, boundary);
    const int64_t afterFirst = int64_t{m_nEnd} - boundary;
    int64_t count = 1;
    // Upper bound for the number of pages. Example: section 100 to 10000, first boundary 4096,
    // page size 4096: 5904 bytes follow the boundary, giving 1 + 1 + 1 = 3 pages.
    if (afterFirst > 0) {
        count = afterFirst / pageSize + 1 + (afterFirst % pageSize != 0 ? 1 : 0);
    }
    try {
        m_pages.reserve(static_cast<size_t>(count));
        for (int64_t i = 0; i < count; ++i) {
            m_pages.push_back(std::make_unique<TileStructPage>());
        }
    } catch (const std::bad_alloc&) {
        m_pages.clear();
        LogFormat(kChannel, loglevel::Error,
                  "Not enough memory to create TileStructPage of size %lld in TileSet2::initPages",
                  static_cast<long long>(count));
        return geoerr::OutOfMemory;
    }
    int64_t remaining = m_nCount;
    int64_t begin = m_nBegin;
    int64_t end = boundary;
    int32_t firstIndex = 0;
    size_t used = 0;
    for (size_t i = 0; i < m_pages.size() && begin < m_nEnd; ++i) {
        TileStructPage& page = *m_pages[i];
        end = std::min<int64_t>(end, m_nEnd);
        const int64_t bytes = end - begin;
        // Rounds up so that a crossing entry is counted in this page. With 8-byte entries, 100 to
        // 4096 is 3996 bytes and gives 500 entries, the last one starting at 4092.
        page.inRange = static_cast<int32_t>((bytes + kEntrySize - 1) / kEntrySize);
        // Entries are handed out to the pages in order; pages behind the last filled one get 0 and
        // are skipped by the search.
        page.valid = static_cast<int32_t>(std::min<int64_t>(remaining, page.inRange));
        page.firstIndex = firstIndex;
        page.begin = static_cast<int32_t>(begin);
        page.end = static_cast<int32_t>(end);
        page.lock = &m_lock;
        page.first = i == 0;
        const int32_t result = page.pointer.Initialize(m_pCache, m_nFileId, page.begin, page.end);
        if (result != 0) {
            m_pages.clear();
            return result;
        }
        firstIndex += page.inRange;
        remaining -= page.valid;
        // Skips the rest of a crossing entry: 3996 % 8 is 4, so the next page begins at 4096 - 4 +
        // 8 = 4100. Without this the following pages would read entries shifted by 4 bytes.
        begin = bytes % kEntrySize == 0 ? end : end - bytes % kEntrySize + kEntrySize;
        end += pageSize;
        used = i + 1;
    }
    // A crossing entry can use up what was left of the section, so fewer pages than reserved may
    // be filled. The spare ones must go before the last page is marked, because Normalise stops at
    // that mark.
    m_pages.resize(used);
    if (!m_pages.empty()) {
        m_pages.back()->last = true;
    }
    for (auto& page : m_pages) {
        if (page->valid > 0) {
            CopyLastEntry(*page);
        }
    }
    m_bPagesLoaded = true;
    return 0;
}

// Keeps a copy of the page's last valid entry. LowerBound can then pick the page without locking
// any, and ReadEntry can return an entry whose bytes run past the page's end. Needs page.valid >
// 0.
void PagedVector::CopyLastEntry(TileStructPage& page) {
    const int64_t entryBegin = int64_t{page.begin} + int64_t{page.valid - 1} * kEntrySize;
    const uint8_t* data = page.data.load();
    // The locked page can serve only an entry that lies wholly inside it; otherwise a separate
    // pointer over just the entry's own bytes is used, which may cross a boundary.
    if (data != nullptr && entryBegin + kEntrySize <= page.end) {
        const uint8_t* entry = data + (entryBegin - page.begin);
        page.lastTile = GetUInt32(entry);
        page.lastOffset = GetUInt32(entry + 4);
        return;
    }
    CachePointer pointer;
    int32_t result = pointer.Initialize(m_pCache, m_nFileId, static_cast<int32_t>(entryBegin),
                                        static_cast<int32_t>(entryBegin + kEntrySize));
    if (result != 0) {
        LogFormat(kChannel, loglevel::Error,
                  "Cannot flush data because CachePointer::Initialize failed with code %d", result);
        return;
    }
    std::byte* address = nullptr;
    result = pointer.Lock(address);
    if (result != 0 || pointer.Granted() < kEntrySize) {
        LogFormat(kChannel, loglevel::Error,
                  "Cannot flush data because CachePointer::Lock failed with code %d and returned "
                  "pointer %p",
                  result != 0 ? result : geoerr::CannotReadBuffer, static_cast<void*>(address));
        if (address != nullptr) {
            pointer.Unlock();
        }
        return;
    }
    const auto* entry = reinterpret_cast<const uint8_t*>(address);
    page.lastTile = GetUInt32(entry);
    page.lastOffset = GetUInt32(entry + 4);
    pointer.Unlock();
}

// Locks the page on first use. The check without the lock keeps later reads cheap; the second
// check, under the lock, stops two threads that both saw null from locking the page twice.
int32_t PagedVector::LoadPage(TileStructPage& page) {
    if (page.data.load(std::memory_order_acquire) != nullptr) {
        return 0;
    }
    OptionalLock::Guard guard(*page.lock);
    if (page.data.load(std::memory_order_relaxed) != nullptr) {
        return 0;
    }
    std::byte* address = nullptr;
    if (page.pointer.Lock(address) != 0 || page.pointer.Granted() < page.end - page.begin) {
        if (address != nullptr) {
            page.pointer.Unlock();
        }
        return geoerr::CannotReadBuffer;
    }
    // The release store pairs with the acquire loads, so a thread that sees the address also sees
    // the bytes behind it as ready.
    page.data.store(reinterpret_cast<const uint8_t*>(address), std::memory_order_release);
    return 0;
}

// Turns an index that has run over or under its page into the matching page and index. With 500
// entries in page 0, {0, 700} becomes {1, 200} and {1, -1} becomes {0, 499}. On the last page the
// index may stay past the end, and before the first entry it becomes -1.
PagedVectorPosition PagedVector::Normalise(PagedVectorPosition position) const {
    if (position.page < 0 || m_pages.empty()) {
        return PagedVectorPosition{};
    }
    while (position.index >= Page(position.page).inRange && !Page(position.page).last) {
        position.index -= Page(position.page).inRange;
        ++position.page;
    }
    while (position.index < 0 && !Page(position.page).first) {
        --position.page;
        position.index += Page(position.page).inRange;
    }
    if (position.index < 0) {
        position.index = -1;
    }
    return position;
}

PagedVectorPosition PagedVector::Begin() const {
    return Normalise(PagedVectorPosition{m_pages.empty() ? -1 : 0, 0});
}

// One past the last valid entry. With 500 entries, all in page 0, this is {1, 0} if another page
// follows and {0, 500} if not, so compare only normalised positions with it.
PagedVectorPosition PagedVector::End() const {
    return Normalise(PagedVectorPosition{m_pages.empty() ? -1 : 0, m_nCount});
}

int32_t PagedVector::ReadEntry(const PagedVectorPosition& position, uint32_t& tile,
                               uint32_t& offset) {
    if (position.page < 0 || static_cast<size_t>(position.page) >= m_pages.size() ||
        position.index < 0) {
        return geoerr::Unknown;
    }
    TileStructPage& page = *m_pages[static_cast<size_t>(position.page)];
    if (position.index >= page.valid || position.index >= page.inRange) {
        return geoerr::Unknown;
    }
    // The last valid entry comes from the copy and needs no page lock. It is also the only valid
    // one that can cross the page's end, so the read below stays inside the locked bytes.
    if (position.index == page.valid - 1) {
        tile = page.lastTile;
        offset = page.lastOffset;
        return 0;
    }
    const int32_t result = LoadPage(page);
    if (result != 0) {
        return result;
    }
    const uint8_t* entry = page.data.load(std::memory_order_acquire) +
                           static_cast<ptrdiff_t>(position.index) * kEntrySize;
    tile = GetUInt32(entry);
    offset = GetUInt32(entry + 4);
    return 0;
}

// Answers 0 on failure, which is also the number of the tile at column 0, row 0. Callers that must
// tell the two apart use ReadEntry.
uint32_t PagedVector::TileAt(const PagedVectorPosition& position) {
    uint32_t tile = 0;
    uint32_t offset = 0;
    return ReadEntry(position, tile, offset) == 0 ? tile : 0;
}

// Finds the first entry whose tile number is not below the key, or End. Relies on the entries
// being in ascending order; an exact match returns at once, so with duplicates it need not be the
// first.
PagedVectorPosition PagedVector::LowerBound(uint32_t key) {
    const PagedVectorPosition end = End();
    if (m_nCount <= 0 || m_pages.empty()) {
        return end;
    }
    const PagedVectorPosition begin = Begin();
    if (key < TileAt(begin)) {
        return begin;
    }
    const PagedVectorPosition last = Normalise(PagedVectorPosition{end.page, end.index - 1});
    if (TileAt(last) < key) {
        return end;
    }
    for (size_t i = 0; i < m_pages.size(); ++i) {
        TileStructPage& page = *m_pages[i];
        // Compares only the copied last entries, so at most the one page that can hold the answer
        // is locked.
        if (page.valid <= 0 || page.lastTile < key) {
            continue;
        }
        const auto pageIndex = static_cast<int32_t>(i);
        if (page.lastTile == key) {
            return PagedVectorPosition{pageIndex, page.valid - 1};
        }
        // Only the first valid - 1 entries of the page remain.
        int32_t low = 0;
        int32_t high = page.valid - 1;
        // Here the entry at high is above the key, and the one at low is below it unless low is
        // still 0. With 10 valid entries the range may shrink from 0-9 to 4-9 to 4-6, and the loop
        // below steps through the rest.
        while (high - low > 2) {
            const int32_t middle = (low + high) / 2;
            const uint32_t tile = TileAt(PagedVectorPosition{pageIndex, middle});
            if (tile == key) {
                return PagedVectorPosition{pageIndex, middle};
            }
            if (key < tile) {
                high = middle;
            } else {
                low = middle;
            }
        }
        while (low < page.valid - 1 && TileAt(PagedVectorPosition{pageIndex, low}) < key) {
            ++low;
        }
        return Normalise(PagedVectorPosition{pageIndex, low});
    }
    return end;
}

TileData::TileData(FileCache* cache, const bool& readOnly, KeyValueData& meta)
    : m_pCache(cache), m_bReadOnly(readOnly), m_meta(meta) {}

int32_t TileData::SetSection(int32_t fileId, int32_t begin, int32_t end) {
    if (end < begin) {
        return geoerr::SectionTooSmall;
    }
    if (fileId == -1 || m_pCache->GetFileSize(fileId) < end) {
        return geoerr::FileTooSmall;
    }
    m_nFileId = fileId;
    m_nBegin = begin;
    m_nEnd = end;
    return 0;
}

// m_nFilled doubles as the open mark: -1 is closed, 0 or more is open. It is set only after the
// section has been zeroed.
int32_t TileData::Create() {
    if (m_nEnd < m_nBegin || m_nBegin < 0) {
        return geoerr::NoMemoryGiven;
    }
    if (m_bReadOnly) {
        return geoerr::ReadOnly;
    }
    if (m_nFilled >= 0) {
        return geoerr::AlreadyOpen;
    }
    if (m_nEnd > m_nBegin && m_pCache->Fill(m_nFileId, m_nBegin, m_nEnd - m_nBegin, 0) != 0) {
        return geoerr::CannotModify;
    }
    m_nFilled = 0;
    return 0;
}

int32_t TileData::Open() {
    if (m_nBegin < 0 || m_nEnd < m_nBegin) {
        return geoerr::NoMemoryGiven;
    }
    int32_t version = 0;
    int32_t result = ReadVersion(m_meta, "_Section.22.Version", version);
    int32_t filled = -1;
    if (result == 0) {
        result =
            ReadCount(m_meta, version == 1 ? "_Section.22.ElemCount" : "TileDataFiledSize", filled);
    }
    if (result == 0) {
        m_nFilled = filled;
    }
    return result;
}

int32_t TileData::Close() {
    if (m_nFilled < 0) {
        return geoerr::NotOpen;
    }
    int32_t result = 0;
    if (!m_bReadOnly) {
        result = m_meta.SetString("_Section.22.Name", "TileData");
        if (result == 0) {
            result = m_meta.SetInt("_Section.22.Version", 1);
        }
        if (result == 0) {
            result = m_meta.SetInt("_Section.22.ElemCount", m_nFilled);
        }
    }
    m_nFilled = -1;
    return result;
}

// Turns an entry's offset into the payload range, both relative to the section start. The payload
// follows a variable-length size of 7 bits per byte. Example: at t = 100 the bytes 96 01 mean 22 +
// 128 = 150, so begin is 102 and end is 252.
int32_t TileData::calcTileOffsets(uint32_t t, int32_t& begin, int32_t& end) {
    if (m_nEnd < m_nBegin || int64_t{m_nBegin} + t >= m_nEnd) {
        return geoerr::NoMemoryGiven;
    }
    if (m_nFileId == -1) {
        return geoerr::NotOpen;
    }
    const int64_t at = int64_t{m_nBegin} + t;
    // Near the section's end fewer than 4 bytes may be left, and reading more would go past it.
    const auto available = static_cast<int32_t>(std::min<int64_t>(4, m_nEnd - at));
    uint8_t bytes[4] = {};
    if (m_pCache->ReadBytes(m_nFileId, bytes, static_cast<int32_t>(at), available) != 0) {
        return geoerr::CannotReadBuffer;
    }
    ReaderHelper reader(bytes, static_cast<size_t>(available));
    uint32_t length = 0;
    const int32_t read = reader.ReadUnsignedLeb(length);
    const auto prefix = static_cast<int64_t>(reader.Offset());
    // The sum is taken in 64 bits, so a huge length cannot wrap around and pass the check.
    if (read != 0 || at + prefix + length > m_nEnd) {
        LogText(kChannel, loglevel::Error,
                "TileData::calcTileOffsets(): TileLength points behind End of TileData");
        return geoerr::InvalidData;
    }
    begin = static_cast<int32_t>(t + prefix);
    end = static_cast<int32_t>(t + prefix + length);
    return 0;
}

TileSet2::TileSet2(FileCache* cache, bool readOnly)
    : m_pCache(cache), m_bReadOnly(readOnly), m_vector(cache, m_bReadOnly, m_meta),
      m_data(cache, m_bReadOnly, m_meta) {}

// Does not call Finalize, so a set destroyed without it leaves its metadata unwritten.
TileSet2::~TileSet2() = default;

// Allows 9 bytes per tile beyond the payload: 1000 tiles with 50000 bytes ask for 59000. The
// metadata reserve is added to what the caller already has there, while the other two sizes are
// overwritten.
int32_t TileSet2::GetSizes(SectionSizes& sizes, const SCreateParams& params) const {
    const int64_t tiles = std::max(0, params.nTiles);
    const int64_t bytes = std::max(0, params.nTileDataBytes);
    sizes.size[readerkind::TileTable] = static_cast<int32_t>(kEntrySize * tiles);
    sizes.size[readerkind::TileData] = static_cast<int32_t>(bytes + 9 * tiles);
    sizes.size[tileset2::kMetaKind] += tileset2::kMetaReserve;
    return 0;
}

int32_t TileSet2::GetParams(const SectionSizes& sizes, SCreateParams& params) const {
    const int32_t tiles = sizes.size[readerkind::TileTable] / kEntrySize;
    if (sizes.size[readerkind::TileData] < 4 * tiles) {
        return geoerr::NoMemoryGiven;
    }
    params.nTiles = tiles;
    params.nTileDataBytes = sizes.size[readerkind::TileData] - 9 * tiles;
    return 0;
}

int32_t TileSet2::GetUsedSizes(SectionSizes& sizes) const {
    if (m_data.Filled() < 0) {
        return geoerr::NotOpen;
    }
    sizes.size[readerkind::TileTable] = m_vector.Count() * kEntrySize;
    sizes.size[readerkind::TileData] = m_data.Filled();
    sizes.size[tileset2::kMetaKind] += tileset2::kMetaReserve;
    return 0;
}

int32_t TileSet2::SetSection(int32_t kind, int32_t fileId, int32_t begin, int32_t end) {
    if (IsOpen()) {
        return geoerr::AlreadyOpen;
    }
    if (kind == readerkind::TileTable) {
        return m_vector.SetSection(fileId, begin, end);
    }
    if (kind == readerkind::TileData) {
        return m_data.SetSection(fileId, begin, end);
    }
    if (kind == tileset2::kMetaKind) {
        // Compared in 64 bits so that begin + 5 cannot overflow.
        if (int64_t{end} < int64_t{begin} + 5) {
            return geoerr::SectionTooSmall;
        }
        if (fileId == -1 || m_pCache->GetFileSize(fileId) < end) {
            return geoerr::FileTooSmall;
        }
        m_nMetaFileId = fileId;
        m_nMetaBegin = begin;
        m_nMetaEnd = end;
        return 0;
    }
    return geoerr::SectionNotUsed;
}

int32_t TileSet2::Create() {
    m_meta.Clear();
    int32_t result = m_vector.Create();
    if (result == 0) {
        result = m_data.Create();
    }
    // There is nothing to read in a new set, but the mark is needed for IsOpen and for Finalize to
    // write the metadata.
    if (result == 0) {
        m_bMetaRead = true;
    }
    return result;
}

// The metadata has to be parsed first, because the vector and the data both take their counts from
// it.
int32_t TileSet2::Open() {
    if (m_nMetaBegin < 0 || m_nMetaEnd < m_nMetaBegin) {
        return geoerr::NoMemoryGiven;
    }
    CachePointer pointer;
    std::byte* address = pointer.Access(m_pCache, m_nMetaFileId, m_nMetaBegin, m_nMetaEnd);
    if (address == nullptr || pointer.Granted() < m_nMetaEnd - m_nMetaBegin) {
        return geoerr::CannotReadBuffer;
    }
    m_meta.Clear();
    const auto* bytes = reinterpret_cast<const uint8_t*>(address);
    int32_t result = m_meta.Read(bytes, bytes + (m_nMetaEnd - m_nMetaBegin));
    pointer.Unlock();
    if (result != 0) {
        m_meta.Clear();
        return result;
    }
    m_bMetaRead = true;
    result = m_vector.Open();
    if (result == 0) {
        result = m_data.Open();
    }
    return result;
}

// True right after a successful Create, but after Open only once the first Access has cut the
// pages.
bool TileSet2::IsOpen() const {
    return m_vector.PagesLoaded() && m_data.Filled() >= 0 && m_bMetaRead;
}

int32_t TileSet2::Access() {
    OptionalLock::Guard guard(m_lock);
    if (m_nAccess != 0) {
        ++m_nAccess;
        return 0;
    }
    if (!m_vector.IsOpen()) {
        return geoerr::NoMemoryGiven;
    }
    const int32_t result = m_vector.PagesLoaded() ? 0 : m_vector.InitPages();
    if (result != 0) {
        return result;
    }
    // The first user sets the count to 2 and each further one adds 1, so 1 means that the last
    // user has just left. Two Access and two Unaccess run 2, 3, 2, 1, then the pages are unlocked
    // and the count returns to 0.
    m_nAccess = 2;
    return 0;
}

int32_t TileSet2::Unaccess() {
    OptionalLock::Guard guard(m_lock);
    if (m_nAccess > 0) {
        --m_nAccess;
    }
    if (m_nAccess == 1) {
        m_vector.ReleasePages();
        m_nAccess = 0;
    }
    return 0;
}

int32_t TileSet2::Release() {
    OptionalLock::Guard guard(m_lock);
    if (m_nAccess == 1) {
        m_vector.ReleasePages();
        m_nAccess = 0;
    }
    return 0;
}

// Both parts are closed first because their Close puts the counts into m_meta, which is then
// written as a whole. Read-only sets and sets whose metadata was never read leave the file as it
// is.
int32_t TileSet2::Finalize() {
    Release();
    if (m_vector.IsOpen() || m_vector.PagesLoaded()) {
        m_vector.Close();
    }
    const int32_t dataResult = m_data.Close();
    int32_t result = 0;
    if (!m_bReadOnly && m_bMetaRead && m_nMetaBegin >= 0) {
        // Sized to the full section and zeroed, so the space behind the last pair is handed over
        // as zeros too.
        std::vector<uint8_t> bytes(static_cast<size_t>(m_nMetaEnd - m_nMetaBegin));
        result = m_meta.Write(bytes.data(), bytes.data() + bytes.size());
        if (result == geoerr::EndOfData) {
            LogText(kChannel, loglevel::Error,
                    "Couldnt write MetaInfo in TileSet2::Finalize() due to insufficient space in "
                    "file");
        } else if (result == 0 && m_pCache->WriteBytes(m_nMetaFileId, bytes.data(), m_nMetaBegin,
                                                       static_cast<int32_t>(bytes.size())) != 0) {
            result = geoerr::CannotModify;
        }
    }
    m_meta.Clear();
    m_bMetaRead = false;
    m_nAccess = 0;
    // A metadata error takes precedence, and data that was not open counts as success, so
    // finalising a closed set is no error.
    return result != 0 ? result : (dataResult == geoerr::NotOpen ? 0 : dataResult);
}

PagedVectorPosition TileSet2::Search(uint32_t key) {
    ++m_nSearches;
    return m_vector.LowerBound(key);
}

PagedVectorPosition TileSet2::FindTile(uint32_t tile) {
    return Search(tile);
}

uint32_t TileSet2::GetTileNumberAt(const PagedVectorPosition& position) {
    return m_vector.TileAt(position);
}

// Returns the payload without its length prefix. The range is valid only while the caller's
// pointer stays locked, so pass that to ReleaseTilePointer afterwards. An empty tile answers 0
// with both ends null and nothing locked.
int32_t TileSet2::ReadTileData(const PagedVectorPosition& position, CachePointer& pointer,
                               const uint8_t*& begin, const uint8_t*& end) {
    begin = end = nullptr;
    uint32_t tile = 0;
    uint32_t offset = 0;
    int32_t result = m_vector.ReadEntry(position, tile, offset);
    if (result != 0) {
        return result;
    }
    int32_t first = 0;
    int32_t last = 0;
    result = m_data.calcTileOffsets(offset, first, last);
    if (result != 0) {
        return result;
    }
    if (last == first) {
        return 0;
    }
    std::byte* data =
        pointer.Access(m_pCache, m_data.FileId(), m_data.Start() + first, m_data.Start() + last);
    if (data == nullptr || pointer.Granted() < last - first) {
        return geoerr::CannotReadBuffer;
    }
    begin = reinterpret_cast<const uint8_t*>(data);
    end = begin + (last - first);
    return 0;
}

int32_t TileSet2::ReleaseTilePointer(CachePointer& pointer) {
    if (pointer.IsLocked()) {
        pointer.Unlock();
    }
    pointer.Uninitialize();
    return 0;
}

// Reads every entry, so it locks the table's pages as it goes. When there are no entries or the
// set is not accessed, the minimums stay 0xFFFF and the maximums 0, so minimum above maximum means
// no extent.
void TileSet2::GetTileExtent(uint16_t& minColumn, uint16_t& maxRow, uint16_t& maxColumn,
                             uint16_t& minRow) {
    minColumn = 0xFFFF;
    maxRow = 0;
    maxColumn = 0;
    minRow = 0xFFFF;
    if (m_nAccess < 2) {
        return;
    }
    for (PagedVectorPosition position = m_vector.Begin(); !position.IsNull();) {
        uint32_t tile = 0;
        uint32_t offset = 0;
        if (m_vector.ReadEntry(position, tile, offset) != 0) {
            break;
        }
        const auto column = static_cast<uint16_t>(tile >> 16);
        const auto row = static_cast<uint16_t>(tile & 0xFFFF);
        minColumn = std::min(minColumn, column);
        maxColumn = std::max(maxColumn, column);
        minRow = std::min(minRow, row);
        maxRow = std::max(maxRow, row);
        // Stepping past the last entry gives a position that ReadEntry refuses, which ends the
        // loop.
        position = m_vector.Normalise(PagedVectorPosition{position.page, position.index + 1});
    }
}

// Moves forward to the next entry inside the rectangle, itself included. Entries are sorted by
// column, then row, so rows outside the range are skipped by a new search. The minimum column
// needs no check: the walk starts at it and each search key lies above the current tile, so it
// cannot go back.
bool TileSet2::WalkRect(PagedVectorPosition& position, uint16_t /*minColumn*/, uint16_t maxRow,
                        uint16_t maxColumn, uint16_t minRow) {
    const PagedVectorPosition end = m_vector.End();
    for (;;) {
        // The walk ends where the position holds no entry. Tile number 0 is a real tile (column
        // 0, row 0): taking it for "no entry" would end the walk before the first tile of a
        // rectangle at the origin and lose every tile inside it.
        uint32_t tile = 0;
        uint32_t offset = 0;
        if (position == end || m_vector.ReadEntry(position, tile, offset) != 0) {
            break;
        }
        const uint32_t column = tile >> 16;
        const uint32_t row = tile & 0xFFFF;
        if (column > maxColumn) {
            break;
        }
        if (minRow <= row && row <= maxRow) {
            return true;
        }
        if (row > maxRow) {
            // The last column has no next one to jump to.
            if (column == 0xFFFF) {
                // Column 0xFFFF + 1 shifted left by 16 wraps to 0 in 32 bits, and the search would
                // start again from the first tile.
                break;
            }
            // Above the row range, nothing more in this column can match. For rows 5 to 7, an
            // entry at column 10, row 9 leads to key 11 << 16 | 5 = 720901.
            position = Search((column + 1) << 16 | minRow);
        } else {
            // Below the row range, the same column may still match further on, so only the row is
            // raised.
            position = Search(column << 16 | minRow);
        }
    }
    // The null position makes a further NextTileInRect return false.
    position = PagedVectorPosition{};
    return false;
}

bool TileSet2::FirstTileInRect(PagedVectorPosition& position, uint16_t minColumn, uint16_t maxRow,
                               uint16_t maxColumn, uint16_t minRow) {
    position = Search(uint32_t{minColumn} << 16 | minRow);
    return WalkRect(position, minColumn, maxRow, maxColumn, minRow);
}

// Takes the position left by FirstTileInRect or the previous call. The rectangle must stay the
// same, since rows and columns already passed are not visited again.
bool TileSet2::NextTileInRect(PagedVectorPosition& position, uint16_t minColumn, uint16_t maxRow,
                              uint16_t maxColumn, uint16_t minRow) {
    if (position.IsNull()) {
        return false;
    }
    position = m_vector.Normalise(PagedVectorPosition{position.page, position.index + 1});
    return WalkRect(position, minColumn, maxRow, maxColumn, minRow);
}
