// The view with a model over SQLite: filter initialisation, the filter object and its
// condition collections driven as a script drives them, the record methods of the facade, the
// paint filter and the column gate.
#include "addressmonitor/view/tests/ViewFixture.h"

#include "addressmonitor/view/AMViewInterfaces.h"
#include "platform/com/EnumUnknown.h"
#include "platform/com/EnumVariant.h"

#include <algorithm>

namespace viewtest {
namespace {

using addressmonitor::CAMView;

// The returned variant owns a newly allocated string. Passing it to Call hands over that
// ownership, since Call clears its arguments.
VARIANT Text(const std::u16string& text) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BSTR;
    v.bstrVal = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    return v;
}

VARIANT Int(int32_t value) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = value;
    return v;
}

VARIANT Real(double value) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_R8;
    v.dblVal = value;
    return v;
}

// Stands for an argument a script leaves blank, such as the bounds of a size or shape condition.
VARIANT Empty() {
    VARIANT v;
    VariantInit(&v);
    return v;
}

// IDispatch::Invoke as a script calls it: arguments in call order; a property put passes its
// value as the named argument DISPID_PROPERTYPUT. The arguments are cleared afterwards.
HRESULT Call(IUnknown* object, DISPID id, WORD flags, std::vector<VARIANT> args,
             VARIANT* result = nullptr) {
    ComPtr<IDispatch> dispatch;
    if (FAILED(object->QueryInterface(IID_IDispatch, dispatch.PutVoid()))) {
        return E_NOINTERFACE;
    }
    // DISPPARAMS holds arguments last to first. The reversal also puts the value of a property put
    // at index 0, where its named argument DISPID_PROPERTYPUT has to refer to it.
    std::reverse(args.begin(), args.end());
    DISPID named = DISPID_PROPERTYPUT;
    DISPPARAMS params{args.data(), (flags & DISPATCH_PROPERTYPUT) != 0 ? &named : nullptr,
                      static_cast<UINT>(args.size()),
                      (flags & DISPATCH_PROPERTYPUT) != 0 ? 1u : 0u};
    // Takes the result when the caller asks for none, so that it can be released here. A result
    // written to the caller's own variant is the caller's to clear.
    VARIANT local;
    VariantInit(&local);
    const HRESULT hr = dispatch->Invoke(id, GUID_NULL, 0, flags, &params,
                                        result != nullptr ? result : &local, nullptr, nullptr);
    VariantClear(&local);
    // The callee does not free input arguments, so they are released here. A variant handed to
    // Call must not be used again by the test.
    for (auto& arg : args) {
        VariantClear(&arg);
    }
    return hr;
}

// A collection of the filter object by its dispatch id (14 colour, 15 size, 16 shape).
ComPtr<IDispatch> Collection(IAMFilterDispatch* filter, DISPID id) {
    VARIANT out;
    VariantInit(&out);
    EXPECT_EQ(Call(filter, id, DISPATCH_PROPERTYGET, {}, &out), S_OK);
    // The smart pointer is built before VariantClear gives back the variant's reference; in the
    // opposite order the collection could be destroyed in between.
    ComPtr<IDispatch> collection(out.pdispVal);
    VariantClear(&out);
    return collection;
}

LONG Count(IDispatch* collection) {
    VARIANT out;
    VariantInit(&out);
    // A count is a plain long that owns nothing, so the result needs no VariantClear.
    EXPECT_EQ(Call(collection, 0x60020000, DISPATCH_PROPERTYGET, {}, &out), S_OK);
    return out.lVal;
}

ComPtr<IDispatch> Item(IDispatch* collection, VARIANT index, HRESULT expected = S_OK) {
    VARIANT out;
    VariantInit(&out);
    // Both flags are passed because a script's `collection(index)` does not tell a method call
    // from a property read.
    EXPECT_EQ(Call(collection, DISPID_VALUE, DISPATCH_METHOD | DISPATCH_PROPERTYGET, {index}, &out),
              expected);
    // After a failed call the variant is still empty and the returned pointer is null. Tests that
    // only check the error code ignore it; the others have to check it before use.
    ComPtr<IDispatch> item(out.vt == VT_DISPATCH ? out.pdispVal : nullptr);
    VariantClear(&out);
    return item;
}

