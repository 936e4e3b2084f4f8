/*
 * Checks how the geocoder's settings fill themselves from an ini file and how their flag word
 * changes afterwards. The fixture writes Findara.ini into a scratch folder and Load builds a
 * settings object from that folder, so a test has to write before it loads. Keys that are absent
 * leave their defaults in place. The last two tests start from a default object without a file and
 * work on the flag word in memory.
 */
#include "geocoder/GeocoderSettings.h"

#include "interfaces/geocoder/GeocoderTypes.h"
#include "testing/ScratchFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

using namespace geocoder;

namespace {

class GeocoderSettingsTest : public ::testing::Test {
protected:
    // The temporary stream is closed at the end of the statement, so the text is on disk before
    // Load runs. Opening truncates the file, which lets the loops below write one text after
    // another.
    void WriteSettings(const std::string& text) {
        std::ofstream(m_folder.File("Findara.ini"), std::ios::binary) << text;
    }
    CGeocoderSettings Load() {
        return CGeocoderSettings(ExtPath(ExtBSTR(m_folder.Path().c_str())));
    }

    ScratchFolder m_folder{"geocoder-settings"};
};

TEST_F(GeocoderSettingsTest, DefaultsWithoutAFile) {
    const CGeocoderSettings settings = Load();
    EXPECT_FALSE(settings.m_bListAllResults);
    EXPECT_EQ(settings.m_SortKeys, u"11 -; 15 -; 4 +; 5 +; 6 +; 7 +; 8 +; 9 +;");
    EXPECT_TRUE(settings.m_RefTableFolders.empty());
    EXPECT_EQ(settings.m_nSearchFlags, 458751);
    EXPECT_EQ(settings.m_nInfoDistribution, 0);
    EXPECT_TRUE(settings.m_bKeepTownLevelStreet);
}

TEST_F(GeocoderSettingsTest, AFolderOfThatNameIsNoSettingsFile) {
    std::filesystem::create_directory(m_folder.File("Findara.ini"));
    EXPECT_EQ(Load().m_nSearchFlags, 458751);
}

// ROOTDIR2 is absent, so the count stops after the first folder and ROOTDIR3 is not read.
TEST_F(GeocoderSettingsTest, FoldersEndAtTheFirstMissingKey) {
    WriteSettings("[REFTABLE]\nROOTDIR1=/maps/a\nROOTDIR3=/maps/c\n");
    const CGeocoderSettings settings = Load();
    ASSERT_EQ(settings.m_RefTableFolders.size(), 1U);
    EXPECT_EQ(settings.m_RefTableFolders[0], u"/maps/a");
}

TEST_F(GeocoderSettingsTest, ReadsEveryKey) {
    WriteSettings("[DEBUG]\nLISTALLRESULTS=true\n[SORT]\nFIELDS=4 +;\n[SEARCH]\nPATTERN=12\n"
                  "INFODISTRIBUTION=3\n");
    const CGeocoderSettings settings = Load();
    EXPECT_TRUE(settings.m_bListAllResults);
    EXPECT_EQ(settings.m_SortKeys, u"4 +;");
    EXPECT_EQ(settings.m_nSearchFlags, 12);
    EXPECT_EQ(settings.m_nInfoDistribution, 3);
}

// The word "true" counts in the spellings tried here, upper and mixed case; "1" and "yes" read as
// false.
TEST_F(GeocoderSettingsTest, ListAllResultsIsTrueOnlyForTheWord) {
    for (const auto& [value, expected] :
         {std::pair{"TRUE", true}, {"True", true}, {"1", false}, {"yes", false}}) {
        WriteSettings(std::string("[DEBUG]\nLISTALLRESULTS=") + value + "\n");
        EXPECT_EQ(Load().m_bListAllResults, expected) << value;
    }
}

TEST_F(GeocoderSettingsTest, PatternSelectsAFlagWord) {
    // From -1 to -8 the number picks a predefined word, so -4 gives 0xFF. Otherwise the leading
    // digits count: " 77x" gives 77 and "abc", without a digit, 0.
    for (const auto& [value, expected] : {std::pair{"-4", 0xFF},
                                          {"-1", 0x3},
                                          {"-8", 0x86FFFF},
                                          {"0", 0},
                                          {"abc", 0},
                                          {" 77x", 77},
                                          // Below -8 names no predefined word: the default stays.
                                          {"-9", 458751},
                                          {"-2147483648", 458751}}) {
        WriteSettings(std::string("[SEARCH]\nPATTERN=") + value + "\n");
        EXPECT_EQ(Load().m_nSearchFlags, expected) << value;
    }
}

TEST(GeocoderSettings, SetSearchFlagsAndCopies) {
    CGeocoderSettings settings;
    settings.SetSearchFlags(-3);
    EXPECT_EQ(settings.m_nSearchFlags, 0x1F);
    // A number that names no predefined word keeps the current word, here the 0x1F from -3, and
    // does not go back to the default.
    settings.SetSearchFlags(-100);
    EXPECT_EQ(settings.m_nSearchFlags, 0x1F);
    const CGeocoderSettings copy(settings);
    EXPECT_EQ(copy.m_nSearchFlags, 0x1F);
    EXPECT_EQ(copy.m_SortKeys, settings.m_SortKeys);
}

TEST(GeocoderSettings, FlagsOfTheFlagWord) {
    CGeocoderSettings settings;
    EXPECT_TRUE(settings.IsFlagSet(afBestmatch));
    EXPECT_FALSE(settings.IsFlagSet(afPCExact));
    // The default word has the fuzzy search bit: setting it changes nothing.
    EXPECT_EQ(settings.SetFlag(afFuzzySearch, true), S_FALSE);
    EXPECT_EQ(settings.SetFlag(afFuzzySearch, false), S_OK);
    EXPECT_EQ(settings.m_nSearchFlags & afFuzzySearch, 0);
    EXPECT_FALSE(settings.IsFlagSet(afFuzzySearch));
    // A mask of two bits reads as set when one of them is.
    const int32_t mask = afBestmatch | afPCExact;
    EXPECT_TRUE(settings.IsFlagSet(mask));
    const int32_t before = settings.m_nSearchFlags;
    // The mask already reads as set through afBestmatch, so SetFlag reports no change and
    // afPCExact stays off. To switch on both bits they have to be set one at a time; clearing
    // takes the whole mask at once.
    EXPECT_EQ(settings.SetFlag(mask, true), S_FALSE);
    EXPECT_EQ(settings.m_nSearchFlags, before);
    EXPECT_EQ(settings.SetFlag(mask, false), S_OK);
    EXPECT_EQ(settings.m_nSearchFlags & mask, 0);
}

} // namespace
