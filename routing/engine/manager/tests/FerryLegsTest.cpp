// Ferry legs of a route, the ferry and segment reads of the facade on the sample map, the route
// distance over a segment list and the polyline of a segment record built from its pieces.

#include "common/variant/VariantArray.h"
#include "kernel/geoaccess/access/DataAccessManager.h"
#include "kernel/geoaccess/access/DataAccessManagerHolder.h"
#include "kernel/network/RoadEditorAccess.h"
#include "kernel/network/SegmentAttribute.h"
#include "routing/base/RtgException.h"
#include "routing/engine/MercatorToBriskUnits.h"
#include "routing/engine/layers/LayerAccess.h"
#include "routing/engine/manager/DistanceManager.h"
#include "testing/ScratchFolder.h"
#include "testing/builders/MapFixtureBuilder.h"
#include "testing/builders/SampleMap.h"
#include "testing/doubles/FakeEngine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace rtg {
namespace {

using testing::MockRouteLister;
using testing::MockRouter;
using ::testing::NiceMock;

// Each call of a factory builds a fresh mock, so the manager runs its own logic without a real
// router or lister. NiceMock keeps calls without an expectation silent, so a test need not script
// the engine. The lambdas capture nothing and may be kept for as long as the manager likes.
EngineFactories FakeEngine() {
    return EngineFactories{[] { return std::make_unique<NiceMock<MockRouter>>(); },
                           [] { return std::make_unique<NiceMock<MockRouteLister>>(); }};
}

// A node position in map units.
std::array<int32_t, 2> MapUnits(const UniqueGeoID& node) {
    int32_t gx = 0;
    int32_t gy = 0;
    // GetXY writes whole numbers, while the conversion works in place on doubles, hence the second
    // pair of variables. The tests compare the result for exact equality, so it must be rounded to
    // the nearest unit, not cut off.
    node.GetXY(gx, gy);
    double x = gx;
    double y = gy;
    BriskUnitsToMercator(x, y);
    return {static_cast<int32_t>(std::lround(x)), static_cast<int32_t>(std::lround(y))};
}

// A segment of 0 means that the station names none; a leg ending at such a station causes no ferry
// read.
tStation StationAt(int32_t x, int32_t y, uint64_t segment = 0) {
    tStation station;
    station.XCoord = x;
    station.YCoord = y;
    station.SegmentID = segment;
    return station;
}

// A scripted ferry between two nodes of tile (100, 100), with the closure bits and blocking
// byte the case asks for; counts its reads.
struct ScriptedFerry {
    // The tile number holds the x part in its high 16 bits and the y part in its low 16 bits, so
    // 100 << 16 | 101 is the tile one y step further. The ends also differ in level, 49 and 45.
    UniqueGeoID from{49, 100U << 16U | 100U, 10, 20, 0};
    UniqueGeoID to{45, 100U << 16U | 101U, 30, 40, 0};
    uint16_t closures = 0;
    uint8_t blocked = 0;
    bool readable = true;
    int reads = 0;

    // The callbacks capture this and read the fields when they are called, so a case may still
    // change closures, blocked or readable after Source(). The ferry must outlive the returned
    // source and stay at its address.
    CDistanceManager::FerryLegSource Source() {
        CDistanceManager::FerryLegSource source;
        source.nodes = [this](uint64_t, UniqueGeoID& first, UniqueGeoID& second) {
            // Counted even when the read is scripted to fail; the ferry callback below does not
            // count.
            ++reads;
            first = from;
            second = to;
            return readable;
        };
        // Ignores which nodes are asked for and sets just the two fields that decide about
        // blocking; the rest of the record stays as the caller passed it.
        source.ferry = [this](const UniqueGeoID&, const UniqueGeoID&, SegmentRecord& out) {
            out.closures = closures;
            out.ferryBlocked = blocked;
        };
        return source;
    }
};

class FerryLegsTest : public ::testing::Test {
protected:
    // Start, ferry terminal station (naming the ferry) and destination; the start lies dx1 map
    // units east of the ferry's first node and the terminal dx2 east of its second.
    CStationVector Stations(int32_t dx1, int32_t dx2) const {
        // Both stations are shifted along x only, so dx1 and dx2 are the whole distances from the
        // ferry's ends.
        const auto a = MapUnits(ferry.from);
        const auto b = MapUnits(ferry.to);
        CStationVector stations;
        stations.push_back(StationAt(a[0] + dx1, a[1]));
        // The segment stands on the station where the leg ends. Its top bit marks a ferry id, as
        // in the ids that GermanTeleporter puts together.
        stations.push_back(StationAt(b[0] + dx2, b[1], 0x8000000000000001ULL));
        return stations;
    }

