/*
 * Builds city records for tile versions 0 to 3 and checks how the reader steps through them, what
 * its getters return and which data it refuses. Strings go into m_names before OpenPool, and the
 * pool is open before Reader copies the record bytes into m_tile and sets up a reader for tile (3,
 * 4). One record can give several steps: the city without a postcode first, then its counted
 * postcode entries. EndOfData marks the end of a whole tile, BadTileData a record that was cut.
 */
#include "kernel/geoaccess/gcd/GcdCityReader.h"
#include "kernel/geoaccess/GeoAccessError.h"
#include "kernel/geoaccess/tests/NamePoolFixture.h"
#include "testing/writers/GcdSectionWriter.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;
using fixtures::CityRecord;
using fixtures::PostcodeEntry;

// A tile spans 254 grid steps, so an x byte of 10 gives 3 * 254 + 10 = 772 and a y byte of 20
// gives 4 * 254 + 20 = 1036. The two numbers differ, so swapped axes change the results.
constexpr int16_t kColumn = 3;
constexpr int16_t kRow = 4;

class PlusThousand final : public IStringOffsetMapper {
public:
    int32_t Map(int32_t offset) override { return offset + 1000; }
};

// Reads four bytes, lowest first, whatever the byte order of the machine. The caller keeps at + 3
// inside the vector.
uint32_t Word(const Bytes& bytes, size_t at) {
    return uint32_t{bytes[at]} | uint32_t{bytes[at + 1]} << 8 | uint32_t{bytes[at + 2]} << 16 |
           uint32_t{bytes[at + 3]} << 24;
}

} // namespace

class GcdCityReaderTest : public NamePoolFixture {
protected:
    // SetTileData gets raw pointers, so the bytes are kept in the fixture and not in the caller's
    // temporary. There is room for one tile: the next call replaces the bytes, and a reader
    // returned earlier must not be used after that.
    std::unique_ptr<CGcdCityReaderImpl> Reader(int32_t version, const Bytes& tile) {
        m_tile = tile;
        auto reader = std::make_unique<CGcdCityReaderImpl>(version, m_pool.get(), false);
        reader->SetTileData(m_tile.data(), m_tile.data() + m_tile.size(), kColumn, kRow);
        return reader;
    }
    static std::string Postcode(CGcdCityReader& reader) {
        Utf8String text;
        EXPECT_EQ(reader.GetPostcode(text), 0);
        return Str(text);
    }
    static std::string MainPostcode(CGcdCityReader& reader) {
        Utf8String text;
        EXPECT_EQ(reader.GetMainPostcode(text), 0);
        return Str(text);
    }
    static std::string Name(CGcdCityReader& reader) {
        Utf8String text;
        int32_t language = 0;
        EXPECT_EQ(reader.GetName(0, text, language), 0);
        return Str(text);
    }

    Bytes m_tile;
};

