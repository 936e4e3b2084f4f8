#include "routing/base/Station.h"

#include "common/variant/VariantArray.h"
#include "platform/com/OwnedVariant.h"
#include "platform/com/SafeArray.h"
#include "platform/com/VariantValues.h"
#include "routing/base/RtgException.h"
#include "routing/base/RtgStream.h"

#include <limits>
#include <string_view>

namespace {

using com::I4;

using rtg::RtgException;
using rtg::RtgStream;

// Stream versions from which station fields exist.
constexpr int32_t kSegmentIdVersion = 508; // older files store a segment id that is not valid
constexpr int32_t kViaRadiusVersion = 509;
constexpr int32_t kMultiPointVersion = 510;
constexpr int32_t kLinkTypeVersion = 514;
constexpr int32_t kFerryVersion = 520;

// The smallest stored station and multi-point, for checking counts against the bytes left.
constexpr size_t kMinStoredStation = 4 + 4 + 4 + 4 + 8 + 4 + 4;
constexpr size_t kMinStoredMultiPoint = 4 + 4;

constexpr int32_t kKeyColumn = 1;
constexpr int32_t kValueColumn = 2;
constexpr int32_t kFixedRows = 11;
constexpr int32_t kRowsPerMultiPoint = 4;

constexpr std::u16string_view kSeparator = u"@@";

bool IsVariantArray(const VARIANT& v) noexcept {
    return v.vt == (VT_ARRAY | VT_VARIANT) && v.parray != nullptr;
}

// An element as a number: the integer types GetLong reads, VT_UI4, VT_BOOL (1 or 0), and texts
// by their leading number. False when the element holds none of them.
bool ReadNumber(const VariantArray& array, int32_t row, int32_t column, int32_t& out) {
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

// An element as a text: a text, or a number written out.
bool ReadText(const VariantArray& array, int32_t row, int32_t column, ExtBSTR& out) {
    if (array.GetAt(row, column).vt == VT_BSTR) {
        return SUCCEEDED(array.GetString(out, row, column));
    }
    int32_t number = 0;
    if (ReadNumber(array, row, column, number)) {
        out = ExtBSTR(number);
        return true;
    }
    return false;
}

void SetRow(VariantArray& array, int32_t row, int32_t key, const VARIANT& value) {
    array.SetAt(I4(key), row, kKeyColumn);
    array.SetAt(value, row, kValueColumn);
}

void SetRow(VariantArray& array, int32_t row, int32_t key, int32_t value) {
    SetRow(array, row, key, I4(value));
}

void SetRow(VariantArray& array, int32_t row, int32_t key, const ExtBSTR& text) {
    OwnedVariant v;
    v.Get().vt = VT_BSTR;
    v.Get().bstrVal = SysAllocStringLen(text.Get(), static_cast<UINT>(text.Length()));
    if (v.Get().bstrVal == nullptr) {
        throw std::bad_alloc();
    }
    SetRow(array, row, key, v.Get());
}

// The parts of a text cut at the separator; a part after the last separator runs to the end.
std::vector<std::u16string_view> SplitAtSeparator(std::u16string_view text) {
    std::vector<std::u16string_view> parts;
    size_t start = 0;
    for (;;) {
        const size_t at = text.find(kSeparator, start);
        if (at == std::u16string_view::npos) {
            parts.push_back(text.substr(start));
            return parts;
        }
        parts.push_back(text.substr(start, at - start));
        start = at + kSeparator.size();
    }
}

ExtBSTR ToText(std::u16string_view part) {
    ExtBSTR text(u"");
    if (!part.empty() && FAILED(text.AppendChars(part.data(), static_cast<int32_t>(part.size())))) {
        throw std::bad_alloc();
    }
    return text;
}

// What a station form is read into before it reaches the record.
struct PendingValues {
    int32_t x = 0;
    int32_t y = 0;
    bool xSeen = false;
    bool ySeen = false;
    int32_t linkType = eltStandard;
    uint32_t segmentLow = 0;
    uint32_t segmentHigh = 0;
    bool inMultiPoints = false;
};

[[noreturn]] void ThrowIncomplete() {
    throw RtgException(E_INVALIDARG, ExtBSTR(u"Coordinate not complete."));
}

// An esMultiPoint row (or the end of the rows): closes the coordinate group before it.
void CloseGroup(tStation& station, PendingValues& pending) {
    if (pending.xSeen != pending.ySeen) {
        ThrowIncomplete();
    }
    if (!pending.inMultiPoints) {
        station.XCoord = pending.x;
        station.YCoord = pending.y;
        station.LinkType = static_cast<int16_t>(pending.linkType);
    } else {
        if (!pending.xSeen) {
            ThrowIncomplete();
        }
        station.MultiPoints.push_back(
            {pending.x, pending.y, static_cast<int16_t>(pending.linkType)});
    }
    pending.x = 0;
    pending.y = 0;
    pending.linkType = eltStandard;
    pending.xSeen = false;
    pending.ySeen = false;
    pending.inMultiPoints = true;
}

void ReadRow(tStation& station, PendingValues& pending, const VariantArray& array, int32_t row,
             int32_t key) {
    int32_t number = 0;
    const auto readNumber = [&]() { return ReadNumber(array, row, kValueColumn, number); };
    const bool own = !pending.inMultiPoints;
    switch (key) {
    case esNodeId:
        if (own && readNumber()) {
            station.NodeID = number;
        }
        break;
    case esBuffer:
        if (own && readNumber()) {
            station.Buffer = number;
        }
        break;
    case esViaRadius:
        if (own && readNumber()) {
            station.ViaRadius = number;
        }
        break;
    case esDescription:
        if (own && ReadText(array, row, kValueColumn, station.Description)) {
            const ExtBSTR whole(station.Description);
            station.SplitDescription(whole);
        }
        break;
    case esComment:
        if (own) {
            (void)ReadText(array, row, kValueColumn, station.Comment);
        }
        break;
    case esSegmentIdLO:
        if (own && readNumber()) {
            pending.segmentLow = static_cast<uint32_t>(number);
        }
        break;
    case esSegmentIdHI:
        if (own && readNumber()) {
            pending.segmentHigh = static_cast<uint32_t>(number);
        }
        break;
    case esXCoord:
        if (readNumber()) {
            pending.x = number;
        }
        pending.xSeen = true;
        break;
    case esYCoord:
        if (readNumber()) {
            pending.y = number;
        }
        pending.ySeen = true;
        break;
    case esLinkType:
        if (readNumber()) {
            pending.linkType = number;
        }
        break;
    case esAllowDeviantFerryCoordinates:
        if (own && readNumber()) {
            station.AllowDeviantFerryCoordinates = number != 0;
        }
        break;
    case esMultiPoint:
        CloseGroup(station, pending);
        break;
    default:
        break; // keys outside the enumeration are ignored
    }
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
        Owned = other.Owned;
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
    Owned.Object().Reset();
    LinkHint.reset();
}

tStation& tStation::operator=(const VARIANT& stationForm) {
    rtg::RtgRethrowing(u"tStation::op=", [&] {
        const ExtBSTR badBounds(u"Bad bounds.");
        if (!IsVariantArray(stationForm) || SafeArrayGetDim(stationForm.parray) != 2) {
            throw RtgException(E_INVALIDARG, badBounds);
        }
        VARIANT view = stationForm; // borrowed: the array stays the caller's
        const VariantArray array(view);
        const int32_t firstColumn = array.ColumnLowerBound();
        const int32_t lastColumn = firstColumn + array.Columns() - 1;
        if (!array.HasData() || firstColumn > kKeyColumn || lastColumn < kValueColumn) {
            throw RtgException(E_INVALIDARG, badBounds);
        }
        PendingValues pending;
        // Counted in 64 bits: a host may number its rows up to the largest index.
        const int64_t firstRow = array.RowLowerBound();
        const int64_t endRow = firstRow + array.Rows();
        for (int64_t at = firstRow; at < endRow; ++at) {
            const auto row = static_cast<int32_t>(at);
            int32_t key = 0;
            if (array.GetLong(key, row, kKeyColumn) != S_OK) {
                continue; // an empty key or one that is not a number
            }
            ReadRow(*this, pending, array, row, key);
        }
        CloseGroup(*this, pending); // the end of the rows closes the last group

        // A segment id is kept only with its top bit set: the marker of a real segment.
        const bool topBit = (pending.segmentHigh & 0x80000000U) != 0;
        SegmentID =
            topBit ? (static_cast<uint64_t>(pending.segmentHigh) << 32U) | pending.segmentLow : 0;
        if (ViaRadius < 0) {
            ViaRadius = 0;
        }
        if (XCoord == 0 && YCoord == 0 && !MultiPoints.empty()) {
            int64_t sumX = 0;
            int64_t sumY = 0;
            for (const tMultiPoint& point : MultiPoints) {
                sumX += point.X;
                sumY += point.Y;
            }
            const auto count = static_cast<int64_t>(MultiPoints.size());
            XCoord = static_cast<int32_t>(sumX / count);
            YCoord = static_cast<int32_t>(sumY / count);
        }
    });
    return *this;
}

void tStation::MakeVariant(VARIANT& out) const {
    rtg::RtgRethrowing(u"MakeVariant", [&] {
        const auto rows =
            kFixedRows + kRowsPerMultiPoint * static_cast<int32_t>(MultiPoints.size());
        VariantArray array(out, rows, 1, 2, 1);
        if (!array.HasData()) {
            throw RtgException(E_OUTOFMEMORY, ExtBSTR(u"No memory for StationVariant"));
        }
        SetRow(array, 1, esDescription, Description);
        SetRow(array, 2, esXCoord, XCoord);
        SetRow(array, 3, esYCoord, YCoord);
        SetRow(array, 4, esNodeId, NodeID);
        SetRow(array, 5, esSegmentIdLO, static_cast<int32_t>(SegmentID & 0xFFFFFFFFU));
        SetRow(array, 6, esSegmentIdHI, static_cast<int32_t>(SegmentID >> 32U));
        SetRow(array, 7, esComment, Comment);
        SetRow(array, 8, esBuffer, Buffer);
        SetRow(array, 9, esViaRadius, ViaRadius);
        SetRow(array, 10, esLinkType, LinkType);
        SetRow(array, 11, esAllowDeviantFerryCoordinates, AllowDeviantFerryCoordinates ? 1 : 0);
        int32_t row = kFixedRows + 1;
        VARIANT empty;
        VariantInit(&empty);
        for (const tMultiPoint& point : MultiPoints) {
            SetRow(array, row, esMultiPoint, empty);
            SetRow(array, row + 1, esXCoord, point.X);
            SetRow(array, row + 2, esYCoord, point.Y);
            SetRow(array, row + 3, esLinkType, point.LinkType);
            row += kRowsPerMultiPoint;
        }
    });
}

void tStation::SplitDescription(const ExtBSTR& description) {
    const std::u16string_view text(description.Get() != nullptr ? description.Get() : u"",
                                   static_cast<size_t>(description.Length()));
    const std::vector<std::u16string_view> parts = SplitAtSeparator(text);
    if (parts.size() == 1) {
        return; // no separator: the station stays as it is
    }
    if (!parts[1].empty()) {
        Buffer = ToText(parts[1]).ToLong();
    }
    if (parts.size() > 2 && !parts[2].empty()) {
        // The comment runs to the next separator, or to the end without one.
        Comment = ToText(parts[2]);
    }
    if (!parts[0].empty()) {
        Description = ToText(parts[0]);
    }
}

void tStation::Write(RtgStream& stream) const {
    // The stored count has 16 bits: more points would be written under a count that reads back
    // as a broken file, so the station is refused before any of its bytes.
    if (MultiPoints.size() > static_cast<size_t>(std::numeric_limits<int16_t>::max())) {
        throw RtgException(ExtBSTR(u"tStation::Write"), rtg::rtgcode::WrongValue,
                           ExtBSTR(u"Too many multi-points"));
    }
    stream.AddString(Description, RtgStream::kAlways);
    stream.AddLong(XCoord, RtgStream::kAlways);
    stream.AddLong(YCoord, RtgStream::kAlways);
    stream.AddLong(NodeID, RtgStream::kAlways);
    stream.AddLongLong(static_cast<int64_t>(SegmentID), RtgStream::kAlways);
    stream.AddString(Comment, RtgStream::kAlways);
    stream.AddLong(Buffer, RtgStream::kAlways);
    stream.AddLong(ViaRadius, RtgStream::kAlways);
    stream.AddShort(LinkType, RtgStream::kAlways);
    stream.AddLong(AllowDeviantFerryCoordinates ? 1 : 0, RtgStream::kAlways);
    stream.AddShort(static_cast<int16_t>(MultiPoints.size()), RtgStream::kAlways);
    for (const tMultiPoint& point : MultiPoints) {
        stream.AddLong(point.X, RtgStream::kAlways);
        stream.AddLong(point.Y, RtgStream::kAlways);
        stream.AddShort(point.LinkType, RtgStream::kAlways);
    }
}

void tStation::Read(RtgStream& stream) {
    Clear();
    stream.ReadString(Description, RtgStream::kAlways);
    stream.ReadLong(XCoord, RtgStream::kAlways);
    stream.ReadLong(YCoord, RtgStream::kAlways);
    stream.ReadLong(NodeID, RtgStream::kAlways);
    int64_t segment = 0;
    stream.ReadLongLong(segment, RtgStream::kAlways);
    SegmentID = stream.Version() >= kSegmentIdVersion ? static_cast<uint64_t>(segment) : 0;
    stream.ReadString(Comment, RtgStream::kAlways);
    stream.ReadLong(Buffer, RtgStream::kAlways);
    stream.ReadLong(ViaRadius, kViaRadiusVersion);
    stream.ReadShort(LinkType, kLinkTypeVersion);
    int32_t ferry = 0;
    stream.ReadLong(ferry, kFerryVersion);
    AllowDeviantFerryCoordinates = ferry != 0;
    int16_t count = 0;
    stream.ReadShort(count, kMultiPointVersion);
    if (count < 0 || static_cast<size_t>(count) * kMinStoredMultiPoint > stream.Remaining()) {
        throw RtgException(ExtBSTR(u"tStation::Read"), rtg::rtgcode::WrongValue,
                           ExtBSTR(u"Invalid multi-point count"));
    }
    MultiPoints.reserve(static_cast<size_t>(count));
    for (int16_t i = 0; i < count; ++i) {
        tMultiPoint point;
        stream.ReadLong(point.X, RtgStream::kAlways);
        stream.ReadLong(point.Y, RtgStream::kAlways);
        stream.ReadShort(point.LinkType, kLinkTypeVersion);
        MultiPoints.push_back(point);
    }
}

void CStationVector::AddListVar(const VARIANT& list) {
    rtg::RtgRethrowing(u"CStationVector::AddListVar", [&] {
        if (!IsVariantArray(list)) {
            return;
        }
        if (SafeArrayGetDim(list.parray) != 1) {
            throw RtgException(E_INVALIDARG, ExtBSTR(u"Wrong variant layout"));
        }
        VARIANT view = list; // borrowed: the array stays the caller's
        const VariantArray array(view);
        const int32_t first = array.RowLowerBound();
        const int64_t end = static_cast<int64_t>(first) + array.Rows(); // up to the largest index
        for (int64_t at = first; at < end; ++at) {
            const auto index = static_cast<int32_t>(at);
            tStation station;
            station.Clear();
            const VARIANT* element = array.Element(index);
            station = element != nullptr ? *element : VARIANT{};
            if (index == first && station.SegmentID != 0) {
                throw RtgException(E_INVALIDARG,
                                   ExtBSTR(u"First station can not be a destination port"));
            }
            push_back(station);
        }
    });
}

CStationVector& CStationVector::operator=(const VARIANT& list) {
    rtg::RtgRethrowing(u"CStationVector::op=", [&] {
        clear();
        AddListVar(list);
    });
    return *this;
}

void CStationVector::MakeVariant(VARIANT* out) const {
    rtg::RtgRethrowing(u"Stations::MakeVariant", [&] {
        if (out == nullptr) {
            RtgException error(E_POINTER, ExtBSTR(u"StationsVariant==NULL"));
            error.AddLocation(ExtBSTR(u"MakeVariant"));
            throw error;
        }
        VariantArray array(*out, static_cast<int32_t>(size()), 1, -1, 0);
        if (!array.HasData() && !empty()) {
            throw RtgException(E_OUTOFMEMORY, ExtBSTR(u"No memory for resultArray"));
        }
        for (size_t i = 0; i < size(); ++i) {
            VARIANT* element = array.Element(static_cast<int32_t>(i) + 1);
            if (element == nullptr) {
                throw RtgException(E_OUTOFMEMORY, ExtBSTR(u"No memory for resultArray"));
            }
            // The element belongs to the new array; it is emptied as an out value before it is
            // filled.
            VariantClear(element);
            (*this)[i].MakeVariant(*element);
        }
    });
}

void CStationVector::Write(RtgStream& stream) const {
    stream.AddLong(static_cast<int32_t>(size()), RtgStream::kAlways);
    for (const tStation& station : *this) {
        station.Write(stream);
    }
}

void CStationVector::Read(RtgStream& stream) {
    int32_t count = 0;
    stream.ReadLong(count, RtgStream::kAlways);
    if (count < 0 || static_cast<size_t>(count) * kMinStoredStation > stream.Remaining()) {
        throw RtgException(ExtBSTR(u"CStationVector::Read"), rtg::rtgcode::WrongValue,
                           ExtBSTR(u"Invalid station count"));
    }
    reserve(size() + static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        tStation station;
        station.Read(stream);
        push_back(station);
    }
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
