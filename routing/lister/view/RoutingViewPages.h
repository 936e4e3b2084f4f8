#pragma once
// The routing view's two property pages, listed after the layer view page:
// - page 1 ("Cartavion5.Routing.View.PropertyPage") edits the drawing switches, the route
//   widths, the colours of the eight sign classes (chosen on a track bar), the sign font and
//   the placement spaces; its preview shows the chosen class's sign;
// - page 2 ("Cartavion5.Routing.View.PropertyPage2") edits visibility, colour and
//   transparency of the five alternatives of the template and of every connected route, and
//   shows an alternative of a connected route on the map.
// Both talk to the view only through IRoutingView3. Failures of the view's setters are
// swallowed by apply. Threads: apartment-threaded; the host's user-interface thread.

#include "kernel/layers/PropertyPageBase.h"
#include "platform/gdi/GdiTypes.h"

#include <array>
#include <vector>

namespace rtg {

inline constexpr int kSignClasses = 8;

class CRoutingPropertypage final : public PropertyPage<CRoutingPropertypage> {
public:
    CRoutingPropertypage();

    // Draws the preview of the chosen class into rect: two rounded rectangles and "TEST".
    void DrawPreview(HDC dc, const RECT& rect) const;
    int ChosenClass() const;
    const std::array<COLORREF, kSignClasses>& TextColours() const noexcept { return m_text; }
    const std::array<COLORREF, kSignClasses>& BackColours() const noexcept { return m_back; }

protected:
    void ReadObject(IUnknown* object) override;
    void WriteObject(IUnknown* object) override;
    void OnControlChanged(int code, int id, HWND control) override;
    bool OnPageMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void ShowClassName();
    bool PickClassColour(COLORREF& colour);

    std::array<COLORREF, kSignClasses> m_text{};
    std::array<COLORREF, kSignClasses> m_back{};
    LOGFONTW m_font{};
};

// The settings of one route (or of the template) as page 2 shows them.
struct RouteDisplaySettings {
    std::array<bool, 5> Visible{};
    std::array<COLORREF, 5> Colours{};
    std::array<LONG, 5> Transparencies{};
    ComPtr<IUnknown> Route;
};

class CRoutingPropertypage2 final : public PropertyPage<CRoutingPropertypage2> {
public:
    CRoutingPropertypage2();

    const std::vector<RouteDisplaySettings>& Records() const noexcept { return m_records; }
    // Fills rect with the colour of alternative i of the shown record, framed.
    void DrawColourButton(HDC dc, const RECT& rect, int alternative) const;

protected:
    void ReadObject(IUnknown* object) override;
    void WriteObject(IUnknown* object) override;
    void OnControlChanged(int code, int id, HWND control) override;
    bool OnPageMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void ShowRecord(size_t index);
    void TakeBack();

    std::vector<RouteDisplaySettings> m_records;
    size_t m_shown = 0;
    ComPtr<IUnknown> m_view;
};

} // namespace rtg
