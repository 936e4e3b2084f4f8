/*
 * Declares a purely abstract COM contract: ids, enumerations and pure virtual methods, with no
 * object state. The ten settings interfaces form one single-inheritance chain, so the method table
 * of IStreetView10 begins with the slots of the older ones, and a pointer to it serves wherever an
 * older one is wanted. The attribute table and the quick info derive from IUnknown directly and
 * are reached through QueryInterface. Most settings are get and put pairs, and lists travel as
 * parallel arrays under one shared count.
 */
#pragma once
// The street view's own interfaces: its settings (IStreetView ... IStreetView10, each step
// derived from the one before, so one object answers all of them), the road-attribute display
// table (IStreetViewREConfig) and the routing-flag quick info (_IKXStreetView), with the
// enumerations they take. Slot order is a binary contract: never reorder.
//
// Arrays handed out are allocated with CoTaskMemAlloc and belong to the caller; BSTRs too.
// Every method answers an HRESULT and throws nothing.

#include "interfaces/map/MapInterfaces.h"
#include "interfaces/roadeditor/RoadEditorEnums.h"
#include "platform/base/Types.h"
#include "platform/com/Com.h"

#include <cstdint>

// Which symbols, markers and labels the street view draws; one scale limit per bit.
enum ESymbolFlags : uint32_t {
    // Each value is a single bit, from bit 0 up to bit 25 (33554432), so symbols combine with a
    // bitwise or: sfONEWAY | sfHOUSENUMBER is 512 + 1024 = 1536. A new symbol must take an unused
    // power of two, or it would switch others along with it.
    sfSHORTJAM = 1,
    sfLONGJAM = 2,
    sfCLOSURETOTAL = 4,
    sfCLOSUREWATER = 8,
    sfCLOSUREDANGER = 16,
    sfCLOSUREVAN = 32,
    sfCLOSURE28T = 64,
    sfCHANGED = 128,
    sfGGVS = 256,
    sfONEWAY = 512,
    sfHOUSENUMBER = 1024,
    sfSCENICROUTE = 2048,
    sfTOLLROUTE = 4096,
    sfCLOSUREHEIGHT = 8192,
    sfCLOSUREWIDTH = 16384,
    sfCLOSUREWEIGHT = 32768,
    sfCLOSUREAXLEWEIGHT = 65536,
    sfCLOSUREMULTIPLE = 131072,
    sfCLOSUREPEDESTRIAN = 262144,
    sfCLOSUREDIRT = 524288,
    sfTEXTHIGHWAYJUNCTION = 1048576,
    sfFREEFORDELIVERY = 2097152,
    sfFREEFOREMERGENCY = 4194304,
    sfBLOCKEDINWINTER = 8388608,
    sfRESIDENTIALCAR = 16777216,
    sfRESIDENTIALTRUCK = 33554432,
};

// The label fonts of the street view.
enum EStreetFonts : int32_t {
    // The values select a font in get_Font, put_Font and the FontColor pair, so they are part of
    // the contract as much as the slots. The enumeration is unscoped: its names share a scope with
    // those of other headers and must stay unique.
    tfSIGN = 0,
    tfBIGCITYSTREET = 1,
    tfSMALLCITYSTREET = 2,
    tfHOUSENUMBER = 3,
};

