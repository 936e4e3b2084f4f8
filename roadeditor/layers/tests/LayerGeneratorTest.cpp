/*
 * Tests the layer generator from outside: properties are set, flushed to a scratch folder and
 * compared with byte sequences put together here by hand, then read back, merged, damaged and
 * dumped as text. The expected files come from Head, OneTileCountry and a tile block rather than
 * from the generator, so an error shared by its writer and reader still shows. Times come from the
 * clock, so they are taken from the working layer after the flush. Other tests pin the result
 * codes, the merge modes and the modified flag, which callers depend on.
 */
#include "roadeditor/layers/LayerGenerator.h"

#include "platform/base/Environment.h"
#include "platform/base/WholeFile.h"
#include "testing/ScratchFolder.h"
#include "testing/writers/FixtureBytes.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;

namespace {

// A tile ID holds the column in the upper and the row in the lower 16 bits; column 5 and row 9
// give 327689, the number the dump test expects.
constexpr uint32_t kTile = (5U << 16) | 9U;

void Put(Bytes& b, uint64_t value, int width) {
    fixtures::AppendLE(b, value, width);
}
void Raw(Bytes& b, std::initializer_list<uint8_t> bytes) {
    b.insert(b.end(), bytes);
}

// The 48 header bytes and the country table, typed from the layout table.
Bytes Head(const std::vector<std::pair<uint16_t, uint32_t>>& countries, uint32_t generated,
           uint32_t modified, int32_t consideration) {
    // Offsets in this header count from the start of the file. The values 18, 48 and 50 + 6 * n
    // equal the positions where the generation time, the country count and the first country block
    // begin. With one country the block starts at 56, with two at 62, and the callers pass these
    // numbers in the country table themselves.
    Bytes b;
    const auto n = static_cast<uint32_t>(countries.size());
    Put(b, 0, 2);
    Put(b, 9, 2);
    Put(b, 0, 2);
    Put(b, 18, 4);
    Put(b, 48, 4);
    Put(b, 50 + 6 * n, 4);
    Put(b, generated, 4);
    Put(b, modified, 4);
    Put(b, 0, 2);
    Put(b, 1, 2);
    Put(b, 0, 2);
    Put(b, static_cast<uint32_t>(consideration), 4);
    Put(b, 0, 4);
    Put(b, 0, 4);
    Put(b, 0, 4);
    Put(b, n, 2);
    for (const auto& [code, offset] : countries) {
        Put(b, code, 2);
        Put(b, offset, 4);
    }
    return b;
}

// A country block holding one tile.
Bytes OneTileCountry(uint32_t tile, const Bytes& tileBlock) {
    // Offsets inside a country block count from the block's own start, not from the file's. The
    // tile count stands at 20, the only table entry at 24 to 31, and so the tile block begins at
    // 32. That makes the block movable: the same bytes serve at any file offset.
    Bytes b;
    Put(b, 1234, 4);
    b.resize(20, 0);
    Put(b, 1, 4);
    Put(b, tile, 4);
    Put(b, 32, 4);
    b.insert(b.end(), tileBlock.begin(), tileBlock.end());
    return b;
}

class LayerGeneratorTest : public ::testing::Test {
protected:
    void SetUp() override { m_generator.SetLayerPath((m_folder.Path() + "/").c_str()); }
    std::string PathOf(const char* name) const { return m_folder.Path() + "/" + name; }
    Bytes FileBytes(const char* name) const {
        const auto file = platform::base::ReadWholeFile(PathOf(name));
        return Bytes(file.bytes.begin(), file.bytes.end());
    }
    // Flushes the working layer and returns the file, with the header the layer's times give.
    Bytes FlushBytes(const char* name) {
        // EXPECT is used because ASSERT can only stand in a function that returns void. After a
        // failed flush the comparison of the bytes still runs.
        EXPECT_EQ(m_generator.Flush(), 0);
        return FileBytes(name);
    }
    uint32_t Generated() const {
        return static_cast<uint32_t>(m_generator.WorkingLayer().generationTime);
    }
    uint32_t Modified() const {
        return static_cast<uint32_t>(m_generator.WorkingLayer().lastModificationTime);
    }
    // Reads the file back into a second generator and writes that one's layer with the same
    // times: the same bytes mean the same layer.
    void ExpectReadsBack(const char* name, const Bytes& golden) {
        // A fresh generator makes sure that nothing of the first one's state helps the reading.
        // Its layer is copied because WorkingLayer is only the source here, and the three times
        // are overwritten in the copy. The comparison therefore covers countries, tiles, elements
        // and properties, but not whether the times were read correctly.
        CLayerGenerator reader;
        reader.SetLayerPath((m_folder.Path() + "/").c_str());
        ASSERT_EQ(reader.Open(name, ""), 0);
        CLayerGenerator::CLayer copy = reader.WorkingLayer();
        copy.generationTime = m_generator.WorkingLayer().generationTime;
        copy.lastModificationTime = m_generator.WorkingLayer().lastModificationTime;
        copy.considerationTime = m_generator.WorkingLayer().considerationTime;
        std::vector<Bytes> buffers;
        // Serialize hands back several buffers; only joined in their order do they form the file.
        ASSERT_EQ(CLayerGenerator::Serialize(copy, buffers), 0);
        EXPECT_EQ(Join({buffers.begin(), buffers.end()}), golden);
    }
    static Bytes Join(const std::vector<Bytes>& parts) {
        Bytes all;
        for (const Bytes& p : parts) {
            all.insert(all.end(), p.begin(), p.end());
        }
        return all;
    }

    ScratchFolder m_folder{"relayers"};
    CLayerGenerator m_generator;
};

} // namespace

