// The route lister's IDispatch: that of its geo connection (IGeoConnection), its only dual
// interface. Every member a late-bound caller can name answers through the connection's own
// method; the lister has no IGeoResultLimit, so its two members are not named.

#include "routing/lister/core/RouteLister.h"

namespace rtg {

HRESULT CRouteLister::GetIDsOfNames(REFIID /*riid*/, LPOLESTR* rgszNames, UINT cNames,
                                    LCID /*lcid*/, DISPID* rgDispId) {
    return layers::GeoConnectionIDsOfNames(rgszNames, cNames, rgDispId);
}

HRESULT CRouteLister::Invoke(DISPID id, REFIID riid, LCID /*lcid*/, WORD flags, DISPPARAMS* params,
                             VARIANT* result, EXCEPINFO* /*excepInfo*/, UINT* argErr) {
    return layers::InvokeGeoConnection(*static_cast<IGeoConnection*>(this), nullptr, id, riid,
                                       flags, params, result, argErr);
}

} // namespace rtg
