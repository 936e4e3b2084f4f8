/*
 * Moves object attributes between VARIANT arrays, the in-memory default list and ADO recordsets.
 * Incoming arrays pass through ForEachColumn, which checks the shape, locks the array and hands
 * (id, value) pairs to a callback; the default list takes values over in place, while a change
 * list is collected aside and handed out at the end. Two numberings meet here, attribute ids and
 * record entries, and a pair of mapping functions translates between them. The SELECT built here
 * and the loop that turns rows into arrays depend on the same column order, so they have to change
 * together.
 */
#include "mapeditor/view/ObjectAccess.h"

#include "interfaces/mapeditor/MapEditorTypes.h"
#include "mapeditor/view/MapEditSettings.h"
#include "platform/com/Bstr.h"
#include "platform/com/ComPtr.h"
#include "platform/com/SafeArray.h"
#include "platform/com/TextConvert.h"

#include <array>

namespace meview {
namespace {

VARIANT Long(int32_t value) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = value;
    return v;
}

// The returned VARIANT owns a newly allocated string, so the receiver has to free it or take it
// over.
VARIANT Text(const char16_t* text) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BSTR;
    v.bstrVal = SysAllocString(text);
    return v;
}

// A two-dimensional array of VARIANT of two rows and `columns` columns, lower bounds 0.
SAFEARRAY* NewTwoRowArray(LONG columns, LONG rows = 2) {
    // The first bound is dimension 1, the rows, and the second the columns; Put and ForEachColumn
    // index in the same order.
    std::array<SAFEARRAYBOUND, 2> bounds{
        {{static_cast<ULONG>(rows), 0}, {static_cast<ULONG>(columns), 0}}};
    return SafeArrayCreate(VT_VARIANT, 2, bounds.data());
}

// SafeArrayPutElement stores a copy, including a string or nested array, so the caller still owns
// `value` afterwards.
HRESULT Put(SAFEARRAY* array, LONG row, LONG column, const VARIANT& value) {
    std::array<LONG, 2> index{row, column};
    return SafeArrayPutElement(array, index.data(), const_cast<VARIANT*>(&value));
}

// Calls visit(id, value) for each column of a normalized two-row array; stops when visit
// returns false. E_FAIL when the array cannot be read.
template <typename Visit> HRESULT ForEachColumn(VARIANT& array, bool normalize, Visit visit) {
    if (array.vt == VT_EMPTY || array.vt == VT_NULL) {
        return E_FAIL;
    }
    if (array.vt != (VT_ARRAY | VT_VARIANT) || array.parray == nullptr ||
        SafeArrayGetDim(array.parray) != 2) {
        return E_FAIL;
    }
    if (normalize) {
        // The conversion works in the caller's own array and runs before the lock is taken.
        NormalizeInputData(array);
    }
    SAFEARRAY* cells = array.parray;
    LONG rowLower = 0;
    LONG rowUpper = 0;
    LONG lower = 0;
    LONG upper = -1;
    // Lower bounds other than 0 are accepted: with rows 1 to 2, the ids come from row 1 and the
    // values from row 2. A single row fails; rows after the second are ignored.
    if (FAILED(SafeArrayGetLBound(cells, 1, &rowLower)) ||
        FAILED(SafeArrayGetUBound(cells, 1, &rowUpper)) || rowUpper - rowLower < 1 ||
        FAILED(SafeArrayGetLBound(cells, 2, &lower)) ||
        FAILED(SafeArrayGetUBound(cells, 2, &upper))) {
        return E_FAIL;
    }
    // SafeArrayPtrOfIndex gives bare pointers into the data, which need the lock to stay valid.
    // The loop below leaves by break, not by return, so that the unlock is reached.
    if (FAILED(SafeArrayLock(cells))) {
        return E_FAIL;
    }
    HRESULT hr = S_OK;
    for (LONG column = lower; column <= upper; ++column) {
        std::array<LONG, 2> idIndex{rowLower, column};
        std::array<LONG, 2> valueIndex{rowLower + 1, column};
        void* idCell = nullptr;
        void* valueCell = nullptr;
        if (FAILED(SafeArrayPtrOfIndex(cells, idIndex.data(), &idCell)) ||
            FAILED(SafeArrayPtrOfIndex(cells, valueIndex.data(), &valueCell))) {
            hr = E_FAIL;
            break;
        }
        const auto* idValue = static_cast<VARIANT*>(idCell);
        OwnedVariant id;
        if (idValue->vt == VT_EMPTY || idValue->vt == VT_NULL ||
            FAILED(VariantChangeType(&id.Get(), idValue, 0, VT_I4))) {
            continue; // an empty or unreadable id cell names no attribute (a coordinate)
        }
        // Stopping early is no error: hr stays S_OK and the columns visited so far keep their
        // effect.
        if (!visit(id.Get().lVal, *static_cast<VARIANT*>(valueCell))) {
            break;
        }
    }
    if (FAILED(SafeArrayUnlock(cells))) {
        return E_FAIL;
    }
    return hr;
}

} // namespace

