#include "routing/lister/results/StationObjects.h"

#include "common/component/ObjectLifetime.h"
#include "common/variant/VariantArray.h"
#include "platform/com/EnumVariant.h"
#include "platform/com/OwnedBstr.h"
#include "platform/com/OwnedVariant.h"
#include "platform/com/SafeArray.h"
#include "routing/base/RtgException.h"

#include <algorithm>
#include <string_view>

namespace {

using rtg::RtgException;

constexpr const char16_t* kStationSource = u"STATION";
constexpr const char16_t* kStationsSource = u"STATIONS";

// Member ids of the station and the collection.
enum : DISPID {
    kDispidDescription = 1,
    kDispidXCoord = 2,
    kDispidYCoord = 3,
    kDispidStationMakeVariant = 4,
    kDispidSegmentID = 5,
    kDispidNodeID = 6,
    kDispidComment = 7,
    kDispidBuffer = 8,
    kDispidMultiPoints = 9,
    kDispidLinkType = 10,
};
enum : DISPID {
    kDispidAdd = 1,
    kDispidRemove = 2,
    kDispidClear = 3,
    kDispidGetCoordinate = 4, // multi-points
    kDispidMakeVariant = 4,   // collection
    kDispidPutCoordinate = 5, // multi-points
    kDispidMoveToEnd = 5,     // collection
    kDispidPutLinkType = 6,
    kDispidGetLinkType = 7,
};

constexpr DispatchName kStationNames[] = {
    {u"Description", kDispidDescription}, {u"XCoord", kDispidXCoord},
    {u"YCoord", kDispidYCoord},           {u"MakeVariant", kDispidStationMakeVariant},
    {u"SegmentID", kDispidSegmentID},     {u"NodeID", kDispidNodeID},
    {u"Comment", kDispidComment},         {u"Buffer", kDispidBuffer},
    {u"MultiPoints", kDispidMultiPoints}, {u"linkType", kDispidLinkType},
};
constexpr DispatchName kMultiPointNames[] = {
    {u"Count", kDispidCount},
    {u"Add", kDispidAdd},
    {u"Remove", kDispidRemove},
    {u"Clear", kDispidClear},
    {u"get_Coordinate", kDispidGetCoordinate},
    {u"put_Coordinate", kDispidPutCoordinate},
    {u"put_LinkType", kDispidPutLinkType},
    {u"get_LinkType", kDispidGetLinkType},
};
constexpr DispatchName kStationsNames[] = {
    {u"Count", kDispidCount},
    {u"Item", DISPID_VALUE},
    {u"_NewEnum", DISPID_NEWENUM},
    {u"Add", kDispidAdd},
    {u"Remove", kDispidRemove},
    {u"Clear", kDispidClear},
    {u"MakeVariant", kDispidMakeVariant},
    {u"MoveToEnd", kDispidMoveToEnd},
};

[[noreturn]] void ThrowInvalidIndex() {
    throw RtgException(E_INVALIDARG, ExtBSTR(u"invalid index"));
}

BSTR CopyText(const ExtBSTR& text) {
    BSTR copy = SysAllocStringLen(text.Get() != nullptr ? text.Get() : u"",
                                  static_cast<UINT>(text.Length()));
    if (copy == nullptr) {
        throw std::bad_alloc();
    }
    return copy;
}

// Arguments and results of Invoke.
HRESULT LongArg(DISPPARAMS& params, UINT position, LONG& out, UINT* argErr) noexcept {
    VARIANT v;
    const HRESULT hr = DispGetParam(&params, position, VT_I4, &v, argErr);
    if (SUCCEEDED(hr)) {
        out = v.lVal;
    }
    return hr;
}

// The argument at position as it was passed (no conversion, no copy); null when absent.
const VARIANT* RawArg(const DISPPARAMS& params, UINT position) noexcept {
    const UINT positional = params.cArgs - std::min(params.cArgs, params.cNamedArgs);
    return position < positional ? &params.rgvarg[params.cArgs - 1 - position] : nullptr;
}

// Stores value into an out argument passed by reference (VT_BYREF | VT_I4 or VT_VARIANT).
HRESULT SetOutLong(const DISPPARAMS& params, UINT position, LONG value) noexcept {
    const VARIANT* arg = RawArg(params, position);
    if (arg == nullptr) {
        return DISP_E_PARAMNOTFOUND;
    }
    if (arg->vt == (VT_BYREF | VT_I4) && arg->plVal != nullptr) {
        *arg->plVal = value;
        return S_OK;
    }
    if (arg->vt == (VT_BYREF | VT_VARIANT) && arg->pvarVal != nullptr) {
        // The caller's by-reference value is replaced: its previous value is ours to release first.
        VariantClear(arg->pvarVal);
        arg->pvarVal->vt = VT_I4;
        arg->pvarVal->lVal = value;
        return S_OK;
    }
    return DISP_E_TYPEMISMATCH;
}

HRESULT LongResult(VARIANT* result, LONG value) noexcept {
    if (result != nullptr) {
        VariantInit(result);
        result->vt = VT_I4;
        result->lVal = value;
    }
    return S_OK;
}

bool IsPut(WORD flags) noexcept {
    return (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) != 0;
}

// A LONG property through Invoke: put converts the value, get returns it.
template <typename Get, typename Put>
HRESULT LongProperty(WORD flags, DISPPARAMS& params, VARIANT* result, UINT* argErr, Get get,
                     Put put) noexcept {
    if (IsPut(flags)) {
        VARIANT v;
        const HRESULT hr = DispatchPutValue(params, VT_I4, &v, argErr);
        return FAILED(hr) ? hr : put(v.lVal);
    }
    LONG value = 0;
    const HRESULT hr = get(&value);
    return FAILED(hr) ? hr : LongResult(result, value);
}

template <typename Get, typename Put>
HRESULT TextProperty(WORD flags, DISPPARAMS& params, VARIANT* result, UINT* argErr, Get get,
                     Put put) noexcept {
    if (IsPut(flags)) {
        OwnedVariant v;
        HRESULT hr = DispatchPutValue(params, VT_BSTR, &v.Get(), argErr);
        if (SUCCEEDED(hr)) {
            hr = put(v.Get().bstrVal);
        }
        return hr;
    }
    OwnedBstr text;
    const HRESULT hr = get(text.Out());
    if (FAILED(hr)) {
        return hr;
    }
    if (result != nullptr) {
        VariantInit(result);
        result->vt = VT_BSTR;
        result->bstrVal = text.Release();
    }
    return S_OK;
}

} // namespace

