/*
 * Holds one street as a polyline with its name, handle and house numbers, and turns it into packed
 * bytes or query columns. AppendPiece builds the polyline piece by piece, and the bounding
 * rectangle, reference point, length and distance are computed from its points on demand, so
 * nothing needs refreshing after a change. GetSerializedSize, Serialize and Deserialize share one
 * byte layout and must be changed together, and a caller sizes the buffer with the same flag it
 * packs with. GetColumnValue answers by column number, which is the position in the column
 * catalogue.
 */
#include "kernel/layers/builtin/StreetRecord.h"

#include "interfaces/kernel/GeoInterfaces.h"

#include "common/coord/PointArray.h"
#include "interfaces/map/TransformInterfaces.h"
#include "kernel/layers/builtin/RecordBytes.h"
#include "kernel/layers/builtin/RecordColumns.h"
#include "platform/base/Utf.h"
#include "platform/com/ClassRegistry.h"
#include "platform/com/ComPtr.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

namespace builtinlayers {

namespace {

// These numbers index kColumns and are also the case numbers in GetColumnValue. Moving a catalogue
// entry means changing all three places.
constexpr std::array<int32_t, 13> kSegmentColumns = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
constexpr std::array<int32_t, 8> kHouseNumberColumns = {13, 14, 15, 16, 17, 18, 19, 20};
constexpr size_t kHouseTextBytes = 5;

// The column catalogue: the names under which a query selects the columns 0 to 21.
constexpr std::array<layers::GeoFieldDescriptor, 22> kColumns = {{
    {"BoundingRect", geoBSTR, 0, 48, 0, 0, 0},    {"Class", geoInteger, 0, 4, 0, 0, 0},
    {"IDHigh", geoInteger, 0, 4, 0, 0, 0},        {"IDLow", geoInteger, 0, 4, 0, 0, 0},
    {"Size", geoInteger, 0, 4, 0, 0, 0},          {"ReferencePoint", geoBSTR, 0, 24, 0, 0, 0},
    {"Description", geoBSTR, 0, 257, 0, 0, 0},    {"Length", geoInteger, 0, 4, 0, 0, 0},
    {"Flags", geoInteger, 0, 4, 0, 0, 0},         {"Type", geoInteger, 0, 4, 0, 0, 0},
    {"Points", geoVariant, 0, 0, 0, 0, 0},        {"StreetName", geoBSTR, 0, 257, 0, 0, 0},
    {"CountryCode", geoInteger, 0, 4, 0, 0, 0},   {"HouseNumber1", geoInteger, 0, 4, 0, 0, 0},
    {"HouseNumberText1", geoBSTR, 0, 5, 0, 0, 0}, {"HouseNumber2", geoInteger, 0, 4, 0, 0, 0},
    {"HouseNumberText2", geoBSTR, 0, 5, 0, 0, 0}, {"HouseNumber3", geoInteger, 0, 4, 0, 0, 0},
    {"HouseNumberText3", geoBSTR, 0, 5, 0, 0, 0}, {"HouseNumber4", geoInteger, 0, 4, 0, 0, 0},
    {"HouseNumberText4", geoBSTR, 0, 5, 0, 0, 0}, {"MBR", geoVariant, 0, 0, 0, 0, 0},
}};
constexpr int32_t kMercatorOffset = 20015087;

std::u16string NameText(const std::string& utf8) {
    return platform::base::Utf8ToUtf16(utf8);
}

// The length search stops at the array's size, so a text that fills all five bytes without a NUL
// is not read past its end.
std::string_view HouseText(const StreetRecord::HouseNumber& number) {
    return {number.text.data(), ::strnlen(number.text.data(), number.text.size())};
}

} // namespace

// Adding 0.5 before truncating rounds a product of zero or more to the nearest integer: value 3
// with scale 3.5 gives 10.5, then 11, and the offset makes it -20015076.
int32_t GridToMapUnits(int32_t value, double scale) noexcept {
    return static_cast<int32_t>(std::trunc(value * scale + 0.5)) - kMercatorOffset;
}

// Keeps at most 256 bytes, which leaves one of the 257 for the NUL in the packed form. The limit
// counts UTF-8 bytes, not characters.
void StreetRecord::SetName(std::string_view utf8) {
    m_name.assign(utf8.substr(0, kNameBytes - 1));
}

// index must be 0 to 3. Clearing first and copying at most four bytes keeps the last byte a NUL
// and leaves nothing of a longer earlier text: "12345" is stored as "1234".
void StreetRecord::SetHouseNumberText(size_t index, std::string_view text) noexcept {
    auto& target = m_houseNumbers.at(index).text;
    target.fill(0);
    std::memcpy(target.data(), text.data(), std::min(text.size(), target.size() - 1));
}

// A number counts as present when it has a value or a text, so value 0 with text "A" is enough.
// One such entry makes the packed form carry all four.
bool StreetRecord::HasHouseNumbers() const noexcept {
    return std::any_of(m_houseNumbers.begin(), m_houseNumbers.end(),
                       [](const HouseNumber& n) { return n.value != 0 || n.text[0] != 0; });
}

void StreetRecord::GetMBR(GeoRect& out) const {
    out = CPointArray(m_points.data(), static_cast<int32_t>(m_points.size())).GetBoundingRect();
}

void StreetRecord::GetReferencePoint(POINT& out) const {
    const size_t n = m_points.size();
    if (n == 0) {
        return;
    }
    if (n % 2 == 1) {
        out = m_points[n / 2];
        return;
    }
    const POINT& a = m_points[n / 2 - 1];
    const POINT& b = m_points[n / 2];
    // The sum is taken in 64 bits because two large 32-bit coordinates could overflow. Division
    // truncates towards zero: 3 and 6 give 4, -3 and -6 give -4.
    out = POINT{static_cast<int32_t>((int64_t{a.x} + b.x) / 2),
                static_cast<int32_t>((int64_t{a.y} + b.y) / 2)};
}

void StreetRecord::GetDescription(ExtBSTR& out) const {
    out = NameText(m_name).c_str();
}

int32_t StreetRecord::DistanceTo(const POINT& point) const {
    return CPointArray(m_points.data(), static_cast<int32_t>(m_points.size()))
        .DistanceToPoint(point, false);
}

std::optional<int32_t> StreetRecord::Length() const {
    ComPtr<ITransform2> transform;
    // The way of measuring is chosen once, before the loop, so one sum does not mix the
    // transform's distances with map units.
    const bool viaTransform =
        SUCCEEDED(CoCreateInstance(CLSID_Transform, nullptr, CLSCTX_INPROC_SERVER, IID_ITransform2,
                                   reinterpret_cast<void**>(&transform))) &&
        transform;
    double sum = 0;
    for (size_t i = 1; i < m_points.size(); ++i) {
        if (viaTransform) {
            // A transform that cannot measure (its coordinate library lacks the distance) gives
            // no length: map units added up instead would be a wrong one away from the equator.
            double metres = 0;
            if (FAILED(transform->Distance(m_points[i - 1], m_points[i], &metres))) {
                return std::nullopt;
            }
            sum += metres;
            continue;
        }
        sum += std::hypot(static_cast<double>(m_points[i].x) - m_points[i - 1].x,
                          static_cast<double>(m_points[i].y) - m_points[i - 1].y);
    }
    // Truncated once, after adding up: two stretches of 1.6 give 3, not 2. With fewer than two
    // points the loop does not run and the length is 0.
    return static_cast<int32_t>(sum);
}

void StreetRecord::AppendPiece(const std::vector<POINT>& piece, size_t pieceIndex) {
    const auto same = [](const POINT& a, const POINT& b) { return a.x == b.x && a.y == b.y; };
    // An empty polyline is replaced whatever the index, so front() and back() below have a point
    // to read even when the first piece was empty.
    if (pieceIndex == 0 || m_points.empty()) {
        m_points = piece;
        return;
    }
    if (piece.empty()) {
        return;
    }
    // Until the second piece arrives the direction of the first is open. With A-B stored and C-A
    // arriving, the polyline becomes B-A and C is then added, giving B-A-C. From the third piece
    // on the growing end is settled, and reversing would turn the street round.
    if (pieceIndex == 1 &&
        (same(m_points.front(), piece.front()) || same(m_points.front(), piece.back()))) {
        std::reverse(m_points.begin(), m_points.end());
    }
    if (same(piece.front(), m_points.back())) {
        // Starting one point in leaves out the shared joint, which the polyline already holds. The
        // reversed branch below skips the piece's last point for the same reason.
        m_points.insert(m_points.end(), piece.begin() + 1, piece.end());
    } else {
        m_points.insert(m_points.end(), piece.rbegin() + 1, piece.rend());
    }
}

// Must add up to what Serialize writes for the same flag. A record named "A" with two points and
// no house numbers takes 36 bytes in the compact form and 45 in the full one, the extra nine being
// the handle's high half, the road class and the presence byte.
int32_t StreetRecord::GetSerializedSize(int32_t codePageFlag) const {
    const bool compact = codePageFlag != 0;
    size_t size = 4 + 4 + 4 + (m_name.size() + 1) + 4 + 8 * m_points.size() + 2;
    if (!compact) {
        size += 4 + 4 + 1;
        if (HasHouseNumbers()) {
            for (const HouseNumber& number : m_houseNumbers) {
                // Value, text and NUL: four entries with empty texts add 12 bytes.
                size += 2 + HouseText(number).size() + 1;
            }
        }
    }
    return static_cast<int32_t>(size);
}

// The writer is given no buffer size, so the buffer must hold at least GetSerializedSize bytes for
// the same flag. The order of the writes is the format, and Deserialize reads in the same order.
void StreetRecord::Serialize(uint8_t* buffer, int32_t codePageFlag) const {
    const bool compact = codePageFlag != 0;
    RecordWriter out(buffer);
    out.Int(m_handle & 0xFFFFFFFF, 4);
    if (!compact) {
        out.Int(m_handle >> 32, 4);
    }
    out.Int(m_attributeFlags, 4);
    out.Int(m_type, 1);
    // The type occupies 4 bytes of which only the first carries it.
    out.Zeros(3);
    out.Text(m_name, kNameBytes);
    out.Int(static_cast<int64_t>(m_points.size()), 4);
    for (const POINT& p : m_points) {
        out.Int(p.x, 4);
        out.Int(p.y, 4);
    }
    out.Int(m_countryCode, 2);
    if (compact) {
        return;
    }
    out.Int(m_roadClass, 4);
    const bool numbers = HasHouseNumbers();
    out.Int(numbers ? 1 : 0, 1);
    if (numbers) {
        for (const HouseNumber& number : m_houseNumbers) {
            out.Int(number.value, 2);
            out.Text(HouseText(number), kHouseTextBytes);
        }
    }
}

// Everything is read into locals and moved into the members only after the last read has
// succeeded, so a failed call leaves the record as it was.
int32_t StreetRecord::Deserialize(const uint8_t* buffer, int32_t size, int32_t codePageFlag) {
    const bool compact = codePageFlag != 0;
    if (buffer == nullptr) {
        return 0;
    }
    RecordReader in(buffer, size);
    int64_t low = 0;
    int64_t high = 0;
    int64_t flags = 0;
    int64_t type = 0;
    int64_t count = 0;
    int64_t country = 0;
    // Starts from the present value because the compact form has no road class; unpacking that
    // form keeps the one the record had.
    int64_t roadClass = m_roadClass;
    int64_t present = 0;
    std::string name;
    // The chain stops at the first failed read. A point takes 8 bytes, so a count above size / 8
    // cannot be genuine; refusing it here keeps a damaged count from driving the loop: 80 bytes
    // allow at most 10.
    bool ok = in.Int(low, 4, false) && (compact || in.Int(high, 4, true)) &&
              in.Int(flags, 4, true) && in.Int(type, 1, false) && in.Skip(3) &&
              in.Text(name, kNameBytes) && in.Int(count, 4, true) && count >= 0 &&
              count <= size / 8;
    std::vector<POINT> points;
    for (int64_t i = 0; ok && i < count; ++i) {
        int64_t x = 0;
        int64_t y = 0;
        ok = in.Int(x, 4, true) && in.Int(y, 4, true);
        points.push_back(POINT{static_cast<int32_t>(x), static_cast<int32_t>(y)});
    }
    ok = ok && in.Int(country, 2, false);
    std::array<HouseNumber, 4> numbers{};
    if (ok && !compact) {
        ok = in.Int(roadClass, 4, true) && in.Int(present, 1, false);
        for (size_t i = 0; ok && present != 0 && i < numbers.size(); ++i) {
            int64_t value = 0;
            std::string text;
            ok = in.Int(value, 2, true) && in.Text(text, kHouseTextBytes);
            numbers[i].value = static_cast<int16_t>(value);
            std::memcpy(numbers[i].text.data(), text.data(), text.size());
        }
    }
    if (!ok) {
        return 0;
    }
    // The low half was read unsigned, so its top bit does not spread into the high half. In the
    // compact form country 49 and low half 5 give 49 * 2^32 + 5. The full form shifts as unsigned
    // because its high half may be negative.
    m_handle = compact ? (low | static_cast<int64_t>(country) << 32)
                       : static_cast<int64_t>((static_cast<uint64_t>(high) << 32) |
                                              static_cast<uint64_t>(low));
    m_attributeFlags = static_cast<int32_t>(flags);
    m_type = static_cast<int32_t>(type);
    m_name = std::move(name);
    m_points = std::move(points);
    m_countryCode = static_cast<uint16_t>(country);
    m_roadClass = static_cast<int32_t>(roadClass);
    m_houseNumbers = numbers;
    return in.Consumed();
}

// Points the caller at a constant table that lives as long as the program; it is not to be freed.
// GetColumnGroup does the same with its index lists.
bool StreetRecord::GetColumns(int32_t& count, const layers::GeoFieldDescriptor*& columns) const {
    count = static_cast<int32_t>(kColumns.size());
    columns = kColumns.data();
    return true;
}

bool StreetRecord::GetColumnGroup(const char* group, int32_t& count,
                                  const int32_t*& columns) const {
    if (group == nullptr) {
        return false;
    }
    // The comparison is case-sensitive. For an unknown group, count and columns are left
    // untouched.
    const std::string_view name(group);
    if (name == "SEGMENT") {
        count = static_cast<int32_t>(kSegmentColumns.size());
        columns = kSegmentColumns.data();
        return true;
    }
    if (name == "HOUSENUMBERS") {
        count = static_cast<int32_t>(kHouseNumberColumns.size());
        columns = kHouseNumberColumns.data();
        return true;
    }
    return false;
}

// out must be an initialised VARIANT, since it is cleared before anything is written and clearing
// frees what its type tag says it holds.
bool StreetRecord::GetColumnValue(int32_t column, VARIANT& out) const {
    // The caller's cell is emptied and filled: the value written is the caller's.
    VariantClear(&out);
    // Values and texts alternate, two columns to a number: column 17 gives index (17 - 13) / 2 = 2
    // and an even offset, so the value of the third number; column 20 gives index 3 and an odd
    // offset, its text.
    if (column >= 13 && column <= 20) {
        const HouseNumber& number = m_houseNumbers[static_cast<size_t>((column - 13) / 2)];
        return (column - 13) % 2 == 0
                   ? SetColumnInt(out, number.value)
                   : SetColumnText(out, platform::base::Utf8ToUtf16(HouseText(number)));
    }
    switch (column) {
    case 0:
    case kGeometryColumn: {
        GeoRect r;
        GetMBR(r);
        return SetColumnText(out, NumberList({r.left, r.top, r.right, r.bottom}));
    }
    case 1:
        return SetColumnInt(out, m_roadClass);
    case 2:
        return SetColumnInt(out, static_cast<int32_t>(m_handle >> 32));
    case 3:
        return SetColumnInt(out, static_cast<int32_t>(m_handle & 0xFFFFFFFF));
    case 4:
        return SetColumnInt(out, GetSerializedSize(0));
    case 5: {
        // Set to zero first because GetReferencePoint writes nothing for a record without points;
        // the column then reads as the point 0, 0.
        POINT p{0, 0};
        GetReferencePoint(p);
        return SetColumnText(out, NumberList({p.x, p.y}));
    }
    case 6:
    case 11:
        return SetColumnText(out, NameText(m_name));
    case 7:
        if (const std::optional<int32_t> length = Length()) {
            return SetColumnInt(out, *length);
        }
        VariantClear(&out);
        return false;
    case 8:
        return SetColumnInt(out, m_attributeFlags);
    case 9:
        return SetColumnInt(out, m_type);
    case 10: {
        std::vector<int32_t> values;
        values.reserve(m_points.size() * 2);
        for (const POINT& p : m_points) {
            values.push_back(p.x);
            values.push_back(p.y);
        }
        return SetColumnInts(out, values);
    }
    case 12:
        return SetColumnInt(out, m_countryCode);
    default:
        return false;
    }
}

} // namespace builtinlayers
