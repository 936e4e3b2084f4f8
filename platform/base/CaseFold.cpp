/*
 * Folds a single unit by range checks and fixed offsets, with the exceptions tested before the
 * ranges that contain them. The string form and the comparison apply that unit by unit, so folding
 * never changes a length.
 */
#include "platform/base/CaseFold.h"

namespace platform::base {

char16_t FoldCase(char16_t c) noexcept {
    constexpr char16_t kFinalSigma = 0x3C2;
    constexpr char16_t kCapitalSigma = 0x3A3;
    if (c < 0x80) {
        return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 0x20) : c;
    }
    // Must precede the Greek range, which includes it: subtracting 0x20 would give 0x3A2 instead
    // of sigma.
    if (c == kFinalSigma) {
        return kCapitalSigma;
    }
    if ((c >= 0xE0 && c <= 0xFE && c != 0xF7) || (c >= 0x3B1 && c <= 0x3C9) ||
        (c >= 0x430 && c <= 0x44F)) {
        return static_cast<char16_t>(c - 0x20);
    }
    if (c == 0xFF) {
        return 0x178;
    }
    if (c >= 0x450 && c <= 0x45F) {
        return static_cast<char16_t>(c - 0x50);
    }
    // Latin Extended-A: pairs of upper (even) and lower (odd) letters, apart from a few.
    if (c >= 0x100 && c <= 0x17F && c != 0x130 && c != 0x131 && c != 0x138 && c != 0x149 &&
        c != 0x17F) {
        // In these two stretches the capital is the odd unit: 0x13A folds to 0x139, while
        // elsewhere 0x101 folds to 0x100.
        const bool oddPairs = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
        if (oddPairs) {
            return (c % 2 == 0) ? static_cast<char16_t>(c - 1) : c;
        }
        return (c % 2 == 1) ? static_cast<char16_t>(c - 1) : c;
    }
    return c;
}

std::u16string FoldCase(std::u16string_view text) {
    std::u16string out(text);
    for (char16_t& c : out) {
        c = FoldCase(c);
    }
    return out;
}

bool EqualsNoCase(std::u16string_view a, std::u16string_view b) noexcept {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        if (FoldCase(a[i]) != FoldCase(b[i])) {
            return false;
        }
    }
    return true;
}

} // namespace platform::base
