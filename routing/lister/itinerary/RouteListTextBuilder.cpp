/*
 * Turns route-list entries into sentences such as "halb rechts abbiegen", using word templates
 * read per language from ini tables. LoadFromIni, or LoadLanguageMap from a settings store, fills
 * m_languages; SelectLanguage points m_current at one of them, and the text methods work with that
 * language. BuildRouteListStrings empties the shared m_slots, puts words into them by sentence
 * tag, partly through FillManeuverSlots, and joins the slots in the word order the language
 * configures. Its reference parameters carry the last direction, location and ferry mark from one
 * entry to the next, so entries have to be passed in list order. PrefixJunctionName is independent
 * of the slots and puts a junction's prefix before its name.
 */
#include "routing/lister/itinerary/RouteListTextBuilder.h"

#include "common/settings/PropertyStore.h"
#include "platform/profile/ProfileStrings.h"
#include "routing/base/RouteListEntry.h"
#include "routing/base/RtgException.h"

#include <array>
#include <string>
#include <vector>

namespace rtg {

namespace {

using Text = std::u16string;

// A null string reads as empty text, so a template that was never stored can be compared and
// joined like any other.
Text U(const ExtBSTR& text) {
    return text.Get() != nullptr ? Text(text.Get(), text.Length()) : Text();
}

// The length is passed on explicitly, so the copy does not depend on a terminator.
ExtBSTR B(const Text& text) {
    ExtBSTR out(u"");
    out.AppendChars(text.data(), static_cast<int32_t>(text.size()));
    return out;
}

// Digits and the minus sign are plain ASCII, so widening them one char at a time is exact.
Text Decimal(int64_t value) {
    Text out;
    for (char c : std::to_string(value)) {
        out += static_cast<char16_t>(c);
    }
    return out;
}

// Strips blanks and tabs at both ends; text made of nothing else becomes empty, which the
// word-order reader takes as the end of the list.
Text Trim(const Text& text) {
    const auto first = text.find_first_not_of(u" \t");
    if (first == Text::npos) {
        return Text();
    }
    const auto last = text.find_last_not_of(u" \t");
    return text.substr(first, last - first + 1);
}

// Reads an optional sign and the digits behind it and stops at the first other character, so "12a"
// gives 12 and text without leading digits gives 0. Nothing is reported for malformed input.
int32_t ParseInt(const Text& text) {
    int64_t value = 0;
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) {
        negative = text[i] == u'-';
        ++i;
    }
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        value = value * 10 + (text[i] - u'0');
        // Stops as soon as the value leaves the 32-bit range, so the 64-bit accumulator cannot
        // overflow however long the text is.
        if (value > 0x7FFFFFFF) {
            break;
        }
    }
    return static_cast<int32_t>(negative ? -value : value);
}

// Changes a to z and nothing else, independent of the system's locale; that is enough for
// comparing with "TRUE".
Text Upper(Text text) {
    for (char16_t& c : text) {
        if (c >= u'a' && c <= u'z') {
            c = static_cast<char16_t>(c - u'a' + u'A');
        }
    }
    return text;
}

// The primary language, a point and the sublanguage: (sub << 10) | primary.
uint16_t ParseLanguageId(const Text& text) {
    // "7.2" gives (2 << 10) | 7 = 2055. Without a point, or with one at the very front, the text
    // is read as one plain number, so "1031" stands for itself.
    const auto point = text.find(u'.');
    if (point == Text::npos || point == 0) {
        return static_cast<uint16_t>(ParseInt(Trim(text)) & 0xFFFF);
    }
    const int32_t primary = ParseInt(Trim(text.substr(0, point)));
    const int32_t sub = ParseInt(Trim(text.substr(point + 1)));
    return static_cast<uint16_t>(((sub << 10) | primary) & 0xFFFF);
}

// How a template's separable form is configured.
enum class Separable { None, OwnFlag, NeedsFlag };

// One template's ini key and what applies when the table lacks it. Flag is the index into m_xVerb
// that an OwnFlag template sets and a NeedsFlag template consults; XKey is the key of the
// separable form. Fallback serves the unnumbered table alone. At marks the templates that fall
// back on "at_default". CopyOf is the index of the template whose text is the default, or -1.
struct TemplateKey {
    const char16_t* Key;
    const char16_t* XKey;
    Separable Kind;
    int Flag;
    const char16_t* Fallback;
    bool At;
    int CopyOf;
};

