#pragma once
// The stations of a route and the route result block.
//
// tStation is one station: the start, a via or the destination. Hosts hand stations in and
// get them back as VARIANT arrays of (field code, value) rows keyed by EStationFields: one
// station is a two-dimensional array whose column 1 holds the key and column 2 the value; a
// list of stations is a one-dimensional array with one station per element. An esMultiPoint
// row ends the station's own coordinate and opens a group of alternative coordinates (the
// rows up to the next esMultiPoint row give its x, y and link type).
//
// Errors are RtgExceptions with E_INVALIDARG ("Bad bounds.", "Coordinate not complete.",
// "First station can not be a destination port"), E_OUTOFMEMORY or E_POINTER, located at the
// operation that failed. A station that failed to read keeps the fields read so far; a list
// that failed keeps the stations appended before the failing one.
//
// One thread at a time per object.

#include "common/bstr/ExtBSTR.h"
#include "kernel/geoaccess/UniqueEdge.h"
#include "platform/base/Rect.h"
#include "platform/com/Variant.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace rtg {

enum EStationFields : int32_t {
    esNodeId = 1,
    esDescription = 2,
    esXCoord = 3,
    esYCoord = 4,
    esSegmentId = 5,
    esSegmentIdLO = 5,
    esComment = 6,
    esBuffer = 7,
    esSegmentIdHI = 8,
    esViaRadius = 9,
    esMultiPoint = 10,
    esLinkType = 11,
    esAllowDeviantFerryCoordinates = 12,
};

// How a station is linked to the road network.
enum ELinkType : int16_t {
    eltStandard = 0,
    eltSegment = 1,
    eltNode = 2,
    eltMainNode = 3,
    eltTollStation = 4,
};

// One alternative coordinate of a station (map units).
struct StationMultiPoint {
    int32_t x = 0;
    int32_t y = 0;
    int16_t linkType = eltStandard;
    bool operator==(const StationMultiPoint&) const = default;
};

// A hint where the station links: a node to use and whether the station ends a ferry.
#pragma pack(push, 1)
struct StationLinkHint {
    uint8_t useNode = 0;
    UniqueGeoID node;
    uint8_t endOfFerry = 0;
};
#pragma pack(pop)
static_assert(sizeof(StationLinkHint) <= 16);

class tStation {
public:
    static constexpr int32_t kNoNode = 999999999;

    tStation() = default;
    // Copies every field but the link hint, which stays with its station.
    tStation(const tStation& other) { *this = other; }
    tStation& operator=(const tStation& other);
    tStation(tStation&&) noexcept = default;
    tStation& operator=(tStation&&) noexcept = default;
    ~tStation() = default;

    // Every field back to its default.
    void Clear();
    // Fills the station from its VARIANT form (the caller clears it first).
    tStation& operator=(const VARIANT& station);
    // The VARIANT form (out is overwritten, as an out parameter).
    void MakeVariant(VARIANT& out) const;
    // Splits "description@@buffer@@comment" into its parts; a text without the separator stays.
    void SplitDescription(const ExtBSTR& description);

    int32_t NodeID = kNoNode;
    ExtBSTR Description;
    int32_t XCoord = 0;
    int32_t YCoord = 0;
    uint64_t SegmentID = 0;
    int32_t Buffer = 0;
    ExtBSTR Comment;
    int32_t ViaRadius = 0;
    int16_t LinkType = eltStandard;
    std::vector<StationMultiPoint> MultiPoints;
    bool AllowDeviantFerryCoordinates = false;
    int32_t Index = 0;
    // Owned; not copied with the station.
    std::unique_ptr<StationLinkHint> LinkHint;
};

// The stations of a route in route order: index 0 the start, the last the destination.
class CStationVector : public std::vector<tStation> {
public:
    // Empties the vector and fills it from a list of stations.
    CStationVector& operator=(const VARIANT& stations);
    // Appends one station per element of the list; anything but an array of variants adds
    // nothing. The first station must not carry a segment id.
    void AddListVar(const VARIANT& stations);
    // The list form (lower bound 1); a null out fails "StationsVariant==NULL".
    void MakeVariant(VARIANT* out) const;
    // Each station's Index becomes its position.
    void NumberStations() noexcept;
    bool HasBuffer() const noexcept;
};

// The engine's results for one alternative route.
struct BuiltRouteList;

struct AlternativeResult {
    uint8_t calculated = 0;
    uint8_t flags[2] = {0, 0};
    // Route data of the engine: distance (m), duration (tenths of a second), number of legs.
    double distance = 0.0;
    double duration = 0.0;
    int32_t legs = 0;
    // The route's points (x, y in map units) in route order.
    std::vector<std::array<int32_t, 2>> points;
    int32_t counters[4] = {0, 0, 0, 0};
    RECT bounds{};
    RECT listBounds{};
    std::vector<int32_t> values;
    std::array<std::vector<int32_t>, 5> subLists;
    ExtBSTR text;
    // The route list hosts read (RouteListBuilder.h), null until the route was listed.
    std::shared_ptr<const BuiltRouteList> routeList;

    // Everything back to the state before a calculation.
    void Reset();
};

class AlternativeRouteState;

// The results of one route: five alternatives and the state of the alternative search.
class RouteResultBlock {
public:
    static constexpr int32_t kAlternatives = 5;

    AlternativeResult& Result(int32_t index) { return m_results.at(static_cast<size_t>(index)); }
    AlternativeRouteState* State() const noexcept { return m_state.get(); }
    // Takes the state; the previous one is released unless it is the same object. The
    // holder carries how the state is deleted, so the block needs no definition of it.
    void SetState(std::shared_ptr<AlternativeRouteState> state) noexcept;

private:
    std::array<AlternativeResult, kAlternatives> m_results;
    std::shared_ptr<AlternativeRouteState> m_state;
};

} // namespace rtg
