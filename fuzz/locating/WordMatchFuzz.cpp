// Arbitrary text through the word splitter, the word comparisons and the rule tables: the
// input is split at its first zero byte into an input text and an entry text, the first byte
// choosing the threshold.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/FuzzSeeds.h"
#include "kernel/locating/index/PhonemeTable.h"
#include "kernel/locating/index/TransliterationTable.h"
#include "kernel/locating/index/WordMatcher.h"

namespace {

// Stands in for the product's language list by computing an id from the letters of the code, so
// that the built-in rules of each language get one. Two codes may share an id.
class AllLanguages : public LanguageResolver {
public:
    std::optional<int16_t> LanguageId(const Utf8String& code) const override {
        const std::string text = code.CStr();
        if (text == "UND") {
            return kUndefinedLanguage;
        }
        // "DE" gives (68 * 31 + 69) % 50 = 27; capital letters give 0 to 49.
        return static_cast<int16_t>((text[0] * 31 + text[1]) % 50);
    }
};

// Built at the first call and kept, so that later inputs pay only for the lookup.
const PhonemeKeyTable& Phonemes() {
    static const PhonemeKeyTable table(BuiltInPhonemeRules(), AllLanguages());
    return table;
}

const TransliterationTable& SpecialCharacters() {
    static const TransliterationTable table(BuiltInSpecialCharacters(), AllLanguages());
    return table;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) {
        return 0;
    }
    // 0 to 110, so thresholds above 100 are tried too: 0x6E gives 110, 0x6F gives 0 again.
    const int32_t threshold = data[0] % 111;
    const std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
    const size_t split = rest.find('\0');
    const std::string inputText = rest.substr(0, split);
    // Without a zero byte the entry must be empty: npos + 1 wraps to 0 and would pass the whole
    // text a second time.
    const std::string entryText =
        split == std::string::npos ? std::string() : rest.substr(split + 1);
    const Utf8String input = Utf8String::FromUtf8(inputText.c_str());
    const Utf8String entry = Utf8String::FromUtf8(entryText.c_str());

    WordList p;
    WordList q;
    p.Split(input);
    q.SplitInto(entry, AddressFieldSet(static_cast<uint16_t>(data[0])));
    // SplitAffix is given word 0, which an input without words does not have.
    if (p.Count() > 0) {
        p.SplitAffix(0, data[0] % 8, (data[0] & 1) != 0, static_cast<int8_t>(data[0]));
    }
    (void)p.Join();
    (void)p.DumpText(Utf8String("fuzz "), data[0] % 4);

    CombinedWordMatcher matcher;
    matcher.SetMergePostcodeWords((data[0] & 2) != 0);
    WordCompareResult r;
    // The counts are read again here because SplitAffix may have changed the words of p. The
    // shorter list ends the loop.
    for (int32_t i = 0; i < p.Count() && i < q.Count(); ++i) {
        matcher.Compare(p[i].text, q[i].text, (data[0] & 4) != 0, threshold, &r, false);
        IsCharPrefix(p[i].text, q[i].text);
    }
    matcher.CompareMultiWord(p, q, (data[0] & 4) != 0, threshold, &r, (data[0] & 8) != 0);
    std::vector<int32_t> states;
    matcher.CompareAndClassify(p, q, true, threshold, &r, states);
    AllWordsArePrefixes(p, q);

    // 50 to 59 lie above the ids computed for capital letters, so languages without rules are
    // asked for too.
    const int16_t language = static_cast<int16_t>(data[0] % 60);
    (void)Phonemes().MakeKey(input, language);
    (void)SpecialCharacters().Transliterate(input, language);
    return 0;
}

// The byte of the threshold and options, then the input text and the entry text.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // 0x50 leaves the option bits 1, 2, 4 and 8 off and 0x0F sets them all. The literals are cut
    // after some hex escapes because a following letter or digit such as "e" or "8" would be read
    // as part of the escape.
    fuzzseeds::Write({
        "\x50"
        "Hauptstr 12 Muenchen\0Hauptstra\xC3\x9F"
        "e 12 M\xC3\xBCnchen",
        "\x0F"
        "st peter ordin\0Sankt Peter-Ording",
        "\x6E"
        "80331 muc\0"
        "80331 M\xC3\xBCnchen Altstadt",
    });
    return 0;
}
