#pragma once
// The virtual key of a display's key symbol.

#include <cstdint>

namespace platform::x11 {

// The virtual key (VK_ value) for a key symbol as XLookupKeysym gives it with index 0
// (letters in lower case); 0 for a symbol that has none.
int VirtualKeyFromKeysym(uint64_t keysym);

// Whether the virtual key is Shift, Ctrl or Alt.
bool IsModifierKey(int virtualKey);

} // namespace platform::x11
