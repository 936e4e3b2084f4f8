#pragma once
// A fake map view whose navigation answers a scale and a rotation angle that a test sets,
// and whose get_Transform hands out a transform the test gives (null: E_FAIL). Everything
// else is FakeMapView's.
#include "testing/doubles/FakeMapView.h"

namespace testing_fakes {

class NavigatingMapView : public FakeMapView {
public:
    HRESULT get_Scale(double* out) override {
        *out = scale;
        return S_OK;
    }
    HRESULT get_RotationAngle(double* out) override {
        *out = rotation;
        return S_OK;
    }
    HRESULT get_Transform(ITransform** out) override {
        *out = ComPtr<ITransform>(transform).Detach();
        return *out != nullptr ? S_OK : E_FAIL;
    }

    double scale = 20.0;
    double rotation = 0.0;
    ComPtr<ITransform> transform;
};

} // namespace testing_fakes
