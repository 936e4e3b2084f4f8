/*
 * Drives the house number reader over tiles built in memory, with line records in one buffer and
 * house number groups in another. The reader walks both in step: each range of a line uses up one
 * entry of the current group, and a new group header is read when the entries run out. The tests
 * run the group encodings 0, 1 and 2 through normal walks, cut data and empty groups. Reader must
 * run first, because it fills the buffers that the line reader is then bound to, and that binding
 * must precede MoveFirst.
 */
#include "kernel/geoaccess/gcd/GcdLineReader.h"
#include "kernel/geoaccess/GeoAccessError.h"
#include "kernel/geoaccess/tests/NamePoolFixture.h"
#include "testing/writers/GcdSectionWriter.h"
#include "testing/writers/MapRecordWriter.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;
using fixtures::HouseNumberGroup;
using fixtures::LineRecordV1;

// Expected references are these plus a small delta, and grid coordinates are an offset plus 254
// times the resulting column or row.
constexpr int16_t kColumn = 100;
constexpr int16_t kRow = 200;

} // namespace

// Owns the tile bytes, because the reader is bound to raw pointers into them. Tests add their
// names to m_names, then call OpenPool, and only then Reader, which hands m_pool to the line
// reader.
class GcdLineReaderTest : public NamePoolFixture {
protected:
    // Copies both sections into the members before binding, so that temporaries can be passed in.
    // A second call overwrites the same members, so a reader from an earlier call must not be used
    // any more. The result of the binding goes to m_bind, as the return value is the reader
    // itself.
    std::unique_ptr<CGcdLineReaderImpl> Reader(int32_t version, const Bytes& lines,
                                               const Bytes& numbers) {
        m_lines = lines;
        m_numbers = numbers;
        auto reader = std::make_unique<CGcdLineReaderImpl>(
            version, std::make_unique<CLineReader_v1>(m_pool.get(), nullptr, 'x'));
        m_bind =
            reader->SetTileData(m_lines.data(), m_lines.data() + m_lines.size(), m_numbers.data(),
                                m_numbers.data() + m_numbers.size(), kColumn, kRow);
        return reader;
    }
    // Joins the current range as "first-last", for example "1-9"; a failing getter is reported as
    // a test failure but does not stop the test.
    static std::string Numbers(CGcdLineReader& reader) {
        Utf8String first;
        Utf8String last;
        EXPECT_EQ(reader.GetFirstHouseNumber(first), 0);
        EXPECT_EQ(reader.GetLastHouseNumber(last), 0);
        return Str(first) + "-" + Str(last);
    }

    Bytes m_lines;
    Bytes m_numbers;
    // Result of the last binding made by Reader; an empty house number section gives
    // geoerr::EndOfData here, before any move.
    int32_t m_bind = 0;
};

