/*
 * Checks how CTownRenderSetup carries a town view's settings into the town part of a render
 * configuration. The fixture joins a real CRenderConfiguration to a settings object whose public
 * fields the tests change between calls. Update copies the settings once, then does nothing until
 * MarkChanged is called, so a test that alters a field must mark the change before it can see the
 * effect. FontIndexes links the view's fonts to their records in the configuration.
 */
#include "kernel/layers/townview/TownRenderSetup.h"

#include "kernel/rendering/configuration/RenderConfiguration.h"

#include <gtest/gtest.h>

namespace {

// The town view's settings as a test sets them.
class TownViewSettings : public ITownViewSettings {
public:
    TownViewSettings() {
        for (int i = 0; i < kFonts; ++i) {
            const char16_t face[] = u"Arial";
            std::copy(std::begin(face), std::end(face), m_fonts[i].lfFaceName);
            // Heights run -10, -11, -12 and so on, so no two of the view's fonts are equal.
            m_fonts[i].lfHeight = -10 - i;
            m_fonts[i].lfWeight = 700;
        }
    }
    virtual ~TownViewSettings() = default;
    double GetDimFactor() const override { return m_dim; }
    bool IsVisible() const override { return m_visible; }
    int32_t GetSymbolSizeMin() const override { return 3; }
    int32_t GetSymbolSizeMax() const override { return 9; }
    int32_t GetSymbolKind() const override { return m_kind; }
    uint32_t GetSymbolColor() const override { return m_symbolColour; }
    uint32_t GetNameColor() const override { return m_nameColour; }
    LOGFONTW GetFont(int index) const override { return m_fonts[index]; }

    double m_dim = 0;
    bool m_visible = true;
    int32_t m_kind = 1;
    uint32_t m_symbolColour = 255;
    uint32_t m_nameColour = 0x00FF00;
    LOGFONTW m_fonts[kFonts];
};

class TownRenderSetupTest : public testing::Test {
protected:
    CRenderConfiguration m_configuration;
    TownViewSettings m_view;
    // Holds pointers to the two members above, which must stay declared first so that they are
    // built before it and destroyed after it.
    CTownRenderSetup m_setup{&m_configuration, &m_view};
};

TEST_F(TownRenderSetupTest, UpdatesOnlyAfterAChange) {
    EXPECT_TRUE(m_setup.Update());
    ASSERT_EQ(m_setup.FontIndexes().size(), 4U);
    EXPECT_EQ(m_setup.FontIndexes()[0], 19); // added after the default set, not reused
    const TownConfiguration& town = m_configuration.Town();
    EXPECT_EQ(town.GetSymbolSizeMin(), 3);
    EXPECT_EQ(town.GetSymbolKind(), 1);
    EXPECT_EQ(town.GetSymbolColor(), 255U);
    EXPECT_EQ(town.GetFontColor(15, 10), 0x00FF00U);

    m_view.m_nameColour = 7;
    EXPECT_FALSE(m_setup.Update());
    // Without MarkChanged the new colour 7 stays in the view, and the configuration keeps the one
    // from the first Update.
    EXPECT_EQ(town.GetFontColor(0, 0), 0x00FF00U);
    EXPECT_EQ(m_setup.FontIndexes().size(), 4U);
    m_setup.MarkChanged();
    EXPECT_TRUE(m_setup.Update());
    EXPECT_EQ(town.GetFontColor(0, 0), 7U);
}

TEST_F(TownRenderSetupTest, KindThreeDrawsAWhiteSymbolAndUnknownKindsAreKept) {
    m_view.m_kind = 3;
    m_setup.Update();
    EXPECT_EQ(m_configuration.Town().GetSymbolColor(), 16777215U);
    EXPECT_EQ(m_configuration.Town().GetSymbolKind(), 3);
    m_view.m_kind = 9;
    m_setup.MarkChanged();
    m_setup.Update();
    EXPECT_EQ(m_configuration.Town().GetSymbolKind(), 3);
    // The colour follows the kind the view asks for, not the kind kept: 9 leaves kind 3 in place,
    // yet the white of kind 3 gives way to the view's own 255.
    EXPECT_EQ(m_configuration.Town().GetSymbolColor(), 255U);
}

TEST_F(TownRenderSetupTest, FontsByClassLimits) {
    m_setup.AssignFontsByClass(2, 5, 9); // no fonts yet: nothing
    EXPECT_EQ(m_configuration.Town().GetFont(0, 0), 16);
    m_setup.Update();
    m_setup.AssignFontsByClass(2, 5, 9);
    const std::vector<int32_t>& fonts = m_setup.FontIndexes();
    for (int k = 0; k < 16; ++k) {
        // Each limit belongs to the class below it: with 2, 5 and 9, k = 2 takes font 0, 3 to 5
        // font 1, 6 to 9 font 2, and 10 upwards font 3.
        const size_t expected = k <= 2 ? 0 : k <= 5 ? 1 : k <= 9 ? 2 : 3;
        for (int r = 0; r < 11; ++r) {
            EXPECT_EQ(m_configuration.Town().GetFont(k, r), fonts[expected]) << k << "," << r;
        }
    }
}

TEST_F(TownRenderSetupTest, HeightsAreCutToTheirLowByte) {
    // The kept byte is read as signed: -40 ends in 0xD8, which is -40 again, while 300 is 0x12C
    // and leaves 0x2C, or 44.
    m_view.m_fonts[0].lfHeight = -40;
    m_view.m_fonts[1].lfHeight = 300;
    m_setup.Update();
    FontRecord* record = nullptr;
    ASSERT_TRUE(m_configuration.GetGroupFont(0, m_setup.FontIndexes()[0], &record));
    EXPECT_EQ(record->size, -40);
    EXPECT_EQ(record->halo, 1);
    EXPECT_EQ(record->antiAliased, 1);
    EXPECT_EQ(record->noGdi, 0);
    ASSERT_TRUE(m_configuration.GetGroupFont(0, m_setup.FontIndexes()[1], &record));
    EXPECT_EQ(record->size, 44);
}

TEST_F(TownRenderSetupTest, TheFirstUpdateReplacesTheFontsWithTheViewsCurrentOnes) {
    TownViewSettings other;
    CTownRenderSetup setup(&m_configuration, &other);
    EXPECT_TRUE(setup.Update());
    other.m_fonts[2].lfWeight = 400;
    // The weight changed after Update and without MarkChanged, so only a forced reread brings the
    // 400 across. The indexes are fetched again afterwards because the fonts were replaced.
    setup.FirstUpdate();
    FontRecord* record = nullptr;
    ASSERT_TRUE(m_configuration.GetGroupFont(0, setup.FontIndexes()[2], &record));
    EXPECT_EQ(record->weight, 400);
}

} // namespace
