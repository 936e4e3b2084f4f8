// The road editor's operations on the routing module's road-editor layer cache: eviction order,
// file numbering, activation and the readers, over gmock stand-ins of the layer control and
// layer access.

#include "routing/engine/layers/LayerManagement.h"
#include "testing/doubles/LayerManagementMocks.h"
#include "testing/gtest/RecordingLogEnvironment.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <fstream>

namespace rtg {
namespace {

namespace fs = std::filesystem;
using ::testing::_;
using testing::MockFactory;
using ::testing::Return;
using testing::TempFolder;

// The static initialiser makes the call, so the environment is registered before the tests run;
// the pointer itself is not read again. googletest takes ownership of the environment, so nothing
// here may delete it.
const ::testing::Environment* const kRecordingLog =
    ::testing::AddGlobalTestEnvironment(new fixtures::RecordingLogEnvironment);

// Holds a fresh log record for one scope and sets its gate back to 0 at the end, also when a
// failed ASSERT leaves the test early. The record can be null, hence the check in the destructor
// and the ASSERT_NE in the test that uses it. Copying is barred because the first copy to go would
// close the gate for the other.
class OpenLogGate {
public:
    OpenLogGate() : record(fixtures::FreshLogRecord()) {}
    ~OpenLogGate() {
        if (record != nullptr) {
            record->gate = 0;
        }
    }
    OpenLogGate(const OpenLogGate&) = delete;
    OpenLogGate& operator=(const OpenLogGate&) = delete;
    FakeLogRecord* record;
};

class RELayerCacheTest : public ::testing::Test {
protected:
    // The folder must exist before Final runs: an ofstream creates no directories, and its failed
    // open would pass unnoticed.
    void SetUp() override { fs::create_directories(folder); }
    // The two files of a final layer as the net state leaves them before inserting it.
    void Final() {
        // Each insertion moves this pair away under a numbered name, so a test calls Final again
        // before every InsertLayer.
        std::ofstream(folder + "/REFinal.bin") << "layer";
        std::ofstream(folder + "/REFinal.bin.lif") << "info";
    }

