#pragma once
// The effective toll flags of one link, from its sources in a fixed order: the road editor's
// per-country toll data where it covers the link's country (the network record is then not
// consulted, even when the lookup fails), else the network record's toll flag block, then the
// single overrides of the road editor's link modifier for active codes 7, 8 and 49.
//
// One handler belongs to one owner (a network access query, a linker) on one thread; the map
// data set and the override source are borrowed. No error is returned: a failed lookup leaves
// the flags cleared (apart from the link number) and IsValid false.

#include "kernel/network/NetLinkIterator.h"

class LinkModifier;
class RoadEditorLinkData;
class RtgMapData;

class TollFlagHandler {
public:
    explicit TollFlagHandler(const RtgMapData* set) : m_pSet(set) {}

    // Switching off clears the flags; a disabled handler keeps them whatever is computed.
    void SetEnabled(bool enabled);
    bool IsEnabled() const { return m_bEnabled; }
    void SetOverrideSource(LinkModifier* source) { m_pOverrides = source; }
    void Compute(const NetLinkIterator& link);
    // Copies the link number and flag bits 0-6 into out (its other bits stay).
    void GetFlags(LinkTollFlags& out) const { out.CopyFrom(m_flags); }
    bool IsValid() const { return m_bValid; }

private:
    const RtgMapData* m_pSet; // borrowed
    bool m_bEnabled = true;
    const RoadEditorLinkData* m_pSeen = nullptr;      // borrowed from the set
    const RoadEditorLinkData* m_pTollTable = nullptr; // borrowed from the road editor
    LinkModifier* m_pOverrides = nullptr;             // borrowed
    LinkTollFlags m_flags;
    bool m_bValid = false;
};
