/*
 * Implements a connection to map data: the base class keeps string, mode and state and hands out
 * recordsets, while the layer class opens the map files behind the string. The layer's Open first
 * runs the base Open, then locates the files, takes one use of each at the data access manager,
 * merges extents and publishes the country list; if a file does not open, those already taken are
 * released. The open state depends on the held files, so Open, Execute, put_Mode and get_State run
 * UpdateState before they look at it.
 */
#include "kernel/layers/GeoConnection.h"

#include "common/bstr/ExtPath.h"
#include "common/coord/MercatorGrid.h"
#include "common/variant/VariantArray.h"
#include "kernel/geoaccess/GeoAccessError.h"
#include "kernel/geoaccess/access/CountryData.h"
#include "kernel/geoaccess/access/DataAccess.h"
#include "kernel/geoaccess/access/DataAccessManager.h"
#include "kernel/geoaccess/access/DataAccessManagerHolder.h"
#include "kernel/geoaccess/access/DataLocator.h"
#include "kernel/geoaccess/cache/FileCache.h"
#include "kernel/layers/KernelDataAccess.h"
#include "kernel/layers/KernelError.h"
#include "platform/com/OwnedVariant.h"
#include "platform/com/QuietGuard.h"

#include <algorithm>
#include <array>
#include <limits>
#include <new>
#include <stdexcept>

