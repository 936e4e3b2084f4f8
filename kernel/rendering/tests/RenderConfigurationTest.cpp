/*
 * Checks the built-in state of CRenderConfiguration and how INI text or setters change it. Tests
 * either start from a bare object, which holds the defaults, or go through Loaded, which parses
 * text and hands it to ReadConfig; they then read the outcome back through getters. Single-key
 * rules run as one parameterised test over a table that pairs INI text with a checking function.
 * The later tests cover font groups, priority bands, area selection after SetViewport, printing
 * and the built-in images. Tests build their own configuration, so their order does not matter.
 */
#include "kernel/rendering/configuration/RenderConfiguration.h"

#include "common/ini/IniDocument.h"
#include "kernel/rendering/tests/IniText.h"
#include "testing/ScratchFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

namespace {

using initext::Document;

// Uses EXPECT rather than ASSERT because the ASSERT macros need a function returning void. A
// failed read is therefore reported, but the caller still receives the object and its own checks
// go on. Empty text has to count as a successful read, since callers pass it too.
std::unique_ptr<CRenderConfiguration> Loaded(const std::string& text) {
    auto configuration = std::make_unique<CRenderConfiguration>();
    EXPECT_TRUE(configuration->ReadConfig(*Document(text), false, WideString(u"")));
    return configuration;
}

// ---- Defaults ----

TEST(RenderConfigurationDefaults, RoadClassColoursAndWidthTable) {
    CRenderConfiguration c;
    // Position k in both arrays is the street class passed to the getters, so entries cannot be
    // reordered without changing which class they describe.
    const uint32_t inner[16] = {65280,    65535,    5921535,  5921535,  65535,   65535,
                                16777215, 16777215, 16769248, 12632256, 4210953, 65280,
                                65280,    65280,    65280,    65280};
    const uint32_t frame[16] = {65280,    5921535,  5921535,  5921535,  10526880, 12040119,
                                12632256, 10066329, 16769248, 12632256, 65280,    65280,
                                65280,    65280,    65280,    65280};
    for (int k = 0; k < 16; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(c.GetStreetInnerColor(k), inner[k]);
        EXPECT_EQ(c.GetStreetFrameColor(k), frame[k]);
        // No dim factor has been set, so the dimmed colour must equal the plain one. A default
        // that already dims would show up here.
        EXPECT_EQ(c.GetDimmedStreetInnerColor(k), inner[k]);
    }
    // The count is asserted first because the bounds and the width columns below are addressed by
    // region. Bounds fall from 200 at region 0 to 0.05 at region 15, so later columns belong to
    // smaller scale values.
    ASSERT_EQ(c.GetWidthRegionCount(), 16);
    EXPECT_EQ(c.GetWidthRegionBound(0), 200);
    EXPECT_EQ(c.GetWidthRegionBound(15), 0.05);
    // Rows are street classes, columns are width regions. Widths do not simply grow along a row:
    // row 9 climbs to 12 at column 12 and then drops to 5, so the numbers have to be kept as a
    // table and cannot be derived from a neighbour.
    const int32_t widths[16][16] = {{3, 4, 4, 6, 8, 8, 9, 10, 11, 12, 14, 18, 25, 30, 40, 40},
                                    {3, 4, 4, 6, 8, 8, 9, 10, 11, 12, 14, 18, 22, 26, 30, 34},
                                    {1, 2, 2, 3, 4, 5, 6, 7, 9, 10, 13, 17, 21, 25, 29, 33},
                                    {1, 1, 2, 2, 3, 4, 5, 6, 9, 9, 13, 17, 21, 25, 29, 33},
                                    {1, 1, 2, 3, 3, 4, 5, 6, 9, 9, 13, 17, 21, 25, 29, 33},
                                    {1, 1, 2, 3, 3, 3, 4, 5, 6, 8, 10, 14, 18, 22, 26, 30},
                                    {1, 1, 1, 1, 1, 1, 1, 3, 4, 6, 8, 12, 16, 20, 24, 28},
                                    {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1},
                                    {0, 0, 0, 0, 0, 0, 1, 2, 3, 5, 7, 11, 15, 19, 23, 27},
                                    {0, 0, 0, 0, 0, 0, 1, 1, 2, 3, 4, 8, 12, 5, 5, 5},
                                    {0, 0, 0, 0, 0, 0, 1, 3, 3, 6, 8, 10, 10, 10, 10, 10},
                                    {0, 0, 0, 0, 0, 0, 1, 3, 3, 6, 8, 10, 10, 10, 10, 10},
                                    {0, 0, 0, 0, 0, 0, 1, 3, 3, 6, 8, 10, 10, 10, 10, 10},
                                    {0, 0, 0, 0, 0, 0, 1, 3, 3, 6, 8, 10, 10, 10, 10, 10},
                                    {0, 0, 0, 0, 0, 0, 1, 3, 3, 6, 8, 10, 10, 10, 10, 10},
                                    {0, 0, 0, 0, 0, 0, 1, 3, 3, 6, 8, 10, 10, 10, 10, 10}};
    for (int k = 0; k < 16; ++k) {
        for (int r = 0; r < 16; ++r) {
            EXPECT_EQ(c.GetStreetWidth(k, r), widths[k][r]) << k << "," << r;
        }
    }
    // One step past either end, class 16 or region 16, answers 0 instead of reading beyond the 16
    // by 16 table.
    EXPECT_EQ(c.GetStreetWidth(16, 0), 0);
    EXPECT_EQ(c.GetStreetWidth(0, 16), 0);
}

TEST(RenderConfigurationDefaults, SignColourRecordsByCountry) {
    CRenderConfiguration c;
    // Holds the entries that differ between countries: positions 1, 2 and 4 of the background
    // record and position 2 of the font record. Positions that are equal for all listed codes are
    // checked against literals in the loop.
    struct Case {
        int32_t code;
        uint32_t background1;
        uint32_t background2;
        uint32_t background4;
        uint32_t font2;
    };
    const Case cases[] = {
        {0, 16711680, 65535, 32512, 0},          {32, 16777215, 15638095, 32512, 16777215},
        {33, 8591105, 255, 65535, 16777215},     {44, 16409856, 26112, 16777215, 1961715},
        {49, 16711680, 65535, 32512, 0},         {39, 3500544, 7607828, 16777215, 16777215},
        {31, 2363854, 65535, 32512, 0},          {34, 8258561, 398060, 1067471, 16777215},
        {51, 8258561, 16777215, 1067471, 0},     {45, 65535, 65535, 16777215, 0},
        {43, 7607828, 7607828, 32512, 16777215}, {41, 255, 16711680, 32512, 16777215}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.code);
        // Has must be checked separately, because Get also answers for a code that has no record
        // and would hide a missing one.
        EXPECT_TRUE(c.SignBackgroundColors().Has(k.code));
        const auto& background = c.SignBackgroundColors().Get(k.code);
        const auto& font = c.SignFontColors().Get(k.code);
        EXPECT_EQ(background[0], 16777215U);
        EXPECT_EQ(background[1], k.background1);
        EXPECT_EQ(background[2], k.background2);
        EXPECT_EQ(background[4], k.background4);
        EXPECT_EQ(background[7], 0U);
        EXPECT_EQ(font[2], k.font2);
        EXPECT_EQ(font[6], 16711680U);
    }
    // The case table lists 12 codes, so this count also proves that no further country record
    // exists. Adding a default country means extending both.
    EXPECT_EQ(c.SignBackgroundColors().Count(), 12);
    // A code without a record of its own answers that of code 0.
    EXPECT_FALSE(c.SignBackgroundColors().Has(40));
    // Code 40 yields 16711680 at position 1, the value listed for code 0 in the table above.
    EXPECT_EQ(c.SignBackgroundColors().Get(40)[1], 16711680U);
}

