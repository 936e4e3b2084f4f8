/*
 * Joins two tile tables by tile number and steps through the line records of the tiles found in
 * both, with the number entries read alongside. A new selection runs through one chain: StartWalk
 * places a walk in each file, BindTile locks one tile's bytes in both and hands them to a single
 * reader, and the record getters reach that reader through Current. m_handle names the record, and
 * Current refuses to give the reader while it is kNone. The reader works on locked bytes, so
 * Unlock comes before the walks move on. MoveToRecord shortens its way with marks held by the
 * source and leaves new ones for later calls.
 */
#include "kernel/geoaccess/cursors/LineRecordCursor.h"
#include "kernel/geoaccess/GeoAccessError.h"

#include "kernel/geoaccess/access/DataAccess.h"
#include "kernel/geoaccess/access/GcdDataAccess.h"
#include "kernel/geoaccess/access/GeoAccessSource.h"
#include "kernel/geoaccess/cursors/LineTracer.h"
#include "kernel/geoaccess/gcd/LineRecordMarks.h"
#include "kernel/geoaccess/records/Lv1TileBlock.h"
#include "kernel/geoaccess/tiles/TileWalk.h"

#include <algorithm>
#include <set>

namespace {

// FindByEndpoints returns this for a tile that was read but holds no such line, apart from the
// geoerr codes for a tile that could not be bound.
constexpr int32_t kNoMatch = -1;
constexpr int32_t kLineSection = 1;
// Positions handed to the reader's GetLinkByte by the byte getters at the end of the file.
constexpr int32_t kLinkByte42 = 42;
constexpr int32_t kLinkByte43 = 43;
constexpr int32_t kParityByte = 44;
constexpr int32_t kSideByte = 45;

// The low half of a record handle; the index in the high half is dropped.
uint32_t TileOf(uint64_t handle) {
    return static_cast<uint32_t>(handle & 0xFFFFFFFFu);
}

// Packs a reference in the layout of a record handle: slot 3, column 2, row 5 gives
// 0x0000000300020005. The 16-bit casts matter for negative values: without them a row of -1 would
// sign-extend and overwrite the column and the slot.
uint64_t IdOf(const tilerecord::RecordReference& reference) {
    return uint64_t{reference.slot} << 32 |
           uint32_t{static_cast<uint16_t>(reference.column)} << 16 |
           static_cast<uint16_t>(reference.row);
}

// Whether the tile table of either file of the source says that it lacks the tile. Only a table
// that answers without a read error counts: a failed read may pass.
bool TablesLack(GeoAccessSource& source, uint32_t tile) {
    TileSetBase& lines = source.GetDataAccess()->GetTileSet();
    const int32_t at = lines.FindTile(tile);
    TileEntry entry;
    // A negative position is a failed search and proves nothing. The end position is tested before
    // ReadEntry because no entry stands there; any other position proves absence only when its
    // entry reads well and carries another tile number.
    if (at >= 0 &&
        (at == lines.EndPosition() || (lines.ReadEntry(at, entry) == 0 && entry.tile != tile))) {
        return true;
    }
    GcdTileSetImpl* numbers = source.GetGcdDataAccess()->GetTileSet().Impl();
    GcdHandlePtr handle;
    // The lookup can succeed with a different tile than the one asked, so the number of the tile
    // it found is compared as well.
    return numbers != nullptr && numbers->GetTileByID(handle, tile) == 0 &&
           numbers->GetTileID(handle.get()) != tile;
}

} // namespace

LineRecordCursor::LineRecordCursor(GeoAccessSource* source) : m_pSource(source) {}

LineRecordCursor::~LineRecordCursor() {
    Reset();
}

void LineRecordCursor::SetSource(GeoAccessSource* source) {
    Reset();
    m_pSource = source;
}

// Drops the flags together with the locks, since MoveToRecord takes its shortcuts on their word.
// The handle and both walks stay as they are, so a walk can go on afterwards.
void LineRecordCursor::Unlock() {
    m_bBound = false;
    m_bOnRecord = false;
    if (m_lv1Lock.IsLocked()) {
        m_lv1Lock.Unlock();
    }
    m_gcd.Unlock();
}

