#include "kernel/geoaccess/MARCTransform.h"

#include <gtest/gtest.h>

#include <string>

TEST(MARCTransform, BuiltInLanguages) {
    MARCTransform table;
    EXPECT_EQ(table.RowCount(), 61);
    struct Case {
        const char* code;
        int16_t id;
        int32_t row;
        const char* name;
    } cases[] = {
        {"DFT", 48, 0, "Default"},
        {"GER", 52, 4, "German"},
        {"UND", 57, 9, "Undefined"},
        {"RUS", 60, 11, "Russian"},
        {"SCR", 80, 31, "Croatian"},
        {"LAV", 82, 32, "Latvian"},
        {"GRE", 65, 16, "Greek, Modern (1453- )"},
        {"KAZ", 112, 60, "Kasachstan"},
        {"GERMAN", 52, 4, "German"}, // the first three bytes count
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(table.GetLanguageId(c.code), c.id);
        EXPECT_EQ(table.GetIndex(c.code), c.row);
        EXPECT_EQ(std::string(table.RowAt(c.row).name), c.name);
    }
    EXPECT_EQ(table.RowCount(), 61); // nothing was added
}

TEST(MARCTransform, AddsLetterCodes) {
    MARCTransform table;
    const auto xyz = static_cast<int16_t>(0x8000 | 23 << 10 | 24 << 5 | 25);
    EXPECT_EQ(table.GetLanguageId("XYZ"), xyz);
    EXPECT_EQ(table.RowCount(), 62);
    EXPECT_EQ(table.GetIndex("XYZ"), 61);
    EXPECT_EQ(table.GetLanguageId("XYZ"), xyz);
    EXPECT_EQ(table.RowCount(), 62);
    EXPECT_EQ(std::string(table.RowAt(61).name), "XYZ");

    // Lower case is not found, and is added upper-cased as a row of its own.
    const int32_t ger = table.GetIndex("ger");
    EXPECT_EQ(ger, 62);
    EXPECT_EQ(std::string(table.RowAt(ger).code), "GER");
    EXPECT_EQ(table.RowAt(ger).id,
              static_cast<int16_t>(0x8000 | ('G' - 'A') << 10 | ('E' - 'A') << 5 | ('R' - 'A')));
    EXPECT_EQ(table.GetIndex("GER"), 4);

    for (const char* bad : {"G1R", "GE", "", static_cast<const char*>(nullptr)}) {
        SCOPED_TRACE(bad == nullptr ? "null" : bad);
        EXPECT_EQ(table.GetLanguageId(bad), 57);
        EXPECT_EQ(table.GetIndex(bad), -1);
    }
    EXPECT_EQ(table.RowCount(), 63);
    EXPECT_EQ(std::string(table.RowAt(63).code), ""); // outside the table
}

TEST(MARCTransform, GrowsInBlocks) {
    // Rows past 128 and 256 go into new blocks; every row keeps its place.
    MARCTransform table;
    for (char a = 'A'; a <= 'Z' && table.RowCount() < 300; ++a) {
        for (char b = 'A'; b <= 'Z'; ++b) {
            const char code[4] = {'Q', a, b, '\0'};
            int32_t block = 0;
            int32_t position = 0;
            ASSERT_FALSE(table.Find(code, block, position));
            ASSERT_TRUE(table.AddCode(code, block, position));
            EXPECT_EQ(block * MARCTransform::kBlockRows + position, table.RowCount() - 1);
        }
    }
    EXPECT_EQ(table.GetIndex("QAA"), 61);
    EXPECT_EQ(table.RowCount(), 61 + 10 * 26);
    EXPECT_EQ(table.GetIndex("QJZ"), 61 + 9 * 26 + 25);
    EXPECT_EQ(std::string(table.RowAt(61 + 9 * 26 + 25).code), "QJZ");
    EXPECT_EQ(table.GetLanguageId("GER"), 52);
}
