#pragma once
// The field comparers of the result classification: each compares one input text of an address
// field with the result's text of that field and reports 17 similarity flags f0 ... f16 (equal,
// prefix, same length, same words after this or that normalisation, the grade of the search
// score), each under its own normalisation of the two texts. Postcode, town (town and town
// part together, with a cache of the flags of the texts and scores it met), street, house
// number and additional text.
//
// The preprocessor is borrowed from the constructor (null: texts are compared as they stand).
// A comparer belongs to one search thread.

#include <array>
#include <cstdint>
#include <map>
#include <tuple>
#include <utility>

#include "common/text/Utf8String.h"
#include "kernel/locating/index/WordList.h"

class CPreprocessor;

class FieldComparer {
public:
    static constexpr int32_t kFlagCount = 17;
    using Flags = std::array<bool, kFlagCount>;

    FieldComparer(CPreprocessor* preprocessor, int32_t fieldKind)
        : m_pPreprocessor(preprocessor), m_nFieldKind(fieldKind) {}
    virtual ~FieldComparer() = default;
    FieldComparer(const FieldComparer&) = delete;
    FieldComparer& operator=(const FieldComparer&) = delete;

    // Fills the flags; 0.
    virtual int32_t Compare() = 0;
    virtual bool IsEqual() = 0;
    virtual bool IsWeak() = 0;
    // Normalises both texts into NormInput/InputWords and NormResult/ResultWords.
    virtual int32_t Prepare(uint32_t steps);
    // Normalises text (or out when out is not empty, so that passes build on each other).
    int32_t Preprocess(const Utf8String& text, uint32_t steps, Utf8String& out, WordList& words);

    void SetInputText(const Utf8String& text) { m_input = text; }
    // Language 57 (none) is taken as 48 (the default).
    void SetResultText(const Utf8String& text, int16_t language);
    void SetScore(int32_t score) noexcept { m_nScore = score; }
    const Flags& GetFlags() const noexcept { return m_flags; }
    int16_t Language() const noexcept { return m_nLanguage; }
    int32_t Score() const noexcept { return m_nScore; }

protected:
    // The flags of an empty input (resultEmpty: the result text is empty too) and of an empty
    // result beside a non-empty input.
    void SetEmptyInputFlags(bool resultEmpty);
    void SetEmptyResultFlags();
    // f2 ... f6.
    void SetCommonFlags();
    // f7 ... f9, and with full f10 ... f13.
    void SetWordFlags(bool full);

    CPreprocessor* m_pPreprocessor; // borrowed
    int32_t m_nFieldKind;
    Utf8String m_input;
    Utf8String m_result;
    int16_t m_nLanguage = 57;
    int32_t m_nScore = 0;
    Flags m_flags{};
    Utf8String m_normInput;
    Utf8String m_normResult;
    WordList m_inputWords;
    WordList m_resultWords;
};

// Weak below a score of 70 for a non-empty input.
class ScoredFieldComparer : public FieldComparer {
public:
    using FieldComparer::FieldComparer;
    bool IsWeak() override;
};

class PostcodeComparer : public ScoredFieldComparer {
public:
    explicit PostcodeComparer(CPreprocessor* preprocessor)
        : ScoredFieldComparer(preprocessor, 16) {}
    int32_t Compare() override;
    bool IsEqual() override;
    // Then every blank is removed from both texts.
    int32_t Prepare(uint32_t steps) override;
    void SetFallbackPostcode(const Utf8String& text) { m_fallback = text; }

private:
    Utf8String m_fallback;
};

// Equal when each side's words are prefixes of the other's.
class WordFieldComparer : public ScoredFieldComparer {
public:
    using ScoredFieldComparer::ScoredFieldComparer;
    bool IsEqual() override;
};

class TownComparer : public WordFieldComparer {
public:
    explicit TownComparer(CPreprocessor* preprocessor) : WordFieldComparer(preprocessor, 4) {}
    int32_t Compare() override;
    // The town-part texts of the input and the result; the language takes no part.
    void SetSecondTexts(const Utf8String& input, const Utf8String& result, int16_t language);
    void ClearCache() { m_cache.clear(); }

private:
    bool TownWordsNotCovered();

    Utf8String m_secondInput;
    Utf8String m_secondResult;
    // The flags by all they are made of: the combined result text and its language, then the
    // town and town-part texts of both sides, the score and the preprocessing data (a result
    // is compared with its own database's). Keyed on the result text and language alone, a
    // second result of the same town name would take the first one's flags even with another
    // score (the two score flags grade it) or from another database's preprocessing, and be
    // classified by the first result's comparison instead of its own.
    using CacheKey = std::tuple<Utf8String, uint16_t, Utf8String, Utf8String, Utf8String,
                                Utf8String, int32_t, const void*>;
    std::map<CacheKey, Flags> m_cache;
};

class StreetComparer : public WordFieldComparer {
public:
    explicit StreetComparer(CPreprocessor* preprocessor) : WordFieldComparer(preprocessor, 32) {}
    int32_t Compare() override;
};

class AdditionalTextComparer : public WordFieldComparer {
public:
    explicit AdditionalTextComparer(CPreprocessor* preprocessor)
        : WordFieldComparer(preprocessor, 0) {}
    int32_t Compare() override;
    void SetMinScore(int32_t score) noexcept { m_nMinScore = score; }
    void SetMissingWordFactor(uint8_t factor) noexcept { m_nMissingWordFactor = factor; }

private:
    int32_t m_nMinScore = 0;
    uint8_t m_nMissingWordFactor = 0;
};

class HouseNumberComparer : public FieldComparer {
public:
    explicit HouseNumberComparer(CPreprocessor* preprocessor) : FieldComparer(preprocessor, 64) {}
    int32_t Compare() override;
    bool IsEqual() override;
    bool IsWeak() override;

private:
    bool MatchesWithoutSuffix();
    // Every (every true) or some input word is a number inside the result's range "n" or
    // "n - m"; false without a range.
    bool RangeMatch(bool every);
};
