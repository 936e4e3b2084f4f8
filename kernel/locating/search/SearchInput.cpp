/*
 * Turns the caller's address texts into the fields, the word list and the house number candidates
 * that a search works on. TransferInput checks the mode, empties the old input through Reset and
 * takes one of two paths: TransferFields reads the named fields, TransferSingleField cuts one line
 * into words. Both fill Words, where a word carries a mask of the address parts it may stand for.
 * The order of appending fixes a word's index, and the records kept per word are sized only after
 * the last append.
 */
#include "kernel/locating/search/SearchInput.h"

#include "common/log/LogClient.h"
#include "kernel/locating/index/LocatingError.h"
#include "kernel/locating/index/LocatingStatistics.h"
#include "kernel/locating/index/Preprocessor.h"
#include "kernel/locating/search/AddressInputObject.h"

namespace {

constexpr const char* kChannel = "ZudoradaZev";
// Lower case, separators, trim; the name fields also split into words.
constexpr uint32_t kFieldSteps = ppsLOWERCASE | ppsSEPARATORS | ppsTRIM;
constexpr uint32_t kNameSteps = kFieldSteps | ppsSPLITWORDS;
constexpr uint16_t kDefaultLanguage = 48;
constexpr int32_t kThreePieces = 3;

Utf8String Read(AddressInputObject& input, const char* name, int32_t& code) {
    Utf8String value;
    code = input.GetString(name, value);
    value.Trim();
    return value;
}

void SetRegion(CRegionField& field, const Utf8String& text) {
    RegionPrimData record;
    record.Name = text;
    field.SetFromRegionRecord(record);
}

// The words of a preprocessed text with the given fields.
void AddWords(WordList& words, const Utf8String& text, AddressFieldSet fields) {
    WordList added;
    added.SplitInto(text, fields);
    words.AppendAll(added);
}

bool IsAsciiDigit(uint32_t c) {
    return c >= '0' && c <= '9';
}

} // namespace

// Gives one piece more than there are separators, so pieces[0] exists for an empty text too.
// "a;;b" cut at ";" gives "a", "" and "b"; the empty piece keeps the later ones in their place.
std::vector<Utf8String> SplitBySeparators(const Utf8String& text, const Utf8String& separators) {
    std::vector<Utf8String> pieces;
    int32_t start = 0;
    int32_t position = 0;
    while (text.FindOneOf(separators, start, position)) {
        pieces.push_back(text.Mid(start, position - start));
        start = position + 1;
    }
    // After a trailing separator start equals the length: "a;" leaves start at 2 and adds an empty
    // last piece.
    pieces.push_back(start < text.Length() ? text.Mid(start, -1) : Utf8String());
    return pieces;
}

void SearchInput::Reset(CPreprocessor& preprocessor, int32_t minimumScore) {
    RatingMemo.Clear();
    Preprocessor = &preprocessor;
    Lookup.clear();
    WordFrequencies.clear();
    DigitWords.clear();
    HouseNumberInputs.clear();
    Words.Clear();
    Country = CRegionField();
    State = CRegionField();
    HouseNumber = CHouseNumberField();
    City = CAddressCityField();
    // The postcode's maluses are the search settings', handed over before the input is read.
    CPostcodeField::Maluses maluses;
    // The assignment below puts a fresh field in place, which would lose the maluses, so they are
    // read out first and set again after it.
    Postcode.GetMaluses(maluses.missing0, maluses.space, maluses.numerical,
                        maluses.lengthDifference, maluses.repPostcode);
    Postcode = CPostcodeField();
    Postcode.SetMaluses(maluses.missing0, maluses.space, maluses.numerical,
                        maluses.lengthDifference, maluses.repPostcode);
    City2 = CAddressCity2Field();
    Town = CTownField();
    Street = CStreetField();
    // Comes last, because the assignments above replace the whole field objects and a score set
    // earlier would go with them.
    for (CAddressField* field : std::initializer_list<CAddressField*>{
             &Country, &State, &HouseNumber, &City, &Postcode, &City2, &Town, &Street}) {
        field->Configure(minimumScore);
    }
}

