// Reading a route list through the navigator: one entry by position or by number, the whole
// list at each level with corridor objects taken in, the segment list with its times, and the
// errors a host meets.

#include "routing/lister/results/RouteListNavigator.h"

#include "common/variant/VariantArray.h"
#include "platform/com/SafeArray.h"
#include "testing/RouteListEntryTable.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using rtg::CRouteListTreeNavigator;

constexpr double kStart = 46000.25; // the alternative's start, an OLE date

// Owns one VARIANT from VariantInit to VariantClear, so a result is released even when an ASSERT
// leaves the test early. Copying is deleted because two owners would clear the same array or
// string.
struct OwnedVariant {
    VARIANT v;
    OwnedVariant() { VariantInit(&v); }
    ~OwnedVariant() { VariantClear(&v); }
    OwnedVariant(const OwnedVariant&) = delete;
    OwnedVariant& operator=(const OwnedVariant&) = delete;
};

std::u16string Text(const ExtBSTR& text) {
    return text.Get() != nullptr ? std::u16string(text.Get(), text.Length()) : u"";
}

// The value of the row carrying field id in an entry variant; empty when no row does.
VARIANT Field(VARIANT& entry, int32_t field) {
    VariantArray rows(entry);
    for (int32_t r = 1; r <= rows.Rows(); ++r) {
        const VARIANT id = rows.GetAt(r, 1);
        // The type is checked before lVal is read, since lVal shares its storage with the other
        // value kinds; a row whose id is no VT_I4 is passed over.
        if (id.vt == VT_I4 && id.lVal == field) {
            return rows.GetAt(r, 2);
        }
    }
    VARIANT none;
    VariantInit(&none);
    return none;
}

// A missing field, a field that is no string and a null string all give the empty text, so
// comparing with u"" cannot tell these three apart.
std::u16string FieldText(VARIANT& entry, int32_t field) {
    const VARIANT v = Field(entry, field);
    return v.vt == VT_BSTR && v.bstrVal != nullptr ? std::u16string(v.bstrVal) : u"";
}

// Station A, an important entry, a detail, station B, with their items at the levels of their
// kinds: A {0}, the important entry {0,0}, the detail {0,0,0}, B {1}.
class NavigatorTest : public ::testing::Test {
protected:
    void SetUp() override {
        // kind x y points country man.id type text rest stay flags distance time
        const EntryRow rows[] = {
            {1, 0, 0, 1, 49, 0, 0, u"", 0, 0, u"", 0, 0},
            {4, 100, 0, 2, 49, 5, 1, u"L", 0, 600, u"", 1000, 60},
            {12, 200, 0, 2, 49, 6, 2, u"R", 0, 0, u"", 1500, 90},
            {1, 300, 0, 1, 49, 0, 0, u"", 0, 0, u"", 3000, 180},
        };
        // The last number given to Add is the item's position in this vector: item "Det" with
        // index 2 belongs to the row at x 200.
        entries = BuildRouteListEntries(rows);
        Add({0, -1, -1, -1}, u"A", 0.0, 0);
        Add({0, 0, -1, -1}, u"Imp", 1.0, 1);
        Add({0, 0, 0, -1}, u"Det", 1.5, 2);
        Add({1, -1, -1, -1}, u"B", 3.0, 3);
        // Move leaves last on B's element. Its "eflag" symbol makes B the end of the route, whose
        // difference is 0; without it the last entry gets a negative difference, as the
        // single-item test shows.
        tree.Move({1, -1, -1, -1}, last, error, false);
        last->Item->Symbol = ExtBSTR(u"eflag");
        // Tests insert into the tree and delete from it after this call and expect the lists to
        // follow, so the navigator has to work on the fixture's tree and not on a snapshot taken
        // here.
        ASSERT_EQ(navigator.Init(tree, entries, corridor, 0, error), S_OK);
    }

    // Files one item under key, where -1 marks an unused level. A failed ASSERT here returns from
    // Add alone; the caller runs on with the item missing.
    void Add(LevelKey key, const char16_t* name, double km, int32_t index,
             uint8_t kind = RouteListItem::kRouteEntry) {
        auto item = std::make_unique<RouteListItem>(ExtBSTR(name), ExtBSTR(), ExtBSTR(), km, kStart,
                                                    index, kind);
        ASSERT_EQ(tree.Insert(key, item, error), S_OK);
    }

