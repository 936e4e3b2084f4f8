/*
 * Runs the FreeType labeler as the engine manager uses it: SetLabeler(2) makes it with an engine
 * over the configured font folder and registers the mapper's fonts, SelectFont passes a font to
 * the engine, MeasureLabel fills in a label's extent and DrawLabel puts the text on the surface,
 * which is read back with GetPixel. The folder setting has to be in place before SetLabeler, and
 * the mapper has to hold its fonts by then to have them registered. Point sizes and placement are
 * checked without an engine.
 */
#include "kernel/rendering/engines/FreeTypeLabeler.h"
#include "kernel/rendering/LabelRecord.h"
#include "kernel/rendering/engines/GraphicEngineManager.h"

#include "common/log/LogClient.h"
#include "testing/TempTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// CARTAVION_FONT_FOLDER set for one test, and put back afterwards.
class FontFolderSetting {
public:
    explicit FontFolderSetting(const std::string& value) {
        // getenv returns a pointer into the environment that setenv may overwrite, so the old
        // value is copied first.
        if (const char* old = std::getenv("CARTAVION_FONT_FOLDER"))
            m_old = old;
        setenv("CARTAVION_FONT_FOLDER", value.c_str(), 1);
    }
    ~FontFolderSetting() {
        if (m_old.empty())
            unsetenv("CARTAVION_FONT_FOLDER");
        else
            setenv("CARTAVION_FONT_FOLDER", m_old.c_str(), 1);
    }
    FontFolderSetting(const FontFolderSetting&) = delete;
    FontFolderSetting& operator=(const FontFolderSetting&) = delete;

private:
    std::string m_old;
};

const char* kLiberation = "/usr/share/fonts/truetype/liberation2";

// A manager with a font mapper of one group: font 0 Liberation Sans at size -10, font 1 bold
// and underlined at -20.
class LabelerFixture : public ::testing::Test {
protected:
    // Fonts are added without reuse so that their indices are fixed at 0 and 1, and without GDI
    // handles, because FreeType draws the text.
    void SetUp() override {
        ASSERT_EQ(m_manager.Initialize({0, 0, 200, 100}), 0);
        FontFields regular;
        regular.faceName = "Liberation Sans";
        regular.size = -10;
        regular.weight = 400;
        regular.noGdi = 1;
        ASSERT_EQ(m_mapper.AddFont(regular, false, 0), 0);
        FontFields bold = regular;
        bold.size = -20;
        bold.weight = CFreeTypeLabeler::kBoldWeight;
        bold.underline = 1;
        ASSERT_EQ(m_mapper.AddFont(bold, false, 0), 1);
        m_manager.SetFontMapper(&m_mapper);
    }

    CGraphicEngineManager m_manager;
    CFontMapper m_mapper;
};

TEST_F(LabelerFixture, SetLabelerTwoMakesTheFreeTypeLabelerEachTime) {
    FontFolderSetting setting(kLiberation);
    TempTree tree;
    const std::string log = tree / "log.txt";
    // The log is directed to the file before the switch, or the message looked for below would not
    // be in it.
    ASSERT_NE(LogConfigureOutput(1, ("0," + log + ",,,,").c_str(), 0), 0);
    ASSERT_TRUE(m_manager.SetLabeler(2));
    auto* labeler = dynamic_cast<CFreeTypeLabeler*>(m_manager.GetLabeler());
    ASSERT_NE(labeler, nullptr);
    ASSERT_NE(labeler->Engine(), nullptr);
    EXPECT_TRUE(labeler->Engine()->IsInitialized());
    EXPECT_EQ(m_manager.GetLabelerKind(), 0);
    EXPECT_EQ(m_manager.ActiveEngine()->m_labeler, labeler);
    // The fonts of the mapper were registered: the bold one got its own face.
    FontRecord* record = nullptr;
    ASSERT_TRUE(m_mapper.GetFont(1, 0, &record));
    // freeTypeIndex ties the mapper's record to its entry in the engine's own font list.
    EXPECT_EQ(labeler->Engine()->Font(record->freeTypeIndex)->bold, 1);
    EXPECT_NE(ReadAll(log).find("CGraphicEngineManager::SetLabeler FREETYPE_LABELER!"),
              std::string::npos);
    // The kind was stored as 0: asking again makes it anew.
    EXPECT_TRUE(m_manager.SetLabeler(2));
    // Fetched again, because the pointer from before belongs to the labeler that was replaced.
    EXPECT_NE(dynamic_cast<CFreeTypeLabeler*>(m_manager.GetLabeler()), nullptr);
    EXPECT_TRUE(m_manager.SetLabeler(1));
}

