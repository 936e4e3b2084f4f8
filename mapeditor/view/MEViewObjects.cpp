// The map editor view's object access: the selection, attributes, geometry, hit test, moves and
// alignment of its objects, the batch update that writes them back, and its events.

#include "mapeditor/view/MEBoundQuery.h"
#include "mapeditor/view/MEView.h"
#include "mapeditor/view/MapEditSettings.h"
#include "mapeditor/view/ViewFailure.h"
#include "platform/ado/Ado.h"
#include "platform/com/Bstr.h"
#include "platform/com/ComPtr.h"
#include "platform/com/Guard.h"
#include "platform/com/SafeArray.h"
#include "platform/com/TextConvert.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

namespace {

// Reads the selected map objects from the model, changes them in memory, writes them back, and
// answers the host's questions about their attributes, shape and extent. Setters for attributes,
// offsets, alignment and existing geometry fill a BatchInput; BatchUpdate fetches the rows through
// ReadObjects, applies it to each and passes changed ones to WriteObject, which builds the code
// and value array for the model. GeometryWrite sends new objects straight to WriteObject. Shapes
// come in two forms, map points or pixel offsets from an anchor, which ToPixels and ToMap convert.
// Hit test and alignment rely on the painted selection rectangle in m_pass, kept in pixels.
const com::ErrorSource kObjectErrors{IID_IMEObject, u"Cartavion5.MapEditor.View", E_FAIL};

// GeometryWrite stores this as the ftTEXTOUT entry of a newly created text or text box.
constexpr const char16_t* kNewTextOut = u"< ??????? >";

// p moved by d, kept to the coordinate range (stored rows may lie at its ends).
POINT Shifted(POINT p, POINT d) {
    // The sum is formed in 64 bits and then clamped, because a signed 32-bit overflow would be
    // undefined: 2147483647 moved by 5 stays 2147483647 instead of wrapping to the far side of the
    // map.
    const auto kept = [](int64_t v) {
        return static_cast<LONG>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
    };
    return {kept(static_cast<int64_t>(p.x) + d.x), kept(static_cast<int64_t>(p.y) + d.y)};
}
// p less the origin o, kept to the coordinate range.
POINT Offset(POINT p, POINT o) {
    // A difference can leave the range as well: 2147483647 less an origin of -10 would be
    // 2147483657 and is held at 2147483647.
    const auto kept = [](int64_t v) {
        return static_cast<LONG>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
    };
    return {kept(static_cast<int64_t>(p.x) - o.x), kept(static_cast<int64_t>(p.y) - o.y)};
}
// Position of the rotation angle among a row's record entries, used by GeometryRead to fetch it.
// The angle goes out to the host under ftROTATIONANGLE, so the position and the code must not be
// mixed up.
constexpr int32_t kEntryRotation = 19;

// The statement that reads objects in the object layout (index values, record entries, point
// list), each object once: only the current filter's properties join its group.
meview::BoundStatement ObjectStatement(const std::u16string& currentFilter,
                                       const std::vector<int32_t>& ids) {
    meview::BoundStatement statement;
    // Both outer joins matter: an object with no area row or no properties for the filter still
    // comes back, with nulls in those columns. The filter name is tested in the join condition
    // because a test in WHERE would drop such objects.
    statement.text = u"SELECT " + IndexColumnList() + u"," + AttributeColumnList() +
                     u",%FltPropsTab%.MaxScale,%AttrTab%.[Note]," + AreaColumnList() +
                     u" FROM (%IndexTab% INNER JOIN (%AttrTab% LEFT JOIN %AreaTab% ON "
                     u"%AttrTab%.ID = %AreaTab%.ID) ON %IndexTab%.ID = %AttrTab%.ID) LEFT JOIN "
                     u"%FltPropsTab% ON %AttrTab%.ObjectGroup = %FltPropsTab%.ObjectGroup AND "
                     u"%FltPropsTab%.FilterName = ? WHERE %IndexTab%.ID IN (";
    // Values are bound by position, so the filter name must come before the ids, as its
    // placeholder does in the text. Ids 4 and 9 give "IN (?, ?)" with the values filter, 4, 9. An
    // empty list would leave "IN ()", which ReadObjects prevents by returning early.
    statement.values.emplace_back(currentFilter);
    for (size_t i = 0; i < ids.size(); ++i) {
        statement.text += i == 0 ? u"?" : u", ?";
        statement.values.emplace_back(ids[i]);
    }
    statement.text += u") ORDER BY %IndexTab%.ID";
    return statement;
}

// Tells BatchUpdate whether an attribute change really changes anything. Types must match first,
// so a VT_I4 5 and a VT_R8 5.0 count as different and lead to a write.
bool SameValue(const VARIANT& a, const VARIANT& b) {
    if (a.vt != b.vt) {
        return false;
    }
    switch (a.vt) {
    case VT_EMPTY:
    case VT_NULL:
        return true;
    case VT_I4:
    case VT_INT:
        return a.lVal == b.lVal;
    case VT_UI1:
        return a.bVal == b.bVal;
    case VT_R8:
        return a.dblVal == b.dblVal;
    case VT_BSTR:
        // A null BSTR is a valid empty string, so it equals an allocated one of length zero. The
        // length comes from SysStringLen, which gives 0 for null and also counts characters after
        // an embedded null.
        return std::u16string_view(a.bstrVal == nullptr ? u"" : a.bstrVal,
                                   SysStringLen(a.bstrVal)) ==
               std::u16string_view(b.bstrVal == nullptr ? u"" : b.bstrVal, SysStringLen(b.bstrVal));
    default: {
        OwnedVariant ta;
        OwnedVariant tb;
        // Other types, decimals among them, are compared by their text. Both sides are VT_BSTR by
        // then, so the call to itself ends in the string case after one level. A value with no
        // text form counts as different.
        return SUCCEEDED(VariantChangeType(&ta.Get(), &a, 0, VT_BSTR)) &&
               SUCCEEDED(VariantChangeType(&tb.Get(), &b, 0, VT_BSTR)) &&
               SameValue(ta.Get(), tb.Get());
    }
    }
}

RECT BoundsOf(const std::vector<POINT>& points) {
    // The start values are inside out so that the first point sets all four sides. With no points
    // the rectangle stays inverted, left above right, and must not be taken for a real extent.
    RECT r{INT_MAX, INT_MIN, INT_MIN, INT_MAX}; // map units: top above bottom
    for (const POINT& p : points) {
        r.left = std::min(r.left, p.x);
        r.right = std::max(r.right, p.x);
        r.top = std::max(r.top, p.y);
        r.bottom = std::min(r.bottom, p.y);
    }
    return r;
}

// In the arrays built here row 0 holds the codes and row 1 the values. SafeArrayPutElement stores
// its own copy, so the caller still owns the value it passed; the const_cast only satisfies the
// signature.
void PutCell(SAFEARRAY* array, LONG row, LONG column, const VARIANT& value) {
    std::array<LONG, 2> index{row, column};
    SafeArrayPutElement(array, index.data(), const_cast<VARIANT*>(&value));
}

// The result owns no memory, so it can be passed as a temporary and needs no VariantClear.
VARIANT Long(int32_t value) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = value;
    return v;
}