// The locks go first, then the walks and the reader that used them. Dropping the reader here makes
// Readers build a new one, which a change of source needs.
int32_t LineRecordCursor::Reset() {
    Unlock();
    m_gcd.Release();
    m_pLv1Walk.reset();
    m_pReader.reset();
    m_handle = kNone;
    return 0;
}

// The null and open tests come before Access, whose own code is passed on; callers may use both
// data accesses without further tests once this returns 0.
int32_t LineRecordCursor::Check() {
    if (m_pSource == nullptr || m_pSource->GetDataAccess() == nullptr ||
        !m_pSource->GetDataAccess()->Frame().IsOpen() || m_pSource->GetGcdDataAccess() == nullptr ||
        !m_pSource->GetGcdDataAccess()->IsOpen()) {
        return geoerr::NotOpen;
    }
    return m_pSource->Access();
}

CGcdLineReader* LineRecordCursor::Current(int32_t& result) {
    result = Check();
    if (result != 0) {
        return nullptr;
    }
    // The two tests cover a cursor that never moved, one whose walk ended and one that was reset.
    if (m_handle == kNone || !m_pReader) {
        result = geoerr::EndOfData;
        return nullptr;
    }
    return m_pReader.get();
}

// Also true when the source cannot be used, so a loop on this alone does not tell the end of the
// data from an error; the code of the last move does.
bool LineRecordCursor::IsAtEnd() {
    return Check() != 0 || m_handle == kNone;
}

// Made once and kept from tile to tile until Reset. The geocoding reader takes ownership of the
// line reader, which BindTile reaches again through LineReader().
int32_t LineRecordCursor::Readers() {
    if (m_pReader) {
        return 0;
    }
    std::unique_ptr<CLineReader> lines = m_pSource->GetDataAccess()->CreateLineReader();
    if (!lines) {
        return geoerr::NotOpen;
    }
    m_pReader = m_pSource->GetGcdDataAccess()->CreateGcdLineReader(std::move(lines));
    return m_pReader ? 0 : geoerr::NotOpen;
}

// Needs m_gcd to stand on the tile already, because the lock below takes whatever tile that walk
// is on; StartWalk on the single tile or the equal numbers in ContinueWalk see to that. An early
// return can leave the line bytes locked until the next Unlock, but m_bBound stays false.
int32_t LineRecordCursor::BindTile(uint32_t tile, bool first) {
    Unlock();
    m_nTile = tile;
    TileSetBase& tiles = m_pSource->GetDataAccess()->GetTileSet();
    const uint8_t* block = nullptr;
    const uint8_t* blockEnd = nullptr;
    int32_t result = 0;
    if (m_pLv1Walk && m_pLv1Walk->Tile() == tile && m_pLv1Walk->Position() >= 0) {
        // The walk stands on the tile: its position in the table is the tile's.
        result = tiles.LockTileData(m_pLv1Walk->Position(), m_lv1Lock, block, blockEnd);
    } else {
        // No usable walk position, so the tile is looked up by number. The lock is kept in the
        // member, as the handle ends with this branch while the reader goes on using the bytes.
        TileHandle handle(&tiles, tile);
        result = handle.LockData(m_lv1Lock, block, blockEnd);
    }
    if (result != 0) {
        return result;
    }
    Lv1TileRanges ranges;
    result = SplitLv1TileBlock(block, blockEnd, ranges);
    if (result != 0) {
        return result;
    }
    const uint8_t* numbers = nullptr;
    const uint8_t* numbersEnd = nullptr;
    result = m_gcd.Lock(kLineSection, numbers, numbersEnd);
    if (result != 0) {
        return result;
    }
    // MoveToRecord passes both lengths to the marks when it asks how many of them apply to this
    // tile.
    m_lineBytes = static_cast<size_t>(ranges.linesEnd - ranges.lines);
    m_numberBytes = static_cast<size_t>(numbersEnd - numbers);
    // A version 0 reader leaves its line reader's binding to the caller; the later versions
    // bind it again to the same lines.
    m_pReader->LineReader().SetTileData(ranges.lines, ranges.linesEnd);
    result = m_pReader->SetTileData(ranges.lines, ranges.linesEnd, numbers, numbersEnd,
                                    static_cast<int16_t>(tile >> 16),
                                    static_cast<int16_t>(tile & 0xFFFF));
    // Bytes the reader refused leave the cursor unbound: the next move binds the tile again.
    m_bBound = result == 0;
    // A failing MoveFirst, as on a tile without records, is returned but leaves the tile bound:
    // the bytes were accepted, there is just no record to stand on.
    if (result == 0 && first) {
        result = m_pReader->MoveFirst();
    }
    return result;
}

