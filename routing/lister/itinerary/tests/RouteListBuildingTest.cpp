// Route evaluation and route-list building through a lister: entry keys by level code, what is
// listed, a second build, alternatives without segments, the toll step's failure text, the
// failure location path, and the direction angles.

#include "routing/lister/itinerary/RouteListBuilding.h"

#include "common/variant/VariantArray.h"
#include "interfaces/routing/CorridorInterfaces.h"
#include "platform/base/WholeFile.h"
#include "platform/com/ComObject.h"
#include "routing/base/RouteListEntry.h"
#include "routing/lister/core/RouteLister.h"
#include "routing/lister/country/CountryListVariant.h"
#include "routing/lister/itinerary/ItinerarySteps.h"
#include "routing/lister/itinerary/ListedEngineRoute.h"
#include "routing/lister/results/Route.h"
#include "testing/ErrorInfoReader.h"
#include "testing/ListerFixture.h"
#include "testing/ScratchFolder.h"
#include "testing/doubles/ScriptedRouter.h"
#include "testing/doubles/TollObjectDouble.h"

#include <gtest/gtest.h>

#include <cstdio>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace rtg;

// A null BSTR and an empty one both come back as an empty string, so an expectation of u"" holds
// for a text that was never set as well as for one set to nothing.
std::u16string Text(const ExtBSTR& text) {
    return text.Get() != nullptr ? std::u16string(text.Get(), text.Length()) : u"";
}

// A corridor object whose scan finds one object ("A, inn" at x, y) near scan point row and
// nothing elsewhere; it keeps the number of points it was asked to scan.
class OneObjectCorridor final : public ComObject<OneObjectCorridor, ICorridorObject> {
public:
    // The scan point that gets the object, counted from 1. It has to lie within the number of
    // points scanned, because Scan uses it unchecked as the index into the outer array.
    int32_t row = 1;
    int32_t x = 0;
    int32_t y = 0;
    ECorridorSearchMode mode = ecsmAllObjects;
    LONG maxDistance = 500;
    // -1 means that no scan has happened. A test can put -1 back and build again: if the value is
    // still -1 afterwards, the second build did not search.
    int32_t scanned = -1;

    HRESULT InsertLayerCommando(ILayerCommando*) override { return E_NOTIMPL; }
    HRESULT RemoveLayerCommando(ILayerCommando*) override { return E_NOTIMPL; }
    HRESULT Scan(VARIANT points, VARIANT* found) override {
        const VariantArray scan(points);
        // The points come as one column each, so the column count is the number of scan points,
        // for example 3 for a route with three of them.
        scanned = scan.Columns();
        // The caller's result may hold anything on entry, so it is made a valid empty variant
        // before the array wrapper works on it. Rows other than the chosen one are never written.
        VariantInit(found);
        VariantArray outer(*found, scanned, 1, -1, 0);
        VARIANT objects;
        VariantInit(&objects);
        {
            // One object with six cells, indexed from 1. The wrapper lives in a block of its own
            // so that it is gone before the variant it works on is put into the outer array and
            // cleared.
            VariantArray cells(objects, 1, 1, 6, 1);
            const auto text = [&](int32_t column, const char16_t* value) {
                VARIANT cell;
                VariantInit(&cell);
                cell.vt = VT_BSTR;
                cell.bstrVal = SysAllocString(value);
                cells.SetAt(cell, 1, column);
                // Frees the string allocated above. What the array holds must therefore be its own
                // copy of the cell, or the result would point at a freed string.
                VariantClear(&cell);
            };
            const auto number = [&](int32_t column, int32_t value) {
                VARIANT cell;
                VariantInit(&cell);
                cell.vt = VT_I4;
                cell.lVal = value;
                cells.SetAt(cell, 1, column);
            };
            number(1, 0);
            text(2, u"A, inn");
            number(3, x);
            number(4, y);
            text(5, u"second");
            text(6, u"info");
        }
        outer.SetAt(objects, row);
        VariantClear(&objects);
        return S_OK;
    }
    HRESULT put_SearchMode(ECorridorSearchMode value) override {
        mode = value;
        return S_OK;
    }
    HRESULT get_SearchMode(ECorridorSearchMode* value) override {
        *value = mode;
        return S_OK;
    }
    HRESULT put_MaxDistance(LONG value) override {
        maxDistance = value;
        return S_OK;
    }
    HRESULT get_MaxDistance(LONG* value) override {
        *value = maxDistance;
        return S_OK;
    }
};

