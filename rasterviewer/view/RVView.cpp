/*
 * Draws a layer of raster images on a map and holds the settings that decide when and how they
 * appear. Setting the layer model stores the path of its database; on each paint OnInitPaint first
 * checks rotation, category and scale and asks for a drawing priority, then OnPaint opens the
 * database, has PaintTiles pick the tiles and draws the images that TileImage loads or finds in a
 * cache. The detail object maps the current scale to a category, and the visibility flags say
 * whether that category is shown. Setters return S_FALSE when nothing changes and otherwise
 * request a redraw. Loading goes through the same setters, and both loading and saving depend on
 * the order of their steps.
 */
#include "rasterviewer/view/RVView.h"

#include "common/component/ObjectLifetime.h"
#include "kernel/layers/LayerViewPage.h"
#include "kernel/layers/PageList.h"
#include "platform/com/ClassRegistry.h"
#include "platform/com/Guard.h"
#include "platform/com/Memory.h"
#include "platform/com/OwnedBstr.h"
#include "platform/com/QuietGuard.h"
#include "platform/gdi/Resources.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace rasterviewer {

namespace {

const com::ErrorSource kViewSource{IID_IRVView, u"Cartavion5.RasterViewer.View"};
// Left, top, right, bottom with y growing upwards. The limits are symmetric, so each can be
// negated without overflow.
constexpr RECT kWholeLayer{-2147483647, 2147483647, 2147483647, -2147483647};
constexpr char16_t kRangesPrefix[] = u"RasterImageRanges";
// This key begins with the prefix under which the detail object is saved, so both write to it;
// SaveProperties relies on the detail object being written last.
constexpr char16_t kVisibilityKey[] = u"RasterImageRanges.ZoomProperty1";

} // namespace

CRVView::CRVView() : CLayerView(&CLSID_RVView) {
    const ULONG priority = kDefaultRasterPriority;
    SetPriorities(&priority, 1);
    CountObjectLifetime("CRVView", true);
}

CRVView::~CRVView() {
    m_table.Close();
    CountObjectLifetime("CRVView", false);
}

// Both the result code and the pointer must be good, otherwise Create gives the view up. Methods
// that use the detail object still test it for null.
bool CRVView::Init() {
    return SUCCEEDED(CoCreateInstance(CLSID_Detail, nullptr, CLSCTX_ALL, IID_IDetail,
                                      m_detail.PutVoid())) &&
           m_detail;
}

HRESULT CRVView::Create(IUnknown* outer, REFIID riid, void** ppv) noexcept {
    if (ppv == nullptr) {
        return E_POINTER;
    }
    *ppv = nullptr;
    if (outer != nullptr) {
        return CLASS_E_NOAGGREGATION;
    }
    return com::QuietGuarded(E_OUTOFMEMORY, [&]() -> HRESULT {
        // The smart pointer holds its own reference until the end of the block. On success
        // QueryInterface has added the caller's reference; if Init or QueryInterface fails,
        // releasing this one destroys the view.
        ComPtr<CRVView> view = MakeComObject<CRVView>();
        if (!view->Init()) {
            return E_FAIL;
        }
        return view->QueryInterface(riid, ppv);
    });
}

// Each cast selects the base whose method table belongs to the requested interface, which matters
// because the class has several COM bases. IDispatch is answered by IRVDispatch. Other requests,
// IUnknown among them, go to the base class, which does its own reference counting, so that branch
// returns before AddRef.
HRESULT CRVView::QueryInterface(REFIID riid, void** ppv) {
    if (ppv == nullptr) {
        return E_POINTER;
    }
    if (riid == IID_IRVView) {
        *ppv = static_cast<IRVView*>(this);
    } else if (riid == IID_IRVDispatch || riid == IID_IDispatch) {
        *ppv = static_cast<IRVDispatch*>(this);
    } else if (riid == IID_ISpecifyPropertyPages) {
        *ppv = static_cast<ISpecifyPropertyPages*>(this);
    } else if (riid == IID_ISupportErrorInfo) {
        *ppv = static_cast<ISupportErrorInfo*>(this);
    } else if (riid == IID_ILayerBitmap) {
        *ppv = static_cast<ILayerBitmap*>(this);
    } else {
        return CLayerView::QueryInterface(riid, ppv);
    }
    AddRef();
    return S_OK;
}

