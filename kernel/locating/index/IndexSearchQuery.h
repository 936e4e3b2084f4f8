#pragma once
// The request a search task hands to an index of the address database: the (preprocessed)
// text, the parent entry whose children are searched, how to search, the fuzzy parameters and
// an optional filter of allowed languages, and optionally the handles the caller wants. Built on
// the task's stack and passed by reference; indexes never keep it. A value; one thread per
// object.

#include <cstdint>
#include <set>
#include <vector>

#include "common/text/Utf8String.h"

namespace indexsearch {
// Search modes of a query.
inline constexpr int32_t kBinary = 1;
inline constexpr int32_t kPhonetic = 2;
inline constexpr int32_t kFuzzy = 4;
inline constexpr int32_t kListAll = 64;
} // namespace indexsearch

class IndexSearchQuery {
public:
    IndexSearchQuery() = default;
    IndexSearchQuery(const Utf8String& text, int32_t selector, int32_t mode, int32_t fuzzyParameter,
                     int32_t fuzzyVariant)
        : m_text(text), m_nSelector(selector), m_nMode(mode), m_nFuzzyParameter(fuzzyParameter),
          m_nFuzzyVariant(fuzzyVariant) {}

    void SetText(const Utf8String& text) { m_text = text; }
    const Utf8String& GetText() const noexcept { return m_text; }
    int32_t GetSelector() const noexcept { return m_nSelector; }
    void SetSelector(int32_t selector) noexcept { m_nSelector = selector; }
    int32_t GetSearchMode() const noexcept { return m_nMode; }
    int32_t GetFuzzyParameter() const noexcept { return m_nFuzzyParameter; }
    uint8_t GetOverrideFlag() const noexcept { return m_nOverride; }
    // The low byte of the variant: non-zero chooses the candidate search.
    uint8_t GetFuzzyVariant() const noexcept { return static_cast<uint8_t>(m_nFuzzyVariant); }
    void SetFuzzyVariant(int32_t value) noexcept { m_nFuzzyVariant = value; }
    void SetOverrideFlag(uint8_t flag) noexcept { m_nOverride = flag; }
    void SetLanguageFilter(uint8_t flag) noexcept { m_nLanguageFilter = flag; }
    void ClearLanguages() { m_languages.clear(); }
    // A caller that will use only the hits of some entries names their handles (sorted; null
    // for every entry): an index may then leave out the other hits except those without entry
    // (handle 0), and still keeps every hit in its cache. Borrowed.
    void SetWantedHandles(const std::vector<uint32_t>* handles) noexcept {
        m_pWantedHandles = handles;
    }
    const std::vector<uint32_t>* GetWantedHandles() const noexcept { return m_pWantedHandles; }
    void AddLanguage(uint16_t language) { m_languages.insert(language); }

    // False when the filter is off or the override flag is set; else true exactly when the
    // language is not in the set.
    bool IsLanguageExcluded(uint16_t language) const {
        if (m_nLanguageFilter == 0 || m_nOverride != 0) {
            return false;
        }
        return m_languages.count(language) == 0;
    }

private:
    Utf8String m_text;
    int32_t m_nSelector = 1;
    int32_t m_nMode = indexsearch::kBinary;
    int32_t m_nFuzzyParameter = 0;
    uint8_t m_nOverride = 0;
    uint8_t m_nLanguageFilter = 0;
    std::set<uint16_t> m_languages;
    int32_t m_nFuzzyVariant = 0;
    const std::vector<uint32_t>* m_pWantedHandles = nullptr;
};
