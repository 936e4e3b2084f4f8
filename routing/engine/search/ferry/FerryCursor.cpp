#include "routing/engine/search/ferry/FerryCursor.h"

#include "routing/base/BlockHashTable.h"
#include "routing/engine/layers/LayerAccess.h"

#include <array>

namespace rtg {

FerryCursor::FerryCursor(const SearchContext& context, bool enabled, LayerAccess* layer,
                         const CUniqueID& id)
    : ConnectionCursor(context, true, id), m_bEnabled(enabled), m_pLayer(layer) {
    LoadRoadEditorData();
}

bool FerryCursor::SetFerryRecord(uint16_t position) {
    SetRecord(position);
    LoadRoadEditorData();
    return IsValid();
}

void FerryCursor::LoadRoadEditorData() {
    m_pList = nullptr;
    if (!IsValid() || !m_bEnabled || m_pLayer == nullptr) {
        return;
    }
    const CUniqueID key = SegmentKey();
    m_pList = m_pLayer->GetFerryAttributes(ElementKey{key.code, key.number, key.index});
    // The switched-on codes of the list (duration, length, closures, toll) change the record
    // that the searches price: they read the changed copy.
    if (m_pList != nullptr && StoredRecord() != nullptr) {
        std::array<uint8_t, netrecord::kChargedTeleporterSize> copy{};
        const uint8_t* effective = StoredRecord();
        if (m_pLayer->ApplyToFerryRecord(m_pList, StoredRecord(), copy.data(), effective)) {
            SetEffectiveRecord(effective);
        }
    }
}

} // namespace rtg