std::string Property(IDispatch* object, DISPID id) {
    VARIANT out;
    VariantInit(&out);
    EXPECT_EQ(Call(object, id, DISPATCH_PROPERTYGET, {}, &out), S_OK);
    VARIANT text;
    VariantInit(&text);
    // This marker keeps an empty variant apart from an empty string. It also remains when the
    // value cannot be converted to text. Numbers are converted, so tests compare everything as
    // strings, for example "65280".
    std::string value = "<empty>";
    if (out.vt != VT_EMPTY && SUCCEEDED(VariantChangeType(&text, &out, 0, VT_BSTR))) {
        value = U8(text.bstrVal);
    }
    VariantClear(&text);
    VariantClear(&out);
    return value;
}

class ViewFilter : public ViewTest {
protected:
    void SetUp() override {
        ViewTest::SetUp();
        // Stores the model's default tables and makes them current, so the tests start with one
        // named filter holding one placeholder row per part.
        Define(u"Standard");
    }
};

TEST_F(ViewFilter, CurrentFilterNames) {
    EXPECT_EQ(com::ToUtf8(m_view->CurrentFilterName()), "Standard");
    const int before = m_view->refreshes;
    Bstr same(u"  standard ");
    // Blanks around the name and its case are ignored, so this names the filter already in use.
    // S_FALSE reports that nothing changed, and the unchanged counter shows that no repaint was
    // triggered.
    EXPECT_EQ(m_view->put_CurrentFilter(same.b), S_FALSE);
    EXPECT_EQ(m_view->refreshes, before);
    Bstr empty(u"");
    // An empty name keeps the current filter and loads it again, which other tests use to force a
    // reload from the model.
    EXPECT_EQ(m_view->put_CurrentFilter(empty.b), S_OK);
    EXPECT_EQ(com::ToUtf8(m_view->CurrentFilterName()), "Standard");
    Bstr x(u"x");
    EXPECT_EQ(m_view->DataChanged(5, 7, x.b), S_OK);
    EXPECT_EQ(com::ToUtf8(m_view->CurrentFilterName()), "Standard");
    Bstr unknown(u"Nirgends");
    EXPECT_EQ(m_view->put_CurrentFilter(unknown.b), S_OK);
    // An unlisted name is not an error: the call returns S_OK and the view falls back to the name
    // "_NONE_".
    EXPECT_EQ(com::ToUtf8(m_view->CurrentFilterName()), "_NONE_");
}

TEST_F(ViewFilter, ClearLeavesOnePlaceholderPerPart) {
    auto filter = Filter();
    Bstr name(u"Standard");
    ASSERT_EQ(filter->Clear(name.b), S_OK);
    for (DISPID id : {14, 15, 16}) {
        auto collection = Collection(filter.Get(), id);
        EXPECT_EQ(Count(collection.Get()), 1) << id;
        auto item = Item(collection.Get(), Int(0));
        ASSERT_TRUE(item);
        // Dispatch id 1 of a condition row is its column name; "NOT_USED" marks the placeholder.
        EXPECT_EQ(Property(item.Get(), 1), "NOT_USED");
    }
}

