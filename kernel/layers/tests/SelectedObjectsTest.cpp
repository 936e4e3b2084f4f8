// The selected objects of a layer view over a named selection set of the selection server
// (served in process), and the paint filter objects over a view without a filter.

#include "kernel/layers/SelectedObjects.h"
#include "kernel/layers/tests/LayerTestSupport.h"

#include "common/component/ComponentHelpers.h"
#include "common/variant/VariantArray.h"
#include "platform/com/EnumVariant.h"
#include "testing/SelectionServerInProcess.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Counts the change notices of the set and the parameter of the last one.
class CountingSink : public ComObject<CountingSink, INotification2> {
public:
    // Keeps only the last parameter. Tests compare notices with a count taken just before the
    // call, since the set is filled in SetUp while this sink is already attached.
    HRESULT SetChanged(IHandleSet2*, IHandleSet2*, IHandleSet2*, BSTR, LONG param) override {
        ++notices;
        lastParam = param;
        return S_OK;
    }
    int notices = 0;
    LONG lastParam = 0;
};

// The result is a plain VT_I4 that owns no memory, so callers may pass it as a temporary and need
// no VariantClear.
VARIANT Number(LONG value) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = value;
    return v;
}

// Compared field by field. The low half is unsigned, so a value of 2^31 or more compares as itself
// and not as a negative number.
struct Handle {
    LONG high;
    ULONG low;
    bool operator==(const Handle&) const = default;
};

// Reads an identifier laid out as {high, low}, both VT_I4. A low half stored as -1 comes back as
// 4294967295. The array stays with the caller, who clears it.
Handle HandleOf(VARIANT& identifier) {
    EXPECT_EQ(identifier.vt, VT_ARRAY | VT_VARIANT);
    const VariantArray array(identifier);
    EXPECT_EQ(array.Rows(), 2);
    return {array.GetAt(0).lVal, static_cast<ULONG>(array.GetAt(1).lVal)};
}

class SelectedObjectsTest : public ::testing::Test {
protected:
    // The order matters: the set must exist before the view gets it, and the collection is made
    // over the view and not over the set. The two handles go straight into the set, so the tests
    // start from {7, 70} and {8, 80} without having used Add.
    void SetUp() override {
        ComPtr<INotificationManager2> manager;
        ASSERT_EQ(CreateNotificationManager(manager), S_OK);
        ExtBSTR name(u"Europe:town");
        ASSERT_EQ(
            manager->GetNotificationSet(name.Get(), m_sink.Get(), m_set.ReleaseAndGetAddressOf()),
            S_OK);
        m_view->selection = m_set;
        m_objects = MakeComObject<CSelectedObjects>(static_cast<ILayerView*>(m_view.Get()));
        for (const Handle& h : {Handle{7, 70}, Handle{8, 80}}) {
            ASSERT_EQ(m_set->AddItemEx(h.high, h.low, 0, 0), S_OK);
        }
    }
    // Lets go of the user before the used: collection, view, then set. m_server is declared first
    // and so outlives them all.
    void TearDown() override {
        m_objects = nullptr;
        m_view = nullptr;
        m_set = nullptr;
    }

    // Reads the enumerator to its end, so an enumerator can be listed only once; a second listing
    // needs a new one or a Reset. Each item is cleared before Next writes into it again.
    std::vector<Handle> Listed(IUnknown* enumerator) {
        ComPtr<IEnumVARIANT> items;
        EXPECT_EQ(enumerator->QueryInterface(IID_IEnumVARIANT, items.PutVoid()), S_OK);
        std::vector<Handle> out;
        VARIANT item;
        VariantInit(&item);
        while (items->Next(1, &item, nullptr) == S_OK) {
            out.push_back(HandleOf(item));
            VariantClear(&item);
        }
        return out;
    }

    testing_fakes::SelectionServerInProcess m_server;
    ComPtr<CountingSink> m_sink = MakeComObject<CountingSink>();
    ComPtr<INotificationSet2> m_set;
    ComPtr<layertest::FakeLayerView> m_view = MakeComObject<layertest::FakeLayerView>();
    ComPtr<CSelectedObjects> m_objects;
};