// Reads the cell as a 32-bit integer (decimals converted); false when it does not convert.
bool LongCell(SAFEARRAY* array, LONG row, LONG column, int32_t& out) {
    std::array<LONG, 2> index{row, column};
    OwnedVariant value;
    OwnedVariant converted;
    // An index outside the array fails here too, which is what stops GeometryWrite when a host
    // announces more points than its array holds. An empty cell converts to 0 and succeeds. On
    // failure out keeps its earlier value.
    if (FAILED(SafeArrayGetElement(array, index.data(), &value.Get())) ||
        FAILED(VariantChangeType(&converted.Get(), &value.Get(), 0, VT_I4))) {
        return false;
    }
    out = converted.Get().lVal;
    return true;
}

} // namespace

// Null when the layer has no map view or the view gives no transform, so callers must test the
// result.
ComPtr<ITransform> CMEView::Transform() {
    ComPtr<ITransform> transform;
    if (MapView()) {
        MapView()->get_Transform(transform.ReleaseAndGetAddressOf());
    }
    return transform;
}

// Converts with the map's current scale and position, so a pixel value is good only until the map
// is zoomed or scrolled. Without a transform the point comes back unchanged, still in map units.
POINT CMEView::ToPixels(POINT p) {
    if (auto transform = Transform()) {
        transform->Trans(cfMERCATOR, cfPIXEL, &p, 1);
    }
    return p;
}

// The inverse of ToPixels, with the same fallback: with no transform the pixel values are returned
// as they came.
POINT CMEView::ToMap(POINT p) {
    if (auto transform = Transform()) {
        transform->Trans(cfPIXEL, cfMERCATOR, &p, 1);
    }
    return p;
}

HRESULT CMEView::SelectedIds(std::vector<int32_t>& ids) {
    ComPtr<INotificationSet2> selection;
    ids.clear();
    // A view without a selection object counts as one with nothing selected: the call succeeds
    // with an empty list. Callers therefore test for an empty list separately from a failure.
    if (FAILED(CLayerView::get_Selection(selection.ReleaseAndGetAddressOf())) || !selection) {
        return S_OK;
    }
    return meview::SelectionIds(selection.Get(), ids);
}

// Fetches the rows in the layout that meview::ReadObjectRow expects. An empty list, a missing
// model and a failed query all give a null recordset, so callers cannot tell them apart and treat
// null as nothing to work on.
ComPtr<_Recordset> CMEView::ReadObjects(const std::vector<int32_t>& ids) {
    ComPtr<IMEModel> model;
    if (ids.empty() || !LayerModel() ||
        FAILED(LayerModel()->QueryInterface(IID_IMEModel, model.PutVoid()))) {
        return {};
    }
    ComPtr<IUnknown> result;
    // A data set model takes one criterion text, while the other kind is asked through the bound
    // query with its values kept apart from the statement. The branches differ only in how the
    // rows are requested; the result is handled alike below.
    if (ModelUsesDataSet()) {
        const ado::OwnedBstr text(meview::DataSetIdCriterion(ids));
        if (FAILED(model->GetRecordSetByQuery(text.Get(), result.ReleaseAndGetAddressOf()))) {
            return {};
        }
    } else {
        ComPtr<IMEBoundQuery> query;
        if (FAILED(model->QueryInterface(IID_IMEBoundQuery, query.PutVoid()))) {
            return {};
        }
        const auto statement = ObjectStatement(m_currentFilter, ids);
        if (FAILED(query->QueryBound(statement.text, statement.values,
                                     result.ReleaseAndGetAddressOf()))) {
            return {};
        }
    }
    ComPtr<_Recordset> rows;
    if (!result || FAILED(result->QueryInterface(IID__Recordset, rows.PutVoid()))) {
        return {};
    }
    return rows;
}

// The sinks' result is dropped on purpose: the write is already done when the event goes out, so a
// failing sink cannot change its outcome.
void CMEView::FireSaveControl(bool saved) {
    (void)m_viewEvents.Fire<IMEViewEvent>(
        [&](IMEViewEvent& events) { return events.SaveControlEvent(saved ? 1 : 0); });
}

// A sink that fails or throws lets the object be drawn; the first one that answers "do not
// draw" decides, and the sinks after it are not asked.
bool CMEView::OfferRow(const meview::ObjectRow& row) {
    bool draw = true;
    (void)m_drawEvents.Fire<IMEViewEvent2>([&](IMEViewEvent2& events) -> HRESULT {
        // Fire still visits the remaining sinks after a refusal, so each later visit returns at
        // once and the first "no" stands.
        if (!draw) {
            return S_OK;
        }
        // Two rows by one column more than there are record entries. Entry k goes to column k + 1
        // with its number in row 0 and its value in row 1, and column 0 is left empty.
        SAFEARRAYBOUND bounds[2] = {{2, 0}, {meview::kRecordEntries + 1, 0}};
        OwnedVariant item;
        item.Get().vt = VT_ARRAY | VT_VARIANT;
        item.Get().parray = SafeArrayCreate(VT_VARIANT, 2, bounds);
        if (item.Get().parray == nullptr) {
            return E_OUTOFMEMORY;
        }
        for (LONG k = 0; k < meview::kRecordEntries; ++k) {
            PutCell(item.Get().parray, 0, k + 1, Long(k));
            PutCell(item.Get().parray, 1, k + 1, row.attributes[static_cast<size_t>(k)].Get());
        }
        // The answer starts as "draw", so a sink that succeeds without setting it does not hide
        // the object. A refusal counts only together with a success code.
        BOOL answer = TRUE;
        const HRESULT hr = events.OnDrawItem(static_cast<IMEView*>(this), &item.Get(), &answer);
        if (SUCCEEDED(hr) && answer == FALSE) {
            draw = false;
        }
        return hr;
    });
    return draw;
}

HRESULT CMEView::EnumConnectionPoints(IEnumConnectionPoints** ppEnum) {
    return m_connectionPoints.Enum(ppEnum);
}

HRESULT CMEView::FindConnectionPoint(REFIID riid, IConnectionPoint** ppCP) {
    return m_connectionPoints.Find(riid, ppCP);
}

HRESULT CMEView::get_Selection(LONG* plCount, BSTR* pbstrIds) {
    if (plCount == nullptr || pbstrIds == nullptr) {
        return E_POINTER;
    }
    return com::Guarded(kObjectErrors, [&] {
        // The ids are collected before either out value is written, so a failed read leaves the
        // caller's variables as they were.
        std::vector<int32_t> ids;
        if (FAILED(SelectedIds(ids))) {
            return E_FAIL;
        }
        const std::u16string text = meview::IdListText(ids);
        *pbstrIds = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
        *plCount = static_cast<LONG>(ids.size());
        return S_OK;
    });
}

