// The painting of the map editor view: its priorities, the paint query and the row loop.

#include "interfaces/map/MapViewInterfaces.h"
#include "interfaces/map/QuickInfoInterfaces.h"
#include "mapeditor/view/MEBoundQuery.h"
#include "mapeditor/view/MEView.h"
#include "mapeditor/view/MapEditSettings.h"
#include "mapeditor/view/ViewFailure.h"
#include "platform/ado/Ado.h"
#include "platform/com/Bstr.h"
#include "platform/com/ComPtr.h"
#include "platform/com/Guard.h"
#include "platform/com/QuietGuard.h"
#include "platform/com/SafeArray.h"

#include <algorithm>
#include <array>
#include <cwctype>

namespace meview {

// The row cell (field, row) of a GetRows array.
bool Cell(SAFEARRAY* rows, LONG field, LONG row, VARIANT& out) {
    // The field comes first because GetRows lays its array out as fields by rows.
    // SafeArrayGetElement copies the element, so the caller owns what lands in out and has to
    // clear it.
    std::array<LONG, 2> index{field, row};
    return SUCCEEDED(SafeArrayGetElement(rows, index.data(), &out));
}

// ReadObjectRow picks the columns of this SELECT by position: 0 to 5 as index numbers, 6 to 25 as
// attributes and 26 as the point list. A column added, dropped or moved here has to be matched
// there.
BoundStatement PaintStatement(const RECT& rect, const std::u16string& currentFilter,
                              const GraphicalFilter& filter, EProviderKind kind) {
    BoundStatement statement;
    const FilterStatement where = FilterWhere(filter);
    // Both left joins keep objects that have no area row or no filter row for their group;
    // MaxScale is then NULL. Oracle does not accept AS before a table alias, hence the split on
    // kind.
    statement.text = u"SELECT " + IndexColumnList() + u"," + AttributeColumnList() +
                     u", myTab.MaxScale, %AttrTab%.[Note]," + AreaColumnList() +
                     u" FROM ((%AttrTab% INNER JOIN %IndexTab% ON %AttrTab%.ID = %IndexTab%.ID)"
                     u" LEFT JOIN %AreaTab% ON %AttrTab%.ID = %AreaTab%.ID)"
                     u" LEFT JOIN (SELECT * FROM %FltPropsTab% WHERE %FltPropsTab%.FilterName = "
                     u"?) " +
                     std::u16string(kind == pkORACLE ? u"" : u"AS ") +
                     u"myTab ON %AttrTab%.ObjectGroup = myTab.ObjectGroup WHERE ";
    // Values are bound by position. The filter name belongs to the placeholder in the join, which
    // stands in the text ahead of the WHERE clause, so it has to go in before the values of the
    // graphical filter.
    statement.values.emplace_back(currentFilter);
    if (!where.text.empty()) {
        statement.text += where.text + u" AND ";
        statement.values.insert(statement.values.end(), where.values.begin(), where.values.end());
    }
    // DrawRows paints in row order, so sorting by layer puts higher layers over lower ones, and
    // the ID settles the order within a layer the same way at each paint.
    statement.text +=
        RectangleCriterion(true, rect) + u" ORDER BY %AttrTab%.Layer ASC, %AttrTab%.ID ASC";
    return statement;
}

// Appends to points and leaves them alone when the value is no string. For "10,20,30,40" and a
// count of 3, the four fields give (10,20) and (30,40), and the third point repeats (30,40).
void ReadPointList(const VARIANT& list, int32_t count, std::vector<POINT>& points) {
    if (list.vt != VT_BSTR) {
        return;
    }
    const std::u16string_view text(list.bstrVal == nullptr ? u"" : list.bstrVal,
                                   SysStringLen(list.bstrVal));
    // The fields of the text cut at commas.
    std::vector<std::u16string_view> fields;
    size_t start = 0;
    // The test includes start == size so that a trailing comma yields a last empty field: "1,2,"
    // gives three fields. An empty text gives one empty field.
    while (start <= text.size()) {
        const size_t end = text.find(u',', start);
        fields.push_back(text.substr(start, end == std::u16string_view::npos ? end : end - start));
        if (end == std::u16string_view::npos) {
            break;
        }
        start = end + 1;
    }
    // Reads a leading integer and ignores what follows it: " -7" gives -7 and "12abc" gives 12. A
    // missing field, an empty one or a sign without a digit gives the fallback.
    const auto number = [&](size_t index, LONG fallback) -> LONG {
        if (index >= fields.size()) {
            return fallback;
        }
        std::u16string_view field = fields[index];
        while (!field.empty() && (field.front() == u' ' || field.front() == u'\t')) {
            field.remove_prefix(1);
        }
        bool negative = false;
        if (!field.empty() && (field.front() == u'-' || field.front() == u'+')) {
            negative = field.front() == u'-';
            field.remove_prefix(1);
        }
        if (field.empty() || field.front() < u'0' || field.front() > u'9') {
            return fallback;
        }
        int64_t value = 0;
        while (!field.empty() && field.front() >= u'0' && field.front() <= u'9') {
            // The value stops growing at 2147483648, so a long run of digits cannot overflow the
            // 64 bits. The cap is one above INT32_MAX because that magnitude is needed to reach
            // INT32_MIN.
            value = std::min<int64_t>(value * 10 + (field.front() - u'0'), INT32_MAX + 1LL);
            field.remove_prefix(1);
        }
        value = negative ? -value : value;
        // Clamping after the sign is applied keeps -2147483648 as it is and turns +2147483648 into
        // 2147483647.
        return static_cast<LONG>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
    };
    // The count comes from the row and the text may hold fewer: the missing points repeat the
    // point before. Whether an object has one, two or more points decides how it is drawn (a
    // size, two corners, a figure), so the repeats are made up to three points; past that they
    // add nothing to the figure, and a damaged count far above the text makes no more points
    // than the text has pairs for.
    const size_t present = std::max<size_t>((fields.size() + 1) / 2, 3);
    // A negative count becomes 0. With eight fields there are four pairs, so a count of 1000 gives
    // 4 points; with two fields the floor of three applies, and a count of 1000 gives 3.
    const auto wanted =
        static_cast<int32_t>(std::min(static_cast<size_t>(std::max(count, 0)), present));
    points.reserve(points.size() + static_cast<size_t>(wanted));
    // The first point falls back to the origin, so an empty text with a count of 2 gives (0,0)
    // twice.
    POINT previous{0, 0};
    for (int32_t k = 0; k < wanted; ++k) {
        // Each coordinate falls back on its own: "1,2,3" with a count of 2 gives (1,2) and then
        // (3,2), the missing y being taken from the point before.
        const POINT p{number(2 * static_cast<size_t>(k), previous.x),
                      number(2 * static_cast<size_t>(k) + 1, previous.y)};
        points.push_back(p);
        previous = p;
    }
}

// Fills row in place, and DrawRows reuses one row for the whole pass. On false the row may hold a
// mix of this object and the one before, so the caller has to skip it.
bool ReadObjectRow(SAFEARRAY* rows, LONG r, ObjectRow& row) {
    for (LONG i = 0; i < 6; ++i) {
        OwnedVariant value;
        OwnedVariant converted;
        // A NULL in an index column cannot be converted to VT_I4 and rejects the whole row. The
        // attributes below may be NULL.
        if (!Cell(rows, i, r, value.Get()) ||
            FAILED(VariantChangeType(&converted.Get(), &value.Get(), 0, VT_I4))) {
            return false;
        }
        row.index[static_cast<size_t>(i)] = converted.Get().lVal;
    }
    for (LONG k = 0; k < 20; ++k) {
        OwnedVariant value;
        if (!Cell(rows, 6 + k, r, value.Get())) {
            return false;
        }
        auto& entry = row.attributes[static_cast<size_t>(k)];
        // The row's own value is released before the read one takes its place.
        VariantClear(&entry.Get());
        // Empty and NULL are stored unconverted, so later readers can still tell a missing value
        // from a real one.
        if (value.Get().vt == VT_EMPTY || value.Get().vt == VT_NULL) {
            entry.Get() = value.Get();
            VariantInit(&value.Get());
        } else {
            entry.Get() = ToColumnVariant(value.Get(), k);
        }
    }
    // ReadPointList appends, so without this the points of the previous object would stay in
    // front. It also leaves the list empty when the count is zero or the point cell cannot be
    // read, neither of which rejects the row.
    row.points.clear();
    const int32_t count = row.index[kIndexCount];
    if (count > 0) {
        OwnedVariant list;
        if (Cell(rows, 26, r, list.Get())) {
            ReadPointList(list.Get(), count, row.points);
        }
    }
    return true;
}

} // namespace meview

