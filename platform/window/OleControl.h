#pragma once
// The hosting interfaces of an embeddable control, as far as a host on this platform uses
// them: the client site that a host hands the control, the object's own IOleObject (site,
// verbs, closing), IOleWindow and IOleInPlaceObject for the control's child window,
// IViewObject for drawing into a device context the host gives, and IPropertyNotifySink, the
// standard property-change point of a control.
//
// Monikers, data objects, advise holders, menus and accelerators are not offered here: their
// arguments are opaque and the methods that take them answer E_NOTIMPL on the controls of
// this system. Every vtable keeps the standard member order, so a control can be called
// through any of these interfaces as a host expects.

#include "platform/base/Rect.h"
#include "platform/com/Unknown.h"
#include "platform/window/Window.h"

inline constexpr IID IID_IOleClientSite = MakeGuid("00000118-0000-0000-C000-000000000046");
inline constexpr IID IID_IOleObject = MakeGuid("00000112-0000-0000-C000-000000000046");
inline constexpr IID IID_IOleWindow = MakeGuid("00000114-0000-0000-C000-000000000046");
inline constexpr IID IID_IOleInPlaceObject = MakeGuid("00000113-0000-0000-C000-000000000046");
inline constexpr IID IID_IViewObject = MakeGuid("0000010D-0000-0000-C000-000000000046");
inline constexpr IID IID_IViewObject2 = MakeGuid("00000127-0000-0000-C000-000000000046");
inline constexpr IID IID_IViewObjectEx = MakeGuid("3AF24292-0C96-11CE-A0CF-00AA00600AB8");
inline constexpr IID IID_IOleInPlaceObjectWindowless =
    MakeGuid("1C2056CC-5EF4-101B-8BC8-00AA003E3B29");
inline constexpr IID IID_IOleInPlaceActiveObject = MakeGuid("00000117-0000-0000-C000-000000000046");
inline constexpr IID IID_IOleControl = MakeGuid("B196B288-BAB4-101A-B69C-00AA00341D07");
inline constexpr IID IID_IQuickActivate = MakeGuid("CF51ED10-62FE-11CF-BF86-00A0C9034836");
inline constexpr IID IID_IDataObject = MakeGuid("0000010E-0000-0000-C000-000000000046");
inline constexpr IID IID_IProvideClassInfo = MakeGuid("B196B283-BAB4-101A-B69C-00AA00341D07");
inline constexpr IID IID_IProvideClassInfo2 = MakeGuid("A6BC3AC0-DBAA-11CE-9DE3-00AA004BB851");
inline constexpr IID IID_IPropertyNotifySink = MakeGuid("9BFBBC02-EFF1-101A-84ED-00AA00341D07");

// Verbs of DoVerb.
inline constexpr LONG OLEIVERB_PRIMARY = 0;
inline constexpr LONG OLEIVERB_SHOW = -1;
inline constexpr LONG OLEIVERB_HIDE = -3;
inline constexpr LONG OLEIVERB_UIACTIVATE = -4;
inline constexpr LONG OLEIVERB_INPLACEACTIVATE = -5;

// Save options of Close.
inline constexpr DWORD OLECLOSE_SAVEIFDIRTY = 0;
inline constexpr DWORD OLECLOSE_NOSAVE = 1;
inline constexpr DWORD OLECLOSE_PROMPTSAVE = 2;

// Aspects of IViewObject::Draw.
inline constexpr DWORD DVASPECT_CONTENT = 1;

inline constexpr HRESULT OLEOBJ_E_NOVERBS = static_cast<HRESULT>(0x80040180);
inline constexpr HRESULT OLE_E_NOT_INPLACEACTIVE = static_cast<HRESULT>(0x80040010);

// Opaque arguments of members that the controls here do not serve.
class IMoniker;
class IOleContainer;
class IDataObject;
class IAdviseSink;
class IEnumOLEVERB;
class IEnumSTATDATA;
struct DVTARGETDEVICE;
struct LOGPALETTE;
struct tagMSG;
using LPMSG = tagMSG*;

struct SIZEL {
    LONG cx;
    LONG cy;
};

class IOleClientSite : public IUnknown {
public:
    static constexpr const IID& kIid = IID_IOleClientSite;
    using Base = IUnknown;

    virtual HRESULT SaveObject() = 0;
    virtual HRESULT GetMoniker(DWORD dwAssign, DWORD dwWhichMoniker, IMoniker** ppmk) = 0;
    virtual HRESULT GetContainer(IOleContainer** ppContainer) = 0;
    virtual HRESULT ShowObject() = 0;
    virtual HRESULT OnShowWindow(BOOL fShow) = 0;
    virtual HRESULT RequestNewObjectLayout() = 0;

protected:
    ~IOleClientSite() = default;
};

class IOleObject : public IUnknown {
public:
    static constexpr const IID& kIid = IID_IOleObject;
    using Base = IUnknown;