TEST(RenderConfigurationDefaults, DefaultFontSet) {
    CRenderConfiguration c;
    struct Font {
        const char* face;
        int8_t height;
        int32_t weight;
        uint8_t option;
        bool frame;
        bool rotatable;
        bool smoothed;
    };
    // The order is part of the contract: other defaults name a font by its position in this set.
    // Inserting an entry in the middle would shift the sign, street and town font numbers checked
    // further down.
    const Font fonts[19] = {
        {"Arial", -23, 700, 8, true, false, false},  {"Arial", -16, 700, 8, true, false, false},
        {"Arial", -12, 700, 8, true, false, false},  {"Arial", -10, 700, 8, true, false, false},
        {"Arial", -10, 400, 1, false, false, false}, {"Arial", -13, 700, 8, true, true, true},
        {"Arial", -11, 700, 8, true, true, true},    {"Arial", -9, 400, 8, false, false, false},
        {"arial", -40, 700, 8, true, false, false},  {"arial", -9, 700, 8, true, false, false},
        {"arial", -11, 700, 8, true, false, false},  {"arial", -14, 700, 8, true, false, false},
        {"arial", -17, 700, 8, true, false, false},  {"arial", -18, 700, 8, true, false, false},
        {"arial", -20, 700, 8, true, false, false},  {"arial", -25, 700, 8, true, false, false},
        {"arial", -32, 700, 8, true, false, false},  {"Arial", -9, 700, 8, false, false, false},
        {"Arial", -10, 700, 1, false, false, false}};
    EXPECT_EQ(c.GetFontMapper()->Group(0).Count(), 19);
    for (int i = 0; i < 19; ++i) {
        SCOPED_TRACE(i);
        FontRecord* record = nullptr;
        // Asserts rather than expects, since record stays null when the lookup fails and the
        // following lines dereference it.
        ASSERT_TRUE(c.GetGroupFont(0, i, &record));
        // The comparison is case-sensitive, so the mix of "Arial" and "arial" in the expected set
        // matters.
        EXPECT_STREQ(record->faceName.data(), fonts[i].face);
        EXPECT_EQ(record->size, fonts[i].height);
        EXPECT_EQ(record->weight, fonts[i].weight);
        EXPECT_EQ(record->attribute, fonts[i].option);
        // The record keeps these switches as numbers, so they are turned into truth values before
        // being compared with the bool columns.
        EXPECT_EQ(record->halo != 0, fonts[i].frame);
        EXPECT_EQ(record->noGdi != 0, fonts[i].rotatable);
        EXPECT_EQ(record->antiAliased != 0, fonts[i].smoothed);
    }
    // Sign and house number font, street fonts, and town fonts by height (10 is font 3).
    EXPECT_EQ(c.GetSignFont(), 4);
    EXPECT_EQ(c.GetHouseNumberFont(), 4);
    EXPECT_EQ(c.GetStreetFont(0, 0), 5);
    // The four samples are the corners of two blocks: street types 0 to 3 use font 5 and types 4
    // to 8 use font 6, over regions 0 to 3.
    EXPECT_EQ(c.GetStreetFont(3, 3), 5);
    EXPECT_EQ(c.GetStreetFont(4, 0), 6);
    EXPECT_EQ(c.GetStreetFont(8, 3), 6);
    EXPECT_EQ(c.Town().GetRegionCount(), 11);
    EXPECT_EQ(c.Town().GetFont(0, 0), 16);  // 32
    // Town fonts are indexes into the set above, found from a height. Height 12 gives index 2,
    // whose size is -12. Height 11 gives index 10, not index 6, which has the same size but is
    // rotatable and smoothed. Height 0 gives index 0.
    EXPECT_EQ(c.Town().GetFont(0, 9), 2);   // 12
    EXPECT_EQ(c.Town().GetFont(1, 10), 3);  // 10
    EXPECT_EQ(c.Town().GetFont(2, 4), 14);  // 20
    EXPECT_EQ(c.Town().GetFont(3, 8), 0);   // 0
    EXPECT_EQ(c.Town().GetFont(15, 1), 10); // 11
    EXPECT_EQ(c.Town().GetRegionBound(9), 5000);
    EXPECT_EQ(c.GetCurrentArea()->Impl().GetFont(), 6);
    EXPECT_EQ(c.Heights().Impl().GetFont(), 6);
}

