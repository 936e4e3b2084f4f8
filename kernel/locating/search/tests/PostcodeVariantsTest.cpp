/*
 * Checks which spellings of a typed postcode are tried and what each costs, and how street fields
 * are kept by mode. Variants come in a fixed order: the typed form if asked for, then forms cut
 * from the end, then forms with leading zeros up to twelve characters. Each carries two penalties,
 * computed the same way from two separate groups of settings. Rows turns variants into tuples, so
 * that text, penalties and order are compared at once.
 */
#include "kernel/locating/search/PostcodeVariants.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>

#include "kernel/locating/search/SearchSettings.h"
#include "kernel/locating/search/StreetFieldMap.h"

namespace {

// Distinct values, so that every penalty shows which settings it was made from.
CSearchSettings Settings() {
    CSearchSettings settings;
    settings.PenaltyPostcodeCuttingBase = 10;
    settings.PenaltyPostcodeCuttingIncrement = 1;
    settings.PenaltyGlobalPostcodeCuttingBase = 20;
    settings.PenaltyGlobalPostcodeCuttingIncrement = 2;
    settings.PenaltyPostcodeAddMissing0Base = 100;
    settings.PenaltyPostcodeAddMissing0Increment = 5;
    settings.PenaltyGlobalPostcodeAddMissing0Base = 200;
    settings.PenaltyGlobalPostcodeAddMissing0Increment = 7;
    return settings;
}

using Row = std::tuple<std::string, int32_t, int32_t>;

std::vector<Row> Rows(const std::vector<PostcodeVariant>& variants) {
    std::vector<Row> rows;
    for (const auto& v : variants) {
        rows.emplace_back(v.Text.CStr(), v.PostcodePenalty, v.GlobalPostcodePenalty);
    }
    return rows;
}

} // namespace

TEST(PostcodeVariants, TypedFormThenCutFormsThenZeroPaddedForms) {
    const auto rows = Rows(PostcodeVariants(Utf8String("1234"), Settings(), true));
    std::vector<Row> expected = {
        {"1234", 100, 200}, {"123", 10, 20}, {"12", 11, 22}, {"1", 12, 24}};
    std::string padded = "1234";
    // The first zero costs the base alone and each further one adds an increment, so the eighth
    // costs 100 + 5 * 7 = 135 and 200 + 7 * 7 = 249.
    for (int32_t k = 0; k < 8; ++k) {
        padded = "0" + padded;
        expected.emplace_back(padded, 100 + 5 * k, 200 + 7 * k);
    }
    EXPECT_EQ(rows, expected);
    EXPECT_EQ(std::get<0>(rows.back()), "000000001234");
}

TEST(PostcodeVariants, EdgeCasesOfCuttingAndPadding) {
    // With false the typed form is left out. This text starts with letters and gets no padded
    // forms, unlike "12 34" below.
    EXPECT_EQ(Rows(PostcodeVariants(Utf8String("AB1"), Settings(), false)),
              (std::vector<Row>{{"AB", 10, 20}, {"A", 11, 22}}));
    EXPECT_TRUE(PostcodeVariants(Utf8String("7"), Settings(), false).size() == 11u)
        << "no cut form, eleven padded ones";
    EXPECT_TRUE(PostcodeVariants(Utf8String(""), Settings(), false).empty());
    // Twelve characters leave no room for a zero but can be cut eleven times.
    const auto longText = PostcodeVariants(Utf8String("123456789012"), Settings(), false);
    EXPECT_EQ(longText.size(), 11u) << "cut forms only";
    // Lengths count characters: a two-byte letter is one character.
    EXPECT_EQ(Rows(PostcodeVariants(Utf8String::FromUtf8("1ä"), Settings(), false)).front(),
              Row("1", 10, 20));
}

