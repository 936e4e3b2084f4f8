/*
 * Keeps the tile list of one map file, an ascending table of tile number and data offset pairs,
 * together with the section of tile records those offsets point into. The list ends in a
 * terminator, an entry with tile number 0 whose offset is the end of the used record bytes.
 * Sections are assigned first, then InitNew or Finalize works out the capacity, and the first
 * Access reads the list into page-sized windows that lookups search and lock on demand. Edits
 * write straight to the file through the cache and then rebuild all windows; they hold no lock
 * over the whole change, so nobody else may be using the table meanwhile.
 */
#include "kernel/geoaccess/tiles/TileSetBase.h"

#include "common/log/LogClient.h"
#include "kernel/geoaccess/GeoAccessError.h"
#include "kernel/geoaccess/cache/FileCache.h"
#include "kernel/geoaccess/cache/PreloadJob.h"
#include "kernel/geoaccess/cache/SectionReader.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

// Puts the value together byte by byte, lowest first, so it works at any alignment and on any host
// byte order: 01 02 00 00 gives 1 + 2 * 256 = 513. The widening to uint32_t keeps the shift by 24
// out of the sign bit of an int.
uint32_t GetUInt32(const uint8_t* bytes) {
    return uint32_t{bytes[0]} | uint32_t{bytes[1]} << 8 | uint32_t{bytes[2]} << 16 |
           uint32_t{bytes[3]} << 24;
}

void PutUInt32(uint8_t* bytes, uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        bytes[i] = static_cast<uint8_t>(value >> (8 * i));
    }
}

// The offset is stored unsigned but used signed, so a stored value of 2^31 or more turns negative;
// the record readers test for negative offsets for this reason.
TileEntry DecodeEntry(const uint8_t* bytes) {
    return TileEntry{GetUInt32(bytes), static_cast<int32_t>(GetUInt32(bytes + 4))};
}

// The list ascends: the position is the first entry at or above the tile exactly when the
// entry before it lies below the tile and the entry at it (none at the end position) does not.
bool IsFirstAtOrAbove(TileSetBase& table, int32_t position, uint32_t tile) {
    const int32_t end = table.EndPosition();
    if (position < 0 || position > end) {
        return false;
    }
    TileEntry entry;
    // A failed read counts as "no", which sends the caller back to the full search instead of
    // reporting an error here. With tiles 5, 9, 12 and tile 7, only position 1 passes: 9 is not
    // below 7 and 5 is.
    if (position < end && (table.ReadEntry(position, entry) != 0 || entry.tile < tile)) {
        return false;
    }
    return position == 0 || (table.ReadEntry(position - 1, entry) == 0 && entry.tile < tile);
}

} // namespace

TileSetBase::TileSetBase(FileCache* cache, bool withTilePrefix)
    : m_pCache(cache), m_bWithTilePrefix(withTilePrefix) {}

// Windows may still be locked in the cache at this point, so the cache has to outlive the table.
TileSetBase::~TileSetBase() {
    Release();
}

int32_t TileSetBase::GetSizes(SectionSizes& sizes, const SCreateParams& params) const {
    // With neither tiles nor bytes asked for, the sizes stay as the caller set them; they are not
    // zeroed.
    if (params.nTiles <= 0 && params.nTileDataBytes <= 0) {
        return 0;
    }
    const int32_t tiles = std::max(0, params.nTiles);
    // One slot more than there are tiles, for the terminator. Ten tiles with 1000 data bytes need
    // 88 table bytes, and 1040 data bytes when each record carries a 4-byte prefix.
    sizes.size[readerkind::TileTable] = kEntrySize * tiles + kEntrySize;
    sizes.size[readerkind::TileData] =
        std::max(0, params.nTileDataBytes) + (m_bWithTilePrefix ? 4 * tiles : 0);
    return 0;
}

// The inverse of GetSizes: 88 table bytes give 88 / 8 - 1 = 10 tiles, and 1040 data bytes with
// prefixes give 1040 - 40 = 1000. A section too small for its terminator or prefixes yields 0, not
// a negative count.
int32_t TileSetBase::GetParams(const SectionSizes& sizes, SCreateParams& params) const {
    params.nTiles = std::max(0, sizes.size[readerkind::TileTable] / kEntrySize - 1);
    params.nTileDataBytes =
        std::max(0, sizes.size[readerkind::TileData] - (m_bWithTilePrefix ? 4 * params.nTiles : 0));
    return 0;
}

int32_t TileSetBase::GetUsedSizes(SectionSizes& sizes) const {
    // m_nUsed is -1 after Release or a failed read; it then counts as 0, which leaves the
    // terminator's slot alone in the table size.
    const int32_t used = std::max(0, m_nUsed);
    sizes.size[readerkind::TileTable] = kEntrySize * used + kEntrySize;
    sizes.size[readerkind::TileData] = m_nDataEndOffset;
    return 0;
}

int32_t TileSetBase::AssignSection(int32_t kind, int32_t fileId, int32_t begin, int32_t end) {
    if (kind != readerkind::TileTable && kind != readerkind::TileData) {
        return geoerr::SectionNotUsed;
    }
    if (IsOpen()) {
        return geoerr::AlreadyOpen;
    }
    if (kind == readerkind::TileTable) {
        if (begin < 0 || end < 0) {
            return geoerr::NoSuchSection;
        }
        // Even an empty list needs room for its terminator. The data section below has no such
        // minimum and may be empty.
        if (end - begin < kEntrySize) {
            return geoerr::SectionTooSmall;
        }
        // Both sections share this one file id, so the list and its records have to lie in the
        // same file; the later assignment overwrites the earlier.
        m_nFileId = fileId;
        m_nTableBegin = begin;
        m_nTableEnd = end;
        return 0;
    }
    if (end < begin || begin < 0) {
        return geoerr::SectionTooSmall;
    }
    m_nFileId = fileId;
    m_nDataBegin = begin;
    m_nDataEnd = end;
    return 0;
}

