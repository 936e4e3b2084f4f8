// Route-list editing: a stay or time edit moves the records, durations and the route's
// DateTime; a negative stay changes nothing; the list is built again with the new stay;
// deleting only from the description; a cleared list is built again with its countries; an edit
// raises OnCalculated; the edits through the lister's interface.

#include "routing/lister/itinerary/RouteListEditing.h"

#include "common/variant/VariantArray.h"
#include "interfaces/routing/RouteListFields.h"
#include "routing/base/RouteListEntry.h"
#include "routing/lister/core/RouteLister.h"
#include "routing/lister/itinerary/ItinerarySteps.h"
#include "routing/lister/itinerary/RouteListBuilding.h"
#include "routing/lister/results/Route.h"
#include "testing/ErrorInfoReader.h"
#include "testing/ListerFixture.h"
#include "testing/ScratchFolder.h"
#include "testing/doubles/ScriptedRouter.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace rtg;

// An entry variant of (field, value) rows.
class EntryVariant {
public:
    EntryVariant(std::initializer_list<std::pair<int32_t, VARIANT>> rows) {
        VariantInit(&m_value);
        VariantArray cells(m_value, static_cast<int32_t>(rows.size()), 0, 2, 0);
        int32_t r = 0;
        for (const auto& [field, value] : rows) {
            VARIANT key;
            VariantInit(&key);
            key.vt = VT_I4;
            key.lVal = field;
            cells.SetAt(key, r, 0);
            cells.SetAt(value, r, 1);
            ++r;
        }
    }
    ~EntryVariant() { VariantClear(&m_value); }
    EntryVariant(const EntryVariant&) = delete;
    EntryVariant& operator=(const EntryVariant&) = delete;
    const VARIANT& Get() const { return m_value; }

private:
    VARIANT m_value;
};

VARIANT Long(int32_t value) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = value;
    return v;
}

VARIANT Date(double value) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_DATE;
    v.date = value;
    return v;
}

constexpr double kStart = 45000.5;

class RouteListEditingTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetRouterPortProvider([this] { return &router; });
        InstallItinerarySteps();
        lister = ComPtr<CRouteLister>(new CRouteLister());
        ASSERT_EQ(lister->FinalConstruct(), S_OK);
        ASSERT_EQ(lister->put_Path(ExtBSTR(folder.Path().c_str()).Get()), S_OK);
        NewRoute();
    }
    void NewRoute() {
        ASSERT_EQ(lister->CreateNewRoute(host.ReleaseAndGetAddressOf()), S_OK);
        route = lister->FindRouteInList(host.Get());
        ASSERT_NE(route, nullptr);
        // Station, two roads of 600 s, station: 1200 s in all.
        AlternativeRouteData& data = route->Alternative(0);
        const int levels[] = {1, 5, 5, 1};
        data.Entries.resize(4);
        for (size_t i = 0; i < 4; ++i) {
            RouteListEntry& r = data.Entries[i];
            r.m_Importance = levels[i];
            r.m_Distance = i == 0 || i == 3 ? 0 : 1000;
            r.m_Time = i == 0 || i == 3 ? 0 : 600;
            r.m_X = static_cast<int32_t>(i) * 1000;
        }
        data.Calculated = true;
        data.TotalDuration = 12000;
        data.DynamicDurations = {12000, 13000};
    }
    void TearDown() override {
        route = nullptr;
        host.Reset();
        lister.Reset();
        SetRouterPortProvider({});
        SetRouteListSteps(nullptr);
    }
    void SetDateTime(double date, bool isStart) {
        CSyncLock lock(route->m_Lock);
        lock.Lock(INFINITE);
        route->m_General.StartDateTime = date;
        route->m_General.IsTimeStartTime = isStart;
    }
    double DateTime() {
        CSyncLock lock(route->m_Lock);
        lock.Lock(INFINITE);
        return route->m_General.StartDateTime;
    }
    // Builds the list, then applies entry to an item of record 1.
    HRESULT Fill(const EntryVariant& entry) {
        CSyncLock data(route->DataLock());
        data.Lock(INFINITE);
        EXPECT_EQ(BuildRouteList(*lister, *route, 0, false), 0);
        item = RouteListItem(ExtBSTR(), ExtBSTR(), ExtBSTR(), 1.0, 0.0, 1);
        return FillRlEntryFromVariant(*lister, *route, item, entry.Get(), 0);
    }

    listerfakes::ScriptedRouter router{false};
    ScratchFolder folder{"route-list-editing"};
    ComPtr<CRouteLister> lister;
    ComPtr<IRoute> host;
    CRoute* route = nullptr;
    RouteListItem item;
};

