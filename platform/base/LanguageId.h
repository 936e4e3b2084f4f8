#pragma once
// The user's default language identifier, taken from the process locale (LC_ALL, then
// LC_MESSAGES, then LANG): a language such as "de_DE.UTF-8" gives 0x0407. A locale that
// names no language ("C", "POSIX", unset) or one not in the table gives 0x0409 (English,
// United States). Tests may fix the answer. Any thread may call.

#include <cstdint>
#include <optional>

using LANGID = uint16_t;

inline constexpr LANGID kDefaultLangId = 0x0409;

LANGID GetUserDefaultLangID() noexcept;

// The identifier for a locale name ("de_DE.UTF-8", "fr", "en_GB"); 0x0409 when it names none.
LANGID LangIdFromLocaleName(const char* name) noexcept;

// For tests only: a fixed answer of GetUserDefaultLangID, or none to read the locale again.
void SetUserDefaultLangIDForTesting(std::optional<LANGID> langId) noexcept;