int32_t TileSetBase::Finalize() {
    // A file without a tile list opens; its first Access reports the missing section.
    if (m_nTableBegin < 0) {
        return 0;
    }
    // Capacity without the terminator's slot. Bytes that do not fill a whole entry are ignored: 85
    // bytes hold 10 slots, so 9 tiles. The entries themselves are not read before the first
    // Access.
    m_nCount = (m_nTableEnd - m_nTableBegin) / kEntrySize - 1;
    return 0;
}

// Zeroing the section is all it takes to make an empty list, since slot 0 then reads as a
// terminator with offset 0. The windows built here stay, so the first Access need not read the
// list again.
int32_t TileSetBase::InitNew() {
    if (m_nTableBegin < 0 || m_nTableEnd < m_nTableBegin) {
        return geoerr::NoMemoryGiven;
    }
    m_nCount = (m_nTableEnd - m_nTableBegin) / kEntrySize - 1;
    return TileStructPagesInit(true);
}

// Splits the table along the cache's page boundaries into windows, checks the entries and finds
// the end of the used part. It starts from nothing each time, which lets Rebuild call it after any
// edit. On failure no windows remain, and failures from the window loop also set m_nUsed to -1.
int32_t TileSetBase::TileStructPagesInit(bool creating) {
    UnlockWindows();
    m_pages.clear();
    if (creating) {
        if (m_pCache->FillBytes(m_nFileId, m_nTableBegin, m_nTableEnd - m_nTableBegin, 0) != 0) {
            return geoerr::CannotModify;
        }
    }
    int32_t pageSize = 0;
    int32_t boundary = 0;
    m_pCache->GetNextPageBoundary(m_nFileId, m_nTableBegin, pageSize, boundary);
    // This number only sizes the reservation; the loop below decides how many windows there are.
    const int64_t windows =
        (int64_t{pageSize} + m_nTableEnd - boundary - kEntrySize) / (pageSize & ~7) + 1;
    try {
        m_pages.reserve(static_cast<size_t>(std::max<int64_t>(windows, 1)));
    } catch (const std::bad_alloc&) {
        LogFormat("GeoAccess", loglevel::Error,
                  "Not enough memory to create TileStructPage of size %lld in "
                  "TileSetBase<_TStr>::TileStructPagesInit",
                  static_cast<long long>(windows));
        return geoerr::OutOfMemory;
    }
    // The terminator is counted too, because it is read like any other entry: its offset closes
    // the last record.
    const int32_t total = m_nCount + 1;
    int32_t counted = 0;
    bool found = false;
    m_nUsed = 0;
    m_nFirstKey = 0;
    m_nLastKey = 0;
    m_nDataEndOffset = 0;
    uint32_t previousKey = 0;
    uint32_t previousChecked = 0;
    int32_t previousOffset = 0;
    int32_t checkedTiles = 0;
    int64_t windowStart = m_nTableBegin;
    int64_t windowBoundary = boundary;
    const int64_t tableEnd = m_nTableBegin + int64_t{total} * kEntrySize;
    while (windowStart < tableEnd && counted < total) {
        auto page = std::make_unique<TileStructPage>();
        // The first window runs from the table's start to the next page boundary, the others from
        // boundary to boundary, and the last is shortened to the table's end.
        const int64_t windowEnd = std::min(windowBoundary, tableEnd);
        page->start = static_cast<int32_t>(windowStart);
        page->length = static_cast<int32_t>(windowEnd - windowStart);
        page->firstElement = counted;
        // An entry split by the boundary belongs to the window where it starts. Say the table
        // starts at 100 and the boundary is 4096: the window has 3996 bytes, that is 499 whole
        // entries and 4 bytes of another, so inWindow is 500.
        const int32_t whole = page->length / kEntrySize;
        const int32_t rest = page->length % kEntrySize;
        page->cut = rest != 0;
        page->inWindow = std::min(whole + (page->cut ? 1 : 0), total - counted);
        page->pointer.Initialize(m_pCache, m_nFileId, page->start, page->start + page->length);
        if (page->length > 0 && !LockWindow(*page)) {
            m_pages.clear();
            m_nUsed = -1;
            return geoerr::CannotReadBuffer;
        }
        // The split entry is joined once in the window's own copy, its head from this window and
        // its tail from the bytes after the boundary. Later reads of it therefore need neither the
        // next window nor a lock.
        if (page->cut) {
            std::memcpy(page->copy, page->data + static_cast<ptrdiff_t>(whole) * kEntrySize,
                        static_cast<size_t>(rest));
            if (m_pCache->ReadBytes(m_nFileId, page->copy + rest, static_cast<int32_t>(windowEnd),
                                    kEntrySize - rest) != 0) {
                m_pages.clear();
                m_nUsed = -1;
                return geoerr::CannotReadBuffer;
            }
        }
        // Index `whole` is the split entry, which has to come from the copy: its bytes in the
        // window are incomplete.
        auto entryAt = [&](int32_t i) {
            return i < whole ? DecodeEntry(page->data + static_cast<ptrdiff_t>(i) * kEntrySize)
                             : DecodeEntry(page->copy);
        };
        if (counted == 0 && page->inWindow > 0) {
            m_nFirstKey = entryAt(0).tile;
        }
        if (!found && !creating) {
            // The used entries and their terminator as the format has them: tile numbers
            // ascending, records in list order inside the tile data. A list that breaks this
            // is damaged; reading it would find the wrong tiles or cut records apart.
            for (int32_t i = 0; i < page->inWindow; ++i) {
                const TileEntry entry = entryAt(i);
                const bool terminator = entry.tile == 0;
                // Because previousOffset starts at 0, the order test also refuses negative
                // offsets. The terminator is exempt from the tile order but not from the offset
                // tests, since its offset bounds the last record. If records follow the list
                // order, a listed tile without a data section is refused as well.
                if ((!terminator && checkedTiles > 0 && entry.tile <= previousChecked) ||
                    (!terminator && m_bRecordsInListOrder && m_nDataBegin < 0) ||
                    (m_bRecordsInListOrder &&
                     (entry.offset < previousOffset ||
                      (m_nDataBegin >= 0 && entry.offset > m_nDataEnd - m_nDataBegin)))) {
                    LogFormat("GeoAccess", loglevel::Error,
                              "The tile list of file %d is damaged at entry %d (tile 0x%08x, "
                              "offset %d)",
                              m_nFileId, counted + i, entry.tile, entry.offset);
                    page->pointer.Unlock();
                    m_pages.clear();
                    m_nUsed = -1;
                    return geoerr::BadTileSetFormat;
                }
                if (terminator) {
                    break;
                }
                previousChecked = entry.tile;
                previousOffset = entry.offset;
                ++checkedTiles;
            }
        }
        if (!found) {
            // A nonzero tile in the window's last slot means the whole window is in use and the
            // end lies further on. Its key is remembered in case the next window holds no used
            // entry at all.
            if (page->inWindow > 0 && entryAt(page->inWindow - 1).tile != 0) {
                page->usable = page->inWindow;
                previousKey = entryAt(page->inWindow - 1).tile;
            } else {
                // The end of the used part lies in this window: after its last nonzero key.
                int32_t last = page->inWindow - 1;
                while (last >= 0 && entryAt(last).tile == 0) {
                    --last;
                }
                // The slot after the last nonzero tile is the terminator, and usable includes it.
                // If the first window has 500 used entries and the second begins with the
                // terminator, last is -1, free is 0 and m_nUsed becomes 500 + 0.
                const int32_t free = last + 1;
                page->usable = free + 1;
                m_nUsed = counted + free;
                m_nLastKey = last >= 0 ? entryAt(last).tile : previousKey;
                m_nDataEndOffset = entryAt(free).offset;
                found = true;
            }
        }
        counted += page->inWindow;
        // No window stays locked from the scan; readers lock the ones they touch later. entryAt
        // must not be used on this window after this.
        page->pointer.Unlock();
        page->data = nullptr;
        // Skips the tail of a split entry, which the window just finished already owns. In the
        // example with the boundary at 4096 and 4 bytes left over, the next window starts at 4100
        // with element 500.
        windowStart = page->cut ? windowEnd + (kEntrySize - rest) : windowEnd;
        m_pages.push_back(std::move(page));
        windowBoundary += pageSize;
    }
    if (!found) {
        // Every slot holds a tile number: the last slot stands as the terminator.
        m_nUsed = std::max(0, counted - 1);
        TileEntry last;
        ReadEntry(m_nUsed, last);
        m_nDataEndOffset = last.offset;
        m_nLastKey = previousKey;
    }
    UpdateBounds();
    return 0;
}

