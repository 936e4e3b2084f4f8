/*
 * Walks the region and city records of the geocoding file tile by tile and hands out their ids,
 * names and parents. A tile range holds the current tile, the rectangle being walked and the lock
 * on one section; a cursor passes the locked section to its reader and copies the id and position
 * of the record it stops on. An id holds the tile in its low part and the record's slot in its
 * high part. Regions go on with the global records, under tile 0, after the last tile, while
 * cities end there. The name and parent getters need a successful positioning call first.
 */
#include "kernel/geoaccess/cursors/GeoRecordCursors.h"
#include "kernel/geoaccess/GeoAccessError.h"

#include "kernel/geoaccess/access/DataAccess.h"
#include "kernel/geoaccess/access/GcdDataAccess.h"
#include "kernel/geoaccess/access/GeoAccessSource.h"
#include "kernel/geoaccess/records/Lv1TileBlock.h"
#include "kernel/geoaccess/records/PointReader.h"
#include "kernel/geoaccess/tiles/TileWalk.h"

namespace {

// Section numbers within a tile of the geocoding file: regions are read from one section and
// cities from another, and a range holds one locked at a time.
constexpr int32_t kRegionSection = 0;
constexpr int32_t kCitySection = 2;
// The one type GetNameByType accepts for a region that lies in a tile; global regions use the type
// as a name index instead.
constexpr int32_t kNameType = 5;
// Results of Classify. The value 2 also stands for a city without a postcode that has a point at
// its position; 1 needs both to be missing.
constexpr int32_t kClassPostcode = 2;
constexpr int32_t kClassNoPoint = 1;

constexpr int32_t kFirstFurtherName = 1;
// Name index 0 is the one GetName reads for a global region, so 1 is the name after it.
constexpr int32_t kSecondGlobalName = 1;

// Passes the language found on only where the reader vouches for it.
int32_t KeepLanguage(int32_t result, int32_t language, int32_t& found) {
    // With NoLanguageInfo the language is handed over too, although the code is still returned.
    // For other codes the caller's value stays as it was.
    if (result == 0 || result == geoerr::NoLanguageInfo) {
        found = language;
    }
    return result;
}

// Packs column and row into the low part: column 3, row 5 and slot 7 give (0x00030005, 7). The
// casts through uint16_t keep a negative row from filling the column half with ones, so column 3
// and row -1 give 0x0003FFFF.
GeoObjectId IdOf(const tilerecord::RecordReference& reference) {
    return {
        static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint16_t>(reference.column)) << 16 |
                             static_cast<uint16_t>(reference.row)),
        static_cast<int32_t>(reference.slot)};
}

// Takes the upper half of a tile id, so 0x00030005 gives column 3; RowOf takes the lower half and
// gives row 5.
int16_t ColumnOf(uint32_t tile) {
    return static_cast<int16_t>(tile >> 16);
}

int16_t RowOf(uint32_t tile) {
    return static_cast<int16_t>(tile & 0xFFFF);
}

} // namespace

// Tile range ---------------------------------------------------------------------------------

bool GcdTileRange::First(uint16_t xMin, uint16_t yMax, uint16_t xMax, uint16_t yMin) {
    // Unlocking needs the handle of the tile that was locked, so it has to happen before the
    // handle moves. Next and MoveToTile keep the same order.
    Unlock();
    // The rectangle is kept because Next passes it to the tile set again on each step; its order
    // is left, top, right, bottom, with the larger y before the smaller.
    m_rect[0] = xMin;
    m_rect[1] = yMax;
    m_rect[2] = xMax;
    m_rect[3] = yMin;
    return m_pTiles != nullptr && m_pTiles->MoveFirst(m_handle, xMin, yMax, xMax, yMin);
}

bool GcdTileRange::Next() {
    Unlock();
    return m_pTiles != nullptr && m_handle &&
           m_pTiles->MoveNext(m_handle.get(), m_rect[0], m_rect[1], m_rect[2], m_rect[3]);
}