HRESULT CMEView::put_SaveControlInterval(LONG lInterval) {
    // Below 1 counts as 1: every object reports its write.
    m_saveInterval = std::max<LONG>(lInterval, 1);
    return S_OK;
}

HRESULT CMEView::get_Changed(BSTR bstrId, VARIANT_BOOL* pbChanged) {
    if (pbChanged == nullptr) {
        return E_POINTER;
    }
    const ExtBSTR text(bstrId);
    // Only the first comma-separated field is looked at, and empty text stands for id 0. The list
    // searched holds ids added by geometry and offset writes; GeometryRead takes them off again.
    const int32_t id = text.Length() == 0 ? 0 : text.FieldAsLong(0, u',', 0);
    *pbChanged = std::find(m_changed.begin(), m_changed.end(), id) != m_changed.end()
                     ? VARIANT_TRUE
                     : VARIANT_FALSE;
    return S_OK;
}

HRESULT CMEView::get_DefaultAttributes(VARIANT* pvarAttributes) {
    if (pvarAttributes == nullptr) {
        return E_POINTER;
    }
    return com::Guarded(kObjectErrors, [&] { return m_defaults.ToArray(pvarAttributes); });
}

HRESULT CMEView::put_DefaultAttributes(VARIANT varAttributes) {
    return com::Guarded(kObjectErrors, [&] {
        // The defaults are told whether the provider is Oracle, the same distinction BatchUpdate
        // makes when it turns integers into decimals.
        return m_defaults.Update(varAttributes, m_providerKind == pkORACLE);
    });
}

HRESULT CMEView::get_ObjectAttributes(VARIANT* pvarAttributes) {
    if (pvarAttributes == nullptr) {
        return E_POINTER;
    }
    return com::Guarded(kObjectErrors, [&] {
        ComPtr<IMEModel> model;
        if (!LayerModel() || FAILED(LayerModel()->QueryInterface(IID_IMEModel, model.PutVoid()))) {
            return E_FAIL;
        }
        std::vector<int32_t> ids;
        if (FAILED(SelectedIds(ids))) {
            return E_FAIL;
        }
        if (ids.empty()) {
            // S_FALSE tells the host that nothing is selected; the out value has not been touched
            // at this point.
            return S_FALSE;
        }
        const bool dataSet = ModelUsesDataSet();
        ComPtr<IUnknown> result;
        if (dataSet) {
            const ado::OwnedBstr text(meview::DataSetIdCriterion(ids));
            if (FAILED(model->GetRecordSetByQuery(text.Get(), result.ReleaseAndGetAddressOf()))) {
                return E_FAIL;
            }
        } else {
            ComPtr<IMEBoundQuery> query;
            if (FAILED(model->QueryInterface(IID_IMEBoundQuery, query.PutVoid()))) {
                return E_FAIL;
            }
            // This statement differs from the one ReadObjects uses, because the rows go to
            // ObjectAttributesArray and not to ReadObjectRow. The two layouts must not be
            // exchanged.
            const auto statement = meview::ObjectAttributesStatement(m_currentFilter, ids);
            if (FAILED(query->QueryBound(statement.text, statement.values,
                                         result.ReleaseAndGetAddressOf()))) {
                return E_FAIL;
            }
        }
        ComPtr<_Recordset> rows;
        if (!result || FAILED(result->QueryInterface(IID__Recordset, rows.PutVoid()))) {
            return E_FAIL;
        }
        const HRESULT hr = meview::ObjectAttributesArray(rows.Get(), dataSet, pvarAttributes);
        // S_FALSE from the array builder is turned into S_OK, so that for the host S_FALSE keeps
        // the single meaning of an empty selection.
        return hr == S_FALSE ? S_OK : hr;
    });
}

HRESULT CMEView::put_ObjectAttributes(VARIANT varAttributes) {
    // Writing fires save events into host code, which may let go of its last reference to the
    // view. This reference keeps the view alive until the method has returned, and so it is taken
    // outside the guarded block.
    const ComPtr<IMEView> held = HeldForEvents();
    // An unexpected failure is the view's report "put_ObjectAttributes", naming no interface.
    return meview::ViewGuardedAs(
        u"put_ObjectAttributes",
        [&] {
            std::vector<meview::AttributeValue> changes;
            if (FAILED(meview::ReadAttributeChanges(varAttributes, changes))) {
                return E_FAIL;
            }
            std::vector<int32_t> ids;
            if (FAILED(SelectedIds(ids))) {
                return E_FAIL;
            }
            BatchInput input;
            // Only a pointer is stored, so changes must outlive the BatchUpdate call. A null
            // pointer there means that no attributes are to change, which also decides how text
            // boxes are treated.
            input.changes = &changes;
            // BatchUpdate returns nothing, so S_OK here means that the request was carried
            // through; whether a row was saved reaches the host by the save event.
            BatchUpdate(ids, input);
            return S_OK;
        },
        GUID_NULL);
}

HRESULT CMEView::get_MBR(POINT ptRef, LONG* plCount, RECT* prcMBR) {
    return com::Guarded(kObjectErrors, [&] {
        const RECT& extent = m_pass.selectionExtent;
        // The rectangle is widened by 5 pixels on each side for the hit test only; with a left
        // side of 100, x = 95 still hits and 94 does not. The sums are in 64 bits because the
        // extent's sides may lie at the ends of the 32-bit range. The rectangle handed out is the
        // unwidened one.
        const int64_t left = static_cast<int64_t>(extent.left) - 5;
        const int64_t top = static_cast<int64_t>(extent.top) - 5;
        const int64_t right = static_cast<int64_t>(extent.right) + 5;
        const int64_t bottom = static_cast<int64_t>(extent.bottom) + 5;
        const bool hit = ptRef.x >= left && ptRef.x <= right && ptRef.y >= top && ptRef.y <= bottom;
        if (prcMBR != nullptr) {
            *prcMBR = extent;
        }
        if (plCount != nullptr) {
            std::vector<int32_t> ids;
            SelectedIds(ids);
            *plCount = static_cast<LONG>(ids.size());
        }
        return hit ? S_OK : S_FALSE;
    });
}

HRESULT CMEView::get_MBRMercator(POINT ptRef, LONG* plCount, RECT* prcMBR) {
    return com::Guarded(kObjectErrors, [&] {
        // The painted extent is in pixels, so the map point is converted first and the 5 pixel
        // margin stays the same at every zoom level.
        const HRESULT hr = get_MBR(ToPixels(ptRef), plCount, prcMBR);
        if (hr == S_OK && prcMBR != nullptr) {
            const POINT a = ToMap({prcMBR->left, prcMBR->top});
            const POINT b = ToMap({prcMBR->right, prcMBR->bottom});
            *prcMBR = {a.x, a.y, b.x, b.y};
        }
        return hr;
    });
}