TEST_F(LayerGeneratorTest, EmptyLayerIsHeaderAndZeroCountries) {
    ASSERT_EQ(m_generator.Create("empty.bin", "", 777), 0);
    const Bytes bytes = FlushBytes("empty.bin");
    // Nothing was added: the last modification time is the generation time.
    EXPECT_EQ(Modified(), Generated());
    // The expected bytes are built after the flush, because only then are the times of the written
    // layer known.
    const Bytes golden = Head({}, Generated(), Generated(), 777);
    ASSERT_EQ(golden.size(), 50U);
    EXPECT_EQ(bytes, golden);
    ExpectReadsBack("empty.bin", golden);
}

// One row of the byte test: fill sets properties on a freshly created layer, and tileBlock is what
// they must become. The lambdas capture nothing, so they convert to a plain function pointer. An
// ASSERT that fails inside fill leaves only the lambda, and the byte comparison still follows.
struct GoldenCase {
    const char* name;
    void (*fill)(CLayerGenerator&);
    Bytes tileBlock;
};

TEST_F(LayerGeneratorTest, WritesTheTabledBytesAndReadsThemBack) {
    // A tile block opens with 3-byte directory entries: a kind (0 nodes, 1 segments, 2
    // teleporters), with 0x10 added on the last entry, and a 16-bit offset from the block start. A
    // section is a count, then an index and a section-relative offset per element, then the
    // records. In the first case the records start at 2 + 4 = 6, value 300 is written as 0x2C
    // 0x01, and 0xFF 0x00 0x00 ends the list.
    const GoldenCase cases[] = {
        {"one segment",
         [](CLayerGenerator& g) {
             ASSERT_EQ(g.SetSegmentProperty({276, kTile, 7}, 1, 300, 0, 0), 0);
         },
         {0x11, 0x03, 0x00, 0x01, 0x00, 0x07, 0x00, 0x06, 0x00, 0x01, 0x2C, 0x01, 0xFF, 0x00,
          0x00}},
        {"teleporters only",
         [](CLayerGenerator& g) {
             ASSERT_EQ(g.SetTeleporterProperty({276, kTile, 2}, 20, 0x1234), 0);
         },
         {0x12, 0x03, 0x00, 0x01, 0x00, 0x02, 0x00, 0x06, 0x00, 20, 0x34, 0x12, 0xFF, 0x00, 0x00}},
        {"nodes and segments",
         [](CLayerGenerator& g) {
             // Set out of order on purpose: node 9 comes before node 1, yet the section must list
             // 1 first. The properties of node 9 keep the order in which they were set, 4 before
             // 2. The node records start at 2 + 2 * 4 = 10 and node 1 takes 4 bytes, so node 9
             // starts at 14.
             ASSERT_EQ(g.SetSegmentProperty({276, kTile, 3}, 21, 500, 0, 0), 0);
             ASSERT_EQ(g.SetNodeProperty({276, kTile, 9}, 4, 80), 0);
             ASSERT_EQ(g.SetNodeProperty({276, kTile, 1}, 0, 0), 0);
             ASSERT_EQ(g.SetNodeProperty({276, kTile, 9}, 2, 1), 0);
         },
         {// directory: nodes at 6, segments (last) at 6 + 20
          0x00, 0x06, 0x00, 0x11, 26, 0x00,
          // node section: two nodes sorted by index, the code-0 record 0x00 0x00
          0x02, 0x00, 0x01, 0x00, 0x0A, 0x00, 0x09, 0x00, 0x0E, 0x00, 0x00, 0x00, 0x1F, 0x00, 0x04,
          80, 0x02, 0x01, 0x1F, 0x00,
          // segment section
          0x01, 0x00, 0x03, 0x00, 0x06, 0x00, 21, 0xF4, 0x01, 0xFF, 0x00, 0x00}},
        {"directional runs",
         [](CLayerGenerator& g) {
             // A directional value is written as a run of records whose bytes add up, one byte per
             // direction. A byte of 254 means that the run goes on, so 254 needs a second record
             // with 0, while 253 fits in one. The longer direction sets the length: 600 is 254 +
             // 254 + 92, and 253 is padded with two zeros.
             ASSERT_EQ(g.SetSegmentProperty({276, kTile, 1}, 40, 254, 0, 0), 0);
             ASSERT_EQ(g.SetSegmentProperty({276, kTile, 1}, 41, 253, 600, 0), 0);
         },
         {0x11, 0x03, 0x00, 0x01, 0x00, 0x01, 0x00, 0x06, 0x00, 40, 254, 0, 40, 0, 0, // 254 and 0
          41,   253,  254,  41,   0,    254,  41,   0,    92,                         // 253 and 600
          0xFF, 0x00, 0x00}},
    };
    for (const GoldenCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Create starts an empty layer again, so no case sees the properties of the one before it,
        // although all of them share a generator and a file name.
        ASSERT_EQ(m_generator.Create("golden.bin", "", -1), 0);
        c.fill(m_generator);
        const Bytes bytes = FlushBytes("golden.bin");
        const Bytes golden = Join(
            {Head({{276, 56}}, Generated(), Modified(), -1), OneTileCountry(kTile, c.tileBlock)});
        EXPECT_EQ(bytes, golden);
        ExpectReadsBack("golden.bin", golden);
    }
    // A check on the helpers themselves: 50 + 6 bytes up to the country block, 32 to the tile
    // block and 15 for the tile make 103.
    EXPECT_EQ(Join({Head({{276, 56}}, 0, 0, 0), OneTileCountry(kTile, cases[0].tileBlock)}).size(),
              103U);
}

