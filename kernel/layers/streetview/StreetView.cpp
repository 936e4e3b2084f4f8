/*
 * Implements the COM side of the street layer: its properties for colours, fonts, ranges, spaces,
 * symbols and drawing priorities, and its binding to a map view and a layer model. Many setters
 * compare the new value with the stored one, answer S_FALSE when nothing changed, and otherwise
 * store it and refresh. The render set-up carries the values on to the render configuration before
 * the next paint. Code that may throw runs inside a guard, so that callers get an HRESULT, and the
 * arrays and strings handed out belong to the caller.
 */
#include "kernel/layers/streetview/StreetView.h"

#include "common/component/ObjectLifetime.h"
#include "common/draw/GdiBitmap.h"
#include "common/module/ModuleGlobals.h"
#include "interfaces/kernel/GeoInterfaces.h"
#include "kernel/layers/LayerViewPage.h"
#include "kernel/layers/PageList.h"
#include "kernel/layers/streetview/StreetRenderSetup.h"
#include "kernel/rendering/configuration/RenderConfiguration.h"
#include "kernel/rendering/renderer/MapRenderer.h"
#include "platform/com/Guard.h"
#include "platform/com/Memory.h"
#include "platform/com/QuietGuard.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi/Resources.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>

namespace streetview {
namespace {

// One error source for each interface whose methods are guarded here, so a failure is reported for
// the interface the caller used.
const com::ErrorSource kViewSource{IID_IStreetView, u"CStreetView", E_FAIL};
const com::ErrorSource kConfigSource{IID_IStreetViewREConfig, u"CStreetView", E_FAIL};
const com::ErrorSource kQuickInfoSource{IID__IKXStreetView, u"CStreetView", E_FAIL};

// The error of a sign bitmap that neither its file nor the module's resources hold.
class SignBitmapError : public com::SystemError {
public:
    SignBitmapError() : com::SystemError(E_FAIL, "Failed to find screen bitmap") {}
};

// The arrays go to COM callers, who free them with CoTaskMemFree, so they must come from
// CoTaskMemAlloc. A count of 0 still allocates one element: an empty result is then a valid
// pointer. The elements are not initialised, so the caller of this function has to fill them all.
template <typename T> T* NewArray(size_t count) {
    auto* block = static_cast<T*>(CoTaskMemAlloc(std::max<size_t>(count, 1) * sizeof(T)));
    if (block == nullptr) {
        throw std::bad_alloc();
    }
    return block;
}

// A space outside 0 to kMaxSpace is stored at the nearer limit instead of being refused.
int32_t Clamp(LONG value) {
    return std::clamp<int32_t>(value, 0, CStreetView::kMaxSpace);
}

bool SameFont(const LOGFONTW& a, const LOGFONTW& b) {
    return a.lfHeight == b.lfHeight && a.lfWidth == b.lfWidth && a.lfEscapement == b.lfEscapement &&
           a.lfOrientation == b.lfOrientation && a.lfWeight == b.lfWeight &&
           a.lfItalic == b.lfItalic && a.lfUnderline == b.lfUnderline &&
           a.lfStrikeOut == b.lfStrikeOut && a.lfCharSet == b.lfCharSet &&
           a.lfOutPrecision == b.lfOutPrecision && a.lfClipPrecision == b.lfClipPrecision &&
           a.lfQuality == b.lfQuality && a.lfPitchAndFamily == b.lfPitchAndFamily &&
           std::char_traits<char16_t>::compare(a.lfFaceName, b.lfFaceName, LF_FACESIZE) == 0;
}

// Whether the font, created on a screen context, reports TrueType metrics.
bool IsTrueType(const LOGFONTW& font) {
    HDC dc = CreateCompatibleDC(nullptr);
    if (dc == nullptr) {
        // Without a device context or a font handle the answer is false, so put_Font refuses a
        // font that cannot be examined.
        return false;
    }
    bool trueType = false;
    HFONT handle = CreateFontIndirectW(&font);
    if (handle != nullptr) {
        HGDIOBJ old = SelectObject(dc, handle);
        // Windows may select another face when the requested one is not installed; the metrics
        // describe the font that was really selected.
        TEXTMETRICW metrics{};
        trueType = GetTextMetricsW(dc, &metrics) != FALSE &&
                   (metrics.tmPitchAndFamily & TMPF_TRUETYPE) != 0;
        // A font must not be deleted while it is selected into a device context, so the old one
        // goes back in first.
        SelectObject(dc, old);
        DeleteObject(handle);
    }
    DeleteDC(dc);
    return trueType;
}

// Gives the index into m_fonts. Values 0 to 2 have their own slots and any other value, a negative
// one included, shares slot 3, so a caller's value cannot lead outside slots 0 to 3.
size_t FontSlot(int32_t font) {
    return font >= 0 && font <= 2 ? static_cast<size_t>(font) : 3;
}

} // namespace
} // namespace streetview

using namespace streetview;

// Creation has two steps because a constructor cannot return an HRESULT. CreateDetailObjects does
// the part that may fail, and on failure the half-built view is released and the caller gets null.
HRESULT CStreetView::Create(ComPtr<CStreetView>& view) {
    view = MakeComObject<CStreetView>();
    const HRESULT hr = view->CreateDetailObjects();
    if (FAILED(hr)) {
        view = nullptr;
    }
    return hr;
}

HRESULT CStreetView::CreateInstance(IUnknown* outer, REFIID riid, void** ppv) noexcept {
    if (ppv == nullptr) {
        return E_POINTER;
    }
    *ppv = nullptr;
    // The view answers QueryInterface itself and has no outer object to pass calls on to, so
    // aggregation is refused.
    if (outer != nullptr) {
        return CLASS_E_NOAGGREGATION;
    }
    return com::Guarded(kViewSource, [&] {
        ComPtr<CStreetView> view;
        // The local pointer gives up its reference at the end of the lambda. The caller's pointer
        // holds its own from QueryInterface; if riid is not supported, the new view is destroyed
        // here.
        const HRESULT hr = Create(view);
        return FAILED(hr) ? hr : view->QueryInterface(riid, ppv);
    });
}

CStreetView::CStreetView() : CRenderedLayerView(&CLSID_StreetViewObject) {
    CountObjectLifetime("CStreetView", true);
    const ExtPath folder = ModuleGlobals::ModuleDirectory();
    std::u16string path(folder.Get() != nullptr ? folder.Get() : u"");
    // A separator is added only where one is missing. An empty folder gets none, so the path is
    // then the bare file name and not one at the drive's root.
    if (!path.empty() && path.back() != u'\\' && path.back() != u'/') {
        path += u'\\';
    }
    path += u"RoutingFlag.ini";
    m_symbols.ReadRoutingFlags(WideString(path.c_str()));
}

