// Queries executed through the route lister's own geo connection: the rows of a calculated
// route's list, and the connection that is not open, the route that is not the lister's and the
// alternative out of range.

#include "routing/lister/view/ListerRecordSet.h"
#include "interfaces/kernel/GeoInterfaces.h"
#include "platform/com/OwnedVariant.h"
#include "platform/com/SafeArray.h"
#include "routing/lister/core/ListerRecordsets.h"
#include "testing/ErrorInfoReader.h"
#include "testing/ListerFixture.h"
#include "testing/ScratchFolder.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using listerfakes::Listed;

// Runs query texts against a route lister and checks what comes back, from the recordset's rows
// and states to the error text of a refused query. The connection is the lister's own
// IGeoConnection interface, so lister and connection are one object with one path. A successful
// query needs three steps in order: set the path, calculate a route and fill its list, then
// execute a text naming that route. Rows come back as a two-dimensional array of variants, which
// the tests compare with the data they put into the route.
class ListerRecordSetTest : public listerfakes::ListerTest {
protected:
    // The base set-up runs first because the lister queried here belongs to it. The recordset
    // factory is installed before a test can execute a query.
    void SetUp() override {
        ListerTest::SetUp();
        rtg::InstallListerRecordsets();
        ASSERT_EQ(lister->QueryInterface(IID_IGeoConnection, connection.PutVoid()), S_OK);
    }
    // Undoes SetUp in reverse. The connection holds a reference on the lister, so it goes before
    // the base tears down, and the empty factory keeps the installed one from outliving the test.
    void TearDown() override {
        connection.Reset();
        rtg::SetListerRecordsetFactory({});
        ListerTest::TearDown();
    }

    // Setting the path is what opens the connection; Execute before this call answers E_FAIL.
    void OpenOnFolder() {
        const ExtBSTR path(folder.Path().c_str());
        ASSERT_EQ(lister->put_Path(path.Get()), S_OK);
    }

    // A route calculated on the scripted router, whose main alternative's list holds the
    // stations and the street between them, as building the route list leaves them.
    ComPtr<IRoute> CalculatedRoute() {
        // CalcRouteSimple only starts the calculation. The scripted router gets its answer
        // afterwards, and RunAll carries it through before the alternative is touched.
        ComPtr<IRoute> route = NewRoute();
        EXPECT_EQ(lister->CalcRouteSimple(route.Get()), S_OK);
        router.Answer(Listed(0, 0));
        router.RunAll();
        rtg::CRoute& r = RouteObject(route.Get());
        // One entry per stop, because each list item below carries the index i of the entry it
        // stands for.
        r.Alternative(0).Entries.resize(kStops.size());
        LevelKey key{-1, -1, -1, -1};
        ExtBSTR error;
        for (size_t i = 0; i < kStops.size(); ++i) {
            // The key starts at -1 on all levels and is advanced before each insertion, so each
            // stop is filed under the key that follows its predecessor's.
            rtg::CRoute::AdvanceEntryKey(1, key);
            auto item = std::make_unique<RouteListItem>(ExtBSTR(kStops[i].description), ExtBSTR(),
                                                        ExtBSTR(), kStops[i].km, 0.0,
                                                        static_cast<int32_t>(i));
            EXPECT_EQ(r.InsertEntry(0, key, item, error), S_OK);
        }
        return route;
    }

    // The string belongs to the caller, so it is copied before it is freed; a null string gives an
    // empty name.
    std::u16string NameOf(IRoute* route) {
        BSTR text = nullptr;
        RouteObject(route).GetIdentifingString(&text);
        std::u16string name(text != nullptr ? text : u"");
        SysFreeString(text);
        return name;
    }

    // Releases whatever the caller's pointer still holds before the call, so a null check after a
    // failed query cannot be misled by an earlier recordset.
    HRESULT Execute(const std::u16string& query, ComPtr<IGeoRecordset>& out) {
        const ExtBSTR text(query.c_str());
        return connection->Execute(text.Get(), nullptr, -1, out.ReleaseAndGetAddressOf());
    }

    struct Stop {
        const char16_t* description;
        double km;
    };
    // Serves both as the source of the route's list and as the expected rows, so a stop added here
    // is checked without further changes.
    static constexpr std::array<Stop, 3> kStops{
        {{u"Start", 0.0}, {u"Lindenweg", 1.25}, {u"Destination", 2.5}}};

    ScratchFolder folder{"rl87-query"};
    ComPtr<IGeoConnection> connection;
};

// The alternative is written as one character counted from '0', so only 0 to 9 give a valid digit;
// 5 becomes "5".
std::u16string Query(const std::u16string& route, int alternative) {
    return u"SELECT Km, Description WHERE DETAIL IS 3 AND ROUTE IS \"" + route +
           u"\" AND ALTROUTE IS " + std::u16string(1, char16_t(u'0' + alternative));
}

