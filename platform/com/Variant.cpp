/*
 * Initialises, clears, copies and converts VARIANT values, keeping track of what each one owns: a
 * string, an array or an object reference. A conversion first resolves a by-reference source into
 * a borrowed value, then ChangeScalar picks a route by the source and target types. Numeric routes
 * go through Number, an intermediate form that ToInteger range-checks and NumberToText prints;
 * objects are asked for their default property, which is converted in turn. Results are built in a
 * local variant, and the destination is cleared once the new value is ready, so source and
 * destination may be the same variant in a conversion.
 */
#include "platform/com/Variant.h"

#include "platform/com/Dispatch.h"
#include "platform/com/SafeArray.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

// Accepts a type only if the rest of the code knows how to own, free and copy it. Flag bits other
// than VT_ARRAY and VT_BYREF are refused. VT_EMPTY and VT_NULL must stand alone, while VT_VARIANT
// must come with one of the two flags, since a variant cannot directly hold another.
bool IsKnownType(VARTYPE vt) {
    const VARTYPE base = vt & VT_TYPEMASK;
    if ((vt & ~(VT_TYPEMASK | VT_ARRAY | VT_BYREF)) != 0) {
        return false;
    }
    switch (base) {
    case VT_EMPTY:
    case VT_NULL:
        return (vt & (VT_ARRAY | VT_BYREF)) == 0;
    case VT_I1:
    case VT_UI1:
    case VT_I2:
    case VT_UI2:
    case VT_I4:
    case VT_UI4:
    case VT_I8:
    case VT_UI8:
    case VT_INT:
    case VT_UINT:
    case VT_R4:
    case VT_R8:
    case VT_CY:
    case VT_DATE:
    case VT_BSTR:
    case VT_DISPATCH:
    case VT_UNKNOWN:
    case VT_ERROR:
    case VT_BOOL:
        return true;
    case VT_VARIANT:
        return (vt & (VT_ARRAY | VT_BYREF)) != 0;
    default:
        return false;
    }
}

// Copies by byte length, so embedded zero characters and an odd trailing byte survive. A null
// string stays null, which lets VariantCopy tell a null source from a failed allocation.
BSTR CopyBstr(BSTR text) {
    if (text == nullptr) {
        return nullptr;
    }
    return SysAllocStringByteLen(reinterpret_cast<const char*>(text), SysStringByteLen(text));
}

// The value a by-reference variant points at, as a borrowed (not owned) variant.
HRESULT Dereference(const VARIANT* src, VARIANT& value) {
    VariantInit(&value);
    if ((src->vt & VT_BYREF) == 0) {
        // A shallow copy: strings, arrays and objects in value still belong to src, so callers
        // must not pass value to VariantClear.
        std::memcpy(&value, src, sizeof(VARIANT));
        return S_OK;
    }
    if (src->byref == nullptr) {
        return E_INVALIDARG;
    }
    const VARTYPE vt = src->vt & ~VT_BYREF;
    if ((vt & VT_ARRAY) != 0) {
        value.vt = vt;
        value.parray = *src->pparray;
        return S_OK;
    }
    switch (vt) {
    case VT_VARIANT:
        // One level of indirection is followed; a referenced variant that is itself a reference is
        // refused, which also rules out endless chains.
        if ((src->pvarVal->vt & VT_BYREF) != 0) {
            return DISP_E_BADVARTYPE;
        }
        std::memcpy(&value, src->pvarVal, sizeof(VARIANT));
        return S_OK;
    case VT_I1:
    case VT_UI1:
        // Types of equal size share a case, because the members of the variant overlap and only
        // the width of the copied bytes matters. The type itself is set after the switch.
        std::memcpy(&value.bVal, src->byref, 1);
        break;
    case VT_I2:
    case VT_UI2:
    case VT_BOOL:
        std::memcpy(&value.iVal, src->byref, 2);
        break;
    case VT_I4:
    case VT_UI4:
    case VT_INT:
    case VT_UINT:
    case VT_R4:
    case VT_ERROR:
        std::memcpy(&value.lVal, src->byref, 4);
        break;
    case VT_I8:
    case VT_UI8:
    case VT_R8:
    case VT_CY:
    case VT_DATE:
        std::memcpy(&value.llVal, src->byref, 8);
        break;
    case VT_BSTR:
    case VT_UNKNOWN:
    case VT_DISPATCH:
        std::memcpy(&value.byref, src->byref, sizeof(void*));
        break;
    default:
        return DISP_E_BADVARTYPE;
    }
    value.vt = vt;
    return S_OK;
}

