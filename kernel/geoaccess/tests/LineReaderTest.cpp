/*
 * Checks the two decoders of line records in a tile, CLineReader_v0 and CLineReader_v1. The tests
 * encode records with the writer functions, bind the bytes to a reader and step through them with
 * MoveFirst and MoveNext; the getters then describe the current record. FindLine reaches a record
 * by its end points instead of by stepping. Tests that read names first add the texts to the pool,
 * then call OpenPool and hand the pool to the reader; the others pass null.
 */
#include "kernel/geoaccess/records/LineReader.h"
#include "kernel/geoaccess/GeoAccessError.h"
#include "kernel/geoaccess/tests/NamePoolFixture.h"
#include "testing/writers/MapRecordWriter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace fixtures;
using tilerecord::kBadCode;
using tilerecord::kBadTileData;
using tilerecord::kEndOfTile;

namespace {

using Tile = std::vector<uint8_t>;

// Holds its own copies of the texts, so a decoded link stays valid when the record pointer is
// reused for the next one.
struct LinkRecord {
    std::string first;
    std::string last;
    uint8_t b42;
    uint8_t b43;
    uint8_t parity;
    uint8_t side;
};

// Each text is read up to its first zero byte, so a number has to be terminated inside its field.
// The second text starts kNumberTextSize bytes after the first; the four single bytes sit at fixed
// offsets from 42.
LinkRecord Decode(const uint8_t* record) {
    return {reinterpret_cast<const char*>(record),
            reinterpret_cast<const char*>(record + CLineReader::kNumberTextSize),
            record[42],
            record[43],
            record[44],
            record[45]};
}

// The range is half open: the second pointer is one past the last byte.
void Bind(CLineReader& reader, const Tile& tile) {
    reader.SetTileData(tile.data(), tile.data() + tile.size());
}

// The reader stores points flat as x0, y0, x1, y1, so the array holds twice GetPointCount()
// integers. For the same reason GetPoints()[0] in later tests is the first point's column.
std::vector<int32_t> Points(const CLineReader& reader) {
    return std::vector<int32_t>(reader.GetPoints(),
                                reader.GetPoints() + 2 * reader.GetPointCount());
}

} // namespace

// TEST_F takes the suite name from its fixture class, so this gives the shared name pool fixture
// the name LineReaderTest.
class LineReaderTest : public NamePoolFixture {};

