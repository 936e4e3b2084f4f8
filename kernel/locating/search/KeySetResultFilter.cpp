/*
 * Thins the result list in two passes and grades single results. Collect offers the states of each
 * result, by serial number, to a shared map that Offer keeps free of dominated entries; Judge then
 * removes a result whose number is no longer in the map, so it relies on Collect having seen the
 * whole list. One class serves both filters: the conflict flag picks remapped word classes and
 * limits the comparison to pairs of different level. The two functions at the end keep no state.
 */
#include "kernel/locating/search/KeySetResultFilter.h"

#include "kernel/locating/index/LocatingStatistics.h"
#include "kernel/locating/index/ResultAddress.h"
#include "kernel/locating/index/WordMatcher.h"
#include "kernel/locating/search/SearchSettings.h"

int32_t KeySetResultFilter::Reset() {
    m_kept.clear();
    if (m_bConflict) {
        // With the preference on, all four flags end up true, and Apply then leaves the list
        // untouched.
        const bool preferStreet =
            m_settings != nullptr && m_settings->PreferStreetOnCityStreetConflicts;
        m_remap.flags[0] = true;
        m_remap.flags[2] = true;
        m_remap.flags[1] = preferStreet;
        m_remap.flags[3] = preferStreet;
    }
    return 0;
}

void KeySetResultFilter::Apply(CResultList& list) {
    if (!DistinguishesCategories(m_remap)) {
        return;
    }
    if (m_bConflict && m_settings != nullptr && m_settings->SingleFieldInput) {
        return;
    }
    ResultListFilter::Apply(list);
}

// Equal or incomparable states stay side by side: with {1,3} kept, an offered {1,2} evicts it,
// while an offered {2,2} joins it.
void KeySetResultFilter::Offer(uint32_t key, std::vector<int32_t> states, bool townLevel) {
    const ScoreVector offered(states);
    for (auto it = m_kept.begin(); it != m_kept.end();) {
        // Two town results, or two of street level and finer, never compete in the conflict
        // filter.
        if (m_bConflict && it->second.second == townLevel) {
            ++it;
            continue;
        }
        const ScoreVector kept(it->second.first);
        if (ScoreVector::ParetoLess(kept, offered)) {
            return;
        }
        if (ScoreVector::ParetoLess(offered, kept)) {
            it = m_kept.erase(it);
        } else {
            ++it;
        }
    }
    m_kept[key] = {std::move(states), townLevel};
}

int32_t KeySetResultFilter::Collect(ResultAddress& entry) {
    if (entry.DetailLevel == dlCombinedTransport) {
        return 0;
    }
    const StatisticsTimer timer(m_bConflict ? lcTimeConflictFilter : lcTimeParetorFilter);
    if (m_bConflict) {
        Offer(entry.SerialNumber, MapCategories(m_remap, entry.WordClasses),
              entry.DetailLevel < dlStreet);
    } else {
        Offer(entry.SerialNumber, entry.WordStates, false);
    }
    return 0;
}

int32_t KeySetResultFilter::Judge(ResultAddress& entry) {
    // Must match the exemption in Collect: a combined transport is never put in the map, so the
    // lookup below would remove it.
    if (entry.DetailLevel == dlCombinedTransport) {
        return 0;
    }
    const StatisticsTimer timer(m_bConflict ? lcTimeConflictFilter : lcTimeParetorFilter);
    return m_kept.count(entry.SerialNumber) == 0 ? kRemove : 0;
}

namespace {

// At least the value, or one of the "no input" / "no result" values allowed.
bool AtLeast(int32_t value, int32_t minimum, bool noResultAllowed) noexcept {
    // For a minimum of 6, the value 2 passes in any case, 1 only with the flag, and 3 to 5 fail.
    return value >= minimum || value == 2 || (noResultAllowed && value == 1);
}

} // namespace

// Tests run from strictest to loosest and the first that holds decides. Five 7s with one unmatched
// word give 5, because only the tests for 7 and 6 look at unmatched words. A house number that is
// neither 1, 2 nor at least 6 fails every test and gives 3.
int32_t ClassifyResult(int32_t p, int32_t t, int32_t s, int32_t h, int32_t a,
                       int32_t unmatched) noexcept {
    const auto exactOrNone = [](int32_t v) { return v == 7 || v == 2; };
    if (exactOrNone(p) && exactOrNone(t) && exactOrNone(s) && exactOrNone(h) && exactOrNone(a) &&
        unmatched == 0) {
        return 7;
    }
    if (AtLeast(p, 6, true) && AtLeast(t, 6, false) && AtLeast(s, 6, false) &&
        AtLeast(h, 6, true) && AtLeast(a, 6, false) && unmatched == 0) {
        return 6;
    }
    if (AtLeast(p, 5, true) && AtLeast(t, 5, false) && AtLeast(s, 5, false) &&
        AtLeast(h, 6, true) && AtLeast(a, 5, false)) {
        return 5;
    }
    // Postcode 3 with the rest at 7 gives 4 through the first alternative, where one strong place
    // field is enough. A street of 1 can pass only through the second, which wants both place
    // fields.
    if (AtLeast(h, 6, true) && AtLeast(a, 4, false) &&
        (((p >= 6 || t >= 6) && AtLeast(s, 6, false)) ||
         (AtLeast(p, 6, true) && AtLeast(t, 6, false) && AtLeast(s, 6, true)) ||
         (AtLeast(p, 4, true) && AtLeast(t, 4, false) && AtLeast(s, 4, false)))) {
        return 4;
    }
    return 3;
}

int32_t AddressClassificationOf(int32_t classification) noexcept {
    switch (classification) {
    case 3:
        return 1;
    case 4:
        return 2;
    case 5:
        return 3;
    case 6:
    case 7:
        return 4;
    default:
        return 0;
    }
}
