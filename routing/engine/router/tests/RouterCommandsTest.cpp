/*
 * Runs router commands from the post to the client's callback: a test posts a command or calls the
 * router, the worker carries it out on a small built map, and a mocked client records the answer.
 * The fixtures build on one another, from the map and the registered client to scripted engine
 * steps and helpers for matrices, sequencing and lookups. A test reads recorded answers after
 * waiting for a marker command posted last. Posted commands are numbered in order and the marker
 * takes a number too, so an added wait shifts the ids that later expectations name.
 */
#include "routing/engine/router/RouterCommands.h"

#include "common/variant/VariantArray.h"
#include "kernel/geoaccess/access/DataAccessManager.h"
#include "kernel/geoaccess/access/DataAccessManagerHolder.h"
#include "platform/com/OwnedVariant.h"
#include "platform/com/SafeArray.h"
#include "platform/dynlib/DynamicLibrary.h"
#include "platform/fs/TextCodec.h"
#include "platform/sync/SyncObjects.h"
#include "routing/engine/MercatorToBriskUnits.h"
#include "routing/engine/facade/EngineError.h"
#include "routing/engine/params/ParamManager.h"
#include "routing/engine/router/IDMappingAccess.h"
#include "routing/engine/router/LookupCommands.h"
#include "routing/engine/router/RouteCommands.h"
#include "routing/engine/router/Router.h"
#include "routing/engine/router/SetCommands.h"
#include "routing/engine/router/TrafficInformationRows.h"
#include "routing/engine/router/tests/IDMappingFixture.h"
#include "routing/options/RouteOptions.h"
#include "testing/BuildPaths.h"
#include "testing/ScratchFolder.h"
#include "testing/builders/MapFixtureBuilder.h"
#include "testing/builders/SampleMap.h"
#include "testing/doubles/FakeEngine.h"
#include "testing/doubles/FakeNetState.h"
#include "testing/doubles/FakeRouterClient.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <sstream>
#include <thread>

namespace rtg {
namespace {

using ::testing::_;
using ::testing::Invoke;
using testing::MockRouteLister;
using testing::MockRouter;
using testing::MockRouterClient;
using ::testing::NiceMock;

// A command that only tells the test it ran.
class Marker : public CRouterCommand {
public:
    Marker(CRouter& router, int32_t clientId, std::promise<void>& done)
        : CRouterCommand(1, router, clientId), m_done(done) {}
    void DoCommand(WorkerContext&) override { m_done.set_value(); }

private:
    // Held by reference, so the promise has to outlive the command. The posting code ensures this
    // by waiting on the future before the promise leaves its scope.
    std::promise<void>& m_done;
};

// Building a map and asking for a node's grid position must use the same origin. With different
// ones the computed positions would miss the roads of the built map.
constexpr mapfixture::BuildOptions kEquator{.originColumn = 16384, .originRow = 16384};

// A router whose engine has a scripted router and lister, with one registered client, and the
// sample map in a scratch folder.
class RouterCommandsTest : public ::testing::Test {
protected:
    RouterCommandsTest() {
        folder = scratch.Path() + "/map";
        // The folder has to exist before the map is built into it, and the factories have to be in
        // place before the client is registered, because that call hands out the router that will
        // use them.
        std::filesystem::create_directories(folder);
        sketch = mapfixture::ParseSketch(mapfixture::SampleMapSketch());
        mapfixture::BuildMap(sketch, folder + "/", *RoutingDataAccess().Get()->GetFileCache(),
                             kEquator);
        CRouter::SetEngineFactoriesForTesting(
            EngineFactories{[this] {
                                auto engine = std::make_unique<NiceMock<MockRouter>>();
                                // The script is looked up when the engine is made, not when this
                                // factory is set. A test can therefore assign it in its body, as
                                // long as no command has started the engine yet.
                                if (scriptEngineRouter) {
                                    scriptEngineRouter(*engine);
                                }
                                return engine;
                            },
                            [] { return std::make_unique<NiceMock<MockRouteLister>>(); }});
        CRouter::RegisterClient(&client, &clientId, &router);
    }
    ~RouterCommandsTest() override {
        // The pointer is null if registration gave no router. The client leaves before the
        // factories are put back, and they must be put back because the scripted ones refer to
        // this fixture, which is about to end.
        if (router != nullptr) {
            router->UnregisterClient(clientId);
        }
        CRouter::SetEngineFactoriesForTesting(EngineFactories());
    }

    // Widens the path unit by unit, which gives the right text for a path of ASCII characters.
    std::u16string Folder() const { return {folder.begin(), folder.end()}; }

    // Waits until the worker has run everything posted so far.
    void Drain() {
        // The marker stands behind the commands posted before it, so its run shows that they are
        // finished. It uses up a command id: after one command and one Drain, the next command has
        // id 3.
        std::promise<void> done;
        router->Post(std::make_unique<Marker>(*router, clientId, done), nullptr);
        done.get_future().wait();
    }

    // The general options list of a request on the sample map.
    OwnedVariant Options(const std::u16string& map) {
        GeneralOptions general;
        general.MapName = ExtBSTR(map.c_str());
        OwnedVariant list;
        general.MakeVariant(list.Get(), generalgroup::Map | generalgroup::General);
        return list;
    }

    // A sketch node's position in map units.
    std::pair<int32_t, int32_t> MapPositionOf(char id, double dy = 0.0) const {
        // dy is added in grid units before the conversion, so a test can move a point off the
        // map's roads: -1.0e6 shifts it by a million grid units. The conversion changes both
        // values in place, and rounding comes last.
        const auto [x, y] = mapfixture::GridPosition(sketch, *sketch.FindNode(id), kEquator);
        double mx = x;
        double my = y + dy;
        BriskUnitsToMercator(mx, my);
        return {static_cast<int32_t>(std::lround(mx)), static_cast<int32_t>(std::lround(my))};
    }

    void PostCheck(int32_t x, int32_t y, int32_t direction, const std::u16string& map) {
        tStation station;
        station.XCoord = x;
        station.YCoord = y;
        // With node 0 the station is given by its coordinates alone, so the check has to find the
        // road near the point.
        station.NodeID = 0;
        OwnedVariant form;
        station.MakeVariant(form.Get());
        const OwnedVariant options = Options(map);
        router->Post(std::make_unique<CheckConnectionCommand>(*router, clientId, form.Get(),
                                                              options.Get(), direction),
                     nullptr);
    }

