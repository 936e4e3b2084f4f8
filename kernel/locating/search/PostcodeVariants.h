#pragma once
// The variants under which a typed postcode is searched: the typed form, the forms cut back
// one character at a time and, for a postcode that starts with a digit, the forms with the
// missing leading zeros added (up to 12 characters), each with its own penalty for the
// postcode and the global postcode search. Penalties add up in the priority arithmetic of the
// search: -1 is infinite and makes every sum it enters -1. Lengths count characters.
// Values only; any thread.

#include <cstdint>
#include <vector>

#include "common/text/Utf8String.h"

struct CSearchSettings;

struct PostcodeVariant {
    Utf8String Text;
    int32_t PostcodePenalty = -1;
    int32_t GlobalPostcodePenalty = -1;
};

// Sum of penalties where -1 is infinite, held to the int32 range (it saturates, never wraps).
int32_t AddPenalty(int32_t a, int32_t b) noexcept;

// The typed form (when includeTyped) at the add-missing-0 bases, the cut forms and, when the
// text starts with a decimal digit, the zero-padded forms; in that order.
std::vector<PostcodeVariant> PostcodeVariants(const Utf8String& text,
                                              const CSearchSettings& settings, bool includeTyped);
// Appends the text without its last 1, 2 ... n-1 characters, the k-th at the cutting bases
// plus (k - 1) increments.
void CutVariants(const Utf8String& text, const CSearchSettings& settings,
                 std::vector<PostcodeVariant>& variants);
// Appends the text (cut at its first blank, which costs like cutting the rest) with one, two
// ... leading zeros until it has 12 characters.
void ZeroPaddedVariants(const Utf8String& text, const CSearchSettings& settings,
                        std::vector<PostcodeVariant>& variants);
