/*
 * Tests the raster layer view, its dispatch interface and its property pages together with the
 * real raster model, while fakes stand in for the map view, the transforms and the converter. The
 * fixture paints a map of 1000 x 1000 units on a bitmap of as many pixels, so a tile's map
 * rectangle can be checked at single pixels. AttachTiles writes images and a list, has the model
 * convert them and hands the model to the view. The map's scale then selects the draw category,
 * and ImageLoads() tells a cached image from one loaded again. The page tests build on the same
 * fixture and answer the dialogs by callbacks.
 */
#include "rasterviewer/view/RVView.h"

#include "interfaces/map/TransformInterfaces.h"
#include "kernel/layers/Detail.h"
#include "platform/com/Bstr.h"
#include "platform/com/Memory.h"
#include "platform/com/TextConvert.h"
#include "platform/window/Choosers.h"
#include "platform/window/Prompts.h"
#include "rasterviewer/model/RVModel.h"
#include "rasterviewer/view/RasterViewPages.h"
#include "testing/PageDriver.h"
#include "testing/ScratchFolder.h"
#include "testing/doubles/FakeConverter.h"
#include "testing/doubles/GridTransform.h"
#include "testing/doubles/LinearTransform.h"
#include "testing/doubles/MapAssemblyFakes.h"
#include "testing/doubles/NavigatingMapView.h"
#include "testing/writers/FixtureBytes.h"
#include "testing/writers/RasterTileWriter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>

namespace rasterviewer {
namespace {

using platform::image::ImageFormat;

// GetPixel returns a COLORREF, which has red in the low byte, so the tests compare with RGB(0xC0,
// 0x80, 0x40) and not with this constant.
constexpr uint32_t kFill = 0x00C08040;  // 0x00RRGGBB
constexpr uint32_t kFrame = 0x00FFFFFF; // white: the default transparent colour

class RVViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(CRVView::Create(nullptr, IID_IRVView, m_rv.PutVoid()), S_OK);
        // Borrowed from m_rv, which keeps the object alive. The class pointer reaches members such
        // as ImageLoads() that the tests call on the class itself.
        m_view = static_cast<CRVView*>(m_rv.Get());
        m_map->transform = m_transform;
        // Map y grows upwards and pixel y downwards: with the origin at 1000, map y 900 becomes
        // pixel 100.
        m_transform->originY = 1000;
        ASSERT_EQ(m_view->put_MapView(m_map->GetUnknown()), S_OK);
        // The ranges a settings load applies first: 14 boundaries, draw categories 1 to 14.
        std::vector<double> ranges(std::begin(kDefaultRanges), std::end(kDefaultRanges));
        // Boundaries and categories are paired by index: 18.75 at index 4 goes with category 5.
        std::vector<LONG> categories{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14};
        ASSERT_EQ(m_rv->put_Ranges(ranges.data(), categories.data(), 14), S_OK);
    }
    // Detaches in the reverse of the order of attachment. Tests that attach no layer model pass
    // here too, so the view has to take null in that state.
    void TearDown() override {
        m_view->put_LayerModel(nullptr);
        m_view->put_MapView(nullptr);
    }
    // Tiles a.png at (100, 900)-(200, 800) in category 5 and b.png at (600, 400)-(700, 300) in
    // category 6, converted into Tiles.rvDB, attached through a raster model.
    void AttachTiles() {
        // The tiles are 10 x 10 pixels but cover 100 x 100 map units, so each image pixel is
        // stretched tenfold. That is why pixel (100, 100) falls into the frame and (150, 150) well
        // inside the fill.
        ASSERT_TRUE(
            fixtures::WriteTile(m_folder.File("a.png"), ImageFormat::Png, 10, 10, kFill, kFrame));
        ASSERT_TRUE(
            fixtures::WriteTile(m_folder.File("b.png"), ImageFormat::Png, 10, 10, kFill, kFrame));
        // The fields are file name, left, top, right, bottom and draw category; top is the larger
        // y because map y grows upwards.
        const std::string list = "a.png,100,900,200,800,5\nb.png,600,400,700,300,6\n";
        ASSERT_TRUE(
            fixtures::WriteFileBytes(m_folder.File("list.txt"), {list.begin(), list.end()}));
        ASSERT_EQ(CRVModel::Create(nullptr, IID_IRVModel, m_model.PutVoid()), S_OK);
        ExtBSTR folder(m_folder.Path().c_str());
        // The same model serves the conversion and the later paints, which join this folder with
        // the name stored in a record to find the image.
        m_model->put_RasterImagePath(folder.Get());
        ExtBSTR src(m_folder.File("list.txt").c_str());
        ExtBSTR dest(m_folder.File("Tiles.rvDB").c_str());
        ASSERT_EQ(m_model->CreateRasterViewDBFile(src.Get(), dest.Get(), cfMERCATOR), S_OK);
        ComPtr<ILayerModel> layer;
        ASSERT_EQ(m_model->QueryInterface(IID_ILayerModel, layer.PutVoid()), S_OK);
        // The path can be attached only now, since the conversion above creates the database file.
        ASSERT_EQ(layer->put_Path(dest.Get()), S_OK);
        ASSERT_EQ(m_view->put_LayerModel(layer.Get()), S_OK);
    }
    // Returns how many priorities InitPaint offers for the whole map at the current scale; `first`
    // receives the first slot, which starts at 0. The rectangle is in map units, so its top is
    // 1000 and its bottom 0. The count starts at -1 so that a call which does not set it is
    // noticed.
    LONG Priorities(ULONG* first = nullptr) {
        ULONG priorities[4] = {};
        LONG count = -1;
        EXPECT_EQ(
            m_view->InitPaint(ToI4(m_dc), ToI4(m_dc), RECT{0, 1000, 1000, 0}, priorities, &count),
            S_OK);
        if (first != nullptr) {
            *first = priorities[0];
        }
        return count;
    }
    // Paints the whole map on a grey 1000 x 1000 surface.
    void Paint() {
        // This rectangle is in pixels with the top at 0, unlike the map rectangle passed to Paint.
        RECT all{0, 0, 1000, 1000};
        FillRect(m_dc, &all, m_grey);
        ULONG priority = 0;
        // Without an offered priority nothing is painted and the surface stays grey, which is what
        // the tests for hidden tiles look for.
        if (Priorities(&priority) == 1) {
            EXPECT_EQ(m_view->Paint(ToI4(m_dc), ToI4(m_dc), RECT{0, 1000, 1000, 0}, priority),
                      S_OK);
        }
    }

