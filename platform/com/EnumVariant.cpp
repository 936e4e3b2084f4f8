/*
 * Builds an enumerator over private copies of the caller's variants: each one is copied into a
 * shared vector, which then becomes the read-only snapshot that the enumerator walks.
 */
#include "platform/com/EnumVariant.h"

#include "platform/com/VariantSnapshot.h"

#include <memory>

HRESULT CreateVariantSnapshotEnum(std::span<const VARIANT> items, IUnknown** out) noexcept {
    if (out == nullptr) {
        return E_POINTER;
    }
    *out = nullptr;
    try {
        auto snapshot = std::make_shared<VariantEnumerator::Items>(items.size());
        for (size_t i = 0; i < items.size(); ++i) {
            const HRESULT hr = VariantCopy(&(*snapshot)[i].Get(), &items[i]);
            if (FAILED(hr)) {
                return hr;
            }
        }
        IEnumVARIANT* enumerator = nullptr;
        const HRESULT hr = VariantEnumerator::Create(std::move(snapshot), &enumerator);
        *out = enumerator;
        // Create leaves the pointer null when it fails, so *out is null beside the failure code.
        return hr;
    } catch (...) {
        return E_OUTOFMEMORY;
    }
}