namespace {

// The context arrives as a 32-bit LONG. Windows keeps the significant part of a GDI handle within
// 32 bits, so it can be rebuilt on 64-bit systems too.
HDC ContextOf(LONG handle) {
    return HandleFromLong<HDC>(handle);
}

} // namespace

// Copies the view's current properties into the settings at each paint, so a changed property
// takes effect with the next OnPaint. The map scale and the two folders are not touched here:
// OnInitPaint and put_LayerModel set them.
void CMEView::PrepareSettings() {
    m_settings.drawObjectText = m_showObjectText;
    m_settings.objectTextMaxScale = m_objectTextMaxScale;
    m_settings.objectTextColour = static_cast<COLORREF>(m_objectTextColor);
    m_settings.objectTextBkColour = static_cast<COLORREF>(m_objectTextBkColor);
    m_settings.transparentColour = static_cast<COLORREF>(m_transparentColor);
    m_settings.objectTextWidth = m_objectTextWidth;
    m_settings.objectTextLayout = m_objectTextLayout;
    m_settings.apexPosition = m_arrowApexPosition;
    m_settings.interactorAttached = m_interactorAttached;
    m_settings.defaultFont = m_defaultFont;
}

HRESULT CMEView::put_MapView(IUnknown* mapView) {
    return com::QuietGuarded(E_FAIL, [&]() -> HRESULT {
        // The interactor is finalized before the base class is handed the null map view, while the
        // old one is still in place.
        if (mapView == nullptr && m_interactorAttached) {
            FinalizeMEInteractor();
        }
        return CLayerView::put_MapView(mapView);
    });
}

