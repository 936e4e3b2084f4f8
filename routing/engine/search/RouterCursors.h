#pragma once
// The route search's cursors over the routing tiles of a search's map data (SearchContext): a
// tile cursor that keeps one tile record of one country locked, or inside a scope of the
// context's record pool shares the pool's copy of it (and keeps the country's routing data in
// use), a node cursor on one node with its link references and connection records, and a link
// cursor on one link record. Stepping between neighbouring tiles follows the tile offset codes (1
// column + 1, 2 column + 1 and row + 1, 3 row + 1): the links of a node lie in its tile or one
// step backward, the end nodes of a link in its tile or one step forward.
//
// Tile records are untrusted: every field goes through the bounds-checked NetworkTileRecord,
// or, for the nodes and links of a tile that read without a finding, through the decoded
// block that the map data set keeps of it (TileAdjacency). A record whose header, node, link,
// link-start, directory or connection entries do not fit its bytes makes the tile count as not
// loaded (the searches skip such tiles); the first such finding per tile is logged on channel
// "Router" ("Damaged routing tile ..."). A cursor keeps the context it was made with, or takes
// the one of the cursor it was positioned from (Assign, AssignAndStep, the node cursor's LinkAt
// and ToFirstNode); a cursor without one stands on nothing. Cursors are stack objects of one
// search on one thread and must not outlive their context.

#include "kernel/network/NetworkTileRecord.h"
#include "kernel/network/RtgMapData.h"
#include "kernel/network/RtgRecordCursor.h"
#include "platform/base/Check.h"
#include "routing/engine/search/SearchContext.h"
#include "routing/engine/search/TileRecordPool.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <optional>

namespace rtg {

inline constexpr uint8_t kNoTileOffset = 4;

class RouterTileCursor {
public:
    // Without context: stands on nothing until it is positioned from another cursor.
    RouterTileCursor() = default;
    explicit RouterTileCursor(const SearchContext& context) : m_pContext(&context) {}
    RouterTileCursor(const SearchContext& context, uint32_t tile, uint16_t countryIndex)
        : m_pContext(&context) {
        MoveTo(tile, countryIndex);
    }
    ~RouterTileCursor() { SetShared(nullptr); }
    RouterTileCursor(const RouterTileCursor&) = delete;
    RouterTileCursor& operator=(const RouterTileCursor&) = delete;

    // The code of the cursor's country in its context's map data: 0 without a context,
    // RtgMapData::kNoCountry for an index past its count.
    uint16_t CountryCode() const {
        return m_pContext != nullptr ? m_pContext->CountryCode(CountryIndex()) : 0;
    }
    // The context's map data set, or null.
    const RtgMapData* MapData() const { return m_pContext != nullptr ? m_pContext->map : nullptr; }
    // The context the cursor reads through; null for none.
    const SearchContext* Context() const { return m_pContext; }
    // Reads through the context from now on (its records of another context let go).
    void SetContext(const SearchContext& context) { UseContext(&context); }

    // Stands on the tile of the context's map data (not loaded without a context).
    void MoveTo(uint32_t tile, uint16_t countryIndex);
    void MoveTo(const SearchContext& context, uint32_t tile, uint16_t countryIndex) {
        UseContext(&context);
        MoveTo(tile, countryIndex);
    }
    // The same, onto the pool's record that the cursor stood on before (Shared()) when it is
    // still the active pool's record of the tile at that scope serial (ScopeSerial()).
    void MoveTo(uint32_t tile, uint16_t countryIndex, const SharedTileRecord* before,
                uint64_t scope);
    // Takes the other cursor's tile, moved by a tile offset code forward (from a link's tile
    // to its node's) or backward (from a node's tile to its link's).
    void AssignAndStep(const RouterTileCursor& other, uint8_t code, bool forward) {
        UseContext(other.m_pContext);
        // Inside the pool a step is mostly one the search took before: the record it led to
        // is remembered by the record it started from.
        if (const SharedTileRecord* from = other.m_pShared; from != nullptr && code <= 3) {
            const SharedTileRecord* known =
                code == 0 ? from : from->steps[forward ? 0 : 1][code - 1];
            if (known != nullptr && !known->forgotten) {
                SetShared(known);
                return;
            }
        }
        StepSlowly(other, code, forward);
    }
    void Assign(const RouterTileCursor& other) { AssignAndStep(other, 0, true); }