bool GcdTileRange::MoveToTile(uint32_t tile) {
    Unlock();
    // A single tile: the rectangle holds only it, so the walk ends after it.
    m_rect[0] = m_rect[2] = static_cast<uint16_t>(tile >> 16);
    m_rect[1] = m_rect[3] = static_cast<uint16_t>(tile & 0xFFFF);
    // A tile set may stand on the next tile when it lacks this one.
    return m_pTiles != nullptr && m_pTiles->GetTileByID(m_handle, tile) == 0 && Tile() == tile;
}

// Gives 0 without a tile set, the same value that marks global records in an id.
uint32_t GcdTileRange::Tile() const {
    return m_pTiles != nullptr ? m_pTiles->GetTileID(m_handle.get()) : 0;
}

int32_t GcdTileRange::Lock(int32_t section, const uint8_t*& begin, const uint8_t*& end) {
    // One section is held at a time, so the begin and end pointers of an earlier call must not be
    // used after this one.
    Unlock();
    if (m_pTiles == nullptr) {
        return geoerr::NotOpen;
    }
    return m_pTiles->LockTileSec(m_handle.get(), section, m_lock, begin, end);
}

void GcdTileRange::Unlock() {
    if (m_pTiles != nullptr && m_lock) {
        // The section is unlocked while the cache pointer still refers to it; only then is the
        // pointer given up.
        m_pTiles->UnlockTileSec(m_handle.get(), m_lock);
        m_pTiles->FreeCachePtr(m_lock);
    }
}

void GcdTileRange::Release() {
    // The lock is given up while the handle it needs still exists. The tile set stays bound, and
    // the rectangle returns to its widest form: x from 0 and y from 1, both up to kMaxCoordinate.
    Unlock();
    m_lock.reset();
    m_handle.reset();
    m_rect[0] = 0;
    m_rect[1] = kMaxCoordinate;
    m_rect[2] = kMaxCoordinate;
    m_rect[3] = 1;
}

// Base ---------------------------------------------------------------------------------------

int32_t GeoRecordCursor::GetID(GeoObjectId& id) const {
    // The id is written in both cases; NotFound only tells that it is (0, 0).
    id = m_id;
    return m_id.low == 0 && m_id.high == 0 ? geoerr::NotFound : 0;
}

// Entry check for calls that need the source. On null, result tells why: NotOpen for a missing
// source or a geocoding file that is missing or not open, otherwise the code Access returned. The
// file is checked first, so Access is not called without one.
CGcdDataAccess* GeoRecordCursor::Open(int32_t& result) {
    result = geoerr::NotOpen;
    if (m_pSource == nullptr || m_pSource->GetGcdDataAccess() == nullptr ||
        !m_pSource->GetGcdDataAccess()->IsOpen()) {
        return nullptr;
    }
    result = m_pSource->Access();
    return result == 0 ? m_pSource->GetGcdDataAccess() : nullptr;
}

// Regions ------------------------------------------------------------------------------------

RegionRecordCursor::RegionRecordCursor(GeoAccessSource* source) : GeoRecordCursor(source) {}

RegionRecordCursor::~RegionRecordCursor() {
    Reset();
}

// Returns the cursor to its unpositioned state. The readers are dropped as well and are made again
// by the next positioning call.
void RegionRecordCursor::Reset() {
    m_range.Release();
    m_pReader.reset();
    m_pGlobal.reset();
    m_id = GeoObjectId::None();
    m_x = m_y = m_type = 0;
}

// Binds the range to the file's tile set and makes just the reader that is asked for, keeping it
// for later calls until Reset. Tiled and global regions have separate readers because their
// records come from different places.
int32_t RegionRecordCursor::Readers(CGcdDataAccess& gcd, bool global) {
    m_range.Bind(gcd.GetTileSet().Impl());
    if (!global && !m_pReader) {
        m_pReader = gcd.CreateGcdRegionReader();
    }
    if (global && !m_pGlobal) {
        m_pGlobal = gcd.CreateGcdGlobalRegionReader();
    }
    return (global ? m_pGlobal != nullptr : m_pReader != nullptr) ? 0 : geoerr::NotOpen;
}

