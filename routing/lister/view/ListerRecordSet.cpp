#include "routing/lister/view/ListerRecordSet.h"

#include "kernel/layers/KernelError.h"
#include "routing/lister/core/ListerRecordsets.h"
#include "routing/lister/core/RouteLister.h"
#include "routing/lister/view/RoutingRecordSet.h"

#include <string>
#include <utility>
#include <vector>

namespace rtg {

namespace {

constexpr int32_t kLastAlternative = 4;

void ReportListerError(const std::u16string& text) {
    kernel::ReportComError(ExtBSTR(text.c_str()), IID_IRouteLister);
}

// The rows of the lister's routes, found by their identifying text.
class ListerRouteRows : public RouteRowProvider {
public:
    explicit ListerRouteRows(CRouteLister& lister) : m_lister(&lister) {}
    virtual ~ListerRouteRows() = default;
    ListerRouteRows(const ListerRouteRows&) = delete;
    ListerRouteRows& operator=(const ListerRouteRows&) = delete;

    bool Rows(const RouteRowRequest& request, std::vector<RouteRow>& rows) override {
        try {
            if (request.Alternative < 0 || request.Alternative > kLastAlternative) {
                ReportListerError(u"Value of alternative is invalid.");
                return false;
            }
            const ComPtr<CRoute> route = m_lister->FindRouteByName(ExtBSTR(request.Route.c_str()));
            if (!route) {
                ReportListerError(u"Could not find the route:" + request.Route);
                return false;
            }
            std::vector<RouteRowValues> values;
            if (m_lister->GetRouteRows(route.Get(), request.Alternative, request.Level + 1,
                                       request.InsertCorridorObjects, values) != S_OK) {
                ReportListerError(u"Creation of Routlist wasn't successfull.");
                return false;
            }
            rows = RouteRowsOf(std::move(values));
            return true;
        } catch (...) {
            ReportListerError(u"IRouteLister.SelectRoute: Unknown error");
            return false;
        }
    }

private:
    ComPtr<CRouteLister> m_lister;
};

// Constructed before the recordset that borrows it, destroyed after it.
struct RouteRowsHolder {
    explicit RouteRowsHolder(CRouteLister& lister) : Rows(lister) {}
    ListerRouteRows Rows;
};

class CListerRecordSet final : private RouteRowsHolder, public CRoutingRecordSet {
public:
    explicit CListerRecordSet(CRouteLister& lister)
        : RouteRowsHolder(lister), CRoutingRecordSet(&Rows) {}
};

HRESULT CreateListerRecordSet(CRouteLister& lister, IGeoRecordset** out) {
    // The reference-counted object frees itself on its last Release.
    ComPtr<IGeoRecordset> recordset(
        new CListerRecordSet(lister)); // NOLINT(cppcoreguidelines-owning-memory)
    *out = recordset.Detach();
    return S_OK;
}

} // namespace

void InstallListerRecordsets() {
    SetListerRecordsetFactory(&CreateListerRecordSet);
}

} // namespace rtg
