#include "routing/engine/manager/TrafficInfoStore.h"

#include "platform/com/ComError.h"
#include "testing/ScratchFolder.h"
#include "testing/writers/FixtureBytes.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace rtg {
namespace {

using fixtures::AppendLE;

// A "tis" file typed field by field from its layout.
struct TisBytes {
    std::vector<uint8_t> bytes;

    TisBytes& Header(int32_t version, int32_t count) {
        AppendLE(bytes, static_cast<uint32_t>(version), 4);
        AppendLE(bytes, 42, 2);
        AppendLE(bytes, static_cast<uint32_t>(count), 4);
        return *this;
    }
    // A record with the given number of segments: segment k is (level 3, tile 1000 + k,
    // offsets k, k + 1, k + 2).
    TisBytes& Record(double from, double to, uint8_t type, uint8_t direction, int32_t x, int32_t y,
                     int32_t segments) {
        AppendLE(bytes, std::bit_cast<uint64_t>(from), 8);
        AppendLE(bytes, std::bit_cast<uint64_t>(to), 8);
        AppendLE(bytes, type, 1);
        AppendLE(bytes, direction, 1);
        AppendLE(bytes, static_cast<uint32_t>(x), 4);
        AppendLE(bytes, static_cast<uint32_t>(y), 4);
        AppendLE(bytes, static_cast<uint32_t>(segments), 4);
        for (int32_t k = 0; k < segments; ++k) {
            AppendLE(bytes, 3, 2);
            AppendLE(bytes, 1000U + static_cast<uint32_t>(k), 4);
            AppendLE(bytes, static_cast<uint8_t>(k), 1);
            AppendLE(bytes, static_cast<uint8_t>(k + 1), 1);
            AppendLE(bytes, static_cast<uint8_t>(k + 2), 1);
        }
        return *this;
    }
};

TrafficInfoRecord RecordOf(double from, double to, uint8_t type, uint8_t direction, int32_t x,
                           int32_t y, int32_t segments) {
    TrafficInfoRecord r{from, to, type, direction, x, y, {}};
    for (int32_t k = 0; k < segments; ++k) {
        r.segments.emplace_back(3, 1000U + static_cast<uint32_t>(k), static_cast<uint8_t>(k),
                                static_cast<uint8_t>(k + 1), static_cast<uint8_t>(k + 2));
    }
    return r;
}

std::vector<uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class TrafficInfoStoreTest : public ::testing::Test {
protected:
    std::u16string PathOf(const std::string& name) const {
        const std::string p = folder.File(name);
        return {p.begin(), p.end()};
    }
    void Write(const std::string& name, const std::vector<uint8_t>& bytes) const {
        ASSERT_TRUE(fixtures::WriteFileBytes(folder.File(name), bytes));
    }

    ScratchFolder folder{"tis"};
};

TEST_F(TrafficInfoStoreTest, NoFileGivesAnEmptyStoreAndNoFileUntilSomethingIsAdded) {
    TrafficInfoStore store;
    store.SetFile(PathOf("tis"));
    EXPECT_TRUE(store.HasFile());
    EXPECT_TRUE(store.Records().empty());
    store.Clear();
    EXPECT_FALSE(store.IsModified()); // clearing nothing changes nothing
    store.SaveIfModified();
    EXPECT_FALSE(std::filesystem::exists(folder.File("tis")));

    store.Add(RecordOf(1.0, 2.0, etitClosure, 1, 10, 20, 3));
    store.SaveIfModified();
    EXPECT_EQ(ReadBytes(folder.File("tis")).size(), 10U + 57U);
}

TEST_F(TrafficInfoStoreTest, TheFixturesOfThreeSegmentRecordsAreReadAndWrittenByteForByte) {
    const auto one = TisBytes().Header(302, 1).Record(45000.5, 45001.25, 3, 2, -7, 9, 3).bytes;
    const auto two = TisBytes()
                         .Header(302, 2)
                         .Record(45000.5, 45001.25, 3, 2, -7, 9, 3)
                         .Record(1.0, 2.0, 1, 0, 100, 200, 3)
                         .bytes;
    EXPECT_EQ(one.size() - 10, 57U);
    EXPECT_EQ(two.size(), 124U);

    Write("tis", two);
    {
        TrafficInfoStore store;
        store.SetFile(PathOf("tis"));
        ASSERT_EQ(store.Records().size(), 2U);
        EXPECT_EQ(store.Records()[0], RecordOf(45000.5, 45001.25, 3, 2, -7, 9, 3));
        EXPECT_EQ(store.Records()[1], RecordOf(1.0, 2.0, 1, 0, 100, 200, 3));
        EXPECT_EQ(store.VersionRead(), 302);
        EXPECT_FALSE(store.IsModified());
    }
    std::filesystem::remove(folder.File("tis"));
    {
        TrafficInfoStore store;
        store.SetFile(PathOf("tis"));
        store.Add(RecordOf(45000.5, 45001.25, 3, 2, -7, 9, 3));
        store.Add(RecordOf(1.0, 2.0, 1, 0, 100, 200, 3));
        store.Save();
        EXPECT_FALSE(store.IsModified());
    }
    EXPECT_EQ(ReadBytes(folder.File("tis")), two);
}

TEST_F(TrafficInfoStoreTest, OtherVersionsLoadNothing) {
    // 301 and lower: nothing loaded, the next save writes 302.
    Write("tis", TisBytes().Header(301, 1).Record(1, 2, 3, 0, 0, 0, 1).bytes);
    TrafficInfoStore store;
    store.SetFile(PathOf("tis"));
    EXPECT_TRUE(store.Records().empty());
    EXPECT_EQ(store.VersionRead(), 301);
    store.Add(RecordOf(1, 2, 3, 0, 0, 0, 0));
    store.Close();
    EXPECT_EQ(ReadBytes(folder.File("tis")),
              TisBytes().Header(302, 1).Record(1, 2, 3, 0, 0, 0, 0).bytes);

    // 303: nothing loaded, and the file stays as it is unless the store changes.
    const auto newer = TisBytes().Header(303, 1).Record(1, 2, 3, 0, 0, 0, 1).bytes;
    Write("tis", newer);
    {
        TrafficInfoStore later;
        later.SetFile(PathOf("tis"));
        EXPECT_TRUE(later.Records().empty());
        later.Clear();
    }
    EXPECT_EQ(ReadBytes(folder.File("tis")), newer);

    // Shorter than a version: an empty store.
    Write("tis", {0x2E, 0x01});
    TrafficInfoStore shortFile;
    shortFile.SetFile(PathOf("tis"));
    EXPECT_TRUE(shortFile.Records().empty());
}

// A truncated file fails and leaves the store without a file; the records read before the
// failure stay until the next load, which makes the store the image of its own file.
TEST_F(TrafficInfoStoreTest, ATruncatedFileFailsAndLeavesTheStoreWithoutAFile) {
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        size_t kept; // records read before the failure; SIZE_MAX: not looked at
    };
    const Case cases[] = {
        {"count beyond the records", TisBytes().Header(302, 3).Record(1, 2, 3, 0, 0, 0, 1).bytes,
         SIZE_MAX},
        {"segments beyond the end",
         [] {
             auto b = TisBytes().Header(302, 1).Record(1, 2, 3, 0, 0, 0, 3).bytes;
             b.erase(b.end() - 4, b.end());
             return b;
         }(),
         0},
        {"second record's segments cut",
         [] {
             auto b = TisBytes()
                          .Header(302, 2)
                          .Record(1, 2, etitClosure, 0, 0, 0, 1)
                          .Record(3, 4, etitLong, 0, 0, 0, 3)
                          .bytes;
             b.erase(b.end() - 4, b.end());
             return b;
         }(),
         1},
        {"negative count", TisBytes().Header(302, -1).bytes, 0},
        {"header cut", {0x2E, 0x01, 0, 0, 42}, 0},
    };
    const auto valid = TisBytes().Header(302, 1).Record(5, 6, etitShort, 2, 7, 8, 2).bytes;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Write("tis", c.bytes);
        TrafficInfoStore store;
        try {
            store.SetFile(PathOf("tis"));
            ADD_FAILURE() << "no failure";
        } catch (const _com_error& e) {
            EXPECT_EQ(static_cast<uint32_t>(e.Error()), 0x80070026U);
        }
        EXPECT_FALSE(store.HasFile());
        if (c.kept != SIZE_MAX) {
            EXPECT_EQ(store.Records().size(), c.kept);
        }
        // The next engine start reads the mended file: its one record, nothing of the failed
        // load's.
        Write("tis", valid);
        store.SetFile(PathOf("tis"));
        EXPECT_TRUE(store.HasFile());
        ASSERT_EQ(store.Records().size(), 1U);
        EXPECT_EQ(store.Records()[0], RecordOf(5, 6, etitShort, 2, 7, 8, 2));
    }
}

