/*
 * Searches a map's layers and gathers the hits in one table with a column for each layer that
 * contributed. The four point searches of both classes reduce their arguments to a mode and a
 * point list for their class's Search, which probes the selection server and collects the layers
 * to ask. CMapCommando collects layer models and has the points converted to each one's format;
 * CMapGeoSearch collects visible, selectable layer views and passes the points unchanged.
 * SearchEntries then asks layer by layer, with Accepted judging each answer and BuildRow turning
 * it into a handle set. GetMinimalBoundingRect stands apart and merges the rectangles of single
 * objects.
 */
#include "kernel/map/MapSearch.h"

#include "common/coord/TransformFailure.h"
#include "common/variant/VariantArray.h"
#include "interfaces/map/TransformInterfaces.h"
#include "interfaces/selection/SelectionInterfaces.h"
#include "kernel/layers/KernelError.h"
#include "platform/base/Utf.h"
#include "platform/com/ClassRegistry.h"
#include "platform/com/ComPtr.h"
#include "platform/com/EnumUnknown.h"
#include "platform/com/Guard.h"
#include "platform/com/OwnedVariant.h"
#include "platform/com/QuietGuard.h"
#include "platform/com/SafeArray.h"
#include "platform/com/Variant.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace maps {

namespace {

// The mode decides which points are read: kNearest uses points[0], kEllipse uses points[0] and
// points[1] as corners, and the other two use the whole list with its count. kNearest alone adds
// distances to the result.
enum SearchMode { kNearest, kPolygon, kEllipse, kIntersection };

// One layer to ask: search is the interface that answers, model the identity reported in the
// result. format is read only when a transform is given, so CMapGeoSearch leaves it at its
// default.
struct SearchEntry {
    ComPtr<ILayerGeoSearch> search;
    ComPtr<ILayerModel> model;
    ECoordFormat format = cfMERCATOR;
};

// The field counts a layer's answer must have to contribute.
struct AcceptedFields {
    // Both limits are inclusive: {3, 4} takes answers of 3 or 4 fields and drops those of 2 or 5.
    // Fields are the rows of an answer, records its columns.
    int32_t min;
    int32_t max;
};

// One layer's record: its model, the handle set and, for a nearest search, the distances.
struct ResultRow {
    ComPtr<ILayerModel> model;
    ComPtr<IHandleSet2> handles;
    OwnedVariant distances;
};

// Calls the layer's search of the mode on the points (already in the layer's units).
HRESULT AskLayer(ILayerGeoSearch& layer, int mode, POINT* points, LONG count, LONG maxResults,
                 VARIANT* answer) {
    // The points must hold two entries for kEllipse and one for kNearest, which the callers see to
    // by passing exactly 2 and 1. The default covers kIntersection, and a mode added to the enum
    // would land there too.
    switch (mode) {
    case kNearest:
        return layer.NearestSearch(points[0], maxResults, answer);
    case kPolygon:
        return layer.PolygonSearch(points, count, answer);
    case kEllipse:
        return layer.EllipseSearch(RECT{points[0].x, points[0].y, points[1].x, points[1].y},
                                   answer);
    default:
        return layer.IntersectionSearch(points, count, answer);
    }
}

// The handle's distance key: IDHIGH first, then IDLOW without sign.
using HandleKey = std::pair<int32_t, uint32_t>;

const com::ErrorSource kCommandoSource{IID_IMapCommando, u"Cartavion5.Kernel.MapModel", S_OK};
const com::ErrorSource kGeoSearchSource{IID_IMapGeoSearch, u"Cartavion5.Kernel.MapView", S_OK};

// One half of a handle as a 32-bit integer: whatever numeric type the layer stored it in,
// converted to VT_I4; an unsigned 32-bit cell keeps its bits. False for a cell that does not
// convert.
bool HandleHalf(const VARIANT& cell, int32_t& half) {
    if (cell.vt == VT_I4) {
        half = cell.lVal;
        return true;
    }
    // VariantChangeType fails with an overflow above 2147483647, so unsigned cells give their bits
    // directly: 3000000000 becomes -1294967296, and the cast to uint32_t in BuildRow turns it back
    // into 3000000000.
    if (cell.vt == VT_UI4 || cell.vt == VT_UINT) {
        half = static_cast<int32_t>(cell.ulVal);
        return true;
    }
    // Other types go through the system's conversion: a 16-bit 7 and the text "7" both give 7. On
    // failure half is left as it was.
    OwnedVariant converted;
    if (FAILED(VariantChangeType(&converted.Get(), &cell, 0, VT_I4))) {
        return false;
    }
    half = converted.Get().lVal;
    return true;
}

// Fails with a report naming the selection server when its handle sets cannot be made: every
// search hands its hits over in them.
HRESULT CheckSelectionServer(const com::ErrorSource& source) {
    // Made and dropped at once. Without this probe BuildRow would fail for each layer and its row
    // would be left out, so a missing server would look like a search without hits.
    ComPtr<IHandleSet2> probe;
    const HRESULT hr = CoCreateInstance(CLSID_HandleSet, nullptr, CLSCTX_INPROC_SERVER,
                                        IID_IHandleSet2, probe.PutVoid());
    if (SUCCEEDED(hr)) {
        return S_OK;
    }
    return com::ReportError(source, hr,
                            "the search cannot hand over its hits: the selection server "
                            "(Alertis.HandleSet) is not registered");
}

VARIANT Unknown(IUnknown* object) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_UNKNOWN;
    v.punkVal = object;
    // A VT_UNKNOWN variant owns a reference that clearing it releases, hence the AddRef. Callers
    // hand the result to OwnedVariant::Adopt. A null object gives a VT_UNKNOWN with a null
    // pointer.
    if (object != nullptr) {
        object->AddRef();
    }
    return v;
}

