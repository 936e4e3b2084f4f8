/*
 * Parses a geo query by recursive descent with one token of lookahead, building the predicate tree
 * in m_root and the column lists beside it. Control runs from ParseQuery through the statement to
 * conditions (OR), terms (AND), negated factors and factors, which are single predicates or a
 * parenthesised condition. A predicate parser answers false without consuming a token when the
 * construct is not its own, and throws ParseException once it has begun and goes wrong. Leaves
 * come from the Create functions; a null leaf is valid syntax without a search and is recorded in
 * m_emptyPredicate.
 */
#include "kernel/geoquery/GeoQueryParser.h"

#include "platform/base/Utf.h"

#include <cstdlib>
#include <limits>

namespace geoquery {

namespace {

// ParseRangePredicate reads points[0] and points[1] without a further check, so this must not drop
// below 2; likewise the nearest search needs its one point.
constexpr size_t kRangeMinPoints = 2;
constexpr size_t kNearestMinPoints = 1;
constexpr int32_t kDefaultCategoryMin = 0;
constexpr int32_t kDefaultCategoryMax = 255;

std::string Clip(const std::string& message) {
    return message.substr(0, GeoQueryParser::kMaxMessage);
}

} // namespace

GeoQueryParser::ParseException::ParseException(const std::string& message)
    : std::runtime_error(Clip(message)) {}

// Turns the raw answer of Reduce back into ownership. If the node answers itself it is passed on;
// otherwise the answer is wrapped and the old node is deleted on return. The answer must therefore
// already be released from the node, or it would be deleted with it. A null answer gives a null
// pointer.
std::unique_ptr<GeoPredicate> ReduceNode(std::unique_ptr<GeoPredicate> node) {
    GeoPredicate* reduced = node->Reduce();
    if (reduced == node.get()) {
        return node;
    }
    return std::unique_ptr<GeoPredicate>(reduced);
}

// Does not return. Callers rely on this and go on after the call as if the check had passed.
void GeoQueryParser::Fail(const char* message) {
    throw ParseException(message);
}

// The one place where the parser pulls tokens. A lexical error becomes an exception here, so the
// parse functions never have to test for tokError.
int32_t GeoQueryParser::Advance() {
    const int32_t token = m_lexer->NextToken();
    if (token == tokError) {
        throw ParseException(platform::base::Utf16ToUtf8(m_lexer->TokenText()));
    }
    return token;
}

int32_t GeoQueryParser::CurrentToken() const noexcept {
    return m_lexer->Token();
}

// Checks the current token, then scans the one after it. A lexical error in that following token
// therefore surfaces here, although the expected token was present.
void GeoQueryParser::Expect(int32_t token, const char* message) {
    if (CurrentToken() != token) {
        Fail(message);
    }
    Advance();
}

// ParseQuery does not call this. The column lists are appended to and m_emptyPredicate is
// otherwise only ever set, so a parser used for a second query, or after an exception, needs this
// call first.
void GeoQueryParser::ClearQuery() noexcept {
    m_star = false;
    m_selectList.clear();
    m_orderBy.clear();
    m_root.reset();
    m_emptyPredicate = false;
}

// Answers true or throws, never false. The lexer works on its own copy, so the command text need
// not outlive the construction of the lexer.
bool GeoQueryParser::ParseQuery(const char16_t* commandText) {
    m_lexer = std::make_unique<GeoQueryLexer>(commandText);
    if (!ParseStatement()) {
        Fail("Select-Statement expected");
    }
    return true;
}

bool GeoQueryParser::ParseStatement() {
    if (Advance() != tokSELECT) {
        return false;
    }
    Advance();
    if (!ParseSelectList()) {
        Fail("select-list expected");
    }
    Expect(tokWHERE, "WHERE expected");
    // Success does not imply a root. It is null when the condition is a single leaf without a
    // predicate, or when Reduce finds that nothing can match; m_emptyPredicate tells whether a
    // null leaf was met on the way.
    if (!ParseCondition(m_root)) {
        Fail("condition expected");
    }
    ParseOrderBy();
    // Refuses leftover tokens, for instance a closing parenthesis that was never opened.
    if (CurrentToken() != tokEnd) {
        Fail("SELECT expected");
    }
    return true;
}

bool GeoQueryParser::ParseSelectList() {
    m_star = false;
    // The star stands alone: after "*, ID" the comma is still the current token and the
    // statement's check for WHERE fails.
    if (CurrentToken() == tokStar) {
        m_star = true;
        m_selectList.push_back({"*", tokStar});
        Advance();
        return true;
    }
    SelectColumn column;
    if (!ParseColumn(column.name, column.token)) {
        return false;
    }
    m_selectList.push_back(column);
    while (CurrentToken() == tokComma) {
        Advance();
        if (!ParseColumn(column.name, column.token)) {
            Fail("SelectList: Column expected");
        }
        m_selectList.push_back(column);
    }
    return true;
}

// A column is one of seven keywords or any identifier. On false, name and token are left untouched
// and nothing is consumed. The name has to be taken before Advance, which overwrites the lexer's
// token text.
bool GeoQueryParser::ParseColumn(std::string& name, int32_t& token) {
    const int32_t current = CurrentToken();
    switch (current) {
    case tokADDRESS:
    case tokCATEGORY:
    case tokDESCRIPTION:
    case tokID:
    case tokMBR:
    case tokREFERENCEPOINT:
    case tokTYPE:
        name = platform::base::Utf16ToUtf8(kGeoKeywords[static_cast<size_t>(current)]);
        break;
    case tokIdentifier:
        name = platform::base::Utf16ToUtf8(m_lexer->TokenText());
        break;
    default:
        return false;
    }
    token = current;
    Advance();
    return true;
}

// False means there is no ORDER clause, which ParseStatement accepts. Just the column names are
// kept; their tokens are dropped.
bool GeoQueryParser::ParseOrderBy() {
    if (CurrentToken() != tokORDER) {
        return false;
    }
    Advance();
    Expect(tokBY, "Order-by-clause: BY expected");
    std::string name;
    int32_t token = 0;
    if (!ParseColumn(name, token)) {
        Fail("Order-by-clause: Column expected");
    }
    m_orderBy.push_back(name);
    while (CurrentToken() == tokComma) {
        Advance();
        if (!ParseColumn(name, token)) {
            Fail("Order-by-caluse: Column expected");
        }
        m_orderBy.push_back(name);
    }
    return true;
}

// Shared by the OR and AND levels. A lone operand is handed up without a node around it. Operands
// joined by the same operator become children of one node, so "A AND B AND C" gives one AND with
// three children, not a nested pair.
template <typename ParseChild>
bool GeoQueryParser::ParseLogic(std::unique_ptr<GeoPredicate>& out, int32_t op,
                                ParseChild parseChild, const char* message) {
    out.reset();
    std::unique_ptr<GeoPredicate> first;
    if (!parseChild(first)) {
        return false;
    }
    if (CurrentToken() != op) {
        out = std::move(first);
        return true;
    }
    std::unique_ptr<GeoPredicate> node = op == tokOR ? CreateOrPredicate() : CreateAndPredicate();
    // Null operands are added as well; what they mean for the whole is left to Reduce.
    node->AddChild(std::move(first));
    while (CurrentToken() == op) {
        Advance();
        std::unique_ptr<GeoPredicate> next;
        if (!parseChild(next)) {
            Fail(message);
        }
        node->AddChild(std::move(next));
    }
    // Reduction waits until the last operand is in, since it weighs the children against each
    // other. Inner nodes were already reduced when their own level ended.
    out = ReduceNode(std::move(node));
    return true;
}

// OR binds weakest because its operands are whole terms: "A OR B AND C" becomes OR(A, AND(B, C)).
bool GeoQueryParser::ParseCondition(std::unique_ptr<GeoPredicate>& out) {
    return ParseLogic(
        out, tokOR, [this](std::unique_ptr<GeoPredicate>& p) { return ParseTerm(p); },
        "Condition: term expected");
}

bool GeoQueryParser::ParseTerm(std::unique_ptr<GeoPredicate>& out) {
    return ParseLogic(
        out, tokAND, [this](std::unique_ptr<GeoPredicate>& p) { return ParseNegFactor(p); },
        "Term: negfactor expected");
}

// NOT applies to a single factor: "NOT A AND B" is AND(NOT A, B). A doubled "NOT NOT A" is refused
// because ParseFactor does not accept NOT, while "NOT (NOT A)" parses. If the factor is missing,
// false comes back with NOT already consumed; the callers above turn that into an error.
bool GeoQueryParser::ParseNegFactor(std::unique_ptr<GeoPredicate>& out) {
    if (CurrentToken() != tokNOT) {
        return ParseFactor(out);
    }
    Advance();
    std::unique_ptr<GeoPredicate> factor;
    if (!ParseFactor(factor)) {
        return false;
    }
    // Created after the factor has been read, so a syntax error in the factor is reported even
    // where NOT has no predicate.
    std::unique_ptr<GeoPredicate> node = CreateNotPredicate();
    if (!node) {
        // Without the layer's AllRecord predicate a NOT cannot be searched: the factor has no
        // predicate, like the other forms the layer does not support.
        out.reset();
        m_emptyPredicate = true;
        return true;
    }
    node->AddChild(std::move(factor));
    out = ReduceNode(std::move(node));
    return true;
}

bool GeoQueryParser::ParseFactor(std::unique_ptr<GeoPredicate>& out) {
    out.reset();
    if (ParsePredicate(out)) {
        // The text was recognised but yields no search. The flag is set for such leaves; a
        // parenthesised condition that Reduce brings down to null does not set it here.
        if (!out) {
            m_emptyPredicate = true;
        }
        return true;
    }
    if (CurrentToken() != tokLeftParen) {
        return false;
    }
    Advance();
    if (!ParseCondition(out)) {
        Fail("Factor: Condition expected after left paranthesis");
    }
    Expect(tokRightParen, "Factor: Right parenthesis expected");
    return true;
}

// Reads "(x, y, x, y, ...)" and appends to points. The comma separates both coordinates and
// points, so "(10, 20, 30, 5)" gives (10, 20) and (30, 5), and an odd number of values fails at
// the missing comma.
bool GeoQueryParser::ParsePointList(size_t minimum, PointList& points) {
    if (CurrentToken() != tokLeftParen) {
        return false;
    }
    size_t count = 0;
    do {
        // Steps over the opening parenthesis in the first round and over the comma between two
        // points in later ones.
        Advance();
        int32_t x = 0;
        int32_t y = 0;
        if (!ParseSignedNumber(false, x)) {
            Fail("List of Points: NUMERIC expected");
        }
        Expect(tokComma, "List of Points: Komma expected");
        if (!ParseSignedNumber(false, y)) {
            Fail("List of Points: NUMERIC expected");
        }
        points.push_back(POINT{x, y});
        ++count;
    } while (CurrentToken() == tokComma);
    if (count < minimum) {
        Fail("List of Points: too less Coordinates");
    }
    Expect(tokRightParen, "List of Points: \")\" expected");
    return true;
}

// The minus is a token of its own, so "- 5" is valid. On false a minus may already be consumed and
// value is unchanged; the callers all fail then.
bool GeoQueryParser::ParseSignedNumber(bool /*flag*/, int32_t& value) {
    bool negative = false;
    if (CurrentToken() == tokMinus) {
        Advance();
        negative = true;
    }
    if (CurrentToken() != tokNumber) {
        return false;
    }
    // Values outside int32_t are clamped: 3000000000 becomes 2147483647, and -3000000000 becomes
    // -2147483648. The literal -2147483648 also takes the clamping branch and comes out exact.
    // Negating a value up to kMax cannot overflow.
    const uint32_t u = m_lexer->NumberUnsigned();
    constexpr uint32_t kMax = std::numeric_limits<int32_t>::max();
    if (!negative) {
        value = u > kMax ? std::numeric_limits<int32_t>::max() : static_cast<int32_t>(u);
    } else {
        value = u > kMax ? std::numeric_limits<int32_t>::min() : -static_cast<int32_t>(u);
    }
    Advance();
    return true;
}

// The first parser that accepts wins. The attribute form must come before the text form, because
// CATEGORY and TYPE are also columns: CATEGORY IS "X" fails for want of IN instead of becoming a
// text search.
bool GeoQueryParser::ParsePredicate(std::unique_ptr<GeoPredicate>& out) {
    out.reset();
    return ParseExtensionPredicate(out) || ParseAttributePredicate(out) ||
           ParseMapLevelPredicate(out) || ParseRangePredicate(out) || ParseNearestPredicate(out) ||
           ParseCorridorPredicate(out) || ParseCutPredicate(out) || ParseTextPredicate(out);
}

// Recognises nothing and consumes nothing. As it is tried first, a form accepted here would take
// precedence over the ones below.
bool GeoQueryParser::ParseExtensionPredicate(std::unique_ptr<GeoPredicate>& out) {
    out.reset();
    return false;
}

// Gives the extent as a rectangle in the order the range search uses: left/top first, right/bottom
// second.
void GeoQueryParser::CornerPoints(PointList& points) {
    GeoRect extent;
    GetExtent(extent);
    points = {POINT{extent.left, extent.top}, POINT{extent.right, extent.bottom}};
}

// Handles "CATEGORY IN (lower, upper)" and "TYPE IN (lower, upper)". Categories become a range
// search over the whole extent; types become a predicate built on the layer's AllRecord predicate.
bool GeoQueryParser::ParseAttributePredicate(std::unique_ptr<GeoPredicate>& out) {
    out.reset();
    const int32_t which = CurrentToken();
    if (which != tokCATEGORY && which != tokTYPE) {
        return false;
    }
    Advance();
    Expect(tokIN, "AttributePredicate: IN expected");
    Expect(tokLeftParen, "AttributePredicate: LPAREN expected");
    int32_t lower = 0;
    int32_t upper = 0;
    if (!ParseSignedNumber(false, lower)) {
        Fail("AttributePredicate: NUMERIC expected");
    }
    Expect(tokComma, "AttributePredicate: Comma expected");
    if (!ParseSignedNumber(false, upper)) {
        Fail("AttributePredicate: NUMERIC expected");
    }
    Expect(tokRightParen, "AttributePredicate: RPAREN expected");
    // An interval such as (5, 3) is no syntax error: true is answered with a null predicate, which
    // ParseFactor records. Equal bounds go through as a one-value interval.
    if (upper < lower) {
        return true;
    }
    if (which == tokCATEGORY) {
        PointList corners;
        CornerPoints(corners);
        out = CreateRangePredicate(corners, tokRECTANGLE, lower, upper, true, 0);
    } else {
        // Handed over by reference, so if the factory leaves it alone it is deleted at the end of
        // this block.
        std::unique_ptr<GeoPredicate> all = CreateAllRecordPredicate();
        // The factory takes the AllRecord predicate when it makes the type predicate.
        out = CreateTypePredicate(lower, upper, all);
    }
    return true;
}

// "MAPLEVEL IS n" becomes a rectangle search over the whole extent and the whole category range,
// with n passed as the level. Level 0 is accepted, negative ones are refused.
bool GeoQueryParser::ParseMapLevelPredicate(std::unique_ptr<GeoPredicate>& out) {
    out.reset();
    if (CurrentToken() != tokMAPLEVEL) {
        return false;
    }
    Advance();
    Expect(tokIS, "MapLevelPredicate: IS expected");
    int32_t level = 0;
    if (!ParseSignedNumber(false, level)) {
        Fail("MapLevelPredicate: NUMERIC expected");
    }
    if (level < 0) {
        Fail("MapLevelPredicate: maplevel < 0");
    }
    PointList corners;
    CornerPoints(corners);
    int32_t categoryMin = 0;
    int32_t categoryMax = 0;
    GetCategoryRange(categoryMin, categoryMax);
    out = CreateRangePredicate(corners, tokRECTANGLE, categoryMin, categoryMax, true, level);
    return true;
}

bool GeoQueryParser::ParseRangePredicate(std::unique_ptr<GeoPredicate>& out) {
    out.reset();
    const int32_t shape = CurrentToken();
    if (shape != tokELLIPSE && shape != tokPOLYGON && shape != tokRECTANGLE) {
        return false;
    }
    Advance();
    Expect(tokIS, "RangePredicate: IS expected");
    PointList points;
    if (!ParsePointList(kRangeMinPoints, points)) {
        Fail("RangePredicate: List of points expected");
    }
    // The first point must be left/top and the second right/bottom, with y growing upwards: (0,
    // 100, 50, 0) passes, (0, 0, 50, 100) fails because 0 < 100. Equal coordinates pass. Polygons
    // skip the test, as their points have no such order.
    if (shape != tokPOLYGON && (points[0].x > points[1].x || points[0].y < points[1].y)) {
        Fail("RangePredicate: Points not correct for ELLIPSE or RECTANGLE");
    }
    int32_t categoryMin = 0;
    int32_t categoryMax = 0;
    GetCategoryRange(categoryMin, categoryMax);
    out = CreateRangePredicate(points, shape, categoryMin, categoryMax, false, 0);
    return true;
}

// The clauses have a fixed order: POINT IS (x, y), optionally RADIUS IS r, then NUMELEMENTS IN
// (min, max), and optionally SEARCHLIMIT IS (left, top, right, bottom).
bool GeoQueryParser::ParseNearestPredicate(std::unique_ptr<GeoPredicate>& out) {
    out.reset();
    if (CurrentToken() != tokPOINT) {
        return false;
    }
    Advance();
    Expect(tokIS, "NearestPredicate: IS expected after POINT");
    PointList points;
    if (!ParsePointList(kNearestMinPoints, points)) {
        // The reference point is required; the message follows the range predicate's.
        Fail("RangePredicate: List of points expected");
    }
    if (CurrentToken() == tokRADIUS) {
        Advance();
        Expect(tokIS, "NearestPredicate: IS expected after RADIUS");
        int32_t radius = 0; // read for the language's sake; the nearest search has no radius
        if (!ParseSignedNumber(false, radius)) {
            Fail("NearestPredicate: NUMERIC expected after RADIUS");
        }
    }
    Expect(tokNUMELEMENTS, "NearestPredicate: NUMELEMENTS expected");
    Expect(tokIN, "NearestPredicate: IN expected after NUMELEMENTS");
    Expect(tokLeftParen, "NearestPredicate: ( expected after NUMELEMENTS");
    int32_t minimum = 0;
    int32_t maximum = 0;
    if (!ParseSignedNumber(false, minimum)) {
        Fail("NearestPredicate: NUMERIC expected after NUMELEMENTS");
    }
    Expect(tokComma, "NearestPredicate: Comma expected after NUMELEMENTS");
    if (!ParseSignedNumber(false, maximum)) {
        Fail("NearestPredicate: NUMERIC expected after NUMELEMENTS");
    }
    Expect(tokRightParen, "NearestPredicate: ) expected after NUMELEMENTS");
    // Magnitudes are compared, so (2, -10) passes and (-5, 3) fails; the signs reach the factory
    // unchanged. The 64-bit llabs is needed because the magnitude of -2147483648 does not fit in
    // int32_t.
    if (std::llabs(maximum) < std::llabs(minimum)) {
        Fail("NearestPredicate: min-Value > max-Value");
    }
    // Without SEARCHLIMIT the limit spans the full int32_t range. Top holds the largest value and
    // bottom the smallest, matching the upward y axis.
    GeoRect limit{std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max(),
                  std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::min()};
    if (CurrentToken() == tokSEARCHLIMIT) {
        Advance();
        Expect(tokIS, "NearestPredicate: IS expected after SEARCHLIMIT");
        Expect(tokLeftParen, "NearestPredicate: ( expected after SEARCHLIMIT");
        // The order of these pointers is the order of the four numbers in the query; the loop
        // writes through them straight into limit.
        int32_t* const sides[] = {&limit.left, &limit.top, &limit.right, &limit.bottom};
        for (size_t i = 0; i < 4; ++i) {
            if (i > 0) {
                Expect(tokComma, "NearestPredicate: Comma expected after SEARCHLIMIT");
            }
            if (!ParseSignedNumber(false, *sides[i])) {
                Fail("NearestPredicate: NUMERIC expected after SEARCHLIMIT");
            }
        }
        Expect(tokRightParen, "NearestPredicate: ) expected after SEARCHLIMIT");
    }
    // The point list may hold more than one point; the first is the reference point and the others
    // are ignored.
    out = CreateNearestPredicate(points[0], minimum, maximum, 0, limit);
    return true;
}

bool GeoQueryParser::ParseCorridorPredicate(std::unique_ptr<GeoPredicate>& out) {
    out.reset();
    if (CurrentToken() != tokCORRIDOR) {
        return false;
    }
    Advance();
    Expect(tokIS, "CorridorPredicate: IS expected after CORRIDOR");
    PointList points;
    if (!ParsePointList(kRangeMinPoints, points)) {
        Fail("CorridorPredicate: List of points expected");
    }
    // RADIUS is optional here, and a corridor without it is created with radius 0.
    int32_t radius = 0;
    if (CurrentToken() == tokRADIUS) {
        Advance();
        Expect(tokIS, "CorridorPredicate: IS expected after RADIUS");
        if (!ParseSignedNumber(false, radius)) {
            Fail("CorridorPredicate: Numeric value for radius needed");
        }
    }
    out = CreateCorridorPredicate(points, radius);
    return true;
}

// Takes two or more points like the range search, but without a test of their order, and adds the
// whole category range.
bool GeoQueryParser::ParseCutPredicate(std::unique_ptr<GeoPredicate>& out) {
    out.reset();
    if (CurrentToken() != tokCUT) {
        return false;
    }
    Advance();
    Expect(tokIS, "CutPredicate: IS expected");
    PointList points;
    if (!ParsePointList(kRangeMinPoints, points)) {
        Fail("CutPredicate: List of Points expected");
    }
    int32_t categoryMin = 0;
    int32_t categoryMax = 0;
    GetCategoryRange(categoryMin, categoryMax);
    out = CreateCutPredicate(points, categoryMin, categoryMax);
    return true;
}

// Handles a column, then IS, ISLIKE or NEAR, a string, and options separated by commas. It is the
// last alternative of ParsePredicate, so once a column has been read, anything unexpected is an
// error.
bool GeoQueryParser::ParseTextPredicate(std::unique_ptr<GeoPredicate>& out) {
    out.reset();
    std::string column;
    int32_t columnToken = 0;
    if (!ParseColumn(column, columnToken)) {
        return false;
    }
    uint16_t options = textoption::Default;
    // The operator decides two bits: IS clears Near and Like, ISLIKE sets Like alone, NEAR sets
    // both. The other bits keep their defaults until the options below change them.
    switch (CurrentToken()) {
    case tokIS:
        options &= static_cast<uint16_t>(~(textoption::Near | textoption::Like));
        break;
    case tokISLIKE:
        options &= static_cast<uint16_t>(~textoption::Near);
        options |= textoption::Like;
        break;
    case tokNEAR:
        options |= textoption::Near | textoption::Like;
        break;
    default:
        Fail("NEAR or IS expected");
    }
    Advance();
    if (CurrentToken() != tokString) {
        Fail("String expected");
    }
    // Copied before Advance, because the lexer reuses its token buffer for the next token.
    const std::u16string value = m_lexer->TokenText();
    Advance();
    // Fixed by the operator before the options are read. It unlocks FUZZY, NOTPHONETIC, NOTUMLAUT
    // and STREETSECTION; the other three options work with every operator.
    const bool near = (options & textoption::Near) != 0;
    // Options apply from left to right, so the later of two opposites wins: after NEAR, "NOTFUZZY,
    // FUZZY" ends with Fuzzy set.
    while (CurrentToken() == tokComma) {
        Advance();
        const int32_t option = CurrentToken();
        if (option == tokALLSTREETS) {
            options |= textoption::AllStreets;
        } else if (option == tokBESTMATCHONLY) {
            options |= textoption::BestMatchOnly;
        } else if (option == tokNOTFUZZY) {
            options &= static_cast<uint16_t>(~textoption::Fuzzy);
        } else if (near && option == tokFUZZY) {
            options |= textoption::Fuzzy;
        } else if (near && option == tokNOTPHONETIC) {
            options &= static_cast<uint16_t>(~textoption::Phonetic);
        } else if (near && option == tokNOTUMLAUT) {
            options &= static_cast<uint16_t>(~textoption::Umlaut);
        } else if (near && option == tokSTREETSECTION) {
            options |= textoption::StreetSection;
        } else if (near) {
            Fail("TextPredicate: NOTPHONETIC or NOTUMLAUT or BESTMATCHONLY or ALLSTREETS or "
                 "STREETSECTION expected");
        } else {
            Fail("TextPredicate: ALLSTREETS or BESTMATCHONLY expected");
        }
        Advance();
    }
    out = CreateTextPredicate(value, column, columnToken, options);
    return true;
}

// A NOT walks the whole layer through the AllRecord predicate, which the node then owns. Null
// tells ParseNegFactor that there is nothing to walk.
std::unique_ptr<GeoPredicate> GeoQueryParser::CreateNotPredicate() {
    std::unique_ptr<GeoPredicate> all = CreateAllRecordPredicate();
    if (!all) {
        return nullptr;
    }
    return std::make_unique<NotPredicate>(std::move(all));
}

std::unique_ptr<GeoPredicate> GeoQueryParser::CreateAndPredicate() {
    return std::make_unique<AndPredicate>();
}

std::unique_ptr<GeoPredicate> GeoQueryParser::CreateOrPredicate() {
    return std::make_unique<OrPredicate>();
}

// Null means no walk over all records is offered. That affects NOT, which then yields no
// predicate, and TYPE, whose factory receives the null.
std::unique_ptr<GeoPredicate> GeoQueryParser::CreateAllRecordPredicate() {
    return nullptr;
}

// An empty extent at the origin; CornerPoints then yields (0, 0) twice for the CATEGORY and
// MAPLEVEL searches.
void GeoQueryParser::GetExtent(GeoRect& out) {
    out = GeoRect{0, 0, 0, 0};
}

// Supplies the bounds for searches that name no category: map level, shapes and cut. "CATEGORY IN"
// passes its own bounds instead.
void GeoQueryParser::GetCategoryRange(int32_t& min, int32_t& max) {
    min = kDefaultCategoryMin;
    max = kDefaultCategoryMax;
}

// Null from this or one of the factories below does not make the query invalid. The parse function
// still answers true, and ParseFactor notes the empty leaf.
std::unique_ptr<GeoPredicate> GeoQueryParser::CreateCutPredicate(const PointList& /*points*/,
                                                                 int32_t /*categoryMin*/,
                                                                 int32_t /*categoryMax*/) {
    return nullptr;
}

std::unique_ptr<GeoPredicate> GeoQueryParser::CreateCorridorPredicate(const PointList& /*points*/,
                                                                      int32_t /*radius*/) {
    return nullptr;
}

// The reference lets an implementation take allRecords when it needs it. Here it is left
// untouched, so the caller keeps and deletes it.
std::unique_ptr<GeoPredicate>
GeoQueryParser::CreateTypePredicate(int32_t /*typeMin*/, int32_t /*typeMax*/,
                                    std::unique_ptr<GeoPredicate>& /*allRecords*/) {
    return nullptr;
}

// Serves three forms. CATEGORY and MAPLEVEL pass wholeExtent as true with the extent's corners;
// the shapes pass false with their own points. The shape is a token code such as tokRECTANGLE, and
// mapLevel is 0 unless MAPLEVEL supplied one.
std::unique_ptr<GeoPredicate>
GeoQueryParser::CreateRangePredicate(const PointList& /*points*/, int32_t /*shape*/,
                                     int32_t /*categoryMin*/, int32_t /*categoryMax*/,
                                     bool /*wholeExtent*/, int32_t /*mapLevel*/) {
    return nullptr;
}

// minElements and maxElements may be negative; the parser guarantees just that the magnitude of
// the maximum is not below that of the minimum.
std::unique_ptr<GeoPredicate>
GeoQueryParser::CreateNearestPredicate(const POINT& /*point*/, int32_t /*minElements*/,
                                       int32_t /*maxElements*/, int32_t /*mapLevel*/,
                                       const GeoRect& /*searchLimit*/) {
    return nullptr;
}

// The value and column name arrive upper-cased by the lexer, so an implementation has to compare
// them with that in mind.
std::unique_ptr<GeoPredicate> GeoQueryParser::CreateTextPredicate(const std::u16string& /*value*/,
                                                                  const std::string& /*columnName*/,
                                                                  int32_t /*columnToken*/,
                                                                  uint16_t /*options*/) {
    return nullptr;
}

} // namespace geoquery
