// The generated region as a user meets it: the build's small region drawn by mapdemo around its
// capital at three scales, an address typed with a typo found in the capital by the geocoder,
// and routes across it calculated with the default parameters through the routing layer, with
// itineraries that name the motorway's exits and the towns a route enters.

#include "common/coord/MercatorGrid.h"
#include "interfaces/geocoder/GeocoderInterfaces.h"
#include "interfaces/geocoder/GeocoderTypes.h"
#include "interfaces/map/MapControlInterfaces.h"
#include "interfaces/map/MapInterfaces.h"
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
#include "testing/MapViewHost.h"
#include "testing/ResultTable.h"
#include "testing/ScratchFolder.h"
#include "testing/TestArtefacts.h"
#include "testing/builders/RegionMap.h"
#include "testing/writers/PngWriter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/wait.h>
#include <utility>
#include <vector>

namespace {

// The programs, modules and files of the build, found from the test program's folder.
const std::string kMapdemoProgram = fixtures::FromProgramFolder(MAPDEMO_PROGRAM);
const std::string kRegserverProgram = fixtures::FromProgramFolder(REGSERVER_PROGRAM);
const std::string kKernelServer = fixtures::FromProgramFolder(KERNEL_SERVER);
const std::string kGeocoderServer = fixtures::FromProgramFolder(GEOCODER_SERVER);
const std::string kPathrelServer = fixtures::FromProgramFolder(PATHREL_SERVER);
const std::string kRegionMapFolder = fixtures::FromProgramFolder(REGION_MAP_FOLDER);

constexpr uint32_t kLocalRoad = 0xFFFF00; // local streets
constexpr uint32_t kMainRoad = 0xFF7573;  // primary and secondary roads
constexpr uint32_t kRoute = 0x0000A0;     // the basis route's line
constexpr LONG kListCoordinates = 2;
constexpr LONG kListDescription = 3;
constexpr LONG kListKm = 6;

// The region the build writes (build/<preset>/regionmap): the writer's default seed.
const mapfixture::Region& BuiltRegion() {
    static const mapfixture::Region region =
        mapfixture::GenerateRegion(1, mapfixture::RegionSize::Small);
    return region;
}

int RunQuiet(const std::string& registry, const std::string& command) {
    const std::string line = "CARTAVION_REGISTRY_DIR='" + registry +
                             "' ASAN_OPTIONS=detect_leaks=0:intercept_tls_get_addr=0 " + command +
                             " > /dev/null 2>&1";
    const int status = std::system(line.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

POINT MapUnits(std::pair<double, double> grid) {
    return POINT{coord::ScaleToMercatorOrigin(static_cast<int32_t>(std::lround(grid.first))),
                 coord::ScaleToMercatorOrigin(static_cast<int32_t>(std::lround(grid.second)))};
}

std::pair<double, double> Along(const mapfixture::RegionStreet& street, double part) {
    return {street.from.first + (street.to.first - street.from.first) * part,
            street.from.second + (street.to.second - street.from.second) * part};
}

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
    bool Inside(LONG x, LONG y) const { return x >= 0 && y >= 0 && x < width && y < height; }
    uint32_t At(LONG x, LONG y) const {
        return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + x] & 0xFFFFFF;
    }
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
    int Count(uint32_t colour) const {
        return static_cast<int>(std::count_if(pixels.begin(), pixels.end(), [colour](uint32_t p) {
            return (p & 0xFFFFFF) == colour;
        }));
    }
};

fixtures::MapViewHostOptions HostOptions() {
    fixtures::MapViewHostOptions options;
    options.width = 1024;
    options.height = 768;
    options.testClock = false;
    return options;
}

// The region opened in a map control of the test's process, as mapdemo opens it, with the
// routing module and the geocoder registered beside the kernel.
class MapDemoRegionTest : public ::testing::Test {
protected:
    void SetUp() override {
        CoInitialize(nullptr);
        for (const std::string& server : {kKernelServer, kPathrelServer, kGeocoderServer}) {
            ASSERT_EQ(RunQuiet(Registry(), kRegserverProgram + " " + server), 0) << server;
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
        const std::string ini = kRegionMapFolder + "/map.ini";
        BSTR dictionary = SysAllocString(platform::base::Utf8ToUtf16(ini).c_str());
        ASSERT_EQ(m_control->put_DataDictionary(dictionary), S_OK);
        SysFreeString(dictionary);
    }
    void TearDown() override {
        m_routing.Reset();
        m_control = nullptr;
        if (m_ole != nullptr) {
            m_ole->Close(OLECLOSE_NOSAVE);
        }
        m_ole = nullptr;
        m_host.PumpUntilIdle();
        CoUninitialize();
    }

    std::string Registry() const { return m_host.Folder() + "/registry"; }

    // mapdemo's picture of the region at the centre and scale; the control set to the same view.
    // further: more of mapdemo's options (a route).
    Picture Draw(POINT center, double scale, const std::string& name,
                 const std::string& further = "") {
        char view[128];
        std::snprintf(view, sizeof view, " --center %ld,%ld --scale %.17g",
                      static_cast<long>(center.x), static_cast<long>(center.y), scale);
        const std::string png = m_out.Path() + "/" + name;
        EXPECT_EQ(RunQuiet(Registry(), kMapdemoProgram + " --map " + kRegionMapFolder +
                                           " --size 1024x768" + view + further + " --out " + png),
                  0);
        Picture picture;
        EXPECT_TRUE(fixtures::ReadPng(png, picture.width, picture.height, picture.pixels)) << png;
        std::filesystem::copy_file(png, fixtures::TestArtefactFolder() + "/MapDemo." + name,
                                   std::filesystem::copy_options::overwrite_existing);
        m_control->put_Scaling(scale);
        m_control->put_CenterX(center.x);
        m_control->put_CenterY(center.y);
        return picture;
    }

    POINT Pixel(POINT map) {
        POINT out{};
        VARIANT_BOOL done = VARIANT_FALSE;
        EXPECT_EQ(m_control->Transform(cfLOGICAL, map.x, map.y, cfPIXEL, &out.x, &out.y, &done),
                  S_OK);
        return out;
    }

    // One row of a route's itinerary: its kilometre and its description.
    struct Row {
        double km = 0.0;
        std::string description;
        POINT at{}; // where its stretch begins, map units
    };

    // The itinerary of the route through the points (grid units), with the routing layer's
    // default parameters; no rows when the route is not found.
    std::vector<Row> Itinerary(const std::vector<std::pair<double, double>>& points) {
        std::vector<Row> rows;
        if (!m_routing) {
            ComPtr<IMapViewManager> manager;
            EXPECT_EQ(m_control->QueryInterface(IID_IMapViewManager, manager.PutVoid()), S_OK);
            ComPtr<IEnumUnknown> views;
            EXPECT_EQ(manager->EnumLayerViews(views.ReleaseAndGetAddressOf()), S_OK);
            IUnknown* next = nullptr;
            while (views && views->Next(1, &next, nullptr) == S_OK) {
                if (!m_routing) {
                    next->QueryInterface(IID_IRoutingDispatch, m_routing.PutVoid());
                }
                next->Release();
            }
            if (!m_routing) {
                ADD_FAILURE() << "the region has no routing layer";
                return rows;
            }
        }
        ComPtr<IStations> stations;
        EXPECT_EQ(m_routing->get_Stations(stations.ReleaseAndGetAddressOf()), S_OK);
        stations->Clear();
        for (const auto& p : points) {
            const POINT at = MapUnits(p);
            BSTR name = SysAllocString(u"Station");
            EXPECT_EQ(stations->Add(at.x, at.y, name), S_OK);
            SysFreeString(name);
        }
        if (FAILED(m_routing->CalcRoute(VARIANT_FALSE))) {
            return rows;
        }
        VARIANT list;
        VariantInit(&list);
        m_routing->get_RouteList(0, 3, VARIANT_FALSE, &list);
        LONG last = -1;
        if (list.vt == (VT_ARRAY | VT_VARIANT) && list.parray != nullptr &&
            SafeArrayGetUBound(list.parray, 2, &last) == S_OK) {
            for (LONG r = 0; r <= last; ++r) {
                Row row;
                VARIANT value;
                VariantInit(&value);
                LONG at[2] = {kListKm, r};
                if (SUCCEEDED(SafeArrayGetElement(list.parray, at, &value)) && value.vt == VT_R8) {
                    row.km = value.dblVal;
                }
                VariantClear(&value);
                at[0] = kListDescription;
                if (SUCCEEDED(SafeArrayGetElement(list.parray, at, &value)) &&
                    value.vt == VT_BSTR && value.bstrVal != nullptr) {
                    row.description = platform::base::Utf16ToUtf8(value.bstrVal);
                }
                VariantClear(&value);
                at[0] = kListCoordinates;
                if (SUCCEEDED(SafeArrayGetElement(list.parray, at, &value)) &&
                    value.vt == VT_BSTR && value.bstrVal != nullptr) {
                    long x = 0;
                    long y = 0;
                    if (std::sscanf(platform::base::Utf16ToUtf8(value.bstrVal).c_str(), "%ld,%ld",
                                    &x, &y) == 2) {
                        row.at = {static_cast<LONG>(x), static_cast<LONG>(y)};
                    }
                }
                VariantClear(&value);
                rows.push_back(row);
            }
        }
        VariantClear(&list);
        return rows;
    }

    // The route's length in metres through the points (grid units), as its last row gives it;
    // a negative length when the route is not found.
    double RouteMetres(const std::vector<std::pair<double, double>>& points) {
        const std::vector<Row> rows = Itinerary(points);
        return rows.empty() ? -1.0 : rows.back().km * 1000.0;
    }

    fixtures::MapViewHost m_host{HostOptions()};
    ScratchFolder m_out{"mapdemoregion"};
    ComPtr<IOleObject> m_ole;
    ComPtr<IMapControl> m_control;
    ComPtr<IRoutingDispatch> m_routing;
};

TEST_F(MapDemoRegionTest, TheCapitalIsDrawnAtThreeScalesWithItsStreetsWhereTheRegionPutsThem) {
    const mapfixture::Region& region = BuiltRegion();
    const POINT capital = MapUnits(region.towns.front().at);
    // Close up: the capital's streets in the picture are drawn in the street colour where the
    // region puts them (but where a name or an arrow is written over one).
    const Picture close = Draw(capital, 0.1, "region-capital-close.png");
    int inside = 0;
    int drawn = 0;
    for (const mapfixture::RegionStreet& street : region.capitalStreets) {
        for (const double part : {0.3, 0.7}) {
            const POINT at = Pixel(MapUnits(Along(street, part)));
            if (at.x < 20 || at.y < 20 || at.x >= close.width - 20 || at.y >= close.height - 20) {
                continue;
            }
            ++inside;
            drawn += close.Near(at, kLocalRoad, 2) ? 1 : 0;
        }
    }
    EXPECT_GT(inside, 40);
    EXPECT_GE(drawn * 10, inside * 9) << drawn << " of " << inside;
    // Between two parallel streets lies a block, not a street.
    const mapfixture::RegionStreet& first = region.capitalStreets.front();
    const auto middle = Along(first, 0.5);
    const POINT block = Pixel(MapUnits({middle.first, middle.second - 32}));
    EXPECT_FALSE(close.Near(block, kLocalRoad, 2));
    // The whole capital with the roads that leave it, and the country around it with its main
    // roads.
    const Picture town = Draw(capital, 0.4, "region-capital.png");
    EXPECT_GT(town.Count(kLocalRoad), 20000);
    EXPECT_GT(town.Count(kMainRoad), 500);
    const Picture country = Draw(capital, 1.5, "region-country.png");
    EXPECT_GT(country.Count(kMainRoad), 5000);
}

TEST_F(MapDemoRegionTest, AnAddressTypedWithATypoIsFoundInTheCapital) {
    const mapfixture::Region& region = BuiltRegion();
    const mapfixture::RegionStreet& street = region.capitalStreets.at(3);
    // One letter of the street's name left out.
    std::string typed = street.name;
    typed.erase(2, 1);
    ASSERT_NE(typed, street.name);
    CLSID clsid{};
    ASSERT_EQ(CLSIDFromProgID(u"Cartavion5.Geocoder", &clsid), S_OK);
    ComPtr<IGeocoder> geocoder;
    ASSERT_EQ(
        CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IGeocoder, geocoder.PutVoid()),
        S_OK);
    VARIANT map;
    VariantInit(&map);
    map.vt = VT_BSTR;
    map.bstrVal = SysAllocString(platform::base::Utf8ToUtf16(kRegionMapFolder).c_str());
    ASSERT_EQ(geocoder->SetMap(map), S_OK);
    VariantClear(&map);
    BSTR none = SysAllocString(u"");
    BSTR town = SysAllocString(platform::base::Utf8ToUtf16(region.capital).c_str());
    BSTR text = SysAllocString(platform::base::Utf8ToUtf16(typed + " 5").c_str());
    VARIANT result;
    VariantInit(&result);
    EXPECT_EQ(geocoder->FindCoordinates(none, none, town, none, text, none, cfMERCATOR, &result),
              S_OK);
    SysFreeString(none);
    SysFreeString(town);
    SysFreeString(text);
    ASSERT_EQ(result.vt, VT_ARRAY | VT_VARIANT) << typed;
    const auto cell = [&](LONG column) { return fixtures::FirstRowText(result.parray, column); };
    EXPECT_EQ(cell(erpLocation), region.capital);
    EXPECT_EQ(cell(erpStreet), street.name);
    // On the street, between its ends.
    const POINT from = MapUnits(street.from);
    const POINT to = MapUnits(street.to);
    const LONG x = std::atol(cell(erpXCoord).c_str());
    const LONG y = std::atol(cell(erpYCoord).c_str());
    EXPECT_GE(x, std::min(from.x, to.x) - 50);
    EXPECT_LE(x, std::max(from.x, to.x) + 50);
    EXPECT_GE(y, std::min(from.y, to.y) - 50);
    EXPECT_LE(y, std::max(from.y, to.y) + 50);
    VariantClear(&result);
}

// The town layer's index holds both countries: a town of the second one is found by the
// geocoder where the region put it.
TEST_F(MapDemoRegionTest, ATownOfTheSecondCountryIsFound) {
    const mapfixture::Region& region = BuiltRegion();
    const auto second = std::find_if(
        region.towns.begin(), region.towns.end(),
        [&](const mapfixture::RegionTown& t) { return t.country != region.towns.front().country; });
    ASSERT_NE(second, region.towns.end());
    CLSID clsid{};
    ASSERT_EQ(CLSIDFromProgID(u"Cartavion5.Geocoder", &clsid), S_OK);
    ComPtr<IGeocoder> geocoder;
    ASSERT_EQ(
        CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IGeocoder, geocoder.PutVoid()),
        S_OK);
    VARIANT map;
    VariantInit(&map);
    map.vt = VT_BSTR;
    map.bstrVal = SysAllocString(platform::base::Utf8ToUtf16(kRegionMapFolder).c_str());
    ASSERT_EQ(geocoder->SetMap(map), S_OK);
    VariantClear(&map);
    BSTR none = SysAllocString(u"");
    BSTR town = SysAllocString(platform::base::Utf8ToUtf16(second->name).c_str());
    VARIANT result;
    VariantInit(&result);
    EXPECT_EQ(geocoder->FindCoordinates(none, none, town, none, none, none, cfMERCATOR, &result),
              S_OK);
    SysFreeString(none);
    SysFreeString(town);
    ASSERT_EQ(result.vt, VT_ARRAY | VT_VARIANT) << second->name;
    const auto cell = [&](LONG column) { return fixtures::FirstRowText(result.parray, column); };
    EXPECT_EQ(cell(erpLocation), second->name);
    // Where the region put the town.
    const POINT at = MapUnits(second->at);
    EXPECT_NEAR(std::atol(cell(erpXCoord).c_str()), at.x, 50) << cell(erpCountryCode);
    EXPECT_NEAR(std::atol(cell(erpYCoord).c_str()), at.y, 50);
    VariantClear(&result);
}

