/*
 * Finds addresses around a point by asking the network linker for road links in passes that grow
 * fourfold. ReadLinkedSegment copies each link of a response into a LinkedSegment, and the segment
 * step turns that into results, which AcceptResult filters, CompleteResult fills in and Append
 * adds to m_results. Link checks the size of that shared list to decide whether a wider pass is
 * needed.
 */
#include "kernel/locating/reverse/ReverseLinker.h"

#include "common/log/LogClient.h"
#include "kernel/locating/reverse/ReverseLocatingData.h"
#include "kernel/locating/reverse/SegmentAddress.h"
#include "kernel/network/Linker.h"
#include "kernel/network/LinkerTypes.h"
#include "kernel/network/RtgRecordCursor.h"

#include <string>
#include <utility>

namespace {

constexpr int32_t kPasses = 4;
constexpr int32_t kPassGrowth = 4;
constexpr double kPercent = 0.01;

void Trace(const char* text) {
    LogText(reverse::kChannel, loglevel::Trace, text);
}

} // namespace

ReverseLinker::ReverseLinker(ReverseLocatingData& data, ReverseLocatorParameters parameters)
    : m_data(data), m_parameters(std::move(parameters)) {
    // The function captures this, so it is tied to the object it was built in, which cannot be
    // copied. The linker is fetched on each run, and a missing one becomes a failed link.
    m_link = [this](CLinkRequest& request, CLinkResponse& response) -> int32_t {
        CLinkerImpl* linker = m_data.Linker();
        return linker == nullptr ? reverse::kLinkingFailed : linker->Link(&request, &response);
    };
    m_segment = [](ReverseLinker& linker, const LinkedSegment& segment) {
        SegmentAddress(linker).BuildResult(segment);
    };
}

int32_t ReverseLinker::Link(double x, double y) {
    const auto target = static_cast<size_t>(m_parameters.targetSize);
    int32_t candidates = 2 * m_parameters.targetSize;
    m_passes.clear();
    for (int32_t pass = 1; pass <= kPasses; ++pass) {
        // Each pass asks again from the start, so results kept from a smaller pass would be
        // appended a second time under kKeepAll, where AcceptResult lets duplicates through.
        m_results.clear();
        m_passes.push_back(candidates);
        CLinkRequest request;
        CLinkResponse response;
        if (SetupLinkRequest(request, x, y, candidates) != 0 || m_link(request, response) != 0) {
            Trace("Linking failed");
            m_results.clear();
            return reverse::kLinkingFailed;
        }
        const uint32_t links = response.m_nLinkDescCount > 0 && response.m_pLinkDescList
                                   ? response.m_pLinkDescList[0].m_nLinkCount
                                   : 0;
        // A full list hints at further links. With 40 asked and 12 returned the search ends with
        // what it has, unless the tolerance is 100 percent or more; then passes go on until the
        // target is met or the fourth has run.
        const bool more =
            links >= static_cast<uint32_t>(candidates) || m_parameters.tolerance * kPercent >= 1.0;
        for (uint32_t i = 0; i < links; ++i) {
            LinkedSegment segment;
            segment.requestX = x;
            segment.requestY = y;
            // A link that cannot be read is skipped and does not fail the search.
            if (ReadLinkedSegment(i, response, segment) == 0) {
                m_segment(*this, segment);
            }
            // With a target of 20 the loop goes on at 20 results, so under kOnePerStreet a later
            // link can still replace an opposite-side result; it stops at 21 or more.
            if (m_results.size() > target) {
                break;
            }
        }
        candidates *= kPassGrowth;
        if (m_results.size() >= target || !more) {
            break;
        }
    }
    return reverse::kOk;
}

int32_t ReverseLinker::SetupLinkRequest(CLinkRequest& request, double x, double y,
                                        int32_t candidates) const {
    request.m_bConsiderRestrictions = false;
    request.m_bFillGeoIds = true;
    request.SetWaypointCount(1);
    Trace("LinkRequest: restrictions disabled");
    CWaypointDesc& waypoint = request.m_pWaypointList[0];
    waypoint.SetLocationCount(1);
    CLocation& location = waypoint.m_pLocationList[0];
    LogFormat(reverse::kChannel, loglevel::Trace, "LinkRequest: Set Waypoint Coordinates: %d , %d",
              static_cast<int32_t>(x), static_cast<int32_t>(y));
    location.SetCoordinate(x, y);
    Trace("LinkRequest: Set WayPonit Type");
    waypoint.m_nWaypointType = CWaypointDesc::wtStart;
    Trace("LinkRequest: Set Link Type");
    location.m_nLinkType = CLocation::ltSegment;
    location.m_bNeedStreetName = false;
    // AcceptResult rejects candidates without a street in every mode but kKeepAll, so those modes
    // need a name.
    location.m_bNeedAnyName = m_parameters.filterMode != reverse::kKeepAll;
    request.m_dCandidateFactor = m_parameters.tolerance * kPercent;
    // The value is narrowed to 16 bits. The fourth pass asks for 2 * 4 * 4 * 4 = 128 times the
    // target size, which fits for targets up to 255 (32640).
    request.m_nMaxCandidates = static_cast<int16_t>(candidates);
    Trace("LinkRequest initialized");
    return reverse::kOk;
}