// The templates by index; the German fallbacks are those of the section "NewDescription".
constexpr std::array<TemplateKey, kTemplateCount> kTemplates{{
    {u"half", nullptr, Separable::None, -1, u"halb", false, -1},
    {u"sharp", nullptr, Separable::None, -1, u"scharf", false, -1},
    {u"straight", nullptr, Separable::None, -1, u"geradeaus", false, -1},
    {u"keep", nullptr, Separable::None, -1, u"halten", false, -1},
    {u"turn", nullptr, Separable::None, -1, u"abbiegen", false, -1},
    {u"uturn", nullptr, Separable::None, -1, u"umkehren", false, -1},
    {u"enter_ferry", u"x_enter_ferry", Separable::OwnFlag, 2, u"auffahren", false, -1},
    {u"turnhalf", nullptr, Separable::None, -1, u"", false, -1},
    {u"enter_ra", u"x_enter_ra", Separable::OwnFlag, 0, u"einfahren", false, -1},
    {u"exit_ra", u"x_exit_ra", Separable::OwnFlag, 3, u"ausfahren", false, -1},
    {u"stay", u"x_stay", Separable::OwnFlag, 1, u"bleiben", false, -1},
    {u"xpossible", nullptr, Separable::None, -1, u".M\u00f6glichkeit", false, -1},
    {u"harbour", nullptr, Separable::None, -1, u"F\u00e4hrhafen", false, -1},
    {u"roundabout", nullptr, Separable::None, -1, u"Kreisverkehr", false, -1},
    {u"mautinfo", nullptr, Separable::None, -1, u"(mautpflichtig)", false, -1},
    {u"at_mt", nullptr, Separable::None, -1, u"am", true, -1},
    {u"at_exit", nullptr, Separable::None, -1, u"bei", true, -1},
    {u"at_mp", nullptr, Separable::None, -1, u"am", true, -1},
    {u"at_mj", nullptr, Separable::None, -1, u"am", true, -1},
    {u"at_border", nullptr, Separable::None, -1, u"an", true, -1},
    {u"at_harbour", nullptr, Separable::None, -1, u"am", true, -1},
    {u"in_builduparea", nullptr, Separable::None, -1, u"in", false, -1},
    {u"in_enter_ra", u"x_in_enter_ra", Separable::NeedsFlag, 0, u"in", false, -1},
    {u"in_stay_ra", u"x_in_stay_ra", Separable::NeedsFlag, 1, u"in", false, -1},
    {u"at_possibility", nullptr, Separable::None, -1, u"", true, -1},
    {u"left", nullptr, Separable::None, -1, u"links", false, -1},
    {u"right", nullptr, Separable::None, -1, u"rechts", false, -1},
    {u"continue", nullptr, Separable::None, -1, u"weiter", false, -1},
    {u"ferry", nullptr, Separable::None, -1, u"F\u00e4hre", false, -1},
    {u"border", nullptr, Separable::None, -1, u"Grenze", false, -1},
    {u"off_ra", u"x_off_ra", Separable::NeedsFlag, 3, u"aus", false, -1},
    {u"onto_ferry", u"x_onto_ferry", Separable::NeedsFlag, 2, u"auf", false, -1},
    {u"on", nullptr, Separable::None, -1, u"auf", false, -1},
    {u"enter", nullptr, Separable::None, -1, u"auffahren", false, -1},
    {u"exit", nullptr, Separable::None, -1, u"abfahren", false, -1},
    {u"first", nullptr, Separable::None, -1, u"", false, -1},
    {u"second", nullptr, Separable::None, -1, u"", false, -1},
    {u"third", nullptr, Separable::None, -1, u"", false, -1},
    {u"Xth", nullptr, Separable::None, -1, u"", false, -1},
    {u"turnsharp", nullptr, Separable::None, -1, u"", false, -1},
    {u"onto", nullptr, Separable::None, -1, u"", false, 32},
    {u"on_continue", nullptr, Separable::None, -1, u"", false, 32},
    {u"piggyback", nullptr, Separable::None, -1, u"", false, -1},
    {u"enter_piggyback", u"x_enter_piggyback", Separable::OwnFlag, 4, u"", false, 6},
    {u"onto_piggyback", u"x_onto_piggyback", Separable::NeedsFlag, 4, u"", false, 31},
    {u"piggyback_station", nullptr, Separable::None, -1, u"", false, -1},
    {u"at_piggyback", nullptr, Separable::None, -1, u"", true, -1},
}};

// Reading order; -1 stands for "at_default", -2 for the word order.
constexpr int kAtDefault = -1;
// Negative, like kAtDefault, so neither step can be mistaken for an index into kTemplates.
constexpr int kWordOrder = -2;
// The order carries dependencies. A template has to come after the one it copies (43 after 6, 44
// after 31, 40 and 41 after 32), a NeedsFlag template after the OwnFlag template that sets its
// flag (22 after 8, 23 after 10, 30 after 9), and the At templates after kAtDefault. Moved
// forward, an entry would see an empty copy, an unset flag or no common default. A new template
// needs a place here too, or it is never read.
constexpr std::array<int, 49> kReadOrder{
    0,  1,  2,  3,  4,  5,  7,          39,         6,  43, 33, 34, 8,  9,  10, 11, 12,
    45, 28, 42, 13, 14, 29, kAtDefault, 15,         16, 17, 18, 19, 20, 46, 24, 21, 25,
    26, 27, 32, 35, 36, 37, 38,         kWordOrder, 22, 23, 31, 44, 30, 40, 41};

// Indexed by ESentenceTag, as are kDefaultPositions and m_positions, so the three have to keep the
// enum's order.
constexpr std::array<const char16_t*, stTagCount> kTagNames{
    u"locp", u"loco", u"addp", u"addo", u"avext", u"avdir", u"verb", u"destp", u"desto", u"xverb"};
