#pragma once
// CRVView, the raster layer view: one per map view and raster database. It opens the
// database of its layer model read-only while it paints (and closes it again, so that a map
// of thousands of raster layers holds no file open between paints), shows the layer at the scales
// between its minimum and maximum when the current range's draw category is visible, and paints the
// tiles of that category which meet the area to paint, each image loaded from the model's raster
// image folder and kept in one of two caches (unrotated and rotated, 50 images each).
//
// The scale ranges and the draw category of each range are the detail object's (the
// kernel's Detail, created by class; without it the view cannot be made). Settings are the
// layer view base's plus "RasterImagePath", "MaxScale", "MinScale", "DrawPriority",
// "ColorTransparency" and the detail object under "RasterImageRanges", whose zoom property 1
// carries the visibility flags. Every InitNew route (storage, stream and property bag) loads
// them from the layer model's settings file (the database path with ".ini").
//
// The layer icon (ILayerBitmap) is the module's bitmap resource 207, a new bitmap on every call
// that the caller deletes; a module without it gives a null handle, still S_OK.
//
// Apartment-threaded: its methods and the paint steps run on one thread; nothing locks.

#include "common/draw/GdiBitmap.h"
#include "interfaces/map/LayerViewExtras.h"
#include "interfaces/rasterviewer/RasterViewerInterfaces.h"
#include "kernel/layers/LayerView.h"
#include "platform/com/ErrorInfo.h"
#include "platform/com/PropertyPage.h"
#include "rasterviewer/storage/GeoTable.h"
#include "rasterviewer/view/RasterViewCore.h"

#include <string>
#include <vector>

namespace rasterviewer {

class CRVView : public CLayerView,
                public IRVView,
                public IRVDispatch,
                public ISpecifyPropertyPages,
                public ISupportErrorInfo,
                public ILayerBitmap {
public:
    CRVView();
    ~CRVView() override;

    // E_FAIL when the detail object cannot be created.
    static HRESULT Create(IUnknown* outer, REFIID riid, void** ppv) noexcept;

    HRESULT QueryInterface(REFIID riid, void** ppv) override;
    ULONG AddRef() override { return CLayerView::AddRef(); }
    ULONG Release() override { return CLayerView::Release(); }

    // IRVView
    HRESULT put_RasterImageScale(double dMaxScale, double dMinScale) override;
    HRESULT get_RasterImageScale(double* pdMaxScale, double* pdMinScale) override;
    HRESULT put_CategoryVisible(VARIANT_BOOL* newVal, LONG clRanges) override;
    HRESULT get_CategoryVisible(VARIANT_BOOL** pVal, LONG* pclRanges) override;
    HRESULT put_TransparentColor(LONG clrTransparent) override;
    HRESULT get_TransparentColor(LONG* pclrTransparent) override;
    HRESULT put_Priority(ULONG newVal) override;
    using CLayerView::get_Priority;
    HRESULT get_Priority(ULONG* pVal) override;
    HRESULT put_Ranges(double* rgRanges, LONG* rgDrawCategories, LONG clRanges) override;
    HRESULT get_Ranges(double** rgRanges, LONG** rgDrawCategories, LONG* pclRanges) override;
    HRESULT get_CurrentCategoryAndScale(double* pdMaxRange, double* pdMinRange,
                                        LONG* plCategory) override;
    HRESULT InterfaceSupportsErrorInfo(REFIID riid) override;
    // ILayerBitmap
    HRESULT get_Bitmap(ULONG* hBitmap) override;

    // IDispatch of IRVDispatch: names and ids from the member table, no type information.
    HRESULT GetTypeInfoCount(UINT* pctinfo) override;
    HRESULT GetTypeInfo(UINT iTInfo, LCID lcid, ITypeInfo** ppTInfo) override;
    HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* rgszNames, UINT cNames, LCID lcid,
                          DISPID* rgDispId) override;
    HRESULT Invoke(DISPID dispIdMember, REFIID riid, LCID lcid, WORD wFlags,
                   DISPPARAMS* pDispParams, VARIANT* pVarResult, EXCEPINFO* pExcepInfo,
                   UINT* puArgErr) override;
    // IRVDispatch. The arrays it passes on are the ones it fetched last; a position outside
    // them, or a count larger than them, answers E_INVALIDARG.
    HRESULT get_priority(LONG* pVal) override;
    HRESULT put_priority(LONG newVal) override;
    HRESULT get_TransparentImageColor(LONG* pVal) override;
    HRESULT put_TransparentImageColor(LONG newVal) override;
    HRESULT get_MaxRasterImageScale(double* pVal) override;
    HRESULT put_MaxRasterImageScale(double newVal) override;
    HRESULT get_MinRasterImageScale(double* pVal) override;
    HRESULT put_MinRasterImageScale(double newVal) override;
    HRESULT get_numRanges(LONG* pVal) override;
    HRESULT put_numRanges(LONG newVal) override;
    HRESULT get_ScaleRange(double* pdRange, LONG pos) override;
    HRESULT put_ScaleRange(double dRange, LONG pos) override;
    HRESULT get_DrawCategory(LONG* plDrawCategory, LONG pos) override;
    HRESULT put_DrawCategory(LONG lDrawCategory, LONG pos) override;
    using IRVView::get_CategoryVisible;
    using IRVView::put_CategoryVisible;
    HRESULT get_CategoryVisible(VARIANT_BOOL* newVal, LONG pos) override;
    HRESULT put_CategoryVisible(VARIANT_BOOL newVal, LONG pos) override;
    HRESULT get_RasterImagePath(BSTR* pVal) override;
    HRESULT put_RasterImagePath(BSTR newVal) override;
    HRESULT CreateRasterViewDBFile(BSTR src, BSTR dest, ECoordFormat cf) override;
    HRESULT GetErrorlog(BSTR* pErrorlog) override;