// Locks the region section of the range's current tile and moves the reader to its first usable
// record. The caller must have placed the range on a tile and called Readers for the tiled reader.
int32_t RegionRecordCursor::FirstOfTile() {
    const uint8_t* begin = nullptr;
    const uint8_t* end = nullptr;
    const int32_t result = m_range.Lock(kRegionSection, begin, end);
    if (result != 0) {
        return result;
    }
    const uint32_t tile = m_range.Tile();
    m_pReader->SetTileData(begin, end, ColumnOf(tile), RowOf(tile));
    int32_t step = m_pReader->MoveFirst();
    // Unknown concerns a single record here and does not end the tile, so such records are stepped
    // over. Any other nonzero code ends the search.
    while (step == geoerr::Unknown) {
        step = m_pReader->MoveNext(nullptr);
    }
    return step;
}

void RegionRecordCursor::TakeTiled() {
    const uint32_t tile = m_range.Tile();
    m_id = {static_cast<int32_t>(tile), static_cast<int32_t>(m_pReader->GetOwnReference().slot)};
    // The record stores its position relative to its tile, and a tile spans 254 units: offset 10
    // in column 3 gives 10 + 3 * 254 = 772.
    m_x = m_pReader->GetXOffset() + ColumnOf(tile) * 254;
    m_y = m_pReader->GetYOffset() + RowOf(tile) * 254;
    m_type = m_pReader->GetType();
}

// Starts the global part of the walk. If it has no first record, the position is cleared and the
// result is Unknown, whatever code the reader gave.
int32_t RegionRecordCursor::FirstGlobal(CGcdDataAccess& gcd) {
    int32_t result = Readers(gcd, true);
    if (result != 0) {
        return result;
    }
    result = m_pGlobal->MoveFirst();
    if (result != 0) {
        m_id = GeoObjectId::None();
        return geoerr::Unknown;
    }
    // Tile 0 marks the record as global, and later calls choose the reader by that. The reader's
    // count serves as the record number, which MoveToRecord compares in the same way.
    m_id = {0, m_pGlobal->GetCount()};
    m_x = m_y = m_type = 0;
    return 0;
}

int32_t RegionRecordCursor::MoveToRecord(uint32_t tile, int32_t record) {
    int32_t result = 0;
    CGcdDataAccess* gcd = Open(result);
    if (gcd == nullptr) {
        return result;
    }
    // A nonzero tile selects the tiled records and tile 0 the global ones. Both are searched from
    // the first record on, so the cost grows with the number of records.
    if (tile != 0) {
        result = Readers(*gcd, false);
        if (result != 0) {
            return result;
        }
        if (!m_range.MoveToTile(tile)) {
            return geoerr::NoSuchTile;
        }
        m_id = {static_cast<int32_t>(tile), record};
        // The slot is read only after a successful step. An Unknown record is passed over, and
        // another code ends the search and becomes the result.
        for (result = FirstOfTile(); result == 0 || result == geoerr::Unknown;
             result = m_pReader->MoveNext(nullptr)) {
            if (result == 0 && static_cast<int32_t>(m_pReader->GetOwnReference().slot) == record) {
                TakeTiled();
                return 0;
            }
        }
        return result;
    }
    m_id = {0, record};
    result = Readers(*gcd, true);
    if (result != 0) {
        return result;
    }
    for (result = m_pGlobal->MoveFirst(); result == 0; result = m_pGlobal->MoveNext(nullptr)) {
        if (m_pGlobal->GetCount() == record) {
            m_id = {0, record};
            m_x = m_y = m_type = 0;
            return 0;
        }
    }
    return result;
}