TEST_F(MapDemoRegionTest, RoutesAreFoundWithTheDefaultParametersAndLengthsOfTheirGeometry) {
    const mapfixture::Region& region = BuiltRegion();
    const double metresPerUnit = mapfixture::kRegionMapOptions.lengthScale;
    // Along one straight street of the capital, across its crossings: the length along it.
    const mapfixture::RegionStreet& street = region.capitalStreets.front();
    const auto a = Along(street, 0.1);
    const auto b = Along(street, 0.9);
    const double along = std::hypot(b.first - a.first, b.second - a.second) * metresPerUnit;
    EXPECT_NEAR(RouteMetres({a, b}), along, metresPerUnit + 1.01);
    // Across the region, from the capital to the town farthest from it (in the other country):
    // found, and no shorter than the straight line nor far longer than the roads' detours.
    const mapfixture::RegionTown* farthest = &region.towns.front();
    const auto distance = [&region](const mapfixture::RegionTown& town) {
        return std::hypot(double(town.at.first - region.towns.front().at.first),
                          double(town.at.second - region.towns.front().at.second));
    };
    for (const mapfixture::RegionTown& town : region.towns) {
        farthest = distance(town) > distance(*farthest) ? &town : farthest;
    }
    ASSERT_NE(farthest->country, region.towns.front().country);
    const double straight = distance(*farthest) * metresPerUnit;
    const double across = RouteMetres({a, farthest->at});
    EXPECT_GT(across, straight * 0.95);
    EXPECT_LT(across, straight * 2.0);
    // In each country, between its two places farthest apart: found, over the main roads
    // through the towns and villages between them.
    for (const uint16_t country : {region.towns.front().country, farthest->country}) {
        SCOPED_TRACE(country);
        std::pair<const mapfixture::RegionTown*, const mapfixture::RegionTown*> ends{};
        double longest = 0.0;
        for (const mapfixture::RegionTown& from : region.towns) {
            for (const mapfixture::RegionTown& to : region.towns) {
                const double d = std::hypot(double(from.at.first - to.at.first),
                                            double(from.at.second - to.at.second));
                if (from.country == country && to.country == country && !from.capital &&
                    !to.capital && d > longest) {
                    longest = d;
                    ends = {&from, &to};
                }
            }
        }
        ASSERT_NE(ends.first, nullptr);
        SCOPED_TRACE(ends.first->name + " -> " + ends.second->name);
        const double metres = RouteMetres({ends.first->at, ends.second->at});
        EXPECT_GT(metres, longest * metresPerUnit * 0.95);
        EXPECT_LT(metres, longest * metresPerUnit * 2.0);
    }
}