// --- CStation ------------------------------------------------------------------------------

CStation::CStation() {
    m_Station.Clear();
    CountObjectLifetime("CStation", true);
}

CStation::~CStation() {
    CountObjectLifetime("CStation", false);
}

void CStation::GetPosition(LONG& x, LONG& y) const noexcept {
    x = m_Station.XCoord;
    y = m_Station.YCoord;
}

void CStation::Notify() const {
    if (m_Link) {
        m_Link->Notify();
    }
}

tMultiPoint& CStation::PointAt(LONG index) {
    if (index < 0 || static_cast<size_t>(index) >= m_Station.MultiPoints.size()) {
        ThrowInvalidIndex();
    }
    return m_Station.MultiPoints[static_cast<size_t>(index)];
}

HRESULT CStation::get_Description(BSTR* text) noexcept {
    if (text == nullptr) {
        return E_POINTER;
    }
    return rtg::RtgGuarded(GetUnknown(), IID_IStation, ExtBSTR(kStationSource), u"get_Description",
                           [&] {
                               *text = CopyText(m_Station.Description);
                               return S_OK;
                           });
}

HRESULT CStation::put_Description(BSTR text) noexcept {
    return rtg::RtgGuarded(GetUnknown(), IID_IStation, ExtBSTR(kStationSource), u"put_Description",
                           [&] {
                               const ExtBSTR whole(text != nullptr ? text : u"");
                               m_Station.Description = whole;
                               m_Station.SplitDescription(whole);
                               return S_OK;
                           });
}

HRESULT CStation::get_XCoord(LONG* x) noexcept {
    if (x == nullptr) {
        return E_POINTER;
    }
    *x = m_Station.XCoord;
    return S_OK;
}

HRESULT CStation::put_XCoord(LONG x) noexcept {
    m_Station.XCoord = x;
    return S_OK;
}

HRESULT CStation::get_YCoord(LONG* y) noexcept {
    if (y == nullptr) {
        return E_POINTER;
    }
    *y = m_Station.YCoord;
    return S_OK;
}

HRESULT CStation::put_YCoord(LONG y) noexcept {
    m_Station.YCoord = y;
    return S_OK;
}

