/*
 * Answers road network queries by turning a country code into its data access, a tile number into
 * a tile accessor, and an index into a record field, with an integer code carried from step to
 * step so that the first failure stops the rest. Queries by position first search for the matching
 * node, link or teleporter and then continue with the id found. Ends of links may lie in another
 * tile than the link, so the helpers step up from a link to its end and down from a node to its
 * links. SetMapData has to come first, since the lookups go through the stored set. The methods
 * share that set and one speed table, which LoadSpeedTable replaces when a segment or teleporter
 * query moves to another country.
 */
#include "kernel/network/NetAccess.h"

#include "common/log/LogClient.h"
#include "kernel/geoaccess/GeoAccessError.h"
#include "kernel/geoaccess/access/RtgDataAccess.h"
#include "kernel/geoaccess/cache/CachePointer.h"
#include "kernel/network/NetLinkIterator.h"
#include "kernel/network/NetworkError.h"
#include "kernel/network/NetworkTileRecord.h"
#include "kernel/network/RtgTileAccess.h"
#include "kernel/network/TollFlagHandler.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr const char* kChannel = "NetAccess";
constexpr int32_t kVersion[3] = {0, 0, 1};
constexpr int32_t kParameterSection = 13;
// A link reference packs two values into 16 bits: the top two bits are the down step from the
// node's tile, the low 14 bits the link's index in the tile reached. Reference 0x8003 therefore
// means step 2, link 3.
constexpr uint16_t kReferenceLinkMask = 0x3FFF;
constexpr uint8_t kNodeValueMask = 0x0F;

// The shift leaves a value from 0 to 3; 0x4005 gives step 1.
uint8_t ReferenceStep(uint16_t reference) {
    return static_cast<uint8_t>(reference >> 14);
}
uint16_t ReferenceLink(uint16_t reference) {
    return static_cast<uint16_t>(reference & kReferenceLinkMask);
}

// A country of the set with its routing tile set in use for one query.
class CountryUse {
public:
    // m_pData has to be declared before m_use: members are initialised in declaration order, and
    // m_use is built from the pointer. A null set and an unknown code both end as a null m_pData.
    CountryUse(const RtgMapData* set, uint16_t code)
        : m_pData(set != nullptr ? set->FindRtgDataByCountry(code) : nullptr), m_use(m_pData) {}
    // The null test comes first, so a missing set and a country outside it give the same code, and
    // the result of m_use counts only for a country that was found.
    int32_t Result() const { return m_pData == nullptr ? neterr::NoSuchCountry : m_use.Result(); }
    CRtgDataAccess* Data() const { return m_pData; }

private:
    CRtgDataAccess* m_pData; // owned by the manager
    RtgTileSetUse m_use;
};

// One tile of a country in use, with its records read on demand.
struct TileRecords {
    RtgTileAccessor accessor;
    // The holders live beside the records because the records are attached to the holders' data;
    // keep them together for as long as a record is used.
    RtgRecordHolder networkHolder;
    RtgRecordHolder descriptionHolder;
    NetworkTileRecord network;
    RouteDescriptionRecord description;

    // Tile number 0 is refused even when the accessor reports an entry. Set, StepUp or StepDown
    // has to succeed before either Read method is called.
    int32_t Set(CRtgDataAccess* data, uint32_t tile) {
        accessor.Set(data, tile);
        return accessor.HasEntry() && accessor.TileNumber() != 0 ? 0 : neterr::NoSuchTile;
    }
    // The tile an up step (link ends) or a down step (link references) reaches.
    int32_t StepUp(const RtgTileAccessor& from, uint8_t step) {
        // The step works on a copy, so the caller's accessor stays on its tile and can serve as
        // the start for the next step.
        accessor = from;
        return accessor.StepUp(step) ? 0 : neterr::NoNeighbourTile;
    }
    int32_t StepDown(const RtgTileAccessor& from, uint8_t step) {
        // As in StepUp, the start tile is copied first; loops over a node's links rely on this to
        // begin each step at the node's own tile.
        accessor = from;
        return accessor.StepDown(step) ? 0 : neterr::NoNeighbourTile;
    }
    int32_t ReadNetwork() {
        if (const int32_t result = RtgTileData::ReadNetworkRecord(accessor, networkHolder);
            result != 0) {
            return result;
        }
        return AttachNetworkRecord(accessor, networkHolder, network);
    }
    // Loads the description record for the accessor's current tile, so after a step it belongs to
    // the tile reached and not to the one stepped from.
    int32_t ReadDescription() {
        if (const int32_t result = RtgTileIterator::LoadCurrentTile(accessor, descriptionHolder);
            result != 0) {
            return result;
        }
        return description.Attach(descriptionHolder.Begin(), descriptionHolder.End());
    }
};

