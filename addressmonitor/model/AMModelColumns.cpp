// The index table's column names as the view's statements write them.
#include "addressmonitor/model/AMModel.h"

#include "mapeditor/connection/ConnectionText.h"

namespace addressmonitor {

// Looks a name up in the index table's schema, ignoring case and surrounding blanks, and returns
// it quoted in the schema's own spelling, or nothing when there is no database or no match.
std::optional<std::u16string> CAMModel::IndexColumnName(const std::u16string& name) {
    if (!m_db) {
        return std::nullopt;
    }
    (void)m_db->ReadColumnSchema();
    const std::u16string table = UpperCased(m_db->TableName(gtINDEX));
    const std::u16string wanted = UpperCased(TrimmedBlanks(name));
    for (const auto& entry : m_db->ColumnSchema()) {
        if (UpperCased(entry.table) == table && UpperCased(entry.column) == wanted) {
            return m_db->QuoteName(entry.column, true);
        }
    }
    return std::nullopt;
}

} // namespace addressmonitor
