// The routing module's main path as an application runs it on the sample map: two addresses
// found by the geocoder, the route between them calculated on the map control's routing layer,
// its itinerary read as the host lists it.

#include "apptests/support/AppHost.h"
#include "apptests/support/EmbeddedMap.h"
#include "apptests/support/Geocoding.h"
#include "interfaces/geocoder/GeocoderInterfaces.h"
#include "interfaces/geocoder/GeocoderTypes.h"
#include "interfaces/map/MapInterfaces.h"
#include "interfaces/routing/RouteListerInterfaces.h"
#include "interfaces/routing/RouteOptionsInterfaces.h"
#include "interfaces/routing/RoutingDispatchInterfaces.h"
#include "interfaces/routing/StationObjectInterfaces.h"
#include "platform/com/ConnectionPoint.h"
#include "platform/com/Dispatch.h"
#include "platform/com/EnumUnknown.h"
#include "platform/com/SafeArray.h"
#include "platform/com/Variant.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace {

using apphost::OwnedBstr;

std::string CellText(SAFEARRAY* rows, LONG column, LONG row) {
    LONG at[2] = {column, row};
    VARIANT value;
    VariantInit(&value);
    std::string text;
    if (SUCCEEDED(SafeArrayGetElement(rows, at, &value)) &&
        SUCCEEDED(VariantChangeType(&value, &value, 0, VT_BSTR)) && value.bstrVal != nullptr) {
        OwnedBstr copy;
        *copy.Put() = SysAllocString(value.bstrVal);
        text = copy.Utf8();
    }
    VariantClear(&value);
    return text;
}

double CellNumber(SAFEARRAY* rows, LONG column, LONG row) {
    LONG at[2] = {column, row};
    VARIANT value;
    VariantInit(&value);
    double number = 0.0;
    if (SUCCEEDED(SafeArrayGetElement(rows, at, &value)) &&
        SUCCEEDED(VariantChangeType(&value, &value, 0, VT_R8))) {
        number = value.dblVal;
    }
    VariantClear(&value);
    return number;
}

// One element of a two-dimensional array of 32-bit integers.
LONG Element(const VARIANT& matrix, LONG i, LONG j) {
    LONG at[2] = {i, j};
    LONG value = -1;
    SafeArrayGetElement(matrix.parray, at, &value);
    return value;
}

