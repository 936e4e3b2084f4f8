#pragma once
// The asterisk filter of the result list chain: results that match an input field only loosely
// (a postcode that does not begin with the typed one, a town or street matched other than
// exactly) go when other results match those fields properly. It removes only when one result
// matches on every field on which any result matches. "AsteriskMode" 0 switches it off; 1, 2
// and 3 choose how strict "exact" is, and a relaxed second run takes 1 for 2 and 3.
//
// Writes each result's AsteriskFlags (postcode, city, City2, street) as it judges them. Compares
// with the preprocessor the search's input was prepared with. One search thread.

#include <cstdint>

#include "kernel/locating/search/ResultFilter.h"

class AsteriskFilter : public ResultListFilter {
public:
    int32_t Reset() override;
    int32_t Collect(ResultAddress& entry) override;
    int32_t Judge(ResultAddress& entry) override;
    bool Relax() override;

    bool Dominant() const noexcept { return m_bDominant; }
    uint8_t UnionMask() const noexcept { return m_nUnion; }
    // The merge of one entry's four exact values into the union mask and the dominant flag.
    void Merge(bool postcode, bool city, bool city2, bool street);

private:
    int32_t Mode() const;

    bool m_bPostcodeSeen = false;
    bool m_bCitySeen = false;
    bool m_bCity2Seen = false;
    bool m_bStreetSeen = false;
    uint8_t m_nUnion = 0;
    bool m_bDominant = false;
    bool m_bRelaxed = false;
};