// The position of one end of a link stored in `tile`: the node of the tile its up step
// reaches, or, for an end without node, its link-end coordinate record (its own step and
// position), so that node 4095 of a description record is never read.
int32_t LinkEnd(uint16_t code, const TileRecords& tile, uint16_t linkNumber, const NetLink& link,
                bool endB, UniqueGeoID& out) {
    // Not const, because an end without node takes its step from the coordinate record instead of
    // the link.
    uint8_t step = endB ? link.StepB() : link.StepA();
    const uint16_t node = endB ? link.NodeB() : link.NodeA();
    XYNOffset position;
    TileRecords reached;
    if (node == netrecord::kNoNode) {
        LinkEndCoordinates coordinates;
        if (const int32_t result = tile.network.LinkEndCoordinatesOf(linkNumber, coordinates);
            result != 0) {
            return result;
        }
        // The coordinates may be found and still hold no record for the end asked for, which
        // counts as bad tile data.
        const uint8_t* record = endB ? coordinates.endB : coordinates.endA;
        if (record == nullptr) {
            return geoerr::BadTileData;
        }
        // Bits 4 and 5 of the second byte are the step: 0x25 shifted by four is 2, and 0xF0 gives
        // 15, masked to 3. The offset in the following bytes is relative to the tile this step
        // reaches.
        step = static_cast<uint8_t>((record[1] >> 4) & 3);
        position.Set(record[2], record[3], record[4]);
        if (const int32_t result = reached.StepUp(tile.accessor, step); result != 0) {
            return result;
        }
    } else {
        if (const int32_t result = reached.StepUp(tile.accessor, step); result != 0) {
            return result;
        }
        // The node number counts within the reached tile, so that tile's description record is
        // read, not the one of the link's tile.
        if (const int32_t result = reached.ReadDescription(); result != 0) {
            return result;
        }
        if (const int32_t result = reached.description.NodePosition(node, position); result != 0) {
            return result;
        }
    }
    // Reached only when every step has succeeded, so a failure leaves out as the caller passed it.
    // The country is that of the link, for both ends.
    out = UniqueGeoID(static_cast<int16_t>(code), reached.accessor.TileNumber(), position.x,
                      position.y, position.n);
    return 0;
}

// Which end of link `link` (stored in `linkTile`) node `node` of tile `nodeTile` is: 0 with
// endB set or clear, NotAnEndOfLink, or NoNeighbourTile.
int32_t EndTest(const TileRecords& linkTile, const NetLink& link, uint16_t node, uint32_t nodeTile,
                bool& endB) {
    // A node number is unique only within its tile, so both the number and the tile reached must
    // agree. End A is tested first and wins if both ends are at the same node.
    RtgTileAccessor reached = linkTile.accessor;
    if (!reached.StepUp(link.StepA())) {
        return neterr::NoNeighbourTile;
    }
    if (link.NodeA() == node && reached.TileNumber() == nodeTile) {
        endB = false;
        return 0;
    }
    // Starts again at the link's tile; going on from end A's tile would add the two steps
    // together. Step 0 means that end B lies in the link's own tile, so no step is made.
    reached = linkTile.accessor;
    if (link.StepB() != 0 && !reached.StepUp(link.StepB())) {
        return neterr::NoNeighbourTile;
    }
    if (link.NodeB() == node && reached.TileNumber() == nodeTile) {
        endB = true;
        return 0;
    }
    return neterr::NotAnEndOfLink;
}

// Clears the out values of a failed query.
template <typename... Out> int32_t Failed(int32_t result, Out&... out) {
    // A result of 0 leaves the outputs alone, so a query can end with one return statement for
    // success and failure.
    if (result != 0) {
        ((out = Out()), ...);
    }
    return result;
}

} // namespace

int32_t NetAccess::SetMapData(const RtgMapData* set) {
    m_pSet = set;
    return set == nullptr ? neterr::NoMapData : 0;
}

int32_t NetAccess::GetVersion(AnsiString& text) const {
    if (text.IsEmpty()) {
        return neterr::EmptyVersionText;
    }
    text.Format("%d.%d.%d", kVersion[0], kVersion[1], kVersion[2]);
    return 0;
}

int32_t NetAccess::Reserved(int32_t /*first*/, int32_t /*second*/) {
    return 0;
}

// The result is 0 with or without a set, so a caller that needs to tell the two apart must give
// count a start value of its own.
int32_t NetAccess::GetCountryCount(int32_t& count) const {
    if (m_pSet != nullptr) {
        count = m_pSet->CountryCount();
    }
    return 0;
}