TEST(RenderConfigurationDefaults, EmptyOrMissingFileKeepsEveryDefault) {
    CRenderConfiguration defaults;
    // Compares the street colours and the whole width table with a fresh object, then a few single
    // values with literals. The literals also catch the case where the defaults themselves have
    // moved, which a comparison of two objects would miss.
    const auto same = [&defaults](const CRenderConfiguration& c) {
        for (int k = 0; k < 16; ++k) {
            EXPECT_EQ(c.GetStreetInnerColor(k), defaults.GetStreetInnerColor(k));
            for (int r = 0; r < 16; ++r) {
                EXPECT_EQ(c.GetStreetWidth(k, r), defaults.GetStreetWidth(k, r));
            }
        }
        EXPECT_EQ(c.SignBackgroundColors().Count(), 12);
        EXPECT_EQ(c.GetFontMapper()->Group(0).Count(), 19);
        EXPECT_EQ(c.GetMaxResolution(), 0.04);
        EXPECT_EQ(c.GetLevelTo(7), 99999999);
        EXPECT_EQ(c.GetStreetRegionBound(3), 99999);
    };
    auto empty = Loaded("");
    same(*empty);

    const ScratchFolder folder("rendercfg");
    CRenderConfiguration missing;
    const std::string path = folder.Path() + "/render.ini";
    // Nothing has written render.ini into the scratch folder, so the read has to report false and
    // leave the object as constructed. The path is widened character by character, which expects a
    // plain ASCII path.
    EXPECT_FALSE(
        missing.ReadConfig(WideString(std::u16string(path.begin(), path.end()).c_str()), false));
    same(missing);
}

// The map view restores the defaults before it reads a file again: nothing of the earlier
// file may stay behind.
TEST(RenderConfigurationDefaults, SetDefaultsUndoesWhatAFileSet) {
    auto c = Loaded("[detail]\nstreetMaxDeltaLevel=3\nstreet=2\n"
                    "[map]\ntotalrect=10,20,30,5\nmaxresolution=1\n"
                    "[config.sign.mainnode]\nshortName=1\n"
                    "[config.street.generic]\nlanguage=49\n");
    // These checks prove that the file took effect before the reset. Without them the test would
    // also pass if the keys were not read at all.
    ASSERT_TRUE(c->GetMainNodeShortName());
    ASSERT_EQ(c->GetStreetMaxDeltaLevel(), 3);
    ASSERT_EQ(c->GetTotalRect().right, 30);
    c->SetDefaults(false);
    const CRenderConfiguration defaults;
    EXPECT_EQ(c->GetMainNodeShortName(), defaults.GetMainNodeShortName());
    EXPECT_EQ(c->GetStreetMaxDeltaLevel(), 8);
    // In this rectangle top is larger than bottom, because map y grows upwards. Code that expects
    // top below bottom, as with pixel rectangles, must not be applied to it.
    const RECT total = c->GetTotalRect();
    EXPECT_EQ(total.left, 0);
    EXPECT_EQ(total.top, 8323072);
    EXPECT_EQ(total.right, 8323072);
    EXPECT_EQ(total.bottom, 2080768);
    EXPECT_EQ(c->GetStreetDetail(), 0);
    EXPECT_EQ(c->GetMaxResolution(), 0.04);
    EXPECT_EQ(c->GetLanguage(), 0);
}

// ---- Keys ----

struct KeyCase {
    // Becomes part of the test name, so it must be unique in the table and consist of letters,
    // digits and underscores only, as googletest demands.
    const char* name;
    const char* text;
    std::function<void(const CRenderConfiguration&)> check;
};

class RenderIniKeys : public testing::TestWithParam<KeyCase> {};

// Loads a new configuration for the parameter at hand, so no case sees keys set by another one.
TEST_P(RenderIniKeys, Apply) {
    auto c = Loaded(GetParam().text);
    GetParam().check(*c);
}

