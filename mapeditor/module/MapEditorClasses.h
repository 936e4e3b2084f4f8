#pragma once
// The classes the map editor module libtesmar.so serves, with their registration, and its
// load and unload steps, for its entry points.

#include "platform/com/ServerModule.h"

#include <span>

namespace mapeditor {

std::span<const ClassEntry> MapEditorClasses() noexcept;

// Registers the classes for the module that contains anchor; each class key is removed first.
HRESULT RegisterMapEditorServer(const void* anchor) noexcept;
HRESULT UnregisterMapEditorServer() noexcept;

// The module's start-up (root folder, then the settings of "MapEdit.ini") and its end.
void MapEditorProcessAttach() noexcept;
void MapEditorProcessDetach() noexcept;

} // namespace mapeditor
