#pragma once
// The result record of a polyline (area) layer: one area object of a sub-layer such as water,
// woodland or borders, with its name, category, type, outline and bounding rectangle. Area
// objects carry no object handle: the identifier is always -1 (IDHigh -1, IDLow 4294967295).
//
// Columns 0 to 7 (any other index clears the VARIANT and answers false): 0 "MBR" the bounding
// rectangle "l,t,r,b", 1 "Category", 2 "IDHigh", 3 "IDLow" (VT_UI4), 4 "Size" the packed size,
// 5 "Referencepoint" "x,y", 6 "Description" the name, 7 "Type".
//
// Packed form (little-endian, the same for every flag): the bounding rectangle (4 x int32), the
// reference point (2 x int32), the name's bytes and a NUL, category (1), type (1), the part
// count p and p part sizes (int32 each), the point count q and q points (x, y as int32); n + 35
// + 4p + 8q bytes for a name of n bytes. Deserialize reads untrusted bytes: it never reads past
// the size given, refuses negative counts and a name without its NUL within 40 bytes, and
// answers 0 for a cut-short form (the record is then unchanged).
//
// The name holds at most 39 bytes of UTF-8; SetName cuts a longer text at a character boundary.
//
// A plain value; one thread at a time.

#include "kernel/layers/GeoRecordBase.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace builtinlayers {

// The area type of a map object's class and subclass (0 when the type table has none).
uint8_t PolylineTypeOf(int32_t objectClass, int32_t subclass) noexcept;

// text cut to at most maxBytes bytes without splitting a UTF-8 character.
std::string CutUtf8(std::string_view text, size_t maxBytes);

class PolylineRecord : public layers::GeoRecordBase {
public:
    static constexpr size_t kNameBytes = 40; // with its NUL

    POINT m_reference{0, 0};
    std::string m_name; // UTF-8, at most 39 bytes
    uint8_t m_category = 0;
    uint8_t m_type = 0;
    std::vector<int32_t> m_parts;
    std::vector<POINT> m_points;
    GeoRect m_bounds; // the empty accumulator until points are set

    // The name cut to 39 bytes at a character boundary.
    void SetName(std::string_view utf8);
    // One part of all points; the reference point is the first, the bounds those of the points.
    void SetOutline(std::vector<POINT> points);

    int64_t GetID() const override { return -1; }
    int32_t GetType() const override { return m_category; }
    void GetMBR(GeoRect& out) const override { out = m_bounds; }
    void GetReferencePoint(POINT& out) const override { out = m_reference; }
    void GetDescription(ExtBSTR& out) const override;
    int32_t GetSerializedSize(int32_t codePageFlag) const override;
    int32_t Deserialize(const uint8_t* buffer, int32_t size, int32_t codePageFlag) override;
    void Serialize(uint8_t* buffer, int32_t codePageFlag) const override;
    bool GetColumns(int32_t& count, const layers::GeoFieldDescriptor*& columns) const override;
    bool GetColumnValue(int32_t column, VARIANT& out) const override;
};

} // namespace builtinlayers
