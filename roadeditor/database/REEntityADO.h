#pragma once
// The database side of the road-editor entities: for each of the six tables its column list,
// the conditions that find its rows, the join between a parent table and its attribute table,
// and how an entity is written to and read from a recordset row or a row of a GetRows array.
//
// Conditions are texts with "?" where a value stands, plus the values in order, each with the
// type of its column; the statements bind them as parameters. The texts hold only column
// names, operators, " IS NULL" and " AND ", so no value a host typed can change a statement.
// A bound value keeps its column's type: a float attribute is compared as the double it was
// written as (a literal of its integer part would never find the row of 2.75 again), and a
// tile number of 2^31 or more as the unsigned number it is, not as a negative one.
//
// Failures: the recordset accesses throw _com_error (a NULL in a column that takes none fails
// its conversion with DISP_E_TYPEMISMATCH); the conditions and conversions do not fail.
// ADO entities are short-lived copies made for one statement; one thread uses one at a time.
// The join table is built once, under a one-time initialisation, and only read afterwards.

#include "platform/ado/Ado.h"
#include "roadeditor/core/REEntities.h"
#include "roadeditor/core/SegmentAttributeExtra.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class SegmentAttributeValue;

// One bound value: the parameter type of its column and the value (none for NULL).
struct SqlValue {
    DataTypeEnum type = adInteger;
    enum class Kind { kNull, kInteger, kDouble, kBool, kText } kind = Kind::kNull;
    int64_t integer = 0;
    double real = 0.0;
    std::u16string text;

    static SqlValue Integer(DataTypeEnum type, int64_t value);
    static SqlValue Double(double value);
    static SqlValue Bool(bool value);
    static SqlValue Text(std::u16string value);
    // The value as a VARIANT for a parameter (the caller clears it).
    void ToVariant(VARIANT& out) const;
    bool operator==(const SqlValue& other) const = default;
};

// A condition: its text with "?" for each value, and the values in order.
struct SqlCondition {
    AnsiString text;
    std::vector<SqlValue> values;

    bool IsEmpty() const { return text.IsEmpty(); }
    // Appends " AND " (unless still empty) and the piece with its value; "column = ?".
    void AndEquals(const char* column, SqlValue value);
    // "column IS NULL" for a null value, else "column = ?" with the value.
    void AndNullable(const char* column, bool isNull, SqlValue value);
    // Appends another condition after " AND " (only " AND " when both hold text).
    void And(const SqlCondition& other);
    // Appends a fixed piece of the program's own text.
    void AndText(const char* piece);
};

class REEntityADO : public virtual REEntity {
public:
    ~REEntityADO() override = default;

    virtual AnsiString GetColumnList() const = 0;
    virtual SqlCondition GetIdentityCondition() const = 0;
    // "AutoID = ?" with the AutoID when it is not 0; else empty. The same for every table.
    virtual SqlCondition GetKeyCondition() const;
    virtual SqlCondition GetFilterCondition() const = 0;
    // The join text of this table and the other's with the hint put in; empty when the join
    // table holds no entry for the pair.
    virtual AnsiString GetJoinClause(const REEntityADO& other, const AnsiString& hint) const;
    // Every column but AutoID into the recordset's current row (through Collect).
    virtual void WriteFields(_Recordset& recordset) const = 0;
    // Every column, AutoID from the named key column (empty: "AutoID").
    virtual void ReadFields(_Recordset& recordset, const AnsiString& keyColumn) = 0;
    // The entity's columns of one row of a GetRows array (fields by rows), from column index
    // `column` on; column ends one past the entity's last column.
    virtual void ReadRow(SAFEARRAY& rows, int32_t& column, int32_t row) = 0;
    virtual std::unique_ptr<REEntityADO> Clone() const = 0;

protected:
    REEntityADO() = default;
    REEntityADO(const REEntityADO&) = default;
    REEntityADO& operator=(const REEntityADO&) = default;
};

class RESegmentADO final : public RESegment, public REEntityADO {
public:
    RESegmentADO() : REEntity(kTableName) {}
    explicit RESegmentADO(const RESegment& entity) : REEntity(entity), RESegment(entity) {}
    AnsiString GetColumnList() const override;
    SqlCondition GetIdentityCondition() const override;
    SqlCondition GetFilterCondition() const override;
    void WriteFields(_Recordset& recordset) const override;
    void ReadFields(_Recordset& recordset, const AnsiString& keyColumn) override;
    void ReadRow(SAFEARRAY& rows, int32_t& column, int32_t row) override;
    std::unique_ptr<REEntityADO> Clone() const override;
};

class RETeleporterADO final : public RETeleporter, public REEntityADO {
public:
    RETeleporterADO() : REEntity(kTableName) {}
    explicit RETeleporterADO(const RETeleporter& entity) : REEntity(entity), RETeleporter(entity) {}
    AnsiString GetColumnList() const override;
    SqlCondition GetIdentityCondition() const override;
    SqlCondition GetFilterCondition() const override;
    void WriteFields(_Recordset& recordset) const override;
    void ReadFields(_Recordset& recordset, const AnsiString& keyColumn) override;
    void ReadRow(SAFEARRAY& rows, int32_t& column, int32_t row) override;
    std::unique_ptr<REEntityADO> Clone() const override;
};

