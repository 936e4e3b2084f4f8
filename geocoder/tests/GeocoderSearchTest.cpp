// Address geocoding of the geocoder object over the kernel stand-in: the result layouts of
// FindCoordinates and SearchCoordinates, the host's decision rules, the write-back of the
// found address, the exact bits of the info distribution, the argument checks, the error
// reports and the locale of the searching thread.

#include "common/variant/VariantArray.h"
#include "testing/ErrorInfoReader.h"
#include "testing/GeocoderTestSupport.h"
#include "testing/gtest/RecordingLogEnvironment.h"

#include <gtest/gtest.h>

#include <clocale>
#include <locale.h>

namespace {

using geocoder::CGeocoder;
using geocodertest::CreateGeocoder;
using geocodertest::ModuleFolder;
using geocodertest::Text;
using geofakes::Candidate;
using geofakes::CandidateColumns;
using geofakes::FakeTownModel;
using Rows = std::vector<geofakes::CandidateRow>;

// Initialising this constant registers the environment before main runs the tests, which is why
// the variable exists. googletest takes ownership of the pointer and deletes it itself.
const ::testing::Environment* const kRecordingLog =
    ::testing::AddGlobalTestEnvironment(new fixtures::RecordingLogEnvironment);

// A caller's in/out text.
struct InOut {
    // Allocates with SysAllocString because a callee that changes a BSTR in/out parameter frees
    // the old string and stores a new one; a pointer to a literal would break there.
    explicit InOut(const char16_t* text) : value(SysAllocString(text)) {}
    // Frees the string that is there now, which after a search may be another one than the
    // constructor allocated. A copy of the object would free it twice, hence the deleted copies.
    ~InOut() { SysFreeString(value); }
    InOut(const InOut&) = delete;
    InOut& operator=(const InOut&) = delete;
    std::u16string Str() const { return Text(value); }
    BSTR value;
};

struct Bstr {
    explicit Bstr(const char16_t* text) : value(SysAllocString(text)) {}
    ~Bstr() { SysFreeString(value); }
    Bstr(const Bstr&) = delete;
    Bstr& operator=(const Bstr&) = delete;
    BSTR value;
};

// The candidate the tests start from, as it stands or as a copy with a few fields changed. Street
// and house number together match the query text "Hauptstraße 12", and the coordinates 100 and 200
// come back in the reverse search.
const Candidate kHauptstrasse{.x = 100,
                              .y = 200,
                              .country = 49,
                              .postcode = u"10115",
                              .town = u"Berlin",
                              .street = u"Hauptstraße",
                              .houseNumbers = u"12",
                              .houseNoExact = true};

// Puts one fake town table, in one default map, behind a fresh geocoder for each test. A test sets
// the table's candidates, runs SearchAt or Find and compares the Outcome; town->requests shows
// what the table was asked. Derived fixtures pass a settings text through the constructor, because
// it has to be in place before SetUp creates the object.
class AddressGeocoding : public ::testing::Test {
protected:
    explicit AddressGeocoding(const std::string& settings = {}) : module(settings) {}

    void SetUp() override {
        town = MakeComObject<FakeTownModel>();
        town->name = u"Towns";
        kernel.locator->defaultMaps = {geofakes::MakeMap(u"Europe", town)};
        geocoder = CreateGeocoder();
        // A fatal failure in SetUp keeps googletest from running the test body, so tests and
        // helpers dereference geocoder without a check of their own.
        ASSERT_TRUE(geocoder);
    }

    // The start values mark what a call did not deliver: -1 columns and rows mean that no result
    // array came back, 0 rows an array without hits. SearchAt alone fills decision and texts, and
    // street stays empty without a first row, so a test of street has to check rows first.
    struct Outcome {
        HRESULT hr = E_FAIL;
        furtherResultProcessing decision = static_cast<furtherResultProcessing>(-1);
        int32_t columns = -1;
        int32_t rows = -1;
        std::u16string street;
        std::u16string texts[5];
    };

