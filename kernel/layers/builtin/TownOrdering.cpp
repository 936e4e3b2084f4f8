/*
 * Reorders a list of record pointers in place by running stages over one range whose start stays
 * fixed. A stage that finds a match pulls the end in, so the next stage reorders only what is left
 * in front; a stage without a match leaves the range as wide as it was. The prefix stages share
 * one routine and differ only in the field accessor they are given. The handle functions at the
 * end stand apart: a list has to be sorted by the first before the second can search it.
 */
#include "kernel/layers/builtin/TownOrdering.h"

#include "kernel/geoquery/HouseNumber.h"
#include "platform/base/CaseFold.h"

#include <algorithm>

namespace builtinlayers {

namespace {

using Range = std::vector<TownRecord*>::iterator;
using FieldOf = std::u16string_view (*)(const TownRecord&);

std::u16string_view TownOf(const TownRecord& r) {
    return r.m_town.View();
}
std::u16string_view DistrictOf(const TownRecord& r) {
    return r.m_district.View();
}
std::u16string_view StreetOf(const TownRecord& r) {
    return r.m_street.View();
}

// The case-insensitive comparison of the first n characters of a and b.
int CompareNoCase(std::u16string_view a, std::u16string_view b, size_t n) {
    const std::u16string fa = platform::base::FoldCase(a.substr(0, std::min(n, a.size())));
    const std::u16string fb = platform::base::FoldCase(b.substr(0, std::min(n, b.size())));
    return fa.compare(fb);
}

bool PrefixBefore(std::u16string_view a, std::u16string_view b) {
    return CompareNoCase(a, b, std::min(a.size(), b.size())) < 0;
}

// A name shorter than the key is compared only over its own length, so the name "Bad" matches the
// key "Bad Ems".
bool PrefixMatches(std::u16string_view name, std::u16string_view key, size_t n) {
    return CompareNoCase(name, key, std::min(name.size(), n)) == 0;
}

// Moves the records of [begin, end) that match a prefix of the value to the front, trying the
// longest prefix first; end becomes the end of the matching group.
void PrefixStage(Range begin, Range& end, FieldOf field, std::u16string_view value) {
    // With the value "Berlin" and the names "Bern" and "Bonn", the keys "Berlin", "Berli" and
    // "Berl" find nothing; "Ber" matches "Bern", which becomes the whole group. An empty value
    // skips the loop and leaves the end alone.
    for (size_t n = value.size(); n >= 1; --n) {
        const std::u16string_view key = value.substr(0, n);
        // This is a binary search: it presumes that the records whose field sorts before the key
        // stand first in the range.
        const Range found = std::partition_point(
            begin, end, [&](const TownRecord* r) { return PrefixBefore(field(*r), key); });
        if (found == end || PrefixBefore(key, field(**found))) {
            continue;
        }
        end = std::stable_partition(
            begin, end, [&](const TownRecord* r) { return PrefixMatches(field(*r), key, n); });
        return;
    }
}

// The town, a blank and the district, upper-cased letter by letter also beyond ASCII: a user's
// "MÜNCHEN" names the search's "München".
std::u16string TownAndDistrict(std::u16string_view town, std::u16string_view district) {
    // The blank is added even without a district and keeps two cases apart: town "Bad Ems" alone
    // gives "BAD EMS " with a trailing blank, town "Bad" with district "Ems" gives "BAD EMS".
    std::u16string text(town);
    text += u' ';
    text += district;
    return platform::base::FoldCase(text);
}

int Parity(int32_t value) {
    return value % 2;
}

} // namespace

bool HouseNumberMatches(const TownRecord& record, int32_t first, int32_t last) {
    int32_t low = -1;
    int32_t high = -1;
    geoquery::HouseNumberRange(record.m_houseNumber.View(), &low, &high, u"-");
    if (low == -1 && high == -1) {
        return false;
    }
    if (first == last) {
        if (low == high) {
            return low == first;
        }
        // A range with two odd or two even ends stands for one side of the street: 1-9 refuses 4
        // and takes 5. A range with mixed ends, such as 1-4, takes both parities.
        if ((Parity(first) == 0 && Parity(low) == 1 && Parity(high) == 1) ||
            (Parity(first) == 1 && Parity(low) == 0 && Parity(high) == 0)) {
            return false;
        }
        return low <= first && first <= high;
    }
    if (low != high) {
        if (Parity(first) != Parity(low) && Parity(last) != Parity(high)) {
            return false;
        }
        // The record's range has to cover the whole asked range: 1-9 fits an asked 3-7, but 3-5
        // does not fit an asked 1-9.
        return low <= first && last <= high;
    }
    if ((Parity(first) == 1 && Parity(last) == 1 && Parity(low) == 0) ||
        (Parity(first) == 0 && Parity(last) == 0 && Parity(low) == 1)) {
        return false;
    }
    return first <= low && low <= last;
}

// Compares the stored characters without case folding, and postcodes as text, so "10115" comes
// before "9000".
bool TownKeyOrder(const TownRecord& a, const TownRecord& b) {
    const std::u16string countryA = a.CountryText();
    const std::u16string countryB = b.CountryText();
    if (countryA != countryB) {
        return countryA < countryB;
    }
    if (a.m_postcode.View() != b.m_postcode.View()) {
        return a.m_postcode.View() < b.m_postcode.View();
    }
    if (a.m_town.View() != b.m_town.View()) {
        return a.m_town.View() < b.m_town.View();
    }
    return a.m_district.View() < b.m_district.View();
}

void OrderResults(std::vector<TownRecord*>& results, const TownQueryInput& input,
                  bool postcodeOrdering) {
    const Range begin = results.begin();
    Range end = results.end();
    if (begin == end) {
        return;
    }
    const std::u16string town = input.town.substr(0, 40);
    PrefixStage(begin, end, &TownOf, town);

    if (postcodeOrdering && !input.postcode.empty()) {
        std::stable_sort(begin, end, [](const TownRecord* a, const TownRecord* b) {
            return TownKeyOrder(*a, *b);
        });
        // Only the shorter of the two postcodes' lengths is compared, so a typed "10" brings
        // "10115" forward. The partition is stable, so both groups keep the key order of the sort
        // above.
        std::stable_partition(begin, end, [&](const TownRecord* r) {
            const std::u16string_view postcode = r->m_postcode.View();
            const size_t n = std::min(postcode.size(), input.postcode.size());
            return CompareNoCase(postcode, input.postcode, n) == 0;
        });
        return;
    }

    if (!input.district.empty()) {
        PrefixStage(begin, end, &DistrictOf, input.district);
    } else {
        // The probe has an empty district, so only a record of exactly this town without a
        // district equals it. If the search does not land on one, the whole town group goes on to
        // the street stage.
        const std::u16string probe = TownAndDistrict(town, u"");
        const auto differs = [&](const TownRecord* r) {
            return TownAndDistrict(r->m_town.View(), r->m_district.View()) != probe;
        };
        const Range found = std::partition_point(begin, end, differs);
        if (found != end && !differs(*found)) {
            end =
                std::stable_partition(begin, end, [&](const TownRecord* r) { return !differs(r); });
        }
    }
    if (!input.street.empty()) {
        PrefixStage(begin, end, &StreetOf, input.street);
    }
    if (input.firstHouseNumber != 0) {
        std::stable_partition(begin, end, [&](const TownRecord* r) {
            return HouseNumberMatches(*r, input.firstHouseNumber, input.lastHouseNumber);
        });
    }
}

void SortHandles(std::vector<int64_t>& handles) {
    std::sort(handles.begin(), handles.end());
}

bool ContainsHandle(const std::vector<int64_t>& sortedHandles, int64_t handle) {
    const auto it = std::lower_bound(sortedHandles.begin(), sortedHandles.end(), handle);
    return it != sortedHandles.end() && *it == handle;
}

} // namespace builtinlayers
