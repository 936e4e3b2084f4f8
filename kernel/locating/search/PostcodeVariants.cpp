/*
 * Turns one postcode into a list of spellings to search, each priced by how far it strays from the
 * typed text. PostcodeVariants runs the stages in order and every stage appends to the same
 * vector, so a variant's place shows which stage made it. The prices are running sums that go
 * through AddPenalty, which keeps infinity and the int32 limits intact at each addition.
 */
#include "kernel/locating/search/PostcodeVariants.h"

#include <limits>

#include "kernel/locating/search/SearchSettings.h"

namespace {

constexpr int32_t kPaddedLength = 12;
constexpr int32_t kInfinite = -1;

// base + count x increment in the penalty arithmetic.
int32_t Scaled(int32_t base, int32_t increment, int32_t count) {
    int32_t sum = base;
    for (int32_t i = 0; i < count; ++i) {
        sum = AddPenalty(sum, increment);
    }
    return sum;
}

} // namespace

int32_t AddPenalty(int32_t a, int32_t b) noexcept {
    // Must come before the sum: otherwise -1 + 5 would turn an infinite penalty into a finite 4.
    if (a == kInfinite || b == kInfinite) {
        return kInfinite;
    }
    // Held to the int32 range: large penalties add up to the largest, never wrap.
    const int64_t sum = static_cast<int64_t>(a) + b;
    if (sum > std::numeric_limits<int32_t>::max()) {
        return std::numeric_limits<int32_t>::max();
    }
    if (sum < std::numeric_limits<int32_t>::min()) {
        return std::numeric_limits<int32_t>::min();
    }
    return static_cast<int32_t>(sum);
}

std::vector<PostcodeVariant> PostcodeVariants(const Utf8String& text,
                                              const CSearchSettings& settings, bool includeTyped) {
    std::vector<PostcodeVariant> variants;
    if (includeTyped) {
        variants.push_back({text, settings.PenaltyPostcodeAddMissing0Base,
                            settings.PenaltyGlobalPostcodeAddMissing0Base});
    }
    CutVariants(text, settings, variants);
    Utf8String first = text;
    // The empty test comes first so that CharAt(0) has a character to read.
    if (!text.IsEmpty() && first.CharAt(0) >= '0' && first.CharAt(0) <= '9') {
        ZeroPaddedVariants(text, settings, variants);
    }
    return variants;
}

void CutVariants(const Utf8String& text, const CSearchSettings& settings,
                 std::vector<PostcodeVariant>& variants) {
    int32_t p = settings.PenaltyPostcodeCuttingBase;
    int32_t g = settings.PenaltyGlobalPostcodeCuttingBase;
    // "1234" gives "123", "12" and "1"; a text of one character or none adds nothing. The penalty
    // is raised after the push, so the first cut costs the base alone.
    for (int32_t length = text.Length() - 1; length >= 1; --length) {
        variants.push_back({text.Left(length), p, g});
        p = AddPenalty(p, settings.PenaltyPostcodeCuttingIncrement);
        g = AddPenalty(g, settings.PenaltyGlobalPostcodeCuttingIncrement);
    }
}

void ZeroPaddedVariants(const Utf8String& text, const CSearchSettings& settings,
                        std::vector<PostcodeVariant>& variants) {
    if (text.IsEmpty()) {
        return;
    }
    int32_t p = settings.PenaltyPostcodeAddMissing0Base;
    int32_t g = settings.PenaltyGlobalPostcodeAddMissing0Base;
    Utf8String padded = text;
    int32_t blank = -1;
    if (padded.Find(" ", false, 0, blank) && blank >= 0) {
        // For "1234 AB" the blank is at 4 and cuts is 7 - 4 - 1 = 2: losing the three characters "
        // AB" costs the base plus two increments, as the third cut in CutVariants does.
        const int32_t cuts = padded.Length() - blank - 1;
        p = AddPenalty(p, Scaled(settings.PenaltyPostcodeCuttingBase,
                                 settings.PenaltyPostcodeCuttingIncrement, cuts));
        g = AddPenalty(g, Scaled(settings.PenaltyGlobalPostcodeCuttingBase,
                                 settings.PenaltyGlobalPostcodeCuttingIncrement, cuts));
        padded = padded.Left(blank);
    }
    // "1234" gives eight variants, from "01234" up to twelve characters, the first without an
    // increment. A text that already has twelve or more adds nothing.
    while (padded.Length() < kPaddedLength) {
        padded = "0" + padded;
        variants.push_back({padded, p, g});
        p = AddPenalty(p, settings.PenaltyPostcodeAddMissing0Increment);
        g = AddPenalty(g, settings.PenaltyGlobalPostcodeAddMissing0Increment);
    }
}