// Along the motorway from the town west of the capital to a street of the one east of it: the
// itinerary leaves the motorway at the exit signposted with the town's name, then reads "in" the
// town.
TEST_F(MapDemoRegionTest, OffTheMotorwayAtTheTownsExitAndInTheTown) {
    const mapfixture::Region& region = BuiltRegion();
    const mapfixture::RegionTown& west = region.towns.at(1);
    const mapfixture::RegionTown& east = region.towns.at(2);
    // Two blocks west and a block south of the town's middle: never on its through roads.
    const std::pair<double, double> street{east.at.first - 2 * mapfixture::kColumnUnits * 2,
                                           east.at.second - 2 * mapfixture::kRowUnits};
    const std::vector<Row> rows = Itinerary({west.at, street});
    std::string listing;
    for (const Row& row : rows) {
        listing += std::to_string(row.km) + " km | " + row.description + "\n";
    }
    ASSERT_GE(rows.size(), 3U) << listing;
    const auto reads = [&rows](const std::string& text) {
        return std::find_if(rows.begin(), rows.end(), [&text](const Row& row) {
            return row.description.find(text) != std::string::npos;
        });
    };
    const auto onto = reads("onto A 1");
    const auto exit = reads("at AS " + east.name + " ");
    const auto in = reads("in " + east.name + " ");
    ASSERT_NE(onto, rows.end()) << listing;
    ASSERT_NE(exit, rows.end()) << listing;
    ASSERT_NE(in, rows.end()) << listing;
    EXPECT_LT(onto, exit) << listing;
    EXPECT_LT(exit, in) << listing;
}

