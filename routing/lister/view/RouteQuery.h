#pragma once
// The routing recordset's query language: SELECT select-list WHERE condition [ORDER BY
// columns], whose condition is made of route predicates
//   DETAIL IS n AND ROUTE IS "name" AND ALTROUTE IS n [AND INSERTCORRIDOROBJECTS IS n]
// joined by AND, OR and parentheses. The text is scanned by the geo query language's lexer
// (upper case throughout, so route names arrive upper-cased) and parsed by the grammar here;
// the query is never spliced into anything. The condition becomes a tree of the kernel's AND
// and OR nodes over RouteRowSource leaves; NOT is parsed but cannot be opened.
//
// A route predicate asks its RouteRowProvider for the rows of the list it names; a provider
// that cannot give them (after reporting why) makes the predicate yield nothing, so the parse
// fails at that place with the grammar's message. Failures are RouteParseError exceptions
// whose message is at most 255 characters; a failed parse leaves no tree behind.
// Threads: one parse per query, on the caller's thread.

#include "common/bstr/ExtBSTR.h"
#include "kernel/geoquery/GeoPredicate.h"
#include "kernel/layers/GeoRecordBase.h"
#include "platform/com/OwnedVariant.h"

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace rtg {

// One row of a route list: a single value (Values) or the row's columns in column order
// (Columns, the routing recordset's rows).
struct RouteRow {
    OwnedVariant Values;
    std::vector<OwnedVariant> Columns;
};

// What a route predicate names: list level (the DETAIL number minus 1), the route's name as
// scanned, the alternative and whether corridor objects join the list.
struct RouteRowRequest {
    int32_t Level = 0;
    std::u16string Route;
    int32_t Alternative = 0;
    bool InsertCorridorObjects = false;
};

// The source of a predicate's rows (the recordset's route lister). False when the predicate
// yields nothing; the provider has then reported the reason as error info.
class RouteRowProvider {
public:
    virtual bool Rows(const RouteRowRequest& request, std::vector<RouteRow>& rows) = 0;

protected:
    ~RouteRowProvider() = default;
};

class RouteParseError : public std::runtime_error {
public:
    explicit RouteParseError(const std::string& message);
    // The message as UTF-16, at most 255 characters.
    std::u16string Message() const;
};

// The record a RouteRowSource fills: the current row.
class RouteRecord : public layers::GeoRecordBase {
public:
    int64_t GetID() const override { return 0; }
    int32_t GetType() const override { return 0; }
    void GetMBR(GeoRect& out) const override { out = GeoRect{}; }
    void GetReferencePoint(POINT& out) const override { out = POINT{}; }
    void GetDescription(ExtBSTR& out) const override { out = ExtBSTR(); }
    int32_t GetSerializedSize(int32_t) const override { return 0; }
    int32_t Deserialize(const uint8_t*, int32_t, int32_t) override { return 0; }
    void Serialize(uint8_t*, int32_t) const override {}

    RouteRow Row;
    // The source's current row (borrowed from the predicate, which outlives the read), set
    // with every fetch.
    const RouteRow* Current = nullptr;
};

// A leaf of the condition tree: the rows of one route list, read in order.
class RouteRowSource : public geoquery::GeoPredicate {
public:
    RouteRowSource(RouteRowRequest request, std::vector<RouteRow> rows);
    void Reset() override;
    // Copies the row at the read position into the record (a RouteRecord) and moves on.
    bool FetchNext(geoquery::GeoRecord& record) override;
    const RouteRowRequest& Request() const noexcept { return m_request; }
    size_t RowCount() const noexcept { return m_rows.size(); }

private:
    RouteRowRequest m_request;
    std::vector<RouteRow> m_rows;
    int64_t m_position = -1;
};

// A parsed statement.
struct RouteQuery {
    std::vector<std::u16string> Columns; // empty for "*"
    std::vector<std::u16string> OrderBy;
    std::unique_ptr<geoquery::GeoPredicate> Condition;
    // True when the condition holds a NOT, which the routing recordset cannot open.
    bool HasNot = false;
};

// Parses text; throws RouteParseError with the grammar's message.
RouteQuery ParseRouteQuery(const char16_t* text, RouteRowProvider& provider);

} // namespace rtg
