/*
 * Checks two readers of region records: one for the records of a tile in the encodings 0, 1 and 2,
 * and one for the table of global regions. The tests write records with the fixtures, join them
 * into one buffer, bind it and step through it, comparing references, names, aliases and codes.
 * The tile reader reaches its first record through MoveFirst, while the global reader is already
 * on it after SetTileData. Strings are stored as offsets into the name pool, so a pool has to be
 * opened before a reader is made.
 */
#include "kernel/geoaccess/gcd/GcdRegionReader.h"
#include "kernel/geoaccess/GeoAccessError.h"
#include "kernel/geoaccess/tests/NamePoolFixture.h"
#include "testing/writers/GcdSectionWriter.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;
using fixtures::RegionRecord;

// References are stored as deltas to this tile, so dx -1 reads back as column 9 and dy 5 as row
// 25.
constexpr int16_t kColumn = 10;
constexpr int16_t kRow = 20;

// Maps every offset to itself + 1000.
class PlusThousand final : public IStringOffsetMapper {
public:
    int32_t Map(int32_t offset) override { return offset + 1000; }
};

// Puts a little-endian word together byte by byte, so it works at any alignment and on any host.
// The caller has to make sure that four bytes exist from `at` on, as the index is not checked.
uint32_t Word(const Bytes& bytes, size_t at) {
    return uint32_t{bytes[at]} | uint32_t{bytes[at + 1]} << 8 | uint32_t{bytes[at + 2]} << 16 |
           uint32_t{bytes[at + 3]} << 24;
}

} // namespace

// Owns the tile bytes that the reader is bound to, so just the reader made last may be used.
class GcdRegionReaderTest : public NamePoolFixture {
protected:
    // The result of SetTileData is not looked at here; an empty tile shows up as geoerr::EndOfData
    // from MoveFirst. `compat` changes how the level is reported.
    std::unique_ptr<CGcdRegionReaderImpl> Reader(int32_t version, const Bytes& tile,
                                                 bool compat = false) {
        m_tile = tile;
        auto reader = std::make_unique<CGcdRegionReaderImpl>(version, m_pool.get(), compat);
        reader->SetTileData(m_tile.data(), m_tile.data() + m_tile.size(), kColumn, kRow);
        return reader;
    }
    // Asks for the name of the current record and fails the test if there is none to give.
    std::string Name(CGcdRegionReader& reader) {
        Utf8String text;
        int32_t language = 0;
        EXPECT_EQ(reader.GetName(0, text, language), 0);
        return Str(text);
    }

    Bytes m_tile;
};

