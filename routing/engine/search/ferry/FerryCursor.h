#pragma once
// FerryCursor: the cursor of a ferry or piggy-back connection record as the searches price
// it: the record, the road-editor switch of the parameter set, the router's layer access and
// the connection's road-editor attribute list (null when the switch is off, there is no layer
// access or the layer has no list). The layer access is borrowed from the router; one
// search's thread.

#include "routing/engine/search/RouterCursors.h"

#include <cstdint>

namespace rtg {

class LayerAccess;

class FerryCursor : public ConnectionCursor {
public:
    FerryCursor(bool enabled, LayerAccess* layer)
        : ConnectionCursor(true), m_bEnabled(enabled), m_pLayer(layer) {}
    // On the record {country code, tile number, position} of the context's map data; invalid
    // when not in the data.
    FerryCursor(const SearchContext& context, bool enabled, LayerAccess* layer,
                const CUniqueID& id);

    // Positions on a record of the tile and loads its road-editor list.
    bool SetFerryRecord(uint16_t position);

    bool Enabled() const { return m_bEnabled; }
    LayerAccess* Layer() const { return m_pLayer; }
    const uint8_t* AttributeList() const { return m_pList; }

private:
    void LoadRoadEditorData();

    bool m_bEnabled;
    LayerAccess* m_pLayer;            // borrowed from the router
    const uint8_t* m_pList = nullptr; // inside the layer data
};

} // namespace rtg
