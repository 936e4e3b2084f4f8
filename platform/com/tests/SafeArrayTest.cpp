/*
 * Checks the SAFEARRAY functions for layout, bounds, locking, copying and resizing. Each test
 * builds its own arrays and works on them through the API, looking into the descriptor or the data
 * block only where the layout itself is in question. Ownership is followed by comparing pointers
 * and by counting references on a test object. Arrays must be unlocked before they are destroyed
 * or resized.
 */
#include "platform/com/SafeArray.h"
#include "platform/com/tests/ComTestSupport.h"

#include <string>

namespace {

using comtest::CCounted;

class SafeArrayTest : public comtest::LiveObjectsTest {};

TEST_F(SafeArrayTest, DimensionOneVariesFastest) {
    // 3 rows (dimension 1) and 2 columns (dimension 2), lower bounds 0.
    SAFEARRAYBOUND bounds[2] = {{3, 0}, {2, 0}};
    SAFEARRAY* psa = SafeArrayCreate(VT_I4, 2, bounds);
    ASSERT_NE(psa, nullptr);
    EXPECT_EQ(SafeArrayGetDim(psa), 2u);
    EXPECT_EQ(SafeArrayGetElemsize(psa), 4u);
    // The descriptor keeps the last dimension first.
    EXPECT_EQ(psa->rgsabound[0].cElements, 2u);
    EXPECT_EQ(psa->rgsabound[1].cElements, 3u);
    // Indices are given with dimension 1 first. With lower bounds of 0, {2, 1} lies at 2 + 1 * 3 =
    // 5, because one step in dimension 2 passes over a whole run of 3 elements.
    LONG indices[2] = {2, 1};
    LONG value = 77;
    ASSERT_EQ(SafeArrayPutElement(psa, indices, &value), S_OK);
    void* data = nullptr;
    // Access also locks the array, so the matching SafeArrayUnaccessData has to come before the
    // destroy, which a locked array refuses.
    ASSERT_EQ(SafeArrayAccessData(psa, &data), S_OK);
    EXPECT_EQ(static_cast<LONG*>(data)[5], 77); // the sixth element
    void* element = nullptr;
    ASSERT_EQ(SafeArrayPtrOfIndex(psa, indices, &element), S_OK);
    EXPECT_EQ(element, static_cast<LONG*>(data) + 5);
    EXPECT_EQ(SafeArrayUnaccessData(psa), S_OK);
    EXPECT_EQ(SafeArrayDestroy(psa), S_OK);
}

TEST_F(SafeArrayTest, BoundsAndIndexChecks) {
    // Each bound is a count and then a lower bound: {4, 1} covers 1 to 4 and {2, -1} covers -1 to
    // 0.
    SAFEARRAYBOUND bounds[2] = {{4, 1}, {2, -1}};
    SAFEARRAY* psa = SafeArrayCreate(VT_R8, 2, bounds);
    ASSERT_NE(psa, nullptr);
    LONG bound = 0;
    EXPECT_EQ(SafeArrayGetLBound(psa, 1, &bound), S_OK);
    EXPECT_EQ(bound, 1);
    EXPECT_EQ(SafeArrayGetUBound(psa, 1, &bound), S_OK);
    EXPECT_EQ(bound, 4);
    EXPECT_EQ(SafeArrayGetLBound(psa, 2, &bound), S_OK);
    EXPECT_EQ(bound, -1);
    EXPECT_EQ(SafeArrayGetUBound(psa, 2, &bound), S_OK);
    EXPECT_EQ(bound, 0);
    // Dimensions are numbered from 1, so both 0 and 3 fall outside an array of two.
    EXPECT_EQ(SafeArrayGetLBound(psa, 3, &bound), DISP_E_BADINDEX);
    EXPECT_EQ(SafeArrayGetLBound(psa, 0, &bound), DISP_E_BADINDEX);
    struct Index {
        LONG i1;
        LONG i2;
        HRESULT expected;
    };
    // The first two rows are valid corners. Each of the others leaves the range of just one
    // dimension by one step, below or above.
    const Index cases[] = {{1, -1, S_OK},           {4, 0, S_OK},
                           {0, 0, DISP_E_BADINDEX}, {5, 0, DISP_E_BADINDEX},
                           {1, 1, DISP_E_BADINDEX}, {1, -2, DISP_E_BADINDEX}};
    for (const Index& c : cases) {
        LONG indices[2] = {c.i1, c.i2};
        double value = 0;
        EXPECT_EQ(SafeArrayGetElement(psa, indices, &value), c.expected) << c.i1 << "," << c.i2;
    }
    VARTYPE vt = VT_EMPTY;
    EXPECT_EQ(SafeArrayGetVartype(psa, &vt), S_OK);
    EXPECT_EQ(vt, VT_R8);
    SafeArrayDestroy(psa);
}

TEST_F(SafeArrayTest, RefusesThreeDimensionsAndUnsupportedTypes) {
    SAFEARRAYBOUND bounds[3] = {{2, 0}, {2, 0}, {2, 0}};
    EXPECT_EQ(SafeArrayCreate(VT_VARIANT, 3, bounds), nullptr);
    EXPECT_EQ(SafeArrayCreate(VT_VARIANT, 0, bounds), nullptr);
    EXPECT_EQ(SafeArrayCreate(VT_EMPTY, 1, bounds), nullptr);
    // 0x10000 * 0x10000 is 2^32 elements, which wraps to 0 in 32 bits; an unchecked product would
    // yield a block far too small for its bounds.
    SAFEARRAYBOUND huge[2] = {{0x10000, 0}, {0x10000, 0}};
    EXPECT_EQ(SafeArrayCreate(VT_VARIANT, 2, huge), nullptr);
}

TEST_F(SafeArrayTest, LockedArrayCannotBeDestroyedOrResized) {
    SAFEARRAY* psa = SafeArrayCreateVector(VT_UI1, 0, 4);
    ASSERT_EQ(SafeArrayLock(psa), S_OK);
    EXPECT_EQ(SafeArrayDestroy(psa), DISP_E_ARRAYISLOCKED);
    SAFEARRAYBOUND bound{8, 0};
    EXPECT_EQ(SafeArrayRedim(psa, &bound), DISP_E_ARRAYISLOCKED);
    EXPECT_EQ(SafeArrayUnlock(psa), S_OK);
    // The lock count is back at 0, so one more unlock has no partner and is reported.
    EXPECT_EQ(SafeArrayUnlock(psa), E_UNEXPECTED);
    EXPECT_EQ(SafeArrayDestroy(psa), S_OK);
}

TEST_F(SafeArrayTest, ElementsAreCopiedInAndOut) {
    SAFEARRAY* texts = SafeArrayCreateVector(VT_BSTR, 0, 2);
    BSTR text = SysAllocString(u"town");
    LONG index = 1;
    // For VT_BSTR the put takes the BSTR itself, while the get takes the address of one. Both
    // copy, so the test still owns text and also owns out, and frees both.
    ASSERT_EQ(SafeArrayPutElement(texts, &index, text), S_OK);
    BSTR out = nullptr;
    ASSERT_EQ(SafeArrayGetElement(texts, &index, &out), S_OK);
    EXPECT_NE(out, text);
    EXPECT_EQ(std::u16string(out), u"town");
    SysFreeString(out);
    SysFreeString(text);
    // Replacing an element frees the old text; destroying frees the rest (ASan checks both).
    BSTR other = SysAllocString(u"street");
    ASSERT_EQ(SafeArrayPutElement(texts, &index, other), S_OK);
    SysFreeString(other);

    // The count runs 1 for the ComPtr, 2 with the array's element and 3 with the copied array's
    // element; destroying both arrays brings it back to 1.
    ComPtr<CCounted> object = MakeComObject<CCounted>();
    SAFEARRAY* objects = SafeArrayCreateVector(VT_UNKNOWN, 0, 1);
    index = 0;
    ASSERT_EQ(SafeArrayPutElement(objects, &index, static_cast<IUnknown*>(object.Get())), S_OK);
    EXPECT_EQ(object->References(), 2u);
    SAFEARRAY* copy = nullptr;
    ASSERT_EQ(SafeArrayCopy(objects, &copy), S_OK);
    EXPECT_EQ(object->References(), 3u);
    SafeArrayDestroy(copy);
    SafeArrayDestroy(objects);
    EXPECT_EQ(object->References(), 1u);
    SafeArrayDestroy(texts);
}

TEST_F(SafeArrayTest, RedimKeepsElementsAndFreesTheCutOnes) {
    SAFEARRAY* psa = SafeArrayCreateVector(VT_BSTR, 0, 3);
    for (LONG i = 0; i < 3; ++i) {
        const char16_t text[2] = {static_cast<char16_t>(u'a' + i), 0};
        BSTR b = SysAllocString(text);
        SafeArrayPutElement(psa, &i, b);
        SysFreeString(b);
    }
    // Going from 3 to 2 drops "c". After growing to 5, slot 2 must be null like the new slots, not
    // the pointer to the freed text.
    SAFEARRAYBOUND smaller{2, 0};
    ASSERT_EQ(SafeArrayRedim(psa, &smaller), S_OK);
    SAFEARRAYBOUND larger{5, 0};
    ASSERT_EQ(SafeArrayRedim(psa, &larger), S_OK);
    // Taken after both resizes, since a resize may move the data block. The texts read through it
    // still belong to the array.
    auto* data = static_cast<BSTR*>(psa->pvData);
    EXPECT_EQ(std::u16string(data[1]), u"b");
    EXPECT_EQ(data[2], nullptr);
    EXPECT_EQ(data[4], nullptr);
    LONG upper = 0;
    SafeArrayGetUBound(psa, 1, &upper);
    EXPECT_EQ(upper, 4);
    SafeArrayDestroy(psa);
}

} // namespace
