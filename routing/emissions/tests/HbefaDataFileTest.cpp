/*
 * Tests the reader of a single .hb31 file and the manager that picks a file by country. The first
 * tests fix the byte layout that the fixture writer produces, since the later ones patch bytes at
 * these positions. Then come lookups through HbefaDataFile, with a separate error code for each
 * kind of failure, and files damaged in the header, the index or the blocks. The last tests put
 * several files into one folder and check which of them answers. Each file stores its own marker
 * in the values, so the result itself names its source.
 */
#include "routing/emissions/HbefaDataFile.h"

#include "kernel/geoaccess/cache/FileCache.h"
#include "testing/TempTree.h"
#include "testing/writers/Hb31FileWriter.h"

#include <gtest/gtest.h>
#include <limits>

#include <fstream>

namespace emissions {
namespace {

using fixtures::Hb31File;
using fixtures::Hb31Situation;
using fixtures::Hb31SpeedRow;
using fixtures::Hb31Vehicle;

constexpr uint32_t kCar = 111240;
constexpr uint32_t kLorry = 1425352;
constexpr uint32_t kVan = 232000;

// A row whose stored HC is marker × 1000 + speed, so the file and the row show in the value.
Hb31SpeedRow Row(uint8_t speed, uint32_t marker) {
    Hb31SpeedRow row;
    row.speed = speed;
    // Adding k keeps neighbouring values apart. Marker 1 at speed 80 stores 1080 for HC, read as
    // 1.08, and 1083 for FC at position 3.
    for (size_t k = 0; k < row.stored.size(); ++k) {
        row.stored[k] = marker * 1000 + speed + k;
    }
    row.stored[14] = (uint64_t{1} << 40) + marker; // particle number beyond 32 bits
    return row;
}

// LOS 1 to 4 of traffic situation 11011x at gradient codes 30 and 62, three speed rows.
std::vector<Hb31Situation> Situations(uint32_t marker) {
    std::vector<Hb31Situation> list;
    // The order matters to DamagedBlocks: LOS 4 at code 62 comes last, so cutting the end of the
    // file hits the rows of that situation.
    for (uint32_t los = 1; los <= 4; ++los) {
        for (uint32_t gradient : {30u, 62u}) {
            list.push_back(
                {110110 + los, gradient, {Row(50, marker), Row(80, marker), Row(120, marker)}});
        }
    }
    return list;
}

Hb31File File(int32_t own, std::vector<int32_t> list, uint32_t marker, bool lorry,
              bool van = false) {
    Hb31File file;
    file.countryCode = own;
    file.countryList = std::move(list);
    file.vehicles.push_back({kCar, 0, Situations(marker)});
    if (lorry) {
        for (uint32_t load : {0u, 50u, 100u}) {
            // The load goes into the marker, so the three loads of one file can be told apart:
            // marker 1 with load 50 stores 51000 + speed.
            file.vehicles.push_back({kLorry, load, Situations(marker + load)});
        }
    }
    if (van) {
        file.vehicles.push_back({kVan, 0, Situations(marker)});
    }
    return file;
}

double Hc(const EmissionValues& v) {
    return v[EmissionValues3_1::HC];
}

TEST(HbefaDataFileTest, SpeedRowBytes) {
    Hb31SpeedRow row;
    row.speed = 80;
    for (size_t k = 0; k < 16; ++k) {
        row.stored[k] = k + 1;
    }
    row.stored[14] = 0x0102030405060708;
    const auto bytes = fixtures::Hb31RowBytes(row);
    // The row is one speed byte, fourteen 4-byte values, the 8-byte particle number and a last
    // 4-byte value: 1 + 56 + 8 + 4 = 69. Value k below 14 therefore starts at 1 + 4k, which is 13
    // for FC and 53 for NO2.
    ASSERT_EQ(bytes.size(), kSpeedRowSize);
    EXPECT_EQ(bytes[0], 80);
    EXPECT_EQ(bytes[1], 1);     // HC
    EXPECT_EQ(bytes[13], 4);    // FC
    EXPECT_EQ(bytes[53], 14);   // NO2
    EXPECT_EQ(bytes[57], 0x08); // PN, low byte first
    EXPECT_EQ(bytes[64], 0x01);
    EXPECT_EQ(bytes[65], 16); // CO2 total
}

TEST(HbefaDataFileTest, IndexAndBlocksBytes) {
    Hb31File file;
    file.countryList = {49};
    file.vehicles.push_back({kCar, 0, {{110113, 30, {Row(50, 1)}}}});
    const auto bytes = fixtures::Hb31Bytes(file);
    auto le32 = [&](size_t at) {
        return uint32_t{bytes[at]} | uint32_t{bytes[at + 1]} << 8 | uint32_t{bytes[at + 2]} << 16 |
               uint32_t{bytes[at + 3]} << 24;
    };
    EXPECT_EQ(le32(4096), 1u);          // N
    EXPECT_EQ(le32(4100), kCar * 1000); // vehicle key
    // Offsets count from the start of the data area. The pad byte there keeps every block away
    // from offset 0, the number FindKeyOffset() returns for a missing key.
    EXPECT_EQ(le32(4104), 1u);          // after the pad byte
    const size_t data = 4108;
    EXPECT_EQ(bytes[data], 0);     // pad
    EXPECT_EQ(le32(data + 1), 1u); // M
    // The situation key joins situation and gradient code: 110113 × 100 + 30 = 11011330.
    EXPECT_EQ(le32(data + 5), 110113u * 100 + 30);
    EXPECT_EQ(le32(data + 9), 13u);  // situation block after the vehicle block
    EXPECT_EQ(bytes[data + 13], 1);  // R
    EXPECT_EQ(bytes[data + 14], 50); // speed
    EXPECT_EQ(bytes.size(), data + 14 + kSpeedRowSize);
}

TEST(HbefaDataFileTest, KeySearch) {
    const KeyOffsetList list{{10, 1}, {20, 2}, {30, 3}, {40, 4}, {50, 5}};
    // Covers both ends, the middle and the keys between them, then a key below the first, one
    // above the last and one in a gap; the last three give 0.
    const std::pair<uint32_t, uint32_t> cases[] = {{10, 1}, {50, 5}, {30, 3}, {20, 2},
                                                   {40, 4}, {5, 0},  {55, 0}, {35, 0}};
    for (const auto& [key, offset] : cases) {
        EXPECT_EQ(FindKeyOffset(list, key), offset) << key;
    }
    EXPECT_EQ(FindKeyOffset({}, 10), 0u);
}

class HbefaFilesTest : public ::testing::Test {
protected:
    TempTree m_tree;
    FileCache m_cache;
    EmissionValues3_1 m_out;

