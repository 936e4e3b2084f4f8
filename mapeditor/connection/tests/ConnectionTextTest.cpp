#include "mapeditor/connection/ConnectionText.h"

#include <gtest/gtest.h>

TEST(ConnectionText, UpperCaseAndTrim) {
    EXPECT_EQ(UpperCased(u"forceReadOnly=true"), u"FORCEREADONLY=TRUE");
    EXPECT_EQ(TrimmedBlanks(u"  a b  "), u"a b");
    EXPECT_EQ(TrimmedBlanks(u"   "), u"");
}
