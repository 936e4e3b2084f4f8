/*
 * Checks how the settings for area and line types are set up, read from INI text, changed by
 * setters and turned into what the painter asks for. Most tests start from the built-in defaults,
 * feed a short INI snippet or call a setter, and then query the implementation object. Values that
 * depend on the scale, such as frame size, shown names and dimmed colours, are refreshed by
 * UpdateForScale, so several tests look at them before and after that call. The pattern tests also
 * write pictures into a scratch folder, because a pattern may come from a file, from Base64 keys
 * or from the built-in woodland.
 */
#include "kernel/rendering/configuration/PolygonConfiguration.h"

#include "common/ini/IniDocument.h"
#include "common/text/Base64.h"
#include "kernel/rendering/raster/WoodlandPattern.h"
#include "testing/ScratchFolder.h"
#include "testing/writers/BmpFileWriter.h"
#include "testing/writers/PaletteBmpWriter.h"

#include "kernel/rendering/tests/IniText.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>

namespace {

using initext::Base64Of;
using initext::Document;

// Colours hold red in the lowest byte: 11594690 is 0xB0EBC2, so red 0xC2, green 0xEB and blue
// 0xB0.
constexpr uint32_t kWoodlandColour = 11594690;

// Stands in for the owner that supplies the output scale. A test changes m_scale directly, and the
// configuration sees the new value at its next UpdateForScale.
class FixedOutputScale : public IOutputScaleSource {
public:
    virtual ~FixedOutputScale() = default;
    double GetOutputScale() const override { return m_scale; }
    double m_scale = 1.0;
};

// A small BMP picture whose first pixel (bottom left) is the given colour.
std::vector<uint8_t> Picture(uint32_t firstPixel) {
    // The pixels are listed from the top row down, so the third one starts the bottom row, which a
    // BMP file stores first. The other three colours are fixed, so a fill colour taken from the
    // wrong corner shows up unless the test passes one of them.
    return fixtures::WriteBmp24({2, 2, {0x102030, 0x405060, firstPixel, 0x708090}});
}

// Holds one background configuration that already has its defaults, so a test states only what
// differs from them.
class Background : public testing::Test {
protected:
    Background() : m_background(&m_owner, &m_changed) { m_background.SetDefaults(); }

    PolygonConfigurationImpl& Impl() { return m_background.Impl(); }
    // Reads on top of the current settings without restoring the defaults first, so several calls
    // in one test build on each other. The folder is where picture names are looked up.
    void Read(const std::string& text, const std::string& folder = "/") {
        m_background.Read(*Document(text), WideString(AnsiString(folder.c_str())), "background",
                          "");
    }

