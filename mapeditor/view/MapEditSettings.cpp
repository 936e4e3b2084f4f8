/*
 * Loads the connection timeout and the shape group names from an ini file into module-wide state,
 * and holds the fixed tables and conversions that turn ids and shapes into column names, SQL
 * fragments, variant types and message texts. The group names exist only between loading and
 * freeing; outside that span a lookup gives an empty text. The SQL fragments contain placeholders
 * such as %IndexTab%, which must be replaced by table names before a statement can run. Input
 * values and column values get their types by attribute id, through one shared type rule with a
 * few exceptions for columns.
 */
#include "mapeditor/view/MapEditSettings.h"

#include "common/component/ComponentHelpers.h"
#include "common/settings/MultiLanguageText.h"
#include "interfaces/map/MapInterfaces.h"
#include "kernel/layers/KernelError.h"
#include "mapeditor/connection/DatabaseConnection.h"
#include "platform/base/LanguageId.h"
#include "platform/base/WinError.h"
#include "platform/com/Bstr.h"
#include "platform/com/SafeArray.h"

#include <array>
#include <memory>
#include <utility>

namespace {

constexpr int32_t kDefaultConnectTimeout = 10000;
// The primary language id of English, used when the map's presenter can't tell its language.
constexpr uint16_t kEnglish = 9;
// The name table is indexed directly by shape number, so it has 18 slots although only 16 shapes
// have a key below. Every shape in kGroupKeys must be smaller than this count.
constexpr int32_t kGroupCount = 18;

struct GroupKey {
    int32_t shape;
    const char16_t* key;
    const char16_t* defaultText;
};

constexpr std::array<GroupKey, 16> kGroupKeys{{
    {fsTRIANGLE, u"Dreieck", u"Triangle"},
    {fsDIAMOND, u"Karo", u"Diamond"},
    {fsPENTAGON, u"F\u00fcnfeck", u"Pentagon"},
    {fsHEXAGON, u"Sechseck", u"Hexagon"},
    {fsSTAR, u"Stern", u"Star"},
    {fsSQUARE, u"Rechteck", u"Rectangle"},
    {fsELLIPSE, u"Ellipse", u"Ellipse"},
    {fsLINE, u"Linie", u"Line"},
    {fsARROW, u"Pfeil", u"Arrow"},
    {fsPOLYGON, u"Polygon", u"Polygon"},
    {fsPOLYLINE, u"Polylinie", u"Polygline"},
    {fsPOINT, u"Punkt", u"Point"},
    {fsTEXT, u"Text", u"Text"},
    {fsTEXTBOX, u"Textbox", u"Text box"},
    {fsPUSHPIN, u"Anmerkung", u"Remark"},
    {fsPICTURE, u"Bitmap", u"Bitmap"},
}};

// Written once while the module loads, read-only afterwards.
int32_t g_connectTimeout = kDefaultConnectTimeout;
using GroupNameTable = std::array<MultiLanguageText, kGroupCount>;

// Made on first use, which the module's load does before it makes its unload object, so the
// table outlives the unload that frees it.
std::unique_ptr<GroupNameTable>& GroupNames() {
    static std::unique_ptr<GroupNameTable> table;
    return table;
}

struct NumberedText {
    int32_t number;
    const char16_t* text;
};

constexpr std::array<NumberedText, 13> kStringTable{{
    {100, u"ME"},
    {101, u"failed to delete directory: "},
    {114, u"MERecordSet Class"},
    {115, u"failed to delete ini-file: "},
    {116, u"&Title"},
    {117, u"Help File Name"},
    {118, u"Your Help String"},
    {124, u"MEObjects Class"},
    {126, u"file missing: "},
    {127, u"Title"},
    {128, u"failed to create direcory for geoindex"},
    {129, u"delete MS Access database failed"},
    {130, u"MapEdit"},
}};

// Texts of the string table that also exist in another language than English.
struct TranslatedText {
    // The language is a full id, but ModuleText compares only its primary part.
    int32_t number;
    LANGID language;
    const char16_t* text;
};

constexpr std::array<TranslatedText, 1> kTranslatedTexts{{
    {127, 0x0407, u"Beschriftung"},
}};

// The low ten bits are the primary language, the rest the regional variant: 0x0407 (Germany) and
// 0x0C07 (Austria) both give 7.
constexpr LANGID PrimaryLanguage(LANGID language) {
    return static_cast<LANGID>(language & 0x3FF);
}

// The texts of the system error codes the module reports.
constexpr std::array<std::pair<uint32_t, const char16_t*>, 5> kSystemMessages{{
    {ERROR_FILE_NOT_FOUND, u"The system cannot find the file specified.\r\n"},
    {ERROR_PATH_NOT_FOUND, u"The system cannot find the path specified.\r\n"},
    {ERROR_ACCESS_DENIED, u"Access is denied.\r\n"},
    {ERROR_FILE_EXISTS, u"The file exists.\r\n"},
    {ERROR_ALREADY_EXISTS, u"Cannot create a file when that file already exists.\r\n"},
}};

// The id of an entry's id cell as a 32-bit integer (ftNONE for an empty cell).
int32_t IdOf(const VARIANT& cell) {
    if (cell.vt == VT_I4) {
        return cell.lVal;
    }
    if (cell.vt == VT_EMPTY) {
        return ftNONE;
    }
    VARIANT n;
    VariantInit(&n);
    // Lets an id arrive as another type, for example the text "5" as 5. What can't be converted
    // counts as ftNONE, like an empty cell. The result is a plain integer and needs no clearing.
    if (FAILED(VariantChangeType(&n, &cell, 0, VT_I4))) {
        return ftNONE;
    }
    return n.lVal;
}

} // namespace