int32_t SearchInput::TransferInput(int32_t mode, AddressInputObject& input,
                                   CPreprocessor& preprocessor,
                                   const InputTransferOptions& options) {
    if (mode < inputmode::kFields || mode > inputmode::kSeparatedLine) {
        LogFormat(kChannel, loglevel::Error, "Address input mode %d is not supported", mode);
        return locerr::InputModeNotSupported;
    }
    const StatisticsTimer timer(lcTimeParameterTransfer);
    Reset(preprocessor, options.MinimumScore);
    int32_t result = 0;
    if (mode == inputmode::kSingleLine || mode == inputmode::kSeparatedLine) {
        result = TransferSingleField(input, mode, preprocessor, options.Separators);
    } else {
        // The template is parsed inside the input object, whose named fields are then read as in
        // field mode. If parsing fails, the fields and words stay as Reset left them.
        if (mode == inputmode::kTemplate) {
            const int32_t parsed = input.ParseAddressTemplate(options.AddressFormat);
            if (parsed != 0) {
                LogText(kChannel, loglevel::Error, "AddressField is not valid");
                return parsed;
            }
        }
        result = TransferFields(input, preprocessor);
    }
    // One frequency record per input word, counted later by the frequency tasks.
    WordFrequencies.assign(static_cast<size_t>(Words.Count()), WordFrequency());
    return result;
}

int32_t SearchInput::TransferFields(AddressInputObject& input, CPreprocessor& preprocessor) {
    int32_t cityCode = 0;
    int32_t city2Code = 0;
    const Utf8String city = Read(input, "City", cityCode);
    const Utf8String city2 = Read(input, "City2", city2Code);
    // Checked before anything is stored, so a failure here leaves the fields as Reset made them.
    // One failing code comes out unchanged, as x | 0 is x; two different ones mix, and then only
    // being non-zero counts.
    if (cityCode != 0 || city2Code != 0) {
        LogText(kChannel, loglevel::Error, "Error transfering input address");
        return cityCode | city2Code;
    }
    // A country that cannot be read is no error here, unlike the other fields, whose codes are
    // passed on to the caller.
    int32_t unused = 0;
    SetRegion(Country, Read(input, "Country", unused));
    Country.Preprocess(&preprocessor, kFieldSteps);
    AddWords(Words, Country.ProcessedText(), AddressFieldSet::C());

    int32_t result = 0;
    int32_t code = 0;
    SetRegion(State, Read(input, "State", code));
    result |= code;
    State.Preprocess(&preprocessor, kFieldSteps);
    AddWords(Words, State.ProcessedText(), AddressFieldSet::State());

    City.Set(city, Utf8String(), kDefaultLanguage);
    City.Preprocess(&preprocessor, kNameSteps);
    AddWords(Words, City.ProcessedText(), AddressFieldSet::T());
    City2.Set(city2, Utf8String(), kDefaultLanguage);
    City2.Preprocess(&preprocessor, kNameSteps);
    AddWords(Words, City2.ProcessedText(), AddressFieldSet::T());

    Postcode.SetText(&preprocessor, Read(input, "PostalCode", code));
    result |= code;
    Postcode.Preprocess(&preprocessor, kFieldSteps);
    AddWords(Words, Postcode.ProcessedText(), AddressFieldSet::P());

    // "Halle" and "Saale" give "Halle Saale"; without a second city the trailing space is trimmed
    // off. The town's words are not added to Words, where those of City and City2 already stand.
    Utf8String townText = city + " " + city2;
    townText.Trim();
    Town.Set(townText, Utf8String(), kDefaultLanguage);
    Town.Preprocess(&preprocessor, kNameSteps);
    // Needs the postcode already read and preprocessed, hence the place of the town after it.
    Town.SetPostcode(Postcode);

    Street.Set(Read(input, "Street", code), Utf8String(), kDefaultLanguage);
    result |= code;
    Street.Preprocess(&preprocessor, kNameSteps);
    WordList streetWords;
    streetWords.SplitInto(Street.ProcessedText(), AddressFieldSet::SH());
    if (Street.ProcessedText().IsEmpty()) {
        streetWords.Clear();
    }
    Words.AppendAll(streetWords);
    CollectHouseNumbers(streetWords);

    const Utf8String number = Read(input, "HouseNr", code);
    result |= code;
    // The field takes the number before preprocessing, while the words get a preprocessed copy.
    // This number is not added to HouseNumberInputs, which is filled from the street words.
    HouseNumber.SetFromText(number);
    Utf8String numberText = number;
    preprocessor.Preprocess(numberText);
    AddWords(Words, numberText, AddressFieldSet::H());

    preprocessor.PreprocessWordList(Words);
    if (result != 0) {
        LogText(kChannel, loglevel::Error, "Error transfering input address");
    }
    return result;
}

