#include "routing/engine/IsochroneSearch.h"

#include "common/log/LogClient.h"
#include "kernel/network/RtgMapData.h"
#include "routing/engine/OneToManySearch.h"
#include "routing/engine/RouterError.h"
#include "routing/engine/RouterImpl.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <new>

namespace rtg {

namespace {

constexpr const char* kChannel = "Router";
constexpr int32_t kSegmentWithoutNodes = -3231;
constexpr int32_t kCollectFailed = -3000;

int16_t HorizonOf(const IsochroneState& state, uint32_t value) {
    return static_cast<int16_t>(state.FindHorizon(value));
}

} // namespace

int32_t IsochroneBuilder::Build(CIsochroneRouteResponse& response) {
    response.Clear();
    std::vector<std::pair<uint64_t, uint32_t>> nodes;
    try {
        nodes.assign(m_Corridor.reachedNodes.begin(), m_Corridor.reachedNodes.end());
        std::sort(nodes.begin(), nodes.end());
    } catch (const std::bad_alloc&) {
        LogText(kChannel, loglevel::Error,
                "Isochrone response: Not enough memory to create dynamic internal array");
        return routererr::OutOfMemory;
    } catch (const std::exception&) {
        LogText(kChannel, loglevel::Error,
                "Isochrone response: Not enough memory to create dynamic internal array");
        return kCollectFailed;
    }
    const RtgMapData* map = RtgMapData::Current();
    std::vector<CIsochroneNode> reachedNodes;
    std::vector<CIsochroneSegment> reachedSegments;
    try {
        reachedNodes.reserve(nodes.size());
        for (const auto& [key, value] : nodes) {
            CIsochroneNode node;
            node.value = value;
            const auto countryIndex = static_cast<uint16_t>(key >> 48);
            node.country = static_cast<int16_t>(map != nullptr ? map->GetCountryCode(countryIndex)
                                                               : countryIndex);
            node.tile = static_cast<uint32_t>(key >> 16);
            node.node = static_cast<uint32_t>(key & 0xFFFF);
            node.horizon = HorizonOf(m_State, value);
            reachedNodes.push_back(node);
        }
    } catch (const std::bad_alloc&) {
        LogText(kChannel, loglevel::Error,
                "Not enough memory to create dynamic array m_reachedNodes.");
        return routererr::OutOfMemory;
    }
    int32_t result = 0;
    if (m_State.createNodes || m_State.createSegments) {
        const auto indexOf = [&nodes](uint64_t key) -> int32_t {
            const auto it = std::lower_bound(nodes.begin(), nodes.end(),
                                             std::pair<uint64_t, uint32_t>{key, 0U});
            return it != nodes.end() && it->first == key ? static_cast<int32_t>(it - nodes.begin())
                                                         : -1;
        };
        try {
            for (const auto& [key, record] : m_Corridor.reachedSegments) {
                const int32_t from = indexOf(key.first);
                const int32_t to = indexOf(key.second);
                if (from < 0 && to < 0) {
                    LogText(kChannel, loglevel::Error, "Internal error.");
                    result = kSegmentWithoutNodes;
                    continue;
                }
                if (from < 0 || to < 0) {
                    continue;
                }
                CIsochroneSegment segment;
                std::copy(record.begin(), record.end(), segment.record);
                segment.startNode = from;
                segment.endNode = to;
                const uint32_t end = reachedNodes[static_cast<size_t>(to)].value;
                const uint32_t own =
                    m_State.accessorD != nullptr ? m_State.accessorD(record.data()) : 0U;
                segment.horizon = HorizonOf(m_State, end) >= 0
                                      ? HorizonOf(m_State, end >= own ? end - own : 0U)
                                      : int16_t{-1};
                reachedSegments.push_back(segment);
            }
        } catch (const std::bad_alloc&) {
            LogText(kChannel, loglevel::Error,
                    "Not enough memory to create dynamic array m_reachedSegments.");
            return routererr::OutOfMemory;
        }
    }
    if (result != 0) {
        return result;
    }
    if (m_State.createNodes) {
        response.m_Nodes = std::move(reachedNodes);
    }
    if (m_State.createSegments) {
        response.m_Segments = std::move(reachedSegments);
    }
    return 0;
}

int32_t CalcIsochrone(CRouterImpl& router, const CIsochroneRouteRequest& request,
                      CIsochroneRouteResponse& response) {
    LogText(kChannel, loglevel::Trace, "--> CRouterImpl::CalcIsochrone()");
    const OneToManySettings savedSettings = router.OneToMany().settings;
    const int32_t savedTimeWeight = router.Params().TimeWeight();
    const int32_t savedDistanceWeight = router.Params().DistanceWeight();
    std::unique_ptr<IsochroneCorridorData> corridor(new (std::nothrow) IsochroneCorridorData);
    if (!corridor) {
        LogText(kChannel, loglevel::Error,
                "Not enough memory to create dynamic object m_pIsochroneCorridorData.");
        LogText(kChannel, loglevel::Trace, "<-- CRouterImpl::CalcIsochrone()");
        return routererr::OutOfMemory;
    }
    response.Clear();
    router.TakeCountryData();
    router.PrepareDynamicLayer();
    router.TravelTimes().Bind(&router.Params(), router.Layer());
    IsochroneState& state = router.Isochrones();
    int32_t result = 0;
    try {
        if (request.m_nLimitType == IsochroneState::kTime) {
            router.SetCostWeights(100, 0);
        } else if (request.m_nLimitType == IsochroneState::kDistance) {
            router.SetCostWeights(0, 100);
        }
        router.TileReach().clear();
        result = state.SetFromRequest(request);
        if (result == 0) {
            result = Crawl(router, state, corridor.get(), router.TileReach(),
                           static_cast<uint8_t>(request.m_nDirection != 0 ? 1 : 0),
                           request.m_pWaypoints[0]);
        }
        if (result == 0) {
            IsochroneBuilder builder(state, *corridor, router.TileReach());
            result = builder.Build(response);
        }
    } catch (const std::bad_alloc&) {
        result = routererr::OutOfMemory;
    }
    if (result != 0) {
        response = CIsochroneRouteResponse();
    }
    corridor.reset();
    // The weights go back too: a route calculated next without new parameters is priced as
    // it was before the isochrone.
    router.SetCostWeights(savedTimeWeight, savedDistanceWeight);
    router.OneToMany().settings = savedSettings;
    router.ReleaseCountryData();
    LogText(kChannel, loglevel::Trace, "<-- CRouterImpl::CalcIsochrone()");
    return result;
}

} // namespace rtg