// An end on the tile border (coordinate 0 or 254) gives a false flag, an inner one a true flag:
// (5, 17) is true, (100, 254) false. In "markers" the start flag is true although x is 0; there
// the marker byte is 0x85, which is reported as 5, without its top bit. A line of one point uses
// that point for both ends.
TEST_F(LineReaderTest, Version1MarkersAndStartFlags) {
    struct Case {
        const char* what;
        LineRecordV1 line;
        std::vector<int32_t> points;
        uint8_t startMarker, endMarker;
        bool startFlag, endFlag;
    } cases[] = {
        {"markers",
         {.startMarker = 0x85, .points = {{0, 10}, {254, 3}}, .endMarker = 0x03},
         {0, 10, 254, 3},
         5,
         3,
         true,
         false},
        {"border start", {.points = {{0, 17}, {254, 20}}}, {0, 17, 254, 20}, 0, 0, false, false},
        {"inner start", {.points = {{5, 17}, {100, 254}}}, {5, 17, 100, 254}, 0, 0, true, false},
        {"one point by the escape", {.points = {{9, 9}}}, {9, 9}, 0, 0, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Tile tile = EncodeLineV1(c.line);
        CLineReader_v1 reader(nullptr, nullptr, 0);
        Bind(reader, tile);
        ASSERT_EQ(reader.MoveFirst(), 0);
        EXPECT_EQ(Points(reader), c.points);
        EXPECT_EQ(reader.GetStartMarker(), c.startMarker);
        EXPECT_EQ(reader.GetEndMarker(), c.endMarker);
        EXPECT_EQ(reader.GetStartFlag(), c.startFlag);
        EXPECT_EQ(reader.GetEndFlag(), c.endFlag);
        // The tile holds a single record, so its length has to be the whole tile and the next step
        // has to hit the end.
        EXPECT_EQ(reader.GetRecordLength(), static_cast<int32_t>(tile.size()));
        EXPECT_EQ(reader.MoveNext(nullptr, nullptr), kEndOfTile);
        EXPECT_TRUE(reader.IsEOF());
    }
    // The one-point line is stored with the escape: count bits 1, then the 16-bit count.
    EXPECT_EQ(EncodeLineV1({.points = {{9, 9}}}), (Tile{0x00, 0x01, 0x01, 0x00, 9, 9}));
}

TEST_F(LineReaderTest, HouseNumberBlocksAndAddressLinkRecords) {
    // G = 0x84: two sides, 4 bytes: A1 2, A2 10, B1 1, B2 9.
    LineRecordV1 line{.points = {{1, 1}, {2, 2}}, .houseNumbers = Tile{0x84, 2, 10, 1, 9}};
    // The second byte joins the point count with a flag: 0x82 is 2 points plus 0x80 for the house
    // number block that follows them.
    const Tile tile = EncodeLineV1(line);
    EXPECT_EQ(tile, (Tile{0x00, 0x82, 1, 1, 2, 2, 0x84, 2, 10, 1, 9}));
    CLineReader_v1 reader(nullptr, nullptr, 0);
    Bind(reader, tile);
    ASSERT_EQ(reader.MoveFirst(), 0);
    EXPECT_EQ(reader.GetHouseNumberRangeCount(), 2);
    const uint8_t* record = nullptr;
    // Index 0 is the B pair (1 to 9, side 0) and index 1 the A pair (2 to 10, side 1), the reverse
    // of their order in the block.
    ASSERT_EQ(reader.GetAddressLink(record, 0), 0);
    LinkRecord link = Decode(record);
    EXPECT_EQ(link.first, "1");
    EXPECT_EQ(link.last, "9");
    EXPECT_EQ(link.side, 0);
    // 3 is the answer for a block without the parity bit, even though 1 and 9 are both odd.
    EXPECT_EQ(link.parity, 3);
    EXPECT_EQ(link.b42, 22);
    EXPECT_EQ(link.b43, 22);
    ASSERT_EQ(reader.GetAddressLink(record, 1), 0);
    link = Decode(record);
    EXPECT_EQ(link.first, "2");
    EXPECT_EQ(link.last, "10");
    EXPECT_EQ(link.side, 1);
    EXPECT_EQ(link.parity, 3);
    // Each number's field is its text, then zeros to the field's end.
    const std::vector<uint8_t> fields(record, record + 2 * CLineReader::kNumberTextSize);
    std::vector<uint8_t> expected(fields.size(), 0);
    expected[0] = '2';
    expected[CLineReader::kNumberTextSize] = '1';
    expected[CLineReader::kNumberTextSize + 1] = '0';
    EXPECT_EQ(fields, expected);
    // Two ranges allow the indexes 0 and 1 only.
    EXPECT_EQ(reader.GetAddressLink(record, 2), geoerr::NoSuchAddressLink);

    // In the first byte, 0x80 means two sides, 0x40 parity, and the low bits give the number of
    // bytes that follow. That number and the sides give the value width: 0x44 has 4 bytes for 2
    // values, so 0x2C 0x01 is 0x012C = 300, while 0x84 has 4 bytes for 4 values. With the parity
    // bit, even numbers give parity 2.
    struct Case {
        Tile block;
        int32_t a1, a2, b1, b2, ranges;
        uint8_t parityOfFirst; // of GetAddressLink(0)
    } cases[] = {
        {{0x02, 3, 7}, 3, 7, 0, 0, 1, 3},                       // one side, bytes
        {{0x44, 0x2C, 0x01, 0x30, 0x01}, 300, 304, 0, 0, 1, 2}, // one side, uint16, parity
        {{0xC8, 1, 0, 5, 0, 2, 0, 8, 0}, 1, 5, 2, 8, 2, 2},     // two sides, uint16, parity
        {{0x00}, 0, 0, 0, 0, 1, 0},                             // flagged, no values
        {{0x08, 1, 2, 3, 4, 5, 6, 7, 8}, 0, 0, 0, 0, 0, 0},     // one side, 8 bytes: no reading
        {{0x82, 1, 2}, 0, 0, 0, 0, 0, 0},                       // two sides, 2 bytes: no reading
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.block));
        const Tile one = EncodeLineV1({.points = {{1, 1}, {2, 2}}, .houseNumbers = c.block});
        // The record is doubled so that a block skipped by a wrong length, readable or not, would
        // spoil the second step below.
        Tile two = one;
        two.insert(two.end(), one.begin(), one.end());
        Bind(reader, two);
        ASSERT_EQ(reader.MoveFirst(), 0);
        // Starting from -1 shows that zeros are really written where the block has no reading.
        int32_t a1 = -1, a2 = -1, b1 = -1, b2 = -1;
        reader.GetHouseNumbers(a1, a2, b1, b2);
        EXPECT_EQ(a1, c.a1);
        EXPECT_EQ(a2, c.a2);
        EXPECT_EQ(b1, c.b1);
        EXPECT_EQ(b2, c.b2);
        EXPECT_EQ(reader.GetHouseNumberRangeCount(), c.ranges);
        // The block {0x00} reports one range but carries no numbers, so no parity is compared for
        // it.
        if (c.ranges > 0 && c.block[0] != 0) {
            ASSERT_EQ(reader.GetAddressLink(record, 0), 0);
            EXPECT_EQ(Decode(record).parity, c.parityOfFirst);
        }
        // The block is consumed exactly: the second record follows.
        EXPECT_EQ(reader.MoveNext(nullptr, nullptr), 0);
        EXPECT_EQ(reader.MoveNext(nullptr, nullptr), kEndOfTile);
    }
}