int32_t RegionRecordCursor::SelectTileRange(int32_t xMin, int32_t yMax, int32_t xMax,
                                            int32_t yMin) {
    int32_t result = 0;
    CGcdDataAccess* gcd = Open(result);
    if (gcd == nullptr) {
        return result;
    }
    result = Readers(*gcd, false);
    if (result != 0) {
        return result;
    }
    // The bounds are cut to 16 bits, so callers must pass values from 0 to 65535.
    if (!m_range.First(static_cast<uint16_t>(xMin), static_cast<uint16_t>(yMax),
                       static_cast<uint16_t>(xMax), static_cast<uint16_t>(yMin))) {
        return geoerr::NoSuchTile;
    }
    // A tile whose section cannot be locked or that holds no usable region is passed over, so one
    // such tile does not end the selection.
    do {
        if (FirstOfTile() == 0) {
            TakeTiled();
            return 0;
        }
    } while (m_range.Next());
    // Tiles were found but none gave a region, so the selection starts with the first global one.
    // A rectangle without any tile has already returned NoSuchTile and does not get here.
    return FirstGlobal(*gcd);
}

int32_t RegionRecordCursor::MoveNext() {
    int32_t result = 0;
    CGcdDataAccess* gcd = Open(result);
    if (gcd == nullptr) {
        return result;
    }
    // Both the cleared id and (0, 0) count as standing on no record.
    if (m_id == GeoObjectId::None() || (m_id.low == 0 && m_id.high == 0)) {
        return geoerr::EndOfData;
    }
    if (m_id.low != 0) {
        if (!m_pReader) {
            return geoerr::EndOfData;
        }
        int32_t step = m_pReader->MoveNext(nullptr);
        while (step == geoerr::Unknown) {
            step = m_pReader->MoveNext(nullptr);
        }
        if (step == 0) {
            TakeTiled();
            return 0;
        }
        // The tile is used up, so the walk looks for the next one with a region. After
        // MoveToRecord the rectangle holds a single tile, and the walk goes straight on to the
        // global regions.
        while (m_range.Next()) {
            if (FirstOfTile() == 0) {
                TakeTiled();
                return 0;
            }
        }
        // The global records are not read from a tile section, so the last tile need not stay
        // locked.
        m_range.Unlock();
        return FirstGlobal(*gcd);
    }
    if (!m_pGlobal) {
        return geoerr::EndOfData;
    }
    if (m_pGlobal->MoveNext(nullptr) == 0) {
        // The number is counted on rather than read again: (0, 4) becomes (0, 5).
        ++m_id.high;
        m_x = m_y = m_type = 0;
        return 0;
    }
    // The end of the global regions is reported as Unknown. As the id is now cleared, a further
    // MoveNext finds no position and gives EndOfData.
    m_id = GeoObjectId::None();
    return geoerr::Unknown;
}

int32_t RegionRecordCursor::GetName(int32_t language, Utf8String& text, int32_t& found) {
    int32_t result = 0;
    if (Open(result) == nullptr) {
        return result;
    }
    // Cleared before the position is checked, so a call without a current record leaves an empty
    // text and not the caller's old one.
    text = Utf8String();
    if (m_id == GeoObjectId::None() || (m_id.low == 0 && m_id.high == 0)) {
        return geoerr::EndOfData;
    }
    if (m_id.low != 0) {
        return m_pReader ? m_pReader->GetName(language, text, found) : geoerr::EndOfData;
    }
    return m_pGlobal ? m_pGlobal->GetName(0, language, text, found) : geoerr::EndOfData;
}

int32_t RegionRecordCursor::GetNameByType(int32_t type, int32_t language, Utf8String& text,
                                          int32_t& found) {
    int32_t result = 0;
    if (Open(result) == nullptr) {
        return result;
    }
    if (m_id == GeoObjectId::None() || (m_id.low == 0 && m_id.high == 0)) {
        return geoerr::EndOfData;
    }
    if (m_id.low != 0) {
        if (type != kNameType) {
            return geoerr::NotImplemented;
        }
        return m_pReader ? m_pReader->GetName(language, text, found) : geoerr::EndOfData;
    }
    // Types count from 1 and name indexes from 0: type 1 reads the name GetName gives, type 2 the
    // one GetSecondText gives.
    return m_pGlobal ? m_pGlobal->GetName(type - 1, language, text, found) : geoerr::EndOfData;
}

