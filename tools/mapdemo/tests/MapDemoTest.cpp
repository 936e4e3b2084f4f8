// mapdemo as a user runs it: the kernel server of this build registered into a scratch
// registry, the sample map of this build drawn to a PNG, a missing map folder refused, and the
// window mode with and without a display.

#include "common/coord/MercatorGrid.h"
#include "interfaces/addressmonitor/AddressMonitorInterfaces.h"
#include "interfaces/geocoder/GeocoderInterfaces.h"
#include "interfaces/geocoder/GeocoderTypes.h"
#include "interfaces/map/MapControlInterfaces.h"
#include "interfaces/map/MapInterfaces.h"
#include "interfaces/map/TransformInterfaces.h"
#include "interfaces/rasterviewer/RasterViewerInterfaces.h"
#include "interfaces/routing/RouteInterfaces.h"
#include "interfaces/routing/RouteListerInterfaces.h"
#include "interfaces/routing/RouteOptionsInterfaces.h"
#include "interfaces/routing/RoutingDispatchInterfaces.h"
#include "interfaces/routing/RoutingViewInterfaces.h"
#include "interfaces/routing/StationObjectInterfaces.h"
#include "kernel/geoaccess/GeoAccessError.h"
#include "kernel/geoaccess/access/DataAccessManager.h"
#include "platform/base/Environment.h"
#include "platform/base/Utf.h"
#include "platform/com/Apartment.h"
#include "platform/com/ComPtr.h"
#include "platform/com/EnumUnknown.h"
#include "platform/com/ErrorInfo.h"
#include "platform/com/SafeArray.h"
#include "platform/com/Variant.h"
#include "platform/gdi/Gdi.h"
#include "platform/profile/ProfileStrings.h"
#include "platform/registry/Registry.h"
#include "platform/window/OleControl.h"
#include "platform/window/Window.h"
#include "testing/BuildPaths.h"
#include "testing/MapViewHost.h"
#include "testing/PostgresFixture.h"
#include "testing/ScratchFolder.h"
#include "testing/SqliteFixture.h"
#include "testing/TestArtefacts.h"
#include "testing/XvfbDisplay.h"
#include "testing/builders/AddressIndexBuilder.h"
#include "testing/builders/ManyDataSetMap.h"
#include "testing/builders/MapFixtureBuilder.h"
#include "testing/builders/MapSketch.h"
#include "testing/builders/SampleMap.h"
#include "testing/doubles/AMGeocoderFakes.h"
#include "testing/writers/FixtureBytes.h"
#include "testing/writers/PngWriter.h"
#include "testing/writers/RasterTileWriter.h"
#include "testing/writers/RoutingFileDamage.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <vector>

#include "testing/ResultTable.h"
#include "testing/X11TestClient.h"

namespace {

// The programs, modules and files of the build, found from the test program's folder.
const std::string kMapdemoProgram = fixtures::FromProgramFolder(MAPDEMO_PROGRAM);
const std::string kRegserverProgram = fixtures::FromProgramFolder(REGSERVER_PROGRAM);
const std::string kKernelServer = fixtures::FromProgramFolder(KERNEL_SERVER);
const std::string kRasterServer = fixtures::FromProgramFolder(RASTER_SERVER);
const std::string kConverterServer = fixtures::FromProgramFolder(CONVERTER_SERVER);
const std::string kAddressServer = fixtures::FromProgramFolder(ADDRESS_SERVER);
const std::string kGeocoderServer = fixtures::FromProgramFolder(GEOCODER_SERVER);
const std::string kPathrelServer = fixtures::FromProgramFolder(PATHREL_SERVER);
const std::string kSampleMapFolder = fixtures::FromProgramFolder(SAMPLE_MAP_FOLDER);
const std::string kMapdemoGolden = fixtures::FromProgramFolder(MAPDEMO_GOLDEN);

struct ProgramRun {
    int exitCode = -1;
    std::string output;
};

// Runs a command line with the registry folder set, collecting standard output and error.
ProgramRun RunProgram(const std::string& registry, const std::string& command) {
    const std::string line = "CARTAVION_REGISTRY_DIR='" + registry +
                             "' ASAN_OPTIONS=detect_leaks=0:intercept_tls_get_addr=0 " + command +
                             " 2>&1";
    ProgramRun run;
    FILE* pipe = ::popen(line.c_str(), "r");
    if (pipe == nullptr) {
        return run;
    }
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
        run.output += buffer;
    }
    const int status = ::pclose(pipe);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

class MapDemoTest : public ::testing::Test {
protected:
    void SetUp() override {
        const ProgramRun registered =
            RunProgram(m_registry.Path(), kRegserverProgram + " " + kKernelServer);
        ASSERT_EQ(registered.exitCode, 0) << registered.output;
    }

    ScratchFolder m_registry{"mapdemoreg"};
    ScratchFolder m_out{"mapdemo"};
};

TEST_F(MapDemoTest, TheSampleMapIsDrawnToAPngOfTheGivenSize) {
    const std::string png = m_out.Path() + "/sample.png";
    const ProgramRun run =
        RunProgram(m_registry.Path(), kMapdemoProgram + " --map " + kSampleMapFolder +
                                          " --size 1024x768 --out " + png);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
    ASSERT_TRUE(fixtures::ReadPng(png, width, height, pixels));
    EXPECT_EQ(width, 1024);
    EXPECT_EQ(height, 768);
    // Kept for a person to look at.
    std::filesystem::copy_file(png, fixtures::TestArtefactFolder() + "/MapDemo.sample.png",
                               std::filesystem::copy_options::overwrite_existing);
    auto at = [&](int x, int y) { return pixels[static_cast<size_t>(y) * width + x] & 0xFFFFFF; };
    // The copyright stripe: the last 12 rows carry the map's copyright notice in dark text at
    // the right (its glyphs may reach a little above the band); the map further up has no dark
    // text there.
    auto dark = [&](int x, int y) {
        const uint32_t p = at(x, y);
        return (p & 0xFF) < 0x60 && ((p >> 8) & 0xFF) < 0x60 && ((p >> 16) & 0xFF) < 0x60;
    };
    constexpr int kStripeTop = 756;
    constexpr int kNoticeLeft = 768;
    int noticePixels = 0;
    int darkAbove = 0;
    for (int x = kNoticeLeft; x < width - 1; ++x) {
        for (int y = kStripeTop; y < height - 1; ++y) {
            noticePixels += dark(x, y) ? 1 : 0;
        }
        for (int y = kStripeTop - 24; y < kStripeTop - 12; ++y) {
            darkAbove += dark(x, y) ? 1 : 0;
        }
    }
    EXPECT_GT(noticePixels, 20);
    EXPECT_EQ(darkAbove, 0);
    // The streets: the sample's local streets are drawn in their road colour (yellow) above
    // the stripe, a picture of background and areas alone has none of it.
    constexpr uint32_t kLocalStreet = 0xFFFF00;
    int streetPixels = 0;
    for (int y = 0; y < 756; ++y) {
        for (int x = 0; x < width; ++x) {
            streetPixels += at(x, y) == kLocalStreet ? 1 : 0;
        }
    }
    EXPECT_GT(streetPixels, 1000);
}

TEST_F(MapDemoTest, AFolderWithoutAMapEndsWithAMessage) {
    const ProgramRun run =
        RunProgram(m_registry.Path(), kMapdemoProgram + " --map " + m_out.Path() +
                                          "/nothing --out " + m_out.Path() + "/none.png");
    EXPECT_NE(run.exitCode, 0);
    EXPECT_NE(run.output.find("no map located"), std::string::npos) << run.output;
    EXPECT_FALSE(std::filesystem::exists(m_out.Path() + "/none.png"));
}

// A picture file that cannot be made says why (a process out of descriptors reads "Too many
// open files" there), not only that it cannot be written.
TEST_F(MapDemoTest, APictureThatCannotBeWrittenSaysWhy) {
    std::ofstream(m_out.Path() + "/plain") << "a file, not a folder";
    const std::string png = m_out.Path() + "/plain/map.png";
    const ProgramRun run = RunProgram(m_registry.Path(), kMapdemoProgram + " --map " +
                                                             kSampleMapFolder + " --out " + png);
    EXPECT_EQ(run.exitCode, 4) << run.output;
    EXPECT_NE(run.output.find("cannot write " + png +
                              ": cannot create the picture file: Not a directory"),
              std::string::npos)
        << run.output;
}

// A registry that cannot give the map view its coordinate transformation (the class's server
// entry gone): mapdemo writes no picture and ends with the picture's exit code and a message
// that names what is missing, instead of an all-black picture and exit 0.
TEST_F(MapDemoTest, AViewWithoutItsTransformEndsWithAMessageAndNoPicture) {
    {
        const std::optional<std::string> previous =
            platform::base::ReadEnvironment("CARTAVION_REGISTRY_DIR");
        platform::base::SetEnvironment("CARTAVION_REGISTRY_DIR", m_registry.Path());
        char16_t clsid[40] = {};
        StringFromGUID2(CLSID_Transform, clsid, 40);
        const std::u16string key = u"CLSID\\" + std::u16string(clsid) + u"\\InprocServer32";
        const LONG deleted = RegDeleteKeyW(HKEY_CLASSES_ROOT, key.c_str());
        if (previous) {
            platform::base::SetEnvironment("CARTAVION_REGISTRY_DIR", *previous);
        } else {
            platform::base::ClearEnvironment("CARTAVION_REGISTRY_DIR");
        }
        ASSERT_EQ(deleted, ERROR_SUCCESS);
    }
    const std::string png = m_out.Path() + "/notransform.png";
    const ProgramRun run = RunProgram(m_registry.Path(), kMapdemoProgram + " --map " +
                                                             kSampleMapFolder + " --out " + png);
    EXPECT_EQ(run.exitCode, 4) << run.output;
    EXPECT_NE(run.output.find("mapdemo: the map control cannot draw the map"), std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("coordinate transformation (class Transform) cannot be created"),
              std::string::npos)
        << run.output;
    EXPECT_FALSE(std::filesystem::exists(png));
}

TEST_F(MapDemoTest, AnAddressLayerTheControlRefusesEndsWithAMessage) {
    // The kernel alone serves no address monitor presenter, so no presenter takes the layer.
    const std::string png = m_out.Path() + "/refused.png";
    const ProgramRun run = RunProgram(
        m_registry.Path(), kMapdemoProgram + " --map " + kSampleMapFolder + " --address-layer " +
                               m_out.Path() + "/KUNDEN.INI --out " + png);
    EXPECT_EQ(run.exitCode, 5) << run.output;
    EXPECT_NE(run.output.find("refuses the address layer"), std::string::npos) << run.output;
    EXPECT_FALSE(std::filesystem::exists(png));
}

TEST_F(MapDemoTest, ARouteWithoutARoutingLayerEndsWithAMessage) {
    // The kernel alone serves no routing presenter, so the map has no routing layer.
    const std::string png = m_out.Path() + "/noroute.png";
    const ProgramRun run =
        RunProgram(m_registry.Path(), kMapdemoProgram + " --map " + kSampleMapFolder +
                                          " --route \"100,200;300,400\" --itinerary --out " + png);
    EXPECT_EQ(run.exitCode, 6) << run.output;
    EXPECT_NE(run.output.find("no routing layer"), std::string::npos) << run.output;
    EXPECT_FALSE(std::filesystem::exists(png));
}

TEST_F(MapDemoTest, BadRouteStationsEndWithTheUsage) {
    for (const char* route : {"100,200", "100,200;300", "100;200,300", "a,b;c,d"}) {
        SCOPED_TRACE(route);
        const ProgramRun run =
            RunProgram(m_registry.Path(), kMapdemoProgram + " --map x --route \"" + route + "\"");
        EXPECT_EQ(run.exitCode, 1) << run.output;
        EXPECT_NE(run.output.find("usage: mapdemo"), std::string::npos) << run.output;
    }
}

TEST_F(MapDemoTest, BadArgumentsEndWithTheUsage) {
    const ProgramRun run = RunProgram(m_registry.Path(), kMapdemoProgram + " --size 10x10 --map x");
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.output.find("usage: mapdemo"), std::string::npos) << run.output;
}

TEST_F(MapDemoTest, AWindowWithoutADisplayIsNotShownAndThePictureIsWrittenAllTheSame) {
    const std::string png = m_out.Path() + "/headless.png";
    const std::string trace = m_out.Path() + "/loaded";
    // The loader's trace of the files the program loads: no display back-end among them.
    const ProgramRun run =
        RunProgram(m_registry.Path(), "env -u DISPLAY LD_DEBUG=files LD_DEBUG_OUTPUT=" + trace +
                                          " " + kMapdemoProgram + " --map " + kSampleMapFolder +
                                          " --size 320x240 --out " + png + " --window");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("mapdemo: no display (DISPLAY is not set); no window is shown"),
              std::string::npos)
        << run.output;
    EXPECT_TRUE(std::filesystem::exists(png));
    int traces = 0;
    for (const auto& entry : std::filesystem::directory_iterator(m_out.Path())) {
        if (entry.path().filename().string().rfind("loaded", 0) != 0) {
            continue;
        }
        ++traces;
        std::ifstream file(entry.path());
        const std::string text((std::istreambuf_iterator<char>(file)),
                               std::istreambuf_iterator<char>());
        EXPECT_NE(text.find("libplatform.so"), std::string::npos);
        EXPECT_EQ(text.find("platformx11"), std::string::npos);
    }
    EXPECT_GT(traces, 0);
}

TEST_F(MapDemoTest, OnADisplayTheWindowShowsTheMapUntilItIsClosed) {
    fixtures::XvfbDisplay display;
    if (!display.Running()) {
        GTEST_SKIP() << display.Problem();
    }
    const std::string png = m_out.Path() + "/shown.png";
    const std::string log = m_out.Path() + "/shown.log";
    FILE* program = ::popen(
        ("DISPLAY=" + display.Name() + " CARTAVION_REGISTRY_DIR='" + m_registry.Path() +
         "' ASAN_OPTIONS=detect_leaks=0:intercept_tls_get_addr=0 " + kMapdemoProgram + " --map " +
         kSampleMapFolder + " --size 400x300 --out " + png + " --window > " + log + " 2>&1")
            .c_str(),
        "r");
    ASSERT_NE(program, nullptr);
    fixtures::X11TestClient client(display.Name());
    ASSERT_TRUE(client.Connected());
    // The window comes once the picture is written, and shows the picture's pixels.
    ::Window shown = 0;
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
    bool mapShown = false;
    for (int i = 0; i < 3000 && !mapShown; ++i) {
        shown = shown != 0 ? shown : client.FindByTitle("mapdemo");
        mapShown = shown != 0 && client.ReadImage(shown, width, height, pixels) &&
                   std::count(pixels.begin(), pixels.end(), 0xFFFF00U) > 100;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(mapShown);
    EXPECT_EQ(width, 400);
    EXPECT_EQ(height, 300);
    if (shown != 0) {
        client.SendClose(shown);
    }
    const int status = ::pclose(program);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    std::ifstream file(log);
    const std::string output((std::istreambuf_iterator<char>(file)),
                             std::istreambuf_iterator<char>());
    EXPECT_NE(output.find(png + ": 400x300"), std::string::npos) << output;
}

// A PNG read back: top-down rows of 0xRRGGBB.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;

    bool Read(const std::string& path) { return fixtures::ReadPng(path, width, height, pixels); }
    bool Inside(LONG x, LONG y) const { return x >= 0 && y >= 0 && x < width && y < height; }
    uint32_t At(LONG x, LONG y) const {
        return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + x] & 0xFFFFFF;
    }
    // Whether a pixel of the colour lies within radius of the point.
    bool Near(POINT p, uint32_t colour, int radius) const {
        for (LONG y = p.y - radius; y <= p.y + radius; ++y) {
            for (LONG x = p.x - radius; x <= p.x + radius; ++x) {
                if (Inside(x, y) && At(x, y) == colour) {
                    return true;
                }
            }
        }
        return false;
    }
};

bool Dark(uint32_t p) {
    return (p & 0xFF) < 0x60 && ((p >> 8) & 0xFF) < 0x60 && ((p >> 16) & 0xFF) < 0x60;
}

