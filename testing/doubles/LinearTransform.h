#pragma once
// A transform with a fixed scale and origin, so that pixel and map-unit cases of a test are
// exact: pixel x = (map x - originX) / unitsPerPixel, pixel y = (originY - map y) /
// unitsPerPixel (pixels grow downward), and the reverse. Only Trans between cfMERCATOR and
// cfPIXEL works; the other methods answer E_NOTIMPL. transCalls counts the converted points.

#include "interfaces/map/MapInterfaces.h"
#include "platform/com/ComObject.h"
#include "testing/doubles/FakeNotUsed.h"

#include <algorithm>
#include <cstdint>

namespace testing_fakes {

class LinearTransform : public ComObject<LinearTransform, ITransform> {
public:
    int32_t originX = 0;
    int32_t originY = 0;
    int32_t unitsPerPixel = 1;
    int32_t transCalls = 0;

    CARTAVION_FAKE_NOT_USED(get_LogicalRect(RECT*))
    CARTAVION_FAKE_NOT_USED(put_LogicalRect(RECT, ENavigateFlags))
    CARTAVION_FAKE_NOT_USED(get_PixelRect(RECT*))
    CARTAVION_FAKE_NOT_USED(put_PixelRect(RECT, ENavigateFlags))
    CARTAVION_FAKE_NOT_USED(get_RotationAngle(double*))
    CARTAVION_FAKE_NOT_USED(put_RotationAngle(double, ENavigateFlags))
    CARTAVION_FAKE_NOT_USED(ShrinkTrans(ECoordFormat, ECoordFormat, POINT*, LONG*))

    HRESULT Trans(ECoordFormat from, ECoordFormat to, POINT* points, LONG count) override {
        if (points == nullptr && count > 0) {
            return E_POINTER;
        }
        for (LONG i = 0; i < count; ++i) {
            POINT& p = points[i];
            // Computed in 64 bits and kept to the coordinate range, as the map's transform
            // keeps points at the ends of the range.
            const int64_t x = p.x;
            const int64_t y = p.y;
            if (from == cfMERCATOR && to == cfPIXEL) {
                p = {Kept((x - originX) / unitsPerPixel), Kept((originY - y) / unitsPerPixel)};
            } else if (from == cfPIXEL && to == cfMERCATOR) {
                p = {Kept(originX + x * unitsPerPixel), Kept(originY - y * unitsPerPixel)};
            } else {
                return E_NOTIMPL;
            }
            ++transCalls;
        }
        return S_OK;
    }

private:
    static LONG Kept(int64_t v) {
        return static_cast<LONG>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
    }
};

} // namespace testing_fakes
