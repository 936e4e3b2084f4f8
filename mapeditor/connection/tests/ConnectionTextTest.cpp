#include "mapeditor/connection/ConnectionText.h"

#include <gtest/gtest.h>

TEST(ConnectionText, UpperCaseAndTrim) {
    EXPECT_EQ(UpperCased(u"forceReadOnly=true"), u"FORCEREADONLY=TRUE");
    EXPECT_EQ(TrimmedBlanks(u"  a b  "), u"a b");
    EXPECT_EQ(TrimmedBlanks(u"   "), u"");
}

TEST(ConnectionText, TheLayerStringTakesTheConnectionStringThatOpened) {
    const struct {
        const char16_t* layer;
        const char16_t* opened;
        const char16_t* aligned;
    } cases[] = {
        // An alternative opened: its string goes in front of the layer keys.
        {u"SQL:Provider=A;Data Source=one;LayerName=Shops", u"Provider=A;Data Source=two;",
         u"Provider=A;Data Source=two;LayerName=Shops"},
        // The image path before the layer name is not part of the compared connection string.
        {u"Provider=A;ImagePath=/img;LAYERNAME=Shops", u"Provider=A",
         u"Provider=A;ImagePath=/img;LAYERNAME=Shops"},
        {u"Provider=A;layername=Shops;Layers=x", u"Provider=A",
         u"Provider=A;layername=Shops;Layers=x"},
        // Without a layer name the whole string is the opened one.
        {u"Provider=A;Data Source=one", u"Provider=B;", u"Provider=B;"},
        {u"", u"", u""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AlignedLayerString(c.layer, c.opened), c.aligned);
    }
}

TEST(ConnectionText, TheQueryTimeLimitIsTheLayersKeyOrTheDefault) {
    const struct {
        const char16_t* text;
        int32_t seconds;
    } cases[] = {
        {u"Provider=A;Data Source=x", kDefaultQueryTimeout},
        {u"Provider=A;QueryTimeout=120;Data Source=x", 120},
        {u"QUERYTIMEOUT= 5 ", 5},
        {u"Provider=A; QUERYTIMEOUT=0", 0}, // no limit
        // Not a whole number of seconds, or part of another key: the default.
        {u"Provider=A;QUERYTIMEOUT=-1", kDefaultQueryTimeout},
        {u"Provider=A;QUERYTIMEOUT=1.5", kDefaultQueryTimeout},
        {u"Provider=A;QUERYTIMEOUT=", kDefaultQueryTimeout},
        {u"Provider=A;QUERYTIMEOUT=9999999999", kDefaultQueryTimeout},
        {u"Provider=A;MYQUERYTIMEOUT=5", kDefaultQueryTimeout},
        {u"Provider=A;Password=x QUERYTIMEOUT=5", kDefaultQueryTimeout},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(&c - cases);
        EXPECT_EQ(QueryTimeoutOf(c.text), c.seconds);
    }
}
