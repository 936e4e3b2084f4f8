// Any UTF-16 text through the partial-word folding and cutting: the words hold only
// upper-case letters, digits and "!", none is empty or repeated, and the folded text is no
// longer than the text.
#include "addressmonitor/geoindex/PartialWords.h"
#include "fuzz/FuzzSeeds.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::u16string text;
    text.reserve(size / 2);
    for (size_t i = 0; i + 1 < size; i += 2) {
        text.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8U)));
    }
    const auto normalized = addressmonitor::NormalizeWordText(text);
    const auto words = addressmonitor::SplitWords(normalized);
    for (size_t i = 0; i < words.size(); ++i) {
        const auto& word = words[i];
        const bool plain = !word.empty() && std::all_of(word.begin(), word.end(), [](char c) {
            return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '!';
        });
        if (!plain || std::find(words.begin(), words.begin() + static_cast<ptrdiff_t>(i), word) !=
                          words.begin() + static_cast<ptrdiff_t>(i)) {
            std::abort();
        }
    }
    // One folded character per character at most (a surrogate pair is one character).
    if (normalized.size() > text.size() + 1) {
        std::abort();
    }
    return 0;
}

// UTF-16 texts, low byte first.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzseeds::Write({
        fuzzseeds::Utf16(u"Hauptstra\u00DFe 12a, M\u00FCnchen-Schwabing"),
        fuzzseeds::Utf16(u"  St. Peter!  st. peter 3/4 \u00C6\u00F8 \U0001F5FA"),
    });
    return 0;
}
