// The view on a scripted model whose filter manager answers what a test sets: the names text,
// filters with null and placeholder cells, a refused commit, a model without filters.
#include "addressmonitor/view/tests/ViewFixture.h"

#include "common/variant/VariantArray.h"
#include "kernel/layers/LayerModel.h"
#include "platform/com/ErrorInfo.h"
#include "testing/doubles/FakeMapView.h"
#include "testing/doubles/FakeNotUsed.h"

#include <cmath>

namespace viewtest {
namespace {

using addressmonitor::CAMView;

// A null pointer writes a VT_NULL cell, which the view tells apart from a cell that was never
// written. The local variant is cleared after SetAt, so the helper keeps no string.
void SetText(VariantArray& array, int32_t row, int32_t column, const char16_t* text) {
    VARIANT v;
    VariantInit(&v);
    if (text == nullptr) {
        v.vt = VT_NULL;
    } else {
        v.vt = VT_BSTR;
        v.bstrVal = SysAllocString(text);
    }
    array.SetAt(v, row, column);
    VariantClear(&v);
}

// A VT_I4 variant owns nothing, so unlike SetText this needs no VariantClear.
void SetInt(VariantArray& array, int32_t row, int32_t column, int32_t value) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = value;
    array.SetAt(v, row, column);
}

// A filter as the model hands it out (view layout): condition rows {name, part, colour} and the
// text fields (null for a null cell).
struct ScriptedFilter {
    // One pair per condition row: the column name and the number of the part it belongs to.
    std::vector<std::pair<const char16_t*, int32_t>> conditions;
    const char16_t* textfield1 = nullptr;
    // When set, get_Filter skips the cell altogether and textfield1 is ignored.
    bool textfield1Unset = false; // the cell stays empty rather than null
};

// The layer model without filters: a plain layer model.
class PlainModel : public CLayerModel<PlainModel> {
public:
    // It carries the same class id as ScriptedModel but does not offer IAMGraphicalFilterManager,
    // so the view has nowhere to get a filter from.
    PlainModel() : CLayerModel(&CLSID_AMModel) {}
    CARTAVION_FAKE_NOT_USED(get_TotalRect(RECT*))
    CARTAVION_FAKE_NOT_USED(get_Categories(LONG*, LONG*))
};

// Answers come from the public members below, which a test may change between two calls into the
// view. Nothing the view defines or removes is written back to them, so the scripted filters stay
// as the test set them.
class ScriptedModel : public CLayerModel<ScriptedModel, IAMModel3, IAMGraphicalFilterManager> {
public:
    ScriptedModel() : CLayerModel(&CLSID_AMModel) {}

    // Handed out as it stands; splitting it at the slashes is the view's work.
    std::u16string namesText;
    std::map<std::u16string, ScriptedFilter> filters;
    HRESULT defineResult = S_OK;
    // Counts refused calls too, because it is raised before defineResult is looked at.
    int defines = 0;