// verb and xverb share position 6: unless a table's word order separates them, a separable verb
// stands where the plain verb would.
constexpr std::array<int32_t, stTagCount> kDefaultPositions{0, 1, 2, 3, 4, 5, 6, 7, 8, 6};

// The second four are the "noname" forms of the first four in the same order; LoadFromIni and
// PrefixJunctionName both rely on the distance of 4.
constexpr std::array<const char16_t*, kPrefixCount> kPrefixKeys{
    u"AD", u"AK", u"AS", u"AE", u"ADnoname", u"AKnoname", u"ASnoname", u"AEnoname"};
// Handed to the reader as the default, so finding it in a prefix afterwards means the key was
// lacking; LoadFromIni then puts a real prefix in its place.
constexpr const char16_t* kPrefixDefault = u"__def__";
// A default no "Rtg.ini" value can hold: the key was absent.
constexpr const char16_t* kAtMarker = u"\u0001at\u0001";
// Keeps a lacking key apart from one that is present but empty: the first takes its fallback, the
// second does not.
constexpr const char16_t* kAbsent = u"\u0001absent\u0001";

// Number 0 is the bare name, so the tables run "NewDescription", "NewDescription1",
// "NewDescription2" and so on.
Text Section(const char16_t* base, int32_t n) {
    return n == 0 ? Text(base) : Text(base) + Decimal(n);
}

// word and name joined by one blank: word in front when prefix, else behind.
Text JoinWord(const Text& word, const Text& name, bool prefix) {
    return prefix ? word + u" " + name : name + u" " + word;
}

// An empty value is dropped. The template array therefore comes into being with the first real
// text, and its absence marks a language without any descriptions. It also means that a second
// table for the same language replaces just the texts it really gives.
void Store(LanguageTexts& language, size_t index, const Text& value) {
    if (value.empty()) {
        return;
    }
    if (!language.m_templates) {
        language.m_templates.emplace();
    }
    (*language.m_templates)[index] = B(value);
}

} // namespace

// Throws for a language that never got a template, which is also how ReadDescriptionSection ends
// when a copy is needed before any text was stored. The index is not checked; callers keep it
// below kTemplateCount.
const ExtBSTR& LanguageTexts::Template(size_t index) const {
    if (!m_templates) {
        throw RtgException(ExtBSTR(u"op[] New"), E_FAIL, ExtBSTR(u"Invalid Language"));
    }
    return (*m_templates)[index];
}

namespace {

// Keeps the first error of a read that found the file there and could not read it.
void NoteUnreadable(const std::shared_ptr<DWORD>& unreadable) {
    const DWORD error = GetLastError();
    if (unreadable != nullptr && *unreadable == ERROR_SUCCESS && error != ERROR_SUCCESS &&
        error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) {
        *unreadable = error;
    }
}

} // namespace

// The reader owns a copy of the path and a share of unreadable, so it may outlive both arguments.
// unreadable may be null when the caller does not want the error; otherwise it keeps the first one
// across all reads made through this reader.
IniReader ProfileIniReader(const ExtBSTR& path, const std::shared_ptr<DWORD>& unreadable) {
    const Text file = U(path);
    return [file, unreadable](const ExtBSTR& section, const ExtBSTR& key,
                              const ExtBSTR& defaultValue) {
        // Room for 1000 characters and the terminator; a longer value arrives cut.
        std::array<char16_t, 1001> buffer{};
        const Text s = U(section);
        const Text k = U(key);
        const Text d = U(defaultValue);
        const DWORD length = GetPrivateProfileStringW(s.c_str(), k.c_str(), d.c_str(),
                                                      buffer.data(), buffer.size(), file.c_str());
        // Has to follow the profile call directly, because another system call in between could
        // replace the thread's last error.
        NoteUnreadable(unreadable);
        return B(Text(buffer.data(), length));
    };
}

// Starts with one language without templates, so index 0 exists; until texts are loaded
// BuildRouteListStrings refuses it with "Language not supported(nrl)".
RouteListTextBuilder::RouteListTextBuilder() {
    m_languages.emplace_back();
    m_current = 0;
}

// Finds the language by its exact id or appends it, and moves m_current to it as a side effect.
// Two tables with the same LanguageID thus fill the same language, the later one on top of the
// earlier.
LanguageTexts& RouteListTextBuilder::SelectOrAdd(uint16_t langId) {
    for (size_t i = 0; i < m_languages.size(); ++i) {
        if (m_languages[i].m_langId == langId) {
            m_current = static_cast<int32_t>(i);
            return m_languages[i];
        }
    }
    LanguageTexts& added = m_languages.emplace_back();
    added.m_langId = langId;
    m_current = static_cast<int32_t>(m_languages.size() - 1);
    return added;
}

