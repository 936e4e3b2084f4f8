#pragma once
// The map view of the map editor view's painting and object tests and its paint benchmark.

#include "testing/FakeMapView.h"
#include "testing/LinearTransform.h"

namespace meviewtest {

// A map view that paints: 5 map units per pixel with map (0, 1000) at pixel (0, 0), a settable
// scale, and a break after `breakAfter` rows (never when negative).
class PaintMapView : public testing_fakes::FakeMapView {
public:
    PaintMapView() {
        transform->unitsPerPixel = 5;
        transform->originY = 1000;
    }
    HRESULT get_Transform(ITransform** out) override {
        *out = ComPtr<ITransform>(transform).Detach();
        return S_OK;
    }
    HRESULT get_Scale(double* out) override {
        *out = scale;
        return S_OK;
    }
    HRESULT get_MessageBreak() override {
        return breakAfter >= 0 && breaks++ >= breakAfter ? S_FALSE : S_OK;
    }
    HRESULT get_State(EMapState, char* out) override {
        *out = 0;
        return S_OK;
    }

    ComPtr<testing_fakes::LinearTransform> transform =
        MakeComObject<testing_fakes::LinearTransform>();
    double scale = 1000.0;
    int breakAfter = -1;
    int breaks = 0;
};

} // namespace meviewtest
