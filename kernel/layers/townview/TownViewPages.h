#pragma once
// The town view's two property pages, listed after the layer view page:
// - page 1 edits the symbols (kind, size, fill colour, the scale below which they show), the
//   four name fonts, line breaking, postcodes and the name colours;
// - page 2 edits the scale ranges of the names of unselected and selected towns and the
//   space reserved and checked around them; the "always" scale of a pair never stays above
//   its "never" scale once the user leaves the field.
//
// Threads: apartment-threaded; every call comes on the host's user-interface thread.

#include "kernel/layers/PropertyPageBase.h"
#include "platform/gdi/GdiTypes.h"

#include <array>

namespace townview {

class CTownViewPropertyPage final : public PropertyPage<CTownViewPropertyPage> {
public:
    CTownViewPropertyPage();

protected:
    void ReadObject(IUnknown* object) override;
    void WriteObject(IUnknown* object) override;
    void OnControlChanged(int code, int id, HWND control) override;

private:
    void EnableFillColor();

    COLORREF m_symbolColor = 0;
    COLORREF m_textColor = 0;
    COLORREF m_selectedTextColor = 0;
    std::array<LOGFONTW, 4> m_fonts{};
};

class CTownViewPropertyPage2 final : public PropertyPage<CTownViewPropertyPage2> {
public:
    CTownViewPropertyPage2();

protected:
    void ReadObject(IUnknown* object) override;
    void WriteObject(IUnknown* object) override;
    bool OnPageMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
};

} // namespace townview
