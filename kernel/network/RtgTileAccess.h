#pragma once
// Tile access of the road network: taking a country's routing tile set in use, putting a tile
// number on a tile entry, reading a tile's network record or description record, stepping to
// the neighbours that links and link references reach, and the positions of a link's two ends
// in the link's own tile.
//
// Running index: a tile's position in the tile table's entry order; the description vector and
// the tile links are indexed by it. A tile link value holds D- (bits 0-15, running indices
// back to the tile at x - 1) and D+ (bits 16-31, forward to the tile at x + 1); the tiles at
// y - 1 and y + 1 are the neighbouring running indices. Up steps: 1 = x + 1, 2 = x + 1 and
// y + 1, 3 = y + 1; down steps: the same towards x - 1 and y - 1; 0 stays.
//
// Results: 0; geoerr::Unknown (-1000) a tile without description record or a lock that fails;
// geoerr::BadTileData a description record that runs past its section or whose header does not
// fit it; neterr::NoNeighbourTile a step to a tile that does not exist; the tile table's and the
// cache's codes. A damaged record (geoerr::BadTileData, geoerr::BadTileSetFormat) is also noted
// on its file (CRtgDataAccess::NoteDamage), so that the calculation that met it fails. Records stay
// locked in their holder until it is released or destroyed. The routing data are borrowed from
// the data access manager; every reader takes the tile set in use first (RtgTileSetUse).
// Accessors and holders belong to one query on one thread.

#include "kernel/geoaccess/UniqueEdge.h"
#include "kernel/geoaccess/cache/CachePointer.h"

#include <cstdint>

class CRtgDataAccess;
class NetworkTileRecord;

// Takes a country's routing tile set in use for its lifetime (completing the first use) and
// gives it back.
class RtgTileSetUse {
public:
    explicit RtgTileSetUse(CRtgDataAccess* data);
    ~RtgTileSetUse();
    RtgTileSetUse(const RtgTileSetUse&) = delete;
    RtgTileSetUse& operator=(const RtgTileSetUse&) = delete;
    // 0 when taken, else the tile set's code (nothing is then given back).
    int32_t Result() const { return m_nResult; }

    // The plain protocol for holders that keep a country in use beyond one scope.
    static int32_t Access(CRtgDataAccess* data);
    static void Unaccess(CRtgDataAccess* data);

private:
    CRtgDataAccess* m_pData; // borrowed
    int32_t m_nResult;
};

struct TileEntry;
struct TileLookupMemo;

// A tile of a country's routing tile set (the set taken in use by the caller).
class RtgTileAccessor {
public:
    // Stands on the tile numbered n; no entry when n is 0, the data are null or not open, or
    // the table has no tile n. A reader that stands on the same tiles again and again (a node's
    // network and description records, the next node of the tile) passes the memo it keeps for
    // its lookups.
    void Set(CRtgDataAccess* data, uint32_t n, TileLookupMemo* lookups = nullptr);
    CRtgDataAccess* Data() const { return m_pData; }
    bool HasEntry() const { return m_nPosition >= 0; }
    // 0 without an entry.
    uint32_t TileNumber() const { return m_nTile; }
    int32_t RunningIndex() const { return m_nPosition; }
    // False when the neighbour does not exist; the accessor then has no entry.
    bool StepUp(uint8_t code);
    bool StepDown(uint8_t code);
    // The same, with the table entry of the tile stepped to written to `entry` when a step of
    // code 1 to 3 succeeds (the read of its record then need not read the entry again).
    bool StepUp(uint8_t code, TileEntry& entry);
    bool StepDown(uint8_t code, TileEntry& entry);

private:
    bool Step(int64_t index, uint32_t expected, TileEntry& entry);
    int32_t LinkValue(int32_t& value) const;

    CRtgDataAccess* m_pData = nullptr; // borrowed
    int32_t m_nPosition = -1;
    uint32_t m_nTile = 0;
};

