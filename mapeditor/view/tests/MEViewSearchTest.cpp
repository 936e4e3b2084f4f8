/*
 * Runs CMEView's searches and its drawing of a temporary object against a real SQLite layer. SetUp
 * opens the model, attaches map and model to the view and inserts one square, whose id the drawing
 * test uses; TearDown detaches in reverse order. One pixel is 5 map units and y runs upwards, so
 * pixel (x, y) is (5x, 1000 - 5y) on the map. ContextModel records each search context the view
 * hands it and then passes it on to the real model.
 */
#include "mapeditor/view/MEView.h"

#include "mapeditor/store/MEModel.h"
#include "platform/com/SafeArray.h"
#include "platform/gdi/Gdi.h"
#include "testing/LayerFixture.h"
#include "testing/MapObjectArray.h"
#include "testing/SelectionServerInProcess.h"
#include "testing/doubles/PaintMapView.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace {

using fixtures::MapObjectArray;
using meviewtest::PaintMapView;
using storetest::Backend;
using storetest::Layer;

// A model that notes the search contexts its view sets.
class ContextModel : public CMEModel {
public:
    struct Context {
        LONG distance;
        // Kept as a flag, so the record holds no reference to the transform.
        bool transform;
        SHORT popup;
    };
    HRESULT SetSearchContext(LONG captureDistance, ITransform* transform,
                             SHORT popupMenuVisible) override {
        contexts.push_back({captureDistance, transform != nullptr, popupMenuVisible});
        return CMEModel::SetSearchContext(captureDistance, transform, popupMenuVisible);
    }
    std::vector<Context> contexts;
};

// A view on an SQLite layer with one filled square at pixels (20, 20) to (40, 40).
class Searching : public ::testing::Test {
protected:
    void SetUp() override {
        const ado::OwnedBstr layerString(m_layer.LayerString());
        ASSERT_EQ(m_model->Open(layerString.Get(), nullptr, nullptr, 0), S_OK);
        ASSERT_EQ(m_view->put_MapView(m_map->GetUnknown()), S_OK);
        ASSERT_EQ(m_view->put_LayerModel(m_model.Get()), S_OK);
        // The id-less entries are the corners (100, 900) and (200, 800) in map units: 100 / 5 = 20
        // and (1000 - 900) / 5 = 20 give the first pixel corner, and the second comes to (40, 40).
        MapObjectArray square({{19, fsSQUARE},
                               {21, 2},
                               {{}, 100},
                               {{}, 900},
                               {{}, 200},
                               {{}, 800},
                               {6, flSOLID},
                               {3, 0x0000FF},
                               {11, 0}});
        ASSERT_EQ(m_model->InsertGeoDataToDB(square.Get(), &m_id, rtNO), S_OK);
    }
    void TearDown() override {
        EXPECT_EQ(m_view->put_LayerModel(nullptr), S_OK);
        EXPECT_EQ(m_view->put_MapView(nullptr), S_OK);
    }

    // Members are destroyed in reverse order, so the server and the layer outlive the model and
    // the view.
    testing_fakes::SelectionServerInProcess m_selectionServer;
    Layer m_layer{Backend::kSqlite};
    ComPtr<ContextModel> m_model = MakeComObject<ContextModel>();
    ComPtr<PaintMapView> m_map = MakeComObject<PaintMapView>();
    ComPtr<CMEView> m_view = MakeComObject<CMEView>();
    LONG m_id = 0;
};

