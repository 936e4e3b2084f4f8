/*
 * Converts the time limit between the seconds of a request and the milliseconds the search
 * compares, and notes whether a limit is set at all.
 */
#include "routing/engine/search/OneToManyParam.h"

namespace rtg {

namespace {
constexpr uint32_t kLargestSeconds = 4294967; // the first value whose milliseconds overflow
} // namespace

void OneToManySettings::Set(const C1ToNRoutingParam& parameters) {
    m_Parameters = parameters;
    m_Parameters.SearchLimitByTravelTime = parameters.SearchLimitByTravelTime < kLargestSeconds
                                               ? parameters.SearchLimitByTravelTime * 1000U
                                               : C1ToNRoutingParam::kNoLimit;
    // Tested after the conversion, so a time too long to keep does not switch the limits on.
    m_bLimitsActive = m_Parameters.SearchLimitByDistance != C1ToNRoutingParam::kNoLimit ||
                      m_Parameters.SearchLimitByTravelTime != C1ToNRoutingParam::kNoLimit;
}

void OneToManySettings::Get(C1ToNRoutingParam& out) const {
    out = m_Parameters;
    // No limit must not be divided: 4294967295 / 1000 would come back as a real limit of 4294967
    // s.
    if (out.SearchLimitByTravelTime != C1ToNRoutingParam::kNoLimit) {
        out.SearchLimitByTravelTime /= 1000U;
    }
}

} // namespace rtg