HRESULT CStation::MakeVariant(VARIANT* station) noexcept {
    if (station == nullptr) {
        return E_POINTER;
    }
    return rtg::RtgGuarded(GetUnknown(), IID_IStation, ExtBSTR(kStationSource), u"MakeVariant",
                           [&] {
                               // The caller's value is replaced by the station, which becomes the
                               // caller's.
                               VariantClear(station);
                               m_Station.MakeVariant(*station);
                               return S_OK;
                           });
}

// The segment id is not offered to hosts: the route lister binds stations to segments.
HRESULT CStation::get_SegmentID(LONGLONG* /*id*/) noexcept {
    return E_NOTIMPL;
}
HRESULT CStation::put_SegmentID(LONGLONG /*id*/) noexcept {
    return E_NOTIMPL;
}

HRESULT CStation::get_NodeID(LONG* id) noexcept {
    if (id == nullptr) {
        return E_POINTER;
    }
    *id = m_Station.NodeID;
    return S_OK;
}

HRESULT CStation::put_NodeID(LONG id) noexcept {
    m_Station.NodeID = id;
    return S_OK;
}

HRESULT CStation::get_Comment(BSTR* text) noexcept {
    if (text == nullptr) {
        return E_POINTER;
    }
    return rtg::RtgGuarded(GetUnknown(), IID_IStation, ExtBSTR(kStationSource), u"get_Comment",
                           [&] {
                               *text = CopyText(m_Station.Comment);
                               return S_OK;
                           });
}

HRESULT CStation::put_Comment(BSTR text) noexcept {
    return rtg::RtgGuarded(GetUnknown(), IID_IStation, ExtBSTR(kStationSource), u"put_Comment",
                           [&] {
                               m_Station.Comment = ExtBSTR(text != nullptr ? text : u"");
                               return S_OK;
                           });
}

HRESULT CStation::get_Buffer(LONG* buffer) noexcept {
    if (buffer == nullptr) {
        return E_POINTER;
    }
    *buffer = m_Station.Buffer;
    return S_OK;
}

HRESULT CStation::put_Buffer(LONG buffer) noexcept {
    m_Station.Buffer = buffer;
    return S_OK;
}

HRESULT CStation::get_MultiPoints(IMultiPoints** points) noexcept {
    if (points == nullptr) {
        return E_POINTER;
    }
    *points = static_cast<IMultiPoints*>(this);
    AddRef();
    return S_OK;
}

HRESULT CStation::get_linkType(ELinkType* linkType) noexcept {
    if (linkType == nullptr) {
        return E_POINTER;
    }
    *linkType = static_cast<ELinkType>(m_Station.LinkType);
    return S_OK;
}

HRESULT CStation::put_linkType(ELinkType linkType) noexcept {
    m_Station.LinkType = linkType;
    return S_OK;
}

HRESULT CStation::get_Count(LONG* count) noexcept {
    if (count == nullptr) {
        return E_POINTER;
    }
    *count = static_cast<LONG>(m_Station.MultiPoints.size());
    return S_OK;
}

HRESULT CStation::Add(LONG x, LONG y) noexcept {
    return rtg::RtgGuarded(GetUnknown(), IID_IMultiPoints, ExtBSTR(kStationSource), u"Add", [&] {
        m_Station.MultiPoints.push_back({x, y, eltStandard});
        Notify();
        return S_OK;
    });
}

HRESULT CStation::Remove(LONG index) noexcept {
    return rtg::RtgGuarded(GetUnknown(), IID_IMultiPoints, ExtBSTR(kStationSource), u"Remove", [&] {
        PointAt(index);
        m_Station.MultiPoints.erase(m_Station.MultiPoints.begin() + index);
        Notify();
        return S_OK;
    });
}

HRESULT CStation::Clear() noexcept {
    m_Station.MultiPoints.clear();
    return S_OK;
}

HRESULT CStation::get_Coordinate(LONG index, LONG* x, LONG* y) noexcept {
    if (x == nullptr || y == nullptr) {
        return E_POINTER;
    }
    return rtg::RtgGuarded(GetUnknown(), IID_IMultiPoints, ExtBSTR(kStationSource),
                           u"get_Coordinate", [&] {
                               const tMultiPoint& point = PointAt(index);
                               *x = point.X;
                               *y = point.Y;
                               return S_OK;
                           });
}

