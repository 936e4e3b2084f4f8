/*
 * Checks two helpers for automation data: an accessor that reads and writes a safe array held in a
 * variant, and a buffer that lays out call arguments. The reading tests let a fixture build and
 * own the array, wrap its variant in an accessor, and compare results with the raw element data.
 * The writing tests start from a bare variant, let the accessor create the array, and inspect the
 * variant once the accessor is gone. That order matters throughout: the accessor keeps the array
 * locked, and a locked array cannot be destroyed.
 */
#include "common/variant/VariantArray.h"
#include "common/bstr/ExtBSTR.h"
#include "common/variant/VariantBuffer.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

// A variant holding a new array of variants made by the platform, element k of the data
// holding the 32-bit value 100 + k.
struct ArrayFixture {
    // With one dimension the second bound is neither counted nor read by SafeArrayCreate, so its
    // default of zero elements does no harm.
    ArrayFixture(UINT dims, SAFEARRAYBOUND first, SAFEARRAYBOUND second = {0, 0}) {
        SAFEARRAYBOUND bounds[2] = {first, second};
        VariantInit(&variant);
        variant.vt = VT_ARRAY | VT_VARIANT;
        variant.parray = SafeArrayCreate(VT_VARIANT, dims, bounds);
        // The elements lie in one contiguous block, so a 3 by 2 array is filled as six values, 100
        // to 105, with a single index.
        const ULONG count = first.cElements * (dims == 2 ? second.cElements : 1);
        auto* data = static_cast<VARIANT*>(variant.parray->pvData);
        for (ULONG k = 0; k < count; ++k) {
            data[k].vt = VT_I4;
            data[k].lVal = static_cast<LONG>(100 + k);
        }
    }
    // Frees the array together with any strings a test put into its elements. This works only on
    // an unlocked array, so an accessor must be declared after its fixture and thus be destroyed
    // before it.
    ~ArrayFixture() { VariantClear(&variant); }
    VARIANT* Data() const { return static_cast<VARIANT*>(variant.parray->pvData); }

    VARIANT variant;
};

} // namespace

TEST(VariantArray, OneDimensionWithLowerBoundOne) {
    // Three elements from lower bound 1 give the valid rows 1 to 3, so row 3 is data element 3 - 1
    // = 2 and holds 102.
    ArrayFixture fixture(1, {3, 1});
    const VariantArray array(fixture.variant);
    EXPECT_EQ(array.Rows(), 3);
    EXPECT_EQ(array.RowLowerBound(), 1);
    // -1 marks the missing second dimension, as distinct from a count of zero.
    EXPECT_EQ(array.Columns(), -1);
    for (const int32_t column : {0, 1, 7}) {
        EXPECT_EQ(array.GetAt(1, column).lVal, 100); // the column plays no part
    }
    EXPECT_EQ(array.GetAt(3, 0).lVal, 102);
    EXPECT_EQ(array.GetAt(0, 0).vt, VT_EMPTY); // below the lower bound
    EXPECT_EQ(array.GetAt(4, 0).vt, VT_EMPTY);
}

TEST(VariantArray, ThreeByTwoRowVariesFastest) {
    ArrayFixture fixture(2, {3, 0}, {2, 0});
    VariantArray array(fixture.variant);
    EXPECT_EQ(array.Rows(), 3);
    EXPECT_EQ(array.Columns(), 2);
    // The position is row + column * rows, here 2 + 1 * 3 = 5, hence the value 105.
    EXPECT_EQ(array.GetAt(2, 1).lVal, 105); // the sixth element of the data
    EXPECT_EQ(array.GetAt(1, 0).lVal, 101);
    EXPECT_EQ(array.GetAt(0, 1).lVal, 103);
    EXPECT_EQ(array.GetAt(3, 0).vt, VT_EMPTY);
    EXPECT_EQ(array.GetAt(0, 2).vt, VT_EMPTY);
    // The data stays locked while the accessor exists.
    EXPECT_EQ(SafeArrayDestroy(fixture.variant.parray), DISP_E_ARRAYISLOCKED);
}

