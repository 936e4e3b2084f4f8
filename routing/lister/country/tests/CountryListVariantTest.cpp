/*
 * Checks how the countries a route passes become a two-dimensional VARIANT array for the host, in
 * an older and an extended layout. The first tests build entries by hand and pass them straight to
 * the list maker, then read the cells back through a small owner of the variant. The fixture tests
 * go through the lister instead: they fill a route with records and countries, let the amounts be
 * spread over the countries and ask for the single or summed list. Those tests also cover the
 * calls that give no list, where the variable must end up empty.
 */
#include "routing/lister/country/CountryListVariant.h"

#include "common/variant/VariantArray.h"
#include "interfaces/routing/RouteListFields.h"
#include "routing/base/RtgException.h"
#include "routing/lister/country/CountryEntryOps.h"
#include "routing/lister/country/CountryInfoLib.h"
#include "testing/ErrorInfoReader.h"
#include "testing/ListerFixture.h"
#include "testing/doubles/TollObjectDouble.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <limits>

namespace {

// Every amount, length and time except the distance is 0, so a nonzero cell in a test comes from
// what that test sets itself.
rtg::CountryEntry Country(int32_t code, int32_t distance = 0) {
    return rtg::MakeCountryEntry(code, 0, false, 0, 0, 0, distance, 0);
}

// Prices are in cents: 500 goes out as the currency value 50000, in ten-thousandths. A toManoeuvre
// of 0 means the section has no exit yet. The currency is preset to 1 because it has a
// counterpart; 0 would leave the currency cells empty and an unknown one would make the whole list
// fail.
toll::STollSection Section(int32_t type, int32_t price, int32_t toManoeuvre) {
    toll::STollSection section;
    section.type = type;
    section.price = price;
    section.toManoeuvre = toManoeuvre;
    section.currency = 1;
    return section;
}

// The list variant and a reader over it.
class List {
public:
    List() { VariantInit(&v); }
    ~List() {
        // The reader was built from v, so it goes before v is cleared.
        m_cells.reset();
        VariantClear(&v);
    }
    // VARIANT is a plain struct: a copy would point to the same array, and both destructors would
    // clear it.
    List(const List&) = delete;
    List& operator=(const List&) = delete;
    // The reader is made at the first call and then kept. Fill v before that call, and don't fill
    // it again afterwards, because the reader is not rebuilt. Tests that expect no list look at
    // v.vt directly instead.
    const VariantArray& Cells() {
        if (!m_cells) {
            m_cells = std::make_unique<VariantArray>(v);
        }
        return *m_cells;
    }
    VARIANT v;

private:
    std::unique_ptr<VariantArray> m_cells;
};

TEST(CountryListVariant, SummingKeepsTheOrderOfFirstPassage) {
    // Country 4 is passed twice, with distances 1 and 3, so its sum is 4. It keeps the first place
    // because it was entered first, although its second passage comes after country 1.
    const std::vector<rtg::CountryEntry> passed = {Country(4, 1), Country(1, 2), Country(4, 3)};
    const std::vector<rtg::CountryEntry> summed = rtg::SummedUpCountries(passed);
    ASSERT_EQ(summed.size(), 2U);
    EXPECT_EQ(summed[0].CountryCode, 4);
    EXPECT_EQ(summed[0].Distance, 4);
    EXPECT_EQ(summed[1].CountryCode, 1);

    List single;
    // The third argument chooses metres (true) or yards (false), the fourth the extended layout
    // (true) or the older one (false).
    rtg::CreateCountryMautVariant(passed, single.v, true, true, nullptr);
    EXPECT_EQ(single.Cells().Rows(), 3);
    // Country rows count from 1, so the first country is read with GetAt(1, ...). The nested lists
    // inside a cell count from 0.
    EXPECT_EQ(single.Cells().RowLowerBound(), 1);
    EXPECT_EQ(single.Cells().Columns(), eclAmountColumns);
    List sums;
    rtg::CreateCountryMautVariant(summed, sums.v, true, true, nullptr);
    EXPECT_EQ(sums.Cells().Rows(), 2);
    EXPECT_EQ(sums.Cells().GetAt(1, eclSummedDistance).lVal, 4);
}

TEST(CountryListVariant, BothLayoutsGiveTimesInSecondsAndLengthsInTheUnit) {
    // The last argument is the time in tenths of a second: 36000 goes out as 3600 seconds. The
    // distance before it is in metres.
    rtg::CountryEntry entry = rtg::MakeCountryEntry(40, 12345, true, 1000, 2000, 3000, 1000, 36000);
    entry.Descriptions.emplace_back(u"Vignette");
    for (const bool extended : {false, true}) {
        List metric;
        rtg::CreateCountryMautVariant({entry}, metric.v, true, extended, nullptr);
        EXPECT_EQ(metric.Cells().GetAt(1, eclTime).lVal, 3600) << extended;
        EXPECT_EQ(metric.Cells().GetAt(1, eclDistance).lVal, 1000) << extended;
        List yards;
        rtg::CreateCountryMautVariant({entry}, yards.v, false, extended, nullptr);
        // 1000 metres are about 1093.6 yards; the fraction is cut off, not rounded up to 1094.
        EXPECT_EQ(yards.Cells().GetAt(1, eclDistance).lVal, 1093) << extended;
    }
    List older;
    rtg::CreateCountryMautVariant({entry}, older.v, true, false, nullptr);
    EXPECT_EQ(older.Cells().GetAt(1, eclMaut).vt, VT_CY);
    // This amount is already in currency units of a ten-thousandth and passes unscaled, unlike
    // toll section prices, which are multiplied by 100.
    EXPECT_EQ(older.Cells().GetAt(1, eclMaut).cyVal.int64, 12345) << "ten-thousandths";
    EXPECT_EQ(older.Cells().GetAt(1, eclMeterVignette).lVal, 1000);
    EXPECT_EQ(older.Cells().GetAt(1, eclMeterStandardMaut).lVal, 2000);
    const VARIANT texts = older.Cells().GetAt(1, eclDescriptionList);
    ASSERT_EQ(texts.vt, VT_ARRAY | VT_VARIANT);
    // A column that only the extended layout fills reads as VT_EMPTY here. The lister tests
    // further down use the same cell to tell which layout they were given.
    EXPECT_EQ(older.Cells().GetAt(1, eclStandardTollCosts).vt, VT_EMPTY);
}

TEST(CountryListVariant, ExtraTollsAddUpToTheirExit) {
    rtg::CountryEntry entry = Country(40);
    entry.CountryResult.countryCode = 40;
    // The two sections of type 4 form one extra toll: the first has no exit, the third has one and
    // closes it, giving 500 + 300 = 800 cents. The section of type 1 between them neither adds its
    // 999 nor breaks the sum.
    entry.TollSections = {Section(4, 500, 0), Section(1, 999, 0), Section(4, 300, 5)};
    entry.TollSections[2].sectionName = "Tunnel";
    // Positions belong to the toll sections by index, so the closing section has the third one.
    // The row takes its name and coordinates from that section.
    entry.SectionPositions = {POINT{0, 0}, POINT{0, 0}, POINT{1000, 2000}};
    List list;
    rtg::CreateCountryMautVariant({entry}, list.v, true, true, nullptr);
    VARIANT extra = list.Cells().GetAt(1, eclExtraTollList);
    const VariantArray rows(extra);
    // The nested list is turned round compared with the country list: fields are the rows and each
    // toll is a column, so GetAt takes the field first.
    EXPECT_EQ(rows.Rows(), eetlAmountFields);
    ASSERT_EQ(rows.Columns(), 1);
    EXPECT_EQ(rows.GetAt(eetlCosts, 0).cyVal.int64, 80000) << "8.00";
    EXPECT_EQ(std::u16string(rows.GetAt(eetlDescription, 0).bstrVal), u"Tunnel");
    EXPECT_EQ(rows.GetAt(eetlXCoord, 0).lVal, rtg::BriskUnitsToMercator(1000));
    EXPECT_EQ(rows.GetAt(eetlYCoord, 0).lVal, rtg::BriskUnitsToMercator(2000));
}

// A section without currency still gives its row; only its currency cells stay empty.
TEST(CountryListVariant, AnExtraTollSectionWithoutCurrencyKeepsItsRow) {
    rtg::CountryEntry entry = Country(40);
    // Type 3 is listed as an extra toll just as type 4 is. With an exit of its own the section
    // makes a complete row by itself.
    entry.TollSections = {Section(3, 700, 5)};
    entry.TollSections[0].currency = 0;
    List list;
    rtg::CreateCountryMautVariant({entry}, list.v, true, true, nullptr);
    VARIANT extra = list.Cells().GetAt(1, eclExtraTollList);
    const VariantArray rows(extra);
    ASSERT_EQ(rows.Columns(), 1);
    EXPECT_EQ(rows.GetAt(eetlCosts, 0).cyVal.int64, 70000);
    EXPECT_EQ(rows.GetAt(eetlCurrency, 0).vt, VT_EMPTY);
    EXPECT_EQ(rows.GetAt(eetlOriginalCurrency, 0).vt, VT_EMPTY);
}

TEST(CountryListVariant, AViaSectionWithExitGivesTwoRows) {
    rtg::CountryEntry entry = Country(276);
    toll::STollSection section = Section(9, 1250, 5);
    section.fromId = 11;
    section.toId = 12;
    section.fromManoeuvre = 4;
    section.fromType = 1;
    section.toType = 1;
    section.vehicleClassId = 3;
    // The section of type 9 gives a row for its entry and one for its exit; the section of type 8
    // has no exit and adds one more, which makes three.
    entry.TollSections = {section, Section(8, 100, 0)};
    List list;
    rtg::CreateCountryMautVariant({entry}, list.v, true, true, nullptr);
    VARIANT via = list.Cells().GetAt(1, eclViaList);
    const VariantArray rows(via);
    ASSERT_EQ(rows.Columns(), 3);
    EXPECT_EQ(rows.GetAt(etvlID, 0).lVal, 11);
    EXPECT_EQ(rows.GetAt(etvlTollCosts, 0).cyVal.int64, 125000);
    // The type comes from the manoeuvre and location type at each end: (4, 1) gives 8 at the entry
    // and (5, 1) gives 9 at the exit.
    EXPECT_EQ(rows.GetAt(etvlManeuverType, 0).lVal, 8);
    EXPECT_EQ(rows.GetAt(etvlID, 1).lVal, 12);
    // The price stands on the entry row only. Repeating it at the exit would count the section
    // twice for a host that adds up the column.
    EXPECT_EQ(rows.GetAt(etvlTollCosts, 1).cyVal.int64, 0);
    EXPECT_EQ(rows.GetAt(etvlManeuverType, 1).lVal, 9);
    EXPECT_EQ(rows.GetAt(etvlTollVehicleClassID, 1).lVal, 3);
}

TEST(CountryListVariant, CurrenciesWithoutCounterpartAreRefused) {
    // The country's own currency, and that of an extra toll section (whose nested list is
    // half made when the refusal comes: it must not stay behind unowned either).
    rtg::CountryEntry ownCurrency = Country(40);
    ownCurrency.CountryResult.currency = 133;
    rtg::CountryEntry sectionCurrency = Country(40);
    // The first section has a known currency, so the nested list already has content when the
    // second one is refused.
    sectionCurrency.TollSections = {Section(4, 500, 5), Section(4, 300, 5)};
    sectionCurrency.TollSections[1].currency = 133;
    for (const rtg::CountryEntry& refused : {ownCurrency, sectionCurrency}) {
        List list;
        // A try block is used because both the code and the message are checked; ADD_FAILURE
        // catches the case where the call returns normally.
        try {
            rtg::CreateCountryMautVariant({refused}, list.v, true, true, nullptr);
            ADD_FAILURE() << "currency 133 was mapped";
        } catch (const rtg::RtgException& e) {
            EXPECT_EQ(e.Code(), E_INVALIDARG);
            EXPECT_EQ(std::u16string(e.Message().Get()), u"unknown currency");
        }
        EXPECT_EQ(list.v.vt, VT_EMPTY) << "a refused list leaves no half-filled array behind";
    }
    rtg::CountryEntry entry = Country(40);
    entry.CountryResult.currency = 1;
    entry.CountryResult.costsByTollType[0] = 100;
    entry.CountryResult.costsByTollType[1] = 1234;
    entry.CountryResult.hasTollSections = 0;
    entry.VehicleClasses = {5, 6};
    List ok;
    rtg::CreateCountryMautVariant({entry}, ok.v, true, true, nullptr);
    EXPECT_EQ(ok.Cells().GetAt(1, eclCurrency).lVal, rtg::CurrencyOfId(1));
    // Costs by toll type are in cents. The sum takes both elements, 100 + 1234 = 1334 cents, or
    // 133400; the standard costs take only element 1, or 123400.
    EXPECT_EQ(ok.Cells().GetAt(1, eclSummedTollCosts).cyVal.int64, 133400);
    EXPECT_EQ(ok.Cells().GetAt(1, eclStandardTollCosts).cyVal.int64, 123400);
    EXPECT_EQ(ok.Cells().GetAt(1, eclTollTableCosts).cyVal.int64, 0);
    VARIANT ids = ok.Cells().GetAt(1, eclTollVehicleClassIDList);
    const VariantArray classes(ids);
    EXPECT_EQ(classes.Rows(), 2);
    // The class list has one dimension and counts from 0, so index 1 is the second class.
    EXPECT_EQ(classes.GetAt(1).lVal, 6);
}

TEST(CountryListVariant, TollLocationManoeuvreTypes) {
    struct Case {
        int32_t m;
        int32_t t;
        int32_t expected;
    };
    // Each case is manoeuvre, location type, expected result. Neither value decides alone:
    // manoeuvre 4 gives 8 with type 1 but 2 with types 2, 3 and 4, and manoeuvre 0 gives 12, 12, 6
    // and 4 for types 1 to 4.
    const Case cases[] = {{0, 1, 12}, {0, 2, 12}, {4, 1, 8}, {5, 1, 9}, {7, 1, 5}, {0, 3, 6},
                          {9, 3, 7},  {4, 3, 2},  {5, 3, 3}, {0, 4, 4}, {9, 4, 5}, {4, 4, 2},
                          {1, 4, 3},  {4, 2, 2},  {5, 7, 3}, {9, 2, 12}};
    for (const Case& c : cases) {
        EXPECT_EQ(rtg::TollLocationManeuverType(c.m, c.t), c.expected) << c.m << "," << c.t;
    }
}

TEST(CountryListVariant, MapUnitsBecomeMercatorMetres) {
    EXPECT_EQ(rtg::BriskUnitsToMercator(0), -20015087);
    // The offset belongs to the origin and not to the scale: 1000 units lie 4810 metres beyond
    // unit 0, about 4.81 metres a unit.
    EXPECT_EQ(rtg::BriskUnitsToMercator(1000), 4810 - 20015087);
    EXPECT_EQ(rtg::ListLength(1000, false), 1093);
    EXPECT_EQ(rtg::CentsToCurrency(1234).int64, 123400);
}

// Lengths come from stored route files too: one whose yards do not fit 32 bits goes out as
// the nearest value that does, in both layouts, instead of an undefined conversion.
TEST(CountryListVariant, YardsBeyondThirtyTwoBitsGoOutAtTheLimit) {
    const int32_t most = std::numeric_limits<int32_t>::max();
    const int32_t least = std::numeric_limits<int32_t>::min();
    // The extremes sit in different fields because the layouts read different ones: the older
    // shows the vignette and standard lengths, the extended the toll distance set below. The
    // largest value in metres would be about 2.35 billion yards, well past the 32-bit limit of
    // 2147483647.
    rtg::CountryEntry entry = rtg::MakeCountryEntry(40, 0, false, least, most, 0, most, 0);
    entry.CountryResult.tollDistance = least;
    for (const bool extended : {false, true}) {
        SCOPED_TRACE(extended ? "extended" : "older");
        List yards;
        rtg::CreateCountryMautVariant({entry}, yards.v, false, extended, nullptr);
        EXPECT_EQ(yards.Cells().GetAt(1, eclDistance).lVal, most);
        if (extended) {
            EXPECT_EQ(yards.Cells().GetAt(1, eclSummedTollDistance).lVal, least);
        } else {
            EXPECT_EQ(yards.Cells().GetAt(1, eclMeterVignette).lVal, least);
            EXPECT_EQ(yards.Cells().GetAt(1, eclMeterStandardMaut).lVal, most);
        }
    }
    // The metres still fit 32 bits and only the yards pass the limit, so the limit has to be
    // applied after the conversion.
    EXPECT_EQ(rtg::ListLength(1963699000, false), most); // 2147501246.4 yards
    // Negative lengths are cut towards zero as well: -1093.6 becomes -1093, not -1094.
    EXPECT_EQ(rtg::ListLength(-1000, false), -1093);
}

// Gives each lister test a folder of its own, a router that offers the toll double, and a route
// built by Passing.
class CountryListTest : public listerfakes::ListerTest {
protected:
    void SetUp() override {
        ListerTest::SetUp();
        // The process id keeps test processes that run at the same time out of each other's
        // folder.
        m_folder =
            std::filesystem::temp_directory_path() / ("rl91-list-" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_folder);
        ASSERT_EQ(lister->put_Path(ExtBSTR(m_folder.string().c_str()).Get()), S_OK);
        // The router gets the fixture's own toll object, so a test can count the calls that reach
        // it.
        router.countryInfo = &toll;
    }
    void TearDown() override {
        ListerTest::TearDown();
        // The lister was given this folder as its path, so the folder is removed only after the
        // base has torn down.
        std::filesystem::remove_all(m_folder);
    }
    // A route adding country information, its records of (code, amount) and countries.
    rtg::CRoute& Passing(const std::vector<std::pair<int16_t, int64_t>>& records,
                         const std::vector<int32_t>& countries) {
        // The member keeps the route alive. The returned reference points into it and is good only
        // until the next call of Passing replaces it.
        m_route = NewRoute(2);
        rtg::CRoute& route = RouteObject(m_route.Get());
        // Both switches start on, which gives country information and the extended layout; a test
        // turns off the one it is about.
        route.m_General.AddCountryInfo = true;
        route.m_General.UseTollCostExtension = true;
        for (const auto& [code, amount] : records) {
            route.Alternative(0).Entries.emplace_back();
            route.Alternative(0).Entries.back().m_CountryCode = code;
            route.Alternative(0).Entries.back().m_SpareValue = amount;
        }
        for (int32_t code : countries) {
            route.CountryInfo(0).Countries.push_back(Country(code));
        }
        return route;
    }