TEST_F(GcdRegionReaderTest, Version0RecordsWithByteReferences) {
    const uint32_t land = m_names.Add("Bayern");
    const uint32_t kreis = m_names.Add("Kreis Nord");
    OpenPool();
    RegionRecord first;
    first.x = 3;
    first.y = 250;
    first.type = 2;
    first.level = 3;
    first.c = 9;
    // Both references of this record have dx -128 but read back differently: the own slot is 0,
    // the parent slot is 3 + 128 = 131. The indexes 77 and 9 are used in neither.
    first.parent = {-128, 3, 77};
    first.own = {-128, 5, 9};
    first.keyByte = 1;
    first.pairs = {{111, 5}, {222, 6}};
    first.name = land;
    RegionRecord second;
    second.type = 8;
    second.parent = {-1, 2, 4};
    second.own = {0, 0, 1};
    second.name = kreis;
    auto reader = Reader(
        0, fixtures::RegionRecordBytes(first, 0) + fixtures::RegionRecordBytes(second, 0), true);
    ASSERT_EQ(reader->MoveFirst(), 0);
    EXPECT_EQ(reader->GetXOffset(), 3);
    EXPECT_EQ(reader->GetYOffset(), 250);
    EXPECT_EQ(reader->GetType(), 2);
    EXPECT_EQ(reader->GetLevel(), 5); // 2n - 1 with the compatibility flag
    EXPECT_EQ(reader->GetValueC(), 9);
    // dx = -128: none; the own reference gives slot 0, the parent dy + 128.
    EXPECT_EQ(reader->GetOwnReference().column, 0);
    EXPECT_EQ(reader->GetOwnReference().row, 0);
    EXPECT_EQ(reader->GetOwnReference().slot, 0u);
    EXPECT_EQ(reader->GetParentReference().slot, 131u);
    EXPECT_EQ(Name(*reader), "Bayern");
    // The key byte 1 adds 256 to the name hash, and the sum is moved into the upper 16 bits.
    EXPECT_EQ(reader->GetKey(), (uint32_t{tilerecord::NameHash("Bayern")} + 256) * 65536u);
    uint32_t value = 0;
    uint16_t key = 0;
    // Key 6 has a pair of its own. Key 7 has none, and the call then answers with the first pair,
    // 111 and 5, so a caller has to compare the returned key with the one it asked for.
    reader->GetPairValue(6, value, key);
    EXPECT_EQ(value, 222u);
    EXPECT_EQ(key, 6);
    reader->GetPairValue(7, value, key);
    EXPECT_EQ(value, 111u);
    EXPECT_EQ(key, 5);
    Utf8String text;
    int32_t language = 0;
    // Records of this version have no room for such strings, which is told apart from a string
    // that is merely absent.
    EXPECT_EQ(reader->GetAlias(1, 0, text, language), geoerr::NotImplemented);
    EXPECT_EQ(reader->GetFurtherName(1, 0, text, language), geoerr::NotImplemented);

    ASSERT_EQ(reader->MoveNext(nullptr), 0);
    // The parent {-1, 2, 4} gives column 9, row 22 and index 4 in the upper half of the slot.
    EXPECT_EQ(reader->GetParentReference().column, kColumn - 1);
    EXPECT_EQ(reader->GetParentReference().row, kRow + 2);
    EXPECT_EQ(reader->GetParentReference().slot, 4u << 16);
    // Deltas of 0 are a real reference to the tile itself, unlike -128.
    EXPECT_EQ(reader->GetOwnReference().slot, 1u << 16);
    // 2 * 0 - 1 is -1, and its low eight bits are 255.
    EXPECT_EQ(reader->GetLevel(), 255); // nibble 0 with the compatibility flag
    // This record has no pairs; the 9 shows that the value is overwritten with 0 and not left as
    // it was.
    value = 9;
    reader->GetPairValue(1, value, key);
    EXPECT_EQ(value, 0u);
    EXPECT_EQ(Name(*reader), "Kreis Nord");
    EXPECT_EQ(reader->MoveNext(nullptr), geoerr::EndOfData);
    EXPECT_TRUE(reader->IsEOF());
    // Moving on from the end is allowed and keeps giving the same answer.
    EXPECT_EQ(reader->MoveNext(nullptr), geoerr::EndOfData);
}

TEST_F(GcdRegionReaderTest, Version1FlagsSelectTheStringsAfterTheName) {
    const uint32_t name = m_names.Add("Stadtteil");
    const uint32_t alias = m_names.Add("Altstadt");
    const uint32_t further = m_names.Add("Zweitname");
    OpenPool();
    RegionRecord aliasOnly;
    aliasOnly.type = 9;
    aliasOnly.flags = 0x18; // bit 3 stores nothing, bit 4 the alias of type 1
    aliasOnly.name = name;
    // One string for two set bits, since one of them stores nothing. The flags tell the reader how
    // many strings to pass over, so a surplus string would shift the start of the next record.
    aliasOnly.strings = {alias};
    RegionRecord furtherOnly;
    furtherOnly.type = 9;
    furtherOnly.flags = 0x02;
    furtherOnly.name = name;
    // The single string that bit 1 announces; it is read back below as further name 2.
    furtherOnly.strings = {further};
    auto reader = Reader(1, fixtures::RegionRecordBytes(aliasOnly, 1) +
                                fixtures::RegionRecordBytes(furtherOnly, 1));
    ASSERT_EQ(reader->MoveFirst(), 0);
    Utf8String text;
    int32_t language = 0;
    ASSERT_EQ(reader->GetAlias(1, 0, text, language), 0);
    EXPECT_EQ(Str(text), "Altstadt");
    // Alias 2 is a valid type that this record lacks, which counts as success with an empty text.
    // The types 0 and 5 are outside the range and get an error.
    ASSERT_EQ(reader->GetAlias(2, 0, text, language), 0);
    EXPECT_EQ(Str(text), "");
    EXPECT_EQ(reader->GetAlias(5, 0, text, language), geoerr::NoRegionAlias);
    EXPECT_EQ(reader->GetAlias(0, 0, text, language), geoerr::NoRegionAlias);
    // Asking by index reports a missing string as the end of the data, while GetFurtherName below
    // answers 0 and an empty text.
    EXPECT_EQ(reader->GetFurtherNameByIndex(2, 0, text, language), geoerr::EndOfData);
    ASSERT_EQ(reader->MoveNext(nullptr), 0);
    ASSERT_EQ(reader->GetFurtherName(2, 0, text, language), 0);
    EXPECT_EQ(Str(text), "Zweitname");
    ASSERT_EQ(reader->GetFurtherName(1, 0, text, language), 0);
    EXPECT_EQ(Str(text), "");
    EXPECT_EQ(reader->MoveNext(nullptr), geoerr::EndOfData);
}