int32_t ReverseLinker::ReadLinkedSegment(uint32_t i, const CLinkResponse& response,
                                         LinkedSegment& segment) const {
    if (response.m_nLinkDescCount == 0 || !response.m_pLinkDescList) {
        return reverse::kNotReadable;
    }
    const CLinkDesc& entry = response.m_pLinkDescList[0];
    if (i >= entry.m_nLinkCount || !entry.m_pLinkList) {
        return reverse::kNotReadable;
    }
    const CStandardLinkDesc& link = entry.m_pLinkList[i];
    if (!link.m_pElementId || !link.m_pLinkPoint) {
        return reverse::kNotReadable;
    }
    segment.tile = link.m_pElementId->number;
    segment.linkIndex = link.m_pElementId->index;
    segment.country = link.m_pElementId->code;
    if (link.m_pGeoEnds) {
        segment.beginNode = link.m_pGeoEnds[0];
        segment.endNode = link.m_pGeoEnds[1];
    } else {
        // A segment link names its element; its end nodes come from the network record.
        const RtgMapData* set = m_data.MapData();
        // Missing map data and an unknown country code both end as kNoCountry, so one check covers
        // them before the record is moved.
        const uint16_t country = set != nullptr ? set->FindCountryIndex(link.m_pElementId->code)
                                                : RtgMapData::kNoCountry;
        if (country == RtgMapData::kNoCountry) {
            return reverse::kNotReadable;
        }
        RtgSegmentRecord record;
        record.MoveTo(set, segment.tile, country, segment.linkIndex);
        if (!record.IsValid()) {
            return reverse::kNotReadable;
        }
        XYNOffset from;
        XYNOffset to;
        record.GetEndNodePositions(from, to);
        const auto level = static_cast<int16_t>(segment.country);
        segment.beginNode = UniqueGeoID(level, segment.tile, from.x, from.y, from.n);
        segment.endNode = UniqueGeoID(level, segment.tile, to.x, to.y, to.n);
    }
    segment.beginNode.GetXY(segment.beginX, segment.beginY);
    segment.endNode.GetXY(segment.endX, segment.endY);
    LogFormat(reverse::kChannel, loglevel::Trace, "Linked segment begins at x=%d, y=%d",
              segment.beginX, segment.beginY);
    LogFormat(reverse::kChannel, loglevel::Trace, "Linked segment ends at x=%d, y=%d", segment.endX,
              segment.endY);
    segment.linkedX = link.m_pLinkPoint->x;
    segment.linkedY = link.m_pLinkPoint->y;
    LogFormat(reverse::kChannel, loglevel::Trace, "Request is linked to x=%d, y=%d",
              static_cast<int32_t>(segment.linkedX), static_cast<int32_t>(segment.linkedY));
    return reverse::kOk;
}

// Under kOnePerStreet this can erase a held result, so the caller must append the candidate after
// true or the street drops out of the list.
bool ReverseLinker::AcceptResult(const ReverseLocationResult& candidate) {
    if (m_parameters.filterMode == reverse::kKeepAll) {
        return true;
    }
    if (candidate.street.IsEmpty()) {
        return false;
    }
    if (m_parameters.filterMode != reverse::kOnePerStreet) {
        return true;
    }
    for (auto held = m_results.begin(); held != m_results.end(); ++held) {
        if (!(held->street == candidate.street)) {
            continue;
        }
        if (held->houseNumber == candidate.houseNumber) {
            return false;
        }
        // A held result on the opposite side with an empty number gives way to a candidate 14 on
        // the range side; in the reverse order the candidate is rejected. The erase invalidates
        // the iterator, so the method returns at once.
        if (candidate.side != reverse::kOppositeSide && held->side == reverse::kOppositeSide) {
            m_results.erase(held);
            return true;
        }
        return false;
    }
    return true;
}

// Needs the segment filled by ReadLinkedSegment. The position reported is the point on the road,
// not the requested one. The country text is empty when its data set cannot be opened, except for
// kCountryAsCode, which only prints the number.
void ReverseLinker::CompleteResult(const LinkedSegment& segment, ReverseLocationResult& result) {
    result.x = segment.linkedX;
    result.y = segment.linkedY;
    const std::string code(m_parameters.language.CStr());
    result.country = m_data.GetCountryText(segment.country, m_parameters.countryCodeType,
                                           m_languages.GetLanguageId(code.c_str()));
}
