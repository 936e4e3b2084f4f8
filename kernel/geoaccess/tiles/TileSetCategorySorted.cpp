/*
 * Keeps a tile table whose records lie in the data section grouped by category, while the tile
 * list itself stays in tile-number order. The list section starts with a header and one cumulative
 * end offset per category (m_bounds), and the entries for the base class follow. SetMemory must
 * come first, then Create or Initialize, then lookups and changes, and Close writes the header and
 * bounds back. Insert, replace and delete move data bytes, then patch the entry offsets, then the
 * bounds, and these must agree with each other and with m_sort, which decides where a new record
 * goes. An entry with a negative offset has a category but no record yet.
 */
#include "kernel/geoaccess/tiles/TileSetCategorySorted.h"
#include "kernel/geoaccess/GeoAccessError.h"

#include "common/log/LogClient.h"
#include "kernel/geoaccess/cache/FileCache.h"
#include "kernel/geoaccess/cache/PreloadJob.h"
#include "kernel/geoaccess/cache/SectionReader.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <limits>
#include <new>
#include <span>

namespace {

// Reads little-endian whatever the host's byte order and alignment. Each byte is widened to
// uint32_t before its shift, because a byte of 0x80 or more shifted by 24 as a plain int would run
// into the sign bit.
uint32_t GetUInt32(const uint8_t* bytes) {
    return uint32_t{bytes[0]} | uint32_t{bytes[1]} << 8 | uint32_t{bytes[2]} << 16 |
           uint32_t{bytes[3]} << 24;
}

// The counterpart of GetUInt32, lowest byte first: 0x12345678 is stored as 78 56 34 12.
void PutUInt32(uint8_t* bytes, uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        bytes[i] = static_cast<uint8_t>(value >> (8 * i));
    }
}

// Bytes that the length prefix takes for a payload. The length 0xFFFF is itself the mark of the
// long form, so a payload of 65534 bytes has a 2-byte prefix and one of 65535 needs 6.
int32_t PrefixSize(int64_t payload) {
    return payload >= TileSetBase::kLongLength ? 6 : 2;
}

// The entries that a walk over the whole table reads at a time.
constexpr size_t kEntryBatch = 256;

// Copies bytes of a section through a few locked cache pages, so that a walk over many small
// records locks the cache once per page rather than once per read (a few, as the records of
// neighbouring tiles lie in the regions of their categories). A range that no page holds whole
// (one that crosses a page end or leaves the section) is read by ReadBytes, with its answer;
// so is every range while the cache has no buffer to spare for the pages.
class PageReader {
public:
    PageReader(FileCache* cache, int32_t fileId, int32_t begin, int32_t end)
        : m_cache(cache), m_fileId(fileId), m_begin(begin), m_end(end) {}

    int32_t Read(void* destination, int32_t offset, int32_t length) {
        // Tries the held pages first, then loads the page of the first byte and looks again. The
        // second look can still fail when the range runs over the end of that page, and then
        // ReadBytes does the work.
        const View* view = Find(offset, length);
        if (view == nullptr && Load(offset)) {
            view = Find(offset, length);
        }
        if (view != nullptr) {
            std::memcpy(destination, view->data + (offset - view->begin),
                        static_cast<size_t>(length));
            return 0;
        }
        int32_t result = m_cache->ReadBytes(m_fileId, destination, offset, length);
        if (result != 0 && Holding()) {
            // The pages held here may be the buffers the read lacked.
            Release();
            result = m_cache->ReadBytes(m_fileId, destination, offset, length);
        }
        return result;
    }

private:
    // One held page. A null data pointer means that the view holds no lock, and every method tests
    // that before it uses or unlocks the pointer.
    struct View {
        CachePointer pointer;
        const std::byte* data = nullptr;
        int32_t begin = 0;
        int32_t granted = 0;
    };

    // Finds a view that covers the whole range. The end is compared in 64 bits so that a large
    // offset plus length cannot wrap, and against the granted length, since that is how far the
    // locked bytes may be read.
    const View* Find(int32_t offset, int32_t length) const {
        for (const View& view : m_views) {
            if (view.data != nullptr && offset >= view.begin && length >= 0 &&
                int64_t{offset} + length <= int64_t{view.begin} + view.granted) {
                return &view;
            }
        }
        return nullptr;
    }

    bool Holding() const {
        return std::any_of(m_views.begin(), m_views.end(),
                           [](const View& view) { return view.data != nullptr; });
    }

    void Release() {
        for (View& view : m_views) {
            if (view.data != nullptr) {
                view.pointer.Unlock();
                view.data = nullptr;
            }
        }
    }

