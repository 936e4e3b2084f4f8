#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "common/text/AnsiString.h"
#include "common/text/Utf8String.h"
#include "common/text/WideString.h"

namespace {

// Four threads copy, change and drop strings that all share the records of a few originals;
// the reference counts must never free a record that another thread still reads.
TEST(StringThreads, SharedRecordsSurviveConcurrentCopiesAndReleases) {
    const Utf8String utf8 = Utf8String::FromUtf8("stra\xC3\x9F"
                                                 "e");
    const WideString wide(u"Hauptstra\u00DFe");
    const AnsiString ansi("Ring");
    std::atomic<int> mismatches{0};
    std::atomic<bool> go{false};

    auto work = [&](int seed) {
        while (!go.load()) {
            std::this_thread::yield();
        }
        std::vector<Utf8String> kept;
        for (int i = 0; i < 4000; ++i) {
            Utf8String u(utf8);
            WideString w = wide;
            AnsiString a;
            a = ansi;
            kept.push_back(u);
            if ((i + seed) % 3 == 0) {
                u.MakeUpper(); // unshares this copy only
                w.Append(u"!");
                a.Append(a);
                if (std::strcmp(u.CStr(), "STRA\xC3\x9F"
                                          "E") != 0 ||
                    w.Length() != 12 || a.Length() != 8) {
                    ++mismatches;
                }
            }
            if (u.Length() != 6) {
                ++mismatches;
            }
            if (kept.size() > 16) {
                kept.erase(kept.begin(), kept.begin() + 8);
            }
        }
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back(work, t);
    }
    go = true;
    for (std::thread& t : threads) {
        t.join();
    }
    EXPECT_EQ(mismatches.load(), 0);
    EXPECT_STREQ(utf8.CStr(), "stra\xC3\x9F"
                              "e");
    EXPECT_EQ(std::u16string(wide.CStr()), u"Hauptstra\u00DFe");
    EXPECT_STREQ(ansi.CStr(), "Ring");
}

} // namespace
