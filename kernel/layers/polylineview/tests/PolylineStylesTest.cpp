// The polyline view's kinds and the area styles its synchronizers keep in a real render
// configuration: loading, handing out, taking and writing back.

#include "kernel/layers/polylineview/PolylineStyles.h"

#include "kernel/rendering/configuration/CountryBackgroundConfigurations.h"
#include "kernel/rendering/configuration/RenderConfiguration.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace {

using namespace polylineview;

// Model names are matched without regard to case or surrounding blanks and tabs, but as a whole:
// "waters" and "WATER SEA" match no kind and return the fallback passed in.
TEST(PolylineKinds, ModelNamesDrawStylesAndDefaultStates) {
    struct Case {
        std::u16string name;
        PolylineKind kind;
    };
    const Case cases[] = {
        {u" water ", PolylineKind::Water},   {u"Water", PolylineKind::Water},
        {u"\tBorder", PolylineKind::Border}, {u"EmissionZone", PolylineKind::EmissionZone},
        {u"sea", PolylineKind::Sea},         {u"waters", PolylineKind::Rail},
        {u"", PolylineKind::Rail},           {u"WATER SEA", PolylineKind::Rail},
    };
    for (const Case& c : cases) {
        // A name of no kind keeps the previous kind (here RAIL).
        EXPECT_EQ(KindOfModelName(c.name, PolylineKind::Rail), c.kind)
            << std::string(c.name.begin(), c.name.end());
    }
    EXPECT_EQ(DefaultStateOf(PolylineKind::EmissionZone), 16);
    for (int k = 0; k <= 10; ++k) {
        const auto kind = static_cast<PolylineKind>(k);
        if (kind != PolylineKind::EmissionZone) {
            EXPECT_EQ(DefaultStateOf(kind), 19) << k;
        }
    }
    EXPECT_EQ(DrawStyleOf(PolylineKind::Woodland), dsBITMAP);
    EXPECT_EQ(DrawStyleOf(PolylineKind::Border), dsBORDER);
    EXPECT_EQ(DrawStyleOf(PolylineKind::Tunnel), dsTRANSPARENT);
    EXPECT_EQ(DrawStyleOf(PolylineKind::Rail), dsRAILWAY);
    EXPECT_EQ(DrawStyleOf(PolylineKind::EmissionZone), dsAREA);
    // There is no synchronizer for None, so a caller that may pass it has to expect null.
    EXPECT_EQ(MakeStyleSync(PolylineKind::None), nullptr);
}

// The limit of 0.5 is inclusive: an area is labelled at 0.5 and not at 0.6. Border, transparent
// and railway styles show no labels even at 0.1, while the unlisted style 7 is treated like an
// area.
TEST(PolylineKinds, LabelPriorityAndRankRanges) {
    struct Case {
        EDrawStyle style;
        double scale;
        bool labels;
    };
    const Case cases[] = {
        {dsAREA, 0.5, true},
        {dsAREA, 0.6, false},
        {dsBITMAP, 0.2, true},
        {dsBORDER, 0.1, false},
        {dsTRANSPARENT, 0.1, false},
        {dsRAILWAY, 0.1, false},
        {static_cast<EDrawStyle>(7), 0.5, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ShowsLabels(c.style, c.scale, 0.5), c.labels) << c.style << " " << c.scale;
    }
    EXPECT_EQ(RankRangeOfPriority(0).first, 10);
    EXPECT_EQ(RankRangeOfPriority(0).last, 80);
    EXPECT_EQ(RankRangeOfPriority(1).first, 517);
    EXPECT_EQ(RankRangeOfPriority(1).last, 549);
    // A priority without ranks gives an empty range, recognisable by last being below first.
    EXPECT_LT(RankRangeOfPriority(2).last, RankRangeOfPriority(2).first);
}

class AreaStyles : public ::testing::Test {
protected:
    // Country 49 is created here; the tests use it next to code 0, which they reach without
    // creating it, to check that a change arrives in more than one country.
    void SetUp() override {
        m_config = std::make_unique<CRenderConfiguration>();
        m_config->Backgrounds().Ensure(49, true);
    }
    PolygonConfigurationImpl& Country(int32_t code) {
        return m_config->Backgrounds().Get(code)->Impl();
    }
    // Gives a new synchronizer filled from the configuration, so calling it after an Apply reads
    // back what was written. The kind must not be None, for which MakeStyleSync returns null.
    std::unique_ptr<AreaStyleSync> Loaded(PolylineKind kind) {
        std::unique_ptr<AreaStyleSync> sync = MakeStyleSync(kind);
        sync->Load(*m_config);
        return sync;
    }
    std::unique_ptr<CRenderConfiguration> m_config;
};

