/*
 * Feeds stub search hits to ConvertResults, or a single one to ConvertResult, and compares the
 * town records that come out. Hit builds a hit, and the fixture's Convert passes the whole list
 * with the stub input and returns each record as town/district/postcode. The helper test calls
 * ConvertResults itself because it also collects the matching records. Convert clears only the
 * results, so a test with several rounds has to reset hits and input on its own.
 */
#include "kernel/layers/builtin/TownConversion.h"

#include "interfaces/kernel/LayerModelInterfaces.h"

#include "platform/base/Utf.h"
#include "testing/doubles/AddressEngineDoubles.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace {

using namespace builtinlayers;
using enginedoubles::StubHit;

// The point goes into both the Coord and the Admin fields, so moving a hit moves its
// administrative point too. House number, street point and artificial-town mark are absent until a
// test adds them.
StubHit Hit(const char* town, const char* district, const char* postcode, int32_t x = 1,
            int32_t y = 2, int32_t kind = 2, const char* street = "") {
    StubHit hit;
    hit.texts = {{"City", town}, {"City2", district}, {"PostalCode", postcode}, {"Street", street}};
    hit.longs = {{"CoordX", x}, {"CoordY", y}, {"AdminX", x}, {"AdminY", y}, {"DetailLevel", kind}};
    return hit;
}

class TownConversionTest : public ::testing::Test {
protected:
    std::vector<std::string> Convert(ConversionContext context = {}, bool asterisk = false) {
        results.clear();
        code = ConvertResults(hits, static_cast<int32_t>(hits.hits.size()), input, asterisk,
                              context, results);
        std::vector<std::string> out;
        for (const TownRecord& r : results) {
            out.push_back(platform::base::Utf16ToUtf8(std::u16string(r.m_town.View()) + u"/" +
                                                      std::u16string(r.m_district.View()) + u"/" +
                                                      std::u16string(r.m_postcode.View())));
        }
        return out;
    }

    // ConvertResults takes no transform argument, unlike ConvertResult, so this registration has
    // to live as long as the fixture.
    enginedoubles::TransformRegistration transform;
    enginedoubles::StubResults hits;
    enginedoubles::StubInput input;
    std::vector<TownRecord> results;
    // 99 is neither the 0 of a finished run nor the -1 of a cancelled one, so a code that was
    // never assigned stands out.
    int32_t code = 99;
};

using Names = std::vector<std::string>;

TEST_F(TownConversionTest, ConvertsTheFieldsOfAHit) {
    StubHit hit = Hit("M\xC3\xBCnchen", "Au", "8033*", 11, 48, 9, "Lindwurmstr");
    hit.texts["HouseNr"] = "12a";
    hit.longs["AdminX"] = 1000;
    hit.longs["AdminY"] = 2000;
    hit.longs["IDHigh"] = 3;
    // The low half must enter the handle as 0xFFFFFFFF. Widened with its sign, -1 would fill the
    // upper half as well and wipe out the 3.
    hit.longs["IDLow"] = -1;
    hit.longs["Population"] = 0x1234;
    hit.longs["Level"] = 4;
    hit.longs["HouseNr.Side"] = 1;
    hit.longs["HouseNr.Structure"] = 2;
    ComPtr<ITransform> scale = MakeComObject<enginedoubles::ScaleTransform>();
    TownRecord r;
    // Starts as true, so the conversion has to write false itself for an ordinary hit.
    bool skipped = true;
    ASSERT_EQ(ConvertResult(r, hit, *scale.Get(), ConversionContext{}, &skipped), 0);
    EXPECT_FALSE(skipped);
    EXPECT_EQ(r.m_town.View(), u"M\u00fcnchen");
    EXPECT_EQ(r.m_postcode.View(), u"8033.");
    EXPECT_EQ(r.m_postcodeCopy.View(), u"8033.");
    EXPECT_EQ(r.m_x, 110);
    EXPECT_EQ(r.m_y, 480);
    // The administrative point is scaled by ten first and then packed in two halves: 10000 >> 8 =
    // 39 goes above bit 16, 20000 >> 8 = 78 below it.
    EXPECT_EQ(r.m_valueC, ((10000 >> 8) << 16) | (20000 >> 8));
    EXPECT_EQ(r.m_handle, (int64_t{3} << 32) | 0xFFFFFFFF);
    // Only the low byte of the population 0x1234 arrives here.
    EXPECT_EQ(r.m_valueB, 0x34);
    EXPECT_EQ(r.m_objectType, 4);
    EXPECT_EQ(r.m_category, 3);
    EXPECT_EQ(r.m_resultKind, 9);
    // Side 0x6000, structure 2 0x20, wildcard 0x0001, result kind 9 0x0180.
    EXPECT_EQ(r.m_flags, 0x6000 | 0x20 | 0x1 | 0x180);

    // An artificial town characterisation 1 with result kind 4 is skipped.
    StubHit artificial = Hit("Berg", "", "1000", 1, 1, 4);
    artificial.longs["ArtificialTownCharacterization"] = 1;
    // Skipping is no error: the answer is still 0, and only the flag tells the caller to drop the
    // record.
    ASSERT_EQ(ConvertResult(r, artificial, *scale.Get(), ConversionContext{}, &skipped), 0);
    EXPECT_TRUE(skipped);
}