    // Locks the part of the section in the cache page that holds offset, in place of the page
    // held longest; false when that part is held already or cannot be locked.
    bool Load(int32_t offset) {
        if (offset < m_begin || offset >= m_end) {
            return false;
        }
        int32_t pageSize = 0;
        int32_t boundary = 0;
        // The page is cut to the section at both ends. With 4096-byte pages from 0 and a section
        // of 1000 to 6000, offset 1500 gives the view 1000 to 4096 and offset 5000 gives 4096 to
        // 6000.
        m_cache->GetNextPageBoundary(m_fileId, offset, pageSize, boundary);
        const auto start =
            static_cast<int32_t>(std::max<int64_t>(m_begin, int64_t{boundary} - pageSize));
        const int32_t stop = std::min(boundary, m_end);
        if (stop <= start || offset < start) {
            return false;
        }
        // A page that is held already gains nothing from a second lock. This happens when a range
        // begins in a held page and crosses its end, so Find refused it.
        for (const View& view : m_views) {
            if (view.data != nullptr && view.begin == start) {
                return false;
            }
        }
        // Views are reused in turn, which makes the one at m_next the oldest. It has to be
        // unlocked before its pointer is set up for another range.
        View& view = m_views[m_next];
        m_next = (m_next + 1) % m_views.size();
        if (view.data != nullptr) {
            view.pointer.Unlock();
            view.data = nullptr;
        }
        view.pointer.Initialize(m_cache, m_fileId, start, stop);
        std::byte* address = nullptr;
        // When the cache cannot lock, the other views are given up as well, so that the ReadBytes
        // which follows in Read finds buffers free.
        if (view.pointer.Lock(address) != 0) {
            Release();
            return false;
        }
        view.data = address;
        view.begin = start;
        view.granted = view.pointer.Granted();
        return true;
    }

    FileCache* m_cache;
    int32_t m_fileId;
    int32_t m_begin;
    int32_t m_end;
    std::array<View, 4> m_views;
    size_t m_next = 0;
};

// The whole size of the record at a data offset (see RecordSize), its prefix read by read.
template <class Read>
int32_t SizeOfRecord(int32_t dataBegin, int32_t dataEnd, int32_t offset, int32_t& size,
                     Read&& read) {
    const int64_t dataSize = int64_t{dataEnd} - dataBegin;
    // At least the 2-byte length must lie inside the data section before it is read. The sum is
    // made in 64 bits, so an offset near the int32_t limit is refused and does not wrap.
    if (offset < 0 || dataBegin < 0 || offset + int64_t{2} > dataSize) {
        return geoerr::BadTileSetFormat;
    }
    uint8_t prefix[6] = {};
    if (read(prefix, dataBegin + offset, 2) != 0) {
        return geoerr::CannotReadBuffer;
    }
    int64_t length = prefix[0] | prefix[1] << 8;
    int32_t prefixSize = 2;
    // A short length equal to the mark says that the real length is in the next 4 bytes, so those
    // must fit the section too.
    if (length == TileSetBase::kLongLength) {
        if (offset + int64_t{6} > dataSize || read(prefix + 2, dataBegin + offset + 2, 4) != 0) {
            return geoerr::BadTileSetFormat;
        }
        length = GetUInt32(prefix + 2);
        prefixSize = 6;
    }
    // The record may end exactly at the section end: with 10 bytes of data, a record at offset 4
    // with length 4 fits (4 + 2 + 4 = 10) and one with length 5 does not. The length can be nearly
    // 4 GiB here, which the 64-bit sum holds. Past this check the size also fits an int32_t.
    if (offset + prefixSize + length > dataSize) {
        return geoerr::BadTileSetFormat;
    }
    size = static_cast<int32_t>(prefixSize + length);
    return 0;
}

} // namespace

TileSetCategorySorted::TileSetCategorySorted(bool readOnly, FileCache* cache)
    : TileSetBase(cache, false), m_bReadOnly(readOnly) {
    // Records follow category order, so offsets may fall from one entry to the next. The base
    // class would otherwise expect them in list order.
    m_bRecordsInListOrder = false;
}

TileSetCategorySorted::~TileSetCategorySorted() {
    // Close writes the header of a writable table that is still open. Its result is lost here, so
    // a caller that must know whether the write worked has to call Close itself.
    Close();
}

