#pragma once
// The street view's render set-up: copies the view's label fonts, sign and street-name spaces,
// dimming, visibility and segment colours into the render configuration before the street
// view paints, when they changed since the last time. The view marks it changed on every
// Refresh and marks its fonts changed when a font changes.
//
// Street category of a palette entry: entries 1 to 7 are categories 1 to 7, entries 9 and 10
// categories 8 and 9; entry 0, entry 8 and entries from 11 on have none. An entry's inner pen
// style also gives its category's dash pattern.
//
// Ownership: the view and the configuration are borrowed (the view owns the set-up). Threads:
// the paint thread.

#include "kernel/layers/RenderedLayerView.h"
#include "kernel/rendering/configuration/RenderConfiguration.h"

#include <cstdint>

class CStreetView;

class CStreetRenderSetup : public CRenderSetup {
public:
    // A null configuration means the view's, as the view has it when Update runs.
    CStreetRenderSetup(CStreetView& view, CRenderConfiguration* configuration);

    void MarkChanged() override { m_changed = true; }
    void MarkFontsChanged() { m_fontsChanged = true; }
    // Brings the settings in after a change; true when it did.
    bool Update() override;

    // The street category of a palette entry; 0 for none.
    static int32_t CategoryOfEntry(size_t entry);
    // The dash pattern of a pen style: 1 dash, 2 dot, 3 dash-dot, 4 dash-dot-dot; others solid.
    static CRenderConfiguration::LinePattern PatternOfPenStyle(int32_t penStyle);

private:
    CRenderConfiguration* Configuration() const;
    void ApplyFonts(CRenderConfiguration& configuration);

    CStreetView& m_view;                   // owns this object
    CRenderConfiguration* m_configuration; // borrowed; null: the view's
    bool m_changed = true;
    bool m_fontsChanged = true;
};