TEST_F(ViewFilter, AddStoresDefaultsAndSpreadsTheColumn) {
    auto filter = Filter();
    auto colors = Collection(filter.Get(), 14);
    ASSERT_EQ(Call(colors.Get(), 1, DISPATCH_METHOD, {Text(u"PLZ"), Int(1), Int(5), Int(0)}), S_OK);
    // The empty column name takes over the column of the part, so this row also becomes a "PLZ"
    // condition.
    ASSERT_EQ(Call(colors.Get(), 1, DISPATCH_METHOD, {Text(u""), Int(6), Int(9), Int(0xFF)}), S_OK);
    EXPECT_EQ(Count(colors.Get()), 3); // with the placeholder
    // Only the first two rows are read, which also shows that the placeholder sorts behind the
    // real conditions.
    for (LONG i = 0; i < 2; ++i) {
        auto item = Item(colors.Get(), Int(i));
        EXPECT_EQ(Property(item.Get(), 1), "PLZ");
    }
    // The stored row with colour 0 has the default colour.
    bool defaultColour = false;
    // Both rows are searched because the test does not depend on which of them comes first. 65280
    // is the default colour 0x00FF00; the other row keeps its 0xFF.
    for (LONG i = 0; i < 2; ++i) {
        defaultColour |= Property(Item(colors.Get(), Int(i)).Get(), 4) == "65280";
    }
    EXPECT_TRUE(defaultColour);

    auto sizes = Collection(filter.Get(), 15);
    // A size and a factor of 0 count as not given and are stored as 1 and 0.3.
    ASSERT_EQ(
        Call(sizes.Get(), 1, DISPATCH_METHOD, {Text(u"ORT"), Empty(), Empty(), Int(0), Real(0.0)}),
        S_OK);
    auto size = Item(sizes.Get(), Int(0));
    ASSERT_TRUE(size);
    EXPECT_EQ(Property(size.Get(), 4), "1");
    EXPECT_EQ(Property(size.Get(), 5), "0.3");

    auto shapes = Collection(filter.Get(), 16);
    // The shape row gets its defaults in the same way: 0 becomes 10, the empty text becomes
    // "unknown", and the stretch value 2 is stored as 0.
    ASSERT_EQ(Call(shapes.Get(), 1, DISPATCH_METHOD,
                   {Text(u"ORT"), Empty(), Empty(), Int(0), Text(u""), Int(2)}),
              S_OK);
    auto shape = Item(shapes.Get(), Int(0));
    ASSERT_TRUE(shape);
    EXPECT_EQ(Property(shape.Get(), 4), "10");
    EXPECT_EQ(Property(shape.Get(), 5), "unknown");
    EXPECT_EQ(Property(shape.Get(), 6), "0");
    // A stretch value other than 1 reads 0.
    EXPECT_EQ(Call(shape.Get(), 6, DISPATCH_PROPERTYPUT, {Int(2)}), S_OK);
    EXPECT_EQ(Property(Item(shapes.Get(), Int(0)).Get(), 6), "0");
}

TEST_F(ViewFilter, ColumnNameRenamesThePartOrOneRow) {
    auto filter = Filter();
    auto colors = Collection(filter.Get(), 14);
    ASSERT_EQ(Call(colors.Get(), 1, DISPATCH_METHOD, {Text(u"PLZ"), Int(1), Int(5), Int(1)}), S_OK);
    ASSERT_EQ(Call(colors.Get(), 1, DISPATCH_METHOD, {Text(u"PLZ"), Int(6), Int(9), Int(2)}), S_OK);
    const auto names = [&] {
        std::vector<std::string> out;
        for (LONG i = 0; i < Count(colors.Get()); ++i) {
            out.push_back(Property(Item(colors.Get(), Int(i)).Get(), 1));
        }
        // Sorting makes the comparison independent of the row order, which may change when a
        // column is renamed.
        std::sort(out.begin(), out.end());
        return out;
    };
    // One put on row 0 renames both "PLZ" rows, since a part has one column. The placeholder keeps
    // its name.
    ASSERT_EQ(Call(Item(colors.Get(), Int(0)).Get(), 1, DISPATCH_PROPERTYPUT, {Text(u"ORT")}),
              S_OK);
    EXPECT_EQ(names(), (std::vector<std::string>{"NOT_USED", "ORT", "ORT"}));
    // "NOT_USED" changes only that row.
    auto first = Item(colors.Get(), Int(0));
    const std::string before = Property(first.Get(), 1);
    // Makes sure that row 0 is a real condition; with the placeholder there, the next put would
    // change nothing and prove nothing.
    ASSERT_EQ(before, "ORT");
    ASSERT_EQ(Call(first.Get(), 1, DISPATCH_PROPERTYPUT, {Text(u"NOT_USED")}), S_OK);
    EXPECT_EQ(names(), (std::vector<std::string>{"NOT_USED", "NOT_USED", "ORT"}));
    // In lower case it is a name like any other: the part is renamed.
    ASSERT_EQ(Call(Item(colors.Get(), Int(0)).Get(), 1, DISPATCH_PROPERTYPUT, {Text(u"not_used")}),
              S_OK);
    const auto renamed = names();
    EXPECT_EQ(std::count(renamed.begin(), renamed.end(), "not_used"), 2);
}