// The column index comes first, then the row. SafeArrayGetElement hands out a copy, so the caller
// must clear the result; strings would leak otherwise.
VARIANT Element(SAFEARRAY* array, LONG column, LONG row) {
    VARIANT v;
    VariantInit(&v);
    std::array<LONG, 2> at{column, row};
    SafeArrayGetElement(array, at.data(), &v);
    return v;
}

TEST_F(ListerRecordSetTest, AQueryOnTheConnectionGivesTheRowsOfACalculatedRoute) {
    OpenOnFolder();
    ComPtr<IRoute> route = CalculatedRoute();
    const std::u16string name = NameOf(route.Get());
    ASSERT_EQ(name.size(), 36u);

    ComPtr<IGeoRecordset> recordset;
    ASSERT_EQ(Execute(Query(name, 0), recordset), S_OK);
    ASSERT_TRUE(recordset);
    LONG state = -1;
    EXPECT_EQ(recordset->get_State(&state), S_OK);
    EXPECT_EQ(state, geoStateOpen);
    VARIANT none;
    VariantInit(&none);
    listerfakes::Variant rows;
    // A count of -1 asks for all rows. The expected answer is S_FALSE, which is still a success
    // code, so a check for S_OK would fail here.
    EXPECT_EQ(recordset->GetRows(-1, none, none, &rows.v), S_FALSE);
    ASSERT_EQ(rows.v.vt, VT_ARRAY | VT_VARIANT);
    LONG columns = -1;
    LONG count = -1;
    // Upper bounds are indexes, not counts: two columns give 1 and three stops give 2, hence the
    // count + 1 below.
    SafeArrayGetUBound(rows.v.parray, 1, &columns);
    SafeArrayGetUBound(rows.v.parray, 2, &count);
    EXPECT_EQ(columns, 1);
    ASSERT_EQ(count + 1, static_cast<LONG>(kStops.size()));
    for (LONG i = 0; i <= count; ++i) {
        SCOPED_TRACE(i);
        VARIANT km = Element(rows.v.parray, 0, i);
        VARIANT description = Element(rows.v.parray, 1, i);
        EXPECT_EQ(km.vt, VT_R8);
        EXPECT_DOUBLE_EQ(km.dblVal, kStops[static_cast<size_t>(i)].km);
        ASSERT_EQ(description.vt, VT_BSTR);
        EXPECT_EQ(std::u16string(description.bstrVal), kStops[static_cast<size_t>(i)].description);
        VariantClear(&km);
        VariantClear(&description);
    }
    // The recordset keeps its lister: the host's last reference of the lister goes first.
    route.Reset();
    // The connection is another interface of the lister, so resetting the lister pointer alone
    // would leave a reference behind and prove nothing.
    connection.Reset();
    lister.Reset();
    EXPECT_EQ(recordset->MoveFirst(), S_OK);
    // Preset to the opposite of the expected value, so a call that writes nothing is noticed.
    VARIANT_BOOL eof = VARIANT_TRUE;
    EXPECT_EQ(recordset->get_EOF(&eof), S_OK);
    EXPECT_EQ(eof, VARIANT_FALSE);
}

