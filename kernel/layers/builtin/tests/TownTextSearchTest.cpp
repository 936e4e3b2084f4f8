#include "kernel/layers/builtin/TownTextSearch.h"

#include "kernel/layers/builtin/TownLocation.h"

#include "platform/base/Utf.h"
#include "testing/ScratchFolder.h"
#include "testing/doubles/AddressEngineDoubles.h"
#include "testing/writers/PostcodeTreeWriter.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace {

using namespace builtinlayers;
using enginedoubles::StubEngine;
using enginedoubles::StubHit;

StubHit Hit(const char* town, const char* street = "", int32_t id = 1) {
    StubHit hit;
    hit.texts = {{"City", town}, {"PostalCode", "1000"}, {"Street", street}};
    hit.longs = {{"IDLow", id}, {"CoordX", id}, {"AdminX", id}};
    return hit;
}

class TownTextSearchTest : public ::testing::Test {
protected:
    TownTextSearchTest() { engine.answers = {{0, {Hit("Sofia")}}}; }

    std::unique_ptr<TownTextSearchEngine> Make(ParsedAddressInput input, int32_t attributes = 0,
                                               std::vector<std::u16string> files = {}) {
        return std::make_unique<TownTextSearchEngine>(engine, lock, std::move(files),
                                                      std::move(input), attributes);
    }
    std::string Sent(const char* key) const {
        const auto it = engine.input.fields.find(key);
        return it == engine.input.fields.end() ? "<not set>" : it->second;
    }

    enginedoubles::TransformRegistration transform;
    StubEngine engine;
    std::mutex lock;
};

ParsedAddressInput Town(const char16_t* town, uint16_t country = 0) {
    ParsedAddressInput input;
    input.town = town;
    input.countryCode = country;
    return input;
}

TEST_F(TownTextSearchTest, SofijaIsSentAsSofiaInCountry59Only) {
    ASSERT_TRUE(Make(Town(u"SOFIJA", 59))->Execute());
    EXPECT_EQ(Sent("City"), "SOFIA");
    ASSERT_TRUE(Make(Town(u"SOFIJA", 58))->Execute());
    EXPECT_EQ(Sent("City"), "SOFIJA");
}

// The records that the address match finds fitting the whole input are handed out alone.
TEST_F(TownTextSearchTest, RecordsFittingTheWholeInputAreHandedOutAlone) {
    StubHit north = Hit("Berg", "", 1);
    north.texts["City2"] = "Nord";
    StubHit south = Hit("Berg", "", 2);
    south.texts["City2"] = "Sued";
    engine.answers = {{0, {north, south}}};
    ParsedAddressInput input = Town(u"Berg");
    input.postcode = u"1000";
    auto search = Make(input);
    AddressHelpers helpers;
    helpers.match = [](const std::array<std::u16string, 7>&, const TownRecord& record) {
        return record.m_district.View() == u"Sued";
    };
    search->SetAddressHelpers(helpers);
    search->Reset();
    TownRecord record;
    ASSERT_TRUE(search->FetchNext(record));
    EXPECT_EQ(record.m_district.View(), u"Sued");
    EXPECT_FALSE(search->FetchNext(record));
}

TEST_F(TownTextSearchTest, HouseNumbersForTheLookupAndTheEngine) {
    struct Case {
        int32_t first;
        int32_t last;
        const char16_t* suffix;
        const char16_t* lookup;
        const char* engineText;
    };
    const Case cases[] = {
        {0, 9999, u"", u"", ""},
        {12, 12, u"a", u"12a", "12"},
        {10, 20, u"", u"10-20", "10 - 20"},
    };
    for (const Case& c : cases) {
        engine.input.fields.clear();
        ParsedAddressInput input = Town(u"Berg");
        input.firstHouseNumber = c.first;
        input.lastHouseNumber = c.last;
        input.firstSuffix = c.suffix;
        EXPECT_EQ(TownTextSearchEngine::HouseNumberText(input), c.lookup);
        ASSERT_TRUE(Make(input)->Execute());
        EXPECT_EQ(Sent("HouseNr"), c.engineText) << c.first << "-" << c.last;
    }
}

TEST_F(TownTextSearchTest, SearchCodes) {
    for (const int32_t code : {-4150, -4601}) {
        engine.answers = {{code, {Hit("Berg")}}};
        EXPECT_TRUE(Make(Town(u"Berg"))->Execute()) << code;
    }
    engine.answers = {{-4000, {Hit("Berg")}}};
    auto failed = Make(Town(u"Berg"));
    EXPECT_FALSE(failed->Execute());
    // Not executed: the next call searches again.
    engine.answers = {{0, {Hit("Berg")}}};
    const int before = engine.searches;
    EXPECT_TRUE(failed->Execute());
    EXPECT_EQ(engine.searches, before + 1);
    // A second Execute after success does not search again.
    EXPECT_TRUE(failed->Execute());
    EXPECT_EQ(engine.searches, before + 1);
}

// A search that failed at the first Reset is tried again at the next one; when it then
// succeeds, its records are handed out.
TEST_F(TownTextSearchTest, AResetAfterAFailedSearchHandsOutWhatTheRetryFound) {
    engine.answers = {{-4000, {Hit("Berg")}}, {0, {Hit("Berg")}}};
    auto search = Make(Town(u"Berg"));
    TownRecord record;
    search->Reset();
    EXPECT_FALSE(search->FetchNext(record));
    search->Reset();
    ASSERT_TRUE(search->FetchNext(record));
    EXPECT_EQ(record.m_town.View(), u"Berg");
    EXPECT_FALSE(search->FetchNext(record));

    // Likewise after a membership test that failed.
    engine.searches = 0;
    auto tested = Make(Town(u"Berg"));
    record.m_handle = 1;
    EXPECT_FALSE(tested->Matches(record));
    tested->Reset();
    EXPECT_TRUE(tested->FetchNext(record));
}

