#pragma once
// The interfaces of the kernel's mouse interactors (zoom, select, panning) and their
// enumerations. Slot order is a binary contract: never reorder. The map editor finds the
// select interactor among a view's interactors by ISelectInteractor3 and reads
// get_NearestSearchPopupMenuVisible through it.

#include "interfaces/map/MapViewInterfaces.h"

inline constexpr IID IID_IZoomInteractor_5_4_2_10 =
    MakeGuid("9D2ADB82-6A07-4ACA-8E4E-3BDA4548CDF0");
inline constexpr IID IID_IZoomInteractor2 = MakeGuid("53830ED2-396A-4EA0-82FE-65925AEBE4B2");
inline constexpr IID IID_IZoomInteractor3 = MakeGuid("BDCC5E60-F476-44D8-A828-C5104E289AD0");
inline constexpr IID IID_IZoomInteractor = MakeGuid("C5EC651B-67FA-4CB9-AD41-EF5BE24A6043");
inline constexpr IID IID_ISelectInteractor = MakeGuid("F0BA312E-37EF-48CB-ABE8-871CAF856613");
inline constexpr IID IID_ISelectInteractor2 = MakeGuid("F59E41CD-5BA3-4EDA-A8D6-643639FE402B");
inline constexpr IID IID_ISelectInteractor3 = MakeGuid("E90DB83E-5295-46EB-B1F4-2AE1986FCC30");
inline constexpr IID IID_ISelectInteractor4 = MakeGuid("B9D8575E-2AC6-46FC-89A7-A4FAAAC51BC0");

// The pen of a rubber band.
enum ELineStyle : int32_t {
    lsSOLID = 0,
    lsDASH = 1,
    lsDOT = 2,
    lsDASHDOT = 3,
    lsDASHDOTDOT = 4,
    lsNULL = 5,
    // Solid; a rectangle is drawn as the system focus rectangle.
    lsSTANDARD = 6,
};

// What a select gesture selects.
enum ESelectMode : int32_t {
    smNEAREST = 0,
    smRECTANGLE = 1,
    smELLIPSE = 2,
    smPOLYGON = 3,
    smCUT = 4,
};

// The key combination a select mode belongs to.
enum ESelectHotKey : int32_t {
    shSHIFT = 0,
    shALTSHIFT = 1,
};

// Zoom interactor: the rubber band's pen, the wheel's direction, the two zoom factors (in:
// 0 to 1, out: 1 and above; S_FALSE when unchanged, E_INVALIDARG outside the range) and
// whether the wheel zooms.
class IZoomInteractor_5_4_2_10 : public IUnknown {
public:
    static constexpr const IID& kIid = IID_IZoomInteractor_5_4_2_10;
    using Base = IUnknown;

    virtual HRESULT get_LineStyle(ELineStyle* pVal) = 0;
    virtual HRESULT put_LineStyle(ELineStyle newVal) = 0;

protected:
    ~IZoomInteractor_5_4_2_10() = default;
};

class IZoomInteractor2 : public IZoomInteractor_5_4_2_10 {
public:
    static constexpr const IID& kIid = IID_IZoomInteractor2;
    using Base = IZoomInteractor_5_4_2_10;

    virtual HRESULT get_WheelDirection(char* bWheelDirection) = 0;
    virtual HRESULT put_WheelDirection(char bWheelDirection) = 0;

protected:
    ~IZoomInteractor2() = default;
};

class IZoomInteractor3 : public IZoomInteractor2 {
public:
    static constexpr const IID& kIid = IID_IZoomInteractor3;
    using Base = IZoomInteractor2;

    // bDirection non-zero: the zoom-in factor; zero: the zoom-out factor.
    virtual HRESULT get_ZoomFactor(double* dZoomFactor, char bDirection) = 0;
    virtual HRESULT put_ZoomFactor(double dZoomFactor, char bDirection) = 0;

protected:
    ~IZoomInteractor3() = default;
};

class IZoomInteractor : public IZoomInteractor3 {
public:
    static constexpr const IID& kIid = IID_IZoomInteractor;
    using Base = IZoomInteractor3;

    virtual HRESULT get_UseMouseWheel(char* pVal) = 0;
    virtual HRESULT put_UseMouseWheel(char newVal) = 0;

protected:
    ~IZoomInteractor() = default;
};

// Select interactor: a nearest selection on demand, the rubber band's pen, the select modes
// of the two hot keys (SelectMode is the Alt+Shift one) and whether the nearest selection
// offers a menu of equally near hits. No method validates its value.
class ISelectInteractor : public IUnknown {
public:
    static constexpr const IID& kIid = IID_ISelectInteractor;
    using Base = IUnknown;

    virtual HRESULT StartNearestSearch(POINT point, char addSelect) = 0;
    virtual HRESULT get_LineStyle(ELineStyle* pVal) = 0;
    virtual HRESULT put_LineStyle(ELineStyle newVal) = 0;

protected:
    ~ISelectInteractor() = default;
};

class ISelectInteractor2 : public ISelectInteractor {
public:
    static constexpr const IID& kIid = IID_ISelectInteractor2;
    using Base = ISelectInteractor;

    virtual HRESULT get_SelectMode(ESelectMode* pVal) = 0;
    virtual HRESULT put_SelectMode(ESelectMode newVal) = 0;

protected:
    ~ISelectInteractor2() = default;
};

class ISelectInteractor3 : public ISelectInteractor2 {
public:
    static constexpr const IID& kIid = IID_ISelectInteractor3;
    using Base = ISelectInteractor2;

    virtual HRESULT get_NearestSearchPopupMenuVisible(char* pVal) = 0;
    virtual HRESULT put_NearestSearchPopupMenuVisible(char newVal) = 0;

protected:
    ~ISelectInteractor3() = default;
};

class ISelectInteractor4 : public ISelectInteractor3 {
public:
    static constexpr const IID& kIid = IID_ISelectInteractor4;
    using Base = ISelectInteractor3;

    // A hot key other than shSHIFT and shALTSHIFT: S_OK, nothing read or stored.
    virtual HRESULT get_SelectModeExt(ESelectHotKey sh, ESelectMode* pVal) = 0;
    virtual HRESULT put_SelectModeExt(ESelectHotKey sh, ESelectMode newVal) = 0;

protected:
    ~ISelectInteractor4() = default;
};

// Panning interactor: whether a pan runs (-1) or not (0), written into the whole BOOL. The
// map view knows this interactor by the interface.
class IPanningInteractor : public IUnknown {
public:
    static constexpr const IID& kIid = IID_IPanningInteractor;
    using Base = IUnknown;

    virtual HRESULT IsPanning(BOOL* pVal) = 0;

protected:
    ~IPanningInteractor() = default;
};