HRESULT CStation::put_Coordinate(LONG index, LONG x, LONG y) noexcept {
    return rtg::RtgGuarded(GetUnknown(), IID_IMultiPoints, ExtBSTR(kStationSource),
                           u"put_Coordinate", [&] {
                               tMultiPoint& point = PointAt(index);
                               point.X = x;
                               point.Y = y;
                               Notify();
                               return S_OK;
                           });
}

HRESULT CStation::put_LinkType(LONG index, ELinkType linkType) noexcept {
    return rtg::RtgGuarded(GetUnknown(), IID_IMultiPoints, ExtBSTR(kStationSource), u"put_LinkType",
                           [&] {
                               PointAt(index).LinkType = linkType;
                               return S_OK;
                           });
}

HRESULT CStation::get_LinkType(LONG index, ELinkType* linkType) noexcept {
    if (linkType == nullptr) {
        return E_POINTER;
    }
    return rtg::RtgGuarded(GetUnknown(), IID_IMultiPoints, ExtBSTR(kStationSource), u"get_LinkType",
                           [&] {
                               *linkType = static_cast<ELinkType>(PointAt(index).LinkType);
                               return S_OK;
                           });
}

std::span<const DispatchName> CStation::DispatchNames(const IStation3* /*tag*/) const noexcept {
    return kStationNames;
}

HRESULT CStation::DispatchInvoke(const IStation3* /*tag*/, DISPID id, WORD flags,
                                 DISPPARAMS& params, VARIANT* result, UINT* argErr) {
    switch (id) {
    case kDispidDescription:
        return TextProperty(
            flags, params, result, argErr, [&](BSTR* t) { return get_Description(t); },
            [&](BSTR t) { return put_Description(t); });
    case kDispidComment:
        return TextProperty(
            flags, params, result, argErr, [&](BSTR* t) { return get_Comment(t); },
            [&](BSTR t) { return put_Comment(t); });
    case kDispidXCoord:
        return LongProperty(
            flags, params, result, argErr, [&](LONG* v) { return get_XCoord(v); },
            [&](LONG v) { return put_XCoord(v); });
    case kDispidYCoord:
        return LongProperty(
            flags, params, result, argErr, [&](LONG* v) { return get_YCoord(v); },
            [&](LONG v) { return put_YCoord(v); });
    case kDispidNodeID:
        return LongProperty(
            flags, params, result, argErr, [&](LONG* v) { return get_NodeID(v); },
            [&](LONG v) { return put_NodeID(v); });
    case kDispidBuffer:
        return LongProperty(
            flags, params, result, argErr, [&](LONG* v) { return get_Buffer(v); },
            [&](LONG v) { return put_Buffer(v); });
    case kDispidLinkType:
        return LongProperty(
            flags, params, result, argErr,
            [&](LONG* v) {
                ELinkType type = eltStandard;
                const HRESULT hr = get_linkType(&type);
                *v = type;
                return hr;
            },
            [&](LONG v) { return put_linkType(static_cast<ELinkType>(v)); });
    case kDispidSegmentID:
        return E_NOTIMPL;
    case kDispidStationMakeVariant: {
        OwnedVariant form;
        const HRESULT hr = MakeVariant(&form.Get());
        if (SUCCEEDED(hr) && result != nullptr) {
            *result = form.Release();
        }
        return hr;
    }
    case kDispidMultiPoints: {
        IMultiPoints* points = nullptr;
        const HRESULT hr = get_MultiPoints(&points);
        if (SUCCEEDED(hr) && result != nullptr) {
            VariantInit(result);
            result->vt = VT_DISPATCH;
            result->pdispVal = points;
        } else if (points != nullptr) {
            points->Release();
        }
        return hr;
    }
    default:
        return DISP_E_MEMBERNOTFOUND;
    }
}

std::span<const DispatchName> CStation::DispatchNames(const IMultiPoints* /*tag*/) const noexcept {
    return kMultiPointNames;
}

