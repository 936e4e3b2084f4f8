// The street view's attribute collection over a view of 10 x 10 routing tiles: every map edge
// of the view collected in turn, without the segment id, so that each collection finds its
// segment between the edge's ends, reads its information and asks the road-editor layers.
// Each tile holds a 5 x 5 grid of nodes joined by 40 links. items_per_second counts edges.

#include "kernel/geoaccess/access/DataAccessManager.h"
#include "kernel/network/NetAccess.h"
#include "kernel/network/RoadEditorAccess.h"
#include "kernel/network/SegmentAttributeCodes.h"
#include "kernel/network/SegmentAttributeSources.h"
#include "testing/DataAccessTestSupport.h"
#include "testing/ScratchFolder.h"
#include "testing/writers/CommonMetaInfoWriter.h"
#include "testing/writers/NetworkRecordWriter.h"
#include "testing/writers/RtgFileWriter.h"

#include <benchmark/benchmark.h>

#include <stdexcept>

// Times attribute collection for every edge of a generated square of routing tiles. The setup
// builds the tiles in memory, writes them with their metadata as one routing file, opens the
// scratch folder as a data set and reads the segments back through NetAccess to get the edges. The
// timed loop then passes each edge to SegmentAttributeSources, which draws on the opened network
// and on GridLayers, a fake that answers from fixed members. The layer structs are empty because
// the fake needs only objects to point at.
struct RELayerCountry {};
struct RELayerTile {};
struct RELayerTileData {};
struct RELayerSegment {};

