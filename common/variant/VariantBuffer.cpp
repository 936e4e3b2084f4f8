#include "common/variant/VariantBuffer.h"

#include "platform/com/Memory.h"

#include <new>

VariantBuffer::VariantBuffer(uint32_t count) {
    auto* arguments = static_cast<VARIANT*>(CoTaskMemAlloc(sizeof(VARIANT) * count));
    if (arguments == nullptr) {
        throw std::bad_alloc();
    }
    for (uint32_t i = 0; i < count; ++i) {
        VariantInit(&arguments[i]);
    }
    m_params.rgvarg = arguments;
    m_params.rgdispidNamedArgs = nullptr;
    m_params.cArgs = count;
    m_params.cNamedArgs = 0;
}

VariantBuffer::~VariantBuffer() {
    CoTaskMemFree(m_params.rgvarg);
}

VARIANT* VariantBuffer::At(uint32_t index) noexcept {
    return index < m_params.cArgs ? &m_params.rgvarg[index] : nullptr;
}

void VariantBuffer::SetDispatch(uint32_t index, IDispatch* dispatch) noexcept {
    if (VARIANT* v = At(index)) {
        v->vt = VT_DISPATCH;
        v->pdispVal = dispatch;
    }
}

void VariantBuffer::SetLong(uint32_t index, int32_t value) noexcept {
    if (VARIANT* v = At(index)) {
        v->vt = VT_I4;
        v->lVal = value;
    }
}

void VariantBuffer::SetLongRef(uint32_t index, int32_t* value) noexcept {
    if (VARIANT* v = At(index)) {
        v->vt = VT_I4 | VT_BYREF;
        v->plVal = value;
    }
}

void VariantBuffer::SetBool(uint32_t index, VARIANT_BOOL value) noexcept {
    if (VARIANT* v = At(index)) {
        v->vt = VT_BOOL;
        v->boolVal = value;
    }
}

void VariantBuffer::SetBoolRef(uint32_t index, VARIANT_BOOL* value) noexcept {
    if (VARIANT* v = At(index)) {
        v->vt = VT_BOOL | VT_BYREF;
        v->pboolVal = value;
    }
}