HRESULT CStation::DispatchInvoke(const IMultiPoints* /*tag*/, DISPID id, WORD /*flags*/,
                                 DISPPARAMS& params, VARIANT* result, UINT* argErr) {
    LONG a = 0;
    LONG b = 0;
    LONG c = 0;
    HRESULT hr = S_OK;
    switch (id) {
    case kDispidCount:
        hr = get_Count(&a);
        return FAILED(hr) ? hr : LongResult(result, a);
    case kDispidAdd:
        if (FAILED(hr = LongArg(params, 0, a, argErr)) ||
            FAILED(hr = LongArg(params, 1, b, argErr))) {
            return hr;
        }
        return Add(a, b);
    case kDispidRemove:
        return FAILED(hr = LongArg(params, 0, a, argErr)) ? hr : Remove(a);
    case kDispidClear:
        return Clear();
    case kDispidGetCoordinate:
        if (FAILED(hr = LongArg(params, 0, a, argErr)) || FAILED(hr = get_Coordinate(a, &b, &c)) ||
            FAILED(hr = SetOutLong(params, 1, b))) {
            return hr;
        }
        return SetOutLong(params, 2, c);
    case kDispidPutCoordinate:
        if (FAILED(hr = LongArg(params, 0, a, argErr)) ||
            FAILED(hr = LongArg(params, 1, b, argErr)) ||
            FAILED(hr = LongArg(params, 2, c, argErr))) {
            return hr;
        }
        return put_Coordinate(a, b, c);
    case kDispidPutLinkType:
        if (FAILED(hr = LongArg(params, 0, a, argErr)) ||
            FAILED(hr = LongArg(params, 1, b, argErr))) {
            return hr;
        }
        return put_LinkType(a, static_cast<ELinkType>(b));
    case kDispidGetLinkType: {
        ELinkType type = eltStandard;
        if (FAILED(hr = LongArg(params, 0, a, argErr)) || FAILED(hr = get_LinkType(a, &type))) {
            return hr;
        }
        return LongResult(result, type);
    }
    default:
        return DISP_E_MEMBERNOTFOUND;
    }
}

// --- CStations -----------------------------------------------------------------------------

CStations::CStations() {
    CountObjectLifetime("CStations", true);
}

CStations::~CStations() {
    CountObjectLifetime("CStations", false);
}

void CStations::Notify() const {
    if (m_Link) {
        m_Link->Notify();
    }
}

void CStations::SetSink(StationsChangeSink* sink) {
    if (m_Link) {
        m_Link->Cut();
    }
    m_Link = sink != nullptr ? std::make_shared<StationsChangeLink>(sink) : nullptr;
}

int32_t CStations::Find(const VARIANT& index) const noexcept {
    const auto count = static_cast<int32_t>(m_Stations.size());
    switch (index.vt) {
    case VT_I2:
    case VT_I4: {
        const int32_t position = index.vt == VT_I2 ? index.iVal : index.lVal;
        return position >= 0 && position < count ? position : -1;
    }
    case VT_BSTR: {
        const std::u16string_view wanted = com::BstrView(index.bstrVal);
        if (wanted.empty()) {
            return -1;
        }
        for (int32_t i = 0; i < count; ++i) {
            OwnedBstr text;
            if (FAILED(m_Stations[static_cast<size_t>(i)]->get_Description(text.Out()))) {
                return -1; // a description that cannot be read ends the search
            }
            if (text.View() == wanted) {
                return i;
            }
        }
        return -1;
    }
    case VT_DISPATCH:
        for (int32_t i = 0; i < count; ++i) {
            if (static_cast<IDispatch*>(m_Stations[static_cast<size_t>(i)].Get()) ==
                index.pdispVal) {
                return i;
            }
        }
        return -1;
    default:
        return -1;
    }
}

HRESULT CStations::get_Count(LONG* count) noexcept {
    if (count == nullptr) {
        return E_POINTER;
    }
    *count = static_cast<LONG>(m_Stations.size());
    return S_OK;
}

HRESULT CStations::get_Item(VARIANT index, IStation** station) noexcept {
    if (station == nullptr) {
        return E_POINTER;
    }
    *station = nullptr;
    const int32_t position = Find(index);
    if (position < 0) {
        return E_INVALIDARG;
    }
    *station = m_Stations[static_cast<size_t>(position)].Get();
    (*station)->AddRef();
    return S_OK;
}