    // The descriptions of the list at level (variant 1's description row).
    std::u16string List(int32_t level, bool corridorObjects, HRESULT expected = S_OK) {
        OwnedVariant list;
        // EXPECT is used because the ASSERT macros return without a value and so do not compile in
        // a function that returns a string.
        EXPECT_EQ(navigator.GetRoute(level, corridorObjects, list.v, true, 1, kStart, error),
                  expected);
        std::u16string names;
        VariantArray elements(list.v);
        // The elements count from 1, so three rows give the indexes 1, 2 and 3. After a refused
        // call there is nothing to walk and the names stay empty.
        for (int32_t i = 1; i < elements.RowLowerBound() + elements.Rows(); ++i) {
            // One space follows each entry even when its description is empty, so the spaces still
            // count the entries.
            VARIANT entry = elements.GetAt(i);
            names += FieldText(entry, erDescription) + u" ";
        }
        return names;
    }

    // The navigator is declared after the entries, corridor and tree it is initialised with, so it
    // is destroyed before them.
    std::vector<rtg::RouteListEntry> entries;
    std::vector<rtg::RouteCorridorObject> corridor;
    CResultListTree tree;
    CRouteListTreeNavigator navigator;
    // Points into the tree and owns nothing; it is valid as long as that element stays in the
    // tree.
    TreeElement* last = nullptr;
    ExtBSTR error;
};

TEST_F(NavigatorTest, GetEntryByEntryIdOrStationNumber) {
    // An entry id counts from 1 and writes 0 for an unused level: "1;0;0;0" is key {0,-1,-1,-1},
    // and the detail at {0,0,0,-1} reads "1;1;1;0".
    ExtBSTR id(u"1;0;0;0");
    OwnedVariant byId;
    // Index 0 selects by the id. The fourth argument is the difference level: at 0 the next entry
    // is B, 3.0 - 0.0 km.
    ASSERT_EQ(navigator.GetEntryIntern(0, 0, id, 0, byId.v, true, 1, error), S_OK);
    EXPECT_EQ(FieldText(byId.v, erDescription), u"A");
    EXPECT_EQ(Text(id), u"1;0;0;0");
    // The difference runs to the next entry down to the difference level: B at level 0.
    EXPECT_DOUBLE_EQ(Field(byId.v, erDiffKm).dblVal, 3.0);

    ExtBSTR ignored(u"");
    OwnedVariant byNumber;
    // A number other than 0 selects by position and the id becomes an output. With difference
    // level 2 the next entry is the important one at 1.0 km, so the difference is 1.0 instead of
    // 3.0.
    ASSERT_EQ(navigator.GetEntryIntern(1, 1, ignored, 2, byNumber.v, true, 1, error), S_OK);
    EXPECT_EQ(FieldText(byNumber.v, erDescription), u"A");
    EXPECT_EQ(Text(ignored), u"1;0;0;0");
    EXPECT_DOUBLE_EQ(Field(byNumber.v, erDiffKm).dblVal, 1.0);

    // The third element with an item down to level 2 in pre-order: the detail.
    OwnedVariant third;
    // The id still holds "1;0;0;0" from the call before, yet the third entry is found: the number
    // wins over the id, which is then overwritten.
    ASSERT_EQ(navigator.GetEntryIntern(3, 2, ignored, 2, third.v, true, 1, error), S_OK);
    EXPECT_EQ(FieldText(third.v, erDescription), u"Det");
    EXPECT_EQ(Text(ignored), u"1;1;1;0");
}