// The record of one layer's accepted answer; false when the handle set cannot be made.
bool BuildRow(VARIANT& answer, bool nearest, ResultRow& row) {
    if (FAILED(CoCreateInstance(CLSID_HandleSet, nullptr, CLSCTX_INPROC_SERVER, IID_IHandleSet2,
                                row.handles.PutVoid()))) {
        return false;
    }
    // Without duplicates the set can hold fewer handles than the answer has records, so a position
    // in the set is no record number. This is why the distances are kept by handle and matched up
    // afterwards.
    row.handles->put_Sorted(0);
    row.handles->put_AllowDuplicates(0);
    std::map<HandleKey, OwnedVariant> distances;
    {
        const VariantArray table(answer);
        // The bounds come from the array itself, so a layer may number its fields and records from
        // 0 or from 1: with a lower bound of 1 and three columns, record runs over 1, 2 and 3.
        const int32_t field = table.RowLowerBound();
        const int32_t first = table.ColumnLowerBound();
        for (int32_t record = first; record < first + table.Columns(); ++record) {
            int32_t high = 0;
            int32_t low = 0;
            if (!HandleHalf(table.GetAt(field, record), high) ||
                !HandleHalf(table.GetAt(field + 1, record), low)) {
                continue; // a record without a usable handle is skipped
            }
            // The low half goes back to unsigned to match the ULONG that GetHandleEx gives when
            // the distances are looked up.
            const HandleKey key{high, static_cast<uint32_t>(low)};
            LONG in = 0;
            if (SUCCEEDED(row.handles->HandleInEx(key.first, key.second, &in)) && in == 0) {
                row.handles->AddHandleEx(key.first, key.second);
            }
            if (nearest) {
                OwnedVariant copy;
                if (SUCCEEDED(table.CopyAt(&copy.Get(), field + 2, record))) {
                    // For a handle reported twice the later distance replaces the earlier one.
                    // Records (1, 5, 10), (1, 5, 8) and (1, 7, 12) leave two keys, (1, 5) with 8
                    // and (1, 7) with 12.
                    distances.insert_or_assign(key, std::move(copy));
                }
            }
        }
    }
    if (nearest) {
        LONG count = 0;
        row.handles->get_Count(&count);
        VariantArray out(*row.distances.Out(), count, 0, -1, 0);
        // Distances are written in the order of the set. Positions count from 1 and the array from
        // 0, so the handle at position 1 has its distance at index 0. A handle whose distance
        // could not be copied has its element passed over, and the others keep their places.
        for (LONG position = 1; position <= count; ++position) {
            LONG high = 0;
            ULONG low = 0;
            if (SUCCEEDED(row.handles->GetHandleEx(position, &high, &low))) {
                const auto found = distances.find(HandleKey{high, low});
                if (found != distances.end()) {
                    out.SetAt(found->second.Get(), position - 1);
                }
            }
        }
    }
    return true;
}