TEST_F(SelectedObjectsTest, ItemByIndex) {
    LONG count = 0;
    EXPECT_EQ(m_objects->get_count(&count), S_OK);
    EXPECT_EQ(count, 2);
    VARIANT item;
    // Indexes start at 0, so with two handles only 0 and 1 are valid.
    EXPECT_EQ(m_objects->get_Item(Number(0), &item), S_OK);
    EXPECT_EQ(HandleOf(item), (Handle{7, 70}));
    VariantClear(&item);
    // An empty index converts to 0, as a host's unset variable does.
    VARIANT unset;
    VariantInit(&unset);
    EXPECT_EQ(m_objects->get_Item(unset, &item), S_OK);
    EXPECT_EQ(HandleOf(item), (Handle{7, 70}));
    VariantClear(&item);
    // 2 is one past the end and -1 lies before the start. Both must leave the result VT_EMPTY,
    // which is why nothing is cleared in this loop.
    for (LONG index : {2L, -1L}) {
        EXPECT_EQ(m_objects->get_Item(Number(index), &item), S_FALSE) << index;
        EXPECT_EQ(item.vt, VT_EMPTY);
    }
    VARIANT text;
    VariantInit(&text);
    text.vt = VT_BSTR;
    text.bstrVal = SysAllocString(u"first");
    // A text that is no number cannot become an index, and it gets the same S_FALSE as an index
    // out of range, not an error code.
    EXPECT_EQ(m_objects->get_Item(text, &item), S_FALSE);
    VariantClear(&text);
}

using layertest::LongArray;
using layertest::VariantElements;

// An array of VARIANT {high, low} whose bounds start at `lower`, as a host's Array(...) may.
VARIANT PairFrom(LONG lower, LONG high, LONG low) {
    VARIANT out;
    VariantInit(&out);
    // Two elements starting at lower: with lower 1 the valid indexes are 1 and 2, so code that
    // reads elements 0 and 1 would fail on it.
    SAFEARRAYBOUND bound{2, lower};
    out.parray = SafeArrayCreate(VT_VARIANT, 1, &bound);
    out.vt = VT_ARRAY | VT_VARIANT;
    for (LONG i = 0; i < 2; ++i) {
        VARIANT half = Number(i == 0 ? high : low);
        LONG index = lower + i;
        // SafeArrayPutElement copies the VARIANT, so the local half may go. The finished array
        // belongs to the caller.
        SafeArrayPutElement(out.parray, &index, &half);
    }
    return out;
}

// Add takes a plain number (0, n) or an array of two VARIANT halves; a shorter array, an empty
// half or a typed array is refused and leaves the set (and its listeners) alone.
TEST_F(SelectedObjectsTest, AddNumberOrPairAndTheEnumeratorIsASnapshot) {
    // Taken before any Add and read only at the end, which is what makes the snapshot visible.
    ComPtr<IUnknown> before;
    ASSERT_EQ(m_objects->get__NewEnum(before.ReleaseAndGetAddressOf()), S_OK);

    VARIANT empty;
    VariantInit(&empty);
    VARIANT pair;
    layers::MakeObjectIdentifier(5, 50, &pair);
    struct Case {
        const char* name;
        VARIANT id;
        HRESULT result;
    };
    Case cases[] = {
        {"number", Number(99), S_OK},
        {"pair", pair, S_OK},
        {"pair from 1", PairFrom(1, 4, 40), S_OK},
        {"empty", empty, E_INVALIDARG},
        {"one element", VariantElements({Number(98)}), E_INVALIDARG},
        {"empty low half", VariantElements({Number(6), empty}), E_INVALIDARG},
        {"typed array", LongArray({5, 17}), E_INVALIDARG},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int notices = m_sink->notices;
        EXPECT_EQ(m_objects->Add(c.id), c.result);
        // An accepted identifier causes exactly one notice and a refused one none. Comparing with
        // the count before each case keeps the cases independent of each other.
        EXPECT_EQ(m_sink->notices, notices + (c.result == S_OK ? 1 : 0));
        if (c.result == S_OK) {
            EXPECT_EQ(m_sink->lastParam, 1);
        }
        // Frees the arrays held by the case table; for the plain number and the empty value this
        // only resets the type.
        VariantClear(&c.id);
    }

    // Still the two handles from SetUp, although three more were added since.
    EXPECT_EQ(Listed(before.Get()), (std::vector<Handle>{{7, 70}, {8, 80}}));
    ComPtr<IUnknown> after;
    ASSERT_EQ(m_objects->get__NewEnum(after.ReleaseAndGetAddressOf()), S_OK);
    // The set keeps its handles sorted.
    EXPECT_EQ(Listed(after.Get()),
              (std::vector<Handle>{{0, 99}, {4, 40}, {5, 50}, {7, 70}, {8, 80}}));
}

