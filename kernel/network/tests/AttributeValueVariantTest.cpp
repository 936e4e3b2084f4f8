/*
 * Checks that each kind of attribute value arrives in a VARIANT with the matching type tag and
 * content.
 */
#include "kernel/network/AttributeValueVariant.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(AttributeValueVariant, EachKindTakesItsVariantType) {
    VARIANT out;
    // The same VARIANT is reused without clearing, as the scalar types tested here own no memory.
    AttributeValueToVariant(AttributeValue::Bool(true), out);
    EXPECT_EQ(out.vt, VT_BOOL);
    EXPECT_EQ(out.boolVal, VARIANT_TRUE);
    // 16-bit values stay unsigned above 32767.
    AttributeValueToVariant(AttributeValue::Short(65000), out);
    EXPECT_EQ(out.vt, VT_UI2);
    EXPECT_EQ(out.uiVal, 65000);
    AttributeValueToVariant(AttributeValue::Int(-7), out);
    EXPECT_EQ(out.vt, VT_INT);
    EXPECT_EQ(out.intVal, -7);
    AttributeValueToVariant(AttributeValue::Double(2.5), out);
    EXPECT_EQ(out.vt, VT_R8);
    EXPECT_EQ(out.dblVal, 2.5);
    AttributeValueToVariant(AttributeValue(), out);
    EXPECT_EQ(out.vt, VT_NULL);
}

TEST(AttributeValueVariant, TextBecomesUtf16) {
    VARIANT out;
    AttributeValueToVariant(AttributeValue::Text(Utf8String(u"Straße")), out);
    ASSERT_EQ(out.vt, VT_BSTR);
    // The length comes from SysStringLen, which counts UTF-16 units: 6 here, though the UTF-8 text
    // has 7 bytes.
    EXPECT_EQ(std::u16string(out.bstrVal, SysStringLen(out.bstrVal)), u"Straße");
    // A BSTR is owned by the VARIANT and must be released.
    VariantClear(&out);
}

} // namespace