    HRESULT get_Filter(BSTR name, VARIANT* conditions, VARIANT* properties) override {
        // A null BSTR means an empty string in COM, and building a string from a null pointer
        // would be undefined, so it is looked up as an empty name.
        const auto it = filters.find(name == nullptr ? u"" : name);
        if (it == filters.end()) {
            return E_FAIL;
        }
        const auto& rows = it->second.conditions;
        {
            // One row per condition and ten columns, of which 0 is the name, 1 the part, 4 the
            // colour and 9 the stretch value. The block ends the array object before the
            // properties are built.
            VariantArray table(*conditions, static_cast<int32_t>(rows.size()), 0, 10, 0);
            for (size_t i = 0; i < rows.size(); ++i) {
                const auto row = static_cast<int32_t>(i);
                SetText(table, row, 0, rows[i].first);
                SetInt(table, row, 1, rows[i].second);
                // The same colour goes into each row, so a test can tell whether a row set the
                // default colour: 0x123456 if one did, -1 if not.
                SetInt(table, row, 4, 0x123456);
                if (rows[i].second == 2) {
                    SetText(table, row, 9, nullptr); // a null stretch cell
                }
            }
        }
        // A single row of nine cells; cell 1 is the first text field.
        VariantArray props(*properties, 1, 0, 9, 0);
        if (!it->second.textfield1Unset) {
            SetText(props, 0, 1, it->second.textfield1);
        }
        return S_OK;
    }
    HRESULT DefineFilter(BSTR, VARIANT*, VARIANT*, INT) override {
        ++defines;
        // A refusal also leaves an error description on the thread, as a COM server does, so that
        // a test can check that the view passes on the model's own words and not just the code.
        if (FAILED(defineResult)) {
            ComPtr<ICreateErrorInfo> create;
            CreateErrorInfo(create.ReleaseAndGetAddressOf());
            create->SetDescription(const_cast<LPOLESTR>(u"refused by the model"));
            ComPtr<IErrorInfo> info;
            // The description is set through ICreateErrorInfo, but SetErrorInfo takes an
            // IErrorInfo, hence the query for the other interface.
            create->QueryInterface(IID_IErrorInfo, info.PutVoid());
            SetErrorInfo(0, info.Get());
        }
        return defineResult;
    }
    HRESULT removeResult = S_OK;
    // The filter stays in the map even when the removal succeeds.
    HRESULT RemoveFilter(BSTR) override { return removeResult; }
    HRESULT get_FilterNames(BSTR* names) override {
        *names = SysAllocStringLen(namesText.data(), static_cast<UINT>(namesText.size()));
        return S_OK;
    }
    HRESULT get_References(VARIANT* references) override {
        // The row number is the role and column 1 the name of the column that plays it. Only the
        // id, the two coordinates and the flags are filled; the other rows stay empty, so the view
        // sees no address columns.
        VariantArray array(*references, 19, 0, 2, 0);
        const std::pair<int32_t, const char16_t*> roles[] = {
            {0, u"KDNR"}, {13, u"X"}, {14, u"Y"}, {18, u"GEOFLAGS"}};
        for (const auto& [row, name] : roles) {
            SetText(array, row, 1, name);
        }
        return S_OK;
    }
    HRESULT get_ImagePath(BSTR* path) override {
        *path = SysAllocString(u"/pictures");
        return S_OK;
    }
    CARTAVION_FAKE_NOT_USED(get_TotalRect(RECT*))
    CARTAVION_FAKE_NOT_USED(get_Categories(LONG*, LONG*))
    CARTAVION_FAKE_NOT_USED(Open(BSTR, BSTR, BSTR, LONG))
    CARTAVION_FAKE_NOT_USED(Close())
    CARTAVION_FAKE_NOT_USED(InsertGeoRecord(VARIANT*))
    CARTAVION_FAKE_NOT_USED(UpdateGeoRecord(VARIANT*))
    CARTAVION_FAKE_NOT_USED(DeleteGeoRecord(VARIANT))
    CARTAVION_FAKE_NOT_USED(DeleteAllGeoRecords())
    // A query answers a recordset that is not open (a host's model whose recordset went).
    HRESULT GetRecordSetByQuery(BSTR, IUnknown** out) override {
        *out = CreateAdoObject<_Recordset>(CLSID_Recordset).Detach();
        // The call itself succeeds, so the failure shows up only when the view reads the rows. The
        // spider and drawing tests depend on that.
        return S_OK;
    }
    CARTAVION_FAKE_NOT_USED(SearchAddress(LONGLONG, BSTR, BSTR, BSTR, BSTR, BSTR, BSTR, BSTR, BSTR,
                                          VARIANT*))
    CARTAVION_FAKE_NOT_USED(IDExists(VARIANT, SHORT*))
    CARTAVION_FAKE_NOT_USED(AutoMove(LONG))
    CARTAVION_FAKE_NOT_USED(get_Schema(IAMSchema**))
    CARTAVION_FAKE_NOT_USED(CorridorSearch(RECT, VARIANT*))
    CARTAVION_FAKE_NOT_USED(put_SpecialMode(LONG))
    CARTAVION_FAKE_NOT_USED(get_SpecialMode(LONG*))
    CARTAVION_FAKE_NOT_USED(get_GeoIndexName(BSTR*, BSTR*, BSTR*))
    CARTAVION_FAKE_NOT_USED(CorridorSearchExt(VARIANT*, VARIANT*))
    CARTAVION_FAKE_NOT_USED(get_InternalIDs(VARIANT*, IHandleSet2**))
    CARTAVION_FAKE_NOT_USED(SearchAddressExt(LONGLONG, BSTR, BSTR, BSTR, BSTR, BSTR, BSTR, BSTR,
                                             BSTR, VARIANT*))
    CARTAVION_FAKE_NOT_USED(GetGeoflags(LONG, LONG, LONG*))
};

class ScriptedView : public ::testing::Test {
protected:
    // The event log is connected before the model gets its presenter and the view its model, so
    // events raised while attaching are recorded as well. The filters are in place by then too.
    void SetUp() override {
        ComPtr<IConnectionPoint> point;
        ASSERT_EQ(
            m_presenter->FindConnectionPoint(IID_IAMErrorEvents, point.ReleaseAndGetAddressOf()),
            S_OK);
        DWORD cookie = 0;
        ASSERT_EQ(point->Advise(m_events->GetUnknown(), &cookie), S_OK);
        m_model->put_LayerPresenter(m_presenter.Get());
        // A has a real column and a placeholder row, B has a null text field, and C has a row of
        // part 2, for which get_Filter writes the null stretch cell.
        m_model->filters[u"A"] = {{{u"ORT", 0}, {u"nicht verwendet", 0}}, u"Name"};
        m_model->filters[u"B"] = {{{u"ORT", 0}}, nullptr};
        m_model->filters[u"C"] = {{{u"ORT", 2}}, u"Name"};
        ASSERT_EQ(m_view->put_LayerModel(m_model.Get()), S_OK);
    }
    // The reverse of SetUp: the view lets go of the model while the model still has its presenter.
    void TearDown() override {
        m_view->put_LayerModel(nullptr);
        m_model->put_LayerPresenter(nullptr);
    }
    HRESULT Current(const char16_t* name) {
        Bstr text(name);
        return m_view->put_CurrentFilter(text.b);
    }

