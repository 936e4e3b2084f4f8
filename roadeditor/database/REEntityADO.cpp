/*
 * Turns road-editor entities into the pieces of database statements and turns rows back into
 * entities. Each of the ADO classes supplies its table's column list, its key, identity and filter
 * conditions with their bound values, and the copying of its fields to and from a recordset or a
 * GetRows array. One Columns or AttributeColumns template per kind of table fixes the field order,
 * and the source or writer passed in decides whether a field is read by name, read by position or
 * written. That order must agree with the text of GetColumnList, because reading by position
 * ignores names. The last part converts between entities and the kernel's edge keys, node ids,
 * attribute values and periods, where 0 and NULL often stand for each other.
 */
#include "roadeditor/database/REEntityADO.h"

#include "kernel/network/SegmentAttribute.h"
#include "platform/base/Utf.h"
#include "platform/com/OwnedVariant.h"

#include <cmath>
#include <map>
#include <mutex>
#include <string_view>
#include <utility>

// ---------------------------------------------------------------------------------------------
// Bound values and conditions

SqlValue SqlValue::Integer(DataTypeEnum type, int64_t value) {
    // The type is what the parameter is declared as, while the number is kept in 64 bits whatever
    // the type, so ToVariant hands out VT_I8 even for a small or unsigned byte column.
    SqlValue v;
    v.type = type;
    v.kind = Kind::kInteger;
    v.integer = value;
    return v;
}

SqlValue SqlValue::Double(double value) {
    SqlValue v;
    v.type = adDouble;
    v.kind = Kind::kDouble;
    v.real = value;
    return v;
}

SqlValue SqlValue::Bool(bool value) {
    // A bool shares the integer member with the whole numbers, stored as 1 or 0; kind tells
    // ToVariant to turn it into VARIANT_TRUE or VARIANT_FALSE.
    SqlValue v;
    v.type = adBoolean;
    v.kind = Kind::kBool;
    v.integer = value ? 1 : 0;
    return v;
}

SqlValue SqlValue::Text(std::u16string value) {
    SqlValue v;
    v.type = adVarWChar;
    v.kind = Kind::kText;
    v.text = std::move(value);
    return v;
}

// Fills a VARIANT the caller then owns and has to clear, since a text is a freshly allocated BSTR.
// VariantInit overwrites without releasing, so out must not hold anything on entry.
void SqlValue::ToVariant(VARIANT& out) const {
    VariantInit(&out);
    switch (kind) {
    case Kind::kNull:
        out.vt = VT_NULL;
        break;
    case Kind::kInteger:
        out.vt = VT_I8;
        out.llVal = integer;
        break;
    case Kind::kDouble:
        out.vt = VT_R8;
        out.dblVal = real;
        break;
    case Kind::kBool:
        out.vt = VT_BOOL;
        out.boolVal = integer != 0 ? VARIANT_TRUE : VARIANT_FALSE;
        break;
    case Kind::kText:
        out.vt = VT_BSTR;
        // The length is passed explicitly, so a text with a zero character inside is copied whole.
        // On failure out is left as VT_BSTR with a null pointer, a state VariantClear accepts.
        out.bstrVal = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
        if (out.bstrVal == nullptr) {
            throw std::bad_alloc();
        }
        break;
    }
}

// Text and values grow together: the n-th "?" belongs to the n-th value, so neither may be changed
// alone. Adding CountryCode with 49 and then SnippetX1 with 3 gives "CountryCode = ? AND SnippetX1
// = ?" and the values 49, 3. The column name goes into the text as it stands and must be one of
// the program's own.
void SqlCondition::AndEquals(const char* column, SqlValue value) {
    if (!text.IsEmpty()) {
        text.Append(" AND ");
    }
    text.Append(column);
    text.Append(" = ?");
    values.push_back(std::move(value));
}

// In SQL "column = NULL" is not true for a row holding NULL, so a null is asked for with IS NULL.
// That form has no "?", and therefore the passed value is dropped instead of being added to
// values.
void SqlCondition::AndNullable(const char* column, bool isNull, SqlValue value) {
    if (!isNull) {
        AndEquals(column, std::move(value));
        return;
    }
    if (!text.IsEmpty()) {
        text.Append(" AND ");
    }
    text.Append(column);
    text.Append(" IS NULL");
}

// Joins two finished conditions; the AND is put in only when both have text, so an empty one on
// either side changes nothing. The values of other go behind the own ones, in the order of their
// "?" marks. No parentheses are added, so an OR at the top level of other would bind more weakly
// than this AND.
void SqlCondition::And(const SqlCondition& other) {
    if (!text.IsEmpty() && !other.text.IsEmpty()) {
        text.Append(" AND ");
    }
    text.Append(other.text.CStr());
    values.insert(values.end(), other.values.begin(), other.values.end());
}

// For a piece without bound values: one with a "?" would put text and values out of step. Unlike
// And, this does not check for an empty piece, which would leave an AND with nothing behind it.
void SqlCondition::AndText(const char* piece) {
    if (!text.IsEmpty()) {
        text.Append(" AND ");
    }
    text.Append(piece);
}

using platform::base::Utf16ToUtf8;
using platform::base::Utf8ToUtf16;

