/*
 * Collects the columns a view needs and writes them into SQL statements. InitBaseColumns empties
 * the select list, so it comes before the AddQueryColumn calls of a filter; ComputeAutoIncAlias
 * follows once the columns and roles are set, because it looks for a name none of them uses. The
 * query builders then read this state without changing it. Result columns come in a fixed order:
 * select list, descriptions, address columns.
 */
#include "addressmonitor/view/ViewQueries.h"

#include "addressmonitor/view/FilterTables.h"
#include "mapeditor/connection/ConnectionText.h"
#include "platform/com/OwnedVariant.h"

#include <algorithm>

namespace addressmonitor {
namespace {

void Join(std::u16string& text, std::u16string_view item) {
    if (!text.empty()) {
        text += u',';
    }
    text += item;
}

std::u16string Number(int32_t value) {
    return DecimalText(value);
}

} // namespace

// Set the gate before adding columns: the written form is stored when a column is added, and a
// later gate does not revisit it.
void ViewQueries::SetGate(ColumnGate gate, Refusal refusal) {
    m_gate = std::move(gate);
    m_refusal = std::move(refusal);
}

std::optional<std::u16string> ViewQueries::Statement(const std::u16string& name) const {
    // The key column bypasses the gate, so it can be neither refused nor rewritten.
    if (!m_gate || name == kAutoInc) {
        return name;
    }
    auto written = m_gate(name);
    if (!written && m_refusal) {
        m_refusal(name);
    }
    return written;
}

// Statement without the report, so building a query repeatedly does not announce the same refused
// name each time.
std::optional<std::u16string> ViewQueries::Quiet(const std::u16string& name) const {
    if (!m_gate || name == kAutoInc) {
        return name;
    }
    return m_gate(name);
}

void ViewQueries::InitBaseColumns() {
    m_select.clear();
    const std::u16string autoInc(kAutoInc);
    // The order must match BaseColumn, whose values index m_basePositions.
    const std::u16string* names[] = {&xColumn, &yColumn, &geoflagsColumn, &idColumn, &autoInc};
    for (size_t role = 0; role < m_basePositions.size(); ++role) {
        const size_t before = m_select.size();
        AddQueryColumn(*names[role], -1);
        // AddQueryColumn returns nothing, so growth of the list shows whether the column was
        // taken. With an empty idColumn the positions are 0, 1, 2, -1, 3.
        m_basePositions[role] = m_select.size() > before ? static_cast<int32_t>(before) : -1;
    }
}

bool ViewQueries::HasBaseColumn(BaseColumn column) const noexcept {
    const int32_t position = m_basePositions[static_cast<size_t>(column)];
    // The second test covers a list that was shortened through SelectList() after the positions
    // were recorded.
    return position >= 0 && static_cast<size_t>(position) < m_select.size();
}

const VARIANT& ViewQueries::BaseValue(BaseColumn column) const noexcept {
    // Static, so the returned reference stays valid when the column is absent.
    static const VARIANT kEmpty{};
    if (!HasBaseColumn(column)) {
        return kEmpty;
    }
    return m_select[static_cast<size_t>(m_basePositions[static_cast<size_t>(column)])].value->Get();
}

void ViewQueries::AddQueryColumn(const std::u16string& name, int32_t kind) {
    if (!IsColumnInUse(name)) {
        return;
    }
    const std::u16string upper = UpperCased(name);
    const bool listed = std::any_of(m_select.begin(), m_select.end(), [&](const QueryColumn& c) {
        return c.name == name && c.kind == kind;
    });
    // The kind is part of the comparison, so one column may be listed once per condition part.
    // Repeated key columns are told apart by the alias in AppendColumns.
    if (listed && name != kAutoInc) {
        return;
    }
    const auto written = Statement(upper);
    if (!written) {
        return;
    }
    QueryColumn column;
    column.name = upper;
    column.sqlName = *written;
    column.kind = kind;
    m_select.push_back(std::move(column));
}

// Unlike AddQueryColumn, this checks neither for use nor for duplicates and keeps the name's
// letter case.
void ViewQueries::AddDescriptionColumn(const std::u16string& name) {
    const auto written = Statement(name);
    if (!written) {
        return;
    }
    QueryColumn column;
    column.name = name;
    column.sqlName = *written;
    m_descriptions.push_back(std::move(column));
}

void ViewQueries::ComputeAutoIncAlias() {
    // Cleared first, so if all 36 candidates are used the alias stays empty and AppendColumns
    // writes none. The choice is a snapshot: columns added later need a new call.
    m_alias.clear();
    std::u16string candidates;
    for (char16_t c = u'0'; c <= u'9'; ++c) {
        candidates += c;
    }
    for (char16_t c = u'A'; c <= u'Z'; ++c) {
        candidates += c;
    }
    for (const char16_t last : candidates) {
        const std::u16string candidate = std::u16string(kAutoInc) + last;
        const auto uses = [&](const std::vector<QueryColumn>& list) {
            return std::any_of(list.begin(), list.end(),
                               [&](const QueryColumn& c) { return c.name == candidate; });
        };
        if (uses(m_select) || uses(m_descriptions) || candidate == postalCodeColumn ||
            candidate == townColumn || candidate == townPartColumn) {
            continue;
        }
        m_alias = candidate;
        return;
    }
}

void ViewQueries::AppendColumns(std::u16string& text, bool withAddressColumns, bool alias) const {
    for (size_t i = 0; i < m_select.size(); ++i) {
        Join(text, m_select[i].sqlName);
        // Two adjacent key columns would give the result two columns of one name, so the second is
        // renamed, as in "AUTOINC,AUTOINC AS AUTOINC0".
        if (alias && i > 0 && m_select[i].name == kAutoInc && m_select[i - 1].name == kAutoInc &&
            !m_alias.empty()) {
            text += u" AS " + m_alias;
        }
    }
    for (const auto& column : m_descriptions) {
        Join(text, column.sqlName);
    }
    if (withAddressColumns) {
        for (const std::u16string* name : {&postalCodeColumn, &townColumn, &townPartColumn}) {
            if (name->empty()) {
                continue;
            }
            // A refused name is left out and the columns after it move up; AddressColumnsPresent
            // tells a reader which ones are there.
            if (const auto written = Quiet(*name)) {
                Join(text, *written);
            }
        }
    }
}

std::array<bool, 3> ViewQueries::AddressColumnsPresent() const {
    std::array<bool, 3> present{};
    const std::u16string* names[3] = {&postalCodeColumn, &townColumn, &townPartColumn};
    for (size_t role = 0; role < 3; ++role) {
        // Must stay the same test as in AppendColumns, or readers would take values from the wrong
        // result columns.
        present[role] = !names[role]->empty() && Quiet(*names[role]).has_value();
    }
    return present;
}

bool ViewQueries::BuildRectangleQuery(const RECT& rect, std::u16string& query,
                                      bool withAddressColumns, bool useSpiderKeys) const {
    query.clear();
    AppendColumns(query, withAddressColumns, true);
    // Noted now, because the next line wraps the list in a statement and the text is no longer
    // empty.
    bool hasColumns = !query.empty();
    query = u"SELECT " + query + u" FROM " + std::u16string(kIndexTablePlaceholder) + u" WHERE (";
    const auto x = Quiet(xColumn);
    const auto y = Quiet(yColumn);
    // Both names are needed even for a key list, since the ORDER BY clause uses them.
    if (!x || !y) {
        query.clear();
        return false;
    }
    if (useSpiderKeys && !m_spiderKeys.empty()) {
        hasColumns = true;
        std::u16string keys;
        for (const int32_t key : m_spiderKeys) {
            Join(keys, Number(key));
        }
        query += u"AutoInc in (" + keys + u")";
    } else {
        // The parentheses pair up with the "(" opened above and the ")" added below: left 10,
        // right 20, bottom 5, top 8 give (X BETWEEN 10 AND 20) AND (Y BETWEEN 5 AND 8). BETWEEN
        // matches nothing if its first number is the larger, so bottom must not exceed top.
        query += *x + u" BETWEEN " + Number(rect.left) + u" AND " + Number(rect.right) +
                 u") AND (" + *y + u" BETWEEN " + Number(rect.bottom) + u" AND " + Number(rect.top);
    }
    query += u")";
    if (!hasColumns) {
        return false;
    }
    query += u" ORDER BY " + *x + u"," + *y + u"," + std::u16string(kAutoInc);
    return true;
}

bool ViewQueries::BuildSelectionQuery(const std::vector<int32_t>& keys, std::u16string& query,
                                      bool withAddressColumns) const {
    query.clear();
    AppendColumns(query, withAddressColumns, false);
    // Tested before the keys, so an empty column list gives true even when no key is selected.
    if (query.empty()) {
        return true;
    }
    if (keys.empty()) {
        // No record is selected: a statement would read "in ()".
        query.clear();
        return false;
    }
    const auto x = Quiet(xColumn);
    const auto y = Quiet(yColumn);
    if (!x || !y) {
        query.clear();
        return false;
    }
    std::u16string list;
    for (const int32_t key : keys) {
        Join(list, Number(key));
    }
    // Records come back ordered by position, not in the order of keys.
    query = u"SELECT " + query + u" FROM " + std::u16string(kIndexTablePlaceholder) + u" WHERE " +
            std::u16string(kAutoInc) + u" in (" + list + u") ORDER BY " + *x + u"," + *y;
    return true;
}

std::u16string ViewQueries::GetColumnText(const std::u16string& name) const {
    if (!IsColumnInUse(name)) {
        return {};
    }
    // Finds the first entry of that name whatever its kind. Listed names are upper-case and the
    // comparison is exact, so the name has to be passed in upper case.
    const auto column = std::find_if(m_select.begin(), m_select.end(),
                                     [&](const QueryColumn& c) { return c.name == name; });
    if (column == m_select.end()) {
        return {};
    }
    OwnedVariant text;
    std::u16string out;
    // Converts into a separate variant, leaving the stored value and its type untouched. A value
    // that cannot become text, such as VT_NULL, leaves out empty and ends as "---".
    if (SUCCEEDED(VariantChangeType(&text.Get(), &column->value->Get(), 0, VT_BSTR)) &&
        text.Get().bstrVal != nullptr) {
        out.assign(text.Get().bstrVal, SysStringLen(text.Get().bstrVal));
    }
    return out.empty() ? u"---" : out;
}

} // namespace addressmonitor
