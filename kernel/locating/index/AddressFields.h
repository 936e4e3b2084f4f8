#pragma once
// The address fields of the search: one field per address level of an input or of a candidate
// read from the index, each preprocessing itself through the CPreprocessor it is given and
// comparing itself with a field of its kind into a FieldMatch.
//
// CAddressStringField (town, street, city, city2 and plain text) keeps the text as set, its
// processed and phonetic forms with their word lists, and per language the words after that
// language's dictionary steps, made once per language and reused by every later comparison.
// Comparison methods 0 to 7: 0/1 whole text, 2 single word, 3/4 the same on the phonetic
// words, 5 multi-word score of the fuzzy matcher, 6/7 multi-word score of the multi-word
// scorer on phonetic/standard words. The postcode field compares exactly or fuzzily (method 5,
// with maluses for missing zeros, length differences, near numbers and representative
// postcodes); the region field compares exactly; the house number field by number and parity.
//
// Results (no operation throws but the allocator): -4112 "Error: Preprocessor not initialized"
// when preprocessing is given no preprocessor; -2147483648 (logged) for a string or region
// comparison with a field of another kind, -42 for a house number one; -1 (logged) for an
// unsupported method; -4800 for a language without entry; a final score below the field's minimum
// score is reported as 0. Scorers and the preprocessor are borrowed. A field belongs to one thread.

#include <climits>
#include <cstdint>
#include <map>

#include "common/text/Utf8String.h"
#include "kernel/locating/index/IndexHit.h"
#include "kernel/locating/index/Preprocessor.h"
#include "kernel/locating/index/PrimData.h"
#include "kernel/locating/index/WordList.h"
#include "kernel/locating/index/WordMatcher.h"

enum EAddressFieldType : int32_t {
    aftSTRING = 1,
    aftREGION = 2,
    aftCITY = 4,
    aftCITY2 = 8,
    aftPOSTCODE = 16,
    aftSTREET = 32,
    aftHOUSENR = 64,
    aftTOWN = 128,
};

inline constexpr int32_t kWrongFieldResult = INT_MIN;

// Methods 3, 4 and 6 compare phonetic words.
bool IsPhoneticComparison(int32_t method) noexcept;

class CAddressField : public PrimDataVisitor {
public:
    CAddressField() = default;
    virtual ~CAddressField() = default;
    CAddressField(const CAddressField&) = default;
    CAddressField& operator=(const CAddressField&) = default;

    virtual int32_t CompareWithSource(CPreprocessor* preprocessor, PrimData& source, int32_t method,
                                      int32_t prefixMode, int32_t multiWordParameter,
                                      FieldMatch* result);
    virtual int32_t Compare(CPreprocessor* preprocessor, const CAddressField& other, int32_t method,
                            int32_t prefixMode, int32_t multiWordParameter, FieldMatch* result);
    virtual void Dump(const char* prefix, int32_t indent) const;
    virtual void Dump(int32_t indent) const;
    virtual bool IsEmpty() const { return true; }
    virtual int32_t Preprocess(CPreprocessor* /*preprocessor*/, uint32_t /*steps*/) { return 0; }
    virtual int32_t GetProcessedText(Utf8String& /*out*/, bool /*phonetic*/,
                                     uint16_t /*language*/) {
        return 0;
    }
    virtual void Clear() {}
    virtual void GetUnprocessedText(Utf8String& /*out*/) const {}
    virtual bool IsStringField() const { return false; }
    virtual void SetFromStreetRecord(const StreetPrimData& /*record*/) {}
    virtual void SetFromRegionRecord(const RegionPrimData& /*record*/) {}
    virtual void SetFromHouseNumberRecord(const HNrPrimData& /*record*/) {}
    virtual void SetFromTownRecord(const TownPrimData& /*record*/) {}
    virtual void SetFromCity2Record(const City2PrimData& /*record*/) {}
    virtual void SetFromCityRecord(const CityPrimData& /*record*/) {}

    void Configure(int32_t minimumScore) noexcept { m_nMinimumScore = minimumScore; }
    int32_t FieldType() const noexcept { return m_eaftType; }
    int32_t MinimumScore() const noexcept { return m_nMinimumScore; }

