#pragma once
// The view's two current-filter tables and the operations on them that the filter object, the
// condition collections and the view share.
//
// Condition table: a VARIANT holding a two-dimensional array of variants, rows x 10 columns
// (EFilterConditions), lower bounds 0; one row per condition, its part code (0 colour, 1 size,
// 2 shape) in column 1. A row named "NOT_USED" is a placeholder that keeps its part present.
// Property table: 1 row x 9 columns (EFilterProperties). The model takes both turned round
// (columns x rows), ToModelLayout turns a copy.
//
// An empty holder (VT_EMPTY) means the view has no current filter; reshaping treats it as a
// table of 0 rows and 10 columns.

#include "addressmonitor/geoindex/GeoIndexDB.h"

#include <string>
#include <string_view>

namespace addressmonitor {

inline constexpr std::u16string_view kNotUsed = u"NOT_USED";
inline constexpr std::u16string_view kNotUsedGerman = u"NICHT VERWENDET";
inline constexpr std::u16string_view kStandardFilter = u"Standard";
inline constexpr std::u16string_view kNoFilter = u"_NONE_";

// Condition parts.
enum EConditionPart : int32_t { cpColor = 0, cpSize = 1, cpShape = 2 };

// The defaults a placeholder row and Add store.
inline constexpr int32_t kDefaultColor = 0x00FF00;
inline constexpr int32_t kDefaultPixSize = 1;
inline constexpr double kDefaultMaxScale = 0.3;
inline constexpr int32_t kDefaultShape = fsPicture;
inline constexpr std::u16string_view kDefaultImageFile = u"unknown";

// The ways ReshapeConditions rebuilds the table.
enum EReshapeMode : int32_t { rmAddRow = 0, rmRemoveRow = 1, rmClearPart = 2, rmReset = 3 };

// Whether a filter names a column: the name trimmed of blanks is not empty and, upper-cased,
// neither "NOT_USED" nor "NICHT VERWENDET".
bool IsColumnInUse(std::u16string_view name);

// Rows of the table (0 for an empty holder or no array).
int32_t ConditionRows(VARIANT& table);
// The part code of a row (its low 16 bits); -1 outside the table.
int32_t ConditionPart(VARIANT& table, int32_t row);
// The row of the index-th condition of part (table order); -1 when there is none.
int32_t RowOfPart(VARIANT& table, int32_t part, int32_t index);
// The number of rows of part.
int32_t CountOfPart(VARIANT& table, int32_t part);

// Rebuilds the condition table (AddRow: an empty row 0 in front; RemoveRow: without row
// argument; ClearPart: without the rows of part argument, its placeholder last; Reset: the
// shape, size and colour placeholders). The holder receives the new table.
HRESULT ReshapeConditions(VARIANT& table, EReshapeMode mode, int32_t argument);

// A copy of a view-layout table turned into the model's layout (columns x rows); for the
// property table (properties true) only row 0, columns 0 to 8. An empty holder stays empty.
HRESULT ToModelLayout(const VARIANT& table, VARIANT& out, bool properties);

// The text of a cell, empty when it is no text.
std::u16string CellText(VARIANT& table, int32_t row, int32_t column);

} // namespace addressmonitor