// NoSuchTile means that one file has no tile at all in the rectangle. When both have some but none
// in common, this succeeds and ContinueWalk reports the end instead.
int32_t LineRecordCursor::StartWalk(uint16_t left, uint16_t top, uint16_t right, uint16_t bottom) {
    Unlock();
    m_bAlone = false;
    m_gcd.Bind(m_pSource->GetGcdDataAccess()->GetTileSet().Impl());
    m_pLv1Walk = std::make_unique<TileRangeWalk>(&m_pSource->GetDataAccess()->GetTileSet(), left,
                                                 top, right, bottom);
    // Both walks are placed before either result is tested, so neither is left on an earlier
    // rectangle.
    const bool lv1 = m_pLv1Walk->First();
    const bool gcd = m_gcd.First(left, top, right, bottom);
    if (!lv1 || !gcd) {
        m_handle = kNone;
        return geoerr::NoSuchTile;
    }
    return Readers();
}

// A merge of two ascending lists: the walk on the smaller number advances until both agree. With
// line tiles 3, 5, 9 and number tiles 5, 8, 9, tile 3 is passed, 5 is bound, and on the next call
// 8 is passed and 9 bound. Tile number 0 stands for no tile. The caller must have made the reader
// and, after a finished tile, moved both walks off it.
int32_t LineRecordCursor::ContinueWalk() {
    bool lv1 = m_pLv1Walk && m_pLv1Walk->Tile() != 0;
    bool gcd = m_gcd.Tile() != 0;
    while (lv1 && gcd) {
        const uint32_t f = m_pLv1Walk->Tile();
        const uint32_t g = m_gcd.Tile();
        if (f == 0) {
            break;
        }
        if (f < g) {
            lv1 = m_pLv1Walk->Next();
        } else if (g < f) {
            gcd = m_gcd.Next();
        } else {
            // A tile that fails to bind or has no records is skipped, so one bad tile does not end
            // the walk. On success the reader is on record 0, which makes the handle equal to the
            // tile number.
            if (BindTile(f, true) == 0 && !m_pReader->IsEOF()) {
                m_handle = f;
                return 0;
            }
            Unlock();
            lv1 = m_pLv1Walk->Next();
            gcd = m_gcd.Next();
        }
    }
    m_handle = kNone;
    return geoerr::Unknown;
}

// False does not prove that the tile exists: a table that could not be read gives false too, and
// nothing is remembered then.
bool LineRecordCursor::LacksTile(GeoAccessSource* source, uint32_t tile) {
    if (source == nullptr || source->GetDataAccess() == nullptr ||
        !source->GetDataAccess()->Frame().IsOpen() || source->GetGcdDataAccess() == nullptr ||
        !source->GetGcdDataAccess()->IsOpen()) {
        return false;
    }
    LineRecordMarks& marks = source->LineMarks();
    if (marks.Missing(tile)) {
        return true;
    }
    if (!TablesLack(*source, tile)) {
        return false;
    }
    marks.RememberMissing(tile);
    return true;
}

int32_t LineRecordCursor::SelectTileRange(uint16_t left, uint16_t top, uint16_t right,
                                          uint16_t bottom) {
    int32_t result = Check();
    if (result != 0) {
        return result;
    }
    result = StartWalk(left, top, right, bottom);
    return result != 0 ? result : ContinueWalk();
}