    bool IsLoaded() const { return m_pShared ? m_pShared->loaded : m_bLoaded; }
    uint16_t CountryIndex() const {
        return m_pShared ? m_pShared->country : m_Records.CountryIndex();
    }
    // 0 when not loaded.
    uint32_t TileNumber() const {
        if (!IsLoaded()) {
            return 0;
        }
        return m_pShared ? m_pShared->tile : m_Records.Accessor().TileNumber();
    }
    bool SameTile(const RouterTileCursor& other) const {
        if (m_pShared != nullptr && m_pShared == other.m_pShared) {
            return true;
        }
        return CountryIndex() == other.CountryIndex() && IsLoaded() == other.IsLoaded() &&
               TileNumber() == other.TileNumber();
    }
    const NetworkTileRecord& Record() const {
        return m_pShared != nullptr ? m_pShared->Record() : m_Record;
    }
    // Where the tile lies in its country's tile set.
    const RtgTileAccessor& Accessor() const;
    // The pool's record the cursor stands on, or null outside a pool (or a full one).
    const SharedTileRecord* Shared() const { return m_pShared; }
    // The tile's decoded nodes and links when the map data set keeps them (on a pool's record
    // only), else null: the record is read then. Owned by the context's map data set.
    const TileAdjacency* Adjacency() const {
        return m_pShared != nullptr ? m_pShared->adjacency : nullptr;
    }
    // Marks the tile as not loaded after a lookup found its record damaged; logs once per tile.
    void RefuseDamagedRecord();

private:
    // Stands the own record on the tile of the pool's record the cursor stands on, locked.
    void AssignOwn(const SharedTileRecord& shared);
    void Attach();
    // The record cursor a step from other's tile starts from: other's own, its pool record's
    // file record, or one placed into `placed` where its block was read.
    static const RtgRecordCursor& StepOrigin(const RouterTileCursor& other,
                                             std::optional<RtgRecordCursor>& placed);
    // AssignAndStep without a remembered step.
    void StepSlowly(const RouterTileCursor& other, uint8_t code, bool forward);
    // Reads through another context; a record of the old one's pool is let go first.
    void UseContext(const SearchContext* context) {
        if (context != m_pContext) {
            SetShared(nullptr);
            m_pContext = context;
        }
    }
    // The context's pool while a scope of it is open, else null.
    TileRecordPool* ActivePool() const {
        TileRecordPool* pool = m_pContext != nullptr ? m_pContext->pool : nullptr;
        return pool != nullptr && pool->Active() ? pool : nullptr;
    }
    // Stands on a record of the active pool (null: on the own record again).
    void SetShared(const SharedTileRecord* record) {
        if (record != nullptr && m_pShared != nullptr) {
            m_pShared = record;
            return;
        }
        if (record != m_pShared) {
            HoldOrRelease(record);
        }
    }
    // SetShared from or onto the own record.
    void HoldOrRelease(const SharedTileRecord* record);
    // Stands on a new record of the pool for the tile of key that the map data set keeps
    // decoded (decoded): its record and place come from the block, without reading the file.
    // Null, standing where it stood, when the pool cannot keep the block's country in use.
    const SharedTileRecord* TakeDecoded(TileRecordPool& pool, uint64_t key,
                                        const TileAdjacency& decoded);
    // Reads the record as read(records) places a cursor and gives it to the pool; the pool's
    // record, or null when the tile is not loaded (the cursor then stands on its own record).
    // The first search to read a tile makes the block that the map data set keeps of it.
    template <typename Read> const SharedTileRecord* ReadPooled(TileRecordPool& pool, Read read);

