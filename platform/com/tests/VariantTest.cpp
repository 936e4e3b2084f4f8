/*
 * Checks how variants are built, copied, cleared and converted. Small builders make the input
 * values, and the conversion rules are held in a table that one loop runs through. Copies are told
 * from shared values by pointer comparison, and object references are counted through a test
 * object. Variants here are plain structs without a destructor, so each test clears those that own
 * something, while by-reference ones only point at a value owned elsewhere.
 */
#include "platform/com/Variant.h"
#include "platform/com/SafeArray.h"
#include "platform/com/VariantValues.h"
#include "platform/com/tests/ComTestSupport.h"

#include <cmath>
#include <string>

namespace {

using comtest::CCounted;

class VariantTest : public comtest::LiveObjectsTest {};

// Allocates a new text that the caller must free with VariantClear.
VARIANT Text(const char16_t* text) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BSTR;
    v.bstrVal = SysAllocString(text);
    return v;
}

// The scalar builders give the type and the value a reader of the variant sees; the narrow
// ones keep the low bits of a wider value.
TEST(VariantValues, EachValueHasItsTypeAndValue) {
    // The values are chosen so that a lost or kept high bit shows: 0x12345 keeps 0x2345, 0x1FF
    // keeps 0xFF and 0x10002 keeps 2. A true Bool reads as -1.
    const struct {
        VARIANT v;
        VARTYPE vt;
        double value;
    } cases[] = {
        {com::I2(-2), VT_I2, -2},         {com::I2(0x12345), VT_I2, 0x2345},
        {com::UI1(200), VT_UI1, 200},     {com::UI1(0x1FF), VT_UI1, 0xFF},
        {com::UI2(65535), VT_UI2, 65535}, {com::UI2(0x10002), VT_UI2, 2},
        {com::I4(-70000), VT_I4, -70000}, {com::UI4(4000000000U), VT_UI4, 4000000000.0},
        {com::Bool(true), VT_BOOL, -1},   {com::Bool(false), VT_BOOL, 0},
        {com::R8(2.5), VT_R8, 2.5},       {com::Date(45000.25), VT_DATE, 45000.25},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.vt << " " << c.value);
        EXPECT_EQ(c.v.vt, c.vt);
        VARIANT number;
        VariantInit(&number);
        // Converting to a double lets one comparison serve all types. A double holds the table's
        // values exactly, so no tolerance is needed.
        ASSERT_EQ(VariantChangeType(&number, &c.v, 0, VT_R8), S_OK);
        EXPECT_EQ(number.dblVal, c.value);
    }
}

TEST_F(VariantTest, CopyDuplicatesTextAndAddsReferences) {
    VARIANT source = Text(u"road");
    VARIANT copy;
    VariantInit(&copy);
    ASSERT_EQ(VariantCopy(&copy, &source), S_OK);
    EXPECT_NE(copy.bstrVal, source.bstrVal);
    EXPECT_EQ(std::u16string(copy.bstrVal), u"road");

    ComPtr<CCounted> object = MakeComObject<CCounted>();
    VARIANT held;
    VariantInit(&held);
    held.vt = VT_UNKNOWN;
    held.punkVal = object.Get();
    // Storing the raw pointer adds no reference. This one belongs to held and is given back when
    // held is cleared; with the ComPtr's own it makes 2, and the copy makes 3.
    object->AddRef();
    // Copying over a variant that holds text frees that text first (ASan sees a leak if not).
    ASSERT_EQ(VariantCopy(&copy, &held), S_OK);
    EXPECT_EQ(object->References(), 3u);
    EXPECT_EQ(VariantClear(&copy), S_OK);
    EXPECT_EQ(copy.vt, VT_EMPTY);
    EXPECT_EQ(object->References(), 2u);
    VariantClear(&held);
    VariantClear(&source);
}

TEST_F(VariantTest, CopyOfArrayVariantCopiesElementsDeeply) {
    ComPtr<CCounted> object = MakeComObject<CCounted>();
    VARIANT source;
    VariantInit(&source);
    source.vt = VT_ARRAY | VT_VARIANT;
    source.parray = SafeArrayCreateVector(VT_VARIANT, 0, 2);
    VARIANT element = Text(u"a");
    LONG index = 0;
    ASSERT_EQ(SafeArrayPutElement(source.parray, &index, &element), S_OK);
    VariantClear(&element);
    // From here element only borrows the object, so it must not be cleared: that would release a
    // reference it never took.
    element.vt = VT_UNKNOWN;
    element.punkVal = object.Get(); // borrowed: PutElement adds its own reference
    index = 1;
    ASSERT_EQ(SafeArrayPutElement(source.parray, &index, &element), S_OK);
    EXPECT_EQ(object->References(), 2u);

    VARIANT copy;
    VariantInit(&copy);
    ASSERT_EQ(VariantCopy(&copy, &source), S_OK);
    EXPECT_NE(copy.parray, source.parray);
    EXPECT_EQ(object->References(), 3u);
    // Both blocks are read directly to compare the pointers inside. The outer arrays could differ
    // while their texts were still shared, which a shallow copy would do.
    auto* elements = static_cast<VARIANT*>(copy.parray->pvData);
    auto* originals = static_cast<VARIANT*>(source.parray->pvData);
    EXPECT_NE(elements[0].bstrVal, originals[0].bstrVal);
    EXPECT_EQ(std::u16string(elements[0].bstrVal), u"a");
    VariantClear(&copy);
    VariantClear(&source);
    EXPECT_EQ(object->References(), 1u);
}

