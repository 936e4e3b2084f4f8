#include "common/os/ScopedLocale.h"

#include <map>
#include <mutex>
#include <string>

namespace {

// Locales are made once per name and kept for the process: making one reads the locale's
// data, which costs more than most scopes that switch to it take. One locale object may be in
// use on several threads at once; it is never changed after it was made.
locale_t SharedLocale(const char* name) {
    static std::mutex lock;
    // Left to the end of the process, so that scopes in static destructors still find it.
    static auto* made = new std::map<std::string, locale_t>;
    const std::string key = name != nullptr ? name : "C";
    const std::lock_guard<std::mutex> guard(lock);
    if (const auto it = made->find(key); it != made->end()) {
        return it->second;
    }
    const locale_t locale = newlocale(LC_ALL_MASK, key.c_str(), static_cast<locale_t>(nullptr));
    if (locale != nullptr) {
        made->emplace(key, locale);
    }
    return locale;
}

} // namespace

ScopedLocale::ScopedLocale(const char* locale)
    : m_previous(uselocale(static_cast<locale_t>(nullptr))) {
    m_own = SharedLocale(locale);
    if (m_own == nullptr) {
        m_own = SharedLocale("C");
    }
    if (m_own != nullptr) {
        uselocale(m_own);
    }
}

ScopedLocale::~ScopedLocale() {
    // The saved handle is either LC_GLOBAL_LOCALE or a locale that an enclosing scope still
    // holds, so switching back cannot fail.
    uselocale(m_previous);
}