TEST_F(ViewFilter, RemoveAndItemIndexes) {
    auto filter = Filter();
    Bstr name(u"Standard");
    ASSERT_EQ(filter->Clear(name.b), S_OK);
    auto colors = Collection(filter.Get(), 14);
    // The last row of a part cannot be taken away: the call succeeds, but a placeholder is still
    // there. The text argument two lines further down ends the same way.
    EXPECT_EQ(Call(colors.Get(), 2, DISPATCH_METHOD, {Int(0)}), S_OK);
    EXPECT_EQ(Count(colors.Get()), 1);
    EXPECT_EQ(Call(colors.Get(), 2, DISPATCH_METHOD, {Text(u"a")}), S_OK);
    EXPECT_EQ(Count(colors.Get()), 1);
    EXPECT_EQ(Property(Item(colors.Get(), Int(0)).Get(), 1), "NOT_USED");
    // Three rows, one of them colour.
    Item(colors.Get(), Int(5), E_INVALIDARG);
    // The index is checked in two stages. 5 lies outside the three rows of the whole table and is
    // an invalid argument; 2 lies inside it but beyond the single colour row, which gives
    // E_UNEXPECTED. A text index is refused even if it reads as a number.
    Item(colors.Get(), Int(2), E_UNEXPECTED);
    Item(colors.Get(), Text(u"0"), E_INVALIDARG);

    ASSERT_EQ(Call(colors.Get(), 1, DISPATCH_METHOD, {Text(u"PLZ"), Int(1), Int(5), Int(1)}), S_OK);
    EXPECT_EQ(Count(colors.Get()), 2);
    EXPECT_EQ(Call(colors.Get(), 2, DISPATCH_METHOD, {Int(7)}), E_INVALIDARG);
    EXPECT_EQ(Call(colors.Get(), 2, DISPATCH_METHOD, {Int(0)}), S_OK);
    EXPECT_EQ(Count(colors.Get()), 1);
}

TEST_F(ViewFilter, AnEnumeratorIsASnapshot) {
    auto filter = Filter();
    auto colors = Collection(filter.Get(), 14);
    VARIANT out;
    VariantInit(&out);
    // The enumerator is taken while the collection holds only its placeholder. The row added
    // afterwards raises Count to 2, but the enumerator still yields 1.
    ASSERT_EQ(Call(colors.Get(), DISPID_NEWENUM, DISPATCH_PROPERTYGET, {}, &out), S_OK);
    ComPtr<IEnumVARIANT> items;
    ASSERT_EQ(out.punkVal->QueryInterface(IID_IEnumVARIANT, items.PutVoid()), S_OK);
    VariantClear(&out);
    ASSERT_EQ(Call(colors.Get(), 1, DISPATCH_METHOD, {Text(u"PLZ"), Int(1), Int(5), Int(1)}), S_OK);
    ULONG seen = 0;
    for (;;) {
        VARIANT item;
        VariantInit(&item);
        ULONG fetched = 0;
        // Next returns S_FALSE once fewer items are left than requested, which ends the loop.
        if (items->Next(1, &item, &fetched) != S_OK) {
            break;
        }
        VariantClear(&item);
        ++seen;
    }
    EXPECT_EQ(seen, 1u);
    EXPECT_EQ(Count(colors.Get()), 2);
}

TEST_F(ViewFilter, TwoFilterObjectsShareTheTablesAndSettingsSurviveTheReload) {
    auto first = Filter();
    auto second = Filter();
    // Both filter objects edit the tables of the view rather than copies, so a value put through
    // the first is read through the second.
    ASSERT_EQ(Call(first.Get(), 6, DISPATCH_PROPERTYPUT, {Text(u"NAME1")}), S_OK);
    EXPECT_EQ(Property(second.Get(), 6), "NAME1");
    ASSERT_EQ(first->put_DisplayMaxScale(50000.0), S_OK);
    Bstr empty(u"");
    // The reload replaces the view's tables with the stored ones. The text field and the scale
    // survive only if the puts above have already reached the model.
    ASSERT_EQ(m_view->put_CurrentFilter(empty.b), S_OK); // reload from the model
    double scale = 0;
    EXPECT_EQ(second->get_DisplayMaxScale(&scale), S_OK);
    EXPECT_EQ(scale, 50000.0);
    EXPECT_EQ(m_view->DisplayMaxScale(), 50000.0);
    EXPECT_EQ(com::ToUtf8(m_view->Textfield(0)), "NAME1");
}

