/*
 * Pins down the stored layout and the error codes of BufferedLocFile by working on small files in
 * temporary trees and comparing raw bytes with what the object reports. The layout the tests rely
 * on is a 34-byte file header, an optional 24-byte header, an optional extension and then the
 * data. A typical test creates a file, closes it so that held bytes reach the disk, and then looks
 * at the bytes or opens the file again. A buffer size of 8 makes a handful of bytes enough to
 * cross a boundary.
 */
#include "kernel/locating/index/BufferedLocFile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "kernel/locating/index/LocatingError.h"
#include "kernel/locating/index/tests/LocFileTestSupport.h"
#include "testing/TempTree.h"
#include "testing/writers/AddressIndexWriter.h"

using addressindex::LocFileBytes;
using addressindex::LocFileLayout;
using addressindex::WriteBytesTo;

namespace {

// Gives the 34 bytes of a file that has a file header and nothing else. Bytes 4 and 5 are the size
// field, low byte first, and the record length begins at byte 14. Only the low byte of that length
// is stored, so the helper suits lengths up to 255; 256 would come out as 0.
std::vector<uint8_t> Header34(uint8_t kind, uint32_t recordLength) {
    std::vector<uint8_t> b = {'L', 'O', 'C', kind, 34, 0};
    b.resize(34, 0);
    b[14] = static_cast<uint8_t>(recordLength);
    return b;
}

} // namespace

// The record length alone selects the kind letter here: 0 gives 'm', 1 gives 's' and 6 gives 'r'.
// The comparison covers the whole file, so a stray byte after the header or a nonzero unused field
// fails as well.
TEST(BufferedLocFile, CreatedFileIsTheBareFileHeaderWithItsKind) {
    TempTree tree;
    struct Case {
        uint32_t recordLength;
        uint8_t kind;
    } cases[] = {{0, 'm'}, {1, 's'}, {6, 'r'}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.recordLength);
        // All rounds share this path, so from the second round on Create must also replace a file
        // that already exists.
        const std::string path = tree / "f.lan";
        {
            BufferedLocFile file;
            ASSERT_EQ(file.Create(path, false, c.recordLength, 1024), 0);
            EXPECT_EQ(file.Close(), 0);
        }
        EXPECT_EQ(FileBytes(path), Header34(c.kind, c.recordLength));
    }
}

// A refused Open has to give the code of the check that failed, leave the object closed and leave
// the file alone, even where the damage is only in a stated length.
TEST(BufferedLocFile, OpenRefusesDamagedFileHeaders) {
    TempTree tree;
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        int32_t code;
    } cases[] = {
        // The size field is looked at before the identifier.
        {"size 33",
         [] {
             auto b = Header34('m', 0);
             b[0] = 'X';
             b[4] = 33;
             return b;
         }(),
         locerr::FileSizes},
        {"identifier",
         [] {
             auto b = Header34('m', 0);
             b[2] = 'X';
             return b;
         }(),
         locerr::WrongIdentifier},
        {"short", std::vector<uint8_t>(20, 0), locerr::FileRead},
        // Stated lengths that pass the file's end: a header of 24 in a 40-byte file, data
        // lengths up to 4 GiB.
        {"header past end",
         [] {
             auto b = Header34('m', 0);
             // The low byte of the header length. 34 + 24 = 58 bytes would be needed, so the 6
             // bytes that do follow the file header are not enough.
             b[6] = 24;
             b.resize(40);
             return b;
         }(),
         locerr::FileRead},
        {"data past end",
         [] {
             auto b = Header34('r', 6);
             // The top byte of the data length, which begins at byte 10 with its low byte first.
             // The stated length becomes 0xFF000000 in a file that holds no data.
             b[13] = 0xFF;
             return b;
         }(),
         locerr::FileRead},
        {"extension past end",
         [] {
             auto b = Header34('m', 0);
             // The low byte of the extension length: 255 bytes are stated and none follow.
             b[8] = 0xFF;
             return b;
         }(),
         locerr::FileRead},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = tree / "f.idx";
        WriteBytesTo(path, c.bytes);
        BufferedLocFile file;
        EXPECT_EQ(file.Open(path, 1024, true, true, 0), c.code);
        EXPECT_FALSE(file.IsOpen());
        EXPECT_EQ(FileBytes(path), c.bytes); // nothing written
    }
    BufferedLocFile missing;
    EXPECT_EQ(missing.Open(tree / "none.idx", 1024, true, true, 0), locerr::FileMissing);
}

