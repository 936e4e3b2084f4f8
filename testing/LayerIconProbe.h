#pragma once
// Asks a component module of the program's folder for a layer view's icon, as a host's layer
// list does: the module is loaded by its file name and registered into a scratch registry (so
// that the objects the view makes by class id are found), the class is created through the
// class registry and its ILayerBitmap asked twice. The module is unregistered and the scratch
// registry removed afterwards. Runs inside an initialised apartment of the caller.

#include "platform/com/Unknown.h"

#include <string>
#include <vector>

namespace fixtures {

struct LayerIcon {
    // The first get_Bitmap's result, or the failure that came before it.
    HRESULT result = E_FAIL;
    // What the first bitmap holds (GetObjectW), 0 without a bitmap.
    int width = 0;
    int height = 0;
    // The second call gave another handle, both bitmaps being live at once.
    bool freshHandles = false;
};

// moduleFile names the module in the program's folder ("libcorvane.so"); helpers name modules
// registered beside it, whose classes the view makes (the kernel's Detail).
LayerIcon ProbeLayerIcon(const std::string& moduleFile, REFCLSID clsid,
                         const std::vector<std::string>& helpers = {});

} // namespace fixtures