    // The exception of PrepareSegmentRouting, or none.
    std::optional<RtgException> Failure(CStationVector& stations) {
        // The manager gets a pointer to this local, which lives until the call has returned. The
        // stations are passed by reference, so a successful call moves the caller's own stations.
        const CDistanceManager::FerryLegSource source = ferry.Source();
        try {
            manager.PrepareSegmentRouting(stations, &source);
        } catch (const RtgException& error) {
            return error;
        }
        return std::nullopt;
    }

    ScriptedFerry ferry;
    CDistanceManager manager{FakeEngine()};
};

TEST_F(FerryLegsTest, OneStationOrNoSegmentReadsNothing) {
    const CDistanceManager::FerryLegSource source = ferry.Source();
    CStationVector one;
    one.push_back(StationAt(0, 0, 5)); // a segment on the first station is ignored
    EXPECT_FALSE(manager.PrepareSegmentRouting(one, &source));
    CStationVector plain;
    // A leg takes its segment from the station at its end. The 5 stands on the start, and the
    // station at 10 names nothing, so there is no leg to prepare and the result is false.
    plain.push_back(StationAt(0, 0, 5));
    plain.push_back(StationAt(10, 0));
    EXPECT_FALSE(manager.PrepareSegmentRouting(plain, &source));
    EXPECT_EQ(ferry.reads, 0);
}

TEST_F(FerryLegsTest, StationsMoveOntoTheFerrysNodesWithLinkHints) {
    // 15 units to either side is the farthest distance that StationsMustLieNearTheFerrysEnds
    // accepts, so the exact node positions below prove that the stations were moved.
    CStationVector stations = Stations(15, -15);
    const CDistanceManager::FerryLegSource source = ferry.Source();
    ASSERT_TRUE(manager.PrepareSegmentRouting(stations, &source));
    EXPECT_EQ((std::array<int32_t, 2>{stations[0].XCoord, stations[0].YCoord}),
              MapUnits(ferry.from));
    EXPECT_EQ((std::array<int32_t, 2>{stations[1].XCoord, stations[1].YCoord}), MapUnits(ferry.to));
    // Asserted rather than expected because the hints are dereferenced right after.
    ASSERT_TRUE(stations[0].LinkHint && stations[1].LinkHint);
    EXPECT_EQ(stations[0].LinkHint->useNode, 1);
    EXPECT_EQ(stations[0].LinkHint->node, ferry.from);
    // 0 marks the node where the ferry is boarded, 1 the node where it is left.
    EXPECT_EQ(stations[0].LinkHint->endOfFerry, 0);
    EXPECT_EQ(stations[1].LinkHint->useNode, 1);
    EXPECT_EQ(stations[1].LinkHint->node, ferry.to);
    EXPECT_EQ(stations[1].LinkHint->endOfFerry, 1);
}

// The limit is 15 units, and one near end is enough: 16 and 15 pass, as do 15 and -16, while 16
// and 16 fail. The pair -16 and -16 fails too, so the distance counts without its sign. The
// deviation flag lifts the check.
TEST_F(FerryLegsTest, StationsMustLieNearTheFerrysEnds) {
    struct Case {
        int32_t dx1, dx2;
        bool deviantAllowed;
        bool passes;
    };
    for (const Case& c :
         {Case{15, 15, false, true}, Case{16, 16, false, false}, Case{16, 16, true, true},
          Case{16, 15, false, true}, Case{15, -16, false, true}, Case{-16, -16, false, false}}) {
        CStationVector stations = Stations(c.dx1, c.dx2);
        // The flag belongs to the station that names the ferry, the end of the leg, not to the
        // start.
        stations[1].AllowDeviantFerryCoordinates = c.deviantAllowed;
        const std::optional<RtgException> failure = Failure(stations);
        EXPECT_EQ(!failure.has_value(), c.passes) << c.dx1 << " " << c.dx2;
        if (failure) {
            EXPECT_EQ(failure->Code(), E_FAIL);
            EXPECT_EQ(std::u16string(failure->Message().Get()),
                      u"Ferry doesn't match stations in segment-routing");
            EXPECT_EQ(failure->Section(), 1);
        }
    }
}

// Bit 2 of the closures stops the truck only, bit 1 stops neither vehicle, and bit 0 stops the
// car. The separate blocking byte stops both, even with no closure bit set.
TEST_F(FerryLegsTest, BlockedFerriesFailForTheVehicleTheyAreClosedTo) {
    struct Case {
        uint16_t closures;
        uint8_t blocked;
        bool truck;
        bool passes;
    };
    for (const Case& c :
         {Case{1U << 2U, 0, true, false}, Case{1U << 2U, 0, false, true},
          Case{1U << 1U, 0, true, true}, Case{1U << 1U, 0, false, true},
          Case{1U << 0U, 0, false, false}, Case{0, 1, true, false}, Case{0, 1, false, false}}) {
        ferry.closures = c.closures;
        ferry.blocked = c.blocked;
        // The manager is shared by the cases of the loop, so the vehicle has to be set anew for
        // each one. The stations are rebuilt as well, because a passing case changes them.
        manager.General().Lkw = c.truck;
        CStationVector stations = Stations(0, 0);
        const std::optional<RtgException> failure = Failure(stations);
        EXPECT_EQ(!failure.has_value(), c.passes) << c.closures << " " << c.truck;
        if (failure) {
            EXPECT_EQ(failure->Code(), -9);
            EXPECT_EQ(std::u16string(failure->Message().Get()), u"desired ferry is blocked");
            EXPECT_EQ(failure->Section(), 1);
        }
    }
}

// The section in the exception is the index of the station at which the leg ends. With the first
// leg's segment cleared, the failing read belongs to station 2, so a section of 1 would mean that
// the wrong leg was reported.
TEST_F(FerryLegsTest, AnUnreadableSegmentFailsWithItsSection) {
    ferry.readable = false;
    CStationVector stations = Stations(0, 0);
    stations.push_back(StationAt(0, 0));
    stations[2] = StationAt(1, 1, 7);
    stations[1].SegmentID = 0; // only the second leg names a ferry
    const std::optional<RtgException> failure = Failure(stations);
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->Code(), E_FAIL);
    EXPECT_EQ(std::u16string(failure->Message().Get()),
              u"Error reading segment for segment-routing");
    EXPECT_EQ(failure->Section(), 2);
}

