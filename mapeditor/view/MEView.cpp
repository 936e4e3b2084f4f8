/*
 * Holds the display settings of one map editor layer view and attaches or detaches its interactor,
 * leaving the drawing itself to the paint pass. A setter compares the new value with the stored
 * member, stores a change and asks for a repaint, so the next paint pass picks the value up from
 * the members. Interactor and cache flag together form the overlay state, which decides whether a
 * refresh covers only the top priorities. The relative text priorities go a second way: they are
 * turned into full priority numbers and handed to the layer view. The map view and the layer model
 * are asked for their interfaces at each call, and most methods cope with either being absent.
 */
#include "mapeditor/view/MEView.h"

#include "kernel/layers/LayerViewPage.h"
#include "kernel/layers/PageList.h"
#include "mapeditor/view/MEInteractor.h"
#include "mapeditor/view/MEPropertyPage.h"
#include "mapeditor/view/ViewFailure.h"
#include "platform/ado/Ado.h"
#include "platform/com/EnumUnknown.h"

#include "interfaces/map/MapViewInterfaces.h"

#include "platform/com/Bstr.h"
#include "platform/com/ComPtr.h"
#include "platform/com/Guard.h"
#include "platform/com/Memory.h"
#include "platform/com/OwnedBstr.h"
#include "platform/com/TextConvert.h"

#include <string_view>

namespace {

// Shared by the com::Guarded calls below. The text font, graphical filter and Refresh methods go
// through ViewGuardedAs instead, which takes a message prefix of their own.
const com::ErrorSource kViewErrors{IID_IMEView, u"Cartavion5.MapEditor.View", E_FAIL};

} // namespace

// The three connection points are declared before m_connectionPoints in the class, so they are
// already built when their addresses are collected here, and they outlive the collection on
// destruction. Keep that declaration order.
CMEView::CMEView()
    : CLayerView(&CLSID_MEView),
      m_viewEvents(static_cast<IConnectionPointContainer*>(this), IID_IMEViewEvent),
      m_drawEvents(static_cast<IConnectionPointContainer*>(this), IID_IMEViewEvent2),
      m_dispatchEvents(static_cast<IConnectionPointContainer*>(this), DIID_IMEDispatchEvents),
      m_connectionPoints({&m_viewEvents, &m_drawEvents, &m_dispatchEvents}) {
    const BYTE defaults[3] = {255, 255, 0};
    // The list is still empty here, so three bytes can't match it and the priorities are really
    // set. The const_cast is sound because the setter only reads the bytes.
    put_RelativeTextPriorities(const_cast<BYTE*>(defaults), 3);
}

// The interactor goes first, while the members it is detached through are still whole; the
// connection points are cut only after that.
CMEView::~CMEView() {
    if (m_setInteractor) {
        put_SetInteractor(VARIANT_FALSE);
    }
    m_viewEvents.Disconnect();
    m_drawEvents.Disconnect();
    m_dispatchEvents.Disconnect();
}

