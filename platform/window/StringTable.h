#pragma once
// String resources of modules: each module may carry one string table, registered by the
// module (or a test) at start-up, and LoadStringW reads from it. A null module means the
// program itself. A module without a table, or a string id missing from it, reads as no text.
// Any thread may call these functions; a registration replaces the module's earlier table.

#include "platform/base/Types.h"
#include "platform/dynlib/DynamicLibrary.h"

#include <cstddef>

namespace platform::window {

struct StringResource {
    UINT id;
    const char16_t* text; // copied at registration
};

void RegisterStringTable(HMODULE module, const StringResource* entries, size_t count);
void UnregisterStringTable(HMODULE module);

} // namespace platform::window

// Copies string `id` of `module` into buffer[0, bufferMax): at most bufferMax - 1 units and a
// terminator; returns the units copied. bufferMax 0 stores a read-only pointer to the string
// (valid until its table is replaced) in *(const char16_t**)buffer and returns its length.
// 0 (and an empty buffer when it has room) for a missing string, a null buffer or a negative
// size.
int LoadStringW(HINSTANCE module, UINT id, LPWSTR buffer, int bufferMax);