    const SearchContext* m_pContext = nullptr; // borrowed
    // The cursor's own record, used outside a record pool's scope.
    RtgRecordCursor m_Records;
    NetworkTileRecord m_Record;
    bool m_bLoaded = false;
    // The record the cursor stands on inside a pool's scope, owned by the pool; it replaces
    // the own one.
    const SharedTileRecord* m_pShared = nullptr;
};

// Entry k of a node's list of link references, the little-endian word that
// NodeLinkList::Reference reads, in one load.
inline uint16_t ListedReference(const uint8_t* references, uint8_t k) {
    const uint8_t* at = references + 2 * size_t{k};
    if constexpr (std::endian::native == std::endian::little) {
        uint16_t word = 0;
        std::memcpy(&word, at, sizeof word);
        return word;
    } else {
        return static_cast<uint16_t>(at[0] | at[1] << 8);
    }
}

// 0..3 for tiles a and b that are the same or neighbours (a relative to b), 4 for any other
// pair, including diagonal neighbours across (dx * dy = -1).
uint8_t TileOffsetCode(uint32_t a, uint32_t b);

// A link record of the cursor's tile. The road-editor cursor (RoadEditorLinkCursor) extends
// the positioning, so the node cursor's LinkAt loads what a derived cursor needs.
class RouterLinkCursor {
public:
    // Without context: positioned from a node cursor (RouterNodeCursor::LinkAt).
    RouterLinkCursor() = default;
    explicit RouterLinkCursor(const SearchContext& context) : m_Tile(context) {}
    // On the link of a segment id {country code, tile number, link index} of the context's
    // map data; not valid when the country, tile or link is not there.
    RouterLinkCursor(const SearchContext& context, const CUniqueID& segment);
    RouterLinkCursor(const RouterLinkCursor&) = delete;
    RouterLinkCursor& operator=(const RouterLinkCursor&) = delete;
    virtual ~RouterLinkCursor() = default;

    RouterTileCursor& Tile() { return m_Tile; }
    const RouterTileCursor& Tile() const { return m_Tile; }
    // False (and not valid) when the tile is not loaded or the link is not in the record.
    virtual bool SetLink(uint16_t link) { return PlaceOnLink(link); }
    // Stands on the link of a segment id {country code, tile number, link index} of the
    // context's map data (through SetLink, so a derived cursor's positioning applies); false
    // when the country, tile or link is not there.
    bool MoveToSegment(const CUniqueID& segment);
    bool IsValid() const { return m_bValid; }
    uint16_t LinkIndex() const { return m_nLink; }
    const NetLink& Link() const { return m_Link; }
    // Metres; a length of 2047 is read from the long-length block (0 without an entry).
    uint16_t Length() { return m_bLengthKnown ? m_nLength : ReadLength(); }
    // {country code, tile number, link index}.
    CUniqueID SegmentKey() const;
    // The link's toll flag byte as the road editor leaves it, when its list decides one of the
    // toll bits; false otherwise (the record's toll flag entry holds).
    bool RoadEditorTollFlags(uint8_t& flags) const {
        flags = m_nTollFlags;
        return m_bTollFlagsSet;
    }

protected:
    // This class's SetLink, for a derived cursor's own: inline where the searches mostly find
    // the link, in the decoded block of the pool's record the cursor stands on.
    bool PlaceOnLink(uint16_t link) {
        if (const SharedTileRecord* shared = m_Tile.Shared();
            shared != nullptr && shared->loaded && link < shared->kept.linkCount) {
            m_nLink = link;
            m_Link = shared->kept.LinkAt(shared->adjacency->Bytes(), link);
            // A long link's length is looked up in the record when it is asked for.
            m_nLength = m_Link.LengthField();
            m_bLengthKnown = m_nLength < netrecord::kLongLength;
            m_bValid = true;
            return true;
        }
        return PlaceOnRecordLink(link);
    }
    // Replaces the link record that Link() answers for the current link (the road-editor
    // cursor's effective record).
    void SetEffectiveLink(const NetLink& link) { m_Link = link; }
    // The toll flag byte that RoadEditorTollFlags answers for the current link, or none.
    void SetRoadEditorTollFlags(bool set, uint8_t flags) {
        m_bTollFlagsSet = set;
        m_nTollFlags = flags;
    }
    // Replaces the length that Length() answers for the current link (the road editor's).
    void SetEffectiveLength(uint16_t length) {
        m_nLength = length;
        m_bLengthKnown = true;
    }

private:
    // PlaceOnLink on a tile without a pool's block of the link: through the record's checks.
    bool PlaceOnRecordLink(uint16_t link);
    // The length of a link whose record field does not hold it, read from the record.
    uint16_t ReadLength();