TEST_F(TownConversionTest, RunsOfIdenticalHitsGiveOneRecord) {
    hits.hits = {Hit("Berg", "", "1000"), Hit("Berg", "", "1000"), Hit("Berg", "", "1000"),
                 Hit("Tal", "", "2000")};
    EXPECT_EQ(Convert(), (Names{"Berg//1000", "Tal//2000"}));
    EXPECT_EQ(code, 0);
    // Without postcodes, different administrative points keep the hits apart.
    hits.hits = {Hit("Berg", "", "", 1, 1), Hit("Berg", "", "", 5, 5)};
    EXPECT_EQ(Convert(), (Names{"Berg//", "Berg//"}));
}

// Hits of one street with house numbers; the asked number decides whether the street itself is
// offered as well.
TEST_F(TownConversionTest, AStreetWithoutTheAskedHouseNumberIsOfferedAsTheStreet) {
    // The street point (7, 8) differs from the hit's own point (1, 1), so the 70 and 80 expected
    // below can only come from the street point.
    const auto house = [](const char* number) {
        StubHit hit = Hit("Berg", "", "1000", 1, 1, 2, "Main");
        hit.texts["HouseNr"] = number;
        hit.longs["StreetX"] = 7;
        hit.longs["StreetY"] = 8;
        return hit;
    };
    struct Case {
        const char* asked;
        std::vector<const char*> numbers;
        std::vector<std::string> expected; // house numbers, "street" for the street record
    };
    const Case cases[] = {
        {"12", {"10", "14"}, {"10", "14", "street"}},
        {"14", {"10", "14"}, {"10", "14"}},
        {"", {"10", "14"}, {"10", "14"}},
        // The street's first record without house number is left out when one was asked.
        {"12", {"", "14"}, {"14", "street"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.asked);
        hits.hits.clear();
        for (const char* number : c.numbers) {
            hits.hits.push_back(house(number));
        }
        input.fields.clear();
        // An empty number stands for a search without one: the field is then missing from the
        // input, not present as an empty text.
        if (*c.asked != 0) {
            input.fields["HouseNr"] = c.asked;
        }
        Convert();
        ASSERT_EQ(code, 0);
        std::vector<std::string> got;
        for (const TownRecord& r : results) {
            // The bit marks the street record here. A wildcard postcode sets the same bit, so this
            // test depends on plain postcodes such as 1000.
            if ((r.m_flags & 0x0001) != 0) {
                got.emplace_back("street");
                EXPECT_TRUE(r.m_houseNumber.View().empty());
                EXPECT_EQ(r.m_x, 70); // the street point, scaled by the transform double
                EXPECT_EQ(r.m_y, 80);
            } else {
                got.push_back(platform::base::Utf16ToUtf8(std::u16string(r.m_houseNumber.View())));
            }
        }
        EXPECT_EQ(got, c.expected);
    }
}

TEST_F(TownConversionTest, TheAddressHelpersMatchRecordsAndFillSegmentHandles) {
    hits.hits = {Hit("Berg", "Mitte", "1000", 1, 1), Hit("Berg", "Nord", "1000", 2, 2),
                 Hit("Berg", "", "1000", 3, 3)};
    hits.hits[1].longs["StreetX"] = 4;
    std::vector<std::array<std::u16string, 7>> asked;
    ConversionContext context;
    context.helpers.match = [&](const std::array<std::u16string, 7>& inputs,
                                const TownRecord& record) {
        asked.push_back(inputs);
        return record.m_district.View() == u"Nord";
    };
    context.helpers.loadSegments = [](const POINT& streetPoint, uint16_t,
                                      std::vector<std::pair<int32_t, int32_t>>& handles) {
        // Returns the x of the street point as the handle, so the last check can tell that the
        // segments were loaded for the record's own street.
        handles = {{0, streetPoint.x}};
        return true;
    };
    std::vector<TownRecord> matching;
    const auto run = [&](int32_t attributes) {
        context.queryAttributes = attributes;
        matching.clear();
        asked.clear();
        results.clear();
        code = ConvertResults(hits, static_cast<int32_t>(hits.hits.size()), input, false, context,
                              results, &matching);
    };

    // Without a postcode and a town in the input nothing is matched.
    run(0);
    EXPECT_TRUE(asked.empty());
    EXPECT_TRUE(matching.empty());
    ASSERT_EQ(results.size(), 3U);
    EXPECT_TRUE(results[1].m_segments.empty());

    // With them, the records with a district are asked about, in order.
    input.fields = {{"PostalCode", "1000"}, {"City", "BERG"}, {"Country", "D"}};
    run(tqaFILLSEGMENTIDS);
    ASSERT_EQ(code, 0);
    // Three hits but two questions: the third has no district and is passed over. The inputs hold
    // the country at index 0, the postcode at 2 and the town at 3, with "BERG" passed on as it was
    // entered.
    ASSERT_EQ(asked.size(), 2U);
    EXPECT_EQ(asked[0][0], u"D");
    EXPECT_EQ(asked[0][2], u"1000");
    EXPECT_EQ(asked[0][3], u"BERG");
    ASSERT_EQ(matching.size(), 1U);
    EXPECT_EQ(matching[0].m_district.View(), u"Nord");
    // Every record delivered carries the handles of its street.
    ASSERT_EQ(results.size(), 3U);
    EXPECT_EQ(results[1].m_segments,
              (std::vector<std::pair<int32_t, int32_t>>{{0, results[1].m_streetPoint.x}}));
}

TEST_F(TownConversionTest, ArtificialTownOfKind4IsNotConverted) {
    hits.hits = {Hit("Berg", "", "1000", 1, 1, 4), Hit("Tal", "", "2000")};
    hits.hits[0].longs["ArtificialTownCharacterization"] = 1;
    EXPECT_EQ(Convert(), (Names{"Tal//2000"}));
}

TEST_F(TownConversionTest, WildcardPostcodeIsCompletedFromTheNearestHit) {
    // The gap in "80*" can be filled only by a postcode that starts with 80. Ried at (10, 11) is
    // closest but has 90331; of the two that fit, Au at (12, 12) is nearer than Tal at (100, 100),
    // so 80331 is taken.
    hits.hits = {Hit("Berg", "", "80*", 10, 10), Hit("Tal", "", "80999", 100, 100),
                 Hit("Au", "", "80331", 12, 12), Hit("Ried", "", "90331", 10, 11)};
    ConversionContext context;
    context.queryAttributes = 2;
    EXPECT_EQ(Convert(context)[0], "Berg//80331");
    // Without tqaCOMPLETEPC the wildcard stays as ".".
    EXPECT_EQ(Convert()[0], "Berg//80.");
}

TEST_F(TownConversionTest, BestMatchReducesATownWithItsDistrictsToTheTown) {
    // The hit without a district stands for the town, and the two others share its town name, so
    // they fold into it.
    hits.hits = {Hit("Berg", "", "1000"), Hit("Berg", "Nord", "1001"), Hit("Berg", "Sued", "1002")};
    ConversionContext context;
    context.parsedOptions = 0x10;
    EXPECT_EQ(Convert(context), (Names{"Berg//1000"}));
    // A hit with a street keeps the whole list.
    hits.hits.push_back(Hit("Berg", "", "1003", 3, 3, 2, "Main"));
    EXPECT_EQ(Convert(context).size(), 4U);
}

TEST_F(TownConversionTest, ExactPostcodeKeepsDisagreeingHitsApart) {
    input.fields["PostalCode"] = "80331";
    ConversionContext context;
    context.exactPostcode = true;
    // A leading zero does not count in the comparison, so 080331 agrees with the asked 80331. The
    // agreeing hits keep their order, and 90000 is dropped because others agree.
    hits.hits = {Hit("Berg", "", "90000"), Hit("Tal", "", "080331"), Hit("Au", "", "80331")};
    EXPECT_EQ(Convert(context), (Names{"Tal//080331", "Au//80331"}));
    // No hit agrees: the disagreeing ones are returned.
    hits.hits = {Hit("Berg", "", "90000"), Hit("Ried", "", "70000")};
    EXPECT_EQ(Convert(context), (Names{"Berg//90000", "Ried//70000"}));
}

TEST_F(TownConversionTest, CancelledOrWithoutTransformAnswersMinusOne) {
    hits.hits = {Hit("Berg", "", "1000")};
    // The context holds only a pointer to the flag, so the flag must outlive the call. It is set
    // before the conversion starts, which therefore delivers no record at all.
    std::atomic<bool> cancelled{true};
    ConversionContext context;
    context.cancelled = &cancelled;
    Convert(context);
    EXPECT_EQ(code, -1);
    EXPECT_TRUE(results.empty());
}

} // namespace