const KeyCase kKeyCases[] = {
    {"ColourKeyZeroIsRoadClassOne", "[config.streeti.colorbytype]\n0=255\n15=255\n",
     [](const CRenderConfiguration& c) {
         // File keys count from 0 but set the class one higher: key 0 colours class 1 and leaves
         // class 0 alone. Key 15 would be class 16, which does not exist, so class 15 keeps 65280
         // as well.
         EXPECT_EQ(c.GetStreetInnerColor(1), 255U);
         EXPECT_EQ(c.GetStreetInnerColor(0), 65280U);
         EXPECT_EQ(c.GetStreetInnerColor(15), 65280U);
     }},
    {"FrameColourKey", "[config.streetf.colorbytype]\n14=7\n",
     [](const CRenderConfiguration& c) { EXPECT_EQ(c.GetStreetFrameColor(15), 7U); }},
    {"WidthRegionsAscendingInFileDescendingInTable",
     "[config.street.width.regions]\nnumber=3\n0=1\n1=10\n2=100\n",
     [](const CRenderConfiguration& c) {
         // The file lists bounds upwards and the table holds them downwards. With three regions
         // key 0 lands at index 2 and key 2 at index 0, so 1, 10, 100 reads back as 100, 10, 1.
         ASSERT_EQ(c.GetWidthRegionCount(), 3);
         EXPECT_EQ(c.GetWidthRegionBound(0), 100);
         EXPECT_EQ(c.GetWidthRegionBound(1), 10);
         EXPECT_EQ(c.GetWidthRegionBound(2), 1);
         // Setting the region count discards the default widths, which belonged to other bounds,
         // and fills all 16 classes with 5. A file that changes the regions therefore has to
         // supply its own widths too.
         for (int k = 0; k < 16; ++k) {
             for (int r = 0; r < 3; ++r) {
                 EXPECT_EQ(c.GetStreetWidth(k, r), 5);
             }
         }
     }},
    {"WidthListWithEmptyFields", "[config.street.width]\n2=9,,7\n",
     [](const CRenderConfiguration& c) {
         // An empty field keeps the value already there but still uses up its position. Row 2
         // starts as 1, 2, 2, so "9,,7" gives 9, 2, 7.
         EXPECT_EQ(c.GetStreetWidth(2, 0), 9);
         EXPECT_EQ(c.GetStreetWidth(2, 1), 2);
         EXPECT_EQ(c.GetStreetWidth(2, 2), 7);
     }},
    {"OnewayKeyTwelveHasNoEffect", "[config.street.onewaythreshold]\n12=5\n8=3\n",
     [](const CRenderConfiguration& c) {
         // Entries 0 to 7 show that a single key changes just its own entry: they stay at 1 while
         // key 8 takes the 3. Key 12 is dropped and index 12 reads 0, not 5.
         for (int i = 0; i < 8; ++i) {
             EXPECT_EQ(c.GetOnewayThreshold(i), 1);
         }
         EXPECT_EQ(c.GetOnewayThreshold(8), 3);
         EXPECT_EQ(c.GetOnewayThreshold(12), 0);
     }},
    {"InternationalSignWithoutColoursIsBlackAndAGapEndsTheList",
     "[config.sign.international]\ncountrycode0=77\ncountrycode2=78\nsignbackgroundcolor2=1,2\n",
     [](const CRenderConfiguration& c) {
         // A code listed without colours gets a real record filled with 0. It does not borrow the
         // colours of code 0, as an unlisted code would.
         EXPECT_TRUE(c.SignBackgroundColors().Has(77));
         for (uint32_t colour : c.SignBackgroundColors().Get(77)) {
             EXPECT_EQ(colour, 0U);
         }
         for (uint32_t colour : c.SignFontColors().Get(77)) {
             EXPECT_EQ(colour, 0U);
         }
         // Reading stops at the missing countrycode1, so countrycode2 is not reached although it
         // has colours. Only Has can show this, because Get would answer the record of code 0.
         EXPECT_FALSE(c.SignBackgroundColors().Has(78));
     }},
    {"InternationalSignReplacesAnExistingCode",
     "[config.sign.international]\ncountrycode0=33\nsignbackgroundcolor0=1,2,3,4,5,6,7,8,9\n",
     [](const CRenderConfiguration& c) {
         // Code 33 is among the 12 defaults, so its record is overwritten and the count stays the
         // same. Of the nine colours the eighth is stored at index 7; the ninth is dropped and
         // index 8 reads 0.
         EXPECT_EQ(c.SignBackgroundColors().Count(), 12);
         EXPECT_EQ(c.SignBackgroundColors().Get(33)[7], 8U);
         EXPECT_EQ(c.SignBackgroundColors().Get(33)[8], 0U);
     }},
    {"StreetNamesVisibleWithoutKey", "[config.street.visible]\nline=0\n",
     [](const CRenderConfiguration& c) {
         // A section that mentions only the line switch leaves the name switch on, so a missing
         // key does not mean off.
         EXPECT_TRUE(c.GetShowStreetName());
         EXPECT_FALSE(c.GetShowStreetLine());
     }},
    {"MaxResolutionFloor", "[map]\nmaxresolution=0.001\n",
     [](const CRenderConfiguration& c) { EXPECT_EQ(c.GetMaxResolution(), 0.004); }},
    {"SignTextCheckSpaceZeroIsOne",
     "[config.sign]\nsigntextcheckspace=0\nsigntextadditionalspace=0\n",
     [](const CRenderConfiguration& c) {
         // Zero is raised to 1 for both spaces, so later code gets at least 1 from a file that
         // asks for none.
         EXPECT_EQ(c.GetSignTextCheckSpace(), 1);
         EXPECT_EQ(c.GetSignTextAdditionalSpace(), 1);
     }},
    {"Language34IsZero", "[config.street.generic]\nlanguage=34\n",
     [](const CRenderConfiguration& c) { EXPECT_EQ(c.GetLanguage(), 0); }},
    {"Language35IsKept", "[config.street.generic]\nlanguage=35\n",
     [](const CRenderConfiguration& c) { EXPECT_EQ(c.GetLanguage(), 35); }},
    {"LevelOneFromLeavesLevelZero", "[config.leveling]\nlevel1from=5\n",
     [](const CRenderConfiguration& c) {
         // Unlike levels 2 and 7 in the next cases, the start of level 1 does not move the end of
         // the level below: level 0 stays at 0 to 0.
         EXPECT_EQ(c.GetLevelFrom(1), 5);
         EXPECT_EQ(c.GetLevelFrom(0), 0);
         EXPECT_EQ(c.GetLevelTo(0), 0);
         EXPECT_EQ(c.GetLevelTo(1), 4);
     }},
    {"LevelTwoFromEndsLevelOne", "[config.leveling]\nlevel2from=8\n",
     [](const CRenderConfiguration& c) {
         // Neighbouring levels share their border. Giving level 2 the start 8 also sets the end of
         // level 1 to 8, so no scale falls between them.
         EXPECT_EQ(c.GetLevelFrom(2), 8);
         EXPECT_EQ(c.GetLevelTo(1), 8);
     }},
    {"LevelSevenFromOpensTheTop", "[config.leveling]\nlevel7from=3000\n",
     [](const CRenderConfiguration& c) {
         // The same sharing applies to level 6, while the top level keeps its very large end and
         // so stays open.
         EXPECT_EQ(c.GetLevelFrom(7), 3000);
         EXPECT_EQ(c.GetLevelTo(6), 3000);
         EXPECT_EQ(c.GetLevelTo(7), 99999999);
     }},
    {"StreetRegionCountResetsFontsAndNameColours",
     "[config.streetregions]\nnumber=5\n0=1\n3=4\n4=99\n[config.streetnamecolors]\n1=9\n",
     [](const CRenderConfiguration& c) {
         // Growing from 4 to 5 regions resets the street fonts and name colours of the old layout
         // to 0. Bounds without a key, such as region 1 here, read 0 too.
         ASSERT_EQ(c.GetStreetRegionCount(), 5);
         EXPECT_EQ(c.GetStreetRegionBound(0), 1);
         EXPECT_EQ(c.GetStreetRegionBound(1), 0);
         EXPECT_EQ(c.GetStreetRegionBound(3), 4);
         EXPECT_EQ(c.GetStreetRegionBound(4), 0); // keys above 3 are not read
         for (int r = 0; r < 5; ++r) {
             EXPECT_EQ(c.GetStreetFont(0, r), 0);
             EXPECT_EQ(c.GetStreetNameColor(0, r), 0U);
         }
         // The colour key is applied after the region count, otherwise the reset would wipe it.
         // Its single value fills region 0 and the other regions of type 1 stay 0.
         EXPECT_EQ(c.GetStreetNameColor(1, 0), 9U);
         EXPECT_EQ(c.GetStreetNameColor(1, 4), 0U);
     }},
    {"SmallerStreetRegionCountIsIgnored", "[config.streetregions]\nnumber=2\n",
     [](const CRenderConfiguration& c) {
         // A count below the present 4 changes nothing, and the reset that comes with a new count
         // does not run either: font 5 is still in place.
         EXPECT_EQ(c.GetStreetRegionCount(), 4);
         EXPECT_EQ(c.GetStreetFont(0, 0), 5);
     }},
    {"NegativeThresholdsIgnored",
     "[config.street.threshold]\n0=-1\n1=7\n[config.street.namethreshold]\n2=-3\n",
     [](const CRenderConfiguration& c) {
         // A negative entry is skipped on its own. Key 0 keeps 9999 while key 1 of the same
         // section is still applied.
         EXPECT_EQ(c.GetStreetThreshold(0), 9999);
         EXPECT_EQ(c.GetStreetThreshold(1), 7);
         EXPECT_EQ(c.GetStreetNameThreshold(2), 8);
     }},
    {"FerryNameAboveItsLineIgnored",
     "[config.ferry]\nnationalline=50\nnationalname=60\ninternationalline=5\n"
     "internationalname=4\n",
     [](const CRenderConfiguration& c) {
         // The test is made on the incoming name value: 60 is above its line limit 50 and is
         // refused, 4 is below 5 and is taken. The name limit that stays, 70, is not pulled down
         // to the new line limit.
         EXPECT_EQ(c.GetFerryNationalLine(), 50);
         EXPECT_EQ(c.GetFerryNationalName(), 70);
         EXPECT_EQ(c.GetFerryInternationalName(), 4);
     }},
    {"HouseNumbers",
     "[config.housenumbers]\nshowHouseNr=0.5\nhousenr=260\ndistanceToStreetBorder=-7\n",
     [](const CRenderConfiguration& c) {
         // The font reads 4 although the file says 260, and the distance -7 is kept as its
         // magnitude 7.
         EXPECT_EQ(c.GetHouseNumberScale(), 0.5);
         EXPECT_EQ(c.GetHouseNumberFont(), 4);
         EXPECT_EQ(c.GetHouseNumberDistance(), 7);
     }},
    {"WidthFactors",
     "[config.street.generic]\nstreetwidthfactor=-2\ntunnelwidthfactor=-1\nbridgewidthfactor=2\n",
     [](const CRenderConfiguration& c) {
         // Negative factors do not share one rule: street -2 reads as 0, while tunnel -1 reads as
         // 1.
         EXPECT_EQ(c.GetStreetWidthFactor(), 0);
         EXPECT_EQ(c.GetTunnelWidthFactor(), 1);
         EXPECT_EQ(c.GetBridgeWidthFactor(), 2);
     }},
    {"MaxSignTypeRange", "[config.sign]\nmaxsigntype=16\n",
     [](const CRenderConfiguration& c) { EXPECT_EQ(c.GetMaxSignType(), 3); }},
    {"TotalRectReachesTheSectionGuard", "[map]\ntotalrect=10,900,1000,20\n",
     [](const CRenderConfiguration& c) {
         EXPECT_EQ(c.GetTotalRect().left, 10);
         EXPECT_EQ(c.GetTotalRect().bottom, 20);
         // The section guard keeps its own copy of the rectangle, which has to follow when the key
         // is read. SectionGuard cannot be called on a const object; the cast is allowed because
         // Apply loads a non-const configuration.
         EXPECT_EQ(const_cast<CRenderConfiguration&>(c).SectionGuard().GetSavedTotalRect().right,
                   1000);
     }},
};

