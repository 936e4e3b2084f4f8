/*
 * Exposes rows of the view's condition table as COM collections and item objects, usable through
 * typed interfaces or IDispatch. No object here holds cell values: collections and items find
 * their cells in the table on the filter's host at the time of the call, so they share one state.
 * A change writes the table first, by cell or through the filter's Reshape, and then ends in the
 * filter's Commit, which passes the whole definition on. The part number given to a collection
 * template picks its rows. The typed classes add just their own cells, their Add and their
 * dispatch ids.
 */
#include "addressmonitor/view/AMConditions.h"

#include "common/variant/VariantArray.h"
#include "platform/com/OwnedBstr.h"
#include "platform/com/OwnedVariant.h"
#include "platform/com/QuietGuard.h"
#include "platform/com/VariantSnapshot.h"

#include <array>
#include <memory>

namespace addressmonitor {
namespace {

BSTR Allocate(std::u16string_view text) {
    return SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
}

// The argument at position (0 = the method's first), by reference resolved; null when absent.
const VARIANT* ArgAt(const DISPPARAMS& params, UINT position) {
    // IDispatch stores arguments last to first, with the named ones at the front of rgvarg. With
    // cArgs 3 and cNamedArgs 1, position 0 is rgvarg[2], position 1 is rgvarg[1], and position 2
    // is refused because rgvarg[0] is the named one.
    const UINT unnamed = params.cArgs - params.cNamedArgs;
    if (position >= unnamed) {
        return nullptr;
    }
    const VARIANT* arg = &params.rgvarg[params.cArgs - 1 - position];
    // Only a reference to a whole VARIANT is followed, and by one step. A typed reference such as
    // VT_BYREF | VT_I4 comes back as it is; VariantChangeType can read it, but IndexOf turns it
    // down.
    if (arg->vt == (VT_BYREF | VT_VARIANT) && arg->pvarVal != nullptr) {
        arg = arg->pvarVal;
    }
    return arg;
}

// An absent argument as the missing marker a script passes.
VARIANT ArgOrMissing(const DISPPARAMS& params, UINT position) {
    if (const VARIANT* arg = ArgAt(params, position)) {
        // This is a bitwise copy that still shares its string or object with params, so the
        // receiver must not clear it.
        return *arg;
    }
    VARIANT missing;
    VariantInit(&missing);
    missing.vt = VT_ERROR;
    missing.scode = DISP_E_PARAMNOTFOUND;
    return missing;
}

HRESULT Converted(const DISPPARAMS& params, UINT position, VARTYPE vt, VARIANT& out) {
    // Initialised before the first return, so out can be cleared whatever the result is. An absent
    // argument answers DISP_E_PARAMNOTFOUND, while one that does not convert answers the error of
    // VariantChangeType.
    VariantInit(&out);
    const VARIANT* arg = ArgAt(params, position);
    if (arg == nullptr) {
        return DISP_E_PARAMNOTFOUND;
    }
    return VariantChangeType(&out, arg, 0, vt);
}

// Initialises out itself, which lets callers pass a plain VARIANT for VT_I4 and VT_R8, as these
// own nothing. Callers asking for VT_BSTR or VT_VARIANT pass an OwnedVariant, since the value may
// need releasing.
HRESULT PutValue(DISPPARAMS& params, VARTYPE vt, VARIANT& out, UINT* argErr) {
    VariantInit(&out);
    return DispatchPutValue(params, vt, &out, argErr);
}

void Store(VariantArray& array, int32_t row, int32_t column, const VARIANT& value) {
    array.SetAt(value, row, column);
}

VARIANT I4(int32_t value) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = value;
    return v;
}

VARIANT R8(double value) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_R8;
    v.dblVal = value;
    return v;
}

// Both tests count: an array variant can still carry a null parray. The bit test accepts an array
// of whatever element type, and an empty variant fails it.
bool TableReady(VARIANT& table) {
    return (table.vt & VT_ARRAY) != 0 && table.parray != nullptr;
}

// --- conditions ---

template <class Derived, class I>
class ConditionObject : public ComObject<Derived, DualInterface<I>> {
public:
    void Bind(CAMFilter& filter, IConditions* parent, int32_t row) {
        m_filter = ComPtr<CAMFilter>(&filter);
        m_parent = ComPtr<IConditions>(parent);
        m_row = row;
    }