bool Accepted(HRESULT hr, const VARIANT& answer, AcceptedFields fields) {
    // S_FALSE is refused like a failure. The answer has to be exactly a two-dimensional array of
    // VARIANT, because BuildRow reads it as a table, and it needs at least one record to count as
    // a hit.
    if (hr != S_OK || answer.vt != (VT_ARRAY | VT_VARIANT) || answer.parray == nullptr ||
        SafeArrayGetDim(answer.parray) != 2) {
        return false;
    }
    VARIANT copy = answer; // borrowed
    const VariantArray table(copy);
    return table.Rows() >= fields.min && table.Rows() <= fields.max && table.Columns() >= 1;
}

// Runs the search over the entries and writes the result table. transform null: the points go
// to every layer as they are. Points the transform cannot convert into a layer's format fail the
// search (reported for the map model's searches, the only ones that convert): a layer asked at
// points of another format would answer for another place.
HRESULT SearchEntries(std::vector<SearchEntry>& entries, int mode, const POINT* points, LONG count,
                      LONG maxResults, ITransform* transform, ECoordFormat from,
                      AcceptedFields fields, VARIANT* vResult) {
    // CheckPoints has ruled out negative counts, which would turn into an enormous size here.
    std::vector<POINT> buffer(static_cast<size_t>(count));
    std::vector<ResultRow> rows;
    const bool nearest = mode == kNearest;
    for (SearchEntry& entry : entries) {
        // Trans converts the buffer in place, so each layer starts from the caller's points again.
        // Without the fresh copy the second layer would get points already in the first layer's
        // format but still declared as from.
        std::copy(points, points + count, buffer.begin());
        if (transform != nullptr) {
            if (const HRESULT converted =
                    transform->Trans(from, entry.format, buffer.data(), count);
                FAILED(converted)) {
                // This way out drops the rows found for earlier layers and leaves vResult
                // unwritten.
                const std::string reason =
                    platform::base::Utf16ToUtf8(coord::TransformFailureReason(converted));
                return com::ReportError(kCommandoSource, E_FAIL,
                                        ("the search points cannot be converted to the "
                                         "layers' coordinates: " +
                                         reason)
                                            .c_str());
            }
        }
        try {
            OwnedVariant answer;
            // maxResults goes to each layer as it is and nothing trims the sum: with 5 asked and
            // three layers that keep to it, the table can refer to 15 objects.
            const HRESULT hr = AskLayer(*entry.search.Get(), mode, buffer.data(), count, maxResults,
                                        &answer.Get());
            if (Accepted(hr, answer.Get(), fields)) {
                ResultRow row;
                row.model = entry.model;
                if (BuildRow(answer.Get(), nearest, row)) {
                    rows.push_back(std::move(row));
                }
            }
        } catch (...) {
            // A layer that fails is left out of the result.
        }
    }
    const auto records = static_cast<int32_t>(rows.size());
    // vResult is a pure out value: what it held before is overwritten, not freed.
    VariantInit(vResult);
    // Row 0 holds the layer models, row 1 the handle sets and row 2, for a nearest search, the
    // distance lists. Column k belongs to one layer, so two contributing layers in a nearest
    // search make a table of 3 by 2.
    VariantArray table(*vResult, nearest ? 3 : 2, 0, records, 0);
    for (int32_t k = 0; k < records; ++k) {
        ResultRow& row = rows[static_cast<size_t>(k)];
        const OwnedVariant model = OwnedVariant::Adopt(Unknown(row.model.Get()));
        table.SetAt(model.Get(), 0, k);
        const OwnedVariant handles = OwnedVariant::Adopt(Unknown(row.handles.Get()));
        table.SetAt(handles.Get(), 1, k);
        if (nearest) {
            table.SetAt(row.distances.Get(), 2, k);
        }
    }
    // Without hits the caller still gets a table, one with no columns, and S_FALSE to tell it by.
    return records > 0 ? S_OK : S_FALSE;
}

// The points of a search: the caller's, one for a nearest search, the two corners of an ellipse.
bool CheckPoints(const POINT* points, LONG count) {
    // An empty list may come with a null pointer; what it means for a polygon is left to the
    // layers.
    return count >= 0 && (count == 0 || points != nullptr);
}

std::vector<ComPtr<IUnknown>> Enumerate(IEnumUnknown* items) {
    std::vector<ComPtr<IUnknown>> out;
    if (items == nullptr) {
        return out;
    }
    IUnknown* item = nullptr;
    ULONG fetched = 0;
    while (items->Next(1, &item, &fetched) == S_OK && fetched == 1) {
        ComPtr<IUnknown> held;
        // Next passes on one reference, and Attach takes it over without an AddRef, so held
        // releases it exactly once.
        held.Attach(item);
        out.push_back(std::move(held));
    }
    return out;
}

} // namespace

