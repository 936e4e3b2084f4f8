/*
 * Works out the toll flags of one link at a time and keeps them until the next Compute or until
 * the handler is disabled. Compute resets the state, takes a base value from one source, then lays
 * overrides on top.
 */
#include "kernel/network/TollFlagHandler.h"

#include "kernel/network/RoadEditorLinkData.h"
#include "kernel/network/RtgMapData.h"

void TollFlagHandler::SetEnabled(bool enabled) {
    m_bEnabled = enabled;
    if (!enabled) {
        m_flags.Clear();
        m_bValid = false;
    }
}

void TollFlagHandler::Compute(const NetLinkIterator& link) {
    if (!m_bEnabled) {
        return;
    }
    m_bValid = false;
    m_flags.Clear();
    m_flags.SetLink(link.LinkNumber());

    const RoadEditorLinkData* data = m_pSet != nullptr ? m_pSet->GetRoadEditorData() : nullptr;
    // The toll table is fetched again only when the set hands out a different road editor object.
    if (data != m_pSeen) {
        m_pSeen = data;
        m_pTollTable = data != nullptr ? data->GetCurrentLinkData() : nullptr;
    }
    const CUniqueID id = link.Id();
    if (m_pTollTable != nullptr && RoadEditorLinks::HasLinkData(m_pTollTable, id.code)) {
        m_bValid = RoadEditorLinks::GetTollFlags(m_pTollTable, id, m_flags) == 0;
    } else if (link.Record().IsAttached()) {
        const uint8_t* entry = nullptr;
        if (link.Record().TollFlagsOf(link.LinkNumber(), entry) == 0 && entry != nullptr) {
            m_flags.CopyFrom(LinkTollFlags::Decode(entry));
            m_bValid = true;
        }
    }
    // Overrides also apply when the base lookup failed, and a successful one makes the result
    // valid.
    if (m_pOverrides != nullptr) {
        const uint8_t* list = m_pOverrides->GetOverrides(id.code, id.number, id.index);
        LinkTollFlags changed;
        if (NetLinkIterator::ApplyTollOverrides(list, m_pOverrides, m_flags, changed)) {
            m_flags.CopyFrom(changed);
            m_bValid = true;
        }
    }
}
