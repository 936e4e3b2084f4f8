#include "routing/lister/view/RouteQuery.h"

#include "kernel/geoquery/GeoQueryLexer.h"

#include <algorithm>

namespace rtg {
namespace {

using namespace geoquery;

constexpr size_t kMaxMessage = 255;

std::string Narrow(std::u16string_view text) {
    std::string out;
    for (char16_t c : text) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6U));
            out += static_cast<char>(0x80 | (c & 0x3FU));
        } else {
            out += static_cast<char>(0xE0 | (c >> 12U));
            out += static_cast<char>(0x80 | ((c >> 6U) & 0x3FU));
            out += static_cast<char>(0x80 | (c & 0x3FU));
        }
    }
    return out;
}

[[noreturn]] void Fail(const char* message) {
    throw RouteParseError(message);
}

class Parser {
public:
    Parser(const char16_t* text, RouteRowProvider& provider)
        : m_lexer(text), m_provider(provider) {}

    RouteQuery Statement() {
        RouteQuery query;
        Next();
        if (Token() != tokSELECT) {
            Fail("Select-Statement expected");
        }
        Next();
        if (Token() == tokStar) {
            Next();
        } else {
            std::u16string column;
            if (!Column(column)) {
                Fail("select-list expected");
            }
            query.Columns.push_back(column);
            while (Token() == tokComma) {
                Next();
                if (!Column(column)) {
                    Fail("SelectList: Column expected");
                }
                query.Columns.push_back(column);
            }
        }
        if (Token() != tokWHERE) {
            Fail("WHERE expected");
        }
        Next();
        query.Condition = Condition();
        if (!query.Condition) {
            Fail("condition expected");
        }
        if (Token() == tokORDER) {
            Next();
            if (Token() != tokBY) {
                Fail("Order-by-clause: BY expected");
            }
            Next();
            std::u16string column;
            if (!Column(column)) {
                Fail("Order-by-clause: Column expected");
            }
            query.OrderBy.push_back(column);
            while (Token() == tokComma) {
                Next();
                if (!Column(column)) {
                    Fail("Order-by-caluse: Column expected");
                }
                query.OrderBy.push_back(column);
            }
        }
        if (Token() != tokEnd) {
            Fail("SELECT expected");
        }
        query.HasNot = m_hasNot;
        return query;
    }

private:
    int32_t Token() const noexcept { return m_lexer.Token(); }
    std::u16string Text() const { return m_lexer.TokenText(); }

    void Next() {
        if (m_lexer.NextToken() == tokError) {
            throw RouteParseError(Narrow(m_lexer.TokenText()));
        }
    }

    bool Column(std::u16string& column) {
        switch (Token()) {
        case tokADDRESS:
        case tokCATEGORY:
        case tokDESCRIPTION:
        case tokID:
        case tokMBR:
        case tokREFERENCEPOINT:
        case tokTYPE:
            column = kGeoKeywords[static_cast<size_t>(Token())];
            break;
        case tokIdentifier:
            column = Text();
            break;
        default:
            return false;
        }
        Next();
        return true;
    }

    std::unique_ptr<GeoPredicate> Condition() {
        std::unique_ptr<GeoPredicate> first = Term();
        if (!first) {
            return nullptr;
        }
        if (Token() != tokOR) {
            return first;
        }
        auto node = std::make_unique<OrPredicate>();
        node->AddChild(std::move(first));
        while (Token() == tokOR) {
            Next();
            std::unique_ptr<GeoPredicate> term = Term();
            if (!term) {
                Fail("Condition: term expected");
            }
            node->AddChild(std::move(term));
        }
        return node;
    }

    std::unique_ptr<GeoPredicate> Term() {
        std::unique_ptr<GeoPredicate> first = NegFactor();
        if (!first) {
            return nullptr;
        }
        if (Token() != tokAND) {
            return first;
        }
        auto node = std::make_unique<AndPredicate>();
        node->AddChild(std::move(first));
        while (Token() == tokAND) {
            Next();
            std::unique_ptr<GeoPredicate> factor = NegFactor();
            if (!factor) {
                Fail("Term: negfactor expected");
            }
            node->AddChild(std::move(factor));
        }
        return node;
    }

