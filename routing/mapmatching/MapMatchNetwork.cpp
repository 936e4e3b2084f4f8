/*
 * Decodes routing tiles into plain link and node structures on first request and keeps them for
 * the life of the object. Tile is the entry to the cache, Find goes through it with a country
 * code, and Decode does the reading. Decode reports no errors: an unreadable tile comes back empty
 * and an unreadable link stays marked invalid, so readers must consult the valid flags. Link and
 * node positions in the vectors equal their numbers in the tile record.
 */
#include "routing/mapmatching/MapMatchNetwork.h"

#include "kernel/network/LinkDescriptions.h"
#include "kernel/network/LinkerSegmentFilter.h"
#include "kernel/network/NetworkTileRecord.h"
#include "kernel/network/RouteDescriptionRecord.h"
#include "kernel/network/RtgMapData.h"
#include "kernel/network/RtgTileAccess.h"
#include "kernel/network/SegmentNameReader.h"

namespace mapmatch {

namespace {

constexpr int kFormOfWayField = 6;
constexpr int kShapeField = 15;
constexpr uint16_t kLinkFlagBit = 0x4000;

// The index is widened before the shift, so country and tile occupy separate halves: country 2
// with tile 0x00050006 gives 0x200050006.
uint64_t CacheKey(uint16_t countryIndex, uint32_t tile) {
    return uint64_t{countryIndex} << 32 | tile;
}

} // namespace

const NetTile& MapMatchNetwork::Tile(uint16_t countryIndex, uint32_t tile) {
    // Counts hits and misses alike; TileCount gives the number decoded.
    ++m_lookups;
    const uint64_t key = CacheKey(countryIndex, tile);
    auto found = m_tiles.find(key);
    if (found == m_tiles.end()) {
        // Empty results are stored too, so an unreadable tile is not read again. The map owns
        // tiles through pointers, so a rehash moves only the pointers and references given out
        // stay valid.
        found = m_tiles.emplace(key, Decode(countryIndex, tile)).first;
    }
    return *found->second;
}

DirectedLink MapMatchNetwork::Find(uint16_t countryCode, uint32_t tile, uint16_t link,
                                   bool reversed) {
    // Keys carry a country code while the cache goes by country index, hence the translation. The
    // data set is used here without a null test, so it must be present.
    const uint16_t country = m_pData->FindCountryIndex(countryCode);
    if (country == RtgMapData::kNoCountry) {
        return {};
    }
    const NetTile& decoded = Tile(country, tile);
    // The bounds test comes first, as it guards the access to valid.
    if (link >= decoded.links.size() || !decoded.valid[link]) {
        return {};
    }
    return {&decoded, link, reversed};
}

bool MapMatchNetwork::IsClosed(const NetLinkData& link, bool reversed, int32_t vehicleType,
                               bool useBlocking) {
    // Only types 0 and 1 have a closure pair; any other type counts as open in both directions.
    if (!useBlocking || vehicleType < 0 || vehicleType > 1) {
        return false;
    }
    const uint8_t pair = link.closure[vehicleType];
    // With pair 2 the forward test 2 & 1 is 0, open, and the backward test 2 & 2 is set, closed.
    return (pair & (reversed ? 2 : 1)) != 0;
}

std::unique_ptr<NetTile> MapMatchNetwork::Decode(uint16_t countryIndex, uint32_t tile) const {
    auto decoded = std::make_unique<NetTile>();
    // Identity is filled in before anything can fail, so even an empty tile says which one it is.
    decoded->countryIndex = countryIndex;
    decoded->countryCode = m_pData->GetCountryCode(countryIndex);
    decoded->tile = tile;
    CRtgDataAccess* data = m_pData->GetRtgData(countryIndex);
    if (data == nullptr) {
        return decoded;
    }
    const RtgTileSetUse use(data);
    if (use.Result() != 0) {
        return decoded;
    }
    RtgTileAccessor accessor;
    accessor.Set(data, tile);
    RtgRecordHolder descriptionHolder;
    RtgRecordHolder networkHolder;
    NetworkTileRecord network;
    RouteDescriptionRecord description;
    // The steps run in this order and stop at the first failure, since each Attach needs the
    // holder loaded just before it. descriptionHolder is used again below for the link ends.
    if (!accessor.HasEntry() ||
        RtgTileIterator::LoadCurrentTile(accessor, descriptionHolder) != 0 ||
        description.Attach(descriptionHolder.Begin(), descriptionHolder.End()) != 0 ||
        RtgTileData::ReadNetworkRecord(accessor, networkHolder) != 0 ||
        network.Attach(networkHolder.Begin(), networkHolder.End()) != 0) {
        return decoded;
    }
    // Undoes TileNumber: column in the high 16 bits, row in the low 16. The origin turns positions
    // within the tile into absolute map units.
    const auto column = static_cast<int32_t>(tile >> 16);
    const auto row = static_cast<int32_t>(tile & 0xFFFF);
    const int32_t originX = column * kTileGridSize;
    const int32_t originY = row * kTileGridSize;

    decoded->nodes.resize(network.NodeCount());
    for (uint16_t node = 0; node < network.NodeCount(); ++node) {
        NetNodeData& entry = decoded->nodes[node];
        NodeLinkList list;
        // A node whose list cannot be read keeps its slot with no references, so later nodes keep
        // their numbers.
        if (network.LinkList(node, list) == 0) {
            for (uint8_t k = 0; k < list.count; ++k) {
                entry.references.push_back(list.Reference(k));
            }
        }
        BannedTurnList banned;
        if (network.BannedTurnsOf(node, banned) == 0 && banned.turns != nullptr) {
            for (uint8_t k = 0; k < banned.count; ++k) {
                // One byte packs both positions: 0x52 means arriving link 2 and leaving link 5 in
                // references, whose order must therefore stay as stored.
                entry.bannedTurns.emplace_back(static_cast<uint8_t>(banned.turns[k] & 0x0F),
                                               static_cast<uint8_t>(banned.turns[k] >> 4));
            }
        }
    }

    SegmentNameReader shapes(m_pData);
    // The shape reader is opened at the first link that needs it. Two flags are kept so that a
    // failed open is not tried again for each further link.
    bool shapesTried = false;
    bool shapesOpen = false;
    decoded->links.resize(network.LinkCount());
    // All links start invalid; one is marked valid only at the end of its pass, so each continue
    // below leaves it out.
    decoded->valid.assign(network.LinkCount(), false);
    for (uint16_t index = 0; index < network.LinkCount(); ++index) {
        NetLink link;
        if (network.Link(index, link) != 0 || link.Refused()) {
            continue;
        }
        XYNOffset endA;
        XYNOffset endB;
        if (XYNOffsetHelper::LinkEndPositions(index, network, accessor, &descriptionHolder, endA,
                                              endB) != 0) {
            continue;
        }
        NetLinkData& out = decoded->links[index];
        out.index = index;
        // An end node may lie in a neighbouring tile, which the link's step selects.
        out.nodeA = {countryIndex, StepTileNumber(tile, link.StepA()), link.NodeA()};
        out.nodeB = {countryIndex, StepTileNumber(tile, link.StepB()), link.NodeB()};
        out.keyA =
            UniqueGeoID(static_cast<int16_t>(decoded->countryCode), tile, endA.x, endA.y, endA.n);
        out.keyB =
            UniqueGeoID(static_cast<int16_t>(decoded->countryCode), tile, endB.x, endB.y, endB.n);
        out.keyA.Normalize();
        out.keyB.Normalize();
        if (network.LinkLength(index, out.length) != 0) {
            continue;
        }
        out.networkClass = link.NetworkClass();
        out.linkFlag = (link.w2 & kLinkFlagBit) != 0 ? 1 : 0;
        // The order must match the vehicle types that IsClosed uses as index.
        out.closure[0] = link.CarBlocking();
        out.closure[1] = link.TruckBlocking();
        RouteDescriptionInfo info;
        const bool described = description.RouteDescriptionOf(index, info) == 0;
        out.formOfWay = described ? info.Field(kFormOfWayField) : 0;
        if (described && info.Field(kShapeField) != 0) {
            if (!shapesTried) {
                shapesTried = true;
                shapesOpen = shapes.Open(tile, countryIndex) == 0;
            }
            std::vector<qorlib::CPointI> line;
            SegmentNameFacts names;
            if (shapesOpen &&
                shapes.FindLine({endA.x, endA.y, endA.n}, {endB.x, endB.y, endB.n}, names, &line) ==
                    0 &&
                line.size() >= 2) {
                for (const qorlib::CPointI& point : line) {
                    out.shape.push_back({originX + point.x, originY + point.y});
                }
            }
        }
        // Also catches a marked shape line that could not be opened, found or had fewer than two
        // points. Thus a valid link has at least two points, in order from first end to second.
        if (out.shape.empty()) {
            out.shape = {{originX + endA.x, originY + endA.y},
                         {originX + endB.x, originY + endB.y}};
        }
        decoded->valid[index] = true;
    }
    return decoded;
}

} // namespace mapmatch