class RESegmentAttributeADO final : public RESegmentAttribute, public REEntityADO {
public:
    RESegmentAttributeADO() : REEntity(kTableName) {}
    explicit RESegmentAttributeADO(const RESegmentAttribute& entity)
        : REEntity(entity), RESegmentAttribute(entity) {}
    AnsiString GetColumnList() const override;
    SqlCondition GetIdentityCondition() const override;
    SqlCondition GetFilterCondition() const override;
    void WriteFields(_Recordset& recordset) const override;
    void ReadFields(_Recordset& recordset, const AnsiString& keyColumn) override;
    void ReadRow(SAFEARRAY& rows, int32_t& column, int32_t row) override;
    std::unique_ptr<REEntityADO> Clone() const override;
};

class RETeleporterAttributeADO final : public RETeleporterAttribute, public REEntityADO {
public:
    RETeleporterAttributeADO() : REEntity(kTableName) {}
    explicit RETeleporterAttributeADO(const RETeleporterAttribute& entity)
        : REEntity(entity), RETeleporterAttribute(entity) {}
    AnsiString GetColumnList() const override;
    SqlCondition GetIdentityCondition() const override;
    SqlCondition GetFilterCondition() const override;
    void WriteFields(_Recordset& recordset) const override;
    void ReadFields(_Recordset& recordset, const AnsiString& keyColumn) override;
    void ReadRow(SAFEARRAY& rows, int32_t& column, int32_t row) override;
    std::unique_ptr<REEntityADO> Clone() const override;
};

class REPeriodADO final : public REPeriod, public REEntityADO {
public:
    REPeriodADO() : REEntity(kTableName) {}
    explicit REPeriodADO(const REPeriod& entity) : REEntity(entity), REPeriod(entity) {}
    AnsiString GetColumnList() const override;
    SqlCondition GetIdentityCondition() const override;
    SqlCondition GetFilterCondition() const override;
    void WriteFields(_Recordset& recordset) const override;
    void ReadFields(_Recordset& recordset, const AnsiString& keyColumn) override;
    void ReadRow(SAFEARRAY& rows, int32_t& column, int32_t row) override;
    std::unique_ptr<REEntityADO> Clone() const override;
};

class REAttributeSetADO final : public REAttributeSet, public REEntityADO {
public:
    REAttributeSetADO() : REEntity(kTableName) {}
    explicit REAttributeSetADO(const REAttributeSet& entity)
        : REEntity(entity), REAttributeSet(entity) {}
    AnsiString GetColumnList() const override;
    SqlCondition GetIdentityCondition() const override;
    SqlCondition GetFilterCondition() const override;
    void WriteFields(_Recordset& recordset) const override;
    void ReadFields(_Recordset& recordset, const AnsiString& keyColumn) override;
    void ReadRow(SAFEARRAY& rows, int32_t& column, int32_t row) override;
    std::unique_ptr<REEntityADO> Clone() const override;
};

// The ADO twin of an entity, as a copy of every field (AutoID included).
std::unique_ptr<REEntityADO> MakeEntityADO(const REEntity& entity);
// Copies the fields of an ADO entity back to the entity of the same class.
void CopyBack(const REEntityADO& source, REEntity& target);

// Conversions between the editor's records and the entities.
void MakeSegmentEntity(const CUniqueEdge& key, int32_t fromX, int32_t fromY, int32_t toX,
                       int32_t toY, const UniqueGeoID& fromNode, const UniqueGeoID& toNode,
                       RESegment& entity);
CUniqueEdge GetSegmentKey(const RESegment& entity);
void GetTeleporterNodeKeys(const RETeleporter& entity, UniqueGeoID& fromNode, UniqueGeoID& toNode);
void MakeTeleporterEntity(const UniqueGeoID& fromNode, const UniqueGeoID& toNode,
                          RETeleporter& entity);
// Map units of a grid position: (grid * 4.809543 + 0.5) cut to an integer, less 20015087.
int32_t GridToMapUnits(int64_t grid);
// The map units of a node's grid position (column * 254 + x, row * 254 + y).
void NodeToMapUnits(const UniqueGeoID& node, int32_t& x, int32_t& y);
void AttributeSetToRecord(const REAttributeSet& entity, AttributeSetRecord& record);
void RecordToAttributeSet(const AttributeSetRecord& record, REAttributeSet& entity);
void AttributeValueToEntity(const SegmentAttributeValue& value, REAttributeValues& entity,
                            int32_t& autoID);
void EntityToAttributeValue(const REAttributeValues& entity, int32_t autoID,
                            SegmentAttributeValue& value);
void PeriodToEntity(const SegmentAttributeExtra& period, REPeriod& entity);
void EntityToPeriod(const REPeriod& entity, SegmentAttributeExtra& period);
