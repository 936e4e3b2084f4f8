/*
 * Checks that the two owning holders, one for a BSTR and one for a VARIANT, keep a single owner
 * for each text as it passes through construction, moves, out-parameters and release. Raw values
 * from TextVariant go into a holder through Adopt or Out, and TextOf reads them back. After each
 * transfer the source must be null or VT_EMPTY, since a source that kept its pointer would free
 * the text a second time.
 */
#include "platform/com/OwnedBstr.h"
#include "platform/com/OwnedVariant.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

// The leak checker of the test build sees a text that no owner frees, and the address checker
// one that two owners free.

namespace {

// The caller owns the text in the result: a plain VARIANT has no destructor, so it must reach
// Adopt, a holder's own slot or VariantClear.
VARIANT TextVariant(std::u16string_view text) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BSTR;
    v.bstrVal = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    return v;
}

// Another type gives a marker text, so a wrong type fails the comparison instead of reading the
// wrong union member.
std::u16string TextOf(const OwnedVariant& value) {
    return value.Get().vt == VT_BSTR ? com::BstrText(value.Get().bstrVal) : u"<not a text>";
}

TEST(OwnedVariant, MovesHandTheValueOverAndLeaveTheSourceEmpty) {
    OwnedVariant first = OwnedVariant::Adopt(TextVariant(u"first"));
    OwnedVariant moved(std::move(first));
    EXPECT_EQ(first.Get().vt, VT_EMPTY); // NOLINT(bugprone-use-after-move): the state is defined
    EXPECT_EQ(TextOf(moved), u"first");

    OwnedVariant target = OwnedVariant::Adopt(TextVariant(u"old"));
    target = std::move(moved); // the old text is freed
    EXPECT_EQ(TextOf(target), u"first");
    EXPECT_EQ(moved.Get().vt, VT_EMPTY); // NOLINT(bugprone-use-after-move)
    // The alias names the same object, which avoids the compiler warning for a plainly written
    // self-move.
    auto& self = target;
    target = std::move(self);
    EXPECT_EQ(TextOf(target), u"first") << "a move onto itself keeps the value";
}

TEST(OwnedVariant, OutClearsForTheCalleeAndReleaseHandsTheValueOn) {
    OwnedVariant value = OwnedVariant::Adopt(TextVariant(u"old"));
    // A callee overwrites an out-parameter without freeing it, so the old text has to go first.
    // The pointer leads into the holder, which therefore owns what is stored through it.
    VARIANT* out = value.Out();
    EXPECT_EQ(out->vt, VT_EMPTY);
    *out = TextVariant(u"filled");
    EXPECT_EQ(TextOf(value), u"filled");

    const OwnedVariant copy(value);
    EXPECT_NE(copy.Get().bstrVal, value.Get().bstrVal) << "a copy holds a text of its own";
    EXPECT_EQ(TextOf(copy), u"filled");

    VARIANT handed = value.Release();
    EXPECT_EQ(value.Get().vt, VT_EMPTY);
    EXPECT_EQ(com::BstrText(handed.bstrVal), u"filled");
    VariantClear(&handed);
}

TEST(OwnedBstr, OwnsOneTextThroughMovesOutAndRelease) {
    OwnedBstr text(u"abc");
    EXPECT_EQ(text.View(), u"abc");
    OwnedBstr moved(std::move(text));
    EXPECT_EQ(text.Get(), nullptr); // NOLINT(bugprone-use-after-move)
    OwnedBstr target(u"old");
    target = std::move(moved);
    EXPECT_EQ(target.Text(), u"abc");

    BSTR* out = target.Out();
    EXPECT_EQ(*out, nullptr);
    *out = SysAllocString(u"filled");
    EXPECT_EQ(target.Text(), u"filled");

    OwnedBstr adopted = OwnedBstr::Adopt(target.Release());
    EXPECT_EQ(target.Get(), nullptr);
    EXPECT_EQ(adopted.Text(), u"filled");
}

// An [in, out] parameter: the callee sees the holder's text and may replace it; the holder
// frees whichever text is there at its end.
HRESULT ReplaceWhenAsked(BSTR* text) {
    if (com::BstrView(*text) == u"replace") {
        SysFreeString(*text);
        *text = SysAllocString(u"replaced");
    }
    return S_OK;
}

TEST(OwnedBstr, InOutHandsTheTextInAndOwnsWhatTheCalleeLeaves) {
    OwnedBstr kept(u"keep");
    // Keeps the address, not the characters, so that an equal copy would not pass for the same
    // text.
    const BSTR before = kept.Get();
    ASSERT_EQ(ReplaceWhenAsked(kept.InOut()), S_OK);
    EXPECT_EQ(kept.Get(), before) << "a text the callee leaves stays the same text";
    EXPECT_EQ(kept.Text(), u"keep");

    OwnedBstr replaced(u"replace");
    ASSERT_EQ(ReplaceWhenAsked(replaced.InOut()), S_OK);
    EXPECT_EQ(replaced.Text(), u"replaced");

    OwnedBstr empty;
    BSTR* slot = empty.InOut();
    EXPECT_EQ(*slot, nullptr);
    *slot = SysAllocString(u"filled");
    EXPECT_EQ(empty.Text(), u"filled");
}

TEST(BstrText, ReadsNullAsEmptyAndKeepsEmbeddedZeros) {
    EXPECT_EQ(com::BstrText(nullptr), u"");
    EXPECT_TRUE(com::BstrView(nullptr).empty());
    // The explicit length 3 is needed: without it the string would end at the zero and hold only
    // "a".
    const std::u16string withZero(u"a\0b", 3);
    const OwnedBstr text(withZero);
    EXPECT_EQ(com::BstrText(text.Get()), withZero);
    EXPECT_EQ(com::BstrView(text.Get()).size(), 3U);
}

} // namespace
