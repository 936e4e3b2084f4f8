#pragma once
// The result list filter chain of a search, its filters in their fixed run order: postcode-less
// duplicates, exact postcode, asterisk, Pareto, conflict, first word, city, town children
// expansion, postcode duplicates, house-number interpolation, street level, house-number
// duplicates, output coordinates, classification, classification score, score delta and field
// completion. Built with the search's word preprocessor (borrowed); one search thread.

#include "kernel/locating/search/AsteriskFilter.h"
#include "kernel/locating/search/ClassificationFilter.h"
#include "kernel/locating/search/GetAllChildrenFilter.h"
#include "kernel/locating/search/KeySetResultFilter.h"
#include "kernel/locating/search/ResultCompletionFilters.h"
#include "kernel/locating/search/StreetPointFilters.h"
#include "kernel/locating/search/TownDuplicateFilters.h"

class ResultListChain {
public:
    explicit ResultListChain(CPreprocessor* preprocessor);
    ResultListChain(const ResultListChain&) = delete;
    ResultListChain& operator=(const ResultListChain&) = delete;

    // Runs the chain over the list (nothing for an empty list).
    void Run(SearchInput* input, CResultList& list, const CResultProcessingSettings& settings) {
        m_processor.Run(input, list, &settings);
    }

private:
    PostcodelessDuplicateFilter m_postcodeless;
    ExactPostcodeFilter m_exactPostcode;
    AsteriskFilter m_asterisk;
    KeySetResultFilter m_pareto{false};
    KeySetResultFilter m_conflict{true};
    FirstWordFilter m_firstWord;
    CityFilter m_city;
    GetAllChildrenFilter m_children;
    PostcodeDuplicateFilter m_postcodeDuplicates;
    HouseNumberInterpolationFilter m_interpolation;
    StreetLevelFilter m_streetLevel;
    HouseNumberDuplicateFilter m_houseNumberDuplicates;
    CoordinateOutputFilter m_coordinates;
    ClassificationFilter m_classification;
    ClassificationScoreFilter m_classificationScore;
    ScoreDeltaFilter m_scoreDelta;
    FieldCompletionFilter m_completion;
    ResultListProcessor m_processor;
};
