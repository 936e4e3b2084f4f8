#pragma once
// OwnedVariant: a VARIANT this holder owns and clears when it ends. A copy is a deep copy
// (VariantCopy; std::bad_alloc when that fails); a move hands the value over and leaves the
// source empty; Out clears the value and lends its address to a callee that fills it; Release
// hands the value on, after which the holder is empty. One thread at a time per holder.

#include "platform/com/Variant.h"

#include <new>
#include <utility>

class OwnedVariant {
public:
    OwnedVariant() noexcept { VariantInit(&m_Value); }
    OwnedVariant(const OwnedVariant& other) {
        VariantInit(&m_Value);
        if (FAILED(VariantCopy(&m_Value, &other.m_Value))) {
            throw std::bad_alloc();
        }
    }
    OwnedVariant(OwnedVariant&& other) noexcept : m_Value(other.m_Value) {
        VariantInit(&other.m_Value);
    }
    OwnedVariant& operator=(const OwnedVariant&) = delete;
    OwnedVariant& operator=(OwnedVariant&& other) noexcept {
        if (this != &other) {
            VariantClear(&m_Value);
            m_Value = other.m_Value;
            VariantInit(&other.m_Value);
        }
        return *this;
    }
    ~OwnedVariant() { VariantClear(&m_Value); }

    // Takes over a value the caller owned.
    static OwnedVariant Adopt(const VARIANT& value) noexcept {
        OwnedVariant owned;
        owned.m_Value = value;
        return owned;
    }

    VARIANT& Get() noexcept { return m_Value; }
    const VARIANT& Get() const noexcept { return m_Value; }
    // The emptied value's address, for a callee that fills it.
    VARIANT* Out() noexcept {
        VariantClear(&m_Value);
        return &m_Value;
    }
    // The value, which this holder no longer owns.
    VARIANT Release() noexcept {
        const VARIANT value = m_Value;
        VariantInit(&m_Value);
        return value;
    }

private:
    VARIANT m_Value;
};