TEST_F(ViewFilter, RemoveChoosesTheSuccessor) {
    auto filter = Filter();
    // Preset to TRUE so that the FALSE below must have been written by Remove. An unlisted name is
    // reported through this flag, while the call itself returns S_OK.
    BOOL done = TRUE;
    Bstr unlisted(u"Nirgends");
    EXPECT_EQ(filter->Remove(unlisted.b, &done), S_OK);
    EXPECT_EQ(done, FALSE);

    // A and "Standard": "Standard" becomes current.
    Define(u"A");
    Bstr a(u"A");
    EXPECT_EQ(filter->Remove(a.b, &done), S_OK);
    EXPECT_NE(done, FALSE);
    EXPECT_EQ(com::ToUtf8(m_view->CurrentFilterName()), "Standard");

    // "Standard" alone: defined again.
    Bstr standard(u"Standard");
    EXPECT_EQ(filter->Remove(standard.b, &done), S_OK);
    EXPECT_EQ(m_view->FilterNames(), std::vector<std::u16string>{u"Standard"});
}

TEST_F(ViewFilter, RemovingTheLastNamedFilterResetsStandard) {
    auto filter = Filter();
    BOOL done = FALSE;
    Bstr standard(u"Standard");
    // "Standard" is the only filter here, so removing it just defines it anew. It can be removed
    // for good only after "A" and "B" exist.
    ASSERT_EQ(filter->Remove(standard.b, &done), S_OK);
    Bstr a(u"A");
    Bstr b(u"B");
    Define(u"A");
    Define(u"B");
    ASSERT_EQ(filter->Remove(standard.b, &done), S_OK); // "Standard" was defined again
    ASSERT_EQ(m_view->FilterNames(), (std::vector<std::u16string>{u"A", u"B"}));
    ASSERT_EQ(m_view->put_CurrentFilter(a.b), S_OK);
    EXPECT_EQ(filter->Remove(a.b, &done), S_OK);
    EXPECT_EQ(com::ToUtf8(m_view->CurrentFilterName()), "B");
    // "B" is the last filter left. Removing it brings "Standard" back with fresh tables, whose
    // three rows are the placeholders for colour, size and shape.
    EXPECT_EQ(filter->Remove(b.b, &done), S_OK);
    EXPECT_EQ(m_view->FilterNames(), std::vector<std::u16string>{u"Standard"});
    Bstr current(u"Standard");
    ASSERT_EQ(m_view->put_CurrentFilter(current.b), S_OK);
    EXPECT_EQ(addressmonitor::ConditionRows(m_view->ConditionTable()), 3);
}

TEST_F(ViewFilter, SaveAndClearOfAnotherFilter) {
    auto filter = Filter();
    BOOL saved = FALSE;
    Bstr other(u"Andere");
    // Saving under another name adds a second filter but does not switch to it, so the condition
    // added below still belongs to "Standard".
    ASSERT_EQ(filter->Save(other.b, &saved), S_OK);
    EXPECT_NE(saved, FALSE);
    EXPECT_EQ(com::ToUtf8(m_view->CurrentFilterName()), "Standard");
    EXPECT_EQ(m_view->FilterNames().size(), 2u);

    auto colors = Collection(filter.Get(), 14);
    ASSERT_EQ(Call(colors.Get(), 1, DISPATCH_METHOD, {Text(u"PLZ"), Int(1), Int(5), Int(1)}), S_OK);
    // Unlike Save, Clear makes the named filter current. The collections then show its
    // placeholders and no longer the "PLZ" condition.
    ASSERT_EQ(filter->Clear(other.b), S_OK);
    EXPECT_EQ(com::ToUtf8(m_view->CurrentFilterName()), "Andere");
    for (DISPID id : {14, 15, 16}) {
        EXPECT_EQ(Count(Collection(filter.Get(), id).Get()), 1);
    }
}