    // The records fill fields through these.
    void VisitStreet(StreetPrimData& record) override { SetFromStreetRecord(record); }
    void VisitRegion(RegionPrimData& record) override { SetFromRegionRecord(record); }
    void VisitHouseNumber(HNrPrimData& record) override { SetFromHouseNumberRecord(record); }
    void VisitTown(TownPrimData& record) override { SetFromTownRecord(record); }
    void VisitCity2(City2PrimData& record) override { SetFromCity2Record(record); }
    void VisitCity(CityPrimData& record) override { SetFromCityRecord(record); }

protected:
    // The score below the minimum becomes 0.
    void ApplyMinimumScore(FieldMatch& match) const;

    int32_t m_eaftType = 0;
    int32_t m_nMinimumScore = 0;
};

class CAddressStringField : public CAddressField {
public:
    using LanguageEntries = std::map<uint16_t, WordList>;

    CAddressStringField() { m_eaftType = aftSTRING; }

    void Init(WordMatcher* multiWordScorer, FuzzyMatcher* fuzzyMatcher, int32_t minimumScore,
              int32_t missingWordFactor);
    void Set(const Utf8String& text, const Utf8String& phoneticText, uint16_t language);
    // Words of the language's entry (48: the field's own language); -1 for 128 words or more
    // and for a language without entry.
    int32_t GetWordCount(uint16_t language, bool phonetic) const;
    const WordList* FindLanguageEntry(bool phonetic, uint16_t language) const;
    WordList& GetOrCreateLanguageEntry(uint16_t language, bool phonetic, bool& created);
    // 0, or -4800 when the language has no entry (the record's texts then stay).
    int32_t GetLanguageEntryText(PhoneticPrimData& record, bool phonetic, uint16_t language) const;
    bool CanContinue(const PreprocessingState& requested) const;

    int32_t CompareWithSource(CPreprocessor* preprocessor, PrimData& source, int32_t method,
                              int32_t prefixMode, int32_t multiWordParameter,
                              FieldMatch* result) override;
    int32_t Compare(CPreprocessor* preprocessor, const CAddressField& other, int32_t method,
                    int32_t prefixMode, int32_t multiWordParameter, FieldMatch* result) override;
    int32_t Compare(CPreprocessor* preprocessor, const CAddressField& other, int32_t method,
                    int32_t wordIndex, int32_t prefixMode, int32_t multiWordParameter,
                    FieldMatch* result);
    void Dump(const char* prefix, int32_t indent) const override;
    void Dump(int32_t indent) const override { Dump("", indent); }
    bool IsEmpty() const override { return m_processedText.IsEmpty(); }
    int32_t Preprocess(CPreprocessor* preprocessor, uint32_t steps) override;
    int32_t GetProcessedText(Utf8String& out, bool phonetic, uint16_t language) override;
    void Clear() override;
    void GetUnprocessedText(Utf8String& out) const override { out = m_unprocessedText; }
    bool IsStringField() const override { return true; }
    void SetFromStreetRecord(const StreetPrimData& record) override;
    void SetFromTownRecord(const TownPrimData& record) override;
    void SetFromCity2Record(const City2PrimData& record) override;
    void SetFromCityRecord(const CityPrimData& record) override;

    const Utf8String& ProcessedText() const noexcept { return m_processedText; }
    const WordList& StandardWords() const noexcept { return m_standardWords; }
    const PreprocessingState& State() const noexcept { return m_state; }
    uint16_t Language() const noexcept { return m_nLanguage; }

private:
    friend class CPreprocessor; // ContinuePreprocessing carries words and state over

    void SetFromPhoneticRecord(const PhoneticPrimData& record);
    int32_t CompareEntries(const WordList& mine, const WordList& theirs, int32_t method,
                           int32_t wordIndex, int32_t prefixMode, int32_t multiWordParameter,
                           FieldMatch& match) const;

    Utf8String m_processedText;
    Utf8String m_phoneticText;
    Utf8String m_unprocessedText;
    WordList m_standardWords;
    WordList m_phoneticWords;
    LanguageEntries m_standardEntries;
    LanguageEntries m_phoneticEntries;
    PreprocessingState m_state;
    uint16_t m_nLanguage = 57;
    FuzzyMatcher* m_pFuzzyMatcher = nullptr;
    WordMatcher* m_pMultiWordScorer = nullptr;
    int32_t m_nMissingWordFactor = 0;
};

