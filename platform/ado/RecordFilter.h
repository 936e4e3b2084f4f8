#pragma once
// The criteria by which a recordset filters, finds and sorts its rows in memory.
//
// Filter grammar:
//   criterion := term { OR term }
//   term      := factor { AND factor }
//   factor    := "(" criterion ")" | field op value
//   field     := a name, or [a name] in brackets; letter case is ignored
//   op        := = | <> | < | > | <= | >= | LIKE
//   value     := a number | 'text' ('' stands for a quote) | #date#
// Keywords ignore letter case. LIKE takes a text in which * and % stand for any run of
// characters. Text comparisons ignore letter case. Dates are written "YYYY-MM-DD[ HH:MM:SS]"
// or "M/D/YYYY[ H:MM[:SS]]". A row whose field is null meets no clause.
//
// Sort grammar: field [ASC|DESC] { , field [ASC|DESC] }; nulls come first, then numbers, then
// texts (letter case ignored), then binary values.
//
// Parsing fails with DatabaseError: adErrInvalidArgument naming what was expected and where,
// adErrItemNotFound for an unknown field. Parsed criteria are immutable; any thread may use
// them.

#include "platform/ado/DbValue.h"

#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace ado {

// The position of a field in a row, or none for an unknown name.
using FieldLookup = std::function<std::optional<size_t>(std::u16string_view name)>;

class RecordFilter {
public:
    static RecordFilter Parse(std::u16string_view criteria, const FieldLookup& lookup);

    // Whether the row meets the criterion; `types` gives each field's declared type (dates
    // stored as text are compared as dates).
    bool Matches(std::span<const DbValue> row, std::span<const ColumnType> types) const;
    // One clause, without AND, OR and parentheses (what Find takes).
    bool IsSingleClause() const noexcept { return m_nodes.size() == 1; }

    enum class Op { kEqual, kNotEqual, kLess, kGreater, kLessEqual, kGreaterEqual, kLike };
    enum class LiteralKind { kNumber, kText, kDate };
    struct Node {
        enum class Kind { kClause, kAnd, kOr } kind = Kind::kClause;
        size_t left = 0; // children of AND and OR
        size_t right = 0;
        size_t field = 0; // a clause
        Op op = Op::kEqual;
        LiteralKind literal = LiteralKind::kNumber;
        double number = 0;   // a number, or a date as an OLE date
        std::u16string text; // a text, letter case folded
    };

private:
    bool Evaluate(size_t node, std::span<const DbValue> row,
                  std::span<const ColumnType> types) const;

    std::vector<Node> m_nodes; // the root is the last node
};

struct SortKey {
    size_t field = 0;
    bool descending = false;
};

// An empty list for an empty or blank text.
std::vector<SortKey> ParseSort(std::u16string_view text, const FieldLookup& lookup);

// The order of two values as the sort grammar gives it (<0, 0, >0).
int CompareForSort(const DbValue& a, const DbValue& b);

} // namespace ado