HRESULT CMEView::put_LayerModel(ILayerModel* model) {
    return com::QuietGuarded(E_FAIL, [&]() -> HRESULT {
        // The base class takes the model first, and nothing is derived from a model it refused.
        // The reads below are optional: one that fails leaves the earlier value standing and does
        // not change the result.
        const HRESULT hr = CLayerView::put_LayerModel(model);
        if (FAILED(hr) || model == nullptr) {
            return hr;
        }
        ado::OwnedBstr path;
        if (SUCCEEDED(model->get_Path(path.Out())) && path.Get() != nullptr) {
            m_providerKind = ProviderKindOf({path.Get(), SysStringLen(path.Get())});
        }
        ComPtr<IMEModel2> model2;
        if (SUCCEEDED(model->QueryInterface(IID_IMEModel2, model2.PutVoid()))) {
            ado::OwnedBstr images;
            if (SUCCEEDED(model2->get_ImagePath(images.Out())) && images.Get() != nullptr) {
                m_settings.imagePath.assign(images.Get(), SysStringLen(images.Get()));
            }
        }
        ComPtr<ILayerModelManager> manager;
        ComPtr<ILayerPresenter> presenter;
        ado::OwnedBstr presenterPath;
        if (SUCCEEDED(model->QueryInterface(IID_ILayerModelManager, manager.PutVoid())) &&
            SUCCEEDED(manager->get_LayerPresenter(presenter.ReleaseAndGetAddressOf())) &&
            presenter && SUCCEEDED(presenter->get_Path(presenterPath.Out())) &&
            presenterPath.Get() != nullptr) {
            // The picture folder is the presenter's directory followed by the module name and a
            // backslash. No separator is put between directory and name. Without the text resource
            // the name is "MapEdit".
            const ExtPath folder(presenterPath.Get());
            ExtBSTR name = LoadResourceText(kTextModuleName);
            std::u16string text(
                folder.GetDirectory().Get() == nullptr ? u"" : folder.GetDirectory().Get());
            text += name.Get() == nullptr ? u"MapEdit" : name.Get();
            text += u"\\";
            m_settings.pictureFolder = text;
        }
        // This flag decides which of its two query paths OnPaint takes.
        m_useTemporaryDataSet = ModelUsesDataSet();
        return hr;
    });
}

