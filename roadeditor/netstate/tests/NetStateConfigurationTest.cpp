// The net state's configuration over the routing module's real layer management: attribute
// switches, cache limits, the time of consideration and the answers without a layer management.

#include "kernel/geoaccess/tests/FailingAllocator.h"
#include "platform/base/Environment.h"
#include "roadeditor/netstate/NetState.h"
#include "routing/engine/layers/LayerManagement.h"
#include "testing/doubles/LayerManagementMocks.h"
#include "testing/gtest/RecordingLogEnvironment.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using rtg::CLayerManagement;

// Drives a net state through its COM methods and checks the effect on a real CLayerManagement,
// read back through the net state's getters or straight from the layer management's members. The
// fixture attaches the layer management before each test; two tests also make an unattached net
// state to see its starting values and its refusals. Where the trace text matters, the log gate is
// opened first and the recorded line compared after the call. The last test makes an allocation
// fail inside each call and then checks that earlier settings survived.
const ::testing::Environment* const kRecordingLog =
    ::testing::AddGlobalTestEnvironment(new fixtures::RecordingLogEnvironment);

// Holds the log record for one scope and sets its gate to 0 at the end, so the setting does not
// leak into the next test. The record may be null: the destructor checks for it, and tests assert
// it before reading.
class OpenLogGate {
public:
    OpenLogGate() : record(fixtures::FreshLogRecord()) {}
    ~OpenLogGate() {
        if (record != nullptr) {
            record->gate = 0;
        }
    }
    // A copy's destructor would set the gate to 0 while the first object is still in use.
    OpenLogGate(const OpenLogGate&) = delete;
    OpenLogGate& operator=(const OpenLogGate&) = delete;
    FakeLogRecord* record;
};

class NetStateConfigurationTest : public ::testing::Test {
protected:
    void SetUp() override { state->SetLayerManagement(&management); }
    // Reads one code's switch, two maluses and two levels from the layer management itself, so a
    // test sees what the net state really stored there.
    rtg::AttributeState Segment(int32_t code) const {
        rtg::AttributeState s;
        management.GetSegmentAttributeState(code, s.active, s.malus1, s.malus2, s.maxLevel1,
                                            s.maxLevel2);
        return s;
    }

    // The order of these three matters: the layer management takes the factory's address, and the
    // net state is given the layer management's. Members are destroyed in reverse, so the net
    // state's reference goes first and the factory last.
    rtg::testing::MockFactory factory;
    CLayerManagement management{&factory};
    ComPtr<CoNetState> state = MakeComObject<CoNetState>();
};

TEST_F(NetStateConfigurationTest, SegmentAttributes) {
    // Code 0 switches on the whole table but leaves the values alone: the maluses and levels read
    // back as 1, not as the 9 passed here.
    ASSERT_EQ(state->EnableSegmentAttribute(0, 9, 9, 9, 9), S_OK);
    for (const int32_t code : {1, 5, 7, 254}) {
        const auto s = Segment(code);
        EXPECT_TRUE(s.active) << code;
        EXPECT_EQ(s.malus1, 1) << code;
        EXPECT_EQ(s.maxLevel2, 1) << code;
    }
    // Disabling one code must not touch its neighbours 4 and 6.
    ASSERT_EQ(state->DisableSegmentAttribute(5), S_OK);
    EXPECT_FALSE(Segment(5).active);
    EXPECT_TRUE(Segment(4).active);
    EXPECT_TRUE(Segment(6).active);

    EXPECT_EQ(state->EnableSegmentAttribute(300, 1, 1, 1, 1), E_FAIL);
    EXPECT_EQ(state->EnableSegmentAttribute(-1, 1, 1, 1, 1), E_FAIL);
    // A code past the table is refused when disabling too, and marks nothing changed.
    management.m_AttributeStatesChanged = false;
    // 255 is the first code past the table, since 254 was switched on above and must still be on
    // afterwards.
    EXPECT_EQ(state->DisableSegmentAttribute(255), E_FAIL);
    EXPECT_EQ(state->DisableFerryAttribute(300), E_FAIL);
    EXPECT_FALSE(management.m_AttributeStatesChanged);
    EXPECT_TRUE(Segment(254).active);

    // Code 7 carries maluses only: its values stay as they were.
    ASSERT_EQ(state->EnableSegmentAttribute(7, 3, 4, 9, 9), S_OK);
    // Of the 3, 4, 9, 9 passed, the maluses 3 and 4 are taken, while both levels stay at 1 instead
    // of becoming 9.
    const auto seven = Segment(7);
    EXPECT_EQ(seven.malus1, 3);
    EXPECT_EQ(seven.malus2, 4);
    EXPECT_EQ(seven.maxLevel1, 1);
    EXPECT_EQ(seven.maxLevel2, 1);
}

