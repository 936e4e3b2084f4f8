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

namespace {
uint64_t KeyHandle(const DuplicateKey& key) noexcept {
    return (static_cast<uint64_t>(static_cast<uint32_t>(key.b)) << 32) |
           static_cast<uint32_t>(key.a);
}

int32_t KeyWeight(int32_t d) noexcept {
    return d == 1 ? 32 : d;
}
} // namespace

bool SameDuplicateKey(const DuplicateKey& x, const DuplicateKey& y) noexcept {
    if (KeyHandle(x) != KeyHandle(y)) {
        return false;
    }
    if (x.c == kDuplicateKeySameObject && y.c == kDuplicateKeySameObject) {
        return true;
    }
    return KeyWeight(x.d) == KeyWeight(y.d) && x.text.Compare(y.text) == 0;
}

bool DuplicateKeyLess::operator()(const DuplicateKey& x, const DuplicateKey& y) const noexcept {
    const uint64_t hx = KeyHandle(x);
    const uint64_t hy = KeyHandle(y);
    if (hx != hy) {
        return hx < hy;
    }
    // Results of one object found the same way are one address whatever their texts. Those
    // keys form a class of their own, placed before the others of the object and not ordered
    // by d or text inside it: comparing d across the classes would let a key of the other class
    // sort between two keys that count as equal, and the duplicate map would then lose them.
    // The lookup of the result list matches the two classes against each other itself.
    const bool sx = x.c == kDuplicateKeySameObject;
    const bool sy = y.c == kDuplicateKeySameObject;
    if (sx || sy) {
        return sx && !sy;
    }
    const int32_t dx = KeyWeight(x.d);
    const int32_t dy = KeyWeight(y.d);
    if (dx != dy) {
        return dx < dy;
    }
    return x.text.Compare(y.text) < 0;
}
