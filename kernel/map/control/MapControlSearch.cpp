// IMapControl's searches: the command part's raw results turned into rows of (layer, geo
// objects[, extra]) for the layers of the control's collection.

#include "kernel/map/control/MapControlParts.h"

namespace maps {

using Part = CMapControl::DispatchPart;

HRESULT Part::ConvertResult(VARIANT&, int, VARIANT*) {
    return E_NOTIMPL;
}

HRESULT Part::RectangleSearch(ECoordFormat, LONG, LONG, LONG, LONG, VARIANT*, VARIANT_BOOL*) {
    return E_NOTIMPL;
}

HRESULT Part::EllipseSearch(ECoordFormat, LONG, LONG, LONG, LONG, VARIANT*, VARIANT_BOOL*) {
    return E_NOTIMPL;
}

HRESULT Part::NearestSearch(ECoordFormat, LONG, LONG, LONG, VARIANT*, VARIANT_BOOL*) {
    return E_NOTIMPL;
}

HRESULT Part::GetMBR(VARIANT, LONG*, LONG*, LONG*, LONG*, VARIANT_BOOL*) {
    return E_NOTIMPL;
}

} // namespace maps
