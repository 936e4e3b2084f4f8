/*
 * Checks how IdListPredicate turns the value behind a %P or @P placeholder into a list of 64-bit
 * handles. A case puts a VARIANT into a FakeParameter, builds the predicate on it and compares
 * Handles() with the expected numbers. The first test feeds a two-dimensional array from
 * HandleArray or a plain number, the second a handle set object created by its class id. In both
 * forms a handle is a pair of 32-bit halves, the high one first. The parameter owns the VARIANT it
 * is given, so the array or the reference to the set goes with it.
 */
#include "interfaces/kernel/GeoInterfaces.h"
#include "interfaces/selection/SelectionInterfaces.h"
#include "kernel/geoquery/LeafPredicates.h"
#include "platform/com/ClassRegistry.h"
#include "platform/com/ComObject.h"
#include "platform/com/SafeArray.h"
#include "testing/SelectionServerInProcess.h"

#include <gtest/gtest.h>

#include <vector>

namespace geoquery {
namespace {

// A parameter whose Value is a copy of a given VARIANT; everything else is not needed.
class FakeParameter : public ComObject<FakeParameter, IGeoParameter> {
public:
    // Owned by the fake: a test hands over an array or an interface reference by writing it here
    // and must not free it itself, because the destructor clears it.
    VARIANT value{};
    FakeParameter() { VariantInit(&value); }
    // A memberwise copy would hold the same array or interface pointer, and both destructors would
    // then free it.
    FakeParameter(const FakeParameter&) = delete;
    FakeParameter& operator=(const FakeParameter&) = delete;
    FakeParameter(FakeParameter&&) = delete;
    FakeParameter& operator=(FakeParameter&&) = delete;
    ~FakeParameter() override { VariantClear(&value); }