HRESULT CStations::get__NewEnum(IUnknown** enumerator) noexcept {
    if (enumerator == nullptr) {
        return E_POINTER;
    }
    return rtg::RtgGuarded(GetUnknown(), IID_IStations, ExtBSTR(kStationsSource), u"get__NewEnum",
                           [&] {
                               std::vector<VARIANT> items(m_Stations.size());
                               for (size_t i = 0; i < items.size(); ++i) {
                                   VariantInit(&items[i]);
                                   items[i].vt = VT_DISPATCH;
                                   items[i].pdispVal = m_Stations[i].Get(); // borrowed
                               }
                               const HRESULT hr = CreateVariantSnapshotEnum(items, enumerator);
                               if (FAILED(hr)) {
                                   throw RtgException(hr, ExtBSTR());
                               }
                               return S_OK;
                           });
}

HRESULT CStations::Add(LONG x, LONG y, BSTR Description) noexcept {
    return rtg::RtgGuarded(GetUnknown(), IID_IStations, ExtBSTR(kStationsSource), u"Add", [&] {
        ComPtr<CStation> station = MakeComObject<CStation>();
        tStation& record = station->Record();
        record.XCoord = x;
        record.YCoord = y;
        record.Description = ExtBSTR(Description != nullptr ? Description : u"");
        station->SetSink(m_Link);
        m_Stations.emplace_back(static_cast<IStation3*>(station.Get()));
        Notify();
        return S_OK;
    });
}

HRESULT CStations::Remove(VARIANT index) noexcept {
    const int32_t position = Find(index);
    if (position < 0) {
        return E_INVALIDARG;
    }
    return rtg::RtgGuarded(GetUnknown(), IID_IStations, ExtBSTR(kStationsSource), u"Remove", [&] {
        m_Stations.erase(m_Stations.begin() + position);
        Notify();
        return S_OK;
    });
}

HRESULT CStations::Clear() noexcept {
    return rtg::RtgGuarded(GetUnknown(), IID_IStations, ExtBSTR(kStationsSource), u"Clear", [&] {
        m_Stations.clear();
        Notify();
        return S_OK;
    });
}

HRESULT CStations::MakeVariant(VARIANT* stations) noexcept {
    if (stations == nullptr) {
        return E_POINTER;
    }
    return rtg::RtgGuarded(
        GetUnknown(), IID_IStations, ExtBSTR(kStationsSource), u"MakeVariant", [&] {
            // The caller's value is replaced by the stations, which become the caller's.
            VariantClear(stations);
            SAFEARRAYBOUND bound{static_cast<ULONG>(m_Stations.size()), 1};
            SAFEARRAY* array = SafeArrayCreate(VT_VARIANT, 1, &bound);
            if (array == nullptr) {
                throw RtgException(E_FAIL, ExtBSTR(u"Could not create result variant"));
            }
            stations->vt = VT_ARRAY | VT_VARIANT;
            stations->parray = array;
            VariantArray elements(*stations);
            for (size_t i = 0; i < m_Stations.size(); ++i) {
                VARIANT* element = elements.Element(static_cast<int32_t>(i) + 1);
                const HRESULT hr = m_Stations[i]->MakeVariant(element);
                if (FAILED(hr)) {
                    ComIssueError(hr);
                }
            }
            return S_OK;
        });
}

HRESULT CStations::MoveToEnd(VARIANT station) noexcept {
    if (station.vt == (VT_ARRAY | VT_I4)) {
        // An order array: the station at i goes to order[i]. It must name every position
        // exactly once, or stations would be lost or written outside the collection.
        // Its elements are read as positions: an array that holds anything else (texts,
        // variants) would be copied past the position read, so it is refused like a wrong size.
        VARTYPE held = VT_EMPTY;
        if (station.parray == nullptr || SafeArrayGetDim(station.parray) != 1 ||
            FAILED(SafeArrayGetVartype(station.parray, &held)) ||
            (held != VT_I4 && held != VT_INT) ||
            SafeArrayGetElemsize(station.parray) != sizeof(LONG)) {
            return E_INVALIDARG;
        }
        LONG lower = 0;
        LONG upper = -1;
        SafeArrayGetLBound(station.parray, 1, &lower);
        SafeArrayGetUBound(station.parray, 1, &upper);
        const size_t count = m_Stations.size();
        if (lower != 0 || static_cast<int64_t>(upper) + 1 != static_cast<int64_t>(count)) {
            return E_INVALIDARG;
        }
        return rtg::RtgGuarded(
            GetUnknown(), IID_IStations, ExtBSTR(kStationsSource), u"MoveToEnd", [&] {
                std::vector<ComPtr<IStation>> moved(count);
                bool changed = false;
                for (LONG i = 0; i < static_cast<LONG>(count); ++i) {
                    LONG target = -1;
                    SafeArrayGetElement(station.parray, &i, &target);
                    if (target < 0 || static_cast<size_t>(target) >= count ||
                        moved[static_cast<size_t>(target)].Get() != nullptr) {
                        return E_INVALIDARG;
                    }
                    moved[static_cast<size_t>(target)] = m_Stations[static_cast<size_t>(i)];
                    changed = changed || target != i;
                }
                m_Stations.swap(moved);
                return changed ? S_OK : S_FALSE;
            });
    }
    const int32_t position = Find(station);
    if (position < 0) {
        return E_FAIL;
    }
    if (static_cast<size_t>(position) + 1 == m_Stations.size()) {
        return S_FALSE;
    }
    return rtg::RtgGuarded(GetUnknown(), IID_IStations, ExtBSTR(kStationsSource), u"MoveToEnd",
                           [&] {
                               std::rotate(m_Stations.begin() + position,
                                           m_Stations.begin() + position + 1, m_Stations.end());
                               Notify();
                               return S_OK;
                           });
}

