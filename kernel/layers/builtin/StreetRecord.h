#pragma once
// The result record of the street layer: one street, one or more consecutive road pieces
// joined into one polyline (map units), with its name and house numbers.
//
// Columns 0 to 21 (any other index clears the VARIANT and answers false): 0 the bounding
// rectangle "l,t,r,b", 1 road class, 2 and 3 the handle's high and low halves, 4 the packed size
// of the full form, 5 the reference point "x,y", 6 the description (the name), 7 the length of
// the polyline, 8 attribute flags, 9 type, 10 the points as a VT_I4 array (x and y
// alternating), 11 the name, 12 the country code, 13/15/17/19 the house-number values and
// 14/16/18/20 their texts. Column 21 is the geometry column "MBR", the bounding rectangle as
// column 0 gives it (a selection's bounding rectangle is read from it). The column groups are
// "SEGMENT" (columns 0 to 12) and "HOUSENUMBERS" (13 to 20). A query names the columns as the
// catalogue (GetColumns) does: BoundingRect, Class, IDHigh, IDLow, Size, ReferencePoint,
// Description, Length, Flags, Type, Points, StreetName, CountryCode, HouseNumber1 and
// HouseNumberText1 to HouseNumber4 and HouseNumberText4, MBR.
//
// Packed form (flag 0: full form; any other flag: compact form): handle low, [handle high],
// attribute flags, the type byte and 3 zero bytes, the name (UTF-8 and NUL in both forms),
// point count, the points, country code (2), and in the full form only: road class (4), a
// house-number presence byte and, when it is 1, four (int16 value, text and NUL). The type is
// packed and unpacked as stored (the reader's shift of map types happens once, on reading
// map data). The compact form carries no house numbers; unpacking it clears them and rebuilds
// the handle's high half from the country code. Deserialize reads untrusted bytes: it never
// reads past the size given and answers 0 for a cut-short form.
//
// A plain value; one thread at a time.

#include "kernel/layers/GeoRecordBase.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace builtinlayers {

class StreetRecord : public layers::GeoRecordBase {
public:
    static constexpr int32_t kGeometryColumn = 21;
    static constexpr size_t kNameBytes = 257;

    struct HouseNumber {
        int16_t value = 0;
        std::array<char, 5> text{}; // up to 4 characters and NUL
    };

    int64_t m_handle = 0;
    uint16_t m_countryCode = 0;
    int32_t m_roadClass = 0;
    int32_t m_attributeFlags = 0;
    int32_t m_type = 0;
    std::vector<POINT> m_points;
    std::string m_name; // UTF-8, first name "\" second name, at most 256 bytes
    std::array<HouseNumber, 4> m_houseNumbers{};

    int64_t GetID() const override { return m_handle; }
    int32_t GetType() const override { return m_roadClass; }
    void GetMBR(GeoRect& out) const override;
    // The middle point of the polyline: point n/2 for odd n, the truncated midpoint of points
    // n/2 - 1 and n/2 for even n; out unchanged without points.
    void GetReferencePoint(POINT& out) const override;
    void GetDescription(ExtBSTR& out) const override;
    int32_t GetSerializedSize(int32_t codePageFlag) const override;
    int32_t Deserialize(const uint8_t* buffer, int32_t size, int32_t codePageFlag) override;
    void Serialize(uint8_t* buffer, int32_t codePageFlag) const override;
    // The shortest distance from the point to the open polyline; 2147483647 without points.
    int32_t DistanceTo(const POINT& point) const override;
    // The column catalogue: names and types of the columns 0 to 21.
    bool GetColumns(int32_t& count, const layers::GeoFieldDescriptor*& columns) const override;
    bool GetColumnGroup(const char* group, int32_t& count, const int32_t*& columns) const override;
    bool GetColumnValue(int32_t column, VARIANT& out) const override;

    int32_t GeometryColumn() const noexcept { return kGeometryColumn; }
    // The sum of the distances between consecutive points, through the kernel's transform
    // object when it can be created, else as straight lines in map units; truncated. None when
    // the transform fails to measure a distance (column 7 then answers false).
    std::optional<int32_t> Length() const;
    void SetName(std::string_view utf8);
    void SetHouseNumberText(size_t index, std::string_view text) noexcept;
    bool HasHouseNumbers() const noexcept;

    // Joins the next road piece (map units) to the polyline: the first piece becomes the
    // polyline; before the second, the polyline is reversed when its first point is one of the
    // new piece's ends; a piece that begins at the polyline's end is appended from its second
    // point on, any other one in reverse from its second-to-last point down to its first.
    void AppendPiece(const std::vector<POINT>& piece, size_t pieceIndex);
};

// A map-grid coordinate in map units: trunc(v * scale + 0.5) - 20015087.
int32_t GridToMapUnits(int32_t value, double scale) noexcept;

} // namespace builtinlayers