// inline gives each id one address in the whole program. The kIid references below bind to these
// objects, and as class members in a header they must mean the same object in every source file.
inline constexpr CLSID CLSID_StreetViewObject = MakeGuid("71E35078-4621-4B25-8DBA-C3FDF35A5AD3");
// The ten settings ids differ only in their last two digits, which count in hexadecimal:
// IStreetView9 ends in 09, IStreetView10 in 0A. Clients carry these ids compiled in, so a changed
// digit makes their QueryInterface miss.
inline constexpr IID IID_IStreetView = MakeGuid("5B0E6D31-7C43-4E0A-9C61-3F2D8A1B7E01");
inline constexpr IID IID_IStreetView2 = MakeGuid("5B0E6D31-7C43-4E0A-9C61-3F2D8A1B7E02");
inline constexpr IID IID_IStreetView3 = MakeGuid("5B0E6D31-7C43-4E0A-9C61-3F2D8A1B7E03");
inline constexpr IID IID_IStreetView4 = MakeGuid("5B0E6D31-7C43-4E0A-9C61-3F2D8A1B7E04");
inline constexpr IID IID_IStreetView5 = MakeGuid("5B0E6D31-7C43-4E0A-9C61-3F2D8A1B7E05");
inline constexpr IID IID_IStreetView6 = MakeGuid("5B0E6D31-7C43-4E0A-9C61-3F2D8A1B7E06");
inline constexpr IID IID_IStreetView7 = MakeGuid("5B0E6D31-7C43-4E0A-9C61-3F2D8A1B7E07");
inline constexpr IID IID_IStreetView8 = MakeGuid("5B0E6D31-7C43-4E0A-9C61-3F2D8A1B7E08");
inline constexpr IID IID_IStreetView9 = MakeGuid("5B0E6D31-7C43-4E0A-9C61-3F2D8A1B7E09");
inline constexpr IID IID_IStreetView10 = MakeGuid("5B0E6D31-7C43-4E0A-9C61-3F2D8A1B7E0A");
// The property pages have class ids, used to create an object, unlike the interface ids around
// them, which are used to query one.
inline constexpr CLSID CLSID_StreetViewPropertyPage =
    MakeGuid("9847D090-3F49-4202-A3D8-F0926398FDD0");
inline constexpr CLSID CLSID_StreetViewPropertyPage2 =
    MakeGuid("477D14F4-47E6-409C-90D9-8B82C96E8C44");
inline constexpr CLSID CLSID_StreetViewPropertyPage3 =
    MakeGuid("A4DBA402-C9C5-46CD-8362-12CC597EE5A1");
inline constexpr CLSID CLSID_StreetViewPropertyPage4 =
    MakeGuid("3946A2E7-E0E7-4AE4-BCA1-FF3EDD498EF2");
inline constexpr CLSID CLSID_StreetViewPropertyPage5 =
    MakeGuid("B6277F46-2867-4860-B24F-5CF892A695BC");
inline constexpr IID IID_IStreetViewREConfig = MakeGuid("E93EC4F9-87E2-430E-8B36-D4CC1AC911F7");
// The double underscore is the usual IID_ prefix followed by the interface name's own leading
// underscore.
inline constexpr IID IID__IKXStreetView = MakeGuid("2D7D8BBD-BD5F-4880-A4FB-06EAA771E044");

// The root of the settings chain. Its methods follow the three slots of IUnknown, so
// get_SegmentColors is the fourth entry. A method added here would shift the slots of all nine
// derived interfaces; new settings belong in a further derived interface.
class IStreetView : public IUnknown {
public:
    // Each interface redeclares kIid and Base. One that left out kIid would silently inherit its
    // parent's, and code asking by type would query for the older interface.
    static constexpr const IID& kIid = IID_IStreetView;
    using Base = IUnknown;

