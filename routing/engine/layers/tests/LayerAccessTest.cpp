#include "routing/engine/layers/LayerAccess.h"
#include "routing/base/RouteListEntry.h"
#include "routing/engine/layers/KernelLayerAccess.h"
#include "testing/LayerBlockFixture.h"

#include "testing/writers/GLLayerWriter.h"
#include "testing/writers/RoadEditorLayerWriter.h"

#include <gtest/gtest.h>

#include <limits>

namespace rtg {
namespace {

using testing::LayerBlock;
using testing::TempFolder;

constexpr int32_t kImpassable = std::numeric_limits<int32_t>::max();
constexpr int32_t kStart = 1'600'000'000;
constexpr uint32_t kKey = 77;
// Two GL rows, two road-editor rows (2 and 3).
constexpr shm::Layout kLayout{16384, 2, 4096, 2};
constexpr int32_t kSegment = 20'000'001; // country index 2, segment 1

fixtures::GLProfileRecord Record(int16_t count, std::vector<std::pair<uint8_t, uint8_t>> e) {
    return fixtures::GLProfileRecord{12, count, std::move(e)};
}

// A GL layer of one hour (12 steps of 300 s) from start whose segment 1 of country 2 has the
// record in both directions.
std::vector<uint8_t> GLWith(int32_t start, const fixtures::GLProfileRecord& record) {
    fixtures::GLLayer layer;
    layer.start = start;
    layer.durationMinutes = 60;
    fixtures::GLCountry country;
    country.index = 2;
    country.segmentCount = 3;
    country.profiles[1] = {record, record};
    layer.countries.push_back(country);
    return fixtures::GLLayerData(layer);
}

class LayerAccessFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(access.Init(kKey, folder.Path().c_str()), 0);
        DynamicParameter parameter;
        parameter.LimitDynamicSpeedToStaticSpeed = false;
        access.SetDynamicParameter(parameter);
    }
    void PutGL(int32_t row, int32_t start, const fixtures::GLProfileRecord& record) {
        block.Put(row, GLWith(start, record), start, 60);
    }
    static CurrTime At(int32_t seconds, int16_t ms = 0) {
        CurrTime time;
        time.Set(seconds, ms);
        return time;
    }

    TempFolder folder;
    LayerBlock block{folder.Path(), kKey, kLayout};
    LayerAccess access;
};

TEST_F(LayerAccessFixture, StaticTimesWithoutProfile) {
    PutGL(0, kStart, Record(-1, {{1, 50}}));
    access.SetGLLayerIndex(0, -1);
    EXPECT_EQ(access.GetTravelTime(kSegment, 0, 10, At(kStart), 0), 0);
    EXPECT_EQ(access.GetTravelTime(20'000'002, 120, 10, At(kStart), 0), 1200);
    EXPECT_EQ(access.GetTravelTime(20'000'002, 120, 0, At(kStart), 0), kImpassable);
    // A time outside the layer takes the static time as well, and uses no profile.
    EXPECT_EQ(access.GetTravelTime(kSegment, 120, 10, At(kStart - 5), 0), 1200);
    EXPECT_FALSE(access.WasGLUsed());
    // A static time beyond what the answer holds (65535 m at 65535 ms a metre) is impassable,
    // not a wrapped negative time; so with the free-flow flag and with the limit flag.
    EXPECT_EQ(access.GetTravelTime(20'000'002, 65535, 65535, At(kStart), 0), kImpassable);
    DynamicParameter parameter;
    parameter.m_bFreeFlow = true;
    access.SetDynamicParameter(parameter);
    EXPECT_EQ(access.GetTravelTime(20'000'002, 65535, 65535, At(kStart), 0), kImpassable);
    EXPECT_EQ(access.GetTravelTime(20'000'002, 120, 10, At(kStart), 0), 1200);
}