TEST_F(LineReaderTest, Version0Records) {
    const uint32_t name = m_names.Add("Ringstra\xC3\x9F"
                                      "e");
    OpenPool();
    // Version 0 blocks start with a plain length byte, without side or parity bits: 4 means four
    // one-byte values and 8 four 16-bit values. Bit 26 is set above the name offset to check that
    // flags and offset are separated.
    const Tile tile = Join({
        EncodeLineV0({.k = 3,
                      .l = 4,
                      .points = {{1, 2}, {3, 4}, {5, 6}},
                      .nameWord = name | 1u << 26,
                      .houseNumbers = Tile{4, 1, 9, 2, 10}}),
        EncodeLineV0({.points = {{7, 7}}, .houseNumbers = Tile{0xF8, 1, 2, 3, 4, 5, 6, 7, 8}}),
        EncodeLineV0({.points = {{5, 6}, {7, 8}}, .houseNumbers = Tile{8, 1, 0, 2, 0, 0, 0, 0, 0}}),
    });
    CLineReader_v0 reader(m_pool.get(), nullptr);
    Bind(reader, tile);
    ASSERT_EQ(reader.MoveFirst(), 0);
    EXPECT_EQ(reader.GetValueK(), 3);
    EXPECT_EQ(reader.GetValueL(), 4);
    EXPECT_EQ(Points(reader), (std::vector<int32_t>{1, 2, 3, 4, 5, 6}));
    EXPECT_TRUE(reader.GetStartFlag());
    EXPECT_TRUE(reader.GetEndFlag());
    // Both start at 9, so the 0 and the 1 must have been written; bit 26 of the name word arrives
    // as the second flag.
    uint8_t f1 = 9, f2 = 9;
    reader.GetFlags(f1, f2);
    EXPECT_EQ(f1, 0);
    EXPECT_EQ(f2, 1);
    Utf8String text;
    int32_t language = 0;
    reader.GetName(0, text, language);
    EXPECT_EQ(Str(text), "Ringstra\xC3\x9F"
                         "e");
    EXPECT_EQ(reader.GetHouseNumberRangeCount(), 2);
    const uint8_t* record = nullptr;
    // Index 0 is the B pair here too, 2 to 10. Version 0 gives 0 for parity and b42, where version
    // 1 gives 3 and 22 for a block of the same numbers.
    ASSERT_EQ(reader.GetAddressLink(record, 0), 0);
    LinkRecord link = Decode(record);
    EXPECT_EQ(link.first, "2");
    EXPECT_EQ(link.last, "10");
    EXPECT_EQ(link.b42, 0);
    EXPECT_EQ(link.parity, 0);
    EXPECT_EQ(reader.GetNameByIndex(0, text, language), geoerr::NotImplemented);
    // Preset to 1 to show that the values are zeroed even though the call is refused.
    int32_t values[4] = {1, 1, 1, 1};
    uint8_t parity = 1;
    EXPECT_EQ(reader.GetAddressLinkValues(1, values, text, parity), kBadCode);
    EXPECT_EQ(values[0], 0);
    // A negative length byte is skipped: -8 covers 8 bytes and leaves the values 0.
    ASSERT_EQ(reader.MoveNext(nullptr, nullptr), 0);
    EXPECT_EQ(reader.GetPointCount(), 1);
    EXPECT_EQ(reader.GetHouseNumberRangeCount(), 0);
    ASSERT_EQ(reader.MoveNext(nullptr, nullptr), 0);
    int32_t a1, a2, b1, b2;
    reader.GetHouseNumbers(a1, a2, b1, b2);
    // The bytes 1, 0, 2, 0 are the 16-bit values 1 and 2. The B pair is all zero and does not
    // count, which leaves one range.
    EXPECT_EQ(a1, 1);
    EXPECT_EQ(a2, 2);
    EXPECT_EQ(reader.GetHouseNumberRangeCount(), 1);
    ASSERT_EQ(reader.GetAddressLink(record, 0), 0);
    link = Decode(record);
    EXPECT_EQ(link.first, "1");
    // With no B pair, index 0 yields the A pair. The side, not the index, tells which one it is.
    EXPECT_EQ(link.side, 1);
    EXPECT_EQ(reader.MoveNext(nullptr, nullptr), kEndOfTile);
    // The end is reported once as kEndOfTile; a further step from there is an error.
    EXPECT_EQ(reader.MoveNext(nullptr, nullptr), kBadCode);

    // FindLine decodes record by record.
    EXPECT_EQ(reader.FindLine(5, 6, -1, 7, 8, -1, false), 0);
    // The first record also has an end at (5, 6), but its other end is (1, 2), so the search goes
    // on to the third record with its two points.
    EXPECT_EQ(reader.GetPointCount(), 2);
    // The last argument true continues behind the current record, which is the last one, so the
    // first line is not found. With false the search starts again at the beginning of the tile.
    EXPECT_EQ(reader.FindLine(1, 2, -1, 5, 6, -1, true), kBadCode);
    EXPECT_EQ(reader.FindLine(1, 2, -1, 5, 6, -1, false), 0);
}

