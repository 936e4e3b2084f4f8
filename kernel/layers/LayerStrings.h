#pragma once
// The kernel's string resources that the layer pages show: page titles, list entries and the
// names of the area types, by their resource numbers.

#include "platform/base/Types.h"

#include <string>

// The text of string resource `id`; empty when the kernel has no such string.
std::u16string LayerString(UINT id);
// The same text as a pointer that lives as long as the program ("" when missing).
const char16_t* LayerStringPointer(UINT id);

// The name of an area type code as the area pages list it: the type's string, or "Unbekannter
// Typ (<code>)" for a code without one.
std::u16string AreaTypeName(int code);
