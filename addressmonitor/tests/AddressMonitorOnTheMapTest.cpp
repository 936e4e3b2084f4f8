// An address monitor layer in the map control on the sample map, as a host uses it: the
// address monitor and the graphic converter registered from their built servers, the layer
// opened through the control's extra layers from a layer file, and its records drawn with a
// filter whose shape condition names a built-in point-of-interest symbol. Nothing of the module
// is set up by hand: the symbol comes from the registered module's own resources, drawn on the
// painted map (the picture is kept as a PNG beside the failure artefacts).

#include "interfaces/addressmonitor/AddressMonitorInterfaces.h"
#include "interfaces/map/MapControlInterfaces.h"
#include "platform/base/SharedObject.h"
#include "platform/com/ServerModule.h"
#include "platform/com/TextConvert.h"
#include "testing/GeoIndexFixture.h"
#include "testing/MapControlTestSupport.h"
#include "testing/SqliteFixture.h"
#include "testing/doubles/RecordingLog.h"

#include <filesystem>
#include <string>
#include <vector>

namespace {

using controltest::ControlHostShape;

constexpr int kWidth = 800;
constexpr int kHeight = 600;
constexpr COLORREF kBlack = RGB(0, 0, 0);
// Beyond every scale the control shows: the filter hides nothing.
constexpr const char* kAnyScale = "1000000000000";

// The filter "Eingebaut": every record a picture (shape 10) of the built-in symbol TANKEN.
std::vector<std::string> BuiltInSymbolFilter() {
    const std::string head = "INSERT INTO _FILTERDEFINITIONS (FILTERNAME, PART, COLUMNNAME, COLOR, "
                             "PIXSIZE, MAXSCALE, SHAPE, IMAGEFILE, STRETCHIMAGE) VALUES "
                             "('Eingebaut', ";
    return {head + "0, 'NOT_USED', 65280, 0, " + kAnyScale + ", 0, '', 0)",
            head + "1, 'NOT_USED', 0, 12, " + kAnyScale + ", 0, '', 0)",
            head + "2, 'NOT_USED', 0, 0, " + kAnyScale + ", 10, 'TANKEN', 0)",
            "INSERT INTO _FILTERPROPERTIES (FILTERNAME, DISPLAYMAXSCALE, TEXTFIELD1, "
            "TEXT1MAXSCALE, TEXT2MAXSCALE, TEXT3MAXSCALE, BIGFONTMAXSCALE, SMALLFONTMAXSCALE) "
            "VALUES ('Eingebaut', " +
                std::string(kAnyScale) + ", 'NAME1', 0, 0, 0, 0, 0)"};
}

class AddressMonitorOnTheMap : public controltest::MapControlTest {
protected:
    AddressMonitorOnTheMap() : MapControlTest(ControlHostShape{kWidth, kHeight, {}}) {}

    void SetUp() override {
        MapControlTest::SetUp();
        for (platform::base::SharedObject* server : {&m_monitor, &m_converter}) {
            ASSERT_TRUE(server->Loaded()) << server->Error();
            const auto registerServer =
                server->Function<PFN_DllRegisterServer>("DllRegisterServer");
            ASSERT_NE(registerServer, nullptr);
            ASSERT_EQ(registerServer(), S_OK);
        }
    }

    int CountColour(const RECT& area, COLORREF colour) {
        HDC dc = GetDC(m_window);
        int count = 0;
        for (LONG y = area.top; y < area.bottom; ++y) {
            for (LONG x = area.left; x < area.right; ++x) {
                count += GetPixel(dc, x, y) == colour ? 1 : 0;
            }
        }
        ReleaseDC(m_window, dc);
        return count;
    }

