#include "kernel/layers/GeoRecordBase.h"

#include <cmath>
#include <limits>

namespace layers {

int32_t GeoRecordBase::DistanceTo(const POINT& point) const {
    POINT reference{0, 0};
    GetReferencePoint(reference);
    const double dx = static_cast<double>(reference.x) - static_cast<double>(point.x);
    const double dy = static_cast<double>(reference.y) - static_cast<double>(point.y);
    // std::round rounds half away from zero. Two 32-bit points can lie further apart than a
    // 32-bit distance reaches (a point far outside the map): such a distance is the largest.
    const double distance = std::round(std::sqrt(dx * dx + dy * dy));
    if (distance >= static_cast<double>(std::numeric_limits<int32_t>::max())) {
        return std::numeric_limits<int32_t>::max();
    }
    return static_cast<int32_t>(distance);
}

bool GeoRecordBase::GetColumns(int32_t& /*count*/, const GeoFieldDescriptor*& /*columns*/) const {
    return false;
}

bool GeoRecordBase::GetColumnGroup(const char* /*group*/, int32_t& /*count*/,
                                   const int32_t*& /*columns*/) const {
    return false;
}

bool GeoRecordBase::QueryColumnExtra(int32_t /*a*/, int32_t /*b*/, int32_t /*c*/, void* /*d*/,
                                     void* /*e*/) const {
    return false;
}

bool GeoRecordBase::GetColumnValue(int32_t /*column*/, VARIANT& /*out*/) const {
    return false;
}

} // namespace layers