TEST_F(SelectedObjectsTest, RemoveAndClear) {
    const int notices = m_sink->notices;
    // Remove takes an index and not an identifier. Index 5 is beyond the two items, so the set
    // stays as it is and its listeners hear nothing.
    EXPECT_EQ(m_objects->Remove(Number(5)), S_FALSE);
    EXPECT_EQ(m_sink->notices, notices);
    // Index 0 is {7, 70}, so one handle is left for Clear to remove.
    EXPECT_EQ(m_objects->Remove(Number(0)), S_OK);
    LONG count = 0;
    m_objects->get_count(&count);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(m_objects->Clear(), S_OK);
    m_objects->get_count(&count);
    EXPECT_EQ(count, 0);
}

// A view without a selection set, and one that lost it after the collection was taken (its
// model was taken away), answer alike.
TEST_F(SelectedObjectsTest, AViewThatLostItsSelectionAnswersAsOneWithout) {
    // The collection was made in SetUp while the view still had its set. The answers below hold
    // only if it asks the view on each call and does not keep the set.
    m_view->selection = nullptr;
    // Starts at 5 so that the 0 below proves the method wrote the count even though it answers
    // S_FALSE.
    LONG count = 5;
    EXPECT_EQ(m_objects->get_count(&count), S_FALSE);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(m_objects->Add(Number(1)), S_FALSE);
    EXPECT_EQ(m_objects->Remove(Number(0)), S_FALSE);
    EXPECT_EQ(m_objects->Clear(), S_FALSE);
    // Asks the set directly: both handles are still there, so Add, Remove and Clear did not reach
    // a set kept from before.
    LONG left = 0;
    EXPECT_EQ(m_set->get_Count(&left), S_OK);
    EXPECT_EQ(left, 2);
}

TEST(SelectedObjectsWithoutSelection, EveryChangeIsRefusedQuietly) {
    auto objects = MakeComObject<CSelectedObjects>(nullptr);
    LONG count = 5;
    EXPECT_EQ(objects->get_count(&count), S_FALSE);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(objects->Clear(), S_FALSE);
    EXPECT_EQ(objects->Add(Number(1)), S_FALSE);
    EXPECT_EQ(objects->Remove(Number(0)), S_FALSE);
    ComPtr<IUnknown> items;
    // Without a view there is still an enumerator to be had, so a host's loop over the collection
    // need not treat this as an error. Only a null out pointer is refused.
    EXPECT_EQ(objects->get__NewEnum(items.ReleaseAndGetAddressOf()), S_OK);
    EXPECT_EQ(objects->get__NewEnum(nullptr), E_POINTER);
}

TEST(PaintFilterObjects, ViewWithoutFilterIsEmpty) {
    auto view = MakeComObject<layertest::FakeLayerView>(); // get_PaintFilter fails
    auto objects = MakeComObject<CPaintFilterObjects>(static_cast<ILayerView*>(view.Get()));
    LONG count = 5;
    EXPECT_EQ(objects->get_count(&count), S_FALSE);
    EXPECT_EQ(count, 0);
    // With no filter to extend, Add creates none and answers S_FALSE.
    EXPECT_EQ(objects->Add(Number(1)), S_FALSE);
    EXPECT_EQ(objects->Remove(Number(0)), S_FALSE);
}

} // namespace

