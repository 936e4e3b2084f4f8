// A reference table's searches over the kernel's address search: the request of the profile
// and the key/value search, the candidate filter and search flags, the reading of the
// candidate blocks, the search at a position, the suggestions and the split of an address.

#include "common/variant/VariantArray.h"
#include "geocoder/GeocodeError.h"
#include "geocoder/ResultList.h"
#include "platform/com/ErrorInfo.h"
#include "testing/GeocoderTestSupport.h"
#include "testing/gtest/RecordingLogEnvironment.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

using geocoder::CAddressRecord;
using geocoder::CGeocodeError;
using geocoder::CGeocoderSettings;
using geocoder::CRefTable;
using geocoder::CResultList;
using geocoder::CSearchQuery;
using geocodertest::CreateGeocoder;
using geocodertest::ModuleFolder;
using geocodertest::Text;
using geofakes::Candidate;
using geofakes::CandidateColumns;
using geofakes::FakeTownModel;
using Rows = std::vector<geofakes::CandidateRow>;

// The initialiser runs before main, so the environment is registered by the time the tests start.
// Googletest takes ownership of the pointer and deletes it; nothing here may do so. The constant
// exists only to give the registration a place to run.
const ::testing::Environment* const kRecordingLog =
    ::testing::AddGlobalTestEnvironment(new fixtures::RecordingLogEnvironment);

ExtBSTR T(const char16_t* text) {
    return ExtBSTR(text);
}

// The defaults let a test name only the texts it is about: country "D", everything else empty
// rather than null. Designated initialisers must follow the order of these fields, so reordering
// them breaks the tests that use them.
struct QueryTexts {
    const char16_t* country = u"D";
    const char16_t* postcode = u"";
    const char16_t* location = u"";
    const char16_t* district = u"";
    const char16_t* street = u"";
    const char16_t* houseNo = u"";
};

// The result has to be stored in a named variable before it goes to Run, which takes a non-const
// reference and hands the address of the query to the result list.
CSearchQuery Query(const QueryTexts& q) {
    return CSearchQuery(T(q.country), T(q.postcode), T(q.location), T(q.district), T(q.street),
                        T(q.houseNo), 0, false);
}

// Each test gets a fresh table over a fake town model. A test sets up the model's answers, calls
// Run for an address search or the table directly for the other searches, then reads both the
// results and the requests that the model recorded.
class RefTableSearch : public ::testing::Test {
protected:
    void SetUp() override {
        geocoder = CreateGeocoder();
        ASSERT_TRUE(geocoder);
        town = MakeComObject<FakeTownModel>();
        // The name "Towns" is what the expected error texts of the failing searches end with, so
        // changing it here breaks those comparisons.
        table = std::make_unique<CRefTable>(T(u"Towns"), static_cast<ILayerModel*>(town.Get()),
                                            geocoder.Get());
        // Start without any option, so that a test which sets no flag word sees the plain
        // behaviour.
        settings.m_nSearchFlags = 0;
    }

    // Runs the address search of query; the error text when it throws.
    std::u16string Run(CSearchQuery& query) {
        // A new list for each run keeps results of an earlier run out of the counts. The profile
        // path is read here, so a test has to call put_ProfilePath before Run. The list stays in
        // the fixture afterwards, which lets a test look at what was collected before a failure.
        list = std::make_unique<CResultList>(&settings, cfMERCATOR, false, &query, nullptr,
                                             geocoder->ProfilePath());
        try {
            table->Search(query, *list);
        } catch (const CGeocodeError& error) {
            // Checked here once for all address searches that fail, so the tests themselves
            // compare only the text. An empty return value stands for success.
            EXPECT_EQ(error.Result(), E_ABORT);
            return Text(error.Text().Get());
        }
        return {};
    }

    // Keeps the order of the list, so comparing with a literal vector checks the number and the
    // order of the results as well as their flags.
    std::vector<int32_t> Flags() const {
        std::vector<int32_t> flags;
        for (const auto& item : list->Items()) {
            flags.push_back(item->m_lSearchFlags);
        }
        return flags;
    }

    std::vector<std::u16string> Postcodes() const {
        std::vector<std::u16string> codes;
        for (const auto& item : list->Items()) {
            codes.push_back(Text(item->m_strPostCode.Get()));
        }
        return codes;
    }