int32_t NetAccess::GetCountries(int16_t count, uint16_t* codes, AnsiString* versions) const {
    if (m_pSet == nullptr || count != m_pSet->CountryCount()) {
        return neterr::NoSuchCountry;
    }
    for (int16_t i = 0; i < count; ++i) {
        codes[i] = m_pSet->GetCountryCode(static_cast<uint16_t>(i));
        if (versions != nullptr) {
            versions[i].Format("%d.%d.%d", 0, 0, 0);
            // The network version is not stored in the routing data yet.
            LogFormat(kChannel, loglevel::Debug, "network version of country %u unknown", codes[i]);
        }
    }
    return 0;
}

// Uses two records of one tile: the network record supplies the node count for the range check,
// the description record the position. Each step runs only while result is 0, so the code returned
// is that of the first step that failed.
int32_t NetAccess::GetNodePosition(const CUniqueID& node, UniqueGeoID& position) const {
    position.Clear();
    const CountryUse country(m_pSet, node.code);
    TileRecords tile;
    int32_t result = country.Result();
    if (result == 0) {
        result = tile.Set(country.Data(), node.number);
    }
    if (result == 0) {
        result = tile.ReadNetwork();
    }
    // Indices start at 0: in a tile with 10 nodes, 9 is the last valid index and 10 gives
    // NodeOutOfRange.
    if (result == 0 && node.index >= tile.network.NodeCount()) {
        result = neterr::NodeOutOfRange;
    }
    XYNOffset offset;
    if (result == 0) {
        result = tile.ReadDescription();
    }
    if (result == 0) {
        result = tile.description.NodePosition(node.index, offset);
    }
    if (result == 0) {
        position =
            UniqueGeoID(static_cast<int16_t>(node.code), node.number, offset.x, offset.y, offset.n);
    }
    return result;
}

// Returns the ends in the order stored in the link, A then B. If end A succeeds and end B fails,
// both are cleared.
int32_t NetAccess::GetSegmentEnds(const CUniqueID& link, UniqueGeoID& endA,
                                  UniqueGeoID& endB) const {
    endA.Clear();
    endB.Clear();
    const CountryUse country(m_pSet, link.code);
    TileRecords tile;
    int32_t result = country.Result();
    if (result == 0) {
        result = tile.Set(country.Data(), link.number);
    }
    if (result == 0) {
        result = tile.ReadNetwork();
    }
    NetLink decoded;
    if (result == 0) {
        // The index is compared with the link count before the record is decoded, so Link is not
        // called with an index past the end.
        result = link.index < tile.network.LinkCount() ? tile.network.Link(link.index, decoded)
                                                       : neterr::LinkOutOfRange;
    }
    if (result == 0) {
        result = LinkEnd(link.code, tile, link.index, decoded, false, endA);
    }
    if (result == 0) {
        result = LinkEnd(link.code, tile, link.index, decoded, true, endB);
    }
    return Failed(result, endA, endB);
}

// A teleporter is stored in the tile of its end A, so that end takes country and tile from the id.
// End B brings its own country and tile in the entry and may therefore lie in another country.
int32_t NetAccess::GetTeleporterEnds(const CUniqueID& teleporter, UniqueGeoID& endA,
                                     UniqueGeoID& endB) const {
    endA.Clear();
    endB.Clear();
    const CountryUse country(m_pSet, teleporter.code);
    TileRecords tile;
    int32_t result = country.Result();
    if (result == 0) {
        result = tile.Set(country.Data(), teleporter.number);
    }
    if (result == 0) {
        result = tile.ReadNetwork();
    }
    uint16_t count = 0;
    if (result == 0) {
        // The count comes back through a parameter because reading it can itself fail; the index
        // is checked against it only after that succeeded.
        result = tile.network.TeleporterCount(count);
    }
    NetTeleporter entry;
    if (result == 0) {
        result = teleporter.index < count ? tile.network.Teleporter(teleporter.index, entry)
                                          : neterr::TeleporterOutOfRange;
    }
    if (result == 0) {
        endA = UniqueGeoID(static_cast<int16_t>(teleporter.code), teleporter.number, entry.endA.x,
                           entry.endA.y, entry.endA.n);
        endB = UniqueGeoID(static_cast<int16_t>(entry.countryB), entry.tileB, entry.endB.x,
                           entry.endB.y, entry.endB.n);
    }
    return Failed(result, endA, endB);
}

