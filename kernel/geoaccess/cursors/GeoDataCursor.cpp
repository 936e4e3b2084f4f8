/*
 * Reads the records of one tile by holding three things that depend on each other: access to the
 * data object, the lock on the tile's bytes and a reader over those bytes. They are taken in that
 * order and given back in reverse. The three positioning methods run the whole sequence through
 * one template, which splits the locked block into record ranges and hands the reader the range of
 * its kind.
 */
#include "kernel/geoaccess/cursors/GeoDataCursor.h"
#include "kernel/geoaccess/GeoAccessError.h"

#include "kernel/geoaccess/UniqueEdge.h"
#include "kernel/geoaccess/access/DataAccess.h"
#include "kernel/geoaccess/access/DataAccessBase.h"
#include "kernel/geoaccess/records/LineReader.h"
#include "kernel/geoaccess/records/Lv1TileBlock.h"

#include <memory>
#include <utility>

namespace {} // namespace

GeoDataCursor::~GeoDataCursor() {
    Close();
}

int32_t GeoDataCursor::Set(CDataAccessBase* access, TileSetBase* table) {
    Close();
    if (access == nullptr || table == nullptr) {
        return geoerr::NotOpen;
    }
    // The members are filled in only after Access succeeds, so a failed Set leaves the cursor
    // closed and Close does not call Unaccess without a matching Access.
    const int32_t result = access->Access();
    if (result != 0) {
        return result;
    }
    m_pAccess = access;
    m_handle = TileHandle(table, 0);
    return 0;
}

int32_t GeoDataCursor::MoveToTile(uint32_t tile) {
    if (m_pAccess == nullptr) {
        return geoerr::NotOpen;
    }
    // The reader works on the locked bytes, so it goes before the lock, and the lock goes before
    // the handle moves to another tile.
    m_reader.reset();
    if (m_lock.Begin() != nullptr) {
        m_lock.Unlock();
    }
    if (!m_handle.MoveToTile(tile)) {
        return geoerr::NoSuchTile;
    }
    return m_lock.Lock();
}

int32_t GeoDataCursor::Close() {
    // The object pointer doubles as the mark of an open cursor, which makes a second Close, such
    // as the destructor's, do nothing.
    if (m_pAccess == nullptr) {
        return 0;
    }
    m_reader.reset();
    m_pPoints = nullptr;
    m_pLines = nullptr;
    m_pAreas = nullptr;
    if (m_lock.Begin() != nullptr) {
        m_lock.Unlock();
    }
    const int32_t result = m_pAccess->Unaccess();
    m_pAccess = nullptr;
    return result;
}

namespace {

// Which of a tile block's record ranges a reader gets.
enum class Records { Points, Lines, Areas };

template <class Reader>
Reader* Position(GeoDataCursor& cursor, CDataAccess* access, uint32_t tile, Records records,
                 std::unique_ptr<Reader> (CDataAccess::*create)()) {
    cursor.Close();
    if (access == nullptr || cursor.Set(access, &access->GetTileSet()) != 0) {
        return nullptr;
    }
    if (cursor.MoveToTile(tile) != 0) {
        cursor.Close();
        return nullptr;
    }
    std::unique_ptr<Reader> reader = (access->*create)();
    if (!reader) {
        return nullptr;
    }
    Lv1TileRanges ranges;
    SplitLv1TileBlock(cursor.Lock().Begin(), cursor.Lock().End(), ranges);
    switch (records) {
    case Records::Points:
        reader->SetTileData(ranges.points, ranges.pointsEnd);
        break;
    case Records::Lines:
        reader->SetTileData(ranges.lines, ranges.linesEnd);
        break;
    case Records::Areas:
        reader->SetTileData(ranges.areas, ranges.areasEnd);
        break;
    }
    return cursor.SetReader(std::move(reader));
}

} // namespace

CPointReader* GeoDataCursor::PositionPoints(CDataAccess* access, uint32_t tile) {
    CPointReader* reader =
        Position(*this, access, tile, Records::Points, &CDataAccess::CreatePointReader);
    // Stored even when null, so a failed positioning does not leave the pointer of an earlier
    // point reader behind.
    m_pPoints = reader;
    return reader;
}

CLineReader* GeoDataCursor::PositionLines(CDataAccess* access, uint32_t tile) {
    CLineReader* reader =
        Position(*this, access, tile, Records::Lines, &CDataAccess::CreateLineReader);
    m_pLines = reader;
    return reader;
}

CAreaReader* GeoDataCursor::PositionAreas(CDataAccess* access, uint32_t tile) {
    CAreaReader* reader =
        Position(*this, access, tile, Records::Areas, &CDataAccess::CreateAreaReader);
    m_pAreas = reader;
    return reader;
}