    testing_fakes::TollObjectDouble toll;
    ComPtr<IRoute> m_route;
    std::filesystem::path m_folder;
};

TEST_F(CountryListTest, AmountsAreDistributedOverThePassedCountries) {
    // The amounts are powers of two, so each sum shows which records went into it. Codes 0 and 99
    // do not change the country: country 4 gets 1 + 2 = 3, country 1 gets 4 + 8 = 12, and the
    // second passage of 4 gets 16 of its own.
    rtg::CRoute& route = Passing({{4, 1}, {0, 2}, {1, 4}, {99, 8}, {4, 16}}, {4, 1, 4});
    EXPECT_EQ(rtg::GetCountryInfoData(*lister, route, 0, rtg::ReadTollRouteSettings(route)), 0);
    const auto& countries = route.CountryInfo(0).Countries;
    EXPECT_EQ(countries[0].SegmentTollSum, 3);
    EXPECT_EQ(countries[1].SegmentTollSum, 12);
    EXPECT_EQ(countries[2].SegmentTollSum, 16);
    EXPECT_TRUE(route.CountryInfo(0).Valid);

    route.m_General.AddCountryInfo = false;
    // The switch counts even though valid information from the call before is still there: the
    // answer is 1 instead of 0.
    EXPECT_EQ(rtg::GetCountryInfoData(*lister, route, 0, rtg::ReadTollRouteSettings(route)), 1);
}

// The evaluation flag picks which code of a record counts (1 the first, 2 the second; any
// other value closes no country), and changes past the last country add to the last one.
TEST_F(CountryListTest, TheEvaluationFlagChoosesTheCodeThatClosesACountry) {
    struct Case {
        const char* name;
        int32_t evaluation;
        std::vector<int32_t> countries;
        std::vector<int64_t> sums;
    };
    // The records carry amounts 1, 2 and 4. First codes 4, 4, 1 give 1 + 2 = 3 and 4; second codes
    // 7, 8, 8 give 1 and 2 + 4 = 6. Without a deciding code all 7 stay with the first country. In
    // the last case the change at the third record finds no further country, so its 4 is added to
    // the only one.
    const Case cases[] = {
        {"first code", 1, {4, 1}, {3, 4}},
        {"second code", 2, {7, 8}, {1, 6}},
        {"no code", 0, {4, 1}, {7, 0}},
        {"more changes than countries", 1, {4}, {7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rtg::CRoute& route = Passing({{4, 1}, {4, 2}, {1, 4}}, c.countries);
        route.m_General.EvaluationFlag = c.evaluation;
        const int16_t second[] = {7, 8, 8};
        for (size_t i = 0; i < 3; ++i) {
            // Passing fills only the first code of a record, so the second is set here, the same
            // for each case.
            route.Alternative(0).Entries[i].m_SegmentCountryCode = second[i];
        }
        ASSERT_EQ(rtg::GetCountryInfoData(*lister, route, 0, rtg::ReadTollRouteSettings(route)), 0);
        const auto& countries = route.CountryInfo(0).Countries;
        ASSERT_EQ(countries.size(), c.sums.size());
        for (size_t i = 0; i < c.sums.size(); ++i) {
            EXPECT_EQ(countries[i].SegmentTollSum, c.sums[i]) << i;
        }
    }
}

TEST_F(CountryListTest, AListerThatLetGoOfTheRouterAnswersThePlainListAndRefusesTheExtended) {
    rtg::CRoute& route = Passing({{4, 1}, {1, 2}}, {4, 1});
    // Marked valid so that the stored countries are used as they are and nothing has to be
    // calculated without a router.
    route.CountryInfo(0).Valid = true;
    // Without a layer presenter, ReleaseDependencies unregisters and drops the router.
    ASSERT_EQ(lister->ReleaseDependencies(), S_OK);
    route.m_General.UseTollCostExtension = false;
    List plain;
    ASSERT_EQ(rtg::GetCountryList(*lister, m_route.Get(), 0, &plain.v, false), S_OK);
    EXPECT_EQ(plain.Cells().Rows(), 2);
    // The extended layout needs the toll object, which is reached through the router, so the same
    // route now fails.
    route.m_General.UseTollCostExtension = true;
    List extended;
    // Takes away an error left on this thread, so the text read below can only come from the next
    // call.
    fixtures::TakeThreadError();
    EXPECT_EQ(rtg::GetCountryList(*lister, m_route.Get(), 0, &extended.v, false), E_FAIL);
    // The number in the text is E_FAIL (0x80004005) written as a signed decimal.
    EXPECT_EQ(fixtures::TakeThreadError().description,
              u"ROUTELISTER.GetCountryListSingle: Failed to init CountryInfo (HRESULT: "
              u"-2147467259)");
}

TEST_F(CountryListTest, TheListerAnswersBothListsOfARoute) {
    Passing({{4, 1}, {1, 2}, {4, 3}}, {4, 1, 4});
    List single;
    ASSERT_EQ(rtg::GetCountryList(*lister, m_route.Get(), 0, &single.v, false), S_OK);
    EXPECT_EQ(single.Cells().Rows(), 3);
    List summed;
    ASSERT_EQ(rtg::GetCountryList(*lister, m_route.Get(), 0, &summed.v, true), S_OK);
    EXPECT_EQ(summed.Cells().Rows(), 2);
    EXPECT_EQ(summed.Cells().GetAt(1, eclCountryCode).lVal, 4);
    EXPECT_EQ(summed.Cells().GetAt(2, eclCountryCode).lVal, 1);
    EXPECT_EQ(toll.Count("SetOptions"), 2U) << "bound for each list";
    EXPECT_NE(single.Cells().GetAt(1, eclStandardTollCosts).vt, VT_EMPTY);

    // The route's own switch chooses the older layout, for which the toll object is not bound.
    RouteObject(m_route.Get()).m_General.UseTollCostExtension = false;
    List older;
    ASSERT_EQ(rtg::GetCountryList(*lister, m_route.Get(), 0, &older.v, false), S_OK);
    EXPECT_EQ(older.Cells().GetAt(1, eclStandardTollCosts).vt, VT_EMPTY);
    EXPECT_EQ(older.Cells().GetAt(1, 1).vt, VT_CY);
    // The first country got the amount 1 from its record, and the older layout shows it unscaled.
    EXPECT_EQ(older.Cells().GetAt(1, 1).cyVal.int64, 1);
    EXPECT_EQ(toll.Count("SetOptions"), 2U);

    // An empty pointer in place of a route gives 1 and no list, not a failure code.
    ComPtr<IRoute> stranger;
    List none;
    EXPECT_EQ(rtg::GetCountryList(*lister, stranger.Get(), 0, &none.v, true), 1);
}

// A host that asks again with the variable of an earlier list gets no list back, not the old
// one: without country information, and for a route without countries.
TEST_F(CountryListTest, NoListLeavesTheVariableEmpty) {
    struct Case {
        const char* name;
        bool addCountryInfo;
        bool countries;
    };
    const Case cases[] = {{"no country information", false, true}, {"no countries", true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rtg::CRoute& route = Passing({{4, 1}, {1, 2}}, {4, 1});
        List list;
        ASSERT_EQ(rtg::GetCountryList(*lister, m_route.Get(), 0, &list.v, false), S_OK);
        // The variable must really hold a list first; otherwise finding it empty at the end would
        // prove nothing.
        ASSERT_NE(list.v.vt, VT_EMPTY);
        // The route was calculated again: its country information is to be made anew.
        route.CountryInfo(0).Valid = false;
        route.m_General.AddCountryInfo = c.addCountryInfo;
        if (!c.countries) {
            route.CountryInfo(0).Countries.clear();
        }
        // The answer is 1, which is S_FALSE and passes a SUCCEEDED check. A host that tests only
        // for failure would take an old list left in the variable for a new one.
        EXPECT_EQ(rtg::GetCountryList(*lister, m_route.Get(), 0, &list.v, false), 1);
        EXPECT_EQ(list.v.vt, VT_EMPTY);
    }
}

// After a failed toll calculation the list with toll costs fails with the calculation's text
// (costs of 0 would read as a toll-free route); the plain list, which has no toll field, still
// answers its countries; single and summed up.
TEST_F(CountryListTest, AFailedTollCalculationFailsTheListWithTollCosts) {
    Passing({{4, 1}, {1, 2}, {4, 3}}, {4, 1, 4});
    rtg::CRoute& failed = RouteObject(m_route.Get());
    // Valid together with an error text stands for a calculation that was made and failed. It is
    // not made again, so the text lasts through all the cases below, which share this route.
    failed.CountryInfo(0).Valid = true;
    failed.CountryInfo(0).Error = ExtBSTR(u"Default currency for country 49 was not found. ");
    struct Case {
        bool extended;
        bool summed;
        HRESULT expected;
        int32_t rows;
    };
    // The row count matters only where the call succeeds; for the failing cases it is an unused 0.
    const Case cases[] = {
        {true, false, E_FAIL, 0},
        {true, true, E_FAIL, 0},
        {false, false, S_OK, 3},
        {false, true, S_OK, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.extended ? "with toll costs" : "plain") +
                     (c.summed ? ", summed up" : ", single"));
        failed.m_General.UseTollCostExtension = c.extended;
        List list;
        fixtures::TakeThreadError();
        EXPECT_EQ(rtg::GetCountryList(*lister, m_route.Get(), 0, &list.v, c.summed), c.expected);
        if (FAILED(c.expected)) {
            EXPECT_EQ(list.v.vt, VT_EMPTY);
            const std::u16string text = fixtures::TakeThreadError().description;
            // The text is searched for and not compared as a whole, since the lister may put words
            // of its own around it.
            EXPECT_NE(text.find(u"Default currency for country 49 was not found."),
                      std::u16string::npos);
        } else {
            EXPECT_EQ(list.Cells().Rows(), c.rows);
        }
    }
}

} // namespace