    // Runs SearchCoordinates with mostly fixed fields. The list must hold five rules in the order
    // of the method's parameters, since r[0] to r[4] are read without a look at its size. As the
    // tests below expect it, the first rule answers an empty result, the third several hits and
    // the fourth a phonetic hit.
    Outcome SearchAt(std::initializer_list<furtherResultProcessing> rules,
                     const char16_t* location = u"Berlin",
                     const char16_t* street = u"Hauptstraße 12", LONG infoDistribution = 0) {
        const furtherResultProcessing* r = rules.begin();
        InOut country(u"D");
        InOut postcode(u"10115");
        InOut locationText(location);
        InOut district(u"");
        InOut streetText(street);
        // An empty selector names no table, so the search goes over the default maps that SetUp
        // gave the locator.
        VARIANT empty;
        VariantInit(&empty);
        OwnedVariant result;
        Outcome out;
        out.hr = geocoder->SearchCoordinates(empty, &country.value, &postcode.value,
                                             &locationText.value, &district.value,
                                             &streetText.value, infoDistribution, r[0], r[1], r[2],
                                             r[3], r[4], cfMERCATOR, &result.Get(), &out.decision);
        Read(result.Get(), out, colSTREET);
        out.texts[0] = country.Str();
        out.texts[1] = postcode.Str();
        out.texts[2] = locationText.Str();
        out.texts[3] = district.Str();
        out.texts[4] = streetText.Str();
        return out;
    }

    static void Read(VARIANT& result, Outcome& out, int32_t streetColumn) {
        if (result.vt != (VT_ARRAY | VT_VARIANT)) {
            return;
        }
        VariantArray rows(result);
        // The array's first index is the result column and its second the hit, so Rows() counts
        // columns and Columns() counts hits. One hit from SearchCoordinates is 29 by 1, and GetAt
        // takes the column first.
        out.columns = rows.Rows();
        out.rows = rows.Columns();
        if (out.rows > 0) {
            const VARIANT street = rows.GetAt(streetColumn, 0);
            out.street = street.vt == VT_BSTR ? Text(street.bstrVal) : u"<none>";
        }
    }

    // Runs FindCoordinates, which has neither a decision nor a write-back, so those parts of the
    // Outcome keep their start values. The house number travels inside the street text.
    Outcome Find(const char16_t* street, const char16_t* postcodeText = u"10115") {
        Bstr country(u"D");
        Bstr postcode(postcodeText);
        Bstr location(u"Berlin");
        Bstr district(u"");
        Bstr streetText(street);
        Bstr houseNo(u"");
        OwnedVariant result;
        Outcome out;
        out.hr =
            geocoder->FindCoordinates(country.value, postcode.value, location.value, district.value,
                                      streetText.value, houseNo.value, cfMERCATOR, &result.Get());
        Read(result.Get(), out, erpStreet);
        return out;
    }

