/*
 * Three filters that drop redundant town entries from a result list, each in two passes: Collect
 * records keys from the entries, then Judge answers kRemove or 0 for each one. Collect has to have
 * seen the whole list before judging starts, since the entry that makes another redundant may come
 * later. The filters only give a verdict and leave the entries themselves unchanged.
 */
#include "kernel/locating/search/TownDuplicateFilters.h"

#include "kernel/locating/index/LocatingStatistics.h"
#include "kernel/locating/index/ResultAddress.h"
#include "kernel/locating/search/SearchSettings.h"

namespace {

bool IsCity2OrPostcode(const ResultAddress& entry) noexcept {
    return entry.DetailLevel == dlCity2 || entry.DetailLevel == dlPostcode;
}

bool IsTownLevel(const ResultAddress& entry) noexcept {
    return entry.DetailLevel == dlCity || IsCity2OrPostcode(entry);
}

bool OmitCity2(const CResultProcessingSettings* settings) noexcept {
    return settings != nullptr && settings->OmitCity2;
}

// Entries PostcodeDuplicateFilter looks at.
bool IsStreetlessTownWithPostcode(const ResultAddress& entry) noexcept {
    return entry.HasTownLevelHit && !entry.Names[niPostalCode].IsEmpty() &&
           entry.Names[niStreet].IsEmpty() && entry.DetailLevel != dlCombinedTransport;
}

} // namespace

int32_t PostcodelessDuplicateFilter::Collect(ResultAddress& entry) {
    // The first Collect after a Judge starts a new round, so keys of the previous list cannot
    // remove entries from this one.
    if (m_bRestart) {
        m_bRestart = false;
        m_keys.clear();
    }
    if (IsCity2OrPostcode(entry) && !entry.Names[niPostalCode].IsEmpty()) {
        m_keys.emplace_back(entry.CountryName, entry.Names[niAdminRegion], entry.Names[niCity],
                            entry.Names[niCity2]);
    }
    return 0;
}

int32_t PostcodelessDuplicateFilter::Judge(ResultAddress& entry) {
    m_bRestart = true;
    if (!IsCity2OrPostcode(entry) || !entry.Names[niPostalCode].IsEmpty()) {
        return 0;
    }
    // The key leaves out the postcode: an entry without one is removed when an entry with the same
    // country, admin region, city and city 2 has one.
    const Key key{entry.CountryName, entry.Names[niAdminRegion], entry.Names[niCity],
                  entry.Names[niCity2]};
    for (const Key& other : m_keys) {
        if (other == key) {
            GetLocatingStatistics().Increment(lcDupPostcode);
            return kRemove;
        }
    }
    return 0;
}

int32_t CityFilter::Reset() {
    m_keys.clear();
    return 0;
}

int32_t CityFilter::Collect(ResultAddress& entry) {
    const StatisticsTimer timer(lcTimeCityFiltering);
    // Records the plain town, which has no city 2 name. With null settings or the option off
    // nothing is recorded, and Judge keeps everything.
    if (OmitCity2(m_settings) && IsTownLevel(entry) && entry.Names[niCity2].IsEmpty()) {
        m_keys.emplace(entry.CountryName, entry.Names[niState], entry.Names[niCity],
                       entry.Names[niPostalCode]);
    }
    return 0;
}

int32_t CityFilter::Judge(ResultAddress& entry) {
    const StatisticsTimer timer(lcTimeCityFiltering);
    // A city 2 entry goes only if its plain town was recorded with the same postcode; otherwise it
    // stays, as nothing else would represent that place.
    if (OmitCity2(m_settings) && IsCity2OrPostcode(entry) && !entry.Names[niCity2].IsEmpty() &&
        m_keys.count({entry.CountryName, entry.Names[niState], entry.Names[niCity],
                      entry.Names[niPostalCode]}) != 0) {
        return kRemove;
    }
    return 0;
}

namespace {

// The detail level is not part of the key, so one place found at different levels meets in a
// single map entry.
std::tuple<Utf8String, Utf8String, Utf8String, Utf8String, Utf8String, Utf8String>
PostcodeKey(const ResultAddress& entry) {
    return {entry.Names[niPostalCode], entry.Names[niCity2], entry.Names[niCity],
            entry.CountryName,         entry.Names[niState], entry.Names[niAdminRegion]};
}

} // namespace

int32_t PostcodeDuplicateFilter::Collect(ResultAddress& entry) {
    if (!IsStreetlessTownWithPostcode(entry)) {
        return 0;
    }
    const StatisticsTimer timer(lcTimePostcodeDuplicateFiltering);
    const auto [at, added] = m_representatives.try_emplace(
        PostcodeKey(entry), std::make_pair(entry.SerialNumber, entry.DetailLevel));
    // The first entry represents its key, but a postcode-level one gives way to a city or city 2
    // entry. If serial 5 (postcode), 8 (city) and 9 (city 2) share a key, 8 replaces 5 and 9
    // changes nothing.
    if (!added && at->second.second == dlPostcode &&
        (entry.DetailLevel == dlCity2 || entry.DetailLevel == dlCity)) {
        at->second = {entry.SerialNumber, entry.DetailLevel};
    }
    return 0;
}

int32_t PostcodeDuplicateFilter::Judge(ResultAddress& entry) {
    if (!IsStreetlessTownWithPostcode(entry)) {
        return 0;
    }
    const auto at = m_representatives.find(PostcodeKey(entry));
    // Every entry except the representative is removed, which relies on serial numbers being
    // distinct and unchanged between the passes.
    if (at != m_representatives.end() && at->second.first != entry.SerialNumber) {
        return kRemove;
    }
    const StatisticsTimer timer(lcTimePostcodeDuplicateFiltering);
    return 0;
}