// Needs the description record alone, since positions are kept there. A failed read and a position
// without node are separate outcomes: the first passes its code on, the second clears found and
// becomes NoSuchNode.
int32_t NetAccess::FindNode(const UniqueGeoID& position, CUniqueID& node) const {
    node.Clear();
    // Undoes the signed cast used when positions are built: code 40000 is stored in the level
    // field as -25536 and comes back here as 40000.
    const auto code = static_cast<uint16_t>(position.level);
    const CountryUse country(m_pSet, code);
    TileRecords tile;
    int32_t result = country.Result();
    if (result == 0) {
        result = tile.Set(country.Data(), position.tileNumber);
    }
    if (result == 0) {
        result = tile.ReadDescription();
    }
    bool found = false;
    uint16_t index = 0;
    if (result == 0) {
        result = tile.description.FindNodeByPosition(position.offset, found, index);
    }
    if (result == 0 && !found) {
        result = neterr::NoSuchNode;
    }
    if (result == 0) {
        node = CUniqueID(code, position.tileNumber, index);
    }
    return result;
}

// Finds the node at a, walks that node's link list and works out the far end of each link until
// one matches b. The first match in list order is returned, so of two links joining the same
// positions the earlier one is found.
int32_t NetAccess::FindSegment(const UniqueGeoID& a, const UniqueGeoID& b, CUniqueID& link) const {
    link.Clear();
    CUniqueID node;
    if (const int32_t result = FindNode(a, node); result != 0) {
        return result;
    }
    const CountryUse country(m_pSet, node.code);
    TileRecords nodeTile;
    int32_t result = country.Result();
    if (result == 0) {
        result = nodeTile.Set(country.Data(), node.number);
    }
    if (result == 0) {
        result = nodeTile.ReadNetwork();
    }
    NodeLinkList links;
    if (result == 0) {
        result = nodeTile.network.LinkList(node.index, links);
    }
    // A node with an empty list gets its own code, distinct from NoSuchSegment for a node whose
    // links lead elsewhere.
    if (result == 0 && links.count == 0) {
        result = neterr::NodeWithoutLinks;
    }
    for (uint8_t k = 0; result == 0 && k < links.count; ++k) {
        const uint16_t reference = links.Reference(k);
        TileRecords linkTile;
        // The link may be stored in another tile than the node; its number is an index in the tile
        // this step reaches.
        result = linkTile.StepDown(nodeTile.accessor, ReferenceStep(reference));
        if (result == 0) {
            result = linkTile.ReadNetwork();
        }
        const uint16_t number = ReferenceLink(reference);
        NetLink decoded;
        if (result == 0) {
            result = number < linkTile.network.LinkCount() ? linkTile.network.Link(number, decoded)
                                                           : neterr::LinkOutOfRange;
        }
        // A link that cannot be read ends the search with its code instead of being skipped, so
        // later links in the list are not tried.
        if (result != 0) {
            break;
        }
        // The step down to the link's tile equals the step up from the link back to the node. With
        // reference 0x8003 the node is end A if NodeA has its index and StepA is 2; otherwise the
        // node is taken as end B.
        const bool nodeIsA =
            decoded.NodeA() == node.index && decoded.StepA() == ReferenceStep(reference);
        UniqueGeoID far;
        // nodeIsA is passed as the endB argument on purpose: when the node is end A, the far end
        // is B, and the other way round.
        result = LinkEnd(node.code, linkTile, number, decoded, nodeIsA, far);
        if (result == 0 && far.offset == b.offset && far.tileNumber == b.tileNumber) {
            // The id names the tile that stores the link, which need not be the tile of a or b.
            link =
                CUniqueID(static_cast<uint16_t>(a.level), linkTile.accessor.TileNumber(), number);
            return 0;
        }
    }
    return result != 0 ? result : neterr::NoSuchSegment;
}

// Searches the teleporters of a's tile for one with end A at a and end B at b. The direction
// matters: an entry from a to b is not found by asking for b to a.
int32_t NetAccess::FindTeleporter(const UniqueGeoID& a, const UniqueGeoID& b,
                                  CUniqueID& teleporter) const {
    teleporter.Clear();
    const auto codeA = static_cast<uint16_t>(a.level);
    const auto codeB = static_cast<uint16_t>(b.level);
    // Country B only has to exist in the set; its tiles are not opened. This is checked before any
    // tile of country A is read.
    if (m_pSet == nullptr || m_pSet->FindCountryIndex(codeB) == RtgMapData::kNoCountry) {
        return neterr::NoSuchCountry;
    }
    const CountryUse country(m_pSet, codeA);
    TileRecords tile;
    int32_t result = country.Result();
    if (result == 0) {
        result = tile.Set(country.Data(), a.tileNumber);
    }
    if (result == 0) {
        result = tile.ReadNetwork();
    }
    uint16_t count = 0;
    if (result == 0) {
        result = tile.network.TeleporterCount(count);
    }
    for (uint16_t k = 0; result == 0 && k < count; ++k) {
        NetTeleporter entry;
        result = tile.network.Teleporter(k, entry);
        // End B is compared by offset, tile and country together, because an offset alone can
        // occur in many tiles.
        if (result == 0 && entry.endA == a.offset && entry.endB == b.offset &&
            entry.tileB == b.tileNumber && entry.countryB == codeB) {
            teleporter = CUniqueID(codeA, a.tileNumber, k);
            return 0;
        }
    }
    return result != 0 ? result : neterr::NoSuchTeleporter;
}

