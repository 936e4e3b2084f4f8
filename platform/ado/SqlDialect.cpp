/*
 * Rewrites SQL Server style statements for two targets, a file engine and a PostgreSQL server.
 * Both paths cut the text into tokens, match patterns on a second list without blanks and
 * comments, store replacements by position in the full list, and join everything else back
 * unchanged. The file-engine path may return a column change instead of text; the server path also
 * returns a list of parameter markers. Tokens are slices of the source string, so it has to
 * outlive them unmodified.
 */
#include "platform/ado/SqlDialect.h"

#include <cctype>

namespace ado {
namespace {

// Bytes from 0x80 up count as word characters, so a UTF-8 name stays one token instead of breaking
// at each multibyte letter.
bool IsWordChar(unsigned char c) {
    return std::isalnum(c) != 0 || c == '_' || c == '$' || c >= 0x80;
}

// Works byte by byte, so the length never changes; ServerType applies an offset found in the
// upper-case copy to the original text.
std::string Upper(std::string_view text) {
    std::string result(text);
    for (char& c : result) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return result;
}

// Tokens without blanks and comments, each with its index in the full list.
struct Significant {
    std::vector<SqlToken> tokens;
    // Parallel to tokens: tokens[k] is element index[k] of the full list. Patterns are matched by
    // k, replacements are stored under index[k].
    std::vector<size_t> index;
};

Significant SignificantTokens(const std::vector<SqlToken>& all) {
    Significant result;
    for (size_t i = 0; i < all.size(); ++i) {
        if (all[i].kind != TokenKind::kBlank && all[i].kind != TokenKind::kComment) {
            result.tokens.push_back(all[i]);
            result.index.push_back(i);
        }
    }
    return result;
}

// The second argument must already be in upper case. A bracketed [index] has another kind, so it
// is not taken for a keyword.
bool IsWord(const SqlToken& token, std::string_view upperWord) {
    return token.kind == TokenKind::kWord && Upper(token.text) == upperWord;
}

bool IsName(const SqlToken& token) {
    return token.kind == TokenKind::kWord || token.kind == TokenKind::kQuoted;
}

// Joins the tokens, with replacements by index (an empty optional keeps the token).
std::string Join(const std::vector<SqlToken>& all,
                 const std::vector<std::optional<std::string>>& replace) {
    // Needs one slot in replace per token. A slot holding an empty string deletes its token, which
    // is how whole clauses are dropped.
    std::string out;
    for (size_t i = 0; i < all.size(); ++i) {
        if (replace[i]) {
            out += *replace[i];
        } else {
            out += all[i].text;
        }
    }
    return out;
}

std::string TrimText(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())) != 0) {
        text.remove_prefix(1);
    }
    while (!text.empty() &&
           (std::isspace(static_cast<unsigned char>(text.back())) != 0 || text.back() == ';')) {
        text.remove_suffix(1);
    }
    return std::string(text);
}