HRESULT CMEView::put_OffsetValueMercator(POINT ptOffset) {
    const ComPtr<IMEView> held = HeldForEvents();
    return com::Guarded(kObjectErrors, [&] {
        std::vector<int32_t> ids;
        if (FAILED(SelectedIds(ids))) {
            return E_FAIL;
        }
        // Only a move of a single object is noted in the changed list. The note is made before the
        // write, so a sink that asks get_Changed during the save event already sees it.
        if (ids.size() == 1) {
            m_changed.push_back(ids.front());
        }
        BatchInput input;
        input.offset = ptOffset;
        BatchUpdate(ids, input);
        return S_OK;
    });
}

HRESULT CMEView::put_OffsetValue(POINT ptOffset) {
    return com::Guarded(kObjectErrors, [&] {
        // An offset is a distance, not a place, so it is converted as the difference of two
        // points, which cancels the map position. If pixel 0 lies at x = 5000 and a pixel covers
        // 10 units, an offset of 3 pixels maps to 5030 and 30 is passed on.
        const POINT origin = ToMap({0, 0});
        const POINT moved = ToMap(ptOffset);
        return put_OffsetValueMercator({moved.x - origin.x, moved.y - origin.y});
    });
}

HRESULT CMEView::put_ObjectsAlignment(EObjectAlign eAlign) {
    const ComPtr<IMEView> held = HeldForEvents();
    return com::Guarded(kObjectErrors, [&] {
        const bool horizontal = eAlign == oaHLEFT || eAlign == oaHCENTER || eAlign == oaHRIGHT;
        const bool vertical = eAlign == oaVTOP || eAlign == oaVCENTER || eAlign == oaVBOTTOM;
        if (!horizontal && !vertical) {
            return E_INVALIDARG;
        }
        if (!LayerModel()) {
            return E_FAIL;
        }
        std::vector<int32_t> ids;
        if (FAILED(SelectedIds(ids))) {
            return E_FAIL;
        }
        if (ids.empty()) {
            return S_FALSE;
        }
        const RECT& e = m_pass.selectionExtent;
        // Until a paint has drawn the selection its rectangle is empty: there is no line to
        // align to, and taking its extreme sides would throw the objects off the map.
        if (e.left > e.right || e.top > e.bottom) {
            return S_FALSE;
        }
        // The line is copied out of the painted extent before any object is written. Writes
        // refresh the view, and the objects of one call must all be aligned to the same line.
        int32_t line = 0;
        switch (eAlign) {
        case oaHLEFT:
            line = e.left;
            break;
        case oaHCENTER:
            // The sum is taken in 64 bits, as two sides near the end of the range would overflow
            // 32: 2000000000 and 2100000000 give 2050000000.
            line = static_cast<int32_t>((int64_t{e.left} + e.right) / 2);
            break;
        case oaHRIGHT:
            line = e.right;
            break;
        case oaVTOP:
            line = e.top;
            break;
        case oaVCENTER:
            line = static_cast<int32_t>((int64_t{e.top} + e.bottom) / 2);
            break;
        default:
            line = e.bottom;
            break;
        }
        ComPtr<_Recordset> rows = ReadObjects(ids);
        if (!rows) {
            return E_FAIL;
        }
        // The moves are all worked out from one read and the recordset is closed before the first
        // write, since each BatchUpdate opens its own recordset on the same objects.
        std::vector<std::pair<int32_t, POINT>> moves;
        meview::ObjectRow row;
        while (!rows->GetEOF()) {
            ado::OwnedVariant block = rows->GetRows();
            if ((block.Get().vt & VT_ARRAY) == 0 || block.Get().parray == nullptr) {
                break; // asked again, rows that answered none would answer the same
            }
            // GetRows puts the fields in the first dimension and the records in the second, so the
            // bound of dimension 2 is the last record. It stays -1 if the call fails, and the loop
            // is skipped.
            LONG last = -1;
            SafeArrayGetUBound(block.Get().parray, 2, &last);
            for (LONG r = 0; r <= last; ++r) {
                if (!meview::ReadObjectRow(block.Get().parray, r, row)) {
                    continue;
                }
                const POINT a =
                    ToPixels({row.index[meview::kIndexLeft], row.index[meview::kIndexTop]});
                const POINT b =
                    ToPixels({row.index[meview::kIndexRight], row.index[meview::kIndexBottom]});
                const int32_t first = horizontal ? a.x : a.y;
                const int32_t second = horizontal ? b.x : b.y;
                // In 64 bits: an object far off the screen lies near the ends of the pixel range.
                const int64_t near = first;
                const int64_t far = second;
                int64_t wide = 0;
                if (eAlign == oaHCENTER || eAlign == oaVCENTER) {
                    wide = line - (near + far) / 2;
                } else {
                    wide = line - (std::abs(near - line) < std::abs(far - line) ? near : far);
                }
                const auto shift =
                    static_cast<LONG>(std::clamp<int64_t>(wide, INT32_MIN, INT32_MAX));
                const POINT move = horizontal ? POINT{shift, 0} : POINT{0, shift};
                const POINT origin = ToMap({0, 0});
                const POINT moved = ToMap(move);
                moves.emplace_back(row.Long(ftID, 0),
                                   POINT{moved.x - origin.x, moved.y - origin.y});
            }
        }
        rows->raw_Close();
        // The objects need different offsets, so each gets a batch of its own, with its own save
        // event and refresh.
        for (const auto& [id, offset] : moves) {
            BatchInput input;
            input.offset = offset;
            BatchUpdate({id}, input);
        }
        return S_OK;
    });
}

