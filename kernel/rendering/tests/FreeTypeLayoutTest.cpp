#include "kernel/rendering/LabelRecord.h"
#include "kernel/rendering/engines/FreeType.h"
#include "kernel/rendering/engines/GraphicEngineManager.h"

#include "testing/TempTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr int32_t kMapWidth = 300;
constexpr int32_t kMapHeight = 120;
constexpr uint32_t kGrey = 0x00808080;

// A map surface of the engine manager and a FreeType engine over a folder of Liberation Sans.
class TextFixture : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"LiberationSans-Regular.ttf", "LiberationSans-Bold.ttf"})
            std::filesystem::copy_file(std::string("/usr/share/fonts/truetype/liberation2/") + name,
                                       m_tree / name);
        ASSERT_EQ(m_manager.Initialize({0, 0, kMapWidth, kMapHeight}), 0);
        const std::string folder = m_tree.Root() + "/";
        const std::u16string path(folder.begin(), folder.end());
        ASSERT_EQ(m_engine.Initialize(path.c_str()), 0);
        ASSERT_EQ(m_engine.RegisterFont("Liberation Sans", 0, &m_font, false, false), 0);
        Select(10.0, false, false);
    }

    void Select(double points, bool underline, bool frame) {
        m_engine.SelectFont(m_font, 0, underline, frame);
        m_engine.SetCharSize(points, 96, 0);
        m_engine.SetGammaForSize(points, false);
        m_engine.SetColors(0x00000000, 0x00FFFFFF);
    }

    void Fill(uint32_t colour) {
        m_manager.SetPenColour(colour);
        m_manager.FillRect({0, 0}, {kMapWidth, kMapHeight});
    }

    std::vector<uint32_t> Picture() {
        std::vector<uint32_t> pixels;
        for (int32_t y = 0; y < kMapHeight; ++y)
            for (int32_t x = 0; x < kMapWidth; ++x) {
                uint32_t value = 0;
                m_manager.Table().GetPixel({x, y}, &value, m_manager.ActiveEngine());
                pixels.push_back(value & 0xFFFFFF);
            }
        return pixels;
    }

    std::vector<uint32_t> Draw(const std::u16string& text, double angle = 0) {
        Fill(0x00FFFFFF);
        LabelRecord label;
        label.text = text;
        label.angle = angle;
        m_engine.DrawText(&label, text.c_str(), static_cast<int32_t>(text.size()), 150, 60);
        EXPECT_EQ(label.stringSlot, -1);
        EXPECT_EQ(label.workBitmap, -1);
        return Picture();
    }

    static size_t Count(const std::vector<uint32_t>& pixels, uint32_t colour) {
        return static_cast<size_t>(std::count(pixels.begin(), pixels.end(), colour));
    }

    TempTree m_tree;
    CGraphicEngineManager m_manager;
    CFreeType m_engine{&m_manager};
    int32_t m_font = -1;
};

TEST_F(TextFixture, MeasuresWithStableExtents) {
    int32_t width = 0;
    int32_t height = 0;
    ASSERT_TRUE(m_engine.MeasureText(nullptr, u"Hamburg", 7, &width, &height));
    // Liberation Sans at 13 pixels, auto-hinted.
    EXPECT_EQ(width, 54);
    EXPECT_EQ(height, 12);

    LabelRecord label;
    ASSERT_TRUE(m_engine.MeasureText(&label, u"Hamburg", 7, &width, &height));
    EXPECT_EQ(label.extent.width, 54);
    EXPECT_EQ(label.extent.height, 12);
    EXPECT_EQ(label.verticalOffset, 3); // the 'g' below the baseline
    EXPECT_EQ(label.stringSlot, 0);

    // Underlined: the reported height grows, the label keeps the plain one.
    Select(10.0, true, false);
    LabelRecord underlined;
    ASSERT_TRUE(m_engine.MeasureText(&underlined, u"Hamburg", 7, &width, &height));
    EXPECT_EQ(height, 12 + m_engine.UnderlineShift() - m_engine.UnderlineOffset());
    EXPECT_EQ(underlined.extent.height, 12);

    CFreeType uninitialised(nullptr);
    EXPECT_FALSE(uninitialised.MeasureText(nullptr, u"x", 1, &width, &height));
}

