/*
 * Checks how small objects treat the memory they are given: a fixed-size region attribute record
 * inside a file section, and a transport reader created from a byte block. The fixture writes a
 * file with one 160-byte section filled with 0xEE and keeps its frame open, so a test can assign
 * that section, write to it and recognise untouched bytes. The reader test needs no file and
 * passes in plain arrays.
 */
#include "kernel/geoaccess/GeoAccessError.h"
#include "kernel/geoaccess/access/DataAccess.h"
#include "kernel/geoaccess/access/RegioAttribute.h"
#include "kernel/geoaccess/cursors/CombinedTransportReader.h"
#include "testing/DataAccessTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

class SmallSectionObjectsTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_cache = std::make_unique<FileCache>(Wide(m_tree / "none.ini"));
        m_path = Wide(m_tree / "block.lv1");
        ASSERT_TRUE(WriteSectionFile(*m_cache, m_path, {{15, Bytes(160, 0xEE)}}));
        m_frame = std::make_unique<FileFrame>(false, m_cache.get());
        ASSERT_EQ(m_frame->Open(m_path), 0);
    }
    // The frame is committed and closed while the cache still exists, since members are destroyed
    // after this body. A test that has closed the frame itself must reset the pointer, or it would
    // be closed twice.
    ~SmallSectionObjectsTest() override {
        if (m_frame) {
            m_frame->Commit();
            m_frame->Close();
        }
    }
    int32_t Assign(RegioAttribute& block, int32_t end) {
        return block.AssignSection(RegioAttribute::kSectionKind, m_frame->GetFileId(),
                                   m_frame->GetSectionOffset(15), end);
    }

    // Declaration order counts: destruction runs backwards, so the frame goes before the cache it
    // uses, and the directory tree goes last.
    TempTree m_tree;
    std::unique_ptr<FileCache> m_cache;
    WideString m_path;
    std::unique_ptr<FileFrame> m_frame;
};

TEST_F(SmallSectionObjectsTest, RegionAttributeRecord) {
    RegioAttribute block(m_cache.get());
    EXPECT_EQ(block.Initialize(), geoerr::NoMemoryGiven); // no memory handed over
    ASSERT_EQ(Assign(block, m_frame->GetSectionEnd(15)), 0);
    ASSERT_EQ(block.Initialize(), 0);
    EXPECT_EQ(block.Initialize(), geoerr::AlreadyOpen);
    EXPECT_EQ(block.Create(), geoerr::AlreadyOpen);
    const int32_t begin = m_frame->GetSectionOffset(15);
    // A record takes 128 bytes, so 127 is one too few even for index 0. In the next check, index 1
    // would cover bytes 128 to 255 of 160.
    EXPECT_EQ(block.WriteRecord(begin, begin + 127, 0), geoerr::SectionTooSmall);
    // A record that would end past the section is refused instead of written.
    EXPECT_EQ(block.WriteRecord(begin, begin + 160, 1), geoerr::SectionTooSmall);
    // Indexes whose record offset does not fit 32 bits are refused, not wrapped to a place
    // before the section.
    for (const int32_t index : {INT32_MAX, INT32_MAX / 128, -1}) {
        EXPECT_EQ(block.WriteRecord(begin, begin + 160, index), geoerr::SectionTooSmall) << index;
    }
    block.Close();
    EXPECT_FALSE(block.IsOpen());
    ASSERT_EQ(Assign(block, m_frame->GetSectionEnd(15)), 0);
    // Create is refused on an open block, hence the Close and the new assignment above.
    ASSERT_EQ(block.Create(), 0);
    m_frame->Commit();
    m_frame->Close();
    m_frame.reset();
    // Read back after commit and close: the record's 128 bytes are now zero, and the 32 bytes
    // behind it keep their fill.
    EXPECT_EQ(ReadSection(*m_cache, m_path, 15), Zeros(128) + Bytes(32, 0xEE));
}

TEST(CombinedTransportReader, CreatorRefusesBlocksOfOtherVersions) {
    CDataAccess access(0, nullptr);
    const uint8_t version2[] = {2, 0, 0, 0, 0, 0, 0, 0};
    const uint8_t version1[] = {1, 0, 0, 0, 0, 0, 0, 0};
    // Each call has one reason to yield null: version 2 in a full block, version 1 cut to 3 bytes,
    // and a missing data access object.
    EXPECT_EQ(CreateCombinedTransportReader(&access, version2, version2 + 8), nullptr);
    EXPECT_EQ(CreateCombinedTransportReader(&access, version1, version1 + 3), nullptr);
    EXPECT_EQ(CreateCombinedTransportReader(nullptr, version1, version1 + 8), nullptr);
}
