// The map control's hosting interfaces, connection points and popup events.

#include "kernel/map/control/MapControlParts.h"
#include "kernel/map/view/ExtMapView.h"
#include "platform/com/ClassInfo.h"
#include "platform/com/Guard.h"
#include "platform/com/QuietGuard.h"

#include <algorithm>
#include <vector>

namespace maps {

namespace {

// The content aspect's status flags: recompose on resize, inside out, activate when visible,
// set the client site first, and insertable as a control.
constexpr DWORD kContentMiscStatus = 131473;

// Within these methods only SetClientSite is guarded with this source; the others that need a
// guard use QuietGuarded with E_FAIL.
const com::ErrorSource kSource{IID_IOleObject, u"Cartavion5.Kernel.MapControl", E_FAIL};

// 0.01 mm to pixels of the screen and back.
int32_t ScreenResolution() {
    // The result is always positive: without a screen DC, or with a reported value of zero, 96 is
    // used. The horizontal value serves for both axes in GetData.
    HDC screen = GetDC(nullptr);
    const int resolution = screen != nullptr ? GetDeviceCaps(screen, LOGPIXELSX) : 0;
    if (screen != nullptr) {
        ReleaseDC(nullptr, screen);
    }
    return resolution > 0 ? resolution : 96;
}

// An inch has 2540 units of 0.01 mm, and adding 1270, half of that, rounds a positive size to the
// nearest pixel: 5000 at 96 gives 481270 / 2540 = 189. The product is taken in 64 bits because a
// large extent times the resolution can exceed 32 bits.
LONG ToPixels(LONG himetric, int32_t resolution) {
    return static_cast<LONG>((static_cast<int64_t>(himetric) * resolution + 1270) / 2540);
}

// Compares the whole value rather than testing a bit, so a combination of aspects is refused.
// SetAdvise differs: there a client may name several aspects as long as content is among them.
bool ContentAspect(DWORD aspect) {
    return aspect == DVASPECT_CONTENT;
}

// The media the data object fills, by format.
DWORD MediumOf(CLIPFORMAT format) {
    // TYMED_NULL doubles as the answer for an unsupported format, which QueryGetData relies on. A
    // new format needs a case here, an entry in EnumFormatEtc and a branch in GetData.
    switch (format) {
    case CF_BITMAP:
        return TYMED_GDI;
    case CF_ENHMETAFILE:
        return TYMED_ENHMF;
    case CF_METAFILEPICT:
        return TYMED_MFPICT;
    default:
        return TYMED_NULL;
    }
}

} // namespace

// IOleObject

HRESULT CMapControl::OlePart::SetClientSite(IOleClientSite* pClientSite) {
    return com::Guarded(kSource, [&] {
        // Wire comes before the assignment, so if it throws, the previous site is still in place.
        // A null site is accepted and clears the stored one.
        m_control.Wire();
        m_control.m_site = pClientSite;
        return S_OK;
    });
}

// The temporary ComPtr adds a reference and Detach passes it to the caller, who has to release it.
// Without a site the caller gets null and still S_OK.
HRESULT CMapControl::OlePart::GetClientSite(IOleClientSite** ppClientSite) {
    if (ppClientSite == nullptr) {
        return E_POINTER;
    }
    *ppClientSite = ComPtr<IOleClientSite>(m_control.m_site).Detach();
    return S_OK;
}

HRESULT CMapControl::OlePart::Close(DWORD dwSaveOption) {
    // A sink told of the save or the close may let go of the control: the close goes on with it.
    const ComPtr<IOleObject> held(this);
    // OLECLOSE_PROMPTSAVE is handled like OLECLOSE_SAVEIFDIRTY, without asking the user. With
    // OLECLOSE_NOSAVE, or with no site, control goes straight to CloseControl.
    return com::QuietGuarded(E_FAIL, [&]() -> HRESULT {
        // The control always counts as changed (IsDirty): unless told not to save, its site
        // saves it first. A save that fails keeps the control open, so nothing is lost; a
        // site that saves nothing (E_NOTIMPL) closes it unsaved.
        if ((dwSaveOption == OLECLOSE_SAVEIFDIRTY || dwSaveOption == OLECLOSE_PROMPTSAVE) &&
            m_control.m_site != nullptr) {
            // The site is held by its own reference during the call, because SaveObject runs the
            // container's code, which may replace the stored site before it returns.
            const HRESULT saved = ComPtr<IOleClientSite>(m_control.m_site)->SaveObject();
            if (FAILED(saved) && saved != E_NOTIMPL) {
                return saved;
            }
            // E_NOTIMPL also gets this far but is a failure code, so advise sinks hear of a save
            // only when the site reported one.
            if (SUCCEEDED(saved)) {
                m_control.m_oleAdvise.SendOnSave();
            }
        }
        return m_control.CloseControl();
    });
}

// The three moniker kinds have the consecutive values 1 to 3, which is why a range test is enough.
// The moniker passed in is required for all of them but used only for OLEWHICHMK_OBJFULL.
HRESULT CMapControl::OlePart::SetMoniker(DWORD dwWhichMoniker, IMoniker* pmk) {
    if (pmk == nullptr || dwWhichMoniker < OLEWHICHMK_CONTAINER ||
        dwWhichMoniker > OLEWHICHMK_OBJFULL) {
        return E_INVALIDARG;
    }
    return com::QuietGuarded(E_FAIL, [&]() -> HRESULT {
        // The container's moniker or the relative one alone do not name the control: its full
        // moniker is the site's.
        ComPtr<IMoniker> full;
        if (dwWhichMoniker == OLEWHICHMK_OBJFULL) {
            full = pmk;
        } else if (ComPtr<IOleClientSite> site = m_control.m_site) {
            // OLEGETMONIKER_ONLYIFTHERE asks only for an existing moniker and does not make the
            // container assign one. With no site, or none to be had, the method ends in E_FAIL and
            // no rename is sent.
            if (FAILED(site->GetMoniker(OLEGETMONIKER_ONLYIFTHERE, OLEWHICHMK_OBJFULL,
                                        full.ReleaseAndGetAddressOf()))) {
                full = nullptr;
            }
        }
        if (full == nullptr) {
            return E_FAIL;
        }
        m_control.m_oleAdvise.SendOnRename(full.Get());
        return S_OK;
    });
}

HRESULT CMapControl::OlePart::GetMoniker(DWORD dwAssign, DWORD dwWhichMoniker, IMoniker** ppmk) {
    if (ppmk == nullptr) {
        return E_POINTER;
    }
    *ppmk = nullptr;
    // OLEGETMONIKER_UNASSIGN lies inside the accepted range (1 to 4, itself 3), so it needs its
    // own test. It asks for a moniker to be removed and has none to return.
    if (dwAssign < OLEGETMONIKER_ONLYIFTHERE || dwAssign > OLEGETMONIKER_TEMPFORUSER ||
        dwAssign == OLEGETMONIKER_UNASSIGN || dwWhichMoniker < OLEWHICHMK_CONTAINER ||
        dwWhichMoniker > OLEWHICHMK_OBJFULL) {
        return E_INVALIDARG;
    }
    return com::QuietGuarded(E_FAIL, [&]() -> HRESULT {
        // An object that is not embedded has no name.
        ComPtr<IOleClientSite> site = m_control.m_site;
        if (site == nullptr) {
            return E_UNEXPECTED;
        }
        ComPtr<IMoniker> moniker;
        const HRESULT hr =
            site->GetMoniker(dwAssign, dwWhichMoniker, moniker.ReleaseAndGetAddressOf());
        if (FAILED(hr)) {
            return hr;
        }
        // A site that reports success but delivers no moniker is turned into a failure, so S_OK
        // from here always comes with a pointer the caller must release.
        if (moniker == nullptr) {
            return E_FAIL;
        }
        *ppmk = moniker.Detach();
        return S_OK;
    });
}

// Connections made here are kept in m_oleAdvise, the same holder through which Close announces a
// save and SetMoniker a rename.
HRESULT CMapControl::OlePart::Advise(IAdviseSink* pAdvSink, DWORD* pdwConnection) {
    return m_control.m_oleAdvise.Advise(pAdvSink, pdwConnection);
}

HRESULT CMapControl::OlePart::Unadvise(DWORD dwConnection) {
    return m_control.m_oleAdvise.Unadvise(dwConnection);
}

HRESULT CMapControl::OlePart::EnumAdvise(IEnumSTATDATA** ppenumAdvise) {
    return m_control.m_oleAdvise.EnumAdvise(ppenumAdvise);
}

HRESULT CMapControl::OlePart::DoVerb(LONG iVerb, LPMSG, IOleClientSite* pActiveSite, LONG,
                                     HWND hwndParent, const RECT* lprcPosRect) {
    return com::QuietGuarded(E_FAIL, [&]() -> HRESULT {
        switch (iVerb) {
        case OLEIVERB_PRIMARY:
        case OLEIVERB_SHOW:
        case OLEIVERB_UIACTIVATE:
        case OLEIVERB_INPLACEACTIVATE:
            // The site given with the verb is adopted only when none is set; a site set earlier is
            // kept. It has to be in place before Activate runs.
            if (pActiveSite != nullptr && m_control.m_site == nullptr) {
                SetClientSite(pActiveSite);
            }
            return m_control.Activate(hwndParent, lprcPosRect);
        // Hiding leaves the window in existence, so a later show verb can reuse it. Without a
        // window there is nothing to hide, which counts as success.
        case OLEIVERB_HIDE:
            if (m_control.m_window != nullptr) {
                ShowWindow(m_control.m_window, SW_HIDE);
            }
            return S_OK;
        // Any other verb ends here, including OLEIVERB_OPEN: the control has no separate window of
        // its own to open.
        default:
            return OLEOBJ_E_NOVERBS;
        }
    });
}

HRESULT CMapControl::OlePart::GetUserClassID(CLSID* pClsid) {
    if (pClsid == nullptr) {
        return E_POINTER;
    }
    *pClsid = CLSID_MapControl;
    return S_OK;
}

HRESULT CMapControl::OlePart::GetMiscStatus(DWORD dwAspect, DWORD* pdwStatus) {
    if (pdwStatus == nullptr) {
        return E_POINTER;
    }
    *pdwStatus = dwAspect == DVASPECT_CONTENT ? kContentMiscStatus : 0;
    return S_OK;
}

// The size is in units of 0.01 mm and both sides must be positive. It is only stored: the window
// keeps its size until SetObjectRects, while GetData derives its picture size from this value.
HRESULT CMapControl::OlePart::SetExtent(DWORD dwDrawAspect, SIZEL* psizel) {
    if (psizel == nullptr) {
        return E_POINTER;
    }
    if (!ContentAspect(dwDrawAspect)) {
        return DV_E_DVASPECT;
    }
    if (psizel->cx <= 0 || psizel->cy <= 0) {
        return E_INVALIDARG;
    }
    m_control.m_extent = *psizel;
    return S_OK;
}

HRESULT CMapControl::OlePart::GetExtent(DWORD dwDrawAspect, SIZEL* psizel) {
    if (psizel == nullptr) {
        return E_POINTER;
    }
    if (!ContentAspect(dwDrawAspect)) {
        return DV_E_DVASPECT;
    }
    *psizel = m_control.m_extent;
    return S_OK;
}

// IOleInPlaceObject

HRESULT CMapControl::OlePart::GetWindow(HWND* phwnd) {
    // The out value is written even on failure: before activation the caller gets a null window
    // together with E_FAIL.
    if (phwnd == nullptr) {
        return E_POINTER;
    }
    *phwnd = m_control.m_window;
    return *phwnd != nullptr ? S_OK : E_FAIL;
}

HRESULT CMapControl::OlePart::SetObjectRects(const RECT* lprcPosRect, const RECT*) {
    if (lprcPosRect == nullptr) {
        return E_POINTER;
    }
    if (m_control.m_window == nullptr) {
        return OLE_E_NOT_INPLACEACTIVE;
    }
    // MoveWindow wants a width and a height, so the edges are subtracted: left 10 and right 110
    // give a width of 100. The clipping rectangle is ignored, and TRUE has the window repainted.
    MoveWindow(m_control.m_window, lprcPosRect->left, lprcPosRect->top,
               lprcPosRect->right - lprcPosRect->left, lprcPosRect->bottom - lprcPosRect->top,
               TRUE);
    return S_OK;
}

HRESULT CMapControl::OlePart::OnWindowMessage(UINT msg, WPARAM wParam, LPARAM lParam,
                                              LRESULT* plResult) {
    if (plResult == nullptr) {
        return E_POINTER;
    }
    // The message's own result travels in plResult. S_OK says only that the message was
    // dispatched, not that the control did anything with it.
    return com::QuietGuarded(E_FAIL, [&] {
        *plResult = m_control.Dispatch(msg, wParam, lParam);
        return S_OK;
    });
}

HRESULT CMapControl::OlePart::GetDropTarget(IDropTarget** ppDropTarget) {
    if (ppDropTarget == nullptr) {
        return E_POINTER;
    }
    *ppDropTarget = nullptr;
    return E_NOTIMPL;
}

// IViewObject

HRESULT CMapControl::OlePart::SetAdvise(DWORD aspects, DWORD advf, IAdviseSink* pAdvSink) {
    // The control draws its content only.
    if (pAdvSink != nullptr && (aspects & DVASPECT_CONTENT) == 0) {
        return DV_E_DVASPECT;
    }
    // A null sink skips the aspect test above, since passing null is how a client of IViewObject
    // ends its advise and the aspects then do not matter.
    return com::QuietGuarded(E_FAIL, [&] {
        m_control.m_viewAdvise.Set(aspects, advf, pAdvSink, DVASPECT_CONTENT);
        return S_OK;
    });
}

HRESULT CMapControl::OlePart::GetAdvise(DWORD* pAspects, DWORD* pAdvf, IAdviseSink** ppAdvSink) {
    m_control.m_viewAdvise.Get(pAspects, pAdvf, ppAdvSink);
    return S_OK;
}

HRESULT CMapControl::OlePart::Draw(DWORD dwDrawAspect, LONG, void*, DVTARGETDEVICE*, HDC,
                                   HDC hdcDraw, const RECT* lprcBounds, const RECT*, ContinueFn,
                                   ULONG_PTR) {
    if (hdcDraw == nullptr) {
        return E_INVALIDARG;
    }
    // The caller's rectangle wins; without one the window's client area is drawn, and with neither
    // there is no size to draw at.
    RECT bounds{0, 0, 0, 0};
    if (lprcBounds != nullptr) {
        bounds = *lprcBounds;
    } else if (m_control.m_window != nullptr) {
        GetClientRect(m_control.m_window, &bounds);
    } else {
        return E_INVALIDARG;
    }
    // The aspect is not tested here but passed on to the view's Draw. The continue callback is not
    // passed on, so a caller cannot break off the drawing through it.
    return com::QuietGuarded(
        E_FAIL, [&] { return m_control.CMapView::Draw(dwDrawAspect, hdcDraw, bounds); });
}

HRESULT CMapControl::OlePart::GetExtent(DWORD dwDrawAspect, LONG, DVTARGETDEVICE*, SIZEL* lpsizel) {
    return GetExtent(dwDrawAspect, lpsizel);
}

HRESULT CMapControl::OlePart::GetViewStatus(DWORD* pdwStatus) {
    if (pdwStatus == nullptr) {
        return E_POINTER;
    }
    // The map covers its whole rectangle with its background.
    *pdwStatus = VIEWSTATUS_SOLIDBKGND | VIEWSTATUS_OPAQUE;
    return S_OK;
}

HRESULT CMapControl::OlePart::QueryHitPoint(DWORD dwAspect, const RECT* pRectBounds, POINT ptlLoc,
                                            LONG, DWORD* pHitResult) {
    if (pRectBounds == nullptr || pHitResult == nullptr) {
        return E_POINTER;
    }
    if (!ContentAspect(dwAspect)) {
        return E_FAIL;
    }
    // Left and top edges belong to the rectangle, right and bottom do not: with bounds from 0 to
    // 100, x = 99 hits and x = 100 is outside. A miss is still S_OK; the answer is in pHitResult.
    const RECT& r = *pRectBounds;
    const bool inside =
        ptlLoc.x >= r.left && ptlLoc.x < r.right && ptlLoc.y >= r.top && ptlLoc.y < r.bottom;
    *pHitResult = inside ? HITRESULT_HIT : HITRESULT_OUTSIDE;
    return S_OK;
}

HRESULT CMapControl::OlePart::QueryHitRect(DWORD dwAspect, const RECT* pRectBounds,
                                           const RECT* pRectLoc, LONG, DWORD* pHitResult) {
    if (pRectBounds == nullptr || pRectLoc == nullptr || pHitResult == nullptr) {
        return E_POINTER;
    }
    if (!ContentAspect(dwAspect)) {
        return E_FAIL;
    }
    const RECT& a = *pRectBounds;
    const RECT& b = *pRectLoc;
    // The rectangles meet when their overlap has a positive width and height. Bounds from 0 to 100
    // and a location from 100 to 200 only touch (100 < 100 fails), so that is outside, as is an
    // empty location.
    const bool meet = std::max(a.left, b.left) < std::min(a.right, b.right) &&
                      std::max(a.top, b.top) < std::min(a.bottom, b.bottom);
    *pHitResult = meet ? HITRESULT_HIT : HITRESULT_OUTSIDE;
    return S_OK;
}

HRESULT CMapControl::OlePart::GetNaturalExtent(DWORD dwAspect, LONG, DVTARGETDEVICE*, HDC,
                                               DVEXTENTINFO* pExtentInfo, SIZEL* pSizel) {
    if (pExtentInfo == nullptr || pSizel == nullptr) {
        return E_POINTER;
    }
    // Only content sizing is answered, with the stored extent; the size proposed by the container
    // is not read. For integral sizing the container gets E_FAIL.
    if (!ContentAspect(dwAspect) || pExtentInfo->dwExtentMode != DVEXTENT_CONTENT) {
        return E_FAIL;
    }
    *pSizel = m_control.m_extent;
    return S_OK;
}

// IOleInPlaceActiveObject, IOleControl, IQuickActivate

HRESULT CMapControl::ActivePart::GetWindow(HWND* phwnd) {
    if (phwnd == nullptr) {
        return E_POINTER;
    }
    *phwnd = m_control.m_window;
    return *phwnd != nullptr ? S_OK : E_FAIL;
}

HRESULT CMapControl::ActivePart::GetControlInfo(CONTROLINFO* pCI) {
    if (pCI == nullptr) {
        return E_POINTER;
    }
    // No mnemonics: the control takes the keyboard only while it has the focus.
    pCI->cb = sizeof(CONTROLINFO);
    pCI->hAccel = nullptr;
    pCI->cAccel = 0;
    pCI->dwFlags = 0;
    return S_OK;
}

HRESULT CMapControl::ActivePart::OnMnemonic(LPMSG pMsg) {
    return pMsg == nullptr ? E_INVALIDARG : E_NOTIMPL;
}

// Freezes nest: after two freezes and one thaw the count is 1 and the control is still frozen. A
// thaw without a matching freeze is accepted and leaves the count at zero.
HRESULT CMapControl::ActivePart::FreezeEvents(BOOL bFreeze) {
    if (bFreeze != FALSE) {
        ++m_control.m_freezeEvents;
    } else if (m_control.m_freezeEvents > 0) {
        --m_control.m_freezeEvents;
    }
    return S_OK;
}

// Does in one call what a container otherwise does step by step: sets the site, connects the two
// sinks and reads the status values. The site goes first, and a failing step returns at once,
// before the status fields are filled.
HRESULT CMapControl::ActivePart::QuickActivate(QACONTAINER* pQaContainer, QACONTROL* pQaControl) {
    if (pQaContainer == nullptr || pQaControl == nullptr) {
        return E_POINTER;
    }
    if (pQaContainer->cbSize < sizeof(QACONTAINER) || pQaControl->cbSize < sizeof(QACONTROL)) {
        return E_INVALIDARG;
    }
    return com::QuietGuarded(E_FAIL, [&]() -> HRESULT {
        HRESULT hr = m_control.m_ole->SetClientSite(pQaContainer->pClientSite);
        if (FAILED(hr)) {
            return hr;
        }
        // Cleared before either sink is connected, so a cookie of 0 tells the container that this
        // connection was not made.
        pQaControl->dwPropNotifyCookie = 0;
        pQaControl->dwEventCookie = 0;
        if (pQaContainer->pPropertyNotifySink != nullptr) {
            hr = m_control.m_propertyNotify.Advise(pQaContainer->pPropertyNotifySink,
                                                   &pQaControl->dwPropNotifyCookie);
            if (FAILED(hr)) {
                return hr;
            }
        }
        if (pQaContainer->pUnkEventSink != nullptr) {
            hr = m_control.m_controlEvents.Point().Advise(pQaContainer->pUnkEventSink,
                                                          &pQaControl->dwEventCookie);
            if (FAILED(hr)) {
                return hr;
            }
        }
        // These have to match what GetMiscStatus and GetViewStatus report, since a container uses
        // one way or the other to learn them.
        pQaControl->dwMiscStatus = kContentMiscStatus;
        pQaControl->dwViewStatus = VIEWSTATUS_SOLIDBKGND | VIEWSTATUS_OPAQUE;
        pQaControl->dwPointerActivationPolicy = 0;
        return S_OK;
    });
}

// Going through the OLE part applies the same checks as SetExtent there: a null pointer gives
// E_POINTER and a size that is not positive E_INVALIDARG.
HRESULT CMapControl::ActivePart::SetContentExtent(SIZEL* pSizel) {
    return m_control.m_ole->SetExtent(DVASPECT_CONTENT, pSizel);
}

HRESULT CMapControl::ActivePart::GetContentExtent(SIZEL* pSizel) {
    return m_control.m_ole->GetExtent(DVASPECT_CONTENT, pSizel);
}

// IDataObject

HRESULT CMapControl::ActivePart::QueryGetData(FORMATETC* pformatetc) {
    // Format, aspect and medium are tested in that order, and the first mismatch picks the error.
    // The medium is a bit mask: a request for CF_BITMAP with TYMED_GDI | TYMED_FILE passes because
    // one of the offered media fits.
    if (pformatetc == nullptr) {
        return E_POINTER;
    }
    const DWORD medium = MediumOf(pformatetc->cfFormat);
    if (medium == TYMED_NULL) {
        return DV_E_FORMATETC;
    }
    if (!ContentAspect(pformatetc->dwAspect)) {
        return DV_E_DVASPECT;
    }
    if ((pformatetc->tymed & medium) == 0) {
        return DV_E_TYMED;
    }
    return S_OK;
}

HRESULT CMapControl::ActivePart::EnumFormatEtc(DWORD dwDirection,
                                               IEnumFORMATETC** ppenumFormatEtc) {
    if (ppenumFormatEtc == nullptr) {
        return E_POINTER;
    }
    *ppenumFormatEtc = nullptr;
    if (dwDirection == DATADIR_SET) {
        return E_NOTIMPL;
    }
    if (dwDirection != DATADIR_GET) {
        return E_INVALIDARG;
    }
    // These entries have to agree with MediumOf, or a client would be offered a format that
    // QueryGetData refuses. The index -1 stands for the whole content.
    const std::vector<FORMATETC> formats{
        {CF_BITMAP, nullptr, DVASPECT_CONTENT, -1, TYMED_GDI},
        {CF_ENHMETAFILE, nullptr, DVASPECT_CONTENT, -1, TYMED_ENHMF},
        {CF_METAFILEPICT, nullptr, DVASPECT_CONTENT, -1, TYMED_MFPICT}};
    return CreateFormatEnumerator(formats, ppenumFormatEtc);
}

HRESULT CMapControl::ActivePart::DAdvise(FORMATETC* pformatetc, DWORD advf, IAdviseSink* pAdvSink,
                                         DWORD* pdwConnection) {
    return m_control.m_dataAdvise.Advise(*this, pformatetc, advf, pAdvSink, pdwConnection);
}

HRESULT CMapControl::ActivePart::DUnadvise(DWORD dwConnection) {
    return m_control.m_dataAdvise.Unadvise(dwConnection);
}

HRESULT CMapControl::ActivePart::EnumDAdvise(IEnumSTATDATA** ppenumAdvise) {
    return m_control.m_dataAdvise.EnumAdvise(ppenumAdvise);
}

HRESULT CMapControl::ActivePart::GetData(FORMATETC* pformatetcIn, STGMEDIUM* pmedium) {
    if (pmedium == nullptr) {
        return E_POINTER;
    }
    // The same test a client can make beforehand. It also rejects a null format, and it lets only
    // three formats through to the switch below.
    const HRESULT usable = QueryGetData(pformatetcIn);
    if (FAILED(usable)) {
        return usable;
    }
    return com::QuietGuarded(E_FAIL, [&]() -> HRESULT {
        // One copy of the extent serves both the pixel bounds and the metafile sizes, so they
        // describe the same picture.
        const SIZEL extent = m_control.m_extent;
        const int32_t resolution = ScreenResolution();
        // At least one pixel each way, because a small extent can round to nothing: 10 units at 96
        // give 2230 / 2540 = 0.
        const RECT bounds{0, 0, std::max<LONG>(1, ToPixels(extent.cx, resolution)),
                          std::max<LONG>(1, ToPixels(extent.cy, resolution))};
        // A picture the view could not draw is no picture: its failure is the answer.
        auto drawn = [](HRESULT hr) { return hr == S_OK; };
        // With no release object the receiver owns the handle and frees it through
        // ReleaseStgMedium.
        pmedium->pUnkForRelease = nullptr;
        switch (pformatetcIn->cfFormat) {
        case CF_BITMAP: {
            HDC screen = GetDC(nullptr);
            HDC memory = CreateCompatibleDC(screen);
            // Made from the screen DC on purpose: a new memory DC holds a monochrome bitmap, and
            // one made to match it would lose the colours.
            HBITMAP bitmap = CreateCompatibleBitmap(screen, bounds.right, bounds.bottom);
            if (screen != nullptr) {
                ReleaseDC(nullptr, screen);
            }
            // Either of the two may have been created without the other, so both are deleted; for
            // a null handle the call simply does nothing.
            if (memory == nullptr || bitmap == nullptr) {
                DeleteObject(bitmap);
                DeleteDC(memory);
                return E_OUTOFMEMORY;
            }
            HGDIOBJ previous = SelectObject(memory, bitmap);
            const HRESULT hr = m_control.CMapView::Draw(DVASPECT_CONTENT, memory, bounds);
            // The bitmap must leave the DC before it is handed out or deleted, as GDI does not
            // delete a bitmap that is still selected.
            SelectObject(memory, previous);
            DeleteDC(memory);
            if (!drawn(hr)) {
                DeleteObject(bitmap);
                // Draw may return a success code other than S_OK; it becomes E_FAIL so that the
                // caller never sees success without a medium.
                return FAILED(hr) ? hr : E_FAIL;
            }
            pmedium->tymed = TYMED_GDI;
            pmedium->hBitmap = bitmap;
            return S_OK;
        }
        case CF_ENHMETAFILE: {
            // The frame is measured in 0.01 mm, like the stored extent, while the drawing itself
            // uses the pixel bounds.
            const RECT frame{0, 0, extent.cx, extent.cy};
            HDC dc = CreateEnhMetaFileW(nullptr, nullptr, &frame, nullptr);
            if (dc == nullptr) {
                return E_OUTOFMEMORY;
            }
            const HRESULT hr = m_control.CMapView::Draw(DVASPECT_CONTENT, dc, bounds);
            // Closed even after a failed draw: closing ends the DC and yields the handle that has
            // to be deleted.
            HENHMETAFILE metafile = CloseEnhMetaFile(dc);
            if (!drawn(hr) || metafile == nullptr) {
                DeleteEnhMetaFile(metafile);
                return FAILED(hr) ? hr : E_FAIL;
            }
            pmedium->tymed = TYMED_ENHMF;
            pmedium->hEnhMetaFile = metafile;
            return S_OK;
        }
        // After QueryGetData only CF_METAFILEPICT is left for this branch.
        default: {
            HDC dc = CreateMetaFileW(nullptr);
            if (dc == nullptr) {
                return E_OUTOFMEMORY;
            }
            const HRESULT hr = m_control.CMapView::Draw(DVASPECT_CONTENT, dc, bounds);
            HMETAFILE metafile = CloseMetaFile(dc);
            // A failed draw, a failed close and a failed allocation all leave this null.
            // GlobalLock then returns null too, and one cleanup path below covers all three.
            HGLOBAL memory = drawn(hr) && metafile != nullptr
                                 ? GlobalAlloc(GMEM_MOVEABLE, sizeof(METAFILEPICT))
                                 : nullptr;
            auto* picture = static_cast<METAFILEPICT*>(GlobalLock(memory));
            if (picture == nullptr) {
                GlobalFree(memory);
                DeleteMetaFile(metafile);
                // When the drawing went well but the memory was missing, hr is still S_OK, hence
                // the E_FAIL.
                return FAILED(hr) ? hr : E_FAIL;
            }
            *picture = METAFILEPICT{MM_ANISOTROPIC, extent.cx, extent.cy, metafile};
            // Unlocked before it is handed over. The receiver gets the memory block and the
            // metafile named in it, and owns both.
            GlobalUnlock(memory);
            pmedium->tymed = TYMED_MFPICT;
            pmedium->hMetaFilePict = memory;
            return S_OK;
        }
        }
    });
}

// IProvideClassInfo2, ISpecifyPropertyPages

HRESULT CMapControl::ActivePart::GetClassInfo(ITypeInfo** ppTI) {
    // The class as its registration names it: IMapControl its default interface,
    // IMapControlEvents its default source.
    com::ClassDescription description;
    description.clsid = CLSID_MapControl;
    description.name = u"mapControl";
    // The source interface named here is also the one GetGUID returns; a host may use either to
    // find the default events, so they have to stay the same.
    description.interfaces = {{IID_IMapControl, u"IMapControl", IMPLTYPEFLAG_FDEFAULT},
                              {IID_IMapControlEvents, u"IMapControlEvents",
                               IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE}};
    description.typeFlags = TYPEFLAG_FCANCREATE | TYPEFLAG_FCONTROL;
    description.majorVersion = 5;
    return com::CreateClassTypeInfo(description, ppTI);
}

HRESULT CMapControl::ActivePart::GetGUID(DWORD dwGuidKind, GUID* pGUID) {
    if (pGUID == nullptr) {
        return E_POINTER;
    }
    // Only the default source interface can be asked for. For another kind the out value is
    // cleared to GUID_NULL before the error is returned.
    if (dwGuidKind != GUIDKIND_DEFAULT_SOURCE_DISP_IID) {
        *pGUID = GUID_NULL;
        return E_INVALIDARG;
    }
    *pGUID = IID_IMapControlEvents;
    return S_OK;
}

HRESULT CMapControl::ActivePart::GetPages(CAUUID* pPages) {
    return MapViewPropertyPages(pPages);
}

// IConnectionPointContainer

HRESULT CMapControl::ContainerPart::EnumConnectionPoints(IEnumConnectionPoints** ppEnum) {
    // Seven points: property changes, the four map event interfaces numbered from 1, print events
    // and the control's own events. FindConnectionPoint has the same list, and a point added to
    // one belongs in the other, or it could be listed but not found.
    CEventConnectionPoint* const points[] = {
        &m_control.m_propertyNotify,       &m_control.m_events.Point(1),
        &m_control.m_events.Point(2),      &m_control.m_events.Point(3),
        &m_control.m_events.Point(4),      &m_control.m_printEvents.Point(),
        &m_control.m_controlEvents.Point()};
    return EnumEventPoints(points, ppEnum);
}

HRESULT CMapControl::ContainerPart::FindConnectionPoint(REFIID riid, IConnectionPoint** ppCP) {
    CEventConnectionPoint* const points[] = {
        &m_control.m_propertyNotify,       &m_control.m_events.Point(1),
        &m_control.m_events.Point(2),      &m_control.m_events.Point(3),
        &m_control.m_events.Point(4),      &m_control.m_printEvents.Point(),
        &m_control.m_controlEvents.Point()};
    return FindEventPoint(points, riid, ppCP);
}

// The popup events

HRESULT CMapControl::MapEventsPart::OnPopupMenuCreated(IMapView* v, LONG menu, LONG* actCommand) {
    if (actCommand == nullptr) {
        return E_POINTER;
    }
    try {
        // The control's listeners come first and write straight into the caller's variable, so the
        // map listeners called afterwards start from the command they left.
        m_control.m_controlEvents.PopupMenuCreated(menu, *actCommand);
    } catch (...) {
        // The map events still go out.
    }
    return m_events.OnPopupMenuCreated(v, menu, actCommand);
}

HRESULT CMapControl::MapEventsPart::OnPopupMenuCommand(IMapView* v, LONG menu, LONG command) {
    try {
        m_control.m_controlEvents.PopupMenuCommand(menu, command);
    } catch (...) {
        // The map events still go out.
    }
    // The return value is that of the map events alone; how the control's own listeners fared does
    // not show in it.
    return m_events.OnPopupMenuCommand(v, menu, command);
}

} // namespace maps
