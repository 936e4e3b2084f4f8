/*
 * Checks that a ScopedLocale changes number formatting for its own scope and its own thread and
 * for nothing else. The tests put the thread on a comma locale through ThreadLocale first, so a
 * switch to "C" is visible as "1,5" turning into "1.5". The second test parks a worker inside its
 * scope with a pair of events while the main thread formats and reads the process locale.
 */
#include "common/os/ScopedLocale.h"
#include "platform/sync/SyncObjects.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

constexpr const char* kCommaLocale = "de_DE.UTF-8"; // "," as the decimal separator

std::string Formatted(double value) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.1f", value);
    return buffer;
}

double Parsed(const char* text) {
    return std::strtod(text, nullptr);
}

// Gives the calling thread its own locale for the test's length.
class ThreadLocale {
public:
    // If newlocale returns null the thread keeps the locale it had; Valid() then reports false and
    // the destructor has nothing to undo.
    explicit ThreadLocale(const char* name)
        : m_locale(newlocale(LC_ALL_MASK, name, static_cast<locale_t>(nullptr))) {
        if (m_locale != nullptr) {
            m_previous = uselocale(m_locale);
        }
    }
    ThreadLocale(const ThreadLocale&) = delete;
    ThreadLocale& operator=(const ThreadLocale&) = delete;
    ~ThreadLocale() {
        if (m_locale != nullptr) {
            // The old locale goes back before the free, because freeing a locale that is still
            // current for a thread is undefined.
            uselocale(m_previous);
            freelocale(m_locale);
        }
    }
    bool Valid() const { return m_locale != nullptr; }

private:
    locale_t m_locale;
    locale_t m_previous = LC_GLOBAL_LOCALE;
};

TEST(ScopedLocale, SwitchesNumbersForTheScopeAndNests) {
    ThreadLocale german(kCommaLocale);
    ASSERT_TRUE(german.Valid()) << "the test needs the locale " << kCommaLocale;
    ASSERT_EQ(Formatted(1.5), "1,5");
    {
        ScopedLocale c;
        EXPECT_EQ(Formatted(1.5), "1.5");
        EXPECT_DOUBLE_EQ(Parsed("2.25"), 2.25);
        {
            ScopedLocale inner(kCommaLocale);
            EXPECT_EQ(Formatted(1.5), "1,5");
        }
        EXPECT_EQ(Formatted(1.5), "1.5");
    }
    EXPECT_EQ(Formatted(1.5), "1,5");
    {
        ScopedLocale unknown("xx_NOWHERE.UTF-8");
        EXPECT_EQ(Formatted(1.5), "1.5") << "an unknown locale gives \"C\"";
    }
    EXPECT_EQ(Formatted(1.5), "1,5");
}

TEST(ScopedLocale, OtherThreadsAndTheProcessLocaleAreNotTouched) {
    const std::string processBefore = std::setlocale(LC_ALL, nullptr);
    ThreadLocale german(kCommaLocale);
    ASSERT_TRUE(german.Valid());
    // Both events are manual-reset and start unsignalled, so a SetEvent that comes before the
    // other side waits is not lost.
    HANDLE inside = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE leave = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::string inThread;
    std::thread t([&] {
        ThreadLocale own(kCommaLocale);
        ScopedLocale c;
        inThread = Formatted(1.5);
        // Signalled while c is still alive, so the main thread's checks run during the worker's
        // switch.
        SetEvent(inside);
        WaitForSingleObject(leave, 10000);
    });
    ASSERT_EQ(WaitForSingleObject(inside, 10000), WAIT_OBJECT_0);
    EXPECT_EQ(Formatted(1.5), "1,5") << "this thread formats with its own locale meanwhile";
    EXPECT_EQ(std::setlocale(LC_ALL, nullptr), processBefore);
    SetEvent(leave);
    t.join();
    // Read only after join, which orders the worker's write before this read.
    EXPECT_EQ(inThread, "1.5");
    CloseHandle(inside);
    CloseHandle(leave);
}

} // namespace