    HRESULT get_ColumnName(BSTR* pVal) override {
        if (pVal == nullptr) {
            return E_POINTER;
        }
        *pVal = nullptr;
        // The cell is a view of the table's own string, so the caller is given a fresh one.
        // Copying by SysStringLen keeps embedded null characters. A cell that is not a string
        // leaves the null set above and still answers S_OK.
        VARIANT cell = Cell(efcColumnName);
        if (cell.vt == VT_BSTR && cell.bstrVal != nullptr) {
            *pVal = SysAllocStringLen(cell.bstrVal, SysStringLen(cell.bstrVal));
        }
        return S_OK;
    }
    HRESULT put_ColumnName(BSTR newVal) override {
        return com::QuietGuarded(E_FAIL, [&]() -> HRESULT {
            const std::u16string name = com::BstrText(newVal);
            // The variant gets its own string because it will release it, while newVal stays the
            // caller's.
            OwnedVariant text;
            text.Get().vt = VT_BSTR;
            text.Get().bstrVal = Allocate(name);
            // This row's cell must be written before the parent is called: the parent passes over
            // rows marked "NOT_USED", so a row that had that mark would otherwise keep it. With
            // rows "A" and "NOT_USED", naming the second "B" first gives "A", "B" and then "B",
            // "B".
            Set(efcColumnName, text.Get());
            // Marking a row "NOT_USED" concerns that row alone, so it is committed here. For other
            // names the parent's put_ColumnName does the commit.
            if (name != kNotUsed) {
                return m_parent->put_ColumnName(newVal);
            }
            return m_filter->Commit();
        });
    }
    HRESULT get_LowBound(VARIANT* pVal) override { return CopyCell(efcLowBound, pVal); }
    HRESULT put_LowBound(VARIANT newVal) override { return SetAndCommit(efcLowBound, newVal); }
    HRESULT get_HighBound(VARIANT* pVal) override { return CopyCell(efcHighBound, pVal); }
    HRESULT put_HighBound(VARIANT newVal) override { return SetAndCommit(efcHighBound, newVal); }

    std::span<const DispatchName> DispatchNames(const I*) const noexcept override {
        return Derived::Names();
    }
    HRESULT DispatchInvoke(const I*, DISPID id, WORD flags, DISPPARAMS& params, VARIANT* result,
                           UINT* argErr) override {
        const bool put = (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) != 0;
        // Takes the result when the caller wants none, so the branches can write to out without
        // testing it.
        OwnedVariant scratch;
        VARIANT* out = result != nullptr ? result : &scratch.Get();
        VariantInit(out);
        HRESULT hr = S_OK;
        switch (id) {
        case kDispColumnName:
            if (put) {
                OwnedVariant value;
                hr = PutValue(params, VT_BSTR, value.Get(), argErr);
                if (SUCCEEDED(hr)) {
                    hr = put_ColumnName(value.Get().bstrVal);
                }
            } else {
                out->vt = VT_BSTR;
                hr = get_ColumnName(&out->bstrVal);
            }
            break;
        case kDispLowBound:
        case kDispHighBound: {
            const int32_t column = id == kDispLowBound ? efcLowBound : efcHighBound;
            if (put) {
                OwnedVariant value;
                // A bound has no fixed type: it is asked for as VT_VARIANT and read back with
                // CopyCell, which keeps the type of the cell.
                hr = PutValue(params, VT_VARIANT, value.Get(), argErr);
                if (SUCCEEDED(hr)) {
                    hr = SetAndCommit(column, value.Get());
                }
            } else {
                hr = CopyCell(column, out);
            }
            break;
        }
        default:
            hr = static_cast<Derived*>(this)->InvokeTyped(id, put, params, out, argErr);
        }
        return hr;
    }

protected:
    VARIANT& Table() { return m_filter->Host().ConditionTable(); }
    // A bitwise view of the cell (not to be cleared); empty without a table.
    VARIANT Cell(int32_t column) {
        if (!TableReady(Table())) {
            VARIANT empty;
            VariantInit(&empty);
            return empty;
        }
        VariantArray array(Table());
        return array.GetAt(m_row, column);
    }
    HRESULT CopyCell(int32_t column, VARIANT* pVal) {
        if (pVal == nullptr) {
            return E_POINTER;
        }
        // VariantCopy clears its destination first, and an output parameter may hold garbage, so
        // it has to be made empty beforehand. The copy belongs to the caller; without a table it
        // is VT_EMPTY with S_OK.
        VariantInit(pVal);
        const VARIANT cell = Cell(column);
        return VariantCopy(pVal, &cell);
    }
    void Set(int32_t column, const VARIANT& value) {
        // Without a table the write is dropped silently, and SetAndCommit goes on to commit all
        // the same.
        if (!TableReady(Table())) {
            return;
        }
        VariantArray array(Table());
        Store(array, m_row, column, value);
    }
    HRESULT SetAndCommit(int32_t column, const VARIANT& value) {
        return com::QuietGuarded(E_FAIL, [&] {
            Set(column, value);
            return m_filter->Commit();
        });
    }
    int32_t Short(int32_t column) {
        const VARIANT cell = Cell(column);
        VARIANT number;
        VariantInit(&number);
        // A cell that does not convert, VT_NULL for instance, reads as 0.
        if (FAILED(VariantChangeType(&number, &cell, 0, VT_I4))) {
            return 0;
        }
        // Keeps the low 16 bits as a signed number. Values from -32768 to 32767 come back
        // unchanged; 65538, which is 0x10002, reads as 2.
        return static_cast<int16_t>(number.lVal & 0xFFFF);
    }

