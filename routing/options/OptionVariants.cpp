/*
 * Converts the section options and the general options into lists of id and value pairs, held in
 * two-dimensional arrays of variants, and applies such lists to the options again. Both
 * MakeVariant methods fix the number of entries first and then fill the array through
 * OptionListWriter. Both SetFromVariant methods walk a list with ForEachEntry and pass each pair
 * to ReadEntry, which picks the field by its id. Options that are tables themselves have a pair of
 * functions, one to create the inner array and one to read it. Most readers ignore a value of an
 * unexpected type and leave the field alone, whereas blocked countries and attribute options throw
 * an ArgumentError.
 */
#include "routing/options/OptionVariants.h"

#include "common/variant/VariantArray.h"
#include "platform/com/Bstr.h"
#include "platform/com/SafeArray.h"
#include "platform/com/VariantValues.h"
#include "routing/base/RtgException.h"
#include "routing/options/CatchTemplate.h"
#include "routing/options/OptionFields.h"

#include "interfaces/routing/RouteOptionsInterfaces.h"

#include <cstddef>
#include <new>
#include <optional>

namespace rtg {

namespace {

// Positions of the road-editor attribute options that hold flags.
constexpr int kFirstFlagPosition = 5;
// Positions 5 to 8, both included: the same range that the route file stores in one byte each.
constexpr int kLastFlagPosition = 8;

// Asked both when the attribute options are listed and when they are read, so the two directions
// agree on which positions carry VT_BOOL.
bool IsFlagPosition(int position) noexcept {
    return position >= kFirstFlagPosition && position <= kLastFlagPosition;
}

// --- values into variants -------------------------------------------------------------------

using com::Bool;
using com::Date;
using com::I2;
using com::I4;
using com::R8;
using com::UI1;
using com::UI2;
using com::UI4;

// A new copy of the text (the null text stays null).
void MakeText(OwnedVariant& out, const ExtBSTR& text) {
    // The copy is made before the variant is touched, so running out of memory leaves it
    // unchanged. The length is passed along, which keeps texts with embedded null characters
    // whole. A null result counts as a failure only for a text that is not null.
    BSTR copy = nullptr;
    if (text.Get() != nullptr) {
        copy = SysAllocStringLen(text.Get(), SysStringLen(text.Get()));
        if (copy == nullptr) {
            throw std::bad_alloc();
        }
    }
    VARIANT* target = out.Out();
    target->vt = VT_BSTR;
    target->bstrVal = copy;
}

// Writes the entries of an option list (1..2 by 1..count) one after the other, straight into
// the data of the array it creates: entry k's id is element 2 (k - 1), its value the next one.
// Values are moved in, never copied; a value beyond count is not written.
class OptionListWriter {
public:
    // The first dimension has 2 elements and the second has count, both numbered from 1. A safe
    // array stores its first dimension contiguously, which puts an id and its value side by side.
    // If count is not positive or a call fails, the list is left as it was and HasData answers
    // false.
    OptionListWriter(VARIANT& list, int32_t count) : m_Count(count) {
        SAFEARRAYBOUND bounds[2] = {{2, 1}, {static_cast<ULONG>(count), 1}};
        SAFEARRAY* array = count > 0 ? SafeArrayCreate(VT_VARIANT, 2, bounds) : nullptr;
        void* data = nullptr;
        if (array == nullptr || FAILED(SafeArrayAccessData(array, &data))) {
            SafeArrayDestroy(array);
            return;
        }
        // From here on the list owns the array and the writer merely keeps its data locked. The
        // list must not be cleared while the writer exists, since a locked array cannot be
        // destroyed.
        list.vt = VT_ARRAY | VT_VARIANT;
        list.parray = array;
        m_Array = array;
        m_Data = static_cast<VARIANT*>(data);
    }
    // Ends the access but does not destroy the array, which belongs to the list. Entries that were
    // not written remain empty variants, as SafeArrayCreate made them.
    ~OptionListWriter() {
        if (m_Array != nullptr) {
            SafeArrayUnaccessData(m_Array);
        }
    }
    // A copy would end the access to the same array a second time.
    OptionListWriter(const OptionListWriter&) = delete;
    OptionListWriter& operator=(const OptionListWriter&) = delete;

    bool HasData() const noexcept { return m_Data != nullptr; }

    // A value that owns nothing (a number, a flag, a date).
    void Add(int32_t id, const VARIANT& value) noexcept {
        // An entry beyond the count is dropped without a message, so the counts in the MakeVariant
        // methods have to match their Add and Take calls.
        if (m_Data == nullptr || m_Next >= m_Count) {
            return;
        }
        // The third entry (m_Next is 2) goes to elements 4 and 5: its id first, then its value.
        const auto at = static_cast<ptrdiff_t>(m_Next) * 2;
        m_Data[at] = I4(id);
        // A bitwise copy that duplicates nothing. What the value refers to belongs to the list
        // afterwards, which is why owning values have to come through Take.
        m_Data[at + 1] = value;
        ++m_Next;
    }
    // A value that owns a text, an array or an interface; taken over when written.
    void Take(int32_t id, OwnedVariant& value) noexcept {
        // The same test as in Add, made before Release. Otherwise a value that Add then drops
        // would have no owner left and would leak.
        if (m_Data == nullptr || m_Next >= m_Count) {
            return;
        }
        Add(id, value.Release());
    }

private:
    // Kept to end the access in the destructor; not owned.
    SAFEARRAY* m_Array = nullptr;
    VARIANT* m_Data = nullptr; // the array's data while the writer holds it
    int32_t m_Count;
    int32_t m_Next = 0;
};

// Read access to the elements of an option list: a two-dimensional array of variants, held
// for the reader's lifetime. At answers null for indices outside the array's bounds.
class OptionListData {
public:
    // Takes exactly an array of variants with two dimensions. Anything else, including an array
    // passed by reference, leaves the reader without data, so Count2 answers 0 and the list counts
    // as empty. The list is borrowed and must outlive the reader.
    explicit OptionListData(const VARIANT& list) {
        if (list.vt != (VT_ARRAY | VT_VARIANT) || list.parray == nullptr ||
            SafeArrayGetDim(list.parray) != 2) {
            return;
        }
        LONG upper1 = 0;
        LONG upper2 = 0;
        if (FAILED(SafeArrayGetLBound(list.parray, 1, &m_Lower1)) ||
            FAILED(SafeArrayGetUBound(list.parray, 1, &upper1)) ||
            FAILED(SafeArrayGetLBound(list.parray, 2, &m_Lower2)) ||
            FAILED(SafeArrayGetUBound(list.parray, 2, &upper2))) {
            return;
        }
        void* data = nullptr;
        if (FAILED(SafeArrayAccessData(list.parray, &data))) {
            return;
        }
        m_Array = list.parray;
        m_Data = static_cast<const VARIANT*>(data);
        // Computed in 64 bits, because the distance between two LONG bounds may not fit into a
        // LONG. Bounds of 1 and 2 give 2 elements.
        m_Count1 = static_cast<int64_t>(upper1) - m_Lower1 + 1;
        m_Count2 = static_cast<int64_t>(upper2) - m_Lower2 + 1;
    }
    ~OptionListData() {
        if (m_Array != nullptr) {
            SafeArrayUnaccessData(m_Array);
        }
    }
    // Like the writer, a reader ends its access exactly once and so cannot be copied.
    OptionListData(const OptionListData&) = delete;
    OptionListData& operator=(const OptionListData&) = delete;

