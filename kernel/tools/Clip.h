#pragma once
// The clip object (IClip, interfaces/map/ClipInterfaces.h): the occupied area of a view's
// drawing as a GDI region, or, once the renderer's pixel cover grid is attached through
// _IClipCvn5, that grid for rectangle and text requests, so that kernel layers and the
// renderer's labels share one coverage. Ellipses and polygons always use the region.
//
// The grid is kept alive by the clip (one counted reference) and is asked under the renderer's
// process-wide lock, so a clip used from a view's paint thread neither reaches a freed grid
// nor races the renderer. A grid that cannot answer pixel rectangles (the map-unit grid) is
// not used: the clip then works on its own region.
//
// Each construction and destruction is counted under "CClip". A fault gives E_FAIL. One
// painting thread per clip.

#include "interfaces/map/ClipInterfaces.h"
#include "platform/com/ComObject.h"
#include "platform/gdi/Gdi.h"

#include <memory>

class CCoverGrid;

inline constexpr IID IID__IClipCvn5 = MakeGuid("17266EC9-4B89-4AD0-B46C-F7634B0FA6B0");

// The map view's link between its clip and the renderer (not in the type library).
class _IClipCvn5 : public IUnknown { // NOLINT(bugprone-reserved-identifier): the interface's name
public:
    static constexpr const IID& kIid = IID__IClipCvn5;
    using Base = IUnknown;

    // Attaches the cover grid, which must be held by a std::shared_ptr (the clip keeps a
    // reference); E_INVALIDARG for null or a grid nobody holds. It cannot be detached.
    virtual HRESULT SetCoverage(CCoverGrid* grid) = 0;
    // The view's pixel rectangle; its bottom mirrors rectangles into the grid's upward axis.
    virtual HRESULT SetArea(RECT area) = 0;

protected:
    ~_IClipCvn5() = default;
};

namespace kernel {

class CClip final : public ComObject<CClip, IClip, _IClipCvn5> {
public:
    CClip();
    ~CClip();
    CClip(const CClip&) = delete;
    CClip& operator=(const CClip&) = delete;

    HRESULT Clear() noexcept override;
    HRESULT Rectangle(const RECT* rect, EClipFlags flags) noexcept override;
    HRESULT Ellipse(const RECT* rect, EClipFlags flags) noexcept override;
    HRESULT Polygon(const POINT* points, LONG count, EClipFlags flags) noexcept override;
    HRESULT text(const RECT* symbol, EClipFlags flags, RECT* textRect) noexcept override;
    HRESULT get_AdditionalSpace(LONG* pixels) noexcept override;
    HRESULT put_AdditionalSpace(LONG pixels) noexcept override;
    HRESULT get_CheckSpace(LONG* pixels) noexcept override;
    HRESULT put_CheckSpace(LONG pixels) noexcept override;

    HRESULT SetCoverage(CCoverGrid* grid) noexcept override;
    HRESULT SetArea(RECT area) noexcept override;

private:
    enum class Shape { rectangle, ellipse, polygon };
    struct ShapeArgs {
        Shape shape;
        RECT rect;
        const POINT* points;
        LONG count;
    };

    HRESULT RegionRequest(const ShapeArgs& args, int32_t flags);
    HRESULT RectangleRequest(const RECT& rect, int32_t flags);
    HRESULT ArrangeText(const RECT& symbol, RECT& textRect);
    bool UsesGrid() const;
    RECT Mirrored(const RECT& r) const;
    bool GridOccupy(const RECT& r, int32_t margin, int32_t extraMargin, bool testOnly, bool keep);

    HRGN m_region = nullptr; // owned
    int32_t m_checkSpace = 0;
    int32_t m_additionalSpace = 0;
    std::shared_ptr<CCoverGrid> m_coverage;
    RECT m_area{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
};

} // namespace kernel