// The polyline of a segment record from its pieces in the network tiles.
TEST(SegmentRecordTest, PiecesJoinWithoutRepeatingTheSharedPoint) {
    constexpr uint32_t tile = 100U << 16U | 200U;
    const auto map = [](int32_t x, int32_t y) {
        // A tile is 254 units wide, and a point is its offset from the tile's corner. For (10, 0)
        // in this tile that is x = 100 * 254 + 10 = 25410 and y = 200 * 254 = 50800 before the
        // conversion.
        double mx = (tile >> 16U) * 254.0 + x;
        double my = (tile & 0xFFFFU) * 254.0 + y;
        BriskUnitsToMercator(mx, my);
        return std::array<int32_t, 2>{static_cast<int32_t>(std::lround(mx)),
                                      static_cast<int32_t>(std::lround(my))};
    };
    // The last argument is the node number: 1 for the first point of a piece and 2 for its last,
    // as passed to AddPiece below. The expected keys thus tell which end of which piece became the
    // record's end.
    const auto key = [](uint8_t x, uint8_t y, uint8_t n) {
        return GeoIdKey(UniqueGeoID(49, tile, x, y, n));
    };
    using Points = std::vector<std::array<int32_t, 2>>;
    struct Case {
        const char* name;
        Points first, second;
        int32_t mode;
        Points polyline;
        uint64_t node1, node2;
    };
    // In mode 2 the first piece stays as it is. A second piece that starts at its end is appended
    // without that point; otherwise it is taken backwards, so node2 becomes its start, number 1.
    // Mode 1 may also turn the first piece. In the last case nothing meets at (0, 0), so the
    // second piece is reversed to (20, 5), (10, 0), loses its leading point and adds only (10, 0).
    const Case cases[] = {
        {"forward",
         {{0, 0}, {10, 0}},
         {{10, 0}, {20, 5}, {30, 5}},
         2,
         {map(0, 0), map(10, 0), map(20, 5), map(30, 5)},
         key(0, 0, 1),
         key(30, 5, 2)},
        {"backward",
         {{0, 0}, {10, 0}},
         {{30, 5}, {20, 5}, {10, 0}},
         2,
         {map(0, 0), map(10, 0), map(20, 5), map(30, 5)},
         key(0, 0, 1),
         key(30, 5, 1)},
        {"turned round",
         {{10, 0}, {0, 0}},
         {{10, 0}, {20, 5}},
         1,
         {map(0, 0), map(10, 0), map(20, 5)},
         key(0, 0, 2),
         key(20, 5, 2)},
        {"not turned in mode 2",
         {{10, 0}, {0, 0}},
         {{10, 0}, {20, 5}},
         2,
         {map(10, 0), map(0, 0), map(10, 0)},
         key(10, 0, 1),
         key(10, 0, 1)},
    };
    for (const Case& c : cases) {
        SegmentRecord record;
        record.length = 77;
        record.AddPiece(c.first, SegmentRecord::jmFirst, tile, 49, 1, 2);
        // Checked before the second piece is added, since joining in mode 1 can turn the first
        // piece and so replace node1.
        EXPECT_EQ(record.node1, key(static_cast<uint8_t>(c.first.front()[0]),
                                    static_cast<uint8_t>(c.first.front()[1]), 1))
            << c.name;
        record.AddPiece(c.second, c.mode, tile, 49, 1, 2);
        EXPECT_EQ(record.polygon, c.polyline) << c.name;
        EXPECT_EQ(record.node1, c.node1) << c.name;
        EXPECT_EQ(record.node2, c.node2) << c.name;
        // Joining builds points and end nodes only; the stored length is not recomputed.
        EXPECT_EQ(record.length, 77) << c.name;
    }
}