    // The entries run from Lower2 to Lower2 + Count2 - 1 (none without data).
    LONG Lower2() const noexcept { return m_Lower2; }
    int64_t Count2() const noexcept { return m_Data != nullptr ? m_Count2 : 0; }

    // Takes indices as the array numbers them, not offsets from 0. With both lower bounds at 1 and
    // two rows, At(2, 3) has the offsets 1 and 2 and answers element 1 + 2 * 2 = 5, the value of
    // the third entry.
    const VARIANT* At(LONG index1, LONG index2) const noexcept {
        const int64_t offset1 = static_cast<int64_t>(index1) - m_Lower1;
        const int64_t offset2 = static_cast<int64_t>(index2) - m_Lower2;
        if (m_Data == nullptr || offset1 < 0 || offset1 >= m_Count1 || offset2 < 0 ||
            offset2 >= m_Count2) {
            return nullptr;
        }
        return m_Data + static_cast<ptrdiff_t>(offset1 + offset2 * m_Count1);
    }

private:
    SAFEARRAY* m_Array = nullptr;
    const VARIANT* m_Data = nullptr; // the array's data while the reader holds it
    LONG m_Lower1 = 0;
    LONG m_Lower2 = 0;
    int64_t m_Count1 = 0;
    int64_t m_Count2 = 0;
};

// --- variants into values (a reader leaves its target alone for a type it does not take) ---

void ReadI2(const VARIANT& v, int16_t& target) {
    // Just the exact type is taken: a VT_I4 is ignored even if its number would fit into 16 bits.
    // ReadUI2 and ReadUI1 are equally strict.
    if (v.vt == VT_I2) {
        target = v.iVal;
    }
}
void ReadUI2(const VARIANT& v, uint16_t& target) {
    if (v.vt == VT_UI2) {
        target = v.uiVal;
    }
}
void ReadUI1(const VARIANT& v, uint8_t& target) {
    if (v.vt == VT_UI1) {
        target = v.bVal;
    }
}
void ReadText(const VARIANT& v, ExtBSTR& target) {
    if (v.vt == VT_BSTR) {
        target = ExtBSTR(v.bstrVal);
    }
}
// Widens the small integer types and converts text, so an id or a number may also arrive as a
// string. Other types, VT_UI4 and VT_BOOL among them, give no value. CountryCodeOf relies on the
// types accepted here.
std::optional<int32_t> LongOf(const VARIANT& v) {
    switch (v.vt) {
    case VT_I2:
        return v.iVal;
    case VT_I4:
        return v.lVal;
    case VT_UI1:
        return v.bVal;
    case VT_UI2:
        return v.uiVal;
    case VT_BSTR:
        return ExtBSTR(v.bstrVal).ToLong();
    default:
        return std::nullopt;
    }
}
void ReadLong(const VARIANT& v, int32_t& target) {
    if (const auto value = LongOf(v)) {
        target = *value;
    }
}
// Takes the unsigned types and text but not VT_I2 or VT_I4, which leave the target alone. Text
// goes through the signed conversion, so "-1" would end up as the largest 32-bit number.
void ReadULong(const VARIANT& v, uint32_t& target) {
    switch (v.vt) {
    case VT_UI1:
        target = v.bVal;
        break;
    case VT_UI2:
        target = v.uiVal;
        break;
    case VT_UI4:
        target = v.ulVal;
        break;
    case VT_BSTR:
        target = static_cast<uint32_t>(ExtBSTR(v.bstrVal).ToLong());
        break;
    default:
        break;
    }
}
// The rule for true depends on the type: VT_BOOL has to equal VARIANT_TRUE (-1), signed integers
// have to be above 0, unsigned ones differ from 0. A VT_I2 of -1 therefore reads as false.
void ReadFlag(const VARIANT& v, bool& target) {
    switch (v.vt) {
    case VT_BOOL:
        target = v.boolVal == VARIANT_TRUE;
        break;
    case VT_I2:
        target = v.iVal > 0;
        break;
    case VT_I4:
        target = v.lVal > 0;
        break;
    case VT_UI1:
        target = v.bVal != 0;
        break;
    case VT_UI2:
        target = v.uiVal != 0;
        break;
    default:
        break;
    }
}
// Takes floating-point numbers and dates, but no integers or text. The general options also use it
// for AStarAggressiveness, which is a plain double.
void ReadDate(const VARIANT& v, double& target) {
    switch (v.vt) {
    case VT_R4:
        target = v.fltVal;
        break;
    case VT_R8:
        target = v.dblVal;
        break;
    case VT_DATE:
        target = v.date;
        break;
    default:
        break;
    }
}

// Typed helpers over fields of other widths.
template <class Field> void ReadI2Into(const VARIANT& v, Field& target) {
    // The type is tested before the call because value starts at 0. Without the test an unexpected
    // type would set the field to 0 instead of leaving it alone.
    int16_t value = 0;
    if (v.vt == VT_I2) {
        ReadI2(v, value);
        target = static_cast<Field>(value);
    }
}
template <class Field> void ReadUI2Into(const VARIANT& v, Field& target) {
    uint16_t value = 0;
    if (v.vt == VT_UI2) {
        // For a signed 16-bit field such as the vehicle height, 40000 is kept as -25536.
        // MakeVariant casts it back to uint16_t, so the list shows 40000 again.
        ReadUI2(v, value);
        target = static_cast<Field>(value);
    }
}
template <class Field> void ReadULongInto(const VARIANT& v, Field& target) {
    // Starts from the field's own value, so for a 32-bit field a type that ReadULong refuses leads
    // back to the same number.
    auto value = static_cast<uint32_t>(target);
    ReadULong(v, value);
    target = static_cast<Field>(value);
}

// Reads the id (element (1, k)) and the value (element (2, k)) of each entry k of an option
// list; an entry without a readable id is skipped.
template <class Apply> void ForEachEntry(const VARIANT& list, Apply&& apply) {
    // The list's data stays locked until the walk is over, also when apply throws. Entries are
    // applied in the order of the list, so with a repeated id the later value is applied on top of
    // the earlier one.
    const OptionListData entries(list);
    const VARIANT empty{};
    for (int64_t i = 0; i < entries.Count2(); ++i) {
        // The loop counts from 0 and adds the lower bound, so the second dimension may start at
        // any number.
        const auto k = static_cast<LONG>(entries.Lower2() + i);
        const VARIANT* idElement = entries.At(1, k);
        const auto id = idElement != nullptr ? LongOf(*idElement) : std::nullopt;
        if (!id) {
            continue;
        }
        // If the array has no element 2 in its first dimension, the entry is still applied, with
        // an empty variant as its value.
        const VARIANT* value = entries.At(2, k);
        apply(*id, value != nullptr ? *value : empty);
    }
}

// An empty variant stands for no country and is skipped by the callers; a type that cannot hold a
// code is an error.
std::optional<int16_t> CountryCodeOf(const VARIANT& v) {
    switch (v.vt) {
    case VT_EMPTY:
        return std::nullopt;
    case VT_I2:
    case VT_I4:
    case VT_BSTR:
    case VT_UI1:
    case VT_UI2:
        // The types of these cases are exactly those LongOf converts, so its result can be
        // dereferenced. A new case here needs one there too. The code keeps the low 16 bits: 65537
        // becomes 1.
        return static_cast<int16_t>(*LongOf(v));
    default:
        throw ArgumentError(ExtBSTR(u"cannot convert entry to country code"));
    }
}

// The first member is 1 for each entry, the same value GeneralOptions::ReadCountries uses, so
// entries from a list and from a file look alike.
void AddCountry(std::vector<BlockedCountryEntry>& countries, int16_t code) {
    countries.push_back(BlockedCountryEntry{1, code});
}

} // namespace

// --- field arrays ---------------------------------------------------------------------------

void CreateSpeedTblVariant(VARIANT& out, const std::array<uint8_t, kSpeedTableSize>& table) {
    RtgRethrowing(u"CreateSpeedTblVariant!", [&] {
        // This table is numbered from 1 in the variant, unlike the dynamic speed table, which
        // starts at 0. Element k holds table[k - 1], and EvaluateSpeedTblVariant uses the same
        // shift.
        const VariantArray array(out, kSpeedTableSize, 1, -1, 0);
        if (!array.HasData()) {
            throw RtgException(E_OUTOFMEMORY, ExtBSTR(u"No memory for SpeedTable"));
        }
        for (int32_t k = 1; k <= kSpeedTableSize; ++k) {
            *array.Element(k) = I2(table[static_cast<size_t>(k - 1)]);
        }
    });
}

void EvaluateSpeedTblVariant(const VARIANT& in, std::array<uint8_t, kSpeedTableSize>& table) {
    RtgRethrowing(u"EvaluateSpeedTblVariant", [&] {
        // A shallow copy that refers to the caller's array. It is not cleared here, because the
        // array still belongs to the caller.
        VARIANT view = in;
        const VariantArray array(view);
        for (int32_t k = 1; k <= kSpeedTableSize; ++k) {
            const VARIANT element = array.GetAt(k);
            // Each element stands alone: one that is not a VT_I2 leaves its speed unchanged while
            // the others are taken. Only the low byte is kept, so 300 becomes 44.
            if (element.vt == VT_I2) {
                table[static_cast<size_t>(k - 1)] = static_cast<uint8_t>(element.iVal & 0xFF);
            }
        }
    });
}

void CreateKXSpeedVariant(VARIANT& out, const CSectionOptions& options) {
    RtgRethrowing(u"CreateKXSpeedVariant!", [&] {
        // One row per network class, numbered from 0, with two columns: the speed of the first
        // category and that of the last. The categories between are left out, as in the route
        // file.
        VariantArray array(out, kNetworkClasses, 0, 2, 0);
        if (!array.HasData()) {
            throw RtgException(E_OUTOFMEMORY, ExtBSTR(u"No memory for SpeedTable"));
        }
        for (int nc = 0; nc < kNetworkClasses; ++nc) {
            array.SetAt(I2(options.GetSpeed(nc, 0)), nc, 0);
            array.SetAt(I2(options.GetSpeed(nc, kSpeedCategories - 1)), nc, 1);
        }
    });
}

void EvaluateKXSpeedVariant(const VARIANT& in, SpeedProfileTable& profile) {
    RtgRethrowing(u"EvaluateKXSpeedVariant", [&] {
        VARIANT view = in;
        const VariantArray array(view);
        // The creating functions pass -1 columns for a one-dimensional array, and the same number
        // is refused here, since each class needs two speeds.
        if (!array.HasData() || array.Columns() == -1) {
            return;
        }
        for (int nc = 0; nc < kNetworkClasses; ++nc) {
            const VARIANT fast = array.GetAt(nc, 0);
            const VARIANT slow = array.GetAt(nc, 1);
            // A row is taken as a pair or not at all: if one end has another type, the whole row
            // of that class keeps its speeds. FillRow sets the row from the two ends.
            if (fast.vt == VT_I2 && slow.vt == VT_I2) {
                profile.FillRow(nc, static_cast<uint8_t>(fast.iVal & 0xFF),
                                static_cast<uint8_t>(slow.iVal & 0xFF));
            }
        }
    });
}

void CreateNCFactorVariant(VARIANT& out, const std::array<MalusValue, kNetworkClasses>& factors) {
    RtgRethrowing(u"CreateNCFactorVariant!", [&] {
        // One element per network class, numbered from 0 like the classes, so no shift is needed
        // in either direction.
        const VariantArray array(out, kNetworkClasses, 0, -1, 0);
        if (!array.HasData()) {
            throw RtgException(E_OUTOFMEMORY, ExtBSTR(u"No memory for NCFactors"));
        }
        for (int32_t i = 0; i < kNetworkClasses; ++i) {
            *array.Element(i) = I2(factors[static_cast<size_t>(i)].Get());
        }
    });
}

void EvaluateNCFactorVariant(const VARIANT& in, std::array<MalusValue, kNetworkClasses>& factors) {
    RtgRethrowing(u"EvaluateNCFactorVariant", [&] {
        VARIANT view = in;
        const VariantArray array(view);
        for (int32_t i = 0; i < kNetworkClasses; ++i) {
            const VARIANT element = array.GetAt(i);
            // A factor of another type leaves the class as it was. Set receives the signed number
            // unchanged, without the byte mask that the speed tables apply.
            if (element.vt == VT_I2) {
                factors[static_cast<size_t>(i)].Set(element.iVal);
            }
        }
    });
}

void CreateDynamicSpeedVariant(VARIANT& out, const std::array<uint8_t, kSpeedTableSize>& table) {
    RtgRethrowing(u"CreateDynamicSpeedVariant!", [&] {
        // Numbered from 0, so element i holds table[i].
        const VariantArray array(out, kSpeedTableSize, 0, -1, 0);
        if (!array.HasData()) {
            throw RtgException(E_OUTOFMEMORY, ExtBSTR(u"No memory for DynamicSpeedProfile"));
        }
        for (int32_t i = 0; i < kSpeedTableSize; ++i) {
            *array.Element(i) = I2(table[static_cast<size_t>(i)]);
        }
    });
}

void EvaluateDynamicSpeedVariant(const VARIANT& in, std::array<uint8_t, kSpeedTableSize>& table) {
    RtgRethrowing(u"EvaluateDynamicSpeedVariant", [&] {
        VARIANT view = in;
        const VariantArray array(view);
        if (!array.HasData()) {
            return;
        }
        // More tolerant than the other table readers: the array may be shorter or longer than the
        // table and start at any index. Ten rows from index 1 fill table[0] to table[9] and leave
        // the rest as it was; surplus rows are ignored.
        const int32_t count = std::min<int32_t>(array.Rows(), kSpeedTableSize);
        for (int32_t j = 0; j < count; ++j) {
            const VARIANT element = array.GetAt(array.RowLowerBound() + j);
            if (element.vt == VT_I2) {
                table[static_cast<size_t>(j)] = static_cast<uint8_t>(element.iVal & 0xFF);
            }
        }
    });
}

// Overwrites the variant without freeing what it held, so it must not own anything on entry. An
// empty list gives an array without elements, not an empty variant.
void MakeCountriesVariant(VARIANT& out, const std::vector<BlockedCountryEntry>& countries) {
    VariantInit(&out);
    SAFEARRAY* array = SafeArrayCreateVector(VT_I4, 0, static_cast<ULONG>(countries.size()));
    if (array == nullptr) {
        throw RtgException(E_OUTOFMEMORY, ExtBSTR(u"No memory for the blocked countries"));
    }
    for (size_t i = 0; i < countries.size(); ++i) {
        LONG index = static_cast<LONG>(i);
        // Widened to a LONG because SafeArrayPutElement copies as many bytes as a VT_I4 element
        // has. A pointer to the 16-bit code itself would make it read past the variable.
        LONG code = countries[i].m_Country;
        SafeArrayPutElement(array, &index, &code);
    }
    out.vt = VT_ARRAY | VT_I4;
    out.parray = array;
}

// Accepts an array of variants, an array of longs or a single value, and replaces the list in each
// case.
void ReadCountriesVariant(const VARIANT& in, std::vector<BlockedCountryEntry>& countries) {
    // Cleared before anything is checked, so an empty variant or an array without elements blocks
    // no country. After an exception the list holds just the codes added up to then.
    countries.clear();
    if (in.vt == (VT_ARRAY | VT_VARIANT)) {
        VARIANT view = in;
        const VariantArray array(view);
        if (!array.HasData()) {
            return;
        }
        // Taken from the array's own bounds, so any lower bound works. With no rows, last lies one
        // below the first index and the loop does not run.
        const int32_t last = array.RowLowerBound() + array.Rows() - 1;
        for (int32_t i = array.RowLowerBound(); i <= last; ++i) {
            if (const auto code = CountryCodeOf(array.GetAt(i))) {
                AddCountry(countries, *code);
            }
        }
    } else if (in.vt == (VT_ARRAY | VT_I4)) {
        // The caller's array: one code per element in storage order, whatever its dimensions.
        // Its elements are read as the longs the tag promises only when they are that wide.
        SAFEARRAY* array = in.parray;
        if (array == nullptr) {
            return;
        }
        if (SafeArrayGetElemsize(array) != sizeof(LONG)) {
            throw ArgumentError(ExtBSTR(u"unknown variant layout"));
        }
        // The number of elements is the product of all dimensions, starting at 1. An array of 2 by
        // 3 gives 6, and one without dimensions gives 0.
        size_t count = SafeArrayGetDim(array) == 0 ? 0 : 1;
        for (UINT dim = 1; dim <= SafeArrayGetDim(array); ++dim) {
            LONG lower = 0;
            LONG upper = -1;
            if (FAILED(SafeArrayGetLBound(array, dim, &lower)) ||
                FAILED(SafeArrayGetUBound(array, dim, &upper))) {
                return;
            }
            // One dimension with upper below lower makes the whole product 0. The difference is
            // taken in 64 bits, because bounds far apart would overflow a LONG.
            count *= upper < lower ? 0 : static_cast<size_t>(int64_t{upper} - lower + 1);
        }
        void* data = nullptr;
        // The count is tested first, so an array without elements is not locked at all.
        if (count == 0 || FAILED(SafeArrayAccessData(array, &data))) {
            return;
        }
        const auto* codes = static_cast<const LONG*>(data);
        // Adding a country can run out of memory. The access has to end before the exception
        // leaves, or the caller's array would stay locked and could not be destroyed.
        try {
            for (size_t i = 0; i < count; ++i) {
                AddCountry(countries, static_cast<int16_t>(codes[i]));
            }
        } catch (...) {
            SafeArrayUnaccessData(array);
            throw;
        }
        SafeArrayUnaccessData(array);
    } else if ((in.vt & VT_ARRAY) != 0) {
        // Arrays with any other element type end here. The order of the branches matters: without
        // this one they would reach CountryCodeOf below and be reported as a value that cannot be
        // converted.
        throw ArgumentError(ExtBSTR(u"unknown variant layout"));
    } else if (const auto code = CountryCodeOf(in)) {
        // A single value counts as a list of one country; an empty variant adds none.
        AddCountry(countries, *code);
    }
}

// Overwrites the variant without freeing it, so it must not own anything on entry. Without options
// it stays empty, which ReadAttributeOptionsVariant turns back into an empty list.
void MakeAttributeOptionsVariant(VARIANT& out, const std::vector<REAttributeOption>& options) {
    VariantInit(&out);
    if (options.empty()) {
        return;
    }
    const VariantArray array(out, static_cast<int32_t>(options.size()), 0, -1, 0);
    if (!array.HasData()) {
        throw RtgException(E_OUTOFMEMORY, ExtBSTR(u"No memory for the attribute options"));
    }
    for (int32_t i = 0; i < static_cast<int32_t>(options.size()); ++i) {
        const REAttributeOption& option = options[static_cast<size_t>(i)];
        // A position that is not set is not written, so an unset option can be told from one set
        // to 0 or false.
        if (option.m_Set != 0) {
            *array.Element(i) = IsFlagPosition(i) ? Bool(option.m_Value != 0) : I4(option.m_Value);
        }
    }
}

// Checks strictly and throws where most other readers would ignore the value. The result is built
// aside, so after an exception the caller's options are still the old ones. An empty or null
// variant gives an empty list, which clears the options.
std::vector<REAttributeOption> ReadAttributeOptionsVariant(const VARIANT& in) {
    if (in.vt == VT_EMPTY || in.vt == VT_NULL) {
        return {};
    }
    if (in.vt != (VT_ARRAY | VT_VARIANT) || in.parray == nullptr ||
        SafeArrayGetDim(in.parray) != 1) {
        throw ArgumentError(ExtBSTR(u"Invalid dim count for options"));
    }
    VARIANT view = in;
    const VariantArray array(view);
    // The meaning of an option lies in its position, so a shorter or longer array is refused
    // rather than matched in part. The lower bound is free.
    if (array.Rows() != kAttributeOptionCount) {
        throw ArgumentError(ExtBSTR(u"Invalid array size for options"));
    }
    std::vector<REAttributeOption> options(kAttributeOptionCount);
    for (int position = 0; position < kAttributeOptionCount; ++position) {
        const VARIANT element = array.GetAt(array.RowLowerBound() + position);
        // Leaves the option at this position as the vector created it, without marking it as set.
        if (element.vt == VT_EMPTY || element.vt == VT_NULL) {
            continue;
        }
        REAttributeOption& option = options[static_cast<size_t>(position)];
        if (IsFlagPosition(position)) {
            if (element.vt != VT_BOOL) {
                throw ArgumentError(ExtBSTR(u"Invalid type for option. VT_BOOL expected"));
            }
            // Any nonzero boolean counts as true here, unlike in ReadFlag. Storing exactly 1 or 0
            // makes the value fit into the single byte these positions have in the route file.
            option = REAttributeOption{1, element.boolVal != 0 ? 1 : 0};
        } else if (element.vt == VT_I2) {
            option = REAttributeOption{1, element.iVal};
        } else if (element.vt == VT_I4) {
            option = REAttributeOption{1, element.lVal};
        } else if (element.vt == VT_INT) {
            option = REAttributeOption{1, element.intVal};
        } else {
            throw ArgumentError(ExtBSTR(u"Invalid type for option. VT_I4 expected"));
        }
    }
    return options;
}

// --- the section options list ---------------------------------------------------------------

void CSectionOptions::MakeVariant(VARIANT& list) const {
    // The number of Add and addField calls below, and it must follow them. If it is too small, the
    // last entries are dropped without a message; if too large, the list ends in empty pairs,
    // which ForEachEntry skips.
    constexpr int32_t kEntries = 56;
    RtgRethrowing(u"CSectionOptions::MakeVariant", [&] {
        // The caller's value is replaced by the list, which becomes the caller's.
        VariantClear(&list);
        OptionListWriter entries(list, kEntries);
        if (!entries.HasData()) {
            throw RtgException(E_OUTOFMEMORY, ExtBSTR(u"No memory for SectionOptionVariant"));
        }
        // One holder serves all array options in turn. Each one is filled and then handed over by
        // addField before the next is created.
        OwnedVariant field;
        const auto addField = [&](int32_t id) { entries.Take(id, field); };
        const TollVehicleParameter& v = Vehicle;
        entries.Add(eoSection, I2(Section));
        entries.Add(eoAltroutes, UI2(AltRoutes));
        entries.Add(eoAltrouteMalus, I2(AltRouteMalus));
        entries.Add(eoHighwaySelrad, I4(HighwaySelrad));
        // Listed with a fixed 0, as is eoTourFactor. No field stands behind either, and ReadEntry
        // ignores both ids.
        entries.Add(eoLinkMode, UI2(0));
        CreateSpeedTblVariant(field.Get(), Speed);
        addField(eoSpeed);
        entries.Add(eoTimeFactor, I2(TimeFactor));
        entries.Add(eoTourFactor, UI2(0));
        entries.Add(eoWithoutAutoRoute, Bool(WithoutAutoRoute));
        // Derived from the two toll factors and true only if both are blocked. With one blocked
        // and the other not, it reads false.
        entries.Add(eoBlockTollRoads, Bool(StandardTollFactor == MalusValue::kBlocked &&
                                           ExtraTollFactor == MalusValue::kBlocked));
        CreateSpeedTblVariant(field.Get(), SpeedFactor);
        addField(eoSpeedFactor);
        entries.Add(eoUseNCFactors, Bool(UseNCFactors));
        entries.Add(eoVMax, UI2(SpeedProfile.m_VMax));
        CreateKXSpeedVariant(field.Get(), *this);
        addField(eoKXSpeeds);
        CreateNCFactorVariant(field.Get(), NCFactors);
        addField(eoNCFactors);
        entries.Add(eoUrbanFactor, I2(UrbanFactor));
        entries.Add(eoFerryFactor, I2(FerryFactor));
        entries.Add(eoRampFactor, I2(RampFactor));
        entries.Add(eoResidentsOnlyFactor, I2(ResidentsOnlyFactor));
        entries.Add(eoRespectBannedTurns, Bool(RespectBannedTurns));
        entries.Add(eoRespectBlockings, Bool(RespectBlockings));
        entries.Add(eoLEZFactor, I2(LEZFactor));
        entries.Add(eoMinUrbanNC, I2(MinUrbanNC));
        entries.Add(eoStandardTollFactor, I2(StandardTollFactor));
        entries.Add(eoExtraTollFactor, I2(ExtraTollFactor));
        entries.Add(eoEmergencyFactor, I2(EmergencyFactor));
        entries.Add(eoWinterFactor, I2(WinterFactor));
        entries.Add(eoTimeBlockingFactor, I2(TimeBlockingFactor));
        entries.Add(eoDeliveryFactor, I2(DeliveryFactor));
        entries.Add(eoIgnoreAuthorizedVehiclesBannedTurn, Bool(IgnoreAuthorizedVehiclesBannedTurn));
        entries.Add(eoIgnoreFreeForProjectBannedTurns, Bool(IgnoreFreeForProjectBannedTurns));
        entries.Add(eoFreeForProjectSegmentsMalus, I2(FreeForProjectSegmentsMalus));
        entries.Add(eoBlockedForProjectSegmentsMalus, I2(BlockedForProjectSegmentsMalus));
        entries.Add(eoFreeForProjectBannedTurnCosts, I2(FreeForProjectBannedTurnCosts));
        CreateDynamicSpeedVariant(field.Get(), DynamicSpeedProfile);
        addField(eoDynamicSpeedProfile);
        entries.Add(eoDynamicCutSpeeds, Bool(DynamicCutSpeeds));
        MakeAttributeOptionsVariant(field.Get(), REAttributeOptions);
        addField(eoREAttributeOptions);
        entries.Add(eoLoadWeight, I4(v.m_LoadWeight));
        entries.Add(eoTollVehicleType, I2(v.m_VehicleType));
        // The unsigned form is needed on the way back: ReadULong takes VT_UI4 but would ignore a
        // VT_I4.
        entries.Add(eoTollTotalWeight, UI4(static_cast<uint32_t>(v.m_TotalWeight)));
        entries.Add(eoTollTrailerWeight, UI4(static_cast<uint32_t>(v.m_TrailerWeight)));
        entries.Add(eoTollAxleWeight, UI2(static_cast<uint16_t>(v.m_AxleWeight)));
        entries.Add(eoTollNumberOfAxles, UI1(v.m_NumberOfAxles));
        entries.Add(eoTollEmClass, I2(v.m_EmissionClass));
        entries.Add(eoTollHeight, UI2(static_cast<uint16_t>(v.m_Height)));
        entries.Add(eoTollLength, UI2(static_cast<uint16_t>(v.m_Length)));
        entries.Add(eoTollWidth, UI2(static_cast<uint16_t>(v.m_Width)));
        entries.Add(eoTollCylinderCapacity, UI2(static_cast<uint16_t>(v.m_CylinderCapacity)));
        entries.Add(eoTollNumberOfPassengers, UI1(v.m_NumberOfPassengers));
        entries.Add(eoEmissionTechnology, I2(v.m_EmissionTechnology));
        entries.Add(eoEmptyWeight, I2(v.m_EmptyWeight));
        entries.Add(eoFuelType, I2(v.m_FuelType));
        entries.Add(eoParticleFilterType, I2(v.m_ParticleFilterType));
        entries.Add(eoParticleReductionClass, I2(v.m_ParticleReductionClass));
        entries.Add(eoHeightAboveFrontAxle, I2(v.m_HeightAboveFrontAxle));
        entries.Add(eoPiggyBackFactor, I2(PiggyBackFactor));
    });
}

// Options that the list does not name keep their values. An entry that throws ends the walk; those
// before it stay applied and the profile is not derived.
void CSectionOptions::SetFromVariant(const VARIANT& list) {
    bool deriveProfile = false;
    ForEachEntry(list,
                 [&](int32_t id, const VARIANT& value) { ReadEntry(id, value, deriveProfile); });
    // Done after the walk, so the result does not depend on where eoUseKXSpeeds stands in the
    // list. The derived profile comes on top of whatever eoKXSpeeds entries brought.
    if (deriveProfile) {
        DeriveSpeedProfile();
    }
}

// Applies one entry. The strict readers leave the field alone for an unexpected type, so a changed
// type in MakeVariant has to be matched here or the option is lost on the way without an error.
void CSectionOptions::ReadEntry(int32_t id, const VARIANT& value, bool& deriveProfile) {
    TollVehicleParameter& v = Vehicle;
    switch (id) {
    case eoSection:
        ReadI2(value, Section);
        break;
    case eoAltroutes:
        ReadUI2(value, AltRoutes);
        break;
    case eoAltrouteMalus:
        ReadI2(value, AltRouteMalus);
        break;
    case eoHighwaySelrad:
        ReadLong(value, HighwaySelrad);
        break;
    case eoSpeed:
        EvaluateSpeedTblVariant(value, Speed);
        break;
    case eoTimeFactor:
        ReadI2(value, TimeFactor);
        break;
    case eoWithoutAutoRoute:
        ReadFlag(value, WithoutAutoRoute);
        break;
    case eoBlockTollRoads: {
        bool block = false;
        ReadFlag(value, block);
        // True blocks both factors, while false changes nothing and does not lift a block.
        // MakeVariant lists the two toll factors after this entry, so in its lists they have the
        // last word.
        if (block) {
            StandardTollFactor = MalusValue::kBlocked;
            ExtraTollFactor = MalusValue::kBlocked;
        }
        break;
    }
    case eoSpeedFactor:
        EvaluateSpeedTblVariant(value, SpeedFactor);
        break;
    case eoTollVehicleType:
        ReadI2Into(value, v.m_VehicleType);
        break;
    case eoTollTotalWeight:
        ReadULongInto(value, v.m_TotalWeight);
        break;
    case eoTollTrailerWeight:
        ReadULongInto(value, v.m_TrailerWeight);
        break;
    case eoTollAxleWeight:
        ReadUI2Into(value, v.m_AxleWeight);
        break;
    case eoTollNumberOfAxles:
        ReadUI1(value, v.m_NumberOfAxles);
        break;
    case eoTollEmClass:
        ReadI2Into(value, v.m_EmissionClass);
        break;
    case eoTollHeight:
        ReadUI2Into(value, v.m_Height);
        break;
    case eoTollLength:
        ReadUI2Into(value, v.m_Length);
        break;
    case eoTollWidth:
        ReadUI2Into(value, v.m_Width);
        break;
    case eoTollCylinderCapacity:
        ReadUI2Into(value, v.m_CylinderCapacity);
        break;
    case eoTollNumberOfPassengers:
        ReadUI1(value, v.m_NumberOfPassengers);
        break;
    case eoUseKXSpeeds:
        // Does not touch the profile yet; it just tells SetFromVariant to derive it at the end.
        // MakeVariant does not list this id.
        ReadFlag(value, deriveProfile);
        break;
    case eoKXSpeeds:
        EvaluateKXSpeedVariant(value, SpeedProfile);
        break;
    case eoVMax:
        if (value.vt == VT_UI2) {
            // The same rule as in the route file: the low byte counts, and 0 becomes 255. So 256
            // gives 255, and 130 stays 130.
            const auto vmax = static_cast<uint8_t>(value.uiVal & 0xFF);
            SpeedProfile.m_VMax = vmax == 0 ? 255 : vmax;
        }
        break;
    case eoUseNCFactors:
        ReadFlag(value, UseNCFactors);
        break;
    case eoNCFactors:
        EvaluateNCFactorVariant(value, NCFactors);
        break;
    case eoRampFactor:
        ReadI2(value, RampFactor);
        break;
    case eoResidentsOnlyFactor:
        ReadI2(value, ResidentsOnlyFactor);
        break;
    case eoUrbanFactor:
        ReadI2(value, UrbanFactor);
        break;
    case eoFerryFactor:
        ReadI2(value, FerryFactor);
        break;
    case eoRespectBannedTurns:
        ReadFlag(value, RespectBannedTurns);
        break;
    case eoRespectBlockings:
        ReadFlag(value, RespectBlockings);
        break;
    case eoLEZFactor: {
        // Read through a 32-bit local so that VT_I4 and text are accepted as well as VT_I2. The
        // field then keeps the low 16 bits, or its old value if the type is refused.
        int32_t lez = LEZFactor;
        ReadLong(value, lez);
        LEZFactor = static_cast<int16_t>(lez);
        break;
    }
    case eoMinUrbanNC:
        ReadI2(value, MinUrbanNC);
        break;
    case eoStandardTollFactor:
        ReadI2(value, StandardTollFactor);
        break;
    case eoExtraTollFactor:
        ReadI2(value, ExtraTollFactor);
        break;
    case eoEmergencyFactor:
        ReadI2(value, EmergencyFactor);
        break;
    case eoWinterFactor:
        ReadI2(value, WinterFactor);
        break;
    case eoTimeBlockingFactor:
        ReadI2(value, TimeBlockingFactor);
        break;
    case eoDeliveryFactor:
        ReadI2(value, DeliveryFactor);
        break;
    case eoIgnoreAuthorizedVehiclesBannedTurn:
        ReadFlag(value, IgnoreAuthorizedVehiclesBannedTurn);
        break;
    case eoIgnoreFreeForProjectBannedTurns:
        ReadFlag(value, IgnoreFreeForProjectBannedTurns);
        break;
    case eoFreeForProjectSegmentsMalus:
        ReadI2(value, FreeForProjectSegmentsMalus);
        break;
    case eoBlockedForProjectSegmentsMalus:
        ReadI2(value, BlockedForProjectSegmentsMalus);
        break;
    case eoFreeForProjectBannedTurnCosts:
        ReadI2(value, FreeForProjectBannedTurnCosts);
        break;
    case eoDynamicSpeedProfile:
        EvaluateDynamicSpeedVariant(value, DynamicSpeedProfile);
        break;
    case eoDynamicCutSpeeds:
        ReadFlag(value, DynamicCutSpeeds);
        break;
    case eoREAttributeOptions:
        // Replaces all attribute options at once. An exception from the reader comes before the
        // assignment, so the old ones survive it.
        REAttributeOptions = ReadAttributeOptionsVariant(value);
        break;
    case eoEmissionTechnology:
        ReadI2Into(value, v.m_EmissionTechnology);
        break;
    case eoEmptyWeight:
        // The list itself carries the empty weight as VT_I2 (its low 16 bits); taking
        // that form too keeps the vehicle whole on its way to the engine.
        if (value.vt == VT_I2) {
            // The cast undoes the sign: an empty weight of 40000 is listed as -25536 and becomes
            // 40000 again.
            v.m_EmptyWeight = static_cast<uint16_t>(value.iVal);
        } else {
            ReadULongInto(value, v.m_EmptyWeight);
        }
        break;
    case eoFuelType:
        ReadI2Into(value, v.m_FuelType);
        break;
    case eoLoadWeight:
        ReadLong(value, v.m_LoadWeight);
        break;
    case eoParticleFilterType:
        ReadI2Into(value, v.m_ParticleFilterType);
        break;
    // Both are listed as VT_I2 and were read as VT_UI2 only; either form is taken.
    case eoParticleReductionClass:
        // The two readers accept different types, so at most one of them assigns and their order
        // does not matter.
        ReadUI2Into(value, v.m_ParticleReductionClass);
        ReadI2(value, v.m_ParticleReductionClass);
        break;
    case eoHeightAboveFrontAxle:
        ReadUI2Into(value, v.m_HeightAboveFrontAxle);
        ReadI2(value, v.m_HeightAboveFrontAxle);
        break;
    case eoPiggyBackFactor:
        ReadI2(value, PiggyBackFactor);
        break;
    default:
        // Unknown ids are passed over without an error, so a list may carry entries that this code
        // does not use.
        break;
    }
}

// --- the general options list ---------------------------------------------------------------

void GeneralOptions::MakeVariant(VARIANT& list, int32_t mask) const {
    constexpr int32_t kMapEntries = 4;
    constexpr int32_t kDateEntries = 2;
    constexpr int32_t kPauseEntries = 5;
    // Each of the four constants equals the number of entries its group writes below and must
    // change with it. All groups together give 4 + 2 + 5 + 38 = 49 entries.
    constexpr int32_t kGeneralEntries = 38;
    // The caller's value is replaced by the list, which becomes the caller's.
    VariantClear(&list);
    int32_t count = 0;
    count += (mask & generalgroup::Map) != 0 ? kMapEntries : 0;
    count += (mask & generalgroup::DateTime) != 0 ? kDateEntries : 0;
    count += (mask & generalgroup::Pause) != 0 ? kPauseEntries : 0;
    count += (mask & generalgroup::General) != 0 ? kGeneralEntries : 0;
    // A mask that names none of the groups leaves the caller with an empty variant, not with an
    // array without entries.
    if (count == 0) {
        return;
    }
    OptionListWriter entries(list, count);
    // Here a failed creation returns quietly with an empty list, where the section options throw.
    if (!entries.HasData()) {
        return;
    }
    if ((mask & generalgroup::Map) != 0) {
        OwnedVariant name;
        MakeText(name, MapName);
        entries.Take(eoMapName, name);
        entries.Add(eoMapVersionMajor, I4(MapVersionMajor));
        entries.Add(eoMapVersionMinor, I4(MapVersionMinor));
        entries.Add(eoLowDetailNet, Bool(LowDetailNet));
    }
    if ((mask & generalgroup::DateTime) != 0) {
        entries.Add(eoDateTime, Date(StartDateTime));
        entries.Add(eoIsStartTime, Bool(IsTimeStartTime));
    }
    if ((mask & generalgroup::Pause) != 0) {
        entries.Add(eoUsePause, Bool(UsePause));
        entries.Add(eoBufferResetsPrescribed, Bool(BufferResetsPrescribed));
        entries.Add(eoRespiteTime, I4(RespiteTime));
        entries.Add(eoRespiteDriveTime, I4(RespiteDriveTime));
        entries.Add(eoUseRespite, Bool(UseRespite));
    }
    if ((mask & generalgroup::General) == 0) {
        return;
    }
    entries.Add(eoLKW, Bool(Lkw));
    // The id eoLKW24T belongs to the field Lkw28t; ReadEntry pairs them the same way.
    entries.Add(eoLKW24T, Bool(Lkw28t));
    entries.Add(eoHazardousGoods, Bool(GefGut));
    entries.Add(eoH2OHazardousGoods, Bool(H2OGef));
    entries.Add(eoDrivingOrdinace, Bool(Fahrweg));
    entries.Add(eoMaxLinkRad, I4(MaxLinkRad));
    entries.Add(eoOptimizeSequence, I2(OptimizeSequenceMode));
    entries.Add(eoAmountRoutesToCalcImmediately, UI1(AmountRoutesToCalcImmediately));
    entries.Add(eoIgnoreLinkFlags, Bool(IgnoreLinkFlags));
    entries.Add(eoDynamicLinkRadius, I4(DynamicLinkRadius));
    entries.Add(eoEvaluationFlag, I2(EvaluationFlag));
    entries.Add(eoAddCountryInfo, Bool(AddCountryInfo));
    entries.Add(eoUseTrafficInformation, Bool(UseTrafficInformation));
    entries.Add(eoDetailedTrafficInformation, Bool(DetailedTrafficInformation));
    entries.Add(eoUTurn, UI2(UTurnMalus));
    entries.Add(eoIncludeTIUpToXMeter, I4(IncludeTIUpToXMeter));
    {
        OwnedVariant id;
        MakeText(id, RouteId);
        entries.Take(eoRouteId, id);
    }
    entries.Add(eoAltRouteToContinue, I4(AltRouteToContinue));
    entries.Add(eoRouteIsSimple, Bool(RouteIsSimple));
    entries.Add(eoUseMetricSystem, Bool(UseMetricSystem));
    {
        OwnedVariant countries;
        // The array is built in a holder of its own, so it is freed if something fails before Take
        // moves it into the list.
        MakeCountriesVariant(countries.Get(), BlockedCountries);
        entries.Take(eoBlockedCountries, countries);
    }
    entries.Add(eoBlockedCountriesPL, Bool(BlockedCountriesPL));
    entries.Add(eoWithoutVignette, Bool(WithoutVignette));
    entries.Add(eoAllowAutomaticConfiguration, Bool(AllowAutomaticConfiguration));
    entries.Add(eoLanguageId, UI2(LanguageId));
    entries.Add(eoVehicleLEZClass, I2(VehicleLEZClass));
    entries.Add(eoAstarAggressiveness, R8(AStarAggressiveness));
    entries.Add(eoDynamicTravelIntervalCount, I4(TravelIntervalCount));
    entries.Add(eoDynamicStartAtMidnight, Bool(StartTravelIntervalAtMidnight));
    entries.Add(eoDynamicTravelInterval, I4(TravelInterval));
    entries.Add(eoEnableTravelTimeCalculation, Bool(EnableTravelTimeCalculation));
    entries.Add(eoTIShortJamFactor, I2(TIShortJamFactor));
    entries.Add(eoTILongJamFactor, I2(TILongJamFactor));
    entries.Add(eoTIBlockingFactor, I2(TIBlockingFactor));
    {
        OwnedVariant calculator;
        void* held = nullptr;
        // The pointer that Get hands out goes into the holder and from there into the list.
        // Without a calculator the entry is written all the same, with an empty value, so the
        // group keeps its 38 entries.
        if (BreakCalculator.IsSet() && SUCCEEDED(BreakCalculator.Get(&held)) && held != nullptr) {
            calculator.Get().vt = VT_UNKNOWN;
            calculator.Get().punkVal = static_cast<IUnknown*>(held);
        }
        entries.Take(eoBreakCalculator, calculator);
    }
    entries.Add(eoUseEmissionCalculation, Bool(UseEmissionCalculation));
    entries.Add(eoForceShortestTimeFactorTreshold, I2(ForceShortestTimeFactorTreshold));
    entries.Add(eoSpeedForLinkDistance, I2(SpeedForLinkDistance));
}

// Unlike the section options, six fields are first set to fixed values, so a list that omits them
// yields these and not the earlier ones. All other fields that the list omits keep their values.
void GeneralOptions::SetFromVariant(const VARIANT& list) {
    StartDateTime = 0.0;
    AltRouteToContinue = 0;
    UseTrafficInformation = false;
    DetailedTrafficInformation = false;
    UTurnMalus = 5000;
    IncludeTIUpToXMeter = 200000;
    ForEachEntry(list, [&](int32_t id, const VARIANT& value) {
        try {
            ReadEntry(id, value);
        } catch (...) {
            // The failing entry is reported rather than dropped: a calculation must not go on
            // with half of the options.
            const RtgException failure = CurrentFailure(ExtBSTR(u"GeneralOptions::SetFromVariant"));
            // The message gets the id appended, so a failure in entry 12 ends in " (option 12)".
            // The location is kept, but the code becomes E_INVALIDARG whatever the cause was.
            // Entries applied before the failing one stay in effect.
            ExtBSTR text = failure.Message();
            text.Append(ExtBSTR(u" (option "));
            text.Append(ExtBSTR(id));
            text.Append(ExtBSTR(u")"));
            throw RtgException(failure.Location(), E_INVALIDARG, text);
        }
    });
}

// Applies one entry; SetFromVariant adds the id to any exception that leaves here. Unknown ids
// and, for most options, values of an unexpected type are ignored.
void GeneralOptions::ReadEntry(int32_t id, const VARIANT& value) {
    switch (id) {
    case eoWithoutVignette:
        ReadFlag(value, WithoutVignette);
        break;
    case eoLKW:
        ReadFlag(value, Lkw);
        break;
    case eoLKW24T:
        ReadFlag(value, Lkw28t);
        break;
    case eoHazardousGoods:
        ReadFlag(value, GefGut);
        break;
    case eoH2OHazardousGoods:
        ReadFlag(value, H2OGef);
        break;
    case eoDrivingOrdinace:
        ReadFlag(value, Fahrweg);
        break;
    case eoOptimizeSequence:
        ReadI2(value, OptimizeSequenceMode);
        break;
    case eoDynamicLinkRadius:
        ReadLong(value, DynamicLinkRadius);
        break;
    case eoEvaluationFlag:
        ReadI2Into(value, EvaluationFlag);
        break;
    case eoUseTrafficInformation:
        ReadFlag(value, UseTrafficInformation);
        break;
    case eoDetailedTrafficInformation:
        ReadFlag(value, DetailedTrafficInformation);
        break;
    case eoUTurn:
        ReadUI2(value, UTurnMalus);
        break;
    case eoIncludeTIUpToXMeter:
        ReadLong(value, IncludeTIUpToXMeter);
        break;
    case eoAltRouteToContinue:
        ReadLong(value, AltRouteToContinue);
        break;
    case eoMapVersionMajor:
        ReadLong(value, MapVersionMajor);
        break;
    case eoMapVersionMinor:
        ReadLong(value, MapVersionMinor);
        break;
    case eoLowDetailNet:
        ReadFlag(value, LowDetailNet);
        break;
    case eoBlockedCountries:
        // Replaces the countries as a whole. An entry with an empty value therefore removes all of
        // them, while a list without this entry leaves them alone.
        ReadCountriesVariant(value, BlockedCountries);
        break;
    case eoBlockedCountriesPL:
        ReadFlag(value, BlockedCountriesPL);
        break;
    case eoMapName:
        ReadText(value, MapName);
        break;
    case eoMaxLinkRad:
        ReadLong(value, MaxLinkRad);
        break;
    case eoAmountRoutesToCalcImmediately:
        ReadUI1(value, AmountRoutesToCalcImmediately);
        break;
    case eoAddCountryInfo:
        ReadFlag(value, AddCountryInfo);
        break;
    case eoIsStartTime:
        ReadFlag(value, IsTimeStartTime);
        break;
    case eoUseMetricSystem:
        ReadFlag(value, UseMetricSystem);
        break;
    case eoDateTime:
        ReadDate(value, StartDateTime);
        break;
    case eoAllowAutomaticConfiguration:
        ReadFlag(value, AllowAutomaticConfiguration);
        break;
    case eoLanguageId:
        ReadUI2(value, LanguageId);
        break;
    case eoVehicleLEZClass:
        ReadI2Into(value, VehicleLEZClass);
        break;
    case eoDynamicTravelIntervalCount:
        ReadLong(value, TravelIntervalCount);
        break;
    case eoDynamicTravelInterval:
        ReadLong(value, TravelInterval);
        break;
    case eoEnableTravelTimeCalculation:
        ReadFlag(value, EnableTravelTimeCalculation);
        break;
    case eoDynamicStartAtMidnight:
        ReadFlag(value, StartTravelIntervalAtMidnight);
        break;
    case eoTIShortJamFactor:
        ReadI2(value, TIShortJamFactor);
        break;
    case eoTILongJamFactor:
        ReadI2(value, TILongJamFactor);
        break;
    case eoTIBlockingFactor:
        ReadI2(value, TIBlockingFactor);
        break;
    case eoBreakCalculator:
        // The held calculator is given up first, whatever the entry contains. An empty value, as
        // MakeVariant lists when none is set, thus leaves the options without a calculator.
        BreakCalculator.Revoke();
        // Only a VT_UNKNOWN with a pointer that is not null is registered; any other type ends
        // with no calculator and no error.
        if (value.vt == VT_UNKNOWN && value.punkVal != nullptr &&
            FAILED(BreakCalculator.Set(IID_IBreakCalculator, value.punkVal, 1))) {
            // A calculator that cannot be registered is not held.
            BreakCalculator.Revoke();
        }
        break;
    case eoIgnoreLinkFlags:
        ReadFlag(value, IgnoreLinkFlags);
        break;
    case eoUseEmissionCalculation:
        ReadFlag(value, UseEmissionCalculation);
        break;
    case eoForceShortestTimeFactorTreshold:
        ReadI2(value, ForceShortestTimeFactorTreshold);
        break;
    case eoSpeedForLinkDistance:
        ReadI2(value, SpeedForLinkDistance);
        break;
    case eoRouteId:
        ReadText(value, RouteId);
        break;
    case eoRouteIsSimple:
        ReadFlag(value, RouteIsSimple);
        break;
    case eoAstarAggressiveness:
        // Uses the date reader because it takes the VT_R8 that MakeVariant lists for this option.
        // An integer would be ignored.
        ReadDate(value, AStarAggressiveness);
        break;
    default:
        break;
    }
}

} // namespace rtg