// With the limit flag a profile time below a static time too large for the answer gives the
// impassable time, not a wrapped one.
TEST_F(LayerAccessFixture, LimitToAStaticTimeBeyondTheAnswer) {
    PutGL(0, kStart, Record(-1, {{1, 50}}));
    access.SetGLLayerIndex(0, -1);
    DynamicParameter parameter;
    parameter.LimitDynamicSpeedToStaticSpeed = true;
    access.SetDynamicParameter(parameter);
    EXPECT_EQ(access.GetTravelTime(kSegment, 65535, 65535, At(kStart), 0), kImpassable);
    EXPECT_TRUE(access.WasGLUsed());
}

// The average speed of a stretch from its travel time, rounded; a zero length is priced as one
// metre; a speed above what the byte holds stays at 255.
TEST_F(LayerAccessFixture, AverageSpeedsFromStaticTimes) {
    PutGL(0, kStart, Record(-1, {{1, 50}}));
    access.SetGLLayerIndex(0, -1);
    struct Case {
        uint16_t length;
        uint16_t timePerMetre;
        uint8_t expected;
    };
    for (const Case c : {Case{100, 36, 100}, Case{0, 36, 100}, Case{1, 14, 255}, Case{0, 14, 255},
                         Case{50, 0, 0}}) {
        EXPECT_EQ(access.GetAverageSpeed(20'000'002, c.length, 0, c.timePerMetre, At(kStart), 0),
                  c.expected)
            << c.length << " m at " << c.timePerMetre << " ms/m";
    }
}

TEST_F(LayerAccessFixture, SpeedModeFirstPiece) {
    PutGL(0, kStart, Record(-1, {{1, 50}}));
    access.SetGLLayerIndex(0, -1);
    // 30 s to the end of the phase at 50 km/h cover 417 m: a 400 m segment takes 28800 ms.
    EXPECT_EQ(access.GetTravelTime(kSegment, 400, 10, At(kStart + 3570), 0), 28800);
    EXPECT_TRUE(access.WasGLUsed());
    access.ResetGLUsed();
    EXPECT_FALSE(access.WasGLUsed());
    // With the limit flag a dynamic time below the static one is raised to it.
    DynamicParameter limited;
    access.SetDynamicParameter(limited);
    EXPECT_EQ(access.GetTravelTime(kSegment, 400, 100, At(kStart + 3570), 0), 40000);
}

TEST_F(LayerAccessFixture, DurationModeCountsUnitsAndMapsOnlyTheFinalPiece) {
    // Steps 1 (2 minutes) and 2 to 12 (10 minutes); 1 s before the end of step 1 a 100 m
    // segment (10100 units) covers 84 units, the rest is priced in the second phase.
    PutGL(0, kStart, Record(-3, {{0, 0}, {1, 2}, {2, 10}}));
    access.SetGLLayerIndex(0, -1);
    EXPECT_EQ(access.GetTravelTime(kSegment, 100, 1, At(kStart + 299), 0), 596010);
    DynamicParameter mapped;
    mapped.LimitDynamicSpeedToStaticSpeed = false;
    mapped.m_SpeedTable[10] = 20;
    access.SetDynamicParameter(mapped);
    EXPECT_EQ(access.GetTravelTime(kSegment, 100, 1, At(kStart + 299), 0), 1191020);
}

TEST_F(LayerAccessFixture, ClosedPhasesAreImpassable) {
    PutGL(0, kStart, Record(-3, {{0, 0}, {1, 255}, {5, 255}}));
    access.SetGLLayerIndex(0, -1);
    EXPECT_EQ(access.GetTravelTime(kSegment, 100, 1, At(kStart + 10), 0), kImpassable);
}