namespace {

// The node byte of a node of a country in use: outOfRange for an index past the count.
int32_t ReadNodeInfo(const RtgMapData* set, const CUniqueID& node, int32_t outOfRange,
                     NodeInfo& info) {
    const CountryUse country(set, node.code);
    TileRecords tile;
    int32_t result = country.Result();
    if (result == 0) {
        result = tile.Set(country.Data(), node.number);
    }
    if (result == 0) {
        result = tile.ReadNetwork();
    }
    uint8_t byte = 0;
    // The caller chooses the code for a bad index: NodeOutOfRange when the id came from a position
    // search, NoSuchNode when it was passed in directly.
    if (result == 0) {
        result = node.index < tile.network.NodeCount() ? tile.network.Node(node.index, byte)
                                                       : outOfRange;
    }
    if (result == 0) {
        // The low four bits are the value, so a byte of 0x37 gives 7. The two flags are reduced to
        // 0 or 1, whatever bit they come from.
        info.value = static_cast<uint8_t>(byte & kNodeValueMask);
        info.hasBannedTurns = (byte & netrecord::kNodeBannedTurns) != 0 ? 1 : 0;
        info.hasTeleporters = (byte & netrecord::kNodeTeleporters) != 0 ? 1 : 0;
    }
    return Failed(result, info);
}

} // namespace

int32_t NetAccess::GetNodeInfo(const UniqueGeoID& position, NodeInfo& info, CUniqueID* node) const {
    info = NodeInfo();
    CUniqueID found;
    int32_t result = FindNode(position, found);
    if (result == 0) {
        result = ReadNodeInfo(m_pSet, found, neterr::NodeOutOfRange, info);
    }
    // The optional id is filled only if the whole query succeeded; a node that was found but whose
    // byte could not be read is reported as an empty id.
    if (node != nullptr) {
        *node = result == 0 ? found : CUniqueID();
    }
    return result;
}

int32_t NetAccess::GetNodeInfo(const CUniqueID& node, NodeInfo& info) const {
    info = NodeInfo();
    return ReadNodeInfo(m_pSet, node, neterr::NoSuchNode, info);
}

// Keeps the table of one country at a time. Queries that stay in a country reuse it, while queries
// alternating between two countries load it again on each change.
int32_t NetAccess::LoadSpeedTable(uint16_t code) {
    if (code == m_nSpeedCountry) {
        return 0;
    }
    CRtgDataAccess* data = m_pSet != nullptr ? m_pSet->FindRtgDataByCountry(code) : nullptr;
    if (data == nullptr) {
        return neterr::NoSuchCountry;
    }
    int32_t begin = data->Frame().GetSectionOffset(kParameterSection);
    int32_t end = data->Frame().GetSectionEnd(kParameterSection);
    int32_t slot = data->Frame().GetFileId();
    // Section bounds that are negative or reversed are replaced by an empty range with slot -1, so
    // no invalid offsets reach the cache request.
    if (begin < 0 || end < begin) {
        begin = 0;
        end = 0;
        slot = -1;
    }
    CachePointer pointer;
    int32_t result = pointer.Initialize(data->Cache(), slot, begin, end);
    std::byte* bytes = nullptr;
    if (result == 0) {
        result = pointer.Lock(bytes);
    }
    if (result != 0) {
        return result;
    }
    // A negative grant becomes 0 before the cast; -1 cast to size_t would otherwise be the largest
    // possible size.
    const auto size = static_cast<size_t>(std::max(0, pointer.Granted()));
    // The section is parsed into a local object, and between Lock and Unlock, because bytes points
    // to the locked data.
    RtgParameterSection speeds;
    speeds.Read(reinterpret_cast<const uint8_t*>(bytes), size);
    pointer.Unlock();
    // Table and country code are replaced together and only after every step succeeded. A failed
    // load leaves the former pair in place, still matching each other.
    m_speeds = speeds;
    m_nSpeedCountry = code;
    return 0;
}

