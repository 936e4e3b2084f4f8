#pragma once
// One reverse search: the request point is linked to the nearest road segments by the waypoint
// linker of the routing network, every linked segment becomes address results
// (SegmentAddress.h), and the results are filtered. Passes ask for 40, 160, 640 and 2560
// candidates; each pass starts from an empty list and the search stops after the pass that
// holds the target size or more, or after the fourth. Results keep the linker's order.
//
// Link answers 0, or reverse::kLinkingFailed when a pass cannot link (the linker fails, or
// its request cannot be made); the result list is then empty, also after an earlier pass
// found results. A pass may end with up to two results beyond the target size.
//
// The reverse locating data are borrowed and outlive the linker. The link and segment steps
// can be replaced (tests drive the passes without a network). One thread.

#include "kernel/geoaccess/MARCTransform.h"
#include "kernel/locating/reverse/ReverseTypes.h"

#include <cstdint>
#include <functional>

class CLinkRequest;
class CLinkResponse;
class ReverseLocatingData;

class ReverseLinker {
public:
    // The linker's run: 0 on success.
    using LinkFunction = std::function<int32_t(CLinkRequest&, CLinkResponse&)>;
    // The results of one linked segment, appended through AcceptResult and CompleteResult.
    using SegmentFunction = std::function<void(ReverseLinker&, const LinkedSegment&)>;

    ReverseLinker(ReverseLocatingData& data, ReverseLocatorParameters parameters);
    ReverseLinker(const ReverseLinker&) = delete;
    ReverseLinker& operator=(const ReverseLinker&) = delete;

    int32_t Link(double x, double y);
    void TakeResults(ReverseResultList& target) const { target = m_results; }

    // Fills the request for one waypoint at (x, y) asking for `candidates` links.
    int32_t SetupLinkRequest(CLinkRequest& request, double x, double y, int32_t candidates) const;
    // Link i of the response's one waypoint into the segment; reverse::kNotReadable when there
    // is none.
    int32_t ReadLinkedSegment(uint32_t i, const CLinkResponse& response,
                              LinkedSegment& segment) const;
    // Whether the candidate passes the filter mode against the results held; a held result
    // that the candidate replaces is removed.
    bool AcceptResult(const ReverseLocationResult& candidate);
    // The linked point and the country text.
    void CompleteResult(const LinkedSegment& segment, ReverseLocationResult& result);
    void Append(ReverseLocationResult result) { m_results.push_back(std::move(result)); }

    const ReverseResultList& Results() const { return m_results; }
    const ReverseLocatorParameters& Parameters() const { return m_parameters; }
    ReverseLocatingData& Data() const { return m_data; }
    // Candidate counts of the passes run by the last Link.
    const std::vector<int32_t>& Passes() const { return m_passes; }

    // For tests only: replace the linker's run and the handling of one linked segment.
    void SetLinkFunctionForTesting(LinkFunction link) { m_link = std::move(link); }
    void SetSegmentFunctionForTesting(SegmentFunction segment) { m_segment = std::move(segment); }

private:
    ReverseLocatingData& m_data; // borrowed
    ReverseLocatorParameters m_parameters;
    ReverseResultList m_results;
    LinkFunction m_link;
    SegmentFunction m_segment;
    MARCTransform m_languages;
    std::vector<int32_t> m_passes;
};