// Every value of a variant, nested arrays element by element in memory order, as texts.
void FlattenInto(const VARIANT& value, std::vector<std::u16string>& cells) {
    if ((value.vt & VT_ARRAY) == 0) {
        VARIANT text;
        VariantInit(&text);
        const bool converted =
            SUCCEEDED(VariantChangeType(&text, &value, 0, VT_BSTR)) && text.bstrVal != nullptr;
        std::u16string cell;
        // The type number and the colon are plain ASCII, so widening them character by character
        // is exact.
        for (const char c : std::to_string(value.vt) + ":") {
            cell += static_cast<char16_t>(c);
        }
        cells.push_back(cell + (converted ? std::u16string(text.bstrVal) : u""));
        VariantClear(&text);
        return;
    }
    SAFEARRAY* array = value.parray;
    // Arrays of another element type, and null arrays, are noted as a single marker. Their
    // contents take no part in a comparison, since the loop below may read the data only as
    // VARIANT elements.
    if (array == nullptr || (value.vt & VT_TYPEMASK) != VT_VARIANT) {
        cells.emplace_back(u"[array]");
        return;
    }
    size_t count = 1;
    for (UINT d = 1; d <= SafeArrayGetDim(array); ++d) {
        // These starting bounds describe an empty dimension (-1 - 0 + 1 = 0). If a bound cannot be
        // read, the count becomes 0 and no element is touched.
        LONG lower = 0;
        LONG upper = -1;
        SafeArrayGetLBound(array, d, &lower);
        SafeArrayGetUBound(array, d, &upper);
        // The element count is the product over all dimensions: 3 rows by 2 columns give 6.
        count *= static_cast<size_t>(upper - lower + 1);
    }
    const auto* elements = static_cast<const VARIANT*>(array->pvData);
    // The brackets keep the nesting visible, so [a b][c] and [a][b c] differ. The extents of one
    // array are not kept: a 2 by 3 and a 3 by 2 array with the same element sequence flatten
    // alike.
    cells.emplace_back(u"[");
    for (size_t i = 0; i < count; ++i) {
        FlattenInto(elements[i], cells);
    }
    cells.emplace_back(u"]");
}

class RouteListBuildingTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The provider captures this fixture and hands out its router member, so it may not
        // outlive the fixture; TearDown takes it away again. It is set before the lister is
        // created so that the lister finds the scripted router from the start.
        SetRouterPortProvider([this] { return &router; });
        InstallItinerarySteps();
        lister = ComPtr<CRouteLister>(new CRouteLister());
        ASSERT_EQ(lister->FinalConstruct(), S_OK);
        // A map folder without "Rtg.ini": the built-in vocabulary.
        ASSERT_EQ(lister->put_Path(ExtBSTR(folder.Path().c_str()).Get()), S_OK);
        // This route is made directly and is not one the lister created. Tests that go through the
        // lister's host interface make their own with CreateNewRoute and look up the object behind
        // it.
        route = CRoute::Create(ExtBSTR(u"r"));
        ASSERT_TRUE(route);
    }
    void TearDown() override {
        // The route and the lister are let go while the router provider is still installed, and
        // only then are the provider and the steps reset for the next test.
        route.Reset();
        lister.Reset();
        SetRouterPortProvider({});
        SetRouteListSteps(nullptr);
    }
    // Records of the given level codes (rest type 1 where a pause is asked for), 100 m each.
    void Records(int32_t alternative, const std::vector<std::pair<int, int>>& levelsAndRests) {
        AlternativeRouteData& data = route->Alternative(alternative);
        // On a second call for the same alternative, resize keeps the records that are already
        // there. Fields not set in the loop below keep their earlier values.
        data.Entries.resize(levelsAndRests.size());
        for (size_t i = 0; i < levelsAndRests.size(); ++i) {
            RouteListEntry& r = data.Entries[i];
            r.m_Importance = levelsAndRests[i].first;
            r.m_Distance = 100;
            r.m_Time = 10;
            // Records lie 100 apart along x, the same as their length in metres, so a coordinate
            // can be read as a distance: record 2 is at x = 200 and 200 m from the start.
            r.m_X = static_cast<int32_t>(i) * 100;
            r.m_StreetName = ExtBSTR(u"Hauptstraße");
            // As the segment evaluation leaves them: metres and seconds from the start.
            r.m_Value1 = static_cast<int32_t>(i) * 100;
            r.m_Value2 = static_cast<int32_t>(i) * 10;
        }
        // With both flags set, a build starts after the calculation and the segment evaluation and
        // works on the values written here. RouteEvaluated is left alone, so a test that builds
        // the same alternative twice must reset it itself.
        data.Calculated = true;
        // The pauses stand for what the segment evaluation wrote.
        data.SegmentsEvaluated = true;
        for (size_t i = 0; i < levelsAndRests.size(); ++i) {
            data.Entries[i].m_RestType = levelsAndRests[i].second;
        }
    }
    // The date counts days, so 40000.0 is a midnight and a second is 1/86400. The general settings
    // are written under the route's lock.
    void SetStart(double date) {
        CSyncLock lock(route->m_Lock);
        lock.Lock(INFINITE);
        route->m_General.StartDateTime = date;
        route->m_General.IsTimeStartTime = true;
    }
    // The record indices of the filed entries in the tree's pre-order.
    std::vector<int32_t> FiledIndices(int32_t alternative) {
        CResultListTree& tree = route->Tree(alternative);
        // The tree keeps its own cursor between walks. Without the reset a walk would go on from
        // wherever the last one stopped and could miss entries.
        tree.ResetCursor();
        std::vector<int32_t> indices;
        TreeElement* element = nullptr;
        ExtBSTR error;
        int32_t level = 0;
        while (tree.MoveNext(element, error, level, 3, true, true)) {
            // The walk also passes elements that carry no item; these have no record index and are
            // skipped.
            if (element->Item) {
                indices.push_back(element->Item->Index);
            }
        }
        return indices;
    }

    listerfakes::ScriptedRouter router{false};
    ScratchFolder folder{"route-list-building"};
    ComPtr<CRouteLister> lister;
    ComPtr<CRoute> route;
};

