#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <latch>
#include <string>
#include <thread>
#include <vector>

#include "common/text/AnsiString.h"
#include "common/text/Utf8String.h"
#include "common/text/WideString.h"

namespace {

constexpr int kThreads = 4;
constexpr int kStrings = 3000;

std::string Expected(int i) {
    return "Stra\xC3\x9F"
           "e " +
           std::to_string(i);
}

// Four threads take copies of the same records, then the creator drops its strings, and the
// threads read, unshare and drop their copies at once: whichever thread releases a record last
// frees it while the others may just have read it.
TEST(StringThreads, SharedRecordsSurviveConcurrentCopiesAndReleases) {
    std::vector<Utf8String> utf8(kStrings);
    std::vector<WideString> wide(kStrings);
    std::vector<AnsiString> ansi(kStrings);
    for (int i = 0; i < kStrings; ++i) {
        utf8[i] = Utf8String::FromUtf8(Expected(i).c_str());
        wide[i] = WideString::FromUtf8(utf8[i]);
        ansi[i] = AnsiString(utf8[i]);
    }
    std::latch copied(kThreads + 1);
    std::latch dropped(1);
    std::atomic<int> mismatches{0};

    auto work = [&](int seed) {
        std::vector<Utf8String> u(utf8);
        std::vector<WideString> w;
        for (const WideString& s : wide) {
            w.push_back(s);
        }
        std::vector<AnsiString> a(ansi.begin(), ansi.end());
        copied.count_down();
        dropped.wait();
        for (int i = 0; i < kStrings; ++i) {
            if (std::strcmp(u[i].CStr(), Expected(i).c_str()) != 0 ||
                w[i].Length() != u[i].Length() || a[i].Length() != u[i].Length()) {
                ++mismatches;
            }
            if ((i + seed) % 2 == 0) {
                u[i].MakeUpper(); // unshares while other threads still hold the record
                w[i].Append(w[i]);
                a[i] = a[i] + "!";
                if (std::strncmp(u[i].CStr(), "STRA", 4) != 0 ||
                    w[i].Length() != 2 * u[i].Length() || a[i].Length() != u[i].Length() + 1) {
                    ++mismatches;
                }
            }
            u[i].Clear();
            w[i].Clear();
            a[i] = AnsiString();
        }
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back(work, t);
    }
    copied.arrive_and_wait();
    utf8.clear();
    wide.clear();
    ansi.clear();
    dropped.count_down();
    for (std::thread& t : threads) {
        t.join();
    }
    EXPECT_EQ(mismatches.load(), 0);
}

} // namespace