CStreetView::~CStreetView() {
    // Done in the destructor's body, while m_ownRenderer, with which the road-attribute layer is
    // registered, still exists.
    TearDownRoadAttributes();
    CountObjectLifetime("CStreetView", false);
}

HRESULT CStreetView::CreateDetailObjects() {
    // The category detail keeps the draw and text categories by range, the width detail the street
    // widths. If the first cannot be created, the second is not tried and stays null; put_Ranges
    // and put_WidthRanges answer E_ABORT when theirs is missing.
    return com::QuietGuarded(E_FAIL, [&]() -> HRESULT {
        m_categoryDetail = nullptr;
        m_widthDetail = nullptr;
        HRESULT hr = CoCreateInstance(CLSID_Detail, nullptr, CLSCTX_ALL, IID_IDetail,
                                      m_categoryDetail.PutVoid());
        if (FAILED(hr)) {
            return hr;
        }
        return CoCreateInstance(CLSID_Detail, nullptr, CLSCTX_ALL, IID_IDetail,
                                m_widthDetail.PutVoid());
    });
}

HRESULT CStreetView::QueryInterface(REFIID riid, void** ppv) {
    if (ppv == nullptr) {
        return E_POINTER;
    }
    *ppv = nullptr;
    // Each version of the interface extends the one before, so one pointer to the newest serves
    // all ten.
    if (riid == IID_IStreetView || riid == IID_IStreetView2 || riid == IID_IStreetView3 ||
        riid == IID_IStreetView4 || riid == IID_IStreetView5 || riid == IID_IStreetView6 ||
        riid == IID_IStreetView7 || riid == IID_IStreetView8 || riid == IID_IStreetView9 ||
        riid == IID_IStreetView10) {
        *ppv = static_cast<IStreetView10*>(this);
    } else if (riid == IID_ILayerGeoSearch) {
        *ppv = static_cast<ILayerGeoSearch*>(static_cast<LayerCommandoPart<CStreetView>*>(this));
    } else if (riid == IID_ILayerGeoSearchDispatch) {
        *ppv = static_cast<ILayerGeoSearchDispatch*>(this);
    } else if (riid == IID_IStreetViewREConfig) {
        *ppv = static_cast<IStreetViewREConfig*>(this);
    } else if (riid == IID__IKXStreetView) {
        *ppv = static_cast<_IKXStreetView*>(this);
    } else if (riid == IID_ILayerBitmap) {
        *ppv = static_cast<ILayerBitmap*>(this);
    } else if (riid == IID_IGraphicEngine) {
        *ppv = static_cast<IGraphicEngine*>(this);
    } else if (riid == IID_ISpecifyPropertyPages) {
        *ppv = static_cast<ISpecifyPropertyPages*>(this);
    } else {
        // The base class counts the reference for the interfaces it answers itself; returning here
        // keeps the AddRef below from counting a second one.
        return CRenderedLayerView::QueryInterface(riid, ppv);
    }
    AddRef();
    return S_OK;
}

HRESULT CStreetView::GetPages(CAUUID* pPages) {
    static constexpr CLSID kPages[] = {
        CLSID_LayerViewPropertyPage,   CLSID_StreetViewPropertyPage4,
        CLSID_StreetViewPropertyPage3, CLSID_StreetViewPropertyPage5,
        CLSID_StreetViewPropertyPage,  CLSID_StreetViewPropertyPage2};
    return ListPropertyPages(kPages, pPages);
}

HRESULT CStreetView::put_Canvas(intptr_t canvas) {
    // The integer carries a bare pointer that is stored as it is. The canvas has to stay alive
    // until another value, such as 0, is put.
    m_lentCanvas = reinterpret_cast<GdiCanvas*>(canvas);
    return S_OK;
}

HRESULT CStreetView::get_Bitmap(ULONG* hBitmap) {
    if (hBitmap == nullptr) {
        return E_POINTER;
    }
    // GDI handles have only 32 significant bits, in 64-bit processes too, so a ULONG can carry
    // one. When loading fails the caller gets 0 together with E_FAIL.
    HBITMAP bitmap = platform::gdi::LoadOwnBitmap(MAKEINTRESOURCEW(kBitmapResource));
    *hBitmap = static_cast<ULONG>(reinterpret_cast<uintptr_t>(bitmap));
    return bitmap != nullptr ? S_OK : E_FAIL;
}

bool CStreetView::SupportsState(ELayerState capability) {
    return capability == lsSUPPORTSELECTION || capability == lsSUPPORTQUICKINFO;
}

// Hands out the category detail, not the width detail. The temporary copy takes a reference of its
// own and Detach passes it to the caller, who has to release it.
HRESULT CStreetView::get_Detail(IDetail** out) {
    if (out == nullptr) {
        return E_POINTER;
    }
    *out = ComPtr<IDetail>(m_categoryDetail).Detach();
    return S_OK;
}

HRESULT CStreetView::put_MapView(IUnknown* mapView) {
    // Services opened from the old map's folder belong to that map.
    if (m_attributesOfMap) {
        TearDownRoadAttributes();
    }
    // The old renderer keeps no callback into this view and no tiles of it.
    if (m_ownRenderer && !m_rendererGiven) {
        m_ownRenderer->SetSignCallback(nullptr, nullptr);
        m_ownRenderer->SetLineCallback(nullptr, nullptr);
        if (!m_tiles.empty()) {
            m_ownRenderer->SetRoadAttributeTiles({});
        }
        m_signCallback = false;
        m_lineCallback = false;
        m_tiles.clear();
    }
    // The base class changes the map only after the old renderer has been cleared above. If it
    // fails, the renderer wrapper stays as it is, without callbacks and tiles.
    const HRESULT hr = CRenderedLayerView::put_MapView(mapView);
    if (FAILED(hr)) {
        return hr;
    }
    return com::Guarded(kViewSource, [&] {
        // The last tile rectangle belongs to the old map, and comparing the new map's with it
        // would say nothing.
        m_hasLastTileRect = false;
        // A renderer given through UseRenderer survives a change of map. Otherwise the wrapper is
        // built anew for the new map's renderer; it stays null when there is none, so code that
        // uses m_ownRenderer has to check it.
        if (!m_rendererGiven) {
            m_ownRenderer.reset();
            CMapRenderer* renderer =
                MapRenderer() != nullptr ? MapRenderer()->GetMapRenderer() : nullptr;
            if (renderer != nullptr) {
                m_ownRenderer = std::make_unique<MapRendererPasses>(renderer);
            }
        }
        return S_OK;
    });
}