    virtual HRESULT SetClientSite(IOleClientSite* pClientSite) = 0;
    virtual HRESULT GetClientSite(IOleClientSite** ppClientSite) = 0;
    virtual HRESULT SetHostNames(LPCOLESTR szContainerApp, LPCOLESTR szContainerObj) = 0;
    virtual HRESULT Close(DWORD dwSaveOption) = 0;
    virtual HRESULT SetMoniker(DWORD dwWhichMoniker, IMoniker* pmk) = 0;
    virtual HRESULT GetMoniker(DWORD dwAssign, DWORD dwWhichMoniker, IMoniker** ppmk) = 0;
    virtual HRESULT InitFromData(IDataObject* pDataObject, BOOL fCreation, DWORD dwReserved) = 0;
    virtual HRESULT GetClipboardData(DWORD dwReserved, IDataObject** ppDataObject) = 0;
    // OLEIVERB_INPLACEACTIVATE (and SHOW, PRIMARY, UIACTIVATE) with hwndParent and
    // lprcPosRect creates the control's child window at that rectangle of the parent.
    virtual HRESULT DoVerb(LONG iVerb, LPMSG lpmsg, IOleClientSite* pActiveSite, LONG lindex,
                           HWND hwndParent, const RECT* lprcPosRect) = 0;
    virtual HRESULT EnumVerbs(IEnumOLEVERB** ppEnumOleVerb) = 0;
    virtual HRESULT Update() = 0;
    virtual HRESULT IsUpToDate() = 0;
    virtual HRESULT GetUserClassID(CLSID* pClsid) = 0;
    virtual HRESULT GetUserType(DWORD dwFormOfType, LPOLESTR* pszUserType) = 0;
    virtual HRESULT SetExtent(DWORD dwDrawAspect, SIZEL* psizel) = 0;
    virtual HRESULT GetExtent(DWORD dwDrawAspect, SIZEL* psizel) = 0;
    virtual HRESULT Advise(IAdviseSink* pAdvSink, DWORD* pdwConnection) = 0;
    virtual HRESULT Unadvise(DWORD dwConnection) = 0;
    virtual HRESULT EnumAdvise(IEnumSTATDATA** ppenumAdvise) = 0;
    virtual HRESULT GetMiscStatus(DWORD dwAspect, DWORD* pdwStatus) = 0;
    virtual HRESULT SetColorScheme(LOGPALETTE* pLogpal) = 0;

protected:
    ~IOleObject() = default;
};

class IOleWindow : public IUnknown {
public:
    static constexpr const IID& kIid = IID_IOleWindow;
    using Base = IUnknown;

    virtual HRESULT GetWindow(HWND* phwnd) = 0;
    virtual HRESULT ContextSensitiveHelp(BOOL fEnterMode) = 0;

protected:
    ~IOleWindow() = default;
};

class IOleInPlaceObject : public IOleWindow {
public:
    static constexpr const IID& kIid = IID_IOleInPlaceObject;
    using Base = IOleWindow;

    // Destroys the child window; the control stays usable and can be activated again.
    virtual HRESULT InPlaceDeactivate() = 0;
    virtual HRESULT UIDeactivate() = 0;
    // Moves the child window to lprcPosRect.
    virtual HRESULT SetObjectRects(const RECT* lprcPosRect, const RECT* lprcClipRect) = 0;
    virtual HRESULT ReactivateAndUndo() = 0;

protected:
    ~IOleInPlaceObject() = default;
};

class IViewObject : public IUnknown {
public:
    static constexpr const IID& kIid = IID_IViewObject;
    using Base = IUnknown;

    using ContinueFn = BOOL (*)(ULONG_PTR dwContinue);
    // Draws the aspect into hdcDraw inside lprcBounds.
    virtual HRESULT Draw(DWORD dwDrawAspect, LONG lindex, void* pvAspect, DVTARGETDEVICE* ptd,
                         HDC hdcTargetDev, HDC hdcDraw, const RECT* lprcBounds,
                         const RECT* lprcWBounds, ContinueFn pfnContinue, ULONG_PTR dwContinue) = 0;
    virtual HRESULT GetColorSet(DWORD dwDrawAspect, LONG lindex, void* pvAspect,
                                DVTARGETDEVICE* ptd, HDC hicTargetDev, LOGPALETTE** ppColorSet) = 0;
    virtual HRESULT Freeze(DWORD dwDrawAspect, LONG lindex, void* pvAspect, DWORD* pdwFreeze) = 0;
    virtual HRESULT Unfreeze(DWORD dwFreeze) = 0;
    virtual HRESULT SetAdvise(DWORD aspects, DWORD advf, IAdviseSink* pAdvSink) = 0;
    virtual HRESULT GetAdvise(DWORD* pAspects, DWORD* pAdvf, IAdviseSink** ppAdvSink) = 0;

protected:
    ~IViewObject() = default;
};

class IPropertyNotifySink : public IUnknown {
public:
    static constexpr const IID& kIid = IID_IPropertyNotifySink;
    using Base = IUnknown;

    virtual HRESULT OnChanged(LONG dispID) = 0;
    virtual HRESULT OnRequestEdit(LONG dispID) = 0;

protected:
    ~IPropertyNotifySink() = default;
};