namespace {

// The module's bitmap resource that is the layer's icon.
constexpr int kLayerIconResource = 207;

} // namespace

HRESULT CRVView::get_Bitmap(ULONG* hBitmap) {
    if (hBitmap == nullptr) {
        return E_POINTER;
    }
    HBITMAP bitmap = platform::gdi::LoadOwnBitmap(MAKEINTRESOURCEW(kLayerIconResource));
    *hBitmap = static_cast<ULONG>(reinterpret_cast<uintptr_t>(bitmap));
    return S_OK;
}

HRESULT CRVView::GetPages(CAUUID* pPages) {
    static constexpr CLSID kPages[] = {CLSID_LayerViewPropertyPage, CLSID_RasterViewPropertyPage,
                                       CLSID_RasterViewPropertyPage2};
    return ListPropertyPages(kPages, pPages);
}

HRESULT CRVView::InterfaceSupportsErrorInfo(REFIID riid) {
    return riid == IID_IRVView ? S_OK : S_FALSE;
}

void CRVView::RefreshLayer() {
    Refresh(kWholeLayer);
}

// Returns null without a map view or when the view does not offer INavigate, so callers test the
// result before using it.
ComPtr<INavigate> CRVView::Navigate() const {
    ComPtr<INavigate> navigate;
    if (MapView()) {
        MapView()->QueryInterface(IID_INavigate, navigate.PutVoid());
    }
    return navigate;
}

// Zoom property 0 holds the categories that put_Ranges stores beside the ranges. Without a detail
// object or navigation the category stays 1.
int32_t CRVView::CurrentCategory() const {
    LONG category = 1;
    ComPtr<INavigate> navigate = Navigate();
    if (m_detail && navigate) {
        m_detail->get_ZoomPropertyByScale(0, navigate.Get(), &category);
    }
    return category;
}

ComPtr<IRVModel> CRVView::RasterModel() const {
    ComPtr<IRVModel> model;
    if (LayerModel()) {
        LayerModel()->QueryInterface(IID_IRVModel, model.PutVoid());
    }
    return model;
}

// The pair is checked as a whole, so a rejected call leaves both limits as they were. Equal limits
// are allowed. NaN needs its own test because every ordering comparison with it is false and would
// let it pass.
HRESULT CRVView::put_RasterImageScale(double dMaxScale, double dMinScale) {
    if (dMaxScale == m_maxScale && dMinScale == m_minScale) {
        return S_FALSE;
    }
    if (dMaxScale < 0 || dMinScale < 0 || dMinScale > dMaxScale || std::isnan(dMaxScale) ||
        std::isnan(dMinScale)) {
        return E_INVALIDARG;
    }
    m_maxScale = dMaxScale;
    m_minScale = dMinScale;
    RefreshLayer();
    return S_OK;
}

HRESULT CRVView::get_RasterImageScale(double* pdMaxScale, double* pdMinScale) {
    if (pdMaxScale == nullptr || pdMinScale == nullptr) {
        return E_INVALIDARG;
    }
    *pdMaxScale = m_maxScale;
    *pdMinScale = m_minScale;
    return S_OK;
}

// A count of 0 clears the flags and may come with a null pointer. A new count resets the list to
// false before the values are copied and counts as a change even if all flags are false. Any
// nonzero value means visible: two flags replaced by {-1, 0, 0} become {true, false, false}.
HRESULT CRVView::put_CategoryVisible(VARIANT_BOOL* newVal, LONG clRanges) {
    if (clRanges < 0 || (newVal == nullptr && clRanges > 0)) {
        return E_INVALIDARG;
    }
    bool changed = false;
    if (static_cast<size_t>(clRanges) != m_visible.size()) {
        m_visible.assign(static_cast<size_t>(clRanges), false);
        changed = true;
    }
    for (LONG i = 0; i < clRanges; ++i) {
        const bool flag = newVal[i] != 0;
        if (m_visible[i] != flag) {
            m_visible[i] = flag;
            changed = true;
        }
    }
    if (!changed) {
        return S_FALSE;
    }
    RefreshLayer();
    return S_OK;
}