TEST_F(LayerAccessFixture, WalksOverTwoLayersForwardAndBackward) {
    PutGL(0, kStart, Record(-1, {{1, 36}}));
    PutGL(1, kStart + 3600, Record(-1, {{1, 72}}));
    access.SetGLLayerIndex(0, 1);
    EXPECT_TRUE(access.HasGLLayer());
    // 10 s at 36 km/h cover 100 m, the other 200 m at 72 km/h take 10 s.
    EXPECT_EQ(access.GetTravelTime(kSegment, 300, 1, At(kStart + 3590), 0), 20000);
    // Arriving 10 s into the second layer: 200 m at 72 km/h, then 100 m at 36 km/h.
    access.SetRoutingDirection(1);
    access.SetGLLayerIndex(1, 0);
    EXPECT_EQ(access.GetTravelTime(kSegment, 300, 1, At(kStart + 3610), 0), 20000);
}

// One walk, two directions: a 300 m segment entered (forward) or left (backward) at a time in
// two layers of an hour, 36 km/h then 72 km/h. A walk that runs out of layers prices the rest
// at the static time (1 ms per metre).
TEST_F(LayerAccessFixture, BothDirectionsOverTwoLayers) {
    PutGL(0, kStart, Record(-1, {{1, 36}}));
    PutGL(1, kStart + 3600, Record(-1, {{1, 72}}));
    struct Case {
        int32_t offset; // seconds from the first layer's start
        int32_t forward;
        int32_t backward;
    };
    const Case cases[] = {
        {5, 30000, 5000 + 250},    // backward: 50 m in 5 s, then no earlier layer
        {100, 30000, 30000},       // inside the first layer both ways
        {3595, 17500, 30000},      // forward: 50 m in 5 s, 250 m at 72 km/h
        {3605, 15000, 25000},      // backward: 100 m in 5 s, 200 m at 36 km/h
        {3650, 15000, 15000},      // inside the second layer both ways
        {7195, 5000 + 200, 15000}, // forward: 100 m in 5 s, then no later layer
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offset);
        access.SetRoutingDirection(0);
        access.SetGLLayerIndex(0, 1);
        EXPECT_EQ(access.GetTravelTime(kSegment, 300, 1, At(kStart + c.offset), 0), c.forward);
        EXPECT_EQ(access.TravelTimeForward(kSegment, 300, 1, At(kStart + c.offset), 0), c.forward);
        access.SetRoutingDirection(1);
        access.SetGLLayerIndex(1, 0);
        EXPECT_EQ(access.GetTravelTime(kSegment, 300, 1, At(kStart + c.offset), 0), c.backward);
    }
}

// A duration-mode layer that leaves less than a metre of a 100 m segment (84 of its 10100
// units) for a speed-mode layer: the segment is passed at the layers' boundary, whatever the
// second layer's speed, also when that layer is closed.
TEST_F(LayerAccessFixture, LessThanAMetreLeftForTheNextLayer) {
    PutGL(0, kStart, Record(-2, {{0, 0}, {1, 1}}));
    for (const uint8_t speed : {uint8_t{0}, uint8_t{36}}) {
        SCOPED_TRACE(speed);
        PutGL(1, kStart + 3600, Record(-1, {{1, speed}}));
        access.SetGLLayerIndex(0, 1);
        EXPECT_EQ(access.GetTravelTime(kSegment, 100, 1, At(kStart + 3540, 500), 0), 59500);
    }
}