    // Declared first and therefore destroyed last, after the view and the model that work with
    // files in this folder.
    ScratchFolder m_folder{"rvview"};
    // The registrations are members so that they are in place before SetUp creates the view and
    // stay until the view is gone.
    mapfakes::ClassRegistration m_detailClass{CLSID_Detail, &CDetail::Create};
    mapfakes::ClassRegistration m_transformClass{CLSID_Transform,
                                                 &testing_fakes::GridTransform::Create};
    fixtures::FakeConverterRegistration m_converter;
    ComPtr<testing_fakes::NavigatingMapView> m_map =
        MakeComObject<testing_fakes::NavigatingMapView>();
    ComPtr<testing_fakes::LinearTransform> m_transform =
        MakeComObject<testing_fakes::LinearTransform>();
    ComPtr<IRVView> m_rv;
    CRVView* m_view = nullptr;
    ComPtr<IRVModel> m_model;
    HDC m_screen = GetDC(nullptr);
    HDC m_dc = CreateCompatibleDC(m_screen);
    // Made from the screen's context: a new memory context holds a monochrome bitmap, and a bitmap
    // compatible with that would lose the colours the tests read.
    HBITMAP m_surface = CreateCompatibleBitmap(m_screen, 1000, 1000);
    HGDIOBJ m_old = SelectObject(m_dc, m_surface);
    HBRUSH m_grey = CreateSolidBrush(RGB(128, 128, 128));

public:
    ~RVViewTest() override {
        // The old bitmap goes back first, because a bitmap cannot be deleted while it is selected
        // into a device context.
        SelectObject(m_dc, m_old);
        DeleteObject(m_surface);
        DeleteObject(m_grey);
        DeleteDC(m_dc);
        DeleteDC(m_screen);
    }
};

TEST_F(RVViewTest, TheDefaultRangesGiveTheCurrentCategoryAndItsScales) {
    struct Case {
        double scale;
        LONG category;
        double maximum;
        double minimum;
    };
    // For scale 20 the first boundary at or below it is 18.75 at index 4, which gives category 5
    // and the boundary before it, 37.5, as the maximum. Scale 500 already lies above the first
    // boundary, 300; nothing precedes that, so the maximum is 0.
    for (const Case& c : {Case{20, 5, 37.5, 18.75}, Case{500, 1, 0, 300}}) {
        m_map->scale = c.scale;
        double maximum = -1;
        double minimum = -1;
        LONG category = -1;
        ASSERT_EQ(m_rv->get_CurrentCategoryAndScale(&maximum, &minimum, &category), S_OK);
        EXPECT_EQ(category, c.category) << c.scale;
        EXPECT_EQ(maximum, c.maximum);
        EXPECT_EQ(minimum, c.minimum);
    }
    EXPECT_EQ(m_rv->get_CurrentCategoryAndScale(nullptr, nullptr, nullptr), E_INVALIDARG);
}

TEST_F(RVViewTest, APriorityIsOfferedOnlyWithinTheScalesAndForVisibleCategories) {
    ULONG priority = 0;
    // Scale 20 lies within the default scales 0 to 100. No visibility flags are set yet, and a
    // category without a flag counts as shown.
    m_map->scale = 20;
    EXPECT_EQ(Priorities(&priority), 1);
    EXPECT_EQ(priority, 0x60C88400u);
    m_map->scale = 150;
    EXPECT_EQ(Priorities(), 0) << "above the maximum scale 100";
    // Raises the minimum to 30, so that scale 20, accepted above, now falls below the range.
    ASSERT_EQ(m_rv->put_RasterImageScale(100, 30), S_OK);
    m_map->scale = 20;
    EXPECT_EQ(Priorities(), 0) << "below the minimum scale";
    // Widens the scales so that from here on the visibility flags alone decide.
    ASSERT_EQ(m_rv->put_RasterImageScale(1000, 0), S_OK);
    std::vector<VARIANT_BOOL> flags(14, VARIANT_TRUE);
    flags[13] = VARIANT_FALSE;
    ASSERT_EQ(m_rv->put_CategoryVisible(flags.data(), 14), S_OK);
    // Of the boundaries only the last one, 0, is at or below 0.01. That is category 14, whose flag
    // at index 13 was cleared.
    m_map->scale = 0.01;
    EXPECT_EQ(Priorities(), 0) << "category 14 is hidden";
    // 0.075 at index 12 is the first boundary at or below 0.1, so this is category 13 and its flag
    // is still set.
    m_map->scale = 0.1;
    EXPECT_EQ(Priorities(), 1) << "category 13 is shown";
}

