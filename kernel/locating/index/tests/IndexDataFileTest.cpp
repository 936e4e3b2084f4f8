/*
 * Checks the record and text files of the address index, both by opening images built byte by byte
 * and by creating files through the classes and comparing what lands on disk. Record files hold
 * records of a fixed size behind a 34-byte header; record 0 is an empty one, so appended data
 * starts at number 1. Text files are addressed by byte offset instead. Opening checks the record
 * size first, then the header and its versions. A file without a version header answers
 * HeaderEmpty but can still be read, which several tests rely on.
 */
#include "kernel/locating/index/IndexDataFile.h"

#include <gtest/gtest.h>

#include "kernel/locating/index/PrimaryDataFiles.h"
#include "kernel/locating/index/tests/LocFileTestSupport.h"
#include "testing/LocatingTestSupport.h"
#include "testing/TempTree.h"
#include "testing/writers/AddressIndexWriter.h"

using namespace addressindex;

namespace {

// The data is taken as it is, so a caller that wants to read record 1 must put an empty record 0
// of the same length in front.
Bytes VersionedFile(uint32_t recordLength, LocVersion version, const Bytes& data = {}) {
    LocFileLayout layout;
    layout.recordLength = recordLength;
    layout.version = version;
    layout.data = data;
    layout.scrambled = recordLength == 1;
    return LocFileBytes(layout);
}

} // namespace

TEST(IndexDataFile, VersionHeadersUpToOnePointOneAreAccepted) {
    TempTree tree;
    LogCapture log;
    // The version lists format major and minor first and data major and minor in the fourth and
    // fifth place. Both pairs are compared with 1.1, major number first: format 0.9 passes
    // although 9 exceeds 1, while 1.2 and 2.0 fail. The third number, 7 in one case, plays no
    // part.
    struct Case {
        LocVersion version;
        int32_t code;
        const char* line;
    } cases[] = {
        {{1, 2, 0, 1, 1, 0}, locerr::IncompatibleFormat, "Incompatible format for file: "},
        {{2, 0, 0, 1, 1, 0}, locerr::IncompatibleFormat, "Incompatible format for file: "},
        {{0, 9, 0, 1, 1, 0}, 0, nullptr},
        {{1, 1, 7, 0, 3, 0}, 0, nullptr},
        {{1, 0, 0, 1, 2, 0}, locerr::IncompatibleFormat, "  Data: 1.2  Software: 1.1"},
        {{1, 0, 0, 2, 0, 0}, locerr::IncompatibleFormat, "  Data: 2.0  Software: 1.1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version.formatMajor * 100 + c.version.formatMinor * 10 +
                     c.version.dataMinor);
        // Four zero bytes are the empty record 0 of a connector file.
        WriteBytesTo(tree / "x.con", VersionedFile(4, c.version, Bytes(4, 0)));
        ConnectorFile file(".con");
        EXPECT_EQ(file.Open(tree / "x", true), c.code);
        if (c.line != nullptr && log.Active()) {
            EXPECT_TRUE(log.Contains(c.line)) << log.Text();
        }
    }
}

TEST(IndexDataFile, RecordSizeIsCheckedBeforeTheHeader) {
    TempTree tree;
    LocFileLayout layout;
    layout.recordLength = 4;
    layout.version.reset(); // no header: would give -4216 if it were read
    WriteBytesTo(tree / "x.lst", LocFileBytes(layout));
    ListFile list(".lst");
    EXPECT_EQ(list.Open(tree / "x", true), locerr::RecordSize);
    // The extension is a constructor argument, so a connector file can open the same .lst. Its
    // record size of 4 fits there, and only then is the lacking header noticed.
    ConnectorFile con(".lst");
    EXPECT_EQ(con.Open(tree / "x", true), locerr::HeaderEmpty);
    CityHandleFile city(".hdl");
    // Records of 21 bytes suit one of the two handle classes and not the other, though both open
    // the same file.
    WriteBytesTo(tree / "City2.S.hdl", VersionedFile(21, {}));
    City2HandleFile city2(".hdl");
    EXPECT_EQ(city2.Open(tree / "City2.S", true), locerr::RecordSize);
    EXPECT_EQ(city.Open(tree / "City2.S", true), 0);
}

