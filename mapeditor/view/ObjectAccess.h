#pragma once
// What the map editor view needs to read and change its layer's objects: the record entries of
// an object (attribute ids 0 to 17, then MaxScale, then the rotation angle kept in "Note"), the
// default attribute list that new objects start from, the change list that an attribute array
// gives, the selection's IDs, and the statements that read the selected objects with every
// value bound.
//
// Attribute arrays are two-dimensional arrays of VARIANT: ids in row 0, values in row 1 (the
// rows are taken from the lower bound of dimension 1). Out-variants belong to the caller.

#include "interfaces/selection/SelectionInterfaces.h"
#include "mapeditor/view/GraphicalFilter.h"
#include "platform/ado/Ado.h"
#include "platform/com/OwnedVariant.h"
#include "platform/com/Variant.h"

#include <cstdint>
#include <string>
#include <vector>

namespace meview {

// Record entries: 0 to 17 are the attribute ids, 18 MaxScale and 19 the rotation angle.
inline constexpr int32_t kRecordEntries = 20;
inline constexpr int32_t kMaxScaleEntry = 18;
inline constexpr int32_t kRotationEntry = 19;

// Ids that an attribute array may change: 0 to 17 and the rotation angle.
bool IsAttributeId(int32_t id);
// The record entry of an attribute id (-1 for none), and back.
int32_t RecordEntryOf(int32_t id);
int32_t AttributeIdOf(int32_t entry);

struct AttributeValue {
    int32_t id = 0; // the attribute id, or the record entry in a change list
    OwnedVariant value;
};

// The list a new object starts from: ids 1 to 17 and the rotation angle, ascending, once
// filled. Entries are changed, never added or removed.
class DefaultAttributes {
public:
    bool Empty() const noexcept { return m_entries.empty(); }
    // Fills an empty list with the defaults; a filled list stays.
    void Fill();
    // Two rows, one column per entry: the id (VT_I4) and a copy of the value.
    HRESULT ToArray(VARIANT* out) const;
    // Takes the values of the array's ids that the list holds; other ids are ignored. Values
    // are converted to their columns' types first (integers to decimals for `decimalStore`).
    // E_FAIL for an empty or null VARIANT or an array that cannot be read; a value that
    // cannot be copied ends the reading, with S_OK.
    HRESULT Update(VARIANT& array, bool decimalStore);
    const std::vector<AttributeValue>& Entries() const noexcept { return m_entries; }

private:
    std::vector<AttributeValue> m_entries;
};

// The changes an attribute array asks for: (record entry, value) of each id 0 to 17 or 23 whose
// value is not empty, converted to its column's type, in array order. E_FAIL for an empty or
// null VARIANT or an array that cannot be read.
HRESULT ReadAttributeChanges(VARIANT& array, std::vector<AttributeValue>& changes);

// The IDs of a selection, in the order of its handle set. E_FAIL when it cannot be read.
HRESULT SelectionIds(INotificationSet* selection, std::vector<int32_t>& ids);
// "7,12"; empty for no IDs.
std::u16string IdListText(const std::vector<int32_t>& ids);
// The criterion of the temporary data set: "ID = 7 OR ID = 12" (IDs are integers, written in
// decimal).
std::u16string DataSetIdCriterion(const std::vector<int32_t>& ids);

struct BoundStatement {
    std::u16string text;
    std::vector<BoundValue> values;
};

// The selected objects' type and record entries, each object once: only the filter-properties
// rows of the current filter join an object's group.
BoundStatement ObjectAttributesStatement(const std::u16string& currentFilter,
                                         const std::vector<int32_t>& ids);

// get_ObjectAttributes' result from the rows of a recordset: one row of objects, each an array
// of 2 rows and 21 columns, column 0 (19, object type) and columns 1 to 20 the record entries
// with their attribute ids (MaxScale 18, rotation angle 23). `fullLayout`: rows of the
// temporary data set (index columns, record entries, point list) instead of the type and the
// entries alone. S_FALSE and `out` untouched for an empty recordset.
HRESULT ObjectAttributesArray(_Recordset* rows, bool fullLayout, VARIANT* out);

} // namespace meview
