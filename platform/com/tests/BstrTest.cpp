/*
 * Checks the BSTR functions through the pointers they return: memory layout, length limits,
 * replacement, comparison and joining. Each test frees the texts it allocates, and the tests share
 * no state.
 */
#include "platform/com/Bstr.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(Bstr, NullAndEmptyAreDifferentTextsOfLengthZero) {
    BSTR empty = SysAllocString(u"");
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(SysStringLen(empty), 0u);
    EXPECT_EQ(empty[0], 0);
    EXPECT_EQ(SysStringLen(nullptr), 0u);
    EXPECT_EQ(SysStringByteLen(nullptr), 0u);
    EXPECT_EQ(SysAllocString(nullptr), nullptr);
    EXPECT_EQ(VarBstrCmp(nullptr, empty, LOCALE_USER_DEFAULT, 0), VARCMP_EQ);
    SysFreeString(empty);
    SysFreeString(nullptr);
}

TEST(Bstr, KeepsLengthPrefixTextAndTerminator) {
    BSTR text = SysAllocStringLen(u"ab\0cd", 5); // embedded zero is part of the text
    ASSERT_NE(text, nullptr);
    uint32_t prefix = 0;
    // The byte count sits in the four bytes before the first character: 5 characters of 2 bytes
    // give 10. It is copied out as bytes, which needs no aligned uint32_t access.
    std::memcpy(&prefix, reinterpret_cast<const char*>(text) - 4, 4);
    EXPECT_EQ(prefix, 10u);
    EXPECT_EQ(SysStringLen(text), 5u);
    EXPECT_EQ(SysStringByteLen(text), 10u);
    EXPECT_EQ(text[3], u'c');
    EXPECT_EQ(text[5], 0);
    SysFreeString(text);

    BSTR odd = SysAllocStringByteLen("abc", 3);
    ASSERT_NE(odd, nullptr);
    EXPECT_EQ(SysStringByteLen(odd), 3u);
    // Three bytes hold one whole character, 3 / 2 = 1. The two zero bytes that end the text follow
    // the odd byte directly, at offsets 3 and 4.
    EXPECT_EQ(SysStringLen(odd), 1u);
    EXPECT_EQ(reinterpret_cast<const char*>(odd)[3], 0);
    EXPECT_EQ(reinterpret_cast<const char*>(odd)[4], 0);
    SysFreeString(odd);
}

TEST(Bstr, RefusesLengthsBeyondThePrefix) {
    // 0x80000000 characters need 0x100000000 bytes, one more than a 32-bit prefix can hold.
    EXPECT_EQ(SysAllocStringLen(nullptr, 0x80000000u), nullptr);
    EXPECT_EQ(SysAllocStringByteLen(nullptr, 0xFFFFFFFFu), nullptr);
}

TEST(Bstr, ReAllocReplacesAndFreesTheOldText) {
    BSTR text = SysAllocString(u"old");
    ASSERT_TRUE(SysReAllocString(&text, u"new text"));
    EXPECT_EQ(std::u16string(text), u"new text");
    ASSERT_TRUE(SysReAllocStringLen(&text, u"abcdef", 3));
    EXPECT_EQ(std::u16string(text), u"abc");
    SysFreeString(text);
}

TEST(Bstr, ComparesCharacterByCharacter) {
    struct Case {
        const char16_t* left;
        const char16_t* right;
        ULONG flags;
        HRESULT expected;
    };
    // Without flags, code values decide: "a" (0x61) is greater than "A" (0x41). A text that is the
    // start of the other is the lesser.
    const Case cases[] = {
        {u"abc", u"abc", 0, VARCMP_EQ},
        {u"abc", u"ABC", 0, VARCMP_GT},
        {u"abc", u"ABC", NORM_IGNORECASE, VARCMP_EQ},
        {u"\u00e9t\u00e9", u"\u00c9T\u00c9", NORM_IGNORECASE, VARCMP_EQ},
        {u"ab", u"abc", 0, VARCMP_LT},
        {u"abd", u"abc", 0, VARCMP_GT},
        {u"", nullptr, 0, VARCMP_EQ},
    };
    for (const Case& c : cases) {
        BSTR left = SysAllocString(c.left);
        BSTR right = SysAllocString(c.right);
        EXPECT_EQ(VarBstrCmp(left, right, LOCALE_USER_DEFAULT, c.flags), c.expected)
            << "case " << (&c - cases);
        SysFreeString(left);
        SysFreeString(right);
    }
}

TEST(Bstr, ConcatenatesTreatingNullAsEmpty) {
    BSTR left = SysAllocString(u"KX Error: ");
    BSTR right = SysAllocString(u"disk");
    BSTR joined = nullptr;
    ASSERT_EQ(VarBstrCat(left, right, &joined), S_OK);
    EXPECT_EQ(std::u16string(joined), u"KX Error: disk");
    SysFreeString(joined);
    // VarBstrCat overwrites the pointer, so the previous result has to be freed before this call.
    ASSERT_EQ(VarBstrCat(nullptr, right, &joined), S_OK);
    EXPECT_EQ(std::u16string(joined), u"disk");
    SysFreeString(joined);
    EXPECT_EQ(VarBstrCat(left, right, nullptr), E_INVALIDARG);
    SysFreeString(left);
    SysFreeString(right);
}

} // namespace