TEST_F(VariantTest, ClearRefusesUnknownTypesAndLockedArrays) {
    VARIANT v;
    VariantInit(&v);
    // With an unknown type there is no telling what the union holds, so the clear has to refuse
    // it.
    v.vt = 0x7F;
    EXPECT_EQ(VariantClear(&v), DISP_E_BADVARTYPE);
    v.vt = VT_ARRAY | VT_I4;
    v.parray = SafeArrayCreateVector(VT_I4, 0, 1);
    SafeArrayLock(v.parray);
    EXPECT_EQ(VariantClear(&v), DISP_E_ARRAYISLOCKED);
    // The type must survive the refusal. If it were reset to VT_EMPTY, the clear after the unlock
    // would free nothing and the array would leak.
    EXPECT_EQ(v.vt, VT_ARRAY | VT_I4);
    SafeArrayUnlock(v.parray);
    EXPECT_EQ(VariantClear(&v), S_OK);
}

TEST_F(VariantTest, ByReferenceCopiesThePointerAndCopyIndTheValue) {
    BSTR text = SysAllocString(u"by ref");
    VARIANT ref;
    VariantInit(&ref);
    ref.vt = VT_BYREF | VT_BSTR;
    ref.pbstrVal = &text;
    VARIANT copy;
    VariantInit(&copy);
    ASSERT_EQ(VariantCopy(&copy, &ref), S_OK);
    EXPECT_EQ(copy.pbstrVal, &text);
    // The target still holds the by-reference copy. Clearing that must leave text alone, since it
    // is the source the new copy is made from.
    ASSERT_EQ(VariantCopyInd(&copy, &ref), S_OK);
    EXPECT_EQ(copy.vt, VT_BSTR);
    EXPECT_NE(copy.bstrVal, text);
    EXPECT_EQ(std::u16string(copy.bstrVal), u"by ref");
    VariantClear(&copy);
    VariantClear(&ref); // by-reference: frees nothing
    SysFreeString(text);
}

// One row of the conversion table. The make member is a plain function pointer, so the lambdas in
// the table cannot capture anything; each call yields a fresh variant that the loop clears. On a
// row that expects a failure neither number nor text is looked at.
struct ChangeCase {
    const char* name;
    VARIANT (*make)();
    VARTYPE target;
    USHORT flags;
    HRESULT expected;
    double number;        // expected numeric value (for number targets)
    const char16_t* text; // expected text (for VT_BSTR)
};

VARIANT R8(double d) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_R8;
    v.dblVal = d;
    return v;
}
VARIANT I4(LONG l) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = l;
    return v;
}
// VARIANT_TRUE is -1, not 1, which is why true converts to -1 as a number and to "-1" as text.
VARIANT Bool(bool b) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BOOL;
    v.boolVal = b ? VARIANT_TRUE : VARIANT_FALSE;
    return v;
}

double NumberOf(const VARIANT& v) {
    switch (v.vt) {
    case VT_I2:
        return v.iVal;
    case VT_I4:
        return v.lVal;
    case VT_UI1:
        return v.bVal;
    case VT_UI4:
        return v.ulVal;
    case VT_R4:
        return v.fltVal;
    case VT_R8:
        return v.dblVal;
    case VT_BOOL:
        return v.boolVal;
    case VT_CY:
        // Currency is an integer in units of 1/10000, so 2.5 is stored as 25000.
        return static_cast<double>(v.cyVal.int64) / 10000.0;
    default:
        // NaN equals nothing, not even itself, so a type missing from the switch fails the
        // comparison.
        return std::nan("");
    }
}

