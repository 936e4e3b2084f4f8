/*
 * Keeps the road-editor attribute list of a ferry in step with the cursor's record: construction
 * and each SetFerryRecord reload it.
 */
#include "routing/engine/search/FerryCursor.h"

#include "routing/base/BlockHashTable.h"
#include "routing/engine/layers/LayerAccess.h"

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
    // Cleared first, so an invalid position, a disabled cursor or an absent layer never leaves the
    // previous record's list behind.
    m_pList = nullptr;
    if (IsValid() && m_bEnabled && m_pLayer != nullptr) {
        const CUniqueID key = SegmentKey();
        m_pList = m_pLayer->GetFerryAttributes(ElementKey{key.code, key.number, key.index});
    }
}

} // namespace rtg