TEST_F(LabelerFixture, WithoutAFolderTheLabelerStaysAndDrawsNothing) {
    FontFolderSetting setting("/nonexistent-font-folder");
    TempTree tree;
    const std::string log = tree / "log.txt";
    ASSERT_NE(LogConfigureOutput(1, ("0," + log + ",,,,").c_str(), 0), 0);
    // The switch still reports success; that the folder is unusable shows in the null engine and
    // in the log.
    ASSERT_TRUE(m_manager.SetLabeler(2));
    auto* labeler = dynamic_cast<CFreeTypeLabeler*>(m_manager.GetLabeler());
    ASSERT_NE(labeler, nullptr);
    EXPECT_EQ(labeler->Engine(), nullptr);
    LabelRecord label;
    label.text = u"Bern";
    int32_t w = -1, h = -1;
    labeler->MeasureLabel(&label, &w, &h);
    labeler->DrawLabel(50, 50, &label);
    EXPECT_EQ(label.extent.width, 0);
    const std::string text = ReadAll(log);
    EXPECT_NE(text.find("no font folder"), std::string::npos);
    EXPECT_NE(text.find("CFreeType::Initialize failed! SetFontPath (null) is failed!"),
              std::string::npos);
}

TEST(FreeTypeLabeler, PointSizesMoveHalfAwayFromZero) {
    // The numbers fit size * scale * 0.72 with the sign turned, then 0.5 away from zero: 7.2 + 0.5
    // = 7.7, and 14.4 + 0.5 = 14.9 at scale 2.
    EXPECT_NEAR(CFreeTypeLabeler::PointSize(-10, 1.0), 7.7, 1e-9);
    EXPECT_NEAR(CFreeTypeLabeler::PointSize(-10, 2.0), 14.9, 1e-9);
    EXPECT_NEAR(CFreeTypeLabeler::PointSize(10, 1.0), -7.7, 1e-9);
}

TEST(FreeTypeLabeler, PlacesByAlignmentAndPlacementKind) {
    // Place needs neither of the two constructor arguments, so both can be null.
    CFreeTypeLabeler labeler(nullptr, nullptr);
    LabelRecord label;
    label.extent = {20, 10};
    label.verticalOffset = 3;
    const struct {
        uint8_t alignment;
        int32_t x;
        int32_t y;
    } cases[] = {{17, 110, 93}, {18, 100, 93},  {20, 91, 93},   {33, 110, 98}, {34, 100, 98},
                 {36, 91, 98},  {65, 110, 103}, {66, 100, 103}, {68, 91, 103}, {99, 100, 100}};
    // The low bits 1, 2 and 4 choose x, the bits 16, 32 and 64 choose y. For 33 = 32 + 1: x = 100
    // + 20 / 2 = 110 and y = 100 - 10 / 2 + 3 = 98. 99 has two bits of each kind set and leaves
    // the anchor as it is.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.alignment);
        label.alignment = c.alignment;
        const RasterPoint p = labeler.Place(100, 100, label);
        EXPECT_EQ(p.x, c.x);
        EXPECT_EQ(p.y, c.y);
    }
    // The alignment is still 99 from the last case, so the shift comes from the kind alone. The
    // vertical offset plays no part: 100 + 1 - 10 = 91, and 100 - 10 = 90 when printing.
    label.labelKind = 3;
    EXPECT_EQ(labeler.Place(100, 100, label).y, 91); // y + round(scale) - h
    labeler.SetPrintFlag(1);
    EXPECT_EQ(labeler.Place(100, 100, label).y, 90); // y - h
    EXPECT_EQ(labeler.Place(100, 100, label).x, 110);
}

