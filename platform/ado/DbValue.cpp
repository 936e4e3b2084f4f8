/*
 * Moves cell values between their storage form (null, 64-bit integer, double, UTF-8 text or bytes)
 * and VARIANT. On reading, ColumnTypeOf turns a declared column type into a target kind, and
 * ToVariant applies it, falling back to AsStored when the value does not fit. On writing,
 * FromVariant maps the kinds it accepts to storage, and ParameterValue first converts to the
 * parameter's type, then passes the result through FromVariant. Dates cross as text, through
 * DateText and ParseDateText, which share one day-count arithmetic. The functions keep no state
 * between calls.
 */
#include "platform/ado/DbValue.h"

#include "platform/com/Guid.h"
#include "platform/com/SafeArray.h"
#include "platform/com/TextConvert.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

namespace ado {
namespace {

constexpr int64_t kSecondsPerDay = 86400;
constexpr int64_t kOleEpochUnixDays = -25569; // 1899-12-30 counted from 1970-01-01

// Days since 1970-01-01 of a civil date, and back (proleptic Gregorian calendar).
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
    // January and February count as the end of the year before, so a leap day falls on the last
    // day of the shifted year and needs no special case.
    y -= m <= 2 ? 1 : 0;
    // Division in C++ rounds toward zero, so negative years are moved down by 399 first to land in
    // the right 400-year block; year -1 belongs to era -1, not 0.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    // March is month 0 here, and 153 days per five months gives the month starts. For 1899-12-30
    // the month index is 9, doy is 275 + 29 = 304, and the function ends at -25569, the value of
    // kOleEpochUnixDays.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

void CivilFromDays(int64_t z, int64_t& y, unsigned& m, unsigned& d) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    // The corrections take out the leap days gathered so far in the block, so that the last day of
    // a leap year is not counted as the first day of the next year.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Inverse of the month formula in DaysFromCivil: day-of-year 304 gives (1520 + 2) / 153 = 9,
    // which is December, and the day becomes 304 - 275 + 1 = 30.
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y = static_cast<int64_t>(yoe) + era * 400 + (m <= 2 ? 1 : 0);
}

std::string Upper(std::string_view text) {
    std::string result(text);
    for (char& c : result) {
        // The cast to unsigned char is required: toupper is undefined for negative values, which
        // bytes above 127 would be where char is signed.
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return result;
}

void SetText(VARIANT& dest, std::string_view utf8) {
    const std::u16string text = com::ToUtf16(utf8);
    dest.vt = VT_BSTR;
    // Allocated by length rather than up to a terminator, so text with embedded zero characters
    // keeps its full length.
    dest.bstrVal = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    if (dest.bstrVal == nullptr) {
        // The kind is reset before throwing, so the caller's VARIANT does not claim to hold a
        // string that was never allocated.
        dest.vt = VT_EMPTY;
        throw std::bad_alloc();
    }
}

void SetBlob(VARIANT& dest, const Blob& blob) {
    // Array lengths are 32-bit; without this test the cast below would cut a larger size down and
    // the copy would overrun the array.
    if (blob.size() > std::numeric_limits<ULONG>::max()) {
        throw DatabaseError(DISP_E_OVERFLOW, "a binary value is too large");
    }
    SAFEARRAY* array = SafeArrayCreateVector(VT_UI1, 0, static_cast<ULONG>(blob.size()));
    if (array == nullptr) {
        throw std::bad_alloc();
    }
    // An empty blob still becomes an array, with zero elements, which keeps it distinct from NULL.
    if (!blob.empty()) {
        void* data = nullptr;
        SafeArrayAccessData(array, &data);
        std::memcpy(data, blob.data(), blob.size());
        SafeArrayUnaccessData(array);
    }
    // dest is filled in last, so the throws above leave it as it came, and from here on the
    // VARIANT owns the array.
    dest.vt = VT_ARRAY | VT_UI1;
    dest.parray = array;
}

// By what is stored, when the declared type does not say.
void AsStored(const DbValue& value, VARIANT& dest) {
    if (std::holds_alternative<std::monostate>(value)) {
        dest.vt = VT_NULL;
    } else if (const auto* i = std::get_if<int64_t>(&value)) {
        // The width follows the value, not the column: 2147483647 goes out as VT_I4, 2147483648 as
        // VT_I8.
        if (*i >= std::numeric_limits<LONG>::min() && *i <= std::numeric_limits<LONG>::max()) {
            dest.vt = VT_I4;
            dest.lVal = static_cast<LONG>(*i);
        } else {
            dest.vt = VT_I8;
            dest.llVal = *i;
        }
    } else if (const auto* d = std::get_if<double>(&value)) {
        dest.vt = VT_R8;
        dest.dblVal = *d;
    } else if (const auto* s = std::get_if<std::string>(&value)) {
        SetText(dest, *s);
    } else {
        SetBlob(dest, std::get<Blob>(value));
    }
}

[[noreturn]] void Mismatch(const char* what) {
    throw DatabaseError(DISP_E_TYPEMISMATCH, what);
}

// A VARIANT that clears itself.
struct ScopedVariant {
    VARIANT v;
    ScopedVariant() { VariantInit(&v); }
    ~ScopedVariant() { VariantClear(&v); }
    // Copying is ruled out because two holders of the same string or array would both release it.
    ScopedVariant(const ScopedVariant&) = delete;
    ScopedVariant& operator=(const ScopedVariant&) = delete;
};

Blob BlobOf(const VARIANT& value) {
    SAFEARRAY* array = value.parray;
    // A byte-array VARIANT without an array reads as an empty blob, not as NULL and not as an
    // error.
    if (array == nullptr) {
        return {};
    }
    if (SafeArrayGetDim(array) != 1) {
        Mismatch("a binary value is a one-dimensional byte array");
    }
    LONG lower = 0;
    LONG upper = -1;
    SafeArrayGetLBound(array, 1, &lower);
    SafeArrayGetUBound(array, 1, &upper);
    // Counted from both bounds, since an array need not start at 0: bounds 1 to 4 give 4 bytes.
    // The 64-bit arithmetic keeps extreme bounds from overflowing, and an upper bound below the
    // lower one gives an empty blob.
    const int64_t count = static_cast<int64_t>(upper) - lower + 1;
    Blob blob(count > 0 ? static_cast<size_t>(count) : 0);
    if (!blob.empty()) {
        void* data = nullptr;
        if (FAILED(SafeArrayAccessData(array, &data))) {
            Mismatch("a binary value cannot be read");
        }
        std::memcpy(blob.data(), data, blob.size());
        SafeArrayUnaccessData(array);
    }
    return blob;
}

} // namespace

// Matches the upper-cased base name exactly against a table: "varchar (50)" becomes "VARCHAR" with
// size 50. A name that is not listed, the empty one included, returns the default ColumnType,
// whose VT_EMPTY makes ToVariant hand values out as stored.
ColumnType ColumnTypeOf(std::string_view declaredType) {
    const std::string upper = Upper(declaredType);
    // The base name and a size in parentheses ("VARCHAR(50)").
    const size_t paren = upper.find('(');
    std::string base = upper.substr(0, paren);
    while (!base.empty() && std::isspace(static_cast<unsigned char>(base.back())) != 0) {
        base.pop_back();
    }
    LONG size = 0;
    if (paren != std::string::npos) {
        // strtol stops at the first character that is not part of a number, so the closing
        // parenthesis does no harm; text without a leading number gives 0, and the table's size is
        // used below.
        size = static_cast<LONG>(std::strtol(upper.c_str() + paren + 1, nullptr, 10));
    }
    struct Entry {
        const char* name;
        DataTypeEnum type;
        VARTYPE vt;
        LONG size;
    };
    static constexpr Entry kTypes[] = {
        {"INTEGER", adInteger, VT_I4, 4},
        {"INT", adInteger, VT_I4, 4},
        {"LONG", adInteger, VT_I4, 4},
        {"COUNTER", adInteger, VT_I4, 4},
        {"AUTOINCREMENT", adInteger, VT_I4, 4},
        {"SMALLINT", adSmallInt, VT_I2, 2},
        {"SHORT", adSmallInt, VT_I2, 2},
        {"TINYINT", adUnsignedTinyInt, VT_UI1, 1},
        {"BYTE", adUnsignedTinyInt, VT_UI1, 1},
        {"BIGINT", adBigInt, VT_I8, 8},
        {"DOUBLE", adDouble, VT_R8, 8},
        {"DOUBLE PRECISION", adDouble, VT_R8, 8},
        {"REAL", adDouble, VT_R8, 8},
        {"FLOAT", adDouble, VT_R8, 8},
        {"VARCHAR", adVarWChar, VT_BSTR, 255},
        {"NVARCHAR", adVarWChar, VT_BSTR, 255},
        {"CHAR", adWChar, VT_BSTR, 255},
        {"TEXT", adLongVarWChar, VT_BSTR, 536870910},
        {"MEMO", adLongVarWChar, VT_BSTR, 536870910},
        {"LONGTEXT", adLongVarWChar, VT_BSTR, 536870910},
        {"BOOLEAN", adBoolean, VT_BOOL, 2},
        {"BIT", adBoolean, VT_BOOL, 2},
        {"YESNO", adBoolean, VT_BOOL, 2},
        {"TIMESTAMP", adDate, VT_DATE, 8},
        {"DATE", adDate, VT_DATE, 8},
        {"DATETIME", adDate, VT_DATE, 8},
        {"BLOB", adLongVarBinary, VT_ARRAY | VT_UI1, 2147483647},
        {"LONGBINARY", adLongVarBinary, VT_ARRAY | VT_UI1, 2147483647},
        {"VARBINARY", adVarBinary, VT_ARRAY | VT_UI1, 255},
        {"GUID", adGUID, VT_BSTR, 16},
        {"UNIQUEIDENTIFIER", adGUID, VT_BSTR, 16},
    };
    for (const auto& entry : kTypes) {
        if (base == entry.name) {
            return {entry.type, size > 0 ? size : entry.size, entry.vt};
        }
    }
    return {};
}

// Each case returns only when the stored value fits the declared kind; otherwise it breaks out to
// AsStored. A TINYINT column holding 300 therefore yields VT_I4 with 300. Integer and text columns
// have no case of their own, because AsStored already gives VT_I4 and VT_BSTR for them.
void ToVariant(const DbValue& value, const ColumnType& type, VARIANT& dest) {
    // Initialised, not cleared: dest may hold garbage on entry, and clearing would try to release
    // it. A caller reusing a VARIANT has to clear it beforehand.
    VariantInit(&dest);
    if (std::holds_alternative<std::monostate>(value)) {
        dest.vt = VT_NULL;
        return;
    }
    const auto* i = std::get_if<int64_t>(&value);
    switch (type.vt) {
    case VT_I2:
        if (i != nullptr && *i >= INT16_MIN && *i <= INT16_MAX) {
            dest.vt = VT_I2;
            dest.iVal = static_cast<SHORT>(*i);
            return;
        }
        break;
    case VT_UI1:
        if (i != nullptr && *i >= 0 && *i <= UINT8_MAX) {
            dest.vt = VT_UI1;
            dest.bVal = static_cast<BYTE>(*i);
            return;
        }
        break;
    case VT_I8:
        if (i != nullptr) {
            dest.vt = VT_I8;
            dest.llVal = *i;
            return;
        }
        break;
    case VT_R8:
        if (i != nullptr) {
            dest.vt = VT_R8;
            dest.dblVal = static_cast<double>(*i);
            return;
        }
        break;
    case VT_BOOL:
        if (i != nullptr) {
            dest.vt = VT_BOOL;
            dest.boolVal = *i != 0 ? VARIANT_TRUE : VARIANT_FALSE;
            return;
        }
        break;
    case VT_DATE:
        // Text that does not parse as a date falls through and is returned as a string. Numbers
        // are taken as OLE dates directly, so a stored 2 reads as 1900-01-01.
        if (const auto* s = std::get_if<std::string>(&value)) {
            DATE date = 0;
            if (ParseDateText(*s, date)) {
                dest.vt = VT_DATE;
                dest.date = date;
                return;
            }
        } else if (const auto* d = std::get_if<double>(&value)) {
            dest.vt = VT_DATE;
            dest.date = *d;
            return;
        } else if (i != nullptr) {
            dest.vt = VT_DATE;
            dest.date = static_cast<double>(*i);
            return;
        }
        break;
    default:
        break;
    }
    AsStored(value, dest);
}

DbValue FromVariant(const VARIANT& value) {
    if ((value.vt & VT_BYREF) != 0) {
        ScopedVariant copy;
        // VariantCopyInd follows the reference and makes a copy of its own, so the recursive call
        // sees a plain value and goes no deeper; the copy is released once the result has been
        // built.
        if (FAILED(VariantCopyInd(&copy.v, &value))) {
            Mismatch("a value passed by reference cannot be read");
        }
        return FromVariant(copy.v);
    }
    switch (value.vt) {
    case VT_EMPTY:
    case VT_NULL:
        return std::monostate{};
    case VT_UI1:
        return static_cast<int64_t>(value.bVal);
    case VT_UI2:
        return static_cast<int64_t>(value.uiVal);
    case VT_I2:
        return static_cast<int64_t>(value.iVal);
    case VT_I4:
        return static_cast<int64_t>(value.lVal);
    case VT_INT:
        return static_cast<int64_t>(value.intVal);
    case VT_UI4:
        return static_cast<int64_t>(value.ulVal);
    case VT_UINT:
        return static_cast<int64_t>(value.uintVal);
    case VT_I8:
        return static_cast<int64_t>(value.llVal);
    case VT_BOOL:
        // Any value other than VARIANT_FALSE counts as true and is stored as 1, so the -1 of
        // VARIANT_TRUE does not reach the database.
        return static_cast<int64_t>(value.boolVal != VARIANT_FALSE ? 1 : 0);
    case VT_R4:
        return static_cast<double>(value.fltVal);
    case VT_R8:
        return value.dblVal;
    case VT_DATE:
        return DateText(value.date);
    case VT_BSTR:
        // A null BSTR is a valid empty string; it is stored as empty text, not as NULL. The length
        // comes from the BSTR itself, so embedded zeros survive.
        return com::ToUtf8(std::u16string_view(value.bstrVal == nullptr ? u"" : value.bstrVal,
                                               SysStringLen(value.bstrVal)));
    case VT_ARRAY | VT_UI1:
        return BlobOf(value);
    default:
        Mismatch("this kind of value cannot be stored");
    }
}

DbValue ParameterValue(const VARIANT& value, DataTypeEnum type) {
    // Null and empty values skip conversion, because VariantChangeType would turn VT_EMPTY into 0
    // or an empty string instead of a database NULL.
    if ((value.vt & ~VT_BYREF) == VT_NULL || (value.vt & ~VT_BYREF) == VT_EMPTY) {
        return std::monostate{};
    }
    VARTYPE target = VT_EMPTY;
    switch (type) {
    case adSmallInt:
        target = VT_I2;
        break;
    case adInteger:
        target = VT_I4;
        break;
    case adBigInt:
        target = VT_I8;
        break;
    case adTinyInt:
        target = VT_I1;
        break;
    case adUnsignedTinyInt:
        target = VT_UI1;
        break;
    case adUnsignedSmallInt:
        target = VT_UI2;
        break;
    case adUnsignedInt:
        target = VT_UI4;
        break;
    case adSingle:
    case adDouble:
        target = VT_R8;
        break;
    case adBoolean:
        target = VT_BOOL;
        break;
    case adDate:
    case adDBDate:
    case adDBTimeStamp:
        target = VT_DATE;
        break;
    case adBSTR:
    case adChar:
    case adWChar:
    case adVarChar:
    case adLongVarChar:
    case adVarWChar:
    case adLongVarWChar:
    case adGUID:
        target = VT_BSTR;
        break;
    case adBinary:
    case adVarBinary:
    case adLongVarBinary: {
        // Binary types take only byte arrays, by value or by reference; text is refused here
        // rather than converted.
        if ((value.vt & ~VT_BYREF) != (VT_ARRAY | VT_UI1)) {
            Mismatch("a binary parameter takes an array of bytes");
        }
        return FromVariant(value);
    }
    default:
        throw DatabaseError(adErrInvalidArgument, "this parameter type is not offered");
    }
    ScopedVariant converted;
    // Range and format checks come from this call: the text "70000" for a small integer fails with
    // DISP_E_OVERFLOW, "abc" with DISP_E_TYPEMISMATCH, and the code is passed on in the exception.
    const HRESULT hr = VariantChangeType(&converted.v, &value, 0, target);
    if (FAILED(hr)) {
        throw DatabaseError(hr, "the parameter value cannot be converted to the parameter's type");
    }
    if (type == adGUID) {
        GUID guid{};
        const UINT length = SysStringLen(converted.v.bstrVal);
        // The text is parsed and written out again, so differing spellings of one identifier are
        // stored alike and compare equal as text. The written form has 38 characters and a
        // terminator, which the buffer of 40 holds.
        if (!com::ParseGuid(converted.v.bstrVal, length, guid)) {
            Mismatch("a GUID parameter takes the braced text form of an identifier");
        }
        OLECHAR text[40];
        StringFromGUID2(guid, text, 40);
        return com::ToUtf8(text);
    }
    return FromVariant(converted.v);
}

std::string DateText(DATE date) {
    // Refusing infinities, NaN and huge values first keeps the conversions to integer below well
    // defined.
    if (!std::isfinite(date) || std::fabs(date) > 3.0e6) {
        throw DatabaseError(DISP_E_OVERFLOW, "the date is out of range");
    }
    // The integer part counts days, the fraction is the time of day even before 1899-12-30.
    const double dayPart = std::trunc(date);
    // For -1.25 the day part is -1 and the fraction 0.25, so the result is 1899-12-29 06:00:00:
    // one day back, then six hours forward.
    const double fraction = std::fabs(date - dayPart);
    int64_t seconds = static_cast<int64_t>(std::llround(fraction * kSecondsPerDay));
    int64_t days = static_cast<int64_t>(dayPart) + kOleEpochUnixDays;
    // Rounding can reach a full day: a fraction of 0.999999 is 86399.91 seconds, rounds to 86400
    // and must become 00:00:00 of the next day, not 24:00:00.
    if (seconds >= kSecondsPerDay) {
        seconds -= kSecondsPerDay;
        days += 1;
    }
    int64_t year = 0;
    unsigned month = 0;
    unsigned day = 0;
    CivilFromDays(days, year, month, day);
    char buffer[128]; // room for any 64-bit year
    std::snprintf(buffer, sizeof buffer, "%04lld-%02u-%02u %02lld:%02lld:%02lld",
                  static_cast<long long>(year), month, day, static_cast<long long>(seconds / 3600),
                  static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
    return buffer;
}

bool ParseDateText(std::string_view text, DATE& date) {
    int year = 0;
    unsigned month = 0;
    unsigned day = 0;
    unsigned hour = 0;
    unsigned minute = 0;
    double second = 0;
    // sscanf needs a terminated string, which a string_view does not promise.
    const std::string copy(text);
    int consumed = 0;
    // %n records how many characters the date took and is not counted in the return value, hence
    // the comparison with 3. The output date is assigned only when the whole parse succeeds.
    if (std::sscanf(copy.c_str(), "%4d-%2u-%2u%n", &year, &month, &day, &consumed) != 3 ||
        month < 1 || month > 12 || day < 1 || day > 31) {
        return false;
    }
    std::string_view rest = std::string_view(copy).substr(static_cast<size_t>(consumed));
    if (!rest.empty()) {
        if (rest.front() != ' ' && rest.front() != 'T') {
            return false;
        }
        const std::string time(rest.substr(1));
        const int fields = std::sscanf(time.c_str(), "%2u:%2u:%lf", &hour, &minute, &second);
        // Seconds may be missing, in which case they stay 0, and may carry a fraction. The limit
        // of 61 lets a leap second through.
        if (fields < 2 || hour > 23 || minute > 59 || second < 0 || second >= 61) {
            return false;
        }
    }
    // Subtracting the negative constant shifts the count to the OLE epoch: 1900-01-01 is day
    // -25567 since 1970 and becomes 2. For "1899-12-29 06:00:00" the days are -1 and the time
    // 0.25, giving -1.25, the value DateText started from in its example.
    const int64_t days = DaysFromCivil(year, month, day) - kOleEpochUnixDays;
    const double time = (hour * 3600.0 + minute * 60.0 + second) / kSecondsPerDay;
    // Before 1899-12-30 the fraction counts away from zero, as the integer part does.
    date = days >= 0 ? static_cast<double>(days) + time : static_cast<double>(days) - time;
    return true;
}

} // namespace ado
