#pragma once

#include "kernel/geoaccess/GeoAccessError.h"
// The cursor that the geo search, the street layer, the map view and the renderer keep to
// read the objects of one tile of one data access object: the object (accessed while the
// cursor is set), a handle on the tile, the lock of the tile's data and the record reader
// made for that tile (owned, of any reader kind).
//
// Set: accesses the object and binds the handle to its tile table; the previous object is
// closed first. MoveToTile: finds the tile and locks its data (geoerr::NoSuchTile when the table
// does not hold it). Close: drops the reader, unlocks the data and unaccesses the object (its
// result is the result); without an object nothing happens (0). The destructor closes.
//
// One thread per cursor.

#include "kernel/geoaccess/records/LineReader.h"
#include "kernel/geoaccess/tiles/TileWalk.h"

#include <cstdint>
#include <memory>

class CAreaReader;
class CDataAccess;
class CDataAccessBase;
class CLineReader;
class CPointReader;
struct XYNOffset;

class GeoDataCursor {
public:
    GeoDataCursor() = default;
    ~GeoDataCursor();
    GeoDataCursor(const GeoDataCursor&) = delete;
    GeoDataCursor& operator=(const GeoDataCursor&) = delete;

    int32_t Set(CDataAccessBase* access, TileSetBase* table);
    int32_t MoveToTile(uint32_t tile);
    int32_t Close();

    // The reader of the current tile; the cursor owns it until Close or the next reader.
    template <class Reader> Reader* SetReader(std::unique_ptr<Reader> reader) {
        Reader* raw = reader.get();
        m_reader = std::shared_ptr<void>(std::move(reader));
        return raw;
    }
    bool HasReader() const { return m_reader != nullptr; }

    // Closes the cursor, then (for a non-null object whose table holds the tile) accesses the
    // object, locks the tile and makes the reader of that kind on its records (points from
    // the point offset to the block end, lines up to the point offset, areas from byte 4 to
    // the line offset). The reader, owned by the cursor; null when none was made.
    CPointReader* PositionPoints(CDataAccess* access, uint32_t tile);
    CLineReader* PositionLines(CDataAccess* access, uint32_t tile);
    CAreaReader* PositionAreas(CDataAccess* access, uint32_t tile);
    // The reader made by the last positioning of that kind; null otherwise.
    CPointReader* PointReader() const { return m_reader ? m_pPoints : nullptr; }
    CLineReader* LineReader() const { return m_reader ? m_pLines : nullptr; }
    CAreaReader* AreaReader() const { return m_reader ? m_pAreas : nullptr; }
    CDataAccessBase* DataAccess() const { return m_pAccess; }
    TileHandle& Handle() { return m_handle; }
    TileDataLock& Lock() { return m_lock; }
    // The handle's address (for the positioning code).
    TileHandle* HandleAddress() { return &m_handle; }

private:
    CDataAccessBase* m_pAccess = nullptr; // borrowed, accessed while set
    std::shared_ptr<void> m_reader;       // owned; type-erased so any reader kind fits
    CPointReader* m_pPoints = nullptr;    // the reader above, by kind
    CLineReader* m_pLines = nullptr;
    CAreaReader* m_pAreas = nullptr;
    TileHandle m_handle{nullptr, 0};
    TileDataLock m_lock{m_handle};
};