int32_t RegionRecordCursor::GetParentID(GeoObjectId& id) {
    int32_t result = 0;
    if (Open(result) == nullptr) {
        return result;
    }
    if (m_id == GeoObjectId::None() || (m_id.low == 0 && m_id.high == 0)) {
        return geoerr::EndOfData;
    }
    if (m_id.low != 0) {
        if (!m_pReader) {
            return geoerr::EndOfData;
        }
        const tilerecord::RecordReference& parent = m_pReader->GetParentReference();
        id = {
            static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint16_t>(parent.column)) << 16 |
                                 static_cast<uint16_t>(parent.row)),
            static_cast<int32_t>(parent.slot)};
        return 0;
    }
    // Global regions carry no parent.
    id = {0, 0};
    return 0;
}

int32_t RegionRecordCursor::GetNameOfKind(int32_t language, int32_t kind, Utf8String& text,
                                          int32_t& found) {
    int32_t result = 0;
    if (Open(result) == nullptr) {
        return result;
    }
    if (m_id == GeoObjectId::None() || (m_id.low == 0 && m_id.high == 0)) {
        return geoerr::EndOfData;
    }
    // The reader writes to a local language, which reaches the caller only for the results
    // KeepLanguage accepts.
    int32_t language2 = 0;
    if (m_id.low != 0) {
        if (!m_pReader) {
            return geoerr::EndOfData;
        }
        return KeepLanguage(m_pReader->GetAlias(kind, language, text, language2), language2, found);
    }
    if (!m_pGlobal) {
        return geoerr::EndOfData;
    }
    // A global region looks the text up by kind alone; the requested language has no influence.
    return KeepLanguage(m_pGlobal->GetCode(kind, text, language2), language2, found);
}

int32_t RegionRecordCursor::GetSecondText(int32_t language, Utf8String& text, int32_t& found) {
    int32_t result = 0;
    if (Open(result) == nullptr) {
        return result;
    }
    if (m_id == GeoObjectId::None() || (m_id.low == 0 && m_id.high == 0)) {
        return geoerr::EndOfData;
    }
    // The second text comes from different places: the first further name of a tiled region, or
    // the second name of a global one.
    if (m_id.low != 0) {
        return m_pReader ? m_pReader->GetFurtherName(kFirstFurtherName, language, text, found)
                         : geoerr::EndOfData;
    }
    return m_pGlobal ? m_pGlobal->GetName(kSecondGlobalName, language, text, found)
                     : geoerr::EndOfData;
}

// Cities -------------------------------------------------------------------------------------

CityRecordCursor::CityRecordCursor(GeoAccessSource* source) : GeoRecordCursor(source) {}

CityRecordCursor::~CityRecordCursor() {
    Reset();
}

void CityRecordCursor::Reset() {
    m_range.Release();
    m_pReader.reset();
    m_id = GeoObjectId::None();
    m_x = m_y = 0;
    // The cached parent belongs to the city named here; clearing it makes the next GetParentRecord
    // look the parent up again.
    m_parentOf = GeoObjectId::None();
}

// 0 when the source is open and the cursor stands on a city, else the code that tells why not.
int32_t CityRecordCursor::Positioned() {
    int32_t result = 0;
    if (Open(result) == nullptr) {
        return result;
    }
    return m_pReader && m_id != GeoObjectId::None() ? 0 : geoerr::EndOfData;
}

int32_t CityRecordCursor::Reader(CGcdDataAccess& gcd) {
    m_range.Bind(gcd.GetTileSet().Impl());
    if (!m_pReader) {
        m_pReader = gcd.CreateGcdCityReader();
    }
    return m_pReader ? 0 : geoerr::NotOpen;
}

// Locks the city section of the current tile and moves to its first record. Unlike the region
// version it steps over nothing, so the callers that walk a range go on to the next tile on any
// nonzero result.
int32_t CityRecordCursor::FirstOfTile() {
    const uint8_t* begin = nullptr;
    const uint8_t* end = nullptr;
    const int32_t result = m_range.Lock(kCitySection, begin, end);
    if (result != 0) {
        return result;
    }
    const uint32_t tile = m_range.Tile();
    m_pReader->SetTileData(begin, end, ColumnOf(tile), RowOf(tile));
    return m_pReader->MoveFirst();
}

