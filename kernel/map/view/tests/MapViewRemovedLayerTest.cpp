// A layer view removed from the map view takes what it drew with it: the sample map's water
// view (a polyline view of the "Water.ply" layer) colours the lake, and once the application
// removes it from the view, the lake is drawn no more.

#include "interfaces/map/PolylineViewInterfaces.h"
#include "kernel/rendering/engines/GraphicEngineManager.h"
#include "platform/base/CaseFold.h"
#include "platform/com/Memory.h"
#include "testing/MapControlTestSupport.h"

#include <algorithm>
#include <climits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace controltest {
namespace {

class MapViewRemovedLayerTest : public MapControlTest {
protected:
    ComPtr<IMapViewManager> Manager() {
        ComPtr<IMapViewManager> manager;
        EXPECT_EQ(m_control->QueryInterface(IID_IMapViewManager, manager.PutVoid()), S_OK);
        return manager;
    }
    // The view's polyline view whose model is named like the layer ("Water").
    ComPtr<ILayerView> PolylineViewOf(const std::u16string& layer) {
        ComPtr<IEnumUnknown> views;
        EXPECT_EQ(Manager()->EnumLayerViews(views.ReleaseAndGetAddressOf()), S_OK);
        IUnknown* item = nullptr;
        while (views != nullptr && views->Next(1, &item, nullptr) == S_OK) {
            ComPtr<IUnknown> held;
            held.Attach(item);
            ComPtr<IPolylineView> polyline;
            ComPtr<ILayerViewManager> linked;
            ComPtr<ILayerModel> model;
            BSTR name = nullptr;
            if (FAILED(held->QueryInterface(IID_IPolylineView, polyline.PutVoid())) ||
                FAILED(held->QueryInterface(IID_ILayerViewManager, linked.PutVoid())) ||
                FAILED(linked->get_LayerModel(model.ReleaseAndGetAddressOf())) || !model ||
                FAILED(model->get_Name(&name))) {
                continue;
            }
            const std::u16string text = name != nullptr ? name : u"";
            SysFreeString(name);
            if (platform::base::FoldCase(text).find(platform::base::FoldCase(layer)) !=
                std::u16string::npos) {
                ComPtr<ILayerView> view;
                held->QueryInterface(IID_ILayerView, view.PutVoid());
                return view;
            }
        }
        return {};
    }
    // The fill colour of the polyline view's first colour entry (a water view has one: its
    // areas' colour).
    static std::optional<COLORREF> BrushOf(ILayerView& view) {
        ComPtr<IPolylineView> polyline;
        if (FAILED(view.QueryInterface(IID_IPolylineView, polyline.PutVoid()))) {
            return std::nullopt;
        }
        uint8_t* types = nullptr;
        ULONG* pens = nullptr;
        ULONG* brushes = nullptr;
        LONG count = 0;
        if (FAILED(polyline->get_ColorEntries(&types, &pens, &brushes, &count))) {
            return std::nullopt;
        }
        std::optional<COLORREF> brush;
        if (count > 0) {
            brush = static_cast<COLORREF>(brushes[0]);
        }
        CoTaskMemFree(types);
        CoTaskMemFree(pens);
        CoTaskMemFree(brushes);
        return brush;
    }
    // The window pixels around the point of the sample map's grid (within 2 pixels).
    std::vector<COLORREF> PixelsAround(std::pair<int32_t, int32_t> grid) {
        POINT map{grid.first, grid.second};
        POINT pixel{};
        Control().ViewRenderer().Renderer().GetGraphicEngineManager()->TransformPoints(&map, &pixel,
                                                                                       1);
        RECT client{};
        GetClientRect(m_window, &client);
        // The engines count pixel rows upwards from the drawing's bottom.
        const LONG x = pixel.x;
        const LONG y = client.bottom - 1 - pixel.y;
        std::vector<COLORREF> pixels;
        HDC dc = GetDC(m_window);
        for (LONG dy = -2; dy <= 2; ++dy) {
            for (LONG dx = -2; dx <= 2; ++dx) {
                pixels.push_back(GetPixel(dc, x + dx, y + dy));
            }
        }
        ReleaseDC(m_window, dc);
        return pixels;
    }
};

// A point inside the lake "Müggelsee" (nodes L, N, P and O of the sketch): in its middle
// column, a fifth of its height above its south shore, below its name.
std::pair<int32_t, int32_t> InTheLake() {
    int32_t left = INT32_MAX;
    int32_t right = INT32_MIN;
    int32_t south = INT32_MAX;
    int32_t north = INT32_MIN;
    for (const char node : {'L', 'N', 'P', 'O'}) {
        const auto [x, y] = mapfixture::SampleMapNodePosition(node);
        left = std::min(left, x);
        right = std::max(right, x);
        south = std::min(south, y);
        north = std::max(north, y);
    }
    return {(left + right) / 2, south + ((north - south) / 5)};
}

TEST_F(MapViewRemovedLayerTest, ARemovedWaterViewsLakeIsDrawnNoMore) {
    Create();
    PaintNow();
    const ComPtr<ILayerView> water = PolylineViewOf(u"Water");
    ASSERT_TRUE(water) << "the sample map's water layer has a polyline view";
    const std::optional<COLORREF> brush = BrushOf(*water);
    ASSERT_TRUE(brush.has_value());

    const std::vector<COLORREF> before = PixelsAround(InTheLake());
    EXPECT_EQ(std::count(before.begin(), before.end(), *brush), 25)
        << "the lake in the water view's colour";

    const auto references = [&water] {
        water->AddRef();
        return water->Release();
    };
    ASSERT_EQ(Manager()->RemoveLayerView(water.Get()), S_OK);
    PaintNow();
    // The lake's place shows the ground, as a corner of the window far from the map's data.
    HDC dc = GetDC(m_window);
    const COLORREF ground = GetPixel(dc, 20, 20);
    ReleaseDC(m_window, dc);
    const std::vector<COLORREF> after = PixelsAround(InTheLake());
    EXPECT_EQ(std::count(after.begin(), after.end(), ground), 25) << "no lake any more";
    // A caller that removes a view from the map view by itself also takes it out of its layer
    // model and off the map view it was drawn in, as the map model does when it drops a view.
    ComPtr<ILayerViewManager> linked;
    ComPtr<ILayerModel> model;
    ComPtr<ILayerModelManager> views;
    ASSERT_EQ(water->QueryInterface(IID_ILayerViewManager, linked.PutVoid()), S_OK);
    ASSERT_EQ(linked->get_LayerModel(model.ReleaseAndGetAddressOf()), S_OK);
    ASSERT_EQ(model->QueryInterface(IID_ILayerModelManager, views.PutVoid()), S_OK);
    EXPECT_EQ(views->RemoveLayerView(water.Get()), S_OK);
    EXPECT_EQ(water->put_MapView(nullptr), S_OK);
    // Neither the map view nor the control's layers hold the removed view any more.
    linked = nullptr;
    EXPECT_EQ(references(), 1U) << "only the application holds the removed view";
}

// Inserted again, the view draws its lake again: the removal's hiding of its areas lasts only as
// long as the view is out of the map view.
TEST_F(MapViewRemovedLayerTest, AWaterViewInsertedAgainDrawsItsLakeAgain) {
    Create();
    PaintNow();
    const ComPtr<ILayerView> water = PolylineViewOf(u"Water");
    ASSERT_TRUE(water);
    const std::optional<COLORREF> brush = BrushOf(*water);
    ASSERT_TRUE(brush.has_value());
    ASSERT_EQ(Manager()->RemoveLayerView(water.Get()), S_OK);
    PaintNow();
    const std::vector<COLORREF> removed = PixelsAround(InTheLake());
    EXPECT_EQ(std::count(removed.begin(), removed.end(), *brush), 0) << "no lake while removed";

    ASSERT_EQ(Manager()->InsertLayerView(water.Get()), S_OK);
    PaintNow();
    const std::vector<COLORREF> back = PixelsAround(InTheLake());
    EXPECT_EQ(std::count(back.begin(), back.end(), *brush), 25) << "the lake again";
}

} // namespace
} // namespace controltest
