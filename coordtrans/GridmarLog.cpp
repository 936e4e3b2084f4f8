#include "coordtrans/GridmarLog.h"

namespace gridmar {

void Log(int32_t /*level*/, const char* /*format*/, ...) noexcept {}

} // namespace gridmar
