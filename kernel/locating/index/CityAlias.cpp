#include "kernel/locating/index/CityAlias.h"

#include <string>
#include <string_view>

#include "common/ini/TextFileReader.h"
#include "common/log/LogClient.h"
#include "common/text/AnsiString.h"
#include "common/text/WideString.h"
#include "kernel/locating/index/IndexHit.h"
#include "kernel/locating/index/IndexSearchQuery.h"
#include "kernel/locating/index/Preprocessor.h"
#include "kernel/locating/index/WordList.h"

namespace {

constexpr const char* kChannel = "ZudoradaZev";
// Lower case, word separators to one blank, trim: the form in which the search tasks hand
// their texts to the indices.
constexpr uint32_t kAliasSteps = ppsLOWERCASE | ppsSEPARATORS | ppsTRIM;

// The rules are processed with a preprocessor of their own (default separators, no
// dictionaries), never with the calling thread's registered one.
Utf8String Processed(const Utf8String& text) {
    static thread_local CPreprocessor preprocessor;
    Utf8String out;
    WordList unused;
    preprocessor.PreprocessText(text, kAliasSteps, IndexHit::kUnknownLanguage, 0, out, unused);
    return out;
}

Utf8String LowerTrimmed(const Utf8String& text) {
    Utf8String out = text;
    out.MakeLowerUnicode();
    out.Trim();
    return out;
}

std::string_view TrimHeader(std::string_view line) {
    constexpr std::string_view kBlanks = " \t\r\n";
    const size_t first = line.find_first_not_of(kBlanks);
    if (first == std::string_view::npos) {
        return {};
    }
    const size_t last = line.find_last_not_of(kBlanks);
    return line.substr(first, last - first + 1);
}

std::vector<std::string> SplitAtTilde(std::string_view line) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        const size_t tilde = line.find('~', start);
        if (tilde == std::string_view::npos) {
            parts.emplace_back(line.substr(start));
            return parts;
        }
        parts.emplace_back(line.substr(start, tilde - start));
        start = tilde + 1;
    }
}

} // namespace

void CityAliasRules::Load(const WideString& path) {
    m_rules.clear();
    const Utf8String pathText(path);
    LogText(kChannel, loglevel::Detail, "Trying to load city alias rules from file:");
    LogFormat(kChannel, loglevel::Detail, "  %s", pathText.CStr());

    TextFileReader reader;
    if (!reader.Open(path)) {
        LogText(kChannel, loglevel::Warning, "Couldnt open file. No rules will be loaded.");
        return;
    }
    AnsiString line;
    if (!reader.ReadLine(line) ||
        TrimHeader(line.CStr() != nullptr ? line.CStr() : "") != std::string_view(kHeader)) {
        LogText(kChannel, loglevel::Warning,
                "File invalid or wrong version. No rules will be loaded.");
        reader.Close();
        return;
    }
    int32_t lineNumber = 0;
    while (reader.ReadLine(line)) {
        ++lineNumber;
        std::string_view text = line.CStr() != nullptr ? line.CStr() : "";
        const size_t comment = text.find('#');
        if (comment != std::string_view::npos) {
            text = text.substr(0, comment);
        }
        if (text.empty()) {
            continue;
        }
        const std::vector<std::string> parts = SplitAtTilde(text);
        if (parts.size() == 1) {
            LogFormat(kChannel, loglevel::Error, "Invalid Format in line %d of file %s", lineNumber,
                      pathText.CStr());
            continue;
        }
        AddRule(Utf8String::FromUtf8(parts[0].c_str()), Utf8String::FromUtf8(parts[1].c_str()),
                parts.size() > 2 ? Utf8String::FromUtf8(parts[2].c_str()) : Utf8String());
    }
    reader.Close();
    LogFormat(kChannel, loglevel::Detail, "%d city alias rules loaded.",
              static_cast<int>(m_rules.size()));
}

void CityAliasRules::AddRule(const Utf8String& alias, const Utf8String& target,
                             const Utf8String& unit) {
    CityAliasRule rule;
    rule.AliasText = alias;
    rule.ProcessedAlias = Processed(alias);
    rule.ProcessedTarget = Processed(target);
    rule.Unit = LowerTrimmed(unit);
    m_rules.push_back(std::move(rule));
}

CAliasIndex::CAliasIndex(CDataLevel* primaryLevel, CDataLevel* followUpLevel)
    : m_pPrimaryLevel(primaryLevel), m_pFollowUpLevel(followUpLevel) {}

void CAliasIndex::LoadRules(const CityAliasRules& rules, const Utf8String& unitName) {
    LogFormat(kChannel, loglevel::Debug, "Loading aliases for integration unit '%s'",
              unitName.CStr() != nullptr ? unitName.CStr() : "");
    const Utf8String unit = LowerTrimmed(unitName);
    // The alias numbers are positions in the list, so the list starts afresh with the map.
    m_aliasMap.clear();
    m_aliasList.clear();
    int taken = 0;
    for (const CityAliasRule& rule : rules.Rules()) {
        if (!rule.Unit.IsEmpty() && !unit.IsEmpty() && rule.Unit != unit) {
            continue;
        }
        AddRule(rule);
        ++taken;
    }
    LogFormat(kChannel, loglevel::Debug, "%d aliases loaded for this integration unit.", taken);
}

void CAliasIndex::AddRule(const CityAliasRule& rule) {
    m_aliasList.push_back(rule.ProcessedAlias);
    WordList words;
    words.SplitIfNotEmpty(rule.ProcessedAlias, AddressFieldSet());
    for (int32_t i = 0; i < words.Count(); ++i) {
        m_aliasMap.emplace(words[i].text, rule.ProcessedTarget);
    }
}

std::vector<Utf8String> CAliasIndex::TargetsOf(const Utf8String& word) const {
    std::vector<Utf8String> targets;
    const auto range = m_aliasMap.equal_range(word);
    for (auto it = range.first; it != range.second; ++it) {
        targets.push_back(it->second);
    }
    return targets;
}

int32_t CAliasIndex::AliasNumberOf(const Utf8String& word) const {
    for (size_t i = 0; i < m_aliasList.size(); ++i) {
        WordList words;
        words.SplitIfNotEmpty(m_aliasList[i], AddressFieldSet());
        for (int32_t w = 0; w < words.Count(); ++w) {
            if (words[w].text.CompareNoCase(word) == 0) {
                return static_cast<int32_t>(i);
            }
        }
    }
    return -1;
}

int32_t CAliasIndex::Search(const IndexSearchQuery& query, IndexHitSet& hits) {
    for (const Utf8String& target : TargetsOf(query.GetText())) {
        IndexSearchQuery targetQuery;
        targetQuery.SetText(target);
        IndexHitSet found;
        m_pPrimaryLevel->Search(targetQuery, found);
        found.KeepExactOnly();
        if (found.IsEmpty()) {
            continue;
        }
        const int32_t aliasNumber = AliasNumberOf(query.GetText());
        for (IndexHit hit : found) {
            hit.AliasId = aliasNumber;
            hits.Insert(hit);
        }
    }
    return m_pFollowUpLevel->Search(query, hits);
}

Utf8String CAliasIndex::GetAliasName(int32_t number) const {
    if (number < 0 || static_cast<size_t>(number) >= m_aliasList.size()) {
        return {};
    }
    return m_aliasList[static_cast<size_t>(number)];
}
