/*
 * Checks the coding tool's country and currency tables against a small ini text written to a
 * temporary folder. The fixture makes that folder the module directory, creates the tool, which
 * takes its file from there, and then fetches both collections. Tests that load another file do so
 * through the configuration object and look at the same collections afterwards, so these must
 * follow the tool's current tables. The module directory is static state that outlives a test, so
 * it is saved and put back.
 */
#include "kernel/tools/CodingTool.h"

#include "KernelTestSupport.h"
#include "common/bstr/ExtPath.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace {

using kernel::CCodingTool;

// Countries 49 (with the province 900) and 45; section 3 repeats code 49 and loses to
// section 1; section 6 stands after the gap at 5 and is never read. Two currencies.
constexpr const char* kCodingInfo = R"([Country1]
Code=49
ParentCode=0
Name=Germany,Deutschland
Name1=7 | Deutschland,BRD
Name2=
Plate=D
ISO2=DE
ISO3=DEU

[Country2]
Code=900
ParentCode=49
Name=Bavaria,Bayern
Name1=

[Country3]
Code=49
ParentCode=0
Name=Doppelt

[Country4]
Code=45
ParentCode=0
Name=Denmark
Plate=DK
ISO2=DK
ISO3=DNK

[Country6]
Code=33
Name=France

[Currency1]
Code=978
Name=Euro,EUR
Shortcut=EUR

[Currency2]
Code=208
Name=Danish krone,Krone
Shortcut=DKK
)";

// Owns one BSTR for a scope. Copying is deleted because two destructors would free the same
// string.
struct Bstr {
    explicit Bstr(const std::u16string& text) : value(SysAllocString(text.c_str())) {}
    ~Bstr() { SysFreeString(value); }
    Bstr(const Bstr&) = delete;
    Bstr& operator=(const Bstr&) = delete;
    BSTR value;
};

// Takes over the string: copies it by its stored length and frees it, so the caller must not use
// the pointer again. Null and empty both come back as u"", so a comparison with u"" can't tell
// them apart.
std::u16string Take(BSTR text) {
    std::u16string result = text != nullptr ? std::u16string(text, SysStringLen(text)) : u"";
    SysFreeString(text);
    return result;
}

// A VT_I4 variant owns nothing, so callers can pass the result as a temporary without
// VariantClear.
VARIANT Long(LONG value) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = value;
    return v;
}

// Widens char by char without decoding, which is right for ASCII paths.
std::u16string Wide(const std::string& text) {
    return std::u16string(text.begin(), text.end());
}

class CodingToolTest : public testing::Test {
protected:
    void SetUp() override {
        m_folder.Write("CodingInfo.ini", kCodingInfo);
        ExtPath folder(ExtBSTR(m_folder.Root().c_str()));
        folder.AddTrailingBackslash();
        // Has to come before Create, which fails with E_INVALIDARG when the module directory lacks
        // the file.
        ExtPath::SetModuleDirectory(folder);
        // The asserts are fatal because the test bodies use these pointers unchecked. After a
        // fatal failure here the body is skipped, but TearDown still runs and restores the
        // directory.
        ASSERT_EQ(CCodingTool::Create(nullptr, IID_ICoding,
                                      reinterpret_cast<void**>(m_tool.ReleaseAndGetAddressOf())),
                  S_OK);
        ASSERT_EQ(m_tool->get_Countries(m_countries.ReleaseAndGetAddressOf()), S_OK);
        ASSERT_EQ(m_tool->get_Currencies(m_currencies.ReleaseAndGetAddressOf()), S_OK);
    }
    void TearDown() override { ExtPath::SetModuleDirectory(m_saved); }

    // Looks a country up by its code, not its position. A missing code is noted without stopping
    // the test, so callers that dereference the result rely on the code being in the table.
    ComPtr<ICountry> Country(LONG code) {
        ComPtr<ICountry> country;
        EXPECT_EQ(m_countries->get_Item(Long(code), country.ReleaseAndGetAddressOf()), S_OK);
        return country;
    }
    // The language is either a language number or one of the kNameType identifiers. For code 49
    // and language 9 the default gives "Germany", and with all set the whole list
    // "Germany,Deutschland".
    std::u16string Name(ICountry& country, LONG language, bool all = false) {
        ComPtr<INames> names;
        EXPECT_EQ(country.get_CountryNames(names.ReleaseAndGetAddressOf()), S_OK);
        BSTR text = nullptr;
        if (all) {
            EXPECT_EQ(names->get_AllAbbreviations(Long(language), &text), S_OK);
        } else {
            EXPECT_EQ(names->get_Item(Long(language), &text), S_OK);
        }
        return Take(text);
    }

