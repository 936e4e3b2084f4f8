#pragma once
// The road editor's lookups of a segment key in the map data (".lv1" lines): whether a tile
// holds a line element between two offsets, in which country of a routing map data set a key
// lies, and the whole road of a snippet across tile borders.
//
// Results: FindSnippet 0 (the edge rewritten to the element's own ends, normalised, with the
// country code) or kNoSnippet (-1021) when the edge names another country or the tile holds no
// such element; GetSnippetChain 0 or the map data's negative code. The map data objects are
// borrowed; each call takes and gives back its own access to them. One thread per data object
// at a time.

#include "kernel/geoaccess/UniqueEdge.h"
#include "roadeditor/core/NetworkChainSearch.h"

#include <cstdint>
#include <vector>

class CDataAccess;
class RtgMapData;

namespace snippeterr {
inline constexpr int32_t kNoSnippet = -1021;
} // namespace snippeterr

int32_t FindSnippet(CUniqueEdge& edge, CDataAccess& mapData, uint16_t countryCode);
// Tries the countries of the set in index order (only the edge's own country unless its code
// is 65535); the first that holds the segment sets the edge's code and both n bytes.
bool ResolveSegmentInMapData(CUniqueEdge& edge, const RtgMapData& data);
// The edge of a segment id as a route lists it (country code in bits 48-63, the network tile
// in bits 16-47, the link's index in that tile below; bit 63 marks a ferry, which has no edge):
// the snippet between the link's two end nodes, resolved as ResolveSegmentInMapData does.
// False when the id names no link of the set or the link's ends name no snippet.
bool ResolveRouteSegmentInMapData(uint64_t segmentId, const RtgMapData& data, CUniqueEdge& edge);
// The pieces of the line element that holds the snippet, followed across tile borders, each
// normalised, and the index of the least piece.
int32_t GetSnippetChain(const CUniqueEdge& snippet, CDataAccess& mapData,
                        std::vector<CUniqueEdge>& pieces, uint32_t& leastIndex);

// The map-data form of the chain search: the snippet's own country's ".lv1" line road.
class MapDataChainSearch : public EdgeChainSearch {
public:
    explicit MapDataChainSearch(const RtgMapData* data) : m_data(data) {}
    int32_t Search(const CUniqueEdge& snippet, std::vector<CUniqueEdge>& edges,
                   uint32_t& leastIndex, std::vector<std::pair<int32_t, int32_t>>* points) override;

private:
    const RtgMapData* m_data; // borrowed
};