TEST_F(RouteListBuildingTest, LevelCodesGiveTheEntryKeys) {
    Records(0, {{5, 0}, {11, 0}, {1, 0}, {11, 0}, {13, 0}, {14, 0}, {13, 1}, {20, 1}});
    ASSERT_EQ(BuildRouteList(*lister, *route, 0, false), 0);
    // (-1, 0, -1, -1), (-1, 0, 0, -1), (0, -1, -1, -1), (0, 0, 0, -1): the station opens the
    // first level-0 entry, in front of the one the first two entries opened. 13 and 14 without
    // a pause list nothing; 13 with a pause is filed under the level-2 rule; 20 with a pause
    // is not filed.
    EXPECT_EQ(FiledIndices(0), (std::vector<int32_t>{2, 3, 6, 0, 1}));
    CResultListTree& tree = route->Tree(0);
    // This agrees with the five indices above: of the eight records, 4 and 5 list nothing and 7 is
    // not filed.
    EXPECT_EQ(tree.Counter(4), 5);
    EXPECT_TRUE(tree.Built());
    EXPECT_TRUE(route->Alternative(0).RouteEvaluated);

    // Building an alternative that is already listed succeeds again but files nothing twice: the
    // count stays at 5 and does not grow to 10.
    ASSERT_EQ(BuildRouteList(*lister, *route, 0, false), 0);
    EXPECT_EQ(route->Tree(0).Counter(4), 5);
}

TEST_F(RouteListBuildingTest, EntriesAreTimedFromTheStart) {
    SetStart(40000.0);
    Records(0, {{1, 0}, {5, 0}, {1, 0}});
    ASSERT_EQ(BuildRouteList(*lister, *route, 0, false), 0);
    TreeElement* element = nullptr;
    ExtBSTR error;
    // The start opens the top-level entry 0 and the level-5 record is filed below it, so the
    // destination is the top-level entry 1.
    ASSERT_TRUE(route->Tree(0).FindTreeElement({1, -1, -1, -1}, element, error));
    // The destination's record is the segment on which it lies, driven before it is reached:
    // the route's whole length and time.
    EXPECT_DOUBLE_EQ(element->Item->Time, 40000.0 + 30.0 / 86400.0);
    // Record 2 begins at 200 m and 20 s, and its own 100 m and 10 s are added: 300 m, given as 0.3
    // km, and 30 s.
    EXPECT_DOUBLE_EQ(element->Item->Km, 0.3);
    EXPECT_EQ(Text(element->Item->Symbol), u"eflag");
    EXPECT_EQ(Text(element->Item->Coordinates), u"200,0");
}

TEST_F(RouteListBuildingTest, CorridorStayDelaysOnlyTheNextListedEntry) {
    SetStart(40000.0);
    Records(0, {{1, 0}, {5, 0}, {1, 0}});
    RouteCorridorObject object;
    // The object refers to its record by index and is filed behind that record's entry, here the
    // start.
    object.Entry = 0;
    // The stay is in seconds, so this is half an hour. It is added to the road entry (10 + 1800 =
    // 1810) but not to the destination, which stays at 30 and does not become 1830.
    object.StayTime = 1800;
    object.Text = ExtBSTR(u"Rastplatz");
    route->Alternative(0).CorridorObjects.push_back(object);
    ASSERT_EQ(BuildRouteList(*lister, *route, 0, false), 0);
    std::vector<std::pair<int, double>> filed; // kind, seconds after the start
    CResultListTree& tree = route->Tree(0);
    tree.ResetCursor();
    TreeElement* element = nullptr;
    ExtBSTR error;
    int32_t level = 0;
    while (tree.MoveNext(element, error, level, 3, true, true)) {
        if (element->Item) {
            filed.emplace_back(element->Item->Kind,
                               std::round((element->Item->Time - 40000.0) * 86400.0));
        }
    }
    // Start (0 s), the object behind it, the road (10 s + 1800 s), the destination at the end
    // of its segment (30 s).
    const std::vector<std::pair<int, double>> expected{{0, 0.0}, {1, 0.0}, {0, 1810.0}, {0, 30.0}};
    EXPECT_EQ(filed, expected);
}

// Records every progress report it is given.
class ProgressLog final : public ComObject<ProgressLog, IProgressCtrl> {
public:
    std::vector<std::pair<std::u16string, LONG>> seen;
    // A null task is kept as an empty text so that it can be compared like the others. The last
    // argument is left as the caller set it.
    HRESULT OnNotifyProgress(BSTR task, LONG value, VARIANT_BOOL*) override {
        seen.emplace_back(task == nullptr ? u"" : task, value);
        return S_OK;
    }
};

TEST_F(RouteListBuildingTest, TollSummationReportsOnFromWhereTheTextsEnded) {
    Records(0, {{1, 0}, {5, 0}, {1, 0}});
    auto log = MakeComObject<ProgressLog>();
    listerfakes::Connect(*lister, IID_IProgressCtrl, static_cast<IProgressCtrl*>(log.Get()));
    ASSERT_EQ(BuildRouteList(*lister, *route, 0, true), 0);
    // The first report with the task "%6" marks the point where the toll sums begin; everything
    // before it belongs to the texts.
    const auto start = std::find_if(log->seen.begin(), log->seen.end(),
                                    [](const auto& p) { return p.first == u"%6"; });
    ASSERT_NE(start, log->seen.end());
    // The last value reported by the texts. Taking the previous element needs at least one report
    // before the sums.
    const LONG base = std::prev(start)->second;
    EXPECT_GT(base, 0) << "the texts reported before the sums";
    EXPECT_EQ(start->second, base) << "the sums go on from the texts' end, not back to 0";
    // The first report of the sums repeats the base, so the check starts one further on. Later
    // values must lie above the base and at most 5 above it, for example 41 to 45 for a base of
    // 40, until -1 closes the progress.
    for (auto it = std::next(start); it != log->seen.end() && it->second != -1; ++it) {
        EXPECT_GT(it->second, base);
        EXPECT_LE(it->second, base + 5);
    }
    EXPECT_EQ(log->seen.back().second, -1);
}

