// The control's searches as rows of (layer, geo objects[, extra]), and the geo-object
// collection the rows hand out.

#include "common/variant/VariantArray.h"
#include "kernel/map/control/GeoObjects.h"
#include "platform/com/SafeArray.h"
#include "testing/MapControlTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <set>
#include <utility>

namespace controltest {
namespace {

// Checks the collection of geo objects by itself, then the shape of the search results, and last
// the way from a hit back to its bounding rectangle. A result is a two-dimensional VARIANT array:
// the first dimension runs over the cells of a row (layer, geo objects and, for the nearest
// search, one more), the second over the rows. The array helpers build identifiers in the forms a
// caller may use, and whoever receives such a VARIANT clears it. The last test joins the parts: it
// takes an identifier from the collection, puts its halves and the layer into a table and passes
// that to GetMBR.
VARIANT Number(LONG value) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = value;
    return v;
}

// Length of one dimension, counted from 1 as the SafeArray functions do. Bounds 2 to 6 give 5; an
// empty dimension has its upper bound one below the lower, as in 0 and -1, and gives 0. The
// starting values give 0 as well if neither call writes a bound.
LONG Bound(SAFEARRAY* array, UINT dimension) {
    LONG lower = 0;
    LONG upper = -1;
    SafeArrayGetLBound(array, dimension, &lower);
    SafeArrayGetUBound(array, dimension, &upper);
    return upper - lower + 1;
}

// An identifier array of the given elements (an empty element stays VT_EMPTY).
VARIANT Identifier(std::initializer_list<VARIANT> elements) {
    VARIANT array;
    VariantInit(&array);
    SAFEARRAYBOUND bound{static_cast<ULONG>(elements.size()), 0};
    array.vt = VT_ARRAY | VT_VARIANT;
    array.parray = SafeArrayCreate(VT_VARIANT, 1, &bound);
    LONG index = 0;
    // Taken by value, because the elements of an initializer_list are const and
    // SafeArrayPutElement wants a pointer to writable data.
    for (VARIANT element : elements) {
        // The array receives a copy, including the text of a string element, so the caller's own
        // VARIANT still has to be cleared.
        SafeArrayPutElement(array.parray, &index, &element);
        ++index;
    }
    return array;
}

// A typed array of 32-bit numbers, as a host's Long array is handed over.
VARIANT LongArray(std::initializer_list<LONG> elements) {
    VARIANT array;
    VariantInit(&array);
    array.vt = VT_ARRAY | VT_I4;
    // The lower bound is 1, unlike in the other two array helpers: 6 and 20 sit at indexes 1 and
    // 2, and a reader that takes index 0 for granted misses them.
    array.parray = SafeArrayCreateVector(VT_I4, 1, static_cast<ULONG>(elements.size()));
    LONG index = 1;
    for (LONG element : elements) {
        SafeArrayPutElement(array.parray, &index, &element);
        ++index;
    }
    return array;
}

// A typed array of texts, as a host's String array is handed over.
VARIANT TextArray(std::initializer_list<const char16_t*> elements) {
    VARIANT array;
    VariantInit(&array);
    array.vt = VT_ARRAY | VT_BSTR;
    array.parray = SafeArrayCreateVector(VT_BSTR, 0, static_cast<ULONG>(elements.size()));
    LONG index = 0;
    for (const char16_t* element : elements) {
        BSTR text = SysAllocString(element);
        // For strings the function takes the BSTR itself, not its address, and stores a copy. That
        // is why the text is freed right after.
        SafeArrayPutElement(array.parray, &index, text);
        SysFreeString(text);
        ++index;
    }
    return array;
}

TEST_F(MapControlTest, GeoObjectsAddReadAndRemoveHandles) {
    Create(false);
    auto objects = MakeComObject<CGeoObjects>();
    VARIANT empty;
    VariantInit(&empty);
    VARIANT text;
    VariantInit(&text);
    text.vt = VT_BSTR;
    text.bstrVal = SysAllocString(u"x");
    // The accepted forms come down to two halves, high and low. A single number is the low half
    // with a high half of 0, so 17 means (0, 17); two elements are high and low, so 5 and 17 mean
    // (5, 17). An empty second element counts as left out, and texts are accepted if they read as
    // numbers.
    const struct {
        const char* name;
        VARIANT object;
        HRESULT added;
    } adds[] = {
        {"number", Number(17), S_OK},
        {"pair", Identifier({Number(5), Number(17)}), S_OK},
        {"one element", Identifier({Number(18)}), S_OK},
        {"empty second element", Identifier({Number(19), empty}), S_OK},
        {"empty", empty, E_INVALIDARG},
        {"empty array element", Identifier({empty}), E_INVALIDARG},
        {"not a number", Identifier({Number(1), text}), E_INVALIDARG},
        {"Long array pair", LongArray({6, 20}), S_OK},
        {"Long array of one", LongArray({21}), S_OK},
        {"empty Long array", LongArray({}), E_INVALIDARG},
        {"String array of numbers", TextArray({u"7", u"23"}), S_OK},
        {"String array of a word", TextArray({u"x"}), E_INVALIDARG},
    };
    for (const auto& add : adds) {
        SCOPED_TRACE(add.name);
        // A copy of the const row that still points to the same array. Clearing it frees that
        // array, so each row can be used only once.
        VARIANT object = add.object;
        EXPECT_EQ(objects->Add(object), add.added);
        VariantClear(&object);
    }
    // Cleared only after the loop; the array with the text in it held its own copy.
    VariantClear(&text);

    LONG count = 0;
    ASSERT_EQ(objects->get_count(&count), S_OK);
    // Seven of the twelve rows are accepted. The refused ones must leave nothing behind in the
    // collection.
    ASSERT_EQ(count, 7);
    // The handle set keeps its own order: the items are compared as a set.
    std::set<std::pair<LONG, ULONG>> items;
    for (LONG index = 0; index < count; ++index) {
        VARIANT item;
        VariantInit(&item);
        ASSERT_EQ(objects->get_Item(Number(index), &item), S_OK);
        LONG high = -1;
        ULONG low = 0;
        // An item comes back as an identifier in its own right, whatever form it was added in, so
        // both halves can be read from it.
        ASSERT_TRUE(layers::ReadObjectIdentifier(item, high, low));
        items.emplace(high, low);
        VariantClear(&item);
    }
    // 17 appears twice with different high halves: these are two objects, and comparing the low
    // half alone would merge them.
    const std::set<std::pair<LONG, ULONG>> expected = {{0, 17}, {5, 17}, {0, 18}, {0, 19},
                                                       {6, 20}, {0, 21}, {7, 23}};
    EXPECT_EQ(items, expected);
    VARIANT untouched;
    VariantInit(&untouched);
    // The index one past the last item is answered with S_FALSE, not an error, and the VARIANT
    // stays empty.
    EXPECT_EQ(objects->get_Item(Number(count), &untouched), S_FALSE);
    EXPECT_EQ(untouched.vt, VT_EMPTY);

    EXPECT_EQ(objects->Remove(Number(0)), S_OK);
    // Remove takes a position, not an object number. With one item gone, positions 0 to 5 are
    // left, so 6 is past the end.
    EXPECT_EQ(objects->Remove(Number(6)), S_FALSE);
    ASSERT_EQ(objects->get_count(&count), S_OK);
    EXPECT_EQ(count, 6);

    // Late-bound: Add and count by name.
    LPOLESTR member = const_cast<LPOLESTR>(u"add");
    DISPID id = 0;
    ASSERT_EQ(objects->GetIDsOfNames(IID_NULL, &member, 1, 0, &id), S_OK);
    // 40 is not yet in the collection, so this adds to the six items left and the count read below
    // is 7.
    VARIANT argument = Number(40);
    DISPPARAMS one{&argument, nullptr, 1, 0};
    EXPECT_EQ(objects->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &one, nullptr, nullptr, nullptr),
              S_OK);
    member = const_cast<LPOLESTR>(u"count");
    ASSERT_EQ(objects->GetIDsOfNames(IID_NULL, &member, 1, 0, &id), S_OK);
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    VARIANT result;
    VariantInit(&result);
    ASSERT_EQ(
        objects->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &result, nullptr, nullptr),
        S_OK);
    EXPECT_EQ(result.vt, VT_I4);
    EXPECT_EQ(result.lVal, 7);
}