class RoutingRouteApp : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_EQ(apphost::RegisterModule(apphost::KernelServer()), S_OK);
        ASSERT_EQ(apphost::RegisterModule(apphost::BinaryFolder() + "/libpathrel.so"), S_OK);
        ASSERT_EQ(apphost::RegisterModule(apphost::BinaryFolder() + "/libfindara.so"), S_OK);
    }

    void SetUp() override {
        ASSERT_NE(m_map.Control(), nullptr);
        ASSERT_TRUE(m_map.Open(apphost::SampleMapFolder()));
        FindRoutingLayer();
    }

    // The map's routing layer, with no automatic toll scenario.
    void FindRoutingLayer() {
        m_routing.Reset();
        m_layer.Reset();
        ComPtr<IMapViewManager> manager;
        ComPtr<IEnumUnknown> views;
        ASSERT_EQ(m_map.Control()->QueryInterface(IID_IMapViewManager, manager.PutVoid()), S_OK);
        ASSERT_EQ(manager->EnumLayerViews(views.ReleaseAndGetAddressOf()), S_OK);
        IUnknown* view = nullptr;
        while (views->Next(1, &view, nullptr) == S_OK) {
            ComPtr<IUnknown> held;
            held.Attach(view);
            if (!m_routing &&
                SUCCEEDED(held->QueryInterface(IID_IRoutingDispatch, m_routing.PutVoid()))) {
                m_layer = held;
            }
        }
        ASSERT_TRUE(m_routing) << "the sample map has no routing layer";
        // No automatic toll scenario: the calculation never needs a toll object then.
        ComPtr<ILayerViewManager> layer;
        ComPtr<ILayerModel> model;
        ComPtr<IConfigureToll> toll;
        ASSERT_EQ(m_layer->QueryInterface(IID_ILayerViewManager, layer.PutVoid()), S_OK);
        ASSERT_EQ(layer->get_LayerModel(model.ReleaseAndGetAddressOf()), S_OK);
        ASSERT_EQ(model->QueryInterface(IID_IConfigureToll, toll.PutVoid()), S_OK);
        ASSERT_EQ(toll->put_AutoSelectScenarioOnRouting(VARIANT_FALSE), S_OK);
    }

    // The road length (m) of the route between two addresses, calculated on the routing layer.
    LONG RouteLength(POINT from, POINT to) {
        ComPtr<IStations> stations;
        EXPECT_EQ(m_routing->get_Stations(stations.ReleaseAndGetAddressOf()), S_OK);
        EXPECT_EQ(stations->Clear(), S_OK);
        for (const POINT& at : {from, to}) {
            const OwnedBstr name("Station");
            EXPECT_EQ(stations->Add(at.x, at.y, name.Get()), S_OK);
        }
        apphost::ClearErrorInfo();
        EXPECT_EQ(m_routing->CalcRoute(VARIANT_FALSE), S_OK)
            << apphost::TakeErrorInfo().description;
        LONG distance = 0;
        LONG duration = 0;
        EXPECT_EQ(m_routing->CalcDistance(&distance, &duration), S_OK);
        return distance;
    }

    // The matrix's rows are searched one after the other on the same router: each row of the
    // 4 x 4 matrix holds the cells that the same start alone against the four stations gets.
    void ExpectEachMatrixRowAsItsStartAlone() {
        const std::vector<std::pair<const char*, const char*>> addresses = {
            {"Berlin", "Hauptstraße 12"},
            {"Potsdam", "Berliner Allee"},
            {"Berlin", "Hauptstraße 75"},
            {"Berlin", "Hauptstraße 40"}};
        const auto all = apphost::Create<IStations>(CLSID_Stations);
        ASSERT_TRUE(all);
        std::vector<POINT> points;
        ASSERT_NO_FATAL_FAILURE(AddStations(*all, addresses, points));
        // starts x destinations of distances and durations; starts alone when destinations is
        // empty.
        const auto matrix = [this](IStations& starts, IStations* destinations, VARIANT& distances,
                                   VARIANT& durations) {
            VARIANT from;
            VARIANT to;
            VariantInit(&from);
            VariantInit(&to);
            ASSERT_EQ(starts.MakeVariant(&from), S_OK);
            if (destinations != nullptr) {
                ASSERT_EQ(destinations->MakeVariant(&to), S_OK);
            }
            apphost::ClearErrorInfo();
            ASSERT_EQ(m_routing->CalcDistanceMatrix(from, to, &distances, &durations), S_OK)
                << apphost::TakeErrorInfo().description;
            ASSERT_EQ(distances.vt, VT_ARRAY | VT_I4);
            ASSERT_EQ(durations.vt, VT_ARRAY | VT_I4);
            VariantClear(&from);
            VariantClear(&to);
        };
        VARIANT distances;
        VARIANT durations;
        VariantInit(&distances);
        VariantInit(&durations);
        ASSERT_NO_FATAL_FAILURE(matrix(*all, nullptr, distances, durations));
        int reached = 0;
        for (LONG i = 0; i < 4; ++i) {
            const auto one = apphost::Create<IStations>(CLSID_Stations);
            ASSERT_TRUE(one);
            const OwnedBstr name(addresses[size_t(i)].second);
            ASSERT_EQ(one->Add(points[size_t(i)].x, points[size_t(i)].y, name.Get()), S_OK);
            VARIANT rowDistances;
            VARIANT rowDurations;
            VariantInit(&rowDistances);
            VariantInit(&rowDurations);
            ASSERT_NO_FATAL_FAILURE(matrix(*one, all.Get(), rowDistances, rowDurations));
            LONG upper[2] = {-1, -1};
            SafeArrayGetUBound(rowDistances.parray, 1, &upper[0]);
            SafeArrayGetUBound(rowDistances.parray, 2, &upper[1]);
            ASSERT_EQ(upper[0], 0);
            ASSERT_EQ(upper[1], 3);
            for (LONG j = 0; j < 4; ++j) {
                SCOPED_TRACE(std::string(addresses[size_t(i)].second) + " to " +
                             addresses[size_t(j)].second);
                EXPECT_EQ(Element(distances, i, j), Element(rowDistances, 0, j));
                EXPECT_EQ(Element(durations, i, j), Element(rowDurations, 0, j));
                reached += i != j && Element(distances, i, j) > 0 ? 1 : 0;
            }
            VariantClear(&rowDistances);
            VariantClear(&rowDurations);
        }
        EXPECT_EQ(reached, 12);
        VariantClear(&distances);
        VariantClear(&durations);
    }

    // The matrix of road distances between the addresses (town, street): every pair is reached
    // but those from the address at `trapped` (one that no road leads away from), whose cells
    // hold the search's negative code; no road is shorter than the straight line and no detour
    // through a third address is shorter than the road itself. A ferry crossing adds no road:
    // a pair with one end at `overTheFerry` holds the length of the route between them, which
    // leaves the crossing out as well.
    void
    ExpectRoadDistancesBetween(const std::vector<std::pair<const char*, const char*>>& addresses,
                               LONG trapped = -1, LONG overTheFerry = -1) {
        const auto last = static_cast<LONG>(addresses.size()) - 1;
        const auto stations = apphost::Create<IStations>(CLSID_Stations);
        ASSERT_TRUE(stations);
        std::vector<POINT> points;
        ASSERT_NO_FATAL_FAILURE(AddStations(*stations, addresses, points));
        VARIANT list;
        VariantInit(&list);
        ASSERT_EQ(stations->MakeVariant(&list), S_OK);
        VARIANT none;
        VariantInit(&none);
        VARIANT distances;
        VARIANT durations;
        VariantInit(&distances);
        VariantInit(&durations);
        apphost::ClearErrorInfo();
        ASSERT_EQ(m_routing->CalcDistanceMatrix(list, none, &distances, &durations), S_OK)
            << apphost::TakeErrorInfo().description;
        ASSERT_EQ(distances.vt, VT_ARRAY | VT_I4);
        ASSERT_EQ(durations.vt, VT_ARRAY | VT_I4);
        LONG upper[2] = {-1, -1};
        SafeArrayGetUBound(distances.parray, 1, &upper[0]);
        SafeArrayGetUBound(distances.parray, 2, &upper[1]);
        ASSERT_EQ(upper[0], last);
        ASSERT_EQ(upper[1], last);
        for (LONG i = 0; i <= last; ++i) {
            for (LONG j = 0; j <= last; ++j) {
                SCOPED_TRACE(std::string(addresses[size_t(i)].second) + " to " +
                             addresses[size_t(j)].second);
                const LONG metres = Element(distances, i, j);
                if (i == j) {
                    EXPECT_LE(metres, 10);
                    continue;
                }
                if (i == trapped) {
                    EXPECT_LT(metres, 0);
                    EXPECT_LT(Element(durations, i, j), 0);
                    continue;
                }
                if ((i == overTheFerry) != (j == overTheFerry)) {
                    EXPECT_EQ(metres, RouteLength(points[size_t(i)], points[size_t(j)]));
                } else {
                    double straight = 0.0;
                    ASSERT_EQ(m_map.Control()->GetDistance(points[size_t(i)].x, points[size_t(i)].y,
                                                           points[size_t(j)].x, points[size_t(j)].y,
                                                           &straight),
                              S_OK);
                    EXPECT_GE(metres, straight * 0.99);
                }
                EXPECT_GT(Element(durations, i, j), 0);
                // No detour through a third station is shorter than the road itself.
                for (LONG k = 0; k <= last; ++k) {
                    if (k != i && k != j && k != trapped) {
                        EXPECT_LE(metres, Element(distances, i, k) + Element(distances, k, j) + 10);
                    }
                }
            }
        }
        VariantClear(&list);
        VariantClear(&distances);
        VariantClear(&durations);
    }

    void TearDown() override {
        m_routing.Reset();
        m_layer.Reset();
    }

    // The position (map units) of an address, as the geocoder finds it on the sample map.
    static std::optional<POINT> Address(const std::string& town, const std::string& street) {
        return apphost::GeocodedAddress(apphost::SampleMapFolder(), town, street);
    }

    // Stations at the addresses (town, street), each named by its street; their positions in
    // points, in the same order.
    static void AddStations(IStations& stations,
                            const std::vector<std::pair<const char*, const char*>>& addresses,
                            std::vector<POINT>& points) {
        for (const auto& [town, street] : addresses) {
            const auto at = Address(town, street);
            ASSERT_TRUE(at.has_value()) << street;
            points.push_back(*at);
            const OwnedBstr name(street);
            ASSERT_EQ(stations.Add(at->x, at->y, name.Get()), S_OK);
        }
    }

    apphost::EmbeddedMap m_map{640, 480};
    ComPtr<IRoutingDispatch> m_routing;
    ComPtr<IUnknown> m_layer;
};

