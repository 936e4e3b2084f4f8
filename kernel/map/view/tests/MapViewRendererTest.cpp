// The map view's renderer: its configuration from "render.ini", initialisation only for a map
// with a path, the interrupt only during a display paint, and its access through _ICvn5.

#include "common/bstr/ExtPath.h"
#include "common/coord/MercatorGrid.h"
#include "kernel/geoaccess/cache/FileCache.h"
#include "kernel/geoquery/AddressInput.h"
#include "kernel/layers/GeoLanguage.h"
#include "kernel/rendering/configuration/PolygonConfiguration.h"
#include "kernel/rendering/configuration/RenderConfiguration.h"
#include "kernel/rendering/configuration/TownConfiguration.h"
#include "kernel/rendering/engines/GraphicEngineManager.h"
#include "kernel/rendering/labels/CoverGrid.h"
#include "testing/builders/MapFixtureBuilder.h"
#include "testing/builders/SampleMap.h"
#include "testing/doubles/PaintDoubles.h"
#include "testing/writers/BmpFileWriter.h"

#include <filesystem>
#include <fstream>
#include <thread>

namespace {

using namespace mapviewtest;

class MapViewRendererTest : public PaintFixture {
protected:
    void BuildSampleMap(const std::string& folder) {
        FileCache cache(WideString::FromUtf8((m_host.Folder() + "/none.ini").c_str()));
        mapfixture::BuildSampleMap(folder, cache);
    }
    // The sample map built into the host's map folder, bound and painted once, so that the
    // view's renderer is initialised on it.
    maps::CMapViewRenderer& OpenSampleMap() {
        BuildSampleMap(m_host.MapFolder());
        BindPath(m_host.MapFolder());
        WaitForPaint();
        return m_view->ViewRenderer();
    }
    ComPtr<_ICvn5> Cvn5() {
        ComPtr<_ICvn5> side;
        EXPECT_EQ(m_view->QueryInterface(IID__ICvn5, side.PutVoid()), S_OK);
        return side;
    }
};

TEST_F(MapViewRendererTest, WithoutRenderIniTheDefaultsHoldAndBackgroundTypesAreOff) {
    // The module folder of the tests holds no render.ini.
    const ExtPath previous = ExtPath::GetModuleDirectory();
    ExtPath::SetModuleDirectory(ExtPath(ExtBSTR(m_host.Folder().c_str())));
    m_view->ViewRenderer().LoadRenderConfiguration();
    ExtPath::SetModuleDirectory(previous);
    CRenderConfiguration* config = m_view->ViewRenderer().GetRenderConfiguration();
    ASSERT_NE(config, nullptr);
    EXPECT_EQ(config->GetBackgroundColor(), maps::CMapViewRenderer::kDefaultBackground);
    // Road signs keep their own ranks in the map view.
    EXPECT_FALSE(config->GetSignLabelPriority());
    for (const int32_t code : config->Backgrounds().GetCodes()) {
        auto* background = config->Backgrounds().Get(code);
        for (int type = 0; type < 255; ++type) {
            EXPECT_FALSE(background->Impl().IsVisible(type)) << code << " " << type;
            EXPECT_FALSE(background->Impl().IsNameVisible(type)) << code << " " << type;
        }
    }
}

// The view reads "render.ini" from the kernel module's folder, and the picture files it names
// by a relative name come from the process's current folder, as such files were written for.
TEST_F(MapViewRendererTest, RenderIniPicturesAreFoundInTheCurrentFolder) {
    const std::string module = m_host.Folder() + "/module";
    const std::string current = m_host.Folder() + "/current";
    std::filesystem::create_directories(module);
    std::filesystem::create_directories(current);
    const auto write = [](const std::string& path, const std::vector<uint8_t>& bytes) {
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
    };
    const auto picture = [](uint32_t corner) {
        return fixtures::WriteBmp24({2, 2, {0x102030, 0x405060, corner, 0x708090}});
    };
    std::ofstream(module + "/render.ini") << "[config.background.patternbytype]\n5=stone.bmp\n";
    write(module + "/stone.bmp", picture(0x0A0B0C));
    write(current + "/stone.bmp", picture(0x102030));

    // The module's folder without and with its closing separator.
    for (const std::string& folder : {module, module + "/"}) {
        const ExtPath previous = ExtPath::GetModuleDirectory();
        const std::filesystem::path previousCurrent = std::filesystem::current_path();
        ExtPath::SetModuleDirectory(ExtPath(ExtBSTR(folder.c_str())));
        std::filesystem::current_path(current);
        m_view->ViewRenderer().LoadRenderConfiguration();
        std::filesystem::current_path(previousCurrent);
        ExtPath::SetModuleDirectory(previous);

        CRenderConfiguration* config = m_view->ViewRenderer().GetRenderConfiguration();
        ASSERT_NE(config, nullptr);
        const auto& area = config->Backgrounds().Get(0)->Impl();
        ASSERT_NE(area.GetPattern(5), nullptr) << folder;
        EXPECT_EQ(area.GetColor(5), 0x302010U) << folder;
    }
}

TEST_F(MapViewRendererTest, AnEmptyMapPathNeverInitialisesTheRenderer) {
    EXPECT_FALSE(m_view->ViewRenderer().EnsureInitialized());
    BindPath("");
    WaitForPaint();
    EXPECT_FALSE(m_view->ViewRenderer().EnsureInitialized());
    EXPECT_FALSE(m_view->ViewRenderer().IsInitialized());
    // A folder without map data is refused and tried again next time.
    BindPath(m_host.MapFolder());
    WaitForPaint();
    EXPECT_FALSE(m_view->ViewRenderer().IsInitialized());
}

TEST_F(MapViewRendererTest, TheInterruptReachesTheRendererOnlyDuringADisplayPaint) {
    EXPECT_EQ(m_view->put_MessageBreak(), S_OK);
    EXPECT_FALSE(m_view->ViewRenderer().IsInterrupted());
    m_view->ViewRenderer().SetInterrupt(true);
    EXPECT_FALSE(m_view->ViewRenderer().IsInterrupted());
    m_view->SetDisplay(false);
    m_view->ViewRenderer().SetInterrupt(true);
    EXPECT_FALSE(m_view->ViewRenderer().IsInterrupted());
    m_view->SetDisplay(true);
}

TEST_F(MapViewRendererTest, OneInitialisationMutexForAllViews) {
    EXPECT_EQ(&maps::CMapViewRenderer::InitializationMutex(),
              &maps::CMapViewRenderer::InitializationMutex());
}

TEST_F(MapViewRendererTest, TheRendererAddressAndTheCountryInformationArePointerSized) {
    auto side = Cvn5();
    intptr_t address = 0;
    EXPECT_EQ(side->get_MapRenderer(&address), E_FAIL);
    EXPECT_EQ(address,
              reinterpret_cast<intptr_t>(static_cast<MapRendererFacade*>(&m_view->ViewRenderer())));
    EXPECT_EQ(reinterpret_cast<MapRendererFacade*>(address)->GetRenderConfiguration(),
              m_view->ViewRenderer().GetRenderConfiguration());
    // The street view and the panning interactor draw through this renderer: a facade without
    // it leaves the streets undrawn.
    EXPECT_EQ(reinterpret_cast<MapRendererFacade*>(address)->GetMapRenderer(),
              &m_view->ViewRenderer().Renderer());
    EXPECT_EQ(side->get_MapRenderer(nullptr), E_INVALIDARG);

    static int countryInfo = 0;
    const auto real = reinterpret_cast<intptr_t>(&countryInfo);
    EXPECT_EQ(side->put_CountryInfo(real), S_OK);
    intptr_t back = 0;
    EXPECT_EQ(side->get_CountryInfo(&back), S_OK);
    EXPECT_EQ(back, real);
}

TEST_F(MapViewRendererTest, ScaleCorrectionAtNinetySixDpi) {
    double correction = 0;
    ASSERT_EQ(Cvn5()->ScaleCorrection(&correction), S_OK);
    EXPECT_NEAR(correction, 5.5012, 1e-4);
    EXPECT_EQ(Cvn5()->ScaleCorrection(nullptr), E_INVALIDARG);
}

TEST_F(MapViewRendererTest, LockRenderingOnceAtATime) {
    auto side = Cvn5();
    EXPECT_EQ(side->LockRendering(FALSE), E_FAIL);
    EXPECT_EQ(side->LockRendering(TRUE), S_OK);
    EXPECT_EQ(side->LockRendering(TRUE), E_FAIL);
    // Only the low 16 bits count: 0x10000 is an unlock.
    EXPECT_EQ(side->LockRendering(0x10000), S_OK);
    EXPECT_EQ(side->LockRendering(FALSE), E_FAIL);

    // An unlock on a thread that does not hold the lock gives nothing back: the lock stays
    // with the thread that took it, which still gives it back.
    ASSERT_EQ(side->LockRendering(TRUE), S_OK);
    HRESULT elsewhere = S_OK;
    std::thread([&] { elsewhere = side->LockRendering(FALSE); }).join();
    EXPECT_EQ(elsewhere, E_FAIL);
    EXPECT_EQ(side->LockRendering(FALSE), S_OK);
}

TEST_F(MapViewRendererTest, TheMapIsDrawnOnTheViewsBackgroundColour) {
    OpenSampleMap();
    const auto shown = [this](COLORREF colour) {
        int count = 0;
        for (int y = 0; y < 400; y += 10) {
            for (int x = 0; x < 600; x += 10) {
                count += WindowPixel(x, y) == colour ? 1 : 0;
            }
        }
        return count;
    };
    constexpr COLORREF kOdd = RGB(3, 2, 1);
    ASSERT_EQ(shown(kOdd), 0);
    ASSERT_EQ(m_view->put_BackgndColor(kOdd), S_OK);
    EXPECT_EQ(m_view->put_BackgndColor(kOdd), S_FALSE);
    ULONG colour = 0;
    ASSERT_EQ(m_view->get_BackgndColor(&colour), S_OK);
    EXPECT_EQ(colour, kOdd);
    Repaint();
    WaitForPaint();
    EXPECT_GT(shown(kOdd), 0);
}

TEST_F(MapViewRendererTest, BindingAnotherMapInitialisesTheRendererWithItsPath) {
    const std::string second = m_host.Folder() + "/second";
    std::filesystem::create_directories(second);
    for (const std::string& folder : {m_host.MapFolder(), second}) {
        BuildSampleMap(folder);
    }
    maps::CMapViewRenderer& renderer = m_view->ViewRenderer();
    BindPath(m_host.MapFolder());
    WaitForPaint();
    ASSERT_TRUE(renderer.IsInitialized());
    const std::u16string first = renderer.Renderer().MapPath();
    BindPath(second);
    WaitForPaint();
    ASSERT_TRUE(renderer.IsInitialized());
    EXPECT_NE(renderer.Renderer().MapPath(), first);
    EXPECT_NE(renderer.Renderer().MapPath().find(u"second"), std::u16string::npos);
}

TEST_F(MapViewRendererTest, ATotalRectangleSetAfterInitialisationReachesTheRenderer) {
    maps::CMapViewRenderer& renderer = OpenSampleMap();
    ASSERT_TRUE(renderer.IsInitialized());
    // A total rectangle inside the world's, in Mercator units; the renderer holds it in grid
    // units.
    const RECT total{-1000000, 2000000, 3000000, -500000};
    ASSERT_EQ(m_view->put_TotalRect(total), S_OK);
    POINT topLeft{total.left, total.top};
    POINT bottomRight{total.right, total.bottom};
    coord::MercatorToGrid(topLeft);
    coord::MercatorToGrid(bottomRight);
    const RECT& held = renderer.GetRenderConfiguration()->GetTotalRect();
    EXPECT_EQ(held.left, topLeft.x);
    EXPECT_EQ(held.top, topLeft.y);
    EXPECT_EQ(held.right, bottomRight.x);
    EXPECT_EQ(held.bottom, bottomRight.y);
}

TEST_F(MapViewRendererTest, TheScaleFactorFollowsTheSmallerRatio) {
    maps::CMapViewRenderer& renderer = OpenSampleMap();
    ASSERT_TRUE(renderer.IsInitialized());
    // Zoomed in well below the whole map, where the renderer caps the factor.
    RECT logical{};
    ASSERT_EQ(m_view->get_TrueLogicalRect(&logical), S_OK);
    const LONG cx = logical.left / 2 + logical.right / 2;
    const LONG cy = logical.top / 2 + logical.bottom / 2;
    const LONG half = (logical.right - logical.left) / 400;
    ASSERT_TRUE(SUCCEEDED(
        m_view->put_LogicalRect(RECT{cx - half, cy + half, cx + half, cy - half}, navCHANGE)));
    WaitForPaint();
    ASSERT_EQ(m_view->get_TrueLogicalRect(&logical), S_OK);
    // A pixel rectangle a third as wide as the window: three times the map units per pixel
    // across, so the vertical ratio decides.
    const RECT pixels = renderer.GetPixelRect();
    const RECT narrow{0, 0, (pixels.right - pixels.left) / 3, pixels.bottom - pixels.top};
    renderer.SyncScale(narrow);
    const double vertical = (static_cast<double>(logical.top) - logical.bottom) /
                            static_cast<double>(narrow.bottom - narrow.top);
    EXPECT_NEAR(renderer.GetScaleFactor(), vertical / 4.809543, 1e-9);
}

TEST_F(MapViewRendererTest, ACentreOfZeroZeroReachesTheRendererLikeAnyOther) {
    maps::CMapViewRenderer& renderer = OpenSampleMap();
    ASSERT_TRUE(renderer.IsInitialized());
    const auto expectCentreOnRenderer = [&](const char* step) {
        POINT centre{};
        ASSERT_EQ(m_view->get_Center(&centre), S_OK);
        coord::MercatorToGrid(centre);
        double held[2] = {0.0, 0.0};
        renderer.Renderer().GetCenter(held);
        EXPECT_EQ(held[0], static_cast<double>(centre.x)) << step;
        EXPECT_EQ(held[1], static_cast<double>(centre.y)) << step;
    };
    // The test map's total rectangle lies about (0, 0): moved away and back again, the
    // renderer must follow both times, or it draws the map about the old centre.
    ASSERT_TRUE(SUCCEEDED(m_view->put_Center(POINT{20000, -10000}, navCHANGE)));
    WaitForPaint();
    expectCentreOnRenderer("moved");
    ASSERT_TRUE(SUCCEEDED(m_view->ZoomTotal(navCHANGE)));
    WaitForPaint();
    POINT centre{};
    ASSERT_EQ(m_view->get_Center(&centre), S_OK);
    ASSERT_EQ(centre.x, 0);
    ASSERT_EQ(centre.y, 0);
    expectCentreOnRenderer("whole map");
    // The whole world as the total rectangle centres on (0, 0) as well.
    constexpr LONG kWorld = 20015087;
    ASSERT_TRUE(SUCCEEDED(m_view->put_Center(POINT{-30000, 40000}, navCHANGE)));
    WaitForPaint();
    ASSERT_EQ(m_view->put_TotalRect(RECT{-kWorld, kWorld, kWorld, -kWorld}), S_OK);
    ASSERT_TRUE(SUCCEEDED(m_view->ZoomTotal(navCHANGE)));
    WaitForPaint();
    expectCentreOnRenderer("whole world");
}

TEST_F(MapViewRendererTest, OnTheSampleMapNamesFollowTheGeoLanguage) {
    BuildSampleMap(m_host.MapFolder());
    const uint16_t previousLanguage = layers::GeoLanguageID();
    layers::SetGeoLanguageID(0);
    BindPath(m_host.MapFolder());
    WaitForPaint();
    maps::CMapViewRenderer& renderer = m_view->ViewRenderer();
    ASSERT_TRUE(renderer.IsInitialized());
    CRenderConfiguration* config = renderer.GetRenderConfiguration();
    EXPECT_EQ(config->GetLanguage(), geoquery::LanguageIdOfLangId(0));
    // An unchanged language leaves the configuration unchanged, so the next pass may reuse
    // the saved frame.
    config->SetChanged(false);
    HDC screen = GetDC(nullptr);
    ASSERT_TRUE(renderer.PrepareRender(screen, screen, renderer.GetPixelRect(), 0, 0.0, true));
    ReleaseDC(nullptr, screen);
    EXPECT_FALSE(config->IsChanged());
    layers::SetGeoLanguageID(0x0407);
    m_view->Refresh(TRUE);
    WaitForPaint();
    EXPECT_EQ(config->GetLanguage(), geoquery::LanguageIdOfLangId(0x0407));
    EXPECT_NE(geoquery::LanguageIdOfLangId(0x0407), geoquery::LanguageIdOfLangId(0));
    layers::SetGeoLanguageID(previousLanguage);
}

// Whether a rectangle that the view's clip takes is then taken in the renderer's current label
// grid (the grid counts rows upwards from the pixel rectangle's bottom). Each call uses a
// place of its own.
bool ClipPlacesIntoTheLabelGrid(maps::CExtMapView& view, LONG left) {
    maps::CMapViewRenderer& renderer = view.ViewRenderer();
    ComPtr<IClip> clip;
    RECT pixels{};
    if (view.get_Clip(clip.ReleaseAndGetAddressOf()) != S_OK || clip == nullptr ||
        view.get_PixelRect(&pixels) != S_OK) {
        return false;
    }
    CCoverGrid* grid = renderer.Renderer().GetLabelGrid();
    if (grid == nullptr) {
        return false;
    }
    RECT taken{left, 40, left + 80, 80};
    const RECT inGrid{taken.left, pixels.bottom - taken.top, taken.right,
                      pixels.bottom - taken.bottom};
    {
        const std::lock_guard lock(CMapRenderer::GlobalLock());
        if (!grid->OccupyRect(inGrid, 0, 0, true, false)) {
            return false; // the place must be free beforehand
        }
    }
    if (clip->Rectangle(&taken, clpINSERT) != S_OK) {
        return false;
    }
    const std::lock_guard lock(CMapRenderer::GlobalLock());
    return !grid->OccupyRect(inGrid, 0, 0, true, false);
}

TEST_F(MapViewRendererTest, TheClipPlacesIntoTheLabelGridTheRendererUsesNow) {
    maps::CMapViewRenderer& renderer = OpenSampleMap();
    ASSERT_TRUE(renderer.IsInitialized());
    EXPECT_TRUE(ClipPlacesIntoTheLabelGrid(*m_view.Get(), 40));

    // Label mode 1 keeps labels in map units: the renderer makes a map grid, which places no
    // pixel rectangles, so the clip works on its own region. Back in mode 0 the renderer makes
    // a new pixel grid, and the clip must follow it rather than keep the first one.
    CRenderConfiguration* config = renderer.GetRenderConfiguration();
    CCoverGrid* first = renderer.Renderer().GetLabelGrid();
    config->SetLabelMode(1);
    m_view->Refresh(FALSE);
    WaitForPaint();
    config->SetLabelMode(0);
    m_view->Refresh(FALSE);
    WaitForPaint();
    ASSERT_NE(renderer.Renderer().GetLabelGrid(), first);
    EXPECT_TRUE(ClipPlacesIntoTheLabelGrid(*m_view.Get(), 200));
}

TEST_F(MapViewRendererTest, AQuickFrameLeavesTheFullPaintsLevelSettingsAsTheyWere) {
    maps::CMapViewRenderer& renderer = OpenSampleMap();
    ASSERT_TRUE(renderer.IsInitialized());
    CRenderConfiguration* config = renderer.GetRenderConfiguration();
    config->SetStreetMaxDeltaLevel(5);
    config->SetTownLevelDelta(7);
    EXPECT_EQ(Cvn5()->IntermediateDraw(), S_OK);
    EXPECT_EQ(config->GetStreetMaxDeltaLevel(), 5);
    EXPECT_EQ(config->GetTownLevelDelta(), 7);
    EXPECT_TRUE(config->GetShowStreetLine());
    EXPECT_TRUE(config->GetShowStreetName());
}

TEST_F(MapViewRendererTest, ASettledSectionLendsTheEnginesTheViewsTransform) {
    maps::CMapViewRenderer& renderer = OpenSampleMap();
    ASSERT_TRUE(renderer.IsInitialized());
    CGraphicEngineManager* engines = renderer.GetEngineManager();
    ASSERT_NE(engines, nullptr);
    // No section-adjusting view: the engines keep their own projection.
    EXPECT_EQ(engines->GetPointProjection(), nullptr);

    // A section-adjusting view that settles at once: the next paint draws through the view.
    auto adjusting = AddLayer("adjusting", {0x20004000});
    adjusting->adjustsSection = true;
    m_view->Refresh(TRUE);
    WaitForPaint();
    ASSERT_TRUE(m_view->SectionConverged());
    const PointProjection* lent = engines->GetPointProjection();
    ASSERT_NE(lent, nullptr);
    // The lent conversions agree with the view's transform: a pixel's map point, in grid
    // units, comes back to the same pixel, y counted upwards from the pixel rectangle's bottom.
    const RECT pixels = renderer.LastPixelRect();
    const DoublePoint pixel{120.0, 80.0};
    DoublePoint grid{};
    ASSERT_TRUE(lent->PixelToGrid(pixel, grid));
    POINT viaView{120, pixels.bottom - 80};
    ComPtr<ITransform> transform;
    ASSERT_EQ(m_view->get_Transform(transform.ReleaseAndGetAddressOf()), S_OK);
    ASSERT_EQ(transform->Trans(cfPIXEL, cfLOGICAL, &viaView, 1), S_OK);
    coord::MercatorToGrid(viaView);
    EXPECT_NEAR(grid.x, viaView.x, 1.0);
    EXPECT_NEAR(grid.y, viaView.y, 1.0);
    DoublePoint back{};
    ASSERT_TRUE(lent->GridToPixel(grid, back));
    EXPECT_NEAR(back.x, pixel.x, 1.0);
    EXPECT_NEAR(back.y, pixel.y, 1.0);
    // The renderer's projection converts through it while it is lent.
    DoublePoint projected{};
    engines->GetProjection()->WorldToDeviceF(&grid, &projected, 1);
    EXPECT_NEAR(projected.x, pixel.x, 1.0);
    EXPECT_NEAR(projected.y, pixel.y, 1.0);

    // Without the view the engines have their own projection back.
    ASSERT_EQ(m_view->RemoveLayerView(adjusting.Get()), S_OK);
    m_view->Refresh(TRUE);
    WaitForPaint();
    EXPECT_EQ(engines->GetPointProjection(), nullptr);
}

} // namespace