// Applies one input to each listed object in a fixed order: attributes, then points, then a switch
// between map and pixel form, then the offset. The later steps use the flag, rectangle and anchor
// left by the earlier ones, so the order must be kept. Its callers fill in only one kind of change
// at a time.
void CMEView::BatchUpdate(const std::vector<int32_t>& ids, const BatchInput& input) {
    if (ids.empty()) {
        return;
    }
    ComPtr<_Recordset> rows = ReadObjects(ids);
    if (!rows) {
        return;
    }
    bool anySaved = false;
    meview::ObjectRow row;
    while (!rows->GetEOF()) {
        ado::OwnedVariant block;
        // The raw form returns an error code instead of throwing, so a failed fetch leaves the
        // loop and still reaches the close and the refresh below.
        if (FAILED(rows->raw_GetRows(adGetRowsRest, ado::Missing(), ado::Missing(), block.Out()))) {
            break;
        }
        if ((block.Get().vt & VT_ARRAY) == 0 || block.Get().parray == nullptr) {
            break; // asked again, rows that answered none would answer the same
        }
        LONG last = -1;
        SafeArrayGetUBound(block.Get().parray, 2, &last);
        for (LONG i = 0; i <= last; ++i) {
            bool saved = false;
            // The guard is placed inside the loop so that one bad row costs only itself and the
            // rest of the batch goes on.
            try {
                if (!meview::ReadObjectRow(block.Get().parray, i, row)) {
                    continue;
                }
                const int32_t type = row.index[meview::kIndexType];
                RECT rect{row.index[meview::kIndexLeft], row.index[meview::kIndexTop],
                          row.index[meview::kIndexRight], row.index[meview::kIndexBottom]};
                bool geographic = row.Long(ftGEOFLAG, 0) == 0;
                bool pixelAnchored = false;
                POINT ref{};
                // A text box is handled by its top left corner alone, with its points as pixel
                // offsets, unless attributes are being changed; then its stored rectangle is kept
                // as it is.
                const bool plainTextBox = type == fsTEXTBOX && input.changes == nullptr;
                if (!plainTextBox) {
                    // An object without points or with a nonzero geographic flag hangs on one map
                    // point, the centre of its stored rectangle. Only a geographic object with
                    // points has map coordinates in its point list. This reflects the stored
                    // state, before any change is applied.
                    pixelAnchored = !(geographic && row.index[meview::kIndexCount] != 0);
                    ref = {static_cast<LONG>((static_cast<int64_t>(rect.left) + rect.right) / 2),
                           static_cast<LONG>((static_cast<int64_t>(rect.top) + rect.bottom) / 2)};
                } else {
                    geographic = true;
                    pixelAnchored = true;
                    rect = {rect.left, rect.top, rect.left, rect.top};
                    ref = {rect.left, rect.top};
                }
                bool changed = false;
                bool sizeChanged = false;
                if (input.changes != nullptr) {
                    for (const auto& change : *input.changes) {
                        auto& entry = row.attributes[static_cast<size_t>(change.id)];
                        OwnedVariant value(change.value);
                        // SameValue treats different types as different, so the integer is brought
                        // to decimal before it is compared with the stored value. Without this, an
                        // unchanged number that Oracle returned as a decimal would be written
                        // again.
                        if (m_providerKind == pkORACLE && value.Get().vt == VT_I4 &&
                            entry.Get().vt != VT_I4) {
                            VariantChangeType(&value.Get(), &value.Get(), 0, VT_DECIMAL);
                        }
                        if (SameValue(value.Get(), entry.Get())) {
                            continue;
                        }
                        if (change.id == ftGEOFLAG) {
                            // The flag is left alone for the types from fsPOINT to fsPICTURE. The
                            // test relies on the order of the enumeration, so a type added between
                            // the two is included as well.
                            if (type >= fsPOINT && type <= fsPICTURE) {
                                continue;
                            }
                            OwnedVariant flag;
                            VariantChangeType(&flag.Get(), &value.Get(), 0, VT_I4);
                            geographic = flag.Get().lVal == 0;
                            sizeChanged = true;
                        }
                        // 101 and -101 are not layer numbers but steps: they raise or lower each
                        // object's own layer by one. With a stored layer of 3, 101 gives 4 and
                        // -101 gives 2, so a mixed selection keeps its relative order.
                        if (change.id == ftLAYER && value.Get().vt == VT_I4 &&
                            (value.Get().lVal == 101 || value.Get().lVal == -101)) {
                            value.Get().lVal =
                                row.Long(ftLAYER, 0) + (value.Get().lVal > 0 ? 1 : -1);
                        }
                        VariantCopy(&entry.Get(), &value.Get());
                        changed = true;
                    }
                }
                if (input.points != nullptr) {
                    const auto& points = *input.points;
                    // Identical points leave the row unchanged, so it is not written. The size is
                    // compared first because std::equal reads as many elements from the second
                    // list as the first one has.
                    const bool differs =
                        points.size() != row.points.size() ||
                        !std::equal(points.begin(), points.end(), row.points.begin(),
                                    [](POINT a, POINT b) { return a.x == b.x && a.y == b.y; });
                    if (differs) {
                        std::vector<POINT> next = points;
                        if (!plainTextBox) {
                            if (geographic) {
                                // Map points determine the rectangle, so it is computed anew from
                                // them. For pixel offsets the rectangle cannot be derived from the
                                // points, and the anchor that GeometryWrite put into input.rect is
                                // used.
                                rect = BoundsOf(next);
                            } else if (!row.points.empty()) {
                                rect = input.rect;
                            } else {
                                // The host's rectangle may span the whole range: its
                                // centre and the offsets are taken in 64 bits.
                                const POINT centre = ToPixels(
                                    {static_cast<LONG>((static_cast<int64_t>(input.rect.left) +
                                                        input.rect.right) /
                                                       2),
                                     static_cast<LONG>((static_cast<int64_t>(input.rect.top) +
                                                        input.rect.bottom) /
                                                       2)});
                                for (POINT& p : next) {
                                    p = Offset(p, centre);
                                }
                                rect = {ref.x, ref.y, ref.x, ref.y};
                            }
                        } else {
                            rect = {input.rect.left, input.rect.top, input.rect.left,
                                    input.rect.top};
                            const POINT corner = ToPixels({input.rect.left, input.rect.top});
                            for (POINT& p : next) {
                                p = Offset(ToPixels(p), corner);
                            }
                        }
                        row.points = std::move(next);
                        changed = true;
                    }
                }
                // The geographic flag has been changed, so the points must change form as well, or
                // pixel offsets would be read as map coordinates. The conversion uses the current
                // scale, so the object keeps its present place and size on the screen.
                if (sizeChanged && type != fsTEXTBOX) {
                    const POINT refPixels = ToPixels(ref);
                    rect = {ref.x, ref.y, ref.x, ref.y};
                    if (geographic) {
                        // From offsets to map points: with the anchor at pixel 400, an offset of
                        // -10 becomes pixel 390 and then its map position. The rectangle grows
                        // around the results; without points it stays collapsed on the anchor.
                        RECT bounds{INT_MAX, INT_MIN, INT_MIN, INT_MAX};
                        // Stored offsets may lie at the ends of the range: the sum is kept to it.
                        for (POINT& p : row.points) {
                            p = ToMap(Shifted(p, refPixels));
                            bounds.left = std::min(bounds.left, p.x);
                            bounds.right = std::max(bounds.right, p.x);
                            bounds.top = std::max(bounds.top, p.y);
                            bounds.bottom = std::min(bounds.bottom, p.y);
                        }
                        if (!row.points.empty()) {
                            rect = bounds;
                        }
                    } else {
                        for (POINT& p : row.points) {
                            // The reverse direction: each map point becomes its pixel distance
                            // from the anchor, and the rectangle remains the single anchor point.
                            p = Offset(ToPixels(p), refPixels);
                        }
                    }
                }
                if (input.offset.x != 0 || input.offset.y != 0) {
                    // A host's offset moves the object at most to the ends of the range.
                    changed = true;
                    ref = Shifted(ref, input.offset);
                    // Pixel offsets do not depend on where the object lies, so only the anchor
                    // moves; otherwise points and rectangle move together. For sides 100 and 200
                    // and an offset of 10, an anchored object ends at 160, the moved centre, and a
                    // geographic one at 110 to 210.
                    if (pixelAnchored) {
                        rect = {ref.x, ref.y, ref.x, ref.y};
                    } else {
                        for (POINT& p : row.points) {
                            p = Shifted(p, input.offset);
                        }
                        const POINT topLeft = Shifted({rect.left, rect.top}, input.offset);
                        const POINT bottomRight = Shifted({rect.right, rect.bottom}, input.offset);
                        rect = {topLeft.x, topLeft.y, bottomRight.x, bottomRight.y};
                    }
                }
                if (changed) {
                    std::vector<meview::AttributeValue> entries;
                    // The whole record is written, not just the changed entries. Entry 0 is left
                    // out, and so is the maximum scale, which the object query takes from the
                    // filter's properties and not from the object itself.
                    for (int32_t k = 1; k < meview::kRecordEntries; ++k) {
                        if (k == meview::kMaxScaleEntry) {
                            continue;
                        }
                        meview::AttributeValue entry;
                        entry.id = k;
                        VariantCopy(&entry.value.Get(),
                                    &row.attributes[static_cast<size_t>(k)].Get());
                        entries.push_back(std::move(entry));
                    }
                    saved = WriteObject(false, row.Long(ftID, 0), type, rect, entries, row.points);
                    anySaved = anySaved || saved;
                }
            } catch (...) {
                // A row that cannot be read or converted is neither written nor reported.
                continue;
            }
            // Reports by position in the block: an interval of 3 reports rows 0, 3, 6 and so on,
            // each with its own result, and the rows between go unreported. A row that needed no
            // write is reported as not saved. The setter keeps the interval at 1 or more, so it
            // can be used as a divisor.
            if (i % m_saveInterval == 0) {
                FireSaveControl(saved);
            }
        }
    }
    rows->raw_Close();
    // One refresh serves the whole batch, and none is made when nothing was stored.
    if (anySaved) {
        RefreshWholeView();
    }
}