// ftMAXSCALE has a record entry but fails this test, so an attribute array cannot change it; its
// value belongs to the filter properties of the object's group.
bool IsAttributeId(int32_t id) {
    return (id >= ftID && id <= ftLAYER) || id == ftROTATIONANGLE;
}

// Ids up to ftMAXSCALE are their own entry; only the rotation angle moves, from id 23 to entry 19.
// An id in the gap, such as 20, gives -1.
int32_t RecordEntryOf(int32_t id) {
    if (id >= ftID && id <= ftMAXSCALE) {
        return id;
    }
    return id == ftROTATIONANGLE ? kRotationEntry : -1;
}

int32_t AttributeIdOf(int32_t entry) {
    if (entry >= 0 && entry <= kMaxScaleEntry) {
        return entry;
    }
    return entry == kRotationEntry ? ftROTATIONANGLE : -1;
}

void DefaultAttributes::Fill() {
    if (!m_entries.empty()) {
        return;
    }
    // The plain assignment hands a string's ownership to the entry, which is still empty here.
    // `value` itself is never cleared, so the string has one owner.
    const auto add = [this](int32_t id, VARIANT value) {
        AttributeValue entry;
        entry.id = id;
        entry.value.Get() = value;
        m_entries.push_back(std::move(entry));
    };
    add(ftGEOFLAG, Long(osGEOGRAPHICAL));
    add(ftPENCOLOR, Long(0));
    add(ftBRUSHCOLOR, Long(0xFFFFFF));
    add(ftPENWIDTH, Long(1));
    add(ftPENSTYLE, Long(pstSOLID));
    add(ftFILLSTYLE, Long(flSOLID));
    add(ftOBJECTGROUP, Text(u""));
    add(ftDESCRIPTION, Text(u""));
    add(ftTEXTOUT, Text(u""));
    add(ftTEXTCOLOR, Long(0));
    // The drawer reads a background colour of -1 as transparent.
    add(ftBKCOLOR, Long(-1));
    add(ftTEXTALIGN, Long(taLEFT));
    VARIANT align;
    VariantInit(&align);
    // One unsigned byte is the type InputTypeOf names for the alignment, so the default has the
    // same type as a converted input value.
    align.vt = VT_UI1;
    align.bVal = oaHLEFT | oaVTOP;
    add(ftOBJECTALIGN, align);
    add(ftTEXTFONT, Text(u""));
    add(ftIMAGEFILE, Text(u""));
    add(ftSTRETCH, Long(0));
    add(ftLAYER, Long(0));
    add(ftROTATIONANGLE, Long(0));
}

HRESULT DefaultAttributes::ToArray(VARIANT* out) const {
    if (out == nullptr) {
        return E_POINTER;
    }
    SAFEARRAY* array = NewTwoRowArray(static_cast<LONG>(m_entries.size()));
    if (array == nullptr) {
        return E_OUTOFMEMORY;
    }
    for (size_t k = 0; k < m_entries.size(); ++k) {
        const auto column = static_cast<LONG>(k);
        if (FAILED(Put(array, 0, column, Long(m_entries[k].id))) ||
            FAILED(Put(array, 1, column, m_entries[k].value.Get()))) {
            SafeArrayDestroy(array);
            return E_OUTOFMEMORY;
        }
    }
    // `out` is written only once the array is complete. VariantInit releases nothing, so `out`
    // must not come in holding content that still needs freeing.
    VariantInit(out);
    out->vt = VT_ARRAY | VT_VARIANT;
    out->parray = array;
    return S_OK;
}