HRESULT CStreetView::put_LayerModel(ILayerModel* model) {
    return com::Guarded(kViewSource, [&]() -> HRESULT {
        if (model == nullptr) {
            // The road editor belongs to the model going away: a later paint must not lock its
            // layers, nor the view keep it alive.
            if (m_roadEditorLocked && m_roadEditor) {
                // The unlock needs the editor pointer, so it comes before the pointer is dropped.
                // The flag limits it to a lock that is on record.
                m_roadEditor->LayerManagementUnlock();
            }
            m_roadEditorLocked = false;
            m_roadEditor = nullptr;
            TearDownRoadAttributes();
            m_recordset = nullptr;
            SetRenderSetup(nullptr);
            return CRenderedLayerView::put_LayerModel(nullptr);
        }
        // A new set-up starts with both of its change marks up, so its first update copies all
        // settings, the fonts included.
        SetRenderSetup(std::make_unique<CStreetRenderSetup>(*this, nullptr));
        m_recordset = nullptr;
        HRESULT hr = S_OK;
        ComPtr<IGeoConnection> connection;
        // A model that offers no connection is accepted: hr stays S_OK and the view goes on
        // without a recordset.
        if (SUCCEEDED(model->QueryInterface(IID_IGeoConnection, connection.PutVoid())) &&
            connection) {
            ExtBSTR empty(u"");
            hr =
                connection->Execute(empty.Get(), nullptr, -1, m_recordset.ReleaseAndGetAddressOf());
        }
        SetUpRoadAttributes();
        // A failed query is reported to the caller, and the base class does not get the model in
        // that case.
        if (FAILED(hr)) {
            return hr;
        }
        return CRenderedLayerView::put_LayerModel(model);
    });
}

// The higher the draw category, the lower the map level. Categories from 6 on give level 1, 5
// gives 2, 3 and 4 share level 3, 2 gives 4 and 1 gives 5; 0 and negative values give 6.
int32_t CStreetView::MapLevelOfCategory(int32_t drawCategory) {
    if (drawCategory > 5) {
        return 1;
    }
    switch (drawCategory) {
    case 5:
        return 2;
    case 4:
    case 3:
        return 3;
    case 2:
        return 4;
    case 1:
        return 5;
    default:
        return 6;
    }
}

// Counts how often 256 has to be halved until it is no larger than the scale factor. For 100 the
// value goes 256, 128, 64, so the step is 2. A factor of 256 or more gives 0. The limit ends the
// loop at step 15 for very small factors and for 0.
int32_t CStreetView::ZoomStepOf(double scaleFactor) {
    int32_t step = 0;
    double value = 256.0;
    while (value > scaleFactor && step < 15) {
        value /= 2;
        ++step;
    }
    return step;
}

void CStreetView::UseRenderer(std::unique_ptr<StreetRenderer> renderer) {
    // The layer is registered with the renderer being replaced.
    TearDownRoadAttributeLayer();
    // The flag has to be taken before the move below, which empties the argument. A null renderer
    // clears it, and the next put_MapView then wraps the map's own renderer again.
    m_rendererGiven = renderer != nullptr;
    m_ownRenderer = std::move(renderer);
}

void CStreetView::UseRoadAttributes(std::unique_ptr<IRoadAttributeSource> source) {
    // The old source is taken down while m_attributes still holds it; the view then owns the new
    // one.
    TearDownRoadAttributes();
    m_attributes = std::move(source);
}

// The scale is 0 when there is no map view or it cannot be asked. In put_SymbolFlags a scale of 0
// lies within each range of 0 or more, so a changed flag then leads to a refresh.
double CStreetView::ReadScale() {
    ComPtr<INavigate> navigate;
    double scale = 0.0;
    if (MapView() && SUCCEEDED(MapView()->QueryInterface(IID_INavigate, navigate.PutVoid())) &&
        navigate) {
        navigate->get_Scale(&scale);
    }
    return scale;
}

// A refresh also marks the render set-up as changed. A setter that stores a value without it
// leaves the render configuration with the old value until something else refreshes the view.
void CStreetView::RefreshAll() {
    Refresh(layers::kAllRect);
}

bool CStreetView::IsVisibleNow() {
    char visible = 0;
    // If the state cannot be read and nothing is written, the initial 0 remains and the view
    // counts as hidden.
    get_State(lsVISIBLE, &visible);
    return visible != 0;
}

SymbolRangeContext CStreetView::RangeContext() {
    SymbolRangeContext context;
    CRenderConfiguration* configuration = RenderConfiguration();
    const double correction = ScaleCorrection();
    // The correction is a divisor below, so 0 must not pass. The caller then gets a context with
    // its default values.
    if (configuration == nullptr || correction == 0) {
        return context;
    }
    // The context has one limit for one-way signs while the configuration has one for each of the
    // levels 1 to 8, so the largest is used. A largest threshold of 12 with a correction of 2
    // gives 6.
    double oneway = 0.0;
    for (int level = 1; level <= 8; ++level) {
        oneway = std::max(oneway, configuration->GetOnewayThreshold(level));
    }
    context.oneway = oneway / correction;
    context.houseNumbers = configuration->GetHouseNumberScale() / correction;
    return context;
}

// ---- Segment colours ----

HRESULT CStreetView::get_SegmentColors(ULONG** rgInnerColors, ULONG** rgOuterColors,
                                       LONG** rgPenStyles, LONG* pcColors) {
    if (rgInnerColors == nullptr || rgOuterColors == nullptr || rgPenStyles == nullptr ||
        pcColors == nullptr) {
        return E_POINTER;
    }
    return com::Guarded(kViewSource, [&] {
        const auto n = static_cast<size_t>(std::max(m_segmentColourCount, 0));
        // All three arrays exist before the first out parameter is written, so a failed allocation
        // leaves the caller's pointers and count untouched.
        ULONG* inner = NewArray<ULONG>(n);
        ULONG* outer = NewArray<ULONG>(n);
        LONG* styles = NewArray<LONG>(n);
        for (size_t i = 0; i < n; ++i) {
            inner[i] = m_inner.At(i).penColour;
            outer[i] = m_outer.At(i).penColour;
            // The inner palette answers for the pen style, because SetSegmentColours writes the
            // same style to both palettes.
            styles[i] = m_inner.At(i).penStyle;
        }
        *rgInnerColors = inner;
        *rgOuterColors = outer;
        *rgPenStyles = styles;
        *pcColors = static_cast<LONG>(n);
        return S_OK;
    });
}

HRESULT CStreetView::put_SegmentColors(ULONG* rgInnerColors, ULONG* rgOuterColors,
                                       LONG* rgPenStyles, LONG cColors) {
    if (cColors < 0) {
        return E_INVALIDARG;
    }
    // With a count of 0 the arrays are not read, so null pointers are accepted then.
    if (cColors > 0 &&
        (rgInnerColors == nullptr || rgOuterColors == nullptr || rgPenStyles == nullptr)) {
        return E_POINTER;
    }
    return com::Guarded(kViewSource, [&] {
        return SetSegmentColours(rgInnerColors, rgOuterColors,
                                 reinterpret_cast<const int32_t*>(rgPenStyles), cColors);
    });
}