constexpr LONG kColumnDescription = 3;
constexpr LONG kColumnKm = 6;

TEST_F(RoutingRouteApp, ARouteBetweenTwoAddressesIsListedWithItsStreetsAndItsLength) {
    const auto start = Address("Berlin", "Hauptstraße 12");
    const auto destination = Address("Potsdam", "Berliner Allee");
    ASSERT_TRUE(start && destination) << "the geocoder finds the two addresses";
    ComPtr<IStations> stations;
    ASSERT_EQ(m_routing->get_Stations(stations.ReleaseAndGetAddressOf()), S_OK);
    for (const POINT& at : {*start, *destination}) {
        const OwnedBstr name("Station");
        ASSERT_EQ(stations->Add(at.x, at.y, name.Get()), S_OK);
    }
    apphost::ClearErrorInfo();
    const HRESULT calculated = m_routing->CalcRoute(VARIANT_FALSE);
    ASSERT_EQ(calculated, S_OK) << apphost::TakeErrorInfo().description;

    VARIANT list;
    VariantInit(&list);
    // The rows of the route recordset: S_FALSE says that they are all there.
    ASSERT_TRUE(SUCCEEDED(m_routing->get_RouteList(0, 3, VARIANT_FALSE, &list)));
    ASSERT_EQ(list.vt, VT_ARRAY | VT_VARIANT);
    LONG first = 0;
    LONG last = -1;
    SafeArrayGetLBound(list.parray, 2, &first);
    SafeArrayGetUBound(list.parray, 2, &last);
    ASSERT_GE(last - first, 1) << "an itinerary of at least a start and a destination";
    std::string texts;
    for (LONG row = first; row <= last; ++row) {
        texts += CellText(list.parray, kColumnDescription, row) + "\n";
    }
    EXPECT_NE(texts.find("Hauptstra\u00dfe"), std::string::npos) << texts;
    EXPECT_NE(texts.find("Berliner Allee"), std::string::npos) << texts;

    // The route is longer than the straight line between the addresses, and not three times.
    double straight = 0.0;
    ASSERT_EQ(
        m_map.Control()->GetDistance(start->x, start->y, destination->x, destination->y, &straight),
        S_OK);
    const double km = CellNumber(list.parray, kColumnKm, last);
    EXPECT_GE(km * 1000.0, straight * 0.99) << texts;
    EXPECT_LE(km * 1000.0, straight * 3.0) << texts;
    LONG distance = 0;
    LONG duration = 0;
    ASSERT_EQ(m_routing->CalcDistance(&distance, &duration), S_OK);
    EXPECT_NEAR(distance, km * 1000.0, 50.0);
    EXPECT_GT(duration, 0);
    VariantClear(&list);
}

