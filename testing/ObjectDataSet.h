#pragma once
// The map editor's in-memory object data set, built through the real recordset objects: a
// recordset on a client cursor with the 27 fields of the object records appended, opened
// without source or connection. Objects are added with the fields a test names; the others
// stay null. For filter, sort, find and clone tests and the filter benchmark.

#include "platform/ado/Ado.h"

#include <optional>
#include <string>

namespace fixtures {

struct DataSetField {
    const char16_t* name;
    DataTypeEnum type;
    LONG size;
};

// The object record's fields in their order.
inline constexpr DataSetField kDataSetFields[] = {
    {u"ObjectType", adInteger, 4},
    {u"Left_X", adInteger, 4},
    {u"Top_Y", adInteger, 4},
    {u"Right_X", adInteger, 4},
    {u"Bottom_Y", adInteger, 4},
    {u"NumberOfPoints", adInteger, 4},
    {u"ID", adInteger, 4},
    {u"GeoFlag", adInteger, 4},
    {u"PenColor", adInteger, 4},
    {u"BrushColor", adInteger, 4},
    {u"PenWidth", adInteger, 4},
    {u"PenStyle", adInteger, 4},
    {u"FillStyle", adInteger, 4},
    {u"ObjectGroup", adVarWChar, 50},
    {u"Description", adVarWChar, 1023},
    {u"TextOut", adVarWChar, 1023},
    {u"TextColor", adInteger, 4},
    {u"BkColor", adInteger, 4},
    {u"TextAlign", adInteger, 4},
    {u"ObjectAlign", adUnsignedTinyInt, 8},
    {u"TextFont", adVarWChar, 180},
    {u"Imagefile", adVarWChar, 255},
    {u"Stretch", adInteger, 4},
    {u"Layer", adInteger, 4},
    {u"MaxScale", adDouble, 8},
    {u"Note", adInteger, 4},
    {u"KOO", adLongVarWChar, 256},
};

struct DataSetObject {
    LONG id = 0;
    LONG layer = 0;
    LONG topY = 0;
    std::optional<std::u16string> group;       // ObjectGroup (50 characters at most)
    std::optional<std::u16string> description; // Description
    std::optional<double> maxScale;            // MaxScale
};

// An open, empty data set (static, batch optimistic). Throws _com_error on a failure.
ComPtr<_Recordset> MakeObjectDataSet();

// Adds the object as one row: AddNew, field puts, UpdateBatch(adAffectAll).
void AddObject(_Recordset* dataSet, const DataSetObject& object);

} // namespace fixtures
