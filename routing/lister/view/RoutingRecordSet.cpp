#include "routing/lister/view/RoutingRecordSet.h"

#include "common/log/LogClient.h"
#include "interfaces/routing/RouteListFields.h"
#include "kernel/layers/KernelError.h"
#include "platform/com/SafeArray.h"
#include "platform/com/Variant.h"

#include <array>
#include <cstring>
#include <string>

namespace rtg {

namespace {

constexpr double kMiles = 0.6215;
constexpr double kYards = 1.0936;

struct ColumnDefinition {
    const char* name;
    VARTYPE type;
    int32_t size;
};

// Columns 0 to 78: name, value type and defined size; 64 to 78 have no table entry.
constexpr std::array<ColumnDefinition, kRouteColumnCount> kColumns{{
    {"Comment", VT_BSTR, 256},
    {"Compass", VT_I4, 4},
    {"Coordinates", VT_BSTR, 256},
    {"Description", VT_BSTR, 256},
    {"DiffKm", VT_R8, 8},
    {"Direction", VT_BSTR, 256},
    {"Km", VT_R8, 8},
    {"Map", VT_I4, 4},
    {"Route", VT_BSTR, 256},
    {"Symbol", VT_BSTR, 256},
    {"Time", VT_DATE, 8},
    {"EntryId", VT_BSTR, 256},
    {"PrintPoint", VT_BSTR, 256},
    {"CorridorObjectId", VT_BSTR, 256},
    {"RestType", VT_I4, 4},
    {"StayTime", VT_I4, 4},
    {"DiffAngle", VT_I4, 4},
    {"EntryType", VT_I4, 4},
    {"RoadType", VT_I4, 4},
    {"SegmentIdHigh", VT_UI4, 4},
    {"SegmentIdLow", VT_UI4, 4},
    {"SegmentLength", VT_I4, 4},
    {"NodeText", VT_BSTR, 256},
    {"AdditionalInfo", VT_BSTR, 256},
    {"DirectionInfo", VT_BSTR, 256},
    {"RealFearry", VT_BOOL, 2},
    {"AliasUsed", VT_BOOL, 2},
    {"Turn", VT_BSTR, 256},
    {"CountryCode", VT_I4, 4},
    {"SegmentType", VT_I4, 4},
    {"DirectionType", VT_I4, 4},
    {"SegPoly", VT_ARRAY | VT_I4, 4},
    {"CrossingInfo", VT_ARRAY | VT_VARIANT, 8},
    {"CrossingMode", VT_I4, 4},
    {"NumInCrossing", VT_I4, 4},
    {"SpeechRegionCountry", VT_BOOL, 2},
    {"TurnWeight", VT_I4, 4},
    {"TurnOrient", VT_I4, 4},
    {"TurnType", VT_I4, 4},
    {"Importance", VT_I4, 4},
    {"NextImportantIndex", VT_I4, 4},
    {"SegmentTime", VT_I4, 4},
    {"TimeFromStart", VT_I4, 4},
    {"Mi", VT_R8, 8},
    {"DiffMi", VT_R8, 8},
    {"SegmentLengthYard", VT_R8, 8},
    {"ManeuverType", VT_I4, 4},
    {"ManeuverID", VT_I4, 4},
    {"ManeuverText", VT_BSTR, 256},
    {"NodeCountryCode", VT_I4, 4},
    {"XCoord", VT_I4, 4},
    {"YCoord", VT_I4, 4},
    {"RoutelistPos", VT_I4, 4},
    {"IsOneWay", VT_BOOL, 2},
    {"SuccRoad", VT_BSTR, 256},
    {"BreakDescription", VT_BSTR, 256},
    {"NetworkClass", VT_I4, 4},
    {"SpeedClass", VT_I4, 4},
    {"IsFerry", VT_BOOL, 4},
    {"IsRamp", VT_BOOL, 4},
    {"LocationInfo", VT_BSTR, 256},
    {"LocationType", VT_I4, 4},
    {"StationOrgIdx", VT_I4, 4},
    {"REAttributes", VT_ARRAY | VT_VARIANT, 0},
    {"IsUrban", VT_BOOL, 2},
    {"BrunnelType", VT_I4, 4},
    {"IsResidentialCar", VT_BOOL, 2},
    {"IsResidentialTruck", VT_BOOL, 2},
    {"IsFreeForDelivery", VT_BOOL, 2},
    {"IsFreeForEmergency", VT_BOOL, 2},
    {"IsBlockedInWinter", VT_BOOL, 2},
    {"IsBlockedTimeDependent", VT_BOOL, 2},
    {"IsFreeForProject", VT_BOOL, 2},
    {"IsBlockedForProject", VT_BOOL, 2},
    {"HasIgnoredBannedTurnAtTarget", VT_BOOL, 2},
    {"BannedTurnIsFreeForNonTruck", VT_BOOL, 2},
    {"BannedTurnIsFreeForAuthorizedVehicles", VT_BOOL, 2},
    {"BannedTurnIsFreeForEmergency", VT_BOOL, 2},
    {"BannedTurnIsFreeForProject", VT_BOOL, 2},
}};

// The entry field that fills a column directly (0: none, the column is derived or fixed).
int32_t FieldOfColumn(int32_t column) noexcept {
    if (column >= 0 && column <= 30) {
        return column + 1; // erComment .. erDirectionType
    }
    switch (column) {
    case 46:
        return erManeuverType;
    case 47:
        return erManeuverID;
    case 48:
        return erManeuverText;
    case 49:
        return erNodeContryCode;
    case 52:
        return erRoutelistPos;
    case 53:
        return erIsOneWay;
    case 54:
        return erSuccRoad;
    case 55:
        return erBreakDescription;
    case 56:
        return erNetworkClass;
    case 57:
        return erSpeedClass;
    case 58:
        return erIsFerry;
    case 59:
        return erIsRamp;
    case 60:
        return erLocationInfo;
    case 61:
        return erLocationType;
    case 62:
        return erStationOrgIdx;
    case 63:
        return erREAttributes;
    default:
        break;
    }
    if (column >= 64 && column <= 78) {
        return column + 2; // erIsUrban .. erBannedTurnIsFreeForProject
    }
    return 0;
}

void SetDefault(int32_t column, VARIANT& out) {
    // The caller's cell is replaced: its previous value is ours to release first.
    VariantClear(&out);
    const VARTYPE type = kColumns[static_cast<size_t>(column)].type;
    if ((type & VT_ARRAY) != 0) {
        return; // no value
    }
    out.vt = type;
    switch (type) {
    case VT_BSTR:
        out.bstrVal = SysAllocString(u"");
        break;
    case VT_R8:
        out.dblVal = 0;
        break;
    case VT_DATE:
        out.date = 0;
        break;
    case VT_BOOL:
        out.boolVal = VARIANT_FALSE;
        break;
    case VT_UI4:
        out.ulVal = 0;
        break;
    default:
        out.lVal = (column == kColumnStationOrgIdx || (column >= 36 && column <= 42)) ? -1 : 0;
        break;
    }
}

double NumberOf(const VARIANT& value) {
    VARIANT number;
    VariantInit(&number);
    if (FAILED(VariantChangeType(&number, &value, 0, VT_R8))) {
        return 0;
    }
    return number.dblVal;
}

void SetNumber(VARIANT& out, VARTYPE type, double value) {
    // The caller's cell is replaced: its previous value is ours to release first.
    VariantClear(&out);
    out.vt = type;
    if (type == VT_R8) {
        out.dblVal = value;
    } else {
        out.lVal = static_cast<LONG>(value);
    }
}

// The element (row, column) of a two-dimensional array, whatever its lower bounds.
bool ArrayElement(SAFEARRAY* array, LONG row, LONG column, VARIANT& out) {
    std::array<LONG, 2> at{row, column};
    return SUCCEEDED(SafeArrayGetElement(array, at.data(), &out));
}

} // namespace

const char* RouteColumnName(int32_t column) noexcept {
    return column >= 0 && column < kRouteColumnCount ? kColumns[static_cast<size_t>(column)].name
                                                     : nullptr;
}

int32_t RouteColumnOf(const std::u16string& name) {
    const ExtBSTR wanted = ExtBSTR(name.c_str()).ToUpper();
    for (int32_t i = 0; i < kNamedRouteColumns; ++i) {
        if (ExtBSTR(kColumns[static_cast<size_t>(i)].name).ToUpper() == wanted) {
            return i;
        }
    }
    return -1;
}

RouteRow RowFromEntryVariant(const VARIANT& entry, double nextKm) {
    RouteRow row;
    row.Columns.resize(kRouteColumnCount);
    for (int32_t c = 0; c < kRouteColumnCount; ++c) {
        SetDefault(c, row.Columns[static_cast<size_t>(c)].Get());
    }
    if (entry.vt != (VT_ARRAY | VT_VARIANT) || entry.parray == nullptr ||
        SafeArrayGetDim(entry.parray) != 2) {
        return row;
    }
    LONG rowLow = 0;
    LONG rowHigh = -1;
    LONG colLow = 0;
    SafeArrayGetLBound(entry.parray, 1, &rowLow);
    SafeArrayGetUBound(entry.parray, 1, &rowHigh);
    SafeArrayGetLBound(entry.parray, 2, &colLow);
    // Field id -> value of this entry.
    std::array<OwnedVariant, 96> fields;
    for (LONG r = rowLow; r <= rowHigh; ++r) {
        OwnedVariant id;
        OwnedVariant value;
        if (!ArrayElement(entry.parray, r, colLow, id.Get()) ||
            !ArrayElement(entry.parray, r, colLow + 1, value.Get())) {
            continue;
        }
        const auto field = static_cast<int32_t>(NumberOf(id.Get()));
        if (field > 0 && field < static_cast<int32_t>(fields.size())) {
            fields[static_cast<size_t>(field)] = std::move(value);
        }
    }
    const auto has = [&fields](int32_t field) {
        return fields[static_cast<size_t>(field)].Get().vt != VT_EMPTY;
    };
    for (int32_t c = 0; c < kRouteColumnCount; ++c) {
        const int32_t field = FieldOfColumn(c);
        if (field == 0 || !has(field)) {
            continue;
        }
        OwnedVariant& out = row.Columns[static_cast<size_t>(c)];
        const VARTYPE type = kColumns[static_cast<size_t>(c)].type;
        const VARIANT& value = fields[static_cast<size_t>(field)].Get();
        if ((type & VT_ARRAY) != 0) {
            if (FAILED(VariantCopy(out.Out(), &value))) {
                throw std::bad_alloc();
            }
            continue;
        }
        OwnedVariant converted;
        if (SUCCEEDED(VariantChangeType(&converted.Get(), &value, 0, type))) {
            out = std::move(converted);
        }
    }
    const bool corridor =
        has(erEntryType) &&
        static_cast<int32_t>(NumberOf(fields[erEntryType].Get())) == etCorridorObject;
    const auto number = [&row](int32_t c) {
        return NumberOf(row.Columns[static_cast<size_t>(c)].Get());
    };
    if (corridor) {
        SetNumber(row.Columns[kColumnMap].Get(), VT_I4, -150);
        SetNumber(row.Columns[kColumnEntryType].Get(), VT_I4, etCorridorObject);
    } else if (has(erKm)) {
        // The difference to the next entry, as the navigator computes it.
        SetNumber(row.Columns[4].Get(), VT_R8, nextKm >= 0 ? nextKm - number(6) : number(4));
    }
    // The turn text repeats the description.
    VariantCopy(row.Columns[27].Out(), &row.Columns[3].Get());
    // Position from the coordinates text "x,y".
    const VARIANT& coordinates = row.Columns[2].Get();
    if (coordinates.vt == VT_BSTR && coordinates.bstrVal != nullptr) {
        const std::u16string text(coordinates.bstrVal);
        const size_t comma = text.find(u',');
        if (comma != std::u16string::npos) {
            const auto parse = [](const std::u16string& part) {
                std::string narrow;
                for (char16_t ch : part) {
                    narrow += static_cast<char>(ch < 0x80 ? ch : '?');
                }
                return std::strtol(narrow.c_str(), nullptr, 10);
            };
            SetNumber(row.Columns[50].Get(), VT_I4,
                      static_cast<double>(parse(text.substr(0, comma))));
            SetNumber(row.Columns[51].Get(), VT_I4,
                      static_cast<double>(parse(text.substr(comma + 1))));
        }
    }
    SetNumber(row.Columns[43].Get(), VT_R8, number(6) * kMiles);
    SetNumber(row.Columns[44].Get(), VT_R8, number(4) * kMiles);
    SetNumber(row.Columns[45].Get(), VT_R8, corridor ? 0 : number(21) * kYards);
    return row;
}

std::vector<RouteRow> RowsFromRouteVariant(const VARIANT& list) {
    std::vector<RouteRow> rows;
    if ((list.vt & VT_ARRAY) == 0 || list.parray == nullptr || SafeArrayGetDim(list.parray) != 1) {
        return rows;
    }
    LONG low = 0;
    LONG high = -1;
    SafeArrayGetLBound(list.parray, 1, &low);
    SafeArrayGetUBound(list.parray, 1, &high);
    std::vector<OwnedVariant> entries(static_cast<size_t>(high >= low ? high - low + 1 : 0));
    for (LONG i = low; i <= high; ++i) {
        LONG at = i;
        SafeArrayGetElement(list.parray, &at, &entries[static_cast<size_t>(i - low)].Get());
    }
    // Each entry's km, for the difference to the next one.
    std::vector<double> kms(entries.size(), -1);
    rows.reserve(entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        rows.push_back(RowFromEntryVariant(entries[i].Get(), -1));
        kms[i] = NumberOf(rows.back().Columns[6].Get());
    }
    for (size_t i = 0; i + 1 < rows.size(); ++i) {
        if (static_cast<int32_t>(NumberOf(rows[i].Columns[kColumnEntryType].Get())) !=
            etCorridorObject) {
            SetNumber(rows[i].Columns[4].Get(), VT_R8, kms[i + 1] - kms[i]);
            SetNumber(rows[i].Columns[44].Get(), VT_R8, (kms[i + 1] - kms[i]) * kMiles);
        }
    }
    return rows;
}

void ListerRowProvider::AddRoute(std::u16string name, IRoute* route) {
    m_routes.emplace_back(std::move(name), ComPtr<IRoute>(route));
}

bool ListerRowProvider::Rows(const RouteRowRequest& request, std::vector<RouteRow>& rows) {
    IRoute* route = nullptr;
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
    if (route == nullptr || m_lister == nullptr) {
        kernel::ReportComError(ExtBSTR(u"Route not found."), IID_IGeoRecordset);
        return false;
    }
    OwnedVariant list;
    if (FAILED(m_lister->GetRoute(route, request.Alternative, request.Level + 1,
                                  request.InsertCorridorObjects ? VARIANT_TRUE : VARIANT_FALSE,
                                  &list.Get()))) {
        return false;
    }
    rows = RowsFromRouteVariant(list.Get());
    return true;
}

RouteColumnRecord::RouteColumnRecord(std::vector<int32_t> projection)
    : m_projection(std::move(projection)) {
    m_table.reserve(m_projection.size());
    for (const int32_t column : m_projection) {
        layers::GeoFieldDescriptor entry{};
        if (column >= 0) {
            const ColumnDefinition& definition = kColumns[static_cast<size_t>(column)];
            std::strncpy(entry.name, definition.name, 31);
            entry.type = definition.type;
            entry.definedSize = definition.size;
        }
        m_table.push_back(entry);
    }
}

bool RouteColumnRecord::GetColumns(int32_t& count,
                                   const layers::GeoFieldDescriptor*& columns) const {
    count = static_cast<int32_t>(m_table.size());
    columns = m_table.data();
    return true;
}

bool RouteColumnRecord::GetColumnValue(int32_t column, VARIANT& out) const {
    if (column < 0 || column >= static_cast<int32_t>(m_projection.size())) {
        return false;
    }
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
    return ++m_refs;
}

ULONG CRoutingRecordSet::Release() {
    const ULONG left = --m_refs;
    if (left == 0) {
        FinalRelease();
        delete this; // NOLINT(cppcoreguidelines-owning-memory): the reference-counted object
    }
    return left;
}

HRESULT CRoutingRecordSet::Open(VARIANT source, VARIANT /*activeConnection*/, LONG /*cursorType*/,
                                LONG /*lockType*/, LONG options) noexcept {
    try {
        CSyncLock lock(RecordsetLock());
        lock.Lock(INFINITE);
        return OpenLocked(source, options);
    } catch (...) {
        kernel::ReportComError(ExtBSTR(u"CGeoRecordset::Open: Unknown exception"), GUID_NULL);
        return E_FAIL;
    }
}

HRESULT CRoutingRecordSet::OpenLocked(const VARIANT& source, LONG options) {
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
    if (source.vt != VT_BSTR) {
        return E_FAIL;
    }
    put_Source(source.bstrVal);
    ResetResults();
    m_pending.reset();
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
    if (options != -1 && (options & kAsyncFetch) != 0) {
        m_pending = std::move(query.Condition);
        return S_OK;
    }
    return FillFromRoot(std::move(query.Condition));
}

HRESULT CRoutingRecordSet::get_State(LONG* out) noexcept {
    if (out == nullptr) {
        return E_POINTER;
    }
    if (m_pending) {
        *out = geoStateFetching;
        return S_OK;
    }
    return CGeoRecordset::get_State(out);
}

// Calls that need rows run the pending first fetch first.
HRESULT CRoutingRecordSet::get_EOF(VARIANT_BOOL* out) noexcept {
    {
        CSyncLock lock(RecordsetLock());
        lock.Lock(INFINITE);
        WaitForFetch();
    }
    return CGeoRecordset::get_EOF(out);
}

HRESULT CRoutingRecordSet::MoveNext() noexcept {
    {
        CSyncLock lock(RecordsetLock());
        lock.Lock(INFINITE);
        WaitForFetch();
    }
    return CGeoRecordset::MoveNext();
}

HRESULT CRoutingRecordSet::get_Fields(IGeoFields** out) noexcept {
    {
        CSyncLock lock(RecordsetLock());
        lock.Lock(INFINITE);
        WaitForFetch();
    }
    return CGeoRecordset::get_Fields(out);
}

// The first fetch of an asynchronous open runs on the first call that needs rows.
void CRoutingRecordSet::WaitForFetch() {
    if (m_pending) {
        std::unique_ptr<geoquery::GeoPredicate> root = std::move(m_pending);
        FillFromRoot(std::move(root));
    }
}

HRESULT CRoutingRecordSet::RecordGetColumnValue(int32_t column, VARIANT* out) noexcept {
    CSyncLock lock(RecordsetLock());
    lock.Lock(INFINITE);
    if (m_current == nullptr || m_current->Current == nullptr) {
        kernel::ReportComError(ExtBSTR(u"IGeoRecordset::RecordGetValue: No current record"),
                               IID_IGeoRecordset);
        return E_FAIL;
    }
    if (out == nullptr) {
        return E_POINTER;
    }
    m_current->GetRowValue(column, *out);
    return S_OK;
}

std::unique_ptr<layers::GeoRecordBase> CRoutingRecordSet::CreateRecord() {
    auto record = std::make_unique<RouteColumnRecord>(m_projection);
    m_current = record.get();
    return record;
}

} // namespace rtg