    ComPtr<CAMFilter> m_filter;
    ComPtr<IConditions> m_parent;
    // Zero-based row in the whole table, not the position within the part. It is set by Bind and
    // not adjusted afterwards.
    int32_t m_row = 0;
};

// Joins the names shared by the item types with the typed ones of the class that uses it. The
// array is static because the returned span only points to it.
#define CONDITION_NAMES(...)                                                                       \
    static std::span<const DispatchName> Names() noexcept {                                        \
        static const DispatchName names[] = {{u"ColumnName", kDispColumnName},                     \
                                             {u"LowBound", kDispLowBound},                         \
                                             {u"HighBound", kDispHighBound},                       \
                                             __VA_ARGS__};                                         \
        return names;                                                                              \
    }

// The colour is kept as VT_I4 with its bits unchanged: 0x80000005 is stored as -2147483643 and
// cast back to 0x80000005 on reading. A cell of another type is not converted and reads as 0.
class CColorCondition : public ConditionObject<CColorCondition, IColorCondition> {
public:
    CONDITION_NAMES({u"Color", kDispTypedFirst})
    HRESULT get_Color(OLE_COLOR* pVal) override {
        if (pVal == nullptr) {
            return E_POINTER;
        }
        const VARIANT cell = Cell(efcColor);
        *pVal = cell.vt == VT_I4 ? static_cast<OLE_COLOR>(cell.lVal) : 0;
        return S_OK;
    }
    HRESULT put_Color(OLE_COLOR newVal) override {
        return SetAndCommit(efcColor, I4(static_cast<int32_t>(newVal)));
    }
    HRESULT InvokeTyped(DISPID id, bool put, DISPPARAMS& params, VARIANT* out, UINT* argErr) {
        if (id != kDispTypedFirst) {
            return DISP_E_MEMBERNOTFOUND;
        }
        if (put) {
            VARIANT value;
            // The cast in put_Color's argument is reached on success alone, since value holds no
            // number after a failed conversion.
            HRESULT hr = PutValue(params, VT_I4, value, argErr);
            return SUCCEEDED(hr) ? put_Color(static_cast<OLE_COLOR>(value.lVal)) : hr;
        }
        OLE_COLOR color = 0;
        const HRESULT hr = get_Color(&color);
        out->vt = VT_I4;
        out->lVal = static_cast<int32_t>(color);
        return hr;
    }
};

// The two cells are read differently: the pixel size is converted and cut to 16 bits by Short,
// whereas the scale must be exactly VT_R8 and reads as 0.0 otherwise. A writer that stores the
// scale as an integer would therefore make it read as 0.0, which is why the setter goes through
// R8.
class CSizeCondition : public ConditionObject<CSizeCondition, ISizeCondition> {
public:
    CONDITION_NAMES({u"PixSize", kDispTypedFirst}, {u"MaxScale", kDispTypedSecond})
    HRESULT get_PixSize(LONG* pVal) override {
        if (pVal == nullptr) {
            return E_POINTER;
        }
        *pVal = Short(efcPixSize);
        return S_OK;
    }
    HRESULT put_PixSize(LONG newVal) override { return SetAndCommit(efcPixSize, I4(newVal)); }
    HRESULT get_MaxScale(double* pVal) override {
        if (pVal == nullptr) {
            return E_POINTER;
        }
        const VARIANT cell = Cell(efcMaxScale);
        *pVal = cell.vt == VT_R8 ? cell.dblVal : 0.0;
        return S_OK;
    }
    HRESULT put_MaxScale(double newVal) override { return SetAndCommit(efcMaxScale, R8(newVal)); }
    HRESULT InvokeTyped(DISPID id, bool put, DISPPARAMS& params, VARIANT* out, UINT* argErr) {
        if (id == kDispTypedFirst) {
            if (put) {
                VARIANT value;
                HRESULT hr = PutValue(params, VT_I4, value, argErr);
                return SUCCEEDED(hr) ? put_PixSize(value.lVal) : hr;
            }
            out->vt = VT_I4;
            return get_PixSize(&out->lVal);
        }
        if (id == kDispTypedSecond) {
            if (put) {
                VARIANT value;
                HRESULT hr = PutValue(params, VT_R8, value, argErr);
                return SUCCEEDED(hr) ? put_MaxScale(value.dblVal) : hr;
            }
            out->vt = VT_R8;
            return get_MaxScale(&out->dblVal);
        }
        return DISP_E_MEMBERNOTFOUND;
    }
};

