/*
 * Places a house number along a street line and marks results that repeat a point or an address.
 * PositionFraction yields the share of the line that PointAtFraction turns into coordinates. Both
 * filters gather pointers to entries in Collect, compare them in AfterCollect once all are known,
 * and let Judge turn the removal marks into a verdict. The entries must therefore stay in place
 * from Collect to AfterCollect.
 */
#include "kernel/locating/StreetPointFilters.h"

#include <algorithm>
#include <cmath>

#include "kernel/locating/ResultAddress.h"
#include "kernel/locating/SearchInput.h"
#include "kernel/locating/SearchSettings.h"

// Divides the line into equal slots and returns the middle of the slot of n, so the end numbers
// don't fall on the line's ends. Structure 1 or 2 halves the steps: for n = 3 in 1 to 9, four
// steps give five slots of 0.2, and 2 / 8 * 4 * 0.2 + 0.1 is 0.3. Expects first not above last.
double PositionFraction(int32_t n, int32_t first, int32_t last, int32_t structure) noexcept {
    if (first == last) {
        return 0.5;
    }
    const int32_t span = last - first;
    const int32_t steps = structure == 1 || structure == 2 ? span / 2 : span;
    const double slot = 1.0 / (steps + 1);
    return static_cast<double>(n - first) / span * steps * slot + slot / 2;
}

// Walks the segments until the running length reaches the share t of the total, then interpolates
// within that segment. For (0,0), (10,0), (10,10) and t = 0.75 the target 15 lies 5 into the
// second segment, which gives (10,5). The line must hold at least one point.
std::pair<int32_t, int32_t> PointAtFraction(const std::vector<std::pair<int32_t, int32_t>>& line,
                                            double t) {
    std::vector<double> lengths;
    double total = 0;
    for (size_t i = 0; i + 1 < line.size(); ++i) {
        // Converted before subtracting, since the difference of two 32-bit coordinates can
        // overflow.
        const double dx = static_cast<double>(line[i + 1].first) - line[i].first;
        const double dy = static_cast<double>(line[i + 1].second) - line[i].second;
        lengths.push_back(std::sqrt(dx * dx + dy * dy));
        total += lengths.back();
    }
    if (total == 0) {
        return line.front();
    }
    const double target = total * t;
    double sum = 0;
    for (size_t j = 0; j < lengths.size(); ++j) {
        const double before = sum;
        sum += lengths[j];
        if (target <= sum) {
            const double u = target - before;
            const auto at = [&](int32_t a, int32_t b) {
                // Floor of the value plus 0.5 rounds negative coordinates the same way as positive
                // ones; a plain cast would pull them towards zero.
                return static_cast<int32_t>(
                    std::floor(a + (static_cast<double>(b) - a) * u / lengths[j] + 0.5));
            };
            return {at(line[j].first, line[j + 1].first), at(line[j].second, line[j + 1].second)};
        }
    }
    // Reached when t is above 1.
    return line.back();
}

// StreetLevelFilter ---------------------------------------------------------------------------

bool StreetLevelFilter::PointOrder::operator()(
    const std::tuple<int32_t, int32_t, int32_t>& a,
    const std::tuple<int32_t, int32_t, int32_t>& b) const noexcept {
    if (std::get<0>(a) != std::get<0>(b)) {
        return std::get<0>(a) < std::get<0>(b);
    }
    if (std::get<1>(a) != std::get<1>(b)) {
        return std::get<1>(a) < std::get<1>(b);
    }
    return std::get<2>(a) > std::get<2>(b); // the finest level first
}

int32_t StreetLevelFilter::Reset() {
    m_points.clear();
    m_bPerfect = false;
    return 0;
}

int32_t StreetLevelFilter::Collect(ResultAddress& entry) {
    if (entry.DetailLevel <= dlPostcode) {
        return 0;
    }
    const bool houseNrGiven = entry.GivenFlags[4] != 0;
    // One such hit sets the flag for the whole set. The house number counts against it only when
    // one was given.
    if (entry.StreetMatch.score == 100 && entry.PostcodeMatch.score == 100 &&
        (entry.HouseNrMatch.score == 100 || !houseNrGiven)) {
        m_bPerfect = true;
    }
    m_points.emplace(std::make_tuple(entry.StreetX, entry.StreetY, entry.DetailLevel), &entry);
    return 0;
}

