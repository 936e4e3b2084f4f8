#include "platform/com/EnumVariant.h"

#include "platform/com/Enumerator.h"
#include "platform/com/Variant.h"

#include <memory>

namespace {

// A snapshot element; its copy is made once, when the enumerator is created.
struct HeldVariant {
    HeldVariant() noexcept { VariantInit(&value); }
    HeldVariant(const HeldVariant&) = delete;
    HeldVariant& operator=(const HeldVariant&) = delete;
    HeldVariant(HeldVariant&& other) noexcept : value(other.value) { VariantInit(&other.value); }
    HeldVariant& operator=(HeldVariant&&) = delete;
    ~HeldVariant() { VariantClear(&value); }
    VARIANT value;
};

struct SnapshotPolicy {
    using Stored = HeldVariant;
    using Out = VARIANT;
    static HRESULT Copy(Out& out, const Stored& in) {
        VariantInit(&out);
        return VariantCopy(&out, &in.value);
    }
    static void Free(Out& out) { VariantClear(&out); }
};

using SnapshotEnumerator = Enumerator<IEnumVARIANT, SnapshotPolicy>;

} // namespace

HRESULT CreateVariantSnapshotEnum(std::span<const VARIANT> items, IUnknown** out) noexcept {
    if (out == nullptr) {
        return E_POINTER;
    }
    *out = nullptr;
    try {
        auto snapshot = std::make_shared<SnapshotEnumerator::Items>(items.size());
        for (size_t i = 0; i < items.size(); ++i) {
            const HRESULT hr = VariantCopy(&(*snapshot)[i].value, &items[i]);
            if (FAILED(hr)) {
                return hr;
            }
        }
        IEnumVARIANT* enumerator = nullptr;
        const HRESULT hr = SnapshotEnumerator::Create(std::move(snapshot), &enumerator);
        *out = enumerator;
        return hr;
    } catch (...) {
        return E_OUTOFMEMORY;
    }
}
