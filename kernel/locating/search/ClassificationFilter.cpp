/*
 * Spreads the typed text over eight field slots for each result, has every field's classifier
 * judge its slot, and merges the verdicts with the number of unplaced words into one class for the
 * whole address. Reset has to run before the first Collect, because the country, state, town and
 * postcode slots it fills are reused for each entry when the input came in separate fields.
 * Collect also counts the exact entries, and Judge relies on that count being final, so it belongs
 * after the last Collect.
 */
#include "kernel/locating/search/ClassificationFilter.h"

#include <vector>

#include "kernel/locating/index/LocatingStatistics.h"
#include "kernel/locating/index/Preprocessor.h"
#include "kernel/locating/index/ResultAddress.h"
#include "kernel/locating/search/KeySetResultFilter.h"
#include "kernel/locating/search/ResultComparisons.h"
#include "kernel/locating/search/SearchInput.h"
#include "kernel/locating/search/SearchSettings.h"

namespace {

// Slot numbers of m_texts, in the order FieldTexts promises to its callers. The enum is unscoped
// over size_t so that its values index the array without a cast.
enum Text : size_t { tCountry, tState, tTown, tCity2, tPostcode, tStreet, tHouseNr, tAdditional };

Utf8String Trimmed(Utf8String text) {
    text.Trim();
    return text;
}

Utf8String TextOf(const CAddressField& field) {
    Utf8String text;
    field.GetUnprocessedText(text);
    return Trimmed(text);
}

// The field text an entry word of these fields feeds: the first of country, state, postcode,
// town, street, house number and additional text.
size_t TextOfFields(AddressFieldSet fields) {
    // The order of the rows decides for a word with several fields: one that carries both the town
    // and the street bit goes to the town slot, because the T row comes before the S row. City2
    // has no row, so words are never assigned to that slot.
    const std::pair<AddressFieldSet, Text> order[] = {
        {AddressFieldSet::C(), tCountry},   {AddressFieldSet::State(), tState},
        {AddressFieldSet::P(), tPostcode},  {AddressFieldSet::T(), tTown},
        {AddressFieldSet::S(), tStreet},    {AddressFieldSet::H(), tHouseNr},
        {AddressFieldSet::A(), tAdditional}};
    for (const auto& [field, text] : order) {
        if (fields.Intersects(field)) {
            return text;
        }
    }
    return tAdditional;
}

constexpr uint32_t kWordSteps = 63;
constexpr int32_t kStreetKind = 32;
constexpr int32_t kTownKind = 128;

} // namespace

ClassificationFilter::ClassificationFilter(CPreprocessor* preprocessor)
    : m_pPreprocessor(preprocessor), m_postcode(preprocessor), m_town(preprocessor),
      m_street(preprocessor), m_houseNumber(preprocessor), m_additional(preprocessor) {}

// Reads only the texts that are the same for every entry. Street and house number depend on the
// entry's combination mode and are read in TextsFromInputFields. Without an input all slots stay
// empty, and without settings the additional text comparer keeps its earlier limits.
int32_t ClassificationFilter::Reset() {
    m_texts = {};
    if (m_input != nullptr) {
        m_texts[tCountry] = TextOf(m_input->Country);
        m_texts[tState] = TextOf(m_input->State);
        m_texts[tTown] = TextOf(m_input->City);
        m_texts[tCity2] = TextOf(m_input->City2);
        m_texts[tPostcode] = TextOf(m_input->Postcode);
    }
    m_unmatched = Utf8String();
    m_town.Comparer().ClearCache();
    m_nUnmatched = 0;
    m_nExact = 0;
    if (m_settings != nullptr) {
        m_additional.Comparer().SetMinScore(m_settings->MinFieldScore);
        m_additional.Comparer().SetMissingWordFactor(m_settings->MissingWordFactor);
    }
    return 0;
}