HRESULT CRVView::get_CategoryVisible(VARIANT_BOOL** pVal, LONG* pclRanges) {
    if (pVal == nullptr || pclRanges == nullptr) {
        return E_INVALIDARG;
    }
    auto* flags = static_cast<VARIANT_BOOL*>(
        CoTaskMemAlloc(std::max<size_t>(m_visible.size(), 1) * sizeof(VARIANT_BOOL)));
    if (flags == nullptr) {
        return E_OUTOFMEMORY;
    }
    for (size_t i = 0; i < m_visible.size(); ++i) {
        flags[i] = m_visible[i] ? VARIANT_TRUE : VARIANT_FALSE;
    }
    *pVal = flags;
    *pclRanges = static_cast<LONG>(m_visible.size());
    return S_OK;
}

HRESULT CRVView::put_TransparentColor(LONG clrTransparent) {
    if (clrTransparent == m_transparent) {
        return S_FALSE;
    }
    m_transparent = clrTransparent;
    // Cached images were loaded with the old transparent colour, so both caches are emptied before
    // the redraw.
    m_unrotated.Clear();
    m_rotated.Clear();
    RefreshLayer();
    return S_OK;
}

HRESULT CRVView::get_TransparentColor(LONG* pclrTransparent) {
    if (pclrTransparent == nullptr) {
        return E_INVALIDARG;
    }
    *pclrTransparent = m_transparent;
    return S_OK;
}

HRESULT CRVView::put_Priority(ULONG newVal) {
    if (newVal == m_priority) {
        return S_FALSE;
    }
    m_priority = newVal;
    RefreshLayer();
    return S_OK;
}

HRESULT CRVView::get_Priority(ULONG* pVal) {
    if (pVal == nullptr) {
        return E_INVALIDARG;
    }
    *pVal = m_priority;
    return S_OK;
}

// Both arrays run in parallel and hold clRanges entries. The two calls are always both made, and
// one S_OK is enough to redraw the layer.
HRESULT CRVView::put_Ranges(double* rgRanges, LONG* rgDrawCategories, LONG clRanges) {
    if (!m_detail) {
        return E_FAIL;
    }
    const HRESULT ranges = m_detail->put_Ranges(rgRanges, clRanges);
    const HRESULT categories = m_detail->put_ZoomProperty(0, rgDrawCategories, clRanges);
    if (ranges != S_OK && categories != S_OK) {
        return S_FALSE;
    }
    RefreshLayer();
    return S_OK;
}

HRESULT CRVView::get_Ranges(double** rgRanges, LONG** rgDrawCategories, LONG* pclRanges) {
    if (rgRanges == nullptr || rgDrawCategories == nullptr || pclRanges == nullptr) {
        return E_INVALIDARG;
    }
    if (!m_detail) {
        return E_FAIL;
    }
    m_detail->get_ZoomProperty(0, rgDrawCategories, pclRanges);
    m_detail->get_Ranges(rgRanges, pclRanges);
    return S_OK;
}

// Reports the category in use and the limits of the range around the current scale. If the detail
// object delivers no boundaries, the two limits keep the values the caller put there; without
// navigation the scale counts as 0.
HRESULT CRVView::get_CurrentCategoryAndScale(double* pdMaxRange, double* pdMinRange,
                                             LONG* plCategory) {
    if (pdMaxRange == nullptr || pdMinRange == nullptr || plCategory == nullptr) {
        return E_INVALIDARG;
    }
    return com::Guarded(kViewSource, [&] {
        *plCategory = CurrentCategory();
        double scale = 0;
        if (ComPtr<INavigate> navigate = Navigate()) {
            navigate->get_Scale(&scale);
        }
        double* boundaries = nullptr;
        LONG count = 0;
        if (m_detail && SUCCEEDED(m_detail->get_Ranges(&boundaries, &count)) && boundaries) {
            const std::vector<double> values(boundaries, boundaries + count);
            // The boundaries belong to this method after the call, so they are freed once copied.
            CoTaskMemFree(boundaries);
            RangeOfScale(values, scale, *pdMaxRange, *pdMinRange);
        }
        return S_OK;
    });
}

HRESULT CRVView::get_Detail(IDetail** out) {
    if (out == nullptr) {
        return E_POINTER;
    }
    *out = ComPtr<IDetail>(m_detail).Detach();
    return *out != nullptr ? S_OK : E_FAIL;
}