TEST_F(LineReaderTest, Version1NamesLinksAndExtendedBlock) {
    // Holds two names, each followed by its language key, 'd' or 'e'. The literal is split because
    // digits and letters such as "1", "d" and "e" would otherwise be read as part of the hex
    // escape before them.
    const uint32_t lineName = m_names.Add("Hauptstr.\x08"
                                          "1\x07"
                                          "d\x07"
                                          "Main St\x08"
                                          "1\x07"
                                          "e");
    const uint32_t street2 = m_names.Add("Nebenweg\x08"
                                         "2\x07"
                                         "d");
    // As the checks below show, \x15 separates the groups that GetSubTexts takes by index, and
    // \x05 separates entries within a group, which are joined with "#". The text before each \x16
    // is dropped, so group 0 is "Nord#Ost".
    const uint32_t sub = m_names.Add("x\x16"
                                     "Nord\x05"
                                     "y\x16"
                                     "Ost\x15"
                                     "Mitte");
    const uint32_t second = m_names.Add("Alte Post");
    const uint32_t plain = m_names.Add("Gasse[alt]");
    OpenPool();
    // One link per kind of data: 4 bytes for four one-byte values, 8 bytes for four 16-bit values,
    // and 3 bytes, which fit neither.
    const Tile links = EncodeAddressLinks({{street2, true, {1, 9, 2, 10}},
                                           {street2, false, {0x2C, 0x01, 0x30, 0x01, 0, 0, 0, 0}},
                                           {street2, false, {1, 2, 3}}});
    // The first line carries every optional part, with all 7 bits above the 25-bit name offset
    // set, so a part read in the wrong place would shift those after it. The second has only a
    // name.
    const Tile tile = Join({
        EncodeLineV1({.points = {{1, 1}, {2, 2}},
                      .nameWord = lineName | 0x7Fu << 25,
                      .houseNumbers = Tile{0x84, 2, 10, 1, 9},
                      .extended = true,
                      .subText = sub,
                      .secondName = second,
                      .linkBlock = links}),
        EncodeLineV1({.points = {{3, 3}, {4, 4}}, .nameWord = plain}),
    });
    CLineReader_v1 reader(m_pool.get(), nullptr, 'x');
    Bind(reader, tile);
    ASSERT_EQ(reader.MoveFirst(), 0);
    uint8_t flag = 0;
    reader.GetFlag(7, flag);
    EXPECT_EQ(flag, 1);
    Utf8String text;
    int32_t language = 0;
    reader.GetName('e', text, language);
    EXPECT_EQ(Str(text), "Main St");
    EXPECT_EQ(language, 'e');
    EXPECT_EQ(reader.GetAddressLinkCount(), 3);
    reader.GetSubTexts(0, text);
    EXPECT_EQ(Str(text), "Nord#Ost");
    reader.GetSubTexts(1, text);
    EXPECT_EQ(Str(text), "Mitte");
    EXPECT_EQ(Str(reader.GetSecondName()), "Alte Post");

    int32_t values[4] = {};
    uint8_t parity = 0;
    // Links count from 1 here and in SetAddressLink: 2 is the second entry, whose bytes 0x2C 0x01
    // and 0x30 0x01 are 300 and 304. This is why 0 and 4 are refused below.
    ASSERT_EQ(reader.GetAddressLinkValues(2, values, text, parity), 0);
    EXPECT_EQ(values[0], 300);
    EXPECT_EQ(values[1], 304);
    ASSERT_EQ(reader.GetAddressLinkValues(3, values, text, parity), 0);
    EXPECT_EQ(values[0], 0); // data of 3 bytes: skipped
    EXPECT_EQ(reader.SetAddressLink(0), kBadCode);
    EXPECT_EQ(reader.SetAddressLink(4), kBadCode);
    // From here on the getters answer for the selected link instead of the line's own block.
    // GetAddressLink still counts its pairs from 0.
    ASSERT_EQ(reader.SetAddressLink(1), 0);
    EXPECT_TRUE(reader.HasHouseNumbers());
    const uint8_t* record = nullptr;
    ASSERT_EQ(reader.GetAddressLink(record, 1), 0);
    LinkRecord link = Decode(record);
    EXPECT_EQ(link.first, "1");
    EXPECT_EQ(link.last, "9");
    EXPECT_EQ(link.side, 1);
    EXPECT_EQ(link.parity, 1); // parity flag set, both odd
    ASSERT_EQ(reader.GetAddressLink(record, 0), 0);
    EXPECT_EQ(Decode(record).parity, 2);
    // With a link selected, an index past the pairs succeeds with empty numbers, whereas the
    // line's own block answers NoSuchAddressLink.
    ASSERT_EQ(reader.GetAddressLink(record, 5), 0);
    link = Decode(record);
    EXPECT_EQ(link.first, "");
    EXPECT_EQ(link.b42, 22);
    // The name now comes from the link's street entry, "Nebenweg", not from the line's
    // "Hauptstr.".
    reader.GetNameForEntry(text, 'd', 0, language);
    EXPECT_EQ(Str(text), "Nebenweg");
    EXPECT_EQ(language, 'd');
    // By index, the selected link's street name is read with the same key as by language.
    ASSERT_EQ(reader.GetNameByIndexForEntry(0, text, 0, language), 0);
    EXPECT_EQ(Str(text), "Nebenweg");
    EXPECT_EQ(language, 'd');

    // A step clears the selection; the next line's name is cut at its "[".
    ASSERT_EQ(reader.MoveNext(nullptr, nullptr), 0);
    EXPECT_FALSE(reader.HasHouseNumbers());
    reader.GetName(0, text, language);
    EXPECT_EQ(Str(text), "Gasse");
    EXPECT_EQ(language, 'x'); // 48 reported as the default language
    // The stored name keeps the bracket part that GetName cuts off.
    EXPECT_EQ(Str(reader.GetStoredName()), "Gasse[alt]");
}