namespace {

// A view with a paint filter: get_PaintFilter hands out its set (or, with `none`, success
// without a set, as the base view answers) and put_PaintFilter keeps what it is given.
class FilteringView : public layertest::FakeLayerView {
public:
    // Detach hands the caller a reference of its own; without it the caller's Release would take
    // away the one that filter holds.
    HRESULT get_PaintFilter(IHandleSet** out) override {
        *out = none ? nullptr : ComPtr<IHandleSet>(filter).Detach();
        return S_OK;
    }
    // Counts the writes, so a test can tell a change written back through the view from one made
    // only to the set it was handed.
    HRESULT put_PaintFilter(IHandleSet* set) override {
        ++writes;
        filter = set;
        return S_OK;
    }
    bool none = false;
    int writes = 0;
    ComPtr<IHandleSet> filter;
};

// Lists a set by position. Positions run from 1 to count, unlike the indexes of get_Item, which
// start at 0.
std::vector<Handle> HandlesOf(IHandleSet* set) {
    ComPtr<IHandleSet2> handles;
    EXPECT_EQ(set->QueryInterface(IID_IHandleSet2, handles.PutVoid()), S_OK);
    LONG count = 0;
    handles->get_Count(&count);
    std::vector<Handle> out;
    for (LONG pos = 1; pos <= count; ++pos) {
        Handle h{};
        handles->GetHandleHigh(pos, &h.high);
        handles->GetHandleLow(pos, &h.low);
        out.push_back(h);
    }
    return out;
}

TEST(PaintFilterObjects, ChangesGoBackToTheViewAndAnEmptyFilterRefusesThem) {
    // Must exist before the CoCreateInstance below, which gets its handle set from the server in
    // process.
    testing_fakes::SelectionServerInProcess server;
    auto view = MakeComObject<FilteringView>();
    ComPtr<IHandleSet2> set;
    ASSERT_EQ(CoCreateInstance(CLSID_HandleSet, nullptr, CLSCTX_INPROC_SERVER, IID_IHandleSet2,
                               set.PutVoid()),
              S_OK);
    ASSERT_EQ(set->AddHandleEx(3, 30), S_OK);
    // Assigned directly and not through put_PaintFilter, so writes is still 0 when the first
    // change is made.
    view->filter = ComPtr<IHandleSet>(set);
    auto objects = MakeComObject<CPaintFilterObjects>(static_cast<ILayerView*>(view.Get()));

    EXPECT_EQ(objects->Add(Number(9)), S_OK);
    EXPECT_EQ(view->writes, 1);
    // 9 becomes {0, 9} and sorts before {3, 30}, so index 1 now means the handle that was there
    // first.
    EXPECT_EQ(HandlesOf(view->filter.Get()), (std::vector<Handle>{{0, 9}, {3, 30}}));
    LONG count = 0;
    EXPECT_EQ(objects->get_count(&count), S_OK);
    EXPECT_EQ(count, 2);
    VARIANT item;
    EXPECT_EQ(objects->get_Item(Number(1), &item), S_OK);
    EXPECT_EQ(HandleOf(item), (Handle{3, 30}));
    VariantClear(&item);
    // Two handles give the indexes 0 and 1, so 2 is refused. The view is not written to either:
    // writes is 2 only after the next Remove.
    EXPECT_EQ(objects->Remove(Number(2)), S_FALSE);
    EXPECT_EQ(objects->Remove(Number(0)), S_OK);
    EXPECT_EQ(view->writes, 2);
    EXPECT_EQ(HandlesOf(view->filter.Get()), (std::vector<Handle>{{3, 30}}));
    EXPECT_EQ(objects->Clear(), S_OK);
    EXPECT_EQ(view->writes, 3);
    // Clear hands the view a null filter and not an empty set.
    EXPECT_EQ(view->filter, nullptr);

    // Success without a set: an empty filter, which takes nothing.
    view->none = true;
    count = 5;
    EXPECT_EQ(objects->get_count(&count), S_OK);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(objects->get_Item(Number(0), &item), S_FALSE);
    EXPECT_EQ(objects->Add(Number(1)), S_FALSE);
    EXPECT_EQ(objects->Remove(Number(0)), S_FALSE);
    ComPtr<IUnknown> items;
    ASSERT_EQ(objects->get__NewEnum(items.ReleaseAndGetAddressOf()), S_OK);
    ComPtr<IEnumVARIANT> enumerator;
    ASSERT_EQ(items->QueryInterface(IID_IEnumVARIANT, enumerator.PutVoid()), S_OK);
    EXPECT_EQ(enumerator->Next(1, &item, nullptr), S_FALSE);
    // None of the refused calls wrote to the view, so the count is still the 3 reached by Clear.
    EXPECT_EQ(view->writes, 3);
}

} // namespace