TEST(VariantArray, WritingAccessorCreatesAndFills) {
    VARIANT target; // an out parameter: not initialised by the caller
    target.vt = 0xFFFF;
    {
        // Rows run from 1 to 3 and columns from 5 to 6. An element's position is (row - 1) +
        // (column - 5) * 3, which puts (3, 5) at 2 and (1, 6) at 3.
        VariantArray array(target, 3, 1, 2, 5);
        VARIANT value;
        VariantInit(&value);
        value.vt = VT_BSTR;
        value.bstrVal = SysAllocString(u"x");
        array.SetAt(value, 3, -1); // column -1: the column lower bound
        // The array element must own a separate string: if it shared this one, clearing the target
        // later would free it a second time.
        VariantClear(&value);
        value.vt = VT_I2;
        value.iVal = -4;
        array.SetAt(value, 1, 6);
        array.SetAt(value, 4, 5); // outside: nothing
    }
    ASSERT_EQ(target.vt, VT_ARRAY | VT_VARIANT);
    ASSERT_NE(target.parray, nullptr);
    EXPECT_EQ(SafeArrayGetDim(target.parray), 2u);
    LONG bound = 0;
    // Safe array dimensions are numbered from 1, so 2 asks for the column bound.
    SafeArrayGetLBound(target.parray, 2, &bound);
    EXPECT_EQ(bound, 5);
    const VARIANT* data = static_cast<VARIANT*>(target.parray->pvData);
    EXPECT_EQ(data[2].vt, VT_BSTR); // (3, 5)
    EXPECT_EQ(data[3].vt, VT_I2);   // (1, 6)
    EXPECT_EQ(data[3].iVal, -4);
    // The accessor's end must give back its lock, otherwise the VariantClear below could not
    // destroy the array.
    EXPECT_EQ(target.parray->cLocks, 0u);
    VariantClear(&target);

    VARIANT vector;
    {
        // A column count of -1 asks for a one-dimensional array.
        VariantArray array(vector, 4, 0, -1, 0);
        EXPECT_EQ(SafeArrayGetDim(vector.parray), 1u);
        EXPECT_EQ(array.GetAt(3, 0).vt, VT_EMPTY);
    }
    VariantClear(&vector);
}

TEST(VariantArray, ConvertsElementsByType) {
    ArrayFixture fixture(1, {9, 0});
    VARIANT* data = fixture.Data();
    data[0].vt = VT_EMPTY;
    data[1].vt = VT_I2;
    data[1].iVal = -2;
    data[2].vt = VT_I4;
    data[2].lVal = -3;
    data[3].vt = VT_UI1;
    data[3].bVal = 250;
    data[4].vt = VT_UI2;
    data[4].uiVal = 65000;
    data[5].vt = VT_UI4;
    data[5].ulVal = 4000000000u;
    data[6].vt = VT_BSTR;
    data[6].bstrVal = SysAllocString(u" 42x");
    data[7].vt = VT_R8;
    data[7].dblVal = 1.5;
    data[8].vt = VT_BOOL;
    data[8].boolVal = VARIANT_TRUE;

    // Wherever a conversion does not return S_OK, the expected value is the one the loop stored
    // beforehand, -1 or 7, which shows that the output stays untouched. Row 5 holds 4000000000,
    // above the signed maximum of 2147483647, so only the unsigned read accepts it. Row 6 shows
    // that text is parsed past a leading space and up to the first non-digit.
    const struct {
        int32_t row;
        HRESULT longResult;
        int32_t longValue;
        HRESULT unsignedResult;
        uint32_t unsignedValue;
    } cases[] = {
        {0, S_FALSE, -1, S_FALSE, 7},
        {1, S_OK, -2, E_INVALIDARG, 7},
        {2, S_OK, -3, E_INVALIDARG, 7},
        {3, S_OK, 250, S_OK, 250},
        {4, S_OK, 65000, S_OK, 65000},
        {5, E_INVALIDARG, -1, S_OK, 4000000000u},
        {6, S_OK, 42, S_OK, 42},
        {7, E_INVALIDARG, -1, E_INVALIDARG, 7},
        {8, E_INVALIDARG, -1, E_INVALIDARG, 7},
        {9, DISP_E_BADINDEX, -1, DISP_E_BADINDEX, 7}, // outside the array
    };
    const VariantArray array(fixture.variant);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        int32_t asLong = -1;
        uint32_t asUnsigned = 7;
        EXPECT_EQ(array.GetLong(asLong, c.row, 0), c.longResult);
        EXPECT_EQ(asLong, c.longValue);
        EXPECT_EQ(array.GetULong(asUnsigned, c.row, 0), c.unsignedResult);
        EXPECT_EQ(asUnsigned, c.unsignedValue);
    }

    ExtBSTR text;
    EXPECT_EQ(array.GetString(text, 6, 0), S_OK);
    EXPECT_TRUE(text == u" 42x");
    EXPECT_NE(text.Get(), data[6].bstrVal); // a copy
    // Element 2 is a number, and GetString refuses it rather than formatting it as text.
    EXPECT_EQ(array.GetString(text, 2, 0), E_INVALIDARG);
}