TEST_F(VariantTest, ChangeTypeConvertsBetweenKinds) {
    // The halves pin the rounding rule: 2.5 goes down to 2 and 3.5 up to 4, where plain rounding
    // up would give 3 and 4. Out-of-range values must fail rather than wrap. VT_EMPTY converts as
    // 0 or an empty text, but VT_NULL is a type mismatch.
    const ChangeCase cases[] = {
        {"2.5 rounds half to even", [] { return R8(2.5); }, VT_I4, 0, S_OK, 2, nullptr},
        {"3.5 rounds half to even", [] { return R8(3.5); }, VT_I4, 0, S_OK, 4, nullptr},
        {"-2.6 rounds", [] { return R8(-2.6); }, VT_I4, 0, S_OK, -3, nullptr},
        {"40000 overflows I2", [] { return I4(40000); }, VT_I2, 0, DISP_E_OVERFLOW, 0, nullptr},
        {"-1 overflows UI4", [] { return I4(-1); }, VT_UI4, 0, DISP_E_OVERFLOW, 0, nullptr},
        {"256 overflows UI1", [] { return I4(256); }, VT_UI1, 0, DISP_E_OVERFLOW, 0, nullptr},
        {"1e300 overflows R4", [] { return R8(1e300); }, VT_R4, 0, DISP_E_OVERFLOW, 0, nullptr},
        {"text 42", [] { return Text(u" 42 "); }, VT_I4, 0, S_OK, 42, nullptr},
        {"text 1.25", [] { return Text(u"1.25"); }, VT_R8, 0, S_OK, 1.25, nullptr},
        {"text abc", [] { return Text(u"abc"); }, VT_I4, 0, DISP_E_TYPEMISMATCH, 0, nullptr},
        {"text true", [] { return Text(u"true"); }, VT_BOOL, 0, S_OK, -1, nullptr},
        {"number to bool", [] { return I4(7); }, VT_BOOL, 0, S_OK, -1, nullptr},
        {"bool to I4", [] { return Bool(true); }, VT_I4, 0, S_OK, -1, nullptr},
        {"2.5 to currency", [] { return R8(2.5); }, VT_CY, 0, S_OK, 2.5, nullptr},
        {"empty to I4",
         [] {
             VARIANT v;
             VariantInit(&v);
             return v;
         },
         VT_I4, 0, S_OK, 0, nullptr},
        {"I4 to text", [] { return I4(-17); }, VT_BSTR, 0, S_OK, 0, u"-17"},
        {"R8 to text", [] { return R8(1234.5); }, VT_BSTR, 0, S_OK, 0, u"1234.5"},
        {"R8 tenth to text", [] { return R8(0.1); }, VT_BSTR, 0, S_OK, 0, u"0.1"},
        {"bool to text", [] { return Bool(true); }, VT_BSTR, 0, S_OK, 0, u"-1"},
        {"bool to alpha text", [] { return Bool(false); }, VT_BSTR, VARIANT_ALPHABOOL, S_OK, 0,
         u"False"},
        {"empty to text",
         [] {
             VARIANT v;
             VariantInit(&v);
             return v;
         },
         VT_BSTR, 0, S_OK, 0, u""},
        {"null to I4",
         [] {
             VARIANT v;
             VariantInit(&v);
             v.vt = VT_NULL;
             return v;
         },
         VT_I4, 0, DISP_E_TYPEMISMATCH, 0, nullptr},
    };
    for (const ChangeCase& c : cases) {
        SCOPED_TRACE(c.name);
        VARIANT source = c.make();
        VARIANT result;
        VariantInit(&result);
        ASSERT_EQ(VariantChangeType(&result, &source, c.flags, c.target), c.expected);
        if (SUCCEEDED(c.expected)) {
            // The type is asserted before the value is read: with a wrong type, bstrVal would be
            // some other union member taken for a pointer.
            ASSERT_EQ(result.vt, c.target);
            if (c.text != nullptr) {
                EXPECT_EQ(std::u16string(result.bstrVal), c.text);
            } else {
                EXPECT_DOUBLE_EQ(NumberOf(result), c.number);
            }
        } else {
            // A failed conversion must leave the target as VariantInit set it, with nothing
            // half-built inside.
            EXPECT_EQ(result.vt, VT_EMPTY);
        }
        VariantClear(&result);
        VariantClear(&source);
    }
}

TEST_F(VariantTest, ChangeTypeInPlaceReplacesTheValue) {
    VARIANT v = Text(u"12");
    // Source and target are one variant, so the text has to be read before it is freed.
    ASSERT_EQ(VariantChangeType(&v, &v, 0, VT_R8), S_OK); // the old text is freed
    EXPECT_EQ(v.vt, VT_R8);
    EXPECT_EQ(v.dblVal, 12.0);
    VARIANT bad = Text(u"x");
    EXPECT_EQ(VariantChangeType(&bad, &bad, 0, VT_R8), DISP_E_TYPEMISMATCH);
    EXPECT_EQ(bad.vt, VT_BSTR); // unchanged on failure
    // After the failure the variant still owns its text, so it has to be cleared here.
    VariantClear(&bad);
}

TEST_F(VariantTest, ChangeTypeReadsThroughReferences) {
    LONG value = 5;
    VARIANT ref;
    VariantInit(&ref);
    ref.vt = VT_BYREF | VT_I4;
    ref.plVal = &value;
    VARIANT result;
    VariantInit(&result);
    // The number is read through the pointer to the local. Only result owns anything afterwards,
    // so ref needs no clear.
    ASSERT_EQ(VariantChangeType(&result, &ref, 0, VT_BSTR), S_OK);
    EXPECT_EQ(std::u16string(result.bstrVal), u"5");
    VariantClear(&result);
}

} // namespace
