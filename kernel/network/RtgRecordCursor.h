#pragma once
// Cursors over the routing tiles of the routing map data set a positioning call names:
//
// - RtgRecordCursor: a country (its routing data kept in use while the cursor holds it), a
//   tile of it and one locked record of that tile. MoveTo, Assign and the AssignAndStep forms
//   lock the tile's network record; the (tile, country index) constructor locks its description
//   record.
// - RtgTileLinkTable: a node of a tile with its link references and teleporter entries; a
//   reference resolves into a segment cursor.
// - RtgSegmentRecord: a link (segment) of a tile with the positions of its two end nodes.
//
// A country index at or past the set's country count, a country without routing data
// or a tile that is not in the tile set give an invalid cursor that holds no record (and no
// country for the index cases). Records that do not fit their bytes read as absent. Cursors
// are stack objects of one query on one thread; they must not outlive their set.

#include "kernel/network/NetworkTileRecord.h"
#include "kernel/network/RtgTileAccess.h"

#include <cstdint>

class CRtgDataAccess;
class RtgMapData;

class RtgRecordCursor {
public:
    static constexpr uint16_t kNoCountry = 65535;

    // No country, invalid.
    RtgRecordCursor() = default;
    // Stands on the tile of country `countryIndex` of the set (null: none, invalid) and locks
    // its description record.
    RtgRecordCursor(const RtgMapData* set, uint32_t tile, uint16_t countryIndex);
    ~RtgRecordCursor();
    RtgRecordCursor(const RtgRecordCursor&) = delete;
    RtgRecordCursor& operator=(const RtgRecordCursor&) = delete;

    // Gives the held country's routing data back and takes `data` in use (null: none).
    void AttachCountryData(CRtgDataAccess* data);
    void DetachCountryData() { AttachCountryData(nullptr); }
    // Stands on the tile of a country of the set (null: none, the cursor is then invalid) and
    // locks its network record.
    void MoveTo(const RtgMapData* set, uint32_t tile, uint16_t countryIndex);
    // Locks the network record of the tile when valid; 0 or the read's code.
    int32_t LoadRecordData();
    // Gives the locked record up; the cursor keeps its country, tile and validity, so it can
    // still be assigned or stepped from, and LoadRecordData locks the record again.
    void ReleaseRecord() { Release(); }
    // Takes the other cursor's country, tile and validity and locks the network record.
    void Assign(const RtgRecordCursor& other);
    // As Assign, moved by an up step (1 x + 1, 2 x + 1 and y + 1, 3 y + 1) or a down step
    // (towards x - 1 and y - 1). A step to a tile that does not exist leaves the cursor
    // invalid without record.
    void AssignAndStepUp(const RtgRecordCursor& other, uint8_t step);
    void AssignAndStepDown(const RtgRecordCursor& other, uint8_t step);
    // Stands on the tile where an accessor of a country stands, without
    // locking its record: for a caller that keeps a copy of the record and the accessor it was
    // read through. Valid as after a read of an existing tile; LoadRecordData locks the record.
    void PlaceAt(const RtgTileAccessor& accessor, uint16_t countryIndex);
    // PlaceAt, then moved by an up step (up) or a down step as AssignAndStepUp/Down move, and
    // the record locked: what those give from another cursor placed there, without taking the
    // country's data in use for that cursor when this one holds them already.
    void PlaceAtAndStep(const RtgTileAccessor& accessor, uint16_t countryIndex, uint8_t step,
                        bool up);

    bool IsValid() const { return m_bValid; }
    uint16_t CountryIndex() const { return m_nCountryIndex; }
    CRtgDataAccess* CountryData() const { return m_pCountryData; }
    const RtgTileAccessor& Accessor() const { return m_accessor; }
    // The locked record: null when none.
    const uint8_t* Record() const { return m_pRecord; }
    const uint8_t* RecordEnd() const { return m_holder.End(); }
    // Whether the cursor's user attaches every network record the cursor locks and tells the
    // record's file of one that does not attach (NoteDamagedRecord): the cursor then leaves
    // both to it. Off by default: the cursor tells the file itself.
    void SetUserAttaches(bool on) { m_bUserAttaches = on; }

private:
    void AssignAndStep(const RtgRecordCursor& other, uint8_t step, bool up);
    // Moves the accessor by the step and locks the record, through the entry the step read.
    void StepAndLoad(uint8_t step, bool up);
    int32_t LoadRecordData(const TileEntry* entry);
    void Release();