// Both border indices are set to 0x123456, yet the single entry of type 70 reports 0x6060FF: its
// brush does not come from these colours.
TEST_F(AreaStyles, TheBorderStylesReadTheirOwnBrushWhateverTheConfigurationHolds) {
    Country(0).SetColor(0x123456, 34);
    Country(0).SetColor(0x123456, 35);
    const AreaPropertySet set = Loaded(PolylineKind::Border)->Get(false);
    ASSERT_EQ(set.entries.size(), 1U);
    EXPECT_EQ(set.entries[0].type, 70);
    EXPECT_EQ(set.entries[0].brushColor, 0x6060FFU);
}

TEST_F(AreaStyles, OtherHasTwentyFourEntriesAndAPutChangesOnlyTheFirstRunOfAType) {
    std::unique_ptr<AreaStyleSync> sync = Loaded(PolylineKind::Other);
    EXPECT_EQ(sync->EntryCount(), 24);
    const AreaPropertySet loaded = sync->Get(true);
    ASSERT_EQ(loaded.entries.size(), 24U);
    for (const uint8_t type : {52, 45, 22}) {
        EXPECT_EQ(std::count_if(loaded.entries.begin(), loaded.entries.end(),
                                [&](const AreaEntry& e) { return e.type == type; }),
                  2)
            << int{type};
    }

    const uint32_t before25 = Country(0).GetColor(25);
    AreaPropertySet put;
    put.colorsOnly = true;
    // The fields are type, pen colour and brush colour. Type 52 comes twice, so the order of the
    // list decides, and 0x444444 replaces 0x111111.
    put.entries = {{52, 0x010101, 0x111111},
                   {45, 0x020202, 0x222222},
                   {22, 0x030303, 0x333333},
                   {52, 0x040404, 0x444444}};
    sync->Put(put);
    ASSERT_TRUE(sync->IsDirty());
    sync->Apply(*m_config, true, 0.0);
    EXPECT_FALSE(sync->IsDirty());
    // The types 52, 45 and 22 land at the indices 15, 17 and 11 in both countries. Index 25 was
    // not addressed and must keep the colour read before the put.
    for (const int32_t code : {0, 49}) {
        PolygonConfigurationImpl& set = Country(code);
        EXPECT_EQ(set.GetColor(15), 0x444444U) << "the later entry of type 52 wins";
        EXPECT_EQ(set.GetFrameColor(15), 0x040404U);
        EXPECT_EQ(set.GetColor(17), 0x222222U);
        EXPECT_EQ(set.GetColor(11), 0x333333U);
        EXPECT_EQ(set.GetColor(25), before25);
    }
    const AreaPropertySet after = sync->Get(true);
    EXPECT_EQ(after.entries[9].brushColor, 0x444444U); // the run {15, 52}
}

// An entry's hatch style is stored one higher in the configuration: 4 becomes 5, and -1 for none
// becomes 0. A second synchronizer must turn 5 back into 4.
TEST_F(AreaStyles, HatchingAndAlphablendingRoundTripThroughTheConfiguration) {
    std::unique_ptr<AreaStyleSync> sync = Loaded(PolylineKind::Water);
    AreaPropertySet put;
    put.entries = {{60, 0x0000AA, 0x00BB00, 4, 0xCC0000, 0.25}};
    sync->Put(put);
    sync->Apply(*m_config, true, 0.0);
    for (const int index : {7, 32}) {
        EXPECT_EQ(Country(49).GetHatchStyle(index), 5) << index;
        EXPECT_EQ(Country(49).GetHatchColor(index), 0xCC0000U);
        EXPECT_TRUE(Country(49).IsVisible(index));
    }
    const AreaPropertySet read = Loaded(PolylineKind::Water)->Get(false);
    ASSERT_EQ(read.entries.size(), 1U);
    EXPECT_EQ(read.entries[0].brushColor, 0x00BB00U);
    EXPECT_EQ(read.entries[0].hatchStyle, 4);
    EXPECT_DOUBLE_EQ(read.entries[0].alphablending, 0.25);

    // A hatch style outside -1 ... 5 is taken as none; a suppressed view writes itself hidden.
    put.entries[0].hatchStyle = 9;
    sync->Put(put);
    // The return value tells whether the state changed, so repeating the same call gives false.
    EXPECT_TRUE(sync->SetSuppressed(true));
    EXPECT_FALSE(sync->SetSuppressed(true));
    sync->Apply(*m_config, true, 0.0);
    EXPECT_EQ(Country(0).GetHatchStyle(7), 0);
    EXPECT_FALSE(Country(0).IsVisible(7));
}