TEST_F(RouteListEditingTest, StayEditMovesLaterRecordsAndDurations) {
    for (const bool departure : {true, false}) {
        SCOPED_TRACE(departure ? "departure" : "arrival");
        NewRoute();
        SetDateTime(kStart, departure);
        ASSERT_EQ(Fill(EntryVariant{{16, Long(1800)}}), S_OK);
        const AlternativeRouteData& data = route->Alternative(0);
        EXPECT_EQ(data.Entries[1].m_StayTime, 1800);
        EXPECT_EQ(data.Entries[2].m_Value2, 600 + 1800);
        EXPECT_EQ(data.Entries[3].m_Value2, 1200 + 1800);
        EXPECT_EQ(data.TotalDuration, 12000 + 18000);
        EXPECT_EQ(data.DynamicDurations, (std::vector<int32_t>{30000, 31000}));
        EXPECT_NEAR(DateTime(), departure ? kStart : kStart - 1800 / 86400.0, 1e-9);
        EXPECT_FALSE(route->Tree(0).Built());
    }
}

TEST_F(RouteListEditingTest, StayEditRaisesOnCalculatedWithTheNewDuration) {
    const ComPtr<listerfakes::EventSink> sink = MakeComObject<listerfakes::EventSink>();
    listerfakes::Connect(*lister, IID_IRouteListerEvents11,
                         static_cast<IRouteListerEvents11*>(sink.Get()));
    SetDateTime(kStart, true);
    route->Alternative(0).TotalDistance = 2000;
    EXPECT_EQ(Fill(EntryVariant{{16, Long(-1)}}), E_INVALIDARG);
    EXPECT_TRUE(sink->record.Lines().empty());
    ASSERT_EQ(Fill(EntryVariant{{16, Long(1800)}}), S_OK);
    // 1200 s of driving and the new stay of 1800 s.
    EXPECT_EQ(sink->record.Lines(), std::vector<std::string>{"OnCalculated(route,0,2000,3000)"});
}

TEST_F(RouteListEditingTest, TimeEditMovesTheRoutesDateTime) {
    SetDateTime(kStart, true);
    // Record 1 starts with the route.
    ASSERT_EQ(Fill(EntryVariant{{11, Date(kStart + 1.0 / 24)}}), S_OK);
    EXPECT_NEAR(DateTime(), kStart + 1.0 / 24, 1e-9);
}

// A time or stay row whose value is no date or number (a text) is skipped: it neither moves
// the route to day 0 nor takes the stay away.
TEST_F(RouteListEditingTest, UnreadableValuesChangeNothing) {
    SetDateTime(kStart, true);
    ASSERT_EQ(Fill(EntryVariant{{16, Long(1800)}}), S_OK);
    VARIANT text;
    VariantInit(&text);
    text.vt = VT_BSTR;
    text.bstrVal = SysAllocString(u"soon");
    const EntryVariant unreadable{{11, text}, {16, text}};
    VariantClear(&text);
    ASSERT_EQ(Fill(unreadable), S_OK);
    EXPECT_EQ(DateTime(), kStart);
    EXPECT_EQ(route->Alternative(0).Entries[1].m_StayTime, 1800);
    EXPECT_EQ(route->Alternative(0).TotalDuration, 12000 + 18000);
}