void CityRecordCursor::Take() {
    // The slot comes from the record's second reference, the same one MoveToRecord compares, so an
    // id taken here can be searched for again. The position is used as the reader gives it,
    // without the tile arithmetic that regions need.
    m_id = {static_cast<int32_t>(m_range.Tile()),
            static_cast<int32_t>(m_pReader->GetSecondReference().slot)};
    m_x = m_pReader->GetGridX();
    m_y = m_pReader->GetGridY();
}

int32_t CityRecordCursor::MoveToRecord(uint32_t tile, int32_t record) {
    int32_t result = 0;
    CGcdDataAccess* gcd = Open(result);
    if (gcd == nullptr) {
        return result;
    }
    result = Reader(*gcd);
    if (result != 0) {
        return result;
    }
    if (!m_range.MoveToTile(tile)) {
        return geoerr::NoSuchTile;
    }
    // First the record itself, then the main record of its group.
    for (const int32_t wanted : {record, static_cast<int32_t>(record & 0xFFFF0000)}) {
        // For record 0x00020003 the first pass looks for that slot and the second for 0x00020000,
        // where the low 16 bits are cleared. Each pass locks the section again and starts at the
        // first record. Callers that need the exact record must compare the id afterwards, since
        // the cursor may stand on the main record.
        for (result = FirstOfTile(); result == 0; result = m_pReader->MoveNext(nullptr)) {
            if (static_cast<int32_t>(m_pReader->GetSecondReference().slot) == wanted) {
                Take();
                return 0;
            }
        }
        // Only a tile read to its end allows the second pass; another code is a failure and is
        // returned at once.
        if (result != geoerr::EndOfData) {
            return result;
        }
    }
    return result;
}

int32_t CityRecordCursor::SelectTileRange(int32_t xMin, int32_t yMax, int32_t xMax, int32_t yMin) {
    int32_t result = 0;
    CGcdDataAccess* gcd = Open(result);
    if (gcd == nullptr) {
        return result;
    }
    result = Reader(*gcd);
    if (result != 0) {
        return result;
    }
    if (!m_range.First(static_cast<uint16_t>(xMin), static_cast<uint16_t>(yMax),
                       static_cast<uint16_t>(xMax), static_cast<uint16_t>(yMin))) {
        return geoerr::NoSuchTile;
    }
    do {
        if (FirstOfTile() == 0) {
            Take();
            return 0;
        }
    } while (m_range.Next());
    m_range.Unlock();
    // There are no global cities to go on with, so the position is cleared and the getters report
    // EndOfData until the next positioning.
    m_id = GeoObjectId::None();
    return geoerr::EndOfData;
}

int32_t CityRecordCursor::MoveNext() {
    int32_t result = 0;
    CGcdDataAccess* gcd = Open(result);
    if (gcd == nullptr) {
        return result;
    }
    if (!m_pReader || m_id == GeoObjectId::None() || (m_id.low == 0 && m_id.high == 0)) {
        return geoerr::EndOfData;
    }
    // The rest of the current tile comes first; only when the reader gives no further record does
    // the range move on, past tiles without a city.
    if (m_pReader->MoveNext(nullptr) == 0) {
        Take();
        return 0;
    }
    while (m_range.Next()) {
        if (FirstOfTile() == 0) {
            Take();
            return 0;
        }
    }
    m_range.Unlock();
    m_id = GeoObjectId::None();
    return geoerr::EndOfData;
}

int32_t CityRecordCursor::GetName(int32_t language, Utf8String& text, int32_t& found) {
    if (const int32_t result = Positioned(); result != 0) {
        return result;
    }
    return m_pReader->GetName(language, text, found);
}