// CMapCommando -------------------------------------------------------------------------------

HRESULT CMapCommando::Search(int mode, ECoordFormat cf, const POINT* points, LONG count,
                             LONG maxResults, VARIANT* vResult) {
    if (vResult == nullptr) {
        return E_POINTER;
    }
    if (!CheckPoints(points, count)) {
        return E_INVALIDARG;
    }
    if (cf == cfPIXEL) {
        // A map model knows no pixels.
        return E_INVALIDARG;
    }
    return kernel::KernelQuietGuarded([&]() -> HRESULT {
        ComPtr<ITransform> transform;
        // The transform is made before the layers are listed, so its failure ends the search even
        // on a map without layers.
        if (std::u16string failure;
            FAILED(coord::CreateTransform(IID_ITransform, transform.PutVoid(), &failure))) {
            const std::string text = platform::base::Utf16ToUtf8(failure);
            return com::ReportError(kCommandoSource, E_FAIL, text.c_str());
        }
        if (const HRESULT server = CheckSelectionServer(kCommandoSource); FAILED(server)) {
            return server;
        }
        std::vector<SearchEntry> entries;
        ComPtr<IMapModel> map;
        // An owner that does not answer IMapModel, or cannot enumerate its layers, leaves entries
        // empty; the search then ends with S_FALSE and not with an error.
        if (SUCCEEDED(m_owner.QueryInterface(IID_IMapModel, map.PutVoid()))) {
            ComPtr<IEnumUnknown> models;
            if (SUCCEEDED(
                    map->EnumLayerModels(GUID_NULL, nullptr, models.ReleaseAndGetAddressOf()))) {
                for (const ComPtr<IUnknown>& item : Enumerate(models.Get())) {
                    SearchEntry entry;
                    ComPtr<ILayerCommando> commando;
                    // The order matters: entry.model has to be filled before its format can be
                    // asked. A layer that cannot tell its format is skipped, since no target for
                    // the conversion is known.
                    if (FAILED(item->QueryInterface(IID_ILayerModel, entry.model.PutVoid())) ||
                        FAILED(entry.model->get_CoordFormat(&entry.format)) ||
                        FAILED(item->QueryInterface(IID_ILayerCommando, commando.PutVoid()))) {
                        continue;
                    }
                    entry.search = commando;
                    entries.push_back(std::move(entry));
                }
            }
        }
        // The other searches take the two handle fields of any wider table: a layer that
        // filters the hits of a free polygon adds a third field (IDLOW once more).
        return SearchEntries(entries, mode, points, count, maxResults, transform.Get(), cf,
                             mode == kNearest ? AcceptedFields{3, 4} : AcceptedFields{2, INT32_MAX},
                             vResult);
    });
}

HRESULT CMapCommando::PolygonSearch(ECoordFormat cf, POINT* polyPoints, LONG numPoints,
                                    VARIANT* vResult) {
    // The 0 for maxResults has no effect: AskLayer passes the limit on for kNearest alone.
    return Search(kPolygon, cf, polyPoints, numPoints, 0, vResult);
}

HRESULT CMapCommando::EllipseSearch(ECoordFormat cf, RECT boundingRect, VARIANT* vResult) {
    // The rectangle travels as two points so that the transform converts its corners like the
    // points of the other searches; AskLayer joins them into a RECT again.
    const POINT corners[2] = {{boundingRect.left, boundingRect.top},
                              {boundingRect.right, boundingRect.bottom}};
    return Search(kEllipse, cf, corners, 2, 0, vResult);
}

HRESULT CMapCommando::NearestSearch(ECoordFormat cf, POINT referencePoint, LONG maxResults,
                                    VARIANT* vResult) {
    return Search(kNearest, cf, &referencePoint, 1, maxResults, vResult);
}

HRESULT CMapCommando::IntersectionSearch(ECoordFormat cf, POINT* polyPoints, LONG numPoints,
                                         VARIANT* vResult) {
    return Search(kIntersection, cf, polyPoints, numPoints, 0, vResult);
}

HRESULT CMapCommando::TextSearch(LONG /*mode*/, BSTR /*searchText*/, VARIANT* /*vResult*/) {
    return E_NOTIMPL;
}

