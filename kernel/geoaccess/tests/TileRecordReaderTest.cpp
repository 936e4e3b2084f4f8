/*
 * Feeds small hand-built byte arrays to the tile record decoders and compares the results with
 * values worked out by hand. The first tests cover the free functions for deltas, references,
 * hashes and levels; a decoder that returns 0 has met a code cut by the end of its bytes. The
 * later tests drive the line, area, point and crossing readers over a tile given by a begin and an
 * end pointer, first with an empty range and then through the pass that rewrites string offsets
 * into a separate destination.
 */
#include "kernel/geoaccess/records/TileRecordReader.h"
#include "kernel/geoaccess/GeoAccessError.h"
#include "kernel/geoaccess/records/AreaReader.h"
#include "kernel/geoaccess/records/GcxCrossingReader.h"
#include "kernel/geoaccess/records/LineReader.h"
#include "kernel/geoaccess/records/PointReader.h"
#include "testing/writers/MapRecordWriter.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace tilerecord;

TEST(TileRecordReader, DeltaCodes) {
    // A one-byte code holds two signed four-bit numbers, dx in the high half and dy in the low
    // half: 0x7F gives 7 and -1. 0x88 stands for no delta, and 0x80 opens the longer forms. The
    // field used is the expected return value, the number of bytes consumed.
    struct Case {
        std::vector<uint8_t> bytes;
        size_t used;
        int32_t dx;
        int32_t dy;
    } cases[] = {
        {{0x88}, 1, kNoDelta, kNoDelta},
        {{0x7F}, 1, 7, -1},
        {{0x12}, 1, 1, 2},
        {{0xF8}, 1, -1, -8},
        // 0x80 0x80 then v = 0xFFFE0003: dx = v >> 16 = -2, dy = 3.
        {{0x80, 0x80, 0x03, 0x00, 0xFE, 0xFF}, 6, -2, 3},
        // 0x80 then w = 0x05FB: dx = high byte 5, dy = low byte -5.
        {{0x80, 0xFB, 0x05}, 3, 5, -5},
        // Codes cut by the end decode nothing.
        {{0x80, 0x80, 0x01, 0x02, 0x03}, 0, 99, 99},
        {{0x80, 0x01}, 0, 99, 99},
        {{}, 0, 99, 99},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.bytes));
        // None of the complete codes above decodes to 99, so finding it afterwards proves that a
        // cut code left both outputs alone.
        int32_t dx = 99;
        int32_t dy = 99;
        EXPECT_EQ(DecodeTileDelta(c.bytes.data(), c.bytes.data() + c.bytes.size(), dx, dy), c.used);
        EXPECT_EQ(dx, c.dx);
        EXPECT_EQ(dy, c.dy);
    }
}

TEST(TileRecordReader, ReferenceCodes) {
    RecordReference ref;
    // 0x1F is dx 1 and dy -1, which turns column 10, row 20 into 11, 19. The next two bytes are a
    // little-endian 4 that lands in the upper half of the slot.
    const uint8_t near[] = {0x1F, 0x04, 0x00};
    EXPECT_EQ(DecodeReferenceCode(near, near + 3, 10, 20, ref), 3u);
    EXPECT_EQ(ref.column, 11);
    EXPECT_EQ(ref.row, 19);
    EXPECT_EQ(ref.slot, 4u << 16);
    // With no delta the code still takes three bytes, but the reference is cleared and the 7 is
    // dropped.
    const uint8_t none[] = {0x88, 0x07, 0x00};
    EXPECT_EQ(DecodeReferenceCode(none, none + 3, 10, 20, ref), 3u);
    EXPECT_EQ(ref.column, 0);
    EXPECT_EQ(ref.slot, 0u);
    EXPECT_EQ(DecodeReferenceCode(near, near + 2, 10, 20, ref), 0u);
}

TEST(TileRecordReader, NameAndPostcodeHashes) {
    // 0x40 is 'A' ^ 'B' ^ 'C' (0x41 ^ 0x42 ^ 0x43); the lower-case name must give the same value.
    EXPECT_EQ(NameHash("abc"), 0x40);
    EXPECT_EQ(NameHash("ABC"), 0x40);
    EXPECT_EQ(NameHash("ab\x07xyz"), NameHash("AB"));
    EXPECT_EQ(NameHash(nullptr), 0);
    // Blanks are skipped, and 0x08 ends the text, so the 99 behind it does not count. That literal
    // is split in two because a hex escape would take in the digits that follow it. Empty and
    // blank texts give 1, but a null pointer gives 0.
    struct Case {
        const char* text;
        uint16_t hash;
    } cases[] = {{"12345", 12345},
                 {"1a", 26},
                 {"1A", 26},
                 {"", 1},
                 {"   ", 1},
                 {"1 2", 12},
                 {"1-", 1 ^ '-'},
                 {"12\x08"
                  "99",
                  12}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(PostcodeHash(c.text), c.hash);
    }
    EXPECT_EQ(PostcodeHash(nullptr), 0);
}