HRESULT CStreetView::SetSegmentColours(const uint32_t* inner, const uint32_t* outer,
                                       const int32_t* styles, int32_t count) {
    // Colours beyond kMaxSegmentColours are dropped without an error, and the stored count is the
    // reduced one.
    const int32_t n = std::min(count, kMaxSegmentColours);
    bool same = n == m_segmentColourCount;
    for (int32_t i = 0; same && i < n; ++i) {
        const auto at = static_cast<size_t>(i);
        // Entry 0 takes part in the comparison although the loop below does not store it, so
        // values read with get_SegmentColors and put back unchanged give S_FALSE.
        same = m_inner.At(at).penStyle == styles[i] && m_inner.At(at).penColour == inner[i] &&
               m_outer.At(at).penColour == outer[i];
    }
    if (same) {
        return S_FALSE;
    }
    m_segmentColourCount = n;
    // Entry 0 belongs to no street class and keeps its value.
    for (int32_t i = 1; i < n; ++i) {
        const auto at = static_cast<size_t>(i);
        m_inner.At(at).penStyle = styles[i];
        m_outer.At(at).penStyle = styles[i];
        m_inner.At(at).penColour = inner[i];
        m_outer.At(at).penColour = outer[i];
    }
    m_inner.useBrush = false;
    m_outer.useBrush = false;
    RefreshAll();
    return S_OK;
}

// ---- Symbol flags and ranges ----

HRESULT CStreetView::get_SymbolFlags(ULONG* pVal) {
    if (pVal == nullptr) {
        return E_POINTER;
    }
    // The flags are derived anew before they are handed out, because put_SegmentAttributeView
    // changes a style's enabled state without storing any flags.
    m_symbols.DeriveFlags();
    *pVal = m_symbols.Flags();
    return S_OK;
}

HRESULT CStreetView::put_SymbolFlags(ULONG newVal) {
    return com::Guarded(kViewSource, [&] {
        if (newVal == m_symbols.Flags()) {
            return S_FALSE;
        }
        const double scale = ReadScale();
        // The exclusive or leaves just the bits that differ: going from 0110 to 0011 gives 0101,
        // so bits 0 and 2 are looked at.
        const uint32_t changed = newVal ^ m_symbols.Flags();
        bool visible = false;
        for (int bit = 0; bit < StreetSymbols::kBits; ++bit) {
            // A changed symbol matters for the picture only if the current scale lies within its
            // range. At scale 5000 a symbol with range 10000 causes a refresh and one with range
            // 2000 does not.
            if ((changed & (1U << bit)) != 0 && scale <= m_symbols.Range(bit)) {
                visible = true;
            }
        }
        // The comparison above needs the old flags, so the new ones are applied and stored only
        // after it.
        m_symbols.ApplyFlags(newVal);
        m_symbols.StoreFlags(newVal);
        if (visible) {
            RefreshAll();
        }
        return S_OK;
    });
}

HRESULT CStreetView::get_SymbolRange(ULONG symbolFlag, double* pVal) {
    if (pVal == nullptr) {
        return E_POINTER;
    }
    m_symbols.ReadRanges();
    // Several flags may be passed, but the answer is for the lowest one. If no bit is found, *pVal
    // is left as it was and the result is still S_OK.
    const int bit = StreetSymbols::LowestBit(symbolFlag);
    if (bit >= 0) {
        *pVal = m_symbols.Range(bit);
    }
    return S_OK;
}

HRESULT CStreetView::put_SymbolRange(ULONG symbolFlag, double newVal) {
    return com::Guarded(kViewSource, [&] {
        // A negative range is stored as 0.
        const double value = std::max(newVal, 0.0);
        const double scale = ReadScale();
        // FlagSet is asked below, so the flags have to be up to date before the loop.
        m_symbols.DeriveFlags();
        bool visible = false;
        for (int bit = 0; bit < StreetSymbols::kBits; ++bit) {
            const uint32_t flag = 1U << bit;
            // The one value goes to each flag set in symbolFlag, while get_SymbolRange reads a
            // single one.
            if ((symbolFlag & flag) == 0) {
                continue;
            }
            // Only a symbol that is switched on and moves in or out of view needs a repaint. At
            // scale 5000, going from range 4000 to 6000 makes it appear, while going from 6000 to
            // 9000 changes nothing. The test has to come before StoreRange, which replaces the old
            // range.
            if (m_symbols.FlagSet(flag) && (scale <= m_symbols.Range(bit)) != (scale <= value)) {
                visible = true;
            }
            m_symbols.StoreRange(bit, value);
            // The range is held both for the flag and in the attribute styles, and both are
            // written so that they agree.
            m_symbols.SetStyleRange(bit, value);
        }
        if (!visible) {
            // S_FALSE means here that no repaint was needed; the ranges have been stored all the
            // same.
            return S_FALSE;
        }
        RefreshAll();
        return S_OK;
    });
}

// ---- Fonts ----

HRESULT CStreetView::get_Font(EStreetFonts font, LONG* lfHeight, LONG* lfWidth, LONG* lfEscapement,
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
    return com::Guarded(kViewSource, [&] {
        const LOGFONTW& f = m_fonts[FontSlot(font)];
        // The name is allocated before any out parameter is written, so running out of memory
        // leaves the caller's values alone. The caller frees it with SysFreeString.
        BSTR face = SysAllocString(f.lfFaceName);
        if (face == nullptr) {
            throw std::bad_alloc();
        }
        *lfHeight = f.lfHeight;
        *lfWidth = f.lfWidth;
        *lfEscapement = f.lfEscapement;
        *lfOrientation = f.lfOrientation;
        *lfWeight = f.lfWeight;
        *lfItalic = f.lfItalic;
        *lfUnderline = f.lfUnderline;
        *lfStrikeOut = f.lfStrikeOut;
        *lfCharSet = f.lfCharSet;
        *lfOutPrecision = f.lfOutPrecision;
        *lfClipPrecision = f.lfClipPrecision;
        *lfQuality = f.lfQuality;
        *lfPitchAndFamily = f.lfPitchAndFamily;
        *lfFaceName = face;
        return S_OK;
    });
}

