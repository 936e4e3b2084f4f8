#pragma once
// The result record of the town layer: one town, or for address results one town with a
// street and house number, as the town recordset hands it out.
//
// Columns 0 to 22 (any other index clears the VARIANT and answers false): 0 the bounding
// rectangle "l,t,r,b" of the reference point, 1 the object type, 2 and 3 the handle's high and
// low halves, 4 the packed size of the full form, 5 the reference point "x,y", 6 the
// description, 7 town, 8 district, 9 postcode copy, 10 country code, 11 category, 12 to 14
// values A to C, 15 street, 16 house number, 17 the segment handles as a VT_I4 array (two per
// pair), 18 country text, 19 postcode, 20 flags, 21 postcode with country. Column 22 is the
// geometry column "MBR", the bounding rectangle as column 0 gives it (a selection's bounding
// rectangle is read from it: "SELECT MBR WHERE ID IS ..." asks for this column, so an index 22
// that answered nothing would leave every selection's rectangle empty). A query names the columns
// as the catalogue (GetColumns) does: BoundingRect, Type, IDHigh, IDLow, Size, ReferencePoint,
// Description, Town, Townpart, PostcodeCopy, CountryCode, Category, ValueA, ValueB, ValueC,
// StreetName, HouseNumber, SegmentIDs, Country, Postcode, Flags, CountryPostcode, MBR.
//
// Packed form (flag 0: full form with UTF-8 texts; any other flag: compact form with code page
// 1252 texts and the low half of the handle, which unpacking completes with the country code):
// handle low, [handle high], x, y, town, district, postcode copy, type (1), country (2),
// category (1), value A (4), value B (1), value C (4), street, and only for a street of at
// least two characters: house number, pair count, 0, the pairs; then [flags (2)], postcode.
// The compact form's packed size counts 4 bytes beyond these items; Serialize zeroes them, so
// two packs of one record are byte-identical. Deserialize reads untrusted bytes: it never reads
// past the size it is given and answers 0 for a cut-short form.
//
// A plain value; one thread at a time. Copies carry every field but the language: an
// assignment keeps the target's language, a copy-constructed record takes its source's.

#include "kernel/geoquery/LocatingResultRecord.h"
#include "kernel/layers/GeoRecordBase.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace builtinlayers {

// The country designation (column 0 of the country table) of a country code.
using CountryTextSource = std::u16string (*)(int32_t countryCode, int32_t column);

class TownRecord : public layers::GeoRecordBase {
public:
    static constexpr int32_t kGeometryColumn = 22;
    static constexpr uint16_t kDefaultLanguage = 57;

    TownRecord() = default;
    TownRecord(const TownRecord& other) = default;
    TownRecord& operator=(const TownRecord& other);
    ~TownRecord() override = default;

    int64_t m_handle = 0;
    int32_t m_x = 0;
    int32_t m_y = 0;
    geoquery::FixedText<41> m_town;
    geoquery::FixedText<41> m_district;
    geoquery::FixedText<11> m_postcodeCopy;
    uint8_t m_objectType = 0;
    uint16_t m_countryCode = 0;
    int8_t m_category = 0;
    int32_t m_valueA = 0;
    uint8_t m_valueB = 0;
    int32_t m_valueC = 0;
    geoquery::FixedText<11> m_postcode;
    geoquery::FixedText<41> m_street;
    geoquery::FixedText<20> m_houseNumber;
    std::vector<std::pair<int32_t, int32_t>> m_segments;
    int16_t m_flags = -1;
    POINT m_adminPoint{-1, -1};
    POINT m_streetPoint{-1, -1};
    uint16_t m_language = kDefaultLanguage;
    CountryTextSource m_countryTable = nullptr;
    int32_t m_resultKind = 0;

    int64_t GetID() const override { return m_handle; }
    int32_t GetType() const override { return m_objectType; }
    void GetMBR(GeoRect& out) const override;
    void GetReferencePoint(POINT& out) const override;
    void GetDescription(ExtBSTR& out) const override;
    int32_t GetSerializedSize(int32_t codePageFlag) const override;
    int32_t Deserialize(const uint8_t* buffer, int32_t size, int32_t codePageFlag) override;
    void Serialize(uint8_t* buffer, int32_t codePageFlag) const override;
    // The column catalogue: names and types of the columns 0 to 22.
    bool GetColumns(int32_t& count, const layers::GeoFieldDescriptor*& columns) const override;
    bool GetColumnValue(int32_t column, VARIANT& out) const override;

    int32_t GeometryColumn() const noexcept { return kGeometryColumn; }
    std::u16string CountryText() const;
    // The country text, "-" and the postcode; the bare postcode without country text.
    std::u16string PostcodeWithCountry() const;
    std::u16string Description() const;

private:
    bool HasStreet() const noexcept { return m_street.View().size() >= 2; }
};

} // namespace builtinlayers