int32_t TileSetCategorySorted::SetMemory(int32_t kind, int32_t fileId, int32_t begin, int32_t end) {
    if (m_bOpen) {
        return geoerr::AlreadyOpen;
    }
    // The list section is only remembered here. Where its entries start depends on the number of
    // categories, so the base class gets the entry part later, from SetEntryArea. Other kinds go
    // straight to the base.
    if (kind == readerkind::TileTable) {
        if (begin < 0 || end < 0) {
            return geoerr::NoSuchSection;
        }
        if (static_cast<uint32_t>(end - begin) <= 7) {
            return geoerr::SectionTooSmall;
        }
        m_nListFileId = fileId;
        m_nListBegin = begin;
        m_nListEnd = end;
        return 0;
    }
    return TileSetBase::AssignSection(kind, fileId, begin, end);
}

// Category of a data offset. A negative offset is the complement of a category, as InsertTile
// stores it: category 3 is stored as -4, and ~(-4) is 3 again. Otherwise it is the first category
// whose end lies beyond the offset. With bounds 100, 100, 250 the offset 100 belongs to category
// 2, since category 1 is empty. An offset at or past the last bound gives the number of bounds.
uint32_t TileSetCategorySorted::CategoryOf(int32_t offset) const {
    if (offset < 0) {
        return ~static_cast<uint32_t>(offset);
    }
    for (size_t k = 0; k < m_bounds.size(); ++k) {
        if (m_bounds[k] > static_cast<uint32_t>(offset)) {
            return static_cast<uint32_t>(k);
        }
    }
    return static_cast<uint32_t>(m_bounds.size());
}

int32_t TileSetCategorySorted::SetEntryArea() {
    // The entries start after the header and 4 bytes per category, so m_nCategories must be set
    // before this is called. Five categories put the first entry 20 bytes behind the header. The
    // 64-bit sum keeps a large category count from wrapping into a valid-looking position.
    const int64_t first = int64_t{m_nListBegin} + kHeaderSize + 4 * int64_t{m_nCategories};
    // The entries need room for the terminator at least.
    if (first + kEntrySize > m_nListEnd) {
        return geoerr::BadTileSetFormat;
    }
    return TileSetBase::AssignSection(readerkind::TileTable, m_nListFileId,
                                      static_cast<int32_t>(first), m_nListEnd);
}

int32_t TileSetCategorySorted::Create(const int32_t* params) {
    if (m_nListBegin < 0 || m_nListBegin > m_nListEnd) {
        return geoerr::NoMemoryGiven;
    }
    if (m_bReadOnly) {
        return geoerr::CannotModify;
    }
    // A count of 0 asks for the default number of categories.
    int32_t categories = params[createparam::pkTileCategories];
    if (categories == 0) {
        categories = kDefaultCategories;
    }
    if (categories < 0) {
        return geoerr::SectionTooSmall;
    }
    try {
        // All bounds start at 0, which makes every category empty. They grow as records are
        // placed.
        m_bounds.assign(static_cast<size_t>(categories), 0);
    } catch (const std::bad_alloc&) {
        LogFormat("GeoAccess", loglevel::Error,
                  "Not enough memory to create %d uint32_t in "
                  "_TileSetCategorySorted<_TStr>::Create",
                  categories);
        return geoerr::OutOfMemory;
    }
    m_nCategories = categories;
    int32_t result = SetEntryArea();
    if (result == 0) {
        result = InitNew();
    }
    if (result == 0) {
        m_sort.Clear();
        m_sort.SetMode(kNewSortMode);
        // Room is reserved for as many records as the list can hold, not for those in use, of
        // which a new table has none.
        result = m_sort.Reserve(static_cast<uint32_t>(std::max(0, Count())));
    }
    if (result != 0) {
        Release();
        m_bounds.clear();
        return result;
    }
    // The low 24 bits start as zero. WriteHeader puts the sort mode into the top byte, and nothing
    // of the header reaches the file before Close.
    m_nHeaderWord = 0;
    m_bOpen = true;
    return 0;
}

