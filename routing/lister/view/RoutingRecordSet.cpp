/*
 * Runs a routing query and serves its rows under a caller-chosen column list. Open parses the
 * query text, and its predicates fetch rows through the provider; the column names become a list
 * of row column numbers, and the base recordset is then filled from the condition. CreateRecord
 * hands that list to a record which translates between selected positions and row columns. The
 * recordset keeps a borrowed pointer to this record, so columns that were not selected can also be
 * read.
 */
#include "routing/lister/view/RoutingRecordSet.h"

#include "common/log/LogClient.h"
#include "kernel/layers/KernelError.h"
#include "platform/com/SafeArray.h"
#include "platform/com/Variant.h"
#include "routing/lister/core/RouteLister.h"

#include <array>
#include <cstring>
#include <string>

namespace rtg {

const char* RouteColumnName(int32_t column) noexcept {
    const RouteColumnDefinition* definition = RouteColumnOfNumber(column);
    return definition != nullptr ? definition->Name : nullptr;
}

// Searches only the named columns, so a row column numbered from kNamedRouteColumns upwards can't
// be selected by name.
int32_t RouteColumnOf(const std::u16string& name) {
    const ExtBSTR wanted = ExtBSTR(name.c_str()).ToUpper();
    for (int32_t i = 0; i < kNamedRouteColumns; ++i) {
        if (ExtBSTR(RouteColumnName(i)).ToUpper() == wanted) {
            return i;
        }
    }
    return -1;
}

std::vector<RouteRow> RouteRowsOf(std::vector<RouteRowValues>&& values) {
    std::vector<RouteRow> rows(values.size());
    for (size_t i = 0; i < values.size(); ++i) {
        rows[i].Columns = std::move(values[i]);
    }
    return rows;
}

void ListerRowProvider::AddRoute(std::u16string name, IRoute* route) {
    m_routes.emplace_back(std::move(name), ComPtr<IRoute>(route));
}

bool ListerRowProvider::Rows(const RouteRowRequest& request, std::vector<RouteRow>& rows) {
    IRoute* route = nullptr;
    // The exact pass must finish before the case-blind one. With routes "Tour" and "TOUR" added in
    // that order, a request for "TOUR" gets the second; a single case-blind pass would stop at
    // "Tour".
    for (const auto& [name, candidate] : m_routes) {
        if (name == request.Route) {
            route = candidate.Get();
            break;
        }
    }
    if (route == nullptr) {
        const ExtBSTR wanted = ExtBSTR(request.Route.c_str()).ToUpper();
        for (const auto& [name, candidate] : m_routes) {
            if (ExtBSTR(name.c_str()).ToUpper() == wanted) {
                route = candidate.Get();
                break;
            }
        }
    }
    // The rows come from the lister's own route list; a lister of another make has none.
    auto* lister = dynamic_cast<CRouteLister*>(m_lister);
    if (route == nullptr || lister == nullptr) {
        kernel::ReportComError(ExtBSTR(u"Route not found."), IID_IGeoRecordset);
        return false;
    }
    std::vector<RouteRowValues> values;
    // The lister is asked for one level more than the request carries, so request level 0 is
    // passed as 1. The rows go to a local list first, which leaves the caller's rows untouched on
    // failure.
    if (FAILED(lister->GetRouteRows(route, request.Alternative, request.Level + 1,
                                    request.InsertCorridorObjects, values))) {
        return false;
    }
    rows = RouteRowsOf(std::move(values));
    return true;
}

RouteColumnRecord::RouteColumnRecord(std::vector<int32_t> projection)
    : m_projection(std::move(projection)) {
    m_table.reserve(m_projection.size());
    for (const int32_t column : m_projection) {
        layers::GeoFieldDescriptor entry{};
        if (const RouteColumnDefinition* definition = RouteColumnOfNumber(column)) {
            // strncpy writes no terminator when the name has 31 or more characters; the zeroed
            // entry supplies it.
            std::strncpy(entry.name, definition->Name, 31);
            entry.type = definition->Type;
            entry.definedSize = definition->Size;
        }
        // A number without a definition still adds its blank entry, which keeps m_table and
        // m_projection in step by index.
        m_table.push_back(entry);
    }
}

bool RouteColumnRecord::GetColumns(int32_t& count,
                                   const layers::GeoFieldDescriptor*& columns) const {
    count = static_cast<int32_t>(m_table.size());
    // The pointer leads into this record's own table, which doesn't change after construction, so
    // it is valid only while the record lives.
    columns = m_table.data();
    return true;
}

bool RouteColumnRecord::GetColumnValue(int32_t column, VARIANT& out) const {
    if (column < 0 || column >= static_cast<int32_t>(m_projection.size())) {
        return false;
    }
    // Translates a selected position into a row column. With the projection {5, -1, 2}, position 0
    // reads row column 5, while position 1 yields an empty value and still counts as success.
    GetRowValue(m_projection[static_cast<size_t>(column)], out);
    return true;
}

void RouteColumnRecord::GetRowValue(int32_t column, VARIANT& out) const {
    // The caller's cell is replaced: its previous value is ours to release first.
    VariantClear(&out);
    if (Current == nullptr || column < 0 ||
        column >= static_cast<int32_t>(Current->Columns.size())) {
        return;
    }
    // VariantCopy duplicates strings, so the caller owns the result and must clear it; the row
    // keeps its own value.
    VariantCopy(&out, &Current->Columns[static_cast<size_t>(column)].Get());
}

CRoutingRecordSet::CRoutingRecordSet(RouteRowProvider* provider) : m_provider(provider) {}

CRoutingRecordSet::~CRoutingRecordSet() = default;

HRESULT CRoutingRecordSet::QueryInterface(REFIID riid, void** ppv) {
    if (ppv == nullptr) {
        return E_POINTER;
    }
    if (riid == IID_IUnknown || riid == IID_IDispatch || riid == IID_IGeoRecordset) {
        *ppv = static_cast<IGeoRecordset*>(this);
        AddRef();
        return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}

ULONG CRoutingRecordSet::AddRef() {
    // The count starts at 0, so the creator must take a reference first. A passing AddRef and
    // Release pair on a fresh object would delete it.
    return ++m_refs;
}

ULONG CRoutingRecordSet::Release() {
    const ULONG left = --m_refs;
    if (left == 0) {
        // Runs while the object is still complete, before any destructor. The count to return is
        // kept in a local because no member may be read after the delete.
        FinalRelease();
        delete this; // NOLINT(cppcoreguidelines-owning-memory): the reference-counted object
    }
    return left;
}

HRESULT CRoutingRecordSet::Open(VARIANT source, VARIANT /*activeConnection*/, LONG /*cursorType*/,
                                LONG /*lockType*/, LONG options) noexcept {
    // The method is noexcept, so an exception leaving it would end the process; here it becomes
    // error info and E_FAIL.
    try {
        bool startFetch = false;
        HRESULT hr = S_OK;
        {
            // The lock's scope must end before StartFetch, which waits until the worker holds the
            // same lock. Starting the fetch inside the block would leave both threads waiting.
            CSyncLock lock(RecordsetLock());
            lock.Lock(INFINITE);
            hr = OpenLocked(source, options, startFetch);
        }
        // The worker takes the lock for the first fetch; the call returns once it holds it.
        if (startFetch) {
            StartFetch();
        }
        return hr;
    } catch (...) {
        kernel::ReportComError(ExtBSTR(u"CGeoRecordset::Open: Unknown exception"), GUID_NULL);
        return E_FAIL;
    }
}

// Expects the caller to hold the recordset's mutex. The connection and provider checks come first,
// so failing them leaves an already open result as it was.
HRESULT CRoutingRecordSet::OpenLocked(const VARIANT& source, LONG options, bool& startFetch) {
    if (Connection() == nullptr && m_provider == nullptr) {
        kernel::ReportComError(ExtBSTR(u"IGeoRecordset::Open: Vonnection is not valid"),
                               IID_IGeoRecordset);
        return E_FAIL;
    }
    if (Connection() != nullptr) {
        LONG state = 0;
        if (FAILED(Connection()->get_State(&state)) || state != geoStateOpen) {
            kernel::ReportComError(ExtBSTR(u"IGeoRecordset::Open: Connection is not open"),
                                   IID_IGeoRecordset);
            return E_FAIL;
        }
    }
    if (m_provider == nullptr) {
        kernel::ReportComError(ExtBSTR(u"IGeoRecordset::Open: Vonnection is not valid"),
                               IID_IGeoRecordset);
        return E_FAIL;
    }
    if (CurrentState() == geoStateOpen) {
        LogText("CVN.RTG", loglevel::Detail, "Recordset was still open!");
        Close();
    }
    // Only a plain string variant is accepted, and a refusal sets no error info. By this point a
    // previously open result has already been closed.
    if (source.vt != VT_BSTR) {
        return E_FAIL;
    }
    put_Source(source.bstrVal);
    ResetResults();
    // The base owns the record, so the borrowed pointer is dropped along with the old results. If
    // parsing then fails, RecordGetColumnValue reports no current record instead of following a
    // stale pointer.
    m_current = nullptr;
    RouteQuery query;
    try {
        query = ParseRouteQuery(source.bstrVal, *m_provider);
    } catch (const RouteParseError& error) {
        kernel::ReportComError(ExtBSTR(error.Message().c_str()), IID_IGeoRecordset);
        return E_FAIL;
    }
    if (query.HasNot) {
        kernel::ReportComError(ExtBSTR(u"IGeoRecordset::Open: NOT cannot be opened"),
                               IID_IGeoRecordset);
        return E_FAIL;
    }
    // CreateRecord copies this list, so it must be complete before the fill below can need a
    // record.
    m_projection.clear();
    if (query.Columns.empty()) {
        for (int32_t i = 0; i < kNamedRouteColumns; ++i) {
            m_projection.push_back(i);
        }
    } else {
        for (const std::u16string& name : query.Columns) {
            m_projection.push_back(RouteColumnOf(name));
        }
    }
    // -1 has every bit set and would pass the mask test, so it is excluded first and means a
    // synchronous open. An options value of 0x21 does select the asynchronous fetch.
    const bool async = options != -1 && (options & kAsyncFetch) != 0;
    const HRESULT hr = FillFromRoot(std::move(query.Condition), async);
    // The worker is needed only if the fill left the recordset fetching; a fill that ended in
    // another state starts none.
    startFetch = async && CurrentState() == geoStateFetching;
    return hr;
}

HRESULT CRoutingRecordSet::RecordGetColumnValue(int32_t column, VARIANT* out) noexcept {
    CSyncLock lock(RecordsetLock());
    lock.Lock(INFINITE);
    // The row is checked before the out pointer, so a null pointer without a current row gives
    // E_FAIL, not E_POINTER.
    if (m_current == nullptr || m_current->Current == nullptr) {
        kernel::ReportComError(ExtBSTR(u"IGeoRecordset::RecordGetValue: No current record"),
                               IID_IGeoRecordset);
        return E_FAIL;
    }
    if (out == nullptr) {
        return E_POINTER;
    }
    // The number is the row's own and bypasses the select list: with columns 5 and 2 selected, 0
    // still reads row column 0. An out-of-range number gives an empty value and S_OK.
    m_current->GetRowValue(column, *out);
    return S_OK;
}

std::unique_ptr<layers::GeoRecordBase> CRoutingRecordSet::CreateRecord() {
    auto record = std::make_unique<RouteColumnRecord>(m_projection);
    // Ownership passes to the caller through the return value; m_current only observes the record
    // and must not outlive it.
    m_current = record.get();
    return record;
}

} // namespace rtg
