#pragma once
// Late-bound calls of IImgrin: one table maps each dispatch id (1 to 37, in slot order) and
// name to its method. Arguments are converted by the method's parameter types; an out
// argument is written through its by-reference variant (VT_I4, VT_UI4, VT_BOOL, VT_BSTR or
// VT_VARIANT), or into the result when it is the last argument and was left out. In-out
// arguments start from the value the caller passed.
//
// Results: the method's own result; DISP_E_MEMBERNOTFOUND for an unknown id,
// DISP_E_PARAMNOTFOUND, DISP_E_TYPEMISMATCH or DISP_E_OVERFLOW for arguments that are missing
// or cannot be converted (the method is then not called), E_INVALIDARG for null parameters.

#include "interfaces/converter/ConverterInterfaces.h"

#include <span>

namespace converter {

std::span<const DispatchName> ConverterDispatchNames() noexcept;
HRESULT InvokeConverter(IImgrin& converter, DISPID id, DISPPARAMS* params, VARIANT* result,
                        UINT* argErr) noexcept;

} // namespace converter