class CAddressCityField : public CAddressStringField {
public:
    CAddressCityField() { m_eaftType = aftCITY; }
    void Dump(int32_t indent) const override { CAddressStringField::Dump("City:", indent); }
    using CAddressStringField::Dump;
};

class CAddressCity2Field : public CAddressStringField {
public:
    CAddressCity2Field() { m_eaftType = aftCITY2; }
    void Dump(int32_t indent) const override { CAddressStringField::Dump("City2:", indent); }
    using CAddressStringField::Dump;
};

class CStreetField : public CAddressStringField {
public:
    CStreetField() { m_eaftType = aftSTREET; }
    void Dump(int32_t indent) const override { CAddressStringField::Dump("Street:", indent); }
    using CAddressStringField::Dump;
};

class CPostcodeField : public CAddressField {
public:
    struct Maluses {
        int32_t missing0 = 0;
        int32_t space = 0;
        int32_t numerical = 0;
        int32_t lengthDifference = 0;
        int32_t repPostcode = 0;
    };

    CPostcodeField() { m_eaftType = aftPOSTCODE; }

    int32_t CompareWithSource(CPreprocessor* preprocessor, PrimData& source, int32_t method,
                              int32_t prefixMode, int32_t multiWordParameter,
                              FieldMatch* result) override;
    // Methods 0/1 exact, 5 fuzzy (its result code: the representative postcode's pattern
    // count, -1 when the candidate does not fit it or has none); others -1.
    int32_t Compare(CPreprocessor* preprocessor, const CAddressField& other, int32_t method,
                    int32_t prefixMode, int32_t multiWordParameter, FieldMatch* result) override;
    using CAddressField::Dump;
    void Dump(int32_t indent) const override;
    bool IsEmpty() const override { return m_postcode.IsEmpty(); }
    // Lower case, separators, trim on the processed text, as the steps ask.
    int32_t Preprocess(CPreprocessor* preprocessor, uint32_t steps) override;
    int32_t GetProcessedText(Utf8String& out, bool phonetic, uint16_t language) override;
    // Empties the postcode only; the processed text and RepPostcode stay.
    void Clear() override { m_postcode.Clear(); }
    void GetUnprocessedText(Utf8String& out) const override { out = m_postcode; }
    void SetFromTownRecord(const TownPrimData& record) override;
    void SetFromCity2Record(const City2PrimData& record) override;

    void SetText(CPreprocessor* preprocessor, const Utf8String& text);
    void SetMaluses(int32_t missing0, int32_t space, int32_t numerical, int32_t lengthDifference,
                    int32_t repPostcode);
    void GetMaluses(int32_t& missing0, int32_t& space, int32_t& numerical,
                    int32_t& lengthDifference, int32_t& repPostcode) const;
    void SetScorer(FuzzyMatcher* scorer) { m_pScorer = scorer; }
    void SetMinimumScore(int32_t score) { m_nMinimumScore = score; }
    const Utf8String& ProcessedText() const noexcept { return m_processedText; }
    const Utf8String& RepPostcode() const noexcept { return m_repPostcode; }

    // 0: the text fits the pattern exactly; n > 0: it fits with n wildcard positions and
    // length differences; -1: it does not fit. "*" in either text stands for any character.
    static int32_t CountPatternMatches(const Utf8String& text, const Utf8String& pattern,
                                       bool ignoreLengthDifference);

private:
    int32_t CompareFuzzy(const CPostcodeField& other, int32_t prefixMode,
                         int32_t multiWordParameter, FieldMatch* result);

    Utf8String m_postcode;
    Utf8String m_processedText;
    FuzzyMatcher* m_pScorer = nullptr;
    Maluses m_maluses;
    Utf8String m_repPostcode;
};

class CTownField : public CAddressStringField {
public:
    static constexpr int32_t kModeName = aftTOWN;
    static constexpr int32_t kModePostcode = aftPOSTCODE;

    CTownField() { m_eaftType = aftTOWN; }

