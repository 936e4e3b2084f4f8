#include "routing/engine/search/Stations.h"

#include "common/variant/VariantArray.h"
#include "platform/com/Bstr.h"
#include "platform/com/VariantValues.h"
#include "routing/base/RtgException.h"

#include <memory>

namespace rtg {

namespace {

using com::I4;

constexpr int32_t kKeyColumn = 1;
constexpr int32_t kValueColumn = 2;
// Rows of a station's own fields and of each multi-point group in the VARIANT form.
constexpr int32_t kStationRows = 11;
constexpr int32_t kMultiPointRows = 4;

// A failure passing through name gains name in front of its location.
template <typename Body> decltype(auto) Located(const char* name, Body&& body) {
    try {
        return body();
    } catch (RtgException& error) {
        error.AddLocation(ExtBSTR(name));
        throw;
    }
}

// An element as a number: integers, and texts by their leading number.
bool ReadLong(const VariantArray& array, int32_t row, int32_t column, int32_t& out) {
    const VARIANT value = array.GetAt(row, column);
    switch (value.vt) {
    case VT_UI4:
        out = static_cast<int32_t>(value.ulVal);
        return true;
    case VT_BOOL:
        out = value.boolVal != VARIANT_FALSE ? 1 : 0;
        return true;
    default:
        return array.GetLong(out, row, column) == S_OK;
    }
}

bool ReadText(const VariantArray& array, int32_t row, int32_t column, ExtBSTR& out) {
    const VARIANT value = array.GetAt(row, column);
    if (value.vt == VT_BSTR) {
        return array.GetString(out, row, column) == S_OK;
    }
    int32_t number = 0;
    if (ReadLong(array, row, column, number)) {
        out = ExtBSTR(number);
        return true;
    }
    return false;
}

bool IsVariantArray(const VARIANT& v) noexcept {
    return v.vt == (VT_ARRAY | VT_VARIANT) && v.parray != nullptr;
}

} // namespace

tStation& tStation::operator=(const tStation& other) {
    if (this != &other) {
        NodeID = other.NodeID;
        Description = other.Description;
        XCoord = other.XCoord;
        YCoord = other.YCoord;
        SegmentID = other.SegmentID;
        Buffer = other.Buffer;
        Comment = other.Comment;
        ViaRadius = other.ViaRadius;
        LinkType = other.LinkType;
        MultiPoints = other.MultiPoints;
        AllowDeviantFerryCoordinates = other.AllowDeviantFerryCoordinates;
        Index = other.Index;
    }
    return *this;
}

void tStation::Clear() {
    NodeID = kNoNode;
    Description = ExtBSTR();
    XCoord = 0;
    YCoord = 0;
    SegmentID = 0;
    Buffer = 0;
    Comment = ExtBSTR();
    ViaRadius = 0;
    LinkType = eltStandard;
    MultiPoints.clear();
    AllowDeviantFerryCoordinates = false;
    Index = 0;
}

void tStation::SplitDescription(const ExtBSTR& description) {
    static const ExtBSTR separator("@@");
    std::vector<ExtBSTR> parts;
    int32_t start = 0;
    const int32_t length = description.Length();
    while (parts.size() < 2) {
        const int32_t at = description.FindFrom(start, separator);
        if (at < 0) {
            break;
        }
        parts.push_back(description.Mid(start, at - start));
        start = at + separator.Length();
    }
    if (parts.empty()) {
        return; // no separator: the text stays as it is
    }
    parts.push_back(description.Mid(start, length - start));
    if (parts[1].Length() > 0) {
        Buffer = parts[1].ToLong();
    }
    if (parts.size() > 2 && parts[2].Length() > 0) {
        Comment = parts[2];
    }
    if (parts[0].Length() > 0) {
        Description = parts[0];
    }
}

tStation& tStation::operator=(const VARIANT& station) {
    return Located("tStation::op=", [&]() -> tStation& {
        if (!IsVariantArray(station)) {
            throw RtgException(E_INVALIDARG, ExtBSTR("Bad bounds."));
        }
        VARIANT& held = const_cast<VARIANT&>(station); // the accessor only reads
        const VariantArray array(held);
        if (array.Columns() < 0 || array.ColumnLowerBound() > kKeyColumn ||
            array.ColumnLowerBound() + array.Columns() - 1 < kValueColumn) {
            throw RtgException(E_INVALIDARG, ExtBSTR("Bad bounds."));
        }
        int32_t x = 0;
        int32_t y = 0;
        bool xSeen = false;
        bool ySeen = false;
        int32_t linkType = 0;
        int32_t low = 0;
        int32_t high = 0;
        bool inMultiPoints = false;
        const int32_t first = array.RowLowerBound();
        const int32_t last = first + array.Rows(); // one virtual row past the end
        for (int32_t row = first; row <= last; ++row) {
            int32_t key = esMultiPoint;
            if (row < last && !ReadLong(array, row, kKeyColumn, key)) {
                continue;
            }
            int32_t value = 0;
            const auto number = [&] {
                return row < last && ReadLong(array, row, kValueColumn, value);
            };
            switch (key) {
            case esNodeId:
                if (!inMultiPoints && number()) {
                    NodeID = value;
                }
                break;
            case esBuffer:
                if (!inMultiPoints && number()) {
                    Buffer = value;
                }
                break;
            case esViaRadius:
                if (!inMultiPoints && number()) {
                    ViaRadius = value;
                }
                break;
            case esDescription:
                if (!inMultiPoints && ReadText(array, row, kValueColumn, Description)) {
                    const ExtBSTR whole = Description;
                    SplitDescription(whole);
                }
                break;
            case esComment:
                if (!inMultiPoints) {
                    ReadText(array, row, kValueColumn, Comment);
                }
                break;
            case esSegmentIdLO:
                if (!inMultiPoints && number()) {
                    low = value;
                }
                break;
            case esSegmentIdHI:
                if (!inMultiPoints && number()) {
                    high = value;
                }
                break;
            case esXCoord:
                if (number()) {
                    x = value;
                    xSeen = true;
                }
                break;
            case esYCoord:
                if (number()) {
                    y = value;
                    ySeen = true;
                }
                break;
            case esLinkType:
                if (number()) {
                    linkType = value;
                }
                break;
            case esAllowDeviantFerryCoordinates:
                if (!inMultiPoints && number()) {
                    AllowDeviantFerryCoordinates = value != 0;
                }
                break;
            case esMultiPoint:
                if (xSeen != ySeen || (inMultiPoints && !xSeen)) {
                    throw RtgException(E_INVALIDARG, ExtBSTR("Coordinate not complete."));
                }
                if (!inMultiPoints) {
                    XCoord = x;
                    YCoord = y;
                    LinkType = static_cast<int16_t>(linkType);
                } else {
                    MultiPoints.push_back({x, y, static_cast<int16_t>(linkType)});
                }
                x = 0;
                y = 0;
                linkType = 0;
                xSeen = false;
                ySeen = false;
                inMultiPoints = true;
                break;
            default:
                break; // keys outside the known ones are ignored
            }
        }
        // A segment id is taken only with its high half marked by the top bit.
        SegmentID = (low != 0 || high != 0) && high < 0
                        ? (static_cast<uint64_t>(static_cast<uint32_t>(high)) << 32) |
                              static_cast<uint32_t>(low)
                        : 0;
        if (ViaRadius < 0) {
            ViaRadius = 0;
        }
        if (XCoord == 0 && YCoord == 0 && !MultiPoints.empty()) {
            int64_t sumX = 0;
            int64_t sumY = 0;
            for (const StationMultiPoint& point : MultiPoints) {
                sumX += point.x;
                sumY += point.y;
            }
            const auto count = static_cast<int64_t>(MultiPoints.size());
            XCoord = static_cast<int32_t>(sumX / count);
            YCoord = static_cast<int32_t>(sumY / count);
        }
        return *this;
    });
}

void tStation::MakeVariant(VARIANT& out) const {
    Located("MakeVariant", [&] {
        const auto rows = kStationRows + kMultiPointRows * static_cast<int32_t>(MultiPoints.size());
        VariantArray array(out, rows, 1, 2, 1);
        if (!array.HasData()) {
            throw RtgException(E_OUTOFMEMORY, ExtBSTR("No memory for StationVariant"));
        }
        int32_t row = 1;
        const auto put = [&](int32_t key, const VARIANT& value) {
            array.SetAt(I4(key), row, kKeyColumn);
            array.SetAt(value, row, kValueColumn);
            ++row;
        };
        const auto text = [](const ExtBSTR& value) {
            VARIANT v{};
            v.vt = VT_BSTR;
            v.bstrVal = value.Get(); // SetAt copies it
            return v;
        };
        put(esDescription, text(Description));
        put(esXCoord, I4(XCoord));
        put(esYCoord, I4(YCoord));
        put(esNodeId, I4(NodeID));
        put(esSegmentIdLO, I4(static_cast<int32_t>(SegmentID & 0xFFFFFFFFU)));
        put(esSegmentIdHI, I4(static_cast<int32_t>(SegmentID >> 32)));
        put(esComment, text(Comment));
        put(esBuffer, I4(Buffer));
        put(esViaRadius, I4(ViaRadius));
        put(esLinkType, I4(LinkType));
        put(esAllowDeviantFerryCoordinates, I4(AllowDeviantFerryCoordinates ? 1 : 0));
        for (const StationMultiPoint& point : MultiPoints) {
            put(esMultiPoint, VARIANT{});
            put(esXCoord, I4(point.x));
            put(esYCoord, I4(point.y));
            put(esLinkType, I4(point.linkType));
        }
    });
}

CStationVector& CStationVector::operator=(const VARIANT& stations) {
    return Located("CStationVector::op=", [&]() -> CStationVector& {
        clear();
        AddListVar(stations);
        return *this;
    });
}

void CStationVector::AddListVar(const VARIANT& stations) {
    Located("CStationVector::AddListVar", [&] {
        if (!IsVariantArray(stations)) {
            return;
        }
        VARIANT& held = const_cast<VARIANT&>(stations); // the accessor only reads
        const VariantArray array(held);
        if (array.Rows() <= 0) {
            return;
        }
        for (int32_t index = array.RowLowerBound(); index < array.RowLowerBound() + array.Rows();
             ++index) {
            tStation station;
            station.Clear();
            const VARIANT* element = array.Element(index);
            station = element != nullptr ? *element : VARIANT{};
            if (index == array.RowLowerBound() && station.SegmentID != 0) {
                throw RtgException(E_INVALIDARG,
                                   ExtBSTR("First station can not be a destination port"));
            }
            push_back(std::move(station));
        }
    });
}

void CStationVector::MakeVariant(VARIANT* out) const {
    Located("Stations::MakeVariant", [&] {
        if (out == nullptr) {
            RtgException error(E_POINTER, ExtBSTR("StationsVariant==NULL"));
            error.AddLocation(ExtBSTR("MakeVariant"));
            throw error;
        }
        VariantArray array(*out, static_cast<int32_t>(size()), 1, -1, 0);
        if (!array.HasData()) {
            throw RtgException(E_OUTOFMEMORY, ExtBSTR("No memory for resultArray"));
        }
        for (size_t i = 0; i < size(); ++i) {
            VARIANT station{};
            (*this)[i].MakeVariant(station);
            VARIANT* element = array.Element(static_cast<int32_t>(i) + 1);
            *element = station; // the element takes the array over
        }
    });
}

void CStationVector::NumberStations() noexcept {
    for (size_t i = 0; i < size(); ++i) {
        (*this)[i].Index = static_cast<int32_t>(i);
    }
}

bool CStationVector::HasBuffer() const noexcept {
    for (const tStation& station : *this) {
        if (station.Buffer > 0) {
            return true;
        }
    }
    return false;
}

void AlternativeResult::Reset() {
    *this = AlternativeResult();
}

void RouteResultBlock::SetState(std::shared_ptr<AlternativeRouteState> state) noexcept {
    if (state != m_state) {
        m_state = std::move(state);
    }
}

} // namespace rtg