TEST_F(LayerGeneratorTest, CountriesAreWrittenInCodeOrderAndStoredOffsetsFindTheirTiles) {
    // Countries and tiles are added in descending order, so the ascending order found in the file
    // must come from the writer.
    ASSERT_EQ(m_generator.Create("two.bin", "", 0), 0);
    ASSERT_EQ(m_generator.SetSegmentProperty({276, kTile, 7}, 1, 300, 0, 0), 0);
    ASSERT_EQ(m_generator.SetSegmentProperty({40, kTile + 1, 7}, 1, 300, 0, 0), 0);
    ASSERT_EQ(m_generator.SetSegmentProperty({40, kTile, 7}, 1, 300, 0, 0), 0);
    const Bytes bytes = FlushBytes("two.bin");
    // Reads little-endian numbers through at(), which throws on a wrong offset, so a bad table
    // entry fails the test instead of reading outside the vector.
    const auto u16 = [&](size_t at) {
        return uint32_t{bytes.at(at)} | uint32_t{bytes.at(at + 1)} << 8;
    };
    const auto u32 = [&](size_t at) { return u16(at) | u16(at + 2) << 16; };
    ASSERT_EQ(u16(48), 2U);
    EXPECT_EQ(u16(50), 40U);
    EXPECT_EQ(u16(56), 276U);
    // A direct-access reader: country block, tile count at 20, tile table at 24, tile block at
    // the stored offset, which starts with the segment directory entry.
    for (const auto& [entry, tiles] : {std::pair<size_t, uint32_t>{52, 2}, {58, 1}}) {
        // Follows the stored offsets only, the way a reader without the generator would: country
        // table to block, block to tile table, tile table to tile. The file offset of a tile is
        // its block's offset plus the relative one from the table.
        const uint32_t block = u32(entry);
        EXPECT_EQ(u32(block), 1234U);
        ASSERT_EQ(u32(block + 20), tiles);
        for (uint32_t j = 0; j < tiles; ++j) {
            EXPECT_EQ(u32(block + 24 + 8 * j), kTile + j);
            const uint32_t tile = block + u32(block + 28 + 8 * j);
            EXPECT_EQ(bytes.at(tile), 0x11);
            EXPECT_EQ(u16(tile + 1), 3U);
            EXPECT_EQ(u16(tile + 5), 7U); // the segment index
        }
    }
    // The first block starts behind two table entries, at 62. It takes 24 bytes, two tile entries
    // of 8 and two tiles of 15, which is 70, so the second starts at 132 and the file ends at 179.
    EXPECT_EQ(u32(52), 50U + 12U);
    EXPECT_EQ(u32(58), 62U + 24U + 16U + 2 * 15U);
    EXPECT_EQ(bytes.size(), u32(58) + 24U + 8U + 15U);
}

TEST_F(LayerGeneratorTest, WidthTablesAcceptAndRefuse) {
    struct Case {
        char kind; // n node, s segment, t teleporter
        int8_t code;
        int32_t value1;
        uint16_t value2;
        int32_t expected;
    };
    // Most pairs sit on both sides of a limit. Segment code 1 takes 8191 but not 8192, and code 45
    // takes at most 3 in either direction, with -6014 for the first value and -6015 for the
    // second. The 64769 of code 40 is the longest run, 254 records of 254 and one of 253; 64770
    // would need a record more. An unknown code has its own result, such as -6011 for nodes, apart
    // from a value that is too large.
    const Case cases[] = {
        {'n', 0, 0, 0, 0},          {'n', 0, 1, 0, -6012},      {'n', 1, 15, 0, 0},
        {'n', 1, 16, 0, -6012},     {'n', 4, 255, 0, 0},        {'n', 4, 256, 0, -6012},
        {'n', 10, 0, 0, -6011},     {'n', -1, 0, 0, -6011},     {'n', -2, 0, 0, -6011},
        {'s', -2, 65535, 0, 0},     {'s', -128, 0, 0, -6013},   {'s', 45, 3, 4, -6015},
        {'s', 45, 4, 0, -6014},     {'s', 1, 8191, 0, 0},       {'s', 1, 8192, 0, -6014},
        {'s', 9, 0, 0, 0},          {'s', 9, 1, 0, -6014},      {'s', 40, 64769, 64769, 0},
        {'s', 40, 64770, 0, -6014}, {'s', 40, 0, 65535, -6015}, {'t', -2, 65535, 0, 0},
        {'t', -3, 0, 0, -6016},     {'t', 5, 2, 0, -6017},      {'t', 3, 1, 0, -6017},
        {'t', 1, 65535, 0, 0},
    };
    ASSERT_EQ(m_generator.Create("w.bin", "", 0), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(1, c.kind) + " code " + std::to_string(c.code) + " value " +
                     std::to_string(c.value1) + "/" + std::to_string(c.value2));
        // A new generator per case lets the country count show the effect of that one call. It
        // also shows that properties can be set without Create or Open.
        CLayerGenerator g;
        int32_t result = 0;
        if (c.kind == 'n') {
            result = g.SetNodeProperty({1, 1, 1}, c.code, c.value1);
        } else if (c.kind == 's') {
            result = g.SetSegmentProperty({1, 1, 1}, c.code, static_cast<uint16_t>(c.value1),
                                          c.value2, 0);
        } else {
            result = g.SetTeleporterProperty({1, 1, 1}, c.code, static_cast<uint16_t>(c.value1));
        }
        EXPECT_EQ(result, c.expected);
        // A refused property leaves the layer as it was.
        EXPECT_EQ(g.GetCountryCount(), c.expected == 0 ? 1 : 0);
    }
}

