/*
 * Answers queries about a finished route: the figures of one section between two stations, its
 * pause values, its durations, and the column counts of the evaluation layouts. The queries that
 * take a route run inside ItineraryGuarded and look the route up in the lister's list before
 * touching it. The section query does most of the work: it builds the route list, finds the two
 * station records bounding the section in the list tree, and derives distance and time from the
 * entries between them. The tree and the entries are therefore read only after BuildRouteList,
 * with the RouteListLocks held.
 */
#include "routing/lister/itinerary/SectionQueries.h"

#include "common/variant/VariantArray.h"
#include "platform/com/OwnedVariant.h"
#include "routing/base/RouteListEntry.h"
#include "routing/base/RouteLock.h"
#include "routing/base/RtgException.h"
#include "routing/lister/core/ListerLog.h"
#include "routing/lister/core/RouteLister.h"
#include "routing/lister/itinerary/ItineraryGuard.h"
#include "routing/lister/itinerary/RouteListBuilding.h"
#include "routing/lister/results/Route.h"
#include "routing/options/GeneralOptions.h"

namespace rtg {

namespace {

// The m_Importance value by which SectionRecords tells a station's record from the other level-0
// entries.
constexpr int32_t kStationLevel = 1;

namespace sectioninfo {
// Each key is also the row it is stored in. GetSectionInfo writes the values by literal row
// number, so keys and rows must change together.
constexpr int32_t Distance = 0;
constexpr int32_t Duration = 1;
constexpr int32_t Emission = 2;
constexpr int32_t TollDistance = 3;
constexpr int32_t CountryTollCosts = 4;
} // namespace sectioninfo

// A VT_I4 variant owns no memory, so the returned temporary needs no VariantClear.
VARIANT Long(int32_t value) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = value;
    return v;
}

// The segment indices of the stations section - 1 and section among the level-0 entries.
bool SectionRecords(CRoute& route, int32_t alternative, int32_t section, int32_t& previous,
                    int32_t& current) {
    CResultListTree& tree = route.Tree(alternative);
    const std::vector<RouteListEntry>& records = route.Alternative(alternative).Entries;
    TreePosition position;
    TreeElement* element = nullptr;
    ExtBSTR error;
    int32_t level = 0;
    int32_t counted = 0;
    previous = 0;
    current = 0;
    // Section n lies between the station records n and n + 1, so n + 1 of them are counted. With
    // stations at entries 0, 4 and 9, section 2 stops after the third and gives previous 4 and
    // current 9. A tree that ends earlier gives false, and the two outputs are then not usable.
    while (counted < section + 1) {
        if (!tree.MoveNext(position, element, error, level, 0, true, true)) {
            return false;
        }
        if (!element->Item || element->Item->Kind != RouteListItem::kRouteEntry) {
            continue;
        }
        const int32_t index = element->Item->Index;
        // The index comes from the tree but addresses the entries, so it is checked against their
        // size before use.
        if (index >= 0 && static_cast<size_t>(index) < records.size() &&
            records[static_cast<size_t>(index)].m_Importance == kStationLevel) {
            previous = current;
            current = index;
            ++counted;
        }
    }
    return true;
}

} // namespace

