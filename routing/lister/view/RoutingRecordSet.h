#pragma once
// CRoutingRecordSet: the route lister's recordset over route lists. It parses a routing query
// (RouteQuery.h), whose route predicates ask a RouteRowProvider for the rows of the list they
// name, and serves the rows through the kernel's recordset (MoveFirst, MoveNext, EOF, GetRows,
// Fields). The rows of a predicate are a copy taken at Open.
//
// Columns: the 79 columns of a route-list row (RouteColumns below). "*" selects columns 0 to
// 63 in order; a named column is found by its name in upper case, and a name that matches none
// keeps its place with empty values. The field objects read the selected columns;
// RecordGetColumnValue reads a column of the current row by its number.
//
// Open: without a connection and without a provider "IGeoRecordset::Open: Vonnection is not
// valid"; a parse failure sets the grammar's message as error info; a condition with NOT cannot
// be opened; all E_FAIL. An open recordset is closed (with the line "Recordset was still open!"
// on "CVN.RTG" at level 50) and parsed again. With the asynchronous option (0x20) Open
// answers S_OK in state 8 and the first fetch runs on the recordset's worker thread, which
// leaves state 1; every call that takes the mutex meanwhile waits for it. Close leaves state 0
// and the end of rows.
// Threads: every method but get_State and Cancel holds the recordset's mutex (the kernel
// recordset's rule).

#include "interfaces/routing/RouteListerInterfaces.h"
#include "kernel/geoquery/GeoRecordset.h"
#include "routing/lister/results/RouteRows.h"
#include "routing/lister/view/RouteQuery.h"

#include <atomic>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace rtg {

// The column numbers of a route-list row (EGeoConnectionColums without the prefix).
inline constexpr int32_t kRouteColumnCount = routecolumn::Count;
inline constexpr int32_t kNamedRouteColumns = routecolumn::Named;
inline constexpr int32_t kColumnMap = routecolumn::Map;
inline constexpr int32_t kColumnEntryType = routecolumn::EntryType;
inline constexpr int32_t kColumnStationOrgIdx = routecolumn::StationOrgIdx;

// The name of column (0 to 78), or null.
const char* RouteColumnName(int32_t column) noexcept;
// The column of name (compared in upper case), or -1.
int32_t RouteColumnOf(const std::u16string& name);

// The recordset's rows of a route list's row values (RouteRows.h), which they take over.
std::vector<RouteRow> RouteRowsOf(std::vector<RouteRowValues>&& values);

// The rows of a route lister's routes: a route predicate names one of the routes handed in by
// its save name (the name that matches exactly, failing that the first whose upper-cased name
// matches, since the scanner upper-cases names) and gets the rows of the list from the lister
// (CRouteLister::GetRouteRows). A name that matches no route, or a lister of another make,
// gives "Route not found." as error info; the lister's own failure keeps the error info it
// set. Borrowed lister; one query at a time.
class ListerRowProvider : public RouteRowProvider {
public:
    explicit ListerRowProvider(IRouteLister* lister) noexcept : m_lister(lister) {}
    virtual ~ListerRowProvider() = default;
    ListerRowProvider(const ListerRowProvider&) = delete;
    ListerRowProvider& operator=(const ListerRowProvider&) = delete;
    void AddRoute(std::u16string name, IRoute* route);
    bool Rows(const RouteRowRequest& request, std::vector<RouteRow>& rows) override;

private:
    IRouteLister* m_lister;
    std::vector<std::pair<std::u16string, ComPtr<IRoute>>> m_routes;
};

// The record of the routing recordset: the current row, seen through the recordset's select
// list (column i of the record is the row's column Projection[i]; -1 is an unmatched name).
class RouteColumnRecord : public RouteRecord {
public:
    explicit RouteColumnRecord(std::vector<int32_t> projection);
    bool GetColumns(int32_t& count, const layers::GeoFieldDescriptor*& columns) const override;
    bool GetColumnValue(int32_t column, VARIANT& out) const override;
    // The row's column by its number; empty outside 0 to 78.
    void GetRowValue(int32_t column, VARIANT& out) const;

private:
    std::vector<int32_t> m_projection;
    std::vector<layers::GeoFieldDescriptor> m_table;
};

class CRoutingRecordSet : public geoquery::CGeoRecordset {
public:
    // provider: borrowed, must outlive every Open of the recordset (null: only a connection's
    // own provider, which this build does not have).
    explicit CRoutingRecordSet(RouteRowProvider* provider);
    ~CRoutingRecordSet() override;
    CRoutingRecordSet(const CRoutingRecordSet&) = delete;
    CRoutingRecordSet& operator=(const CRoutingRecordSet&) = delete;
    CRoutingRecordSet(CRoutingRecordSet&&) = delete;
    CRoutingRecordSet& operator=(CRoutingRecordSet&&) = delete;

    HRESULT QueryInterface(REFIID riid, void** ppv) override;
    ULONG AddRef() override;
    ULONG Release() override;

    HRESULT Open(VARIANT source, VARIANT activeConnection, LONG cursorType, LONG lockType,
                 LONG options) noexcept override;
    // One column of the current row by its number (0 to 78; empty beyond). Without a current
    // row "IGeoRecordset::RecordGetValue: No current record" and E_FAIL.
    HRESULT RecordGetColumnValue(int32_t column, VARIANT* out) noexcept;

protected:
    std::unique_ptr<layers::GeoRecordBase> CreateRecord() override;
    // Route rows are complete copies: no field mask narrows them.
    int32_t GetRequiredFieldMask() override { return 0; }

private:
    // startFetch: whether the caller must start the first fetch on the worker thread.
    HRESULT OpenLocked(const VARIANT& source, LONG options, bool& startFetch);

    RouteRowProvider* m_provider;
    std::atomic<ULONG> m_refs{0};
    std::vector<int32_t> m_projection;
    // The record the base owns (made by CreateRecord), for reads by column number.
    RouteColumnRecord* m_current = nullptr;
};

} // namespace rtg