// Announces at most two priorities, one for the ordinary pass and one for the selection pass, so
// the caller's array needs room for two.
HRESULT CMEView::OnInitPaint(LONG /*dc*/, LONG /*dcInfo*/, RECT /*updateRect*/, ULONG* priorities,
                             LONG* numPriorities) {
    const HRESULT hr = meview::ViewGuardedAs(u"CMEView::InitPaint: ", [&] {
        m_pass.selectionExtent = meview::kEmptyExtent;
        *numPriorities = 0;
        // With fewer than three relative text priorities the entries present are announced.
        const auto entry = [this](size_t i, ULONG& out) {
            if (i >= m_priorityList.size()) {
                return false;
            }
            out = m_priorityList[i];
            return true;
        };
        ULONG first = 0;
        // The overlay state is tested first, so an explicit symbol priority has no effect while it
        // is on.
        if (OverlayState()) {
            if (entry(1, first)) {
                priorities[(*numPriorities)++] = first;
            }
        } else if (m_useExplicitSymbolPriority) {
            priorities[(*numPriorities)++] = m_explicitSymbolPriority;
        } else if (entry(0, first)) {
            priorities[(*numPriorities)++] = first;
        }
        ComPtr<INotificationSet2> selection;
        LONG selected = 0;
        ULONG overlay = 0;
        // OnPaint recognizes the selection pass by this same third entry of the list. It is
        // announced only when something is selected, which spares an empty query and pass
        // otherwise.
        if (SUCCEEDED(get_Selection(selection.ReleaseAndGetAddressOf())) && selection &&
            SUCCEEDED(selection->get_Count(&selected)) && selected > 0 && entry(2, overlay)) {
            priorities[(*numPriorities)++] = overlay;
        }
        // The scale is read once here and used by the visibility test in DrawRows. It stays 0.0
        // when the map view is absent or offers no INavigate.
        m_settings.mapScale = 0.0;
        ComPtr<INavigate> navigate;
        if (MapView() && SUCCEEDED(MapView()->QueryInterface(IID_INavigate, navigate.PutVoid()))) {
            navigate->get_Scale(&m_settings.mapScale);
        }
        return S_OK;
    });
    // Priorities may already have been counted when the failure came, so the count is taken back
    // to zero.
    if (FAILED(hr)) {
        *numPriorities = 0;
    }
    return hr;
}

// Runs once per priority: it fetches the objects in the update rectangle, sets up the drawer and
// leaves the loop to DrawRows.
HRESULT CMEView::OnPaint(LONG dc, LONG /*dcInfo*/, RECT updateRect, ITransform* transform,
                         ULONG priority) {
    ComPtr<IMEModel> model;
    if (!LayerModel() || FAILED(LayerModel()->QueryInterface(IID_IMEModel, model.PutVoid()))) {
        return E_FAIL;
    }
    ComPtr<IUnknown> result;
    // The temporary data set is asked with the bare rectangle criterion; the other path sends a
    // full statement with its values bound separately.
    if (m_useTemporaryDataSet) {
        const ado::OwnedBstr text(RectangleCriterion(false, updateRect));
        if (FAILED(model->GetRecordSetByQuery(text.Get(), result.ReleaseAndGetAddressOf()))) {
            return E_FAIL;
        }
    } else {
        ComPtr<IMEBoundQuery> query;
        if (FAILED(model->QueryInterface(IID_IMEBoundQuery, query.PutVoid()))) {
            return E_FAIL;
        }
        const auto statement =
            meview::PaintStatement(updateRect, m_currentFilter, m_filter, m_providerKind);
        if (FAILED(query->QueryBound(statement.text, statement.values,
                                     result.ReleaseAndGetAddressOf()))) {
            return E_FAIL;
        }
    }
    ComPtr<_Recordset> rows;
    if (!result || FAILED(result->QueryInterface(IID__Recordset, rows.PutVoid()))) {
        return E_FAIL;
    }
    ComPtr<IClip> clip;
    if (MapView() && SUCCEEDED(MapView()->get_Clip(clip.ReleaseAndGetAddressOf())) && clip) {
        clip->put_AdditionalSpace(0);
        clip->put_CheckSpace(0);
    }
    ComPtr<IHandleSet> handles;
    bool selectionPass = false;
    // If the selection cannot be had, handles stays null and the pass is still a selection pass,
    // in which DrawRows then draws nothing.
    if (m_priorityList.size() > 2 && priority == m_priorityList[2]) {
        ComPtr<INotificationSet2> selection;
        if (SUCCEEDED(get_Selection(selection.ReleaseAndGetAddressOf())) && selection) {
            selection->get_Set(handles.ReleaseAndGetAddressOf());
        }
        selectionPass = true;
    }
    // The drawer is built on m_settings, so the properties have to be copied before that.
    PrepareSettings();
    const HDC context = ContextOf(dc);
    // The surface is declared ahead of the drawer that refers to it, so it is destroyed after it.
    std::unique_ptr<meview::ObjectSurface> surface =
        m_surfaceFactory ? m_surfaceFactory(context, Canvas())
                         : std::make_unique<meview::GdiObjectSurface>(context, Canvas());
    meview::ObjectDrawer drawer(*surface, transform, clip.Get(), m_settings, m_pass);
    return DrawRows(drawer, transform, rows.Get(), updateRect, selectionPass, handles.Get());
}

