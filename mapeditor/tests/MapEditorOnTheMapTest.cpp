// A map editor layer in the map control on the sample map, as a host uses it: the layer made
// through the control's extra layers, a filled rectangle drawn with the mouse through the
// view's interactor, a push pin added through the view's dispatch facade, both seen in the
// control's picture with their built-in pictures (the pin's and the standard picture of a
// missing file, from the registered module's own resources), and the rectangle dragged east,
// after which the picture and the layer's database show it at its new place only.

#include "common/coord/MercatorGrid.h"
#include "common/draw/GdiBitmap.h"
#include "interfaces/map/MapControlInterfaces.h"
#include "interfaces/mapeditor/MapEditorDispatchInterfaces.h"
#include "mapeditor/store/GeoIndexDB.h"
#include "platform/base/SharedObject.h"
#include "platform/com/ServerModule.h"
#include "platform/com/TextConvert.h"
#include "testing/MapControlTestSupport.h"
#include "testing/MapObjectArray.h"
#include "testing/PostgresFixture.h"
#include "testing/builders/MapSketch.h"
#include "testing/doubles/RecordingLog.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using controltest::ControlHostShape;
using fixtures::MapObjectArray;

constexpr int kWidth = 1024;
constexpr int kHeight = 768;
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr LONG kDragEast = 100;

struct IndexRow {
    int type;
    int left;
    int top;
    int right;
    int bottom;
};

// The rows of the layer's object index, read through a layer database of the test's own.
std::vector<IndexRow> IndexRows(const std::u16string& layerString) {
    std::vector<IndexRow> rows;
    std::unique_ptr<GeoIndexDB> db = CreateGeoIndexDB(layerString);
    if (!db->Initialize(layerString, u"", u"")) {
        ADD_FAILURE() << "the layer database does not open";
        return rows;
    }
    auto records = db->GetConnection()->Execute(db->PrepareSql(
        u"SELECT ObjectType, Left_X, Top_Y, Right_X, Bottom_Y FROM %IndexTab% ORDER BY ID"));
    auto fields = records->GetFields();
    auto number = [&fields](LONG column) {
        VARIANT value;
        VariantInit(&value);
        EXPECT_EQ(VariantChangeType(&value, &fields->GetItem(column)->GetValue().Get(), 0, VT_I4),
                  S_OK);
        return static_cast<int>(value.lVal);
    };
    while (!records->GetEOF()) {
        rows.push_back({number(0), number(1), number(2), number(3), number(4)});
        records->MoveNext();
    }
    return rows;
}

class MapEditorOnTheMap : public controltest::MapControlTest {
protected:
    MapEditorOnTheMap() : MapControlTest(ControlHostShape{kWidth, kHeight, {}}) {}

    void SetUp() override {
        MapControlTest::SetUp();
        // The map editor and the graphic converter as an installation has them: each built
        // module registered from its own server, its classes created by class id. Nothing is
        // set up for them by hand: the layer template, the push pin's picture and the cursor
        // come from the map editor module's own resources.
        for (platform::base::SharedObject* server : {&m_editor, &m_converter}) {
            ASSERT_TRUE(server->Loaded()) << server->Error();
            const auto registerServer =
                server->Function<PFN_DllRegisterServer>("DllRegisterServer");
            ASSERT_NE(registerServer, nullptr);
            ASSERT_EQ(registerServer(), S_OK);
        }
        ASSERT_EQ(GdiBitmap::ResourceModule(), nullptr);
    }

    // Pixels of the control's window in a rectangle that have colour.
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

    // The map editor view of the layer the control shows.
    ComPtr<IMEDispatch2> EditorView() {
        ComPtr<IMapViewManager> manager;
        EXPECT_EQ(m_control->QueryInterface(IID_IMapViewManager, manager.PutVoid()), S_OK);
        ComPtr<IEnumUnknown> views;
        EXPECT_EQ(manager->EnumLayerViews(views.ReleaseAndGetAddressOf()), S_OK);
        IUnknown* next = nullptr;
        ComPtr<IMEDispatch2> found;
        while (views && views->Next(1, &next, nullptr) == S_OK) {
            if (!found) {
                next->QueryInterface(IID_IMEDispatch2, found.PutVoid());
            }
            next->Release();
        }
        return found;
    }

