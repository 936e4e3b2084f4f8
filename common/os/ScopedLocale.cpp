#include "common/os/ScopedLocale.h"

#include <atomic>
#include <map>
#include <mutex>
#include <set>
#include <string>

#include "common/log/LogClient.h"

namespace {

constexpr const char* kChannel = "CVN.KE";

// Locales made once per name and kept until the module goes: making one reads the locale's
// data, which costs more than most scopes that switch to it take. One locale object may be in
// use on several threads at once; it is never changed after it was made.
class LocaleCache {
public:
    LocaleCache() = default;
    LocaleCache(const LocaleCache&) = delete;
    LocaleCache& operator=(const LocaleCache&) = delete;
    ~LocaleCache() {
        const std::lock_guard<std::mutex> guard(m_lock);
        for (const auto& [name, locale] : m_made) {
            freelocale(locale);
        }
        m_made.clear();
        s_closed = true;
    }

    // The locale of the name, null when it cannot be made. The first failure of each name is
    // logged: the host lacks that locale, and what the scopes format follows "C" instead.
    locale_t Find(const std::string& name) {
        const std::lock_guard<std::mutex> guard(m_lock);
        if (const auto it = m_made.find(name); it != m_made.end()) {
            return it->second;
        }
        const locale_t locale =
            newlocale(LC_ALL_MASK, name.c_str(), static_cast<locale_t>(nullptr));
        if (locale != nullptr) {
            m_made.emplace(name, locale);
        } else if (m_missing.insert(name).second) {
            LogFormat(kChannel, loglevel::Warning,
                      R"(The locale "%s" is not available on this host: "C" is used instead)",
                      name.c_str());
        }
        return locale;
    }

    // Set once the cache is destroyed: scopes in later static destructors make their own.
    static bool Closed() noexcept { return s_closed.load(); }

private:
    static inline std::atomic<bool> s_closed{false};
    std::mutex m_lock;
    std::map<std::string, locale_t> m_made;
    std::set<std::string> m_missing; // the names already logged as missing
};

LocaleCache& Cache() {
    static LocaleCache cache;
    return cache;
}

} // namespace

ScopedLocale::ScopedLocale(const char* locale)
    : m_previous(uselocale(static_cast<locale_t>(nullptr))) {
    const std::string name = locale != nullptr ? locale : "C";
    if (!LocaleCache::Closed()) {
        m_own = Cache().Find(name);
        if (m_own == nullptr) {
            m_own = Cache().Find("C");
        }
    } else {
        m_owned = true;
        m_own = newlocale(LC_ALL_MASK, name.c_str(), static_cast<locale_t>(nullptr));
        if (m_own == nullptr) {
            m_own = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
        }
    }
    if (m_own != nullptr) {
        uselocale(m_own);
    }
}

ScopedLocale::~ScopedLocale() {
    // The saved handle is either LC_GLOBAL_LOCALE or a locale that an enclosing scope still
    // holds, so switching back cannot fail.
    uselocale(m_previous);
    if (m_owned && m_own != nullptr) {
        freelocale(m_own);
    }
}