// The columns of a route's rows come from its route-list entries whatever layout the route
// lists its variants in, in kilometres whatever unit it lists in, and a corridor object between
// two entries leaves the first one's difference to the second.
TEST_F(ListerRecordSetTest, RowsCarryTheEntriesColumnsInEveryLayoutAndUnit) {
    OpenOnFolder();
    ComPtr<IRoute> route = NewRoute();
    ASSERT_EQ(lister->CalcRouteSimple(route.Get()), S_OK);
    router.Answer(Listed(0, 0));
    router.RunAll();
    rtg::CRoute& r = RouteObject(route.Get());
    {
        // Station A at km 0, a junction at km 10, a corridor object under it, a road at km 20,
        // station B at km 30.
        std::vector<rtg::RouteListEntry>& entries = r.Alternative(0).Entries;
        entries.resize(4);
        const int importance[] = {1, 12, 12, 1};
        for (size_t i = 0; i < entries.size(); ++i) {
            entries[i].m_Importance = importance[i];
        }
        rtg::RouteListEntry& junction = entries[1];
        junction.m_NodeText = u"Kreuz Ulm";
        // Packs 5 into the upper and 7 into the lower 32 bits, read back as SegmentIdHigh and
        // SegmentIdLow. The value must be 64 bits wide before the shift.
        junction.m_FirstLinkId = (int64_t{5} << 32) | 7;
        junction.m_Distance = 1500;
        junction.m_RealFerry = 0;
        junction.m_AliasUsed = 1;
        junction.m_NodeCountryCode = 49;
        r.Alternative(0).CorridorObjects.resize(1);
        r.Alternative(0).CorridorObjects[0].StayTime = 300;
        CResultListTree& tree = r.Tree(0);
        ExtBSTR error;
        const auto insert = [&](LevelKey key, double km, int32_t index, uint8_t kind) {
            auto item = std::make_unique<RouteListItem>(ExtBSTR(u"item"), ExtBSTR(), ExtBSTR(), km,
                                                        0.0, index, kind);
            EXPECT_EQ(tree.Insert(key, item, error), S_OK);
        };
        insert({0, -1, -1, -1}, 0.0, 0, RouteListItem::kRouteEntry);
        insert({0, 0, 0, -1}, 10.0, 1, RouteListItem::kRouteEntry);
        // The index counts within the item's kind: this 0 means CorridorObjects[0] with its stay
        // time of 300, not entry 0. Its key lies one level below the junction's.
        insert({0, 0, 0, 0}, 15.0, 0, RouteListItem::kCorridorObject);
        insert({0, 0, 1, -1}, 20.0, 2, RouteListItem::kRouteEntry);
        insert({1, -1, -1, -1}, 30.0, 3, RouteListItem::kRouteEntry);
        tree.SetBuilt(true);
    }
    // The order of the selected names fixes the column numbers used in the cells: Km is 0,
    // StayTime is 13.
    const std::u16string query =
        u"SELECT Km, DiffKm, Mi, DiffMi, NodeText, SegmentIdHigh, SegmentIdLow, SegmentLength, "
        u"RealFearry, AliasUsed, SegmentLengthYard, NodeCountryCode, Map, StayTime WHERE "
        u"DETAIL IS 3 AND ROUTE IS \"" +
        NameOf(route.Get()) + u"\" AND ALTROUTE IS 0 AND INSERTCORRIDOROBJECTS IS 1";
    // One expected value. The junction's difference is 20 - 10 = 10 km, not the 5 km to the
    // corridor object, whose own difference is 0; in miles it is 10 * 0.6215 = 6.215. The length
    // 1500 gives 1500 * 1.0936 = 1640.4 yards.
    struct Cell {
        LONG column;
        LONG row;
        const char16_t* text; // null: a number
        double number;
    };
    // Rows: A, the junction, the corridor object, the road, B.
    const Cell cells[] = {
        {0, 1, nullptr, 10.0},  {1, 0, nullptr, 10.0},    {1, 1, nullptr, 10.0},
        {1, 2, nullptr, 0.0},   {1, 3, nullptr, 10.0},    {1, 4, nullptr, 0.0},
        {2, 1, nullptr, 6.215}, {3, 1, nullptr, 6.215},   {4, 1, u"Kreuz Ulm", 0},
        {5, 1, nullptr, 5.0},   {6, 1, nullptr, 7.0},     {7, 1, nullptr, 1500.0},
        {8, 1, nullptr, 0.0},   {9, 1, nullptr, -1.0},    {10, 1, nullptr, 1640.4},
        {11, 1, nullptr, 49.0}, {12, 2, nullptr, -150.0}, {13, 2, nullptr, 300.0},
    };
    struct Layout {
        int32_t listType;
        bool metric;
    };
    // All passes reuse the same tree and expected cells, so a value that follows the layout or
    // unit shows up as a mismatch.
    for (const Layout layout :
         {Layout{1, true}, Layout{1, false}, Layout{2, true}, Layout{3, false}}) {
        SCOPED_TRACE(std::to_string(layout.listType) + (layout.metric ? " km" : " mi"));
        r.SetRouteListType(layout.listType);
        {
            // The lock covers only the write and is released at the end of the block, before the
            // query reads the route.
            CSyncLock lock(r.m_Lock);
            lock.Lock(INFINITE);
            r.m_General.UseMetricSystem = layout.metric;
        }
        ComPtr<IGeoRecordset> recordset;
        ASSERT_EQ(Execute(query, recordset), S_OK);
        VARIANT none;
        VariantInit(&none);
        listerfakes::Variant rows;
        EXPECT_EQ(recordset->GetRows(-1, none, none, &rows.v), S_FALSE);
        LONG count = -1;
        SafeArrayGetUBound(rows.v.parray, 2, &count);
        // Four route entries plus the corridor object, which the query's last condition asks for.
        ASSERT_EQ(count + 1, 5);
        for (const Cell& cell : cells) {
            SCOPED_TRACE(std::to_string(cell.column) + "," + std::to_string(cell.row));
            VARIANT value = Element(rows.v.parray, cell.column, cell.row);
            if (cell.text != nullptr) {
                ASSERT_EQ(value.vt, VT_BSTR);
                EXPECT_EQ(std::u16string(value.bstrVal), cell.text);
            } else {
                VARIANT number;
                VariantInit(&number);
                // Integers, flags and doubles are all compared as doubles. A set flag is
                // VARIANT_TRUE, which converts to -1, hence the -1 expected for AliasUsed although
                // the entry holds 1.
                ASSERT_EQ(VariantChangeType(&number, &value, 0, VT_R8), S_OK);
                EXPECT_NEAR(number.dblVal, cell.number, 1e-9);
            }
            VariantClear(&value);
        }
    }
}

