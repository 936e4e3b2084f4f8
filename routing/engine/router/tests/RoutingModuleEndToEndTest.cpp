// The routing module as a host meets it, end to end: the module loaded and registered into a
// test registry folder; route options made the way a route makes them, set, saved through
// IPersistFile and loaded back by a second object; then two clients of the router on the
// sample map with the real engine: a segment read of Hauptstraße, a ferry search at the
// German ferry port and two connection checks. What the bridge answered is written to a text
// file among the test artefacts, beside the saved options.

#include "routing/engine/router/Router.h"

#include "interfaces/routing/RouteListerInterfaces.h"
#include "kernel/geoaccess/access/DataAccessManager.h"
#include "kernel/geoaccess/access/DataAccessManagerHolder.h"
#include "kernel/network/RtgMapData.h"
#include "platform/base/Environment.h"
#include "platform/base/SharedObject.h"
#include "platform/com/Apartment.h"
#include "platform/com/ClassFactory.h"
#include "platform/com/OwnedVariant.h"
#include "platform/com/Persist.h"
#include "platform/com/RegistryText.h"
#include "platform/com/SafeArray.h"
#include "platform/com/ServerModule.h"
#include "routing/engine/MercatorToBriskUnits.h"
#include "routing/engine/router/RouterCommands.h"
#include "routing/engine/router/tests/IDMappingFixture.h"
#include "routing/options/OptionFields.h"
#include "testing/OptionsTestSupport.h"
#include "testing/ScratchFolder.h"
#include "testing/builders/SampleMap.h"
#include "testing/doubles/FakeRouterClient.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace rtg {
namespace {

using ::testing::_;
using ::testing::Invoke;
using testing::MockRouterClient;
using ::testing::NiceMock;

constexpr const char* kRegistryVariable = "CARTAVION_REGISTRY_DIR";

// Takes the folder from the running program's own path, so the module is found whatever the
// working directory is. readlink writes no terminating zero, so the length comes from its return
// value; a failed call gives an empty string.
std::string ProgramFolder() {
    char self[4096] = {};
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    const std::string path(self, n > 0 ? static_cast<size_t>(n) : 0);
    return path.substr(0, path.rfind('/'));
}

// Where test artefacts are left: CARTAVION_TEST_ARTEFACTS, else
// <temporary folder>/cartavion-artefacts.
std::string ArtefactFolder() {
    const std::optional<std::string> setting =
        platform::base::ReadSetting("CARTAVION_TEST_ARTEFACTS");
    const std::filesystem::path folder =
        setting ? std::filesystem::path(*setting)
                : std::filesystem::temp_directory_path() / "cartavion-artefacts";
    // Succeeds as well when the folder is already there, so every caller can ask for it without
    // checking.
    std::filesystem::create_directories(folder);
    return folder.string();
}

// Converts UTF-16 to UTF-8 by the size of the code point, from one byte up to four. For example ß,
// U+00DF, takes the two-byte branch: 0xC0 | 3 gives C3 and 0x80 | 0x1F gives 9F. The shifts bind
// tighter than the |, so the lead bytes need no inner brackets.
std::string Utf8(const std::u16string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        uint32_t c = text[i];
        // A high surrogate takes the next unit with it, and ++i keeps the loop from visiting that
        // unit again. D83D DE00 becomes 0x10000 + 0xF400 + 0x200 = 0x1F600.
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size()) {
            c = 0x10000 + ((c - 0xD800) << 10U) + (text[++i] - 0xDC00);
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | c >> 6U);
            out += static_cast<char>(0x80 | (c & 0x3FU));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | c >> 12U);
            out += static_cast<char>(0x80 | (c >> 6U & 0x3FU));
            out += static_cast<char>(0x80 | (c & 0x3FU));
        } else {
            out += static_cast<char>(0xF0 | c >> 18U);
            out += static_cast<char>(0x80 | (c >> 12U & 0x3FU));
            out += static_cast<char>(0x80 | (c >> 6U & 0x3FU));
            out += static_cast<char>(0x80 | (c & 0x3FU));
        }
    }
    return out;
}

