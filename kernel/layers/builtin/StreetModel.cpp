/*
 * Backs a map's street layer with a geo connection, a road-editor link and segment lookups.
 * Commands on the connection are answered by recordsets that CreateRecordset builds around a
 * search source factory, which is one shared value for the process, guarded by a mutex. The
 * layer's own searches take unopened recordsets from EmptyRecordset. The road editor is given the
 * model's path, manager and attached map model at the moment it is enabled, so those must be in
 * place by then.
 */
#include "kernel/layers/builtin/StreetModel.h"

#include "common/component/ObjectLifetime.h"
#include "kernel/layers/KernelError.h"
#include "kernel/layers/builtin/MapSearchSource.h"
#include "kernel/layers/builtin/SegmentCoordinates.h"
#include "platform/com/ErrorInfo.h"
#include "platform/com/OwnedBstr.h"

#include <mutex>

namespace builtinlayers {

namespace {

constexpr LONG kMinCategory = 0;
constexpr LONG kMaxCategory = 255;

std::mutex g_factoryLock;
SearchSourceFactory g_factory; // guarded by g_factoryLock; empty: the map data's

} // namespace

void SetLayerSearchSourceFactoryForTesting(SearchSourceFactory factory) {
    const std::lock_guard lock(g_factoryLock);
    g_factory = std::move(factory);
}

// Hands out a copy made under the lock, so a later replacement does not disturb a recordset
// already holding its factory. A factory that was set serves both layers, and townLayer then has
// no effect.
SearchSourceFactory LayerSearchSourceFactory(bool townLayer) {
    {
        const std::lock_guard lock(g_factoryLock);
        if (g_factory) {
            return g_factory;
        }
    }
    // townLayer is captured by value because the lambda is called after this function has
    // returned.
    return [townLayer](const std::vector<CDataAccess*>& files) {
        return MakeMapSearchSource(files, townLayer);
    };
}

CStreetModel::CStreetModel() : CLayerModel(&CLSID_StreetModel) {
    CountObjectLifetime("CStreetModel", true);
}

CStreetModel::~CStreetModel() {
    // The editor is unlinked while the connection is still open; only then is the connection
    // closed. Inside a destructor the call to CloseConnection reaches this class's version, so the
    // state flags are cleared too.
    if (m_roadEditor.Linked()) {
        m_roadEditor.Enable(false, {}, 0, nullptr);
    }
    CloseConnection();
    CountObjectLifetime("CStreetModel", false);
}

HRESULT CStreetModel::get_TotalRect(RECT* out) {
    if (out == nullptr) {
        return E_POINTER;
    }
    const GeoRect& total = TotalRect();
    *out = RECT{total.left, total.top, total.right, total.bottom};
    return S_OK;
}

HRESULT CStreetModel::get_Categories(LONG* min, LONG* max) {
    if (min == nullptr || max == nullptr) {
        return E_POINTER;
    }
    *min = kMinCategory;
    *max = kMaxCategory;
    return S_OK;
}

HRESULT CStreetModel::get_NetState(INetState** pVal) {
    if (pVal == nullptr) {
        return E_POINTER;
    }
    return m_roadEditor.GetNetState(pVal);
}

HRESULT CStreetModel::put_NetState(IUnknown* newVal) {
    return m_roadEditor.PutNetState(newVal);
}

// Answers -1 for true, so callers should compare with 0 and not with TRUE, which is 1.
HRESULT CStreetModel::get_RoadEditorEnabled(BOOL* pVal) {
    if (pVal == nullptr) {
        return E_POINTER;
    }
    *pVal = m_roadEditor.Linked() ? -1 : 0;
    return S_OK;
}

HRESULT CStreetModel::put_RoadEditorEnabled(BOOL newVal) {
    if (newVal == FALSE) {
        return m_roadEditor.Enable(false, {}, 0, nullptr);
    }
    OwnedBstr path;
    const HRESULT hr = get_Path(path.Out());
    if (FAILED(hr)) {
        return hr;
    }
    // A successful get_Path may still leave a null string, and a u16string cannot be built from a
    // null pointer.
    const std::u16string modelPath = path.Get() != nullptr ? path.Get() : u"";
    return m_roadEditor.Enable(true, modelPath, reinterpret_cast<intptr_t>(Manager()),
                               m_mapModel.Get());
}

HRESULT CStreetModel::GetRelativePoint(LONG, LONG, LONG, LONG, POINT*) {
    return E_NOTIMPL;
}

HRESULT CStreetModel::GetSegmentCoordinates(LONG segmentIDHi, LONG segmentIDLo, POINT* fromCoord,
                                            POINT* toCoord) {
    if (fromCoord == nullptr || toCoord == nullptr) {
        return E_POINTER;
    }
    // The qualifier is needed: inside the class the plain name finds this member, which hides the
    // free function.
    return builtinlayers::GetSegmentCoordinates(this, segmentIDHi, segmentIDLo, fromCoord, toCoord);
}

HRESULT CStreetModel::InterfaceSupportsErrorInfo(REFIID riid) {
    return riid == IID_IStreetModel || riid == IID_IGeoConnection ? S_OK : S_FALSE;
}

HRESULT CStreetModel::OpenConnection(BSTR connectionString, BSTR userId, BSTR password,
                                     LONG options) noexcept {
    const HRESULT hr =
        CLayerGeoConnection::OpenConnection(connectionString, userId, password, options);
    return FAILED(hr) ? hr : S_OK;
}

HRESULT CStreetModel::CloseConnection() noexcept {
    m_stateFlags[0] = false;
    m_stateFlags[1] = false;
    return CLayerGeoConnection::CloseConnection();
}

// Only stores the pointer. An editor link that is already enabled is not told; the new map model
// reaches it with the next put_RoadEditorEnabled.
void CStreetModel::AttachMapModel(IUnknown* mapModel) {
    m_mapModel = mapModel;
}

ComPtr<IGeoRecordset> CStreetModel::EmptyRecordset() {
    ComPtr<IGeoRecordset> recordset;
    if (FAILED(ExecuteCommand(nullptr, nullptr, -1, recordset.ReleaseAndGetAddressOf()))) {
        recordset.Reset();
    }
    return recordset;
}

HRESULT CStreetModel::CreateRecordset(IGeoRecordset** out) noexcept {
    return kernel::GuardedAs(
        IID_IGeoConnection, u"StreetModel", E_OUTOFMEMORY,
        u"IGeoConnection::Execute: Could not create a new RecordSet object", [&] {
            ComPtr<StreetRecordset> recordset =
                MakeComObject<StreetRecordset>(LayerSearchSourceFactory(false));
            // QueryInterface gives the caller its own reference. The local one goes when the
            // lambda ends, so the recordset then lives through out alone, or is destroyed if the
            // query failed.
            return recordset->QueryInterface(IID_IGeoRecordset, reinterpret_cast<void**>(out));
        });
}

} // namespace builtinlayers