    kerneltest::TempFolder m_folder;
    // Initialised while the fixture is constructed, so it holds the directory from before SetUp
    // changes it.
    ExtPath m_saved = ExtPath::GetModuleDirectory();
    ComPtr<ICoding> m_tool;
    ComPtr<ICountries> m_countries;
    ComPtr<ICurrencies> m_currencies;
};

TEST_F(CodingToolTest, ReadingStopsAtAGapAndTheFirstOfACodeWins) {
    LONG count = 0;
    EXPECT_EQ(m_countries->get_count(&count), S_OK);
    // Sections 1 to 4 are read and the repeated 49 is dropped, which leaves 49, 900 and 45.
    EXPECT_EQ(count, 3);
    EXPECT_EQ(Name(*Country(49), 9), u"Germany");
    ComPtr<ICountry> france;
    EXPECT_EQ(m_countries->get_Item(Long(33), france.ReleaseAndGetAddressOf()), E_INVALIDARG);
    EXPECT_EQ(m_currencies->get_count(&count), S_OK);
    EXPECT_EQ(count, 2);

    m_folder.Write("gap.ini", "[Country1]\nCode=1\n[Country2]\nCode=2\n[Country4]\nCode=4\n");
    ComPtr<ICodingConfiguration> configuration;
    ASSERT_EQ(m_tool->get_Configuration(configuration.ReleaseAndGetAddressOf()), S_OK);
    Bstr gap(Wide(m_folder.Path("gap.ini")));
    EXPECT_EQ(configuration->ReadFile(gap.value), S_OK);
    EXPECT_EQ(m_countries->get_count(&count), S_OK);
    // Country3 is absent, so reading ends after codes 1 and 2 and code 4 stays out.
    EXPECT_EQ(count, 2);

    // A code whose low 16 bits are 0 is passed over: written back it would end the table.
    m_folder.Write("wide.ini", "[Country1]\nCode=65536\n[Country2]\nCode=2\n");
    Bstr wide(Wide(m_folder.Path("wide.ini")));
    EXPECT_EQ(configuration->ReadFile(wide.value), S_OK);
    EXPECT_EQ(m_countries->get_count(&count), S_OK);
    // 65536 is 0x10000, so its low 16 bits are 0. Unlike a gap, such an entry doesn't end the
    // reading: section 2 still counts.
    EXPECT_EQ(count, 1);
    // Brings the table back to two entries, so the count after the failing reads below differs
    // from the 1 just seen.
    EXPECT_EQ(configuration->ReadFile(gap.value), S_OK);

    Bstr missing(Wide(m_folder.Path("none.ini")));
    EXPECT_EQ(configuration->ReadFile(missing.value), E_INVALIDARG);
    Bstr folder(Wide(m_folder.Root()));
    EXPECT_EQ(configuration->ReadFile(folder.value), E_INVALIDARG);
    EXPECT_EQ(m_countries->get_count(&count), S_OK);
    // A failed read leaves the tables of the last good one in place.
    EXPECT_EQ(count, 2);
}

