#include "routing/emissions/EmissionRecords.h"

#include <algorithm>

namespace emissions {

namespace {
constexpr int32_t kHbefa31Bits = eve31 | eveCEN2011fc31 | eveCEN2012fc31;
constexpr int32_t kCen2011Bits = eveCEN2011 | eveCEN2011fc31;
constexpr int32_t kCen2012Bits = eveCEN2012 | eveCEN2012fc31;

bool IsCen(int32_t type) noexcept {
    return type == kResultCen2011 || type == kResultCen2012;
}
} // namespace

bool NeedsHbefa21(int32_t mask) noexcept {
    return mask == eve21;
}
bool NeedsHbefa31(int32_t mask) noexcept {
    return (mask & kHbefa31Bits) != 0;
}
bool NeedsCen2011(int32_t mask) noexcept {
    return (mask & kCen2011Bits) != 0;
}
bool NeedsCen2012(int32_t mask) noexcept {
    return (mask & kCen2012Bits) != 0;
}

int32_t ResultTypeOf(int32_t version) noexcept {
    switch (version) {
    case eve21:
        return kResultHbefa21;
    case eve31:
        return kResultHbefa31;
    case eveCEN2011:
    case eveCEN2011fc31:
        return kResultCen2011;
    case eveCEN2012:
    case eveCEN2012fc31:
        return kResultCen2012;
    default:
        return kResultEmpty;
    }
}

EmissionValues::EmissionValues(int32_t type, int32_t declaredCount, int32_t valueCount)
    : m_type(type), m_declaredCount(declaredCount),
      m_values(static_cast<size_t>(std::max(valueCount, 0)), 0.0) {}

bool EmissionValues::SameKind(const EmissionValues& other) const noexcept {
    if (IsCen(m_type) || IsCen(other.m_type)) {
        return IsCen(m_type) && IsCen(other.m_type);
    }
    return m_type == other.m_type;
}

bool EmissionValues::CopyFrom(const EmissionValues& other) {
    if (!SameKind(other)) {
        return false;
    }
    if (&other == this) {
        return true;
    }
    // A CEN record takes the source's type with its values: 2011 and 2012 combine freely.
    m_type = other.m_type;
    m_values = other.m_values;
    return true;
}

size_t EmissionValues::SharedCount(const EmissionValues& other) const noexcept {
    if (m_type == other.m_type || (IsCen(m_type) && IsCen(other.m_type))) {
        return std::min(m_values.size(), other.m_values.size());
    }
    if (!IsCen(m_type) && !IsCen(other.m_type)) {
        return kHbefaCommonCount; // the two HBEFA versions share their first ten values
    }
    return 0; // HBEFA and CEN values measure different things
}

void EmissionValues::Add(const EmissionValues& other) {
    const size_t n = std::min({SharedCount(other), m_values.size(), other.m_values.size()});
    for (size_t k = 0; k < n; ++k) {
        m_values[k] += other.m_values[k];
    }
}

void EmissionValues::Subtract(const EmissionValues& other) {
    const size_t n = std::min({SharedCount(other), m_values.size(), other.m_values.size()});
    for (size_t k = 0; k < n; ++k) {
        m_values[k] -= other.m_values[k];
    }
}

void EmissionValues::Scale(double factor) {
    for (double& value : m_values) {
        value *= factor;
    }
}

void EmissionValues::Zero() {
    std::fill(m_values.begin(), m_values.end(), 0.0);
}

std::unique_ptr<EmissionValues> EmissionValues::Create(int32_t type) {
    switch (type) {
    case kResultHbefa21:
        return std::make_unique<EmissionValues2_1>();
    case kResultHbefa31:
        return std::make_unique<EmissionValues3_1>();
    case kResultCen2011:
    case kResultCen2012:
        return std::make_unique<EmissionValuesCEN>(type);
    default:
        return nullptr;
    }
}

RouteEmissionResult::~RouteEmissionResult() = default;

EmissionValues* RouteEmissionResult::GetVehicleValues() {
    return m_vehicle.get();
}
EmissionValues* RouteEmissionResult::GetTotalValues() {
    return m_total.get();
}

EmissionValues* RouteEmissionResult::GetSegmentValues(int32_t index) {
    if (index < 0 || index >= SegmentCount()) {
        return nullptr;
    }
    return m_segments[static_cast<size_t>(index)].get();
}

EmissionValues* RouteEmissionResult::GetStationValues(int32_t index) {
    if (index < 0 || index >= StationCount()) {
        return nullptr;
    }
    return m_stations[static_cast<size_t>(index)].get();
}

bool RouteEmissionResult::Init(int32_t type, int32_t segmentCount, int32_t stationCount) {
    if (type == kResultEmpty) {
        m_type = kResultEmpty;
        return true;
    }
    Reset();
    if (type < kResultHbefa21 || type > kResultCen2012 || segmentCount < 0 || stationCount < 0) {
        return false;
    }
    m_type = type;
    if (type != kResultHbefa21) {
        m_vehicle = EmissionValues::Create(type);
    }
    m_total = EmissionValues::Create(type);
    m_segments.reserve(static_cast<size_t>(segmentCount));
    for (int32_t k = 0; k < segmentCount; ++k) {
        m_segments.push_back(EmissionValues::Create(type));
    }
    m_stations.reserve(static_cast<size_t>(stationCount));
    for (int32_t k = 0; k < stationCount; ++k) {
        m_stations.push_back(EmissionValues::Create(type));
    }
    return true;
}

void RouteEmissionResult::Reset() {
    m_vehicle.reset();
    m_total.reset();
    m_segments.clear();
    m_stations.clear();
    m_type = kResultEmpty;
}

namespace {
bool CopyInto(EmissionValues* target, const EmissionValues& values) {
    return target != nullptr && target->CopyFrom(values);
}
} // namespace

bool RouteEmissionResult::SetVehicleValues(const EmissionValues& values) {
    return CopyInto(m_vehicle.get(), values);
}
bool RouteEmissionResult::SetTotalValues(const EmissionValues& values) {
    return CopyInto(m_total.get(), values);
}
bool RouteEmissionResult::SetSegmentValues(int32_t index, const EmissionValues& values) {
    return CopyInto(GetSegmentValues(index), values);
}
bool RouteEmissionResult::SetStationValues(int32_t index, const EmissionValues& values) {
    return CopyInto(GetStationValues(index), values);
}

} // namespace emissions