    // A pixel of the control's window in the map's logical units, through the view's transform.
    POINT ToMap(POINT pixel) {
        ComPtr<IMapView> mapView;
        EXPECT_EQ(m_control->QueryInterface(IID_IMapView, mapView.PutVoid()), S_OK);
        ComPtr<ITransform> transform;
        EXPECT_EQ(mapView->get_Transform(transform.ReleaseAndGetAddressOf()), S_OK);
        EXPECT_EQ(transform->Trans(cfPIXEL, cfLOGICAL, &pixel, 1), S_OK);
        return pixel;
    }

    // The window's picture as a PNG beside the failure artefacts, for a person to look at.
    void Keep(const std::string& stage) {
        const std::filesystem::path path(m_host.ArtefactPath());
        std::filesystem::create_directories(path.parent_path());
        EXPECT_FALSE(
            m_host
                .WriteSurfacePng(path.parent_path() / (path.stem().string() + "." + stage + ".png"))
                .empty());
    }

    platform::base::SharedObject m_editor{fixtures::TestProgramFolder() + "libtesmar.so"};
    platform::base::SharedObject m_converter{fixtures::TestProgramFolder() + "libimgrin.so"};
    // Creates the layer "Notes" at place (a folder or a server's connection text), draws a
    // rectangle and a push pin, moves the rectangle and checks the picture and the layer
    // database (layerString) at each step.
    void DrawMoveAndStore(EDBType type, const std::u16string& place,
                          const std::u16string& layerString);
};