// A line without house numbers is passed over; one group of three entries spans a line of two
// ranges and a line of one.
TEST_F(GcdLineReaderTest, Version1GroupSpansLines) {
    const uint32_t street = m_names.Add("Hauptstrasse");
    OpenPool();
    // The numbers after the leading byte are two first/last pairs, and the second pair is yielded
    // first: {2, 10, 1, 9} gives 1-9 and then 2-10. A pair of zeros is no range, so {4, 8, 0, 0}
    // gives 4-8 alone.
    const Bytes lines = fixtures::Join({
        fixtures::EncodeLineV1({.points = {{1, 1}, {2, 2}}}),
        fixtures::EncodeLineV1({.points = {{3, 3}, {4, 4}},
                                .nameWord = street,
                                .houseNumbers = Bytes{0x84, 2, 10, 1, 9}}),
        fixtures::EncodeLineV1({.points = {{5, 5}, {6, 6}, {7, 7}},
                                .nameWord = street,
                                .houseNumbers = Bytes{0x84, 4, 8, 0, 0}}),
    });
    HouseNumberGroup group;
    group.firstCode = {0x12}; // dx 1, dy 2
    group.first.index = 3;
    group.secondCode = {0x88}; // none: the slot still carries index and postcode hash
    group.second.index = 5;
    group.grid1Code = {0x88};
    group.grid1Offsets[0] = 7;
    group.grid1Offsets[1] = 9;
    group.grid2Code = {0x80, 0xFF, 0x01}; // dx 1, dy -1
    group.grid2Offsets[0] = 1;
    group.grid2Offsets[1] = 2;
    group.postcode = "89073";
    // One entry for each range: two for the second line and one for the third. The first line has
    // no range and takes none.
    group.entries = {{10, 11}, {12, 13}, {14, 15}};
    auto reader = Reader(1, lines, fixtures::HouseNumberGroupBytes(group, 1));
    ASSERT_EQ(m_bind, 0);

    ASSERT_EQ(reader->MoveFirst(), 0);
    EXPECT_EQ(reader->GetPointCount(), 2);
    EXPECT_EQ(reader->GetFirstReference().column, kColumn + 1);
    EXPECT_EQ(reader->GetFirstReference().row, kRow + 2);
    // The index is kept in the upper 16 bits of the slot.
    EXPECT_EQ(reader->GetFirstReference().slot, 3u << 16);
    EXPECT_EQ(reader->GetSecondReference().column, 0);
    // The lower 16 bits carry the postcode's number modulo 65536: 89073 leaves 23537.
    EXPECT_EQ(reader->GetSecondReference().slot, 5u << 16 | 89073u % 65536);
    // Without a grid reference the bare offsets come back, with no tile part added.
    EXPECT_EQ(reader->GetFirstGridX(), 7);
    EXPECT_EQ(reader->GetFirstGridY(), 9);
    // dx 1 leads to column 101, so x is 1 + 254 * 101 = 25655; dy -1 leads to row 199, so y is 2 +
    // 254 * 199 = 50548.
    EXPECT_EQ(reader->GetSecondGridX(), 1 + 254 * (kColumn + 1));
    EXPECT_EQ(reader->GetSecondGridY(), 2 + 254 * (kRow - 1));
    // Entries have no delta of their own and lie in the bound tile: 10 + 254 * 100 = 25410.
    EXPECT_EQ(reader->GetEntryGridX(), 10 + 254 * kColumn);
    EXPECT_EQ(reader->GetEntryGridY(), 11 + 254 * kRow);
    Utf8String text;
    reader->GetPostcode(text);
    EXPECT_EQ(Str(text), "89073");
    EXPECT_EQ(Numbers(*reader), "1-9");
    // Starts at 9 so that a 0 written by the getter can be told from an untouched variable.
    uint8_t side = 9;
    ASSERT_EQ(reader->GetLinkByte(45, side), 0);
    EXPECT_EQ(side, 0);
    int32_t language = 0;
    ASSERT_EQ(reader->GetStreetName(0, text, language), 0);
    EXPECT_EQ(Str(text), "Hauptstrasse");
    XYNOffset start;
    XYNOffset end;
    ASSERT_EQ(reader->GetStartNode(start), 0);
    ASSERT_EQ(reader->GetEndNode(end), 0);
    EXPECT_EQ(start.x, 3);
    EXPECT_EQ(end.y, 4);
    EXPECT_TRUE(reader->IsLinkFree());

    // Stays on the same line for its second range, but moves on to the second entry of the group.
    ASSERT_EQ(reader->MoveNext(), 0);
    EXPECT_EQ(Numbers(*reader), "2-10");
    ASSERT_EQ(reader->MoveNext(), 0);
    EXPECT_EQ(reader->GetPointCount(), 3);
    EXPECT_EQ(Numbers(*reader), "4-8");
    // The third entry, {14, 15}, belongs to the third line although the group began on the second.
    EXPECT_EQ(reader->GetEntryGridX(), 14 + 254 * kColumn);
    EXPECT_EQ(reader->MoveNext(), geoerr::EndOfData);
    EXPECT_TRUE(reader->IsEOF());
}

