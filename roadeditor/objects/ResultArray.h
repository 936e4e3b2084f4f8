#pragma once
// The one layout of every list the road editor returns to the host: a VARIANT holding a
// two-dimensional SAFEARRAY of VARIANTs, dimension 1 the field (0 to fields - 1, the members of
// the list's field enumeration), dimension 2 the row (0 to rows - 1, in the order the core
// returned them), so the field index varies fastest. A list without rows is VT_EMPTY.
//
// The caller owns the VARIANT and clears it. One thread at a time per array.

#include "common/variant/VariantArray.h"
#include "interfaces/roadeditor/RoadEditorEnums.h"

#include <cstdint>
#include <memory>

// Overwrites out (an out parameter, not cleared first) with the array of fields x rows empty
// variants and returns an accessor to fill it (SetAt(value, field, row)); with rows 0, out
// becomes VT_EMPTY and the accessor is null. An array that cannot be made throws
// std::bad_alloc with out VT_EMPTY.
std::unique_ptr<VariantArray> MakeResultArray(VARIANT& out, int32_t fields, int32_t rows);