    CRtgDataAccess* m_pCountryData = nullptr; // in use while held; owned by the manager
    RtgTileAccessor m_accessor;
    RtgRecordHolder m_holder;
    const uint8_t* m_pRecord = nullptr;
    uint16_t m_nCountryIndex = kNoCountry;
    bool m_bValid = false;
    bool m_bUserAttaches = false;
};

// A tile of a country of the set (null: none) with its description record locked, for callers
// that already hold the country's routing data in use: it takes none in use and gives none
// back. Invalid (without record) as the record cursor.
class RtgTileCursor {
public:
    RtgTileCursor(const RtgMapData* set, uint32_t tile, uint16_t countryIndex);
    bool IsValid() const { return m_bValid; }
    uint16_t CountryIndex() const { return m_nCountryIndex; }
    const RtgTileAccessor& Accessor() const { return m_accessor; }
    const uint8_t* Record() const { return m_holder.Begin(); }
    const uint8_t* RecordEnd() const { return m_holder.End(); }

private:
    RtgTileAccessor m_accessor;
    RtgRecordHolder m_holder;
    uint16_t m_nCountryIndex;
    bool m_bValid = false;
};

class RtgSegmentRecord;

// A node of a tile (from its country code, tile number and index) with its links and its
// teleporter entries.
class RtgTileLinkTable {
public:
    // The node in the set (borrowed; null: none, the node is not valid).
    RtgTileLinkTable(const RtgMapData* set, uint16_t countryCode, uint32_t tile, uint16_t node);

    bool IsNodeValid() const { return m_bNodeValid; }
    const RtgRecordCursor& Cursor() const { return m_cursor; }
    uint16_t NodeIndex() const { return m_nNode; }
    uint8_t NodeByte() const { return m_pNodeByte != nullptr ? *m_pNodeByte : 0; }
    uint8_t LinkCount() const { return m_links.count; }
    const NodeLinkList& Links() const { return m_links; }
    const NodeExtraData& FreeTeleporters() const { return m_free; }
    const NodeExtraData& ChargedTeleporters() const { return m_charged; }

    // The node's k-th link reference as a segment; false for an empty reference or one past
    // the node's list. startsHere: the segment's end A is this node.
    bool Resolve(uint8_t k, RtgSegmentRecord& segment, bool& startsHere) const;

private:
    RtgRecordCursor m_cursor;
    NetworkTileRecord m_record;
    uint16_t m_nNode;
    bool m_bNodeValid = false;
    const uint8_t* m_pNodeByte = nullptr;
    NodeLinkList m_links;
    NodeExtraData m_free;
    NodeExtraData m_charged;
};

class RtgSegmentRecord {
public:
    RtgSegmentRecord() = default;
    // Stands on link `link` of the tile that the cursor reaches by the step.
    void AssignAndStepDown(const RtgRecordCursor& from, uint8_t step, uint16_t link);
    void MoveTo(const RtgMapData* set, uint32_t tile, uint16_t countryIndex, uint16_t link);

    bool IsValid() const { return m_bLinkValid; }
    const RtgRecordCursor& Cursor() const { return m_cursor; }
    uint16_t LinkNumber() const { return m_nLink; }
    const NetLink& Link() const { return m_link; }

    // The positions of the two end nodes in the segment's tile. An end without node, or whose
    // tile or node cannot be read, keeps the caller's position; then an end in the tile at
    // x + 1 gets x = 254 and one at y + 1 gets y = 254.
    void GetEndNodePositions(XYNOffset& from, XYNOffset& to) const;
    // Grid positions (tile x 254 + x, tile y 254 + y) of both ends, from (0, 0, 0) positions.
    void GetSegmentEndGridPositions(int32_t& fromX, int32_t& fromY, uint8_t& fromN, int32_t& toX,
                                    int32_t& toY, uint8_t& toN) const;

private:
    void SelectLink(uint16_t link);

    RtgRecordCursor m_cursor;
    uint16_t m_nLink = 0;
    NetLink m_link;
    bool m_bLinkValid = false;
};
