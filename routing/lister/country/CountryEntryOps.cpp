/*
 * Fills, sums and copies country entries so that an entry's own figures and its embedded toll
 * result change together. Reset gives the empty state from which both the evaluation and the copy
 * start, and the copy is built as a reset, a transfer of the fields that are not summed, and a
 * merge. A field added to the entry therefore has to be handled in the reset and in the merge or
 * the copy, or copies lose it. Section positions are matched to toll sections by index throughout.
 */
#include "routing/lister/country/CountryEntryOps.h"

#include "routing/base/RtgException.h"

namespace rtg {

namespace {

// Both arrays share the parameter N, so arrays of different lengths do not compile.
template <class T, size_t N> void AddArray(T (&into)[N], const T (&from)[N]) {
    for (size_t i = 0; i < N; ++i) {
        into[i] += from[i];
    }
}

} // namespace

void ResetCountryEntry(CountryEntry& entry, int32_t countryCode, int64_t segmentTollSum,
                       bool needsVignette, int32_t metresOnVignetteRoads, int32_t metresOnTollRoads,
                       int32_t metresOnMotorways, int32_t distance, int32_t time) {
    entry.CountryCode = countryCode;
    entry.SegmentTollSum = segmentTollSum;
    entry.NeedsVignette = needsVignette;
    entry.MetresOnVignetteRoads = metresOnVignetteRoads;
    entry.MetresOnTollRoads = metresOnTollRoads;
    entry.MetresOnMotorways = metresOnMotorways;
    entry.Distance = distance;
    entry.Time = time;
    entry.Descriptions.clear();
    entry.VehicleClasses.clear();
    entry.CountryResult = toll::SCountry();
    entry.TollSections.clear();
    entry.SectionPositions.clear();
}

CountryEntry MakeCountryEntry(int32_t countryCode, int64_t segmentTollSum, bool needsVignette,
                              int32_t metresOnVignetteRoads, int32_t metresOnTollRoads,
                              int32_t metresOnMotorways, int32_t distance, int32_t time) {
    CountryEntry entry;
    ResetCountryEntry(entry, countryCode, segmentTollSum, needsVignette, metresOnVignetteRoads,
                      metresOnTollRoads, metresOnMotorways, distance, time);
    return entry;
}

void AssignCountryResult(CountryEntry& entry, const toll::SCountry& result) {
    // Tested before anything is written, so a mismatch leaves the entry unchanged.
    if (static_cast<int32_t>(result.countryCode) != entry.CountryCode) {
        throw RtgException(E_FAIL, ExtBSTR(u"Country list inconsistent"));
    }
    entry.CountryResult = result;
    entry.TollSections.clear();
    entry.SectionPositions.clear();
}

// Does not compare the country codes; the caller has to pair the entries. other must be a
// different object, since a vector cannot insert its own range into itself.
void MergeCountryEntry(CountryEntry& entry, const CountryEntry& other) {
    entry.NeedsVignette = entry.NeedsVignette || other.NeedsVignette;
    entry.SegmentTollSum += other.SegmentTollSum;
    entry.MetresOnVignetteRoads += other.MetresOnVignetteRoads;
    entry.MetresOnTollRoads += other.MetresOnTollRoads;
    entry.MetresOnMotorways += other.MetresOnMotorways;
    entry.Distance += other.Distance;
    entry.Time += other.Time;
    entry.Descriptions.insert(entry.Descriptions.end(), other.Descriptions.begin(),
                              other.Descriptions.end());
    entry.VehicleClasses.insert(entry.VehicleClasses.end(), other.VehicleClasses.begin(),
                                other.VehicleClasses.end());

    toll::SCountry& into = entry.CountryResult;
    const toll::SCountry& from = other.CountryResult;
    into.totalDuration += from.totalDuration;
    into.totalDistance += from.totalDistance;
    into.tollDistance += from.tollDistance;
    AddArray(into.duration, from.duration);
    AddArray(into.distance, from.distance);
    AddArray(into.tollDistanceByClass, from.tollDistanceByClass);
    AddArray(into.distanceByTollType, from.distanceByTollType);
    AddArray(into.costsByTollType, from.costsByTollType);
    into.byTypeFlag = static_cast<uint8_t>(into.byTypeFlag | from.byTypeFlag);
    into.hasTollSections = static_cast<uint8_t>(into.hasTollSections | from.hasTollSections);
    into.mixedCurrencies = static_cast<uint8_t>(into.mixedCurrencies | from.mixedCurrencies);
    into.tollSectionCount = static_cast<uint16_t>(into.tollSectionCount + from.tollSectionCount);

    // Uses the count after the addition, so other's sections are also looked at when only entry
    // had some.
    if (into.tollSectionCount > 0) {
        entry.TollSections.insert(entry.TollSections.end(), other.TollSections.begin(),
                                  other.TollSections.end());
        // Stops at the shorter list, so a section without a position adds none. Index pairing
        // holds after the merge only if entry had as many positions as sections before it.
        for (size_t i = 0; i < other.TollSections.size() && i < other.SectionPositions.size();
             ++i) {
            entry.SectionPositions.push_back(other.SectionPositions[i]);
        }
    }
}

void AssignCountryEntry(CountryEntry& entry, const CountryEntry& source) {
    // Resetting first would otherwise wipe the source of a self-assignment.
    if (&entry == &source) {
        return;
    }
    // The sums start at zero so that the merge below reproduces the source: a distance of 12000
    // becomes 0 + 12000.
    ResetCountryEntry(entry, source.CountryCode, 0, false, 0, 0, 0, 0, 0);
    const toll::SCountry& from = source.CountryResult;
    toll::SCountry& into = entry.CountryResult;
    into.countryCode = from.countryCode;
    into.currency = from.currency;
    // A fresh result has the toll-table distance flag set; the copy takes the source's, and
    // the further value, marker and text that a merge never adds.
    into.byTypeFlag = 0;
    into.tollCosts = from.tollCosts;
    into.nationalCostMarker = from.nationalCostMarker;
    into.name = from.name;
    MergeCountryEntry(entry, source);
}

} // namespace rtg
