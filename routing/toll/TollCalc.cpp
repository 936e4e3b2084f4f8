/*
 * Turns a route, fed segment by segment, into priced toll sections per country. setNextSegment
 * sums each segment into a pending stretch (m_ext) and closes that stretch as a visit in m_visits
 * when it reaches a toll location or a via station; the locations go to m_found, and a visit
 * points into that list by index. A segment of another country, or the end-of-route marker, closes
 * the country: sections are matched between the found locations, runs are replaced by through
 * sections, and the rest is priced. The country's sums and cost list are then appended to
 * m_finished and m_finishedCosts under the same index. The steps share these lists and delete from
 * them, so indexes held across a deletion must be looked up again. An error in the status record
 * ends the calculation while the calls may still return true, so the status has to be read as
 * well.
 */
#include "routing/toll/TollCalc.h"

#include "common/text/FormatEngine.h"

#include <algorithm>
#include <climits>
#include <cstdarg>
#include <ctime>
#include <exception>
#include <limits>
#include <numeric>
#include <set>

namespace toll {

namespace {

constexpr const char* kSectionsLocation = "At TollCalc::calcTollSectionsForCountry. ";
constexpr const char* kNextLocation = "At TollCalc::setNextSegment. ";
// Counted in route list positions since the location was last added as a visit. With the last
// addition at position 100, the same open location at 120 still belongs to that visit and at 121
// starts a new one.
constexpr int32_t kOpenLocationGap = 20;
// Also in route list positions, measured from the last accepted change or the last new location.
// From position 50, differing flags at 60 are ignored and at 61 are accepted, which keeps short
// flag changes from splitting a location.
constexpr int32_t kTollChangeGap = 10;
// A stretch has to be longer than this before its share of standard toll is judged; at exactly
// 2000 no ratio is computed.
constexpr int32_t kRatioDistance = 2000;

bool Valid(int32_t index) {
    return index != kInvalidIndex;
}

// Adds in 64 bits so that many region distances cannot overflow. The result is 0 for an empty
// list, and the callers use a nonzero sum as the sign that the visit has mandatory toll.
int64_t MandatorySum(const TollLocationExt& visit) {
    return std::accumulate(visit.mandatoryTollDistances.begin(), visit.mandatoryTollDistances.end(),
                           int64_t{0});
}

// Uses localtime_r, which fills the caller's structure, instead of localtime with its shared
// static buffer. The result follows the time zone of the process and serves the trace text alone.
std::tm LocalTime(int64_t time) {
    const std::time_t t = static_cast<std::time_t>(time);
    std::tm local{};
    localtime_r(&t, &local);
    return local;
}

} // namespace

// The arguments pass through a C variadic list, so a std::string has to be handed over as c_str()
// and the argument types must match the format. The allocated buffer is copied into the returned
// string and freed by its unique_ptr.
std::string TollFormat(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    const std::unique_ptr<char[]> text = FormatAlloc(256, true, format, arguments, true);
    va_end(arguments);
    return text.get();
}

// Folds the toll types into two groups that can be summed: 0 and 3 to 7 give 0, 1 and 8 to 10 give
// 1. Other types, such as 2, give INT_MAX. Applying it to its own result changes nothing (0, 1 and
// INT_MAX map to themselves), so a list that was already merged can be merged again.
int32_t PriceGroup(int32_t tollType) {
    if (tollType == 0 || (tollType >= 3 && tollType <= 7)) {
        return 0;
    }
    if (tollType == 1 || (tollType >= 8 && tollType <= 10)) {
        return 1;
    }
    return INT_MAX;
}

namespace {

// The kept entry already carries a group in tollType, the new price still its own type, hence the
// conversion on one side only. A kept entry with INT_MAX is refused, so prices outside the two
// groups are never added together.
bool Matches(const LegPrice& kept, const LegPrice& price) {
    return kept.currency == price.currency && kept.country == price.country &&
           (kept.tollType == 0 || kept.tollType == 1) &&
           PriceGroup(price.tollType) == kept.tollType;
}

} // namespace

// Adds the price to the first entry with the same country, currency and group, or appends it with
// its type replaced by the group. Example: type 3 with 250 and type 5 with 100 in one country and
// currency become one entry of type 0 with 350, while a type 2 price stays an entry of its own.
void MergeLegPrice(std::vector<LegPrice>& list, const LegPrice& price) {
    for (LegPrice& kept : list) {
        // The addition runs in 64 bits before the clamp: 2,000,000,000 plus 500,000,000 gives
        // 2,500,000,000, which is stored as 2,147,483,647.
        if (Matches(kept, price)) {
            // The sum stops at the ends of its 32 bits.
            kept.price = static_cast<int32_t>(std::clamp<int64_t>(
                int64_t{kept.price} + price.price, std::numeric_limits<int32_t>::min(),
                std::numeric_limits<int32_t>::max()));
            return;
        }
    }
    LegPrice added = price;
    added.tollType = PriceGroup(price.tollType);
    list.push_back(added);
}

// Rebuilds the list through MergeLegPrice, so entries keep the order in which their group first
// appeared. The separate target list is needed because merging in place would compare entries with
// themselves.
void MergeLegPrices(std::vector<LegPrice>& list) {
    std::vector<LegPrice> kept;
    for (const LegPrice& price : list) {
        MergeLegPrice(kept, price);
    }
    list = std::move(kept);
}

// ---------------------------------------------------------------------------------------------

TollCalc::TollCalc(TollVehicle& vehicle, ITollDataReader& reader)
    : m_reader(reader), m_vehicle(vehicle) {}

bool TollCalc::TracingActive() const {
    return m_traceFlag || m_reader.LogActivated();
}

// The caller has built the text by the time this is called, whether tracing is on or not. Places
// that format much text therefore ask TracingActive first and append to m_trace directly.
void TollCalc::Trace(const std::string& text) {
    if (TracingActive()) {
        m_trace += text;
    }
}

void TollCalc::TraceSegment(const TollSegment& segment, const std::string& message) {
    if (TracingActive()) {
        m_trace += TollFormat("setNextSegment.Segm %5d, Flag %d, StreetNbIdx %5d : %hhs \n",
                              segment.routeListIndex, segment.tollFlags, segment.streetIndex,
                              message.c_str());
    }
}

// Clears what was collected over the countries and then the state of the current one. The value -1
// in m_country means that no country is open, so the next segment starts one without closing
// another. The toll change detector is not touched here; it has a reset of its own.
bool TollCalc::resetResultLists(TollError& status) {
    try {
        m_finishedCosts.clear();
        m_finished.clear();
        m_legDistances.clear();
        m_country = -1;
    } catch (...) {
        status.Set(codes::kResetFailed, "At TollCalc::resetResultLists. ",
                   "The reseting of the old toll result lists failed with exception. ");
        return false;
    }
    return resetCountryResult(status);
}

// Drops the pending stretch, locations, visits, costs and sections together, because visits and
// sections refer to m_found by index and would point to wrong places if only some of the lists
// were emptied. The finished countries stay.
bool TollCalc::resetCountryResult(TollError& status) {
    try {
        m_ext = TollLocationExt();
        m_found.clear();
        m_visits.clear();
        m_costs.clear();
        m_used.clear();
        m_result = CountryTollResult();
    } catch (...) {
        status.Set(codes::kResetFailed, "At TollCalc::resetCountryResult. ",
                   "The reseting of the results for one country failed with exception. ");
        return false;
    }
    return true;
}

// With m_detectorSet false, the next segment that is accumulated counts as a toll change whatever
// its flags are, so the first location after the reset becomes a new visit.
void TollCalc::resetTollChangeDetector() {
    m_lastAdded = kInvalidIndex;
    m_detectorIndex = kInvalidIndex;
    m_detectorFlags = 0;
    m_detectorSet = false;
}

// Puts all mandatory toll into region 0. The result is used as an index into
// mandatoryTollDistances, which grows to fit it, so it must not be negative.
int32_t TollCalc::MandatoryTollRegion(const TollSegment& /*segment*/) {
    return 0;
}

// Takes the standard toll flag from a stretch that is mostly free of it. The flags of a stretch
// are ORed together, so one short toll segment marks all of it; this check undoes that for long
// stretches. Afterwards a type 1 section to the location can be used only if the toll gap flag is
// set.
void TollCalc::RatioCheck() {
    if (m_ext.distance > kRatioDistance && (m_ext.flags & tollflag::kStdToll) != 0) {
        const double ratio = static_cast<double>(static_cast<uint32_t>(m_ext.stdTollDistance)) /
                             static_cast<double>(static_cast<uint32_t>(m_ext.distance));
        // Example: 1400 of 3000 is about 0.47, so the flag is cleared and ratioTooSmall is set,
        // which also makes TollChangeLimit stop here. With 1500 of 3000 the ratio is exactly 0.5
        // and the flag stays.
        if (ratio < 0.5) {
            m_ext.flags &= static_cast<uint8_t>(~tollflag::kStdToll);
            m_ext.ratioTooSmall = 1;
            // On a via station the pending stretch has no location index yet, so the trace shows
            // -1. For a toll location the index must be set before this call.
            const int32_t id = Valid(m_ext.locationIndex) &&
                                       m_ext.locationIndex < static_cast<int32_t>(m_found.size())
                                   ? m_found[static_cast<size_t>(m_ext.locationIndex)].id
                                   : -1;
            Trace(TollFormat("         Ratio of std toll flags (%f) too small before toll "
                             "location %d. No toll sections to this location will be "
                             "considered.\n",
                             ratio, id));
        }
    }
}

// Marks the last visit as left by an exit when the segment directly after its last segment lies on
// another street. One position later the test no longer holds, so this has to run for each segment
// that leaves a location, before m_visits gets a new entry.
void TollCalc::ExitManoeuvre(const TollSegment& segment) {
    if (!m_found.empty() && !m_visits.empty()) {
        TollLocationExt& last = m_visits.back();
        if (segment.routeListIndex == last.lastSegmentAtLocation + 1 &&
            segment.streetIndex != last.streetIndex) {
            last.manoeuvre = kManoeuvreExit;
        }
    }
}

// An open toll location has exactly one section, which starts and ends at the location itself.
// Both offsets must lead to the same such section. Passing one offset twice asks whether a single
// location is open; passing those of two locations asks whether they are the same open toll point.
bool TollCalc::isOpenTollLocation(int32_t offsetA, int32_t offsetB, TollError& status) {
    const int32_t country = m_reader.CurrentCountry();
    std::vector<TollSectionRecord> a;
    std::vector<TollSectionRecord> b;
    m_reader.GetTollSections(country, offsetA, status, a);
    m_reader.GetTollSections(country, offsetB, status, b);
    return a.size() == 1 && b.size() == 1 && a[0].fromLocationId == a[0].toLocationId &&
           b[0].fromLocationId == b[0].toLocationId && a[0].id == b[0].id;
}

// Takes the segments in route order; the country number is read from the level of the end node.
// False means an error was just recorded in the status; true does not prove success, because an
// error found while closing a country, or one set before the call, also ends in true.
bool TollCalc::setNextSegment(const TollSegment& segment, TollError& status) {
    const uint16_t country = static_cast<uint16_t>(segment.toNode.level);
    // The leg of a stretch is the one on which it began. It is set once per stretch, so a stretch
    // that crosses a leg border without a via station stays with its first leg.
    if (!Valid(m_ext.legIndex)) {
        m_ext.legIndex = segment.legIndex;
    }
    // Closing a country needs this order: the country code is set first because the section
    // calculation reads it, and the pending stretch is pushed as the last visit so that its
    // distances take part and DeleteTollLocation has a following visit to merge into.
    if (m_country != -1 && m_country != country) {
        m_tollChange = false;
        m_detectorIndex = kInvalidIndex;
        m_detectorFlags = 0;
        m_detectorSet = false;
        m_result.countryCode = static_cast<uint16_t>(m_country);
        m_visits.push_back(m_ext);
        TraceSegment(segment, "push-backed last m_tollLocationExt in this country");
        TraceSegment(segment, "calcTollSectionsForCountry");
        calcTollSectionsForCountry(status);
        // Without sections the country is charged by distance; the value 0 lets
        // AddLegTollDistances count its toll distances.
        if (m_result.hasTollSections == 0) {
            m_result.byTypeFlag = 0;
        }
        // calcTollSectionsForCountry has appended one cost list on each of its paths, so this
        // single append keeps m_finished and m_finishedCosts at equal length and the same index
        // valid for both.
        m_finished.push_back(m_result);
        m_country = -1;
        // After an error the country's lists are left as they are. The pending stretch of a new
        // country needs the leg again because the reset wiped the one set at the top.
        if (status.Ok()) {
            resetCountryResult(status);
            m_ext.legIndex = segment.legIndex;
        }
        if (country == kEndOfRoute) {
            return true;
        }
        Trace(TollFormat("=== Begin new Country. ID=%d ====================================== \n",
                         country));
    }
    // The marker adds no distance. With an error already in the status, further segments are
    // skipped and not reported again.
    if (country == kEndOfRoute || !status.Ok()) {
        return true;
    }
    // The class indexes the per-class sums below, so a value above 7 must stop here before the
    // first of them is touched.
    if (segment.networkClass > 7) {
        status.Set(codes::kEndOfBlock, kNextLocation, "Segment network class > 7.");
        return false;
    }
    m_country = country;
    // Country sums.
    const uint8_t nc = segment.networkClass;
    m_result.totalDuration += segment.duration;
    m_result.totalDistance += segment.distance;
    m_result.duration[nc] += segment.duration;
    m_result.distance[nc] += segment.distance;
    if (segment.tollFlags != 0) {
        m_result.tollDistanceByClass[nc] += segment.distance;
        // The current country is not in m_finished yet, so the list's size is the index it will
        // get when it is closed. AddLegTollDistances looks the sums up by that index and the leg.
        m_legDistances[{m_finished.size(), segment.legIndex}] += segment.distance;
    }
    // Accumulation towards the next toll location.
    m_ext.flags |= segment.tollFlags;
    m_ext.viaStation = segment.viaStation;
    m_ext.time = segment.time;
    m_ext.distance += segment.distance;
    m_ext.duration += segment.duration;
    if ((segment.tollFlags & tollflag::kStdToll) != 0) {
        m_ext.stdTollDistance += segment.distance;
        m_ext.stdTollDuration += segment.duration;
    }
    if ((segment.tollFlags & tollflag::kExtraToll) != 0) {
        m_ext.extraTollDistance += segment.distance;
        m_ext.extraTollDuration += segment.duration;
    }
    if ((segment.tollFlags & tollflag::kMandatoryToll) != 0) {
        const size_t region = static_cast<size_t>(MandatoryTollRegion(segment));
        // The list grows on demand and new regions start at 0, so its length is the highest region
        // seen in this stretch plus one.
        if (m_ext.mandatoryTollDistances.size() <= region) {
            m_ext.mandatoryTollDistances.resize(region + 1, 0);
        }
        m_ext.mandatoryTollDistances[region] += segment.distance;
        m_ext.mandatoryTollDuration += segment.duration;
    }
    m_ext.lastSegment = segment.routeListIndex;
    // Toll change.
    if (!m_detectorSet || (segment.tollFlags != m_detectorFlags &&
                           segment.routeListIndex - m_detectorIndex > kTollChangeGap)) {
        m_detectorSet = true;
        m_detectorIndex = segment.routeListIndex;
        m_detectorFlags = segment.tollFlags;
        TraceSegment(segment, "TOLL_CHANGE_DETECTED.");
        m_tollChange = true;
    }
    TollLocationRecord location;
    bool found = false;
    try {
        found = m_reader.IsTollLocation(segment.toNode, status, location);
    } catch (const std::exception&) {
        status.Set(codes::kLocationSearchFailed, kNextLocation,
                   "The searching for a toll location failed with exception. ");
        return false;
    }
    if (!found) {
        ExitManoeuvre(segment);
        if (!status.Ok()) {
            status.AppendLocation(kNextLocation);
            return false;
        }
        // A via station away from a toll location closes the stretch as a visit without a location
        // index. If its segment is free of toll, viaWithoutToll makes the visit a border that
        // TollChangeLimit does not let a section search cross.
        if (segment.viaStation != kNoViaStation) {
            if (segment.tollFlags == 0) {
                m_ext.viaWithoutToll = 1;
                m_tollChange = true;
            } else {
                RatioCheck();
            }
            m_ext.manoeuvre = kManoeuvreExit;
            m_visits.push_back(m_ext);
            m_ext = TollLocationExt();
            TraceSegment(
                segment,
                "via-station at this routelistpos detected - push-back m_tollLocationExt !");
        }
        return true;
    }
    // The same location usually spans several segments, and these must not become several visits.
    // A new visit needs another id than the last location found, or a toll change in between.
    bool newVisit = m_found.empty() || location.id != m_found.back().id || m_tollChange;
    // Driving through the same open toll point again is a second charge even without a toll
    // change. The gap is tested first, so the two section reads are made only for locations that
    // lie far enough back.
    if (!newVisit && segment.routeListIndex - m_lastAdded > kOpenLocationGap &&
        isOpenTollLocation(location.firstSectionOffset, m_found.back().firstSectionOffset,
                           status)) {
        newVisit = true;
    }
    if (newVisit) {
        ExitManoeuvre(segment);
        m_tollChange = false;
        // Restarts the gap of the change detector at this location, so flag changes within the
        // next 10 positions do not count.
        m_detectorIndex = segment.routeListIndex;
        m_found.push_back(location);
        // The index is set before RatioCheck, which uses it to name the location in the trace, and
        // before the push, which stores a copy of the stretch.
        m_ext.locationIndex = static_cast<int32_t>(m_found.size()) - 1;
        m_ext.rank = segment.rank;
        m_ext.routeListIndex = segment.routeListIndex;
        m_ext.lastSegmentAtLocation = segment.routeListIndex;
        m_ext.streetIndex = segment.streetIndex;
        RatioCheck();
        m_visits.push_back(m_ext);
        m_lastAdded = segment.routeListIndex;
        if (TracingActive()) {
            const bool open = isOpenTollLocation(location.firstSectionOffset,
                                                 location.firstSectionOffset, status);
            TraceSegment(segment,
                         TollFormat(open ? "TOLL_ADD_LOCATION+Ext: Location ID %5d "
                                           "(isOpenTollLocation). \"%hhs\" "
                                         : "TOLL_ADD_LOCATION+Ext: Location ID %5d. \"%hhs\" ",
                                    location.id, location.name.c_str()));
        }
    } else {
        // A further segment at the location just found: its stretch is added to the existing visit
        // instead of opening another.
        TollLocationExt& last = m_visits.back();
        if (last.viaStation == kNoViaStation) {
            last.viaStation = segment.viaStation;
        }
        last.distanceAfterRank += static_cast<uint32_t>(m_ext.distance);
        last.durationAfterRank += m_ext.duration;
        // The segment with the lowest rank stands for the location, and the distance is split
        // around it. Example: with rank 4 first, a further 120 of rank 4 gives 120 after the rank;
        // then 80 of rank 2 makes it 200, which moves to the part before the rank and leaves 0
        // after it.
        if (segment.rank < last.rank) {
            last.rank = segment.rank;
            last.routeListIndex = segment.routeListIndex;
            last.distanceBeforeRank += last.distanceAfterRank;
            last.distanceAfterRank = 0;
            last.durationBeforeRank += last.durationAfterRank;
            last.durationAfterRank = 0;
        }
        last.lastSegmentAtLocation = segment.routeListIndex;
    }
    // The old stretch now belongs to a visit; accumulation towards the next location begins at
    // zero.
    m_ext = TollLocationExt();
    return true;
}

// Section matching -----------------------------------------------------------------------------

int32_t TollCalc::VisitIndexOf(int32_t locationIndex) const {
    // Returns the first visit that points to the location, or the number of visits when there is
    // none. Callers have to compare the result with the size before using it. The search is
    // repeated after deletions because visit and location indexes shift independently.
    for (size_t v = 0; v < m_visits.size(); ++v) {
        if (m_visits[v].locationIndex == locationIndex) {
            return static_cast<int32_t>(v);
        }
    }
    return static_cast<int32_t>(m_visits.size());
}

std::string TollCalc::LocationName(int32_t index) const {
    // An index outside the found locations gives an empty name, so callers may pass an invalid
    // index.
    return index >= 0 && index < static_cast<int32_t>(m_found.size())
               ? m_found[static_cast<size_t>(index)].name
               : std::string();
}

// Finds how far a section search may run before the route meets a location for the second time.
// With the ids 10, 20, 30, 20 and a start at index 0, the repeat is seen at 3 and the result is 2.
// Without a repeat the result is the number of locations, one past the last index; MatchSections
// relies on that extra step for the last location.
int32_t TollCalc::ReversalLimit(int32_t from) {
    std::set<int32_t> ids;
    for (int32_t k = from; k < static_cast<int32_t>(m_found.size()); ++k) {
        const TollLocationRecord& location = m_found[static_cast<size_t>(k)];
        if (!ids.insert(location.id).second) {
            const int32_t u = k - 1;
            const TollLocationRecord& at = m_found[static_cast<size_t>(u)];
            Trace(TollFormat("  FOUND REVERSAL LOCATION AT %3d - Type: %d - ID %6d \"%hhs\"\n", u,
                             at.type, at.id, at.name.c_str()));
            return u;
        }
    }
    return static_cast<int32_t>(m_found.size());
}

// Looks for a border after which the toll changes and lowers the limit to the last location in
// front of it. The start visit counts as a border only for a via station without toll; later
// visits also through mandatory toll or too small a ratio. True means that the limit was set here.
bool TollCalc::TollChangeLimit(int32_t visit, int32_t location, int32_t& limit) {
    const int32_t locations = static_cast<int32_t>(m_found.size());
    int32_t b = location;
    size_t k = static_cast<size_t>(std::max(visit, 0));
    bool stopped = false;
    // Remembers the last location passed while walking to the border. Example: search from
    // location 2, visits for locations 3 and 4, then a via station without toll: with 7 locations
    // and a limit of 7, the limit becomes 4.
    for (; k < m_visits.size(); ++k) {
        const TollLocationExt& x = m_visits[k];
        const bool after = k > static_cast<size_t>(visit);
        if (x.viaWithoutToll != 0 ||
            (after && ((x.flags & tollflag::kMandatoryToll) != 0 || x.ratioTooSmall != 0))) {
            stopped = true;
            break;
        }
        if (Valid(x.locationIndex)) {
            b = x.locationIndex;
        }
    }
    if (!stopped) {
        return false;
    }
    // A border behind the last location cuts nothing off, so b is moved out of range and the test
    // at the end rejects it.
    if (b == locations - 1) {
        b = locations;
    }
    const TollLocationExt& stop = m_visits[k];
    // If the border is itself a location with too small a ratio, that location becomes the limit
    // instead of the one before it.
    if (k > static_cast<size_t>(visit) && stop.ratioTooSmall != 0 && Valid(stop.locationIndex)) {
        b = stop.locationIndex;
    }
    if (location < b && b <= limit && b < locations) {
        limit = b;
        const TollLocationRecord& at = m_found[static_cast<size_t>(b)];
        Trace(TollFormat("\n         TollChange detected, set MaxToTollLocationIdx = %d. [max. to "
                         "Location ID: %6d \"%hhs\" ]\n",
                         b, at.id, at.name.c_str()));
        return true;
    }
    return false;
}

// Removes a location and keeps the other lists in step: section and visit indexes behind it move
// down by one, and the distances of its visit pass to the next visit. The result is the visit of
// the location that now holds the same index. References and indexes into m_found, m_visits and
// m_used taken before the call may be stale after it.
int32_t TollCalc::DeleteTollLocation(int32_t location, int32_t visit) {
    if (location < 0 || location >= static_cast<int32_t>(m_found.size())) {
        return VisitIndexOf(location);
    }
    const TollLocationRecord& at = m_found[static_cast<size_t>(location)];
    Trace(TollFormat("  !!! DELETE TOLL LOCATION: %3d  Location ID: %6d \"%hhs\" !!!\n", location,
                     at.id, at.name.c_str()));
    // Sections name their locations by position in m_found, so they have to follow the erase
    // below.
    for (TollSectionRecord& section : m_used) {
        if (Valid(section.fromLocationIndex) && section.fromLocationIndex >= location) {
            --section.fromLocationIndex;
        }
        if (Valid(section.toLocationIndex) && section.toLocationIndex >= location) {
            --section.toLocationIndex;
        }
    }
    m_found.erase(m_found.begin() + location);
    size_t from = static_cast<size_t>(std::max(visit, 0));
    if (visit >= 0 && static_cast<size_t>(visit) < m_visits.size()) {
        TollLocationExt& gone = m_visits[static_cast<size_t>(visit)];
        // The visit is merged into the next one so that no part of the route is lost. Its own
        // stretch and the parts around its rank are all added: 1200 with 100 before and 50 after
        // the rank add 1350 to the next distance.
        if (gone.viaStation == kNoViaStation) {
            if (static_cast<size_t>(visit) + 1 < m_visits.size()) {
                TollLocationExt& next = m_visits[static_cast<size_t>(visit) + 1];
                next.distance +=
                    static_cast<int32_t>(gone.distanceAfterRank + gone.distanceBeforeRank) +
                    gone.distance;
                next.duration += gone.durationAfterRank + gone.durationBeforeRank + gone.duration;
                next.extraTollDistance += gone.extraTollDistance;
                next.stdTollDistance += gone.stdTollDistance;
                next.extraTollDuration += gone.extraTollDuration;
                next.stdTollDuration += gone.stdTollDuration;
                next.mandatoryTollDuration += gone.mandatoryTollDuration;
                if (next.mandatoryTollDistances.size() < gone.mandatoryTollDistances.size()) {
                    next.mandatoryTollDistances.resize(gone.mandatoryTollDistances.size(), 0);
                }
                // The region lists of the two visits can differ in length; the target was
                // lengthened above so that each region has a place.
                for (size_t r = 0; r < gone.mandatoryTollDistances.size(); ++r) {
                    next.mandatoryTollDistances[r] += gone.mandatoryTollDistances[r];
                }
                next.flags |= gone.flags;
            }
            if (m_visits.size() > 1) {
                m_visits.erase(m_visits.begin() + visit);
            }
        } else {
            // A via station has to survive, so its visit only loses the link to the location and
            // keeps its distances.
            gone.locationIndex = kInvalidIndex;
        }
    }
    for (size_t k = from; k < m_visits.size(); ++k) {
        if (Valid(m_visits[k].locationIndex) && m_visits[k].locationIndex > location) {
            --m_visits[k].locationIndex;
        }
    }
    return VisitIndexOf(location);
}

// Runs the steps for the country whose code is in m_result: match, replace, cost. Each step is
// skipped once the status holds an error, but the cost list is still appended, because the caller
// appends the country itself in any case and both lists share their index.
void TollCalc::calcTollSectionsForCountry(TollError& status) {
    const int32_t country = m_result.countryCode;
    if (!status.Ok()) {
        // The walk failed: the country keeps its sums, without sections.
        m_finishedCosts.push_back(m_costs);
        return;
    }
    if (TracingActive()) {
        m_trace += TollFormat("\nFOUND TOLL LOCATION(S) (COUNTRY: %d)\n", country);
        for (size_t k = 0; k < m_found.size(); ++k) {
            const TollLocationRecord& l = m_found[k];
            m_trace += TollFormat("  %3d - Type: %d - ID %6d  -  in tile(%5.5d;%5.5d) - \"%hhs\"\n",
                                  static_cast<int32_t>(k), l.type, l.id,
                                  static_cast<int32_t>(l.node.tileNumber >> 16),
                                  static_cast<int32_t>(l.node.tileNumber & 0xFFFF), l.name.c_str());
        }
        m_trace += "\n";
    }
    m_used.clear();
    bool noNationalTable = !m_reader.HasNationalTollTable(country, status);
    bool stdTollSeen = false;
    if (status.Ok()) {
        MatchSections(country, status, noNationalTable, stdTollSeen);
    }
    if (status.Ok()) {
        ReplaceThroughSections(country, status);
    }
    // No section was matched although standard toll was driven. If the country has a national
    // table, it is then treated as one with sections, which stops CostSections from adding a
    // distance entry for each visit.
    if (status.Ok() && m_result.hasTollSections == 0 && stdTollSeen) {
        m_result.hasTollSections = m_reader.HasNationalTollTable(country, status) ? 1 : 0;
    }
    if (TracingActive()) {
        m_trace += TollFormat("\nUSED TOLL LOCATIONS (COUNTRY: %d)\n", country);
        for (size_t k = 0; k < m_found.size(); ++k) {
            m_trace += TollFormat("  %3d  Location ID: %6d \"%hhs\"\n", static_cast<int32_t>(k),
                                  m_found[k].id, m_found[k].name.c_str());
        }
        m_trace += "\n";
        m_trace += TollFormat("\nUSED TOLL SECTIONS (COUNTRY: %d)\n", country);
        for (size_t k = 0; k < m_used.size(); ++k) {
            const TollSectionRecord& s = m_used[k];
            m_trace += TollFormat(
                "  %3d  Section ID: %5d \"%hhs\" length: %6d - From toll location ID: %5d (index "
                "%2d) To toll location ID: %5d  (index %2d)\n",
                static_cast<int32_t>(k), s.id, s.sectionName.c_str(), s.length, s.fromLocationId,
                s.fromLocationIndex, s.toLocationId, s.toLocationIndex);
        }
        m_trace += "\n";
    }
    if (status.Ok()) {
        CostSections(country, status, noNationalTable);
    }
    m_finishedCosts.push_back(m_costs);
}

// Prices the sections already in m_used, without matching again. The result replaces m_costs and
// is not appended to the finished lists.
void TollCalc::costUsedSections(TollError& status) {
    bool noNationalTable = !m_reader.HasNationalTollTable(m_result.countryCode, status);
    if (status.Ok()) {
        CostSections(m_result.countryCode, status, noNationalTable);
    }
}

// Takes each found location in turn as an entry and looks among the later ones for the exit of a
// section that starts there. On visits, usedAsTo marks an exit and matchedAsFrom an entry; one
// location can be both when sections follow each other. A location that turns out to be neither is
// deleted, so w and the upper limit work on a list that shrinks.
void TollCalc::MatchSections(int32_t country, TollError& status, bool& noNationalTable,
                             bool& stdTollSeen) {
    (void)noNationalTable;
    bool stepBack = false;
    std::vector<TollSectionRecord> candidates;
    int32_t w = 0;
    while (w <= static_cast<int32_t>(m_found.size())) {
        int32_t u = ReversalLimit(w);
        // After a deletion at the end of the previous pass the next location has moved into the
        // freed place, so w goes back to it; otherwise that location would be skipped.
        if (stepBack && w > 0) {
            --w;
            stepBack = false;
        }
        const auto locations = [this] { return static_cast<int32_t>(m_found.size()); };
        if (w >= locations()) {
            break;
        }
        int32_t v = VisitIndexOf(w);
        const bool hasVisit = [&] { return v < static_cast<int32_t>(m_visits.size()); }();
        m_reader.GetTollSections(country, m_found[static_cast<size_t>(w)].firstSectionOffset,
                                 status, candidates);
        // Nothing starts here. The location is kept if an earlier section ends at it; otherwise it
        // is deleted, and w stays because the next location moves into its place.
        if (candidates.empty()) {
            if (!status.Ok()) {
                return;
            }
            if (hasVisit && m_visits[static_cast<size_t>(v)].usedAsTo != 0) {
                ++w;
            } else {
                DeleteTollLocation(w, v);
            }
            continue;
        }
        // A copy, because deletions in the loop below erase elements of m_found and would leave a
        // reference dangling.
        const TollLocationRecord from = m_found[static_cast<size_t>(w)];
        if (TracingActive()) {
            m_trace += TollFormat("\n  %3d  Toll section(s) from toll location ID: %d \"%hhs\"\n"
                                  "         Possibilities:\n",
                                  w, from.id, from.name.c_str());
            for (size_t c = 0; c < candidates.size(); ++c) {
                m_trace +=
                    TollFormat("                %3d/%d: To toll location ID: %6d --> "
                               "section ID: %6d \"%hhs\"\n",
                               static_cast<int32_t>(c + 1), static_cast<int32_t>(candidates.size()),
                               candidates[c].toLocationId, candidates[c].id,
                               candidates[c].sectionName.c_str());
            }
        }
        TollSectionRecord k;
        bool matched = false;
        bool sectionSeen = false;
        // When the same open location follows twice in a row, ReversalLimit returns w itself and
        // the search loop would not run at all. Raising the limit by one gives it the single round
        // in which the open section is matched.
        if (w + 1 < locations() &&
            isOpenTollLocation(from.firstSectionOffset,
                               m_found[static_cast<size_t>(w) + 1].firstSectionOffset, status)) {
            ++u;
        }
        const bool tollChangeLimited = TollChangeLimit(v, w, u);
        int32_t earlierMatch = kInvalidIndex;
        bool done = false;
        const auto traceFound = [&](const TollSectionRecord& s) {
            Trace(TollFormat("         Section found: section ID: %d \"%hhs\" from toll location "
                             "ID: %d (index %d) to toll location ID: %d (index %d)\n",
                             s.id, s.sectionName.c_str(), s.fromLocationId, s.fromLocationIndex,
                             s.toLocationId, s.toLocationIndex));
        };
        // The upper bound is included and may equal the number of locations. That round exists for
        // the last location, which has no later one to pair with but can still match an open
        // section.
        for (int32_t i = w + 1; i <= u && !done; ++i) {
            // Indexes beyond the found locations match no candidate.
            const bool inside = i < locations();
            if (inside) {
                const int32_t p = VisitIndexOf(i);
                if (p < static_cast<int32_t>(m_visits.size()) &&
                    m_visits[static_cast<size_t>(p)].stdTollDistance != 0) {
                    stdTollSeen = true;
                }
            }
            for (const TollSectionRecord& c : candidates) {
                // A candidate that leads back to its own start is an open toll point. It needs no
                // exit, so the entry is also marked as the exit, any earlier match is replaced and
                // the search ends.
                if (c.toLocationId == from.id) {
                    k = c;
                    k.fromLocationIndex = k.toLocationIndex = w;
                    sectionSeen = true;
                    traceFound(k);
                    if (hasVisit) {
                        m_visits[static_cast<size_t>(v)].usedAsTo = 1;
                        m_visits[static_cast<size_t>(v)].matchedAsFrom = 1;
                    }
                    matched = true;
                    done = true;
                    break;
                }
                if (!inside || c.toLocationId != m_found[static_cast<size_t>(i)].id) {
                    continue;
                }
                int32_t p = VisitIndexOf(i);
                // An exit already taken is not used twice. This also stops a second candidate that
                // leads to the exit just accepted.
                if (p >= static_cast<int32_t>(m_visits.size()) ||
                    m_visits[static_cast<size_t>(p)].usedAsTo != 0) {
                    continue;
                }
                sectionSeen = true;
                const uint8_t flags = m_visits[static_cast<size_t>(p)].flags;
                // The toll flags of the stretch leading to the exit must fit the section type:
                // type 1 needs standard toll or a toll gap, types 3 to 7 need extra toll, and type
                // 2 fits without any flag. Once a first match exists, later exits must have the
                // same type.
                bool usable =
                    ((flags & (tollflag::kStdToll | tollflag::kTollGap)) != 0 && c.type == 1) ||
                    ((flags & tollflag::kExtraToll) != 0 && c.type >= 3 && c.type <= 7) ||
                    c.type == 2;
                if (matched && c.type != k.type) {
                    usable = false;
                }
                if (!usable) {
                    Trace(TollFormat("!!! SECTION FOUND BUT NOT USED !!! (Location From:%d - "
                                     "To:%d)  \n!!!Check toll flag: StdToll %d - Vignette %d - "
                                     "TollGap %d - ExtraToll %d !!!\n",
                                     c.fromLocationId, c.toLocationId,
                                     (flags & tollflag::kStdToll) != 0 ? 1 : 0,
                                     (flags & tollflag::kVignette) != 0 ? 1 : 0,
                                     (flags & tollflag::kTollGap) != 0 ? 1 : 0,
                                     (flags & tollflag::kExtraToll) != 0 ? 1 : 0));
                    continue;
                }
                if (c.throughSectionOffset != -1) {
                    m_throughSeen = true;
                }
                k = c;
                k.fromLocationIndex = w;
                k.toLocationIndex = i;
                traceFound(k);
                // The farthest matching exit wins, so the one before it is removed. Example: entry
                // 0 with exits at 1 and then 3: location 1 is deleted, the exit moves from 3 to 2,
                // and i, the limit and the section's index go down with it. The visit of the entry
                // is looked up again for the same reason.
                if (matched && Valid(earlierMatch)) {
                    // The route passed the earlier exit inside the closed system.
                    DeleteTollLocation(earlierMatch, VisitIndexOf(earlierMatch));
                    --i;
                    --u;
                    --k.toLocationIndex;
                    v = VisitIndexOf(w);
                } else {
                    if (hasVisit) {
                        m_visits[static_cast<size_t>(v)].matchedAsFrom = 1;
                    }
                    matched = true;
                }
                // The earlier match is always the latest one taken, so a further match deletes
                // the location just passed and never one that moved into a deleted place.
                earlierMatch = i;
                p = VisitIndexOf(i);
                if (p < static_cast<int32_t>(m_visits.size())) {
                    if (m_visits[static_cast<size_t>(p)].usedAsTo != 0) {
                        m_visits[static_cast<size_t>(v)].matchedAsFrom = 0;
                        done = true;
                        break;
                    }
                    m_visits[static_cast<size_t>(p)].usedAsTo = 1;
                }
            }
        }
        const bool visitFlags = v < static_cast<int32_t>(m_visits.size()) &&
                                (m_visits[static_cast<size_t>(v)].usedAsTo != 0 ||
                                 m_visits[static_cast<size_t>(v)].matchedAsFrom != 0);
        if (visitFlags) {
            if (matched) {
                // The open section has its entry and exit at w, strictly between the ends of the
                // last closed section. Both would charge the same piece of road, so the closed one
                // is dropped before the open one is added.
                if (k.fromLocationIndex == k.toLocationIndex && !m_used.empty() &&
                    m_used.back().fromLocationIndex < w && w < m_used.back().toLocationIndex) {
                    const TollSectionRecord& closed = m_used.back();
                    Trace(TollFormat(
                        "         !!! WARNING !!!\n         An opened toll system section was "
                        "found inside a closed toll system section\n         The closed toll "
                        "system section is removed from the section list\n\n           Opened "
                        "toll system section: section ID: %d \"%hhs\" from toll location ID: %d "
                        "(index %d) to toll location ID: %d (index %d)\n           Closed toll "
                        "system section: section ID: %d \"%hhs\" from toll location ID: %d (index "
                        "%d) to toll location ID: %d (index %d)\n\n",
                        k.id, k.sectionName.c_str(), k.fromLocationId, k.fromLocationIndex,
                        k.toLocationId, k.toLocationIndex, closed.id, closed.sectionName.c_str(),
                        closed.fromLocationId, closed.fromLocationIndex, closed.toLocationId,
                        closed.toLocationIndex));
                    m_used.pop_back();
                }
                // The section ends at the location limited by a toll change. Matching goes on
                // behind that location, which is therefore not tried as the entry of a further
                // section.
                if (tollChangeLimited && k.toLocationIndex == u &&
                    k.toLocationIndex < locations()) {
                    w = k.toLocationIndex;
                }
                Trace(TollFormat("  INSERT SECTION: from toll location ID: %d to toll location "
                                 "ID: %d \n-------------------\n",
                                 k.fromLocationId, k.toLocationId));
                m_used.push_back(k);
                m_result.hasTollSections = 1;
            }
        } else {
            // The location is neither entry nor exit. The increment of w below is taken back by
            // stepBack in the next pass.
            DeleteTollLocation(w, v);
            stepBack = true;
        }
        if ((!sectionSeen && w < locations() - 1) || tollChangeLimited) {
            Trace("!!! SECTION NOT FOUND !!!\n!!! No matching with from/to !!!\n\n");
        }
        ++w;
    }
}

// Replaces neighbouring sections by the one longer section that covers them. Sections A to B and B
// to C with the same through offset become A to C if the record at that offset runs from A to C.
// The new section can have a through offset too, so another pass follows each replacement.
void TollCalc::ReplaceThroughSections(int32_t country, TollError& status) {
    // Each pass replaces at least one run by a different section, so the passes end; the bound
    // guards against a file whose through sections lead back to themselves.
    size_t passes = m_used.size() + 1;
    while (m_throughSeen && passes-- > 0) {
        m_throughSeen = false;
        int32_t lastRead = kInvalidIndex;
        for (size_t n = 0; n < m_used.size(); ++n) {
            const TollSectionRecord s = m_used[n];
            if (s.throughSectionOffset == -1) {
                continue;
            }
            // The offset was already examined at the preceding section, so this one is cleared and
            // not read again as the start of a run.
            if (s.throughSectionOffset == lastRead) {
                m_used[n].throughSectionOffset = -1;
                continue;
            }
            lastRead = s.throughSectionOffset;
            TollSectionRecord t;
            if (!m_reader.GetTollSection(country, s.throughSectionOffset, status, t)) {
                if (!status.Ok()) {
                    status.AppendLocation(kSectionsLocation);
                }
                return;
            }
            // A through section can replace a run only from its own entry onwards.
            if (t.fromLocationId != s.fromLocationId) {
                continue;
            }
            size_t end = n;
            bool found = false;
            // Walks along the neighbours with the same offset until one ends where the through
            // section ends. If none does, the sections stay as they are.
            for (size_t m = n;
                 m < m_used.size() && m_used[m].throughSectionOffset == s.throughSectionOffset;
                 ++m) {
                if (m_used[m].toLocationId == t.toLocationId) {
                    end = m;
                    found = true;
                    break;
                }
            }
            // A section that is its own through section would be replaced by itself and only cause
            // further passes.
            if (!found || (end == n && t.id == s.id)) {
                continue;
            }
            t.fromLocationIndex = s.fromLocationIndex;
            t.toLocationIndex = m_used[end].toLocationIndex;
            // Erases the run behind its first section, whose place the through section takes: with
            // n = 1 and end = 3, the sections 2 and 3 go. The location indexes are carried over
            // first, from the first and the last section of the run.
            m_used.erase(m_used.begin() + static_cast<std::ptrdiff_t>(n) + 1,
                         m_used.begin() + static_cast<std::ptrdiff_t>(end) + 1);
            m_used[n] = t;
            m_throughSeen = true;
        }
    }
}

// Prices the used sections in route order, one cost entry each, and adds entries for
// distance-based and mandatory toll at the end. Sections without a price for the vehicle are taken
// out while the loop runs, which can set noNationalTable and thereby switch to distance entries.
void TollCalc::CostSections(int32_t country, TollError& status, bool& noNationalTable) {
    m_costs.clear();
    const TollVehicle saved = m_vehicle;
    if (!m_used.empty()) {
        Trace(TollFormat("TOLL SECTION COSTS (COUNTRY: %d)\n", country));
    }
    const auto fail = [&](int32_t code, const char* message) {
        status.Set(code, kSectionsLocation, message);
    };
    size_t n = 0;
    while (n < m_used.size()) {
        const TollSectionRecord s = m_used[n];
        const int32_t locations = static_cast<int32_t>(m_found.size());
        // Deletions have shifted the indexes many times by now, so the id stored in the section is
        // compared with the location found at its index. An index beyond the list passes here and
        // is rejected by the range check below.
        if (!Valid(s.fromLocationIndex) ||
            (s.fromLocationIndex < locations && s.fromLocationIndex >= 0 &&
             m_found[static_cast<size_t>(s.fromLocationIndex)].id != s.fromLocationId)) {
            fail(codes::kSectionIndex, "FROM TollLocationIndex is invalid for a tollsection. ");
            return;
        }
        if (!Valid(s.toLocationIndex) ||
            (s.toLocationIndex < locations && s.toLocationIndex >= 0 &&
             m_found[static_cast<size_t>(s.toLocationIndex)].id != s.toLocationId)) {
            fail(codes::kSectionIndex, "TO TollLocationIndex is invalid for a tollsection. ");
            return;
        }
        const int32_t vi = VisitIndexOf(s.fromLocationIndex);
        const int32_t pi = VisitIndexOf(s.toLocationIndex);
        if (s.fromLocationIndex < 0 || s.toLocationIndex < 0 || s.fromLocationIndex >= locations ||
            s.toLocationIndex >= locations || vi >= static_cast<int32_t>(m_visits.size()) ||
            pi >= static_cast<int32_t>(m_visits.size())) {
            fail(codes::kSectionIndex, "Tolllocation FROM or TO is not found for a tollsection. ");
            return;
        }
        // Only type 1 may come without price data; its entry is then written without looking up
        // costs. For other types this ends the calculation with an error.
        if (s.priceOffset == -1 && s.type != 1) {
            fail(codes::kTimePeriod, "The costs for a tollsection are missing in the database. ");
            return;
        }
        TollCostEntry e;
        TollPriceRecord price;
        bool priced = false;
        {
            const TollLocationExt& v = m_visits[static_cast<size_t>(vi)];
            const TollLocationExt& p = m_visits[static_cast<size_t>(pi)];
            if (s.priceOffset != -1) {
                // With a vehicle list per leg, the leg of the exit visit selects the vehicle that
                // is priced.
                if (Valid(v.legIndex) && !m_legVehicles.empty() && p.legIndex >= 0 &&
                    static_cast<size_t>(p.legIndex) < m_legVehicles.size()) {
                    m_vehicle = m_legVehicles[static_cast<size_t>(p.legIndex)];
                }
                // The tariff depends on the time: sections with ownFlag use the time at the exit,
                // others the time at the entry. The part driven before the ranked segment is
                // added, so a visit at 36000 with 90 before its rank counts as 36090.
                const int64_t time =
                    s.ownFlag ? p.time + p.durationBeforeRank : v.time + v.durationBeforeRank;
                const bool ok =
                    m_reader.GetTollCosts(country, s.priceOffset, time, m_vehicle, status, price);
                if (!ok && !status.Ok()) {
                    status.AppendLocation(kSectionsLocation);
                    return;
                }
                priced = true;
            }
        }
        // The offset must fit into 16 bits to name a vehicle category. The cast also sends
        // negative values over the limit: -1 becomes 4294967295. The section is then removed and
        // not charged.
        if (priced && static_cast<uint32_t>(price.vehicleCategoryOffset) > 65535u) {
            Trace(TollFormat("  !!! WARNING, no price found for this vehicle !!!\n    %3d  Section "
                             "ID: %6d \"%hhs\" length: %d - From toll location ID: %d (index %d) "
                             "To toll location ID: %d  (index %d)\n",
                             static_cast<int32_t>(n), s.id, s.sectionName.c_str(), s.length,
                             s.fromLocationId, s.fromLocationIndex, s.toLocationId,
                             s.toLocationIndex));
            // The entry location goes only if no earlier section ends at it.
            if (m_visits[static_cast<size_t>(vi)].usedAsTo == 0) {
                DeleteTollLocation(s.fromLocationIndex, vi);
            }
            // Read again from m_used, because deleting the entry location may have lowered the
            // index; the copy in s still holds the old one.
            const int32_t to = m_used[n].toLocationIndex;
            const int32_t toVisit = VisitIndexOf(to);
            // An exit that is also the entry of a section stays and merely loses its exit mark;
            // otherwise it is deleted.
            if (toVisit < static_cast<int32_t>(m_visits.size()) &&
                m_visits[static_cast<size_t>(toVisit)].matchedAsFrom != 0) {
                m_visits[static_cast<size_t>(toVisit)].usedAsTo = 0;
            } else {
                DeleteTollLocation(to, toVisit);
            }
            m_used.erase(m_used.begin() + static_cast<std::ptrdiff_t>(n));
            Trace("  section removed from section list!\n\n");
            if (m_used.empty()) {
                noNationalTable = true;
                Trace("  !!! NO MORE SECTIONS !!!\n\n");
            }
            // The erase moved the next section to position n, so n is not increased.
            continue;
        }
        const TollLocationExt& v = m_visits[static_cast<size_t>(vi)];
        const TollLocationExt& p = m_visits[static_cast<size_t>(pi)];
        if (priced) {
            e.price = price.price;
            e.currency = price.currency;
            e.specialFactorId = static_cast<uint16_t>(price.specialFactorId);
            e.vehicleClassId = static_cast<uint16_t>(price.vehicleCategoryOffset);
            // The first priced section sets the country's currency. A different one later leaves
            // it unchanged and only sets mixedCurrencies, so the prices of such a country cannot
            // simply be added up.
            if (e.currency != m_result.currency && m_result.currency != 0) {
                m_result.mixedCurrencies = 1;
            } else {
                m_result.currency = e.currency;
            }
        }
        const TollLocationRecord& fromLocation = m_found[static_cast<size_t>(s.fromLocationIndex)];
        const TollLocationRecord& toLocation = m_found[static_cast<size_t>(s.toLocationIndex)];
        e.fromId = fromLocation.id;
        e.fromType = fromLocation.type;
        e.fromName = fromLocation.name;
        e.fromManoeuvre = v.manoeuvre;
        e.furtherFlag = s.ownFlag ? 1 : 0;
        e.entryRouteListIndex = v.routeListIndex;
        e.exitRouteListIndex = p.routeListIndex;
        e.entryTime = v.time + v.durationBeforeRank;
        e.exitTime = p.time + p.durationBeforeRank;
        e.distance = s.length;
        // A section without a length gets its distance from the route. A priced one of type 1 also
        // clears byTypeFlag, so the country's toll distances are counted per leg.
        if (s.length == 0) {
            if (s.type == 1 && e.price != 0) {
                m_result.byTypeFlag = 0;
            }
            // Sums from the ranked segment of the entry to that of the exit. Example: 200 after
            // the entry's rank, a visit between with 50, 30 and 4000, and 100 plus 3000 at the
            // exit give 7380. An open section has one visit for both ends and keeps 0.
            if (vi != pi && e.price != 0) {
                int64_t distance = int64_t{v.distanceAfterRank} + p.distanceBeforeRank + p.distance;
                for (int32_t k = vi + 1; k < pi; ++k) {
                    const TollLocationExt& between = m_visits[static_cast<size_t>(k)];
                    distance += int64_t{between.distanceAfterRank} + between.distanceBeforeRank +
                                between.distance;
                }
                e.distance = static_cast<int32_t>(distance);
            }
        }
        e.connectedFlag = (v.flags & tollflag::kTollGap) != 0 ? 1 : 0;
        e.providerId = s.providerId;
        e.sectionName = s.sectionName;
        e.streetName = s.streetName;
        e.sectionId = s.id;
        // Type 1 is reported as 9; both fall into group 1 of PriceGroup, so merging leg prices is
        // not affected.
        e.type = s.type == 1 ? 9 : s.type;
        e.toId = toLocation.id;
        e.toType = toLocation.type;
        e.toName = toLocation.name;
        e.toManoeuvre = p.manoeuvre;
        e.legIndex = v.legIndex;
        m_costs.push_back(e);
        if (TracingActive()) {
            const std::tm in = LocalTime(e.entryTime);
            const std::tm out = LocalTime(e.exitTime);
            m_trace += TollFormat(
                "  %3d  Section ID  : %d \"%hhs\"\n       From Loc ID : %d \"%hhs\"\n       To   "
                "Loc ID : %d \"%hhs\"\n       Distance    : %d\n       Price       : %d\n       "
                "Currency    : %d\n       Time Start  : %02d/%02d/%04d  %02d:%02d:%02d\n       "
                "Time Exit   : %02d/%02d/%04d  %02d:%02d:%02d\n",
                static_cast<int32_t>(n), e.sectionId, e.sectionName.c_str(), e.fromId,
                e.fromName.c_str(), e.toId, e.toName.c_str(), e.distance, e.price, e.currency,
                in.tm_mday, in.tm_mon + 1, in.tm_year + 1900, in.tm_hour, in.tm_min, in.tm_sec,
                out.tm_mday, out.tm_mon + 1, out.tm_year + 1900, out.tm_hour, out.tm_min,
                out.tm_sec);
            TimePeriodRecord period;
            // The time period is read for the trace alone. A record of its own keeps a failed read
            // from turning a priced country into an error.
            TollError ignored;
            if (priced && price.timePeriodOffset != -1 &&
                m_reader.GetTimePeriod(price.timePeriodOffset, period, ignored)) {
                m_trace += TollFormat(
                    "       Time Period : YearBegin=%d YearDuration=%d MonthBegin=%d "
                    "MonthDuration=%d DayBegin=%d DayDuration=%d\n                     "
                    "WeekDayType=%d WeekDayBegin=%d WeekDayDuration=%d TimeBegin=%d "
                    "(%02d:%02d:%02d) TimeDuration=%d (%02d:%02d:%02d)\n\n",
                    period.yearBegin, period.yearDuration, period.monthBegin, period.monthDuration,
                    period.dayBegin, period.dayDuration, period.weekDayType, period.weekDayBegin,
                    period.weekDayDuration, period.timeBegin, period.timeBegin / 3600,
                    period.timeBegin / 60 % 60, period.timeBegin % 60, period.timeDuration,
                    period.timeDuration / 3600, period.timeDuration / 60 % 60,
                    period.timeDuration % 60);
            }
            m_trace += "\n";
        }
        ++n;
    }
    Trace("\n");
    // Without a national table or sections, each visit gets an entry for its distance. Otherwise
    // only visits with mandatory toll do, as that toll comes on top of the sections. These entries
    // stand behind the section entries, not in route order among them.
    for (size_t p = 0; p < m_visits.size(); ++p) {
        if (noNationalTable || m_result.hasTollSections == 0 || MandatorySum(m_visits[p]) != 0) {
            AddViaEntry(static_cast<int32_t>(p));
        }
    }
    if (TracingActive()) {
        m_trace +=
            TollFormat(" TOLL: COUNTRYCOSTLIST/MANOEUVRELIST INTERN(COUNTRY: %d) :\n", country);
        for (size_t k = 0; k < m_costs.size(); ++k) {
            const TollCostEntry& e = m_costs[k];
            m_trace += TollFormat(" %3d, From LocationID/Manoeuvre: %5d/%d, To "
                                  "LocationID/Manoeuvre: %5d/%d, Distance: %6d, Price: %5d, "
                                  "Street/Sect.Name: \"%hhs\"\n",
                                  static_cast<int32_t>(k), e.fromId, e.fromManoeuvre, e.toId,
                                  e.toManoeuvre, e.distance, e.price, e.streetName.c_str());
        }
        m_trace += "\n";
    }
    m_vehicle = saved;
}

// Writes an entry for the stretch between the previous visit and this one; the first visit has no
// predecessor and serves as its own start. The entry has type 10 with the standard toll distance,
// or type 8 with the mandatory distance when there is one. No price is set here.
void TollCalc::AddViaEntry(int32_t visit) {
    if (visit < 0 || static_cast<size_t>(visit) >= m_visits.size()) {
        return;
    }
    const TollLocationExt& p = m_visits[static_cast<size_t>(visit)];
    const TollLocationExt& before = m_visits[static_cast<size_t>(visit == 0 ? 0 : visit - 1)];
    TollCostEntry e;
    m_result.nationalCostMarker = -1;
    e.entryRouteListIndex = before.routeListIndex;
    e.entryTime = before.time + before.durationBeforeRank;
    e.exitRouteListIndex = p.routeListIndex;
    e.exitTime = p.time + p.durationBeforeRank;
    e.distance = p.stdTollDistance;
    e.type = 10;
    const int64_t sum = MandatorySum(p);
    if (sum > 0) {
        e.distance = static_cast<int32_t>(sum);
        e.type = 8;
        double reduction = 0.0;
        std::string text = "MANDATORY TOLL SECTION WITH REGIONAL REDUCTION:\n";
        for (size_t r = 0; r < p.mandatoryTollDistances.size(); ++r) {
            const int32_t d = p.mandatoryTollDistances[r];
            if (d == 0) {
                continue;
            }
            constexpr double kRegionFactor = 1.0; // no table of regional reductions exists
            // An average of the region factors weighted by distance. Regions with 3000 and 1000
            // contribute 0.75 and 0.25, which gives 1 with the constant factor. The sum is above 0
            // in this branch, so the division is defined.
            reduction += kRegionFactor * d / static_cast<double>(sum);
            text += TollFormat("     reductionId=%d, distance=%dm reductionFactor=%f\n",
                               static_cast<int32_t>(r), d, kRegionFactor);
        }
        e.regionalReductionFactor = reduction;
        Trace(text + "\n");
    }
    e.legIndex = p.legIndex;
    m_costs.push_back(e);
}

std::vector<TollCostEntry> TollCalc::CountryCostList(size_t countryIndex) const {
    // Returns a copy, and an empty list for an index beyond the finished countries. The index is
    // the order in which the countries were closed, not the country code.
    return countryIndex < m_finishedCosts.size() ? m_finishedCosts[countryIndex]
                                                 : std::vector<TollCostEntry>();
}

// Adds the collected toll distances to the legs for countries whose byTypeFlag is 0; the others
// are left out. The distances are added to what the legs already hold, so a second call on the
// same list would count them twice.
void TollCalc::AddLegTollDistances(std::vector<RouteLegToll>& legs) const {
    for (size_t k = 0; k < m_finished.size(); ++k) {
        if (m_finished[k].byTypeFlag != 0) {
            continue;
        }
        for (size_t l = 0; l < legs.size(); ++l) {
            // Not each pair of country and leg has an entry, since one is created only by a
            // segment with toll flags. Using find keeps the map unchanged, which this const method
            // requires.
            const auto it = m_legDistances.find({k, static_cast<int32_t>(l)});
            if (it != m_legDistances.end()) {
                legs[l].tollDistance += static_cast<uint32_t>(it->second);
            }
        }
    }
}

} // namespace toll