TEST_F(NavigatorTest, GetEntryErrors) {
    struct Case {
        const char* name;
        int32_t index;
        int32_t level;
        const char16_t* entryId;
        HRESULT expected;
        const char16_t* message;
    };
    // The first case fails on its level, the next two on their ids because the index is 0, and the
    // last on its number, as the tree has four items for nine steps.
    const Case cases[] = {
        {"level 5", 1, 5, u"", E_INVALIDARG, u"ROUTELISTER: Value of Level is invalid."},
        {"four zeros address nothing", 0, 0, u"0;0;0;0", E_FAIL,
         u"TreeNavigator.GetEntryIntern: CRouteListTreeNavigator: EntryId does not exist"},
        {"beyond the list", 0, 0, u"3;0;0;0", E_FAIL,
         u"TreeNavigator.GetEntryIntern: CRouteListTreeNavigator: EntryId does not exist"},
        {"walk ends first", 9, 2, u"", E_FAIL, u"TreeNavigator.GetEntryIntern: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExtBSTR id(c.entryId);
        ExtBSTR message;
        OwnedVariant out;
        EXPECT_EQ(navigator.GetEntryIntern(c.index, c.level, id, 0, out.v, true, 1, message),
                  c.expected);
        EXPECT_EQ(Text(message), c.message);
        // A failed call leaves the output empty, so a host cannot mistake an old or half-built
        // entry for a result.
        EXPECT_EQ(out.v.vt, VT_EMPTY);
    }
    // A placeholder is found but holds nothing.
    ASSERT_EQ(tree.DeleteEntry({0, 0, -1, -1}, false, error), S_OK);
    ExtBSTR id(u"1;1;0;0");
    OwnedVariant out;
    EXPECT_EQ(navigator.GetEntryIntern(0, 0, id, 0, out.v, true, 1, error), E_FAIL);
    EXPECT_EQ(Text(error), u"TreeNavigator.GetEntryIntern: This entry is not valid");
}

TEST_F(NavigatorTest, GetRouteListsEachLevel) {
    EXPECT_EQ(List(0, false), u"A B ");
    EXPECT_EQ(List(1, false), u"A Imp B ");
    EXPECT_EQ(List(2, false), u"A Imp Det B ");
    // Level n takes keys down to n + 1 parts. No item lies at the fourth part here, so this equals
    // the list of level 2.
    EXPECT_EQ(List(3, false), u"A Imp Det B ");
    // Level 4 is made from the entry rows, not from the tree items, which is why the names are
    // missing.
    EXPECT_EQ(List(4, false), u"    "); // four segments, none with a description
    EXPECT_EQ(List(5, false, E_INVALIDARG), u"");
    EXPECT_EQ(Text(error), u"ROUTELISTER: Value of Level is invalid.");
}

TEST_F(NavigatorTest, CorridorObjectsJoinTheListsAtLevelsOneAndTwo) {
    corridor.push_back({});
    corridor.back().Info = ExtBSTR(u"Depot");
    // The object sits below the detail at the fourth part, and its index 0 counts in the corridor
    // vector, not in the entries.
    Add({0, 0, 0, 0}, u"Obj", 1.5, 0, RouteListItem::kCorridorObject);
    // The object is listed although the detail above it is not; its distance of 1.5 km is appended
    // to the name.
    EXPECT_EQ(List(1, true), u"A Imp Obj, 1.50 km B ");
    EXPECT_EQ(List(2, true), u"A Imp Det Obj, 1.50 km B ");
    EXPECT_EQ(List(1, false), u"A Imp B ");
    // Level 3 reaches the fourth key part by itself, so the object appears even though corridor
    // objects were not asked for.
    EXPECT_EQ(List(3, false), u"A Imp Det Obj, 1.50 km B ");
}

TEST_F(NavigatorTest, DifferencesRunToTheNextListedEntry) {
    OwnedVariant list;
    ASSERT_EQ(navigator.GetRoute(1, false, list.v, true, 1, kStart, error), S_OK);
    VariantArray elements(list.v);
    ASSERT_EQ(elements.Rows(), 3);
    // Imp at 1.0 less A at 0.0 gives 1.0, and B at 3.0 less Imp gives 2.0; the detail at 1.5 is
    // not listed at level 1 and must not shorten that step.
    const double expected[] = {1.0, 2.0, 0.0}; // B is "eflag": difference 0
    for (int32_t i = 1; i <= 3; ++i) {
        VARIANT entry = elements.GetAt(i);
        EXPECT_DOUBLE_EQ(Field(entry, erDiffKm).dblVal, expected[i - 1]) << i;
    }
    VARIANT second = elements.GetAt(2);
    EXPECT_EQ(FieldText(second, erEntryId), u"1;1;0;0");
}

TEST_F(NavigatorTest, DeletedItemsAreCutFromTheList) {
    // With true the detail below the important entry goes as well, which leaves two of four items.
    ASSERT_EQ(tree.DeleteEntry({0, 0, -1, -1}, true, error), S_OK);
    OwnedVariant list;
    ASSERT_EQ(navigator.GetRoute(2, false, list.v, true, 1, kStart, error), S_OK);
    LONG upper = 0;
    SafeArrayGetUBound(list.v.parray, 1, &upper);
    EXPECT_EQ(upper, 2); // A and B of the four counted
}

TEST(Navigator, EmptyTreeAndSingleItem) {
    std::vector<rtg::RouteListEntry> entries(1);
    std::vector<rtg::RouteCorridorObject> corridor;
    CResultListTree tree;
    CRouteListTreeNavigator navigator;
    ExtBSTR error;
    // Alternatives run from 0 to 4, so 5 is the first one refused.
    ASSERT_EQ(navigator.Init(tree, entries, corridor, 5, error), E_INVALIDARG);
    EXPECT_EQ(Text(error), u"ROUTELISTER: Value of AltRoute is invalid.");
    ASSERT_EQ(navigator.Init(tree, entries, corridor, 4, error), S_OK);
    for (int32_t level = 0; level < 4; ++level) {
        OwnedVariant list;
        ASSERT_EQ(navigator.GetRoute(level, true, list.v, true, 1, 0, error), S_OK);
        // An empty tree still gives an array, with no elements, so a host can loop over it without
        // testing for VT_EMPTY.
        ASSERT_EQ(list.v.vt, VT_ARRAY | VT_VARIANT);
        LONG lower = 0;
        LONG upper = 0;
        SafeArrayGetLBound(list.v.parray, 1, &lower);
        SafeArrayGetUBound(list.v.parray, 1, &upper);
        EXPECT_EQ(upper - lower + 1, 0) << level;
    }
    auto item = std::make_unique<RouteListItem>(ExtBSTR(u"Only"), ExtBSTR(), ExtBSTR(), 2.5, 0, 0);
    ASSERT_EQ(tree.Insert({0, -1, -1, -1}, item, error), S_OK);
    OwnedVariant list;
    ASSERT_EQ(navigator.GetRoute(0, false, list.v, true, 1, 0, error), S_OK);
    VariantArray elements(list.v);
    VARIANT only = elements.GetAt(1);
    // With no next entry and no "eflag" symbol the next distance counts as 0, so the difference is
    // 0 - 2.5.
    EXPECT_DOUBLE_EQ(Field(only, erDiffKm).dblVal, -2.5);
}

TEST_F(NavigatorTest, SegmentListTimesAddEarlierStaysInDays) {
    OwnedVariant list;
    ASSERT_EQ(navigator.GetRoute(4, false, list.v, true, 1, kStart, error), S_OK);
    VariantArray elements(list.v);
    ASSERT_EQ(elements.Rows(), 4);
    // Times from the start 0, 60, 90, 180 s; the important entry stays 600 s.
    const double seconds[] = {0, 60, 690, 780};
    // No item of the fixture carries "sflag", so the segment list sets the start symbol itself.
    const char16_t* symbols[] = {u"sflag", u"", u"", u"eflag"};
    const double km[] = {0, 1, 1.5, 3};
    for (int32_t i = 1; i <= 4; ++i) {
        SCOPED_TRACE(i);
        VARIANT entry = elements.GetAt(i);
        // An OLE date counts days, hence the division by 86400; the tolerance of 1e-9 days is
        // below a tenth of a millisecond.
        EXPECT_NEAR(Field(entry, erTime).date, kStart + seconds[i - 1] / 86400.0, 1e-9);
        EXPECT_EQ(FieldText(entry, erSymbol), symbols[i - 1]);
        EXPECT_DOUBLE_EQ(Field(entry, erKm).dblVal, km[i - 1]);
        // Segments have no key in the tree, so the id stays empty; the position row counts from 0
        // while the array counts from 1.
        EXPECT_EQ(FieldText(entry, erEntryId), u"");
        EXPECT_EQ(Field(entry, erRoutelistPos).lVal, i - 1);
    }
    VARIANT first = elements.GetAt(1);
    EXPECT_DOUBLE_EQ(Field(first, erDiffKm).dblVal, 1.0);
    EXPECT_EQ(FieldText(first, erCoordinates), u"0,0");
}

} // namespace
