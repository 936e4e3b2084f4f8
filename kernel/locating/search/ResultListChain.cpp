/*
 * Hands the processor pointers to the chain's own member filters, so the chain must stay in place
 * for as long as the processor runs.
 */
#include "kernel/locating/search/ResultListChain.h"

ResultListChain::ResultListChain(CPreprocessor* preprocessor)
    : m_exactPostcode(preprocessor), m_firstWord(preprocessor), m_classification(preprocessor),
      m_classificationScore(preprocessor) {
    // The position in this list is the run order; m_pareto has to stay ahead of m_conflict.
    for (ResultListFilter* filter : std::initializer_list<ResultListFilter*>{
             &m_postcodeless, &m_exactPostcode, &m_asterisk, &m_pareto, &m_conflict, &m_firstWord,
             &m_city, &m_children, &m_postcodeDuplicates, &m_interpolation, &m_streetLevel,
             &m_houseNumberDuplicates, &m_coordinates, &m_classification, &m_classificationScore,
             &m_scoreDelta, &m_completion}) {
        m_processor.Add(filter);
    }
}