TEST_F(Searching, PolygonSearchesInMapUnits) {
    std::vector<POINT> points{{10, 10}, {50, 10}, {50, 50}, {10, 50}};
    OwnedVariant result;
    ASSERT_TRUE(SUCCEEDED(m_view->PolygonSearch(points.data(), 4, &result.Get())));
    EXPECT_EQ(points[1].x, 250); // the caller's buffer now holds map units
    EXPECT_EQ(points[1].y, 950);
    EXPECT_NE(result.Get().vt, VT_R8); // the model's answer replaced the scale

    // The dispatch form: 3 points are refused, 4 search.
    for (const auto& [rows, expected] : {std::pair{3, E_INVALIDARG}, std::pair{4, S_OK}}) {
        SAFEARRAYBOUND bounds[2] = {{static_cast<ULONG>(rows), 0}, {2, 0}};
        OwnedVariant table;
        table.Get().vt = VT_ARRAY | VT_VARIANT;
        table.Get().parray = SafeArrayCreate(VT_VARIANT, 2, bounds);
        for (LONG r = 0; r < rows; ++r) {
            for (LONG c = 0; c < 2; ++c) {
                std::array<LONG, 2> index{r, c};
                VARIANT v;
                v.vt = VT_I4;
                v.lVal = (r == 1 || r == 2) == (c == 0) ? 50 : 10;
                SafeArrayPutElement(table.Get().parray, index.data(), &v);
            }
        }
        OwnedVariant found;
        const HRESULT hr = m_view->PolygonSearch(table.Get(), &found.Get());
        // For the accepted table any success code will do; the refusal has to be exactly
        // E_INVALIDARG.
        EXPECT_EQ(SUCCEEDED(hr), SUCCEEDED(expected)) << rows;
        if (FAILED(expected)) {
            EXPECT_EQ(hr, expected);
        }
    }
}

TEST_F(Searching, NearestSearchFindsTheObjectAndClearsItsContext) {
    OwnedVariant result;
    EXPECT_TRUE(SUCCEEDED(m_view->NearestSearch({30, 30}, 5, &result.Get())));
    EXPECT_NE(result.Get().vt, VT_R8);
    // 6 pixels are 30 map units here; without a select interactor the popup flag is off; the
    // context goes after the search.
    ASSERT_EQ(m_model->contexts.size(), 2u);
    // Distance 5 goes in and 6 * 5 = 30 arrives: one pixel is added before the conversion, without
    // which the model would get 25.
    EXPECT_EQ(m_model->contexts[0].distance, 30);
    EXPECT_TRUE(m_model->contexts[0].transform);
    EXPECT_EQ(m_model->contexts[0].popup, 0);
    EXPECT_EQ(m_model->contexts[1].distance, 0);
    EXPECT_FALSE(m_model->contexts[1].transform);
    EXPECT_EQ(m_view->IntersectionSearch(static_cast<POINT*>(nullptr), 0, &result.Get()),
              E_NOTIMPL);
}

// Draw works as a toggle: the first call shows the object, the second takes it off again. Pixel
// (30, 30) is the middle of the square, so its colour tells the two states apart.
TEST_F(Searching, TemporaryObjectDrawnTwiceRestoresTheScreen) {
    HDC screen = GetDC(nullptr);
    const COLORREF before = GetPixel(screen, 30, 30);
    EXPECT_EQ(m_view->Draw(static_cast<LONG>(reinterpret_cast<intptr_t>(screen))), S_OK);
    EXPECT_EQ(GetPixel(screen, 30, 30), before); // nothing set yet
    // The layer holds a single object, so no object has this id.
    EXPECT_EQ(m_view->Set(0, m_id + 100), E_FAIL);
    ASSERT_EQ(m_view->Set(0, m_id), S_OK);
    const LONG dc = static_cast<LONG>(reinterpret_cast<intptr_t>(screen));
    ASSERT_EQ(m_view->Draw(dc), S_OK);
    const COLORREF shown = GetPixel(screen, 30, 30);
    EXPECT_NE(shown, before);
    ASSERT_EQ(m_view->Draw(dc), S_OK);
    EXPECT_EQ(GetPixel(screen, 30, 30), before);
    // Reset keeps the object: the next Draw shows it again in the same colour, and the last one
    // takes it off before the screen is released.
    ASSERT_EQ(m_view->Reset(), S_OK);
    ASSERT_EQ(m_view->Draw(dc), S_OK);
    EXPECT_EQ(GetPixel(screen, 30, 30), shown);
    ASSERT_EQ(m_view->Draw(dc), S_OK);
    ReleaseDC(nullptr, screen);
}

} // namespace