// The sample map has no toll data: a route with country information still lists its country,
// Germany over the whole route, with no toll costs, each country once and as passed; and its
// one section is the whole route.
TEST_F(RoutingRouteApp, ARouteOnAMapWithoutTollDataListsItsCountryWithoutTollCosts) {
    const auto start = Address("Berlin", "Hauptstra\u00dfe 12");
    const auto destination = Address("Potsdam", "Berliner Allee");
    ASSERT_TRUE(start && destination) << "the geocoder finds the two addresses";
    ASSERT_EQ(m_routing->put_AddCountryInfo(VARIANT_TRUE), S_OK);
    const LONG length = RouteLength(*start, *destination);
    ASSERT_GT(length, 0);
    for (const bool summed : {false, true}) {
        SCOPED_TRACE(summed ? "summed up" : "single");
        VARIANT list;
        VariantInit(&list);
        apphost::ClearErrorInfo();
        const HRESULT listed = summed ? m_routing->GetCountryListSummedUp(0, &list)
                                      : m_routing->GetCountryListSingle(0, &list);
        ASSERT_EQ(listed, S_OK) << apphost::TakeErrorInfo().description;
        ASSERT_EQ(list.vt, VT_ARRAY | VT_VARIANT);
        LONG first = 0;
        LONG last = -1;
        SafeArrayGetLBound(list.parray, 1, &first);
        SafeArrayGetUBound(list.parray, 1, &last);
        ASSERT_EQ(last, first) << "one country";
        // Columns: 0 the country code, 7 the distance (m), 9 the standard toll costs.
        EXPECT_EQ(CellNumber(list.parray, first, 0), 49.0);
        EXPECT_NEAR(CellNumber(list.parray, first, 7), length, 1.0);
        EXPECT_EQ(CellNumber(list.parray, first, 9), 0.0);
        VariantClear(&list);
    }
    // The route's one section runs from the start to the destination: its distance (row 0,
    // column 1) is the route's length.
    VARIANT section;
    VariantInit(&section);
    ASSERT_EQ(m_routing->GetSectionInfo(0, 1, &section), S_OK);
    ASSERT_EQ(section.vt, VT_ARRAY | VT_VARIANT);
    EXPECT_EQ(CellNumber(section.parray, 0, 1), static_cast<double>(length));
    VariantClear(&section);
}