// A VARIANT as a line of text for the artefact.
std::string Describe(const VARIANT& v) {
    switch (v.vt) {
    case VT_EMPTY:
        return "(empty)";
    case VT_BSTR:
        // The quotes tell an empty string from an empty variant, and they are part of the text
        // that the ferry check compares.
        return '"' + Utf8(v.bstrVal != nullptr ? std::u16string(v.bstrVal) : u"") + '"';
    case VT_I2:
        return std::to_string(v.iVal);
    case VT_UI1:
        return std::to_string(v.bVal);
    case VT_UI2:
        return std::to_string(v.uiVal);
    case VT_I4:
        return std::to_string(v.lVal);
    case VT_BOOL:
        return v.boolVal != VARIANT_FALSE ? "true" : "false";
    case VT_R8:
        return std::to_string(v.dblVal);
    default:
        break;
    }
    // VT_ARRAY is a flag combined with the element type, so arrays match none of the cases above
    // and are tested here. Just the bounds are written: a list of 36 entries counted from 0 reads
    // "array [0..35]".
    if ((v.vt & VT_ARRAY) != 0 && v.parray != nullptr) {
        std::ostringstream text;
        text << "array";
        for (UINT d = 1; d <= SafeArrayGetDim(v.parray); ++d) {
            LONG lower = 0;
            LONG upper = -1;
            SafeArrayGetLBound(v.parray, d, &lower);
            SafeArrayGetUBound(v.parray, d, &upper);
            text << (d == 1 ? " " : " x ") << "[" << lower << ".." << upper << "]";
        }
        return text.str();
    }
    return "(type " + std::to_string(v.vt) + ")";
}

// The registry of the test lives in a scratch folder for the life of the test.
class TestRegistry {
public:
    // The folder member is built before this body runs and removed after the destructor's body, so
    // the variable names an existing folder for as long as it is set.
    TestRegistry() { platform::base::SetEnvironment(kRegistryVariable, m_folder.Path()); }
    ~TestRegistry() { platform::base::ClearEnvironment(kRegistryVariable); }
    // A copy would clear the variable in its destructor while the first object still relies on it.
    TestRegistry(const TestRegistry&) = delete;
    TestRegistry& operator=(const TestRegistry&) = delete;

private:
    ScratchFolder m_folder{"modulereg"};
};

// A command that only tells the test it ran.
class Marker : public CRouterCommand {
public:
    // Keeps a reference to the promise, so the caller must hold the promise until the command has
    // run. It can be fulfilled once, so each Marker needs a new one.
    Marker(CRouter& router, int32_t clientId, std::promise<void>& done)
        : CRouterCommand(1, router, clientId), m_done(done) {}
    void DoCommand(WorkerContext& /*context*/) override { m_done.set_value(); }

private:
    std::promise<void>& m_done;
};

// Records a failed query and goes on with an empty pointer. EXPECT is used because the fatal
// ASSERT macros work only in functions that return void.
template <class I> ComPtr<I> Query(IUnknown* object) {
    ComPtr<I> result;
    EXPECT_EQ(object->QueryInterface(I::kIid, result.PutVoid()), S_OK);
    return result;
}

// A route's options, made as the route lister makes a route's; with a map, the lister's own
// setting of the map's path.
ComPtr<optionstest::TestRoute> MakeRoute(const std::u16string& map = {}) {
    ComPtr<optionstest::TestRoute> route = optionstest::TestRoute::Create(u"EndToEnd");
    if (route && !map.empty()) {
        // The route's own lock is held while its map name is written and is released at the end of
        // this block. The result is null when Create fails, which the callers check.
        CSyncLock lock(route->m_Lock);
        lock.Lock();
        route->m_General.MapName = ExtBSTR(map.c_str());
    }
    return route;
}

class RoutingModuleEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        // Paired with CoUninitialize in TearDown. The test's local interface pointers and the
        // loaded module are gone by then, as the test body has already returned.
        CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        m_folder = m_scratch.Path() + "/map";
        std::filesystem::create_directories(m_folder);
        // Keeps the description of what was built, which HauptstrasseSegment needs later to find a
        // link of this very map.
        m_built =
            mapfixture::BuildSampleMap(m_folder + "/", *RoutingDataAccess().Get()->GetFileCache());
    }
    void TearDown() override {
        CoFreeUnusedLibraries();
        CoUninitialize();
    }

    // Widens byte by byte, which gives the right text only for an ASCII path.
    std::u16string MapFolder() const { return {m_folder.begin(), m_folder.end()}; }

    // A node of the sample map in map units, moved by (dx, dy) grid units.
    static std::pair<int32_t, int32_t> MapPosition(char node, double dx = 0.0, double dy = 0.0) {
        // The offset is added in grid units before the conversion, which changes x and y in place.
        // Rounding to the nearest integer, not cutting off, is what lets the test compare
        // positions for equality.
        const auto [gx, gy] = mapfixture::SampleMapNodePosition(node);
        double x = gx + dx;
        double y = gy + dy;
        BriskUnitsToMercator(x, y);
        return {static_cast<int32_t>(std::lround(x)), static_cast<int32_t>(std::lround(y))};
    }

    // Hauptstraße's first segment, a-b, as its 64-bit id.
    uint64_t HauptstrasseSegment() {
        // Reads the id from the map that was built, so the test does not depend on how the builder
        // numbers tiles and links. It picks the link whose ends are the positions of a and b, then
        // joins its tile and index with 49, the country that the segment read is expected to
        // report.
        RtgMapData data(RtgMapData::modeRoutingOnly);
        EXPECT_EQ(data.Open(RoutingDataAccess().Get(), WideString::FromUtf8(m_folder.c_str())), 0);
        const std::vector<idmap::idmaptest::BuiltLink> links =
            idmap::idmaptest::ReadLinks(data, m_built);
        const idmap::idmaptest::BuiltLink ab = idmap::idmaptest::LinkBetween(
            links, mapfixture::SampleMapNodePosition('a'), mapfixture::SampleMapNodePosition('b'));
        return idmap::SegmentIdOf(49, ab.tile, ab.index);
    }

    TestRegistry m_registry;
    ScratchFolder m_scratch{"moduleend"};
    std::string m_folder;
    mapfixture::BuiltMap m_built;
};

