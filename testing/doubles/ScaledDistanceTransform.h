#pragma once
// A transform whose only working member is Distance: the straight-line distance of two map
// points times a fixed scale, so that a search's distances are exact in a test. The other
// members answer E_NOTIMPL. Register it under CLSID_Transform with ClassRegistration where
// the code under test creates its own transform.

#include "interfaces/map/TransformInterfaces.h"
#include "platform/com/ComObject.h"
#include "testing/doubles/FakeNotUsed.h"

#include <cmath>

namespace testing_fakes {

class ScaledDistanceTransform : public ComObject<ScaledDistanceTransform, ITransform2> {
public:
    static inline double scale = 1.0; // metres per map unit, shared by every instance

    CARTAVION_FAKE_NOT_USED(get_LogicalRect(RECT*))
    CARTAVION_FAKE_NOT_USED(put_LogicalRect(RECT, ENavigateFlags))
    CARTAVION_FAKE_NOT_USED(get_PixelRect(RECT*))
    CARTAVION_FAKE_NOT_USED(put_PixelRect(RECT, ENavigateFlags))
    CARTAVION_FAKE_NOT_USED(get_RotationAngle(double*))
    CARTAVION_FAKE_NOT_USED(put_RotationAngle(double, ENavigateFlags))
    CARTAVION_FAKE_NOT_USED(Trans(ECoordFormat, ECoordFormat, POINT*, LONG))
    CARTAVION_FAKE_NOT_USED(ShrinkTrans(ECoordFormat, ECoordFormat, POINT*, LONG*))

    HRESULT Distance(POINT first, POINT second, double* metres) override {
        if (metres == nullptr) {
            return E_POINTER;
        }
        const double dx = static_cast<double>(first.x) - second.x;
        const double dy = static_cast<double>(first.y) - second.y;
        *metres = std::sqrt(dx * dx + dy * dy) * scale;
        return S_OK;
    }

    static HRESULT Create(IUnknown* outer, REFIID riid, void** object) {
        if (outer != nullptr) {
            return CLASS_E_NOAGGREGATION;
        }
        return MakeComObject<ScaledDistanceTransform>()->QueryInterface(riid, object);
    }
};

} // namespace testing_fakes