TEST_F(LayerGeneratorTest, LookupAndArrayResults) {
    CLayerGenerator& g = m_generator;
    AnsiString text;
    int32_t time = 0;
    // Until Create or Open has given the layer its times, both calls must report an error rather
    // than a time of 0.
    EXPECT_EQ(g.GetGenerationTime(text, time), -6035);
    EXPECT_EQ(g.GetLastModificationTime(text, time), -6036);
    ASSERT_EQ(g.Create("l.bin", "", 0), 0);
    ASSERT_EQ(g.GetGenerationTime(text, time), 0);
    EXPECT_EQ(time, g.WorkingLayer().generationTime);
    EXPECT_EQ(text.CStr()[text.Length() - 1], '\n');
    ASSERT_EQ(g.SetNodeProperty({7, kTile, 3}, 4, 10), 0);
    ASSERT_EQ(g.SetNodeProperty({7, kTile, 3}, 5, 11), 0);
    ASSERT_EQ(g.SetSegmentProperty({7, kTile, 3}, 1, 10, 0, 0), 0);
    ASSERT_EQ(g.SetTeleporterProperty({7, kTile, 3}, 1, 10), 0);

    int32_t count = 0;
    ASSERT_EQ(g.GetNodePropertyCount({7, kTile, 3}, count), 0);
    // The count includes the end element with code -1 and value 0, so two properties give 3.
    // Callers size their arrays by this number; an array that holds only the real properties is
    // too short.
    EXPECT_EQ(count, 3);
    int8_t codes[3] = {};
    int16_t values[3] = {};
    // An array that is too small is refused, not filled in part. Nodes, segments, teleporters and
    // country codes each have a result of their own for this, -6031 to -6034.
    EXPECT_EQ(g.GetNodeProperties({7, kTile, 3}, 2, codes, values), -6032);
    ASSERT_EQ(g.GetNodeProperties({7, kTile, 3}, 3, codes, values), 0);
    EXPECT_EQ(codes[0], 4);
    EXPECT_EQ(values[1], 11);
    EXPECT_EQ(codes[2], -1);
    EXPECT_EQ(values[2], 0);
    int16_t wide[3] = {}, v1[3] = {}, v2[3] = {};
    EXPECT_EQ(g.GetSegmentProperties({7, kTile, 3}, 1, wide, v1, v2), -6033);
    EXPECT_EQ(g.GetTeleporterProperties({7, kTile, 3}, 1, wide, v1), -6034);
    int16_t countryCodes[1] = {};
    ASSERT_EQ(g.SetNodeProperty({8, kTile, 3}, 4, 10), 0);
    EXPECT_EQ(g.GetCountryCodes(1, countryCodes), -6031);
    EXPECT_EQ(g.QueryCountry(8, ""), 0);
    EXPECT_EQ(g.QueryCountry(9, ""), -6041);

    struct Missing {
        CUniqueID id;
        int32_t node, segment, teleporter;
    };
    // The lookup goes from country to tile to element and stops at the first level that is
    // missing. A missing country or tile gives the same code for all three kinds; only a missing
    // element tells them apart. Removing reports the same codes as counting, because it has to
    // find the element first.
    const Missing missing[] = {
        {{9, kTile, 3}, -6041, -6041, -6041},
        {{7, kTile + 1, 3}, -6042, -6042, -6042},
        {{7, kTile, 4}, -6043, -6044, -6045},
    };
    for (const Missing& m : missing) {
        EXPECT_EQ(g.GetNodePropertyCount(m.id, count), m.node);
        EXPECT_EQ(g.GetSegmentPropertyCount(m.id, count), m.segment);
        EXPECT_EQ(g.GetTeleporterPropertyCount(m.id, count), m.teleporter);
        EXPECT_EQ(g.RemoveNodeProperty(m.id, 4), m.node);
        EXPECT_EQ(g.RemoveSegmentProperty(m.id, 1), m.segment);
        EXPECT_EQ(g.RemoveTeleporterProperty(m.id, 1), m.teleporter);
    }
    // Here the element exists and just the property is absent, which is the fourth level, again
    // with one code per kind.
    EXPECT_EQ(g.RemoveNodeProperty({7, kTile, 3}, 6), -6046);
    EXPECT_EQ(g.RemoveSegmentProperty({7, kTile, 3}, 2), -6047);
    EXPECT_EQ(g.RemoveTeleporterProperty({7, kTile, 3}, 2), -6048);
    EXPECT_EQ(g.RemoveSegmentProperty({7, kTile, 3}, -1), -6047); // the end element stays

    AnsiString version;
    ASSERT_EQ(g.GetLayerFormatVersion(version), 0);
    EXPECT_STREQ(version.CStr(), "0.9.0");
    ASSERT_EQ(g.GetLayerGeneratorVersion(version), 0);
    EXPECT_STREQ(version.CStr(), "0.1.0");
}

// An element that is left with nothing but its end element counts as empty and must go, and with
// it a tile and a country that have become empty. Otherwise country counts would include
// containers that hold no property.
TEST_F(LayerGeneratorTest, RemovingTheLastPropertyRemovesElementTileAndCountry) {
    CLayerGenerator& g = m_generator;
    ASSERT_EQ(g.Create("r.bin", "", 0), 0);
    ASSERT_EQ(g.SetSegmentProperty({40, kTile, 3}, 1, 10, 0, 0), 0);
    ASSERT_EQ(g.SetSegmentProperty({276, kTile, 3}, 1, 10, 0, 0), 0);
    ASSERT_EQ(g.SetSegmentProperty({276, kTile, 3}, 2, 1, 0, 0), 0);
    ASSERT_EQ(g.GetCountryCount(), 2);
    ASSERT_EQ(g.RemoveSegmentProperty({276, kTile, 3}, 1), 0);
    // Property 2 is still there, so neither the segment nor its country may disappear yet.
    EXPECT_EQ(g.GetCountryCount(), 2);
    ASSERT_EQ(g.RemoveSegmentProperty({276, kTile, 3}, 2), 0);
    EXPECT_EQ(g.GetCountryCount(), 1);
    EXPECT_EQ(g.QueryCountry(276, ""), -6041);
}

