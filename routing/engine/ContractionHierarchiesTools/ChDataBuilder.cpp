#include "routing/engine/ContractionHierarchiesTools/ChDataBuilder.h"

#include "kernel/network/RtgMapData.h"
#include "platform/com/Guid.h"
#include "routing/engine/ContractionHierarchiesTools/Contraction.h"
#include "routing/engine/ch/ChAdapterBase.h"
#include "routing/engine/ch/ChArchive.h"
#include "routing/engine/ch/ChEdgeLinks.h"
#include "routing/engine/ch/ChMapNodeSource.h"
#include "routing/engine/ch/ChMetaInfo.h"
#include "routing/engine/ch/RouterChNetwork.h"
#include "routing/engine/params/ParamManager.h"
#include "routing/engine/search/RouterCursors.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <utility>
#include <vector>

namespace chtools {
namespace {

constexpr int32_t kGrid = 254;
constexpr size_t kHeadSize = 1024;
constexpr int32_t kMapperVersion = 2;

// The body of the router section: its text without the section line.
std::string RouterSectionBody(const rtg::RouterParameter& parameters) {
    rtg::params::ParamManager manager;
    manager.Router().Parameter() = parameters;
    std::ostringstream out;
    manager.WriteSections(out, "RouterParameter");
    std::string text = out.str();
    const size_t line = text.find('\n');
    return line == std::string::npos ? std::string() : text.substr(line + 1);
}

void PutLE(std::vector<uint8_t>& bytes, uint64_t value, size_t size) {
    for (size_t i = 0; i < size; ++i) {
        bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
    }
}

struct Member {
    std::string name;
    std::string bytes;
};

// The members after a 1024-byte head, the head written through the archive object.
bool WriteArchive(const std::string& path, const std::vector<Member>& members) {
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        const std::string zero(kHeadSize, '\0');
        out.write(zero.data(), static_cast<std::streamsize>(zero.size()));
        for (const Member& member : members) {
            out.write(member.bytes.data(), static_cast<std::streamsize>(member.bytes.size()));
        }
        if (!out) {
            return false;
        }
    }
    std::vector<uint8_t> head = {4, 0, 0, 0};
    PutLE(head, kHeadSize, 4);
    PutLE(head, members.size(), 4);
    uint64_t offset = kHeadSize;
    for (const Member& member : members) {
        PutLE(head, offset, 8);
        head.insert(head.end(), member.name.begin(), member.name.end());
        head.push_back(0);
        offset += member.bytes.size();
    }
    PutLE(head, offset, 8);
    head.push_back(0);
    if (head.size() > kHeadSize) {
        return false;
    }
    kx::KxFile archive(path, false);
    if (archive.ReadHead() != 0) {
        return false;
    }
    std::fill(archive.Head().begin(), archive.Head().end(), 0);
    std::copy(head.begin(), head.end(), archive.Head().begin());
    return archive.WriteHead() == 0;
}

// Every loaded tile of every country in ascending tile order; the number of network nodes.
uint32_t AddTiles(kx::ChNodeMapper& mapper, const rtg::SearchContext& context) {
    const RtgMapData& map = *context.map;
    uint32_t nodes = 0;
    for (uint16_t c = 0; c < map.CountryCount(); ++c) {
        const RECT rect = map.GetCountryRect(c);
        const int32_t left = std::min(rect.left, rect.right) / kGrid;
        const int32_t right = std::max(rect.left, rect.right) / kGrid;
        const int32_t low = std::min(rect.top, rect.bottom) / kGrid;
        const int32_t high = std::max(rect.top, rect.bottom) / kGrid;
        for (int32_t col = std::max(left, 0); col <= right && col < 65536; ++col) {
            for (int32_t row = std::max(low, 0); row <= high && row < 65536; ++row) {
                const uint32_t tile = static_cast<uint32_t>(col) << 16 | static_cast<uint32_t>(row);
                const rtg::RouterTileCursor cursor(context, tile, c);
                if (cursor.IsLoaded()) {
                    mapper.AddTile(map.GetCountryCode(c), tile, cursor.Record().NodeCount());
                    nodes += cursor.Record().NodeCount();
                }
            }
        }
    }
    return nodes;
}

uint8_t TurnKey(int32_t entering, int32_t leaving) {
    return static_cast<uint8_t>(((static_cast<uint32_t>(leaving) & 0xFU) << 4) |
                                (static_cast<uint32_t>(entering) & 0xFU));
}

// The edges of a walk that ends at a network node with the graph nodes `ids`, entered there by
// the link at position `entering`. A node of one graph node per link is left by the link of its
// graph node: a banned turn has no edge and a U-turn costs the U-turn cost.
void AddWalkEdges(const kx::RouterChNetwork& network, const kx::ChKxNode& end,
                  const std::vector<uint32_t>& ids, int32_t entering, int32_t uTurnCost,
                  const InputEdge& walk, std::vector<InputEdge>& edges) {
    if (ids.size() == 1) {
        if (ids[0] != walk.from) {
            edges.push_back(InputEdge{walk.from, ids[0], walk.cost, walk.distance, walk.time});
        }
        return;
    }
    const bool restricted = network.HasTurnRestrictions(end);
    for (size_t m = 0; m < ids.size(); ++m) {
        const auto leaving = static_cast<int32_t>(m);
        if (ids[m] == walk.from ||
            (restricted && network.IsBannedTurn(end, TurnKey(entering, leaving)))) {
            continue;
        }
        const int32_t extra = leaving == entering ? uTurnCost : 0;
        edges.push_back(InputEdge{walk.from, ids[m], walk.cost + extra, walk.distance, walk.time});
    }
}

} // namespace