TEST(IndexDataFile, FreshRecordFilesHoldOnlyTheEmptyRecordZero) {
    TempTree tree;
    LanguageFile languages(".lan");
    ASSERT_EQ(languages.Create(tree / "City.SN"), 0);
    LanguageEntry entry;
    // Record 0 does not count as data: the first read asks for record 1, which a fresh file lacks,
    // while number 0 can be read explicitly.
    EXPECT_EQ(languages.ReadFirst(entry), locerr::BadBufferIndex);
    ASSERT_EQ(languages.Read(0, entry), 0);
    EXPECT_EQ(entry, LanguageEntry{});
    ASSERT_EQ(languages.Close(), 0);
    const Bytes bytes = FileBytes(tree / "City.SN.lan");
    // 34 header bytes and one empty language record of 6 bytes.
    ASSERT_EQ(bytes.size(), 40u);
    EXPECT_EQ(Bytes(bytes.begin() + 34, bytes.end()), Bytes(6, 0));

    ConnectorFile connectors(".con");
    ASSERT_EQ(connectors.Create(tree / "rel"), 0);
    ConnectorRecord record;
    EXPECT_EQ(connectors.ReadFirst(record), locerr::BadBufferIndex);
    ConnectorFile none(".con");
    EXPECT_EQ(none.Read(1, record), locerr::FileNotOpen);

    // A file that cannot be made says so and answers with the failed append of record 0.
    LogCapture log;
    LanguageFile lost(".lan");
    // The directory is absent, so creation fails. Create goes on to append record 0 all the same,
    // which explains the second message and the code returned.
    EXPECT_EQ(lost.Create(tree / "missing/City.SN"), locerr::FileNotOpen);
    if (log.Active()) {
        EXPECT_TRUE(log.Contains("Error creating file: ")) << log.Text();
        EXPECT_TRUE(log.Contains("Error writing to file: ")) << log.Text();
    }
}

TEST(IndexDataFile, RecordsAreStoredAsTheirLayoutTablesSay) {
    TempTree tree;
    ListFile list(".lst");
    ASSERT_EQ(list.Create(tree / "r"), 0);
    uint32_t number = 0;
    ASSERT_EQ(list.Append({0x0102, 0x0A0B0C, 0x13456}, number), 0);
    EXPECT_EQ(number, 1u);
    ConnectorFile con(".con");
    ASSERT_EQ(con.Create(tree / "r"), 0);
    ASSERT_EQ(con.Append({10, 2}, number), 0);
    LanguageFile lan(".lan");
    ASSERT_EQ(lan.Create(tree / "r"), 0);
    ASSERT_EQ(lan.Append({0x11223344, 57}, number), 0);
    StreetHandleFile street(".hdl");
    ASSERT_EQ(street.Create(tree / "Street.S"), 0);
    StreetHandle entry;
    entry.LanguageIndex = 5;
    entry.Length = 2;
    entry.LengthPhoneme = 1;
    entry.GeoAccessHandle = 0x0807060504030201ull;
    ASSERT_EQ(street.Append(entry, number), 0);
    // The files are closed before their bytes are compared, so that everything written has reached
    // the disk.
    list.Close();
    con.Close();
    lan.Close();
    street.Close();

    const Bytes lst = FileBytes(tree / "r.lst");
    // The data starts at 42, behind the header and the 8-byte record 0. The first two fields are
    // stored low byte first, but the third is split: 0x13456 gives its top byte 01 and then the
    // lower 16 bits as 56 34.
    EXPECT_EQ(Bytes(lst.begin() + 42, lst.end()),
              (Bytes{0x02, 0x01, 0x0C, 0x0B, 0x0A, 0x01, 0x56, 0x34}));
    const Bytes conBytes = FileBytes(tree / "r.con");
    EXPECT_EQ(Bytes(conBytes.begin() + 38, conBytes.end()), (Bytes{10, 0, 0, 2}));
    const Bytes lanBytes = FileBytes(tree / "r.lan");
    EXPECT_EQ(Bytes(lanBytes.begin() + 40, lanBytes.end()), (Bytes{0x44, 0x33, 0x22, 0x11, 57, 0}));
    const Bytes hdl = FileBytes(tree / "Street.S.hdl");
    // Record 1 starts at 34 + 24 = 58. The language index takes three bytes and the length the
    // fourth, then come the eight handle bytes in rising order, and the phoneme length follows
    // three zero bytes.
    EXPECT_EQ(Bytes(hdl.begin() + 58, hdl.end()),
              (Bytes{5, 0, 0, 2, 1, 2, 3, 4, 5, 6, 7, 8, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0}));

    // ASSERT on an error code is intended: the file stays open after HeaderEmpty, and the reads
    // below need it.
    ASSERT_EQ(list.Open(tree / "r", true), locerr::HeaderEmpty); // created without a header
    ListRecord back;
    ASSERT_EQ(list.Read(1, back), 0);
    EXPECT_EQ(back, (ListRecord{0x0102, 0x0A0B0C, 0x13456}));
    ASSERT_EQ(street.Open(tree / "Street.S", true), locerr::HeaderEmpty);
    StreetHandle read;
    ASSERT_EQ(street.Read(1, read), 0);
    EXPECT_EQ(read, entry);
    EXPECT_EQ(read.LanguageIndex, 5u); // top byte cleared
    EXPECT_EQ(read.Reserved1, 0u);
}

