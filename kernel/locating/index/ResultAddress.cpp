#include "kernel/locating/index/ResultAddress.h"

namespace {

constexpr const char* kDetailLevelTexts[] = {
    "Undefined",
    "Country",
    "State",
    "City",
    "City2",
    "Postcode",
    "Street",
    "HNrSection",
    "HNrLink",
    "HNrInterpolated",
    "HNrExact",
    "Intersection",
    "CombinedTransport",
    "ExtendedPostcode",
};

} // namespace

const char* DetailLevelText(int32_t level) noexcept {
    if (level < 0 || level >= static_cast<int32_t>(std::size(kDetailLevelTexts))) {
        return kDetailLevelTexts[0];
    }
    return kDetailLevelTexts[level];
}

ObjectHandle ResultAddress::ExportedId() const noexcept {
    if (!PostcodeHandle.IsNone()) {
        return PostcodeHandle;
    }
    if (!City2Handle.IsNone()) {
        return City2Handle;
    }
    return CityHandle;
}

int32_t ResultAddress::CharacteristicsMask(int32_t group) const noexcept {
    if (group < 0 || group >= cgCount) {
        return 0;
    }
    uint32_t mask = 0;
    for (int32_t i = 0; i < kCharacteristicsFlags; ++i) {
        if (Characteristics[group][i]) {
            mask |= 1u << i;
        }
    }
    return static_cast<int32_t>(mask);
}

bool DuplicateKeyLess::operator()(const DuplicateKey& x, const DuplicateKey& y) const noexcept {
    const uint64_t hx =
        (static_cast<uint64_t>(static_cast<uint32_t>(x.b)) << 32) | static_cast<uint32_t>(x.a);
    const uint64_t hy =
        (static_cast<uint64_t>(static_cast<uint32_t>(y.b)) << 32) | static_cast<uint32_t>(y.a);
    if (hx != hy) {
        return hx < hy;
    }
    // Results of one object found the same way are one address whatever their texts.
    constexpr int32_t kSameObject = 64;
    if (x.c == kSameObject && y.c == kSameObject) {
        return false;
    }
    auto weight = [](int32_t d) { return d == 1 ? 32 : d; };
    const int32_t dx = weight(x.d);
    const int32_t dy = weight(y.d);
    if (dx != dy) {
        return dx < dy;
    }
    return x.text.Compare(y.text) < 0;
}