// withEnds is false when the caller already knows both positions, which saves reading the tiles at
// the ends. The attributes, the toll flag and the speed are obtained in the same way in both
// cases.
int32_t NetAccess::SegmentInfoOf(const CUniqueID& link, SegmentInfo& info, bool withEnds) {
    info = SegmentInfo();
    int32_t result = 0;
    if (withEnds) {
        result = GetSegmentEnds(link, info.endA, info.endB);
    } else {
        // Without the ends, GetSegmentEnds is not there to check the id, so country, tile and
        // index are checked here and give the same codes.
        const CountryUse country(m_pSet, link.code);
        TileRecords tile;
        result = country.Result();
        if (result == 0) {
            result = tile.Set(country.Data(), link.number);
        }
        if (result == 0) {
            result = tile.ReadNetwork();
        }
        if (result == 0 && link.index >= tile.network.LinkCount()) {
            result = neterr::LinkOutOfRange;
        }
    }
    if (result != 0) {
        return Failed(result, info);
    }
    // The same iterator serves the attributes and the toll flags, so both describe the same link.
    // An iterator that is not valid is reported as LinkOutOfRange.
    const NetLinkIterator iterator(link, true, m_pSet);
    if (!iterator.IsValid()) {
        return Failed(neterr::LinkOutOfRange, info);
    }
    const NetLink decoded = iterator.Link();
    info.length = decoded.LengthField();
    info.carBlocking = decoded.CarBlocking();
    info.truckBlocking = decoded.TruckBlocking();
    info.urban = decoded.Urban() ? 1 : 0;
    info.ramp = decoded.Ramp() ? 1 : 0;
    info.residentsOnly = decoded.ResidentsOnly() ? 1 : 0;
    info.networkClass = decoded.NetworkClass();
    info.speedClass = decoded.SpeedClass();

    TollFlagHandler toll(m_pSet);
    // Compute must run before GetFlags, which hands out what was computed.
    toll.Compute(iterator);
    LinkTollFlags flags;
    toll.GetFlags(flags);
    info.toll = (flags.flags & LinkTollFlags::kFlagMask) != 0 ? 1 : 0;

    // Loaded last, after most fields are filled; on failure they are all cleared again, so no
    // partly filled record is returned.
    if (result = LoadSpeedTable(link.code); result != 0) {
        return Failed(result, info);
    }
    // The network class selects the row and the speed class the entry in it, so both fields must
    // be set before this line.
    info.speed = LinkSpeed(m_speeds.Row(info.networkClass), info.speedClass);
    return 0;
}

// The ends reported are a and b as the caller gave them, even if a is the link's stored end B. The
// overload that takes an id reports them in stored order, so the two can differ in which end comes
// first.
int32_t NetAccess::GetSegmentInfo(const UniqueGeoID& a, const UniqueGeoID& b, SegmentInfo& info,
                                  CUniqueID* link) {
    info = SegmentInfo();
    CUniqueID found;
    int32_t result = FindSegment(a, b, found);
    if (result == 0) {
        result = SegmentInfoOf(found, info, false);
    }
    if (result == 0) {
        // Has to follow SegmentInfoOf, which resets the whole record at its start.
        info.endA = a;
        info.endB = b;
    }
    // The id is given out only with complete information; if the segment is found but its speed
    // table cannot be loaded, the caller gets an empty id.
    if (link != nullptr) {
        *link = result == 0 ? found : CUniqueID();
    }
    return result;
}

int32_t NetAccess::GetSegmentInfo(const CUniqueID& link, SegmentInfo& info) {
    return SegmentInfoOf(link, info, true);
}

int32_t NetAccess::GetTeleporterInfo(const UniqueGeoID& a, const UniqueGeoID& b,
                                     TeleporterInfo& info, CUniqueID* teleporter) {
    info = TeleporterInfo();
    CUniqueID found;
    int32_t result = FindTeleporter(a, b, found);
    if (result == 0) {
        result = GetTeleporterInfo(found, info);
    }
    if (teleporter != nullptr) {
        *teleporter = result == 0 ? found : CUniqueID();
    }
    return result;
}

int32_t NetAccess::GetTeleporterInfo(const CUniqueID& teleporter, TeleporterInfo& info) {
    info = TeleporterInfo();
    NetTeleporter entry;
    {
        // This block limits the lifetime of the country use and the tile records: both are
        // destroyed before the speed table is loaded, and only entry, declared outside, is carried
        // on.
        const CountryUse country(m_pSet, teleporter.code);
        TileRecords tile;
        int32_t result = country.Result();
        if (result == 0) {
            result = tile.Set(country.Data(), teleporter.number);
        }
        if (result == 0) {
            result = tile.ReadNetwork();
        }
        uint16_t count = 0;
        if (result == 0) {
            result = tile.network.TeleporterCount(count);
        }
        if (result == 0) {
            result = teleporter.index < count ? tile.network.Teleporter(teleporter.index, entry)
                                              : neterr::TeleporterOutOfRange;
        }
        // No clearing is needed on this return or the next one, since info has been reset and is
        // not written until both steps have succeeded.
        if (result != 0) {
            return result;
        }
    }
    if (const int32_t result = LoadSpeedTable(teleporter.code); result != 0) {
        return result;
    }
    info.value2 = entry.value2;
    info.value1 = entry.value1;
    // Teleporters have no network class to choose a row by, so the speed comes from row 0 of the
    // country's table.
    info.speed = TeleporterSpeed(m_speeds.Row(0));
    info.code1 = entry.code1;
    info.code2 = entry.code2;
    info.flag = entry.flag ? 1 : 0;
    return 0;
}

