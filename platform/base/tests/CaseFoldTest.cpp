/*
 * Checks case folding of single UTF-16 units against a table, then the comparison of names and the
 * folding of a whole text. Folding goes to upper case, one unit to one unit, so a text keeps its
 * length.
 */
#include "platform/base/CaseFold.h"

#include <gtest/gtest.h>

namespace {

using platform::base::EqualsNoCase;
using platform::base::FoldCase;

// The trailing underscore keeps the row type apart from the function FoldCase, which the
// using-declaration brings into this scope.
struct FoldCase_ {
    char16_t unit;
    char16_t folded;
    const char* what;
};

TEST(CaseFold, OneUnitFoldsByTheTable) {
    const FoldCase_ cases[] = {
        {u'a', u'A', "ASCII lower"},
        {u'Z', u'Z', "ASCII upper"},
        {u'1', u'1', "digit"},
        {0xE4, 0xC4, "a with diaeresis"},
        {0xF7, 0xF7, "division sign is no letter"},
        {0xDF, 0xDF, "sharp s has no one-unit upper case"},
        {0xFF, 0x178, "y with diaeresis"},
        {0x101, 0x100, "a with macron"},
        {0x13A, 0x139, "l with acute (odd pairs)"},
        {0x17E, 0x17D, "z with caron (odd pairs)"},
        {0x131, 0x131, "dotless i folds only to itself"},
        {0x130, 0x130, "capital I with dot folds only to itself"},
        {0x138, 0x138, "kra"},
        {0x17F, 0x17F, "long s"},
        {0x3B1, 0x391, "alpha"},
        {0x3C3, 0x3A3, "sigma"},
        {0x3C2, 0x3A3, "final sigma folds with sigma"},
        {0x3A3, 0x3A3, "capital sigma"},
        {0x430, 0x410, "Cyrillic a"},
        {0x451, 0x401, "Cyrillic io"},
        {0x4E00, 0x4E00, "ideograph"},
        {0xD800, 0xD800, "surrogate"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(FoldCase(c.unit), c.folded);
    }
}

TEST(CaseFold, NamesCompareByTheFold) {
    // The capital sigma (03A3) meets a final sigma (03C2) here and a small one (03C3) meets it
    // below; all three fold to 03A3.
    EXPECT_TRUE(EqualsNoCase(u"\u039F\u0394\u039F\u03A3", u"\u03BF\u03B4\u03BF\u03C2"));
    EXPECT_TRUE(EqualsNoCase(u"\u03BF\u03B4\u03BF\u03C3", u"\u03BF\u03B4\u03BF\u03C2"));
    EXPECT_FALSE(EqualsNoCase(u"\u0131", u"I"));
    EXPECT_FALSE(EqualsNoCase(u"\u0131", u"i"));
    EXPECT_FALSE(EqualsNoCase(u"\u0130", u"i"));
    EXPECT_FALSE(EqualsNoCase(u"ab", u"abc"));
    EXPECT_EQ(FoldCase(std::u16string_view(u"Stra\u00DFe")), u"STRA\u00DFE");
}

} // namespace