TEST(BufferedLocFile, HeaderAndExtensionReadsCheckTheStoredLengths) {
    TempTree tree;
    const std::string path = tree / "f.con";
    LocFileLayout layout;
    layout.recordLength = 4;
    // Leaves the 24-byte header out of the file, which is why ReadHeader below has to answer
    // HeaderEmpty.
    layout.version.reset();
    WriteBytesTo(path, LocFileBytes(layout));
    BufferedLocFile file;
    ASSERT_EQ(file.Open(path, 1024, true, true, 0), 0);
    uint8_t header[24];
    EXPECT_EQ(file.ReadHeader(header), locerr::HeaderEmpty);
    uint8_t extension[4];
    // The requested length is compared with the stored one first, so 4 against 0 is a size error.
    // Only a matching request for 0 bytes gets as far as the answer that the extension is empty.
    EXPECT_EQ(file.ReadHeaderExtension(extension, 4), locerr::HeaderExtensionSize);
    EXPECT_EQ(file.ReadHeaderExtension(extension, 0), locerr::HeaderExtensionEmpty);
    file.Close();
    // The same call gave HeaderEmpty while the file was open, so the open check has to come before
    // the look at the header length.
    EXPECT_EQ(file.ReadHeader(header), locerr::FileNotOpen);
}

// Offsets count from the start of the data, not of the file, and a string takes its length plus a
// closing NUL. "a" fills 0 and 1, so "bc" starts at 2, has its NUL at 4 and brings the data length
// to 5. ReadString hands back the offset just behind the NUL, where the next string starts.
TEST(BufferedLocFile, StringsAppendAtTheirOffsetsAndReadAcrossBuffers) {
    TempTree tree;
    const std::string path = tree / "f.nam";
    BufferedLocFile file;
    ASSERT_EQ(file.Create(path, false, 1, 8), 0);
    // Neither append may return 99, so an output that is never set shows up, also for the first
    // string, whose right offset is 0.
    uint32_t a = 99;
    uint32_t bc = 99;
    ASSERT_EQ(file.AppendString(Utf8String("a"), a), 0);
    ASSERT_EQ(file.AppendString(Utf8String("bc"), bc), 0);
    EXPECT_EQ(a, 0u);
    EXPECT_EQ(bc, 2u);
    EXPECT_EQ(file.DataLength(), 5u);
    Utf8String text;
    uint32_t next = 0;
    ASSERT_EQ(file.ReadString(text, 2, next), 0);
    EXPECT_STREQ(text.CStr(), "bc");
    EXPECT_EQ(next, 5u);
    // "defghi" runs from 5 to 10 and its NUL sits at 11: it crosses the boundary at 8, and
    // "xyz" then ends exactly at the next buffer's end (12 + 3 = 15, NUL at 15 in buffer 1).
    uint32_t at = 0;
    ASSERT_EQ(file.AppendString(Utf8String("defghi"), at), 0);
    ASSERT_EQ(file.AppendString(Utf8String("xyz"), at), 0);
    ASSERT_EQ(file.Close(), 0);

    // After reopening, the strings have to come from the stored bytes. Reading at 5 takes "def"
    // from buffer 0 and "ghi" with its NUL from buffer 1.
    ASSERT_EQ(file.Open(path, 8, true, true, 0), 0);
    ASSERT_EQ(file.ReadString(text, 5, next), 0);
    EXPECT_STREQ(text.CStr(), "defghi");
    EXPECT_EQ(next, 12u);
    ASSERT_EQ(file.ReadString(text, 12, next), 0);
    EXPECT_STREQ(text.CStr(), "xyz");
    EXPECT_EQ(file.DataLength(), 16u);
    // The last buffer holds 0 bytes past 16: offset 16 is its length.
    EXPECT_EQ(file.ReadString(text, 16, next), locerr::BadBufferIndex);
}

