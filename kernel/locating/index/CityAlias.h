#pragma once
// City alias rules and the alias index.
//
// A map folder may carry "CityAlias.txt": another name for a city and the name under which the
// city stands in the address index, optionally for one integration unit only. The file's first
// line, trimmed of blanks, tabs, CR and LF, is "## CITY ALIAS FILE V1.0"; every further line is
// "alias~target[~unit]" with "#" starting a comment. CityAliasRules::Load never fails to its
// caller: a missing file or a wrong header leaves no rules (logged at level 30), a line with one
// part is logged at level 20 with its number and skipped.
//
// CAliasIndex sits in front of a data level: a query text that equals one word of an alias is
// also searched under the alias's target in the primary level, and the exact hits found there
// carry the alias's number. Every query then goes on to the follow-up level. The two levels are
// borrowed; the database that owns them and the index keeps them alive.
//
// Threads: one thread at a time per object (rules load while databases open; an index searches
// within one search).

#include <cstdint>
#include <map>
#include <vector>

#include "common/text/Utf8String.h"
#include "kernel/locating/index/DataLevel.h"

class WideString;

struct CityAliasRule {
    Utf8String AliasText;       // the first part of the line, unchanged
    Utf8String ProcessedAlias;  // lower case, one blank between words, trimmed
    Utf8String ProcessedTarget; // the second part, processed alike
    Utf8String Unit;            // the third part, lower case and trimmed; empty for every unit
};

class CityAliasRules {
public:
    static constexpr const char* kHeader = "## CITY ALIAS FILE V1.0";

    // Replaces the rules by those of the file (none when it cannot be read or its header is
    // wrong).
    void Load(const WideString& path);
    // Builds a rule from the three texts (UTF-8) and appends it.
    void AddRule(const Utf8String& alias, const Utf8String& target, const Utf8String& unit);
    void Clear() { m_rules.clear(); }

    const std::vector<CityAliasRule>& Rules() const noexcept { return m_rules; }

private:
    std::vector<CityAliasRule> m_rules;
};

class CAliasIndex : public CDataLevel {
public:
    // Both levels are borrowed and may not be null.
    CAliasIndex(CDataLevel* primaryLevel, CDataLevel* followUpLevel);

    // Takes the rules for the integration unit (every rule when the name is empty or the rule
    // names no unit); replaces what an earlier call took.
    void LoadRules(const CityAliasRules& rules, const Utf8String& unitName);
    void AddRule(const CityAliasRule& rule);

    // The alias search, then the follow-up level's search into the same hits; returns the
    // follow-up level's result.
    int32_t Search(const IndexSearchQuery& query, IndexHitSet& hits) override;

    // A copy of alias `number`; empty outside the list.
    Utf8String GetAliasName(int32_t number) const;

    size_t AliasCount() const noexcept { return m_aliasList.size(); }
    // The targets that word `word` of some alias leads to, in insertion order.
    std::vector<Utf8String> TargetsOf(const Utf8String& word) const;

private:
    int32_t AliasNumberOf(const Utf8String& word) const;

    CDataLevel* m_pPrimaryLevel;  // borrowed
    CDataLevel* m_pFollowUpLevel; // borrowed
    std::multimap<Utf8String, Utf8String> m_aliasMap;
    std::vector<Utf8String> m_aliasList;
};
