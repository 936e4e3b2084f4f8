/*
 * Gives the routing interface neutral bodies and makes the concrete router. The bodies ignore
 * their arguments and leave output arguments as the caller passed them. Since 0 is also the
 * success code, a caller that reaches one of them cannot tell from the result that no work was
 * done. CreateRouter is the link to the implementation: it builds a CRouterImpl and hands it out
 * as a Router.
 */
#include "routing/engine/Router.h"

#include "routing/engine/RouterImpl.h"

#include <new>

namespace rtg {

// Being virtual, it lets the owner delete a CRouterImpl through a Router pointer, so that class's
// own clean-up runs.
Router::~Router() = default;

int32_t Router::GetSearchStatistics(SearchStatistics& /*out*/) const {
    return 0;
}

int32_t Router::Init(RtgMapData* /*mapData*/) {
    return 0;
}

int32_t Router::Exit() {
    return 0;
}

int32_t Router::GetParams(RouterParameter& /*out*/) const {
    return 0;
}

int32_t Router::Get1ToNParams(C1ToNRoutingParam& /*out*/) const {
    return 0;
}

int32_t Router::GetIsochroneParams(CIsochroneRoutingParam& /*out*/) const {
    return 0;
}

int32_t Router::SetParams(const RouterParameter* /*parameters*/) {
    return 0;
}

int32_t Router::Set1ToNParams(const C1ToNRoutingParam* /*parameters*/) {
    return 0;
}

// The 0 here is a speed value and not a result code; CRouterImpl gives the same 0 for a class or
// category out of range.
uint16_t Router::GetSecondsPerKm(int16_t /*networkClass*/, int16_t /*category*/) const {
    return 0;
}

int32_t Router::SetIsochronParams(const CIsochroneRoutingParam* /*parameters*/) {
    return 0;
}

int32_t Router::SetViaFunction(const ViaFunction& /*function*/) {
    return 0;
}

int32_t Router::ClearViaFunction() {
    return 0;
}

int32_t Router::SetProgressCallback(uint32_t /*frequency*/, const ProgressCallback& /*callback*/) {
    return 0;
}

int32_t Router::ClearProgressCallback() {
    return 0;
}

int32_t Router::SetExceptionLists(const CExceptionLists* /*lists*/) {
    return 0;
}

int32_t Router::AddExceptionList(const CExceptionListElem* /*list*/) {
    return 0;
}

int32_t Router::ClearExceptionLists() {
    return 0;
}

int32_t Router::SetLayerAccess(LayerAccess* /*layer*/) {
    return 0;
}

int32_t Router::ClearLayerAccess() {
    return 0;
}

kx::ChData* Router::getChData(const std::string& /*folder*/) {
    return nullptr;
}

int32_t Router::CalcRoute(const CRouteRequest* /*request*/, CRouteResponse* /*response*/,
                          int32_t /*progress*/) {
    return 0;
}

// False means that the description does not fit the map, so even an empty description is refused
// here, while CRouterImpl accepts one.
bool Router::CheckRoute(const CRouteDescription& /*description*/) {
    return false;
}

int32_t Router::Calc1ToNRoute(const C1ToNRouteRequest* /*request*/,
                              C1ToNRouteResponse* /*response*/, int32_t /*progress*/) {
    return 0;
}

int32_t Router::CalcMatrix(const CMatrixRequest* /*request*/, const CMatrixRowSink* /*sink*/,
                           int32_t /*progress*/) {
    return 0;
}

int32_t Router::CalcMatrix(const CMatrixRequest* /*request*/, CMatrixResult* /*result*/,
                           int32_t /*progress*/) {
    return 0;
}

int32_t Router::CalcIsochrone(const CIsochroneRouteRequest* /*request*/,
                              CIsochroneRouteResponse* /*response*/) {
    return 0;
}

int32_t Router::CalcReachableObjects(const CReachableObjectsRequest* /*request*/,
                                     CReachableObjectsResponse* /*response*/) {
    return 0;
}

int32_t Router::GenerateLinkFlags(const CLinkFlagRequest* /*request*/,
                                  CLinkFlagResponse* /*response*/,
                                  CLinkFlagProgress* /*progress*/) {
    return 0;
}

int32_t Router::GetRouteTotals(int32_t& /*first*/, int32_t& /*second*/) const {
    return 0;
}

// The text stays as passed, so a caller must not take 0 as proof that it was filled.
int32_t Router::GetErrorText(AnsiString& /*out*/, int32_t /*code*/) const {
    return 0;
}

int32_t Router::BuildRouteGraph(const CEngineRoute* /*route*/, const CLinkDesc* /*destination*/,
                                const CRouteGraphParameter* /*parameters*/,
                                CRouteGraph* /*graph*/) {
    return 0;
}

int32_t Router::Recalc1ToNRoute(const C1ToNRouteRequest* /*request*/,
                                const C1ToNRouteResponse* /*previous*/,
                                std::vector<int32_t>* /*times*/) {
    return 0;
}

std::unique_ptr<Router> CreateRouter() {
    // The nothrow form turns a failed allocation of the router object into null, so the caller
    // tests the pointer before use.
    return std::unique_ptr<Router>(new (std::nothrow) CRouterImpl());
}

} // namespace rtg
