/*
 * Sorts two result lists on two threads at once, one ascending and one descending by population,
 * and compares neighbouring items in each. Sort keys shared between the lists would put one of
 * them in the wrong order. Both threads read the same query.
 */
#include "geocoder/ResultList.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

using namespace geocoder;

namespace {

// Two lists sorted at once by different keys each get their own order.
TEST(ResultListThreads, ConcurrentKeySortsKeepTheirOwnKeys) {
    const CSearchQuery query(ExtBSTR(u""), ExtBSTR(u""), ExtBSTR(u"X"), ExtBSTR(u""), ExtBSTR(u""),
                             ExtBSTR(u""), cctCCPlate, false);
    auto run = [&query](const char16_t* keys, bool ascending) {
        for (int round = 0; round < 50; ++round) {
            CGeocoderSettings settings;
            settings.m_nSearchFlags = kFlagSortByKeys;
            settings.m_SortKeys = ExtBSTR(keys);
            CResultList list(&settings, cfMERCATOR, false, &query, nullptr, ExtBSTR());
            for (int32_t i = 0; i < 40; ++i) {
                ResultItemValues v;
                // 7 and 40 share no factor, so the 40 items take each value from 0 to 39 once, out
                // of order: 0, 7, 14, 21, 28, 35, 2 and so on.
                v.population = (i * 7) % 40;
                v.idLow = i;
                list.Add(std::make_unique<ResultItem>(v), false);
            }
            list.Process(nullptr, nullptr);
            for (size_t i = 1; i < list.Items().size(); ++i) {
                const int32_t before = list.Items()[i - 1]->m_lPopulation;
                const int32_t after = list.Items()[i]->m_lPopulation;
                ASSERT_TRUE(ascending ? before <= after : before >= after);
            }
        }
    };
    std::thread up(run, u"15 +;", true);
    std::thread down(run, u"15 -;", false);
    up.join();
    down.join();
}

} // namespace