// Each cast picks one base subobject, because the class inherits IUnknown along many paths and a
// plain cast of this would be ambiguous. IUnknown itself is left to the layer view, so a client
// comparing identities gets the same pointer whichever interface it starts from.
HRESULT CMEView::QueryInterface(REFIID riid, void** ppv) {
    if (ppv == nullptr) {
        return E_POINTER;
    }
    *ppv = nullptr;
    // One IMEView7 pointer serves the whole family, as each later interface extends the earlier
    // ones. A new family member has to be added both here and in InterfaceSupportsErrorInfo.
    if (riid == IID_IMEView || riid == IID_IMEView2 || riid == IID_IMEView3 ||
        riid == IID_IMEView4 || riid == IID_IMEView5 || riid == IID_IMEView6 ||
        riid == IID_IMEView7_5_5_0_18 || riid == IID_IMEView7) {
        *ppv = static_cast<IMEView7*>(this);
    } else if (riid == IID_IMEObject || riid == IID_IMEObjectMercator) {
        *ppv = static_cast<IMEObjectMercator*>(this);
    } else if (riid == IID__IMEObjectChange) {
        *ppv = static_cast<_IMEObjectChange*>(this);
    } else if (riid == IID_IConnectionPointContainer) {
        *ppv = static_cast<IConnectionPointContainer*>(this);
    } else if (riid == IID_ILayerGeoSearch) {
        *ppv = static_cast<ILayerGeoSearch*>(this);
    } else if (riid == IID_ILayerGeoSearchDispatch) {
        *ppv = static_cast<ILayerGeoSearchDispatch*>(this);
    } else if (riid == IID_ITemporaryObject) {
        *ppv = static_cast<ITemporaryObject*>(this);
    } else if (riid == IID_ILayerBitmap) {
        *ppv = static_cast<ILayerBitmap*>(this);
    } else if (riid == IID_ISpecifyPropertyPages) {
        *ppv = static_cast<ISpecifyPropertyPages*>(this);
    } else if (riid == IID_IMEDispatch || riid == IID_IMEDispatch2_5_5_0_19 ||
               riid == IID_IMEDispatch2 || riid == IID_IDispatch) {
        *ppv = static_cast<IMEDispatch2*>(this);
    } else if (riid == IID_ISupportErrorInfo) {
        *ppv = static_cast<ISupportErrorInfo*>(this);
    } else {
        // Returns directly, since the layer view counts the reference for the interfaces it hands
        // out; reaching the AddRef below as well would count it twice.
        return CLayerView::QueryInterface(riid, ppv);
    }
    AddRef();
    return S_OK;
}

HRESULT CMEView::GetPages(CAUUID* pPages) {
    static constexpr CLSID kPages[] = {CLSID_LayerViewPropertyPage, CLSID_MEPropertyPage};
    return ListPropertyPages(kPages, pPages);
}

// The dispatch, search and temporary object interfaces answer S_FALSE, although QueryInterface
// hands them out.
HRESULT CMEView::InterfaceSupportsErrorInfo(REFIID riid) {
    const bool reports = riid == IID_IMEView || riid == IID_IMEView2 || riid == IID_IMEView3 ||
                         riid == IID_IMEView4 || riid == IID_IMEView5 || riid == IID_IMEView6 ||
                         riid == IID_IMEView7_5_5_0_18 || riid == IID_IMEView7 ||
                         riid == IID_IMEObject || riid == IID_IMEObjectMercator;
    return reports ? S_OK : S_FALSE;
}

// The layer view loads first, so the values set here have the last word. The font is assigned
// directly and causes no repaint; the priorities go through their setter, which does nothing if
// the list still holds 255, 255, 0 from the constructor.
void CMEView::LoadProperties() {
    CLayerView::LoadProperties();
    meview::TextFontRecord font;
    font.height = -12;
    font.pitchAndFamily = 18; // variable pitch, Swiss family
    font.face = "Arial";
    m_defaultFont = font;
    const BYTE defaults[3] = {255, 255, 0};
    put_RelativeTextPriorities(const_cast<BYTE*>(defaults), 3);
}

bool CMEView::SupportsState(ELayerState capability) {
    return capability == lsSUPPORTSELECTION || capability == lsSUPPORTQUICKINFO;
}

// No model, a model without ITemporaryDataSet and a failing getter all count as "no", so callers
// need no separate error path.
bool CMEView::ModelUsesDataSet() {
    ComPtr<ITemporaryDataSet> dataSet;
    if (!LayerModel() ||
        FAILED(LayerModel()->QueryInterface(IID_ITemporaryDataSet, dataSet.PutVoid()))) {
        return false;
    }
    signed char uses = 0;
    return SUCCEEDED(dataSet->get_UseTemporaryDataSet(&uses)) && uses != 0;
}