TEST_F(LayerGeneratorTest, SettingAnExistingSegmentPropertyLeavesTheModifiedFlag) {
    CLayerGenerator& g = m_generator;
    ASSERT_EQ(g.Create("m.bin", "", 0), 0);
    ASSERT_EQ(g.SetSegmentProperty({1, 1, 1}, 20, 10, 10, 0), 0);
    ASSERT_TRUE(g.IsModified());
    // The flush clears the flag, so what the following checks see comes from their own calls.
    ASSERT_EQ(g.Flush(), 0);
    EXPECT_FALSE(g.IsModified());
    // Result 1 says that the property was already there and was combined by the given mode, 0 that
    // it was added. Callers must treat both as success, since only negative results are errors.
    EXPECT_EQ(g.SetSegmentProperty({1, 1, 1}, 20, 5, 5, 1), 1);
    EXPECT_FALSE(g.IsModified());
    EXPECT_EQ(g.SetTeleporterProperty({1, 1, 1}, 1, 5), 0);
    EXPECT_TRUE(g.IsModified());
}

// Runs each pair of values through two files and Merge, and segments also through two calls on one
// layer, so both ways must follow the same rule. Mode 0 keeps the present value, mode 1 takes the
// new one, and mode 2 decides by the class of the code.
TEST_F(LayerGeneratorTest, MergeCombinesByModeAndCodeClass) {
    struct Case {
        const char* name;
        char kind;
        int8_t code;
        uint16_t a1, a2, b1, b2;
        int32_t mode;
        uint16_t e1, e2;
    };
    // In mode 2 limits take the smaller value in each direction separately, so 10/30 and 20/5 give
    // 10/5, a pair that neither side had. Flags are combined with or, so 0/0 and 1/0 give 1/0. A
    // code without a class, such as segment 126 or node 1, keeps the present value as in mode 0.
    const Case cases[] = {
        {"segment keep", 's', 20, 10, 30, 20, 5, 0, 10, 30},
        {"segment take", 's', 20, 10, 30, 20, 5, 1, 20, 5},
        {"segment minimum per direction", 's', 20, 10, 30, 20, 5, 2, 10, 5},
        {"segment or", 's', 45, 0, 0, 1, 0, 2, 1, 0},
        {"segment or, second direction", 's', 46, 0, 1, 0, 0, 2, 0, 1},
        {"segment minimum, directional", 's', 41, 10, 30, 20, 5, 2, 10, 5},
        {"segment or, both zero", 's', 45, 0, 0, 0, 0, 2, 0, 0},
        {"segment no class", 's', 126, 7, 0, 9, 0, 2, 7, 0},
        {"node keep", 'n', 4, 10, 0, 20, 0, 0, 10, 0},
        {"node take", 'n', 4, 10, 0, 20, 0, 1, 20, 0},
        {"node minimum", 'n', 5, 30, 0, 20, 0, 2, 20, 0},
        {"node no class", 'n', 1, 3, 0, 2, 0, 2, 3, 0},
        {"teleporter minimum", 't', 21, 40, 0, 20, 0, 2, 20, 0},
        {"teleporter or", 't', 50, 0, 0, 1, 0, 2, 1, 0},
        {"teleporter take", 't', 127, 7, 0, 9, 0, 1, 9, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CUniqueID id{276, kTile, 4};
        for (const auto& [name, v1, v2] :
             {std::tuple{"a.bin", c.a1, c.a2}, std::tuple{"b.bin", c.b1, c.b2}}) {
            CLayerGenerator g;
            g.SetLayerPath((m_folder.Path() + "/").c_str());
            ASSERT_EQ(g.Create(name, "", 0), 0);
            if (c.kind == 's') {
                ASSERT_EQ(g.SetSegmentProperty(id, c.code, v1, v2, 0), 0);
            } else if (c.kind == 'n') {
                ASSERT_EQ(g.SetNodeProperty(id, c.code, v1), 0);
            } else {
                ASSERT_EQ(g.SetTeleporterProperty(id, c.code, v1), 0);
            }
            ASSERT_EQ(g.Flush(), 0);
        }
        // The file opened first is the present side and the merged file the new side; exchanging
        // the two would turn the results of modes 0 and 1 around.
        CLayerGenerator g;
        g.SetLayerPath((m_folder.Path() + "/").c_str());
        ASSERT_EQ(g.Open("a.bin", ""), 0);
        ASSERT_EQ(g.Merge("b.bin", c.mode), 0);
        // Two places are enough for the one property and the end element.
        int16_t codes[2] = {}, v1[2] = {}, v2[2] = {};
        int8_t nodeCodes[2] = {};
        if (c.kind == 's') {
            ASSERT_EQ(g.GetSegmentProperties(id, 2, codes, v1, v2), 0);
        } else if (c.kind == 'n') {
            ASSERT_EQ(g.GetNodeProperties(id, 2, nodeCodes, v1), 0);
        } else {
            ASSERT_EQ(g.GetTeleporterProperties(id, 2, codes, v1), 0);
        }
        // The getters return signed 16-bit values, so the cast is needed to compare with the
        // unsigned values that were set.
        EXPECT_EQ(static_cast<uint16_t>(v1[0]), c.e1);
        // A file keeps the second value of directional codes only.
        if (c.kind == 's' && (c.code == 41 || c.code == 45 || c.code == 46)) {
            EXPECT_EQ(static_cast<uint16_t>(v2[0]), c.e2);
        }

        // The same through two calls on one layer, for segments.
        if (c.kind == 's') {
            // No file is involved here, so the second value survives for codes without directions
            // too and is checked for all segment cases. The second call finds the property and
            // must return 1.
            CLayerGenerator direct;
            ASSERT_EQ(direct.SetSegmentProperty(id, c.code, c.a1, c.a2, 0), 0);
            ASSERT_EQ(direct.SetSegmentProperty(id, c.code, c.b1, c.b2, c.mode), 1);
            ASSERT_EQ(direct.GetSegmentProperties(id, 2, codes, v1, v2), 0);
            EXPECT_EQ(static_cast<uint16_t>(v1[0]), c.e1);
            EXPECT_EQ(static_cast<uint16_t>(v2[0]), c.e2);
        }
    }
}

TEST_F(LayerGeneratorTest, MergeOfUnequalTileCountsLetsTheLoadedValuesWinInModeOne) {
    // The working side holds fewer tiles and segments, so the vectors are exchanged.
    for (const bool workingLarger : {false, true}) {
        SCOPED_TRACE(workingLarger ? "working larger" : "working smaller");
        CLayerGenerator other;
        other.SetLayerPath((m_folder.Path() + "/").c_str());
        ASSERT_EQ(other.Create("other.bin", "", 0), 0);
        ASSERT_EQ(other.SetSegmentProperty({1, kTile, 1}, 20, 50, 50, 0), 0);
        ASSERT_EQ(other.SetNodeProperty({1, kTile, 8}, 4, 9), 0);
        // The extra segment and the extra tile make the loaded side larger at both levels, so an
        // exchange is tested for tiles as well as for the segments within a shared tile.
        if (!workingLarger) {
            ASSERT_EQ(other.SetSegmentProperty({1, kTile, 2}, 20, 60, 60, 0), 0);
            ASSERT_EQ(other.SetSegmentProperty({1, kTile + 1, 2}, 20, 60, 60, 0), 0);
        }
        ASSERT_EQ(other.Flush(), 0);

        CLayerGenerator g;
        g.SetLayerPath((m_folder.Path() + "/").c_str());
        ASSERT_EQ(g.Create("w.bin", "", 0), 0);
        ASSERT_EQ(g.SetSegmentProperty({1, kTile, 1}, 20, 10, 10, 0), 0);
        if (workingLarger) {
            ASSERT_EQ(g.SetSegmentProperty({1, kTile, 3}, 20, 70, 70, 0), 0);
            ASSERT_EQ(g.SetSegmentProperty({1, kTile + 2, 2}, 20, 70, 70, 0), 0);
        }
        ASSERT_EQ(g.Merge("other.bin", 1), 0);
        int16_t codes[3] = {}, v1[3] = {}, v2[3] = {};
        ASSERT_EQ(g.GetSegmentProperties({1, kTile, 1}, 3, codes, v1, v2), 0);
        // Segment 1 is the only one that both sides have: 10 in the working layer, 50 in the file.
        // A result of 10 would mean that the sides were confused.
        EXPECT_EQ(v1[0], 50);
        // A node only the merged layer had arrives with its end element and is written with
        // the end record 0x1F 0x00.
        int8_t nodeCodes[2] = {};
        ASSERT_EQ(g.GetNodeProperties({1, kTile, 8}, 2, nodeCodes, v1), 0);
        EXPECT_EQ(nodeCodes[1], -1);
        ASSERT_EQ(g.Flush(), 0);
        const Bytes bytes = FileBytes("w.bin");
        // The bytes of node 8 as they must stand in the file: code 4 with value 9, then the end
        // record. Without the end record a reader would run on into the next element.
        const Bytes nodeBlock{0x04, 9, 0x1F, 0x00};
        EXPECT_NE(std::search(bytes.begin(), bytes.end(), nodeBlock.begin(), nodeBlock.end()),
                  bytes.end());
    }
}

// A result of 0 from Merge does not prove that anything was merged: without a working layer the
// missing file goes unnoticed. The same call after Create gives -1041, so the difference lies in
// the layer and not in the file.
TEST_F(LayerGeneratorTest, MergeBeforeCreateOrOpenDoesNothing) {
    EXPECT_EQ(m_generator.Merge("absent.bin", 0), 0);
    EXPECT_EQ(m_generator.GetCountryCount(), 0);
    ASSERT_EQ(m_generator.Create("x.bin", "", 0), 0);
    EXPECT_EQ(m_generator.Merge("absent.bin", 0), -1041);
}

TEST_F(LayerGeneratorTest, DamagedFilesNeverReadPastTheirEnd) {
    // The layer has nodes and a directional segment in country 40 and a teleporter in country 276,
    // so the cuts below pass through all three kinds of section, a run of three records and two
    // country blocks.
    ASSERT_EQ(m_generator.Create("d.bin", "", 0), 0);
    ASSERT_EQ(m_generator.SetNodeProperty({40, kTile, 1}, 4, 9), 0);
    ASSERT_EQ(m_generator.SetSegmentProperty({40, kTile, 1}, 41, 253, 600, 0), 0);
    ASSERT_EQ(m_generator.SetTeleporterProperty({276, kTile, 1}, 1, 9), 0);
    const Bytes whole = FlushBytes("d.bin");
    CLayerGenerator::CLayer layer;
    ASSERT_EQ(CLayerGenerator::Load(whole.data(), whole.size(), layer), 0);
    // Every cut: inside the header, the country table, a tile directory, a run, a record.
    for (size_t cut = 0; cut < whole.size(); ++cut) {
        SCOPED_TRACE(cut);
        // A copy of exactly the cut length, so the bytes behind the cut are not there to be read
        // by accident. The first round passes an empty buffer, for which data() may be null.
        const Bytes part(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut));
        EXPECT_EQ(CLayerGenerator::Load(part.data(), part.size(), layer), -1);
    }
    struct Patch {
        const char* name;
        size_t at;
        Bytes bytes;
    };
    // The block of country 40 starts at 62, with its tile count at 82 and its tile block at 94.
    // The third position is 16 bytes further, behind 6 directory bytes and 10 bytes of node
    // section; there the segment count changes from 1 to 256. Each of the three counts promises
    // more entries than the file has room for, so a count has to be checked against the size
    // before it is used.
    const Patch patches[] = {
        {"country count", 48, {0xFF, 0xFF}},
        {"tile count", 62 + 20, {0xFF, 0xFF, 0xFF, 0x7F}},
        {"run longer than the format holds", 62 + 32 + 6 + 2 + 4 + 4, {0x00, 0x01}},
    };
    for (const Patch& p : patches) {
        SCOPED_TRACE(p.name);
        Bytes damaged = whole;
        std::copy(p.bytes.begin(), p.bytes.end(),
                  damaged.begin() + static_cast<std::ptrdiff_t>(p.at));
        EXPECT_EQ(CLayerGenerator::Load(damaged.data(), damaged.size(), layer), -1);
    }
    // A run of 256 records of 254 sums past 64769.
    Bytes longRun = Head({{1, 56}}, 0, 0, 0);
    Bytes tile{0x11, 0x03, 0x00, 0x01, 0x00, 0x01, 0x00, 0x06, 0x00};
    for (int i = 0; i < 256; ++i) {
        Raw(tile, {40, 254, 0});
    }
    Raw(tile, {0xFF, 0, 0});
    const Bytes file = Join({longRun, OneTileCountry(kTile, tile)});
    EXPECT_EQ(CLayerGenerator::Load(file.data(), file.size(), layer), -1);
    // A country given twice is damaged like a tile or a segment given twice: one layer would
    // hold two countries of one code, counted twice and changed only in the first.
    const Bytes oneSegment{0x11, 0x03, 0x00, 0x01, 0x00, 0x07, 0x00, 0x06,
                           0x00, 0x01, 0x2C, 0x01, 0xFF, 0x00, 0x00};
    // Both offsets are valid: the first block is 32 + 15 = 47 bytes long, so the second starts at
    // 109. Nothing but the repeated code 40 can cause the refusal.
    const Bytes twice =
        Join({Head({{40, 62}, {40, 109}}, 0, 0, 0), OneTileCountry(kTile, oneSegment),
              OneTileCountry(kTile, oneSegment)});
    EXPECT_EQ(CLayerGenerator::Load(twice.data(), twice.size(), layer), -1);
    // So is a node or a teleporter given twice in one tile.
    const Bytes twoNodes{0x10, 0x03, 0x00, 0x02, 0x00, 0x07, 0x00, 0x0A, 0x00, 0x07, 0x00,
                         0x0E, 0x00, 0x04, 0x09, 0x1F, 0x00, 0x04, 0x08, 0x1F, 0x00};
    // Both table entries have index 7 and point to complete record lists, at 10 and 14, that
    // differ only in the value, 9 or 8. Accepting them would leave open which value counts.
    const Bytes nodeTwice = Join({Head({{40, 56}}, 0, 0, 0), OneTileCountry(kTile, twoNodes)});
    EXPECT_EQ(CLayerGenerator::Load(nodeTwice.data(), nodeTwice.size(), layer), -1);
    const Bytes twoTeleporters{0x12, 0x03, 0x00, 0x02, 0x00, 0x07, 0x00, 0x0A, 0x00,
                               0x07, 0x00, 0x10, 0x00, 0x01, 0x09, 0x00, 0xFF, 0x00,
                               0x00, 0x01, 0x08, 0x00, 0xFF, 0x00, 0x00};
    // The same with teleporters, whose records take 3 bytes, so the second list starts at 16.
    const Bytes ferryTwice =
        Join({Head({{40, 56}}, 0, 0, 0), OneTileCountry(kTile, twoTeleporters)});
    EXPECT_EQ(CLayerGenerator::Load(ferryTwice.data(), ferryTwice.size(), layer), -1);
    // A file that cannot be read gives -1041 and leaves the layer alone.
    EXPECT_EQ(m_generator.Open("absent.bin", ""), -1041);
    // The two countries from the start of the test are still there, so the failed Open did not
    // empty the layer before reading.
    EXPECT_EQ(m_generator.GetCountryCount(), 2);
}