HRESULT CStreetView::put_Font(EStreetFonts font, LONG lfHeight, LONG lfWidth, LONG lfEscapement,
                              LONG lfOrientation, LONG lfWeight, BYTE lfItalic, BYTE lfUnderline,
                              BYTE lfStrikeOut, BYTE lfCharSet, BYTE lfOutPrecision,
                              BYTE lfClipPrecision, BYTE lfQuality, BYTE lfPitchAndFamily,
                              BSTR lfFaceName) {
    const size_t faceLength = lfFaceName != nullptr ? SysStringLen(lfFaceName) : 0;
    // The record holds 31 characters and the terminator; a longer name is refused rather
    // than cut to another face.
    if (faceLength >= static_cast<size_t>(LF_FACESIZE)) {
        return E_INVALIDARG;
    }
    return com::Guarded(kViewSource, [&] {
        LOGFONTW record;
        record.lfHeight = lfHeight;
        record.lfWidth = lfWidth;
        record.lfEscapement = lfEscapement;
        record.lfOrientation = lfOrientation;
        record.lfWeight = lfWeight;
        record.lfItalic = lfItalic;
        record.lfUnderline = lfUnderline;
        record.lfStrikeOut = lfStrikeOut;
        record.lfCharSet = lfCharSet;
        record.lfOutPrecision = lfOutPrecision;
        record.lfClipPrecision = lfClipPrecision;
        record.lfQuality = lfQuality;
        record.lfPitchAndFamily = lfPitchAndFamily;
        if (faceLength > 0) {
            std::copy_n(lfFaceName, faceLength, record.lfFaceName);
        }
        // The street-name and house-number fonts are rotated along the streets, which only
        // outline fonts can do.
        if (font >= tfBIGCITYSTREET && font <= tfHOUSENUMBER && !IsTrueType(record)) {
            // The slot has not been touched yet, so the font in use stays.
            return E_INVALIDARG;
        }
        LOGFONTW& slot = m_fonts[FontSlot(font)];
        if (SameFont(slot, record)) {
            return S_FALSE;
        }
        slot = record;
        // There is no set-up without a layer model. A font put at that time is not lost, because
        // the set-up made for the next model starts with its font mark up. The cast relies on
        // put_LayerModel installing a CStreetRenderSetup and nothing else.
        if (auto* setup = static_cast<CStreetRenderSetup*>(RenderSetup())) {
            setup->MarkChanged();
            // The font mark alone would not be enough: Update returns early unless the general
            // mark is set too.
            setup->MarkFontsChanged();
        }
        RefreshAll();
        return S_OK;
    });
}

HRESULT CStreetView::get_FontColor(EStreetFonts font, ULONG* pVal) {
    if (pVal == nullptr) {
        return E_POINTER;
    }
    switch (font) {
    case tfBIGCITYSTREET:
        *pVal = m_bigCityFontColour;
        return S_OK;
    case tfSMALLCITYSTREET:
        *pVal = m_smallCityFontColour;
        return S_OK;
    case tfHOUSENUMBER:
        *pVal = m_houseNumberColour;
        return S_OK;
    // The sign font has no colour among these properties and ends here, as does an unknown font
    // value.
    default:
        return E_NOTIMPL;
    }
}

HRESULT CStreetView::put_FontColor(EStreetFonts font, ULONG newVal) {
    // Points to the member that belongs to the font. A font without a colour returns from the
    // switch, so the pointer is not null when it is used below.
    uint32_t* colour = nullptr;
    switch (font) {
    case tfBIGCITYSTREET:
        colour = &m_bigCityFontColour;
        break;
    case tfSMALLCITYSTREET:
        colour = &m_smallCityFontColour;
        break;
    case tfHOUSENUMBER:
        colour = &m_houseNumberColour;
        break;
    default:
        return E_NOTIMPL;
    }
    return com::Guarded(kViewSource, [&] {
        if (*colour == newVal) {
            return S_FALSE;
        }
        *colour = newVal;
        RefreshAll();
        return S_OK;
    });
}

// ---- Text ranges and spaces ----

namespace streetview {
namespace {

// Stores the value and refreshes; S_FALSE when it is already stored.
template <typename T, typename Refresh> HRESULT StoreSetting(T& field, T value, Refresh refresh) {
    // The field and the value must have exactly the same type for the template to be chosen, so
    // callers convert first, as Clamp does with a LONG and the comparison with 0 does with a flag.
    if (field == value) {
        return S_FALSE;
    }
    field = value;
    refresh();
    return S_OK;
}

} // namespace
} // namespace streetview

HRESULT CStreetView::get_SignTextRanges(double* dNever, double* dAlways) {
    if (dNever == nullptr || dAlways == nullptr) {
        return E_POINTER;
    }
    *dNever = m_signTextNever;
    *dAlways = 0.0;
    return S_OK;
}

// The second range is not kept: the argument is ignored here and the getter answers 0 for it. A
// negative first range is stored as 0.
HRESULT CStreetView::put_SignTextRanges(double dNever, double) {
    return com::Guarded(kViewSource, [&] {
        return StoreSetting(m_signTextNever, std::max(dNever, 0.0), [this] { RefreshAll(); });
    });
}

HRESULT CStreetView::get_SignTextAdditionalSpace(LONG* pVal) {
    if (pVal == nullptr) {
        return E_POINTER;
    }
    *pVal = m_signTextAdditionalSpace;
    return S_OK;
}

HRESULT CStreetView::put_SignTextAdditionalSpace(LONG newVal) {
    return com::Guarded(kViewSource, [&] {
        // The value is limited before it is compared, so putting -5 while 0 is stored counts as no
        // change and gives S_FALSE without a refresh.
        return StoreSetting(m_signTextAdditionalSpace, Clamp(newVal), [this] { RefreshAll(); });
    });
}

HRESULT CStreetView::get_SignTextCheckSpace(LONG* pVal) {
    if (pVal == nullptr) {
        return E_POINTER;
    }
    *pVal = m_signTextCheckSpace;
    return S_OK;
}

HRESULT CStreetView::put_SignTextCheckSpace(LONG newVal) {
    return com::Guarded(kViewSource, [&] {
        return StoreSetting(m_signTextCheckSpace, Clamp(newVal), [this] { RefreshAll(); });
    });
}

HRESULT CStreetView::get_CityTextRanges(double* dNever, double* dAlways) {
    if (dNever == nullptr || dAlways == nullptr) {
        return E_POINTER;
    }
    *dNever = m_cityTextNever;
    *dAlways = 0.0;
    return S_OK;
}

// As with the sign texts, only the first range is kept, and the getter answers 0 for the second.
HRESULT CStreetView::put_CityTextRanges(double dNever, double) {
    return com::Guarded(kViewSource, [&] {
        return StoreSetting(m_cityTextNever, std::max(dNever, 0.0), [this] { RefreshAll(); });
    });
}

HRESULT CStreetView::get_CityTextMinimalHorizontalDistance(LONG* pVal) {
    if (pVal == nullptr) {
        return E_POINTER;
    }
    *pVal = m_cityTextMinH;
    return S_OK;
}