TEST_F(GcdRegionReaderTest, Version2CodeReferencesAndTopLevelTypes) {
    const uint32_t name = m_names.Add("Stadt");
    OpenPool();
    RegionRecord state;
    state.type = 5;
    state.parentCode = {0x12}; // dx 1, dy 2: read, then dropped for a top-level type
    state.parent.index = 3;
    state.ownCode = {0x88};
    state.name = name;
    RegionRecord district;
    district.type = 8;
    // After the two leading bytes come two little-endian 16-bit numbers, the row delta first: 05
    // 00 is 5 and FF FF is -1.
    district.parentCode = {0x80, 0x80, 0x05, 0x00, 0xFF, 0xFF}; // dx -1, dy 5
    district.parent.index = 2;
    // In a one-byte code the high half is dx and the low half is dy, both signed: 7 stays 7 and F
    // is -1. The byte 0x88, used for the state above, is set aside for "none".
    district.ownCode = {0x7F}; // dx 7, dy -1
    district.own.index = 6;
    district.name = name;
    RegionRecord city;
    city.type = 14;
    city.parentCode = {0x00};
    city.ownCode = {0x80, 0x00, 0x00}; // the 16-bit form: dx 0, dy 0
    city.name = name;
    auto reader =
        Reader(2, fixtures::RegionRecordBytes(state, 2) + fixtures::RegionRecordBytes(district, 2) +
                      fixtures::RegionRecordBytes(city, 2));
    ASSERT_EQ(reader->MoveFirst(), 0);
    // Zeros and not column 11 and row 22, as the state's type drops the parent. That the next
    // record reads correctly shows that its code was still consumed.
    EXPECT_EQ(reader->GetParentReference().column, 0);
    EXPECT_EQ(reader->GetParentReference().row, 0);
    EXPECT_EQ(reader->GetParentReference().slot, 0u);
    EXPECT_EQ(reader->GetOwnReference().slot, 0u); // the one-byte none code
    ASSERT_EQ(reader->MoveNext(nullptr), 0);
    // A district keeps its parent: column 10 - 1 and row 20 + 5.
    EXPECT_EQ(reader->GetParentReference().column, kColumn - 1);
    EXPECT_EQ(reader->GetParentReference().row, kRow + 5);
    EXPECT_EQ(reader->GetParentReference().slot, 2u << 16);
    EXPECT_EQ(reader->GetOwnReference().column, kColumn + 7);
    EXPECT_EQ(reader->GetOwnReference().row, kRow - 1);
    EXPECT_EQ(reader->GetOwnReference().slot, 6u << 16);
    // A city record is decoded and refused by the type rule.
    EXPECT_EQ(reader->MoveNext(nullptr), geoerr::Unknown);
    // The refused record stays current and its getters work. The reader has also moved past it, so
    // the next step reaches the end and does not meet the same record again.
    EXPECT_EQ(reader->GetType(), 14);
    EXPECT_EQ(Name(*reader), "Stadt");
    EXPECT_EQ(reader->MoveNext(nullptr), geoerr::EndOfData);
}