namespace {

constexpr uint16_t kCountry = 49;
constexpr int kTiles = 10;
constexpr uint16_t kOrigin = 100;
constexpr int kGrid = 5;

// Numbers the nodes row by row: row 2, column 3 is 2 * 5 + 3 = 13. The description nodes are
// pushed in the same order, so one index fits both records.
uint16_t NodeAt(int row, int column) {
    return static_cast<uint16_t>(row * kGrid + column);
}

std::string Text(const std::vector<uint8_t>& bytes) {
    return {bytes.begin(), bytes.end()};
}

// One tile: the grid's links, row links first, each node referencing its links.
fixtures::RtgTile GridTile(uint32_t number, int column) {
    fixtures::NetworkRecord network;
    fixtures::DescriptionRecord description;
    // All nodes must exist before the loops start, because add also writes to the right and upper
    // neighbours, which the loops have not reached yet.
    network.nodes.resize(kGrid * kGrid);
    for (int r = 0; r < kGrid; ++r) {
        for (int c = 0; c < kGrid; ++c) {
            // Positions run from 20 to 220 in steps of 50 and must fit in a byte; a sixth column
            // or row would give 270 and wrap.
            description.nodes.push_back(
                {static_cast<uint8_t>(20 + 50 * c), static_cast<uint8_t>(20 + 50 * r), 0});
            const auto add = [&](uint16_t a, uint16_t b) {
                // The size before the push is the index of the new link, and both end nodes then
                // refer to it by that number.
                const auto link = static_cast<uint16_t>(network.links.size());
                network.links.push_back({.nodeA = a, .nodeB = b, .speedClass = 2, .length = 50});
                network.nodes[a].references.push_back(fixtures::LinkReference(link));
                network.nodes[b].references.push_back(fixtures::LinkReference(link));
            };
            // Each node links only to its next column and next row, so no link is made twice: 5 *
            // 4 + 4 * 5 = 40 in a tile.
            if (c + 1 < kGrid) {
                add(NodeAt(r, c), NodeAt(r, c + 1));
            }
            if (r + 1 < kGrid) {
                add(NodeAt(r, c), NodeAt(r + 1, c));
            }
        }
    }
    // One entry per link, so this has to wait until the loops have added them all.
    description.routeDescriptions.assign(network.links.size(), 0);
    // The tiles are pushed column by column, ten rows each, so the same row in a neighbouring
    // column lies kTiles entries away. The first column has no tile behind it and the last none
    // ahead, which 0 stands for.
    const uint16_t back = column > 0 ? kTiles : 0;
    const uint16_t forward = column + 1 < kTiles ? kTiles : 0;
    return {number, 0, Text(fixtures::BuildNetworkRecord(network)),
            fixtures::TileLinkValue(back, forward),
            Text(fixtures::BuildDescriptionRecord(description))};
}

// Layers that carry a height limit and a blocking on every segment.
class GridLayers final : public RELayerAccess {
public:
    const RELayerCountry* GetCountry(uint16_t /*code*/) override { return &m_country; }
    const RELayerTile* GetTile(const RELayerCountry* /*country*/, uint32_t /*tile*/) override {
        return &m_tile;
    }
    const RELayerTileData* GetTileData(const RELayerTile* /*tile*/) override { return &m_data; }
    const RELayerSegment* GetSegment(const RELayerTileData* /*data*/, uint16_t /*index*/) override {
        return &m_segment;
    }
    // raw is set for every code; the return value alone tells whether the segment carries the
    // attribute.
    bool GetAttribute(const RELayerSegment* /*segment*/, int32_t code, int32_t& raw) override {
        raw = 0x00030002;
        return code == esacMaxHeightDir || code == esacIsBlocked1;
    }
    uint8_t GetActivity(int32_t /*code*/) const override { return 1; }

private:
    RELayerCountry m_country;
    RELayerTile m_tile;
    RELayerTileData m_data;
    RELayerSegment m_segment;
};

void BM_CollectViewOfTenByTenTiles(benchmark::State& state) {
    ScratchFolder scratch("segment-attribute-bench");
    CDataAccessManager_Impl manager(WideString::FromUtf8(scratch.File("none.ini").c_str()));
    fixtures::RtgFileLayout layout;
    layout.categories = 1;
    for (int x = 0; x < kTiles; ++x) {
        for (int y = 0; y < kTiles; ++y) {
            layout.tiles.push_back(
                GridTile(fixtures::TileNumber(static_cast<uint16_t>(kOrigin + x),
                                              static_cast<uint16_t>(kOrigin + y)),
                         x));
        }
    }
    // Sections 17 and 13 are assigned after the copy, so they replace any entries of the same
    // number that came from the layout.
    std::map<int32_t, Bytes> sections;
    for (auto& [id, bytes] : fixtures::BuildRtgSections(layout)) {
        sections[id] = bytes;
    }
    fixtures::CommonMetaValues meta;
    meta.dataSetId = kCountry;
    meta.left = kOrigin;
    meta.bottom = kOrigin;
    // The bounds include the last tile: 100 + 10 - 1 = 109.
    meta.right = kOrigin + kTiles - 1;
    meta.top = kOrigin + kTiles - 1;
    sections[17] = fixtures::BuildCommonMetaInfo(meta);
    sections[13] = fixtures::BuildRoutingParameters(
        std::vector<fixtures::SpeedRow>(8, {.x1 = 0, .x2 = 7, .s1 = 120, .s2 = 20}));
    if (!WriteSectionFile(*manager.GetFileCache(),
                          WideString::FromUtf8(scratch.File("deu.rtg").c_str()), sections)) {
        throw std::runtime_error("writing the routing file failed");
    }
    RtgMapData set(RtgMapData::modeRoutingOnly);
    if (set.Open(&manager, WideString::FromUtf8(scratch.Path().c_str())) != 0) {
        throw std::runtime_error("opening the routing map data set failed");
    }
    NetAccess net;
    net.SetMapData(&set);
    std::vector<CUniqueEdge> edges;
    for (const fixtures::RtgTile& tile : layout.tiles) {
        // The loop has no count to go by: it asks for indexes until GetSegmentEnds fails. With 40
        // links a tile, 0 to 39 succeed and 40 ends it, which makes 4000 edges for 100 tiles. Any
        // earlier failure would also end the tile, and the edges counter would show the smaller
        // number.
        for (uint16_t index = 0;; ++index) {
            UniqueGeoID a;
            UniqueGeoID b;
            if (net.GetSegmentEnds({kCountry, tile.tile, index}, a, b) != 0) {
                break;
            }
            edges.push_back(MakeEdgeBetweenNodes(a, b));
        }
    }
    GridLayers layers;
    // The sources hold plain pointers to net and layers, so both must live as long as the timed
    // loop runs.
    SegmentAttributeSources sources;
    sources.netAccess = &net;
    sources.layerAccess = &layers;
    SegmentAttributeMap map;
    for (auto _ : state) {
        for (const CUniqueEdge& edge : edges) {
            benchmark::DoNotOptimize(sources.Collect(edge, CUniqueID(), true, map));
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(edges.size()));
    state.counters["edges"] = static_cast<double>(edges.size());
    // The set was opened with the manager, so it is closed while the manager still exists.
    set.Close();
}
BENCHMARK(BM_CollectViewOfTenByTenTiles)->Unit(benchmark::kMillisecond);

} // namespace