// Asked for the country list with toll costs on a map without toll data, the host gets the toll
// calculation's failure, not costs of 0 that would read as a toll-free route; the plain list
// still answers the country.
TEST_F(RoutingRouteApp, TheCountryListWithTollCostsFailsWhereNoTollCouldBeCalculated) {
    const auto start = Address("Berlin", "Hauptstra\u00dfe 12");
    const auto destination = Address("Potsdam", "Berliner Allee");
    ASSERT_TRUE(start && destination) << "the geocoder finds the two addresses";
    ComPtr<IRoutingOptions> options;
    ComPtr<ITollDispatch> toll;
    ASSERT_EQ(m_routing->QueryInterface(IID_IRoutingOptions, options.PutVoid()), S_OK);
    ASSERT_EQ(options->get_Toll(toll.ReleaseAndGetAddressOf()), S_OK);
    ASSERT_EQ(m_routing->put_AddCountryInfo(VARIANT_TRUE), S_OK);
    ASSERT_EQ(toll->put_UseTollCostExtension(VARIANT_TRUE), S_OK);
    ASSERT_GT(RouteLength(*start, *destination), 0);
    for (const bool summed : {false, true}) {
        SCOPED_TRACE(summed ? "summed up" : "single");
        VARIANT list;
        VariantInit(&list);
        apphost::ClearErrorInfo();
        const HRESULT listed = summed ? m_routing->GetCountryListSummedUp(0, &list)
                                      : m_routing->GetCountryListSingle(0, &list);
        EXPECT_EQ(listed, E_FAIL);
        EXPECT_EQ(list.vt, VT_EMPTY);
        const std::string text = apphost::TakeErrorInfo().description;
        EXPECT_NE(text.find("Default currency for country 49 was not found."), std::string::npos)
            << text;
        VariantClear(&list);
    }
    ASSERT_EQ(toll->put_UseTollCostExtension(VARIANT_FALSE), S_OK);
    VARIANT plain;
    VariantInit(&plain);
    ASSERT_EQ(m_routing->GetCountryListSingle(0, &plain), S_OK);
    ASSERT_EQ(plain.vt, VT_ARRAY | VT_VARIANT);
    LONG first = 0;
    SafeArrayGetLBound(plain.parray, 1, &first);
    EXPECT_EQ(CellNumber(plain.parray, first, 0), 49.0);
    VariantClear(&plain);
}

// The searches keep the routing tiles they read with the opened map: a route calculated again,
// on a copy of the map opened in its place, and on the first map opened once more is the first
// route.
TEST_F(RoutingRouteApp, ARouteIsTheSameWhenCalculatedAgainAndAfterTheMapIsOpenedAnew) {
    const auto start = Address("Berlin", "Hauptstraße 12");
    const auto destination = Address("Potsdam", "Berliner Allee");
    ASSERT_TRUE(start && destination) << "the geocoder finds the two addresses";
    const LONG first = RouteLength(*start, *destination);
    ASSERT_GT(first, 0);
    ComPtr<IStations> stations;
    ASSERT_EQ(m_routing->get_Stations(stations.ReleaseAndGetAddressOf()), S_OK);
    ASSERT_EQ(stations->Clear(), S_OK);
    EXPECT_EQ(RouteLength(*start, *destination), first);

    const apphost::ScratchFolder copy("samplemap");
    std::filesystem::copy(apphost::SampleMapFolder(), copy.Path(),
                          std::filesystem::copy_options::recursive);
    for (const std::string& folder : {copy.Path(), apphost::SampleMapFolder()}) {
        SCOPED_TRACE(folder);
        ASSERT_TRUE(m_map.Open(folder));
        FindRoutingLayer();
        EXPECT_EQ(RouteLength(*start, *destination), first);
    }
}

// A map folder that holds a country's data set twice (copied under another name) fails the
// route with a text that names both files, so that the copy can be found.
TEST_F(RoutingRouteApp, ARouteOnAMapWithOneCountryTwiceFailsNamingBothFiles) {
    const auto start = Address("Berlin", "Hauptstraße 12");
    const auto destination = Address("Potsdam", "Berliner Allee");
    ASSERT_TRUE(start && destination) << "the geocoder finds the two addresses";
    const apphost::ScratchFolder copy("samplemap");
    std::filesystem::copy(apphost::SampleMapFolder(), copy.Path(),
                          std::filesystem::copy_options::recursive);
    for (const char* extension : {".rtg", ".lv1"}) {
        std::filesystem::copy_file(copy.Path() + "/deu" + extension,
                                   copy.Path() + "/deu2" + extension);
    }
    ASSERT_TRUE(m_map.Open(copy.Path()));
    FindRoutingLayer();
    ComPtr<IStations> stations;
    ASSERT_EQ(m_routing->get_Stations(stations.ReleaseAndGetAddressOf()), S_OK);
    for (const POINT& at : {*start, *destination}) {
        const OwnedBstr name("Station");
        ASSERT_EQ(stations->Add(at.x, at.y, name.Get()), S_OK);
    }
    apphost::ClearErrorInfo();
    EXPECT_TRUE(FAILED(m_routing->CalcRoute(VARIANT_FALSE)));
    const apphost::ErrorReport error = apphost::TakeErrorInfo();
    EXPECT_NE(error.description.find("Duplicate country code"), std::string::npos)
        << error.description;
    EXPECT_NE(error.description.find("deu.rtg"), std::string::npos) << error.description;
    EXPECT_NE(error.description.find(copy.Path() + "/deu2.rtg"), std::string::npos)
        << error.description;
}