    // A pixel of the control's window as a Mercator point, through the view's transform.
    POINT ToMercator(POINT pixel) {
        ComPtr<IMapView> mapView;
        EXPECT_EQ(m_control->QueryInterface(IID_IMapView, mapView.PutVoid()), S_OK);
        ComPtr<ITransform> transform;
        EXPECT_EQ(mapView->get_Transform(transform.ReleaseAndGetAddressOf()), S_OK);
        EXPECT_EQ(transform->Trans(cfPIXEL, cfMERCATOR, &pixel, 1), S_OK);
        return pixel;
    }

    // The address monitor view among the control's layer views.
    ComPtr<IAMView> MonitorView() {
        ComPtr<IMapViewManager> manager;
        EXPECT_EQ(m_control->QueryInterface(IID_IMapViewManager, manager.PutVoid()), S_OK);
        ComPtr<IEnumUnknown> views;
        EXPECT_EQ(manager->EnumLayerViews(views.ReleaseAndGetAddressOf()), S_OK);
        IUnknown* next = nullptr;
        ComPtr<IAMView> found;
        while (views && views->Next(1, &next, nullptr) == S_OK) {
            if (!found) {
                next->QueryInterface(IID_IAMView, found.PutVoid());
            }
            next->Release();
        }
        return found;
    }

    void Keep(const std::string& stage) {
        const std::filesystem::path path(m_host.ArtefactPath());
        std::filesystem::create_directories(path.parent_path());
        EXPECT_FALSE(
            m_host
                .WriteSurfacePng(path.parent_path() / (path.stem().string() + "." + stage + ".png"))
                .empty());
    }

    platform::base::SharedObject m_monitor{fixtures::TestProgramFolder() + "libfenmoor.so"};
    platform::base::SharedObject m_converter{fixtures::TestProgramFolder() + "libimgrin.so"};
};

TEST_F(AddressMonitorOnTheMap, AFiltersBuiltInSymbolIsDrawnFromTheModulesResources) {
    Create();
    PaintNow();
    // A filling station right of the centre, where the sample map has no street.
    const POINT station{kWidth / 2 + 150, kHeight / 2 - 120};
    const RECT around{station.x - 30, station.y - 30, station.x + 30, station.y + 30};
    const int blackBefore = CountColour(around, kBlack);
    const POINT onMap = ToMercator(station);

    fixtures::GeoIndexDescription stations = fixtures::SharedGeoIndex();
    fixtures::GeoIndexRow row{onMap.x, onMap.y, 1, {}};
    row.values = {"T1", "Tankstelle", "Hauptstr. 1", "10115", "Berlin", std::nullopt, "0"};
    stations.rows = {row};
    const std::string folder = m_host.Folder() + "/Address/Stations.adr";
    std::filesystem::create_directories(folder);
    const std::string database = folder + "/Stations.MDB";
    fixtures::WriteGeoIndexSqlite(database, stations);
    fixtures::AddToSqliteDatabase(database, BuiltInSymbolFilter());

    ComPtr<IExtraLayerManager> extra;
    ASSERT_EQ(m_control->QueryInterface(IID_IExtraLayerManager, extra.PutVoid()), S_OK);
    BSTR path = SysAllocString(com::ToUtf16(folder).c_str());
    VARIANT_BOOL inserted = VARIANT_FALSE;
    ASSERT_EQ(extra->InsertLayer(lkAddressMonitor, path, &inserted), S_OK);
    SysFreeString(path);
    ASSERT_EQ(inserted, VARIANT_TRUE);
    m_host.PumpUntilIdle();
    ComPtr<IAMView> view = MonitorView();
    ASSERT_TRUE(view);
    BSTR filter = SysAllocString(u"Eingebaut");
    ASSERT_EQ(view->put_CurrentFilter(filter), S_OK);
    SysFreeString(filter);

    PaintNow();
    Keep("drawn");
    // TANKEN's placeholder (20 x 14 pixels): a black frame with the name's letters in black,
    // on magenta, which is drawn transparent.
    EXPECT_GT(CountColour(around, kBlack) - blackBefore, 50);
    EXPECT_EQ(CountColour(around, RGB(255, 0, 255)), 0);
}

} // namespace