// A number read from a variant: integers exactly, reals and currency as double.
struct Number {
    enum Kind { Signed, Unsigned, Real, Currency } kind = Signed;
    int64_t i = 0;
    uint64_t u = 0;
    double d = 0;
};

// Reads text as a number after trimming spaces and tabs at both ends. Blank text, text of more
// than 400 characters after trimming, and text with non-ASCII characters are not numbers. An
// int64_t is tried first so that whole numbers stay exact; n is written on success alone.
bool TextToNumber(BSTR text, Number& n) {
    const UINT length = SysStringLen(text);
    UINT first = 0;
    UINT last = length;
    while (first < last && (text[first] == u' ' || text[first] == u'\t')) {
        ++first;
    }
    while (last > first && (text[last - 1] == u' ' || text[last - 1] == u'\t')) {
        --last;
    }
    if (first == last || last - first > 400) {
        return false;
    }
    char narrow[401];
    size_t count = 0;
    for (UINT i = first; i < last; ++i) {
        if (text[i] > 0x7F) {
            return false;
        }
        narrow[count++] = static_cast<char>(text[i]);
    }
    const char* begin = narrow;
    const char* end = narrow + count;
    if (*begin == '+') {
        ++begin;
    }
    int64_t integer = 0;
    auto [ip, iec] = std::from_chars(begin, end, integer);
    // The integer must use up the text: "12.5" stops at the point and is read again as a real.
    // Digits too large for int64_t also go on to the second attempt and become a double.
    if (iec == std::errc() && ip == end) {
        n.kind = Number::Signed;
        n.i = integer;
        return true;
    }
    double real = 0;
    auto [rp, rec] = std::from_chars(begin, end, real, std::chars_format::general);
    if (rp != end || (rec != std::errc() && rec != std::errc::result_out_of_range)) {
        return false;
    }
    if (rec == std::errc::result_out_of_range) {
        real = std::numeric_limits<double>::infinity(); // reported as an overflow
    }
    n.kind = Number::Real;
    n.d = real;
    return true;
}

// Loads a plain value into n, and sets kind to say which member counts. Cases that break out of
// the switch share the Signed ending below; the others set their own kind and return. VT_NULL,
// errors, objects and arrays end in a type mismatch.
HRESULT ToNumber(const VARIANT& v, Number& n) {
    switch (v.vt) {
    case VT_EMPTY:
        n.kind = Number::Signed;
        n.i = 0;
        return S_OK;
    case VT_I1:
        n.i = static_cast<int8_t>(v.cVal); // a signed byte
        break;
    case VT_UI1:
        n.i = v.bVal;
        break;
    case VT_I2:
        n.i = v.iVal;
        break;
    case VT_UI2:
        n.i = v.uiVal;
        break;
    case VT_I4:
        n.i = v.lVal;
        break;
    case VT_UI4:
        n.i = v.ulVal;
        break;
    case VT_INT:
        n.i = v.intVal;
        break;
    case VT_UINT:
        n.i = v.uintVal;
        break;
    case VT_I8:
        n.i = v.llVal;
        break;
    case VT_BOOL:
        // True becomes -1, as in VARIANT_TRUE, whatever nonzero value is stored.
        n.i = v.boolVal != 0 ? -1 : 0;
        break;
    case VT_UI8:
        n.kind = Number::Unsigned;
        n.u = v.ullVal;
        return S_OK;
    case VT_R4:
        n.kind = Number::Real;
        n.d = v.fltVal;
        return S_OK;
    case VT_R8:
    case VT_DATE:
        n.kind = Number::Real;
        n.d = v.dblVal;
        return S_OK;
    case VT_CY:
        n.kind = Number::Currency;
        // Currency is a count of ten-thousandths: i keeps that exact count and d the scaled value,
        // so 2.5 is held as i = 25000 and d = 2.5.
        n.i = v.cyVal.int64;
        n.d = static_cast<double>(v.cyVal.int64) / 10000.0;
        return S_OK;
    case VT_BSTR:
        return TextToNumber(v.bstrVal, n) ? S_OK : DISP_E_TYPEMISMATCH;
    default:
        return DISP_E_TYPEMISMATCH;
    }
    n.kind = Number::Signed;
    return S_OK;
}