constexpr uint32_t kLocalRoad = 0xFFFF00;  // local streets
constexpr uint32_t kMainRoad = 0xFF7573;   // primary and secondary roads
constexpr uint32_t kBackground = 0xFFFEB9; // land without data
constexpr int kGoldenTolerance = 48;       // per channel: font rasterisers differ a little

// The sample map's sketch nodes in map units, as the build's sample map places them.
POINT MapUnits(char id) {
    const auto [x, y] = mapfixture::SampleMapNodePosition(id);
    return POINT{coord::ScaleToMercatorOrigin(x), coord::ScaleToMercatorOrigin(y)};
}

fixtures::MapViewHostOptions PictureHostOptions() {
    fixtures::MapViewHostOptions options;
    options.width = 1024;
    options.height = 768;
    options.testClock = false;
    return options;
}

// mapdemo's pictures checked against the map control of the test's own process: set up as
// mapdemo sets it up (in place in a window of the picture's size, the sample map through its
// data dictionary, the view's centre and scale), its Transform gives where a map point lies in
// the picture.
class MapDemoPictureTest : public ::testing::Test {
protected:
    MapDemoPictureTest() = default;
    // With further servers, registered beside the kernel before the control opens the map.
    explicit MapDemoPictureTest(std::vector<std::string> servers) : m_servers(std::move(servers)) {}

    void SetUp() override {
        CoInitialize(nullptr);
        m_servers.insert(m_servers.begin(), kKernelServer);
        for (const std::string& server : m_servers) {
            const ProgramRun registered = RunProgram(Registry(), kRegserverProgram + " " + server);
            ASSERT_EQ(registered.exitCode, 0) << registered.output;
        }
        ASSERT_EQ(CoCreateInstance(CLSID_MapControl, nullptr, CLSCTX_INPROC_SERVER, IID_IOleObject,
                                   m_ole.PutVoid()),
                  S_OK);
        ASSERT_EQ(m_ole->SetClientSite(nullptr), S_OK);
        RECT client{};
        GetClientRect(m_host.Window(), &client);
        ASSERT_EQ(
            m_ole->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, nullptr, 0, m_host.Window(), &client),
            S_OK);
        ASSERT_EQ(m_ole->QueryInterface(IID_IMapControl, m_control.PutVoid()), S_OK);
        const std::string ini = kSampleMapFolder + "/map.ini";
        BSTR dictionary = SysAllocString(std::u16string(ini.begin(), ini.end()).c_str());
        ASSERT_EQ(m_control->put_DataDictionary(dictionary), S_OK);
        SysFreeString(dictionary);
        ComPtr<INavigate> navigate;
        ASSERT_EQ(m_control->QueryInterface(IID_INavigate, navigate.PutVoid()), S_OK);
        ASSERT_TRUE(SUCCEEDED(navigate->ZoomTotal(navCHANGE)));
        ASSERT_EQ(m_control->get_CenterX(&m_totalCenter.x), S_OK);
        ASSERT_EQ(m_control->get_CenterY(&m_totalCenter.y), S_OK);
        ASSERT_EQ(m_control->get_Scaling(&m_totalScale), S_OK);
        ASSERT_GT(m_totalScale, 0.0);
    }
    void TearDown() override {
        m_control = nullptr;
        if (m_ole != nullptr) {
            m_ole->Close(OLECLOSE_NOSAVE);
        }
        m_ole = nullptr;
        m_host.PumpUntilIdle();
        CoUninitialize();
    }

    std::string Registry() const { return m_host.Folder() + "/registry"; }

    // Draws the sample map (or the map in folder) with mapdemo at the centre and scale into
    // the named PNG, and sets the in-process control to the same view.
    Picture Draw(POINT center, double scale, const std::string& name,
                 const std::string& folder = kSampleMapFolder) {
        char view[128];
        std::snprintf(view, sizeof view, " --center %ld,%ld --scale %.17g",
                      static_cast<long>(center.x), static_cast<long>(center.y), scale);
        const std::string png = m_out.Path() + "/" + name;
        const ProgramRun run =
            RunProgram(Registry(), kMapdemoProgram + " --map " + folder + " --size 1024x768" +
                                       view + " --out " + png);
        Picture picture;
        EXPECT_EQ(run.exitCode, 0) << run.output;
        EXPECT_TRUE(picture.Read(png)) << png;
        // Kept for a person to look at.
        std::filesystem::copy_file(png, fixtures::TestArtefactFolder() + "/MapDemo." + name,
                                   std::filesystem::copy_options::overwrite_existing);
        ComPtr<INavigate> navigate;
        m_control->QueryInterface(IID_INavigate, navigate.PutVoid());
        navigate->ZoomTotal(navCHANGE);
        m_control->put_Scaling(scale);
        m_control->put_CenterX(center.x);
        m_control->put_CenterY(center.y);
        return picture;
    }

    // Where a sketch node lies in the picture of the view set last.
    POINT Pixel(char node) { return Pixel(MapUnits(node)); }
    // Where a map point lies in the picture of the view set last.
    POINT Pixel(POINT map) {
        POINT out{};
        VARIANT_BOOL done = VARIANT_FALSE;
        EXPECT_EQ(m_control->Transform(cfLOGICAL, map.x, map.y, cfPIXEL, &out.x, &out.y, &done),
                  S_OK);
        EXPECT_EQ(done, VARIANT_TRUE);
        return out;
    }

    // The share of points along the way's pixel path (its ends left out, where other roads
    // meet it) with a pixel of the colour within two pixels.
    double OnPath(const Picture& picture, const std::string& way, uint32_t colour) {
        int seen = 0;
        int found = 0;
        for (size_t i = 1; i < way.size(); ++i) {
            const POINT a = Pixel(way[i - 1]);
            const POINT b = Pixel(way[i]);
            const double length = std::hypot(b.x - a.x, b.y - a.y);
            const int steps = std::max(4, static_cast<int>(length / 3));
            for (int step = 1; step < steps; ++step) {
                const double t = static_cast<double>(step) / steps;
                const POINT p{static_cast<LONG>(std::lround(a.x + (b.x - a.x) * t)),
                              static_cast<LONG>(std::lround(a.y + (b.y - a.y) * t))};
                if (!picture.Inside(p.x, p.y) || std::hypot(p.x - a.x, p.y - a.y) < 8 ||
                    std::hypot(p.x - b.x, p.y - b.y) < 8) {
                    continue;
                }
                ++seen;
                found += picture.Near(p, colour, 2) ? 1 : 0;
            }
        }
        return seen == 0 ? 0.0 : static_cast<double>(found) / seen;
    }

    // The horizontal extent of the colour along a west-east way: the row band through the
    // way's ends, searched a third of its length beyond them.
    static LONG DrawnExtent(const Picture& picture, POINT west, POINT east, uint32_t colour) {
        const LONG margin = (east.x - west.x) / 3;
        LONG first = -1;
        LONG last = -1;
        for (LONG x = std::max<LONG>(0, west.x - margin);
             x < std::min<LONG>(picture.width, east.x + margin); ++x) {
            for (LONG y = west.y - 1; y <= west.y + 1; ++y) {
                if (picture.Inside(x, y) && picture.At(x, y) == colour) {
                    first = first < 0 ? x : first;
                    last = x;
                }
            }
        }
        return first < 0 ? 0 : last - first + 1;
    }

    std::vector<std::string> m_servers;
    fixtures::MapViewHost m_host{PictureHostOptions()};
    ScratchFolder m_out{"mapdemopic"};
    ComPtr<IOleObject> m_ole;
    ComPtr<IMapControl> m_control;
    POINT m_totalCenter{};
    double m_totalScale = 0;
};

TEST_F(MapDemoPictureTest, StreetsTownsAreasStripeAndScaleBarStandWhereTheMapPutsThem) {
    const Picture picture = Draw(m_totalCenter, m_totalScale, "whole.png");
    ASSERT_EQ(picture.width, 1024);
    ASSERT_EQ(picture.height, 768);

    // Streets along their paths, in their road colours (at this scale Friedrichstraße's name
    // covers its piece e-m, and Berlin's name Hauptstraße).
    const struct {
        const char* way;
        uint32_t colour;
    } streets[] = {{"def", kLocalRoad}, {"cg", kMainRoad}, {"ikp", kMainRoad}};
    for (const auto& street : streets) {
        EXPECT_GT(OnPath(picture, street.way, street.colour), 0.9) << street.way;
    }

    // Town names: dark text around each town's point.
    for (const char town : {'b', 'h', 't'}) {
        const POINT at = Pixel(town);
        int dark = 0;
        for (LONG y = at.y - 25; y <= at.y + 25; ++y) {
            for (LONG x = at.x - 70; x <= at.x + 70; ++x) {
                dark += picture.Inside(x, y) && Dark(picture.At(x, y)) ? 1 : 0;
            }
        }
        EXPECT_GT(dark, 40) << "town at " << town;
    }

    // The lake: water blue fills its middle.
    const POINT l = Pixel('L');
    const POINT p = Pixel('P');
    const POINT middle{(l.x + p.x) / 2, (l.y + p.y) / 2};
    int water = 0;
    int around = 0;
    for (LONG y = middle.y - 3; y <= middle.y + 3; ++y) {
        for (LONG x = l.x + 2; x < p.x - 1; ++x) {
            const uint32_t c = picture.At(x, y);
            water += (c & 0xFF) > ((c >> 16) & 0xFF) + 0x20 ? 1 : 0;
            ++around;
        }
    }
    EXPECT_GT(water * 2, around);

    // The copyright stripe: the notice's dark text in rows 756 to 767 at the right, none just
    // above them.
    int notice = 0;
    int above = 0;
    for (LONG x = 768; x < picture.width; ++x) {
        for (LONG y = 756; y < picture.height; ++y) {
            notice += Dark(picture.At(x, y)) ? 1 : 0;
        }
        for (LONG y = 732; y < 744; ++y) {
            above += Dark(picture.At(x, y)) ? 1 : 0;
        }
    }
    EXPECT_GT(notice, 20);
    EXPECT_EQ(above, 0);

    // The scale bar at the bottom left: a framed bar (two dark rows of at least 50 pixels, a
    // few rows apart) with white sections inside.
    std::vector<LONG> framed;
    for (LONG y = picture.height - 40; y < picture.height; ++y) {
        LONG run = 0;
        LONG longest = 0;
        for (LONG x = 0; x < 200; ++x) {
            run = Dark(picture.At(x, y)) ? run + 1 : 0;
            longest = std::max(longest, run);
        }
        if (longest >= 50) {
            framed.push_back(y);
        }
    }
    ASSERT_GE(framed.size(), 2u);
    const LONG top = framed.front();
    const LONG bottom = framed.back();
    EXPECT_GE(bottom - top, 3);
    EXPECT_LE(bottom - top, 12);
    int white = 0;
    for (LONG x = 0; x < 200; ++x) {
        white += picture.At(x, (top + bottom) / 2) == 0xFFFFFF ? 1 : 0;
    }
    EXPECT_GT(white, 10);

    // The last column and row belong to the picture too.
    EXPECT_EQ(picture.At(picture.width - 1, 100), kBackground);
    EXPECT_EQ(picture.At(100, picture.height - 1), kBackground);

    // The whole picture against the golden one, channel by channel with a tolerance; a diff
    // image (differing pixels red) is written when they differ.
    Picture golden;
    ASSERT_TRUE(golden.Read(kMapdemoGolden)) << kMapdemoGolden;
    ASSERT_EQ(golden.width, picture.width);
    ASSERT_EQ(golden.height, picture.height);
    std::vector<uint32_t> diff(picture.pixels.size());
    int differing = 0;
    for (size_t i = 0; i < diff.size(); ++i) {
        const uint32_t a = picture.pixels[i] & 0xFFFFFF;
        const uint32_t b = golden.pixels[i] & 0xFFFFFF;
        bool same = true;
        for (int shift : {0, 8, 16}) {
            const int ca = static_cast<int>((a >> shift) & 0xFF);
            const int cb = static_cast<int>((b >> shift) & 0xFF);
            same = same && std::abs(ca - cb) <= kGoldenTolerance;
        }
        differing += same ? 0 : 1;
        diff[i] = same ? (a >> 2 & 0x3F3F3F) + 0x808080 : 0xFF0000;
    }
    if (differing > 0) {
        const std::string path = fixtures::TestArtefactFolder() + "/MapDemo.golden-diff.png";
        fixtures::DefaultPngWriter().Write(path, picture.width, picture.height, diff);
        ADD_FAILURE() << differing << " pixels differ from " << kMapdemoGolden << "; see " << path;
    }
}

TEST_F(MapDemoPictureTest, HalfTheScaleShowsAStreetTwiceAsLong) {
    const Picture whole = Draw(m_totalCenter, m_totalScale, "whole.png");
    const POINT d1 = Pixel('d');
    const POINT f1 = Pixel('f');
    const POINT d = MapUnits('d');
    const POINT f = MapUnits('f');
    const Picture closer = Draw({(d.x + f.x) / 2, (d.y + f.y) / 2}, m_totalScale / 2, "half.png");
    const POINT d2 = Pixel('d');
    const POINT f2 = Pixel('f');
    // The control's own positions, then what the pictures show: "Unter den Linden" in its road
    // colour, about twice as long.
    EXPECT_NEAR(static_cast<double>(f2.x - d2.x) / (f1.x - d1.x), 2.0, 0.05);
    const LONG before = DrawnExtent(whole, d1, f1, kLocalRoad);
    const LONG after = DrawnExtent(closer, d2, f2, kLocalRoad);
    ASSERT_GT(before, 50);
    EXPECT_NEAR(static_cast<double>(after) / before, 2.0, 0.2) << before << " -> " << after;
    // Its name lies over a part of it.
    EXPECT_GT(OnPath(closer, "def", kLocalRoad), 0.8);
}

// Pixels of a colour (or of a kind) in a rectangle of the picture.
template <typename Test>
int CountIn(const Picture& picture, LONG left, LONG top, LONG right, LONG bottom, Test test) {
    int count = 0;
    for (LONG y = top; y <= bottom; ++y) {
        for (LONG x = left; x <= right; ++x) {
            count += picture.Inside(x, y) && test(picture.At(x, y)) ? 1 : 0;
        }
    }
    return count;
}

constexpr uint32_t kArrowFill = 0xCCCCCC; // the one-way arrows' light grey

// Close to Berlin's streets: their names beside them, and the arrows of the one-way
// Friedrichstraße pointing the way it may be driven (from b towards m).
TEST_F(MapDemoPictureTest, StreetNamesAndOneWayArrowsStandWhereTheMapPutsThem) {
    const Picture streets = Draw(MapUnits('e'), 0.05, "berlin.png");
    // The names' dark text along the middle of each piece of Unter den Linden and of
    // Friedrichstraße, where the road alone is light.
    const POINT d = Pixel('d');
    const POINT e = Pixel('e');
    const POINT f = Pixel('f');
    const POINT b = Pixel('b');
    const POINT m = Pixel('m');
    for (const auto& [from, to] : {std::pair{d, e}, std::pair{e, f}}) {
        const LONG x = (from.x + to.x) / 2;
        EXPECT_GT(CountIn(streets, x - 40, from.y - 8, x + 40, from.y + 8, Dark), 30)
            << "Unter den Linden at " << x;
    }
    for (const auto& [from, to] : {std::pair{b, e}, std::pair{e, m}}) {
        const LONG y = (from.y + to.y) / 2;
        EXPECT_GT(CountIn(streets, from.x - 8, y - 40, from.x + 8, y + 40, Dark), 30)
            << "Friedrichstraße at " << y;
    }
    // An arrow on each piece of Friedrichstraße: a triangle whose wide end lies north and
    // whose tip lies south, so its fill's middle lies above the middle of its rows.
    for (const auto& [from, to] : {std::pair{b, e}, std::pair{e, m}}) {
        // The rows with at least two fill pixels (a lone one may belong to the name's text).
        LONG first = -1;
        LONG last = -1;
        double sum = 0;
        int count = 0;
        for (LONG y = from.y + 10; y < to.y - 10; ++y) {
            const int row = CountIn(streets, from.x - 10, y, from.x + 10, y,
                                    [](uint32_t c) { return c == kArrowFill; });
            if (row >= 2) {
                first = first < 0 ? y : first;
                last = y;
                sum += static_cast<double>(y) * row;
                count += row;
            }
        }
        ASSERT_GT(count, 5) << "no arrow between rows " << from.y << " and " << to.y;
        EXPECT_LT(sum / count, (first + last) / 2.0) << "the arrow points north";
    }
}