// The base class decides first; if it refuses the model, table, caches and path stay untouched.
// After that, everything derived from the old model is dropped, since cached images and the open
// table belong to it. A null model or an empty path leaves m_databasePath empty, and OnPaint then
// draws nothing.
HRESULT CRVView::put_LayerModel(ILayerModel* model) {
    const HRESULT hr = CLayerView::put_LayerModel(model);
    if (FAILED(hr)) {
        return hr;
    }
    return com::Guarded(kViewSource, [&] {
        m_table.Close();
        m_unrotated.Clear();
        m_rotated.Clear();
        m_dispatchModel = nullptr;
        if (model != nullptr) {
            model->QueryInterface(IID_IRVModel, m_dispatchModel.PutVoid());
            FetchRanges();
            FetchFlags();
            OwnedBstr path;
            model->get_Path(path.Out());
            ExtBSTR text(path.Get());
            m_databasePath = text.Length() > 0 ? text.ToNarrow() : "";
        } else {
            m_databasePath.clear();
        }
        return hr;
    });
}

HRESULT CRVView::OnInitPaint(LONG, LONG, RECT, ULONG* priorities, LONG* numPriorities) {
    return com::Guarded(kViewSource, [&] {
        *numPriorities = 0;
        ComPtr<INavigate> navigate = Navigate();
        double angle = 0;
        // The rotated images were made for the old angle and are dropped. This happens before the
        // visibility test, so the stored angle stays current while the layer is hidden.
        if (navigate && SUCCEEDED(navigate->get_RotationAngle(&angle)) && angle != m_rotation) {
            m_rotation = angle;
            m_rotated.Clear();
        }
        if (!CategoryShown(m_visible, CurrentCategory())) {
            return S_OK;
        }
        double scale = 0;
        // Both limits belong to the range: with 0 and 100, a scale of 100 is drawn and 100.5 is
        // not.
        if (navigate && SUCCEEDED(navigate->get_Scale(&scale)) && m_minScale <= scale &&
            scale <= m_maxScale) {
            priorities[0] = m_priority;
            *numPriorities = 1;
        }
        return S_OK;
    });
}

// The caches are keyed by path alone, so the rotated one may hold images of a single angle only,
// which OnInitPaint ensures by clearing it. The cache owns the returned image. A failed load gives
// null and is not remembered, so the file is tried again at the next request.
GdiBitmap* CRVView::TileImage(const std::string& path) {
    TileImageCache<GdiBitmap>& cache = m_rotation == 0 ? m_unrotated : m_rotated;
    if (GdiBitmap* cached = cache.Find(path)) {
        return cached;
    }
    auto image = std::make_unique<GdiBitmap>();
    ++m_imageLoads;
    const ExtBSTR name(path.c_str());
    COLORREF transparent = static_cast<COLORREF>(m_transparent);
    const bool loaded =
        m_rotation == 0 ? image->LoadFile(name, &Canvas(), transparent)
                        : image->LoadRotated(name, &Canvas(), m_rotation * 180.0 / std::numbers::pi,
                                             transparent);
    return loaded ? cache.Insert(path, std::move(image)) : nullptr;
}

HRESULT CRVView::OnPaint(LONG dc, LONG, RECT updateRect, ITransform* transform, ULONG) {
    return com::Guarded(kViewSource, [&] {
        if (transform == nullptr) {
            return E_ABORT;
        }
        ExtBSTR folder;
        if (ComPtr<IRVModel> model = RasterModel()) {
            OwnedBstr path;
            model->get_RasterImagePath(path.Out());
            folder = ExtBSTR(path.Get());
        }
        // The database is open only while it is painted: a map folder may hold more raster
        // layers than the process may open files. One that cannot be opened leaves the layer
        // empty; nothing is reported.
        if (m_databasePath.empty() || !m_table.Open(m_databasePath, 0)) {
            return S_OK;
        }
        // The destructor closes the table on each way out of the block, including an exception
        // from PaintTiles. It is declared after the successful Open, so it lives only while there
        // is something to close.
        struct Closing {
            GeoTable& table;
            ~Closing() { table.Close(); }
        } closing{m_table};
        HDC target = FromI4<HDC>(dc);
        return PaintTiles(m_table, CurrentCategory(), updateRect, *transform, m_rotation, folder,
                          [&](const std::string& path, int x, int y, int width, int height) {
                              GdiBitmap* image = TileImage(path);
                              // False tells PaintTiles that the tile was not drawn, here because
                              // its image could not be loaded.
                              return image != nullptr &&
                                     image->DrawTransparent(target, x, y, width, height,
                                                            static_cast<COLORREF>(m_transparent));
                          });
    });
}