// CREATE [UNIQUE] INDEX name ON table (...) [WITH PRIMARY | WITH IGNORE NULL]
std::optional<std::string> TranslateCreateIndex(const std::vector<SqlToken>& all,
                                                const Significant& sig) {
    // The caller has checked that token 0 is CREATE. CREATE INDEX ix ON Orders (id) WITH PRIMARY
    // becomes CREATE UNIQUE INDEX "Orders.ix" ON Orders (id); null means that the statement has
    // another form.
    const auto& t = sig.tokens;
    size_t k = 1;
    bool unique = false;
    if (k < t.size() && IsWord(t[k], "UNIQUE")) {
        unique = true;
        ++k;
    }
    if (k >= t.size() || !IsWord(t[k], "INDEX")) {
        return std::nullopt;
    }
    const size_t indexWord = k++;
    if (k + 2 >= t.size() || !IsName(t[k]) || !IsWord(t[k + 1], "ON") || !IsName(t[k + 2])) {
        return std::nullopt;
    }
    const size_t nameAt = k;
    const size_t tableAt = k + 2;
    std::vector<std::optional<std::string>> replace(all.size());
    replace[sig.index[nameAt]] =
        QuoteName(QualifiedIndexName(Unquote(t[tableAt].text), Unquote(t[nameAt].text)));
    // The closing parenthesis of the column list, then the clause.
    size_t j = tableAt + 1;
    // Nested parentheses raise the depth, so only the one that balances the first ends the list.
    // If none does, j reaches t.size() and no clause is looked for.
    int depth = 0;
    for (; j < t.size(); ++j) {
        if (t[j].text == "(") {
            ++depth;
        } else if (t[j].text == ")" && --depth == 0) {
            ++j;
            break;
        }
    }
    bool primary = false;
    if (j + 1 < t.size() && IsWord(t[j], "WITH")) {
        // Stays 0 for any other WITH clause, which is then left in the text; otherwise one past
        // the clause's last significant token.
        size_t end = 0;
        if (IsWord(t[j + 1], "PRIMARY")) {
            primary = true;
            end = j + 2;
        } else if (j + 2 < t.size() && IsWord(t[j + 1], "IGNORE") && IsWord(t[j + 2], "NULL")) {
            end = j + 3;
        }
        if (end != 0) {
            // Drop the clause and the blanks before it.
            const size_t from = sig.index[j - 1] + 1;
            const size_t to = sig.index[end - 1];
            for (size_t i = from; i <= to; ++i) {
                replace[i] = std::string();
            }
        }
    }
    // Dropping WITH PRIMARY would also lose its ban on duplicate keys, so UNIQUE is put in unless
    // the statement already has it.
    if (primary && !unique) {
        replace[sig.index[indexWord]] = "UNIQUE INDEX";
    }
    return Join(all, replace);
}

// DROP INDEX name ON table
std::optional<std::string> TranslateDropIndex(const std::vector<SqlToken>& all,
                                              const Significant& sig) {
    // DROP INDEX ix ON Orders becomes DROP INDEX "Orders.ix". The name has to be built just as
    // TranslateCreateIndex builds it, or the index is not found.
    const auto& t = sig.tokens;
    if (t.size() < 5 || !IsWord(t[1], "INDEX") || !IsName(t[2]) || !IsWord(t[3], "ON") ||
        !IsName(t[4])) {
        return std::nullopt;
    }
    std::vector<std::optional<std::string>> replace(all.size());
    replace[sig.index[2]] = QuoteName(QualifiedIndexName(Unquote(t[4].text), Unquote(t[2].text)));
    for (size_t i = sig.index[2] + 1; i <= sig.index[4]; ++i) {
        replace[i] = std::string();
    }
    return Join(all, replace);
}

// ALTER TABLE t ALTER COLUMN c definition
std::optional<ColumnChange> ParseAlterColumn(std::string_view sql, const Significant& sig) {
    const auto& t = sig.tokens;
    if (t.size() < 7 || !IsWord(t[1], "TABLE") || !IsName(t[2]) || !IsWord(t[3], "ALTER") ||
        !IsWord(t[4], "COLUMN") || !IsName(t[5])) {
        return std::nullopt;
    }
    ColumnChange change;
    change.table = Unquote(t[2].text);
    change.column = Unquote(t[5].text);
    // The token is a slice of sql, so the pointer difference is the offset just past the column
    // name. This holds only if sig was made from this same sql.
    const size_t after = static_cast<size_t>(t[5].text.data() + t[5].text.size() - sql.data());
    change.definition = TrimText(sql.substr(after));
    return change;
}

} // namespace