    // The order of these members matters: they are destroyed from last to first, so the geocoder
    // is released while the kernel still exists. Its release finalises the kernel's locator.
    ModuleFolder module;
    geofakes::GeocoderKernel kernel;
    ComPtr<FakeTownModel> town;
    ComPtr<CGeocoder> geocoder;
};

TEST_F(AddressGeocoding, FindCoordinatesGivesThePropertyLayoutAndSearchCoordinatesTheColumnIds) {
    town->candidates = Rows{CandidateColumns(kHauptstrasse, 31)};
    const auto found = Find(u"Hauptstraße 12");
    EXPECT_EQ(found.hr, S_OK);
    EXPECT_EQ(found.columns, 19);
    EXPECT_EQ(found.rows, 1);
    const auto searched = SearchAt({frpACCEPT, frpACCEPT, frpACCEPT, frpACCEPT, frpACCEPT});
    EXPECT_EQ(searched.hr, S_OK);
    EXPECT_EQ(searched.columns, 29);
    EXPECT_EQ(searched.rows, 1);
}

// The table marks a hit at town level with the street "@". FindCoordinates turns the mark into an
// empty text, while SearchCoordinates hands it on, so a reader of the column ids layout has to
// know it.
TEST_F(AddressGeocoding, ATownLevelResultHasAnEmptyStreetOrTheAtSign) {
    Candidate townLevel = kHauptstrasse;
    townLevel.street = u"@";
    townLevel.houseNumbers = u"";
    town->candidates = Rows{CandidateColumns(townLevel, 31)};
    const auto found = Find(u"Nirgendwo 1");
    // Asserted first because Outcome.street is also empty when no row came back; without this the
    // next check would pass on an empty result.
    ASSERT_EQ(found.rows, 1);
    EXPECT_EQ(found.street, u"");
    const auto searched = SearchAt({frpACCEPT, frpACCEPT, frpACCEPT, frpACCEPT, frpACCEPT});
    ASSERT_EQ(searched.rows, 1);
    EXPECT_EQ(searched.street, u"@");
}

TEST_F(AddressGeocoding, TheStricterDecisionWins) {
    // One result, found phonetically and with another town: both marks are set.
    Candidate phonetic = kHauptstrasse;
    phonetic.town = u"Berlin-Mitte";
    phonetic.townCharacteristics = 128;
    struct Case {
        furtherResultProcessing rules[5];
        furtherResultProcessing expected;
    };
    // No single place in the lists holds all three expected values, so a decision read from one
    // fixed rule would fail. The first two cases differ in the fourth rule alone: frpUSERREQUEST
    // there gives frpUSERREQUEST, frpACCEPT gives frpSKIP.
    const Case cases[] = {
        {{frpSKIP, frpACCEPT, frpUSERREQUEST, frpUSERREQUEST, frpSKIP}, frpUSERREQUEST},
        {{frpSKIP, frpACCEPT, frpUSERREQUEST, frpACCEPT, frpSKIP}, frpSKIP},
        {{frpSKIP, frpUSERREQUEST, frpACCEPT, frpUSERREQUEST, frpUSERREQUEST}, frpACCEPT},
    };
    for (const Case& c : cases) {
        town->candidates = Rows{CandidateColumns(phonetic, 31)};
        const auto out =
            SearchAt({c.rules[0], c.rules[1], c.rules[2], c.rules[3], c.rules[4]}, u"Berln");
        EXPECT_EQ(out.hr, S_OK);
        EXPECT_EQ(out.rows, 1);
        EXPECT_EQ(out.decision, c.expected);
    }
    // Now there is no hit. frpUSERREQUEST stands in the first place alone, so the answer can come
    // from no other rule.
    town->candidates = Rows{};
    EXPECT_EQ(SearchAt({frpUSERREQUEST, frpACCEPT, frpACCEPT, frpACCEPT, frpACCEPT}).decision,
              frpUSERREQUEST);
}

// The decision follows the marks of the result found, whichever columns the host has the
// result array carry: the property layout has no search flags column (its column 10 is the
// postcode classification), and the column ids layout fills that column only on request.
TEST_F(AddressGeocoding, TheDecisionFollowsTheResultsMarksInEveryResultLayout) {
    Candidate phonetic = kHauptstrasse;
    phonetic.townCharacteristics = 128;
    struct Case {
        const char* name;
        int32_t flag;
        VARIANT_BOOL state;
    };
    const int32_t word = geocoder->Settings().m_nSearchFlags;
    for (const Case& c :
         {Case{"column ids with the flags column", geocoder::kFlagSearchFlagsColumn, VARIANT_TRUE},
          Case{"column ids without it", geocoder::kFlagSearchFlagsColumn, VARIANT_FALSE},
          Case{"property layout", geocoder::kFlagPropertyLayout, VARIANT_TRUE}}) {
        SCOPED_TRACE(c.name);
        // Puts the saved word back, so that a flag switched by one case does not carry over into
        // the next.
        geocoder->SetSearchFlags(word);
        // SetFlag answers S_FALSE when the bit already has the wanted state, as when a flag that
        // is off gets cleared, so both success codes are accepted.
        ASSERT_TRUE(SUCCEEDED(geocoder->SetFlag(static_cast<EAdditionalFlags>(c.flag), c.state)));
        town->candidates = Rows{CandidateColumns(phonetic, 31)};
        // The fourth rule is the only frpUSERREQUEST, so the expected decision shows that the
        // phonetic mark was seen. The street is not compared, because SearchAt reads it at a
        // column of the column ids layout.
        const auto out =
            SearchAt({frpSKIP, frpACCEPT, frpSKIP, frpUSERREQUEST, frpACCEPT}, u"Berln");
        EXPECT_EQ(out.hr, S_OK);
        EXPECT_EQ(out.rows, 1);
        EXPECT_EQ(out.decision, frpUSERREQUEST);
    }
}

// Without a house number in the query both 12 and 14 match. The third rule is the only frpACCEPT,
// and accepting the ambiguous result cuts the two hits down to one row.
TEST_F(AddressGeocoding, AnAmbiguousAcceptDeliversAtMostOneRow) {
    Candidate other = kHauptstrasse;
    other.houseNumbers = u"14";
    other.x = 101;
    town->candidates = Rows{CandidateColumns(kHauptstrasse, 31), CandidateColumns(other, 31)};
    const auto accepted =
        SearchAt({frpSKIP, frpSKIP, frpACCEPT, frpSKIP, frpSKIP}, u"Berlin", u"Hauptstraße");
    EXPECT_EQ(accepted.rows, 1);
    EXPECT_EQ(accepted.decision, frpACCEPT);
}

// The query is in lower case so that a written-back text can be told from an untouched one:
// "berlin" comes back as "Berlin", and the street returns joined with its house number.
TEST_F(AddressGeocoding, TheFoundAddressIsWrittenBackOrAllFiveTextsAreEmptied) {
    town->candidates = Rows{CandidateColumns(kHauptstrasse, 31)};
    const auto found = SearchAt({frpACCEPT, frpACCEPT, frpACCEPT, frpACCEPT, frpACCEPT}, u"berlin",
                                u"hauptstraße 12");
    EXPECT_EQ(found.texts[0], u"D");
    EXPECT_EQ(found.texts[1], u"10115");
    EXPECT_EQ(found.texts[2], u"Berlin");
    EXPECT_EQ(found.texts[3], u"");
    EXPECT_EQ(found.texts[4], u"Hauptstraße 12");

    town->candidates = Rows{};
    // Without a hit the caller's own country, postcode, town and street are emptied too, so a host
    // that wants to ask again has to keep its query elsewhere.
    const auto none = SearchAt({frpACCEPT, frpACCEPT, frpACCEPT, frpACCEPT, frpACCEPT});
    for (const std::u16string& text : none.texts) {
        EXPECT_EQ(text, u"");
    }
}

// The word in the settings text is 458751 - 4 = 458747. It goes through the base constructor into
// the module folder, ahead of the geocoder that SetUp creates.
class AddressGeocodingWithoutWriteBack : public AddressGeocoding {
protected:
    // The default word without bit 4.
    AddressGeocodingWithoutWriteBack() : AddressGeocoding("[SEARCH]\nPATTERN=458747\n") {}
};

TEST_F(AddressGeocodingWithoutWriteBack, TheTextsComeBackUnchanged) {
    ASSERT_FALSE(geocoder->Settings().IsFlagSet(4));
    town->candidates = Rows{CandidateColumns(kHauptstrasse, 31)};
    const auto out = SearchAt({frpACCEPT, frpACCEPT, frpACCEPT, frpACCEPT, frpACCEPT}, u"berlin",
                              u"hauptstraße 12");
    // Town and street are the two texts whose spelling differs from the found address; the others
    // would look the same after a write-back.
    EXPECT_EQ(out.texts[2], u"berlin");
    EXPECT_EQ(out.texts[4], u"hauptstraße 12");
}

// The mask 3 combines 1 and 2, and the part of 2 shows up as 0x02 in the value of pair 6 of the
// request. The object's own flag word must read the same afterwards, so the exact search holds for
// this one call.
TEST_F(AddressGeocoding, InfoDistributionThreeSetsBothExactBitsInTheCopyOnly) {
    const int32_t before = geocoder->Settings().m_nSearchFlags;
    ASSERT_FALSE(geocoder->Settings().IsFlagSet(afPCExact));
    SearchAt({frpACCEPT, frpACCEPT, frpACCEPT, frpACCEPT, frpACCEPT}, u"Berlin", u"", 3);
    ASSERT_EQ(town->requests.size(), 1U);
    VariantArray pairs(town->requests[0].Get());
    EXPECT_EQ(pairs.GetAt(6, 1).ulVal & 0x02U, 0x02U);
    EXPECT_EQ(geocoder->Settings().m_nSearchFlags, before);
}

class AddressGeocodingWithInfoDistribution : public AddressGeocoding {
protected:
    AddressGeocodingWithInfoDistribution() : AddressGeocoding("[SEARCH]\nINFODISTRIBUTION=2\n") {}
};

// A mask of 0 takes the settings' info distribution; a mask of its own replaces it.
TEST_F(AddressGeocodingWithInfoDistribution, AMaskOfZeroTakesTheSettingsValue) {
    // With the settings at 2, a mask of 0 gives 0x02 in the request. A mask of 1 must give 0: were
    // it merged with the settings, 1 | 2 = 3 would set the bit as well.
    for (const LONG mask : {0, 1}) {
        // The table keeps the requests it gets, so the list is emptied to have this pass's request
        // at index 0.
        town->requests.clear();
        SearchAt({frpACCEPT, frpACCEPT, frpACCEPT, frpACCEPT, frpACCEPT}, u"Berlin", u"", mask);
        ASSERT_EQ(town->requests.size(), 1U);
        VariantArray pairs(town->requests[0].Get());
        EXPECT_EQ(pairs.GetAt(6, 1).ulVal & 0x02U, mask == 0 ? 0x02U : 0U) << mask;
    }
}

TEST_F(AddressGeocoding, ArgumentChecks) {
    ASSERT_EQ(geocoder->SetFlag(afPCExact, VARIANT_TRUE), S_OK);
    fixtures::TakeThreadError();
    EXPECT_EQ(Find(u"Hauptstraße 12", u"").hr, E_INVALIDARG);
    EXPECT_EQ(fixtures::TakeThreadError().description,
              u"Invalid pointer in FindCoordinates: postalCode == NULL");
    EXPECT_TRUE(town->requests.empty());

    // One variable serves several in/out parameters. That works here because the calls end at the
    // argument check, before a write-back could store different addresses into it.
    InOut text(u"x");
    VARIANT empty;
    VariantInit(&empty);
    OwnedVariant result;
    furtherResultProcessing decision = frpSKIP;
    EXPECT_EQ(geocoder->SearchCoordinates(empty, nullptr, &text.value, &text.value, &text.value,
                                          &text.value, 0, frpSKIP, frpSKIP, frpSKIP, frpSKIP,
                                          frpSKIP, cfMERCATOR, &result.Get(), &decision),
              E_INVALIDARG);
    EXPECT_EQ(fixtures::TakeThreadError().description,
              u"Invalid pointer in SearchCoordinates: LKZ == NULL");
    EXPECT_EQ(geocoder->SearchCoordinates(empty, &text.value, &text.value, nullptr, &text.value,
                                          &text.value, 0, frpSKIP, frpSKIP, frpSKIP, frpSKIP,
                                          frpSKIP, cfMERCATOR, &result.Get(), &decision),
              E_INVALIDARG);
    EXPECT_EQ(geocoder->SearchCoordinates(empty, &text.value, &text.value, &text.value, &text.value,
                                          &text.value, 0, frpSKIP, frpSKIP, frpSKIP, frpSKIP,
                                          frpSKIP, cfMERCATOR, &result.Get(), nullptr),
              E_INVALIDARG);
    EXPECT_TRUE(town->requests.empty());
}

TEST_F(AddressGeocoding, AFailureInsideTheRunIsReportedWithTheQuerysLogLine) {
    InOut country(u"D");
    InOut postcode(u"10115");
    InOut location(u"Berlin");
    InOut district(u"");
    InOut street(u"Hauptstraße 12");
    VARIANT selector;
    VariantInit(&selector);
    // A floating point number selects no table. Unlike a null pointer it is turned down once the
    // query is known, which is why the report can carry the query line.
    selector.vt = VT_R8;
    selector.dblVal = 1.5;
    OwnedVariant result;
    furtherResultProcessing decision = frpSKIP;
    fixtures::TakeThreadError();
    const HRESULT hr = geocoder->SearchCoordinates(
        selector, &country.value, &postcode.value, &location.value, &district.value, &street.value,
        0, frpSKIP, frpSKIP, frpSKIP, frpSKIP, frpSKIP, cfMERCATOR, &result.Get(), &decision);
    EXPECT_EQ(hr, E_INVALIDARG);
    const std::u16string description = fixtures::TakeThreadError().description;
    // rfind with position 0 tries the very start alone, so a result of 0 means that the text
    // begins with the method's name.
    EXPECT_EQ(description.rfind(u"SearchCoordinates: ", 0), 0U);
    EXPECT_NE(description.find(u"    Query:   PLZ: 10115;    town: Berlin;"), std::u16string::npos);
}

// A town layer whose search fails fails the geocoder's search: "could not search" is no
// "not found".
TEST_F(AddressGeocoding, AKernelFailureFailsTheSearchAndNamesTheTable) {
    // The table's E_FAIL is not passed on: the method answers E_ABORT and leaves the failed step,
    // the table and its map to the error text.
    town->executeResult = E_FAIL;
    fixtures::TakeThreadError();
    const auto out = SearchAt({frpSKIP, frpACCEPT, frpACCEPT, frpACCEPT, frpACCEPT});
    EXPECT_EQ(out.hr, E_ABORT);
    EXPECT_EQ(fixtures::TakeThreadError().description.rfind(
                  u"SearchCoordinates:  Execute fails in Towns - Europe", 0),
              0U);
}

// Without any map that gives a table the search could not run: it fails and says where it
// looked, rather than answering "not found".
TEST(AddressGeocodingWithoutTables, NoTableFailsTheSearchAndNamesWhereItLooked) {
    // This test does without the AddressGeocoding fixture, which would put a town table behind the
    // geocoder. The locals stand in the same order as the fixture's members, so the geocoder is
    // again released first.
    const ModuleFolder module;
    geofakes::GeocoderKernel kernel;
    const ComPtr<CGeocoder> geocoder = CreateGeocoder();
    ASSERT_TRUE(geocoder);
    InOut country(u"D");
    InOut postcode(u"10115");
    InOut location(u"Berlin");
    InOut district(u"");
    InOut street(u"Hauptstraße 12");
    VARIANT empty;
    VariantInit(&empty);
    OwnedVariant result;
    furtherResultProcessing decision = frpACCEPT;
    fixtures::TakeThreadError();
    EXPECT_EQ(geocoder->SearchCoordinates(empty, &country.value, &postcode.value, &location.value,
                                          &district.value, &street.value, 0, frpUSERREQUEST,
                                          frpACCEPT, frpACCEPT, frpACCEPT, frpACCEPT, cfMERCATOR,
                                          &result.Get(), &decision),
              E_FAIL);
    const std::u16string text = fixtures::TakeThreadError().description;
    EXPECT_EQ(text.rfind(u"SearchCoordinates: No reference table could be loaded from the "
                         u"default maps: no usable town layer",
                         0),
              0U);
}

TEST_F(AddressGeocoding, TwoRunsLeaveTheThreadAndProcessLocaleAsTheyWere) {
    // Copied into a string at once, because setlocale returns a pointer to storage that a later
    // setlocale call may overwrite.
    const std::string process = std::setlocale(LC_ALL, nullptr);
    // uselocale with a null argument changes nothing and returns the handle the calling thread
    // uses now, so equal handles before and after show that the thread's locale was put back.
    const locale_t thread = uselocale(static_cast<locale_t>(nullptr));
    town->candidates = Rows{CandidateColumns(kHauptstrasse, 31)};
    Find(u"Hauptstraße 12");
    Find(u"Hauptstraße 12");
    EXPECT_EQ(std::setlocale(LC_ALL, nullptr), process);
    EXPECT_EQ(uselocale(static_cast<locale_t>(nullptr)), thread);
}

} // namespace