// A road that crosses the border is driven on as a road: the itinerary names no ferry there,
// and its length is the road's.
TEST_F(MapDemoRegionTest, ARoadAcrossTheBorderIsNoFerry) {
    const mapfixture::Region& region = BuiltRegion();
    const auto way =
        std::find_if(region.sketch.ways.begin(), region.sketch.ways.end(),
                     [](const mapfixture::SketchWay& w) { return w.name == "Grenzstraße"; });
    ASSERT_NE(way, region.sketch.ways.end());
    const auto position = [&region](uint32_t key) {
        for (const mapfixture::SketchNode& node : region.sketch.nodes) {
            if (mapfixture::SketchNodeKey(node) == key) {
                return mapfixture::GridPosition(region.sketch, node, mapfixture::kRegionMapOptions);
            }
        }
        ADD_FAILURE() << "no node " << key;
        return std::pair<int32_t, int32_t>{};
    };
    const std::vector<uint32_t> keys = mapfixture::SketchNodeKeys(way->nodes);
    const mapfixture::RegionStreet road{"Grenzstraße", "", position(keys.front()),
                                        position(keys.back())};
    const auto a = Along(road, 0.25);
    const auto b = Along(road, 0.75);
    const std::vector<Row> rows = Itinerary({a, b});
    ASSERT_GE(rows.size(), 2U);
    std::string listing;
    for (const Row& row : rows) {
        listing += std::to_string(row.km) + " km | " + row.description + "\n";
    }
    for (const Row& row : rows) {
        EXPECT_EQ(row.description.find("ferry"), std::string::npos) << listing;
    }
    const double metresPerUnit = mapfixture::kRegionMapOptions.lengthScale;
    EXPECT_NEAR(rows.back().km * 1000.0,
                std::hypot(b.first - a.first, b.second - a.second) * metresPerUnit,
                metresPerUnit + 1.01)
        << listing;
}