TEST_F(LayerGeneratorTest, RefusesWhatTheFormatCannotHoldAndReportsFailedWrites) {
    ASSERT_EQ(m_generator.Create("big.bin", "", 0), 0);
    ASSERT_EQ(m_generator.SetSegmentProperty({1, kTile, 1}, 1, 1, 0, 0), 0);
    ASSERT_EQ(m_generator.Flush(), 0);
    // Kept to show later that a refused flush does not touch the file of the earlier one.
    const Bytes before = FileBytes("big.bin");
    // 7000 segments of 10 bytes each exceed the 16-bit offsets of one tile block.
    for (uint16_t i = 2; i < 7000; ++i) {
        // An element takes 4 bytes in the table, 3 for the record and 3 for the end. The layer
        // ends up with 6999 segments, or 69990 bytes, past the 65535 that a 16-bit offset can
        // reach. Setting them still succeeds, because the limit applies to writing and not to the
        // layer in memory.
        ASSERT_EQ(m_generator.SetSegmentProperty({1, kTile, i}, 1, 1, 0, 0), 0);
    }
    EXPECT_EQ(m_generator.Flush(), -6062);
    // The size must be checked before the old file is opened for writing, otherwise a layer that
    // is too large would destroy the last good file.
    EXPECT_EQ(FileBytes("big.bin"), before);

    CLayerGenerator full;
    // The Linux device /dev/full can be opened, but writing to it fails for lack of space, which
    // separates a failed write (-6061) from a failed open (-6051). No layer path is set, so the
    // name is used as the whole path.
    ASSERT_EQ(full.Create("/dev/full", "", 0), 0);
    EXPECT_EQ(full.Flush(), -6061);
    EXPECT_EQ(full.Dump("/dev/full", true), -6061);
    CLayerGenerator missing;
    ASSERT_EQ(missing.Create("/nonexistent-folder/x.bin", "", 0), 0);
    EXPECT_EQ(missing.Flush(), -6051);
}

