// IMapControl's searches: the command part's raw results turned into rows of (layer, geo
// objects[, extra]) for the layers of the control's collection.

#include "common/variant/VariantArray.h"
#include "kernel/map/control/MapControlParts.h"

#include <cwctype>

namespace maps {

using Part = CMapControl::DispatchPart;

HRESULT Part::ConvertResult(VARIANT&, int, VARIANT*) {
    return E_NOTIMPL;
}

HRESULT Part::RectangleSearch(ECoordFormat, LONG, LONG, LONG, LONG, VARIANT*, VARIANT_BOOL*) {
    return E_NOTIMPL;
}

HRESULT Part::EllipseSearch(ECoordFormat, LONG, LONG, LONG, LONG, VARIANT*, VARIANT_BOOL*) {
    return E_NOTIMPL;
}

HRESULT Part::NearestSearch(ECoordFormat, LONG, LONG, LONG, VARIANT*, VARIANT_BOOL*) {
    return E_NOTIMPL;
}

namespace {

std::u16string Upper(const char16_t* text) {
    std::u16string upper = text == nullptr ? u"" : text;
    for (char16_t& c : upper) {
        c = static_cast<char16_t>(std::towupper(static_cast<wint_t>(c)));
    }
    return upper;
}

} // namespace

HRESULT Part::GetMBR(VARIANT objects, LONG* left, LONG* top, LONG* right, LONG* bottom,
                     VARIANT_BOOL* pVal) {
    if (left == nullptr || top == nullptr || right == nullptr || bottom == nullptr ||
        pVal == nullptr) {
        return E_POINTER;
    }
    *pVal = VARIANT_FALSE;
    try {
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
                    const std::u16string name = Upper(layer.bstrVal);
                    for (const ComPtr<ILayer>& candidate : m_control.Layers()) {
                        BSTR text = nullptr;
                        candidate->get_Name(&text);
                        const bool same = Upper(text) == name;
                        SysFreeString(text);
                        if (same) {
                            model = m_control.ModelOfLayer(candidate.Get());
                            break;
                        }
                    }
                    if (model == nullptr) {
                        return E_INVALIDARG;
                    }
                } else if (layer.vt == VT_DISPATCH && layer.pdispVal != nullptr) {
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
        RECT r{INT32_MAX, INT32_MIN, INT32_MIN, INT32_MAX};
        const HRESULT hr = m_control.GetMinimalBoundingRect(objects, &r);
        if (FAILED(hr)) {
            return hr;
        }
        *left = r.left;
        *top = r.top;
        *right = r.right;
        *bottom = r.bottom;
        *pVal = VARIANT_TRUE;
        return S_OK;
    } catch (...) {
        return E_FAIL;
    }
}

} // namespace maps