// Walks kReadOrder and stores each template found or defaulted in language, handling the common
// "at" text and the word order as steps of their own. Keys that are lacking are gathered and filed
// in m_lacking under the section's name, but not for a table that does not seem to exist. An
// exception passes through to LoadFromIni with the texts stored so far left in place.
void RouteListTextBuilder::ReadDescriptionSection(const IniReader& ini, const ExtBSTR& section,
                                                  int32_t n, LanguageTexts& language) {
    auto read = [&](const char16_t* key, const Text& defaultValue) {
        return U(ini(section, ExtBSTR(key), B(defaultValue)));
    };
    // A lacking flag counts as set, and case does not matter; a value other than "TRUE", such as
    // "1", reads as false.
    auto readBool = [&](const char16_t* key) { return Upper(read(key, u"TRUE")) == u"TRUE"; };
    // Whether the table is there at all, and the keys with a text of their own that it lacks.
    bool present = n > 0;
    std::vector<Text> lacking;
    // A key's value, or defaultValue when the table lacks it; a lacking key counts when
    // its fallback is a text of its own.
    auto readTemplate = [&](const TemplateKey& key, const Text& defaultValue) {
        // The marker, not defaultValue, goes to the reader, since otherwise a value equal to the
        // default could not be told from a lacking key.
        Text value = read(key.Key, kAbsent);
        if (value != kAbsent) {
            present = true;
            return value;
        }
        if (key.CopyOf < 0 && key.Fallback[0] != u'\0') {
            lacking.emplace_back(key.Key);
        }
        return defaultValue;
    };
    // A table whose reading ends early (no templates where a copy needs them) still names
    // the keys it lacked so far.
    const auto noteLacking = [&] {
        if (present && !lacking.empty()) {
            m_lacking.push_back({U(section), std::move(lacking)});
        }
    };
    try {
        Text atDefault;
        for (int index : kReadOrder) {
            if (index == kAtDefault) {
                atDefault = read(u"at_default", Text());
                present = present || !atDefault.empty();
                continue;
            }
            if (index == kWordOrder) {
                // "xorder" wins over "order" where a table has both.
                Text order = read(u"xorder", Text());
                if (order.empty()) {
                    order = read(u"order", Text());
                }
                present = present || !order.empty();
                // Just the unnumbered table looks in the section "Language" for an order; a
                // numbered one without its own keeps the default positions.
                if (n == 0 && order.empty()) {
                    order = U(ini(ExtBSTR(u"Language"), ExtBSTR(u"order"), ExtBSTR(u"")));
                    if (order.empty()) {
                        order = U(ini(ExtBSTR(u"NewDescription"), ExtBSTR(u"order"), ExtBSTR(u"")));
                    }
                }
                // Resets first, so a tag the order does not name keeps its default position. It
                // may then share a slot with a named tag: for "destp,desto,verb" destp goes to 0,
                // where the unnamed locp still is, and whichever of them is set last shows.
                language.m_positions = kDefaultPositions;
                size_t start = 0;
                // Only ten positions exist: fields from the eleventh on are ignored.
                for (int32_t field = 0; field < static_cast<int32_t>(kSlotCount); ++field) {
                    const auto comma = order.find(u',', start);
                    const Text name =
                        Trim(order.substr(start, comma == Text::npos ? Text::npos : comma - start));
                    // An empty field ends the list, so in "locp,,verb" the verb is not reached and
                    // stays at 6. An empty order ends here at once and leaves the defaults.
                    if (name.empty()) {
                        break;
                    }
                    // A name that matches no tag is ignored but still uses up its position, so the
                    // fields behind it do not move forward.
                    for (size_t tag = 0; tag < kTagNames.size(); ++tag) {
                        if (name == kTagNames[tag]) {
                            language.m_positions[tag] = field;
                        }
                    }
                    if (comma == Text::npos) {
                        break;
                    }
                    start = comma + 1;
                }
                continue;
            }
            const TemplateKey& key = kTemplates[static_cast<size_t>(index)];
            // The German fallbacks belong to the unnumbered table. In a numbered one a lacking
            // text stays empty rather than putting a German word into another language's sentence.
            Text defaultValue = n == 0 ? Text(key.Fallback) : Text();
            // A lacking "onto", for example, takes whatever text "on" (32) was given or defaulted
            // to, not a fixed word.
            if (key.CopyOf >= 0) {
                defaultValue = U(language.Template(static_cast<size_t>(key.CopyOf)));
            }
            Text value;
            if (key.At) {
                value = read(key.Key, kAtMarker);
                if (value == kAtMarker) {
                    // "at_default" comes first, if it has text. Without it the unnumbered table
                    // uses the template's fallback and a numbered one stays empty.
                    value = !atDefault.empty() || n > 0 ? atDefault : Text(key.Fallback);
                    if (atDefault.empty() && key.Fallback[0] != u'\0') {
                        lacking.emplace_back(key.Key);
                    }
                } else {
                    present = true;
                }
            } else if (key.Kind == Separable::OwnFlag) {
                // A non-empty separable form is taken in place of the plain one and sets the flag,
                // which makes FillManeuverSlots put the text in the xverb position. Otherwise the
                // plain key is read and the flag is left alone.
                value = read(key.XKey, Text());
                if (!value.empty()) {
                    present = true;
                    language.m_xVerb[static_cast<size_t>(key.Flag)] = true;
                } else {
                    value = readTemplate(key, defaultValue);
                }
            } else if (key.Kind == Separable::NeedsFlag) {
                // The plain form is read first and becomes the default of the separable one.
                // Without the flag the x key is not even asked for, so a preposition cannot switch
                // to the separable form while its verb keeps the plain one.
                value = readTemplate(key, defaultValue);
                if (language.m_xVerb[static_cast<size_t>(key.Flag)]) {
                    value = read(key.XKey, value);
                }
            } else {
                value = readTemplate(key, defaultValue);
            }
            Store(language, static_cast<size_t>(index), value);
        }
        // These four say whether the word goes in front of the name ("Grenze X") or behind it ("X
        // Grenze"); JoinWord applies them.
        language.m_harbourPrefix = readBool(u"harbour_prefix");
        language.m_borderPrefix = readBool(u"border_prefix");
        language.m_ferryPrefix = readBool(u"ferry_prefix");
        language.m_piggybackPrefix = readBool(u"piggyback_prefix");
    } catch (...) {
        noteLacking();
        throw;
    }
    noteLacking();
}

