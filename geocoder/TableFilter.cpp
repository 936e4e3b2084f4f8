#include "geocoder/TableFilter.h"

#include "geocoder/GeoText.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <stdexcept>

namespace geocoder {
namespace {

enum class TokenKind { Word, Column, Text, Number, Symbol, End };

struct Token {
    TokenKind kind = TokenKind::End;
    std::u16string text; // upper-cased for words; the name or value otherwise
    size_t position = 0; // where the token starts in the filter
};

// Thrown at the first token outside the grammar; position is where the error text starts.
struct Unsupported {
    size_t position;
};

constexpr std::array<std::u16string_view, 8> kKeywords = {u"AND", u"OR",   u"NOT", u"LIKE",
                                                          u"IS",  u"NULL", u"IN",  u"BETWEEN"};

bool IsNameChar(char16_t c) {
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') ||
           c == u'_' || c == u'$' || c == u'#' || c > 0x7F;
}

bool IsDigitChar(char16_t c) {
    return c >= u'0' && c <= u'9';
}

std::vector<Token> Tokenize(const std::u16string& filter) {
    std::vector<Token> tokens;
    size_t i = 0;
    while (i < filter.size()) {
        const char16_t c = filter[i];
        if (c == u' ' || c == u'\t' || c == u'\r' || c == u'\n') {
            ++i;
            continue;
        }
        Token token;
        token.position = i;
        if (c == u'\'' || c == u'[' || c == u'"') {
            const char16_t close = c == u'[' ? u']' : c;
            std::u16string value;
            size_t j = i + 1;
            for (;;) {
                if (j >= filter.size()) {
                    throw Unsupported{i};
                }
                if (filter[j] == close) {
                    if (j + 1 < filter.size() && filter[j + 1] == close) {
                        value += close;
                        j += 2;
                        continue;
                    }
                    break;
                }
                value += filter[j++];
            }
            token.kind = c == u'\'' ? TokenKind::Text : TokenKind::Column;
            token.text = value;
            i = j + 1;
        } else if (IsDigitChar(c) ||
                   ((c == u'-' || c == u'+' || c == u'.') && i + 1 < filter.size() &&
                    (IsDigitChar(filter[i + 1]) || filter[i + 1] == u'.'))) {
            size_t j = i + 1;
            bool point = c == u'.';
            while (j < filter.size() && (IsDigitChar(filter[j]) || (filter[j] == u'.' && !point))) {
                point = point || filter[j] == u'.';
                ++j;
            }
            if (j < filter.size() && IsNameChar(filter[j])) {
                throw Unsupported{i};
            }
            token.kind = TokenKind::Number;
            token.text = filter.substr(i, j - i);
            i = j;
        } else if (IsNameChar(c)) {
            size_t j = i;
            while (j < filter.size() && IsNameChar(filter[j])) {
                ++j;
            }
            token.kind = TokenKind::Word;
            token.text = Upper(filter.substr(i, j - i));
            i = j;
        } else {
            static constexpr std::array<std::u16string_view, 10> kSymbols = {
                u"<>", u"!=", u"<=", u">=", u"=", u"<", u">", u"(", u")", u","};
            const auto symbol = std::find_if(kSymbols.begin(), kSymbols.end(), [&](auto s) {
                return std::u16string_view(filter).substr(i, s.size()) == s;
            });
            if (symbol == kSymbols.end()) {
                throw Unsupported{i};
            }
            token.kind = TokenKind::Symbol;
            token.text = std::u16string(*symbol);
            i += symbol->size();
        }
        tokens.push_back(std::move(token));
    }
    tokens.push_back({TokenKind::End, {}, filter.size()});
    return tokens;
}

class Parser {
public:
    Parser(std::vector<Token> tokens, const std::vector<std::u16string>& columns,
           const std::function<std::u16string(const std::u16string&)>& quote)
        : m_tokens(std::move(tokens)), m_columns(columns), m_quote(quote) {}

    FilterCondition Read() {
        Condition();
        if (Peek().kind != TokenKind::End) {
            throw Unsupported{Peek().position};
        }
        return std::move(m_out);
    }

private:
    const Token& Peek() const { return m_tokens[m_next]; }
    bool IsWord(std::u16string_view word) const {
        return Peek().kind == TokenKind::Word && Peek().text == word;
    }
    bool IsSymbol(std::u16string_view symbol) const {
        return Peek().kind == TokenKind::Symbol && Peek().text == symbol;
    }
    void Emit(std::u16string_view text) {
        if (!m_out.sql.empty() && m_out.sql.back() != u'(' && text != u")" && text != u",") {
            m_out.sql += u' ';
        }
        m_out.sql += text;
    }
    void Expect(std::u16string_view symbol) {
        if (!IsSymbol(symbol)) {
            throw Unsupported{Peek().position};
        }
        Emit(symbol);
        ++m_next;
    }

