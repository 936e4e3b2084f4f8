#pragma once
// Column values of the layer records: numbers as VT_I4, texts as VT_BSTR and number lists as
// VT_ARRAY | VT_I4. Each answers false (the VARIANT left empty) when memory is out.

#include "platform/com/Variant.h"

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

namespace builtinlayers {

// The numbers in decimal, separated by commas ("100,200").
std::u16string NumberList(std::initializer_list<int32_t> values);

bool SetColumnInt(VARIANT& out, int32_t value) noexcept;
bool SetColumnText(VARIANT& out, std::u16string_view text) noexcept;
bool SetColumnInts(VARIANT& out, std::span<const int32_t> values) noexcept;

} // namespace builtinlayers