    // The owner and the flag are declared before the configuration, which receives their
    // addresses: they are initialised earlier and destroyed later than the object that points to
    // them.
    FixedOutputScale m_owner;
    bool m_changed = false;
    BackgroundConfiguration m_background;
};

// Samples the default tables at their first and last entries and at types that differ from their
// neighbours, then examines the built-in woodland pattern of type 1.
TEST_F(Background, DefaultsHoldTheBuiltInSettings) {
    const std::pair<int, uint32_t> colours[] = {{0, 12189439}, {6, 10731519},  {12, 8429823},
                                                {30, 65535},   {33, 12303291}, {35, 255}};
    for (const auto& [type, colour] : colours) {
        EXPECT_EQ(Impl().GetColor(type), colour) << type;
    }
    const std::pair<int, uint32_t> frames[] = {
        {0, 12189439}, {12, 8421631}, {15, 11061416}, {33, 16777215}, {34, 5129144}};
    for (const auto& [type, colour] : frames) {
        EXPECT_EQ(Impl().GetFrameColor(type), colour) << type;
    }
    // Thirty regions need only 29 bounds, because the last region is open towards larger scales.
    // The bounds run from 0.21 to 200.
    EXPECT_EQ(Impl().GetWidthRegionCount(34), 30);
    EXPECT_EQ(Impl().GetWidthRegions(34).front(), 0.21);
    EXPECT_EQ(Impl().GetWidthRegions(35).back(), 200);
    EXPECT_EQ(Impl().GetWidths(34).front(), 100);
    EXPECT_EQ(Impl().GetWidths(35).back(), 1);
    EXPECT_EQ((std::vector<int32_t>(Impl().GetWidths(33).begin(), Impl().GetWidths(33).end())),
              (std::vector<int32_t>{3, 3, 1}));
    EXPECT_EQ(Impl().GetWidthAtScale(32, 100), 1);
    // The widths 3, 3, 1 belong to three regions. Scale 8 still falls in a region of width 3,
    // while 9 lies past the last bound and takes the final width 1.
    EXPECT_EQ(Impl().GetWidthAtScale(33, 8), 3);
    EXPECT_EQ(Impl().GetWidthAtScale(33, 9), 1);
    // Types below 32 are areas and have no width table, hence a count of 0.
    EXPECT_EQ(Impl().GetWidthRegionCount(31), 0);
    // Transparency is kept on a scale from 0 to 255: 78 percent gives 198.9, rounded to 199, and
    // 72 percent gives 183.6, rounded to 184.
    EXPECT_EQ(Impl().GetAlpha(16), 199);
    EXPECT_EQ(Impl().GetAlpha(29), 184);
    EXPECT_FALSE(Impl().IsVisible(30));
    EXPECT_TRUE(Impl().IsVisible(28));
    EXPECT_EQ(Impl().GetNameThreshold(7), 2.7);
    EXPECT_EQ(Impl().GetNameThreshold(33), 3.0);
    EXPECT_EQ(Impl().GetLineStyle(33), 2);

    const std::string text = WoodlandPatternBase64();
    // The lengths fit together: 3784 characters are 946 groups of four, which decode to 2838
    // bytes. That is a 54-byte header plus 29 rows of 32 pixels at 3 bytes, and a row of 96 bytes
    // needs no padding.
    EXPECT_EQ(text.size(), 3784u);
    std::unique_ptr<uint8_t[]> bytes;
    uint32_t length = 0;
    ASSERT_TRUE(Base64Decode(AnsiString(text.c_str()), bytes, length));
    EXPECT_EQ(length, 2838u);
    const Bitmap24* woodland = Impl().GetPattern(1);
    ASSERT_NE(woodland, nullptr);
    EXPECT_EQ(woodland->GetWidth(), 32);
    EXPECT_EQ(woodland->GetHeight(), 29);
    EXPECT_EQ(woodland->GetBitCount(), 24);
    int dots = 0;
    // Counting one dot colour over all 928 pixels catches a picture that has the right size but
    // damaged content.
    for (int i = 0; i < 32 * 29; ++i) {
        dots += woodland->GetPixels()[i] == 0x87C16E;
    }
    EXPECT_EQ(dots, 96);
    EXPECT_EQ(Impl().GetColor(1), kWoodlandColour);
    const FillPattern* record = Impl().GetPatternInfo(1);
    ASSERT_NE(record, nullptr);
    // The record handed to the painter points at the bitmap's own pixels, so it must be renewed
    // whenever the bitmap is replaced.
    EXPECT_EQ(record->pixels, woodland->GetPixels());
    EXPECT_EQ(record->width, 32);
    for (int type = 0; type < 36; ++type) {
        EXPECT_EQ(Impl().GetPattern(type) != nullptr, type == 1) << type;
    }
}

// Covers a configuration without frames or patterns, and the reading of two spellings of one
// section name.
TEST(HeightConfiguration, DefaultsAndTheMisspelledSectionWins) {
    bool changed = false;
    HeightConfiguration heights(nullptr, &changed);
    heights.SetDefaults();
    EXPECT_EQ(heights->GetColor(0), 9692373u);
    EXPECT_EQ(heights->GetColor(9), 11532273u);
    EXPECT_EQ(heights->GetColor(31), 16382457u);
    EXPECT_EQ(heights->GetColor(32), 255u);
    EXPECT_FALSE(heights->HasFrames());
    EXPECT_EQ(heights->GetPattern(1), nullptr);
    // Without frames there is no frame colour to draw with.
    EXPECT_EQ(heights->GetFrameColor(5), 0u);
    // With all six switches off the hatch getters still accept a valid type and answer 0.
    PolygonConfigurationImpl plain(nullptr, &changed, 36, 9, false, false, false, false, false,
                                   false);
    EXPECT_EQ(plain.GetHatchColor(5), 0u);
    EXPECT_EQ(plain.GetHatchStyle(5), 0);

    // Both spellings are read. Key 3 stands in both sections and the misspelled one supplies 11,
    // whereas key 4 stands only in the correct one and its 33 is still taken.
    heights.Read(*Document("[config.heigth.colorbytype]\n3=11\n[config.height.colorbytype]\n"
                           "3=22\n4=33\n"),
                 WideString(u"/"), "height", "heigth");
    EXPECT_EQ(heights->GetColor(3), 11u);
    EXPECT_EQ(heights->GetColor(4), 33u);
}

// One INI snippet, the getter to ask afterwards and the expected answer.
struct ReadCase {
    const char* snippet;
    // Returning double lets colours, counts, switches and scales share one table. 32-bit integers
    // fit into a double exactly, so comparing with EXPECT_EQ loses nothing.
    std::function<double(const BackgroundConfiguration&)> setting;
    double expected;
};

TEST_F(Background, ReadsEverySectionFamily) {
    using B = const BackgroundConfiguration&;
    // An empty value keeps the default, but text that is no decimal number counts as 0, as 0xFF
    // does. The frame colour of type 33 comes only from LineStyleColor33; its entry in the frame
    // section is ignored. Percentages become 0 to 255 with rounding: 50 gives 127.5 and so 128, 1
    // gives 2.55 and so 3, while 0.5 is cut to 0 first. A negative font becomes 0, and a negative
    // factor or frame size becomes 1. A bound belongs to the region below it: with bound 0.5,
    // scale 0.5 draws width 10 and 0.51 draws 20.
    const ReadCase cases[] = {
        {"[config.background.colorbytype]\n6=255", [](B b) { return b->GetColor(6); }, 255},
        {"[config.background.colorbytype]\n6=0xFF", [](B b) { return b->GetColor(6); }, 0},
        {"[config.background.colorbytype]\n6=", [](B b) { return b->GetColor(6); }, 10731519},
        {"[config.backgroundframe.colorbytype]\n5=77", [](B b) { return b->GetFrameColor(5); }, 77},
        {"[config.backgroundframe.colorbytype]\n33=77", [](B b) { return b->GetFrameColor(33); },
         16777215},
        {"[config.background.linestyle]\nLineStyleColor33=77",
         [](B b) { return b->GetFrameColor(33); }, 77},
        {"[config.background.linestyle]\nLineStyleKindUpperScale33=1",
         [](B b) { return b->GetLineStyleUpper(); }, 0},
        {"[config.background.linestyle]\nLineStyleKindUpperScale33=2",
         [](B b) { return b->GetLineStyleUpper(); }, 2},
        {"[config.background.linestyle]\nLineStyle33=0\nLineStyleKindUpperScale33=2",
         [](B b) { return b->GetLineStyleUpper(); }, 0},
        {"[config.background.linestyle]\nLineStyle33=1", [](B b) { return b->GetLineStyle(33); },
         1},
        {"[config.background.linestyle]\nLineStyleScale33=4.5",
         [](B b) { return b->GetLineStyleScale(); }, 4.5},
        {"[config.background.alphablending]\n0=50", [](B b) { return b->GetAlpha(0); }, 128},
        {"[config.background.alphablending]\n0=1", [](B b) { return b->GetAlpha(0); }, 3},
        {"[config.background.alphablending]\n16=0.5", [](B b) { return b->GetAlpha(16); }, 0},
        {"[config.background.alphablending]\n0=100", [](B b) { return b->GetAlpha(0); }, 255},
        {"[config.background.hatch.alphablending]\n2=1", [](B b) { return b->GetHatchAlpha(2); },
         3},
        {"[config.background.alphablending.hatch]\n2=50", [](B b) { return b->GetHatchAlpha(2); },
         128},
        {"[config.background.hatchcolor]\n2=99", [](B b) { return b->GetHatchColor(2); }, 99},
        {"[config.background.hatch]\n3=5", [](B b) { return b->GetHatchStyle(3); }, 5},
        {"[config.background.dim]\n2=0.5", [](B b) { return b->GetDim(2); }, 0.5},
        {"[config.background.threshold]\n7=off", [](B b) { return b->IsVisible(7); }, 0},
        {"[config.background.threshold]\n7=off", [](B b) { return b->IsNameVisible(7); }, 0},
        {"[config.background.threshold]\n7=maybe", [](B b) { return b->IsVisible(7); }, 0},
        {"[config.background.namethreshold]\n7=0.25", [](B b) { return b->GetNameThreshold(7); },
         0.25},
        {"[config.background]\nfont=4", [](B b) { return b->GetFont(); }, 4},
        {"[config.background]\nfont=-1", [](B b) { return b->GetFont(); }, 0},
        {"[config.background]\nborderwidthfactor=2.5",
         [](B b) { return b->GetBorderWidthFactor(); }, 2.5},
        {"[config.background]\nborderwidthfactor=-2", [](B b) { return b->GetBorderWidthFactor(); },
         1},
        {"[config.background]\nBuildingFrameSize=3", [](B b) { return b->GetBuildingFrameSize(); },
         3},
        {"[config.background]\nbuildingframesize=-3", [](B b) { return b->GetBuildingFrameSize(); },
         1},
        {"[config.background]\nscaleareasort=7.5", [](B b) { return b.GetScaleAreaSort(); }, 7.5},
        {"[config.background]\nOnlyLevelBuildings=yes",
         [](B b) { return b.GetOnlyLevelBuildings(); }, 1},
        {"[config.background]\nFilterTextAfterAreaInStableLabelMode=3",
         [](B b) { return b->GetFilterTextArea(); }, 3},
        {"[config.background.region.width]\nnumber34=2\nregions34=0.5,\nwidth34=10,20",
         [](B b) { return b->GetWidthAtScale(34, 0.5); }, 10},
        {"[config.background.region.width]\nnumber34=2\nregions34=0.5,\nwidth34=10,20",
         [](B b) { return b->GetWidthAtScale(34, 0.51); }, 20},
        {"[config.background.region.width]\nnumber32=3\nregions32=5,,\nwidth32=,4",
         [](B b) { return b->GetWidths(32)[1]; }, 4},
        {"[config.background.region.width]\nnumber33=3\nwidth33=9,8,7",
         [](B b) { return b->GetWidthRegions(33)[1]; }, 8},
        // A count no table holds is ignored: the default table stays and draws.
        {"[config.background.region.width]\nnumber34=2000000000\nwidth34=7",
         [](B b) { return b->GetWidthRegionCount(34); }, 30},
        {"[config.background.region.width]\nnumber34=2000000000\nwidth34=7",
         [](B b) { return b->GetWidthAtScale(34, 0.1); }, 7},
        {"[config.background.region.width]\nnumber32=1000\n",
         [](B b) { return b->GetWidthRegionCount(32); }, 1000},
    };
    for (const ReadCase& c : cases) {
        // Names the snippet in a failure message, since every case fails at the same line.
        SCOPED_TRACE(c.snippet);
        bool changed = false;
        // A fresh configuration for each case keeps one snippet's values from reaching the next.
        // The owner is null here, as no case needs an output scale.
        BackgroundConfiguration background(nullptr, &changed);
        background.SetDefaults();
        background.Read(*Document(c.snippet), WideString(u"/"), "background", "");
        EXPECT_EQ(c.setting(background), c.expected);
    }
}

// A changed count discards the default lists. If the file gives no new ones, the table has the new
// length but holds zeros, so type 34 draws with width 0 at every scale instead of mixing in old
// widths.
TEST_F(Background, ANewWidthCountWithoutItsListsDrawsWithZeroWidths) {
    Read("[config.background.region.width]\nnumber34=5\nnumber35=1\nwidth35=6\n");
    EXPECT_EQ(Impl().GetWidthRegionCount(34), 5);
    for (double bound : Impl().GetWidthRegions(34)) {
        EXPECT_EQ(bound, 0.0);
    }
    for (int32_t width : Impl().GetWidths(34)) {
        EXPECT_EQ(width, 0);
    }
    EXPECT_EQ(Impl().GetWidthAtScale(34, 1000), 0);
    // A single region has no bound at all, so its width 6 holds for every scale and the list of
    // bounds is empty.
    EXPECT_EQ(Impl().GetWidthAtScale(35, 0.1), 6);
    EXPECT_TRUE(Impl().GetWidthRegions(35).empty());
}

// The size on the output is the configured size times the owner's scale, here 3 * 2.0 = 6. It is
// worked out in UpdateForScale, not while reading, so the old size 1 stays until then.
TEST_F(Background, FrameSizeFollowsTheOutputScale) {
    m_owner.m_scale = 2.0;
    Read("[config.background]\nbuildingframesize=3\n");
    EXPECT_EQ(Impl().GetFrameSize(), 1) << "until the next pass";
    Impl().UpdateForScale(1.0);
    EXPECT_EQ(Impl().GetFrameSize(), 6);
}

// The painter reads derived values that stay fixed during a pass. Setting a colour alone leaves
// the dimmed colour as it was, while SetDim recomputes it at once.
TEST_F(Background, DerivedStateChangesOnlyWithUpdateForScale) {
    Impl().UpdateForScale(1.0);
    Impl().SetDimMode(1);
    Impl().SetDim(0.5, 6); // recomputed at once: base 0, 10731519 = red 255, green 191, blue 163
    // 0x515F80 is red 128, green 95 and blue 81, about half of each part of the default colour.
    EXPECT_EQ(Impl().GetDimmedColor(6), 0x515F80u);
    Impl().SetColor(0xC8C8C8, 6);
    EXPECT_EQ(Impl().GetDimmedColor(6), 0x515F80u);
    Impl().UpdateForScale(1.0);
    // Now the new colour counts: 0xC8 is 200, and half of it is 100, or 0x64.
    EXPECT_EQ(Impl().GetDimmedColor(6), 0x646464u);

    // A name is shown while the scale does not exceed its threshold. At 3.0 type 7 is past its 2.7
    // and loses its name.
    EXPECT_TRUE(Impl().IsNameShown(7)); // 1.0 <= 2.7
    EXPECT_FALSE(Impl().IsNameShown(9));
    Impl().UpdateForScale(3.0);
    EXPECT_FALSE(Impl().IsNameShown(7));
    EXPECT_TRUE(Impl().IsFrameShown(12));
    EXPECT_FALSE(Impl().IsFrameShown(0));
    // A building frame size of 0 turns off the frame of type 12, but again only after the next
    // update.
    Impl().SetBuildingFrameSize(0);
    Impl().UpdateForScale(3.0);
    EXPECT_FALSE(Impl().IsFrameShown(12));
}

// An index past the end is compared with entry 0. If the value equals entry 0 nothing happens;
// otherwise it is appended as the next entry, whatever index was given.
TEST_F(Background, SettersCompareSingleEntriesWithEntryZeroPastTheEnd) {
    Impl().SetVisible(false, 0);
    Impl().SetVisible(false, 40);
    EXPECT_FALSE(Impl().IsVisible(36)) << "nothing appended: entry 36 reads as entry 0";
    Impl().SetVisible(true, 40);
    EXPECT_TRUE(Impl().IsVisible(36)) << "appended at the end, not at 40";
    EXPECT_TRUE(Impl().IsAnyVisible());

    // The table has 36 colours. Setting entry 50 to the colour of entry 0 adds nothing, and
    // setting it to 5 adds entry 36, not entry 50.
    Impl().SetColor(Impl().GetColor(0), 50);
    EXPECT_EQ(Impl().GetColorCount(), 36);
    Impl().SetColor(5, 50);
    EXPECT_EQ(Impl().GetColorCount(), 37);
    EXPECT_EQ(Impl().GetColor(36), 5u);

    // Cleared here so that the next two setters alone decide the flag.
    m_changed = false;
    Impl().SetAlpha(0, 0);
    EXPECT_FALSE(m_changed) << "an equal value changes nothing";
    // Index -1 addresses all entries at once, including the one appended above, so nothing is
    // visible afterwards.
    Impl().SetVisible(false, -1);
    EXPECT_TRUE(m_changed);
    EXPECT_FALSE(Impl().IsAnyVisible());
}

// A style other than 0 gives a type its brush. Lines take the hatch colour and the ground takes
// the fill colour of the same type.
TEST_F(Background, HatchBrushesFollowTheStyle) {
    Impl().SetHatchColor(0x0000FF, 10);
    Impl().SetHatchStyle(3, 10);
    const HatchPattern* brush = Impl().GetHatchBrush(10);
    ASSERT_NE(brush, nullptr);
    EXPECT_EQ(brush->Kind(), 3);
    EXPECT_EQ(brush->BackgroundColour(), Impl().GetColor(10));
    EXPECT_EQ(brush->LineColour(), 0x0000FFu);

    Impl().SetAlpha(50, 10);
    Impl().SetHatchStyle(5, 10);
    Impl().UpdateForScale(1.0);
    // A new style changes the existing brush instead of replacing it, so the pointer fetched
    // earlier stays valid over the update.
    ASSERT_EQ(Impl().GetHatchBrush(10), brush);
    EXPECT_EQ(brush->Kind(), 5);
    ASSERT_NE(brush->Descriptor(), nullptr);
    EXPECT_NE(brush->Descriptor()->transparent, nullptr) << "a transparent fill shows through";
    // Once the hatch has a transparency of its own, the descriptor no longer carries the
    // transparent entry that the fill's transparency had caused.
    Impl().SetHatchAlpha(50, 10);
    Impl().UpdateForScale(1.0);
    EXPECT_EQ(brush->Descriptor()->transparent, nullptr);

    // Reading rewrites the style of every type, so type 10 loses its brush although the section
    // names only type 11. The pointer held above is therefore not used from here on.
    Read("[config.background.hatch]\n11=4\n");
    EXPECT_EQ(Impl().GetHatchBrush(10), nullptr) << "absent keys set style 0";
    EXPECT_NE(Impl().GetHatchBrush(11), nullptr);
    Read("[config.background]\nfont=1\n");
    EXPECT_EQ(Impl().GetHatchStyle(11), 0) << "a file without the section sets style 0 too";
    EXPECT_EQ(Impl().GetHatchBrush(11), nullptr);
}

// Adds a scratch folder to the defaults, for patterns that the configuration loads from picture
// files.
class BackgroundPatterns : public Background {
protected:
    BackgroundPatterns() : m_folder("patterns") {}
    void WriteFile(const char* name, const std::vector<uint8_t>& bytes) {
        // Binary mode keeps line feed bytes inside a picture unchanged. The temporary stream
        // closes at the end of the statement, so the file is complete before a Read opens it.
        std::ofstream(m_folder.Path() + "/" + name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<long>(bytes.size()));
    }
    ScratchFolder m_folder;
};

TEST_F(BackgroundPatterns, FileAndBase64KeysGivePatternsAndFillColours) {
    WriteFile("stone.bmp", Picture(0x102030));
    const std::string text = Base64Of(Picture(0x0A0B0C));
    // Long Base64 text may be spread over numbered keys that are joined in order. The first 40
    // characters decode to 30 bytes, less than a BMP header, so type 6 gets a picture only if both
    // keys are used.
    const std::string split =
        "[config.background.patternbytype]\n5=stone.bmp\n6-b64-0=" + text.substr(0, 40) +
        "\n6-b64-1=" + text.substr(40) + "\n";
    Read(split, m_folder.Path());
    ASSERT_NE(Impl().GetPattern(5), nullptr);
    // The fill colour is the pattern's first pixel with red and blue exchanged: pixel 0x102030 has
    // red 0x10, which goes into the lowest byte and gives 0x302010.
    EXPECT_EQ(Impl().GetColor(5), 0x302010u);
    ASSERT_NE(Impl().GetPattern(6), nullptr);
    EXPECT_EQ(Impl().GetColor(6), 0x0C0B0Au);
    EXPECT_EQ(Impl().GetPatternInfo(6)->width, 2);
    // Type 1 has no key in this text and still keeps its woodland, unlike other types without
    // keys.
    ASSERT_NE(Impl().GetPattern(1), nullptr);

    // A file name that leads nowhere: type 5 loses its pattern although Base64 keys are
    // present, and type 1 keeps its woodland.
    Read("[config.background.patternbytype]\n5=missing.bmp\n5-b64-0=" + text + "\n1=missing.bmp\n",
         m_folder.Path());
    EXPECT_EQ(Impl().GetPattern(5), nullptr);
    EXPECT_EQ(Impl().GetPattern(6), nullptr) << "a type without keys loses its pattern";
    ASSERT_NE(Impl().GetPattern(1), nullptr);
    EXPECT_EQ(Impl().GetPattern(1)->GetWidth(), 32);
}

// Covers a picture cut short, both as a file and as Base64, a file that is no picture, and
// characters outside the Base64 alphabet. Each leaves the type without a bitmap and without a
// record, so the painter never sees one without the other.
TEST_F(BackgroundPatterns, DamagedPicturesGiveNoPattern) {
    auto truncated = Picture(0x102030);
    truncated.resize(truncated.size() - 3); // the header promises more rows than are present
    WriteFile("short.bmp", truncated);
    WriteFile("text.bmp", {'h', 'e', 'l', 'l', 'o'});
    Read("[config.background.patternbytype]\n5=short.bmp\n6=text.bmp\n7-b64-0=" +
             Base64Of(truncated) + "\n8-b64-0=@@@@\n",
         m_folder.Path());
    for (int type : {5, 6, 7, 8}) {
        EXPECT_EQ(Impl().GetPattern(type), nullptr) << type;
        EXPECT_EQ(Impl().GetPatternInfo(type), nullptr) << type;
    }
}

TEST_F(BackgroundPatterns, EightBitPicturesAreRaisedAndPatternsDimmed) {
    // Two pixels with palette indexes 1 and 0: the first one resolves to 0x646464, which also
    // becomes the fill colour. A grey is the same in either byte order.
    fixtures::PaletteBmp palette{2, 1, 8, {0x000000, 0x646464}, {1, 0}, false};
    Read("[config.background.patternbytype]\n4-b64-0=" +
             Base64Of(fixtures::WritePaletteBmp(palette)) + "\n",
         m_folder.Path());
    ASSERT_NE(Impl().GetPattern(4), nullptr);
    EXPECT_EQ(Impl().GetPattern(4)->GetBitCount(), 24);
    EXPECT_EQ(Impl().GetColor(4), 0x646464u);

    // Dimming by -0.5 takes half off each part, from 100 to 50 or 0x32. It acts on the pixels at
    // once, without UpdateForScale.
    Impl().SetDim(-0.5, 4);
    EXPECT_EQ(Impl().GetPattern(4)->GetPixels()[0], 0x323232u);
    EXPECT_EQ(Impl().GetColor(4), 0x323232u) << "the dimmed first pixel is the fill colour";
    // The record must follow the dimmed bitmap, or the painter would go on with the pixels from
    // before.
    EXPECT_EQ(Impl().GetPatternInfo(4)->pixels, Impl().GetPattern(4)->GetPixels());

    // A null pattern removes the one in place.
    m_background.SetPattern(4, nullptr);
    EXPECT_EQ(Impl().GetPattern(4), nullptr);
}

} // namespace