// Can be called again with another file: the timeout is overwritten and handed on to
// DatabaseConnection, and a new name table replaces the old one.
void LoadMapEditSettingsFrom(const ExtPath& file) {
    g_connectTimeout = file.ReadProfileLong(u"Connection", u"TimeOut", kDefaultConnectTimeout);
    DatabaseConnection::SetConnectTimeout(g_connectTimeout);
    auto& table = GroupNames();
    table = std::make_unique<GroupNameTable>();
    for (const auto& entry : kGroupKeys) {
        (*table)[static_cast<size_t>(entry.shape)].Load(file, u"GroupNames", entry.key,
                                                        entry.defaultText);
    }
}

void LoadMapEditSettings() {
    ExtPath file = ExtPath::GetRootDirectory();
    file.Append(ExtPath(u"MapEdit\\MapEdit.ini"));
    LoadMapEditSettingsFrom(file);
}

void FreeMapEditSettings() {
    GroupNames().reset();
}

int32_t ConnectTimeout() {
    return g_connectTimeout;
}

// The null check covers calls before loading and after freeing; the range check keeps the shape a
// valid index.
ExtBSTR GroupName(int32_t shape, uint16_t language) {
    const auto& table = GroupNames();
    if (!table || shape < 0 || shape >= kGroupCount) {
        return {};
    }
    return (*table)[static_cast<size_t>(shape)].GetText(language);
}

// Walks from the view or model to the presenter to ask for its actual language. Whichever step
// fails, the name is looked up in English.
ExtBSTR GroupNameForView(int32_t shape, IUnknown* mapViewOrModel) {
    USHORT language = kEnglish;
    if (const auto model = GetMapModel(mapViewOrModel)) {
        if (const auto presenter = GetMapPresenter(model.Get())) {
            ComPtr<IMapPresenter3> presenter3;
            if (SUCCEEDED(presenter.As(&presenter3)) && presenter3) {
                USHORT actual = kEnglish;
                if (SUCCEEDED(presenter3->get_ActualLanguageID(&actual))) {
                    language = actual;
                }
            }
        }
    }
    return GroupName(shape, language);
}

