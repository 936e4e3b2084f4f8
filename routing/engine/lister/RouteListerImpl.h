#pragma once
// CRouteListerImpl: the engine's route lister. Given a calculated route it builds the route
// list in order: the segment list builder, the manoeuvre calculator, landmarks, the detail
// filter, the string table, manoeuvre chaining, the waypoints and the manoeuvre groups. The
// network is read from the tiles of the map data set given to Init, or through the network a
// caller sets; without either, links give no attributes, texts or points and only the totals
// are listed. One listing at a time, on the facade's worker thread;
// the progress callback is called on that thread and may cancel.
//
// A listing without a route to list (-3304) also empties the response it is given: a response
// left from an earlier listing must not pass for this one's.

#include "kernel/geoaccess/PlanarGeometry.h"
#include "routing/engine/lister/InternalSegmentListBuilder.h"
#include "routing/engine/lister/ListerDetailParameter.h"
#include "routing/engine/lister/NetAccessListerNetwork.h"
#include "routing/engine/lister/RouteLister.h"
#include "routing/engine/search/ferry/FerryAccess.h"

#include <cstdint>
#include <memory>

namespace rtg::lister {

inline constexpr int32_t kListerLevel1Missing = 3502;
inline constexpr int32_t kListerException = -3001;

class CRouteListerImpl : public RouteLister {
public:
    CRouteListerImpl() = default;
    ~CRouteListerImpl() override;

    // 0, or 3502 when the map data set lacks level-1 data (listing still works).
    int32_t Init(RtgMapData* mapData) override;
    int32_t SetAttributeProvider(LayerAccess* provider) override;
    int32_t Exit() override;
    int32_t SetParameters(const ListerDetailParameter& parameters) override;
    int32_t GetParameters(ListerDetailParameter* parameters) const override;
    int32_t SetProgressCallback(const ProgressCallback& callback) override;
    int32_t ResetProgressCallback() { return SetProgressCallback(nullptr); }
    // 0; -3304 without a route; -3303 for a route with country code 0; -3503 when cancelled;
    // -3001 when the listing failed. On a negative result the response is empty.
    int32_t Calc(const RouteListRequest* request, CRouteListResponse* response) override;
    int32_t SetFerryAccess(std::shared_ptr<FerryAccess> access) override;
    const FerryAccess* Ferries() const { return m_ferries.get(); }

    // The network the routes are listed on (borrowed); it replaces the map data set's tiles
    // that Init reads from.
    void SetNetwork(ListerNetwork* network) { m_pNetwork = network; }
    void SetScale(LatitudeScale scale, bool scaled) {
        m_Scale = scale;
        m_bScaled = scaled;
    }

private:
    int32_t list(const CEngineRoute& route, CRouteListResponse& response);

    ProgressCallback m_Progress;
    RtgMapData* m_pMapData = nullptr;
    ListerDetailParameter m_Parameters;
    LayerAccess* m_pAttributeProvider = nullptr;
    ListerNetwork* m_pNetwork = nullptr;
    std::unique_ptr<NetAccessListerNetwork> m_pTiles; // the map data set's tiles, from Init
    // The ferries' real courses, shared with the facade; let go by Exit.
    std::shared_ptr<FerryAccess> m_ferries;
    bool m_bScaled = false;
    LatitudeScale m_Scale = MercatorScale;
};

} // namespace rtg::lister
