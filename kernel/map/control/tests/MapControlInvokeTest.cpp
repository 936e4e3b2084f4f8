// IMapControl late-bound: the coordinate services, the rectangles, the searches, the bounding
// rectangle, draw positions and export answer through Invoke as they do through the vtable,
// with their out values written into by-reference arguments.

#include "common/variant/VariantArray.h"
#include "platform/com/OwnedVariant.h"
#include "platform/com/SafeArray.h"
#include "testing/MapControlTestSupport.h"

#include <array>
#include <vector>

namespace controltest {
namespace {

VARIANT Long(LONG value) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = value;
    return v;
}

// Out arguments: variants the callee writes through VT_BYREF | VT_VARIANT.
template <size_t N> struct Outs {
    std::array<OwnedVariant, N> values;
    VARIANT Ref(size_t i) {
        VARIANT v;
        VariantInit(&v);
        v.vt = VT_BYREF | VT_VARIANT;
        v.pvarVal = &values[i].Get();
        return v;
    }
    LONG At(size_t i) const { return values[i].Get().lVal; }
};

class MapControlInvokeTest : public MapControlTest {
protected:
    // Invokes a method with its arguments in call order; the result in *result.
    HRESULT Call(DISPID id, std::vector<VARIANT> args, VARIANT* result, UINT* argErr = nullptr) {
        std::vector<VARIANT> reversed(args.rbegin(), args.rend());
        DISPPARAMS params{reversed.data(), nullptr, static_cast<UINT>(reversed.size()), 0};
        VariantInit(result);
        return m_control->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &params, result, nullptr,
                                 argErr);
    }
};

TEST_F(MapControlInvokeTest, CoordinateServicesAndRectanglesAnswerAsEarlyBound) {
    Create();
    LONG l = 0, t = 0, r = 0, b = 0;
    ASSERT_EQ(m_control->GetTotalRect(&l, &t, &r, &b), S_OK);
    OwnedVariant result;

    // Transform: two out coordinates and the flag.
    LONG x = 0, y = 0;
    VARIANT_BOOL done = VARIANT_FALSE;
    ASSERT_EQ(m_control->Transform(cfLOGICAL, l, t, cfPIXEL, &x, &y, &done), S_OK);
    LONG outX = 0, outY = 0;
    VARIANT refX;
    VariantInit(&refX);
    refX.vt = VT_BYREF | VT_I4;
    refX.plVal = &outX;
    VARIANT refY = refX;
    refY.plVal = &outY;
    EXPECT_EQ(Call(kDispIdTransform, {Long(cfLOGICAL), Long(l), Long(t), Long(cfPIXEL), refX, refY},
                   &result.Get()),
              S_OK);
    EXPECT_EQ(outX, x);
    EXPECT_EQ(outY, y);
    EXPECT_EQ(result.Get().vt, VT_BOOL);
    EXPECT_EQ(result.Get().boolVal, done);

    // GetDistance: the distance is the result.
    double distance = 0.0;
    const HRESULT distanceAnswer = m_control->GetDistance(l, t, r, b, &distance);
    EXPECT_EQ(Call(kDispIdGetDistance, {Long(l), Long(t), Long(r), Long(b)}, &result.Get()),
              distanceAnswer);
    EXPECT_EQ(result.Get().vt, VT_R8);
    EXPECT_DOUBLE_EQ(result.Get().dblVal, distance);

    // The four rectangles into by-reference variants.
    const struct {
        DISPID id;
        HRESULT (IMapControl::*get)(LONG*, LONG*, LONG*, LONG*);
    } rectangles[] = {{kDispIdGetTotalRect, &IMapControl::GetTotalRect},
                      {kDispIdGetLogicalRect, &IMapControl::GetLogicalRect},
                      {kDispIdGetTrueLogicalRect, &IMapControl::GetTrueLogicalRect},
                      {kDispIdGetDeviceRect, &IMapControl::GetDeviceRect}};
    for (const auto& rectangle : rectangles) {
        SCOPED_TRACE(rectangle.id);
        LONG side[4] = {};
        ASSERT_EQ((m_control.Get()->*rectangle.get)(&side[0], &side[1], &side[2], &side[3]), S_OK);
        Outs<4> out;
        EXPECT_EQ(
            Call(rectangle.id, {out.Ref(0), out.Ref(1), out.Ref(2), out.Ref(3)}, &result.Get()),
            S_OK);
        for (size_t i = 0; i < 4; ++i) {
            EXPECT_EQ(out.values[i].Get().vt, VT_I4);
            EXPECT_EQ(out.At(i), side[i]);
        }
    }

    // An out argument passed by value cannot take the value.
    UINT argErr = 99;
    EXPECT_EQ(
        Call(kDispIdGetTotalRect, {Long(0), Long(0), Long(0), Long(0)}, &result.Get(), &argErr),
        DISP_E_TYPEMISMATCH);
    EXPECT_EQ(argErr, 3u);

    // A member that is not offered.
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    EXPECT_EQ(m_control->Invoke(kDispIdLanguageSupported, IID_NULL, 0, DISPATCH_PROPERTYGET, &none,
                                &result.Get(), nullptr, nullptr),
              E_NOTIMPL);
}