// A stay below 0, or one the route's durations cannot hold (tenths of a second in 32 bits),
// is refused, and the rows before it are not applied either.
TEST_F(RouteListEditingTest, RefusedStayChangesNothing) {
    SetDateTime(kStart, true);
    for (const int32_t stay : {-1, std::numeric_limits<int32_t>::max(), 214748364 - 1200}) {
        EXPECT_EQ(Fill(EntryVariant{{11, Date(kStart + 1.0)}, {8, Long(3)}, {16, Long(stay)}}),
                  E_INVALIDARG)
            << stay;
        EXPECT_EQ(DateTime(), kStart);
        EXPECT_NE(route->Alternative(0).Entries[1].m_Map, 3);
        EXPECT_EQ(route->Alternative(0).Entries[1].m_StayTime, 0);
        EXPECT_EQ(route->Alternative(0).TotalDuration, 12000);
        EXPECT_EQ(route->Alternative(0).Entries[2].m_Value2, 600);
        EXPECT_TRUE(route->Tree(0).Built());
    }
}

// A stay edit of a record with a break text writes the stay into it; an entry of a corridor
// object takes the comment as its text and the stay. Rows are read from the array's own lower
// bounds.
TEST_F(RouteListEditingTest, StayRewritesTheBreakTextAndCorridorObjectsTakeTextAndStay) {
    SetDateTime(kStart, true);
    route->Alternative(0).Entries[1].m_BreakDescription = ExtBSTR(u"WP=0,SP=0,IP=0");
    VARIANT shifted;
    VariantInit(&shifted);
    {
        // Rows from 3, columns from 1.
        VariantArray cells(shifted, 2, 3, 2, 1);
        const std::pair<int32_t, int32_t> rows[] = {{16, 1800}, {8, 77}};
        for (int32_t r = 0; r < 2; ++r) {
            VARIANT key = Long(rows[r].first);
            VARIANT value = Long(rows[r].second);
            cells.SetAt(key, 3 + r, 1);
            cells.SetAt(value, 3 + r, 2);
        }
    }
    {
        CSyncLock data(route->DataLock());
        data.Lock(INFINITE);
        ASSERT_EQ(BuildRouteList(*lister, *route, 0, false), 0);
        item = RouteListItem(ExtBSTR(), ExtBSTR(), ExtBSTR(), 1.0, 0.0, 1);
        ASSERT_EQ(FillRlEntryFromVariant(*lister, *route, item, shifted, 0), S_OK);
    }
    VariantClear(&shifted);
    const RouteListEntry& record = route->Alternative(0).Entries[1];
    EXPECT_EQ(record.m_StayTime, 1800);
    EXPECT_EQ(record.m_Map, 77);
    EXPECT_EQ(std::u16string(record.m_BreakDescription.Get()),
              u"WP=0,SP=1800,IP=0,BPAS=0,BASS=0,BOR=0,RPAS=0,RASS=0,ROR=0");

    route->Alternative(0).CorridorObjects.resize(1);
    VARIANT text;
    VariantInit(&text);
    text.vt = VT_BSTR;
    text.bstrVal = SysAllocString(u"Fuel");
    const EntryVariant fuel{{1, text}, {16, Long(300)}};
    VariantClear(&text);
    CSyncLock data(route->DataLock());
    data.Lock(INFINITE);
    RouteListItem object(ExtBSTR(), ExtBSTR(), ExtBSTR(), 1.0, 0.0, 0,
                         RouteListItem::kCorridorObject);
    ASSERT_EQ(FillRlEntryFromVariant(*lister, *route, object, fuel.Get(), 0), S_OK);
    EXPECT_EQ(std::u16string(route->Alternative(0).CorridorObjects[0].Text.Get()), u"Fuel");
    EXPECT_EQ(route->Alternative(0).CorridorObjects[0].StayTime, 300);
    // The route's records are not touched by an object's stay.
    EXPECT_EQ(route->Alternative(0).TotalDuration, 12000 + 18000);
}

