#pragma once
// LayerAccess: what the route search reads the road-editor and time-dependent layers through.
// The router borrows one (the layer management owns it) and calls its virtual operations,
// which keep this slot order. Road-editor questions name a segment or ferry connection by its
// element key and answer from the active layer's attribute lists; time-profile questions give
// the travel time and speed of a segment at a point in time.
//
// Init attaches the access to the shared memory of the layers; without it (or without an
// active layer) nothing is found, nothing is blocked, maluses are 0 and travel times are the
// static ones. Tests derive fakes that override what they need. A list is the address of an
// attribute list (null finds nothing); a list inside the active layer is walked no further
// than the layer's end, and every table offset of the layer is checked against its size, so a
// damaged layer finds nothing rather than reading past its slot. One router's thread.

#include "routing/base/BlockHashTable.h"
#include "routing/engine/layers/DynamicParameter.h"
#include "routing/engine/layers/SharedMemory.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace rtg {

class RouteListEntry;

class LayerAccess {
public:
    LayerAccess();
    LayerAccess(const LayerAccess&) = delete;
    LayerAccess& operator=(const LayerAccess&) = delete;

    virtual ~LayerAccess();                                             // slot 0
    virtual int32_t Init(uint32_t sharedMemoryKey, const char* folder); // 1
    virtual int32_t Close();                                            // 2
    virtual int32_t SetActiveLayer(int16_t row);                        // 3
    virtual bool IsActive() const;                                      // 4
    virtual const uint8_t* GetCountry(uint16_t country);                // 5
    virtual const uint8_t* GetTileAt(const uint8_t* country, uint16_t column, uint16_t row); // 6
    virtual const uint8_t* GetTile(const uint8_t* country, uint32_t tile);                   // 7
    virtual const uint8_t* GetKind0Table(const uint8_t* tile);                               // 8
    virtual const uint8_t* GetKind0Element(const uint8_t* table, uint16_t index);            // 9
    virtual bool FindKind0Value(const ElementKey& key, int32_t code, uint8_t& value);        // 10
    virtual bool FindShortValue(const uint8_t* list, int32_t code, uint8_t& value);          // 11
    virtual const uint8_t* GetSegmentTable(const uint8_t* tile);                             // 12
    virtual const uint8_t* GetSegmentAttributes(uint16_t country, uint32_t tile,
                                                uint16_t index);                    // 13
    virtual const uint8_t* GetSegmentElement(const uint8_t* table, uint16_t index); // 14
    virtual bool FindSegmentValue(const ElementKey& key, int32_t code, int16_t& first,
                                  int16_t& second); // 15
    virtual bool FindDirectionalValue(const uint8_t* list, int32_t code, int16_t& first,
                                      int16_t& second);                              // 16
    virtual bool IsSegmentBlocked(const ElementKey& key, bool invert, int32_t dir);  // 17
    virtual bool IsBlockedForVehicle(const uint8_t* list, bool invert, int32_t dir); // 18
    virtual bool CollectSegmentRestrictions(const ElementKey& key, bool invert, int32_t dir,
                                            std::map<int32_t, int32_t>& out); // 19
    virtual bool CollectRestrictions(const uint8_t* list, bool invert, int32_t dir,
                                     std::map<int32_t, int32_t>& out); // 20
    virtual int16_t& GetSegmentListMalus(int16_t& malus, const ElementKey& key, bool invert,
                                         int32_t dir);                                        // 21
    virtual int16_t& GetMalus(int16_t& malus, const uint8_t* list, bool invert, int32_t dir); // 22
    virtual const uint8_t* GetFerryTable(const uint8_t* tile);                                // 23
    virtual const uint8_t* GetFerryElement(const uint8_t* table, uint16_t index);             // 24
    virtual const uint8_t* GetFerryAttributes(const ElementKey& key);                         // 25
    virtual bool FindFerryValue(const ElementKey& key, int32_t code, int16_t& value);         // 26
    virtual bool FindValue(const uint8_t* list, int32_t code, int16_t& value);                // 27
    virtual bool IsFerryBlocked(const ElementKey& key);                                       // 28
    virtual bool IsFerryListBlocked(const uint8_t* list);                                     // 29
    virtual int16_t& GetFerryMalus(int16_t& malus, const ElementKey& key);                    // 30
    virtual int16_t& GetFerryListMalus(int16_t& malus, const uint8_t* list);                  // 31
    virtual int32_t SetGLLayerIndex(int16_t first, int16_t second);                           // 32
    virtual int32_t SetRoutingDirection(uint8_t direction);                                   // 33
    virtual uint8_t GetAverageSpeed(int32_t segmentCode, uint16_t length, uint8_t speed,
                                    uint16_t timePerMetre, const CurrTime& time,
                                    int32_t dir); // 34
    virtual uint8_t GetProfileSpeed(int32_t segmentCode, uint8_t speed, const CurrTime& time,
                                    int32_t dir, uint8_t& kind); // 35
    virtual int32_t GetTravelTime(int32_t segmentCode, uint16_t length, uint16_t timePerMetre,
                                  const CurrTime& time, int32_t dir); // 36
    virtual bool HasGLLayer() const;                                  // 37
    virtual bool WasGLUsed() const;                                   // 38
    virtual void ResetGLUsed();                                       // 39
    virtual int32_t TravelTimeForward(int32_t segmentCode, uint16_t length, uint16_t timePerMetre,
                                      const CurrTime& time,
                                      int32_t dir); // 40
    virtual int32_t TravelTimeBackward(int32_t segmentCode, uint16_t length, uint16_t timePerMetre,
                                       const CurrTime& time,
                                       int32_t dir);                // 41
    virtual void PrepareForward(int32_t segmentCode, int32_t dir);  // 42
    virtual void PrepareBackward(int32_t segmentCode, int32_t dir); // 43
    virtual int16_t FindHead(const CurrTime& time);                 // 44
    virtual int16_t FindPhase(const CurrTime& time, int16_t head);  // 45

