#pragma once
// Statement texts as the components write them, and the few forms that the file engine's
// dialect lacks. The translator works on tokens: string literals, quoted identifiers ("x",
// [x], `x`) and comments are single tokens, so nothing inside them is ever changed. Only the
// forms below are rewritten; every other text passes unchanged.
//
//   CREATE [UNIQUE] INDEX i ON t (...) WITH PRIMARY      -> a unique index; the clause goes
//   CREATE INDEX i ON t (...) WITH IGNORE NULL           -> the clause goes
//   index names (CREATE INDEX i ON t, DROP INDEX i ON t) -> "t.i", because index names belong
//                                                           to their table in the components'
//                                                           engines and to the schema here
//   ALTER TABLE t ALTER COLUMN c definition              -> a table rebuild (see ColumnChange)
//   [a]]b], a bracketed name with a doubled "]"          -> "a]b", which the engine reads whole
//
// Pure functions; any thread may call them.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ado {

enum class TokenKind { kWord, kQuoted, kString, kNumber, kSymbol, kComment, kBlank };

struct SqlToken {
    TokenKind kind;
    std::string_view text; // a view into the statement text
};

// The statement's tokens in order, blanks and comments included. An unterminated literal,
// identifier or comment runs to the end of the text.
std::vector<SqlToken> Tokenize(std::string_view sql);

// A word or quoted identifier without its quotes (doubled closing quotes made single: "" in
// "...", ]] in [...]).
std::string Unquote(std::string_view token);

// The name in double quotes with inner double quotes doubled.
std::string QuoteName(std::string_view name);

// The first word of the statement in upper case ("" when it starts with none).
std::string FirstKeyword(std::string_view sql);

// The qualified name an index of a table is kept under.
std::string QualifiedIndexName(std::string_view table, std::string_view index);

// The check the data definition objects give a text column of at most `length` characters.
std::string LengthCheck(std::string_view column, long length);
// Whether the body of a CHECK clause (the text between its parentheses) is the check above
// for this column (names compared without regard to letter case).
bool IsColumnOwnCheck(std::string_view body, std::string_view column);
// The size of a VARCHAR(n) or NVARCHAR(n) definition ("VARCHAR(50) NOT NULL" gives 50), or 0.
long VarcharLength(std::string_view definition);

// "ALTER TABLE t ALTER COLUMN c definition": the column's new definition replaces the old
// one, and the table is rebuilt with its rows. The column's own length check and presence
// triggers go with its old definition; a VARCHAR(n) definition gets a length check of its
// own.

// The triggers that keep a NOT NULL column added to a table that exists from taking null in
// new and changed rows (its existing rows keep theirs, as the file engine of the components
// does). `which` is "insert" or "update".
std::string PresenceTriggerName(std::string_view table, std::string_view column,
                                std::string_view which);
struct ColumnChange {
    std::string table;      // unquoted
    std::string column;     // unquoted
    std::string definition; // the text after the column name, trimmed ("VARCHAR(50) NULL")
};

struct TranslatedStatement {
    std::string text;                         // the statement to run (empty for a change)
    std::optional<ColumnChange> columnChange; // set for ALTER COLUMN
};

TranslatedStatement TranslateForFileEngine(std::string_view sql);

// The forms of SQL Server statements that the server database (PostgreSQL) writes otherwise:
//   [name]                               -> "name" in lower case, as unquoted names are kept
//   WITH (NOLOCK), (NOLOCK)              -> dropped
//   FROM sysobjects                      -> the current schema's tables, by "name"
//   COLUMNPROPERTY(OBJECT_ID('t'),'c','IsIdentity')
//                                        -> 1 or 0 from the catalogue, t and c bound
//   ALTER TABLE t ALTER COLUMN c type [NULL|NOT NULL]
//                                        -> the change of type and nullability
//   LIKE                                 -> ILIKE (letter case ignored, as SQL Server does)
//   index names (CREATE INDEX, DROP INDEX ... ON t) -> "t.i", as for the file engine
// Literals and quoted names stay untouched. `markers` lists the statement's "?" markers in
// order: none for the caller's next value, or a text the translation binds itself.
struct ServerStatement {
    std::string text;
    std::vector<std::optional<std::string>> markers;
};

ServerStatement TranslateForServer(std::string_view sql);

} // namespace ado
