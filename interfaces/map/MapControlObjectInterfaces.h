#pragma once
// The map control's navigation and display objects, handed to the host through IMapControl's
// History, Scrolling, Zooming, Temporary, Scale_ and Compass: small dual interfaces that turn
// settings of the control's map view, of its interactors and of its map presenter into plain
// properties. The objects keep no settings of their own; every property reads or writes the
// object behind it and answers that object's result.
//
// Each interface is dual: its DISPIDs are listed with it (kDispId...), and GetIDsOfNames finds
// a member by its name without regard to case. Flags are VARIANT_BOOL; an optional argument is
// a VARIANT that may be missing (VT_EMPTY, or VT_ERROR with DISP_E_PARAMNOTFOUND). Colours are
// OLE colours. Slot order is a binary contract: never reorder.
//
// A member whose object is gone answers E_FAIL: the five objects bound to an interactor are
// replaced when the control's view gets a new map model and released when it loses it, and
// an object the host still holds then answers E_FAIL for every member.

#include "interfaces/map/InteractorInterfaces.h"
#include "interfaces/map/MapInterfaces.h"
#include "interfaces/map/ScaleInteractorInterfaces.h"
#include "interfaces/map/ScrollInteractorInterfaces.h"
#include "platform/com/Dispatch.h"

inline constexpr IID IID_IHistory = MakeGuid("D60FB69D-7464-4C99-A126-EE4BA017E206");
inline constexpr IID IID_IScrolling = MakeGuid("D834175E-01AC-47F2-9977-66F6224DD43C");
inline constexpr IID IID_IZooming = MakeGuid("465E0B64-3A55-425C-AC22-18E64841101C");
inline constexpr IID IID_ITemporary_5_4_1_18 = MakeGuid("8680E13D-77E7-4175-94D3-B94E160BF2B3");
inline constexpr IID IID_ITemporary = MakeGuid("3B9BA6C0-7D64-4895-817A-4BF60108AD97");
inline constexpr IID IID_IScale = MakeGuid("5C6F3BF3-3FB4-4A8F-BB6D-7695F41E2603");
inline constexpr IID IID_ICompass = MakeGuid("4CC3F652-C7A8-43E1-A8CF-E4C43BB44163");

// History navigation of the control's view: the number of steps kept, and a move through
// them. Move(steps, onlyCheck = FALSE): with onlyCheck only tests; pVal TRUE when the view
// answered S_OK; answers the view's result.
enum EHistoryDispId : DISPID {
    kDispIdHistorySteps = 1,
    kDispIdHistoryMove = 2,
};

class IHistory : public IDispatch {
public:
    static constexpr const IID& kIid = IID_IHistory;
    using Base = IDispatch;

    virtual HRESULT get_steps(LONG* pVal) = 0;
    virtual HRESULT put_steps(LONG newVal) = 0;
    virtual HRESULT Move(LONG steps, VARIANT onlyCheck, VARIANT_BOOL* pVal) = 0;

protected:
    ~IHistory() = default;
};

// The scroll interactor and the view's scrolling: Enabled is the view's scrollable state,
// factor its scroll factor; the border bands are the scroll interactor's. BorderPatternName
// is upper-cased on the way in, and "NAVPATTERN" names the medium pattern.
enum EScrollingDispId : DISPID {
    kDispIdScrollingEnabled = 1,
    kDispIdScrollingFactor,
    kDispIdScrollingBorderWidth,
    kDispIdScrollingBorderPattern,
    kDispIdScrollingBorderPatternName,
    kDispIdScrollingBorderColor,
};

class IScrolling : public IDispatch {
public:
    static constexpr const IID& kIid = IID_IScrolling;
    using Base = IDispatch;

    virtual HRESULT get_Enabled(VARIANT_BOOL* pVal) = 0;
    virtual HRESULT put_Enabled(VARIANT_BOOL newVal) = 0;
    virtual HRESULT get_factor(LONG* pVal) = 0;
    virtual HRESULT put_factor(LONG newVal) = 0;
    virtual HRESULT get_BorderWidth(LONG* pVal) = 0;
    virtual HRESULT put_BorderWidth(LONG newVal) = 0;
    virtual HRESULT get_BorderPattern(EBorderPattern* pVal) = 0;
    virtual HRESULT put_BorderPattern(EBorderPattern newVal) = 0;
    virtual HRESULT get_BorderPatternName(BSTR* pVal) = 0;
    virtual HRESULT put_BorderPatternName(BSTR newVal) = 0;
    virtual HRESULT get_BorderColor(ULONG* pVal) = 0;
    virtual HRESULT put_BorderColor(ULONG newVal) = 0;

protected:
    ~IScrolling() = default;
};

// The zoom interactor and the view's zooming: Enabled is the view's zoomable state,
// MouseMoveDelta its zoom delta, LineStyle the rubber band's pen.
enum EZoomingDispId : DISPID {
    kDispIdZoomingEnabled = 1,
    kDispIdZoomingMouseMoveDelta,
    kDispIdZoomingLineStyle,
};

class IZooming : public IDispatch {
public:
    static constexpr const IID& kIid = IID_IZooming;
    using Base = IDispatch;

    virtual HRESULT get_Enabled(VARIANT_BOOL* pVal) = 0;
    virtual HRESULT put_Enabled(VARIANT_BOOL newVal) = 0;
    virtual HRESULT get_MouseMoveDelta(LONG* pVal) = 0;
    virtual HRESULT put_MouseMoveDelta(LONG newVal) = 0;
    virtual HRESULT get_LineStyle(ELineStyle* pVal) = 0;
    virtual HRESULT put_LineStyle(ELineStyle newVal) = 0;

protected:
    ~IZooming() = default;
};