    // A copy of the segment's attribute entries {code, two value bytes} up to and with the end
    // entry (code 255); empty when the layers hold no list for the segment. A list inside the
    // active layer is copied no further than the layer's end, and then ends with an added end
    // entry.
    std::vector<uint8_t> SegmentAttributeEntries(uint16_t country, uint32_t tile, uint16_t index);
    // The segment's length from a switched-on code 1 (the last one wins), else the default.
    void GetSegmentLength(const uint8_t* list, int16_t defaultLength, int16_t& length);
    // The switched-on codes of a list applied to a copy of a 7-byte segment record or a
    // 22-byte ferry record: out is the copy when something changed, else the record.
    bool ApplyToSegmentRecord(const uint8_t* list, const uint8_t* record, uint8_t* copy,
                              const uint8_t*& out);
    bool ApplyToFerryRecord(const uint8_t* list, const uint8_t* record, uint8_t* copy,
                            const uint8_t*& out);
    // The same for the toll flags of a route-list segment entry: a switched-on code 7 sets
    // bit 0 (car toll), 8 bit 1 (truck toll) and 49 bit 4 (vignette) to bit 0 of its first
    // value byte.
    // The toll flag bits that a list's switched-on codes 7, 8 and 49 set (the same bits, each
    // to bit 0 of its code's first value byte): mask holds the bits the list decides, bits
    // their values. False, with both 0, when the list decides none.
    bool TollFlagBits(const uint8_t* list, uint8_t& mask, uint8_t& bits) const;
    bool ApplyTollFlags(const uint8_t* list, const RouteListEntry& record, RouteListEntry* copy,
                        const RouteListEntry*& out);
    // The active layer's data after its 48-byte head, and its size; -5012 without an active
    // layer or for a layer below 48 bytes.
    int32_t GetActiveLayerBody(const uint8_t*& body, int32_t& size) const;

    const AttributeValueTable& GetAttributeValues() const { return m_AttributeValues; }
    void SetAttributeValues(const AttributeValueTable& table) { m_AttributeValues = table; }
    const DynamicParameter& GetDynamicParameter() const { return m_DynamicParameter; }
    void SetDynamicParameter(const DynamicParameter& parameter) { m_DynamicParameter = parameter; }

protected:
    struct GLHead {
        bool valid = false;
        int32_t start = 0;
        int32_t duration = 0;
        const uint8_t* phases = nullptr; // (start step, value) pairs
        int16_t raster = 0;
        int16_t count = 0;
        int32_t step = 0;
        bool speedMode = true;
        uint8_t freeFlow = 0;

        uint8_t Start(int32_t i) const { return phases[2 * i]; }
        uint8_t Value(int32_t i) const { return phases[2 * i + 1]; }
        int32_t End(int32_t i) const { return i + 1 < count ? Start(i + 1) - 1 : raster; }
    };

    // The travel time of the phase a walk starts in, which it spends r0 ms of: done with the
    // result when the segment is passed within it, else the segment's total in the head's
    // units (metres in speed mode, length x unitsPerMetre in duration mode) and the part
    // covered.
    struct FirstPiece {
        bool done = false;
        uint64_t result = 0;
        uint64_t total = 0;
        uint64_t covered = 0;
    };
    FirstPiece FirstPhase(const GLHead& head, int32_t p, uint64_t r0, uint16_t length,
                          uint64_t unitsPerMetre) const;
    // A dynamic time raised to the static time when the limit flag asks for it, and clamped.
    int32_t Finish(uint64_t result, int64_t staticTime) const;

    void Prepare(int32_t segmentCode, int32_t dir, bool backward);
    // The time-dependent travel time of a segment entered (forward) or left (backward) at
    // time: the walk over the phases of the dynamic layers from the one holding time.
    enum class WalkDirection : uint8_t { Forward, Backward };
    int32_t TravelTimeWalk(WalkDirection direction, int32_t segmentCode, uint16_t length,
                           uint16_t timePerMetre, const CurrTime& time, int32_t dir);
    // The inside of the active layer: base + offset when need bytes from there lie inside.
    const uint8_t* Inside(const uint8_t* base, int64_t offset, int64_t need) const;
    // The end of the walk of a list: the active layer's end for a list inside it.
    const uint8_t* ListEnd(const uint8_t* list) const;
    const uint8_t* FindTable(const uint8_t* tile, uint8_t kind);
    const uint8_t* FindElement(const uint8_t* table, uint16_t index);

    std::unique_ptr<ShmLayerAccess> m_pShm;
    std::array<GLHead, 2> m_Heads{};
    std::array<uint8_t, 2 * 1024> m_Entries{};
    const uint8_t* m_pActiveData = nullptr;
    int32_t m_nActiveSize = 0;
    uint16_t m_nCachedCountry = 0;
    uint32_t m_nCachedTile = 0;
    const uint8_t* m_pCachedTable = nullptr;

    bool m_bGLUsed = false;
    int16_t m_nGLLayerCount = 0;
    int16_t m_GLRows[2] = {-1, -1};
    int16_t m_nActiveRow = -1;
    uint8_t m_nRoutingDirection = 0;
    // Country number -> {address of the country block, country number}.
    struct CountryBlock {
        int32_t address = 0;
        int16_t country = 0;
    };
    BlockHashTable<CountryKey, CountryBlock> m_CountryCache;
    AttributeValueTable m_AttributeValues;
    DynamicParameter m_DynamicParameter;
};

} // namespace rtg