    HRESULT GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
        return E_NOTIMPL;
    }
    HRESULT get_Properties(IGeoProperties**) override { return E_NOTIMPL; }
    HRESULT get_name(BSTR*) override { return E_NOTIMPL; }
    HRESULT put_name(BSTR) override { return E_NOTIMPL; }
    HRESULT get_Value(VARIANT* out) override {
        // VariantCopy first clears its destination, so out has to be a valid VARIANT before the
        // call. The caller owns the copy and clears it.
        VariantInit(out);
        return VariantCopy(out, &value);
    }
    HRESULT put_Value(VARIANT) override { return E_NOTIMPL; }
    HRESULT get_Type(GeoDataTypeEnum*) override { return E_NOTIMPL; }
    HRESULT put_Type(GeoDataTypeEnum) override { return E_NOTIMPL; }
    HRESULT put_Direction(LONG) override { return E_NOTIMPL; }
    HRESULT get_Direction(LONG*) override { return E_NOTIMPL; }
    HRESULT put_Precision(BYTE) override { return E_NOTIMPL; }
    HRESULT get_Precision(BYTE*) override { return E_NOTIMPL; }
    HRESULT put_NumericScale(BYTE) override { return E_NOTIMPL; }
    HRESULT get_NumericScale(BYTE*) override { return E_NOTIMPL; }
    HRESULT put_Size(LONG) override { return E_NOTIMPL; }
    HRESULT get_Size(LONG*) override { return E_NOTIMPL; }
    HRESULT AppendChunk(VARIANT) override { return E_NOTIMPL; }
    HRESULT get_Attributes(LONG*) override { return E_NOTIMPL; }
    HRESULT put_Attributes(LONG) override { return E_NOTIMPL; }
};

// A VT_ARRAY|VT_VARIANT of two dimensions: 2 halves along dimension 1, the handles along 2.
SAFEARRAY* HandleArray(const std::vector<std::pair<LONG, LONG>>& handles, LONG firstPosition) {
    // Each bound is an element count and a lower bound. Without handles the second dimension has
    // zero elements.
    SAFEARRAYBOUND bounds[2] = {{2, 0}, {static_cast<ULONG>(handles.size()), firstPosition}};
    SAFEARRAY* array = SafeArrayCreate(VT_VARIANT, 2, bounds);
    for (size_t i = 0; i < handles.size(); ++i) {
        const LONG halves[2] = {handles[i].first, handles[i].second};
        for (LONG half = 0; half < 2; ++half) {
            // With firstPosition 3, the halves of the second handle go to {0, 4} and {1, 4}.
            LONG index[2] = {half, firstPosition + static_cast<LONG>(i)};
            VARIANT v;
            VariantInit(&v);
            v.vt = VT_I4;
            v.lVal = halves[half];
            EXPECT_EQ(SafeArrayPutElement(array, index, &v), S_OK);
        }
    }
    return array;
}

// The low half must count as unsigned: {1, -1} is 0x1FFFFFFFF, while adding a sign-extended -1 to
// 1 << 32 would give 0xFFFFFFFF. The array starts at position 3, so a reader that assumes a lower
// bound of 0 fails.
TEST(IdListPredicate, PlaceholderReadsTheParameter) {
    struct Case {
        const char* name;
        SAFEARRAY* array; // null: the VARIANT stays as set below
        VARTYPE otherType;
        std::vector<int64_t> handles;
    } cases[] = {
        {"array",
         HandleArray({{0, 7}, {1, -1}, {-1, 5}}, 3),
         VT_EMPTY,
         {7, (int64_t{1} << 32) + 0xFFFFFFFF, static_cast<int64_t>(0xFFFFFFFF00000005ULL)}},
        {"empty array", HandleArray({}, 0), VT_EMPTY, {}},
        {"other type", nullptr, VT_I4, {}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        ComPtr<FakeParameter> parameter = MakeComObject<FakeParameter>();
        if (c.array != nullptr) {
            parameter->value.vt = VT_ARRAY | VT_VARIANT;
            parameter->value.parray = c.array;
        } else {
            // A number is no handle list: the predicate must answer an empty list, not the single
            // handle 42.
            parameter->value.vt = c.otherType;
            parameter->value.lVal = 42;
        }
        // get_Value hands out copies, so the three predicates can read the same array one after
        // the other.
        for (const std::u16string placeholder : {u"%P", u"@P", u"%p"}) {
            IdListPredicate ids(nullptr, parameter.Get(), placeholder, "ID", tokID);
            EXPECT_EQ(ids.Handles(), c.handles);
        }
    }
}

// The expected handles are 8589934601, 4294967295 and -4294967295. They descend as signed numbers,
// so sorting them upwards would reverse the list and fail the test.
TEST(IdListPredicate, PlaceholderReadsAHandleSetInItsOrder) {
    testing_fakes::SelectionServerInProcess server;
    struct Case {
        const char* name;
        std::vector<std::pair<LONG, ULONG>> halves;
        std::vector<int64_t> handles;
    } cases[] = {
        {"three",
         {{2, 9}, {0, 0xFFFFFFFF}, {-1, 1}},
         {(int64_t{2} << 32) + 9, 0xFFFFFFFF, static_cast<int64_t>(0xFFFFFFFF00000001ULL)}},
        {"empty", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ComPtr<IHandleSet2> set;
        ASSERT_EQ(CoCreateInstance(CLSID_HandleSet, nullptr, CLSCTX_INPROC_SERVER, IID_IHandleSet2,
                                   set.PutVoid()),
                  S_OK);
        // Unsorted, so the list must keep the set's own order.
        ASSERT_EQ(set->put_Sorted(0), S_OK);
        for (const auto& [high, low] : c.halves) {
            ASSERT_EQ(set->AddHandleEx(high, low), S_OK);
        }
        ComPtr<FakeParameter> parameter = MakeComObject<FakeParameter>();
        parameter->value.vt = VT_UNKNOWN;
        // The temporary takes a reference of its own and Detach leaves it to the VARIANT, whose
        // VariantClear releases it. The variable set keeps its own reference.
        parameter->value.punkVal = ComPtr<IUnknown>(set).Detach();
        IdListPredicate ids(nullptr, parameter.Get(), u"%P", "ID", tokID);
        EXPECT_EQ(ids.Handles(), c.handles);
    }
}

} // namespace
} // namespace geoquery