namespace {

constexpr char kTownAndVillageMap[] = R"(map:
  a-b-------------c
ways:
  ac "Landstraße" class=local
countries:
  49 "Germany" deu columns=0-39
towns:
  "Großstadt" country=49 class=0 at=a
  "Dorf" country=49 class=5 at=b
)";

} // namespace

// The quick info names the town the map shows at the scale: with the village's class drawn,
// the village under the cursor; where only the city's class is drawn, the city a few pixels
// away, although the village lies nearer.
TEST_F(MapViewRendererTest, TheTownUnderTheCursorIsOneOfTheClassesDrawnAtTheScale) {
    const mapfixture::Sketch sketch = mapfixture::ParseSketch(kTownAndVillageMap);
    {
        FileCache cache(WideString::FromUtf8((m_host.Folder() + "/none.ini").c_str()));
        mapfixture::BuildMap(sketch, m_host.MapFolder() + "/", cache,
                             mapfixture::kSampleMapOptions);
    }
    const auto mercator = [&](char id) {
        const auto [x, y] =
            mapfixture::GridPosition(sketch, *sketch.FindNode(id), mapfixture::kSampleMapOptions);
        return POINT{coord::ScaleToMercatorOrigin(x), coord::ScaleToMercatorOrigin(y)};
    };
    const POINT city = mercator('a');
    const POINT village = mercator('b');
    // A model whose total rectangle holds the map, so that the view may go there.
    m_model = MakeComObject<FolderMapModel>(
        m_host.MapFolder(),
        RECT{city.x - 50000, city.y + 50000, village.x + 50000, village.y - 50000},
        m_presenter.Get());
    ASSERT_EQ(m_view->put_MapModel(m_model.Get()), S_OK);
    WaitForPaint();
    maps::CMapViewRenderer& renderer = m_view->ViewRenderer();
    ASSERT_TRUE(renderer.IsInitialized());
    // The city 4 pixels left of the village.
    RECT pixels{};
    ASSERT_EQ(m_view->get_PixelRect(&pixels), S_OK);
    const LONG half = (village.x - city.x) * (pixels.right - pixels.left) / 8;
    ASSERT_TRUE(SUCCEEDED(m_view->put_LogicalRect(
        RECT{village.x - half, village.y + half, village.x + half, village.y - half}, navCHANGE)));
    WaitForPaint();
    const double scale = renderer.GetScaleFactor();
    ASSERT_GT(scale, 0.0);
    POINT cursor = village;
    ComPtr<ITransform> transform;
    ASSERT_EQ(m_view->get_Transform(transform.ReleaseAndGetAddressOf()), S_OK);
    ASSERT_EQ(transform->Trans(cfMERCATOR, cfPIXEL, &cursor, 1), S_OK);
    const struct {
        double villageThreshold; // the scale below which class 5 is named, in factors of scale
        const char16_t* expected;
    } cases[] = {{10.0, u"Dorf"}, {0.1, u"Großstadt"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.villageThreshold);
        TownConfiguration& towns = renderer.GetRenderConfiguration()->Town();
        towns.SetNameThreshold(0, scale * 100);
        for (int k = 1; k < 16; ++k) {
            towns.SetNameThreshold(k, scale * c.villageThreshold);
        }
        ExtBSTR text;
        ASSERT_TRUE(renderer.TownNameAt(cursor, text, 1));
        const std::u16string shown(text.Get(), static_cast<size_t>(text.Length()));
        EXPECT_EQ(shown.substr(shown.find(u' ') + 1), c.expected);
    }
}

