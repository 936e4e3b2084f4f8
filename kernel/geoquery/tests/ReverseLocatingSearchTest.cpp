// The reverse search node of the town layer: the position of its request, the reduction of
// its rows, and a search with the reverse locator on the sample map.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "common/coord/MercatorGrid.h"
#include "common/variant/VariantArray.h"
#include "kernel/geoquery/ReverseLocatingSearch.h"
#include "kernel/locating/reverse/ReverseLocator.h"
#include "testing/ReverseTestSupport.h"

namespace geoquery {
namespace {

// searchInfo rows (kind, VT_I4 value).
class PositionInfo {
public:
    // Builds a two-column array in the variant, kind in column 0 and value in column 1, one row
    // per pair. The element v is a plain VT_I4, which owns nothing and so needs no VariantClear.
    explicit PositionInfo(const std::vector<std::pair<int32_t, int32_t>>& rows) {
        VariantArray array(m_variant, static_cast<int32_t>(rows.size()), 0, 2, 0);
        int32_t row = 0;
        for (const auto& [kind, value] : rows) {
            for (const auto& [column, number] : {std::pair{0, kind}, std::pair{1, value}}) {
                VARIANT v;
                VariantInit(&v);
                v.vt = VT_I4;
                v.lVal = number;
                array.SetAt(v, row, column);
            }
            ++row;
        }
    }
    ~PositionInfo() { VariantClear(&m_variant); }
    // The destructor frees the array through the variant; a copy would free the same array a
    // second time.
    PositionInfo(const PositionInfo&) = delete;
    PositionInfo& operator=(const PositionInfo&) = delete;
    VARIANT& Get() { return m_variant; }

private:
    VARIANT m_variant{};
};

// City and postal code are fixed, so street and number decide whether two rows share an address.
CLocatingResultRecord Row(const char16_t* street, const char16_t* number, int32_t x, int32_t y) {
    CLocatingResultRecord row;
    row.m_city.Set(u"Berlin");
    row.m_postalCode.Set(u"10115");
    row.m_street.Set(street);
    row.m_houseNr.Set(number);
    row.m_x = x;
    row.m_y = y;
    return row;
}

// Writes a row as street, number and a mark: 0 if m_x is 0, otherwise x. The mark tells which of
// two rows with the same address was kept.
std::vector<std::u16string> Streets(const std::vector<CLocatingResultRecord>& rows) {
    std::vector<std::u16string> streets;
    for (const CLocatingResultRecord& row : rows) {
        streets.emplace_back(std::u16string(row.m_street.View()) + u" " +
                             std::u16string(row.m_houseNr.View()) + u" " +
                             (row.m_x == 0 ? u"0" : u"x"));
    }
    return streets;
}

} // namespace

// The Mercator origin lies at 4161536, half of 8323072. -20015087 is the western edge and gives 0;
// one step further wraps round and lands at the eastern end, 8323072. The row of kind 3 must not
// disturb the two that carry the position. No locator is needed, because the grid position is
// available right after construction.
TEST(ReverseLocatingSearch, ThePositionOfRowsSixAndSevenInGridUnits) {
    const struct {
        int32_t x;
        int32_t y;
        int32_t gridX;
        int32_t gridY;
    } cases[] = {
        {-20015087, 0, 0, 4161536}, {-20015088, 0, 8323072, 4161536}, // wrapped to 20015086 first
    };
    for (const auto& c : cases) {
        PositionInfo info({{6, c.x}, {7, c.y}, {3, 99}});
        const CReverseLocatingSearch node(nullptr, nullptr, info.Get());
        EXPECT_EQ(node.GridX(), c.gridX) << c.x;
        EXPECT_EQ(node.GridY(), c.gridY) << c.x;
    }
    PositionInfo onlyX({{6, -20015087}});
    const CReverseLocatingSearch missing(nullptr, nullptr, onlyX.Get());
    EXPECT_EQ(missing.GridY(), 4161536) << "a missing row counts as 0";
}

TEST(ReverseLocatingSearch, RowsOfOneAddressAndStreetlessRowsAreReduced) {
    // The position at the Mercator origin: grid (4161536, 4161536).
    const int32_t grid = 4161536;
    // In the first case the second row wins, being 0 away against 50. In the tie both rows are 5
    // away and the earlier one stays, which its mark 0 shows.
    const struct {
        const char* name;
        std::vector<CLocatingResultRecord> rows;
        std::vector<std::u16string> kept;
    } cases[] = {
        {"the nearer of one address",
         {Row(u"Hauptstraße", u"12", 50, 0), Row(u"Hauptstraße", u"12", 0, 0)},
         {u"Hauptstraße 12 0"}},
        {"the first on a tie",
         {Row(u"Hauptstraße", u"12", 0, 5), Row(u"Hauptstraße", u"12", 5, 0)},
         {u"Hauptstraße 12 0"}},
        {"a row without street beside one with a street",
         {Row(u"", u"", 0, 0), Row(u"Hauptstraße", u"12", 0, 0), Row(u"", u"", 0, 0)},
         {u"Hauptstraße 12 0"}},
        {"other addresses stay",
         {Row(u"Hauptstraße", u"12", 0, 0), Row(u"Hauptstraße", u"14", 0, 0)},
         {u"Hauptstraße 12 0", u"Hauptstraße 14 0"}},
    };
    for (const auto& c : cases) {
        // The reduction edits the vector in place and the table is const, hence the copy.
        std::vector<CLocatingResultRecord> rows = c.rows;
        ReduceReverseRows(rows, grid, grid);
        EXPECT_EQ(Streets(rows), c.kept) << c.name;
    }
}

TEST(ReverseLocatingSearch, APointBesideHauptstrasseGivesNumberTwelve) {
    // Declared before the locator that opens its path, so the folder is destroyed after the
    // locator.
    ReverseMapFolder map;
    ReverseLocator locator;
    ASSERT_EQ(locator.OpenRoutingData(map.Path()), 0);
    const auto [ax, ay] = map.At('a');
    const auto [bx, by] = map.At('b');
    // The request lies about 22 percent of the way from a to b (10.2 / 46), and 4 units below the
    // street so that it falls on a definite side.
    const double t = 10.2 / 46.0;
    POINT request{static_cast<LONG>(std::lround(ax + (bx - ax) * t)),
                  static_cast<LONG>(std::lround(ay + (by - ay) * t - 4))};
    // Converts the point in place; the node expects rows 6 and 7 as Mercator values.
    coord::ScaleToMercatorOrigin(request);
    PositionInfo info({{6, request.x}, {7, request.y}});
    CReverseLocatingSearch node(&locator, nullptr, info.Get());
    node.Reset();
    CLocatingResultRecord row;
    // South of the street, right of its direction: the left range's row first, without a
    // number on this side, then the even number of the right range.
    ASSERT_TRUE(node.FetchNext(row));
    EXPECT_EQ(std::u16string(row.m_street.View()), u"Hauptstraße");
    EXPECT_EQ(std::u16string(row.m_houseNr.View()), u"");
    ASSERT_TRUE(node.FetchNext(row));
    EXPECT_EQ(std::u16string(row.m_street.View()), u"Hauptstraße");
    EXPECT_EQ(std::u16string(row.m_houseNr.View()), u"12");
    EXPECT_EQ(std::u16string(row.m_postalCode.View()), u"10115");
    EXPECT_EQ(std::u16string(row.m_city.View()), u"Berlin");
    EXPECT_EQ(row.m_countryCode, 49);
    // The linked point on the street, in Mercator.
    const auto& linked = locator.Results()[1];
    // Index 1 belongs to the second row fetched. The row carries the linked point's coordinates,
    // not those of the request beside the street.
    EXPECT_EQ(row.m_x, coord::ScaleToMercatorOrigin(static_cast<int32_t>(linked.x)));
    EXPECT_EQ(row.m_y, coord::ScaleToMercatorOrigin(static_cast<int32_t>(linked.y)));

    CReverseLocatingSearch cancelled(&locator, nullptr, info.Get());
    // Cancel comes before Reset on purpose: Reset doesn't lift it, so no row comes although the
    // same position gave rows above.
    cancelled.Cancel();
    cancelled.Reset();
    EXPECT_FALSE(cancelled.FetchNext(row));
}

} // namespace geoquery