// Names the layer view's Refresh explicitly: this class's own Refresh would also set the map
// view's logical rectangle, and a changed colour must not move the map.
void CMEView::RefreshWholeView() {
    CLayerView::Refresh(layers::kAllRect);
}

// T is deduced from both arguments, so the value needs the member's exact type. That is why flag
// setters pass newVal != 0: 1 and -1 both become true and compare equal. The member is stored
// before the repaint is requested, so painting sees the new value.
template <typename T> HRESULT CMEView::SetAndRefresh(T& member, T value) {
    if (member == value) {
        return S_FALSE;
    }
    member = value;
    RefreshWholeView();
    return S_OK;
}

HRESULT CMEView::put_UseBitmapCache(VARIANT_BOOL newVal) {
    return com::Guarded(kViewErrors, [&] {
        const bool flag = newVal != 0;
        if (flag == m_useBitmapCache) {
            return S_FALSE;
        }
        // The view moves between the cached and the overlay priorities: the map view repaints
        // every priority when the overlay state it had equals the new flag.
        if (OverlayState() == flag && MapView()) {
            MapView()->Refresh(FALSE);
        }
        m_useBitmapCache = flag;
        return S_OK;
    });
}

HRESULT CMEView::get_UseBitmapCache(VARIANT_BOOL* pVal) {
    if (pVal == nullptr) {
        return E_POINTER;
    }
    *pVal = m_useBitmapCache ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

// The logical rectangle is set before the repaint, so the map view draws the new section. Without
// a map view nothing is drawn and the answer is still S_OK; the result of setting the rectangle is
// not looked at either.
HRESULT CMEView::Refresh(RECT rUpdate, signed char /*bType*/) {
    return meview::ViewGuardedAs(u"CMEView::Refresh: ", [&] {
        // The model may have switched its temporary data set since it was set: painting
        // follows the mode it is in now.
        m_useTemporaryDataSet = ModelUsesDataSet();
        ComPtr<INavigate> navigate;
        if (MapView() && SUCCEEDED(MapView()->QueryInterface(IID_INavigate, navigate.PutVoid()))) {
            navigate->put_LogicalRect(rUpdate, navCHANGE);
        }
        if (MapView()) {
            MapView()->Refresh(RefreshTopOnly() ? TRUE : FALSE);
        }
        return S_OK;
    });
}

HRESULT CMEView::get_DefaultTextFont(LONG* lfHeight, LONG* lfWidth, LONG* lfEscapement,
                                     LONG* lfOrientation, LONG* lfWeight, BYTE* lfItalic,
                                     BYTE* lfUnderline, BYTE* lfStrikeOut, BYTE* lfCharSet,
                                     BYTE* lfOutPrecision, BYTE* lfClipPrecision, BYTE* lfQuality,
                                     BYTE* lfPitchAndFamily, BSTR* lfFaceName) {
    if (lfHeight == nullptr || lfWidth == nullptr || lfEscapement == nullptr ||
        lfOrientation == nullptr || lfWeight == nullptr || lfItalic == nullptr ||
        lfUnderline == nullptr || lfStrikeOut == nullptr || lfCharSet == nullptr ||
        lfOutPrecision == nullptr || lfClipPrecision == nullptr || lfQuality == nullptr ||
        lfPitchAndFamily == nullptr || lfFaceName == nullptr) {
        return E_POINTER;
    }
    return meview::ViewGuardedAs(u"CMEView::get_TextFont: ", [&] {
        const auto& font = m_defaultFont;
        const std::u16string face = com::ToUtf16(font.face);
        // Allocated before the first output is written, so running out of memory leaves all the
        // caller's variables untouched. The caller frees the string.
        BSTR text = SysAllocStringLen(face.data(), static_cast<UINT>(face.size()));
        if (text == nullptr) {
            return E_OUTOFMEMORY;
        }
        *lfHeight = font.height;
        *lfWidth = font.width;
        *lfEscapement = font.escapement;
        *lfOrientation = font.orientation;
        *lfWeight = font.weight;
        *lfItalic = font.italic;
        *lfUnderline = font.underline;
        *lfStrikeOut = font.strikeOut;
        *lfCharSet = font.charSet;
        *lfOutPrecision = font.outPrecision;
        *lfClipPrecision = font.clipPrecision;
        *lfQuality = font.quality;
        *lfPitchAndFamily = font.pitchAndFamily;
        *lfFaceName = text;
        return S_OK;
    });
}

HRESULT CMEView::put_DefaultTextFont(LONG lfHeight, LONG lfWidth, LONG lfEscapement,
                                     LONG lfOrientation, LONG lfWeight, BYTE lfItalic,
                                     BYTE lfUnderline, BYTE lfStrikeOut, BYTE lfCharSet,
                                     BYTE lfOutPrecision, BYTE lfClipPrecision, BYTE lfQuality,
                                     BYTE lfPitchAndFamily, BSTR lfFaceName) {
    return meview::ViewGuardedAs(u"CMEView::put_TextFont: ", [&] {
        meview::TextFontRecord font;
        font.height = lfHeight;
        font.width = lfWidth;
        font.escapement = lfEscapement;
        font.orientation = lfOrientation;
        font.weight = lfWeight;
        font.italic = lfItalic;
        font.underline = lfUnderline;
        font.strikeOut = lfStrikeOut;
        font.charSet = lfCharSet;
        font.outPrecision = lfOutPrecision;
        font.clipPrecision = lfClipPrecision;
        font.quality = lfQuality;
        font.pitchAndFamily = lfPitchAndFamily;
        // The face name is narrowed before the comparison, so it is compared in the form in which
        // it is stored.
        font.face = meview::NarrowFaceName(com::BstrText(lfFaceName));
        if (font.SameAs(m_defaultFont)) {
            return S_FALSE;
        }
        m_defaultFont = std::move(font);
        RefreshWholeView();
        return S_OK;
    });
}

HRESULT CMEView::put_GraphicalFilter(VARIANT varFilter) {
    return meview::ViewGuardedAs(u"CMEView::put_GraphicalFilter: ", [&] {
        // An empty or null variant is refused rather than taken as "no filter", so it cannot be
        // used to clear the filter.
        if (varFilter.vt == VT_EMPTY || varFilter.vt == VT_NULL) {
            return E_INVALIDARG;
        }
        if (ModelUsesDataSet()) {
            return E_FAIL;
        }
        // Read into a local, so m_filter changes only once the whole array has been accepted.
        meview::GraphicalFilter filter;
        const HRESULT hr = meview::ReadGraphicalFilter(varFilter, filter);
        if (FAILED(hr)) {
            return hr;
        }
        return SetAndRefresh(m_filter, std::move(filter));
    });
}

// Without a map view the interactor is still made and marked as attached, just not inserted, and
// the answer is S_OK. Attaching switches the overlay state on, which changes the priority the view
// announces and limits later refreshes to the top priorities.
HRESULT CMEView::InitializeMEInteractor() {
    return com::Guarded(kViewErrors, [&] {
        if (m_interactor) {
            return E_FAIL;
        }
        ComPtr<CMEInteractor> interactor = MakeComObject<CMEInteractor>();
        interactor->put_OwnerView(static_cast<IMEView*>(static_cast<IMEView7*>(this)));
        ComPtr<IMapViewManager> manager;
        if (MapView() &&
            SUCCEEDED(MapView()->QueryInterface(IID_IMapViewManager, manager.PutVoid()))) {
            manager->InsertMapInteractor(interactor.Get());
        }
        m_interactor = interactor;
        m_interactorAttached = true;
        put_State(lsEXCLUSIVESELECTABLE, 1);
        // Filled only when empty, so default attributes set earlier survive detaching and
        // attaching again.
        if (m_defaults.Empty()) {
            m_defaults.Fill();
        }
        ClearOtherSelections(manager.Get());
        return S_OK;
    });
}

// Layers are told apart by their model's name, not by pointer. This view is skipped that way, and
// so is any other layer with the same name. A null name reads as an empty one.
void CMEView::ClearOtherSelections(IMapViewManager* manager) {
    ado::OwnedBstr own;
    if (manager == nullptr || !LayerModel() || FAILED(LayerModel()->get_Name(own.Out()))) {
        return;
    }
    const std::u16string ownName(own.Get() == nullptr ? u"" : own.Get(), SysStringLen(own.Get()));
    ComPtr<IEnumUnknown> views;
    if (FAILED(manager->EnumLayerViews(views.ReleaseAndGetAddressOf())) || !views) {
        return;
    }
    IUnknown* item = nullptr;
    ULONG fetched = 0;
    while (views->Next(1, &item, &fetched) == S_OK && fetched == 1) {
        ComPtr<IUnknown> held;
        // Takes over the reference that Next returned, so each continue below releases the item.
        held.Attach(item);
        ComPtr<ILayerViewManager> viewManager;
        ComPtr<ILayerModel> model;
        ado::OwnedBstr name;
        // A view whose model or name cannot be read is passed over and keeps its selection; the
        // loop goes on with the next.
        if (FAILED(item->QueryInterface(IID_ILayerViewManager, viewManager.PutVoid())) ||
            FAILED(viewManager->get_LayerModel(model.ReleaseAndGetAddressOf())) || !model ||
            FAILED(model->get_Name(name.Out()))) {
            continue;
        }
        if (std::u16string(name.Get() == nullptr ? u"" : name.Get(), SysStringLen(name.Get())) ==
            ownName) {
            continue;
        }
        ComPtr<ILayerView> layerView;
        ComPtr<INotificationSet2> selection;
        if (SUCCEEDED(item->QueryInterface(IID_ILayerView, layerView.PutVoid())) &&
            SUCCEEDED(layerView->get_Selection(selection.ReleaseAndGetAddressOf())) && selection) {
            selection->Clear();
        }
    }
}

// Undoes the attachment but does not bring back the selections cleared in other layers. Afterwards
// the overlay state depends on the bitmap cache flag alone.
HRESULT CMEView::FinalizeMEInteractor() {
    return com::Guarded(kViewErrors, [&] {
        if (!m_interactor) {
            return E_FAIL;
        }
        ComPtr<IMapViewManager> manager;
        if (MapView() &&
            SUCCEEDED(MapView()->QueryInterface(IID_IMapViewManager, manager.PutVoid()))) {
            manager->RemoveMapInteractor(m_interactor.Get());
        }
        // The owner is taken away before the view drops its reference, because somebody else may
        // still hold the interactor and keep it alive.
        m_interactor->put_OwnerView(nullptr);
        m_interactor = nullptr;
        m_interactorAttached = false;
        put_State(lsEXCLUSIVESELECTABLE, 0);
        return S_OK;
    });
}

// The name is compared exactly, including upper and lower case, and is not checked against the
// filters that exist.
HRESULT CMEView::put_CurrentFilter(BSTR bstrName) {
    return com::Guarded(kViewErrors,
                        [&] { return SetAndRefresh(m_currentFilter, com::BstrText(bstrName)); });
}

HRESULT CMEView::get_CurrentFilter(BSTR* pbstrName) {
    if (pbstrName == nullptr) {
        return E_POINTER;
    }
    *pbstrName =
        SysAllocStringLen(m_currentFilter.data(), static_cast<UINT>(m_currentFilter.size()));
    return *pbstrName == nullptr ? E_OUTOFMEMORY : S_OK;
}

// The counterpart of Refresh, which sets this same logical rectangle.
HRESULT CMEView::get_VisibleRect(RECT* rVisibleRect) {
    if (rVisibleRect == nullptr) {
        return E_POINTER;
    }
    ComPtr<INavigate> navigate;
    if (!MapView() || FAILED(MapView()->QueryInterface(IID_INavigate, navigate.PutVoid()))) {
        return E_FAIL;
    }
    return navigate->get_LogicalRect(rVisibleRect);
}

HRESULT CMEView::get_RelativeTextPriorities(BYTE** rgPriorities, LONG* pclPriorities) {
    if (rgPriorities == nullptr || pclPriorities == nullptr) {
        return E_POINTER;
    }
    const size_t count = m_priorityList.size();
    // Asks for at least one byte, so a null pointer means out of memory even for an empty list.
    // The caller frees the array with CoTaskMemFree.
    auto* bytes = static_cast<BYTE*>(CoTaskMemAlloc(count == 0 ? 1 : count));
    if (bytes == nullptr) {
        return E_OUTOFMEMORY;
    }
    for (size_t i = 0; i < count; ++i) {
        // Recovers the byte the setter put in: 0x60FF8800 shifted right by 16 is 0x60FF, and the
        // mask leaves 0xFF, that is 255.
        bytes[i] = static_cast<BYTE>((m_priorityList[i] >> 16) & 0xFF);
    }
    *rgPriorities = bytes;
    *pclPriorities = static_cast<LONG>(count);
    return S_OK;
}

// At most three bytes, one for each entry of kPriorityBases in the same order. A count of zero is
// accepted and empties the list, but the pointer must not be null even then.
HRESULT CMEView::put_RelativeTextPriorities(BYTE* rgPriorities, LONG clPriorities) {
    if (rgPriorities == nullptr || clPriorities < 0 || clPriorities > 3) {
        return E_INVALIDARG;
    }
    const auto count = static_cast<size_t>(clPriorities);
    if (count == m_priorityList.size()) {
        bool same = true;
        for (size_t i = 0; i < count; ++i) {
            same = same && ((m_priorityList[i] >> 16) & 0xFF) == rgPriorities[i];
        }
        if (same) {
            return S_FALSE;
        }
    }
    std::vector<ULONG> list(count);
    for (size_t i = 0; i < count; ++i) {
        // For byte 255 at index 0: 0x60008800 + 255 * 0x10000 = 0x60FF8800. The largest byte adds
        // 0xFF0000, so it never carries into the kind in the top bits.
        list[i] = meview::kPriorityBases[i] + rgPriorities[i] * meview::kPrioCategory;
    }
    m_priorityList = std::move(list);
    SetPriorities(m_priorityList.data(), m_priorityList.size());
    RefreshWholeView();
    return S_OK;
}

// Both values are compared and stored together, so changing the two costs one repaint. A new scale
// is stored and repainted even while the text is hidden.
HRESULT CMEView::ShowObjectText(BOOL bShow, double dMaxScale) {
    return com::Guarded(kViewErrors, [&] {
        const bool show = bShow != 0;
        if (show == m_showObjectText && dMaxScale == m_objectTextMaxScale) {
            return S_FALSE;
        }
        m_showObjectText = show;
        m_objectTextMaxScale = dMaxScale;
        RefreshWholeView();
        return S_OK;
    });
}

// Any nonzero value switches the numbers on, and the getter returns it normalised: putting 1 reads
// back as VARIANT_TRUE, which is -1.
HRESULT CMEView::put_ShowNumbers(VARIANT_BOOL newVal) {
    return com::Guarded(kViewErrors, [&] { return SetAndRefresh(m_showNumbers, newVal != 0); });
}

HRESULT CMEView::get_ShowNumbers(VARIANT_BOOL* pVal) {
    if (pVal == nullptr) {
        return E_POINTER;
    }
    *pVal = m_showNumbers ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

HRESULT CMEView::put_ColorObjectText(LONG newVal) {
    return com::Guarded(kViewErrors, [&] { return SetAndRefresh(m_objectTextColor, newVal); });
}

HRESULT CMEView::get_ColorObjectText(LONG* pVal) {
    if (pVal == nullptr) {
        return E_POINTER;
    }
    *pVal = m_objectTextColor;
    return S_OK;
}

HRESULT CMEView::put_ColorObjectTextBK(LONG newVal) {
    return com::Guarded(kViewErrors, [&] { return SetAndRefresh(m_objectTextBkColor, newVal); });
}

HRESULT CMEView::get_ColorObjectTextBK(LONG* pVal) {
    if (pVal == nullptr) {
        return E_POINTER;
    }
    *pVal = m_objectTextBkColor;
    return S_OK;
}

HRESULT CMEView::put_TransparentColor(LONG newVal) {
    return com::Guarded(kViewErrors, [&] { return SetAndRefresh(m_transparentColor, newVal); });
}

HRESULT CMEView::get_TransparentColor(LONG* pVal) {
    if (pVal == nullptr) {
        return E_POINTER;
    }
    *pVal = m_transparentColor;
    return S_OK;
}

// Stored without a range check; zero and negative widths are accepted here.
HRESULT CMEView::put_ObjectTextWidth(LONG newVal) {
    return com::Guarded(kViewErrors, [&] { return SetAndRefresh(m_objectTextWidth, newVal); });
}

HRESULT CMEView::get_ObjectTextWidth(LONG* pVal) {
    if (pVal == nullptr) {
        return E_POINTER;
    }
    *pVal = m_objectTextWidth;
    return S_OK;
}

HRESULT CMEView::put_ObjectTextLayout(VARIANT_BOOL newVal) {
    return com::Guarded(kViewErrors,
                        [&] { return SetAndRefresh(m_objectTextLayout, newVal != 0); });
}

HRESULT CMEView::get_ObjectTextLayout(VARIANT_BOOL* pVal) {
    if (pVal == nullptr) {
        return E_POINTER;
    }
    *pVal = m_objectTextLayout ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

// While the priority is not in use, a new value is kept silently and still answers S_OK; it takes
// effect when UseExplicitSymbolPriority switches it on, which repaints.
HRESULT CMEView::put_ExplicitSymbolPriority(ULONG newVal) {
    return com::Guarded(kViewErrors, [&] {
        if (newVal == m_explicitSymbolPriority) {
            return S_FALSE;
        }
        m_explicitSymbolPriority = newVal;
        if (m_useExplicitSymbolPriority) {
            RefreshWholeView();
        }
        return S_OK;
    });
}

HRESULT CMEView::get_ExplicitSymbolPriority(ULONG* pVal) {
    if (pVal == nullptr) {
        return E_POINTER;
    }
    *pVal = m_explicitSymbolPriority;
    return S_OK;
}

HRESULT CMEView::UseExplicitSymbolPriority(BOOL bUse) {
    return com::Guarded(kViewErrors,
                        [&] { return SetAndRefresh(m_useExplicitSymbolPriority, bUse != 0); });
}

// The enumeration value is stored as given, without a check that it is one of the known positions;
// the same holds for the apex position.
HRESULT CMEView::put_ArrowQuickInfoPosition(EArrowPosition newVal) {
    return com::Guarded(kViewErrors,
                        [&] { return SetAndRefresh(m_arrowQuickInfoPosition, newVal); });
}

HRESULT CMEView::get_ArrowQuickInfoPosition(EArrowPosition* pVal) {
    if (pVal == nullptr) {
        return E_POINTER;
    }
    *pVal = m_arrowQuickInfoPosition;
    return S_OK;
}

HRESULT CMEView::put_ArrowApexPosition(EArrowPosition newVal) {
    return com::Guarded(kViewErrors, [&] { return SetAndRefresh(m_arrowApexPosition, newVal); });
}

HRESULT CMEView::get_ArrowApexPosition(EArrowPosition* pVal) {
    if (pVal == nullptr) {
        return E_POINTER;
    }
    *pVal = m_arrowApexPosition;
    return S_OK;
}
