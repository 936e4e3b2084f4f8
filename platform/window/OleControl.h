#pragma once
// The hosting interfaces of an embeddable control, as far as a host on this platform uses
// them: the client site that a host hands the control, the object's own IOleObject (site,
// verbs, closing, extent), IOleWindow, IOleInPlaceObject and IOleInPlaceObjectWindowless for
// the control's child window, IOleInPlaceActiveObject for the active object, IViewObject,
// IViewObject2 and IViewObjectEx for drawing into a device context the host gives, IDataObject
// for the control's picture as a bitmap or a metafile, IOleControl, IQuickActivate,
// IProvideClassInfo and IProvideClassInfo2, and IPropertyNotifySink, the standard
// property-change point of a control.
//
// IAdviseSink, through which an object tells its advise sinks that its data or its view
// changed, that it was saved, closed or renamed, and the enumerators of a data object's formats
// and advise connections are here too. A moniker is handed around as a name only (IMoniker
// with its IUnknown members: nothing here binds, composes or displays one). Drop targets, menus
// and accelerators are not offered: their arguments are opaque. Every vtable keeps the standard
// member order, so a control can be called through any of these interfaces as a host expects.

#include "platform/base/Rect.h"
#include "platform/com/ClassInfo.h"
#include "platform/com/Dispatch.h"
#include "platform/com/Unknown.h"
#include "platform/gdi/GlobalMemory.h"
#include "platform/gdi/Metafile.h"
#include "platform/gdi/OleColor.h"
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
inline constexpr IID IID_IProvideClassInfo2 = MakeGuid("A6BC3AC0-DBAA-11CE-9DE3-00AA004BB851");
inline constexpr IID IID_IPropertyNotifySink = MakeGuid("9BFBBC02-EFF1-101A-84ED-00AA00341D07");
inline constexpr IID IID_IAdviseSink = MakeGuid("0000010F-0000-0000-C000-000000000046");
inline constexpr IID IID_IEnumFORMATETC = MakeGuid("00000103-0000-0000-C000-000000000046");
inline constexpr IID IID_IEnumSTATDATA = MakeGuid("00000105-0000-0000-C000-000000000046");
inline constexpr IID IID_IMoniker = MakeGuid("0000000F-0000-0000-C000-000000000046");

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
inline constexpr DWORD DVASPECT_THUMBNAIL = 2;
inline constexpr DWORD DVASPECT_ICON = 4;
inline constexpr DWORD DVASPECT_DOCPRINT = 8;

// IViewObjectEx: view status, hit results and the extent modes of GetNaturalExtent.
inline constexpr DWORD VIEWSTATUS_OPAQUE = 1;
inline constexpr DWORD VIEWSTATUS_SOLIDBKGND = 2;
inline constexpr DWORD HITRESULT_OUTSIDE = 0;
inline constexpr DWORD HITRESULT_HIT = 3;
inline constexpr DWORD DVEXTENT_CONTENT = 0;
inline constexpr DWORD DVEXTENT_INTEGRAL = 1;

// IProvideClassInfo2::GetGUID: the default source interface.
inline constexpr DWORD GUIDKIND_DEFAULT_SOURCE_DISP_IID = 1;

// Clipboard formats and storage media of IDataObject.
using CLIPFORMAT = uint16_t;
inline constexpr CLIPFORMAT CF_BITMAP = 2;
inline constexpr CLIPFORMAT CF_METAFILEPICT = 3;
inline constexpr CLIPFORMAT CF_ENHMETAFILE = 14;
inline constexpr DWORD TYMED_NULL = 0;
inline constexpr DWORD TYMED_HGLOBAL = 1;
inline constexpr DWORD TYMED_FILE = 2;
inline constexpr DWORD TYMED_ISTREAM = 4;
inline constexpr DWORD TYMED_ISTORAGE = 8;
inline constexpr DWORD TYMED_GDI = 16;
inline constexpr DWORD TYMED_MFPICT = 32;
inline constexpr DWORD TYMED_ENHMF = 64;
// Mapping mode of a METAFILEPICT: units of 0.01 mm.
inline constexpr LONG MM_ANISOTROPIC = 8;

inline constexpr HRESULT OLEOBJ_E_NOVERBS = static_cast<HRESULT>(0x80040180);
inline constexpr HRESULT OLE_E_NOT_INPLACEACTIVE = static_cast<HRESULT>(0x80040010);
inline constexpr HRESULT OLE_E_ADVISENOTSUPPORTED = static_cast<HRESULT>(0x80040003);
inline constexpr HRESULT DV_E_FORMATETC = static_cast<HRESULT>(0x80040064);
inline constexpr HRESULT DV_E_TYMED = static_cast<HRESULT>(0x80040069);
inline constexpr HRESULT DV_E_DVASPECT = static_cast<HRESULT>(0x8004006B);
inline constexpr HRESULT OLE_E_NOCONNECTION = static_cast<HRESULT>(0x80040004);