// The number as an integer within [low, high]; reals round half to even.
HRESULT ToInteger(const Number& n, int64_t low, uint64_t high, int64_t& outSigned,
                  uint64_t& outUnsigned, bool& negative) {
    // The bounds differ in type so that one function covers both the int64_t and the uint64_t
    // range. The outputs are set only on success. Callers take outSigned for signed targets and
    // outUnsigned for unsigned ones.
    switch (n.kind) {
    case Number::Signed:
    case Number::Currency: {
        int64_t value = n.i;
        if (n.kind == Number::Currency) {
            // Currency to integer: divide by 10000 and round half to even.
            const int64_t whole = n.i / 10000;
            const int64_t rest = n.i % 10000;
            value = whole;
            // The remainder has the sign of the amount, so each direction has its own test. 2.5 is
            // 25000: whole 2, rest 5000, and 2 is even, so it stays 2; 3.5 has the odd whole 3 and
            // becomes 4.
            if (rest > 5000 || (rest == 5000 && (whole & 1) != 0)) {
                ++value;
            } else if (rest < -5000 || (rest == -5000 && (whole & 1) != 0)) {
                --value;
            }
        }
        if (value < low || (value >= 0 && static_cast<uint64_t>(value) > high)) {
            return DISP_E_OVERFLOW;
        }
        negative = value < 0;
        outSigned = value;
        outUnsigned = static_cast<uint64_t>(value);
        return S_OK;
    }
    case Number::Unsigned:
        if (n.u > high) {
            return DISP_E_OVERFLOW;
        }
        negative = false;
        outSigned = static_cast<int64_t>(n.u);
        outUnsigned = n.u;
        return S_OK;
    case Number::Real: {
        // Infinity and NaN have to go before the casts below, since converting them to an integer
        // is undefined.
        if (!std::isfinite(n.d)) {
            return DISP_E_OVERFLOW;
        }
        const double rounded = std::nearbyint(n.d); // default mode: half to even
        // The limit is 2^64, the first double that does not fit in uint64_t. It is tested before
        // the cast to uint64_t for the same reason; the exact comparison with high follows once
        // the cast is valid.
        if (rounded < static_cast<double>(low) || rounded >= 18446744073709551616.0 ||
            (rounded >= 0 && static_cast<uint64_t>(rounded) > high)) {
            return DISP_E_OVERFLOW;
        }
        negative = rounded < 0;
        if (negative) {
            outSigned = static_cast<int64_t>(rounded);
            outUnsigned = static_cast<uint64_t>(outSigned);
        } else {
            outUnsigned = static_cast<uint64_t>(rounded);
            outSigned = static_cast<int64_t>(outUnsigned);
        }
        return S_OK;
    }
    }
    return DISP_E_TYPEMISMATCH;
}

double ToDouble(const Number& n) {
    switch (n.kind) {
    case Number::Signed:
        return static_cast<double>(n.i);
    case Number::Unsigned:
        return static_cast<double>(n.u);
    default:
        return n.d;
    }
}

// Widens ASCII characters to a new string the caller owns, or returns null when the allocation
// fails.
BSTR TextFromAscii(const char* text, size_t length) {
    BSTR result = SysAllocStringLen(nullptr, static_cast<UINT>(length));
    if (result != nullptr) {
        for (size_t i = 0; i < length; ++i) {
            result[i] = static_cast<OLECHAR>(static_cast<unsigned char>(text[i]));
        }
    }
    return result;
}