// Quick info needs the state switched on in both the view and the map; a failed query counts as
// off.
bool CMEView::QuickInfoShown() {
    char mapShows = 0;
    char viewShows = 0;
    return SUCCEEDED(get_State(lsSHOWQUICKINFO, &viewShows)) && viewShows != 0 && MapView() &&
           SUCCEEDED(MapView()->get_State(msSHOWQUICKINFO, &mapShows)) && mapShows != 0;
}

void CMEView::ShowQuickInfo(const meview::ObjectRow& row, ITransform* transform, bool selectionPass,
                            meview::ObjectDrawer& drawer) {
    ComPtr<IQuickInfo> quickInfo;
    if (!MapView() || FAILED(MapView()->QueryInterface(IID_IQuickInfo, quickInfo.PutVoid()))) {
        return;
    }
    // The sums are taken in 64 bits: the stored box may lie anywhere in the 32-bit range.
    const auto mid = [](int64_t a, int64_t b) { return static_cast<LONG>((a + b) / 2); };
    // The default anchor is the middle of the stored box. Edges at 2000000000 and 2100000000 add
    // up to 4100000000, too much for a LONG, and give 2050000000.
    POINT at{mid(row.index[meview::kIndexLeft], row.index[meview::kIndexRight]),
             mid(row.index[meview::kIndexTop], row.index[meview::kIndexBottom])};
    if (transform != nullptr) {
        transform->Trans(cfMERCATOR, cfPIXEL, &at, 1);
    }
    // The arrow end points replace the anchor as they come, without another Trans call, so they
    // have to be in the units the quick info expects.
    if (row.index[meview::kIndexType] == fsARROW && row.points.size() >= 2 &&
        m_arrowQuickInfoPosition != eaDefault) {
        const POINT head = drawer.ArrowEndPoint(row, true);
        const POINT tail = drawer.ArrowEndPoint(row, false);
        if (m_arrowQuickInfoPosition == eaHead) {
            at = head;
        } else if (m_arrowQuickInfoPosition == eaEnd) {
            at = tail;
        } else if (m_arrowQuickInfoPosition == eaMiddle) {
            // The division truncates, so the result leans toward the head: from 10 to 15 gives 12,
            // from 15 to 10 gives 13.
            const auto halfway = [](int64_t from, int64_t to) {
                return static_cast<LONG>(from + (to - from) / 2);
            };
            at = {halfway(head.x, tail.x), halfway(head.y, tail.y)};
        }
    }
    const ado::OwnedBstr text(row.Text(ftDESCRIPTION));
    // In the overlay state the selection pass inserts nothing, so an object drawn in both passes
    // gets its dynamic quick info once.
    if (!OverlayState()) {
        quickInfo->InsertQuickInfo(at, text.Get());
    } else if (!selectionPass) {
        ComPtr<IQuickInfo3> dynamic;
        if (SUCCEEDED(MapView()->QueryInterface(IID_IQuickInfo3, dynamic.PutVoid()))) {
            dynamic->InsertDynamicQuickInfo(at, text.Get());
        }
    }
}

