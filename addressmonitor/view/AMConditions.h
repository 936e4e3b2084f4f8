#pragma once
// The condition collections and condition objects of the filter object (AMFilter.h): one
// collection per part (colour, size, shape) over the rows of that part in the view's
// condition table, and one condition object per row.
//
// Results: Item and Remove need a VT_I2 or VT_I4 index (else E_INVALIDARG); Item checks the
// index against the whole table (E_INVALIDARG) and then the part (E_UNEXPECTED). Null result
// pointers answer E_POINTER. Changes answer the commit's result (AMFilter.h).

#include "addressmonitor/view/AMFilter.h"

namespace addressmonitor {

// Makes a collection of the part bound to the filter object.
ComPtr<IColorConditions> MakeColorConditions(CAMFilter& filter);
ComPtr<ISizeConditions> MakeSizeConditions(CAMFilter& filter);
ComPtr<IShapeConditions> MakeShapeConditions(CAMFilter& filter);

} // namespace addressmonitor
