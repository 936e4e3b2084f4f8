#pragma once
// The street view's five property pages, listed after the layer view page:
// - page 1: the four label fonts with their smoothing and colours;
// - page 2: the scale ranges and spacing of road numbers and street names;
// - page 3: the signs and symbols, each switched by a symbol flag with its scale limit;
// - page 4: the road colours per class, the toll and scenic colours and the width factor;
// - page 5: the route markings, switched by symbol flags with their limits.
// Pages 3 and 5 leave every symbol flag they do not show as the view holds it when they apply
// (not as it was when they read it: the other flag page, applied by the same OK, or a client
// may have changed it in between).
//
// Threads: apartment-threaded; every call comes on the host's user-interface thread.

#include "kernel/layers/PropertyPageBase.h"
#include "platform/gdi/GdiTypes.h"

#include <array>
#include <span>
#include <vector>

namespace streetview {

class CStreetViewPropertyPage final : public PropertyPage<CStreetViewPropertyPage> {
public:
    CStreetViewPropertyPage();

protected:
    void OnInitPage() override;
    void ReadObject(IUnknown* object) override;
    void WriteObject(IUnknown* object) override;
    void OnControlChanged(int code, int id, HWND control) override;

private:
    std::array<LOGFONTW, 4> m_fonts{};
    std::array<COLORREF, 4> m_colors{}; // entry 0 (the sign font) has none
};

class CStreetViewPropertyPage2 final : public PropertyPage<CStreetViewPropertyPage2> {
public:
    CStreetViewPropertyPage2();

protected:
    void ReadObject(IUnknown* object) override;
    void WriteObject(IUnknown* object) override;
    bool OnPageMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
};

// A check box that switches one symbol flag, with the edit of its scale limit.
struct SymbolFlagRow {
    int check;
    ULONG flag;
    int limit;
};

// Pages 3 and 5: symbol flags with their limits; page 3 also the short highway junction texts.
class CStreetViewFlagPage : public CPropertyPageBase {
public:
    CStreetViewFlagPage(const DialogTemplate& dialog, const char16_t* title,
                        std::span<const SymbolFlagRow> rows, bool withJunctionTexts);

protected:
    void ReadObject(IUnknown* object) override;
    void WriteObject(IUnknown* object) override;
    void OnControlChanged(int code, int id, HWND control) override;

private:
    void EnableLimits();

    std::span<const SymbolFlagRow> m_rows;
    bool m_withJunctionTexts;
    ULONG m_flags = 0; // the word read last
};

class CStreetViewPropertyPage3 final
    : public PropertyPage<CStreetViewPropertyPage3, CStreetViewFlagPage> {
public:
    CStreetViewPropertyPage3();
};

class CStreetViewPropertyPage5 final
    : public PropertyPage<CStreetViewPropertyPage5, CStreetViewFlagPage> {
public:
    CStreetViewPropertyPage5();
};

class CStreetViewPropertyPage4 final : public PropertyPage<CStreetViewPropertyPage4> {
public:
    CStreetViewPropertyPage4();

protected:
    void OnInitPage() override;
    void ReadObject(IUnknown* object) override;
    void WriteObject(IUnknown* object) override;
    void OnControlChanged(int code, int id, HWND control) override;

private:
    std::vector<ULONG> m_inner;
    std::vector<ULONG> m_outer;
    std::vector<LONG> m_penStyles;
    ULONG m_tollColor = 0;
    ULONG m_scenicColor = 0;
};

} // namespace streetview
