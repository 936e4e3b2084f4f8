#pragma once
// The raster viewer's interfaces and class identifiers: the raster layer's model (which also
// converts a raster list into a raster database), its view settings and its scripting interface.

#include "interfaces/map/MapInterfaces.h"
#include "platform/com/ComObject.h"
#include "platform/com/Dispatch.h"

inline constexpr CLSID CLSID_RVModel = MakeGuid("C338E0C0-B844-4DB6-B6F2-734327C6BDA0");
inline constexpr CLSID CLSID_RVView = MakeGuid("28FAB3B1-2F60-4E37-956D-217D8DF74C8F");
inline constexpr CLSID CLSID_RVPresenter = MakeGuid("0608A021-C8C2-4E31-AE17-C93936DCDCB4");
inline constexpr CLSID CLSID_RasterViewPropertyPage =
    MakeGuid("793C5A15-8C5B-474D-B325-23907B61B3CD");
inline constexpr CLSID CLSID_RasterViewPropertyPage2 =
    MakeGuid("2B7F8407-368D-47FF-8C3D-ABD7EB31A287");
inline constexpr IID IID_IRVModel = MakeGuid("A05A5E29-2491-4AC0-B0CC-042CDACFB68F");
inline constexpr IID IID_IRVView = MakeGuid("25566831-4854-4DD4-BB85-65DF3B82B625");
inline constexpr IID IID_IRVPresenter = MakeGuid("4231ECE0-69B1-4C41-9E98-80E13B2C499F");
inline constexpr IID IID_IRVDispatch = MakeGuid("1F4C5672-B11F-485E-856E-30DF3849AF6D");

// The raster model: converts a raster list into a raster database and keeps the folder of
// the raster images.
class IRVModel : public IUnknown {
public:
    static constexpr const IID& kIid = IID_IRVModel;
    using Base = IUnknown;

    // S_OK; E_INVALIDARG for cfPIXEL, an empty destination or source, or a source that cannot
    // be opened; E_FAIL for a wrong line or when the database cannot be written whole. The
    // error log tells why.
    virtual HRESULT CreateRasterViewDBFile(BSTR srcASCIIFile, BSTR destBinaryDBFile,
                                           ECoordFormat cf) = 0;
    // The whole error log, as a new BSTR the caller frees; the log is kept.
    virtual HRESULT GetErrorlog(BSTR* pErrorlog) = 0;
    // S_FALSE when equal (case-sensitive).
    virtual HRESULT put_RasterImagePath(BSTR newVal) = 0;
    virtual HRESULT get_RasterImagePath(BSTR* pVal) = 0;

protected:
    ~IRVModel() = default;
};

// The raster layer view's settings: scales, category visibility, transparent colour,
// priority and scale ranges. Setters answer S_FALSE when nothing changes and repaint the
// layer when something does.
class IRVView : public IUnknown {
public:
    static constexpr const IID& kIid = IID_IRVView;
    using Base = IUnknown;

    // E_INVALIDARG for a negative scale or a minimum above the maximum.
    virtual HRESULT put_RasterImageScale(double dMaxScale, double dMinScale) = 0;
    virtual HRESULT get_RasterImageScale(double* pdMaxScale, double* pdMinScale) = 0;
    // 16-bit booleans; E_INVALIDARG for a negative count or a null array with a positive one.
    virtual HRESULT put_CategoryVisible(VARIANT_BOOL* newVal, LONG clRanges) = 0;
    // A new task-allocator array (-1 true, 0 false) the caller frees.
    virtual HRESULT get_CategoryVisible(VARIANT_BOOL** pVal, LONG* pclRanges) = 0;
    virtual HRESULT put_TransparentColor(LONG clrTransparent) = 0;
    virtual HRESULT get_TransparentColor(LONG* pclrTransparent) = 0;
    virtual HRESULT put_Priority(ULONG newVal) = 0;
    virtual HRESULT get_Priority(ULONG* pVal) = 0;
    virtual HRESULT put_Ranges(double* rgRanges, LONG* rgDrawCategories, LONG clRanges) = 0;
    // Task-allocator arrays the caller frees.
    virtual HRESULT get_Ranges(double** rgRanges, LONG** rgDrawCategories, LONG* pclRanges) = 0;
    virtual HRESULT get_CurrentCategoryAndScale(double* pdMaxRange, double* pdMinRange,
                                                LONG* plCategory) = 0;

protected:
    ~IRVView() = default;
};

// The raster view's scripting interface: each member forwards to IRVView or to the layer
// model's IRVModel (DISPIDs 1 to 15 in declaration order of the members). Before a layer
// model is attached every member answers E_PENDING.
class IRVDispatch : public IDispatch {
public:
    static constexpr const IID& kIid = IID_IRVDispatch;
    using Base = IDispatch;

    virtual HRESULT get_priority(LONG* pVal) = 0;                            // 1
    virtual HRESULT put_priority(LONG newVal) = 0;                           // 1
    virtual HRESULT get_TransparentImageColor(LONG* pVal) = 0;               // 2
    virtual HRESULT put_TransparentImageColor(LONG newVal) = 0;              // 2
    virtual HRESULT get_MaxRasterImageScale(double* pVal) = 0;               // 3
    virtual HRESULT put_MaxRasterImageScale(double newVal) = 0;              // 3
    virtual HRESULT get_MinRasterImageScale(double* pVal) = 0;               // 4
    virtual HRESULT put_MinRasterImageScale(double newVal) = 0;              // 4
    virtual HRESULT get_numRanges(LONG* pVal) = 0;                           // 5
    virtual HRESULT put_numRanges(LONG newVal) = 0;                          // 5
    virtual HRESULT get_ScaleRange(double* pdRange, LONG pos) = 0;           // 6
    virtual HRESULT put_ScaleRange(double dRange, LONG pos) = 0;             // 7
    virtual HRESULT get_DrawCategory(LONG* plDrawCategory, LONG pos) = 0;    // 8
    virtual HRESULT put_DrawCategory(LONG lDrawCategory, LONG pos) = 0;      // 9
    virtual HRESULT get_CategoryVisible(VARIANT_BOOL* newVal, LONG pos) = 0; // 10
    virtual HRESULT put_CategoryVisible(VARIANT_BOOL newVal, LONG pos) = 0;  // 11
    virtual HRESULT get_CurrentCategoryAndScale(double* pdMaxRange, double* pdMinRange,
                                                LONG* plCategory) = 0;                // 12
    virtual HRESULT get_RasterImagePath(BSTR* pVal) = 0;                              // 13
    virtual HRESULT put_RasterImagePath(BSTR newVal) = 0;                             // 13
    virtual HRESULT CreateRasterViewDBFile(BSTR src, BSTR dest, ECoordFormat cf) = 0; // 14
    virtual HRESULT GetErrorlog(BSTR* pErrorlog) = 0;                                 // 15

protected:
    ~IRVDispatch() = default;
};