TEST_F(RVViewTest, SettersRefuseBadValuesAndDoNothingForEqualOnes) {
    // The maximum comes first: a minimum of 60 above a maximum of 50 is refused, and so is a
    // negative scale in the next call.
    EXPECT_EQ(m_rv->put_RasterImageScale(50, 60), E_INVALIDARG);
    EXPECT_EQ(m_rv->put_RasterImageScale(-1, 0), E_INVALIDARG);
    // Taken after the refused calls, so the comparison below covers the three setters that receive
    // the value the view already has. S_FALSE marks such a call, and the map must not be redrawn
    // for it.
    const int before = m_map->refreshes;
    EXPECT_EQ(m_rv->put_RasterImageScale(100, 0), S_FALSE);
    EXPECT_EQ(m_rv->put_TransparentColor(0xFFFFFF), S_FALSE);
    EXPECT_EQ(m_rv->put_Priority(0x60C88400), S_FALSE);
    EXPECT_EQ(m_map->refreshes, before);
    EXPECT_EQ(m_rv->put_CategoryVisible(nullptr, 2), E_INVALIDARG);
    EXPECT_EQ(m_rv->put_CategoryVisible(nullptr, -1), E_INVALIDARG);
    EXPECT_EQ(m_rv->get_RasterImageScale(nullptr, nullptr), E_INVALIDARG);
    VARIANT_BOOL* flags = nullptr;
    LONG count = -1;
    // The fixture sets ranges but no flags, so the count is 0. CoTaskMemFree accepts null, so the
    // result can be released whether or not an array came back.
    ASSERT_EQ(m_rv->get_CategoryVisible(&flags, &count), S_OK);
    EXPECT_EQ(count, 0);
    CoTaskMemFree(flags);
}

TEST_F(RVViewTest, APaintDrawsTheTilesOfTheCurrentCategoryWithTheTransparentColour) {
    AttachTiles();
    m_map->scale = 20; // category 5
    Paint();
    // a.png covers pixels 100..200 in x and y; its white frame is transparent.
    EXPECT_EQ(GetPixel(m_dc, 150, 150), RGB(0xC0, 0x80, 0x40));
    EXPECT_EQ(GetPixel(m_dc, 100, 100), RGB(128, 128, 128)) << "the frame is left out";
    EXPECT_EQ(GetPixel(m_dc, 650, 650), RGB(128, 128, 128)) << "b.png is of category 6";
    EXPECT_EQ(m_view->ImageLoads(), 1);
    Paint();
    EXPECT_EQ(m_view->ImageLoads(), 1) << "the second paint takes the cached image";
    // Black occurs in neither the fill nor the frame, so the white frame now has to appear. The
    // cached image was made with white left out and cannot be used again, which raises the count
    // to 2.
    ASSERT_EQ(m_rv->put_TransparentColor(0x000000), S_OK);
    Paint();
    EXPECT_EQ(m_view->ImageLoads(), 2) << "a new transparent colour loads every image again";
    EXPECT_EQ(GetPixel(m_dc, 100, 100), RGB(255, 255, 255));
}

TEST_F(RVViewTest, AMissingImageIsSkippedAndTriedAgainAtTheNextPaint) {
    AttachTiles();
    // The record stays in the database, so the paint still finds the tile and fails only at its
    // image file.
    std::remove(m_folder.File("a.png").c_str());
    m_map->scale = 20;
    Paint();
    EXPECT_EQ(GetPixel(m_dc, 150, 150), RGB(128, 128, 128));
    // The count includes failed loads. It rises again at the next paint because a failure leaves
    // nothing in the cache.
    EXPECT_EQ(m_view->ImageLoads(), 1);
    Paint();
    EXPECT_EQ(m_view->ImageLoads(), 2);
}

TEST_F(RVViewTest, SettingsComeFromTheFileTheConversionWrote) {
    AttachTiles();
    ComPtr<IPersistStorage> persist;
    ASSERT_EQ(m_view->QueryInterface(IID_IPersistStorage, persist.PutVoid()), S_OK);
    // AttachTiles has to come first: the conversion writes the settings file, and InitNew reaches
    // it through the attached layer model.
    ASSERT_EQ(persist->InitNew(nullptr), S_OK);
    double maximum = 0;
    // Starts at -1, since the expected minimum is 0 and a getter that wrote nothing would
    // otherwise go unnoticed.
    double minimum = -1;
    m_rv->get_RasterImageScale(&maximum, &minimum);
    EXPECT_EQ(maximum, 100);
    EXPECT_EQ(minimum, 0);
    LONG colour = 0;
    m_rv->get_TransparentColor(&colour);
    EXPECT_EQ(colour, 0xFFFFFF);
    VARIANT_BOOL* flags = nullptr;
    LONG count = 0;
    ASSERT_EQ(m_rv->get_CategoryVisible(&flags, &count), S_OK);
    // A view without loaded settings reports no flags, so 14 shows that they came from the file.
    EXPECT_EQ(count, 14);
    EXPECT_EQ(flags[13], VARIANT_TRUE);
    CoTaskMemFree(flags);
    double* ranges = nullptr;
    LONG* categories = nullptr;
    ASSERT_EQ(m_rv->get_Ranges(&ranges, &categories, &count), S_OK);
    EXPECT_EQ(count, 14);
    EXPECT_EQ(ranges[4], 18.75);
    EXPECT_EQ(categories[4], 5);
    CoTaskMemFree(ranges);
    CoTaskMemFree(categories);
}