// Counts from the file are checked before anything is copied.
TEST_F(LineReaderTest, OversizedRecordsAreFormatErrors) {
    // 256 points is one more than a line may have; the 255 points of markers255 still pass,
    // because its two markers are not counted as points.
    std::vector<Point> many(256, Point{1, 1});
    Tile points256 = EncodeLineV1({.points = many});
    std::vector<AddressLinkEntry> seventeen(17, AddressLinkEntry{1, false, {}});
    Tile links17 = EncodeLineV1(
        {.points = {{1, 1}, {2, 2}}, .extended = true, .linkBlock = EncodeAddressLinks(seventeen)});
    Tile block253 =
        EncodeLineV1({.points = {{1, 1}, {2, 2}}, .extended = true, .linkBlock = Tile(253, 0)});
    Tile v0points = EncodeLineV0({.points = many});
    // 255 points plus two markers are allowed.
    Tile markers255 = EncodeLineV1(
        {.startMarker = 1, .points = std::vector<Point>(255, Point{1, 1}), .endMarker = 2});
    CLineReader_v1 reader(nullptr, nullptr, 0);
    // Each refusal also leaves the reader at its end, so no half-decoded record can be taken for
    // the current one.
    for (const Tile* tile : {&points256, &links17, &block253}) {
        Bind(reader, *tile);
        EXPECT_EQ(reader.MoveFirst(), kBadTileData);
        EXPECT_TRUE(reader.IsEOF());
    }
    Bind(reader, markers255);
    EXPECT_EQ(reader.MoveFirst(), 0);
    EXPECT_EQ(reader.GetPointCount(), 255);
    CLineReader_v0 reader0(nullptr, nullptr);
    Bind(reader0, v0points);
    EXPECT_EQ(reader0.MoveFirst(), kBadTileData);
}

