/*
 * Answers routes and matrices in contraction-hierarchies mode by joining the loaded data, a query
 * interface and a network made for each calculation, and handing them to an adapter. A route runs
 * with the router's present parameters. A matrix first switches the router to the parameters
 * stored with the data and checks that the data fits the open map. Both need loaded data with a
 * mapper, and getChData must bind the query client to the data object.
 */
#include "routing/engine/ch/ChRouter.h"

#include "common/log/LogClient.h"
#include "kernel/network/RtgMapData.h"
#include "routing/engine/ch/RouterChNetwork.h"

#include <new>
#include <optional>
#include <utility>
#include <vector>

namespace kx {

ChRouter::ChRouter(NetworkFactory factory) : m_factory(std::move(factory)), m_nodes(Context()) {
    // The default network borrows the router's malus store, which outlives each network and so
    // carries results from one calculation to the next.
    if (!m_factory) {
        m_factory = [](ChRouter& router) -> std::unique_ptr<ChRouterNetwork> {
            return std::make_unique<RouterChNetwork>(router, &router.SegmentMaluses());
        };
    }
    m_data.setNodeSource(&m_nodes);
}

// The data is unloaded while its query client is still set, and only then detached from it; the
// client itself is destroyed later, with the members.
ChRouter::~ChRouter() {
    m_data.unload();
    m_data.setQueryClient(nullptr);
}

bool ChRouter::StartQueryClient(const std::string& programPath) {
    // The client stays local until it is started and waited for, so a failure destroys it and
    // leaves m_client unchanged.
    auto client = std::make_unique<ChQueryProcessClient>(programPath, false, std::string());
    if (!client->IsStarted() || client->WaitReady() != 0) {
        return false;
    }
    m_client = std::move(client);
    return true;
}

ChData* ChRouter::getChData(const std::string& folder) {
    // The base call comes first because the query program may be started during it; Query() then
    // yields the client to bind, or null if there is none.
    rtg::CRouterImpl::getChData(folder);
    m_data.setQueryClient(Query());
    return &m_data;
}

int32_t ChRouter::CalcChRoute(const rtg::CRouteRequest* request, rtg::CRouteResponse* response) {
    const auto* oneToOne = dynamic_cast<const rtg::C1To1RouteRequest*>(request);
    auto* result = dynamic_cast<rtg::C1To1RouteResponse*>(response);
    // A dynamic_cast of a null pointer gives null, so a missing request or response is answered
    // like one of the wrong kind.
    if (oneToOne == nullptr || result == nullptr) {
        return rtg::routererr::InternalError;
    }
    if (!m_data.isLoaded() || m_data.mapper() == nullptr) {
        return chcode::NoChData;
    }
    std::unique_ptr<ChRouterNetwork> network = m_factory ? m_factory(*this) : nullptr;
    ChQuery* query = Query();
    if (network == nullptr || query == nullptr) {
        return rtg::routererr::InternalError;
    }
    rtg::RouterParameter parameters;
    GetParams(parameters);
    RouteCalculatorCHAdapter adapter(*network, *m_data.mapper(), *query,
                                     parameters.ConsiderBannedTurns,
                                     parameters.OnlyCostDistTimeForCH);
    adapter.SetEdgeLinks(m_data.edgeLinks());
    return adapter.calcRoute(*oneToOne, *result);
}

const rtg::RouterParameter& ChRouter::BuildParameters(const ChMetaInfo& info) {
    if (!m_built || m_built->text != info.routerParameterString) {
        // The cache is emptied before parsing and filled only afterwards, so an exception in
        // between cannot leave new text paired with old parameters. The returned reference holds
        // until a different text is parsed.
        m_built.reset();
        BuiltParameters built;
        built.text = info.routerParameterString;
        info.getRouterParameters(built.parameters);
        m_built = std::move(built);
    }
    return m_built->parameters;
}

int32_t ChRouter::CalcChMatrix(const rtg::CMatrixRequest* request, rtg::CMatrixResult* result,
                               const rtg::CMatrixRowSink* sink, int32_t /*progress*/) {
    if (!m_data.isLoaded() || m_data.mapper() == nullptr) {
        return chcode::NoChData;
    }
    // The matrix runs with the parameters the data was built with. The data's meta information
    // carries no vehicle attribute table and no dynamic parameters of its own (its dynamic
    // parameter text is neither written nor read), so the layer access keeps the ones it has.
    rtg::RouterParameter current;
    // The caller's parameters are read before SetParams replaces them, since OnlyCostDistTimeForCH
    // is carried over.
    GetParams(current);
    ChMetaInfo info;
    if (const int32_t r = m_data.readMetaInfo(info); r != 0) {
        return r;
    }
    // This is a copy, so the two changes below do not reach the cached parameters.
    rtg::RouterParameter built = BuildParameters(info);
    built.OnlyCostDistTimeForCH = current.OnlyCostDistTimeForCH;
    built.RoutingMode = rtg::routingmode::ContractionHierarchies;
    // The parameters stay in force after this call, even if the compatibility check below turns
    // the data down.
    if (const int32_t r = SetParams(built); r != 0) {
        return r;
    }
    // The data must have been made from this map's routing files and for the road-editor
    // layer in use (none without a layer access); without a map there is nothing to compare.
    if (const RtgMapData* map = MapData(); map != nullptr) {
        const std::vector<GUID> files = RoutingFileIdentities(*map);
        std::optional<uint32_t> layer;
        if (Layer() != nullptr) {
            layer = RoadEditorLayerId(*Layer());
        }
        if (const int32_t r = info.checkCompatibility(layer, &files); r != 0) {
            return r;
        }
    }
    // The network is made after SetParams, so the factory receives a router that already has the
    // data's parameters.
    std::unique_ptr<ChRouterNetwork> network = m_factory ? m_factory(*this) : nullptr;
    ChQuery* query = Query();
    if (network == nullptr || query == nullptr) {
        return rtg::routererr::InternalError;
    }
    // Banned turns follow the setting the data was built with, whereas a route uses the router's
    // present one.
    MatrixCalculatorCHAdapter adapter(*network, *m_data.mapper(), *query,
                                      built.ConsiderBannedTurns);
    return adapter.calcMatrix(request, result, sink);
}

} // namespace kx
