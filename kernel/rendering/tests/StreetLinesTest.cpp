#include "kernel/rendering/renderer/StreetLines.h"

#include "kernel/rendering/configuration/RenderConfiguration.h"
#include "kernel/rendering/engines/GraphicEngineManager.h"
#include "kernel/rendering/tests/IniText.h"
#include "testing/PlainRenderConfiguration.h"

#include <gtest/gtest.h>

namespace {

TEST(StreetLines, InnerWidthLosesTheDeltaOfItsSide) {
    struct Case {
        int32_t width;
        int32_t inner;
    };
    // Switch 20, lower delta 2, upper delta 6.
    for (const Case& c : {Case{10, 8}, Case{19, 17}, Case{20, 14}, Case{2, 0}, Case{1, 0}}) {
        EXPECT_EQ(InnerLineWidth(c.width, 20, 2, 6), c.inner) << c.width;
    }
    EXPECT_EQ(InnerLineWidth(6, 5, 2, 6), 0); // the upper delta eats the whole width
}

class StreetLinesDrawing : public ::testing::Test {
protected:
    static constexpr uint32_t kWhite = 0xFFFFFF;
    static constexpr uint32_t kFrame =
        0x802080; // symmetric: the engine stores the bytes of a colour reversed
    static constexpr uint32_t kInner = 0x40F040;
    static constexpr int32_t kStreet = 2;
    static constexpr int32_t kHidden = 4;

    void SetUp() override {
        config = MakePlainConfiguration(1.0, 400, 300);
        ASSERT_NE(config, nullptr);
        for (int32_t region = 0; region < config->GetWidthRegionCount(); ++region) {
            config->SetStreetWidth(kStreet, region, 10);
            config->SetStreetWidth(kHidden, region, 0);
        }
        config->SetViewport(false, {0, 0, 800, 600}, 1.0);
        ASSERT_EQ(config->GetCurrentStreetWidth(kStreet), 10);
        for (int32_t roadClass : {kStreet, kHidden}) {
            config->SetStreetFrameColor(roadClass, kFrame);
            config->SetStreetInnerColor(roadClass, kInner);
        }
        ge = config->GetGraphicEngineManager();
        ge->SetPenColour(kWhite);
        ge->FillRect({0, 0}, {800, 600});
    }
    uint32_t Pixel(int32_t x, int32_t y) const {
        uint32_t value = 0;
        ge->Table().GetPixel({x, y}, &value, ge->ActiveEngine());
        return value & 0xFFFFFF;
    }
    void DrawBoth(const std::vector<StreetLinePixels>& lines, bool smooth = true) {
        DrawStreetCasings(*config, lines, smooth);
        DrawStreetInnerLines(*config, lines, smooth);
    }
    // Whether column x shows the frame colour in rows [from, to].
    bool FrameIn(int32_t x, int32_t from, int32_t to) const {
        for (int32_t y = from; y <= to; ++y) {
            if (Pixel(x, y) == kFrame) {
                return true;
            }
        }
        return false;
    }