int32_t StreetLevelFilter::AfterCollect() {
    const bool allTreatments = m_settings != nullptr && m_settings->ParetoFilter[0] &&
                               m_settings->ParetoFilter[1] && m_settings->ParetoFilter[2] &&
                               m_settings->ParetoFilter[3];
    const bool returnAll = m_settings != nullptr && m_settings->ReturnAllHNr;
    const bool postcodeTyped = m_input != nullptr && !m_input->Postcode.IsEmpty();
    const ResultAddress* groupFirst = nullptr;
    const std::tuple<int32_t, int32_t, int32_t>* previous = nullptr;
    for (auto& [key, entry] : m_points) {
        // Once a perfect hit exists, a full street match with a different postcode goes, but only
        // if a postcode was typed and all four pareto switches are on.
        if (allTreatments && m_bPerfect && entry->StreetMatch.score == 100 && postcodeTyped &&
            entry->PostcodeMatch.score != 100) {
            entry->RemovalMark = true;
        }
        const bool samePoint = previous != nullptr && std::get<0>(*previous) == std::get<0>(key) &&
                               std::get<1>(*previous) == std::get<1>(key);
        // Entries of one point are neighbours with the highest DetailLevel first, so groupFirst is
        // the finest of its point. Entries of that same level are kept by this rule.
        if (!samePoint) {
            groupFirst = entry;
        } else if (entry->DetailLevel < groupFirst->DetailLevel) {
            const bool finerExact = groupFirst->HouseNrMatch.score == 100;
            // With ReturnAllHNr the coarser entry goes only if a house number was given and the
            // finest entry matches it fully.
            if (!returnAll || (finerExact && entry->GivenFlags[4] != 0)) {
                entry->RemovalMark = true;
            }
        }
        previous = &key;
    }
    return 0;
}

int32_t StreetLevelFilter::Judge(ResultAddress& entry) {
    return entry.RemovalMark ? kRemove : 0;
}

// HouseNumberDuplicateFilter ------------------------------------------------------------------

namespace {

// The names the duplicates compare, in the order of the sort.
std::vector<const Utf8String*> SortedNames(const ResultAddress& r) {
    return {&r.Names[niPostalCode], &r.Names[niCity2],   &r.Names[niCity],
            &r.Names[niAdminRegion], &r.Names[niState], &r.CountryName,
            &r.Names[niHouseNr],     &r.Names[niStreet]};
}

bool Before(const ResultAddress* a, const ResultAddress* b) {
    if (a->StreetX != b->StreetX) {
        return a->StreetX < b->StreetX;
    }
    if (a->StreetY != b->StreetY) {
        return a->StreetY < b->StreetY;
    }
    const auto x = SortedNames(*a);
    const auto y = SortedNames(*b);
    for (size_t i = 0; i < x.size(); ++i) {
        if (*x[i] != *y[i]) {
            return *x[i] < *y[i];
        }
    }
    // Among equal addresses the best score comes first, and AfterCollect keeps the first.
    return a->TotalScore > b->TotalScore;
}

bool Equal(const ResultAddress* a, const ResultAddress* b) {
    if (a->StreetX != b->StreetX || a->StreetY != b->StreetY) {
        return false;
    }
    const auto x = SortedNames(*a);
    const auto y = SortedNames(*b);
    for (size_t i = 0; i < x.size(); ++i) {
        if (*x[i] != *y[i]) {
            return false;
        }
    }
    return true;
}

} // namespace

int32_t HouseNumberDuplicateFilter::Collect(ResultAddress& entry) {
    if (m_settings != nullptr && m_settings->FilterDuplicateHNr && entry.DetailLevel > dlStreet &&
        entry.DetailLevel != dlCombinedTransport) {
        m_candidates.push_back(&entry);
    }
    return 0;
}

int32_t HouseNumberDuplicateFilter::AfterCollect() {
    std::stable_sort(m_candidates.begin(), m_candidates.end(), Before);
    // Equal entries are neighbours after the sort, so comparing with the predecessor is enough:
    // scores 90, 80 and 80 for one address leave only the 90.
    for (size_t i = 1; i < m_candidates.size(); ++i) {
        if (Equal(m_candidates[i], m_candidates[i - 1])) {
            m_candidates[i]->RemovalMark = true;
        }
    }
    // Drops the borrowed pointers, so the next run can't meet entries of this one.
    m_candidates.clear();
    return 0;
}

int32_t HouseNumberDuplicateFilter::Judge(ResultAddress& entry) {
    return entry.RemovalMark ? kRemove : 0;
}