TEST_F(NetStateConfigurationTest, FerryAttributes) {
    // Code 70 takes its values, malus 5 and level 6. Code 40 below is switched on by the same
    // arguments but keeps 1 and 1.
    ASSERT_EQ(state->EnableFerryAttribute(70, 5, 6), S_OK);
    EXPECT_TRUE(management.m_TeleporterAttributeStates[70].active);
    EXPECT_EQ(management.m_TeleporterAttributeStates[70].malus1, 5);
    EXPECT_EQ(management.m_TeleporterAttributeStates[70].maxLevel1, 6);
    ASSERT_EQ(state->EnableFerryAttribute(40, 5, 6), S_OK);
    EXPECT_TRUE(management.m_TeleporterAttributeStates[40].active);
    EXPECT_EQ(management.m_TeleporterAttributeStates[40].malus1, 1);
    EXPECT_EQ(management.m_TeleporterAttributeStates[40].maxLevel1, 1);
    // Code 0 stands for the whole table here too: both 70 and 40 go off.
    ASSERT_EQ(state->DisableFerryAttribute(0), S_OK);
    EXPECT_FALSE(management.m_TeleporterAttributeStates[70].active);
    EXPECT_FALSE(management.m_TeleporterAttributeStates[40].active);
}

TEST_F(NetStateConfigurationTest, CacheLimits) {
    LONG value = 0;
    ASSERT_EQ(state->get_MaxLayerSize(&value), S_OK);
    EXPECT_EQ(value, 25);
    ASSERT_EQ(state->get_MaxNumLayersInCache(&value), S_OK);
    EXPECT_EQ(value, 2);
    ASSERT_EQ(state->put_MaxLayerSize(7), S_OK);
    ASSERT_EQ(state->get_MaxLayerSize(&value), S_OK);
    EXPECT_EQ(value, 7);
    // The net state counts in millions and the layer management in units, so 7 is stored as
    // 7000000.
    EXPECT_EQ(management.m_RELayerSize, 7000000);

    OpenLogGate log;
    ASSERT_NE(log.record, nullptr);
    // One value below the range and one above it; 32767, the largest signed 16-bit number, is
    // still accepted below. A refused value is traced before the call returns, and the limit stays
    // at 2.
    for (const LONG refused : {0, 40000}) {
        EXPECT_EQ(state->put_MaxNumLayersInCache(refused), E_INVALIDARG);
        EXPECT_EQ(log.record->format,
                  "CoNetState::put_MaxNumLayersInCache: " + std::to_string(refused));
    }
    ASSERT_EQ(state->get_MaxNumLayersInCache(&value), S_OK);
    EXPECT_EQ(value, 2);
    ASSERT_EQ(state->put_MaxNumLayersInCache(32767), S_OK);
    ASSERT_EQ(state->get_MaxNumLayersInCache(&value), S_OK);
    EXPECT_EQ(value, 32767);
}

TEST_F(NetStateConfigurationTest, NewNetStateAndTime) {
    ComPtr<CoNetState> fresh = MakeComObject<CoNetState>();
    // The defaults of a net state that no one has configured: 30 layers kept in the folder, and -1
    // for both the time and the attribute set.
    LONG kept = 0;
    ASSERT_EQ(fresh->get_MaxNumLayersInLayerPath(&kept), S_OK);
    EXPECT_EQ(kept, 30);
    DATE time = 0;
    ASSERT_EQ(fresh->get_Time(&time), S_OK);
    EXPECT_EQ(time, -1.0);
    LONG set = 0;
    ASSERT_EQ(fresh->get_AttributeSet(&set), S_OK);
    EXPECT_EQ(set, -1);

    OpenLogGate log;
    ASSERT_NE(log.record, nullptr);
    // A DATE counts days from 1899-12-30, and the number after the slash is seconds since 1970.
    // For 25570.5 that is (25570.5 - 25569) * 86400 = 129600. The 1960 date lies 3653 days before
    // 1970 and is traced as 0, not as a negative number.
    const struct {
        DATE date;
        const char* line;
    } cases[] = {
        {25569.0, "CoNetState::put_Time: 25569.000/0"},      // 1970-01-01 00:00
        {21916.0, "CoNetState::put_Time: 21916.000/0"},      // 1960-01-01
        {25570.5, "CoNetState::put_Time: 25570.500/129600"}, // no time-zone conversion
    };
    for (const auto& c : cases) {
        ASSERT_EQ(fresh->put_Time(c.date), S_OK);
        EXPECT_EQ(log.record->format, c.line);
        ASSERT_EQ(fresh->get_Time(&time), S_OK);
        // The DATE comes back exactly as set, even for 1960, so the 0 in the trace does not
        // replace the stored time.
        EXPECT_EQ(time, c.date);
    }
}

