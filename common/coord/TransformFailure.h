#pragma once
// The words a caller of the kernel's Transform (interfaces/map/TransformInterfaces.h) puts into
// its own error when a conversion or the creation of the object fails, so that the error names
// what is missing instead of leaving the caller's answer at unconverted coordinates.
//
// A Transform whose coordinate library is not loaded leaves the thread's error info on a failed
// conversion or distance, naming the library's file; TransformFailureReason takes that
// description out of the thread's slot. A creation that fails for want of a file (the
// registry's, the kernel module's) leaves the thread's error info naming the file;
// CreateTransform puts that description into its failure text. Plain functions; any thread may
// call, each reads its own thread's error info.

#include "platform/com/Guid.h"
#include "platform/com/Hresult.h"

#include <string>

namespace coord {

// The description the failed Transform call left on this thread (taken out of the slot), or
// "the conversion failed (0x80004004)" without one.
std::u16string TransformFailureReason(HRESULT code);

// "the kernel's coordinate transformation (class Transform) cannot be created (0x80040154)".
std::u16string TransformCreationFailure(HRESULT code);

// Creates the kernel's Transform in process and puts its interface riid into *object. On
// failure *object is null, the result is the creation's code (E_NOINTERFACE when no object
// came back), and failure (when given) says what failed: TransformCreationFailure's text,
// followed by ": " and the description the creation left as error info when it left one (the
// registry file that cannot be read, the module that cannot be loaded). Error info the thread
// held before the call is held again after it.
HRESULT CreateTransform(REFIID riid, void** object, std::u16string* failure);

// Whether a creation's code says that there is no Transform class to create (none registered,
// or its module serves none), rather than a class that is there and could not be made.
bool TransformNotThere(HRESULT code) noexcept;

} // namespace coord
