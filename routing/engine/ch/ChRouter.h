#pragma once
// The router with routing mode 6: it starts the contraction-hierarchies query program of a
// data folder once, holds the ".chData" data object bound to that program, and answers routes
// and matrices in mode 6 through the route and matrix adapters over the network that its
// factory makes for it.
//
// Results besides the adapters' codes: -3281 a mode-6 route or matrix without loaded data;
// -3231 a request or response of the wrong kind or no network. After a matrix the router's
// parameters are those the data was built with, in mode 6, with the caller's
// OnlyCostDistTimeForCH. The router's thread only.

#include "routing/engine/RouterImpl.h"
#include "routing/engine/ch/ChData.h"
#include "routing/engine/ch/ChMapNodeSource.h"
#include "routing/engine/ch/ChMetaInfo.h"
#include "routing/engine/ch/MatrixCalculatorCHAdapter.h"
#include "routing/engine/ch/RouteCalculatorCHAdapter.h"
#include "routing/engine/search/CostModel.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace kx {

// The network that both adapters walk.
class ChRouterNetwork : public ChRouteNetwork, public ChMatrixNetwork {};

// The segment maluses that the router's networks worked out, for the router's settings when
// its settings serial was `serial` (valid once bound).
struct ChSegmentMaluses {
    rtg::SegmentMalusMemo memo;
    uint64_t serial = 0;
    bool bound = false;
};

class ChRouter : public rtg::CRouterImpl {
public:
    using NetworkFactory = std::function<std::unique_ptr<ChRouterNetwork>(ChRouter&)>;

    // Without a factory the adapters walk the router's open map data (RouterChNetwork).
    explicit ChRouter(NetworkFactory factory = {});
    ~ChRouter() override;
    ChRouter(const ChRouter&) = delete;
    ChRouter& operator=(const ChRouter&) = delete;

    // Starts the folder's query program once and gives the data object bound to it.
    ChData* getChData(const std::string& folder) override;
    bool HasQueryClient() const override { return Query() != nullptr; }
    ChDataImpl& Data() noexcept { return m_data; }
    // A query interface in place of the started program (borrowed; null: the program's).
    void SetQuery(ChQuery* query) noexcept {
        m_borrowedQuery = query;
        m_data.setQueryClient(Query());
    }
    ChQuery* Query() const noexcept {
        return m_borrowedQuery != nullptr ? m_borrowedQuery : m_client.get();
    }
    // Kept from route to route: a route's links are mostly of kinds that earlier ones met.
    ChSegmentMaluses& SegmentMaluses() noexcept { return m_maluses; }

protected:
    int32_t CalcChRoute(const rtg::CRouteRequest* request, rtg::CRouteResponse* response) override;
    int32_t CalcChMatrix(const rtg::CMatrixRequest* request, rtg::CMatrixResult* result,
                         const rtg::CMatrixRowSink* sink, int32_t progress) override;
    bool StartQueryClient(const std::string& programPath) override;

private:
    // The parameters of the data's "RouterParameter" text, parsed again only when the text
    // read from the data differs from the one parsed last.
    struct BuiltParameters {
        std::string text;
        rtg::RouterParameter parameters;
    };
    const rtg::RouterParameter& BuildParameters(const ChMetaInfo& info);

    NetworkFactory m_factory;
    std::optional<BuiltParameters> m_built;
    std::unique_ptr<ChQueryProcessClient> m_client;
    ChQuery* m_borrowedQuery = nullptr;
    ChMapNodeSource m_nodes;
    ChDataImpl m_data;
    ChSegmentMaluses m_maluses;
};

} // namespace kx