    // Scripts the engine's router when the engine is made (on the worker).
    std::function<void(MockRouter&)> scriptEngineRouter;
    ScratchFolder scratch{"rtcmd"};
    std::string folder;
    mapfixture::Sketch sketch;
    // A nice mock lets callbacks without an expectation pass silently, so a test states just the
    // answers it is about.
    NiceMock<MockRouterClient> client;
    int32_t clientId = 0;
    CRouter* router = nullptr;
};

TEST_F(RouterCommandsTest, TimeFactorOnTheMapAndAFailingEngineStart) {
    int32_t id = 0;
    EXPECT_CALL(client, OnTimeFactorCalculated(1, 50.0));
    EXPECT_EQ(router->CalcTimeFactor(Folder(), clientId, &id, 100, 3600), 0);
    EXPECT_EQ(id, 1);
    // A null id pointer is refused before a command is queued: the calls that follow get the ids 2
    // and 3, without a gap.
    EXPECT_EQ(router->CalcTimeFactor(Folder(), clientId, nullptr, 100, 3600), E_POINTER);
    // A cost per hour that cancels the cost per km answers a factor inside 0 to 100.
    EXPECT_CALL(client, OnTimeFactorCalculated(2, 0.0));
    EXPECT_CALL(client, OnTimeFactorCalculated(3, 100.0));
    EXPECT_GE(router->CalcTimeFactor(Folder(), clientId, &id, 100, -3600), 0);
    EXPECT_GE(router->CalcTimeFactor(Folder(), clientId, &id, 100, -3601), 0);
    // The expectations on the client can be met only once the worker has run the commands, so the
    // queue is emptied before the test ends.
    Drain();
}

TEST_F(RouterCommandsTest, ConnectionChecksAnswerWithThePointOrMinusEighteen) {
    const auto position = MapPositionOf('a');
    const int32_t x = position.first;
    const int32_t y = position.second;
    std::vector<std::tuple<int32_t, int32_t, int32_t>> answers;
    // The callback writes into locals of the test body, so Drain must come before the body ends
    // and before the answers are read.
    ON_CALL(client, OnConnectionChecked(_, _, _, _, _))
        .WillByDefault(Invoke([&](int32_t, int32_t result, int32_t node, int32_t ax, int32_t ay) {
            // The second entry is 1 when the answered point equals node a's position. It compares
            // with a in the far point's answer as well, which would give 0 there even if the far
            // point itself came back.
            answers.emplace_back(result, ax == x && ay == y, node);
        }));
    PostCheck(x, y, 0, Folder());
    // An unknown direction, a point far from every road and a map that cannot be opened.
    PostCheck(x, y, 3, Folder());
    const auto [fx, fy] = MapPositionOf('a', -1.0e6);
    PostCheck(fx, fy, 1, Folder());
    PostCheck(x, y, 0, Folder() + u"/missing");
    Drain();
    using Answer = std::tuple<int32_t, int32_t, int32_t>;
    // The answers arrive in the order of the posts. A failed check comes as -18 in its own
    // callback and does not stop the commands behind it.
    EXPECT_EQ(answers, (std::vector<Answer>{{0, 1, 0}, {-18, 0, 0}, {-18, 0, 0}, {-18, 0, 0}}));
}

// The ID lookups on the sample map with ID mapping files for Hauptstraße (provider element
// 4711 of its two links a-b and b-c) in Germany and none for Denmark.
TEST_F(RouterCommandsTest, IDLookupsAnswerFromTheMappingFiles) {
    using idmap::idmaptest::BuiltLink;
    std::vector<BuiltLink> links;
    const std::string map = folder + "/";
    // The fixture built this map already but kept no description of it. Building it again from the
    // same sketch and origin yields the country and tile lists that reading the links and finding
    // the file paths need.
    mapfixture::BuiltMap built =
        mapfixture::BuildMap(sketch, map, *RoutingDataAccess().Get()->GetFileCache(), kEquator);
    {
        // The block closes this view of the map before the ID files are written and the router
        // opens the map. The links are plain values and stay valid afterwards.
        RtgMapData data(RtgMapData::modeRoutingOnly);
        ASSERT_EQ(data.Open(RoutingDataAccess().Get(), WideString::FromUtf8(map.c_str())), 0);
        links = idmap::idmaptest::ReadLinks(data, built);
    }
    auto at = [&](char id) {
        return mapfixture::GridPosition(sketch, *sketch.FindNode(id), kEquator);
    };
    const BuiltLink ab = idmap::idmaptest::LinkBetween(links, at('a'), at('b'));
    const BuiltLink bc = idmap::idmaptest::LinkBetween(links, at('b'), at('c'));
    FileCache& cache = *RoutingDataAccess().Get()->GetFileCache();
    // Exponent 2 gives 100 buckets, so 4711 goes to tile 12 (4711 mod 100 is 11, plus 1). The
    // other buckets get records without entries; 4712 belongs to tile 13 and is therefore missed
    // in a bucket that exists.
    idmap::idmaptest::WriteA2i(cache, idmap::idmaptest::PathOf(built, folder, 49, ".a2i"), 2,
                               {{4711, {{ab.tile, ab.index}, {bc.tile, bc.index}}}}, {}, true);
    // The ".i2a" file: Hauptstraße's tile with an id per link; every other German tile with
    // a record that counts no link, so its links have no provider id.
    ASSERT_EQ(ab.tile, bc.tile);
    std::map<uint32_t, std::optional<std::string>> tiles;
    std::vector<int32_t> ids;
    for (const BuiltLink& link : links) {
        if (link.country == 49 && link.tile == ab.tile) {
            // The list grows to the highest link index seen in the tile plus one. Links other than
            // a-b and b-c keep 0, which stands for no provider id.
            ids.resize(std::max<size_t>(ids.size(), link.index + 1U), 0);
        } else if (link.country == 49) {
            tiles[link.tile] = fixtures::I2aTileRecord({});
        }
    }
    ids[ab.index] = 4711;
    ids[bc.index] = 4711;
    tiles[ab.tile] = fixtures::I2aTileRecord(ids);
    fixtures::WriteIDMappingFile(cache, idmap::idmaptest::PathOf(built, folder, 49, ".i2a"), tiles);
    // A German link from a tile whose record counts no link. The assertion below makes sure that
    // the sample map has one, since the last lookup depends on it.
    const auto elsewhere = std::find_if(links.begin(), links.end(), [&](const BuiltLink& link) {
        return link.country == 49 && link.tile != ab.tile;
    });
    ASSERT_NE(elsewhere, links.end());

    std::vector<std::array<int32_t, 5>> answers;
    ON_CALL(client, OnIDMapped(_, _, _, _, _, _))
        .WillByDefault(Invoke([&](int32_t, int32_t r, int32_t h, int32_t l, int32_t c, int32_t p) {
            answers.push_back({r, h, l, c, p});
        }));
    // The client interface carries the 64-bit segment id as two signed halves. The high half is
    // the upper 32 bits, and the casts keep the bit pattern.
    const uint64_t id = idmap::SegmentIdOf(49, ab.tile, ab.index);
    const auto high = static_cast<int32_t>(id >> 32);
    const auto low = static_cast<int32_t>(id & 0xFFFFFFFFU);
    const auto dk = std::find_if(links.begin(), links.end(),
                                 [](const BuiltLink& link) { return link.country == 45; });
    ASSERT_NE(dk, links.end());
    const uint64_t danish = idmap::SegmentIdOf(45, dk->tile, dk->index);
    const ExtBSTR path(Folder().c_str());
    auto post = [&](int32_t country, int32_t provider, int32_t h, int32_t l) {
        router->Post(
            std::make_unique<CMapIDCommand>(*router, clientId, path, country, provider, h, l),
            nullptr);
    };
    // The element holds two links, and the answer names a-b, the first of its chain. The second
    // post asks the other way round with that link's id, so both give the same row.
    post(49, 4711, 0, 0);
    post(0, 0, high, low);
    post(49, 4712, 0, 0);                                         // not in its bucket
    post(45, 4711, 0, 0);                                         // Denmark has no files
    post(0, 0, static_cast<int32_t>(0x80000000U | ab.tile), low); // a ferry's id
    post(0, 0, static_cast<int32_t>(danish >> 32), static_cast<int32_t>(danish)); // Denmark's
    // Keeps the country and the tile of a-b and sets the link index to 4095, which the tile does
    // not have.
    post(0, 0, high, static_cast<int32_t>((id & 0xFFFF0000U) | 0x0FFFU));         // no such link
    const uint64_t unmapped = idmap::SegmentIdOf(49, elsewhere->tile, elsewhere->index);
    post(0, 0, static_cast<int32_t>(unmapped >> 32), static_cast<int32_t>(unmapped));
    Drain();
    using Answer = std::array<int32_t, 5>;
    // A failed lookup returns the request's own values: the provider lookups keep country and
    // provider id with a segment id of 0, the segment lookups keep both id halves with country and
    // provider 0. A host can thus tell which question failed.
    EXPECT_EQ(answers,
              (std::vector<Answer>{
                  {S_OK, high, low, 49, 4711},
                  {S_OK, high, low, 49, 4711},
                  {E_FAIL, 0, 0, 49, 4712},
                  {E_FAIL, 0, 0, 45, 4711},
                  {E_INVALIDARG, static_cast<int32_t>(0x80000000U | ab.tile), low, 0, 0},
                  {E_FAIL, static_cast<int32_t>(danish >> 32), static_cast<int32_t>(danish), 0, 0},
                  {E_INVALIDARG, high, static_cast<int32_t>((id & 0xFFFF0000U) | 0x0FFFU), 0, 0},
                  // A link without provider id: no answer, not an id of 0.
                  {E_INVALIDARG, static_cast<int32_t>(unmapped >> 32),
                   static_cast<int32_t>(unmapped), 0, 0},
              }));
}

// The segment read and the ferry search through the router on the sample map: Hauptstraße's
// link a-b read with its name, country, shape and types (local road: network class 4, speed
// class 3, segment type 5, road type 9), the trunk ramp r-a as segment type 2 with the ramp's
// road type 5; an unknown country fails -9; a ferry found
// next to the border lists the two countries, and its id reads as a ferry of country 99 (segment
// type 7, road type 12) whose polyline follows the ferry's course.
TEST_F(RouterCommandsTest, SegmentReadAndFerrySearchOnTheMap) {
    using idmap::idmaptest::BuiltLink;
    std::vector<BuiltLink> links;
    const std::string map = folder + "/";
    // Built a second time for its description, which gives the tiles in which the links are looked
    // up.
    const mapfixture::BuiltMap built =
        mapfixture::BuildMap(sketch, map, *RoutingDataAccess().Get()->GetFileCache(), kEquator);
    {
        RtgMapData data(RtgMapData::modeRoutingOnly);
        ASSERT_EQ(data.Open(RoutingDataAccess().Get(), WideString::FromUtf8(map.c_str())), 0);
        links = idmap::idmaptest::ReadLinks(data, built);
    }
    auto at = [&](char id) {
        return mapfixture::GridPosition(sketch, *sketch.FindNode(id), kEquator);
    };
    const BuiltLink ab = idmap::idmaptest::LinkBetween(links, at('a'), at('b'));
    const uint64_t id = idmap::SegmentIdOf(49, ab.tile, ab.index);
    const BuiltLink ramp = idmap::idmaptest::LinkBetween(links, at('r'), at('a'));
    const uint64_t rampId = idmap::SegmentIdOf(49, ramp.tile, ramp.index);

    // Element i of a one-dimensional record.
    const auto element = [](const VARIANT& record, LONG i) {
        // Reading a variant element copies it, so the result is held by an owner that frees the
        // string or array inside.
        OwnedVariant out;
        SafeArrayGetElement(record.parray, &i, &out.Get());
        return out;
    };
    std::vector<std::pair<int32_t, std::u16string>> reads;
    std::vector<int32_t> countries;
    std::vector<int32_t> polygonPoints;
    std::vector<std::array<int32_t, 4>> types; // classes, segment type, road type
    ON_CALL(client, OnSegmentRead(_, _, _))
        .WillByDefault(Invoke([&](int32_t, int32_t result, VARIANT record) {
            // A failed read adds to reads alone. The other lists hold entries for successful reads
            // only, so after the three reads below types[1] belongs to reads[2], the ramp, and not
            // to the unknown country.
            if (result != 0) {
                reads.emplace_back(result, u"");
                return;
            }
            OwnedVariant text = element(record, 3);
            reads.emplace_back(result, text.Get().vt == VT_BSTR ? text.Get().bstrVal : u"");
            countries.push_back(element(record, 4).Get().lVal);
            // The two classes are packed into one number as network class times 10 plus speed
            // class: 4 and 3 give 43 for the local road, 1 and 6 give 16 for the ramp. The fourth
            // cell stays 0.
            types.push_back({element(record, 21).Get().bVal * 10 + element(record, 22).Get().bVal,
                             element(record, 2).Get().lVal, element(record, 1).Get().lVal, 0});
            OwnedVariant polygon = element(record, 7);
            LONG upper = -1;
            // The points are counted along the second dimension. Without a polygon the bound stays
            // -1 and the count comes out as 0, which tells a missing shape from a short one.
            if ((polygon.Get().vt & VT_ARRAY) != 0) {
                SafeArrayGetUBound(polygon.Get().parray, 2, &upper);
            }
            polygonPoints.push_back(upper + 1);
        }));
    std::vector<std::vector<int32_t>> ferries;
    std::vector<std::array<std::u16string, 3>> ferryNames; // the two ports, the ferry
    ON_CALL(client, OnFerriesFound(_, _, _))
        .WillByDefault(Invoke([&](int32_t, int32_t result, VARIANT list) {
            if (result != 0) {
                return;
            }
            int32_t rows = 0;
            int32_t columns = 0;
            LONG upper = -1;
            SafeArrayGetUBound(list.parray, 1, &upper);
            rows = upper + 1;
            columns = 12;
            for (LONG r = 0; r < rows; ++r) {
                std::vector<int32_t> row;
                // Columns 0 and 1 are the two countries, 8 and 9 the high and low half of the
                // ferry's id. The halves are passed back to the segment read further down.
                for (LONG c : {0L, 1L, 8L, 9L}) {
                    LONG indices[2] = {r, c};
                    OwnedVariant v;
                    SafeArrayGetElement(list.parray, indices, &v.Get());
                    row.push_back(v.Get().lVal);
                }
                ferries.push_back(row);
                std::array<std::u16string, 3> names;
                for (size_t k = 0; k < names.size(); ++k) {
                    LONG indices[2] = {r, std::array<LONG, 3>{2, 3, 11}[k]};
                    OwnedVariant v;
                    SafeArrayGetElement(list.parray, indices, &v.Get());
                    // A cell that holds no string becomes "?", so a missing name shows up in the
                    // comparison and is not taken for an empty one.
                    names[k] = v.Get().vt == VT_BSTR ? v.Get().bstrVal : u"?";
                }
                ferryNames.push_back(names);
            }
            EXPECT_EQ(columns, 12);
        }));
    int32_t command = 0;
    const auto high = static_cast<int32_t>(id >> 32U);
    const auto low = static_cast<int32_t>(id);
    EXPECT_EQ(router->ReadSegment(Folder(), clientId, &command, high, low, nullptr, false), 0);
    // The country sits in the upper 16 bits of the high half, so 77 << 16 names country 77, which
    // the map does not have.
    router->ReadSegment(Folder(), clientId, &command, 77 << 16, 0, nullptr, false);
    router->ReadSegment(Folder(), clientId, &command, static_cast<int32_t>(rampId >> 32U),
                        static_cast<int32_t>(rampId), nullptr, false);
    // One search at each port. The callback appends the rows of both answers to the same lists, so
    // a ferry may appear more than once, and the checks below go by row and not by number.
    for (const char port : {'p', 'q'}) {
        const auto [x, y] = MapPositionOf(port);
        router->GetFerries(Folder(), clientId, &command, x, y, 0, 0x0407);
    }
    Drain();
    // Three reads were answered and two succeeded, so the lists of countries, shapes and types
    // have two entries.
    ASSERT_EQ(reads.size(), 3U);
    EXPECT_EQ(reads[0], (std::pair<int32_t, std::u16string>(0, u"Hauptstraße")));
    EXPECT_EQ(reads[1].first, -9);
    EXPECT_EQ(reads[2].first, 0);
    ASSERT_EQ(countries.size(), 2U);
    EXPECT_EQ(countries[0], 49);
    EXPECT_GE(polygonPoints[0], 2);
    EXPECT_EQ(types[0], (std::array<int32_t, 4>{43, 5, 9, 0}));
    EXPECT_EQ(types[1], (std::array<int32_t, 4>{16, 2, 5, 0}));

    ASSERT_FALSE(ferries.empty());
    EXPECT_NE(ferries[0][0], ferries[0][1]); // between the two countries
    // The ferry leads from its port p, near Potsdam, to its port q, near Rødby, and back; its
    // line names no ports, so each port takes the name of the town near it, the departure
    // first, and the ferry takes its line's name.
    ASSERT_EQ(ferryNames.size(), ferries.size());
    // Which direction comes first is not fixed here, so the expected names follow from the row's
    // own departure country.
    for (size_t k = 0; k < ferries.size(); ++k) {
        EXPECT_EQ(ferryNames[k],
                  (ferries[k][0] == 49
                       ? std::array<std::u16string, 3>{u"Potsdam", u"Rødby", u"Fehmarnbelt"}
                       : std::array<std::u16string, 3>{u"Rødby", u"Potsdam", u"Fehmarnbelt"}))
            << ferries[k][0];
    }
    // These two lists start again, while the types and polygon counts run on. That is why the
    // ferry's values are taken from the back of those lists.
    reads.clear();
    countries.clear();
    router->ReadSegment(Folder(), clientId, &command, ferries[0][2], ferries[0][3], nullptr, false);
    Drain();
    ASSERT_EQ(countries.size(), 1U);
    EXPECT_EQ(countries[0], 99);
    EXPECT_EQ(reads.back().second, u"Fehmarnbelt");
    // The map folder's ferry files give the ferry's course as its polyline.
    EXPECT_EQ(static_cast<size_t>(polygonPoints.back()), mapfixture::SampleMapFerryCourse().size());
    // The classes are packed as before, and 2805 is 255 * 10 + 255: both class bytes of a ferry
    // read as 255.
    EXPECT_EQ(types.back(), (std::array<int32_t, 4>{2805, 7, 12, 0}));
}

// The ferry search with radius 0 on a map whose ferry crosses the border between two towns
// at its ports: every ferry of the tiles around the point, each with both port names and the
// name of its line. The ferry leads from Nordby to Sydby and back, each way naming its
// departure's town first.
TEST_F(RouterCommandsTest, FerrySearchNamesBothPortsOfEveryFerryAround) {
    // The border between columns 11 and 12 falls on the water between b and c, so the ports lie in
    // different countries. The town at each port supplies the port's name.
    const mapfixture::Sketch ports = mapfixture::ParseSketch(R"(
map:
  a-------b~~~~~~~c-----d
ways:
  ab  "Nordvej" class=local
  bc  "Nordfærgen" class=ferry
  cd  "Sydvej" class=local
countries:
  49 "Germany" deu columns=0-11
  45 "Denmark" dnk columns=12-30
towns:
  "Nordby" country=49 state="Nord" postcodes=11111 at=b
  "Sydby" country=45 state="Syd" postcodes=22222 at=c
)");
    // A folder of its own beside the sample map keeps the files of the two maps apart. The router
    // opens whichever map the command names.
    const std::string map = scratch.Path() + "/ports";
    std::filesystem::create_directories(map);
    mapfixture::BuildMap(ports, map + "/", *RoutingDataAccess().Get()->GetFileCache(), kEquator);
    std::vector<std::array<std::u16string, 3>> rows;
    std::vector<std::pair<int32_t, int32_t>> countries;
    // Starts at -1 so that a callback that did not run differs from an answer of 0.
    int32_t answer = -1;
    ON_CALL(client, OnFerriesFound(_, _, _))
        .WillByDefault(Invoke([&](int32_t, int32_t result, VARIANT list) {
            answer = result;
            if (result != 0) {
                return;
            }
            LONG upper = -1;
            SafeArrayGetUBound(list.parray, 1, &upper);
            for (LONG r = 0; r <= upper; ++r) {
                // Returns an owner by value, so the string in the cell lives as long as the caller
                // keeps the result; below, v is kept while its text is copied.
                const auto at = [&](LONG column) {
                    LONG indices[2] = {r, column};
                    OwnedVariant v;
                    SafeArrayGetElement(list.parray, indices, &v.Get());
                    return v;
                };
                countries.emplace_back(at(0).Get().lVal, at(1).Get().lVal);
                std::array<std::u16string, 3> names;
                for (size_t k = 0; k < names.size(); ++k) {
                    const OwnedVariant v = at(std::array<LONG, 3>{2, 3, 11}[k]);
                    names[k] = v.Get().vt == VT_BSTR ? v.Get().bstrVal : u"?";
                }
                rows.push_back(names);
            }
        }));
    const auto [gx, gy] = mapfixture::GridPosition(ports, *ports.FindNode('b'), kEquator);
    double x = gx;
    double y = gy;
    BriskUnitsToMercator(x, y);
    int32_t command = 0;
    router->GetFerries(std::u16string(map.begin(), map.end()), clientId, &command,
                       static_cast<int32_t>(std::lround(x)), static_cast<int32_t>(std::lround(y)),
                       0, 0x0407);
    Drain();
    EXPECT_EQ(answer, 0);
    // The pairs are sorted for a comparison that does not depend on the order of the rows. This
    // copy keeps the order of the answer, in which listed[k] still belongs to rows[k].
    const std::vector<std::pair<int32_t, int32_t>> listed = countries;
    std::sort(countries.begin(), countries.end());
    EXPECT_EQ(countries, (std::vector<std::pair<int32_t, int32_t>>{{45, 49}, {49, 45}}));
    // Asserted before the loop, because two rows mean one per direction and the loop takes its
    // index into both lists from this size.
    ASSERT_EQ(rows.size(), 2U);
    for (size_t k = 0; k < rows.size(); ++k) {
        EXPECT_EQ(rows[k],
                  (listed[k].first == 49
                       ? std::array<std::u16string, 3>{u"Nordby", u"Sydby", u"Nordfærgen"}
                       : std::array<std::u16string, 3>{u"Sydby", u"Nordby", u"Nordfærgen"}))
            << listed[k].first;
    }
}

// Traffic information rows on the sample map: rows without a type, with direction 3 or with
// a single point are skipped; a row along Hauptstraße is matched into the store; a row that
// names a segment id fails E_NOTIMPL; an empty list empties the store again.
TEST_F(RouterCommandsTest, TrafficInformationRowsFillTheStore) {
    // The rows are matched by the real engine: a router made after the real engine objects
    // are set again.
    ASSERT_EQ(router->UnregisterClient(clientId), S_OK);
    // The factories are changed while no client is registered, and registering again yields a new
    // router and client id. Both go into the fixture's members, so its destructor unregisters the
    // new client.
    CRouter::SetEngineFactoriesForTesting(EngineFactories());
    CRouter::RegisterClient(&client, &clientId, &router);
    ASSERT_NE(router, nullptr);
    // Builds one row of 12 fields. Column 0 says how the place is given, 1 is the direction, 4 and
    // 5 are the start and end of validity, 6 is the type and 8 holds a nested array of points, one
    // x and y pair per row.
    auto row = [&](VARIANT& out, int32_t segment, int32_t direction, int32_t type,
                   const std::vector<char>& nodes) {
        VariantArray fields(out, 12, 0, -1, 0);
        auto put = [&](int32_t column, int32_t value) {
            VARIANT v;
            VariantInit(&v);
            v.vt = VT_I4;
            v.lVal = value;
            fields.SetAt(v, column);
        };
        put(0, segment);
        put(1, direction);
        put(6, type);
        VARIANT date;
        VariantInit(&date);
        date.vt = VT_DATE;
        // A variant date counts days, with the time of day as the fraction: 45000.5 is noon of day
        // 45000, and 45002.0 is the start of the day two days later.
        date.date = 45000.5;
        fields.SetAt(date, 4);
        date.date = 45002.0;
        fields.SetAt(date, 5);
        OwnedVariant line;
        VariantArray points(line.Get(), static_cast<int32_t>(nodes.size()), 0, 2, 0);
        for (size_t i = 0; i < nodes.size(); ++i) {
            const auto [x, y] = MapPositionOf(nodes[i]);
            VARIANT v;
            VariantInit(&v);
            v.vt = VT_I4;
            v.lVal = x;
            points.SetAt(v, static_cast<int32_t>(i), 0);
            v.lVal = y;
            points.SetAt(v, static_cast<int32_t>(i), 1);
        }
        fields.SetAt(line.Get(), 8);
    };
    // The list is an array whose elements are themselves arrays, one per row. A row is built in
    // its own variant first and then put into the list.
    auto list = [&](const std::vector<std::function<void(VARIANT&)>>& rows) {
        OwnedVariant out;
        VariantArray array(out.Get(), static_cast<int32_t>(rows.size()), 0, -1, 0);
        for (size_t i = 0; i < rows.size(); ++i) {
            OwnedVariant one;
            rows[i](one.Get());
            array.SetAt(one.Get(), static_cast<int32_t>(i));
        }
        return out;
    };
    std::vector<int32_t> results;
    ON_CALL(client, OnTrafficInformationSet(_, _)).WillByDefault(Invoke([&](int32_t, int32_t r) {
        results.push_back(r);
    }));
    const ExtBSTR path(Folder().c_str());
    // Four rows, of which the last can be used. The others fail on one point each: type 0,
    // direction 3 although type and points are fine, and a single point.
    const OwnedVariant rows = list({
        [&](VARIANT& v) {
            row(v, kLocateByCoordinates, 0, 0, {'a', 'b'});
        },
        [&](VARIANT& v) {
            row(v, kLocateByCoordinates, 3, 3, {'a', 'b'});
        },
        [&](VARIANT& v) { row(v, kLocateByCoordinates, 1, 3, {'a'}); },
        [&](VARIANT& v) {
            row(v, kLocateByCoordinates, 1, 3, {'a', 'b', 'c'});
        },
    });
    router->Post(std::make_unique<CSetTrafficInfoCommand>(*router, clientId, path, rows.Get()),
                 nullptr);
    Drain();
    // Skipped rows do not fail the command: there is one answer for the whole list, and it is 0.
    ASSERT_EQ(results, std::vector<int32_t>{0});
    const std::vector<TrafficInfoRecord> stored = router->DistanceManager().TrafficInfo().Records();
    ASSERT_EQ(stored.size(), 1U);
    EXPECT_EQ(stored[0].type, 3);
    EXPECT_EQ(stored[0].direction, 1);
    EXPECT_DOUBLE_EQ(stored[0].validFrom, 45000.5);
    EXPECT_DOUBLE_EQ(stored[0].validTo, 45002.0);
    // The record's position is the first point of the row, here node a. The matched course itself
    // is in the segments.
    EXPECT_EQ(std::make_pair(stored[0].x, stored[0].y), MapPositionOf('a'));
    EXPECT_FALSE(stored[0].segments.empty());
    for (const UniqueGeoID& node : stored[0].segments) {
        const int32_t country = node.level; // a packed field, read by value
        EXPECT_EQ(country, 49);
    }
    // The store's file in the map folder holds the record.
    EXPECT_TRUE(std::filesystem::exists(folder + "/tis"));

    // The first row could be matched by itself. The second names its place by something other than
    // coordinates, and this makes the whole list answer E_NOTIMPL.
    const OwnedVariant byId = list({
        [&](VARIANT& v) {
            row(v, kLocateByCoordinates, 1, 3, {'a', 'b', 'c'});
        },
        [&](VARIANT& v) {
            row(v, 5, 0, 1, {'a', 'b'});
        },
    });
    router->Post(std::make_unique<CSetTrafficInfoCommand>(*router, clientId, path, byId.Get()),
                 nullptr);
    // An empty list is a valid request that removes the stored records. Posted behind the failing
    // list, it also shows that the failure did not stop later commands.
    const OwnedVariant empty = list({});
    router->Post(std::make_unique<CSetTrafficInfoCommand>(*router, clientId, path, empty.Get()),
                 nullptr);
    Drain();
    EXPECT_EQ(results, (std::vector<int32_t>{0, E_NOTIMPL, 0}));
    EXPECT_TRUE(router->DistanceManager().TrafficInfo().Records().empty());
}

TEST_F(RouterCommandsTest, TrafficInformationEmptiesTheRoutersExceptionLists) {
    // Atomic because the worker counts up while the test's own thread reads.
    std::atomic<int> clears{0};
    scriptEngineRouter = [&](MockRouter& engine) {
        ON_CALL(engine, ClearExceptionLists()).WillByDefault(Invoke([&] {
            ++clears;
            return 0;
        }));
    };
    const auto [x, y] = MapPositionOf('a');
    // Any command that starts the engine would do here. It has to run first, because the mock that
    // counts is made together with the engine.
    PostCheck(x, y, 0, Folder()); // starts the engine
    Drain();
    // Starting the engine may clear the lists as well, so the check is on the increase by one and
    // not on a total.
    const int before = clears.load();
    OwnedVariant empty;
    VariantArray none(empty.Get(), 0, 0, -1, 0);
    router->Post(std::make_unique<CSetTrafficInfoCommand>(*router, clientId,
                                                          ExtBSTR(Folder().c_str()), empty.Get()),
                 nullptr);
    Drain();
    EXPECT_EQ(clears.load(), before + 1);
}

// Engine steps of the route calculation with scripted answers: each DoRouting takes the next
// answer of newRoutes (true when the list runs out) for the IsNewRoute that follows it.
class ScriptedSteps : public RouteSteps {
public:
    using RouteSteps::RouteSteps;

