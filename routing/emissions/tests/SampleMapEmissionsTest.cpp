// The emission values of a route on the sample map. The routing engine's router calculates the
// route and its route lister lists it; the listed segments become the emission library's
// route list (running length, country, network class, speed class, structure kind, speed and
// the segment's last point). The map folder gets an HBEFA 3.1 data file for Germany, a default
// file, a heights file with flat tiles under the route and the CEN 2012 factor file. A car
// (EURO_5 diesel, 1600 cm3, 4.5 l/100 km) gets its HBEFA 3.1 values, CEN 2012 values from its
// declared consumption and CEN 2012 values from the HBEFA 3.1 fuel consumption; each is
// recomputed here from the written tables. A short report of the totals is kept as a test
// artefact.

#include "routing/emissions/CenCalculator.h"
#include "routing/emissions/Hbefa31Calculator.h"

#include "interfaces/routing/RouteListFields.h"
#include "kernel/geoaccess/access/DataAccessManager.h"
#include "kernel/network/RtgMapData.h"
#include "platform/base/Environment.h"
#include "platform/com/SafeArray.h"
#include "routing/engine/RouteRequest.h"
#include "routing/engine/RouterImpl.h"
#include "routing/engine/lister/RouteListerImpl.h"
#include "testing/ErrorInfoReader.h"
#include "testing/PathrelRouteHost.h"
#include "testing/TempTree.h"
#include "testing/builders/SampleMap.h"
#include "testing/writers/CenFactorText.h"
#include "testing/writers/Hb31FileWriter.h"
#include "testing/writers/HeightsFileWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <utility>

namespace emissions {
namespace {

const uint8_t kRowSpeeds[] = {30, 60, 100};
constexpr int32_t kBaseHeight = 34;

// The stored HC of a row: level of service, the road's class and speed category and the row
// tell apart every value a lookup may take (HC scale 10^-3, FC stored ten times HC at scale
// 10^-1, which makes FC 1000 times HC).
uint64_t StoredHc(uint32_t los, uint8_t roadClass, uint8_t speedCategory, size_t row) {
    return 1000 * los + 100 * roadClass + 10 * speedCategory + row + 1;
}

size_t RowOf(uint8_t speed) {
    for (size_t r = 0; r < std::size(kRowSpeeds); ++r) {
        if (kRowSpeeds[r] >= speed) {
            return r;
        }
    }
    return std::size(kRowSpeeds) - 1;
}

// One situation block per level of service for each road class and speed category, at the
// gradient code of a flat road.
fixtures::Hb31Vehicle FixtureVehicle(uint32_t subsegment,
                                     const std::set<std::pair<uint8_t, uint8_t>>& roads,
                                     bool withVehicleValues) {
    fixtures::Hb31Vehicle vehicle{subsegment, 0, {}};
    auto add = [&vehicle](uint32_t situationId, uint32_t los, uint8_t roadClass,
                          uint8_t speedCategory) {
        fixtures::Hb31Situation situation{situationId, 30, {}};
        for (size_t r = 0; r < std::size(kRowSpeeds); ++r) {
            fixtures::Hb31SpeedRow row;
            row.speed = kRowSpeeds[r];
            row.stored[0] = StoredHc(los, roadClass, speedCategory, r);
            row.stored[3] = row.stored[0] * 10;
            situation.rows.push_back(row);
        }
        vehicle.situations.push_back(situation);
    };
    if (withVehicleValues) {
        add(0, 0, 0, 0);
    }
    for (const auto& [roadClass, speedCategory] : roads) {
        for (int32_t los = 1; los <= 4; ++los) {
            const uint32_t id = Hbefa31Calculator::TrafficSituation(roadClass, speedCategory, los);
            if (id != 0) {
                add(id, static_cast<uint32_t>(los), roadClass, speedCategory);
            }
        }
    }
    return vehicle;
}

class SampleMapEmissions : public ::testing::Test {
protected:
    void SetUp() override {
        RtgMapData::SetCurrent(nullptr);
        m_built = mapfixture::BuildSampleMap(m_tree.Root() + "/", *m_manager.GetFileCache());
        m_sketch = mapfixture::ParseSketch(mapfixture::SampleMapSketch());
        m_set = std::make_unique<RtgMapData>(RtgMapData::modeWithMapData);
        ASSERT_EQ(m_set->Open(&m_manager, WideString::FromUtf8((m_tree.Root() + "/").c_str())), 0);
        RtgMapData::SetCurrent(m_set.get());
        ASSERT_EQ(m_router.Init(m_set.get()), 0);
        ASSERT_EQ(m_lister.Init(m_set.get()), 0);
    }
    void TearDown() override {
        m_router.Exit();
        m_set.reset();
        RtgMapData::SetCurrent(nullptr);
    }