TEST_F(RouteListBuildingTest, AlternativeWithoutSegments) {
    // Marked as evaluated but without any record: the build answers 1, meaning there is nothing to
    // list, and raises no failure. Alternative 2 below is not marked at all, and there the build
    // fails with a text.
    route->Alternative(1).RouteEvaluated = true;
    EXPECT_EQ(BuildRouteList(*lister, *route, 1, false), 1);
    EXPECT_FALSE(route->Tree(1).Built());

    // Takes away any error text an earlier call left on this thread, so that the text read after
    // the build can only come from that build.
    fixtures::TakeThreadError();
    EXPECT_EQ(BuildRouteList(*lister, *route, 2, false), E_FAIL);
    EXPECT_EQ(fixtures::TakeThreadError().description,
              u"There was no calculation of alternative route: 2");
    EXPECT_FALSE(route->Tree(2).Built());
}

TEST_F(RouteListBuildingTest, FailingTollStepLeavesACompleteListAndItsText) {
    {
        CSyncLock lock(route->m_Lock);
        lock.Lock(INFINITE);
        route->m_General.UseTollCostExtension = true;
    }
    Records(0, {{1, 0}, {5, 0}, {1, 0}});
    // Only the toll step is replaced; the emission step is not set here, and the entries are still
    // filed.
    ListBuildSteps steps;
    // The calculation fails after it costed the first country and a leg.
    steps.Toll = [](CRouteLister&, CRoute& failing, int32_t) -> ExtBSTR {
        CountryInfoList& countries = failing.CountryInfo(0);
        countries.Countries.resize(1);
        countries.Countries[0].CountryCode = 49;
        countries.Countries[0].Distance = 3000;
        countries.Countries[0].CountryResult.tollCosts = 1250;
        countries.Countries[0].VehicleClasses = {3};
        countries.SectionTolls.resize(1);
        throw RtgException(E_FAIL, ExtBSTR(u"toll library down"));
    };
    // A failing toll step does not fail the build. The result is still 0, all three records are
    // listed, and the failure text ends up in the country list's Error.
    ASSERT_EQ(BuildRouteList(*lister, *route, 0, false, steps), 0);
    EXPECT_EQ(route->Tree(0).Counter(4), 3);
    const CountryInfoList& countries = route->CountryInfo(0);
    EXPECT_EQ(Text(countries.Error), u"toll library down");
    // The country stays with what the segments gave it, without the half-made toll results.
    ASSERT_EQ(countries.Countries.size(), 1U);
    EXPECT_EQ(countries.Countries[0].Distance, 3000);
    EXPECT_EQ(countries.Countries[0].CountryResult.tollCosts, 0);
    EXPECT_TRUE(countries.Countries[0].VehicleClasses.empty());
    EXPECT_TRUE(countries.SectionTolls.empty());
}

TEST_F(RouteListBuildingTest, FailureLocationNamesBothCatches) {
    Records(0, {{1, 0}, {1, 0}});
    ListBuildSteps steps;
    // Unlike the toll step, a failure here is not swallowed but reaches the caller. The exception
    // names its own place first, and each catch on the way out puts its name in front, so the path
    // reads from the outermost catch to the origin.
    steps.Emission = [](CRouteLister&, CRoute&, int32_t) -> ExtBSTR {
        throw RtgException(ExtBSTR(u"EmissionStep"), E_FAIL, ExtBSTR(u"x"));
    };
    try {
        BuildRouteList(*lister, *route, 0, false, steps);
        FAIL() << "no failure";
    } catch (const RtgException& failure) {
        EXPECT_EQ(Text(failure.Location()),
                  u"BuildRouteList(outercatch)/BuildRouteList(innercatch)/EmissionStep");
    }
}