// Decimal text of a number, locale-independent ("." as separator, "E" for exponents).
BSTR NumberToText(const Number& n, bool single) {
    char buffer[64];
    std::to_chars_result r{};
    switch (n.kind) {
    case Number::Signed:
        r = std::to_chars(buffer, buffer + sizeof buffer, n.i);
        break;
    case Number::Unsigned:
        r = std::to_chars(buffer, buffer + sizeof buffer, n.u);
        break;
    case Number::Currency: {
        // Up to four decimals, trailing zeros removed.
        const uint64_t magnitude =
            n.i < 0 ? static_cast<uint64_t>(-(n.i + 1)) + 1 : static_cast<uint64_t>(n.i);
        char* p = buffer;
        if (n.i < 0) {
            *p++ = '-';
        }
        p = std::to_chars(p, buffer + sizeof buffer, magnitude / 10000).ptr;
        uint64_t fraction = magnitude % 10000;
        if (fraction != 0) {
            *p++ = '.';
            char digits[4];
            // Filled from the right so that leading zeros stay: a fraction of 5 gives "0005".
            for (int i = 3; i >= 0; --i) {
                digits[i] = static_cast<char>('0' + fraction % 10);
                fraction /= 10;
            }
            int used = 4;
            // Stops before running out of digits, because the fraction is not zero here.
            while (digits[used - 1] == '0') {
                --used;
            }
            std::memcpy(p, digits, static_cast<size_t>(used));
            p += used;
        }
        r.ptr = p;
        break;
    }
    case Number::Real:
        // 7 digits for a float and 15 for a double hide binary rounding noise: the double sum 0.1
        // + 0.2 prints as "0.3".
        r = single ? std::to_chars(buffer, buffer + sizeof buffer, static_cast<float>(n.d),
                                   std::chars_format::general, 7)
                   : std::to_chars(buffer, buffer + sizeof buffer, n.d, std::chars_format::general,
                                   15);
        for (char* p = buffer; p < r.ptr; ++p) {
            if (*p == 'e') {
                *p = 'E';
            }
        }
        break;
    }
    return TextFromAscii(buffer, static_cast<size_t>(r.ptr - buffer));
}

bool EqualsNoCase(BSTR text, const char16_t* word) {
    UINT i = 0;
    const UINT length = SysStringLen(text);
    for (; word[i] != 0; ++i) {
        if (i >= length || com::FoldCase(text[i]) != com::FoldCase(word[i])) {
            return false;
        }
    }
    // The word has matched so far; the text must also end here, so "Truest" does not equal "True".
    return i == length;
}

HRESULT ChangeScalar(VARIANT& out, const VARIANT& v, USHORT flags, VARTYPE vt, int depth);

// An object's value: its default member (DISPID_VALUE), read as a property.
HRESULT ObjectValue(VARIANT& out, const VARIANT& v, USHORT flags, VARTYPE vt, int depth) {
    // Stops an object whose default property is again an object from recursing without end: depth
    // starts at 0 and grows by one for each object, so the sixth in a chain is refused.
    if ((flags & VARIANT_NOVALUEPROP) != 0 || v.punkVal == nullptr || depth > 4) {
        return DISP_E_TYPEMISMATCH;
    }
    IDispatch* dispatch = nullptr;
    if (FAILED(v.punkVal->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch)))) {
        return DISP_E_TYPEMISMATCH;
    }
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    VARIANT value;
    VariantInit(&value);
    HRESULT hr = dispatch->Invoke(DISPID_VALUE, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYGET,
                                  &none, &value, nullptr, nullptr);
    dispatch->Release();
    if (FAILED(hr)) {
        // The failed call may have left something in value, so it is cleared; any failure reaches
        // the caller as a type mismatch.
        VariantClear(&value);
        return DISP_E_TYPEMISMATCH;
    }
    if (value.vt == vt) {
        // Ownership moves to out, so value must not be cleared on this path. On the other path the
        // converted result is separate and value is cleared.
        out = value; // take over
        return S_OK;
    }
    hr = ChangeScalar(out, value, flags, vt, depth + 1);
    VariantClear(&value);
    return hr;
}