// Defaults are passed along with each read, and the values go through the setters, so the same
// range checks and cache clearing apply as for a caller.
void CRVView::LoadProperties() {
    CLayerView::LoadProperties();
    if (ComPtr<IRVModel> model = RasterModel()) {
        ExtBSTR path(ExtPath::GetProcessDirectory());
        ReadString(ExtBSTR(u"RasterImagePath"), path);
        model->put_RasterImagePath(path.Get());
    }
    put_RasterImageScale(ReadDouble(ExtBSTR(u"MaxScale"), 100.0),
                         ReadDouble(ExtBSTR(u"MinScale"), 0.0));
    put_Priority(static_cast<ULONG>(
        ReadLong(ExtBSTR(u"DrawPriority"), static_cast<int32_t>(kDefaultRasterPriority))));
    // The default is a grey with all three channels at 217, so the byte order of the colour makes
    // no difference.
    put_TransparentColor(ReadLong(ExtBSTR(u"ColorTransparency"), 0xD9D9D9));
    std::vector<double> ranges(std::begin(kDefaultRanges), std::end(kDefaultRanges));
    std::vector<LONG> categories(ranges.size());
    for (size_t i = 0; i < categories.size(); ++i) {
        categories[i] = static_cast<LONG>(i + 1);
    }
    // The default ranges, numbered with categories from 1, are set before LoadObject so that saved
    // ranges replace them. The other order would overwrite what was loaded.
    put_Ranges(ranges.data(), categories.data(), static_cast<LONG>(ranges.size()));
    LoadObject(ExtBSTR(kRangesPrefix), m_detail.Get());
    ExtBSTR text;
    ReadString(ExtBSTR(kVisibilityKey), text);
    LONG count = 0;
    if (m_detail) {
        // Asked only after loading, because the number of flags must match the ranges now in
        // force.
        m_detail->get_NumRanges(&count);
    }
    const std::vector<bool> flags = ParseCategoryVisibility(text, count);
    std::vector<VARIANT_BOOL> values(flags.size());
    for (size_t i = 0; i < flags.size(); ++i) {
        values[i] = flags[i] ? VARIANT_TRUE : VARIANT_FALSE;
    }
    put_CategoryVisible(values.data(), static_cast<LONG>(values.size()));
}

HRESULT CRVView::PropertyBagInitNew() {
    // The typed null selects the InitNew that takes an IStorage pointer.
    return CLayerView::InitNew(static_cast<IStorage*>(nullptr));
}

void CRVView::SaveProperties() {
    CLayerView::SaveProperties();
    ExtBSTR path;
    if (ComPtr<IRVModel> model = RasterModel()) {
        OwnedBstr text;
        model->get_RasterImagePath(text.Out());
        path = ExtBSTR(text.Get());
    }
    WriteString(ExtBSTR(u"RasterImagePath"), path);
    WriteDouble(ExtBSTR(u"MaxScale"), m_maxScale);
    WriteDouble(ExtBSTR(u"MinScale"), m_minScale);
    WriteString(ExtBSTR(kVisibilityKey), FormatCategoryVisibility(m_visible));
    WriteULong(ExtBSTR(u"DrawPriority"), m_priority);
    WriteLong(ExtBSTR(u"ColorTransparency"), m_transparent);
    // The detail object writes its zoom property 1 under the same key as the flags: it gets
    // the flags first, so that visibility survives a save and load.
    if (m_detail) {
        LONG* values = nullptr;
        LONG count = 0;
        // Only the count is needed from this call; the returned array is freed at once.
        if (SUCCEEDED(m_detail->get_ZoomProperty(1, &values, &count)) && values != nullptr) {
            CoTaskMemFree(values);
            std::vector<LONG> flags(m_visible.begin(), m_visible.end());
            // The flags are fitted to the detail object's count, with added entries visible:
            // {true, false} and a count of 4 give {1, 0, 1, 1}, and surplus flags are cut off.
            flags.resize(static_cast<size_t>(count), 1);
            m_detail->put_ZoomProperty(1, flags.data(), count);
        }
    }
    SaveObject(ExtBSTR(kRangesPrefix), m_detail.Get());
}

} // namespace rasterviewer