// The range test relies on the shape constants from fsTRIANGLE to fsELLIPSE being consecutive. A
// text box is both a rectangle shape and, in IsAnchoredShape, an anchored one.
bool IsRectShape(int32_t shape) {
    return (shape >= fsTRIANGLE && shape <= fsELLIPSE) || shape == fsTEXTBOX;
}
bool IsLineShape(int32_t shape) {
    return shape == fsLINE || shape == fsARROW;
}
bool IsPolyShape(int32_t shape) {
    return shape == fsPOLYGON || shape == fsPOLYLINE;
}
bool IsPointShape(int32_t shape) {
    return shape == fsPOINT || shape == fsTEXT || shape == fsPUSHPIN || shape == fsPICTURE;
}
bool IsAnchoredShape(int32_t shape) {
    return IsPointShape(shape) || shape == fsTEXTBOX;
}
// An arrow is a line shape but does not count as open here.
bool IsOpenShape(int32_t shape) {
    return shape == fsLINE || shape == fsPOLYLINE;
}

// The id is the index into the list, so the order of the names must follow the attribute ids. The
// rotation angle lies outside the list and is kept in the Note column. Other ids give an empty
// name.
std::u16string AttributeColumnName(int32_t id) {
    static constexpr std::array<const char16_t*, 18> kColumns{
        u"ID",        u"GeoFlag",     u"PenColor",    u"BrushColor", u"PenWidth",  u"PenStyle",
        u"FillStyle", u"ObjectGroup", u"Description", u"TextOut",    u"TextColor", u"BkColor",
        u"TextAlign", u"ObjectAlign", u"TextFont",    u"Imagefile",  u"Stretch",   u"Layer"};
    if (id >= 0 && id < static_cast<int32_t>(kColumns.size())) {
        return kColumns[static_cast<size_t>(id)];
    }
    return id == ftROTATIONANGLE ? u"Note" : u"";
}

bool HasAttributeColumn(int32_t id) {
    return (id >= ftID && id <= ftLAYER) || id == ftROTATIONANGLE;
}

// The keywords stand in the order of the fcSQL constants, counted from fcSQL_AND; a condition
// outside that range gives an empty text.
std::u16string FilterConditionKeyword(int32_t condition) {
    static constexpr std::array<const char16_t*, 6> kKeywords{u"AND",      u"OR", u"LIKE",
                                                              u"NOT LIKE", u"IN", u"NOT IN"};
    if (condition >= fcSQL_AND && condition <= fcSQL_NOT_IN) {
        return kKeywords[static_cast<size_t>(condition - fcSQL_AND)];
    }
    return {};
}

std::u16string IndexColumnList() {
    return u"%IndexTab%.ObjectType,%IndexTab%.Left_X,%IndexTab%.Top_Y,%IndexTab%.Right_X,"
           u"%IndexTab%.Bottom_Y,%IndexTab%.NumberOfPoints";
}

std::u16string AttributeColumnList() {
    return u"%AttrTab%.ID,%AttrTab%.GeoFlag,%AttrTab%.PenColor,%AttrTab%.BrushColor,"
           u"%AttrTab%.PenWidth,%AttrTab%.PenStyle,%AttrTab%.FillStyle,%AttrTab%.ObjectGroup,"
           u"%AttrTab%.Description,%AttrTab%.TextOut,%AttrTab%.TextColor,%AttrTab%.BkColor,"
           u"%AttrTab%.TextAlign,%AttrTab%.ObjectAlign,%AttrTab%.TextFont,%AttrTab%.Imagefile,"
           u"%AttrTab%.Stretch,%AttrTab%.Layer";
}

std::u16string AreaColumnList() {
    return u"%AreaTab%.KOO";
}

// Selects objects that overlap the rectangle, in coordinates where top is larger than bottom. Left
// 10, top 50, right 30, bottom 20 gives "Top_Y > 20 AND Left_X < 30 AND Bottom_Y < 50 AND Right_X
// > 10". The comparisons are strict, so an object that merely touches an edge is left out.
std::u16string RectangleCriterion(bool qualified, const RECT& rect) {
    const std::u16string prefix = qualified ? u"%IndexTab%." : u"";
    return prefix + u"Top_Y > " + DecimalText(rect.bottom) + u" AND " + prefix + u"Left_X < " +
           DecimalText(rect.right) + u" AND " + prefix + u"Bottom_Y < " + DecimalText(rect.top) +
           u" AND " + prefix + u"Right_X > " + DecimalText(rect.left);
}