TEST(SegmentRecordTest, NodeKeyLayout) {
    // From the top: 32 bits of tile, 4 bits of node number, 12 bits of level, 8 bits each of x and
    // y. Level 49 is 0x031, so number 3 and level 49 give 3031, followed by 07 and 09.
    EXPECT_EQ(GeoIdKey(UniqueGeoID(49, 0x00640065U, 7, 9, 3)), 0x0064006530310709ULL);
    // Level 5000 does not fit into 12 bits and is limited to 0xFFF; cutting off the upper bits
    // would give 0x388. After the shift, tile 1, number 0xE and 0xFFF remain.
    EXPECT_EQ(GeoIdKey(UniqueGeoID(5000, 1, 0, 0, 14)) >> 16U, 0x1EFFFULL);
    // The numbers 254 and 255 share the 4-bit field with the small ones and still stay distinct
    // from each other, as 14 and 15.
    EXPECT_EQ(GeoIdKey(UniqueGeoID(49, 1, 0, 0, 254)) >> 28U & 0xFU, 14U);
    EXPECT_EQ(GeoIdKey(UniqueGeoID(49, 1, 0, 0, 255)) >> 28U & 0xFU, 15U);
}

// The facade's ferry and segment reads on the sample map.
class SampleMapFerryTest : public ::testing::Test {
protected:
    // The order matters: the map is written first, then the ferry files are taken away if asked,
    // and only then does the engine start on the folder. The engine therefore never sees ferry
    // files that the test wants absent.
    explicit SampleMapFerryTest(bool ferryFiles = true) : manager(FakeEngine()) {
        const std::string folder = scratch.Path() + "/map";
        std::filesystem::create_directories(folder);
        built =
            mapfixture::BuildSampleMap(folder + "/", *RoutingDataAccess().Get()->GetFileCache());
        if (!ferryFiles) {
            for (int level = 1; level <= 5; ++level) {
                std::filesystem::remove(folder + "/f_smp.lv" + std::to_string(level));
            }
        }
        manager.StartEngine(std::u16string(folder.begin(), folder.end()));
    }

    // The first teleporter of a German tile, as its id.
    std::optional<uint64_t> GermanTeleporter() {
        // Tries only index 0 of each tile. A result other than 0 from GetTeleporterEnds means no
        // ferry there, and the search goes on; without a hit the callers get no id and stop at
        // their assertion.
        for (const mapfixture::BuiltCountry& country : built.countries) {
            if (country.code != 49) {
                continue;
            }
            for (const uint32_t tile : country.tiles) {
                UniqueGeoID a;
                UniqueGeoID b;
                if (manager.Facade()->LinkInfo().GetTeleporterEnds(CUniqueID(49, tile, 0), a, b) !=
                    0) {
                    continue;
                }
                // The id the ferry search hands out.
                uint64_t high = uint64_t{a.tileNumber} | 0x80000000ULL;
                // With ends in different tiles the halves are the two tile numbers, the first with
                // the top bit set. Tiles 0x00640064 and 0x00640065 would give 0x8064006400640065.
                uint64_t low = b.tileNumber;
                // Within one tile the second number would say nothing new. Bit 15 of the high half
                // marks this form, and the low half holds the four offsets instead: (10, 20) and
                // (30, 40) give 0x0A141E28.
                if (a.tileNumber == b.tileNumber) {
                    high |= 0x8000U;
                    low = uint64_t{a.offset.x} << 24U | uint64_t{a.offset.y} << 16U |
                          uint64_t{b.offset.x} << 8U | b.offset.y;
                }
                return high << 32U | low;
            }
        }
        return std::nullopt;
    }