// A failed load's records do not outlive the next load, whatever that load finds: no file, or
// a version that loads nothing.
TEST_F(TrafficInfoStoreTest, TheLoadAfterAFailedOneDropsWhatTheFailedOneRead) {
    struct Case {
        const char* name;
        std::vector<uint8_t> next; // empty: no file
    };
    const Case cases[] = {
        {"no file", {}},
        {"version 301", TisBytes().Header(301, 1).Record(1, 2, 3, 0, 0, 0, 1).bytes},
        {"version 303", TisBytes().Header(303, 1).Record(1, 2, 3, 0, 0, 0, 1).bytes},
    };
    auto cut = TisBytes()
                   .Header(302, 2)
                   .Record(1, 2, etitClosure, 0, 0, 0, 1)
                   .Record(3, 4, etitLong, 0, 0, 0, 3)
                   .bytes;
    cut.erase(cut.end() - 4, cut.end());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Write("tis", cut);
        TrafficInfoStore store;
        EXPECT_THROW(store.SetFile(PathOf("tis")), _com_error);
        ASSERT_EQ(store.Records().size(), 1U);
        std::filesystem::remove(folder.File("tis"));
        if (!c.next.empty()) {
            Write("tis", c.next);
        }
        store.SetFile(PathOf("tis"));
        EXPECT_TRUE(store.Records().empty());
        EXPECT_FALSE(store.IsModified());
    }
}