// Combines two numbers and a string. In InvokeTyped the string property is dealt with first, as it
// needs an owning variant; the two numbers then share one path and differ only in the method
// called.
class CShapeCondition : public ConditionObject<CShapeCondition, IShapeCondition> {
public:
    CONDITION_NAMES({u"Shape", kDispTypedFirst}, {u"ImageFile", kDispTypedSecond},
                    {u"StretchImage", kDispTypedThird})
    HRESULT get_Shape(LONG* pVal) override {
        if (pVal == nullptr) {
            return E_POINTER;
        }
        *pVal = Short(efcShape);
        return S_OK;
    }
    HRESULT put_Shape(LONG newVal) override { return SetAndCommit(efcShape, I4(newVal)); }
    HRESULT get_ImageFile(BSTR* pVal) override {
        if (pVal == nullptr) {
            return E_POINTER;
        }
        const VARIANT cell = Cell(efcImagefile);
        *pVal = cell.vt == VT_BSTR && cell.bstrVal != nullptr
                    ? SysAllocStringLen(cell.bstrVal, SysStringLen(cell.bstrVal))
                    : nullptr;
        return S_OK;
    }
    HRESULT put_ImageFile(BSTR newVal) override {
        OwnedVariant text;
        text.Get().vt = VT_BSTR;
        text.Get().bstrVal = Allocate(com::BstrText(newVal));
        const HRESULT hr = SetAndCommit(efcImagefile, text.Get());
        return hr;
    }
    HRESULT get_StretchImage(LONG* pVal) override {
        if (pVal == nullptr) {
            return E_POINTER;
        }
        *pVal = Cell(efcStretchImage).vt == VT_NULL ? 0 : Short(efcStretchImage);
        return S_OK;
    }
    HRESULT put_StretchImage(LONG newVal) override {
        // Just 1 counts as on. Other values, 2 and -1 among them, are stored as 0, and the lambda
        // in CShapeConditions::Add follows the same rule.
        return SetAndCommit(efcStretchImage, I4(newVal == 1 ? 1 : 0));
    }
    HRESULT InvokeTyped(DISPID id, bool put, DISPPARAMS& params, VARIANT* out, UINT* argErr) {
        if (id == kDispTypedSecond) {
            if (put) {
                OwnedVariant value;
                HRESULT hr = PutValue(params, VT_BSTR, value.Get(), argErr);
                if (SUCCEEDED(hr)) {
                    hr = put_ImageFile(value.Get().bstrVal);
                }
                return hr;
            }
            out->vt = VT_BSTR;
            return get_ImageFile(&out->bstrVal);
        }
        if (id != kDispTypedFirst && id != kDispTypedThird) {
            return DISP_E_MEMBERNOTFOUND;
        }
        if (put) {
            VARIANT value;
            HRESULT hr = PutValue(params, VT_I4, value, argErr);
            if (FAILED(hr)) {
                return hr;
            }
            return id == kDispTypedFirst ? put_Shape(value.lVal) : put_StretchImage(value.lVal);
        }
        out->vt = VT_I4;
        return id == kDispTypedFirst ? get_Shape(&out->lVal) : get_StretchImage(&out->lVal);
    }
};

// --- collections ---

// The index of Item and Remove; false for any type but VT_I2 and VT_I4.
bool IndexOf(const VARIANT& index, int32_t& out) {
    // The type must match exactly, with no conversion: a VT_R8 holding 1.0 or a string "1" is
    // refused, and so is the missing marker from ArgOrMissing.
    if (index.vt == VT_I2) {
        out = index.iVal;
        return true;
    }
    if (index.vt == VT_I4) {
        out = index.lVal;
        return true;
    }
    return false;
}

