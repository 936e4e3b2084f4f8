/*
 * Checks how error descriptions are joined, how codes are thrown and remembered, and that the
 * catalogue of codes and texts is consistent.
 */
#include "roadeditor/core/REError.h"

#include <gtest/gtest.h>

#include <set>

TEST(REError, AppendDescriptionJoinsWithSlash) {
    kx::CREInternalError empty(reerr::kInitLayer, "");
    // The separator appears only when there is text to separate, so the empty description becomes
    // just the appended one.
    empty.AppendDescription("inner");
    EXPECT_STREQ(empty.GetDescription().CStr(), "inner");
    kx::CREInternalError full(reerr::kQuery, "Error on querying 'REPeriod'");
    full.AppendDescription("inner");
    EXPECT_STREQ(full.GetDescription().CStr(), "Error on querying 'REPeriod' / inner");
    EXPECT_STREQ(full.what(), "Error on querying 'REPeriod' / inner");
    EXPECT_EQ(full.GetCode(), -5504);
    const kx::CREInternalError copy(full);
    EXPECT_EQ(copy.GetCode(), -5504);
    EXPECT_STREQ(copy.GetDescription().CStr(), full.GetDescription().CStr());
}

TEST(REError, ThrowIfErrorThrowsTheCode) {
    EXPECT_NO_THROW(ThrowIfError(0));
    try {
        ThrowIfError(-5202);
        FAIL() << "nothing thrown";
    } catch (int code) {
        // The code travels as a plain int, so a handler for std::exception would not catch it.
        EXPECT_EQ(code, -5202);
    }
}

TEST(REError, LastDescriptionKeepsTheLatestFailure) {
    CREError::SetLastErrorDescription("first");
    CREError::SetLastErrorDescription("Failed to init layer /x");
    EXPECT_STREQ(CREError::GetLastErrorDescription().CStr(), "Failed to init layer /x");
}

TEST(REError, CatalogueCodesAreUniqueNegativeAndHaveText) {
    std::set<int32_t> seen;
    for (const reerr::ErrorText& entry : reerr::Catalogue()) {
        SCOPED_TRACE(entry.code);
        // insert reports false in second when the code was already there.
        EXPECT_TRUE(seen.insert(entry.code).second);
        EXPECT_LT(entry.code, 0);
        ASSERT_NE(entry.text, nullptr);
        // Compares the pointers, so the lookup must hand out the catalogue's own text.
        EXPECT_EQ(reerr::TextOf(entry.code), entry.text);
    }
    EXPECT_STREQ(reerr::TextOf(reerr::kUnknown), "Unknown Error");
    EXPECT_STREQ(reerr::TextOf(reerr::kAttributeSetMissing), "");
    // A code outside the catalogue gives null, while a known code without wording gives an empty
    // text.
    EXPECT_EQ(reerr::TextOf(-1), nullptr);
}
