#include "common/os/ScopedLocale.h"

namespace {

locale_t NewLocale(const char* name) {
    return newlocale(LC_ALL_MASK, name != nullptr ? name : "C", static_cast<locale_t>(nullptr));
}

} // namespace

ScopedLocale::ScopedLocale(const char* locale)
    : m_previous(uselocale(static_cast<locale_t>(nullptr))) {
    m_own = NewLocale(locale);
    if (m_own == nullptr) {
        m_own = NewLocale("C");
    }
    if (m_own != nullptr) {
        uselocale(m_own);
    }
}

ScopedLocale::~ScopedLocale() {
    // The saved handle is either LC_GLOBAL_LOCALE or a locale that an enclosing scope still
    // holds, so switching back cannot fail.
    uselocale(m_previous);
    if (m_own != nullptr) {
        freelocale(m_own);
    }
}
