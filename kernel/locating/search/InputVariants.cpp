/*
 * Turns one input into the alternative readings a search can try: town pairs, postcode candidates,
 * street and house number combinations, and search units for the country. The first three are
 * stored in the SearchInput with a penalty each, so that a changed reading can rank behind the
 * entered one; the units are returned to the caller. Fields are preprocessed here with the
 * settings and tools passed in, so both must be ready before a builder runs. The town and postcode
 * builders empty their own list before refilling it, while the street builder appends, and
 * DeleteInputVariants empties all three.
 */
#include "kernel/locating/search/InputVariants.h"

#include <set>
#include <string>
#include <utility>

#include "kernel/locating/index/AddressFields.h"
#include "kernel/locating/index/Preprocessor.h"
#include "kernel/locating/index/PrimData.h"
#include "kernel/locating/search/PostcodeVariants.h"
#include "kernel/locating/search/SearchInput.h"
#include "kernel/locating/search/SearchSettings.h"

namespace {

// Preparation steps of the variant fields.
constexpr uint32_t kTownFieldSteps = 96;
constexpr uint32_t kStreetFieldSteps = 98;
// Used for house numbers and for postcode candidates alike, so a change here affects both.
constexpr uint32_t kNumberFieldSteps = 35;

// Bounds the passes of the split loop, which makes up to two pairs per word.
constexpr int32_t kMaxSplitWords = 10;
// Result by which the preprocessor's split calls report that they found no house number; any other
// value counts as a split.
constexpr int32_t kNoHouseNumber = -4900;

// Bits of the SwapAndSplitMode setting, tested separately: 3 allows swapping, splitting and both
// together.
constexpr int32_t kSwapBit = 1;
constexpr int32_t kSplitBit = 2;

// Stored with each pair to tell how it arose. These are not the setting's bits, although both use
// the name SwapAndSplitMode.
enum PairKind : int32_t { kEntered = 0, kSwapped = 1, kSplit = 2, kSwappedSplit = 3 };

// A null CStr() becomes an empty string, since building a std::string from a null pointer is
// undefined.
std::string Bytes(const Utf8String& text) {
    return text.CStr() == nullptr ? std::string() : std::string(text.CStr());
}

Utf8String FromBytes(const std::string& text) {
    return Utf8String::FromUtf8(text.c_str());
}

// Strips blanks, tabs and line ends at both ends and leaves inner ones alone. Text made up only of
// such characters gives an empty result, so callers can test IsEmpty() afterwards.
Utf8String Trimmed(const Utf8String& text) {
    const std::string bytes = Bytes(text);
    const char* const blanks = " \t\r\n";
    const size_t first = bytes.find_first_not_of(blanks);
    if (first == std::string::npos) {
        return Utf8String();
    }
    const size_t last = bytes.find_last_not_of(blanks);
    return FromBytes(bytes.substr(first, last - first + 1));
}

// Keeps a text together with its language, so that swapping City and City2 moves both.
struct LanguageText {
    Utf8String Text;
    int16_t Language = 0;
};

// Builds the pairs of one input and makes each distinct pair once.
class PairBuilder {
public:
    PairBuilder(SearchInput& input, const CSearchSettings& settings, const VariantTools& tools)
        : m_input(input), m_settings(settings), m_tools(tools) {}