// Converts the (non-reference) value v into a new value of type vt in out (empty on entry).
HRESULT ChangeScalar(VARIANT& out, const VARIANT& v, USHORT flags, VARTYPE vt, int depth) {
    // Must come before the refusals below: arrays, errors, nulls and dates can still be copied to
    // their own type. VariantCopy clears out first, which is why out has to be a valid, empty
    // variant on entry.
    if (v.vt == vt) {
        return VariantCopy(&out, &v);
    }
    if ((vt & (VT_ARRAY | VT_BYREF)) != 0 || (v.vt & VT_ARRAY) != 0) {
        return DISP_E_TYPEMISMATCH;
    }
    if (vt == VT_EMPTY) {
        return S_OK;
    }
    if (vt == VT_NULL || v.vt == VT_NULL || vt == VT_ERROR || v.vt == VT_ERROR) {
        return DISP_E_TYPEMISMATCH;
    }
    // Dates have a calendar text form that is not offered here; refuse rather than give the
    // day count as text.
    if ((vt == VT_DATE && v.vt == VT_BSTR) || (vt == VT_BSTR && v.vt == VT_DATE)) {
        return DISP_E_TYPEMISMATCH;
    }
    if (vt == VT_UNKNOWN || vt == VT_DISPATCH) {
        if (v.vt != VT_UNKNOWN && v.vt != VT_DISPATCH) {
            return DISP_E_TYPEMISMATCH;
        }
        // A null object converts to a null object of the other type. Otherwise QueryInterface
        // stores a pointer with its own reference in out, and a failure resets out so that no type
        // is left without a value.
        out.vt = vt;
        out.punkVal = nullptr;
        if (v.punkVal == nullptr) {
            return S_OK;
        }
        const IID& iid = vt == VT_DISPATCH ? IID_IDispatch : IID_IUnknown;
        const HRESULT hr = v.punkVal->QueryInterface(iid, reinterpret_cast<void**>(&out.punkVal));
        if (FAILED(hr)) {
            VariantInit(&out);
        }
        return hr;
    }
    // Objects asked for as objects were handled above, so from here on a scalar is wanted and the
    // default property must supply it.
    if (v.vt == VT_UNKNOWN || v.vt == VT_DISPATCH) {
        return ObjectValue(out, v, flags, vt, depth);
    }
    if (vt == VT_BSTR) {
        BSTR text = nullptr;
        if (v.vt == VT_EMPTY) {
            text = SysAllocString(u"");
        } else if (v.vt == VT_BOOL) {
            // Both flags choose the same English words; without them a boolean becomes "-1" or
            // "0".
            const bool alpha = (flags & (VARIANT_ALPHABOOL | VARIANT_LOCALBOOL)) != 0;
            const bool value = v.boolVal != 0;
            text = SysAllocString(alpha ? (value ? u"True" : u"False") : (value ? u"-1" : u"0"));
        } else {
            Number n;
            const HRESULT hr = ToNumber(v, n);
            if (FAILED(hr)) {
                return hr;
            }
            text = NumberToText(n, v.vt == VT_R4);
        }
        if (text == nullptr) {
            return E_OUTOFMEMORY;
        }
        out.vt = VT_BSTR;
        out.bstrVal = text;
        return S_OK;
    }
    // Text that is none of these words falls through to the numeric route, so "2" becomes true and
    // "abc" a type mismatch.
    if (vt == VT_BOOL && v.vt == VT_BSTR) {
        if (EqualsNoCase(v.bstrVal, u"True") || EqualsNoCase(v.bstrVal, u"#TRUE#")) {
            out.vt = VT_BOOL;
            out.boolVal = VARIANT_TRUE;
            return S_OK;
        }
        if (EqualsNoCase(v.bstrVal, u"False") || EqualsNoCase(v.bstrVal, u"#FALSE#")) {
            out.vt = VT_BOOL;
            out.boolVal = VARIANT_FALSE;
            return S_OK;
        }
    }
    Number n;
    HRESULT hr = ToNumber(v, n);
    if (FAILED(hr)) {
        return hr;
    }
    VARIANT result;
    VariantInit(&result);
    result.vt = vt;
    int64_t s = 0;
    uint64_t u = 0;
    bool negative = false;
    // Runs the range check for one target type and leaves the value in s and u. If it fails, the
    // cases below still store something in result, but the check after the switch returns before
    // out is touched.
    auto integer = [&](int64_t low, uint64_t high) {
        return ToInteger(n, low, high, s, u, negative);
    };
    switch (vt) {
    case VT_BOOL:
        // Compared with zero without rounding, so 0.3 is true although it would convert to the
        // integer 0.
        result.boolVal = ToDouble(n) != 0 || (n.kind == Number::Unsigned && n.u != 0) ||
                                 (n.kind == Number::Signed && n.i != 0)
                             ? VARIANT_TRUE
                             : VARIANT_FALSE;
        break;
    case VT_I1:
        hr = integer(INT8_MIN, INT8_MAX);
        result.cVal = static_cast<CHAR>(s);
        break;
    case VT_UI1:
        hr = integer(0, UINT8_MAX);
        result.bVal = static_cast<BYTE>(u);
        break;
    case VT_I2:
        hr = integer(INT16_MIN, INT16_MAX);
        result.iVal = static_cast<SHORT>(s);
        break;
    case VT_UI2:
        hr = integer(0, UINT16_MAX);
        result.uiVal = static_cast<USHORT>(u);
        break;
    case VT_I4:
    case VT_INT:
        hr = integer(INT32_MIN, INT32_MAX);
        result.lVal = static_cast<LONG>(s);
        break;
    case VT_UI4:
    case VT_UINT:
        hr = integer(0, UINT32_MAX);
        result.ulVal = static_cast<ULONG>(u);
        break;
    case VT_I8:
        hr = integer(INT64_MIN, INT64_MAX);
        result.llVal = s;
        break;
    case VT_UI8:
        hr = integer(0, UINT64_MAX);
        result.ullVal = u;
        break;
    case VT_R4: {
        const double d = ToDouble(n);
        // A finite value beyond the float range is an overflow, not an infinity. Infinity and NaN
        // are refused as well, though a VT_R4 source holding them is copied unchanged by the
        // equal-type path above.
        if (std::isfinite(d) && std::fabs(d) > std::numeric_limits<float>::max()) {
            hr = DISP_E_OVERFLOW;
        } else if (!std::isfinite(d) && n.kind == Number::Real) {
            hr = DISP_E_OVERFLOW;
        }
        result.fltVal = static_cast<float>(d);
        break;
    }
    case VT_R8:
    case VT_DATE:
        result.dblVal = ToDouble(n);
        if (!std::isfinite(result.dblVal)) {
            hr = DISP_E_OVERFLOW;
        }
        break;
    case VT_CY: {
        // Currency that came from an object's default property or another source keeps its exact
        // count; other kinds are scaled through double, so 2.5 becomes 25000.
        if (n.kind == Number::Currency) {
            result.cyVal.int64 = n.i;
            break;
        }
        const double scaled = std::nearbyint(ToDouble(n) * 10000.0);
        // Both limits are 2^63 in magnitude: the negative one fits in int64_t and is allowed, the
        // positive one does not and is refused.
        if (!std::isfinite(scaled) || scaled < -9.2233720368547758e18 ||
            scaled >= 9.2233720368547758e18) {
            hr = DISP_E_OVERFLOW;
        } else {
            result.cyVal.int64 = static_cast<int64_t>(scaled);
        }
        break;
    }
    default:
        return DISP_E_BADVARTYPE;
    }
    if (FAILED(hr)) {
        return hr;
    }
    out = result;
    return S_OK;
}

} // namespace

