#include "kernel/network/PlausibleSteetNames.h"

#include "kernel/network/LinkerError.h"

#include <cwctype>
#include <string>

namespace {

bool IsTokenUnit(char16_t unit) {
    return (unit >= u'A' && unit <= u'Z') || (unit >= u'0' && unit <= u'9') || unit == u'/';
}

void StoreToken(std::u16string& token, std::vector<AnsiString>& tokens) {
    tokens.emplace_back(token.c_str());
    token.clear();
}

} // namespace

int32_t PlausibleSteetNames::Tokenize(const WideString& name, std::vector<AnsiString>& tokens) {
    tokens.clear();
    if (name.IsEmpty()) {
        return 0;
    }
    // Upper case first, then only the characters that make up tokens.
    std::u16string kept;
    const char16_t* units = name.CStr();
    for (int32_t i = 0; units[i] != 0; ++i) {
        const auto upper = static_cast<char16_t>(std::towupper(static_cast<wint_t>(units[i])));
        if (IsTokenUnit(upper)) {
            kept.push_back(upper);
        }
    }
    std::u16string token;
    for (size_t i = 0; i < kept.size(); ++i) {
        const char16_t unit = kept[i];
        if (unit == u'S' &&
            ((i > 0 && kept[i - 1] == u'S') || (i + 1 < kept.size() && kept[i + 1] == u'S'))) {
            continue;
        }
        if (unit == u'/' && !token.empty()) {
            StoreToken(token, tokens);
            continue;
        }
        token.push_back(unit);
    }
    if (!token.empty()) {
        StoreToken(token, tokens);
    }
    return tokens.empty() ? linkerr::NoStreetNameToken : 0;
}

int32_t PlausibleSteetNames::Init(const WideString& name) {
    m_hasTokens = false;
    m_requestedName = name;
    const int32_t result = Tokenize(name, m_requestedTokens);
    if (!m_requestedTokens.empty()) {
        m_hasTokens = true;
        WideString joined;
        for (size_t i = 0; i < m_requestedTokens.size(); ++i) {
            if (i > 0) {
                joined.Append(u"/");
            }
            joined.Append(WideString(m_requestedTokens[i]));
        }
        m_requestedName = joined;
    }
    return result;
}

void PlausibleSteetNames::Reset() {
    m_hasTokens = false;
    m_requestedName.Clear();
    m_requestedTokens.clear();
    m_segmentNames.Clear();
    m_segmentTokens.clear();
}

int32_t PlausibleSteetNames::IsPlausibleForNames(const WideString& secondPoolText,
                                                 const WideString& lineName, bool& plausible) {
    plausible = false;
    m_segmentNames = secondPoolText;
    if (!lineName.IsEmpty()) {
        if (!m_segmentNames.IsEmpty()) {
            m_segmentNames.Append(u"/");
        }
        m_segmentNames.Append(lineName);
    }
    const int32_t result = Tokenize(m_segmentNames, m_segmentTokens);
    if (m_segmentTokens.empty()) {
        return linkerr::NoStreetNameToken;
    }
    if (result != 0) {
        return result;
    }
    for (const AnsiString& segmentToken : m_segmentTokens) {
        for (const AnsiString& requested : m_requestedTokens) {
            if (segmentToken.Compare(requested) == 0) {
                plausible = true;
                return 0;
            }
        }
    }
    return 0;
}
