#pragma once
// The routing module's catch template: inside a catch handler, the failure in flight as an
// RtgException whose location path starts with name. An RtgException keeps its code and text
// (its location gains name in front); a COM error becomes its code with the text "ComError: "
// and its description; anything else E_FAIL with an empty text.

#include "common/bstr/ExtBSTR.h"
#include "routing/base/RtgException.h"

namespace rtg {

// Call only from a catch handler.
RtgException CurrentFailure(const ExtBSTR& name) noexcept;

} // namespace rtg