    // Declared before the manager and so destroyed after it: the map folder outlives the engine
    // that reads from it.
    ScratchFolder scratch{"ferrylegs"};
    mapfixture::BuiltMap built;
    CDistanceManager manager;
};

TEST_F(SampleMapFerryTest, TheFerryBetweenTheCountriesReadsAsCountry99) {
    const std::optional<uint64_t> id = GermanTeleporter();
    ASSERT_TRUE(id.has_value());
    UniqueGeoID a;
    UniqueGeoID b;
    ASSERT_TRUE(manager.Facade()->ReadSegmentNodes(*id, a, b));
    // The border's ferry: its two ends in the two countries.
    EXPECT_NE(a.level, b.level);
    SegmentRecord ferry;
    // A leftover text shows that GetFerry replaces the field rather than keeping or extending it.
    ferry.text = u"old";
    manager.Facade()->GetFerry(a, b, ferry);
    EXPECT_EQ(ferry.countryCode, 99);
    EXPECT_EQ(ferry.segmentType, 7);
    EXPECT_EQ(ferry.roadType, 12);
    EXPECT_EQ(ferry.networkClass, 255);
    EXPECT_EQ(ferry.speedClass, 255);
    // The old text is replaced by the ferry's name: the name of its line at the first end.
    EXPECT_EQ(ferry.text, u"Fehmarnbelt");
    EXPECT_EQ(ferry.node1, GeoIdKey(a));
    EXPECT_EQ(ferry.node2, GeoIdKey(b));
    // The polyline follows the ferry's course in the map's ferry files: from one end over the
    // bend to the other.
    ASSERT_GE(ferry.polygon.size(), 3U);
    EXPECT_EQ(ferry.polygon.front(), MapUnits(a));
    EXPECT_EQ(ferry.polygon.back(), MapUnits(b));
    // Two nodes without a ferry between them fail at the engine call.
    try {
        // The same node as both ends can never be a ferry. The location in the exception names the
        // engine call that failed, which tells this failure from one in a later step.
        manager.Facade()->GetFerry(a, a, ferry);
        FAIL() << "no failure";
    } catch (const RtgException& error) {
        EXPECT_EQ(std::u16string(error.Location().Get()), u"GetTeleporter()");
    }
}

// The sample map without its ferry files: the ferry's polyline is its two ends.
class SampleMapWithoutFerryFiles : public SampleMapFerryTest {
protected:
    // The flag has to go through the base constructor, because that is where the engine is
    // started.
    SampleMapWithoutFerryFiles() : SampleMapFerryTest(false) {}
};

TEST_F(SampleMapWithoutFerryFiles, FerryIsAStraightLine) {
    const std::optional<uint64_t> id = GermanTeleporter();
    ASSERT_TRUE(id.has_value());
    UniqueGeoID a;
    UniqueGeoID b;
    ASSERT_TRUE(manager.Facade()->ReadSegmentNodes(*id, a, b));
    SegmentRecord ferry;
    manager.Facade()->GetFerry(a, b, ferry);
    EXPECT_EQ(ferry.polygon, (std::vector<std::array<int32_t, 2>>{MapUnits(a), MapUnits(b)}));
}

TEST_F(SampleMapFerryTest, SegmentsAndFerriesReadByTheirIds) {
    // Looks at the country code instead of relying on the order in which the map builder lists the
    // countries.
    const mapfixture::BuiltCountry& germany =
        built.countries[0].code == 49 ? built.countries[0] : built.countries[1];
    std::vector<SegmentRecord> hauptstrasse;
    for (const uint32_t tile : germany.tiles) {
        for (uint16_t index = 0; index < 200; ++index) {
            SegmentRecord record;
            try {
                // A segment id holds the country in the top 16 bits, the tile in the next 32 and
                // the link index in the low 16. Country 49, tile 0x00640064 and index 3 give
                // 0x0031006400640003.
                manager.Facade()->ReadSegment(49ULL << 48U | uint64_t{tile} << 16U | index, record);
            } catch (const RtgException&) {
                break; // past the tile's last link
            }
            if (record.text == u"Hauptstraße") {
                hauptstrasse.push_back(std::move(record));
            }
        }
    }
    ASSERT_FALSE(hauptstrasse.empty());
    for (const SegmentRecord& record : hauptstrasse) {
        EXPECT_EQ(record.countryCode, 49);
        EXPECT_GT(record.length, 0);
        EXPECT_GE(record.polygon.size(), 2U);
        EXPECT_NE(record.node1, record.node2);
    }

    const std::optional<uint64_t> ferryId = GermanTeleporter();
    ASSERT_TRUE(ferryId.has_value());
    SegmentRecord ferry;
    manager.Facade()->ReadSegment(*ferryId, ferry);
    EXPECT_EQ(ferry.segmentType, 7);
    EXPECT_EQ(ferry.countryCode, 99);

    // Turns the outcome into a value: code and message of the exception, or S_OK with an empty
    // text when the read succeeds.
    const auto failure = [&](uint64_t id) {
        SegmentRecord record;
        try {
            manager.Facade()->ReadSegment(id, record);
        } catch (const RtgException& error) {
            return std::pair<HRESULT, std::u16string>(error.Code(), error.Message().Get());
        }
        return std::pair<HRESULT, std::u16string>(S_OK, u"");
    };
    EXPECT_EQ(failure(77ULL << 48U),
              (std::pair<HRESULT, std::u16string>(-9, u"Segment not found")));
    // Changes bits of the low half only. The top bit stays set, so the id is still read as a
    // ferry, and the message differs from that of a missing road segment.
    EXPECT_EQ(failure(*ferryId ^ 0x0F0F0F0FULL).second, u"Ferry not found");
}