    // The first caller to bring a pair fixes its penalty and kind, and later equal pairs are
    // dropped. Callers therefore add the entered reading before the swapped and split ones. If
    // both texts are "york", the swapped pair equals the entered one and only the entry with
    // penalty 0 remains.
    void Add(const LanguageText& city, const LanguageText& city2, int32_t penalty, int32_t kind) {
        if (!m_made.emplace(Bytes(city.Text), Bytes(city2.Text)).second) {
            return;
        }
        auto pair = std::make_unique<TownInputVariant>();
        CityPrimData cityRecord;
        cityRecord.Name = city.Text;
        cityRecord.PhonName = city.Text;
        cityRecord.Language = city.Language;
        pair->Town.SetFromCityRecord(cityRecord);
        City2PrimData city2Record;
        city2Record.Name = city2.Text;
        city2Record.PhonName = city2.Text;
        city2Record.Language = city2.Language;
        pair->TownPart.SetFromCity2Record(city2Record);
        for (CAddressStringField* field : {&pair->Town, &pair->TownPart}) {
            field->Init(m_tools.Scorer, m_tools.Matcher, m_settings.WeightThreshold,
                        m_settings.MissingWordFactor);
            field->Preprocess(m_tools.Preprocessor, kTownFieldSteps);
        }
        pair->ExtraPenalty = penalty;
        pair->SwapAndSplitMode = kind;
        m_input.TownVariants.push_back(std::move(pair));
    }

private:
    SearchInput& m_input;
    const CSearchSettings& m_settings;
    const VariantTools& m_tools;
    // Compared as bytes and in order, so ("a", "b") and ("b", "a") are two different pairs; the
    // language plays no part.
    std::set<std::pair<std::string, std::string>> m_made;
};

// The words of a text: a word starts at a non-blank and ends before the next blank. Each is
// given as its start and end byte.
std::vector<std::pair<size_t, size_t>> WordSpans(const std::string& text, int32_t maximum) {
    // Only the space character separates words here, and runs of spaces yield no empty words. "bad
    // homburg " gives (0, 3) and (5, 12), the end being one past the last byte.
    std::vector<std::pair<size_t, size_t>> spans;
    size_t i = 0;
    while (i < text.size() && static_cast<int32_t>(spans.size()) < maximum) {
        if (text[i] == ' ') {
            ++i;
            continue;
        }
        const size_t end = text.find(' ', i);
        spans.emplace_back(i, end == std::string::npos ? text.size() : end);
        i = end == std::string::npos ? text.size() : end;
    }
    return spans;
}

void AddCombination(SearchInput& input, const Utf8String& street, const Utf8String& houseNumber,
                    int32_t kind, int32_t penalty) {
    CStreetField field;
    StreetPrimData record;
    record.Name = street;
    record.PhonName = street;
    field.SetFromStreetRecord(record);
    input.StreetFields.AddStreetField(field, houseNumber, kind, penalty);
}

void PrepareVariantFields(SearchInput& input, const CSearchSettings& settings,
                          const VariantTools& tools) {
    // Walks all the fields the input holds, including any that were there before the current
    // build.
    for (StreetInputField* field = input.StreetFields.First(); field != nullptr;
         field = input.StreetFields.Next()) {
        field->Street.Init(tools.Scorer, tools.Matcher, settings.WeightThreshold,
                           settings.MissingWordFactor);
        field->Street.Preprocess(tools.Preprocessor, kStreetFieldSteps);
        field->HouseNumber.Configure(settings.WeightThreshold);
        field->HouseNumber.Preprocess(tools.Preprocessor, kNumberFieldSteps);
    }
}

} // namespace

void BuildSwapAndSplitVariants(SearchInput& input, const CSearchSettings& settings,
                               const VariantTools& tools) {
    // Cleared before the town mode test, so town mode leaves no pairs from an earlier search.
    input.TownVariants.clear();
    if (settings.TownMode) {
        return;
    }
    LanguageText a{input.City.StandardWords().Join(), static_cast<int16_t>(input.City.Language())};
    LanguageText b{input.City2.StandardWords().Join(),
                   static_cast<int16_t>(input.City2.Language())};
    const int32_t mode = settings.SwapAndSplitMode;
    const int32_t swap = settings.PenaltySwapAndSplitSwap;
    const int32_t split = settings.PenaltySwapAndSplitSplit;
    PairBuilder builder(input, settings, tools);
    // With both fields filled the words are not redistributed; only the entered order and, if
    // allowed, the swapped one are made.
    if (!a.Text.IsEmpty() && !b.Text.IsEmpty()) {
        builder.Add(a, b, 0, kEntered);
        if ((mode & kSwapBit) != 0) {
            builder.Add(b, a, swap, kSwapped);
        }
        return;
    }
    const bool city2Empty = b.Text.IsEmpty();
    // One of the two texts is empty here, so this is the filled one with blanks around it, which
    // WordSpans skips. If both are empty, there are no spans and no pair is made.
    const std::string joined = Bytes(a.Text) + " " + Bytes(b.Text) + " ";
    const auto spans = WordSpans(joined, kMaxSplitWords);
    const auto n = static_cast<int32_t>(spans.size());
    for (int32_t j = 0; j < n; ++j) {
        // The first pass gives the entered reading, and each later one moves one more word to the
        // empty field. With three words, k runs 0, 1, 2 when City2 is empty and 3, 2, 1 when City
        // is empty. The full move to the other field is left out, being the swap of the first
        // pass.
        const int32_t k = city2Empty ? j : n - j; // the number of words that go to City2
        // Without the split bit the texts stay as entered, so every later pass repeats the first
        // pair and Add drops it.
        if ((mode & kSplitBit) != 0) {
            const int32_t cityWords = n - k;
            // The tests for zero words keep the span indexes in range. For "new york city" with k
            // = 1, City gets "new york" and City2 gets "city".
            a.Text = cityWords == 0
                         ? Utf8String()
                         : FromBytes(joined.substr(spans[0].first,
                                                   spans[cityWords - 1].second - spans[0].first));
            b.Text = k == 0
                         ? Utf8String()
                         : FromBytes(joined.substr(spans[cityWords].first,
                                                   spans[n - 1].second - spans[cityWords].first));
        }
        // True just for the pass that leaves all words in the field they were entered in; that
        // pair costs nothing, or only the swap penalty when swapped.
        const bool asEntered = (k == 0 && b.Text.IsEmpty()) || (k == n && a.Text.IsEmpty());
        builder.Add(a, b, asEntered ? 0 : split, asEntered ? kEntered : kSplit);
        if ((mode & kSwapBit) != 0) {
            builder.Add(b, a, asEntered ? swap : AddPenalty(swap, split),
                        asEntered ? kSwapped : kSwappedSplit);
        }
    }
}