    // The kernel's layer view page, then the raster settings and database pages.
    HRESULT GetPages(CAUUID* pPages) override;

    // ILayerView, ILayerViewManager
    HRESULT get_Detail(IDetail** out) override;
    HRESULT put_LayerModel(ILayerModel* model) override;

    // The number of image loads so far (a cache miss each), for tests and benchmarks.
    int64_t ImageLoads() const noexcept { return m_imageLoads; }

protected:
    bool SupportsState(ELayerState) override { return false; }
    HRESULT OnInitPaint(LONG dc, LONG dcInfo, RECT updateRect, ULONG* priorities,
                        LONG* numPriorities) override;
    HRESULT OnPaint(LONG dc, LONG dcInfo, RECT updateRect, ITransform* transform,
                    ULONG priority) override;
    void SaveProperties() override;
    void LoadProperties() override;
    // The map view starts a layer view it inserts through IPersistPropertyBag::InitNew: the
    // raster layer then reads its settings from its layer model's settings file, as the other
    // InitNew routes do, since the scales, priority and image folder live there.
    HRESULT PropertyBagInitNew() override;

private:
    bool Init();
    void RefreshLayer();
    ComPtr<INavigate> Navigate() const;
    int32_t CurrentCategory() const;
    ComPtr<IRVModel> RasterModel() const;
    // The image of the path from the cache of the current angle, loaded on a miss; null when
    // it cannot be loaded (not cached, so the next paint tries again).
    GdiBitmap* TileImage(const std::string& path);

    uint32_t m_priority = kDefaultRasterPriority;
    double m_maxScale = 100.0;
    double m_minScale = 0.0;
    int32_t m_transparent = 0xFFFFFF;
    double m_rotation = 0.0;
    std::vector<bool> m_visible;
    ComPtr<IDetail> m_detail;
    // The layer model's database, open only inside OnPaint.
    std::string m_databasePath;
    GeoTable m_table;
    TileImageCache<GdiBitmap> m_unrotated;
    TileImageCache<GdiBitmap> m_rotated;
    int64_t m_imageLoads = 0;
    // The dispatch interface's view of the layer model (set while one is attached) and the
    // arrays it fetched last.
    ComPtr<IRVModel> m_dispatchModel;
    std::vector<double> m_cachedRanges;
    std::vector<LONG> m_cachedCategories;
    std::vector<VARIANT_BOOL> m_cachedFlags;
    void FetchRanges();
    void FetchFlags();
    HRESULT PutCachedRanges(LONG count);
};

} // namespace rasterviewer
