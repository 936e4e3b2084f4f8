/*
 * Pins the error texts and the exception that carries a code: the lookup from code to text, the
 * consistency of the table behind it, and which codes are thrown.
 */
#include "kernel/locating/index/LocatingError.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

TEST(LocatingError, TextsOfCodesGapsAndOutsiders) {
    struct Case {
        int32_t code;
        const char* text;
    } cases[] = {
        {0, "No error"},
        {-4000, "Unspecified error"},
        {-4012, "The database does not exist"},
        {-4013, "The database could not be opened."},
        {-4150, "The set time limit for a search has been exceeded. The result list is incomplete"},
        {-4219, "Incompatible (i.e. older or newer) file format."},
        {-4402, "DataLevel index was not initialized"},
        {-4982, "AddressQuery contains invalid RequestAddress- and RequestSettings-Parameters"},
        {-4993, "Could not set Value in kxGeocoder"},
        {-4999, "No error description available"},
        {-4002, "No error description available"},
        {-4299, "No error description available"},
        {1, "No error description available"},
        {INT32_MIN, "No error description available"},
    };
    // A code in a gap between entries, such as -4002, gets the same fallback text as one outside
    // the table's range, such as 1 or -4999.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_STREQ(LocatingErrorText(c.code).CStr(), c.text);
    }
}

TEST(LocatingError, EveryCodeIsUniqueInRangeAndHasItsText) {
    std::set<int32_t> seen;
    for (const LocatingErrorEntry& entry : LocatingErrorTable()) {
        SCOPED_TRACE(entry.code);
        EXPECT_TRUE(seen.insert(entry.code).second);
        EXPECT_TRUE(entry.code == 0 || (entry.code <= -4000 && entry.code >= -4993));
        // Must end the test on failure, because the next line builds a std::string, which is
        // undefined for a null pointer.
        ASSERT_NE(entry.text, nullptr);
        EXPECT_NE(std::string(entry.text), "");
        EXPECT_STREQ(LocatingErrorText(entry.code).CStr(), entry.text);
    }
    // Counts distinct codes, so adding or removing an entry means changing this number too.
    EXPECT_EQ(seen.size(), 82u);
}

TEST(LocatingError, ExceptionCarriesItsCodeBehindOneFixedText) {
    try {
        throw kx::ErrorCodeException(locerr::DataLevelNotInitialized);
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "Zundra error");
        // The text is no help in telling codes apart, so a handler that catches std::exception has
        // to cast to reach the code.
        const auto* carried = dynamic_cast<const kx::ErrorCodeException*>(&e);
        ASSERT_NE(carried, nullptr);
        EXPECT_EQ(carried->Code(), -4402);
    }
}

TEST(LocatingError, ThrowIfErrorThrowsForEveryNonZeroCode) {
    EXPECT_NO_THROW(kx::ThrowIfError(0));
    // The value 1 is positive and has no table entry, yet it throws as well: the condition is
    // non-zero, not negative.
    for (int32_t code : {-4000, 1}) {
        try {
            kx::ThrowIfError(code);
            ADD_FAILURE() << code;
        } catch (const kx::ErrorCodeException& e) {
            EXPECT_EQ(e.Code(), code);
        }
    }
}