int32_t TileSetCategorySorted::ReadHeader() {
    uint8_t header[kHeaderSize];
    if (int64_t{m_nListBegin} + kHeaderSize > m_nListEnd) {
        return geoerr::BadTileSetFormat;
    }
    if (m_pCache->ReadBytes(m_nListFileId, header, m_nListBegin, kHeaderSize) != 0) {
        return geoerr::CannotReadBuffer;
    }
    m_nHeaderWord = GetUInt32(header);
    m_nHeaderCount = GetUInt32(header + 4);
    const uint32_t categories = GetUInt32(header + 8);
    // The count comes from the file: its bounds and the terminator entry must fit the section
    // before anything is allocated for them.
    const int64_t room = int64_t{m_nListEnd} - m_nListBegin - kHeaderSize - kEntrySize;
    if (int64_t{categories} * 4 > room) {
        return geoerr::BadTileSetFormat;
    }
    try {
        m_bounds.assign(categories, 0);
    } catch (const std::bad_alloc&) {
        LogFormat("GeoAccess", loglevel::Error,
                  "Not enough memory to create %u uint32_t in "
                  "_TileSetCategorySorted<_TStr>::Initialize",
                  categories);
        return geoerr::NoMemoryGiven;
    }
    if (categories > 0) {
        std::vector<uint8_t> bytes(size_t{categories} * 4);
        if (m_pCache->ReadBytes(m_nListFileId, bytes.data(), m_nListBegin + kHeaderSize,
                                static_cast<int32_t>(bytes.size())) != 0) {
            m_bounds.clear();
            return geoerr::CannotReadBuffer;
        }
        for (uint32_t k = 0; k < categories; ++k) {
            m_bounds[k] = GetUInt32(bytes.data() + size_t{4} * k);
        }
    }
    m_nCategories = static_cast<int32_t>(categories);
    // The top byte of the first header word is the sort mode. It is set before FillSortHelper adds
    // any record, so that the helper is filled under the mode stored with the file.
    m_sort.SetMode(static_cast<int32_t>(m_nHeaderWord >> 24));
    return 0;
}

int32_t TileSetCategorySorted::Initialize() {
    if (m_nListBegin < 0 || m_nListBegin > m_nListEnd) {
        return geoerr::NoMemoryGiven;
    }
    // The order matters: the header gives the category count, the count gives the entry area, and
    // only then can the base class be finalised and the entries read.
    int32_t result = ReadHeader();
    if (result == 0) {
        result = SetEntryArea();
    }
    if (result == 0) {
        result = Finalize();
    }
    if (result == 0) {
        m_bOpen = true;
        // A file without a tile list opens; its first Access reports the missing section.
        if (!m_bReadOnly || m_nTableBegin >= 0) {
            result = Access();
            if (result == 0) {
                // The check and the filling both run inside the use period opened by Access, which
                // Unaccess ends whether they succeed or not. The sort helper serves changes only,
                // so a read-only table does without it.
                result = CheckEntries();
                if (result == 0 && !m_bReadOnly) {
                    result = FillSortHelper();
                }
                Unaccess();
            }
        }
    }
    if (result != 0) {
        // With the open flag cleared, a later Close, including the one in the destructor, does not
        // write a header over the list that was just refused.
        m_bOpen = false;
        Release();
        m_bounds.clear();
        m_nCategories = 0;
    }
    return result;
}

// Size of a single record with its prefix, read directly from the cache. FillSortHelper uses the
// same calculation through a PageReader because it visits the whole table.
int32_t TileSetCategorySorted::RecordSize(int32_t offset, int32_t& size) {
    return SizeOfRecord(m_nDataBegin, m_nDataEnd, offset, size,
                        [this](uint8_t* destination, int32_t at, int32_t length) {
                            return m_pCache->ReadBytes(m_nFileId, destination, at, length);
                        });
}

// Requires strictly rising tile numbers over the whole list, because FindTile's search depends on
// that order. A repeated number such as 7, 7 is refused too. The last number is carried from batch
// to batch, so the step between two batches is compared as well.
int32_t TileSetCategorySorted::CheckEntries() {
    uint32_t previous = 0;
    std::array<TileEntry, kEntryBatch> batch;
    for (int32_t position = 0; position < m_nUsed;) {
        const auto wanted = std::min<size_t>(batch.size(), static_cast<size_t>(m_nUsed - position));
        size_t read = 0;
        const int32_t result = ReadEntries(position, std::span(batch.data(), wanted), read);
        // The entries that were read are checked before the read error is looked at, so a wrong
        // order found in them is reported first. Position advances with each entry and starts the
        // next batch.
        for (size_t k = 0; k < read; ++k, ++position) {
            if (position > 0 && batch[k].tile <= previous) {
                return geoerr::BadTileSetFormat;
            }
            previous = batch[k].tile;
        }
        if (result != 0) {
            return result;
        }
    }
    return 0;
}