// The generator replaces the default numeric suffix with the case name, so a failure reads like
// RenderConfiguration/RenderIniKeys.Apply/FrameColourKey.
INSTANTIATE_TEST_SUITE_P(RenderConfiguration, RenderIniKeys, testing::ValuesIn(kKeyCases),
                         [](const testing::TestParamInfo<KeyCase>& param) {
                             return std::string(param.param.name);
                         });

// The street switches of a file stand for the whole section: a key left out restores the
// default, also over what a setter (the street view) had set.
TEST(RenderConfiguration, StreetSwitchesAbsentFromTheFileReturnToTheirDefaults) {
    CRenderConfiguration c;
    // Both switches start off, so a name switch that is on after the read can only come from the
    // restored default, not from an untouched member.
    c.SetShowStreetName(false);
    c.SetShowStreetLine(false);
    ASSERT_TRUE(
        c.ReadConfig(*Document("[config.street.visible]\nline=0\n"), false, WideString(u"")));
    EXPECT_TRUE(c.GetShowStreetName());
    EXPECT_FALSE(c.GetShowStreetLine());
    // The second read has no street section at all and still undoes line=0 from the first. Reading
    // two files in a row therefore does not combine their street switches.
    ASSERT_TRUE(c.ReadConfig(*Document(""), false, WideString(u"")));
    EXPECT_TRUE(c.GetShowStreetLine());
    EXPECT_FALSE(c.GetShowHiddenStreets());
}

TEST(RenderConfiguration, KeysApplyInTheTablesOrderWhateverTheFileOrder) {
    // Written in reverse: the street fonts and widths still see the new region counts, the
    // town fonts the new town regions, and the dimmed colours the dim mode and factor.
    auto c = Loaded("[config.street.width]\n0=7,8\n"
                    "[config.street.width.regions]\nnumber=2\n0=1\n1=50\n"
                    "[config.streetfonts]\n0=1,2,3,4,5\n"
                    "[config.streetregions]\nnumber=5\n"
                    "[config.townfonts]\n0=4,5,6\n"
                    "[config.townregions]\nnumber=12\n"
                    "[config.streeti.colorbytype]\n0=16777215\n"
                    "[dim]\nstreet=1\n"
                    "[map]\ndimmode=1\nbackgroundcolor=255\n");
    // Setting the region count refills the widths with 5, so 7 and 8 survive only if the counts
    // are applied before the width list.
    EXPECT_EQ(c->GetStreetWidth(0, 0), 7);
    EXPECT_EQ(c->GetStreetWidth(0, 1), 8);
    EXPECT_EQ(c->GetWidthRegionBound(0), 50);
    // Region 4 exists only after the count has grown to 5, and growing it clears the fonts. A font
    // list applied earlier would have lost its fifth value.
    EXPECT_EQ(c->GetStreetFont(0, 4), 5);
    EXPECT_EQ(c->Town().GetRegionCount(), 12);
    EXPECT_EQ(c->Town().GetFont(0, 2), 6);
    // Dim mode 1 with factor 1: the dimming base itself.
    EXPECT_EQ(c->GetDimmedStreetInnerColor(1), 255U);
}