// Id 0 passes IsAttributeId but has no entry in the list, so it falls through without effect. When
// an id occurs twice, the later column wins.
HRESULT DefaultAttributes::Update(VARIANT& array, bool decimalStore) {
    return ForEachColumn(array, true, [&](int32_t id, const VARIANT& value) {
        if (!IsAttributeId(id)) {
            return true;
        }
        for (auto& entry : m_entries) {
            if (entry.id != id) {
                continue;
            }
            // The new value is built aside and moved in only when complete, so a failed copy
            // leaves the entry's old value in place; entries changed by earlier columns stay
            // changed.
            OwnedVariant copy;
            // A store of decimals takes integers as decimals where the conversion is there.
            if (!(decimalStore && value.vt == VT_I4 &&
                  SUCCEEDED(VariantChangeType(&copy.Get(), &value, 0, VT_DECIMAL))) &&
                FAILED(VariantCopy(&copy.Get(), &value))) {
                return false;
            }
            entry.value = std::move(copy);
        }
        return true;
    });
}

HRESULT ReadAttributeChanges(VARIANT& array, std::vector<AttributeValue>& changes) {
    std::vector<AttributeValue> read;
    // The values are converted one by one, after the empty ones are left out.
    const HRESULT hr = ForEachColumn(array, false, [&](int32_t id, const VARIANT& value) {
        // An empty value means "leave this attribute alone" and is dropped, while VT_NULL is kept
        // as a change to null. Normalizing is switched off above so that this test sees the values
        // as they came in.
        if (!IsAttributeId(id) || value.vt == VT_EMPTY) {
            return true;
        }
        AttributeValue change;
        // The change carries the record entry, not the id: for the rotation angle 19 instead of
        // 23.
        change.id = RecordEntryOf(id);
        const VARTYPE type = InputTypeOf(id);
        if (value.vt == type || value.vt == VT_NULL || type == VT_EMPTY) {
            if (FAILED(VariantCopy(&change.value.Get(), &value))) {
                return false;
            }
        } else if (FAILED(VariantChangeType(&change.value.Get(), &value, 0, type))) {
            return false;
        }
        read.push_back(std::move(change));
        return true;
    });
    // `changes` is replaced only on success; after a failure it keeps its former content. A value
    // that does not convert ends the reading with S_OK, and the changes before it are handed over.
    if (SUCCEEDED(hr)) {
        changes = std::move(read);
    }
    return hr;
}

// No selection counts as an empty one and gives S_OK. After E_FAIL, `ids` may hold the handles
// read before the failure, so use it only on success.
HRESULT SelectionIds(INotificationSet* selection, std::vector<int32_t>& ids) {
    ids.clear();
    if (selection == nullptr) {
        return S_OK;
    }
    ComPtr<IHandleSet> set;
    LONG count = 0;
    if (FAILED(selection->get_Set(set.ReleaseAndGetAddressOf())) || !set ||
        FAILED(set->get_Count(&count))) {
        return E_FAIL;
    }
    // Positions in the handle set count from 1.
    for (LONG pos = 1; pos <= count; ++pos) {
        LONG handle = 0;
        if (FAILED(set->GetHandle(pos, &handle))) {
            return E_FAIL;
        }
        ids.push_back(handle);
    }
    return S_OK;
}

std::u16string IdListText(const std::vector<int32_t>& ids) {
    std::u16string text;
    for (size_t i = 0; i < ids.size(); ++i) {
        if (i != 0) {
            text += u",";
        }
        text += com::ToUtf16(std::to_string(ids[i]));
    }
    return text;
}

std::u16string DataSetIdCriterion(const std::vector<int32_t>& ids) {
    std::u16string text;
    for (size_t i = 0; i < ids.size(); ++i) {
        text += (i == 0 ? u"ID = " : u" OR ID = ") + com::ToUtf16(std::to_string(ids[i]));
    }
    return text;
}