// The map view starts a layer view it inserts through IPersistPropertyBag::InitNew; that route
// and the stream route read the layer's settings file too (its transparent colour is not the
// default one).
TEST_F(RVViewTest, EveryInitNewRouteReadsTheLayersSettingsFile) {
    AttachTiles();
    // The lambdas return a value, so they use EXPECT_EQ; the ASSERT macros leave by a plain return
    // and compile only in functions returning void.
    const auto propertyBag = [&] {
        ComPtr<IPersistPropertyBag> bag;
        EXPECT_EQ(m_view->QueryInterface(IID_IPersistPropertyBag, bag.PutVoid()), S_OK);
        return bag->InitNew();
    };
    const auto stream = [&] {
        ComPtr<IPersistStreamInit> init;
        EXPECT_EQ(m_view->QueryInterface(IID_IPersistStreamInit, init.PutVoid()), S_OK);
        return init->InitNew();
    };
    const std::pair<const char*, std::function<HRESULT()>> routes[] = {
        {"property bag", propertyBag}, {"stream", stream}};
    for (const auto& [name, initNew] : routes) {
        SCOPED_TRACE(name);
        // Set anew in each round. Without it the second route would find 0xFFFFFF left by the
        // first and pass without reading the file.
        ASSERT_EQ(m_rv->put_TransparentColor(0x123456), S_OK);
        ASSERT_EQ(initNew(), S_OK);
        LONG colour = 0;
        m_rv->get_TransparentColor(&colour);
        EXPECT_EQ(colour, 0xFFFFFF);
    }
}

} // namespace
} // namespace rasterviewer

namespace rasterviewer {
namespace {

TEST_F(RVViewTest, VisibilitySurvivesASaveAndLoadOfTheConversionsSettings) {
    AttachTiles();
    ComPtr<IPersistStorage> storage;
    ASSERT_EQ(m_view->QueryInterface(IID_IPersistStorage, storage.PutVoid()), S_OK);
    ASSERT_EQ(storage->InitNew(nullptr), S_OK);
    std::vector<VARIANT_BOOL> flags(14, VARIANT_TRUE);
    // Index 1 stands for draw category 2. One cleared flag between set ones also shows that the
    // order survives the file.
    flags[1] = VARIANT_FALSE;
    ASSERT_EQ(m_rv->put_CategoryVisible(flags.data(), 14), S_OK);
    ComPtr<IPersistFile> file;
    ASSERT_EQ(m_view->QueryInterface(IID_IPersistFile, file.PutVoid()), S_OK);
    const ExtBSTR ini(m_folder.File("saved.ini").c_str());
    // FALSE writes a copy without making it the object's current file.
    ASSERT_EQ(file->Save(ini.Get(), FALSE), S_OK);

    // A new view starts without flags, so whatever it reports after Load was read from the file.
    ComPtr<IRVView> other;
    ASSERT_EQ(CRVView::Create(nullptr, IID_IRVView, other.PutVoid()), S_OK);
    // The section is the layer's: the other view shows the same layer model.
    ComPtr<ILayerViewManager> manager;
    ASSERT_EQ(other->QueryInterface(IID_ILayerViewManager, manager.PutVoid()), S_OK);
    ComPtr<ILayerModel> layer;
    ASSERT_EQ(m_model->QueryInterface(IID_ILayerModel, layer.PutVoid()), S_OK);
    ASSERT_EQ(manager->put_LayerModel(layer.Get()), S_OK);
    ComPtr<IPersistFile> otherFile;
    ASSERT_EQ(other->QueryInterface(IID_IPersistFile, otherFile.PutVoid()), S_OK);
    ASSERT_EQ(otherFile->Load(ini.Get(), 0), S_OK);
    VARIANT_BOOL* loaded = nullptr;
    LONG count = 0;
    ASSERT_EQ(other->get_CategoryVisible(&loaded, &count), S_OK);
    ASSERT_EQ(count, 14);
    EXPECT_EQ(loaded[0], VARIANT_TRUE);
    EXPECT_EQ(loaded[1], VARIANT_FALSE);
    CoTaskMemFree(loaded);
    // The fixture's TearDown detaches m_view alone, so this second view has to let go of the model
    // here.
    manager->put_LayerModel(nullptr);
}

// With the view turned, tiles come from the rotated cache; a new angle empties only that one.
TEST_F(RVViewTest, ANewAngleEmptiesTheRotatedCacheAndKeepsTheUnrotatedOne) {
    AttachTiles();
    m_map->scale = 20;
    Paint();
    EXPECT_EQ(m_view->ImageLoads(), 1);
    // The rotated cache is still empty, so the tile is loaded a second time; the next paint at the
    // same angle finds it there and the count stays at 2.
    m_map->rotation = 0.5;
    Paint();
    EXPECT_EQ(m_view->ImageLoads(), 2);
    Paint();
    EXPECT_EQ(m_view->ImageLoads(), 2);
    // Images turned by 0.5 are of no use at 0.25, so the count rises to 3.
    m_map->rotation = 0.25;
    Paint();
    EXPECT_EQ(m_view->ImageLoads(), 3);
    // Back at angle 0 the image from the first paint is used. A count of 4 would mean that the
    // change of angle had emptied both caches.
    m_map->rotation = 0;
    Paint();
    EXPECT_EQ(m_view->ImageLoads(), 3) << "the unrotated image is still cached";
}

} // namespace
} // namespace rasterviewer

