#pragma once
// Street-name plausibility: a requested street name and a segment's map-data names are cut
// into tokens (upper-case letters, digits and "/"; "SS" dropped so that "ß" and "SS" spell
// alike), and the segment is plausible when one token of each side is equal.

#include "common/text/AnsiString.h"
#include "common/text/WideString.h"

#include <cstdint>
#include <vector>

class PlausibleSteetNames {
public:
    // Tokens of the name; 0, or linkerr::NoStreetNameToken when a non-empty name gives none.
    // An empty name gives no tokens and 0.
    static int32_t Tokenize(const WideString& name, std::vector<AnsiString>& tokens);

    // Takes the requested name; on success the name is rewritten as its tokens joined by "/".
    int32_t Init(const WideString& name);
    void Reset();

    // Steps after reading a segment's line: its second-pool text and its name joined by "/",
    // tokenized and compared with the requested tokens.
    int32_t IsPlausibleForNames(const WideString& secondPoolText, const WideString& lineName,
                                bool& plausible);

    bool HasTokens() const { return m_hasTokens; }
    const WideString& RequestedName() const { return m_requestedName; }
    const std::vector<AnsiString>& RequestedTokens() const { return m_requestedTokens; }
    const WideString& SegmentNames() const { return m_segmentNames; }

private:
    WideString m_requestedName;
    std::vector<AnsiString> m_requestedTokens;
    WideString m_segmentNames;
    std::vector<AnsiString> m_segmentTokens;
    bool m_hasTokens = false;
};