bool CMEView::WriteObject(bool isNew, int32_t id, int32_t type, const RECT& rect,
                          const std::vector<meview::AttributeValue>& entries,
                          const std::vector<POINT>& points) {
    ComPtr<IMEModel> model;
    if (!LayerModel() || FAILED(LayerModel()->QueryInterface(IID_IMEModel, model.PutVoid()))) {
        return false;
    }
    // The reference point goes with a single-point rectangle and with every text box.
    bool withRef = ((static_cast<int64_t>(rect.left) + rect.right) / 2 == rect.left &&
                    (static_cast<int64_t>(rect.top) + rect.bottom) / 2 == rect.top) ||
                   type == fsTEXTBOX;
    // A polyline of one point also has a single-point rectangle, but it is written with its point
    // list only.
    if (type == fsPOLYLINE && points.size() == 1) {
        withRef = false;
    }
    const auto p = static_cast<LONG>(points.size());
    // One column for the type, one for the point count, three for the reference point when
    // present, two for each point and one for each entry. A text box with one point and 20 entries
    // needs 2 + 3 + 2 + 20 = 27. The count must match the cells filled below.
    const LONG columns = 2 + (withRef ? 3 : 0) + 2 * p + static_cast<LONG>(entries.size());
    SAFEARRAYBOUND bounds[2] = {{2, 0}, {static_cast<ULONG>(columns), 0}};
    OwnedVariant array;
    array.Get().vt = VT_ARRAY | VT_VARIANT;
    array.Get().parray = SafeArrayCreate(VT_VARIANT, 2, bounds);
    if (array.Get().parray == nullptr) {
        return false;
    }
    SAFEARRAY* cells = array.Get().parray;
    LONG c = 0;
    PutCell(cells, 0, c, Long(ftOBJECTTYPE));
    PutCell(cells, 1, c++, Long(type));
    if (withRef) {
        // The code has a column to itself and x and y follow in the next two, unlike the point
        // count, which shares the column of its code. GeometryWrite reads the same arrangement
        // from the host's arrays.
        PutCell(cells, 0, c++, Long(ftOBJECTPOINT));
        PutCell(cells, 1, c++, Long(rect.left));
        PutCell(cells, 1, c++, Long(rect.top));
    }
    PutCell(cells, 0, c, Long(ftNUMBEROFPOINTS));
    PutCell(cells, 1, c++, Long(p));
    for (const POINT& point : points) {
        PutCell(cells, 1, c++, Long(point.x));
        PutCell(cells, 1, c++, Long(point.y));
    }
    for (const auto& entry : entries) {
        // Entries are numbered by their place in the record; the rotation is the one that the
        // model expects under a different code, so it is translated here.
        PutCell(cells, 0, c, Long(entry.id == meview::kRotationEntry ? ftROTATIONANGLE : entry.id));
        PutCell(cells, 1, c++, entry.value.Get());
    }
    LONG written = id;
    if (isNew) {
        if (FAILED(model->InsertGeoDataToDB(array.Get(), &written, rtNO))) {
            return false;
        }
        ComPtr<INotificationSet2> selection;
        ComPtr<IHandleSet> handles;
        if (SUCCEEDED(CLayerView::get_Selection(selection.ReleaseAndGetAddressOf())) && selection &&
            SUCCEEDED(selection->get_Set(handles.ReleaseAndGetAddressOf())) && handles) {
            // A new object becomes the only selected one, so the next attribute or geometry call
            // applies to it. If the selection cannot be reached, the object is still stored and
            // the method still reports success.
            handles->Clear();
            handles->AddHandle(written);
        }
        return true;
    }
    return SUCCEEDED(model->UpdateGeoDataFromDB(array.Get(), &written, rtNO));
}

HRESULT CMEView::put_ObjectGeometry(VARIANT varGeometry, signed char bNew) {
    const ComPtr<IMEView> held = HeldForEvents();
    return com::Guarded(kObjectErrors, [&] {
        // GeometryWrite reads this member to learn that the coordinates are pixels and need ToMap.
        // The Mercator setter calls the same method without setting it.
        m_pixelCoordinates = true;
        const HRESULT hr = GeometryWrite(varGeometry, bNew != 0);
        m_pixelCoordinates = false;
        return hr;
    });
}

HRESULT CMEView::put_ObjectGeometryMercator(VARIANT varGeometry, signed char bNew) {
    const ComPtr<IMEView> held = HeldForEvents();
    return com::Guarded(kObjectErrors, [&] { return GeometryWrite(varGeometry, bNew != 0); });
}

HRESULT CMEView::get_ObjectGeometry(VARIANT* pvarGeometry) {
    if (pvarGeometry == nullptr) {
        return E_POINTER;
    }
    return com::Guarded(kObjectErrors, [&] {
        // Makes GeometryRead convert geographic points to pixels; its other point forms do not
        // look at this member.
        m_pixelCoordinates = true;
        const HRESULT hr = GeometryRead(pvarGeometry);
        m_pixelCoordinates = false;
        return hr;
    });
}

HRESULT CMEView::get_ObjectGeometryMercator(VARIANT* pvarGeometry) {
    if (pvarGeometry == nullptr) {
        return E_POINTER;
    }
    return com::Guarded(kObjectErrors, [&] { return GeometryRead(pvarGeometry); });
}