    // Three parallel arrays with one count: entry i of each describes the same segment style. They
    // are three separate allocations, so the caller frees three blocks.
    virtual HRESULT get_SegmentColors(ULONG** rgInnerColors, ULONG** rgOuterColors,
                                      LONG** rgPenStyles, LONG* pcColors) = 0;
    // cColors is the only length passed, so all three arrays must hold that many elements.
    virtual HRESULT put_SegmentColors(ULONG* rgInnerColors, ULONG* rgOuterColors, LONG* rgPenStyles,
                                      LONG cColors) = 0;
    virtual HRESULT get_SignColors(ULONG** rgColors, LONG* pcColors) = 0;
    virtual HRESULT put_SignColors(ULONG* rgColors, LONG cColors) = 0;
    virtual HRESULT get_MaxSignType(LONG* pVal) = 0;
    virtual HRESULT put_MaxSignType(LONG newVal) = 0;
    // The flags travel as one mask of ESymbolFlags bits. To change one symbol, read the mask,
    // alter its bit and write it back: clearing sfONEWAY in 1536 leaves 1024.
    virtual HRESULT get_SymbolFlags(ULONG* pVal) = 0;
    virtual HRESULT put_SymbolFlags(ULONG newVal) = 0;
    // symbolFlag takes one ESymbolFlags bit, not a combination, since a limit belongs to a single
    // bit. The parameter is a plain ULONG, so the compiler does not catch a mask such as 1536.
    virtual HRESULT get_SymbolRange(ULONG symbolFlag, double* pVal) = 0;
    virtual HRESULT put_SymbolRange(ULONG symbolFlag, double newVal) = 0;
    // The fourteen values after the selector are the fields of a GDI LOGFONT in their own order,
    // passed singly. The face name comes back as a BSTR for the caller to release with
    // SysFreeString.
    virtual HRESULT get_Font(EStreetFonts font, LONG* lfHeight, LONG* lfWidth, LONG* lfEscapement,
                             LONG* lfOrientation, LONG* lfWeight, BYTE* lfItalic, BYTE* lfUnderline,
                             BYTE* lfStrikeOut, BYTE* lfCharSet, BYTE* lfOutPrecision,
                             BYTE* lfClipPrecision, BYTE* lfQuality, BYTE* lfPitchAndFamily,
                             BSTR* lfFaceName) = 0;
    // A LOGFONT face name has room for 31 characters and a terminator, while a BSTR has no such
    // limit, so whoever copies lfFaceName into one must bound the length.
    virtual HRESULT put_Font(EStreetFonts font, LONG lfHeight, LONG lfWidth, LONG lfEscapement,
                             LONG lfOrientation, LONG lfWeight, BYTE lfItalic, BYTE lfUnderline,
                             BYTE lfStrikeOut, BYTE lfCharSet, BYTE lfOutPrecision,
                             BYTE lfClipPrecision, BYTE lfQuality, BYTE lfPitchAndFamily,
                             BSTR lfFaceName) = 0;
    // Both thresholds go in one call and change as a pair. They have the same type, so swapping
    // dNever and dAlways compiles without a warning.
    virtual HRESULT get_SignTextRanges(double* dNever, double* dAlways) = 0;
    virtual HRESULT put_SignTextRanges(double dNever, double dAlways) = 0;
    virtual HRESULT get_SignTextAdditionalSpace(LONG* pVal) = 0;
    virtual HRESULT put_SignTextAdditionalSpace(LONG newVal) = 0;
    virtual HRESULT get_SignTextCheckSpace(LONG* pVal) = 0;
    virtual HRESULT put_SignTextCheckSpace(LONG newVal) = 0;
    // The Selected members repeat the sign-text settings above with identical signatures but slots
    // of their own. Setting one group does not call the other, and a mix-up shows only in the
    // drawing.
    virtual HRESULT get_SelectedSignTextRanges(double* dNever, double* dAlways) = 0;
    virtual HRESULT put_SelectedSignTextRanges(double dNever, double dAlways) = 0;
    virtual HRESULT get_SelectedSignTextAdditionalSpace(LONG* pVal) = 0;
    virtual HRESULT put_SelectedSignTextAdditionalSpace(LONG newVal) = 0;
    virtual HRESULT get_SelectedSignTextCheckSpace(LONG* pVal) = 0;
    virtual HRESULT put_SelectedSignTextCheckSpace(LONG newVal) = 0;
    virtual HRESULT get_CityTextRanges(double* dNever, double* dAlways) = 0;
    virtual HRESULT put_CityTextRanges(double dNever, double dAlways) = 0;
    virtual HRESULT get_CityTextMinimalHorizontalDistance(LONG* pVal) = 0;
    virtual HRESULT put_CityTextMinimalHorizontalDistance(LONG newVal) = 0;
    virtual HRESULT get_CityTextMinimalVerticalDistance(LONG* pVal) = 0;
    virtual HRESULT put_CityTextMinimalVerticalDistance(LONG newVal) = 0;
    virtual HRESULT get_SelectedCityTextRanges(double* dNever, double* dAlways) = 0;
    virtual HRESULT put_SelectedCityTextRanges(double dNever, double dAlways) = 0;
    virtual HRESULT get_SelectedCityTextMinimalHorizontalDistance(LONG* pVal) = 0;
    virtual HRESULT put_SelectedCityTextMinimalHorizontalDistance(LONG newVal) = 0;
    virtual HRESULT get_SelectedCityTextMinimalVerticalDistance(LONG* pVal) = 0;
    virtual HRESULT put_SelectedCityTextMinimalVerticalDistance(LONG newVal) = 0;
    // One byte per priority, so an entry lies between 0 and 255, and the count is also the size in
    // bytes.
    virtual HRESULT get_RelativeTextPriorities(BYTE** rgPriorities, LONG* pclPriorities) = 0;
    virtual HRESULT put_RelativeTextPriorities(BYTE* rgPriorities, LONG clPriorities) = 0;
    // The arrays are the columns of a table: row i is rgRanges[i], rgDrawCategories[i] and
    // rgTextCategories[i]. With a count of 3 the valid rows are 0 to 2.
    virtual HRESULT get_Ranges(double** rgRanges, LONG** rgDrawCategories, LONG** rgTextCategories,
                               LONG* pclRanges) = 0;
    virtual HRESULT put_Ranges(double* rgRanges, LONG* rgDrawCategories, LONG* rgTextCategories,
                               LONG clRanges) = 0;
    // Six parallel arrays: the range and five width columns, one per road class. Four ranges give
    // 4 doubles and 5 * 4 = 20 LONGs, in six blocks that the caller frees one by one.
    virtual HRESULT get_WidthRanges(double** rgRanges, LONG** rgHighWay, LONG** rgBigNationalRoute,
                                    LONG** rgSmallNationalRoute, LONG** rgRegionalStreet,
                                    LONG** rgSmallCityStreet, LONG* pclRanges) = 0;
    // The five width columns share one type, so only their order tells the road classes apart; it
    // must match get_WidthRanges.
    virtual HRESULT put_WidthRanges(double* rgRanges, LONG* rgHighWay, LONG* rgBigNationalRoute,
                                    LONG* rgSmallNationalRoute, LONG* rgRegionalStreet,
                                    LONG* rgSmallCityStreet, LONG clRanges) = 0;
    virtual HRESULT get_ExactWidthRange(double* pVal) = 0;
    virtual HRESULT put_ExactWidthRange(double newVal) = 0;

protected:
    // Protected, so nobody can delete an object through the interface; its lifetime ends through
    // Release. It is deliberately not virtual: a virtual destructor would take up table slots and
    // move the methods of the derived interfaces.
    ~IStreetView() = default;
};