TEST_F(MapControlInvokeTest, SearchesAndTheBoundingRectangleAnswerThroughInvoke) {
    Create();
    LONG l = 0, t = 0, r = 0, b = 0;
    ASSERT_EQ(m_control->GetTotalRect(&l, &t, &r, &b), S_OK);
    OwnedVariant result;

    const struct {
        const char* name;
        DISPID id;
        std::vector<VARIANT> args;
        ULONG rows;
    } searches[] = {
        {"rectangle",
         kDispIdRectangleSearch,
         {Long(cfLOGICAL), Long(l), Long(t), Long(r), Long(b)},
         2},
        {"ellipse", kDispIdEllipseSearch, {Long(cfLOGICAL), Long(l), Long(t), Long(r), Long(b)}, 2},
        {"nearest",
         kDispIdNearestSearch,
         {Long(cfLOGICAL), Long((l + r) / 2), Long((t + b) / 2), Long(5)},
         3},
    };
    OwnedVariant rows;
    for (const auto& search : searches) {
        SCOPED_TRACE(search.name);
        Outs<1> found;
        std::vector<VARIANT> args = search.args;
        args.push_back(found.Ref(0));
        ASSERT_EQ(Call(search.id, args, &result.Get()), S_OK);
        EXPECT_EQ(result.Get().vt, VT_BOOL);
        EXPECT_EQ(result.Get().boolVal, VARIANT_TRUE);
        ASSERT_EQ(found.values[0].Get().vt, VT_ARRAY | VT_VARIANT);
        SAFEARRAY* array = found.values[0].Get().parray;
        ASSERT_EQ(SafeArrayGetDim(array), 2u);
        LONG upper = -1;
        SafeArrayGetUBound(array, 1, &upper);
        EXPECT_EQ(static_cast<ULONG>(upper + 1), search.rows);
        if (search.id == kDispIdRectangleSearch) {
            VariantClear(&rows.Get());
            VariantCopy(&rows.Get(), &found.values[0].Get());
        }
    }

    // The first hit of the first row, with its layer by name, bounded through Invoke.
    VariantArray table(rows.Get());
    ASSERT_GT(table.Columns(), 0);
    const VARIANT layerCell = table.GetAt(0, 0);
    const VARIANT objectsCell = table.GetAt(1, 0);
    ASSERT_EQ(layerCell.vt, VT_DISPATCH);
    ASSERT_EQ(objectsCell.vt, VT_DISPATCH);
    ComPtr<ILayer> layer;
    ASSERT_EQ(layerCell.pdispVal->QueryInterface(IID_ILayer, layer.PutVoid()), S_OK);
    ComPtr<IGeoObjects> objects;
    ASSERT_EQ(objectsCell.pdispVal->QueryInterface(IID_IGeoObjects, objects.PutVoid()), S_OK);
    OwnedVariant first;
    ASSERT_EQ(objects->get_Item(Long(0), &first.Get()), S_OK);
    VariantArray identifier(first.Get());
    BSTR name = nullptr;
    ASSERT_EQ(layer->get_Name(&name), S_OK);

    OwnedVariant bounded;
    {
        VariantArray request(bounded.Get(), 3, 0, 1, 0);
        request.SetAt(identifier.GetAt(0), 0, 0);
        request.SetAt(identifier.GetAt(1), 1, 0);
        VARIANT layerName;
        VariantInit(&layerName);
        layerName.vt = VT_BSTR;
        layerName.bstrVal = name;
        request.SetAt(layerName, 2, 0);
    }
    SysFreeString(name);
    Outs<4> sides;
    VARIANT byRef;
    VariantInit(&byRef);
    byRef.vt = VT_BYREF | VT_VARIANT;
    byRef.pvarVal = &bounded.Get();
    ASSERT_EQ(Call(kDispIdGetMBR, {byRef, sides.Ref(0), sides.Ref(1), sides.Ref(2), sides.Ref(3)},
                   &result.Get()),
              S_OK);
    EXPECT_EQ(result.Get().boolVal, VARIANT_TRUE);
    LONG expected[4] = {};
    VARIANT_BOOL flag = VARIANT_FALSE;
    ASSERT_EQ(m_control->GetMBR(bounded.Get(), &expected[0], &expected[1], &expected[2],
                                &expected[3], &flag),
              S_OK);
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(sides.At(i), expected[i]) << i;
    }
}

TEST_F(MapControlInvokeTest, DrawPositionsAndExportFormatsThroughInvoke) {
    Create();
    const auto layers = Control().Layers();
    ASSERT_GE(layers.size(), 2u);
    ComPtr<IDispatch> second;
    ASSERT_EQ(layers[1]->QueryInterface(IID_IDispatch, second.PutVoid()), S_OK);
    VARIANT layer;
    VariantInit(&layer);
    layer.vt = VT_DISPATCH;
    layer.pdispVal = second.Get();
    OwnedVariant result;
    LONG position = -1;
    ASSERT_EQ(m_control->GetDrawPosition(layers[1].Get(), &position), S_OK);
    ASSERT_EQ(Call(kDispIdGetDrawPosition, {layer}, &result.Get()), S_OK);
    EXPECT_EQ(result.Get().vt, VT_I4);
    EXPECT_EQ(result.Get().lVal, position);

    // Absolute omitted: the position is set.
    ASSERT_EQ(Call(kDispIdSetDrawPosition, {layer, Long(0)}, &result.Get()), S_OK);
    ASSERT_EQ(m_control->GetDrawPosition(layers[1].Get(), &position), S_OK);
    EXPECT_EQ(position, 0);

    for (const EGraficFormat format : {gfBITMAP, gfWMF, gfJPEG}) {
        VARIANT_BOOL supported = VARIANT_FALSE;
        ASSERT_EQ(m_control->GraphicFormatSupported(format, &supported), S_OK);
        ASSERT_EQ(Call(kDispIdGraphicFormatSupported, {Long(format)}, &result.Get()), S_OK);
        EXPECT_EQ(result.Get().boolVal, supported);
    }
}

} // namespace
} // namespace controltest