namespace rasterviewer {
namespace {

// A 256 x 256 tile placed by its world file: the list line comes from the world file, the
// conversion puts it into Tiles.rvDB, and the view draws it where the transform puts its
// outer corners. The transparent colour is one the tile does not use.
TEST_F(RVViewTest, AWorldFilePlacedTileIsDrawnAtItsComputedPixelRectangle) {
    constexpr uint32_t kTileFill = 0x0030A0F0;
    constexpr uint32_t kTileFrame = 0x00E02020;
    ASSERT_TRUE(fixtures::WriteTile(m_folder.File("w.png"), ImageFormat::Png, 256, 256, kTileFill,
                                    kTileFrame));
    // Two map units per pixel; the upper-left pixel's centre at (201, 899).
    const fixtures::WorldFile world{2, -2, 201, 899};
    ASSERT_TRUE(fixtures::WriteWorldFile(m_folder.File("w.pgw"), world));
    // The world file gives the centre of the first pixel, and half a pixel is 1 unit, so the outer
    // corner is (200, 900). 256 pixels of 2 units are 512 units, which puts the opposite corner at
    // (712, 388).
    const std::string line = fixtures::RasterListLine("w.png", world, 256, 256, 5) + "\n";
    EXPECT_EQ(line, "w.png,200,900,712,388,5\n");
    ASSERT_TRUE(fixtures::WriteFileBytes(m_folder.File("w.txt"), {line.begin(), line.end()}));
    ASSERT_EQ(CRVModel::Create(nullptr, IID_IRVModel, m_model.PutVoid()), S_OK);
    ExtBSTR folder(m_folder.Path().c_str());
    m_model->put_RasterImagePath(folder.Get());
    ExtBSTR src(m_folder.File("w.txt").c_str());
    ExtBSTR dest(m_folder.File("Tiles.rvDB").c_str());
    ASSERT_EQ(m_model->CreateRasterViewDBFile(src.Get(), dest.Get(), cfMERCATOR), S_OK);
    ComPtr<ILayerModel> layer;
    ASSERT_EQ(m_model->QueryInterface(IID_ILayerModel, layer.PutVoid()), S_OK);
    ASSERT_EQ(layer->put_Path(dest.Get()), S_OK);
    ASSERT_EQ(m_view->put_LayerModel(layer.Get()), S_OK);
    // With this colour the frame is drawn as well, so the outermost pixels of the tile can be told
    // from the grey background.
    ASSERT_EQ(m_rv->put_TransparentColor(0x00FF00FF), S_OK);
    m_map->scale = 20;
    Paint();
    // The corners (200, 900) and (712, 388) are pixels (200, 100) and (712, 612).
    const COLORREF fill = RGB(0x30, 0xA0, 0xF0);
    const COLORREF frame = RGB(0xE0, 0x20, 0x20);
    const COLORREF background = RGB(128, 128, 128);
    // The centre is (200 + 712) / 2 = 456 across and (100 + 612) / 2 = 356 down. The left and top
    // edges belong to the tile, the right and bottom ones do not: column 711 is still frame, while
    // 712 is background.
    EXPECT_EQ(GetPixel(m_dc, 456, 356), fill);
    EXPECT_EQ(GetPixel(m_dc, 200, 356), frame);
    EXPECT_EQ(GetPixel(m_dc, 711, 356), frame);
    EXPECT_EQ(GetPixel(m_dc, 456, 100), frame);
    EXPECT_EQ(GetPixel(m_dc, 456, 611), frame);
    EXPECT_EQ(GetPixel(m_dc, 199, 356), background);
    EXPECT_EQ(GetPixel(m_dc, 712, 356), background);
    EXPECT_EQ(GetPixel(m_dc, 456, 99), background);
    EXPECT_EQ(GetPixel(m_dc, 456, 612), background);
    // 150 exceeds the default maximum of 100, so InitPaint offers no priority and Paint leaves
    // just the fresh grey fill.
    m_map->scale = 150;
    Paint();
    EXPECT_EQ(GetPixel(m_dc, 456, 356), background) << "above the maximum scale no tile shows";
}

} // namespace
} // namespace rasterviewer