// Replaces all languages in three passes: the description tables, the "ParseText" prefix tables,
// then the defaults for prefixes that are still open. Language 0 is made first and belongs to the
// unnumbered tables.
void RouteListTextBuilder::LoadFromIni(const IniReader& ini) {
    m_languages.clear();
    m_languages.emplace_back();
    m_lacking.clear();
    m_current = 0;

    // Each table is read by the keys it may hold; a key no table lists (a comment, a key of a
    // later release, a misspelt one) is never asked for, and a listed key the table lacks
    // keeps its fallback.
    try {
        // Table 0 is read unconditionally. The numbered ones end at the first without a
        // LanguageID, so a gap hides the tables behind it: with no "NewDescription2",
        // "NewDescription3" is not read.
        for (int32_t n = 0;; ++n) {
            const ExtBSTR section = B(Section(u"NewDescription", n));
            LanguageTexts* language = &m_languages[0];
            if (n > 0) {
                const Text id = U(ini(section, ExtBSTR(u"LanguageID"), ExtBSTR(u"")));
                if (id.empty()) {
                    break;
                }
                language = &SelectOrAdd(ParseLanguageId(id));
            } else {
                m_current = 0;
            }
            ReadDescriptionSection(ini, section, n, *language);
        }
    } catch (const std::exception&) {
        // What was read stays.
    }

    // Has its own try block, so a description table that fails does not keep the prefixes from
    // being read.
    try {
        for (int32_t n = 0;; ++n) {
            const ExtBSTR section = B(Section(u"ParseText", n));
            LanguageTexts* language = &m_languages[0];
            if (n > 0) {
                const Text id = U(ini(section, ExtBSTR(u"LanguageID"), ExtBSTR(u"")));
                if (id.empty()) {
                    break;
                }
                // A language first met here is added with prefixes but without templates; it can
                // prefix junction names, while BuildRouteListStrings refuses it.
                language = &SelectOrAdd(ParseLanguageId(id));
            }
            // Starts an empty set, so a second table for the same language replaces the earlier
            // prefixes as a whole, unlike the templates.
            language->m_prefixes.emplace();
            for (size_t k = 0; k < kPrefixCount; ++k) {
                (*language->m_prefixes)[k] =
                    ini(section, ExtBSTR(kPrefixKeys[k]), ExtBSTR(kPrefixDefault));
            }
        }
    } catch (const std::exception&) {
        // What was read stays.
    }

    // Gives languages without a "ParseText" table a full set as well, so that after this loop no
    // prefix still holds the "__def__" marker.
    for (LanguageTexts& language : m_languages) {
        if (!language.m_prefixes) {
            language.m_prefixes.emplace();
            language.m_prefixes->fill(ExtBSTR(kPrefixDefault));
        }
        auto& prefixes = *language.m_prefixes;
        // A lacking prefix becomes its own key, and the blank that separates it from the name is
        // added here: "AK" is stored as "AK ".
        for (size_t k = 0; k < 4; ++k) {
            if (U(prefixes[k]) == kPrefixDefault) {
                prefixes[k] = ExtBSTR(kPrefixKeys[k]);
            }
            prefixes[k] = B(U(prefixes[k]) + u" ");
        }
        // Runs after the first four are finished, because a lacking "noname" form copies its
        // counterpart with the blank already in it; adding another would double it.
        for (size_t k = 4; k < kPrefixCount; ++k) {
            prefixes[k] =
                U(prefixes[k]) == kPrefixDefault ? prefixes[k - 4] : B(U(prefixes[k]) + u" ");
        }
    }
    // SelectOrAdd moved m_current while the tables were read; this puts it back to the first
    // language.
    m_current = m_languages.empty() ? -1 : 0;
}

// Takes the languages from settings under keys such as "Language.0.LangID" and
// "Language.0.parse.3". A count of 0 or less leaves the present languages untouched; otherwise
// they are all replaced. No templates are set here, and prefixes are used as stored, without the
// blank LoadFromIni adds.
void RouteListTextBuilder::LoadLanguageMap(PropertyStore& settings) {
    const int32_t count = settings.ReadInt(ExtBSTR(u"LanguageMap.Count"), 0);
    if (count <= 0) {
        return;
    }
    m_languages.clear();
    // No language is selected afterwards, so SelectLanguage has to be called before a text method
    // can use the new ones.
    m_current = -1;
    for (int32_t i = 0; i < count; ++i) {
        const Text base = u"Language." + Decimal(i) + u".";
        LanguageTexts& language = m_languages.emplace_back();
        language.m_langId =
            static_cast<uint16_t>(settings.ReadInt(B(base + u"LangID"), 0) & 0xFFFF);
        if (settings.ReadBool(B(base + u"parse"), false)) {
            language.m_prefixes.emplace();
            for (size_t k = 0; k < kPrefixCount; ++k) {
                ExtBSTR value;
                settings.ReadString(B(base + u"parse." + Decimal(static_cast<int64_t>(k))), value);
                (*language.m_prefixes)[k] = value;
            }
        }
    }
}

