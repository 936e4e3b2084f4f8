#pragma once
// The classes the graphic converter serves (Converter and PrintColorMode), with their
// registration, for the module's entry points.
//
// Registration writes, for each class, the class key, its program ids and two further keys
// under the classes root that older clients look up: "Converter.Converter.1" (class id)
// and "Converter.Converter" (CurVer "Cartavion5.Imgrin.1"), both described
// "Cartavion5.Imgrin", and "Imgrin.PrintColorMode.1" and "Imgrin.PrintColorMode" (CurVer
// "Cartavion5.PrintColorMode.1"), both described "Cartavion5.PrintColorMode". Each class key
// is removed first, so a registration leaves exactly the keys it writes. SELFREG_E_CLASS when
// a key cannot be written or removed.

#include "platform/com/ServerModule.h"

#include <span>

namespace converter {

std::span<const ClassEntry> ConverterClasses() noexcept;
HRESULT RegisterConverterServer(const void* anchor) noexcept;
HRESULT UnregisterConverterServer() noexcept;

} // namespace converter