int32_t LineRecordCursor::MoveNext() {
    int32_t result = 0;
    CGcdLineReader* reader = Current(result);
    if (reader == nullptr) {
        return result;
    }
    // Only the index half of the handle grows, in step with the reader, so m_bOnRecord stays true
    // where MoveToRecord had set it. Any non-zero code is taken as the end of the tile.
    if (reader->MoveNext() == 0) {
        m_handle += uint64_t{1} << 32;
        return 0;
    }
    Unlock();
    // Both walks leave the finished tile, or ContinueWalk would bind it again from its first
    // record. After MoveToRecord the walks cover one tile, so this ends with geoerr::Unknown and
    // no handle.
    if (m_pLv1Walk) {
        m_pLv1Walk->Next();
    }
    m_gcd.Next();
    return ContinueWalk();
}

int32_t LineRecordCursor::MoveToRecord(uint32_t tile, uint32_t index) {
    int32_t result = Check();
    if (result != 0) {
        return result;
    }
    // A tile bound during a wider walk does not qualify: MoveNext would then run on into that
    // walk's next tile instead of ending after this one.
    const bool onTile = m_bBound && m_bAlone && m_nTile == tile && m_pReader;
    // The record the cursor stands on, when it is one of this tile at or before the one asked.
    const auto here = static_cast<uint32_t>(m_handle >> 32);
    const bool fromHere = onTile && m_bOnRecord && here <= index;
    m_bOnRecord = false;
    m_handle = uint64_t{index} << 32 | tile;
    LineRecordMarks& marks = m_pSource->LineMarks();
    if (!onTile) {
        if (marks.Missing(tile)) {
            // Where the walk over the tile found nothing before: as that walk leaves the cursor.
            Unlock();
            m_bAlone = false;
            m_pLv1Walk.reset();
            m_handle = kNone;
            return geoerr::NoSuchTile;
        }
        const auto column = static_cast<uint16_t>(tile >> 16);
        const auto row = static_cast<uint16_t>(tile & 0xFFFF);
        result = StartWalk(column, row, column, row);
        if (result != 0) {
            // The walk's failure can also come from a read error, so the tables must confirm the
            // absence before it is remembered for good.
            if (result == geoerr::NoSuchTile && TablesLack(*m_pSource, tile)) {
                marks.RememberMissing(tile);
            }
            return result;
        }
        // Set after StartWalk, which clears it, and before BindTile, so that a tile bound without
        // records still counts as held for the next call.
        m_bAlone = true;
        m_handle = uint64_t{index} << 32 | tile;
        result = BindTile(tile, true);
        if (result != 0) {
            return result;
        }
    }
    // From the nearest of: the record the cursor stands on, the last mark at or before the record
    // (LineRecordMarks.h), the tile's first record; leaving marks on the way.
    constexpr uint32_t kStride = LineRecordMarks::kStride;
    // Mark n stands for record (n + 1) x kStride. If the stride were 10, with index 37 and two
    // marks kept, known is min(3, 2) = 2 and marked is 20; mark 1 is restored, 17 steps follow,
    // and passing record 30 leaves mark 2. The count is asked only now because it needs the
    // lengths of the bound tile.
    const size_t known =
        std::min<size_t>(index / kStride, marks.Count(tile, m_lineBytes, m_numberBytes));
    const auto marked = static_cast<uint32_t>(known) * kStride;
    uint32_t at = 0;
    // Staying put wins when it is no further away than the mark. In the example above, a cursor on
    // record 25 takes 12 steps instead of 17; one already on the index takes none.
    if (fromHere && here >= marked) {
        at = here;
    } else if (known > 0) {
        const GcdLineMark* mark = marks.Find(tile, known - 1);
        if (mark != nullptr && m_pReader->RestoreMark(*mark) == 0) {
            at = marked;
        } else {
            // A mark that is gone or refused discredits the whole set. The tile is bound afresh
            // and, with at still 0, stepped from its first record, which lays the marks again.
            marks.Clear();
            result = BindTile(tile, true);
        }
    } else if (onTile) {
        // Still on the tile alone, its bytes locked: from its first record, as a new walk over
        // it would start.
        result = m_pReader->MoveFirst();
    }
    // A tile newly bound without a mark needs no branch above, since BindTile has put the reader
    // on record 0. An index past the last record ends the loop with the reader's code.
    while (result == 0 && at < index) {
        result = m_pReader->MoveNext();
        ++at;
        if (result == 0 && at % kStride == 0) {
            marks.Remember(tile, at / kStride - 1, *m_pReader);
        }
    }
    // After a failed step the reader's place is unknown, so the next call starts from a mark or
    // the first record instead.
    m_bOnRecord = result == 0;
    return result;
}