// Route descriptions share the index of their link. They are read from the description record of
// the link's tile, and the index is checked against that record's own count, not against the link
// count of the network record.
int32_t NetAccess::RouteDescriptionOf(const CUniqueID& link, NetRouteDescription& info,
                                      bool withEnds) const {
    info = NetRouteDescription();
    int32_t result = 0;
    if (withEnds) {
        result = GetSegmentEnds(link, info.endA, info.endB);
    }
    const CountryUse country(m_pSet, link.code);
    TileRecords tile;
    if (result == 0) {
        result = country.Result();
    }
    if (result == 0) {
        result = tile.Set(country.Data(), link.number);
    }
    if (result == 0) {
        result = tile.ReadDescription();
    }
    RouteDescriptionInfo fields;
    if (result == 0) {
        result = link.index < tile.description.RouteDescriptionCount()
                     ? tile.description.RouteDescriptionOf(link.index, fields)
                     : neterr::LinkOutOfRange;
    }
    if (result == 0) {
        // Copies the fields alone, so that ends set earlier in this method are kept.
        info.fields = fields.fields;
    }
    return Failed(result, info);
}

int32_t NetAccess::GetRouteDescription(const UniqueGeoID& a, const UniqueGeoID& b,
                                       NetRouteDescription& info, CUniqueID* link) const {
    info = NetRouteDescription();
    CUniqueID found;
    int32_t result = FindSegment(a, b, found);
    if (result == 0) {
        result = RouteDescriptionOf(found, info, false);
    }
    if (result == 0) {
        // The caller's positions are used in the caller's order, and are set here because
        // RouteDescriptionOf resets the record first.
        info.endA = a;
        info.endB = b;
    }
    if (link != nullptr) {
        *link = result == 0 ? found : CUniqueID();
    }
    return result;
}

int32_t NetAccess::GetRouteDescription(const CUniqueID& link, NetRouteDescription& info) const {
    return RouteDescriptionOf(link, info, true);
}

namespace {

// The banned turns and link references of a node of a country in use; outOfRange for a node
// index past the count.
struct NodeTurns {
    // Stays on the node's tile after Read, because the link references in links are steps down
    // from there.
    TileRecords tile;
    BannedTurnList turns;
    NodeLinkList links;

    // Both lists are needed together: a banned turn names its links by their positions in the
    // node's link list, not by link number. The index check comes before either list is read.
    int32_t Read(CRtgDataAccess* data, const CUniqueID& node, int32_t outOfRange) {
        int32_t result = tile.Set(data, node.number);
        if (result == 0) {
            result = tile.ReadNetwork();
        }
        if (result == 0 && node.index >= tile.network.NodeCount()) {
            result = outOfRange;
        }
        if (result == 0) {
            result = tile.network.BannedTurnsOf(node.index, turns);
        }
        if (result == 0) {
            result = tile.network.LinkList(node.index, links);
        }
        return result;
    }
};

} // namespace

int32_t NetAccess::GetBannedTurnCount(const UniqueGeoID& position) const {
    CUniqueID node;
    if (const int32_t result = FindNode(position, node); result != 0) {
        return result;
    }
    return GetBannedTurnCount(node);
}

// Gives the value that GetBannedTurns expects as count, so callers ask here first and size their
// arrays by it.
int32_t NetAccess::GetBannedTurnCount(const CUniqueID& node) const {
    const CountryUse country(m_pSet, node.code);
    NodeTurns turns;
    int32_t result = country.Result();
    if (result == 0) {
        result = turns.Read(country.Data(), node, neterr::NoSuchNode);
    }
    return result != 0 ? result : turns.turns.count;
}