// Picks the best match: the exact id, else the neutral entry of the same primary language
// (sublanguage 0), else the first entry of that primary language, else the first entry of all. For
// 3079 (primary 7, sublanguage 3) among 1033, 1031 and 7, the choice moves from 1033 to 1031 and
// ends at 7. With no languages m_current stays -1.
void RouteListTextBuilder::SelectLanguage(uint16_t langId) {
    m_current = -1;
    bool primaryFound = false;
    bool neutralFound = false;
    for (size_t i = 0; i < m_languages.size(); ++i) {
        const uint16_t id = m_languages[i].m_langId;
        if (id == langId) {
            m_current = static_cast<int32_t>(i);
            return;
        }
        if (i == 0) {
            m_current = 0;
        }
        // Once a neutral entry is found, nothing but an exact match can replace it; the loop goes
        // on for that reason.
        if (neutralFound || (id & 0x3FF) != (langId & 0x3FF)) {
            continue;
        }
        if ((id >> 10) == 0) {
            m_current = static_cast<int32_t>(i);
            neutralFound = true;
        } else if (!primaryFound) {
            m_current = static_cast<int32_t>(i);
            primaryFound = true;
        }
    }
}

// Compares the whole id, without the fallbacks of SelectLanguage, so it tells whether a selection
// would be exact.
bool RouteListTextBuilder::HasLanguage(uint16_t langId) const {
    for (const LanguageTexts& language : m_languages) {
        if (language.m_langId == langId) {
            return true;
        }
    }
    return false;
}

// Replaces whatever the position holds, so of two tags sharing a position the last one set wins;
// an empty text clears the slot again.
void RouteListTextBuilder::SetSlot(const LanguageTexts& language, ESentenceTag tag,
                                   const ExtBSTR& text) {
    m_slots[static_cast<size_t>(language.m_positions[tag])] = text;
}

// Puts the words of the maneuver itself into the slots: verb, direction, extent and, for ferries
// and roundabouts, the destination. It does not clear anything beforehand, so it counts on
// BuildRouteListStrings having emptied m_slots, and it overwrites location slots that were already
// filled.
void RouteListTextBuilder::FillManeuverSlots(const RouteListEntry& entry,
                                             const LanguageTexts& language) {
    const int kind = entry.m_ManeuverKind;
    const int grade = entry.m_Direction;
    const int side = entry.m_Turn;
    const bool realFerry = entry.m_RealFerry != 0;
    auto t = [&](size_t index) -> const ExtBSTR& { return language.Template(index); };
    // Sends a verb to the xverb position when the language gave a separable form for it, so the
    // word order can place it apart from the plain verb.
    auto verbSlot = [&](int flag) {
        return language.m_xVerb[static_cast<size_t>(flag)] ? stXverb : stVerb;
    };

    // Ferry and piggyback stations need no left, right or half: kind 4 goes aboard, 5 takes the
    // "exit" verb and the others "stay". The early return keeps direction words out of these
    // sentences.
    if (entry.m_LocationType == 11) {
        if (kind == 4) {
            if (realFerry) {
                SetSlot(language, verbSlot(2), t(6));
                SetSlot(language, stDestp, t(31));
            } else {
                SetSlot(language, verbSlot(4), t(43));
                SetSlot(language, stDestp, t(44));
            }
        } else {
            SetSlot(language, stVerb, kind == 5 ? t(34) : t(10));
        }
        return;
    }
    // Set ahead of the switch, because kinds 1 and 2 may take the extent word back. Kinds 6 to 8
    // are left out: they have wording of their own, and for 8 m_Direction is a number to print,
    // not an extent.
    if (kind != 6 && kind != 7 && kind != 8) {
        if (grade == 1) {
            SetSlot(language, stAvext, t(0));
        } else if (grade == 2) {
            SetSlot(language, stAvext, t(1));
        }
        if (side == 0) {
            SetSlot(language, stAvdir, t(2));
        } else if (side == 1) {
            SetSlot(language, stAvdir, t(25));
        } else if (side == 2) {
            SetSlot(language, stAvdir, t(26));
        }
    }
    switch (kind) {
    case 0:
        SetSlot(language, stVerb, t(27));
        break;
    case 1:
    case 2:
        SetSlot(language, stVerb, kind == 1 ? t(3) : t(4));
        // A language may have one word for the whole turn; the extent slot is then emptied, or
        // "half" would be said twice. With the German fallbacks "turnhalf" is empty, so kind 2,
        // grade 1, side 2 stays in parts: "halb", "rechts", "abbiegen".
        if (grade == 1 && t(7).Length() > 0) {
            SetSlot(language, stVerb, t(7));
            SetSlot(language, stAvext, ExtBSTR());
        } else if (kind == 2 && grade == 2 && t(39).Length() > 0) {
            SetSlot(language, stVerb, t(39));
            SetSlot(language, stAvext, ExtBSTR());
        }
        break;
    case 3:
        SetSlot(language, stVerb, t(5));
        break;
    case 4:
        SetSlot(language, stVerb, t(33));
        break;
    case 5:
        SetSlot(language, stVerb, t(34));
        break;
    case 6:
        SetSlot(language, verbSlot(0), t(8));
        SetSlot(language, stDestp, t(22));
        SetSlot(language, stDesto, t(13));
        break;
    case 7:
        SetSlot(language, verbSlot(1), t(10));
        SetSlot(language, stDestp, t(23));
        SetSlot(language, stDesto, t(13));
        break;
    case 8: {
        Text exit;
        // Without an "Xth" text the number is set directly before "xpossible": 3 gives
        // "3.Möglichkeit". With one, 1 to 3 use the templates 35 to 37 (2 picks 36, "second"), and
        // other numbers get the ending, so 5 with "th" and "exit" reads "5th exit".
        if (t(38).Length() == 0) {
            exit = Decimal(grade) + U(t(11));
        } else if (grade >= 1 && grade <= 3) {
            exit = U(t(size_t{34} + static_cast<size_t>(grade))) + u" " + U(t(11));
        } else {
            exit = Decimal(grade) + U(t(38)) + u" " + U(t(11));
        }
        // The exit takes over the location slots, replacing a place name set earlier, and the
        // roundabout goes to the addition slots, which leaves the destination free for the road
        // that follows.
        SetSlot(language, stLocp, t(24));
        SetSlot(language, stLoco, B(exit));
        SetSlot(language, verbSlot(3), t(9));
        SetSlot(language, stAddp, t(30));
        SetSlot(language, stAddo, t(13));
        break;
    }
    default:
        break;
    }
}

