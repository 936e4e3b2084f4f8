/*
 * Reads INI texts into the set of background configurations, one per country code, and checks what
 * a country takes from the default, code 0. A read first collects the list of codes; the countries
 * then start from the default's settings and apply the sections that carry their own code. Get
 * answers with the default for codes it does not serve, so comparing pointers tells whether a
 * country has a configuration of its own.
 */
#include "kernel/rendering/configuration/CountryBackgroundConfigurations.h"

#include "common/ini/IniDocument.h"
#include "common/text/Base64.h"
#include "testing/writers/BmpFileWriter.h"

#include "kernel/rendering/tests/IniText.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using initext::Base64Of;
using initext::Document;

// Starts each test from the reset state. Read may be called repeatedly, and without a Reset in
// between it works on the settings that are already there.
class Countries : public testing::Test {
protected:
    Countries() : m_countries(nullptr, &m_changed) { m_countries.Reset(); }
    void Read(const std::string& text) {
        m_document = Document(text);
        m_countries.Read(*m_document, WideString(u"/"), "background");
    }

    // Declared before m_countries, which is given its address: it is initialised first and
    // destroyed last.
    bool m_changed = false;
    CountryBackgroundConfigurations m_countries;
    std::unique_ptr<IniDocument> m_document;
};

TEST_F(Countries, TheCodeListEndsAtTheFirstGapAndTakesEachCodeOnce) {
    struct Case {
        const char* keys;
        std::vector<int32_t> codes;
    };
    // A missing number ends the list, but a repeated code does not. The text abc counts as code 0,
    // which is already in the list, so reading goes on to 44. The codes come back in ascending
    // order, with -5 before 0.
    const Case cases[] = {
        {"countrycode0=31\ncountrycode2=41\n", {0, 31}},
        {"countrycode0=31\ncountrycode1=31\ncountrycode2=41\n", {0, 31, 41}},
        {"countrycode0=abc\ncountrycode1=44\n", {0, 44}},
        {"countrycode1=44\n", {0}},
        {"countrycode0=-5\n", {-5, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        // Without this the codes of the case before could still be in the list.
        m_countries.Reset();
        Read(std::string("[config.background.countrycode]\n") + c.keys);
        EXPECT_EQ(m_countries.GetCodes(), c.codes);
    }
}

TEST_F(Countries, CountriesStartFromTheDefaultAndReadTheirOwnSections) {
    // Type 6 is set for the default alone, type 7 also for 41 and -5, so the checks can tell an
    // inherited colour from one a country has read itself.
    Read("[config.background.countrycode]\ncountrycode0=31\ncountrycode1=41\ncountrycode2=-5\n"
         "[config.background]\nscaleareasort=7\nborderwidthfactor=3\n"
         "FilterTextAfterAreaInStableLabelMode=4\nOnlyLevelBuildings=true\n"
         "[config.background.colorbytype]\n6=1\n7=2\n"
         "[config.background.colorbytype.41]\n7=3\n"
         "[config.background.colorbytype.-5]\n7=4\n");
    const BackgroundConfiguration* fallback = m_countries.Get(0);
    const BackgroundConfiguration* netherlands = m_countries.Get(31);
    const BackgroundConfiguration* switzerland = m_countries.Get(41);
    ASSERT_NE(netherlands, fallback);
    EXPECT_EQ((*netherlands)->GetColor(6), 1u);
    EXPECT_EQ((*netherlands)->GetColor(7), 2u);
    EXPECT_EQ((*switzerland)->GetColor(7), 3u);
    EXPECT_EQ((*fallback)->GetColor(7), 2u);
    EXPECT_EQ(fallback->GetScaleAreaSort(), 7);
    // Unlike the colours, this setting does not come over from the default: country 31 has 50, not
    // the 7 read above.
    EXPECT_EQ(netherlands->GetScaleAreaSort(), 50);
    EXPECT_EQ((*netherlands)->GetBorderWidthFactor(), 1);
    EXPECT_EQ((*netherlands)->GetFilterTextArea(), 10);
    EXPECT_FALSE(netherlands->GetOnlyLevelBuildings());

    // -5 is in the list of codes, yet Get treats it like the unknown 999. Its colours can
    // therefore be checked only through what Write puts out.
    EXPECT_EQ(m_countries.Get(-5), fallback);
    EXPECT_EQ(m_countries.Get(999), fallback);
    IniDocument written;
    m_countries.Write(written, "background");
    const IniDocument::KeyRecord* negative =
        written.FindKey("7", "config.background.colorbytype.-5");
    ASSERT_NE(negative, nullptr) << "the negative code reads and writes its own sections";
    EXPECT_EQ(negative->m_value, AnsiString("4"));

    m_countries.Reset();
    EXPECT_EQ(m_countries.GetCodes(), std::vector<int32_t>{0});
    EXPECT_EQ(m_countries.Get(31), fallback);
    EXPECT_EQ((*fallback)->GetColor(6), 10731519u) << "the defaults are back";
}

TEST_F(Countries, ACountryKeepsOnlyTheWoodlandOfTheDefaultPatterns) {
    // A picture of one pixel, enough to tell whether type 5 has a pattern at all.
    const std::string text = Base64Of(fixtures::WriteBmp24({1, 1, {0x203040}}));
    Read("[config.background.countrycode]\ncountrycode0=31\ncountrycode1=41\n"
         "[config.background.dim]\n1=-0.5\n"
         "[config.background.patternbytype]\n5-b64-0=" +
         text + "\n[config.background.patternbytype.41]\n5-b64-0=" + text + "\n");
    m_countries.UpdateForScale(1.0);
    const auto& fallback = *m_countries.Get(0);
    const auto& netherlands = *m_countries.Get(31);
    EXPECT_NE(fallback->GetPattern(5), nullptr);
    // The default's pattern for type 5 does not reach country 31; country 41 has one because its
    // own section names it.
    EXPECT_EQ(netherlands->GetPattern(5), nullptr);
    EXPECT_NE((*m_countries.Get(41))->GetPattern(5), nullptr);
    ASSERT_NE(netherlands->GetPattern(1), nullptr);
    // The copy starts from the picture as loaded and is dimmed once, like the default's.
    EXPECT_EQ(netherlands->GetPattern(1)->GetPixels()[0], fallback->GetPattern(1)->GetPixels()[0]);
    EXPECT_EQ(netherlands->GetColor(1), fallback->GetColor(1));
    EXPECT_NE(fallback->GetColor(1), 11594690u);
}

TEST_F(Countries, ACopyOverTheSameSettingsKeepsItsHatchBrushes) {
    // The default and the country ask for the same style, so reading the country's section changes
    // nothing that was not already set by the copy.
    const std::string text =
        "[config.background.countrycode]\ncountrycode0=31\n"
        "[config.background.hatch]\n10=6\n[config.background.hatch.31]\n10=6\n";
    Read(text);
    // The country, which has style 6 already, is copied over again from a default with the
    // same style and reads the same style once more.
    Read(text);
    const HatchPattern* brush = (*m_countries.Get(31))->GetHatchBrush(10);
    ASSERT_NE(brush, nullptr);
    EXPECT_EQ(brush->Kind(), 6);
}

TEST_F(Countries, DimBaseAndFontReachEveryCountry) {
    Read("[config.background.countrycode]\ncountrycode0=31\n");
    // Set after the read, when country 31 already exists, so the values have to be passed on to
    // configurations that are already made.
    m_countries.SetFont(3);
    m_countries.SetDimBase(0xFFFFFF);
    for (int32_t code : {0, 31}) {
        EXPECT_EQ((*m_countries.Get(code))->GetFont(), 3);
        EXPECT_EQ((*m_countries.Get(code))->GetDimBase(), 0xFFFFFFu);
    }
    // A negative font is ignored, and the country keeps 3.
    m_countries.SetFont(-1);
    EXPECT_EQ((*m_countries.Get(31))->GetFont(), 3);
}

} // namespace
