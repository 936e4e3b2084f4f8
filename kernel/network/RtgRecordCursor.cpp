/*
 * Walks the routing tiles of a map data set: a record cursor locks one tile record, a link table
 * reads a node's references out of such a record, and a segment record follows one reference to
 * the tile that holds the link. A move first gives up the held record, then settles country,
 * accessor and validity, and loads last, since loading acts on the validity flag alone. Each
 * record cursor takes the country's routing data in use for itself, so copying a position between
 * cursors never shares that use. Failures mostly show as an invalid cursor, which callers must
 * test before they read.
 */
#include "kernel/network/RtgRecordCursor.h"

#include "kernel/geoaccess/tiles/TileSetBase.h"
#include "kernel/network/RouteDescriptionRecord.h"
#include "kernel/network/RtgMapData.h"

namespace {

// A tile is 254 grid units wide, so coordinate 254 of one tile is the same grid line as coordinate
// 0 of the next.
constexpr uint8_t kBorder = 254;

// The routing data of a country index of the set; null outside it or without a set.
CRtgDataAccess* CountryOf(const RtgMapData* set, uint16_t countryIndex) {
    return set != nullptr ? set->GetRtgData(countryIndex) : nullptr;
}

} // namespace

RtgRecordCursor::RtgRecordCursor(const RtgMapData* set, uint32_t tile, uint16_t countryIndex)
    : m_nCountryIndex(countryIndex) {
    CRtgDataAccess* data = CountryOf(set, countryIndex);
    if (data == nullptr) {
        return;
    }
    AttachCountryData(data);
    // Taking the data in use can fail, so the member is tested here and not the pointer that was
    // looked up.
    if (m_pCountryData == nullptr) {
        return;
    }
    m_accessor.Set(m_pCountryData, tile);
    m_bValid = m_accessor.HasEntry() && m_accessor.TileNumber() != 0;
    if (m_bValid) {
        m_bValid = RtgTileIterator::LoadCurrentTile(m_accessor, m_holder) == 0;
        m_pRecord = m_holder.Begin();
    }
}

RtgRecordCursor::~RtgRecordCursor() {
    // The record goes back while its country's data is still in use, so the order of these two
    // calls matters.
    Release();
    DetachCountryData();
}

void RtgRecordCursor::Release() {
    m_holder.Release();
    m_pRecord = nullptr;
}

void RtgRecordCursor::AttachCountryData(CRtgDataAccess* data) {
    if (m_pCountryData != nullptr) {
        RtgTileSetUse::Unaccess(m_pCountryData);
        m_pCountryData = nullptr;
    }
    // The pointer is kept only when the access succeeded, so every later Unaccess matches one
    // successful Access.
    if (data != nullptr && RtgTileSetUse::Access(data) == 0) {
        m_pCountryData = data;
    }
}

void RtgRecordCursor::MoveTo(const RtgMapData* set, uint32_t tile, uint16_t countryIndex) {
    Release();
    // The set is consulted only when the index changes or no data is held; moves within a country
    // keep the same use. The comparison is by index alone, so a cursor has to stay with one set.
    if (countryIndex != m_nCountryIndex || m_pCountryData == nullptr) {
        m_nCountryIndex = countryIndex;
        AttachCountryData(CountryOf(set, countryIndex));
    }
    m_accessor.Set(m_pCountryData, tile);
    m_bValid = m_pCountryData != nullptr && m_accessor.HasEntry() && m_accessor.TileNumber() != 0;
    LoadRecordData();
}

void RtgRecordCursor::PlaceAt(const RtgTileAccessor& accessor, uint16_t countryIndex) {
    Release();
    m_nCountryIndex = countryIndex;
    if (m_pCountryData != accessor.Data()) {
        AttachCountryData(accessor.Data());
    }
    m_accessor = accessor;
    m_bValid = m_pCountryData != nullptr && m_accessor.HasEntry() && m_accessor.TileNumber() != 0;
}

void RtgRecordCursor::PlaceAtAndStep(const RtgTileAccessor& accessor, uint16_t countryIndex,
                                     uint8_t step, bool up) {
    PlaceAt(accessor, countryIndex);
    StepAndLoad(step, up);
}