// Rebuilds the in-memory order of the records from the list. It needs the bounds already loaded,
// since CategoryOf derives each record's category from its offset, and it stops at the first
// record whose size cannot be determined.
int32_t TileSetCategorySorted::FillSortHelper() {
    m_sort.Clear();
    int32_t result = m_sort.Reserve(static_cast<uint32_t>(std::max(0, Count())));
    const int64_t dataSize = int64_t{m_nDataEnd} - m_nDataBegin;
    PageReader data(m_pCache, m_nFileId, m_nDataBegin, m_nDataEnd);
    auto read = [&data](uint8_t* destination, int32_t at, int32_t length) {
        return data.Read(destination, at, length);
    };
    std::array<TileEntry, kEntryBatch> batch;
    for (int32_t position = 0; result == 0 && position < m_nUsed;) {
        const auto wanted = std::min<size_t>(batch.size(), static_cast<size_t>(m_nUsed - position));
        size_t count = 0;
        const int32_t readResult = ReadEntries(position, std::span(batch.data(), wanted), count);
        for (size_t k = 0; result == 0 && k < count; ++k, ++position) {
            const TileEntry& entry = batch[k];
            if (entry.offset > dataSize) {
                // A record beyond the data section: moving records for a change would carry
                // the damage into the rest of the table, so the table is not opened for
                // writing.
                result = geoerr::BadTileSetFormat;
                break;
            }
            // The entry has a category but no record in the data, so there is nothing to sort.
            // ReplaceRecord adds it to the helper when it gets its record.
            if (entry.offset < 0) {
                continue;
            }
            int32_t size = 0;
            result = SizeOfRecord(m_nDataBegin, m_nDataEnd, entry.offset, size, read);
            if (result == 0) {
                m_sort.Add(TileSortInfo{static_cast<uint32_t>(entry.offset), size,
                                        static_cast<uint16_t>(entry.tile >> 16),
                                        static_cast<uint16_t>(entry.tile & 0xFFFF),
                                        CategoryOf(entry.offset),
                                        static_cast<uint32_t>(position & 0xFFFF)});
            }
        }
        if (result == 0) {
            result = readResult;
        }
    }
    return result;
}

int32_t TileSetCategorySorted::WriteHeader() {
    std::vector<uint8_t> bytes(kHeaderSize + 4 * m_bounds.size());
    // Keeps the low 24 bits as they were read and replaces the top byte: word 0x05001234 with mode
    // 2 becomes 0x02001234.
    const uint32_t word =
        (m_nHeaderWord & 0x00FFFFFFU) | static_cast<uint32_t>(m_sort.Mode() & 0xFF) << 24;
    PutUInt32(bytes.data(), word);
    PutUInt32(bytes.data() + 4, static_cast<uint32_t>(std::max(0, m_nUsed)));
    PutUInt32(bytes.data() + 8, static_cast<uint32_t>(m_nCategories));
    for (size_t k = 0; k < m_bounds.size(); ++k) {
        PutUInt32(bytes.data() + kHeaderSize + 4 * k, m_bounds[k]);
    }
    return m_pCache->WriteBytes(m_nListFileId, bytes.data(), m_nListBegin,
                                static_cast<int32_t>(bytes.size())) == 0
               ? 0
               : geoerr::CannotModify;
}

int32_t TileSetCategorySorted::Close() {
    int32_t result = 0;
    // Only a table that was opened for writing has a header to write. The write must come before
    // the clean-up below, which drops the bounds, the category count and the base's used count.
    // The table ends up closed even when the write fails, and a second Close does nothing to the
    // file.
    if (m_bOpen && !m_bReadOnly) {
        // The used count is known once the entries have been read.
        if (!IsOpen() && Access() == 0) {
            Unaccess();
        }
        result = WriteHeader();
    }
    m_sort.Clear();
    m_bOpen = false;
    m_bounds.clear();
    m_nCategories = 0;
    Release();
    return result;
}

int32_t TileSetCategorySorted::InsertTile(uint32_t tile, const uint8_t* bytes, int32_t length,
                                          int32_t* position, uint32_t category) {
    if (length > kMaxTileBytes || length < 0) {
        return geoerr::TileTooLarge;
    }
    if (!m_bOpen) {
        return geoerr::NotOpen;
    }
    if (m_nCategories > 0 && category >= static_cast<uint32_t>(m_nCategories)) {
        return geoerr::BadTileCategory;
    }
    if (m_bReadOnly) {
        return geoerr::CannotModify;
    }
    // Number 0 marks the terminator entry, so no tile can have it.
    if (tile == 0) {
        return geoerr::NoSuchTile;
    }
    // The position of the first entry that is not smaller than the tile, which is both where an
    // equal tile would be and where the new entry belongs to keep the list ascending.
    const int32_t at = FindTile(tile);
    if (at < 0) {
        return at;
    }
    TileEntry found;
    int32_t result = ReadEntry(at, found);
    if (result != 0) {
        return result;
    }
    // Every check before the first byte moves.
    if (at < m_nUsed && found.tile == tile) {
        return geoerr::TileExists;
    }
    if (m_nUsed >= m_nCount) {
        return geoerr::NoSpaceForTile;
    }
    if (int64_t{m_nDataEndOffset} + length + PrefixSize(length) >
        int64_t{m_nDataEnd} - m_nDataBegin) {
        return geoerr::SectionTooSmall;
    }
    // The entry goes in with the complement of its category as offset. ReplaceRecord reads the
    // category back from it, has the record placed and puts the real offset in its stead.
    result = InsertEntry(at, tile, static_cast<int32_t>(~category));
    if (result != 0) {
        return result;
    }
    if (position != nullptr) {
        *position = at;
    }
    return ReplaceRecord(at, bytes, length);
}