HRESULT CMapCommando::GetDescription(ILayerModel* layerModel, LONG idHigh, LONG idLow, LONG mode,
                                     BSTR* description) {
    ComPtr<ILayerCommando> commando;
    // E_FAIL covers a null model and one without ILayerCommando. Past this check the layer's own
    // result is dropped, so S_OK says that the layer was asked, not that a description was
    // written.
    if (layerModel == nullptr ||
        FAILED(layerModel->QueryInterface(IID_ILayerCommando, commando.PutVoid()))) {
        return E_FAIL;
    }
    (void)commando->GetDescription(idHigh, idLow, mode, description);
    return S_OK;
}

HRESULT CMapCommando::GetReferencePoint(ILayerModel* layerModel, LONG idHigh, LONG idLow,
                                        POINT* referencePoint) {
    ComPtr<ILayerCommando> commando;
    // As in GetDescription, S_OK means only that the layer was asked; referencePoint holds what
    // the layer wrote, if anything.
    if (layerModel == nullptr ||
        FAILED(layerModel->QueryInterface(IID_ILayerCommando, commando.PutVoid()))) {
        return E_FAIL;
    }
    (void)commando->GetReferencePoint(idHigh, idLow, referencePoint);
    return S_OK;
}

HRESULT CMapCommando::GetMinimalBoundingRect(VARIANT objects, RECT* boundingRect) {
    if (boundingRect == nullptr) {
        return E_POINTER;
    }
    // Expects one column per object with IDHIGH, IDLOW and the object's layer in its rows. This is
    // not the layout the searches give out, where a column holds a layer and a whole handle set.
    if (objects.vt != (VT_ARRAY | VT_VARIANT) || objects.parray == nullptr ||
        SafeArrayGetDim(objects.parray) != 2) {
        return E_INVALIDARG;
    }
    return com::QuietGuarded(E_FAIL, [&] {
        // An inside-out rectangle is the neutral start for the comparisons below: the first real
        // one replaces all four sides. When no object contributes, it is returned as it is with
        // S_OK, recognisable by left being greater than right.
        RECT total{INT32_MAX, INT32_MIN, INT32_MIN, INT32_MAX};
        VARIANT copy = objects; // borrowed
        const VariantArray table(copy);
        const int32_t field = table.RowLowerBound();
        const int32_t first = table.ColumnLowerBound();
        for (int32_t record = first; record < first + table.Columns(); ++record) {
            const VARIANT layer = table.GetAt(field + 2, record);
            ComPtr<ILayerCommando> commando;
            // An object without a usable layer is left out without an error. punkVal serves
            // VT_DISPATCH cells too, as IDispatch derives from IUnknown.
            if ((layer.vt != VT_UNKNOWN && layer.vt != VT_DISPATCH) || layer.punkVal == nullptr ||
                FAILED(layer.punkVal->QueryInterface(IID_ILayerCommando, commando.PutVoid()))) {
                continue;
            }
            int32_t high = 0;
            int32_t low = 0;
            if (!HandleHalf(table.GetAt(field, record), high) ||
                !HandleHalf(table.GetAt(field + 1, record), low)) {
                continue;
            }
            OwnedVariant one;
            {
                // The layer takes its handles as a table, so the single one is wrapped as two rows
                // by one column, both halves as VT_I4 and IDLOW with its bits unchanged.
                VariantArray ids(one.Get(), 2, 0, 1, 0);
                VARIANT cell;
                VariantInit(&cell);
                cell.vt = VT_I4;
                cell.lVal = high;
                ids.SetAt(cell, 0, 0);
                cell.lVal = low;
                ids.SetAt(cell, 1, 0);
            }
            // Starts neutral as well, so a layer that fails without writing r changes nothing in
            // total.
            RECT r{INT32_MAX, INT32_MIN, INT32_MIN, INT32_MAX};
            (void)commando->GetMinimalBoundingRect(one.Get(), &r);
            // top takes the maximum and bottom the minimum, so y grows upwards here. Left 10, top
            // 50, right 30, bottom 20 joined with 5, 40, 25, 10 gives 5, 50, 30, 10.
            total.left = std::min(total.left, r.left);
            total.top = std::max(total.top, r.top);
            total.right = std::max(total.right, r.right);
            total.bottom = std::min(total.bottom, r.bottom);
        }
        *boundingRect = total;
        return S_OK;
    });
}

// CMapGeoSearch ------------------------------------------------------------------------------