// Version 2: a line with one plain range and one address link yields the range, then the
// link's A side, then its B side.
TEST_F(GcdLineReaderTest, Version2AddressLinkSides) {
    const uint32_t street = m_names.Add("Ring");
    OpenPool();
    // The four numbers are the two sides of the link: 1-9 for side A and 2-10 for side B.
    const Bytes links = fixtures::EncodeAddressLinks({{street, true, {1, 9, 2, 10}}});
    const Bytes lines =
        fixtures::Join({fixtures::EncodeLineV1({.points = {{1, 1}, {2, 2}},
                                                .nameWord = street,
                                                .houseNumbers = Bytes{0x84, 4, 8, 0, 0},
                                                .extended = true,
                                                .linkBlock = links})});
    HouseNumberGroup group;
    // The references do not matter here, so all four share the same one-byte code.
    group.firstCode = group.secondCode = group.grid1Code = group.grid2Code = {0x00};
    group.postcode = "1";
    // One entry for the plain range and one for each side of the link; with fewer, the walk would
    // end before side B.
    group.entries = {{1, 1}, {2, 2}, {3, 3}};
    auto reader = Reader(2, lines, fixtures::HouseNumberGroupBytes(group, 2));
    ASSERT_EQ(reader->MoveFirst(), 0);
    EXPECT_EQ(Numbers(*reader), "4-8");
    EXPECT_TRUE(reader->IsLinkFree());
    ASSERT_EQ(reader->MoveNext(), 0);
    EXPECT_EQ(Numbers(*reader), "1-9");
    uint8_t side = 9;
    // Link byte 45 tells the sides apart: 1 on side A, 0 on side B. IsLinkFree is still true on
    // side A and turns false on side B.
    reader->GetLinkByte(45, side);
    EXPECT_EQ(side, 1);
    EXPECT_TRUE(reader->IsLinkFree());
    ASSERT_EQ(reader->MoveNext(), 0);
    EXPECT_EQ(Numbers(*reader), "2-10");
    reader->GetLinkByte(45, side);
    EXPECT_EQ(side, 0);
    EXPECT_FALSE(reader->IsLinkFree());
    // Starting at -1 exposes a counter that is not written. The entry count is that of the whole
    // group, so it is still 3 when all of them have been used.
    int32_t lineCount = -1;
    int32_t linkCount = -1;
    int32_t entries = -1;
    reader->GetCounters(lineCount, linkCount, entries);
    EXPECT_EQ(lineCount, 0);
    EXPECT_EQ(linkCount, 1);
    EXPECT_EQ(entries, 3);
    EXPECT_NE(reader->MoveNext(), 0);
}