    CLinkDesc Waypoint(char id, int32_t type) const {
        const auto [x, y] = mapfixture::SampleMapNodePosition(id);
        CLinkDesc waypoint;
        waypoint.m_nWaypointType = type;
        waypoint.m_nLinkCount = 1;
        waypoint.m_pLinkList = std::make_unique<CStandardLinkDesc[]>(1);
        CStandardLinkDesc& link = waypoint.m_pLinkList[0];
        link.m_nLinkType = CLocation::ltMainNode;
        link.m_nNodeCount = 1;
        link.m_pRtgNodeIds = std::make_unique<CUniqueID[]>(1);
        for (const mapfixture::BuiltCountry& country : m_built.countries) {
            for (const mapfixture::BuiltNode& node : country.nodes) {
                if (country.code == 49 && node.x == x && node.y == y) {
                    link.m_pRtgNodeIds[0] = CUniqueID(49, node.tile, node.index);
                }
            }
        }
        link.m_pLinkPoint = std::make_unique<LinkPoint>(LinkPoint{double(x), double(y)});
        link.m_pLocationCoordinate = std::make_unique<LinkPoint>(LinkPoint{double(x), double(y)});
        return waypoint;
    }

    // The engine's route through the sketch nodes, as the emission library reads it. Station
    // s lies before the segment that follows it; the destination after the last segment.
    routing::RouteListResponse Route(const std::string& ids) {
        rtg::C1To1RouteRequest request;
        request.m_nWaypointCount = static_cast<uint32_t>(ids.size());
        request.m_pWaypoints = std::make_unique<CLinkDesc[]>(ids.size());
        for (size_t i = 0; i < ids.size(); ++i) {
            request.m_pWaypoints[i] = Waypoint(ids[i], i == 0 ? 0 : i + 1 == ids.size() ? 2 : 1);
        }
        rtg::C1To1RouteResponse route;
        EXPECT_EQ(m_router.CalcRoute(&request, &route, 0), 0);
        rtg::RouteListRequest listRequest;
        listRequest.route = &route;
        rtg::CRouteListResponse list;
        EXPECT_EQ(m_lister.Calc(&listRequest, &list), 0);

        routing::RouteListResponse out;
        for (const GridPoint& point : list.points) {
            out.points.push_back({point.x, point.y});
        }
        int32_t length = 0;
        int32_t time = 0;
        for (const rtg::lister::RouteListSegment& segment : list.segments) {
            routing::RouteListSegment s;
            s.cumulativeDistance = segment.length;
            s.countryCode = segment.country;
            s.roadClass = segment.networkClass;
            s.speedCategory = static_cast<uint8_t>(segment.secondClass & 7);
            s.kind = segment.attributes.structureType;
            const int32_t metres = segment.length - length;
            const int32_t seconds = segment.time - time;
            s.speed = seconds > 0 ? static_cast<uint8_t>(
                                        std::min(255L, std::lround(3.6 * metres / double(seconds))))
                                  : 0;
            s.pointIndex = segment.firstPoint + segment.pointCount - 1;
            length = segment.length;
            time = segment.time;
            out.segments.push_back(s);
        }
        const auto count = static_cast<int32_t>(out.segments.size());
        for (size_t i = 0; i < list.waypoints.size(); ++i) {
            const int32_t segment = list.waypoints[i].segmentIndex;
            // The waypoint names the segment that starts at it.
            out.stationSegments.push_back(i == 0 ? 0
                                          : i + 1 == list.waypoints.size() || segment < 0
                                              ? count
                                              : segment);
        }
        return out;
    }