    std::unique_ptr<GeoPredicate> NegFactor() {
        if (Token() == tokNOT) {
            // The routing recordset has no NOT node: the statement parses, but cannot be opened.
            m_hasNot = true;
            Next();
        }
        return Factor();
    }

    std::unique_ptr<GeoPredicate> Factor() {
        if (Token() == tokIdentifier && Text() == u"DETAIL") {
            return RoutePredicate();
        }
        if (Token() != tokLeftParen) {
            return nullptr;
        }
        Next();
        std::unique_ptr<GeoPredicate> inner = Condition();
        if (!inner) {
            Fail("Factor: Condition expected after left paranthesis");
        }
        if (Token() != tokRightParen) {
            Fail("Factor: Right parenthesis expected");
        }
        Next();
        return inner;
    }

    void Expect(int32_t token, const char* message) {
        if (Token() != token) {
            Fail(message);
        }
        Next();
    }
    void ExpectWord(const char16_t* word, const char* message) {
        if (Token() != tokIdentifier || Text() != word) {
            Fail(message);
        }
        Next();
    }
    int32_t Number() {
        if (Token() != tokNumber) {
            Fail("Numeric expected");
        }
        const int32_t value = m_lexer.NumberSigned();
        Next();
        return value;
    }

    std::unique_ptr<GeoPredicate> RoutePredicate() {
        Next(); // DETAIL
        RouteRowRequest request;
        Expect(tokIS, "IS expected");
        request.Level = Number() - 1;
        Expect(tokAND, "AND expected");
        ExpectWord(u"ROUTE", "Route expected");
        Expect(tokIS, "IS expected");
        if (Token() != tokString) {
            Fail("RouteString expected");
        }
        request.Route = Text();
        Next();
        Expect(tokAND, "AND expected");
        ExpectWord(u"ALTROUTE", "ALTROUTE expected");
        Expect(tokIS, "IS expected");
        request.Alternative = Number();
        if (Token() == tokAND) {
            // An AND after the alternative must go on with INSERTCORRIDOROBJECTS: a predicate
            // cannot be joined to a following factor by AND.
            Next();
            ExpectWord(u"INSERTCORRIDOROBJECTS", "INSERTCORRIDOROBJECTS expected");
            Expect(tokIS, "IS expected");
            request.InsertCorridorObjects = Number() == 1;
        }
        std::vector<RouteRow> rows;
        if (!m_provider.Rows(request, rows)) {
            return nullptr;
        }
        return std::make_unique<RouteRowSource>(std::move(request), std::move(rows));
    }

    GeoQueryLexer m_lexer;
    RouteRowProvider& m_provider;
    bool m_hasNot = false;
};

} // namespace

RouteParseError::RouteParseError(const std::string& message)
    : std::runtime_error(message.substr(0, kMaxMessage)) {}

std::u16string RouteParseError::Message() const {
    std::u16string out;
    for (const char* p = what(); *p != '\0'; ++p) {
        out += static_cast<char16_t>(static_cast<unsigned char>(*p));
    }
    return out;
}

RouteRowSource::RouteRowSource(RouteRowRequest request, std::vector<RouteRow> rows)
    : GeoPredicate(geoquery::epkAttribute), m_request(std::move(request)), m_rows(std::move(rows)) {
    Reset();
}

void RouteRowSource::Reset() {
    m_position = m_rows.empty() ? -1 : 0;
}

bool RouteRowSource::FetchNext(geoquery::GeoRecord& record) {
    if (m_position < 0 || m_position >= static_cast<int64_t>(m_rows.size())) {
        return false;
    }
    auto* routeRecord = dynamic_cast<RouteRecord*>(&record);
    if (routeRecord == nullptr) {
        return false;
    }
    const RouteRow& row = m_rows[static_cast<size_t>(m_position)];
    routeRecord->Current = &row;
    if (row.Columns.empty()) {
        VariantCopy(routeRecord->Row.Values.Out(), &row.Values.Get());
    }
    ++m_position;
    return true;
}

RouteQuery ParseRouteQuery(const char16_t* text, RouteRowProvider& provider) {
    Parser parser(text, provider);
    return parser.Statement();
}

} // namespace rtg
