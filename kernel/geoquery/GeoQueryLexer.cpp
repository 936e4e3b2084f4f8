/*
 * Cuts a geo query's text into tokens for the parser, one per call. The constructor copies and
 * upper-cases the text once; NextToken then skips blanks and picks a scan routine by the next
 * character. Each routine moves m_pos past what it consumed and leaves its result in m_token and
 * m_tokenText, which the following call overwrites. Keywords are told from identifiers by a binary
 * search in a sorted table whose indexes are the token codes.
 */
#include "kernel/geoquery/GeoQueryLexer.h"

#include <cwctype>
#include <limits>

namespace geoquery {

// An entry's index is its token code, and ScanIdentifier searches the table by halving. A new word
// must therefore go in at its sorted place here and at the same place in EGeoToken.
const std::array<const char16_t*, kKeywordCount> kGeoKeywords = {
    u"ADDRESS",
    u"ALL",
    u"ALLSTREETS",
    u"AND",
    u"BESTMATCHONLY",
    u"BY",
    u"CATEGORY",
    u"CLIP",
    u"CORRIDOR",
    u"CUT",
    u"DESCRIPTION",
    u"DISTINCT",
    u"ELLIPSE",
    u"FUZZY",
    u"ID",
    u"IN",
    u"IS",
    u"ISLIKE",
    u"MAPLEVEL",
    u"MBR",
    u"NEAR",
    u"NOT",
    u"NOTFUZZY",
    u"NOTPHONETIC",
    u"NOTUMLAUT",
    u"NUMELEMENTS",
    u"OR",
    u"ORDER",
    u"POINT",
    u"POLYGON",
    u"RADIUS",
    u"RECTANGLE",
    u"REFERENCEPOINT",
    u"SEARCHLIMIT",
    u"SELECT",
    u"SNAP",
    u"STREETSECTION",
    u"TYPE",
    u"WHERE",
};

namespace {

// These three tests follow the C library's current locale, so whether a letter such as an umlaut
// can start an identifier depends on it.
bool IsBlank(char16_t c) noexcept {
    return std::iswspace(static_cast<wint_t>(c)) != 0;
}
bool IsLetter(char16_t c) noexcept {
    return std::iswalpha(static_cast<wint_t>(c)) != 0;
}
bool IsDigit(char16_t c) noexcept {
    return std::iswdigit(static_cast<wint_t>(c)) != 0;
}

// Compares two terminated texts by 16-bit code units.
int Compare(const char16_t* a, const char16_t* b) noexcept {
    // No check for the end of b is needed: if b ends first, its 0 differs from the unit in a. "IS"
    // against "ISLIKE" gives 0 minus 'L', a negative result.
    while (*a != 0 && *a == *b) {
        ++a;
        ++b;
    }
    return static_cast<int>(*a) - static_cast<int>(*b);
}

} // namespace

GeoQueryLexer::GeoQueryLexer(const char16_t* text) {
    if (text != nullptr) {
        m_text = text;
    }
    for (char16_t& c : m_text) {
        const wint_t upper = std::towupper(static_cast<wint_t>(c));
        // Characters whose upper case lies outside 16 bits keep their own spelling.
        if (upper <= 0xFFFF) {
            c = static_cast<char16_t>(upper);
        }
    }
}

void GeoQueryLexer::SkipBlanks() noexcept {
    while (At() != 0 && IsBlank(At())) {
        ++m_pos;
    }
}

void GeoQueryLexer::SetError(const char16_t* message) noexcept {
    size_t i = 0;
    for (; message[i] != 0 && i < MAX_IDENT_LEN; ++i) {
        m_tokenText[i] = message[i];
    }
    m_tokenText[i] = 0;
    m_token = tokError;
}

void GeoQueryLexer::ScanIdentifier() noexcept {
    size_t length = 0;
    while (IsLetter(At()) || At() == u'_' || IsDigit(At())) {
        // Testing before storing keeps the buffer's last place for the terminator: 1024 characters
        // pass, the 1025th is an error.
        if (length == MAX_IDENT_LEN) {
            SetError(u"ParseError: Identifier length exceeds MAX_IDENT_LEN");
            return;
        }
        m_tokenText[length++] = At();
        ++m_pos;
    }
    m_tokenText[length] = 0;
    int32_t low = 0;
    int32_t high = kKeywordCount - 1;
    int32_t middle = 0;
    // A hit takes both branches below and so leaves a gap of two: found at 3, high becomes 2 and
    // low 4, and 4 - 1 > 2 selects middle. A miss ends with low equal to high + 1, which means
    // identifier.
    while (high >= low) {
        middle = (low + high) / 2;
        const int cmp = Compare(m_tokenText.data(), kGeoKeywords[static_cast<size_t>(middle)]);
        if (cmp <= 0) {
            high = middle - 1;
        }
        if (cmp >= 0) {
            low = middle + 1;
        }
    }
    m_token = (low - 1 > high) ? middle : tokIdentifier;
}

void GeoQueryLexer::ScanNumber() noexcept {
    size_t length = 0;
    // Both values saturate at their type's largest value, as the C library's conversions do.
    uint64_t value = 0;
    // One above the largest uint32_t. Clamping to it after each digit keeps the next
    // multiplication by ten far inside 64 bits, while 4294967295 itself is still told from an
    // overflow.
    constexpr uint64_t kCap = uint64_t{std::numeric_limits<uint32_t>::max()} + 1;
    while (IsDigit(At())) {
        // A digit run longer than the token buffer is refused like an over-long identifier.
        if (length == MAX_IDENT_LEN) {
            SetError(u"ParseError: Number length exceeds MAX_IDENT_LEN");
            return;
        }
        const char16_t c = At();
        m_tokenText[length++] = c;
        const auto digit = (c >= u'0' && c <= u'9') ? static_cast<uint64_t>(c - u'0') : 0;
        value = value * 10 + digit;
        if (value > kCap) {
            value = kCap;
        }
        ++m_pos;
    }
    m_tokenText[length] = 0;
    m_numberUnsigned =
        value >= kCap ? std::numeric_limits<uint32_t>::max() : static_cast<uint32_t>(value);
    constexpr auto kSignedMax = static_cast<uint64_t>(std::numeric_limits<int32_t>::max());
    m_numberSigned =
        value > kSignedMax ? std::numeric_limits<int32_t>::max() : static_cast<int32_t>(value);
    m_token = tokNumber;
}

void GeoQueryLexer::ScanString() noexcept {
    ++m_pos; // the opening quote
    size_t length = 0;
    // There is no escape sequence; the next quote ends the constant. At the end of the text At()
    // yields the string's terminating 0, which the check below turns into an error before m_pos
    // can run past it.
    while (At() != u'"') {
        if (length == MAX_IDENT_LEN) {
            SetError(u"ParseError: String length exceeds MAX_IDENT_LEN");
            return;
        }
        m_tokenText[length++] = At();
        if (At() == 0) {
            SetError(u"ParseError: Unterminated String constant");
            return;
        }
        ++m_pos;
    }
    m_tokenText[length] = 0;
    ++m_pos; // the closing quote
    m_token = tokString;
}

int32_t GeoQueryLexer::NextToken() noexcept {
    SkipBlanks();
    // Punctuation and end tokens thus carry an empty text. The number fields are not cleared and
    // belong to the latest tokNumber.
    m_tokenText[0] = 0;
    const char16_t c = At();
    if (IsLetter(c)) {
        ScanIdentifier();
    } else if (IsDigit(c)) {
        ScanNumber();
    } else if (c == u'"') {
        ScanString();
    } else if (c == 0) {
        // m_pos stays on the terminator, so further calls end here again.
        m_token = tokEnd;
    } else {
        switch (c) {
        case u'(':
            m_token = tokLeftParen;
            break;
        case u')':
            m_token = tokRightParen;
            break;
        case u'*':
            m_token = tokStar;
            break;
        case u',':
            m_token = tokComma;
            break;
        case u'-':
            m_token = tokMinus;
            break;
        default:
            m_token = tokEnd;
            break;
        }
        ++m_pos;
    }
    return m_token;
}

} // namespace geoquery
