#include "roadeditor/core/NetworkChainSearch.h"

#include "kernel/network/NetworkTileRecord.h"
#include "kernel/network/RouteDescriptionRecord.h"
#include "kernel/network/RtgMapData.h"
#include "kernel/network/RtgTileAccess.h"

#include <deque>
#include <memory>
#include <unordered_set>

namespace {

constexpr uint8_t kPassThroughClass = 15;
constexpr uint8_t kNodeClassMask = 0x0F;
constexpr uint16_t kLinkIndexMask = 0x3FFF;
constexpr int kReferenceCodeShift = 14;

// One tile of the walk: the cursor on it, its locked network and description records.
struct TileView {
    RtgTileAccessor cursor;
    RtgRecordHolder networkHolder;
    RtgRecordHolder descriptionHolder;
    NetworkTileRecord network;
    RouteDescriptionRecord description;

    // Reads both records of the cursor's tile; a read that returns no data is tried once more.
    bool Load() {
        if (!cursor.HasEntry()) {
            return false;
        }
        const auto read = [this](auto reader, RtgRecordHolder& holder) {
            return reader(cursor, holder) == 0 || reader(cursor, holder) == 0;
        };
        return read(RtgTileData::ReadNetworkRecord, networkHolder) &&
               read(RtgTileIterator::LoadCurrentTile, descriptionHolder) &&
               network.Attach(networkHolder.Begin(), networkHolder.End()) == 0 &&
               description.Attach(descriptionHolder.Begin(), descriptionHolder.End()) == 0;
    }
    // The first node index whose offset is `offset`.
    bool FindNode(const XYNOffset& offset, uint16_t& index) const {
        for (uint16_t k = 0; k < description.NodeCount(); ++k) {
            XYNOffset position;
            if (description.NodePosition(k, position) == 0 && position == offset) {
                index = k;
                return true;
            }
        }
        return false;
    }
};

UniqueGeoID NodeOf(uint16_t country, const TileView& view, uint16_t index, bool& ok) {
    XYNOffset position;
    ok = view.description.NodePosition(index, position) == 0;
    return UniqueGeoID(static_cast<int16_t>(country), view.cursor.TileNumber(), position.x,
                       position.y, position.n);
}

} // namespace

