#pragma once
// The meeting of the two sides of a one-to-one search: the cheapest node reached from both
// sides (or the direct connection along a segment shared by start and destination), kept in a
// MeetingRecord. EvaluateMeetingNodes looks for meetings among the seeds once both sides are
// seeded; UpdateMeeting checks the node of every field that the expansion improves. A meeting
// respects the turn restrictions at its node and pays the U-turn cost when both halves entered
// the node by the same link. Ties keep the earlier meeting.
//
// The turn restrictions are read through a MeetingTurnTest that the search supplies for the
// node at hand. Nothing here fails; one search's thread.

#include "routing/engine/search/CalcField.h"

#include <cstdint>

namespace rtg {

struct MeetingRecord {
    bool found = false;
    bool direct = false;
    int32_t bestCost = 0;
    uint16_t countryIndex = 0;
    uint32_t tileNumber = 0;
    uint16_t nodeIndex = 0;
    // The direct connection only.
    uint16_t segmentCountryIndex = 0;
    uint32_t segmentTileNumber = 0;
    uint16_t segmentLinkIndex = 0;
    int32_t directLength = 0; // metres
    int32_t directTime = 0;   // seconds
    uint8_t orientation = 0;
    // Offsets of the meeting fields from the first field of their tile runs.
    int16_t forwardPosition = 0;
    int16_t backwardPosition = 0;

    void Clear() { *this = MeetingRecord(); }
};

// The turn test at a node whose turns are restricted: from the forward half's entering link
// to the link by which the backward half entered. Allowed answers false for a ban that no
// exemption lifts; extraCost receives the largest matching exemption's cost (0 without one).
class MeetingTurnTest {
public:
    virtual bool Allowed(const CalcField& forward, const CalcField& backward,
                         int32_t& extraCost) const = 0;

protected:
    ~MeetingTurnTest() = default;
};

// The node's meeting fields: where they lie in their runs, for the record.
struct MeetingNode {
    uint16_t countryIndex = 0;
    uint32_t tileNumber = 0;
    uint16_t nodeIndex = 0;
};

// Checks the improved field s (own side) against the other side's fields at its node, starting
// from otherFirst (the other side's field of the node). With chain set (turns considered at
// the node and s a chain field) and s entered by an ordinary link the other side's chain is
// walked; turns may be null when the node has no restrictions. found tells whether a meeting
// exists; other and cost give the cheapest.
void CheckMeetingAtNode(const CalcField& s, bool chain, CalcField* otherFirst,
                        const MeetingTurnTest* turns, int32_t uTurnCost, bool& found,
                        CalcField*& other, int32_t& cost);

// CheckMeetingAtNode for s, recorded when cheaper than the recorded meeting. ownPosition and
// the returned other field's position (otherBlockFirst: the other side's first field of the
// tile's block) fill the forward and backward positions by s's side. otherFirst null: nothing.
void UpdateMeeting(const MeetingNode& node, const CalcField& s, int16_t ownPosition, bool chain,
                   CalcField* otherFirst, const CalcField* otherBlockFirst,
                   const MeetingTurnTest* turns, int32_t uTurnCost, MeetingRecord& meeting);

// The seeds' meeting at one node whose fields both sides hold: forwardFirst and backwardFirst
// are the node's fields in the two runs (blockFirst: the runs' first fields). With turns
// (turns considered and the node restricted) every pair of reached chain fields is tested;
// otherwise the plain fields. Reached fields become settled.
void EvaluateMeetingAtNode(const MeetingNode& node, CalcField* forwardFirst,
                           const CalcField* forwardBlockFirst, CalcField* backwardFirst,
                           const CalcField* backwardBlockFirst, const MeetingTurnTest* turns,
                           MeetingRecord& meeting);

} // namespace rtg
