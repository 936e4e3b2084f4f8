#include "kernel/locating/index/CombinedTransportIndex.h"

#include <string>
#include <string_view>

#include "common/log/LogClient.h"
#include "kernel/geoaccess/MultiLanguageString.h"
#include "kernel/locating/index/WordList.h"

namespace {
constexpr const char* kChannel = "ZudoradaZev";
} // namespace

void CCombinedTransportIndex::Build(std::vector<GeoObjectEntry> transports,
                                    DictionaryDb* dictionaries) {
    m_words.clear();
    m_languages.clear();
    m_transports = std::move(transports);
    LogFormat(kChannel, loglevel::Detail, "%d combined transports loaded.",
              static_cast<int>(m_transports.size()));
    m_preprocessor.SetDictionaryDb(dictionaries);
    for (size_t i = 0; i < m_transports.size(); ++i) {
        const auto position = static_cast<int32_t>(i);
        IndexName(m_transports[i].name, position);
        IndexName(m_transports[i].destinationName, position);
        IndexName(m_transports[i].startName, position);
    }
    LogFormat(kChannel, loglevel::Detail, "Created combined transports index with %d entries.",
              static_cast<int>(m_words.size()));
}

void CCombinedTransportIndex::IndexName(const MultiLanguageString& name, int32_t position) {
    Utf8String text;
    int32_t language = 0;
    for (int32_t variant = 0; name.GetTextByIndex(variant, text, language) == 0; ++variant) {
        const auto code = static_cast<uint16_t>(language);
        m_languages.insert(code);
        m_preprocessor.Preprocess(text);
        m_preprocessor.ProcessSpecialCharacters(text, code);
        WordList words;
        words.Split(text);
        for (int32_t w = 0; w < words.Count(); ++w) {
            m_words.emplace(WordKey(code, words[w].text), position);
        }
    }
}

Utf8String CCombinedTransportIndex::SearchTextFor(const Utf8String& word, uint16_t language) {
    Utf8String text = word;
    m_preprocessor.ProcessSpecialCharacters(text, language);
    return text;
}

IndexHit CCombinedTransportIndex::MakeHit(int32_t position, uint16_t language, bool exact) {
    IndexHit hit;
    hit.SetSource(kFieldType, static_cast<uint32_t>(position), language);
    hit.Match.Score = 100;
    hit.Match.FoundBy = kFoundBy;
    hit.Match.Matched = 0;
    hit.Match.InputIsPrefix = 1;
    hit.Match.Exact = exact ? 1 : 0;
    hit.Match.CandidateIsPrefix = exact ? 1 : 0;
    return hit;
}

void CCombinedTransportIndex::Search(const Utf8String& word, std::vector<IndexHit>& hits) {
    SearchExact(word, hits);
    if (hits.empty()) {
        SearchPrefix(word, hits);
    }
}

void CCombinedTransportIndex::SearchExact(const Utf8String& word, std::vector<IndexHit>& hits) {
    for (const uint16_t language : m_languages) {
        const auto range = m_words.equal_range(WordKey(language, SearchTextFor(word, language)));
        for (auto it = range.first; it != range.second; ++it) {
            hits.push_back(MakeHit(it->second, language, true));
        }
    }
}

void CCombinedTransportIndex::SearchPrefix(const Utf8String& word, std::vector<IndexHit>& hits) {
    for (const uint16_t language : m_languages) {
        const Utf8String text = SearchTextFor(word, language);
        const std::string prefix = text.CStr() != nullptr ? text.CStr() : "";
        for (auto it = m_words.lower_bound(WordKey(language, text));
             it != m_words.end() && it->first.first == language; ++it) {
            const char* candidate = it->first.second.CStr();
            if (std::string_view(candidate != nullptr ? candidate : "").substr(0, prefix.size()) !=
                prefix) {
                break;
            }
            hits.push_back(MakeHit(it->second, language, false));
        }
    }
}