    // The order of the members matters, because they are destroyed from the last to the first: the
    // list goes before the settings it points to, the table before the town and geocoder it was
    // given as raw pointers, and the geocoder before the kernel and module folder that were there
    // when it was created.
    ModuleFolder module;
    geofakes::GeocoderKernel kernel;
    ComPtr<geocoder::CGeocoder> geocoder;
    ComPtr<FakeTownModel> town;
    std::unique_ptr<CRefTable> table;
    CGeocoderSettings settings;
    std::unique_ptr<CResultList> list;
};

// With a profile path set, the search goes out as a profile request and not as key/value pairs.
// Both candidates come back, although one has another postcode and town and the other has "@" as
// its street, and their flags stay 0 without even GCF_GEOCODED.
TEST_F(RefTableSearch, TheProfileSearchTakesTheRawTextsAndEveryCandidateUnfiltered) {
    ASSERT_EQ(geocoder->put_ProfilePath(ExtBSTR(u"/profiles/strict.prf").Get()), S_OK);
    settings.m_nSearchFlags = 0x8000;
    town->candidates = Rows{CandidateColumns({.postcode = u"99999", .town = u"Elsewhere"}, 31),
                            CandidateColumns({.postcode = u"10115", .street = u"@"}, 31)};
    CSearchQuery query = Query({.postcode = u"10115",
                                .location = u" berlin ",
                                .street = u"hauptstr.",
                                .houseNo = u"12 a"});
    EXPECT_EQ(Run(query), u"");
    ASSERT_EQ(town->profileRequests.size(), 1U);
    const geofakes::ProfileRequest& request = town->profileRequests[0];
    EXPECT_EQ(request.country, u"D");
    // Compared with the query's own member and not with " berlin ", so the test fixes which text
    // is sent without fixing what the constructor makes of the blanks. The street and house number
    // below must arrive exactly as typed.
    EXPECT_EQ(request.town, Text(query.m_strLocation.Get()));
    EXPECT_EQ(request.street, u"hauptstr.");
    EXPECT_EQ(request.houseNumber, u"12 a");
    EXPECT_EQ(request.profilePath, u"/profiles/strict.prf");
    // No profile number was recorded, which shows that the key/value search did not run in
    // addition.
    EXPECT_TRUE(town->profiles.empty());
    EXPECT_EQ(Flags(), (std::vector<int32_t>{0, 0}));
}