namespace layers {
namespace {

constexpr const char16_t* kAvailableCountries = u"AvailableCountries";
// The elements are variants because each row mixes two types, a VT_UI2 id and a VT_BSTR code.
constexpr GeoDataTypeEnum kCountryListType = static_cast<GeoDataTypeEnum>(geoArray | geoVariant);
constexpr int32_t kCountryColumns = 2;

// Hands the code back unchanged, so a caller can report the message and return in one statement.
HRESULT Fail(HRESULT code, const char16_t* message) noexcept {
    kernel::ReportComError(ExtBSTR(message), IID_IGeoConnection);
    return code;
}

constexpr const OLECHAR* kOpenFault = u"IGeoConnection::Open: An exception occured";

// The failure of a folder whose map data cannot all be read: the file (or the folder that could
// not be listed) and why.
HRESULT FailUnreadable(const std::string& reason) noexcept {
    // The function is noexcept: a failed allocation while the text is built has to be caught here,
    // or it would end the process.
    try {
        const WideString text = WideString::FromUtf8(("IGeoConnection::Open: " + reason).c_str());
        return Fail(E_FAIL, text.CStr());
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
}

// Only CannotOpenFile consults the file cache's last failure, which can already be a complete
// reason. Other codes, or an empty reason, give the file name, ": cannot be read: " and the text
// of the code.
std::string UnreadableFile(const WideString& file, int32_t code) {
    std::string reason =
        code == geoerr::CannotOpenFile ? FileCache::LastOpenFailure() : std::string();
    if (!reason.empty()) {
        return reason;
    }
    return std::string(Utf8String(file).CStr()) + ": cannot be read: " + GeoAccessErrorText(code);
}

// Runs body under the connection lock; a fault gives E_FAIL with faultMessage.
template <class Body>
HRESULT Locked(CSyncMutex& lock, const char16_t* faultMessage, Body&& body) noexcept {
    return kernel::KernelGuardedAs(IID_IGeoConnection, faultMessage, [&] {
        // The lock is taken inside the guarded body, so an exception from body unwinds through
        // held before it is turned into the failure code.
        CSyncLock held(lock);
        held.Lock(INFINITE);
        return body();
    });
}

// ".LV1" of a path ending in that extension, in any letter case.
bool IsLevelOneFile(const WideString& path) {
    const std::u16string text(path.IsEmpty() ? u"" : path.CStr());
    const size_t dot = text.rfind(u'.');
    const size_t separator = text.find_last_of(u"/\\");
    // A dot left of the last separator is part of a folder name: in "D:\maps.v1\town" the dot is
    // at 7 and the separator at 10, so the file has no extension.
    if (dot == std::u16string::npos || (separator != std::u16string::npos && dot < separator)) {
        return false;
    }
    // Upper-casing the extension makes "x.lv1" and "x.Lv1" both equal to ".LV1"; "x.lv10" stays
    // different, as the whole extension is compared.
    return ExtBSTR(text.substr(dot).c_str()).ToUpper() == ExtBSTR(u".LV1");
}

} // namespace

// ---------------------------------------------------------------------------------------------
// CGeoConnection

CGeoConnection::CGeoConnection() = default;

CGeoConnection::~CGeoConnection() = default;

HRESULT CGeoConnection::GetConnectionString(BSTR* out) noexcept {
    return Locked(m_lock, u"IGeoConnection::get_ConnectionString: An exception occured", [&] {
        if (out == nullptr) {
            // Throwing is how a body under Locked reports a fault: the caller receives E_FAIL with
            // the message given above.
            throw std::invalid_argument("null out pointer");
        }
        *out = nullptr;
        // An empty string leaves a null BSTR with S_OK, which COM reads as an empty string;
        // otherwise the caller owns the new BSTR and frees it.
        if (m_connectionString.Length() > 0) {
            *out = SysAllocStringLen(m_connectionString.Get(),
                                     static_cast<UINT>(m_connectionString.Length()));
            if (*out == nullptr) {
                throw std::bad_alloc();
            }
        }
        return S_OK;
    });
}

HRESULT CGeoConnection::PutConnectionString(BSTR text) noexcept {
    return Locked(m_lock, u"IGeoConnection::put_ConnectionString: An exception occured", [&] {
        // Open relies on this check passing: it stores the string while the state is still closed
        // and sets geoStateOpen afterwards.
        if (m_nState == geoStateOpen) {
            return Fail(E_FAIL, u"IGeoConnection::put_ConnectionString: The table is still open");
        }
        m_connectionString = ExtBSTR(text);
        return S_OK;
    });
}

HRESULT CGeoConnection::GetCommandTimeout(LONG* out) noexcept {
    if (out != nullptr) {
        *out = m_nCommandTimeout;
    }
    return S_OK;
}

HRESULT CGeoConnection::PutCommandTimeout(LONG value) noexcept {
    m_nCommandTimeout = value;
    return S_OK;
}

HRESULT CGeoConnection::GetMode(GeoConnectModeEnum* out) noexcept {
    return Locked(m_lock, u"IGeoConnection::get_Mode: An exception occured", [&] {
        if (out == nullptr) {
            throw std::invalid_argument("null out pointer");
        }
        *out = static_cast<GeoConnectModeEnum>(m_nMode);
        return S_OK;
    });
}

HRESULT CGeoConnection::PutMode(GeoConnectModeEnum value) noexcept {
    return Locked(m_lock, u"IGeoConnection::put_Mode: An exception occured", [&] {
        // Refreshing first lets a connection that is marked open but holds no files accept a new
        // mode.
        UpdateState();
        if (m_nState == geoStateOpen) {
            return Fail(E_FAIL, u"IGeoConnection::put_Mode: This property can not be written "
                                u"while the connection is open");
        }
        if (value != geoModeRead && value != geoModeReadWrite) {
            return Fail(E_INVALIDARG, u"IGeoConnection::put_Mode: Invalid value for property mode");
        }
        m_nMode = value;
        return S_OK;
    });
}

HRESULT CGeoConnection::GetState(LONG* out) noexcept {
    return Locked(m_lock, u"IGeoConnection::get_State: An exception occured", [&] {
        if (out == nullptr) {
            throw std::invalid_argument("null out pointer");
        }
        // A layer Open on a folder without map files has set geoStateOpen; this call turns it into
        // geoStateClosed before the value is read.
        UpdateState();
        *out = m_nState;
        return S_OK;
    });
}

// The user id, password and options are ignored. The derived Open calls this first, so a
// connection that is still open is refused before any file is touched.
HRESULT CGeoConnection::OpenConnection(BSTR connectionString, BSTR /*userId*/, BSTR /*password*/,
                                       LONG /*options*/) noexcept {
    return Locked(m_lock, kOpenFault, [&] {
        UpdateState();
        if (m_nState == geoStateOpen) {
            return Fail(E_FAIL, u"IGeoConnection::Open: The table is still open");
        }
        // Enters the connection lock a second time on the same thread, which works because the
        // mutex is recursive. An empty argument keeps the string stored earlier.
        if (SysStringLen(connectionString) > 0 && FAILED(PutConnectionString(connectionString))) {
            return Fail(E_FAIL, u"IGeoConnection::Open: Unable to set the connection string");
        }
        m_nState = geoStateOpen;
        return S_OK;
    });
}

// Does not ask for the current state, so closing a closed connection also gives S_OK.
HRESULT CGeoConnection::CloseConnection() noexcept {
    return Locked(m_lock, u"IGeoConnection::Close: An exception occured", [&] {
        m_nState = geoStateClosed;
        return S_OK;
    });
}

// Works in two phases: under the lock it checks the state, creates the recordset and binds it to
// this connection and its parameter value; after the lock is released it opens the recordset on
// the command text. Other threads can therefore use the connection while the query runs. With an
// empty text the caller gets a bound recordset that has not been opened.
HRESULT CGeoConnection::ExecuteCommand(BSTR commandText, VARIANT* /*recordsAffected*/, LONG options,
                                       IGeoRecordset** out) noexcept {
    return com::QuietGuarded(E_FAIL, [&]() -> HRESULT {
        if (out == nullptr) {
            return E_FAIL;
        }
        *out = nullptr;
        ComPtr<IGeoRecordset> recordset;
        OwnedVariant connection;
        {
            CSyncLock held(m_lock);
            held.Lock(INFINITE);
            UpdateState();
            if (m_nState != geoStateOpen) {
                return Fail(E_FAIL, u"IGeoConnection::Execute: The connection is not open");
            }
            HRESULT hr = CreateRecordset(recordset.ReleaseAndGetAddressOf());
            // A success code without an object counts as a failure too, and is reported as E_FAIL.
            if (FAILED(hr) || !recordset) {
                return Fail(FAILED(hr) ? hr : E_FAIL,
                            u"IGeoConnection::Execute: Could not create a new RecordSet object");
            }
            IGeoConnection* self = nullptr;
            hr = Self()->QueryInterface(IID_IGeoConnection, reinterpret_cast<void**>(&self));
            if (FAILED(hr)) {
                return Fail(hr, u"IGeoConnection::Execute: Query for IGeoConnection failed");
            }
            // The variant takes over the reference QueryInterface returned, so there is no
            // separate Release; it stays alive past the locked block because Open below needs it.
            connection.Get().vt = VT_DISPATCH;
            connection.Get().pdispVal = self;
            (void)recordset->put_ActiveConnection(connection.Get());
            ComPtr<IGeoParameter> ownParameter;
            // Parameters are optional: an object without IGeoParameter skips this block. For one
            // that has it, the steps are chained through hr, so the first failure skips the rest
            // and ends Execute.
            if (SUCCEEDED(Self()->QueryInterface(IID_IGeoParameter, ownParameter.PutVoid()))) {
                ComPtr<IGeoParameter> recordsetParameter;
                OwnedVariant value;
                hr = ownParameter->get_Value(&value.Get());
                if (SUCCEEDED(hr)) {
                    hr = recordset->QueryInterface(IID_IGeoParameter, recordsetParameter.PutVoid());
                }
                if (SUCCEEDED(hr)) {
                    hr = recordsetParameter->put_Value(value.Get());
                }
                value = OwnedVariant();
                if (FAILED(hr)) {
                    return Fail(hr, u"IGeoConnection::Execute: Error on determining the "
                                    u"parameters");
                }
            }
        }
        if (SysStringLen(commandText) > 0) {
            VARIANT source;
            VariantInit(&source);
            source.vt = VT_BSTR;
            source.bstrVal = commandText; // borrowed: not cleared
            const HRESULT hr = recordset->Open(source, connection.Get(), -1, -1, options);
            if (FAILED(hr)) {
                // Passed on as it is, with no connection message added to the recordset's own
                // result.
                return hr;
            }
        }
        // Gives the caller a reference of its own; the one held by the local pointer is dropped on
        // return.
        return recordset->QueryInterface(IID_IGeoRecordset, reinterpret_cast<void**>(out));
    });
}

HRESULT CGeoConnection::GetExceedsResultLimit(VARIANT_BOOL* out) noexcept {
    if (out == nullptr) {
        return E_FAIL;
    }
    *out = m_bResultLimitExceeded != 0 ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

HRESULT CGeoConnection::GetResultLimit(LONG* out) noexcept {
    if (out == nullptr) {
        return E_FAIL;
    }
    *out = m_nResultLimit;
    return S_OK;
}

HRESULT CGeoConnection::PutResultLimit(LONG value) noexcept {
    m_nResultLimit = value;
    return S_OK;
}

HRESULT CGeoConnection::FinalConstruct() noexcept {
    (void)GeoClearProperties();
    return OnFinalConstruct();
}

// ---------------------------------------------------------------------------------------------
// CLayerGeoConnection

CLayerGeoConnection::CLayerGeoConnection() : m_countries(std::make_unique<CCountryData>()) {}

// Releases directly rather than through CloseConnection, so no state is changed. The manager must
// still exist if files are held.
CLayerGeoConnection::~CLayerGeoConnection() {
    ReleaseAccesses();
}

CDataAccessManager_Impl* CLayerGeoConnection::Manager() noexcept {
    return KernelDataAccess().Get();
}

// Only ever moves the state from open to closed. Holding no file is enough, as is the absence of
// the module's manager.
void CLayerGeoConnection::UpdateState() noexcept {
    if (m_nState == geoStateOpen && (KernelDataAccess().Peek() == nullptr || m_accesses.empty())) {
        m_nState = geoStateClosed;
    }
}

// Gives back one use per list entry, to the manager the entries came from. With an empty list the
// manager pointer is not touched, so it may still be null. Clearing the list makes a second call
// harmless.
void CLayerGeoConnection::ReleaseAccesses() noexcept {
    for (CDataAccess* access : m_accesses) {
        (void)m_pManager->ReleaseDataAccess(access);
    }
    m_accesses.clear();
}

HRESULT CLayerGeoConnection::OpenConnection(BSTR connectionString, BSTR userId, BSTR password,
                                            LONG options) noexcept {
    const HRESULT base =
        CGeoConnection::OpenConnection(connectionString, userId, password, options);
    if (FAILED(base)) {
        return base;
    }
    // The base has already marked the state open here, but no file is held, so the next
    // UpdateState closes it again.
    if (SysStringLen(connectionString) == 0) {
        return Fail(E_INVALIDARG, u"IGeoConnection::Open: Invalid connection string");
    }
    // Nothing of a half-opened folder stays in use.
    auto release = [this]() noexcept { ReleaseAccesses(); };
    return kernel::KernelGuardedAs(IID_IGeoConnection, kOpenFault, release, [&] {
        const ExtPath folder = ExtPath(ExtBSTR(connectionString)).GetDirectory();
        CDataLocator locator;
        locator.SetSearchPattern(WideString(u"*.lv?"));
        locator.SetRecursive(false);
        std::vector<WideString> files;
        if (!locator.Locate(WideString(folder.Get() != nullptr ? folder.Get() : u""), files)) {
            // A locator that names a reason gives E_FAIL with that reason; without one the failure
            // is put down to the argument, E_INVALIDARG.
            if (!locator.Failure().empty()) {
                return FailUnreadable(locator.Failure());
            }
            return Fail(E_INVALIDARG, u"IGeoConnection::Open: Locate failed");
        }
        CDataAccessManager_Impl* manager = Manager();
        // Stored before the first file is taken, because ReleaseAccesses goes through this
        // pointer.
        m_pManager = manager;
        // Room for every file up front means push_back below need not allocate, so it cannot throw
        // between taking a use and recording it.
        m_accesses.reserve(files.size());
        // Starts over at each Open, so the extent of an earlier folder does not widen the new one.
        m_totalRect.SetEmpty();
        // The country table is built anew for the files of this Open: kept from an earlier
        // folder, it would list countries the open data does not have.
        auto countries = std::make_unique<CCountryData>();
        for (const WideString& file : files) {
            if (IsFerryFileName(std::u16string(file.CStr(), static_cast<size_t>(file.Length())))) {
                continue; // ferry courses, no map layer
            }
            CDataAccess* access = nullptr;
            const int32_t opened = manager->GetDataAccess(file, access, true, true);
            if (opened != 0 || access == nullptr) {
                // The reason is fetched before the release, so it describes this failed open and
                // not anything done while releasing.
                const std::string reason = UnreadableFile(file, opened);
                // Nothing of a half-opened folder stays in use.
                ReleaseAccesses();
                return FailUnreadable(reason);
            }
            m_accesses.push_back(access);
            // Only level one files shape the total rectangle; files of the other levels are still
            // opened and held.
            if (IsLevelOneFile(file)) {
                int32_t extent[4] = {};
                access->GetMetaInfo().GetExtent(extent);
                // The extent names the origins of the outer tiles: the last column and the top
                // row reach one tile further.
                const int64_t tile = int64_t{std::max(access->GetMetaInfo().GetTileFactor(), 1)} *
                                     MetaInfo::kGridUnitsPerTile;
                // Adds in 64 bits and caps the result: with a tile of 1000, an origin of
                // 2147483000 would reach 2147484000 and is held at 2147483647 instead of
                // overflowing.
                const auto reach = [tile](int32_t origin) {
                    return static_cast<int32_t>(std::min<int64_t>(
                        int64_t{origin} + tile, std::numeric_limits<int32_t>::max()));
                };
                // The extent comes as left, top, right, bottom. Only top and right are moved,
                // since left and bottom already are the outer edges of their tiles.
                GeoRect rect{extent[0], reach(extent[1]), reach(extent[2]), extent[3]};
                // Scaled before merging, because the total rectangle is kept in map units.
                coord::ScaleRectToMercatorOrigin(rect);
                m_totalRect.left = std::min(m_totalRect.left, rect.left);
                // Top takes the larger and bottom the smaller value, as the vertical axis grows
                // upwards.
                m_totalRect.top = std::max(m_totalRect.top, rect.top);
                m_totalRect.right = std::max(m_totalRect.right, rect.right);
                m_totalRect.bottom = std::min(m_totalRect.bottom, rect.bottom);
            }
            (void)countries->Add(*access);
        }
        // Replaced only once all files are open, so an Open that fails on a file leaves the
        // previous table and the published list as they were. Publishing comes after, because it
        // reads this member.
        m_countries = std::move(countries);
        PublishCountries();
        return S_OK;
    });
}

// The files go before the state changes. The total rectangle and the country table are kept until
// a later Open replaces them.
HRESULT CLayerGeoConnection::CloseConnection() noexcept {
    ReleaseAccesses();
    return CGeoConnection::CloseConnection();
}

void CLayerGeoConnection::PublishCountries() {
    // One property for the life of the connection; each Open writes the list anew. A property
    // per Open would leave a growing row of empty "AvailableCountries" entries behind the first
    // (the value is only ever written into the first of a name), which a client walking the
    // collection would list; a client holding the property sees the fresh list either way.
    const ExtBSTR name(kAvailableCountries);
    VARIANT key;
    VariantInit(&key);
    key.vt = VT_BSTR;
    key.bstrVal = name.Get(); // borrowed: not cleared
    // The property is added only when the name is not found. If adding fails, the list is not
    // published, yet Open still succeeds.
    if (Properties().FindIndex(key) < 0 &&
        !AddProperty(name, kCountryListType, kGeoPropertyReadable)) {
        return;
    }
    OwnedVariant list;
    {
        const int32_t rows = m_countries->Count();
        VariantArray array(list.Get(), rows, 0, kCountryColumns, 0);
        for (int32_t i = 0; i < rows; ++i) {
            int16_t id = 0;
            Utf8String code;
            // A country whose id or code cannot be read is skipped without closing the gap: its
            // row keeps the array's initial content and later countries keep their index.
            if (m_countries->GetCountryId(i, id) != 0 || m_countries->GetThirdText(i, code) != 0) {
                continue;
            }
            VARIANT element;
            VariantInit(&element);
            element.vt = VT_UI2;
            // The signed id is carried over bit for bit, so an id of -2 appears to the client as
            // 65534.
            element.uiVal = static_cast<USHORT>(id);
            array.SetAt(element, i, 0);
            const WideString wide = WideString::FromUtf8(code);
            const ExtBSTR text(wide.IsEmpty() ? u"" : wide.CStr());
            // The variant can be reused without clearing, since a VT_UI2 owns nothing.
            element.vt = VT_BSTR;
            element.bstrVal = text.Get(); // borrowed; SetAt copies
            array.SetAt(element, i, 1);
        }
    }
    (void)SetPropertyValue(ExtBSTR(kAvailableCountries), list.Get());
}

} // namespace layers