// Base of the three collections, a filtered view of the table that keeps no list of rows. Part
// selects the rows, Item is the class made for a row, and Derived must supply InvokeAdd, reached
// by static_cast. Positions given by callers count from 0 within the part, and RowOfPart turns
// them into table rows. Bind comes before other calls.
template <class Derived, class I, class ItemI, class Item, int32_t Part>
class ConditionCollection : public ComObject<Derived, DualInterface<I>> {
public:
    void Bind(CAMFilter& filter) { m_filter = ComPtr<CAMFilter>(&filter); }

    HRESULT get_Count(LONG* pVal) override {
        if (pVal == nullptr) {
            return E_POINTER;
        }
        *pVal = CountOfPart(Table(), Part);
        return S_OK;
    }
    HRESULT Remove(VARIANT index) override {
        return com::QuietGuarded(E_FAIL, [&]() -> HRESULT {
            // With one row left in the part, the whole part is cleared and the index is not looked
            // at.
            if (CountOfPart(Table(), Part) == 1) {
                return Clear();
            }
            int32_t position = 0;
            if (!IndexOf(index, position) || position < 0 ||
                position >= CountOfPart(Table(), Part)) {
                return E_INVALIDARG;
            }
            // RowOfPart is evaluated before the table changes, so the row number fits the layout
            // it was worked out from. A failed Reshape skips the commit.
            HRESULT hr = m_filter->Reshape(rmRemoveRow, RowOfPart(Table(), Part, position));
            return FAILED(hr) ? hr : m_filter->Commit();
        });
    }
    HRESULT Clear() override {
        return com::QuietGuarded(E_FAIL, [&] {
            HRESULT hr = m_filter->Reshape(rmClearPart, Part);
            return FAILED(hr) ? hr : m_filter->Commit();
        });
    }
    HRESULT get_ColumnName(BSTR* pVal) override {
        if (pVal == nullptr) {
            return E_POINTER;
        }
        return com::QuietGuarded(E_FAIL, [&] {
            // Worked out from the table again instead of returning the stored name, since an item
            // or a reload may have changed the cells since then.
            m_columnName = DerivedName();
            *pVal = Allocate(m_columnName);
            return *pVal == nullptr ? E_OUTOFMEMORY : S_OK;
        });
    }
    HRESULT put_ColumnName(BSTR newVal) override {
        return com::QuietGuarded(E_FAIL, [&] {
            m_columnName = com::BstrText(newVal);
            if (m_columnName.empty()) {
                // An empty name means keeping the part's present name, which is then written to
                // its rows again.
                m_columnName = DerivedName();
            }
            if (TableReady(Table())) {
                VariantArray array(Table());
                OwnedVariant text;
                text.Get().vt = VT_BSTR;
                text.Get().bstrVal = Allocate(m_columnName);
                for (int32_t row = 0; row < array.Rows(); ++row) {
                    // Rows of other parts and rows marked "NOT_USED" keep their cell. The commit
                    // below runs even if no row matched.
                    if (ConditionPart(Table(), row) == Part &&
                        CellText(Table(), row, efcColumnName) != kNotUsed) {
                        array.SetAt(text.Get(), row, efcColumnName);
                    }
                }
            }
            return m_filter->Commit();
        });
    }
    HRESULT get_Item(VARIANT index, ItemI** pVal) override {
        if (pVal == nullptr) {
            return E_POINTER;
        }
        *pVal = nullptr;
        return com::QuietGuarded(E_FAIL, [&]() -> HRESULT {
            int32_t position = 0;
            // Two limits apply in turn. In a table of 5 rows with 2 in this part, indexes 0 and 1
            // give items, 2 to 4 pass here but have no row in the part and answer E_UNEXPECTED,
            // and 5 answers E_INVALIDARG.
            if (!IndexOf(index, position) || position < 0 || position >= ConditionRows(Table())) {
                return E_INVALIDARG;
            }
            const int32_t row = RowOfPart(Table(), Part, position);
            if (row < 0) {
                return E_UNEXPECTED;
            }
            auto item = MakeComObject<Item>();
            // The item gets this collection as its parent, because renaming one row has to reach
            // the others of the part.
            item->Bind(*m_filter, static_cast<IConditions*>(this), row);
            *pVal = ComPtr<ItemI>(item).Detach();
            return S_OK;
        });
    }
    // The name is the collection protocol's own.
    HRESULT get__NewEnum(IUnknown** pVal) override { // NOLINT(bugprone-reserved-identifier)
        if (pVal == nullptr) {
            return E_POINTER;
        }
        *pVal = nullptr;
        return com::QuietGuarded(E_FAIL, [&] {
            auto items = std::make_shared<std::vector<OwnedVariant>>();
            // The count is taken once and an object is made for each row now, before the
            // enumerator exists, so the length of the walk is settled at this call.
            const int32_t count = CountOfPart(Table(), Part);
            for (int32_t i = 0; i < count; ++i) {
                auto item = MakeComObject<Item>();
                item->Bind(*m_filter, static_cast<IConditions*>(this), RowOfPart(Table(), Part, i));
                OwnedVariant entry;
                entry.Get().vt = VT_DISPATCH;
                // Detach gives up the smart pointer's reference, and entry becomes responsible for
                // releasing it.
                entry.Get().pdispVal = static_cast<IDispatch*>(ComPtr<ItemI>(item).Detach());
                items->push_back(entry);
            }
            IEnumVARIANT* enumerator = nullptr;
            const HRESULT hr = VariantEnumerator::Create(std::move(items), &enumerator);
            *pVal = enumerator;
            return hr;
        });
    }