// Yields link ids, which need just the tile reached and the number in the reference, so the link
// records are not read. The two link arrays must be present when there are turns; the position
// arrays are optional.
int32_t NetAccess::GetBannedTurns(const CUniqueID& node, int32_t count, CUniqueID* firstLinks,
                                  CUniqueID* secondLinks, uint8_t* firstPositions,
                                  uint8_t* secondPositions) const {
    const CountryUse country(m_pSet, node.code);
    NodeTurns turns;
    int32_t result = country.Result();
    if (result == 0) {
        result = turns.Read(country.Data(), node, neterr::NoSuchNode);
    }
    // The count must match exactly: for a node with 3 banned turns both 2 and 4 are refused. A
    // count of 0 succeeds for a node without banned turns and writes nothing.
    if (result == 0 && count != turns.turns.count) {
        result = neterr::BannedTurnCountDiffers;
    }
    for (int32_t k = 0; result == 0 && k < count; ++k) {
        const uint8_t turn = turns.turns.turns[k];
        // One byte holds a turn: the low half is the position of the first link, the high half
        // that of the second. For 0x31 the turn goes from the link at position 1 to the link at
        // position 3.
        const uint8_t positions[2] = {static_cast<uint8_t>(turn & 0x0F),
                                      static_cast<uint8_t>(turn >> 4)};
        CUniqueID ids[2];
        for (int side = 0; result == 0 && side < 2; ++side) {
            const uint16_t reference = turns.links.Reference(positions[side]);
            RtgTileAccessor reached = turns.tile.accessor;
            if (!reached.StepDown(ReferenceStep(reference))) {
                result = neterr::NoNeighbourTile;
                break;
            }
            ids[side] = CUniqueID(node.code, reached.TileNumber(), ReferenceLink(reference));
        }
        if (result != 0) {
            break;
        }
        // Written after both sides are resolved, so a failing turn leaves its own entries
        // untouched while those of earlier turns remain.
        firstLinks[k] = ids[0];
        secondLinks[k] = ids[1];
        if (firstPositions != nullptr) {
            firstPositions[k] = positions[0];
        }
        if (secondPositions != nullptr) {
            secondPositions[k] = positions[1];
        }
    }
    return result;
}

// Yields positions instead of ids, so unlike the id overload it reads each link's record and works
// out the end away from the node.
int32_t NetAccess::GetBannedTurns(const UniqueGeoID& position, int32_t count,
                                  UniqueGeoID* firstEnds, UniqueGeoID* secondEnds,
                                  uint8_t* firstPositions, uint8_t* secondPositions) const {
    CUniqueID node;
    if (const int32_t result = FindNode(position, node); result != 0) {
        return result;
    }
    const CountryUse country(m_pSet, node.code);
    NodeTurns turns;
    int32_t result = country.Result();
    if (result == 0) {
        // The node was just found in the description record, so an index past the network record's
        // count is reported as NodeOutOfRange here, not as NoSuchNode.
        result = turns.Read(country.Data(), node, neterr::NodeOutOfRange);
    }
    if (result == 0 && count != turns.turns.count) {
        result = neterr::BannedTurnCountDiffers;
    }
    for (int32_t k = 0; result == 0 && k < count; ++k) {
        const uint8_t turn = turns.turns.turns[k];
        const uint8_t positions[2] = {static_cast<uint8_t>(turn & 0x0F),
                                      static_cast<uint8_t>(turn >> 4)};
        UniqueGeoID* outputs[2] = {firstEnds, secondEnds};
        for (int side = 0; result == 0 && side < 2; ++side) {
            const uint16_t reference = turns.links.Reference(positions[side]);
            TileRecords linkTile;
            result = linkTile.StepDown(turns.tile.accessor, ReferenceStep(reference));
            if (result == 0) {
                result = linkTile.ReadNetwork();
            }
            const uint16_t number = ReferenceLink(reference);
            NetLink decoded;
            if (result == 0) {
                result = number < linkTile.network.LinkCount()
                             ? linkTile.network.Link(number, decoded)
                             : neterr::LinkOutOfRange;
            }
            bool nodeIsB = false;
            if (result == 0) {
                // Here the tile reached is compared, and a link that has the node at neither end
                // is an error. FindSegment compares steps and takes a node that is not end A as
                // end B.
                result = EndTest(linkTile, decoded, node.index, node.number, nodeIsB);
                if (result != 0) {
                    LogFormat(kChannel, loglevel::Error,
                              "node %u of tile %u is neither end of link %u of tile %u", node.index,
                              node.number, number, linkTile.accessor.TileNumber());
                }
            }
            if (result == 0) {
                // The negation selects the far end: for a node at end A nodeIsB is false, and end
                // B is read. The result goes straight into the caller's array, so the first end of
                // a turn may be written although the second then fails.
                result = LinkEnd(node.code, linkTile, number, decoded, !nodeIsB, outputs[side][k]);
            }
        }
        // The positions follow only when both ends of the turn were found.
        if (result == 0 && firstPositions != nullptr) {
            firstPositions[k] = positions[0];
        }
        if (result == 0 && secondPositions != nullptr) {
            secondPositions[k] = positions[1];
        }
    }
    return result;
}
