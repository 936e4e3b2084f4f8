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
