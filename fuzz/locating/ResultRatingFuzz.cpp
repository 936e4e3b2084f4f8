// Arbitrary address texts through the rating of a candidate result: the input is cut at its
// zero bytes into the typed city, street, postcode and state and the result's matched city,
// street, postcode and state; the first byte chooses the found-by values, the input mode and
// the minimum score. The comparisons, the word classification and the score arithmetic must
// take any text.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/FuzzSeeds.h"
#include "kernel/locating/index/Preprocessor.h"
#include "kernel/locating/search/AddressInputObject.h"
#include "kernel/locating/search/RateResultTask.h"
#include "kernel/locating/search/ResultComparisons.h"
#include "kernel/locating/search/SearchInput.h"
#include "kernel/locating/search/SearchSettings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) {
        return 0;
    }
    const uint8_t choice = data[0];
    std::vector<std::string> parts(1);
    for (size_t i = 1; i < size; ++i) {
        if (data[i] == 0) {
            parts.emplace_back();
        } else {
            parts.back() += static_cast<char>(data[i]);
        }
    }
    parts.resize(8);
    const auto text = [&](size_t i) { return Utf8String::FromUtf8(parts[i].c_str()); };

    CPreprocessor preprocessor;
    AddressInputObject object;
    object.SetString("City", text(0));
    object.SetString("Street", text(1));
    object.SetString("PostalCode", text(2));
    object.SetString("State", text(3));
    SearchInput input;
    input.TransferInput(inputmode::kFields, object, preprocessor, {});
    input.Words.SplitInto(text(0) + " " + text(1), AddressFieldSet(28));

    auto address = std::make_unique<ResultAddress>();
    address->MatchedNames[niCity] = address->Names[niCity] = text(4);
    address->MatchedNames[niStreet] = address->Names[niStreet] = text(5);
    address->Names[niPostalCode] = text(6);
    address->Names[niState] = text(7);
    address->ParentCityName = text(4);
    address->FoundByCity = 1 << (choice & 7);
    address->FoundByStreet = 1 << ((choice >> 3) & 3);
    address->DetailLevel = dlStreet;

    bool same = false;
    bool all = false;
    CompareCityWithField(&preprocessor, *address, input.City, same, all, choice % 101);
    WordList words;
    BuildResultWordList(*address, preprocessor, words);

    CSearchSettings settings;
    settings.FieldWeights[0] = 30;
    settings.FieldWeights[2] = 20;
    settings.FieldWeights[3] = 50;
    settings.MinFieldScore = choice % 101;
    settings.MinPostcodeScore = choice % 101;
    settings.PenaltyMaxDynamic = 50;
    settings.RegionCheckState = (choice & 0x40) != 0;
    settings.SingleFieldInput = (choice & 0x80) != 0;
    IndexHit street;
    street.Match.FoundBy = address->FoundByStreet;
    RateResultTask task(false);
    task.SetSettings(&settings);
    task.SetAddress(std::move(address));
    task.AttachInput(&input);
    task.Words() = input.Words;
    task.Result().Street = &street;
    task.Execute();
    return 0;
}

// The choice byte, then the typed city, street, postcode and state and the result's, cut at
// zero bytes.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzseeds::Write({
        "\x00"
        "M\xC3\xBCnchen\0Leopoldstr. 12\0"
        "80801\0"
        "BY\0M\xC3\xBCnchen\0Leopoldstra\xC3\x9F"
        "e\0"
        "80801\0"
        "Bayern",
        "\x2B"
        "Frankfurt am Main\0Zeil\0\0\0"
        "Frankfurt (Oder)\0Zeil 1\0"
        "15230\0",
        "\x5F"
        "St. Peter\0Hauptstr\0"
        "5020\0\0Sankt Peter\0Hauptstrasse\0"
        "5020\0Salzburg",
    });
    return 0;
}