// Checks the list by accessing it once, because the first access is what reads and tests the
// entries. Without a list, a data section that holds bytes counts as damaged, while no data or an
// empty section is accepted. The windows survive the Unaccess, so a later Access does not repeat
// the scan.
int32_t TileSetBase::CheckReadList() {
    if (m_nTableBegin < 0) {
        return m_nDataBegin >= 0 && m_nDataEnd > m_nDataBegin ? geoerr::BadTileSetFormat : 0;
    }
    const int32_t result = Access();
    if (result == 0) {
        Unaccess();
    }
    return result;
}

// A non-null data pointer is the sign that the window is locked, so repeated calls cost nothing.
// Readers call it while holding m_lock, as two threads could otherwise lock the same window twice.
bool TileSetBase::LockWindow(TileStructPage& page) {
    if (page.data != nullptr) {
        return true;
    }
    std::byte* address = nullptr;
    // A lock that grants fewer bytes than the window has is given back and reported as failure,
    // since entries near the window's end would be read past the granted bytes.
    if (page.pointer.Lock(address) != 0 || page.pointer.Granted() < page.length) {
        if (address != nullptr) {
            page.pointer.Unlock();
        }
        return false;
    }
    page.data = reinterpret_cast<const uint8_t*>(address);
    return true;
}

void TileSetBase::UnlockWindows() {
    for (auto& page : m_pages) {
        if (page->data != nullptr) {
            page->pointer.Unlock();
            page->data = nullptr;
        }
    }
}

int32_t TileSetBase::Access(bool keepLock) {
    if (m_nTableBegin < 0) {
        return geoerr::NoMemoryGiven;
    }
    // Only the first user reads the list, and only if InitNew or an earlier access has not left
    // windows behind. A failed read leaves the lock without EndFirst.
    if (m_lock.BeginFirst()) {
        int32_t result = 0;
        if (m_pages.empty()) {
            result = TileStructPagesInit(false);
        }
        if (result != 0) {
            m_lock.Leave();
            return result;
        }
        // AccessNeedsOpen is not a failure here: the first access returns without EndFirst and
        // without leaving the lock, so the caller has to finish it.
        if (keepLock) {
            return geoerr::AccessNeedsOpen;
        }
        m_lock.EndFirst();
    }
    return 0;
}

