#pragma once
// Switches the calling thread's C run-time locale (all categories) for one scope, so that
// numbers are read and written with the given locale's rules, typically "C" for "." as the
// decimal separator. Only the calling thread is affected: other threads keep formatting with
// their own locale meanwhile. The previous locale comes back on destruction. A locale that
// cannot be set gives "C" instead, and the first scope that asks for it logs a warning on
// "CVN.KE" (once per name for the life of the module). Scopes nest; each one stays on the
// thread that made it.

#include <clocale>
#include <locale.h>

class ScopedLocale {
public:
    explicit ScopedLocale(const char* locale = "C");
    ScopedLocale(const ScopedLocale&) = delete;
    ScopedLocale& operator=(const ScopedLocale&) = delete;
    ~ScopedLocale();

private:
    locale_t m_previous;      // the thread's locale before, or LC_GLOBAL_LOCALE
    locale_t m_own = nullptr; // the locale of this scope, shared from the module's cache
    bool m_owned = false;     // made for this scope alone (after the cache went): freed here
};