TEST(TileRecordReader, LevelRule) {
    EXPECT_EQ(ReportedLevel(3, true), 5);
    EXPECT_EQ(ReportedLevel(0, true), 255);
    EXPECT_EQ(ReportedLevel(3, false), 3);
    // -498 is -2 * 254 + 10.
    EXPECT_EQ(GridCoordinate(-2, 10), -498);
}

// Every family: an empty tile gives geoerr::EndOfData and is at the end afterwards.
TEST(TileRecordReader, EmptyTileEndsAtOnce) {
    // The array just supplies a valid address; the readers get it as both begin and end.
    const uint8_t tile[1] = {0};
    CLineReader_v0 line0(nullptr, nullptr);
    CLineReader_v1 line1(nullptr, nullptr, 0);
    CAreaReaderImpl area(nullptr, 1);
    CPointReader_v0 point(nullptr, false);
    CGcxCrossingReader_v0 crossing;
    for (CLineReader* line :
         {static_cast<CLineReader*>(&line0), static_cast<CLineReader*>(&line1)}) {
        line->SetTileData(tile, tile);
        EXPECT_TRUE(line->IsEOF());
        EXPECT_EQ(line->MoveFirst(), kEndOfTile);
        EXPECT_TRUE(line->IsEOF());
        EXPECT_EQ(line->MoveNext(nullptr, nullptr), kBadCode); // beyond the end
    }
    area.SetTileData(tile, tile);
    EXPECT_EQ(area.MoveFirst(), kEndOfTile);
    EXPECT_TRUE(area.IsEOF());
    // The area reader repeats kEndOfTile here, where the line readers report kBadCode.
    EXPECT_EQ(area.MoveNext(nullptr), kEndOfTile);
    point.SetTileData(tile, tile);
    EXPECT_EQ(point.MoveFirst(), kEndOfTile);
    EXPECT_TRUE(point.IsEOF());
    EXPECT_EQ(crossing.SetTileData(tile, tile, 0, 0), 0);
    EXPECT_EQ(crossing.MoveFirst(), kEndOfTile);
    EXPECT_TRUE(crossing.IsEOF());
}

namespace {
// Adds 1000 to every offset.
class ShiftMapper : public IStringOffsetMapper {
public:
    virtual ~ShiftMapper() = default;
    int32_t Map(int32_t offset) override { return offset + 1000; }
};
// Adds 7 modulo 65536. The step differs from the 1000 above, so the expected bytes show which
// mapper changed a field.
class ShiftMapper16 : public IStringOffsetMapper16 {
public:
    virtual ~ShiftMapper16() = default;
    uint16_t Map(uint16_t offset) override { return static_cast<uint16_t>(offset + 7); }
};
} // namespace

// The rewriting pass keeps flag bits, touches nothing else, and writes only words that lie
// wholly inside a destination shorter than the tile.
TEST(TileRecordReader, RewritingPassIntoShortDestination) {
    using namespace fixtures;
    // Points: 7 bytes each, name word at bytes 1 to 4 of each record.
    const std::vector<uint8_t> tile =
        Join({EncodePoint({1, 2, 0xAB000005, 3, 4, 0}), EncodePoint({1, 2, 0xCD000009, 3, 4, 0})});
    ShiftMapper mapper;
    CPointReader_v0 reader(nullptr, false);
    reader.SetTileData(tile.data(), tile.data() + tile.size());
    // At length 10 the second name word, bytes 8 to 11, is cut and must stay as it was. Both
    // rounds use one reader without setting the tile again, so the pass has to start at the first
    // record by itself.
    for (size_t length : {tile.size(), size_t{10}}) {
        SCOPED_TRACE(length);
        std::vector<uint8_t> dest(tile.begin(), tile.begin() + static_cast<long>(length));
        EXPECT_EQ(reader.RewriteStringOffsets(dest.data(), dest.data() + dest.size(), &mapper), 0);
        EXPECT_TRUE(reader.IsEOF());
        std::vector<uint8_t> expected = tile;
        expected[1] = 0xED; // 5 + 1000 = 0x3ED
        expected[2] = 0x03;
        if (length == tile.size()) {
            expected[8] = 0xF1; // 9 + 1000 = 0x3F1
            expected[9] = 0x03;
        }
        expected.resize(length);
        EXPECT_EQ(dest, expected);
    }
    // Lines of version 1: name word and second-pool offset.
    LineRecordV1 line;
    line.points = {{1, 1}, {2, 2}};
    line.nameWord = 0xFE000010;
    line.pool2Offset = 3;
    const std::vector<uint8_t> lines = EncodeLineV1(line);
    std::vector<uint8_t> dest = lines;
    ShiftMapper16 mapper16;
    CLineReader_v1 lineReader(nullptr, nullptr, 0);
    lineReader.SetTileData(lines.data(), lines.data() + lines.size());
    EXPECT_EQ(
        lineReader.RewriteStringOffsets(dest.data(), dest.data() + dest.size(), &mapper, &mapper16),
        0);
    std::vector<uint8_t> expected = lines;
    expected[6] = 0xF8; // 0x10 + 1000 = 0x3F8, flags 0xFE kept
    expected[7] = 0x03;
    // The second-pool offset goes through the 16-bit mapper: 3 + 7.
    expected[10] = 10;
    EXPECT_EQ(dest, expected);
}
