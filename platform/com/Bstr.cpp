/*
 * Allocates, replaces, compares and joins BSTRs, whose pointer addresses the text while a 32-bit
 * byte length sits just before it. AllocBytes builds every block, and SysFreeString steps back
 * over the prefix to release it. Lengths come from the prefix, so text may contain zero units, and
 * a null BSTR counts as empty.
 */
#include "platform/com/Bstr.h"
#include "platform/com/OwnedBstr.h"

#include "platform/com/Memory.h"

#include <cstring>

namespace {

constexpr size_t kPrefix = sizeof(uint32_t);
// Largest byte length whose block (prefix, text, terminator) still fits the 32-bit prefix.
constexpr size_t kMaxBytes = 0x7FFFFFF0u;

// For "ab" the block takes 10 bytes: 4 for the prefix holding the value 4, 4 for the text and 2
// for the terminator. The result points 4 bytes in, so it must be freed through SysFreeString. A
// null source gives zeroed text of the requested length.
BSTR AllocBytes(const void* source, size_t bytes) {
    if (bytes > kMaxBytes) {
        return nullptr;
    }
    auto* block = static_cast<unsigned char*>(CoTaskMemAlloc(kPrefix + bytes + sizeof(OLECHAR)));
    if (block == nullptr) {
        return nullptr;
    }
    const auto prefix = static_cast<uint32_t>(bytes);
    std::memcpy(block, &prefix, kPrefix);
    if (source != nullptr) {
        std::memcpy(block + kPrefix, source, bytes);
    } else {
        std::memset(block + kPrefix, 0, bytes);
    }
    // Two zero bytes after the text: the terminator, also after an odd byte length.
    block[kPrefix + bytes] = 0;
    block[kPrefix + bytes + 1] = 0;
    return reinterpret_cast<BSTR>(block + kPrefix);
}

size_t Length(const OLECHAR* text) {
    size_t n = 0;
    while (text[n] != 0) {
        ++n;
    }
    return n;
}

} // namespace

BSTR SysAllocString(const OLECHAR* text) noexcept {
    if (text == nullptr) {
        return nullptr;
    }
    return AllocBytes(text, Length(text) * sizeof(OLECHAR));
}

BSTR SysAllocStringLen(const OLECHAR* text, UINT len) noexcept {
    return AllocBytes(text, static_cast<size_t>(len) * sizeof(OLECHAR));
}

BSTR SysAllocStringByteLen(const char* bytes, UINT len) noexcept {
    return AllocBytes(bytes, len);
}

INT SysReAllocString(BSTR* target, const OLECHAR* text) noexcept {
    if (target == nullptr) {
        return FALSE;
    }
    // The copy is made before the old string is freed, so text may point into *target, and a
    // failed allocation leaves *target as it was.
    BSTR copy = SysAllocString(text);
    // Null text rightly gives a null copy and ends up stored in *target; a null copy means failure
    // only when there was text.
    if (copy == nullptr && text != nullptr) {
        return FALSE;
    }
    SysFreeString(*target);
    *target = copy;
    return TRUE;
}

INT SysReAllocStringLen(BSTR* target, const OLECHAR* text, UINT len) noexcept {
    if (target == nullptr) {
        return FALSE;
    }
    BSTR copy = SysAllocStringLen(text, len);
    // Unlike in SysReAllocString, null text still allocates here, so a null copy can only mean
    // failure.
    if (copy == nullptr) {
        return FALSE;
    }
    SysFreeString(*target);
    *target = copy;
    return TRUE;
}

void SysFreeString(BSTR text) noexcept {
    if (text != nullptr) {
        CoTaskMemFree(reinterpret_cast<unsigned char*>(text) - kPrefix);
    }
}

UINT SysStringByteLen(BSTR text) noexcept {
    if (text == nullptr) {
        return 0;
    }
    uint32_t bytes = 0;
    std::memcpy(&bytes, reinterpret_cast<const unsigned char*>(text) - kPrefix, kPrefix);
    return bytes;
}

UINT SysStringLen(BSTR text) noexcept {
    // The division drops an odd last byte: 5 bytes count as 2 units.
    return SysStringByteLen(text) / sizeof(OLECHAR);
}

// Compares unit by unit, without regard to the locale; when one text is the start of the other,
// the shorter one sorts first. Null and empty strings compare equal, as both have length 0.
HRESULT VarBstrCmp(BSTR left, BSTR right, LCID /*lcid*/, ULONG flags) noexcept {
    const UINT leftLength = SysStringLen(left);
    const UINT rightLength = SysStringLen(right);
    const UINT common = leftLength < rightLength ? leftLength : rightLength;
    const bool ignoreCase = (flags & NORM_IGNORECASE) != 0;
    for (UINT i = 0; i < common; ++i) {
        char16_t a = left[i];
        char16_t b = right[i];
        if (ignoreCase) {
            a = platform::base::FoldCase(a);
            b = platform::base::FoldCase(b);
        }
        if (a != b) {
            return a < b ? VARCMP_LT : VARCMP_GT;
        }
    }
    if (leftLength == rightLength) {
        return VARCMP_EQ;
    }
    return leftLength < rightLength ? VARCMP_LT : VARCMP_GT;
}

HRESULT VarBstrCat(BSTR left, BSTR right, BSTR* result) noexcept {
    if (result == nullptr) {
        return E_INVALIDARG;
    }
    const size_t leftBytes = SysStringByteLen(left);
    const size_t rightBytes = SysStringByteLen(right);
    // The sum is formed in size_t, so two long strings cannot wrap a 32-bit length; AllocBytes
    // refuses a total above kMaxBytes.
    BSTR joined = AllocBytes(nullptr, leftBytes + rightBytes);
    if (joined == nullptr) {
        *result = nullptr;
        return E_OUTOFMEMORY;
    }
    auto* bytes = reinterpret_cast<unsigned char*>(joined);
    // A null operand has length 0 and is skipped, because memcpy must not be given a null pointer
    // even for zero bytes.
    if (leftBytes > 0) {
        std::memcpy(bytes, left, leftBytes);
    }
    if (rightBytes > 0) {
        std::memcpy(bytes + leftBytes, right, rightBytes);
    }
    *result = joined;
    return S_OK;
}

// Takes over the BSTR: the characters are copied out first, then it is freed, so the caller must
// not use or free text afterwards.
std::u16string com::TakeText(BSTR text) {
    std::u16string characters = BstrText(text);
    SysFreeString(text);
    return characters;
}