void BuildPostcodeCandidates(SearchInput& input, const CSearchSettings& settings,
                             const VariantTools& tools, bool singleField) {
    Utf8String text;
    bool exact = false;
    if (singleField) {
        const WordRecord* postcode = nullptr;
        int32_t count = 0;
        for (int32_t i = 0; i < input.Words.Count(); ++i) {
            if (input.Words[i].fields.HasPostcode()) {
                postcode = postcode == nullptr ? &input.Words[i] : postcode;
                ++count;
            }
        }
        // Single-field input needs exactly one word marked as a postcode. With none or several,
        // the function returns before the clearing below, and the list stays as it was.
        if (count != 1) {
            return;
        }
        text = postcode->text;
        exact = true;
    } else {
        input.Postcode.GetUnprocessedText(text);
    }
    input.PostcodeAlternatives.clear();
    for (const PostcodeVariant& variant : PostcodeVariants(text, settings, exact)) {
        auto candidate = std::make_unique<PostcodeAlternative>();
        City2PrimData record;
        record.Postcode = variant.Text;
        candidate->Postcode.SetFromCity2Record(record);
        candidate->Postcode.Preprocess(tools.Preprocessor, kNumberFieldSteps);
        candidate->PostcodePenalty = variant.PostcodePenalty;
        candidate->GlobalPostcodePenalty = variant.GlobalPostcodePenalty;
        candidate->Postcode.Configure(settings.WeightThreshold);
        candidate->Postcode.SetScorer(tools.Matcher);
        candidate->Postcode.SetMaluses(settings.PostcodeMissing0Malus, settings.PostcodeSpaceMalus,
                                       settings.PostcodeNumericalMalus, 0,
                                       settings.PostcodeRepPostcodeMalus);
        input.PostcodeAlternatives.push_back(std::move(candidate));
    }
}

