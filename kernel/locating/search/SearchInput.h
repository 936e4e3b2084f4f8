#pragma once
// What a search knows of the caller's address: one address field per part of an address, the
// list of input words, each carrying the address fields it may stand for, and what the input
// analysis derives from them (town input variants, postcode alternatives, street readings).
// TransferInput fills it from the address input object in one of four address input modes:
// 0 separate fields, 1 one line split along the address template into fields, 2 one line of
// words, 3 one line cut into town, street and house number pieces at the separators.
//
// The preprocessor is borrowed for the call; one search, one thread.

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "common/text/Utf8String.h"
#include "kernel/locating/index/AddressFields.h"
#include "kernel/locating/index/WordList.h"
#include "kernel/locating/search/PreprocessingMemo.h"
#include "kernel/locating/search/StreetFieldMap.h"
#include "kernel/locating/search/WordFrequency.h"

class AddressInputObject;
class CPreprocessor;

// One reading of the town input: town part and town-part part.
struct TownInputVariant {
    CAddressStringField Town;
    CAddressStringField TownPart;
    int32_t ExtraPenalty = -1;
    int32_t SwapAndSplitMode = 0;
};

// One postcode variant as a postcode field with its two penalties.
struct PostcodeAlternative {
    CPostcodeField Postcode;
    int32_t PostcodePenalty = -1;
    int32_t GlobalPostcodePenalty = -1;
};

// The analysis state of one word.
struct WordState {
    int32_t State = 2;
    int32_t Value = 0;
    const void* Link = nullptr;
};

// The address input modes.
namespace inputmode {
inline constexpr int32_t kFields = 0;
inline constexpr int32_t kTemplate = 1;
inline constexpr int32_t kSingleLine = 2;
inline constexpr int32_t kSeparatedLine = 3;
} // namespace inputmode

// What TransferInput hands to the fields besides the texts.
struct InputTransferOptions {
    int32_t MinimumScore = 0;
    Utf8String Separators;    // "SingleFieldSeparators"
    Utf8String AddressFormat; // the address template of mode 1
};

class SearchInput {
public:
    SearchInput() = default;
    virtual ~SearchInput() = default;
    SearchInput(const SearchInput&) = delete;
    SearchInput& operator=(const SearchInput&) = delete;

    // Fills the input in the given mode: 0, -4021 (logged) for a mode outside 0 to 3, the
    // template's code in mode 1 when the input does not fit it (logged), or the
    // or-combination of the codes of failed field reads (logged).
    int32_t TransferInput(int32_t mode, AddressInputObject& input, CPreprocessor& preprocessor,
                          const InputTransferOptions& options);
    // Modes 2 and 3: the one line into words; 0.
    int32_t TransferSingleField(AddressInputObject& input, int32_t mode,
                                CPreprocessor& preprocessor, const Utf8String& separators);
    // For each word with the house number bit: a word of digits only becomes a digit word, and
    // its leading digits (if any) a house number input.
    void CollectHouseNumbers(const WordList& words);

    CRegionField Country;
    CAddressCityField City;
    CAddressCity2Field City2;
    CStreetField Street;
    CHouseNumberField HouseNumber;
    CPostcodeField Postcode;
    std::vector<std::unique_ptr<TownInputVariant>> TownVariants;
    std::vector<std::unique_ptr<PostcodeAlternative>> PostcodeAlternatives;
    CRegionField State;
    StreetFieldMap StreetFields;
    CTownField Town;
    WordList Words;
    std::vector<CHouseNumberField> HouseNumberInputs;
    std::vector<Utf8String> DigitWords;
    std::vector<std::vector<WordState>> WordStates;
    std::map<Utf8String, int32_t> Lookup;
    // One record per input word; the multi-word frequency tasks of the single-field input modes
    // add their counts to it, and the town-level searches read them as precomputed word data.
    std::vector<WordFrequency> WordFrequencies;
    // What the rating of the candidates made of the input's texts and of the candidates' names,
    // kept while the input is: TransferInput empties it.
    PreprocessingMemo RatingMemo;
    // The preprocessor the input was prepared with (borrowed; set by TransferInput).
    CPreprocessor* Preprocessor = nullptr;

private:
    void Reset(CPreprocessor& preprocessor, int32_t minimumScore);
    int32_t TransferFields(AddressInputObject& input, CPreprocessor& preprocessor);
};

// The text cut at every character of the separator set; empty pieces stay, the last piece is
// the text after the last separator.
std::vector<Utf8String> SplitBySeparators(const Utf8String& text, const Utf8String& separators);