TEST_F(GcdCityReaderTest, Version1PostcodeModes) {
    const uint32_t name = m_names.Add("Ulm");
    const uint32_t first = m_names.Add("12345");
    const uint32_t second = m_names.Add("12346");
    OpenPool();
    CityRecord plain;
    plain.x = 10;
    plain.y = 20;
    plain.name = name;
    plain.keyByte = 2;
    plain.g = 6;
    plain.h = 7;
    // The first two numbers are steps from the record's own tile, so {1, -1, 5} in tile (3, 4)
    // points to tile (4, 3), with slot 5 in the upper 16 bits.
    plain.parent = {1, -1, 5};
    plain.second = {-128, 4, 0};
    CityRecord coded = plain;
    coded.postcodeMode = 2;
    coded.entries = {{first, 1, 8, {}}, {second, 0, 9, {}}};
    auto reader =
        Reader(1, fixtures::CityRecordBytes(plain, 1) + fixtures::CityRecordBytes(coded, 1));

    ASSERT_EQ(reader->MoveFirst(), 0);
    EXPECT_EQ(Name(*reader), "Ulm");
    EXPECT_EQ(Postcode(*reader), "");
    EXPECT_EQ(MainPostcode(*reader), "");
    EXPECT_EQ(reader->GetGridX(), kColumn * 254 + 10);
    EXPECT_EQ(reader->GetGridY(), kRow * 254 + 20);
    EXPECT_EQ(reader->GetValueG(), 6);
    EXPECT_EQ(reader->GetValueH(), 7);
    EXPECT_EQ(reader->GetParentReference().column, kColumn + 1);
    EXPECT_EQ(reader->GetParentReference().row, kRow - 1);
    EXPECT_EQ(reader->GetParentReference().slot, 5u << 16);
    EXPECT_EQ(reader->GetSecondReference().slot, 132u);
    const uint32_t hash = tilerecord::NameHash("Ulm");
    // The key byte 2 fills the top byte (2 * 256 * 65536 is 2 << 24), the name hash comes below
    // it, and the low 16 bits are zero because this step has no postcode.
    EXPECT_EQ(reader->GetKey(), (hash + 2 * 256) * 65536u);
    EXPECT_TRUE(reader->MatchesKey((hash + 2 * 256) * 65536u + 0x1234));

    // Mode 2, count 2: the city without a postcode, then each entry; the main postcode has
    // its last (1 + 0) characters hidden.
    ASSERT_EQ(reader->MoveNext(nullptr), 0);
    EXPECT_EQ(Postcode(*reader), "");
    EXPECT_EQ(MainPostcode(*reader), "1234*");
    ASSERT_EQ(reader->MoveNext(nullptr), 0);
    EXPECT_EQ(Postcode(*reader), "12345");
    // The entry's own byte 8 replaces the record's key byte 2, and the postcode fills the low half
    // as a number; 12345 is below 65536 and does not reach the hash.
    EXPECT_EQ(reader->GetKey(), 8u << 24 | hash << 16 | 12345u);
    // MatchesKey clears the lower 16 bits of the key it is given: only a step without a
    // postcode can match.
    EXPECT_FALSE(reader->MatchesKey(8u << 24 | hash << 16 | 12345u));
    ASSERT_EQ(reader->MoveNext(nullptr), 0);
    EXPECT_EQ(Postcode(*reader), "12346");
    EXPECT_EQ(reader->GetKey(), 9u << 24 | hash << 16 | 12346u);
    EXPECT_EQ(reader->MoveNext(nullptr), geoerr::EndOfData);
    EXPECT_TRUE(reader->IsEOF());
}

TEST_F(GcdCityReaderTest, Version3EntriesWithPositionsOfTheirOwn) {
    const uint32_t name = m_names.Add("Neustadt");
    const uint32_t a = m_names.Add("1000");
    const uint32_t b = m_names.Add("2000");
    const uint32_t c = m_names.Add("3000");
    const uint32_t d = m_names.Add("4000");
    OpenPool();
    CityRecord city;
    city.x = 1;
    city.y = 2;
    city.name = name;
    city.parentCode = {0x00};
    city.secondCode = {0x88};
    city.postcodeMode = 2;
    city.count = 3;
    // A first entry of mode 1 is consumed by the first step; the three counted ones follow.
    city.entries = {{a, 1, 1, {}},
                    {b, 0, 2, {255, 6, 0, 5, 0, 7, 8}}, // tile (5, 6), offsets 7, 8
                    {c, 1, 3, {}},
                    {d, 2, 4, {30, 40}}};
    auto reader = Reader(3, fixtures::CityRecordBytes(city, 3));
    ASSERT_EQ(reader->MoveFirst(), 0);
    EXPECT_EQ(Postcode(*reader), "");
    // In version 3 the first entry's 1 hides nothing: the main postcode comes out in full, whereas
    // in version 1 the same value masks one character.
    EXPECT_EQ(MainPostcode(*reader), "1000");
    EXPECT_EQ(reader->GetSecondReference().slot, 0u);
    ASSERT_EQ(reader->MoveNext(nullptr), 0);
    EXPECT_EQ(Postcode(*reader), "2000");
    // After the 255 come row 6 and column 5 with two bytes each, then x 7 and y 8, which gives 5 *
    // 254 + 7 = 1277 and 6 * 254 + 8 = 1532.
    EXPECT_EQ(reader->GetGridX(), 5 * 254 + 7);
    EXPECT_EQ(reader->GetGridY(), 6 * 254 + 8);
    ASSERT_EQ(reader->MoveNext(nullptr), 0);
    EXPECT_EQ(Postcode(*reader), "3000");
    // An entry without position bytes falls back to the city's own place, 3 * 254 + 1 = 763. A
    // reader that kept the place of the entry before would still give 1277.
    EXPECT_EQ(reader->GetGridX(), kColumn * 254 + 1);
    EXPECT_EQ(reader->GetGridY(), kRow * 254 + 2);
    ASSERT_EQ(reader->MoveNext(nullptr), 0);
    EXPECT_EQ(Postcode(*reader), "4000");
    EXPECT_EQ(reader->GetGridX(), kColumn * 254 + 30);
    EXPECT_EQ(reader->GetGridY(), kRow * 254 + 40);
    EXPECT_EQ(MainPostcode(*reader), "1000");
    EXPECT_EQ(reader->MoveNext(nullptr), geoerr::EndOfData);
}