TEST(PostcodeVariants, ABlankCutsThePaddedFormsAtTheCostOfTheCharactersCut) {
    const auto rows = Rows(PostcodeVariants(Utf8String("12 34"), Settings(), false));
    // Four forms come from cutting "12 34" one character at a time. The other ten pad only "12",
    // the part before the blank, to lengths 3 through 12.
    ASSERT_EQ(rows.size(), 4u + 10u);
    EXPECT_EQ(rows[0], Row("12 3", 10, 20));
    EXPECT_EQ(rows[1], Row("12 ", 11, 22));
    EXPECT_EQ(rows[2], Row("12", 12, 24));
    EXPECT_EQ(rows[3], Row("1", 13, 26));
    // Three characters cut: the cutting base plus two increments on top of the 0 base.
    EXPECT_EQ(rows[4], Row("012", 100 + 12, 200 + 24));
    EXPECT_EQ(rows[5], Row("0012", 105 + 12, 207 + 24));

    // The blank's position counts characters: a two-byte letter before it is one character.
    const auto wide =
        Rows(PostcodeVariants(Utf8String::FromUtf8("1\xc3\xa4 34"), Settings(), false));
    ASSERT_EQ(wide.size(), 4u + 10u);
    EXPECT_EQ(wide[4], Row("01\xc3\xa4", 100 + 12, 200 + 24));
    EXPECT_EQ(std::get<0>(wide.back()), "00000000001\xc3\xa4");
}

TEST(PostcodeVariants, AnInfiniteSettingMakesEveryPenaltyThatIncludesItInfinite) {
    CSearchSettings settings = Settings();
    // Here -1 stands for infinite and must not be added as a number: the second cut would
    // otherwise cost 10 - 1 = 9.
    settings.PenaltyPostcodeCuttingIncrement = -1;
    const auto rows = Rows(PostcodeVariants(Utf8String("12 34"), settings, true));
    EXPECT_EQ(rows[0], Row("12 34", 100, 200));
    EXPECT_EQ(rows[1], Row("12 3", 10, 20)) << "the first cut has no increment";
    EXPECT_EQ(rows[2], Row("12 ", -1, 22));
    // Cutting three characters includes the infinite increment, while the global penalty stays
    // finite: 200 + 20 + 2 * 2 = 224.
    EXPECT_EQ(rows[5], Row("012", -1, 224));

    settings = Settings();
    settings.PenaltyGlobalPostcodeAddMissing0Base = -1;
    for (const auto& v : PostcodeVariants(Utf8String("99"), settings, false)) {
        // Longer than the typed "99" means padded; the cut form "9" does not use the changed base.
        if (v.Text.Length() > 2) {
            EXPECT_EQ(v.GlobalPostcodePenalty, -1);
            EXPECT_NE(v.PostcodePenalty, -1);
        }
    }
}

TEST(StreetFieldMap, WalksByModeKeepsTheFirstFieldOfAModeAndFindsByMode) {
    StreetFieldMap map;
    EXPECT_EQ(map.First(), nullptr);
    EXPECT_EQ(map.Next(), nullptr);
    CStreetField street;
    // Mode 4 is added twice, and the first entry stays, with its house number 7 and extra penalty
    // 30. The walk goes by rising mode, 1 before 4, whatever the order of adding.
    map.AddStreetField(street, Utf8String("7"), 4, 30);
    map.AddStreetField(street, Utf8String("12"), 1, 0);
    map.AddStreetField(street, Utf8String("99"), 4, 50);
    ASSERT_EQ(map.Size(), 2u);
    StreetInputField* first = map.First();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->CombinationMode, 1);
    StreetInputField* second = map.Next();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->CombinationMode, 4);
    EXPECT_EQ(second->ExtraPenalty, 30);
    EXPECT_EQ(second->HouseNumber.NumberFrom(), 7);
    EXPECT_EQ(map.Next(), nullptr);
    // Past the end the walk stays at null and does not start over.
    EXPECT_EQ(map.Next(), nullptr);
    EXPECT_EQ(map.Find(4), second);
    EXPECT_EQ(map.Find(2), nullptr);
    map.DeleteAll();
    EXPECT_EQ(map.First(), nullptr);
}
