#include "kernel/layers/builtin/TownTextSearch.h"

#include "testing/doubles/AddressEngineDoubles.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <string>
#include <thread>

namespace {

using namespace builtinlayers;

std::string Formatted(double value) {
    char text[32];
    std::snprintf(text, sizeof(text), "%.10g", value);
    return text;
}

// A paint thread formats numbers while a town search runs: it keeps its "." decimals, and
// the process locale is the same after the search.
TEST(TownTextSearchThreads, OtherThreadsKeepTheirLocaleDuringASearch) {
    enginedoubles::TransformRegistration transform;
    enginedoubles::StubEngine engine;
    enginedoubles::StubHit hit;
    hit.texts = {{"City", "Berg"}};
    engine.answers = {{0, {hit}}};
    std::string during;
    engine.duringSearch = [&during] {
        std::thread paint([&during] { during = Formatted(0.04); });
        paint.join();
    };
    const std::string before = std::setlocale(LC_ALL, nullptr);
    std::mutex lock;
    ParsedAddressInput input;
    input.town = u"Berg";
    TownTextSearchEngine search(engine, lock, {}, input, 0);
    ASSERT_TRUE(search.Execute());
    EXPECT_EQ(during, "0.04");
    EXPECT_EQ(std::setlocale(LC_ALL, nullptr), before);
    EXPECT_EQ(Formatted(0.04), "0.04");
}

} // namespace