// Returns the first line whose end points match in either direction, in grid coordinates, and
// leaves the cursor on it. MoveNext can then go on through the rest of the tile.
int32_t LineRecordCursor::FindByEndpoints(uint32_t tile, int32_t x1, int32_t y1, int32_t x2,
                                          int32_t y2) {
    int32_t result = Check();
    if (result != 0) {
        return result;
    }
    const auto column = static_cast<uint16_t>(tile >> 16);
    const auto row = static_cast<uint16_t>(tile & 0xFFFF);
    result = StartWalk(column, row, column, row);
    if (result != 0) {
        return result;
    }
    // Needed before the loop: GetPointCount and GetPoints go through Current, which rejects kNone,
    // and GetPoints takes the tile from the handle.
    m_handle = tile;
    // Bound without moving to the first record, so that a tile that cannot be bound and a tile
    // without records give different codes.
    if (BindTile(tile, false) != 0) {
        m_handle = kNone;
        return geoerr::NoSuchTile;
    }
    if (m_pReader->MoveFirst() != 0) {
        m_handle = kNone;
        return kNoMatch;
    }
    std::vector<int32_t> points;
    for (;;) {
        // Set to 0 on each turn because the code of GetPointCount is not looked at: a failure then
        // counts as a line without points.
        int32_t count = 0;
        GetPointCount(count);
        if (count > 0) {
            points.resize(2 * static_cast<size_t>(count));
            GetPoints(points.data());
            // The index of the last point's x: three points fill six values, so last is 4 and its
            // y is at 5. With a single point last is 0, and both asked ends must be that point.
            const size_t last = points.size() - 2;
            if ((points[0] == x1 && points[1] == y1 && points[last] == x2 &&
                 points[last + 1] == y2) ||
                (points[0] == x2 && points[1] == y2 && points[last] == x1 &&
                 points[last + 1] == y1)) {
                return 0;
            }
        }
        if (m_pReader->MoveNext() != 0) {
            m_handle = kNone;
            return kNoMatch;
        }
        m_handle += uint64_t{1} << 32;
    }
}

// Takes records with the same first position as one street and spreads from the given tile to
// neighbours for as long as tiles contain a match. Part of a street beyond a ring of tiles without
// a match is not reached. It works with cursors of its own, so this one keeps its place, and the
// output is empty when the start record cannot be reached.
bool LineRecordCursor::CollectStreetRecords(uint32_t tile, uint32_t index,
                                            std::vector<uint64_t>& handles) {
    handles.clear();
    LineRecordCursor start(m_pSource);
    if (start.MoveToRecord(tile, index) != 0) {
        return false;
    }
    const int32_t k1 = start.GetFirstPositionX();
    const int32_t k2 = start.GetFirstPositionY();
    std::set<uint32_t> pending = {tile};
    // Tiles queued at any time, done or not; without it neighbouring tiles would queue each other
    // endlessly and handles would repeat.
    std::set<uint32_t> seen = {tile};
    LineRecordCursor walk(m_pSource);
    while (!pending.empty()) {
        // The smallest waiting tile comes first, but a lower neighbour may be queued later, so the
        // handles are grouped by tile and not sorted overall.
        const uint32_t m = *pending.begin();
        pending.erase(pending.begin());
        const auto column = static_cast<uint16_t>(m >> 16);
        const auto row = static_cast<uint16_t>(m & 0xFFFF);
        bool matched = false;
        for (int32_t result = walk.SelectTileRange(column, row, column, row); result == 0;
             result = walk.MoveNext()) {
            if (walk.GetFirstPositionX() == k1 && walk.GetFirstPositionY() == k2) {
                handles.push_back(walk.GetHandle());
                matched = true;
            }
        }
        if (!matched) {
            continue;
        }
        const int dx[8] = {-1, -1, -1, 0, 1, 1, 1, 0};
        const int dy[8] = {-1, 0, 1, 1, 1, 0, -1, -1};
        for (int i = 0; i < 8; ++i) {
            // The cast wraps within 16 bits: column 0 with -1 gives 65535. It also keeps a row
            // that steps below 0 from spilling into the column half of the tile number.
            const auto c = static_cast<uint16_t>(column + dx[i]);
            const auto r = static_cast<uint16_t>(row + dy[i]);
            const uint32_t neighbour = uint32_t{c} << 16 | r;
            if (seen.insert(neighbour).second) {
                pending.insert(neighbour);
            }
        }
    }
    return !handles.empty();
}