TEST_F(TextFixture, HebrewAtTheStartIsReversedAndLaterHebrewIsNot) {
    const std::vector<uint32_t> forward = Draw(u"\u05D0\u05D1\u05D2");
    EXPECT_GT(Count(forward, 0), 0u);
    EXPECT_EQ(Draw(u"\u05D2\u05D1\u05D0"), Draw(u"\u05D2\u05D1\u05D0"));
    EXPECT_NE(forward, Draw(u"\u05D2\u05D1\u05D0"));

    // The first letter decides: the Hebrew start is reversed into the Latin start's order,
    // which stays as it is (were both reversed, the two pictures would differ).
    EXPECT_EQ(Draw(u"\u05D0ba"), Draw(u"ab\u05D0"));
}

TEST_F(TextFixture, AnglesAreTurnedUpright) {
    const struct {
        double angle;
        double upright;
    } cases[] = {{135, 315}, {200, 20}, {250, 70}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.angle);
        const std::vector<uint32_t> turned = Draw(u"Weg", c.angle);
        EXPECT_LT(Count(turned, 0x00FFFFFF), turned.size());
        EXPECT_EQ(turned, Draw(u"Weg", c.upright));
    }
    EXPECT_NE(Draw(u"Weg", 20), Draw(u"Weg", 0));
    // An angle that is not a number draws the text horizontally.
    EXPECT_EQ(Draw(u"Weg", std::nan("")), Draw(u"Weg", 0));
}

TEST_F(TextFixture, LongTextsGetExtraBitmaps) {
    // 50 characters at 10 points are estimated at 385 pixels: 1.5 x 385 = 578, raised to 600.
    const std::u16string text(50, u'n');
    LabelRecord label;
    int32_t width = 0, height = 0;
    ASSERT_TRUE(m_engine.MeasureText(&label, text.c_str(), 50, &width, &height));
    EXPECT_EQ(label.workBitmap, 10);
    ASSERT_NE(m_engine.GetWorkBitmap(10), nullptr);
    EXPECT_EQ(m_engine.GetWorkBitmap(10)->width, 600);
    EXPECT_EQ(m_engine.GetWorkBitmap(10)->rows, 30);

    // Rotated: a square bitmap.
    LabelRecord turned;
    turned.angle = 30;
    ASSERT_TRUE(m_engine.MeasureText(&turned, text.c_str(), 50, &width, &height));
    EXPECT_EQ(turned.workBitmap, 11);
    EXPECT_EQ(m_engine.GetWorkBitmap(11)->rows, m_engine.GetWorkBitmap(11)->width);

    m_engine.ResetStrings(1.0);
    EXPECT_EQ(m_engine.ExtraBitmaps(), 0);
    EXPECT_EQ(m_engine.UsedSlots(), 0);
}

TEST(FreeTypeWorkBitmaps, ExtraWidthIsRaisedToTheNextHundredAboveOneAndAHalfTimes) {
    const struct {
        int32_t needed;
        int32_t width;
    } cases[] = {{200, 400}, {134, 300}, {385, 600}, {1000000, 8192}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.needed);
        EXPECT_EQ(CFreeType::ExtraBitmapWidth(c.needed), c.width);
    }
}

TEST_F(TextFixture, TextsBeyondASlotAreCutAtItsGlyphRecords) {
    const std::u16string text(700, u'i');
    LabelRecord label;
    int32_t width = 0, height = 0;
    ASSERT_TRUE(m_engine.MeasureText(&label, text.c_str(), 700, &width, &height));
    int32_t width512 = 0;
    m_engine.MeasureText(nullptr, text.c_str(), 512, &width512, &height);
    EXPECT_EQ(width, width512);
    m_engine.DrawText(&label, text.c_str(), 700, 150, 60);
    EXPECT_EQ(label.stringSlot, -1);
}

