// The itinerary of a route on the sample map as a user reads it: the routing module and the
// kernel of this build registered, the sample map opened in the map control with its routing
// layer, routes calculated through the layer's scripting facade and their lists read back.
// The lengths are compared with the lengths along the map's own geometry, the texts with
// what a reader expects of them.

#include "common/coord/MercatorGrid.h"
#include "interfaces/map/MapControlInterfaces.h"
#include "interfaces/map/MapInterfaces.h"
#include "interfaces/routing/RouteListerInterfaces.h"
#include "interfaces/routing/RouteOptionsInterfaces.h"
#include "interfaces/routing/RoutingDispatchInterfaces.h"
#include "interfaces/routing/StationObjectInterfaces.h"
#include "platform/base/Utf.h"
#include "platform/com/Apartment.h"
#include "platform/com/ComPtr.h"
#include "platform/com/EnumUnknown.h"
#include "platform/com/ErrorInfo.h"
#include "platform/com/SafeArray.h"
#include "platform/com/Variant.h"
#include "platform/window/OleControl.h"
#include "testing/BuildPaths.h"
#include "testing/CacheTestSupport.h"
#include "testing/MapViewHost.h"
#include "testing/ScratchFolder.h"
#include "testing/builders/SampleMap.h"
#include "testing/writers/PngWriter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <utility>
#include <vector>

