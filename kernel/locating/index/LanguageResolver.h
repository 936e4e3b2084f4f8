#pragma once
// Turns the three-letter language codes of the address search's rule tables into the numeric
// language ids of the opened map data set. The map's language table serves it; a code the data
// set does not know has no id, and the tables then give its rows the undefined language.

#include <cstdint>
#include <optional>

#include "common/text/Utf8String.h"
#include "kernel/geoaccess/MARCTransform.h"

inline constexpr int16_t kUndefinedLanguage = MARCTransform::kUndefinedId; // "UND"

class LanguageResolver {
public:
    virtual ~LanguageResolver() = default;
    // The id of the code, or nothing when the data set does not know it. Must not throw.
    virtual std::optional<int16_t> LanguageId(const Utf8String& code) const = 0;
};

// The id of a table row's code: the resolver's, or the undefined language after logging
// "Language <code> not supported" (channel "ZudoradaZev", level 30).
int16_t ResolveRowLanguage(const LanguageResolver& languages, const Utf8String& code);