TEST_F(RoutingRouteApp, AFourByFourMatrixHoldsRoadDistancesNoShorterThanTheStraightLines) {
    ExpectRoadDistancesBetween({{"Berlin", "Hauptstraße 12"},
                                {"Berlin", "Hauptstraße 75"},
                                {"Berlin", "Hauptstraße 40"},
                                {"Potsdam", "Berliner Allee"}});
}

// Unter den Linden is reached only over the one-way Friedrichstraße, from Hauptstraße, and no
// road leads away from it; Vestergade lies over the ferry in the second country. Every street
// with house numbers reaches it, and each other.
TEST_F(RoutingRouteApp, EveryStreetWithHouseNumbersIsReachedOverTheOneWayStreetAndTheFerry) {
    ExpectRoadDistancesBetween({{"Berlin", "Hauptstraße 12"},
                                {"Berlin", "Unter den Linden 5"},
                                {"Potsdam", "Lindenweg 3"},
                                {"Rødby", "Vestergade 7"}},
                               1, 3);
}

// The matrix's rows are searched one after the other on the same router: each row of the 4 x 4
// matrix holds the cells that the same start alone against the four stations gets.
TEST_F(RoutingRouteApp, EachMatrixRowIsWhatItsStartAloneGets) {
    ExpectEachMatrixRowAsItsStartAlone();
}

// With the shortest route forced the searches level no road class off, and a matrix's later
// rows take what its first row's searches found on their way: each row is still what its
// start alone gets.
TEST_F(RoutingRouteApp, EachMatrixRowIsWhatItsStartAloneGetsWithTheShortestRouteForced) {
    const auto options = apphost::Query<IRoutingOptions>(m_layer);
    ASSERT_TRUE(options);
    ComPtr<ITimeOptions> time;
    ASSERT_EQ(options->get_Time(time.ReleaseAndGetAddressOf()), S_OK);
    ASSERT_EQ(time->put_ForceShortestTimeFactorTreshold(100), S_OK);
    ExpectEachMatrixRowAsItsStartAlone();
}

// A station far from every road cannot be linked: the matrix fails with the engine's text
// unless the view allows partial results; then the pairs of that station are marked and the
// others are reached.
TEST_F(RoutingRouteApp, AStationOffTheRoadsFailsTheMatrixUnlessPartialResultsAreAllowed) {
    const auto near = Address("Berlin", "Hauptstraße 12");
    const auto other = Address("Potsdam", "Berliner Allee");
    ASSERT_TRUE(near && other);
    const POINT far{near->x, near->y - 100000};
    const auto stations = apphost::Create<IStations>(CLSID_Stations);
    ASSERT_TRUE(stations);
    for (const POINT& at : {*near, far, *other}) {
        const OwnedBstr name("Station");
        ASSERT_EQ(stations->Add(at.x, at.y, name.Get()), S_OK);
    }
    VARIANT list;
    VariantInit(&list);
    ASSERT_EQ(stations->MakeVariant(&list), S_OK);
    const auto settings = apphost::Query<IDistanceMatrix>(m_layer);
    ASSERT_TRUE(settings);
    BOOL partial = TRUE;
    ASSERT_EQ(settings->get_AllowPartialResults(&partial), S_OK);
    EXPECT_FALSE(partial);
    VARIANT none;
    VariantInit(&none);
    VARIANT distances;
    VARIANT durations;
    VariantInit(&distances);
    VariantInit(&durations);
    apphost::ClearErrorInfo();
    EXPECT_TRUE(FAILED(m_routing->CalcDistanceMatrix(list, none, &distances, &durations)));
    const std::string error = apphost::TakeErrorInfo().description;
    EXPECT_NE(error.find("one or more waypoints could not be linked"), std::string::npos) << error;
    VariantClear(&distances);
    VariantClear(&durations);

    ASSERT_EQ(settings->put_AllowPartialResults(TRUE), S_OK);
    apphost::ClearErrorInfo();
    ASSERT_EQ(m_routing->CalcDistanceMatrix(list, none, &distances, &durations), S_OK)
        << apphost::TakeErrorInfo().description;
    for (LONG i = 0; i < 3; ++i) {
        for (LONG j = 0; j < 3; ++j) {
            SCOPED_TRACE(testing::Message() << i << " to " << j);
            if (i == j) {
                continue;
            }
            if (i == 1 || j == 1) {
                EXPECT_LT(Element(distances, i, j), 0);
                EXPECT_LT(Element(durations, i, j), 0);
            } else {
                EXPECT_GT(Element(distances, i, j), 0);
                EXPECT_GT(Element(durations, i, j), 0);
            }
        }
    }
    VariantClear(&list);
    VariantClear(&distances);
    VariantClear(&durations);
}

