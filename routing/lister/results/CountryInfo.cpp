/*
 * Translates a toll library currency number by table for 1 to 35 and unchanged for most numbers up
 * to 162, and throws for the rest.
 */
#include "routing/lister/results/CountryInfo.h"

#include "routing/base/RtgException.h"

#include <array>

namespace rtg {

namespace {

// ECurrency of the currency numbers 1 to 35.
constexpr std::array<int32_t, 35> kFirstCurrencies = {
    1,  9, 6, 17, 22, 23, 18, 25, 24, 10,  27, 34, 29,  32,  20,  5,   28, 12,
    16, 2, 4, 7,  30, 13, 14, 15, 33, 230, 35, 26, 231, 232, 233, 234, 235};
constexpr int32_t kLastMapped = 162;

} // namespace

int32_t CurrencyOfId(int32_t id) {
    if (id >= 1 && id <= static_cast<int32_t>(kFirstCurrencies.size())) {
        // The table starts at number 1, so number 2 reads index 1 and gives 9.
        return kFirstCurrencies[static_cast<size_t>(id - 1)];
    }
    switch (id) {
    case 93:
        return 162;
    case 149:
        return 8;
    case 152:
        return 148;
    case 102:
        return 10;
    case 103:
        return 6;
    // 93 and 162 trade places.
    case 162:
        return 93;
    // 133 lies inside the pass-through range and needs its own case to reach the throw.
    case 133:
        break;
    default:
        if (id > static_cast<int32_t>(kFirstCurrencies.size()) && id <= kLastMapped) {
            return id;
        }
        break;
    }
    throw RtgException(E_INVALIDARG, ExtBSTR(u"unknown currency"));
}

} // namespace rtg