void RtgRecordCursor::StepAndLoad(uint8_t step, bool up) {
    // Without a step no tile entry has been read, so there is none to hand to the load.
    if (step == 0) {
        LoadRecordData(nullptr);
        return;
    }
    TileEntry entry;
    const bool stepped = up ? m_accessor.StepUp(step, entry) : m_accessor.StepDown(step, entry);
    // A step can only take validity away: a cursor that was invalid stays so even when the step
    // finds a tile.
    m_bValid = m_bValid && stepped;
    LoadRecordData(stepped ? &entry : nullptr);
}

int32_t RtgRecordCursor::LoadRecordData() {
    return LoadRecordData(nullptr);
}

int32_t RtgRecordCursor::LoadRecordData(const TileEntry* entry) {
    Release();
    // An invalid cursor also answers 0, so the result does not tell whether a record is held.
    if (!m_bValid) {
        return 0;
    }
    const int32_t result = RtgTileData::ReadNetworkRecordOf(m_accessor, entry, m_holder);
    m_pRecord = m_holder.Begin();
    if (result != 0) {
        m_bValid = false;
        return result;
    }
    // The cursor's users attach the record themselves and pass over one that does not attach:
    // its file is told here, once for all of them, unless the user tells it.
    if (!m_bUserAttaches) {
        NetworkTileRecord check;
        // The result is dropped on purpose: a record that does not attach leaves the cursor valid,
        // and whoever reads it must attach it and check.
        AttachNetworkRecord(m_accessor, m_holder, check);
    }
    return 0;
}

void RtgRecordCursor::Assign(const RtgRecordCursor& other) {
    AssignAndStep(other, 0, true);
}

void RtgRecordCursor::AssignAndStepUp(const RtgRecordCursor& other, uint8_t step) {
    AssignAndStep(other, step, true);
}

void RtgRecordCursor::AssignAndStepDown(const RtgRecordCursor& other, uint8_t step) {
    AssignAndStep(other, step, false);
}

void RtgRecordCursor::AssignAndStep(const RtgRecordCursor& other, uint8_t step, bool up) {
    // Releasing first would drop the record of the very cursor being copied. Assigning a cursor to
    // itself changes nothing, and a requested step is not made.
    if (&other == this) {
        return;
    }
    Release();
    m_nCountryIndex = other.m_nCountryIndex;
    // The step moves this copy, so the other cursor stays on its tile.
    m_accessor = other.m_accessor;
    m_bValid = other.m_bValid;
    TileEntry entry;
    bool stepped = false;
    if (step != 0) {
        stepped = up ? m_accessor.StepUp(step, entry) : m_accessor.StepDown(step, entry);
        m_bValid = m_bValid && stepped;
    }
    if (m_pCountryData != other.m_pCountryData) {
        AttachCountryData(other.m_pCountryData);
    }
    // Checked after the attach, because this cursor's own access can fail although the other
    // cursor holds the data.
    m_bValid = m_bValid && m_pCountryData != nullptr;
    LoadRecordData(stepped ? &entry : nullptr);
}

RtgTileCursor::RtgTileCursor(const RtgMapData* set, uint32_t tile, uint16_t countryIndex)
    : m_nCountryIndex(countryIndex) {
    CRtgDataAccess* data = CountryOf(set, countryIndex);
    if (data == nullptr) {
        return;
    }
    m_accessor.Set(data, tile);
    // The order counts: the tile is loaded only once its entry is known to exist.
    m_bValid = m_accessor.HasEntry() && m_accessor.TileNumber() != 0 &&
               RtgTileIterator::LoadCurrentTile(m_accessor, m_holder) == 0;
}

RtgTileLinkTable::RtgTileLinkTable(const RtgMapData* set, uint16_t countryCode, uint32_t tile,
                                   uint16_t node)
    : m_nNode(node) {
    const uint16_t index =
        set != nullptr ? set->FindCountryIndex(countryCode) : RtgRecordCursor::kNoCountry;
    m_cursor.MoveTo(set, tile, index);
    // The node byte pointer taken below points into the record that m_cursor locks, so the cursor
    // must not move while the table is in use.
    if (!m_cursor.IsValid() || m_record.Attach(m_cursor.Record(), m_cursor.RecordEnd()) != 0) {
        return;
    }
    if (node < m_record.NodeCount()) {
        m_bNodeValid = true;
        m_pNodeByte = m_record.NodeAddress(node);
        // A damaged list or teleporter block reads as none.
        if (m_record.LinkList(node, m_links) != 0) {
            m_links = NodeLinkList();
        }
        if (m_record.FindNodeTeleporters(node, netrecord::tagFreeTeleporter, m_free) != 0) {
            m_free = NodeExtraData();
        }
        if (m_record.FindNodeTeleporters(node, netrecord::tagChargedTeleporter, m_charged) != 0) {
            m_charged = NodeExtraData();
        }
    }
}

