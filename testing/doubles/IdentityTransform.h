#pragma once
// The kernel's transform for the road matching tests and benchmark and for tests of the
// address search, with geodecimal positions equal to the map positions.

#include "interfaces/map/TransformInterfaces.h"
#include "platform/com/ComObject.h"
#include "testing/doubles/FakeNotUsed.h"

namespace rtg::testing {

// The kernel's transform as the adapter uses it: geodecimal is the map position itself.
class IdentityTransform : public ComObject<IdentityTransform, ITransform2> {
public:
    CARTAVION_FAKE_NOT_USED(get_LogicalRect(RECT*))
    CARTAVION_FAKE_NOT_USED(put_LogicalRect(RECT, ENavigateFlags))
    CARTAVION_FAKE_NOT_USED(get_PixelRect(RECT*))
    CARTAVION_FAKE_NOT_USED(put_PixelRect(RECT, ENavigateFlags))
    CARTAVION_FAKE_NOT_USED(get_RotationAngle(double*))
    CARTAVION_FAKE_NOT_USED(put_RotationAngle(double, ENavigateFlags))
    CARTAVION_FAKE_NOT_USED(ShrinkTrans(ECoordFormat, ECoordFormat, POINT*, LONG*))
    CARTAVION_FAKE_NOT_USED(Distance(POINT, POINT, double*))
    HRESULT Trans(ECoordFormat, ECoordFormat, POINT*, LONG) override { return S_OK; }

    static HRESULT Create(IUnknown* outer, REFIID riid, void** object) {
        if (outer != nullptr) {
            return CLASS_E_NOAGGREGATION;
        }
        return MakeComObject<IdentityTransform>()->QueryInterface(riid, object);
    }
};

} // namespace rtg::testing
