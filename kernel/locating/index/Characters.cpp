#include "kernel/locating/index/Characters.h"

namespace {

bool IsContinuation(unsigned char byte) {
    return byte >= 0x80 && byte <= 0xBF;
}

} // namespace

int32_t CharacterKeys(const char* utf8, uint32_t* keys, int32_t capacity) noexcept {
    int32_t count = 0;
    const auto* p = reinterpret_cast<const unsigned char*>(utf8);
    // Leading continuation bytes belong to no character, as in Utf8String::Length.
    while (*p != 0 && IsContinuation(*p)) {
        ++p;
    }
    while (*p != 0) {
        // Up to four bytes fill the key; the bytes of an over-long (invalid) run are folded in,
        // so the key stays a function of all of them.
        uint32_t key = *p++;
        int32_t bytes = 1;
        while (*p != 0 && IsContinuation(*p)) {
            key = bytes < 4 ? (key << 8) | *p : key * 31u + *p;
            ++bytes;
            ++p;
        }
        if (count < capacity) {
            keys[count] = key;
        }
        ++count;
    }
    return count;
}