TEST_F(LayerAccessFixture, PhasesHeadsAndFreeFlow) {
    // Difference-coded starts: (3, a), (2, b), (4, c) start at steps 1, 4 and 6.
    PutGL(0, kStart, Record(3, {{3, 10}, {2, 20}, {4, 30}}));
    access.SetGLLayerIndex(0, -1);
    access.PrepareForward(kSegment, 0);
    ASSERT_EQ(access.FindHead(At(kStart)), 0);
    EXPECT_EQ(access.FindHead(At(kStart + 3600)), -1);
    struct Case {
        int32_t step;
        int16_t phase;
    };
    for (const Case& c :
         {Case{1, 0}, Case{3, 0}, Case{4, 1}, Case{5, 1}, Case{6, 2}, Case{12, 2}}) {
        EXPECT_EQ(access.FindPhase(At(kStart + (c.step - 1) * 300), 0), c.phase) << c.step;
    }
    // One phase: 0; phases that start after the time's step: -1.
    PutGL(0, kStart, Record(-1, {{5, 40}}));
    access.PrepareForward(kSegment, 0);
    EXPECT_EQ(access.FindPhase(At(kStart + 3000), 0), 0);
    PutGL(0, kStart, Record(-2, {{5, 40}, {8, 50}}));
    access.PrepareForward(kSegment, 0);
    EXPECT_EQ(access.FindPhase(At(kStart + 10), 0), -1);
    // A last entry beyond the raster is the free-flow value, not a phase.
    PutGL(0, kStart, Record(-2, {{1, 40}, {200, 90}}));
    uint8_t kind = 0;
    EXPECT_EQ(access.GetProfileSpeed(kSegment, 7, At(kStart), 0, kind), 90);
    EXPECT_EQ(kind, 2);
    PutGL(0, kStart, Record(-2, {{1, 40}, {6, 60}}));
    EXPECT_EQ(access.GetProfileSpeed(kSegment, 7, At(kStart), 0, kind), 60);
    EXPECT_EQ(kind, 1);
    // Duration mode has no profile speed.
    PutGL(0, kStart, Record(-2, {{0, 0}, {1, 60}}));
    EXPECT_EQ(access.GetProfileSpeed(kSegment, 7, At(kStart), 0, kind), 7);
    EXPECT_EQ(kind, 0);
}

TEST_F(LayerAccessFixture, LayerIndexes) {
    EXPECT_EQ(access.SetGLLayerIndex(-1, 5), 0);
    EXPECT_FALSE(access.HasGLLayer());
    EXPECT_EQ(access.SetGLLayerIndex(3, -1), 0);
    EXPECT_TRUE(access.HasGLLayer());
    EXPECT_EQ(access.SetGLLayerIndex(3, 5), 0);
    EXPECT_EQ(access.SetGLLayerIndex(-2, 0), -5012);
    EXPECT_EQ(access.SetActiveLayer(-2), -5012);
    EXPECT_EQ(access.SetActiveLayer(0), -5012); // a GL row
    EXPECT_EQ(access.SetActiveLayer(4), -5012); // beyond the table
    EXPECT_EQ(access.SetActiveLayer(-1), 0);
    EXPECT_FALSE(access.IsActive());
    EXPECT_EQ(access.GetCountry(7), nullptr);
    // A layer below 48 bytes has no body.
    block.Put(3, std::vector<uint8_t>(40, 0), 0, 60);
    ASSERT_EQ(access.SetActiveLayer(3), 0);
    const uint8_t* body = nullptr;
    int32_t size = 0;
    EXPECT_EQ(access.GetActiveLayerBody(body, size), -5012);
}

class RoadEditorLayerFixture : public LayerAccessFixture {
protected:
    void SetUp() override {
        LayerAccessFixture::SetUp();
        fixtures::RETile tile;
        tile.number = kTile;
        tile.kind0 = {{1, {0x03, 9, 0x1E, 4}}};
        tile.segments = {
            {3, {90, 1, 0, 40, 200, 0, 40, 50, 0}}, // blocked in direction 1; height run 250
            {5, {50, 0x34, 0x12, 7, 0, 0}},         // scenic route (one int16), toll value 0
        };
        tile.ferries = {{2, {1, 10, 0, 2, 5, 0}}};
        fixtures::RELayerFile layer;
        layer.start = kStart;
        layer.minutes = 600;
        layer.countries = {{4, {}}, {7, {tile}}};
        bytes = fixtures::RoadEditorLayerBytes(layer);
        block.Put(2, bytes, kStart, 600);
        ASSERT_EQ(access.SetActiveLayer(2), 0);
    }
    ElementKey Key(uint16_t index) const { return ElementKey{7, kTile, index}; }
    void SwitchOn(int code, uint16_t limit1 = 0, uint16_t limit2 = 0, int16_t malus1 = 0,
                  int16_t malus2 = 0) {
        AttributeValueTable table = access.GetAttributeValues();
        table.segments[static_cast<size_t>(code)] = {true, limit1, limit2, malus1, malus2};
        access.SetAttributeValues(table);
    }