// House numbers stand on the side of the street the map data gives them: Unter den Linden,
// drawn from d to f, has its odd numbers (1 to 21) on its left and none on its right, so "21"
// stands north of the street at its eastern end f and nothing south of it.
TEST_F(MapDemoPictureTest, OddHouseNumbersStandOnTheLeftOfTheStreetsDirection) {
    const Picture picture = Draw(MapUnits('f'), 0.02, "house-numbers.png");
    const POINT f = Pixel('f');
    // The numbers' blue text, distinct from the names' dark grey and the street's colours.
    const auto numberBlue = [](uint32_t c) {
        const uint32_t r = c >> 16 & 0xFF;
        const uint32_t g = c >> 8 & 0xFF;
        const uint32_t b = c & 0xFF;
        return b >= 0x60 && r < 0x40 && g < 0x40;
    };
    const int north = CountIn(picture, f.x - 90, f.y - 30, f.x + 10, f.y - 4, numberBlue);
    const int south = CountIn(picture, f.x - 90, f.y + 4, f.x + 10, f.y + 30, numberBlue);
    EXPECT_GT(north, 5) << "north " << north << ", south " << south;
    EXPECT_EQ(south, 0) << "north " << north << ", south " << south;
}

// The whole map: the wood Grunewald filled, the motorway wider than a local street, and
// "Rødby" whole inside the picture.
TEST_F(MapDemoPictureTest, TheWoodTheMotorwayAndTheEasternTownNameAreDrawnWhole) {
    const Picture picture = Draw(m_totalCenter, m_totalScale, "whole-areas.png");
    // Grunewald: green inside its corners W, X, Z and Y.
    const POINT w = Pixel('W');
    const POINT z = Pixel('Z');
    const int inside = (z.x - w.x - 5) * (z.y - w.y - 5);
    ASSERT_GT(inside, 100);
    const int green = CountIn(picture, w.x + 3, w.y + 3, z.x - 3, z.y - 3, [](uint32_t c) {
        const uint32_t r = c >> 16 & 0xFF;
        const uint32_t g = c >> 8 & 0xFF;
        const uint32_t bl = c & 0xFF;
        return g > r + 0x20 && g > bl + 0x20;
    });
    EXPECT_GT(green * 2, inside) << green << " of " << inside;

    // The rows that are not land across a west-east road half way between two nodes.
    const auto thickness = [&picture](POINT west, POINT east) {
        const LONG x = (west.x + east.x) / 2;
        LONG rows = 0;
        for (LONG y = west.y - 30; y <= west.y + 30; ++y) {
            rows += picture.Inside(x, y) && picture.At(x, y) != kBackground ? 1 : 0;
        }
        return rows;
    };
    const LONG motorway = thickness(Pixel('A'), Pixel('B'));
    const LONG local = thickness(Pixel('d'), Pixel('e'));
    EXPECT_GT(local, 3);
    EXPECT_GT(motorway, local) << "A 10 " << motorway << ", Unter den Linden " << local;

    // "Rødby": its dark text around its town point t, and none in the last columns.
    const POINT t = Pixel('t');
    EXPECT_GT(CountIn(picture, t.x - 70, t.y - 25, t.x + 70, t.y + 25, Dark), 40);
    EXPECT_EQ(CountIn(picture, picture.width - 8, t.y - 25, picture.width - 1, t.y + 25, Dark), 0);
}

// A view that can be scrolled every way: the window shows the scroll interactor's border
// bands, the saved picture does not (no black dots along the edges, where the map is land).
TEST_F(MapDemoPictureTest, TheSavedPictureHasNoScrollBands) {
    const Picture picture = Draw(MapUnits('h'), m_totalScale / 4, "scrollable.png");
    const auto black = [](uint32_t c) { return c == 0; };
    EXPECT_EQ(CountIn(picture, 0, 100, 14, 300, black), 0);
    EXPECT_EQ(CountIn(picture, 300, 0, 700, 14, black), 0);
    EXPECT_EQ(CountIn(picture, picture.width - 15, 100, picture.width - 1, 300, black), 0);
}

// The raster layer's default scale ranges: a scale falls into the first range whose lower
// bound it reaches, and range i draws category i + 1.
constexpr double kRasterRanges[] = {300, 150, 75,  37.5, 18.75, 9.6,   4.8,
                                    2.4, 1.2, 0.6, 0.3,  0.15,  0.075, 0};

size_t RasterRange(double scale) {
    size_t i = 0;
    while (i + 1 < std::size(kRasterRanges) && scale < kRasterRanges[i]) {
        ++i;
    }
    return i;
}

// The tile of the layer pictures: 256 x 256 pixels of two map units, centred on the middle of
// "Lindenweg" (j to k), so the street crosses it from west to east halfway down and no other
// way comes near.
constexpr int kTileSize = 256;
constexpr int kTilePixelUnits = 2;
constexpr LONG kTileHalf = kTileSize * kTilePixelUnits / 2;
constexpr uint32_t kTileFill = 0x3080C0;
constexpr uint32_t kTileFrame = 0xC02080;

POINT TileMiddle() {
    const POINT j = MapUnits('j');
    const POINT k = MapUnits('k');
    return POINT{(j.x + k.x) / 2, j.y};
}

// The tile's outer corners in map units (top above bottom).
RECT TileRect() {
    const POINT middle = TileMiddle();
    return RECT{middle.x - kTileHalf, middle.y + kTileHalf, middle.x + kTileHalf,
                middle.y - kTileHalf};
}

// mapdemo's pictures with the raster viewer, the graphic converter and the address monitor
// registered, on a copy of the sample map.
class MapDemoLayersTest : public MapDemoPictureTest {
protected:
    MapDemoLayersTest() : MapDemoPictureTest({kRasterServer, kConverterServer, kAddressServer}) {}
    explicit MapDemoLayersTest(std::vector<std::string> servers)
        : MapDemoPictureTest(std::move(servers)) {}

    void SetUp() override {
        MapDemoPictureTest::SetUp();
        std::filesystem::copy(kSampleMapFolder, m_map, std::filesystem::copy_options::recursive);
    }

    // The tile as a user places it beside the map: the PNG and its world file, the list line
    // the world file gives, converted into Tiles.rvDB, drawn in category and up to maxScale
    // under the roads (raster kind and layer priority, where the default would draw it over
    // them).
    void PlaceTile(int category, double maxScale) {
        const RECT tile = TileRect();
        const fixtures::WorldFile world{kTilePixelUnits, -kTilePixelUnits,
                                        static_cast<double>(tile.left + kTilePixelUnits / 2),
                                        static_cast<double>(tile.top - kTilePixelUnits / 2)};
        ASSERT_TRUE(fixtures::WriteTile(m_map + "/plan.png", platform::image::ImageFormat::Png,
                                        kTileSize, kTileSize, kTileFill, kTileFrame));
        ASSERT_TRUE(fixtures::WriteWorldFile(m_map + "/plan.pgw", world));
        const std::string line =
            fixtures::RasterListLine("plan.png", world, kTileSize, kTileSize, category);
        ASSERT_TRUE(fixtures::WriteFileBytes(m_map + "/plan.txt", {line.begin(), line.end()}));
        ComPtr<IRVModel> model;
        ASSERT_EQ(CoCreateInstance(CLSID_RVModel, nullptr, CLSCTX_INPROC_SERVER, IID_IRVModel,
                                   model.PutVoid()),
                  S_OK);
        const std::u16string images(m_map.begin(), m_map.end());
        const std::u16string source = images + u"/plan.txt";
        const std::u16string database = images + u"/Tiles.rvDB";
        BSTR imagePath = SysAllocString(images.c_str());
        BSTR src = SysAllocString(source.c_str());
        BSTR dest = SysAllocString(database.c_str());
        EXPECT_EQ(model->put_RasterImagePath(imagePath), S_OK);
        const HRESULT converted = model->CreateRasterViewDBFile(src, dest, cfMERCATOR);
        BSTR log = nullptr;
        model->GetErrorlog(&log);
        const std::u16string logText(log == nullptr ? u"" : log);
        SysFreeString(log);
        SysFreeString(imagePath);
        SysFreeString(src);
        SysFreeString(dest);
        ASSERT_EQ(converted, S_OK) << std::string(logText.begin(), logText.end());
        const std::u16string settings = images + u"/Tiles.ini";
        char text[32];
        std::snprintf(text, sizeof text, "%.10g", maxScale);
        const std::string maxText(text);
        ASSERT_TRUE(
            WritePrivateProfileStringW(u"Tiles", u"DrawPriority", u"805307392", settings.c_str()));
        ASSERT_TRUE(WritePrivateProfileStringW(
            u"Tiles", u"MaxScale", std::u16string(maxText.begin(), maxText.end()).c_str(),
            settings.c_str()));
    }

    std::string m_map = m_out.Path() + "/map";
};

// A scanned plan under the sample map, as a user places one: a 256 x 256 PNG with its world
// file beside a copy of the sample map, converted into Tiles.rvDB and drawn by mapdemo.
TEST_F(MapDemoLayersTest, AGeoreferencedImageLiesUnderTheStreetsAtItsPlace) {
    const POINT middle = TileMiddle();
    const RECT tile = TileRect();
    // The demo's scale: about 320 pixels for the tile's width, moved into the middle of the
    // raster range that holds it, so the tile's category is drawn there.
    m_control->put_Scaling(m_totalScale);
    m_control->put_CenterX(middle.x);
    m_control->put_CenterY(middle.y);
    const LONG probeWidth =
        Pixel(POINT{tile.right, middle.y}).x - Pixel(POINT{tile.left, middle.y}).x;
    ASSERT_GT(probeWidth, 0);
    const size_t range = RasterRange(m_totalScale * probeWidth / 320.0);
    ASSERT_GT(range, 0U);
    // The last range reaches down to 0: three quarters of its upper bound lie inside it.
    const double scale = kRasterRanges[range] > 0
                             ? std::sqrt(kRasterRanges[range] * kRasterRanges[range - 1])
                             : kRasterRanges[range - 1] * 0.75;

    const Picture without = Draw(middle, scale, "raster-without.png", m_map);
    // Shown up to a little above the demo's scale.
    PlaceTile(static_cast<int>(range) + 1, scale * 1.2);
    constexpr uint32_t kFill = kTileFill;
    constexpr uint32_t kFrame = kTileFrame;

    const Picture with = Draw(middle, scale, "raster.png", m_map);
    ASSERT_EQ(with.width, without.width);
    ASSERT_EQ(with.height, without.height);
    const POINT topLeft = Pixel(POINT{tile.left, tile.top});
    const POINT bottomRight = Pixel(POINT{tile.right, tile.bottom});
    const LONG width = bottomRight.x - topLeft.x;
    const LONG height = bottomRight.y - topLeft.y;
    ASSERT_GT(width, 200);
    ASSERT_LT(width, 480);
    ASSERT_NEAR(width, height, 2);
    ASSERT_TRUE(with.Inside(topLeft.x - 2, topLeft.y - 2));
    ASSERT_TRUE(with.Inside(bottomRight.x + 2, bottomRight.y + 2));

    // The fill in the quarters above and below the street, away from its labels.
    int fill = 0;
    int seen = 0;
    for (LONG y : {topLeft.y + height / 8, topLeft.y + height / 4, bottomRight.y - height / 4,
                   bottomRight.y - height / 8}) {
        for (LONG x = topLeft.x + 4; x < bottomRight.x - 4; ++x) {
            fill += with.At(x, y) == kFill ? 1 : 0;
            ++seen;
        }
    }
    EXPECT_GT(fill * 100, seen * 95) << fill << " of " << seen;

    // The frame along each edge, within a pixel of where the transform puts it.
    const auto frameNear = [&](LONG x, LONG y) { return with.Near(POINT{x, y}, kFrame, 1); };
    for (LONG y = topLeft.y + 8; y < topLeft.y + height / 3; y += 7) {
        EXPECT_TRUE(frameNear(topLeft.x, y)) << "west edge at row " << y;
        EXPECT_TRUE(frameNear(bottomRight.x - 1, y)) << "east edge at row " << y;
    }
    for (LONG x = topLeft.x + 8; x < bottomRight.x - 8; x += 7) {
        EXPECT_TRUE(frameNear(x, topLeft.y)) << "north edge at column " << x;
        EXPECT_TRUE(frameNear(x, bottomRight.y - 1)) << "south edge at column " << x;
    }

    // Where Lindenweg crosses the tile, the street as the map draws it without the tile.
    const POINT west = Pixel('j');
    int road = 0;
    int kept = 0;
    for (LONG x = topLeft.x + 2; x < bottomRight.x - 2; ++x) {
        const uint32_t street = without.At(x, west.y);
        if (street == kBackground) {
            continue;
        }
        ++road;
        kept += with.At(x, west.y) == street ? 1 : 0;
    }
    EXPECT_GT(road, width / 2);
    EXPECT_GT(kept * 100, road * 95) << kept << " of " << road;

    // Outside the tile's rectangle (and a pixel around it), the picture without the tile.
    int changed = 0;
    for (LONG y = 0; y < with.height; ++y) {
        for (LONG x = 0; x < with.width; ++x) {
            const bool nearTile = x >= topLeft.x - 1 && x <= bottomRight.x && y >= topLeft.y - 1 &&
                                  y <= bottomRight.y;
            changed += !nearTile && with.At(x, y) != without.At(x, y) ? 1 : 0;
        }
    }
    EXPECT_EQ(changed, 0);

    // Above the layer's maximum scale (still in the same range), no tile.
    const Picture above = Draw(middle, scale * 1.3, "raster-above.png", m_map);
    int tilePixels = 0;
    for (const uint32_t pixel : above.pixels) {
        const uint32_t colour = pixel & 0xFFFFFF;
        tilePixels += colour == kFill || colour == kFrame ? 1 : 0;
    }
    EXPECT_EQ(tilePixels, 0);
}

// A map folder with 1,100 raster layers, drawn under the usual limit of 1,024 open files: a
// raster database is open only while its layer paints, so the map opens and every layer draws
// its tile.
TEST_F(MapDemoLayersTest, ElevenHundredRasterLayersDrawUnderTheUsualDescriptorLimit) {
    const POINT middle = TileMiddle();
    const RECT tile = TileRect();
    m_control->put_Scaling(m_totalScale);
    m_control->put_CenterX(middle.x);
    m_control->put_CenterY(middle.y);
    const LONG probeWidth =
        Pixel(POINT{tile.right, middle.y}).x - Pixel(POINT{tile.left, middle.y}).x;
    ASSERT_GT(probeWidth, 0);
    const size_t range = RasterRange(m_totalScale * probeWidth / 320.0);
    ASSERT_GT(range, 0U);
    const double scale = kRasterRanges[range] > 0
                             ? std::sqrt(kRasterRanges[range] * kRasterRanges[range - 1])
                             : kRasterRanges[range - 1] * 0.75;
    PlaceTile(static_cast<int>(range) + 1, scale * 1.2);
    char maxScale[32];
    std::snprintf(maxScale, sizeof maxScale, "%.10g", scale * 1.2);
    constexpr int kLayers = 1100;
    for (int i = 1; i < kLayers; ++i) {
        const std::string name = "Tiles" + std::to_string(i);
        std::filesystem::copy_file(m_map + "/Tiles.rvDB", m_map + "/" + name + ".rvDB");
        std::ofstream(m_map + "/" + name + ".ini")
            << "[" << name << "]\nDrawPriority=805307392\nMaxScale=" << maxScale << "\n";
    }
    char view[128];
    std::snprintf(view, sizeof view, " --center %ld,%ld --scale %.17g", static_cast<long>(middle.x),
                  static_cast<long>(middle.y), scale);
    const std::string png = m_out.Path() + "/raster-many.png";
    const ProgramRun run =
        RunProgram(Registry(), "sh -c 'ulimit -n 1024 && exec " + kMapdemoProgram + " --map " +
                                   m_map + " --size 1024x768" + view + " --out " + png + "'");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    Picture picture;
    ASSERT_TRUE(picture.Read(png)) << png;
    ComPtr<INavigate> navigate;
    m_control->QueryInterface(IID_INavigate, navigate.PutVoid());
    navigate->ZoomTotal(navCHANGE);
    m_control->put_Scaling(scale);
    m_control->put_CenterX(middle.x);
    m_control->put_CenterY(middle.y);
    const POINT topLeft = Pixel(POINT{tile.left, tile.top});
    const POINT bottomRight = Pixel(POINT{tile.right, tile.bottom});
    int fill = 0;
    int seen = 0;
    for (LONG x = topLeft.x + 4; x < bottomRight.x - 4; ++x) {
        const LONG y = topLeft.y + (bottomRight.y - topLeft.y) / 8;
        fill += picture.Inside(x, y) && picture.At(x, y) == kTileFill ? 1 : 0;
        ++seen;
    }
    EXPECT_GT(fill * 100, seen * 95) << fill << " of " << seen;
}