TEST_F(RouteListEditingTest, NextListShowsTheNewStay) {
    SetDateTime(kStart, true);
    ASSERT_EQ(Fill(EntryVariant{{16, Long(1800)}}), S_OK);
    VARIANT list;
    VariantInit(&list);
    ASSERT_EQ(lister->GetRoute(host.Get(), 0, 3, VARIANT_FALSE, &list), S_OK);
    EXPECT_TRUE(route->Tree(0).Built());
    // The destination is timed 1800 s later than before.
    TreeElement* element = nullptr;
    ExtBSTR error;
    ASSERT_TRUE(route->Tree(0).FindTreeElement({1, -1, -1, -1}, element, error));
    EXPECT_NEAR(element->Item->Time, kStart + (1200 + 1800) / 86400.0, 1e-9);
    VariantClear(&list);
}

// A host asks for an entry by its station number and gets back the EntryID it names the
// entry by afterwards (the id is [in, out]), and asking by that id finds the entry again.
TEST_F(RouteListEditingTest, EntryAskedByStationNumberAnswersItsEntryId) {
    LONG index = 2;
    LONG level = 1;
    LONG expandable = -1;
    BSTR id = SysAllocString(u"");
    VARIANT byNumber;
    VariantInit(&byNumber);
    ASSERT_EQ(lister->GetEntry(host.Get(), 0, &index, &level, &id, &expandable, 1, &byNumber),
              S_OK);
    ASSERT_NE(id, nullptr);
    EXPECT_EQ(std::u16string(id), u"2;0;0;0");
    index = 0;
    VARIANT byId;
    VariantInit(&byId);
    ASSERT_EQ(lister->GetEntry(host.Get(), 0, &index, &level, &id, &expandable, 1, &byId), S_OK);
    EXPECT_EQ(std::u16string(id), u"2;0;0;0");
    VariantClear(&byNumber);
    VariantClear(&byId);
    SysFreeString(id);
}

TEST_F(RouteListEditingTest, DeleteOnlyFromTheDescription) {
    fixtures::TakeThreadError();
    EXPECT_EQ(DeleteEntry(*lister, host.Get(), 0, ExtBSTR(u"1;0;0;0"), false, false), E_NOTIMPL);
    EXPECT_EQ(fixtures::TakeThreadError().description,
              u"ROUTELISTER.DeleteEntry: Entry can only be deleted from description (HRESULT: "
              u"-2147467263)");
}

TEST_F(RouteListEditingTest, ClearedListIsBuiltAgainWithItsCountries) {
    EXPECT_EQ(ClearRouteList(*lister, host.Get(), false, 7), E_INVALIDARG);
    EXPECT_EQ(fixtures::TakeThreadError().description,
              u"ROUTELISTER.ClearRouteList: CROUTELISTER: Value of alternative is invalid. "
              u"(HRESULT: -2147024809)");
    {
        CSyncLock lock(route->m_Lock);
        lock.Lock(INFINITE);
        route->m_General.AddCountryInfo = true;
        route->Alternative(0).Entries[1].m_CountryCode = 40;
    }
    ASSERT_EQ(BuildRouteList(*lister, *route, 0, false), 0);
    ASSERT_EQ(route->CountryInfo(0).Countries.size(), 1U);
    route->CountryInfo(0).Valid = true;
    route->CountryInfo(0).Countries[0].CountryResult.tollCosts = 1250;
    ASSERT_EQ(ClearRouteList(*lister, host.Get(), false, 0), S_OK);
    EXPECT_FALSE(route->Tree(0).Built());
    // The countries stay for the list built again; their toll results are worked out anew.
    EXPECT_FALSE(route->CountryInfo(0).Valid);
    ASSERT_EQ(route->CountryInfo(0).Countries.size(), 1U);
    EXPECT_EQ(route->CountryInfo(0).Countries[0].CountryResult.tollCosts, 0);
    ASSERT_EQ(BuildRouteList(*lister, *route, 0, false), 0);
    EXPECT_TRUE(route->Tree(0).Built());
    ASSERT_EQ(route->CountryInfo(0).Countries.size(), 1U);
    EXPECT_EQ(route->CountryInfo(0).Countries[0].CountryCode, 40);
}