// A line record that is cut while lines without house numbers are passed over is a format
// error of the line data, not the end of the street's ranges; the reader is then at its end.
TEST_F(GcdLineReaderTest, ACutLineWhilePassingOverLinesIsAFormatError) {
    OpenPool();
    Bytes cutLine = fixtures::EncodeLineV1({.points = {{5, 5}, {6, 6}}});
    // One byte is enough to start a record but not to finish it, whereas no bytes at all would
    // just be the end of the lines.
    cutLine.resize(1);
    const Bytes lines = fixtures::Join({
        fixtures::EncodeLineV1(
            {.points = {{1, 1}, {2, 2}}, .houseNumbers = Bytes{0x84, 4, 8, 0, 0}}),
        fixtures::EncodeLineV1({.points = {{3, 3}, {4, 4}}}),
        cutLine,
    });
    HouseNumberGroup group;
    group.firstCode = group.secondCode = group.grid1Code = group.grid2Code = {0x00};
    group.postcode = "1";
    // The second entry makes MoveNext look for another range. With a single entry the group would
    // be finished and the cut line never reached.
    group.entries = {{1, 1}, {2, 2}};
    for (int32_t version : {0, 1, 2}) {
        SCOPED_TRACE(version);
        auto reader = Reader(version, lines, fixtures::HouseNumberGroupBytes(group, version));
        // Has to follow Reader, which fills m_lines. Version 0 depends on this call; the other
        // versions accept being bound again.
        reader->LineReader().SetTileData(m_lines.data(), m_lines.data() + m_lines.size());
        ASSERT_EQ(reader->MoveFirst(), 0);
        EXPECT_EQ(reader->MoveNext(), geoerr::BadTileData);
        EXPECT_TRUE(reader->IsEOF());
        // Without the cut line the lines end with no range left for the second entry.
        const Bytes whole(lines.begin(), lines.end() - static_cast<long>(cutLine.size()));
        // Reader overwrites the buffers the previous reader points into; that one is replaced by
        // this assignment and not called again.
        reader = Reader(version, whole, fixtures::HouseNumberGroupBytes(group, version));
        reader->LineReader().SetTileData(m_lines.data(), m_lines.data() + m_lines.size());
        ASSERT_EQ(reader->MoveFirst(), 0);
        // An entry without a range to go with it gives a different code from a damaged line
        // record, so callers can tell the two apart.
        EXPECT_EQ(reader->MoveNext(), geoerr::Unknown);
    }
}

TEST_F(GcdLineReaderTest, Version0ByteFormsAndEightBytePostcode) {
    OpenPool();
    const Bytes lines = fixtures::EncodeLineV1(
        {.points = {{1, 1}, {2, 2}}, .houseNumbers = Bytes{0x84, 4, 8, 0, 0}});
    HouseNumberGroup group;
    // In this version -128 in either delta byte means that there is no reference, and the index 9
    // then does not reach the slot.
    group.first = {-128, 4, 9};
    group.second = {2, -128, 9};
    // One column back and one row on: x is 5 + 254 * 99 = 25151 and y is 254 * 201 = 51054. The
    // second grid reference has dx -128, so its offset 6 is returned alone.
    group.grid1[0] = -1;
    group.grid1[1] = 1;
    group.grid1Offsets[0] = 5;
    group.grid2[0] = -128;
    group.grid2Offsets[0] = 6;
    // One character more than the eight this version keeps; the ninth is gone when it is read
    // back.
    group.postcode = "123456789";
    group.entries = {{1, 1}};
    auto reader = Reader(0, lines, fixtures::HouseNumberGroupBytes(group, 0));
    // Version 0 leaves the line reader's binding to its caller.
    reader->LineReader().SetTileData(m_lines.data(), m_lines.data() + m_lines.size());
    ASSERT_EQ(reader->MoveFirst(), 0);
    EXPECT_EQ(reader->GetFirstReference().slot, 0u);
    EXPECT_EQ(reader->GetSecondReference().slot, 0u); // dy -128: dy + 128
    EXPECT_EQ(reader->GetFirstGridX(), 5 + 254 * (kColumn - 1));
    EXPECT_EQ(reader->GetFirstGridY(), 254 * (kRow + 1));
    EXPECT_EQ(reader->GetSecondGridX(), 6);
    Utf8String text;
    reader->GetPostcode(text);
    EXPECT_EQ(Str(text), "12345678");
}

