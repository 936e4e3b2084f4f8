#pragma once
// The classification filter of the result list chain: for every result it works out which
// input words went into which address field (by the word assignment when the whole address
// came in one text, else from the input fields), classifies each field and the whole result,
// and marks a single exact result of the run as unique. It removes nothing. The preprocessor is
// borrowed from the constructor; while an entry is judged it works with the preprocessing data
// (special characters, abbreviations, affixes) of the entry's own database, as the search did,
// and gets its own back afterwards. One search thread.

#include <array>
#include <cstdint>

#include "common/text/Utf8String.h"
#include "kernel/locating/search/FieldClassifiers.h"
#include "kernel/locating/search/ResultFilter.h"

class ClassificationFilter : public ResultListFilter {
public:
    explicit ClassificationFilter(CPreprocessor* preprocessor);

    int32_t Reset() override;
    int32_t Collect(ResultAddress& entry) override;
    int32_t Judge(ResultAddress& entry) override;

    // The field texts of the last entry: country, state, town, City2, postcode, street, house
    // number, additional text.
    const std::array<Utf8String, 8>& FieldTexts() const noexcept { return m_texts; }

private:
    void TextsByWordAssignment(ResultAddress& entry);
    void TextsFromInputFields(const ResultAddress& entry);
    void Classify(ResultAddress& entry);

    CPreprocessor* m_pPreprocessor; // borrowed
    std::array<Utf8String, 8> m_texts;
    Utf8String m_unmatched;
    int32_t m_nUnmatched = 0;
    int32_t m_nExact = 0;
    PostcodeClassifier m_postcode;
    TownClassifier m_town;
    StreetClassifier m_street;
    HouseNumberClassifier m_houseNumber;
    AdditionalTextClassifier m_additional;
};