    bool PrepareSegmentRouting(CStationVector& /*stations*/) override { return ferryLeg; }
    void OptimizeSequence(CStationVector& /*stations*/, int16_t /*mode*/) override { ++optimised; }
    void SetStationWaypoints(const CStationVector& /*stations*/) override {}
    void DoRouting(bool takeLinks) override {
        // The record of the argument also serves as the count of routings, which IsNewRoute uses
        // as its index.
        takeLinkCalls.push_back(takeLinks);
        if (whileRouting) {
            whileRouting();
        }
    }
    bool IsNewRoute() override {
        // The index belongs to the latest routing and runs on over several commands of one test:
        // with newRoutes {true, false} the second routing is reported as a repeat. A call without
        // a routing before it would wrap the index to the largest value and answer true.
        const size_t call = takeLinkCalls.size() - 1;
        return call < newRoutes.size() ? newRoutes[call] : true;
    }
    void ListRoute(AlternativeResult& record, const CStationVector& /*stations*/) override {
        record.distance = 1000.0;
        ++listed;
    }

    // Set by the test before it posts and read by the worker, as are the other fields of this
    // kind. Changing one while a command may be running would race, so tests call Drain in
    // between.
    bool ferryLeg = false;
    std::vector<bool> newRoutes;
    std::vector<bool> takeLinkCalls;
    int32_t optimised = 0;
    int32_t listed = 0;
    // Runs inside DoRouting on the worker, and so within the command's calculation step.
    std::function<void()> whileRouting;

