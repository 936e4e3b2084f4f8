#pragma once
// The classes the platform library itself serves (found before the registry).

#include "platform/com/Unknown.h"

namespace com {
HRESULT CreateGlobalInterfaceTable(IUnknown* outer, REFIID riid, void** ppv) noexcept;
HRESULT CreateCategoryManager(IUnknown* outer, REFIID riid, void** ppv) noexcept;
} // namespace com
