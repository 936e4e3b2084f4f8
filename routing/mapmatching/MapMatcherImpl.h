#pragma once
// The one implementation of MapMatcher (MapMatcher.h states the contract). Its state, the
// movement detection and the record builders are open for tests.
//
// Movement detection keeps two things sound that a literal reading would get wrong: the heading
// change of the turn detection is folded to at most 180 degrees, so a vehicle crossing north
// (359 to 1 degrees) does not turn; and a position whose Mercator conversion fails ends the
// movement update at once, so the standstill decision and the previous positions are not fed a
// point that does not exist.

#include "routing/mapmatching/MapMatchLinker.h"
#include "routing/mapmatching/MapMatchNetwork.h"
#include "routing/mapmatching/MapMatchRouter.h"
#include "routing/mapmatching/MapMatcher.h"
#include "routing/mapmatching/MapMatcherRating.h"
#include "routing/mapmatching/MapMatcherTrace.h"

#include <cstdint>
#include <memory>
#include <string>

namespace mapmatch {

struct MercatorPoint {
    double x = 0.0;
    double y = 0.0;
};

// Distances of the odometer mode.
struct MapMatcherOdometer {
    MercatorPoint current;
    MercatorPoint previous;
    MercatorPoint firstFailure;
    double stepDistance = 0.0;
    double sinceFailure = 0.0;
    double sum = 0.0;
    double lastContribution = 0.0;
    bool capped = false;
};

class MapMatcherImpl final : public MapMatcher {
public:
    MapMatcherImpl();
    ~MapMatcherImpl() override;

    int32_t Init(RtgMapData* mapData, const MapMatcherConfig* config) override;
    int32_t MatchPosition(const MapMatcherInput& input, MapMatcherOutput& output) override;
    int32_t SetConfig(const MapMatcherConfig& config) override;
    int32_t Reset() override;
    int32_t Reserved() override { return 0; }

    // State, for tests and benchmarks.
    const MapMatcherConfig& Config() const { return m_config; }
    const CandidateRating& Rating() const { return m_rating; }
    bool Standstill() const { return m_bStandstill; }
    bool Turn() const { return m_bTurn; }
    bool Wandering() const { return m_bWandering; }
    double MovedDistance() const { return m_movedDistance; }
    uint8_t FailedMatchings() const { return m_nFailed; }
    const HistoryElement& Current() const { return m_current; }
    size_t HistorySize() const { return m_history.Size(); }
    size_t DecodedTiles() const { return m_network ? m_network->TileCount() : 0; }
    size_t TileLookups() const { return m_network ? m_network->TileLookups() : 0; }
    size_t ExaminedLinks() const {
        return (m_linker ? m_linker->ExaminedLinks() : 0) +
               (m_router ? m_router->VisitedLinks() : 0);
    }

    // A record from one candidate (probability 100 for a local one); 0.
    int32_t RecordFromCandidate(const MapMatcherInput& input, const Candidate& candidate,
                                bool local, MatchedRecord& record);
    // Releases the history into the output, oldest first, walking back along the routes from
    // the best candidate; stops at an element without a candidate on the newer route's first
    // link (the output then holds the records built so far). The best candidate belongs to the
    // newest element: the history's newest, or `refused` when given, a set that the full
    // history did not take, which then comes before the history's elements, so that every
    // record carries the time, local flag and probability of its own element. 0.
    int32_t ReleaseHistory(const Candidate& best, MapMatcherOutput& output,
                           const HistoryElement* refused = nullptr);

    // For tests only: the history, which a test builds directly.
    History& HistoryForTesting() { return m_history; }

private:
    int32_t MovementUpdate(const MapMatcherInput& input, MercatorPoint& position);
    void TurnDetection(const MapMatcherInput& input);
    int32_t LocalMatching(const MapMatcherInput& input, double x, double y, Candidate& best,
                          HistoryElement& set);
    int32_t GlobalMatching(const MapMatcherInput& input, double x, double y, Candidate& best,
                           HistoryElement& set);
    void FillSegment(const Candidate& candidate, MatchedSegment& segment, bool truncateLength);
    // The toll areas at the matched point (or, when configured, at the GPS position).
    void LookupAreas(const Candidate& candidate, std::vector<MatchedArea>& areas);
    void Trace(const std::string& text) { m_trace.Log(text); }

    MapMatcherConfig m_config;
    const MapMatcherConfig* m_pCallerConfig = nullptr; // borrowed from the caller
    CandidateRating m_rating;
    MapMatcherTrace m_trace;
    std::string m_traceText;

    RtgMapData* m_pMapData = nullptr; // borrowed
    std::unique_ptr<MapMatchNetwork> m_network;
    std::unique_ptr<MapMatchLinker> m_linker;
    std::unique_ptr<MapMatchRouter> m_router;

    HistoryElement m_current;
    Candidate m_best;
    History m_history;
    MapMatcherOutput m_lastOutput;
    MatchedRecord m_lastRecord;
    double m_lastOdometerTotal = 0.0;
    int32_t m_nCounter = 0;
    MercatorPoint m_position;
    MercatorPoint m_previous;
    MercatorPoint m_firstFailure;
    double m_movedDistance = 0.0;
    double m_movedSinceMatch = 0.0;
    uint8_t m_nFailed = 0;
    bool m_bStandstill = true;
    bool m_bFirst = true;
    int32_t m_nMoving = 0;
    double m_previousHeading = 0.0;
    bool m_bTurn = false;
    bool m_bWandering = false;
    MapMatcherOdometer m_odometer;
};

} // namespace mapmatch