    // The emission data of the route's roads beside the map: Germany's file, the default file,
    // flat heights tiles under every point of the route and the CEN 2012 factors.
    void WriteEmissionData(const routing::RouteListResponse& route) {
        std::set<std::pair<uint8_t, uint8_t>> roads;
        for (const routing::RouteListSegment& s : route.segments) {
            roads.insert({s.roadClass, s.speedCategory});
        }
        const uint32_t car = Hbefa31Calculator::SubsegmentId(m_car);
        for (const auto& [name, own] :
             {std::pair<const char*, int32_t>{"deu.hb31", 49}, {"default.hb31", 99}}) {
            fixtures::Hb31File file;
            file.countryCode = own;
            file.countryList = {own};
            file.vehicles.push_back(FixtureVehicle(car, roads, own == 99));
            ASSERT_TRUE(fixtures::WriteHb31File(m_tree / name, file));
        }
        fixtures::HeightsFileLayout layout;
        std::set<uint32_t> keys;
        for (const routing::RouteListPoint& point : route.points) {
            const routing::RouteListPoint mercator = routing::BriskUnitsToMercator(point);
            uint8_t i = 0;
            uint8_t k = 0;
            const uint32_t key =
                HeightsFile::TileKeyOf(HeightsFile::kEurope, mercator.x, mercator.y, i, k);
            if (keys.insert(key).second) {
                layout.tiles.push_back({key / 100000, key % 100000, kBaseHeight, 0, {0}});
            }
        }
        ASSERT_TRUE(fixtures::WriteHeightsFile(m_tree / "heights.bin", layout));
        m_tree.File("ZAVAZ2012.ini",
                    fixtures::CenFactorIniText("CEN2012", fixtures::SampleCenFactors()));
    }

    static double Length(const routing::RouteListResponse& route, size_t j) {
        return route.segments[j].cumulativeDistance -
               (j == 0 ? 0 : route.segments[j - 1].cumulativeDistance);
    }
    // HC of a segment recomputed from the written rows: shares × rows × length.
    double ExpectedHc(const routing::RouteListResponse& route, size_t j) const {
        const routing::RouteListSegment& s = route.segments[j];
        const auto* shares =
            Hbefa31Calculator::Shares(Hbefa31Calculator::CategoryOf(m_car),
                                      Hbefa31Calculator::ShareGroup(s.roadClass, s.speedCategory));
        EXPECT_NE(shares, nullptr);
        double perKm = 0;
        for (uint32_t los = 1; los <= 4; ++los) {
            perKm +=
                (*shares)[los - 1] *
                static_cast<double>(StoredHc(los, s.roadClass, s.speedCategory, RowOf(s.speed))) /
                1000.0;
        }
        return perKm * Length(route, j) * 0.001;
    }
    static std::vector<double> Diesel() {
        for (const fixtures::CenFuelFactors& fuel : fixtures::SampleCenFactors()) {
            if (fuel.section == "DIESEL") {
                return fuel.list;
            }
        }
        return {};
    }