namespace {

// The cells of a result array as texts, column by column of each row.
std::vector<std::u16string> Cells(VARIANT& result) {
    // Flattens a result so that two of them can be compared in one check. Other cell types become
    // marker texts, so an empty cell differs from a filled one. A number is written as its digits,
    // which makes a VT_I4 of 12 and the text "12" look alike.
    std::vector<std::u16string> cells;
    if (result.vt != (VT_ARRAY | VT_VARIANT)) {
        return cells;
    }
    VariantArray rows(result);
    for (int32_t r = 0; r < rows.Columns(); ++r) {
        for (int32_t c = 0; c < rows.Rows(); ++c) {
            const VARIANT cell = rows.GetAt(c, r);
            cells.push_back(cell.vt == VT_BSTR    ? Text(cell.bstrVal)
                            : cell.vt == VT_I4    ? geocodertest::Wide(std::to_string(cell.lVal))
                            : cell.vt == VT_EMPTY ? u"<empty>"
                                                  : u"<other>");
        }
    }
    return cells;
}

TEST_F(AddressGeocoding, OneTextIsSplitByTheTableAndGeocodedAsItsFields) {
    town->candidates = Rows{CandidateColumns(kHauptstrasse, 31)};
    // The fake table's answer for exactly this text: country number, postcode, town, district,
    // street and house number. The key has to match the address below letter for letter.
    town->parsed[u"10115 Berlin, Hauptstraße 12"] = {49,  u"10115",       u"Berlin",
                                                     u"", u"Hauptstraße", u"12"};
    Bstr address(u"10115 Berlin, Hauptstraße 12");
    OwnedVariant single;
    ASSERT_EQ(geocoder->FindCoordinatesBySingleString(address.value, cfMERCATOR, &single.Get()),
              S_OK);
    EXPECT_EQ(town->parsedShortcutTypes, std::vector<LONG>{0});

    Bstr country(u"D");
    Bstr postcode(u"10115");
    Bstr location(u"Berlin");
    Bstr district(u"");
    Bstr street(u"Hauptstraße");
    Bstr houseNo(u"12");
    OwnedVariant fields;
    ASSERT_EQ(geocoder->FindCoordinates(country.value, postcode.value, location.value,
                                        district.value, street.value, houseNo.value, cfMERCATOR,
                                        &fields.Get()),
              S_OK);
    const auto cells = Cells(single.Get());
    // Guards the comparison that follows: Cells gives an empty list when there is no array, so two
    // missing results would compare equal.
    EXPECT_EQ(cells.size(), 19U);
    EXPECT_EQ(cells, Cells(fields.Get()));
    ASSERT_EQ(town->requests.size(), 2U);
    EXPECT_EQ(Text(VariantArray(town->requests[0].Get()).GetAt(0, 1).bstrVal), u"D");
}

TEST_F(AddressGeocoding, TheParsedCountryGoesOnInTheObjectsCountryCodeType) {
    // The type set here decides what the table is asked for when it parses and how country 49
    // enters the request: as DE, where a fresh object sends D.
    ASSERT_EQ(geocoder->put_CCType(cctIso2), S_OK);
    town->parsed[u"Berlin"] = {49, u"", u"Berlin", u"", u"", u""};
    Bstr address(u"Berlin");
    OwnedVariant result;
    ASSERT_EQ(geocoder->FindCoordinatesBySingleString(address.value, cfMERCATOR, &result.Get()),
              S_OK);
    EXPECT_EQ(town->parsedShortcutTypes, std::vector<LONG>{cctIso2});
    ASSERT_EQ(town->requests.size(), 1U);
    EXPECT_EQ(Text(VariantArray(town->requests[0].Get()).GetAt(0, 1).bstrVal), u"DE");
}

TEST_F(AddressGeocoding, AFailedParseOfTheSingleStringIsReportedAndGivesEFail) {
    town->parseResult = E_FAIL;
    Bstr address(u"Berlin");
    OwnedVariant result;
    (void)fixtures::TakeThreadError();
    // The parse fails with E_ABORT; this method answers every failure with E_FAIL.
    EXPECT_EQ(geocoder->FindCoordinatesBySingleString(address.value, cfMERCATOR, &result.Get()),
              E_FAIL);
    const fixtures::ThreadError error = fixtures::TakeThreadError();
    EXPECT_EQ(error.description,
              u"FindCoordinatesBySingleString:  ParseAddress fails in Towns - Europe");
    EXPECT_EQ(error.iid, IID_IGeocoder);
    EXPECT_TRUE(town->requests.empty());
}

TEST_F(AddressGeocoding, SearchAddressSearchesTheFirstTableAndConvertsOnRequest) {
    // Rows for the reverse search are filed under a profile number. The geocoder has to ask with
    // 100 to get them, and the list of profiles below shows that it asked once.
    town->rowsByProfile[100] = Rows{CandidateColumns(kHauptstrasse, 31)};
    OwnedVariant result;
    ASSERT_EQ(geocoder->SearchAddress(1000, 2000, &result.Get()), S_OK);
    VariantArray rows(result.Get());
    ASSERT_EQ(rows.Columns(), 1);
    EXPECT_EQ(rows.GetAt(colXCOORD, 0).lVal, 100);
    EXPECT_EQ(rows.GetAt(colYCOORD, 0).lVal, 200);
    EXPECT_EQ(town->profiles, std::vector<LONG>{100});

    // SearchAddress has no format parameter and takes the object's coordFormat, whereas
    // FindCoordinates is given its format by the caller.
    ASSERT_EQ(geocoder->put_coordFormat(cfGEODECIMAL), S_OK);
    OwnedVariant converted;
    ASSERT_EQ(geocoder->SearchAddress(1000, 2000, &converted.Get()), S_OK);
    VariantArray convertedRows(converted.Get());
    ASSERT_EQ(convertedRows.Columns(), 1);
    // The stand-in transform's formula: x * 10 + format, y * 10 - format.
    EXPECT_EQ(convertedRows.GetAt(colXCOORD, 0).lVal, 100 * 10 + cfGEODECIMAL);
    EXPECT_EQ(convertedRows.GetAt(colYCOORD, 0).lVal, 200 * 10 - cfGEODECIMAL);

    town->rowsByProfile[100] = Rows{};
    OwnedVariant none;
    ASSERT_EQ(geocoder->SearchAddress(1000, 2000, &none.Get()), S_OK);
    // Without a hit the caller still gets an array, of 0 rows, and not an empty variant.
    ASSERT_EQ(none.Get().vt, VT_ARRAY | VT_VARIANT);
    EXPECT_EQ(VariantArray(none.Get()).Columns(), 0);
}

TEST_F(AddressGeocoding, SearchAddressRefusesUnknownTablesAndSelectorsOfAWrongType) {
    VARIANT names;
    VariantInit(&names);
    names.vt = VT_ARRAY | VT_BSTR;
    names.parray = SafeArrayCreateVector(VT_BSTR, 0, 1);
    LONG first = 0;
    BSTR name = SysAllocString(u"No such table");
    // SafeArrayPutElement stores a copy of the string, which is why name is freed right after.
    SafeArrayPutElement(names.parray, &first, name);
    SysFreeString(name);
    ASSERT_EQ(geocoder->put_RefTables(names), S_OK);
    // The object must hold its own copy of the list by now, since the search below runs after this
    // array is gone.
    VariantClear(&names);
    OwnedVariant result;
    EXPECT_EQ(geocoder->SearchAddress(1, 2, &result.Get()), E_PENDING);

    VARIANT wrong;
    VariantInit(&wrong);
    wrong.vt = VT_R8;
    wrong.dblVal = 2.5;
    // The setter takes a value of an unsupported type with S_OK; it is the search that refuses it,
    // with E_INVALIDARG and an error text.
    ASSERT_EQ(geocoder->put_RefTables(wrong), S_OK);
    fixtures::TakeThreadError();
    EXPECT_EQ(geocoder->SearchAddress(1, 2, &result.Get()), E_INVALIDARG);
    EXPECT_EQ(fixtures::TakeThreadError().description.rfind(u"SearchAdress: ", 0), 0U);
    EXPECT_TRUE(town->requests.empty());
}

TEST(AddressGeocodingWithoutTransform, SearchAddressKeepsMercator) {
    const ModuleFolder module;
    geofakes::GeocoderKernelOptions options;
    options.transform = false;
    geofakes::GeocoderKernel kernel(options);
    auto town = MakeComObject<FakeTownModel>();
    town->rowsByProfile[100] = Rows{CandidateColumns(kHauptstrasse, 31)};
    kernel.locator->defaultMaps = {geofakes::MakeMap(u"Europe", town)};
    const ComPtr<CGeocoder> geocoder = CreateGeocoder();
    ASSERT_TRUE(geocoder);
    ASSERT_EQ(geocoder->put_coordFormat(cfGEODECIMAL), S_OK);
    OwnedVariant result;
    ASSERT_EQ(geocoder->SearchAddress(1, 2, &result.Get()), S_OK);
    VariantArray rows(result.Get());
    ASSERT_EQ(rows.Columns(), 1);
    // With a transform x would be 100 * 10 + cfGEODECIMAL; without one the wish for another format
    // has no effect and 100 comes back unchanged.
    EXPECT_EQ(rows.GetAt(colXCOORD, 0).lVal, 100);
}

} // namespace