// The directions of IDataObject::EnumFormatEtc.
inline constexpr DWORD DATADIR_GET = 1;
inline constexpr DWORD DATADIR_SET = 2;

// Flags of a data advise connection: no data with the notification, a first notification
// at once, one notification only.
inline constexpr DWORD ADVF_NODATA = 1;
inline constexpr DWORD ADVF_PRIMEFIRST = 2;
inline constexpr DWORD ADVF_ONLYONCE = 4;

// Which moniker SetMoniker and GetMoniker name: the container's, the object's relative to its
// container, or the object's full moniker.
inline constexpr DWORD OLEWHICHMK_CONTAINER = 1;
inline constexpr DWORD OLEWHICHMK_OBJREL = 2;
inline constexpr DWORD OLEWHICHMK_OBJFULL = 3;
// How GetMoniker may come by one: only an assigned one, assigned on demand, or one for display.
// Unassigning is for the client site only.
inline constexpr DWORD OLEGETMONIKER_ONLYIFTHERE = 1;
inline constexpr DWORD OLEGETMONIKER_FORCEASSIGN = 2;
inline constexpr DWORD OLEGETMONIKER_UNASSIGN = 3;
inline constexpr DWORD OLEGETMONIKER_TEMPFORUSER = 4;

// CONTROLINFO::dwFlags: the control keeps Return or Escape while it has the focus.
inline constexpr DWORD CTRLINFO_EATS_RETURN = 1;
inline constexpr DWORD CTRLINFO_EATS_ESCAPE = 2;

// Opaque arguments of members that the controls here do not serve.
class IOleContainer;
class IDataObject;
class IAdviseSink; // below
class IEnumOLEVERB;
class IDropTarget;
class IOleInPlaceUIWindow;
class IFont;
class IOleUndoManager;
class IBindHost;
class IOleControlSite;
class IServiceProvider;
class IStream;
class IStorage;
class IPropertyNotifySink;
class IOleClientSite;
struct DVTARGETDEVICE;
struct LOGPALETTE;
struct MSG; // platform/sync/MessageQueue.h
using LPMSG = MSG*;
using HACCEL = void*;

struct SIZEL {
    LONG cx;
    LONG cy;
};

struct RECTL {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
};

// The extent a host proposes to IViewObjectEx::GetNaturalExtent.
struct DVEXTENTINFO {
    ULONG cb;
    DWORD dwExtentMode;
    SIZEL sizelProposed;
};

// IOleControl::GetControlInfo: the control's keyboard mnemonics.
struct CONTROLINFO {
    ULONG cb;
    HACCEL hAccel;
    USHORT cAccel;
    DWORD dwFlags;
};

// What a host hands IQuickActivate::QuickActivate, and what the control answers.
struct QACONTAINER {
    ULONG cbSize;
    IOleClientSite* pClientSite;
    IAdviseSink* pAdviseSink;
    IPropertyNotifySink* pPropertyNotifySink;
    IUnknown* pUnkEventSink;
    DWORD dwAmbientFlags;
    OLE_COLOR colorFore;
    OLE_COLOR colorBack;
    IFont* pFont;
    IOleUndoManager* pUndoMgr;
    DWORD dwAppearance;
    LONG lcid;
    HPALETTE hpal;
    IBindHost* pBindHost;
    IOleControlSite* pOleControlSite;
    IServiceProvider* pServiceProvider;
};

struct QACONTROL {
    ULONG cbSize;
    DWORD dwMiscStatus;
    DWORD dwViewStatus;
    DWORD dwEventCookie;
    DWORD dwPropNotifyCookie;
    DWORD dwPointerActivationPolicy;
};

// A data object's format and medium.
struct FORMATETC {
    CLIPFORMAT cfFormat;
    DVTARGETDEVICE* ptd;
    DWORD dwAspect;
    LONG lindex;
    DWORD tymed;
};

// The old metafile picture of CF_METAFILEPICT, held in global memory: its mapping mode, its
// extent in 0.01 mm and the metafile.
struct METAFILEPICT {
    LONG mm;
    LONG xExt;
    LONG yExt;
    HMETAFILE hMF;
};

