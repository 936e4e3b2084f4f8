/*
 * Turns a POSIX locale name into a language identifier by parsing its language and region and
 * scanning a fixed table. GetUserDefaultLangID answers from the atomic override when one is set,
 * else from the first locale variable that is not empty. That variable decides alone: if its name
 * is not recognised, the default is returned and the later variables are not consulted.
 */
#include "platform/base/LanguageId.h"

#include "platform/base/Environment.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace {

// 0: no override; else 0x10000 | the identifier.
std::atomic<uint32_t> g_override{0};
// Bit 16 lies above every 16-bit LANGID, so even an override of 0 is stored as 0x10000 and differs
// from no override.
constexpr uint32_t kOverrideSet = 0x10000;

struct LocaleLanguage {
    const char* language; // ISO 639 code
    const char* region;   // ISO 3166 code, null for the language's default
    LANGID id;
};

// Languages with their usual regions; the first row of a language is its default.
constexpr LocaleLanguage kLanguages[] = {
    {"en", nullptr, 0x0409}, {"en", "GB", 0x0809},    {"en", "AU", 0x0C09},
    {"en", "CA", 0x1009},    {"de", nullptr, 0x0407}, {"de", "CH", 0x0807},
    {"de", "AT", 0x0C07},    {"fr", nullptr, 0x040C}, {"fr", "BE", 0x080C},
    {"fr", "CA", 0x0C0C},    {"fr", "CH", 0x100C},    {"it", nullptr, 0x0410},
    {"es", nullptr, 0x0C0A}, {"nl", nullptr, 0x0413}, {"nl", "BE", 0x0813},
    {"pt", nullptr, 0x0816}, {"pt", "BR", 0x0416},    {"da", nullptr, 0x0406},
    {"sv", nullptr, 0x041D}, {"nb", nullptr, 0x0414}, {"no", nullptr, 0x0414},
    {"fi", nullptr, 0x040B}, {"pl", nullptr, 0x0415}, {"cs", nullptr, 0x0405},
    {"hu", nullptr, 0x040E}, {"el", nullptr, 0x0408}, {"tr", nullptr, 0x041F},
    {"ru", nullptr, 0x0419}, {"ja", nullptr, 0x0411}, {"zh", nullptr, 0x0804},
};

} // namespace

LANGID LangIdFromLocaleName(const char* name) noexcept {
    if (name == nullptr) {
        return kDefaultLangId;
    }
    // language[_REGION][.codeset][@modifier]
    char language[4] = {};
    // Four zeroed chars take at most three letters, so the text stays terminated for strcmp.
    char region[4] = {};
    size_t i = 0;
    while (name[i] >= 'a' && name[i] <= 'z' && i < 3) {
        language[i] = name[i];
        ++i;
    }
    // A language is two or three lower-case letters followed by the end or a separator: "C" fails
    // with no letters, "english" at its fourth.
    if (i < 2 || (name[i] != '\0' && name[i] != '_' && name[i] != '.' && name[i] != '@')) {
        return kDefaultLangId;
    }
    if (name[i] == '_') {
        const char* r = name + i + 1;
        size_t j = 0;
        while (r[j] >= 'A' && r[j] <= 'Z' && j < 3) {
            region[j] = r[j];
            ++j;
        }
    }
    LANGID found = 0;
    for (const LocaleLanguage& entry : kLanguages) {
        if (std::strcmp(entry.language, language) != 0) {
            continue;
        }
        if (entry.region == nullptr) {
            // The default row is only remembered, since a regional row may follow: de_CH first
            // finds 0x0407 and then returns 0x0807, while de_LU keeps 0x0407.
            if (found == 0) {
                found = entry.id;
            }
        } else if (std::strcmp(entry.region, region) == 0) {
            return entry.id;
        }
    }
    return found != 0 ? found : kDefaultLangId;
}

LANGID GetUserDefaultLangID() noexcept {
    const uint32_t fixed = g_override.load(std::memory_order_acquire);
    if (fixed != 0) {
        return static_cast<LANGID>(fixed & 0xFFFF);
    }
    // ReadSetting treats an empty variable as unset, so an empty LC_ALL lets LC_MESSAGES decide.
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        if (const std::optional<std::string> value = platform::base::ReadSetting(variable)) {
            return LangIdFromLocaleName(value->c_str());
        }
    }
    return kDefaultLangId;
}

void SetUserDefaultLangIDForTesting(std::optional<LANGID> langId) noexcept {
    g_override.store(langId ? (kOverrideSet | *langId) : 0, std::memory_order_release);
}