// The two distances are stored apart, but the render set-up passes on the larger one. With a
// vertical distance of 25, raising this one from 10 to 20 refreshes the view and leaves the
// configured space at 25.
HRESULT CStreetView::put_CityTextMinimalHorizontalDistance(LONG newVal) {
    return com::Guarded(kViewSource, [&] {
        return StoreSetting(m_cityTextMinH, Clamp(newVal), [this] { RefreshAll(); });
    });
}

HRESULT CStreetView::get_CityTextMinimalVerticalDistance(LONG* pVal) {
    if (pVal == nullptr) {
        return E_POINTER;
    }
    *pVal = m_cityTextMinV;
    return S_OK;
}

HRESULT CStreetView::put_CityTextMinimalVerticalDistance(LONG newVal) {
    return com::Guarded(kViewSource, [&] {
        return StoreSetting(m_cityTextMinV, Clamp(newVal), [this] { RefreshAll(); });
    });
}

// ---- Drawing priorities ----

HRESULT CStreetView::get_RelativeTextPriorities(BYTE** rgPriorities, LONG* pclPriorities) {
    if (rgPriorities == nullptr || pclPriorities == nullptr) {
        return E_POINTER;
    }
    return com::Guarded(kViewSource, [&] {
        BYTE* bytes = NewArray<BYTE>(8);
        // A priority is turned back into its category byte by its distance from the base in steps
        // of 0x10000: the base plus 0x30000 gives 3. Entries not in the table yet count as the
        // base and give 0. The caller always gets eight bytes.
        for (size_t i = 0; i < 8; ++i) {
            const ULONG priority =
                i < m_drawPriorities.size() ? m_drawPriorities[i] : kStreetTextPriority;
            bytes[i] = static_cast<BYTE>((priority - kStreetTextPriority) >> 16);
        }
        *rgPriorities = bytes;
        *pclPriorities = 8;
        return S_OK;
    });
}

HRESULT CStreetView::put_RelativeTextPriorities(BYTE* rgPriorities, LONG clPriorities) {
    if (rgPriorities == nullptr) {
        return E_POINTER;
    }
    if (clPriorities < 1) {
        return E_INVALIDARG;
    }
    return com::Guarded(kViewSource, [&] {
        // At most eight bytes are used. If fewer are given, the last one also stands for the
        // categories that follow.
        const auto k = static_cast<size_t>(std::min<LONG>(clPriorities, 8));
        const BYTE last = rgPriorities[clPriorities - 1];
        // The size is checked first because the loop reads the first eight entries; a table not
        // filled yet counts as different.
        bool same = m_drawPriorities.size() == kPriorityCount;
        for (size_t i = 0; same && i < 8; ++i) {
            const auto category =
                static_cast<BYTE>((m_drawPriorities[i] - kStreetTextPriority) >> 16);
            // Only the category byte is compared. The small steps added to the filled-up entries
            // below are shifted out and do not count as a difference.
            same = category == (i < k ? rgPriorities[i] : last);
        }
        if (same) {
            return S_FALSE;
        }
        m_drawPriorities.assign(kPriorityCount, 0);
        for (size_t i = 0; i < 8; ++i) {
            // Entries beyond the given bytes each get the priority before them plus 1. They keep
            // its category but still have an order: for the bytes 1 and 2, entries 2 to 7 are
            // entry 1 plus 1 to plus 6, and all read back as 2.
            m_drawPriorities[i] = i < k ? kStreetTextPriority + rgPriorities[i] * kPriorityCategory
                                        : m_drawPriorities[i - 1] + 1;
        }
        // The entries from 8 on do not depend on the caller's bytes. Entry 10 is derived from
        // entry 8 and has to be set after it, so that it lies directly below.
        m_drawPriorities[8] = 0x40006800;
        m_drawPriorities[9] = 0xA0006800;
        m_drawPriorities[10] = m_drawPriorities[8] - 1;
        m_drawPriorities[11] = 0x60FF6800;
        m_drawPriorities[12] = 0x60FF6801;
        SetPriorities(m_drawPriorities.data(), m_drawPriorities.size());
        RefreshAll();
        return S_OK;
    });
}

// ---- Category and width ranges ----

HRESULT CStreetView::get_Ranges(double** rgRanges, LONG** rgDrawCategories, LONG** rgTextCategories,
                                LONG* pclRanges) {
    if (rgRanges == nullptr || rgDrawCategories == nullptr || rgTextCategories == nullptr ||
        pclRanges == nullptr) {
        return E_POINTER;
    }
    if (!m_categoryDetail) {
        return E_ABORT;
    }
    return com::Guarded(kViewSource, [&] {
        // Property 0 holds the draw categories and property 1 the text categories. put_Ranges has
        // to use the same numbers, or the two would be exchanged on reading.
        m_categoryDetail->get_ZoomProperty(0, rgDrawCategories, pclRanges);
        m_categoryDetail->get_ZoomProperty(1, rgTextCategories, pclRanges);
        m_categoryDetail->get_Ranges(rgRanges, pclRanges);
        return S_OK;
    });
}

HRESULT CStreetView::put_Ranges(double* rgRanges, LONG* rgDrawCategories, LONG* rgTextCategories,
                                LONG clRanges) {
    if (!m_categoryDetail) {
        return E_ABORT;
    }
    return com::Guarded(kViewSource, [&] {
        const HRESULT a = m_categoryDetail->put_Ranges(rgRanges, clRanges);
        const HRESULT b = m_categoryDetail->put_ZoomProperty(0, rgDrawCategories, clRanges);
        const HRESULT c = m_categoryDetail->put_ZoomProperty(1, rgTextCategories, clRanges);
        // The three calls have all been made before the results are looked at, so one refused part
        // does not keep the others from being stored. A single S_OK is enough for a refresh;
        // S_FALSE needs all three to have answered something else.
        if (a != S_OK && b != S_OK && c != S_OK) {
            return S_FALSE;
        }
        RefreshAll();
        return S_OK;
    });
}

