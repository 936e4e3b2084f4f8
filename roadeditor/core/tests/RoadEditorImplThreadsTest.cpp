// One road editor used from two threads at once, as the host's managers and the street view's
// paint thread use the net state's editor: every operation keeps its own transaction.

#include "roadeditor/core/RoadEditorImpl.h"

#include "kernel/network/RtgMapData.h"
#include "testing/BuildPaths.h"
#include "testing/RoadEditorDatabase.h"
#include "testing/SqliteFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

CUniqueEdge Key(uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2) {
    CUniqueEdge key;
    key.dataSetId = 276;
    key.tileNumber = fixtures::kFixtureTile;
    key.from.Set(x1, y1, 0);
    key.to.Set(x2, y2, 0);
    return key;
}

TEST(RoadEditorImplThreads, AddsAndReadsFromTwoThreadsKeepTheirTransactions) {
    fixtures::TemporaryFolder folder;
    const std::string path = folder / "RoadEditor.mdb";
    fixtures::WriteRoadEditorSqlite(
        path, fixtures::FromProgramFolder(CARTAVION_ROADEDITOR_SCHEMA_DIR "/roadeditor.sqlite.sql"),
        true);
    RtgMapData noMap(RtgMapData::modeWithMapData);
    RoadEditorImpl editor;
    ASSERT_EQ(editor.Init(MakeJetInitString(path), &noMap), 0);

    constexpr int kAdds = 20;
    std::atomic<int> failures{0};
    std::thread writer([&] {
        for (int i = 0; i < kAdds; ++i) {
            SegmentAttributeValue value(21, AttributeValue::Int(100 + i));
            value.period.begin = 1000 + i; // a period row of its own each time
            if (editor.AddSegmentAttribute(1, Key(10, 20, 30, 40), value) != 0) {
                ++failures;
            }
        }
    });
    std::thread reader([&] {
        for (int i = 0; i < kAdds; ++i) {
            SegmentAttributeValues list;
            if (editor.GetActiveSegmentAttributes(1, 1706702400, Key(50, 60, 40, 50), list) != 0 ||
                list.size() != 2) {
                ++failures;
            }
        }
    });
    writer.join();
    reader.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(fixtures::ReadSqliteRows(path, "SELECT AutoID FROM RESegmentAttribute").size(),
              4u + kAdds);
    EXPECT_EQ(fixtures::ReadSqliteRows(path, "SELECT AutoID FROM REPeriod").size(), 2u + kAdds);
}

} // namespace