// A pair that the matrix search leaves without route and that is routed alone on error carries
// the engine's code: from Unter den Linden, which no road leads away from, "no route found"
// (-9) with the distance -1.
TEST_F(RoutingRouteApp, APairRoutedAloneOnErrorCarriesTheEnginesCode) {
    const auto settings = apphost::Query<IDistanceMatrix>(m_layer);
    ASSERT_TRUE(settings);
    ASSERT_EQ(settings->put_Allow1To1CalculationOnError(TRUE), S_OK);
    const auto stations = apphost::Create<IStations>(CLSID_Stations);
    ASSERT_TRUE(stations);
    std::vector<POINT> points;
    ASSERT_NO_FATAL_FAILURE(AddStations(
        *stations, {{"Berlin", "Hauptstraße 12"}, {"Berlin", "Unter den Linden 5"}}, points));
    VARIANT list;
    VariantInit(&list);
    ASSERT_EQ(stations->MakeVariant(&list), S_OK);
    VARIANT none;
    VariantInit(&none);
    VARIANT distances;
    VARIANT durations;
    VariantInit(&distances);
    VariantInit(&durations);
    apphost::ClearErrorInfo();
    ASSERT_EQ(m_routing->CalcDistanceMatrix(list, none, &distances, &durations), S_OK)
        << apphost::TakeErrorInfo().description;
    EXPECT_GT(Element(distances, 0, 1), 0);
    EXPECT_GT(Element(durations, 0, 1), 0);
    EXPECT_EQ(Element(distances, 1, 0), -1);
    EXPECT_EQ(Element(durations, 1, 0), -9);
    VariantClear(&list);
    VariantClear(&distances);
    VariantClear(&durations);
}

// The host's sink of the routing layer's events: which arrived, with their arguments.
class RoutingEvents final : public IDispatch {
public:
    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        if (ppv == nullptr) {
            return E_POINTER;
        }
        *ppv = nullptr;
        if (riid == IID_IUnknown || riid == IID_IDispatch || riid == IID_IRoutingDispatchEvents) {
            *ppv = static_cast<IDispatch*>(this);
            AddRef();
            return S_OK;
        }
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++m_references; }
    ULONG Release() override { return --m_references; }
    HRESULT GetTypeInfoCount(UINT* count) override {
        if (count != nullptr) {
            *count = 0;
        }
        return S_OK;
    }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*,
                   UINT*) override {
        if (id == kIsochronesCalculated && params != nullptr && params->cArgs == 2) {
            // Arguments come last first: the isochrones, then the success flag.
            m_isochronesDone = true;
            VARIANT flag;
            VariantInit(&flag);
            if (SUCCEEDED(VariantChangeType(&flag, &params->rgvarg[1], 0, VT_I4))) {
                m_success = flag.lVal != 0;
            }
            VariantClear(&flag);
            VariantCopy(&m_isochrones, &params->rgvarg[0]);
        }
        return S_OK;
    }
    ~RoutingEvents() { VariantClear(&m_isochrones); }

    static constexpr DISPID kIsochronesCalculated = 10;
    bool m_isochronesDone = false;
    bool m_success = false;
    VARIANT m_isochrones{};
    ULONG m_references = 1;
};

// A route lister made by its class id on the sample map finds the ferry whose port lies near
// Lindenweg, with the name the map gives it, from Germany to Denmark; far out at sea it finds
// none.
TEST_F(RoutingRouteApp, ARouteListerFindsTheFerryNearItsPort) {
    const auto near = Address("Potsdam", "Lindenweg 3");
    ASSERT_TRUE(near.has_value());
    const auto lister = apphost::Create<ILayerModel>(CLSID_RouteLister);
    ASSERT_TRUE(lister);
    const OwnedBstr folder(apphost::SampleMapFolder());
    ASSERT_EQ(lister->put_Path(folder.Get()), S_OK);
    const auto ferry = apphost::Query<IFerry>(lister);
    ASSERT_TRUE(ferry);
    VARIANT found;
    VariantInit(&found);
    apphost::ClearErrorInfo();
    ASSERT_EQ(ferry->FindFerries(near->x, near->y, 5000, &found), S_OK)
        << apphost::TakeErrorInfo().description;
    ASSERT_EQ(found.vt, VT_ARRAY | VT_VARIANT);
    LONG last = -1;
    SafeArrayGetUBound(found.parray, 1, &last);
    ASSERT_EQ(last, 0) << "one ferry";
    // Row 0: the country codes of its two ends (columns 0 and 1) and its name (column 11).
    EXPECT_EQ(CellText(found.parray, 0, 11), "Fehmarnbelt");
    EXPECT_EQ(CellNumber(found.parray, 0, 0), 49.0);
    EXPECT_EQ(CellNumber(found.parray, 0, 1), 45.0);
    VariantClear(&found);

    EXPECT_EQ(ferry->FindFerries(near->x, near->y - 100000, 5000, &found), S_FALSE);
    EXPECT_EQ(found.vt, VT_EMPTY);
}

