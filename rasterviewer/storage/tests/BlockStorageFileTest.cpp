/*
 * Checks the block file at byte level: a root directory of named values, a table that maps handles
 * to places in the file, and the data blocks themselves. The tests write through the class, close
 * it, and then compare the raw bytes or open the file again. Units are 512 bytes; directory and
 * table blocks take 8 units each, the directory starting at unit 0 and the table at unit 8.
 * BlockStorageFile has the directory alone, BlockStorageFileWithBAT adds the handle table. Mode 1
 * opens for writing and mode 0 for reading.
 */
#include "rasterviewer/storage/BlockStorageFile.h"

#include "rasterviewer/storage/tests/StorageTestSupport.h"
#include "testing/ScratchFolder.h"
#include "testing/gtest/RecordingLogEnvironment.h"
#include "testing/writers/RasterDatabaseWriter.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace rasterviewer {
namespace {

using testsupport::FileBytes;
using testsupport::IntAt;
using testsupport::PatchInt;

// GoogleTest takes ownership of the environment and needs it registered before the tests run;
// initializing a variable at namespace scope does this ahead of main.
const ::testing::Environment* const kRecordingLog =
    ::testing::AddGlobalTestEnvironment(new fixtures::RecordingLogEnvironment);

class BlockStorageFileTest : public ::testing::Test {
protected:
    std::string Path(const char* name) const { return m_folder.File(name); }
    ScratchFolder m_folder{"rvfile"};
};

TEST_F(BlockStorageFileTest, CreatedAndClosedAtOnceIsTheTyped24Units) {
    BlockStorageFileWithBAT file;
    file.SetFileName(Path("bare.rvDB"));
    ASSERT_TRUE(file.Create(1));
    ASSERT_TRUE(file.Close());
    // The 24 units are the first directory block, the table block and a second directory block,
    // which the directory writer moves on to once an entry has been written.
    EXPECT_EQ(FileBytes(Path("bare.rvDB")), fixtures::BareBlockFileBytes());
}

TEST_F(BlockStorageFileTest, EmptyDirectoryOccupiesTheFirstBlockAlone) {
    BlockStorageFile file;
    file.SetFileName(Path("plain"));
    ASSERT_TRUE(file.Create(1));
    ASSERT_TRUE(file.Close());
    // Without any entry the writer does not move on, so 8 units of 512 bytes remain.
    EXPECT_EQ(FileBytes(Path("plain")).size(), 4096U);
    ASSERT_TRUE(file.Open(0));
    EXPECT_EQ(file.GetRootValue("x", nullptr, 0), -1);
    EXPECT_TRUE(file.Close());
}

// The first data area holds the used count and 4080 directory bytes; the writer still moves
// on to one more block after the last byte.
TEST_F(BlockStorageFileTest, DirectoryBytesFillTheFirstAreaThenReachTheSecond) {
    struct Case {
        int32_t valueLength;
        size_t fileBytes;
        int32_t secondBlockFirstByte;
    };
    // An entry of name "v" takes 6 bytes besides its value.
    for (const Case& c : {Case{4074, 8192, 0}, Case{4075, 12288, 0x5A}}) {
        SCOPED_TRACE(c.valueLength);
        BlockStorageFile file;
        file.SetFileName(Path("dir"));
        ASSERT_TRUE(file.Create(1));
        std::vector<uint8_t> value(c.valueLength, 0x5A);
        ASSERT_TRUE(file.SetRootValue("v", value.data(), c.valueLength));
        ASSERT_TRUE(file.Close());
        const std::vector<uint8_t> bytes = FileBytes(Path("dir"));
        ASSERT_EQ(bytes.size(), c.fileBytes);
        EXPECT_EQ(IntAt(bytes, 8), c.valueLength + 6);
        // The last four bytes of a directory block link to the next one by its unit: 4096 / 512 =
        // 8.
        EXPECT_EQ(IntAt(bytes, 4092), 8);
        EXPECT_EQ(bytes[4096 + 8], c.secondBlockFirstByte);
        ASSERT_TRUE(file.Open(0));
        std::vector<uint8_t> back(c.valueLength);
        EXPECT_EQ(file.GetRootValue("v", back.data(), c.valueLength), c.valueLength);
        EXPECT_EQ(back, value);
        file.Close();
    }
}

TEST_F(BlockStorageFileTest, The511thHandleAppendsAndLinksASecondTableBlock) {
    BlockStorageFileWithBAT file;
    file.SetFileName(Path("bat"));
    ASSERT_TRUE(file.Create(1));
    // A table block has 12 header bytes and 8 for each entry, so 4096 bytes hold 510 entries and
    // 12 + 510 * 8 = 4092 bytes are in use. Handles count from 0, so the last one here is 509.
    for (int i = 0; i < 510; ++i) {
        ASSERT_EQ(file.AllocBlock(1), i);
    }
    ASSERT_TRUE(file.Close());
    std::vector<uint8_t> bytes = FileBytes(Path("bat"));
    EXPECT_EQ(IntAt(bytes, 8 * 512 + 4), 4092);
    EXPECT_EQ(IntAt(bytes, 8 * 512 + 8), -1);
    ASSERT_TRUE(file.Open(1));
    EXPECT_EQ(file.AllocBlock(1), 510);
    ASSERT_TRUE(file.Close());
    bytes = FileBytes(Path("bat"));
    // The link at byte 8 of the first table block was -1 while it was the last; now it gives the
    // unit of the second, which holds one entry: 12 + 8 = 20 bytes.
    const int32_t second = IntAt(bytes, 8 * 512 + 8);
    ASSERT_GT(second, 0);
    EXPECT_EQ(IntAt(bytes, second * 512 + 4), 20);
    EXPECT_EQ(IntAt(bytes, second * 512 + 8), -1);
    ASSERT_TRUE(file.Open(0));
    EXPECT_EQ(file.TableSize(), 511);
    EXPECT_EQ(file.LookupHandle(510).count, 1);
    file.Close();
}

TEST_F(BlockStorageFileTest, ShortBufferGivesTheLengthAndCopiesNothing) {
    BlockStorageFile file;
    file.SetFileName(Path("root"));
    ASSERT_TRUE(file.Create(1));
    const uint8_t value[] = {1, 2, 3, 4, 5, 6};
    ASSERT_TRUE(file.SetRootValue("six", value, 6));
    uint8_t out[6] = {};
    // The return value is the length needed, so a caller can ask again with a buffer of 6 bytes;
    // -1 is kept for a name that does not exist.
    EXPECT_EQ(file.GetRootValue("six", out, 5), 6);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(file.GetRootValue("none", out, 6), -1);
    file.Close();
}

TEST_F(BlockStorageFileTest, ReadBlockRefusesHandlesWithoutStorageAndShortBuffers) {
    BlockStorageFileWithBAT file;
    file.SetFileName(Path("blocks"));
    ASSERT_TRUE(file.Create(1));
    const int32_t handle = file.AllocBlock(2);
    std::vector<uint8_t> buffer(1024, 7);
    EXPECT_TRUE(file.WriteBlock(handle, 2, buffer.data()));
    // Three refusals: a negative handle, a handle not yet given out, and room for 1 unit where the
    // block has 2.
    EXPECT_FALSE(file.ReadBlock(-1, 2, buffer.data()));
    EXPECT_FALSE(file.ReadBlock(handle + 1, 2, buffer.data()));
    EXPECT_FALSE(file.ReadBlock(handle, 1, buffer.data()));
    std::vector<uint8_t> back(1024, 0);
    EXPECT_TRUE(file.ReadBlock(handle, 2, back.data()));
    EXPECT_EQ(back, buffer);
    file.Close();
}

// An object created again after Close makes a new file as a fresh object would: nothing of
// the earlier file's directory (its table's place, its values) is carried into it, so the new
// file closes and opens with its own blocks.
TEST_F(BlockStorageFileTest, CreatedAgainAfterCloseTheFileStartsAfresh) {
    BlockStorageFileWithBAT file;
    file.SetFileName(Path("first"));
    ASSERT_TRUE(file.Create(1));
    const uint8_t v[] = {1, 2, 3, 4};
    ASSERT_TRUE(file.SetRootValue("old", v, 4));
    for (int i = 0; i < 3; ++i) {
        ASSERT_GE(file.AllocBlock(2), 0);
    }
    ASSERT_TRUE(file.Close());
    file.SetFileName(Path("second"));
    ASSERT_TRUE(file.Create(1));
    // The first file had given out handles 0 to 2; starting at 0 again shows that its table was
    // dropped.
    const int32_t handle = file.AllocBlock(1);
    EXPECT_EQ(handle, 0);
    std::vector<uint8_t> block(512, 5);
    EXPECT_TRUE(file.WriteBlock(handle, 1, block.data()));
    ASSERT_TRUE(file.Close());
    // The 24 units of an otherwise bare file plus the one data block.
    EXPECT_EQ(FileBytes(Path("second")).size(), 24U * 512 + 512);

    BlockStorageFileWithBAT reader;
    reader.SetFileName(Path("second"));
    ASSERT_TRUE(reader.Open(0));
    EXPECT_EQ(reader.GetRootValue("old", nullptr, 0), -1);
    EXPECT_EQ(reader.TableSize(), 1);
    std::vector<uint8_t> back(512, 0);
    EXPECT_TRUE(reader.ReadBlock(handle, 1, back.data()));
    EXPECT_EQ(back, block);
    reader.Close();
}

TEST_F(BlockStorageFileTest, CreateMakesOneMissingFolderLevel) {
    BlockStorageFileWithBAT file;
    file.SetFileName(Path("new\\db.rvDB"));
    EXPECT_TRUE(file.Create(1));
    file.Close();
    BlockStorageFileWithBAT deeper;
    deeper.SetFileName(Path("missing\\also\\db.rvDB"));
    // Two folder levels are missing here, and Create makes one at most.
    EXPECT_FALSE(deeper.Create(1));
    EXPECT_FALSE(deeper.IsOpen());
    BlockStorageFileWithBAT evenMode;
    evenMode.SetFileName(Path("even.rvDB"));
    EXPECT_FALSE(evenMode.Create(2));
}

TEST_F(BlockStorageFileTest, ReadOnlyOpenAndCloseLeavesTheFileUnchanged) {
    ASSERT_TRUE(fixtures::WriteFileBytes(Path("ro"), fixtures::BareBlockFileBytes()));
    BlockStorageFileWithBAT file;
    file.SetFileName(Path("ro"));
    ASSERT_TRUE(file.Open(0));
    const uint8_t v[] = {1, 2, 3, 4};
    // The value is accepted into the directory in memory although the file was opened for reading;
    // Close then writes nothing back.
    EXPECT_TRUE(file.SetRootValue("x", v, 4));
    EXPECT_TRUE(file.Close());
    EXPECT_EQ(FileBytes(Path("ro")), fixtures::BareBlockFileBytes());
}

TEST_F(BlockStorageFileTest, CopyRootValuesKeepsEachFilesOwnFirstBatBlock) {
    BlockStorageFileWithBAT a;
    a.SetFileName(Path("a"));
    ASSERT_TRUE(a.Create(1));
    const uint8_t v[] = {9, 9};
    a.SetRootValue("extra", v, 2);
    BlockStorageFileWithBAT b;
    b.SetFileName(Path("b"));
    ASSERT_TRUE(b.Create(1));
    b.AllocBlock(3);
    // Move b's table behind its data block by forcing another first table block.
    uint8_t first[4] = {};
    ASSERT_EQ(a.GetRootValue("FirstBatBlock", first, 4), 4);
    // Unit 99 merely has to differ from the table's real place, so that a copied value would show.
    const uint8_t other[4] = {99, 0, 0, 0};
    b.SetRootValue("FirstBatBlock", other, 4);
    ASSERT_TRUE(a.CopyRootValues(b));
    uint8_t after[4] = {};
    a.GetRootValue("FirstBatBlock", after, 4);
    EXPECT_EQ(after[0], first[0]);
    // The copy replaces the whole set of values: a name that the source lacks is gone from the
    // target.
    EXPECT_EQ(a.GetRootValue("extra", nullptr, 0), -1);
    a.Close();
    // Both files were created alike, so a's value is also the true place of b's table. It is put
    // back before b closes.
    b.SetRootValue("FirstBatBlock", first, 4);
    b.Close();
}

TEST_F(BlockStorageFileTest, WhileAReaderHoldsTheFileAWritersCreateFails) {
    ASSERT_TRUE(fixtures::WriteFileBytes(Path("held.rvDB"), fixtures::BareBlockFileBytes()));
    BlockStorageFileWithBAT reader;
    reader.SetFileName(Path("held.rvDB"));
    ASSERT_TRUE(reader.Open(0));
    BlockStorageFileWithBAT secondReader;
    secondReader.SetFileName(Path("held.rvDB"));
    EXPECT_TRUE(secondReader.Open(0));
    secondReader.Close();
    BlockStorageFileWithBAT writer;
    writer.SetFileName(Path("held.rvDB"));
    EXPECT_FALSE(writer.Create(1));
    EXPECT_FALSE(writer.Open(1));
    // The refused Create must not have truncated the file or written to it.
    EXPECT_EQ(FileBytes(Path("held.rvDB")), fixtures::BareBlockFileBytes());
    reader.Close();
    EXPECT_TRUE(writer.Create(1));
    writer.Close();
}

// Damaged files fail to open with a line at level 20, are closed again, and never make the
// reader leave its buffers or loop.
TEST_F(BlockStorageFileTest, DamagedFilesFailToOpenAndAreClosedAgain) {
    using Patch = std::function<void(std::vector<uint8_t>&)>;
    struct Case {
        const char* what;
        Patch patch;
    };
    // Each case makes one kind of change to a valid bare file of 24 units. The bytes in use of a
    // table block must be 12 plus a multiple of 8 and fit in 4096, which rules out 4100, 11 and
    // 13. A chain loops when a block links to its own unit, 16 for the directory and 8 for the
    // table. A used count of 9000 is more than two directory blocks can hold.
    const std::vector<Case> cases = {
        {"truncated inside the directory", [](auto& b) { b.resize(3000); }},
        {"truncated inside the table block", [](auto& b) { b.resize(8 * 512 + 100); }},
        {"table bytes in use 4100", [](auto& b) { PatchInt(b, 8 * 512 + 4, 4100); }},
        {"table bytes in use 11", [](auto& b) { PatchInt(b, 8 * 512 + 4, 11); }},
        {"table bytes in use 13", [](auto& b) { PatchInt(b, 8 * 512 + 4, 13); }},
        {"directory chain loops back", [](auto& b) { PatchInt(b, 16 * 512 + 4092, 16); }},
        {"table chain loops back", [](auto& b) { PatchInt(b, 8 * 512 + 8, 8); }},
        {"table entry past the end",
         [](auto& b) {
             // One entry is in use, and it covers units 20 to 27 in a file that ends after unit
             // 23.
             PatchInt(b, 8 * 512 + 4, 20);
             PatchInt(b, 8 * 512 + 12, 20);
             PatchInt(b, 8 * 512 + 16, 8);
         }},
        {"table link past the end", [](auto& b) { PatchInt(b, 8 * 512 + 8, 4000); }},
        {"directory link past the end", [](auto& b) { PatchInt(b, 4092, 4000); }},
        {"directory used count beyond its blocks", [](auto& b) { PatchInt(b, 8, 9000); }},
        {"empty file", [](auto& b) { b.clear(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bytes = fixtures::BareBlockFileBytes();
        c.patch(bytes);
        ASSERT_TRUE(fixtures::WriteFileBytes(Path("bad"), bytes));
        // Taken anew for each case, so that a line logged by an earlier one cannot satisfy the
        // checks. It can be null, in which case the log checks are left out.
        FakeLogRecord* log = fixtures::FreshLogRecord();
        BlockStorageFileWithBAT file;
        file.SetFileName(Path("bad"));
        EXPECT_FALSE(file.Open(0));
        EXPECT_FALSE(file.IsOpen());
        if (log != nullptr) {
            EXPECT_EQ(log->channel, "CVN.RV");
            EXPECT_EQ(log->level, 20);
        }
        // Closed again: a writer may take the file.
        BlockStorageFileWithBAT writer;
        writer.SetFileName(Path("bad"));
        EXPECT_TRUE(writer.Create(1));
        writer.Close();
    }
}

} // namespace
} // namespace rasterviewer
