/*
 * Checks that background settings, general and per country, are written to an INI document in the
 * form the reader takes back. The fixture reads settings from text and writes them into an empty
 * or partly filled document, and the tests then look at sections, keys, comments and values. The
 * main test reads the written document into a second set of configurations and compares both
 * through one text description per country code. Other tests pin the exact text of lists and
 * comments, so a change in number format or line endings shows up here.
 */
#include "common/ini/IniDocument.h"
#include "common/text/Base64.h"
#include "kernel/rendering/configuration/CountryBackgroundConfigurations.h"
#include "testing/ScratchFolder.h"
#include "testing/writers/BmpFileWriter.h"

#include "kernel/rendering/tests/IniText.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>

namespace {

using initext::Base64Of;
using initext::Document;

// Gives a missing key a text of its own, so a test can tell it from a key with an empty value.
std::string Value(const IniDocument& document, const char* key, const char* section) {
    const IniDocument::KeyRecord* record = document.FindKey(key, section);
    return record == nullptr ? "<absent>" : std::string(record->m_value.CStr());
}

// Every setting the file holds, as text, so two configurations compare at once. The name
// switches are not in the file: the reader sets them with the visibility switches.
std::string Describe(const BackgroundConfiguration& b) {
    // The stream prints fractions with six significant digits, so smaller differences between two
    // configurations go unseen.
    std::ostringstream out;
    const PolygonConfigurationImpl& i = b.Impl();
    out << b.GetScaleAreaSort() << ' ' << b.GetOnlyLevelBuildings() << ' '
        << i.GetBorderWidthFactor() << ' ' << i.GetFilterTextArea() << ' ' << i.GetFont() << ' '
        << i.GetBuildingFrameSize() << ' ' << i.GetLineStyleScale() << ' ' << i.GetLineStyleUpper()
        << '\n';
    for (int t = 0; t < 36; ++t) {
        // The int{} around the two transparencies prints them as numbers; a byte would go into the
        // stream as a character.
        out << t << ": " << i.GetColor(t) << ' ' << i.GetFrameColor(t) << ' ' << i.GetHatchColor(t)
            << ' ' << i.GetHatchStyle(t) << ' ' << int{i.GetAlpha(t)} << ' '
            << int{i.GetHatchAlpha(t)} << ' ' << i.IsVisible(t) << ' ' << i.GetNameThreshold(t)
            << ' ' << i.GetLineStyle(t) << " w";
        for (double bound : i.GetWidthRegions(t)) {
            out << ' ' << bound;
        }
        // Separates bounds from widths, so a value that moves from one list to the other changes
        // the text.
        out << " /";
        for (int32_t width : i.GetWidths(t)) {
            out << ' ' << width;
        }
        if (const Bitmap24* pattern = i.GetPattern(t)) {
            out << " p" << pattern->GetWidth() << 'x' << pattern->GetHeight();
            // Condenses the pixels into one number that depends on their order: pixels 1, 2 give 1
            // * 31 + 2 = 33, while 2, 1 give 63. Unsigned overflow simply wraps and is the same
            // for equal pictures.
            uint64_t sum = 0;
            for (size_t k = 0; k < size_t{pattern->GetWidth()} * pattern->GetHeight(); ++k) {
                sum = sum * 31 + pattern->GetPixels()[k];
            }
            out << ' ' << sum;
        }
        out << '\n';
    }
    return out.str();
}

// Holds the configurations under test and a scratch folder with brick.bmp, the picture that the
// shared settings name for type 5.
class Writer : public testing::Test {
protected:
    Writer() : m_folder("writer"), m_countries(nullptr, &m_changed) {
        // Without a later Read the tests work with what Reset sets up: the general configuration
        // with its defaults and no countries.
        m_countries.Reset();
        const auto bytes = fixtures::WriteBmp24({2, 1, {0x112233, 0x445566}});
        std::ofstream(m_folder.Path() + "/brick.bmp", std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<long>(bytes.size()));
    }
    // The parsed document stays in m_source until the next Read or the end of the test.
    void Read(const std::string& text) {
        m_source = Document(text);
        m_countries.Read(*m_source, WideString(AnsiString(m_folder.Path().c_str())), "background");
    }

