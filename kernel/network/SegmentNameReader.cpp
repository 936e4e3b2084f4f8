/*
 * Looks up the names and shape of a segment's line, holding on to one country's map data and one
 * tile's records between queries. Open works at two levels: a new country goes through Close and
 * takes map data and a line reader, while a new tile alone goes through Unbind and swaps the
 * handle and lock. FindLine reads through the bound reader, so it needs a successful Open first.
 */
#include "kernel/network/SegmentNameReader.h"

#include "kernel/geoaccess/GeoAccessError.h"
#include "kernel/geoaccess/access/DataAccess.h"
#include "kernel/geoaccess/records/LineReader.h"
#include "kernel/geoaccess/records/Lv1TileBlock.h"
#include "kernel/geoaccess/tiles/TileWalk.h"
#include "kernel/network/LinkerCandidates.h"
#include "kernel/network/RtgMapData.h"

#include <algorithm>
#include <cstddef>

SegmentNameReader::SegmentNameReader(const RtgMapData* set) : m_pSet(set) {}

SegmentNameReader::~SegmentNameReader() {
    Close();
}

void SegmentNameReader::UseSet(const RtgMapData* set) {
    Close();
    m_pSet = set;
}

void SegmentNameReader::Unbind() {
    m_bBound = false;
    // The lock goes before the handle it refers to.
    m_lock.reset();
    m_handle.reset();
}

void SegmentNameReader::Close() {
    Unbind();
    m_reader.reset();
    ReleaseHeldDataAccess(m_pHeld);
    m_nCountry = 0xFFFF;
    m_nTile = 0;
}

int32_t SegmentNameReader::Open(uint32_t tile, uint16_t countryIndex) {
    // m_nTile outlives Unbind, so the tile number counts only while m_bBound is set.
    if (m_bBound && m_pHeld != nullptr && countryIndex == m_nCountry && tile == m_nTile) {
        return 0;
    }
    if (m_pHeld == nullptr || countryIndex != m_nCountry) {
        Close();
        CDataAccess* mapData = m_pSet != nullptr ? m_pSet->GetMapData(countryIndex) : nullptr;
        if (mapData == nullptr || mapData->Access() != 0) {
            return geoerr::Unknown;
        }
        // Stored only once Access has succeeded, so the Close below has something to release if no
        // reader is made.
        m_pHeld = mapData;
        m_nCountry = countryIndex;
        m_reader = mapData->CreateLineReader();
        if (!m_reader) {
            Close();
            return geoerr::Unknown;
        }
    }
    Unbind();
    auto* mapData = static_cast<CDataAccess*>(m_pHeld);
    m_handle = std::make_unique<TileHandle>(&mapData->GetTileSet(), tile);
    m_lock = std::make_unique<TileDataLock>(*m_handle);
    if (!m_handle->HasEntry() || m_lock->Lock() != 0) {
        // Only the tile is let go; the country's data and reader stay for the next Open.
        Unbind();
        return geoerr::Unknown;
    }
    Lv1TileRanges ranges;
    if (SplitLv1TileBlock(m_lock->Begin(), m_lock->End(), ranges) != 0) {
        Unbind();
        return geoerr::Unknown;
    }
    m_reader->SetTileData(ranges.lines, ranges.linesEnd);
    m_nTile = tile;
    m_bBound = true;
    return 0;
}

int32_t SegmentNameReader::FindLine(const SegmentEndPosition& start, const SegmentEndPosition& end,
                                    SegmentNameFacts& names, std::vector<qorlib::CPointI>* shape) {
    names = SegmentNameFacts();
    if (shape != nullptr) {
        shape->clear();
    }
    if (!m_bBound) {
        return geoerr::Unknown;
    }
    const int32_t result = ReadSegmentLineNames(*m_reader, start, end, names);
    if (shape != nullptr && names.lineFound) {
        const int32_t count = m_reader->GetPointCount();
        const int32_t* points = m_reader->GetPoints();
        for (int32_t i = 0; points != nullptr && i < count; ++i) {
            // Coordinates lie flat as x, y pairs: point 2 is at indexes 4 and 5.
            shape->push_back({points[ptrdiff_t{2} * i], points[ptrdiff_t{2} * i + 1]});
        }
        // A line drawn from the end node towards the start is turned round.
        if (!shape->empty() && !(shape->front().x == start.x && shape->front().y == start.y) &&
            shape->back().x == start.x && shape->back().y == start.y) {
            // With start (5,5), (9,2) (7,4) (5,5) becomes (5,5) (7,4) (9,2); a loop that begins
            // and ends at the start keeps its order.
            std::reverse(shape->begin(), shape->end());
        }
    }
    return result;
}