// Gives the reference as the record stores it, whether it names a region or a city.
// GetParentRecord is the call that lets only cities through.
int32_t CityRecordCursor::GetParentID(GeoObjectId& id) {
    if (const int32_t result = Positioned(); result != 0) {
        return result;
    }
    const tilerecord::RecordReference& parent = m_pReader->GetParentReference();
    id = {static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint16_t>(parent.column)) << 16 |
                               static_cast<uint16_t>(parent.row)),
          static_cast<int32_t>(parent.slot)};
    return 0;
}

int32_t CityRecordCursor::GetNameOfKind(int32_t language, int32_t kind, Utf8String& text,
                                        int32_t& found) {
    if (const int32_t result = Positioned(); result != 0) {
        return result;
    }
    int32_t language2 = 0;
    return KeepLanguage(m_pReader->GetAlias(kind, language, text, language2), language2, found);
}

bool CityRecordCursor::HasParent() {
    GeoObjectId parent;
    // GetParentRecord succeeds with (0, 0) for a city without a parent city, so its result alone
    // does not answer the question. A failure counts as no parent.
    return GetParentRecord(parent) == 0 && !(parent.low == 0 && parent.high == 0);
}

int32_t CityRecordCursor::GetParentRecord(GeoObjectId& id) {
    int32_t result = 0;
    if (Open(result) == nullptr) {
        return result;
    }
    if (!m_pReader || m_id == GeoObjectId::None() || (m_id.low == 0 && m_id.high == 0)) {
        return geoerr::EndOfData;
    }
    // Finding the parent takes a second cursor and a search through a tile, so the answer is kept
    // for as long as the cursor stands on the same city. An answer of (0, 0) is kept too.
    if (m_parentOf != m_id) {
        m_parentOf = m_id;
        m_parentCity = ParentCity();
    }
    id = m_parentCity;
    return 0;
}

// The record's parent reference names the region a main city lies in or, for a district, the
// city it is part of. Only a reference to a city record of the map is a parent city: one into
// the global part (tile 0) is always a region, cities having no global part, and a tiled one is
// looked up among the cities of its tile.
GeoObjectId CityRecordCursor::ParentCity() {
    // The city (0, 1) stands first and has no parent city.
    if (m_id == GeoObjectId{0, 1}) {
        return {0, 0};
    }
    const GeoObjectId reference = IdOf(m_pReader->GetParentReference());
    if (reference.low == 0) {
        return {0, 0};
    }
    // A separate cursor does the search, so this one keeps its tile, lock and reader position.
    CityRecordCursor parent(m_pSource);
    GeoObjectId found;
    // MoveToRecord may settle for the main record of the group. If slot 0x00020003 is missing and
    // it stops on 0x00020000, the id differs from the reference and the city is taken to have no
    // parent city.
    if (parent.MoveToRecord(static_cast<uint32_t>(reference.low), reference.high) != 0 ||
        parent.GetID(found) != 0 || found != reference) {
        return {0, 0};
    }
    return reference;
}

int32_t CityRecordCursor::GetText(int32_t language, Utf8String& text, int32_t& found) {
    if (const int32_t result = Positioned(); result != 0) {
        return result;
    }
    return m_pReader->GetFurtherName(kFirstFurtherName, language, text, found);
}

int32_t CityRecordCursor::GetPostcode(Utf8String& text) {
    if (const int32_t result = Positioned(); result != 0) {
        return result;
    }
    return m_pReader->GetPostcode(text);
}

int32_t CityRecordCursor::GetType(uint8_t& type) {
    if (const int32_t result = Positioned(); result != 0) {
        return result;
    }
    type = m_pReader->GetType();
    return 0;
}

// Works from the id alone, without the reader or an open source.
int32_t CityRecordCursor::GetMainRecordID(GeoObjectId& id) const {
    if (m_id == GeoObjectId::None() || (m_id.low == 0 && m_id.high == 0)) {
        return geoerr::EndOfData;
    }
    // A slot with its low 16 bits at zero is itself the main record, which is told by (0, 0)
    // together with a successful result.
    if ((m_id.high & 0xFFFF) == 0) {
        id = {0, 0};
        return 0;
    }
    // The main record lies in the same tile, under the slot with the low half cleared: 0x00020003
    // leads to 0x00020000.
    id = {m_id.low, static_cast<int32_t>(static_cast<uint32_t>(m_id.high) & 0xFFFF0000u)};
    return 0;
}

