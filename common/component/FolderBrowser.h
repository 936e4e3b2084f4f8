#pragma once
// The folder browser the layer pages offer: asks the user for a folder, starting at
// `initialFolder` (may be null), through the window layer's folder prompt.

#include "platform/window/Window.h"

#include <cstddef>

// True and the chosen folder in `result` (resultLength units with the end) when one was
// chosen; false and an empty `result` when the user cancelled or the folder does not fit.
bool BrowseForFolder(HWND owner, const char16_t* title, const char16_t* initialFolder,
                     char16_t* result, size_t resultLength);