std::vector<SqlToken> Tokenize(std::string_view sql) {
    std::vector<SqlToken> tokens;
    size_t i = 0;
    const size_t n = sql.size();
    // Reads i by reference: each branch moves i past its token before pushing, so the slices have
    // no gaps or overlaps and Join can reproduce the source exactly.
    auto push = [&](TokenKind kind, size_t begin) {
        tokens.push_back({kind, sql.substr(begin, i - begin)});
    };
    // A run up to the closing character; a doubled closing character stays inside.
    auto quoted = [&](char close, bool doubling) {
        // Steps over the opening character first, since it may equal the closing one. In 'it''s'
        // the middle pair is skipped as a unit and the last quote ends the token. An unclosed run
        // extends to the end of the input.
        ++i;
        while (i < n) {
            if (sql[i] == close) {
                if (doubling && i + 1 < n && sql[i + 1] == close) {
                    i += 2;
                    continue;
                }
                ++i;
                return;
            }
            ++i;
        }
    };
    while (i < n) {
        const size_t begin = i;
        const auto c = static_cast<unsigned char>(sql[i]);
        if (std::isspace(c) != 0) {
            while (i < n && std::isspace(static_cast<unsigned char>(sql[i])) != 0) {
                ++i;
            }
            push(TokenKind::kBlank, begin);
        } else if (c == '\'') {
            quoted('\'', true);
            push(TokenKind::kString, begin);
        } else if (c == '"') {
            quoted('"', true);
            push(TokenKind::kQuoted, begin);
        } else if (c == '`') {
            quoted('`', true);
            push(TokenKind::kQuoted, begin);
        } else if (c == '[') {
            quoted(']', true); // a doubled ] stands for one
            push(TokenKind::kQuoted, begin);
        } else if (c == '-' && i + 1 < n && sql[i + 1] == '-') {
            while (i < n && sql[i] != '\n') {
                ++i;
            }
            push(TokenKind::kComment, begin);
        } else if (c == '/' && i + 1 < n && sql[i + 1] == '*') {
            const size_t close = sql.find("*/", i + 2);
            i = close == std::string_view::npos ? n : close + 2;
            push(TokenKind::kComment, begin);
        } else if (std::isdigit(c) != 0) {
            // Tested before words, because digits are word characters too. Letters and dots are
            // taken in, so 3.14 and 0x1F are single tokens, and callers that need plain digits
            // must check for them.
            while (i < n && (IsWordChar(static_cast<unsigned char>(sql[i])) || sql[i] == '.')) {
                ++i;
            }
            push(TokenKind::kNumber, begin);
        } else if (IsWordChar(c)) {
            while (i < n && IsWordChar(static_cast<unsigned char>(sql[i]))) {
                ++i;
            }
            push(TokenKind::kWord, begin);
        } else {
            // Symbols are one byte each, so <= arrives as two tokens; IsColumnOwnCheck matches it
            // that way.
            ++i;
            push(TokenKind::kSymbol, begin);
        }
    }
    return tokens;
}

std::string Unquote(std::string_view token) {
    if (token.size() >= 2) {
        const char open = token.front();
        const char close = open == '[' ? ']' : open;
        if ((open == '"' || open == '`' || open == '[') && token.back() == close) {
            const std::string_view inner = token.substr(1, token.size() - 2);
            std::string result;
            for (size_t i = 0; i < inner.size(); ++i) {
                result.push_back(inner[i]);
                // The first of a doubled pair is already copied; skipping the second turns [a]]b]
                // into a]b.
                if (inner[i] == close && i + 1 < inner.size() && inner[i + 1] == close) {
                    ++i;
                }
            }
            return result;
        }
    }
    return std::string(token);
}

// Expects a bare name, as one still in quotes would be quoted twice. Inner double quotes are
// doubled, so Unquote gives the name back.
std::string QuoteName(std::string_view name) {
    std::string result = "\"";
    for (const char c : name) {
        result.push_back(c);
        if (c == '"') {
            result.push_back('"');
        }
    }
    result.push_back('"');
    return result;
}

std::string FirstKeyword(std::string_view sql) {
    for (const auto& token : Tokenize(sql)) {
        if (token.kind == TokenKind::kBlank || token.kind == TokenKind::kComment) {
            continue;
        }
        // The first significant token decides: a statement that opens with a symbol such as (
        // gives an empty string.
        return token.kind == TokenKind::kWord ? Upper(token.text) : std::string();
    }
    return {};
}

// The table in front keeps indexes of the same name on two tables apart. The dot is part of one
// single name, so the result needs QuoteName before it goes into SQL.
std::string QualifiedIndexName(std::string_view table, std::string_view index) {
    std::string result(table);
    result += '.';
    result += index;
    return result;
}

// IsColumnOwnCheck recognizes the part inside the outer parentheses, so a change of form here
// needs one there.
std::string LengthCheck(std::string_view column, long length) {
    return "CHECK (length(" + QuoteName(column) + ") <= " + std::to_string(length) + ")";
}

std::string PresenceTriggerName(std::string_view table, std::string_view column,
                                std::string_view which) {
    std::string name(table);
    name += '.';
    name += column;
    name += ".present_";
    name += which;
    return name;
}

