#pragma once
// FerryAccess: the real course of a ferry between its two terminals. A ferry in the routing
// network is one segment without shape; its course lies in the ferry files of the map folder
// (five levels of detail, "f_???.lv1" to "f_???.lv5", found without regard to the case of
// their names) and in the national map data of the two terminals' countries (national ferries
// and stumps, short pieces that leave a country's coast). MoveTo searches: a national ferry
// from the start terminal that ends within 40 units of the destination; else the ferry-file
// line near the start whose trail ends nearest to the destination (within 13000 units), with
// national stumps at either end when the trail does not reach the terminal; else two national
// stumps whose ends meet. GetPolyline then gives the course from the start terminal to the
// destination terminal without doubled joints.
//
// A trail is followed from line piece to line piece across tile borders and levels; a point
// where two pieces continue ends the trace with -1105; a line of another kind touching a
// type-7 trail ends it ("Abort: ReachedLand"); a piece met twice (a circular trail) ends it.
//
// Not built here: the teleporter-name search of newer ferry files. Files that carry teleporter
// ids are searched like older ones, without names.
//
// Results of MoveTo: 0; -1086 no course; -1105 a trace ended at a branching trail. Init: 0,
// -1000 unless exactly five ferry files are found, or the manager's code. Logs on
// "GeoAccess". One thread at a time; the accesses are borrowed from the manager while the
// object lives.

#include "routing/engine/FerryTrace.h"

#include "common/text/WideString.h"
#include "kernel/geoaccess/GeoDataCursor.h"
#include "kernel/geoaccess/UniqueEdge.h"

#include <array>
#include <cstdint>
#include <set>
#include <tuple>
#include <vector>

class CDataAccess;
class CDataAccessManager_Impl;

namespace rtg {

class FerryAccess {
public:
    static constexpr int32_t kNoFerry = -1086;
    static constexpr int32_t kBranchingTrail = -1105;
    static constexpr int32_t kFerryFilesMissing = -1000;

    FerryAccess() = default;
    ~FerryAccess();
    FerryAccess(const FerryAccess&) = delete;
    FerryAccess& operator=(const FerryAccess&) = delete;

    int32_t Init(const WideString& folder, CDataAccessManager_Impl* manager);
    // points: the start terminal first, the destination terminal last (tile numbers and
    // offsets of level 0; the level is the map data set). national1 and national2: the map
    // data of the two terminals' countries, or null.
    int32_t MoveTo(const std::vector<UniqueGeoID>& points, CDataAccess* national1,
                   CDataAccess* national2);
    int32_t MoveTo(const UniqueGeoID& start, const UniqueGeoID& destination, CDataAccess* national1,
                   CDataAccess* national2);
    int32_t GetPolyCount();
    // Appends the course in map units; the number of points appended.
    int32_t GetPolyline(std::vector<FerryPoint>& out);
    void Reset(bool dropNational);

    FerryTraceSink& TraceSink() { return m_Sink; }
    const FerryCandidateArray& Candidates() const { return m_Candidates; }
    int32_t BestCandidate() const { return m_Best; }
    int32_t StartStump() const { return m_StartStump; }
    int32_t EndStump() const { return m_EndStump; }
    bool TeleporterIdsAvailable() const { return m_TeleporterIds; }

    // The steps, open for the tests.
    bool CollectCandidates(const UniqueGeoID& point);
    bool CollectNationalStumps(CDataAccess* access, const UniqueGeoID& point, bool towardStart);
    int32_t ChooseBestCandidate(size_t first, size_t end, FerryPoint target, double limit);
    int32_t TraceTrail(size_t candidate, FerryTraceVisitor& visitor);
    int32_t ImproveWithNationalStump(CDataAccess* access, const UniqueGeoID& terminal,
                                     FerryPoint candidateEnd, bool towardStart);
    // Sets the level accesses directly (levels 0 to 4), for tests.
    void SetLevels(const std::array<CDataAccess*, 5>& levels) { m_Levels = levels; }

private:
    CDataAccess* AccessOf(uint16_t level) const;
    CLineReader* LoadTile(uint16_t level, uint32_t tile);
    bool TileExists(uint16_t level, uint32_t tile);
    int32_t CountTrails(MultiLevelIterator& it, int32_t lineType, bool stopAtFirst,
                        CLineReader** found);
    int32_t CheckTrailCount(const MultiLevelIterator& it, int32_t lineType);
    bool SwitchLevel(MultiLevelIterator& it);
    int32_t TryNationalFerryFirst(const UniqueGeoID& start, const UniqueGeoID& destination);
    int32_t FindInternationalFerry(const std::vector<UniqueGeoID>& points);
    int32_t ConnectNationalStumps(const UniqueGeoID& start, const UniqueGeoID& destination);
    std::vector<FerryPoint> CandidatePoints(size_t candidate);

    CDataAccessManager_Impl* m_pManager = nullptr;
    std::array<CDataAccess*, 5> m_Levels{};
    bool m_Owned = false;
    CDataAccess* m_pNational1 = nullptr;
    CDataAccess* m_pNational2 = nullptr;
    bool m_TeleporterIds = false;
    FerryCandidateArray m_Candidates;
    int32_t m_Best = -1;
    int32_t m_StartStump = -1;
    int32_t m_EndStump = -1;
    FerryPoint m_StartPoint;
    FerryPoint m_EndPoint;
    FerryTraceSink m_Sink;
    std::array<GeoDataCursor, 7> m_Cursors;
    GeoDataCursor m_Probe;
};

} // namespace rtg