TEST_F(GcdCityReaderTest, CountsTypesAndSharedStrings) {
    const uint32_t name = m_names.Add("Dorf");
    const uint32_t shared = m_names.Add("Beiname");
    const uint32_t code = m_names.Add("99999");
    OpenPool();
    // A count of 300 takes the bytes 255, 45.
    CityRecord many;
    many.name = name;
    many.postcodeMode = 2;
    many.entries.assign(300, PostcodeEntry{code, 0, 0, {}});
    const Bytes bytes = fixtures::CityRecordBytes(many, 0);
    EXPECT_EQ(bytes[19], 255);
    EXPECT_EQ(bytes[20], 45);
    auto reader = Reader(0, bytes);
    ASSERT_EQ(reader->MoveFirst(), 0);
    EXPECT_EQ(reader->EntriesLeft(), 300);
    // Starts at 1 because MoveFirst was already the step for the city itself; the 300 entries
    // bring it to 301.
    int32_t steps = 1;
    while (reader->MoveNext(nullptr) == 0) {
        ++steps;
    }
    EXPECT_EQ(steps, 301);
    Utf8String text;
    int32_t language = 0;
    EXPECT_EQ(reader->GetAlias(1, 0, text, language), geoerr::NotImplemented);

    // Version 2: one shared string for every flag; a record of type 13 is decoded and refused.
    CityRecord other;
    other.type = 13;
    other.name = name;
    other.parentCode = other.secondCode = {0x00};
    // Two flag bits are set but one string word is stored, so further name 1 and alias 1 must both
    // lead to that word.
    other.flags = 0x11;
    other.strings = {shared};
    reader = Reader(2, fixtures::CityRecordBytes(other, 2));
    // The refusal comes after decoding, so the record's strings stay readable and MoveNext can
    // still go on behind it.
    EXPECT_EQ(reader->MoveFirst(), geoerr::Unknown);
    EXPECT_EQ(Name(*reader), "Dorf");
    ASSERT_EQ(reader->GetFurtherName(1, 0, text, language), 0);
    EXPECT_EQ(Str(text), "Beiname");
    ASSERT_EQ(reader->GetAlias(1, 0, text, language), 0);
    EXPECT_EQ(Str(text), "Beiname");
    ASSERT_EQ(reader->GetFurtherName(2, 0, text, language), 0);
    EXPECT_EQ(Str(text), "");
    EXPECT_EQ(reader->MoveNext(nullptr), geoerr::EndOfData);
}

// Mode 2 with one entry at the tile's end: the second word is not read and counts 0.
TEST_F(GcdCityReaderTest, MainPostcodeOfASingleEntryAtTheEnd) {
    const uint32_t code = m_names.Add("1234");
    OpenPool();
    CityRecord city;
    city.postcodeMode = 2;
    city.entries = {{code, 2, 0, {}}};
    auto reader = Reader(0, fixtures::CityRecordBytes(city, 0));
    ASSERT_EQ(reader->MoveFirst(), 0);
    EXPECT_EQ(MainPostcode(*reader), "12**");
}