// The entry types skip 10: entry 8 has type 9, entry 9 has type 11 and entry 15 has type 17. A put
// with type 10 must still reach the band of type 11, the indices 17 to 19.
TEST_F(AreaStyles, HeightCodesTenAndElevenSelectTheSameBand) {
    std::unique_ptr<AreaStyleSync> sync = Loaded(PolylineKind::Height);
    EXPECT_EQ(sync->EntryCount(), 16);
    const AreaPropertySet bands = sync->Get(true);
    ASSERT_EQ(bands.entries.size(), 16U);
    EXPECT_EQ(bands.entries[8].type, 9);
    EXPECT_EQ(bands.entries[9].type, 11);
    EXPECT_EQ(bands.entries[15].type, 17);

    PolygonConfigurationImpl& heights = m_config->Heights().Impl();
    // The neighbours on both sides of the band are remembered to show that a put does not spill
    // over.
    const uint32_t before16 = heights.GetColor(16);
    const uint32_t before20 = heights.GetColor(20);
    for (const uint8_t code : {10, 11}) {
        AreaPropertySet put;
        put.colorsOnly = true;
        // The colour depends on the code, 0x500A for 10 and 0x500B for 11, so the second pass
        // cannot succeed on values left by the first. The types 0 and 18 bring 0x999999, which
        // must not show up at 16 or 20.
        put.entries = {{code, 0, 0x5000U + code}, {0, 0, 0x999999}, {18, 0, 0x999999}};
        sync->Put(put);
        sync->Apply(*m_config, true, 0.0);
        for (const int index : {17, 18, 19}) {
            EXPECT_EQ(heights.GetColor(index), 0x5000U + code) << int{code} << " " << index;
        }
        EXPECT_EQ(heights.GetColor(16), before16);
        EXPECT_EQ(heights.GetColor(20), before20);
    }
}

TEST_F(AreaStyles, BridgesAndTunnelsKeepTheirLimitAndColour) {
    // Both values are set before the synchronizers load, because Load is where they pick them up.
    m_config->SetBridgeDisplayLimit(0.8);
    m_config->SetTunnelColor(0x00FF00);
    std::unique_ptr<AreaStyleSync> bridge = Loaded(PolylineKind::Bridge);
    std::unique_ptr<AreaStyleSync> tunnel = Loaded(PolylineKind::Tunnel);
    ASSERT_EQ(tunnel->Get(false).entries.size(), 1U);
    EXPECT_EQ(tunnel->Get(false).entries[0].type, 66);
    EXPECT_EQ(tunnel->Get(false).entries[0].penColor, 0x00FF00U);
    EXPECT_EQ(bridge->Get(false).entries[0].type, 67);

    bridge->Put(AreaPropertySet{true, {{67, 1, 0xABCDEF}}});
    // Applying as not visible writes a display limit of 0, while the colour is written as usual.
    // The synchronizer still remembers 0.8 from its load.
    bridge->Apply(*m_config, false, 0.0);
    EXPECT_EQ(m_config->GetBridgeDisplayLimit(), 0.0);
    EXPECT_EQ(m_config->GetBridgeColor(), 0xABCDEFU);
    // The previous Apply cleared the dirty state; without this call the next one would write
    // nothing and the limit would stay 0.
    bridge->MarkDirty();
    bridge->Apply(*m_config, true, 0.0);
    EXPECT_EQ(m_config->GetBridgeDisplayLimit(), 0.8);
    // Not dirty: nothing is written.
    m_config->SetBridgeDisplayLimit(0.1);
    // The synchronizer still holds 0.8, so the 0.1 set from outside survives only if this Apply
    // writes nothing.
    bridge->Apply(*m_config, true, 0.0);
    EXPECT_EQ(m_config->GetBridgeDisplayLimit(), 0.1);
}

TEST_F(AreaStyles, LabelLimitsAndBorderWidthsInEveryCountry) {
    // At 0.4, within the limit of 0.5, the water indices get a name threshold of 10000000; at 0.6
    // it drops to 0.
    ApplyLabelLimits(*m_config, PolylineKind::Water, 0.4, 0.5);
    EXPECT_EQ(Country(49).GetNameThreshold(32), 10000000.0);
    ApplyLabelLimits(*m_config, PolylineKind::Water, 0.6, 0.5);
    EXPECT_EQ(Country(0).GetNameThreshold(7), 0.0);
    Country(0).SetNameThreshold(3.0, 34);
    // Borders carry no labels, so the threshold of 3.0 set beforehand has to stay even at a scale
    // within the limit.
    ApplyLabelLimits(*m_config, PolylineKind::Border, 0.1, 0.5);
    EXPECT_EQ(Country(0).GetNameThreshold(34), 3.0);

    for (const int32_t code : {0, 49}) {
        // The two border indices get different region counts, three and two, to show which count
        // limits the writing.
        Country(code).SetWidthRegionCount(34, 3);
        Country(code).SetWidthRegionCount(35, 2);
    }
    // A width of 9 gives 9 on the outer border and 6 on the inner one, in the first two regions of
    // both countries.
    ApplyBorderWidths(*m_config, 9);
    for (const int32_t code : {0, 49}) {
        const std::span<const int32_t> outer = Country(code).GetWidths(34);
        const std::span<const int32_t> inner = Country(code).GetWidths(35);
        ASSERT_EQ(outer.size(), 3U);
        ASSERT_EQ(inner.size(), 2U);
        EXPECT_EQ(outer[0], 9);
        EXPECT_EQ(outer[1], 9);
        EXPECT_EQ(outer[2], 0) << "only as many as the inner border has";
        EXPECT_EQ(inner[0], 6);
        EXPECT_EQ(inner[1], 6);
    }
}

} // namespace