std::span<const DispatchName> CStations::DispatchNames(const IStations* /*tag*/) const noexcept {
    return kStationsNames;
}

HRESULT CStations::DispatchInvoke(const IStations* /*tag*/, DISPID id, WORD /*flags*/,
                                  DISPPARAMS& params, VARIANT* result, UINT* argErr) {
    const VARIANT* first = RawArg(params, 0);
    HRESULT hr = S_OK;
    switch (id) {
    case kDispidCount: {
        LONG count = 0;
        hr = get_Count(&count);
        return FAILED(hr) ? hr : LongResult(result, count);
    }
    case DISPID_VALUE: {
        OwnedVariant index;
        // A by-reference index names the value it points to.
        if (first != nullptr && FAILED(hr = VariantCopyInd(&index.Get(), first))) {
            return hr;
        }
        IStation* item = nullptr;
        hr = get_Item(index.Get(), &item);
        if (SUCCEEDED(hr) && result != nullptr) {
            VariantInit(result);
            result->vt = VT_DISPATCH;
            result->pdispVal = item;
        } else if (item != nullptr) {
            item->Release();
        }
        return hr;
    }
    case DISPID_NEWENUM: {
        IUnknown* enumerator = nullptr;
        hr = get__NewEnum(&enumerator);
        if (SUCCEEDED(hr) && result != nullptr) {
            VariantInit(result);
            result->vt = VT_UNKNOWN;
            result->punkVal = enumerator;
        } else if (enumerator != nullptr) {
            enumerator->Release();
        }
        return hr;
    }
    case kDispidAdd: {
        LONG x = 0;
        LONG y = 0;
        OwnedVariant text;
        if (FAILED(hr = LongArg(params, 0, x, argErr)) ||
            FAILED(hr = LongArg(params, 1, y, argErr)) ||
            FAILED(hr = DispGetParam(&params, 2, VT_BSTR, &text.Get(), argErr))) {
            return hr;
        }
        return Add(x, y, text.Get().bstrVal);
    }
    case kDispidRemove:
    case kDispidMoveToEnd: {
        OwnedVariant index;
        if (first != nullptr && FAILED(hr = VariantCopyInd(&index.Get(), first))) {
            return hr;
        }
        return id == kDispidRemove ? Remove(index.Get()) : MoveToEnd(index.Get());
    }
    case kDispidClear:
        return Clear();
    case kDispidMakeVariant: {
        OwnedVariant list;
        hr = MakeVariant(&list.Get());
        if (SUCCEEDED(hr) && result != nullptr) {
            *result = list.Release();
        }
        return hr;
    }
    default:
        return DISP_E_MEMBERNOTFOUND;
    }
}

// --- class table ---------------------------------------------------------------------------

namespace {

const ClassEntry kStationClasses[] = {
    {&CLSID_Stations,
     &CreateComInstance<CStations>,
     {&CLSID_Stations, kStationsProgId, kStationsVersionedProgId, kStationsProgId, u"Apartment"}},
    {&CLSID_station,
     &CreateComInstance<CStation>,
     {&CLSID_station, kStationProgId, kStationVersionedProgId, kStationProgId, u"Apartment"}},
};

} // namespace

std::span<const ClassEntry> StationClassEntries() noexcept {
    return kStationClasses;
}