    std::span<const DispatchName> DispatchNames(const I*) const noexcept override {
        // DISPID_VALUE makes Item the default member, so a script can index the collection
        // directly; DISPID_NEWENUM is the id that For Each asks for.
        static const DispatchName names[] = {{u"Count", kDispCount},
                                             {u"Item", DISPID_VALUE},
                                             {u"_NewEnum", DISPID_NEWENUM},
                                             {u"Add", kDispAdd},
                                             {u"Remove", kDispRemove},
                                             {u"Clear", kDispClear},
                                             {u"ColumnName", kDispCollectionColumnName}};
        return names;
    }
    HRESULT DispatchInvoke(const I*, DISPID id, WORD flags, DISPPARAMS& params, VARIANT* result,
                           UINT* argErr) override {
        OwnedVariant scratch;
        VARIANT* out = result != nullptr ? result : &scratch.Get();
        VariantInit(out);
        HRESULT hr = DISP_E_MEMBERNOTFOUND;
        switch (id) {
        case kDispCount:
            out->vt = VT_I4;
            hr = get_Count(&out->lVal);
            break;
        case DISPID_VALUE: {
            ItemI* item = nullptr;
            // An absent index arrives as the missing marker, which get_Item answers with
            // E_INVALIDARG. The result is given its type only on success, so a null item is not
            // returned as an object.
            hr = get_Item(ArgOrMissing(params, 0), &item);
            if (SUCCEEDED(hr)) {
                out->vt = VT_DISPATCH;
                out->pdispVal = item;
            }
            break;
        }
        case DISPID_NEWENUM:
            out->vt = VT_UNKNOWN;
            hr = get__NewEnum(&out->punkVal);
            break;
        case kDispAdd:
            hr = static_cast<Derived*>(this)->InvokeAdd(params, argErr);
            break;
        case kDispRemove:
            hr = Remove(ArgOrMissing(params, 0));
            break;
        case kDispClear:
            hr = Clear();
            break;
        case kDispCollectionColumnName:
            if ((flags & DISPATCH_PROPERTYPUT) != 0) {
                OwnedVariant value;
                hr = PutValue(params, VT_BSTR, value.Get(), argErr);
                if (SUCCEEDED(hr)) {
                    hr = put_ColumnName(value.Get().bstrVal);
                }
            } else {
                out->vt = VT_BSTR;
                hr = get_ColumnName(&out->bstrVal);
            }
            break;
        default:
            break;
        }
        // Some branches set the type before their getter runs. After a failure the type goes back
        // to empty, so the caller does not read a value that was never filled in.
        if (FAILED(hr) && out->vt != VT_EMPTY) {
            VariantInit(out);
        }
        return hr;
    }

protected:
    VARIANT& Table() { return m_filter->Host().ConditionTable(); }

    // The name of the part's named row nearest the table's end; "NOT_USED" when none.
    std::u16string DerivedName() {
        const int32_t rows = ConditionRows(Table());
        // Searches upwards from the last row, so a row just added at 0 is considered last. If the
        // part's rows read "A", "B", "NOT_USED" from the top, the answer is "B".
        for (int32_t row = rows - 1; row >= 0; --row) {
            if (ConditionPart(Table(), row) != Part) {
                continue;
            }
            VariantArray array(Table());
            const VARIANT cell = array.GetAt(row, efcColumnName);
            std::u16string name = CellText(Table(), row, efcColumnName);
            if (cell.vt != VT_EMPTY && name != kNotUsed) {
                return name;
            }
        }
        return std::u16string(kNotUsed);
    }

