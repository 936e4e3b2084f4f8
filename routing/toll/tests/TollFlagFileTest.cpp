/*
 * Writes small flag files of differing useCaseVersion into a temporary tree and opens them through
 * CTollFlagFile. A file that opens may still yield no flag reader, so opening and reader creation
 * are checked apart. Where there is a reader, control runs from LockRecord, which yields the byte
 * range of a record, to SetRecord and then GetFlags.
 */
#include "routing/toll/TollFlagFile.h"

#include "common/text/Utf8String.h"
#include "common/text/WideString.h"
#include "kernel/geoaccess/access/DataAccessManager.h"
#include "kernel/geoaccess/cache/CachePointer.h"
#include "testing/TempTree.h"
#include "testing/writers/TollDataFileWriter.h"

#include <gtest/gtest.h>

namespace toll {
namespace {

// The low byte of the version makes no difference, 0x10005 reads like 0x10000, while 0x10100 opens
// without a reader and 0x20000 does not open at all.
TEST(TollFlagFile, HandsOutAFlagReaderForVersionOneZeroOnly) {
    TempTree tree;
    CDataAccessManager_Impl manager(
        WideString(Utf8String::FromUtf8((tree / "none.ini").c_str()).ToWide().get()));
    const struct {
        int32_t version;
        bool reader;
    } cases[] = {{0x10000, true}, {0x10005, true}, {0x10100, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        fixtures::TollFlagFile file;
        file.useCaseVersion = c.version;
        // Layout byte 0x00, count 3 with the low byte first, then the flag bytes 0x05, 0x00 and
        // 0x7F, so entry 2 has all seven flags set.
        file.records = {{0x00030004, {0x00, 0x03, 0x00, 0x05, 0x00, 0x7F}}};
        const std::string path = tree / ("flags" + std::to_string(c.version) + ".tfl");
        ASSERT_TRUE(fixtures::WriteTollFlagFile(path, file));
        TollError status;
        CTollFlagFile flags(&manager, path, status);
        ASSERT_TRUE(status.Ok()) << status.message;
        EXPECT_TRUE(flags.IsOpen());
        std::unique_ptr<CTollFlagReader> reader = flags.CreateFlagReader();
        EXPECT_EQ(reader != nullptr, c.reader);
        if (!reader) {
            continue;
        }
        CachePointer pointer;
        const uint8_t* begin = nullptr;
        const uint8_t* end = nullptr;
        EXPECT_FALSE(flags.LockRecord(0x00030005, pointer, begin, end));
        ASSERT_TRUE(flags.LockRecord(0x00030004, pointer, begin, end));
        ASSERT_EQ(reader->SetRecord(begin, end), 0);
        CTollFlagReader::Flags bits{};
        ASSERT_EQ(reader->GetFlags(2, bits), 0);
        EXPECT_TRUE(bits[6]);
    }
    fixtures::TollFlagFile newer;
    newer.useCaseVersion = 0x20000;
    ASSERT_TRUE(fixtures::WriteTollFlagFile(tree / "v2.tfl", newer));
    TollError status;
    CTollFlagFile refused(&manager, tree / "v2.tfl", status);
    EXPECT_EQ(status.code, -7011);
    EXPECT_FALSE(refused.IsOpen());
    EXPECT_EQ(refused.CreateFlagReader(), nullptr);
}

} // namespace
} // namespace toll
