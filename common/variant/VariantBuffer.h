#pragma once
// VariantBuffer: the argument block with which a connection point calls its sinks through
// IDispatch::Invoke. It holds n variants, allocated with the task allocator, and the
// dispatch-parameter block over them (no named arguments). Arguments are stored in the dispatch
// order: element 0 is the last argument of the call.
//
// The elements hold nothing that needs clearing: interface pointers are stored without a
// reference and by-reference elements point at the caller's storage, which must outlive the
// call. An index outside 0..n-1 is ignored. Allocation failure throws std::bad_alloc.
// Threads: one thread at a time.

#include "platform/com/Dispatch.h"

#include <cstdint>

class VariantBuffer {
public:
    explicit VariantBuffer(uint32_t count);
    ~VariantBuffer();

    VariantBuffer(const VariantBuffer&) = delete;
    VariantBuffer& operator=(const VariantBuffer&) = delete;

    // The block, ready for IDispatch::Invoke; it lives as long as the buffer.
    DISPPARAMS* GetDispParams() noexcept { return &m_params; }

    void SetDispatch(uint32_t index, IDispatch* dispatch) noexcept; // VT_DISPATCH, no AddRef
    void SetLong(uint32_t index, int32_t value) noexcept;           // VT_I4
    void SetLongRef(uint32_t index, int32_t* value) noexcept;       // VT_I4 | VT_BYREF
    void SetBool(uint32_t index, VARIANT_BOOL value) noexcept;      // VT_BOOL, the value as given
    void SetBoolRef(uint32_t index, VARIANT_BOOL* value) noexcept;  // VT_BOOL | VT_BYREF

private:
    VARIANT* At(uint32_t index) noexcept;

    DISPPARAMS m_params{};
};