    static constexpr uint32_t kTile = 0x00010002;
    std::vector<uint8_t> bytes;
};

TEST_F(RoadEditorLayerFixture, LooksUpElementsAndValues) {
    ASSERT_NE(access.GetCountry(7), nullptr);
    EXPECT_EQ(access.GetCountry(5), nullptr);
    EXPECT_EQ(access.GetTileAt(access.GetCountry(7), 1, 2),
              access.GetTile(access.GetCountry(7), kTile));
    EXPECT_EQ(access.GetSegmentAttributes(7, kTile, 4), nullptr);
    uint8_t value = 0;
    EXPECT_TRUE(access.FindKind0Value(Key(1), 3, value));
    EXPECT_EQ(value, 9);
    EXPECT_TRUE(access.FindKind0Value(Key(1), -2, value));
    EXPECT_EQ(value, 4);
    int16_t first = 0;
    int16_t second = 0;
    EXPECT_TRUE(access.FindSegmentValue(Key(3), 40, first, second));
    EXPECT_EQ(first, 250);
    EXPECT_TRUE(access.FindSegmentValue(Key(5), 50, first, second));
    EXPECT_EQ(first, 0x1234);
    const uint8_t* body = nullptr;
    int32_t size = 0;
    ASSERT_EQ(access.GetActiveLayerBody(body, size), 0);
    EXPECT_EQ(size, static_cast<int32_t>(bytes.size()) - 48);
}

// The street view reads the same layer through the kernel's interface: a directional code's
// two values packed low and high, another code's value as it stands, and the switched-on codes.
TEST_F(RoadEditorLayerFixture, TheKernelsInterfaceReadsTheActiveLayer) {
    KernelLayerAccess unbound;
    EXPECT_EQ(unbound.GetCountry(7), nullptr);
    EXPECT_EQ(unbound.GetActivity(90), 0);

    KernelLayerAccess view;
    view.Bind(&access);
    RELayerAccess& kernel = view;
    EXPECT_EQ(kernel.GetCountry(5), nullptr);
    const RELayerCountry* country = kernel.GetCountry(7);
    ASSERT_NE(country, nullptr);
    EXPECT_EQ(kernel.GetTile(country, kTile + 1), nullptr);
    const RELayerTile* tile = kernel.GetTile(country, kTile);
    ASSERT_NE(tile, nullptr);
    const RELayerTileData* data = kernel.GetTileData(tile);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(kernel.GetSegment(data, 4), nullptr);
    const RELayerSegment* three = kernel.GetSegment(data, 3);
    const RELayerSegment* five = kernel.GetSegment(data, 5);
    ASSERT_NE(three, nullptr);
    ASSERT_NE(five, nullptr);
    struct Case {
        const RELayerSegment* segment;
        int32_t code;
        bool found;
        int32_t raw;
    };
    for (const Case& c :
         {Case{three, 90, true, 0x00000001}, Case{three, 40, true, 250}, Case{three, 50, false, 0},
          Case{five, 50, true, 0x1234}, Case{five, 7, true, 0}, Case{five, 90, false, 0}}) {
        int32_t raw = -1;
        EXPECT_EQ(kernel.GetAttribute(c.segment, c.code, raw), c.found) << c.code;
        if (c.found) {
            EXPECT_EQ(raw, c.raw) << c.code;
        }
    }
    EXPECT_EQ(kernel.GetActivity(90), 0);
    SwitchOn(90);
    EXPECT_NE(kernel.GetActivity(90), 0);
    EXPECT_EQ(kernel.GetActivity(40), 0);
    EXPECT_EQ(kernel.GetActivity(300), 0);
}

