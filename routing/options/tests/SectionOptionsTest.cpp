// Section options and the section map: which set applies to a section, the speed model,
// removing and clearing, reading a section map list, the alternative range and the start of
// an alternative.

#include "testing/OptionsTestSupport.h"

#include "routing/base/RtgException.h"
#include "routing/options/OptionFields.h"
#include "routing/options/SectionOptions.h"

#include <gtest/gtest.h>

namespace {

using namespace optionstest;
using rtg::CSectionOptions;
using rtg::CSOMap;
using rtg::RtgException;

std::string Narrow(const ExtBSTR& text) {
    ExtBSTR copy(text);
    return copy.ToNarrow();
}

// A section options list that sets only the section (and, optionally, road-editor options).
Var SectionList(int16_t section) {
    return OptionList({{rtg::eoSection, I2(section)}});
}

// Find takes the section, then whether to create it, then whether to be quiet. Section 0 and
// negative numbers mean the defaults. A missing section is created, answered quietly with the
// defaults, or refused by an exception.
TEST(CSOMap, FindGivesDefaultsOrOwnSetOrFails) {
    // The map reports changes through a flag it does not own, so the flag has to outlive the map.
    bool modified = false;
    CSOMap map(&modified);
    EXPECT_EQ(&map.Find(0), &map.Defaults());
    EXPECT_EQ(&map.Find(-3), &map.Defaults());
    EXPECT_EQ(&map.Find(2, false, true), &map.Defaults());
    try {
        map.Find(2);
        FAIL() << "a missing section without create and quiet is refused";
    } catch (const RtgException& failure) {
        EXPECT_EQ(failure.Code(), 1);
        EXPECT_EQ(Narrow(failure.Message()), "No Options set for this section.");
        EXPECT_EQ(Narrow(failure.Location()), "Find");
    }
    EXPECT_FALSE(modified);

    // The defaults are changed first so that the new set shows where it came from: it holds 99, a
    // copy of the current defaults, not the built-in 74.
    map.Find(0).TimeFactor = 99;
    CSectionOptions& created = map.Find(2, true);
    EXPECT_TRUE(modified);
    EXPECT_EQ(created.Section, 2);
    EXPECT_EQ(created.TimeFactor, 99);
    modified = false;
    // An existing set is returned as it is, even with create set, and the map does not count as
    // modified.
    EXPECT_EQ(&map.Find(2, true), &created);
    EXPECT_FALSE(modified);
}

TEST(CSectionOptions, DefaultProfileIsDerivedFromTheClassSpeeds) {
    // The first index is the class, the second runs from the fast end to the slow one. A row falls
    // evenly and is rounded to the nearest number: 117 to 73 is 44 in seven steps, so the second
    // entry is 110.7, kept as 111.
    const uint8_t expected[8][8] = {
        {117, 111, 104, 98, 92, 86, 79, 73}, {104, 94, 83, 73, 63, 53, 42, 32},
        {78, 70, 62, 54, 46, 38, 30, 22},    {58, 53, 47, 42, 36, 31, 25, 20},
        {52, 47, 41, 36, 31, 26, 20, 15},    {35, 32, 28, 25, 21, 18, 14, 11},
        {10, 10, 10, 10, 10, 10, 10, 10},    {5, 5, 5, 5, 5, 5, 5, 5},
    };
    CSectionOptions options;
    EXPECT_EQ(options.SpeedProfile.m_VMax, 255);
    for (int nc = 0; nc < 8; ++nc) {
        for (int sc = 0; sc < 8; ++sc) {
            EXPECT_EQ(options.GetSpeed(nc, sc), expected[nc][sc]) << nc << "/" << sc;
        }
    }
    EXPECT_EQ(options.GetSpeed(7, 3), 5);
    // Assigning the limit rewrites no stored speed; GetSpeed applies it on reading, so 117 becomes
    // 100. With 255, the highest value of a byte, nothing was cut.
    options.SpeedProfile.m_VMax = 100;
    EXPECT_EQ(options.GetSpeed(0, 0), 100);
    // A copy holds the speeds as GetSpeed reports them.
    const CSectionOptions copy(options);
    EXPECT_EQ(copy.SpeedProfile.m_Speeds[0][0], 100);
}

// Class 0's fast speed weighs its class speeds by 1.1 in all: 255 and 255 sum to 280, which
// stays at the fastest speed a byte holds.
TEST(CSectionOptions, DerivationKeepsAFastSumAtTheFastestSpeed) {
    CSectionOptions options;
    options.Speed[0] = 255;
    options.Speed[1] = 255;
    EXPECT_TRUE(options.DeriveSpeedProfile());
    // The fast end stops at 255 and the slow end is still 73, so a step is (255 - 73) / 7 = 26.
    const uint8_t row[8] = {255, 229, 203, 177, 151, 125, 99, 73};
    for (int sc = 0; sc < 8; ++sc) {
        EXPECT_EQ(options.GetSpeed(0, sc), row[sc]) << sc;
    }
}

TEST(SpeedProfileTable, RowRunsFromFastToSlow) {
    struct Case {
        uint8_t fast, slow;
        uint8_t row[8];
    };
    // The second case has a slow speed above the fast one, which is allowed, and shows the
    // rounding. The exact values grow by 1/7: index 3 is 10.43 and stays 10, index 4 is 10.57 and
    // becomes 11.
    const Case cases[] = {
        {100, 30, {100, 90, 80, 70, 60, 50, 40, 30}},
        {10, 11, {10, 10, 10, 10, 11, 11, 11, 11}},
    };
    for (const Case& c : cases) {
        rtg::SpeedProfileTable table;
        table.FillRow(3, c.fast, c.slow);
        for (int i = 0; i < 8; ++i) {
            EXPECT_EQ(table.m_Speeds[3][static_cast<size_t>(i)], c.row[i]) << int(c.fast) << i;
        }
    }
}

TEST(CSOMap, RemoveAndClear) {
    bool modified = false;
    CSOMap map(&modified);
    try {
        // The defaults cannot be removed, because sections are copied from them and lookups rely
        // on them.
        map.Remove(0);
        FAIL();
    } catch (const RtgException& failure) {
        EXPECT_EQ(failure.Code(), E_INVALIDARG);
        EXPECT_EQ(Narrow(failure.Message()), "Bad section");
    }
    // Removing a section that is not there is no error and no change.
    map.Remove(7);
    EXPECT_FALSE(modified);
    map.Find(7, true);
    modified = false;
    map.Remove(7);
    EXPECT_TRUE(modified);
    EXPECT_FALSE(map.HasOwnOptions(7));

    map.Find(0).TimeFactor = 5;
    map.Find(3, true);
    // Clear(true) has to reset this mark along with the sections and give the defaults their
    // built-in values again: TimeFactor goes from 5 back to 74.
    map.HasSpeedProfileSections = true;
    modified = false;
    map.Clear(true);
    EXPECT_TRUE(modified);
    EXPECT_TRUE(map.Sections().empty());
    EXPECT_EQ(map.Defaults().TimeFactor, 74);
    EXPECT_FALSE(map.HasSpeedProfileSections);
}

TEST(CSOMap, SetToReadsASectionMapList) {
    CSOMap map;
    uint8_t maxAlt = 9;
    {
        // Sections 1 and 2 only: entered, then refused for the missing defaults.
        Var s1 = SectionList(1);
        Var s2 = SectionList(2);
        Var list = VariantVector({s1.Get(), s2.Get()}, 1);
        try {
            // Sets enter the map as they are read, and the missing defaults are noticed only at
            // the end. After this exception the map holds sections 1 and 2, so a caller must not
            // take a failed SetTo for an unchanged map.
            map.SetTo(list.Get(), maxAlt);
            FAIL();
        } catch (const RtgException& failure) {
            EXPECT_EQ(failure.Code(), E_INVALIDARG);
            EXPECT_EQ(Narrow(failure.Message()), "No default-options");
            EXPECT_EQ(Narrow(failure.Location()), "SetTo");
        }
        EXPECT_TRUE(map.HasOwnOptions(1));
        EXPECT_TRUE(map.HasOwnOptions(2));
    }
    {
        // Two sets for section 3: the first stays. Section -1 is stored and never found.
        Var defaults = OptionList({{rtg::eoSection, I2(0)}, {rtg::eoTimeFactor, I2(60)}});
        Var first = OptionList({{rtg::eoSection, I2(3)}, {rtg::eoAltroutes, UI2(3)}});
        Var second = OptionList({{rtg::eoSection, I2(3)}, {rtg::eoAltroutes, UI2(4)}});
        Var negative = OptionList({{rtg::eoSection, I2(-1)}, {rtg::eoTimeFactor, I2(11)}});
        Var list = VariantVector({defaults.Get(), first.Get(), second.Get(), negative.Get()});
        map.SetTo(list.Get(), maxAlt);
        EXPECT_EQ(map.Find(3).AltRoutes, 3);
        // The largest number of alternatives counts the discarded second set too: section 3 keeps
        // 3, yet maxAlt is 4. It began at 9, so SetTo can lower it as well.
        EXPECT_EQ(maxAlt, 4);
        EXPECT_EQ(map.Defaults().TimeFactor, 60);
        // A new list replaces the old sections; section 1 from the failed call is gone.
        EXPECT_FALSE(map.HasOwnOptions(1));
        // The set is in the map under -1, but Find sends negative sections to the defaults and so
        // gives 60, not 11.
        EXPECT_EQ(map.Sections().count(-1), 1U);
        EXPECT_EQ(map.Find(-1).TimeFactor, 60);
    }
}

TEST(CSOMap, SetToNamesTheFailingElementByItsIndex) {
    CSOMap map;
    uint8_t maxAlt = 0;
    // Thirteen attributes are more than the options accept, which makes the third list element
    // fail after two good ones.
    std::vector<VARIANT> thirteen(13, I4(1));
    Var attributes = VariantVector(thirteen);
    Var defaults = SectionList(0);
    Var second = SectionList(2);
    Var bad = OptionList({{rtg::eoSection, I2(3)}, {rtg::eoREAttributeOptions, attributes.Get()}});
    Var list = VariantVector({defaults.Get(), second.Get(), bad.Get()}, 1);
    try {
        map.SetTo(list.Get(), maxAlt);
        FAIL();
    } catch (const RtgException& failure) {
        EXPECT_EQ(failure.Code(), E_INVALIDARG);
        EXPECT_EQ(Narrow(failure.Message()), "Options of the Section 3 couldn't be set.");
        // Only the start of the location is compared: rfind from position 0 is a prefix test, and
        // the text may go on with the inner method's name.
        EXPECT_EQ(Narrow(failure.Location()).rfind("SetTo/GetSingleOptionsForSection", 0), 0U)
            << Narrow(failure.Location());
    }
    EXPECT_TRUE(map.HasOwnOptions(2));
}

TEST(CSOMap, SectionWithoutCostFactorsMarksTheMap) {
    CSOMap map;
    uint8_t maxAlt = 0;
    std::vector<VARIANT> factors(32, I2(10));
    // One zero among the 32 factors is enough to mark the map, and it counts in the defaults too.
    factors[16] = I2(0);
    Var table = VariantVector(factors, 1);
    Var defaults = OptionList({{rtg::eoSection, I2(0)}, {rtg::eoSpeedFactor, table.Get()}});
    Var list = VariantVector({defaults.Get()});
    map.SetTo(list.Get(), maxAlt);
    EXPECT_TRUE(map.HasSpeedProfileSections);
}

TEST(GeneralOptions, AlternativeRange) {
    struct Case {
        int32_t next, largest, amount;
        int32_t first, last;
        const char* failure;
    };
    // The range starts at the alternative to continue with and covers the wanted amount, cut at
    // the largest: 2 with an amount of 5 would reach 6 and ends at 4. In the last case 5 is also
    // above the largest, 4, yet the message is the one about the maximum, so that check must come
    // first.
    const Case cases[] = {
        {0, 0, 1, 0, 0, nullptr},
        {2, 4, 5, 2, 4, nullptr},
        {3, 2, 1, 0, 0, "There are no corresponding Options."},
        {5, 4, 1, 0, 0, "The maximum of alternative routes is reached."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.next);
        rtg::GeneralOptions general;
        general.AltRouteToContinue = c.next;
        general.MaxAltRoutes = static_cast<uint8_t>(c.largest);
        general.AmountRoutesToCalcImmediately = static_cast<uint8_t>(c.amount);
        // The -9 lies outside the expected results, so a bound that was not written would be
        // noticed.
        int32_t first = -9;
        int32_t last = -9;
        if (c.failure == nullptr) {
            general.GetAlternativeRange(first, last);
            EXPECT_EQ(first, c.first);
            EXPECT_EQ(last, c.last);
        } else {
            try {
                general.GetAlternativeRange(first, last);
                FAIL();
            } catch (const RtgException& failure) {
                EXPECT_EQ(failure.Code(), E_FAIL);
                EXPECT_EQ(Narrow(failure.Message()), c.failure);
            }
        }
    }
}

TEST(CRouteOptions, StartOfAnAlternativeFromTheArrival) {
    ComPtr<TestRoute> route = TestRoute::Create();
    route->m_General.IsTimeStartTime = false;
    route->m_General.StartDateTime = 40000.5;
    // With IsTimeStartTime off, StartDateTime is the arrival, and the start is found by going back
    // the travel time. 43200 seconds are half a day: 40000.5 - 0.5 = 40000.0. With the flag on,
    // the date is returned unchanged and the travel time plays no part.
    route->SetTravelTime(1, 43200);
    EXPECT_DOUBLE_EQ(route->GetStartDateForSection(1), 40000.0);
    route->m_General.IsTimeStartTime = true;
    EXPECT_DOUBLE_EQ(route->GetStartDateForSection(1), 40000.5);
}

} // namespace
