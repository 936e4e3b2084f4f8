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
// Two national stumps meet where their traced trails end: the start stumps are followed to
// their ends like the destination stumps, and a stump whose trace gave no points takes no
// part. Comparing a start stump's first line alone would join stumps on a point that the
// drawn course, which follows the whole trail, never passes.
//
// A trail is followed from line piece to line piece across tile borders and levels; a point
// where two pieces continue ends the trace with -1105; a line of another kind touching a
// type-7 trail ends it ("Abort: ReachedLand"); a piece met twice (a circular trail) ends it.
// A visitor that is done with the candidate's own line ends the trail there, on every level:
// walking on from another level would carry the trail's end away from the point the visitor
// stopped at (a candidate ending at its target would be reported farther from it).
// Pieces meet where their ends have the same x and y, on every level: the line reader gives a
// piece's points without node bytes, so a national piece's direction and the pieces at a point
// are not told apart by the node byte.
//
// Newer ferry files (teleporter ids available) name each line of an international ferry
// after its two terminals: the search then follows only lines of that name, and when the
// trail search finds nothing it chains every line of that name from the first terminal to the
// second.
//
// Results of MoveTo: 0; -1086 no course; -1105 a trace ended at a branching trail; -1099 no
// line with the teleporter names; -1036 no names. Init: 0,
// -1000 unless exactly five ferry files are found, or the manager's code. Logs on
// "GeoAccess". One thread at a time; the accesses are borrowed from the manager while the
// object lives.

#include "routing/engine/search/ferry/FerryTrace.h"

#include "common/text/WideString.h"
#include "kernel/geoaccess/UniqueEdge.h"
#include "kernel/geoaccess/cursors/GeoDataCursor.h"

#include <array>
#include <cstdint>
#include <set>
#include <tuple>
#include <vector>

class CDataAccess;
class CDataAccessManager_Impl;

namespace rtg {

// One line of the teleporter-name search: absolute ends, inner points, the end marks.
struct FerrySegment {
    uint16_t level = 0;
    uint32_t tile = 0;
    uint32_t index = 0;
    FerryPoint first;
    FerryPoint last;
    uint32_t pointCount = 0;
    double distance = 0.0;
    uint8_t reversed = 0;
    uint8_t firstMark = 0;
    uint8_t lastMark = 0;
    std::vector<FerryPoint> inner{};
};

class FerryAccess {
public:
    static constexpr int32_t kNoFerry = -1086;
    static constexpr int32_t kBranchingTrail = -1105;
    static constexpr int32_t kFerryFilesMissing = -1000;
    static constexpr int32_t kNoTeleporterEnds = -1104;
    static constexpr int32_t kNoNamedSegment = -1099;
    static constexpr int32_t kNoNames = -1036;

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
    // Forgets the last search; with dropNational also the national map data it was given, so
    // that they may be closed.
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
    // The teleporter-name search between the two teleporter ends (names set).
    int32_t FindInternationalFerryByTeleporterId(const UniqueGeoID& first,
                                                 const UniqueGeoID& second);
    // Chains the segments from the end nearest to a to the end nearest to b into the trail.
    int32_t ChainSegments(FerryPoint a, FerryPoint b);
    void SetTeleporterIds(bool available) { m_TeleporterIds = available; }
    void SetSegments(std::vector<FerrySegment> segments, double bigJumpLimit) {
        m_Segments = std::move(segments);
        m_BigJumpLimit = bigJumpLimit;
    }
    const std::vector<FerryPoint>& Trail() const { return m_Trail; }
    const std::vector<FerrySegment>& Segments() const { return m_Segments; }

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
    int32_t FillSegments();
    void AddPolylinePiece(const FerrySegment& segment);
    void CheckAcuteAngle(FerryPoint a, FerryPoint b, FerryPoint c);
    bool LineMatches(CLineReader& reader);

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
    bool m_UseNames = false;
    bool m_NamesUsedForBest = false;
    TeleporterNames m_Names;
    std::vector<FerrySegment> m_Segments;
    std::vector<FerryPoint> m_Trail;
    double m_BigJumpLimit = 0.0;
    std::array<GeoDataCursor, 7> m_Cursors;
    GeoDataCursor m_Probe;
};

} // namespace rtg
