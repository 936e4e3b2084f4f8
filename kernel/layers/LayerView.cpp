/*
 * Implements the base view of a map layer: it keeps the state bits, names, priorities and
 * brightness, and leaves the drawing to hooks whose defaults draw nothing. put_MapView supplies
 * the links that painting and refreshing need, and put_LayerModel decides whether the view has a
 * selection set. InitPaint prepares the shared canvas, then Paint runs the drawing hooks for one
 * priority. Changes to the state, brightness or detail level end in Refresh, which asks the map
 * view to repaint only while the layer is visible. Loading stored properties goes through the same
 * setters, so their checks apply there too.
 */
#include "kernel/layers/LayerView.h"

#include "common/component/ComponentHelpers.h"
#include "common/component/ObjectLifetime.h"
#include "interfaces/map/LanguageId.h"
#include "platform/com/Guard.h"
#include "platform/com/OwnedBstr.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace layers {
namespace {

const com::ErrorSource kSource{IID_ILayerView, u"CLayerView", E_FAIL};
constexpr const char* kCountedName = "CLayerView";
// The state bits a stored "State" sets or clears; the capabilities are the view's own.
constexpr ULONG kStoredStateBits[] = {lsVISIBLE,  lsSELECTABLE,    lsALLSELECTABLE,
                                      lsDROPABLE, lsSHOWQUICKINFO, lsEXCLUSIVESELECTABLE};
// These bits can be read through get_State, but put_State refuses any call that includes one of
// them.
constexpr ULONG kCapabilities = lsSUPPORTSELECTION | lsSUPPORTQUICKINFO;
// Without a selection set, get_State answers no to a query for these bits, whatever m_state holds.
constexpr ULONG kSelectionFlags = lsEXCLUSIVESELECTABLE | lsSELECTABLE | lsALLSELECTABLE;
// A language identifier is the low 16 bits of the presenter's answer.
constexpr ULONG kLanguageIdMask = 0xFFFF;

// Device contexts cross the interfaces as 32-bit handle values.
HDC ContextOf(LONG handle) {
    return HandleFromLong<HDC>(handle);
}

} // namespace

// Hears the changes of the view's selection set. It holds no reference to the view: the view
// drops the set (and with it the sink's registration) before it goes, and cuts the link.
class SelectionSink final : public ComObject<SelectionSink, INotification2> {
public:
    explicit SelectionSink(CLayerView* view) : m_view(view) {}
    // Called by the notification set. After Cut it still reports success but no longer reaches the
    // view.
    HRESULT SetChanged(IHandleSet2*, IHandleSet2*, IHandleSet2*, BSTR, LONG param) override {
        if (m_view != nullptr) {
            m_view->OnSelectionChanged(param);
        }
        return S_OK;
    }
    void Cut() noexcept { m_view = nullptr; }

private:
    // Not counted: the view holds the sink, so a counted pointer back would keep both alive
    // forever.
    CLayerView* m_view;
};

} // namespace layers

CLayerView::CLayerView(const CLSID* classId)
    : PropertyStore(classId), m_sink(MakeComObject<layers::SelectionSink>(this)),
      m_state(layers::kDefaultLayerState) {
    CountObjectLifetime(layers::kCountedName, true);
}

// The sink is reference counted and may outlive the view if someone else still holds it, so its
// pointer to the view is cleared here.
CLayerView::~CLayerView() {
    m_selection = nullptr;
    m_sink->Cut();
    CountObjectLifetime(layers::kCountedName, false);
}

// The three layer view interfaces share one pointer, which requires ILayerView3 to extend the
// other two. Only the identifiers answered here are counted here; the base class does its own
// counting for the rest.
HRESULT CLayerView::QueryInterface(REFIID riid, void** ppv) {
    if (ppv == nullptr) {
        return E_POINTER;
    }
    *ppv = nullptr;
    if (riid == IID_ILayerView || riid == IID_ILayerView2 || riid == IID_ILayerView3) {
        *ppv = static_cast<ILayerView3*>(this);
    } else if (riid == IID_ILayerViewManager) {
        *ppv = static_cast<ILayerViewManager*>(this);
    } else {
        return PropertyStore::QueryInterface(riid, ppv);
    }
    AddRef();
    return S_OK;
}

