#pragma once
// The map editor's in-memory object data set, built through the real recordset objects: a
// recordset on a client cursor with the 27 fields of the object records appended, opened
// without source or connection. Objects are added with the fields a test names; the others
// stay null. For filter, sort, find and clone tests and the filter benchmark.

#include "platform/ado/Ado.h"

#include <optional>
#include <string>

namespace fixtures {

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