TEST_F(RefTableSearch, TheKeyValueRequestHoldsTheEightPairsWithTheOptionBits) {
    struct Case {
        int32_t flagWord;
        const char16_t* postcode;
        uint32_t options;
    };
    // The flag word is translated into option bits, not copied: 0x8000 | 0x4 gives 0, although
    // 0x04 is among the bits of 0x9F. The exact postcode option also depends on the query:
    // afPCExact gives 0x02 with "10115" but 0 with an empty postcode.
    const Case cases[] = {
        {afPhoneticSearch | afPCExact | afFuzzySearch | afBestmatch | afChoiceWithoutHNoListing |
             afCitySearch,
         u"10115", 0x9F},
        {afPCExact, u"", 0},
        {afPCExact, u"10115", 0x02},
        {0x8000 | 0x4, u"10115", 0},
    };
    ASSERT_EQ(geocoder->put_CCType(cctIso2), S_OK);
    for (const Case& c : cases) {
        settings.m_nSearchFlags = c.flagWord;
        // Only the requests are cleared, so index 0 below is the request of this case. The profile
        // numbers pile up over the cases, which is why the check reads the last one.
        town->requests.clear();
        CSearchQuery query = Query({.country = u"DE",
                                    .postcode = c.postcode,
                                    .location = u"berlin",
                                    .district = u"mitte",
                                    .street = u"hauptstraße 12"});
        // Set by hand, so that the country pair below does not depend on how a query derives its
        // normalised country.
        query.m_strNormCountry = T(u"DE");
        EXPECT_EQ(Run(query), u"");
        ASSERT_EQ(town->requests.size(), 1U);
        EXPECT_EQ(town->profiles.back(), 1);
        VariantArray pairs(town->requests[0].Get());
        ASSERT_EQ(pairs.Rows(), 8);
        ASSERT_EQ(pairs.Columns(), 2);
        // The keys are not consecutive, so a row index must not be taken for a key: row 6 holds
        // key 8 and row 7 holds key 10. Keys 6 and 7 carry the position in the reverse search.
        const int32_t keys[] = {0, 1, 2, 3, 4, 5, 8, 10};
        for (int32_t i = 0; i < 8; ++i) {
            EXPECT_EQ(pairs.GetAt(i, 0).vt, VT_I4);
            EXPECT_EQ(pairs.GetAt(i, 0).lVal, keys[i]);
        }
        EXPECT_EQ(Text(pairs.GetAt(0, 1).bstrVal), u"DE");
        EXPECT_EQ(Text(pairs.GetAt(1, 1).bstrVal), c.postcode);
        // Unlike the profile request, this one carries normalised texts: "berlin" goes out as
        // "BERLIN" and "mitte" as "MITTE".
        EXPECT_EQ(Text(pairs.GetAt(2, 1).bstrVal), u"BERLIN");
        EXPECT_EQ(Text(pairs.GetAt(3, 1).bstrVal), u"MITTE");
        EXPECT_EQ(Text(pairs.GetAt(4, 1).bstrVal), Text(query.m_strNormStreet.Get()));
        EXPECT_EQ(pairs.GetAt(5, 1).vt, VT_BSTR);
        EXPECT_EQ(pairs.GetAt(6, 1).vt, VT_UI4);
        EXPECT_EQ(pairs.GetAt(6, 1).ulVal, c.options) << c.flagWord;
        EXPECT_EQ(pairs.GetAt(7, 1).vt, VT_I4);
        EXPECT_EQ(pairs.GetAt(7, 1).lVal, cctIso2);
    }
}

// A damaged address index leaves a candidate without a position: it is no result, whatever
// its score, so a host never stores (-1, -1) as the place of an address.
TEST_F(RefTableSearch, ACandidateTheAddressSearchCouldNotPlaceIsNoResult) {
    // The first candidate has both coordinates at -1 and is dropped despite its 40000. The third
    // has only x at -1 and stays, so the test for a missing position must look at both coordinates
    // together.
    town->candidates =
        Rows{CandidateColumns({.x = -1, .y = -1, .postcode = u"10115", .searchFlags = 40000}, 31),
             CandidateColumns({.x = 5, .y = 6, .postcode = u"10117"}, 31),
             CandidateColumns({.x = -1, .y = 6, .postcode = u"10119"}, 31)};
    // The profile search takes every candidate unfiltered, so only the position decides.
    ASSERT_EQ(geocoder->put_ProfilePath(ExtBSTR(u"/profiles/strict.prf").Get()), S_OK);
    settings.m_nSearchFlags = 0x8000;
    CSearchQuery query = Query({.postcode = u"10115", .location = u"berlin"});
    EXPECT_EQ(Run(query), u"");
    EXPECT_EQ(Postcodes(), (std::vector<std::u16string>{u"10117", u"10119"}));
    for (const auto& item : list->Items()) {
        EXPECT_FALSE(item->m_lX == -1 && item->m_lY == -1);
    }
}

TEST_F(RefTableSearch, APostcodeAloneKeepsCandidatesThatAgreeBeforeTheirLastCharacter) {
    // Without its last character the query "12345" leaves "1234". That occurs in "012345",
    // "123456" and "12346", which are kept, but not in "12399", which is dropped. The leading zero
    // of the first candidate does not exclude it.
    town->candidates = Rows{CandidateColumns({.postcode = u"012345"}, 31),
                            CandidateColumns({.postcode = u"123456"}, 31),
                            CandidateColumns({.postcode = u"12346"}, 31),
                            CandidateColumns({.postcode = u"12399"}, 31)};
    CSearchQuery query = Query({.postcode = u"12345"});
    // This looser comparison is meant for a query that has nothing but a postcode, so the test
    // stops here if the constructor did not recognise it as one.
    ASSERT_TRUE(query.m_bAllEmpty);
    EXPECT_EQ(Run(query), u"");
    EXPECT_EQ(Postcodes(), (std::vector<std::u16string>{u"012345", u"123456", u"12346"}));
    EXPECT_EQ(Flags(), (std::vector<int32_t>{GCF_GEOCODED, GCF_GEOCODED, GCF_GEOCODED}));
}