// A write must begin inside the data or at its end; one that begins further on is refused
// and leaves the file as it was, also when it would have run on into a further buffer.
TEST(BufferedLocFile, AWriteBeginningPastTheEndOfTheDataChangesNothing) {
    TempTree tree;
    const std::string path = tree / "f.nam";
    const uint8_t bytes[5] = {'v', 'w', 'x', 'y', 'z'};
    // "abc" with its NUL is 4 bytes, so 4 is the last start allowed. 6+5 would end at 11, inside
    // buffer 1, and 6+1 would stay in buffer 0. 5+4 leaves a gap of just one byte and would end at
    // 9, one byte into buffer 1.
    const struct {
        uint32_t offset;
        uint32_t length;
    } cases[] = {{6, 5}, {6, 1}, {5, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.offset << "+" << c.length);
        {
            BufferedLocFile file;
            ASSERT_EQ(file.Create(path, false, 1, 8), 0);
            uint32_t at = 0;
            ASSERT_EQ(file.AppendString(Utf8String("abc"), at), 0);
            EXPECT_EQ(file.WriteBytes(bytes, 0, c.offset, 0, c.length), locerr::BadBufferIndex);
            EXPECT_EQ(file.DataLength(), 4u);
            ASSERT_EQ(file.Close(), 0);
        }
        // Looked at after Close, so that a refused write which had still altered a buffer or the
        // length would have reached the disk.
        const auto stored = FileBytes(path);
        ASSERT_EQ(stored.size(), 38u);
        EXPECT_EQ(LittleU32(stored, 10), 4u);
        EXPECT_EQ(std::memcmp(stored.data() + 34, "abc", 4), 0);
    }
}