int32_t BuildStreetHouseNumberVariants(SearchInput& input, CSearchSettings& settings,
                                       const VariantTools& tools, const StreetVariantInput& text,
                                       bool singleField) {
    if (singleField) {
        return 0;
    }
    CPreprocessor& preprocessor = *tools.Preprocessor;
    // Trimmed and lowercased once and then kept, because the complete-input combination needs it
    // after the working copy has been cut by the range step.
    const Utf8String enteredStreet = [&] {
        Utf8String street = Trimmed(text.Street);
        preprocessor.ToLower(street);
        return street;
    }();
    Utf8String street = enteredStreet;
    Utf8String houseNumber = Trimmed(text.HouseNumber);

    // A house-number range changes the street the crossing is looked for in.
    bool range = false;
    Utf8String rangeStreet;
    Utf8String first;
    Utf8String second;
    bool twoNumbers = false;
    if (text.DetectRanges &&
        preprocessor.SplitHouseNumberRange(street, houseNumber, rangeStreet, first, second,
                                           twoNumbers) != kNoHouseNumber) {
        range = true;
        street = rangeStreet;
    }
    preprocessor.ProcessWords(houseNumber);
    houseNumber = Trimmed(houseNumber);

    Utf8String firstStreet;
    Utf8String secondStreet;
    // Reset first, because the split below is skipped when crossings are disabled. The result is
    // written to the caller's settings, not just used here, and needs a second street that is not
    // empty.
    settings.StreetHoldsIntersection = false;
    if (settings.IntersectionsEnable &&
        preprocessor.SplitIntersection(street, firstStreet, secondStreet) == 0) {
        settings.StreetHoldsIntersection = !secondStreet.IsEmpty();
    }

    // The complete input's penalty follows whether this street holds a crossing; the flag the
    // previous search left would tie one search's ranking to the input before it.
    AddCombination(input, enteredStreet, Trimmed(text.HouseNumber), combination::kAsEntered,
                   settings.StreetHoldsIntersection
                       ? settings.PenaltyStreetHNrCombinationUseCompleteInput
                       : 0);
    // Both ends of the range get their own combination on the street without the range. Unless the
    // preprocessor reported two numbers, both carry the plain house number search penalty.
    if (range) {
        AddCombination(input, street, first, combination::kRangeFirst,
                       twoNumbers ? settings.PenaltyHouseNumberRangeFirstNr
                                  : settings.PenaltyHouseNumberSearch);
        AddCombination(input, street, second, combination::kRangeSecond,
                       twoNumbers ? settings.PenaltyHouseNumberRangeSecondNr
                                  : settings.PenaltyHouseNumberSearch);
    }
    // A crossing of A and B with house number 5 adds A with 5 and B with 5 after the complete
    // input. Without a house number, one is also looked for inside the first street, at the sum of
    // both penalties.
    if (settings.StreetHoldsIntersection) {
        AddCombination(input, firstStreet, houseNumber, combination::kFirstStreet,
                       settings.PenaltyStreetHNrCombinationStreet1AddOn);
        if (text.SplitHouseNumber && houseNumber.IsEmpty()) {
            Utf8String words = firstStreet;
            preprocessor.ProcessWords(words);
            Utf8String part;
            Utf8String number;
            if (preprocessor.SplitHouseNumber(words, text.HouseNumberPosition, part, number) !=
                kNoHouseNumber) {
                AddCombination(input, part, number, combination::kFirstStreetHouseNumberSplit,
                               AddPenalty(settings.PenaltyStreetHNrCombinationStreet1AddOn,
                                          settings.PenaltyStreetHNrCombinationSplitHNr));
            }
        }
        AddCombination(input, secondStreet, houseNumber, combination::kSecondStreet,
                       settings.PenaltyStreetHNrCombinationStreet2AddOn);
    }
    // Tries the whole street, crossing or not, and only when no separate house number was entered,
    // so an entered number is never replaced by one found in the street text.
    if (text.SplitHouseNumber && houseNumber.IsEmpty()) {
        Utf8String words = street;
        preprocessor.ProcessWords(words);
        Utf8String part;
        Utf8String number;
        if (preprocessor.SplitHouseNumber(words, text.HouseNumberPosition, part, number) !=
            kNoHouseNumber) {
            AddCombination(input, part, number, combination::kHouseNumberSplit,
                           settings.PenaltyStreetHNrCombinationSplitHNr);
        }
    }
    // Has to come last, since it prepares only the fields already added.
    PrepareVariantFields(input, settings, tools);
    return 0;
}

// The result is never empty: either a country word has given a unit, or the one without a country
// is added at the end.
std::vector<SearchUnit> BuildSearchUnits(SearchInput& input, int32_t inputMode) {
    std::vector<SearchUnit> units;
    if (inputMode != inputmode::kSingleLine && inputMode != inputmode::kSeparatedLine) {
        units.push_back(SearchUnit{input.Country.ProcessedText(), WordList()});
        return units;
    }
    // Starts with the country mark removed from every word, so that each unit below can mark just
    // its own.
    WordList copy = input.Words;
    for (int32_t i = 0; i < copy.Count(); ++i) {
        copy[i].fields.SetCountry(false);
    }
    bool countryOnly = false;
    for (int32_t i = 0; i < input.Words.Count(); ++i) {
        const AddressFieldSet fields = input.Words[i].fields;
        if (!fields.Has(AddressFieldSet::bitCountry)) {
            continue;
        }
        const AddressFieldSet kept = copy[i].fields;
        copy[i].fields = AddressFieldSet::C();
        units.push_back(SearchUnit{input.Words[i].text, copy});
        // Restored so that the next unit does not still treat this word as the country. Two
        // candidate words thus give two units with one country word each.
        copy[i].fields = kept;
        // A word that can be nothing but a country settles that one was entered, and the unit
        // without a country is dropped. A word such as "georgia", marked for both country and
        // state, keeps that unit.
        if (!fields.Intersects(AddressFieldSet::PTSHA()) &&
            !fields.Has(AddressFieldSet::bitState)) {
            countryOnly = true;
        }
    }
    if (!countryOnly) {
        units.push_back(SearchUnit{Utf8String(), copy});
    }
    return units;
}

// Call this before building street combinations for a new search, or the old ones stay in the
// list. The town pairs and postcode candidates are owned by their lists, so pointers to them end
// here.
void DeleteInputVariants(SearchInput& input) {
    input.StreetFields.DeleteAll();
    input.PostcodeAlternatives.clear();
    input.TownVariants.clear();
}