    // Members are initialised in this order: folder reads dir, and control and access come from
    // factory, so neither dir nor factory may move below its users.
    TempFolder dir;
    std::string folder = dir.Path() + "/re";
    MockFactory factory;
    std::unique_ptr<LayerControl> control = factory.MakeLayerControl();
    std::unique_ptr<LayerAccess> access = factory.MakeLayerAccess();
};

TEST_F(RELayerCacheTest, EvictionTakesTheOldestThenTheSmallerIndex) {
    // With no saved state the cache holds two layers, which is why the third insertion below is
    // the first to log one off.
    CLayerManagement::CLayerCache cache(access.get(), control.get(), folder, "7_99", nullptr);
    Final();
    const int16_t first = cache.InsertLayer(1, "REFinal", {"a.bin"});
    Final();
    const int16_t second = cache.InsertLayer(1, "REFinal", {"b.bin"});
    // The first two insertions number their files 1 and 2.
    EXPECT_TRUE(fs::exists(folder + "/REFinal_7_99_1.bin"));
    EXPECT_TRUE(fs::exists(folder + "/REFinal_7_99_2.bin.lif"));
    // Both never activated (time 0): the smaller index goes.
    Final();
    const int16_t third = cache.InsertLayer(1, "REFinal", {"c.bin"});
    EXPECT_EQ(factory.reLogOffs, std::vector<int16_t>{first});
    // An evicted layer does not reset the counter.
    EXPECT_TRUE(fs::exists(folder + "/REFinal_7_99_3.bin"));

    // An activated layer stays ahead of one never activated.
    cache.SetActiveLayer(second);
    Final();
    cache.InsertLayer(1, "REFinal", {});
    EXPECT_EQ(factory.reLogOffs.back(), third);

    // Of equal times the smaller index goes.
    cache.m_Entries.begin()->second.lastUse = 500;
    std::next(cache.m_Entries.begin())->second.lastUse = 500;
    // The entries are ordered by index, so the first one has the smaller index. It is read before
    // the insertion, which erases that entry.
    const int16_t smaller = cache.m_Entries.begin()->first;
    Final();
    cache.InsertLayer(1, "REFinal", {});
    EXPECT_EQ(factory.reLogOffs.back(), smaller);
}

// Room is made before the new layer goes in. With a limit of 1 and layers 3 and 4 held, both must
// go, in ascending order since both have time 0, and only the new layer is left.
TEST_F(RELayerCacheTest, MaximumOfOneRemovesEveryLayerFirst) {
    LayerCacheState saved;
    saved.m_MaxLayerCount = 1;
    CLayerManagement::CLayerCache cache(access.get(), control.get(), folder, "7_99", &saved);
    cache.m_Entries[3].name = "x";
    cache.m_Entries[4].name = "y";
    Final();
    const int16_t index = cache.InsertLayer(1, "REFinal", {"s"});
    EXPECT_EQ(factory.reLogOffs, (std::vector<int16_t>{3, 4}));
    ASSERT_EQ(cache.m_Entries.size(), 1U);
    EXPECT_EQ(cache.m_Entries.begin()->first, index);
}

TEST_F(RELayerCacheTest, MaximumOfZeroOrLessSetsNoLimit) {
    for (const int16_t maximum : {int16_t{0}, int16_t{-3}}) {
        SCOPED_TRACE(maximum);
        // Both passes share one factory, so the log-offs of the first must not count in the
        // second.
        factory.reLogOffs.clear();
        LayerCacheState saved;
        saved.m_MaxLayerCount = maximum;
        CLayerManagement::CLayerCache cache(access.get(), control.get(), folder, "7_99", &saved);
        cache.m_Entries[3].name = "x";
        cache.m_Entries[4].name = "y";
        Final();
        cache.InsertLayer(1, "REFinal", {"s"});
        EXPECT_TRUE(factory.reLogOffs.empty());
        // The two planted entries and the inserted one: nothing was evicted.
        EXPECT_EQ(cache.m_Entries.size(), 3U);
    }
}

// When the control returns an index that already has an entry, the sources are replaced but the
// time stays: 1234 survives while the source list becomes "n". The limit of 5 keeps eviction from
// taking the planted entry first.
TEST_F(RELayerCacheTest, ReinsertUnderAHeldIndexKeepsTheLastUse) {
    CLayerManagement::CLayerCache cache(access.get(), control.get(), folder, "7_99", nullptr);
    cache.m_MaxLayerCount = 5;
    cache.m_Entries[10].lastUse = 1234; // the control hands out 10 next
    Final();
    EXPECT_EQ(cache.InsertLayer(1, "REFinal", {"n"}), 10);
    EXPECT_EQ(cache.GetLastUsedTime(10), 1234);
    EXPECT_EQ(cache.GetLayerSources(10), std::vector<std::string>{"n"});
}

TEST_F(RELayerCacheTest, ActivationAndReaders) {
    CLayerManagement::CLayerCache cache(access.get(), control.get(), folder, "7_99", nullptr);
    Final();
    const int16_t a = cache.InsertLayer(1, "REFinal", {"s1.bin", "s2.bin"});
    Final();
    const int16_t b = cache.InsertLayer(1, "REFinal", {"s2.bin"});
    EXPECT_EQ(cache.GetLastUsedTime(a), 0);
    EXPECT_EQ(cache.GetActiveLayer(), -1);

    // The clock can tick during the test, so the stored time is checked against a reading before
    // and one after rather than for equality.
    const auto before = static_cast<int32_t>(std::time(nullptr));
    cache.SetActiveLayer(a);
    EXPECT_GE(cache.GetLastUsedTime(a), before);
    EXPECT_LE(cache.GetLastUsedTime(a), static_cast<int32_t>(std::time(nullptr)));
    EXPECT_EQ(cache.GetActiveLayer(), a);

    // The active layer again only refreshes its time.
    cache.m_Entries[a].lastUse = 1;
    // The time was set to 1 so that the refresh shows; a second activation within the same second
    // would otherwise look the same as none. The access is not called again, so activated still
    // holds a single entry.
    cache.SetActiveLayer(a);
    EXPECT_GE(cache.GetLastUsedTime(a), before);
    EXPECT_EQ(factory.activated, std::vector<int16_t>{a});

    EXPECT_EQ(cache.FindLayersWithSource("s2.bin"), (std::set<int16_t>{a, b}));
    EXPECT_EQ(cache.FindLayersWithSource("s1.bin"), std::set<int16_t>{a});
    // Source names are compared with case, and an unknown name or index yields an empty result or
    // 0 instead of an exception.
    EXPECT_TRUE(cache.FindLayersWithSource("S1.BIN").empty());
    EXPECT_TRUE(cache.FindLayersWithSource("unknown").empty());
    EXPECT_TRUE(cache.GetLayerSources(77).empty());
    EXPECT_EQ(cache.GetLastUsedTime(77), 0);
}

TEST_F(RELayerCacheTest, RefusedActivationLeavesNoLayerActive) {
    CLayerManagement::CLayerCache cache(access.get(), control.get(), folder, "7_99", nullptr);
    Final();
    const int16_t a = cache.InsertLayer(1, "REFinal", {});
    cache.SetActiveLayer(a);
    // Set only after layer a was activated, so the refusal meets b. The cache must then report -1
    // and not fall back to a.
    EXPECT_CALL(*factory.lastAccess, SetActiveLayer(_)).WillOnce(Return(-1));
    Final();
    const int16_t b = cache.InsertLayer(1, "REFinal", {});
    EXPECT_THROW(cache.SetActiveLayer(b), LayerManagementError);
    EXPECT_EQ(cache.GetActiveLayer(), -1);
}

TEST_F(RELayerCacheTest, LinesOnTheRoadEditorChannel) {
    CLayerManagement::CLayerCache cache(access.get(), control.get(), folder, "7_99", nullptr);
    OpenLogGate log;
    ASSERT_NE(log.record, nullptr);
    Final();
    const int16_t a = cache.InsertLayer(1, "REFinal", {});
    // The record shows the latest line, so each call is checked before the next one overwrites it.
    EXPECT_EQ(log.record->channel, "CVN.RE");
    EXPECT_EQ(log.record->level, 300);
    EXPECT_EQ(log.record->format,
              "<-- CLayerManagement::CLayerCache::InsertLayer REFinal as REFinal_7_99_1");
    cache.SetActiveLayer(a);
    EXPECT_EQ(log.record->channel, "CVN.RE");
    EXPECT_EQ(log.record->format, "CLayerManagement::CLayerCache::SetActiveLayer (" +
                                      std::to_string(a) + ") REFinal_7_99_1");
}

// The log-on comes after the eviction, the numbering and the file move, and a refusal undoes none
// of them: the first layer is gone, the files carry number 3, and the next insertion takes 4.
TEST_F(RELayerCacheTest, RefusedInsertionKeepsTheEvictionsTheCounterAndTheMovedFiles) {
    CLayerManagement::CLayerCache cache(access.get(), control.get(), folder, "7_99", nullptr);
    Final();
    const int16_t first = cache.InsertLayer(1, "REFinal", {"a"});
    Final();
    cache.InsertLayer(1, "REFinal", {"b"});
    EXPECT_CALL(*factory.lastControl, LogOnRERequest(_, _, _, _))
        .WillOnce(Return(-1))
        .WillRepeatedly(::testing::DoDefault());
    Final();
    // A plain try block, because the message is checked as well as the type; ADD_FAILURE reports
    // the case where nothing is thrown.
    try {
        cache.InsertLayer(1, "REFinal", {"c"});
        ADD_FAILURE() << "no refusal";
    } catch (const LayerManagementError& e) {
        EXPECT_STREQ(e.what(), "Failed to insert re layer in cache");
    }
    EXPECT_EQ(factory.reLogOffs, std::vector<int16_t>{first});
    EXPECT_EQ(cache.m_Entries.size(), 1U);
    EXPECT_TRUE(fs::exists(folder + "/REFinal_7_99_3.bin"));
    EXPECT_TRUE(fs::exists(folder + "/REFinal_7_99_3.bin.lif"));
    EXPECT_FALSE(fs::exists(folder + "/REFinal.bin"));
    Final();
    cache.InsertLayer(1, "REFinal", {"d"});
    EXPECT_TRUE(fs::exists(folder + "/REFinal_7_99_4.bin"));
}

TEST_F(RELayerCacheTest, DeactivatingAndActivatingALayerNotHeld) {
    CLayerManagement::CLayerCache cache(access.get(), control.get(), folder, "7_99", nullptr);
    Final();
    const int16_t a = cache.InsertLayer(1, "REFinal", {});
    cache.SetActiveLayer(a);
    cache.SetActiveLayer(-1);
    EXPECT_EQ(cache.GetActiveLayer(), -1);
    // A repeated -1 does not reach the access, so activated lists it once. Index 77 has no entry,
    // yet it is passed on and becomes the active layer.
    cache.SetActiveLayer(-1);
    cache.SetActiveLayer(77);
    EXPECT_EQ(cache.GetActiveLayer(), 77);
    EXPECT_EQ(factory.activated, (std::vector<int16_t>{a, -1, 77}));
    CLayerManagement::CLayerCache without(nullptr, control.get(), folder, "7_99", nullptr);
    // Without a layer access, activation has no effect and the active layer stays -1.
    without.SetActiveLayer(a);
    EXPECT_EQ(without.GetActiveLayer(), -1);
}

} // namespace
} // namespace rtg
