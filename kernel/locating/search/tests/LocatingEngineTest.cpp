/*
 * Drives an engine through its public interface with no address database set, so what is checked
 * is what the engine answers on its own: version, input modes, error codes, the life of the XML
 * platform and the search report. A test takes a fresh engine from the factory and gets from it
 * the parameter set, input address or result set by pointer. What is written through the parameter
 * pointer steers the next search, so the parameters are set before Search is called.
 */
#include "kernel/locating/search/LocatingEngine.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "common/xml/XmlLib.h"
#include "kernel/locating/search/BuiltInProfiles.h"
#include "kernel/locating/search/LocatingEngineImpl.h"
#include "kernel/locating/search/SearchReport.h"
#include "testing/LocatingTestSupport.h"

namespace {

// The caller owns the engine through the returned pointer. The checks are EXPECT, not ASSERT,
// because ASSERT can only be used in a function returning void.
std::unique_ptr<ILocatingEngine> NewEngine() {
    auto factory = std::make_unique<CLocatingEngineFactory>();
    ILocatingEngine* engine = nullptr;
    EXPECT_EQ(factory->CreateEngine(engine), 0);
    factory.reset(); // an engine outlives its factory
    return std::unique_ptr<ILocatingEngine>(engine);
}

// CStr may give null, and building a std::string from null is undefined, so null becomes an empty
// string.
std::string Text(const Utf8String& text) {
    return text.CStr() == nullptr ? std::string() : std::string(text.CStr());
}

// The rule the report prints under its headings; its length is part of the expected text.
const std::string kLine(50, '-');

// No time limits (a new parameter set has 0, which a search reaches at once).
void WithoutTimeLimits(ILocatingEngine& engine) {
    // The engine hands out its own parameter set, not one for the caller to free, so both values
    // are in force at the next search.
    CLocatingParameters* parameters = nullptr;
    engine.GetSearchParameters(parameters);
    parameters->SetLong(Utf8String("Engine.CitySearchTimeout"), -1);
    parameters->SetLong(Utf8String("Engine.StreetSearchTimeout"), -1);
}

} // namespace

TEST(LocatingEngine, AnswersItsVersionAndModesWithoutDatabase) {
    auto engine = NewEngine();
    int32_t major = 0;
    int32_t minor = 0;
    int32_t build = 0;
    EXPECT_EQ(engine->GetVersion(major, minor, build), 0);
    // The three parts are folded into one number: 1 * 10000 + 8 * 100 + 50 = 10850, the same
    // 1.8.50 the report prints in its first line.
    EXPECT_EQ(major * 10000 + minor * 100 + build, 10850);
    bool all = false;
    EXPECT_EQ(engine->AreAllDatabasesTownDatabases(all), 0);
    // With no database there is none that is not a town database, so the answer is true.
    EXPECT_TRUE(all);

    CLocatingParameters* parameters = nullptr;
    engine->GetSearchParameters(parameters);
    for (int32_t mode : {0, 1, 2, 3}) {
        ASSERT_EQ(parameters->SetLong(Utf8String("AddressInputMode"), mode), 0);
        // Starting from true makes modes 0 and 1 prove that the call writes its result; modes 2
        // and 3 are the single-field ones.
        bool single = true;
        engine->IsSingleFieldInput(single);
        EXPECT_EQ(single, mode >= 2) << mode;
    }
}

TEST(LocatingEngine, SearchWithoutDatabaseIsRefusedUnlessTheAddressSearchIsOff) {
    LogCapture log;
    auto engine = NewEngine();
    WithoutTimeLimits(*engine);
    int32_t count = 0;
    EXPECT_EQ(engine->Search(count), -4020);
    // A refused search gives the count -1, which keeps it apart from a search that ran and found
    // nothing (0).
    EXPECT_EQ(count, -1);
    EXPECT_TRUE(log.Contains("Couldn't start search because no database was set."));

    CLocatingParameters* parameters = nullptr;
    engine->GetSearchParameters(parameters);
    ASSERT_EQ(parameters->SetBool(Utf8String("Engine.AddressSearch.Enable"), false), 0);
    EXPECT_EQ(engine->Search(count), 0);
    EXPECT_EQ(count, 0);
    CResultSet* results = nullptr;
    engine->GetResultSet(results);
    // The start value -1 makes sure that the length 0 comes from the result set.
    int32_t length = -1;
    EXPECT_EQ(results->GetLong(Utf8String("Length"), length), 0);
    EXPECT_EQ(length, 0);
}