// The old links are dropped first, so an interface that the new map view lacks stays null instead
// of pointing at the previous one. Null detaches the view: InitPaint and Refresh then stop at the
// missing m_navigate, Paint at the missing m_mapView.
HRESULT CLayerView::put_MapView(IUnknown* mapView) {
    return com::Guarded(layers::kSource, [&] {
        m_mapView = nullptr;
        m_navigate = nullptr;
        m_quickInfo = nullptr;
        if (mapView != nullptr) {
            mapView->QueryInterface(IID_IMapView, m_mapView.PutVoid());
            mapView->QueryInterface(IID_INavigate, m_navigate.PutVoid());
            mapView->QueryInterface(IID_IQuickInfo, m_quickInfo.PutVoid());
        }
        return S_OK;
    });
}

// Both conditions can fail separately: a view may support selection while RebuildSelection found
// no set for its model.
bool CLayerView::SelectionAvailable() {
    return SupportsState(lsSUPPORTSELECTION) && m_selection;
}

// The branches are tried in order, and the first that applies decides for the whole mask. A query
// for lsVISIBLE | lsSELECTABLE without a selection set is therefore answered 0 even when the layer
// is visible.
HRESULT CLayerView::get_State(ELayerState flags, char* out) {
    if (out == nullptr) {
        return E_POINTER;
    }
    const ULONG wanted = static_cast<ULONG>(flags);
    const bool selection = SelectionAvailable();
    bool answer;
    if ((wanted & lsSUPPORTSELECTION) != 0 && selection) {
        answer = true;
    } else if ((wanted & lsSUPPORTQUICKINFO) != 0 && SupportsState(lsSUPPORTQUICKINFO)) {
        answer = true;
    } else if (!selection && (wanted & layers::kSelectionFlags) != 0) {
        answer = false;
    } else if ((wanted & lsSHOWQUICKINFO) != 0 && !SupportsState(lsSUPPORTQUICKINFO)) {
        answer = false;
    } else {
        // For a mask of several bits, one set bit is enough.
        answer = (m_state & wanted) != 0;
    }
    *out = answer ? 1 : 0;
    return S_OK;
}

// Returns S_FALSE without a change when the mask already counts as set or clear. A mask counts as
// set once one of its bits is, so callers that need an exact result for each bit pass them singly,
// as LoadProperties does.
HRESULT CLayerView::put_State(ELayerState flags, char value) {
    const ULONG changed = static_cast<ULONG>(flags);
    if ((changed & layers::kCapabilities) != 0) {
        return E_INVALIDARG;
    }
    const bool set = value != 0;
    const bool anySet = (m_state & changed) != 0;
    if (set == anySet) {
        return S_FALSE;
    }
    const ULONG next = set ? (m_state | changed) : (m_state & ~changed);
    if ((changed & lsSHOWQUICKINFO) != 0 && SupportsState(lsSUPPORTQUICKINFO) &&
        ((m_state ^ next) & lsSHOWQUICKINFO) != 0) {
        Refresh(layers::kAllRect);
    }
    // Refresh does nothing while m_state says hidden, so it is called on both sides of the
    // assignment. When hiding, the first call gets through; when showing, the second does.
    const bool visibilityChanges = ((m_state ^ next) & lsVISIBLE) != 0;
    if (visibilityChanges) {
        Refresh(layers::kAllRect);
    }
    m_state = next;
    if (visibilityChanges) {
        Refresh(layers::kAllRect);
    }
    return S_OK;
}

HRESULT CLayerView::get_NumPriorities(LONG* out) {
    if (out == nullptr) {
        return E_POINTER;
    }
    *out = static_cast<LONG>(m_priorities.size());
    return S_OK;
}

// Positions start at 0. One out of range still writes kNoPriority, so the caller never reads an
// unset value.
HRESULT CLayerView::get_Priority(LONG pos, ULONG* out) {
    if (out == nullptr) {
        return E_POINTER;
    }
    if (pos < 0 || static_cast<size_t>(pos) >= m_priorities.size()) {
        *out = layers::kNoPriority;
        return E_INVALIDARG;
    }
    *out = m_priorities[static_cast<size_t>(pos)];
    return S_OK;
}

// Replaces the whole list; a count of 0 empties it.
void CLayerView::SetPriorities(const ULONG* values, size_t count) {
    m_priorities.assign(values, values + count);
}

// The base view has no detail object. get_Level and put_Level call this first and pass the failure
// on, so they work only in a view that overrides it.
HRESULT CLayerView::get_Detail(IDetail**) {
    return E_POINTER;
}

// A null out is allowed and merely asks whether a set exists. Otherwise the caller receives a
// reference of its own, or null together with E_FAIL.
HRESULT CLayerView::get_Selection(INotificationSet2** out) {
    if (out != nullptr) {
        *out = ComPtr<INotificationSet2>(m_selection).Detach();
    }
    return m_selection ? S_OK : E_FAIL;
}