TEST_F(RefTableSearch, ACountryPrefixedPostcodeDropsTheCandidateOfItsDigits) {
    town->candidates = Rows{CandidateColumns({.postcode = u"12345"}, 31),
                            CandidateColumns({.postcode = u"D-12345"}, 31)};
    CSearchQuery query = Query({.postcode = u"D-12345"});
    // Both members are set after construction, so the filter sees the prefixed postcode whatever
    // the constructor does with it. The candidate "12345" then fails although its digits are the
    // same, and only "D-12345" passes.
    query.m_strPostCode = T(u"D-12345");
    query.m_bAllEmpty = true;
    EXPECT_EQ(Run(query), u"");
    EXPECT_EQ(Postcodes(), (std::vector<std::u16string>{u"D-12345"}));
}

TEST_F(RefTableSearch, ATopScoreCandidatePassesWithTheBlanksOfItsPostcodeNormalised) {
    // The query is written "SW1A1AA", so a plain comparison with "SW1A 1AA" would fail at the
    // blank. The candidate carrying 40000 is still accepted, while "SW1A 2BB" with 0 is filtered
    // out.
    town->candidates = Rows{CandidateColumns({.postcode = u"SW1A 1AA", .searchFlags = 40000}, 31),
                            CandidateColumns({.postcode = u"SW1A 2BB", .searchFlags = 0}, 31)};
    CSearchQuery query = Query({.country = u"GB", .postcode = u"SW1A1AA"});
    query.m_strPostCode = T(u"SW1A1AA");
    query.m_bAllEmpty = true;
    EXPECT_EQ(Run(query), u"");
    EXPECT_EQ(Postcodes(), (std::vector<std::u16string>{u"SW1A 1AA"}));
}

TEST_F(RefTableSearch, SearchFlagsOfTheCandidates) {
    constexpr int32_t phonetic = 128;
    struct Case {
        const char* name;
        QueryTexts query;
        Candidate candidate;
        int32_t flagWord;
        int32_t expected;
    };
    // Bit 1 in the characteristics marks an exact match and outweighs the phonetic bit of the same
    // part: a town with 128 sets GCF_PHONETICSEARCHUSED, one with 128 | 1 does not. An exact
    // street does not cancel a phonetic town. A differing town or house number counts as corrected
    // only with 0x8000 in the flag word, so postcode 99999 in HAMBURG stays at GCF_GEOCODED
    // without it. A street of "@" means the street was ignored, not corrected.
    const Case cases[] = {
        {"town matched only phonetically",
         {.location = u"Berlin", .district = u"Mitte", .street = u"Hauptstraße"},
         {.town = u"BERLIN",
          .townPart = u"MITTE",
          .street = u"HAUPTSTRASSE",
          .townCharacteristics = phonetic,
          .streetCharacteristics = 1},
         0,
         GCF_GEOCODED | GCF_PHONETICSEARCHUSED},
        {"phonetic town with an exact match is no phonetic find",
         {.location = u"Berlin", .street = u"Hauptstraße"},
         {.town = u"BERLIN", .street = u"HAUPTSTRASSE", .townCharacteristics = phonetic | 1},
         0,
         GCF_GEOCODED},
        {"street matched only phonetically",
         {.postcode = u"10115", .street = u"Hauptstraße"},
         {.postcode = u"10115", .street = u"HAUPTSTRASSE", .streetCharacteristics = 512},
         0,
         GCF_GEOCODED | GCF_PHONETICSEARCHUSED},
        {"town level for a query with a street",
         {.postcode = u"10115", .location = u"Berlin", .street = u"Hauptstraße 12"},
         {.postcode = u"10115", .town = u"BERLIN", .street = u"@"},
         0x8000,
         GCF_GEOCODED | GCF_STREETIGNORED},
        {"another town is corrected with bit 0x8000",
         {.postcode = u"10115", .location = u"Berlin"},
         {.postcode = u"10115", .town = u"BERLIN-MITTE", .houseNoExact = true},
         0x8000,
         GCF_GEOCODED | GCF_ADDRESSCORRECTED | GCF_HNREXACT},
        {"never corrected without bit 0x8000",
         {.postcode = u"10115", .location = u"Berlin"},
         {.postcode = u"99999", .town = u"HAMBURG"},
         0,
         GCF_GEOCODED},
        {"another house number is corrected",
         {.location = u"Berlin", .street = u"Hauptstraße 12"},
         {.town = u"BERLIN", .street = u"HAUPTSTRASSE", .houseNumbers = u"14"},
         0x8000,
         GCF_GEOCODED | GCF_ADDRESSCORRECTED},
        {"empty district and town of the candidate",
         {.location = u"Berlin", .district = u"Mitte"},
         {},
         0,
         GCF_GEOCODED | GCF_TOWN2IGNORED | GCF_TOWNIGNORED},
    };
    for (const Case& c : cases) {
        settings.m_nSearchFlags = c.flagWord;
        town->candidates = Rows{CandidateColumns(c.candidate, 31)};
        CSearchQuery query = Query(c.query);
        // The cases leave the house number field empty and write the number into the street text,
        // as in "Hauptstraße 12", so the normalised street is set from that whole text.
        query.m_strNormStreet = CSearchQuery::Normalise(T(c.query.street));
        EXPECT_EQ(Run(query), u"") << c.name;
        EXPECT_EQ(Flags(), std::vector<int32_t>{c.expected}) << c.name;
    }
}