// Draws the rows and closes the recordset. It returns S_OK at the end, S_FALSE when a message
// break stopped it and E_FAIL when a fetch failed; objects drawn before that stay drawn.
HRESULT CMEView::DrawRows(meview::ObjectDrawer& drawer, ITransform* transform, _Recordset* rows,
                          const RECT& updateRect, bool selectionPass, IHandleSet* selection) {
    m_pass.stackCount = 1;
    m_pass.stackPosition = {0, 0};
    int32_t maxCount = 1;
    POINT maxPosition{0, 0};
    const bool quickInfo = QuickInfoShown();
    bool interrupted = false;
    HRESULT result = S_OK;
    meview::ObjectRow row;
    while (!interrupted) {
        // Starting from true makes a failed get_EOF end the loop just as the real end does.
        VARIANT_BOOL atEnd = VARIANT_TRUE;
        if (FAILED(rows->get_EOF(&atEnd)) || atEnd != VARIANT_FALSE) {
            break;
        }
        ado::OwnedVariant block;
        if (FAILED(rows->raw_GetRows(adGetRowsRest, ado::Missing(), ado::Missing(), block.Out()))) {
            // A fetch that fails before the end ends the pass: it would fail again.
            result = E_FAIL;
            break;
        }
        if ((block.Get().vt & VT_ARRAY) == 0 || block.Get().parray == nullptr) {
            // A fetch that answers no rows before the end ends the pass as a failed one does:
            // asked again, it would answer the same.
            result = E_FAIL;
            break;
        }
        SAFEARRAY* cells = block.Get().parray;
        // Dimension 2 counts the rows, and its upper bound is the last index: five rows give 4. If
        // the bound cannot be read, -1 keeps the row loop from running.
        LONG last = -1;
        SafeArrayGetUBound(cells, 2, &last);
        for (LONG r = 0; r <= last; ++r) {
            // Asked before each row, so a long paint can be given up between two objects.
            if (MapView() && MapView()->get_MessageBreak() == S_FALSE) {
                interrupted = true;
                break;
            }
            if (!meview::ReadObjectRow(cells, r, row)) {
                continue;
            }
            // The selection pass matches the object's ID against the handles, whose positions
            // count from 1. It skips the scale test, so a selected object is drawn even where its
            // maximum scale would hide it.
            if (selectionPass) {
                const int32_t id = row.Long(ftID, -1);
                LONG count = 0;
                bool found = false;
                if (selection != nullptr && SUCCEEDED(selection->get_Count(&count))) {
                    for (LONG pos = 1; pos <= count && !found; ++pos) {
                        LONG handle = 0;
                        found = SUCCEEDED(selection->GetHandle(pos, &handle)) && handle == id;
                    }
                }
                if (!found) {
                    continue;
                }
            } else if (!IsVisibleAtScale(row.attributes[meview::kMaxScaleEntry].Get(),
                                         m_settings.mapScale)) {
                continue;
            }
            if (!OfferRow(row)) {
                continue;
            }
            // Both calls share the try, so an exception from the quick info also skips the drawing
            // of that object, while the loop goes on.
            try {
                if (quickInfo) {
                    ShowQuickInfo(row, transform, selectionPass, drawer);
                }
                drawer.DrawObject(row, selectionPass, updateRect);
            } catch (...) {
                // An object that cannot be drawn is skipped.
            }
            // Remembers the highest count of the current stack and where it was reached, since the
            // count has already dropped by the time the badge is drawn.
            if (m_pass.stackCount > maxCount) {
                maxCount = m_pass.stackCount;
                maxPosition = m_pass.stackPosition;
            }
            // A falling count closes a stack. For counts 1, 2, 3, 1 the fourth object triggers a
            // badge of 3 at the third one's position, and the maximum restarts at 1. The second
            // condition serves a stack still open at the last row.
            if ((m_pass.stackCount < maxCount || (r == last && maxCount > 1)) && m_showNumbers) {
                drawer.DrawCountBadge(maxPosition, maxCount);
                maxCount = 1;
            }
        }
    }
    // Reached after an interruption or a failed fetch as well, so label rectangles do not carry
    // over into the next pass and the recordset gets closed.
    m_pass.labelRects.clear();
    rows->raw_Close();
    if (FAILED(result)) {
        return result;
    }
    return interrupted ? S_FALSE : S_OK;
}
