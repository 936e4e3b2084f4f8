#include "kernel/layers/PageList.h"

#include "platform/com/Memory.h"

#include <algorithm>

HRESULT ListPropertyPages(std::span<const CLSID> pages, CAUUID* list) noexcept {
    if (list == nullptr) {
        return E_POINTER;
    }
    auto* elements = static_cast<GUID*>(CoTaskMemAlloc(pages.size_bytes()));
    if (elements == nullptr) {
        list->cElems = 0;
        list->pElems = nullptr;
        return E_OUTOFMEMORY;
    }
    std::copy(pages.begin(), pages.end(), elements);
    list->cElems = static_cast<ULONG>(pages.size());
    list->pElems = elements;
    return S_OK;
}