TEST_F(RefTableSearch, AShortBlockEndsTheSearchAndKeepsTheEarlierBlocks) {
    // The 256 complete rows come before the one built with 27, so they have been added to the list
    // by the time the search fails. The failure must not take them back.
    std::vector<geofakes::CandidateRow> rows(256, CandidateColumns({.town = u"A"}, 31));
    rows.push_back(CandidateColumns({.town = u"B"}, 27));
    town->candidates = std::move(rows);
    CSearchQuery query = Query({.location = u"A"});
    EXPECT_EQ(Run(query), u" Execute fails in Towns");
    EXPECT_EQ(list->Items().size(), 256U);

    town->candidates = Rows{CandidateColumns({.town = u"A"}, 31)};
    // Now the very first read fails, so nothing can have been collected and the list of this run
    // is empty.
    town->failGetRowsAt = 0;
    EXPECT_EQ(Run(query), u" Execute fails in Towns");
    EXPECT_TRUE(list->Items().empty());

    // The read failure has to be removed first; otherwise the third error could not be attributed
    // to the execute call. All three failures give the same text.
    town->failGetRowsAt.reset();
    town->executeResult = E_FAIL;
    EXPECT_EQ(Run(query), u" Execute fails in Towns");
}

// A failing search names what the engine's call left on the thread, and nothing that an earlier
// failure of the thread left there.
TEST_F(RefTableSearch, AFailedSearchNamesOnlyTheEnginesOwnError) {
    CSearchQuery query = Query({.location = u"A"});
    town->executeResult = E_FAIL;
    // The engine's description is appended after a colon; without one the text ends at the table
    // name.
    town->executeErrorText = u"index damaged";
    EXPECT_EQ(Run(query), u" Execute fails in Towns: index damaged");

    // Leaves an error object on the thread as an unrelated call might have done. The engine still
    // fails but now adds no description, so a search that simply read the thread's error object
    // would wrongly report "an earlier failure".
    ComPtr<ICreateErrorInfo> create;
    ASSERT_EQ(CreateErrorInfo(create.ReleaseAndGetAddressOf()), S_OK);
    // SetDescription takes a pointer to non-const characters, so the text needs a modifiable
    // buffer and cannot be passed as a literal.
    std::u16string earlier = u"an earlier failure";
    create->SetDescription(earlier.data());
    ComPtr<IErrorInfo> info;
    ASSERT_EQ(create->QueryInterface(IID_IErrorInfo, info.PutVoid()), S_OK);
    SetErrorInfo(0, info.Get());
    town->executeErrorText.clear();
    EXPECT_EQ(Run(query), u" Execute fails in Towns");
}