    ComPtr<ScriptedModel> m_model = MakeComObject<ScriptedModel>();
    ComPtr<addressmonitor::CAMPresenter> m_presenter =
        MakeComObject<addressmonitor::CAMPresenter>();
    ComPtr<EventLog> m_events = MakeComObject<EventLog>();
    ComPtr<CAMView> m_view = MakeComObject<CAMView>();
};

// A slash separates names, an empty piece between two slashes is kept as a name, and blanks around
// a name are cut. An empty text gives one empty name, not an empty list.
TEST_F(ScriptedView, FilterNamesText) {
    const struct {
        std::u16string text;
        std::vector<std::string> names;
    } cases[] = {
        {u"A/B", {"A", "B"}},
        {u"A//B", {"A", "", "B"}},
        {u"", {""}},
        {u" A / B ", {"A", "B"}},
    };
    for (const auto& c : cases) {
        m_model->namesText = c.text;
        VARIANT names;
        VariantInit(&names);
        ASSERT_EQ(m_view->GetFilterNames(&names), S_OK);
        std::vector<std::string> got;
        {
            VariantArray array(names);
            // Names come back as one per row in column 0. The array object lives in its own block
            // so that it is gone before VariantClear frees the data it works on.
            for (int32_t i = 0; i < array.Rows(); ++i) {
                got.push_back(U8(array.GetAt(i, 0).bstrVal));
            }
        }
        EXPECT_EQ(got, c.names) << com::ToUtf8(c.text);
        VariantClear(&names);
    }
}

TEST_F(ScriptedView, PlaceholdersAndNullTextFields) {
    ASSERT_EQ(Current(u"A"), S_OK);
    EXPECT_EQ(m_view->DefaultColor(), 0x123456); // the "nicht verwendet" row
    // The view keeps the field name in capitals, although the model holds "Name".
    EXPECT_EQ(com::ToUtf8(m_view->Textfield(0)), "NAME");
    EXPECT_EQ(com::ToUtf8(m_view->ImageFolder()), "/pictures");
    ASSERT_EQ(Current(u"B"), S_OK);
    EXPECT_EQ(com::ToUtf8(m_view->Textfield(0)), "NAME"); // kept
    std::vector<std::string> names;
    for (const auto& column : m_view->Queries().SelectList()) {
        names.push_back(com::ToUtf8(column.name));
    }
    // The base columns come first with KDNR as the id, then AUTOINC, then the condition's column.
    // The text field kept from A adds no column of its own here.
    EXPECT_EQ(names, (std::vector<std::string>{"X", "Y", "GEOFLAGS", "KDNR", "AUTOINC", "ORT"}));
}

// Setting a property through the filter object commits it to the model at once by DefineFilter. If
// that fails, the caller gets the model's code and the view reads the filter again, so the
// rejected value does not linger.
TEST_F(ScriptedView, ARefusedCommitAnswersTheModelsFailureAndReloads) {
    ASSERT_EQ(Current(u"A"), S_OK);
    m_model->defineResult = E_FAIL;
    ComPtr<IAMFilterDispatch> filter;
    ASSERT_EQ(m_view->get_Filter(filter.ReleaseAndGetAddressOf()), S_OK);
    Bstr text(u"NAME1");
    EXPECT_EQ(filter->put_Textfield1(text.b), E_FAIL);
    ComPtr<IErrorInfo> error;
    // GetErrorInfo also takes the error off the thread, so each later check sees a new one. That
    // the model's text arrives here shows that the reload did not overwrite it.
    ASSERT_EQ(GetErrorInfo(0, error.ReleaseAndGetAddressOf()), S_OK);
    BSTR description = nullptr;
    error->GetDescription(&description);
    EXPECT_EQ(U8(description), "refused by the model");
    SysFreeString(description);
    BSTR shown = nullptr;
    EXPECT_EQ(filter->get_Textfield1(&shown), S_OK);
    EXPECT_EQ(U8(shown), "Name"); // what the model holds
    SysFreeString(shown);
    // Save and Remove tell a refusal by their flag; a refused Remove changes nothing more.
    BOOL saved = TRUE;
    EXPECT_EQ(filter->Save(text.b, &saved), S_OK);
    EXPECT_EQ(saved, FALSE);
    // Save answers S_OK but must still have left an error behind; fetching it also clears the
    // thread for the next step.
    ASSERT_EQ(GetErrorInfo(0, error.ReleaseAndGetAddressOf()), S_OK);
    m_model->namesText = u"A"; // A alone: a removal would define "Standard" in its place
    m_model->removeResult = E_FAIL;
    // Taken after the property change and Save, both of which may have raised the counter; only a
    // define caused by Remove would change it now.
    const auto defines = m_model->defines;
    Bstr a(u"A");
    BOOL removed = TRUE;
    EXPECT_EQ(filter->Remove(a.b, &removed), S_OK);
    EXPECT_EQ(removed, FALSE);
    EXPECT_EQ(m_model->defines, defines); // no "Standard" defined in its place
    BSTR current = nullptr;
    ASSERT_EQ(m_view->get_CurrentFilter(&current), S_OK);
    EXPECT_EQ(U8(current), "A");
    SysFreeString(current);
}

// Map units are metres; every point lies on the equator.
class MetricTransform : public ComObject<MetricTransform, ITransform2> {
public:
    CARTAVION_FAKE_NOT_USED(get_LogicalRect(RECT*))
    CARTAVION_FAKE_NOT_USED(put_LogicalRect(RECT, ENavigateFlags))
    CARTAVION_FAKE_NOT_USED(get_PixelRect(RECT*))
    CARTAVION_FAKE_NOT_USED(put_PixelRect(RECT, ENavigateFlags))
    CARTAVION_FAKE_NOT_USED(get_RotationAngle(double*))
    CARTAVION_FAKE_NOT_USED(put_RotationAngle(double, ENavigateFlags))
    CARTAVION_FAKE_NOT_USED(ShrinkTrans(ECoordFormat, ECoordFormat, POINT*, LONG*))
    HRESULT Trans(ECoordFormat, ECoordFormat, POINT* points, LONG count) override {
        // Whatever the two formats are, x passes through unchanged and y becomes 0, in place.
        for (LONG i = 0; i < count; ++i) {
            points[i].y = 0;
        }
        return S_OK;
    }
    // Plain straight-line distance: (0, 0) to (3, 4) is 5 metres. The cast makes the subtraction
    // run in double, where two far apart LONG values cannot overflow.
    HRESULT Distance(POINT a, POINT b, double* metres) override {
        *metres = std::hypot(double(a.x) - b.x, double(a.y) - b.y);
        return S_OK;
    }
};

class MetricMapView : public testing_fakes::FakeMapView {
public:
    // Each call makes a new transform, and Detach hands its reference to the caller, who must
    // release it.
    HRESULT get_Transform(ITransform** out) override {
        *out = ComPtr<ITransform>(MakeComObject<MetricTransform>()).Detach();
        return S_OK;
    }
    // A square of 10000 units with top above bottom. The spider test's search point (5000, 5000)
    // is its centre.
    HRESULT get_TotalRect(RECT* out) override {
        *out = RECT{0, 10000, 10000, 0};
        return S_OK;
    }
};

// A pass whose rows cannot be read is reported in the module's words and the search goes on to
// its end: the recordset it leaves closed does not end the call with an exception.
TEST_F(ScriptedView, ASpiderPassThatCannotReadItsRowsIsReportedAndTheSearchEnds) {
    ASSERT_EQ(Current(u"A"), S_OK);
    auto mapView = MakeComObject<MetricMapView>();
    ASSERT_EQ(m_view->put_MapView(mapView->GetUnknown()), S_OK);
    VARIANT result;
    VariantInit(&result);
    // Clears the thread's error first, so that the one read later must come from the search.
    SetErrorInfo(0, nullptr);
    // The failed pass shows neither in the return code nor in the result, which stays empty; only
    // the error object and the event tell of it.
    EXPECT_EQ(m_view->SpiderSearch(POINT{5000, 5000}, 1, 5, 1, &result), S_OK);
    EXPECT_EQ(result.vt, VT_EMPTY);
    ComPtr<IErrorInfo> error;
    ASSERT_EQ(GetErrorInfo(0, error.ReleaseAndGetAddressOf()), S_OK);
    BSTR description = nullptr;
    error->GetDescription(&description);
    const std::string text = U8(description);
    SysFreeString(description);
    // rfind with start 0 can match only at the beginning, so comparing with 0 tests for a prefix.
    // The line number after it is left open, since it moves with each edit of that source.
    EXPECT_EQ(text.rfind("File: AMViewSpider.cpp, Line: ", 0), 0u) << text;
    EXPECT_NE(text.find(" [SpiderSearch]: "), std::string::npos) << text;
    ASSERT_FALSE(m_events->events.empty());
    EXPECT_EQ(m_events->events.back().rfind("AMView", 0), 0u) << m_events->events.back();
    // The fixture's TearDown does not know about this map view, so the test detaches it itself.
    m_view->put_MapView(nullptr);
}

// A drawing step whose rows cannot be read (the model's recordset is not open) tells the
// component's own description for "DrawSymbols", with the layer model, and ends with S_OK.
TEST_F(ScriptedView, ADrawingStepThatCannotReadItsRowsTellsTheComponentsError) {
    ASSERT_EQ(Current(u"A"), S_OK);
    auto mapView = MakeComObject<MetricMapView>();
    ASSERT_EQ(m_view->put_MapView(mapView->GetUnknown()), S_OK);
    HDC dc = CreateCompatibleDC(nullptr);
    // Paint takes device contexts as LONG, so the handle goes through intptr_t before it is
    // narrowed.
    const auto handle = static_cast<LONG>(reinterpret_cast<intptr_t>(dc));
    SetErrorInfo(0, nullptr);
    // Attaching and choosing the filter may have raised events; emptying the log makes the count
    // of one below speak for the paint alone.
    m_events->events.clear();
    EXPECT_EQ(m_view->Paint(handle, handle, RECT{0, 10000, 10000, 0}, CAMView::kPriorities[0]),
              S_OK);
    // Deleted before the first ASSERT after the paint, because a failed ASSERT leaves the test at
    // once and would leak it.
    DeleteDC(dc);
    ComPtr<IErrorInfo> error;
    ASSERT_EQ(GetErrorInfo(0, error.ReleaseAndGetAddressOf()), S_OK);
    BSTR description = nullptr;
    error->GetDescription(&description);
    const std::string text = U8(description);
    SysFreeString(description);
    EXPECT_NE(text.find(" [DrawSymbols]: "), std::string::npos) << text;
    // Neither the error object nor the event may fall back to the general wording; the two spell
    // it with a different first letter, so each is searched for its own form.
    EXPECT_EQ(text.find("internal error"), std::string::npos) << text;
    ASSERT_EQ(m_events->events.size(), 1u);
    const std::string& event = m_events->events.back();
    EXPECT_EQ(event.rfind("AMView::DrawSymbols|", 0), 0u) << event;
    EXPECT_EQ(event.find("Internal error"), std::string::npos) << event;
    m_view->put_MapView(nullptr);
}

// Only a name that reads NOT_USED or NICHT VERWENDET is a placeholder row; a blank or padded
// name is a column that is not in use, which neither sets a default nor adds a column.
TEST_F(ScriptedView, OnlyAnExactPlaceholderNameSetsTheDefaults) {
    // Compare with the column check in FilterTables, which ignores blanks at the ends: there "
    // NOT_USED " is a column not in use, but it is still no placeholder row.
    m_model->filters[u"D"] = {{{u"   ", 0}, {u" NOT_USED ", 0}, {u"ORT", 0}}, nullptr};
    ASSERT_EQ(Current(u"D"), S_OK);
    // -1 means that no row set a default, although all three rows carry the colour 0x123456.
    EXPECT_EQ(m_view->DefaultColor(), -1);
    EXPECT_EQ(m_view->Queries().SelectList().back().name, u"ORT");
}

// An empty text-field cell reads as an empty text and replaces the previous filter's field; only
// a null cell keeps it.
TEST_F(ScriptedView, AnEmptyTextFieldCellClearsTheField) {
    // The third value sets textfield1Unset, so the null before it is never written and the cell
    // stays empty instead of null.
    m_model->filters[u"E"] = {{{u"ORT", 0}}, nullptr, true};
    ASSERT_EQ(Current(u"A"), S_OK);
    // Checked first, because the empty text below proves a replacement only if the field held
    // something before.
    ASSERT_EQ(com::ToUtf8(m_view->Textfield(0)), "NAME");
    ASSERT_EQ(Current(u"E"), S_OK);
    EXPECT_EQ(com::ToUtf8(m_view->Textfield(0)), "");
    EXPECT_EQ(m_view->Queries().SelectList().back().name, u"ORT");
}

TEST_F(ScriptedView, ANullStretchCellReadsZero) {
    ASSERT_EQ(Current(u"C"), S_OK);
    ComPtr<IAMFilterDispatch> filter;
    ASSERT_EQ(m_view->get_Filter(filter.ReleaseAndGetAddressOf()), S_OK);
    ComPtr<IShapeConditions> shapes;
    ASSERT_EQ(filter->get_ShapeConditions(shapes.ReleaseAndGetAddressOf()), S_OK);
    VARIANT index;
    VariantInit(&index);
    // Items are counted from 0, and a short integer is accepted as the index.
    index.vt = VT_I2;
    index.iVal = 0;
    ComPtr<IShapeCondition> shape;
    ASSERT_EQ(shapes->get_Item(index, shape.ReleaseAndGetAddressOf()), S_OK);
    // Starts at 7 so that a getter that merely leaves its output alone would fail the check.
    LONG stretch = 7;
    EXPECT_EQ(shape->get_StretchImage(&stretch), S_OK);
    EXPECT_EQ(stretch, 0);
}

// No filter has been made current, so there are no properties to read. The getters then answer
// S_OK and write nothing, which means that a caller has to set its variables beforehand.
TEST_F(ScriptedView, EmptyPropertiesLeaveGettersUntouched) {
    ComPtr<IAMFilterDispatch> filter;
    ASSERT_EQ(m_view->get_Filter(filter.ReleaseAndGetAddressOf()), S_OK);
    double scale = 7.0;
    EXPECT_EQ(filter->get_DisplayMaxScale(&scale), S_OK);
    EXPECT_EQ(scale, 7.0);
    // Only a marker to compare with; it must never be read or passed to SysFreeString.
    auto* untouched = reinterpret_cast<BSTR>(0x10);
    BSTR text = untouched;
    EXPECT_EQ(filter->get_Textfield2(&text), S_OK);
    EXPECT_EQ(text, untouched);
}

// Uses its own view and model, as the fixture's model does have filters, but shares the presenter
// so that the event reaches the same log.
TEST_F(ScriptedView, AModelWithoutFiltersGivesNoFilterAndAnEvent) {
    auto plain = MakeComObject<PlainModel>();
    plain->put_LayerPresenter(m_presenter.Get());
    auto view = MakeComObject<CAMView>();
    ASSERT_EQ(view->put_LayerModel(plain.Get()), S_OK);
    Bstr name(u"Standard");
    // Having no filter is not an error for the caller: the call succeeds, the name becomes
    // "_NONE_" and the event tells which name was asked for.
    EXPECT_EQ(view->put_CurrentFilter(name.b), S_OK);
    EXPECT_EQ(com::ToUtf8(view->CurrentFilterName()), "_NONE_");
    ASSERT_FALSE(m_events->events.empty());
    EXPECT_EQ(m_events->events.back(), "AMView::InitGraphicalFilter|Filtername: Standard|view");
    // These two are not the fixture's objects, so they are taken apart here, view first as in
    // TearDown.
    view->put_LayerModel(nullptr);
    plain->put_LayerPresenter(nullptr);
}

TEST(AMViewAlone, EntryPointsWithoutAModel) {
    // Made as the class factory makes it, so that its construction step runs.
    IAMView4* made = nullptr;
    ASSERT_EQ(CreateComInstance<CAMView>(nullptr, IID_IAMView4, reinterpret_cast<void**>(&made)),
              S_OK);
    ComPtr<CAMView> view(static_cast<CAMView*>(made));
    // The creation returned one reference and the ComPtr took a second; this gives the first one
    // back, so the ComPtr is the only owner.
    made->Release();
    ComPtr<IAMFilterDispatch> filter;
    // A view without a model answers E_PENDING here, whereas a view whose model has no current
    // filter does hand out a filter object.
    EXPECT_EQ(view->get_Filter(filter.ReleaseAndGetAddressOf()), E_PENDING);
    LONG count = 0;
    ASSERT_EQ(view->get_NumPriorities(&count), S_OK);
    ASSERT_EQ(count, 4);
    for (LONG i = 0; i < 4; ++i) {
        ULONG priority = 0;
        view->get_Priority(i, &priority);
        EXPECT_EQ(priority, CAMView::kPriorities[i]);
    }
    VARIANT_BOOL numbers = VARIANT_TRUE;
    EXPECT_EQ(view->get_ShowNumbers(&numbers), S_OK);
    EXPECT_EQ(numbers, VARIANT_TRUE);
    LONG colour = 0;
    EXPECT_EQ(view->get_TransparentColor(&colour), S_OK);
    EXPECT_EQ(colour, 0xFF00FF);

    // Three points are no polygon: refused before any search.
    VARIANT points;
    VariantInit(&points);
    {
        // One row per point with x and y in the two columns. The block ends the array object
        // before Invoke gets the variant.
        VariantArray array(points, 3, 0, 2, 0);
        for (int32_t i = 0; i < 3; ++i) {
            SetInt(array, i, 0, i);
            SetInt(array, i, 1, i);
        }
    }
    VARIANT result;
    VariantInit(&result);
    // One unnamed argument and no named ones. The search is called by its dispatch number, as a
    // script would do it.
    DISPPARAMS params{&points, nullptr, 1, 0};
    ComPtr<ILayerGeoSearchDispatch> search;
    ASSERT_EQ(view->QueryInterface(IID_ILayerGeoSearchDispatch, search.PutVoid()), S_OK);
    EXPECT_EQ(search->Invoke(1, GUID_NULL, 0, DISPATCH_METHOD, &params, &result, nullptr, nullptr),
              E_INVALIDARG);
    VariantClear(&points);
    VariantClear(&result);

    // DataChanged acts as put_CurrentFilter with a null name.
    Bstr x(u"x");
    EXPECT_EQ(view->DataChanged(5, 7, x.b), view->put_CurrentFilter(nullptr));
}

} // namespace
} // namespace viewtest