TEST_F(RouteListEditingTest, EditsThroughTheListersInterface) {
    SetDateTime(kStart, true);
    const auto list = [&] {
        VARIANT rows;
        VariantInit(&rows);
        EXPECT_EQ(lister->GetRoute(host.Get(), 0, 3, VARIANT_FALSE, &rows), S_OK);
        VariantClear(&rows);
    };
    list();
    // Record 1 is the first road under the start station.
    const ExtBSTR road(u"1;1");
    const EntryVariant refused{{16, Long(-1)}};
    fixtures::TakeThreadError();
    EXPECT_EQ(lister->EditEntry(host.Get(), 7, road.Get(), refused.Get(), FALSE), E_INVALIDARG);
    // An edit reports its failures for IRouteLister2.
    const fixtures::ThreadError wrongAlternative = fixtures::TakeThreadError();
    EXPECT_TRUE(wrongAlternative.present);
    EXPECT_TRUE(wrongAlternative.iid == IID_IRouteLister2);
    EXPECT_EQ(lister->EditEntry(host.Get(), 0, road.Get(), refused.Get(), FALSE), E_INVALIDARG);
    EXPECT_TRUE(route->Tree(0).Built());
    const EntryVariant stay{{16, Long(1800)}};
    EXPECT_EQ(lister->EditEntry(host.Get(), 0, road.Get(), stay.Get(), FALSE), S_OK);
    EXPECT_EQ(route->Alternative(0).Entries[1].m_StayTime, 1800);
    EXPECT_FALSE(route->Tree(0).Built());
    // The list is gone until it is built again, so the entry is not found meanwhile; the host
    // is told so for IRoute, from this program, as every reported failure is.
    fixtures::TakeThreadError();
    EXPECT_EQ(lister->EditEntry(host.Get(), 0, road.Get(), stay.Get(), FALSE), S_FALSE);
    const fixtures::ThreadError notFound = fixtures::TakeThreadError();
    EXPECT_TRUE(notFound.iid == IID_IRoute);
    EXPECT_EQ(notFound.description,
              u"IRouteLister.SetEntry: EntryID has not a correspondant entry");
    EXPECT_EQ(notFound.source, u"routinglisteritinerary_tests");

    list();
    EXPECT_EQ(lister->DeleteEntry(host.Get(), 0, road.Get(), FALSE, FALSE), E_NOTIMPL);
    const ExtBSTR start(u"1");
    const ExtBSTR destination(u"2");
    EXPECT_EQ(lister->DeleteEntries(host.Get(), 0, start.Get(), destination.Get(), FALSE),
              E_NOTIMPL);
    ASSERT_EQ(lister->DeleteEntries(host.Get(), 0, start.Get(), destination.Get(), TRUE), S_OK);
    TreeElement* element = nullptr;
    ExtBSTR error;
    ASSERT_TRUE(route->Tree(0).FindTreeElement({0, 0, -1, -1}, element, error));
    EXPECT_FALSE(element->Item);
    ASSERT_TRUE(route->Tree(0).FindTreeElement({1, -1, -1, -1}, element, error));
    EXPECT_TRUE(element->Item);

    EXPECT_EQ(lister->ClearRouteList(host.Get(), FALSE, 7), E_INVALIDARG);
    EXPECT_TRUE(route->Tree(0).Built());
    EXPECT_EQ(lister->ClearRouteList(host.Get(), TRUE, 0), S_OK);
    EXPECT_FALSE(route->Tree(0).Built());
    ComPtr<CRouteLister> other(new CRouteLister());
    ASSERT_EQ(other->FinalConstruct(), S_OK);
    EXPECT_EQ(other->ClearRouteList(host.Get(), TRUE, 0), S_FALSE);
}