// Records cut by the tile's end answer geoerr::BadTileData without reading past it.
TEST_F(GcdRegionReaderTest, CutRecordsAndEmptyTiles) {
    OpenPool();
    RegionRecord record;
    record.pairs = {{1, 1}, {2, 2}};
    // Three flag bits with a string each, so that some of the cuts fall into the strings at the
    // end of the record.
    record.flags = 0x07;
    record.strings = {1, 2, 3};
    for (int32_t version : {0, 1, 2}) {
        SCOPED_TRACE(version);
        record.parentCode = record.ownCode = {0x11};
        const Bytes whole = fixtures::RegionRecordBytes(record, version);
        // A cut of 0 would be an empty tile, which is a clean end and is tested below.
        for (size_t cut = 1; cut < whole.size(); ++cut) {
            // A copy of exactly the cut length, so ASan sees any read past it.
            auto reader =
                Reader(version, Bytes(whole.begin(), whole.begin() + static_cast<long>(cut)));
            EXPECT_EQ(reader->MoveFirst(), geoerr::BadTileData) << cut;
            EXPECT_TRUE(reader->IsEOF());
        }
        auto reader = Reader(version, whole);
        // The same bytes uncut are accepted, so the errors above come from the cut alone.
        EXPECT_EQ(reader->MoveFirst(), 0);
        auto empty = Reader(version, Bytes{});
        EXPECT_EQ(empty->MoveFirst(), geoerr::EndOfData);
        EXPECT_TRUE(empty->IsEOF());
    }
}

TEST_F(GcdRegionReaderTest, RewritingPassMapsEveryStringOfVersion2Only) {
    OpenPool();
    RegionRecord record;
    record.type = 9;
    record.parentCode = record.ownCode = {0x00};
    record.flags = 0x81;
    record.name = 5;
    record.strings = {6, 7};
    const Bytes tile =
        fixtures::RegionRecordBytes(record, 2) + fixtures::RegionRecordBytes(record, 2);
    PlusThousand mapper;
    auto reader = Reader(2, tile);
    // The new offsets are written to this copy, at the places where the reader finds them in its
    // own tile.
    Bytes copy = tile;
    // The destination is two bytes shorter than the tile, so that the last offset only half fits.
    ASSERT_EQ(reader->RewriteStringOffsets(copy.data(), copy.data() + copy.size() - 2, mapper), 0);
    const size_t one = tile.size() / 2;
    // The name and the two further strings are the last three words of the record, 12 bytes in
    // all.
    const size_t name = one - 12;
    EXPECT_EQ(Word(copy, name), 1005u);
    EXPECT_EQ(Word(copy, name + 4), 1006u);
    EXPECT_EQ(Word(copy, name + 8), 1007u);
    EXPECT_EQ(Word(copy, one + name), 1005u);
    EXPECT_EQ(Word(copy, one + name + 4), 1006u);
    // The last offset does not fit the shorter destination.
    EXPECT_EQ(Word(copy, one + name + 8) & 0xFFFF, 7u);

    // Replaces m_tile, so the first reader must not be used from here on, and the copy below
    // starts out equal to the version 1 record.
    auto older = Reader(1, fixtures::RegionRecordBytes(record, 1));
    Bytes unchanged = m_tile;
    ASSERT_EQ(
        older->RewriteStringOffsets(unchanged.data(), unchanged.data() + unchanged.size(), mapper),
        0);
    EXPECT_EQ(unchanged, m_tile);
}

// Adds nothing to the pool fixture; each test keeps its table in a local variable that outlives
// the reads.
class GcdGlobalRegionReaderTest : public NamePoolFixture {};