TEST_F(RoadEditorLayerFixture, BlockingFollowsTheVehicleAndTheDirection) {
    // Switched off: not blocking, but still found.
    EXPECT_FALSE(access.IsSegmentBlocked(Key(3), false, 0));
    int16_t first = 0;
    int16_t second = 0;
    EXPECT_TRUE(access.FindSegmentValue(Key(3), 90, first, second));
    SwitchOn(90);
    EXPECT_TRUE(access.IsSegmentBlocked(Key(3), false, 0));
    EXPECT_FALSE(access.IsSegmentBlocked(Key(3), false, 1));
    EXPECT_TRUE(access.IsSegmentBlocked(Key(3), true, 1));
    access.SetAttributeValues(AttributeValueTable());
    SwitchOn(40, 251, 0); // the vehicle is higher than the summed run allows
    EXPECT_TRUE(access.IsSegmentBlocked(Key(3), false, 0));
    SwitchOn(40, 250, 0);
    EXPECT_FALSE(access.IsSegmentBlocked(Key(3), false, 0));
    std::map<int32_t, int32_t> restrictions;
    SwitchOn(50, 0, 0, 0, 2501);
    EXPECT_TRUE(access.CollectSegmentRestrictions(Key(5), false, 1, restrictions));
    EXPECT_EQ(restrictions, (std::map<int32_t, int32_t>{{50, 0x12}}));
    int16_t malus = 0;
    access.GetSegmentListMalus(malus, Key(5), false, 1);
    EXPECT_EQ(malus, 2501);
}

TEST_F(RoadEditorLayerFixture, RecordsTakeTheSwitchedOnValues) {
    SwitchOn(7);
    const uint8_t* list = access.GetSegmentAttributes(7, kTile, 5);
    const uint8_t record[7] = {1, 2, 3, 4, 5, 6, 7};
    uint8_t copy[7] = {};
    const uint8_t* out = nullptr;
    EXPECT_TRUE(access.ApplyToSegmentRecord(list, record, copy, out));
    EXPECT_EQ(out, copy);
    EXPECT_EQ(copy[4], 5); // a value of 0 sets no toll bit

    AttributeValueTable table;
    table.ferries[1].active = true;
    table.ferries[2].active = true;
    access.SetAttributeValues(table);
    uint8_t ferry[22] = {};
    ferry[17] = 0xAB;
    uint8_t ferryCopy[22] = {};
    ASSERT_TRUE(
        access.ApplyToFerryRecord(access.GetFerryAttributes(Key(2)), ferry, ferryCopy, out));
    EXPECT_EQ(shm::Read<uint32_t>(ferryCopy + 14), 0xAB000000U | 100U);
    EXPECT_EQ(shm::Read<uint32_t>(ferryCopy + 18), 500U);
}

TEST_F(RoadEditorLayerFixture, TollCodesSetTheEntrysTollFlags) {
    // Car toll 1, truck toll 0, vignette 1 over an entry whose truck toll and bit 2 are set.
    const uint8_t list[] = {7, 1, 0, 8, 0, 0, 49, 3, 0, 50, 1, 0, 0xFF};
    RouteListEntry entry;
    entry.m_TollFlag = 0x06;
    RouteListEntry copy;
    const RouteListEntry* out = nullptr;
    EXPECT_FALSE(access.ApplyTollFlags(list, entry, &copy, out)); // every code switched off
    EXPECT_EQ(out, &entry);
    SwitchOn(7);
    SwitchOn(8);
    SwitchOn(49);
    SwitchOn(50);
    ASSERT_TRUE(access.ApplyTollFlags(list, entry, &copy, out));
    EXPECT_EQ(out, &copy);
    EXPECT_EQ(copy.m_TollFlag, 0x15);
    EXPECT_EQ(entry.m_TollFlag, 0x06); // the entry itself is left as it was
    EXPECT_FALSE(access.ApplyTollFlags(nullptr, entry, &copy, out));
    EXPECT_EQ(out, &entry);
    EXPECT_FALSE(access.ApplyTollFlags(list, entry, nullptr, out));
}