int32_t BuildChData(rtg::CRouterImpl& router, const rtg::RouterParameter& parameters,
                    const std::string& outputPath, ChDataReport* report) {
    if (outputPath.empty()) {
        return kNoOutputName;
    }
    const RtgMapData* map = router.MapData();
    if (map == nullptr || router.SetParams(parameters) != 0) {
        return kGenerationFailed;
    }
    const bool banned = parameters.ConsiderBannedTurns;
    kx::ChMapNodeSource nodes(router.Context());
    std::unique_ptr<kx::ChNodeMapper> mapper;
    if (banned) {
        auto turns = std::make_unique<kx::BannedTurnMapper>();
        turns->SetMapperVersion(kMapperVersion);
        mapper = std::move(turns);
    } else {
        mapper = std::make_unique<kx::CompressedMapper>();
    }
    mapper->SetNodeSource(&nodes);
    mapper->SetContractDegreeTwoNodes(true);
    mapper->SetHalfUTurnCost(parameters.UTurnCost / 2);
    const uint32_t networkNodes = AddTiles(*mapper, router.Context());
    if (mapper->BuildMultipleNodes(networkNodes) != 0 || mapper->GetChNodeCount() == 0) {
        return kGenerationFailed;
    }
    // The edges between graph nodes: every link of a graph node walked to the next one. A
    // graph node that stands for one link position of its node walks that link only.
    const kx::RouterChNetwork network(router);
    const kx::ChWaypointTable none;
    kx::CHAdapterBase walker(network, *mapper, none, banned);
    walker.SetRecordDirect(false);
    const int32_t uTurnCost = router.Params().EffectiveUTurnCost();
    std::vector<InputEdge> edges;
    std::vector<kx::ChNetLink> links;
    std::vector<kx::ChConnection> connections;
    std::vector<uint32_t> ids;
    // The links of every walk that reaches a node with graph nodes, for the routes' paths.
    kx::ChEdgeLinksWriter walks(banned);
    std::vector<kx::ChWalkStep> steps;
    kx::ChNodeFacts facts;
    for (uint32_t g = 0; g < mapper->GetChNodeCount(); ++g) {
        kx::ChKxNode node;
        int32_t linkIndex = 0;
        if (mapper->ChToKx(g, node, linkIndex) != 0) {
            continue;
        }
        const int32_t nodeClass = mapper->GetNodeClass(node);
        if (nodeClass != 1 && nodeClass != 2) {
            continue;
        }
        walks.BeginNode(g);
        int32_t originConnections = -1; // not read yet
        network.Links(node, links);
        for (size_t i = 0; i < links.size(); ++i) {
            if (nodeClass == 2 && static_cast<int32_t>(i) != linkIndex) {
                continue;
            }
            kx::ChKxNode end = node;
            InputEdge walk{g, 0, 0, 0, 0};
            int32_t entering = -1;
            steps.clear();
            walker.WalkChainNodes(kx::CHAdapterBase::kStartSide, static_cast<int32_t>(i), end,
                                  walk.cost, walk.distance, walk.time, entering, nullptr, &steps);
            if (walk.cost == kx::kChInfinity || mapper->KxToCh(end, ids) != 0 || ids.empty()) {
                continue;
            }
            // Whether each node left may have ferries or teleporters (its extra data flag).
            kx::ChKxNode left = node;
            for (kx::ChWalkStep& step : steps) {
                if (!(left == node)) {
                    step.leftHasConnections = !nodes.ReadNode(left, facts) ||
                                              (facts.flags & kx::ChNodeSource::kExtraData) != 0;
                } else {
                    if (originConnections < 0) {
                        originConnections =
                            !nodes.ReadNode(node, facts) ||
                                    (facts.flags & kx::ChNodeSource::kExtraData) != 0
                                ? 1
                                : 0;
                    }
                    step.leftHasConnections = originConnections == 1;
                }
                left = step.along ? step.link.second : step.link.first;
            }
            walks.AddWalk(static_cast<uint8_t>(i), walk.cost, node, steps);
            AddWalkEdges(network, end, ids, entering, uTurnCost, walk, edges);
        }
        // Ferries, piggy-backs and teleporters join connection nodes, which are graph nodes of
        // their own. A connection adds its time and cost but no distance: a matrix distance is
        // the length of the road links, as in the network search's matrix.
        if (nodeClass != 1) {
            continue;
        }
        network.Connections(node, connections);
        for (const kx::ChConnection& connection : connections) {
            if (mapper->KxToCh(connection.to, ids) != 0 || ids.size() != 1 || ids[0] == g) {
                continue;
            }
            edges.push_back(
                InputEdge{g, ids[0], connection.price.cost, 0, connection.price.time * 1000});
        }
    }
    ContractionHierarchy hierarchy;
    if (!hierarchy.Build(mapper->GetChNodeCount(), edges, ContractionSettings{})) {
        return kGenerationFailed;
    }
    std::ostringstream graph;
    WriteSearchGraph(graph, hierarchy.ToSearchGraph());

    const std::string mappingPath = outputPath + ".mapping";
    std::string mapping;
    try {
        mapper->ExportMappings(mappingPath);
        std::ifstream in(mappingPath, std::ios::binary);
        mapping.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    } catch (const kx::CResourceException&) {
        return kGenerationFailed;
    }
    std::remove(mappingPath.c_str());

    kx::ChMetaInfo info;
    info.formatVersion = kx::ChMetaInfo::kSupportedFormatVersion;
    CoCreateGuid(&info.chDataGuid);
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    info.date = (utc.tm_year + 1900) * 10000 + (utc.tm_mon + 1) * 100 + utc.tm_mday;
    info.time = utc.tm_hour * 10000 + utc.tm_min * 100 + utc.tm_sec;
    info.kxRouterVersion = "Cartavion router";
    // One identity per routing data file in the data set's order.
    info.rtgGuidList = kx::RoutingFileIdentities(*map);
    info.roadEditorLayerID = 0;
    info.glLayerID = 0;
    info.routerParameterString = RouterSectionBody(parameters);
    info.contractDegreeTwoNodes = true;
    info.mapperVersion = kMapperVersion;
    const std::vector<uint8_t> meta = info.write();
    std::vector<Member> members = {{"MetaInfo", std::string(meta.begin(), meta.end())},
                                   {"MapChKx", mapping},
                                   {"SearchGraph", graph.str()}};
    // Readers that do not know the edge links find the other members as before.
    if (std::string edgeLinks = walks.Finish(mapper->GetChNodeCount()); !edgeLinks.empty()) {
        members.push_back({"EdgeLinks", std::move(edgeLinks)});
    }
    if (!WriteArchive(outputPath, members)) {
        return kGenerationFailed;
    }
    if (report != nullptr) {
        report->graphNodes = mapper->GetChNodeCount();
        report->edges = edges.size();
        report->shortcuts = hierarchy.shortcuts;
    }
    return 0;
}

} // namespace chtools