// Overwrites without freeing, so it is meant for fresh storage or for a variant whose contents
// have been handed over; a variant that owns something goes through VariantClear.
void VariantInit(VARIANT* v) noexcept {
    if (v != nullptr) {
        std::memset(v, 0, sizeof(VARIANT));
        v->vt = VT_EMPTY;
    }
}

// Frees what the variant owns and leaves it VT_EMPTY. It reads vt first, so the variant must have
// been initialised. On an unknown type or a failed array destruction the variant is left unreset.
HRESULT VariantClear(VARIANT* v) noexcept {
    if (v == nullptr) {
        return E_INVALIDARG;
    }
    if (!IsKnownType(v->vt)) {
        return DISP_E_BADVARTYPE;
    }
    // A by-reference variant owns nothing: what it points at belongs to someone else, so the
    // pointer is simply dropped.
    if ((v->vt & VT_BYREF) == 0) {
        if ((v->vt & VT_ARRAY) != 0) {
            const HRESULT hr = SafeArrayDestroy(v->parray);
            if (FAILED(hr)) {
                return hr;
            }
        } else if (v->vt == VT_BSTR) {
            SysFreeString(v->bstrVal);
        } else if ((v->vt == VT_UNKNOWN || v->vt == VT_DISPATCH) && v->punkVal != nullptr) {
            v->punkVal->Release();
        }
    }
    VariantInit(v);
    return S_OK;
}