TEST_F(SampleMapFerryTest, FerriesNearAPoint) {
    const std::optional<uint64_t> ferryId = GermanTeleporter();
    ASSERT_TRUE(ferryId.has_value());
    UniqueGeoID a;
    UniqueGeoID b;
    ASSERT_TRUE(manager.Facade()->ReadSegmentNodes(*ferryId, a, b));
    const std::array<int32_t, 2> at = MapUnits(a);
    const auto starts = [&](const std::vector<EngineFacade::FerryEnds>& list) {
        std::vector<UniqueGeoID> out;
        for (const EngineFacade::FerryEnds& ends : list) {
            out.push_back(ends.from);
        }
        return out;
    };
    // Radius 0: every ferry of the tile and its neighbours, the German one among them.
    const std::vector<UniqueGeoID> all = starts(manager.Facade()->FindFerries(at[0], at[1], 0));
    EXPECT_NE(std::find(all.begin(), all.end(), a), all.end());
    // A radius: only the ferries from the nearest ferry node.
    const std::vector<UniqueGeoID> near =
        starts(manager.Facade()->FindFerries(at[0] + 3, at[1], 50));
    ASSERT_FALSE(near.empty());
    // One node may have several ferries, so the list may be longer than one; what must agree is
    // the start.
    for (const UniqueGeoID& start : near) {
        EXPECT_EQ(start, near.front());
    }
    // Far from every ferry within a small radius: none.
    EXPECT_TRUE(manager.Facade()->FindFerries(at[0] + 100000, at[1], 10).empty());
}

TEST_F(SampleMapFerryTest, RouteDistanceSumsTheSegmentsStoredLengths) {
    const mapfixture::BuiltCountry& germany =
        built.countries[0].code == 49 ? built.countries[0] : built.countries[1];
    const uint32_t tile = germany.nodes.front().tile;
    // Index 0, the first link of the tile.
    const uint64_t first = 49ULL << 48U | uint64_t{tile} << 16U;
    int32_t one = -1;
    int32_t two = -1;
    ASSERT_TRUE(manager.CalcRouteDistance({first}, one));
    // The same segment twice counts twice; the list is summed as given, without dropping
    // duplicates.
    ASSERT_TRUE(manager.CalcRouteDistance({first, first}, two));
    EXPECT_GT(one, 0);
    EXPECT_EQ(two, 2 * one);
    // An empty list or a segment the network lacks measures nothing.
    int32_t untouched = -5;
    EXPECT_FALSE(manager.CalcRouteDistance({}, untouched));
    // Adding 5000 to index 0 stays within the low 16 bits, so country and tile remain valid and
    // only the link is missing. The next call uses a country that the map lacks.
    EXPECT_FALSE(manager.CalcRouteDistance({first + 5000}, untouched));
    EXPECT_FALSE(manager.CalcRouteDistance({77ULL << 48U}, untouched));
    // On failure the output is left alone, so the caller's -5 survives all three calls.
    EXPECT_EQ(untouched, -5);
    // The callbacks are on again afterwards.
    EXPECT_TRUE(manager.CallbacksOn());
}

