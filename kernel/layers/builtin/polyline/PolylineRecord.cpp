/*
 * Holds one area object and converts it between its fields, a packed byte form and table columns.
 * SetName and SetOutline keep the name limit, the bounds and the reference point consistent, while
 * the public fields can also be written directly. GetSerializedSize, Serialize and Deserialize
 * describe the same layout and must be changed together, as must the column table and
 * GetColumnValue.
 */
#include "kernel/layers/builtin/polyline/PolylineRecord.h"

#include "interfaces/kernel/GeoInterfaces.h"
#include "kernel/layers/builtin/RecordBytes.h"
#include "kernel/layers/builtin/RecordColumns.h"
#include "platform/base/Utf.h"

#include <array>

namespace builtinlayers {

namespace {

struct TypeRow {
    int32_t group;
    int32_t objectClass;
    int32_t subclass;
    uint8_t type;
};

// The area types of the map objects' classes; rows of group 2 are never matched.
constexpr std::array<TypeRow, 19> kTypeTable = {{
    {0, 20, 0, 70}, {0, 21, 0, 70}, {2, 2, 1, 2},   {3, 4, 1, 30},  {3, 5, 1, 66},
    {3, 6, 1, 20},  {3, 10, 1, 50}, {3, 11, 1, 30}, {3, 12, 1, 45}, {3, 13, 1, 45},
    {3, 14, 1, 45}, {3, 15, 1, 52}, {3, 3, 1, 35},  {3, 9, 1, 35},  {4, 9, 0, 80},
    {5, 8, 1, 60},  {8, 7, 0, 60},  {8, 7, 1, 60},  {9, 1, 1, 19},
}};

// The position in this table is the column index that GetColumnValue switches on, so a new or
// moved row needs the matching case there.
constexpr std::array<layers::GeoFieldDescriptor, 8> kColumns = {{
    {"MBR", geoBSTR, 0, 48, 0, 0, 0},
    {"Category", geoInteger, 0, 4, 0, 0, 0},
    {"IDHigh", geoInteger, 0, 4, 0, 0, 0},
    {"IDLow", geoUnsignedInt, 0, 4, 0, 0, 0},
    {"Size", geoInteger, 0, 4, 0, 0, 0},
    {"Referencepoint", geoBSTR, 0, 24, 0, 0, 0},
    {"Description", geoBSTR, 0, 256, 0, 0, 0},
    {"Type", geoInteger, 0, 4, 0, 0, 0},
}};

// Fixed bytes of the packed form besides the name, the parts and the points.
constexpr int32_t kFixedBytes = 35;

} // namespace

// The class alone is not enough: class 9 gives 35 with subclass 1 but 80 with subclass 0. Class 2
// with subclass 1 gives 0, because its only row belongs to group 2.
uint8_t PolylineTypeOf(int32_t objectClass, int32_t subclass) noexcept {
    for (const TypeRow& row : kTypeTable) {
        if (row.group != 2 && row.objectClass == objectClass && row.subclass == subclass) {
            return row.type;
        }
    }
    return 0;
}

std::string CutUtf8(std::string_view text, size_t maxBytes) {
    if (text.size() <= maxBytes) {
        return std::string(text);
    }
    // The text is longer than maxBytes here, so text[end] is a valid byte, the first one cut off.
    // For "aé" (3 bytes) and a limit of 2 it is the second byte of "é"; end steps back to 1 and
    // "a" remains.
    size_t end = maxBytes;
    // Back over continuation bytes to the start of the character that would be split.
    while (end > 0 && (static_cast<uint8_t>(text[end]) & 0xC0) == 0x80) {
        --end;
    }
    return std::string(text.substr(0, end));
}

// The text also ends at its first NUL, since the packed form uses a NUL to mark the end of the
// name.
void PolylineRecord::SetName(std::string_view utf8) {
    m_name = CutUtf8(utf8.substr(0, utf8.find('\0')), kNameBytes - 1);
}

void PolylineRecord::SetOutline(std::vector<POINT> points) {
    m_points = std::move(points);
    // The size is read from m_points because points has been moved from. An empty outline still
    // gets one part, of size 0.
    m_parts = {static_cast<int32_t>(m_points.size())};
    // Without this the bounds would keep covering the previous outline.
    m_bounds.SetEmpty();
    for (const POINT& p : m_points) {
        m_bounds.ExtendByPoint(p.x, p.y);
    }
    m_reference = m_points.empty() ? POINT{0, 0} : m_points.front();
}

void PolylineRecord::GetDescription(ExtBSTR& out) const {
    out = ExtBSTR(platform::base::Utf8ToUtf16(m_name).c_str());
}

// The 35 fixed bytes are 16 for the rectangle, 8 for the reference point, 1 each for the NUL,
// category and type, and 4 for each of the two counts. A name of 4 bytes with one part and 3
// points takes 4 + 35 + 4 + 24 = 67 bytes.
int32_t PolylineRecord::GetSerializedSize(int32_t /*codePageFlag*/) const {
    return static_cast<int32_t>(m_name.size()) + kFixedBytes +
           4 * static_cast<int32_t>(m_parts.size()) + 8 * static_cast<int32_t>(m_points.size());
}

// No size is passed in, so the caller must provide at least GetSerializedSize bytes.
void PolylineRecord::Serialize(uint8_t* buffer, int32_t /*codePageFlag*/) const {
    RecordWriter out(buffer);
    out.Int(m_bounds.left, 4);
    out.Int(m_bounds.top, 4);
    out.Int(m_bounds.right, 4);
    out.Int(m_bounds.bottom, 4);
    out.Int(m_reference.x, 4);
    out.Int(m_reference.y, 4);
    // The extra byte is the NUL, which is counted among the fixed bytes.
    out.Text(m_name, m_name.size() + 1);
    out.Int(m_category, 1);
    out.Int(m_type, 1);
    out.Int(static_cast<int64_t>(m_parts.size()), 4);
    for (const int32_t part : m_parts) {
        out.Int(part, 4);
    }
    out.Int(static_cast<int64_t>(m_points.size()), 4);
    for (const POINT& p : m_points) {
        out.Int(p.x, 4);
        out.Int(p.y, 4);
    }
}

// Everything is read into locals first and the members are assigned only after the last read has
// succeeded; this is what leaves the record unchanged on failure.
int32_t PolylineRecord::Deserialize(const uint8_t* buffer, int32_t size, int32_t /*codePageFlag*/) {
    RecordReader in(buffer, size);
    int64_t v[6] = {};
    // The first four values are the bounds, the last two the reference point.
    for (int64_t& value : v) {
        if (!in.Int(value, 4, true)) {
            return 0;
        }
    }
    std::string name;
    int64_t category = 0;
    int64_t type = 0;
    int64_t partCount = 0;
    // The count is checked against the buffer before memory is reserved for it: a form of 100
    // bytes can claim at most 25 parts, and below at most 12 points. The reads that follow still
    // check the end themselves.
    if (!in.Text(name, kNameBytes) || !in.Int(category, 1, false) || !in.Int(type, 1, false) ||
        !in.Int(partCount, 4, true) || partCount < 0 || partCount > size / 4) {
        return 0;
    }
    std::vector<int32_t> parts(static_cast<size_t>(partCount));
    for (int32_t& part : parts) {
        int64_t value = 0;
        if (!in.Int(value, 4, true)) {
            return 0;
        }
        part = static_cast<int32_t>(value);
    }
    int64_t pointCount = 0;
    if (!in.Int(pointCount, 4, true) || pointCount < 0 || pointCount > size / 8) {
        return 0;
    }
    std::vector<POINT> points(static_cast<size_t>(pointCount));
    for (POINT& p : points) {
        int64_t x = 0;
        int64_t y = 0;
        if (!in.Int(x, 4, true) || !in.Int(y, 4, true)) {
            return 0;
        }
        p = POINT{static_cast<int32_t>(x), static_cast<int32_t>(y)};
    }
    m_bounds = GeoRect{static_cast<int32_t>(v[0]), static_cast<int32_t>(v[1]),
                       static_cast<int32_t>(v[2]), static_cast<int32_t>(v[3])};
    m_reference = POINT{static_cast<int32_t>(v[4]), static_cast<int32_t>(v[5])};
    m_name = std::move(name);
    m_category = static_cast<uint8_t>(category);
    m_type = static_cast<uint8_t>(type);
    m_parts = std::move(parts);
    m_points = std::move(points);
    // The answer is the number of bytes used, which may be less than size when more data follows.
    return in.Consumed();
}

// The table is static, so the pointer stays valid and the caller must not free it.
bool PolylineRecord::GetColumns(int32_t& count, const layers::GeoFieldDescriptor*& columns) const {
    count = static_cast<int32_t>(kColumns.size());
    columns = kColumns.data();
    return true;
}

bool PolylineRecord::GetColumnValue(int32_t column, VARIANT& out) const {
    // The caller's cell is emptied and filled: the value written is the caller's.
    VariantClear(&out);
    switch (column) {
    case 0:
        return SetColumnText(
            out, NumberList({m_bounds.left, m_bounds.top, m_bounds.right, m_bounds.bottom}));
    case 1:
        return SetColumnInt(out, m_category);
    case 2:
        // Columns 2 and 3 are the upper and lower halves of the 64-bit identifier -1; the lower
        // one is unsigned and so reads 4294967295.
        return SetColumnInt(out, -1);
    case 3:
        out.vt = VT_UI4;
        out.ulVal = 0xFFFFFFFFU;
        return true;
    case 4:
        // Any flag would do here, as the packed size does not depend on it.
        return SetColumnInt(out, GetSerializedSize(0));
    case 5:
        return SetColumnText(out, NumberList({m_reference.x, m_reference.y}));
    case 6:
        return SetColumnText(out, platform::base::Utf8ToUtf16(m_name));
    case 7:
        return SetColumnInt(out, m_type);
    default:
        return false;
    }
}

} // namespace builtinlayers