int32_t NetworkChainSearch::Search(const CUniqueEdge& snippet, std::vector<CUniqueEdge>& edges,
                                   uint32_t& leastIndex,
                                   std::vector<std::pair<int32_t, int32_t>>* /*points*/) {
    const auto country = static_cast<uint16_t>(snippet.dataSetId);
    UniqueGeoID ends[2] = {UniqueGeoID(snippet.dataSetId, snippet.tileNumber, snippet.from.x,
                                       snippet.from.y, snippet.from.n),
                           UniqueGeoID(snippet.dataSetId, snippet.tileNumber, snippet.to.x,
                                       snippet.to.y, snippet.to.n)};
    int32_t codes[2] = {0, 0};
    ends[0].Normalize(&codes[0]);
    ends[1].Normalize(&codes[1]);

    CRtgDataAccess* data = m_data != nullptr ? m_data->FindRtgDataByCountry(country) : nullptr;
    if (data == nullptr) {
        return chainsearch::kNoSuchNode;
    }
    const RtgTileSetUse use(data);
    if (use.Result() != 0) {
        return chainsearch::kNoSuchNode;
    }

    // The two end points as nodes of their tiles.
    uint16_t indexes[2] = {0, 0};
    for (int e = 0; e < 2; ++e) {
        TileView view;
        view.cursor.Set(data, ends[e].tileNumber);
        if (!view.Load() || !view.FindNode(ends[e].offset, indexes[e])) {
            return chainsearch::kNoSuchNode;
        }
    }

    // The link of the snippet's tile that joins them, forward or reversed.
    TileView own;
    own.cursor.Set(data, snippet.tileNumber);
    if (!own.Load()) {
        return chainsearch::kNoSuchNode;
    }
    uint16_t joining = own.network.LinkCount();
    bool reversed = false;
    for (uint16_t l = 0; l < own.network.LinkCount(); ++l) {
        NetLink link;
        if (own.network.Link(l, link) != 0) {
            continue;
        }
        const auto matches = [&](int a, int b) {
            return link.NodeA() == indexes[a] && link.NodeB() == indexes[b] &&
                   link.StepA() == codes[a] && link.StepB() == codes[b];
        };
        if (matches(0, 1)) {
            joining = l;
            break;
        }
        if (matches(1, 0)) {
            joining = l;
            reversed = true;
            break;
        }
    }
    std::deque<CUniqueEdge> chain;
    chain.push_back(reversed ? MakeEdgeBetweenNodes(ends[1], ends[0])
                             : MakeEdgeBetweenNodes(ends[0], ends[1]));
    // The links taken so far, by tile and link number. Sound data lead a walk only to the
    // junctions that end it or round a ring back to the snippet; link references that do not
    // match their links can send it back and forth between two pass-through nodes for ever. A
    // walk ends where it would take a link a second time, so every link is in the chain once.
    std::unordered_set<uint64_t> taken;
    const auto take = [&taken](uint32_t tile, uint16_t link) {
        return taken.insert(uint64_t{tile} << 16 | link).second;
    };
    take(snippet.tileNumber, joining);

    // Pass 0 prepends (new node, previous node), pass 1 appends (previous node, new node), so
    // the chain reads in the direction of its first edge. The pass numbered by the reversed
    // mark starts at the first end.
    bool closed = false;
    for (int pass = 0; pass < 2 && !closed; ++pass) {
        const int start = pass == (reversed ? 1 : 0) ? 0 : 1;
        const int other = 1 - start;
        auto view = std::make_unique<TileView>();
        view->cursor.Set(data, snippet.tileNumber);
        if (!view->cursor.StepUp(static_cast<uint8_t>(codes[start])) || !view->Load()) {
            continue;
        }
        UniqueGeoID current = ends[start];
        uint16_t currentIndex = indexes[start];
        uint16_t arrivingLink = joining;
        auto arrivingCode = static_cast<uint8_t>(codes[start]);
        for (;;) {
            uint8_t nodeClass = 0;
            if (view->network.Node(currentIndex, nodeClass) != 0 ||
                (nodeClass & kNodeClassMask) != kPassThroughClass) {
                break;
            }
            NodeLinkList references;
            if (view->network.LinkList(currentIndex, references) != 0 || references.count != 2) {
                break;
            }
            uint16_t reference = references.Reference(0);
            if ((reference & kLinkIndexMask) == arrivingLink &&
                reference >> kReferenceCodeShift == arrivingCode) {
                reference = references.Reference(1);
            }
            const auto linkIndex = static_cast<uint16_t>(reference & kLinkIndexMask);
            const auto referenceCode = static_cast<uint8_t>(reference >> kReferenceCodeShift);
            if (linkIndex == kLinkIndexMask) {
                break;
            }
            TileView linkTile;
            linkTile.cursor = view->cursor;
            NetLink link;
            if (!linkTile.cursor.StepDown(referenceCode) || !linkTile.Load() ||
                linkTile.network.Link(linkIndex, link) != 0 ||
                !take(linkTile.cursor.TileNumber(), linkIndex)) {
                break;
            }
            const bool fromA = link.NodeA() == currentIndex && link.StepA() == referenceCode;
            const uint16_t nextIndex = fromA ? link.NodeB() : link.NodeA();
            const uint8_t nextCode = fromA ? link.StepB() : link.StepA();
            auto next = std::make_unique<TileView>();
            next->cursor = linkTile.cursor;
            if (!next->cursor.StepUp(nextCode) || !next->Load()) {
                break;
            }
            bool ok = false;
            const UniqueGeoID nextNode = NodeOf(country, *next, nextIndex, ok);
            if (!ok) {
                break;
            }
            if (pass == 0) {
                chain.push_front(MakeEdgeBetweenNodes(nextNode, current));
            } else {
                chain.push_back(MakeEdgeBetweenNodes(current, nextNode));
            }
            // Round a ring back to the snippet: every edge is in the chain once.
            if (nextNode == ends[other] || nextNode == ends[start]) {
                closed = true;
                break;
            }
            current = nextNode;
            currentIndex = nextIndex;
            arrivingLink = linkIndex;
            arrivingCode = nextCode;
            view = std::move(next);
        }
    }

    edges.assign(chain.begin(), chain.end());
    leastIndex = 0;
    for (size_t i = 0; i < edges.size(); ++i) {
        edges[i].Normalize();
        if (edges[i] < edges[leastIndex]) {
            leastIndex = static_cast<uint32_t>(i);
        }
    }
    return 0;
}