// The road-editor layer of one segment: its values per code, switched on in the vehicle table.
class OneSegmentLayers final : public LayerAccess {
public:
    OneSegmentLayers(uint32_t tile, uint16_t index) : m_tile(tile), m_index(index) {
        AttributeValueTable table;
        // The codes that the layer itself supplies for a segment. Code 300 is not among them, as
        // it comes from the road editor; ferries get code 5 alone.
        for (const int32_t code : {5, 7, 8, 48, 254}) {
            table.segments.at(static_cast<size_t>(code)).active = true;
        }
        table.ferries.at(5).active = true;
        SetAttributeValues(table);
    }
    // The pointers serve as tokens: null means that nothing is held, and the marker's address
    // means a hit. It is handed on from country to tile, table and element, and this class never
    // reads the byte behind it.
    const uint8_t* GetCountry(uint16_t country) override {
        return country == 49 ? &m_marker : nullptr;
    }
    const uint8_t* GetTile(const uint8_t* /*country*/, uint32_t tile) override {
        return tile == m_tile ? &m_marker : nullptr;
    }
    const uint8_t* GetSegmentTable(const uint8_t* tile) override { return tile; }
    const uint8_t* GetSegmentElement(const uint8_t* table, uint16_t index) override {
        return index == m_index ? table : nullptr;
    }
    // The list is ignored because there is only one segment. The two outputs are the values for
    // the first and the second direction.
    bool FindDirectionalValue(const uint8_t* /*list*/, int32_t code, int16_t& first,
                              int16_t& second) override {
        const auto found = values.find(code);
        if (found == values.end()) {
            return false;
        }
        first = found->second[0];
        second = found->second[1];
        return true;
    }

    // The ferry connection's list: its table's code 5 (closed for cars).
    const uint8_t* GetFerryAttributes(const ElementKey& key) override {
        // A marker of its own lets FindValue tell the ferry's list from the segment's.
        return key == ferry ? &m_ferryMarker : nullptr;
    }
    bool FindValue(const uint8_t* list, int32_t code, int16_t& value) override {
        if (list != &m_ferryMarker || code != 5) {
            return false;
        }
        value = 1;
        return true;
    }

    // Until a test fills in the key of a real ferry, the sample map's ferry finds no list here.
    ElementKey ferry;
    std::map<int32_t, std::array<int16_t, 2>> values{
        {5, {1, 0}}, {7, {55, 0}}, {8, {33, 0}}, {48, {1, 1}}, {254, {1, 0}}};

private:
    uint32_t m_tile;
    uint16_t m_index;
    uint8_t m_marker = 0;
    uint8_t m_ferryMarker = 0;
};

// The road editor's further attributes of the segments marked in the layer.
class TextAttributeEditor final : public KXRoadEditor {
public:
    int32_t GetSegmentAttributes(int32_t attributeSet, int32_t time, const CUniqueEdge& edge,
                                 SegmentAttributeList& list) override {
        // Records set, time, country and tile in this order, which the test compares as one array.
        asked.push_back({attributeSet, time, edge.dataSetId, edge.tileNumber});
        // Appended for whatever edge is asked, so an empty result for another segment shows that
        // the editor was not consulted. The default second value arrives as VT_NULL in the rows.
        list.Append(
            {300, AttributeValue::Text(Utf8String::FromUtf8("F\xC3\xA4hre")), AttributeValue()});
        return 0;
    }
    std::vector<std::array<int64_t, 4>> asked;
};