    // Steps shared by the three Adds: the new row 0 with name, part and bounds; the typed
    // cells come from fill; then the name is spread over the part or the filter commits.
    template <class Fill>
    HRESULT AddRow(BSTR strColumnName, const VARIANT& low, const VARIANT& high, Fill fill) {
        return com::QuietGuarded(E_FAIL, [&]() -> HRESULT {
            // Row 0 must exist before anything is written. If this fails, neither the table's
            // cells nor m_columnName have been touched here.
            HRESULT hr = m_filter->Reshape(rmAddRow, 0);
            if (FAILED(hr)) {
                return hr;
            }
            m_columnName = com::BstrText(strColumnName);
            bool spread = false;
            if (m_columnName.empty()) {
                m_columnName = DerivedName();
            } else {
                // A real name, say "Rent", is spread to the other rows of the part. An empty one
                // has just been derived from those rows and "NOT_USED" is meant for this row only,
                // so neither is spread.
                spread = m_columnName != kNotUsed;
            }
            {
                // The block ends the life of this array object before put_ColumnName opens another
                // on the same table. All cells of the new row, the typed ones from fill included,
                // are in place before the commit.
                VariantArray array(Table());
                OwnedVariant text;
                text.Get().vt = VT_BSTR;
                text.Get().bstrVal = Allocate(m_columnName);
                array.SetAt(text.Get(), 0, efcColumnName);
                array.SetAt(I4(Part), 0, efcPart);
                array.SetAt(low, 0, efcLowBound);
                array.SetAt(high, 0, efcHighBound);
                fill(array);
            }
            if (spread) {
                const OwnedBstr name = OwnedBstr::Adopt(Allocate(m_columnName));
                // put_ColumnName commits by itself, so each path through here commits once.
                hr = put_ColumnName(name.Get());
                return hr;
            }
            return m_filter->Commit();
        });
    }

    ComPtr<CAMFilter> m_filter;
    std::u16string m_columnName;
};

// The arguments of a dispatch Add: name, low bound, high bound (each optional).
struct AddArguments {
    OwnedVariant name;
    OwnedVariant low;
    OwnedVariant high;
    HRESULT Read(DISPPARAMS& params) {
        // The name has to be present and convertible to a string, otherwise Read stops with the
        // error. An absent bound just leaves its member as it was, and a given one keeps its own
        // type.
        HRESULT hr = Converted(params, 0, VT_BSTR, *name.Out());
        if (FAILED(hr)) {
            return hr;
        }
        if (const VARIANT* arg = ArgAt(params, 1)) {
            VariantCopy(low.Out(), arg);
        }
        if (const VARIANT* arg = ArgAt(params, 2)) {
            VariantCopy(high.Out(), arg);
        }
        return S_OK;
    }
};

class CColorConditions : public ConditionCollection<CColorConditions, IColorConditions,
                                                    IColorCondition, CColorCondition, cpColor> {
public:
    HRESULT Add(BSTR strColumnName, VARIANT varLowBound, VARIANT varHighBound,
                OLE_COLOR rgbColor) override {
        return AddRow(strColumnName, varLowBound, varHighBound, [&](VariantArray& array) {
            // A colour of 0 asks for the default here, so black cannot be given through Add;
            // put_Color on the item stores 0 as it is.
            array.SetAt(I4(rgbColor == 0 ? kDefaultColor : static_cast<int32_t>(rgbColor)), 0,
                        efcColor);
        });
    }
    HRESULT InvokeAdd(DISPPARAMS& params, UINT* /*argErr*/) {
        AddArguments args;
        HRESULT hr = args.Read(params);
        VARIANT color;
        if (SUCCEEDED(hr)) {
            // Positions 0 to 2 belong to AddArguments, and the typed arguments start at 3. The
            // colour is required: its absence answers DISP_E_PARAMNOTFOUND and no row is added.
            hr = Converted(params, 3, VT_I4, color);
        }
        return SUCCEEDED(hr) ? Add(args.name.Get().bstrVal, args.low.Get(), args.high.Get(),
                                   static_cast<OLE_COLOR>(color.lVal))
                             : hr;
    }
};

