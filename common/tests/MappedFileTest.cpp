#include "common/os/MappedFile.h"
#include "platform/fs/MappedRegion.h"
#include "testing/TempTree.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

WideString W(const std::string& utf8) {
    return WideString::FromUtf8(utf8.c_str());
}

// Byte i of a fixture file is i % 251, so every offset can be told from its content.
std::string Pattern(size_t size) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<char>(i % 251);
    }
    return bytes;
}

uint8_t PatternByte(size_t i) {
    return static_cast<uint8_t>(i % 251);
}

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(MappedFile, OpensOnlyExistingNonEmptyFiles) {
    TempTree tree;
    tree.File("empty.bin");
    tree.File("Data.bin", "abc");
    MappedFile file;
    EXPECT_FALSE(file.Open(W(tree / "missing.bin"), true));
    EXPECT_FALSE(file.IsOpen());

    EXPECT_FALSE(file.Open(W(tree / "empty.bin"), false)) << "an empty file cannot be mapped";
    EXPECT_FALSE(file.IsOpen());
    EXPECT_TRUE(file.Path().IsEmpty());
    MappedView view;
    EXPECT_FALSE(file.MapView(view, 0));

    ASSERT_TRUE(file.Open(W(tree / "DATA.BIN"), true)); // found whatever its case
    EXPECT_EQ(file.Size(), 3u);
    EXPECT_TRUE(file.IsReadOnly());
    EXPECT_FALSE(file.Open(W(tree.Root()), true)) << "a folder is no file";
}

TEST(MappedFile, RefusesFilesOf4GiBAndMore) {
    TempTree tree;
    tree.File("huge.bin");
    std::filesystem::resize_file(tree / "huge.bin", (uint64_t{1} << 32) + 16); // sparse
    MappedFile file;
    EXPECT_FALSE(file.Open(W(tree / "huge.bin"), true)) << "the 32-bit size would be 16";
    EXPECT_FALSE(file.IsOpen());
}

TEST(MappedFile, ViewsStartAtThePlatformsGranularity) {
    const size_t g = platform::fs::MappingGranularity();
    const size_t size = 2 * g + 100;
    TempTree tree;
    tree.File("data.bin", Pattern(size));
    MappedFile file;
    ASSERT_TRUE(file.Open(W(tree / "data.bin"), true));
    ASSERT_EQ(file.Size(), size);

    struct Case {
        size_t offset, length; // length 0 = to the end
        size_t expectedLength;
    };
    const Case cases[] = {
        {0, 0, size},        {5, 10, 10},
        {g, 16, 16},         {g + 7, 0, size - g - 7},
        {2 * g - 3, 10, 10},                            // crosses a granularity boundary
        {size - 1, 1, 1},    {10, size + 1, size - 10}, // longer than the file: to the end
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offset);
        MappedView view;
        view.length = static_cast<uint32_t>(c.length);
        ASSERT_TRUE(file.MapView(view, static_cast<uint32_t>(c.offset)));
        EXPECT_EQ(view.length, c.expectedLength);
        const size_t lead = static_cast<size_t>(view.data - view.Base());
        EXPECT_EQ(lead, c.offset % g);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(view.Base()) % g, 0u);
        EXPECT_EQ(static_cast<uint8_t>(view.data[0]), PatternByte(c.offset));
        EXPECT_EQ(static_cast<uint8_t>(view.data[view.length - 1]),
                  PatternByte(c.offset + view.length - 1));
        EXPECT_EQ(file.ViewCount(), 1u);
        EXPECT_TRUE(file.UnmapView(view));
        EXPECT_EQ(view.data, nullptr);
        EXPECT_EQ(view.Base(), nullptr);
        EXPECT_EQ(file.ViewCount(), 0u);
    }
}

