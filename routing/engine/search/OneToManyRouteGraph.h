#pragma once
// The one-to-many route graph: after a one-to-many search whose request asks for the routes,
// the walk back from every reached destination through the settled calc fields to the start,
// or to a field an earlier walk already took. Every step becomes one edge of the graph and one
// piece of the search tree (OneToManyDetails); steps over ferries and teleporters are resolved
// through their records, which must exist at both ends.
//
// Failures: -3231 with "Internal error: Invalid country index." (the other end's country is not
// open), "Internal error: Can not access tile." (its tile cannot be read), "Internal error:
// Charged teleporter does not exist.", "Internal error: Dual charged teleporter does not
// exist.", "Internal error: Free teleporter does not exist." or
// "Internal error." (a node or link that cannot be read), logged on channel "Router" at level
// 20; the walk of that destination ends and run returns the first failure (not 0: a graph that
// lacks a reached destination's route must not pass for a complete one). Runs on the
// search's thread while its calc fields are still in place.

#include "routing/engine/search/OneToManyDetails.h"
#include "routing/engine/search/SearchContext.h"
#include "routing/engine/search/SearchStart.h"
#include "routing/engine/search/SolutionRecords.h"

#include <cstdint>
#include <map>
#include <set>
#include <vector>

struct CLinkDesc;

namespace rtg {

class SearchTree;
class BucketCalcFieldAgency;
struct SearchScratch;

class RouteGraphAssembler {
public:
    // reachedCandidate: per destination the link description by which its search solution
    // was reached (-1: none).
    // The tree is read from the scratch's agency, which the search filled.
    RouteGraphAssembler(const SearchContext& context, SearchScratch& scratch, SearchTree& search,
                        uint8_t side, const CLinkDesc& start, const CLinkDesc* destinations,
                        const std::vector<SeedListEntry>& seeds, const ExpansionSolution& solutions,
                        const std::vector<int32_t>& reachedCandidate, OneToManyDetails& out);

    // Fills the details; 0 or the first failure.
    int32_t run();

private:
    static constexpr uint32_t kStartField = 0xFFFFFFFF;

    struct Step {
        uint32_t field = 0; // the predecessor's field
        CUniqueID node;     // the predecessor's node
        OneToManyPiece piece;
    };
    struct Edge {
        OneToManyPiece piece;
        uint32_t from = 0;
        uint32_t to = 0;
    };

    int32_t walkBack(uint32_t destination, std::vector<Edge>& edges);
    int32_t stepBack(uint32_t field, const CUniqueID& node, Step& out);
    void renumber(const std::vector<Edge>& edges);
    CUniqueID StartCandidateOf(const CUniqueID& seedNode) const;

    const SearchContext& m_Context;
    SearchTree& m_Search;
    BucketCalcFieldAgency& m_Agency;
    uint8_t m_nSide;
    const CLinkDesc& m_Start;
    const CLinkDesc* m_pDestinations;
    const std::vector<SeedListEntry>& m_Seeds;
    const ExpansionSolution& m_Solutions;
    const std::vector<int32_t>& m_ReachedCandidate;
    OneToManyDetails& m_Out;
    std::set<uint32_t> m_Visited;
    std::map<uint32_t, CUniqueID> m_FieldNodes;
    std::map<int32_t, uint32_t> m_DestinationFields; // destination -> its settled field
    std::map<uint32_t, CUniqueID> m_StartNodes;      // field entered from the start -> seed node
};

} // namespace rtg