namespace rasterviewer {
namespace {

// AttachTiles is left out on purpose here: the interface can be had at once, but the members
// called answer E_PENDING as long as no layer model is attached.
TEST_F(RVViewTest, TheDispatchInterfaceWaitsForALayerModel) {
    ComPtr<IRVDispatch> dispatch;
    ASSERT_EQ(m_rv->QueryInterface(IID_IRVDispatch, dispatch.PutVoid()), S_OK);
    LONG value = 0;
    EXPECT_EQ(dispatch->get_priority(&value), E_PENDING);
    EXPECT_EQ(dispatch->put_numRanges(3), E_PENDING);
    BSTR text = nullptr;
    EXPECT_EQ(dispatch->GetErrorlog(&text), E_PENDING);
}

TEST_F(RVViewTest, DispatchMembersWorkOnTheirCachedArrays) {
    AttachTiles();
    ComPtr<IRVDispatch> dispatch;
    ASSERT_EQ(m_rv->QueryInterface(IID_IRVDispatch, dispatch.PutVoid()), S_OK);
    LONG count = 0;
    ASSERT_EQ(dispatch->get_numRanges(&count), S_OK);
    EXPECT_EQ(count, 14);
    double range = 0;
    // Positions count from 0, so with 14 ranges the last valid one is 13.
    EXPECT_EQ(dispatch->get_ScaleRange(&range, 14), E_INVALIDARG);
    ASSERT_EQ(dispatch->get_ScaleRange(&range, 4), S_OK);
    EXPECT_EQ(range, 18.75);
    EXPECT_EQ(dispatch->put_numRanges(15), E_INVALIDARG) << "more than the cached arrays hold";
    // The value comes first and the position second: category 7 is stored at position 4.
    ASSERT_EQ(dispatch->put_DrawCategory(7, 4), S_OK);
    LONG category = 0;
    ASSERT_EQ(dispatch->get_DrawCategory(&category, 4), S_OK);
    EXPECT_EQ(category, 7);
    // Lowering the count is accepted, in contrast to the 15 refused above.
    ASSERT_EQ(dispatch->put_numRanges(5), S_OK);
    ASSERT_EQ(dispatch->get_numRanges(&count), S_OK);
    EXPECT_EQ(count, 5);
    std::vector<VARIANT_BOOL> flags(3, VARIANT_TRUE);
    // Sets the flags on the view directly, past the dispatch interface, whose cached copy stays
    // empty. The put below is therefore refused until a get has fetched the three flags.
    ASSERT_EQ(m_rv->put_CategoryVisible(flags.data(), 3), S_OK);
    VARIANT_BOOL flag = VARIANT_FALSE;
    EXPECT_EQ(dispatch->put_CategoryVisible(VARIANT_FALSE, 1), E_INVALIDARG)
        << "the flags cached at attachment are none";
    ASSERT_EQ(dispatch->get_CategoryVisible(&flag, 1), S_OK) << "a get fetches them again";
    EXPECT_EQ(flag, VARIANT_TRUE);
    ASSERT_EQ(dispatch->put_CategoryVisible(VARIANT_FALSE, 1), S_OK);
    ASSERT_EQ(dispatch->get_CategoryVisible(&flag, 1), S_OK);
    EXPECT_EQ(flag, VARIANT_FALSE);
    // The cache now holds three flags, so position 3 is one past the end.
    EXPECT_EQ(dispatch->put_CategoryVisible(VARIANT_FALSE, 3), E_INVALIDARG);
}

TEST_F(RVViewTest, InvokeReachesTheMembersByTheirIds) {
    AttachTiles();
    ComPtr<IDispatch> dispatch;
    ASSERT_EQ(m_rv->QueryInterface(IID_IDispatch, dispatch.PutVoid()), S_OK);
    VARIANT argument;
    VariantInit(&argument);
    argument.vt = VT_I4;
    argument.lVal = 1234;
    // Automation passes the new value of a property put as an argument named DISPID_PROPERTYPUT;
    // that is why both counts in DISPPARAMS are 1.
    DISPID named = DISPID_PROPERTYPUT;
    DISPPARAMS put{&argument, &named, 1, 1};
    // Id 1 is the priority, which the read through IRVView below confirms.
    ASSERT_EQ(
        dispatch->Invoke(1, IID_NULL, 0, DISPATCH_PROPERTYPUT, &put, nullptr, nullptr, nullptr),
        S_OK);
    ULONG priority = 0;
    m_rv->get_Priority(&priority);
    EXPECT_EQ(priority, 1234u);
    VARIANT result;
    VariantInit(&result);
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    ASSERT_EQ(
        dispatch->Invoke(3, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &result, nullptr, nullptr),
        S_OK);
    EXPECT_EQ(result.vt, VT_R8);
    EXPECT_EQ(result.dblVal, 100);
    // Written in lower case to show that names are matched without regard to case. The cast is
    // needed because GetIDsOfNames takes pointers to non-const text.
    LPOLESTR name = const_cast<LPOLESTR>(u"numranges");
    DISPID id = 0;
    ASSERT_EQ(dispatch->GetIDsOfNames(IID_NULL, &name, 1, 0, &id), S_OK);
    EXPECT_EQ(id, 5);
    VARIANT position;
    VariantInit(&position);
    position.vt = VT_I4;
    position.lVal = 14;
    DISPPARAMS at{&position, nullptr, 1, 0};
    // Position 14 is one past the last range. The member's own error comes back as the result of
    // Invoke.
    EXPECT_EQ(dispatch->Invoke(6, IID_NULL, 0, DISPATCH_METHOD, &at, &result, nullptr, nullptr),
              E_INVALIDARG);
}

} // namespace
} // namespace rasterviewer