namespace {

// The programs, modules and files of the build, found from the test program's folder.
const std::string kMapdemoProgram = fixtures::FromProgramFolder(MAPDEMO_PROGRAM);
const std::string kRegserverProgram = fixtures::FromProgramFolder(REGSERVER_PROGRAM);
const std::string kKernelServer = fixtures::FromProgramFolder(KERNEL_SERVER);
const std::string kPathrelServer = fixtures::FromProgramFolder(PATHREL_SERVER);
const std::string kSampleMapFolder = fixtures::FromProgramFolder(SAMPLE_MAP_FOLDER);

// The route list's columns that the tests read.
constexpr LONG kListCoordinates = 2;
constexpr LONG kListDescription = 3;
constexpr LONG kListKm = 6;
constexpr LONG kListRoute = 8;

int RunQuiet(const std::string& registry, const std::string& command) {
    const std::string line = "CARTAVION_REGISTRY_DIR='" + registry +
                             "' ASAN_OPTIONS=detect_leaks=0:intercept_tls_get_addr=0 " + command +
                             " > /dev/null 2>&1";
    const int status = std::system(line.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A sketch node of the sample map in grid units and in map units.
std::pair<double, double> Grid(char id) {
    const auto [x, y] = mapfixture::SampleMapNodePosition(id);
    return {static_cast<double>(x), static_cast<double>(y)};
}

POINT MapUnits(std::pair<double, double> grid) {
    return POINT{coord::ScaleToMercatorOrigin(static_cast<int32_t>(std::lround(grid.first))),
                 coord::ScaleToMercatorOrigin(static_cast<int32_t>(std::lround(grid.second)))};
}

// A point part of the way from one sketch node to another, in grid units.
std::pair<double, double> Along(char from, char to, double part) {
    const auto a = Grid(from);
    const auto b = Grid(to);
    return {a.first + (b.first - a.first) * part, a.second + (b.second - a.second) * part};
}

double GridDistance(std::pair<double, double> a, std::pair<double, double> b) {
    return std::hypot(b.first - a.first, b.second - a.second);
}

// The map's length along a stretch of its geometry: grid units times the length scale with
// which the map's links were written.
double MapLength(double gridUnits) {
    return gridUnits * mapfixture::kSampleMapOptions.lengthScale;
}

std::string ErrorText() {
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

// One row of a route list as the tests read it.
struct ListRow {
    std::string coordinates; // "x,y" in map units
    std::string description;
    std::string route;
    double km = 0.0;
};

fixtures::MapViewHostOptions HostOptions() {
    fixtures::MapViewHostOptions options;
    options.width = 640;
    options.height = 480;
    options.testClock = false;
    return options;
}

class MapDemoItineraryTest : public ::testing::Test {
protected:
    void SetUp() override {
        CoInitialize(nullptr);
        const std::string registry = m_host.Folder() + "/registry";
        for (const std::string& server : {kKernelServer, kPathrelServer}) {
            ASSERT_EQ(RunQuiet(registry, kRegserverProgram + " " + server), 0);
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
        const std::string ini = MapFolder() + "/map.ini";
        BSTR dictionary = SysAllocString(platform::base::Utf8ToUtf16(ini).c_str());
        ASSERT_EQ(m_control->put_DataDictionary(dictionary), S_OK);
        SysFreeString(dictionary);
        ComPtr<IMapViewManager> manager;
        ASSERT_EQ(m_control->QueryInterface(IID_IMapViewManager, manager.PutVoid()), S_OK);
        ComPtr<IEnumUnknown> views;
        ASSERT_EQ(manager->EnumLayerViews(views.ReleaseAndGetAddressOf()), S_OK);
        IUnknown* next = nullptr;
        while (views && views->Next(1, &next, nullptr) == S_OK) {
            if (!m_routing) {
                next->QueryInterface(IID_IRoutingDispatch, m_routing.PutVoid());
                if (m_routing) {
                    next->QueryInterface(IID_ILayerViewManager, m_layer.PutVoid());
                }
            }
            next->Release();
        }
        ASSERT_TRUE(m_routing) << "the map has no routing layer";
        ASSERT_TRUE(m_layer);
        ComPtr<ILayerModel> model;
        ASSERT_EQ(m_layer->get_LayerModel(model.ReleaseAndGetAddressOf()), S_OK);
        // No automatic toll scenario, so that the calculation never needs a toll object.
        ComPtr<IConfigureToll> toll;
        ASSERT_EQ(model->QueryInterface(IID_IConfigureToll, toll.PutVoid()), S_OK);
        ASSERT_EQ(toll->put_AutoSelectScenarioOnRouting(VARIANT_FALSE), S_OK);
    }
    // The map folder the map control opens.
    virtual std::string MapFolder() const { return kSampleMapFolder; }

    void TearDown() override {
        m_layer.Reset();
        m_routing.Reset();
        m_control = nullptr;
        if (m_ole != nullptr) {
            m_ole->Close(OLECLOSE_NOSAVE);
        }
        m_ole = nullptr;
        m_host.PumpUntilIdle();
        CoUninitialize();
    }

    // Calculates the route through the points (grid units) and returns its itinerary (detail
    // level 3); a failed calculation returns its result and no rows.
    HRESULT Calculate(const std::vector<std::pair<double, double>>& points,
                      std::vector<ListRow>& rows, LONG level = 3) {
        rows.clear();
        ComPtr<IStations> stations;
        EXPECT_EQ(m_routing->get_Stations(stations.ReleaseAndGetAddressOf()), S_OK);
        if (!stations) {
            return E_FAIL;
        }
        stations->Clear();
        for (const auto& p : points) {
            const POINT at = MapUnits(p);
            BSTR name = SysAllocString(u"Station");
            EXPECT_EQ(stations->Add(at.x, at.y, name), S_OK);
            SysFreeString(name);
        }
        const HRESULT hr = m_routing->CalcRoute(VARIANT_FALSE);
        if (FAILED(hr)) {
            m_lastError = ErrorText();
            return hr;
        }
        VARIANT list;
        VariantInit(&list);
        m_routing->get_RouteList(0, level, VARIANT_FALSE, &list);
        LONG last = -1;
        if (list.vt == (VT_ARRAY | VT_VARIANT) && list.parray != nullptr &&
            SafeArrayGetUBound(list.parray, 2, &last) == S_OK) {
            for (LONG row = 0; row <= last; ++row) {
                ListRow read;
                read.coordinates = Text(list.parray, kListCoordinates, row);
                read.description = Text(list.parray, kListDescription, row);
                read.route = Text(list.parray, kListRoute, row);
                VARIANT km;
                VariantInit(&km);
                LONG at[2] = {kListKm, row};
                if (SUCCEEDED(SafeArrayGetElement(list.parray, at, &km)) && km.vt == VT_R8) {
                    read.km = km.dblVal;
                }
                VariantClear(&km);
                rows.push_back(read);
            }
        }
        VariantClear(&list);
        return hr;
    }

    static std::string Text(SAFEARRAY* list, LONG column, LONG row) {
        VARIANT value;
        VariantInit(&value);
        LONG at[2] = {column, row};
        std::string text;
        if (SUCCEEDED(SafeArrayGetElement(list, at, &value)) && value.vt == VT_BSTR &&
            value.bstrVal != nullptr) {
            text = platform::base::Utf16ToUtf8(value.bstrVal);
        }
        VariantClear(&value);
        return text;
    }

    static std::string Listing(const std::vector<ListRow>& rows) {
        std::ostringstream out;
        for (const ListRow& row : rows) {
            out << row.km << " km | " << row.coordinates << " | " << row.description << " | "
                << row.route << "\n";
        }
        return out.str();
    }

    fixtures::MapViewHost m_host{HostOptions()};
    ComPtr<IOleObject> m_ole;
    ComPtr<IMapControl> m_control;
    ComPtr<IRoutingDispatch> m_routing;
    ComPtr<ILayerViewManager> m_layer;
    std::string m_lastError;
};

// The route's length, as its last entry (the destination) gives it, equals the length along
// the links between the stations: on one link, across a node, up to a node and from one.
TEST_F(MapDemoItineraryTest, RouteLengthsEqualTheLengthsAlongTheGeometry) {
    struct Case {
        const char* name;
        std::pair<double, double> from, to;
        double gridUnits; // along the streets between the two points
    };
    const double ab = GridDistance(Grid('a'), Grid('b'));
    const double bc = GridDistance(Grid('b'), Grid('c'));
    const Case cases[] = {
        {"on one link", Along('a', 'b', 0.25), Along('a', 'b', 0.75), ab / 2},
        {"across a node", Along('a', 'b', 0.5), Along('b', 'c', 0.5), ab / 2 + bc / 2},
        {"half way beyond the node", Along('a', 'b', 0.25), Along('b', 'c', 0.5),
         ab * 0.75 + bc / 2},
        {"up to a node", Along('a', 'b', 0.5), Grid('c'), ab / 2 + bc},
        {"from a node", Grid('a'), Along('b', 'c', 0.5), ab + bc / 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<ListRow> rows;
        ASSERT_EQ(Calculate({c.from, c.to}, rows), S_OK) << m_lastError;
        ASSERT_GE(rows.size(), 2U);
        // The list shows whole metres; a point on a link is placed to a whole map unit, so a
        // route may differ from the geometry by one unit and the metre the list rounds.
        EXPECT_NEAR(rows.back().km * 1000.0, MapLength(c.gridUnits), MapLength(1.0) + 1.01)
            << Listing(rows);
        EXPECT_DOUBLE_EQ(rows.front().km, 0.0) << Listing(rows);
    }
}

// The map's texts where a driver reads them: leaving the A 10 at B over the ramp signposted
// "Potsdam", the junction at the ramp's end is named by its exit (with the motorway exit's
// abbreviation); in Berlin, the turn from Hauptstraße names the built-up area it lies in.
TEST_F(MapDemoItineraryTest, TheItineraryNamesTheExitAndTheBuiltUpArea) {
    struct Case {
        const char* name;
        std::pair<double, double> from, to;
        char at; // the node of the row
        const char* description;
    };
    const Case cases[] = {
        {"off the motorway", Along('A', 'r', 0.5), Along('j', 'k', 0.5), 'h',
         "at AS Potsdam continue straight on along Potsdamer Weg "},
        {"in Berlin", Along('a', 'b', 0.5), Along('e', 'm', 0.5), 'b',
         "in Berlin turn right onto Friedrichstra\u00dfe "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<ListRow> rows;
        ASSERT_EQ(Calculate({c.from, c.to}, rows), S_OK) << m_lastError;
        const POINT node = MapUnits(Grid(c.at));
        const std::string at = std::to_string(node.x) + "," + std::to_string(node.y);
        const auto row = std::find_if(rows.begin(), rows.end(),
                                      [&](const ListRow& r) { return r.coordinates == at; });
        ASSERT_NE(row, rows.end()) << Listing(rows);
        EXPECT_EQ(row->description, c.description) << Listing(rows);
    }
}

// No description repeats a word ("straight on on"), on the streets and on the ferry.
TEST_F(MapDemoItineraryTest, DescriptionsReadWithoutDoubledWords) {
    const std::vector<std::vector<std::pair<double, double>>> routes = {
        {Along('a', 'b', 0.5), Along('e', 'm', 0.5)},
        {Along('a', 'b', 0.2), Along('c', 'g', 0.5)},
        {Along('i', 'k', 0.5), Along('q', 't', 0.5)},
    };
    for (const auto& points : routes) {
        std::vector<ListRow> rows;
        ASSERT_EQ(Calculate(points, rows, 5), S_OK) << m_lastError;
        ASSERT_GE(rows.size(), 2U);
        for (const ListRow& row : rows) {
            std::istringstream words(row.description);
            std::string previous;
            std::string word;
            while (words >> word) {
                EXPECT_NE(word, previous) << Listing(rows);
                previous = word;
            }
        }
    }
}

// A station is linked to the nearest road within the linking radius: the route options'
// 65 km, of which the linker takes at most 50 km, unless the host sets a smaller radius. The
// route's length then includes the way from the station to the road.
TEST_F(MapDemoItineraryTest, StationsAreLinkedWithinTheLinkingRadius) {
    // South of the map's southernmost road node, on the ground (a grid unit is 4.809543 m at
    // the sample map's latitude).
    const auto south = [](double metres) {
        const auto m = Grid('m');
        return std::pair<double, double>{m.first, m.second - metres / 4.809543};
    };
    const auto start = Along('a', 'b', 0.5);
    std::vector<ListRow> rows;
    EXPECT_EQ(Calculate({start, south(5000)}, rows), S_OK) << m_lastError;
    ASSERT_FALSE(rows.empty());
    EXPECT_GT(rows.back().km, 5.0) << Listing(rows);
    // The facade answers E_FAIL with the lister's error text, which carries the public code.
    EXPECT_EQ(Calculate({start, south(60000)}, rows), E_FAIL);
    EXPECT_NE(m_lastError.find("could not be linked"), std::string::npos) << m_lastError;
    EXPECT_NE(m_lastError.find("(HRESULT: -18)"), std::string::npos) << m_lastError;

    ComPtr<ILinkingOptions> linking;
    ASSERT_EQ(m_routing->QueryInterface(IID_ILinkingOptions, linking.PutVoid()), S_OK);
    ASSERT_EQ(linking->put_MaximumLinkRadius(2000), S_OK);
    EXPECT_EQ(Calculate({start, south(5000)}, rows), E_FAIL);
    EXPECT_NE(m_lastError.find("could not be linked"), std::string::npos) << m_lastError;
    EXPECT_EQ(Calculate({start, south(1000)}, rows), S_OK) << m_lastError;
}

// The ferry is boarded at its first port and left at its second, and its name is given as
// the ferry's, never as a street's. The kilometres are those of the roads: to the port, and
// from the other port on; the crossing adds its time, no road length.
TEST_F(MapDemoItineraryTest, TheFerryIsBoardedAndLeftAtItsPorts) {
    std::vector<ListRow> rows;
    ASSERT_EQ(Calculate({Along('i', 'k', 0.5), Along('q', 't', 0.5)}, rows), S_OK) << m_lastError;
    const auto at = [](const ListRow& row) {
        long x = 0;
        long y = 0;
        return std::sscanf(row.coordinates.c_str(), "%ld,%ld", &x, &y) == 2
                   ? POINT{static_cast<LONG>(x), static_cast<LONG>(y)}
                   : POINT{0, 0};
    };
    // Within two grid units of a port.
    const auto near = [](POINT p, char port) {
        const POINT q = MapUnits(Grid(port));
        const double unit =
            std::abs(coord::ScaleToMercatorOrigin(1) - coord::ScaleToMercatorOrigin(0));
        return std::hypot(p.x - q.x, p.y - q.y) <= 2 * unit;
    };
    size_t boarding = rows.size();
    for (size_t i = 0; i < rows.size(); ++i) {
        const std::string& text = rows[i].description;
        for (size_t found = text.find("Fehmarnbelt"); found != std::string::npos;
             found = text.find("Fehmarnbelt", found + 1)) {
            EXPECT_TRUE(found >= 6 && text.compare(found - 6, 6, "ferry ") == 0)
                << "the ferry's name as a street's in row " << i << "\n"
                << Listing(rows);
        }
        if (boarding == rows.size() && text.find("board") != std::string::npos) {
            boarding = i;
        }
    }
    ASSERT_LT(boarding + 1, rows.size()) << Listing(rows);
    EXPECT_TRUE(near(at(rows[boarding]), 'p')) << Listing(rows);
    EXPECT_TRUE(near(at(rows[boarding + 1]), 'q')) << Listing(rows);
    const double tolerance = MapLength(1.0) + 1.01;
    const double toPort = MapLength(GridDistance(Along('i', 'k', 0.5), Grid('k')) +
                                    GridDistance(Grid('k'), Grid('p')));
    EXPECT_NEAR(rows[boarding].km * 1000.0, toPort, tolerance) << Listing(rows);
    EXPECT_NEAR(rows.back().km * 1000.0,
                toPort + MapLength(GridDistance(Grid('q'), Along('q', 't', 0.5))), tolerance)
        << Listing(rows);
}

// mapdemo draws the route across the ferry: the route's line on the road to the port and along
// the crossing's course in the ferry files, where the map data puts them in the picture.
TEST_F(MapDemoItineraryTest, MapdemoDrawsTheRouteAcrossTheFerry) {
    const POINT start = MapUnits(Along('i', 'k', 0.5));
    const POINT destination = MapUnits(Along('q', 't', 0.5));
    const POINT center = MapUnits(Along('k', 'q', 0.5));
    constexpr double kScale = 0.15;
    ScratchFolder out{"mapdemoferry"};
    const std::string png = out.Path() + "/ferry-route.png";
    char arguments[256];
    std::snprintf(arguments, sizeof arguments,
                  " --size 640x480 --center %ld,%ld --scale %g --route '%ld,%ld;%ld,%ld' --out ",
                  static_cast<long>(center.x), static_cast<long>(center.y), kScale,
                  static_cast<long>(start.x), static_cast<long>(start.y),
                  static_cast<long>(destination.x), static_cast<long>(destination.y));
    ASSERT_EQ(RunQuiet(m_host.Folder() + "/registry",
                       kMapdemoProgram + " --map " + kSampleMapFolder + arguments + png),
              0);
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
    ASSERT_TRUE(fixtures::ReadPng(png, width, height, pixels)) << png;
    m_control->put_Scaling(kScale);
    m_control->put_CenterX(center.x);
    m_control->put_CenterY(center.y);
    const auto pixel = [this](POINT map) {
        POINT at{};
        VARIANT_BOOL done = VARIANT_FALSE;
        EXPECT_EQ(m_control->Transform(cfLOGICAL, map.x, map.y, cfPIXEL, &at.x, &at.y, &done),
                  S_OK);
        return at;
    };
    // The route's blue, whether drawn solid or blended into what lies below.
    const auto blue = [&](LONG x, LONG y) {
        if (x < 0 || y < 0 || x >= width || y >= height) {
            return false;
        }
        const uint32_t p = pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + x];
        const uint32_t r = p >> 16 & 0xFF;
        const uint32_t g = p >> 8 & 0xFF;
        const uint32_t b = p & 0xFF;
        return b >= 0x80 && r < 0x50 && g < 0x50;
    };
    const auto near = [&](POINT at) {
        for (LONG y = at.y - 3; y <= at.y + 3; ++y) {
            for (LONG x = at.x - 3; x <= at.x + 3; ++x) {
                if (blue(x, y)) {
                    return true;
                }
            }
        }
        return false;
    };
    // The road to the port, and the crossing along the ferry's course over its bend.
    const auto course = mapfixture::SampleMapFerryCourse();
    const auto onCourse = [&course](size_t leg, double part) {
        const auto& a = course[leg];
        const auto& b = course[leg + 1];
        return std::pair<double, double>{a.first + (b.first - a.first) * part,
                                         a.second + (b.second - a.second) * part};
    };
    const struct {
        const char* where;
        std::pair<double, double> grid;
    } points[] = {{"on the road to the port", Along('k', 'p', 0.3)},
                  {"on the road to the port", Along('k', 'p', 0.5)},
                  {"on the road to the port", Along('k', 'p', 0.7)},
                  {"on the ferry", onCourse(0, 0.5)},
                  {"on the ferry at its bend", onCourse(1, 0.0)},
                  {"on the ferry", onCourse(1, 0.5)}};
    for (const auto& point : points) {
        const POINT at = pixel(MapUnits(point.grid));
        ASSERT_TRUE(at.x >= 0 && at.y >= 0 && at.x < width && at.y < height) << point.where;
        EXPECT_TRUE(near(at)) << point.where << ", pixel " << at.x << "," << at.y << "; " << png;
    }
    // Not where the route does not go: west along Berliner Allee, north of k.
    const POINT off = pixel(MapUnits(Along('h', 'i', 0.3)));
    if (off.x >= 0 && off.y >= 0 && off.x < width && off.y < height) {
        EXPECT_FALSE(near(off)) << png;
    }
}

} // namespace

// The sample map with its "Rtg.ini" cut after the first lines of its English table, as a copy
// that lost its end would be; the lister's log is written to a file of the test.
class MapDemoTruncatedRtgIniTest : public MapDemoItineraryTest {
protected:
    void SetUp() override {
        std::filesystem::copy(kSampleMapFolder, m_map, std::filesystem::copy_options::recursive);
        std::ifstream in(m_map + "/Rtg.ini", std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), {});
        const std::string kept = "straight=straight on\r\n";
        ASSERT_NE(text.find(kept), std::string::npos);
        std::ofstream(m_map + "/Rtg.ini", std::ios::binary | std::ios::trunc)
            << text.substr(0, text.find(kept) + kept.size());
        ASSERT_TRUE(m_log.Active()) << "no logging library";
        MapDemoItineraryTest::SetUp();
    }
    std::string MapFolder() const override { return m_map; }

    TempTree m_tree;
    std::string m_map = m_tree / "sample";
    LogCapture m_log{m_tree};
};

// The itinerary onto the motorway reads as the table and its fallbacks give it, English where
// the table has its words and the built-in German where it lost them; the log names the file
// and each key the table lacked, so that whoever reads the mixed text finds why.
TEST_F(MapDemoTruncatedRtgIniTest, TheItineraryKeepsTheFallbacksAndTheLogNamesTheLackedKeys) {
    std::vector<ListRow> rows;
    ASSERT_EQ(Calculate({Along('a', 'b', 0.5), Along('B', 'C', 0.5)}, rows), S_OK) << m_lastError;
    const auto onto = std::find_if(rows.begin(), rows.end(), [](const ListRow& row) {
        return row.description.find("A 10") != std::string::npos;
    });
    ASSERT_NE(onto, rows.end()) << Listing(rows);
    EXPECT_EQ(onto->description, "in Berlin auffahren straight on auf A 10 ") << Listing(rows);
    // The lister names the folder as the host handed it over, in its own separators.
    EXPECT_TRUE(m_log.Contains("sample/Rtg.ini: [NewDescription] lacks the keys keep, turn, "
                               "uturn, enter_ferry, enter, exit, enter_ra, exit_ra, stay"))
        << ReadWholeFile(m_tree / "log.txt");
    EXPECT_TRUE(m_log.Contains(", right, continue, on, in_enter_ra, in_stay_ra, onto_ferry, "
                               "off_ra; their fallback texts are used"))
        << ReadWholeFile(m_tree / "log.txt");
}
