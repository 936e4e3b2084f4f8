#pragma once
// The answer of a layer view's ISpecifyPropertyPages::GetPages: the class identifiers of its
// pages in the order the frame shows them, in an array from the task allocator that the
// caller frees.

#include "platform/com/PropertyPage.h"

#include <span>

// E_POINTER for a null list; E_OUTOFMEMORY (and an empty list) when the array cannot be had.
HRESULT ListPropertyPages(std::span<const CLSID> pages, CAUUID* list) noexcept;
