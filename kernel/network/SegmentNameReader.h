#pragma once
// Reads the map-data line of a network segment: the ".lv1" map data of the segment's country
// (from the routing map data set it is given) and a line reader bound
// to the line records of the segment's tile. The map data stay in use from Open until Close,
// another country's Open or the destructor; the tile's records stay locked while the reader is
// bound to them.
//
// Open answers 0; geoerr::Unknown when the country has no map data, the map data cannot be
// taken in use, give no line reader or hold no line records for the tile (the reader is then
// closed). FindLine answers the line reader's codes (ReadSegmentLineNames). One query on one
// thread; it must not outlive its set.

#include "kernel/geoaccess/GeoPredicates.h"
#include "kernel/network/LinkerSegmentFilter.h"

#include <cstdint>
#include <memory>
#include <vector>

class CDataAccessBase;
class RtgMapData;
class CLineReader;
class TileHandle;
class TileDataLock;

class SegmentNameReader {
public:
    // Reads the countries of the set (borrowed; null: none, every Open fails).
    explicit SegmentNameReader(const RtgMapData* set);
    ~SegmentNameReader();
    SegmentNameReader(const SegmentNameReader&) = delete;
    SegmentNameReader& operator=(const SegmentNameReader&) = delete;

    // Closes the reader and reads the countries of the set from now on (borrowed; null: none).
    void UseSet(const RtgMapData* set);

    int32_t Open(uint32_t tile, uint16_t countryIndex);
    // The names of the line between the two end-node positions of the open tile, and with
    // shape its points (tile-relative, from the start node on; left empty when the line is
    // not found).
    int32_t FindLine(const SegmentEndPosition& start, const SegmentEndPosition& end,
                     SegmentNameFacts& names, std::vector<qorlib::CPointI>* shape = nullptr);
    // The reader bound to the open tile's line records, or null.
    CLineReader* Reader() const { return m_bBound ? m_reader.get() : nullptr; }
    void Close();

private:
    void Unbind();

    const RtgMapData* m_pSet = nullptr;
    CDataAccessBase* m_pHeld = nullptr; // in use while held; owned by the data access manager
    std::unique_ptr<CLineReader> m_reader;
    std::unique_ptr<TileHandle> m_handle;
    std::unique_ptr<TileDataLock> m_lock; // refers to m_handle
    uint16_t m_nCountry = 0xFFFF;
    uint32_t m_nTile = 0;
    bool m_bBound = false;
};