// A locked record of one tile: [begin, end) while locked, both null otherwise.
class RtgRecordHolder {
public:
    RtgRecordHolder() = default;
    ~RtgRecordHolder() { Release(); }
    RtgRecordHolder(const RtgRecordHolder&) = delete;
    RtgRecordHolder& operator=(const RtgRecordHolder&) = delete;
    void Release();
    const uint8_t* Begin() const { return m_pBegin; }
    const uint8_t* End() const { return m_pEnd; }
    bool IsLocked() const { return m_pBegin != nullptr; }

private:
    friend struct RtgTileData;
    friend struct RtgTileIterator;
    CachePointer m_pointer;
    const uint8_t* m_pBegin = nullptr;
    const uint8_t* m_pEnd = nullptr;
};

struct RtgTileData {
    // The description record of the tile at a running index: the 4096 bytes from the length
    // prefix on, or exactly the record when it is 4095 bytes or longer.
    static int32_t GetTileRange(CRtgDataAccess& data, CachePointer& pointer, int32_t index,
                                const uint8_t*& begin, const uint8_t*& end);
    // The accessor's network record; the holder is released first.
    static int32_t ReadNetworkRecord(const RtgTileAccessor& accessor, RtgRecordHolder& holder);
    // The same through the accessor's table entry when the caller read it already (null: read
    // here).
    static int32_t ReadNetworkRecordOf(const RtgTileAccessor& accessor, const TileEntry* entry,
                                       RtgRecordHolder& holder);
    static void ReleaseTile(RtgRecordHolder& holder) { holder.Release(); }
};

struct RtgTileIterator {
    // The accessor's description record; the holder is released first.
    static int32_t LoadCurrentTile(const RtgTileAccessor& accessor, RtgRecordHolder& holder);
};

// Notes a damaged record of the accessor's tile on its file (nothing without data).
void NoteDamagedRecord(const RtgTileAccessor& accessor, int32_t code);
// Attaches the holder's network record; one that does not attach is noted as damaged. The
// record's code.
int32_t AttachNetworkRecord(const RtgTileAccessor& accessor, const RtgRecordHolder& holder,
                            NetworkTileRecord& record);

// Copies the accessor into `to`, steps it and reads the tile reached (neterr::NoNeighbourTile
// for a failed step).
int32_t StepUpAndReadDescription(const RtgTileAccessor& from, RtgTileAccessor& to,
                                 RtgRecordHolder& holder, uint8_t code);
int32_t StepDownAndReadNetwork(const RtgTileAccessor& from, RtgTileAccessor& to,
                               RtgRecordHolder& holder, uint8_t code);

// Positions of link ends relative to the link's own tile: an end in the tile at x + 1 has
// x = 254, one at y + 1 has y = 254.
struct XYNOffsetHelper {
    // The position of node `node` of the tile reached by the up step; holder: the description
    // record of the accessor's own tile, or null. A node that cannot be read (no such node, a
    // failed step or read) leaves `out` as the caller set it.
    static void EndPosition(XYNOffset& out, const RtgTileAccessor& accessor, uint16_t node,
                            uint8_t step, const RtgRecordHolder* holder);
    // Both ends of a link of the record. An end numbered 4095 takes its coordinate record; an
    // end without node and without coordinate record keeps the caller's position. 0, or
    // geoerr::NoSuchElement / geoerr::BadTileData for a link the record does not hold.
    static int32_t LinkEndPositions(uint16_t link, const NetworkTileRecord& record,
                                    const RtgTileAccessor& accessor, const RtgRecordHolder* holder,
                                    XYNOffset& endA, XYNOffset& endB);
};

// A 16-bit value of the linker kept between -99 and 2501: below -98 it becomes -99, above
// 2500 it becomes 2501.
class ClampedValue {
public:
    explicit ClampedValue(int32_t value = 0) { Set(value); }
    void Set(int32_t value) {
        m_nValue = static_cast<int16_t>(value < -98 ? -99 : (value > 2500 ? 2501 : value));
    }
    int16_t Get() const { return m_nValue; }

private:
    int16_t m_nValue = 0;
};