TEST_F(LabelerFixture, SelectFontSkipsTheSameFontAndDrawsLabels) {
    FontFolderSetting setting(kLiberation);
    ASSERT_TRUE(m_manager.SetLabeler(2));
    auto* labeler = dynamic_cast<CFreeTypeLabeler*>(m_manager.GetLabeler());
    ASSERT_NE(labeler, nullptr);
    CFreeType* engine = labeler->Engine();
    labeler->SelectFont(1, 0);
    EXPECT_EQ(engine->UnderlineShift(), 2); // 14.9 points: twice the scale
    // Reselecting the same font touches nothing in the engine (its current font is
    // forgotten by a string reset and stays forgotten).
    engine->ResetStrings(1.0);
    labeler->SelectFont(1, 0);
    EXPECT_EQ(engine->CurrentFont(), -1);
    labeler->SelectFont(0, 0);
    EXPECT_NE(engine->CurrentFont(), -1);

    m_manager.SetPenColour(0x00FFFFFF);
    m_manager.FillRect({0, 0}, {200, 100});
    LabelRecord label;
    label.text = u"Zurich";
    // 34 = 32 + 2 centres the label on the anchor both ways, which keeps it well inside the 200 by
    // 100 surface.
    label.alignment = 34;
    label.fontIndex = 0;
    int32_t w = 0, h = 0;
    // Measuring comes first, as it stores in the label the extent that placement by alignment
    // uses.
    labeler->MeasureLabel(&label, &w, &h);
    EXPECT_GT(w, 20);
    labeler->DrawLabel(100, 50, &label);
    uint32_t ink = 0;
    for (int32_t x = 0; x < 200; ++x)
        for (int32_t y = 0; y < 100; ++y) {
            uint32_t value = 0;
            m_manager.Table().GetPixel({x, y}, &value, m_manager.ActiveEngine());
            ink += (value & 0xFFFFFF) != 0xFFFFFF ? 1 : 0;
        }
    EXPECT_GT(ink, 20u);
}

TEST_F(LabelerFixture, AnotherGroupDropsTheFontsOnlyAfterAGroupWasSelected) {
    FontFolderSetting setting(kLiberation);
    // Group 1 exists already, since the list has two groups by now, so nothing grows and group 0
    // keeps its two fonts; the index 2 expected below relies on that.
    m_mapper.MapStyle(1, 7);
    FontFields serif;
    serif.faceName = "Liberation Serif";
    serif.size = -12;
    serif.weight = 400;
    serif.noGdi = 1;
    ASSERT_TRUE(m_manager.SetLabeler(2));
    // Added after SetLabeler, so these fonts are not among those it registered.
    ASSERT_EQ(m_mapper.AddFont(serif, false, 7), 0);
    ASSERT_EQ(m_mapper.AddFont(serif, false, 0), 2); // group 0 keeps Sans as its first font
    auto* labeler = dynamic_cast<CFreeTypeLabeler*>(m_manager.GetLabeler());
    ASSERT_NE(labeler, nullptr);
    CFreeType* engine = labeler->Engine();
    const int32_t registered = engine->NumFonts();
    labeler->SelectFont(0, 7); // the first group selected: nothing dropped
    EXPECT_EQ(engine->NumFonts(), registered);
    labeler->SelectFont(0, 0); // another group: dropped, and group 0 registered anew
    FontRecord* record = nullptr;
    // Read after the selection, because registering anew may give the font another freeTypeIndex.
    ASSERT_TRUE(m_mapper.GetFont(0, 0, &record));
    ASSERT_NE(engine->Font(record->freeTypeIndex), nullptr);
    EXPECT_STREQ(engine->Font(record->freeTypeIndex)->family, "Liberation Sans");
    EXPECT_EQ(engine->CurrentFont(), record->freeTypeIndex);
    LabelRecord label;
    label.text = u"Basel";
    int32_t w = 0, h = 0;
    labeler->MeasureLabel(&label, &w, &h);
    EXPECT_GT(w, 0);
}

} // namespace

