#pragma once
// RoadEditorLinkCursor: the link cursor of the searches. Beside the link record it holds the
// road-editor switch of the parameter set and the router's layer access, and after every
// SetLink the link's road-editor attribute list (null when the switch is off, there is no
// layer access or the layer has no list for the link). With a list, a switched-on length code
// of it is the link's Length. The layer access is borrowed from the
// router; one search's thread.

#include "routing/engine/search/RouterCursors.h"

#include <cstdint>

namespace rtg {

class LayerAccess;

class RoadEditorLinkCursor final : public RouterLinkCursor {
public:
    RoadEditorLinkCursor(bool enabled, LayerAccess* layer) : m_bEnabled(enabled), m_pLayer(layer) {}

    // The base positioning, then the link's road-editor list. With the switch off or without
    // layer access there is no list to look up, and the base positioning is all there is.
    bool SetLink(uint16_t link) final {
        m_pList = nullptr;
        SetRoadEditorTollFlags(false, 0);
        if (!m_bEnabled || m_pLayer == nullptr) {
            return RouterLinkCursor::SetLink(link);
        }
        return SetLinkWithLayer(link);
    }

    bool Enabled() const { return m_bEnabled; }
    LayerAccess* Layer() const { return m_pLayer; }
    const uint8_t* AttributeList() const { return m_pList; }
    bool HasRoadEditorData() const { return m_pList != nullptr; }
    // The road-editor speed for direction d (1 along the stored direction, 0 against): 0
    // without switch, list, active layer or normal-speed code; else the layer's value, at
    // least 1.
    uint8_t RoadEditorSpeed(int32_t d) const;

private:
    bool SetLinkWithLayer(uint16_t link);

    bool m_bEnabled;
    LayerAccess* m_pLayer;            // borrowed from the router
    const uint8_t* m_pList = nullptr; // inside the layer data
};

} // namespace rtg