// A point part of the way from one sketch node to another, in map units.
POINT Between(char from, char to, double part) {
    const POINT a = MapUnits(from);
    const POINT b = MapUnits(to);
    return POINT{static_cast<LONG>(std::lround(a.x + (b.x - a.x) * part)),
                 static_cast<LONG>(std::lround(a.y + (b.y - a.y) * part))};
}

constexpr uint32_t kSquareGreen = 0x00FF00;

// The green pixels in the square of radius around a point, and their bounding box.
struct GreenPatch {
    int count = 0;
    RECT box{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
};

GreenPatch GreenAround(const Picture& picture, POINT p, int radius) {
    GreenPatch patch;
    for (LONG y = p.y - radius; y <= p.y + radius; ++y) {
        for (LONG x = p.x - radius; x <= p.x + radius; ++x) {
            if (picture.Inside(x, y) && picture.At(x, y) == kSquareGreen) {
                ++patch.count;
                patch.box =
                    RECT{std::min(patch.box.left, x), std::min(patch.box.top, y),
                         std::max(patch.box.right, x + 1), std::max(patch.box.bottom, y + 1)};
            }
        }
    }
    return patch;
}

// The standard filter's symbol centred on p, within a pixel: a 12 x 12 square, its 10 x 10
// inside filled green in a one-pixel dark frame; whole asks for most of the inside.
void ExpectSquare(const Picture& picture, POINT p, bool whole) {
    const GreenPatch patch = GreenAround(picture, p, 9);
    ASSERT_GT(patch.count, 0);
    EXPECT_NEAR(patch.box.right - patch.box.left, 10, 1);
    EXPECT_NEAR(patch.box.bottom - patch.box.top, 10, 1);
    EXPECT_NEAR((patch.box.left + patch.box.right) / 2.0, p.x, 1.0);
    EXPECT_NEAR((patch.box.top + patch.box.bottom) / 2.0, p.y, 1.0);
    const LONG middle = (patch.box.top + patch.box.bottom) / 2;
    EXPECT_TRUE(Dark(picture.At(patch.box.left - 1, middle)));
    EXPECT_TRUE(Dark(picture.At(patch.box.right, middle)));
    if (whole) {
        EXPECT_GT(patch.count, 10 * 10 * 3 / 4) << "a whole square";
    }
}

// Green pixels whose four neighbours are green too: the insides of the squares, not the thin
// green lines of the motorway.
int GreenAreaPixels(const Picture& picture) {
    const auto green = [&](LONG x, LONG y) {
        return picture.Inside(x, y) && picture.At(x, y) == kSquareGreen;
    };
    int count = 0;
    for (LONG y = 0; y < picture.height; ++y) {
        for (LONG x = 0; x < picture.width; ++x) {
            count += green(x, y) && green(x - 1, y) && green(x + 1, y) && green(x, y - 1) &&
                             green(x, y + 1)
                         ? 1
                         : 0;
        }
    }
    return count;
}

struct Customer {
    const char* id;
    const char* name;
    const char* street;
    const char* postcode;
    const char* town;
};

// A user's addresses on the sample map: the customer table "Kunden" made through the control's
// extra layers, its rows typed into the SQLite file as a user types them, their positions
// handed in by the host, and mapdemo drawing the layer with --address-layer: green squares at
// the houses, a count where two customers share one, nothing for an address without a
// position.
TEST_F(MapDemoLayersTest, AUsersAddressesAreGreenSquaresOnTheMap) {
    const std::string layers = m_out.Path() + "/layers";
    std::filesystem::create_directories(layers);
    ComPtr<IExtraLayerManager2> extra;
    ASSERT_EQ(m_control->QueryInterface(IID_IExtraLayerManager2, extra.PutVoid()), S_OK);
    {
        BSTR name = SysAllocString(u"KUNDEN");
        BSTR visible = SysAllocString(u"Kunden");
        BSTR path = SysAllocString(std::u16string(layers.begin(), layers.end()).c_str());
        VARIANT_BOOL created = VARIANT_FALSE;
        EXPECT_EQ(extra->CreateNewLayer(lkAddressMonitor, dbJET, name, visible, path, nullptr,
                                        nullptr, nullptr, nullptr, nullptr, &created),
                  S_OK);
        SysFreeString(name);
        SysFreeString(visible);
        SysFreeString(path);
        ASSERT_EQ(created, VARIANT_TRUE);
    }
    const std::string database = layers + "/KUNDEN.adr/KUNDEN.MDB";
    ASSERT_TRUE(std::filesystem::exists(database));

    const Customer customers[] = {
        {"1", "Bäckerei Sommer", "Hauptstraße 12", "10115", "Berlin"},
        {"2", "Praxis Lind", "Hauptstraße 70", "10115", "Berlin"},
        {"3", "Blumen Hahn", "Hauptstraße 12", "10115", "Berlin"},
        {"4", "Kiosk am Lindenweg", "Lindenweg 3", "14467", "Potsdam"},
        {"5", "Café Linde", "Unter den Linden 5", "10117", "Berlin"},
        {"6", "Lager Nord", "Nirgendweg 5", "99999", "Nirgendwo"},
    };
    std::vector<std::string> inserts;
    for (const Customer& c : customers) {
        inserts.push_back(std::string("INSERT INTO _INDEXDATA (ID, NAME, STREET, POSTALCODE, "
                                      "TOWN, COUNTRY) VALUES ('") +
                          c.id + "', '" + c.name + "', '" + c.street + "', '" + c.postcode +
                          "', '" + c.town + "', 'D')");
    }
    fixtures::AddToSqliteDatabase(database, inserts);

    // The positions of the houses (the fourth on the image, north of Lindenweg); "Lager Nord"
    // has none.
    const POINT tileMiddle = TileMiddle();
    const std::map<std::string, POINT> places{
        {"1", Between('a', 'b', 0.5)}, {"2", Between('b', 'c', 0.5)},
        {"3", Between('a', 'b', 0.5)}, {"4", POINT{tileMiddle.x - 120, tileMiddle.y + 120}},
        {"5", Between('e', 'f', 0.5)},
    };
    ComPtr<IMapModel> map;
    ASSERT_EQ(m_control->QueryInterface(IID_IMapModel, map.PutVoid()), S_OK);
    ComPtr<IAMGeocoder> geocoder;
    {
        ComPtr<IEnumUnknown> models;
        ASSERT_EQ(map->EnumLayerModels(CLSID_AMModel, nullptr, models.ReleaseAndGetAddressOf()),
                  S_OK);
        IUnknown* next = nullptr;
        while (models->Next(1, &next, nullptr) == S_OK) {
            if (!geocoder) {
                next->QueryInterface(IID_IAMGeocoder, geocoder.PutVoid());
            }
            next->Release();
        }
    }
    ASSERT_TRUE(geocoder);
    const auto place = [&](const std::string& id, POINT at) {
        VARIANT key;
        VariantInit(&key);
        key.vt = VT_BSTR;
        key.bstrVal = SysAllocString(std::u16string(id.begin(), id.end()).c_str());
        EXPECT_EQ(geocoder->GeocodeByClientData(key, at.x, at.y, nullptr, nullptr, nullptr, nullptr,
                                                nullptr, 2),
                  S_OK)
            << id;
        VariantClear(&key);
    };
    for (const auto& [id, at] : places) {
        place(id, at);
    }
    const auto stored =
        fixtures::ReadSqliteRows(database, "SELECT ID, X, Y, GEOFLAGS FROM _INDEXDATA ORDER BY ID");
    ASSERT_EQ(stored.size(), 6U);
    for (const auto& row : stored) {
        const auto found = places.find(row[0]);
        if (found == places.end()) {
            EXPECT_TRUE(row[1] == "NULL" && (row[3] == "NULL" || row[3] == "0")) << row[0];
            continue;
        }
        EXPECT_EQ(row[1], std::to_string(found->second.x)) << row[0];
        EXPECT_EQ(row[2], std::to_string(found->second.y)) << row[0];
    }

    // "Standard" draws at 0.3 and closer.
    constexpr double kScale = 0.25;
    const std::string layerPath = " --address-layer " + database;
    const auto drawLayer = [&](const std::string& name) {
        const std::string png = m_out.Path() + "/" + name;
        char view[128];
        std::snprintf(view, sizeof view, " --center %ld,%ld --scale %.17g",
                      static_cast<long>(m_totalCenter.x), static_cast<long>(m_totalCenter.y),
                      kScale);
        const ProgramRun run =
            RunProgram(Registry(), kMapdemoProgram + " --map " + m_map + " --size 1024x768" + view +
                                       layerPath + " --out " + png);
        Picture picture;
        EXPECT_EQ(run.exitCode, 0) << run.output;
        EXPECT_TRUE(picture.Read(png)) << png;
        std::filesystem::copy_file(png, fixtures::TestArtefactFolder() + "/MapDemo." + name,
                                   std::filesystem::copy_options::overwrite_existing);
        m_control->put_Scaling(kScale);
        m_control->put_CenterX(m_totalCenter.x);
        m_control->put_CenterY(m_totalCenter.y);
        return picture;
    };
    const auto expectSquares = [&](const Picture& picture) {
        for (const auto& [id, at] : places) {
            const POINT p = Pixel(at);
            ASSERT_TRUE(picture.Inside(p.x - 8, p.y - 8) && picture.Inside(p.x + 8, p.y + 8)) << id;
            if (id == "1" || id == "3") {
                continue; // two customers at one house: the count box covers the square
            }
            SCOPED_TRACE("customer " + id);
            ExpectSquare(picture, p, true);
        }
        // Where two customers share the house, the count box: white with dark text in the
        // square's middle.
        const POINT shared = Pixel(places.at("1"));
        int white = 0;
        int dark = 0;
        for (LONG y = shared.y - 3; y <= shared.y + 3; ++y) {
            for (LONG x = shared.x - 4; x <= shared.x + 4; ++x) {
                white += picture.At(x, y) == 0xFFFFFF ? 1 : 0;
                dark += Dark(picture.At(x, y)) ? 1 : 0;
            }
        }
        EXPECT_GT(white, 0);
        EXPECT_GT(dark, 0);
    };

    const Picture first = drawLayer("kunden.png");
    expectSquares(first);
    // Three squares and the count box, and no green area anywhere else: none for "Lager Nord".
    EXPECT_LE(GreenAreaPixels(first), 3 * 8 * 8);

    // A customer typed in later appears at the next drawing; the others stay where they were.
    fixtures::AddToSqliteDatabase(
        database, {"INSERT INTO _INDEXDATA (ID, NAME, STREET, POSTALCODE, TOWN, COUNTRY) VALUES "
                   "('7', 'Buchladen', 'Friedrichstraße 4', '10115', 'Berlin', 'D')"});
    place("7", Between('b', 'e', 0.5));
    const Picture second = drawLayer("kunden-later.png");
    expectSquares(second);
    ExpectSquare(second, Pixel(Between('b', 'e', 0.5)), true);
    EXPECT_GT(GreenAreaPixels(second), GreenAreaPixels(first));
}

// The customers a user types into the table "Kunden": two at one house, two with typos that
// the geocoder corrects ("Hauptstrasse", "Berln"), one in the second town, and one address
// that is not on the map; and the customer typed in later, on "Unter den Linden" because
// "Friedrichstraße" has no house numbers on the sample map.
const Customer kCustomers[] = {
    {"1", "Bäckerei Sommer", "Hauptstraße 12", "10115", "Berlin"},
    {"2", "Praxis Lind", "Hauptstrasse 7", "10115", "Berlin"},
    {"3", "Kiosk", "Friedrichstraße 3", "10115", "Berln"},
    {"4", "Blumen Hahn", "Hauptstraße 12", "10115", "Berlin"},
    {"5", "Café am Weg", "Lindenweg 3", "14467", "Potsdam"},
    {"6", "Lager Nord", "Nirgendweg 5", "99999", "Nirgendwo"},
    {"7", "Café Linde", "Unter den Linden 5", "10117", "Berlin"},
};
const Customer kLaterCustomer{"8", "Buchladen", "Unter den Linden 15", "10117", "Berlin"};

// The INSERT statement that types a customer into the table with the default columns.
std::string CustomerInsert(const std::string& table, const Customer& c) {
    return "INSERT INTO " + table + " (ID, NAME, STREET, POSTALCODE, TOWN, COUNTRY) VALUES ('" +
           c.id + "', '" + c.name + "', '" + c.street + "', '" + c.postcode + "', '" + c.town +
           "', 'D')";
}

std::vector<std::string> CustomerInserts(const std::string& table) {
    std::vector<std::string> inserts;
    for (const Customer& c : kCustomers) {
        inserts.push_back(CustomerInsert(table, c));
    }
    return inserts;
}

std::vector<std::u16string> CustomerIds() {
    std::vector<std::u16string> ids;
    for (const Customer& c : kCustomers) {
        ids.push_back(platform::base::Utf8ToUtf16(c.id));
    }
    return ids;
}

// The rows with a position: ID, X, Y, POSTALCODE, TOWN, STREET.
std::string FoundRowsQuery(const std::string& table) {
    return "SELECT ID, X, Y, POSTALCODE, TOWN, STREET FROM " + table +
           " WHERE X IS NOT NULL ORDER BY ID";
}

std::map<std::string, POINT> PositionsOf(const std::vector<std::vector<std::string>>& rows) {
    std::map<std::string, POINT> found;
    for (const auto& row : rows) {
        found[row[0]] = POINT{std::stoi(row[1]), std::stoi(row[2])};
    }
    return found;
}

// The address monitor's layer on a copy of the sample map with its address index, geocoded
// by the geocoder component against the map the control shows, as a user runs it.
class MapDemoGeocodingTest : public MapDemoLayersTest {
protected:
    MapDemoGeocodingTest()
        : MapDemoLayersTest({kRasterServer, kConverterServer, kAddressServer, kGeocoderServer}) {}

    void SetUp() override {
        MapDemoLayersTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        {
            // The town layer's folder holds its own copy of the map data; the address index
            // goes beside it there.
            const std::string townLayer = m_map + "/Town.twn";
            CDataAccessManager_Impl manager{
                WideString::FromUtf8((townLayer + "/none.ini").c_str())};
            addressindex::BuildAddressIndex(townLayer, addressindex::kSampleMapDataSets, manager,
                                            addressindex::RelationFilesOf(manager));
        }
        const std::string ini = m_map + "/map.ini";
        BSTR dictionary = SysAllocString(std::u16string(ini.begin(), ini.end()).c_str());
        ASSERT_EQ(m_control->put_DataDictionary(dictionary), S_OK);
        SysFreeString(dictionary);
    }