bool RtgTileLinkTable::Resolve(uint8_t k, RtgSegmentRecord& segment, bool& startsHere) const {
    startsHere = false;
    if (k >= m_links.count) {
        return false;
    }
    const uint16_t reference = m_links.Reference(k);
    if (IsEmptyReference(reference)) {
        return false;
    }
    // The top two bits are the step down from the node's tile to the link's tile: 0x8005 >> 14
    // gives 2, the tile at x - 1 and y - 1.
    const auto step = static_cast<uint8_t>(reference >> 14);
    segment.AssignAndStepDown(m_cursor, step, reference & netrecord::kEmptyReference);
    const NetLink& link = segment.Link();
    // A node index is unique only within its tile, so the steps must agree too: the step up from
    // the link's tile to end A has to undo the step down just made. True is returned even for a
    // segment that could not be read, so callers also test its IsValid.
    startsHere = segment.IsValid() && link.NodeA() == m_nNode && link.StepA() == step;
    return true;
}

void RtgSegmentRecord::SelectLink(uint16_t link) {
    m_nLink = link;
    // Cleared first, so a failed read cannot leave the previous link in place.
    m_link = NetLink();
    m_bLinkValid = false;
    NetworkTileRecord record;
    if (m_cursor.IsValid() && record.Attach(m_cursor.Record(), m_cursor.RecordEnd()) == 0) {
        m_bLinkValid = record.Link(link, m_link) == 0;
    }
}

void RtgSegmentRecord::AssignAndStepDown(const RtgRecordCursor& from, uint8_t step, uint16_t link) {
    // The cursor moves first because SelectLink reads the link from the record it then holds.
    m_cursor.AssignAndStepDown(from, step);
    SelectLink(link);
}

void RtgSegmentRecord::MoveTo(const RtgMapData* set, uint32_t tile, uint16_t countryIndex,
                              uint16_t link) {
    m_cursor.MoveTo(set, tile, countryIndex);
    SelectLink(link);
}

void RtgSegmentRecord::GetEndNodePositions(XYNOffset& from, XYNOffset& to) const {
    auto place = [&](XYNOffset& out, uint16_t node, uint8_t step) {
        if (m_bLinkValid && node != netrecord::kNoNode) {
            // Works on a copy with its own holder, so the segment's cursor and its locked network
            // record stay untouched while the end's tile is read.
            RtgTileAccessor reached = m_cursor.Accessor();
            RtgRecordHolder holder;
            RouteDescriptionRecord description;
            XYNOffset position;
            if (reached.StepUp(step) && RtgTileIterator::LoadCurrentTile(reached, holder) == 0 &&
                description.Attach(holder.Begin(), holder.End()) == 0 &&
                description.NodePosition(node, position) == 0) {
                out = position;
            }
        }
        // A node on an upper tile border belongs to the neighbouring tile.
        if (step == 1 || step == 2) {
            out.x = kBorder;
        }
        if (step == 2 || step == 3) {
            out.y = kBorder;
        }
    };
    place(from, m_link.NodeA(), m_link.StepA());
    place(to, m_link.NodeB(), m_link.StepB());
}

void RtgSegmentRecord::GetSegmentEndGridPositions(int32_t& fromX, int32_t& fromY, uint8_t& fromN,
                                                  int32_t& toX, int32_t& toY, uint8_t& toN) const {
    XYNOffset from;
    XYNOffset to;
    GetEndNodePositions(from, to);
    const uint32_t tile = m_cursor.Accessor().TileNumber();
    // The tile number holds x in its high 16 bits and y in the low 16. Tile 0x00030002 is x 3, y
    // 2, so an end at (254, 10) lies at grid (3 x 254 + 254, 2 x 254 + 10) = (1016, 518).
    const auto tileX = static_cast<int32_t>(tile >> 16);
    const auto tileY = static_cast<int32_t>(tile & 0xFFFF);
    fromX = tileX * kTileGridSize + from.x;
    fromY = tileY * kTileGridSize + from.y;
    fromN = from.n;
    toX = tileX * kTileGridSize + to.x;
    toY = tileY * kTileGridSize + to.y;
    toN = to.n;
}
