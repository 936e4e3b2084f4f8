#pragma once
// An in-memory object data set built through the real recordset objects: a recordset on a
// client cursor with the fields below appended, opened without source or connection. It holds
// the fields that the recordset tests, the filter fuzz target and the filter benchmark reach,
// typed as the map editor types them in its own data set: whole numbers, a group name of 50
// characters at most, a long description and a scale. Objects are added with the fields a test
// names; the others stay null.

#include "platform/ado/Ado.h"

#include <optional>
#include <string>

namespace fixtures {

struct DataSetField {
    const char16_t* name;
    DataTypeEnum type;
    LONG size;
};

// The data set's fields in their order.
inline constexpr DataSetField kDataSetFields[] = {
    {u"ID", adInteger, 4},
    {u"Layer", adInteger, 4},
    {u"Top_Y", adInteger, 4},
    {u"ObjectGroup", adVarWChar, 50},
    {u"Description", adVarWChar, 1023},
    {u"MaxScale", adDouble, 8},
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