TEST_F(RouteListBuildingTest, CalculatedRouteIsEvaluatedAndListedWithItsTexts) {
    ComPtr<IRoute> host;
    ASSERT_EQ(lister->CreateNewRoute(host.ReleaseAndGetAddressOf()), S_OK);
    listerfakes::Variant stations;
    listerfakes::StationList(stations.v, 2);
    ASSERT_EQ(lister->put_RouteStations(host.Get(), stations.v), S_OK);
    CRoute* object = lister->FindRouteInList(host.Get());
    ASSERT_NE(object, nullptr);
    // Drawn at once: the listing thread evaluates the segments.
    ASSERT_EQ(lister->CalcRouteExtended(host.Get(), TRUE), S_OK);
    EXPECT_TRUE(object->DrawImmediately());
    // The engine's records: start, Hauptstraße, a right turn onto Friedrichstraße, destination.
    router.Answer(listerfakes::ListedAfter(
        [&] {
            CSyncLock lock(object->DataLock());
            lock.Lock(INFINITE);
            AlternativeRouteData& data = object->Alternative(0);
            data.Entries.resize(4);
            const int levels[] = {1, 12, 5, 1};
            const int lengths[] = {0, 300, 200, 0};
            for (size_t i = 0; i < 4; ++i) {
                data.Entries[i].m_Importance = levels[i];
                data.Entries[i].m_Distance = lengths[i];
                data.Entries[i].m_Time = lengths[i] / 10;
                data.Entries[i].m_X = static_cast<int32_t>(i) * 100;
            }
            data.Entries[1].m_StreetName = ExtBSTR(u"Hauptstra\u00dfe");
            RouteListEntry& turn = data.Entries[2];
            turn.m_StreetName = ExtBSTR(u"Friedrichstra\u00dfe");
            turn.m_SuccessorRoad = ExtBSTR(u"Friedrichstra\u00dfe");
            // These two codes, together with the successor road, are what the expected text
            // "rechts abbiegen auf" is made from.
            turn.m_ManeuverKind = 2;
            turn.m_Turn = 2;
        },
        0, 0, true));
    router.RunAll();
    bool evaluated = false;
    // The evaluation happens on another thread, so the flag is polled, for at most 500 times 10
    // ms, which is 5 seconds. The lock is given back before each sleep; otherwise the listing
    // thread could not get on.
    for (int wait = 0; wait < 500 && !evaluated; ++wait) {
        {
            CSyncLock lock(object->DataLock());
            lock.Lock(INFINITE);
            evaluated = object->Alternative(0).SegmentsEvaluated;
        }
        if (!evaluated) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    ASSERT_TRUE(evaluated);
    // The lengths of the records before the destination add up: 0 + 300 + 200 = 500 m.
    EXPECT_EQ(object->Alternative(0).Entries[3].m_Value1, 500);
    EXPECT_EQ(object->EvaluatedMask(), 1);

    VARIANT list;
    VariantInit(&list);
    // The rows themselves are not looked at. The call is made so that the list is built and the
    // tree can be walked for the texts.
    ASSERT_EQ(lister->GetRoute(host.Get(), 0, 3, VARIANT_FALSE, &list), S_OK);
    VariantClear(&list);
    // Gathering all matches, not just the first, makes the comparison fail if the turn is listed
    // twice or not at all.
    std::vector<std::u16string> descriptions;
    CResultListTree& tree = object->Tree(0);
    tree.ResetCursor();
    TreeElement* element = nullptr;
    ExtBSTR error;
    int32_t level = 0;
    while (tree.MoveNext(element, error, level, 3, true, true)) {
        if (element->Item && element->Item->Index == 2) {
            descriptions.push_back(Text(element->Item->Description));
        }
    }
    EXPECT_EQ(descriptions,
              std::vector<std::u16string>{u"rechts abbiegen auf Friedrichstra\u00dfe "});
}

TEST_F(RouteListBuildingTest, ItineraryTextsAreInTheLanguageOfTheHostsUserInterface) {
    // A vocabulary with German (built in) and English texts; the host's user interface is
    // German while its map shows the geographic names in English.
    {
        // The language is written as primary and sub language: 0x0409 has primary language 9 and
        // sub language 1, hence 9.1. The order line arranges the parts as direction, verb,
        // preposition and road, which gives "right turn onto Lindenweg".
        const std::string content = "[NewDescription1]\r\nLanguageID=9.1\r\nturn=turn\r\n"
                                    "right=right\r\non=onto\r\norder=avdir,verb,destp,desto\r\n";
        // Binary mode keeps the line ends exactly as written above.
        std::FILE* file = std::fopen((folder.Path() + "/Rtg.ini").c_str(), "wb");
        ASSERT_NE(file, nullptr);
        std::fwrite(content.data(), 1, content.size(), file);
        std::fclose(file);
    }
    // SetUp set this path while the folder had no vocabulary file, so it is set again for the new
    // file to be read.
    ASSERT_EQ(lister->put_Path(ExtBSTR(folder.Path().c_str()).Get()), S_OK);
    struct Case {
        LONG gui;
        LONG geo;
        const char16_t* description;
    };
    // The two languages are swapped between the cases. A build that took the language of the
    // geographic names would therefore give the wrong text in both.
    const Case cases[] = {
        {0x0407, 0x0409, u"rechts abbiegen auf Lindenweg "},
        {0x0409, 0x0407, u"right turn onto Lindenweg "},
    };
    for (const Case& c : cases) {
        const auto presenter = MakeComObject<listerfakes::Presenter>(c.gui, c.geo);
        lister->SetMapPresenter(static_cast<ILanguageID*>(presenter.Get()));
        // Each language gets a route of its own, since a list that is already built is not built
        // again and would keep its first texts.
        ComPtr<IRoute> host;
        ASSERT_EQ(lister->CreateNewRoute(host.ReleaseAndGetAddressOf()), S_OK);
        listerfakes::Variant stations;
        listerfakes::StationList(stations.v, 2);
        ASSERT_EQ(lister->put_RouteStations(host.Get(), stations.v), S_OK);
        CRoute* object = lister->FindRouteInList(host.Get());
        ASSERT_NE(object, nullptr);
        ASSERT_EQ(lister->CalcRouteExtended(host.Get(), FALSE), S_OK);
        router.Answer(listerfakes::ListedAfter(
            [&] {
                CSyncLock lock(object->DataLock());
                lock.Lock(INFINITE);
                AlternativeRouteData& data = object->Alternative(0);
                data.Entries.resize(3);
                const int levels[] = {1, 5, 1};
                for (size_t i = 0; i < 3; ++i) {
                    data.Entries[i].m_Importance = levels[i];
                    data.Entries[i].m_Distance = i == 1 ? 200 : 0;
                    data.Entries[i].m_X = static_cast<int32_t>(i) * 100;
                }
                RouteListEntry& turn = data.Entries[1];
                turn.m_SuccessorRoad = ExtBSTR(u"Lindenweg");
                turn.m_ManeuverKind = 2;
                turn.m_Turn = 2;
            },
            0, 0, true));
        router.RunAll();
        VARIANT list;
        VariantInit(&list);
        ASSERT_EQ(lister->GetRoute(host.Get(), 0, 3, VARIANT_FALSE, &list), S_OK);
        VariantClear(&list);
        std::vector<std::u16string> descriptions;
        CResultListTree& tree = object->Tree(0);
        tree.ResetCursor();
        TreeElement* element = nullptr;
        ExtBSTR error;
        int32_t level = 0;
        while (tree.MoveNext(element, error, level, 3, true, true)) {
            if (element->Item && element->Item->Index == 1) {
                descriptions.push_back(Text(element->Item->Description));
            }
        }
        EXPECT_EQ(descriptions, std::vector<std::u16string>{c.description}) << c.gui;
        // Each pass makes its own presenter, so the lister is detached from it before it goes out
        // of scope.
        lister->SetMapPresenter(nullptr);
        ASSERT_EQ(lister->DestroyRoute(host.Get(), TRUE, 0), S_OK);
    }
}

TEST_F(RouteListBuildingTest, LoadedRouteListsAsTheSavedOneAndSavesTheSameBytes) {
    // A route of 100 m: the start station's window reaches past the destination, so the
    // itinerary preparation turns the sign of its map. A saved route must list as it did.
    ComPtr<IRoute> host;
    ASSERT_EQ(lister->CreateNewRoute(host.ReleaseAndGetAddressOf()), S_OK);
    CRoute* object = lister->FindRouteInList(host.Get());
    ASSERT_NE(object, nullptr);
    {
        CSyncLock lock(object->DataLock());
        lock.Lock(INFINITE);
        AlternativeRouteData& data = object->Alternative(0);
        data.Entries.resize(4);
        const int levels[] = {1, 12, 5, 1};
        const int lengths[] = {0, 50, 50, 0};
        for (size_t i = 0; i < 4; ++i) {
            data.Entries[i].m_Importance = levels[i];
            data.Entries[i].m_Distance = lengths[i];
            data.Entries[i].m_Time = 5;
            data.Entries[i].m_X = static_cast<int32_t>(i) * 50;
        }
        data.Entries[2].m_Turn = 2;
        object->SetCalculated(0, true);
    }
    // The lister is a parameter so that the saved and the loaded route are read and flattened in
    // the same way, each through the lister that owns it.
    const auto list = [](IRoute* listed, CRouteLister& owner, LONG level) {
        VARIANT rows;
        VariantInit(&rows);
        EXPECT_EQ(owner.GetRoute(listed, 0, level, VARIANT_FALSE, &rows), S_OK);
        std::vector<std::u16string> cells;
        FlattenInto(rows, cells);
        VariantClear(&rows);
        return cells;
    };
    const std::vector<std::u16string> level5 = list(host.Get(), *lister, 5);
    const std::vector<std::u16string> level3 = list(host.Get(), *lister, 3);
    EXPECT_EQ(object->Alternative(0).Entries[0].m_Map, -150);
    // Guards the comparisons below: two lists that are both nearly empty would agree without
    // proving anything.
    EXPECT_GT(level5.size(), 20U);

    const ExtBSTR folderText(folder.Path().c_str());
    BSTR saved = nullptr;
    ASSERT_EQ(lister->SaveRoute(folderText.Get(), 1, 1, 1, host.Get(), &saved), S_OK);
    ExtBSTR name(saved);
    SysFreeString(saved);

    // A second lister reads the file, so the loaded route can owe nothing to what the first lister
    // holds in memory.
    auto other = ComPtr<CRouteLister>(new CRouteLister());
    ASSERT_EQ(other->FinalConstruct(), S_OK);
    ASSERT_EQ(other->put_Path(folderText.Get()), S_OK);
    // The second file goes into a folder of its own, because both files are looked up under the
    // same name and would otherwise be one.
    const ScratchFolder again("route-list-building-again");
    ComPtr<IRoute> loaded;
    ASSERT_EQ(
        other->LoadRoute(folderText.Get(), 1, 1, 0, name.Get(), loaded.ReleaseAndGetAddressOf()),
        S_OK);
    EXPECT_EQ(list(loaded.Get(), *other, 5), level5);
    EXPECT_EQ(list(loaded.Get(), *other, 3), level3);
    CRoute* loadedObject = other->FindRouteInList(loaded.Get());
    ASSERT_NE(loadedObject, nullptr);
    EXPECT_EQ(loadedObject->Alternative(0).Entries[0].m_Map, -150);

    const ExtBSTR againText(again.Path().c_str());
    BSTR resaved = nullptr;
    ASSERT_EQ(other->SaveRoute(againText.Get(), 1, 1, 1, loaded.Get(), &resaved), S_OK);
    SysFreeString(resaved);
    // Saving moved the route on to its next alternative, as loading did the loaded one: saved
    // again, the two files agree.
    ASSERT_EQ(lister->SaveRoute(folderText.Get(), 1, 1, 1, host.Get(), &saved), S_OK);
    SysFreeString(saved);
    const std::string file = "/" + std::string(name.ToNarrow()) + ".rtr";
    const std::string first = platform::base::ReadWholeFile(folder.Path() + file).bytes;
    // Two missing or empty files would also be equal, so the first one must have content.
    EXPECT_FALSE(first.empty());
    EXPECT_TRUE(first == platform::base::ReadWholeFile(again.Path() + file).bytes)
        << "the route files differ";
    // The loaded route is released before the lister that created it.
    loaded.Reset();
    other.Reset();
}

TEST_F(RouteListBuildingTest, CorridorObjectsAreSearchedAfterTheEvaluation) {
    // Level 13 is no scan point: the scan gets three points, and the object found at the
    // second belongs to record 1 and is filed behind its entry.
    Records(0, {{1, 0}, {5, 0}, {13, 0}, {1, 0}});
    const ComPtr<OneObjectCorridor> corridor = MakeComObject<OneObjectCorridor>();
    // The scan points are records 0, 1 and 3, so row 2 is record 1. The row counts scan points
    // from 1, while the Entry checked below is a record index counted from 0.
    corridor->row = 2;
    route->SetCorridorObject(corridor.Get());
    ASSERT_EQ(BuildRouteList(*lister, *route, 0, false), 0);
    EXPECT_EQ(corridor->scanned, 3);
    ASSERT_EQ(route->Alternative(0).CorridorObjects.size(), 1U);
    EXPECT_EQ(route->Alternative(0).CorridorObjects[0].Entry, 1);
    int32_t filed = 0;
    CResultListTree& tree = route->Tree(0);
    tree.ResetCursor();
    TreeElement* element = nullptr;
    ExtBSTR error;
    int32_t level = 0;
    while (tree.MoveNext(element, error, level, 3, true, true)) {
        filed += element->Item && element->Item->Kind == RouteListItem::kCorridorObject ? 1 : 0;
    }
    EXPECT_EQ(filed, 1);
    // A second build of the listed alternative searches no more.
    corridor->scanned = -1;
    ASSERT_EQ(BuildRouteList(*lister, *route, 0, false), 0);
    EXPECT_EQ(corridor->scanned, -1);
}

TEST_F(RouteListBuildingTest, RestModesMeasureDetoursThroughTheRouter) {
    // A rest at record 2 of five records 100 m apart along x: the window runs from record 1
    // to record 3 (200 m of route), and the object 50 m off the route beside record 1 is
    // kept when the router gives the line through it 300 m (detour 100 m, the limit).
    for (const bool measured : {true, false}) {
        SCOPED_TRACE(measured ? "measured" : "not measured");
        // An alternative that has been listed is not searched again, so the segments and the tree
        // of the first pass are cleared before the second.
        route->ClearSegmentVectors();
        route->Tree(0).Clear();
        router.routeDistances.clear();
        router.routeDistanceCalls.clear();
        if (measured) {
            router.routeDistances[200] = 300;
        }
        Records(0, {{5, 0}, {5, 0}, {5, 1}, {5, 0}, {5, 0}});
        const ComPtr<OneObjectCorridor> corridor = MakeComObject<OneObjectCorridor>();
        corridor->row = 2;
        corridor->x = 200;
        corridor->y = 50;
        corridor->mode = ecsmNearestToRest;
        // The detour is 300 - 200 = 100 m and the object is kept, so the limit itself still counts
        // as within reach.
        corridor->maxDistance = 100;
        route->SetCorridorObject(corridor.Get());
        ASSERT_EQ(BuildRouteList(*lister, *route, 0, false), 0);
        ASSERT_EQ(router.routeDistanceCalls.size(), 1U);
        const std::vector<POINT>& line = router.routeDistanceCalls[0];
        // The router is asked once for a line of three points with the object in the middle. This
        // happens in both passes; without a distance from the router the object is dropped.
        ASSERT_EQ(line.size(), 3U);
        EXPECT_EQ(line[1].x, 200);
        EXPECT_EQ(line[1].y, 50);
        EXPECT_EQ(route->Alternative(0).CorridorObjects.size(), measured ? 1U : 0U);
    }
}

TEST_F(RouteListBuildingTest, TollStepRunsOnTheAlternativesEngineRouteList) {
    // The scripted router has no toll object, so a toll step that runs ends with the binding's
    // failure text; without the engine's route list the step is left out.
    {
        CSyncLock lock(route->m_Lock);
        lock.Lock(INFINITE);
        route->m_General.UseTollCostExtension = true;
    }
    // The case without the engine's route must come first, because the route list set in the
    // second pass stays on the alternative.
    for (const bool withEngineRoute : {false, true}) {
        SCOPED_TRACE(withEngineRoute ? "with engine route" : "without");
        route->Tree(0).Clear();
        Records(0, {{1, 0}, {5, 0}, {1, 0}});
        // Records does not reset this flag. Left set by the first pass, it would keep the second
        // build from running the evaluation and the toll step again.
        route->Alternative(0).RouteEvaluated = false;
        if (withEngineRoute) {
            auto engine = std::make_shared<ListedEngineRoute>();
            engine->toll.segments.resize(1);
            engine->toll.nodes.resize(1);
            route->Alternative(0).EngineRoute = engine;
        }
        ItinerarySteps steps;
        ASSERT_EQ(steps.BuildRouteList(*lister, *route, 0, 0), 0);
        EXPECT_EQ(route->Tree(0).Counter(4), 3);
        EXPECT_EQ(Text(route->CountryInfo(0).Error),
                  withEngineRoute ? u"Failed to init CountryInfo" : u"");
    }
}

// A route without pauses, station buffers or a corridor is only evaluated into segments when it
// is calculated: the toll costs of its extended country list come from the list build, which
// reading the country list first runs, so that both orders give the same costed list.
TEST_F(RouteListBuildingTest, CountryListReadBeforeTheRouteListHasTheTollCosts) {
    testing_fakes::TollObjectDouble toll;
    toll::SCountry germany;
    germany.countryCode = 49;
    // Toll costs are in hundredths: 1250 appears in the country list as 12.50.
    germany.tollCosts = 1250;
    germany.costsByTollType[1] = 1250;
    germany.distanceByTollType[1] = 300;
    toll.countries = {germany};
    router.countryInfo = &toll;
    const auto listed = [&](bool routeFirst) {
        ComPtr<IRoute> host;
        // The lambda returns a value, and the ASSERT macros return without one, so only EXPECT can
        // be used inside it.
        EXPECT_EQ(lister->CreateNewRoute(host.ReleaseAndGetAddressOf()), S_OK);
        CRoute* object = lister->FindRouteInList(host.Get());
        {
            CSyncLock lock(object->m_Lock);
            lock.Lock(INFINITE);
            object->m_General.AddCountryInfo = true;
            object->m_General.UseTollCostExtension = true;
        }
        {
            CSyncLock lock(object->DataLock());
            lock.Lock(INFINITE);
            AlternativeRouteData& data = object->Alternative(0);
            data.Entries.resize(3);
            const int levels[] = {1, 5, 1};
            for (size_t i = 0; i < 3; ++i) {
                data.Entries[i].m_Importance = levels[i];
                data.Entries[i].m_CountryCode = 49;
                data.Entries[i].m_Distance = i == 1 ? 300 : 0;
                data.Entries[i].m_StreetName = ExtBSTR(u"Mautstraße");
            }
            data.Calculated = true;
            data.SegmentsEvaluated = true;
            auto engine = std::make_shared<ListedEngineRoute>();
            engine->toll.segments.resize(1);
            engine->toll.nodes.resize(2);
            data.EngineRoute = engine;
            CountryEntry entry;
            // The same code as the country the toll object answers with, so that its costs can be
            // matched to this row.
            entry.CountryCode = 49;
            object->CountryInfo(0).Countries = {entry};
        }
        // The two calls of this lambda differ only here: one reads the country list on a route not
        // yet listed, the other after GetRoute has built the list.
        if (routeFirst) {
            VARIANT entries;
            VariantInit(&entries);
            EXPECT_EQ(lister->GetRoute(host.Get(), 0, 3, FALSE, &entries), S_OK);
            VariantClear(&entries);
        }
        VARIANT list;
        VariantInit(&list);
        EXPECT_EQ(GetCountryList(*lister, host.Get(), 0, &list, false), S_OK);
        std::vector<std::u16string> cells;
        FlattenInto(list, cells);
        VariantClear(&list);
        return cells;
    };
    // An alternative that was not calculated still answers "no list".
    {
        ComPtr<IRoute> host;
        ASSERT_EQ(lister->CreateNewRoute(host.ReleaseAndGetAddressOf()), S_OK);
        CRoute* object = lister->FindRouteInList(host.Get());
        {
            CSyncLock lock(object->m_Lock);
            lock.Lock(INFINITE);
            object->m_General.AddCountryInfo = true;
            object->m_General.UseTollCostExtension = true;
        }
        VARIANT list;
        VariantInit(&list);
        // The answer is 1 and the result stays an empty variant, so reading the country list does
        // not try to cost a route that has no calculation.
        EXPECT_EQ(GetCountryList(*lister, host.Get(), 1, &list, false), 1);
        EXPECT_EQ(list.vt, VT_EMPTY);
    }
    const std::vector<std::u16string> first = listed(false);
    const std::vector<std::u16string> afterRoute = listed(true);
    EXPECT_EQ(first, afterRoute);
    // Row 1, column eclStandardTollCosts (9), in the array's memory order (rows first).
    ASSERT_GT(first.size(), 10U);
    // Type 6 is a currency value, and its text drops the last zero of 12.50. The search covers all
    // cells and does not check the position.
    const auto costs = std::find(first.begin(), first.end(), u"6:12.5");
    EXPECT_NE(costs, first.end()) << "the toll costs of 12.50";
}

TEST(SegmentDirection, HeadingsInDegrees) {
    struct Case {
        int x;
        int y;
        int degrees;
    };
    const Case cases[] = {{10, 0, 0},   {0, 10, 90},      {-10, 0, 180}, {0, -10, -90},
                          {10, 10, 45}, {-10, -10, -135}, {10, -1, -6}};
    for (const Case& c : cases) {
        EXPECT_EQ(SegmentDirection(0, 0, c.x, c.y), c.degrees) << c.x << "," << c.y;
    }
}

} // namespace