TEST_F(ViewFilter, ConditionColumnsOfTheSelectList) {
    auto filter = Filter();
    auto colors = Collection(filter.Get(), 14);
    auto sizes = Collection(filter.Get(), 15);
    ASSERT_EQ(Call(colors.Get(), 1, DISPATCH_METHOD, {Text(u"ORT"), Int(1), Int(5), Int(1)}), S_OK);
    ASSERT_EQ(Call(colors.Get(), 1, DISPATCH_METHOD, {Text(u"ORT"), Int(6), Int(9), Int(2)}), S_OK);
    ASSERT_EQ(
        Call(sizes.Get(), 1, DISPATCH_METHOD, {Text(u"ORT"), Int(1), Int(5), Int(3), Real(1.0)}),
        S_OK);
    // The number behind a name is the column's kind, -1 for those not taken from a condition.
    // "ORT" is listed once per part that uses it, not once per row: two colour rows and one size
    // row give two entries.
    EXPECT_EQ(SelectNames(), (std::vector<std::string>{"X:-1", "Y:-1", "GEOFLAGS:-1", "KDNR:-1",
                                                       "AUTOINC:-1", "ORT:1", "ORT:0"}));
    EXPECT_EQ(m_view->DefaultColor(), 0x00FF00);
}

TEST_F(ViewFilter, AColumnNameNoTableHoldsIsLeftOutAndReported) {
    std::u16string before;
    ASSERT_TRUE(m_view->Queries().BuildRectangleQuery({0, 10, 10, 0}, before, false, false));
    auto filter = Filter();
    auto colors = Collection(filter.Get(), 14);
    // Drops events from the set-up, so that the first one found below stems from this Add.
    m_events->events.clear();
    ASSERT_EQ(Call(colors.Get(), 1, DISPATCH_METHOD, {Text(u"X) OR (1=1"), Int(1), Int(5), Int(1)}),
              S_OK);
    std::u16string after;
    // The rectangle and flags are the same as before, so a difference could come only from the new
    // condition. Its column name consists of SQL text and would change the statement if it were
    // copied into it.
    ASSERT_TRUE(m_view->Queries().BuildRectangleQuery({0, 10, 10, 0}, after, false, false));
    EXPECT_EQ(com::ToUtf8(after), com::ToUtf8(before));
    ASSERT_FALSE(m_events->events.empty());
    EXPECT_EQ(m_events->events.front(),
              "AMView::InitGraphicalFilter|Column not found: X) OR (1=1|view");
    // The query runs on the model.
    ComPtr<IUnknown> records;
    Bstr query(after);
    EXPECT_EQ(m_model->GetRecordSetByQuery(query.b, records.ReleaseAndGetAddressOf()), S_OK);
}

TEST_F(ViewFilter, CanSearchByStateAndScale) {
    auto filter = Filter();
    ASSERT_EQ(filter->put_DisplayMaxScale(10000.0), S_OK);
    // The second argument switches the given flags off (0) or on (1). Being selectable alone is
    // not enough: the map scale must also be within the filter's limit.
    m_view->put_State(static_cast<ELayerState>(lsALLSELECTABLE | lsEXCLUSIVESELECTABLE), 0);
    m_view->put_State(lsSELECTABLE, 1);
    ComPtr<ILayerCommando> commando;
    m_view->SetCurrentMapScale(20000.0);
    EXPECT_FALSE(m_view->CanSearch(commando));
    // The limit is inclusive: 10000 can be searched at a maximum of 10000, whereas 20000 cannot.
    m_view->SetCurrentMapScale(10000.0);
    EXPECT_TRUE(m_view->CanSearch(commando));
    EXPECT_TRUE(commando);
}

