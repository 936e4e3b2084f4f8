#pragma once
// The field classifiers of the result classification: each compares one input text with the
// result's text of its field through its field comparer, turns the similarity flags into the
// field's class (7 "Exact" to 3 "Low"; 2 "No Input" for an empty input, 1 "No Result" for an
// empty result field) and writes the class and the flags into the result. One search thread.

#include <cstdint>

#include "common/text/Utf8String.h"
#include "kernel/locating/search/FieldComparers.h"

struct ResultAddress;

class FieldClassifier {
public:
    virtual ~FieldClassifier() = default;
    // Classifies the result's field against input; 0.
    virtual int32_t Classify(const Utf8String& input, ResultAddress& result) = 0;
    int32_t LastClass() const noexcept { return m_nLast; }

protected:
    int32_t m_nLast = 0;
};

class PostcodeClassifier : public FieldClassifier {
public:
    explicit PostcodeClassifier(CPreprocessor* preprocessor) : m_comparer(preprocessor) {}
    int32_t Classify(const Utf8String& input, ResultAddress& result) override;

private:
    PostcodeComparer m_comparer;
};

class TownClassifier : public FieldClassifier {
public:
    explicit TownClassifier(CPreprocessor* preprocessor) : m_comparer(preprocessor) {}
    int32_t Classify(const Utf8String& input, ResultAddress& result) override;
    // The town-part input, compared together with the town input.
    void SetSecondInput(const Utf8String& text) { m_secondInput = text; }
    TownComparer& Comparer() noexcept { return m_comparer; }

private:
    TownComparer m_comparer;
    Utf8String m_secondInput;
};

class StreetClassifier : public FieldClassifier {
public:
    explicit StreetClassifier(CPreprocessor* preprocessor) : m_comparer(preprocessor) {}
    int32_t Classify(const Utf8String& input, ResultAddress& result) override;

private:
    StreetComparer m_comparer;
};

// Never gives 4 or 5; an input of blanks counts as empty.
class HouseNumberClassifier : public FieldClassifier {
public:
    explicit HouseNumberClassifier(CPreprocessor* preprocessor) : m_comparer(preprocessor) {}
    int32_t Classify(const Utf8String& input, ResultAddress& result) override;

private:
    HouseNumberComparer m_comparer;
};

// Counts no time in the statistics.
class AdditionalTextClassifier : public FieldClassifier {
public:
    explicit AdditionalTextClassifier(CPreprocessor* preprocessor) : m_comparer(preprocessor) {}
    int32_t Classify(const Utf8String& input, ResultAddress& result) override;
    AdditionalTextComparer& Comparer() noexcept { return m_comparer; }

private:
    AdditionalTextComparer m_comparer;
};
