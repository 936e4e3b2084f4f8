/*
 * Shows an address layer in a map and answers its scripts, searches and property page. Settings
 * meet in put_CurrentFilter: it reads the model's reference and filter tables into m_queries and
 * asks for a repaint, and LoadProperties and DataChanged go through it too. OnInitPaint caches the
 * map scale and reports the drawing passes needed, and CanSearch later judges by that cached
 * scale. Geographic searches turn pixel points into map units before the model searches. Script
 * calls arrive through two DispatchInvoke overloads, which lead to the same methods that COM
 * clients call directly.
 */
#include "addressmonitor/view/AMView.h"

#include "addressmonitor/geoindex/AmRoutines.h"
#include "addressmonitor/model/AMGuard.h"
#include "addressmonitor/model/AMModel.h"
#include "addressmonitor/view/AMPropertyPage.h"
#include "common/component/ComponentHelpers.h"
#include "common/coord/PointsFromVariant.h"
#include "common/variant/VariantArray.h"
#include "interfaces/selection/SelectionInterfaces.h"
#include "kernel/layers/KernelError.h"
#include "kernel/layers/LayerViewPage.h"
#include "kernel/layers/PageList.h"
#include "mapeditor/connection/ConnectionText.h"
#include "platform/com/OwnedBstr.h"
#include "platform/com/OwnedVariant.h"
#include "platform/com/QuietGuard.h"
#include "platform/gdi/Resources.h"

#include <array>
#include <cmath>
#include <functional>
#include <stdexcept>