// While the lister works on a calculation, of this route or another, an edit is refused with
// "RouteLister is busy!" and changes nothing.
TEST_F(RouteListEditingTest, AnEditWaitsForTheListersCalculation) {
    SetDateTime(kStart, true);
    VARIANT rows;
    VariantInit(&rows);
    ASSERT_EQ(lister->GetRoute(host.Get(), 0, 3, VARIANT_FALSE, &rows), S_OK);
    VariantClear(&rows);
    ComPtr<IRoute> other;
    ASSERT_EQ(lister->CreateNewRoute(other.ReleaseAndGetAddressOf()), S_OK);
    listerfakes::Variant stations;
    listerfakes::StationList(stations.v, 2);
    ASSERT_EQ(lister->put_RouteStations(other.Get(), stations.v), S_OK);
    ASSERT_EQ(lister->CalcRouteSimple(other.Get()), S_OK); // no answer: the lister stays busy
    const ExtBSTR road(u"1;1");
    const EntryVariant stay{{16, Long(1800)}};
    fixtures::TakeThreadError();
    EXPECT_EQ(lister->EditEntry(host.Get(), 0, road.Get(), stay.Get(), FALSE), -2001);
    const fixtures::ThreadError busy = fixtures::TakeThreadError();
    EXPECT_NE(busy.description.find(u"RouteLister is busy!"), std::u16string::npos);
    EXPECT_EQ(route->Alternative(0).Entries[1].m_StayTime, 0);
    EXPECT_TRUE(route->Tree(0).Built());
    router.Drain();
}

// The host adds an entry of its own next to a listed one: it joins the built list with its
// road text (nothing of the route changes), and the list is not thrown away by the addition.
// A wrong alternative or mode, a negative stay and a foreign route add nothing.
TEST_F(RouteListEditingTest, AddedEntryJoinsTheListedList) {
    SetDateTime(kStart, true);
    VARIANT rows;
    VariantInit(&rows);
    ASSERT_EQ(lister->GetRoute(host.Get(), 0, 3, VARIANT_FALSE, &rows), S_OK);
    VariantClear(&rows);
    const ExtBSTR road(u"1;2");
    VARIANT text;
    VariantInit(&text);
    text.vt = VT_BSTR;
    text.bstrVal = SysAllocString(u"Rest area");
    const EntryVariant added{{9, text}, {16, Long(900)}};
    VariantClear(&text);
    const EntryVariant refused{{9, Long(1)}, {16, Long(-1)}};

    struct Refusal {
        INT alternative;
        INT mode;
        const EntryVariant* entry;
        HRESULT result;
        std::u16string message;
    };
    const Refusal refusals[] = {
        {5, 0, &added, E_INVALIDARG,
         u"ROUTELISTER.AddEntry: CROUTELISTER: Value of AltRoute  is invalid. (HRESULT: "
         u"-2147024809)"},
        {0, 4, &added, E_INVALIDARG,
         u"ROUTELISTER.AddEntry: CROUTELISTER: Value of Mode is invalid. (HRESULT: "
         u"-2147024809)"},
        {0, 0, &refused, E_INVALIDARG, u""},
    };
    for (const Refusal& refusal : refusals) {
        fixtures::TakeThreadError();
        EXPECT_EQ(lister->AddEntry(host.Get(), refusal.alternative, refusal.mode, road.Get(),
                                   refusal.entry->Get()),
                  refusal.result)
            << refusal.alternative << "/" << refusal.mode;
        if (!refusal.message.empty()) {
            EXPECT_EQ(fixtures::TakeThreadError().description, refusal.message);
        }
    }
    ComPtr<CRouteLister> other(new CRouteLister());
    ASSERT_EQ(other->FinalConstruct(), S_OK);
    EXPECT_EQ(other->AddEntry(host.Get(), 0, 0, road.Get(), added.Get()), S_FALSE);
    EXPECT_EQ(route->Tree(0).Counter(1), 2);

    ASSERT_EQ(lister->AddEntry(host.Get(), 0, 0, road.Get(), added.Get()), S_OK);
    EXPECT_TRUE(route->Tree(0).Built());
    EXPECT_EQ(route->Tree(0).Counter(1), 3);
    TreeElement* element = nullptr;
    ExtBSTR error;
    ASSERT_TRUE(route->Tree(0).FindTreeElement({0, 2, -1, -1}, element, error));
    ASSERT_TRUE(element->Item);
    EXPECT_EQ(std::u16string(element->Item->Route.Get()), u"Rest area");
    // The added entry stands for no record: the route's records and durations stay.
    EXPECT_EQ(route->Alternative(0).TotalDuration, 12000);
    EXPECT_EQ(DateTime(), kStart);
    // The host's itinerary shows it behind the second road.
    ASSERT_EQ(lister->GetRoute(host.Get(), 0, 3, VARIANT_FALSE, &rows), S_OK);
    std::vector<std::u16string> roads;
    {
        VariantArray list(rows);
        for (int32_t i = list.RowLowerBound(); i < list.RowLowerBound() + list.Rows(); ++i) {
            VARIANT listed = list.GetAt(i);
            VariantArray fields(listed);
            for (int32_t r = fields.RowLowerBound(); r < fields.RowLowerBound() + fields.Rows();
                 ++r) {
                const VARIANT id = fields.GetAt(r, fields.ColumnLowerBound());
                const VARIANT value = fields.GetAt(r, fields.ColumnLowerBound() + 1);
                if (id.vt == VT_I4 && id.lVal == erRoute && value.vt == VT_BSTR) {
                    roads.emplace_back(value.bstrVal != nullptr ? value.bstrVal : u"");
                }
            }
        }
    }
    VariantClear(&rows);
    ASSERT_EQ(roads.size(), 5U);
    EXPECT_EQ(roads[3], u"Rest area");
}