TEST_F(TextFixture, HaloSurroundsTheTextAndBackgroundTextIsInvisible) {
    Fill(kGrey);
    Select(14.0, false, true);
    LabelRecord label;
    m_engine.DrawText(&label, u"HH", 2, 150, 60);
    const std::vector<uint32_t> framed = Picture();
    EXPECT_GT(Count(framed, 0x00FFFFFF), 0u); // the halo's white copies
    EXPECT_GT(Count(framed, 0), 0u);          // the text over them

    Fill(kGrey);
    Select(14.0, false, false);
    m_engine.SetColors(kGrey, kGrey);
    const std::vector<uint32_t> before = Picture();
    LabelRecord hidden;
    m_engine.DrawText(&hidden, u"HH", 2, 150, 60);
    EXPECT_EQ(Picture(), before);
}

// All labels share one pixel block on the way to the map. What reaches the map must be what
// the label's work bitmap holds: every letter pixel of it (without a halo, the map shows no
// other), nothing of the work bitmap's background around them and nothing of a longer label
// drawn before.
TEST_F(TextFixture, TheMapShowsTheWorkBitmapsLettersAndNothingElse) {
    const struct {
        double points;
        bool frame;
        double angle;
    } cases[] = {{10, false, 0}, {14, true, 0}, {12, false, 30}, {12, true, 300}};
    constexpr uint32_t kBackground = 0x00336699;
    const std::u16string shortText = u"Hg";
    const std::u16string longText(30, u'W');
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.points << " points, frame " << c.frame << ", angle " << c.angle);
        Select(c.points, false, c.frame);
        m_engine.SetColors(0x00000000, kBackground);
        size_t letters = 0;
        const auto draw = [&](const std::u16string& text) {
            Fill(kGrey);
            LabelRecord label;
            label.angle = c.angle;
            const auto length = static_cast<int32_t>(text.size());
            int32_t width = 0;
            int32_t height = 0;
            m_engine.MeasureText(&label, text.c_str(), length, &width, &height);
            const WorkBitmap* work = m_engine.GetWorkBitmap(label.workBitmap);
            m_engine.DrawText(&label, text.c_str(), length, 150, 60);
            letters = 0;
            if (work == nullptr)
                return Picture();
            // The background's bytes as SetColors put them into the work bitmap.
            for (size_t i = 0; i < size_t{work->width} * work->rows; ++i) {
                const uint8_t* p = work->bitmap.buffer + 3 * i;
                letters += p[0] != 0x33 || p[1] != 0x66 || p[2] != 0x99 ? 1 : 0;
            }
            return Picture();
        };
        const std::vector<uint32_t> alone = draw(shortText);
        const size_t inked = alone.size() - Count(alone, kGrey);
        EXPECT_GT(letters, 20u);
        if (c.frame)
            EXPECT_GT(inked, letters);
        else
            EXPECT_EQ(inked, letters);
        int32_t width = 0;
        int32_t height = 0;
        m_engine.MeasureText(nullptr, shortText.c_str(), 2, &width, &height);
        const int32_t reach = std::max(width, height);
        for (int32_t y = 0; y < kMapHeight; ++y)
            for (int32_t x = 0; x < kMapWidth; ++x)
                if (alone[static_cast<size_t>(y * kMapWidth + x)] != kGrey) {
                    EXPECT_LE(std::abs(x - 150), reach) << x << ", " << y;
                    EXPECT_LE(std::abs(y - 60), reach) << x << ", " << y;
                }
        EXPECT_NE(Count(draw(longText), kGrey), alone.size());
        EXPECT_EQ(draw(shortText), alone);
    }
}