TEST(IndexDataFile, StoredWideConnectorAndListRecordsReadAsTheirNarrowTwins) {
    TempTree tree;
    // Each buffer begins with an empty record 0 of its own size: 4 or 5 bytes for connectors, 8 or
    // 10 for list records.
    Bytes narrowCon(4, 0), wideCon(5, 0), narrowList(8, 0), wideList(10, 0);
    Append(narrowCon, ConnectorRecordBytes(10, 2));
    Append(wideCon, ConnectorRecordBytes(10, 2, true));
    Append(narrowList, ListRecordBytes(3, 0x123456, 0x13456));
    Append(wideList, ListRecordBytes(3, 0x123456, 0x13456, true));
    WriteBytesTo(tree / "n.con", VersionedFile(4, {}, narrowCon));
    WriteBytesTo(tree / "w.con", VersionedFile(5, {}, wideCon));
    WriteBytesTo(tree / "n.lst", VersionedFile(8, {}, narrowList));
    WriteBytesTo(tree / "w.lst", VersionedFile(10, {}, wideList));
    // 18 bytes are two whole records of 9, so the file's length is consistent and only the record
    // size, neither 8 nor 10, is refused.
    WriteBytesTo(tree / "b.lst", VersionedFile(9, {}, Bytes(18, 0)));
    for (const char* stem : {"n", "w"}) {
        SCOPED_TRACE(stem);
        ConnectorFile con(".con");
        ASSERT_EQ(con.Open(tree / stem, true), 0);
        ConnectorRecord c;
        ASSERT_EQ(con.ReadFirst(c), 0);
        EXPECT_EQ(c, (ConnectorRecord{10, 2})); // list entries 10, 11 and 12
        ListFile list(".lst");
        ASSERT_EQ(list.Open(tree / stem, true), 0);
        ListRecord l;
        ASSERT_EQ(list.ReadFirst(l), 0);
        EXPECT_EQ(l, (ListRecord{3, 0x123456, 0x13456}));
        // Writes keep the size the file has; a wide file takes no narrow records.
        ListFile writable(".lst");
        ASSERT_EQ(writable.Open(tree / stem, false), 0);
        uint32_t n = 0;
        // Appended list records are 8 bytes long. In a file of 10-byte records one would shift
        // everything behind it, so the append is refused.
        EXPECT_EQ(writable.Append(l, n), std::string(stem) == "n" ? 0 : locerr::RecordSize);
    }
    ListFile bad(".lst");
    EXPECT_EQ(bad.Open(tree / "b", true), locerr::RecordSize);
}

TEST(IndexDataFile, TextFilesServeTextsFromDiskOrFromMemory) {
    TempTree tree;
    {
        // The inner block ends this writer's life before the same file is opened for reading.
        StringFile names;
        ASSERT_EQ(names.Create(tree / "City.N"), 0);
        uint32_t offset = 0;
        ASSERT_EQ(names.Append(Utf8String::FromUtf8("Köln"), offset), 0);
        // The empty text at offset 0 takes one byte, its terminator. Köln has five bytes in UTF-8
        // and a terminator, so Bonn starts at 1 + 6 = 7 and the text data ends at 7 + 5 = 12.
        EXPECT_EQ(offset, 1u);
        ASSERT_EQ(names.Append(Utf8String("Bonn"), offset), 0);
        EXPECT_EQ(offset, 7u);
        ASSERT_EQ(names.WriteVersionHeader({1, 1, 0, 1, 1, 0}), 0);
    }
    for (uint32_t options : {0u, kLoadTextTable}) {
        SCOPED_TRACE(options);
        StringFile names;
        ASSERT_EQ(names.Open(tree / "City.N", true, false, options), 0);
        EXPECT_EQ(names.HasTextTable(), options != 0);
        // Starts non-empty, so that reading offset 0 must really clear it.
        Utf8String text("x");
        ASSERT_EQ(names.Read(0, text), 0);
        EXPECT_TRUE(text.IsEmpty());
        ASSERT_EQ(names.ReadNext(text), 0);
        EXPECT_STREQ(text.CStr(), "Köln");
        ASSERT_EQ(names.ReadNext(text), 0);
        EXPECT_STREQ(text.CStr(), "Bonn");
        EXPECT_EQ(names.ReadPosition(), 12u);
        // Offset 12 is just behind the last text. Both ways of reading must fail there, but the
        // exact code is fixed only for the table in memory.
        EXPECT_NE(names.Read(12, text), 0);
        if (options != 0) {
            EXPECT_EQ(names.Read(12, text), locerr::EndOfRecords);
        }
    }
}

TEST(IndexDataFile, ReadNextFollowsTheLastRead) {
    TempTree tree;
    LanguageFile lan(".lan");
    ASSERT_EQ(lan.Create(tree / "x"), 0);
    uint32_t n = 0;
    for (uint16_t i = 1; i <= 9; ++i) {
        ASSERT_EQ(lan.Append({i * 10u, i}, n), 0);
    }
    LanguageEntry e;
    ASSERT_EQ(lan.Read(7, e), 0);
    ASSERT_EQ(lan.ReadNext(e), 0);
    EXPECT_EQ(e.Language, 8);
    // Nine records were appended, so 10 is the first number past the end. The failed read still
    // moves the position on, to 11.
    EXPECT_EQ(lan.Read(10, e), locerr::BadBufferIndex);
    EXPECT_EQ(lan.ReadPosition(), 11u);
}