TEST_F(MapControlTest, SearchesAnswerRowsOfLayerAndGeoObjects) {
    Create();
    LONG l = 0, t = 0, r = 0, b = 0;
    ASSERT_EQ(m_control->GetTotalRect(&l, &t, &r, &b), S_OK);
    // The upper limit for the rows found, as a layer appears in at most one row of a result.
    const size_t layerCount = Control().Layers().size();

    struct Case {
        const char* name;
        LONG rows;
        // The lambdas refer to l, t, r and b of the test, which therefore have to outlive the
        // cases.
        std::function<HRESULT(VARIANT*, VARIANT_BOOL*)> search;
    };
    const Case cases[] = {
        {"rectangle", 2,
         [&](VARIANT* v, VARIANT_BOOL* p) {
             return m_control->RectangleSearch(cfLOGICAL, l, t, r, b, v, p);
         }},
        {"ellipse", 2,
         [&](VARIANT* v, VARIANT_BOOL* p) {
             return m_control->EllipseSearch(cfLOGICAL, l, t, r, b, v, p);
         }},
        {"nearest", 3,
         [&](VARIANT* v, VARIANT_BOOL* p) {
             // Asks around the middle of the total rectangle: 0 to 1000 and 800 to 0 give the
             // point (500, 400).
             return m_control->NearestSearch(cfLOGICAL, (l + r) / 2, (t + b) / 2, 5, v, p);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VARIANT result;
        VariantInit(&result);
        VARIANT_BOOL done = VARIANT_FALSE;
        ASSERT_EQ(c.search(&result, &done), S_OK);
        EXPECT_EQ(done, VARIANT_TRUE);
        ASSERT_EQ(result.vt, VT_ARRAY | VT_VARIANT);
        ASSERT_EQ(SafeArrayGetDim(result.parray), 2u);
        EXPECT_EQ(Bound(result.parray, 1), c.rows);
        const LONG found = Bound(result.parray, 2);
        EXPECT_LE(static_cast<size_t>(found), layerCount);
        LONG hits = 0;
        for (LONG k = 0; k < found; ++k) {
            VARIANT cell;
            VariantInit(&cell);
            // The first index picks the cell and the second the row, in the order of the two
            // dimensions measured above.
            LONG index[2] = {0, k};
            ASSERT_EQ(SafeArrayGetElement(result.parray, index, &cell), S_OK);
            ASSERT_EQ(cell.vt, VT_DISPATCH);
            ComPtr<ILayer> layer;
            EXPECT_EQ(cell.pdispVal->QueryInterface(IID_ILayer, layer.PutVoid()), S_OK);
            // SafeArrayGetElement hands out a copy with its own reference, which is given back
            // before the same VARIANT is filled again.
            VariantClear(&cell);
            index[0] = 1;
            ASSERT_EQ(SafeArrayGetElement(result.parray, index, &cell), S_OK);
            ASSERT_EQ(cell.vt, VT_DISPATCH);
            ComPtr<IGeoObjects> objects;
            ASSERT_EQ(cell.pdispVal->QueryInterface(IID_IGeoObjects, objects.PutVoid()), S_OK);
            LONG count = 0;
            objects->get_count(&count);
            hits += count;
            VariantClear(&cell);
        }
        // Also fails for a result without rows, which would otherwise pass through the loop
        // unchecked.
        EXPECT_GT(hits, 0);
        VariantClear(&result);
    }

    // Far outside the map nothing is found: an array of no rows, and the search succeeded.
    const LONG width = r - l;
    VARIANT none;
    VariantInit(&none);
    VARIANT_BOOL done = VARIANT_FALSE;
    ASSERT_EQ(
        m_control->RectangleSearch(cfLOGICAL, r + 10 * width, t, r + 11 * width, b, &none, &done),
        S_OK);
    EXPECT_EQ(done, VARIANT_TRUE);
    ASSERT_EQ(none.vt, VT_ARRAY | VT_VARIANT);
    ASSERT_EQ(SafeArrayGetDim(none.parray), 2u);
    // The first dimension keeps its two cells even without hits, so a caller can read both
    // dimensions without treating the empty result apart.
    EXPECT_EQ(Bound(none.parray, 1), 2);
    EXPECT_EQ(Bound(none.parray, 2), 0);
    VariantClear(&none);
}

// Takes the first object of each row and asks for its rectangle, which shows that the identifiers
// and layers a search hands out are accepted by GetMBR as they are.
TEST_F(MapControlTest, TheBoundingRectangleOfEachLayersFirstHitLiesInTheMap) {
    Create();
    LONG l = 0, t = 0, r = 0, b = 0;
    ASSERT_EQ(m_control->GetTotalRect(&l, &t, &r, &b), S_OK);
    VARIANT result;
    VariantInit(&result);
    VARIANT_BOOL done = VARIANT_FALSE;
    ASSERT_EQ(m_control->RectangleSearch(cfLOGICAL, l, t, r, b, &result, &done), S_OK);
    ASSERT_EQ(result.vt, VT_ARRAY | VT_VARIANT);
    std::set<std::u16string> measured;
    for (LONG k = 0; k < Bound(result.parray, 2); ++k) {
        VARIANT layer;
        VariantInit(&layer);
        LONG index[2] = {0, k};
        ASSERT_EQ(SafeArrayGetElement(result.parray, index, &layer), S_OK);
        ComPtr<ILayer> asLayer;
        ASSERT_EQ(layer.pdispVal->QueryInterface(IID_ILayer, asLayer.PutVoid()), S_OK);
        BSTR name = nullptr;
        asLayer->get_Name(&name);
        // A null BSTR stands for an empty string, and a std::u16string must not be built from a
        // null pointer.
        const std::u16string layerName = name != nullptr ? name : u"";
        SysFreeString(name);
        SCOPED_TRACE(std::string(layerName.begin(), layerName.end()));
        VARIANT objectsCell;
        VariantInit(&objectsCell);
        index[0] = 1;
        ASSERT_EQ(SafeArrayGetElement(result.parray, index, &objectsCell), S_OK);
        ComPtr<IGeoObjects> objects;
        ASSERT_EQ(objectsCell.pdispVal->QueryInterface(IID_IGeoObjects, objects.PutVoid()), S_OK);
        VARIANT first;
        first.vt = VT_I4;
        first.lVal = 0;
        VARIANT id;
        VariantInit(&id);
        ASSERT_EQ(objects->get_Item(first, &id), S_OK);
        LONG at = 0;
        VARIANT half;
        VariantInit(&half);
        VARIANT table;
        VariantInit(&table);
        {
            // The writer lives only in this block, so it is gone before the table is passed on and
            // cleared.
            VariantArray rows(table, 3, 0, 1, 0);
            for (const LONG position : {0, 1}) {
                at = position;
                // Index 0 of the identifier is the high half and index 1 the low one, and they go
                // into the table's cells in that order.
                ASSERT_EQ(SafeArrayGetElement(id.parray, &at, &half), S_OK);
                rows.SetAt(half, position, 0);
            }
            // Here the layer is given as the object itself, not by its name.
            rows.SetAt(layer, 2, 0);
        }
        LONG left = 0, top = 0, right = 0, bottom = 0;
        VARIANT_BOOL found = VARIANT_FALSE;
        ASSERT_EQ(m_control->GetMBR(table, &left, &top, &right, &bottom, &found), S_OK);
        EXPECT_EQ(found, VARIANT_TRUE);
        // A rectangle of the map's own (y grows upwards), not the empty one.
        EXPECT_LE(left, right);
        EXPECT_GE(top, bottom);
        // The hit must lie within the total rectangle. For a total of left 0, top 800, right 1000,
        // bottom 0, a hit of 100, 300, 200, 250 passes. Equal sides are allowed, so a single point
        // does too.
        EXPECT_GE(left, l);
        EXPECT_LE(right, r);
        EXPECT_LE(top, t);
        EXPECT_GE(bottom, b);
        measured.insert(layerName);
        VariantClear(&table);
        VariantClear(&id);
        VariantClear(&objectsCell);
        VariantClear(&layer);
    }
    // Each name counts 0 or 1 in a set, so a sum of 2 means that both layers had a hit and were
    // measured.
    EXPECT_EQ(measured.count(u"Town") + measured.count(u"Street"), 2u);
    VariantClear(&result);
}

} // namespace
} // namespace controltest
