#pragma once
// The value types of the road-editor core: one entity class per database table, the editor's
// attribute-set record and the segment ordering that makes the rows of one segment adjacent.
//
// REEntity is a virtual base, so the database side of an entity (which derives from an entity
// class and from its own base) shares the one table name and AutoID. A new entity has AutoID 0
// and every nullable field null. Copying keeps the table name; assignment copies AutoID and the
// fields and keeps the target's table name. Entities are plain values; any thread may use its
// own.

#include "common/text/AnsiString.h"
#include "common/text/Utf8String.h"
#include "common/text/WideString.h"
#include "kernel/geoaccess/UniqueEdge.h"

#include <cstdint>
#include <utility>
#include <vector>

// A value and its null flag; null until a value is set.
template <typename T> struct Nullable {
    T value{};
    bool isNull = true;

    Nullable() = default;
    explicit Nullable(T defaultValue) : value(std::move(defaultValue)) {}
    void Set(T newValue) {
        value = std::move(newValue);
        isNull = false;
    }
    void SetNull() { isNull = true; }
    bool operator==(const Nullable& other) const {
        return isNull == other.isNull && (isNull || value == other.value);
    }
};

class REEntity {
public:
    virtual ~REEntity() = default;

    const AnsiString& TableName() const noexcept { return m_tableName; }
    int32_t AutoID = 0;

protected:
    REEntity() = default;
    explicit REEntity(const char* tableName) : m_tableName(tableName) {}
    REEntity(const REEntity& other) = default;
    // Copies AutoID only: the table name belongs to the target's class.
    REEntity& operator=(const REEntity& other) {
        AutoID = other.AutoID;
        return *this;
    }

private:
    AnsiString m_tableName;
};

class RESegment : public virtual REEntity {
public:
    static constexpr const char* kTableName = "RESegment";
    RESegment() : REEntity(kTableName) {}
    RESegment(const RESegment& other) = default;
    RESegment& operator=(const RESegment& other) = default;
    ~RESegment() override = default;

    uint16_t CountryCode = 0;
    uint32_t SnippetTileID = 0;
    uint8_t SnippetX1 = 0, SnippetY1 = 0, SnippetN1 = 0;
    uint8_t SnippetX2 = 0, SnippetY2 = 0, SnippetN2 = 0;
    uint32_t FromNodeTileID = 0;
    uint8_t FromNodeX = 0, FromNodeY = 0, FromNodeN = 0;
    uint32_t ToNodeTileID = 0;
    uint8_t ToNodeX = 0, ToNodeY = 0, ToNodeN = 0;
    int32_t FromX = 0, FromY = 0, ToX = 0, ToY = 0;
    int32_t REAttributeSetAutoID = 0;

    // Every field but AutoID.
    bool operator==(const RESegment& other) const;
    // The segment's key on the map: both snippet nodes normalised (an offset of 254 moves to
    // the next tile), then joined into one edge.
    CUniqueEdge GetSnippetEdge() const;
};

class RETeleporter : public virtual REEntity {
public:
    static constexpr const char* kTableName = "RETeleporter";
    RETeleporter() : REEntity(kTableName) {}
    RETeleporter(const RETeleporter& other) = default;
    RETeleporter& operator=(const RETeleporter& other) = default;
    ~RETeleporter() override = default;

    uint16_t FromNodeCountryCode = 0;
    uint32_t FromNodeTileID = 0;
    uint8_t FromNodeX = 0, FromNodeY = 0, FromNodeN = 0;
    uint16_t ToNodeCountryCode = 0;
    uint32_t ToNodeTileID = 0;
    uint8_t ToNodeX = 0, ToNodeY = 0, ToNodeN = 0;
    int32_t FromX = 0, FromY = 0, ToX = 0, ToY = 0;
    int32_t REAttributeSetAutoID = 0;

    // Every field but AutoID.
    bool operator==(const RETeleporter& other) const;
    // The two end nodes, each normalised.
    std::pair<UniqueGeoID, UniqueGeoID> GetTeleporterNodes() const;
};

