#pragma once
// The settings interfaces of the town view: symbols, names of unselected and selected towns,
// the four name fonts, the relative text priorities, the text ranges and the town-symbol
// bounds. ITownView2_5_5_1_12 extends ITownView, ITownView2 extends ITownView2_5_5_1_12; the
// town view serves all three from one method table. Identifiers and method order are a
// binary contract: never reorder.
//
// Colours are OLE colours; scales are those of INavigate::get_Scale. Setters answer S_FALSE
// when nothing changes. Arrays handed out (relative text priorities, text ranges) are
// allocated with CoTaskMemAlloc and freed by the caller. Threads: the host's thread.

#include "platform/com/Bstr.h"
#include "platform/com/Unknown.h"

#include <cstdint>

inline constexpr CLSID CLSID_TownViewPropertyPage =
    MakeGuid("ECFFD61E-C0D1-4E1F-8367-557AF9BEBCE2");
inline constexpr CLSID CLSID_TownViewPropertyPage2 =
    MakeGuid("D07DE620-F690-41B4-8D46-ABB967DF71BB");
inline constexpr IID IID_ITownView = MakeGuid("92E9A20C-FA7B-49F4-BA7F-396595E6AC5F");
inline constexpr IID IID_ITownView2_5_5_1_12 = MakeGuid("A962EA56-359A-4BCE-A8AB-223E5F00D8D4");
inline constexpr IID IID_ITownView2 = MakeGuid("81D2BF38-AB12-4AE5-8B92-343950073ED2");

// The shape of the town symbols.
enum ESymbolKind : int32_t {
    skRECTANGLE = 0,
    skCIRCLE = 1,
    skCROSS = 2,
    skADAC = 3,
    skCIRCLEEXTENTED = 4,
};

// The four name fonts.
enum ETownFonts : int32_t {
    tfHUGE = 0,
    tfBIG = 1,
    tfMEDIUM = 2,
    tfSMALL = 3,
};

class ITownView : public IUnknown {
public:
    static constexpr const IID& kIid = IID_ITownView;
    using Base = IUnknown;

    virtual HRESULT get_SymbolSize(LONG* pMin, LONG* pMax) = 0;
    virtual HRESULT put_SymbolSize(LONG newMin, LONG newMax) = 0;
    virtual HRESULT get_SymbolKind(ESymbolKind* pVal) = 0;
    virtual HRESULT put_SymbolKind(ESymbolKind newVal) = 0;
    virtual HRESULT get_SymbolColor(ULONG* pVal) = 0;
    virtual HRESULT put_SymbolColor(ULONG newVal) = 0;
    virtual HRESULT get_SymbolTextRanges(double* dNever, double* dAlways) = 0;
    virtual HRESULT put_SymbolTextRanges(double dNever, double dAlways) = 0;
    virtual HRESULT get_SymbolTextColor(ULONG* pVal) = 0;
    virtual HRESULT put_SymbolTextColor(ULONG newVal) = 0;
    virtual HRESULT get_SymbolTextAdditionalSpace(LONG* pVal) = 0;
    virtual HRESULT put_SymbolTextAdditionalSpace(LONG newVal) = 0;
    virtual HRESULT get_SymbolTextCheckSpace(LONG* pVal) = 0;
    virtual HRESULT put_SymbolTextCheckSpace(LONG newVal) = 0;
    virtual HRESULT get_SelectedTextRanges(double* dNever, double* dAlways) = 0;
    virtual HRESULT put_SelectedTextRanges(double dNever, double dAlways) = 0;
    virtual HRESULT get_SelectedTextColor(ULONG* pVal) = 0;
    virtual HRESULT put_SelectedTextColor(ULONG newVal) = 0;
    virtual HRESULT get_SelectedTextAdditionalSpace(LONG* pVal) = 0;
    virtual HRESULT put_SelectedTextAdditionalSpace(LONG newVal) = 0;
    virtual HRESULT get_SelectedTextCheckSpace(LONG* pVal) = 0;
    virtual HRESULT put_SelectedTextCheckSpace(LONG newVal) = 0;
    virtual HRESULT get_Font(ETownFonts font, LONG* lfHeight, LONG* lfWidth, LONG* lfEscapement,
                             LONG* lfOrientation, LONG* lfWeight, uint8_t* lfItalic,
                             uint8_t* lfUnderline, uint8_t* lfStrikeOut, uint8_t* lfCharSet,
                             uint8_t* lfOutPrecision, uint8_t* lfClipPrecision, uint8_t* lfQuality,
                             uint8_t* lfPitchAndFamily, BSTR* lfFaceName) = 0;
    virtual HRESULT put_Font(ETownFonts font, LONG lfHeight, LONG lfWidth, LONG lfEscapement,
                             LONG lfOrientation, LONG lfWeight, uint8_t lfItalic,
                             uint8_t lfUnderline, uint8_t lfStrikeOut, uint8_t lfCharSet,
                             uint8_t lfOutPrecision, uint8_t lfClipPrecision, uint8_t lfQuality,
                             uint8_t lfPitchAndFamily, BSTR lfFaceName) = 0;
    virtual HRESULT get_RelativeTextPriorities(uint8_t** rgPriorities, LONG* pclPriorities) = 0;
    virtual HRESULT put_RelativeTextPriorities(uint8_t* rgPriorities, LONG clPriorities) = 0;
    virtual HRESULT get_TextRanges(double** rgRanges, LONG** rgHuge, LONG** rgBig, LONG** rgMedium,
                                   LONG** rgSmall, LONG* pclRanges) = 0;
    virtual HRESULT put_TextRanges(double* rgRanges, LONG* rgHuge, LONG* rgBig, LONG* rgMedium,
                                   LONG* rgSmall, LONG clRanges) = 0;
    virtual HRESULT get_MinimumCharacters(LONG* pVal) = 0;
    virtual HRESULT put_MinimumCharacters(LONG newVal) = 0;
    virtual HRESULT get_ShowPLZ(uint8_t* pVal) = 0;
    virtual HRESULT put_ShowPLZ(uint8_t newVal) = 0;

protected:
    ~ITownView() = default;
};

class ITownView2_5_5_1_12 : public ITownView {
public:
    static constexpr const IID& kIid = IID_ITownView2_5_5_1_12;
    using Base = ITownView;

    virtual HRESULT get_ShowTownSymbolsNever(double* pVal) = 0;
    virtual HRESULT put_ShowTownSymbolsNever(double newVal) = 0;

protected:
    ~ITownView2_5_5_1_12() = default;
};

class ITownView2 : public ITownView2_5_5_1_12 {
public:
    static constexpr const IID& kIid = IID_ITownView2;
    using Base = ITownView2_5_5_1_12;

    virtual HRESULT get_ShowTownSymbolsIfTextNotVisible(uint8_t* pVal) = 0;
    virtual HRESULT put_ShowTownSymbolsIfTextNotVisible(uint8_t newVal) = 0;

protected:
    ~ITownView2() = default;
};
