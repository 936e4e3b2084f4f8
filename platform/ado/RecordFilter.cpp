/*
 * Turns the text of a filter criterion into a flat vector of nodes, then tests rows of values
 * against it, and does the same groundwork for sort orders. The recursive-descent parser appends
 * operands before the node that joins them, so the root ends up last and evaluation starts there
 * and works down by index. Field names are resolved through the caller's lookup while parsing, so
 * evaluation needs only column numbers. Bad text raises DatabaseError during parsing, whereas a
 * value that cannot be compared makes its clause false.
 */
#include "platform/ado/RecordFilter.h"

#include "platform/base/CaseFold.h"
#include "platform/com/TextConvert.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace ado {
namespace {

// Parentheses nest at most this deep: criteria come from hosts, and the parser recurses.
constexpr int kMaxDepth = 64;

// Replaces each UTF-16 unit by one folded unit, so the length never changes. Filter literals are
// folded once at parse time and row values at each test; both sides must go through here or equal
// texts would differ by case.
std::u16string Folded(std::u16string_view text) {
    std::u16string result(text);
    for (char16_t& c : result) {
        c = platform::base::FoldCase(c);
    }
    return result;
}

bool IsBlank(char16_t c) {
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
}

// A character that ends a name or a number.
bool IsDelimiter(char16_t c) {
    // Point, plus and minus are left out on purpose of tokenising: a value such as -1.5e+3 has to
    // reach ParseNumber in one piece.
    return IsBlank(c) || c == u'(' || c == u')' || c == u'=' || c == u'<' || c == u'>' ||
           c == u'\'' || c == u'#' || c == u'[' || c == u']';
}

bool EqualsWord(std::u16string_view text, std::u16string_view upperWord) {
    return text.size() == upperWord.size() &&
           std::equal(text.begin(), text.end(), upperWord.begin(), [](char16_t a, char16_t b) {
               return platform::base::FoldCase(a) == platform::base::FoldCase(b);
           });
}

// A number written in ASCII: an optional sign, digits with an optional point, an exponent.
std::optional<double> ParseNumber(std::u16string_view text) {
    if (text.empty() || text.size() > 64) {
        return std::nullopt;
    }
    std::string ascii;
    for (const char16_t c : text) {
        if (c > 0x7F) {
            return std::nullopt;
        }
        ascii.push_back(static_cast<char>(c));
    }
    // strtod accepts more than the criterion grammar does, such as leading blanks, hexadecimal,
    // "inf" and "nan". This character check keeps those out before the call.
    if (ascii.find_first_not_of("0123456789+-.eE") != std::string::npos) {
        return std::nullopt;
    }
    char* end = nullptr;
    const double value = std::strtod(ascii.c_str(), &end);
    // The whole token must be used up, so "1e" and "1-2" are refused although strtod reads a 1
    // from both. An overflow such as "1e999" comes back infinite and is refused too.
    if (end != ascii.c_str() + ascii.size() || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

// "YYYY-MM-DD[ HH:MM:SS]" or "M/D/YYYY[ H:MM[:SS]]".
std::optional<double> ParseDate(std::u16string_view text) {
    // Blanks inside the # marks or quotes are dropped first, so the length limit below applies to
    // the date alone.
    while (!text.empty() && IsBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && IsBlank(text.back())) {
        text.remove_suffix(1);
    }
    if (text.size() > 64) {
        return std::nullopt;
    }
    const std::string utf8 = com::ToUtf8(text);
    DATE date = 0;
    if (ParseDateText(utf8, date)) {
        return date;
    }
    unsigned month = 0;
    unsigned day = 0;
    int year = 0;
    unsigned hour = 0;
    unsigned minute = 0;
    unsigned second = 0;
    int consumed = 0;
    // %n stores how many characters were read and does not count towards the result, hence the
    // comparison with 3. The rest of the text starts at that offset.
    if (std::sscanf(utf8.c_str(), "%2u/%2u/%4d%n", &month, &day, &year, &consumed) != 3) {
        return std::nullopt;
    }
    const std::string rest = utf8.substr(static_cast<size_t>(consumed));
    if (!rest.empty()) {
        int used = 0;
        // The first %n records the end of the minutes and the second overwrites it only if seconds
        // were read. For " 9:05" used is 5, the full length, and seconds stay 0; for " 9:05:" it
        // is still 5 but the length is 6, so the dangling colon is refused.
        const int fields =
            std::sscanf(rest.c_str(), " %2u:%2u%n:%2u%n", &hour, &minute, &used, &second, &used);
        if (fields < 2 || static_cast<size_t>(used) != rest.size()) {
            return std::nullopt;
        }
    }
    char iso[64];
    // Month, day and time are not range-checked here; the text is rebuilt in the year-first form
    // and ParseDateText decides. "3/7/2024 9:05" becomes "2024-03-07 09:05:00".
    std::snprintf(iso, sizeof iso, "%04d-%02u-%02u %02u:%02u:%02u", year, month, day, hour, minute,
                  second);
    if (!ParseDateText(iso, date)) {
        return std::nullopt;
    }
    return date;
}

// Text against a pattern in which * and % stand for any run of characters (both folded).
bool Like(std::u16string_view text, std::u16string_view pattern) {
    auto wildcard = [](char16_t c) { return c == u'*' || c == u'%'; };
    size_t t = 0;
    size_t p = 0;
    size_t star = std::u16string_view::npos;
    size_t mark = 0;
    while (t < text.size()) {
        // The wildcard test must come before the equality test, otherwise a * in the text would
        // use up a * in the pattern as a plain character.
        if (p < pattern.size() && wildcard(pattern[p])) {
            star = p++;
            mark = t;
        } else if (p < pattern.size() && pattern[p] == text[t]) {
            ++p;
            ++t;
        } else if (star != std::u16string_view::npos) {
            // On a mismatch only the latest wildcard is retried, taking in one more character.
            // With "abcbd" against "a*bd", the b at index 1 matches but c does not match d, so the
            // star grows to cover "bc" and "bd" then fits. No recursion is needed, and without an
            // earlier wildcard the mismatch is final.
            p = star + 1;
            t = ++mark;
        } else {
            return false;
        }
    }
    // The text is used up, so what is left of the pattern may only be wildcards, which match an
    // empty run.
    while (p < pattern.size() && wildcard(pattern[p])) {
        ++p;
    }
    return p == pattern.size();
}

// The ordered comparisons are all built from operator<, so numbers and strings share one template.
// LIKE yields false here because ClauseMatches deals with it before comparing text, and the parser
// refuses it for number and date literals.
template <class T> bool Compare(const T& a, RecordFilter::Op op, const T& b) {
    switch (op) {
    case RecordFilter::Op::kEqual:
        return a == b;
    case RecordFilter::Op::kNotEqual:
        return a != b;
    case RecordFilter::Op::kLess:
        return a < b;
    case RecordFilter::Op::kGreater:
        return b < a;
    case RecordFilter::Op::kLessEqual:
        return !(b < a);
    case RecordFilter::Op::kGreaterEqual:
        return !(a < b);
    case RecordFilter::Op::kLike:
        break;
    }
    return false;
}

std::u16string NumberText(const DbValue& value) {
    if (const auto* i = std::get_if<int64_t>(&value)) {
        return com::ToUtf16(std::to_string(*i));
    }
    char buffer[40];
    // Fifteen digits keep the short decimal form: 0.1 gives "0.1" and 2.0 gives "2", where
    // seventeen digits would give 0.10000000000000001 and spoil text matches. The value must hold
    // an integer or a double, as std::get throws for anything else.
    std::snprintf(buffer, sizeof buffer, "%.15g", std::get<double>(value));
    return com::ToUtf16(buffer);
}

// Holds a cursor, m_at, that never passes the end of the text; NextWordIs relies on this when it
// subtracts the two as unsigned numbers. The text, lookup and node vector are borrowed and must
// outlive the parser.
class Parser {
public:
    Parser(std::u16string_view text, const FieldLookup& lookup,
           std::vector<RecordFilter::Node>& nodes)
        : m_text(text), m_lookup(lookup), m_nodes(nodes) {}

    void ParseAll() {
        ParseOr(0);
        SkipBlanks();
        // Anything left after a complete expression is an error, so "a=1 b=2" fails at position 5
        // instead of silently dropping the second clause.
        if (m_at < m_text.size()) {
            Fail("AND, OR or the end of the criterion");
        }
    }

private:
    // AND binds tighter because each operand of OR is a whole AND chain. "a=1 OR b=2 AND c=3"
    // stores the clauses as nodes 0, 1 and 2, the AND of 1 and 2 as node 3, and the OR of 0 and 3
    // as node 4. Chains of the same operator group to the left.
    size_t ParseOr(int depth) {
        size_t left = ParseAnd(depth);
        while (NextWordIs(u"OR")) {
            const size_t right = ParseAnd(depth);
            left = Combine(RecordFilter::Node::Kind::kOr, left, right);
        }
        return left;
    }

    size_t ParseAnd(int depth) {
        size_t left = ParseFactor(depth);
        while (NextWordIs(u"AND")) {
            const size_t right = ParseFactor(depth);
            left = Combine(RecordFilter::Node::Kind::kAnd, left, right);
        }
        return left;
    }

    size_t ParseFactor(int depth) {
        SkipBlanks();
        if (m_at < m_text.size() && m_text[m_at] == u'(') {
            // The depth counts open parentheses only, so groups side by side cost nothing. The
            // 64th nested one is entered at depth 63 and accepted; the 65th is refused.
            if (depth >= kMaxDepth) {
                Fail("fewer nested parentheses");
            }
            ++m_at;
            const size_t inner = ParseOr(depth + 1);
            SkipBlanks();
            if (m_at >= m_text.size() || m_text[m_at] != u')') {
                Fail("a closing parenthesis");
            }
            ++m_at;
            return inner;
        }
        return ParseClause();
    }

    // Reads field, operator and value in that order and appends one node, returning its index. An
    // unknown field is reported with its own error code, before the operator is looked at.
    size_t ParseClause() {
        RecordFilter::Node node;
        const std::u16string name = ParseName();
        const auto field = m_lookup(name);
        if (!field) {
            throw DatabaseError(adErrItemNotFound,
                                "the filter names no field '" + com::ToUtf8(name) + "'");
        }
        node.field = *field;
        node.op = ParseOp();
        SkipBlanks();
        if (m_at >= m_text.size()) {
            Fail("a value");
        }
        const char16_t first = m_text[m_at];
        if (first == u'\'') {
            node.literal = RecordFilter::LiteralKind::kText;
            // Folding here saves doing it again for each row; Like and the text comparisons expect
            // this side to be folded already.
            node.text = Folded(ParseQuoted());
        } else if (first == u'#') {
            const size_t close = m_text.find(u'#', m_at + 1);
            if (close == std::u16string_view::npos) {
                Fail("a closing # after the date");
            }
            const auto date = ParseDate(m_text.substr(m_at + 1, close - m_at - 1));
            if (!date) {
                Fail("a date as YYYY-MM-DD or M/D/YYYY");
            }
            node.literal = RecordFilter::LiteralKind::kDate;
            node.number = *date;
            m_at = close + 1;
        } else {
            const size_t begin = m_at;
            while (m_at < m_text.size() && !IsDelimiter(m_text[m_at])) {
                ++m_at;
            }
            const auto number = ParseNumber(m_text.substr(begin, m_at - begin));
            if (!number) {
                // The cursor goes back to the start of the token so that the error position points
                // at the bad value and not behind it.
                m_at = begin;
                Fail("a number, a 'text' or a #date#");
            }
            node.literal = RecordFilter::LiteralKind::kNumber;
            node.number = *number;
        }
        // Tested once the value is known, since the operator is read first. ClauseMatches depends
        // on it: only its text branch handles LIKE.
        if (node.op == RecordFilter::Op::kLike &&
            node.literal != RecordFilter::LiteralKind::kText) {
            Fail("a 'text' pattern after LIKE");
        }
        m_nodes.push_back(std::move(node));
        return m_nodes.size() - 1;
    }

    // A bare name stops at a blank or an operator character, so a name containing either must
    // stand in brackets. Bracketed text is taken as it is, up to the first ], with no way to
    // escape one.
    std::u16string ParseName() {
        SkipBlanks();
        if (m_at < m_text.size() && m_text[m_at] == u'[') {
            const size_t close = m_text.find(u']', m_at + 1);
            if (close == std::u16string_view::npos) {
                Fail("a closing ] after the field name");
            }
            std::u16string name(m_text.substr(m_at + 1, close - m_at - 1));
            m_at = close + 1;
            return name;
        }
        const size_t begin = m_at;
        while (m_at < m_text.size() && !IsDelimiter(m_text[m_at])) {
            ++m_at;
        }
        if (m_at == begin) {
            Fail("a field name");
        }
        return std::u16string(m_text.substr(begin, m_at - begin));
    }

    RecordFilter::Op ParseOp() {
        SkipBlanks();
        // Looks ahead without passing the end; a null character stands for no character and
        // matches none of the operators.
        auto next = [&](size_t i) { return m_at + i < m_text.size() ? m_text[m_at + i] : u'\0'; };
        const char16_t c = next(0);
        if (c == u'=') {
            ++m_at;
            return RecordFilter::Op::kEqual;
        }
        if (c == u'<') {
            // Two-character operators are tried before the single one; otherwise "<>" would be
            // read as "<" and leave ">" to be taken for the value.
            if (next(1) == u'>') {
                m_at += 2;
                return RecordFilter::Op::kNotEqual;
            }
            if (next(1) == u'=') {
                m_at += 2;
                return RecordFilter::Op::kLessEqual;
            }
            ++m_at;
            return RecordFilter::Op::kLess;
        }
        if (c == u'>') {
            if (next(1) == u'=') {
                m_at += 2;
                return RecordFilter::Op::kGreaterEqual;
            }
            ++m_at;
            return RecordFilter::Op::kGreater;
        }
        if (NextWordIs(u"LIKE")) {
            return RecordFilter::Op::kLike;
        }
        Fail("a comparison (=, <>, <, >, <=, >= or LIKE)");
    }

    // Starts on the opening quote and reads a doubled quote as one, so 'it''s' gives it's and ''
    // gives an empty text. The cursor moves only on success, which makes a missing closing quote
    // point at the opening one.
    std::u16string ParseQuoted() {
        std::u16string text;
        size_t i = m_at + 1;
        while (i < m_text.size()) {
            if (m_text[i] == u'\'') {
                if (i + 1 < m_text.size() && m_text[i + 1] == u'\'') {
                    text.push_back(u'\'');
                    i += 2;
                    continue;
                }
                m_at = i + 1;
                return text;
            }
            text.push_back(m_text[i++]);
        }
        Fail("a closing quote after the text");
    }

    // Consumes the keyword when it stands next as a whole word.
    bool NextWordIs(std::u16string_view word) {
        // Leading blanks stay skipped even when the word is not found, which later steps tolerate
        // because they skip blanks themselves.
        SkipBlanks();
        if (m_text.size() - m_at < word.size() ||
            !EqualsWord(m_text.substr(m_at, word.size()), word)) {
            return false;
        }
        const size_t after = m_at + word.size();
        // Without this check a word such as "ORDER" would be taken as OR. A parenthesis or quote
        // may follow directly, as in "OR(b=2)" or "LIKE'x*'".
        if (after < m_text.size() && !IsDelimiter(m_text[after])) {
            return false;
        }
        m_at = after;
        return true;
    }

    // Children are linked by index and not by pointer, because push_back may move the nodes. Both
    // children are already stored, so their indexes are smaller than the new one.
    size_t Combine(RecordFilter::Node::Kind kind, size_t left, size_t right) {
        RecordFilter::Node node;
        node.kind = kind;
        node.left = left;
        node.right = right;
        m_nodes.push_back(std::move(node));
        return m_nodes.size() - 1;
    }

    void SkipBlanks() {
        while (m_at < m_text.size() && IsBlank(m_text[m_at])) {
            ++m_at;
        }
    }

    // Positions are reported from 1 and count UTF-16 units. Being noreturn, it can end functions
    // such as ParseOp and ParseQuoted without a return value.
    [[noreturn]] void Fail(const char* expected) const {
        throw DatabaseError(adErrInvalidArgument, "the filter criterion '" + com::ToUtf8(m_text) +
                                                      "' needs " + expected + " at position " +
                                                      std::to_string(m_at + 1));
    }

    std::u16string_view m_text;
    const FieldLookup& m_lookup;
    std::vector<RecordFilter::Node>& m_nodes;
    size_t m_at = 0;
};

bool ClauseMatches(const RecordFilter::Node& clause, const DbValue& value, const ColumnType& type) {
    using Kind = RecordFilter::LiteralKind;
    // Null and binary values satisfy no clause, not even <>: a row with a null in the field is
    // left out by "a <> 1" as well as by "a = 1".
    if (std::holds_alternative<std::monostate>(value) || std::holds_alternative<Blob>(value)) {
        return false;
    }
    const auto* text = std::get_if<std::string>(&value);
    const bool isNumber = text == nullptr;
    auto numberOf = [&]() -> std::optional<double> {
        if (const auto* i = std::get_if<int64_t>(&value)) {
            return static_cast<double>(*i);
        }
        if (const auto* d = std::get_if<double>(&value)) {
            return *d;
        }
        // Reached only for text, as both number types have returned above. Text that is no number
        // gives an empty result, which makes the clause false for every operator.
        return ParseNumber(com::ToUtf16(*text));
    };
    auto dateOf = [&]() -> std::optional<double> {
        if (text == nullptr) {
            // A number in the row is taken directly as a DATE, which is itself a double counting
            // days with the time as the fraction.
            return numberOf();
        }
        DATE date = 0;
        if (ParseDateText(*text, date)) {
            return date;
        }
        return std::nullopt;
    };
    switch (clause.literal) {
    case Kind::kNumber: {
        const auto number = numberOf();
        return number && Compare(*number, clause.op, clause.number);
    }
    case Kind::kDate: {
        const auto date = dateOf();
        return date && Compare(*date, clause.op, clause.number);
    }
    case Kind::kText:
        break;
    }
    // LIKE is settled before the column type is considered, so a VT_DATE column is matched on its
    // stored text or its plain number, not on a formatted date.
    if (clause.op == RecordFilter::Op::kLike) {
        return Like(Folded(isNumber ? NumberText(value) : com::ToUtf16(*text)), clause.text);
    }
    // Lets a quoted date work on a date column as a # literal would. If the quoted text is no
    // date, the comparison falls through to the number and text rules below.
    if (type.vt == VT_DATE) {
        if (const auto literal = ParseDate(clause.text)) {
            const auto date = dateOf();
            return date && Compare(*date, clause.op, *literal);
        }
    }
    if (isNumber) {
        // A quoted number is still compared by value against a number: 9 < '10' holds, while as
        // text "9" sorts after "10". Only when the literal is no number is the row value turned
        // into text.
        if (const auto literal = ParseNumber(clause.text)) {
            const auto number = numberOf();
            return number && Compare(*number, clause.op, *literal);
        }
        return Compare(Folded(NumberText(value)), clause.op, clause.text);
    }
    return Compare(Folded(com::ToUtf16(*text)), clause.op, clause.text);
}

// Gives the order between kinds of value when sorting: nulls, then numbers, text and binary.
// Integers and doubles share a rank so that they can be compared with each other.
int Rank(const DbValue& value) {
    if (std::holds_alternative<std::monostate>(value)) {
        return 0;
    }
    if (std::holds_alternative<int64_t>(value) || std::holds_alternative<double>(value)) {
        return 1;
    }
    return std::holds_alternative<std::string>(value) ? 2 : 3;
}

} // namespace

// Either throws or returns a filter with at least one node; blank criteria throw too, as a field
// name is required.
RecordFilter RecordFilter::Parse(std::u16string_view criteria, const FieldLookup& lookup) {
    RecordFilter filter;
    Parser(criteria, lookup, filter.m_nodes).ParseAll();
    return filter;
}

bool RecordFilter::Matches(std::span<const DbValue> row, std::span<const ColumnType> types) const {
    // The last node is the root, since each joining node is appended after its operands. A filter
    // without nodes matches no row, and the check also keeps the subtraction from wrapping.
    return !m_nodes.empty() && Evaluate(m_nodes.size() - 1, row, types);
}

// Recursion ends because child indexes are smaller than their parent's. The right side is skipped
// when the left one settles the result.
bool RecordFilter::Evaluate(size_t index, std::span<const DbValue> row,
                            std::span<const ColumnType> types) const {
    const Node& node = m_nodes[index];
    switch (node.kind) {
    case Node::Kind::kAnd:
        return Evaluate(node.left, row, types) && Evaluate(node.right, row, types);
    case Node::Kind::kOr:
        return Evaluate(node.left, row, types) || Evaluate(node.right, row, types);
    case Node::Kind::kClause:
        break;
    }
    // The field number was fixed at parse time, so a row with fewer columns makes the clause false
    // instead of being read past its end. A column without a type entry is compared with a default
    // ColumnType.
    if (node.field >= row.size()) {
        return false;
    }
    return ClauseMatches(node, row[node.field],
                         node.field < types.size() ? types[node.field] : ColumnType{});
}

// Reads a comma-separated list of names, each with an optional ASC or DESC, into keys in order of
// precedence. Blank text gives no keys, and a field named twice gives two. "Name DESC, [Order No]"
// yields a descending key and an ascending one.
std::vector<SortKey> ParseSort(std::u16string_view text, const FieldLookup& lookup) {
    std::vector<SortKey> keys;
    size_t at = 0;
    auto skip = [&] {
        while (at < text.size() && IsBlank(text[at])) {
            ++at;
        }
    };
    auto fail = [&](const char* expected) {
        throw DatabaseError(adErrInvalidArgument, "the sort order '" + com::ToUtf8(text) +
                                                      "' needs " + expected + " at position " +
                                                      std::to_string(at + 1));
    };
    skip();
    if (at == text.size()) {
        return keys;
    }
    for (;;) {
        skip();
        std::u16string name;
        if (at < text.size() && text[at] == u'[') {
            const size_t close = text.find(u']', at + 1);
            if (close == std::u16string_view::npos) {
                fail("a closing ] after the field name");
            }
            name = text.substr(at + 1, close - at - 1);
            at = close + 1;
        } else {
            const size_t begin = at;
            while (at < text.size() && !IsBlank(text[at]) && text[at] != u',') {
                ++at;
            }
            name = text.substr(begin, at - begin);
        }
        // Also catches a trailing or doubled comma, as the loop expects another name after each
        // comma.
        if (name.empty()) {
            fail("a field name");
        }
        const auto field = lookup(name);
        if (!field) {
            throw DatabaseError(adErrItemNotFound,
                                "the sort order names no field '" + com::ToUtf8(name) + "'");
        }
        SortKey key{*field, false};
        skip();
        const size_t begin = at;
        while (at < text.size() && !IsBlank(text[at]) && text[at] != u',') {
            ++at;
        }
        const auto word = text.substr(begin, at - begin);
        if (EqualsWord(word, u"DESC")) {
            key.descending = true;
        } else if (!word.empty() && !EqualsWord(word, u"ASC")) {
            // Steps back to the start of the unknown word so that the error position names it.
            at = begin;
            fail("ASC, DESC or a comma");
        }
        keys.push_back(key);
        skip();
        if (at == text.size()) {
            return keys;
        }
        if (text[at] != u',') {
            fail("a comma");
        }
        ++at;
    }
}

// Returns -1, 0 or 1 in ascending order; it knows nothing of SortKey, so applying descending is up
// to the caller. Two nulls are equal.
int CompareForSort(const DbValue& a, const DbValue& b) {
    const int ra = Rank(a);
    const int rb = Rank(b);
    if (ra != rb) {
        return ra < rb ? -1 : 1;
    }
    switch (ra) {
    case 1: {
        const auto* ia = std::get_if<int64_t>(&a);
        const auto* ib = std::get_if<int64_t>(&b);
        // Two integers are compared as integers because a double cannot tell all of them apart
        // beyond 2^53. Only a mixed pair or two doubles go through double.
        if (ia != nullptr && ib != nullptr) {
            return *ia < *ib ? -1 : (*ib < *ia ? 1 : 0);
        }
        const double da = ia != nullptr ? static_cast<double>(*ia) : std::get<double>(a);
        const double db = ib != nullptr ? static_cast<double>(*ib) : std::get<double>(b);
        return da < db ? -1 : (db < da ? 1 : 0);
    }
    case 2: {
        // Texts that differ only in case compare as equal here, in line with how the filter
        // compares them.
        const auto fa = Folded(com::ToUtf16(std::get<std::string>(a)));
        const auto fb = Folded(com::ToUtf16(std::get<std::string>(b)));
        return fa.compare(fb) < 0 ? -1 : (fb.compare(fa) < 0 ? 1 : 0);
    }
    case 3: {
        const auto& ba = std::get<Blob>(a);
        const auto& bb = std::get<Blob>(b);
        return ba < bb ? -1 : (bb < ba ? 1 : 0);
    }
    default:
        return 0;
    }
}

} // namespace ado