TEST_F(NetStateConfigurationTest, WithoutLayerManagement) {
    // SetLayerManagement is not called on this one, so calls that need the layer management answer
    // E_UNEXPECTED, getters included.
    ComPtr<CoNetState> fresh = MakeComObject<CoNetState>();
    LONG value = 0;
    EXPECT_EQ(fresh->EnableSegmentAttribute(5, 1, 1, 1, 1), E_UNEXPECTED);
    EXPECT_EQ(fresh->DisableSegmentAttribute(5), E_UNEXPECTED);
    EXPECT_EQ(fresh->EnableFerryAttribute(5, 1, 1), E_UNEXPECTED);
    EXPECT_EQ(fresh->DisableFerryAttribute(5), E_UNEXPECTED);
    EXPECT_EQ(fresh->put_MaxLayerSize(5), E_UNEXPECTED);
    EXPECT_EQ(fresh->get_MaxLayerSize(&value), E_UNEXPECTED);
    EXPECT_EQ(fresh->put_MaxNumLayersInCache(5), E_UNEXPECTED);
    EXPECT_EQ(fresh->get_MaxNumLayersInCache(&value), E_UNEXPECTED);
    // The layers kept in the folder belong to the net state.
    EXPECT_EQ(fresh->put_MaxNumLayersInLayerPath(4), S_OK);
    ASSERT_EQ(fresh->get_MaxNumLayersInLayerPath(&value), S_OK);
    EXPECT_EQ(value, 4);
}

// A trace line that cannot be built (the heap exhausted while the method formats it) is the
// method's failure, answered by its guard, and the method changes nothing.
TEST_F(NetStateConfigurationTest, ALineThatCannotBeBuiltFailsTheCallInsteadOfEscapingIt) {
    const struct {
        const char* method;
        std::function<HRESULT(CoNetState&)> call;
    } cases[] = {
        {"EnableSegmentAttribute",
         [](CoNetState& s) { return s.EnableSegmentAttribute(5, 9, 9, 9, 9); }},
        {"DisableFerryAttribute", [](CoNetState& s) { return s.DisableFerryAttribute(5); }},
        {"put_AttributeSet", [](CoNetState& s) { return s.put_AttributeSet(7); }},
        {"put_AttributeSetCollisionStrategy",
         [](CoNetState& s) { return s.put_AttributeSetCollisionStrategy(2); }},
        {"put_MaxNumLayersInCache", [](CoNetState& s) { return s.put_MaxNumLayersInCache(9); }},
        {"put_MaxNumLayersInLayerPath",
         [](CoNetState& s) { return s.put_MaxNumLayersInLayerPath(9); }},
        {"DeleteSegment", [](CoNetState& s) { return s.DeleteSegment(1, 2, 3, 4); }},
    };
    for (const auto& c : cases) {
        HRESULT hr = S_OK;
        bool fired = false;
        {
            // The inner block ends the failing allocation before the assertions, which may need
            // the heap themselves. The flag is copied out first, because E_FAIL counts only if the
            // allocation failure really happened.
            failalloc::FailingAllocation failing(1);
            hr = c.call(*state);
            fired = failing.Fired();
        }
        EXPECT_TRUE(fired) << c.method;
        EXPECT_EQ(hr, E_FAIL) << c.method;
    }
    // None of the refused values arrived: segment 5 is still off, and the limits are 2 and 30
    // rather than 9.
    EXPECT_FALSE(Segment(5).active);
    LONG value = 0;
    ASSERT_EQ(state->get_MaxNumLayersInCache(&value), S_OK);
    EXPECT_EQ(value, 2);
    ASSERT_EQ(state->get_MaxNumLayersInLayerPath(&value), S_OK);
    EXPECT_EQ(value, 30);
    int32_t strategy = -1;
    ASSERT_EQ(state->get_AttributeSetCollisionStrategy(&strategy), S_OK);
    EXPECT_NE(strategy, 2);
}

} // namespace