    // The customer table "Kunden" made through the control's extra layers; its database file.
    std::string CreateCustomerTable() {
        const std::string layers = m_out.Path() + "/layers";
        std::filesystem::create_directories(layers);
        ComPtr<IExtraLayerManager2> extra;
        EXPECT_EQ(m_control->QueryInterface(IID_IExtraLayerManager2, extra.PutVoid()), S_OK);
        BSTR name = SysAllocString(u"KUNDEN");
        BSTR visible = SysAllocString(u"Kunden");
        BSTR path = SysAllocString(std::u16string(layers.begin(), layers.end()).c_str());
        VARIANT_BOOL created = VARIANT_FALSE;
        EXPECT_EQ(extra->CreateNewLayer(lkAddressMonitor, dbJET, name, visible, path, nullptr,
                                        nullptr, nullptr, nullptr, nullptr, &created),
                  S_OK);
        SysFreeString(name);
        SysFreeString(visible);
        SysFreeString(path);
        EXPECT_EQ(created, VARIANT_TRUE);
        return layers + "/KUNDEN.adr/KUNDEN.MDB";
    }

    static constexpr double kCustomerScale = 0.25; // "Standard" draws at 0.3 and closer

    // mapdemo's picture of the map copy with the address layer, at the total view's centre;
    // the in-process control is set to the same view.
    Picture DrawLayer(const std::string& name, const std::string& layer) {
        const std::string png = m_out.Path() + "/" + name;
        char view[128];
        std::snprintf(view, sizeof view, " --center %ld,%ld --scale %.17g",
                      static_cast<long>(m_totalCenter.x), static_cast<long>(m_totalCenter.y),
                      kCustomerScale);
        const ProgramRun run =
            RunProgram(Registry(), kMapdemoProgram + " --map " + m_map + " --size 1024x768" + view +
                                       " --address-layer '" + layer + "' --out " + png);
        Picture picture;
        EXPECT_EQ(run.exitCode, 0) << run.output;
        EXPECT_TRUE(picture.Read(png)) << png;
        std::filesystem::copy_file(png, fixtures::TestArtefactFolder() + "/MapDemo." + name,
                                   std::filesystem::copy_options::overwrite_existing);
        m_control->put_Scaling(kCustomerScale);
        m_control->put_CenterX(m_totalCenter.x);
        m_control->put_CenterY(m_totalCenter.y);
        return picture;
    }

    // A place of one customer shows its square; a place that several share, the count box.
    void ExpectCustomers(const Picture& picture, const std::map<std::string, POINT>& at) {
        std::map<std::pair<LONG, LONG>, int> sharing;
        for (const auto& [id, place] : at) {
            ++sharing[{place.x, place.y}];
        }
        for (const auto& [id, place] : at) {
            SCOPED_TRACE("customer " + id);
            const POINT p = Pixel(place);
            ASSERT_TRUE(picture.Inside(p.x - 8, p.y - 8) && picture.Inside(p.x + 8, p.y + 8));
            if (sharing[{place.x, place.y}] == 1) {
                // A town's or street's name drawn after the customers may lie over a part of
                // the square (dark text inside its frame): then part of its green shows.
                int text = 0;
                for (LONG y = p.y - 4; y <= p.y + 4; ++y) {
                    for (LONG x = p.x - 4; x <= p.x + 4; ++x) {
                        text += Dark(picture.At(x, y)) ? 1 : 0;
                    }
                }
                if (text > 0) {
                    EXPECT_GT(GreenAround(picture, p, 6).count, 10) << "a square under a name";
                } else {
                    ExpectSquare(picture, p, true);
                }
                continue;
            }
            int white = 0;
            for (LONG y = p.y - 3; y <= p.y + 3; ++y) {
                for (LONG x = p.x - 4; x <= p.x + 4; ++x) {
                    white += picture.At(x, y) == 0xFFFFFF ? 1 : 0;
                }
            }
            EXPECT_GT(white, 0) << "the count box";
        }
    }

    ComPtr<IAMGeocoder> Geocoder() {
        ComPtr<IMapModel> map;
        EXPECT_EQ(m_control->QueryInterface(IID_IMapModel, map.PutVoid()), S_OK);
        ComPtr<IAMGeocoder> geocoder;
        ComPtr<IEnumUnknown> models;
        if (map == nullptr ||
            FAILED(map->EnumLayerModels(CLSID_AMModel, nullptr, models.ReleaseAndGetAddressOf()))) {
            return geocoder;
        }
        IUnknown* next = nullptr;
        while (models->Next(1, &next, nullptr) == S_OK) {
            if (!geocoder) {
                next->QueryInterface(IID_IAMGeocoder, geocoder.PutVoid());
            }
            next->Release();
        }
        return geocoder;
    }

    // The control's map as the geocoder's reference table "Sample": its town layer.
    void AddSampleReference(IAMGeocoder& geocoder) {
        ComPtr<IMapModel> map;
        ASSERT_EQ(m_control->QueryInterface(IID_IMapModel, map.PutVoid()), S_OK);
        BSTR table = SysAllocString(u"Sample");
        EXPECT_EQ(geocoder.AddReferenceTable(table, map.Get()), S_OK);
        SysFreeString(table);
    }

    // Each row of FoundRowsQuery holds the X and Y that the geocoder answers for the address
    // the row holds now, its corrected one.
    void ExpectGeocoderPositions(const std::vector<std::vector<std::string>>& rows) {
        ASSERT_FALSE(rows.empty());
        for (const auto& row : rows) {
            SCOPED_TRACE("customer " + row[0] + ": " + row[5] + ", " + row[3] + " " + row[4]);
            const std::optional<POINT> answer = GeocoderPosition(row[3], row[4], row[5]);
            ASSERT_TRUE(answer.has_value());
            EXPECT_EQ(row[1], std::to_string(answer->x));
            EXPECT_EQ(row[2], std::to_string(answer->y));
        }
    }

    // The position the geocoder component answers for an address when asked directly, as the
    // address monitor asks it: a geocoder of its own with the control's map as reference table
    // "Sample", unique, phonetic and corrected results accepted. None when it accepts none.
    std::optional<POINT> GeocoderPosition(const std::string& postcode, const std::string& town,
                                          const std::string& street) {
        ComPtr<IGeocoder> geocoder;
        EXPECT_EQ(CoCreateInstance(CLSID_Geocoder, nullptr, CLSCTX_INPROC_SERVER, IID_IGeocoder,
                                   geocoder.PutVoid()),
                  S_OK);
        ComPtr<IGeocoderAdmin> admin;
        ComPtr<IMapModel> map;
        if (!geocoder || FAILED(geocoder->QueryInterface(IID_IGeocoderAdmin, admin.PutVoid())) ||
            FAILED(m_control->QueryInterface(IID_IMapModel, map.PutVoid()))) {
            ADD_FAILURE() << "no geocoder with a reference table";
            return std::nullopt;
        }
        BSTR table = SysAllocString(u"Sample");
        EXPECT_EQ(admin->AddReferenceTable(table, map.Get()), S_OK);
        SysFreeString(table);
        BSTR texts[5] = {
            SysAllocString(u"D"), SysAllocString(platform::base::Utf8ToUtf16(postcode).c_str()),
            SysAllocString(platform::base::Utf8ToUtf16(town).c_str()), SysAllocString(u""),
            SysAllocString(platform::base::Utf8ToUtf16(street).c_str())};
        VARIANT tables;
        VariantInit(&tables);
        VARIANT result;
        VariantInit(&result);
        furtherResultProcessing further = frpSKIP;
        constexpr ECoordFormat kMercator = static_cast<ECoordFormat>(3);
        const HRESULT hr = geocoder->SearchCoordinates(
            tables, &texts[0], &texts[1], &texts[2], &texts[3], &texts[4], 0, frpSKIP, frpACCEPT,
            frpSKIP, frpACCEPT, frpACCEPT, kMercator, &result, &further);
        for (BSTR text : texts) {
            SysFreeString(text);
        }
        std::optional<POINT> position;
        if (hr == S_OK && further == frpACCEPT && result.vt == (VT_ARRAY | VT_VARIANT)) {
            LONG lower[2] = {0, 0};
            SafeArrayGetLBound(result.parray, 1, &lower[0]);
            SafeArrayGetLBound(result.parray, 2, &lower[1]);
            const auto number = [&](LONG column) {
                LONG at[2] = {lower[0] + column, lower[1]};
                VARIANT cell;
                VariantInit(&cell);
                LONG value = 0;
                if (SUCCEEDED(SafeArrayGetElement(result.parray, at, &cell)) &&
                    SUCCEEDED(VariantChangeType(&cell, &cell, 0, VT_I4))) {
                    value = cell.lVal;
                }
                VariantClear(&cell);
                return value;
            };
            position = POINT{number(colXCOORD), number(colYCOORD)};
        }
        VariantClear(&result);
        return position;
    }