int32_t LineRecordCursor::GetPointCount(int32_t& count) {
    int32_t result = 0;
    CGcdLineReader* reader = Current(result);
    if (reader != nullptr) {
        count = reader->GetPointCount();
    }
    return result;
}

// The caller provides two bytes per point, x then y. Each value is cut to its low byte, the offset
// within the tile.
int32_t LineRecordCursor::GetPointOffsets(uint8_t* offsets) {
    int32_t result = 0;
    CGcdLineReader* reader = Current(result);
    if (reader != nullptr) {
        const int32_t* points = reader->GetPoints();
        for (int32_t i = 0; points != nullptr && i < 2 * reader->GetPointCount(); ++i) {
            offsets[i] = static_cast<uint8_t>(points[i]);
        }
    }
    return result;
}

int32_t LineRecordCursor::GetPoints(int32_t* out) {
    int32_t result = 0;
    CGcdLineReader* reader = Current(result);
    if (reader != nullptr) {
        const int32_t* points = reader->GetPoints();
        const uint32_t tile = TileOf(m_handle);
        // Signed here, unlike in the walks, so tiles with the high bit set lie on the negative
        // side. Column 2 with offset 10 gives 2 x 254 + 10 = 518; column 0xFFFF is -1 and gives
        // -244.
        const auto column = static_cast<int16_t>(tile >> 16);
        const auto row = static_cast<int16_t>(tile & 0xFFFF);
        for (int32_t i = 0; points != nullptr && i < reader->GetPointCount(); ++i) {
            out[ptrdiff_t{2} * i] =
                tilerecord::GridCoordinate(column, static_cast<uint8_t>(points[ptrdiff_t{2} * i]));
            out[2 * i + 1] =
                tilerecord::GridCoordinate(row, static_cast<uint8_t>(points[2 * i + 1]));
        }
    }
    return result;
}

// Callers go through Current first, as the reader is used here without a test. A line lacking
// either end node counts as a failed trace, which sends them back to the line's own points.
int32_t LineRecordCursor::Trace(std::vector<int32_t>& coordinates) {
    XYNOffset start;
    XYNOffset end;
    if (m_pReader->GetStartNode(start) != 0 || m_pReader->GetEndNode(end) != 0) {
        return -1;
    }
    return TraceLine(*m_pSource->GetDataAccess(), TileOf(m_handle), start, end, coordinates);
}

int32_t LineRecordCursor::GetTracedPointCount(int32_t& count) {
    int32_t result = 0;
    if (Current(result) == nullptr) {
        return result;
    }
    std::vector<int32_t> coordinates;
    if (Trace(coordinates) != 0) {
        return GetPointCount(count);
    }
    // The coordinates are a flat run of x and y, so ten values are five points.
    count = static_cast<int32_t>(coordinates.size() / 2);
    return 0;
}

// Traces again instead of reusing the run made for the count. The caller's buffer must hold two
// values for each point that GetTracedPointCount gave for the same record.
int32_t LineRecordCursor::GetTracedPoints(int32_t* points) {
    int32_t result = 0;
    if (Current(result) == nullptr) {
        return result;
    }
    std::vector<int32_t> coordinates;
    if (Trace(coordinates) != 0) {
        return GetPoints(points);
    }
    std::copy(coordinates.begin(), coordinates.end(), points);
    return 0;
}