// So is a write into the buffer after the last one that does not start that buffer right behind
// a full one.
TEST(BufferedLocFile, AWriteIntoTheNextBufferLeavingAGapChangesNothing) {
    TempTree tree;
    const std::string path = tree / "f.nam";
    const uint8_t bytes[3] = {'x', 'y', 'z'};
    // "abc" fills only 0 to 3, so starting buffer 1 at offset 0 would leave 4 to 7 undefined.
    // "abcdefg" with its NUL fills buffer 0 completely, but offset 2 in buffer 1 would skip
    // positions 8 and 9.
    const struct {
        const char* stored;
        uint32_t offset;
    } cases[] = {{"abc", 0}, {"abcdefg", 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        const uint32_t length = static_cast<uint32_t>(std::strlen(c.stored)) + 1;
        {
            BufferedLocFile file;
            ASSERT_EQ(file.Create(path, false, 1, 8), 0);
            uint32_t at = 0;
            ASSERT_EQ(file.AppendString(Utf8String(c.stored), at), 0);
            // The second argument is the buffer and the third the offset inside it, so offset 0
            // here means data position 8.
            EXPECT_EQ(file.WriteBytes(bytes, 1, c.offset, 0, 3), locerr::BadBufferIndex);
            EXPECT_EQ(file.DataLength(), length);
            ASSERT_EQ(file.Close(), 0);
        }
        const auto stored = FileBytes(path);
        ASSERT_EQ(stored.size(), 34u + length);
        EXPECT_EQ(LittleU32(stored, 10), length);
    }
}

// A write of no bytes changes nothing, also where it would start a buffer: on a new file
// and right behind a full buffer.
TEST(BufferedLocFile, AnEmptyWriteChangesNothing) {
    TempTree tree;
    const std::string path = tree / "f.nam";
    const uint8_t bytes[1] = {'x'};
    for (const char* stored : {"", "abcdefg"}) {
        SCOPED_TRACE(stored);
        // For the empty case the append is skipped altogether, which keeps the file new with
        // length 0. The other case gives 7 + 1 = 8, exactly one full buffer.
        const uint32_t length = *stored == 0 ? 0 : static_cast<uint32_t>(std::strlen(stored)) + 1;
        BufferedLocFile file;
        ASSERT_EQ(file.Create(path, false, 1, 8), 0);
        if (length != 0) {
            uint32_t at = 0;
            ASSERT_EQ(file.AppendString(Utf8String(stored), at), 0);
        }
        // length / 8 names the buffer that would come next: 0 on the new file, 1 behind the 8
        // stored bytes.
        EXPECT_EQ(file.WriteBytes(bytes, length / 8, 0, 0, 0), 0);
        EXPECT_EQ(file.DataLength(), length);
        ASSERT_EQ(file.Close(), 0);
        EXPECT_EQ(FileBytes(path).size(), 34u + length);
    }
}

TEST(BufferedLocFile, UnchangedBytesLeaveBuffersCleanAndFlushRewritesOnlyTheHeader) {
    TempTree tree;
    const std::string path = tree / "f.lan";
    const uint8_t record[6] = {1, 2, 3, 4, 5, 6};
    {
        BufferedLocFile file;
        ASSERT_EQ(file.Create(path, false, 6, 1024), 0);
        uint32_t index = 0;
        ASSERT_EQ(file.AppendRecord(record, index), 0);
        ASSERT_EQ(file.Close(), 0);
    }
    BufferedLocFile file;
    // The test counts on Open having taken the record into memory. If WriteRecord fetched it only
    // after the byte was spoiled, it would compare 1 with 0x7F, find a change and cause the buffer
    // to be written back.
    ASSERT_EQ(file.Open(path, 1024, false, true, 0), 0);
    // Spoil the stored record behind the object's back: a write of equal bytes must not
    // write the buffer back over it, while the header is rewritten.
    {
        // The inner block closes this stream, so both spoiled bytes are in the file before the
        // object writes again.
        std::fstream raw(path, std::ios::in | std::ios::out | std::ios::binary);
        // With no header and no extension the data starts at 34, so this hits the first byte of
        // record 0. Byte 26 below lies inside the file header.
        raw.seekp(34);
        raw.put('\x7F');
        raw.seekp(26);
        raw.put('\x55');
    }
    ASSERT_EQ(file.WriteRecord(record, 0), 0);
    ASSERT_EQ(file.Flush(), 0);
    const auto bytes = FileBytes(path);
    EXPECT_EQ(bytes[34], 0x7F);
    EXPECT_EQ(bytes[26], 0); // the header came from the object's fields
}

TEST(BufferedLocFile, ScramblingChangesOnlyWholeGroupsOnDisk) {
    TempTree tree;
    const std::string path = tree / "f.nam";
    // 13 bytes make one whole group of 8 and a rest of 5. The group must differ on disk, and the
    // rest must be stored as it is.
    const uint8_t data[13] = {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 'k', 'l', 'm'};
    {
        BufferedLocFile file;
        ASSERT_EQ(file.Create(path, true, 1, 1024), 0);
        ASSERT_EQ(file.WriteBytes(data, 0, 0, 0, 13), 0);
        ASSERT_EQ(file.Close(), 0);
    }
    const auto bytes = FileBytes(path);
    ASSERT_EQ(bytes.size(), 34u + 13u);
    // These two words are 0 in a file created without scrambling; here at least one must be set.
    EXPECT_NE(LittleU32(bytes, 18) | LittleU32(bytes, 22), 0u);
    for (int i = 0; i < 8; ++i) {
        EXPECT_NE(bytes[34 + i], data[i]) << i;
    }
    EXPECT_EQ(std::memcmp(bytes.data() + 42, data + 8, 5), 0);
    BufferedLocFile file;
    // Opened with the same arguments as a plain file, so what is needed to undo the scrambling has
    // to come from the file itself.
    ASSERT_EQ(file.Open(path, 1024, true, true, 0), 0);
    uint8_t back[13] = {};
    ASSERT_EQ(file.ReadBytes(back, 0, 0, 0, 13), 0);
    EXPECT_EQ(std::memcmp(back, data, 13), 0);
}

// The records are appended first and the extension comes before the header, yet the file must end
// up in layout order: header at 34, extension at 58, data at 63. The order of the calls must not
// show in the result.
TEST(BufferedLocFile, HeaderAndExtensionWrittenAfterDataMoveTheData) {
    TempTree tree;
    const std::string path = tree / "f.con";
    const uint8_t version[24] = {1, 0, 0, 0, 1};
    const uint8_t extension[5] = {9, 8, 7, 6, 5};
    const uint8_t record[4] = {0xA1, 0xB2, 0xC3, 0xD4};
    {
        BufferedLocFile file;
        ASSERT_EQ(file.Create(path, false, 4, 1024), 0);
        uint32_t index = 0;
        ASSERT_EQ(file.AppendRecord(record, index), 0);
        ASSERT_EQ(file.AppendRecord(record, index), 0);
        ASSERT_EQ(file.WriteHeaderExtension(extension, 5), 0);
        // The first write fixed the extension length at 5, so a later write of another length is
        // refused.
        EXPECT_EQ(file.WriteHeaderExtension(extension, 4), locerr::HeaderExtensionSize);
        ASSERT_EQ(file.WriteHeader(version), 0);
        ASSERT_EQ(file.Close(), 0);
    }
    const auto bytes = FileBytes(path);
    ASSERT_EQ(bytes.size(), 34u + 24u + 5u + 8u);
    EXPECT_EQ(bytes[6], 24);
    EXPECT_EQ(bytes[8], 5);
    EXPECT_EQ(std::memcmp(bytes.data() + 34, version, 24), 0);
    EXPECT_EQ(std::memcmp(bytes.data() + 58, extension, 5), 0);
    BufferedLocFile file;
    ASSERT_EQ(file.Open(path, 1024, true, true, 0), 0);
    uint8_t back[4] = {};
    // Record 1 starts at 63 + 4 = 67. A start of the data worked out without the header or the
    // extension would return other bytes.
    ASSERT_EQ(file.ReadRecord(back, 1), 0);
    EXPECT_EQ(std::memcmp(back, record, 4), 0);
    uint8_t header[24] = {};
    ASSERT_EQ(file.ReadHeader(header), 0);
    EXPECT_EQ(std::memcmp(header, version, 24), 0);
}

TEST(BufferedLocFile, ReadOnlyFilesRefuseEveryWrite) {
    TempTree tree;
    const std::string path = tree / "f.lan";
    {
        BufferedLocFile file;
        ASSERT_EQ(file.Create(path, false, 6, 1024), 0);
    }
    BufferedLocFile file;
    ASSERT_EQ(file.Open(path, 1024, true, true, 0), 0);
    const uint8_t record[6] = {};
    const uint8_t header[24] = {};
    uint32_t index = 0;
    EXPECT_EQ(file.AppendRecord(record, index), locerr::ReadOnly);
    // The file has no record 0, so getting ReadOnly shows that the write permission is checked
    // before the index.
    EXPECT_EQ(file.WriteRecord(record, 0), locerr::ReadOnly);
    EXPECT_EQ(file.AppendString(Utf8String("x"), index), locerr::ReadOnly);
    EXPECT_EQ(file.WriteHeader(header), locerr::ReadOnly);
    EXPECT_EQ(file.WriteHeaderExtension(header, 4), locerr::ReadOnly);
    EXPECT_EQ(file.Flush(), locerr::ReadOnly);
    EXPECT_EQ(file.Close(), 0); // a read-only close reports nothing
}

TEST(BufferedLocFile, CloseReportsAFailedWriteBack) {
    // /dev/full accepts the create and refuses every write that reaches it, as a full disk.
    if (!std::filesystem::exists("/dev/full")) {
        GTEST_SKIP() << "no /dev/full";
    }
    TempTree tree;
    const std::string path = tree / "f.lan";
    std::filesystem::create_symlink("/dev/full", path);
    BufferedLocFile file;
    // Create reports the failed write but leaves the object open, since the append below still has
    // to succeed.
    EXPECT_EQ(file.Create(path, false, 6, 1024), locerr::FileWrite);
    const uint8_t record[6] = {1};
    uint32_t index = 0;
    ASSERT_EQ(file.AppendRecord(record, index), 0); // held in its buffer
    // The 6 bytes fit in the 1024-byte buffer, so this is where the record first has to reach the
    // disk. Close passes the failure on and still ends up closed.
    EXPECT_EQ(file.Close(), locerr::FileWrite);
    EXPECT_FALSE(file.IsOpen());
}

// Records of 6 bytes do not line up with buffers of 8: record 1 covers 6 to 11 and crosses the
// boundary at 8. The buffer size belongs to the open object and not to the file, so a file written
// with one size must read back with another.
TEST(BufferedLocFile, RecordsCrossingBufferBoundariesReadBackWithAnyBufferSize) {
    TempTree tree;
    const std::string path = tree / "f.lan";
    {
        BufferedLocFile file;
        ASSERT_EQ(file.Create(path, true, 6, 8), 0);
        for (uint8_t i = 0; i < 7; ++i) {
            // The last byte differs from the other five, so a record put together from shifted or
            // swapped pieces is noticed.
            const uint8_t record[6] = {i, i, i, i, i, static_cast<uint8_t>(0xF0 | i)};
            uint32_t index = 0;
            ASSERT_EQ(file.AppendRecord(record, index), 0);
            EXPECT_EQ(index, i);
        }
        EXPECT_EQ(file.DataLength(), 42u);
        ASSERT_EQ(file.Close(), 0);
    }
    {
        // Reopened for writing, the partly filled last buffer takes the next record.
        BufferedLocFile file;
        // With buffers of 16 the 42 bytes fill two and leave 10 in the third, which the new 6-byte
        // record fills up to exactly 48. Bytes 40 and 41, until now a rest shorter than a group of
        // 8, become part of a whole group.
        ASSERT_EQ(file.Open(path, 16, false, true, 0), 0);
        const uint8_t record[6] = {7, 7, 7, 7, 7, 0xF7};
        uint32_t index = 0;
        ASSERT_EQ(file.AppendRecord(record, index), 0);
        EXPECT_EQ(index, 7u);
        ASSERT_EQ(file.Close(), 0);
    }
    for (uint32_t bufferSize : {8u, 16u, 1024u}) {
        SCOPED_TRACE(bufferSize);
        BufferedLocFile file;
        ASSERT_EQ(file.Open(path, bufferSize, true, true, 0), 0);
        EXPECT_EQ(file.GetRecordCount(), 8u);
        for (uint8_t i = 0; i < 8; ++i) {
            uint8_t record[6] = {};
            ASSERT_EQ(file.ReadRecord(record, i), 0);
            EXPECT_EQ(record[0], i);
            EXPECT_EQ(record[5], 0xF0 | i);
        }
        uint8_t record[6];
        // Record 8 would start at 48, the end of the data. With 1024 that is inside the only
        // buffer, with 8 and 16 it is a buffer that does not exist, and the code must be the same.
        EXPECT_EQ(file.ReadRecord(record, 8), locerr::BadBufferIndex);
    }
}