TEST(RenderConfiguration, DimmingByModeAndFactor) {
    CRenderConfiguration c;
    // A factor outside -1 to 1 gives black everywhere: street inner and frame colours, sign
    // colours and label colours are all checked for it.
    c.SetStreetDimFactor(1.5);
    for (int k = 0; k < 16; ++k) {
        EXPECT_EQ(c.GetDimmedStreetInnerColor(k), 0U);
        EXPECT_EQ(c.GetDimmedStreetFrameColor(k), 0U);
    }
    EXPECT_EQ(c.SignBackgroundColors().GetDimmed(33)[0], 0U);
    EXPECT_EQ(c.GetDimmedLabelColor(0), 0U);

    // In mode 1 the target is the background colour. At factor 1 nothing of the own colour is
    // left, so every class answers 0x123456 whatever it started with.
    c.SetDimMode(1);
    c.SetBackgroundColor(0x123456);
    c.SetStreetDimFactor(1);
    for (int k = 0; k < 16; ++k) {
        EXPECT_EQ(c.GetDimmedStreetInnerColor(k), 0x123456U);
    }
    EXPECT_EQ(c.SignFontColors().GetDimmed(0)[1], 0x123456U);

    c.SetDimMode(0);
    // Channels are dimmed one by one. Halfway from 128 to 255 is 191.5 and comes out as 192
    // (0xC0); halfway from 0 comes out as 128. Going to black, half of 255 is 127.5 and comes out
    // as 127 (0x7F), so the two directions end on different sides of the half.
    EXPECT_EQ(c.DimColor(0x000080, 0.5), 0x8080C0U);  // towards white
    EXPECT_EQ(c.DimColor(0x0000FF, -0.5), 0x00007FU); // towards black
    EXPECT_EQ(c.DimColor(0xABCDEF, 0), 0xABCDEFU);
    // A factor that is not a number dims to black like one outside -1..1, in both modes.
    EXPECT_EQ(c.DimColor(0xABCDEF, std::nan("")), 0U);
    // NaN fails every ordered comparison, so a range check written as "below -1 or above 1" would
    // let it through. Mode 1 is tried as well because its target colour is not black.
    c.SetDimMode(1);
    EXPECT_EQ(c.DimColor(0xABCDEF, std::nan("")), 0U);
}

// ---- Fonts ----

TEST(RenderConfigurationFonts, FileWithoutFontSectionsKeepsTheDefaultSet) {
    // The text is not empty, so this shows that reading other sections does not clear the fonts.
    // Only font sections replace the default set.
    auto c = Loaded("[map]\nsmooth=0\n");
    EXPECT_EQ(c->GetFontMapper()->Group(0).Count(), 19);
}

TEST(RenderConfigurationFonts, FontLineWithThreeFieldsIsAddedEvenWhenEqual) {
    auto c = Loaded("[config.fontmap]\n0=Arial,-12,700\n1=Arial,-12,700\n");
    // Two lines, then the two fixed fonts.
    ASSERT_EQ(c->GetFontMapper()->Group(0).Count(), 4);
    FontRecord* record = nullptr;
    // Index 1 is the second, identical line. Equal lines are not merged, because merging would
    // shift the numbers of the fonts after them.
    ASSERT_TRUE(c->GetGroupFont(0, 1, &record));
    EXPECT_STREQ(record->faceName.data(), "Arial");
    EXPECT_EQ(record->size, -12);
    EXPECT_EQ(record->weight, 700);
    // Adds up the seven fields that a three-field line leaves out; the total is 0 only when they
    // are all unset.
    EXPECT_EQ(record->underline + record->italic + record->strikeOut + record->halo +
                  record->noGdi + record->antiAliased + record->attribute,
              0);
}

TEST(RenderConfigurationFonts, FontKeysStopAtTheFirstGap) {
    // Key 2 is missing, so key 3 is not read and face C does not appear. Index 2 is then already
    // the first of the two fonts appended after the file's lines, which gives a count of 4.
    auto c = Loaded("[config.fontmap]\n0=A,-9\n1=B,-9\n3=C,-9\n");
    FontRecord* record = nullptr;
    ASSERT_TRUE(c->GetGroupFont(0, 2, &record));
    EXPECT_STREQ(record->faceName.data(), "Arial"); // the first fixed font
    EXPECT_EQ(c->GetFontMapper()->Group(0).Count(), 4);
}

TEST(RenderConfigurationFonts, AllTenFieldsAndALongFaceName) {
    const std::string longName(60, 'x');
    // Only the sixth value is 3, which ties it to attribute; the other switches are all 1, so
    // their order is not told apart here. The second line carries a face name of 60 characters.
    auto c = Loaded("[config.fontmap]\n0=Verdana,-15,400,1,1,3,1,1,1,1\n1=" + longName + ",-9\n");
    FontRecord* record = nullptr;
    ASSERT_TRUE(c->GetGroupFont(0, 0, &record));
    EXPECT_EQ(record->underline, 1);
    EXPECT_EQ(record->italic, 1);
    EXPECT_EQ(record->attribute, 3);
    EXPECT_EQ(record->halo, 1);
    EXPECT_EQ(record->noGdi, 1);
    EXPECT_EQ(record->antiAliased, 1);
    EXPECT_EQ(record->strikeOut, 1);
    ASSERT_TRUE(c->GetGroupFont(0, 1, &record));
    // The name is cut to 49 characters and still ends with a zero, which strlen needs to stop
    // inside the buffer.
    EXPECT_EQ(std::strlen(record->faceName.data()), 49U);
}

