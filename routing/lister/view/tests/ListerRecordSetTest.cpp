// Queries executed through the route lister's own geo connection: the rows of a calculated
// route's list, and the connection that is not open, the route that is not the lister's and the
// alternative out of range.

#include "routing/lister/view/ListerRecordSet.h"
#include "interfaces/kernel/GeoInterfaces.h"
#include "platform/com/SafeArray.h"
#include "routing/lister/core/ListerRecordsets.h"
#include "testing/ErrorInfoReader.h"
#include "testing/ListerFixture.h"
#include "testing/ScratchFolder.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace {

using listerfakes::Listed;

class ListerRecordSetTest : public listerfakes::ListerTest {
protected:
    void SetUp() override {
        ListerTest::SetUp();
        rtg::InstallListerRecordsets();
        ASSERT_EQ(lister->QueryInterface(IID_IGeoConnection, connection.PutVoid()), S_OK);
    }
    void TearDown() override {
        connection.Reset();
        rtg::SetListerRecordsetFactory({});
        ListerTest::TearDown();
    }

    void OpenOnFolder() {
        const ExtBSTR path(folder.Path().c_str());
        ASSERT_EQ(lister->put_Path(path.Get()), S_OK);
    }

    // A route calculated on the scripted router, whose main alternative's list holds the
    // stations and the street between them, as building the route list leaves them.
    ComPtr<IRoute> CalculatedRoute() {
        ComPtr<IRoute> route = NewRoute();
        EXPECT_EQ(lister->CalcRouteSimple(route.Get()), S_OK);
        router.Answer(Listed(0, 0));
        router.RunAll();
        rtg::CRoute& r = RouteObject(route.Get());
        r.Alternative(0).Entries.resize(kStops.size());
        LevelKey key{-1, -1, -1, -1};
        ExtBSTR error;
        for (size_t i = 0; i < kStops.size(); ++i) {
            rtg::CRoute::AdvanceEntryKey(1, key);
            auto item = std::make_unique<RouteListItem>(ExtBSTR(kStops[i].description), ExtBSTR(),
                                                        ExtBSTR(), kStops[i].km, 0.0,
                                                        static_cast<int32_t>(i));
            EXPECT_EQ(r.InsertEntry(0, key, item, error), S_OK);
        }
        return route;
    }

    std::u16string NameOf(IRoute* route) {
        BSTR text = nullptr;
        RouteObject(route).GetIdentifingString(&text);
        std::u16string name(text != nullptr ? text : u"");
        SysFreeString(text);
        return name;
    }

    HRESULT Execute(const std::u16string& query, ComPtr<IGeoRecordset>& out) {
        const ExtBSTR text(query.c_str());
        return connection->Execute(text.Get(), nullptr, -1, out.ReleaseAndGetAddressOf());
    }

    struct Stop {
        const char16_t* description;
        double km;
    };
    static constexpr std::array<Stop, 3> kStops{
        {{u"Start", 0.0}, {u"Lindenweg", 1.25}, {u"Destination", 2.5}}};

    ScratchFolder folder{"rl87-query"};
    ComPtr<IGeoConnection> connection;
};

std::u16string Query(const std::u16string& route, int alternative) {
    return u"SELECT Km, Description WHERE DETAIL IS 3 AND ROUTE IS \"" + route +
           u"\" AND ALTROUTE IS " + std::u16string(1, char16_t(u'0' + alternative));
}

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
    EXPECT_EQ(recordset->GetRows(-1, none, none, &rows.v), S_FALSE);
    ASSERT_EQ(rows.v.vt, VT_ARRAY | VT_VARIANT);
    LONG columns = -1;
    LONG count = -1;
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
    connection.Reset();
    lister.Reset();
    EXPECT_EQ(recordset->MoveFirst(), S_OK);
    VARIANT_BOOL eof = VARIANT_TRUE;
    EXPECT_EQ(recordset->get_EOF(&eof), S_OK);
    EXPECT_EQ(eof, VARIANT_FALSE);
}

TEST_F(ListerRecordSetTest, QueriesThatCannotBeAnsweredGiveNoRecordset) {
    ComPtr<IGeoRecordset> recordset;
    EXPECT_EQ(Execute(Query(u"R1", 0), recordset), E_FAIL) << "before put_Path";
    EXPECT_FALSE(recordset);
    EXPECT_EQ(fixtures::TakeThreadError().description,
              u"IGeoConnection::Execute: The connection is not open");

    OpenOnFolder();
    ComPtr<IRoute> route = CalculatedRoute();
    std::u16string lower = NameOf(route.Get());
    for (char16_t& c : lower) {
        c = static_cast<char16_t>(c >= u'A' && c <= u'F' ? c - u'A' + u'a' : c);
    }
    struct Case {
        const char* what;
        std::u16string query;
    };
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
