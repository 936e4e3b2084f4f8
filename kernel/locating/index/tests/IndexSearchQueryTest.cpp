/*
 * Checks how a query decides that a language is excluded: its defaults exclude neither language
 * tried, and with the filter on only added languages pass, unless the override flag is set.
 */
#include "kernel/locating/index/IndexSearchQuery.h"

#include <gtest/gtest.h>

TEST(IndexSearchQuery, DefaultsSearchBinaryUnderTheFirstParentInEveryLanguage) {
    const IndexSearchQuery query;
    EXPECT_EQ(query.GetSelector(), 1);
    EXPECT_EQ(query.GetSearchMode(), 1);
    EXPECT_FALSE(query.IsLanguageExcluded(1));
    EXPECT_FALSE(query.IsLanguageExcluded(57));
}

TEST(IndexSearchQuery, TheFilterPassesOnlyItsLanguagesUnlessOverridden) {
    IndexSearchQuery query(Utf8String("main"), 3, 4, 100, 0x100);
    EXPECT_EQ(query.GetFuzzyVariant(), 0); // only the low byte chooses
    query.SetLanguageFilter(1);
    EXPECT_TRUE(query.IsLanguageExcluded(1)); // empty set: every language excluded
    query.AddLanguage(1);
    EXPECT_FALSE(query.IsLanguageExcluded(1));
    EXPECT_TRUE(query.IsLanguageExcluded(2));
    IndexSearchQuery copy;
    copy = query;
    EXPECT_TRUE(copy.IsLanguageExcluded(2)); // the set is copied
    query.ClearLanguages();
    // The filter is still on and the set is empty again, so only this flag lets language 2
    // through.
    query.SetOverrideFlag(1);
    EXPECT_FALSE(query.IsLanguageExcluded(2));
}