class IStreetView2 : public IStreetView {
public:
    static constexpr const IID& kIid = IID_IStreetView2;
    using Base = IStreetView;
    // The colour has its own pair because the LOGFONT fields of put_Font carry none. Setting a
    // label font completely therefore takes two calls with the same selector.
    virtual HRESULT get_FontColor(EStreetFonts font, ULONG* pVal) = 0;
    virtual HRESULT put_FontColor(EStreetFonts font, ULONG newVal) = 0;

protected:
    ~IStreetView2() = default;
};

class IStreetView3 : public IStreetView2 {
public:
    static constexpr const IID& kIid = IID_IStreetView3;
    using Base = IStreetView2;
    // There is no put counterpart: the widths are an answer for the given dc and dcInfo, not a
    // stored setting. rgWidths holds clTypes entries and is freed by the caller.
    virtual HRESULT get_ActualSegmentWidths(LONG dc, LONG dcInfo, LONG** rgWidths,
                                            LONG* clTypes) = 0;

protected:
    ~IStreetView3() = default;
};

class IStreetView4 : public IStreetView3 {
public:
    static constexpr const IID& kIid = IID_IStreetView4;
    using Base = IStreetView3;
    // Each factor has its own setter, so changing both takes two calls, with a new and an old
    // value side by side in between.
    virtual HRESULT get_FirstOverlapFactor(double* pVal) = 0;
    virtual HRESULT put_FirstOverlapFactor(double newVal) = 0;
    virtual HRESULT get_FollowingOverlapFactor(double* pVal) = 0;
    virtual HRESULT put_FollowingOverlapFactor(double newVal) = 0;

protected:
    ~IStreetView4() = default;
};

class IStreetView5 : public IStreetView4 {
public:
    static constexpr const IID& kIid = IID_IStreetView5;
    using Base = IStreetView4;
    virtual HRESULT get_StreetWidthFactor(double* pVal) = 0;
    virtual HRESULT put_StreetWidthFactor(double newVal) = 0;

protected:
    ~IStreetView5() = default;
};

class IStreetView6 : public IStreetView5 {
public:
    static constexpr const IID& kIid = IID_IStreetView6;
    using Base = IStreetView5;
    virtual HRESULT get_ColorTollRoute(ULONG* pVal) = 0;
    virtual HRESULT put_ColorTollRoute(ULONG newVal) = 0;
    virtual HRESULT get_ColorScenicRoute(ULONG* pVal) = 0;
    virtual HRESULT put_ColorScenicRoute(ULONG newVal) = 0;

protected:
    ~IStreetView6() = default;
};