TEST(RenderConfigurationFonts, GroupSectionsCountOnlyWithoutGaps) {
    auto c = Loaded("[config.fontmap.group2]\n0=Two,-9\n");
    // One group counted (group 2 has key 0, group 1 has none): G = 1, section 2 unread.
    for (int32_t list = 0; list < c->GetFontMapper()->GroupCount(); ++list) {
        // Searches the font lists themselves instead of asking for group 2, so the face would be
        // found wherever it had been stored.
        for (int32_t i = 0; i < c->GetFontMapper()->Group(list).Count(); ++i) {
            EXPECT_STRNE(c->GetFontMapper()->Group(list).At(i).faceName.data(), "Two");
        }
    }
}

TEST(RenderConfigurationFonts, GroupSectionsAreCountedByTheirNameInAnyCase) {
    // Looks through all font lists, not through one group, so the answer depends only on whether a
    // section was read. The face comparison is case-sensitive, unlike the section names tested
    // below.
    const auto hasFace = [](CRenderConfiguration& c, const char* face) {
        for (int32_t list = 0; list < c.GetFontMapper()->GroupCount(); ++list) {
            for (int32_t i = 0; i < c.GetFontMapper()->Group(list).Count(); ++i) {
                if (std::strcmp(c.GetFontMapper()->Group(list).At(i).faceName.data(), face) == 0) {
                    return true;
                }
            }
        }
        return false;
    };
    // Names in other cases count: two groups, so sections 1 and 2 are read.
    auto cased = Loaded("[CONFIG.FONTMAP.GROUP1]\n0=One,-9\n[Config.Fontmap.Group2]\n0=Two,-9\n");
    EXPECT_TRUE(hasFace(*cased, "One"));
    EXPECT_TRUE(hasFace(*cased, "Two"));
    // Groups 1 and 3 count, so section 3 stays unread; a leading zero, numbers out of 1..999,
    // other text after the prefix and an empty font line 0 do not count.
    auto c = Loaded("[config.fontmap.group1]\n0=One,-9\n[config.fontmap.group3]\n0=Three,-9\n"
                    "[config.fontmap.group01]\n0=X,-9\n[config.fontmap.group1000]\n0=X,-9\n"
                    "[config.fontmap.group0]\n0=X,-9\n[config.fontmap.group2a]\n0=X,-9\n"
                    "[config.fontmap.group]\n0=X,-9\n[config.fontmap.group2]\n0=\n");
    EXPECT_TRUE(hasFace(*c, "One"));
    EXPECT_FALSE(hasFace(*c, "Three"));
}

TEST(RenderConfigurationFonts, GroupMapMakesGroupsShareASectionsFonts) {
    auto c = Loaded("[config.fontmap.group1]\n0=One,-9\n1=Uno,-9\n"
                    "[config.fontmap.groupmap]\ngroup1=3,5\n");
    FontRecord* record = nullptr;
    // GetGroupFont takes a group number and follows the group map, so groups 3 and 5 both reach
    // the fonts of section 1. Group takes a list number instead, which is why the last check
    // translates group 0 with GetGroup first.
    ASSERT_TRUE(c->GetGroupFont(3, 0, &record));
    EXPECT_STREQ(record->faceName.data(), "One");
    ASSERT_TRUE(c->GetGroupFont(5, 1, &record));
    EXPECT_STREQ(record->faceName.data(), "Uno");
    // Group 0 holds only the two fixed fonts.
    EXPECT_EQ(c->GetFontMapper()->Group(c->GetFontMapper()->GetGroup(0)).Count(), 2);
}

// ---- Priority bands ----

TEST(RenderConfiguration, PriorityBandsGrowAndIgnoreUnknownKeys) {
    // Bounds are counted by use. Adding returns how often the key is now held, removing returns
    // how often it is still held, and -1 means the key is unknown.
    CRenderConfiguration c;
    for (int32_t key = 1; key <= 300; ++key) {
        EXPECT_EQ(c.AddPriorityBound(key * 10), 1);
    }
    EXPECT_EQ(c.AddPriorityBound(10), 2);
    // The 300 new keys join two entries this test did not add; the last one, 50000, is checked
    // below. The repeated 10 only raises its count and adds no entry.
    EXPECT_EQ(c.GetPriorityBounds().size(), 302U);
    EXPECT_EQ(c.RemovePriorityBound(15), -1); // unknown: nothing changes
    EXPECT_EQ(c.GetPriorityBounds().size(), 302U);
    EXPECT_EQ(c.RemovePriorityBound(60000), -1);
    EXPECT_EQ(c.GetPriorityBounds().back().first, 50000);
    // Key 10 was added twice, so the first removal leaves 1 and keeps the entry. The second leaves
    // 0 and drops it, taking the size from 302 to 301.
    EXPECT_EQ(c.RemovePriorityBound(10), 1);
    EXPECT_EQ(c.RemovePriorityBound(10), 0);
    EXPECT_EQ(c.GetPriorityBounds().size(), 301U);
    // The new keys must be placed before the existing 50000, so simply appending them would fail
    // here.
    EXPECT_TRUE(std::is_sorted(c.GetPriorityBounds().begin(), c.GetPriorityBounds().end()));
}

// ---- Area selection ----

TEST(RenderConfigurationAreas, WidthCodesTransparencyAndCountryFallback) {
    CRenderConfiguration c;
    PolygonConfigurationImpl& area = c.GetCurrentArea()->Impl();
    // Code 36 lies just past the line codes 32 to 35 used further down. Setting a region count for
    // it is ignored and the count stays 0.
    const int32_t before = area.GetWidthRegionCount(36);
    area.SetWidthRegionCount(36, 5);
    EXPECT_EQ(area.GetWidthRegionCount(36), before);
    EXPECT_EQ(before, 0);

    area.SetAlpha(50, 3); // stored as the byte 128
    ASSERT_EQ(area.GetAlpha(3), 128);
    // The way back from the byte is rounded too: 128 of 255 is 50.2 percent and is answered as 50.
    EXPECT_EQ(c.GetAreaTransparency(3), 50);

    // Compares pointers: country 40 shares the object of country 0 and does not get a copy, so a
    // change made through one is seen through the other.
    EXPECT_EQ(c.GetBackgroundConfiguration(40), c.GetBackgroundConfiguration(0));
    c.SelectAreaConfiguration(false, 3, 40);
    EXPECT_EQ(c.GetCurrentArea(), c.GetBackgroundConfiguration(0));
}