// Versions 0 and 1 compute the main postcode from the record's own entries: the bytes of the
// next record are no entry, whatever their top bits hold.
TEST_F(GcdCityReaderTest, MainPostcodeReadsOnlyTheRecordsOwnEntries) {
    const uint32_t code = m_names.Add("1234");
    const uint32_t next = m_names.Add("Nachbar");
    OpenPool();
    CityRecord following; // its first word has the top bits 3 (level 12)
    // Level 12 is binary 1100, and its upper two bits are the 3. Taken for a second entry, they
    // would raise the hidden characters from 2 to 2 + 3 = 5, more than the four the postcode has.
    following.level = 12;
    following.name = next;
    CityRecord one;
    one.postcodeMode = 2;
    one.entries = {{code, 2, 0, {}}};
    CityRecord none;
    none.postcodeMode = 2;
    // A count of 0 leaves no entry to take a main postcode from. The record still gives its one
    // step for the city, and the next MoveNext lands on the following record.
    none.count = 0;
    for (int32_t version : {0, 1}) {
        SCOPED_TRACE(version);
        auto reader = Reader(version, fixtures::CityRecordBytes(one, version) +
                                          fixtures::CityRecordBytes(following, version));
        ASSERT_EQ(reader->MoveFirst(), 0);
        EXPECT_EQ(MainPostcode(*reader), "12**");
        reader = Reader(version, fixtures::CityRecordBytes(none, version) +
                                     fixtures::CityRecordBytes(following, version));
        ASSERT_EQ(reader->MoveFirst(), 0);
        EXPECT_EQ(MainPostcode(*reader), "");
        ASSERT_EQ(reader->MoveNext(nullptr), 0);
        EXPECT_EQ(Name(*reader), "Nachbar");
    }
}

TEST_F(GcdCityReaderTest, CutRecordsAreRefusedInEveryVersion) {
    OpenPool();
    CityRecord city;
    city.flags = 0x03;
    city.pairs = {{1, 2}};
    city.parentCode = city.secondCode = {0x80, 0x01, 0x02};
    city.postcodeMode = 2;
    city.entries = {{1, 0, 0, {255, 1, 0, 1, 0, 1, 1}}, {1, 0, 0, {3, 4}}};
    for (int32_t version : {0, 1, 2, 3}) {
        SCOPED_TRACE(version);
        city.strings = version == 2 ? std::vector<uint32_t>{5} : std::vector<uint32_t>{5, 6};
        const Bytes whole = fixtures::CityRecordBytes(city, version);
        auto reader = Reader(version, whole);
        // The whole record must pass first; if it failed as well, the errors of the cut ones would
        // prove nothing.
        int32_t result = reader->MoveFirst();
        while (result == 0) {
            result = reader->MoveNext(nullptr);
        }
        EXPECT_EQ(result, geoerr::EndOfData);
        // Starts at 1, since a tile without bytes holds no record to cut. Reader replaces m_tile
        // in each round, so the reader of the whole tile must be finished by now.
        for (size_t cut = 1; cut < whole.size(); ++cut) {
            auto part =
                Reader(version, Bytes(whole.begin(), whole.begin() + static_cast<long>(cut)));
            result = part->MoveFirst();
            while (result == 0) {
                result = part->MoveNext(nullptr);
            }
            // Every cut lies inside the record, also one between two entries: none is a
            // clean end of the tile.
            EXPECT_EQ(result, geoerr::BadTileData) << cut;
            EXPECT_TRUE(part->IsEOF());
        }
    }
}

TEST_F(GcdCityReaderTest, RewritingPassKeepsTheModeBits) {
    OpenPool();
    CityRecord city;
    city.parentCode = city.secondCode = {0x00};
    city.name = 5;
    city.postcodeMode = 1;
    city.flags = 0x01;
    city.strings = {6};
    city.entries = {{7, 3, 0, {}}};
    PlusThousand mapper;
    const Bytes tile = fixtures::CityRecordBytes(city, 2);
    auto reader = Reader(2, tile);
    Bytes copy = tile;
    ASSERT_EQ(reader->RewriteStringOffsets(copy.data(), copy.data() + copy.size(), mapper), 0);
    // Counted back from the tile's end: the entry takes the last 5 bytes, a word and one byte
    // more, and before it stand the string word and the name word with 4 bytes each.
    const size_t nameAt = tile.size() - 5 - 4 - 4;
    // The offset is shifted, 5 + 1000 = 1005, while the postcode mode 1 stays in the top two bits.
    // The entry's 3 must survive in the same way beside 1007.
    EXPECT_EQ(Word(copy, nameAt), 1005u | 1u << 30);
    EXPECT_EQ(Word(copy, nameAt + 4), 1006u);
    EXPECT_EQ(Word(copy, nameAt + 8), 1007u | 3u << 30);
}
