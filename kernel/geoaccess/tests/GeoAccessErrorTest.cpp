#include "kernel/geoaccess/GeoAccessError.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "common/text/WideString.h"

TEST(GeoAccessError, TextsOfCodesAndGaps) {
    struct Case {
        int32_t code;
        const char* text;
    } cases[] = {
        {0, "No error"},
        {1, "unknown code"},
        {100, "unknown code"},
        {-999, "unknown code"},
        {-1000, "Unknown error"},
        {-1003, "File not found"},
        {-1004, "unknown code"},
        {-1005, "Cannot modify (write protected or wrong version"},
        {-1021, "The requested element was not found"},
        {-1022, "unknown code"},
        {-1023, "the object is already open"},
        {-1039, "fseek() schlug fehl"},
        {-1043, "EOF condition, there is no current record"},
        {-1080, "The BlockID is invalid. The 0 is not valid . The ranges can either be possitive "
                "or negative but not 0. Number of count must be the size of \"iBlocks\" at "
                "initialization."},
        {-1101, "End of the tile is reached (doesn't necessarily mean an error)   "},
        {-1107, "The string was truncated."},
        {-1108, "unknown code"},
        {INT32_MIN, "unknown code"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(std::string(GeoAccessErrorText(c.code)), c.text);
    }
}

TEST(GeoAccessError, EveryCodeOfTheRangeHasItsOwnText) {
    std::set<std::string> texts;
    for (int32_t code = -1000; code >= -1107; --code) {
        SCOPED_TRACE(code);
        const std::string text = GeoAccessErrorText(code);
        if (code == -1004 || code == -1022) {
            EXPECT_EQ(text, "unknown code");
            continue;
        }
        EXPECT_NE(text, "unknown code");
        EXPECT_TRUE(texts.insert(text).second) << "text repeated: " << text;
    }
    EXPECT_EQ(texts.size(), 106u);
}

TEST(GeoAccessError, ReportMapsCodes) {
    EXPECT_EQ(ReportGeoAccessError(0), 0);
    EXPECT_EQ(ReportGeoAccessError(-1000), -4300);
    EXPECT_EQ(ReportGeoAccessError(-1017), -1017);
    EXPECT_EQ(ReportGeoAccessError(-1004), -1004);
}

TEST(GeoAccessError, LastErrorTextIsReplacedAndWidened) {
    SetGeoAccessErrorText("first");
    SetGeoAccessErrorText("caf\xE9");
    const WideString text = GetGeoAccessErrorText();
    EXPECT_EQ(text, WideString(u"caf\u00E9"));
    SetGeoAccessErrorText(nullptr);
    EXPECT_TRUE(GetGeoAccessErrorText().IsEmpty());
}
