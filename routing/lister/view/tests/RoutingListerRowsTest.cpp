// The routing recordset's rows from a route lister: a route predicate's name, upper-cased by
// the scanner, takes the route of exactly that name first, else the first whose upper-cased
// name matches, so routes with lower-case letters in their names are found.

#include "routing/lister/view/RoutingRecordSet.h"
#include "testing/ListerFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr size_t kXColumn = 50;

class ListerRowsTest : public listerfakes::ListerTest {
protected:
    // A route of the lister whose single listed entry lies at x.
    ComPtr<IRoute> RouteAt(int32_t x) {
        ComPtr<IRoute> route = NewRoute();
        rtg::CRoute& object = RouteObject(route.Get());
        rtg::RouteListEntry entry;
        entry.m_X = x;
        entry.m_Importance = 12;
        object.Alternative(0).Entries = {entry};
        object.SetCalculated(0, true);
        return route;
    }
    // The x of the first row the provider gives for the name, or -1 when it gives none.
    static LONG FirstX(rtg::ListerRowProvider& provider, const char16_t* name) {
        rtg::RouteRowRequest request;
        request.Level = 4; // the entries as they stand
        request.Route = name;
        std::vector<rtg::RouteRow> rows;
        if (!provider.Rows(request, rows) || rows.empty() ||
            rows.front().Columns.size() <= kXColumn) {
            return -1;
        }
        VARIANT x;
        VariantInit(&x);
        if (FAILED(VariantChangeType(&x, &rows.front().Columns[kXColumn].Get(), 0, VT_I4))) {
            return -1;
        }
        return x.lVal;
    }
};

TEST_F(ListerRowsTest, TheExactNameComesFirstThenTheNameInAnyCase) {
    ComPtr<IRoute> mixed = RouteAt(100);
    ComPtr<IRoute> upper = RouteAt(200);
    rtg::ListerRowProvider provider(static_cast<IRouteLister*>(lister.Get()));
    provider.AddRoute(u"Route-a1", mixed.Get());
    EXPECT_EQ(FirstX(provider, u"ROUTE-A1"), 100); // only in any case
    provider.AddRoute(u"ROUTE-A1", upper.Get());
    EXPECT_EQ(FirstX(provider, u"ROUTE-A1"), 200); // exactly
    EXPECT_EQ(FirstX(provider, u"Route-a1"), 100);
    (void)fixtures::TakeThreadError();
    EXPECT_EQ(FirstX(provider, u"ROUTE-B"), -1);
    EXPECT_EQ(fixtures::TakeThreadError().description, u"Route not found.");
}

} // namespace
