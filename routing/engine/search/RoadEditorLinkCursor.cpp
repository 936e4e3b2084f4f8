#include "routing/engine/search/RoadEditorLinkCursor.h"

#include "routing/engine/layers/LayerAccess.h"
#include "routing/engine/search/CostModel.h"

#include <array>

namespace rtg {

bool RoadEditorLinkCursor::SetLinkWithLayer(uint16_t link) {
    if (!RouterLinkCursor::SetLink(link)) {
        return false;
    }
    const CUniqueID key = SegmentKey();
    m_pList = m_pLayer->GetSegmentAttributes(key.code, key.number, key.index);
    // The switched-on codes of the list (closures, toll, urban and ramp flags) change the
    // record that the searches price: they read the changed copy.
    const uint8_t* record = m_pList != nullptr ? Tile().Record().LinkAddress(link) : nullptr;
    if (record != nullptr) {
        std::array<uint8_t, netrecord::kLinkSize> copy{};
        const uint8_t* effective = record;
        if (m_pLayer->ApplyToSegmentRecord(m_pList, record, copy.data(), effective)) {
            SetEffectiveLink(NetLink::Decode(effective));
        }
        // Its switched-on toll codes replace those bits of the link's toll flag entry (a link
        // without one starts from no toll): the toll and vignette maluses read these flags.
        uint8_t mask = 0;
        uint8_t bits = 0;
        if (m_pLayer->TollFlagBits(m_pList, mask, bits)) {
            const uint8_t* entry = nullptr;
            const uint8_t stored =
                Tile().Record().TollFlagsOf(link, entry) == 0 && entry != nullptr ? entry[2] : 0;
            SetRoadEditorTollFlags(true, static_cast<uint8_t>((stored & ~mask) | bits));
        }
        // A switched-on length code of the list is the link's length; a negative value is no
        // length and leaves the stored one.
        const uint16_t stored = Length();
        int16_t length = static_cast<int16_t>(stored);
        m_pLayer->GetSegmentLength(m_pList, length, length);
        if (IsValid() && length >= 0 && static_cast<uint16_t>(length) != stored) {
            SetEffectiveLength(static_cast<uint16_t>(length));
        }
    }
    return true;
}

uint8_t RoadEditorLinkCursor::RoadEditorSpeed(int32_t d) const {
    if (m_pList == nullptr) {
        return 0;
    }
    const CUniqueID key = SegmentKey();
    return rtg::RoadEditorSpeed(m_pLayer, m_bEnabled, ElementKey{key.code, key.number, key.index},
                                d);
}

} // namespace rtg