// A change that no file holds yet stays marked: a failed open or write keeps the modified flag,
// and only the Flush that writes the file clears it.
TEST_F(LayerGeneratorTest, FailedFlushKeepsTheChangeMarkedUnwritten) {
    const std::string folder = m_folder.Path() + "/";
    ASSERT_EQ(m_generator.Create("kept.bin", "", 0), 0);
    ASSERT_EQ(m_generator.SetSegmentProperty({1, kTile, 1}, 1, 1, 0, 0), 0);
    ASSERT_TRUE(m_generator.IsModified());
    // Only the folder changes, not the layer. Flush joins folder and name when it runs, so the
    // same generator fails now and succeeds once the folder is set back.
    m_generator.SetLayerPath((folder + "absent/").c_str());
    EXPECT_EQ(m_generator.Flush(), -6051);
    EXPECT_TRUE(m_generator.IsModified());

    CLayerGenerator full;
    ASSERT_EQ(full.Create("/dev/full", "", 0), 0);
    ASSERT_EQ(full.SetSegmentProperty({1, kTile, 1}, 1, 1, 0, 0), 0);
    EXPECT_EQ(full.Flush(), -6061);
    EXPECT_TRUE(full.IsModified());

    // The retry needs no new change to the layer; the content set before the failed attempt is
    // what gets written.
    m_generator.SetLayerPath(folder.c_str());
    ASSERT_EQ(m_generator.Flush(), 0);
    EXPECT_FALSE(m_generator.IsModified());
    EXPECT_FALSE(FileBytes("kept.bin").empty());
}