// A host that opens a recordset of the connection asynchronously and polls its state sees it
// open without a call that needs rows, and reads them; closed right after such an open, the
// recordset is closed and at the end of its rows.
TEST_F(ListerRecordSetTest, AnAsynchronousOpenFetchesOnItsWorkerAndCloses) {
    OpenOnFolder();
    ComPtr<IRoute> route = CalculatedRoute();
    const std::u16string query = Query(NameOf(route.Get()), 0);
    ComPtr<IGeoRecordset> recordset;
    ASSERT_EQ(Execute(query, recordset), S_OK);
    OwnedVariant source;
    source.Get().vt = VT_BSTR;
    source.Get().bstrVal = SysAllocString(query.c_str());
    VARIANT none;
    VariantInit(&none);
    ASSERT_EQ(recordset->Open(source.Get(), none, 0, 0, 0x20), S_OK);
    LONG state = 0;
    // Waits at most 200 times 10 ms, about two seconds, so a fetch that never finishes fails the
    // test instead of hanging it.
    for (int i = 0; i < 200 && state != geoStateOpen; ++i) {
        ASSERT_EQ(recordset->get_State(&state), S_OK);
        if (state == geoStateFetching) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    EXPECT_EQ(state, geoStateOpen);
    listerfakes::Variant rows;
    EXPECT_EQ(recordset->GetRows(-1, none, none, &rows.v), S_FALSE);
    LONG count = -1;
    SafeArrayGetUBound(rows.v.parray, 2, &count);
    EXPECT_EQ(count + 1, static_cast<LONG>(kStops.size()));

    // Closed without polling, so Close may arrive while the worker is still fetching.
    ASSERT_EQ(recordset->Open(source.Get(), none, 0, 0, 0x20), S_OK);
    EXPECT_EQ(recordset->Close(), S_OK);
    ASSERT_EQ(recordset->get_State(&state), S_OK);
    EXPECT_EQ(state, geoStateClosed);
    VARIANT_BOOL eof = VARIANT_FALSE;
    EXPECT_EQ(recordset->get_EOF(&eof), S_OK);
    EXPECT_EQ(eof, VARIANT_TRUE);
    // Asked again after get_EOF, because neither that call nor a late worker may bring the closed
    // recordset back to open.
    ASSERT_EQ(recordset->get_State(&state), S_OK);
    EXPECT_EQ(state, geoStateClosed);
}

TEST_F(ListerRecordSetTest, QueriesThatCannotBeAnsweredGiveNoRecordset) {
    ComPtr<IGeoRecordset> recordset;
    // Must run before OpenOnFolder, as the path cannot be unset here.
    EXPECT_EQ(Execute(Query(u"R1", 0), recordset), E_FAIL) << "before put_Path";
    EXPECT_FALSE(recordset);
    EXPECT_EQ(fixtures::TakeThreadError().description,
              u"IGeoConnection::Execute: The connection is not open");

    OpenOnFolder();
    ComPtr<IRoute> route = CalculatedRoute();
    std::u16string lower = NameOf(route.Get());
    // Only A to F are lowered, so "3B" becomes "3b"; digits and other characters stay.
    for (char16_t& c : lower) {
        c = static_cast<char16_t>(c >= u'A' && c <= u'F' ? c - u'A' + u'a' : c);
    }
    struct Case {
        const char* what;
        std::u16string query;
    };
    // The second case names a real route, so only the alternative can cause the refusal.
    const std::vector<Case> cases{
        {"a name no route of the lister has", Query(u"R1", 0)},
        {"alternative 5", Query(NameOf(route.Get()), 5)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Execute(c.query, recordset), E_FAIL);
        EXPECT_FALSE(recordset);
        EXPECT_EQ(fixtures::TakeThreadError().description, u"condition expected");
    }
    // The scanner upper-cases the whole text, so the route's name in lower case finds it.
    EXPECT_EQ(Execute(Query(lower, 0), recordset), S_OK);
    EXPECT_TRUE(recordset);
}

} // namespace