TEST_F(RefTableSearch, ACellOfAnotherTypeRepeatsThePreviousRowsValue) {
    geofakes::CandidateRow second = CandidateColumns({.x = 7, .postcode = u"2", .town = u"B"}, 31);
    // The cell must be cleared before its type is overwritten. Once the tag says VT_I4, a later
    // clear would no longer free a string the cell had owned.
    VariantClear(&second[6].Get());
    second[6].Get().vt = VT_I4;
    second[6].Get().lVal = 5;
    VariantClear(&second[2].Get());
    second[2].Get().vt = VT_R8;
    second[2].Get().dblVal = 9.0;
    town->candidates = Rows{CandidateColumns({.x = 3, .postcode = u"1", .town = u"A"}, 31), second};
    CSearchQuery query = Query({.location = u"A"});
    EXPECT_EQ(Run(query), u"");
    ASSERT_EQ(list->Items().size(), 2U);
    // The town cell of the second row holds the number 5, which is neither converted to text nor
    // read as empty: the "A" of the first row stands in. The postcode cell was left alone and
    // gives the row's own "2".
    EXPECT_EQ(Text(list->Items()[1]->m_strLocation.Get()), u"A");
    EXPECT_EQ(Text(list->Items()[1]->m_strPostCode.Get()), u"2");
}

TEST_F(RefTableSearch, ReverseResultsAreUnscoredWithFlagOneAndTheKernelsCountryCode) {
    // The fake answers by profile number, and the reverse search uses 100, where the address
    // search uses 1 and the suggestions use 200. Under another number these rows would not be the
    // answer.
    town->rowsByProfile[100] = Rows{CandidateColumns({.x = 11,
                                                      .y = 22,
                                                      .country = 49,
                                                      .postcode = u"10115",
                                                      .town = u"Berlin",
                                                      .street = u"Hauptstraße",
                                                      .houseNumbers = u"12",
                                                      .cartavionCountryCode = 276},
                                                     31),
                                    // A candidate the address search could not place.
                                    CandidateColumns({.x = -1, .y = -1, .town = u"Berlin"}, 31)};
    CResultList results;
    table->ReverseSearch(1000, 2000, results);
    ASSERT_EQ(town->profiles, std::vector<LONG>{100});
    VariantArray pairs(town->requests[0].Get());
    ASSERT_EQ(pairs.Rows(), 2);
    EXPECT_EQ(pairs.GetAt(0, 0).lVal, 6);
    EXPECT_EQ(pairs.GetAt(0, 1).lVal, 1000);
    EXPECT_EQ(pairs.GetAt(1, 0).lVal, 7);
    EXPECT_EQ(pairs.GetAt(1, 1).lVal, 2000);
    ASSERT_EQ(results.Items().size(), 1U);
    const geocoder::ResultItem& item = *results.Items()[0];
    EXPECT_EQ(item.m_lSearchFlags, GCF_GEOCODED);
    EXPECT_EQ(item.m_lScore, 0);
    // The candidate carries two country numbers, 49 and 276, chosen to differ so that a mix-up of
    // the two columns shows.
    EXPECT_EQ(item.m_lCartavionCountryCode, 276);
    EXPECT_EQ(item.m_lX, 11);
    EXPECT_EQ(Text(item.m_strStreet.Get()), u"Hauptstraße");
}

TEST_F(RefTableSearch, TheStructureCheckOfReverseSearchAndSuggestions) {
    // The same row, built with 27, is refused by the reverse search but accepted by the
    // suggestions, which still deliver its town. A structure check shared by both would break the
    // suggestions.
    town->candidates = Rows{CandidateColumns({.town = u"Berlin"}, 27)};
    CResultList reverse;
    try {
        table->ReverseSearch(1, 2, reverse);
        // Reached only when the call does not throw; without it the test would pass silently in
        // that case.
        ADD_FAILURE() << "no failure";
    } catch (const CGeocodeError& error) {
        EXPECT_EQ(Text(error.Text().Get()),
                  u"Recordset has the wrong structure. Please use the right Corvane.dll.");
    }
    CResultList suggestions;
    table->Suggest(T(u"Ber"), suggestions);
    ASSERT_EQ(suggestions.Items().size(), 1U);
    EXPECT_EQ(Text(suggestions.Items()[0]->m_strLocation.Get()), u"Berlin");

    town->executeResult = E_FAIL;
    try {
        table->Suggest(T(u"Ber"), suggestions);
        ADD_FAILURE() << "no failure";
    } catch (const CGeocodeError& error) {
        EXPECT_EQ(Text(error.Text().Get()), u" SearchSuggestions fails in Towns");
    }
}