class IStreetView7 : public IStreetView6 {
public:
    static constexpr const IID& kIid = IID_IStreetView7;
    using Base = IStreetView6;
    // A plain method amid the property pairs. The VARIANT is passed by value as input, so by COM
    // rules the caller still owns its content and clears it afterwards.
    virtual HRESULT AdditionalStreetSigns(VARIANT vStreetSegmentID) = 0;

protected:
    ~IStreetView7() = default;
};

class IStreetView8 : public IStreetView7 {
public:
    static constexpr const IID& kIid = IID_IStreetView8;
    using Base = IStreetView7;
    virtual HRESULT get_ClosureSignsAlwaysDrawing(LONG* pVal) = 0;
    virtual HRESULT put_ClosureSignsAlwaysDrawing(LONG newVal) = 0;

protected:
    ~IStreetView8() = default;
};

class IStreetView9 : public IStreetView8 {
public:
    static constexpr const IID& kIid = IID_IStreetView9;
    using Base = IStreetView8;
    // Here and in IStreetView10 put stands before get, the reverse of the earlier interfaces.
    // Reordering the pair for uniformity would make compiled clients pass a double where a pointer
    // is expected.
    virtual HRESULT put_PrinterStreetFontScaleCorrection(double newVal) = 0;
    virtual HRESULT get_PrinterStreetFontScaleCorrection(double* pVal) = 0;

protected:
    ~IStreetView9() = default;
};

class IStreetView10 : public IStreetView9 {
public:
    static constexpr const IID& kIid = IID_IStreetView10;
    using Base = IStreetView9;
    virtual HRESULT put_UseShortNamesForHighwayJunctions(LONG newVal) = 0;
    virtual HRESULT get_UseShortNamesForHighwayJunctions(LONG* pVal) = 0;

protected:
    ~IStreetView10() = default;
};

// The road-attribute display table, one style per segment attribute code.
class IStreetViewREConfig : public IUnknown {
public:
    // Outside the IStreetView chain, so an IStreetView pointer cannot simply be converted to this
    // type; ask the object with this id.
    static constexpr const IID& kIid = IID_IStreetViewREConfig;
    using Base = IUnknown;
    // Enabled and range are written together. To change only one, read both with
    // get_SegmentAttributeView first and pass the other back unchanged.
    virtual HRESULT put_SegmentAttributeView(ESegmentAttributeCode attrCode, LONG Enabled,
                                             double range) = 0;
    virtual HRESULT get_SegmentAttributeView(ESegmentAttributeCode attrCode, LONG* Enabled,
                                             double* range) = 0;
    virtual HRESULT put_SegmentAttributeBitmap(ESegmentAttributeCode attrCode, BSTR fileNameScreen,
                                               LONG bitmapModule) = 0;
    // Hands out a BSTR, which the caller releases with SysFreeString.
    virtual HRESULT get_SegmentAttributeBitmap(ESegmentAttributeCode attrCode, BSTR* fileNameScreen,
                                               LONG* bitmapModule) = 0;
    // Sets four values at once for one attribute code; transparency is a byte, so larger numbers
    // are cut to 0 to 255 on conversion.
    virtual HRESULT put_SegmentAttributeLine(ESegmentAttributeCode attrCode, ULONG Color,
                                             BYTE transparency, LONG underStreet, double Width) = 0;
    virtual HRESULT get_SegmentAttributeLine(ESegmentAttributeCode attrCode, ULONG* Color,
                                             BYTE* transparency, LONG* underStreet,
                                             double* Width) = 0;

protected:
    ~IStreetViewREConfig() = default;
};

// The routing-flag quick info: the descriptions of the flags of the label near a pixel point.
class _IKXStreetView : public IUnknown {
public:
    static constexpr const IID& kIid = IID__IKXStreetView;
    using Base = IUnknown;
    // pPoint is input although passed by pointer; only pDescription is written. By COM convention
    // a null BSTR equals an empty string, so callers should treat both as no text.
    virtual HRESULT get_RoutingFlagQuickInfo(POINT* pPoint, BSTR* pDescription) = 0;

protected:
    ~_IKXStreetView() = default;
};