// The qualified form takes the list as it is and ignores the count. The other form splits it: "4,
// 7" with count 2 becomes "ID = 4 OR ID = 7". There the count must not exceed the number of ids,
// since a missing field yields an empty text after "ID = ".
std::u16string IdListCriterion(bool qualified, std::u16string_view idList, int32_t count) {
    if (qualified) {
        return u"%IndexTab%.ID IN (" + std::u16string(idList) + u")";
    }
    // Skips as many commas as the index says, then cuts up to the next comma or the end of the
    // list and trims the blanks.
    const auto field = [idList](int32_t index) {
        size_t start = 0;
        for (int32_t i = 0; i < index; ++i) {
            start = idList.find(u',', start);
            if (start == std::u16string_view::npos) {
                return std::u16string();
            }
            ++start;
        }
        const auto end = idList.find(u',', start);
        return TrimmedBlanks(
            idList.substr(start, end == std::u16string_view::npos ? end : end - start));
    };
    std::u16string criterion = u"ID = " + field(0);
    for (int32_t i = 1; i < count; ++i) {
        criterion += u" OR ID = " + field(i);
    }
    return criterion;
}

// Replaces each apostrophe, which would end an SQL literal, by a backtick: "it's" becomes "it`s".
// The length stays the same, the stored text differs from the input, and the surrounding quotes
// are left to the caller.
std::u16string SqlTextLiteral(std::u16string_view text) {
    std::u16string result(text);
    for (auto& c : result) {
        if (c == u'\'') {
            c = u'`';
        }
    }
    return result;
}

// Expects a two-dimensional variant array with an attribute id and its value for each entry along
// the second dimension, and converts the values in place to the type of their id. Anything of
// another form is left untouched.
void NormalizeInputData(VARIANT& data) {
    if (data.vt != (VT_ARRAY | VT_VARIANT) || data.parray == nullptr ||
        SafeArrayGetDim(data.parray) != 2) {
        return;
    }
    SAFEARRAY* array = data.parray;
    LONG lower = 0;
    LONG upper = -1;
    if (FAILED(SafeArrayGetLBound(array, 2, &lower)) ||
        FAILED(SafeArrayGetUBound(array, 2, &upper))) {
        return;
    }
    LONG rowLower = 0;
    if (FAILED(SafeArrayGetLBound(array, 1, &rowLower))) {
        return;
    }
    // The cell pointers fetched below are used directly, so the array stays locked for the whole
    // loop. A failing index leaves by break, not return, so that the unlock is still reached.
    if (FAILED(SafeArrayLock(array))) {
        return;
    }
    for (LONG j = lower; j <= upper; ++j) {
        std::array<LONG, 2> idIndex{rowLower, j};
        std::array<LONG, 2> valueIndex{rowLower + 1, j};
        void* idCell = nullptr;
        void* valueCell = nullptr;
        if (FAILED(SafeArrayPtrOfIndex(array, idIndex.data(), &idCell)) ||
            FAILED(SafeArrayPtrOfIndex(array, valueIndex.data(), &valueCell))) {
            break;
        }
        const VARTYPE type = InputTypeOf(IdOf(*static_cast<VARIANT*>(idCell)));
        auto* value = static_cast<VARIANT*>(valueCell);
        if (type != VT_EMPTY && value->vt != type) {
            // Converting into a separate variant keeps the original value when the conversion
            // fails. After a success the cell owns the content, so this variant must not be
            // cleared.
            VARIANT converted;
            VariantInit(&converted);
            if (SUCCEEDED(VariantChangeType(&converted, value, 0, type))) {
                // The cell's own value is released before the converted one takes its place.
                VariantClear(value);
                *value = converted; // the cell takes over the converted value
            }
        }
    }
    SafeArrayUnlock(array);
}