namespace {

constexpr char kEnglishStreetMap[] = R"(map:
  a---------------b
ways:
  ab "Hauptstraße" class=local english="High Street"
countries:
  49 "Germany" deu columns=0-39
)";

} // namespace

// The quick info names the street under the cursor in the geo language, as the map labels it:
// a street with an English name beside its default one reads in English once the view's
// language is English, and in its default name in a language it has no name in.
TEST_F(MapViewRendererTest, TheStreetUnderTheCursorIsNamedInTheGeoLanguage) {
    const mapfixture::Sketch sketch = mapfixture::ParseSketch(kEnglishStreetMap);
    {
        FileCache cache(WideString::FromUtf8((m_host.Folder() + "/none.ini").c_str()));
        mapfixture::BuildMap(sketch, m_host.MapFolder() + "/", cache,
                             mapfixture::kSampleMapOptions);
    }
    const auto mercator = [&](char id) {
        const auto [x, y] =
            mapfixture::GridPosition(sketch, *sketch.FindNode(id), mapfixture::kSampleMapOptions);
        return POINT{coord::ScaleToMercatorOrigin(x), coord::ScaleToMercatorOrigin(y)};
    };
    const POINT a = mercator('a');
    const POINT b = mercator('b');
    const POINT middle{(a.x + b.x) / 2, (a.y + b.y) / 2};
    const LONG half = (b.x - a.x) / 2;
    m_model = MakeComObject<FolderMapModel>(m_host.MapFolder(),
                                            RECT{a.x - half, a.y + half, b.x + half, b.y - half},
                                            m_presenter.Get());
    const uint16_t previousLanguage = layers::GeoLanguageID();
    const struct {
        uint16_t langId;
        const char16_t* expected;
    } cases[] = {{0, u"Hauptstraße"}, {0x0409, u"High Street"}, {0x0407, u"Hauptstraße"}};
    ASSERT_EQ(m_view->put_MapModel(m_model.Get()), S_OK);
    ASSERT_TRUE(SUCCEEDED(m_view->put_LogicalRect(
        RECT{middle.x - half, middle.y + half, middle.x + half, middle.y - half}, navCHANGE)));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.langId);
        layers::SetGeoLanguageID(c.langId);
        m_view->Refresh(TRUE);
        WaitForPaint();
        maps::CMapViewRenderer& renderer = m_view->ViewRenderer();
        ASSERT_TRUE(renderer.IsInitialized());
        POINT cursor = middle;
        ComPtr<ITransform> transform;
        ASSERT_EQ(m_view->get_Transform(transform.ReleaseAndGetAddressOf()), S_OK);
        ASSERT_EQ(transform->Trans(cfMERCATOR, cfPIXEL, &cursor, 1), S_OK);
        ExtBSTR text;
        EXPECT_TRUE(renderer.StreetNameAt(cursor, text, 1, nullptr));
        EXPECT_EQ(std::u16string(text.Get() != nullptr ? text.Get() : u"",
                                 static_cast<size_t>(text.Length())),
                  c.expected);
    }
    layers::SetGeoLanguageID(previousLanguage);
}