// The area within 800 m of road around an address: one horizon, so the event's VARIANT is the
// 2 x n array of the outline itself. Its corners lie no farther from the centre than the road
// distance allows (give or take the edge tiles), and the outline encloses the centre.
TEST_F(RoutingRouteApp, AnIsochroneAroundAnAddressIsCalculatedAndReported) {
    const auto start = Address("Berlin", "Hauptstraße 12");
    ASSERT_TRUE(start.has_value());
    const auto options = apphost::Query<IRoutingOptions>(m_layer);
    ASSERT_TRUE(options);
    ComPtr<IIsochroneOptions> isochrones;
    ASSERT_EQ(options->get_Isochrones(isochrones.ReleaseAndGetAddressOf()), S_OK);
    ASSERT_TRUE(SUCCEEDED(isochrones->put_CenterX(start->x)));
    ASSERT_TRUE(SUCCEEDED(isochrones->put_CenterY(start->y)));
    ASSERT_TRUE(SUCCEEDED(isochrones->put_LimitType(ltDistance)));
    VARIANT limit;
    VariantInit(&limit);
    limit.vt = VT_I4;
    limit.lVal = 800;
    ASSERT_TRUE(SUCCEEDED(isochrones->put_Limits(limit)));

    RoutingEvents events;
    VariantInit(&events.m_isochrones);
    const auto container = apphost::Query<IConnectionPointContainer>(m_layer);
    ASSERT_TRUE(container);
    ComPtr<IConnectionPoint> point;
    ASSERT_EQ(
        container->FindConnectionPoint(IID_IRoutingDispatchEvents, point.ReleaseAndGetAddressOf()),
        S_OK);
    DWORD cookie = 0;
    ASSERT_EQ(point->Advise(&events, &cookie), S_OK);
    apphost::ClearErrorInfo();
    const HRESULT started = m_routing->CalcIsochrones();
    EXPECT_EQ(started, S_OK) << apphost::TakeErrorInfo().description;
    for (int i = 0; SUCCEEDED(started) && i < 400 && !events.m_isochronesDone; ++i) {
        m_map.PumpMessages(50);
    }
    point->Unadvise(cookie);
    ASSERT_TRUE(events.m_isochronesDone) << "no isochrone event within 20 seconds";
    EXPECT_TRUE(events.m_success);
    ASSERT_EQ(events.m_isochrones.vt, VT_ARRAY | VT_I4) << "one horizon comes as its outline";
    SAFEARRAY* outline = events.m_isochrones.parray;
    ASSERT_EQ(SafeArrayGetDim(outline), 2U);
    LONG rows = 0;
    LONG last = -1;
    ASSERT_EQ(SafeArrayGetUBound(outline, 1, &rows), S_OK);
    ASSERT_EQ(SafeArrayGetUBound(outline, 2, &last), S_OK);
    ASSERT_EQ(rows, 1) << "x and y of each corner";
    ASSERT_GE(last, 2) << "an area has at least three corners";
    std::vector<POINT> corners;
    for (LONG i = 0; i <= last; ++i) {
        POINT corner{};
        LONG at[2] = {0, i};
        ASSERT_EQ(SafeArrayGetElement(outline, at, &corner.x), S_OK);
        at[0] = 1;
        ASSERT_EQ(SafeArrayGetElement(outline, at, &corner.y), S_OK);
        corners.push_back(corner);
    }
    bool inside = false;
    for (size_t i = 0, j = corners.size() - 1; i < corners.size(); j = i++) {
        const POINT& a = corners[i];
        const POINT& b = corners[j];
        if ((a.y > start->y) != (b.y > start->y) &&
            start->x < (b.x - a.x) * static_cast<double>(start->y - a.y) / (b.y - a.y) + a.x) {
            inside = !inside;
        }
        double straight = 0.0;
        ASSERT_EQ(m_map.Control()->GetDistance(start->x, start->y, a.x, a.y, &straight), S_OK);
        // The outline runs through the reached nodes and the centres of the reached tiles at
        // its edge, so a corner may lie somewhat beyond the limit, never far.
        EXPECT_LE(straight, 800.0 * 1.5) << "corner " << i << " at " << a.x << ", " << a.y;
    }
    EXPECT_TRUE(inside) << "the outline encloses its centre";
}

TEST_F(RoutingRouteApp, ARouteWithoutStationsOrWithAStationOffTheRoadsIsRefusedWithErrorInfo) {
    apphost::ClearErrorInfo();
    EXPECT_TRUE(FAILED(m_routing->CalcRoute(VARIANT_FALSE)));
    EXPECT_TRUE(apphost::TakeErrorInfo().present);
    EXPECT_EQ(m_routing->get_Stations(nullptr), E_POINTER);
    LONG distance = 0;
    EXPECT_TRUE(FAILED(m_routing->CalcDistance(nullptr, &distance)));
}

} // namespace