TEST_F(LayerGeneratorTest, DumpOfTwoCountriesWithoutTimes) {
    // The consideration time is printed as local time, so the zone has to be fixed for the text to
    // be the same on every machine. The C library takes over the changed TZ with tzset.
    platform::base::SetEnvironment("TZ", "UTC");
    tzset();
    ASSERT_EQ(m_generator.Create("dump.bin", "", 0), 0);
    // Code 40 is set before code 1, but the dump must list 1 first: segment properties are ordered
    // by code. The 5 is the second direction and appears only because code 40 is directional.
    ASSERT_EQ(m_generator.SetSegmentProperty({276, kTile, 2}, 40, 300, 5, 0), 0);
    ASSERT_EQ(m_generator.SetSegmentProperty({276, kTile, 2}, 1, 300, 0, 0), 0);
    ASSERT_EQ(m_generator.SetNodeProperty({40, 1, 3}, 4, 50), 0);
    ASSERT_EQ(m_generator.SetTeleporterProperty({40, 1, 4}, 2, 7), 0);
    // With true the generation and modification times are left out; they come from the clock, and
    // no fixed text could match them.
    ASSERT_EQ(m_generator.Dump("dump.txt", true), 0);
    const auto text = platform::base::ReadWholeFile(PathOf("dump.txt")).bytes;
    // The countries appear in the order in which they were added, 276 before 40, unlike in the
    // layer file, where they are sorted by code. The element counts include the end element, so
    // the segment with two properties shows 3, and its end element is printed like a property with
    // code -1. The totals at the top count elements over both countries. The umlaut is spelled as
    // its two UTF-8 bytes, so the comparison does not depend on the encoding of the source.
    const std::string golden = "Consideration Time:\t\t 0, Thu Jan  1 00:00:00 1970\n"
                               "Dauer:\t\t\t\t 0\n"
                               "LayerFormat-Version:\t\t 0.9.0\n"
                               "LayerGenerator-Version:\t\t 0.1.0\n"
                               "\n"
                               "Anzahl aller im Layer vorhandenen L\xC3\xA4nder:\t    2\n"
                               "Anzahl aller im Layer vorhandenen Kacheln:\t    2\n"
                               "Anzahl aller im Layer vorhandenen Knoten:\t    1\n"
                               "Anzahl aller im Layer vorhandenen Segmente:\t    1\n"
                               "Anzahl aller im Layer vorhandenen Teleporter:\t    1\n"
                               "\n"
                               "Country Code: 276\n"
                               "\tAnzahl Kacheln: 1\n"
                               "\n"
                               "\tKachel-ID:\t    327689 (Kachelspalte: 5, Kachelzeile: 9)\n"
                               "\tAnzahl Knoten:\t         0\n"
                               "\tAnzahl Segmente:         1\n"
                               "\tAnzahl Teleporter:       0\n"
                               "\n"
                               "\t\tSegment mit Index 2\n"
                               "\t\tAnzahl SegmentDescriptionElements: 3\n"
                               "\n"
                               "\t\t\tProperty_Code:\t      1\n"
                               "\t\t\tProperty_Value:\t    300\n"
                               "\n"
                               "\t\t\tProperty_Code:\t     40\n"
                               "\t\t\tProperty_ValueDir1: 300\n"
                               "\t\t\tProperty_ValueDir2:   5\n"
                               "\n"
                               "\t\t\tProperty_Code:\t     -1\n"
                               "\t\t\tProperty_Value:\t      0\n"
                               "\n"
                               "\n"
                               "\n"
                               "Country Code: 40\n"
                               "\tAnzahl Kacheln: 1\n"
                               "\n"
                               "\tKachel-ID:\t         1 (Kachelspalte: 0, Kachelzeile: 1)\n"
                               "\tAnzahl Knoten:\t         1\n"
                               "\tAnzahl Segmente:         0\n"
                               "\tAnzahl Teleporter:       1\n"
                               "\n"
                               "\t\tKnoten mit Index 3\n"
                               "\t\tAnzahl NodeDescriptionElements: 2\n"
                               "\n"
                               "\t\t\tProperty_Code:\t  4\n"
                               "\t\t\tProperty_Value:\t 50\n"
                               "\n"
                               "\t\t\tProperty_Code:\t -1\n"
                               "\t\t\tProperty_Value:\t  0\n"
                               "\n"
                               "\t\tTeleporter mit Index 4\n"
                               "\t\tAnzahl TeleporterDescriptionElements: 2\n"
                               "\n"
                               "\t\t\tProperty_Code:\t  2\n"
                               "\t\t\tProperty_Value:\t  7\n"
                               "\n"
                               "\t\t\tProperty_Code:\t -1\n"
                               "\t\t\tProperty_Value:\t  0\n"
                               "\n"
                               "\n"
                               "\n";
    EXPECT_EQ(text, golden);
}