TEST_F(RefTableSearch, SuggestionsPassTheTableAliasesExceptForAnEmptyText) {
    // The alias file and the path have to be in place before the table is constructed. The
    // fixture's own table was built in SetUp, before the path was set, so this test needs a second
    // one.
    const std::string folder = module.MakeFolder("towns");
    std::ofstream(folder + "/names.mga") << "alias\n";
    town->path = geocodertest::Wide(folder + "/town.dat");
    // The entry for the empty text is a trap: if an empty text went through the aliases, the
    // request would carry "ALIAS OF NOTHING" instead of staying empty. "Bärl" shows that the
    // aliases do work, as it goes out as "Berl".
    kernel.aliases = {{u"", u"ALIAS OF NOTHING"}, {u"Bärl", u"Berl"}};
    CRefTable aliased(T(u"Aliased"), static_cast<ILayerModel*>(town.Get()), geocoder.Get());
    ASSERT_NE(aliased.AliasManager(), nullptr);
    CResultList results;
    aliased.Suggest(T(u""), results);
    aliased.Suggest(T(u"Bärl"), results);
    ASSERT_EQ(town->requests.size(), 2U);
    for (size_t i = 0; i < 2; ++i) {
        VariantArray pairs(town->requests[i].Get());
        ASSERT_EQ(pairs.Rows(), 1);
        // A suggestion request is a single pair, under the key that holds the town in the address
        // search.
        EXPECT_EQ(pairs.GetAt(0, 0).lVal, 2);
        ASSERT_EQ(pairs.GetAt(0, 1).vt, VT_BSTR);
        EXPECT_EQ(Text(pairs.GetAt(0, 1).bstrVal), i == 0 ? u"" : u"Berl");
    }
    EXPECT_EQ(town->profiles, (std::vector<LONG>{200, 200}));
}

TEST_F(RefTableSearch, ParseAddressFillsTheFiveTextsOrEmptiesThemOnFailure) {
    town->parsed[u"10115 Berlin, Hauptstraße 12"] = {49,  u"10115",       u"Berlin",
                                                     u"", u"Hauptstraße", u"12"};
    // Every text starts as "x", so a field that the call does not write would be noticed.
    CAddressRecord address(0, T(u"x"), T(u"x"), T(u"x"), T(u"x"), T(u"x"));
    EXPECT_EQ(table->ParseAddress(T(u"10115 Berlin, Hauptstraße 12"), 1, address), S_OK);
    EXPECT_EQ(address.m_lCountry, 49);
    EXPECT_EQ(Text(address.m_strLocation.Get()), u"Berlin");
    EXPECT_EQ(Text(address.m_strStreet.Get()), u"Hauptstraße");
    EXPECT_EQ(Text(address.m_strHouseNo.Get()), u"12");
    EXPECT_EQ(town->parsedShortcutTypes, std::vector<LONG>{1});

    town->parseResult = E_FAIL;
    CAddressRecord failed(0, T(u"x"), T(u"x"), T(u"x"), T(u"x"), T(u"x"));
    try {
        table->ParseAddress(T(u"anything"), 0, failed);
        ADD_FAILURE() << "no failure";
    } catch (const CGeocodeError& error) {
        EXPECT_EQ(error.Result(), E_ABORT);
        EXPECT_EQ(Text(error.Text().Get()), u" ParseAddress fails in Towns");
    }
    // The texts must be emptied even though the call throws, so a caller that catches the error
    // does not go on with the "x" values as if they had been parsed.
    for (const ExtBSTR* text : {&failed.m_strPostCode, &failed.m_strLocation, &failed.m_strDistrict,
                                &failed.m_strStreet, &failed.m_strHouseNo}) {
        EXPECT_EQ(text->Length(), 0);
    }
}

} // namespace
