/*
 * Runs the record readers over a map set that holds no regions, cities or lines, and checks return
 * codes, cursor state and log text. The fixture writes the files, binds a reader to the source and
 * only then opens it. The log checks depend on the capture being active, while the return codes
 * are checked either way.
 */
#include "kernel/locating/index/MapRecordReader.h"

#include <gtest/gtest.h>

#include "kernel/geoaccess/access/DataAccessManager.h"
#include "kernel/geoaccess/access/GeoAccessSource.h"
#include "kernel/locating/index/IndexRecords.h"
#include "kernel/locating/index/LocatingError.h"
#include "testing/ManagerTestSupport.h"

namespace {

// A map data set without regions, cities or lines: an ".lv1" with one tile and an empty
// ".gcd".
class EmptyMapSet : public ::testing::Test {
protected:
    void SetUp() override {
        managertest::WriteLv1(*m_manager.GetFileCache(), Wide(m_tree / "de.lv1"));
        managertest::WriteGcd(*m_manager.GetFileCache(), Wide(m_tree / "de.gcd"));
        ASSERT_EQ(m_reader.SetSource(m_tree / "de", 1, &m_source), 0);
        ASSERT_EQ(m_source.Open(Wide(m_tree / "de")), GeoAccessSource::kGcxMissing);
    }

    // Declaration order matters: m_manager takes its path from m_tree and m_source keeps a pointer
    // to m_manager, so each must be constructed after the one it uses and destroyed before it.
    TempTree m_tree;
    CDataAccessManager_Impl m_manager{Wide(m_tree / "none.ini")};
    GeoAccessSource m_source{&m_manager};
    CityRecordReader m_reader;
};

} // namespace

TEST_F(EmptyMapSet, FirstWithoutRecordsEndsTheWalkAndSaysSo) {
    LogCapture log(m_tree);
    CityRecordCursor cursor(nullptr);
    EXPECT_EQ(m_reader.First(cursor), locerr::EndOfRecords);
    EXPECT_EQ(cursor.GetSource(), &m_source); // bound before the operation
    if (log.Active()) {
        EXPECT_TRUE(log.Contains("Couldn't retrieve first record. GeoAccessError: No error"));
    }
    EXPECT_EQ(m_reader.Next(cursor), locerr::EndOfRecords);
    if (log.Active()) {
        EXPECT_TRUE(log.Contains("Last record already reached"));
    }
}

// The none handle counts as success: GetRecord returns 0 and binds the cursor to the source, but
// the cursor stays at its end. A real handle must fail here, since the set has no line record.
TEST_F(EmptyMapSet, TheNoneHandleLeavesTheCursorAlone) {
    RegionRecordReader regions;
    ASSERT_EQ(regions.SetSource(m_tree / "de", 1, &m_source), 0);
    RegionRecordCursor cursor(nullptr);
    EXPECT_EQ(regions.GetRecord(kNoneGeoAccessHandle, cursor), 0);
    EXPECT_TRUE(cursor.IsAtEnd());
    LineRecordReader lines;
    ASSERT_EQ(lines.SetSource(m_tree / "de", 1, &m_source), 0);
    LineRecordCursor line(nullptr);
    EXPECT_EQ(lines.GetRecord(kNoneGeoAccessHandle, line), 0);
    EXPECT_EQ(line.GetSource(), &m_source);
    EXPECT_NE(lines.GetRecord(0x0000000500000007ull, line), 0);
}

TEST(MapRecordReader, ReopeningWithoutASourceNeedsOneBound) {
    TempTree tree;
    LogCapture log(tree);
    CityRecordReader reader;
    EXPECT_NE(reader.SetSource("/nowhere/de", 1), 0);
    if (log.Active()) {
        EXPECT_TRUE(log.Contains("Error: Couldn't set GeoAccess Source. Path: /nowhere/de"));
    }
}