int32_t LineRecordCursor::GetName(int16_t language, Utf8String& text, int32_t* found) {
    int32_t result = 0;
    CGcdLineReader* reader = Current(result);
    if (reader == nullptr) {
        return result;
    }
    int32_t languageOut = 0;
    result = reader->GetStreetName(language, text, languageOut);
    // The language is written only when a name was found; otherwise the caller's value stays as it
    // was.
    if (result == 0 && found != nullptr) {
        *found = languageOut;
    }
    return result;
}

int32_t LineRecordCursor::GetNameByIndex(int16_t index, Utf8String& text, int32_t* found) {
    int32_t result = 0;
    CGcdLineReader* reader = Current(result);
    if (reader == nullptr) {
        return result;
    }
    int32_t languageOut = 0;
    result = reader->GetStreetNameByIndex(index, text, languageOut);
    // NoLanguageInfo also fills in the language, yet is still returned, so a caller that accepts
    // only 0 treats it as a failure.
    if ((result == 0 || result == geoerr::NoLanguageInfo) && found != nullptr) {
        *found = languageOut;
    }
    return result;
}

int32_t LineRecordCursor::GetParentRecord(uint64_t& id) {
    int32_t result = 0;
    CGcdLineReader* reader = Current(result);
    if (reader != nullptr) {
        id = IdOf(reader->GetFirstReference());
    }
    return result;
}

int32_t LineRecordCursor::GetSecondRecord(uint64_t& id) {
    int32_t result = 0;
    CGcdLineReader* reader = Current(result);
    if (reader != nullptr) {
        const tilerecord::RecordReference& second = reader->GetSecondReference();
        // Column 0 and row 0 mean that there is no second record, whatever the slot: slot 7 there
        // gives id 0, not 7 << 32.
        id = second.column == 0 && second.row == 0 ? 0 : IdOf(second);
    }
    return result;
}

// These getters return the value itself, and the error code takes the same place when there is no
// current record. A caller therefore has to know from the last move that the cursor stands on one.
#define VALUE_GETTER(Name, Call)                                                                   \
    int32_t LineRecordCursor::Name() {                                                             \
        int32_t result = 0;                                                                        \
        CGcdLineReader* reader = Current(result);                                                  \
        return reader != nullptr ? reader->Call() : result;                                        \
    }
// This value and the next form the pair by which CollectStreetRecords recognises records of one
// street.
VALUE_GETTER(GetFirstPositionX, GetFirstGridX)
VALUE_GETTER(GetFirstPositionY, GetFirstGridY)
VALUE_GETTER(GetSecondPositionX, GetSecondGridX)
VALUE_GETTER(GetSecondPositionY, GetSecondGridY)
VALUE_GETTER(GetEntryPositionX, GetEntryGridX)
VALUE_GETTER(GetEntryPositionY, GetEntryGridY)
#undef VALUE_GETTER

#define TEXT_GETTER(Name, Call)                                                                    \
    int32_t LineRecordCursor::Name(Utf8String& text) {                                             \
        int32_t result = 0;                                                                        \
        CGcdLineReader* reader = Current(result);                                                  \
        return reader != nullptr ? reader->Call(text) : result;                                    \
    }
TEXT_GETTER(GetPostcode, GetPostcode)
TEXT_GETTER(GetFirstHouseNumber, GetFirstHouseNumber)
TEXT_GETTER(GetLastHouseNumber, GetLastHouseNumber)
#undef TEXT_GETTER

#define BYTE_GETTER(Name, At)                                                                      \
    int32_t LineRecordCursor::Name(uint8_t& value) {                                               \
        int32_t result = 0;                                                                        \
        CGcdLineReader* reader = Current(result);                                                  \
        return reader != nullptr ? reader->GetLinkByte(At, value) : result;                        \
    }
BYTE_GETTER(GetLinkByte42, kLinkByte42)
BYTE_GETTER(GetLinkByte43, kLinkByte43)
BYTE_GETTER(GetParityCode, kParityByte)
BYTE_GETTER(GetSide, kSideByte)
#undef BYTE_GETTER