TEST_F(TextFixture, UnderlineIsDrawnBelowTheText) {
    Select(14.0, true, false);
    Fill(0x00FFFFFF);
    LabelRecord label;
    label.textColour = 0x000000FF;
    int32_t width = 0, height = 0;
    m_engine.MeasureText(&label, u"HHHH", 4, &width, &height);
    m_engine.DrawText(&label, u"HHHH", 4, 150, 60);
    const std::vector<uint32_t> picture = Picture();
    EXPECT_GT(Count(picture, 0x00FF0000), 0u); // red, read back as 0x00RRGGBB
    // The line lies below the letters: no red pixel on a row that holds black ink.
    for (int32_t y = 0; y < kMapHeight; ++y) {
        bool red = false, black = false;
        for (int32_t x = 0; x < kMapWidth; ++x) {
            red |= picture[static_cast<size_t>(y * kMapWidth + x)] == 0x00FF0000;
            black |= picture[static_cast<size_t>(y * kMapWidth + x)] == 0;
        }
        EXPECT_FALSE(red && black) << y;
    }
    // With an angle that is not a number the line is the one of a horizontal label.
    Fill(0x00FFFFFF);
    LabelRecord strange;
    strange.textColour = 0x000000FF;
    strange.angle = std::nan("");
    m_engine.MeasureText(&strange, u"HHHH", 4, &width, &height);
    m_engine.DrawText(&strange, u"HHHH", 4, 150, 60);
    EXPECT_EQ(Picture(), picture);
}

} // namespace

// A label measured before the last ResetStrings still names an extra work bitmap that the reset
// let go. Drawing it must not leave the packing with that bitmap's rows for the next one.
TEST_F(TextFixture, ALabelNamingAReleasedBitmapLeavesTheNextLabelAsItIsAlone) {
    Select(14.0, false, false);
    const std::u16string longText(60, u'W');
    const std::u16string mediumText(30, u'W');
    const auto measureAndDraw = [&](const std::u16string& text) {
        Fill(0x00FFFFFF);
        LabelRecord label;
        const auto length = static_cast<int32_t>(text.size());
        int32_t width = 0;
        int32_t height = 0;
        m_engine.MeasureText(&label, text.c_str(), length, &width, &height);
        m_engine.DrawText(&label, text.c_str(), length, 150, 60);
        return Picture();
    };
    m_engine.ResetStrings(1.0);
    const std::vector<uint32_t> alone = measureAndDraw(mediumText);
    m_engine.ResetStrings(1.0);
    ASSERT_EQ(alone, measureAndDraw(mediumText));

    // Which numbers the next extra bitmaps take depends on how many a measurement makes, so the
    // stale label tries each number near them.
    for (int32_t number = CFreeType::kFixedBitmaps; number < CFreeType::kFixedBitmaps + 6;
         ++number) {
        SCOPED_TRACE(testing::Message() << "stale bitmap " << number);
        m_engine.ResetStrings(1.0);
        measureAndDraw(longText);
        LabelRecord stale;
        stale.workBitmap = number;
        Fill(0x00FFFFFF);
        m_engine.DrawText(&stale, u"Hg", 2, 150, 60);
        EXPECT_EQ(measureAndDraw(mediumText), alone);
    }
}

// A font registered for a slot while a rotated label of that slot waits between measuring and
// drawing: the registration resizes the slot's glyph cache, and the waiting label is still
// drawn, the same as one measured after it.
TEST_F(TextFixture, ARegistrationBetweenMeasuringAndDrawingKeepsTheLabelsGlyphs) {
    const std::u16string text = u"Weg";
    const auto drawn = [&](bool registerBetween) {
        m_engine.ResetStrings(1.0);
        m_engine.SelectFont(m_font, 1, false, false);
        m_engine.SetCharSize(10.0, 96, 1);
        Fill(0x00FFFFFF);
        LabelRecord label;
        label.angle = 30;
        int32_t width = 0;
        int32_t height = 0;
        m_engine.MeasureText(&label, text.c_str(), 3, &width, &height);
        if (registerBetween) {
            const int32_t before = m_engine.CacheRowLength(1);
            int32_t index = -1;
            EXPECT_EQ(m_engine.RegisterFont("Liberation Sans", 1, &index, false, false), 0);
            EXPECT_NE(m_engine.CacheRowLength(1), before);
        }
        m_engine.DrawText(&label, text.c_str(), 3, 150, 60);
        return Picture();
    };
    const std::vector<uint32_t> before = drawn(true);
    EXPECT_LT(Count(before, 0x00FFFFFF), before.size());
    EXPECT_EQ(before, drawn(false));
}