int32_t TileSetBase::Unaccess(bool keepWindows) {
    if (m_nTableBegin < 0) {
        return geoerr::NoMemoryGiven;
    }
    // With keepWindows the use count still drops, but the windows stay locked in the cache until a
    // later Reset finds no user left.
    m_lock.Decrement();
    return keepWindows ? 0 : Reset();
}

int32_t TileSetBase::Reset() {
    // The windows are given back before the state is cleared and the lock left, so a new first
    // access cannot meet windows that are just being unlocked. The window layout itself is kept;
    // only Release drops it.
    if (m_lock.IsLastUse()) {
        UnlockWindows();
        m_lock.SetState(0);
        m_lock.Leave();
    }
    return 0;
}

// Drops the windows whatever the use count says, so no reader may be active. With m_pages empty,
// the next Access reads and checks the list again.
int32_t TileSetBase::Release() {
    UnlockWindows();
    m_pages.clear();
    m_nUsed = -1;
    m_lock.SetState(0);
    return 0;
}

// Clamps an index to the range from 0 to m_nUsed, where m_nUsed is the terminator's position and
// not a tile.
int32_t TileSetBase::GetTileEntry(int32_t index) const {
    if (index < 0) {
        index = 0;
    }
    return index >= m_nUsed ? m_nUsed : index;
}

// Reads any slot of the table, including the terminator and the free slots behind it. Callers rely
// on reaching position m_nUsed to learn where the last record ends.
int32_t TileSetBase::ReadEntry(int32_t position, TileEntry& entry) {
    if (!IsOpen()) {
        return geoerr::NotOpen;
    }
    if (position < 0) {
        return geoerr::Unknown;
    }
    // Finds the first window that starts after the position; the one before it holds the entry.
    // With windows starting at 0 and 500, position 500 gives the second window, index 0.
    auto found = std::upper_bound(m_pages.begin(), m_pages.end(), position,
                                  [](int32_t value, const std::unique_ptr<TileStructPage>& page) {
                                      return value < page->firstElement;
                                  });
    if (found == m_pages.begin()) {
        return geoerr::Unknown;
    }
    TileStructPage& page = **(found - 1);
    const int32_t inPage = position - page.firstElement;
    if (inPage >= page.inWindow) {
        return geoerr::Unknown;
    }
    // The copies change only when the windows are rebuilt, so this path needs no lock.
    if (page.cut && inPage == page.inWindow - 1 && (inPage + 1) * kEntrySize > page.length) {
        entry = DecodeEntry(page.copy);
        return 0;
    }
    // The lock covers only the locking of the window. The bytes may be read after leaving it
    // because the window stays locked until the last user is gone.
    m_lock.Enter();
    const bool locked = LockWindow(page);
    m_lock.Leave();
    if (!locked) {
        return geoerr::CannotReadBuffer;
    }
    entry = DecodeEntry(page.data + static_cast<ptrdiff_t>(inPage) * kEntrySize);
    return 0;
}

// Reads a run of entries with one window search and one lock per window instead of one per entry.
// `read` is valid on failure too: it counts the entries delivered before the error, for example
// when the run goes past the table's end.
int32_t TileSetBase::ReadEntries(int32_t first, std::span<TileEntry> entries, size_t& read) {
    read = 0;
    if (entries.empty()) {
        return 0;
    }
    if (!IsOpen()) {
        return geoerr::NotOpen;
    }
    if (first < 0) {
        return geoerr::Unknown;
    }
    auto found = std::upper_bound(m_pages.begin(), m_pages.end(), first,
                                  [](int32_t value, const std::unique_ptr<TileStructPage>& page) {
                                      return value < page->firstElement;
                                  });
    if (found == m_pages.begin()) {
        return geoerr::Unknown;
    }
    --found;
    int32_t position = first;
    while (read < entries.size()) {
        if (found == m_pages.end()) {
            return geoerr::Unknown;
        }
        TileStructPage& page = **found;
        int32_t inPage = position - page.firstElement;
        if (inPage >= page.inWindow) {
            // The position starts the next window (or none: past the end).
            ++found;
            continue;
        }
        // The entry that the window's end cuts comes from its copy; the others from the window.
        const bool cutLast = page.cut && page.inWindow * kEntrySize > page.length;
        // Entries below inData lie whole in the window. If the split entry is the only one wanted,
        // the window need not be locked at all.
        const int32_t inData = cutLast ? page.inWindow - 1 : page.inWindow;
        if (inPage < inData) {
            m_lock.Enter();
            const bool locked = LockWindow(page);
            m_lock.Leave();
            if (!locked) {
                return geoerr::CannotReadBuffer;
            }
            for (; inPage < inData && read < entries.size(); ++inPage, ++position) {
                entries[read++] =
                    DecodeEntry(page.data + static_cast<ptrdiff_t>(inPage) * kEntrySize);
            }
        }
        if (cutLast && inPage == inData && read < entries.size()) {
            entries[read++] = DecodeEntry(page.copy);
            ++inPage;
            ++position;
        }
    }
    return 0;
}

