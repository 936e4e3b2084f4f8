/*
 * Checks that threads of one process can add keys to the same ini file without losing any, by
 * letting four threads write 25 keys each and reading all 100 back after the joins.
 */
#include "platform/fs/TextCodec.h"
#include "platform/profile/ProfileStrings.h"
#include "testing/TempTree.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

TEST(ProfileWrite, ConcurrentWritesToOneFileLoseNothing) {
    TempTree tree;
    const std::u16string file = platform::fs::Utf8ToUtf16(tree / "shared.ini");
    constexpr int kThreads = 4;
    constexpr int kKeys = 25;
    std::vector<std::thread> writers;
    for (int t = 0; t < kThreads; ++t) {
        // t is copied because the loop goes on changing it; what is captured by reference outlives
        // the threads through the joins.
        writers.emplace_back([&, t] {
            for (int k = 0; k < kKeys; ++k) {
                const std::u16string key =
                    platform::fs::Utf8ToUtf16("k" + std::to_string(t) + "_" + std::to_string(k));
                EXPECT_TRUE(WritePrivateProfileStringW(u"S", key.c_str(), u"v", file.c_str()));
            }
        });
    }
    for (auto& w : writers) {
        w.join();
    }
    for (int t = 0; t < kThreads; ++t) {
        for (int k = 0; k < kKeys; ++k) {
            const std::u16string key =
                platform::fs::Utf8ToUtf16("k" + std::to_string(t) + "_" + std::to_string(k));
            // Eight units hold either v or the default lost with the terminator.
            char16_t value[8];
            GetPrivateProfileStringW(u"S", key.c_str(), u"lost", value, 8, file.c_str());
            EXPECT_EQ(std::u16string(value), u"v") << platform::fs::Utf16ToUtf8(key);
        }
    }
}

} // namespace
