/*
 * Turns a host's two-row array into a list of filter conditions, and that list into a condition
 * text with "?" markers plus the values to bind. Reading goes cell by cell through one conversion
 * helper, and for integer columns also through the list parser, so a condition that gets through
 * already holds its parsed numbers. The building step relies on that and does no checking of its
 * own. Reading and parsing both collect into a local and hand it over at the end, so a failure
 * halfway leaves the caller's data as it was.
 */
#include "mapeditor/view/GraphicalFilter.h"

#include "interfaces/mapeditor/MapEditorTypes.h"
#include "mapeditor/view/MapEditSettings.h"
#include "platform/com/Bstr.h"
#include "platform/com/OwnedVariant.h"
#include "platform/com/SafeArray.h"

#include <array>
#include <charconv>
#include <string>

namespace meview {
namespace {

bool IsIntegerColumn(int32_t id) {
    return id == ftID || id == ftLAYER;
}

bool IsTextColumn(int32_t id) {
    return id == ftOBJECTGROUP || id == ftDESCRIPTION || id == ftTEXTOUT || id == ftIMAGEFILE;
}

// One element of the array converted to the type; false when it cannot be read or converted.
bool ReadElement(SAFEARRAY* array, LONG row, LONG column, VARTYPE type, OwnedVariant& out) {
    // The order matters: the row is the index of dimension 1 and the column that of dimension 2,
    // matching the bounds read in ReadGraphicalFilter.
    std::array<LONG, 2> index{row, column};
    OwnedVariant element;
    if (FAILED(SafeArrayGetElement(array, index.data(), &element.Get()))) {
        return false;
    }
    // An element that already has the wanted type is moved out as it is; any other, such as a
    // VT_I2 or a numeric string for VT_I4, goes through VariantChangeType below.
    if (element.Get().vt == type) {
        out.Get() = element.Release();
        return true;
    }
    return SUCCEEDED(VariantChangeType(&out.Get(), &element.Get(), 0, type));
}

bool ReadInteger(SAFEARRAY* array, LONG row, LONG column, int32_t& value) {
    OwnedVariant element;
    if (!ReadElement(array, row, column, VT_I4, element)) {
        return false;
    }
    value = element.Get().lVal;
    return true;
}

bool ReadText(SAFEARRAY* array, LONG row, LONG column, std::u16string& value) {
    OwnedVariant element;
    if (!ReadElement(array, row, column, VT_BSTR, element)) {
        return false;
    }
    const BSTR text = element.Get().bstrVal;
    // A null BSTR counts as an empty string. The length comes from SysStringLen, so a zero
    // character inside the text does not cut it short.
    value.assign(text == nullptr ? u"" : text, text == nullptr ? 0 : SysStringLen(text));
    return true;
}

bool IsBlank(char16_t c) {
    return c == u' ' || c == u'\t';
}

} // namespace

// Cuts the text at its commas and converts field by field. " 3, 14" gives 3 and 14, while "", "3,"
// and "3,,4" fail because a field without digits is not a number.
bool ParseIntegerList(std::u16string_view text, std::vector<int32_t>& numbers) {
    std::vector<int32_t> parsed;
    while (true) {
        // Without a further comma find returns npos, which min brings down to the text size; that
        // marks the last field.
        const size_t end = std::min(text.find(u','), text.size());
        std::u16string_view field = text.substr(0, end);
        while (!field.empty() && IsBlank(field.front())) {
            field.remove_prefix(1);
        }
        while (!field.empty() && IsBlank(field.back())) {
            field.remove_suffix(1);
        }
        std::string narrow;
        for (char16_t c : field) {
            // The cast below keeps the low byte, so without this test U+0131 would turn into the
            // digit "1".
            if (c > 0x7F) {
                return false;
            }
            narrow.push_back(static_cast<char>(c));
        }
        int32_t value = 0;
        const auto [last, error] =
            std::from_chars(narrow.data(), narrow.data() + narrow.size(), value);
        // from_chars stops at the first character it cannot use, so the end has to be compared
        // too: "12x" converts to 12 but leaves "x". A value such as 2147483648 fails through the
        // error code.
        if (narrow.empty() || error != std::errc() || last != narrow.data() + narrow.size()) {
            return false;
        }
        parsed.push_back(value);
        if (end == text.size()) {
            break;
        }
        text.remove_prefix(end + 1);
    }
    numbers.insert(numbers.end(), parsed.begin(), parsed.end());
    return true;
}

HRESULT ReadGraphicalFilter(const VARIANT& array, GraphicalFilter& result) {
    if (array.vt == VT_EMPTY || array.vt == VT_NULL) {
        return E_INVALIDARG;
    }
    if ((array.vt & VT_ARRAY) == 0 || array.parray == nullptr ||
        SafeArrayGetDim(array.parray) != 2) {
        return E_INVALIDARG;
    }
    SAFEARRAY* cells = array.parray;
    LONG rowLower = 0;
    LONG rowUpper = 0;
    LONG columnLower = 0;
    LONG columnUpper = 0;
    if (FAILED(SafeArrayGetLBound(cells, 1, &rowLower)) ||
        FAILED(SafeArrayGetUBound(cells, 1, &rowUpper)) ||
        FAILED(SafeArrayGetLBound(cells, 2, &columnLower)) ||
        FAILED(SafeArrayGetUBound(cells, 2, &columnUpper))) {
        return E_INVALIDARG;
    }
    // The span is one less than the number of columns, so 3k + 2 columns leave a remainder of 1: 2
    // columns give 1, 5 give 4, but 6 give 5 and are refused. The differences are taken in 64 bits
    // because the bounds may lie far apart.
    const int64_t columnSpan = int64_t{columnUpper} - columnLower;
    if (int64_t{rowUpper} - rowLower < 1 || columnSpan < 1 || columnSpan % 3 != 1) {
        return E_INVALIDARG;
    }
    const LONG valueRow = rowLower + 1;
    GraphicalFilter conditions;
    int32_t joiner = 0;
    for (LONG column = columnLower; column <= columnUpper; column += 3) {
        FilterCondition condition;
        // The joiner was read at the end of the previous pass, since it stands behind the
        // condition it follows but is stored with the one it introduces.
        condition.joiner = joiner;
        if (!ReadInteger(cells, rowLower, column, condition.id)) {
            return E_INVALIDARG;
        }
        if (!IsIntegerColumn(condition.id) && !IsTextColumn(condition.id)) {
            if (column != columnLower) {
                return E_INVALIDARG;
            }
            break; // an unsupported first id: no filter
        }
        if (!ReadText(cells, valueRow, column, condition.text)) {
            return E_INVALIDARG;
        }
        // The list is required for any comparison, so even a LIKE on an integer column fails
        // unless its text parses.
        if (IsIntegerColumn(condition.id) && !ParseIntegerList(condition.text, condition.numbers)) {
            return E_INVALIDARG;
        }
        if (!ReadInteger(cells, valueRow, column + 1, condition.comparison)) {
            return E_INVALIDARG;
        }
        if (condition.comparison < fcSQL_LIKE || condition.comparison > fcSQL_NOT_IN) {
            return E_INVALIDARG;
        }
        conditions.push_back(std::move(condition));
        if (column + 2 > columnUpper) {
            break;
        }
        if (!ReadInteger(cells, valueRow, column + 2, joiner)) {
            return E_INVALIDARG;
        }
        // The columns behind an ending joiner are not read, so what they hold cannot make the call
        // fail.
        if (joiner != fcSQL_AND && joiner != fcSQL_OR) {
            break;
        }
    }
    result = std::move(conditions);
    return S_OK;
}

// Markers and values are appended in the same step, which keeps them in the same order. A layer
// list "3, 14" joined by OR with a contained text "road" gives three markers and the values 3, 14
// and "%road%".
FilterStatement FilterWhere(const GraphicalFilter& filter) {
    FilterStatement statement;
    if (filter.empty()) {
        return statement;
    }
    statement.text = u"(";
    for (const FilterCondition& condition : filter) {
        if (condition.joiner == fcSQL_AND) {
            statement.text += u" AND ";
        } else if (condition.joiner == fcSQL_OR) {
            statement.text += u" OR ";
        }
        statement.text += u"%AttrTab%." + AttributeColumnName(condition.id) + u" ";
        statement.text += FilterConditionKeyword(condition.comparison);
        const bool list = condition.comparison == fcSQL_IN || condition.comparison == fcSQL_NOT_IN;
        const std::u16string pattern = u"%" + condition.text + u"%";
        if (!list) {
            statement.text += u" ?";
            statement.values.emplace_back(IsIntegerColumn(condition.id) ? condition.text : pattern);
            continue;
        }
        statement.text += u" (";
        if (IsIntegerColumn(condition.id)) {
            for (size_t i = 0; i < condition.numbers.size(); ++i) {
                statement.text += i == 0 ? u"?" : u", ?";
                statement.values.emplace_back(condition.numbers[i]);
            }
        } else {
            statement.text += u"?";
            statement.values.emplace_back(pattern);
        }
        statement.text += u")";
    }
    statement.text += u")";
    return statement;
}

} // namespace meview
