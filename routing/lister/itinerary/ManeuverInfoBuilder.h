#pragma once
// ManeuverInfoBuilder: groups the segment records of one alternative into driving manoeuvres.
// Records of one manoeuvre share a maneuver id; the record where a motorway entry or exit, a
// motorway junction (three-leg: 6 stay / 7 change; interchange: 4 stay / 5 change), a motorway
// end (8 / 9) or a roundabout (10) begins gets the maneuver type and a maneuver text
// "node@road before@road after" (roads cut before their first "\").
//
// The segment evaluation feeds every record once, in route order, after its texts are
// complete; a call may revise records handed in before. The records must not move while the
// builder lives. A failure reaches the caller as RtgException (E_FAIL) with the location
// "BuildManeuverInfo". One thread.

#include "common/bstr/ExtBSTR.h"

#include <cstdint>
#include <vector>

namespace rtg {

class RouteListEntry;

// The maneuver types this grouping sets.
namespace maneuvertype {
inline constexpr int16_t None = 0;
inline constexpr int16_t MEEnter = 2;
inline constexpr int16_t MEExit = 3;
inline constexpr int16_t MJStay = 4;
inline constexpr int16_t MJChange = 5;
inline constexpr int16_t MMPStay = 6;
inline constexpr int16_t MMPChange = 7;
inline constexpr int16_t MTEnter = 8;
inline constexpr int16_t MTExit = 9;
inline constexpr int16_t Roundabout = 10;
} // namespace maneuvertype

class ManeuverInfoBuilder {
public:
    // records: the alternative's segment records, the first at index 0; lastIndex: the index
    // of the last record of the list.
    ManeuverInfoBuilder(std::vector<RouteListEntry>& records, int32_t lastIndex);

    // Handles the record at index (the next in route order); isLast for the last record.
    void BuildManeuverInfo(int32_t index, bool isLast);

    // The metres from record a to record b: 0 for the same or the next record, else the
    // lengths from a up to the record before b, stopping at the first sum above 100000 (also
    // the answer when b lies before a).
    int32_t DistanceBetween(int32_t a, int32_t b) const;

private:
    static constexpr int32_t kNone = -1;

    RouteListEntry& R(int32_t index) const;
    bool HasNeighbour(int32_t r, int32_t k) const;
    int16_t TypeOf(int32_t r) const;
    void JoinManeuver(int32_t a, int32_t b);
    void JoinPrevious(int32_t x, int32_t closed, bool interchange);
    void ComposeRoadBefore(bool roundabout);
    bool ComposeManeuverText(int32_t r, const ExtBSTR& before);
    bool TrackThreeLeg();
    bool TrackInterchange();
    bool TrackMotorwayExitNode();
    bool TrackMotorwayTransition();
    bool TrackRoundabout();
    bool TrackRoadType5();
    void CloseRoundabout();
    void CloseManeuver();
    void CloseEntryManeuver();
    void Withdraw(int32_t r);

    std::vector<RouteListEntry>& m_records;
    int32_t m_maneuverId = 0;
    ExtBSTR m_roadText;
    int16_t m_exitCountdown = 0;
    int32_t m_count = 0;
    bool m_onMotorway = false;
    bool m_transitionPending = false;
    bool m_claimed = false;
    int32_t m_lastIndex = 0;
    int32_t m_typeFiveStart = kNone;
    int32_t m_open = kNone;
    int32_t m_roadStart = kNone;
    int32_t m_roundabout = kNone;
    int32_t m_exitCandidate = kNone;
    int32_t m_currentRecord = kNone;
    int32_t m_lastEnd = kNone;
    int32_t m_lastStart = kNone;
    int32_t m_first = 0;
};

} // namespace rtg
