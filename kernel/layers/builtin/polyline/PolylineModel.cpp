/*
 * Implements the polyline layer's model on top of the shared layer model and geo connection bases.
 * It adds the fixed category range, the total rectangle and the making of recordsets. Each new
 * recordset receives a search source factory, read under a lock from a process-wide slot.
 */
#include "kernel/layers/builtin/polyline/PolylineModel.h"

#include "common/component/ObjectLifetime.h"
#include "kernel/layers/KernelError.h"
#include "kernel/layers/builtin/polyline/PolylineRecordset.h"
#include "platform/com/ErrorInfo.h"

#include <mutex>

namespace builtinlayers {

namespace {

constexpr LONG kMinCategory = 0;
constexpr LONG kMaxCategory = 255;

std::mutex g_factoryLock;
SearchSourceFactory g_factory; // guarded by g_factoryLock; empty: the map data's areas

// Returns a copy, so the lock is not held while the factory runs, and replacing the factory
// affects only recordsets made afterwards.
SearchSourceFactory PolylineSearchSourceFactory() {
    const std::lock_guard lock(g_factoryLock);
    if (g_factory) {
        return g_factory;
    }
    return [](const std::vector<CDataAccess*>& files) { return MakeAreaSearchSource(files); };
}

} // namespace

void SetPolylineSearchSourceFactoryForTesting(SearchSourceFactory factory) {
    const std::lock_guard lock(g_factoryLock);
    g_factory = std::move(factory);
}

CPolylineModel::CPolylineModel() : CLayerModel(&CLSID_PolylineModel) {
    CountObjectLifetime("PolylineModel", true);
}

CPolylineModel::~CPolylineModel() {
    CloseConnection();
    CountObjectLifetime("PolylineModel", false);
}

HRESULT CPolylineModel::get_TotalRect(RECT* out) {
    if (out == nullptr) {
        return E_POINTER;
    }
    const GeoRect& total = TotalRect();
    *out = RECT{total.left, total.top, total.right, total.bottom};
    return S_OK;
}

HRESULT CPolylineModel::get_Categories(LONG* min, LONG* max) {
    // Both pointers are checked before either is written, so a failed call leaves the caller's
    // values alone.
    if (min == nullptr || max == nullptr) {
        return E_POINTER;
    }
    *min = kMinCategory;
    *max = kMaxCategory;
    return S_OK;
}

HRESULT CPolylineModel::InterfaceSupportsErrorInfo(REFIID riid) {
    return riid == IID_IGeoConnection || riid == IID_IGeoRecordset ? S_OK : S_FALSE;
}

// The function is noexcept, so the work runs inside GuardedAs, which is given the error code and
// text to report.
HRESULT CPolylineModel::CreateRecordset(IGeoRecordset** out) noexcept {
    return kernel::GuardedAs(
        IID_IGeoConnection, u"PolylineModel", E_OUTOFMEMORY,
        u"IGeoConnection::Execute(): RecordSet object could not be created", [&] {
            ComPtr<PolylineRecordset> recordset =
                MakeComObject<PolylineRecordset>(PolylineSearchSourceFactory());
            // QueryInterface gives the caller its own reference; the local one ends on return,
            // which also frees the recordset if the query fails.
            return recordset->QueryInterface(IID_IGeoRecordset, reinterpret_cast<void**>(out));
        });
}

} // namespace builtinlayers