    void Condition() {
        Term();
        while (IsWord(u"OR")) {
            Emit(u"OR");
            ++m_next;
            Term();
        }
    }
    void Term() {
        Factor();
        while (IsWord(u"AND")) {
            Emit(u"AND");
            ++m_next;
            Factor();
        }
    }
    void Factor() {
        // A nesting this deep is no host's filter; it would only exhaust the stack.
        if (++m_depth > kMaxDepth) {
            throw Unsupported{Peek().position};
        }
        FactorBody();
        --m_depth;
    }
    void FactorBody() {
        if (IsWord(u"NOT")) {
            Emit(u"NOT");
            ++m_next;
            Factor();
        } else if (IsSymbol(u"(")) {
            Expect(u"(");
            Condition();
            Expect(u")");
        } else {
            Comparison();
        }
    }
    void Comparison() {
        Operand();
        if (Peek().kind == TokenKind::Symbol &&
            (Peek().text == u"=" || Peek().text == u"<>" || Peek().text == u"!=" ||
             Peek().text == u"<" || Peek().text == u"<=" || Peek().text == u">" ||
             Peek().text == u">=")) {
            Emit(Peek().text);
            ++m_next;
            Operand();
        } else if (IsWord(u"LIKE")) {
            Emit(u"LIKE");
            ++m_next;
            Operand();
        } else if (IsWord(u"IS")) {
            Emit(u"IS");
            ++m_next;
            if (IsWord(u"NOT")) {
                Emit(u"NOT");
                ++m_next;
            }
            if (!IsWord(u"NULL")) {
                throw Unsupported{Peek().position};
            }
            Emit(u"NULL");
            ++m_next;
        } else if (IsWord(u"IN")) {
            Emit(u"IN");
            ++m_next;
            Expect(u"(");
            Literal();
            while (IsSymbol(u",")) {
                Expect(u",");
                Literal();
            }
            Expect(u")");
        } else if (IsWord(u"BETWEEN")) {
            Emit(u"BETWEEN");
            ++m_next;
            Operand();
            if (!IsWord(u"AND")) {
                throw Unsupported{Peek().position};
            }
            Emit(u"AND");
            ++m_next;
            Operand();
        } else {
            throw Unsupported{Peek().position};
        }
    }
    void Operand() {
        if (Peek().kind == TokenKind::Text || Peek().kind == TokenKind::Number) {
            Literal();
            return;
        }
        const Token& token = Peek();
        const bool bare =
            token.kind == TokenKind::Word &&
            std::find(kKeywords.begin(), kKeywords.end(), token.text) == kKeywords.end();
        if (!bare && token.kind != TokenKind::Column) {
            throw Unsupported{token.position};
        }
        // A name followed by "(" is a function call.
        if (m_tokens[m_next + 1].kind == TokenKind::Symbol && m_tokens[m_next + 1].text == u"(") {
            throw Unsupported{token.position};
        }
        const std::u16string name = Upper(token.text);
        if (std::find(m_columns.begin(), m_columns.end(), name) == m_columns.end()) {
            throw Unsupported{token.position};
        }
        Emit(m_quote(name));
        ++m_next;
    }
    void Literal() {
        const Token& token = Peek();
        if (token.kind != TokenKind::Text && token.kind != TokenKind::Number) {
            throw Unsupported{token.position};
        }
        m_out.values.push_back({token.kind == TokenKind::Text, token.text});
        Emit(u"?");
        ++m_next;
    }

    static constexpr int32_t kMaxDepth = 64;

    std::vector<Token> m_tokens;
    size_t m_next = 0;
    int32_t m_depth = 0;
    const std::vector<std::u16string>& m_columns;
    const std::function<std::u16string(const std::u16string&)>& m_quote;
    FilterCondition m_out;
};

} // namespace

std::optional<FilterCondition>
ReadFilterCondition(const std::u16string& filter, const std::vector<std::u16string>& columns,
                    const std::function<std::u16string(const std::u16string&)>& quote,
                    std::u16string& error) {
    try {
        std::vector<Token> tokens = Tokenize(filter);
        if (tokens.size() == 1) {
            return FilterCondition{};
        }
        return Parser(std::move(tokens), columns, quote).Read();
    } catch (const Unsupported& unsupported) {
        error = u"Filter: unsupported condition near " + filter.substr(unsupported.position);
        return std::nullopt;
    }
}

} // namespace geocoder