HRESULT CStreetView::get_WidthRanges(double** rgRanges, LONG** rgHighWay, LONG** rgBigNationalRoute,
                                     LONG** rgSmallNationalRoute, LONG** rgRegionalStreet,
                                     LONG** rgSmallCityStreet, LONG* pclRanges) {
    if (rgRanges == nullptr || rgHighWay == nullptr || rgBigNationalRoute == nullptr ||
        rgSmallNationalRoute == nullptr || rgRegionalStreet == nullptr ||
        rgSmallCityStreet == nullptr || pclRanges == nullptr) {
        return E_POINTER;
    }
    return com::Guarded(kViewSource, [&] {
        // The widths are those of the render configuration at the current zoom step, not the
        // ranges kept in the width detail. The answer is therefore one range that starts at 0,
        // with one width in each column.
        CRenderConfiguration* configuration = RenderConfiguration();
        StreetRenderer* renderer = m_ownRenderer.get();
        // Without a renderer the scale factor counts as 0, which ZoomStepOf turns into step 15.
        const int32_t step = ZoomStepOf(renderer != nullptr ? renderer->ScaleFactor() : 0.0);
        LONG** columns[] = {rgHighWay, rgBigNationalRoute, rgSmallNationalRoute, rgRegionalStreet,
                            rgSmallCityStreet};
        // The street class of each column, in the order of the columns above. Class 3 has no
        // column and is left out, so the position in the array is not the class.
        constexpr int kClasses[] = {1, 2, 4, 5, 6};
        double* ranges = NewArray<double>(1);
        ranges[0] = 0.0;
        for (size_t i = 0; i < 5; ++i) {
            LONG* width = NewArray<LONG>(1);
            // Without a configuration the width is 0, and the caller still gets a complete set of
            // arrays.
            width[0] =
                configuration != nullptr ? configuration->GetStreetWidth(kClasses[i], step) : 0;
            *columns[i] = width;
        }
        *rgRanges = ranges;
        *pclRanges = 1;
        return S_OK;
    });
}

HRESULT CStreetView::put_WidthRanges(double* rgRanges, LONG* rgHighWay, LONG* rgBigNationalRoute,
                                     LONG* rgSmallNationalRoute, LONG* rgRegionalStreet,
                                     LONG* rgSmallCityStreet, LONG clRanges) {
    if (!m_widthDetail) {
        return E_ABORT;
    }
    return com::Guarded(kViewSource, [&] {
        // Property 0 has no column in this method and gets a single 0. Its result is not looked
        // at, so it does not influence the answer.
        LONG zero = 0;
        m_widthDetail->put_ZoomProperty(0, &zero, 1);
        bool any = m_widthDetail->put_Ranges(rgRanges, clRanges) == S_OK;
        // The small national routes are listed twice, for properties 3 and 4, so that five columns
        // fill six properties. The position in the array is the property number less 1.
        LONG* columns[] = {
            rgHighWay,        rgBigNationalRoute, rgSmallNationalRoute, rgSmallNationalRoute,
            rgRegionalStreet, rgSmallCityStreet};
        for (LONG property = 1; property <= 6; ++property) {
            // The call stands before the || on purpose: with any in front, the properties after
            // the first S_OK would be skipped.
            any = m_widthDetail->put_ZoomProperty(property, columns[property - 1], clRanges) ==
                      S_OK ||
                  any;
        }
        return any ? S_OK : S_FALSE;
    });
}

HRESULT CStreetView::get_ActualSegmentWidths(LONG, LONG, LONG** rgWidths, LONG* clTypes) {
    if (rgWidths == nullptr || clTypes == nullptr) {
        return E_POINTER;
    }
    return com::Guarded(kViewSource, [&] {
        LONG* widths = NewArray<LONG>(5);
        std::fill_n(widths, 5, 20);
        *rgWidths = widths;
        *clTypes = 5;
        return S_OK;
    });
}

HRESULT CStreetView::get_StreetWidthFactor(double* pVal) {
    if (pVal == nullptr) {
        return E_POINTER;
    }
    // The factor is part of IDetail3, which is asked for on each call. A detail object that does
    // not offer it gives E_ABORT, like a missing one.
    ComPtr<IDetail3> detail;
    if (!m_widthDetail || FAILED(m_widthDetail->QueryInterface(IID_IDetail3, detail.PutVoid())) ||
        !detail) {
        return E_ABORT;
    }
    return detail->get_Factor(pVal);
}

HRESULT CStreetView::put_StreetWidthFactor(double newVal) {
    ComPtr<IDetail3> detail;
    if (!m_widthDetail || FAILED(m_widthDetail->QueryInterface(IID_IDetail3, detail.PutVoid())) ||
        !detail) {
        return E_ABORT;
    }
    const HRESULT hr = detail->put_Factor(newVal);
    // Only S_OK leads to a refresh; any other result, S_FALSE included, goes back to the caller
    // without one.
    if (hr == S_OK) {
        RefreshAll();
    }
    return hr;
}

// ---- Toll, scenic and the small switches ----

HRESULT CStreetView::get_ColorTollRoute(ULONG* pVal) {
    if (pVal == nullptr) {
        return E_POINTER;
    }
    *pVal = m_symbols.TollColour();
    return S_OK;
}

HRESULT CStreetView::put_ColorTollRoute(ULONG newVal) {
    return com::Guarded(kViewSource, [&] {
        m_symbols.SetTollColour(newVal);
        // The colour is stored in any case, but the repaint is spared while toll roads are not
        // visible at the current scale. The result is S_OK either way, also for an unchanged
        // colour.
        if (m_symbols.TollVisible(m_currentScale)) {
            RefreshAll();
        }
        return S_OK;
    });
}

HRESULT CStreetView::get_ColorScenicRoute(ULONG* pVal) {
    if (pVal == nullptr) {
        return E_POINTER;
    }
    *pVal = m_symbols.ScenicColour();
    return S_OK;
}

HRESULT CStreetView::put_ColorScenicRoute(ULONG newVal) {
    return com::Guarded(kViewSource, [&] {
        m_symbols.SetScenicColour(newVal);
        // Same rule as for the toll colour, with the visibility of the scenic roads.
        if (m_symbols.ScenicVisible(m_currentScale)) {
            RefreshAll();
        }
        return S_OK;
    });
}

HRESULT CStreetView::get_ClosureSignsAlwaysDrawing(LONG* pVal) {
    if (pVal == nullptr) {
        return E_POINTER;
    }
    // A VARIANT_BOOL in the low half; the high half stays as the caller left it.
    const uint16_t value = m_closureSignsAlwaysDrawing ? 0xFFFF : 0;
    *pVal = static_cast<LONG>((static_cast<uint32_t>(*pVal) & 0xFFFF0000U) | value);
    return S_OK;
}

HRESULT CStreetView::put_ClosureSignsAlwaysDrawing(LONG newVal) {
    return com::Guarded(kViewSource, [&] {
        // Only the low half counts, as in the getter: 0x0000FFFF switches the signs on, while
        // 0x00010000 leaves them off.
        const bool on = (static_cast<uint32_t>(newVal) & 0xFFFFU) != 0;
        return StoreSetting(m_closureSignsAlwaysDrawing, on, [this] { RefreshAll(); });
    });
}

HRESULT CStreetView::put_UseShortNamesForHighwayJunctions(LONG newVal) {
    return com::Guarded(kViewSource, [&] {
        // The whole LONG counts here, so 0x00010000 means on, and the getter answers 1 rather than
        // -1.
        return StoreSetting(m_useShortNames, newVal != 0, [this] { RefreshAll(); });
    });
}