    // A fatal assertion in a helper leaves just the helper. If the write fails, the test is marked
    // as failed but runs on.
    void Write(const std::string& name, const Hb31File& file) {
        ASSERT_TRUE(fixtures::WriteHb31File(m_tree / name, file));
    }
};

TEST_F(HbefaFilesTest, SpeedRowsAndScales) {
    Write("de.hb31", File(49, {49}, 1, true));
    HbefaDataFile file(&m_cache);
    ASSERT_EQ(file.Open(m_tree / "de.hb31"), 0);
    EXPECT_EQ(file.OwnCountry(), 49);
    EXPECT_EQ(file.CountryList(), (std::vector<uint16_t>{49}));
    // speed, row speed taken
    const std::pair<uint8_t, uint32_t> cases[] = {
        {0, 50}, {50, 50}, {51, 80}, {120, 120}, {200, 120}};
    // The last case leaves the row for speed 120 in m_out, and the checks after the loop read that
    // row. A new last case would change their numbers.
    for (const auto& [speed, rowSpeed] : cases) {
        ASSERT_EQ(file.getEmissions(kCar, 110113, speed, 0, 0, m_out), 0);
        EXPECT_DOUBLE_EQ(Hc(m_out), (1000 + rowSpeed) / 1000.0) << int(speed);
    }
    // FC has scale 10^-1 and stored value at row position 3; PN is 64-bit with scale 1.
    EXPECT_DOUBLE_EQ(m_out[EmissionValues3_1::FC], (1000 + 120 + 3) / 10.0);
    // The stored number is 2^40 + 1. A double holds it exactly, so nothing is lost here, while a
    // 32-bit read would drop the high part.
    EXPECT_DOUBLE_EQ(m_out[EmissionValues3_1::PN], static_cast<double>((uint64_t{1} << 40) + 1));
    EXPECT_DOUBLE_EQ(m_out[EmissionValues3_1::CO2], (1000 + 120 + 15) / 10.0);
    // Gradient 2 is stored as code 62, and load 50 selects the block with marker 1 + 50.
    ASSERT_EQ(file.getEmissions(kLorry, 110114, 80, 50, 2, m_out), 0);
    EXPECT_DOUBLE_EQ(Hc(m_out), (51 * 1000 + 80) / 1000.0);
}

TEST_F(HbefaFilesTest, ExtremeScaleExponentsAreCapped) {
    // A file's exponent is outside input: beyond 64 places it counts as 64, the most negative
    // and the largest value included.
    auto read = [this](int32_t hcExponent, int32_t coExponent) {
        Hb31File file = File(49, {49}, 1, false);
        file.scales[0] = hcExponent;
        file.scales[1] = coExponent;
        Write("x.hb31", file);
        // A new object for each reading, because an open one refuses a different path and the
        // scales have to come from the file just written.
        HbefaDataFile data(&m_cache);
        EmissionValues3_1 out;
        EXPECT_EQ(data.Open(m_tree / "x.hb31"), 0);
        EXPECT_EQ(data.getEmissions(kCar, 110113, 50, 0, 0, out), 0);
        return std::make_pair(out[EmissionValues3_1::HC], out[EmissionValues3_1::CO]);
    };
    // The sign is turned round on reading: exponent -64 multiplies the stored 1050 by 10^64, about
    // 10^67, which is why HC ends above 1e60. The smallest int32_t has no positive counterpart, so
    // negating it without the cap would overflow.
    const auto capped = read(-64, 64);
    const auto extreme =
        read(std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
    EXPECT_DOUBLE_EQ(extreme.first, capped.first);
    EXPECT_DOUBLE_EQ(extreme.second, capped.second);
    EXPECT_GT(capped.first, 1e60);
}

TEST_F(HbefaFilesTest, LookupCodes) {
    Write("de.hb31", File(49, {49}, 1, false));
    HbefaDataFile file(&m_cache);
    EmissionValuesCEN wrong(4);
    // Asked before Open(), so the reader has no index to search yet.
    EXPECT_EQ(file.getEmissions(kCar, 110113, 50, 0, 0, m_out), -3806);
    ASSERT_EQ(file.Open(m_tree / "de.hb31"), 0);
    // Opening the same path again counts as success. Another path is refused with -3801 while a
    // file is open, and this comes before the check whether that file exists, which would give
    // -3802.
    EXPECT_EQ(file.Open(m_tree / "de.hb31"), 0);
    EXPECT_EQ(file.Open(m_tree / "other.hb31"), -3801);
    // The lookup fills values of the 3.1 kind; any other kind of value object is refused here with
    // -3805.
    EXPECT_EQ(file.getEmissions(kCar, 110113, 50, 0, 0, wrong), -3805);
    const uint64_t reads = file.ReadCount();
    EXPECT_EQ(file.getEmissions(kCar, 110113, 50, 0, 1, m_out), -3807);
    EXPECT_EQ(file.getEmissions(kCar, 110113, 50, 0, 8, m_out), -3807);
    // Gradients 1 and 8 are rejected from the argument alone. The unchanged read count proves that
    // the file was not touched for them.
    EXPECT_EQ(file.ReadCount(), reads);
    EXPECT_EQ(file.getEmissions(kLorry, 110113, 50, 0, 0, m_out), -3808);
    EXPECT_EQ(file.getEmissions(kCar, 110119, 50, 0, 0, m_out), -3809);
    // Gradient -4 is a valid class, unlike 1 and 8, but the file has no block for it. It is
    // therefore reported as a missing situation.
    EXPECT_EQ(file.getEmissions(kCar, 110113, 50, 0, -4, m_out), -3809);
    EXPECT_EQ(file.getEmissions(kCar, 110113, 50, 0, 2, m_out), 0);
}

TEST_F(HbefaFilesTest, DamagedFiles) {
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        int32_t code;
    };
    Hb31File version = File(49, {49}, 1, false);
    version.version = "3.0";
    Hb31File noScale = File(49, {49}, 1, false);
    noScale.omitMetaKeys = {"PN_FACTOR"};
    Hb31File noList = File(49, {49}, 1, false);
    noList.omitMetaKeys = {"countryList"};
    auto good = fixtures::Hb31Bytes(File(49, {49}, 1, false));
    auto hugeIndex = good;
    // Sets the top byte of N, which turns 1 into 0x40000001. An index entry takes 8 bytes, and in
    // 32 bits that size would wrap round to 8, just the size of the intact index, so the bounds
    // check has to calculate with more bits.
    hugeIndex[4099] = 0x40; // N far beyond the file
    auto cut = good;
    // Leaves N whole and ends after two bytes of the first key.
    cut.resize(4096 + 6);
    auto badMeta = good;
    badMeta[0] = 7; // format version of the key-value list
    // Code -3804 stands for a header whose contents do not fit, -3803 for bytes that should be
    // there but lie outside the file.
    std::vector<Case> cases = {
        {"version", fixtures::Hb31Bytes(version), -3804},
        {"missing scale", fixtures::Hb31Bytes(noScale), -3804},
        {"missing list", fixtures::Hb31Bytes(noList), -3804},
        {"meta format", badMeta, -3804},
        {"index outside the file", hugeIndex, -3803},
        {"index cut", cut, -3803},
        {"short file", std::vector<uint8_t>(100, 0), -3803},
    };
    for (const Case& c : cases) {
        // The temporary stream is destroyed at the end of the statement, which writes out and
        // closes the file before Open() reads it. Opening it also empties the file, so nothing of
        // a longer earlier case remains.
        std::ofstream(m_tree / "bad.hb31", std::ios::binary)
            .write(reinterpret_cast<const char*>(c.bytes.data()),
                   static_cast<std::streamsize>(c.bytes.size()));
        HbefaDataFile file(&m_cache);
        EXPECT_EQ(file.Open(m_tree / "bad.hb31"), c.code) << c.name;
        EXPECT_FALSE(file.IsOpen()) << c.name;
    }
    HbefaDataFile missing(&m_cache);
    EXPECT_EQ(missing.Open(m_tree / "none.hb31"), -3802);
}

TEST_F(HbefaFilesTest, DamagedBlocks) {
    Hb31File empty = File(49, {49}, 1, false);
    empty.vehicles.clear();
    Write("empty.hb31", empty);
    HbefaDataFile emptyFile(&m_cache);
    // A file without vehicles is valid. The lookup then reports an unknown vehicle.
    ASSERT_EQ(emptyFile.Open(m_tree / "empty.hb31"), 0);
    EXPECT_EQ(emptyFile.getEmissions(kCar, 110113, 50, 0, 0, m_out), -3808);

    Hb31File noSituations = File(49, {49}, 1, false);
    noSituations.vehicles[0].situations.clear();
    Hb31File noRows = File(49, {49}, 1, false);
    for (auto& s : noRows.vehicles[0].situations) {
        s.rows.clear();
    }
    auto outside = fixtures::Hb31Bytes(File(49, {49}, 1, false));
    // The top byte of the offset becomes 0x7F, so it points about 2 GB into a file of a few
    // kilobytes.
    outside[4104 + 3] = 0x7F; // the vehicle offset points far past the end
    auto rowsCut = fixtures::Hb31Bytes(File(49, {49}, 1, false));
    // Ten bytes are less than one row, so the block still begins inside the file and just its last
    // row is incomplete.
    rowsCut.resize(rowsCut.size() - 10);
    const std::tuple<const char*, std::vector<uint8_t>, uint32_t, int32_t> cases[] = {
        {"no situations", fixtures::Hb31Bytes(noSituations), 110113, -3809},
        {"no rows", fixtures::Hb31Bytes(noRows), 110113, -3803},
        {"vehicle offset outside", outside, 110113, -3803},
        {"last rows cut", rowsCut, 110114, -3803},
    };
    for (const auto& [name, bytes, situation, code] : cases) {
        const std::string path = m_tree / (std::string(name) + ".hb31");
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        HbefaDataFile file(&m_cache);
        // Open() checks the header and the index, not the blocks behind them. Damage there shows
        // up at the first lookup that needs the block.
        ASSERT_EQ(file.Open(path), 0) << name;
        EXPECT_EQ(file.getEmissions(kCar, situation, 50, 0, 2, m_out), code) << name;
    }
}

TEST_F(HbefaFilesTest, ManagerCountryChain) {
    Write("a49.hb31", File(49, {49}, 1, false));
    Write("b41.hb31", File(41, {43}, 2, false));
    Write("c98.hb31", File(98, {99}, 3, false));
    Write("d99.hb31", File(99, {97}, 4, true, true));
    Write("e49.hb31", File(49, {49}, 5, true));
    HBEFAAccessManager manager(&m_cache);
    ASSERT_EQ(manager.initialize(m_tree.Root(), "3.1"), 0);
    EXPECT_EQ(manager.FileCount(), 5u);
    // vehicle, country, marker of the answering file
    const std::tuple<uint32_t, uint16_t, uint32_t> cases[] = {
        {kCar, 49, 1},   {kCar, 43, 2},   {kCar, 50, 3}, {kCar, 97, 4},
        {kLorry, 50, 4}, {kLorry, 49, 4}, {kVan, 49, 4}, {kVan, 43, 4},
    };
    // The file is found by its country list: 43 leads to b41.hb31, whose own country is 41.
    // Country 50 is in no list and falls back to c98.hb31, then to d99.hb31 if the vehicle is
    // missing there. The lorry in country 49 also ends at marker 4: a49.hb31 is the one file asked
    // for that country, and e49.hb31 is passed over although it has the lorry.
    for (const auto& [vehicle, country, marker] : cases) {
        ASSERT_EQ(manager.getEmissions(vehicle, 110111, 50, 0, 0, country, m_out), 0)
            << vehicle << " " << country;
        EXPECT_DOUBLE_EQ(Hc(m_out), (marker * 1000 + 50) / 1000.0) << vehicle << " " << country;
    }
    EXPECT_EQ(manager.getEmissions(kCar, 110111, 50, 0, 0, 49, m_out), 0);
    // A vehicle that no file knows gives the code of the plain file lookup, after the fallbacks
    // are used up.
    EXPECT_EQ(manager.getEmissions(123, 110111, 50, 0, 0, 49, m_out), -3808);
}

TEST_F(HbefaFilesTest, ManagerWithoutDefaults) {
    Write("a49.hb31", File(49, {49}, 1, false));
    HBEFAAccessManager manager(&m_cache);
    EXPECT_EQ(manager.initialize(m_tree.Root(), "3.0"), -3810);
    // A refused version leaves the manager unused, so the same object can be initialized again.
    ASSERT_EQ(manager.initialize(m_tree.Root(), "3.1"), 0);
    // Without a fallback file in the folder, an unlisted country is reported like an unknown
    // vehicle.
    EXPECT_EQ(manager.getEmissions(kCar, 110111, 50, 0, 0, 50, m_out), -3808);
    EXPECT_EQ(manager.getEmissions(kCar, 110111, 50, 0, 0, 49, m_out), 0);

    TempTree emptyFolder;
    HBEFAAccessManager none(&m_cache);
    EXPECT_EQ(none.initialize(emptyFolder.Root(), "3.1"), -3811);

    Hb31File broken = File(50, {50}, 1, false);
    broken.omitMetaKeys = {"dataOffset"};
    Write("z50.hb31", broken);
    HBEFAAccessManager failing(&m_cache);
    EXPECT_EQ(failing.initialize(m_tree.Root(), "3.1"), -3804);
    // One broken file fails the whole initialization, but a49.hb31, opened before it, stays
    // counted. The number of files therefore does not tell whether initialize() succeeded.
    EXPECT_EQ(failing.FileCount(), 1u);
    EXPECT_STREQ(HbefaErrorText(-3811), "No emission data found in map directory");
}

} // namespace
} // namespace emissions
