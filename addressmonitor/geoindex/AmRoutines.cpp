#include "addressmonitor/geoindex/AmRoutines.h"

#include "common/os/ScopedLocale.h"
#include "mapeditor/connection/ConnectionText.h"
#include "mapeditor/connection/DatabaseConnection.h"
#include "platform/ado/Ado.h"
#include "platform/base/Environment.h"
#include "platform/com/ComError.h"
#include "platform/com/Guid.h"
#include "platform/com/OwnedBstr.h"
#include "platform/com/SafeArray.h"
#include "platform/com/TextConvert.h"

#include <array>
#include <cmath>
#include <cstdlib>
#include <mutex>

namespace addressmonitor {
namespace {

struct StringEntry {
    int32_t id;
    // Null in the closing entry, which therefore matches no id, not even 0.
    const char16_t* text;
};

// The component's string table.
constexpr std::array<StringEntry, 21> kStringTable{{
    {kMsgCreateFolderFailed, u"failed to create directory for geoindex"},
    {kMsgAdoError, u"ADO error: "},
    {301, u"AdrMon"},
    {309, u"not enough memory to create new schema"},
    {310, u"unknown error"},
    {311, u"ADO not installed or invalid version"},
    {313, u"record ID missing"},
    {315, u"failed to read table schema"},
    {318, u"required schema object is not valid"},
    {319, u"internal error"},
    {321, u"variant array has invalid dimensions"},
    {322, u"required filter not found"},
    {323, u"no reference field definitions in geoindex"},
    {324, u"not enough memory to create variant array"},
    {kMsgReferencesInvalid, u"failed to read reference fields (wrong or incomplete definition)."},
    {331, u"ID has unknown data type"},
    {332, u"invalid search criteria or reference fields not defined"},
    {kMsgDeleteAccessFailed, u"delete MS Access database failed"},
    {334, u"failed to delete directory for geoindex"},
    {335, u"failed to delete geoindex ini file"},
    {0, nullptr},
}};

// A variant converted to another type; VT_EMPTY when the conversion fails.
ado::OwnedVariant Converted(const VARIANT& value, VARTYPE type) {
    ado::OwnedVariant result;
    if (FAILED(VariantChangeType(result.Out(), &value, 0, type))) {
        // Callers tell success from failure by vt, so a failed conversion has to end as a plain
        // VT_EMPTY.
        result = ado::OwnedVariant();
    }
    return result;
}

} // namespace

std::u16string ErrorText(std::string_view sourceFile, int32_t line, std::u16string_view method,
                         std::u16string_view message) {
    // Both separators count, so "src\a/b.cpp" is cut to "b.cpp"; a path without either is kept
    // whole.
    const auto slash = sourceFile.find_last_of("\\/");
    const auto file = slash == std::string_view::npos ? sourceFile : sourceFile.substr(slash + 1);
    std::u16string text = u"File: " + com::ToUtf16(file) + u", Line: " + DecimalText(line) + u" [" +
                          std::u16string(method) + u"]: ";
    text += message;
    return text;
}

std::u16string ResourceText(int32_t id) {
    for (const auto& entry : kStringTable) {
        if (entry.text != nullptr && entry.id == id) {
            std::u16string text(entry.text);
            if (text.size() > kMaxResourceText) {
                text.resize(kMaxResourceText);
            }
            return text;
        }
    }
    return {};
}

std::u16string Quote(std::u16string_view text) {
    std::u16string quoted(u"'");
    quoted += text;
    quoted += u'\'';
    return quoted;
}

std::u16string DoubleQuotes(std::u16string_view text) {
    std::u16string doubled;
    doubled.reserve(text.size());
    for (const char16_t c : text) {
        doubled += c;
        // The quote just copied is added a second time, so O'Neil becomes O''Neil and cannot end
        // the literal it is put into.
        if (c == u'\'') {
            doubled += c;
        }
    }
    return doubled;
}

std::u16string SqlStringLiteral(std::u16string_view text) {
    // Doubling has to come first; in the other order the enclosing quotes would be doubled as
    // well. O'Neil ends as 'O''Neil'.
    return Quote(DoubleQuotes(text));
}

std::u16string GuidText(const VARIANT& value) {
    // The type is compared as a whole, so an array passed by reference or one with other elements
    // gives an empty text.
    if (value.vt != (VT_ARRAY | VT_UI1) || value.parray == nullptr ||
        SafeArrayGetDim(value.parray) != 1) {
        return {};
    }
    LONG lower = 0;
    LONG upper = -1;
    // The count is taken in 64 bits because extreme bounds would overflow a LONG. Bounds 0 to 15
    // give 16; a longer array passes too, and its first 16 bytes are used.
    if (FAILED(SafeArrayGetLBound(value.parray, 1, &lower)) ||
        FAILED(SafeArrayGetUBound(value.parray, 1, &upper)) ||
        static_cast<int64_t>(upper) - lower + 1 < 16) {
        return {};
    }
    void* data = nullptr;
    if (FAILED(SafeArrayAccessData(value.parray, &data))) {
        return {};
    }
    const auto* bytes = static_cast<const uint8_t*>(data);
    GUID guid{};
    // The first three fields are stored low byte first: bytes 78 56 34 12 give Data1 0x12345678.
    // The last eight bytes are copied in their order.
    guid.Data1 = static_cast<uint32_t>(bytes[0]) | (static_cast<uint32_t>(bytes[1]) << 8U) |
                 (static_cast<uint32_t>(bytes[2]) << 16U) |
                 (static_cast<uint32_t>(bytes[3]) << 24U);
    guid.Data2 = static_cast<uint16_t>(bytes[4] | (bytes[5] << 8U));
    guid.Data3 = static_cast<uint16_t>(bytes[6] | (bytes[7] << 8U));
    for (size_t i = 0; i < 8; ++i) {
        guid.Data4[i] = bytes[8 + i];
    }
    SafeArrayUnaccessData(value.parray);
    // Registry form needs 38 characters and a terminator, so 40 are enough.
    std::array<OLECHAR, 40> buffer{};
    if (StringFromGUID2(guid, buffer.data(), static_cast<int>(buffer.size())) <= 0) {
        return {};
    }
    return UpperCased(std::u16string(buffer.data()));
}

bool RecordIdText(const VARIANT& id, int32_t kind, std::u16string& target) {
    target.clear();
    switch (kind) {
    case 1:
        // An empty or unconvertible ID still becomes two quotes here, so for kind 1 the result is
        // true even without a text.
        target = SqlStringLiteral(ToText(id, u""));
        break;
    case 2:
        target = ToText(id, u"");
        break;
    case 3:
        target = GuidText(id);
        break;
    default:
        break;
    }
    return !target.empty();
}

void PrepareRangeTest(VARIANT& target, const VARIANT& value, VARIANT& low, VARIANT& high,
                      VARTYPE type, bool boundsReady) {
    // The caller's target is ours to empty before the converted value goes in.
    VariantClear(&target);
    // When the value cannot be converted it goes in with its own type, and ValueInRange then
    // compares by that type.
    if (FAILED(VariantChangeType(&target, &value, 0, type))) {
        VariantCopy(&target, &value);
    }
    // The bounds are converted in place, so a caller testing many values against the same bounds
    // can pass true after the first call.
    if (!boundsReady) {
        (void)VariantChangeType(&low, &low, 0, type);
        (void)VariantChangeType(&high, &high, 0, type);
    }
}

bool ValueInRange(const VARIANT& value, const VARIANT& low, const VARIANT& high) {
    switch (value.vt) {
    case VT_I2:
    case VT_I4:
    case VT_UI1: {
        // A bound that cannot be converted counts as 0: with such a low bound and a high bound of
        // 10, the values 0 to 10 pass.
        const auto v = ToLong(value, 0);
        return ToLong(low, 0) <= v && v <= ToLong(high, 0);
    }
    case VT_R4:
    case VT_R8:
    case VT_DATE: {
        const auto v = ToDouble(value, 0.0);
        return ToDouble(low, 0.0) <= v && v <= ToDouble(high, 0.0);
    }
    case VT_BSTR: {
        const auto v = UpperCased(ToText(value, u""));
        return TextOrder(UpperCased(ToText(low, u"")), v) &&
               TextOrder(v, UpperCased(ToText(high, u"")));
    }
    case VT_BOOL:
        // Both bounds must equal the value, so the bounds false and true together match neither
        // boolean.
        return low.vt == VT_BOOL && high.vt == VT_BOOL && value.boolVal == low.boolVal &&
               value.boolVal == high.boolVal;
    default:
        return false;
    }
}

std::u16string ToText(const VARIANT& value, std::u16string_view fallback) {
    const auto text = Converted(value, VT_BSTR);
    return text.Get().vt == VT_BSTR ? com::BstrText(text.Get().bstrVal) : std::u16string(fallback);
}

int32_t ToLong(const VARIANT& value, int32_t fallback) {
    const auto number = Converted(value, VT_I4);
    return number.Get().vt == VT_I4 ? number.Get().lVal : fallback;
}

double ToDouble(const VARIANT& value, double fallback) {
    const auto number = Converted(value, VT_R8);
    return number.Get().vt == VT_R8 ? number.Get().dblVal : fallback;
}

std::u16string SystemMessageText(int32_t code) {
    return com::ToUtf16(platform::base::SystemErrorText(code));
}

int32_t SecondsOfDay(const VARIANT& value, int32_t fallback) {
    if (value.vt != VT_DATE || !std::isfinite(value.date) || std::fabs(value.date) > 2958465.0) {
        return fallback;
    }
    // The time of day is the fraction's absolute value (dates before 1899-12-30 count
    // backwards in whole days but forwards in time).
    const double fraction = std::fabs(value.date - std::trunc(value.date));
    // 0.75 gives 64800 seconds (18:00); -1.25 has the fraction 0.25 and gives 21600 (06:00).
    const auto seconds = static_cast<int32_t>(std::lround(fraction * 86400.0));
    // Rounding in the last half second of a day reaches 86400, which wraps to midnight, so the
    // result stays within 0 to 86399.
    return seconds >= 86400 ? 0 : seconds;
}

bool ArraySize2D(const VARIANT& value, int32_t& rows, int32_t& columns) {
    if (value.vt == VT_EMPTY || value.vt == VT_NULL) {
        return false;
    }
    // The parameters carry the wanted counts in and the found counts out, so the wishes are saved
    // before the zeros go in. For an empty or null variant the caller's numbers stay as they were.
    const int32_t wantedRows = rows;
    const int32_t wantedColumns = columns;
    rows = 0;
    columns = 0;
    // A client may hand the array by reference: the variant then holds its address.
    SAFEARRAY* array = nullptr;
    if ((value.vt & VT_ARRAY) != 0) {
        if ((value.vt & VT_BYREF) == 0) {
            array = value.parray;
        } else if (value.pparray != nullptr) {
            array = *value.pparray;
        }
    }
    if (array != nullptr) {
        // Counts the elements of one dimension, and 0 for one the array lacks. Bounds 1 to 3 give
        // 3; a one-dimensional array has 0 columns.
        const auto count = [array](UINT dimension) {
            LONG lower = 0;
            LONG upper = -1;
            if (SafeArrayGetDim(array) < dimension ||
                FAILED(SafeArrayGetLBound(array, dimension, &lower)) ||
                FAILED(SafeArrayGetUBound(array, dimension, &upper))) {
                return 0;
            }
            return static_cast<int32_t>(static_cast<int64_t>(upper) - lower + 1);
        };
        rows = count(1);
        columns = count(2);
    }
    return rows >= wantedRows && columns >= wantedColumns;
}

HRESULT StringOut(std::u16string_view text, BSTR* out) noexcept {
    if (out == nullptr) {
        return E_POINTER;
    }
    *out = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    // An empty text is not reported as a lack of memory, so a null result counts as a failure just
    // for a non-empty one.
    return *out == nullptr && !text.empty() ? E_OUTOFMEMORY : S_OK;
}

int32_t NearestInteger(double value) noexcept {
    return static_cast<int32_t>(std::lround(value));
}

bool TextOrder(std::u16string_view first, std::u16string_view second) {
    return first <= second;
}

double AdoVersionNumber(std::u16string_view text) {
    const auto narrow = com::ToUtf8(std::u16string(text));
    // The text has "." as its decimal separator, whatever locale the host process runs in.
    const ScopedLocale classic("C");
    char* end = nullptr;
    const double parsed = std::strtod(narrow.c_str(), &end);
    // strtod leaves end at the start when it finds no number: "2.8 beta" gives 2.8 and "beta"
    // gives -1.
    return end == narrow.c_str() ? -1.0 : parsed;
}

double AdoVersion() {
    static std::once_flag once;
    static double version = -2.0;
    std::call_once(once, [] {
        // An exception leaving the lambda would keep the flag unset and repeat the attempt on the
        // next call; caught here, a failure is remembered as -1.
        try {
            auto connection = CreateAdoObject<_Connection>(CLSID_Connection);
            version = AdoVersionNumber(connection->GetVersion());
        } catch (...) {
            version = -1.0;
        }
    });
    return version;
}

} // namespace addressmonitor