HRESULT CMEView::GeometryWrite(VARIANT& geometry, bool isNew) {
    if (geometry.vt == VT_EMPTY || geometry.vt == VT_NULL || (geometry.vt & VT_ARRAY) == 0 ||
        geometry.parray == nullptr) {
        return E_FAIL;
    }
    std::vector<int32_t> ids;
    // New geometry for an existing object is accepted only when exactly one is selected, as the
    // same shape cannot sensibly go to several. A new object needs no selection.
    if (!isNew && (FAILED(SelectedIds(ids)) || ids.size() != 1)) {
        return E_FAIL;
    }
    SAFEARRAY* cells = geometry.parray;
    LONG lower = 0;
    LONG upper = -1;
    SafeArrayGetLBound(cells, 2, &lower);
    SafeArrayGetUBound(cells, 2, &upper);
    LONG row0 = 0;
    // The array may start at any index, so the codes are read from the first row, whatever its
    // number, and the values from the next one.
    SafeArrayGetLBound(cells, 1, &row0);
    bool geographic = true;
    int32_t type = 0;
    RECT rect{INT_MAX, INT_MIN, INT_MIN, INT_MAX};
    std::vector<POINT> points;
    const auto extend = [&rect](POINT p) {
        rect.left = std::min(rect.left, p.x);
        rect.right = std::max(rect.right, p.x);
        rect.top = std::max(rect.top, p.y);
        rect.bottom = std::min(rect.bottom, p.y);
    };
    // A code in the last column is not read: a run of coordinates may end there.
    for (LONG c = lower; c < upper; ++c) {
        int32_t code = 0;
        if (!LongCell(cells, row0, c, code)) {
            continue; // a coordinate column
        }
        int32_t value = 0;
        switch (code) {
        case ftGEOFLAG:
            if (!LongCell(cells, row0 + 1, c, value)) {
                return E_FAIL;
            }
            // The flag takes effect from here on: the point list is converted according to what
            // has been read so far, so the host's array must give the flag and the object type
            // before the points.
            geographic = value == 0;
            break;
        case ftOBJECTTYPE:
            if (!LongCell(cells, row0 + 1, c, type)) {
                return E_FAIL;
            }
            break;
        case ftOBJECTPOINT: {
            POINT p{};
            if (!LongCell(cells, row0 + 1, c + 1, p.x) || !LongCell(cells, row0 + 1, c + 2, p.y)) {
                return E_FAIL;
            }
            if (m_pixelCoordinates) {
                p = ToMap(p);
            }
            // The rectangle collapses to this point and a point list that follows only widens it.
            // The two extra columns are skipped so that the coordinates are not taken for codes.
            rect = {p.x, p.y, p.x, p.y};
            c += 2;
            break;
        }
        case ftNUMBEROFPOINTS: {
            int32_t count = 0;
            if (!LongCell(cells, row0 + 1, c, count) || count < 0) {
                return E_FAIL;
            }
            for (int32_t k = 0; k < count; ++k) {
                POINT p{};
                if (!LongCell(cells, row0 + 1, c + 1 + 2 * k, p.x) ||
                    !LongCell(cells, row0 + 1, c + 2 + 2 * k, p.y)) {
                    return E_FAIL;
                }
                // Points of a non-geographic object are not converted here; they are turned into
                // offsets once the whole list is known.
                if (m_pixelCoordinates && geographic) {
                    p = ToMap(p);
                }
                extend(p);
                points.push_back(p);
            }
            c += 2 * count;
            if (!geographic && !points.empty()) {
                // Sizes and offsets are worked in 64 bits; one that no 32-bit value holds (points
                // of a host's array across the whole range) refuses the array.
                const auto narrow = [](int64_t wide, LONG& out) {
                    if (wide < INT32_MIN || wide > INT32_MAX) {
                        return false;
                    }
                    out = static_cast<LONG>(wide);
                    return true;
                };
                if (type == fsTEXTBOX) {
                    const POINT a = ToPixels({rect.left, rect.top});
                    const POINT b = ToPixels({rect.right, rect.bottom});
                    POINT size{};
                    if (!narrow(static_cast<int64_t>(b.x) - a.x, size.x) ||
                        !narrow(static_cast<int64_t>(b.y) - a.y, size.y)) {
                        return E_INVALIDARG;
                    }
                    // A text box keeps its size in pixels as its first point, measured from the
                    // top left to the bottom right corner of the points' rectangle. GeometryRead
                    // rebuilds the box from it.
                    points.front() = size;
                } else {
                    // The points become offsets from the middle of their rectangle, and that
                    // middle becomes the anchor on the map. Points at x = 10 and x = 30 give the
                    // centre 20 and the offsets -10 and 10. The rectangle is collapsed onto the
                    // anchor, which WriteObject then passes as the reference point.
                    const POINT centre{
                        static_cast<LONG>((static_cast<int64_t>(rect.right) - rect.left) / 2 +
                                          rect.left),
                        static_cast<LONG>((static_cast<int64_t>(rect.top) - rect.bottom) / 2 +
                                          rect.bottom)};
                    for (POINT& p : points) {
                        if (!narrow(static_cast<int64_t>(p.x) - centre.x, p.x) ||
                            !narrow(static_cast<int64_t>(p.y) - centre.y, p.y)) {
                            return E_INVALIDARG;
                        }
                    }
                    const POINT at = ToMap(centre);
                    rect = {at.x, at.y, at.x, at.y};
                }
            }
            break;
        }
        default:
            break;
        }
    }
    // An array without an object type is refused even for an existing object, although BatchUpdate
    // goes on to use the stored type.
    if (type == 0) {
        return E_FAIL;
    }
    if (!isNew) {
        m_changed.push_back(ids.front());
        BatchInput input;
        // Points is local and only its address is passed, which is enough because BatchUpdate is
        // finished with it on return.
        input.points = &points;
        input.rect = rect;
        BatchUpdate(ids, input);
        return S_OK;
    }
    std::vector<meview::AttributeValue> entries;
    for (const auto& entry : m_defaults.Entries()) {
        meview::AttributeValue copy;
        // The opposite of the translation in WriteObject: defaults carry the rotation under its
        // code, while entries are numbered by record position.
        copy.id = entry.id == ftROTATIONANGLE ? meview::kRotationEntry : entry.id;
        VariantCopy(&copy.value.Get(), &entry.value.Get());
        entries.push_back(std::move(copy));
    }
    // A stored 0 means geographic. A new text box gets 1 in every case, because its extent is held
    // in pixels.
    const bool geoFlagZero = geographic && type != fsTEXTBOX;
    bool hasGeoFlag = false;
    for (auto& entry : entries) {
        if (entry.id == ftGEOFLAG) {
            VARIANT* flag = entry.value.Out();
            flag->vt = VT_INT;
            flag->intVal = geoFlagZero ? 0 : 1;
            hasGeoFlag = true;
        }
        // A group or description that is missing its text, or holds something other than text,
        // gets the group name found for this object type and map view, so the stored entry is a
        // string in either case.
        if ((entry.id == ftOBJECTGROUP || entry.id == ftDESCRIPTION) &&
            (entry.value.Get().vt != VT_BSTR || SysStringLen(entry.value.Get().bstrVal) == 0)) {
            const ExtBSTR name = GroupNameForView(type, MapView().Get());
            VARIANT* group = entry.value.Out();
            group->vt = VT_BSTR;
            group->bstrVal = SysAllocString(name.Get() == nullptr ? u"" : name.Get());
        }
    }
    // The flag must go with each new object; it is added when the defaults contain no entry that
    // could be overwritten.
    if (!hasGeoFlag) {
        meview::AttributeValue flag;
        flag.id = ftGEOFLAG;
        flag.value.Get() = Long(geoFlagZero ? 0 : 1);
        entries.push_back(std::move(flag));
    }
    const auto append = [&entries](int32_t id, VARIANT value) {
        meview::AttributeValue extra;
        extra.id = id;
        // The variant is copied bit by bit, so a string in it now belongs to the entry. The caller
        // must not free it afterwards.
        extra.value.Get() = value;
        entries.push_back(std::move(extra));
    };
    if (type == fsARROW) {
        append(ftBRUSHCOLOR, Long(0));
    } else if (type == fsPOINT) {
        append(ftSTRETCH, Long(4));
    } else if (type == fsTEXT || type == fsTEXTBOX) {
        VARIANT text;
        VariantInit(&text);
        text.vt = VT_BSTR;
        text.bstrVal = SysAllocString(kNewTextOut);
        append(ftTEXTOUT, text);
    }
    if (type == fsTEXTBOX) {
        const POINT corner = ToPixels({rect.left, rect.top});
        for (POINT& p : points) {
            p = Offset(ToPixels(p), corner);
        }
    }
    // The id is 0 because the model assigns one on insertion. The save event is fired for success
    // and failure alike, and it is the event, not the return value, that tells the host which it
    // was.
    const bool saved = WriteObject(true, 0, type, rect, entries, points);
    if (saved) {
        RefreshWholeView();
    }
    FireSaveControl(saved);
    return S_OK;
}

