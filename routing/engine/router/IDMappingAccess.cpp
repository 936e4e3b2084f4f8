/*
 * Translates between provider ids and road segments, using one mapping file per country. Init
 * picks the direction, opens the files into slots and, for lookups by provider id, reads the
 * bucket counts. LookupProviderId goes from an id through its bucket to a chain of segments and on
 * to their nodes; GetIDList goes from neighbouring nodes to the segment between them and its
 * provider id. Slot numbers differ from the country indexes of the map data, so the two are
 * matched by country code. A mapping file's tile set is taken in use at its first read and
 * released by the destructor.
 */
#include "routing/engine/router/IDMappingAccess.h"

#include "kernel/geoaccess/access/DataAccessManager.h"
#include "kernel/geoaccess/access/RtgDataAccess.h"
#include "kernel/geoaccess/cache/CachePointer.h"
#include "kernel/network/NetworkTileRecord.h"
#include "kernel/network/RouteDescriptionRecord.h"
#include "kernel/network/RtgMapData.h"
#include "kernel/network/RtgTileAccess.h"

#include <array>
#include <cstdlib>

namespace rtg::idmap {
namespace {

constexpr int32_t kHeaderSection = 13;
constexpr uint8_t kBorder = 254;

// The masks make a column or row that steps past 65535 wrap to 0 within its own half. Column 3,
// row 5 gives 0x00030005.
uint32_t TileOf(uint32_t column, uint32_t row) noexcept {
    return ((column & 0xFFFFU) << 16) | (row & 0xFFFFU);
}

// The node with an offset of 254 moved to offset 0 of the next column (row).
NodeId Normalized(NodeId node) noexcept {
    // A border node can be written in two ways; this picks one, so that nodes can be compared and
    // looked up by tile. Column 3 with x = 254 becomes column 4 with x = 0. The axes are handled
    // apart, so a corner can move on both.
    uint32_t column = node.tile >> 16;
    uint32_t row = node.tile & 0xFFFFU;
    if (node.x == kBorder) {
        ++column;
        node.x = 0;
    }
    if (node.y == kBorder) {
        ++row;
        node.y = 0;
    }
    node.tile = TileOf(column, row);
    return node;
}

// The tile a border code leads to from a segment's tile: 1 column + 1, 2 column and row + 1,
// 3 row + 1.
uint32_t Stepped(uint32_t tile, uint8_t code) noexcept {
    // Reverses BorderCode: from column 3, row 5, code 2 leads to column 4, row 6, and code 0 stays
    // in the tile.
    const uint32_t column = (tile >> 16) + (code == 1 || code == 2 ? 1U : 0U);
    const uint32_t row = (tile & 0xFFFFU) + (code == 2 || code == 3 ? 1U : 0U);
    return TileOf(column, row);
}

// The border code of a node's tile relative to a candidate tile; false for any other place.
bool BorderCode(const NodeId& node, uint32_t candidate, uint8_t& code) noexcept {
    const int64_t dx = static_cast<int64_t>(node.tile >> 16) - (candidate >> 16);
    const int64_t dy = static_cast<int64_t>(node.tile & 0xFFFFU) - (candidate & 0xFFFFU);
    // Indexed by [dx][dy]: a node one column on in the same row has code 1, one on in both has
    // code 2. On a refused place the caller's code is left as it was.
    static constexpr std::array<std::array<int8_t, 2>, 2> kCodes{{{0, 3}, {1, 2}}};
    if (dx < 0 || dx > 1 || dy < 0 || dy > 1) {
        return false;
    }
    code = static_cast<uint8_t>(kCodes[static_cast<size_t>(dx)][static_cast<size_t>(dy)]);
    return true;
}

// The candidate tile numbers of one axis (a: node A's, b: node B's tile number there).
std::vector<uint32_t> AxisCandidates(uint32_t a, uint32_t b, uint8_t offsetA, uint8_t offsetB) {
    // Offset 0 lies on the edge shared with the tile before, so a segment along it may be stored
    // on either side. With a = b = 7 and both offsets 0 the result is 7 and 6. With a = 7 and b =
    // 8 it is 7 if offsetB is 0, and empty if not. The test for a > 0 keeps a - 1 from wrapping.
    std::vector<uint32_t> out;
    if (a == b) {
        out.push_back(a);
        if (offsetA == 0 && offsetB == 0 && a > 0) {
            out.push_back(a - 1);
        }
    } else if (b == a + 1) {
        if (offsetB == 0) {
            out.push_back(a);
        }
    } else if (a == b + 1) {
        if (offsetA == 0) {
            out.push_back(b);
        }
    }
    return out;
}

// The record of a tile of a file in use: 0 with the record, 1 when the tile has an entry but
// no record, -1 when the file has no such tile.
int32_t ReadTile(CRtgDataAccess* data, uint32_t tile, RtgRecordHolder& holder) {
    RtgTileAccessor accessor;
    accessor.Set(data, tile);
    if (!accessor.HasEntry()) {
        return -1;
    }
    return RtgTileData::ReadNetworkRecord(accessor, holder) == 0 ? 0 : 1;
}

// The description record of a routing tile (0, or kTileAbsent).
int32_t ReadDescription(CRtgDataAccess* data, uint32_t tile, RtgRecordHolder& holder,
                        RouteDescriptionRecord& record) {
    RtgTileAccessor accessor;
    accessor.Set(data, tile);
    if (!accessor.HasEntry() || RtgTileIterator::LoadCurrentTile(accessor, holder) != 0 ||
        record.Attach(holder.Begin(), holder.End()) != 0) {
        return kTileAbsent;
    }
    return 0;
}

int32_t ReadNetwork(CRtgDataAccess* data, uint32_t tile, RtgRecordHolder& holder,
                    NetworkTileRecord& record) {
    if (ReadTile(data, tile, holder) != 0 || record.Attach(holder.Begin(), holder.End()) != 0) {
        return kTileAbsent;
    }
    return 0;
}

} // namespace

struct CIDMappingAccess::Slot {
    uint16_t country = 0;
    std::unique_ptr<CRtgDataAccess> reader; // null when the file is missing
    bool opened = false;                    // the reader's tile set taken in use
    // Filled by Init for provider-to-segment files only; 0 makes ReadSegmentChain refuse the slot.
    int32_t buckets = 0;
};

CIDMappingAccess::CIDMappingAccess() = default;

CIDMappingAccess::~CIDMappingAccess() {
    for (Slot& slot : m_slots) {
        // opened is set only on a slot that has a reader, so the pointer is not null here. The use
        // is given back before the reader closes.
        if (slot.opened) {
            RtgTileSetUse::Unaccess(slot.reader.get());
        }
        if (slot.reader) {
            slot.reader->Close();
        }
    }
}

int32_t CIDMappingAccess::Init(RtgMapData* dataSets, MappingDirection direction,
                               const std::vector<uint16_t>* countryOrder, bool strict) {
    m_direction = direction;
    m_pDataSets = dataSets;
    if (dataSets == nullptr || dataSets->Manager() == nullptr) {
        m_pDataSets = nullptr;
        return kNoRoutingData;
    }
    const uint16_t count = dataSets->CountryCount();
    std::vector<uint16_t> codes(count);
    for (uint16_t i = 0; i < count; ++i) {
        codes[i] = dataSets->GetCountryCode(i);
    }
    // The order holds indexes into codes, so slot s belongs to country order[s], not to country s.
    const std::vector<uint16_t> order = SlotOrder(codes, countryOrder);
    m_slots.resize(order.size());
    FileCache* cache = dataSets->Manager()->GetFileCache();
    const char16_t* extension =
        direction == MappingDirection::ProviderToSegment ? u".a2i" : u".i2a";
    int32_t result = 0;
    // A negative result ends the loop, while a positive one is carried to the end and returned.
    for (size_t s = 0; s < order.size() && result >= 0; ++s) {
        Slot& slot = m_slots[s];
        slot.country = codes[order[s]];
        const WideString path = dataSets->Folder() + dataSets->GetBaseName(order[s]) + extension;
        slot.reader = std::make_unique<CRtgDataAccess>(true, cache);
        if (slot.reader->Initialize(path) != 0) {
            // The slot stays, without a reader, so its country is still found and reads there
            // answer kNoFile.
            slot.reader.reset();
            result = strict ? kFileMissing : kSomeFilesMissing;
            continue;
        }
        if (direction != MappingDirection::ProviderToSegment) {
            continue;
        }
        // The count in the header decides which tile holds an id, so a missing or unreadable
        // header ends Init even when strict is false.
        FileFrame& frame = slot.reader->Frame();
        const int32_t begin = frame.GetSectionOffset(kHeaderSection);
        const int32_t end = frame.GetSectionEnd(kHeaderSection);
        CachePointer pointer;
        // An absent or empty section is not asked of the cache; bytes stays null and leads to
        // kBadHeader. The parser gets the length granted, not end - begin.
        const std::byte* bytes = begin >= 0 && end > begin
                                     ? pointer.Access(cache, frame.GetFileId(), begin, end)
                                     : nullptr;
        if (bytes == nullptr ||
            BucketCountOf(reinterpret_cast<const uint8_t*>(bytes),
                          static_cast<size_t>(pointer.Granted()), slot.buckets) != kFound) {
            return kBadHeader;
        }
    }
    return result;
}

std::vector<uint16_t> CIDMappingAccess::SlotCountries() const {
    std::vector<uint16_t> out;
    for (const Slot& slot : m_slots) {
        out.push_back(slot.country);
    }
    return out;
}

// 0 stands alike for a slot out of range, a missing file and a mapping in the other direction.
int32_t CIDMappingAccess::BucketCount(size_t slot) const {
    return slot < m_slots.size() && m_slots[slot].reader ? m_slots[slot].buckets : 0;
}

int32_t CIDMappingAccess::FindSlot(uint16_t country, size_t& slot) const {
    for (size_t s = 0; s < m_slots.size(); ++s) {
        if (m_slots[s].country == country) {
            slot = s;
            return kFound;
        }
    }
    return kNoCountry;
}

int32_t CIDMappingAccess::ReadSegmentChain(size_t s, int32_t providerId,
                                           std::vector<SegmentItem>& chain) {
    // Cleared first, so that a failure cannot leave segments of an earlier slot behind when
    // LookupProviderId reuses the vector.
    chain.clear();
    Slot& slot = m_slots[s];
    if (!slot.reader || slot.buckets <= 0) {
        return kNoFile;
    }
    // The use is held until the destructor, which saves taking it again on each read. opened is
    // set only after success, so a failed attempt is repeated by the next call and never released.
    if (!slot.opened) {
        if (RtgTileSetUse::Access(slot.reader.get()) != 0) {
            return kNoFile;
        }
        slot.opened = true;
    }
    RtgRecordHolder holder;
    const int32_t read =
        ReadTile(slot.reader.get(), BucketTileOf(providerId, slot.buckets), holder);
    if (read < 0) {
        return kNoBucketTile;
    }
    if (read > 0) {
        return kFound; // an empty bucket
    }
    // Qualified, since the plain name would find this member instead of the free function.
    return idmap::ReadSegmentChain(holder.Begin(),
                                   static_cast<size_t>(holder.End() - holder.Begin()), providerId,
                                   slot.country, chain);
}

int32_t CIDMappingAccess::ReadProviderId(size_t s, uint32_t tile, uint16_t index,
                                         int32_t& providerId) {
    Slot& slot = m_slots[s];
    if (!slot.reader) {
        return kNoFile;
    }
    if (!slot.opened) {
        if (RtgTileSetUse::Access(slot.reader.get()) != 0) {
            return kNoFile;
        }
        slot.opened = true;
    }
    RtgRecordHolder holder;
    // Unlike in ReadSegmentChain, an entry without a record is an error here.
    if (ReadTile(slot.reader.get(), tile, holder) != 0) {
        return kBadProviderRecord;
    }
    return idmap::ReadProviderId(holder.Begin(), static_cast<size_t>(holder.End() - holder.Begin()),
                                 index, providerId);
}

CRtgDataAccess* CIDMappingAccess::CountryData(uint16_t countryIndex) const {
    return m_pDataSets != nullptr ? m_pDataSets->GetRtgData(countryIndex) : nullptr;
}

int32_t CIDMappingAccess::NodeAt(uint16_t countryIndex, uint32_t tile, uint16_t node, NodeId& out) {
    CRtgDataAccess* data = CountryData(countryIndex);
    const RtgTileSetUse use(data);
    RtgRecordHolder holder;
    RouteDescriptionRecord description;
    XYNOffset position;
    if (use.Result() != 0 || ReadDescription(data, tile, holder, description) != 0 ||
        description.NodePosition(node, position) != 0) {
        return kTileAbsent;
    }
    out =
        NodeId{m_pDataSets->GetCountryCode(countryIndex), tile, position.x, position.y, position.n};
    return kFound;
}

// The reverse of NodeAt. The search covers node.tile alone, so FindSegment passes normalized
// nodes, and the index found counts within that tile.
int32_t CIDMappingAccess::NodeIndexOf(uint16_t countryIndex, const NodeId& node, uint16_t& index) {
    CRtgDataAccess* data = CountryData(countryIndex);
    const RtgTileSetUse use(data);
    RtgRecordHolder holder;
    RouteDescriptionRecord description;
    if (use.Result() != 0 || ReadDescription(data, node.tile, holder, description) != 0) {
        return kTileAbsent;
    }
    bool found = false;
    if (description.FindNodeByPosition(XYNOffset(node.x, node.y, node.number), found, index) != 0 ||
        !found) {
        return kNodeNotInTile;
    }
    return kFound;
}

int32_t CIDMappingAccess::SegmentsToNodes(uint16_t countryIndex,
                                          const std::vector<SegmentItem>& chain,
                                          std::vector<NodeId>& nodes) {
    CRtgDataAccess* data = CountryData(countryIndex);
    const RtgTileSetUse use(data);
    if (use.Result() != 0) {
        return kTileAbsent;
    }
    // A segment adds its two ends in stored order, so three segments give six nodes, which
    // JoinNodeChain works on afterwards. An error can leave nodes partly filled; LookupProviderId
    // then clears them.
    for (const SegmentItem& item : chain) {
        RtgRecordHolder holder;
        NetworkTileRecord record;
        NetLink link;
        if (ReadNetwork(data, item.tile, holder, record) != 0 ||
            record.Link(item.index, link) != 0 || link.NodeA() == netrecord::kNoNode ||
            link.NodeB() == netrecord::kNoNode) {
            return kTileAbsent;
        }
        NodeId start;
        NodeId end;
        // A link's node numbers count in the tile where the node lies, which the step code names.
        // From column 3, row 5, a step code of 1 reads the node in column 4, row 5.
        if (NodeAt(countryIndex, Stepped(item.tile, link.StepA()), link.NodeA(), start) != 0 ||
            NodeAt(countryIndex, Stepped(item.tile, link.StepB()), link.NodeB(), end) != 0) {
            return kTileAbsent;
        }
        nodes.push_back(start);
        nodes.push_back(end);
    }
    return kFound;
}

// A country of 0 asks for a search through the slots, and on success key.country receives the one
// that held the id. One status is added per call whatever the outcome, so statuses stay in step
// with the calls.
int32_t CIDMappingAccess::LookupProviderId(ProviderKey& key, std::vector<NodeId>& nodes,
                                           std::vector<int32_t>& statuses) {
    std::vector<SegmentItem> chain;
    int32_t code = kNoCountry;
    uint16_t country = key.country;
    if (key.country != 0) {
        size_t slot = 0;
        code = FindSlot(key.country, slot);
        if (code == kFound) {
            code = ReadSegmentChain(slot, key.providerId, chain);
        }
    } else {
        // The countries in slot order. An empty bucket (an empty record) is a miss here as
        // well, so the search goes on to the next country: stopping there would answer "not
        // found" for an id that another country's file holds. A damaged file (an error code)
        // ends the search with that error rather than being passed over in silence.
        for (size_t slot = 0; slot < m_slots.size(); ++slot) {
            code = ReadSegmentChain(slot, key.providerId, chain);
            if (code < 0 || (code == kFound && !chain.empty())) {
                country = m_slots[slot].country;
                break;
            }
            // An empty chain must not leave the loop as kFound, or an empty bucket in the last
            // slot would set key.country.
            if (code == kFound) {
                code = kNotInBucket;
            }
        }
        if (code == kFound) {
            key.country = country;
        }
    }
    std::vector<NodeId> found;
    if (code == kFound) {
        const uint16_t index = m_pDataSets != nullptr ? m_pDataSets->FindCountryIndex(country)
                                                      : RtgMapData::kNoCountry;
        code = index == RtgMapData::kNoCountry ? kNoCountry : SegmentsToNodes(index, chain, found);
        if (code != kFound) {
            found.clear();
        }
    }
    // A negative code is reported as it is. Any other is replaced by that of JoinNodeChain, which
    // sees an empty list unless segments were resolved.
    if (code >= 0) {
        code = JoinNodeChain(found);
        nodes.insert(nodes.end(), found.begin(), found.end());
    }
    statuses.push_back(code);
    return code;
}

// Turns both nodes into indexes within their own tiles, lists the tiles that could store a link
// between them, and compares the links there in both directions. The direction found is 1 when the
// link runs from a to b and 0 when it runs from b to a.
int32_t CIDMappingAccess::FindSegment(uint16_t countryIndex, const NodeId& a, const NodeId& b,
                                      FoundSegment& found) {
    const NodeId nodeA = Normalized(a);
    const NodeId nodeB = Normalized(b);
    uint16_t indexA = 0;
    uint16_t indexB = 0;
    if (const int32_t code = NodeIndexOf(countryIndex, nodeA, indexA); code != kFound) {
        return code;
    }
    if (const int32_t code = NodeIndexOf(countryIndex, nodeB, indexB); code != kFound) {
        return code;
    }
    // Compared after Normalized, so that column 3 with x = 254 and column 4 with x = 0 count as
    // one node when the rest agrees.
    if (nodeA == nodeB) {
        return kSameNode;
    }
    const uint32_t columnA = nodeA.tile >> 16;
    const uint32_t rowA = nodeA.tile & 0xFFFFU;
    const uint32_t columnB = nodeB.tile >> 16;
    const uint32_t rowB = nodeB.tile & 0xFFFFU;
    std::vector<uint32_t> tiles;
    // A node with neither offset at 0 lies inside a single tile, so a segment between two of them
    // is looked for only in a tile they share. In the other cases up to four tiles qualify.
    const bool interiorA = nodeA.x != 0 && nodeA.y != 0;
    const bool interiorB = nodeB.x != 0 && nodeB.y != 0;
    if (interiorA && interiorB) {
        if (nodeA.tile != nodeB.tile) {
            return kInteriorApart;
        }
        tiles.push_back(nodeA.tile);
    } else {
        if (std::llabs(static_cast<int64_t>(columnA) - columnB) > 1 ||
            std::llabs(static_cast<int64_t>(rowA) - rowB) > 1) {
            return kTilesApart;
        }
        for (const uint32_t column : AxisCandidates(columnA, columnB, nodeA.x, nodeB.x)) {
            for (const uint32_t row : AxisCandidates(rowA, rowB, nodeA.y, nodeB.y)) {
                tiles.push_back(TileOf(column, row));
            }
        }
    }
    CRtgDataAccess* data = CountryData(countryIndex);
    const RtgTileSetUse use(data);
    // Holds the outcome of the last tile tried, and stays kNoSegment when the candidate list is
    // empty.
    int32_t code = kNoSegment;
    for (const uint32_t tile : tiles) {
        uint8_t codeA = 0;
        uint8_t codeB = 0;
        if (!BorderCode(nodeA, tile, codeA) || !BorderCode(nodeB, tile, codeB)) {
            code = kNotNextToTile;
            continue;
        }
        RtgRecordHolder holder;
        NetworkTileRecord record;
        code = kNoSegment;
        if (use.Result() != 0 || ReadNetwork(data, tile, holder, record) != 0) {
            continue; // no such tile: nothing stored there
        }
        for (uint16_t i = 0; i < record.LinkCount(); ++i) {
            NetLink link;
            if (record.Link(i, link) != 0) {
                break;
            }
            // An index identifies a node only together with the step code: node 4 of the candidate
            // tile has code 0, node 4 of the next column has code 1.
            const bool fromA = link.NodeA() == indexA && link.StepA() == codeA &&
                               link.NodeB() == indexB && link.StepB() == codeB;
            const bool fromB = link.NodeA() == indexB && link.StepA() == codeB &&
                               link.NodeB() == indexA && link.StepB() == codeA;
            if (fromA || fromB) {
                found = FoundSegment{tile, i, static_cast<uint8_t>(fromA ? 1 : 0)};
                return kFound;
            }
        }
    }
    return code;
}

// Gives one result per neighbouring pair, so five nodes give four. A negative code empties
// results, earlier content included, and ends the call. Other misses append an empty result to
// hold the place, and the last such code is returned even when later pairs succeed.
int32_t CIDMappingAccess::GetIDList(const std::vector<NodeId>& nodes,
                                    std::vector<IDMappingResult>& results) {
    if (m_pDataSets == nullptr) {
        return kNoRoutingData;
    }
    if (m_direction == MappingDirection::ProviderToSegment) {
        return kWrongDirection;
    }
    if (nodes.size() < 2) {
        return kTooFewNodes;
    }
    int32_t last = kFound;
    for (size_t i = 0; i + 1 < nodes.size(); ++i) {
        const NodeId& first = nodes[i];
        const NodeId& second = nodes[i + 1];
        int32_t code = kFound;
        IDMappingResult result;
        if (first.country != second.country) {
            code = kOtherCountries;
        } else {
            const uint16_t index = m_pDataSets->FindCountryIndex(first.country);
            // The call below passes second as a, so the direction is 1 when the link runs from
            // second to first. The conditions run in order and stop at the first that fails,
            // leaving its code.
            FoundSegment segment;
            size_t slot = 0;
            int32_t providerId = 0;
            if (index == RtgMapData::kNoCountry) {
                code = kNoCountry;
            } else if ((code = FindSegment(index, second, first, segment)) == kFound &&
                       (code = FindSlot(first.country, slot)) == kFound &&
                       (code = ReadProviderId(slot, segment.tile, segment.index, providerId)) ==
                           kFound) {
                result = IDMappingResult{providerId, m_slots[slot].country, segment.direction};
            }
        }
        if (code < 0) {
            results.clear();
            return code;
        }
        if (code != kFound) {
            last = code;
            result = IDMappingResult{};
        }
        results.push_back(result);
    }
    return last;
}

uint64_t SegmentIdOf(uint16_t country, uint32_t tile, uint16_t index) noexcept {
    // The values are widened first because the country moves up by 48 bits. Country 49, tile
    // 0x00030005 and index 7 give 0x0031000300050007.
    return (uint64_t{country} << 48) | (uint64_t{tile} << 16) | index;
}

bool IsTeleporterId(uint64_t id) noexcept {
    // In the layout of SegmentIdOf this is the highest bit of the country, so a country code below
    // 32768 never sets it.
    return (id >> 63) != 0;
}

} // namespace rtg::idmap