// Cuts the typed words into preprocessed pieces, matches all pieces against the entry's words in
// one go, and then files each typed word whole under the field of the entry word that its first
// piece matched. starts and counts have one element per typed word: if three words give 1, 2 and 1
// pieces, starts is 0, 1, 3 and the second word is decided by columns[1].
void ClassificationFilter::TextsByWordAssignment(ResultAddress& entry) {
    m_texts = {};
    m_unmatched = Utf8String();
    m_nUnmatched = 0;
    WordList entryWords;
    if (m_pPreprocessor != nullptr) {
        BuildResultWordList(entry, *m_pPreprocessor, entryWords);
    }
    WordList pieces;
    std::vector<int32_t> starts;
    std::vector<int32_t> counts;
    const WordList& typed = m_input->Words;
    for (int32_t i = 0; i < typed.Count(); ++i) {
        // A word that may be a street is prepared with the street language and kind even if it may
        // also be a town; all others use the town's.
        const bool street = typed[i].fields.Intersects(AddressFieldSet::S());
        WordList made;
        Utf8String unused;
        if (m_pPreprocessor != nullptr) {
            m_pPreprocessor->PreprocessText(
                typed[i].text, kWordSteps,
                static_cast<uint16_t>(street ? entry.MatchedNameLanguages[2]
                                             : entry.MatchedNameLanguages[0]),
                street ? kStreetKind : kTownKind, unused, made);
        } else {
            // Without a preprocessor entryWords stays empty as well, so the range test further
            // down sends every word that has a piece to the unmatched text.
            made.Split(typed[i].text);
        }
        starts.push_back(pieces.Count());
        counts.push_back(made.Count());
        pieces.AppendAllWithFields(made, typed[i].fields);
    }
    CombinedWordMatcher matcher;
    WordCompareResult results[WordMatcher::kFieldResults];
    std::vector<int32_t> columns;
    matcher.CompareMultiWordPerField(pieces, entryWords,
                                     m_settings != nullptr ? m_settings->MinFieldScore : 0, results,
                                     columns);
    // The matcher's result order is postcode, town, street, house number, additional text. It
    // differs from the slot order of Text, so the two kinds of index must not be mixed.
    entry.PostcodeMatch = results[0];
    entry.TownMatch = results[1];
    entry.StreetMatch = results[2];
    entry.HouseNrMatch = results[3];
    entry.AdditionalTextMatch = results[4];
    for (int32_t i = 0; i < typed.Count(); ++i) {
        // A word that was preprocessed to nothing has no piece of its own; its start points at the
        // next word's first piece or past the end. It is skipped and does not count as unmatched
        // either.
        if (counts[static_cast<size_t>(i)] == 0) {
            continue;
        }
        const auto first = static_cast<size_t>(starts[static_cast<size_t>(i)]);
        const int32_t column = first < columns.size() ? columns[first] : -1;
        const Utf8String word = typed[i].text + Utf8String(" ");
        if (column >= 0 && column < entryWords.Count()) {
            Utf8String& text = m_texts[TextOfFields(entryWords[column].fields)];
            text = text + word;
        } else {
            m_unmatched = m_unmatched + word;
            ++m_nUnmatched;
        }
    }
    for (Utf8String& text : m_texts) {
        text.Trim();
    }
    m_unmatched.Trim();
    m_texts[tCity2] = Utf8String();
}

void ClassificationFilter::TextsFromInputFields(const ResultAddress& entry) {
    const int32_t mode = entry.StreetHNrCombinationMode;
    const StreetInputField* variant = nullptr;
    // A combination variant is used only if no house number was typed separately and the mode is
    // neither 0 nor 1.
    if (mode != 0 && mode != 1 && m_input->HouseNumber.IsEmpty()) {
        // Bit 8 is dropped for the lookup unless it is the only bit set: mode 10 looks up variant
        // 2, while mode 8 is looked up as 8.
        const int32_t cleared = mode & ~8;
        variant = m_input->StreetFields.Find(cleared != 0 ? cleared : mode);
    }
    if (variant != nullptr) {
        m_texts[tStreet] = TextOf(variant->Street);
        m_texts[tHouseNr] = TextOf(variant->HouseNumber);
    } else {
        m_texts[tStreet] = TextOf(m_input->Street);
        m_texts[tHouseNr] = TextOf(m_input->HouseNumber);
        // With no typed house number the entry's own number becomes the text to classify. A
        // variant's house number has no such fallback and may stay empty.
        if (m_texts[tHouseNr].IsEmpty()) {
            m_texts[tHouseNr] = entry.Names[niHouseNr];
        }
    }
    m_unmatched = Utf8String();
    m_nUnmatched = 0;
}

void ClassificationFilter::Classify(ResultAddress& entry) {
    const StatisticsTimer timer(lcTimeClassification);
    m_postcode.Classify(m_texts[tPostcode], entry);
    // The second town text travels by this call, so it has to come before the town's Classify. It
    // is set for every entry, which also replaces the text of the entry before.
    m_town.SetSecondInput(m_texts[tCity2]);
    m_town.Classify(m_texts[tTown], entry);
    m_street.Classify(m_texts[tStreet], entry);
    m_houseNumber.Classify(m_texts[tHouseNr], entry);
    m_additional.Classify(m_texts[tAdditional], entry);
    entry.Classification = ClassifyResult(entry.PostalCodeClassification, entry.TownClassification,
                                          entry.StreetClassification, entry.HouseNrClassification,
                                          entry.AdditionalTextClassification, m_nUnmatched);
}

int32_t ClassificationFilter::Collect(ResultAddress& entry) {
    if (m_input == nullptr) {
        return 0;
    }
    // The entry is judged with its own database's preprocessing data, as the search that found
    // it: without them "Hauptstrasse" would not be the exact match of "Hauptstraße" that the
    // search took it for.
    const EntryPreprocessing data(m_pPreprocessor, entry);
    if (m_settings != nullptr && m_settings->SingleFieldInput) {
        TextsByWordAssignment(entry);
        // Only word assignment writes these two entry fields; with separate input fields the entry
        // keeps the values it came with.
        entry.NumberOfUnmatchedWords = m_nUnmatched;
        entry.UnmatchedWords = m_unmatched;
    } else {
        TextsFromInputFields(entry);
    }
    Classify(entry);
    entry.AddressClassification = AddressClassificationOf(entry.Classification);
    if (entry.AddressClassification == 4) {
        ++m_nExact;
    }
    return 0;
}

// Raises class 4 to 5 if Collect counted exactly one such entry. With two exact entries m_nExact
// is 2 and both stay at 4.
int32_t ClassificationFilter::Judge(ResultAddress& entry) {
    if (m_nExact == 1 && entry.AddressClassification == 4) {
        entry.AddressClassification = 5;
    }
    return 0;
}
