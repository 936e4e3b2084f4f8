#include "kernel/geoquery/tests/FakeLayer.h"
#include "platform/sync/Clock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace geoquery {
namespace {

using namespace testfakes;

// A worker may still hold the recordset when a test ends: wait until every recordset is gone,
// so that the next test counts from zero.
class GeoRecordsetThreadsTest : public GeoRecordsetTest {
protected:
    static bool AllFreedWithin(int milliseconds) {
        for (int i = 0; i < milliseconds && g_liveRecordsets.load() != 0; ++i) {
            Sleep(1);
        }
        return g_liveRecordsets.load() == 0;
    }
    void TearDown() override {
        GeoRecordsetTest::TearDown();
        EXPECT_TRUE(AllFreedWithin(kPatienceMs));
    }
    static constexpr int kPatienceMs = 5000;
};

TEST_F(GeoRecordsetThreadsTest, AsynchronousOpenAnswersFetchingAndEofWaitsForTheFirstRow) {
    ASSERT_EQ(Open(kQuery, CGeoRecordset::kAsyncFetch), S_OK);
    EXPECT_FALSE(Eof());
    EXPECT_EQ(Value(1), 1);
    LONG state = 0;
    recordset->get_State(&state);
    EXPECT_EQ(state, geoStateOpen);
}

TEST_F(GeoRecordsetThreadsTest, ReleasingDuringAnAsynchronousOpenFreesTheRecordsetOnce) {
    ASSERT_EQ(Open(kQuery, CGeoRecordset::kAsyncFetch), S_OK);
    recordset->Release();
    recordset = nullptr;
    EXPECT_TRUE(AllFreedWithin(kPatienceMs));
    recordset = new FakeRecordset(Layer());
    recordset->AddRef();
}

// A client cancels from a second thread while the first opens the recordset again and again:
// each Open deletes the previous predicate tree and builds a new one, which Cancel must never
// walk half deleted. The opens that Cancel does not hit answer their rows.
TEST_F(GeoRecordsetThreadsTest, CancelFromAnotherThreadWhileOpenRebuildsTheTree) {
    constexpr int kOpens = 400;
    std::atomic<bool> done{false};
    std::thread canceller([&] {
        while (!done.load()) {
            EXPECT_EQ(recordset->Cancel(), S_OK);
        }
    });
    int opened = 0;
    for (int i = 0; i < kOpens; ++i) {
        const HRESULT hr = Open(kQuery);
        EXPECT_TRUE(SUCCEEDED(hr)) << i;
        opened += hr == S_OK ? 1 : 0;
    }
    done = true;
    canceller.join();
    EXPECT_GT(opened, 0);
    ASSERT_EQ(Open(kQuery), S_OK);
    EXPECT_FALSE(Eof());
    EXPECT_EQ(Value(1), 1);
}

} // namespace
} // namespace geoquery