int32_t CityRecordCursor::GetPostcodeFallback(Utf8String& text) {
    if (const int32_t result = Positioned(); result != 0) {
        return result;
    }
    return m_pReader->GetMainPostcode(text);
}

int32_t CityRecordCursor::GetAttribute(uint8_t& value) {
    if (const int32_t result = Positioned(); result != 0) {
        return result;
    }
    value = m_pReader->GetValueG();
    return 0;
}

int32_t CityRecordCursor::GetAttribute2(uint8_t& value) {
    if (const int32_t result = Positioned(); result != 0) {
        return result;
    }
    value = m_pReader->GetValueH();
    return 0;
}

int32_t CityRecordCursor::GetFixedPoint(int32_t& x, int32_t& y) const {
    if (!m_pReader || m_id == GeoObjectId::None()) {
        return geoerr::EndOfData;
    }
    x = 0;
    y = 1;
    return 0;
}

int32_t CityRecordCursor::HasPointAtPosition(bool& found) {
    // Set first, so the caller reads false after any early return.
    found = false;
    if (const int32_t result = Positioned(); result != 0) {
        return result;
    }
    CDataAccess* lv1 = m_pSource->GetDataAccess();
    if (lv1 == nullptr) {
        return geoerr::CannotOpenLv1;
    }
    // The city's tile id is used unchanged in the tile set of the other data object, so both
    // number their tiles alike.
    TileHandle handle(&lv1->GetTileSet(), static_cast<uint32_t>(m_id.low));
    CachePointer lock;
    const uint8_t* begin = nullptr;
    const uint8_t* end = nullptr;
    Lv1TileRanges ranges;
    // A tile that is absent, cannot be locked or cannot be split counts as having no point: the
    // result is 0 and found stays false. Only a missing data object is reported as an error.
    if (!handle.HasEntry() || handle.LockData(lock, begin, end) != 0 ||
        SplitLv1TileBlock(begin, end, ranges) != 0) {
        return 0;
    }
    const std::unique_ptr<CPointReader> points = lv1->CreatePointReader();
    if (!points) {
        return 0;
    }
    points->SetTileData(ranges.points, ranges.pointsEnd);
    for (int32_t step = points->MoveFirst(); step == 0 && !found;
         step = points->MoveNext(nullptr)) {
        // Points of the extended kind are left out of the comparison, even when they share the
        // city's position.
        if (points->GetKind() == CPointReader::kExtendedKind) {
            continue;
        }
        int32_t column = 0;
        int32_t row = 0;
        points->GetPosition(column, row);
        // Both sides are offsets within the same tile, so they compare directly without the 254
        // unit tile step. The first match ends the loop.
        found = column == m_pReader->GetXOffset() && row == m_pReader->GetYOffset();
    }
    return 0;
}

int32_t CityRecordCursor::Classify(int32_t& value) {
    value = 0;
    int32_t result = 0;
    if (Open(result) == nullptr) {
        return result;
    }
    if (m_pSource->GetDataAccess() == nullptr) {
        return geoerr::CannotOpenLv1;
    }
    // The higher class is assumed first and lowered only at the end. A failure on the way
    // therefore returns its code with value still 2, so callers must check the result before using
    // it.
    value = kClassPostcode;
    Utf8String postcode;
    result = GetPostcode(postcode);
    // The text decides, not the result: a postcode that is empty or could not be read leads on to
    // the point check, whose result replaces the earlier one.
    if (postcode.Length() > 0) {
        return result;
    }
    bool found = false;
    result = HasPointAtPosition(found);
    // Without a postcode, a city with a point at its position keeps 2 and one without gets 1.
    if (result == 0 && !found) {
        value = kClassNoPoint;
    }
    return result;
}