TEST(MappedFile, RangesOutsideTheFileAreRefused) {
    TempTree tree;
    tree.File("data.bin", Pattern(100));
    MappedFile file;
    ASSERT_TRUE(file.Open(W(tree / "data.bin"), true));
    struct Case {
        uint32_t offset, length;
    };
    // Bytes mapped past the end of a file cannot be touched; such views must not be made.
    const Case cases[] = {{100, 0}, {150, 0}, {90, 20}, {0xFFFFFFF0u, 50}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offset);
        MappedView view;
        view.length = c.length;
        EXPECT_FALSE(file.MapView(view, c.offset));
        EXPECT_EQ(view.Base(), nullptr);
    }
    EXPECT_EQ(file.ViewCount(), 0u);
    MappedView unmapped;
    EXPECT_FALSE(file.UnmapView(unmapped));
}

TEST(MappedFile, ResizeWaitsForEveryViewToBeUnmapped) {
    TempTree tree;
    tree.File("data.bin", Pattern(100));
    MappedFile file;
    ASSERT_TRUE(file.Open(W(tree / "data.bin"), false));
    MappedView view;
    ASSERT_TRUE(file.MapView(view, 0));
    EXPECT_FALSE(file.Resize(300));
    EXPECT_EQ(file.Size(), 100u);
    EXPECT_EQ(std::filesystem::file_size(tree / "data.bin"), 100u);

    ASSERT_TRUE(file.UnmapView(view));
    ASSERT_TRUE(file.Resize(300));
    EXPECT_EQ(file.Size(), 300u);
    EXPECT_EQ(std::filesystem::file_size(tree / "data.bin"), 300u);
    view.length = 0;
    ASSERT_TRUE(file.MapView(view, 0));
    EXPECT_EQ(view.length, 300u);
    EXPECT_EQ(static_cast<uint8_t>(view.data[99]), PatternByte(99));
    for (size_t i = 100; i < 300; ++i) {
        ASSERT_EQ(static_cast<uint8_t>(view.data[i]), 0u) << i;
    }
    ASSERT_TRUE(file.UnmapView(view));

    ASSERT_TRUE(file.Resize(50));
    EXPECT_EQ(std::filesystem::file_size(tree / "data.bin"), 50u);
    EXPECT_FALSE(file.Resize(0)) << "an empty file cannot be mapped again";
    EXPECT_FALSE(file.IsOpen());
}

TEST(MappedFile, ResizeOfAReadOnlyFileFailsAndKeepsTheFileUsable) {
    TempTree tree;
    tree.File("data.bin", Pattern(100));
    MappedFile file;
    ASSERT_TRUE(file.Open(W(tree / "data.bin"), true));
    EXPECT_FALSE(file.Resize(200)) << "the size could not be set";
    EXPECT_EQ(file.Size(), 100u);
    EXPECT_EQ(std::filesystem::file_size(tree / "data.bin"), 100u);
    MappedView view;
    ASSERT_TRUE(file.MapView(view, 40));
    EXPECT_EQ(static_cast<uint8_t>(view.data[0]), PatternByte(40));
    EXPECT_TRUE(file.UnmapView(view));
}

TEST(MappedFile, FlushWritesAViewBackAndViewsOutliveTheFile) {
    TempTree tree;
    tree.File("data.bin", std::string(64, 'a'));
    MappedFile file;
    ASSERT_TRUE(file.Open(W(tree / "data.bin"), false));
    MappedView view;
    view.length = 4;
    ASSERT_TRUE(file.MapView(view, 10));
    std::memcpy(view.data, "WXYZ", 4);
    file.Flush(view);
    const std::string content = ReadAll(tree / "data.bin");
    EXPECT_EQ(content.substr(8, 8), "aaWXYZaa");

    file.CloseMapping();
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(file.ViewCount(), 0u);
    EXPECT_EQ(std::memcmp(view.data, "WXYZ", 4), 0) << "the caller's view stays mapped";
    MappedView unmapped;
    file.Flush(unmapped); // nothing to do
}

} // namespace