// The temporary point or object, held by the control's map presenter (which shows it in every
// view), and the temporary interactor's symbol. An object is named by its layer and an
// identifier array of two VT_I4 variants [IDHIGH, IDLOW]. GetObject gives a null layer when
// the presenter holds no object, or one whose model has no layer in the control; SetObject
// answers E_INVALIDARG for a layer without a layer view or model, or an identifier that does
// not give two 32-bit halves.
enum ETemporaryDispId : DISPID {
    kDispIdTemporaryExistPoint = 1,
    kDispIdTemporaryGetPoint,
    kDispIdTemporarySetPoint,
    kDispIdTemporaryResetPoint,
    kDispIdTemporaryExistObject,
    kDispIdTemporaryGetObject,
    kDispIdTemporarySetObject,
    kDispIdTemporaryResetObject,
    kDispIdTemporaryEnabled,
    kDispIdTemporaryShape,
    kDispIdTemporaryBlinkRate,
    kDispIdTemporarySize,
    kDispIdTemporaryUseMiles,
    kDispIdTemporaryText,
};

class ITemporary_5_4_1_18 : public IDispatch {
public:
    static constexpr const IID& kIid = IID_ITemporary_5_4_1_18;
    using Base = IDispatch;

    virtual HRESULT get_ExistPoint(VARIANT_BOOL* pVal) = 0;
    virtual HRESULT GetPoint(LONG* x, LONG* y) = 0;
    virtual HRESULT SetPoint(LONG x, LONG y) = 0;
    virtual HRESULT ResetPoint() = 0;
    virtual HRESULT get_ExistObject(VARIANT_BOOL* pVal) = 0;
    virtual HRESULT GetObject(ILayer** layer, VARIANT* varObj) = 0;
    virtual HRESULT SetObject(ILayer* layer, VARIANT varObj) = 0;
    virtual HRESULT ResetObject() = 0;
    virtual HRESULT get_Enabled(VARIANT_BOOL* pVal) = 0;
    virtual HRESULT put_Enabled(VARIANT_BOOL newVal) = 0;
    virtual HRESULT get_Shape(EShapeType* pVal) = 0;
    virtual HRESULT put_Shape(EShapeType newVal) = 0;
    virtual HRESULT get_BlinkRate(LONG* pVal) = 0;
    virtual HRESULT put_BlinkRate(LONG newVal) = 0;
    virtual HRESULT get_Size(LONG* pVal) = 0;
    virtual HRESULT put_Size(LONG newVal) = 0;

protected:
    ~ITemporary_5_4_1_18() = default;
};

class ITemporary : public ITemporary_5_4_1_18 {
public:
    static constexpr const IID& kIid = IID_ITemporary;
    using Base = ITemporary_5_4_1_18;

    virtual HRESULT get_UseMiles(VARIANT_BOOL* pVal) = 0;
    virtual HRESULT put_UseMiles(VARIANT_BOOL newVal) = 0;
    virtual HRESULT get_text(BSTR* pVal) = 0;
    virtual HRESULT put_text(BSTR newVal) = 0;

protected:
    ~ITemporary() = default;
};

// The scale bar of the scale interactor. Position posBOTTOMRIGHT is refused with S_FALSE; a
// negative Distance is stored as 0; BackGroundColor is translated to a colour reference on
// the way in (a colour that cannot be translated answers the translation's error and changes
// nothing).
enum EScaleDispId : DISPID {
    kDispIdScaleEnabled = 1,
    kDispIdScalePosition,
    kDispIdScaleBackGroundColor,
    kDispIdScaleDistance,
};

class IScale : public IDispatch {
public:
    static constexpr const IID& kIid = IID_IScale;
    using Base = IDispatch;

    virtual HRESULT get_Enabled(VARIANT_BOOL* pVal) = 0;
    virtual HRESULT put_Enabled(VARIANT_BOOL newVal) = 0;
    virtual HRESULT get_Position(EPosition* pVal) = 0;
    virtual HRESULT put_Position(EPosition newVal) = 0;
    virtual HRESULT get_BackGroundColor(ULONG* pVal) = 0;
    virtual HRESULT put_BackGroundColor(ULONG newVal) = 0;
    virtual HRESULT get_Distance(LONG* pVal) = 0;
    virtual HRESULT put_Distance(LONG newVal) = 0;

protected:
    ~IScale() = default;
};

// The compass rose of the scale interactor: when it shows (always, never, or while the map is
// rotated), its corner, its size (kept in 0 to 2000) and its distance (0 or more).
enum ECompassDispId : DISPID {
    kDispIdCompassEnabled = 1,
    kDispIdCompassPosition,
    kDispIdCompassSize,
    kDispIdCompassDistance,
};

class ICompass : public IDispatch {
public:
    static constexpr const IID& kIid = IID_ICompass;
    using Base = IDispatch;

    virtual HRESULT get_Enabled(ECompassVisible* pVal) = 0;
    virtual HRESULT put_Enabled(ECompassVisible newVal) = 0;
    virtual HRESULT get_Position(EPosition* pVal) = 0;
    virtual HRESULT put_Position(EPosition newVal) = 0;
    virtual HRESULT get_Size(LONG* pVal) = 0;
    virtual HRESULT put_Size(LONG newVal) = 0;
    virtual HRESULT get_Distance(LONG* pVal) = 0;
    virtual HRESULT put_Distance(LONG newVal) = 0;

protected:
    ~ICompass() = default;
};