TEST(RenderConfigurationAreas, QuickPassAndCoarseScalesDrawCoarseAreas) {
    CRenderConfiguration c;
    // SetViewport has to come before the selection, which picks fine or coarse areas from the pass
    // and scale stored there. Here both the quick pass and the scale of 200 apply; the second
    // round has neither.
    c.SetViewport(true, {0, 0, 100, 100}, 200);
    c.SelectAreaConfiguration(false, 3, 0);
    EXPECT_FALSE(c.GetFineAreas());
    c.SetViewport(false, {0, 0, 100, 100}, 10);
    c.SelectAreaConfiguration(false, 3, 0);
    EXPECT_TRUE(c.GetFineAreas());
    EXPECT_EQ(c.GetAreaSource(), 1);
    // The first argument picks the height configuration over the background one. The source
    // changes from 1 to 2 and the area colours become the height colours.
    c.SelectAreaConfiguration(true, 3, 0);
    EXPECT_EQ(c.GetAreaSource(), 2);
    EXPECT_EQ(c.GetAreaColors(), c.GetHeightColors());
}

TEST(RenderConfigurationAreas, SelectionLooksUpLineWidthsAndTheRailStyle) {
    // The border factor 2 is seen in the border widths only; the rail keeps the width of 5 given
    // in the file.
    auto c = Loaded("[config.background]\nborderwidthfactor=2\n"
                    "[config.background.linestyle]\nLineStyle33=1\nLineStyleKindUpperScale33=2\n"
                    "LineStyleScale33=9\n"
                    "[config.background.region.width]\nnumber33=3\nwidth33=5,5,1\n");
    struct Case {
        bool quick;
        double scale;
        int32_t river, rail, country, federal;
        int32_t style, override;
    };
    // Border widths of the default tables times the factor 2; the rail at 0.5 is 5 wide (3 in
    // a quick pass with the thin dashed upper kind), 1 wide above scale 8.
    const Case cases[] = {{false, 0.5, 1, 5, 90, 84, 1, 1},
                          {true, 0.5, 1, 3, 90, 84, 2, 0},
                          {false, 10, 1, 1, 6, 12, 2, 0},
                          {false, 0.21, 1, 5, 200, 194, 1, 1}};
    // One configuration serves all cases, so each selection must replace the results of the one
    // before. The last case returns to style 1 and override 1 after two cases with 2 and 0, which
    // a leftover value would spoil.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.scale);
        c->SetViewport(k.quick, {0, 0, 100, 100}, k.scale);
        c->SelectAreaConfiguration(false, 3, 0);
        EXPECT_EQ(c->GetLineWidth(32), k.river);
        EXPECT_EQ(c->GetLineWidth(33), k.rail);
        EXPECT_EQ(c->GetLineWidth(34), k.country);
        EXPECT_EQ(c->GetLineWidth(35), k.federal);
        EXPECT_EQ(c->GetAreaLineStyle(), k.style);
        EXPECT_EQ(c->GetAreaLineStyleOverride(), k.override);
        // These two values are the same for all four cases, so they depend neither on the scale
        // nor on the quick pass.
        EXPECT_DOUBLE_EQ(c->GetCurrentFilterTextArea(), 0.1);
        EXPECT_DOUBLE_EQ(c->GetCurrentScaleAreaSort(), 50);
    }
}

// ---- Output ----

TEST(RenderConfiguration, PrintingSwitchesToTheGdiLabelerAndBack) {
    CRenderConfiguration c;
    CGraphicEngineManager* manager = c.GetGraphicEngineManager();
    ASSERT_NE(manager->GetLabeler(), nullptr);
    EXPECT_EQ(manager->GetLabelerKind(), 1);
    c.SetLabeler(2); // the FreeType labeler (stored as kind 0)
    // If the kind were already 1, the switch to printing and back could not be seen, so the test
    // stops here.
    ASSERT_NE(manager->GetLabelerKind(), 1);
    // The output scale is set before printing starts. The labeler that SetPrinting switches to
    // must still receive it, together with the print flag.
    c.SetOutputScale(2);
    c.SetPrinting(true);
    EXPECT_EQ(manager->GetLabelerKind(), 1);
    EXPECT_EQ(manager->GetLabeler()->GetScale(), 2);
    EXPECT_EQ(manager->GetLabeler()->GetPrintFlag(), 1);
    EXPECT_EQ(c.GetFontMapper()->Settings().print, 1);
    c.SetPrinting(false);
    EXPECT_NE(manager->GetLabelerKind(), 1);

    // Printing with the GDI labeler remembers nothing to go back to.
    c.SetLabeler(1);
    // The labeler is already kind 1, so ending the print must leave it there and not bring back
    // the kind from the earlier round.
    c.SetPrinting(true);
    c.SetPrinting(false);
    EXPECT_EQ(manager->GetLabelerKind(), 1);
}

TEST(RenderConfiguration, BuiltInImagesAreSmallBmpFiles) {
    CRenderConfiguration c;
    for (int i = 0; i < 7; ++i) {
        const std::vector<uint8_t>& image = c.GetBuiltInImage(i);
        // A BMP has 14 bytes of file header and 40 of info header, 54 in all. A row of 17 pixels
        // at 3 bytes is 51 bytes, padded to 52 because rows end on a multiple of 4. With 17 rows
        // that makes 938 bytes.
        ASSERT_EQ(image.size(), 54U + 52U * 17U);
        EXPECT_EQ(image[0], 'B');
        EXPECT_EQ(image[18], 17); // width
        EXPECT_EQ(image[28], 24); // bits per pixel
    }
    // Images 0 and 6 have the same content, while 1 differs from 0. Index 7 is past the end and
    // answers an empty image.
    EXPECT_EQ(c.GetBuiltInImage(0), c.GetBuiltInImage(6));
    EXPECT_NE(c.GetBuiltInImage(0), c.GetBuiltInImage(1));
    EXPECT_TRUE(c.GetBuiltInImage(7).empty());
}

} // namespace