int32_t SearchInput::TransferSingleField(AddressInputObject& input, int32_t mode,
                                         CPreprocessor& preprocessor,
                                         const Utf8String& separators) {
    int32_t code = 0;
    Utf8String text = Read(input, "Address", code);
    if (text.IsEmpty()) {
        text = Read(input, "City", code);
    }
    // Only the case step here: the separator step would remove the separators of mode 3
    // before the line is cut; each piece gets the full word pass below.
    text.Trim();
    preprocessor.ToLower(text);
    Words.Clear();
    State = CRegionField();

    Utf8String country = Read(input, "Country", code);
    Utf8String state = Read(input, "State", code);
    preprocessor.Preprocess(country);
    preprocessor.Preprocess(state);
    if (!country.IsEmpty()) {
        // The whole text becomes one word, spaces included, while TransferFields splits the
        // country into words.
        Words.Append(
            WordRecord{country, WordRecord::kDefaultWeight, false, false, AddressFieldSet::C(), 1});
    }
    if (!state.IsEmpty()) {
        Words.Append(WordRecord{state, WordRecord::kDefaultWeight, false, false,
                                AddressFieldSet::State(), 1});
    }
    // The first (and last) town word may also be the country or the state while those
    // fields are empty.
    AddressFieldSet regionBits(0);
    // With a country but no state given, only the state bit is set: the first word may then be a
    // state but not a country.
    regionBits.SetCountry(country.IsEmpty());
    regionBits.SetState(state.IsEmpty());
    const auto wordPass = [&preprocessor](Utf8String piece) {
        preprocessor.Preprocess(piece);
        return piece;
    };
    // Index of the first word taken from the line: 2 when both country and state were given, as
    // their words come first.
    const int32_t before = Words.Count();
    if (mode == inputmode::kSeparatedLine) {
        const std::vector<Utf8String> pieces = SplitBySeparators(text, separators);
        AddWords(Words, wordPass(pieces[0]), AddressFieldSet::PTA());
        // A first piece without words adds nothing, and the index would then lie past the end.
        // With a single word both assignments below set the same one.
        if (Words.Count() > before) {
            const AddressFieldSet mask(
                static_cast<uint16_t>(AddressFieldSet::PTA().Bits() | regionBits.Bits()));
            Words[before].fields = mask;
            Words[Words.Count() - 1].fields = mask;
        }
        // "berlin;hauptstrasse;5" cut at ";" gives words for PTA, SA and H. With two pieces the
        // number may stand in the second, hence SHA. Pieces after the third are not read.
        if (pieces.size() >= kThreePieces) {
            AddWords(Words, wordPass(pieces[1]), AddressFieldSet::SA());
            AddWords(Words, wordPass(pieces[2]), AddressFieldSet::H());
        } else if (pieces.size() == 2) {
            AddWords(Words, wordPass(pieces[1]), AddressFieldSet::SHA());
        }
    } else {
        AddWords(Words, wordPass(text), AddressFieldSet::PTSHA());
        if (Words.Count() > before) {
            Words[before].fields = AddressFieldSet(
                static_cast<uint16_t>(AddressFieldSet::PTSHA().Bits() | regionBits.Bits()));
        }
    }
    WordStates.emplace_back(static_cast<size_t>(Words.Count()), WordState{});
    for (const char* name : {"City", "City2", "PostalCode", "Street", "HouseNr"}) {
        input.SetFlag(name);
    }
    CollectHouseNumbers(Words);
    return 0;
}

// Takes the leading digits of each word that may be a house number. "12" goes into both lists,
// "12a" only adds the number 12 to HouseNumberInputs, and "a12" adds nothing. The lists are
// appended to; Reset empties them.
void SearchInput::CollectHouseNumbers(const WordList& words) {
    for (int32_t w = 0; w < words.Count(); ++w) {
        if (!words[w].fields.HasHouseNumber()) {
            continue;
        }
        Utf8String text = words[w].text;
        const int32_t length = text.Length();
        int32_t digits = 0;
        while (digits < length && IsAsciiDigit(text.CharAt(digits))) {
            ++digits;
        }
        // The length check keeps out an empty word, for which digits and length are both 0.
        if (digits == length && length > 0) {
            DigitWords.push_back(text);
        }
        if (digits > 0) {
            CHouseNumberField number;
            number.SetFromText(text.Left(digits));
            HouseNumberInputs.push_back(number);
        }
    }
}
