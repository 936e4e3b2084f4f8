/*
 * Turns mouse messages and host calls into selections of map objects. WindowProc fixes the mode
 * and the add flag at the press and acts on them at the release, so the two messages belong
 * together. A release leads either to the nearest search at a point or to an area search built
 * from the band that CRectInteractor tracked. An area search clears the old selections unless
 * adding, then hands its result table to ApplySearchResult, which adds the hits to the layers'
 * notification sets and refreshes the model's map views.
 */
#include "kernel/map/interactors/SelectInteractor.h"

#include "common/component/ComponentHelpers.h"
#include "common/variant/VariantArray.h"
#include "interfaces/map/MapSearchInterfaces.h"
#include "interfaces/selection/SelectionInterfaces.h"
#include "platform/com/OwnedVariant.h"
#include "platform/com/QuietGuard.h"
#include "platform/com/SafeArray.h"
#include "platform/com/Variant.h"

namespace interactors {

namespace {

// Names under which the settings are stored. SaveProperties and LoadProperties must share them, or
// a saved value is not found again.
constexpr const char16_t* kLineStyle = u"LineStyle";
constexpr const char16_t* kSelectMode = u"SelectMode";
constexpr const char16_t* kMenuVisible = u"NearestSearchPopupMenuVisible";

} // namespace

CSelectInteractor::CSelectInteractor()
    : CRectInteractor(&CLSID_SelectInteractor, u"SelectInteractor", kPriority, false,
                      "CSelectInteractor"),
      m_hitMenu(CreatePopupMenu()) {}

CSelectInteractor::~CSelectInteractor() {
    // The popup menu is attached to no window, so the system does not destroy it along with one.
    // The handle is null if its creation failed.
    if (m_hitMenu != nullptr) {
        DestroyMenu(m_hitMenu);
    }
}

void* CSelectInteractor::OwnInterface(REFIID riid) {
    // All four ids answer with one pointer, which works only while the older interfaces lie at the
    // start of ISelectInteractor4. The cast must come before the conversion to void*, because with
    // several base classes each interface has its own address inside the object.
    if (riid == IID_ISelectInteractor || riid == IID_ISelectInteractor2 ||
        riid == IID_ISelectInteractor3 || riid == IID_ISelectInteractor4) {
        return static_cast<ISelectInteractor4*>(this);
    }
    if (riid == IID_ISpecifyPropertyPages) {
        return static_cast<ISpecifyPropertyPages*>(this);
    }
    return nullptr;
}

HRESULT CSelectInteractor::GetPages(CAUUID* pPages) {
    return OnePropertyPage(pPages, CLSID_InteractorSelectPropertyPage);
}

HRESULT CSelectInteractor::StartNearestSearch(POINT point, char addSelect) {
    return com::QuietGuarded(E_FAIL, [&] {
        // The argument decides about adding, with any nonzero byte meaning yes; the flag kept from
        // the last mouse press is not passed on.
        SelectNearest(point, addSelect != 0);
        return S_OK;
    });
}

// Reads the Alt+Shift mode, the same field that get_SelectModeExt gives for shALTSHIFT. The Shift
// mode is reached only through the Ext pair.
HRESULT CSelectInteractor::get_SelectMode(ESelectMode* pVal) {
    if (pVal == nullptr) {
        return E_POINTER;
    }
    *pVal = m_altShiftMode;
    return S_OK;
}

HRESULT CSelectInteractor::put_SelectMode(ESelectMode newVal) {
    if (m_altShiftMode == newVal) {
        // S_FALSE tells the caller that the value was already set and nothing changed; the other
        // setters here do the same.
        return S_FALSE;
    }
    m_altShiftMode = newVal;
    return S_OK;
}

HRESULT CSelectInteractor::get_NearestSearchPopupMenuVisible(char* pVal) {
    if (pVal == nullptr) {
        return E_POINTER;
    }
    *pVal = m_hitMenuVisible;
    return S_OK;
}

HRESULT CSelectInteractor::put_NearestSearchPopupMenuVisible(char newVal) {
    if (m_hitMenuVisible == newVal) {
        return S_FALSE;
    }
    m_hitMenuVisible = newVal;
    return S_OK;
}

HRESULT CSelectInteractor::get_SelectModeExt(ESelectHotKey sh, ESelectMode* pVal) {
    if (pVal == nullptr) {
        return E_POINTER;
    }
    // For any other hot key the caller's variable is left untouched although the answer is S_OK,
    // so it should hold a value beforehand.
    if (sh == shSHIFT) {
        *pVal = m_shiftMode;
    } else if (sh == shALTSHIFT) {
        *pVal = m_altShiftMode;
    }
    return S_OK;
}

HRESULT CSelectInteractor::put_SelectModeExt(ESelectHotKey sh, ESelectMode newVal) {
    // Picks the field that the hot key controls, so that the comparison and the assignment are
    // written once. An unknown key gives null and changes no mode.
    ESelectMode* mode = sh == shSHIFT ? &m_shiftMode : sh == shALTSHIFT ? &m_altShiftMode : nullptr;
    if (mode == nullptr) {
        return S_OK;
    }
    if (*mode == newVal) {
        return S_FALSE;
    }
    *mode = newVal;
    return S_OK;
}

void CSelectInteractor::SaveProperties() {
    // Set beforehand so that a defined style is stored even if GetLineStyle writes nothing.
    ELineStyle style = lsSTANDARD;
    GetLineStyle(&style);
    WriteLong(kLineStyle, style);
    WriteLong(kSelectMode, m_altShiftMode);
    WriteByte(kMenuVisible, static_cast<uint8_t>(m_hitMenuVisible));
}

void CSelectInteractor::LoadProperties() {
    PutLineStyle(static_cast<ELineStyle>(ReadInt(kLineStyle, lsSTANDARD)));
    put_SelectMode(static_cast<ESelectMode>(ReadInt(kSelectMode, smELLIPSE)));
    put_NearestSearchPopupMenuVisible(static_cast<char>(ReadByte(kMenuVisible, 0)));
}

HRESULT CSelectInteractor::WindowProc(LONG wnd, LONG uMsg, LONG wParam, LONG lParam) {
    return com::QuietGuarded(E_FAIL, [&]() -> HRESULT {
        HWND window = WindowFromValue(wnd);
        m_owner = window;
        switch (static_cast<UINT>(uMsg)) {
        case WM_COMMAND:
            return HandleCommand(wParam);
        case WM_LBUTTONDOWN:
            // Kept even when HandlePress declines the press, because the release of a plain click
            // measures its movement from this point.
            m_press = CursorInClient(window);
            if (!HandlePress(wParam)) {
                // The base class never sees a press without Shift, so such a press starts no band.
                return S_OK;
            }
            return CRectInteractor::WindowProc(wnd, uMsg, wParam, lParam);
        case WM_LBUTTONUP: {
            // The base class handles the release before the band is read. Any answer but S_OK ends
            // the matter here, without a selection.
            const HRESULT band = CRectInteractor::WindowProc(wnd, uMsg, wParam, lParam);
            if (band != S_OK) {
                return band;
            }
            m_release = CursorInClient(window);
            const auto flags = static_cast<uint32_t>(wParam);
            if (m_currentMode == smNEAREST && (flags & MK_SHIFT) == 0) {
                const ComPtr<IMapView> view = View();
                ComPtr<INavigate2> navigation;
                // Starting from zooming means that a view without INavigate2 is not taken for a
                // panning one. It also means that lmbPANNING can only be found with a view
                // present, which the Refresh below relies on.
                ELeftMouseButtonAction action = lmbZOOMING;
                if (view != nullptr &&
                    SUCCEEDED(view->QueryInterface(IID_INavigate2, navigation.PutVoid()))) {
                    navigation->get_LeftMouseButtonAction(&action);
                }
                // Widened to 64 bits so that the subtraction cannot overflow. With a press at x =
                // 100, a release at 105 gives -5 and still counts as a click, while 106 gives -6
                // and counts as a pan.
                const int64_t dx = int64_t{m_press.x} - m_release.x;
                const int64_t dy = int64_t{m_press.y} - m_release.y;
                if (action == lmbPANNING && (dx > kPanTolerance || dx < -kPanTolerance ||
                                             dy > kPanTolerance || dy < -kPanTolerance)) {
                    view->Refresh(TRUE);
                    return S_OK;
                }
            }
            SelectAtRelease(lParam);
            return S_FALSE;
        }
        default:
            return CRectInteractor::WindowProc(wnd, uMsg, wParam, lParam);
        }
    });
}

bool CSelectInteractor::HandlePress(LONG wParam) {
    const auto flags = static_cast<uint32_t>(wParam);
    // Taken at the press, so letting go of Ctrl during the drag does not change the outcome.
    m_addSelect = (flags & MK_CONTROL) != 0;
    if ((flags & MK_SHIFT) == 0) {
        m_currentMode = smNEAREST;
        return false;
    }
    // The mouse message's flags carry Shift and Ctrl but not Alt, so the state of the Alt key is
    // asked for separately.
    m_currentMode = KeyDown(VK_MENU) ? m_altShiftMode : m_shiftMode;
    switch (m_currentMode) {
    case smELLIPSE:
        SetShape(static_cast<int32_t>(RubberShape::Circle));
        break;
    case smPOLYGON:
        SetShape(static_cast<int32_t>(RubberShape::Polygon));
        break;
    case smCUT:
        SetShape(static_cast<int32_t>(RubberShape::Polyline));
        break;
    // Modes without a case of their own, smRECTANGLE among them, draw a rectangle.
    default:
        SetShape(static_cast<int32_t>(RubberShape::Rectangle));
        break;
    }
    return true;
}

void CSelectInteractor::SelectAtRelease(LONG lParam) {
    try {
        if (m_currentMode == smPOLYGON || m_currentMode == smCUT) {
            // The numbers tell SelectArea and ApplySearchResult which search to run: 1 rectangle,
            // 2 ellipse, 3 polygon, 4 polyline. Kind 0 is the one that leads to the hit menu.
            SelectArea(m_currentMode == smPOLYGON ? 3 : 4);
        } else {
            // A click that drew no band here (a plain click, or one after a cancelled drag)
            // selects at its point; the band of an earlier gesture is no area to search.
            const ComPtr<IMapView> view = View();
            LONG delta = 0;
            const bool drew = ReleaseEndedDrag();
            // The band must be strictly larger than the zoom delta on its longer side. With a
            // delta of 4, a band of 4 by 3 selects the nearest object and one of 5 by 1 searches
            // the area. A view that cannot give its delta also leads to the nearest search.
            if (drew && view != nullptr && SUCCEEDED(view->get_ZoomDelta(&delta)) &&
                LargerSide(Rect()) > delta) {
                SelectArea(m_currentMode == smRECTANGLE ? 1 : 2);
            } else {
                SelectNearest(PointFromPacked(lParam), m_addSelect);
            }
        }
    } catch (...) {
        // The rectangle is emptied below all the same.
    }
    SetRect(kEmptyRect);
}

void CSelectInteractor::ClearSelections(bool addSelect) {
    if (addSelect) {
        return;
    }
    // The temporary pointer returned by View lives until the end of this statement and so holds
    // the view during the call.
    ClearLayerSelections(View().Get());
}

void CSelectInteractor::SelectArea(int32_t kind) {
    // Clearing comes before the search, so a band that covers nothing still removes the old
    // selections unless Ctrl was held.
    ClearSelections(m_addSelect);
    const ComPtr<IMapView> view = View();
    ComPtr<IMapGeoSearch> search;
    if (view == nullptr || FAILED(view->QueryInterface(IID_IMapGeoSearch, search.PutVoid()))) {
        return;
    }
    OwnedVariant result;
    const RECT rect = Rect();
    HRESULT hr = S_OK;
    if (kind == 1) {
        // The corners must go round the rectangle in order; swapping two neighbours would make the
        // outline cross itself and cover a different area.
        POINT corners[4] = {{rect.left, rect.top},
                            {rect.right, rect.top},
                            {rect.right, rect.bottom},
                            {rect.left, rect.bottom}};
        hr = search->PolygonSearch(corners, 4, &result.Get());
    } else if (kind == 2) {
        hr = search->EllipseSearch(rect, &result.Get());
    } else {
        std::vector<POINT> points = Vertices();
        if (kind == 3) {
            search->PolygonSearch(points.data(), static_cast<LONG>(points.size()), &result.Get());
        } else {
            search->IntersectionSearch(points.data(), static_cast<LONG>(points.size()),
                                       &result.Get());
        }
    }
    if (SUCCEEDED(hr)) {
        ApplySearchResult(kind, result.Get(), POINT{0, 0});
    }
}

void CSelectInteractor::ApplySearchResult(int32_t kind, VARIANT& result, POINT point) {
    ComPtr<INotificationManager2> manager;
    CreateNotificationManager(manager);
    const ComPtr<IMapView> view = View();
    const ComPtr<IMapModel> model = GetMapModel(view.Get());
    // Only a two-dimensional array of variants can be read as a result table; anything else is
    // left alone.
    if (result.vt != (VT_ARRAY | VT_VARIANT) || result.parray == nullptr ||
        SafeArrayGetDim(result.parray) != 2) {
        return;
    }
    int32_t records = 0;
    {
        const VariantArray table(result);
        records = table.Columns();
        if (records > 0 && kind != 0) {
            // Columns are counted from the array's own lower bound, which need not be 0: with a
            // bound of 1 and three columns the loop visits 1, 2 and 3.
            const int32_t first = table.ColumnLowerBound();
            for (int32_t i = first; i < first + records; ++i) {
                try {
                    // Each column describes one layer: index 0 holds the layer model and index 1
                    // the set of handles found in it.
                    const VARIANT layerCell = table.GetAt(0, i);
                    const VARIANT hitsCell = table.GetAt(1, i);
                    ComPtr<ILayerModel> layer;
                    ComPtr<IHandleSet2> hits;
                    ComPtr<INotificationSet2> set;
                    // The type must be tested before punkVal is read, because the variant's
                    // members share their storage. VT_DISPATCH is accepted as well, since
                    // IDispatch derives from IUnknown.
                    if ((layerCell.vt != VT_UNKNOWN && layerCell.vt != VT_DISPATCH) ||
                        layerCell.punkVal == nullptr ||
                        (hitsCell.vt != VT_UNKNOWN && hitsCell.vt != VT_DISPATCH) ||
                        hitsCell.punkVal == nullptr || manager == nullptr ||
                        FAILED(
                            layerCell.punkVal->QueryInterface(IID_ILayerModel, layer.PutVoid())) ||
                        FAILED(hitsCell.punkVal->QueryInterface(IID_IHandleSet2, hits.PutVoid()))) {
                        continue;
                    }
                    ExtBSTR name = BuildQualifiedName(model.Get(), layer.Get());
                    if (SUCCEEDED(manager->GetNotificationSet(name.Get(), nullptr,
                                                              set.ReleaseAndGetAddressOf())) &&
                        set != nullptr) {
                        // Hits are only ever added here. A selection is replaced because
                        // SelectArea cleared the old one beforehand.
                        set->AddSetEx(hits.Get(), 1, 0);
                    }
                } catch (...) {
                    // The next row is applied all the same.
                }
            }
        }
    }
    if (records > 0 && kind == 0) {
        try {
            BuildHitMenu(point, result);
        } catch (...) {
            // A hit menu that cannot be built selects nothing; the views are still redrawn.
        }
    }
    // The sets are looked up by map and layer name, not by view, so every view of the model has to
    // be redrawn, not just the one that was clicked.
    UnknownEnumerator views;
    views.ForMapViews(model.Get());
    ComPtr<IUnknown> item;
    while (views.Next(item)) {
        ComPtr<IMapView> mapView;
        if (SUCCEEDED(item->QueryInterface(IID_IMapView, mapView.PutVoid()))) {
            mapView->Refresh(TRUE);
        }
    }
}

} // namespace interactors
