// Meeting rules at a node: seeds among themselves, and every improvement of the expansion.

#include "routing/engine/search/Meeting.h"

namespace rtg {

namespace {

// Only the masked bits count, so two fields compare equal here whatever the rest of their link
// words holds.
uint16_t LinkReference(const CalcField& field) {
    return field.LinkWord() & CalcField::kLinkReferenceMask;
}

CalcField* NextInChain(CalcField* field) {
    // The step is relative and counted in fields: a step of 3 at field 40 leads to field 43. Zero
    // ends the chain.
    const uint16_t step = field->ChainStep();
    return step == 0 ? nullptr : field + step;
}

// The turn from the forward half into the backward half, as (forward, backward) by side.
bool TurnAllowed(const MeetingTurnTest* turns, const CalcField& s, const CalcField& p,
                 int32_t& extra) {
    extra = 0;
    if (turns == nullptr) {
        return true;
    }
    // The test wants the forward field first, so the arguments swap when s belongs to the backward
    // side.
    return s.Side() == 0 ? turns->Allowed(s, p, extra) : turns->Allowed(p, s, extra);
}

void Record(const MeetingNode& node, int32_t cost, int16_t forwardPosition,
            int16_t backwardPosition, MeetingRecord& meeting) {
    // The found flag must be tested first, because bestCost starts at 0 and would turn away every
    // first meeting. With 500 recorded, another 500 is dropped and 499 replaces it.
    if (meeting.found && cost >= meeting.bestCost) {
        return;
    }
    meeting.found = true;
    // A cheaper node meeting displaces a direct connection, but the segment fields keep their old
    // values, so they mean something only while direct is set.
    meeting.direct = false;
    meeting.bestCost = cost;
    meeting.countryIndex = node.countryIndex;
    meeting.tileNumber = node.tileNumber;
    meeting.nodeIndex = node.nodeIndex;
    meeting.forwardPosition = forwardPosition;
    meeting.backwardPosition = backwardPosition;
}

} // namespace

void CheckMeetingAtNode(const CalcField& s, bool chain, CalcField* otherFirst,
                        const MeetingTurnTest* turns, int32_t uTurnCost, bool& found,
                        CalcField*& other, int32_t& cost) {
    found = false;
    other = nullptr;
    cost = 0;
    if (otherFirst == nullptr) {
        return;
    }
    // An s that was not entered by a link skips the walk and is compared below with the first
    // field alone.
    if (chain && s.EntryKind() == EEntryKind::eekLink) {
        for (CalcField* p = otherFirst; p != nullptr; p = NextInChain(p)) {
            if (!p->IsReached()) {
                continue;
            }
            int32_t extra = 0;
            // A turn exists only between two links, so a seed, ferry or teleporter entry on the
            // other side passes untested with no extra cost.
            if (p->EntryKind() == EEntryKind::eekLink && !TurnAllowed(turns, s, *p, extra)) {
                continue;
            }
            int32_t total = s.Cost() + p->Cost() + extra;
            if (p->EntryKind() != EEntryKind::eekSeed && LinkReference(*p) == LinkReference(s)) {
                total += uTurnCost;
            }
            // The whole chain has to be walked because the lowest field cost need not win. With s
            // at 300, a field at 200 with extra 10 and a U-turn of 50 totals 560, while one at 240
            // without either totals 540.
            if (!found || total < cost) {
                found = true;
                other = p;
                cost = total;
            }
        }
        return;
    }
    if (!otherFirst->IsReached()) {
        return;
    }
    cost = s.Cost() + otherFirst->Cost();
    // Returning over the entering link is allowed here but charged, and only when both halves came
    // by a link.
    if (s.EntryKind() == EEntryKind::eekLink && otherFirst->EntryKind() == EEntryKind::eekLink &&
        LinkReference(s) == LinkReference(*otherFirst)) {
        cost += uTurnCost;
    }
    found = true;
    other = otherFirst;
}

void UpdateMeeting(const MeetingNode& node, const CalcField& s, int16_t ownPosition, bool chain,
                   CalcField* otherFirst, const CalcField* otherBlockFirst,
                   const MeetingTurnTest* turns, int32_t uTurnCost, MeetingRecord& meeting) {
    if (otherFirst == nullptr) {
        return;
    }
    bool found = false;
    CalcField* other = nullptr;
    int32_t cost = 0;
    CheckMeetingAtNode(s, chain, otherFirst, turns, uTurnCost, found, other, cost);
    if (!found) {
        return;
    }
    // The offset counts from the start of the tile's block, not from the node's own field, so a
    // chain field can be found again from the record.
    const auto otherPosition = static_cast<int16_t>(other - otherBlockFirst);
    if (s.Side() == 0) {
        Record(node, cost, ownPosition, otherPosition, meeting);
    } else {
        Record(node, cost, otherPosition, ownPosition, meeting);
    }
}

void EvaluateMeetingAtNode(const MeetingNode& node, CalcField* forwardFirst,
                           const CalcField* forwardBlockFirst, CalcField* backwardFirst,
                           const CalcField* backwardBlockFirst, const MeetingTurnTest* turns,
                           MeetingRecord& meeting) {
    auto position = [](const CalcField* field, const CalcField* blockFirst) {
        return static_cast<int16_t>(field - blockFirst);
    };
    // A null field pointer merely ends these loops, whereas the plain case further down
    // dereferences both pointers and needs them non-null.
    if (turns != nullptr) {
        for (CalcField* p = forwardFirst; p != nullptr; p = NextInChain(p)) {
            for (CalcField* q = backwardFirst; q != nullptr; q = NextInChain(q)) {
                if (!p->IsReached() || !q->IsReached()) {
                    continue;
                }
                // Settling comes before the turn test, so a reached pair stays settled even when
                // its turn is banned.
                p->SetSettled(true);
                q->SetSettled(true);
                int32_t extra = 0;
                if (!turns->Allowed(*p, *q, extra)) {
                    continue;
                }
                // Seeds that share both link reference and entry kind are left out altogether,
                // since no U-turn cost is available here to charge them.
                if (LinkReference(*p) != LinkReference(*q) || p->EntryKind() != q->EntryKind()) {
                    Record(node, p->Cost() + q->Cost() + extra, position(p, forwardBlockFirst),
                           position(q, backwardBlockFirst), meeting);
                }
            }
        }
        return;
    }
    if (!forwardFirst->IsReached() || !backwardFirst->IsReached()) {
        return;
    }
    forwardFirst->SetSettled(true);
    backwardFirst->SetSettled(true);
    // The pair is dropped only if both fields were entered by the same link; equal references with
    // any other entry kind still make a meeting.
    if (LinkReference(*forwardFirst) != LinkReference(*backwardFirst) ||
        forwardFirst->EntryKind() != EEntryKind::eekLink ||
        backwardFirst->EntryKind() != EEntryKind::eekLink) {
        Record(node, forwardFirst->Cost() + backwardFirst->Cost(),
               position(forwardFirst, forwardBlockFirst),
               position(backwardFirst, backwardBlockFirst), meeting);
    }
}

} // namespace rtg