TEST_F(ViewFilter, RecordMethodsReachTheModel) {
    ComPtr<IUnknown> records;
    VARIANT_BOOL done = VARIANT_FALSE;
    // The name between percent signs is replaced by the model's index table before the statement
    // runs; as written it would not be valid SQL.
    Bstr query(u"SELECT KDNR FROM %IndexTab%");
    EXPECT_EQ(m_view->GetRecordSetByQuery(query.b, records.ReleaseAndGetAddressOf(), &done), S_OK);
    EXPECT_EQ(done, VARIANT_TRUE);
    EXPECT_TRUE(records);
    Bstr wrong(u"SELECT NOSUCHCOLUMN FROM %IndexTab%");
    // A failing statement still returns S_OK. Callers have to look at the flag, which turns false,
    // and not at the HRESULT.
    EXPECT_EQ(m_view->GetRecordSetByQuery(wrong.b, records.ReleaseAndGetAddressOf(), &done), S_OK);
    EXPECT_EQ(done, VARIANT_FALSE);
    VARIANT columns;
    VariantInit(&columns);
    EXPECT_EQ(m_view->GetColumns(&columns), S_OK);
    EXPECT_NE(columns.vt, VT_EMPTY);
    VariantClear(&columns);
    VARIANT names;
    VariantInit(&names);
    ASSERT_EQ(m_view->GetFilterNames(&names), S_OK);
    EXPECT_EQ(names.vt, VT_ARRAY | VT_VARIANT);
    VariantClear(&names);
}

TEST_F(ViewFilter, PaintFilterAndVisibleObjects) {
    const int start = m_view->refreshes;
    EXPECT_EQ(m_view->put_PaintFilter(nullptr), S_OK); // inactive already: no repaint
    EXPECT_EQ(m_view->refreshes, start);
    ComPtr<IHandleSet> empty;
    ASSERT_EQ(
        CoCreateInstance(CLSID_HandleSet, nullptr, CLSCTX_ALL, IID_IHandleSet, empty.PutVoid()),
        S_OK);
    // An empty set differs from null: it switches the filter on with nothing in its list, while
    // null switches it off.
    EXPECT_EQ(m_view->put_PaintFilter(empty.Get()), S_OK);
    EXPECT_TRUE(m_view->PaintFilterActive());
    EXPECT_TRUE(m_view->PaintFilterList().empty());
    EXPECT_EQ(m_view->put_PaintFilter(nullptr), S_OK);
    EXPECT_FALSE(m_view->PaintFilterActive());
    ComPtr<IHandleSet> out;
    // With the filter off, the getter still hands out a set, an empty one, instead of null. The
    // count starts at -1 so that the 0 must come from the set.
    ASSERT_EQ(m_view->get_PaintFilter(out.ReleaseAndGetAddressOf()), S_OK);
    LONG count = -1;
    out->get_Count(&count);
    EXPECT_EQ(count, 0);

    VARIANT visible;
    VariantInit(&visible);
    ASSERT_EQ(m_view->get_VisibleObjects(&visible), S_OK);
    ASSERT_EQ(visible.vt, VT_ARRAY | VT_VARIANT);
    EXPECT_EQ(SafeArrayGetDim(visible.parray), 2u);
    LONG upper = 0;
    SafeArrayGetUBound(visible.parray, 1, &upper);
    // Dimension 1 runs over the fields of an object and ends at 5. Dimension 2 runs over the
    // objects; its upper bound of -1, one below a lower bound of 0, means that there are none.
    EXPECT_EQ(upper, 5);
    SafeArrayGetUBound(visible.parray, 2, &upper);
    EXPECT_EQ(upper, -1);
    VariantClear(&visible);
}

TEST_F(ViewFilter, DescriptionColumnsSkipAnUnmappedOne) {
    // Closes the model opened by SetUp before Open writes a different description to the same
    // path. The view is replaced too, so nothing loaded from the first model carries over.
    // TearDown runs once more after the test, on the second model.
    TearDown();
    m_model.Reset();
    m_view = MakeComObject<CountingView>();
    auto description = fixtures::SharedGeoIndex();
    // DESCRIPTION3 gets a column while DESCRIPTION2 has none. The gap must not end the list:
    // "NAME1" follows directly after "BESCHREIBUNG".
    description.references.push_back({"DESCRIPTION3", "NAME1"});
    Open(description);
    Define(u"Standard");
    std::vector<std::string> names;
    for (const auto& column : m_view->Queries().DescriptionColumns()) {
        names.push_back(com::ToUtf8(column.name));
    }
    EXPECT_EQ(names, (std::vector<std::string>{"BESCHREIBUNG", "NAME1"}));
}

} // namespace
} // namespace viewtest
