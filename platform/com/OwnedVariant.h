#pragma once
// OwnedVariant: a VARIANT this holder owns and clears when it ends. A copy is a deep copy
// (VariantCopy; std::bad_alloc when that fails); Release hands the value on, after which the
// holder is empty. One thread at a time per holder.

#include "platform/com/Variant.h"

#include <new>

class OwnedVariant {
public:
    OwnedVariant() noexcept { VariantInit(&m_Value); }
    OwnedVariant(const OwnedVariant& other) {
        VariantInit(&m_Value);
        if (FAILED(VariantCopy(&m_Value, &other.m_Value))) {
            throw std::bad_alloc();
        }
    }
    OwnedVariant& operator=(const OwnedVariant&) = delete;
    ~OwnedVariant() { VariantClear(&m_Value); }

    VARIANT& Get() noexcept { return m_Value; }
    const VARIANT& Get() const noexcept { return m_Value; }
    // The value, which this holder no longer owns.
    VARIANT Release() noexcept {
        const VARIANT value = m_Value;
        VariantInit(&m_Value);
        return value;
    }

private:
    VARIANT m_Value;
};