    RouterTileCursor m_Tile;
    uint16_t m_nLink = 0;
    NetLink m_Link;
    bool m_bValid = false;
    // The current link's length once read.
    bool m_bLengthKnown = false;
    uint16_t m_nLength = 0;
    // The road editor's toll flag byte of the current link (a road-editor cursor's).
    bool m_bTollFlagsSet = false;
    uint8_t m_nTollFlags = 0;
};

class RouterNodeCursor {
public:
    static constexpr uint16_t kNoNode = 4095;

    // Without context: positioned from a link cursor (ToFirstNode, ToSecondNode).
    RouterNodeCursor() = default;
    explicit RouterNodeCursor(const SearchContext& context) : m_Tile(context) {}
    // From a node identifier; invalid when the country, tile or node index is not in the data.
    RouterNodeCursor(const SearchContext& context, const CUniqueID& node);

    RouterTileCursor& Tile() { return m_Tile; }
    const RouterTileCursor& Tile() const { return m_Tile; }
    bool SetNode(uint16_t node) {
        // A node of a tile with a block and without teleporters is read from the block.
        if (const SharedTileRecord* shared = m_Tile.Shared();
            shared != nullptr && node != kNoNode && node < shared->kept.nodeCount) {
            // A view with nodes is kept only from a block.
            CARTAVION_CHECK(shared->adjacency != nullptr);
            const uint8_t* bytes = shared->adjacency->Bytes();
            const uint8_t flags = shared->kept.NodeFlags(bytes, node);
            if ((flags & netrecord::kNodeTeleporters) == 0) {
                m_nNode = node;
                m_nFlags = flags;
                m_Links = shared->kept.LinkList(bytes, node);
                m_Teleporters = NodeExtraData();
                m_Ferries = NodeExtraData();
                m_bValid = true;
                return true;
            }
        }
        return ReadNode(node);
    }
    bool IsValid() const { return m_bValid; }
    uint16_t NodeIndex() const { return m_nNode; }
    uint8_t FlagByte() const { return m_nFlags; }
    uint8_t LinkCount() const { return m_Links.count; }
    uint16_t LinkReference(uint8_t position) const {
        return position < m_Links.count ? ListedReference(m_Links.references, position)
                                        : netrecord::kEmptyReference;
    }
    // Whether the node's list holds the link reference.
    bool Lists(uint16_t reference) const {
        for (uint8_t k = 0; k < m_Links.count; ++k) {
            if (ListedReference(m_Links.references, k) == reference) {
                return true;
            }
        }
        return false;
    }
    // The index of the list's first entry in the tile's reference array.
    uint16_t FirstLinkEntry() const { return m_Links.first; }
    const NodeExtraData& Teleporters() const { return m_Teleporters; }
    const NodeExtraData& Ferries() const { return m_Ferries; }

    // Positions link on the link of reference position; false for an empty reference or a
    // link that cannot be read. along: this node is the link's first node.
    bool LinkAt(uint8_t position, RouterLinkCursor& link, bool& along) {
        along = false;
        if (!m_bValid || position >= m_Links.count) {
            return false;
        }
        const uint16_t reference = LinkReference(position);
        if (IsEmptyReference(reference)) {
            return false;
        }
        return LinkOf(reference, link, along);
    }
    // LinkAt for a reference the node's list holds that is not empty, as a walk over the list
    // has read it: the node is valid, since the list of a cursor on no node is empty.
    bool LinkOf(uint16_t reference, RouterLinkCursor& link, bool& along) {
        along = false;
        const auto code = static_cast<uint8_t>(reference >> 14);
        link.Tile().AssignAndStep(m_Tile, code, false);
        if (!link.SetLink(static_cast<uint16_t>(reference & 0x3FFF))) {
            return false;
        }
        along = link.Link().NodeA() == m_nNode && link.Link().StepA() == code;
        return true;
    }
    bool ToFirstNode(const RouterLinkCursor& link) {
        m_Tile.AssignAndStep(link.Tile(), link.Link().StepA(), true);
        return SetNode(link.Link().NodeA());
    }
    bool ToSecondNode(const RouterLinkCursor& link) {
        m_Tile.AssignAndStep(link.Tile(), link.Link().StepB(), true);
        return SetNode(link.Link().NodeB());
    }
    // The position of the link in this node's list, or the count when it is not listed (a
    // link outside this tile and its neighbours, or on no tile, never is).
    uint8_t LinkPosition(const RouterLinkCursor& link) const {
        const uint8_t code = TileOffsetCode(m_Tile.TileNumber(), link.Tile().TileNumber());
        if (code == kNoTileOffset || !link.Tile().IsLoaded()) {
            return m_Links.count;
        }
        const auto wanted = static_cast<uint16_t>((link.LinkIndex() & 0x3FFF) | (code & 3) << 14);
        for (uint8_t k = 0; k < m_Links.count; ++k) {
            if (ListedReference(m_Links.references, k) == wanted) {
                return k;
            }
        }
        return m_Links.count;
    }
    // The first link in list order whose other end is node b.
    bool FindLinkTo(const RouterNodeCursor& b, RouterLinkCursor& out);
    bool IsSameNode(const RouterNodeCursor& other) const {
        return m_bValid && other.m_bValid && m_nNode == other.m_nNode &&
               m_Tile.SameTile(other.m_Tile);
    }

private:
    void Invalidate();
    // SetNode through the record's checks (and a node's teleporter runs).
    bool ReadNode(uint16_t node);

