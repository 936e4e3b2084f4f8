#pragma once
// ManoeuvreCalculator: one manoeuvre per route list segment, saying what the driver does at
// its end: continue, keep, turn, U-turn, a roundabout, entering or leaving a road of network
// class 0, a transport segment or a border, with the detail level that says how important it
// is. Junctions are judged over sequences of close nodes, so a turn made over several small
// nodes is one manoeuvre and the nodes inside it are marked as part of it. Works on what the
// segment list builder made; one calculator per listing, on the caller's thread.
//
// Three points where the rules are settled here:
// - A transport segment (a ferry, a car train) ends the open sequence of close nodes. The
//   first junction after it would otherwise close a sequence opened before the ferry: the
//   ferry's own manoeuvres would be marked as inner nodes of a turn and the manoeuvre before
//   the ferry would lead onto a road behind it.
// - Leaving a roundabout checks for class 0 at once, like a junction does, so that a
//   roundabout left straight onto a motorway or its ramp gives "leave the roundabout onto
//   class 0" (kind 12) on its own exit; otherwise that kind could never be given.
// - When a junction of an open sequence is turned on its own, a junction that was pending
//   in that sequence is not classified once more: it was already judged when it became
//   pending, and the sequence it would be judged in is the one being closed.

#include "kernel/geoaccess/PlanarGeometry.h"
#include "routing/engine/EngineRoute.h"
#include "routing/engine/lister/InternalSegmentListBuilder.h"
#include "routing/engine/lister/ListerDetailParameter.h"
#include "routing/engine/lister/Manoeuvre.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace rtg::lister {

class ManoeuvreCalculator {
public:
    using Progress = std::function<bool(int32_t)>;

    ManoeuvreCalculator(const ListerDetailParameter& parameters, Progress progress);

    // Fills manoeuvres from the builder's output; 0, or kListerCanceled.
    int32_t calc(const CEngineRoute& route, const RouteListResponse& list,
                 std::vector<InternalSegment>& internals, std::vector<Manoeuvre>& manoeuvres);

private:
    struct State;

    bool report(size_t e, size_t count);
    void transport(State& st, size_t e);
    void node(State& st, size_t e);
    void stretch(State& st, size_t e);
    void junction(State& st, size_t e, int32_t angle);
    void classifyJunction(State& st, size_t e, int32_t a, size_t x);
    void class0(State& st, size_t e);
    void classChange(State& st, size_t e);
    int32_t curvature(const State& st, size_t o, size_t t) const;
    bool dualCarriageway(const State& st, size_t e) const;
    size_t lastTurningNode(const State& st, size_t o, size_t e, bool left) const;

    ListerDetailParameter m_Parameters;
    ManoeuvreRules m_Rules;
    Progress m_Progress;
    int32_t m_nLastProgress = -1;
};

} // namespace rtg::lister
