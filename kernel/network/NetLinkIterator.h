#pragma once
// Stands on one link of the road network and hands out its 7 bytes and its length as they
// apply at query time: the road editor's link modifier (borrowed from the routing map data
// set, by default the module's current one) may override a link's attributes code by code, each
// code only while the modifier marks it active. Also the road editor's per-link toll flags.
//
// An iterator belongs to one query on one thread and keeps its country's routing data in use
// for its life; it must not outlive its set. A link the record does not hold leaves
// the iterator invalid (IsValid false, zero link bytes).
//
// An iterator made with the apply flag and a dynamic layer request (borrowed; it must outlive
// the iterator) asks the process-wide dynamic layer access for every link it stands on and
// keeps the action results of both directions; SetLink then answers that access's code (0, or
// layererr::NotApplicable (-8406) when no direction holds values, layererr::NoStore (-8004)
// when the access cannot be created, or a code of the rule evaluation). The link stays
// positioned whatever the code.
//
// Results: 0; netre::NoData (-7028) when the road editor has no data for the country or
// tile; the road editor decoder's codes.

#include "kernel/network/LayerRuleSet.h"
#include "kernel/network/NetworkTileRecord.h"
#include "kernel/network/RtgMapData.h"
#include "kernel/network/RtgTileAccess.h"

#include <array>
#include <cstdint>

class LinkModifier;
class RoadEditorLinkData;

namespace netre {
inline constexpr int32_t NoData = -7028;
inline constexpr uint8_t codeLength = 1;
inline constexpr uint8_t codeUrban = 2;
inline constexpr uint8_t codeRamp = 3;
inline constexpr uint8_t codeBlocksCar = 5;
inline constexpr uint8_t codeBlocksTruck = 6;
inline constexpr uint8_t codeTollCar = 7;
inline constexpr uint8_t codeTollTruck = 8;
inline constexpr uint8_t codeVignette = 49;
} // namespace netre

using LinkBytes = std::array<uint8_t, netrecord::kLinkSize>;

// A toll flag entry of a link: bits 0-11 of the word are the link number, the flag byte holds
// bit 0 car toll, 1 truck toll, 3 toll for all, 4 car vignette, 5 truck vignette, 6 the
// linker's flag (bit 2 carried along). Copying takes the link number and flag bits 0-6 only:
// the target's word bits 12-15 and flag bit 7 stay.
struct LinkTollFlags {
    static constexpr uint16_t kLinkMask = 0x0FFF;
    static constexpr uint8_t kFlagMask = 0x7F;
    static constexpr uint8_t bitTollCar = 0x01;
    static constexpr uint8_t bitTollTruck = 0x02;
    static constexpr uint8_t bitVignetteCar = 0x10;

    uint16_t word = 0;
    uint8_t flags = 0;

    uint16_t Link() const { return static_cast<uint16_t>(word & kLinkMask); }
    void SetLink(uint16_t link) {
        word = static_cast<uint16_t>((word & ~kLinkMask) | (link & kLinkMask));
    }
    void CopyFrom(const LinkTollFlags& other) {
        SetLink(other.Link());
        flags = static_cast<uint8_t>((flags & ~kFlagMask) | (other.flags & kFlagMask));
    }
    void Clear() { *this = LinkTollFlags(); }
    // The 3 bytes of a block-4 entry.
    static LinkTollFlags Decode(const uint8_t* entry);
};

class NetLinkIterator {
public:
    // Stands on link id.index of the tile id.number of country id.code of the set (null: none,
    // no tile). With a request, each link's dynamic layer values are asked for.
    NetLinkIterator(const CUniqueID& id, bool applyOverrides, const RtgMapData* set,
                    const layer::DynamicLayerRequest* request = nullptr);
    NetLinkIterator(const NetLinkIterator&) = delete;
    NetLinkIterator& operator=(const NetLinkIterator&) = delete;
    ~NetLinkIterator();