HRESULT CStreetView::get_UseShortNamesForHighwayJunctions(LONG* pVal) {
    if (pVal == nullptr) {
        return E_POINTER;
    }
    *pVal = m_useShortNames ? 1 : 0;
    return S_OK;
}

// ---- Road-attribute display table ----

HRESULT CStreetView::put_SegmentAttributeView(ESegmentAttributeCode attrCode, LONG Enabled,
                                              double range) {
    return com::Guarded(kConfigSource, [&] {
        // Style gives a reference into the display table, so the assignments below change the
        // table itself. No refresh follows; the new values are seen when something else repaints
        // the view.
        SegmentAttributeStyle& style = m_symbols.Style(attrCode);
        style.range = range;
        style.enabled = Enabled != 0;
        return S_OK;
    });
}

HRESULT CStreetView::get_SegmentAttributeView(ESegmentAttributeCode attrCode, LONG* Enabled,
                                              double* range) {
    if (Enabled == nullptr || range == nullptr) {
        return E_POINTER;
    }
    // An enabled style is answered as -1, the numeric value of VARIANT_TRUE, although the setter
    // takes any value but 0 for enabled.
    return com::Guarded(kConfigSource, [&] {
        const SegmentAttributeStyle& style = m_symbols.Style(attrCode);
        *Enabled = style.enabled ? -1 : 0;
        *range = style.range;
        return S_OK;
    });
}

HRESULT CStreetView::put_SegmentAttributeBitmap(ESegmentAttributeCode attrCode, BSTR fileNameScreen,
                                                LONG bitmapModule) {
    // The routing flags take no sign bitmap. They are refused first, before the name is looked at.
    if (StreetSymbols::IsRoutingFlag(attrCode)) {
        return E_INVALIDARG;
    }
    return com::Guarded(kConfigSource, [&] {
        // By COM convention a null BSTR is the same as an empty one; both take the attribute's
        // bitmap away.
        std::u16string name = fileNameScreen != nullptr ? std::u16string(fileNameScreen) : u"";
        if (name.empty()) {
            SegmentAttributeStyle& style = m_symbols.Style(attrCode);
            style.bitmapIndex = -1;
            style.screenBitmapFile.clear();
            return S_OK;
        }
        for (char16_t& c : name) {
            // Only ASCII letters are raised. std::toupper is undefined for values that do not fit
            // an unsigned char, so other characters stay as they are.
            if (c < 0x80) {
                c = static_cast<char16_t>(std::toupper(static_cast<int>(c)));
            }
        }
        // The dot starts an extension only if it comes after the last slash. In DIR.BMP/SIGN it
        // belongs to the folder, and the name counts as one without an extension.
        const size_t dot = name.find_last_of(u'.');
        const size_t slash = name.find_last_of(u"/\\");
        const bool hasBmp = dot != std::u16string::npos &&
                            (slash == std::u16string::npos || dot > slash) &&
                            name.substr(dot) == u".BMP";
        if (!hasBmp) {
            // A name that does not end in .BMP is looked for one folder up, with the ending added:
            // stop becomes ../STOP.bmp, and stop.png becomes ../STOP.PNG.bmp.
            name = u"../" + name + u".bmp";
        }
        return RegisterSignBitmap(attrCode, name, bitmapModule);
    });
}

HRESULT CStreetView::get_SegmentAttributeBitmap(ESegmentAttributeCode attrCode,
                                                BSTR* fileNameScreen, LONG* bitmapModule) {
    if (StreetSymbols::IsRoutingFlag(attrCode)) {
        return E_INVALIDARG;
    }
    if (fileNameScreen == nullptr || bitmapModule == nullptr) {
        return E_POINTER;
    }
    return com::Guarded(kConfigSource, [&] {
        const SegmentAttributeStyle& style = m_symbols.Style(attrCode);
        BSTR file = nullptr;
        // An attribute without a file answers a null string, which put_SegmentAttributeBitmap
        // accepts as no bitmap. Otherwise the copy is made before the out parameters are written,
        // and the caller frees it.
        if (!style.screenBitmapFile.empty()) {
            file = SysAllocString(style.screenBitmapFile.c_str());
            if (file == nullptr) {
                throw std::bad_alloc();
            }
        }
        *fileNameScreen = file;
        *bitmapModule = style.bitmapModule;
        return S_OK;
    });
}

HRESULT CStreetView::put_SegmentAttributeLine(ESegmentAttributeCode attrCode, ULONG Color,
                                              BYTE transparency, LONG underStreet, double Width) {
    return com::Guarded(kConfigSource, [&] {
        SegmentAttributeStyle& style = m_symbols.Style(attrCode);
        style.colour = Color;
        style.width = Width;
        // The routing flags are drawn over the street by the road-attribute layer, opaque.
        const bool routingFlag = StreetSymbols::IsRoutingFlag(attrCode);
        style.transparency = routingFlag ? 0 : transparency;
        style.underStreet = routingFlag ? false : underStreet != 0;
        return S_OK;
    });
}

HRESULT CStreetView::get_SegmentAttributeLine(ESegmentAttributeCode attrCode, ULONG* Color,
                                              BYTE* transparency, LONG* underStreet,
                                              double* Width) {
    if (Color == nullptr || transparency == nullptr || underStreet == nullptr || Width == nullptr) {
        return E_POINTER;
    }
    return com::Guarded(kConfigSource, [&] {
        // underStreet is answered as -1 or 0, like the enabled state in get_SegmentAttributeView.
        // For a routing flag put_SegmentAttributeLine has stored 0 for both this and the
        // transparency, so a caller may read back other values than it put.
        const SegmentAttributeStyle& style = m_symbols.Style(attrCode);
        *Color = style.colour;
        *transparency = style.transparency;
        *underStreet = style.underStreet ? -1 : 0;
        *Width = style.width;
        return S_OK;
    });
}

HRESULT CStreetView::get_RoutingFlagQuickInfo(POINT* pPoint, BSTR* pDescription) {
    if (pPoint == nullptr || pDescription == nullptr) {
        return E_POINTER;
    }
    // The labels come from the road-attribute source, so there has to be one, it has to be set up,
    // and it has to draw the routing flags. Otherwise the description is left untouched.
    if (!m_attributes || !m_roadAttributesReady || !m_attributes->DrawsRoutingFlags()) {
        return E_ABORT;
    }
    return com::Guarded(kQuickInfoSource, [&] {
        const std::u16string text =
            RoutingFlagQuickInfo(m_attributes->RoutingFlagLabels(), *pPoint, m_symbols);
        // The length is passed along, so an empty text still gives an allocated string, and null
        // can only mean that memory ran out. The caller frees the string with SysFreeString.
        BSTR description = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
        if (description == nullptr) {
            throw std::bad_alloc();
        }
        *pDescription = description;
        return S_OK;
    });
}
