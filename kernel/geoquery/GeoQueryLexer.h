#pragma once
// The scanner of the geo query language (SELECT ... WHERE ...). It copies the query text,
// upper-cases all of it (keywords, identifiers and string contents alike) and hands out one
// token at a time. It never throws: a lexical error becomes the token tokError with its
// message as the token text. The token codes are part of the language: the parser passes
// some of them on to the layers (shape codes, column codes). One lexer per query, used by
// one thread at a time.

#include <array>
#include <cstdint>
#include <string>

namespace geoquery {

// The 39 keywords carry the index of their entry in the table sorted by 16-bit code units.
enum EGeoToken : int32_t {
    tokADDRESS = 0,
    tokALL,
    tokALLSTREETS,
    tokAND,
    tokBESTMATCHONLY,
    tokBY,
    tokCATEGORY,
    tokCLIP,
    tokCORRIDOR,
    tokCUT,
    tokDESCRIPTION,
    tokDISTINCT,
    tokELLIPSE,
    tokFUZZY,
    tokID,
    tokIN,
    tokIS,
    tokISLIKE,
    tokMAPLEVEL,
    tokMBR,
    tokNEAR,
    tokNOT,
    tokNOTFUZZY,
    tokNOTPHONETIC,
    tokNOTUMLAUT,
    tokNUMELEMENTS,
    tokOR,
    tokORDER,
    tokPOINT,
    tokPOLYGON,
    tokRADIUS,
    tokRECTANGLE,
    tokREFERENCEPOINT,
    tokSEARCHLIMIT,
    tokSELECT,
    tokSNAP,
    tokSTREETSECTION,
    tokTYPE,
    tokWHERE,
    tokComma = 39,
    tokEnd = 40,
    tokIdentifier = 41,
    tokLeftParen = 42,
    tokMinus = 43,
    tokNumber = 44,
    tokRightParen = 45,
    tokStar = 46,
    tokString = 47,
    tokError = 48,
};

// The longest identifier, number or string constant a token holds.
constexpr int32_t MAX_IDENT_LEN = 1024;
constexpr int32_t kKeywordCount = 39;

// The keyword texts in token order (ascending code units).
extern const std::array<const char16_t*, kKeywordCount> kGeoKeywords;

class GeoQueryLexer {
public:
    // A null text counts as an empty one.
    explicit GeoQueryLexer(const char16_t* text);

    // Scans the next token; at the end of the text every call answers tokEnd again.
    int32_t NextToken() noexcept;
    void SkipBlanks() noexcept;

    int32_t Token() const noexcept { return m_token; }
    // The identifier, digits, string contents or error message of the current token.
    const char16_t* TokenText() const noexcept { return m_tokenText.data(); }
    int32_t NumberSigned() const noexcept { return m_numberSigned; }
    uint32_t NumberUnsigned() const noexcept { return m_numberUnsigned; }

private:
    char16_t At() const noexcept { return m_text[m_pos]; }
    void SetError(const char16_t* message) noexcept;
    void ScanIdentifier() noexcept;
    void ScanNumber() noexcept;
    void ScanString() noexcept;

    std::u16string m_text;
    size_t m_pos = 0;
    int32_t m_token = tokEnd;
    std::array<char16_t, MAX_IDENT_LEN + 1> m_tokenText{};
    int32_t m_numberSigned = 0;
    uint32_t m_numberUnsigned = 0;
};

} // namespace geoquery
