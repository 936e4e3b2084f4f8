#include "routing/engine/router/RouterCommands.h"

#include "common/sync/SyncObject.h"
#include "routing/base/RtgException.h"
#include "routing/engine/router/Router.h"
#include "routing/engine/search/Stations.h"

#include <cmath>

namespace rtg {
namespace {

std::u16string Wide(const ExtBSTR& text) {
    return text.Get() != nullptr ? std::u16string(text.Get()) : std::u16string();
}

} // namespace

void CRouterCommand::Connect() {
    Router().LayerMutex().Wait(INFINITE);
    Router().ActivateConnection(ClientId());
}

void CRouterCommand::ReleaseLayers() {
    // FALSE when this thread does not own it: then nothing changes.
    Router().LayerMutex().Release();
}

void CRouterCommand::Finish(WorkerContext& /*context*/) {
    ReleaseLayers();
    Router().Progress().EndTask();
    Router().DeactivateConnection(0);
}

void CRouterCommand::ReportError(WorkerContext& /*context*/, const RtgException& error) {
    const ExtBSTR text = error.Format(ExtBSTR(u""));
    Router().ReportError(Id(), nullptr, error.Code(), -1, text.Get(), Sink());
}

void CDataPathCommand::Prepare(WorkerContext& /*context*/) {
    Connect();
    Router().StartEngine(Wide(m_dataPath));
}

double CalcTimeFactorCommand::TimeFactor(int32_t costPerKm, int32_t costPerHour) noexcept {
    if (costPerKm <= 0) {
        return 100.0;
    }
    const double c = static_cast<double>(costPerHour) / 36.0 / 10.0;
    const double d = static_cast<double>(costPerKm) / 10.0;
    // A negative cost per hour can cancel the cost per km: the quotient is then infinite or
    // far outside the 16 bits it is kept in. A factor is a share of 0 to 100, so the quotient
    // is brought into that range before it is narrowed (and NaN, which no factor is, to 0).
    const double share = std::trunc(c * 100.0 / (d + c) + 0.5);
    if (!(share > 0.0)) {
        return 0.0;
    }
    return share >= 100.0 ? 100.0 : static_cast<double>(static_cast<int16_t>(share));
}

void CalcTimeFactorCommand::DoCommand(WorkerContext& /*context*/) {
    // Known before anything can fail.
    const double factor = TimeFactor(m_costPerKm, m_costPerHour);
    RtgRethrowing(u"CalcTimeFactorCommand::Do", [&] { Router().DispatchTimeFactor(Id(), factor); });
}

CheckConnectionCommand::CheckConnectionCommand(CRouter& router, int32_t clientId,
                                               const VARIANT& station,
                                               const VARIANT& generalOptions, int32_t direction)
    : CRouterCommand(kKind, router, clientId), m_direction(direction) {
    if (FAILED(VariantCopy(&m_station.Get(), &station)) ||
        FAILED(VariantCopy(&m_generalOptions.Get(), &generalOptions))) {
        throw RtgException(E_OUTOFMEMORY, ExtBSTR("the request could not be copied"));
    }
}

CheckConnectionCommand::~CheckConnectionCommand() = default;

void CheckConnectionCommand::Prepare(WorkerContext& /*context*/) {
    Connect();
    CDistanceManager& manager = Router().DistanceManager();
    manager.General().SetFromVariant(m_generalOptions.Get());
    Router().StartEngine(Wide(manager.General().MapName));
}

void CheckConnectionCommand::DoCommand(WorkerContext& /*context*/) {
    RtgRethrowing(u"CheckConnectionCommand::Do", [&] {
        tStation station;
        station = m_station.Get();
        LinkPoint point;
        point.x = station.XCoord;
        point.y = station.YCoord;
        const bool direct = Router().DistanceManager().CheckConnection(
            point, static_cast<int16_t>(static_cast<uint16_t>(m_direction)), station.LinkType);
        Router().DispatchConnectionChecked(Id(), direct ? 0 : 1, station.NodeID,
                                           static_cast<int32_t>(std::lround(point.x)),
                                           static_cast<int32_t>(std::lround(point.y)));
    });
}

void CheckConnectionCommand::ReportError(WorkerContext& /*context*/,
                                         const RtgException& /*error*/) {
    Router().DispatchConnectionChecked(Id(), kConnectError, 0, 0, 0);
}

} // namespace rtg