HRESULT CMapGeoSearch::Search(int mode, const POINT* points, LONG count, LONG maxResults,
                              VARIANT* vResult) {
    if (vResult == nullptr) {
        return E_POINTER;
    }
    if (!CheckPoints(points, count)) {
        return E_INVALIDARG;
    }
    return kernel::KernelQuietGuarded([&]() -> HRESULT {
        if (const HRESULT server = CheckSelectionServer(kGeoSearchSource); FAILED(server)) {
            return server;
        }
        std::vector<SearchEntry> entries;
        ComPtr<IMapViewManager> view;
        ComPtr<IEnumUnknown> views;
        // An owner without IMapViewManager leaves entries empty, which ends in S_FALSE.
        if (SUCCEEDED(m_owner.QueryInterface(IID_IMapViewManager, view.PutVoid())) &&
            SUCCEEDED(view->EnumLayerViews(views.ReleaseAndGetAddressOf()))) {
            for (const ComPtr<IUnknown>& item : Enumerate(views.Get())) {
                try {
                    ComPtr<ILayerView> layerView;
                    if (FAILED(item->QueryInterface(IID_ILayerView, layerView.PutVoid()))) {
                        continue;
                    }
                    // The flags start at 0, so a state that a view fails to tell counts as not
                    // set.
                    char exclusive = 0;
                    char selectable = 0;
                    char visible = 0;
                    layerView->get_State(lsEXCLUSIVESELECTABLE, &exclusive);
                    layerView->get_State(lsSELECTABLE, &selectable);
                    if (exclusive == 0 && selectable == 0) {
                        continue;
                    }
                    layerView->get_State(lsVISIBLE, &visible);
                    // Visibility is checked before exclusivity takes effect: a hidden exclusive
                    // view is skipped and does not keep the others from being searched.
                    if (visible == 0) {
                        continue;
                    }
                    SearchEntry entry;
                    if (FAILED(item->QueryInterface(IID_ILayerGeoSearch, entry.search.PutVoid()))) {
                        continue;
                    }
                    // The item is asked for the model first and its manager second. Without either
                    // the view is dropped below, because the model is the first field of the
                    // result and the hits would belong to no layer.
                    if (FAILED(item->QueryInterface(IID_ILayerModel, entry.model.PutVoid()))) {
                        ComPtr<ILayerViewManager> manager;
                        if (SUCCEEDED(
                                item->QueryInterface(IID_ILayerViewManager, manager.PutVoid()))) {
                            manager->get_LayerModel(entry.model.ReleaseAndGetAddressOf());
                        }
                    }
                    if (!entry.model) {
                        continue;
                    }
                    // The first exclusive view that passes the checks is searched alone. With A
                    // selectable, B exclusive and C selectable, A is cleared away, B is kept and
                    // the break leaves C unasked.
                    if (exclusive != 0) {
                        entries.clear();
                        entries.push_back(std::move(entry));
                        break;
                    }
                    entries.push_back(std::move(entry));
                } catch (...) {
                    // A view that fails to answer is not searched.
                }
            }
        }
        // With no transform the points reach the views unchanged, and cfPIXEL is passed without
        // being read. A nearest answer may have 3 or more fields here, where the map model's
        // search stops at 4.
        return SearchEntries(entries, mode, points, count, maxResults, nullptr, cfPIXEL,
                             mode == kNearest ? AcceptedFields{3, INT32_MAX}
                                              : AcceptedFields{2, INT32_MAX},
                             vResult);
    });
}

HRESULT CMapGeoSearch::PolygonSearch(POINT* polyPoints, LONG numPoints, VARIANT* vResult) {
    return Search(kPolygon, polyPoints, numPoints, 0, vResult);
}

HRESULT CMapGeoSearch::EllipseSearch(RECT boundingRect, VARIANT* vResult) {
    // The corners go in the order AskLayer reads them: left and top first, right and bottom
    // second.
    const POINT corners[2] = {{boundingRect.left, boundingRect.top},
                              {boundingRect.right, boundingRect.bottom}};
    return Search(kEllipse, corners, 2, 0, vResult);
}

HRESULT CMapGeoSearch::NearestSearch(POINT referencePoint, LONG maxResults, VARIANT* vResult) {
    return Search(kNearest, &referencePoint, 1, maxResults, vResult);
}

HRESULT CMapGeoSearch::IntersectionSearch(POINT* polyPoints, LONG numPoints, VARIANT* vResult) {
    return Search(kIntersection, polyPoints, numPoints, 0, vResult);
}

} // namespace maps