// Builds the entry's direction text, then its description. lastDirection, previousLocation and
// previousRealFerry are read or updated for the caller, who passes the same variables for the next
// entry. An evaluation of 3 asks for the short form.
void RouteListTextBuilder::BuildRouteListStrings(const RouteListEntry& entry, ExtBSTR& description,
                                                 ExtBSTR& direction, ExtBSTR& lastDirection,
                                                 ExtBSTR& previousLocation, int32_t evaluation,
                                                 uint8_t& previousRealFerry) {
    try {
        description = ExtBSTR(u"");
        direction = ExtBSTR(u"");
        if (m_current < 0 || m_current >= static_cast<int32_t>(m_languages.size())) {
            throw RtgException(E_FAIL, ExtBSTR(u"Language not supported"));
        }
        const LanguageTexts& language = m_languages[static_cast<size_t>(m_current)];
        if (!language.m_templates) {
            throw RtgException(E_FAIL, ExtBSTR(u"Language not supported(nrl)"));
        }
        auto t = [&](size_t index) { return U(language.Template(index)); };
        // The slots are a member and still hold the previous entry's words; a tag this entry does
        // not set would otherwise repeat them.
        for (ExtBSTR& slot : m_slots) {
            slot = ExtBSTR();
        }
        const bool realFerry = entry.m_RealFerry != 0;
        const Text name = U(entry.m_DirectionInfo);
        if (entry.m_DirInfoNodeType == 9) {
            direction = B(JoinWord(t(29), name, language.m_borderPrefix));
        } else if (entry.m_DirInfoNodeType == 11) {
            direction = B(realFerry ? JoinWord(t(12), name, language.m_harbourPrefix)
                                    : JoinWord(t(45), name, language.m_piggybackPrefix));
        } else {
            direction = B(name);
        }

        if (entry.m_Importance != 1) {
            const int kind = entry.m_ManeuverKind;
            const int type = entry.m_LocationType;
            const Text location = U(entry.m_LocationInfo);
            // A place is named when it differs from the last one named, so several maneuvers at
            // one junction mention it once. Stations (type 11) are named each time, and entries of
            // importance 12 or more name no place.
            if (entry.m_Importance < 12 && (location != U(previousLocation) || type == 11)) {
                // An empty location leaves the remembered one alone, so for the sequence A, empty,
                // A the place is not named a second time.
                if (!location.empty()) {
                    previousLocation = B(location);
                }
                // Pairs of location type and the index of the template used as its preposition.
                // Types 9 and 11 are handled below because a word of their own is joined to the
                // name.
                static constexpr std::array<std::pair<int, size_t>, 5> kAt{
                    {{4, 15}, {5, 16}, {6, 17}, {7, 18}, {10, 21}}};
                for (const auto& [locationType, index] : kAt) {
                    if (type == locationType && !location.empty()) {
                        SetSlot(language, stLocp, B(t(index)));
                        SetSlot(language, stLoco, B(location));
                    }
                }
                if (type == 9) {
                    SetSlot(language, stLocp, B(t(19)));
                    SetSlot(language, stLoco,
                            B(JoinWord(t(29), location, language.m_borderPrefix)));
                } else if (type == 11) {
                    // An entry without the ferry mark that directly follows one with it still
                    // counts as a harbour; it is a piggyback station when neither has the mark.
                    const bool piggyback = !realFerry && previousRealFerry == 0;
                    const Text station = piggyback ? t(45) : t(12);
                    const bool prefix =
                        piggyback ? language.m_piggybackPrefix : language.m_harbourPrefix;
                    const Text loco =
                        location.empty() ? station : JoinWord(station, location, prefix);
                    SetSlot(language, stLoco, B(loco));
                    if (!loco.empty()) {
                        SetSlot(language, stLocp, B(piggyback ? t(46) : t(20)));
                    }
                }
            }
            // Comes after the location, which kind 8 replaces, and before the road, which has to
            // overwrite or complete the destination chosen here.
            FillManeuverSlots(entry, language);
            const Text road = U(entry.m_SuccessorRoad);
            const int grade = entry.m_Direction;
            // Kinds 6 and 7 keep the roundabout as their destination, so the road is not mentioned
            // there.
            if (!road.empty() && kind != 6 && kind != 7) {
                // At a station, other kinds than 5 keep the preposition FillManeuverSlots chose,
                // for instance that of "onto_ferry".
                if (!(type == 11 && kind != 5)) {
                    SetSlot(language, stDestp,
                            B(kind == 0                 ? t(41)
                              : kind == 1 && grade == 0 ? t(32)
                                                        : t(40)));
                }
                SetSlot(language, stDesto, B(road));
            }
            auto& destoSlot = m_slots[static_cast<size_t>(language.m_positions[stDesto])];
            // The ferry word is joined to the line's name, or stands alone when there is none,
            // replacing the bare road name set above.
            if (kind == 4 && type == 11) {
                const Text ferry = realFerry ? t(28) : t(42);
                const bool prefix = realFerry ? language.m_ferryPrefix : language.m_piggybackPrefix;
                destoSlot = B(road.empty() ? ferry : JoinWord(ferry, road, prefix));
            }
            // A preposition without an object is taken back, so a sentence cannot end in a lone
            // "auf".
            if (destoSlot.Length() == 0) {
                SetSlot(language, stDestp, ExtBSTR());
            }

            const auto slotOf = [&](ESentenceTag tag) {
                return static_cast<size_t>(language.m_positions[tag]);
            };
            Text joined;
            for (size_t slot = 0; slot < kSlotCount; ++slot) {
                if (m_slots[slot].Length() == 0) {
                    continue;
                }
                // The short form keeps verb, direction and extent. Kinds 6 and 7 stay whole, since
                // the verb alone would not tell that a roundabout is meant, and kind 8 loses just
                // its destination, so the exit to take is still named.
                if (evaluation == 3) {
                    const bool wordSlot = slot == slotOf(stVerb) || slot == slotOf(stAvdir) ||
                                          slot == slotOf(stAvext);
                    const bool keep =
                        wordSlot || kind == 6 || kind == 7 ||
                        (kind == 8 && slot != slotOf(stDestp) && slot != slotOf(stDesto));
                    if (!keep) {
                        continue;
                    }
                }
                joined += U(m_slots[slot]);
                // A blank follows each slot, so the description ends in one unless the toll note
                // is appended behind it.
                joined += u' ';
            }
            if (entry.m_TollFlag != 0) {
                joined += t(14);
            }
            description = B(joined);
        } else {
            // Importance 1 entries show their node text as it is; no slots are filled, so the
            // remembered location is unchanged too.
            description = entry.m_NodeText;
        }
        // An entry without a direction leaves the last known one standing for the caller.
        if (direction.Length() > 0) {
            lastDirection = direction;
        }
        // Updated for importance 1 entries as well, because the station test looks at the directly
        // preceding entry.
        previousRealFerry = entry.m_RealFerry;
    } catch (RtgException& error) {
        error.AddLocation(ExtBSTR(u"BuildRouteListStrings"));
        throw;
    }
}

// Puts the current language's prefix before a junction name in place. Without a current language
// or prefixes, for empty text or for a code other than 4 to 7, the text is left unchanged and
// nothing is reported.
void RouteListTextBuilder::PrefixJunctionName(ExtBSTR& text, int32_t nodeCode) const {
    if (m_current < 0 || m_current >= static_cast<int32_t>(m_languages.size())) {
        return;
    }
    const LanguageTexts& language = m_languages[static_cast<size_t>(m_current)];
    if (!language.m_prefixes || nodeCode == 0 || nodeCode == 10 || text.Length() == 0) {
        return;
    }
    size_t index = 0;
    switch (nodeCode) {
    case 6:
        index = 0;
        break;
    case 7:
        index = 1;
        break;
    case 5:
        index = 2;
        break;
    case 4:
        index = 3;
        break;
    default:
        return;
    }
    // A name in parentheses takes the "noname" form four places on: code 7 with "(A1)" gives index
    // 1 + 4 = 5, "AKnoname". The empty text was ruled out above, so there is a first character to
    // read.
    if (text.Get()[0] == u'(') {
        index += 4;
    }
    text = B(U((*language.m_prefixes)[index]) + U(text));
}

} // namespace rtg
