/*
 * Takes the records of a route one at a time and keeps three things open side by side: a motorway
 * manoeuvre (m_open), a roundabout (m_roundabout) and a run of road type 5 (m_typeFiveStart).
 * BuildManeuverInfo offers the record to the trackers, which open or continue a manoeuvre, then
 * closes what was not claimed and last writes the running number m_maneuverId into the record.
 * Texts and final types are settled at closing, because the road after a manoeuvre is known only
 * then. The closing methods look from m_currentRecord, so a tracker that moves it has to put it
 * back.
 */
#include "routing/lister/itinerary/ManeuverInfoBuilder.h"

#include "routing/base/RouteListEntry.h"
#include "routing/base/RtgException.h"

#include <string>

namespace rtg {

namespace {

using Text = std::u16string;

constexpr int32_t kMotorway = 1;
constexpr int32_t kRoadType5 = 5;
// Cap for DistanceBetween. It lies far above the 500 and 3000 metre limits that the distances are
// compared with here, so cutting a sum off at this point changes no decision.
constexpr int32_t kFarAway = 100000;

// A null string and an empty one both become an empty text, so Equal treats them as the same.
Text U(const ExtBSTR& text) {
    return text.Get() != nullptr ? Text(text.Get(), text.Length()) : Text();
}

bool Empty(const ExtBSTR& text) {
    return text.Length() == 0;
}

bool Equal(const ExtBSTR& a, const ExtBSTR& b) {
    return U(a) == U(b);
}

Text CutAtBackslash(const Text& text) {
    return text.substr(0, text.find(u'\\'));
}

// Whether two road texts name the same road: compared up to the first "\", and only up to
// the first "/" of either ("A1/E45" and "A1" are the same road, "A1" and "A12" are not).
bool SameRoad(const Text& a, const Text& b) {
    // i and j stop separately, so the longer text is read on while the shorter stands still at its
    // end, where at() gives a zero character. For "A1" and "A12" the third pass compares that zero
    // with "2" and finds different roads.
    size_t i = 0;
    size_t j = 0;
    bool same = true;
    bool comparing = true;
    const auto stopped = [](const Text& t, size_t p) { return p >= t.size() || t[p] == u'\\'; };
    const auto at = [](const Text& t, size_t p) { return p < t.size() ? t[p] : u'\0'; };
    for (;;) {
        const bool stopA = stopped(a, i);
        const bool stopB = stopped(b, j);
        if (stopA && stopB) {
            break;
        }
        if (comparing && at(a, i) != at(b, j)) {
            same = false;
        }
        if (!stopA) {
            ++i;
        }
        if (!stopB) {
            ++j;
        }
        // A slash ends the comparison for good. In "A1/E45" and "A1" it meets the end of the other
        // text, which is no difference; in "A1/E45" and "A12" it meets the "2", which is one.
        if (at(a, i) == u'/' || at(b, j) == u'/') {
            if (comparing && at(a, i) != at(b, j) && i < a.size() && j < b.size()) {
                same = false;
            }
            comparing = false;
        }
    }
    return same;
}

} // namespace

ManeuverInfoBuilder::ManeuverInfoBuilder(std::vector<RouteListEntry>& records, int32_t lastIndex)
    : m_records(records), m_lastIndex(lastIndex) {}

// at() throws for an index outside the list. kNone becomes a huge size_t in the cast and throws as
// well, so callers test for it first.
RouteListEntry& ManeuverInfoBuilder::R(int32_t index) const {
    return m_records.at(static_cast<size_t>(index));
}

int16_t ManeuverInfoBuilder::TypeOf(int32_t r) const {
    return R(r).m_ManeuverType;
}

// Tells whether the record k places from r may be read, for k from -6 to 3; other offsets answer
// false. Looking back, m_first is the limit: with m_first 0, record 2 has a neighbour at -2 but
// none at -3. An unset index (kNone) has no neighbours, so callers may pass one.
bool ManeuverInfoBuilder::HasNeighbour(int32_t r, int32_t k) const {
    if (r == kNone) {
        return false;
    }
    if (k == 0) {
        return true;
    }
    if (k == -1) {
        return r != m_first;
    }
    if (k >= -6 && k <= -2) {
        return HasNeighbour(r, k + 1) && r + k + 1 != m_first;
    }
    if (k >= 1 && k <= 3) {
        if (m_currentRecord >= r && m_currentRecord <= r + k - 1) {
            return m_count + k <= m_lastIndex;
        }
        return r + k < static_cast<int32_t>(m_records.size());
    }
    return false;
}

int32_t ManeuverInfoBuilder::DistanceBetween(int32_t a, int32_t b) const {
    if (a == b || (HasNeighbour(a, 1) && b == a + 1)) {
        return 0;
    }
    // Reversed order answers 100001, so the tests for less than 500 or 3000 metres fail and
    // nothing is joined.
    if (b < a) {
        return kFarAway + 1;
    }
    int32_t sum = 0;
    for (int32_t p = a; p < b && p < static_cast<int32_t>(m_records.size()); ++p) {
        sum += R(p).m_Distance;
        if (sum > kFarAway) {
            break;
        }
    }
    return sum;
}

// Gives every record from a to b the number of a. The running number goes back to it too, so the
// records after b carry on with the joined number until the next increment.
void ManeuverInfoBuilder::JoinManeuver(int32_t a, int32_t b) {
    m_maneuverId = static_cast<int32_t>(R(a).m_ManeuverId);
    for (int32_t p = a; p <= b; ++p) {
        R(p).m_ManeuverId = static_cast<uint32_t>(m_maneuverId);
    }
}

// Settles the number of a manoeuvre beginning at x: that of the last closed one if it ended less
// than 500 metres before, else a new one. While a roundabout or a road type 5 run is open, no new
// number is taken. An interchange does not join a last manoeuvre of type 4 or 5.
void ManeuverInfoBuilder::JoinPrevious(int32_t x, int32_t closed, bool interchange) {
    const bool typeAllows =
        !interchange || (m_lastStart != kNone && TypeOf(m_lastStart) != maneuvertype::MJStay &&
                         TypeOf(m_lastStart) != maneuvertype::MJChange);
    // closed is 1 when the caller has just closed a manoeuvre, which then normally ends at the
    // record before x; measured from there the distance would be 0 and the two would join
    // regardless of length. One step further back gives real lengths: records of 300 and 250
    // metres before x sum to 550, so a new number is taken.
    if (m_lastEnd != kNone && typeAllows &&
        DistanceBetween(std::max(m_lastEnd - closed, m_first), x) < 500) {
        JoinManeuver(m_lastStart, x);
    } else if (m_roundabout == kNone && m_typeFiveStart == kNone) {
        ++m_maneuverId;
    }
}

// m_roadStart is the last record before the latest change of street name. If it lies two records
// before the start (or three, for types 6 and 4 under further conditions), its name is used
// instead of that of the short piece between. Otherwise the record before the start, the start
// itself and finally m_roadStart are tried until a name is found.
void ManeuverInfoBuilder::ComposeRoadBefore(bool roundabout) {
    const int32_t s = roundabout ? m_roundabout : m_open;
    m_roadText = ExtBSTR();
    if (HasNeighbour(s, -2) && m_roadStart == s - 2) {
        m_roadText = R(m_roadStart).m_StreetName;
    } else if (!roundabout && m_lastStart != kNone && TypeOf(m_lastStart) != 2 &&
               TypeOf(m_lastStart) != 8 && (TypeOf(s) == 6 || TypeOf(s) == 4) &&
               HasNeighbour(s, -1) && s - 1 != m_lastEnd && HasNeighbour(s, -3) &&
               m_roadStart == s - 3) {
        m_roadText = R(m_roadStart).m_StreetName;
    }
    if (Empty(m_roadText)) {
        m_roadText = R(s == m_first ? s : s - 1).m_StreetName;
    }
    if (Empty(m_roadText)) {
        m_roadText = R(s).m_StreetName;
    }
    if (Empty(m_roadText) && m_roadStart != kNone) {
        m_roadText = R(m_roadStart).m_StreetName;
    }
}

// The road after is read at m_currentRecord, falling back one and then two records when unnamed,
// so that index must stand where the manoeuvre ends. Node "N", road before "A1\x" and road after
// "A2" write "N@A1@A2" and answer false.
bool ManeuverInfoBuilder::ComposeManeuverText(int32_t r, const ExtBSTR& before) {
    const int32_t c = m_currentRecord;
    Text after = U(R(c).m_StreetName);
    if (after.empty()) {
        after = U(R(c == m_first ? c : c - 1).m_StreetName);
    }
    if (after.empty() && HasNeighbour(c, -2)) {
        after = U(R(c - 2).m_StreetName);
    }
    if (after.empty() && R(c).m_RoadType == kRoadType5 && m_open != kNone &&
        (TypeOf(m_open) == 4 || TypeOf(m_open) == 6)) {
        after = U(R(c).m_SuccessorRoad);
    }
    const Text roadBefore = U(before);
    const bool same = SameRoad(roadBefore, after);

    // The text is always written; the answer tells whether the road stays the same.
    Text node = U(R(r).m_NodeText);
    if (node.empty()) {
        const auto qualifies = [&](int32_t p) {
            return p >= m_first && p < static_cast<int32_t>(m_records.size()) &&
                   R(p).m_Importance > 1;
        };
        // Following records count only while they lie before the current one. The first candidate
        // with an importance above 1 ends the search, even when its node text is empty.
        const int32_t candidates[] = {r + 1, r - 1, r - 2, r + 2, r - 3, r - 4};
        for (int32_t p : candidates) {
            if ((p == r + 1 && p >= c) || (p == r + 2 && (r + 1 >= c || p >= c))) {
                continue;
            }
            if (qualifies(p)) {
                node = U(R(p).m_NodeText);
                break;
            }
        }
    }
    const Text text = node + u"@" + CutAtBackslash(roadBefore) + u"@" + CutAtBackslash(after);
    R(r).m_ManeuverText = ExtBSTR(text.c_str());
    // An unknown road on either side counts as no change, so a missing name does not turn a stay
    // into a change.
    return after.empty() || roadBefore.empty() ? true : same;
}

void ManeuverInfoBuilder::Withdraw(int32_t r) {
    R(r).m_ManeuverType = maneuvertype::None;
    R(r).m_ManeuverText = ExtBSTR();
}

bool ManeuverInfoBuilder::TrackThreeLeg() {
    const int32_t c = m_currentRecord;
    if (R(c).m_NodeType != 6) {
        return false;
    }
    m_claimed = true;
    if (m_open != kNone && TypeOf(m_open) == 6 && !Equal(R(c).m_NodeText, R(m_open).m_NodeText) &&
        !Empty(R(c).m_NodeText) && !Empty(R(m_open).m_NodeText) &&
        DistanceBetween(m_open, c) > 3000) {
        CloseManeuver();
        --m_maneuverId;
        if (m_lastEnd != c) {
            do {
                --m_currentRecord;
            } while (m_currentRecord > m_first && Empty(R(m_currentRecord).m_NodeText));
            if (m_currentRecord < m_first) {
                m_currentRecord = m_first;
            }
        }
    }
    // Reopens the last junction when this node follows within 3000 metres of its end. Only type 6
    // qualifies: if the road changed there, closing has already made it 7.
    if (m_open == kNone && m_lastStart != kNone && TypeOf(m_lastStart) == 6 &&
        DistanceBetween(m_lastEnd, m_currentRecord) < 3000) {
        m_open = m_lastStart;
        JoinManeuver(m_lastStart, m_currentRecord);
        R(m_open).m_ManeuverType = 6;
    }
    if (m_open == kNone || TypeOf(m_open) != 6) {
        int32_t closed = 0;
        if (m_open != kNone) {
            CloseManeuver();
            closed = 1;
        }
        m_currentRecord = c;
        JoinPrevious(c, closed, false);
        m_open = c;
        R(c).m_ManeuverType = 6;
    }
    m_currentRecord = c;
    return true;
}

bool ManeuverInfoBuilder::TrackInterchange() {
    const int32_t c = m_currentRecord;
    if (R(c).m_NodeType != 7) {
        return false;
    }
    // A node with the same name as the open type 6 manoeuvre is a further node of that junction
    // and begins no interchange.
    if (m_open != kNone && TypeOf(m_open) == 6 && Equal(R(c).m_NodeText, R(m_open).m_NodeText) &&
        !Empty(R(c).m_NodeText)) {
        return true;
    }
    m_claimed = true;
    if (m_open != kNone && TypeOf(m_open) == 4 && !Equal(R(c).m_NodeText, R(m_open).m_NodeText) &&
        !Empty(R(c).m_NodeText) && !Empty(R(m_open).m_NodeText) &&
        DistanceBetween(m_open, c) > 3000) {
        CloseManeuver();
        // Offsets the increment that JoinPrevious makes below under the same two conditions, so
        // the new interchange goes on with the number of the one just closed.
        if (m_roundabout == kNone && m_typeFiveStart == kNone) {
            --m_maneuverId;
        }
    }
    if (m_open == kNone || TypeOf(m_open) != 4) {
        int32_t closed = 0;
        if (m_open != kNone) {
            CloseManeuver();
            closed = 1;
        }
        JoinPrevious(c, closed, true);
        m_open = c;
        R(c).m_ManeuverType = 4;
    }
    return true;
}

bool ManeuverInfoBuilder::TrackMotorwayExitNode() {
    const int32_t c = m_currentRecord;
    if (R(c).m_NodeType != 5 || R(c).m_RoadType != kRoadType5) {
        return false;
    }
    m_claimed = true;
    if (m_open != kNone && TypeOf(m_open) == 2) {
        return true;
    }
    int32_t closed = 0;
    if (m_open != kNone) {
        CloseManeuver();
        closed = 1;
    }
    // The exit node replaces a transition found one record earlier or a type 2 set two records
    // earlier; otherwise the same place would be reported twice.
    if (HasNeighbour(c, -1) && TypeOf(c - 1) == 8) {
        Withdraw(c - 1);
    } else if (HasNeighbour(c, -2) && TypeOf(c - 2) == 2) {
        Withdraw(c - 2);
    }
    m_open = c;
    JoinPrevious(c, closed, false);
    R(c).m_ManeuverType = 2;
    return true;
}

bool ManeuverInfoBuilder::TrackMotorwayTransition() {
    const int32_t c = m_currentRecord;
    const bool entryOpen = m_open != kNone && (TypeOf(m_open) == 8 || TypeOf(m_open) == 2);
    int32_t x = kNone;
    if (R(c).m_NodeType == 4) {
        m_transitionPending = false;
        x = c;
    } else if (HasNeighbour(c, -1) && !entryOpen) {
        const bool a = R(c).m_SegmentType == kMotorway;
        const bool p = R(c - 1).m_SegmentType == kMotorway;
        if (a != p || (!a && m_onMotorway)) {
            // While a short entry is on trial (m_exitCountdown), the change is only noted. The
            // flag then stops the test on c - 1 and c - 2 below from taking up the same change at
            // the next record.
            if (m_exitCountdown != 0) {
                m_transitionPending = true;
                return false;
            }
            x = c - 1;
        }
    }
    if (x == kNone) {
        if (HasNeighbour(c, -2) && !entryOpen && m_lastStart != kNone && c - 1 != m_lastStart &&
            ((R(c - 1).m_SegmentType == kMotorway) != (R(c - 2).m_SegmentType == kMotorway)) &&
            !m_transitionPending) {
            x = c - 1;
        } else {
            m_transitionPending = false;
            return false;
        }
    }
    m_claimed = true;
    if (m_open != kNone && TypeOf(m_open) == 8) {
        return true;
    }
    int32_t closed = 0;
    if (m_open != kNone) {
        m_currentRecord = c;
        CloseManeuver();
        closed = 1;
        x = c;
    }
    m_open = x;
    R(x).m_ManeuverType = 8;
    JoinPrevious(x, closed, false);
    // BuildManeuverInfo numbers only the current record, so a start lying one record back gets its
    // number here.
    if (x != c) {
        R(x).m_ManeuverId = static_cast<uint32_t>(m_maneuverId);
    }
    m_currentRecord = c;
    return true;
}

bool ManeuverInfoBuilder::TrackRoundabout() {
    const int32_t c = m_currentRecord;
    const int kind = R(c).m_ManeuverKind;
    if (kind != 6 && kind != 7 && kind != 8) {
        return false;
    }
    if (m_roundabout != kNone && TypeOf(m_roundabout) == maneuvertype::Roundabout) {
        return true;
    }
    // A record where a motorway manoeuvre has just begun keeps that type. The roundabout is then
    // tracked without a type, and CloseRoundabout writes no text for it.
    if (TypeOf(c) == 0) {
        R(c).m_ManeuverType = maneuvertype::Roundabout;
    } else if (m_roundabout != kNone) {
        CloseRoundabout();
    }
    if (m_open == kNone && m_typeFiveStart == kNone) {
        ++m_maneuverId;
    }
    m_roundabout = c;
    return true;
}

bool ManeuverInfoBuilder::TrackRoadType5() {
    const int32_t c = m_currentRecord;
    if (R(c).m_RoadType != kRoadType5) {
        return false;
    }
    if (m_typeFiveStart != kNone) {
        return true;
    }
    m_typeFiveStart = c;
    // The whole run shares one number. It takes a new one only when no other manoeuvre is open and
    // the record before was not motorway.
    if (m_open == kNone && m_roundabout == kNone && HasNeighbour(c, -1) &&
        R(c - 1).m_SegmentType != kMotorway) {
        ++m_maneuverId;
    }
    return true;
}

void ManeuverInfoBuilder::CloseRoundabout() {
    const int32_t start = m_roundabout;
    ComposeRoadBefore(true);
    if (TypeOf(start) == maneuvertype::Roundabout) {
        ComposeManeuverText(start, m_roadText);
    }
    m_lastStart = start;
    const int32_t c = m_currentRecord;
    const int32_t e = HasNeighbour(c, -1) && c - 1 != start ? c - 1 : c;
    m_roundabout = kNone;
    m_lastEnd = e;
    // The end of a roundabout inside an open motorway manoeuvre is where CloseEntryManeuver may
    // split that manoeuvre in two.
    m_exitCandidate = m_open != kNone ? e : kNone;
}

void ManeuverInfoBuilder::CloseManeuver() {
    const int32_t o = m_open;
    const int32_t c = m_currentRecord;
    if (HasNeighbour(c, -1) && m_exitCandidate == c - 1) {
        m_exitCandidate = kNone;
    }
    if (TypeOf(o) == 2 || TypeOf(o) == 8) {
        CloseEntryManeuver();
    } else {
        ComposeRoadBefore(false);
        if (!ComposeManeuverText(o, m_roadText)) {
            R(o).m_ManeuverType = static_cast<int16_t>(TypeOf(o) == 6 ? 7 : 5);
        }
    }
    // Moves type and text from a start of importance 255 or 12 to a better record of the same
    // manoeuvre. With 255, 12, 9 in a row the choice goes to 12, then to 9, and stops there. A
    // record that already has a type ends the search, so none is overwritten.
    if (R(o).m_Importance == 255 || R(o).m_Importance == 12) {
        int32_t best = o;
        for (int32_t p = o + 1; p < m_currentRecord && TypeOf(p) == 0; ++p) {
            if (R(p).m_Importance > 2 && R(p).m_Importance < R(best).m_Importance) {
                best = p;
            }
            if (R(best).m_Importance <= 9) {
                break;
            }
        }
        if (best != o) {
            R(best).m_ManeuverType = R(o).m_ManeuverType;
            R(best).m_ManeuverText = R(o).m_ManeuverText;
            Withdraw(o);
        }
    }
    m_exitCandidate = kNone;
    const int32_t cur = m_currentRecord;
    m_lastEnd = HasNeighbour(cur, -1) && cur - 1 != m_roundabout ? cur - 1 : cur;
    m_lastStart = o;
    m_open = kNone;
}

// Settles a type 2 or 8 by the motorway state before it and at the current record. Off then on is
// an entry; on then off is an exit, making 2 a 3 and 8 a 9; off on both sides is withdrawn unless
// the manoeuvre is short. On at both sides is a change of motorway (7), a detour split into exit
// and entry, or nothing.
void ManeuverInfoBuilder::CloseEntryManeuver() {
    const int32_t o = m_open;
    const int32_t c = m_currentRecord;
    const int16_t lastType = m_lastStart != kNone ? TypeOf(m_lastStart) : int16_t{-1};
    const bool wasOn = m_onMotorway || lastType == 2 || (lastType >= 4 && lastType <= 8);
    bool atMotorway =
        R(c).m_SegmentType == kMotorway || R(c).m_NodeType == 6 || R(c).m_NodeType == 7;
    if (!wasOn) {
        if (((HasNeighbour(c, -1) && o == c - 1) || (HasNeighbour(c, -2) && o == c - 2)) &&
            m_roundabout == kNone) {
            atMotorway = true;
            // Accepts a short entry on trial. BuildManeuverInfo raises the count from 1 to 4 over
            // this record and the next two; if the fourth record is still neither motorway nor of
            // type 6 or 4, the entry is withdrawn.
            m_exitCountdown = 1;
        }
        if (atMotorway) {
            ComposeRoadBefore(false);
            ComposeManeuverText(o, m_roadText);
        } else {
            Withdraw(o);
        }
        return;
    }
    if (!atMotorway) {
        R(o).m_ManeuverType = static_cast<int16_t>(TypeOf(o) == 2 ? 3 : 9);
        ComposeRoadBefore(false);
        ComposeManeuverText(o, m_roadText);
        m_onMotorway = false;
        return;
    }
    if (HasNeighbour(o, -1) && o != m_lastEnd && o != m_lastStart && o - 1 != m_lastEnd &&
        o - 1 != m_lastStart && R(c).m_NodeType != 7 && R(c).m_NodeType != 6) {
        ComposeRoadBefore(false);
        bool turns = false;
        for (int32_t p = o; p < c; ++p) {
            if (R(p).m_ManeuverKind != 0 || R(p).m_RoadType == kRoadType5) {
                turns = true;
            }
        }
        if (turns && !ComposeManeuverText(o, m_roadText)) {
            R(o).m_ManeuverType = 7;
            return;
        }
    }
    if (m_exitCandidate == kNone) {
        bool offMotorway = false;
        for (int32_t p = o; p < c; ++p) {
            if (R(p).m_RoadType == kRoadType5 || R(p).m_SegmentType != kMotorway) {
                offMotorway = true;
            }
        }
        if (o == c || !offMotorway) {
            Withdraw(o);
            return;
        }
        // A split needs at least three records between start and end. With o at 10, c at 13
        // withdraws, c at 14 splits at 13, and c at 16 splits at 14.
        if (HasNeighbour(c, -3) && c - 1 != o && c - 2 != o && c - 3 != o) {
            m_exitCandidate = HasNeighbour(c, -5) && c - 4 != o && c - 5 != o ? c - 2 : c - 1;
        } else {
            Withdraw(o);
            return;
        }
    }
    const int32_t x = m_exitCandidate;
    // The exit text needs the road just before the split as its road after, so the current record
    // is moved there and restored for the entry half. m_open moves to x because ComposeRoadBefore
    // starts from it.
    m_currentRecord = x == m_first ? x : x - 1;
    const int16_t t = TypeOf(o);
    R(o).m_ManeuverType = static_cast<int16_t>(t == 2 ? 3 : 9);
    ComposeRoadBefore(false);
    ComposeManeuverText(o, m_roadText);
    m_currentRecord = c;
    m_open = x;
    R(x).m_ManeuverType = t;
    ComposeRoadBefore(false);
    ComposeManeuverText(x, m_roadText);
}

void ManeuverInfoBuilder::BuildManeuverInfo(int32_t index, bool isLast) {
    try {
        ++m_count;
        m_currentRecord = index;
        const int32_t r = index;
        R(r).m_ManeuverType = 0;
        const bool atMotorway = R(r).m_SegmentType == kMotorway;
        // Updated only while nothing is open, so during a manoeuvre it still tells the state
        // before it began.
        if (!m_onMotorway && m_open == kNone && HasNeighbour(r, -1)) {
            m_onMotorway = R(r - 1).m_SegmentType == kMotorway;
        }
        if (m_count == 1) {
            m_first = r;
            m_roadStart = r;
        } else if (HasNeighbour(r, -1) && !Empty(R(r - 1).m_StreetName) &&
                   !Equal(R(r - 1).m_StreetName, R(r).m_StreetName)) {
            m_roadStart = r - 1;
        }
        bool claimed = false;
        bool roundaboutHit = false;
        bool typeFiveHit = false;
        if (R(r).m_Importance != 1) {
            claimed = TrackThreeLeg() || TrackInterchange() || TrackMotorwayExitNode() ||
                      TrackMotorwayTransition();
            roundaboutHit = TrackRoundabout();
            typeFiveHit = TrackRoadType5();
        }
        // Allows an open type 2 one unclaimed record. m_claimed is now false, so a second one in a
        // row closes it.
        if (m_claimed && !claimed) {
            m_claimed = false;
            if (m_open != kNone && TypeOf(m_open) == 2) {
                claimed = true;
            }
        }
        // The motorway manoeuvre closes before the roundabout: CloseEntryManeuver still has to see
        // an open roundabout, and CloseRoundabout marks a split point only if m_open survives.
        if ((!claimed || isLast) && m_open != kNone) {
            CloseManeuver();
        }
        if ((!roundaboutHit || isLast) && m_roundabout != kNone) {
            CloseRoundabout();
        }
        if (!typeFiveHit || isLast) {
            m_typeFiveStart = kNone;
        }
        if (!claimed && !roundaboutHit && !typeFiveHit && m_count > 1) {
            ++m_maneuverId;
        }
        if (m_exitCountdown != 0) {
            const int16_t type = TypeOf(r);
            if (atMotorway || type == 6 || type == 4) {
                m_exitCountdown = 0;
            } else if (!isLast && m_exitCountdown < 4 && type == 0) {
                ++m_exitCountdown;
            } else {
                if (m_lastStart != kNone) {
                    Withdraw(m_lastStart);
                }
                m_exitCountdown = 0;
            }
        }
        // Written last, because the trackers and JoinManeuver may have changed the running number
        // for this very record.
        R(r).m_ManeuverId = static_cast<uint32_t>(m_maneuverId);
    } catch (const RtgException&) {
        throw;
    } catch (const std::exception&) {
        throw RtgException(ExtBSTR(u"BuildManeuverInfo"), E_FAIL, ExtBSTR(u""));
    }
}

} // namespace rtg
