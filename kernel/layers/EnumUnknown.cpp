/*
 * Keeps a growing list of object references and one cursor into it, which Next and Skip advance
 * and Reset takes back to the start.
 */
#include "kernel/layers/EnumUnknown.h"

#include "platform/com/Guard.h"

namespace {
const com::ErrorSource kSource{IID_IEnumUnknown, u"Cartavion5.Kernel.EnumUnknown"};
} // namespace

HRESULT CEnumUnknown::Insert(IUnknown* unk) {
    if (unk == nullptr) {
        return E_INVALIDARG;
    }
    return com::Guarded(kSource, [&] {
        m_objects.emplace_back(unk);
        return S_OK;
    });
}

HRESULT CEnumUnknown::Next(ULONG celt, IUnknown** rgelt, ULONG* pceltFetched) {
    if (celt > 0 && rgelt == nullptr) {
        return E_POINTER;
    }
    // The cursor never passes the end, since Next adds at most what is left and Skip refuses to
    // reach it, so this subtraction cannot wrap.
    const size_t left = m_objects.size() - m_cursor;
    const ULONG count = static_cast<ULONG>(std::min<size_t>(celt, left));
    for (ULONG i = 0; i < count; ++i) {
        IUnknown* object = m_objects[m_cursor + i].Get();
        // This reference belongs to the caller, who must release it; the list keeps its own.
        object->AddRef();
        rgelt[i] = object;
    }
    m_cursor += count;
    if (pceltFetched != nullptr) {
        *pceltFetched = count;
    }
    return count == celt ? S_OK : S_FALSE;
}

HRESULT CEnumUnknown::Skip(ULONG celt) {
    if (m_cursor + celt >= m_objects.size()) {
        return E_INVALIDARG;
    }
    m_cursor += celt;
    return S_OK;
}

HRESULT CEnumUnknown::Reset() {
    m_cursor = 0;
    return S_OK;
}

HRESULT CEnumUnknown::Clone(IEnumUnknown** ppenum) {
    if (ppenum == nullptr) {
        return E_POINTER;
    }
    *ppenum = nullptr;
    return com::Guarded(kSource, [&] {
        ComPtr<CEnumUnknown> copy = MakeComObject<CEnumUnknown>();
        copy->m_objects = m_objects;
        // The caller's reference is taken here, before the local pointer gives up its own on
        // return.
        return copy->QueryInterface(IID_IEnumUnknown, reinterpret_cast<void**>(ppenum));
    });
}

HRESULT CEnumUnknown::Create(IUnknown* outer, REFIID riid, void** ppv) noexcept {
    return CreateComInstance<CEnumUnknown>(outer, riid, ppv);
}