    int32_t CompareWithSource(CPreprocessor* preprocessor, PrimData& source, int32_t method,
                              int32_t prefixMode, int32_t multiWordParameter,
                              FieldMatch* result) override;
    int32_t Compare(CPreprocessor* preprocessor, const CAddressField& other, int32_t method,
                    int32_t prefixMode, int32_t multiWordParameter, FieldMatch* result) override;
    void Dump(int32_t indent) const override { CAddressStringField::Dump("Town:", indent); }
    using CAddressStringField::Dump;
    bool IsEmpty() const override;
    int32_t Preprocess(CPreprocessor* preprocessor, uint32_t steps) override;
    int32_t GetProcessedText(Utf8String& out, bool phonetic, uint16_t language) override;
    void GetUnprocessedText(Utf8String& out) const override;
    void SetFromTownRecord(const TownPrimData& record) override;

    void SetMode(int32_t mode) { m_nMode = mode; }
    int32_t GetMode() const { return m_nMode; }
    void AttachScorer(FuzzyMatcher* scorer);
    CPostcodeField GetPostcode() const { return m_postcode; }
    void SetPostcode(const CPostcodeField& postcode) { m_postcode = postcode; }

private:
    CPostcodeField m_postcode;
    int32_t m_nMode = kModeName;
};

class CRegionField : public CAddressField {
public:
    CRegionField() { m_eaftType = aftREGION; }

    int32_t CompareWithSource(CPreprocessor* preprocessor, PrimData& source, int32_t method,
                              int32_t prefixMode, int32_t multiWordParameter,
                              FieldMatch* result) override;
    int32_t Compare(CPreprocessor* preprocessor, const CAddressField& other, int32_t method,
                    int32_t prefixMode, int32_t multiWordParameter, FieldMatch* result) override;
    using CAddressField::Dump;
    void Dump(int32_t indent) const override;
    bool IsEmpty() const override { return m_region.IsEmpty(); }
    int32_t Preprocess(CPreprocessor* preprocessor, uint32_t steps) override;
    int32_t GetProcessedText(Utf8String& out, bool phonetic, uint16_t language) override;
    // Back to a new field's values, the minimum score included.
    void Clear() override { *this = CRegionField(); }
    void GetUnprocessedText(Utf8String& out) const override { out = m_region; }
    void SetFromRegionRecord(const RegionPrimData& record) override;

    const Utf8String& ProcessedText() const noexcept { return m_processedField; }

private:
    Utf8String m_region;
    Utf8String m_processedField;
    uint16_t m_nLanguage = 0;
};

class CHouseNumberField : public CAddressField {
public:
    CHouseNumberField() { m_eaftType = aftHOUSENR; }

    int32_t CompareWithSource(CPreprocessor* preprocessor, PrimData& source, int32_t method,
                              int32_t prefixMode, int32_t multiWordParameter,
                              FieldMatch* result) override;
    // This field's number against the other's range: -1 below, 1 above or of the wrong parity
    // (Structure 1 odd, 2 even, 0/3/4 any), 0 a full match; -42 for another field kind.
    int32_t Compare(CPreprocessor* preprocessor, const CAddressField& other, int32_t method,
                    int32_t prefixMode, int32_t multiWordParameter, FieldMatch* result) override;
    using CAddressField::Dump;
    void Dump(int32_t indent) const override;
    bool IsEmpty() const override { return m_hnrFrom.IsEmpty(); }
    // Not available for house numbers: -4110.
    int32_t Preprocess(CPreprocessor* preprocessor, uint32_t steps) override;
    int32_t GetProcessedText(Utf8String& out, bool phonetic, uint16_t language) override;
    void Clear() override;
    void GetUnprocessedText(Utf8String& out) const override { out = m_hnrFrom; }
    void SetFromHouseNumberRecord(const HNrPrimData& record) override;

    void SetFromText(const Utf8String& text);
    void GetRange(HNrPrimData& range) const;
    int32_t NumberFrom() const noexcept { return m_lHNrFrom; }
    int32_t NumberTo() const noexcept { return m_lHNrTo; }
    bool IsAlphanumerical() const noexcept { return m_bAlphanumerical; }

private:
    int32_t m_lHNrFrom = -1;
    int32_t m_lHNrTo = -1;
    Utf8String m_hnrTo;
    Utf8String m_hnrFrom;
    int32_t m_nStartFormat = -1;
    int32_t m_nEndFormat = -1;
    int32_t m_nStructure = 0;
    bool m_bAlphanumerical = false;
};