// mapdemo draws the route across the region, as scripts/region-demo asks for it (from the
// capital to the town farthest from it, in the other country): its line where the itinerary
// puts the starts of its stretches.
TEST_F(MapDemoRegionTest, TheRouteAcrossTheRegionIsDrawnWhereItsStretchesLie) {
    const mapfixture::Region& region = BuiltRegion();
    const mapfixture::RegionTown* farthest = &region.towns.front();
    const auto distance = [&region](const mapfixture::RegionTown& town) {
        return std::hypot(double(town.at.first - region.towns.front().at.first),
                          double(town.at.second - region.towns.front().at.second));
    };
    for (const mapfixture::RegionTown& town : region.towns) {
        farthest = distance(town) > distance(*farthest) ? &town : farthest;
    }
    const POINT from = MapUnits(region.towns.front().at);
    const POINT to = MapUnits(farthest->at);
    const std::vector<Row> rows = Itinerary({region.towns.front().at, farthest->at});
    ASSERT_GE(rows.size(), 4U);
    char route[96];
    std::snprintf(route, sizeof route, " --route '%ld,%ld;%ld,%ld'", static_cast<long>(from.x),
                  static_cast<long>(from.y), static_cast<long>(to.x), static_cast<long>(to.y));
    const Picture picture =
        Draw({(from.x + to.x) / 2, (from.y + to.y) / 2}, 1.2, "region-route.png", route);
    ASSERT_GT(picture.width, 0);
    // The stations' own rows (the first and the last) stand under their flags.
    int inside = 0;
    int drawn = 0;
    for (size_t i = 1; i + 1 < rows.size(); ++i) {
        const POINT at = Pixel(rows[i].at);
        if (!picture.Inside(at.x - 10, at.y - 10) || !picture.Inside(at.x + 10, at.y + 10)) {
            continue;
        }
        ++inside;
        drawn += picture.Near(at, kRoute, 3) ? 1 : 0;
    }
    EXPECT_GT(inside, 5);
    EXPECT_GE(drawn * 10, inside * 9) << drawn << " of " << inside << " stretches drawn";
    // No route where it does not go: the route's colour covers a small part of the picture.
    EXPECT_GT(picture.Count(kRoute), 1000);
    EXPECT_LT(picture.Count(kRoute), picture.width * picture.height / 5);
}

} // namespace