TEST_F(GcdGlobalRegionReaderTest, RecordsCodesAndCounts) {
    const uint32_t name = m_names.Add("Deutschland");
    const uint32_t second = m_names.Add("Germany");
    OpenPool();
    fixtures::GlobalRegionRecord first;
    first.d = 4;
    first.e = -300;
    first.f = 1234;
    first.names[0] = name;
    first.names[1] = second;
    // The third name is marked as absent, so asking for it by index gives geoerr::EndOfData.
    first.names[2] = tilerecord::kAbsentString;
    // The bell character separates the codes. Their order is not that of the kinds: the first part
    // is kind 1, the second kind 0 and the third kind 2.
    first.codeText = "AB\aABC\a123";
    fixtures::GlobalRegionRecord other;
    other.codeText = "DE";
    const Bytes table = fixtures::GlobalRegionBytes(first) + fixtures::GlobalRegionBytes(other);
    CGcdGlobalRegionReaderImpl reader(m_pool.get());
    EXPECT_EQ(reader.GetIndex(), -1);
    ASSERT_EQ(reader.SetTileData(table.data(), table.data() + table.size()), 0);
    // Reads 1 on the first of two records and -1 at the end, so it is not the number of records in
    // the table.
    EXPECT_EQ(reader.GetCount(), 1);
    EXPECT_EQ(reader.GetIndex(), 0);
    EXPECT_EQ(reader.GetValueD(), 4);
    EXPECT_EQ(reader.GetValueE(), -300);
    EXPECT_EQ(reader.GetValueF(), 1234);
    Utf8String text;
    int32_t language = 0;
    ASSERT_EQ(reader.GetName(0, 0, text, language), 0);
    EXPECT_EQ(Str(text), "Deutschland");
    ASSERT_EQ(reader.GetName(1, 0, text, language), 0);
    EXPECT_EQ(Str(text), "Germany");
    EXPECT_EQ(reader.GetNameByIndex(2, 0, text, language), geoerr::EndOfData);

    // Expected result and text for each kind. The code text has no part for the kinds 3 and 9,
    // which give an error and an empty text.
    const std::map<int32_t, std::pair<int32_t, std::string>> codes = {{1, {0, "AB"}},
                                                                      {0, {0, "ABC"}},
                                                                      {2, {0, "123"}},
                                                                      {3, {geoerr::Unknown, ""}},
                                                                      {9, {geoerr::Unknown, ""}}};
    for (const auto& [kind, expected] : codes) {
        SCOPED_TRACE(kind);
        // Set back on each pass, so that 57 has to be written anew each time, even when the code
        // is missing.
        language = 0;
        EXPECT_EQ(reader.GetCode(kind, text, language), expected.first);
        EXPECT_EQ(Str(text), expected.second);
        EXPECT_EQ(language, 57);
        // A kind has at most one code, so index 1 is past the end. A missing code is
        // geoerr::EndOfData here, where GetCode answers geoerr::Unknown.
        EXPECT_EQ(reader.GetCodeByIndex(kind, 0, text, language),
                  expected.first == 0 ? 0 : geoerr::EndOfData);
        EXPECT_EQ(reader.GetCodeByIndex(kind, 1, text, language), geoerr::EndOfData);
    }
    ASSERT_EQ(reader.MoveNext(nullptr), 0);
    EXPECT_EQ(reader.GetIndex(), 1);
    // A text without separators is a single part and so belongs to kind 1.
    ASSERT_EQ(reader.GetCode(1, text, language), 0);
    EXPECT_EQ(Str(text), "DE");
    EXPECT_EQ(reader.MoveNext(nullptr), geoerr::EndOfData);
    EXPECT_EQ(reader.GetCount(), -1);
    EXPECT_EQ(reader.GetIndex(), -1);
    EXPECT_TRUE(reader.IsEOF());
}

// A code longer than its 9 characters is a format error; the first 9 are kept and nothing
// beyond the 18-byte field is read. A record cut by the table's end gives geoerr::BadTileData.
TEST_F(GcdGlobalRegionReaderTest, LongCodesAndCutRecords) {
    OpenPool();
    fixtures::GlobalRegionRecord record;
    record.codeText = "ABCDEFGHIJKLMNOPQR"; // 18 characters, no NUL
    Bytes table = fixtures::GlobalRegionBytes(record);
    CGcdGlobalRegionReaderImpl reader(m_pool.get());
    // Binding already decodes the first record, so the error comes from this call and not from a
    // later move.
    EXPECT_EQ(reader.SetTileData(table.data(), table.data() + table.size()), geoerr::BadTileData);
    Utf8String text;
    int32_t language = 0;
    ASSERT_EQ(reader.GetCode(1, text, language), 0);
    EXPECT_EQ(Str(text), "ABCDEFGHI");

    // Now the record itself is one byte short; unlike the long code, this leaves the reader at its
    // end.
    table.pop_back();
    EXPECT_EQ(reader.SetTileData(table.data(), table.data() + table.size()), geoerr::BadTileData);
    EXPECT_TRUE(reader.IsEOF());
    // A null range counts as an empty table, not as a damaged one.
    EXPECT_EQ(reader.SetTileData(nullptr, nullptr), geoerr::EndOfData);
}