// Takes the text inside a CHECK's parentheses. It must be exactly seven tokens, so a check that
// adds another condition to the length test is not claimed as the column's own.
bool IsColumnOwnCheck(std::string_view body, std::string_view column) {
    const auto all = Tokenize(body);
    const auto sig = SignificantTokens(all);
    const auto& t = sig.tokens;
    const std::string wanted = Upper(column);
    auto isColumn = [&](const SqlToken& token) {
        return IsName(token) && Upper(Unquote(token.text)) == wanted;
    };
    // length ( c ) <= n
    if (t.size() == 7 && IsWord(t[0], "LENGTH") && t[1].text == "(" && isColumn(t[2]) &&
        t[3].text == ")" && t[4].text == "<" && t[5].text == "=" &&
        t[6].kind == TokenKind::kNumber) {
        return true;
    }
    return false;
}

// Gives 0 for other types and for a length that is missing or not plain digits, such as MAX.
// Further tokens are allowed: VARCHAR(50) NOT NULL gives 50.
long VarcharLength(std::string_view definition) {
    const auto all = Tokenize(definition);
    const auto sig = SignificantTokens(all);
    const auto& t = sig.tokens;
    if (t.size() >= 4 && (IsWord(t[0], "VARCHAR") || IsWord(t[0], "NVARCHAR")) &&
        t[1].text == "(" && t[2].kind == TokenKind::kNumber && t[3].text == ")") {
        const std::string digits(t[2].text);
        // Nine digits at most stay below 2147483647, so stol cannot overflow even where long has
        // 32 bits. The digit test rejects number tokens such as 5.2.
        if (digits.size() <= 9 && digits.find_first_not_of("0123456789") == std::string::npos) {
            return std::stol(digits);
        }
    }
    return 0;
}

// A recognized ALTER COLUMN returns with only columnChange set; otherwise the answer is in text.
// CREATE and DROP of other objects get null from their translators and go on to the bracket step
// below.
TranslatedStatement TranslateForFileEngine(std::string_view sql) {
    const auto all = Tokenize(sql);
    const auto sig = SignificantTokens(all);
    TranslatedStatement result;
    if (!sig.tokens.empty()) {
        const auto& first = sig.tokens.front();
        std::optional<std::string> text;
        if (IsWord(first, "CREATE")) {
            text = TranslateCreateIndex(all, sig);
        } else if (IsWord(first, "DROP")) {
            text = TranslateDropIndex(all, sig);
        } else if (IsWord(first, "ALTER")) {
            if (auto change = ParseAlterColumn(sql, sig)) {
                result.columnChange = std::move(change);
                return result;
            }
        }
        if (text) {
            result.text = std::move(*text);
            return result;
        }
    }
    // The file engine ends a bracketed name at its first "]": a name that holds a doubled
    // one is written in double quotes instead.
    std::vector<std::optional<std::string>> replace(all.size());
    bool bracketed = false;
    for (size_t i = 0; i < all.size(); ++i) {
        const SqlToken& token = all[i];
        if (token.kind == TokenKind::kQuoted && token.text.front() == '[' &&
            token.text.find("]]") != std::string_view::npos) {
            replace[i] = QuoteName(Unquote(token.text));
            bracketed = true;
        }
    }
    result.text = bracketed ? Join(all, replace) : std::string(sql);
    return result;
}