TEST_F(RoutingModuleEndToEnd, TheModuleItsOptionsAndTheEngineBridgeOnTheSampleMap) {
    std::ostringstream report;
    report << "Routing module end to end on the sample map\n\n";

    // The module, loaded by its path and registered into the test registry.
    const std::string modulePath = ProgramFolder() + "/libpathrel.so";
    // Has to stay in scope to the end of the test: the two function pointers taken from it are
    // valid only while the module is loaded, and unregisterServer is called last.
    platform::base::SharedObject module(modulePath);
    ASSERT_TRUE(module.Loaded()) << module.Error();
    const auto registerServer = module.Function<PFN_DllRegisterServer>("DllRegisterServer");
    const auto unregisterServer = module.Function<PFN_DllRegisterServer>("DllUnregisterServer");
    ASSERT_TRUE(registerServer && unregisterServer);
    ASSERT_EQ(registerServer(), S_OK);
    std::u16string server;
    // Reads back what the registration wrote. The search below accepts a folder in front of the
    // file name.
    ASSERT_TRUE(com::ReadRegistryString(
        HKEY_CLASSES_ROOT, u"CLSID\\" + com::GuidText(CLSID_RouteLister) + u"\\InprocServer32",
        nullptr, server));
    EXPECT_NE(Utf8(server).find("libpathrel.so"), std::string::npos);
    report << "module: " << modulePath << "\nroute lister server: " << Utf8(server) << "\n\n";

    // Route options: a lorry of 12000 kg, time factor 60 and a link radius of 2000, saved and
    // loaded by a second object.
    ComPtr<optionstest::TestRoute> route = MakeRoute();
    ASSERT_TRUE(route);
    IUnknown* options = route->GetUnknown();
    ASSERT_EQ(Query<IVehicle>(options)->put_Type(0, vtLorry), S_OK);
    ASSERT_EQ(Query<IVehicle>(options)->put_Weight(0, 12000), S_OK);
    ASSERT_EQ(Query<ITimeOptions>(options)->put_TimeFactor(60), S_OK);
    ASSERT_EQ(Query<ILinkingOptions>(options)->put_MaximumLinkRadius(2000), S_OK);
    // Written among the artefacts and not into the scratch folder, so the saved options are still
    // there after the test.
    const std::string iniPath = ArtefactFolder() + "/RoutingModuleEndToEnd.ini";
    ASSERT_EQ(Query<IPersistFile>(options)->Save(ExtBSTR(iniPath.c_str()).Get(), TRUE), S_OK);
    // A fresh object that was given none of the values above, so what it reports about them has
    // come from the file.
    ComPtr<optionstest::TestRoute> loaded = MakeRoute();
    ASSERT_TRUE(loaded);
    ASSERT_EQ(Query<IPersistFile>(loaded->GetUnknown())->Load(ExtBSTR(iniPath.c_str()).Get(), 0),
              S_OK);
    optionstest::Var general;
    ASSERT_EQ(Query<IRouteOptions12>(loaded->GetUnknown())->GetGeneralOptions(&general.Get()),
              S_OK);
    // Collects the general options by their id, so the check does not depend on their order. The
    // entries are counted from 1.
    std::map<int32_t, optionstest::Var> entries;
    for (int32_t k = 1; k <= optionstest::EntryCount(general.Get()); ++k) {
        auto [id, value] = optionstest::EntryOf(general.Get(), k);
        entries.emplace(id, value);
    }
    ASSERT_TRUE(entries.count(eoMaxLinkRad));
    // The radius was put as 2000 and comes back from the general options with its sign turned.
    EXPECT_EQ(entries.at(eoMaxLinkRad).Get().lVal, -2000);
    report << "options saved to " << iniPath << "; loaded MaxLinkRad "
           << entries.at(eoMaxLinkRad).Get().lVal << "\n\n";

    // Two clients of the router with the real engine.
    CRouter::SetEngineFactoriesForTesting(EngineFactories());
    NiceMock<MockRouterClient> client;
    NiceMock<MockRouterClient> listener;
    int32_t clientId = 0;
    int32_t listenerId = 0;
    CRouter* router = nullptr;
    CRouter::RegisterClient(&client, &clientId, &router);
    ASSERT_NE(router, nullptr);
    CRouter* same = nullptr;
    CRouter::RegisterClient(&listener, &listenerId, &same);
    ASSERT_EQ(same, router);
    // Guards nextRoutes, which the callbacks raise while the test waits for the counts at the end.
    // Each callback notifies, so that the wait looks at the counts again.
    std::mutex heard;
    std::condition_variable heardMore;
    int32_t nextRoutes[2] = {0, 0};
    ON_CALL(client, OnNextRoute()).WillByDefault(Invoke([&] {
        const std::lock_guard lock(heard);
        ++nextRoutes[0];
        heardMore.notify_all();
    }));
    ON_CALL(listener, OnNextRoute()).WillByDefault(Invoke([&] {
        const std::lock_guard lock(heard);
        ++nextRoutes[1];
        heardMore.notify_all();
    }));
    // Has to go up with each post, the markers included, because the last check compares it
    // exactly with the number of OnNextRoute calls.
    int32_t commands = 0;
    // Posts a Marker behind the commands already queued and blocks until it has run. As the
    // commands run in the order of posting, the answers to the earlier ones are in by then. The
    // wait also keeps the promise alive long enough and makes what the callbacks stored visible
    // here, without a lock.
    const auto drain = [&] {
        std::promise<void> done;
        router->Post(std::make_unique<Marker>(*router, clientId, done), nullptr);
        ++commands;
        done.get_future().wait();
    };

    // The segment read of Hauptstraße's first segment, with the map folder as the data path.
    struct Read {
        // A result of 0 would also be seen if no answer came; upper starts at -1, so the check for
        // 35 catches that case.
        int32_t result = 0;
        std::vector<std::string> fields;
        std::u16string text;
        int32_t country = 0;
        std::vector<std::pair<int32_t, int32_t>> polyline;
        LONG upper = -1;
    } read;
    ON_CALL(client, OnSegmentRead(_, _, _))
        .WillByDefault(Invoke([&](int32_t, int32_t result, VARIANT record) {
            read.result = result;
            // A failed read, or an answer that is not an array, is kept as a single line of text,
            // and the other fields stay at their defaults.
            if (result != 0 || (record.vt & VT_ARRAY) == 0) {
                read.fields.push_back(Describe(record));
                return;
            }
            SafeArrayGetUBound(record.parray, 1, &read.upper);
            for (LONG i = 0; i <= read.upper; ++i) {
                OwnedVariant v;
                SafeArrayGetElement(record.parray, &i, &v.Get());
                read.fields.push_back(Describe(v.Get()));
                // The positions in the record matter here: entry 3 is the street's name, entry 4
                // its country and entry 7 the polyline. The type is tested before a string or an
                // array is taken out of the variant.
                if (i == 3 && v.Get().vt == VT_BSTR) {
                    read.text = v.Get().bstrVal;
                } else if (i == 4) {
                    read.country = v.Get().lVal;
                } else if (i == 7 && (v.Get().vt & VT_ARRAY) != 0) {
                    // 1-based: x and y of each point.
                    LONG count = 1;
                    // Multiplies the lengths of both dimensions, so count is the number of
                    // coordinates and not of points: 2 by 5 gives 10, and the loop below reads 10
                    // / 2 = 5 points.
                    for (UINT d = 1; d <= 2; ++d) {
                        LONG lower = 0;
                        LONG upper = -1;
                        SafeArrayGetLBound(v.Get().parray, d, &lower);
                        SafeArrayGetUBound(v.Get().parray, d, &upper);
                        count *= upper - lower + 1;
                    }
                    for (LONG p = 1; p <= count / 2; ++p) {
                        int32_t xy[2] = {};
                        for (LONG axis = 1; axis <= 2; ++axis) {
                            // The axis is the first index and the point the second; swapping them
                            // would mix up the coordinates of different points.
                            LONG indices[2] = {axis, p};
                            SafeArrayGetElement(v.Get().parray, indices, &xy[axis - 1]);
                        }
                        read.polyline.emplace_back(xy[0], xy[1]);
                    }
                }
            }
        }));
    const uint64_t segment = HauptstrasseSegment();
    int32_t id = 0;
    // Each post answers how many commands are ahead of it: the marker before it may still be
    // finishing.
    EXPECT_GE(router->ReadSegment(MapFolder(), clientId, &id, static_cast<int32_t>(segment >> 32U),
                                  static_cast<int32_t>(segment), nullptr, false),
              0);
    ++commands;
    drain();
    EXPECT_EQ(read.result, 0);
    EXPECT_EQ(read.upper, 35) << "a record of 36 entries";
    EXPECT_EQ(read.text, u"Hauptstraße");
    EXPECT_EQ(read.country, 49);
    // Fatal on purpose, since front() and back() below need a polyline that is not empty.
    ASSERT_GE(read.polyline.size(), 2U);
    const auto a = MapPosition('a');
    const auto b = MapPosition('b');
    // The order counts as well as the places: the polyline has to begin at a and end at b.
    EXPECT_EQ(read.polyline.front(), a);
    EXPECT_EQ(read.polyline.back(), b);
    report << "segment read of Hauptstraße (a-b), id " << segment << ": result " << read.result
           << "\n";
    for (size_t i = 0; i < read.fields.size(); ++i) {
        report << "  [" << i << "] " << read.fields[i] << "\n";
    }
    report << "  polyline:";
    for (const auto& [x, y] : read.polyline) {
        report << " (" << x << ", " << y << ")";
    }
    report << "\n";

    // The ferry search at the German ferry port: the ferry node nearest within 2000 map units.
    std::vector<std::vector<std::string>> ferries;
    // Starts at a value other than 0, so a search that is never answered cannot pass for a
    // successful one.
    int32_t ferryResult = -1;
    ON_CALL(client, OnFerriesFound(_, _, _))
        .WillByDefault(Invoke([&](int32_t, int32_t result, VARIANT list) {
            ferryResult = result;
            if (result != 0) {
                return;
            }
            LONG rows = -1;
            // Receives the highest row index and not the number of rows, hence the <= in the loop:
            // a single ferry gives 0.
            SafeArrayGetUBound(list.parray, 1, &rows);
            for (LONG r = 0; r <= rows; ++r) {
                std::vector<std::string> row;
                // Each row is read as 12 columns, and the labels used for the report further down
                // have to keep the same number and order.
                for (LONG c = 0; c < 12; ++c) {
                    LONG indices[2] = {r, c};
                    OwnedVariant v;
                    SafeArrayGetElement(list.parray, indices, &v.Get());
                    row.push_back(Describe(v.Get()));
                }
                ferries.push_back(row);
            }
        }));
    const auto port = MapPosition('p');
    EXPECT_GE(router->GetFerries(MapFolder(), clientId, &id, port.first, port.second, 2000, 52), 0);
    ++commands;
    drain();
    EXPECT_EQ(ferryResult, 0);
    ASSERT_EQ(ferries.size(), 1U);
    const std::vector<std::string>& ferry = ferries.front();
    // Compared as a set, so the ferry may be listed from 45 to 49 or from 49 to 45.
    EXPECT_EQ((std::set<std::string>{ferry[0], ferry[1]}), (std::set<std::string>{"45", "49"}));
    EXPECT_EQ(ferry[11], "\"Fehmarnbelt\"");
    report << "\nferry search at the German port (" << port.first << ", " << port.second
           << "), radius 2000: result " << ferryResult << "\n";
    // Labels for the report, in the column order of the rows that OnFerriesFound collected.
    const char* const columns[12] = {"country from", "country to", "port from", "port to",
                                     "x from",       "x to",       "y from",    "y to",
                                     "id high",      "id low",     "offsets",   "ferry"};
    for (const std::vector<std::string>& row : ferries) {
        for (size_t c = 0; c < row.size(); ++c) {
            report << "  " << columns[c] << ": " << row[c] << "\n";
        }
    }

    // Connection checks with options that name the sample map: Hauptstraße 1 in Berlin (on
    // the street, a fifth of the way from a to b), which links at once and keeps its place,
    // and a point far from every road.
    struct Check {
        int32_t result = 0;
        int32_t node = 0;
        int32_t x = 0;
        int32_t y = 0;
    };
    // Filled in the order in which the answers arrive. The house is posted before the far point,
    // so entry 0 belongs to the house and entry 1 to the far point.
    std::vector<Check> checks;
    ON_CALL(client, OnConnectionChecked(_, _, _, _, _))
        .WillByDefault(Invoke([&](int32_t, int32_t result, int32_t node, int32_t x, int32_t y) {
            checks.push_back({result, node, x, y});
        }));
    ComPtr<optionstest::TestRoute> onMap = MakeRoute(MapFolder());
    ASSERT_TRUE(onMap);
    // Holds the reference for the raw pointer below, so it has to live until both checks have run.
    const ComPtr<IRouteOptions12> mapOptions = Query<IRouteOptions12>(onMap->GetUnknown());
    IRouteOptions* routeOptions = mapOptions.Get();
    const auto [ax, ay] = mapfixture::SampleMapNodePosition('a');
    const auto [bx, by] = mapfixture::SampleMapNodePosition('b');
    // Moves from a along x only: if b were 500 grid units to the right, the house would be 100
    // units from a. Its y stays that of a, which the check of the answer relies on.
    const auto house = MapPosition('a', (bx - ax) / 5.0, 0.0);
    const auto far = MapPosition('a', 0.0, -100000.0);
    for (const auto& [x, y] : {house, far}) {
        EXPECT_GE(router->CheckConnection(clientId, &id, routeOptions, x, y, 0, 0), 0);
        ++commands;
    }
    // One marker is enough for both checks, as it is queued behind the two of them.
    drain();
    ASSERT_EQ(checks.size(), 2U);
    EXPECT_EQ(checks[0].result, 0);
    // On Hauptstraße: on the line from a to b.
    EXPECT_EQ(checks[0].y, a.second);
    EXPECT_GT(checks[0].x, a.first);
    EXPECT_LT(checks[0].x, b.first);
    // With no road near, the check answers with this code and not with a position on a street.
    EXPECT_EQ(checks[1].result, -18);
    report << "\nconnection check at Hauptstraße 1 (" << house.first << ", " << house.second
           << "): result " << checks[0].result << ", node " << checks[0].node << ", position ("
           << checks[0].x << ", " << checks[0].y << ")\n";
    report << "connection check far from every road (" << far.first << ", " << far.second
           << "): result " << checks[1].result << "\n";

    // Every client heard OnNextRoute after every command (the last one's comes after the
    // marker ran).
    {
        // The predicate is tested before the first wait, so calls that came earlier are not
        // missed, and the limit keeps a lost call from blocking the test. The exact comparison
        // afterwards also catches calls too many. Here commands is 7: one read, one search, two
        // checks and three markers.
        std::unique_lock lock(heard);
        heardMore.wait_for(lock, std::chrono::seconds(5),
                           [&] { return nextRoutes[0] >= commands && nextRoutes[1] >= commands; });
        EXPECT_EQ(nextRoutes[0], commands);
        EXPECT_EQ(nextRoutes[1], commands);
        report << "\nOnNextRoute: " << nextRoutes[0] << " and " << nextRoutes[1] << " after "
               << commands << " commands\n";
    }
    // Both mocks are local to the test, so the router has to let go of them before they are
    // destroyed.
    ASSERT_EQ(router->UnregisterClient(listenerId), S_OK);
    ASSERT_EQ(router->UnregisterClient(clientId), S_OK);

    // Runs while the module is still loaded and the registry variable still points to the test's
    // folder.
    EXPECT_EQ(unregisterServer(), S_OK);
    const std::string reportPath = ArtefactFolder() + "/RoutingModuleEndToEnd.txt";
    // The temporary stream is flushed and closed at the end of this statement, so the report is
    // complete before its path is recorded.
    std::ofstream(reportPath, std::ios::binary) << report.str();
    RecordProperty("report", reportPath);
}

} // namespace
} // namespace rtg
