// Description texts through the partial-word folding and splitting: the folded text has one
// character per Windows-1252 byte and only upper-case letters, digits, "!" and blanks, and
// every word is a non-empty run of them without blanks, each word once.
#include "addressmonitor/geoindex/PartialWords.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>

namespace {

bool IsFolded(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '!' || c == ' ';
}

void Require(bool condition) {
    if (!condition) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::u16string text;
    text.reserve(size / 2);
    for (size_t i = 0; i + 1 < size; i += 2) {
        text.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8U)));
    }
    const auto folded = addressmonitor::NormalizeWordText(text);
    Require(std::all_of(folded.begin(), folded.end(), IsFolded));
    const auto words = addressmonitor::SplitWords(folded);
    std::set<std::string> seen;
    for (const auto& word : words) {
        Require(!word.empty() && word.find(' ') == std::string::npos);
        Require(seen.insert(word).second);
    }
    Require(addressmonitor::PartialWordsOf(text) == words);
    // The splitter also takes any byte string without failing.
    (void)addressmonitor::SplitWords(std::string(reinterpret_cast<const char*>(data), size));
    return 0;
}