HRESULT VariantCopy(VARIANT* dest, const VARIANT* src) noexcept {
    if (dest == nullptr || src == nullptr) {
        return E_INVALIDARG;
    }
    if (dest == src) {
        return S_OK;
    }
    if (!IsKnownType(src->vt)) {
        return DISP_E_BADVARTYPE;
    }
    // dest is given up before the copy is made, so if a later step fails it is left empty, without
    // its old value.
    const HRESULT hr = VariantClear(dest);
    if (FAILED(hr)) {
        return hr;
    }
    VARIANT copy;
    std::memcpy(&copy, src, sizeof(VARIANT));
    // A by-reference source is copied as a reference, and both variants then point at the same
    // data; VariantCopyInd is the call that copies the data itself.
    if ((src->vt & VT_BYREF) == 0) {
        if ((src->vt & VT_ARRAY) != 0) {
            const HRESULT copied = SafeArrayCopy(src->parray, &copy.parray);
            if (FAILED(copied)) {
                return copied;
            }
        } else if (src->vt == VT_BSTR) {
            copy.bstrVal = CopyBstr(src->bstrVal);
            if (copy.bstrVal == nullptr && src->bstrVal != nullptr) {
                return E_OUTOFMEMORY;
            }
        } else if ((src->vt == VT_UNKNOWN || src->vt == VT_DISPATCH) && src->punkVal != nullptr) {
            src->punkVal->AddRef();
        }
    }
    std::memcpy(dest, &copy, sizeof(VARIANT));
    return S_OK;
}

HRESULT VariantCopyInd(VARIANT* dest, const VARIANT* src) noexcept {
    if (dest == nullptr || src == nullptr) {
        return E_INVALIDARG;
    }
    if ((src->vt & VT_BYREF) == 0) {
        return VariantCopy(dest, src);
    }
    if (!IsKnownType(src->vt)) {
        return DISP_E_BADVARTYPE;
    }
    VARIANT value;
    HRESULT hr = Dereference(src, value);
    if (FAILED(hr)) {
        return hr;
    }
    VARIANT copy;
    VariantInit(&copy);
    // The owned copy is made before dest is cleared, because src may point at data that dest
    // holds.
    hr = VariantCopy(&copy, &value);
    if (FAILED(hr)) {
        return hr;
    }
    // When both are the same variant it is a reference at this point and owns nothing, so it can
    // be overwritten without clearing.
    if (dest != src) {
        hr = VariantClear(dest);
        if (FAILED(hr)) {
            VariantClear(&copy);
            return hr;
        }
    }
    std::memcpy(dest, &copy, sizeof(VARIANT));
    return S_OK;
}

// Converts src to type vt in dest, following a reference first. A failed conversion returns before
// dest is touched, so its old value is kept.
HRESULT VariantChangeType(VARIANT* dest, const VARIANT* src, USHORT flags, VARTYPE vt) noexcept {
    if (dest == nullptr || src == nullptr) {
        return E_INVALIDARG;
    }
    if (!IsKnownType(src->vt) || (!IsKnownType(vt) && vt != VT_EMPTY && vt != VT_NULL)) {
        return DISP_E_BADVARTYPE;
    }
    VARIANT value;
    HRESULT hr = Dereference(src, value);
    if (FAILED(hr)) {
        return hr;
    }
    VARIANT result;
    VariantInit(&result);
    if (vt == VT_NULL && value.vt == VT_NULL) {
        result.vt = VT_NULL;
    } else {
        hr = ChangeScalar(result, value, flags, vt, 0);
        if (FAILED(hr)) {
            return hr;
        }
    }
    // Only now give up what dest held (which may be src itself).
    hr = VariantClear(dest);
    if (FAILED(hr)) {
        // The new value has nowhere to go if dest cannot be cleared, so it is freed here.
        VariantClear(&result);
        return hr;
    }
    std::memcpy(dest, &result, sizeof(VARIANT));
    return S_OK;
}

// The locale has no effect, since number and boolean text has one fixed form here.
HRESULT VariantChangeTypeEx(VARIANT* dest, const VARIANT* src, LCID /*lcid*/, USHORT flags,
                            VARTYPE vt) noexcept {
    return VariantChangeType(dest, src, flags, vt);
}
