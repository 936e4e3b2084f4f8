#include "kernel/geoquery/AddressInput.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace geoquery {
namespace {

// Two threads build at once: the first build of the process creates the field registry, and
// every build comes out as if it had run alone.
TEST(AddressInputThreads, BuildsFromTwoThreadsDoNotMix) {
    constexpr int kRounds = 200;
    auto run = [](const std::u16string& town, const std::u16string& street, bool& same) {
        same = true;
        for (int i = 0; i < kRounds; ++i) {
            CAddressInput input;
            input.Build({{town, "TOWN", 0, 0x040F}, {street, "STREET", 0, 0x058F}}, 0);
            same = same && input.m_town == town && input.m_houseNumberFrom == 7;
        }
    };
    bool firstSame = false;
    bool secondSame = false;
    std::thread first(run, u"Berlin", u"Hauptstra\u00DFe 7", std::ref(firstSame));
    std::thread second(run, u"Potsdam", u"7 Main Street", std::ref(secondSame));
    first.join();
    second.join();
    EXPECT_TRUE(firstSame);
    EXPECT_TRUE(secondSame);
}

} // namespace
} // namespace geoquery
