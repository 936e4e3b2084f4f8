#include "kernel/geoquery/tests/FakeLayer.h"
#include "platform/sync/Clock.h"

#include <gtest/gtest.h>

namespace geoquery {
namespace {

using namespace testfakes;

using GeoRecordsetThreadsTest = GeoRecordsetTest;

TEST_F(GeoRecordsetThreadsTest, AsynchronousOpenAnswersFetchingAndEofWaitsForTheFirstRow) {
    ASSERT_EQ(Open(kQuery, CGeoRecordset::kAsyncFetch), S_OK);
    EXPECT_FALSE(Eof());
    EXPECT_EQ(Value(1), 1);
    LONG state = 0;
    recordset->get_State(&state);
    EXPECT_EQ(state, geoStateOpen);
}

TEST_F(GeoRecordsetThreadsTest, ReleasingDuringAnAsynchronousOpenFreesTheRecordsetOnce) {
    const int before = g_liveRecordsets.load();
    ASSERT_EQ(Open(kQuery, CGeoRecordset::kAsyncFetch), S_OK);
    recordset->Release();
    recordset = new FakeRecordset(Layer());
    recordset->AddRef();
    for (int i = 0; i < 2000 && g_liveRecordsets.load() != before; ++i) {
        Sleep(1);
    }
    EXPECT_EQ(g_liveRecordsets.load(), before);
}

} // namespace
} // namespace geoquery