HRESULT CMEView::GeometryRead(VARIANT* result) {
    std::vector<int32_t> ids;
    if (FAILED(SelectedIds(ids)) || ids.empty()) {
        return E_FAIL;
    }
    if (ids.size() > 1) {
        // A different code from the one for an empty selection, so the host can tell "too many"
        // from "none".
        return E_ABORT;
    }
    // Reading the geometry counts as the host having caught up, so an entry for this object is
    // taken off the list that get_Changed searches.
    const auto found = std::find(m_changed.begin(), m_changed.end(), ids.front());
    if (found != m_changed.end()) {
        m_changed.erase(found);
    }
    ComPtr<_Recordset> rows = ReadObjects(ids);
    if (!rows || rows->GetEOF()) {
        return E_FAIL;
    }
    ado::OwnedVariant block = rows->GetRows();
    meview::ObjectRow row;
    if ((block.Get().vt & VT_ARRAY) == 0 || !meview::ReadObjectRow(block.Get().parray, 0, row)) {
        return E_FAIL;
    }
    rows->raw_Close();
    const int32_t type = row.index[meview::kIndexType];
    const bool geographic = row.Long(ftGEOFLAG, 0) == 0;
    std::vector<POINT> points = row.points;
    POINT ref{};
    if (type == fsTEXTBOX && points.size() == 1) {
        const POINT size = points.front();
        // The single stored point is the box size, so the two corners are rebuilt as (0, 0) and
        // the size. They are then placed relative to the anchor, the stored top left position in
        // pixels.
        points = {{0, 0}, size};
        ref = ToPixels({row.index[meview::kIndexLeft], row.index[meview::kIndexTop]});
        const int32_t align = row.Long(ftOBJECTALIGN, 1);
        // The alignment says which part of the box lies on the anchor. With the anchor at pixel
        // 300 and a width of 100, a centred box spans 250 to 350 and a right aligned one 200 to
        // 300; other alignments start at the anchor. Vertical works the same way.
        if ((align & oaHCENTER) != 0) {
            ref = Shifted(ref, {-(size.x / 2), 0});
        } else if ((align & oaHRIGHT) != 0) {
            // The smallest 32-bit value has no positive counterpart, so negating it would
            // overflow; the largest value is used in its place.
            ref = Shifted(ref, {size.x == INT32_MIN ? INT32_MAX : -size.x, 0});
        }
        if ((align & oaVCENTER) != 0) {
            ref = Shifted(ref, {0, -(size.y / 2)});
        } else if ((align & oaVBOTTOM) != 0) {
            ref = Shifted(ref, {0, size.y == INT32_MIN ? INT32_MAX : -size.y});
        }
    } else {
        const auto mid = [](int32_t a, int32_t b) {
            return static_cast<LONG>((static_cast<int64_t>(a) + b) / 2);
        };
        ref = ToPixels({mid(row.index[meview::kIndexLeft], row.index[meview::kIndexRight]),
                        mid(row.index[meview::kIndexTop], row.index[meview::kIndexBottom])});
    }
    const auto p = static_cast<LONG>(points.size());
    // Type, point count, rotation and flag take one column each, and each point takes two. Two
    // points give 8 columns.
    SAFEARRAYBOUND bounds[2] = {{2, 0}, {static_cast<ULONG>(2 * p + 4), 0}};
    SAFEARRAY* cells = SafeArrayCreate(VT_VARIANT, 2, bounds);
    if (cells == nullptr) {
        return E_OUTOFMEMORY;
    }
    LONG c = 0;
    PutCell(cells, 0, c, Long(ftOBJECTTYPE));
    PutCell(cells, 1, c++, Long(type));
    PutCell(cells, 0, c, Long(ftNUMBEROFPOINTS));
    PutCell(cells, 1, c++, Long(p));
    for (POINT point : points) {
        // Geographic points are already map points and are converted only for the pixel getter.
        // Text box corners are placed in pixels and returned in map units by both getters, and the
        // remaining objects are returned as pixel positions, offset plus anchor.
        if (geographic && type != fsTEXTBOX) {
            if (m_pixelCoordinates) {
                point = ToPixels(point);
            }
        } else if (type == fsTEXTBOX) {
            point = ToMap(Shifted(point, ref));
        } else {
            point = Shifted(point, ref);
        }
        PutCell(cells, 1, c++, Long(point.x));
        PutCell(cells, 1, c++, Long(point.y));
    }
    PutCell(cells, 0, c, Long(ftROTATIONANGLE));
    PutCell(cells, 1, c++, Long(row.Long(kEntryRotation, 0)));
    PutCell(cells, 0, c, Long(ftGEOFLAG));
    PutCell(cells, 1, c++, Long(geographic ? 0 : 1));
    // The result is filled in only after the array is complete, and the caller then owns the
    // array. Failures above leave the result untouched.
    VariantInit(result);
    result->vt = VT_ARRAY | VT_VARIANT;
    result->parray = cells;
    return S_OK;
}
