/*
 * Connects one kind of map area to the shared render configuration: a style synchronizer, chosen
 * from the layer model's name, holds the area entries, and the paint path writes them into the
 * configuration before asking the renderer for ranks. Model and map view may arrive in either
 * order, so the entries are read from the configuration at the first moment both are there. The
 * setters change only stored state and then refresh the whole view, which marks the entries dirty
 * for the next paint. Settings should be loaded after the model is attached, because the kind
 * decides which defaults apply and whether border widths exist.
 */
#include "kernel/layers/polylineview/PolylineView.h"

#include "kernel/layers/LayerViewPage.h"
#include "kernel/layers/LogFontFields.h"
#include "kernel/layers/PageList.h"
#include "kernel/layers/builtin/StandardPresenters.h"
#include "kernel/layers/polylineview/AreaSettings.h"
#include "kernel/rendering/configuration/RenderConfiguration.h"
#include "platform/com/Bstr.h"
#include "platform/com/Guard.h"
#include "platform/com/Memory.h"
#include "platform/com/OwnedBstr.h"
#include "platform/gdi/Resources.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string>
#include <utility>

namespace polylineview {
namespace {

// Passed to every Guarded call below, so failures raised inside those bodies are reported under
// this interface and class name.
const com::ErrorSource kSource{IID_IPolylineView, u"CPolylineView", E_FAIL};

// The kernel module's icon of an area layer, by the model's name upper-cased as it stands.
constexpr WORD kOtherAreaIcon = 276;

// Folds only the ASCII letters a to z, independent of locale, and then needs the whole name to
// match. "Water" becomes "WATER" and gives 272, while "Waterway" or an empty name falls through to
// 276.
WORD IconResourceOf(std::u16string_view modelName) {
    struct Icon {
        std::u16string_view name;
        WORD resource;
    };
    static constexpr Icon kIcons[] = {{u"BORDER", 278}, {u"WOODLAND", 273}, {u"HEIGHT", 274},
                                      {u"SEA", 281},    {u"WATER", 272},    {u"RAIL", 277}};
    std::u16string upper(modelName);
    for (char16_t& c : upper) {
        if (c >= u'a' && c <= u'z') {
            c = static_cast<char16_t>(c - u'a' + u'A');
        }
    }
    for (const Icon& icon : kIcons) {
        if (upper == icon.name) {
            return icon.resource;
        }
    }
    return kOtherAreaIcon;
}

// Both Detail objects keep their single value list under this index: draw categories in one,
// border widths in the other.
constexpr LONG kZoomProperty = 0;
constexpr double kOtherTextRange = 0.3;
constexpr double kTextRange = 0.5;

// The label font a load falls back to: bold 12-pixel Arial.
LOGFONTW DefaultLabelFont() {
    LOGFONTW font{};
    font.lfHeight = -12;
    font.lfWeight = 700;
    font.lfQuality = 4;
    font.lfPitchAndFamily = 0x22;
    const char16_t face[] = u"Arial";
    // The array's end includes the terminating null, so six characters are copied and the face
    // name is properly ended.
    std::copy(std::begin(face), std::end(face), font.lfFaceName);
    return font;
}

// The border widths of a new border view: scale ranges and the line width of each.
constexpr double kDefaultWidthRanges[] = {500, 200, 120, 70, 45, 30, 20, 12, 7, 3, 1, 0.5};
// Paired by position with the ranges above: 500 goes with width 1 and 0.5 with width 17.
// LoadProperties passes one count, taken from the ranges, for both lists, so an entry added to one
// needs a partner in the other.
constexpr LONG kDefaultWidths[] = {1, 3, 4, 5, 6, 7, 8, 9, 11, 13, 15, 17};

// A CoTaskMemAlloc copy of the values; the caller frees it.
template <typename T, typename F> T* CopyOut(const AreaPropertySet& set, F field) {
    // At least one element is requested even for an empty set, so a null result can only mean that
    // memory ran out. That case throws, so this must be called from inside a Guarded body.
    auto* out =
        static_cast<T*>(CoTaskMemAlloc(std::max<size_t>(set.entries.size(), 1) * sizeof(T)));
    if (out == nullptr) {
        throw com::SystemError(E_OUTOFMEMORY, "no memory for the area entries");
    }
    for (size_t i = 0; i < set.entries.size(); ++i) {
        out[i] = static_cast<T>(field(set.entries[i]));
    }
    return out;
}

// Hands out the two arrays of a Detail's ranges and zoom property 0.
HRESULT GetRanges(IDetail& detail, double** ranges, LONG** values, LONG* count) {
    if (ranges == nullptr || values == nullptr || count == nullptr) {
        return E_POINTER;
    }
    *ranges = nullptr;
    *values = nullptr;
    *count = 0;
    return com::Guarded(kSource, [&] {
        LONG valueCount = 0;
        // The values are fetched before the ranges, and their own count stays local: the caller
        // reads both arrays with the count that get_Ranges reports.
        HRESULT hr = detail.get_ZoomProperty(kZoomProperty, values, &valueCount);
        if (FAILED(hr)) {
            return hr;
        }
        hr = detail.get_Ranges(ranges, count);
        if (FAILED(hr)) {
            // The first call has already allocated the values. A caller that sees a failure will
            // not free them, so they are released here and all three outputs go back to empty.
            CoTaskMemFree(*values);
            *values = nullptr;
            *count = 0;
            return hr;
        }
        return S_OK;
    });
}

} // namespace

CPolylineView::CPolylineView() : CRenderedLayerView(&builtinlayers::CLSID_PolylineView) {
    // The position matters as well as the value: index 0 is the areas and index 1 the area names.
    // OnInitPaint reads the priorities by these indices, and OnPaint turns the index into a range
    // of ranks.
    const ULONG defaults[] = {kAreaPriority, kAreaTextPriority};
    SetPriorities(defaults, std::size(defaults));
}

CPolylineView::~CPolylineView() = default;

HRESULT CPolylineView::FinalConstruct() {
    // A success code with a null pointer counts as a failure too, since the object is later handed
    // out and saved as the view's Detail.
    if (FAILED(CoCreateInstance(CLSID_Detail, nullptr, CLSCTX_ALL, IID_IDetail,
                                m_drawCategoryRanges.PutVoid())) ||
        !m_drawCategoryRanges) {
        return E_FAIL;
    }
    put_State(static_cast<ELayerState>(lsSELECTABLE | lsALLSELECTABLE), 0);
    return S_OK;
}

HRESULT CPolylineView::QueryInterface(REFIID riid, void** ppv) {
    if (ppv == nullptr) {
        return E_POINTER;
    }
    *ppv = nullptr;
    // One pointer serves all four versions because each later interface extends the one before it.
    // The explicit casts matter: with several base classes, each interface lives at its own
    // address inside the object.
    if (riid == IID_IPolylineView || riid == IID_IPolylineView2 || riid == IID_IPolylineView3 ||
        riid == IID_IPolylineView4) {
        *ppv = static_cast<IPolylineView4*>(this);
    } else if (riid == IID_ILayerBitmap) {
        *ppv = static_cast<ILayerBitmap*>(this);
    } else if (riid == IID_IGraphicEngine) {
        *ppv = static_cast<IGraphicEngine*>(this);
    } else if (riid == IID_ISpecifyPropertyPages) {
        *ppv = static_cast<ISpecifyPropertyPages*>(this);
    } else {
        // The base takes its own reference, so this path returns before the AddRef below. IUnknown
        // also ends up here, which gives the object a single identity whichever interface is
        // asked.
        return CLayerView::QueryInterface(riid, ppv);
    }
    AddRef();
    return S_OK;
}

// Areas are neither selected nor described in quick info.
bool CPolylineView::SupportsState(ELayerState) {
    return false;
}

// The flag is cleared by put_LayerModel for emission zones, so the model has to be attached before
// the default state is asked for. The hidden default keeps only the quick-info bit.
ULONG CPolylineView::DefaultState() {
    return m_visibleByDefault ? layers::kDefaultLayerState : ULONG{lsSHOWQUICKINFO};
}

// ---- helpers ----

double CPolylineView::CurrentScale() const {
    ComPtr<INavigate> navigate;
    // Stays 0.0 when there is no map view or it offers no INavigate, so callers must accept 0 as a
    // scale.
    double scale = 0.0;
    if (MapView() && SUCCEEDED(MapView()->QueryInterface(IID_INavigate, navigate.PutVoid())) &&
        navigate) {
        navigate->get_Scale(&scale);
    }
    return scale;
}

// The common last step of the setters. It goes through this class's Refresh, which marks the area
// entries dirty as well as repainting; calling the base directly would repaint with the old
// entries.
void CPolylineView::RefreshAll() {
    (void)Refresh(layers::kAllRect);
}

// Can be called at any time and reads at most once per synchronizer. Several callers try it
// because either the model or the map view may come last. The flag also protects edits: a second
// read would replace values set through Put with those of the configuration.
void CPolylineView::LoadStyles() {
    if (m_styles && !m_stylesLoaded && RenderConfiguration() != nullptr) {
        m_styles->Load(*RenderConfiguration());
        m_stylesLoaded = true;
    }
}

void CPolylineView::WriteStyles(CRenderConfiguration& configuration) {
    if (!m_styles) {
        return;
    }
    // The entries must have been read before they are applied, otherwise the configuration would
    // receive values that never came from it.
    LoadStyles();
    // Visibility is passed on as a value rather than used to skip the write. The renderer draws
    // whatever the configuration holds, so a hidden view still has to write for its areas to
    // disappear.
    char visible = 0;
    get_State(lsVISIBLE, &visible);
    double dim = 1.0;
    get_DimmFactor(&dim);
    m_styles->Apply(configuration, visible != 0, dim);
}

// ---- ILayerView, ILayerViewManager ----

HRESULT CPolylineView::put_MapView(IUnknown* mapView) {
    // The base goes first because the render configuration is reached through the map view. Its
    // result is returned unchanged, and without a configuration the load below does nothing.
    const HRESULT hr = CRenderedLayerView::put_MapView(mapView);
    // A synchronizer made before the map view reads its values from the first configuration.
    LoadStyles();
    return hr;
}

// Hands out the draw-category ranges. The temporary ComPtr adds a reference and Detach passes it
// to the caller, who must release it.
HRESULT CPolylineView::get_Detail(IDetail** out) {
    if (out == nullptr) {
        return E_POINTER;
    }
    *out = ComPtr<IDetail>(m_drawCategoryRanges).Detach();
    return S_OK;
}

HRESULT CPolylineView::Refresh(RECT rect) {
    if (m_styles) {
        // Marked before the base call, so that a paint it triggers already finds the entries
        // dirty.
        m_styles->MarkDirty();
    }
    return CRenderedLayerView::Refresh(rect);
}

HRESULT CPolylineView::put_LayerModel(ILayerModel* model) {
    const HRESULT hr = com::Guarded(kSource, [&] {
        // Detaching drops the synchronizer and the kind, then still reaches the base call below so
        // that the base lets go of its model too.
        if (model == nullptr) {
            m_styles.reset();
            m_stylesLoaded = false;
            m_kind = PolylineKind::None;
            return S_OK;
        }
        OwnedBstr name;
        // A model whose name cannot be read is refused before any member changes, and the base
        // never sees it, so the previous model and kind stay in force.
        if (FAILED(model->get_Name(name.Out()))) {
            return E_FAIL;
        }
        // A null BSTR is a valid way to write an empty string, so it is treated as an empty name
        // and not as an error.
        const std::u16string text =
            name.Get() != nullptr ? std::u16string(name.Get()) : std::u16string();
        m_kind = KindOfModelName(text, m_kind);
        if (m_kind == PolylineKind::EmissionZone) {
            m_visibleByDefault = false;
        }
        // The flag belongs to the synchronizer and must be cleared with it. If it stayed set,
        // LoadStyles would skip the new synchronizer and its entries would never be read from the
        // configuration.
        m_styles.reset();
        m_stylesLoaded = false;
        m_styles = MakeStyleSync(m_kind);
        LoadStyles();
        // Attaching a model replaces any style set through put_DrawStyle with the default of the
        // kind.
        m_drawStyle = DrawStyleOf(m_kind);
        return S_OK;
    });
    if (FAILED(hr)) {
        return E_FAIL;
    }
    return SUCCEEDED(CRenderedLayerView::put_LayerModel(model)) ? S_OK : E_FAIL;
}

// ---- painting ----

HRESULT CPolylineView::OnInitPaint(LONG dc, LONG dcInfo, RECT updateRect, ULONG* priorities,
                                   LONG* numPriorities) {
    // The base's answer is overwritten below: this view alone decides the priorities and their
    // count.
    CRenderedLayerView::OnInitPaint(dc, dcInfo, updateRect, priorities, numPriorities);
    ULONG first = layers::kNoPriority;
    get_Priority(0, &first);
    LONG count = 0;
    // A null array asks for the count only. Otherwise it needs room for two values, since the
    // names are added when labels are shown: with a text range of 0.5 and a labelled style, scale
    // 0.3 gives two priorities and scale 2.0 gives one.
    if (priorities != nullptr) {
        priorities[0] = first;
    }
    ++count;
    ULONG second = layers::kNoPriority;
    if (ShowsLabels(m_drawStyle, CurrentScale(), m_textRange) &&
        SUCCEEDED(get_Priority(1, &second))) {
        if (priorities != nullptr) {
            priorities[1] = second;
        }
        ++count;
    }
    *numPriorities = count;
    return S_OK;
}

HRESULT CPolylineView::OnPaint(LONG, LONG, RECT, ITransform*, ULONG priority) {
    MapRendererFacade* renderer = MapRenderer();
    // Without a renderer there is nothing to draw, which is not treated as an error.
    if (renderer == nullptr) {
        return S_OK;
    }
    LONG count = 0;
    get_NumPriorities(&count);
    // Translates the priority value back to its index, because the ranks depend on the index and
    // the values can differ from the defaults. If two indices share a value, the first one wins
    // and the loop stops.
    for (LONG i = 0; i < count; ++i) {
        ULONG value = layers::kNoPriority;
        if (SUCCEEDED(get_Priority(i, &value)) && value == priority) {
            const RankRange range = RankRangeOfPriority(static_cast<size_t>(i));
            // A range whose first rank lies above its last is empty and draws nothing. The test
            // comes before the casts to unsigned.
            if (range.first <= range.last) {
                renderer->RenderMap(false, false, false, static_cast<uint32_t>(range.first),
                                    static_cast<uint32_t>(range.last));
            }
            break;
        }
    }
    return S_OK;
}

void CPolylineView::ApplyRenderConfiguration() {
    CRenderConfiguration* configuration = RenderConfiguration();
    if (configuration == nullptr) {
        return;
    }
    WriteStyles(*configuration);
    ApplyKindSettings(*configuration);
}

// Label limits are set for every kind. The border widths follow only when width ranges exist,
// which LoadProperties creates for border views.
void CPolylineView::ApplyKindSettings(CRenderConfiguration& configuration) {
    ApplyLabelLimits(configuration, m_kind, CurrentScale(), m_textRange);
    if (!m_widthRanges) {
        return;
    }
    LONG width = 0;
    ComPtr<INavigate> navigate;
    // The order of the conditions matters: the navigate pointer must be filled before it is passed
    // on to look up the width for the current scale.
    if (!MapView() || FAILED(MapView()->QueryInterface(IID_INavigate, navigate.PutVoid())) ||
        FAILED(m_widthRanges->get_ZoomPropertyByScale(kZoomProperty, navigate.Get(), &width))) {
        // Clears whatever a failed lookup may have left, so a missing scale always gives width 0.
        width = 0;
    }
    ApplyBorderWidths(configuration, width);
}

void CPolylineView::SetStylesSuppressed(bool suppressed) {
    // SetSuppressed answers false when there is nothing to write. Otherwise the entries go to the
    // configuration here and now, because a view being removed cannot count on another paint to do
    // it.
    if (!m_styles || !m_styles->SetSuppressed(suppressed)) {
        return;
    }
    if (CRenderConfiguration* configuration = RenderConfiguration()) {
        WriteStyles(*configuration);
    }
}

// ---- IPolylineView ----

HRESULT CPolylineView::get_ColorEntries(uint8_t** rgTypes, ULONG** rgPenColors,
                                        ULONG** rgBrushColors, LONG* pclEntries) {
    if (rgTypes == nullptr || rgPenColors == nullptr || rgBrushColors == nullptr ||
        pclEntries == nullptr) {
        return E_POINTER;
    }
    *rgTypes = nullptr;
    *rgPenColors = nullptr;
    *rgBrushColors = nullptr;
    *pclEntries = 0;
    // The outputs are cleared before this test, so even E_NOTIMPL leaves the caller with null
    // arrays and a count of 0.
    if (!m_styles) {
        return E_NOTIMPL;
    }
    return com::Guarded(kSource, [&] {
        const AreaPropertySet set = m_styles->Get(true);
        auto types = CopyOut<uint8_t>(set, [](const AreaEntry& e) { return e.type; });
        auto pens = CopyOut<ULONG>(set, [](const AreaEntry& e) { return e.penColor; });
        auto brushes = CopyOut<ULONG>(set, [](const AreaEntry& e) { return e.brushColor; });
        *rgTypes = types;
        *rgPenColors = pens;
        *rgBrushColors = brushes;
        *pclEntries = static_cast<LONG>(set.entries.size());
        return S_OK;
    });
}

HRESULT CPolylineView::put_ColorEntries(uint8_t* rgTypes, ULONG* rgPenColors, ULONG* rgBrushColors,
                                        LONG clEntries) {
    if (!m_styles) {
        return E_NOTIMPL;
    }
    // Zero entries are accepted even with null arrays; an empty set is then put and the view
    // refreshed.
    if (clEntries < 0 || (clEntries > 0 && (rgTypes == nullptr || rgPenColors == nullptr ||
                                            rgBrushColors == nullptr))) {
        return E_INVALIDARG;
    }
    return com::Guarded(kSource, [&] {
        AreaPropertySet set;
        // Tells the synchronizer that only the type and the two colours were supplied. The hatch
        // and alpha fields of each entry hold just their defaults and are not values from the
        // caller.
        set.colorsOnly = true;
        for (LONG i = 0; i < clEntries; ++i) {
            AreaEntry entry;
            entry.type = rgTypes[i];
            entry.penColor = rgPenColors[i];
            entry.brushColor = rgBrushColors[i];
            set.entries.push_back(entry);
        }
        m_styles->Put(set);
        RefreshAll();
        return S_OK;
    });
}

HRESULT CPolylineView::get_DrawCategoryRanges(double** rgRanges, LONG** rgCategories,
                                              LONG* pclRanges) {
    if (!m_drawCategoryRanges) {
        return E_FAIL;
    }
    return GetRanges(*m_drawCategoryRanges, rgRanges, rgCategories, pclRanges);
}

HRESULT CPolylineView::put_DrawCategoryRanges(double* rgRanges, LONG* rgCategories, LONG clRanges) {
    if (!m_drawCategoryRanges) {
        return E_FAIL;
    }
    return com::Guarded(kSource, [&] {
        const HRESULT ranges = m_drawCategoryRanges->put_Ranges(rgRanges, clRanges);
        const HRESULT values =
            m_drawCategoryRanges->put_ZoomProperty(kZoomProperty, rgCategories, clRanges);
        // One S_OK is enough to repaint. If the ranges answer S_FALSE but the categories S_OK, the
        // view is still refreshed.
        if (ranges != S_OK && values != S_OK) {
            return S_FALSE;
        }
        RefreshAll();
        return S_OK;
    });
}

HRESULT CPolylineView::get_WidthRanges(double** rgRanges, LONG** rgWidths, LONG* pclRanges) {
    // The object is created by LoadProperties for border views, so other kinds, and a border view
    // before its first load, answer E_NOTIMPL.
    if (!m_widthRanges) {
        return E_NOTIMPL;
    }
    return GetRanges(*m_widthRanges, rgRanges, rgWidths, pclRanges);
}

HRESULT CPolylineView::put_WidthRanges(double* rgRanges, LONG* rgWidths, LONG clRanges) {
    // LoadProperties also uses this method to set the default widths, so the synchronizer must
    // already exist at that point.
    if (!m_widthRanges || !m_styles) {
        return E_NOTIMPL;
    }
    return com::Guarded(kSource, [&] {
        const HRESULT ranges = m_widthRanges->put_Ranges(rgRanges, clRanges);
        const HRESULT values = m_widthRanges->put_ZoomProperty(kZoomProperty, rgWidths, clRanges);
        if (ranges != S_OK && values != S_OK) {
            return S_FALSE;
        }
        RefreshAll();
        return S_OK;
    });
}

HRESULT CPolylineView::get_Font(LONG* lfHeight, LONG* lfWidth, LONG* lfEscapement,
                                LONG* lfOrientation, LONG* lfWeight, uint8_t* lfItalic,
                                uint8_t* lfUnderline, uint8_t* lfStrikeOut, uint8_t* lfCharSet,
                                uint8_t* lfOutPrecision, uint8_t* lfClipPrecision,
                                uint8_t* lfQuality, uint8_t* lfPitchAndFamily, BSTR* lfFaceName) {
    return StoreLogFontFields(m_labelFont, lfHeight, lfWidth, lfEscapement, lfOrientation, lfWeight,
                              lfItalic, lfUnderline, lfStrikeOut, lfCharSet, lfOutPrecision,
                              lfClipPrecision, lfQuality, lfPitchAndFamily, lfFaceName);
}

// Because every change is refused, the label font keeps its zero-initialised fields, and those are
// what get_Font returns and SaveProperties writes.
HRESULT CPolylineView::put_Font(LONG, LONG, LONG, LONG, LONG, uint8_t, uint8_t, uint8_t, uint8_t,
                                uint8_t, uint8_t, uint8_t, uint8_t, BSTR) {
    return E_NOTIMPL;
}

HRESULT CPolylineView::get_TextRange(double* pVal) {
    if (pVal == nullptr) {
        return E_POINTER;
    }
    *pVal = m_textRange;
    return S_OK;
}

HRESULT CPolylineView::put_TextRange(double newVal) {
    // Clamped before the comparison: -1 becomes 0, and if the range is already 0 the answer is
    // S_FALSE without a repaint.
    const double value = newVal < 0.0 ? 0.0 : newVal;
    if (value == m_textRange) {
        return S_FALSE;
    }
    m_textRange = value;
    RefreshAll();
    return S_OK;
}

// ---- IPolylineView2 ----

HRESULT CPolylineView::get_BorderWidthFactor(double* pVal) {
    if (pVal == nullptr) {
        return E_POINTER;
    }
    ComPtr<IDetail3> detail;
    // The factor belongs to a newer interface of the width object, so a view without width ranges
    // and an object without that interface both answer E_ABORT.
    if (!m_widthRanges || FAILED(m_widthRanges->QueryInterface(IID_IDetail3, detail.PutVoid())) ||
        !detail) {
        return E_ABORT;
    }
    return detail->get_Factor(pVal);
}

HRESULT CPolylineView::put_BorderWidthFactor(double newVal) {
    ComPtr<IDetail3> detail;
    if (!m_widthRanges || FAILED(m_widthRanges->QueryInterface(IID_IDetail3, detail.PutVoid())) ||
        !detail) {
        return E_ABORT;
    }
    const HRESULT hr = detail->put_Factor(newVal);
    // Only S_OK leads to a repaint; any other code goes back to the caller as it is.
    if (hr == S_OK) {
        RefreshAll();
    }
    return hr;
}

// ---- IPolylineView3 ----

HRESULT CPolylineView::get_AreaProperties(uint8_t** rgTypes, ULONG** rgPenColors,
                                          ULONG** rgBrushColors, ULONG** rgHatchLineColors,
                                          LONG** rgHatchStyles, double** rgAlphablending,
                                          LONG* pclEntries) {
    if (rgTypes == nullptr || rgPenColors == nullptr || rgBrushColors == nullptr ||
        rgHatchLineColors == nullptr || rgHatchStyles == nullptr || rgAlphablending == nullptr ||
        pclEntries == nullptr) {
        return E_POINTER;
    }
    *rgTypes = nullptr;
    *rgPenColors = nullptr;
    *rgBrushColors = nullptr;
    *rgHatchLineColors = nullptr;
    *rgHatchStyles = nullptr;
    *rgAlphablending = nullptr;
    *pclEntries = 0;
    if (!m_styles) {
        return E_NOTIMPL;
    }
    return com::Guarded(kSource, [&] {
        const AreaPropertySet set = m_styles->Get(false);
        // Each array is kept until all are made, so a failure leaves nothing behind.
        struct Owned {
            void* p = nullptr;
            // Frees the arrays made so far if a later copy throws. After the hand-over each
            // pointer has been exchanged for null, and CoTaskMemFree does nothing with null.
            ~Owned() { CoTaskMemFree(p); }
        } types, pens, brushes, lines, styles, alphas;
        types.p = CopyOut<uint8_t>(set, [](const AreaEntry& e) { return e.type; });
        pens.p = CopyOut<ULONG>(set, [](const AreaEntry& e) { return e.penColor; });
        brushes.p = CopyOut<ULONG>(set, [](const AreaEntry& e) { return e.brushColor; });
        lines.p = CopyOut<ULONG>(set, [](const AreaEntry& e) { return e.hatchLineColor; });
        styles.p = CopyOut<LONG>(set, [](const AreaEntry& e) { return e.hatchStyle; });
        alphas.p = CopyOut<double>(set, [](const AreaEntry& e) { return e.alphablending; });
        *rgTypes = static_cast<uint8_t*>(std::exchange(types.p, nullptr));
        *rgPenColors = static_cast<ULONG*>(std::exchange(pens.p, nullptr));
        *rgBrushColors = static_cast<ULONG*>(std::exchange(brushes.p, nullptr));
        *rgHatchLineColors = static_cast<ULONG*>(std::exchange(lines.p, nullptr));
        *rgHatchStyles = static_cast<LONG*>(std::exchange(styles.p, nullptr));
        *rgAlphablending = static_cast<double*>(std::exchange(alphas.p, nullptr));
        *pclEntries = static_cast<LONG>(set.entries.size());
        return S_OK;
    });
}

HRESULT CPolylineView::put_AreaProperties(uint8_t* rgTypes, ULONG* rgPenColors,
                                          ULONG* rgBrushColors, ULONG* rgHatchLineColors,
                                          LONG* rgHatchStyles, double* rgAlphablending,
                                          LONG clEntries) {
    if (!m_styles) {
        return E_NOTIMPL;
    }
    if (clEntries < 0 ||
        (clEntries > 0 && (rgTypes == nullptr || rgPenColors == nullptr ||
                           rgBrushColors == nullptr || rgHatchLineColors == nullptr ||
                           rgHatchStyles == nullptr || rgAlphablending == nullptr))) {
        return E_INVALIDARG;
    }
    return com::Guarded(kSource, [&] {
        AreaPropertySet set;
        for (LONG i = 0; i < clEntries; ++i) {
            // The values follow the field order of AreaEntry, where the hatch style comes before
            // the hatch line colour, the reverse of the parameter order.
            set.entries.push_back(AreaEntry{rgTypes[i], rgPenColors[i], rgBrushColors[i],
                                            rgHatchStyles[i], rgHatchLineColors[i],
                                            rgAlphablending[i]});
        }
        m_styles->Put(set);
        RefreshAll();
        return S_OK;
    });
}

// ---- IPolylineView4 ----

HRESULT CPolylineView::get_DrawStyle(EDrawStyle* pVal) {
    if (pVal == nullptr) {
        return E_POINTER;
    }
    *pVal = m_drawStyle;
    return S_OK;
}

// The style decides, together with the scale, whether OnInitPaint offers the name priority. It is
// not among the saved settings and lasts until the next model is attached.
HRESULT CPolylineView::put_DrawStyle(EDrawStyle newVal) {
    if (newVal == m_drawStyle) {
        return S_FALSE;
    }
    m_drawStyle = newVal;
    RefreshAll();
    return S_OK;
}

// ---- ILayerBitmap, IGraphicEngine, ISpecifyPropertyPages ----

HRESULT CPolylineView::get_Bitmap(ULONG* hBitmap) {
    if (hBitmap == nullptr) {
        return E_POINTER;
    }
    *hBitmap = 0;
    return com::Guarded(kSource, [&] {
        const std::u16string name = com::TextProperty(LayerModel().Get(), &ILayerModel::get_Name);
        // The handle is narrowed to the interface's 32 bits, which loses nothing because Windows
        // keeps only 32 significant bits in GDI handles.
        HBITMAP bitmap = platform::gdi::LoadOwnBitmap(MAKEINTRESOURCEW(IconResourceOf(name)));
        *hBitmap = static_cast<ULONG>(reinterpret_cast<uintptr_t>(bitmap));
        return S_OK;
    });
}

HRESULT CPolylineView::put_Canvas(intptr_t canvas) {
    m_lentCanvas = reinterpret_cast<GdiCanvas*>(canvas);
    return S_OK;
}

HRESULT CPolylineView::GetPages(CAUUID* pPages) {
    static constexpr CLSID kPages[] = {CLSID_LayerViewPropertyPage, CLSID_PolylineViewPropertyPage,
                                       CLSID_PolylineViewPropertyPage2};
    return ListPropertyPages(kPages, pPages);
}

// ---- settings ----

void CPolylineView::SaveProperties() {
    CRenderedLayerView::SaveProperties();
    ULONG first = layers::kNoPriority;
    get_Priority(0, &first);
    // Stores how many categories the area priority lies above its default, the category being the
    // bits from 16 upwards. For 0x20034600 the difference is 0x30000, which is written as 3; the
    // default priority gives 0.
    WriteULong(u"InternPriority", (first - kAreaPriority) >> 16U);
    if (m_drawCategoryRanges) {
        SaveObject(u"DrawCategoryRanges", m_drawCategoryRanges.Get());
    }
    if (m_widthRanges) {
        SaveObject(u"WidthRanges", m_widthRanges.Get());
    }
    if (m_styles) {
        // The full set is saved, hatch and alpha included, not just the colours.
        SaveAreaEntries(*this, m_styles->Get(false));
    }
    WriteFont(u"TextFont", m_labelFont);
    WriteDouble(u"TextRange", m_textRange);
}

void CPolylineView::LoadProperties() {
    CRenderedLayerView::LoadProperties();

    if (m_kind == PolylineKind::Border) {
        // Created once and reused by later loads. If creation fails, the load goes on and the view
        // simply has no width ranges.
        if (!m_widthRanges) {
            ComPtr<IDetail> detail;
            if (SUCCEEDED(CoCreateInstance(CLSID_Detail, nullptr, CLSCTX_ALL, IID_IDetail,
                                           detail.PutVoid()))) {
                m_widthRanges = detail;
            }
        }
        if (m_widthRanges) {
            // Local copies are needed because put_WidthRanges takes pointers to non-const data
            // while the defaults are constants. They go in before the stored setting is loaded, so
            // stored widths replace defaults and not the other way round.
            double ranges[std::size(kDefaultWidthRanges)];
            LONG widths[std::size(kDefaultWidths)];
            std::copy(std::begin(kDefaultWidthRanges), std::end(kDefaultWidthRanges), ranges);
            std::copy(std::begin(kDefaultWidths), std::end(kDefaultWidths), widths);
            put_WidthRanges(ranges, widths, static_cast<LONG>(std::size(ranges)));
            LoadObject(u"WidthRanges", m_widthRanges.Get());
        }
    }

    // Runs after the base's load, so each load starts again from the two default priorities.
    const ULONG defaults[] = {kAreaPriority, kAreaTextPriority};
    SetPriorities(defaults, std::size(defaults));
    if (m_drawCategoryRanges) {
        LoadObject(u"DrawCategoryRanges", m_drawCategoryRanges.Get());
    }

    if (m_styles && m_styles->EntryCount() > 0) {
        // Must come before the capture below, so that the remembered defaults are the
        // configuration's values when one is available.
        LoadStyles();
        // Captured only once: on a second load the synchronizer already holds the settings of the
        // first, which would otherwise be taken for defaults.
        if (!m_initialCaptured) {
            m_initialProperties = m_styles->Get(false);
            m_initialCaptured = true;
        }
        AreaPropertySet current = m_styles->Get(false);
        LoadAreaEntries(*this, current, m_initialProperties);
        m_styles->Put(current);
    }

    LOGFONTW font{};
    ReadFont(u"TextFont", font, DefaultLabelFont());
    const ExtBSTR face(font.lfFaceName);
    put_Font(font.lfHeight, font.lfWidth, font.lfEscapement, font.lfOrientation, font.lfWeight,
             font.lfItalic, font.lfUnderline, font.lfStrikeOut, font.lfCharSet, font.lfOutPrecision,
             font.lfClipPrecision, font.lfQuality, font.lfPitchAndFamily, face.Get());
    // Going through the setter clamps a negative stored value to 0 and repaints only on a change.
    // An OTHER view with nothing stored moves from the initial 0.5 to 0.3 and is refreshed.
    put_TextRange(
        ReadDouble(u"TextRange", m_kind == PolylineKind::Other ? kOtherTextRange : kTextRange));
}

} // namespace polylineview
