#pragma once
// RouteListTextBuilder: the description and direction texts of route-list entries in the
// user's language ("rechts abbiegen auf B 27 "). Its vocabulary is a list of languages, each
// with 47 phrase templates, the slots of ten sentence tags (the word order), eight
// junction-name prefixes and a few flags. LoadFromIni reads it from the map folder's "Rtg.ini"
// (sections "NewDescription", "NewDescription1", ... and "ParseText", "ParseText1", ...);
// without a file the built-in German texts of language 9 remain. SelectLanguage chooses the
// language of the following texts: the exact identifier, else the first of the same primary
// language (one with sublanguage 0 preferred), else the first language.
//
// BuildRouteListStrings throws RtgException (E_FAIL) "Language not supported" without a
// selected language and "Language not supported(nrl)" when the language has no templates
// (languages from the persisted language map have none), with "BuildRouteListStrings" in the
// location. One thread at a time (the route lister serialises its listings).

#include "common/bstr/ExtBSTR.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class PropertyStore;

namespace rtg {

class RouteListEntry;

// The sentence tags of the word order, in the order of their default slots.
enum ESentenceTag {
    stLocp,
    stLoco,
    stAddp,
    stAddo,
    stAvext,
    stAvdir,
    stVerb,
    stDestp,
    stDesto,
    stXverb,
    stTagCount
};

inline constexpr size_t kTemplateCount = 47;
inline constexpr size_t kPrefixCount = 8;
inline constexpr size_t kSlotCount = 10;

struct LanguageTexts {
    uint16_t m_langId = 9;
    std::optional<std::array<ExtBSTR, kTemplateCount>> m_templates;
    std::array<int32_t, stTagCount> m_positions{0, 1, 2, 3, 4, 5, 6, 7, 8, 6};
    std::optional<std::array<ExtBSTR, kPrefixCount>> m_prefixes;
    bool m_borderPrefix = true;
    bool m_harbourPrefix = true;
    bool m_ferryPrefix = true;
    bool m_piggybackPrefix = true;
    // The separable forms: entering, staying in, leaving a roundabout; ferry; piggyback train.
    std::array<bool, 5> m_xVerb{};

    // Template index; throws RtgException "Invalid Language" when the language has none.
    const ExtBSTR& Template(size_t index) const;
};

// Reads one value of "Rtg.ini": (section, key, default) -> text of at most 1000 units.
using IniReader =
    std::function<ExtBSTR(const ExtBSTR& section, const ExtBSTR& key, const ExtBSTR& defaultValue)>;

// An IniReader over the profile strings of the file at path. A read that finds the file there
// and unreadable (no descriptor left) gives the default and, when unreadable is given, leaves
// the error in it (the first one; 0 while every read found the file or none).
IniReader ProfileIniReader(const ExtBSTR& path, const std::shared_ptr<DWORD>& unreadable = nullptr);

class RouteListTextBuilder {
public:
    // One language, 9, selected, still without templates: LoadFromIni gives it the built-in
    // German texts (also when there is no "Rtg.ini"); until then a text fails as "(nrl)".
    RouteListTextBuilder();

    // Replaces the vocabulary by the one the reader gives: each language table (a
    // "NewDescription" or "ParseText" section) is read by the keys the tables list, so a key no
    // table lists is ignored and a listed key that is missing keeps its fallback.
    void LoadFromIni(const IniReader& ini);
    // The description tables of the last LoadFromIni that are there but lack keys with a text
    // of their own (a truncated file, a lost line), in reading order: "[section]" and the keys,
    // which kept their fallbacks (the built-in German texts in "NewDescription", none in the
    // later tables). Optional keys (separable forms, those whose fallback is empty or a copy of
    // another, an "at" key under the table's "at_default", the word order and the flags) never
    // count, nor a table that is not there at all.
    struct LackingTable {
        std::u16string section;
        std::vector<std::u16string> keys;
    };
    const std::vector<LackingTable>& LackingTables() const noexcept { return m_lacking; }
    // The persisted language map of the route lister's settings: when "LanguageMap.Count" is
    // above 0 the languages become those of the map (no templates; prefixes when "parse" is
    // set). Reads through the store's typed reads, so it runs inside a load of the store.
    // Nothing in the module calls it yet: the route lister, like every layer model here, keeps
    // no persisted settings of its own, so there is no load to run it in.
    void LoadLanguageMap(PropertyStore& settings);

    void SelectLanguage(uint16_t langId);
    bool HasLanguage(uint16_t langId) const;

    // The description and direction of entry. lastDirection receives a non-empty direction;
    // previousLocation and previousRealFerry are carried from entry to entry of one route list.
    // evaluation: the route's evaluation kind (3: verb, direction and grade words only).
    void BuildRouteListStrings(const RouteListEntry& entry, ExtBSTR& description,
                               ExtBSTR& direction, ExtBSTR& lastDirection,
                               ExtBSTR& previousLocation, int32_t evaluation,
                               uint8_t& previousRealFerry);

    // Puts the junction prefix of nodeCode (6 AD, 7 AK, 5 AS, 4 AE; the "noname" form for a
    // name in parentheses) in front of text.
    void PrefixJunctionName(ExtBSTR& text, int32_t nodeCode) const;

    const std::vector<LanguageTexts>& Languages() const noexcept { return m_languages; }
    int32_t Current() const noexcept { return m_current; }

private:
    LanguageTexts& SelectOrAdd(uint16_t langId);
    void ReadDescriptionSection(const IniReader& ini, const ExtBSTR& section, int32_t n,
                                LanguageTexts& language);
    void FillManeuverSlots(const RouteListEntry& entry, const LanguageTexts& language);
    void SetSlot(const LanguageTexts& language, ESentenceTag tag, const ExtBSTR& text);

    std::vector<LanguageTexts> m_languages;
    std::vector<LackingTable> m_lacking;
    int32_t m_current = -1;
    std::array<ExtBSTR, kSlotCount> m_slots;
};

} // namespace rtg