    std::vector<RouteMatrixCell> EngineMatrix(const std::vector<LinkPoint>& starts,
                                              const std::vector<LinkPoint>& destinations, int32_t,
                                              int32_t, bool) override {
        matrixShape = {starts.size(), destinations.size()};
        // The cells lie row by row, destinations within a start. A cell is a distance in metres
        // and a duration in tenths of a second. Cell 1, from the first start to the second
        // destination, is the pair without a route.
        std::vector<RouteMatrixCell> cells(starts.size() * destinations.size(), {1000, 25});
        if (cells.size() > 1) {
            cells[1] = {-1, -7};
        }
        return cells;
    }
    RouteMatrixCell SingleRoute(const LinkPoint&, const LinkPoint&) override {
        ++singleRoutes;
        // A code other than 0 makes the single route fail by exception. The call is counted before
        // that, so failed attempts show in singleRoutes too.
        if (singleRouteCode != 0) {
            throw KXError(singleRouteCode, "KX:R:CalcRoute()");
        }
        return {500, 1234};
    }

    SegmentRecord ReadSegment(uint64_t id, bool fromRoadEditor, uint16_t language) override {
        // Throws before anything is recorded, so the read fields keep the values of the last read
        // that succeeded.
        if (segmentCode != 0) {
            throw RtgException(segmentCode, ExtBSTR("Segment not found"));
        }
        readId = id;
        readFromRoadEditor = fromRoadEditor;
        readLanguage = language;
        return segment;
    }
    std::vector<FerryInfo> FindFerries(int32_t, int32_t, int32_t, uint16_t) override {
        return ferries;
    }
    std::map<uint64_t, int32_t> MatchSegments(TrackPoints&) override { return scores; }
    HRESULT GetSegmentIDByProviderID(int32_t, int32_t provider, int32_t& high,
                                     int32_t& low) override {
        // Invented but traceable values: the low half is the provider id plus one, so 100 comes
        // back as 101 and a test can see that its own id went through.
        high = 7;
        low = provider + 1;
        return S_OK;
    }
    void DoRoadMatching(TrackPoints& points, const CStationVector&, AlternativeResult&,
                        VARIANT&) override {
        matchedPoints = points.Count();
    }

    SegmentRecord segment;
    int32_t segmentCode = 0;
    uint64_t readId = 0;
    bool readFromRoadEditor = false;
    uint16_t readLanguage = 0;
    std::vector<FerryInfo> ferries;
    std::map<uint64_t, int32_t> scores;
    // Stays -1 until road matching runs, which tells a step that was not reached from one given no
    // points.
    int32_t matchedPoints = -1;
    std::pair<size_t, size_t> matrixShape;
    int32_t singleRoutes = 0;
    int32_t singleRouteCode = 0;
};

// Route calculations on the sample map with scripted engine steps.
class RouteCalculationTest : public RouterCommandsTest {
protected:
    RouteCalculationTest() {
        // The router becomes the owner of the steps and the raw pointer is kept for scripting. It
        // is valid until other steps are set on the router.
        auto owned = std::make_unique<ScriptedSteps>(*router);
        steps = owned.get();
        router->SetRouteSteps(std::move(owned));
        general.MapName = ExtBSTR(Folder().c_str());
    }

    // Posts a route calculation from node a to node b in the given mode.
    void PostRoute(int32_t mode, const std::u16string& parameterFile = u"") {
        // The options are read from general at the time of the call, so a test changes them before
        // posting. A change made afterwards does not reach the posted command.
        CStationVector stations;
        stations.resize(2);
        std::tie(stations[0].XCoord, stations[0].YCoord) = MapPositionOf('a');
        std::tie(stations[1].XCoord, stations[1].YCoord) = MapPositionOf('b');
        OwnedVariant stationList;
        stations.MakeVariant(&stationList.Get());
        OwnedVariant generalList;
        general.MakeVariant(generalList.Get(), generalgroup::Map | generalgroup::General);
        CSOMap sections;
        sections.Find(0).AltRoutes = 4;
        OwnedVariant sectionList;
        sections.MakeVariant(sectionList.Get());
        // The command works on the fixture's block through its address. The block ends before the
        // base fixture unregisters the client, so a test has to drain the queue before it returns.
        router->Post(std::make_unique<CRouteCalculationCommand>(
                         *router, clientId, &block, stationList.Get(), generalList.Get(),
                         sectionList.Get(), mode, nullptr, ExtBSTR(parameterFile.c_str())),
                     nullptr);
    }

    // A state that holds count routes already.
    void GiveBlockState(int32_t count) {
        // Stands in for earlier route calculations, so that a test can continue with a later
        // alternative without routing the first ones.
        auto state = std::make_shared<AlternativeRouteState>();
        state->count = count;
        block.SetState(state);
    }

    // Whether another thread gets the layer mutex at once (it gives it back).
    bool LayersFree() {
        // Asks from a new thread because the caller may be the owner: from whileRouting this runs
        // on the worker, which could get a mutex it already holds. The wait of 0 makes it a
        // question and not a block, and the join lets the answer be read.
        bool free = false;
        std::thread([&] {
            CSyncMutex& mutex = router->LayerMutex();
            free = mutex.Wait(0) != WAIT_TIMEOUT;
            if (free) {
                mutex.Release();
            }
        }).join();
        return free;
    }