    TempTree m_tree;
    CDataAccessManager_Impl m_manager{WideString::FromUtf8((m_tree / "none.ini").c_str())};
    mapfixture::BuiltMap m_built;
    mapfixture::Sketch m_sketch;
    std::unique_ptr<RtgMapData> m_set;
    rtg::CRouterImpl m_router;
    rtg::lister::CRouteListerImpl m_lister;
    Vehicle m_car; // the default: EURO_5 diesel, 1600 cm3, 4.5 l/100 km
};

// Where test artefacts are left: CARTAVION_TEST_ARTEFACTS, else
// <temporary folder>/cartavion-artefacts.
std::filesystem::path ArtefactFolder() {
    const std::optional<std::string> setting =
        platform::base::ReadSetting("CARTAVION_TEST_ARTEFACTS");
    const std::filesystem::path folder =
        setting ? std::filesystem::path(*setting)
                : std::filesystem::temp_directory_path() / "cartavion-artefacts";
    std::filesystem::create_directories(folder);
    return folder;
}

TEST_F(SampleMapEmissions, RouteAcrossTheMapForACar) {
    // From Hauptstraße at a over Berliner Allee (via h) to Lindenweg at k.
    const routing::RouteListResponse route = Route("ahk");
    ASSERT_GE(route.segments.size(), 3u);
    ASSERT_EQ(route.stationSegments.size(), 3u);
    WriteEmissionData(route);
    const auto segments = static_cast<int32_t>(route.segments.size());

    Hbefa31Calculator hbefa(m_manager.GetFileCache());
    ASSERT_TRUE(hbefa.Load(m_tree.Root(), m_tree.Root()));
    RouteEmissionResult hbefaResult;
    ASSERT_TRUE(hbefaResult.Init(kResultHbefa31, segments, 3));
    ASSERT_TRUE(hbefa.CalculateRoute({m_car}, route, hbefaResult));

    Cen2012Calculator cen;
    ASSERT_TRUE(cen.Load(m_tree.Root()));
    RouteEmissionResult cenResult;
    ASSERT_TRUE(cenResult.Init(kResultCen2012, segments, 3));
    ASSERT_TRUE(cen.CalculateRoute({m_car}, route, cenResult));
    RouteEmissionResult fromHbefa;
    ASSERT_TRUE(fromHbefa.Init(kResultCen2012, segments, 3));
    ASSERT_TRUE(cen.CalculateRouteFromHbefa31({m_car}, route, hbefaResult, fromHbefa));

    const std::vector<double> diesel = Diesel();
    ASSERT_EQ(diesel.size(), 5u);
    const double density = diesel[4];
    const double consumption = m_car.fuelConsumption;
    // Per kilometre from the declared consumption: MJ/km and g/km.
    const double cenPerKm[] = {diesel[0] * consumption * 0.01, diesel[1] * consumption * 0.01,
                               diesel[2] * consumption * 10.0, diesel[3] * consumption * 10.0,
                               density * consumption * 10.0};

    struct Sums {
        std::vector<double> running; // before each segment
        double total = 0;
    };
    Sums hc;
    Sums energy;
    Sums energyFromHbefa;
    for (size_t j = 0; j < route.segments.size(); ++j) {
        SCOPED_TRACE(::testing::Message() << "segment " << j);
        const double km = Length(route, j) * 0.001;
        const double expectedHc = ExpectedHc(route, j);
        const double expectedFc = 1000 * expectedHc;
        const EmissionValues& h = *hbefaResult.GetSegmentValues(static_cast<int32_t>(j));
        EXPECT_NEAR(h[EmissionValues3_1::HC], expectedHc, 1e-9);
        EXPECT_NEAR(h[EmissionValues3_1::FC], expectedFc, 1e-6);

        const EmissionValues& c = *cenResult.GetSegmentValues(static_cast<int32_t>(j));
        for (int32_t k = 0; k < 5; ++k) {
            EXPECT_NEAR(c[k], cenPerKm[k] * km, 1e-9) << k;
        }
        const EmissionValues& f = *fromHbefa.GetSegmentValues(static_cast<int32_t>(j));
        const double litres = expectedFc / density;
        EXPECT_NEAR(f[EmissionValuesCEN::EnergyTTW], diesel[0] * litres * 0.001, 1e-9);
        EXPECT_NEAR(f[EmissionValuesCEN::EnergyWTW], diesel[1] * litres * 0.001, 1e-9);
        EXPECT_NEAR(f[EmissionValuesCEN::GasTTW], diesel[2] * litres, 1e-6);
        EXPECT_NEAR(f[EmissionValuesCEN::GasWTW], diesel[3] * litres, 1e-6);
        EXPECT_NEAR(f[EmissionValuesCEN::FC], expectedFc, 1e-6);

        hc.running.push_back(hc.total);
        energy.running.push_back(energy.total);
        energyFromHbefa.running.push_back(energyFromHbefa.total);
        hc.total += h[EmissionValues3_1::HC];
        energy.total += c[EmissionValuesCEN::EnergyTTW];
        energyFromHbefa.total += f[EmissionValuesCEN::EnergyTTW];
    }
    EXPECT_NEAR((*hbefaResult.GetTotalValues())[EmissionValues3_1::HC], hc.total, 1e-9);
    EXPECT_NEAR((*cenResult.GetTotalValues())[EmissionValuesCEN::EnergyTTW], energy.total, 1e-9);
    EXPECT_NEAR((*fromHbefa.GetTotalValues())[EmissionValuesCEN::EnergyTTW], energyFromHbefa.total,
                1e-9);
    // Each station carries the running total before its segment; the destination the total.
    for (int32_t s = 0; s < 3; ++s) {
        SCOPED_TRACE(::testing::Message() << "station " << s);
        const auto at = static_cast<size_t>(route.stationSegments[static_cast<size_t>(s)]);
        const auto before = [at](const Sums& sums) {
            return at < sums.running.size() ? sums.running[at] : sums.total;
        };
        EXPECT_NEAR((*hbefaResult.GetStationValues(s))[EmissionValues3_1::HC], before(hc), 1e-9);
        EXPECT_NEAR((*cenResult.GetStationValues(s))[EmissionValuesCEN::EnergyTTW], before(energy),
                    1e-9);
        EXPECT_NEAR((*fromHbefa.GetStationValues(s))[EmissionValuesCEN::EnergyTTW],
                    before(energyFromHbefa), 1e-9);
    }
    EXPECT_GT(hc.total, 0);
    // The flat tiles give every segment gradient class 0.
    ASSERT_EQ(hbefa.Gradients().Records().size(), route.segments.size());
    for (size_t j = 0; j < route.segments.size(); ++j) {
        EXPECT_EQ(hbefa.Gradients().Records()[j].gradientClass, 0) << j;
    }

    std::ofstream report(ArtefactFolder() / "SampleMapEmissions.report.txt");
    report << "Route a - h - k on the sample map: " << route.segments.size() << " segments, "
           << route.segments.back().cumulativeDistance << " m\n"
           << "HBEFA 3.1 HC g: " << hc.total
           << "\nHBEFA 3.1 FC g: " << (*hbefaResult.GetTotalValues())[EmissionValues3_1::FC]
           << "\nCEN 2012 energy TTW MJ: " << energy.total << "\nCEN 2012 greenhouse gas WTW g: "
           << (*cenResult.GetTotalValues())[EmissionValuesCEN::GasWTW]
           << "\nCEN 2012 from HBEFA 3.1 energy TTW MJ: " << energyFromHbefa.total << "\n";
}

// The map position of a sketch node (its grid position in map units).
std::pair<int32_t, int32_t> MapPoint(char id) {
    const auto [x, y] = mapfixture::SampleMapNodePosition(id);
    const routing::RouteListPoint mercator = routing::BriskUnitsToMercator({x, y});
    return {mercator.x, mercator.y};
}

// A host's route a - h - k, calculated by a route lister made by its class id on the map with
// the emission data, gets its emissions with its route list: the CEN 2012 values from the declared
// consumption of the route's car are the factors times the route's length, and its HBEFA 3.1 values
// are there. The map has no toll data: the country list still answers, Germany over the whole route
// with no toll costs.
TEST_F(SampleMapEmissions, ACalculatedRouteHasItsEmissionsAndItsCountryList) {
    WriteEmissionData(Route("ahk"));
    testing_host::PathrelRouteHost host(m_tree.Root() + "/");
    ASSERT_NE(host.Route(), nullptr);
    const auto calculation = host.Query<IEmissionCalculation>(host.Lister());
    const auto extras = host.Query<IRouteLister15>(host.Lister());
    const auto driving = host.Query<IDrivingOptions>(host.Route());
    const auto options = host.Query<IRouteOptions>(host.Route());
    ASSERT_TRUE(calculation && extras && driving && options);
    const ExtBSTR folder(m_tree.Root().c_str());
    ASSERT_EQ(calculation->put_EmissionDataPath(folder.Get()), S_OK);
    ASSERT_EQ(extras->put_HeightDataPath(folder.Get()), S_OK);
    ASSERT_EQ(calculation->put_Version(1 | 8), S_OK);
    // The route's vehicle starts without a type, for which HBEFA 3.1 knows no vehicle: a car.
    const auto toll = host.Query<ITollOptions>(host.Route());
    ASSERT_TRUE(toll);
    ASSERT_TRUE(SUCCEEDED(toll->put_VehicleType(vtCar)));
    ASSERT_TRUE(SUCCEEDED(driving->put_UseEmissionCalculation(VARIANT_TRUE)));
    ASSERT_TRUE(SUCCEEDED(driving->put_UseTollCostExtension(VARIANT_TRUE)));
    ASSERT_TRUE(SUCCEEDED(options->AddCountryInfo(VARIANT_TRUE)));
    int32_t seconds = 0;
    const int32_t distance =
        host.Calculate({MapPoint('a'), MapPoint('h'), MapPoint('k')}, &seconds);
    ASSERT_GT(distance, 0);
    // The emissions are worked out with the route list, which the host reads first.
    VARIANT entries;
    VariantInit(&entries);
    ASSERT_EQ(host.Lister()->GetRoute(host.Route(), 0, 3, VARIANT_FALSE, &entries), S_OK);
    VariantClear(&entries);

    const std::vector<double> diesel = Diesel();
    ASSERT_EQ(diesel.size(), 5u);
    const double km = distance / 1000.0;
    const double consumption = m_car.fuelConsumption;
    const double perKm[] = {diesel[0] * consumption * 0.01, diesel[1] * consumption * 0.01,
                            diesel[2] * consumption * 10.0, diesel[3] * consumption * 10.0};
    const auto value = [](IEmissionValues& values, LONG index) {
        VARIANT key;
        VariantInit(&key);
        key.vt = VT_I4;
        key.lVal = index;
        double number = -1.0;
        EXPECT_EQ(values.get_Item(key, &number), S_OK) << index;
        return number;
    };
    ComPtr<IEmissionValues> cen;
    ASSERT_EQ(
        calculation->GetTotalEmissionsByVersion(host.Route(), 0, 8, cen.ReleaseAndGetAddressOf()),
        S_OK)
        << ExtBSTR(fixtures::TakeThreadError().description.c_str()).ToNarrow();
    const LONG keys[] = {eemEN_TTW, eemEN_WTW, eemCO2_TTW, eemCO2_WTW};
    for (size_t k = 0; k < std::size(keys); ++k) {
        // The route's length in whole metres: the values within a metre's share.
        EXPECT_NEAR(value(*cen, keys[k]), perKm[k] * km, perKm[k] * 0.001 + 1e-9) << keys[k];
    }

    // Each section's values are those of its own length, and the sections' lengths add up to
    // the route's: the stations lie where the engine's legs end.
    const auto sections = host.Query<IRouteLister6>(host.Lister());
    ASSERT_TRUE(sections);
    LONG sectionMetres = 0;
    LONG sectionSeconds = 0;
    for (int16_t section = 1; section <= 2; ++section) {
        SCOPED_TRACE(section);
        VARIANT info;
        VariantInit(&info);
        ASSERT_EQ(sections->GetSectionInfo(host.Route(), 0, section, &info), S_OK);
        LONG at[2] = {0, 1};
        VARIANT metres;
        VariantInit(&metres);
        ASSERT_EQ(SafeArrayGetElement(info.parray, at, &metres), S_OK);
        LONG durationAt[2] = {1, 1};
        VARIANT duration;
        VariantInit(&duration);
        ASSERT_EQ(SafeArrayGetElement(info.parray, durationAt, &duration), S_OK);
        ASSERT_EQ(duration.vt, VT_I4);
        sectionSeconds += duration.lVal;
        VariantClear(&info);
        ASSERT_EQ(metres.vt, VT_I4);
        ComPtr<IEmissionValues> part;
        ASSERT_EQ(calculation->GetSectionEmissionsByVersion(host.Route(), 0, section, 8,
                                                            part.ReleaseAndGetAddressOf()),
                  S_OK);
        EXPECT_GT(metres.lVal, 0);
        sectionMetres += metres.lVal;
        EXPECT_NEAR(value(*part, eemEN_TTW), perKm[0] * metres.lVal / 1000.0,
                    perKm[0] * 0.001 + 1e-9);
    }
    EXPECT_EQ(sectionMetres, distance) << "the sections add up to the route";
    EXPECT_NEAR(sectionSeconds, seconds, 1.0);
    ComPtr<IEmissionValues> hbefa;
    ASSERT_EQ(
        calculation->GetTotalEmissionsByVersion(host.Route(), 0, 1, hbefa.ReleaseAndGetAddressOf()),
        S_OK)
        << ExtBSTR(fixtures::TakeThreadError().description.c_str()).ToNarrow();
    EXPECT_GT(value(*hbefa, eemHC), 0.0);

    VARIANT list;
    VariantInit(&list);
    const auto lister = host.Query<IRouteLister2>(host.Lister());
    // The sample map has no toll data: the list with toll costs fails with the toll step's
    // text rather than answer a toll-free route; the plain list still carries the country.
    ASSERT_EQ(lister->GetCountryListSingle(host.Route(), 0, &list), E_FAIL);
    const std::string why = ExtBSTR(fixtures::TakeThreadError().description.c_str()).ToNarrow();
    EXPECT_NE(why.find("Default currency for country 49 was not found."), std::string::npos) << why;
    ASSERT_TRUE(SUCCEEDED(driving->put_UseTollCostExtension(VARIANT_FALSE)));
    ASSERT_EQ(lister->GetCountryListSingle(host.Route(), 0, &list), S_OK)
        << ExtBSTR(fixtures::TakeThreadError().description.c_str()).ToNarrow();
    ASSERT_EQ(list.vt, VT_ARRAY | VT_VARIANT);
    LONG first = 0;
    LONG last = -1;
    SafeArrayGetLBound(list.parray, 1, &first);
    SafeArrayGetUBound(list.parray, 1, &last);
    ASSERT_EQ(last, first) << "one country";
    const auto cell = [&list, first](LONG column) {
        LONG at[2] = {first, column};
        VARIANT v;
        VariantInit(&v);
        double number = -1.0;
        if (SUCCEEDED(SafeArrayGetElement(list.parray, at, &v)) &&
            SUCCEEDED(VariantChangeType(&v, &v, 0, VT_R8))) {
            number = v.dblVal;
        }
        VariantClear(&v);
        return number;
    };
    EXPECT_EQ(cell(eclCountryCode), 49.0);
    EXPECT_NEAR(cell(eclDistance), distance, 1.0);
    VariantClear(&list);
}

} // namespace
} // namespace emissions