    // Moves to another link of the same tile; 0 or the dynamic layer access's code.
    int32_t SetLink(uint16_t link);
    // Takes the other iterator's tile, link, apply flag, modifier and dynamic layer request.
    void Assign(const NetLinkIterator& other);
    // The code of the last SetLink.
    int32_t DynamicCode() const { return m_nDynamicCode; }
    // The dynamic layer results of the current link per direction, and whether they hold values.
    const layer::ActionResult& ForwardResult() const { return m_forward; }
    const layer::ActionResult& BackwardResult() const { return m_backward; }
    bool HasForwardResult() const { return m_bForward; }
    bool HasBackwardResult() const { return m_bBackward; }

    bool IsValid() const { return m_bLinkValid; }
    const RtgTileAccessor& Accessor() const { return m_accessor; }
    const NetworkTileRecord& Record() const { return m_record; }
    uint16_t LinkNumber() const { return m_nLink; }
    uint16_t CountryCode() const { return m_nCountryCode; }
    // The map data set the iterator reads (borrowed; null when there was none).
    const RtgMapData* Set() const { return m_pSet; }
    uint32_t TileNumber() const { return m_accessor.TileNumber(); }
    CUniqueID Id() const { return {CountryCode(), TileNumber(), m_nLink}; }
    // The stored bytes and the bytes as they apply.
    const LinkBytes& StoredLink() const { return m_stored; }
    const LinkBytes& AppliedLink() const { return m_bOverridden ? m_copy : m_stored; }
    NetLink Link() const { return NetLink::Decode(AppliedLink().data()); }
    // The length (long lengths from block 3), then a length override of an active code 1.
    uint16_t Length() const;

    // Writes the overrides of an active modifier into `copy`. applied = copy when anything
    // changed, else stored; returns whether anything changed. Without list or modifier: false.
    static bool ApplyOverrides(const uint8_t* list, const LinkModifier* modifier,
                               const LinkBytes& stored, LinkBytes& copy, const LinkBytes*& applied);
    // Codes 7, 8 and 49 of an active modifier set bits 0, 1 and 4 from the value's bit 0.
    static bool ApplyTollOverrides(const uint8_t* list, const LinkModifier* modifier,
                                   const LinkTollFlags& flags, LinkTollFlags& out);

private:
    // Takes the country's routing data in use and reads the tile's network record.
    void MoveTo(CRtgDataAccess* data, uint32_t tile);
    // Asks the dynamic layer access for the current link when a request is present.
    int32_t ApplyDynamicLayers();

    const RtgMapData* m_pSet;          // borrowed
    CRtgDataAccess* m_pData = nullptr; // in use while held; owned by the manager
    uint16_t m_nCountryCode = 0;
    RtgTileAccessor m_accessor;
    RtgRecordHolder m_holder;
    NetworkTileRecord m_record;
    uint16_t m_nLink = 0;
    bool m_bLinkValid = false;
    LinkBytes m_stored{};
    LinkBytes m_copy{};
    bool m_bOverridden = false;
    bool m_bApply = false;
    const uint8_t* m_pOverrides = nullptr;                  // owned by the modifier
    LinkModifier* m_pModifier = nullptr;                    // borrowed from the current set
    const layer::DynamicLayerRequest* m_pRequest = nullptr; // borrowed from the caller
    layer::ActionResult m_forward;
    layer::ActionResult m_backward;
    bool m_bForward = false;
    bool m_bBackward = false;
    int32_t m_nDynamicCode = 0;
};

// The road editor's link data per country.
struct RoadEditorLinks {
    // An entry for the code that is not disabled and holds items.
    static bool HasLinkData(const RoadEditorLinkData* data, uint16_t countryCode);
    static int32_t GetLinkFlags(const RoadEditorLinkData* data, const CUniqueID& id,
                                uint8_t (&out)[7]);
    // As GetLinkFlags; flag bit i set when byte i is non-zero (the link number is not touched).
    static int32_t GetTollFlags(const RoadEditorLinkData* data, const CUniqueID& id,
                                LinkTollFlags& out);
};
