// IMapControl's searches: the command part's raw results turned into rows of (layer, geo
// objects[, extra]) for the layers of the control's collection.

#include "common/variant/VariantArray.h"
#include "kernel/map/control/GeoObjects.h"
#include "kernel/map/control/MapControlParts.h"
#include "platform/com/OwnedVariant.h"
#include "platform/com/QuietGuard.h"

#include <memory>
#include <vector>

namespace maps {

using Part = CMapControl::DispatchPart;

// Runs the control's rectangle, ellipse and nearest searches and the bounding-rectangle query,
// translating between the layers a host knows and the layer models the kernel works with. A search
// gives RunSearch a lambda that fills a raw variant through IMapCommando; the raw table then goes
// to ConvertResult, which keeps the records whose model belongs to a layer of the control and
// builds a new table for the host. GetMBR goes the other way and turns layers or layer names into
// models before it asks the control. In both paths the success flag starts as false and becomes
// true as the last step.
HRESULT Part::ConvertResult(VARIANT& raw, int columns, VARIANT* vResult) {
    struct Row {
        ComPtr<ILayer> layer;
        ComPtr<IHandleSet2> hits;
        // Column of the raw table the row came from. It differs from the row's own index once a
        // record was skipped: if raw column 0 has an unknown layer, rows[0] carries rawColumn 1,
        // and the extra value must be read from there.
        int32_t rawColumn = 0;
    };
    std::vector<Row> rows;
    std::unique_ptr<VariantArray> table;
    // Any other shape counts as no hits: rows stays empty, and the host gets a table without
    // records together with S_OK.
    if (raw.vt == (VT_ARRAY | VT_VARIANT) && raw.parray != nullptr &&
        SafeArrayGetDim(raw.parray) == 2) {
        table = std::make_unique<VariantArray>(raw);
        // The first index selects the field (model, hits, extra) and the second the record. Both
        // start at the array's own lower bounds, so a table based at 1 has its fields at 1, 2 and
        // 3.
        const int32_t field = table->RowLowerBound();
        const int32_t first = table->ColumnLowerBound();
        for (int32_t record = first; record < first + table->Columns(); ++record) {
            const VARIANT modelCell = table->GetAt(field, record);
            ComPtr<ILayerModel> model;
            // punkVal and pdispVal share the same storage in a VARIANT, and IDispatch derives from
            // IUnknown, so one QueryInterface call serves both types.
            if ((modelCell.vt != VT_UNKNOWN && modelCell.vt != VT_DISPATCH) ||
                modelCell.punkVal == nullptr ||
                FAILED(modelCell.punkVal->QueryInterface(IID_ILayerModel, model.PutVoid()))) {
                continue;
            }
            Row row;
            row.layer = m_control.FindLayer(model.Get());
            if (row.layer == nullptr) {
                continue;
            }
            const VARIANT hitsCell = table->GetAt(field + 1, record);
            // The hits are optional. Without a usable handle set the row stays, and AddAll is
            // given a null pointer for it.
            if ((hitsCell.vt == VT_UNKNOWN || hitsCell.vt == VT_DISPATCH) &&
                hitsCell.punkVal != nullptr) {
                hitsCell.punkVal->QueryInterface(IID_IHandleSet2, row.hits.PutVoid());
            }
            row.rawColumn = record;
            rows.push_back(std::move(row));
        }
    }

    OwnedVariant result;
    HRESULT filled = S_OK;
    {
        VariantArray converted(result.Get(), columns, 0, static_cast<int32_t>(rows.size()), 0);
        // The first failure ends the loop; result then frees the partly filled table and vResult
        // is not written here.
        for (size_t k = 0; k < rows.size() && SUCCEEDED(filled); ++k) {
            const auto column = static_cast<int32_t>(k);
            ComPtr<IDispatch> layerDispatch;
            rows[k].layer->QueryInterface(IID_IDispatch, layerDispatch.PutVoid());
            VARIANT cell;
            VariantInit(&cell);
            cell.vt = VT_DISPATCH;
            // The cell only borrows the pointer: layerDispatch holds the reference and drops it at
            // the end of the pass, so the cell must not be cleared.
            cell.pdispVal = layerDispatch.Get();
            converted.SetAt(cell, 0, column);

            ComPtr<CGeoObjects> objects = MakeComObject<CGeoObjects>();
            filled = objects->AddAll(rows[k].hits.Get());
            cell.vt = VT_DISPATCH;
            cell.pdispVal = static_cast<IGeoObjects*>(objects.Get());
            converted.SetAt(cell, 1, column);

            // Only NearestSearch asks for a third column. A row exists only if table does, so the
            // null test cannot drop an extra value.
            if (columns > 2 && table != nullptr) {
                const VARIANT extra = table->GetAt(table->RowLowerBound() + 2, rows[k].rawColumn);
                converted.SetAt(extra, 2, column);
            }
        }
    }
    if (FAILED(filled)) {
        return filled;
    }
    *vResult = result.Release();
    return S_OK;
}

namespace {

// Runs one search of the command part and turns its raw result into the host's rows.
template <typename Search>
HRESULT RunSearch(Part& part, int columns, VARIANT* vResult, VARIANT_BOOL* pVal, Search&& search,
                  HRESULT (Part::*convert)(VARIANT&, int, VARIANT*)) {
    if (vResult == nullptr || pVal == nullptr) {
        return E_POINTER;
    }
    *pVal = VARIANT_FALSE;
    return com::QuietGuarded(E_FAIL, [&]() -> HRESULT {
        OwnedVariant raw;
        const HRESULT hr = search(&raw.Get());
        // Returning before the VariantClear below leaves the host's old value in vResult untouched
        // when the search itself fails.
        if (FAILED(hr)) {
            return hr;
        }
        // The caller's result is replaced: the caller handed its old value over.
        VariantClear(vResult);
        // ConvertResult is private to the part, so this free function cannot name it; the
        // searches, being members, pass it in as a member pointer.
        const HRESULT converted = (part.*convert)(raw.Get(), columns, vResult);
        if (FAILED(converted)) {
            return converted;
        }
        *pVal = VARIANT_TRUE;
        return S_OK;
    });
}

} // namespace

// Searches the rectangle as a polygon of four corners in ring order. Left 10, top 50, right 30,
// bottom 20 gives (10,50), (10,20), (30,20), (30,50); swapping two neighbours would make the
// outline cross itself.
HRESULT Part::RectangleSearch(ECoordFormat cf, LONG left, LONG top, LONG right, LONG bottom,
                              VARIANT* vResult, VARIANT_BOOL* pVal) {
    return RunSearch(
        *this, 2, vResult, pVal,
        [&](VARIANT* raw) {
            POINT corners[4] = {{left, top}, {left, bottom}, {right, bottom}, {right, top}};
            return static_cast<IMapCommando&>(m_control).PolygonSearch(cf, corners, 4, raw);
        },
        &Part::ConvertResult);
}

HRESULT Part::EllipseSearch(ECoordFormat cf, LONG left, LONG top, LONG right, LONG bottom,
                            VARIANT* vResult, VARIANT_BOOL* pVal) {
    return RunSearch(
        *this, 2, vResult, pVal,
        [&](VARIANT* raw) {
            return static_cast<IMapCommando&>(m_control).EllipseSearch(
                cf, RECT{left, top, right, bottom}, raw);
        },
        &Part::ConvertResult);
}

// Asks for three columns, so each row also carries the third raw field of its hit.
HRESULT Part::NearestSearch(ECoordFormat cf, LONG x, LONG y, LONG maxResults, VARIANT* vResult,
                            VARIANT_BOOL* pVal) {
    return RunSearch(
        *this, 3, vResult, pVal,
        [&](VARIANT* raw) {
            return static_cast<IMapCommando&>(m_control).NearestSearch(cf, POINT{x, y}, maxResults,
                                                                       raw);
        },
        &Part::ConvertResult);
}

HRESULT Part::GetMBR(VARIANT objects, LONG* left, LONG* top, LONG* right, LONG* bottom,
                     VARIANT_BOOL* pVal) {
    if (left == nullptr || top == nullptr || right == nullptr || bottom == nullptr ||
        pVal == nullptr) {
        return E_POINTER;
    }
    *pVal = VARIANT_FALSE;
    return com::QuietGuarded(E_FAIL, [&]() -> HRESULT {
        if (objects.vt == (VT_ARRAY | VT_VARIANT) && objects.parray != nullptr &&
            SafeArrayGetDim(objects.parray) == 2) {
            // Column 2 of each row becomes the row's layer model, written back in place.
            VariantArray table(objects);
            const int32_t field = table.RowLowerBound();
            const int32_t first = table.ColumnLowerBound();
            for (int32_t record = first; record < first + table.Columns(); ++record) {
                const VARIANT layer = table.GetAt(field + 2, record);
                ComPtr<ILayerModel> model;
                if (layer.vt == VT_BSTR) {
                    // Text is looked up as a key of the layer collection. A key without an entry,
                    // or an entry without a model, ends the whole call with E_INVALIDARG.
                    const auto entry = m_control.LayerCollection().FindEntry(layer);
                    if (entry) {
                        model = CLayers::ModelOf(*entry);
                    }
                    if (model == nullptr) {
                        return E_INVALIDARG;
                    }
                } else if (layer.vt == VT_DISPATCH && layer.pdispVal != nullptr) {
                    // An object that is no ILayer does not end the call: model stays null and a
                    // null VT_UNKNOWN cell is written.
                    ComPtr<ILayer> asLayer;
                    if (SUCCEEDED(layer.pdispVal->QueryInterface(IID_ILayer, asLayer.PutVoid()))) {
                        model = m_control.ModelOfLayer(asLayer.Get());
                    }
                } else if (layer.vt == VT_UNKNOWN && layer.punkVal != nullptr) {
                    layer.punkVal->QueryInterface(IID_ILayerModel, model.PutVoid());
                } else {
                    return E_INVALIDARG;
                }
                VARIANT cell;
                VariantInit(&cell);
                cell.vt = VT_UNKNOWN;
                cell.punkVal = model.Get();
                table.SetAt(cell, field + 2, record);
            }
        }
        // Starts inverted, with left above right and top below bottom, so it encloses nothing.
        // Widening it by a point (5,7) would give 5 for left and right and 7 for top and bottom.
        RECT r{INT32_MAX, INT32_MIN, INT32_MIN, INT32_MAX};
        const HRESULT hr = m_control.GetMinimalBoundingRect(objects, &r);
        // The four sides are written only after success, so a failed call leaves the caller's
        // values alone.
        if (FAILED(hr)) {
            return hr;
        }
        *left = r.left;
        *top = r.top;
        *right = r.right;
        *bottom = r.bottom;
        *pVal = VARIANT_TRUE;
        return S_OK;
    });
}

} // namespace maps