TEST(VariantArray, CopyAndDetachOwnership) {
    ArrayFixture fixture(1, {2, 0});
    fixture.Data()[0].vt = VT_BSTR;
    fixture.Data()[0].bstrVal = SysAllocString(u"owned");
    VariantArray array(fixture.variant);

    VARIANT copy;
    VariantInit(&copy);
    ASSERT_EQ(array.CopyAt(&copy, 0, 0), S_OK);
    EXPECT_NE(copy.bstrVal, fixture.Data()[0].bstrVal);
    VariantClear(&copy);
    EXPECT_EQ(array.CopyAt(&copy, 2, 0), DISP_E_BADINDEX);

    VARIANT moved;
    // Ownership of the string moves out without a copy. The element has to become empty, or both
    // the fixture and the caller would free the same string.
    array.Detach(&moved, 0, 0);
    EXPECT_EQ(moved.vt, VT_BSTR);
    EXPECT_EQ(fixture.Data()[0].vt, VT_EMPTY);
    VariantClear(&moved);
}

TEST(VariantArray, NoArrayReadsEmpty) {
    VARIANT number;
    VariantInit(&number);
    number.vt = VT_I4;
    number.lVal = 5;
    VariantArray array(number);
    EXPECT_FALSE(array.HasData());
    EXPECT_EQ(array.Rows(), -1);
    EXPECT_EQ(array.GetAt(0, 0).vt, VT_EMPTY);
    int32_t value = 9;
    // Without an array the read counts as an empty element, giving S_FALSE, whereas a bad index
    // into a real array gives DISP_E_BADINDEX.
    EXPECT_EQ(array.GetLong(value, 0, 0), S_FALSE);
    EXPECT_EQ(value, 9);
    array.SetAt(number, 0, 0);
    EXPECT_EQ(number.lVal, 5);
}

TEST(VariantBuffer, ArgumentsInDispatchOrder) {
    int32_t count = 3;
    VARIANT_BOOL cancel = VARIANT_FALSE;
    VariantBuffer buffer(4);
    buffer.SetLong(3, 11); // the first argument of the call
    // The buffer keeps the address, so the variable must stay alive for as long as the arguments
    // are used.
    buffer.SetLongRef(2, &count);
    buffer.SetBool(1, VARIANT_TRUE);
    buffer.SetBoolRef(0, &cancel); // the last argument
    buffer.SetLong(4, 1);          // outside: ignored

    DISPPARAMS* params = buffer.GetDispParams();
    ASSERT_EQ(params->cArgs, 4u);
    EXPECT_EQ(params->cNamedArgs, 0u);
    EXPECT_EQ(params->rgdispidNamedArgs, nullptr);
    EXPECT_EQ(params->rgvarg[3].vt, VT_I4);
    EXPECT_EQ(params->rgvarg[3].lVal, 11);
    EXPECT_EQ(params->rgvarg[1].vt, VT_BOOL);
    EXPECT_EQ(params->rgvarg[1].boolVal, VARIANT_TRUE);
    // A sink writes through the by-reference arguments into the caller's variables.
    ASSERT_EQ(params->rgvarg[2].vt, VT_I4 | VT_BYREF);
    *params->rgvarg[2].plVal = 8;
    ASSERT_EQ(params->rgvarg[0].vt, VT_BOOL | VT_BYREF);
    *params->rgvarg[0].pboolVal = VARIANT_TRUE;
    EXPECT_EQ(count, 8);
    EXPECT_EQ(cancel, VARIANT_TRUE);

    // The earlier params pointer is read again afterwards, so it must still refer to the buffer's
    // own storage and show the replaced argument.
    buffer.SetDispatch(1, nullptr);
    EXPECT_EQ(params->rgvarg[1].vt, VT_DISPATCH);
}

TEST(VariantArray, CreatedArrayByOneIndex) {
    VARIANT variant;
    VariantInit(&variant);
    {
        // The inner scope ends the accessor before the variant is checked and cleared.
        auto array = VariantArray::CreateArray(variant, 2);
        ASSERT_TRUE(array->HasData());
        EXPECT_EQ(array->Rows(), 2);
        EXPECT_EQ(array->RowLowerBound(), 0);
        EXPECT_EQ(array->GetAt(0).vt, VT_EMPTY);
        VARIANT value;
        VariantInit(&value);
        value.vt = VT_I4;
        value.lVal = 7;
        array->SetAt(value, 1);
        ASSERT_NE(array->Element(1), nullptr);
        EXPECT_EQ(array->Element(1)->lVal, 7);
        EXPECT_EQ(array->Element(2), nullptr);
        VARIANT copy;
        VariantInit(&copy);
        EXPECT_EQ(array->CopyAt(&copy, 1), S_OK);
        EXPECT_EQ(copy.lVal, 7);
        EXPECT_EQ(array->CopyAt(&copy, -1), DISP_E_BADINDEX);
    }
    EXPECT_EQ(variant.vt, VT_ARRAY | VT_VARIANT);
    VariantClear(&variant);

    // A negative count still returns an accessor that can be called, just one without data.
    auto none = VariantArray::CreateArray(variant, -1);
    EXPECT_FALSE(none->HasData());
    EXPECT_EQ(none->Element(0), nullptr);
}