TEST_F(TownTextSearchTest, Retries) {
    // A short town without hits and without best match: one more search.
    engine.answers = {{0, {}}, {0, {Hit("Ulm")}}};
    ASSERT_TRUE(Make(Town(u"Ulm"))->Execute());
    EXPECT_EQ(engine.searches, 2);
    EXPECT_EQ(engine.parameters.count("AsteriskMode"), 0U);

    // With best match and no hits: asterisk mode and a search again.
    engine.searches = 0;
    engine.answers = {{0, {}}, {0, {Hit("Augsburg")}}};
    ParsedAddressInput best = Town(u"Augsburg");
    best.options = 0x10;
    auto search = Make(best);
    ASSERT_TRUE(search->Execute());
    EXPECT_EQ(engine.searches, 2);
    EXPECT_EQ(engine.parameters["AsteriskMode"], 1);
    TownRecord record;
    search->Reset();
    EXPECT_TRUE(search->FetchNext(record));
}

// The profile set-up of each request gets best match and the request options that the parsed
// bits and the town model's attributes ask for.
TEST_F(TownTextSearchTest, TheProfileSetUpGetsTheRequestOptions) {
    struct Case {
        const char* name;
        int32_t options;
        bool exactPostcode;
        const char16_t* town;
        int32_t attributes;
        bool bestMatch;
        int32_t requestOptions;
    };
    const Case cases[] = {
        {"defaults: phonetic and fuzzy", 0x0F | 0x400, false, u"Augsburg", 0, false, 0x05},
        {"one phonetic bit is not phonetic", 0x02 | 0x400, false, u"Augsburg", 0, false, 0x04},
        {"no bits", -1, false, u"Augsburg", 0, false, 0x00},
        {"exact postcode, best match", 0x10, true, u"Augsburg", 0, true, 0x02},
        {"short town sped up", 0, false, u"Ulm", tqaSpeedupLess5Letters, false, 0x20},
        {"five letters not sped up", 0, false, u"Mainz", tqaSpeedupLess5Letters, false, 0x00},
        {"phonetic only, city search", 0x20, false, u"Augsburg",
         tqaOnlyPhoneticNotBinary | tqaCitySearch, true, 0xC0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine.answers = {{0, {Hit("Berg")}}};
        ParsedAddressInput input = Town(c.town);
        input.options = c.options;
        input.exactPostcode = c.exactPostcode;
        std::vector<std::pair<bool, int32_t>> setUps;
        TownTextSearchEngine search(engine, lock, {}, input, c.attributes,
                                    [&](bool bestMatch, int32_t requestOptions) {
                                        setUps.emplace_back(bestMatch, requestOptions);
                                        return 0;
                                    });
        ASSERT_TRUE(search.Execute());
        ASSERT_EQ(setUps.size(), 1U);
        EXPECT_EQ(setUps[0].first, c.bestMatch);
        EXPECT_EQ(setUps[0].second, c.requestOptions);
    }
}

TEST_F(TownTextSearchTest, DeliversRecordsWithAnEmptyStreetAsAt) {
    engine.answers = {{0, {Hit("Berg", "", 7), Hit("Berg", "Main", 8)}}};
    auto search = Make(Town(u"Berg"));
    search->Reset();
    std::vector<std::u16string> streets;
    TownRecord record;
    while (search->FetchNext(record)) {
        streets.emplace_back(record.m_street.View());
    }
    EXPECT_EQ(streets, (std::vector<std::u16string>{u"@", u"Main"}));
    record.m_handle = 8;
    EXPECT_TRUE(search->Matches(record));
    record.m_handle = 9;
    EXPECT_FALSE(search->Matches(record));
}

TEST_F(TownTextSearchTest, CancelBeforeExecuteAsksNoEngineUnlessThePostcodeIndexAnswers) {
    auto search = Make(Town(u"Berg"));
    search->Cancel();
    EXPECT_FALSE(search->Execute());
    EXPECT_EQ(engine.searches, 0);
    EXPECT_EQ(engine.stops, 0);

    ScratchFolder folder("pctext");
    fixtures::PostcodeTreeSketch sketch;
    sketch.nodes.push_back({-1, {{"10115", "Berlin", "", "", 1, 2}}});
    ASSERT_TRUE(fixtures::WritePostcodeTree(folder.File("pc.idx"), sketch));
    ParsedAddressInput byPostcode = Town(u"Berlin");
    byPostcode.postcode = u"10115";
    auto answered = Make(byPostcode, 0, {platform::base::Utf8ToUtf16(folder.File("pc.idx"))});
    answered->Cancel();
    EXPECT_TRUE(answered->Execute());
    EXPECT_EQ(engine.searches, 0);
}

TEST_F(TownTextSearchTest, CancelDuringTheSearchStopsTheEngine) {
    auto search = Make(Town(u"Berg"));
    engine.duringSearch = [&] { search->Cancel(); };
    EXPECT_FALSE(search->Execute());
    EXPECT_EQ(engine.stops, 1);
}

TEST_F(TownTextSearchTest, LengthExceededUnderTheLimitFails) {
    engine.results.lengthExceeded = true;
    auto search = Make(Town(u"Berg"), tqaLIMITRESULT);
    EXPECT_FALSE(search->Execute());
    EXPECT_TRUE(search->LengthExceeded());
    EXPECT_TRUE(Make(Town(u"Berg"))->Execute());
}

} // namespace