TEST_F(LabelerFixture, LabelPixelsAreTheWorkBitmapsPixels) {
    // Red text on white, long enough that the work bitmap is many pixels wide. What reaches
    // the surface is the work bitmap the text was rendered into (blue, green, red bytes, rows in
    // the order the surface shows them), centred on the anchor, without its white background: some
    // work bitmap must match every pixel of the surface at one place near the anchor.
    FontFolderSetting setting(kLiberation);
    ASSERT_TRUE(m_manager.SetLabeler(2));
    auto* labeler = dynamic_cast<CFreeTypeLabeler*>(m_manager.GetLabeler());
    ASSERT_NE(labeler, nullptr);
    labeler->SelectFont(0, 0);
    m_manager.SetPenColour(0x00FFFFFF);
    m_manager.FillRect({0, 0}, {200, 100});
    LabelRecord label;
    label.text = u"Zurich Bern Basel";
    label.alignment = 34;
    label.fontIndex = 0;
    // Text colours hold red in the lowest byte, while GetPixel returns it in bits 16 to 23.
    label.textColour = 0x000000FF;
    label.backgroundColour = 0x00FFFFFF;
    int32_t w = 0, h = 0;
    labeler->MeasureLabel(&label, &w, &h);
    labeler->DrawLabel(100, 50, &label);
    std::vector<uint32_t> surface(200 * 100);
    int32_t ink = 0;
    for (int32_t y = 0; y < 100; ++y)
        for (int32_t x = 0; x < 200; ++x) {
            uint32_t value = 0;
            m_manager.Table().GetPixel({x, y}, &value, m_manager.ActiveEngine());
            surface[static_cast<size_t>(y * 200 + x)] = value & 0xFFFFFF;
            if ((value & 0xFFFFFF) != 0xFFFFFF) {
                ++ink;
                EXPECT_EQ(value >> 16 & 0xFF, 0xFFu) << x << "," << y; // red stays full
            }
        }
    ASSERT_GT(ink, 40);
    const CFreeType* engine = labeler->Engine();
    bool matched = false;
    // The test does not ask which bitmap was used, so the fixed ones are tried in turn; one that
    // is too narrow for the text or has no buffer is passed over.
    for (int32_t n = 0; n < CFreeType::kFixedBitmaps && !matched; ++n) {
        const WorkBitmap* work = engine->GetWorkBitmap(n);
        if (work == nullptr || work->bitmap.buffer == nullptr || work->width < 80)
            continue;
        const int32_t width = work->width;
        const int32_t rows = work->rows;
        for (int32_t dy = -8; dy <= 8 && !matched; ++dy)
            for (int32_t dx = -2; dx <= 2 && !matched; ++dx) {
                // For a width of 100 the left edge is tried from 48 to 52.
                const int32_t left = 100 - width / 2 + dx;
                const int32_t top = 50 - rows / 2 + dy;
                int32_t same = 0;
                bool all = true;
                for (int32_t y = 0; y < 100 && all; ++y)
                    for (int32_t x = 0; x < 200 && all; ++x) {
                        uint32_t expected = 0xFFFFFF;
                        const int32_t i = x - left;
                        const int32_t j = y - top;
                        if (i >= 0 && i < width && j >= 0 && j < rows) {
                            // Rows follow one another without padding, three bytes a pixel: i = 2,
                            // j = 1 at width 100 starts at byte 306.
                            const uint8_t* p =
                                work->bitmap.buffer + (static_cast<size_t>(j) * width + i) * 3;
                            // Blue goes to the low byte and red to bits 16 to 23, the order
                            // GetPixel returns, so the bytes 0, 0, 255 become 0xFF0000.
                            expected = p[0] | static_cast<uint32_t>(p[1]) << 8 |
                                       static_cast<uint32_t>(p[2]) << 16;
                        }
                        // The first differing pixel ends both loops and rules out this place; a
                        // letter pixel missing on the surface counts as much as a stray one.
                        all = surface[static_cast<size_t>(y * 200 + x)] == expected;
                        same += expected != 0xFFFFFF ? 1 : 0;
                    }
                matched = all && same == ink;
            }
    }
    EXPECT_TRUE(matched);
}