// Without a table the one-string search and the suggestions give up with E_ABORT, the reverse
// search with E_PENDING; in the background no request is stored and no event follows.
TEST(AddressGeocodingWithoutTables, TheOtherSearchesAnswerTheirNoTableCodes) {
    const ModuleFolder module;
    geofakes::GeocoderKernel kernel;
    const ComPtr<CGeocoder> geocoder = CreateGeocoder();
    ASSERT_TRUE(geocoder);
    Bstr text(u"Berlin");
    OwnedVariant result;
    EXPECT_EQ(geocoder->FindSuggestions(text.value, VARIANT_FALSE, &result.Get()), E_ABORT);
    // The second argument asks for the work in the background. The missing table is noticed before
    // that starts, so the caller gets the code directly here as well.
    EXPECT_EQ(geocoder->FindSuggestions(text.value, VARIANT_TRUE, &result.Get()), E_ABORT);
    EXPECT_EQ(result.Get().vt, VT_EMPTY);
    EXPECT_EQ(geocoder->FindCoordinatesBySingleString(text.value, cfMERCATOR, &result.Get()),
              E_ABORT);
    EXPECT_EQ(geocoder->SearchAddress(1, 2, &result.Get()), E_PENDING);
    EXPECT_EQ(result.Get().vt, VT_EMPTY);
}