// A record cut anywhere gives geoerr::BadTileData without reading past the end (the sanitizers
// watch the heap copy of each prefix).
TEST_F(LineReaderTest, TruncatedRecordsAnswer1063) {
    // Sets a start marker, the optional blocks and both kinds of name reference, so that the cuts
    // below fall inside each of these parts.
    const Tile whole = EncodeLineV1({.startMarker = 0x81,
                                     .points = {{1, 1}, {2, 2}},
                                     .nameWord = 5,
                                     .pool2Offset = 1,
                                     .houseNumbers = Tile{0x84, 1, 2, 3, 4},
                                     .extended = true,
                                     .subText = 1,
                                     .secondName = 2,
                                     .linkBlock = EncodeAddressLinks({{1, false, {1, 2, 3, 4}}})});
    // Stops one byte short of the whole record, which would be valid. Each prefix is copied into a
    // vector of its own so that a read past its end leaves the allocation.
    for (size_t length = 1; length < whole.size(); ++length) {
        SCOPED_TRACE(length);
        const Tile cut(whole.begin(), whole.begin() + static_cast<long>(length));
        CLineReader_v1 reader(nullptr, nullptr, 0);
        Bind(reader, cut);
        EXPECT_EQ(reader.MoveFirst(), kBadTileData);
        EXPECT_TRUE(reader.IsEOF());
        // From a length that covers the first point on, (1, 1) is present in the bytes, yet the
        // search must not report a record that is incomplete.
        EXPECT_EQ(reader.FindLine(1, 1, -1, -1, -1, -1, false), kBadCode);
    }
}

