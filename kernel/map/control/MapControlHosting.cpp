// The map control's hosting interfaces, connection points and popup events.

#include "kernel/map/control/MapControlParts.h"
#include "platform/com/Guard.h"

namespace maps {

namespace {

// The content aspect's status flags: recompose on resize, inside out, activate when visible,
// set the client site first, and insertable as a control.
constexpr DWORD kContentMiscStatus = 131473;

const com::ErrorSource kSource{IID_IOleObject, u"Cartavion5.Kernel.MapControl", E_FAIL};

} // namespace

// IOleObject

HRESULT CMapControl::OlePart::SetClientSite(IOleClientSite* pClientSite) {
    return com::Guarded(kSource, [&] {
        m_control.Wire();
        m_control.m_site = pClientSite;
        return S_OK;
    });
}

HRESULT CMapControl::OlePart::GetClientSite(IOleClientSite** ppClientSite) {
    if (ppClientSite == nullptr) {
        return E_POINTER;
    }
    *ppClientSite = ComPtr<IOleClientSite>(m_control.m_site).Detach();
    return S_OK;
}

HRESULT CMapControl::OlePart::Close(DWORD) {
    try {
        return m_control.CloseControl();
    } catch (...) {
        return E_FAIL;
    }
}

HRESULT CMapControl::OlePart::DoVerb(LONG iVerb, LPMSG, IOleClientSite* pActiveSite, LONG,
                                     HWND hwndParent, const RECT* lprcPosRect) {
    try {
        switch (iVerb) {
        case OLEIVERB_PRIMARY:
        case OLEIVERB_SHOW:
        case OLEIVERB_UIACTIVATE:
        case OLEIVERB_INPLACEACTIVATE:
            if (pActiveSite != nullptr && m_control.m_site == nullptr) {
                SetClientSite(pActiveSite);
            }
            return m_control.Activate(hwndParent, lprcPosRect);
        case OLEIVERB_HIDE:
            if (m_control.m_window != nullptr) {
                ShowWindow(m_control.m_window, SW_HIDE);
            }
            return S_OK;
        default:
            return OLEOBJ_E_NOVERBS;
        }
    } catch (...) {
        return E_FAIL;
    }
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

// IOleInPlaceObject

HRESULT CMapControl::OlePart::GetWindow(HWND* phwnd) {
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
    MoveWindow(m_control.m_window, lprcPosRect->left, lprcPosRect->top,
               lprcPosRect->right - lprcPosRect->left, lprcPosRect->bottom - lprcPosRect->top,
               TRUE);
    return S_OK;
}

// IViewObject

HRESULT CMapControl::OlePart::Draw(DWORD dwDrawAspect, LONG, void*, DVTARGETDEVICE*, HDC,
                                   HDC hdcDraw, const RECT* lprcBounds, const RECT*, ContinueFn,
                                   ULONG_PTR) {
    if (hdcDraw == nullptr) {
        return E_INVALIDARG;
    }
    RECT bounds{0, 0, 0, 0};
    if (lprcBounds != nullptr) {
        bounds = *lprcBounds;
    } else if (m_control.m_window != nullptr) {
        GetClientRect(m_control.m_window, &bounds);
    } else {
        return E_INVALIDARG;
    }
    try {
        return m_control.CMapView::Draw(dwDrawAspect, hdcDraw, bounds);
    } catch (...) {
        return E_FAIL;
    }
}

// IConnectionPointContainer

HRESULT CMapControl::ContainerPart::EnumConnectionPoints(IEnumConnectionPoints** ppEnum) {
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
    return m_events.OnPopupMenuCommand(v, menu, command);
}

} // namespace maps