    RouteResultBlock block;
    GeneralOptions general;
    ScriptedSteps* steps = nullptr;
};

TEST_F(RouteCalculationTest, OptimisationRefusesFerryLegsUnlessAParameterFileIsUsed) {
    general.OptimizeSequenceMode = 1;
    steps->ferryLeg = true;
    // Records 0 and 1 are made to look used, with real rectangles in 0, so that a reset can be
    // told from a record that was left alone.
    block.Result(0).calculated = 1;
    block.Result(0).bounds = {10, 40, 30, 20};
    block.Result(0).listBounds = {10, 40, 30, 20};
    block.Result(1).calculated = 1;
    std::u16string text;
    // The -1 says that the error belongs to no particular alternative.
    EXPECT_CALL(client, OnError(1, &block, E_INVALIDARG, -1, _, _))
        .WillOnce(Invoke([&](int32_t, RouteResultBlock*, int32_t, int32_t, const char16_t* t,
                             IUnknown*) { text = t; }));
    PostRoute(CRouteCalculationCommand::kModeRoute);
    Drain();
    EXPECT_NE(text.find(u"optimization and segment routing cannot be combined"), std::string::npos);
    // The failure came before the range was known: record 0 alone is reset, its rectangles
    // to the empty rectangle.
    EXPECT_EQ(block.Result(0).calculated, 0);
    for (const RECT& rect : {block.Result(0).bounds, block.Result(0).listBounds}) {
        // Left is the largest and right the smallest value, top the smallest and bottom the
        // largest, as top is above bottom in map units. Extending such a rectangle by a first
        // point sets all four sides to that point.
        EXPECT_EQ(rect.left, INT32_MAX);
        EXPECT_EQ(rect.top, INT32_MIN);
        EXPECT_EQ(rect.right, INT32_MIN);
        EXPECT_EQ(rect.bottom, INT32_MAX);
    }
    EXPECT_EQ(block.Result(1).calculated, 1);
    // The refusal comes before the sequence step, so the stations are not reordered on the way to
    // the error.
    EXPECT_EQ(steps->optimised, 0);

    // With an engine parameter file the stations keep their order and the ferry leg stays.
    params::ParamManager writer;
    std::ostringstream out;
    writer.WriteSections(out, std::string());
    const std::string file = scratch.Path() + "/engine.ini";
    // The stream is a temporary that closes at the end of the statement, so the file is complete
    // before the command reads it.
    std::ofstream(file) << out.str();
    // Command 1 failed and Drain's marker was 2, which makes this one 3.
    EXPECT_CALL(client, OnListed(3, &block, 0, 0, true, _));
    PostRoute(CRouteCalculationCommand::kModeRoute, std::u16string(file.begin(), file.end()));
    Drain();
    EXPECT_EQ(steps->optimised, 0);
    EXPECT_EQ(block.Result(0).calculated, 1);
    ASSERT_NE(block.State(), nullptr);
    // The block had no state before; a successful calculation gives it one that counts its single
    // route.
    EXPECT_EQ(block.State()->count, 1);
}

TEST_F(RouteCalculationTest, NextAlternativeContinuesTheBlocksState) {
    // Two routes exist already, as indexes 0 and 1, so continuing at 2 asks for the third. The two
    // 2s in the expectation are the first and last index of the range listed.
    GiveBlockState(2);
    AlternativeRouteState* state = block.State();
    general.AltRouteToContinue = 2;
    EXPECT_CALL(client, OnListed(1, &block, 2, 2, true, _));
    PostRoute(CRouteCalculationCommand::kModeNextAlternative);
    Drain();
    // One search, the search's first route: it takes the waypoints as linked.
    EXPECT_EQ(steps->takeLinkCalls, std::vector<bool>{true});
    EXPECT_EQ(block.Result(2).calculated, 1);
    EXPECT_EQ(block.Result(0).calculated, 0);
    // The state is continued and not replaced: the same object counts 3 now. Record 0 stays
    // untouched, since the range was index 2 alone.
    EXPECT_EQ(block.State(), state);
    EXPECT_EQ(state->count, 3);
}

TEST_F(RouteCalculationTest, RepeatedAlternativesEndTheRangeOrFailMinusSixteen) {
    // A repeated second alternative: the range ends with the first.
    general.AmountRoutesToCalcImmediately = 2;
    // The second routing finds a route already known. One route is enough for success, so the
    // command lists the range 0 to 0 instead of failing, and the repeat is not listed.
    steps->newRoutes = {true, false};
    EXPECT_CALL(client, OnListed(1, &block, 0, 0, true, _));
    PostRoute(CRouteCalculationCommand::kModeRoute);
    Drain();
    // Only the first routing of a search takes the waypoints as linked; the one for the next
    // alternative passes false.
    EXPECT_EQ(steps->takeLinkCalls, (std::vector<bool>{true, false}));
    EXPECT_EQ(steps->listed, 1);

    // A repeated first alternative: -16 with the index, no location, its record reset.
    general.AltRouteToContinue = 1;
    general.AmountRoutesToCalcImmediately = 1;
    // The two routings of the first command used the entries 0 and 1. The next command's first
    // routing therefore reads entry 2, which reports a repeat at once.
    steps->newRoutes = {true, true, false};
    // Marked as used so that its reset is visible. Record 0 still holds the first command's route
    // and must survive the failure.
    block.Result(1).calculated = 1;
    std::u16string text;
    EXPECT_CALL(client, OnError(3, &block, -16, 1, _, _))
        .WillOnce(Invoke([&](int32_t, RouteResultBlock*, int32_t, int32_t, const char16_t* t,
                             IUnknown*) { text = t; }));
    PostRoute(CRouteCalculationCommand::kModeNextAlternative);
    Drain();
    EXPECT_EQ(block.Result(1).calculated, 0);
    EXPECT_EQ(block.Result(0).calculated, 1);
    EXPECT_EQ(text.find(u"CRouteCalculationCommand"), std::string::npos)
        << platform::fs::Utf16ToUtf8(text);
    // Searching backwards from position 0 tests whether the text starts with ": 1": nothing stands
    // before the separator, and the alternative's index follows it.
    EXPECT_EQ(text.rfind(u": 1", 0), 0U) << platform::fs::Utf16ToUtf8(text);
}

TEST_F(RouteCalculationTest, PostsReadTheRouteOptionsObject) {
    ComPtr<CRouteOptions> options = MakeComObject<CRouteOptions>();
    const std::u16string map = Folder();
    // The caller allocates and frees the string it passes in; a property setter does not take it
    // over.
    BSTR name = SysAllocString(map.c_str());
    ASSERT_EQ(options->put_MapName(name), S_OK);
    SysFreeString(name);
    CStationVector stations;
    stations.resize(2);
    std::tie(stations[0].XCoord, stations[0].YCoord) = MapPositionOf('a');
    std::tie(stations[1].XCoord, stations[1].YCoord) = MapPositionOf('b');
    OwnedVariant list;
    stations.MakeVariant(&list.Get());
    int32_t id = 0;
    // Two posts are refused, one without a place for the id and one without options. Neither uses
    // up an id, so the accepted call below gets 1.
    EXPECT_EQ(router->CalcRoute(&block, clientId, nullptr, options.Get(), list.Get(), nullptr,
                                nullptr, u""),
              E_POINTER);
    EXPECT_EQ(router->CalcRoute(&block, clientId, &id, nullptr, list.Get(), nullptr, nullptr, u""),
              E_POINTER);
    // The command carries the object's options: it answers once, listed or failed.
    int32_t answers = 0;
    // Both outcomes count into the same number. The test is about the command being queued with
    // the object's options and answering once, not about which answer it gives.
    ON_CALL(client, OnListed(1, &block, _, _, _, _)).WillByDefault(Invoke([&](auto...) {
        ++answers;
        return 0;
    }));
    ON_CALL(client, OnError(1, &block, _, _, _, _)).WillByDefault(Invoke([&](auto...) {
        ++answers;
    }));
    EXPECT_EQ(
        router->CalcRoute(&block, clientId, &id, options.Get(), list.Get(), nullptr, nullptr, u""),
        0);
    EXPECT_EQ(id, 1);
    Drain();
    EXPECT_EQ(answers, 1);
}

TEST_F(RouteCalculationTest, LayerMutexHeldFromPrepareToFinishAndFreeDuringOnListed) {
    // Both flags start with the value that would fail the test, so a callback that does not run is
    // noticed.
    bool freeWhileRouting = true;
    bool freeInOnListed = false;
    steps->whileRouting = [&] { freeWhileRouting = LayersFree(); };
    // A thread that takes the mutex while the client handles the result keeps it through the
    // command's finish step.
    std::promise<void> taken;
    std::promise<void> letGo;
    std::thread holder;
    // The callback runs between the calculation and the finish step. It returns when the holder
    // thread owns the mutex, so the finish step starts while a stranger has it.
    EXPECT_CALL(client, OnListed(1, &block, 0, 0, true, _))
        .WillOnce(Invoke([&](int32_t, RouteResultBlock*, int32_t, int32_t, bool, IUnknown*) {
            freeInOnListed = LayersFree();
            holder = std::thread([&] {
                router->LayerMutex().Wait(INFINITE);
                taken.set_value();
                letGo.get_future().wait();
                router->LayerMutex().Release();
            });
            taken.get_future().wait();
            return 0;
        }));
    PostRoute(CRouteCalculationCommand::kModeRoute);
    std::promise<void> done;
    // The marker waits for the mutex in no step of its own: it only tells when Finish ran.
    router->Post(std::make_unique<Marker>(*router, clientId, done), nullptr);
    // That the marker runs at all shows that the finish step did not wait for the mutex, which the
    // holder still has. A step that waited would stop the test here.
    done.get_future().wait();
    EXPECT_FALSE(freeWhileRouting);
    EXPECT_TRUE(freeInOnListed);
    EXPECT_FALSE(LayersFree());
    // The mutex has to be released by the thread that took it. The holder is joined before the
    // last check, which then finds the mutex free again.
    letGo.set_value();
    holder.join();
    EXPECT_TRUE(LayersFree());
}

// The elements of a two-dimensional VT_I4 array, row by row.
std::vector<int32_t> Elements(VARIANT& value, int32_t& rows, int32_t& columns) {
    LONG upper = -1;
    // Both bounds are taken plus one as the number of elements, which holds for arrays that count
    // from 0. Dimension 1 is the rows and dimension 2 the columns.
    SafeArrayGetUBound(value.parray, 1, &upper);
    rows = upper + 1;
    SafeArrayGetUBound(value.parray, 2, &upper);
    columns = upper + 1;
    std::vector<int32_t> out;
    for (LONG i = 0; i < rows; ++i) {
        for (LONG j = 0; j < columns; ++j) {
            LONG indices[2] = {i, j};
            // The array stores plain 32-bit numbers and not variants, so an element is read
            // straight into an integer and needs no release.
            int32_t v = 0;
            SafeArrayGetElement(value.parray, indices, &v);
            out.push_back(v);
        }
    }
    return out;
}

class SetCommandsTest : public RouteCalculationTest {
protected:
    OwnedVariant StationList(const std::vector<char>& nodes) {
        CStationVector stations;
        for (char node : nodes) {
            // Each letter is a node of the sketch, which gives the position and also serves as the
            // station's description.
            tStation station;
            std::tie(station.XCoord, station.YCoord) = MapPositionOf(node);
            station.Description = ExtBSTR(std::string(1, node).c_str());
            stations.push_back(std::move(station));
        }
        OwnedVariant list;
        stations.MakeVariant(&list.Get());
        return list;
    }
    // The defaults' section alone, as the route options hand it to every command.
    static OwnedVariant SectionList() {
        CSOMap sections;
        OwnedVariant list;
        sections.MakeVariant(list.Get());
        return list;
    }
    OwnedVariant GeneralList() {
        OwnedVariant list;
        general.MakeVariant(list.Get(), generalgroup::Map | generalgroup::General);
        return list;
    }
    // An empty destination variant makes the starts serve as destinations too, so two stations
    // give a matrix of 2 by 2. The net state is null unless the road editor is part of the test.
    void PostMatrix(const VARIANT& destinations, bool fallback, IUnknown* netState = nullptr) {
        CCalcMatrixCommand::Request request;
        request.singleRouteFallback = fallback;
        router->Post(std::make_unique<CCalcMatrixCommand>(
                         *router, clientId, &block, StationList({'a', 'b'}).Get(), destinations,
                         GeneralList().Get(), SectionList().Get(), netState, request),
                     nullptr);
    }
    // The matrices the client received: distances and durations, row by row.
    void RecordMatrices() {
        // Answers any command id, but only for the fixture's block. One call adds to all three
        // lists, so their entries with the same index belong to one matrix.
        ON_CALL(client, OnMatrixCalculated(_, &block, _, _, _))
            .WillByDefault(Invoke([&](int32_t, RouteResultBlock*, VARIANT d, VARIANT t, IUnknown*) {
                int32_t rows = 0;
                int32_t columns = 0;
                distances.push_back(Elements(d, rows, columns));
                durations.push_back(Elements(t, rows, columns));
                shapes.emplace_back(rows, columns);
                return 0;
            }));
    }
    std::vector<std::vector<int32_t>> distances;
    std::vector<std::vector<int32_t>> durations;
    std::vector<std::pair<int32_t, int32_t>> shapes;
};

TEST_F(SetCommandsTest, MatrixOverTheStartsInYardsAndSeconds) {
    RecordMatrices();
    // Without the metric system distances come in yards: 1000 m divided by 0.9144 is 1093.6,
    // delivered as 1093.
    general.UseMetricSystem = false;
    PostMatrix(OwnedVariant().Get(), false);
    // A list without a station is no destination list.
    OwnedVariant none;
    // An array with no entries is not the same as an empty variant: the empty variant means the
    // starts, the empty array is a destination list that is refused.
    VariantArray::CreateArray(none.Get(), 0);
    std::u16string text;
    EXPECT_CALL(client, OnError(2, &block, E_INVALIDARG, -1, _, _))
        .WillOnce(Invoke([&](int32_t, RouteResultBlock*, int32_t, int32_t, const char16_t* t,
                             IUnknown*) { text = t; }));
    PostMatrix(none.Get(), false);
    Drain();
    ASSERT_EQ(shapes.size(), 1U);
    EXPECT_EQ(shapes[0], std::make_pair(2, 2));
    EXPECT_EQ(steps->matrixShape, std::make_pair(size_t{2}, size_t{2}));
    // 25 tenths read as 2 s; the pair without route keeps its cell.
    EXPECT_EQ(distances[0], (std::vector<int32_t>{1093, -1, 1093, 1093}));
    EXPECT_EQ(durations[0], (std::vector<int32_t>{2, -7, 2, 2}));
    // Without the fallback the pair that has no route is not tried alone. Its -1 and -7 are codes,
    // so neither the yards nor the seconds conversion touches them.
    EXPECT_EQ(steps->singleRoutes, 0);
    EXPECT_NE(text.find(u"Incorrect stations variant (destination)"), std::string::npos);
}

// A truck's matrix over the road editor's net state: the road editor is configured for the
// truck (its truck blocking code on, the car's off) before the matrix is calculated.
TEST_F(SetCommandsTest, AMatrixConfiguresTheRoadEditorForItsVehicle) {
    RecordMatrices();
    general.Lkw = true;
    const ComPtr<testing::FakeNetState> state = MakeComObject<testing::FakeNetState>();
    PostMatrix(OwnedVariant().Get(), false, static_cast<INetState*>(state.Get()));
    Drain();
    // The editor receives more calls than the two that matter. The order of these two is checked:
    // code 6, the truck's, is set first and code 5, the car's, is removed after it.
    ASSERT_GE(state->configured.size(), 4U);
    EXPECT_EQ(state->configured[0], "segment 6 0 0 0 0");
    EXPECT_EQ(state->configured[1], "no segment 5");
    EXPECT_EQ(shapes.size(), 1U);
}

TEST_F(SetCommandsTest, TheSingleRouteFallbackFillsOrMarksThePair) {
    RecordMatrices();
    general.UseMetricSystem = true;
    // Destinations are given explicitly here and equal the starts, so the matrix has the same
    // shape as one without them.
    PostMatrix(StationList({'a', 'b'}).Get(), true);
    Drain();
    // Changed after the queue is empty, since the worker reads it during the next matrix.
    steps->singleRouteCode = -3;
    PostMatrix(OwnedVariant().Get(), true);
    Drain();
    ASSERT_EQ(durations.size(), 2U);
    // The pair without a route takes the values of the single route: 500 m and 1234 tenths, which
    // come out as 123 whole seconds.
    EXPECT_EQ(distances[0], (std::vector<int32_t>{1000, 500, 1000, 1000}));
    EXPECT_EQ(durations[0], (std::vector<int32_t>{2, 123, 2, 2}));
    // The cell carries the error object's public code, which need not be the number it was made
    // from, so the expected value is derived the same way.
    const int32_t code = KXError(-3, "x").Code();
    EXPECT_EQ(distances[1][1], -1);
    EXPECT_EQ(durations[1][1], code);
    // One single route per matrix: the fallback is used for the one pair that has no route, not
    // for the whole matrix.
    EXPECT_EQ(steps->singleRoutes, 2);
}

// The default matrix step links the stations as the engine's waypoints and takes the
// facade's matrix: its whole seconds come out as seconds, a pair without route keeps -3211.
class EngineMatrixStepTest : public SetCommandsTest {
protected:
    EngineMatrixStepTest() {
        // The default steps take the place of the scripted ones, which the router owned. The
        // pointer is cleared with them, so tests on this fixture cannot script steps and observe
        // the engine's mock instead.
        router->SetRouteSteps(std::make_unique<RouteSteps>(*router));
        steps = nullptr;
        scriptEngineRouter = [this](MockRouter& engine) {
            // The typed matcher picks the overload that fills a result object.
            ON_CALL(engine, CalcMatrix(_, ::testing::An<CMatrixResult*>(), _))
                .WillByDefault(
                    Invoke([this](const CMatrixRequest* request, CMatrixResult* result, int32_t) {
                        seenStarts = request->m_Starts.size();
                        seenDestinations = request->m_Destinations.size();
                        for (const CLinkDesc& waypoint : request->m_Starts) {
                            // Becomes false for good as soon as one start waypoint arrives without
                            // a link, so the check covers the starts together.
                            linked = linked && waypoint.m_nLinkCount > 0;
                        }
                        // Pair (1, 0) is left unset after the reset on purpose: it is the pair
                        // without a route and reads as -3211 later.
                        result->Reset(2, 2, false);
                        result->SetPair(0, 0, 0, 0);
                        result->SetPair(0, 1, 700, 42);
                        result->SetPair(1, 1, 0, 0);
                        return 0;
                    }));
        };
    }
    size_t seenStarts = 0;
    size_t seenDestinations = 0;
    bool linked = true;
};

TEST_F(EngineMatrixStepTest, StationsGoToTheFacadesMatrix) {
    RecordMatrices();
    general.UseMetricSystem = true;
    PostMatrix(OwnedVariant().Get(), false);
    Drain();
    ASSERT_EQ(shapes.size(), 1U);
    EXPECT_EQ(seenStarts, 2U);
    EXPECT_EQ(seenDestinations, 2U);
    EXPECT_TRUE(linked);
    // A distance of 700 and a duration of 42 pass through unchanged. The facade gives whole
    // seconds, so there is no division by ten as with the scripted steps.
    EXPECT_EQ(distances[0], (std::vector<int32_t>{0, 700, -3211, 0}));
    EXPECT_EQ(durations[0], (std::vector<int32_t>{0, 42, -3211, 0}));
}

// The stations link with the partial-results flag as the linker's tolerance: without it a
// station far from every road fails the matrix with -18; with it the matrix comes, the pairs of
// that station marked -1.
TEST_F(EngineMatrixStepTest, AStationThatDoesNotLinkFailsTheMatrixUnlessPartialResultsAllowIt) {
    RecordMatrices();
    general.UseMetricSystem = true;
    CStationVector stations;
    stations.resize(2);
    std::tie(stations[0].XCoord, stations[0].YCoord) = MapPositionOf('a');
    // The same node moved a million grid units away, where no road is near enough to link.
    std::tie(stations[1].XCoord, stations[1].YCoord) = MapPositionOf('a', -1.0e6);
    OwnedVariant list;
    stations.MakeVariant(&list.Get());
    std::u16string text;
    EXPECT_CALL(client, OnError(1, &block, -18, -1, _, _))
        .WillOnce(Invoke([&](int32_t, RouteResultBlock*, int32_t, int32_t, const char16_t* t,
                             IUnknown*) { text = t; }));
    // The order matters: the run without partial results is command 1 and expects the error, the
    // run with them is command 2 and delivers the one matrix.
    for (const bool partial : {false, true}) {
        CCalcMatrixCommand::Request request;
        request.partialResults = partial;
        router->Post(std::make_unique<CCalcMatrixCommand>(*router, clientId, &block, list.Get(),
                                                          OwnedVariant().Get(), GeneralList().Get(),
                                                          SectionList().Get(), nullptr, request),
                     nullptr);
    }
    Drain();
    EXPECT_NE(text.find(u"one or more waypoints could not be linked"), std::string::npos);
    ASSERT_EQ(shapes.size(), 1U);
    // The engine's mock still answers 700 for the pair (0, 1), and -1 replaces it because the
    // second station has no link. The same happens to (1, 0); the zeros on the diagonal stay.
    EXPECT_EQ(distances[0], (std::vector<int32_t>{0, -1, -1, 0}));
    EXPECT_EQ(durations[0], (std::vector<int32_t>{0, -1, -1, 0}));
}

// The single-route fallback fails as the facade does: the engine's "no route found" (-3211)
// reaches the cell as its public code -9.
TEST_F(EngineMatrixStepTest, APairRoutedAloneCarriesTheEnginesCode) {
    // A copy, because the member is replaced on the next line. Calling the member from inside its
    // own replacement would recurse without end.
    const std::function<void(MockRouter&)> matrix = scriptEngineRouter;
    scriptEngineRouter = [matrix](MockRouter& engine) {
        matrix(engine);
        ON_CALL(engine, CalcRoute(_, _, _)).WillByDefault(::testing::Return(-3211));
    };
    RecordMatrices();
    general.UseMetricSystem = true;
    PostMatrix(OwnedVariant().Get(), true);
    Drain();
    ASSERT_EQ(shapes.size(), 1U);
    // The matrix leaves (1, 0) without a route, and the attempt to route it alone fails as well.
    // The distance becomes -1 and the duration carries the code; pairs that had a route are not
    // tried again.
    EXPECT_EQ(distances[0], (std::vector<int32_t>{0, 700, -1, 0}));
    EXPECT_EQ(durations[0], (std::vector<int32_t>{0, 42, -9, 0}));
}

TEST_F(SetCommandsTest, OptimizeNeedsASequencingMode) {
    std::u16string text;
    // The options name no sequencing mode yet, so the command has nothing to do with its stations
    // and says so as an error.
    EXPECT_CALL(client, OnError(1, &block, E_FAIL, -1, _, _))
        .WillOnce(Invoke([&](int32_t, RouteResultBlock*, int32_t, int32_t, const char16_t* t,
                             IUnknown*) { text = t; }));
    router->Post(std::make_unique<OptimizeCommand>(*router, clientId, &block,
                                                   StationList({'a', 'b', 'c', 'd'}).Get(),
                                                   GeneralList().Get(), SectionList().Get()),
                 nullptr);
    Drain();
    EXPECT_NE(text.find(u"There are no corresponding options set."), std::string::npos);
    EXPECT_NE(text.find(u"OptimizeCommand::Do"), std::string::npos);

    general.OptimizeSequenceMode = 1;
    // The first command was 1 and the marker 2. The same stations pass once a mode is set, and the
    // sequence step runs a single time.
    EXPECT_CALL(client, OnOptimized(3, &block, _));
    router->Post(std::make_unique<OptimizeCommand>(*router, clientId, &block,
                                                   StationList({'a', 'b', 'c', 'd'}).Get(),
                                                   GeneralList().Get(), SectionList().Get()),
                 nullptr);
    Drain();
    EXPECT_EQ(steps->optimised, 1);
}

// Extended stations (fields x stations) and parameters as a host builds them.
OwnedVariant ExtStations(int32_t n, int32_t lowerBound = 0) {
    OwnedVariant out;
    VariantArray array(out.Get(), 6, lowerBound, n, 0);
    for (int32_t b = 0; b < n; ++b) {
        // The first field is the station's id, 10 and up. 30600 is a time of day in seconds, 8:30,
        // and 119 is a duration in seconds that counts as one whole minute.
        const int32_t fields[6] = {10 + b, 100 * b, 7, 30600, 64800, 119};
        for (int32_t f = 0; f < 6; ++f) {
            VARIANT v;
            VariantInit(&v);
            v.vt = VT_I4;
            v.lVal = fields[f];
            // The lower bound moves the field dimension alone; stations count from 0 in either
            // case.
            array.SetAt(v, f + lowerBound, b);
        }
    }
    return out;
}

OwnedVariant Parameters(int32_t first, int32_t last, bool extra, int32_t count = 8) {
    OwnedVariant out;
    VariantArray array(out.Get(), count, 0, 1, 0);
    // Entries 2 and 3 say how the first and the last station are treated, entry 4 allows an extra
    // stop, and 61200 seconds is a tour end at 17:00. There are 8 values, so count must not exceed
    // 8; a smaller count makes an array that is too short.
    const int32_t values[8] = {1, 2, first, last, extra ? 1 : 0, 0, 28800, 61200};
    for (int32_t k = 0; k < count; ++k) {
        VARIANT v;
        VariantInit(&v);
        v.vt = VT_I4;
        v.lVal = values[k];
        array.SetAt(v, k, 0);
    }
    return out;
}

TEST(OptimizeExtPlanTest, ExtraStopsTimesAndRefusedArrays) {
    struct Case {
        int32_t first;
        int32_t last;
        int32_t tourFirst;
        int32_t tourLast;
        std::vector<int32_t> ids;
        int32_t firstDelivered;
        int32_t lastDelivered;
    };
    // With 1 and 5 the first station, 10, is added again at the end and positions 0 to 4 are
    // delivered. With 1 and 3 the last one, 14, is copied to the front, so delivery covers 1 to 5.
    // With 2 and 3 no stop is added although extra stops are allowed.
    for (const Case& c : {Case{1, 5, 2, 5, {10, 11, 12, 13, 14, 10}, 0, 4},
                          Case{1, 3, 2, 3, {14, 10, 11, 12, 13, 14}, 1, 5},
                          Case{2, 3, 2, 3, {10, 11, 12, 13, 14}, 0, 4}}) {
        SCOPED_TRACE(c.first * 10 + c.last);
        const OptimizeExtCommand::Plan plan = OptimizeExtCommand::MakePlan(
            ExtStations(5).Get(), Parameters(c.first, c.last, true).Get());
        EXPECT_EQ(plan.tour.first, c.tourFirst);
        EXPECT_EQ(plan.tour.last, c.tourLast);
        std::vector<int32_t> ids;
        for (const tourvy::StopRecord& stop : plan.stops) {
            ids.push_back(stop.id);
        }
        EXPECT_EQ(ids, c.ids);
        EXPECT_EQ(plan.firstDelivered, c.firstDelivered);
        EXPECT_EQ(plan.lastDelivered, c.lastDelivered);
        EXPECT_EQ(plan.tour.timeWindows, 1);
    }
    const OptimizeExtCommand::Plan plan =
        OptimizeExtCommand::MakePlan(ExtStations(2).Get(), Parameters(1, 2, false).Get());
    // 30600 seconds are 8 hours and 1800 seconds, which is 8:30. The 119 seconds of the duration
    // are cut to 1 minute, not rounded to 2.
    EXPECT_EQ(plan.stops[0].windowBegin.hours, 8);
    EXPECT_EQ(plan.stops[0].windowBegin.minutes, 30);
    EXPECT_EQ(plan.stops[0].windowBegin.dayOfMonth, 1);
    EXPECT_EQ(plan.stops[0].duration, 1);
    EXPECT_EQ(plan.tour.tourEnd.hours, 17);

    // Arrays the steps cannot read are refused, naming the array.
    const auto refusal = [](const VARIANT& stations, const VARIANT& parameters) {
        // Turns the outcome into one text of code and message. If the arrays were accepted the
        // text says so, and the comparison fails with a readable difference.
        try {
            OptimizeExtCommand::MakePlan(stations, parameters);
        } catch (const RtgException& e) {
            return std::to_string(e.Code()) + " " + ExtBSTR(e.Message()).ToNarrow();
        }
        return std::string("accepted");
    };
    const std::string invalid = std::to_string(E_INVALIDARG);
    // One array is at fault in each call: seven parameters where eight are needed, then stations
    // counted from 1, then a variant that is no array.
    EXPECT_EQ(refusal(ExtStations(2).Get(), Parameters(1, 2, false, 7).Get()),
              invalid + " the array OptParams has too few entries.");
    EXPECT_EQ(refusal(ExtStations(2, 1).Get(), Parameters(1, 2, false).Get()),
              invalid + " the array StationsExt needs to be 0-based.");
    EXPECT_EQ(refusal(OwnedVariant().Get(), Parameters(1, 2, false).Get()),
              invalid + " the array StationsExt is not an array of numbers.");
}

TEST_F(SetCommandsTest, ExtendedSequencingDeliversTheLibrarysPositions) {
    namespace fs = std::filesystem;
    // The fake library is copied into the scratch folder, which is also the folder given to the
    // sequencer. The name asked for ends in .dll and is found as the .so file.
    fs::copy_file(fs::path(fixtures::FromProgramFolder(FAKE_TOURVY_DIR)) / "full" /
                      "libtourvy13.so",
                  fs::path(scratch.Path()) / "libtourvy13.so");
    platform::dynlib::Library library(
        platform::dynlib::LoadLibraryFrom(u"tourvy13.dll", scratch.Path()));
    // The handle opened here and the sequencer load the same file and so share its state: results
    // scripted through this handle are what the command receives. The reset drops what an earlier
    // test left.
    library.Proc<void (*)()>("FakeTourvyReset")();
    // Four results for three stations, because of the copied stop. Their ids run from 13 down to
    // 10, so the order of the answer cannot be mistaken for the order of the input.
    std::vector<tourvy::StopResult> scripted(4);
    for (int32_t i = 0; i < 4; ++i) {
        scripted[static_cast<size_t>(i)].id = 13 - i;
        scripted[static_cast<size_t>(i)].serviceStart.hours = 9;
        scripted[static_cast<size_t>(i)].serviceStart.minutes = 15;
        scripted[static_cast<size_t>(i)].distance = 100 * i;
        scripted[static_cast<size_t>(i)].waiting = i;
    }
    library.Proc<void (*)(const tourvy::StopResult*, int32_t)>("FakeTourvySetResults")(
        scripted.data(), 4);
    // Straight lines: no road matrix.
    router->SetSequencer(std::make_unique<SequenceOptimizer>(scratch.Path(), nullptr));
    // First 1 and last 2 of three: the last station is copied in front.
    OwnedVariant parameters = Parameters(1, 2, true);
    {
        VariantArray array(parameters.Get());
        VARIANT v;
        VariantInit(&v);
        v.vt = VT_I4;
        v.lVal = 1;
        array.SetAt(v, 5, 0);
    }
    std::vector<std::vector<int32_t>> delivered;
    EXPECT_CALL(client, OnStationsOptimizedExt(1, &block, 0, _))
        .WillOnce(Invoke([&](int32_t, RouteResultBlock*, int32_t, VARIANT result) {
            VariantArray array(result);
            // The result has a column per stop. The four fields read are the id, the service start
            // in seconds, the distance and the waiting time in seconds.
            for (int32_t i = 0; i < array.Columns(); ++i) {
                std::vector<int32_t> column;
                for (int32_t f = 0; f < 4; ++f) {
                    column.push_back(array.GetAt(f, i).lVal);
                }
                delivered.push_back(column);
            }
        }));
    router->Post(std::make_unique<OptimizeExtCommand>(
                     *router, clientId, &block, ExtStations(3).Get(), parameters.Get(),
                     GeneralList().Get(), SectionList().Get(), false),
                 nullptr);
    // A parameter array of 7 entries fails through the command's own report.
    int32_t code = 0;
    std::u16string text;
    // A refused array is reported through this callback with the code and a text in place of the
    // result, not through the general error callback.
    EXPECT_CALL(client, OnStationsOptimizedExt(2, &block, E_INVALIDARG, _))
        .WillOnce(Invoke([&](int32_t, RouteResultBlock*, int32_t c, VARIANT result) {
            code = c;
            text = result.vt == VT_BSTR ? result.bstrVal : u"";
        }));
    router->Post(
        std::make_unique<OptimizeExtCommand>(*router, clientId, &block, ExtStations(3).Get(),
                                             Parameters(1, 3, true, 7).Get(), GeneralList().Get(),
                                             SectionList().Get(), false),
        nullptr);
    Drain();
    // The stop copied in front is left out: positions 1 to 3 of the library's four.
    using Column = std::vector<int32_t>;
    // The start at 9:15 is 9 * 3600 + 15 * 60 = 33300 seconds, and waiting minutes become seconds,
    // 1 to 60. Id 13 at position 0 is the copied stop and does not appear.
    EXPECT_EQ(delivered, (std::vector<Column>{
                             {12, 33300, 100, 60}, {11, 33300, 200, 120}, {10, 33300, 300, 180}}));
    // No distance matrix is handed to the library, since the sequencer was given none to
    // calculate.
    EXPECT_EQ(library.Proc<int32_t (*)(const char*)>("FakeTourvyCalls")("SOSetMat"), 0);
    EXPECT_EQ(code, E_INVALIDARG);
    EXPECT_NE(text.find(u"OptParams"), std::string::npos);
}

// The values fit 100 * h / (k + h), with k the cost per km and h the cost per hour divided by 36,
// held to 0 to 100. For 100 and 3600 that is 100 * 100 / 200 = 50. For 100 and -3601 the sum is
// about -0.03, the quotient is large and positive, and the factor is 100.
TEST(LookupResultTest, TimeFactorsOfCostRelations) {
    struct Case {
        int32_t perKm;
        int32_t perHour;
        double factor;
    };
    // A negative cost per hour can cancel the cost per km (the quotient is infinite, or far
    // outside a factor): the factor stays inside 0 to 100.
    for (const Case& c :
         {Case{100, 3600, 50.0}, Case{100, 0, 0.0}, Case{0, 3600, 100.0}, Case{-5, 3600, 100.0},
          Case{1, 1000000, 100.0}, Case{100, -3600, 0.0}, Case{100, -3601, 100.0},
          Case{100, -1800, 0.0}, Case{INT32_MAX, INT32_MIN, 0.0}, Case{1, INT32_MAX, 100.0}}) {
        EXPECT_EQ(CalcTimeFactorCommand::TimeFactor(c.perKm, c.perHour), c.factor)
            << c.perKm << " " << c.perHour;
    }
}

TEST(LookupResultTest, SegmentRecordFieldsAndClosureBits) {
    SegmentRecord segment;
    segment.length = 120;
    segment.text = u"Hauptstra\u00dfe";
    segment.countryCode = 49;
    // The node id is split over two columns: the low half, 9, goes to column 5 and the high half,
    // 5, to column 19.
    segment.node1 = 0x0000000500000009ULL;
    // Bits 0 and 9 are set. The ten closure bits go to columns 9 to 18 one by one, so the first
    // and the last of these columns are 1.
    segment.closures = 0x0201;
    // The access flags start at column 28, so flag 7 lands in column 35, the last of the 36.
    segment.access[7] = true;
    OwnedVariant record;
    CReadSegmentCommand::MakeRecord(segment, record.Get());
    VariantArray array(record.Get());
    ASSERT_EQ(array.Rows(), 36);
    EXPECT_EQ(array.GetAt(0, 0).lVal, 120);
    EXPECT_EQ(std::u16string(array.GetAt(3, 0).bstrVal), segment.text);
    EXPECT_EQ(array.GetAt(4, 0).lVal, 49);
    EXPECT_EQ(array.GetAt(5, 0).lVal, 9);
    EXPECT_EQ(array.GetAt(19, 0).lVal, 5);
    // Without points the polygon's cell stays empty; it does not hold an array of length zero. A
    // reader has to check the type first.
    EXPECT_EQ(array.GetAt(7, 0).vt, VT_EMPTY);
    std::vector<int32_t> bits;
    for (int32_t i = 9; i <= 18; ++i) {
        EXPECT_EQ(array.GetAt(i, 0).vt, VT_UI2);
        bits.push_back(array.GetAt(i, 0).uiVal);
    }
    EXPECT_EQ(bits, (std::vector<int32_t>{1, 0, 0, 0, 0, 0, 0, 0, 0, 1}));
    EXPECT_EQ(array.GetAt(35, 0).boolVal, VARIANT_TRUE);
    EXPECT_EQ(array.GetAt(28, 0).boolVal, VARIANT_FALSE);

    segment.polygon = {{10, 20}, {30, 40}};
    OwnedVariant withPoints;
    CReadSegmentCommand::MakeRecord(segment, withPoints.Get());
    VariantArray second(withPoints.Get());
    EXPECT_EQ(second.GetAt(7, 0).vt, VT_ARRAY | VT_I4);
}

// A ferry's length value (seconds) in whole minutes, rounded half up.
TEST(LookupResultTest, FerryLengthsInWholeMinutes) {
    // Half a minute is added before the division by 60: 29 gives 59 / 60 = 0, 30 gives 60 / 60 =
    // 1, and 90 gives 120 / 60 = 2.
    const std::array<std::pair<uint32_t, int32_t>, 6> cases{{
        {0, 0}, {29, 0}, {30, 1}, {89, 1}, {90, 2}, {0x1000000U + 90, 2}, // high byte ignored
    }};
    for (const auto& [seconds, minutes] : cases) {
        EXPECT_EQ(FerryLengthMinutes(seconds), minutes) << seconds;
    }
}

TEST(LookupResultTest, MatchedSegmentsByScoreThenId) {
    OwnedVariant result;
    // The higher score comes first and equal scores go by ascending id, so 0x100000001 stands
    // before 0x200000005. A row holds the low half of the id, the score and the high half.
    CSegmentMatchingCommand::MakeResult(
        {{0x200000005ULL, 3}, {0x100000009ULL, 7}, {0x100000001ULL, 3}}, result.Get());
    VariantArray array(result.Get());
    ASSERT_EQ(array.Rows(), 3);
    std::vector<std::tuple<uint32_t, int32_t, uint32_t>> rows;
    for (int32_t i = 0; i < 3; ++i) {
        rows.emplace_back(array.GetAt(i, 0).ulVal, array.GetAt(i, 1).lVal, array.GetAt(i, 2).ulVal);
    }
    using Row = std::tuple<uint32_t, int32_t, uint32_t>;
    EXPECT_EQ(rows, (std::vector<Row>{{9, 7, 1}, {1, 3, 1}, {5, 3, 2}}));
}

TEST(LookupResultTest, FerryIdsWithinOneTileAndAcross) {
    const UniqueGeoID a(49, 0x00100020, 3, 4, 0);
    const UniqueGeoID b(49, 0x00100020, 5, 6, 0);
    const auto same = CGetFerriesCommand::IdOf(a, b);
    // Bit 31 marks a ferry. If both ends lie in one tile, bit 15 is set as well, the high half
    // names that tile and the low half holds the four offsets 3, 4, 5 and 6.
    EXPECT_EQ(static_cast<uint32_t>(same.high), 0x80108020U);
    EXPECT_EQ(same.low, 0x03040506);
    EXPECT_EQ(same.offsets, 0x03040506);
    const UniqueGeoID c(33, 0x00110020, 5, 6, 0);
    const auto across = CGetFerriesCommand::IdOf(a, c);
    // With ends in two tiles bit 15 stays clear: the high half names the first tile and the low
    // half the second. The countries, 49 and 33, are not part of these halves.
    EXPECT_EQ(static_cast<uint32_t>(across.high), 0x80100020U);
    EXPECT_EQ(across.low, 0x00110020);
}

// A node's map position in mercator: the grid position times 4.809543, rounded to the nearest
// whole number with halves up, less 20015087. 500000 and 1500000 land exactly on a half.
TEST(LookupResultTest, FerryNodePositionsRoundHalvesUp) {
    const std::array<std::pair<int32_t, int32_t>, 5> cases{{
        {0, -20015087},
        {500000, -17610315},  // 2404771.5
        {1500000, -12800772}, // 7214314.5
        {4161786, 1202},
        {762007, -16350182},
    }};
    for (const auto& [grid, mercator] : cases) {
        // A grid position is the tile number times 254 plus the offset in the tile: 500000 is 1968
        // * 254 + 128. The remainder is below 254 and fits the 8-bit offset. The same tile and
        // offset serve for both axes, so x and y must agree.
        const auto tile = static_cast<uint32_t>(grid / 254);
        const auto offset = static_cast<uint8_t>(grid % 254);
        const auto position =
            CGetFerriesCommand::PositionOf(UniqueGeoID(0, tile << 16U | tile, offset, offset, 0));
        EXPECT_EQ(position[0], mercator) << grid;
        EXPECT_EQ(position[1], mercator) << grid;
    }
}

// A trail of n points (x, y, quality) with the given lower bound of its rows.
OwnedVariant Trail(const std::vector<std::array<int32_t, 3>>& points, int32_t lowerBound = 0) {
    OwnedVariant out;
    VariantArray array(out.Get(), static_cast<int32_t>(points.size()), lowerBound, 3, 0);
    for (size_t i = 0; i < points.size(); ++i) {
        for (int32_t f = 0; f < 3; ++f) {
            VARIANT v;
            VariantInit(&v);
            v.vt = VT_I4;
            // The third field is the point's quality, which decides in road matching whether the
            // point is used.
            v.lVal = points[i][static_cast<size_t>(f)];
            array.SetAt(v, static_cast<int32_t>(i) + lowerBound, f);
        }
    }
    return out;
}

TEST_F(SetCommandsTest, LookupsDeliverThroughTheirOwnDispatchers) {
    // The callbacks write into one list, so the order of delivery across the different kinds of
    // command is checked too.
    std::vector<std::string> heard;
    ON_CALL(client, OnSegmentRead(_, _, _))
        .WillByDefault(Invoke([&](int32_t id, int32_t r, VARIANT v) {
            heard.push_back("read " + std::to_string(id) + " " + std::to_string(r) + " " +
                            std::to_string(v.vt));
        }));
    ON_CALL(client, OnSegmentMatched(_, _)).WillByDefault(Invoke([&](int32_t id, VARIANT v) {
        heard.push_back(
            "matched " + std::to_string(id) + " " +
            (v.vt == VT_BSTR ? platform::fs::Utf16ToUtf8(v.bstrVal) : std::to_string(v.vt)));
    }));
    ON_CALL(client, OnFerriesFound(_, _, _))
        .WillByDefault(Invoke([&](int32_t id, int32_t r, VARIANT v) {
            heard.push_back("ferries " + std::to_string(id) + " " + std::to_string(r) + " " +
                            std::to_string(v.vt));
        }));
    ON_CALL(client, OnIDMapped(_, _, _, _, _, _))
        .WillByDefault(
            Invoke([&](int32_t id, int32_t r, int32_t h, int32_t l, int32_t c, int32_t p) {
                heard.push_back("mapped " + std::to_string(id) + " " + std::to_string(r) + " " +
                                std::to_string(h) + " " + std::to_string(l) + " " +
                                std::to_string(c) + " " + std::to_string(p));
            }));
    const ExtBSTR path(Folder().c_str());
    router->Post(std::make_unique<CReadSegmentCommand>(*router, clientId, path, nullptr, 1, 2, true,
                                                       uint16_t{0x0407}),
                 nullptr);
    // The read has to finish before segmentCode changes below. The marker takes id 2, so the next
    // read is heard as 3.
    Drain();
    // The host's choice of the road editor's data and its language reach the read.
    EXPECT_TRUE(steps->readFromRoadEditor);
    EXPECT_EQ(steps->readLanguage, 0x0407);
    steps->segmentCode = -9;
    router->Post(
        std::make_unique<CReadSegmentCommand>(*router, clientId, path, nullptr, 1, 2, false),
        nullptr);
    router->Post(
        std::make_unique<CSegmentMatchingCommand>(*router, clientId, path, Trail({}).Get()),
        nullptr);
    router->Post(std::make_unique<CSegmentMatchingCommand>(*router, clientId, path,
                                                           Trail({{1, 2, 5}, {3, 4, 5}}, 1).Get()),
                 nullptr);
    router->Post(std::make_unique<CGetFerriesCommand>(*router, clientId, path, 0, 0, 0, 0),
                 nullptr);
    router->Post(std::make_unique<CMapIDCommand>(*router, clientId, path, 49, 100, 0, 0), nullptr);
    router->Post(std::make_unique<CMapIDCommand>(*router, clientId, path, 0, 0, 1, 2), nullptr);
    Drain();
    ASSERT_EQ(heard.size(), 7U);
    // High half 1 and low half 2 join to 0x100000002. The later read failed before recording, so
    // this is the value of the successful one.
    EXPECT_EQ(steps->readId, 0x100000002ULL);
    EXPECT_EQ(heard[0], "read 1 0 " + std::to_string(VT_ARRAY | VT_VARIANT));
    // A failed read delivers its code with an empty variant, whose type is 0.
    EXPECT_EQ(heard[1], "read 3 -9 0");
    EXPECT_NE(heard[2].find("matched 4 "), std::string::npos);
    // Segment matching has no result argument, so a failure arrives as text in the place of the
    // result.
    EXPECT_NE(heard[2].find("no matchpoints"), std::string::npos) << heard[2];
    EXPECT_NE(heard[3].find("trail-variant needs to be 0-based"), std::string::npos) << heard[3];
    // No ferry found is answered with 1 and an empty variant, not with an error code.
    EXPECT_EQ(heard[4], "ferries 6 1 0");
    EXPECT_EQ(heard[5], "mapped 7 0 7 101 49 100");
    // A segment id whose country the map does not hold is refused, delivered as the result.
    EXPECT_EQ(heard[6], "mapped 8 " + std::to_string(E_INVALIDARG) + " 1 2 0 0");
}

TEST_F(SetCommandsTest, LookupPostsQueueTheirCommands) {
    int32_t id = 0;
    // Both calls are refused for the missing id pointer and queue nothing, so the ferry search
    // below is command 1.
    EXPECT_EQ(router->ReadSegment(Folder(), clientId, nullptr, 0, 1, nullptr, false), E_POINTER);
    EXPECT_EQ(router->MatchSegment(Folder(), clientId, nullptr, Trail({}).Get()), E_POINTER);
    EXPECT_CALL(client, OnFerriesFound(_, 1, _));
    // The scripted lookup answers 7 as the high half and 42 + 1 as the low one; country and
    // provider id come back as they were passed.
    EXPECT_CALL(client, OnIDMapped(_, S_OK, 7, 43, 49, 42));
    EXPECT_GE(router->GetFerries(Folder(), clientId, &id, 1, 2, 0, 0), 0);
    EXPECT_EQ(id, 1);
    EXPECT_GE(router->GetSegmentIDByProviderID(Folder(), clientId, &id, 49, 42), 0);
    EXPECT_EQ(id, 2);
    Drain();
}

// A command handed no section options fails with "No default-options" instead of running on
// the section options an earlier command (perhaps another client's) left behind.
TEST_F(SetCommandsTest, ACommandWithoutSectionOptionsFails) {
    RecordMatrices();
    // A first matrix that succeeds, so that its section options are there to be picked up by
    // mistake when the second command brings none.
    PostMatrix(OwnedVariant().Get(), false);
    std::u16string text;
    EXPECT_CALL(client, OnError(2, &block, E_INVALIDARG, _, _, _))
        .WillOnce(Invoke([&](int32_t, RouteResultBlock*, int32_t, int32_t, const char16_t* t,
                             IUnknown*) { text = t; }));
    router->Post(std::make_unique<CCalcMatrixCommand>(
                     *router, clientId, &block, StationList({'a', 'b'}).Get(), OwnedVariant().Get(),
                     GeneralList().Get(), OwnedVariant().Get(), nullptr,
                     CCalcMatrixCommand::Request{}),
                 nullptr);
    Drain();
    // Only the first command delivered a matrix; the second ended in the error.
    EXPECT_EQ(shapes.size(), 1U);
    EXPECT_NE(text.find(u"No default-options"), std::u16string::npos)
        << ExtBSTR(text.c_str()).ToNarrow();
}

TEST_F(SetCommandsTest, RoadMatchingNeedsPointsOfGoodQuality) {
    std::u16string text;
    EXPECT_CALL(client, OnError(1, &block, -80, -1, _, _))
        .WillOnce(Invoke([&](int32_t, RouteResultBlock*, int32_t, int32_t, const char16_t* t,
                             IUnknown*) { text = t; }));
    EXPECT_CALL(client, OnListed(2, &block, 0, 0, true, _));
    // The first pass is command 1 and fails, since quality 2 is not good enough for any of its
    // points. The second is command 2, whose two points of quality 5 suffice.
    for (const int32_t quality : {2, 5}) {
        router->Post(
            std::make_unique<CRoadMatchingCommand>(
                *router, clientId, &block, StationList({'a', 'b'}).Get(), GeneralList().Get(),
                SectionList().Get(),
                Trail({{1000, 2000, quality}, {5000, 2000, 1}, {9000, 2000, quality}}).Get(), 0, 0),
            nullptr);
    }
    Drain();
    EXPECT_NE(text.find(u"no match point with good quality."), std::string::npos);
    // The point of quality 1 in the middle is dropped before matching, so two of the three points
    // reach the step.
    EXPECT_EQ(steps->matchedPoints, 2);
    EXPECT_EQ(block.Result(0).calculated, 1);
    ASSERT_NE(block.State(), nullptr);
    // A matched trail is stored like a calculated route: record 0 is filled and the state counts
    // one route.
    EXPECT_EQ(block.State()->count, 1);
}

} // namespace
} // namespace rtg
