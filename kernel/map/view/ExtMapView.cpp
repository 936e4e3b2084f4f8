#include "kernel/map/view/ExtMapView.h"

#include "common/component/ObjectLifetime.h"
#include "platform/com/Memory.h"
#include "platform/com/QuietGuard.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <mutex>

namespace maps {

namespace {

// The views by the windows they subclass; the window procedure finds its view here.
std::mutex& AttachedLock() {
    static std::mutex lock;
    return lock;
}

std::map<HWND, CExtMapView*>& Attached() {
    static std::map<HWND, CExtMapView*> views;
    return views;
}

} // namespace

CExtMapView::CExtMapView()
    : PropertyStore(&CLSID_ExtMapView), CMapView(&m_window), m_geoSearch(*GetUnknown()) {
    CountObjectLifetime("CExtMapView", true);
}

CExtMapView::~CExtMapView() {
    FinalRelease();
    CountObjectLifetime("CExtMapView", false);
}

HRESULT CExtMapView::Create(IUnknown* outer, REFIID riid, void** ppv) noexcept {
    if (ppv == nullptr) {
        return E_POINTER;
    }
    *ppv = nullptr;
    if (outer != nullptr) {
        return CLASS_E_NOAGGREGATION;
    }
    return com::QuietGuarded(E_FAIL, [&]() -> HRESULT {
        ComPtr<CExtMapView> view = MakeComObject<CExtMapView>();
        const HRESULT hr = view->FinalConstruct();
        if (FAILED(hr)) {
            return hr;
        }
        return view->QueryInterface(riid, ppv);
    });
}

HRESULT CExtMapView::QueryInterface(REFIID riid, void** ppv) {
    if (ppv == nullptr) {
        return E_POINTER;
    }
    *ppv = nullptr;
    if (riid == IID_IMapView || riid == IID_IMapView2 || riid == IID_IMapView3 ||
        riid == IID_IMapView4 || riid == IID_IMapView5 || riid == IID_IMapView6 ||
        riid == IID_IMapViewCursor) {
        *ppv = static_cast<IMapViewCursor*>(this);
    } else if (riid == IID_INavigate || riid == IID_INavigate2) {
        *ppv = static_cast<INavigate2*>(this);
    } else if (riid == IID_IBackground) {
        *ppv = static_cast<IBackground*>(this);
    } else if (riid == IID_IMapViewManager) {
        *ppv = static_cast<IMapViewManager*>(this);
    } else if (riid == IID_IAnimation) {
        *ppv = static_cast<IAnimation*>(this);
    } else if (riid == IID_IQuickInfo || riid == IID_IQuickInfo2 || riid == IID_IQuickInfo3 ||
               riid == IID_IQuickInfo4) {
        *ppv = static_cast<IQuickInfo4*>(this);
    } else if (riid == IID__IKXPolygons) {
        *ppv = static_cast<_IKXPolygons*>(this);
    } else if (riid == IID__ICvn5) {
        *ppv = static_cast<_ICvn5*>(this);
    } else if (riid == IID_IMapGeoSearch) {
        *ppv = static_cast<IMapGeoSearch*>(this);
    } else if (riid == IID_ISpecifyPropertyPages) {
        *ppv = static_cast<ISpecifyPropertyPages*>(this);
    } else {
        return PropertyStore::QueryInterface(riid, ppv);
    }
    AddRef();
    return S_OK;
}

HRESULT CExtMapView::put_MapModel(IMapModel* newVal) {
    const HRESULT hr = CMapView::put_MapModel(newVal);
    if (SUCCEEDED(hr) && newVal != nullptr) {
        StreamInitNew();
    }
    return hr;
}

HRESULT CExtMapView::GetPages(CAUUID* pPages) {
    return MapViewPropertyPages(pPages);
}

HRESULT MapViewPropertyPages(CAUUID* pPages) {
    if (pPages == nullptr) {
        return E_POINTER;
    }
    const GUID pages[] = {CLSID_MapViewPropertyPage, CLSID_NavigationPropertyPage,
                          CLSID_MapViewPropertyPage2};
    auto* elements = static_cast<GUID*>(CoTaskMemAlloc(sizeof pages));
    if (elements == nullptr) {
        pPages->cElems = 0;
        pPages->pElems = nullptr;
        return E_OUTOFMEMORY;
    }
    std::copy(std::begin(pages), std::end(pages), elements);
    pPages->cElems = 3;
    pPages->pElems = elements;
    return S_OK;
}

HRESULT CExtMapView::PolygonSearch(POINT* polyPoints, LONG numPoints, VARIANT* vResult) {
    return m_geoSearch.PolygonSearch(polyPoints, numPoints, vResult);
}

HRESULT CExtMapView::EllipseSearch(RECT boundingRect, VARIANT* vResult) {
    return m_geoSearch.EllipseSearch(boundingRect, vResult);
}

HRESULT CExtMapView::NearestSearch(POINT referencePoint, LONG maxResults, VARIANT* vResult) {
    return m_geoSearch.NearestSearch(referencePoint, maxResults, vResult);
}

HRESULT CExtMapView::IntersectionSearch(POINT* polyPoints, LONG numPoints, VARIANT* vResult) {
    return m_geoSearch.IntersectionSearch(polyPoints, numPoints, vResult);
}

bool CExtMapView::SubclassWindow(HWND window) {
    {
        std::lock_guard lock(AttachedLock());
        if (Attached().contains(window)) {
            return false;
        }
        Attached()[window] = this;
    }
    m_window = window;
    m_previous = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&WindowProc)));
    return true;
}

void CExtMapView::UnsubclassWindow() {
    if (m_window == nullptr) {
        return;
    }
    if (IsWindow(m_window) && m_previous != nullptr) {
        SetWindowLongPtrW(m_window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_previous));
    }
    {
        std::lock_guard lock(AttachedLock());
        Attached().erase(m_window);
    }
    m_window = nullptr;
    m_previous = nullptr;
}

LRESULT CExtMapView::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    ComPtr<CExtMapView> view;
    {
        std::lock_guard lock(AttachedLock());
        const auto found = Attached().find(window);
        if (found != Attached().end()) {
            view = found->second;
        }
    }
    if (view == nullptr) {
        return DefWindowProcW(window, message, wParam, lParam);
    }
    return view->Dispatch(message, wParam, lParam);
}

LRESULT CExtMapView::Dispatch(UINT message, WPARAM wParam, LPARAM lParam) {
    HWND window = m_window;
    WNDPROC previous = m_previous;
    if (message == WM_PAINT) {
        PaintWindow(window);
        return 0;
    }
    if (message > WM_USER) {
        return CallWindowProcW(previous, window, message, wParam, lParam);
    }
    BOOL handled = TRUE;
    const LRESULT result = ProcessMessage(message, wParam, lParam, handled);
    if (handled) {
        return result;
    }
    // The view may have let go of the window meanwhile (WM_DESTROY detaches nothing, but a
    // handler may); the procedure it replaced still gets the message.
    return previous != nullptr ? CallWindowProcW(previous, window, message, wParam, lParam)
                               : DefWindowProcW(window, message, wParam, lParam);
}

void CExtMapView::SaveProperties() {
    SaveSettings(*this);
}

void CExtMapView::LoadProperties() {
    LoadSettings(*this);
}

void CExtMapView::GetSectionName(ExtBSTR& name) {
    name = SettingsSection();
}

void CExtMapView::GetDefaultFilePath(ExtBSTR& path) {
    path = DefaultSettingsFile();
}

} // namespace maps