struct STGMEDIUM {
    DWORD tymed;
    union {
        HBITMAP hBitmap;
        HGLOBAL hMetaFilePict;
        HENHMETAFILE hEnhMetaFile;
        HGLOBAL hGlobal;
        LPOLESTR lpszFileName;
        IStream* pstm;
        IStorage* pstg;
    };
    IUnknown* pUnkForRelease;
};

// One advise connection of a data object, as its EnumDAdvise hands it out (pAdvSink with a
// reference of the caller's).
struct STATDATA {
    FORMATETC formatetc;
    DWORD advf;
    IAdviseSink* pAdvSink;
    DWORD dwConnection;
};

// Frees what a medium holds (the bitmap, the metafile, the global memory) unless an object
// of the giver's releases it, then that object; the medium is left empty.
inline void ReleaseStgMedium(STGMEDIUM* medium) {
    if (medium == nullptr) {
        return;
    }
    if (medium->pUnkForRelease != nullptr) {
        medium->pUnkForRelease->Release();
    } else {
        switch (medium->tymed) {
        case TYMED_GDI:
            DeleteObject(medium->hBitmap);
            break;
        case TYMED_ENHMF:
            DeleteEnhMetaFile(medium->hEnhMetaFile);
            break;
        case TYMED_MFPICT:
            if (auto* picture = static_cast<METAFILEPICT*>(GlobalLock(medium->hMetaFilePict))) {
                DeleteMetaFile(picture->hMF);
                GlobalUnlock(medium->hMetaFilePict);
            }
            GlobalFree(medium->hMetaFilePict);
            break;
        case TYMED_HGLOBAL:
            GlobalFree(medium->hGlobal);
            break;
        default:
            break;
        }
    }
    medium->tymed = TYMED_NULL;
    medium->hGlobal = nullptr;
    medium->pUnkForRelease = nullptr;
}

// The name of an object as its container gives it. Only the IUnknown members are declared:
// the controls pass a moniker on and never call it.
class IMoniker : public IUnknown {
public:
    static constexpr const IID& kIid = IID_IMoniker;
    using Base = IUnknown;

protected:
    ~IMoniker() = default;
};

// A host's sink of an object's changes: its data, its view (the aspect drawn anew), its new
// full moniker, a save and its closing. OnDataChange receives a medium that stays the data
// object's: the sink copies what it keeps.
class IAdviseSink : public IUnknown {
public:
    static constexpr const IID& kIid = IID_IAdviseSink;
    using Base = IUnknown;

    virtual void OnDataChange(FORMATETC* pFormatetc, STGMEDIUM* pStgmed) = 0;
    virtual void OnViewChange(DWORD dwAspect, LONG lindex) = 0;
    virtual void OnRename(IMoniker* pmk) = 0;
    virtual void OnSave() = 0;
    virtual void OnClose() = 0;

protected:
    ~IAdviseSink() = default;
};

class IEnumFORMATETC : public IUnknown {
public:
    static constexpr const IID& kIid = IID_IEnumFORMATETC;
    using Base = IUnknown;

    virtual HRESULT Next(ULONG celt, FORMATETC* rgelt, ULONG* pceltFetched) = 0;
    virtual HRESULT Skip(ULONG celt) = 0;
    virtual HRESULT Reset() = 0;
    virtual HRESULT Clone(IEnumFORMATETC** ppenum) = 0;

protected:
    ~IEnumFORMATETC() = default;
};

class IEnumSTATDATA : public IUnknown {
public:
    static constexpr const IID& kIid = IID_IEnumSTATDATA;
    using Base = IUnknown;

    virtual HRESULT Next(ULONG celt, STATDATA* rgelt, ULONG* pceltFetched) = 0;
    virtual HRESULT Skip(ULONG celt) = 0;
    virtual HRESULT Reset() = 0;
    virtual HRESULT Clone(IEnumSTATDATA** ppenum) = 0;

protected:
    ~IEnumSTATDATA() = default;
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

class IViewObject2 : public IViewObject {
public:
    static constexpr const IID& kIid = IID_IViewObject2;
    using Base = IViewObject;

    // The size of the aspect in 0.01 mm.
    virtual HRESULT GetExtent(DWORD dwDrawAspect, LONG lindex, DVTARGETDEVICE* ptd,
                              SIZEL* lpsizel) = 0;

protected:
    ~IViewObject2() = default;
};

class IViewObjectEx : public IViewObject2 {
public:
    static constexpr const IID& kIid = IID_IViewObjectEx;
    using Base = IViewObject2;

