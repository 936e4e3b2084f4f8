// Preparing the address search engine for a request: built-in profiles and profile files beside
// the kernel module, the parameters of the request's flags and limits, and the sort orders.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "common/bstr/ExtPath.h"
#include "kernel/geoquery/AddressInput.h"
#include "kernel/geoquery/SearchProfiles.h"
#include "kernel/layers/GeoLanguage.h"
#include "kernel/locating/search/BuiltInProfiles.h"
#include "kernel/locating/search/LocatingEngine.h"
#include "kernel/locating/search/ParameterSet.h"
#include "kernel/locating/search/SortingOrder.h"
#include "platform/base/Utf.h"
#include "platform/com/Hresult.h"
#include "testing/ScratchFolder.h"
#include "testing/gtest/RecordingLogEnvironment.h"

namespace geoquery {
namespace {

// The initializer registers the environment before main runs the tests. The framework owns and
// deletes the object; the pointer exists to make the call happen.
const ::testing::Environment* const kRecordingLog =
    ::testing::AddGlobalTestEnvironment(new fixtures::RecordingLogEnvironment);

// A log line arrives either as a format with arguments or as finished text in the format itself;
// this returns whichever carries the message.
std::string LastText(const FakeLogRecord& record) {
    return record.hadArguments ? record.firstArgument : record.format;
}

// Gives each test its own engine and an empty scratch folder as module directory. That directory
// is a static setting, so the destructor puts the old one back. m_parameters is borrowed from the
// engine and not released here.
class SearchProfilesTest : public ::testing::Test {
protected:
    SearchProfilesTest() {
        CLocatingEngineFactory factory;
        ILocatingEngine* engine = nullptr;
        EXPECT_EQ(factory.CreateEngine(engine), 0);
        m_engine.reset(engine);
        m_engine->GetSearchParameters(m_parameters);
        // No profile files beside the module unless a test puts one there.
        m_savedFolder = ExtPath::GetModuleDirectory();
        ExtPath::SetModuleDirectory(ExtPath(Utf16(m_scratch.Path()).c_str()));
    }
    ~SearchProfilesTest() override { ExtPath::SetModuleDirectory(m_savedFolder); }

    static std::u16string Utf16(const std::string& text) {
        return platform::base::Utf8ToUtf16(text);
    }
    int32_t Long(const char* key) {
        // No test expects -99, so a failed read can't pass for a real setting such as -1 or 0.
        int32_t value = -99;
        EXPECT_EQ(m_parameters->GetLong(Utf8String(key), value), 0) << key;
        return value;
    }
    bool Bool(const char* key) {
        bool value = false;
        // A failed read would leave false, so this check is what gives an EXPECT_FALSE on the
        // result its meaning.
        EXPECT_EQ(m_parameters->GetBool(Utf8String(key), value), 0) << key;
        return value;
    }
    std::vector<std::string> SortFields() {
        CSortingOrder* order = nullptr;
        m_engine->GetSortingOrder(order);
        std::vector<SortFieldDescription> fields;
        order->GetSortFields(fields);
        std::vector<std::string> names;
        for (const auto& field : fields) {
            EXPECT_TRUE(field.ascending) << field.name.CStr();
            names.emplace_back(field.name.CStr());
        }
        return names;
    }