int32_t TileSetBase::FindTile(uint32_t tile, TileLookupMemo& memo) {
    if (!IsOpen()) {
        return geoerr::NotOpen;
    }
    // Remembered positions go stale when tiles are inserted or removed, so each hit is tested
    // against the list as it is now. That costs at most two entry reads, against a whole binary
    // search.
    for (const TileLookupMemo::Found& found : memo.entries) {
        if (found.table == this && found.tile == tile &&
            IsFirstAtOrAbove(*this, found.position, tile)) {
            return found.position;
        }
    }
    const int32_t position = FindTile(tile);
    // Errors are not remembered. The memo is a ring: once full, the newest result replaces the
    // oldest.
    if (position >= 0) {
        memo.entries[memo.next] = TileLookupMemo::Found{this, tile, position};
        memo.next = (memo.next + 1) % TileLookupMemo::kCount;
    }
    return position;
}

// Binary search for the first entry at or above the tile, so a result does not mean that the tile
// exists; callers compare the entry. In 5, 9, 12, tile 9 gives 1, tile 10 gives 2 and tile 13
// gives 3, the terminator's position. Errors come back in the same value, and callers tell them
// apart by their negative sign.
int32_t TileSetBase::FindTile(uint32_t tile) {
    if (!IsOpen()) {
        return geoerr::NotOpen;
    }
    // The entries are read where their window lies, under one hold of the lock for the whole
    // search; a probe looks for its window only when it leaves the one of the probe before.
    int32_t low = 0;
    // The terminator stays outside the search range: its tile number 0 would break the ascending
    // order.
    int32_t high = m_nUsed;
    const TileStructPage* page = nullptr;
    int32_t result = 0;
    m_lock.Enter();
    while (low < high) {
        const int32_t middle = low + (high - low) / 2;
        if (page == nullptr || middle < page->firstElement ||
            middle >= page->firstElement + page->inWindow) {
            auto found =
                std::upper_bound(m_pages.begin(), m_pages.end(), middle,
                                 [](int32_t value, const std::unique_ptr<TileStructPage>& window) {
                                     return value < window->firstElement;
                                 });
            if (found == m_pages.begin() ||
                middle - (*(found - 1))->firstElement >= (*(found - 1))->inWindow) {
                result = geoerr::Unknown;
                break;
            }
            if (!LockWindow(**(found - 1))) {
                result = geoerr::CannotReadBuffer;
                break;
            }
            page = found[-1].get();
        }
        const int32_t inPage = middle - page->firstElement;
        const bool copied =
            page->cut && inPage == page->inWindow - 1 && (inPage + 1) * kEntrySize > page->length;
        const uint32_t at = GetUInt32(
            copied ? page->copy : page->data + static_cast<ptrdiff_t>(inPage) * kEntrySize);
        if (at < tile) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    m_lock.Leave();
    return result != 0 ? result : low;
}

// Takes the record's length from the list: it ends where the next entry's record starts, offsets
// 100 and 160 giving 60 bytes. For the last tile the next entry is the terminator. The caller's
// pointer holds the bytes, so begin and end are good only while it keeps them locked.
int32_t TileSetBase::LockTileData(int32_t position, CachePointer& pointer, const uint8_t*& begin,
                                  const uint8_t*& end) {
    begin = end = nullptr;
    TileEntry entry;
    TileEntry next;
    if (position < 0 || position >= m_nUsed) {
        return geoerr::Unknown;
    }
    int32_t result = ReadEntry(position, entry);
    if (result == 0) {
        result = ReadEntry(position + 1, next);
    }
    if (result != 0) {
        return result;
    }
    if (entry.offset < 0 || next.offset < entry.offset ||
        int64_t{m_nDataBegin} + next.offset > m_nDataEnd) {
        return geoerr::BadTileSetFormat;
    }
    // An empty record is a success with begin and end both null, so callers must not take null for
    // an error.
    if (next.offset == entry.offset) {
        return 0;
    }
    std::byte* data = pointer.Access(m_pCache, m_nFileId, m_nDataBegin + entry.offset,
                                     m_nDataBegin + next.offset);
    if (data == nullptr || pointer.Granted() < next.offset - entry.offset) {
        return geoerr::CannotReadBuffer;
    }
    begin = reinterpret_cast<const uint8_t*>(data);
    end = begin + (next.offset - entry.offset);
    return 0;
}

int32_t TileSetBase::ReadSizedRecord(int32_t position, CachePointer& pointer, const uint8_t*& begin,
                                     const uint8_t*& end) {
    begin = end = nullptr;
    TileEntry entry;
    const int32_t result = ReadEntry(position, entry);
    if (result != 0) {
        return result;
    }
    return ReadSizedRecordOf(entry, pointer, begin, end);
}

// Reads a record that carries its own length, without looking at the next entry. The length is 2
// bytes, low byte first, so 2C 01 means 44 + 256 = 300; FF FF says that a 4-byte length follows.
int32_t TileSetBase::ReadSizedRecordOf(const TileEntry& entry, CachePointer& pointer,
                                       const uint8_t*& begin, const uint8_t*& end) {
    begin = end = nullptr;
    const int64_t record = int64_t{m_nDataBegin} + entry.offset;
    if (entry.offset < 0 || record + 2 > m_nDataEnd) {
        return geoerr::BadTileSetFormat;
    }
    // The first lock covers up to kRecordLock bytes, enough to return a short record without a
    // second access. It stops at the end of the tile data, so it can be shorter.
    const auto firstLength =
        static_cast<int32_t>(std::min<int64_t>(kRecordLock, m_nDataEnd - record));
    std::byte* data = pointer.Access(m_pCache, m_nFileId, static_cast<int32_t>(record),
                                     static_cast<int32_t>(record) + firstLength);
    if (data == nullptr || pointer.Granted() < firstLength) {
        return geoerr::CannotReadBuffer;
    }
    const auto* bytes = reinterpret_cast<const uint8_t*>(data);
    int64_t length = bytes[0] | bytes[1] << 8;
    int32_t prefix = 2;
    if (length == kLongLength) {
        if (firstLength < 6) {
            return geoerr::BadTileSetFormat;
        }
        length = GetUInt32(bytes + 2);
        prefix = 6;
    }
    // The length comes from the file: the record must end inside the tile data.
    if (record + prefix + length > m_nDataEnd) {
        return geoerr::BadTileSetFormat;
    }
    // The whole record already lies in the locked bytes. Otherwise the same pointer is moved to
    // the payload below, after which `bytes` must not be used.
    if (prefix + length <= firstLength) {
        begin = bytes + prefix;
        end = begin + length;
        return 0;
    }
    // The casts to 32 bits cannot lose anything, because the test above has bounded the record by
    // m_nDataEnd, itself a 32-bit value.
    const auto payload = static_cast<int32_t>(record + prefix);
    data = pointer.Access(m_pCache, m_nFileId, payload, payload + static_cast<int32_t>(length));
    if (data == nullptr || pointer.Granted() < length) {
        return geoerr::CannotReadBuffer;
    }
    begin = reinterpret_cast<const uint8_t*>(data);
    end = begin + length;
    return 0;
}

std::vector<uint8_t> TileSetBase::EncodeSizedRecord(const uint8_t* payload, size_t length) {
    std::vector<uint8_t> record;
    // A length of exactly 65535 already takes the long form, because FF FF in the short form is
    // the mark for it.
    if (length < kLongLength) {
        record.push_back(static_cast<uint8_t>(length));
        record.push_back(static_cast<uint8_t>(length >> 8));
    } else {
        record.assign({0xFF, 0xFF, 0, 0, 0, 0});
        PutUInt32(record.data() + 2, static_cast<uint32_t>(length));
    }
    record.insert(record.end(), payload, payload + length);
    return record;
}

// Changes the file only. Windows and copies of split entries can be out of date until Rebuild, so
// every run of writes has to end with one.
int32_t TileSetBase::WriteEntry(int32_t position, const TileEntry& entry) {
    uint8_t bytes[kEntrySize];
    PutUInt32(bytes, entry.tile);
    PutUInt32(bytes + 4, static_cast<uint32_t>(entry.offset));
    return m_pCache->WriteBytes(m_nFileId, bytes, m_nTableBegin + position * kEntrySize,
                                kEntrySize) == 0
               ? 0
               : geoerr::CannotModify;
}

// Rereading also repeats the checks of the list. Each editing step therefore has to leave
// ascending tiles and, where records follow the list, offsets that never fall; otherwise the table
// ends up closed with BadTileSetFormat.
int32_t TileSetBase::Rebuild() {
    // Entries and data have moved in the file: the windows and their copies are read anew.
    const int32_t state = m_lock.State();
    const int32_t result = TileStructPagesInit(false);
    m_lock.SetState(state);
    return result;
}

void TileSetBase::UpdateBounds() {
    m_nSmallest = 0;
    m_nLargest = 0;
    TileEntry entry;
    if (m_nUsed > 0 && ReadEntry(0, entry) == 0) {
        m_nSmallest = entry.tile;
    }
    if (m_nUsed > 0 && ReadEntry(m_nUsed - 1, entry) == 0) {
        m_nLargest = entry.tile;
    }
}

// Opens a gap at the position and writes the new entry there. The position has to come from
// FindTile to keep the list ascending, and the offset has to fit between its neighbours for the
// checks in Rebuild to pass.
int32_t TileSetBase::InsertEntry(int32_t position, uint32_t tile, int32_t offset) {
    TileEntry current;
    int32_t result = ReadEntry(position, current);
    if (result != 0) {
        return result;
    }
    if (position < m_nUsed && current.tile == tile) {
        return geoerr::TileExists;
    }
    if (m_nUsed >= m_nCount) {
        return geoerr::NoSpaceForTile;
    }
    // The terminator moves along, hence the + 1: with 3 used entries and position 1, entries 1 and
    // 2 and the terminator move up. The capacity test above guarantees it a slot. Source and
    // target overlap.
    const int32_t moved = m_nUsed - position + 1;
    result = m_pCache->MoveBytes(m_nFileId, m_nTableBegin + position * kEntrySize,
                                 m_nTableBegin + (position + 1) * kEntrySize, moved * kEntrySize);
    if (result == 0) {
        result = WriteEntry(position, TileEntry{tile, offset});
    }
    if (result != 0) {
        return result;
    }
    return Rebuild();
}

// Removes the entry only; its data bytes stay. DeleteTile empties the record first, because the
// bytes would otherwise fall to the preceding tile.
int32_t TileSetBase::RemoveEntry(int32_t position) {
    if (position < 0 || position >= m_nUsed) {
        return geoerr::Unknown;
    }
    // Moves the entries behind the position and the terminator: with 3 used entries and position
    // 1, that is entry 2 and the terminator.
    const int32_t moved = m_nUsed - position;
    int32_t result = m_pCache->MoveBytes(m_nFileId, m_nTableBegin + (position + 1) * kEntrySize,
                                         m_nTableBegin + position * kEntrySize, moved * kEntrySize);
    if (result == 0) {
        // The terminator's former slot still holds the old end offset after the move; it is
        // cleared like the other free slots.
        result =
            m_pCache->FillBytes(m_nFileId, m_nTableBegin + m_nUsed * kEntrySize, kEntrySize, 0);
    }
    if (result != 0) {
        return result;
    }
    return Rebuild();
}

// Adjusts the offsets after a record changed from [oldBegin, oldEnd) to [newBegin, newEnd): the
// old length is taken out, then the new one added. If 100..160 grows to 100..180, offset 200
// becomes 140 and then 220. Each entry is read before it is written and not read again before the
// Rebuild, so outdated windows do no harm.
int32_t TileSetBase::ShiftOffsets(int32_t from, int32_t oldBegin, int32_t oldEnd, int32_t newBegin,
                                  int32_t newEnd, int32_t changed) {
    // Runs up to and including m_nUsed, because the terminator's offset has to follow the end of
    // the data.
    for (int32_t position = from; position <= m_nUsed; ++position) {
        TileEntry entry;
        int32_t result = ReadEntry(position, entry);
        if (result != 0) {
            return result;
        }
        int32_t offset = entry.offset;
        // The changed record would pass the test against newBegin itself and be pushed behind its
        // own bytes, so its offset is set directly.
        if (position == changed) {
            offset = newBegin;
        } else if (offset >= 0) {
            // Strictly greater, so an entry starting at oldBegin is not moved down. When an empty
            // record at 100 gets 80 bytes, the next entry, also at 100, skips this step and only
            // gains the 80.
            if (offset > oldBegin) {
                offset -= oldEnd - oldBegin;
            }
            if (offset >= newBegin) {
                offset += newEnd - newBegin;
            }
        }
        if (offset != entry.offset) {
            entry.offset = offset;
            result = WriteEntry(position, entry);
            if (result != 0) {
                return result;
            }
        }
    }
    return Rebuild();
}

// Swaps a record's bytes and closes or opens the gap behind it. All size checks come before the
// first write. A length of 0 with null bytes is allowed and empties the record, which DeleteTile
// uses.
int32_t TileSetBase::ReplaceTileData(int32_t position, const uint8_t* bytes, int32_t length) {
    TileEntry entry;
    TileEntry next;
    if (position < 0 || position >= m_nUsed) {
        return geoerr::Unknown;
    }
    if (length < 0 || (length > 0 && bytes == nullptr)) {
        return geoerr::SectionTooSmall;
    }
    int32_t result = ReadEntry(position, entry);
    if (result == 0) {
        result = ReadEntry(position + 1, next);
    }
    if (result != 0) {
        return result;
    }
    const int64_t used = m_nDataEndOffset;
    const int64_t oldSize = int64_t{next.offset} - entry.offset;
    if (entry.offset < 0 || oldSize < 0 || used > m_nDataEnd - m_nDataBegin || next.offset > used) {
        return geoerr::BadTileSetFormat;
    }
    const int64_t difference = length - oldSize;
    if (used + difference > m_nDataEnd - m_nDataBegin) {
        return geoerr::SectionTooSmall;
    }
    // The records behind this one move first; a longer record written before that would overwrite
    // the start of the next. Growing from 60 to 80 bytes moves the tail up by 20, shrinking to 40
    // moves it down by 20.
    const auto tail = static_cast<int32_t>(used - next.offset);
    if (tail > 0 && difference != 0) {
        result = m_pCache->MoveBytes(m_nFileId, m_nDataBegin + next.offset,
                                     m_nDataBegin + next.offset + static_cast<int32_t>(difference),
                                     tail);
    }
    // After shrinking, the last bytes of the formerly used part are leftovers of the moved tail
    // and are zeroed.
    if (result == 0 && difference < 0) {
        result =
            m_pCache->FillBytes(m_nFileId, m_nDataBegin + static_cast<int32_t>(used + difference),
                                static_cast<int32_t>(-difference), 0);
    }
    if (result == 0 && length > 0) {
        result = m_pCache->WriteBytes(m_nFileId, bytes, m_nDataBegin + entry.offset, length);
    }
    if (result != 0) {
        return geoerr::CannotModify;
    }
    return ShiftOffsets(position, entry.offset, next.offset, entry.offset, entry.offset + length,
                        position);
}

// Inserts in two steps: an entry with an empty record, then the bytes through ReplaceTileData,
// which also shifts the offsets behind it.
int32_t TileSetBase::InsertTile(uint32_t tile, const uint8_t* bytes, int32_t length,
                                int32_t* position) {
    if (length > kMaxTileBytes || length < 0) {
        return geoerr::TileTooLarge;
    }
    if (!IsOpen()) {
        return geoerr::NotOpen;
    }
    // Tile number 0 marks the end of the list, so it can never be stored as a tile.
    if (tile == 0) {
        return geoerr::NoSuchTile;
    }
    const int32_t at = FindTile(tile);
    if (at < 0) {
        return at;
    }
    TileEntry before;
    int32_t result = ReadEntry(at, before);
    if (result != 0) {
        return result;
    }
    // Every check before the first byte moves.
    if (at < m_nUsed && before.tile == tile) {
        return geoerr::TileExists;
    }
    if (m_nUsed >= m_nCount) {
        return geoerr::NoSpaceForTile;
    }
    if (m_nDataBegin < 0 || int64_t{m_nDataEndOffset} + length > m_nDataEnd - m_nDataBegin) {
        return geoerr::SectionTooSmall;
    }
    // The new entry takes the offset of the one it pushes up, so its record is empty and the
    // offsets stay in order for the Rebuild inside. At the end of the list that is the
    // terminator's offset, which appends the record to the data.
    result = InsertEntry(at, tile, before.offset);
    if (result == 0) {
        result = ReplaceTileData(at, bytes, length);
    }
    if (result == 0 && position != nullptr) {
        *position = at;
    }
    return result;
}

int32_t TileSetBase::DeleteTile(uint32_t tile) {
    const int32_t at = FindTile(tile);
    if (at < 0) {
        return at;
    }
    TileEntry entry;
    if (at >= m_nUsed || ReadEntry(at, entry) != 0 || entry.tile != tile) {
        return geoerr::NoSuchTile;
    }
    // The data goes first, while the next entry still tells the record's length. The entry that is
    // left has an empty record and can be taken out without touching other offsets.
    const int32_t result = ReplaceTileData(at, nullptr, 0);
    return result != 0 ? result : RemoveEntry(at);
}

// Finds the box around all listed tiles, x from the upper 16 bits and y from the lower: 0x00050003
// is x 5, y 3. The list is sorted by x first, so y needs the full pass. An empty table, or a lock
// state below 2, leaves minimum 65535 above maximum 0; after a read error the box covers the
// entries read so far.
void TileSetBase::TileBounds(uint16_t& minX, uint16_t& maxY, uint16_t& maxX, uint16_t& minY) {
    minX = 65535;
    maxY = 0;
    maxX = 0;
    minY = 65535;
    if (m_lock.State() < 2) {
        return;
    }
    for (int32_t position = 0; position < m_nUsed; ++position) {
        TileEntry entry;
        if (ReadEntry(position, entry) != 0) {
            return;
        }
        const auto x = static_cast<uint16_t>(entry.tile >> 16);
        const auto y = static_cast<uint16_t>(entry.tile & 0xFFFF);
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
    }
}

// Marks what a preload should fetch. The tile list needs only its section bounds and is marked
// even when the table is not open; records need the offsets and thus an open table. A refused
// range or a failed entry read is not reported, and the result is 0.
int32_t TileSetBase::Preload(CPreloadJob& job, const SPreloadRequest& request, uint32_t flags) {
    if ((flags & kPreloadTileList) != 0 && m_nTableBegin >= 0) {
        job.AddAndMark(m_nFileId, m_nTableBegin, m_nTableEnd);
    }
    if ((flags & kPreloadTileData) == 0 || !IsOpen() || m_nDataBegin < 0) {
        return 0;
    }
    const int32_t range = job.AddRange(m_nFileId, m_nDataBegin, m_nDataBegin + m_nDataEndOffset);
    if (range < 0) {
        return 0;
    }
    // The count comes with the request and indexes its fixed array, so it is held to kMaxEntries.
    const int32_t used = std::clamp(request.used, 0, SPreloadRequest::kMaxEntries);
    auto markTile = [&](const TileEntry& entry) {
        // Leaves out empty records at the very end of the data, whose offset equals
        // m_nDataEndOffset and would mark a byte outside the range. For the others only the first
        // byte is marked.
        if (entry.offset >= 0 && entry.offset < m_nDataEndOffset) {
            job.MarkRange(range, m_nDataBegin + entry.offset, m_nDataBegin + entry.offset + 1);
        }
    };
    if (request.area != 0) {
        for (int32_t position = 0; position < m_nUsed; ++position) {
            TileEntry entry;
            if (ReadEntry(position, entry) != 0) {
                break;
            }
            const int32_t x = static_cast<int32_t>(entry.tile >> 16);
            const int32_t y = static_cast<int32_t>(entry.tile & 0xFFFF);
            // The rectangle is ordered as in TileBounds: smallest x, largest y, largest x,
            // smallest y, with all edges included.
            if (x < request.rect[0] || x > request.rect[2] || y < request.rect[3] ||
                y > request.rect[1]) {
                continue;
            }
            for (int32_t i = 0; i < used; ++i) {
                const SPreloadEntry& circle = request.entries[i];
                const int32_t radius = circle.radius;
                // The area tested is a square: radius 2 around x 10 takes x 8 to 12, and y
                // likewise. One hit is enough, so a tile in several areas is marked once.
                if (circle.kind == 0 && circle.level == 0 && x >= circle.x - radius &&
                    x <= circle.x + radius && y >= circle.y - radius && y <= circle.y + radius) {
                    markTile(entry);
                    break;
                }
            }
        }
    }
    if (request.list != 0) {
        for (int32_t i = 0; i < used; ++i) {
            const SPreloadEntry& list = request.entries[i];
            if (list.kind != 1 || list.tiles == nullptr) {
                continue;
            }
            for (int32_t k = 0; k < list.count; ++k) {
                const int32_t position = FindTile(list.tiles[k]);
                TileEntry entry;
                // FindTile returns the next higher tile for one that is missing, so the entry is
                // compared before its record is marked.
                if (position >= 0 && position < m_nUsed && ReadEntry(position, entry) == 0 &&
                    entry.tile == list.tiles[k]) {
                    markTile(entry);
                }
            }
        }
    }
    return 0;
}

TileIterator::TileIterator(TileSetBase* table, uint32_t tile) : m_pTable(table) {
    if (tile != 0 && table != nullptr && table->IsOpen()) {
        MoveTo(tile);
    }
}

// Goes to exactly this tile; a failed move leaves position -1, not the old one. Tile 0 returns
// true only for an empty table and sets no position. The position is a plain index, so it has to
// be looked up again after tiles are inserted or deleted.
bool TileIterator::MoveTo(uint32_t tile) {
    m_nPosition = -1;
    if (m_pTable == nullptr || !m_pTable->IsOpen()) {
        return false;
    }
    if (tile == 0) {
        return m_pTable->UsedCount() == 0;
    }
    const int32_t position = m_pTable->FindTile(tile);
    TileEntry entry;
    if (position < 0 || position >= m_pTable->UsedCount() ||
        m_pTable->ReadEntry(position, entry) != 0 || entry.tile != tile) {
        return false;
    }
    m_nPosition = position;
    return true;
}