namespace {

std::string Lower(std::string_view text) {
    std::string result(text);
    for (char& c : result) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return result;
}

// A name as the server keeps it: a bracketed name in lower case and quoted; others as written.
std::string ServerName(const SqlToken& token) {
    // PostgreSQL folds unquoted names to lower case, so [Orders] must become "orders" to mean the
    // same table as a plain Orders. Double-quoted names keep their case there.
    if (token.kind == TokenKind::kQuoted && token.text.front() == '[') {
        return QuoteName(Lower(Unquote(token.text)));
    }
    return std::string(token.text);
}

// The server's type for a SQL Server column type ("VARCHAR(50)", "INT", "DATETIME").
std::string ServerType(std::string_view type) {
    // VARCHAR(50) splits into the base VARCHAR and the size (50), and comes out as varchar(50).
    const std::string upper = Upper(type);
    const size_t paren = upper.find('(');
    std::string base = upper.substr(0, paren);
    while (!base.empty() && base.back() == ' ') {
        base.pop_back();
    }
    const std::string size = paren == std::string::npos ? "" : std::string(type.substr(paren));
    static constexpr std::pair<std::string_view, std::string_view> kTypes[] = {
        {"INT", "integer"},
        {"INTEGER", "integer"},
        {"SMALLINT", "smallint"},
        {"TINYINT", "smallint"},
        {"BIGINT", "bigint"},
        {"FLOAT", "double precision"},
        {"REAL", "real"},
        {"DOUBLE", "double precision"},
        {"BIT", "boolean"},
        {"DATETIME", "timestamp"},
        {"DATETIME2", "timestamp"},
        {"SMALLDATETIME", "timestamp"},
        {"NTEXT", "text"},
        {"TEXT", "text"},
        {"IMAGE", "bytea"},
        {"VARBINARY", "bytea"},
        {"UNIQUEIDENTIFIER", "uuid"},
        {"NVARCHAR", "varchar"},
        {"VARCHAR", "varchar"},
        {"NCHAR", "char"},
        {"CHAR", "char"},
    };
    for (const auto& [name, server] : kTypes) {
        if (base == name) {
            // Only the character types keep their size; VARBINARY(100) becomes plain bytea, which
            // takes no length.
            return std::string(server) + (server == "varchar" || server == "char" ? size : "");
        }
    }
    return std::string(type);
}

// ALTER TABLE t ALTER COLUMN c type [NULL | NOT NULL]
std::optional<std::string> ServerColumnChange(const Significant& sig) {
    const auto& t = sig.tokens;
    if (t.size() < 7 || !IsWord(t[0], "ALTER") || !IsWord(t[1], "TABLE") || !IsName(t[2]) ||
        !IsWord(t[3], "ALTER") || !IsWord(t[4], "COLUMN") || !IsName(t[5])) {
        return std::nullopt;
    }
    size_t end = t.size();
    while (end > 6 && t[end - 1].text == ";") {
        --end;
    }
    // Unset leaves the column's nullability alone, true sets NOT NULL, false drops it. With INT
    // NOT NULL the nine tokens shrink to end = 7, leaving INT as the type; the bounds keep at
    // least one token for it.
    std::optional<bool> notNull;
    if (end > 7 && IsWord(t[end - 1], "NULL")) {
        notNull = end > 8 && IsWord(t[end - 2], "NOT");
        end -= *notNull ? 2 : 1;
    }
    std::string type;
    for (size_t i = 6; i < end; ++i) {
        type += t[i].text;
    }
    if (type.empty()) {
        return std::nullopt;
    }
    const std::string column = ServerName(t[5]);
    const std::string serverType = ServerType(type);
    // The USING cast is needed where PostgreSQL does not convert by itself, for instance from text
    // to integer.
    std::string text = "ALTER TABLE " + ServerName(t[2]) + " ALTER COLUMN " + column + " TYPE " +
                       serverType + " USING " + column + "::" + serverType;
    if (notNull) {
        text += ", ALTER COLUMN " + column + (*notNull ? " SET NOT NULL" : " DROP NOT NULL");
    }
    return text;
}

} // namespace