    virtual HRESULT GetRect(DWORD dwAspect, RECTL* pRect) = 0;
    virtual HRESULT GetViewStatus(DWORD* pdwStatus) = 0;
    virtual HRESULT QueryHitPoint(DWORD dwAspect, const RECT* pRectBounds, POINT ptlLoc,
                                  LONG lCloseHint, DWORD* pHitResult) = 0;
    virtual HRESULT QueryHitRect(DWORD dwAspect, const RECT* pRectBounds, const RECT* pRectLoc,
                                 LONG lCloseHint, DWORD* pHitResult) = 0;
    virtual HRESULT GetNaturalExtent(DWORD dwAspect, LONG lindex, DVTARGETDEVICE* ptd,
                                     HDC hicTargetDev, DVEXTENTINFO* pExtentInfo,
                                     SIZEL* pSizel) = 0;

protected:
    ~IViewObjectEx() = default;
};

class IOleInPlaceObjectWindowless : public IOleInPlaceObject {
public:
    static constexpr const IID& kIid = IID_IOleInPlaceObjectWindowless;
    using Base = IOleInPlaceObject;

    virtual HRESULT OnWindowMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* plResult) = 0;
    virtual HRESULT GetDropTarget(IDropTarget** ppDropTarget) = 0;

protected:
    ~IOleInPlaceObjectWindowless() = default;
};

class IOleInPlaceActiveObject : public IOleWindow {
public:
    static constexpr const IID& kIid = IID_IOleInPlaceActiveObject;
    using Base = IOleWindow;

    virtual HRESULT TranslateAccelerator(LPMSG lpmsg) = 0;
    virtual HRESULT OnFrameWindowActivate(BOOL fActivate) = 0;
    virtual HRESULT OnDocWindowActivate(BOOL fActivate) = 0;
    virtual HRESULT ResizeBorder(const RECT* prcBorder, IOleInPlaceUIWindow* pUIWindow,
                                 BOOL fFrameWindow) = 0;
    virtual HRESULT EnableModeless(BOOL fEnable) = 0;

protected:
    ~IOleInPlaceActiveObject() = default;
};

class IOleControl : public IUnknown {
public:
    static constexpr const IID& kIid = IID_IOleControl;
    using Base = IUnknown;

    virtual HRESULT GetControlInfo(CONTROLINFO* pCI) = 0;
    virtual HRESULT OnMnemonic(LPMSG pMsg) = 0;
    virtual HRESULT OnAmbientPropertyChange(DISPID dispID) = 0;
    virtual HRESULT FreezeEvents(BOOL bFreeze) = 0;

protected:
    ~IOleControl() = default;
};

class IQuickActivate : public IUnknown {
public:
    static constexpr const IID& kIid = IID_IQuickActivate;
    using Base = IUnknown;

    virtual HRESULT QuickActivate(QACONTAINER* pQaContainer, QACONTROL* pQaControl) = 0;
    virtual HRESULT SetContentExtent(SIZEL* pSizel) = 0;
    virtual HRESULT GetContentExtent(SIZEL* pSizel) = 0;

protected:
    ~IQuickActivate() = default;
};

class IDataObject : public IUnknown {
public:
    static constexpr const IID& kIid = IID_IDataObject;
    using Base = IUnknown;

    virtual HRESULT GetData(FORMATETC* pformatetcIn, STGMEDIUM* pmedium) = 0;
    virtual HRESULT GetDataHere(FORMATETC* pformatetc, STGMEDIUM* pmedium) = 0;
    virtual HRESULT QueryGetData(FORMATETC* pformatetc) = 0;
    virtual HRESULT GetCanonicalFormatEtc(FORMATETC* pformatectIn, FORMATETC* pformatetcOut) = 0;
    virtual HRESULT SetData(FORMATETC* pformatetc, STGMEDIUM* pmedium, BOOL fRelease) = 0;
    virtual HRESULT EnumFormatEtc(DWORD dwDirection, IEnumFORMATETC** ppenumFormatEtc) = 0;
    virtual HRESULT DAdvise(FORMATETC* pformatetc, DWORD advf, IAdviseSink* pAdvSink,
                            DWORD* pdwConnection) = 0;
    virtual HRESULT DUnadvise(DWORD dwConnection) = 0;
    virtual HRESULT EnumDAdvise(IEnumSTATDATA** ppenumAdvise) = 0;

protected:
    ~IDataObject() = default;
};

class IProvideClassInfo2 : public IProvideClassInfo {
public:
    static constexpr const IID& kIid = IID_IProvideClassInfo2;
    using Base = IProvideClassInfo;

    virtual HRESULT GetGUID(DWORD dwGuidKind, GUID* pGUID) = 0;

protected:
    ~IProvideClassInfo2() = default;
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
