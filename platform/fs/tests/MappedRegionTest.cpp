/*
 * Exercises opening, resizing and mapping files through descriptors and views. A descriptor is
 * opened first and checked, then a region maps part of it at an offset that is a multiple of the
 * system's page size. Written bytes are read back through an ordinary stream to show that they
 * reached the file.
 */
#include "platform/fs/MappedRegion.h"
#include "platform/sync/BaseTypes.h"
#include "testing/TempTree.h"

#include <gtest/gtest.h>

#include <cstring>
#include <unistd.h>

using platform::fs::FileDescriptor;
using platform::fs::MappedRegion;
using platform::fs::MappingGranularity;
using platform::fs::OpenExistingFile;

namespace {

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(MappedRegion, GranularityIsThePageSizeOfTheSystem) {
    EXPECT_EQ(MappingGranularity(), static_cast<size_t>(sysconf(_SC_PAGESIZE)));
}

TEST(MappedRegion, MapsAtAlignedOffsetsAndRefusesOthers) {
    TempTree tree;
    const size_t g = MappingGranularity();
    std::string content(2 * g + 10, 'a');
    content[g] = 'X';
    content[2 * g + 9] = 'Z';
    tree.File("Data.bin", content);

    FileDescriptor file = OpenExistingFile(tree / "data.BIN", true);
    ASSERT_TRUE(file.Valid());
    uint64_t size = 0;
    ASSERT_TRUE(file.Size(&size));
    EXPECT_EQ(size, content.size());

    MappedRegion region;
    // With a page of 4096 bytes the file has 8202. The view starts at 4096 and is 4106 long, so
    // its last index, 4105, is file offset 8201, where "Z" stands.
    ASSERT_TRUE(region.Map(file, g, g + 10, false));
    EXPECT_EQ(static_cast<char>(region.Data()[0]), 'X');
    EXPECT_EQ(static_cast<char>(region.Data()[g + 9]), 'Z');
    // The failed call also drops the view mapped before it, as the next line shows, so pointers
    // from Data() are void even after a refusal.
    EXPECT_FALSE(region.Map(file, g / 2, 10, false)) << "unaligned offset";
    EXPECT_FALSE(region.Mapped());
    EXPECT_FALSE(region.Map(file, 0, 0, false)) << "zero length";
    EXPECT_FALSE(region.Map(file, 0, 10, true)) << "writable view of a read-only file";
}

TEST(MappedRegion, WritesReachTheFileOnFlushAndResizeZeroFills) {
    TempTree tree;
    tree.File("rw.bin", "abcdef");
    FileDescriptor file = OpenExistingFile(tree / "rw.bin", false);
    ASSERT_TRUE(file.Valid());
    ASSERT_TRUE(file.Resize(8));
    {
        // The block ends both regions before the file is read back.
        MappedRegion region;
        ASSERT_TRUE(region.Map(file, 0, 8, true));
        std::memcpy(region.Data(), "AB", 2);
        EXPECT_EQ(static_cast<char>(region.Data()[7]), '\0');
        EXPECT_TRUE(region.Flush());
        MappedRegion moved = std::move(region);
        // The source of a move gives up its view, so a single owner is left to unmap it.
        EXPECT_FALSE(region.Mapped());
        EXPECT_TRUE(moved.Mapped());
    }
    // The length is given because the text holds zeros, at which the constructor would otherwise
    // stop.
    EXPECT_EQ(ReadAll(tree / "rw.bin"), std::string("ABcdef\0\0", 8));
}

TEST(MappedRegion, OpenRefusesMissingFilesAndFolders) {
    TempTree tree;
    tree.Folder("dir");
    EXPECT_FALSE(OpenExistingFile(tree / "none.bin", true).Valid());
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(OpenExistingFile(tree / "dir", true).Valid());
    tree.File("empty.bin");
    FileDescriptor empty = OpenExistingFile(tree / "empty.bin", true);
    ASSERT_TRUE(empty.Valid());
    // Starts at 1 so that the zero below must have been written by Size.
    uint64_t size = 1;
    EXPECT_TRUE(empty.Size(&size));
    EXPECT_EQ(size, 0u);
}

} // namespace