// The fields that segment and teleporter attributes share; ValueType tells which pair holds
// the value: 1 Int, 2 Bool, 3 String, 4 Float.
struct REAttributeValues {
    int16_t Code = 0;
    int16_t ValueType = 0;
    Nullable<bool> Dir1ValueBool, Dir2ValueBool;
    Nullable<int32_t> Dir1ValueInt, Dir2ValueInt;
    Nullable<double> Dir1ValueFloat, Dir2ValueFloat;
    Nullable<Utf8String> Dir1ValueString, Dir2ValueString;
    Nullable<int32_t> REPeriodAutoID; // null: the attribute holds at any time
};

namespace revaluetype {
inline constexpr int16_t kInt = 1;
inline constexpr int16_t kBool = 2;
inline constexpr int16_t kString = 3;
inline constexpr int16_t kFloat = 4;
} // namespace revaluetype

class RESegmentAttribute : public virtual REEntity, public REAttributeValues {
public:
    static constexpr const char* kTableName = "RESegmentAttribute";
    RESegmentAttribute() : REEntity(kTableName) {}
    RESegmentAttribute(const RESegmentAttribute& other) = default;
    RESegmentAttribute& operator=(const RESegmentAttribute& other) = default;
    ~RESegmentAttribute() override = default;

    int32_t RESegmentAutoID = 0;
};

class RETeleporterAttribute : public virtual REEntity, public REAttributeValues {
public:
    static constexpr const char* kTableName = "RETeleporterAttribute";
    RETeleporterAttribute() : REEntity(kTableName) {}
    RETeleporterAttribute(const RETeleporterAttribute& other) = default;
    RETeleporterAttribute& operator=(const RETeleporterAttribute& other) = default;
    ~RETeleporterAttribute() override = default;

    int32_t RETeleporterAutoID = 0;
};

class REPeriod : public virtual REEntity {
public:
    static constexpr const char* kTableName = "REPeriod";
    REPeriod() : REEntity(kTableName) {}
    REPeriod(const REPeriod& other) = default;
    REPeriod& operator=(const REPeriod& other) = default;
    ~REPeriod() override = default;

    Nullable<int32_t> BeginTime; // seconds since 1970-01-01 UTC
    Nullable<int32_t> EndTime;
    bool IsRecurrent = false;
    Nullable<int32_t> Frequence;
    Nullable<int32_t> Duration;
    Nullable<int32_t> Reference;
    Nullable<uint8_t> BeginMonth;
    Nullable<uint8_t> BeginDay;
    Nullable<uint8_t> Months;
};

class REAttributeSet : public virtual REEntity {
public:
    static constexpr const char* kTableName = "REAttributeSet";
    REAttributeSet() : REEntity(kTableName) {}
    REAttributeSet(const REAttributeSet& other) = default;
    REAttributeSet& operator=(const REAttributeSet& other);
    ~REAttributeSet() override = default;

    WideString Name;
    Nullable<WideString> Description;
    int32_t CreationTime = 0;
    int32_t LastModifiedTime = 0;
};

// The plain form of an attribute set that the editor's operations exchange.
struct AttributeSetRecord {
    int32_t ID = 0;
    AnsiString Name;
    AnsiString Description;
    int32_t CreationTime = 0;
    int32_t LastModifiedTime = 0;
};
using AttributeSetRecords = std::vector<AttributeSetRecord>;

// Orders (segment, attribute) pairs by their segments: CountryCode, SnippetTileID, then the
// snippet offsets X1, Y1, N1, X2, Y2, N2, every comparison unsigned. A strict ordering.
template <typename Attribute>
bool SegmentLess(const std::pair<RESegment, Attribute>& a,
                 const std::pair<RESegment, Attribute>& b);
bool SegmentKeyLess(const RESegment& a, const RESegment& b);

template <typename Attribute>
bool SegmentLess(const std::pair<RESegment, Attribute>& a,
                 const std::pair<RESegment, Attribute>& b) {
    return SegmentKeyLess(a.first, b.first);
}