namespace {

// ---------------------------------------------------------------------------------------------
// Values into and out of VARIANTs

std::u16string Wide(const Utf8String& text) {
    // A null pointer from CStr counts as the empty text, so callers need no check of their own.
    const char* utf8 = text.CStr();
    return Utf8ToUtf16(utf8 == nullptr ? "" : utf8);
}

std::u16string Wide(const WideString& text) {
    const char16_t* units = text.CStr();
    return units == nullptr ? std::u16string() : std::u16string(units);
}

void Put(_Recordset& rs, const char* column, const VARIANT& value) {
    // Widens the name one char at a time, which is right for ASCII names such as the column names
    // used here, not for UTF-8 text.
    const std::u16string name(column, column + std::char_traits<char>::length(column));
    rs.PutCollect(name, value);
}

// Common path of the typed writers: vt is set first, then fill stores the value. Fill has to write
// the union member that belongs to vt, as nothing checks that the two agree.
template <typename Fill> void PutWith(_Recordset& rs, const char* column, VARTYPE vt, Fill fill) {
    OwnedVariant v;
    v.Get().vt = vt;
    fill(v.Get());
    Put(rs, column, v.Get());
}

void PutNull(_Recordset& rs, const char* column) {
    // VT_NULL carries no value, so there is nothing to fill in.
    PutWith(rs, column, VT_NULL, [](VARIANT&) {});
}

void PutText(_Recordset& rs, const char* column, const std::u16string& text) {
    PutWith(rs, column, VT_BSTR, [&](VARIANT& v) {
        v.bstrVal = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    });
}

// The field values of the column types.
void PutValue(_Recordset& rs, const char* column, uint16_t value) {
    PutWith(rs, column, VT_UI2, [&](VARIANT& v) { v.uiVal = value; });
}
// The overload is chosen by the C++ type of the entity's field. Changing a field's type in an
// entity therefore also changes the VARIANT type sent for its column, without a change here.
void PutValue(_Recordset& rs, const char* column, uint32_t value) {
    PutWith(rs, column, VT_UINT, [&](VARIANT& v) { v.uintVal = value; });
}
void PutValue(_Recordset& rs, const char* column, uint8_t value) {
    PutWith(rs, column, VT_UI1, [&](VARIANT& v) { v.bVal = value; });
}
void PutValue(_Recordset& rs, const char* column, int32_t value) {
    PutWith(rs, column, VT_INT, [&](VARIANT& v) { v.intVal = value; });
}
void PutValue(_Recordset& rs, const char* column, int16_t value) {
    PutWith(rs, column, VT_I2, [&](VARIANT& v) { v.iVal = value; });
}
void PutValue(_Recordset& rs, const char* column, bool value) {
    PutWith(rs, column, VT_BOOL,
            [&](VARIANT& v) { v.boolVal = value ? VARIANT_TRUE : VARIANT_FALSE; });
}
void PutValue(_Recordset& rs, const char* column, double value) {
    PutWith(rs, column, VT_R8, [&](VARIANT& v) { v.dblVal = value; });
}
void PutValue(_Recordset& rs, const char* column, const Utf8String& value) {
    PutText(rs, column, Wide(value));
}
void PutValue(_Recordset& rs, const char* column, const WideString& value) {
    PutText(rs, column, Wide(value));
}

// A value converted to a type; a NULL or a value that does not convert fails.
void Convert(const VARIANT& source, VARTYPE vt, OwnedVariant& out) {
    const HRESULT hr = VariantChangeType(&out.Get(), &source, 0, vt);
    if (FAILED(hr)) {
        throw _com_error(hr);
    }
}

// Whole numbers go through 64 bits so that both signed and unsigned column values fit; the
// unsigned Read overloads then keep only the low bits they need.
int64_t AsInt64(const VARIANT& source) {
    OwnedVariant v;
    Convert(source, VT_I8, v);
    return v.Get().llVal;
}

void Read(const VARIANT& s, uint16_t& value) {
    value = static_cast<uint16_t>(AsInt64(s));
}
void Read(const VARIANT& s, uint32_t& value) {
    // Works for a column that returns the value as signed too: -1294967296 has the same low 32
    // bits as 3000000000 and is read as the latter.
    value = static_cast<uint32_t>(AsInt64(s));
}
void Read(const VARIANT& s, uint8_t& value) {
    // The low 8 bits: period bytes are written sign-extended, so -1 comes back as 255.
    value = static_cast<uint8_t>(AsInt64(s));
}
void Read(const VARIANT& s, int32_t& value) {
    // The signed overloads convert straight to the target width, so a number outside the range
    // makes the conversion fail and raises _com_error, where the unsigned ones cut it to the low
    // bits.
    OwnedVariant v;
    Convert(s, VT_I4, v);
    value = v.Get().lVal;
}
void Read(const VARIANT& s, int16_t& value) {
    OwnedVariant v;
    Convert(s, VT_I2, v);
    value = v.Get().iVal;
}
void Read(const VARIANT& s, bool& value) {
    OwnedVariant v;
    Convert(s, VT_BOOL, v);
    // The conversion to VT_BOOL turns a nonzero number into VARIANT_TRUE, so a driver that
    // delivers a bit column as 1 is read as true as well.
    value = v.Get().boolVal == VARIANT_TRUE;
}
void Read(const VARIANT& s, double& value) {
    OwnedVariant v;
    Convert(s, VT_R8, v);
    value = v.Get().dblVal;
}
std::u16string ReadText(const VARIANT& s) {
    OwnedVariant v;
    Convert(s, VT_BSTR, v);
    BSTR text = v.Get().bstrVal;
    // A null BSTR is a valid empty string. SysStringLen gives the stored length, so the copy does
    // not stop at a zero character.
    return text == nullptr ? std::u16string() : std::u16string(text, SysStringLen(text));
}
void Read(const VARIANT& s, Utf8String& value) {
    value = Utf8String::FromUtf8(Utf16ToUtf8(ReadText(s)).c_str());
}
void Read(const VARIANT& s, WideString& value) {
    value = WideString(ReadText(s).c_str());
}

bool IsNull(const VARIANT& s) {
    // The by-reference flag is masked out first, so a VT_NULL that also carries VT_BYREF is
    // recognised.
    return (s.vt & ~VT_BYREF) == VT_NULL;
}

// For NULL only the flag is set and the old content of value stays, so readers must look at isNull
// first. The flag is cleared after the read, so a conversion that throws leaves it as it was.
template <typename T> void Read(const VARIANT& s, Nullable<T>& value) {
    if (IsNull(s)) {
        value.isNull = true;
        return;
    }
    Read(s, value.value);
    value.isNull = false;
}

// Reads columns from a recordset row by name, or from a GetRows array by position.
// A recordset source reads the key ("AutoID") from the key column it is given, so a row whose
// key stands under another name needs no column called AutoID.
class RecordsetSource {
public:
    explicit RecordsetSource(_Recordset& rs, const AnsiString& keyColumn = AnsiString())
        : m_rs(rs), m_keyColumn(keyColumn) {}
    template <typename T> void Field(const char* column, T& value) {
        // Compares the characters, not the pointers. The replaced name points into m_keyColumn,
        // which lives as long as this object; with an empty key column the name AutoID is used
        // unchanged.
        if (!m_keyColumn.IsEmpty() && std::string_view(column) == "AutoID") {
            column = m_keyColumn.CStr();
        }
        const std::u16string name(column, column + std::char_traits<char>::length(column));
        const ado::OwnedVariant v = m_rs.GetCollect(name);
        Read(v.Get(), value);
    }

private:
    _Recordset& m_rs;
    AnsiString m_keyColumn;
};

class RowSource {
public:
    // Holds the column counter by reference, so the caller's variable moves on with each field.
    // Two entities of a joined row can thus be read one after the other: a period started at
    // column 0 leaves the counter at 10, where the next entity begins.
    RowSource(SAFEARRAY& rows, int32_t& column, int32_t row)
        : m_rows(rows), m_column(column), m_row(row) {}
    template <typename T> void Field(const char* /*column*/, T& value) {
        // A GetRows array has the fields as its first dimension and the rows as its second.
        // SafeArrayPtrOfIndex checks both indices, so a row or column out of range ends in
        // _com_error. It returns the address of the element inside the array; the value is read
        // without copying the VARIANT.
        LONG indices[2] = {m_column, m_row};
        void* element = nullptr;
        const HRESULT hr = SafeArrayPtrOfIndex(&m_rows, indices, &element);
        if (FAILED(hr)) {
            throw _com_error(hr);
        }
        Read(*static_cast<const VARIANT*>(element), value);
        // Reached only after a successful read; a failed one leaves the counter on the column that
        // caused it.
        ++m_column;
    }

private:
    SAFEARRAY& m_rows;
    // A reference to the caller's counter, not a copy; the caller's variable must outlive this
    // object.
    int32_t& m_column;
    int32_t m_row;
};

// ---------------------------------------------------------------------------------------------
// Columns of each table in the order of its column list (AutoID first)

template <typename Source> void Columns(Source& s, RESegment& e) {
    // These 22 fields must stand in the same order as in RESegmentADO::GetColumnList. RowSource
    // goes by position, so swapping two lines here alone would put values into the wrong fields
    // without an error. AutoID has to stay first because Writer leaves out the first field by
    // position.
    s.Field("AutoID", e.AutoID);
    s.Field("CountryCode", e.CountryCode);
    s.Field("SnippetTileID", e.SnippetTileID);
    s.Field("SnippetX1", e.SnippetX1);
    s.Field("SnippetY1", e.SnippetY1);
    s.Field("SnippetN1", e.SnippetN1);
    s.Field("SnippetX2", e.SnippetX2);
    s.Field("SnippetY2", e.SnippetY2);
    s.Field("SnippetN2", e.SnippetN2);
    s.Field("FromNodeTileID", e.FromNodeTileID);
    s.Field("FromNodeX", e.FromNodeX);
    s.Field("FromNodeY", e.FromNodeY);
    s.Field("FromNodeN", e.FromNodeN);
    s.Field("ToNodeTileID", e.ToNodeTileID);
    s.Field("ToNodeX", e.ToNodeX);
    s.Field("ToNodeY", e.ToNodeY);
    s.Field("ToNodeN", e.ToNodeN);
    s.Field("FromX", e.FromX);
    s.Field("FromY", e.FromY);
    s.Field("ToX", e.ToX);
    s.Field("ToY", e.ToY);
    s.Field("REAttributeSetAutoID", e.REAttributeSetAutoID);
}

template <typename Source> void Columns(Source& s, RETeleporter& e) {
    // Same rule as for segments, here with 16 fields against RETeleporterADO::GetColumnList;
    // Writer sends the 15 behind AutoID.
    s.Field("AutoID", e.AutoID);
    s.Field("FromNodeCountryCode", e.FromNodeCountryCode);
    s.Field("FromNodeTileID", e.FromNodeTileID);
    s.Field("FromNodeX", e.FromNodeX);
    s.Field("FromNodeY", e.FromNodeY);
    s.Field("FromNodeN", e.FromNodeN);
    s.Field("ToNodeCountryCode", e.ToNodeCountryCode);
    s.Field("ToNodeTileID", e.ToNodeTileID);
    s.Field("ToNodeX", e.ToNodeX);
    s.Field("ToNodeY", e.ToNodeY);
    s.Field("ToNodeN", e.ToNodeN);
    s.Field("FromX", e.FromX);
    s.Field("FromY", e.FromY);
    s.Field("ToX", e.ToX);
    s.Field("ToY", e.ToY);
    s.Field("REAttributeSetAutoID", e.REAttributeSetAutoID);
}

template <typename Source>
void AttributeColumns(Source& s, const char* parentColumn, int32_t& parent, REAttributeValues& e) {
    // Shared by both attribute tables, which differ in the name of the column pointing to their
    // parent. AutoID is not read here, so callers must read it first to keep the position right
    // for RowSource. All value columns are read whatever ValueType says; the unused ones normally
    // come back as null.
    s.Field(parentColumn, parent);
    s.Field("Code", e.Code);
    s.Field("ValueType", e.ValueType);
    s.Field("Dir1ValueBool", e.Dir1ValueBool);
    s.Field("Dir2ValueBool", e.Dir2ValueBool);
    s.Field("Dir1ValueInt", e.Dir1ValueInt);
    s.Field("Dir2ValueInt", e.Dir2ValueInt);
    s.Field("Dir1ValueFloat", e.Dir1ValueFloat);
    s.Field("Dir2ValueFloat", e.Dir2ValueFloat);
    s.Field("Dir1ValueString", e.Dir1ValueString);
    s.Field("Dir2ValueString", e.Dir2ValueString);
    s.Field("REPeriodAutoID", e.REPeriodAutoID);
}

template <typename Source> void Columns(Source& s, REPeriod& e) {
    // Used for reading only. Writing goes through REPeriodADO::WriteFields, because nulls and the
    // sign-extended byte columns need their own treatment.
    s.Field("AutoID", e.AutoID);
    s.Field("BeginTime", e.BeginTime);
    s.Field("EndTime", e.EndTime);
    s.Field("IsRecurrent", e.IsRecurrent);
    s.Field("Frequence", e.Frequence);
    s.Field("Duration", e.Duration);
    s.Field("Reference", e.Reference);
    s.Field("BeginMonth", e.BeginMonth);
    s.Field("BeginDay", e.BeginDay);
    s.Field("Months", e.Months);
}

template <typename Source> void Columns(Source& s, REAttributeSet& e) {
    s.Field("AutoID", e.AutoID);
    s.Field("Name", e.Name);
    s.Field("Description", e.Description);
    s.Field("CreationTime", e.CreationTime);
    s.Field("LastModifiedTime", e.LastModifiedTime);
}

// Reads every column from the recordset; the key from the named column.
template <typename Entity>
void ReadRecordset(_Recordset& rs, const AnsiString& keyColumn, Entity& e) {
    // Reads by name, so the order of the columns in the recordset does not matter here, in
    // contrast to RowSource.
    RecordsetSource source(rs, keyColumn);
    Columns(source, e);
}

// Writes the columns of a segment or teleporter (all but AutoID).
struct Writer {
    // Has the same Field interface as the two sources, so the Columns templates that read a row
    // can also write one.
    _Recordset& rs;
    // Set once and not reset, so a Writer serves a single row; each WriteFields makes a new one.
    bool first = true;
    template <typename T> void Field(const char* column, T& value) {
        if (first) { // AutoID is the database's
            first = false;
            return;
        }
        PutValue(rs, column, value);
    }
};

// ---------------------------------------------------------------------------------------------
// Condition pieces

SqlValue Int32Value(int32_t value) {
    return SqlValue::Integer(adInteger, value);
}
SqlValue TileValue(uint32_t value) {
    // A tile number uses all 32 bits unsigned, and values from 2147483648 on do not fit adInteger,
    // hence the 64-bit type.
    return SqlValue::Integer(adBigInt, value);
}
SqlValue ByteValue(uint8_t value) {
    return SqlValue::Integer(adUnsignedTinyInt, value);
}
SqlValue ShortValue(int32_t value) {
    return SqlValue::Integer(adSmallInt, value);
}
SqlValue CountryValue(uint16_t value) {
    // A country code is unsigned 16 bits; 65535 would not fit adSmallInt, so it is bound as a
    // 32-bit integer.
    return SqlValue::Integer(adInteger, value);
}

SqlCondition KeyCondition(int32_t autoID) {
    // AutoID 0 means "no key" and gives an empty condition. An empty condition restricts nothing,
    // so a caller that deletes or queries with it reaches the whole table.
    SqlCondition c;
    if (autoID != 0) {
        c.AndEquals("AutoID", Int32Value(autoID));
    }
    return c;
}

void AttributeIdentity(SqlCondition& c, const char* parentColumn, int32_t parent,
                       const REAttributeValues& e) {
    // Describes the row by its content, without AutoID. Only the two value columns of ValueType
    // are compared, the same pair WriteAttribute fills. An int attribute with 50 in direction 1,
    // null in direction 2 and no period asks for parent, Code, ValueType, "REPeriodAutoID IS
    // NULL", "Dir1ValueInt = ?" and "Dir2ValueInt IS NULL", with four bound values.
    c.AndEquals(parentColumn, Int32Value(parent));
    c.AndEquals("Code", ShortValue(e.Code));
    c.AndEquals("ValueType", ShortValue(e.ValueType));
    c.AndNullable("REPeriodAutoID", e.REPeriodAutoID.isNull, Int32Value(e.REPeriodAutoID.value));
    switch (e.ValueType) {
    case revaluetype::kInt:
        c.AndNullable("Dir1ValueInt", e.Dir1ValueInt.isNull, Int32Value(e.Dir1ValueInt.value));
        c.AndNullable("Dir2ValueInt", e.Dir2ValueInt.isNull, Int32Value(e.Dir2ValueInt.value));
        break;
    case revaluetype::kBool:
        c.AndNullable("Dir1ValueBool", e.Dir1ValueBool.isNull,
                      SqlValue::Bool(e.Dir1ValueBool.value));
        c.AndNullable("Dir2ValueBool", e.Dir2ValueBool.isNull,
                      SqlValue::Bool(e.Dir2ValueBool.value));
        break;
    case revaluetype::kString:
        c.AndNullable("Dir1ValueString", e.Dir1ValueString.isNull,
                      SqlValue::Text(Wide(e.Dir1ValueString.value)));
        c.AndNullable("Dir2ValueString", e.Dir2ValueString.isNull,
                      SqlValue::Text(Wide(e.Dir2ValueString.value)));
        break;
    case revaluetype::kFloat:
        c.AndNullable("Dir1ValueFloat", e.Dir1ValueFloat.isNull,
                      SqlValue::Double(e.Dir1ValueFloat.value));
        c.AndNullable("Dir2ValueFloat", e.Dir2ValueFloat.isNull,
                      SqlValue::Double(e.Dir2ValueFloat.value));
        break;
    default:
        // A type outside the four adds no value column; the condition then rests on parent, Code,
        // ValueType and period.
        break;
    }
}

SqlCondition AttributeFilter(int32_t autoID, const char* parentColumn, int32_t parent,
                             const REAttributeValues& e) {
    // Each part set to something other than 0 narrows the filter, and the rest is ignored. Key 0,
    // parent 7 and no period give the parent column "= ?" with 7, that is, all attributes of that
    // parent. With nothing set the condition is empty and matches every row.
    SqlCondition c = KeyCondition(autoID);
    if (parent != 0) {
        c.AndEquals(parentColumn, Int32Value(parent));
    }
    // A null period means "any period" here, whereas AttributeIdentity takes it as "without a
    // period".
    if (!e.REPeriodAutoID.isNull && e.REPeriodAutoID.value != 0) {
        c.AndEquals("REPeriodAutoID", Int32Value(e.REPeriodAutoID.value));
    }
    return c;
}

void WriteAttribute(_Recordset& rs, const char* parentColumn, int32_t parent,
                    const REAttributeValues& e) {
    // AutoID is left out because the database assigns it. The columns of the other value types are
    // not touched.
    PutValue(rs, parentColumn, parent);
    PutValue(rs, "Code", e.Code);
    PutValue(rs, "ValueType", e.ValueType);
    // A null value is not put at all, so its column stays as the recordset row has it.
    // PutNullable, used for periods, writes NULL explicitly instead.
    auto pair = [&](const char* c1, const auto& v1, const char* c2, const auto& v2) {
        if (!v1.isNull) {
            PutValue(rs, c1, v1.value);
        }
        if (!v2.isNull) {
            PutValue(rs, c2, v2.value);
        }
    };
    switch (e.ValueType) {
    case revaluetype::kInt:
        pair("Dir1ValueInt", e.Dir1ValueInt, "Dir2ValueInt", e.Dir2ValueInt);
        break;
    case revaluetype::kBool:
        pair("Dir1ValueBool", e.Dir1ValueBool, "Dir2ValueBool", e.Dir2ValueBool);
        break;
    case revaluetype::kString:
        pair("Dir1ValueString", e.Dir1ValueString, "Dir2ValueString", e.Dir2ValueString);
        break;
    case revaluetype::kFloat:
        pair("Dir1ValueFloat", e.Dir1ValueFloat, "Dir2ValueFloat", e.Dir2ValueFloat);
        break;
    default:
        break;
    }
    if (!e.REPeriodAutoID.isNull) {
        PutValue(rs, "REPeriodAutoID", e.REPeriodAutoID.value);
    }
}

// Writes a nullable 32-bit column.
void PutNullable(_Recordset& rs, const char* column, const Nullable<int32_t>& value) {
    // Writes the NULL explicitly, so a value the row held before is replaced.
    if (value.isNull) {
        PutNull(rs, column);
    } else {
        PutValue(rs, column, value.value);
    }
}

// The 8-bit period columns are stored as signed 32-bit values, sign-extended.
void PutPeriodByte(_Recordset& rs, const char* column, const Nullable<uint8_t>& value) {
    if (value.isNull) {
        PutNull(rs, column);
    } else {
        // Example: 200 becomes -56 as a signed byte and is stored as the 32-bit value -56. Reading
        // takes the low 8 bits and yields 200 again.
        PutValue(rs, column, int32_t{static_cast<int8_t>(value.value)});
    }
}

SqlValue PeriodByteValue(uint8_t value) {
    // Must extend the sign exactly as PutPeriodByte does. Compared as plain 200, a stored -56
    // would not be found.
    return Int32Value(static_cast<int8_t>(value));
}

// ---------------------------------------------------------------------------------------------
// The join table

using JoinKey = std::pair<std::string, std::string>;

const std::map<JoinKey, std::string>& JoinTable() {
    // Built on the first call and constant afterwards. Each pair stands in one order only, and
    // GetJoinClause tries both. The two "%w" marks of an entry take the table hint, one behind
    // each table name.
    static const std::map<JoinKey, std::string> table{
        {{RESegment::kTableName, RESegmentAttribute::kTableName},
         "RESegmentAttribute %w INNER JOIN RESegment %w ON RESegment.AutoID = "
         "RESegmentAttribute.RESegmentAutoID"},
        {{RETeleporter::kTableName, RETeleporterAttribute::kTableName},
         "RETeleporterAttribute %w INNER JOIN RETeleporter %w ON RETeleporter.AutoID = "
         "RETeleporterAttribute.RETeleporterAutoID"},
    };
    return table;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// REEntityADO

SqlCondition REEntityADO::GetKeyCondition() const {
    return KeyCondition(AutoID);
}

AnsiString REEntityADO::GetJoinClause(const REEntityADO& other, const AnsiString& hint) const {
    // The pair is looked up in both orders, so it makes no difference which of the two entities is
    // asked. The text found is the same either way, with the attribute table named first.
    const std::string self = TableName().CStr();
    const std::string theirs = other.TableName().CStr();
    const auto& table = JoinTable();
    auto found = table.find({self, theirs});
    if (found == table.end()) {
        found = table.find({theirs, self});
    }
    if (found == table.end()) {
        // The empty text tells the caller that the two tables cannot be joined; that includes two
        // entities of the same table.
        return AnsiString();
    }
    std::string text = found->second;
    const std::string replacement = hint.IsEmpty() ? std::string() : std::string(hint.CStr());
    // With the hint "WITH (NOLOCK)" the text begins "RESegmentAttribute WITH (NOLOCK) INNER JOIN
    // RESegment WITH (NOLOCK) ON". The search goes on behind the inserted text, so the loop ends
    // even if the hint itself held "%w".
    for (size_t at = text.find("%w"); at != std::string::npos;
         at = text.find("%w", at + replacement.size())) {
        text.replace(at, 2, replacement);
    }
    return AnsiString(text.c_str());
}

// --- RESegmentADO

AnsiString RESegmentADO::GetColumnList() const {
    // AutoID carries the table name because in a join both tables have a column of that name. The
    // other names occur in only one of the two joined tables and can stand alone. The order is
    // that of Columns for RESegment.
    return "RESegment.AutoID,CountryCode,SnippetTileID,SnippetX1,SnippetY1,SnippetN1,SnippetX2,"
           "SnippetY2,SnippetN2,FromNodeTileID,FromNodeX,FromNodeY,FromNodeN,ToNodeTileID,"
           "ToNodeX,ToNodeY,ToNodeN,FromX,FromY,ToX,ToY,REAttributeSetAutoID";
}

SqlCondition RESegmentADO::GetIdentityCondition() const {
    // A segment is recognised by its edge key and its attribute set. The node ids and map
    // positions are left out, so a row with the same edge in the same set matches even if those
    // differ.
    SqlCondition c;
    c.AndEquals("CountryCode", CountryValue(CountryCode));
    c.AndEquals("SnippetTileID", TileValue(SnippetTileID));
    c.AndEquals("SnippetX1", ByteValue(SnippetX1));
    c.AndEquals("SnippetY1", ByteValue(SnippetY1));
    c.AndEquals("SnippetN1", ByteValue(SnippetN1));
    c.AndEquals("SnippetX2", ByteValue(SnippetX2));
    c.AndEquals("SnippetY2", ByteValue(SnippetY2));
    c.AndEquals("SnippetN2", ByteValue(SnippetN2));
    c.AndEquals("REAttributeSetAutoID", Int32Value(REAttributeSetAutoID));
    return c;
}

SqlCondition RESegmentADO::GetFilterCondition() const {
    // Empty when both key and attribute set are 0, which selects the whole table; otherwise the
    // set alone gives all its segments.
    SqlCondition c = GetKeyCondition();
    if (REAttributeSetAutoID != 0) {
        c.AndEquals("REAttributeSetAutoID", Int32Value(REAttributeSetAutoID));
    }
    return c;
}

void RESegmentADO::WriteFields(_Recordset& recordset) const {
    Writer w{recordset};
    Columns(w, const_cast<RESegmentADO&>(
                   *this)); // NOLINT(cppcoreguidelines-pro-type-const-cast): the writer only reads
}

void RESegmentADO::ReadFields(_Recordset& recordset, const AnsiString& keyColumn) {
    ReadRecordset(recordset, keyColumn, static_cast<RESegment&>(*this));
}

void RESegmentADO::ReadRow(SAFEARRAY& rows, int32_t& column, int32_t row) {
    // Starts at the caller's column and leaves it 22 further on, ready for the entity that follows
    // in a joined row.
    RowSource source(rows, column, row);
    Columns(source, static_cast<RESegment&>(*this));
}

std::unique_ptr<REEntityADO> RESegmentADO::Clone() const {
    return std::make_unique<RESegmentADO>(*this);
}

// --- RETeleporterADO

AnsiString RETeleporterADO::GetColumnList() const {
    return "RETeleporter.AutoID,FromNodeCountryCode,FromNodeTileID,FromNodeX,FromNodeY,FromNodeN,"
           "ToNodeCountryCode,ToNodeTileID,ToNodeX,ToNodeY,ToNodeN,FromX,FromY,ToX,ToY,"
           "REAttributeSetAutoID";
}

SqlCondition RETeleporterADO::GetIdentityCondition() const {
    // Both nodes carry their own country code, since the two ends may lie in different ones. The
    // map positions are left out; MakeTeleporterEntity derives them from the nodes.
    SqlCondition c;
    c.AndEquals("FromNodeCountryCode", CountryValue(FromNodeCountryCode));
    c.AndEquals("FromNodeTileID", TileValue(FromNodeTileID));
    c.AndEquals("FromNodeX", ByteValue(FromNodeX));
    c.AndEquals("FromNodeY", ByteValue(FromNodeY));
    c.AndEquals("FromNodeN", ByteValue(FromNodeN));
    c.AndEquals("ToNodeCountryCode", CountryValue(ToNodeCountryCode));
    c.AndEquals("ToNodeTileID", TileValue(ToNodeTileID));
    c.AndEquals("ToNodeX", ByteValue(ToNodeX));
    c.AndEquals("ToNodeY", ByteValue(ToNodeY));
    c.AndEquals("ToNodeN", ByteValue(ToNodeN));
    c.AndEquals("REAttributeSetAutoID", Int32Value(REAttributeSetAutoID));
    return c;
}

SqlCondition RETeleporterADO::GetFilterCondition() const {
    // Same rule as for segments: key and attribute set narrow the filter when they are not 0.
    SqlCondition c = GetKeyCondition();
    if (REAttributeSetAutoID != 0) {
        c.AndEquals("REAttributeSetAutoID", Int32Value(REAttributeSetAutoID));
    }
    return c;
}

void RETeleporterADO::WriteFields(_Recordset& recordset) const {
    Writer w{recordset};
    Columns(w, const_cast<RETeleporterADO&>(
                   *this)); // NOLINT(cppcoreguidelines-pro-type-const-cast): the writer only reads
}

void RETeleporterADO::ReadFields(_Recordset& recordset, const AnsiString& keyColumn) {
    ReadRecordset(recordset, keyColumn, static_cast<RETeleporter&>(*this));
}

void RETeleporterADO::ReadRow(SAFEARRAY& rows, int32_t& column, int32_t row) {
    RowSource source(rows, column, row);
    Columns(source, static_cast<RETeleporter&>(*this));
}

std::unique_ptr<REEntityADO> RETeleporterADO::Clone() const {
    return std::make_unique<RETeleporterADO>(*this);
}

// --- RESegmentAttributeADO

AnsiString RESegmentAttributeADO::GetColumnList() const {
    // The 13 names follow AttributeColumns with AutoID in front: bool, int, float and string pairs
    // in that order, then the period. A change in one place needs the same change in the other and
    // in the teleporter's list.
    return "RESegmentAttribute.AutoID,RESegmentAutoID,Code,ValueType,Dir1ValueBool,Dir2ValueBool,"
           "Dir1ValueInt,Dir2ValueInt,Dir1ValueFloat,Dir2ValueFloat,Dir1ValueString,"
           "Dir2ValueString,REPeriodAutoID";
}

SqlCondition RESegmentAttributeADO::GetIdentityCondition() const {
    SqlCondition c;
    AttributeIdentity(c, "RESegmentAutoID", RESegmentAutoID, *this);
    return c;
}

SqlCondition RESegmentAttributeADO::GetFilterCondition() const {
    return AttributeFilter(AutoID, "RESegmentAutoID", RESegmentAutoID, *this);
}

void RESegmentAttributeADO::WriteFields(_Recordset& recordset) const {
    WriteAttribute(recordset, "RESegmentAutoID", RESegmentAutoID, *this);
}

void RESegmentAttributeADO::ReadFields(_Recordset& recordset, const AnsiString& keyColumn) {
    RecordsetSource source(recordset, keyColumn);
    // Goes through Field like the other columns, so a key that stands under another name in the
    // recordset is found through keyColumn.
    source.Field("AutoID", AutoID);
    AttributeColumns(source, "RESegmentAutoID", RESegmentAutoID, *this);
}

void RESegmentAttributeADO::ReadRow(SAFEARRAY& rows, int32_t& column, int32_t row) {
    RowSource source(rows, column, row);
    // Read before the shared columns because AutoID is the first column of the list;
    // AttributeColumns then starts at the parent column.
    source.Field("AutoID", AutoID);
    AttributeColumns(source, "RESegmentAutoID", RESegmentAutoID, *this);
}

std::unique_ptr<REEntityADO> RESegmentAttributeADO::Clone() const {
    return std::make_unique<RESegmentAttributeADO>(*this);
}

// --- RETeleporterAttributeADO

AnsiString RETeleporterAttributeADO::GetColumnList() const {
    return "RETeleporterAttribute.AutoID,RETeleporterAutoID,Code,ValueType,Dir1ValueBool,"
           "Dir2ValueBool,Dir1ValueInt,Dir2ValueInt,Dir1ValueFloat,Dir2ValueFloat,"
           "Dir1ValueString,Dir2ValueString,REPeriodAutoID";
}

SqlCondition RETeleporterAttributeADO::GetIdentityCondition() const {
    SqlCondition c;
    // Same comparison as for segment attributes, with the teleporter as parent.
    AttributeIdentity(c, "RETeleporterAutoID", RETeleporterAutoID, *this);
    return c;
}

SqlCondition RETeleporterAttributeADO::GetFilterCondition() const {
    return AttributeFilter(AutoID, "RETeleporterAutoID", RETeleporterAutoID, *this);
}

void RETeleporterAttributeADO::WriteFields(_Recordset& recordset) const {
    WriteAttribute(recordset, "RETeleporterAutoID", RETeleporterAutoID, *this);
}

void RETeleporterAttributeADO::ReadFields(_Recordset& recordset, const AnsiString& keyColumn) {
    RecordsetSource source(recordset, keyColumn);
    source.Field("AutoID", AutoID);
    AttributeColumns(source, "RETeleporterAutoID", RETeleporterAutoID, *this);
}

void RETeleporterAttributeADO::ReadRow(SAFEARRAY& rows, int32_t& column, int32_t row) {
    RowSource source(rows, column, row);
    source.Field("AutoID", AutoID);
    AttributeColumns(source, "RETeleporterAutoID", RETeleporterAutoID, *this);
}

std::unique_ptr<REEntityADO> RETeleporterAttributeADO::Clone() const {
    return std::make_unique<RETeleporterAttributeADO>(*this);
}

// --- REPeriodADO

AnsiString REPeriodADO::GetColumnList() const {
    return "REPeriod.AutoID, BeginTime, EndTime, IsRecurrent, Frequence, Duration, Reference, "
           "BeginMonth, BeginDay, Months";
}

SqlCondition REPeriodADO::GetIdentityCondition() const {
    // A period has no name or parent, so all nine columns behind AutoID make up its identity.
    // Nullable ones are matched with IS NULL, so a period without an end does not match one with
    // an end.
    SqlCondition c;
    c.AndNullable("BeginTime", BeginTime.isNull, Int32Value(BeginTime.value));
    c.AndNullable("EndTime", EndTime.isNull, Int32Value(EndTime.value));
    c.AndEquals("IsRecurrent", SqlValue::Bool(IsRecurrent));
    c.AndNullable("Frequence", Frequence.isNull, Int32Value(Frequence.value));
    c.AndNullable("Duration", Duration.isNull, Int32Value(Duration.value));
    c.AndNullable("Reference", Reference.isNull, Int32Value(Reference.value));
    c.AndNullable("BeginMonth", BeginMonth.isNull, PeriodByteValue(BeginMonth.value));
    c.AndNullable("BeginDay", BeginDay.isNull, PeriodByteValue(BeginDay.value));
    c.AndNullable("Months", Months.isNull, PeriodByteValue(Months.value));
    return c;
}

SqlCondition REPeriodADO::GetFilterCondition() const {
    // Only the key counts. A template with BeginTime or other fields set but AutoID 0 still
    // selects all periods.
    return GetKeyCondition();
}

void REPeriodADO::WriteFields(_Recordset& recordset) const {
    // Written one by one instead of through Writer, since NULLs must be stored as such and the
    // last three columns need the sign-extended form that PeriodByteValue searches for.
    PutNullable(recordset, "BeginTime", BeginTime);
    PutNullable(recordset, "EndTime", EndTime);
    PutValue(recordset, "IsRecurrent", IsRecurrent);
    PutNullable(recordset, "Frequence", Frequence);
    PutNullable(recordset, "Duration", Duration);
    PutNullable(recordset, "Reference", Reference);
    PutPeriodByte(recordset, "BeginMonth", BeginMonth);
    PutPeriodByte(recordset, "BeginDay", BeginDay);
    PutPeriodByte(recordset, "Months", Months);
}

void REPeriodADO::ReadFields(_Recordset& recordset, const AnsiString& keyColumn) {
    ReadRecordset(recordset, keyColumn, static_cast<REPeriod&>(*this));
}

void REPeriodADO::ReadRow(SAFEARRAY& rows, int32_t& column, int32_t row) {
    RowSource source(rows, column, row);
    Columns(source, static_cast<REPeriod&>(*this));
}

std::unique_ptr<REEntityADO> REPeriodADO::Clone() const {
    return std::make_unique<REPeriodADO>(*this);
}

// --- REAttributeSetADO

AnsiString REAttributeSetADO::GetColumnList() const {
    return "REAttributeSet.AutoID, Name, Description, CreationTime, LastModifiedTime";
}

SqlCondition REAttributeSetADO::GetIdentityCondition() const {
    // Both times are part of the identity, so two sets with equal name and description but
    // different times count as different rows.
    SqlCondition c;
    c.AndEquals("Name", SqlValue::Text(Wide(Name)));
    c.AndNullable("Description", Description.isNull, SqlValue::Text(Wide(Description.value)));
    c.AndEquals("CreationTime", Int32Value(CreationTime));
    c.AndEquals("LastModifiedTime", Int32Value(LastModifiedTime));
    return c;
}

SqlCondition REAttributeSetADO::GetFilterCondition() const {
    return GetKeyCondition();
}

void REAttributeSetADO::WriteFields(_Recordset& recordset) const {
    PutValue(recordset, "Name", Name);
    // A null description is stored as NULL, the form GetIdentityCondition looks for with IS NULL.
    if (Description.isNull) {
        PutNull(recordset, "Description");
    } else {
        PutValue(recordset, "Description", Description.value);
    }
    // Sent as VT_I4 by hand; PutValue for an int32_t would send VT_INT.
    PutWith(recordset, "CreationTime", VT_I4, [&](VARIANT& v) { v.lVal = CreationTime; });
    PutWith(recordset, "LastModifiedTime", VT_I4, [&](VARIANT& v) { v.lVal = LastModifiedTime; });
}

void REAttributeSetADO::ReadFields(_Recordset& recordset, const AnsiString& keyColumn) {
    ReadRecordset(recordset, keyColumn, static_cast<REAttributeSet&>(*this));
}

void REAttributeSetADO::ReadRow(SAFEARRAY& rows, int32_t& column, int32_t row) {
    RowSource source(rows, column, row);
    Columns(source, static_cast<REAttributeSet&>(*this));
}

std::unique_ptr<REEntityADO> REAttributeSetADO::Clone() const {
    return std::make_unique<REAttributeSetADO>(*this);
}

// ---------------------------------------------------------------------------------------------
// Entities and their twins

std::unique_ptr<REEntityADO> MakeEntityADO(const REEntity& entity) {
    // The result is a copy made as the database twin of the entity's class. Later changes to the
    // twin do not reach the original until CopyBack is called. A class not listed gives nullptr,
    // which callers have to check.
    if (const auto* e = dynamic_cast<const RESegment*>(&entity)) {
        return std::make_unique<RESegmentADO>(*e);
    }
    if (const auto* e = dynamic_cast<const RETeleporter*>(&entity)) {
        return std::make_unique<RETeleporterADO>(*e);
    }
    if (const auto* e = dynamic_cast<const RESegmentAttribute*>(&entity)) {
        return std::make_unique<RESegmentAttributeADO>(*e);
    }
    if (const auto* e = dynamic_cast<const RETeleporterAttribute*>(&entity)) {
        return std::make_unique<RETeleporterAttributeADO>(*e);
    }
    if (const auto* e = dynamic_cast<const REPeriod*>(&entity)) {
        return std::make_unique<REPeriodADO>(*e);
    }
    if (const auto* e = dynamic_cast<const REAttributeSet*>(&entity)) {
        return std::make_unique<REAttributeSetADO>(*e);
    }
    return nullptr;
}

namespace {
template <typename Entity> bool CopyAs(const REEntityADO& source, REEntity& target) {
    const auto* from = dynamic_cast<const Entity*>(&source);
    auto* to = dynamic_cast<Entity*>(&target);
    // Both objects must be of the class or derived from it. A twin passes because it derives from
    // its entity, and the assignment then copies just the entity part.
    if (from == nullptr || to == nullptr) {
        return false;
    }
    *to = *from;
    return true;
}
} // namespace

// Tries the classes in turn and stops at the first that fits both objects. If source and target
// are of different kinds, target stays unchanged and the caller is not told.
void CopyBack(const REEntityADO& source, REEntity& target) {
    (void)(CopyAs<RESegment>(source, target) || CopyAs<RETeleporter>(source, target) ||
           CopyAs<RESegmentAttribute>(source, target) ||
           CopyAs<RETeleporterAttribute>(source, target) || CopyAs<REPeriod>(source, target) ||
           CopyAs<REAttributeSet>(source, target));
}

// ---------------------------------------------------------------------------------------------
// Conversions

void MakeSegmentEntity(const CUniqueEdge& key, int32_t fromX, int32_t fromY, int32_t toX,
                       int32_t toY, const UniqueGeoID& fromNode, const UniqueGeoID& toNode,
                       RESegment& e) {
    // Starts a row without a key, since the database assigns one. REAttributeSetAutoID is not set
    // here; the caller fills it in, and GetIdentityCondition depends on it.
    e.AutoID = 0;
    // The data set id is kept as its unsigned 16-bit pattern: -1 is stored as 65535, and
    // GetSegmentKey casts it back to -1.
    e.CountryCode = static_cast<uint16_t>(key.dataSetId);
    e.SnippetTileID = key.tileNumber;
    e.SnippetX1 = key.from.x;
    e.SnippetY1 = key.from.y;
    e.SnippetN1 = key.from.n;
    e.SnippetX2 = key.to.x;
    e.SnippetY2 = key.to.y;
    e.SnippetN2 = key.to.n;
    // Only tile and offset of the nodes are stored. Their level is dropped, as a segment row has a
    // single country code, taken from the edge key.
    e.FromNodeTileID = fromNode.tileNumber;
    e.FromNodeX = fromNode.offset.x;
    e.FromNodeY = fromNode.offset.y;
    e.FromNodeN = fromNode.offset.n;
    e.ToNodeTileID = toNode.tileNumber;
    e.ToNodeX = toNode.offset.x;
    e.ToNodeY = toNode.offset.y;
    e.ToNodeN = toNode.offset.n;
    e.FromX = fromX;
    e.FromY = fromY;
    e.ToX = toX;
    e.ToY = toY;
}

// Inverse of the key part of MakeSegmentEntity; node ids and map positions play no part in the
// key.
CUniqueEdge GetSegmentKey(const RESegment& e) {
    CUniqueEdge key;
    key.dataSetId = static_cast<int16_t>(e.CountryCode);
    key.tileNumber = e.SnippetTileID;
    key.from.Set(e.SnippetX1, e.SnippetY1, e.SnippetN1);
    key.to.Set(e.SnippetX2, e.SnippetY2, e.SnippetN2);
    return key;
}

void GetTeleporterNodeKeys(const RETeleporter& e, UniqueGeoID& fromNode, UniqueGeoID& toNode) {
    // For teleporters the country code column holds the node's level, cast to the signed 16-bit
    // type, the reverse of MakeTeleporterEntity.
    fromNode = UniqueGeoID(static_cast<int16_t>(e.FromNodeCountryCode), e.FromNodeTileID,
                           e.FromNodeX, e.FromNodeY, e.FromNodeN);
    toNode = UniqueGeoID(static_cast<int16_t>(e.ToNodeCountryCode), e.ToNodeTileID, e.ToNodeX,
                         e.ToNodeY, e.ToNodeN);
}

int32_t GridToMapUnits(int64_t grid) {
    // The integer part of (grid * 4.809543 + 0.5); grid positions are never negative.
    const double units = std::floor(static_cast<double>(grid) * 4.809543 + 0.5);
    // Adding 0.5 before the floor rounds to the nearest whole unit, then the offset shifts the
    // origin. Grid 0 gives -20015087; grid 100 gives 480.95 + 0.5, cut to 481, and so -20014606.
    return static_cast<int32_t>(static_cast<int64_t>(units) - 20015087);
}

void NodeToMapUnits(const UniqueGeoID& node, int32_t& x, int32_t& y) {
    // The tile number holds the x tile in its upper and the y tile in its lower 16 bits, and a
    // tile spans 254 grid steps. Tile 0x00020003 with offset 10, 20 gives grid x = 2 * 254 + 10 =
    // 518 and y = 3 * 254 + 20 = 782, which become -20012596 and -20011326.
    const int64_t gridX = int64_t{node.tileNumber >> 16} * 254 + node.offset.x;
    const int64_t gridY = int64_t{node.tileNumber & 0xFFFF} * 254 + node.offset.y;
    x = GridToMapUnits(gridX);
    y = GridToMapUnits(gridY);
}

void MakeTeleporterEntity(const UniqueGeoID& fromNode, const UniqueGeoID& toNode, RETeleporter& e) {
    // As with segments, the key is 0 and REAttributeSetAutoID is left to the caller.
    e.AutoID = 0;
    e.FromNodeCountryCode = static_cast<uint16_t>(fromNode.level);
    e.FromNodeTileID = fromNode.tileNumber;
    e.FromNodeX = fromNode.offset.x;
    e.FromNodeY = fromNode.offset.y;
    e.FromNodeN = fromNode.offset.n;
    e.ToNodeCountryCode = static_cast<uint16_t>(toNode.level);
    e.ToNodeTileID = toNode.tileNumber;
    e.ToNodeX = toNode.offset.x;
    e.ToNodeY = toNode.offset.y;
    e.ToNodeN = toNode.offset.n;
    // The map positions are computed from the node ids just stored, whereas MakeSegmentEntity
    // receives them from its caller.
    NodeToMapUnits(fromNode, e.FromX, e.FromY);
    NodeToMapUnits(toNode, e.ToX, e.ToY);
}

void AttributeSetToRecord(const REAttributeSet& e, AttributeSetRecord& record) {
    record.ID = e.AutoID;
    record.Name = AnsiString(e.Name);
    // The record has no null, so a missing description becomes the empty text.
    record.Description = e.Description.isNull ? AnsiString() : AnsiString(e.Description.value);
    record.CreationTime = e.CreationTime;
    record.LastModifiedTime = e.LastModifiedTime;
}

void RecordToAttributeSet(const AttributeSetRecord& record, REAttributeSet& e) {
    e.AutoID = record.ID;
    e.Name = WideString(record.Name);
    // The reverse step stores an empty description as NULL. An empty but non-null description
    // therefore turns into NULL after a trip through the record.
    if (record.Description.IsEmpty()) {
        e.Description.SetNull();
    } else {
        e.Description.Set(WideString(record.Description));
    }
    e.CreationTime = record.CreationTime;
    e.LastModifiedTime = record.LastModifiedTime;
}

void AttributeValueToEntity(const SegmentAttributeValue& value, REAttributeValues& e,
                            int32_t& autoID) {
    // The key is returned separately because REAttributeValues holds only the part shared by both
    // attribute tables. The period is not set here either.
    autoID = value.identifier;
    e.Code = static_cast<int16_t>(value.code);
    // One ValueType covers both directions. It comes from the first value, or from the second when
    // the first is empty; a second value of another kind is converted to the type of the first.
    const AttributeValueKind kind =
        value.first.IsEmpty() ? value.second.Kind() : value.first.Kind();
    switch (kind) {
    case avkBool:
        e.ValueType = revaluetype::kBool;
        break;
    // Short and int share one type, so a short comes back from EntityToAttributeValue as an int.
    case avkShort:
    case avkInt:
        e.ValueType = revaluetype::kInt;
        break;
    case avkDouble:
        e.ValueType = revaluetype::kFloat;
        break;
    case avkText:
        e.ValueType = revaluetype::kString;
        break;
    default:
        e.ValueType = 0;
        break;
    }
    auto store = [&](const AttributeValue& v, Nullable<bool>& b, Nullable<int32_t>& i,
                     Nullable<double>& d, Nullable<Utf8String>& s) {
        if (v.IsEmpty()) {
            // An empty direction leaves its fields as they are. The entity should thus arrive with
            // null value fields, or old values would remain.
            return;
        }
        switch (e.ValueType) {
        case revaluetype::kBool:
            // Only the low 8 bits decide: 1 gives true, 256 gives false.
            b.Set((v.ConvertTo(avkInt).AsInt() & 0xFF) != 0);
            break;
        case revaluetype::kInt:
            i.Set(v.ConvertTo(avkInt).AsInt());
            break;
        case revaluetype::kFloat:
            d.Set(v.ConvertTo(avkDouble).AsDouble());
            break;
        case revaluetype::kString:
            s.Set(v.ConvertTo(avkText).AsText());
            break;
        default:
            break;
        }
    };
    // Must come after the switch above, because store picks the field to fill by e.ValueType.
    store(value.first, e.Dir1ValueBool, e.Dir1ValueInt, e.Dir1ValueFloat, e.Dir1ValueString);
    store(value.second, e.Dir2ValueBool, e.Dir2ValueInt, e.Dir2ValueFloat, e.Dir2ValueString);
}

void EntityToAttributeValue(const REAttributeValues& e, int32_t autoID,
                            SegmentAttributeValue& value) {
    value.identifier = autoID;
    value.code = e.Code;
    // Both directions are emptied first, so a null column or an unknown ValueType yields an empty
    // value and nothing left over from an earlier use.
    value.first = AttributeValue();
    value.second = AttributeValue();
    auto load = [&](AttributeValue& v, const Nullable<bool>& b, const Nullable<int32_t>& i,
                    const Nullable<double>& d, const Nullable<Utf8String>& s) {
        // Only the column of ValueType is looked at; content in the other value columns is
        // ignored.
        switch (e.ValueType) {
        case revaluetype::kInt:
            if (!i.isNull) {
                v = AttributeValue::Int(i.value);
            }
            break;
        case revaluetype::kBool:
            if (!b.isNull) {
                v = AttributeValue::Bool(b.value);
            }
            break;
        case revaluetype::kString:
            if (!s.isNull) {
                v = AttributeValue::Text(s.value);
            }
            break;
        case revaluetype::kFloat:
            if (!d.isNull) {
                v = AttributeValue::Double(d.value);
            }
            break;
        default:
            break;
        }
    };
    load(value.first, e.Dir1ValueBool, e.Dir1ValueInt, e.Dir1ValueFloat, e.Dir1ValueString);
    load(value.second, e.Dir2ValueBool, e.Dir2ValueInt, e.Dir2ValueFloat, e.Dir2ValueString);
}

namespace {
// Periods use 0 for "not set" where the table uses NULL. Together with ZeroIfNull this keeps a
// round trip stable: 0 is stored as NULL and read back as 0.
template <typename T, typename V> void SetUnlessZero(Nullable<T>& field, V value) {
    if (value == 0) {
        field.SetNull();
    } else {
        field.Set(static_cast<T>(value));
    }
}
template <typename T> T ZeroIfNull(const Nullable<T>& field) {
    return field.isNull ? T{} : field.value;
}
} // namespace

void PeriodToEntity(const SegmentAttributeExtra& p, REPeriod& e) {
    // The period's ID is not taken over, so the entity counts as one without a key; EntityToPeriod
    // does pass the key back as ID.
    e.AutoID = 0;
    e.IsRecurrent = p.IsRecurrent != 0;
    SetUnlessZero(e.BeginTime, p.Begin);
    SetUnlessZero(e.EndTime, p.End);
    SetUnlessZero(e.Frequence, int32_t{p.Frequence});
    SetUnlessZero(e.Duration, p.Duration);
    SetUnlessZero(e.Reference, p.Reference);
    SetUnlessZero(e.BeginMonth, p.BeginMonth);
    // The signed day is kept as its byte pattern. -1 becomes 255 in the entity, PutPeriodByte
    // stores it as -1, reading gives 255, and the cast in EntityToPeriod restores -1.
    SetUnlessZero(e.BeginDay, static_cast<uint8_t>(p.BeginDay));
    SetUnlessZero(e.Months, p.Months);
}

void EntityToPeriod(const REPeriod& e, SegmentAttributeExtra& p) {
    p.ID = e.AutoID;
    p.IsRecurrent = e.IsRecurrent ? 1 : 0;
    p.Begin = ZeroIfNull(e.BeginTime);
    p.End = ZeroIfNull(e.EndTime);
    // Keeps the low 8 bits as a signed number; values from -128 to 127, which is what a period can
    // hold, come back unchanged.
    p.Frequence = static_cast<int8_t>(ZeroIfNull(e.Frequence));
    p.Duration = ZeroIfNull(e.Duration);
    p.Reference = ZeroIfNull(e.Reference);
    p.BeginMonth = ZeroIfNull(e.BeginMonth);
    p.BeginDay = static_cast<int8_t>(ZeroIfNull(e.BeginDay));
    p.Months = ZeroIfNull(e.Months);
}