// The host deletes the first road, then the range after it up to the destination: the start
// station before the range stays in the itinerary.
TEST_F(RouteListEditingTest, ARangeAfterADeletedEntryKeepsTheStationBeforeIt) {
    const auto entryIds = [&] {
        VARIANT rows;
        VariantInit(&rows);
        EXPECT_EQ(lister->GetRoute(host.Get(), 0, 3, VARIANT_FALSE, &rows), S_OK);
        std::u16string ids;
        {
            VariantArray list(rows);
            for (int32_t i = list.RowLowerBound(); i < list.RowLowerBound() + list.Rows(); ++i) {
                VARIANT entry = list.GetAt(i);
                VariantArray fields(entry);
                for (int32_t r = fields.RowLowerBound(); r < fields.RowLowerBound() + fields.Rows();
                     ++r) {
                    const VARIANT id = fields.GetAt(r, fields.ColumnLowerBound());
                    const VARIANT value = fields.GetAt(r, fields.ColumnLowerBound() + 1);
                    if (id.vt == VT_I4 && id.lVal == erEntryId && value.vt == VT_BSTR) {
                        ids += std::u16string(value.bstrVal) + u" ";
                    }
                }
            }
        }
        VariantClear(&rows);
        return ids;
    };
    EXPECT_EQ(entryIds(), u"1;0;0;0 1;1;0;0 1;2;0;0 2;0;0;0 ");
    const ExtBSTR road(u"1;1");
    const ExtBSTR destination(u"2");
    ASSERT_EQ(lister->DeleteEntry(host.Get(), 0, road.Get(), FALSE, TRUE), S_OK);
    ASSERT_EQ(lister->DeleteEntries(host.Get(), 0, road.Get(), destination.Get(), TRUE), S_OK);
    EXPECT_EQ(entryIds(), u"1;0;0;0 2;0;0;0 ");
}

// A list that fails part way (an entry behind the first road that stands for a record past the
// route's records) hands the host nothing: its value stays empty and the entries made before the
// failure are freed (LeakSanitizer holds the latter).
TEST_F(RouteListEditingTest, FailedListLeavesTheHostsValueEmpty) {
    VARIANT rows;
    VariantInit(&rows);
    ASSERT_EQ(lister->GetRoute(host.Get(), 0, 3, VARIANT_FALSE, &rows), S_OK);
    VariantClear(&rows);
    auto beyond = std::make_unique<RouteListItem>(ExtBSTR(u"beyond"), ExtBSTR(), ExtBSTR(u"1;9"),
                                                  1.0, kStart, 1000);
    LevelKey key{0, 1, -1, -1};
    ExtBSTR error;
    ASSERT_EQ(route->Tree(0).AddEntry(key, 0, beyond, error), S_OK);
    rows.vt = VT_I4;
    rows.lVal = 5;
    EXPECT_TRUE(FAILED(lister->GetRoute(host.Get(), 0, 3, VARIANT_FALSE, &rows)));
    EXPECT_EQ(rows.vt, VT_EMPTY);
}

} // namespace