// Traffic information set while the store had no file (the engine's map is open, its file
// failed to load) was matched to that map's segments: the next map's store starts without it,
// and its file is not written with it.
TEST_F(TrafficInfoStoreTest, WhatWasSetWithoutAFileIsNotCarriedToTheNextFile) {
    struct Case {
        const char* name;
        std::vector<uint8_t> next; // empty: no file
    };
    const Case cases[] = {
        {"no file", {}},
        {"version 301", TisBytes().Header(301, 0).bytes},
        {"version 303", TisBytes().Header(303, 1).Record(1, 2, 3, 0, 0, 0, 1).bytes},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Write("tis", TisBytes().Header(302, 2).Record(1, 2, etitClosure, 0, 0, 0, 1).bytes);
        TrafficInfoStore store;
        EXPECT_THROW(store.SetFile(PathOf("tis")), _com_error);
        store.Clear();
        store.Add(RecordOf(5, 6, etitLong, 1, 1, 2, 2));
        EXPECT_THROW(store.SaveIfModified(), _com_error); // no file to save to
        if (c.next.empty()) {
            std::filesystem::remove(folder.File("next"));
        } else {
            Write("next", c.next);
        }
        store.SetFile(PathOf("next"));
        EXPECT_TRUE(store.Records().empty());
        EXPECT_FALSE(store.IsModified());
        store.Close();
        EXPECT_EQ(std::filesystem::exists(folder.File("next")), !c.next.empty());
        if (!c.next.empty()) {
            EXPECT_EQ(ReadBytes(folder.File("next")), c.next);
        }
    }
}

TEST_F(TrafficInfoStoreTest, SettingTheSamePathTwiceSavesInBetweenAndReadsBack) {
    TrafficInfoStore store;
    store.SetFile(PathOf("tis"));
    store.Add(RecordOf(5, 6, etitLong, 1, 1, 2, 2));
    store.SetFile(PathOf("tis"));
    ASSERT_EQ(store.Records().size(), 1U);
    EXPECT_EQ(store.Records()[0], RecordOf(5, 6, etitLong, 1, 1, 2, 2));
    EXPECT_FALSE(store.IsModified());

    // Backslashes name the same file.
    std::u16string windowsForm = PathOf("tis");
    windowsForm.replace(windowsForm.rfind(u'/'), 1, u"\\");
    TrafficInfoStore other;
    other.SetFile(windowsForm);
    EXPECT_EQ(other.Records().size(), 1U);
}

TEST_F(TrafficInfoStoreTest, ASaveThatCannotCreateItsFileFailsAndKeepsTheChanges) {
    std::filesystem::create_directory(folder.File("tis"));
    TrafficInfoStore store;
    store.SetFile(PathOf("tis")); // a folder: nothing to read
    store.Add(RecordOf(1, 2, 3, 0, 0, 0, 1));
    EXPECT_THROW(store.Save(), _com_error);
    EXPECT_TRUE(store.IsModified());
    EXPECT_EQ(store.Records().size(), 1U);

    // The next engine start cannot save them either: it fails and leaves the store as it was.
    const std::string before = store.File();
    EXPECT_THROW(store.SetFile(PathOf("next")), _com_error);
    EXPECT_EQ(store.File(), before);
    EXPECT_TRUE(store.IsModified());
    EXPECT_EQ(store.Records().size(), 1U);
}

} // namespace
} // namespace rtg