    ScratchFolder m_folder;
    bool m_changed = false;
    CountryBackgroundConfigurations m_countries;
    std::unique_ptr<IniDocument> m_source;
};

// Gives values other than the defaults across the section families. The codes stand in descending
// order, which lets a test see them sorted, and only country 31 has sections of its own; country
// 41 is merely listed. Type 32 gets two widths and therefore one bound.
const char* const kSettings =
    "[config.background.countrycode]\ncountrycode0=41\ncountrycode1=31\n"
    "[config.background]\nscaleareasort=12.5\nOnlyLevelBuildings=true\nfont=2\n"
    "borderwidthfactor=1.5\nbuildingframesize=2\nFilterTextAfterAreaInStableLabelMode=7\n"
    "[config.background.colorbytype]\n6=255\n"
    "[config.backgroundframe.colorbytype]\n12=4210752\n"
    "[config.background.hatchcolor]\n10=65280\n"
    "[config.background.hatch]\n10=6\n"
    "[config.background.alphablending]\n3=50\n4=1\n"
    "[config.background.hatch.alphablending]\n10=20\n"
    "[config.background.threshold]\n8=false\n"
    "[config.background.namethreshold]\n8=4.25\n"
    "[config.background.patternbytype]\n5=brick.bmp\n"
    "[config.background.linestyle]\nLineStyle33=1\nLineStyleKindUpperScale33=2\n"
    "LineStyleScale33=6.5\nLineStyleColor33=128\n"
    "[config.background.region.width]\nnumber32=2\nregions32=30,\nwidth32=2,5,\n"
    "[config.background.colorbytype.31]\n7=1234\n"
    "[config.background.region.width.31]\nnumber33=1\nwidth33=4\n";

// Goes the full way from text to configurations, to a written document and back to configurations.
TEST_F(Writer, WrittenSettingsReadBackIdenticallyInTheSectionOrder) {
    // Country 41 gets a pattern here, so a picture that belongs to one country makes the round
    // trip too.
    Read(std::string(kSettings) + "[config.background.patternbytype.41]\n6-b64-0=" +
         Base64Of(fixtures::WriteBmp24({1, 2, {0x0A0B0C, 0x0D0E0F}})) + "\n");
    IniDocument written;
    m_countries.Write(written, "background");

    // The list of codes comes first, then the same twelve sections for the general configuration,
    // for 31 and for 41, which makes 37 names in this order.
    std::vector<std::string> expected = {"config.background.countrycode"};
    for (const char* suffix : {"", ".31", ".41"}) {
        for (const char* name :
             {"config.background", "config.background.region.width", "config.background.linestyle",
              "config.background.colorbytype", "config.backgroundframe.colorbytype",
              "config.background.hatchcolor", "config.background.hatch",
              "config.background.alphablending", "config.background.hatch.alphablending",
              "config.background.threshold", "config.background.namethreshold",
              "config.background.patternbytype"}) {
            expected.push_back(std::string(name) + suffix);
        }
    }
    std::vector<std::string> names;
    for (const auto& section : written.GetSections()) {
        // The document also holds a section without a name, which is left out of the comparison.
        if (section.m_name.Length() > 0) {
            names.push_back(section.m_name.CStr());
        }
    }
    EXPECT_EQ(names, expected);
    // The source lists 41 before 31; the writer numbers the codes in ascending order.
    EXPECT_EQ(Value(written, "countrycode0", "config.background.countrycode"), "31");
    EXPECT_EQ(Value(written, "countrycode1", "config.background.countrycode"), "41");
    EXPECT_EQ(written.FindKey("countrycode1", "config.background.countrycode")->m_comment,
              AnsiString("Switzerland"));

    CountryBackgroundConfigurations reread(nullptr, &m_changed);
    reread.Reset();
    // The folder leads nowhere, so patterns can only come back from the Base64 keys and not from
    // brick.bmp.
    reread.Read(written, WideString(u"/nowhere"), "background");
    // Code 0 stands for the general configuration. The check is an ASSERT because the loop below
    // dereferences the result of Get for each code.
    ASSERT_EQ(reread.GetCodes(), (std::vector<int32_t>{0, 31, 41}));
    for (int32_t code : {0, 31, 41}) {
        SCOPED_TRACE(code);
        EXPECT_EQ(Describe(*reread.Get(code)), Describe(*m_countries.Get(code)));
    }
    // The descriptions would also agree if both readings had lost a country's own setting, so a
    // few are compared with the values given in the text.
    EXPECT_EQ((*reread.Get(31))->GetColor(7), 1234u);
    EXPECT_EQ((*reread.Get(31))->GetWidthRegionCount(33), 1);
    EXPECT_NE((*reread.Get(41))->GetPattern(6), nullptr);
}

// Pins the written form of single values: number format, separators, percentages and the keys of
// patterns.
TEST_F(Writer, ListsTransparenciesAndPatternsAreWrittenAsTheReaderTakesThem) {
    Read(std::string(kSettings) + "[config.background.patternbytype.31]\n5-b64-0=" +
         Base64Of(fixtures::WriteBmp24({1, 1, {0x010203}})) + "\n");
    IniDocument written;
    m_countries.Write(written, "background");
    const char* const widths = "config.background.region.width";
    // The 29 bounds of the 30 regions, with six decimals and a comma after each one, the last
    // included.
    EXPECT_EQ(Value(written, "regions34", widths),
              "0.210000,0.260000,0.300000,0.360000,0.440000,0.500000,0.570000,0.630000,0.700000,"
              "0.800000,0.900000,1.000000,1.050000,1.110000,1.170000,1.250000,1.330000,1.420000,"
              "1.530000,1.660000,1.800000,2.000000,2.220000,2.500000,2.850000,3.300000,4.000000,"
              "5.000000,200.000000,");
    EXPECT_EQ(Value(written, "width34", widths),
              "100,82,71,60,50,45,40,36,33,30,27,25,24,23,22,21,20,19,18,17,16,15,14,13,12,11,10,"
              "9,3,3,");
    EXPECT_EQ(Value(written, "number34", widths), "30");
    EXPECT_EQ(written.FindKey("number34", widths)->m_comment, AnsiString("Country border"));
    EXPECT_EQ(Value(written, "number33", "config.background.region.width.31"), "1");
    // One region needs no bound, so no key for bounds is written, while the single width still
    // ends with its comma.
    EXPECT_EQ(Value(written, "regions33", "config.background.region.width.31"), "<absent>");
    EXPECT_EQ(Value(written, "width33", "config.background.region.width.31"), "4,");
    // Area types have no width table and get no keys in this section.
    EXPECT_EQ(Value(written, "number0", widths), "<absent>");

    // Transparency goes back to percent: 50 was stored as 128, and 128 / 2.55 = 50.2 gives 50
    // again; 1 was stored as 3, and 3 / 2.55 = 1.18 gives 1.
    EXPECT_EQ(Value(written, "3", "config.background.alphablending"), "50");
    EXPECT_EQ(Value(written, "4", "config.background.alphablending"), "1");
    EXPECT_EQ(Value(written, "8", "config.background.threshold"), "false");
    EXPECT_EQ(Value(written, "8", "config.background.namethreshold"), "4.250000");
    EXPECT_EQ(Value(written, "BuildingFrameSize", "config.background"), "2");
    EXPECT_EQ(Value(written, "font", "config.background"), "2");
    EXPECT_EQ(Value(written, "LineStyleColor33", "config.background.linestyle"), "128");
    EXPECT_EQ(Value(written, "6", "config.background.colorbytype"), "255");
    EXPECT_EQ(written.FindKey("6", "config.background.colorbytype")->m_comment,
              AnsiString("Built-up area"));

    // From a file, built in, from Base64: each one key i-b64-0 and no file name.
    const std::pair<const char*, const char*> patterns[] = {
        {"5", "config.background.patternbytype"},
        {"1", "config.background.patternbytype"},
        {"5", "config.background.patternbytype.31"},
    };
    for (const auto& [type, section] : patterns) {
        SCOPED_TRACE(std::string(section) + " " + type);
        EXPECT_EQ(Value(written, type, section), "<absent>");
        // The whole picture stands in one key however long it is, the woodland with its 3784
        // characters included, so a key numbered 1 must not appear.
        EXPECT_NE(Value(written, (std::string(type) + "-b64-0").c_str(), section), "<absent>");
        EXPECT_EQ(Value(written, (std::string(type) + "-b64-1").c_str(), section), "<absent>");
    }
    // Type 6 has no pattern in the general configuration, and that is written as no key rather
    // than as an empty one.
    EXPECT_EQ(Value(written, "6-b64-0", "config.background.patternbytype"), "<absent>");
}

// Nothing has been read, so there are no codes to list. The section is still written, since its
// comment explains to the user how countries are added.
TEST_F(Writer, WithoutCountriesTheCountrySectionHasItsCommentAndNoKeys) {
    IniDocument written;
    m_countries.Write(written, "background");
    const IniDocument::SectionRecord* section =
        written.FindSection("config.background.countrycode");
    ASSERT_NE(section, nullptr);
    EXPECT_TRUE(section->m_keys.empty());
    // Line ends are mixed, some with a carriage return and some without, and the comparison covers
    // every character, so both kinds must stay where they are.
    std::string expected = ";" + std::string(97, '/') + "\r\n" +
                           ";                              PROPERTIES BACKGROUNDS \r\n" + ";" +
                           std::string(97, '/') + "\r\n" +
                           ";\n"
                           "; Currently there are 32 area-shaped background types and four line "
                           "shaped background types.\n"
                           "; Each background type has a definite identification number.\n"
                           "; The area-shaped background types are assigned to the numbers from 0 "
                           "to 31.\n"
                           "; The line-shaped background types are assigned to the numbers from "
                           "32 to 35.\n"
                           ";\n"
                           "; A list of country codes:\r\n"
                           ";   16 : Russia\r\n;   30 : Greece\r\n;   31 : Netherlands\r\n"
                           ";   32 : Belgium\r\n;   33 : France\r\n;   34 : Spain\r\n"
                           ";   39 : Italy\r\n;   41 : Switzerland\r\n;   43 : Austria\r\n"
                           ";   44 : Great Britain\r\n;   45 : Denmark\r\n;   46 : Sweden\r\n"
                           ";   47 : Norway\r\n;   48 : Poland\r\n;   49 : Germany\r\n"
                           ";   51 : Portugal\r\n;   53 : Ireland\r\n;   58 : Finland\r\n"
                           "\r\n"
                           "; In the section [config.background.countrycode] all countries are "
                           "listed for which a special background configuration exist. \r\n"
                           "; A key entry can be: \r\n"
                           "; countrycode0=31\r\n"
                           "; countrycode1=41\r\n"
                           "; and so on\r\n"
                           "; The section names for the special configuration of a country end "
                           "with a point and the countrycode.\r\n"
                           "; Par example: \r\n"
                           "; [config.background.colorbytype.31]\r\n"
                           "; 1=255\r\n"
                           "; 6=0\r\n"
                           "; and so on \r\n";
    EXPECT_EQ(std::string(section->m_comment.CStr()), expected);

    const IniDocument::SectionRecord* lineStyle =
        written.FindSection("config.background.linestyle");
    ASSERT_NE(lineStyle, nullptr);
    EXPECT_EQ(std::string(lineStyle->m_comment.CStr()),
              "; LINE STYLE FOR LINE-SHAPED BACKGROUNDS\r\n;");
    // The comment stands at the key LineStyle33, not at the section, and lists the values that the
    // key accepts.
    EXPECT_EQ(std::string(
                  written.FindKey("LineStyle33", "config.background.linestyle")->m_comment.CStr()),
              ";  Solid line = 0\r\n;  Dashed line = 1\r\n;  Thin dashed line = 2\r\n"
              ";  In the current case the rail network (id=33) is configured.\r\n;");
    EXPECT_EQ(std::string(written.FindSection("config.background.threshold")->m_comment.CStr()),
              "; GENERAL VISIBILITY OF BACKGROUNDS \r\n;");
}

// Writing into a document that already has one of the sections updates it in place: the section's
// comment survives, while the value and the comment of a key are replaced.
TEST_F(Writer, AnExistingSectionKeepsItsCommentAndTakesNewValues) {
    IniDocument written;
    written.LoadText("; kept\n[config.background.colorbytype]\n; old\n6=1\n");
    m_countries.Write(written, "background");
    const IniDocument::SectionRecord* section =
        written.FindSection("config.background.colorbytype");
    EXPECT_EQ(std::string(section->m_comment.CStr()), "; kept");
    // No settings were read, so the old value 1 gives way to the default colour of type 6.
    EXPECT_EQ(Value(written, "6", "config.background.colorbytype"), "10731519");
    EXPECT_EQ(written.FindKey("6", "config.background.colorbytype")->m_comment,
              AnsiString("Built-up area"));
    // The sum is the section without a name, the list of country codes and the twelve sections of
    // the general configuration; the one loaded beforehand is among those twelve.
    EXPECT_EQ(written.GetSections().size(), 1 + 1 + 12u) << "no second section of that name";
}

// Code 41 is in the table of country names and 77 is not. Both are listed without sections of
// their own, yet each gets its sections written under a heading.
TEST_F(Writer, CountrySectionsNameTheirCountry) {
    Read("[config.background.countrycode]\ncountrycode0=41\ncountrycode1=77\n");
    IniDocument written;
    m_countries.Write(written, "background");
    const std::string swiss = written.FindSection("config.background.41")->m_comment.CStr();
    // The country name appears in capitals. The upper rule has 110 strokes and the lower one 109,
    // and the comparison is exact.
    EXPECT_EQ(swiss, ";\n; " + std::string(110, '/') + "\n;   PROPERTIES BACKGROUNDS \n" +
                         ";   THIS CONFIGURATION SETTINGS ARE USED FOR THE COUNTRY SWITZERLAND "
                         "COUNTRY CODE: 41\n; " +
                         std::string(109, '/') + "\n;\n");
    const std::string unknown = written.FindSection("config.background.77")->m_comment.CStr();
    // An unknown code leaves the name empty, which shows as two spaces in a row; the code itself
    // is still printed.
    EXPECT_NE(unknown.find("FOR THE COUNTRY  COUNTRY CODE: 77\n"), std::string::npos);
    // A code without a name is kept in the list, only with an empty comment, so it is not lost
    // when the file is written.
    EXPECT_EQ(Value(written, "countrycode1", "config.background.countrycode"), "77");
    EXPECT_EQ(written.FindKey("countrycode1", "config.background.countrycode")->m_comment,
              AnsiString(""));
}

} // namespace