TEST_F(RoadEditorLayerFixture, DamagedOffsetsFindNothing) {
    const std::vector<uint8_t> good = bytes;
    struct Patch {
        size_t at;
        uint32_t value;
    };
    const size_t countryTable = 48;
    const Patch patches[] = {
        {10, 1'000'000},                  // country table past the layer
        {countryTable, 30'000},           // country count past the layer
        {countryTable + 2 + 6 + 2, 5000}, // country block past the layer
    };
    for (const Patch& patch : patches) {
        std::vector<uint8_t> bad = good;
        std::memcpy(bad.data() + patch.at, &patch.value, patch.at == countryTable ? 2 : 4);
        block.Put(2, bad, kStart, 600);
        ASSERT_EQ(access.SetActiveLayer(2), 0);
        EXPECT_EQ(access.GetSegmentAttributes(7, kTile, 3), nullptr) << patch.at;
    }
}

} // namespace
// Maluses of a caller's own lists: a threshold code sums its run and counts per direction,
// every other malus code counts when its 16-bit value is not 0, also a code that is
// directional elsewhere; a ferry's threshold code is skipped when the vehicle fits.
TEST_F(RoadEditorLayerFixture, MalusesAtTheirThresholds) {
    SwitchOn(70, 30, 5, 11, 12);
    SwitchOn(62, 0, 0, 21, 22);
    SwitchOn(67, 10, 10, 31, 32);
    struct Case {
        std::vector<uint8_t> list;
        int32_t dir;
        int16_t malus;
    };
    for (const Case& c : {
             Case{{70, 20, 0, 70, 9, 0, 0xFF}, 0, 11}, // run 29 below 30
             Case{{70, 20, 0, 70, 10, 0, 0xFF}, 0, 0}, // run 30 is not below
             Case{{70, 20, 0, 70, 10, 0, 0xFF}, 1, 0}, // not present in direction 2
             Case{{70, 0, 4, 0xFF}, 1, 12},            // present in direction 2 only
             Case{{62, 0, 5, 0xFF}, 0, 21},            // one int16: present both ways
             Case{{5, 1, 1, 62, 0, 0, 0xFF}, 1, 0},    // switched off, then value 0
             Case{{67, 9, 20, 0xFF}, 1, 0},            // second byte 20 not below 10
             Case{{67, 9, 20, 62, 1, 0, 0xFF}, 0, 31}, // the first that counts wins
             Case{{70, 40, 0, 62, 1, 0, 0xFF}, 0, 21}, // a threshold not met goes on
         }) {
        int16_t malus = -1;
        access.GetMalus(malus, c.list.data(), false, c.dir);
        EXPECT_EQ(malus, c.malus) << int{c.list[0]} << " dir " << c.dir;
        access.GetMalus(malus, c.list.data(), true, 1 - c.dir);
        EXPECT_EQ(malus, c.malus) << "inverted " << int{c.list[0]};
    }
    AttributeValueTable table;
    table.ferries[70] = {true, 30, 40, 0, 7};
    table.ferries[21] = {true, 100, 0, 0, 0};
    access.SetAttributeValues(table);
    int16_t malus = -1;
    const uint8_t fits[] = {70, 40, 0, 0xFF};
    const uint8_t tooLow[] = {70, 35, 0, 0xFF};
    EXPECT_EQ(access.GetFerryListMalus(malus, fits), 0);
    EXPECT_EQ(access.GetFerryListMalus(malus, tooLow), 7);
    const uint8_t light[] = {21, 99, 0, 0xFF};
    const uint8_t heavy[] = {21, 100, 0, 0xFF};
    EXPECT_TRUE(access.IsFerryListBlocked(light));
    EXPECT_FALSE(access.IsFerryListBlocked(heavy));
}

} // namespace rtg
