#pragma once
// The area view's two property pages, listed after the layer view page:
// - page 1 edits the label font, the scale up to which area names show and the factor on
//   the border line widths;
// - page 2 edits each area entry's colours, hatching and transparency; the draw style is
//   shown, not edited. It loads the entries once per dialog and keeps showing its own values
//   after an apply; the entries it holds are freed when the dialog is made again or the page
//   goes.
//
// Threads: apartment-threaded; every call comes on the host's user-interface thread.

#include "common/draw/PopupMenu.h"
#include "kernel/layers/PropertyPageBase.h"
#include "platform/gdi/GdiTypes.h"

#include <cstdint>

namespace polylineview {

class CPolylineViewPropertyPage : public PropertyPage<CPolylineViewPropertyPage> {
public:
    // A host may make the label page part of an object of its own; the area page stands alone.
    static constexpr bool kAggregatable = true;

    CPolylineViewPropertyPage();

protected:
    void ReadObject(IUnknown* object) override;
    void WriteObject(IUnknown* object) override;
    void OnControlChanged(int code, int id, HWND control) override;

private:
    LOGFONTW m_font{};
};

class CPolylineViewPropertyPage2 final : public PropertyPage<CPolylineViewPropertyPage2> {
public:
    CPolylineViewPropertyPage2();
    ~CPolylineViewPropertyPage2() override;

protected:
    void OnInitPage() override;
    void ReadObject(IUnknown* object) override;
    void WriteObject(IUnknown* object) override;
    void OnControlChanged(int code, int id, HWND control) override;
    bool OnPageMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    // The area entries as the view handed them over; the arrays are the page's.
    struct Entries {
        uint8_t* types = nullptr;
        ULONG* penColors = nullptr;
        ULONG* brushColors = nullptr;
        ULONG* hatchLineColors = nullptr;
        LONG* hatchStyles = nullptr;
        double* alphablending = nullptr;
        LONG count = 0;
    };
    void FreeEntries();
    int Selected() const; // -1 without a valid selection
    void ShowHatch(bool enabled);
    void ShowTransparency();
    void ChooseEntryColor(ULONG* colors);
    void Scroll(int code, int thumb);

    Entries m_entries;
    HeadlessScrollBar m_scrollState;
    ScrollBarControl m_scroll;
};

} // namespace polylineview
