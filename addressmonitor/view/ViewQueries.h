#pragma once
// The record queries of the address monitor view: the select list that the current filter
// and the column roles build, and the SQL texts over the index table ("%IndexTab%", which the
// model replaces by the table's name) that painting and the spider search run through the
// model.
//
// Column names come from the model's references and from filters that scripting clients
// write. Before a name goes into a statement it passes the column gate: the view's model
// answers whether the index table has the column (letter case ignored) and how a statement
// writes it (quoted by the provider's rules). A name the gate refuses is left out of the
// select list, as a "NOT_USED" column is, and reported. Without a gate names are written as
// they stand.
//
// Lists are joined with "," (no empty items); numbers are written as signed decimals.

#include "platform/base/Rect.h"
#include "platform/com/OwnedVariant.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace addressmonitor {

inline constexpr std::u16string_view kIndexTablePlaceholder = u"%IndexTab%";

// One column of the select list: its name (upper-case), how statements write it, the value of
// the record being drawn, and its kind (-1 fixed and text columns, 0, 1, 2 condition parts).
struct QueryColumn {
    std::u16string name;
    std::u16string sqlName;
    int32_t kind = -1;
    std::shared_ptr<OwnedVariant> value = std::make_shared<OwnedVariant>();
};

class ViewQueries {
public:
    // The statement form of a column name, or none when it may not be used.
    using ColumnGate = std::function<std::optional<std::u16string>(const std::u16string&)>;
    // Told of every name the gate refuses.
    using Refusal = std::function<void(const std::u16string&)>;

    void SetGate(ColumnGate gate, Refusal refusal);

    // The column roles (names as the references give them; empty when not referenced).
    std::u16string xColumn;
    std::u16string yColumn;
    std::u16string geoflagsColumn;
    std::u16string idColumn;
    std::u16string postalCodeColumn;
    std::u16string townColumn;
    std::u16string townPartColumn;

    // The base columns at the head of the select list.
    enum class BaseColumn { x, y, geoflags, id, key };

    // Empties the select list and adds the X, Y, GEOFLAGS, ID and "AUTOINC" columns.
    void InitBaseColumns();
    // The record's value of a base column. A base column that is not in use (an identifier
    // role the references leave empty, a "NOT_USED" column) or that the gate refuses is not in
    // the select list, and the columns after it move up; such a column reads as empty.
    const VARIANT& BaseValue(BaseColumn column) const noexcept;
    bool HasBaseColumn(BaseColumn column) const noexcept;
    // Adds a column unless it is not in use, already listed with the same kind ("AUTOINC" is
    // always added) or refused by the gate.
    void AddQueryColumn(const std::u16string& name, int32_t kind);
    // A description column (refused names are left out).
    void AddDescriptionColumn(const std::u16string& name);
    void ClearDescriptionColumns() { m_descriptions.clear(); }

    // The first of "AUTOINC0" ... "AUTOINC9", "AUTOINCA" ... "AUTOINCZ" that no select-list,
    // description or address column uses; empty when all are used.
    void ComputeAutoIncAlias();
    const std::u16string& AutoIncAlias() const noexcept { return m_alias; }

    // The records of the rectangle (x from left to right, y from bottom to top), or of the
    // spider keys when useSpiderKeys and there are any. False when the text has no column and
    // no key list (it then has no ORDER BY clause).
    bool BuildRectangleQuery(const RECT& rect, std::u16string& query, bool withAddressColumns,
                             bool useSpiderKeys) const;
    // The records of the selected keys. An empty select list gives true with an empty text; an
    // empty key list gives false with an empty text: there is nothing to query.
    bool BuildSelectionQuery(const std::vector<int32_t>& keys, std::u16string& query,
                             bool withAddressColumns) const;

    // The record's value of a select-list column as display text: empty for a name not in use
    // or not listed, "---" for a null or empty value.
    std::u16string GetColumnText(const std::u16string& name) const;

    std::vector<QueryColumn>& SelectList() noexcept { return m_select; }
    const std::vector<QueryColumn>& SelectList() const noexcept { return m_select; }
    const std::vector<QueryColumn>& DescriptionColumns() const noexcept { return m_descriptions; }
    std::vector<int32_t>& SpiderKeys() noexcept { return m_spiderKeys; }
    // Whether a rectangle query with address columns lists the postal code, town and town part
    // columns (in that order, after the description columns).
    std::array<bool, 3> AddressColumnsPresent() const;

private:
    // The statement form through the gate; Statement reports a refusal, Quiet does not.
    std::optional<std::u16string> Statement(const std::u16string& name) const;
    std::optional<std::u16string> Quiet(const std::u16string& name) const;
    void AppendColumns(std::u16string& text, bool withAddressColumns, bool alias) const;

    ColumnGate m_gate;
    Refusal m_refusal;
    std::vector<QueryColumn> m_select;
    // Select-list positions of the base columns, -1 for one that is not listed.
    std::array<int32_t, 5> m_basePositions{-1, -1, -1, -1, -1};
    std::vector<QueryColumn> m_descriptions;
    std::vector<int32_t> m_spiderKeys;
    std::u16string m_alias;
};

} // namespace addressmonitor