// `ids` must not be empty, since the IN list needs at least one placeholder.
BoundStatement ObjectAttributesStatement(const std::u16string& currentFilter,
                                         const std::vector<int32_t>& ids) {
    BoundStatement statement;
    // ObjectAttributesArray reads these columns by position: the type first, then the attribute
    // columns, MaxScale and Note as entries 0 to 19. The filter name is tested in the ON clause,
    // so the LEFT JOIN keeps objects whose group has no row for that filter, with a null MaxScale;
    // in the WHERE clause it would drop them.
    statement.text = u"SELECT %IndexTab%.ObjectType," + AttributeColumnList() +
                     u",%FltPropsTab%.MaxScale,%AttrTab%.[Note] FROM (%IndexTab% INNER JOIN "
                     u"%AttrTab% ON %IndexTab%.ID = %AttrTab%.ID) LEFT JOIN %FltPropsTab% ON "
                     u"%AttrTab%.ObjectGroup = %FltPropsTab%.ObjectGroup AND "
                     u"%FltPropsTab%.FilterName = ? WHERE %IndexTab%.ID IN (";
    // Values are bound by position and the filter's placeholder comes first in the text. IDs 7 and
    // 12 give "IN (?, ?)" with the values filter, 7, 12.
    statement.values.emplace_back(currentFilter);
    for (size_t i = 0; i < ids.size(); ++i) {
        statement.text += i == 0 ? u"?" : u", ?";
        statement.values.emplace_back(ids[i]);
    }
    statement.text += u")";
    return statement;
}

HRESULT ObjectAttributesArray(_Recordset* rows, bool fullLayout, VARIANT* out) {
    if (rows == nullptr || out == nullptr) {
        return E_POINTER;
    }
    // Where the record entries start: behind the object type, or behind the six index columns
    // of the data set's rows.
    const LONG first = fullLayout ? 6 : 1;
    std::vector<SAFEARRAY*> objects;
    const auto destroy = [&objects] {
        for (SAFEARRAY* object : objects) {
            SafeArrayDestroy(object);
        }
    };
    try {
        if (rows->GetEOF() && rows->GetBOF()) {
            return S_FALSE;
        }
        ComPtr<Fields> fields = rows->GetFields();
        while (!rows->GetEOF()) {
            SAFEARRAY* object = NewTwoRowArray(kRecordEntries + 1);
            if (object == nullptr) {
                destroy();
                return E_OUTOFMEMORY;
            }
            objects.push_back(object);
            OwnedVariant type;
            // The type is field 0 in both layouts. A type that does not convert leaves the cell
            // empty.
            VariantChangeType(&type.Get(), &fields->GetItem(0L)->GetValue().Get(), 0, VT_I4);
            Put(object, 0, 0, Long(ftOBJECTTYPE));
            Put(object, 1, 0, type.Get());
            for (int32_t entry = 0; entry < kRecordEntries; ++entry) {
                const int32_t id = AttributeIdOf(entry);
                // Entry 19 is read from field 20 in the short layout and from field 25 in the full
                // one. Adopt takes over the value that ToColumnVariant hands to its caller.
                OwnedVariant value = OwnedVariant::Adopt(
                    ToColumnVariant(fields->GetItem(first + entry)->GetValue().Get(), id));
                Put(object, 0, entry + 1, Long(id));
                Put(object, 1, entry + 1, value.Get());
            }
            rows->MoveNext();
        }
    } catch (const _com_error&) {
        destroy();
        return E_FAIL;
    }
    SAFEARRAY* result = NewTwoRowArray(static_cast<LONG>(objects.size()), 1);
    if (result == nullptr) {
        destroy();
        return E_OUTOFMEMORY;
    }
    for (size_t k = 0; k < objects.size(); ++k) {
        VARIANT object;
        VariantInit(&object);
        object.vt = VT_ARRAY | VT_VARIANT;
        object.parray = objects[k];
        Put(result, 0, static_cast<LONG>(k), object); // copies the object's array
    }
    // The result holds its own copies by now, so the per-object arrays are freed on success too.
    destroy();
    VariantInit(out);
    out->vt = VT_ARRAY | VT_VARIANT;
    out->parray = result;
    return S_OK;
}

} // namespace meview