ServerStatement TranslateForServer(std::string_view sql) {
    ServerStatement result;
    std::string text(sql);
    {
        const auto all = Tokenize(sql);
        const auto sig = SignificantTokens(all);
        if (auto change = ServerColumnChange(sig)) {
            text = std::move(*change);
        } else if (!sig.tokens.empty() && IsWord(sig.tokens.front(), "CREATE")) {
            if (auto index = TranslateCreateIndex(all, sig)) {
                text = std::move(*index);
            }
        } else if (!sig.tokens.empty() && IsWord(sig.tokens.front(), "DROP")) {
            if (auto index = TranslateDropIndex(all, sig)) {
                text = std::move(*index);
            }
        }
    }
    // The statement may have been rewritten above, so it is cut afresh; the earlier tokens point
    // into sql. Names already put in double quotes are not changed again by the loop below.
    const auto all = Tokenize(text);
    const auto sig = SignificantTokens(all);
    const auto& t = sig.tokens;
    std::vector<std::optional<std::string>> replace(all.size());
    // Replaces the significant tokens from..to (and what lies between them) by one text.
    auto span = [&](size_t from, size_t to, std::string with) {
        // Clearing comes first, because the slot that receives the new text lies inside the
        // cleared range.
        for (size_t i = sig.index[from]; i <= sig.index[to]; ++i) {
            replace[i] = std::string();
        }
        replace[sig.index[from]] = std::move(with);
    };
    for (size_t k = 0; k < t.size(); ++k) {
        const auto& token = t[k];
        // WITH (NOLOCK) and (NOLOCK), with the blank before them.
        const bool withHint = IsWord(token, "WITH") && k + 3 < t.size() && t[k + 1].text == "(" &&
                              IsWord(t[k + 2], "NOLOCK") && t[k + 3].text == ")";
        const bool bareHint = token.text == "(" && k + 2 < t.size() && IsWord(t[k + 1], "NOLOCK") &&
                              t[k + 2].text == ")";
        if (withHint || bareHint) {
            const size_t last = k + (withHint ? 3 : 2);
            span(k, last, "");
            // FROM t WITH (NOLOCK) WHERE becomes FROM t WHERE: the blank before the hint goes, the
            // one after it keeps the words apart.
            if (sig.index[k] > 0 && all[sig.index[k] - 1].kind == TokenKind::kBlank) {
                replace[sig.index[k] - 1] = std::string();
            }
            k = last;
            continue;
        }
        // Matches COLUMNPROPERTY(OBJECT_ID('t'), 'c', 'IsIdentity'), eleven tokens. Unquote leaves
        // single quotes in place, so the last argument is compared with them on.
        if (IsWord(token, "COLUMNPROPERTY") && k + 10 < t.size() && t[k + 1].text == "(" &&
            IsWord(t[k + 2], "OBJECT_ID") && t[k + 3].text == "(" &&
            t[k + 4].kind == TokenKind::kString && t[k + 5].text == ")" && t[k + 6].text == "," &&
            t[k + 7].kind == TokenKind::kString && t[k + 8].text == "," &&
            t[k + 9].kind == TokenKind::kString &&
            Upper(Unquote(t[k + 9].text)) == "'ISIDENTITY'" && t[k + 10].text == ")") {
            auto literal = [](std::string_view quoted) {
                std::string value;
                // The value goes out as a parameter and not as SQL, so the outer quotes are
                // stripped and doubled ones halved: 'it''s' gives it's.
                for (size_t i = 1; i + 1 < quoted.size(); ++i) {
                    value.push_back(quoted[i]);
                    if (quoted[i] == '\'' && i + 2 < quoted.size() && quoted[i + 1] == '\'') {
                        ++i;
                    }
                }
                return value;
            };
            // The order has to follow the question marks in the text below: table first, then
            // column.
            result.markers.emplace_back(literal(t[k + 4].text));
            result.markers.emplace_back(literal(t[k + 7].text));
            span(k, k + 10,
                 "(SELECT CASE WHEN EXISTS (SELECT 1 FROM information_schema.columns WHERE "
                 "table_schema = current_schema() AND lower(table_name) = lower(?) AND "
                 "lower(column_name) = lower(?) AND is_identity = 'YES') THEN 1 ELSE 0 END)");
            k += 10;
            continue;
        }
        if (token.kind == TokenKind::kSymbol && token.text == "?") {
            // There is one marker per question mark in the result, in order: null for one the
            // statement already had, a value for one added above. A ? inside a string or comment
            // belongs to that token and is not counted.
            result.markers.emplace_back(std::nullopt);
        } else if (token.kind == TokenKind::kQuoted && token.text.front() == '[') {
            replace[sig.index[k]] = ServerName(token);
        } else if (IsWord(token, "LIKE")) {
            // LIKE heeds letter case on PostgreSQL, ILIKE does not. NOT LIKE works too, as only
            // this word changes.
            replace[sig.index[k]] = "ILIKE";
        } else if (IsWord(token, "SYSOBJECTS") && k > 0 && IsWord(t[k - 1], "FROM")) {
            // The subquery offers one column, name: the relation's comment if it has one, else its
            // own name. The alias lets sysobjects.name still resolve.
            replace[sig.index[k]] =
                "(SELECT COALESCE(obj_description(c.oid, 'pg_class'), c.relname) AS name FROM "
                "pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace WHERE n.nspname = "
                "current_schema() AND c.relkind IN ('r', 'v', 'p')) AS sysobjects";
        }
    }
    result.text = Join(all, replace);
    return result;
}

} // namespace ado