class CSizeConditions : public ConditionCollection<CSizeConditions, ISizeConditions, ISizeCondition,
                                                   CSizeCondition, cpSize> {
public:
    HRESULT Add(BSTR strColumnName, VARIANT varLowBound, VARIANT varHighBound, LONG lPixSize,
                double dMaxScale) override {
        return AddRow(strColumnName, varLowBound, varHighBound, [&](VariantArray& array) {
            // 0 stands for the default in both arguments, separately: a size of 0 with a scale of
            // 5000 stores the default size and 5000. The setters on the item do no such
            // replacement.
            array.SetAt(I4(lPixSize == 0 ? kDefaultPixSize : lPixSize), 0, efcPixSize);
            array.SetAt(R8(dMaxScale == 0.0 ? kDefaultMaxScale : dMaxScale), 0, efcMaxScale);
        });
    }
    HRESULT InvokeAdd(DISPPARAMS& params, UINT* /*argErr*/) {
        AddArguments args;
        HRESULT hr = args.Read(params);
        VARIANT size;
        VARIANT scale;
        // Each conversion runs only if the one before succeeded, so the first error is the one
        // returned, and the plain variants are read only once both are filled.
        if (SUCCEEDED(hr)) {
            hr = Converted(params, 3, VT_I4, size);
        }
        if (SUCCEEDED(hr)) {
            hr = Converted(params, 4, VT_R8, scale);
        }
        return SUCCEEDED(hr) ? Add(args.name.Get().bstrVal, args.low.Get(), args.high.Get(),
                                   size.lVal, scale.dblVal)
                             : hr;
    }
};

class CShapeConditions : public ConditionCollection<CShapeConditions, IShapeConditions,
                                                    IShapeCondition, CShapeCondition, cpShape> {
public:
    HRESULT Add(BSTR strColumnName, VARIANT varLowBound, VARIANT varHighBound, LONG lShape,
                BSTR strImageFile, LONG lStretchImage) override {
        return AddRow(strColumnName, varLowBound, varHighBound, [&](VariantArray& array) {
            // A shape of 0 and an empty image name are replaced by their defaults, each on its
            // own.
            array.SetAt(I4(lShape == 0 ? kDefaultShape : lShape), 0, efcShape);
            std::u16string image = com::BstrText(strImageFile);
            if (image.empty()) {
                image = kDefaultImageFile;
            }
            OwnedVariant text;
            text.Get().vt = VT_BSTR;
            text.Get().bstrVal = Allocate(image);
            array.SetAt(text.Get(), 0, efcImagefile);
            array.SetAt(I4(lStretchImage == 1 ? 1 : 0), 0, efcStretchImage);
        });
    }
    HRESULT InvokeAdd(DISPPARAMS& params, UINT* /*argErr*/) {
        AddArguments args;
        HRESULT hr = args.Read(params);
        VARIANT shape;
        // The image is the one typed argument that becomes a string, so it needs an owning
        // variant; the two numbers do not.
        OwnedVariant image;
        VARIANT stretch;
        VariantInit(&image.Get());
        if (SUCCEEDED(hr)) {
            hr = Converted(params, 3, VT_I4, shape);
        }
        if (SUCCEEDED(hr)) {
            hr = Converted(params, 4, VT_BSTR, image.Get());
        }
        if (SUCCEEDED(hr)) {
            hr = Converted(params, 5, VT_I4, stretch);
        }
        if (SUCCEEDED(hr)) {
            hr = Add(args.name.Get().bstrVal, args.low.Get(), args.high.Get(), shape.lVal,
                     image.Get().bstrVal, stretch.lVal);
        }
        return hr;
    }
};

// Binds before the pointer leaves, so callers never hold an unbound collection. Each call makes a
// new object; two collections of the same part still show the same rows.
template <class Collection, class I> ComPtr<I> Make(CAMFilter& filter) {
    auto collection = MakeComObject<Collection>();
    collection->Bind(filter);
    return ComPtr<I>(collection);
}

} // namespace

ComPtr<IColorConditions> MakeColorConditions(CAMFilter& filter) {
    return Make<CColorConditions, IColorConditions>(filter);
}

ComPtr<ISizeConditions> MakeSizeConditions(CAMFilter& filter) {
    return Make<CSizeConditions, ISizeConditions>(filter);
}

ComPtr<IShapeConditions> MakeShapeConditions(CAMFilter& filter) {
    return Make<CShapeConditions, IShapeConditions>(filter);
}

} // namespace addressmonitor