// Writes a record of any size over the one at a position, or gives a first record to an entry that
// has none. The category stays the same. Bytes behind the record are moved before it is written,
// since a longer record would otherwise overwrite its neighbour.
int32_t TileSetCategorySorted::ReplaceRecord(int32_t position, const uint8_t* bytes,
                                             int32_t length) {
    if (!m_bOpen) {
        return geoerr::NotOpen;
    }
    if (m_bReadOnly) {
        return geoerr::CannotModify;
    }
    if (position < 0 || position >= m_nUsed) {
        return geoerr::Unknown;
    }
    if (length < 0 || (length > 0 && bytes == nullptr)) {
        return geoerr::SectionTooSmall;
    }
    TileEntry entry;
    int32_t result = ReadEntry(position, entry);
    if (result != 0) {
        return result;
    }
    const int32_t a = entry.offset;
    int32_t oldSize = 0;
    if (a >= 0) {
        result = RecordSize(a, oldSize);
        if (result != 0) {
            return result;
        }
    }
    // Taken before anything moves, because the bounds that it reads are changed at the end.
    const uint32_t category = CategoryOf(a);
    const int64_t newSize64 = int64_t{length} + PrefixSize(length);
    const int64_t used = m_nDataEndOffset;
    const int64_t dataSize = int64_t{m_nDataEnd} - m_nDataBegin;
    if (used > dataSize || used < 0) {
        return geoerr::BadTileSetFormat;
    }
    // Only the difference in size needs room, and it is checked before the helper or the data is
    // touched.
    if (newSize64 != oldSize && used + newSize64 - oldSize > dataSize) {
        return geoerr::SectionTooSmall;
    }
    const auto newSize = static_cast<int32_t>(newSize64);
    int32_t offset = a;
    // An entry without a record has an old size of 0 while any new record takes at least its 2
    // prefix bytes, so it always enters this branch and gets an offset.
    if (newSize != oldSize) {
        const TileSortInfo record{static_cast<uint32_t>(a),
                                  newSize,
                                  static_cast<uint16_t>(entry.tile >> 16),
                                  static_cast<uint16_t>(entry.tile & 0xFFFF),
                                  category,
                                  static_cast<uint32_t>(position & 0xFFFF)};
        if (a < 0) {
            uint32_t placed = 0;
            // The helper answers with the data offset at which the new record belongs among those
            // of its category. Everything from there to the end of the used data makes way.
            result = m_sort.Insert(record, placed);
            if (result != 0) {
                return result;
            }
            offset = static_cast<int32_t>(placed);
            // Opens the gap for the new record.
            const auto tail = static_cast<int32_t>(used - offset);
            if (tail > 0) {
                result = m_pCache->MoveBytes(m_nFileId, m_nDataBegin + offset,
                                             m_nDataBegin + offset + newSize, tail);
            }
        } else {
            m_sort.Resize(record); // a record that the helper lacks is placed all the same
            // Example: with 500 bytes used, a record at 100 grows from 50 to 70 bytes, and the 350
            // bytes from 150 move to 170. If it shrinks to 30 they move to 130, and the 20 bytes
            // from 480 that are left over are zeroed.
            const auto tail = static_cast<int32_t>(used - (a + oldSize));
            if (tail > 0) {
                result = m_pCache->MoveBytes(m_nFileId, m_nDataBegin + a + oldSize,
                                             m_nDataBegin + a + newSize, tail);
            }
            if (result == 0 && newSize < oldSize) {
                result = m_pCache->FillBytes(
                    m_nFileId, m_nDataBegin + static_cast<int32_t>(used) + newSize - oldSize,
                    oldSize - newSize, 0);
            }
        }
        if (result != 0) {
            return geoerr::CannotModify;
        }
    }
    const std::vector<uint8_t> record = EncodeSizedRecord(bytes, static_cast<size_t>(length));
    if (m_pCache->WriteBytes(m_nFileId, record.data(), m_nDataBegin + offset,
                             static_cast<int32_t>(record.size())) != 0) {
        return geoerr::CannotModify;
    }
    // At equal size nothing else has moved, so the offsets and bounds still hold.
    if (newSize == oldSize) {
        return 0;
    }
    // For a first record the old range is empty and lies at the new offset, so ShiftEntries only
    // adds and takes nothing away.
    const int32_t oldBegin = a >= 0 ? a : offset;
    result = ShiftEntries(oldBegin, oldBegin + oldSize, offset, offset + newSize, position);
    if (result != 0) {
        return result;
    }
    // The bounds are cumulative ends, so the change applies to this category and all later ones. A
    // shrinking record gives a negative difference, which as an unsigned addition wraps to the
    // right lower value.
    for (size_t k = category; k < m_bounds.size(); ++k) {
        m_bounds[k] += static_cast<uint32_t>(newSize - (a >= 0 ? oldSize : 0));
    }
    return 0;
}

