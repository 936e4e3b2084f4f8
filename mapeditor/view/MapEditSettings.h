#pragma once
// The map editor module's settings and shared helpers: the settings file "MapEdit.ini" (the
// connect time-out and the display names of object groups), the vocabulary of object shapes
// and attribute columns, the SQL fragments the model and the view put into statements, the
// conversion of attribute values to their columns' types, and the module's texts.
//
// The settings are loaded once at module load, before any object exists, and only read
// afterwards; every other function keeps no state. No function fails towards its caller:
// a missing file or key gives the defaults, anything outside the tables an empty text or
// false.

#include "common/bstr/ExtPath.h"
#include "interfaces/mapeditor/MapEditorTypes.h"
#include "mapeditor/connection/ConnectionText.h"
#include "platform/com/Variant.h"

#include <cstdint>
#include <string>
#include <string_view>

// Reads "MapEdit\MapEdit.ini" under the root folder.
void LoadMapEditSettings();
// Reads the given settings file (a missing file gives the defaults).
void LoadMapEditSettingsFrom(const ExtPath& file);
void FreeMapEditSettings();

// Milliseconds an open of a database connection may take (default 10000).
int32_t ConnectTimeout();

// The display name of a shape's group: the exact language, else the same primary language,
// else the first text; empty for shapes without a group (0, 17 and outside 0 to 17).
ExtBSTR GroupName(int32_t shape, uint16_t language);
// GroupName in the language the map presenter of a map view or map model shows; without a
// reachable presenter, English.
ExtBSTR GroupNameForView(int32_t shape, IUnknown* mapViewOrModel);

bool IsRectShape(int32_t shape);
bool IsLineShape(int32_t shape);
bool IsPolyShape(int32_t shape);
bool IsPointShape(int32_t shape);
bool IsAnchoredShape(int32_t shape);
bool IsOpenShape(int32_t shape);

// The attribute column of an EFilterType id ("Note" for the rotation angle); empty for ids
// without one.
std::u16string AttributeColumnName(int32_t id);
bool HasAttributeColumn(int32_t id);
std::u16string FilterConditionKeyword(int32_t condition);

std::u16string IndexColumnList();
std::u16string AttributeColumnList();
std::u16string AreaColumnList();

// {left, top, right, bottom} in map units, top above bottom: objects whose box overlaps.
std::u16string RectangleCriterion(bool qualified, const RECT& rect);
// "ID = a OR ID = b ..." over the first `count` fields of the comma-separated list, or, when
// qualified, "%IndexTab%.ID IN (list)". The list must hold decimal IDs only: it is pasted.
std::u16string IdListCriterion(bool qualified, std::u16string_view idList, int32_t count);
// The text with every apostrophe turned into a backtick.
std::u16string SqlTextLiteral(std::u16string_view text);

// The type an input value of an attribute id is converted to: texts for the text columns,
// VT_UI1 for the object alignment, VT_I4 for the other ids up to the rotation angle; VT_EMPTY
// (left as it is) for MaxScale, the reference point and ids outside.
VARTYPE InputTypeOf(int32_t id);
// Converts the values of a two-row object array in place, by each entry's attribute id.
void NormalizeInputData(VARIANT& data);
// One value converted to its column's type, owned by the caller; empty when it does not
// convert.
VARIANT ToColumnVariant(const VARIANT& value, int32_t id);
// Whether objects of a group with this maximum scale show at the scale.
bool IsVisibleAtScale(const VARIANT& maxScale, double scale);

// A numbered text of the module's string table in the user's language where the table has
// it, else in English; null for a number without one. The text lives as long as the module.
const char16_t* ModuleText(int32_t number);
// The same text as a string (empty for a number without one).
ExtBSTR LoadResourceText(int32_t number);
// The system's message for an error code, a system error code or a result code, with its
// trailing line break; empty for a code without one.
ExtBSTR SystemErrorText(uint32_t code);

// Numbers of the module's string table that the store uses.
inline constexpr int32_t kTextDeleteFolderFailed = 101;
inline constexpr int32_t kTextProviderErrorPrefix = 102;
inline constexpr int32_t kTextDeleteSettingsFailed = 115;
inline constexpr int32_t kTextCreateFolderFailed = 128;
inline constexpr int32_t kTextDeleteDatabaseFailed = 129;
inline constexpr int32_t kTextFileMissing = 126;
inline constexpr int32_t kTextModuleName = 130;