    // Geocodes the records of the ids against the control's map, accepting unique, phonetic
    // and corrected results.
    static HRESULT Geocode(IAMGeocoder& geocoder, const std::vector<std::u16string>& ids) {
        VARIANT list;
        VariantInit(&list);
        list.vt = VT_ARRAY | VT_VARIANT;
        list.parray = SafeArrayCreateVector(VT_VARIANT, 0, static_cast<ULONG>(ids.size()));
        for (LONG i = 0; i < static_cast<LONG>(ids.size()); ++i) {
            VARIANT id;
            id.vt = VT_BSTR;
            id.bstrVal = SysAllocString(ids[static_cast<size_t>(i)].c_str());
            (void)SafeArrayPutElement(list.parray, &i, &id);
            VariantClear(&id);
        }
        VARIANT tables;
        VariantInit(&tables);
        const HRESULT hr =
            geocoder.Geocode(tables, &list, 0, frpSKIP, frpACCEPT, frpSKIP, frpACCEPT, frpACCEPT);
        VariantClear(&list);
        return hr;
    }
};

TEST_F(MapDemoGeocodingTest, TheGeocoderPlacesAUsersAddressesOnTheSampleMap) {
    const std::string database = CreateCustomerTable();
    ASSERT_TRUE(std::filesystem::exists(database));
    fixtures::AddToSqliteDatabase(database, CustomerInserts("_INDEXDATA"));

    const ComPtr<IAMGeocoder> geocoder = Geocoder();
    ASSERT_TRUE(geocoder);
    AddSampleReference(*geocoder);
    // The run's progress as a host sees it.
    const auto progress = MakeComObject<addressmonitor::geofakes::ProgressSink>();
    {
        ComPtr<IConnectionPointContainer> container;
        ASSERT_EQ(geocoder->QueryInterface(IID_IConnectionPointContainer, container.PutVoid()),
                  S_OK);
        ComPtr<IConnectionPoint> point;
        ASSERT_EQ(container->FindConnectionPoint(IID_IAMGeocodingProgressEvent,
                                                 point.ReleaseAndGetAddressOf()),
                  S_OK);
        DWORD cookie = 0;
        ASSERT_EQ(point->Advise(progress->GetUnknown(), &cookie), S_OK);
    }
    ASSERT_EQ(Geocode(*geocoder, CustomerIds()), S_OK);
    // Every record treated, all but "Lager Nord" geocoded.
    LONG treated = 0;
    LONG geocoded = 0;
    for (const auto& event : progress->events) {
        treated += event.treated;
        geocoded += event.geocoded;
    }
    EXPECT_EQ(treated, 7);
    EXPECT_EQ(geocoded, 6);

    const auto rows = fixtures::ReadSqliteRows(
        database, "SELECT ID, X, Y, GEOFLAGS, STREET, TOWN FROM _INDEXDATA ORDER BY ID");
    ASSERT_EQ(rows.size(), 7U);
    for (const auto& row : rows) {
        SCOPED_TRACE("customer " + row[0] + ": " + row[1] + "," + row[2] + " flags " + row[3] +
                     " " + row[4] + ", " + row[5]);
        if (row[0] == "6") {
            EXPECT_EQ(row[1], "NULL");
            EXPECT_TRUE(row[3] == "NULL" || row[3] == "0");
            EXPECT_EQ(row[4], "Nirgendweg 5");
            continue;
        }
        ASSERT_NE(row[1], "NULL");
        EXPECT_NE(std::stol(row[3]) & 2, 0);
    }
    // The typed texts corrected, and flagged as corrected or found phonetically.
    EXPECT_EQ(rows[1][4], "Hauptstraße 7");
    EXPECT_EQ(rows[2][5], "Berlin");
    for (const size_t typo : {1U, 2U}) {
        EXPECT_NE(std::stol(rows[typo][3]) & (8 | 16), 0) << rows[typo][0];
    }
    EXPECT_EQ(rows[0][1], rows[3][1]);
    EXPECT_EQ(rows[0][2], rows[3][2]);
    // Hauptstraße 12 is found at its house; "Friedrichstraße" has no house numbers on the map,
    // so the kiosk at number 3 is placed where the street itself is found, without the exact
    // house-number flag, and not at a house of another street.
    EXPECT_NE(std::stol(rows[0][3]) & GCF_HNREXACT, 0);
    EXPECT_EQ(std::stol(rows[2][3]) & GCF_HNREXACT, 0);
    {
        const std::optional<POINT> street = GeocoderPosition("10115", "Berlin", "Friedrichstraße");
        ASSERT_TRUE(street.has_value());
        EXPECT_EQ(rows[2][1], std::to_string(street->x));
        EXPECT_EQ(rows[2][2], std::to_string(street->y));
        EXPECT_NE(rows[2][1], rows[0][1]);
    }
    // Each found row where the geocoder itself puts the address the row now holds.
    const auto foundRows = [&database] {
        return fixtures::ReadSqliteRows(database, FoundRowsQuery("_INDEXDATA"));
    };
    const auto firstRows = foundRows();
    ExpectGeocoderPositions(firstRows);

    // mapdemo draws the layer: a green square at each found customer's position, a count box
    // where two share one, none for "Lager Nord".
    const std::map<std::string, POINT> first = PositionsOf(firstRows);
    ASSERT_EQ(first.size(), 6U);
    const Picture before = DrawLayer("kunden-geocoded.png", database);
    ExpectCustomers(before, first);

    // A customer typed in later and geocoded by its id appears at the next drawing; the others
    // stay where they were.
    fixtures::AddToSqliteDatabase(database, {CustomerInsert("_INDEXDATA", kLaterCustomer)});
    ASSERT_EQ(Geocode(*geocoder, {u"8"}), S_OK);
    const auto secondRows = foundRows();
    ExpectGeocoderPositions(secondRows);
    const std::map<std::string, POINT> second = PositionsOf(secondRows);
    ASSERT_EQ(second.size(), 7U);
    for (const auto& [id, place] : first) {
        EXPECT_EQ(second.at(id).x, place.x) << id;
        EXPECT_EQ(second.at(id).y, place.y) << id;
    }
    const Picture after = DrawLayer("kunden-geocoded-later.png", database);
    ExpectCustomers(after, second);
    EXPECT_GT(GreenAreaPixels(after), GreenAreaPixels(before));

    // With the raster layer's tile in the folder: the tile under the streets and the squares
    // above both. This picture is the one kept for a person to look at.
    const size_t range = RasterRange(kCustomerScale);
    PlaceTile(static_cast<int>(range) + 1, kRasterRanges[range - 1]);
    const Picture together = DrawLayer("kunden-with-tile.png", database);
    ExpectCustomers(together, second);
    int tilePixels = 0;
    for (const uint32_t pixel : together.pixels) {
        tilePixels += (pixel & 0xFFFFFF) == kTileFill ? 1 : 0;
    }
    EXPECT_GT(tilePixels, 1000);
    // "Lindenweg 3" lies on the tile: its square is drawn over it.
    const POINT onTile = Pixel(second.at("5"));
    EXPECT_TRUE(together.Near(POINT{onTile.x, onTile.y - 20}, kTileFill, 3) ||
                together.Near(POINT{onTile.x, onTile.y + 20}, kTileFill, 3));
}

// The password of the test server's password file (the last field of its first line), or
// nothing without one.
std::string ServerPassword() {
    const char* file = std::getenv("PGPASSFILE");
    std::string line;
    if (file == nullptr || !std::getline(std::ifstream(file), line)) {
        return {};
    }
    const size_t colon = line.rfind(':');
    return colon == std::string::npos ? std::string() : line.substr(colon + 1);
}

std::string Lowered(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// The customers' layer ini file of a server layer made since a time. It lies in the folder
// "Address" of the installation's root, which the address monitor module reads when it is
// loaded: in this program, from the host of whichever test loaded the module first.
std::string LayerIniWrittenSince(std::filesystem::file_time_type since) {
    std::error_code error;
    for (const auto& entry :
         std::filesystem::directory_iterator(std::filesystem::temp_directory_path(), error)) {
        const std::filesystem::path ini = entry.path() / "Address" / "KUNDEN.adr" / "KUNDEN.INI";
        if (entry.path().filename().string().rfind("map-view-host-", 0) == 0 &&
            std::filesystem::is_regular_file(ini, error) &&
            std::filesystem::last_write_time(ini, error) >= since) {
            return ini.string();
        }
    }
    return "no KUNDEN.INI written in a host's folder";
}

// The pixels that are square green in one picture and not in the other.
int GreenDifferences(const Picture& a, const Picture& b) {
    if (a.width != b.width || a.height != b.height) {
        return a.width * a.height + 1;
    }
    int differing = 0;
    for (size_t i = 0; i < a.pixels.size(); ++i) {
        differing +=
            ((a.pixels[i] & 0xFFFFFF) == kSquareGreen) != ((b.pixels[i] & 0xFFFFFF) == kSquareGreen)
                ? 1
                : 0;
    }
    return differing;
}

// The same customers in the server database: the layer's tables made on the test server
// through the control, the rows typed through the server's client, geocoded, and drawn by
// mapdemo from the server layer at the pixels of the same customers' SQLite run.
class PostgresMapDemoGeocodingTest : public MapDemoGeocodingTest {};

TEST_F(PostgresMapDemoGeocodingTest, ServerCustomersAreGeocodedAndDrawnAtTheirPlaces) {
    const auto server = fixtures::PostgresDatabase::ServerParameters();
    if (!server) {
        GTEST_SKIP() << "no test server (CARTAVION_TEST_PG)";
    }
    ComPtr<IExtraLayerManager2> extra;
    ASSERT_EQ(m_control->QueryInterface(IID_IExtraLayerManager2, extra.PutVoid()), S_OK);

    // The customers' SQLite run, to compare with: geocoded, drawn, and its layer taken off the
    // control again.
    std::map<std::string, POINT> local;
    Picture localPicture;
    {
        const std::string file = CreateCustomerTable();
        fixtures::AddToSqliteDatabase(file, CustomerInserts("_INDEXDATA"));
        const ComPtr<IAMGeocoder> geocoder = Geocoder();
        ASSERT_TRUE(geocoder);
        AddSampleReference(*geocoder);
        ASSERT_EQ(Geocode(*geocoder, CustomerIds()), S_OK);
        local = PositionsOf(fixtures::ReadSqliteRows(file, FoundRowsQuery("_INDEXDATA")));
        ASSERT_EQ(local.size(), 6U);
        localPicture = DrawLayer("kunden-sqlite.png", file);
        // The layer's path as its model names it.
        BSTR path = nullptr;
        {
            ComPtr<ILayerModel> model;
            ASSERT_EQ(geocoder->QueryInterface(IID_ILayerModel, model.PutVoid()), S_OK);
            ASSERT_EQ(model->get_Path(&path), S_OK);
        }
        VARIANT_BOOL removed = VARIANT_FALSE;
        EXPECT_EQ(extra->RemoveLayer(lkAddressMonitor, path, &removed), S_OK);
        SysFreeString(path);
        // No address layer left on the map: the geocoder found next is the server layer's.
        ComPtr<IMapModel> map;
        ASSERT_EQ(m_control->QueryInterface(IID_IMapModel, map.PutVoid()), S_OK);
        ComPtr<IEnumUnknown> models;
        ASSERT_EQ(map->EnumLayerModels(CLSID_AMModel, nullptr, models.ReleaseAndGetAddressOf()),
                  S_OK);
        IUnknown* next = nullptr;
        ULONG left = 0;
        while (models->Next(1, &next, nullptr) == S_OK) {
            ++left;
            next->Release();
        }
        ASSERT_EQ(left, 0U);
    }

    const fixtures::PostgresDatabase database(*server);
    // The connection text the control builds names no database: the server's client takes
    // the test's own from the environment, in this process and in mapdemo's.
    ASSERT_EQ(::setenv("PGDATABASE", database.Name().c_str(), 1), 0);
    // The password is handed in as a host would; the layer's ini file must not keep it.
    const std::string password = ServerPassword();
    const auto creating = std::filesystem::file_time_type::clock::now();
    {
        BSTR name = SysAllocString(u"KUNDEN");
        BSTR visible = SysAllocString(u"Kunden");
        BSTR path = SysAllocString(u"");
        BSTR source = SysAllocString(platform::base::Utf8ToUtf16(database.Host()).c_str());
        BSTR user = SysAllocString(platform::base::Utf8ToUtf16(database.User()).c_str());
        BSTR secret = SysAllocString(platform::base::Utf8ToUtf16(password).c_str());
        VARIANT_BOOL created = VARIANT_FALSE;
        EXPECT_EQ(extra->CreateNewLayer(lkAddressMonitor, dbSQL, name, visible, path, source,
                                        nullptr, nullptr, user, secret, &created),
                  S_OK);
        for (BSTR text : {name, visible, path, source, user, secret}) {
            SysFreeString(text);
        }
        ASSERT_EQ(created, VARIANT_TRUE);
    }
    EXPECT_NE(database.Value("SELECT count(*) FROM information_schema.tables WHERE "
                             "left(upper(table_name), 12) = 'MAL_KUNDEN__'"),
              "0");
    // KUNDEN.INI, beside the installation's address layers and readable by anyone who finds
    // the layer, names the server and its user but no password.
    {
        const std::string ini = LayerIniWrittenSince(creating);
        std::ifstream in(ini, std::ios::binary);
        ASSERT_TRUE(in) << ini;
        const std::string text((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
        EXPECT_NE(text.find("Data Source=" + database.Host()), std::string::npos) << text;
        EXPECT_NE(text.find("User ID=" + database.User()), std::string::npos) << text;
        EXPECT_EQ(Lowered(text).find("password"), std::string::npos) << text;
        EXPECT_EQ(Lowered(text).find("pwd"), std::string::npos) << text;
        if (!password.empty()) {
            EXPECT_EQ(text.find(password), std::string::npos) << "the password is in " << ini;
        }
    }

    const std::string table = "MAL_KUNDEN__IDX";
    for (const std::string& insert : CustomerInserts(table)) {
        database.Execute(insert);
    }
    const ComPtr<IAMGeocoder> geocoder = Geocoder();
    ASSERT_TRUE(geocoder);
    AddSampleReference(*geocoder);
    ASSERT_EQ(Geocode(*geocoder, CustomerIds()), S_OK);

    const auto firstRows = database.Rows(FoundRowsQuery(table));
    ExpectGeocoderPositions(firstRows);
    const std::map<std::string, POINT> first = PositionsOf(firstRows);
    ASSERT_EQ(first.size(), local.size());
    for (const auto& [id, place] : local) {
        ASSERT_EQ(first.count(id), 1U) << id;
        EXPECT_EQ(first.at(id).x, place.x) << id;
        EXPECT_EQ(first.at(id).y, place.y) << id;
    }
    EXPECT_EQ(database.Value("SELECT STREET FROM " + table + " WHERE ID = '2'"), "Hauptstraße 7");
    EXPECT_EQ(database.Value("SELECT TOWN FROM " + table + " WHERE ID = '3'"), "Berlin");

    // The server layer as the presenter names it, drawn with the squares and the count box at
    // the SQLite run's pixels.
    const std::string layer = "SQL:Provider=SQLOLEDB;Data Source=" + database.Host() +
                              ";User ID=" + database.User() + ";LAYERS=KUNDEN";
    const Picture drawn = DrawLayer("kunden-server.png", layer);
    ExpectCustomers(drawn, first);
    EXPECT_GT(GreenAreaPixels(drawn), 0);
    EXPECT_EQ(GreenDifferences(drawn, localPicture), 0);

    // A row typed in later through the client appears at the next drawing.
    database.Execute(CustomerInsert(table, kLaterCustomer));
    ASSERT_EQ(Geocode(*geocoder, {u"8"}), S_OK);
    const auto secondRows = database.Rows(FoundRowsQuery(table));
    ExpectGeocoderPositions(secondRows);
    const std::map<std::string, POINT> second = PositionsOf(secondRows);
    ASSERT_EQ(second.size(), 7U);
    const Picture later = DrawLayer("kunden-server-later.png", layer);
    ExpectCustomers(later, second);
    EXPECT_GT(GreenAreaPixels(later), GreenAreaPixels(drawn));
    ::unsetenv("PGDATABASE");
}

// --- a route on the sample map ---------------------------------------------------------------

// The route's two stations: on "Hauptstraße" halfway from a to b, west of its crossing with
// "Friedrichstraße" at b, and on the one-way "Friedrichstraße" halfway from e to m, south of
// the crossing. Driving east and then south, the route turns right at b. The destination lies
// a segment beyond the turn: the last segment of a route carries the destination station,
// whose entry the list shows as the station, so a turn onto the destination's own segment is
// not listed as a turn.
const POINT kRouteStart = Between('a', 'b', 0.5);
const POINT kRouteDestination = Between('e', 'm', 0.5);

// The route list's columns that the test reads.
constexpr LONG kListDescription = 3;
constexpr LONG kListRoute = 8;
constexpr LONG kListSymbol = 9;

// The basis route's colour (the template's 0xA00000), as a picture's 0xRRGGBB and as a window
// pixel's COLORREF; the station flags' colours as COLORREFs.
constexpr uint32_t kRouteRgb = 0x0000A0;
constexpr COLORREF kRouteColour = 0xA00000;
constexpr COLORREF kStartFlag = 0x00FF00;
constexpr COLORREF kDestinationFlag = 0x0000FF;

// Text of one element of a safe array; variants and arrays inside are written out in full.
std::string Flatten(const VARIANT& value);

std::string ArrayText(SAFEARRAY* array) {
    const UINT dims = SafeArrayGetDim(array);
    VARTYPE type = VT_EMPTY;
    SafeArrayGetVartype(array, &type);
    std::vector<LONG> low(dims);
    std::vector<LONG> high(dims);
    std::string text = "[";
    for (UINT d = 0; d < dims; ++d) {
        SafeArrayGetLBound(array, d + 1, &low[d]);
        SafeArrayGetUBound(array, d + 1, &high[d]);
        text += std::to_string(low[d]) + ".." + std::to_string(high[d]) + ";";
        if (high[d] < low[d]) {
            return text + "]";
        }
    }
    std::vector<LONG> at = low;
    for (;;) {
        void* element = nullptr;
        if (SUCCEEDED(SafeArrayPtrOfIndex(array, at.data(), &element)) && element != nullptr) {
            if (type == VT_VARIANT) {
                text += Flatten(*static_cast<VARIANT*>(element));
            } else if (SafeArrayGetElemsize(array) <= sizeof(LONGLONG)) {
                VARIANT plain;
                VariantInit(&plain);
                plain.vt = type;
                std::memcpy(&plain.llVal, element, SafeArrayGetElemsize(array));
                text += Flatten(plain); // a borrowed BSTR: not cleared
            }
        }
        text += ",";
        UINT d = 0;
        while (d < dims && ++at[d] > high[d]) {
            at[d] = low[d];
            ++d;
        }
        if (d == dims) {
            break;
        }
    }
    return text + "]";
}

std::string Flatten(const VARIANT& value) {
    if ((value.vt & VT_ARRAY) != 0) {
        return value.parray == nullptr ? "[null]" : ArrayText(value.parray);
    }
    VARIANT text;
    VariantInit(&text);
    std::string out = std::to_string(value.vt) + ":";
    if (value.vt != VT_EMPTY && value.vt != VT_NULL &&
        SUCCEEDED(VariantChangeType(&text, &value, 0, VT_BSTR)) && text.bstrVal != nullptr) {
        out += platform::base::Utf16ToUtf8(text.bstrVal);
    }
    VariantClear(&text);
    return out;
}

// One cell of a route list [column, row] as text (empty for a missing or empty value).
std::u16string ListText(SAFEARRAY* list, LONG column, LONG row) {
    VARIANT value;
    VariantInit(&value);
    LONG at[2] = {column, row};
    std::u16string text;
    if (SUCCEEDED(SafeArrayGetElement(list, at, &value)) && value.vt == VT_BSTR &&
        value.bstrVal != nullptr) {
        text = value.bstrVal;
    }
    VariantClear(&value);
    return text;
}

std::vector<uint8_t> Bytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The sample map that the build writes carries Germany's address index in its town layer: the
// geocoder, bound to the map's folder as a host binds it, finds an address on it.
class MapDemoSampleAddressTest : public MapDemoPictureTest {
protected:
    MapDemoSampleAddressTest() : MapDemoPictureTest({kGeocoderServer}) {}
};

TEST_F(MapDemoSampleAddressTest, TheGeocoderFindsHauptstrasse12OnTheBuiltSampleMap) {
    CLSID clsid{};
    ASSERT_EQ(CLSIDFromProgID(u"Cartavion5.Geocoder", &clsid), S_OK);
    ComPtr<IGeocoder> geocoder;
    ASSERT_EQ(
        CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IGeocoder, geocoder.PutVoid()),
        S_OK);
    const std::string folder = kSampleMapFolder;
    VARIANT map;
    VariantInit(&map);
    map.vt = VT_BSTR;
    map.bstrVal = SysAllocString(std::u16string(folder.begin(), folder.end()).c_str());
    ASSERT_EQ(geocoder->SetMap(map), S_OK);
    VariantClear(&map);
    BSTR none = SysAllocString(u"");
    BSTR town = SysAllocString(u"Berlin");
    BSTR street = SysAllocString(u"Hauptstraße 12");
    VARIANT result;
    VariantInit(&result);
    EXPECT_EQ(geocoder->FindCoordinates(none, none, town, none, street, none, cfMERCATOR, &result),
              S_OK);
    SysFreeString(none);
    SysFreeString(town);
    SysFreeString(street);
    ASSERT_EQ(result.vt, VT_ARRAY | VT_VARIANT);
    const auto cell = [&](LONG column) { return fixtures::FirstRowText(result.parray, column); };
    EXPECT_EQ(cell(erpLocation), "Berlin");
    EXPECT_EQ(cell(erpStreet), "Hauptstra\u00dfe");
    EXPECT_EQ(cell(erpHouseNo), "12");
    // On Hauptstraße, between its ends a and c.
    const LONG x = std::atol(cell(erpXCoord).c_str());
    const LONG y = std::atol(cell(erpYCoord).c_str());
    EXPECT_GT(x, MapUnits('a').x);
    EXPECT_LT(x, MapUnits('c').x);
    EXPECT_NEAR(y, MapUnits('a').y, 50);
    VariantClear(&result);
}

namespace {

// Holds the process to a soft limit of open files for its lifetime (never above the former).
class DescriptorLimit {
public:
    explicit DescriptorLimit(rlim_t limit) {
        ::getrlimit(RLIMIT_NOFILE, &m_former);
        rlimit lowered = m_former;
        lowered.rlim_cur = std::min(lowered.rlim_cur, limit);
        ::setrlimit(RLIMIT_NOFILE, &lowered);
    }
    ~DescriptorLimit() { ::setrlimit(RLIMIT_NOFILE, &m_former); }
    DescriptorLimit(const DescriptorLimit&) = delete;
    DescriptorLimit& operator=(const DescriptorLimit&) = delete;

private:
    rlimit m_former{};
};

} // namespace

// A map of twenty country data sets (the sample map's German set copied under further names)
// has about 150 address index files per set, far more than the usual limit of 1,024 open files.
// mapdemo draws it under that limit as it draws the sample map, where the copies lie, and the
// geocoder finds Hauptstraße 12 on it with the test's own process held to the limit.
TEST_F(MapDemoSampleAddressTest, TwentyDataSetsDrawAndAnswerASearchUnderTheUsualDescriptorLimit) {
    const std::string folder = m_out.Path() + "/twenty";
    ASSERT_EQ(fixtures::WriteManyDataSetMap(kSampleMapFolder, folder, 20).size(), 18U);
    Picture pictures[2];
    const std::string maps[2] = {folder, kSampleMapFolder};
    for (int i = 0; i < 2; ++i) {
        const std::string png = m_out.Path() + "/many" + std::to_string(i) + ".png";
        const ProgramRun run =
            RunProgram(Registry(), "sh -c 'ulimit -n 1024 && exec " + kMapdemoProgram + " --map " +
                                       maps[i] + " --size 512x384 --out " + png + "'");
        ASSERT_EQ(run.exitCode, 0) << maps[i] << "\n" << run.output;
        ASSERT_TRUE(pictures[i].Read(png)) << png;
    }
    EXPECT_EQ(pictures[0].width, 512);
    EXPECT_TRUE(pictures[0].pixels == pictures[1].pixels);

    const DescriptorLimit limit(1024);
    CLSID clsid{};
    ASSERT_EQ(CLSIDFromProgID(u"Cartavion5.Geocoder", &clsid), S_OK);
    ComPtr<IGeocoder> geocoder;
    ASSERT_EQ(
        CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IGeocoder, geocoder.PutVoid()),
        S_OK);
    VARIANT map;
    VariantInit(&map);
    map.vt = VT_BSTR;
    map.bstrVal = SysAllocString(std::u16string(folder.begin(), folder.end()).c_str());
    ASSERT_EQ(geocoder->SetMap(map), S_OK);
    VariantClear(&map);
    BSTR none = SysAllocString(u"");
    BSTR town = SysAllocString(u"Berlin");
    BSTR street = SysAllocString(u"Hauptstraße 12");
    VARIANT result;
    VariantInit(&result);
    EXPECT_EQ(geocoder->FindCoordinates(none, none, town, none, street, none, cfMERCATOR, &result),
              S_OK);
    SysFreeString(none);
    SysFreeString(town);
    SysFreeString(street);
    ASSERT_EQ(result.vt, VT_ARRAY | VT_VARIANT);
    const auto cell = [&](LONG column) { return fixtures::FirstRowText(result.parray, column); };
    EXPECT_EQ(cell(erpLocation), "Berlin");
    EXPECT_EQ(cell(erpStreet), "Hauptstra\u00dfe");
    EXPECT_EQ(cell(erpHouseNo), "12");
    const LONG x = std::atol(cell(erpXCoord).c_str());
    EXPECT_GT(x, MapUnits('a').x);
    EXPECT_LT(x, MapUnits('c').x);
    VariantClear(&result);
}

// Past the data sets that the map data file cache holds the files of (README.md: about 40 laid
// out as the sample map is), the files that find no slot are not opened: each is named on
// standard error as a file that cannot be opened, its layer draws without it, and the map's
// first data sets are drawn whole.
TEST_F(MapDemoSampleAddressTest, AMapOfMoreDataSetsThanTheFileCacheHoldsNamesTheFilesItLeavesOut) {
    const std::string folder = m_out.Path() + "/fifty";
    ASSERT_EQ(fixtures::WriteManyDataSetMap(kSampleMapFolder, folder, 50).size(), 48U);
    const std::string png = m_out.Path() + "/fifty.png";
    const ProgramRun run = RunProgram(Registry(), kMapdemoProgram + " --map " + folder +
                                                      " --size 256x192 --out " + png);
    EXPECT_EQ(run.exitCode, 0) << run.output;
    const std::string slots =
        ": cannot be opened: all 350 file slots of the map data file cache are in use; left out";
    const size_t named = run.output.find(slots);
    ASSERT_NE(named, std::string::npos) << run.output;
    // The line names a file of the map.
    const size_t line = run.output.rfind('\n', named) + 1;
    EXPECT_NE(run.output.substr(line, named - line).find(folder + "/"), std::string::npos)
        << run.output.substr(line, named - line);
}

// The end result a user sees: the routing module registered beside the kernel, the sample map
// opened in the control with its routing layer, and a route from "Hauptstraße" onto
// "Friedrichstraße" calculated through the layer's scripting facade, listed, saved and loaded
// back, and drawn, in the control of the test's process and by mapdemo.
class MapDemoRouteTest : public MapDemoPictureTest {
protected:
    MapDemoRouteTest() : MapDemoPictureTest({kPathrelServer}) {}

    void SetUp() override {
        MapDemoPictureTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        ComPtr<IMapViewManager> manager;
        ASSERT_EQ(m_control->QueryInterface(IID_IMapViewManager, manager.PutVoid()), S_OK);
        ComPtr<IEnumUnknown> views;
        ASSERT_EQ(manager->EnumLayerViews(views.ReleaseAndGetAddressOf()), S_OK);
        IUnknown* next = nullptr;
        while (views && views->Next(1, &next, nullptr) == S_OK) {
            if (!m_routing) {
                next->QueryInterface(IID_IRoutingDispatch, m_routing.PutVoid());
                next->QueryInterface(IID_IRoutingView, m_view.PutVoid());
            }
            next->Release();
        }
        ASSERT_TRUE(m_routing) << "the map has no routing layer";
        ASSERT_TRUE(m_view);
        ComPtr<ILayerViewManager> layer;
        ComPtr<ILayerModel> model;
        ASSERT_EQ(m_view->QueryInterface(IID_ILayerViewManager, layer.PutVoid()), S_OK);
        ASSERT_EQ(layer->get_LayerModel(model.ReleaseAndGetAddressOf()), S_OK);
        ASSERT_EQ(model->QueryInterface(IID_IRouteLister3, m_lister.PutVoid()), S_OK);
        // No automatic toll scenario, so that the calculation never needs a toll object.
        ComPtr<IConfigureToll> toll;
        ASSERT_EQ(model->QueryInterface(IID_IConfigureToll, toll.PutVoid()), S_OK);
        ASSERT_EQ(toll->put_AutoSelectScenarioOnRouting(VARIANT_FALSE), S_OK);
        ComPtr<IOleWindow> window;
        ASSERT_EQ(m_ole->QueryInterface(IID_IOleWindow, window.PutVoid()), S_OK);
        ASSERT_EQ(window->GetWindow(&m_window), S_OK);
    }
    void TearDown() override {
        m_route.Reset();
        m_lister.Reset();
        m_view.Reset();
        m_routing.Reset();
        MapDemoPictureTest::TearDown();
    }

    // Adds the two stations and calculates the route; the route the view is connected to.
    void CalculateRoute() {
        ComPtr<IStations> stations;
        ASSERT_EQ(m_routing->get_Stations(stations.ReleaseAndGetAddressOf()), S_OK);
        for (const POINT& at : {kRouteStart, kRouteDestination}) {
            BSTR name = SysAllocString(u"Station");
            ASSERT_EQ(stations->Add(at.x, at.y, name), S_OK);
            SysFreeString(name);
        }
        ASSERT_EQ(m_routing->CalcRoute(VARIANT_FALSE), S_OK) << ErrorText();
        ComPtr<IUnknown> route;
        ASSERT_EQ(m_view->get_RouteConnectedTo(route.ReleaseAndGetAddressOf()), S_OK);
        ASSERT_EQ(route->QueryInterface(IID_IRoute, m_route.PutVoid()), S_OK);
    }

    static std::string ErrorText() {
        IErrorInfo* info = nullptr;
        std::string text;
        if (GetErrorInfo(0, &info) == S_OK && info != nullptr) {
            BSTR description = nullptr;
            if (SUCCEEDED(info->GetDescription(&description)) && description != nullptr) {
                text = platform::base::Utf16ToUtf8(description);
            }
            SysFreeString(description);
            info->Release();
        }
        return text;
    }

    // The view that shows the route large: centred on the crossing, a quarter of the scale
    // that shows the whole map. The in-process control is set to it.
    POINT RouteCenter() const { return MapUnits('b'); }
    double RouteScale() const { return m_totalScale / 4; }
    void ShowRoute() {
        m_control->put_Scaling(RouteScale());
        m_control->put_CenterX(RouteCenter().x);
        m_control->put_CenterY(RouteCenter().y);
    }

    // One synchronous paint of the control's window, every layer drawn.
    void PaintNow() {
        ASSERT_EQ(m_control->put_Interruptable(VARIANT_FALSE), S_OK);
        VARIANT all;
        VariantInit(&all);
        m_control->Refresh(all);
        InvalidateRect(m_window, nullptr, TRUE);
        UpdateWindow(m_window);
        m_host.PumpUntilIdle();
    }

    // A point of the basis route's polygon in the view set last, with the unit normal of its
    // stretch.
    struct RouteSample {
        POINT at;
        double nx;
        double ny;
    };
    // Points every 3 pixels along the basis route's polygon, those within 16 pixels of either
    // station left out (flags and their links stand there).
    std::vector<RouteSample> RouteSamples() {
        VARIANT polygon;
        VariantInit(&polygon);
        std::vector<RouteSample> samples;
        EXPECT_EQ(m_lister->GetPolygon(m_route.Get(), 0, &polygon), S_OK);
        if (polygon.vt != (VT_ARRAY | VT_I4) || polygon.parray == nullptr) {
            ADD_FAILURE() << "no polygon: " << Flatten(polygon);
            VariantClear(&polygon);
            return samples;
        }
        LONG low[2] = {};
        LONG high[2] = {};
        for (UINT d = 0; d < 2; ++d) {
            SafeArrayGetLBound(polygon.parray, d + 1, &low[d]);
            SafeArrayGetUBound(polygon.parray, d + 1, &high[d]);
        }
        // One dimension runs over the points, the other over x and y.
        const UINT along = high[1] - low[1] == 1 ? 0 : 1;
        const UINT xy = 1 - along;
        std::vector<POINT> corners;
        for (LONG i = low[along]; i <= high[along]; ++i) {
            LONG at[2] = {};
            LONG value[2] = {};
            for (LONG k = 0; k < 2; ++k) {
                at[along] = i;
                at[xy] = low[xy] + k;
                SafeArrayGetElement(polygon.parray, at, &value[k]);
            }
            corners.push_back(Pixel(POINT{value[0], value[1]}));
        }
        VariantClear(&polygon);
        const POINT start = Pixel(kRouteStart);
        const POINT destination = Pixel(kRouteDestination);
        for (size_t i = 1; i < corners.size(); ++i) {
            const POINT a = corners[i - 1];
            const POINT b = corners[i];
            const double length = std::hypot(b.x - a.x, b.y - a.y);
            if (length < 1) {
                continue;
            }
            const int steps = std::max(1, static_cast<int>(length / 3));
            for (int step = 0; step < steps; ++step) {
                const double t = static_cast<double>(step) / steps;
                const POINT p{static_cast<LONG>(std::lround(a.x + (b.x - a.x) * t)),
                              static_cast<LONG>(std::lround(a.y + (b.y - a.y) * t))};
                if (std::hypot(p.x - start.x, p.y - start.y) > 16 &&
                    std::hypot(p.x - destination.x, p.y - destination.y) > 16) {
                    samples.push_back({p, -(b.y - a.y) / length, (b.x - a.x) / length});
                }
            }
        }
        return samples;
    }

    // The route line is a band wider than the street by the basis route's expansion, drawn
    // below the street, which covers its middle: whether the colour shows within the band's
    // reach on both sides of the sample. `shows` tells whether a pixel has the colour.
    template <class Shows> static bool OnBothSides(const RouteSample& sample, Shows shows) {
        constexpr int kBandReach = 20;
        bool sides[2] = {false, false};
        for (int side = 0; side < 2; ++side) {
            const double sign = side == 0 ? 1.0 : -1.0;
            for (int t = 1; t <= kBandReach && !sides[side]; ++t) {
                sides[side] =
                    shows(static_cast<LONG>(std::lround(sample.at.x + sign * t * sample.nx)),
                          static_cast<LONG>(std::lround(sample.at.y + sign * t * sample.ny)));
            }
        }
        return sides[0] && sides[1];
    }

    // Points along Hauptstraße east of the crossing, where the route does not go.
    std::vector<POINT> OffRoutePixels() {
        std::vector<POINT> points;
        for (int i = 2; i <= 8; ++i) {
            points.push_back(Pixel(Between('b', 'c', i / 10.0)));
        }
        return points;
    }

    ComPtr<IRoutingDispatch> m_routing;
    ComPtr<IRoutingView> m_view;
    ComPtr<IRouteLister3> m_lister;
    ComPtr<IRoute> m_route;
    HWND m_window = nullptr;
};

TEST_F(MapDemoRouteTest, TheRouteListNamesTheStreetsInOrderAndTurnsRightOntoFriedrichstrasse) {
    CalculateRoute();
    ASSERT_FALSE(HasFatalFailure());
    // The list at a detail level: its rows as "street | description" lines, the streets in
    // driving order, the rows turning right onto Friedrichstraße and the first and last symbol.
    struct Listed {
        std::string all;
        std::vector<std::u16string> streets;
        int turns = 0;
        std::u16string first, last;
    };
    const auto list = [&](LONG level) {
        Listed listed;
        VARIANT rowsOfList;
        VariantInit(&rowsOfList);
        // GetRows(-1) reads up to the end of the rows, which it answers with S_FALSE, and the
        // facade passes that on.
        EXPECT_EQ(m_routing->get_RouteList(0, level, VARIANT_FALSE, &rowsOfList), S_FALSE)
            << ErrorText();
        LONG rows = -1;
        if (rowsOfList.vt != (VT_ARRAY | VT_VARIANT) ||
            SafeArrayGetUBound(rowsOfList.parray, 2, &rows) != S_OK) {
            ADD_FAILURE() << "no list at level " << level;
            VariantClear(&rowsOfList);
            return listed;
        }
        ++rows;
        for (LONG row = 0; row < rows; ++row) {
            const std::u16string street = ListText(rowsOfList.parray, kListRoute, row);
            const std::u16string description = ListText(rowsOfList.parray, kListDescription, row);
            listed.all += platform::base::Utf16ToUtf8(street) + " | " +
                          platform::base::Utf16ToUtf8(description) + "\n";
            if (!street.empty() && (listed.streets.empty() || listed.streets.back() != street)) {
                listed.streets.push_back(street);
            }
            // The route starts in the built-up area of Berlin, and the turn names it.
            listed.turns +=
                description == u"in Berlin turn right onto Friedrichstra\u00dfe " ? 1 : 0;
        }
        listed.first = ListText(rowsOfList.parray, kListSymbol, 0);
        listed.last = ListText(rowsOfList.parray, kListSymbol, rows - 1);
        VariantClear(&rowsOfList);
        return listed;
    };
    // The itinerary (level 3) holds the stations' flags first and last and the turn at the
    // crossing to the right (east, then south); the first street has no manoeuvre of its own,
    // so the streets in driving order are read from the segment rows (level 5).
    const Listed itinerary = list(3);
    EXPECT_EQ(itinerary.turns, 1) << itinerary.all;
    EXPECT_EQ(itinerary.first, u"sflag") << itinerary.all;
    EXPECT_EQ(itinerary.last, u"eflag") << itinerary.all;
    const Listed segments = list(5);
    EXPECT_EQ(segments.streets,
              (std::vector<std::u16string>{u"Hauptstra\u00dfe", u"Friedrichstra\u00dfe"}))
        << segments.all;
}

TEST_F(MapDemoRouteTest, ASavedRouteLoadsIntoASecondListerEqualAndSavesTheSameBytes) {
    CalculateRoute();
    ASSERT_FALSE(HasFatalFailure());
    const std::string first = m_out.Path() + "/first";
    const std::string second = m_out.Path() + "/second";
    std::filesystem::create_directories(first);
    std::filesystem::create_directories(second);
    const auto text = [](const std::string& folder) {
        return SysAllocString(platform::base::Utf8ToUtf16(folder).c_str());
    };
    BSTR firstFolder = text(first);
    BSTR secondFolder = text(second);
    BSTR name = nullptr;
    ASSERT_EQ(m_lister->SaveRoute(firstFolder, 1, 1, 1, m_route.Get(), &name), S_OK) << ErrorText();
    ASSERT_NE(name, nullptr);
    const std::string file = "/" + platform::base::Utf16ToUtf8(name) + ".rtr";
    // Saving moved the route on to its next alternative, as loading does the loaded one: saved
    // again, the first file holds what the loaded route saves.
    BSTR savedAgain = nullptr;
    ASSERT_EQ(m_lister->SaveRoute(firstFolder, 1, 1, 1, m_route.Get(), &savedAgain), S_OK)
        << ErrorText();
    SysFreeString(savedAgain);

    // A second route lister on the same map reads it.
    ComPtr<IRouteLister3> other;
    ASSERT_EQ(CoCreateInstance(CLSID_RouteLister, nullptr, CLSCTX_INPROC_SERVER, IID_IRouteLister3,
                               other.PutVoid()),
              S_OK);
    ComPtr<ILayerModel> otherModel;
    ASSERT_EQ(other->QueryInterface(IID_ILayerModel, otherModel.PutVoid()), S_OK);
    BSTR mapFolder = text(kSampleMapFolder);
    EXPECT_EQ(otherModel->put_Path(mapFolder), S_OK);
    SysFreeString(mapFolder);
    ComPtr<IRoute> loaded;
    ASSERT_EQ(other->LoadRoute(firstFolder, 1, 1, 0, name, loaded.ReleaseAndGetAddressOf()), S_OK)
        << ErrorText();
    ASSERT_TRUE(loaded);

    // Every level of the route list, the stations, and the duration and distance are equal.
    for (LONG level = 1; level <= 5; ++level) {
        VARIANT a;
        VARIANT b;
        VariantInit(&a);
        VariantInit(&b);
        const HRESULT hrA = m_lister->GetRoute(m_route.Get(), 0, level, VARIANT_FALSE, &a);
        const HRESULT hrB = other->GetRoute(loaded.Get(), 0, level, VARIANT_FALSE, &b);
        EXPECT_EQ(hrA, hrB) << "level " << level;
        EXPECT_EQ(Flatten(a), Flatten(b)) << "level " << level;
        if (level == 3) {
            EXPECT_EQ(hrA, S_OK);
            EXPECT_GT(Flatten(a).size(), 100U);
        }
        VariantClear(&a);
        VariantClear(&b);
    }
    POINT stationsA[8] = {};
    POINT stationsB[8] = {};
    LONG countA = 0;
    LONG countB = 0;
    ASSERT_EQ(m_route->GetPointsOfStations(stationsA, &countA, 8), S_OK);
    ASSERT_EQ(loaded->GetPointsOfStations(stationsB, &countB, 8), S_OK);
    ASSERT_EQ(countA, 2);
    ASSERT_EQ(countB, countA);
    for (LONG i = 0; i < countA; ++i) {
        EXPECT_EQ(stationsA[i].x, stationsB[i].x);
        EXPECT_EQ(stationsA[i].y, stationsB[i].y);
    }
    ComPtr<IRoute3> routeA;
    ComPtr<IRoute3> routeB;
    ASSERT_EQ(m_route->QueryInterface(IID_IRoute3, routeA.PutVoid()), S_OK);
    ASSERT_EQ(loaded->QueryInterface(IID_IRoute3, routeB.PutVoid()), S_OK);
    VARIANT durationA;
    VARIANT durationB;
    VariantInit(&durationA);
    VariantInit(&durationB);
    ASSERT_EQ(routeA->GetDurationAndDistance(&durationA), S_OK);
    ASSERT_EQ(routeB->GetDurationAndDistance(&durationB), S_OK);
    EXPECT_EQ(Flatten(durationA), Flatten(durationB));
    VariantClear(&durationA);
    VariantClear(&durationB);
    // The figures of the one section between the stations: the same distance in both, the
    // whole route's.
    ComPtr<IRouteLister6> sectionsA;
    ComPtr<IRouteLister6> sectionsB;
    ASSERT_EQ(m_lister->QueryInterface(IID_IRouteLister6, sectionsA.PutVoid()), S_OK);
    ASSERT_EQ(other->QueryInterface(IID_IRouteLister6, sectionsB.PutVoid()), S_OK);
    VARIANT sectionA;
    VARIANT sectionB;
    VariantInit(&sectionA);
    VariantInit(&sectionB);
    ASSERT_EQ(sectionsA->GetSectionInfo(m_route.Get(), 0, 1, &sectionA), S_OK) << ErrorText();
    ASSERT_EQ(sectionsB->GetSectionInfo(loaded.Get(), 0, 1, &sectionB), S_OK) << ErrorText();
    EXPECT_EQ(Flatten(sectionA), Flatten(sectionB));
    VARIANT metres;
    VariantInit(&metres);
    LONG distanceCell[2] = {0, 1};
    ASSERT_EQ(SafeArrayGetElement(sectionA.parray, distanceCell, &metres), S_OK);
    EXPECT_EQ(metres.vt, VT_I4);
    EXPECT_GT(metres.lVal, 0);
    VariantClear(&sectionA);
    VariantClear(&sectionB);

    // Saved again from the second lister, the file holds the same bytes.
    BSTR againName = nullptr;
    ASSERT_EQ(other->SaveRoute(secondFolder, 1, 1, 1, loaded.Get(), &againName), S_OK)
        << ErrorText();
    EXPECT_EQ(platform::base::Utf16ToUtf8(againName), platform::base::Utf16ToUtf8(name));
    const std::vector<uint8_t> bytes = Bytes(first + file);
    EXPECT_FALSE(bytes.empty());
    EXPECT_TRUE(bytes == Bytes(second + file)) << "the route files differ";
    SysFreeString(againName);
    SysFreeString(name);
    SysFreeString(firstFolder);
    SysFreeString(secondFolder);
    loaded.Reset();
    other.Reset();
}

// The route line lies on the streets as a band wider than the street (the street's fill does
// not cover its middle), the flags stand above and right of their stations.
TEST_F(MapDemoRouteTest, TheRouteIsDrawnInTheControlAndByMapdemoWithItsItinerary) {
    CalculateRoute();
    ASSERT_FALSE(HasFatalFailure());
    ShowRoute();
    PaintNow();
    const std::vector<RouteSample> along = RouteSamples();
    ASSERT_GT(along.size(), 20U);
    HDC dc = GetDC(m_window);
    const auto window = [dc](LONG x, LONG y) { return GetPixel(dc, x, y) == kRouteColour; };
    size_t coloured = 0;
    for (const RouteSample& sample : along) {
        coloured += OnBothSides(sample, window) ? 1 : 0;
    }
    // The route's colour on both sides of its polygon, but where a name lies over one.
    EXPECT_GT(coloured * 3, along.size() * 2) << coloured << " of " << along.size();
    // Nowhere near the street that the route leaves at the crossing.
    for (const POINT& p : OffRoutePixels()) {
        EXPECT_FALSE(OnBothSides({p, 0.0, 1.0}, window)) << p.x << "," << p.y;
    }
    // The flags stand above and right of their stations: a point inside each.
    const POINT start = Pixel(kRouteStart);
    const POINT destination = Pixel(kRouteDestination);
    EXPECT_EQ(GetPixel(dc, start.x + 3, start.y - 15), kStartFlag);
    EXPECT_EQ(GetPixel(dc, destination.x + 3, destination.y - 15), kDestinationFlag);
    ReleaseDC(m_window, dc);

    // mapdemo draws the same view with the route and prints the itinerary.
    char options[256];
    std::snprintf(options, sizeof options,
                  " --size 1024x768 --center %ld,%ld --scale %.17g --route \"%ld,%ld;%ld,%ld\""
                  " --itinerary",
                  static_cast<long>(RouteCenter().x), static_cast<long>(RouteCenter().y),
                  RouteScale(), static_cast<long>(kRouteStart.x), static_cast<long>(kRouteStart.y),
                  static_cast<long>(kRouteDestination.x), static_cast<long>(kRouteDestination.y));
    const std::string png = m_out.Path() + "/route.png";
    const ProgramRun run = RunProgram(Registry(), kMapdemoProgram + " --map " + kSampleMapFolder +
                                                      options + " --out " + png);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("turn right onto Friedrichstra\u00dfe"), std::string::npos)
        << run.output;
    Picture picture;
    ASSERT_TRUE(picture.Read(png)) << png;
    // Kept for a person to look at.
    std::filesystem::copy_file(png, fixtures::TestArtefactFolder() + "/MapDemo.route.png",
                               std::filesystem::copy_options::overwrite_existing);
    const auto drawnAt = [&picture](LONG x, LONG y) {
        return picture.Inside(x, y) && picture.At(x, y) == kRouteRgb;
    };
    size_t drawn = 0;
    size_t middle = 0;
    for (const RouteSample& sample : along) {
        drawn += OnBothSides(sample, drawnAt) ? 1 : 0;
        middle += drawnAt(sample.at.x, sample.at.y) ? 1 : 0;
    }
    EXPECT_GT(drawn * 3, along.size() * 2) << drawn << " of " << along.size();
    // Above the streets' fill: the route's colour on its middle too.
    EXPECT_GT(middle * 3, along.size() * 2) << middle << " of " << along.size();
    for (const POINT& p : OffRoutePixels()) {
        EXPECT_FALSE(OnBothSides({p, 0.0, 1.0}, drawnAt)) << p.x << "," << p.y;
    }
    EXPECT_EQ(picture.At(destination.x + 3, destination.y - 15), 0xFF0000U);
}

// The whole map as the README draws it, with the README's route and without: the town name
// "Berlin", which the route's start label would cover at the town's point, is still written
// around its point (beside it when the label holds the point).
TEST_F(MapDemoRouteTest, TheTownNameStaysWithTheRouteDrawn) {
    const Picture plain = Draw(m_totalCenter, m_totalScale, "whole-without-route.png");
    char options[256];
    std::snprintf(options, sizeof options,
                  " --size 1024x768 --center %ld,%ld --scale %.17g --route \"%ld,%ld;%ld,%ld\"",
                  static_cast<long>(m_totalCenter.x), static_cast<long>(m_totalCenter.y),
                  m_totalScale, static_cast<long>(kRouteStart.x), static_cast<long>(kRouteStart.y),
                  static_cast<long>(kRouteDestination.x), static_cast<long>(kRouteDestination.y));
    const std::string png = m_out.Path() + "/whole-route.png";
    const ProgramRun run = RunProgram(Registry(), kMapdemoProgram + " --map " + kSampleMapFolder +
                                                      options + " --out " + png);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    Picture routed;
    ASSERT_TRUE(routed.Read(png)) << png;
    std::filesystem::copy_file(png, fixtures::TestArtefactFolder() + "/MapDemo.whole-route.png",
                               std::filesystem::copy_options::overwrite_existing);
    // Dark text around b: the name alone without the route; with it the name (moved or not)
    // and the start's label. Without the name only the label's few pixels stay.
    const POINT b = Pixel('b');
    const int without = CountIn(plain, b.x - 120, b.y - 25, b.x + 120, b.y + 25, Dark);
    const int with = CountIn(routed, b.x - 120, b.y - 25, b.x + 120, b.y + 25, Dark);
    ASSERT_GT(without, 300) << "no name Berlin on the map without a route";
    EXPECT_GE(with * 10, without * 9)
        << with << " dark pixels with the route, " << without << " without";
}

// A copy of the map whose map data file of Germany was cut short, or emptied: mapdemo names the
// file and the damage, the emptied file as the cut one, never passing it over as missing.
TEST_F(MapDemoRouteTest, CutAndEmptiedMapDataAreNamedAlike) {
    const uintmax_t size = std::filesystem::file_size(kSampleMapFolder + "/deu.lv1");
    for (const uintmax_t kept : {size / 2, uintmax_t{0}}) {
        SCOPED_TRACE(kept);
        const std::string map = m_out.Path() + "/cut" + std::to_string(kept);
        std::filesystem::copy(kSampleMapFolder, map, std::filesystem::copy_options::recursive);
        std::filesystem::resize_file(map + "/deu.lv1", kept);
        char route[128];
        std::snprintf(route, sizeof route, " --route \"%ld,%ld;%ld,%ld\"",
                      static_cast<long>(kRouteStart.x), static_cast<long>(kRouteStart.y),
                      static_cast<long>(kRouteDestination.x),
                      static_cast<long>(kRouteDestination.y));
        const ProgramRun run = RunProgram(Registry(), kMapdemoProgram + " --map " + map + route +
                                                          " --out " + map + ".png");
        EXPECT_NE(run.output.find(map + "/deu.lv1: cannot be read: " +
                                  GeoAccessErrorText(geoerr::FileTruncated)),
                  std::string::npos)
            << run.output;
    }
}

// A route on a copy of the map whose routing data was cut short: mapdemo fails with the map
// data access's own text for the damage and the name of the damaged file.
TEST_F(MapDemoRouteTest, ARouteOnTruncatedRoutingDataNamesTheFileAndTheDamage) {
    const std::string map = m_out.Path() + "/damaged";
    std::filesystem::copy(kSampleMapFolder, map, std::filesystem::copy_options::recursive);
    const std::string rtg = map + "/deu.rtg";
    std::filesystem::resize_file(rtg, std::filesystem::file_size(rtg) / 2);
    char route[128];
    std::snprintf(route, sizeof route, " --route \"%ld,%ld;%ld,%ld\"",
                  static_cast<long>(kRouteStart.x), static_cast<long>(kRouteStart.y),
                  static_cast<long>(kRouteDestination.x), static_cast<long>(kRouteDestination.y));
    const std::string png = m_out.Path() + "/damaged.png";
    const ProgramRun run =
        RunProgram(Registry(), kMapdemoProgram + " --map " + map + route + " --out " + png);
    EXPECT_EQ(run.exitCode, 6) << run.output;
    EXPECT_NE(run.output.find(GeoAccessErrorText(geoerr::FileTruncated)), std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("deu.rtg"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("unknown kx-error"), std::string::npos) << run.output;
}

// A route on a copy of the map whose tile of both stations has a damaged network record: the
// route must not go round the tile as if it were empty (it did, 5.57 km for the 0.11 km route,
// reported as found); mapdemo fails with the map data access's text and the file's name.
TEST_F(MapDemoRouteTest, ARouteOverADamagedTileRecordNamesTheFileAndTheDamage) {
    const std::string map = m_out.Path() + "/damaged-tile";
    std::filesystem::copy(kSampleMapFolder, map, std::filesystem::copy_options::recursive);
    fixtures::DamageTileRecord(map + "/deu.rtg", mapfixture::SampleMapTile(0, 0));
    char route[128];
    std::snprintf(route, sizeof route, " --route \"%ld,%ld;%ld,%ld\" --itinerary",
                  static_cast<long>(kRouteStart.x), static_cast<long>(kRouteStart.y),
                  static_cast<long>(kRouteDestination.x), static_cast<long>(kRouteDestination.y));
    const std::string png = m_out.Path() + "/damaged-tile.png";
    const ProgramRun run =
        RunProgram(Registry(), kMapdemoProgram + " --map " + map + route + " --out " + png);
    EXPECT_EQ(run.exitCode, 6) << run.output;
    EXPECT_NE(run.output.find(std::string(GeoAccessErrorText(geoerr::BadTileData)) + " (" + map +
                              "/deu.rtg)"),
              std::string::npos)
        << run.output;
    EXPECT_EQ(run.output.find(" km "), std::string::npos) << run.output;
}

TEST_F(MapDemoRouteTest, AnUnreachableStationEndsMapdemoWithTheErrorText) {
    // A station far out at sea, away from every road.
    const POINT sea{kRouteStart.x, kRouteStart.y + 2000000};
    char route[128];
    std::snprintf(route, sizeof route, " --route \"%ld,%ld;%ld,%ld\"",
                  static_cast<long>(kRouteStart.x), static_cast<long>(kRouteStart.y),
                  static_cast<long>(sea.x), static_cast<long>(sea.y));
    const std::string png = m_out.Path() + "/unreachable.png";
    const ProgramRun run = RunProgram(Registry(), kMapdemoProgram + " --map " + kSampleMapFolder +
                                                      route + " --out " + png);
    EXPECT_EQ(run.exitCode, 6) << run.output;
    EXPECT_NE(run.output.find("the route cannot be calculated: "), std::string::npos) << run.output;
    EXPECT_FALSE(std::filesystem::exists(png));
}

} // namespace