// Corrects the offsets after the range [oldBegin, oldEnd) was taken out of the data and [newBegin,
// newEnd) put in. The entry at changed gets newBegin, and -1 means that there is no such entry.
// The new list is worked out in a copy and written in one piece.
int32_t TileSetCategorySorted::ShiftEntries(int32_t oldBegin, int32_t oldEnd, int32_t newBegin,
                                            int32_t newEnd, int32_t changed) {
    // The terminator's offset is the end of the used data, so it has to shift like the others.
    const int32_t count = m_nUsed + 1; // with the terminator
    std::vector<uint8_t> bytes(static_cast<size_t>(count) * kEntrySize);
    if (m_pCache->ReadBytes(m_nFileId, bytes.data(), m_nTableBegin,
                            static_cast<int32_t>(bytes.size())) != 0) {
        return geoerr::CannotReadBuffer;
    }
    for (int32_t position = 0; position < count; ++position) {
        uint8_t* field = bytes.data() + static_cast<size_t>(position) * kEntrySize + 4;
        int64_t offset = static_cast<int32_t>(GetUInt32(field));
        if (position == changed) {
            offset = newBegin;
        } else if (offset >= 0) {
            // A record at 100 growing from 50 to 70 bytes: the entry at 150 first falls to 100,
            // then rises by 70 to 170, and one at 40 stays. The second test includes equality
            // because the record that stood at the insertion point has to move up. Negative
            // offsets are categories and are left alone.
            if (offset > oldBegin) {
                offset -= int64_t{oldEnd} - oldBegin;
            }
            if (offset >= newBegin) {
                offset += int64_t{newEnd} - newBegin;
            }
        }
        // A damaged entry whose record would move past what an offset can hold leaves the
        // table as it was.
        if (offset > std::numeric_limits<int32_t>::max()) {
            return geoerr::BadTileSetFormat;
        }
        PutUInt32(field, static_cast<uint32_t>(offset));
    }
    if (m_pCache->WriteBytes(m_nFileId, bytes.data(), m_nTableBegin,
                             static_cast<int32_t>(bytes.size())) != 0) {
        return geoerr::CannotModify;
    }
    return Rebuild();
}

int32_t TileSetCategorySorted::DeleteTile(uint32_t tile) {
    if (!m_bOpen) {
        return geoerr::NotOpen;
    }
    if (m_bReadOnly) {
        return geoerr::CannotModify;
    }
    const int32_t at = FindTile(tile);
    if (at < 0) {
        return at;
    }
    TileEntry entry;
    // FindTile gives the next larger tile, or the end position, when the number is not in the
    // list, so the entry's own number decides.
    if (at >= m_nUsed || ReadEntry(at, entry) != 0 || entry.tile != tile) {
        return geoerr::NoSuchTile;
    }
    // Without a record there are no bytes to close up and no bounds to change.
    if (entry.offset < 0) {
        return RemoveEntry(at);
    }
    const int32_t a = entry.offset;
    int32_t size = 0;
    int32_t result = RecordSize(a, size);
    if (result != 0) {
        return result;
    }
    const int64_t used = m_nDataEndOffset;
    if (used > int64_t{m_nDataEnd} - m_nDataBegin || used < a + int64_t{size}) {
        return geoerr::BadTileSetFormat;
    }
    const uint32_t category = CategoryOf(a);
    // Closes the gap and zeroes what is freed at the end. With 500 bytes used, deleting the 50
    // bytes at 100 moves 350 bytes from 150 to 100 and clears 450 to 500.
    const auto tail = static_cast<int32_t>(used - (a + size));
    if (tail > 0) {
        result = m_pCache->MoveBytes(m_nFileId, m_nDataBegin + a + size, m_nDataBegin + a, tail);
    }
    if (result == 0) {
        result = m_pCache->FillBytes(m_nFileId, m_nDataBegin + static_cast<int32_t>(used) - size,
                                     size, 0);
    }
    if (result != 0) {
        return geoerr::CannotModify;
    }
    // Nothing is put in, so the new range is empty and later offsets only fall by the size. The
    // deleted entry is still in the list here, and its offset equals oldBegin, so it does not
    // shift.
    result = ShiftEntries(a, a + size, a, a, -1);
    if (result != 0) {
        return result;
    }
    m_sort.Remove(TileSortInfo{static_cast<uint32_t>(a), size,
                               static_cast<uint16_t>(entry.tile >> 16),
                               static_cast<uint16_t>(entry.tile & 0xFFFF), category, 0});
    // With bounds 100, 250, 400, deleting a 30-byte record of category 1 leaves 100, 220, 370.
    for (size_t k = category; k < m_bounds.size(); ++k) {
        m_bounds[k] -= static_cast<uint32_t>(size);
    }
    return RemoveEntry(at);
}

