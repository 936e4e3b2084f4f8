/*
 * Checks the layer block in shared memory, from the arithmetic of its layout and the file behind
 * it up to the lookup of single profiles and the text dump. Most tests build a small block with
 * LayerBlock, put a layer with one country into a row and read it back through ShmLayerAccess,
 * which must be opened with the block's number first. One test reads from a second process,
 * another damages the layer's offsets on purpose. Negative results are part of the contract, and
 * the tests pin each of them.
 */
#include "routing/engine/layers/SharedMemory.h"
#include "testing/LayerBlockFixture.h"

#include "testing/writers/GLLayerWriter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

namespace rtg {
namespace {

using testing::LayerBlock;
using testing::TempFolder;

// Two normal slots of 8192 bytes and one RE slot of 1024, so rows 0 and 1 are normal and row 2 is
// the first RE row.
constexpr shm::Layout kSmall{8192, 2, 1024, 1};

// Segment 2 has a profile only in direction 0 and segment 4 only in direction 1, so the tests can
// ask for a direction that is empty. A segment's code is the country times 10'000'000 plus its
// number, which makes segment 2 of country 3 30'000'002.
fixtures::GLLayer OneCountryLayer() {
    fixtures::GLLayer layer;
    layer.start = 1'600'000'000;
    layer.durationMinutes = 60;
    layer.generated = 1'599'990'000;
    fixtures::GLCountry country;
    country.index = 3;
    country.segmentCount = 4;
    country.profiles[2] = {fixtures::GLProfileRecord{12, 2, {{4, 50}, {8, 80}}}, std::nullopt};
    country.profiles[4] = {std::nullopt, fixtures::GLProfileRecord{12, -1, {{1, 30}}}};
    layer.countries.push_back(country);
    return layer;
}

TEST(SharedMemoryLayoutTest, SizesAndNames) {
    EXPECT_EQ(shm::FileName(1), "1.fmo");
    EXPECT_EQ(shm::FileName(4294967295U), "4294967295.fmo");
    const shm::Layout layout{10'000'000, 10, 1'000'000, 10};
    // The block has a head of 36 bytes, 20 rows of 104 bytes, then ten slots of 10'000'000 and ten
    // of 1'000'000. The first RE slot therefore starts at 36 + 2080 + 100'000'000.
    EXPECT_EQ(layout.DataSize(), 110'002'116);
    EXPECT_EQ(layout.RESlot(10), 100'002'116);
    // Three slots of 1'000'000'000 bytes do not fit a signed 32-bit size, so the answer is -1 and
    // not a wrapped number.
    EXPECT_EQ((shm::Layout{1'000'000'000, 3, 0, 0}.DataSize()), -1);
    EXPECT_EQ((shm::Layout{-1, 3, 0, 0}.DataSize()), -1);
}

TEST(SharedMemoryHandlerTest, CreatesAttachesAndHoldsASharedLock) {
    TempFolder folder;
    // The folder may end in a backslash; the file is still created directly inside it.
    SharedMemoryHandler creator(1, folder.Path() + "\\");
    EXPECT_EQ(creator.GetState(), SharedMemoryHandler::Constructed);
    ASSERT_EQ(creator.Create(100), 0);
    EXPECT_TRUE(std::filesystem::exists(folder.Path() + "/1.fmo"));
    // Four bytes more than asked for: the size word stands in front of the data.
    EXPECT_EQ(std::filesystem::file_size(folder.Path() + "/1.fmo"), 104U);
    creator.Data()[99] = 7;

    SharedMemoryHandler reader(1, folder.Path());
    ASSERT_EQ(reader.Attach(), 0);
    EXPECT_EQ(reader.DataSize(), 100);
    EXPECT_EQ(reader.Data()[99], 7);

    // While the block is mapped nobody gets an exclusive lock on it.
    const int probe = open((folder.Path() + "/1.fmo").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(probe, 0);
    // The probe has an open file description of its own, so its lock conflicts with the handlers'
    // even within one process. LOCK_NB makes the call fail at once instead of waiting.
    EXPECT_NE(flock(probe, LOCK_EX | LOCK_NB), 0);
    creator.Close();
    reader.Close();
    // The exclusive lock is granted only now that both handlers are closed.
    EXPECT_EQ(flock(probe, LOCK_EX | LOCK_NB), 0);
    close(probe);

    SharedMemoryHandler missing(2, folder.Path());
    EXPECT_EQ(missing.Attach(), -3000);
    SharedMemoryHandler noFolder(1, folder.Path() + "/none");
    EXPECT_NE(noFolder.Create(10), 0);
}

TEST(SharedMemoryHandlerTest, RefusesASizeWordBeyondTheFile) {
    TempFolder folder;
    SharedMemoryHandler creator(5, folder.Path());
    ASSERT_EQ(creator.Create(16), 0);
    // The size word lies in the four bytes before Data(). It now claims 1000 bytes in a file of
    // 20, and attaching must notice that before anything is read by it.
    shm::Write<int32_t>(creator.Data() - 4, 1000);
    SharedMemoryHandler reader(5, folder.Path());
    EXPECT_EQ(reader.Attach(), -3000);
}

TEST(ShmLayerAccessTest, SecondProcessReadsTheSameLayerTable) {
    TempFolder folder;
    LayerBlock block(folder.Path(), 9, kSmall);
    block.Put(1, fixtures::GLLayerData(OneCountryLayer()), 1'600'000'000, 60, "Weekday");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    // The child reports through its exit status, since a failed expectation in it would not reach
    // the parent's test result.
    if (child == 0) {
        ShmLayerAccess access(folder.Path());
        bool same = access.Open(9) == 0 && access.RowCount() == 3 && access.FirstRERow() == 2 &&
                    access.GetLayerStart(1) == 1'600'000'000 &&
                    std::string(reinterpret_cast<const char*>(access.Row(1) + shm::kProfileAt)) ==
                        "Weekday" &&
                    access.GetProfileRecord(1, 30'000'002, 0) > 0;
        // _exit() runs no destructors, so the child's copies of the folder and the block do not
        // clean up what the parent still uses.
        _exit(same ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // A child that was ended by a signal counts as a failure too.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST(ShmLayerAccessTest, OpenAndCloseResults) {
    TempFolder folder;
    LayerBlock block(folder.Path(), 9, kSmall);
    ShmLayerAccess access(folder.Path());
    EXPECT_EQ(access.Close(), -102);
    // The numbers 0 and 0x80000000 are refused with the same -101 as number 8, for which there is
    // no block.
    EXPECT_EQ(access.Open(0), -101);
    EXPECT_EQ(access.Open(0x80000000U), -101);
    EXPECT_EQ(access.Open(8), -101);
    ASSERT_EQ(access.Open(9), 0);
    // The data offset is given for the RE row 2, whereas the normal row 1 answers -201, as does
    // row 3 behind the table when asked for its size.
    EXPECT_EQ(access.GetLayerDataOffset(2), kSmall.RESlot(2));
    EXPECT_EQ(access.GetLayerDataOffset(1), -201);
    EXPECT_EQ(access.GetLayerSize(3), -201);
    EXPECT_EQ(access.MapBlockCode(0), 0);
    EXPECT_EQ(access.MapBlockCode(5), 1);
    EXPECT_EQ(access.MapBlockCode(6), 2);
    EXPECT_EQ(access.MapBlockCode(7), 255);
    EXPECT_EQ(access.Close(), 0);
}

TEST(ShmLayerAccessTest, ProfileRecordResults) {
    TempFolder folder;
    LayerBlock block(folder.Path(), 9, kSmall);
    block.Put(0, fixtures::GLLayerData(OneCountryLayer()), 1'600'000'000, 60);
    ShmLayerAccess access(folder.Path());
    ASSERT_EQ(access.Open(9), 0);
    const int32_t forward = access.GetProfileRecord(0, 30'000'002, 0);
    ASSERT_GT(forward, 0);
    EXPECT_EQ(shm::Read<int16_t>(access.Data() + forward), 12);
    EXPECT_EQ(shm::Read<int16_t>(access.Data() + forward + 2), 2);
    // The profile of segment 4 lies behind that of segment 2 in the layer's data.
    EXPECT_GT(access.GetProfileRecord(0, 30'000'004, 1), forward);
    struct Case {
        int16_t row;
        int32_t code;
        int32_t direction;
        int32_t expected;
    };
    // -201 stands for a row that is not a normal one, -203 for a code that is not positive, -204
    // for a direction other than 0 or 1. -1 means that nothing was found: country 128 or 4,
    // segment 0 or 5 of a country with four, the empty direction of segment 2, or row 1, which
    // holds no layer.
    const Case cases[] = {
        {-1, 30'000'002, 0, -201}, {2, 30'000'002, 0, -201}, {0, 0, 0, -203},
        {0, -5, 0, -203},          {0, 30'000'002, 2, -204}, {0, 30'000'002, -1, -204},
        {0, 1'280'000'001, 0, -1}, {0, 30'000'005, 0, -1},   {0, 30'000'000, 0, -1},
        {0, 30'000'002, 1, -1},    {0, 40'000'001, 0, -1},   {1, 30'000'002, 0, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(access.GetProfileRecord(c.row, c.code, c.direction), c.expected)
            << c.row << " " << c.code << " " << c.direction;
    }
}

TEST(ShmLayerAccessTest, OffsetsOutsideTheSlotFindNoProfile) {
    TempFolder folder;
    LayerBlock block(folder.Path(), 9, kSmall);
    const std::vector<uint8_t> good = fixtures::GLLayerData(OneCountryLayer());
    // Each kind of area has a table with one four-byte offset for each of 256 countries; this
    // gives the place of country 3's entry.
    const auto area = [](int kind) { return fixtures::kGLAreaTablesAt + 4 * (kind * 256 + 3); };
    const int32_t index = shm::Read<int32_t>(good.data() + area(1));
    struct Patch {
        size_t at;
        int32_t value;
        int width;
    };
    // The index has 8 bytes for a segment, 4 for each direction, so segment 2 starts at index + 8.
    // The last 14 bytes are the two profiles, 8 and 6 long, which puts the phase count of the
    // first at size - 12.
    const Patch patches[] = {
        {static_cast<size_t>(area(1)), 8000, 4},          // IndexArea past the slot
        {static_cast<size_t>(area(3)), 7990, 4},          // GLArea at the slot's end
        {static_cast<size_t>(index + 8), 100000, 4},      // profile offset past the slot
        {static_cast<size_t>(good.size() - 12), 3000, 2}, // phase count past the slot
    };
    ShmLayerAccess access(folder.Path());
    ASSERT_EQ(access.Open(9), 0);
    for (const Patch& patch : patches) {
        // Each patch starts from the good layer again, so a refusal is due to that one change.
        std::vector<uint8_t> bad = good;
        // For a width of 2 this copies the low half of the value, which comes first on a
        // little-endian machine.
        std::memcpy(bad.data() + patch.at, &patch.value, static_cast<size_t>(patch.width));
        block.Put(0, bad, 0, 60);
        EXPECT_EQ(access.GetProfileRecord(0, 30'000'002, 0), -1) << patch.at;
    }
    // A slot that claims to run past the block is not read at all.
    block.Put(0, good, 0, 60);
    // The row claims 1'000'000 bytes, while the whole block has 36 + 3 * 104 + 2 * 8192 + 1024 =
    // 17'756.
    shm::Write<int32_t>(block.Row(0) + shm::kLayerSizeAt, 1'000'000);
    EXPECT_EQ(access.GetProfileRecord(0, 30'000'002, 0), -1);
}

TEST(SharedMemoryDumpTest, GoldenTextWithThePinnedTimeZone) {
    TempFolder folder;
    LayerBlock block(folder.Path(), 9, shm::Layout{8192, 1, 64, 1});
    block.Put(0, fixtures::GLLayerData(OneCountryLayer()), 1'600'000'000, 60, "Weekday");
    std::string dump;
    {
        testing::PinnedTimeZone utc;
        // The size is the head, two rows, one normal slot and one RE slot, 8500 bytes in all.
        dump = DumpSharedMemory(block.Data(), 36 + 2 * 104 + 8192 + 64);
    }
    const std::string dashes = "----------------------------------------------------------\n";
    // The numbers fit together: the slot starts at 36 + 2 * 104 = 244, the index takes 4 segments
    // * 8 bytes from 4159 to 4191, and the profiles end at the layer's size of 4205. The spelling
    // of the labels is part of the compared text.
    const std::string expected =
        dashes + "--------------------    ShMemMain    ---------------------\n" + dashes +
        "\n"
        "ShMemMainSize\t\t= 36\nLayerTableRecSize\t= 104\nNormLayerSize\t\t= 8192\n"
        "NormLayerMaxCount\t= 1\nRecPosIAAddrOffset\t= 0\nPreviewIntervall\t= 2\n"
        "UpdateCheckIntervall\t= 600\nTabSemaphoreField\t= 0\nMaxLayerDuration\t= 7\n\n\n" +
        dashes + "--------------------   LAYER TABLE   ---------------------\n" + dashes +
        "\n"
        "----------------- LayerTable - Index 0 -------------------\n"
        "SemaphoreField\t\t= 0\nValidLayer\t\t= 1\nProfile\t\t\t=Weekday\nAccessCount\t\t= 0\n"
        "DateTimeStart\t\t= 1600000000\t13.09.2020 12:26:40\nDuration\t\t= 60\n"
        "LoadTime\t\t= 0\t01.01.1970 00:00:00\nLastUpdateCheckTime\t= 0\t01.01.1970 00:00:00\n"
        "LastAccessTime\t\t= 0\t01.01.1970 00:00:00\nLayerSize\t\t= 4205\n"
        "NormLayerAddrOffset\t= 244\n\n" +
        dashes + "--------------------   LAYER DATA    ---------------------\n" + dashes +
        "\n"
        "---------- MainHeadSet - LayerData - Index 0 -------------\n"
        "DatumUhrzeitStart\t= 1600000000\t13.09.2020 12:26:40\nDauer\t\t\t= 60\n"
        "Version\t\t\t= 1\nDatumUhrzeitGen\t\t= 1599990000\t13.09.2020 09:40:00\n"
        "TableInfo-IndexTabRecs\t= 4\nTableInfot-HashTabRecs\t= 0\n"
        "CountryHeadset:\t\t= 3\t\t4135\nIndexArea:\t\t= 3\t\t4159\nGLArea:\t\t\t= 3\t\t4191\n"
        "\tGLRasterung\t= 12\n\tPhasenanzahl\t= 2\n\n"
        "\n\n----------------------   Ende   --------------------------";
    EXPECT_EQ(dump, expected);
}

} // namespace
} // namespace rtg