// Profiles are parsed for every request: the engine keeps the XML platform running between
// two loads instead of starting it anew for each, and lets it stop when it goes.
TEST(LocatingEngine, KeepsTheXmlPlatformRunningWhileItLives) {
    // If the platform already runs, the last check could not tell whether the engine let go of it.
    if (XmlLib::IsStarted()) {
        GTEST_SKIP() << "something else of this program holds the XML platform";
    }
    {
        // The inner block ends the engine's life before the final check.
        auto engine = NewEngine();
        EXPECT_TRUE(XmlLib::IsStarted());
        const AnsiString choice(std::string(FindBuiltInProfile(125)->text).c_str());
        ASSERT_EQ(engine->LoadProfileText(choice), 0);
        EXPECT_TRUE(XmlLib::IsStarted()) << "still running after a profile was parsed";
        CLocatingParameters* parameters = nullptr;
        engine->GetSearchParameters(parameters);
        bool all = false;
        EXPECT_EQ(parameters->GetBool(Utf8String("Street.ReturnAllHNr"), all), 0);
        EXPECT_TRUE(all) << "the profile was read";
    }
    EXPECT_FALSE(XmlLib::IsStarted());
}

TEST(LocatingEngine, StopSearchBeforeASearchLeavesTheNextOneItsLimits) {
    auto engine = NewEngine();
    WithoutTimeLimits(*engine);
    CLocatingParameters* parameters = nullptr;
    engine->GetSearchParameters(parameters);
    parameters->SetBool(Utf8String("Engine.AddressSearch.Enable"), false);
    EXPECT_EQ(engine->StopSearch(), 0);
    int32_t count = 0;
    EXPECT_EQ(engine->Search(count), 0) << "the limits are set again from the parameters";
}

TEST(SearchReport, OfAnEngineWithoutDatabaseAndResults) {
    auto engine = NewEngine();
    CInputAddressSet* input = nullptr;
    engine->GetInputAddress(input);
    ASSERT_EQ(input->SetString(Utf8String("City"), Utf8String("Berlin")), 0);
    Utf8String text;
    EXPECT_EQ(engine->WriteSearchReport(text), 0);
    const std::string report = Text(text);
    // rfind with position 0 can match only at the very start, so this is a test for a prefix.
    EXPECT_EQ(report.rfind("Locating Engine Version 1.8.50\nList of Integration Units\n" + kLine +
                               "\n\nInput address\n",
                           0),
              0u);
    // The address is one line of fields parted by tildes: two tildes before the city and six after
    // it make it the third of nine.
    EXPECT_NE(report.find("\nInput address in AddressDBFormat\n" + kLine + "\n~~Berlin~~~~~~\n"),
              std::string::npos);
    EXPECT_NE(report.find("City                                    : Berlin\n"), std::string::npos);
    EXPECT_NE(report.find("\nSearch parameters\n" + kLine + "\n"), std::string::npos);
    EXPECT_NE(report.find("\nResult parameters\n" + kLine + "\n"), std::string::npos);
    // With no results the report stops right after the rule, without a line end.
    const std::string ending = "\nResult list\n" + kLine;
    ASSERT_GE(report.size(), ending.size());
    EXPECT_EQ(report.substr(report.size() - ending.size()), ending);

    engine->WriteSearchReport(text);
    // The report is appended to the text passed in, so a second call with the same string gives
    // the report twice.
    EXPECT_EQ(Text(text), report + report);
}
