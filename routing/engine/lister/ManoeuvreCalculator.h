#pragma once
// ManoeuvreCalculator: one manoeuvre per route list segment, saying what the driver does at
// its end: continue, keep, turn, U-turn, a roundabout, entering or leaving a road of network
// class 0, a transport segment or a border, with the detail level that says how important it
// is. Junctions are judged over sequences of close nodes, so a turn made over several small
// nodes is one manoeuvre and the nodes inside it are marked as part of it. Works on what the
// segment list builder made; one calculator per listing, on the caller's thread.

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
    int32_t m_nLastProgress = 70;
};

} // namespace rtg::lister