namespace addressmonitor {
namespace {

constexpr DISPID kDispFilter = kDispAMFilter;
constexpr DISPID kDispGetFilterNames = kDispAMGetFilterNames;
constexpr DISPID kDispGetColumns = kDispAMGetColumns;
constexpr DISPID kDispSpiderSearch = kDispAMSpiderSearch;
constexpr DISPID kDispResetSpiderSearch = kDispAMResetSpiderSearch;
constexpr DISPID kDispGetRecordSetByQuery = kDispAMGetRecordSetByQuery;
constexpr DISPID kDispInsertGeoRecord = kDispAMInsertGeoRecord;
constexpr DISPID kDispUpdateGeoRecord = kDispAMUpdateGeoRecord;
constexpr DISPID kDispDeleteGeoRecord = kDispAMDeleteGeoRecord;
constexpr DISPID kDispDeleteAllGeoRecords = kDispAMDeleteAllGeoRecords;
constexpr DISPID kDispGetVisibleObjects = kDispAMGetVisibleObjects;
// These two ids belong to ILayerGeoSearchDispatch, which has its own name table and its own
// DispatchInvoke overload. They are not looked up in kDispatchNames, so they need only differ from
// each other.
constexpr DISPID kDispPolygonSearch = 1;
constexpr DISPID kDispIntersectionSearch = 2;

// A script member needs both an entry here and a case in the IAMDispatch2 overload of
// DispatchInvoke; an id without a case answers DISP_E_MEMBERNOTFOUND.
const DispatchName kDispatchNames[] = {
    {u"Filter", kDispFilter},
    {u"GetFilterNames", kDispGetFilterNames},
    {u"GetColumns", kDispGetColumns},
    {u"SpiderSearch", kDispSpiderSearch},
    {u"ResetSpiderSearch", kDispResetSpiderSearch},
    {u"GetRecordSetByQuery", kDispGetRecordSetByQuery},
    {u"InsertGeoRecord", kDispInsertGeoRecord},
    {u"UpdateGeoRecord", kDispUpdateGeoRecord},
    {u"DeleteGeoRecord", kDispDeleteGeoRecord},
    {u"DeleteAllGeoRecords", kDispDeleteAllGeoRecords},
    {u"GetVisibleObjects", kDispGetVisibleObjects},
    {u"GetBigFont", kDispAMGetBigFont},
    {u"PutBigFont", kDispAMPutBigFont},
    {u"GetSmallFont", kDispAMGetSmallFont},
    {u"PutSmallFont", kDispAMPutSmallFont},
    {u"ShowNumbers", kDispAMShowNumbers},
    {u"ColorObjectText", kDispAMColorObjectText},
    {u"ColorObjectTextBK", kDispAMColorObjectTextBK},
    {u"TransparentColor", kDispAMTransparentColor},
};

const DispatchName kGeoSearchNames[] = {
    {u"PolygonSearch", kDispPolygonSearch},
    {u"IntersectionSearch", kDispIntersectionSearch},
};

constexpr std::u16string_view kInternalError = u"internal error";
constexpr std::u16string_view kModelError = u"AMModel ADOError";

using com::TakeText;

// The text of a variant, empty when it does not convert.
std::u16string VariantText(const VARIANT& value) {
    // Both kinds give empty text without a conversion. This matters for VT_NULL, which
    // VariantChangeType refuses to turn into a string.
    if (value.vt == VT_EMPTY || value.vt == VT_NULL) {
        return {};
    }
    VARIANT text;
    VariantInit(&text);
    if (FAILED(VariantChangeType(&text, &value, 0, VT_BSTR))) {
        return {};
    }
    return TakeText(text.bstrVal);
}

bool IsEmptyOrNull(const VARIANT& value) {
    return value.vt == VT_EMPTY || value.vt == VT_NULL;
}

// The argument at position, by reference resolved; null when absent.
const VARIANT* ArgAt(const DISPPARAMS& params, UINT position) {
    // COM stores arguments last to first, with the named ones at the front of rgvarg. With cArgs 3
    // and cNamedArgs 1 there are two positional arguments: position 0 is rgvarg[2], position 1 is
    // rgvarg[1], and position 2 answers null instead of reading the named one.
    const UINT unnamed = params.cArgs - params.cNamedArgs;
    if (position >= unnamed) {
        return nullptr;
    }
    const VARIANT* arg = &params.rgvarg[params.cArgs - 1 - position];
    if (arg->vt == (VT_BYREF | VT_VARIANT) && arg->pvarVal != nullptr) {
        arg = arg->pvarVal;
    }
    return arg;
}

// The caller's result variant of a by-reference out argument at position, else fallback.
VARIANT* OutArg(DISPPARAMS& params, UINT position, VARIANT* fallback) {
    // Just an argument of type VT_BYREF | VT_VARIANT counts as an out argument; a reference to
    // another type, such as VT_BYREF | VT_BSTR, gives the fallback. The fallback may be null,
    // which lets a caller find out that no out argument was passed.
    const UINT unnamed = params.cArgs - params.cNamedArgs;
    if (position < unnamed) {
        VARIANT& arg = params.rgvarg[params.cArgs - 1 - position];
        if (arg.vt == (VT_BYREF | VT_VARIANT) && arg.pvarVal != nullptr) {
            return arg.pvarVal;
        }
    }
    return fallback;
}

// The names of a "/"-separated list, each trimmed; an empty text is one empty name.
std::vector<std::u16string> TrimmedFilterNames(const std::u16string& text) {
    // Unlike SplitFilterNames, which serves the property page, this drops the blanks around a
    // name: "A / B/" gives "A", "B" and an empty name.
    std::vector<std::u16string> names;
    size_t start = 0;
    for (;;) {
        const size_t slash = text.find(u'/', start);
        names.push_back(TrimmedBlanks(std::u16string_view(text).substr(
            start, slash == std::u16string::npos ? std::u16string::npos : slash - start)));
        if (slash == std::u16string::npos) {
            return names;
        }
        start = slash + 1;
    }
}

} // namespace

// Grows or shrinks a rectangle about its centre by moving each side half of the added size. With
// left 0, top 100, right 200, bottom 0, horizontal 1.5 and vertical 2, f is 200 * 0.5 / 2 = 50 and
// d is 100 * 1 / 2 = 50, giving left -50, top 150, right 250, bottom -50. With top below bottom d
// turns negative, so the rectangle still grows for factors above 1.
RECT ScaleRect(const RECT& rect, double horizontal, double vertical) {
    // Worked in doubles and kept to the coordinate range: a rectangle near the range's ends
    // grows past them.
    const double d =
        std::round((static_cast<double>(rect.top) - rect.bottom) * (vertical - 1.0) / 2.0);
    const double f =
        std::round((static_cast<double>(rect.right) - rect.left) * (horizontal - 1.0) / 2.0);
    const auto kept = [](double value) {
        return static_cast<LONG>(
            std::clamp(value, static_cast<double>(INT32_MIN), static_cast<double>(INT32_MAX)));
    };
    return RECT{kept(rect.left - f), kept(rect.top + d), kept(rect.right + f),
                kept(rect.bottom - d)};
}

CAMView::CAMView() : CLayerView(&CLSID_AMView), m_currentFilter(kNoFilter) {
    // The gate lets m_queries check a column name against the model: the first function answers
    // the name to use, or nothing for an unknown column, and the second reports a refused one.
    // Both read m_amModel when they are called, so the gate stays valid when put_LayerModel
    // changes the model.
    m_queries.SetGate(
        [this](const std::u16string& name) -> std::optional<std::u16string> {
            auto* model = dynamic_cast<CAMModel*>(m_amModel.Get());
            if (model == nullptr) {
                return name; // a model of another kind checks its own statements
            }
            return model->IndexColumnName(name);
        },
        [this](const std::u16string& name) {
            FireAMError(u"InitGraphicalFilter", u"Column not found: " + name, m_amModel.Get());
        });
}

CAMView::~CAMView() = default;

void CAMView::ReportInternalError(const std::u16string& method, const char* file, int line) {
    kernel::ReportComError(ExtBSTR(ErrorText(file, line, method, kInternalError).c_str()),
                           IID_IAMView, kAMLogChannel);
}

HRESULT CAMView::FinalConstruct() {
    return AMGuarded([this] { ReportInternalError(u"FinalConstruct"); },
                     [&] {
                         // Registers the same kPriorities table whose entries OnInitPaint reports
                         // by index, so a change to the table's order has to be matched there.
                         SetPriorities(kPriorities, std::size(kPriorities));
                         return S_OK;
                     });
}

HRESULT CAMView::QueryInterface(REFIID riid, void** ppv) {
    if (ppv == nullptr) {
        return E_POINTER;
    }
    *ppv = nullptr;
    // The class has several COM bases, so each group of ids must get the pointer of the right
    // base. IID_IDispatch answers with IAMDispatch2: a script holding the plain IDispatch sees the
    // names in kDispatchNames, and reaches PolygonSearch by name through
    // IID_ILayerGeoSearchDispatch.
    if (riid == IID_IAMView || riid == IID_IAMView2 || riid == IID_IAMView3 ||
        riid == IID_IAMView4) {
        *ppv = static_cast<IAMView4*>(this);
    } else if (riid == IID_IAMDispatch || riid == IID_IAMDispatch2 || riid == IID_IDispatch) {
        *ppv = static_cast<IAMDispatch2*>(this);
    } else if (riid == IID_ILayerGeoSearch) {
        *ppv = static_cast<ILayerGeoSearch*>(this);
    } else if (riid == IID_ILayerGeoSearchDispatch) {
        *ppv = static_cast<ILayerGeoSearchDispatch*>(this);
    } else if (riid == IID_ILayerBitmap) {
        *ppv = static_cast<ILayerBitmap*>(this);
    } else if (riid == IID_ISpecifyPropertyPages) {
        *ppv = static_cast<ISpecifyPropertyPages*>(this);
    } else {
        return CLayerView::QueryInterface(riid, ppv);
    }
    // Reached just for the interfaces matched above; the base class counts its own reference when
    // it answers.
    AddRef();
    return S_OK;
}

HRESULT CAMView::GetPages(CAUUID* pPages) {
    static constexpr CLSID kPages[] = {CLSID_LayerViewPropertyPage, CLSID_AMPropertyPage};
    return ListPropertyPages(kPages, pPages);
}

HRESULT CAMView::get_Bitmap(ULONG* hBitmap) {
    if (hBitmap == nullptr) {
        return E_POINTER;
    }
    // The handle goes out narrowed to 32 bits, which is enough because Windows keeps GDI handles
    // significant in their low 32 bits on 64-bit systems too.
    HBITMAP bitmap = platform::gdi::LoadOwnBitmap(MAKEINTRESOURCEW(kLayerIconResource));
    *hBitmap = static_cast<ULONG>(reinterpret_cast<uintptr_t>(bitmap));
    return S_OK;
}

bool CAMView::SupportsState(ELayerState capability) {
    return capability == lsSUPPORTSELECTION || capability == lsSUPPORTQUICKINFO;
}

// Tells the map which drawing passes this view needs now. Index 0 of kPriorities stands for the
// records, 1 for the selection, 2 for the model's special mode and 3 for spider search results.
// One call reports up to three of them (0, 1 and 3), so an array passed in priorities must have
// room for three; a null array just counts.
HRESULT CAMView::OnInitPaint(LONG, LONG, RECT, ULONG* priorities, LONG* numPriorities) {
    if (numPriorities == nullptr) {
        return E_POINTER;
    }
    *numPriorities = 0;
    if (m_currentFilter == kNoFilter) {
        return S_OK; // no filter current: nothing to draw
    }
    ComPtr<INavigate> navigate;
    // The scale is read before the kPaintNone test, so m_mapScale and m_fineScale stay current for
    // CanSearch even while painting is switched off. When the map view gives no scale, the last
    // one stands.
    if (MapView() && SUCCEEDED(MapView()->QueryInterface(IID_INavigate, navigate.PutVoid())) &&
        navigate) {
        double scale = 0.0;
        if (SUCCEEDED(navigate->get_Scale(&scale))) {
            m_mapScale = scale;
        }
    }
    m_fineScale = m_mapScale <= kFineScale;
    if ((m_paintMode & kPaintNone) != 0) {
        return S_OK;
    }
    // Writes the priority at the current count before raising it, so entries fill the array
    // without gaps whichever passes are skipped.
    const auto report = [&](size_t index) {
        if (priorities != nullptr) {
            priorities[*numPriorities] = kPriorities[index];
        }
        ++*numPriorities;
    };
    LONG specialMode = 0;
    // Special mode 1 replaces the other passes: records, selection and spider results are not
    // reported with it.
    if (m_amModel && SUCCEEDED(m_amModel->get_SpecialMode(&specialMode)) && specialMode == 1) {
        report(2);
        return S_OK;
    }
    if ((m_paintMode & kPaintDrawSelectedOnly) == 0) {
        // m_scales[0] is the filter's DisplayMaxScale. With 50000 there, a map scale of 49999
        // reports the records and 50000 does not. An empty filter name has no scale limit.
        if (m_mapScale < m_scales[0] || m_currentFilter.empty()) {
            report(0);
        } else {
            // Emptying the list keeps get_VisibleObjects and the searches from working with
            // records that were drawn at an earlier scale.
            m_visible.clear(); // the records are not shown at this scale
        }
    }
    ComPtr<INotificationSet2> selection;
    LONG selected = 0;
    // The selection does not depend on the scale test above: selected records are reported at a
    // coarse scale and with kPaintDrawSelectedOnly as well.
    if (SUCCEEDED(get_Selection(selection.ReleaseAndGetAddressOf())) && selection &&
        SUCCEEDED(selection->get_Count(&selected)) && selected > 0) {
        report(1);
    }
    if (!m_queries.SpiderKeys().empty() && (m_paintMode & kPaintIgnoreSpiderResults) == 0) {
        report(3);
    }
    return S_OK;
}

// Asks the view's current layer model for an interface on each call, instead of using the cached
// m_amModel. The result is null when the view has no model or the model lacks the interface, so
// callers must test it.
template <class I> ComPtr<I> CAMView::Model() {
    ComPtr<I> out;
    ComPtr<ILayerModel> model = GetLayerModel(static_cast<ILayerView3*>(this));
    if (model) {
        model->QueryInterface(I::kIid, out.PutVoid());
    }
    return out;
}

void CAMView::FireAMError(const std::u16string& method, const std::u16string& description,
                          IAMModel* model) {
    // Goes from the view's layer model to its presenter and, if that offers IAMErrorEvents, raises
    // the event there; without one of them the error is dropped quietly. The source reads like
    // "AMView::put_CurrentFilter". Since this runs inside catch blocks and error handlers, no
    // exception may leave it.
    try {
        ComPtr<ILayerModel> layerModel = GetLayerModel(static_cast<ILayerView3*>(this));
        if (!layerModel) {
            return;
        }
        ComPtr<ILayerPresenter> presenter = GetLayerPresenter(layerModel.Get());
        ComPtr<IAMErrorEvents> events;
        if (!presenter || FAILED(presenter->QueryInterface(IID_IAMErrorEvents, events.PutVoid()))) {
            return;
        }
        const std::u16string source = u"AMView::" + method;
        const OwnedBstr sourceText(source);
        const OwnedBstr text(description);
        events->OnAMError(sourceText.Get(), text.Get(), model, static_cast<IAMView4*>(this));
    } catch (...) {
        // Reporting never fails its caller.
    }
}

// --- the layer model ---

HRESULT CAMView::put_LayerModel(ILayerModel* model) {
    return com::QuietGuarded(E_FAIL, [&]() -> HRESULT {
        // The cached interface is dropped first, so a null model, or one without IAMModel, leaves
        // m_amModel null rather than pointing at the previous model. The filter is not loaded
        // here; that happens in put_CurrentFilter.
        m_amModel.Reset();
        if (model != nullptr) {
            model->QueryInterface(IID_IAMModel, m_amModel.PutVoid());
        }
        return CLayerView::put_LayerModel(model);
    });
}

ComPtr<IAMGraphicalFilterManager> CAMView::FilterManager() {
    return Model<IAMGraphicalFilterManager>();
}

// An empty vector means that there is no filter manager or that it failed. A manager with an empty
// list gives one empty name instead, so the two cases can be told apart.
std::vector<std::u16string> CAMView::FilterNames() {
    ComPtr<IAMGraphicalFilterManager> manager = FilterManager();
    if (!manager) {
        return {};
    }
    OwnedBstr names;
    if (FAILED(manager->get_FilterNames(names.Out()))) {
        return {};
    }
    return TrimmedFilterNames(names.Text());
}

// --- the current filter ---

HRESULT CAMView::get_CurrentFilter(BSTR* pbstrFilterName) {
    if (pbstrFilterName == nullptr) {
        return E_POINTER;
    }
    *pbstrFilterName =
        SysAllocStringLen(m_currentFilter.data(), static_cast<UINT>(m_currentFilter.size()));
    // SysAllocStringLen returns a valid zero-length string for an empty name, so null here means
    // that memory ran out and not that the name is empty.
    if (*pbstrFilterName == nullptr) {
        return E_OUTOFMEMORY;
    }
    // No filter current: the name "_NONE_" comes out with E_FAIL, without error information.
    return m_currentFilter == kNoFilter ? E_FAIL : S_OK;
}

// Makes a filter current, or reloads the current one when the name is null or empty. A name that
// differs from the current one just in letter case or outer blanks, such as "standard " for
// "Standard", answers S_FALSE and loads nothing; a reload therefore has to come with an empty
// name.
HRESULT CAMView::put_CurrentFilter(BSTR bstrFilterName) {
    const auto report = [this] {
        ReportInternalError(u"put_CurrentFilter");
        FireAMError(u"put_CurrentFilter", u"Filtername:" + m_currentFilter, m_amModel.Get());
    };
    return AMGuarded(report, [&]() -> HRESULT {
        const std::u16string name = com::BstrText(bstrFilterName);
        if (!name.empty()) {
            if (UpperCased(TrimmedBlanks(name)) == UpperCased(TrimmedBlanks(m_currentFilter))) {
                return S_FALSE;
            }
            m_currentFilter = name;
        }
        ComPtr<ILayerModel> model = GetLayerModel(static_cast<ILayerView3*>(this));
        // The order matters: the references set the id and role columns, the filter then builds
        // the select list, and the alias is computed on the finished list. The results of the two
        // Init calls are not passed on. A filter that cannot be loaded leaves kNoFilter current
        // and still answers S_OK, which callers can see through get_CurrentFilter.
        InitReferences(model.Get());
        InitGraphicalFilter(model.Get());
        m_queries.ComputeAutoIncAlias();
        Refresh(layers::kAllRect);
        return S_OK;
    });
}

HRESULT CAMView::DataChanged(LONG, LONG, BSTR) {
    // A null name makes put_CurrentFilter read the references and the filter again under the same
    // name, so changes in the model reach m_queries before the repaint.
    return put_CurrentFilter(nullptr);
}

bool CAMView::InitReferences(ILayerModel* /*model*/) {
    try {
        // Works on the cached m_amModel and not on the parameter, so put_LayerModel must have run
        // before.
        if (!m_amModel) {
            return false;
        }
        OwnedVariant referenceTable;
        VARIANT& references = referenceTable.Get();
        if (FAILED(m_amModel->get_References(&referenceTable.Get()))) {
            FireAMError(u"InitReferences", std::u16string(kModelError), m_amModel.Get());
        }
        // Cleared before the table is checked, so a model without a usable table leaves no id
        // column of an earlier model behind. The other role columns keep their values in that
        // case.
        m_queries.idColumn.clear();
        bool result = true;
        if (IsEmptyOrNull(references) || (references.vt & VT_ARRAY) == 0) {
            return false;
        }
        {
            // The enclosing block ends the life of array before referenceTable is released further
            // down, so the accessor does not outlive the variant it works on.
            VariantArray array(references);
            if (!array.HasData()) {
                result = false;
            } else {
                // Each row of the reference table stands for a role, and column 1 holds the
                // database column that plays it; the row numbers used below are fixed positions in
                // that table.
                const auto cell = [&array](int32_t row) { return array.GetAt(row, 1); };
                const VARIANT id = cell(0);
                if (!IsEmptyOrNull(id)) {
                    m_queries.idColumn = UpperCased(TrimmedBlanks(VariantText(id)));
                }
                // Emptied before rows 6 to 8 are added, so that description columns from the
                // previous table do not stay in the list on a reload.
                m_queries.ClearDescriptionColumns();
                for (const int32_t row : {6, 7, 8}) {
                    const std::u16string name = TrimmedBlanks(VariantText(cell(row)));
                    if (!name.empty()) {
                        m_queries.AddDescriptionColumn(name);
                    }
                }
                // Pairs a row with the member that takes its column name; for example row 13 fills
                // xColumn and row 14 yColumn. An empty or null cell leaves the member as it was,
                // while a cell with just blanks sets it to empty text.
                const std::pair<int32_t, std::u16string*> roles[] = {
                    {1, &m_queries.postalCodeColumn}, {2, &m_queries.townColumn},
                    {3, &m_queries.townPartColumn},   {13, &m_queries.xColumn},
                    {14, &m_queries.yColumn},         {18, &m_queries.geoflagsColumn}};
                for (const auto& [row, member] : roles) {
                    const VARIANT value = cell(row);
                    if (!IsEmptyOrNull(value)) {
                        *member = TrimmedBlanks(VariantText(value));
                    }
                }
            }
        }
        referenceTable = OwnedVariant();
        ComPtr<IAMModel3> model3;
        if (SUCCEEDED(m_amModel->QueryInterface(IID_IAMModel3, model3.PutVoid()))) {
            BSTR image = nullptr;
            model3->get_ImagePath(&image);
            m_imageFolder = TakeText(image);
        }
        return result;
    } catch (...) {
        ReportInternalError(u"InitReferences");
        FireAMError(u"InitReferences", u"", m_amModel.Get());
        return false;
    }
}

// Loads the current filter's condition and property tables and builds the query columns from them.
// There are three ways through: a model without filter manager or IAMModel3 sets kNoFilter, an
// empty filter name loads just the base columns, and a named filter is fetched from the manager.
// True means that the view has a filter state it can paint with.
bool CAMView::InitGraphicalFilter(ILayerModel* model) {
    try {
        ComPtr<IAMGraphicalFilterManager> manager;
        ComPtr<IAMModel3> model3;
        if (model == nullptr ||
            FAILED(model->QueryInterface(IID_IAMGraphicalFilterManager, manager.PutVoid())) ||
            FAILED(model->QueryInterface(IID_IAMModel3, model3.PutVoid()))) {
            // A model of another kind offers no graphical filters: nothing is painted.
            const std::u16string previous = m_currentFilter;
            m_currentFilter = kNoFilter;
            if (model != nullptr) {
                FireAMError(u"InitGraphicalFilter", u"Filtername: " + previous, m_amModel.Get());
            }
            return false;
        }
        if (m_currentFilter.empty()) {
            m_queries.InitBaseColumns();
            return true;
        }
        OwnedVariant properties;
        const OwnedBstr name(m_currentFilter);
        const HRESULT hr = manager->get_Filter(name.Get(), m_conditions.Out(), &properties.Get());
        // A name the manager does not deliver sets kNoFilter, and OnInitPaint then reports no
        // passes. No error event is fired on this path, unlike for a model of another kind.
        if (FAILED(hr)) {
            m_currentFilter = kNoFilter;
            return false;
        }
        // The view keeps its own copy of the property table beside m_conditions, because the local
        // variant is released below.
        VariantCopy(m_properties.Out(), &properties.Get());
        // The conditions must be read first: ReadConditionTable starts the select list with
        // InitBaseColumns, and InitFilterProperties then appends the text field columns to it.
        ReadConditionTable();
        InitFilterProperties(properties.Get());
        properties = OwnedVariant();
        // Reset on each load, so -1 marks a kind for which the new filter has no column.
        m_colorColumn = m_sizeColumn = m_shapeColumn = -1;
        const auto& select = m_queries.SelectList();
        // Remembers where the colour, size and shape columns stand in the select list. The first
        // four entries are passed over. If a kind occurs twice, say at 4 and 6, the later position
        // 6 is kept.
        for (size_t i = 4; i < select.size(); ++i) {
            switch (select[i].kind) {
            case cpColor:
                m_colorColumn = static_cast<int32_t>(i);
                break;
            case cpSize:
                m_sizeColumn = static_cast<int32_t>(i);
                break;
            case cpShape:
                m_shapeColumn = static_cast<int32_t>(i);
                break;
            default:
                break;
            }
        }
        return true;
    } catch (...) {
        ReportInternalError(u"InitGraphicalFilter");
        FireAMError(u"InitGraphicalFilter", u"Filtername: " + m_currentFilter, m_amModel.Get());
        return false;
    }
}

// Splits the rows of the condition table in two: placeholder rows give the default colour, size
// and shape, and rows with a real column name become query columns. False means that there was no
// table to read.
bool CAMView::ReadConditionTable() {
    if (IsEmptyOrNull(m_conditions.Get()) || (m_conditions.Get().vt & VT_ARRAY) == 0) {
        return false;
    }
    // -1 means that the filter names no default of this kind. The reset comes after the type
    // check, so a variant that is no array leaves the defaults and the select list untouched.
    m_defaultColor = m_defaultSize = m_defaultShape = -1;
    m_defaultStretch = false;
    m_queries.InitBaseColumns();
    VariantArray array(m_conditions.Get());
    if (!array.HasData()) {
        return false;
    }
    // Rows are counted from the array's own lower bound: with a lower bound of 1 and three rows,
    // the loop runs over 1, 2 and 3.
    const int32_t first = array.RowLowerBound();
    for (int32_t row = first; row < first + array.Rows(); ++row) {
        const std::u16string name = UpperCased(VariantText(array.GetAt(row, efcColumnName)));
        int32_t part = -1;
        // A part that cannot be read becomes -1, which matches none of cpColor, cpSize and
        // cpShape; the column is then added without a role.
        if (FAILED(array.GetLong(part, row, efcPart))) {
            part = -1;
        }
        if (name.empty()) {
            continue;
        }
        // Only the placeholder names themselves mark a placeholder row; any other name that is
        // not in use (blanks, a padded placeholder name) is left out by AddQueryColumn.
        if (name == kNotUsed || name == kNotUsedGerman) {
            // A placeholder row with part cpColor and colour 255 sets m_defaultColor to 255 and
            // adds no column. Just S_OK counts as a value; other results leave the default at -1.
            int32_t value = 0;
            if (part == cpColor && array.GetLong(value, row, efcColor) == S_OK) {
                m_defaultColor = value;
            } else if (part == cpSize && array.GetLong(value, row, efcPixSize) == S_OK) {
                m_defaultSize = value;
            } else if (part == cpShape && array.GetLong(value, row, efcShape) == S_OK) {
                m_defaultShape = value;
                // The image file and the stretch flag are read just for a picture shape, since the
                // other shapes do not use them here.
                if (value == fsPicture) {
                    m_defaultImageFile = VariantText(array.GetAt(row, efcImagefile));
                    int32_t stretch = 0;
                    if (array.GetLong(stretch, row, efcStretchImage) == S_OK) {
                        // The low 16 bits are compared with 1, so a cell of 1 turns stretching on
                        // and a cell of 0 leaves it off.
                        m_defaultStretch = static_cast<int16_t>(stretch) == 1;
                    }
                }
            }
            continue;
        }
        m_queries.AddQueryColumn(name, part);
    }
    return true;
}

bool CAMView::InitFilterProperties(VARIANT& properties) {
    try {
        if (IsEmptyOrNull(properties) || (properties.vt & VT_ARRAY) == 0) {
            return false;
        }
        VariantArray array(properties);
        if (!array.HasData()) {
            return false;
        }
        // The position in this list is the index in m_scales: 0 is the display limit that
        // OnInitPaint and CanSearch test, 1 to 3 belong to the text fields, 4 to the big font and
        // 5 to the small one. Reordering it would change what those readers see.
        const int32_t scales[] = {efpDisplayMaxScale, efpText1MaxScale,   efpText2MaxScale,
                                  efpText3MaxScale,   efpBigFontMaxScale, efpSmallFontMaxScale};
        for (size_t i = 0; i < std::size(scales); ++i) {
            const VARIANT cell = array.GetAt(0, scales[i]);
            VARIANT number;
            VariantInit(&number);
            // A cell that does not convert to a number, such as a null one, keeps the previous
            // scale. An empty cell does convert and sets the scale to 0.
            if (SUCCEEDED(VariantChangeType(&number, &cell, 0, VT_R8))) {
                m_scales[i] = number.dblVal;
            }
        }
        for (int32_t i = 0; i < 3; ++i) {
            const VARIANT cell = array.GetAt(0, efpTextfield1 + i);
            if (cell.vt == VT_NULL) {
                continue; // the previous text field stays; an empty cell reads as empty text
            }
            VARIANT text;
            VariantInit(&text);
            if (FAILED(VariantChangeType(&text, &cell, 0, VT_BSTR))) {
                continue;
            }
            m_textfields[static_cast<size_t>(i)] = UpperCased(TakeText(text.bstrVal));
            // The text field has to be part of the query so that its value can be fetched with the
            // record. Part -1 keeps it from being taken for a colour, size or shape column.
            m_queries.AddQueryColumn(m_textfields[static_cast<size_t>(i)], -1);
        }
        return true;
    } catch (...) {
        ReportInternalError(u"InitFilterProperties");
        FireAMError(u"InitFilterProperties", m_currentFilter, nullptr);
        return false;
    }
}

// --- paint filter, visible objects, selection ---

HRESULT CAMView::put_PaintFilter(IHandleSet* filter) {
    return com::QuietGuarded(E_FAIL, [&]() -> HRESULT {
        // Copies the handles into m_paintFilter, so later changes to the caller's set have no
        // effect here. Null switches the filter off, whereas a set without handles switches it on
        // with no entries; m_paintFilterActive keeps these two apart, which the empty vector alone
        // could not.
        m_paintFilter.clear();
        // Asks for a repaint when the filter goes from off to on or from on to off. Null while it
        // is already off changes nothing and asks for none.
        if ((m_paintFilterActive && filter == nullptr) ||
            (!m_paintFilterActive && filter != nullptr)) {
            Refresh(layers::kAllRect);
        }
        if (filter != nullptr) {
            LONG count = 0;
            filter->get_Count(&count);
            // Positions in a handle set run from 1 to the count, not from 0; a handle that cannot
            // be read is left out.
            for (LONG position = 1; position <= count; ++position) {
                LONG handle = 0;
                if (SUCCEEDED(filter->GetHandle(position, &handle))) {
                    m_paintFilter.push_back(handle);
                }
            }
            Refresh(layers::kAllRect);
        }
        m_paintFilterActive = filter != nullptr;
        return S_OK;
    });
}

HRESULT CAMView::get_PaintFilter(IHandleSet** out) {
    if (out == nullptr) {
        return E_POINTER;
    }
    *out = nullptr;
    return com::QuietGuarded(E_FAIL, [&]() -> HRESULT {
        // Builds a new set on each call, so a client can change it without touching the view's
        // filter. An inactive filter and an active one without handles both come out as an empty
        // set.
        ComPtr<IHandleSet2> set;
        if (FAILED(CoCreateInstance(CLSID_HandleSet, nullptr, CLSCTX_ALL, IID_IHandleSet2,
                                    set.PutVoid())) ||
            !set) {
            return E_FAIL;
        }
        for (const int32_t value : m_paintFilter) {
            set->AddHandleEx(0, static_cast<ULONG>(value));
        }
        *out = set.Detach();
        return S_OK;
    });
}

HRESULT CAMView::ResetPaintFilter() {
    const bool repaint = !m_paintFilter.empty();
    m_paintFilter.clear();
    m_paintFilterActive = false;
    if (repaint) {
        // The filter is off either way; the repaint is only asked for.
        (void)com::QuietGuarded(E_FAIL, [&] {
            RepaintAll();
            return S_OK;
        });
    }
    return S_OK;
}

HRESULT CAMView::get_VisibleObjects(VARIANT* vResult) {
    if (vResult == nullptr) {
        return E_POINTER;
    }
    return com::QuietGuarded(E_FAIL, [&]() -> HRESULT {
        VariantInit(vResult);
        // The array has six rows and one column for each drawn record. A record with key 17, text
        // "A" and position 100, 200 fills its column with 0, 17, nothing in row 2, "A", 100 and
        // 200; with a negative key, row 0 holds -1 instead of 0.
        VariantArray array(*vResult, 6, 0, static_cast<int32_t>(m_visible.size()), 0);
        for (size_t i = 0; i < m_visible.size(); ++i) {
            const auto column = static_cast<int32_t>(i);
            const VisibleObject& object = m_visible[i];
            VARIANT value;
            VariantInit(&value);
            value.vt = VT_I4;
            value.lVal = object.key < 0 ? -1 : 0;
            array.SetAt(value, 0, column);
            value.lVal = object.key;
            array.SetAt(value, 1, column);
            value.lVal = object.x;
            array.SetAt(value, 4, column);
            value.lVal = object.y;
            array.SetAt(value, 5, column);
            OwnedVariant text;
            text.Get().vt = VT_BSTR;
            text.Get().bstrVal = OwnedBstr(object.text).Release();
            array.SetAt(text.Get(), 3, column);
        }
        return S_OK;
    });
}

bool CAMView::BuildSelectionQuery(std::u16string& query, bool withAddressColumns) {
    // Collects the handles of the current selection as record keys and leaves the statement to
    // m_queries. A missing selection or set is no error here: the key list stays empty, and the
    // result of m_queries decides what the caller gets.
    std::vector<int32_t> keys;
    ComPtr<INotificationSet2> selection;
    if (SUCCEEDED(get_Selection(selection.ReleaseAndGetAddressOf())) && selection) {
        ComPtr<IHandleSet> set;
        if (SUCCEEDED(selection->get_Set(set.ReleaseAndGetAddressOf())) && set) {
            LONG count = 0;
            set->get_Count(&count);
            for (LONG position = 1; position <= count; ++position) {
                LONG handle = 0;
                if (SUCCEEDED(set->GetHandle(position, &handle))) {
                    keys.push_back(handle);
                }
            }
        }
    }
    return m_queries.BuildSelectionQuery(keys, query, withAddressColumns);
}

// Decides whether a search may run and hands out the model's search interface. lsALLSELECTABLE
// settles it at once, without the scale test. Otherwise the layer must be selectable or
// exclusively selectable and, unless the filter name is empty, the scale cached by OnInitPaint
// must lie within DisplayMaxScale: with a limit of 50000, a map at 60000 is not searchable.
bool CAMView::CanSearch(ComPtr<ILayerCommando>& commando) {
    commando.Reset();
    if (!m_amModel || FAILED(m_amModel->QueryInterface(IID_ILayerCommando, commando.PutVoid())) ||
        !commando) {
        return false;
    }
    // A state that cannot be read counts as switched off, so a failing get_State can refuse a
    // search but not allow one.
    const auto state = [this](ELayerState flag) {
        char value = 0;
        return SUCCEEDED(get_State(flag, &value)) && value != 0;
    };
    if (state(lsALLSELECTABLE)) {
        return true;
    }
    if (!state(lsSELECTABLE) && !state(lsEXCLUSIVESELECTABLE)) {
        return false;
    }
    return m_currentFilter.empty() || m_mapScale <= m_scales[0];
}

// --- settings the view keeps ---

void CAMView::RepaintAll() {
    // Only asks for the repaint; whether the map view takes it does not change the setting.
    Refresh(layers::kAllRect);
}

HRESULT CAMView::get_ShowNumbers(VARIANT_BOOL* pbShowNumbers) {
    if (pbShowNumbers == nullptr) {
        return E_POINTER;
    }
    *pbShowNumbers = m_showNumbers ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

HRESULT CAMView::put_ShowNumbers(VARIANT_BOOL bShowNumbers) {
    // Reduced to bool before the comparison, so 1 and VARIANT_TRUE (-1) count as the same setting
    // and do not cause a repaint.
    const bool value = bShowNumbers != VARIANT_FALSE;
    if (value == m_showNumbers) {
        return S_FALSE;
    }
    // Set before the guarded repaint, so the new setting holds even when the repaint fails and the
    // call answers E_FAIL.
    m_showNumbers = value;
    return com::QuietGuarded(E_FAIL, [&]() -> HRESULT {
        RepaintAll();
        return S_OK;
    });
}

HRESULT CAMView::put_PaintMode(LONG lPaintMode) {
    if (lPaintMode == m_paintMode) {
        return S_FALSE;
    }
    m_paintMode = lPaintMode;
    return com::QuietGuarded(E_FAIL, [&]() -> HRESULT {
        RepaintAll();
        return S_OK;
    });
}

// Shared by the three colour setters, which pass their own member by reference. An unchanged value
// answers S_FALSE without a repaint, so a client may set the same colour repeatedly at little
// cost.
HRESULT CAMView::PutColor(LONG& member, LONG value) {
    if (member == value) {
        return S_FALSE;
    }
    member = value;
    return com::QuietGuarded(E_FAIL, [&]() -> HRESULT {
        RepaintAll();
        return S_OK;
    });
}

namespace {
HRESULT GetColor(LONG member, LONG* out) {
    if (out == nullptr) {
        return E_POINTER;
    }
    *out = member;
    return S_OK;
}
} // namespace

HRESULT CAMView::put_ColorObjectText(LONG value) {
    return PutColor(m_colorObjectText, value);
}
HRESULT CAMView::get_ColorObjectText(LONG* out) {
    return GetColor(m_colorObjectText, out);
}
HRESULT CAMView::put_ColorObjectTextBK(LONG value) {
    return PutColor(m_colorObjectTextBK, value);
}
HRESULT CAMView::get_ColorObjectTextBK(LONG* out) {
    return GetColor(m_colorObjectTextBK, out);
}
HRESULT CAMView::put_TransparentColor(LONG value) {
    return PutColor(m_transparentColor, value);
}
HRESULT CAMView::get_TransparentColor(LONG* out) {
    return GetColor(m_transparentColor, out);
}

// --- the label fonts ---

namespace {

// LF_FACESIZE is 32 and counts the terminating zero, which leaves 31 units for the name.
constexpr size_t kFaceLength = LF_FACESIZE - 1;

// The font with the given members; the bytes are the low 8 bits of theirs, a null face is
// empty and a longer one is cut to the 31 units the record holds.
LOGFONTW MakeFont(LONG height, LONG width, LONG escapement, LONG orientation, LONG weight,
                  BYTE italic, BYTE underline, BYTE strikeOut, BYTE charSet, BYTE outPrecision,
                  BYTE clipPrecision, BYTE quality, BYTE pitchAndFamily, BSTR face) {
    LOGFONTW font;
    font.lfHeight = height;
    font.lfWidth = width;
    font.lfEscapement = escapement;
    font.lfOrientation = orientation;
    font.lfWeight = weight;
    font.lfItalic = italic;
    font.lfUnderline = underline;
    font.lfStrikeOut = strikeOut;
    font.lfCharSet = charSet;
    font.lfOutPrecision = outPrecision;
    font.lfClipPrecision = clipPrecision;
    font.lfQuality = quality;
    font.lfPitchAndFamily = pitchAndFamily;
    if (face != nullptr) {
        // A face of 40 units is cut to 31 and the zero goes to index 31, the last one of
        // lfFaceName; a face of 5 units gets its zero at index 5.
        const size_t length = std::min<size_t>(SysStringLen(face), kFaceLength);
        std::copy_n(face, length, font.lfFaceName);
        font.lfFaceName[length] = 0;
    }
    return font;
}

// The thirteen numbers equal and the faces equal with letter case.
bool SameFont(const LOGFONTW& a, const LOGFONTW& b) {
    // The faces are compared up to their terminating zero, so leftover units behind it do not make
    // two fonts differ. "Arial" and "arial" count as different fonts.
    return a.lfHeight == b.lfHeight && a.lfWidth == b.lfWidth && a.lfEscapement == b.lfEscapement &&
           a.lfOrientation == b.lfOrientation && a.lfWeight == b.lfWeight &&
           a.lfItalic == b.lfItalic && a.lfUnderline == b.lfUnderline &&
           a.lfStrikeOut == b.lfStrikeOut && a.lfCharSet == b.lfCharSet &&
           a.lfOutPrecision == b.lfOutPrecision && a.lfClipPrecision == b.lfClipPrecision &&
           a.lfQuality == b.lfQuality && a.lfPitchAndFamily == b.lfPitchAndFamily &&
           std::u16string_view(a.lfFaceName) == std::u16string_view(b.lfFaceName);
}

LOGFONTW DefaultFont(int32_t height) {
    LOGFONTW font;
    font.lfHeight = height;
    font.lfWeight = 400;
    font.lfPitchAndFamily = 34;
    const std::u16string_view face = u"Arial";
    std::copy(face.begin(), face.end(), font.lfFaceName);
    return font;
}

} // namespace

HRESULT CAMView::GetFont(const LOGFONTW& font, const char16_t* method, LONG* height, LONG* width,
                         LONG* escapement, LONG* orientation, LONG* weight, BYTE* italic,
                         BYTE* underline, BYTE* strikeOut, BYTE* charSet, BYTE* outPrecision,
                         BYTE* clipPrecision, BYTE* quality, BYTE* pitchAndFamily, BSTR* face) {
    // All pointers are checked before the first write, so a call that answers E_POINTER has
    // changed none of the caller's variables.
    if (height == nullptr || width == nullptr || escapement == nullptr || orientation == nullptr ||
        weight == nullptr || italic == nullptr || underline == nullptr || strikeOut == nullptr ||
        charSet == nullptr || outPrecision == nullptr || clipPrecision == nullptr ||
        quality == nullptr || pitchAndFamily == nullptr || face == nullptr) {
        return E_POINTER;
    }
    const auto report = [&] {
        ReportInternalError(method);
        FireAMError(method, u"Internal error", nullptr);
    };
    return AMGuarded(report, [&] {
        *height = font.lfHeight;
        *width = font.lfWidth;
        *escapement = font.lfEscapement;
        *orientation = font.lfOrientation;
        *weight = font.lfWeight;
        *italic = font.lfItalic;
        *underline = font.lfUnderline;
        *strikeOut = font.lfStrikeOut;
        *charSet = font.lfCharSet;
        *outPrecision = font.lfOutPrecision;
        *clipPrecision = font.lfClipPrecision;
        *quality = font.lfQuality;
        *pitchAndFamily = font.lfPitchAndFamily;
        const std::u16string_view name(font.lfFaceName);
        *face = SysAllocStringLen(name.data(), static_cast<UINT>(name.size()));
        // Turned into an exception so that a lack of memory takes the same path through AMGuarded
        // and report as other failures. The numbers have been written by then.
        if (*face == nullptr) {
            throw std::bad_alloc();
        }
        return S_OK; // the face's text is the caller's
    });
}

// Common part of put_BigFont and put_SmallFont: member is the font to replace, and method names
// the caller in error reports. The same font again answers S_FALSE and causes no repaint, which
// keeps the property page from redrawing the map when the user changed nothing.
HRESULT CAMView::PutFont(LOGFONTW& member, const LOGFONTW& font, const char16_t* method) {
    const auto report = [&] {
        ReportInternalError(method);
        FireAMError(method, u"Internal error", nullptr);
    };
    return AMGuarded(report, [&]() -> HRESULT {
        if (SameFont(member, font)) {
            return S_FALSE;
        }
        member = font;
        RepaintAll();
        return S_OK;
    });
}

HRESULT CAMView::get_BigFont(LONG* a, LONG* b, LONG* c, LONG* d, LONG* e, BYTE* f, BYTE* g, BYTE* h,
                             BYTE* i, BYTE* j, BYTE* k, BYTE* l, BYTE* m, BSTR* face) {
    return GetFont(m_bigFont, u"get_BigFont", a, b, c, d, e, f, g, h, i, j, k, l, m, face);
}
HRESULT CAMView::put_BigFont(LONG a, LONG b, LONG c, LONG d, LONG e, BYTE f, BYTE g, BYTE h, BYTE i,
                             BYTE j, BYTE k, BYTE l, BYTE m, BSTR face) {
    return PutFont(m_bigFont, MakeFont(a, b, c, d, e, f, g, h, i, j, k, l, m, face),
                   u"put_BigFont");
}
HRESULT CAMView::get_SmallFont(LONG* a, LONG* b, LONG* c, LONG* d, LONG* e, BYTE* f, BYTE* g,
                               BYTE* h, BYTE* i, BYTE* j, BYTE* k, BYTE* l, BYTE* m, BSTR* face) {
    return GetFont(m_smallFont, u"get_SmallFont", a, b, c, d, e, f, g, h, i, j, k, l, m, face);
}
HRESULT CAMView::put_SmallFont(LONG a, LONG b, LONG c, LONG d, LONG e, BYTE f, BYTE g, BYTE h,
                               BYTE i, BYTE j, BYTE k, BYTE l, BYTE m, BSTR face) {
    return PutFont(m_smallFont, MakeFont(a, b, c, d, e, f, g, h, i, j, k, l, m, face),
                   u"put_SmallFont");
}
// The scripting form of get_BigFont: E_FAIL comes out as S_OK, while other results, such as
// E_POINTER for a missing argument, pass through unchanged.
HRESULT CAMView::GetBigFont(LONG* a, LONG* b, LONG* c, LONG* d, LONG* e, BYTE* f, BYTE* g, BYTE* h,
                            BYTE* i, BYTE* j, BYTE* k, BYTE* l, BYTE* m, BSTR* face) {
    const HRESULT hr = get_BigFont(a, b, c, d, e, f, g, h, i, j, k, l, m, face);
    return hr == E_FAIL ? S_OK : hr;
}
// The scripting form of put_BigFont: S_FALSE for an unchanged font becomes S_OK, and failures pass
// through.
HRESULT CAMView::PutBigFont(LONG a, LONG b, LONG c, LONG d, LONG e, BYTE f, BYTE g, BYTE h, BYTE i,
                            BYTE j, BYTE k, BYTE l, BYTE m, BSTR face) {
    const HRESULT hr = put_BigFont(a, b, c, d, e, f, g, h, i, j, k, l, m, face);
    return FAILED(hr) ? hr : S_OK;
}
// Treats results as GetBigFont does, for the small font.
HRESULT CAMView::GetSmallFont(LONG* a, LONG* b, LONG* c, LONG* d, LONG* e, BYTE* f, BYTE* g,
                              BYTE* h, BYTE* i, BYTE* j, BYTE* k, BYTE* l, BYTE* m, BSTR* face) {
    const HRESULT hr = get_SmallFont(a, b, c, d, e, f, g, h, i, j, k, l, m, face);
    return hr == E_FAIL ? S_OK : hr;
}
HRESULT CAMView::PutSmallFont(LONG a, LONG b, LONG c, LONG d, LONG e, BYTE f, BYTE g, BYTE h,
                              BYTE i, BYTE j, BYTE k, BYTE l, BYTE m, BSTR face) {
    const HRESULT hr = put_SmallFont(a, b, c, d, e, f, g, h, i, j, k, l, m, face);
    return FAILED(hr) ? hr : S_OK;
}

HRESULT CAMView::PutFontRecord(bool big, const LOGFONTW& font) {
    // The face is copied into a string of its own because the setters take a BSTR, whose length
    // SysStringLen reads in MakeFont; the character array in the record has no such length.
    const OwnedBstr face(font.lfFaceName);
    const auto put = big ? &CAMView::put_BigFont : &CAMView::put_SmallFont;
    return (this->*put)(font.lfHeight, font.lfWidth, font.lfEscapement, font.lfOrientation,
                        font.lfWeight, font.lfItalic, font.lfUnderline, font.lfStrikeOut,
                        font.lfCharSet, font.lfOutPrecision, font.lfClipPrecision, font.lfQuality,
                        font.lfPitchAndFamily, face.Get());
}

// --- persistence ---

void CAMView::SaveProperties() {
    CLayerView::SaveProperties();
    WriteFont(u"BigFont", m_bigFont);
    WriteFont(u"SmallFont", m_smallFont);
    // The name is stored even when no filter is current. On loading, "_NONE_" equals the name a
    // new view starts with, so put_CurrentFilter answers S_FALSE and the view stays without a
    // filter.
    WriteString(u"Filter", ExtBSTR(m_currentFilter.c_str()));
}

void CAMView::LoadProperties() {
    CLayerView::LoadProperties();
    // The fonts and the filter are restored in turn, and the first failure ends the rest: if the
    // big font cannot be set, the small font and the filter are not read. The exceptions thrown
    // here just lead to the common report below and do not reach the caller.
    try {
        LOGFONTW font;
        ReadFont(u"BigFont", font, DefaultFont(-12));
        if (FAILED(PutFontRecord(true, font))) {
            throw std::runtime_error("big font");
        }
        ReadFont(u"SmallFont", font, DefaultFont(-9));
        // FAILED lets S_FALSE through, so a stored font equal to the present one counts as loaded.
        if (FAILED(PutFontRecord(false, font))) {
            throw std::runtime_error("small font");
        }
        // "Standard" is the filter to use when ReadString finds no stored name and leaves the text
        // as it is.
        ExtBSTR filter(u"Standard");
        ReadString(u"Filter", filter);
        const OwnedBstr name(std::u16string_view(filter.Get(), filter.Length()));
        const HRESULT hr = put_CurrentFilter(name.Get());
        if (FAILED(hr)) {
            throw std::runtime_error("filter");
        }
    } catch (...) {
        ReportInternalError(u"Load");
        FireAMError(u"Load", u"Internal error", nullptr);
    }
}

// --- the view's geographic searches ---

HRESULT CAMView::GeoSearch(const char16_t* method, VARIANT* vResult, POINT* points, LONG count,
                           const std::function<HRESULT(ILayerCommando&, VARIANT*)>& search) {
    const auto report = [&] {
        ReportInternalError(method);
        FireAMError(method, u"AMModel ADOError", nullptr);
    };
    // The common course of the polygon, ellipse and nearest searches: check that the layer can be
    // searched, convert the points, prepare the result variant, then call the model through
    // search. Exceptions thrown on the way are reported under the name in method.
    return AMGuarded(report, [&]() -> HRESULT {
        ComPtr<ILayerCommando> commando;
        // Tested before vResult, so a layer that cannot be searched answers S_OK even for a null
        // result pointer.
        if (!CanSearch(commando)) {
            return S_OK; // the layer is not searchable now: the result stays as it was
        }
        if (vResult == nullptr) {
            return E_POINTER;
        }
        ComPtr<ITransform> transform;
        if (!MapView() || FAILED(MapView()->get_Transform(transform.ReleaseAndGetAddressOf())) ||
            !transform) {
            throw std::runtime_error("no transform");
        }
        // Converts the pixel points in place. The search functions passed in refer to the same
        // memory and run afterwards, so they see map units; calling them before this line would
        // search with pixel values.
        transform->Trans(cfPIXEL, cfMERCATOR, points, count);
        char all = 0;
        // The result variant also carries the input of the search: empty when the whole layer may
        // be searched, otherwise the array of drawn records from get_VisibleObjects. It must
        // therefore be prepared before the model is called.
        if (SUCCEEDED(get_State(lsALLSELECTABLE, &all)) && all != 0) {
            VariantClear(vResult); // the caller's result: empty for the whole layer
        } else if (FAILED(get_VisibleObjects(vResult))) {
            throw std::runtime_error("visible objects");
        } else if (m_visible.empty()) {
            VariantClear(vResult); // the caller's result: nothing drawn, nothing to find
            return S_OK;
        }
        (void)search(*commando, vResult); // the model reports its own failures
        return S_OK;
    });
}

HRESULT CAMView::PolygonSearch(POINT* polyPoints, LONG numPoints, VARIANT* vResult) {
    // A null pointer is accepted when numPoints is 0 or less, since there is then nothing to read.
    if (polyPoints == nullptr && numPoints > 0) {
        return E_POINTER;
    }
    // The caller's points are converted in place and stay in map units.
    return GeoSearch(u"PolygonSearch", vResult, polyPoints, numPoints,
                     [&](ILayerCommando& model, VARIANT* result) {
                         return model.PolygonSearch(polyPoints, numPoints, result);
                     });
}

HRESULT CAMView::EllipseSearch(RECT boundingRect, VARIANT* vResult) {
    // The rectangle travels as its two corners, because GeoSearch converts points. The lambda
    // captures corners by reference and builds its RECT only when called, after the conversion; a
    // RECT made up front would still hold pixels.
    POINT corners[2] = {{boundingRect.left, boundingRect.top},
                        {boundingRect.right, boundingRect.bottom}};
    return GeoSearch(u"EllipseSearch", vResult, corners, 2,
                     [&](ILayerCommando& model, VARIANT* result) {
                         const RECT rect{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
                         return model.EllipseSearch(rect, result);
                     });
}

HRESULT CAMView::NearestSearch(POINT referencePoint, LONG maxResults, VARIANT* vResult) {
    // This copy is what gets converted, and the lambda passes it on by name; referencePoint itself
    // stays in pixels.
    POINT point = referencePoint;
    return GeoSearch(u"NearestSearch", vResult, &point, 1,
                     [&](ILayerCommando& model, VARIANT* result) {
                         return model.NearestSearch(point, maxResults, result);
                     });
}

HRESULT CAMView::IntersectionSearch(POINT*, LONG, VARIANT*) {
    return E_NOTIMPL;
}

// --- ILayerGeoSearchDispatch ---

namespace {
// Turns a script's point list into the POINT array that the searches take. A variant that cannot
// be read as points ends the call with the code from PointsFromVariant, and search is not run.
template <class Search> HRESULT SearchWithPoints(VARIANT& points, Search search) {
    return com::QuietGuarded(E_FAIL, [&]() -> HRESULT {
        std::unique_ptr<Point[]> list;
        int32_t count = 0;
        const HRESULT hr = PointsFromVariant(points, list, count);
        if (FAILED(hr)) {
            return hr;
        }
        // The conversion to map units then happens in this temporary array, so a script's own
        // points stay in pixels, unlike those of a caller of the pointer form of PolygonSearch.
        std::vector<POINT> converted(static_cast<size_t>(count));
        for (int32_t i = 0; i < count; ++i) {
            converted[static_cast<size_t>(i)] = POINT{list[i].x, list[i].y};
        }
        return search(converted.data(), count);
    });
}
} // namespace

HRESULT CAMView::PolygonSearch(VARIANT varPolyPoints, VARIANT* vResult) {
    return SearchWithPoints(varPolyPoints, [&](POINT* points, LONG count) {
        return PolygonSearch(points, count, vResult);
    });
}

HRESULT CAMView::IntersectionSearch(VARIANT varPolyPoints, VARIANT* vResult) {
    return SearchWithPoints(varPolyPoints, [&](POINT* points, LONG count) {
        return IntersectionSearch(points, count, vResult);
    });
}

// The class carries two dispatch interfaces. The type of the unused pointer argument picks the
// overload, so each interface gets its own name table and its own DispatchInvoke.
std::span<const DispatchName>
CAMView::DispatchNames(const ILayerGeoSearchDispatch*) const noexcept {
    return kGeoSearchNames;
}

HRESULT CAMView::DispatchInvoke(const ILayerGeoSearchDispatch*, DISPID id, WORD, DISPPARAMS& params,
                                VARIANT* result, UINT*) {
    if (id != kDispPolygonSearch && id != kDispIntersectionSearch) {
        return DISP_E_MEMBERNOTFOUND;
    }
    const VARIANT* points = ArgAt(params, 0);
    if (points == nullptr) {
        return DISP_E_BADPARAMCOUNT;
    }
    OwnedVariant local;
    // The result goes to the second argument if it was passed by reference, otherwise to the
    // call's return value. If the caller wants neither, local takes it and is released at the end.
    VARIANT* out = OutArg(params, 1, result != nullptr ? result : &local.Get());
    // A plain structure copy: the point data still belongs to the caller, so the copy must not be
    // cleared here.
    VARIANT copy = *points;
    const HRESULT hr =
        id == kDispPolygonSearch ? PolygonSearch(copy, out) : IntersectionSearch(copy, out);
    return hr;
}

// --- IAMDispatch ---

HRESULT CAMView::get_Filter(IAMFilterDispatch** Filter) {
    if (Filter == nullptr) {
        return E_POINTER;
    }
    *Filter = nullptr;
    return com::QuietGuarded(E_OUTOFMEMORY, [&]() -> HRESULT {
        if (!GetLayerModel(static_cast<ILayerView3*>(this))) {
            return E_PENDING; // the view is not bound to a model yet
        }
        // Each call makes a new filter object, but these objects edit the tables of the same view,
        // so two clients see each other's changes. Detach hands the only reference held here to
        // the caller.
        auto filter = MakeComObject<CAMFilter>(*this);
        *Filter = ComPtr<IAMFilterDispatch>(filter).Detach();
        return S_OK;
    });
}

HRESULT CAMView::GetFilterNames(VARIANT* FilterNames) {
    if (FilterNames == nullptr) {
        return E_POINTER;
    }
    return com::QuietGuarded(E_FAIL, [&]() -> HRESULT {
        ComPtr<IAMGraphicalFilterManager> manager = FilterManager();
        if (!manager) {
            return E_FAIL;
        }
        OwnedBstr text;
        const HRESULT hr = manager->get_FilterNames(text.Out());
        if (FAILED(hr)) {
            return E_FAIL;
        }
        const std::vector<std::u16string> names = TrimmedFilterNames(text.Text());
        // Cleared after the model has answered, so a failure leaves the caller's value as it was.
        // The array has one row for each name and a single column: "A/B" puts "A" at 0, 0 and "B"
        // at 1, 0.
        VariantClear(FilterNames); // the caller's variant, filled with the names below
        VariantArray array(*FilterNames, static_cast<int32_t>(names.size()), 0, 1, 0);
        for (size_t i = 0; i < names.size(); ++i) {
            OwnedVariant name;
            name.Get().vt = VT_BSTR;
            name.Get().bstrVal = OwnedBstr(names[i]).Release();
            array.SetAt(name.Get(), static_cast<int32_t>(i), 0);
        }
        return S_OK;
    });
}

HRESULT CAMView::GetColumns(VARIANT* varSchemaFields) {
    if (varSchemaFields == nullptr) {
        return E_POINTER;
    }
    return com::QuietGuarded(E_FAIL, [&]() -> HRESULT {
        ComPtr<IAMModel> model = Model<IAMModel>();
        ComPtr<IAMSchema> schema;
        if (!model || FAILED(model->get_Schema(schema.ReleaseAndGetAddressOf())) || !schema) {
            return E_FAIL;
        }
        schema->get_Columns(varSchemaFields);
        return S_OK;
    });
}

namespace {
// Runs a record call on the model and splits its outcome in two. A model that refuses the call
// gives S_OK with VARIANT_FALSE in pVal; a missing model or an exception gives E_FAIL. Scripts
// must therefore look at the flag and not just at the result code.
template <class Call>
HRESULT ModelCall(const ComPtr<IAMModel>& model, VARIANT_BOOL* pVal, Call call) {
    if (pVal == nullptr) {
        return E_POINTER;
    }
    *pVal = VARIANT_FALSE;
    return com::QuietGuarded(E_FAIL, [&]() -> HRESULT {
        if (!model) {
            return E_FAIL;
        }
        if (SUCCEEDED(call(*model))) {
            *pVal = VARIANT_TRUE;
        }
        return S_OK;
    });
}
} // namespace

HRESULT CAMView::GetRecordSetByQuery(BSTR bstrQuery, IUnknown** ppiRecordset, VARIANT_BOOL* pVal) {
    return ModelCall(Model<IAMModel>(), pVal, [&](IAMModel& model) {
        return model.GetRecordSetByQuery(bstrQuery, ppiRecordset);
    });
}

HRESULT CAMView::InsertGeoRecord(VARIANT* varColumns, VARIANT_BOOL* pVal) {
    return ModelCall(Model<IAMModel>(), pVal,
                     [&](IAMModel& model) { return model.InsertGeoRecord(varColumns); });
}

HRESULT CAMView::UpdateGeoRecord(VARIANT* varColumns, VARIANT_BOOL* pVal) {
    return ModelCall(Model<IAMModel>(), pVal,
                     [&](IAMModel& model) { return model.UpdateGeoRecord(varColumns); });
}

HRESULT CAMView::DeleteGeoRecord(VARIANT varRecordID, VARIANT_BOOL* pVal) {
    return ModelCall(Model<IAMModel>(), pVal,
                     [&](IAMModel& model) { return model.DeleteGeoRecord(varRecordID); });
}

HRESULT CAMView::DeleteAllGeoRecords(VARIANT_BOOL* pVal) {
    return ModelCall(Model<IAMModel>(), pVal,
                     [&](IAMModel& model) { return model.DeleteAllGeoRecords(); });
}

HRESULT CAMView::GetVisibleObjects(VARIANT* vResult) {
    if (vResult == nullptr) {
        return E_POINTER;
    }
    return get_VisibleObjects(vResult);
}

std::span<const DispatchName> CAMView::DispatchNames(const IAMDispatch2*) const noexcept {
    return kDispatchNames;
}

HRESULT CAMView::DispatchInvoke(const IAMDispatch2*, DISPID id, WORD flags, DISPPARAMS& params,
                                VARIANT* result, UINT* argErr) {
    OwnedVariant local;
    // The cases below can write to out without a null test; if the caller wants no result, the
    // value lands in local and is released on return.
    VARIANT* out = result != nullptr ? result : &local.Get();
    VariantInit(out);
    HRESULT hr = S_OK;
    VARIANT_BOOL done = VARIANT_FALSE;
    // Puts the success flag into the result. It captures done by reference, so it must be called
    // after the model call has set the flag.
    const auto answer = [&] {
        out->vt = VT_BOOL;
        out->boolVal = done;
    };
    switch (id) {
    case kDispFilter: {
        IAMFilterDispatch* filter = nullptr;
        hr = get_Filter(&filter);
        if (SUCCEEDED(hr)) {
            out->vt = VT_DISPATCH;
            // The reference that get_Filter returned passes to the variant, so it is not released
            // here; whoever clears the variant releases it.
            out->pdispVal = filter;
        }
        break;
    }
    case kDispGetFilterNames:
        hr = GetFilterNames(OutArg(params, 0, out));
        break;
    case kDispGetColumns:
        hr = GetColumns(OutArg(params, 0, out));
        break;
    case kDispResetSpiderSearch:
        hr = ResetSpiderSearch();
        break;
    case kDispGetVisibleObjects:
        hr = GetVisibleObjects(OutArg(params, 0, out));
        break;
    case kDispGetRecordSetByQuery: {
        OwnedVariant query;
        hr = DispGetParam(&params, 0, VT_BSTR, &query.Get(), argErr);
        if (FAILED(hr)) {
            break;
        }
        IUnknown* recordset = nullptr;
        hr = GetRecordSetByQuery(query.Get().bstrVal, &recordset, &done);
        // The null fallback shows whether the script passed a variable for the recordset. If it
        // did not, the reference has to be released here, as nobody else would hold it. The flag
        // goes to the return value in both cases.
        VARIANT* target = OutArg(params, 1, nullptr);
        if (target != nullptr) {
            VariantClear(target); // the caller's variant takes the recordset
            target->vt = VT_UNKNOWN;
            target->punkVal = recordset;
        } else if (recordset != nullptr) {
            recordset->Release();
        }
        answer();
        break;
    }
    case kDispInsertGeoRecord:
    case kDispUpdateGeoRecord: {
        const VARIANT* columns = ArgAt(params, 0);
        if (columns == nullptr) {
            hr = DISP_E_PARAMNOTFOUND;
            break;
        }
        // The model gets a copy, so anything it writes into the variant does not reach the
        // script's own columns.
        OwnedVariant copy;
        VariantCopy(&copy.Get(), columns);
        hr = id == kDispInsertGeoRecord ? InsertGeoRecord(&copy.Get(), &done)
                                        : UpdateGeoRecord(&copy.Get(), &done);
        answer();
        break;
    }
    case kDispDeleteGeoRecord: {
        const VARIANT* key = ArgAt(params, 0);
        if (key == nullptr) {
            hr = DISP_E_PARAMNOTFOUND;
            break;
        }
        hr = DeleteGeoRecord(*key, &done);
        answer();
        break;
    }
    case kDispDeleteAllGeoRecords:
        hr = DeleteAllGeoRecords(&done);
        answer();
        break;
    case kDispSpiderSearch: {
        LONG numbers[5] = {};
        // Positions 0 to 4 must be present and convertible to a number, and the loop stops at the
        // first that is not. An absent argument answers DISP_E_PARAMNOTFOUND and an unsuitable one
        // DISP_E_TYPEMISMATCH. The result goes to position 5 if that is a reference, else to the
        // return value.
        for (UINT position = 0; position < 5 && SUCCEEDED(hr); ++position) {
            const VARIANT* arg = ArgAt(params, position);
            VARIANT number;
            VariantInit(&number);
            if (arg == nullptr) {
                hr = DISP_E_PARAMNOTFOUND;
            } else if (FAILED(VariantChangeType(&number, arg, 0, VT_I4))) {
                hr = DISP_E_TYPEMISMATCH;
            } else {
                numbers[position] = number.lVal;
            }
        }
        if (SUCCEEDED(hr)) {
            hr = SpiderSearch(numbers[0], numbers[1], numbers[2], numbers[3],
                              static_cast<SHORT>(numbers[4]), OutArg(params, 5, out));
        }
        break;
    }
    case kDispAMGetBigFont:
    case kDispAMGetSmallFont:
        hr = InvokeGetFont(id == kDispAMGetBigFont, params, argErr);
        break;
    case kDispAMPutBigFont:
    case kDispAMPutSmallFont:
        hr = InvokePutFont(id == kDispAMPutBigFont, params, argErr);
        break;
    case kDispAMShowNumbers:
    case kDispAMColorObjectText:
    case kDispAMColorObjectTextBK:
    case kDispAMTransparentColor:
        // flags matter just for these four ids, because they are properties: the same id is read
        // or written depending on how the script uses it.
        hr = InvokeDisplayProperty(id, flags, params, *out, argErr);
        break;
    default:
        hr = DISP_E_MEMBERNOTFOUND;
    }
    return hr;
}

// The fourteen font values travel in LOGFONT order: five numbers, eight bytes, the face name.
namespace {
constexpr UINT kFontNumbers = 5;
constexpr UINT kFontBytes = 8;
constexpr UINT kFontValues = kFontNumbers + kFontBytes + 1;
} // namespace

HRESULT CAMView::InvokeGetFont(bool big, DISPPARAMS& params, UINT* argErr) {
    std::array<LONG, kFontNumbers> numbers{};
    std::array<BYTE, kFontBytes> bytes{};
    OwnedBstr faceName;
    const auto get = big ? &CAMView::GetBigFont : &CAMView::GetSmallFont;
    // The values are first collected in locals, so when the getter fails none of the script's
    // arguments has been touched.
    const HRESULT hr = (this->*get)(&numbers[0], &numbers[1], &numbers[2], &numbers[3], &numbers[4],
                                    &bytes[0], &bytes[1], &bytes[2], &bytes[3], &bytes[4],
                                    &bytes[5], &bytes[6], &bytes[7], faceName.Out());
    if (FAILED(hr)) {
        return hr;
    }
    // Each value goes into its by-reference argument; an argument the caller left out is not
    // written.
    for (UINT position = 0; position < kFontValues; ++position) {
        VARIANT value;
        VariantInit(&value);
        // Positions 0 to 4 are numbers, 5 to 12 bytes and 13 the face; position 7, for example, is
        // bytes[2].
        if (position < kFontNumbers) {
            value.vt = VT_I4;
            value.lVal = numbers[position];
        } else if (position < kFontNumbers + kFontBytes) {
            value.vt = VT_UI1;
            value.bVal = bytes[position - kFontNumbers];
        } else {
            value.vt = VT_BSTR;
            // value just borrows the string, which faceName frees on return; for that reason value
            // is not cleared in this loop.
            value.bstrVal = faceName.Get();
        }
        const HRESULT written = DispatchSetOutArgument(params, position, value, argErr);
        if (FAILED(written)) {
            return written;
        }
    }
    return hr;
}

HRESULT CAMView::InvokePutFont(bool big, DISPPARAMS& params, UINT* argErr) {
    std::array<LONG, kFontNumbers> numbers{};
    std::array<BYTE, kFontBytes> bytes{};
    // All fourteen arguments are read and converted before the font is set, so a missing or
    // unsuitable one leaves the view's font unchanged.
    for (UINT position = 0; position < kFontNumbers + kFontBytes; ++position) {
        OwnedVariant value;
        // A byte argument takes its low 8 bits, as the custom method does.
        const HRESULT hr = DispGetParam(&params, position, VT_I4, &value.Get(), argErr);
        if (FAILED(hr)) {
            return hr;
        }
        if (position < kFontNumbers) {
            numbers[position] = value.Get().lVal;
        } else {
            // 300 becomes 44 and -1 becomes 255.
            bytes[position - kFontNumbers] = static_cast<BYTE>(value.Get().lVal & 0xFF);
        }
    }
    OwnedVariant face;
    const HRESULT hr = DispGetParam(&params, kFontValues - 1, VT_BSTR, &face.Get(), argErr);
    if (FAILED(hr)) {
        return hr;
    }
    const auto put = big ? &CAMView::PutBigFont : &CAMView::PutSmallFont;
    return (this->*put)(numbers[0], numbers[1], numbers[2], numbers[3], numbers[4], bytes[0],
                        bytes[1], bytes[2], bytes[3], bytes[4], bytes[5], bytes[6], bytes[7],
                        face.Get().bstrVal);
}

HRESULT CAMView::InvokeDisplayProperty(DISPID id, WORD flags, DISPPARAMS& params, VARIANT& out,
                                       UINT* argErr) {
    // Writing is tested first. Assignment by value and by reference are treated alike, as the
    // properties hold plain numbers. The setter's result is returned as it is, so an unchanged
    // value gives S_FALSE.
    if ((flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) != 0) {
        OwnedVariant value;
        const HRESULT hr = DispatchPutValue(params, id == kDispAMShowNumbers ? VT_BOOL : VT_I4,
                                            &value.Get(), argErr);
        if (FAILED(hr)) {
            return hr;
        }
        switch (id) {
        case kDispAMShowNumbers:
            return put_ShowNumbers(value.Get().boolVal);
        case kDispAMColorObjectText:
            return put_ColorObjectText(value.Get().lVal);
        case kDispAMColorObjectTextBK:
            return put_ColorObjectTextBK(value.Get().lVal);
        // Stands for kDispAMTransparentColor, the only other id that DispatchInvoke sends here. A
        // further property needs its own case in both switches, or it would read and write this
        // colour.
        default:
            return put_TransparentColor(value.Get().lVal);
        }
    }
    // A pure method call is refused. A call that combines DISPATCH_METHOD with
    // DISPATCH_PROPERTYGET, as some script languages send it, goes through as a read.
    if ((flags & DISPATCH_PROPERTYGET) == 0) {
        return DISP_E_MEMBERNOTFOUND;
    }
    if (id == kDispAMShowNumbers) {
        out.vt = VT_BOOL;
        return get_ShowNumbers(&out.boolVal);
    }
    // The three remaining properties are colours, so the type is set once and the getters write
    // straight into the variant's lVal.
    out.vt = VT_I4;
    switch (id) {
    case kDispAMColorObjectText:
        return get_ColorObjectText(&out.lVal);
    case kDispAMColorObjectTextBK:
        return get_ColorObjectTextBK(&out.lVal);
    default:
        return get_TransparentColor(&out.lVal);
    }
}

} // namespace addressmonitor