TEST_F(LineReaderTest, RawFindLineScan) {
    // The three-point line comes last, so it is found only if the scan skips the records before it
    // by their right lengths: one with house numbers, one with an extended block and one with a
    // marker but a single point.
    const Tile tile = Join({
        EncodeLineV1(
            {.points = {{1, 1}, {2, 2}}, .nameWord = 1, .houseNumbers = Tile{0x84, 1, 2, 3, 4}}),
        EncodeLineV1({.points = {{9, 9}}, .extended = true, .secondName = 1}), // one point
        EncodeLineV1({.startMarker = 0x03, .points = {{5, 5}}}),               // marker, one point
        EncodeLineV1({.startMarker = 0x81,
                      .points = {{10, 20}, {30, 40}, {50, 60}},
                      .endMarker = 0x02,
                      .pool2Offset = 4}),
    });
    // A marker of -1 matches anything, and an end without a marker counts as 0. With -1 for the
    // second point, one matching end is enough. The line {5, 5} has marker 3 at its start and none
    // at its end, so 3 and 0 match on the same point.
    struct Case {
        int32_t c1, r1, m1, c2, r2, m2;
        int32_t result;
        int32_t firstColumn; // of the line found
    } cases[] = {
        {10, 20, 1, 50, 60, 2, 0, 10},
        {50, 60, 2, 10, 20, 1, 0, 10}, // ends swapped
        {10, 20, -1, 50, 60, -1, 0, 10},
        {10, 20, 3, 50, 60, 2, kBadCode, 0},
        {50, 60, 2, -1, -1, -1, 0, 10}, // either end
        {9, 9, -1, -1, -1, -1, 0, 9},   // the one-point line, skipped by its lengths
        {5, 5, 3, 5, 5, 0, 0, 5},
        {2, 2, 0, 1, 1, 0, 0, 1},
        {7, 7, -1, -1, -1, -1, kBadCode, 0},
    };
    CLineReader_v1 reader(nullptr, nullptr, 0);
    Bind(reader, tile);
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.c1 << "," << c.r1 << "," << c.m1);
        EXPECT_EQ(reader.FindLine(c.c1, c.r1, c.m1, c.c2, c.r2, c.m2, false), c.result);
        // After a miss there is no found line whose points could be compared.
        if (c.result == 0) {
            EXPECT_EQ(reader.GetPoints()[0], c.firstColumn);
        }
    }
    // Continuing from the found line finds no second one.
    ASSERT_EQ(reader.FindLine(1, 1, -1, 2, 2, -1, false), 0);
    // The only match is the current record, and continuing starts behind it; starting over would
    // find it again.
    EXPECT_EQ(reader.FindLine(1, 1, -1, 2, 2, -1, true), kBadCode);
}

// The copy takes over the position at the time of Clone. Moving the original on leaves the copy at
// (1, 1), and the copy's own step then reaches (3, 3).
TEST_F(LineReaderTest, CloneIsIndependent) {
    const Tile tile = Join(
        {EncodeLineV1({.points = {{1, 1}, {2, 2}}}), EncodeLineV1({.points = {{3, 3}, {4, 4}}})});
    CLineReader_v1 reader(nullptr, nullptr, 0);
    Bind(reader, tile);
    ASSERT_EQ(reader.MoveFirst(), 0);
    std::unique_ptr<CLineReader> copy = reader.Clone();
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(reader.MoveNext(nullptr, nullptr), 0);
    EXPECT_EQ(copy->GetPoints()[0], 1);
    ASSERT_EQ(copy->MoveNext(nullptr, nullptr), 0);
    EXPECT_EQ(copy->GetPoints()[0], 3);
}
