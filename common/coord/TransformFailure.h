#pragma once
// The words a caller of the kernel's Transform (interfaces/map/TransformInterfaces.h) puts into
// its own error when a conversion or the creation of the object fails, so that the error names
// what is missing instead of leaving the caller's answer at unconverted coordinates.
//
// A Transform whose coordinate library is not loaded leaves the thread's error info on a failed
// conversion or distance, naming the library's file; TransformFailureReason takes that
// description out of the thread's slot. Plain functions; any thread may call, each reads its
// own thread's error info.

#include "platform/com/Hresult.h"

#include <string>

namespace coord {

// The description the failed Transform call left on this thread (taken out of the slot), or
// "the conversion failed (0x80004004)" without one.
std::u16string TransformFailureReason(HRESULT code);

// "the kernel's coordinate transformation (class Transform) cannot be created (0x80040154)".
std::u16string TransformCreationFailure(HRESULT code);

} // namespace coord