TEST_F(SampleMapFerryTest, SegmentReadsCarryTheRoadEditorAttributes) {
    const mapfixture::BuiltCountry& germany =
        built.countries[0].code == 49 ? built.countries[0] : built.countries[1];
    const uint32_t tile = germany.tiles.front();
    const uint64_t id = 49ULL << 48U | uint64_t{tile} << 16U;
    SegmentRecord plain;
    // Read before layer and editor are set, as the baseline for closures and speed.
    manager.Facade()->ReadSegment(id, plain);

    OneSegmentLayers layers(tile, 0);
    TextAttributeEditor editor;
    EngineFacade& facade = *manager.Facade();
    facade.SetLayerAccess(&layers);
    facade.SetRoadEditor(&editor);
    facade.SetRoadEditorState(4, 1000);
    // The vehicle type picks the speed code: type 0 takes code 7 with 55, type 1 further down
    // takes code 8 with 33.
    facade.RouterParams().VehicleType = 0;
    SegmentRecord car;
    facade.ReadSegment(id, car);

    // Codes 5, 7, 8, 48, 254 from the layer and 300 from the road editor, in code order.
    ASSERT_EQ(car.roadEditorAttributeCount, 6);
    VariantArray rows(car.roadEditorAttributes.Get());
    ASSERT_EQ(rows.Rows(), 6);
    ASSERT_EQ(rows.Columns(), 3);
    const std::array<int16_t, 6> codes{5, 7, 8, 48, 254, 300};
    for (int32_t row = 0; row < 6; ++row) {
        // Column 0 is the code, columns 1 and 2 are the values of the two directions. Row 3 is
        // code 48, the one layer code here with a second value of 1.
        const VARIANT code = rows.GetAt(row, 0);
        EXPECT_EQ(code.vt, VT_I2);
        EXPECT_EQ(code.iVal, codes.at(static_cast<size_t>(row)));
    }
    EXPECT_EQ(rows.GetAt(0, 1).vt, VT_UI2);
    EXPECT_EQ(rows.GetAt(0, 1).uiVal, 1);
    EXPECT_EQ(rows.GetAt(3, 2).uiVal, 1);
    const VARIANT text = rows.GetAt(5, 1);
    ASSERT_EQ(text.vt, VT_BSTR);
    EXPECT_EQ(std::u16string(text.bstrVal), u"F\u00E4hre");
    EXPECT_EQ(rows.GetAt(5, 2).vt, VT_NULL);
    // Closed for cars (bit 0) and for heavy loads (bit 4) in the first direction; the car's
    // toll code gives the extra value.
    EXPECT_EQ(car.closures, plain.closures | 1U | 1U << 4U);
    EXPECT_EQ(car.normalSpeed, 55);
    ASSERT_EQ(editor.asked.size(), 1U);
    EXPECT_EQ(editor.asked[0], (std::array<int64_t, 4>{4, 1000, 49, tile}));

    // Read from the network's own data, the segment has none of them, layer or not.
    SegmentRecord own;
    // The last argument switches off layer and editor together, which is why the count of editor
    // calls below is still 1.
    facade.ReadSegment(id, own, false);
    EXPECT_EQ(own.roadEditorAttributeCount, 0);
    EXPECT_EQ(own.roadEditorAttributes.Get().vt, VT_EMPTY);
    EXPECT_EQ(own.closures, plain.closures);
    EXPECT_EQ(own.normalSpeed, plain.normalSpeed);
    EXPECT_EQ(editor.asked.size(), 1U);

    facade.RouterParams().VehicleType = 1;
    SegmentRecord truck;
    facade.ReadSegment(id, truck);
    EXPECT_EQ(truck.normalSpeed, 33);

    // A segment the layer holds nothing for: no attributes, as without a layer.
    SegmentRecord other;
    // The next link index in the same tile: the layer knows the tile but returns null for the
    // element.
    facade.ReadSegment(id + 1, other);
    EXPECT_EQ(other.roadEditorAttributeCount, 0);
    EXPECT_EQ(other.roadEditorAttributes.Get().vt, VT_EMPTY);
    EXPECT_EQ(plain.roadEditorAttributeCount, 0);
    EXPECT_EQ(plain.roadEditorAttributes.Get().vt, VT_EMPTY);
    const std::optional<uint64_t> ferryId = GermanTeleporter();
    ASSERT_TRUE(ferryId.has_value());
    SegmentRecord ferry;
    facade.ReadSegment(*ferryId, ferry);
    EXPECT_EQ(ferry.roadEditorAttributeCount, 0);
    // The ferry's own list in the layer's ferry table.
    UniqueGeoID from;
    UniqueGeoID to;
    ASSERT_TRUE(facade.ReadSegmentNodes(*ferryId, from, to));
    TeleporterInfo info;
    CUniqueID teleporter;
    ASSERT_EQ(facade.LinkInfo().GetTeleporterInfo(from, to, info, &teleporter), 0);
    // The layer finds a ferry by the key of its connection, not by its segment id, so the key is
    // taken from what GetTeleporterInfo reports for the two end nodes.
    layers.ferry = ElementKey{teleporter.code, teleporter.number, teleporter.index};
    facade.ReadSegment(*ferryId, ferry);
    ASSERT_EQ(ferry.roadEditorAttributeCount, 1);
    VariantArray ferryRows(ferry.roadEditorAttributes.Get());
    EXPECT_EQ(ferryRows.GetAt(0, 0).iVal, 5);
    EXPECT_EQ(ferryRows.GetAt(0, 1).uiVal, 1);
    // Code 5 with value 1 from the ferry's list sets the same closure bit 0 as it does for a road
    // segment.
    EXPECT_EQ(ferry.closures & 1U, 1U);
    SegmentRecord ownFerry;
    facade.ReadSegment(*ferryId, ownFerry, false);
    EXPECT_EQ(ownFerry.roadEditorAttributeCount, 0);
    // The facade was given the addresses of two locals. They end with this test body, before the
    // fixture's manager, so both are detached first.
    facade.SetRoadEditor(nullptr);
    facade.SetLayerAccess(nullptr);
}

} // namespace
} // namespace rtg