void MapEditorOnTheMap::DrawMoveAndStore(EDBType type, const std::u16string& place,
                                         const std::u16string& layerString) {
    Create();
    // Centred on Berlin's town point.
    const auto [gridX, gridY] = mapfixture::SampleMapNodePosition('b');
    POINT berlin{gridX, gridY};
    coord::ScaleToMercatorOrigin(berlin);
    ComPtr<INavigate> navigate;
    ASSERT_EQ(m_control->QueryInterface(IID_INavigate, navigate.PutVoid()), S_OK);
    // The whole sample map fills the window at first: a quarter of the scale leaves room to
    // centre on Berlin.
    double scale = 0;
    ASSERT_EQ(navigate->get_Scale(&scale), S_OK);
    ASSERT_EQ(navigate->put_Scale(scale / 4, ENavigateFlags{}), S_OK);
    ASSERT_EQ(navigate->put_Center(berlin, ENavigateFlags{}), S_OK);
    PaintNow();
    // Where the picture whose file is missing will stand: below left of the centre, where the
    // map has no street.
    const POINT picture{kWidth / 2 - 250, kHeight / 2 + 150};
    const RECT pictureArea{picture.x - 20, picture.y - 20, picture.x + 20, picture.y + 20};
    constexpr COLORREF kStandardGreen = RGB(0, 0x80, 0);
    const int greenBefore = CountColour(pictureArea, kStandardGreen);

    // The control's map presenter found the map editor's presenter among the registered
    // classes; through it the control makes the new layer "Notes" at the place given.
    ComPtr<IExtraLayerManager2> extra;
    ASSERT_EQ(m_control->QueryInterface(IID_IExtraLayerManager2, extra.PutVoid()), S_OK);
    BSTR name = SysAllocString(u"Notes");
    BSTR path = SysAllocStringLen(place.data(), static_cast<UINT>(place.size()));
    VARIANT_BOOL created = VARIANT_FALSE;
    ASSERT_EQ(extra->CreateNewLayer(lkMapEditor, type, name, name, path, nullptr, nullptr, nullptr,
                                    nullptr, nullptr, &created),
              S_OK);
    SysFreeString(name);
    SysFreeString(path);
    EXPECT_EQ(created, VARIANT_TRUE);
    m_host.PumpUntilIdle();
    ComPtr<IMEDispatch2> view = EditorView();
    ASSERT_TRUE(view);

    // A red filled rectangle drawn with the mouse beside Berlin's town point.
    ASSERT_EQ(view->put_SetInteractor(VARIANT_TRUE), S_OK);
    ComPtr<IMEObjectsDispatch> objects;
    ASSERT_EQ(view->get_Objects(objects.ReleaseAndGetAddressOf()), S_OK);
    MapObjectArray red({{ftPENCOLOR, static_cast<int32_t>(kRed)},
                        {ftBRUSHCOLOR, static_cast<int32_t>(kRed)},
                        {ftFILLSTYLE, flSOLID}});
    ASSERT_EQ(objects->put_DefaultAttributes(red.Get()), S_OK);
    ComPtr<IMEInteractorDispatch> interactor;
    ASSERT_EQ(view->get_Interactor(interactor.ReleaseAndGetAddressOf()), S_OK);
    ASSERT_EQ(interactor->put_ObjectType(fsSQUARE), S_OK);
    const RECT drawn{kWidth / 2 - 60, kHeight / 2 - 40, kWidth / 2 + 20, kHeight / 2 + 20};
    m_host.Drag({drawn.left, drawn.top}, {drawn.right, drawn.bottom});
    std::vector<IndexRow> rows = IndexRows(layerString);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].type, fsSQUARE);

    // A push pin with the text "Meeting" through the dispatch facade, above right of the
    // rectangle where the map has no street.
    const POINT pin{kWidth / 2 + 150, kHeight / 2 - 150};
    const POINT pinOnMap = ToMap(pin);
    MapObjectArray pushpin({{ftOBJECTTYPE, fsPUSHPIN},
                            {ftOBJECTPOINT, 0},
                            {{}, static_cast<int32_t>(pinOnMap.x)},
                            {{}, static_cast<int32_t>(pinOnMap.y)},
                            {ftNUMBEROFPOINTS, 0},
                            {ftTEXTOUT, u"Meeting"}});
    LONG pinId = 0;
    BOOL inserted = FALSE;
    ASSERT_EQ(view->InsertGeoDataToDB(pushpin.Get(), &pinId, rtALL, &inserted), S_OK);
    EXPECT_EQ(inserted, VARIANT_TRUE);
    // A picture whose file is not there: the module's standard picture stands for it.
    const POINT pictureOnMap = ToMap(picture);
    MapObjectArray missingPicture({{ftOBJECTTYPE, fsPICTURE},
                                   {ftOBJECTPOINT, 0},
                                   {{}, static_cast<int32_t>(pictureOnMap.x)},
                                   {{}, static_cast<int32_t>(pictureOnMap.y)},
                                   {ftNUMBEROFPOINTS, 0},
                                   {ftIMAGEFILE, u"no such picture.bmp"}});
    LONG pictureId = 0;
    ASSERT_EQ(view->InsertGeoDataToDB(missingPicture.Get(), &pictureId, rtALL, &inserted), S_OK);
    EXPECT_EQ(inserted, VARIANT_TRUE);

    PaintNow();
    // A stretch of Berlin's street west of the rectangle, in the street's own colour; the
    // same stretch is checked again after the move.
    const RECT streetWest{drawn.left - 300, kHeight / 2 - 8, drawn.left - 20, kHeight / 2 + 8};
    HDC dc = GetDC(m_window);
    const COLORREF street = GetPixel(dc, drawn.left - 150, kHeight / 2);
    ReleaseDC(m_window, dc);
    const int streetPixels = CountColour(streetWest, street);
    EXPECT_GT(streetPixels, 1000);
    const RECT inside{drawn.left + 5, drawn.top + 5, drawn.right - 5, drawn.bottom - 5};
    const LONG insideArea = (inside.right - inside.left) * (inside.bottom - inside.top);
    EXPECT_GT(CountColour(inside, kRed), insideArea * 9 / 10);
    // The pin's picture (21 x 21 pixels, its red head above the point) stands at its point.
    constexpr int kPinSide = 21;
    constexpr COLORREF kPinHead = RGB(0xE0, 0, 0);
    const RECT pinPicture{pin.x - kPinSide, pin.y - 2 * kPinSide, pin.x + kPinSide, pin.y};
    EXPECT_GT(CountColour(pinPicture, kPinHead), 40);
    // The standard picture (16 x 16 pixels, most of it a green hill) at the picture's point.
    EXPECT_GT(CountColour(pictureArea, kStandardGreen) - greenBefore, 60);
    Keep("drawn");

    // The rectangle, still selected, dragged 100 pixels east.
    ASSERT_EQ(interactor->put_SelectType(stMOVE), S_OK);
    const POINT grab{(drawn.left + drawn.right) / 2, (drawn.top + drawn.bottom) / 2};
    m_host.Drag(grab, {grab.x + kDragEast, grab.y});
    PaintNow();
    const RECT moved{inside.left + kDragEast, inside.top, inside.right + kDragEast, inside.bottom};
    EXPECT_GT(CountColour(moved, kRed), insideArea * 9 / 10);
    const RECT leftBehind{inside.left, inside.top, inside.left + kDragEast - 10, inside.bottom};
    EXPECT_EQ(CountColour(leftBehind, kRed), 0);
    EXPECT_EQ(CountColour(streetWest, street), streetPixels);
    Keep("moved");
    // Reshaping: over the selected rectangle the pointer is the module's own edit cursor, not
    // a cursor of the system.
    ASSERT_EQ(interactor->put_SelectType(stEDIT), S_OK);
    m_host.Move({(moved.left + moved.right) / 2, (moved.top + moved.bottom) / 2});
    platform::window::CursorInfo cursor;
    ASSERT_TRUE(platform::window::DescribeCursor(GetCursor(), cursor));
    EXPECT_FALSE(cursor.system);

    rows = IndexRows(layerString);
    ASSERT_EQ(rows.size(), 3u); // the rectangle once, the pin and the picture
    const IndexRow& rectangle = rows[0];
    const POINT newCorner = ToMap({drawn.left + kDragEast, drawn.top});
    constexpr int kOnePixelTolerance = 40; // map units of a pixel or two at this scale
    EXPECT_NEAR(rectangle.left, newCorner.x, kOnePixelTolerance);
    EXPECT_NEAR(rectangle.top, newCorner.y, kOnePixelTolerance);
    EXPECT_EQ(view->put_SetInteractor(VARIANT_FALSE), S_OK);
}

TEST_F(MapEditorOnTheMap, ObjectsAreDrawnMovedAndStoredOnce) {
    const std::string mapEdit = m_host.Folder() + "/MapEdit";
    std::filesystem::create_directories(mapEdit);
    const std::string database = mapEdit + "/Notes.edt/Notes.MDB";
    DrawMoveAndStore(dbJET, com::ToUtf16(mapEdit),
                     u"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + com::ToUtf16(database));
    EXPECT_TRUE(std::filesystem::exists(database));
}

// The same on the test server: the layer's tables in a fresh database.
class PostgresMapEditorOnTheMap : public MapEditorOnTheMap {};

TEST_F(PostgresMapEditorOnTheMap, ObjectsAreDrawnMovedAndStoredOnce) {
    const auto server = fixtures::PostgresDatabase::ServerParameters();
    if (!server) {
        GTEST_SKIP() << "no test server (CARTAVION_TEST_PG)";
    }
    const fixtures::PostgresDatabase database(*server);
    const std::u16string connection = u"SQL:" + database.ConnectionString();
    DrawMoveAndStore(dbSQL, connection, connection + u";LAYERNAME=Notes");
}

} // namespace