    RouterTileCursor m_Tile;
    bool m_bValid = false;
    uint16_t m_nNode = 0;
    uint8_t m_nFlags = 0;
    NodeLinkList m_Links;
    NodeExtraData m_Teleporters;
    NodeExtraData m_Ferries;
};

// A ferry (or piggy-back) record or a teleporter record of a tile: charged records (22 bytes,
// block 2) are ferries, free records (14 bytes, block 1) teleporters.
class ConnectionCursor {
public:
    // Without context: positioned through Tile() from another cursor.
    explicit ConnectionCursor(bool ferry) : m_bFerry(ferry) {}
    ConnectionCursor(const SearchContext& context, bool ferry) : m_Tile(context), m_bFerry(ferry) {}
    // From {country code, tile number, record position}; invalid when not in the data.
    ConnectionCursor(const SearchContext& context, bool ferry, const CUniqueID& id);
    ConnectionCursor(const ConnectionCursor&) = delete;
    ConnectionCursor& operator=(const ConnectionCursor&) = delete;
    virtual ~ConnectionCursor() = default;

    RouterTileCursor& Tile() { return m_Tile; }
    const RouterTileCursor& Tile() const { return m_Tile; }
    bool IsFerry() const { return m_bFerry; }
    bool SetRecord(uint16_t position);
    bool IsValid() const { return m_bValid; }
    uint16_t Position() const { return m_nPosition; }
    const NetTeleporter& Record() const { return m_Record; }
    // Ferry fields: 24-bit duration (s), connection type, 24-bit length (m).
    uint32_t Duration() const { return m_Record.value1 & 0xFFFFFF; }
    uint8_t ConnectionType() const { return m_nTypeByte & 3; }
    // The network class of a ferry: bits 26-28 of its duration word.
    uint8_t NetworkClass() const { return static_cast<uint8_t>((m_nTypeByte >> 2) & 7); }
    uint32_t StoredLength() const { return m_Record.value2 & 0xFFFFFF; }
    uint16_t AccessWord() const {
        return static_cast<uint16_t>(m_Record.code1 << 12 | m_Record.code2 << 14);
    }
    // {country code, tile number, record position}.
    CUniqueID SegmentKey() const;
    // Positions target on the record at the other end (in the other country for a
    // teleporter), read through this cursor's context; false when it is not found or names no
    // node.
    bool FindCounterpart(ConnectionCursor& target) const;

protected:
    // The stored record the cursor stands on (null when not valid).
    const uint8_t* StoredRecord() const { return m_pStored; }
    // Reads the fields from another copy of the stored record (one that a road-editor layer
    // changed); the cursor stays on the stored record's position.
    void SetEffectiveRecord(const uint8_t* entry);

private:
    const uint8_t* RecordAt(uint16_t position, uint16_t& count) const;

    RouterTileCursor m_Tile;
    bool m_bFerry;
    bool m_bValid = false;
    uint16_t m_nPosition = 0;
    NetTeleporter m_Record;
    uint8_t m_nTypeByte = 0;
    const uint8_t* m_pStored = nullptr; // inside the tile record
};

} // namespace rtg