// Differs from InputTypeOf for two ids: the object alignment becomes a 32-bit integer instead of a
// byte, and the maximum scale a double instead of staying as it is. Empty and null values are
// copied unchanged, and a failed conversion gives an empty variant. The caller must clear the
// result, which can own a string.
VARIANT ToColumnVariant(const VARIANT& value, int32_t id) {
    VARIANT result;
    VariantInit(&result);
    VARTYPE type = VT_EMPTY;
    if (id >= ftOBJECTPOINT || id < 0) {
        type = VT_EMPTY;
    } else if (id == ftOBJECTALIGN) {
        type = VT_I4;
    } else if (id == ftMAXSCALE) {
        type = VT_R8;
    } else {
        type = InputTypeOf(id);
    }
    if (type == VT_EMPTY || value.vt == VT_EMPTY || value.vt == VT_NULL) {
        VariantCopy(&result, &value);
        return result;
    }
    if (FAILED(VariantChangeType(&result, &value, 0, type))) {
        VariantInit(&result);
    }
    return result;
}

// VT_EMPTY means that no conversion applies, and both callers then keep the value's own type. Ids
// from 0 to ftROTATIONANGLE without a case of their own are integers.
VARTYPE InputTypeOf(int32_t id) {
    switch (id) {
    case ftOBJECTGROUP:
    case ftDESCRIPTION:
    case ftTEXTOUT:
    case ftTEXTFONT:
    case ftIMAGEFILE:
        return VT_BSTR;
    case ftOBJECTALIGN:
        return VT_UI1;
    case ftMAXSCALE:
    case ftOBJECTPOINT:
        return VT_EMPTY;
    default:
        return id >= 0 && id <= ftROTATIONANGLE ? VT_I4 : VT_EMPTY;
    }
}

// The limit itself is already hidden: with a maximum of 5000 an object shows at 4999 but not at
// 5000. A missing, unreadable, zero or negative maximum sets no limit.
bool IsVisibleAtScale(const VARIANT& maxScale, double scale) {
    if (maxScale.vt == VT_EMPTY || maxScale.vt == VT_NULL) {
        return true;
    }
    VARIANT value;
    VariantInit(&value);
    if (FAILED(VariantChangeType(&value, &maxScale, 0, VT_R8))) {
        return true;
    }
    return value.dblVal <= 0 || scale < value.dblVal;
}

const char16_t* ModuleText(int32_t number) {
    // The table's texts are English; one that also exists in the user's language is given in
    // it, as the system's string loader picks a resource by the interface language. The
    // primary language decides, so German of Austria or Switzerland reads the German text.
    const LANGID language = GetUserDefaultLangID();
    // Translations are searched first, so text 127 is "Beschriftung" for a German user and "Title"
    // for others. A number in neither table gives null, which LoadResourceText turns into an empty
    // text.
    for (const auto& entry : kTranslatedTexts) {
        if (entry.number == number &&
            PrimaryLanguage(entry.language) == PrimaryLanguage(language)) {
            return entry.text;
        }
    }
    for (const auto& entry : kStringTable) {
        if (entry.number == number) {
            return entry.text;
        }
    }
    return nullptr;
}

ExtBSTR LoadResourceText(int32_t number) {
    const char16_t* text = ModuleText(number);
    return text != nullptr ? ExtBSTR(text) : ExtBSTR();
}

ExtBSTR SystemErrorText(uint32_t code) {
    // A system error code and its result-code form (0x8007xxxx) have one text, as the
    // platform's message formatting gives them.
    const uint32_t systemCode = (code & 0xFFFF0000U) == 0x80070000U ? (code & 0xFFFFU) : code;
    // Both 5 and 0x80070005 arrive here as 5 and find "Access is denied."
    for (const auto& [number, text] : kSystemMessages) {
        if (number == systemCode) {
            return ExtBSTR(text);
        }
    }
    // Codes that fit in 16 bits are taken as system errors and wrapped, so 87 becomes 0x80070057;
    // larger ones are used as result codes directly.
    const HRESULT result =
        code <= 0xFFFFU ? HRESULT_FROM_WIN32(static_cast<LONG>(code)) : static_cast<HRESULT>(code);
    const ExtBSTR known = kernel::ResultCodeText(result);
    // An unknown code gives a wholly empty text, without the line break, so callers can test for
    // it.
    if (known.Length() == 0) {
        return {};
    }
    // The system's texts end with their line break.
    std::u16string text(known.Get(), static_cast<size_t>(known.Length()));
    text += u"\r\n";
    return ExtBSTR(text.c_str());
}
