#pragma once

#include "kernel/geoaccess/GeoAccessError.h"
// The cursor over the street lines of a map data set, bound to a GeoAccessSource: a line
// record joins the line of the ".lv1" tile (geometry, names) and its house-number entries of
// the ".gcd" tile (GcdLineReader.h), read in step. The walk visits the tiles of a rectangle
// that exist in both files, in ascending tile number; one step is one entry of the
// geocoding line reader.
//
// Record handle: (index << 32 | tile number), the index counted from 0 in reading order;
// all bits set is none. Grid coordinates: tile x 254 + offset. MoveToRecord starts from the
// marks the cursors of the source left on the tile (LineRecordMarks.h) and leaves marks where
// it steps past them; a cursor that MoveToRecord left on a tile goes to another record of it
// without finding and locking the tile again, stepping on from its own record when that lies
// before the one asked and after the last mark. A tile that one of the files lacks is kept with
// the marks, and MoveToRecord there fails without looking it up again.
//
// Results: 0; geoerr::NotOpen no source, a file of the source not open or readers that cannot be
// made; geoerr::NoSuchTile a rectangle or tile that one of the files lacks; geoerr::Unknown the end
// of the walk (handle none); geoerr::EndOfData no current record; -1 FindByEndpoints without a
// match; and the readers' codes. The traced geometry comes from the line tracer (LineTracer.h), or
// is the line's own geometry when tracing fails. One thread per cursor; the source outlives the
// cursor.

#include "common/text/Utf8String.h"
#include "kernel/geoaccess/cache/CachePointer.h"
#include "kernel/geoaccess/cursors/GeoRecordCursors.h"

#include <cstdint>
#include <memory>
#include <vector>

class CDataAccess;
class CGcdLineReader;
class GeoAccessSource;
class TileRangeWalk;

class LineRecordCursor {
public:
    static constexpr uint64_t kNone = ~uint64_t{0};

    explicit LineRecordCursor(GeoAccessSource* source);
    ~LineRecordCursor();
    LineRecordCursor(const LineRecordCursor&) = delete;
    LineRecordCursor& operator=(const LineRecordCursor&) = delete;

    // Resets the cursor, then binds it (null unbinds).
    void SetSource(GeoAccessSource* source);
    GeoAccessSource* GetSource() const { return m_pSource; }
    int32_t Reset();
    int32_t SelectTileRange(uint16_t left, uint16_t top, uint16_t right, uint16_t bottom);
    int32_t MoveNext();
    int32_t MoveToRecord(uint32_t tile, uint32_t index);
    bool IsAtEnd();
    int32_t FindByEndpoints(uint32_t tile, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
    // The handles of the records of the street of the given record, over neighbouring tiles.
    bool CollectStreetRecords(uint32_t tile, uint32_t index, std::vector<uint64_t>& handles);
    uint64_t GetHandle() const { return m_handle; }
    // Whether MoveToRecord to any record of the tile must fail with geoerr::NoSuchTile on the
    // source: the marks keep the tile as missing, or a tile table of the open source says one
    // of its files lacks it (the marks keep it from then on). False when the source is not open.
    static bool LacksTile(GeoAccessSource* source, uint32_t tile);

    int32_t GetPointCount(int32_t& count);
    int32_t GetPointOffsets(uint8_t* offsets);
    int32_t GetPoints(int32_t* points);
    int32_t GetTracedPointCount(int32_t& count);
    int32_t GetTracedPoints(int32_t* points);
    int32_t GetName(int16_t language, Utf8String& text, int32_t* found);
    int32_t GetNameByIndex(int16_t index, Utf8String& text, int32_t* found);
    int32_t GetParentRecord(uint64_t& id);
    int32_t GetSecondRecord(uint64_t& id);
    int32_t GetFirstPositionX();
    int32_t GetFirstPositionY();
    int32_t GetSecondPositionX();
    int32_t GetSecondPositionY();
    int32_t GetEntryPositionX();
    int32_t GetEntryPositionY();
    int32_t GetPostcode(Utf8String& text);
    int32_t GetFirstHouseNumber(Utf8String& text);
    int32_t GetLastHouseNumber(Utf8String& text);
    int32_t GetLinkByte42(uint8_t& value);
    int32_t GetLinkByte43(uint8_t& value);
    int32_t GetParityCode(uint8_t& value);
    int32_t GetSide(uint8_t& value);

private:
    int32_t Check();
    // The reader of the current record, or null with the code.
    CGcdLineReader* Current(int32_t& result);
    int32_t Readers();
    int32_t StartWalk(uint16_t left, uint16_t top, uint16_t right, uint16_t bottom);
    int32_t ContinueWalk();
    // Locks the tile in both files and binds the reader: SetTileData's code, then MoveFirst's.
    int32_t BindTile(uint32_t tile, bool first);
    void Unlock();
    // The current line traced through the map data; non-zero when the tracer fails.
    int32_t Trace(std::vector<int32_t>& coordinates);

    GeoAccessSource* m_pSource; // borrowed
    uint64_t m_handle = kNone;
    std::unique_ptr<TileRangeWalk> m_pLv1Walk;
    GcdTileRange m_gcd;
    CachePointer m_lv1Lock;
    std::unique_ptr<CGcdLineReader> m_pReader;
    uint32_t m_nTile = 0;
    // The reader is bound to the locked bytes of m_nTile; the walk is that tile alone (as
    // MoveToRecord starts it).
    bool m_bBound = false;
    bool m_bAlone = false;
    // The reader stands on record m_handle >> 32 of m_nTile, as MoveToRecord or MoveNext left it.
    bool m_bOnRecord = false;
    // The lengths of the bound tile's line and house-number bytes.
    size_t m_lineBytes = 0;
    size_t m_numberBytes = 0;
};