    std::unique_ptr<CRenderConfiguration> config;
    CGraphicEngineManager* ge = nullptr;
};

TEST_F(StreetLinesDrawing, CasingAtTheEdgesAndInnerColourAtTheCentre) {
    for (bool smooth : {true, false}) {
        SCOPED_TRACE(smooth);
        ge->SetPenColour(kWhite);
        ge->FillRect({0, 0}, {800, 600});
        DrawBoth({StreetLinePixels{kStreet, false, {{100, 300}, {400, 300}, {700, 300}}}}, smooth);
        EXPECT_EQ(Pixel(400, 300), kInner);
        EXPECT_EQ(Pixel(250, 301), kInner);
        EXPECT_TRUE(FrameIn(250, 293, 299)); // the edge above
        EXPECT_TRUE(FrameIn(250, 301, 307)); // and below
        EXPECT_EQ(Pixel(250, 290), kWhite);
        EXPECT_EQ(Pixel(250, 310), kWhite);
    }
}

TEST_F(StreetLinesDrawing, FirstStreetLiesOnTopAtACrossing) {
    // Inner lines run in reverse order: the first street's inner line is drawn last and covers
    // the crossing and the second street's casing beside it.
    constexpr int32_t kOther = 3;
    constexpr uint32_t kOtherInner = 0x10C010;
    for (int32_t region = 0; region < config->GetWidthRegionCount(); ++region) {
        config->SetStreetWidth(kOther, region, 10);
    }
    config->SetViewport(false, {0, 0, 800, 600}, 1.0);
    config->SetStreetFrameColor(kOther, kFrame);
    config->SetStreetInnerColor(kOther, kOtherInner);
    DrawBoth({StreetLinePixels{kStreet, false, {{100, 300}, {700, 300}}},
              StreetLinePixels{kOther, false, {{400, 100}, {400, 500}}}});
    EXPECT_EQ(Pixel(400, 300), kInner);
    EXPECT_EQ(Pixel(400, 250), kOtherInner);
    for (int32_t y = 297; y <= 303; ++y) {
        EXPECT_NE(Pixel(395, y), kFrame) << y;
    }
}

// A dash pattern dashes an inner line drawn segment by segment (a tunnel's, or any line without
// smoothing), each bit as long as the inner line is wide, and the pattern runs on across the
// line's segments (the point at 400). With smoothing a line that is no tunnel is one solid
// polyline, over a solid casing. A tunnel over smoothing shows its solid casing in the gaps.
TEST_F(StreetLinesDrawing, ADashPatternDashesAnInnerLineDrawnSegmentBySegment) {
    const int32_t u =
        InnerLineWidth(10, config->GetInnerLineWidthSwitch(), config->GetInnerLineLowerDelta(),
                       config->GetInnerLineUpperDelta());
    ASSERT_GE(u, kInnerLineMinWidth);
    // No tunnel band over the lines: the pixels show the inner line and the casing alone.
    config->SetLineStyleScaleB(0.5);
    struct Pattern {
        const char* name;
        CRenderConfiguration::LinePattern bits;
        int32_t dashAt; // in bits from the start of a period
        int32_t gapAt;
    };
    struct Case {
        bool smooth;
        bool tunnel;
        bool dashed;
    };
    for (const Case c :
         {Case{true, false, false}, Case{true, true, true}, Case{false, false, true}}) {
        for (const Pattern& p :
             {Pattern{"dash", {0xFFF, 16}, 6, 14}, Pattern{"dot", {0xF, 8}, 2, 6},
              Pattern{"dash-dot", {0xF0FFF, 24}, 18, 22}}) {
            SCOPED_TRACE(testing::Message()
                         << p.name << (c.smooth ? " smooth" : "") << (c.tunnel ? " tunnel" : ""));
            ge->SetPenColour(kWhite);
            ge->FillRect({0, 0}, {800, 600});
            config->SetStreetLinePattern(kStreet, p.bits);
            DrawBoth({StreetLinePixels{kStreet, c.tunnel, {{100, 300}, {400, 300}, {700, 300}}}},
                     c.smooth);
            for (int32_t period = 0; period < 2; ++period) {
                const int32_t start = 100 + period * p.bits.length * u;
                EXPECT_EQ(Pixel(start + p.dashAt * u, 300), kInner) << period;
                const uint32_t gap = Pixel(start + p.gapAt * u, 300);
                if (!c.dashed) {
                    EXPECT_EQ(gap, kInner) << period;
                } else if (c.smooth) {
                    EXPECT_EQ(gap, kFrame) << period; // the solid casing
                } else {
                    EXPECT_NE(gap, kInner) << period; // the casing is dashed too
                }
            }
        }
    }
    // Without a pattern the line is solid again.
    ge->SetPenColour(kWhite);
    ge->FillRect({0, 0}, {800, 600});
    config->SetStreetLinePattern(kStreet, {});
    DrawBoth({StreetLinePixels{kStreet, false, {{100, 300}, {700, 300}}}}, false);
    EXPECT_EQ(Pixel(100 + 14 * u, 300), kInner);
}

// Drawn segment by segment (without smoothing) a casing is dashed by its road class's pattern,
// and a ferry by the ferries' pattern; with smoothing the casing stays solid.
TEST_F(StreetLinesDrawing, CasingsWithoutSmoothingAndFerriesFollowTheirPattern) {
    for (int32_t region = 0; region < config->GetWidthRegionCount(); ++region) {
        config->SetStreetWidth(kFerryRoadClass, region, 10);
    }
    config->SetViewport(false, {0, 0, 800, 600}, 1.0);
    config->SetStreetFrameColor(kFerryRoadClass, kFrame);
    const CRenderConfiguration::LinePattern dash{0xFF, 16}; // 8 pen widths on, 8 off
    config->SetStreetLinePattern(kStreet, dash);
    config->SetStreetLinePattern(kFerryRoadClass, dash);
    struct Case {
        int32_t roadClass;
        bool smooth;
        bool gaps;
    };
    for (const Case& c : {Case{kStreet, false, true}, Case{kStreet, true, false},
                          Case{kFerryRoadClass, true, true}}) {
        SCOPED_TRACE(c.roadClass * 10 + (c.smooth ? 1 : 0));
        ge->SetPenColour(kWhite);
        ge->FillRect({0, 0}, {800, 600});
        DrawStreetCasings(*config,
                          std::vector<StreetLinePixels>{
                              StreetLinePixels{c.roadClass, false, {{100, 300}, {700, 300}}}},
                          c.smooth);
        // Bit 4 of the first period is drawn, bit 12 is a gap (10 pixels a bit).
        EXPECT_EQ(Pixel(100 + 4 * 10 + 5, 300), kFrame);
        EXPECT_EQ(Pixel(100 + 12 * 10 + 5, 300), c.gaps ? kWhite : kFrame);
    }
}

TEST_F(StreetLinesDrawing, RoadClassOfWidthZeroDrawsNothing) {
    DrawBoth({StreetLinePixels{kHidden, false, {{100, 300}, {700, 300}}}});
    for (int32_t y = 290; y <= 310; ++y) {
        EXPECT_EQ(Pixel(400, y), kWhite) << y;
    }
}

// The inner pass reaches a ferry and a street whose inner width is 0 too: neither gets an inner
// line, but the call-back (the hook styles) comes for both.
TEST_F(StreetLinesDrawing, TheInnerPassCallsBackForLinesWithoutAnInnerLine) {
    constexpr int32_t kNarrow = 3;
    // Below the switch width a delta of 5 leaves a street 5 wide no inner line.
    ASSERT_TRUE(config->ReadConfig(
        *initext::Document("[config.street.innerstreetline]\nlowerpixeldelta=5\n"), false,
        WideString(u"")));
    ASSERT_EQ(config->GetInnerLineLowerDelta(), 5);
    for (int32_t region = 0; region < config->GetWidthRegionCount(); ++region) {
        config->SetStreetWidth(kStreet, region, 10);
        config->SetStreetWidth(kFerryRoadClass, region, 5);
        config->SetStreetWidth(kNarrow, region, 5);
    }
    config->SetViewport(false, {0, 0, 800, 600}, 1.0);
    ASSERT_EQ(config->GetCurrentStreetWidth(kNarrow), 5);
    ASSERT_LT(5, config->GetInnerLineWidthSwitch());
    config->SetStreetInnerColor(kStreet, kInner);
    config->SetStreetInnerColor(kFerryRoadClass, kInner);
    config->SetStreetInnerColor(kNarrow, kInner);
    const std::vector<StreetLinePixels> lines = {
        StreetLinePixels{kStreet, false, {{100, 200}, {700, 200}}},
        StreetLinePixels{kFerryRoadClass, true, {{100, 300}, {700, 300}}},
        StreetLinePixels{kNarrow, false, {{100, 400}, {700, 400}}}};
    std::vector<size_t> called;
    DrawStreetInnerLines(*config, lines, true, [&](size_t i) { called.push_back(i); });
    EXPECT_EQ(called, (std::vector<size_t>{2, 1, 0}));
    EXPECT_EQ(Pixel(400, 200), kInner);
    EXPECT_EQ(Pixel(400, 300), kWhite); // no inner line, and a tunnel band 0 wide
    EXPECT_EQ(Pixel(400, 400), kWhite);
}

TEST_F(StreetLinesDrawing, FerryHasACasingOnly) {
    for (int32_t region = 0; region < config->GetWidthRegionCount(); ++region) {
        config->SetStreetWidth(kFerryRoadClass, region, 10);
    }
    config->SetViewport(false, {0, 0, 800, 600}, 1.0);
    config->SetStreetFrameColor(kFerryRoadClass, kFrame);
    config->SetStreetInnerColor(kFerryRoadClass, kInner);
    DrawBoth({StreetLinePixels{kFerryRoadClass, false, {{100, 300}, {700, 300}}}});
    EXPECT_EQ(Pixel(400, 300), kFrame);
}

} // namespace