// Marks what a reader is likely to need soon. It returns 0 in every case: ranges that cannot be
// registered and tiles that are not found are passed over.
int32_t TileSetCategorySorted::Preload(CPreloadJob& job, const SPreloadRequest& request,
                                       uint32_t flags) {
    if ((flags & kPreloadTileList) != 0 && m_nListBegin >= 0) {
        // The whole list section is marked, header and bounds included, not just the entries.
        job.AddAndMark(m_nListFileId, m_nListBegin, m_nListEnd);
    }
    if ((flags & kPreloadTileData) == 0 || !IsOpen() || m_nDataBegin < 0) {
        return 0;
    }
    const int32_t range = job.AddRange(m_nFileId, m_nDataBegin, m_nDataBegin + m_nDataEndOffset);
    if (range < 0) {
        return 0;
    }
    // Keeps the loops below inside the fixed array of entries whatever the request says.
    const int32_t used = std::clamp(request.used, 0, SPreloadRequest::kMaxEntries);
    // Marks one byte at the start of the record. Entries without a record are left out, as are
    // offsets at or past the end of the used data, which the registered range does not cover.
    auto markTile = [&](const TileEntry& entry) {
        if (entry.offset >= 0 && entry.offset < m_nDataEndOffset) {
            job.MarkRange(range, m_nDataBegin + entry.offset, m_nDataBegin + entry.offset + 1);
        }
    };
    for (int32_t position = 0; request.area != 0 && position < m_nUsed; ++position) {
        TileEntry entry;
        if (ReadEntry(position, entry) != 0) {
            break;
        }
        const auto x = static_cast<int32_t>(entry.tile >> 16);
        const auto y = static_cast<int32_t>(entry.tile & 0xFFFF);
        // The rectangle is ordered x min, y max, x max, y min, hence the crossed indexes for y. It
        // sorts out most work before the category and the single circles are looked at.
        if (x < request.rect[0] || x > request.rect[2] || y < request.rect[3] ||
            y > request.rect[1]) {
            continue;
        }
        const uint32_t category = CategoryOf(entry.offset);
        for (int32_t i = 0; i < used; ++i) {
            const SPreloadEntry& circle = request.entries[i];
            const int32_t radius = circle.radius;
            // The level of a circle is compared with the tile's category, and the area tested is a
            // square: radius 5 around 100 takes x from 95 to 105. One matching circle is enough,
            // so the loop ends there.
            if (circle.kind == 0 && circle.level == category && x >= circle.x - radius &&
                x <= circle.x + radius && y >= circle.y - radius && y <= circle.y + radius) {
                markTile(entry);
                break;
            }
        }
    }
    for (int32_t i = 0; request.list != 0 && i < used; ++i) {
        const SPreloadEntry& list = request.entries[i];
        if (list.kind != 1 || list.tiles == nullptr) {
            continue;
        }
        for (int32_t k = 0; k < list.count; ++k) {
            const int32_t position = FindTile(list.tiles[k]);
            TileEntry entry;
            // The search may land on a larger tile or on the end position, so a listed number is
            // marked only if the entry is exactly that tile.
            if (position >= 0 && position < m_nUsed && ReadEntry(position, entry) == 0 &&
                entry.tile == list.tiles[k]) {
                markTile(entry);
            }
        }
    }
    return 0;
}