TEST_F(GcdLineReaderTest, EmptyAndCutGroups) {
    OpenPool();
    const Bytes lines = fixtures::EncodeLineV1(
        {.points = {{1, 1}, {2, 2}}, .houseNumbers = Bytes{0x84, 4, 8, 0, 0}});
    auto empty = Reader(1, lines, Bytes{});
    EXPECT_EQ(m_bind, geoerr::EndOfData);
    EXPECT_TRUE(empty->IsEOF());

    HouseNumberGroup group;
    // The six-byte form of a code, so that the cuts below also fall inside a code and not just
    // between fields.
    group.firstCode = group.secondCode = group.grid1Code =
        group.grid2Code = {0x80, 0x80, 1, 2, 3, 4};
    group.postcode = "12345";
    group.entries = {{1, 1}};
    for (int32_t version : {0, 1, 2}) {
        SCOPED_TRACE(version);
        const Bytes whole = fixtures::HouseNumberGroupBytes(group, version);
        // Starts at 1 because no bytes at all is the clean end tested above, and stops before the
        // full size, which is valid.
        for (size_t cut = 1; cut < whole.size(); ++cut) {
            auto reader = Reader(version, lines,
                                 Bytes(whole.begin(), whole.begin() + static_cast<long>(cut)));
            reader->LineReader().SetTileData(m_lines.data(), m_lines.data() + m_lines.size());
            EXPECT_EQ(reader->MoveFirst(), geoerr::BadTileData) << cut;
            EXPECT_TRUE(reader->IsEOF());
        }
    }
    // A group that ends with the tile before its last entry is cut, not the tile's clean end.
    const Bytes twoRanges = fixtures::EncodeLineV1(
        {.points = {{1, 1}, {2, 2}}, .houseNumbers = Bytes{0x84, 2, 10, 1, 9}});
    group.entries = {{1, 1}, {2, 2}};
    for (int32_t version : {0, 1, 2}) {
        SCOPED_TRACE(version);
        Bytes cut = fixtures::HouseNumberGroupBytes(group, version);
        // Takes off the two bytes of the last entry, while the group still announces two.
        cut.resize(cut.size() - 2);
        auto reader = Reader(version, twoRanges, cut);
        reader->LineReader().SetTileData(m_lines.data(), m_lines.data() + m_lines.size());
        // The header and the first entry are intact, so the damage shows only when the second
        // range asks for its entry.
        ASSERT_EQ(reader->MoveFirst(), 0);
        EXPECT_EQ(reader->MoveNext(), geoerr::BadTileData);
        EXPECT_TRUE(reader->IsEOF());
    }
    group.entries = {{1, 1}};
    // A group of no entries is used up at once: the next group's header follows it, and its
    // bytes are not taken for an entry.
    for (int32_t version : {0, 1, 2}) {
        SCOPED_TRACE(version);
        // The two groups differ in postcode and only the second has an entry, so the values read
        // below show which header is in force.
        HouseNumberGroup none = group;
        none.entries = {};
        none.postcode = "1";
        HouseNumberGroup next = group;
        next.entries = {{7, 8}};
        auto reader = Reader(version, lines,
                             fixtures::Join({fixtures::HouseNumberGroupBytes(none, version),
                                             fixtures::HouseNumberGroupBytes(next, version)}));
        reader->LineReader().SetTileData(m_lines.data(), m_lines.data() + m_lines.size());
        ASSERT_EQ(reader->MoveFirst(), 0);
        Utf8String postcode;
        reader->GetPostcode(postcode);
        EXPECT_EQ(Str(postcode), "12345");
        // 7 + 254 * 100 = 25407, taken from the second group's entry.
        EXPECT_EQ(reader->GetEntryGridX(), 7 + 254 * kColumn);
        EXPECT_EQ(reader->GetEntryGridY(), 8 + 254 * kRow);
        EXPECT_EQ(reader->MoveNext(), geoerr::EndOfData);
    }
    // A postcode of 15 characters does not fit its field.
    group.postcode = std::string(15, '9');
    auto reader = Reader(1, lines, fixtures::HouseNumberGroupBytes(group, 1));
    EXPECT_EQ(reader->MoveFirst(), geoerr::BadTileData);
    // 14 characters is the longest postcode that is accepted, one less than the refused case
    // above.
    group.postcode = std::string(14, '9');
    reader = Reader(1, lines, fixtures::HouseNumberGroupBytes(group, 1));
    EXPECT_EQ(reader->MoveFirst(), 0);
}