    ScratchFolder m_scratch{"profiles"};
    ExtPath m_savedFolder;
    std::unique_ptr<ILocatingEngine> m_engine;
    CLocatingParameters* m_parameters = nullptr;
};

// 999 is refused with -1000 and nothing reaches the log. The load of 451 follows to show that the
// record does catch the line of a successful load.
TEST_F(SearchProfilesTest, AMissingBuiltInProfileLogsNothing) {
    FakeLogRecord* record = fixtures::FreshLogRecord();
    ASSERT_NE(record, nullptr);
    record->gate = 1;
    EXPECT_EQ(LoadSearchProfile(*m_engine, 999), -1000);
    EXPECT_EQ(record->writes, 0);
    EXPECT_EQ(LoadSearchProfile(*m_engine, 451), 0);
    EXPECT_EQ(LastText(*record), "Using profile: cvn_bestmatch.xml");
    EXPECT_EQ(record->channel, "CVN.KE");
}

TEST_F(SearchProfilesTest, AProfileFileBesideTheModuleReplacesTheBuiltInOne) {
    std::string text(FindBuiltInProfile(125)->text);
    const std::string from = "<AsteriskMode Value=\"0\"";
    // The edit relies on this exact spelling in the built-in text: if find fails, replace throws
    // std::out_of_range. The built-in value is 0, so a 2 read back must come from the file.
    text.replace(text.find(from), from.size(), "<AsteriskMode Value=\"2\"");
    const std::string path = m_scratch.File("cvn_choice.xml");
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // profile is loaded.
    std::ofstream(path, std::ios::binary) << text;

    FakeLogRecord* record = fixtures::FreshLogRecord();
    ASSERT_NE(record, nullptr);
    record->gate = 1;
    ASSERT_EQ(ConfigureSearchProfile(*m_engine, 0, false, 0, -1, 50), 0);
    EXPECT_EQ(Long("AsteriskMode"), 2);
    // The module folder's path as the kernel writes paths, with its separators.
    std::string logged = LastText(*record);
    std::replace(logged.begin(), logged.end(), '\\', '/');
    EXPECT_EQ(logged, "Using profile: " + path);

    // With the file gone, the next call returns to the built-in profile, so the choice isn't
    // remembered from the call before.
    std::remove(path.c_str());
    ASSERT_EQ(ConfigureSearchProfile(*m_engine, 0, false, 0, -1, 50), 0);
    EXPECT_EQ(Long("AsteriskMode"), 0) << "the built-in profile";
}

// The calls share one engine, so a later call must also undo what an earlier one set: fuzzy search
// is on after the second call and off after the third.
TEST_F(SearchProfilesTest, FlagsLimitsAndLanguage) {
    layers::SetGeoLanguageID(0x0407);
    // Flags -1: the profiles' own search methods, the exact-postcode choice profile.
    ASSERT_EQ(m_parameters->SetBool(Utf8String("Town.Active"), true), 0);
    ASSERT_EQ(ConfigureSearchProfile(*m_engine, 0, false, requestflag::kNone, -1, 33), 0);
    EXPECT_TRUE(Bool("Postcode.Exact")) << "exactpc profile";
    EXPECT_TRUE(Bool("Search.Phonetic")) << "464's value";
    EXPECT_TRUE(Bool("Town.Active"));
    // A limit of 0 seconds is stored as -1 in both timeouts.
    EXPECT_EQ(Long("Engine.StreetSearchTimeout"), -1);
    EXPECT_EQ(Long("Engine.CitySearchTimeout"), -1);
    EXPECT_EQ(Long("Engine.MaxResults"), 33);
    Utf8String language;
    EXPECT_EQ(m_parameters->GetString(Utf8String("Result.Language"), language), 0);
    EXPECT_STREQ(language.CStr(), "GER");
    // A country code type of -1 leaves the profile's value in place; the calls below pass 1,
    // stored as 1, and 4, stored as 0.
    EXPECT_EQ(Long("Country.CodeType"), 3) << "464's value";

    ASSERT_EQ(ConfigureSearchProfile(*m_engine, 5, false,
                                     requestflag::kFuzzy | requestflag::kNoTownLayer |
                                         requestflag::kRestrictedPenalties,
                                     1, 40),
              0);
    EXPECT_FALSE(Bool("Search.Phonetic"));
    EXPECT_TRUE(Bool("Search.Fuzzy"));
    EXPECT_FALSE(Bool("Town.Active"));
    EXPECT_FALSE(Bool("Postcode.Exact")) << "the plain choice profile";
    EXPECT_EQ(Long("Penalty.FuzzyStreetSearch"), -1);
    EXPECT_EQ(Long("Penalty.SwapAndSplit.Split"), 9400);
    // The city search gets 1.2 times the street time: 5 seconds give 5000 and 6000 milliseconds.
    EXPECT_EQ(Long("Engine.StreetSearchTimeout"), 5000);
    EXPECT_EQ(Long("Engine.CitySearchTimeout"), 6000);
    EXPECT_EQ(Long("Country.CodeType"), 1);

    ASSERT_EQ(ConfigureSearchProfile(*m_engine, 0, true, requestflag::kPhoneticOnly, 4, 40), 0);
    EXPECT_TRUE(Bool("Search.Phonetic"));
    EXPECT_FALSE(Bool("Search.Fuzzy"));
    EXPECT_FALSE(Bool("Search.Binary"));
    EXPECT_EQ(Long("Country.CodeType"), 0);

    // A time limit whose milliseconds exceed 32 bits gives the longest timeout, not a wrapped
    // (negative or short) one.
    const struct {
        int32_t seconds;
        int32_t street;
        int32_t city;
    } limits[] = {
        {1789569, 1789569000, 2147482800},
        {1789570, 1789570000, INT32_MAX},
        {2147484, INT32_MAX, INT32_MAX},
        {INT32_MAX, INT32_MAX, INT32_MAX},
    };
    // 1789569 seconds is the last limit whose city time fits: 1789569000 * 1.2 = 2147482800. One
    // second more gives 2147484000, above 2147483647, and is capped, while the street time still
    // fits. At 2147484 seconds the street time is capped too.
    for (const auto& c : limits) {
        SCOPED_TRACE(c.seconds);
        ASSERT_EQ(ConfigureSearchProfile(*m_engine, c.seconds, false, 0, -1, 40), 0);
        EXPECT_EQ(Long("Engine.StreetSearchTimeout"), c.street);
        EXPECT_EQ(Long("Engine.CitySearchTimeout"), c.city);
    }

    // Type 5 is refused, but the limits of this call are already in place (2 seconds give 2400),
    // so a failed call leaves the engine partly configured.
    EXPECT_EQ(ConfigureSearchProfile(*m_engine, 2, false, 0, 5, 77), E_INVALIDARG);
    EXPECT_EQ(Long("Engine.MaxResults"), 77) << "set before the country code type failed";
    EXPECT_EQ(Long("Engine.CitySearchTimeout"), 2400);
    layers::SetGeoLanguageID(0);
}

// One input is changed step by step, and each call replaces the previous sort order instead of
// adding to it. At the last step postcode and town are both set: the town's fields lead, and
// PostalCode moves behind them.
TEST_F(SearchProfilesTest, SortOrderByTheGivenFields) {
    CAddressInput input;
    input.m_streetGiven = 1;
    ASSERT_EQ(ConfigureSortOrder(*m_engine, input), 0);
    EXPECT_EQ(SortFields(),
              (std::vector<std::string>{"City", "AdminX", "AdminY", "Street", "StreetX", "StreetY",
                                        "DetailLevel", "HouseNr"}));
    input.m_streetGiven = 0;
    input.m_postcode = u"10115";
    ASSERT_EQ(ConfigureSortOrder(*m_engine, input), 0);
    EXPECT_EQ(SortFields(), (std::vector<std::string>{"PostalCode", "City", "City2"}));
    input.m_town = u"Berlin";
    ASSERT_EQ(ConfigureSortOrder(*m_engine, input), 0);
    EXPECT_EQ(SortFields(),
              (std::vector<std::string>{"City", "AdminX", "AdminY", "PostalCode", "City2"}));
}

} // namespace
} // namespace geoquery
