#pragma once
// The map view of the map editor view's painting and object tests and its paint benchmark.

#include "interfaces/map/QuickInfoInterfaces.h"
#include "testing/doubles/FakeMapView.h"
#include "testing/doubles/LinearTransform.h"

#include <string>
#include <utility>
#include <vector>

namespace meviewtest {

// A map view that paints: 5 map units per pixel with map (0, 1000) at pixel (0, 0), a settable
// scale, and a break after `breakAfter` rows (never when negative). With `showsQuickInfo` it
// shows quick info and records the texts the views insert.
class PaintMapView : public testing_fakes::FakeMapView, public IQuickInfo {
public:
    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        if (riid == IID_IQuickInfo && showsQuickInfo) {
            *ppv = static_cast<IQuickInfo*>(this);
            AddRef();
            return S_OK;
        }
        return FakeMapView::QueryInterface(riid, ppv);
    }
    ULONG AddRef() override { return FakeMapView::AddRef(); }
    ULONG Release() override { return FakeMapView::Release(); }
    HRESULT InsertQuickInfo(POINT point, BSTR info) override {
        quickInfos.emplace_back(point, info != nullptr ? std::u16string(info) : std::u16string());
        return S_OK;
    }
    HRESULT get_QuickInfoElapseTime(LONG* value) override {
        *value = 0;
        return S_OK;
    }
    HRESULT put_QuickInfoElapseTime(LONG) override { return S_OK; }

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
    HRESULT get_State(EMapState state, char* out) override {
        *out = state == msSHOWQUICKINFO && showsQuickInfo ? 1 : 0;
        return S_OK;
    }

    ComPtr<testing_fakes::LinearTransform> transform =
        MakeComObject<testing_fakes::LinearTransform>();
    double scale = 1000.0;
    int breakAfter = -1;
    int breaks = 0;
    bool showsQuickInfo = false;
    std::vector<std::pair<POINT, std::u16string>> quickInfos;
};

} // namespace meviewtest