TEST_F(CodingToolTest, NamesGiveCodesAndFirstAlternatives) {
    ComPtr<ICountry> germany = Country(49);
    struct Case {
        LONG language;
        bool all;
        const char16_t* text;
    };
    const Case cases[] = {{kNameTypeIso2, false, u"DE"},     {kNameTypeIso3, false, u"DEU"},
                          {kNameTypePlate, false, u"D"},     {9, false, u"Germany"},
                          {9, true, u"Germany,Deutschland"}, {7, false, u"Deutschland"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        EXPECT_EQ(Name(*germany, c.language, c.all), c.text);
    }
    // A province's country names are its parent's; a country has no province names.
    ComPtr<ICountry> bavaria = Country(900);
    VARIANT_BOOL province = 0;
    EXPECT_EQ(bavaria->get_IsProvince(&province), S_OK);
    // The answer is 1, not VARIANT_TRUE, which is -1.
    EXPECT_EQ(province, 1);
    // Bavaria has names of its own, but its ParentCode 49 leads to Germany's.
    EXPECT_EQ(Name(*bavaria, 9), u"Germany");
    ComPtr<INames> none;
    ASSERT_EQ(germany->get_ProvinceNames(none.ReleaseAndGetAddressOf()), S_OK);
    BSTR text = nullptr;
    EXPECT_EQ(none->get_Item(Long(9), &text), S_OK);
    EXPECT_EQ(Take(text), u"");
}

TEST_F(CodingToolTest, FindComparesAlternativesWithoutRegardToCase) {
    struct Case {
        LONG type;
        const char16_t* country;
        const char16_t* province;
        HRESULT result;
        USHORT code;
    };
    // Surrounding blanks are ignored too. When both names are given they must belong together:
    // Bavaria's parent is 49, so it isn't found under Denmark.
    const Case cases[] = {
        {9, u" germany ", u"", S_OK, 49},
        {9, u"DEUTSCHLAND", u"", S_OK, 49},
        {9, u"", u"bayern", S_OK, 900},
        {9, u"Germany", u"Bavaria", S_OK, 900},
        {9, u"Denmark", u"Bavaria", E_INVALIDARG, 0},
        {9, u"DK", u"", S_OK, 45}, // the second pass compares the plate codes
        {9, u"", u"", E_INVALIDARG, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(
            std::string(c.country, c.country + std::char_traits<char16_t>::length(c.country)));
        Bstr country(c.country);
        Bstr province(c.province);
        // Starts at 1 so that the failing rows prove Find resets the code to 0.
        USHORT code = 1;
        EXPECT_EQ(m_countries->Find(c.type, country.value, province.value, &code), c.result);
        EXPECT_EQ(code, c.code);
    }
    // Currencies compare the first alternative only.
    USHORT code = 0;
    Bstr euro(u"euro");
    EXPECT_EQ(m_currencies->Find(9, euro.value, &code), S_OK);
    EXPECT_EQ(code, 978);
    Bstr second(u"EUR");
    EXPECT_EQ(m_currencies->Find(9, second.value, &code), S_OK); // the shortcut pass
    Bstr krone(u"Krone");
    // Krone is a second alternative like EUR, but the shortcut is DKK, so neither pass finds it.
    EXPECT_EQ(m_currencies->Find(9, krone.value, &code), E_INVALIDARG);
}

// Writing and reading back gives the same tables; a longer file's further sections go.
TEST_F(CodingToolTest, WrittenTablesReadBackTheSame) {
    // The old sections carry on where three countries and two currencies end. Left in place,
    // Country4 and Currency3 would raise the counts below to 4 and 3.
    m_folder.Write("out.ini", "[Country4]\nCode=77\nName=Stale\n[Country5]\nCode=78\n"
                              "[Currency3]\nCode=1\nName=Old\n");
    ComPtr<ICodingConfiguration> configuration;
    ASSERT_EQ(m_tool->get_Configuration(configuration.ReleaseAndGetAddressOf()), S_OK);
    Bstr out(Wide(m_folder.Path("out.ini")));
    ASSERT_EQ(configuration->WriteFile(out.value), S_OK);
    // Reloads from the file, so the checks below see what was written and not the tables it was
    // written from.
    ASSERT_EQ(configuration->ReadFile(out.value), S_OK);

    LONG count = 0;
    EXPECT_EQ(m_countries->get_count(&count), S_OK);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(m_currencies->get_count(&count), S_OK);
    EXPECT_EQ(count, 2);
    ComPtr<ICountry> germany = Country(49);
    EXPECT_EQ(Name(*germany, 9, true), u"Germany,Deutschland");
    EXPECT_EQ(Name(*germany, 7, true), u"Deutschland,BRD");
    EXPECT_EQ(Name(*germany, kNameTypeIso3), u"DEU");
    EXPECT_EQ(Name(*germany, kNameTypePlate), u"D");
    USHORT parent = 0;
    EXPECT_EQ(Country(900)->get_ParentCode(&parent), S_OK);
    EXPECT_EQ(parent, 49);

    std::ifstream written(m_folder.Path("out.ini"));
    // The raw text is searched as well, since a leftover section behind a gap wouldn't show in the
    // counts.
    const std::string text((std::istreambuf_iterator<char>(written)),
                           std::istreambuf_iterator<char>());
    // The codes stay out of the name series (no entry for the reserved identifiers).
    for (const char* reserved : {"65535", "65534", "65533"}) {
        EXPECT_EQ(text.find(reserved), std::string::npos) << text;
    }
    EXPECT_EQ(text.find("Stale"), std::string::npos);
    EXPECT_EQ(text.find("Old"), std::string::npos);
}

// Doesn't use the fixture, whose SetUp would write the file. The directory is therefore restored
// by hand, and the non-fatal checks make sure that line is reached.
TEST(CodingTool, CannotBeCreatedWithoutItsFile) {
    kerneltest::TempFolder empty;
    const ExtPath saved = ExtPath::GetModuleDirectory();
    ExtPath folder(ExtBSTR(empty.Root().c_str()));
    folder.AddTrailingBackslash();
    ExtPath::SetModuleDirectory(folder);
    void* tool = nullptr;
    EXPECT_EQ(CCodingTool::Create(nullptr, IID_ICoding, &tool), E_INVALIDARG);
    EXPECT_EQ(tool, nullptr);
    ExtPath::SetModuleDirectory(saved);
}

} // namespace