namespace rasterviewer {
namespace {

TEST_F(RVViewTest, ThePagesAreTheLayerViewPageThenTheRasterPages) {
    ComPtr<ISpecifyPropertyPages> pages;
    ASSERT_EQ(m_rv->QueryInterface(IID_ISpecifyPropertyPages, pages.PutVoid()), S_OK);
    CAUUID list{};
    ASSERT_EQ(pages->GetPages(&list), S_OK);
    // The order matters as well as the count, because a property frame shows its tabs in the order
    // of this array. The caller owns the array and frees it below.
    ASSERT_EQ(list.cElems, 3u);
    EXPECT_EQ(list.pElems[0], MakeGuid("698561E7-47AF-4268-BC59-33663B6839DC"));
    EXPECT_EQ(list.pElems[1], CLSID_RasterViewPropertyPage);
    EXPECT_EQ(list.pElems[2], CLSID_RasterViewPropertyPage2);
    CoTaskMemFree(list.pElems);
}

// The property pages, driven as a user would through the page driver, over the view and its
// model.
class RasterPagesTest : public RVViewTest {
protected:
    // The callbacks are set through free functions and would outlive the test, though they capture
    // the fixture or locals of the test. Empty ones replace them before the fixture goes.
    void TearDown() override {
        platform::window::SetFolderChooser({});
        platform::window::SetColorChooser({});
        platform::window::SetFileChooser({});
        platform::window::SetMessageBoxAnswer({});
        RVViewTest::TearDown();
    }
    // Answers the file dialogs with `list`, then `database`; records the message boxes.
    void AnswerFiles(const std::string& list, const std::string& database) {
        // Held by a shared pointer so that copies of the callback take their answers from one
        // common queue.
        auto answers = std::make_shared<std::vector<std::u16string>>(
            std::vector<std::u16string>{com::ToUtf16(list), com::ToUtf16(database)});
        platform::window::SetFileChooser([answers](platform::window::FileRequest& request) {
            // With the queue used up, a further dialog behaves as if it had been cancelled.
            if (answers->empty()) {
                return false;
            }
            request.path = answers->front();
            answers->erase(answers->begin());
            return true;
        });
        platform::window::SetMessageBoxAnswer(
            [this](HWND, const std::u16string& text, const std::u16string& caption, UINT) {
                // Caption and text are joined by "|", so one comparison covers both.
                m_messages.push_back(caption + u"|" + text);
                return IDOK;
            });
    }
    std::vector<std::u16string> m_messages;
};

TEST_F(RasterPagesTest, TheSettingsPageShowsAndAppliesWhatTheViewKeeps) {
    AttachTiles();
    // None of these values is a default, so the texts checked below must have come from this view.
    ASSERT_EQ(m_rv->put_RasterImageScale(1000, 0.5), S_OK);
    ASSERT_EQ(m_rv->put_Priority(7), S_OK);
    ASSERT_EQ(m_rv->put_TransparentColor(0), S_OK);
    auto page = MakeComObject<CRasterViewPropertyPage>();
    testing_fakes::PageDriver driver(page.Get(), {m_rv.Get()});
    ASSERT_EQ(driver.Activate(), S_OK);
    EXPECT_EQ(driver.Text(201), com::ToUtf16(m_folder.Path()));
    EXPECT_EQ(driver.Text(202), u"1000");
    EXPECT_EQ(driver.Text(228), u"0.5");
    EXPECT_EQ(driver.Text(221), u"7");
    EXPECT_FALSE(driver.Dirty());

    // A minimum above the maximum is refused by the view, and the page shows its scales again.
    ASSERT_TRUE(driver.Type(228, u"2000"));
    EXPECT_TRUE(driver.Dirty());
    // Apply reports S_OK although the view refuses the scales, because the page drops the setters'
    // results. The old minimum coming back shows that the page was loaded again.
    EXPECT_EQ(driver.Apply(), S_OK);
    EXPECT_EQ(driver.Text(228), u"0.5");
    EXPECT_FALSE(driver.Dirty());

    // The folder browser starts at the shown folder; the colour chooser gets shades of black.
    std::u16string browsedFrom;
    platform::window::SetFolderChooser(
        [&browsedFrom](HWND, const std::u16string&, std::u16string& folder) {
            // The parameter brings in the start folder and carries out the choice, so it has to be
            // saved before it is overwritten.
            browsedFrom = folder;
            folder = u"/images";
            return true;
        });
    std::vector<COLORREF> shades;
    DWORD colourFlags = 0;
    platform::window::SetColorChooser([&](CHOOSECOLORW& choose) {
        // Copied inside the callback, since the array belongs to the code that opens the chooser;
        // it always holds 16 custom colours.
        shades.assign(choose.lpCustColors, choose.lpCustColors + 16);
        colourFlags = choose.Flags;
        choose.rgbResult = RGB(9, 9, 9);
        return true;
    });
    ASSERT_TRUE(driver.Click(218));
    EXPECT_EQ(browsedFrom, com::ToUtf16(m_folder.Path()));
    EXPECT_EQ(driver.Text(201), u"/images");
    ASSERT_TRUE(driver.Click(220));
    ASSERT_EQ(shades.size(), 16U);
    // The shades start from black, the colour set above. Entries 0 to 8 stay black, then each step
    // adds 4: entry 9 is 4 and entry 15 is 4 * 7 = 28.
    for (int i = 0; i < 16; ++i) {
        const BYTE part = i <= 8 ? 0 : static_cast<BYTE>(4 * (i - 8));
        EXPECT_EQ(shades[i], RGB(part, part, part)) << i;
    }
    EXPECT_NE(colourFlags & CC_FULLOPEN, 0U);
    ASSERT_TRUE(driver.Type(221, u"12"));
    // One Apply carries the folder, the colour and the priority. The first two were changed by
    // buttons, so this also covers the dirty flag that those clicks set.
    EXPECT_EQ(driver.Apply(), S_OK);
    LONG colour = 0;
    m_rv->get_TransparentColor(&colour);
    EXPECT_EQ(colour, static_cast<LONG>(RGB(9, 9, 9)));
    ULONG priority = 0;
    m_rv->get_Priority(&priority);
    EXPECT_EQ(priority, 12U);
    EXPECT_EQ(com::TextProperty(m_model.Get(), &IRVModel::get_RasterImagePath), u"/images");
}

TEST_F(RasterPagesTest, TheDatabasePageConvertsAListAndReportsItsErrorLog) {
    // The page creates its model by class id, so the class must be registered for as long as the
    // test clicks the button.
    mapfakes::ClassRegistration modelClass{CLSID_RVModel, &CRVModel::Create};
    ASSERT_TRUE(
        fixtures::WriteTile(m_folder.File("a.png"), ImageFormat::Png, 10, 10, kFill, kFrame));
    const std::string good = "a.png,100,900,200,800,5\n";
    ASSERT_TRUE(fixtures::WriteFileBytes(m_folder.File("good.txt"), {good.begin(), good.end()}));
    const std::string bad = "a.png,100,900\n";
    ASSERT_TRUE(fixtures::WriteFileBytes(m_folder.File("bad.txt"), {bad.begin(), bad.end()}));

    auto page = MakeComObject<CRasterViewDatabasePage>();
    testing_fakes::PageDriver driver(page.Get(), {m_rv.Get()});
    ASSERT_EQ(driver.Activate(), S_OK);
    EXPECT_EQ(driver.Entries(227),
              (std::vector<std::u16string>{u"Mercator", u"Gauß-Krüger", u"UTM"}));
    EXPECT_EQ(driver.Selection(227), 0);
    // Choosing a coordinate system picks the list's format and never dirties the page.
    const std::pair<const char16_t*, ECoordFormat> systems[] = {
        {u"UTM", cfUTM}, {u"Gauß-Krüger", cfGK}, {u"Mercator", cfMERCATOR}};
    // Mercator comes last, so the conversions below run with cfMERCATOR.
    for (const auto& [name, format] : systems) {
        ASSERT_TRUE(driver.SelectText(227, name));
        EXPECT_EQ(page->CoordFormat(), format);
    }
    EXPECT_FALSE(driver.Dirty());

    // The image folder shown is where the model looks for the tiles.
    platform::window::SetFolderChooser([this](HWND, const std::u16string&, std::u16string& f) {
        f = com::ToUtf16(m_folder.Path());
        return true;
    });
    ASSERT_TRUE(driver.Click(229));
    // The answers follow the order in which the page asks: first the list to open, then the
    // database to save.
    AnswerFiles(m_folder.File("good.txt"), m_folder.File("Good.rvDB"));
    ASSERT_TRUE(driver.Click(222));
    const std::u16string database = com::ToUtf16(m_folder.File("Good.rvDB"));
    // The page derives this name by replacing ".rvDB" with ".ini".
    const std::u16string settings = com::ToUtf16(m_folder.File("Good.ini"));
    EXPECT_EQ(driver.Text(224), database);
    EXPECT_EQ(driver.Text(225), settings);
    ASSERT_EQ(m_messages.size(), 1U);
    EXPECT_EQ(m_messages[0], u"Create database|" + database + u" is created!\n" + settings +
                                 u" is created, too.\nUsed Raster Image Path: " +
                                 com::ToUtf16(m_folder.Path()));
    EXPECT_TRUE(std::filesystem::exists(m_folder.File("Good.rvDB")));

    // A wrong line: the failure message with the error log, which the page also shows.
    m_messages.clear();
    AnswerFiles(m_folder.File("bad.txt"), m_folder.File("Bad.rvDB"));
    ASSERT_TRUE(driver.Click(222));
    ASSERT_EQ(m_messages.size(), 1U);
    // rfind with position 0 can match at the very start only, so this tests a prefix; whatever the
    // log says after it is left open.
    EXPECT_EQ(m_messages[0].rfind(u"Create database failed!|wrong line 1", 0), 0U)
        << com::ToUtf8(m_messages[0]);
    EXPECT_EQ(driver.Text(226).rfind(u"wrong line 1", 0), 0U);
    // Choosing a folder, converting and failing have all happened by now, and none of them may
    // offer Apply.
    EXPECT_FALSE(driver.Dirty());
}

} // namespace
} // namespace rasterviewer
