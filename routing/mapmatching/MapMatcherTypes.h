#pragma once
// The records the GPS map matcher takes and gives: one GPS position (MapMatcherInput), the
// result of one call (MapMatcherOutput with its MatchedRecord entries, each with its
// MatchedSegment, TraversedSegment and MatchedArea entries), and the working records of the
// matching: directed link keys, candidates with their crawl routes, candidate sets and the
// history. Value types; their arrays are owned vectors, so copies are deep.

#include "kernel/geoaccess/UniqueEdge.h"

#include <cstdint>
#include <string>
#include <vector>

// Codes of the matcher.
namespace mmerr {
inline constexpr int32_t NetworkClass = -1210;
inline constexpr int32_t NoRecord = -1211;
inline constexpr int32_t GpsQuality = -1212;
// The position has no Mercator point (a latitude at or beyond a pole, or not a number).
inline constexpr int32_t NoMercatorPoint = -1213;
inline constexpr int32_t OutOfMemory = -1221;
inline constexpr int32_t HistoryFull = -1233;
inline constexpr int32_t NoCandidate = -1240;
} // namespace mmerr

// One GPS position, filled by the caller.
struct MapMatcherInput {
    double longitude = 0.0; // decimal degrees on the sphere of radius 6371000 m
    double latitude = 0.0;
    double heading = 0.0; // degrees clockwise from north; -1 unknown
    double speed = 0.0;   // m/s; negative unknown
    int8_t gpsQuality = 0;
    int32_t time = 0; // seconds since 1970-01-01 00:00 UTC
    uint32_t odometerIncrement = 0;
    uint8_t tunnel = 0;
    // Carried for the caller, not read by the matcher.
    std::string text;
    int16_t reserved = 0;
    int32_t reserved1 = 0;
    int32_t reserved2 = 2;
};

// A directed link: a link of a tile of a country, travelled from its first end to its second
// (reversed: from the second to the first).
struct LinkKey {
    uint16_t country = 0; // country code
    uint32_t tile = 0;    // column << 16 | row
    uint16_t index = 0;
    bool reversed = false;

    uint16_t Column() const { return static_cast<uint16_t>(tile >> 16); }
    uint16_t Row() const { return static_cast<uint16_t>(tile & 0xFFFF); }
    // (link index + 1) + ((row & 3) << 12) + ((column & 3) << 14).
    uint16_t SegmentNumber() const {
        return static_cast<uint16_t>((index + 1) + ((Row() & 3) << 12) + ((Column() & 3) << 14));
    }
    bool operator==(const LinkKey&) const = default;
    bool operator<(const LinkKey& other) const {
        if (country != other.country) {
            return country < other.country;
        }
        if (tile != other.tile) {
            return tile < other.tile;
        }
        if (index != other.index) {
            return index < other.index;
        }
        return reversed < other.reversed;
    }
};

struct MatchedSegment {
    std::string text;
    std::string tollInfo;
    std::string streetNumber;
    LinkKey key;
    uint16_t segmentNumber = 0;
    UniqueGeoID from;
    UniqueGeoID to;
    uint8_t direction = 0; // 1: travelled against the digitised direction
    double flightDistance = 0.0;
    int32_t distanceToStart = 0; // centimetres
    int32_t distanceToEnd = 0;
    int32_t length = 0; // centimetres
    uint8_t networkClass = 0;
    double matchedX = 0.0; // map units
    double matchedY = 0.0;
    // Left empty for the caller.
    std::vector<int32_t> further1;
    std::vector<int32_t> further2;
    int16_t field1 = 0;
    int16_t field2 = 0;
};

struct TraversedSegment {
    std::string text;
    std::string tollInfo;
    std::string streetNumber;
    LinkKey key;
    uint16_t segmentNumber = 0;
    UniqueGeoID from;
    UniqueGeoID to;
    uint8_t direction = 0;
    int32_t length = 0; // centimetres, truncated
    uint8_t networkClass = 0;
};

struct MatchedArea {
    std::string text;
    std::string tollInfo;
    uint16_t areaNumber = 0;
    double x = 0.0; // the lookup point, map units
    double y = 0.0;
};

struct MatchedRecord {
    int64_t time = 0;
    double gpsLongitude = 0.0;
    double gpsLatitude = 0.0;
    MatchedSegment segment;
    std::vector<MatchedArea> areas;
    std::vector<TraversedSegment> traversed;
    double flightDistance = 0.0;
    int32_t cumulativeDistance = 0;
    double stepDistance = 0.0;
    double odometerSum = 0.0;
    double odometerTotal = 0.0;
    double rating = 0.0;
    uint8_t probability = 0;
    uint8_t local = 0;
    uint8_t special = 0;
};

struct MapMatcherOutput {
    int32_t value = 0;
    std::string text;
    std::vector<MatchedRecord> records; // at most 65535
};

// A link passed by a crawl route.
struct PathLink {
    LinkKey key;
    UniqueGeoID from;
    UniqueGeoID to;
    uint8_t networkClass = 0;
    uint16_t length = 0; // metres
};

// A route from a start point: its links (the start link first, the reached link last), the
// crawl and the real distance to the beginning of its last link, and the part of the last link
// inside the crawl window (offsets from the link's start).
struct CrawlingPath {
    std::vector<PathLink> links;
    int32_t crawlDistance = 0;
    int32_t realDistance = 0;
    int32_t portionStart = 0;
    int32_t portionEnd = 0;
};

// A directed link with its rating as a candidate.
struct EdgeRating {
    LinkKey key;
    UniqueGeoID from;
    UniqueGeoID to;
    uint8_t networkClass = 0;
    uint8_t formOfWay = 0;
    uint8_t linkFlag = 0;
    double footX = 0.0; // map units
    double footY = 0.0;
    double distanceAlong = 0.0;      // metres from the link's start in travel order
    double distanceToPosition = 0.0; // metres
    double length = 0.0;             // metres (the link's stored length)
    double rating = 0.0;
    double probability = -1.0;
    double normProbability = 0.0;
};

struct Candidate {
    EdgeRating edge;
    double localRating = 0.0;
    int32_t time = 0;
    double positionX = 0.0; // the position in map units
    double positionY = 0.0;
    double stepDistance = 0.0;
    double odometerSum = 0.0;
    CrawlingPath route;
    int32_t cumulativeDistance = 0;
    double historyRating = 0.0;
    bool special = false;
};

// The candidates of one position.
struct HistoryElement {
    std::vector<Candidate> candidates;
    bool local = false;
    int32_t time = 0;
};

// Candidate sets not yet released, newest first, up to a capacity.
class History {
public:
    void SetCapacity(int32_t capacity) { m_capacity = capacity; }
    // 0, or mmerr::HistoryFull (the set is not kept) when the history holds its capacity.
    int32_t Add(const HistoryElement& element);
    void Clear() { m_elements.clear(); }
    bool IsEmpty() const { return m_elements.empty(); }
    size_t Size() const { return m_elements.size(); }
    // Index 0 is the newest element.
    const HistoryElement& At(size_t i) const { return m_elements.at(m_elements.size() - 1 - i); }

private:
    std::vector<HistoryElement> m_elements; // oldest first
    int32_t m_capacity = 0;
};

// Rounds a probability half away from zero.
int32_t RoundProbability(double value);