// Fills result with a table of five rows and two columns, the key in column 0 and the value in
// column 1. Sections count from 1. A route that is not in the list gives E_FAIL, and a null result
// gives E_POINTER.
HRESULT GetSectionInfo(CRouteLister& lister, IRoute* route, int32_t alternative, int32_t section,
                       VARIANT* result) {
    ListerLogLine("%d CRouteLister::GetSectionInfo BEGIN");
    return ItineraryGuarded(lister, u"GetSectionInfo", IID_IRouteLister5, [&]() -> HRESULT {
        if (alternative < 0 || alternative > 4) {
            throw ArgumentError(
                ExtBSTR(u"CROUTELISTER::GetSectionInfo - Value of AltRoute is invalid."));
        }
        CRoute* found = lister.FindRouteInList(route);
        if (found == nullptr) {
            return E_FAIL;
        }
        if (result == nullptr) {
            return E_POINTER;
        }
        int32_t stations = 0;
        bool metric = true;
        {
            // Refused while the route is in use.
            const RouteLock lock(found->m_Lock, found->m_InUse);
            // Both values are copied out because this lock ends with the block, before
            // RouteListLocks is taken below.
            stations = static_cast<int32_t>(found->Stations().size());
            metric = found->m_General.UseMetricSystem;
        }
        // Four stations have the sections 1 to 3; with fewer than two stations no section is
        // valid.
        if (section < 1 || section > stations - 1) {
            throw ArgumentError(
                ExtBSTR(u"CROUTELISTER::GetSectionInfo - Value of Section is invalid."));
        }
        // The caller's value is replaced by the section's cells, which become the caller's.
        VariantClear(result);
        // The caller's old value is already gone here, even if a later step fails.
        VariantArray cells(*result, 5, 0, 2, 0);
        if (!cells.HasData()) {
            return E_OUTOFMEMORY;
        }
        const RouteListLocks locks(lister, *found);
        BuildRouteList(lister, *found, alternative, false);
        // The station count above came from the route; this checks the section against the level-0
        // entries of the list just built.
        if (section >= found->Tree(alternative).Counter(0)) {
            return E_INVALIDARG;
        }
        int32_t previous = 0;
        int32_t current = 0;
        if (!SectionRecords(*found, alternative, section, previous, current)) {
            return E_FAIL;
        }
        // A station after the first is reached at the end of the segment its record carries
        // (the engine's listing marks the last segment of each leg with its station): the
        // section runs from the end of the previous station's record to the end of this one's,
        // so that the sections add up to the route and no segment is counted in the section
        // after its own. A station record of its own (no distance, no time) reads the same.
        const std::vector<RouteListEntry>& records = found->Alternative(alternative).Entries;
        // If record 4 starts at 300 with a length of 50 and record 9 at 900 with 100, the ends are
        // 350 and 1000 and the section measures 650. Entry 0 counts without its length, so section
        // 1 begins at the route's start.
        const auto endOf = [&records](int32_t index) {
            const RouteListEntry& record = records[static_cast<size_t>(index)];
            return record.m_Value1 + (index > 0 ? record.m_Distance : 0);
        };
        int32_t distance = endOf(current) - endOf(previous);
        // Only the difference is converted, and the cast drops the fraction: 650 metres become 710
        // yards.
        if (!metric) {
            distance = static_cast<int32_t>(distance * kYardsPerMetre);
        }
        int32_t duration = 0;
        // The previous station's own record belongs to the section before, so the sum starts one
        // after it: entries 5 to 9 in the example.
        for (int32_t i = previous + 1; i <= current; ++i) {
            duration += records[static_cast<size_t>(i)].m_Time;
        }
        const int32_t keys[] = {sectioninfo::Distance, sectioninfo::Duration, sectioninfo::Emission,
                                sectioninfo::TollDistance, sectioninfo::CountryTollCosts};
        for (int32_t row = 0; row < 5; ++row) {
            cells.SetAt(Long(keys[row]), row, 0);
        }
        cells.SetAt(Long(distance), 0, 1);
        cells.SetAt(Long(duration), 1, 1);
        OwnedVariant value;
        const auto& sets = found->Alternative(alternative).Emissions;
        // Only the first set with a type of at least 1 is asked. If there is none, or the call
        // fails, row 2 gets no value here.
        for (size_t set = 0; set < sets.size(); ++set) {
            if (sets[set].Type() >= 1) {
                if (SUCCEEDED(found->GetSectionEmissions(value.Out(), alternative,
                                                         static_cast<int32_t>(set), section))) {
                    cells.SetAt(value.Get(), 2, 1);
                }
                break;
            }
        }
        int32_t tollDistance = 0;
        if (!found->CountryInfo(alternative).SectionTolls.empty() &&
            SUCCEEDED(found->GetSectionToll(alternative, section, value.Out(), &tollDistance))) {
            cells.SetAt(value.Get(), 4, 1);
        }
        // Written in every case, as 0 when the alternative has no section tolls, whereas the costs
        // in row 4 are set only on success.
        cells.SetAt(Long(tollDistance), 3, 1);
        lister.RefreshMapViews();
        ListerLogLine("%d CRouteLister::GetSectionInfo END");
        return S_OK;
    });
}

// A route that is not in the list gives S_FALSE and leaves the outputs untouched, so a caller
// testing only SUCCEEDED would read unset values.
HRESULT GetPauseInfo(CRouteLister& lister, IRoute* route, int32_t alternative, int32_t* buffer,
                     int32_t* prescribed, int32_t* respite) {
    return ItineraryGuarded(lister, u"GetPauseInfo", IID_IRouteLister5, [&]() -> HRESULT {
        if (alternative < 0 || alternative > 4) {
            throw ArgumentError(ExtBSTR(u"CROUTELISTER: Value of AltRoute is invalid."));
        }
        CRoute* found = lister.FindRouteInList(route);
        if (found == nullptr) {
            return S_FALSE;
        }
        if (buffer == nullptr || prescribed == nullptr || respite == nullptr) {
            return E_POINTER;
        }
        const RouteLock lock(found->m_Lock, found->m_InUse);
        CSyncLock results(found->DataLock());
        // Waits without a time limit. The three values are copied under one hold of the lock, so
        // they belong together.
        results.Lock(INFINITE);
        const AlternativeRouteData& data = found->Alternative(alternative);
        *buffer = data.PauseBuffer;
        *prescribed = data.PausePrescribed;
        *respite = data.PauseRespite;
        return S_OK;
    });
}

HRESULT GetDurationAndDistanceOfRoute(CRouteLister& lister, IRoute* route, VARIANT* result) {
    return ItineraryGuarded(lister, u"GetDurationAndDistanceOfRoute", IID_IRouteLister5,
                            [&]() -> HRESULT {
                                CRoute* found = lister.FindRouteInList(route);
                                if (found == nullptr) {
                                    return E_FAIL;
                                }
                                return found->GetDurationAndDistance(result);
                            });
}

HRESULT GetDynamicDurationsOfRoute(CRouteLister& lister, IRoute* route, VARIANT* result) {
    return ItineraryGuarded(lister, u"GetDynamicDurationsOfRoute", IID_IRouteLister,
                            [&]() -> HRESULT {
                                CRoute* found = lister.FindRouteInList(route);
                                if (found == nullptr) {
                                    return E_FAIL;
                                }
                                return found->GetDynamicDurations(result);
                            });
}

// Needs neither lister nor route. An unknown type sets the amount to 0 and returns E_FAIL.
HRESULT GetAmountEntriesOfEvaluationTyp(int32_t type, int32_t* amount) {
    if (amount == nullptr) {
        return E_POINTER;
    }
    // Each layout's column count is the number of its last row.
    switch (type) {
    // This relies on each layout numbering its columns from 1 without gaps; a column added at the
    // end must replace the name used here.
    case eetStandardFields:
        *amount = esfLinkDistance;
        return S_OK;
    case eetVariant1Fields:
        *amount = ev1fSuccRoad;
        return S_OK;
    case eetVariant2Fields:
        *amount = ev2StayTime;
        return S_OK;
    case eetCorridorFields:
        *amount = ecKm;
        return S_OK;
    default:
        *amount = 0;
        return E_FAIL;
    }
}

} // namespace rtg
