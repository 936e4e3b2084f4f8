#pragma once
// The transform object: converts points between the formats of ECoordFormat. A view sets its
// pixel rectangle and logical rectangle (and a rotation); the object is valid once both are
// set validly, and the scale is the smaller of the two ratios of pixel to logical extent.
// cfLOGICAL and cfMERCATOR are the same. Geographic formats go through the coordinate library
// the kernel binds at start-up (cfGEODECIMAL and cfGEOMINSEK ten times finer than the
// library's units).
//
// Results: invalid rectangles E_INVALIDARG; a setting equal to the current one S_FALSE; with
// navCHECK S_OK and nothing changes. Conversions touching pixels before the object is valid,
// and conversions that need the unbound coordinate library, give count 0 and E_ABORT; an
// unsupported pair E_NOTIMPL. A conversion or a distance that fails for want of the coordinate
// library also leaves the thread's error info, whose description says what is missing
// (KernelModule.h: the library's file, or its entry). ShrinkTrans to pixels drops points that fall
// on the pixel of the point before and keeps only the first and last of a run of points beyond one
// edge of the pixel rectangle; Trans never changes the count. Angle answers E_NOTIMPL. A null
// pointer argument gives E_POINTER.
//
// The object may be created aggregated. An instance belongs to the view that drives it: one
// thread at a time.

#include "interfaces/map/TransformInterfaces.h"
#include "platform/com/ComObject.h"

#include <cstdint>

namespace kernel {

class CTransform final : public ComObject<CTransform, ITransform3, _IInternTransform> {
public:
    CTransform() noexcept;
    ~CTransform() override;
    CTransform(const CTransform&) = delete;
    CTransform& operator=(const CTransform&) = delete;

    HRESULT get_LogicalRect(RECT* pVal) noexcept override;
    HRESULT put_LogicalRect(RECT newVal, ENavigateFlags navFlags) noexcept override;
    HRESULT get_PixelRect(RECT* pVal) noexcept override;
    HRESULT put_PixelRect(RECT newVal, ENavigateFlags navFlags) noexcept override;
    HRESULT get_RotationAngle(double* pVal) noexcept override;
    HRESULT put_RotationAngle(double newVal, ENavigateFlags navFlags) noexcept override;
    HRESULT Trans(ECoordFormat from, ECoordFormat to, POINT* points, LONG count) noexcept override;
    HRESULT ShrinkTrans(ECoordFormat from, ECoordFormat to, POINT* points,
                        LONG* count) noexcept override;
    HRESULT Distance(POINT first, POINT second, double* metres) noexcept override;
    HRESULT DoubleTrans(ECoordFormat from, ECoordFormat to, double* points,
                        LONG count) noexcept override;
    HRESULT DoubleShrinkTrans(ECoordFormat from, ECoordFormat to, double* points,
                              LONG* count) noexcept override;
    HRESULT Angle(POINT first, POINT second, double* angle) noexcept override;
    HRESULT get_OriginalLogicalRect(RECT* pVal) noexcept override;

    // The scale in pixels per logical unit (for the tests and the diagnostics).
    float Scale() const noexcept { return m_fScale; }

private:
    struct PointD {
        double x;
        double y;
    };
    void ComputeScale() noexcept;
    // One library pass chain from format current to target on p; the reached format in
    // current. E_NOTIMPL for an unsupported pair; throws when the library is not bound.
    HRESULT LibraryStep(ECoordFormat& current, ECoordFormat target, PointD& p) const;
    HRESULT IntegerConversion(ECoordFormat from, ECoordFormat to, POINT* points, LONG& count);
    HRESULT RealConversion(ECoordFormat from, ECoordFormat to, double* points, LONG& count);
    POINT LogicalToPixel(const POINT& p) const noexcept;
    POINT PixelToLogical(const POINT& p) const noexcept;
    void ClipToPixelRect(POINT* points, LONG& count) const noexcept;

    bool m_bValid = false;
    RECT m_pixelRect{0, 0, 100, 100};
    RECT m_logicalRect;
    double m_logicalCentreX = 0.0;
    double m_logicalCentreY = 0.0;
    float m_pixelCentreX = 50.0F;
    float m_pixelCentreY = 50.0F;
    float m_fScale = 0.0F;
    bool m_bRotated = false;
    double m_angle = 0.0;
    double m_sine = 0.0;
    double m_cosine = 1.0;
};

} // namespace kernel
