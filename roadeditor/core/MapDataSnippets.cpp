/*
 * Turns segment keys and route segment ids into edges as the map data holds them, and follows a
 * snippet to its whole road. A route id is reduced to its link's two end nodes, which become an
 * edge with open n bytes; that edge is then tried against the countries of the set, each try being
 * one line search in one tile. The chain search picks the snippet's country and leaves the walk to
 * the expander. Lookups that fail leave the caller's edge as it was.
 */
#include "roadeditor/core/MapDataSnippets.h"

#include "kernel/geoaccess/access/DataAccess.h"
#include "kernel/geoaccess/cursors/GeoDataCursor.h"
#include "kernel/geoaccess/cursors/SuperSegmentExpander.h"
#include "kernel/geoaccess/records/LineReader.h"
#include "kernel/network/NetAccess.h"
#include "kernel/network/RtgMapData.h"

namespace {
int32_t NodeOrAny(uint8_t n) {
    return n == CUniqueEdge::kAnyNode ? -1 : int32_t{n};
}
} // namespace

int32_t FindSnippet(CUniqueEdge& edge, CDataAccess& mapData, uint16_t countryCode) {
    // The data set id is signed, so it is cast back before comparing: code 40000 is stored as
    // -25536 and would otherwise never match.
    if (edge.dataSetId != CUniqueEdge::kAnyDataSet &&
        static_cast<uint16_t>(edge.dataSetId) != countryCode) {
        return snippeterr::kNoSnippet;
    }
    GeoDataCursor cursor;
    CLineReader* reader = cursor.PositionLines(&mapData, edge.tileNumber);
    if (reader == nullptr ||
        reader->FindLine(edge.from.x, edge.from.y, NodeOrAny(edge.from.n), edge.to.x, edge.to.y,
                         NodeOrAny(edge.to.n), false) != 0) {
        cursor.Close();
        return snippeterr::kNoSnippet;
    }
    // The ends are copied out while the cursor is still open, since the reader comes from it. The
    // edge is written only after this last step that can fail.
    XYNOffset first;
    XYNOffset last;
    if (GetLineEndNodes(*reader, first, last) != 0) {
        cursor.Close();
        return snippeterr::kNoSnippet;
    }
    cursor.Close();
    edge.from = first;
    edge.to = last;
    edge.Normalize();
    edge.dataSetId = static_cast<int16_t>(countryCode);
    return 0;
}

bool ResolveSegmentInMapData(CUniqueEdge& edge, const RtgMapData& data) {
    for (uint16_t i = 0; i < data.CountryCount(); ++i) {
        const uint16_t code = data.GetCountryCode(i);
        if (edge.dataSetId != CUniqueEdge::kAnyDataSet &&
            static_cast<uint16_t>(edge.dataSetId) != code) {
            continue;
        }
        CDataAccess* map = data.GetMapData(i);
        if (map == nullptr) {
            continue;
        }
        // The search runs on a copy because FindSnippet rewrites and normalises its edge, while
        // the caller's key has to keep its own direction.
        CUniqueEdge found = edge;
        if (FindSnippet(found, *map, code) == 0) {
            edge.dataSetId = static_cast<int16_t>(code);
            // The n bytes as the map data has them, at the ends the key names.
            if (found.from.x == edge.from.x && found.from.y == edge.from.y) {
                edge.from.n = found.from.n;
                edge.to.n = found.to.n;
            } else {
                edge.from.n = found.to.n;
                edge.to.n = found.from.n;
            }
            return true;
        }
    }
    return false;
}

bool ResolveRouteSegmentInMapData(uint64_t segmentId, const RtgMapData& data, CUniqueEdge& edge) {
    if ((segmentId >> 63U) != 0) {
        return false;
    }
    // For example 0x0031000004D20007 splits into country 49, tile 1234 and link 7. With bit 63
    // clear the code is at most 32767, so it can't be taken for the any-country value 65535.
    const CUniqueID link(static_cast<uint16_t>(segmentId >> 48U),
                         static_cast<uint32_t>((segmentId >> 16U) & 0xFFFFFFFFU),
                         static_cast<uint16_t>(segmentId & 0xFFFFU));
    if (data.FindCountryIndex(link.code) == RtgMapData::kNoCountry) {
        return false;
    }
    NetAccess network;
    network.SetMapData(&data);
    UniqueGeoID a;
    UniqueGeoID b;
    if (network.GetSegmentEnds(link, a, b) != 0) {
        return false;
    }
    // The ends carry the country code in their level field.
    CUniqueEdge found = MakeEdgeBetweenNodes(a, b);
    found.dataSetId = static_cast<int16_t>(link.code);
    // Left as they are, the country codes would be searched for as n bytes; as wildcards they
    // match, and the resolving call fills in the real ones.
    found.from.n = CUniqueEdge::kAnyNode;
    found.to.n = CUniqueEdge::kAnyNode;
    if (!ResolveSegmentInMapData(found, data)) {
        return false;
    }
    edge = found;
    return true;
}

int32_t GetSnippetChain(const CUniqueEdge& snippet, CDataAccess& mapData,
                        std::vector<CUniqueEdge>& pieces, uint32_t& leastIndex) {
    SuperSegmentExpander expander;
    expander.SetDataAccess(&mapData);
    int32_t first = 0;
    // Earlier contents are lost even when the expansion fails, whereas leastIndex is set only on
    // success.
    pieces.clear();
    const int32_t result = expander.Expand(snippet, pieces, first, nullptr);
    if (result != 0) {
        return result;
    }
    if (pieces.empty()) {
        return snippeterr::kNoSnippet;
    }
    leastIndex = static_cast<uint32_t>(first);
    return 0;
}

int32_t MapDataChainSearch::Search(const CUniqueEdge& snippet, std::vector<CUniqueEdge>& edges,
                                   uint32_t& leastIndex,
                                   std::vector<std::pair<int32_t, int32_t>>* /*points*/) {
    if (m_data == nullptr) {
        return snippeterr::kNoSnippet;
    }
    CDataAccess* map = m_data->FindMapDataByCountry(static_cast<uint16_t>(snippet.dataSetId));
    if (map == nullptr) {
        return snippeterr::kNoSnippet;
    }
    return GetSnippetChain(snippet, *map, edges, leastIndex);
}
