#pragma once
// Small records and helpers that the router's searches use around their main loops: the
// search area boxes of a one-to-one and a one-to-many search, the bounds of the link points,
// the orientation of a matrix request, the copying of matrix and one-to-many results, the
// statistics copy, the candidate record and the one-to-many request.
//
// Plain values of one thread. Nothing here fails except by the allocator; a link description
// without nodes or without a link point adds nothing to a box or a bound.

#include "kernel/network/LinkerTypes.h"
#include "routing/base/TileBox.h"
#include "routing/engine/RouteRequest.h"
#include "routing/engine/search/OneToManyDetails.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace rtg {

// A tile box with a growable byte array (the tiles' marks of a search area).
class SearchBox {
public:
    static constexpr int32_t kInitialStep = 8;

    SearchBox() { init(); }
    // Empty box, no bytes, step 8.
    void init();
    // Frees the bytes and leaves the state init leaves.
    void release() { init(); }

    TileBox box;
    std::unique_ptr<uint8_t[]> bytes;
    int32_t count = 0;
    int32_t capacity = 0;
    int32_t step = kInitialStep;
};

// The tile box over every node of the start's and the destination's standard link
// descriptions; firstPoint receives the start's first link point (left as it is when the
// start has none).
void StartDestinationBox(const CLinkDesc& start, const CLinkDesc& destination, TileBox& box,
                         LinkPoint& firstPoint);

// The tile box over the nodes of the start's standard link description and of every
// standard link description of the destinations.
void OneToManyStartBox(const CStandardLinkDesc& start, const CLinkDesc* destinations,
                       uint32_t destinationCount, TileBox& box);

// The smallest and largest integer coordinates of a set of link points. An empty set keeps
// the initial values (minima INT32_MAX, maxima INT32_MIN). A point without a value (NaN) adds
// nothing; a coordinate past the integer range counts as the range's end.
struct LinkPointBox {
    int32_t minX = INT32_MAX;
    int32_t maxX = INT32_MIN;
    int32_t minY = INT32_MAX;
    int32_t maxY = INT32_MIN;
};
LinkPointBox LinkPointBounds(const CLinkDesc* starts, uint32_t startCount,
                             const CLinkDesc* destinations, uint32_t destinationCount);

// A deep copy of a linked waypoint (its link candidates included); a waypoint whose count
// promises candidates that its array does not hold is copied without candidates.
CLinkDesc CopyLinkDesc(const CLinkDesc& source);

// One list of linked waypoints of a matrix request.
struct WaypointList {
    const CLinkDesc* items = nullptr;
    uint32_t count = 0;
};

// Puts the shorter list first: when the destinations are fewer than the starts they come
// first and swapped is 1; otherwise the starts come first and swapped is 0.
void ChooseSmallerSide(const WaypointList& starts, const WaypointList& destinations,
                       WaypointList& first, WaypointList& second, int32_t& swapped);

// One result of a search towards one target.
struct CostTime {
    int32_t cost = 0;
    int32_t time = 0;
    int32_t length = 0;
};

// A row-major matrix of results; the lengths are kept only when withLength is set.
struct ResultMatrix {
    ResultMatrix() = default;
    ResultMatrix(uint32_t rowCount, uint32_t columnCount, bool keepLength);

    uint32_t rows = 0;
    uint32_t columns = 0;
    bool withLength = false;
    std::vector<int32_t> costs;
    std::vector<int32_t> times;
    std::vector<int32_t> lengths;
};

// Copies the results (one per column, or one per row) into a row or column of the matrix.
// Nothing is written for an index past the matrix; extra results are ignored.
void FillMatrixRow(ResultMatrix& matrix, uint32_t row, const std::vector<CostTime>& results);
void FillMatrixColumn(ResultMatrix& matrix, uint32_t column, const std::vector<CostTime>& results);

// The arrays of a one-to-many response: cost and time per destination and optionally the
// lengths; with a request for the routes, the search tree in m_Details.
class C1ToNRouteResponse : public CRouteResponse {
public:
    uint32_t m_nCount = 0;
    std::unique_ptr<int32_t[]> m_pCosts;
    std::unique_ptr<int32_t[]> m_pTimes;
    std::unique_ptr<int32_t[]> m_pLengths;
    OneToManyDetails m_Details;
};

// Copies the result list into the response's arrays (lengths when withLength); with discard
// set frees the response's arrays instead.
void FillOneToManyResult(const std::vector<CostTime>& results, bool withLength, bool discard,
                         C1ToNRouteResponse& response);

// A router record of sixteen 32-bit words.
struct RouterWordRecord {
    std::array<int32_t, 16> words{};

    RouterWordRecord() = default;
    RouterWordRecord(const RouterWordRecord& other) = default;
    RouterWordRecord& operator=(const RouterWordRecord& other) {
        if (this != &other) {
            for (size_t i = 0; i < words.size(); ++i) {
                words[i] = other.words[i];
            }
        }
        return *this;
    }
    void Zero() { words.fill(0); }
};

// The 44-byte working record of the one-to-one search.
struct SearchRecord44 {
    std::array<int32_t, 11> words{};
    void Zero() { words.fill(0); }
};

// An entry ordered by its distance key.
struct DistanceSortedEntry {
    int32_t first = 0;
    int32_t second = 0;
    int32_t third = 0;
    double key = 0.0;
};
// -1, 0 or 1 by the keys.
int32_t CompareByDistance(const DistanceSortedEntry& a, const DistanceSortedEntry& b);

// The statistics that a search reports: six counters and the elapsed time (milliseconds in
// the search, seconds in the copy; -1 when unknown).
struct RouteStatistics {
    std::array<int32_t, 6> values{};
    int32_t elapsed = 0;
};
// Copies the counters and turns the elapsed milliseconds into whole seconds (truncating);
// -1 stays -1.
void CopyStatistics(const RouteStatistics& source, RouteStatistics& target);

// A candidate of the alternative and matrix searches: five nodes with a 16-bit value each,
// four flags and further values. Copied member by member.
class CandidateRecord {
public:
    CandidateRecord() = default;
    CandidateRecord(const CandidateRecord&) = default;
    CandidateRecord& operator=(const CandidateRecord&) = default;
    virtual ~CandidateRecord() = default;

    std::array<CUniqueID, 5> nodes{};
    std::array<uint16_t, 5> nodeValues{};
    std::array<uint8_t, 4> flags{};
    std::array<int32_t, 3> values{};
    std::array<int32_t, 3> extra{};
};

// A one-to-many request: one linked start and a set of linked destinations, owned.
class C1ToNRouteRequest : public CRouteRequest {
public:
    C1ToNRouteRequest() = default;
    C1ToNRouteRequest(const C1ToNRouteRequest&) = delete;
    C1ToNRouteRequest& operator=(const C1ToNRouteRequest&) = delete;
    ~C1ToNRouteRequest() override = default;

    bool m_bFirstFlag = false;
    bool m_bWithLength = false;
    bool m_bNodeIDsWanted = false;
    uint32_t m_nDestinationCount = 0;
    std::unique_ptr<CLinkDesc> m_pStart;
    std::unique_ptr<CLinkDesc[]> m_pDestinations;
};

} // namespace rtg