HRESULT CLayerView::InitPaint(LONG dc, LONG dcInfo, RECT updateRect, ULONG* priorities,
                              LONG* numPriorities) {
    if (numPriorities == nullptr) {
        return E_POINTER;
    }
    *numPriorities = 0;
    // A view not yet shown in a map view has no pixels to paint into.
    if (!m_navigate) {
        return E_FAIL;
    }
    return com::Guarded(layers::kSource, [&] {
        // Starts as an inverted, empty rectangle, so the canvas gets no area if the map view fails
        // to fill it in.
        RECT pixels{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
        m_navigate->get_PixelRect(&pixels);
        // Stays 1.0 for a map view without IMapView4.
        double textScale = 1.0;
        ComPtr<IMapView4> view4;
        if (m_mapView && SUCCEEDED(m_mapView->QueryInterface(IID_IMapView4, view4.PutVoid()))) {
            view4->get_ExtraScaleFactor(&textScale);
        }
        // The canvas must be attached before OnInitPaint, so that a derived view can already
        // measure or draw with it there.
        m_canvas.Attach(layers::ContextOf(dc), layers::ContextOf(dcInfo), pixels, textScale);
        return OnInitPaint(dc, dcInfo, updateRect, priorities, numPriorities);
    });
}

HRESULT CLayerView::OnInitPaint(LONG, LONG, RECT, ULONG*, LONG*) {
    return S_OK;
}
void CLayerView::OnBeginPaint(LONG, ULONG) {}
HRESULT CLayerView::OnPaint(LONG, LONG, RECT, ITransform*, ULONG) {
    return S_OK;
}
void CLayerView::OnEndPaint(LONG, ULONG) {}

// Once OnBeginPaint has returned, OnEndPaint follows on each path, including a missing transform
// and an exception from OnPaint, so a derived view can release there what it set up at the start.
HRESULT CLayerView::Paint(LONG dc, LONG dcInfo, RECT updateRect, ULONG priority) {
    // A view's drawing may ask the host (an event), which may let go of the view meanwhile.
    const ComPtr<ILayerView> held(this);
    return com::Guarded(layers::kSource, [&] {
        OnBeginPaint(dc, priority);
        ComPtr<ITransform> transform;
        if (!m_mapView || FAILED(m_mapView->get_Transform(transform.ReleaseAndGetAddressOf()))) {
            OnEndPaint(dc, priority);
            return E_ABORT;
        }
        // This value is what the caller gets when OnPaint throws.
        HRESULT hr = S_OK;
        try {
            hr = OnPaint(dc, dcInfo, updateRect, transform.Get(), priority);
        } catch (...) {
            // A failure of one layer's drawing does not end the map's paint.
        }
        transform = nullptr;
        OnEndPaint(dc, priority);
        return hr;
    });
}

// The rectangle only decides whether a repaint is needed; the map view is not told which part
// changed. Returns E_ABORT without a map view to navigate, and S_FALSE when hidden, outside the
// visible area or when the map view's refresh fails.
HRESULT CLayerView::Refresh(RECT rect) {
    if (!m_navigate) {
        return E_ABORT;
    }
    if ((m_state & lsVISIBLE) == 0) {
        return S_FALSE;
    }
    return com::Guarded(layers::kSource, [&] {
        // Logical coordinates grow upwards, so top is the larger value and this start value is
        // empty.
        RECT visible{INT_MAX, INT_MIN, INT_MIN, INT_MAX};
        m_navigate->get_TrueLogicalRect(&visible);
        // The overlap takes the larger left and bottom and the smaller right and top. With 0 to
        // 200 visible across, a rectangle from 250 to 300 gives left 250 and right 200, hence no
        // repaint; one that merely touches the edge still counts.
        const RECT both{std::max(visible.left, rect.left), std::min(visible.top, rect.top),
                        std::min(visible.right, rect.right), std::max(visible.bottom, rect.bottom)};
        if (both.right < both.left || both.top < both.bottom) {
            return S_FALSE;
        }
        if (!m_mapView) {
            return S_FALSE;
        }
        return SUCCEEDED(m_mapView->Refresh(RefreshTopOnly() ? 1 : 0)) ? S_OK : S_FALSE;
    });
}

HRESULT CLayerView::get_DimmFactor(double* out) {
    if (out == nullptr) {
        return E_POINTER;
    }
    *out = m_canvas.Brightness();
    return S_OK;
}

HRESULT CLayerView::put_DimmFactor(double value) {
    // A factor that is not a number has no place between -1 and 1; every colour the canvas
    // mapped with it would be undefined.
    if (std::isnan(value)) {
        return E_INVALIDARG;
    }
    if (m_canvas.SetBrightness(value)) {
        return S_FALSE;
    }
    Refresh(layers::kAllRect);
    return S_OK;
}

// The base view has no paint filter: success without a set, and the caller's pointer cleared
// so that whatever it held before is never taken for the set.
HRESULT CLayerView::get_PaintFilter(IHandleSet** out) {
    if (out != nullptr) {
        *out = nullptr;
    }
    return S_OK;
}
HRESULT CLayerView::put_PaintFilter(IHandleSet*) {
    return S_OK;
}

HRESULT CLayerView::PopupMenuCreated(VARIANT*, VARIANT*, LONG* count) {
    if (count != nullptr) {
        *count = 0;
    }
    return S_OK;
}

HRESULT CLayerView::PopupMenuActivated(LONG) {
    return S_OK;
}

HRESULT CLayerView::get_Level(LONG* out) {
    if (out == nullptr) {
        return E_POINTER;
    }
    *out = 0;
    ComPtr<IDetail> detail;
    const HRESULT hr = get_Detail(detail.ReleaseAndGetAddressOf());
    if (FAILED(hr)) {
        return hr;
    }
    return detail ? detail->get_Level(out) : hr;
}

// S_FALSE from the detail object skips the repaint; any other result of its put_Level is returned
// after one.
HRESULT CLayerView::put_Level(LONG level) {
    ComPtr<IDetail> detail;
    HRESULT hr = get_Detail(detail.ReleaseAndGetAddressOf());
    if (FAILED(hr)) {
        return hr;
    }
    if (!detail) {
        return E_POINTER;
    }
    hr = detail->put_Level(level);
    if (hr == S_FALSE) {
        return hr;
    }
    Refresh(layers::kAllRect);
    return hr;
}

HRESULT CLayerView::get_ServerName(BSTR*) {
    return E_NOTIMPL;
}
HRESULT CLayerView::put_ServerName(BSTR) {
    return E_NOTIMPL;
}

// Reaches the language through the map view's model and that model's presenter. If a link is
// missing the result is false and language is left as it was.
bool CLayerView::GuiLanguage(LANGID& language) {
    const ComPtr<IMapPresenter> presenter = GetMapPresenter(GetMapModel(m_mapView.Get()).Get());
    ComPtr<ILanguageID> languages;
    if (!presenter || FAILED(presenter->QueryInterface(IID_ILanguageID, languages.PutVoid())) ||
        !languages) {
        return false;
    }
    LONG id = 0;
    if (FAILED(languages->get_GuiLanguageID(&id))) {
        return false;
    }
    // Converted to unsigned before masking; 0x00010407, for example, becomes 0x0407.
    language = static_cast<LANGID>(static_cast<ULONG>(id) & layers::kLanguageIdMask);
    return true;
}

bool CLayerView::HasName(LANGID language) const {
    for (int32_t i = 0; i < m_names.Count(); ++i) {
        if (m_names.Language(i) == language) {
            return true;
        }
    }
    return false;
}

// A name stored in the view for the current language wins; an absent or empty one falls back to
// the layer model's name.
HRESULT CLayerView::get_VisibleName(BSTR* out) {
    if (out == nullptr) {
        return E_POINTER;
    }
    *out = nullptr;
    return com::Guarded(layers::kSource, [&] {
        LANGID language = 0;
        if (GuiLanguage(language)) {
            const ExtBSTR text = m_names.GetText(language);
            if (text.Length() > 0) {
                *out = SysAllocStringLen(text.Get(), static_cast<UINT>(text.Length()));
                return S_OK;
            }
        }
        if (!m_layerModel) {
            return E_ABORT;
        }
        return m_layerModel->get_VisibleName(out);
    });
}

HRESULT CLayerView::put_VisibleName(BSTR name) {
    return com::Guarded(layers::kSource, [&] {
        LANGID language = 0;
        if (!GuiLanguage(language)) {
            return E_ABORT;
        }
        ExtBSTR text(name);
        // Trimming comes before the test, so a name made of blanks counts as empty. An empty name
        // is passed on only for a language that already has an entry.
        text.Trim();
        if (text.Length() == 0 && !HasName(language)) {
            // An empty entry would be stored, and as the first one it would end the saved
            // series, dropping the names of the other languages when they are read back.
            return S_OK;
        }
        m_names.SetText(language, text, true);
        return S_OK;
    });
}

HRESULT CLayerView::get_LayerModel(ILayerModel** out) {
    if (out == nullptr) {
        return E_POINTER;
    }
    *out = ComPtr<ILayerModel>(m_layerModel).Detach();
    return S_OK;
}

HRESULT CLayerView::put_LayerModel(ILayerModel* model) {
    return com::Guarded(layers::kSource, [&] {
        // The new model is passed in because m_layerModel still holds the old one at this point.
        RebuildSelection(model);
        m_layerModel = ComPtr<ILayerModel>(model);
        return S_OK;
    });
}

// A model is selectable if it offers either of two interfaces; the second is asked for only when
// the first is missing.
void CLayerView::RebuildSelection(ILayerModel* model) {
    ComPtr<IUnknown> search;
    const bool selectable =
        model != nullptr &&
        (SUCCEEDED(model->QueryInterface(IID_ILayerGeoSearch, search.PutVoid())) ||
         SUCCEEDED(model->QueryInterface(IID_ILayerCommando, search.PutVoid())));
    // Dropped before anything can fail, so each early return leaves the view without a set and
    // SelectionAvailable answers false.
    m_selection = nullptr;
    if (!selectable) {
        return;
    }
    ComPtr<INotificationManager2> manager;
    if (FAILED(CreateNotificationManager(manager)) || !manager) {
        return;
    }
    const ComPtr<IMapModel> mapModel = GetMapModel(m_mapView.Get());
    // The name is built from the map model as well, so the map view should be set before the layer
    // model; put_MapView does not rebuild the set.
    ExtBSTR name = BuildQualifiedName(mapModel.Get(), model);
    ComPtr<INotificationSet2> set;
    if (SUCCEEDED(
            manager->GetNotificationSet(name.Get(), m_sink.Get(), set.ReleaseAndGetAddressOf()))) {
        m_selection = set;
    }
}

void CLayerView::OnSelectionChanged(LONG param) {
    if (param != 0 && (m_state & lsVISIBLE) != 0 && m_mapView) {
        // Passes 1, the value Refresh uses when RefreshTopOnly is true, and skips the test against
        // the visible area.
        m_mapView->Refresh(1);
    }
}

void CLayerView::SaveProperties() {
    WriteULong(u"State", m_state);
    WriteDouble(u"DimmFactor", m_canvas.Brightness());
    m_names.SaveToStore(*this, u"VisibleName");
}

// Bits are applied one by one, so a stored capability bit is ignored instead of making put_State
// refuse the rest. A missing "State" falls back to DefaultState(), and a stored factor that is not
// a number leaves the brightness unchanged.
void CLayerView::LoadProperties() {
    const auto stored =
        static_cast<ULONG>(ReadLong(u"State", static_cast<int32_t>(DefaultState())));
    for (const ULONG bit : layers::kStoredStateBits) {
        put_State(static_cast<ELayerState>(bit), (stored & bit) != 0 ? 1 : 0);
    }
    m_names.LoadFromStore(*this, u"VisibleName", ExtBSTR::Empty());
    put_DimmFactor(ReadDouble(u"DimmFactor", 0.0));
}

void CLayerView::GetSectionName(ExtBSTR& name) {
    name = ExtBSTR::Empty();
    if (m_layerModel) {
        OwnedBstr text;
        m_layerModel->get_Name(text.Out());
        name = ExtBSTR(text.Get());
    }
}

void CLayerView::GetDefaultFilePath(ExtBSTR& path) {
    path = ExtBSTR::Empty();
}

// The storage is ignored: starting values come from the layer model's property bag, so the model
// has to be set first. Without a model or a bag nothing is loaded and the result is S_FALSE.
HRESULT CLayerView::InitNew(IStorage*) {
    ComPtr<IPropertyBag> bag;
    if (!m_layerModel || FAILED(m_layerModel->QueryInterface(IID_IPropertyBag, bag.PutVoid()))) {
        return S_FALSE;
    }
    return PropertyStore::Load(bag.Get(), nullptr);
}

HRESULT CLayerView::StreamInitNew() {
    return InitNew(static_cast<IStorage*>(nullptr));
}

HRESULT CLayerView::PropertyBagInitNew() {
    // The qualified call goes straight to the base class and so bypasses the loading from the
    // model's bag in InitNew above.
    return PropertyStore::InitNew(static_cast<IStorage*>(nullptr));
}
