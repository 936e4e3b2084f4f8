#pragma once
// A transform for raster list conversions: a planar grid (Gauss-Krueger, UTM, ...) whose
// points map to Mercator as mercator = (grid - origin) / 2, Mercator to Mercator unchanged.
// Only Trans towards cfMERCATOR works; the other methods answer E_NOTIMPL. lastFormat keeps
// the source format of the last call. Register it under CLSID_Transform where the code under
// test creates its own transform.
#include "interfaces/map/MapInterfaces.h"
#include "platform/com/ComObject.h"
#include "testing/doubles/FakeNotUsed.h"

namespace testing_fakes {

class GridTransform : public ComObject<GridTransform, ITransform> {
public:
    static constexpr int32_t kOriginX = 3000000;
    static constexpr int32_t kOriginY = 5000000;
    static inline ECoordFormat lastFormat = cfMERCATOR; // shared by every instance

    static HRESULT Create(IUnknown* outer, REFIID riid, void** ppv) noexcept {
        return CreateComInstance<GridTransform>(outer, riid, ppv);
    }

    CARTAVION_FAKE_NOT_USED(get_LogicalRect(RECT*))
    CARTAVION_FAKE_NOT_USED(put_LogicalRect(RECT, ENavigateFlags))
    CARTAVION_FAKE_NOT_USED(get_PixelRect(RECT*))
    CARTAVION_FAKE_NOT_USED(put_PixelRect(RECT, ENavigateFlags))
    CARTAVION_FAKE_NOT_USED(get_RotationAngle(double*))
    CARTAVION_FAKE_NOT_USED(put_RotationAngle(double, ENavigateFlags))
    CARTAVION_FAKE_NOT_USED(ShrinkTrans(ECoordFormat, ECoordFormat, POINT*, LONG*))
    HRESULT Trans(ECoordFormat from, ECoordFormat to, POINT* points, LONG count) override {
        if (to != cfMERCATOR) {
            return E_NOTIMPL;
        }
        lastFormat = from;
        if (from == cfMERCATOR) {
            return S_OK;
        }
        for (LONG i = 0; i < count; ++i) {
            points[i] = {(points[i].x - kOriginX) / 2, (points[i].y - kOriginY) / 2};
        }
        return S_OK;
    }
};

} // namespace testing_fakes
