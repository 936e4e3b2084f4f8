/*
 * Translates the kernel's street-view lookups into calls on the bound layer access, turning
 * handles into addresses and back without copying data. A lookup goes from country to tile, tile
 * data, segment and attribute, each result being the next call's handle. Unbound, or given a null
 * handle, the calls answer null, false or 0, so the result of a failed step can be passed on
 * unchecked.
 */
#include "routing/engine/layers/KernelLayerAccess.h"

#include "kernel/network/SegmentAttributeCodes.h"
#include "routing/engine/layers/LayerAccess.h"

namespace rtg {

namespace {

// The layer access's handles are addresses inside the active layer; the kernel's are opaque
// types of the same addresses.
template <typename Handle> const Handle* ToKernel(const uint8_t* at) {
    return reinterpret_cast<const Handle*>(
        at); // NOLINT(cppcoreguidelines-pro-type-reinterpret-cast)
}
template <typename Handle> const uint8_t* ToLayer(const Handle* at) {
    return reinterpret_cast<const uint8_t*>(
        at); // NOLINT(cppcoreguidelines-pro-type-reinterpret-cast)
}

// 255 is the marker that ends an attribute list, so 254 is the highest code an entry can carry.
constexpr int32_t kLastCode = 254;

} // namespace

const RELayerCountry* KernelLayerAccess::GetCountry(uint16_t countryCode) {
    return m_pAccess != nullptr ? ToKernel<RELayerCountry>(m_pAccess->GetCountry(countryCode))
                                : nullptr;
}

const RELayerTile* KernelLayerAccess::GetTile(const RELayerCountry* country, uint32_t tile) {
    if (m_pAccess == nullptr || country == nullptr) {
        return nullptr;
    }
    return ToKernel<RELayerTile>(m_pAccess->GetTile(ToLayer(country), tile));
}

const RELayerTileData* KernelLayerAccess::GetTileData(const RELayerTile* tile) {
    if (m_pAccess == nullptr || tile == nullptr) {
        return nullptr;
    }
    return ToKernel<RELayerTileData>(m_pAccess->GetSegmentTable(ToLayer(tile)));
}

const RELayerSegment* KernelLayerAccess::GetSegment(const RELayerTileData* data, uint16_t index) {
    if (m_pAccess == nullptr || data == nullptr) {
        return nullptr;
    }
    return ToKernel<RELayerSegment>(m_pAccess->GetSegmentElement(ToLayer(data), index));
}

// raw keeps its old value when the result is false.
bool KernelLayerAccess::GetAttribute(const RELayerSegment* segment, int32_t code, int32_t& raw) {
    if (m_pAccess == nullptr || segment == nullptr || code < 0 || code > kLastCode) {
        return false;
    }
    int16_t first = 0;
    int16_t second = 0;
    if (!m_pAccess->FindDirectionalValue(ToLayer(segment), code, first, second)) {
        return false;
    }
    if (attrcode::IsPackedDirectional(code)) {
        // Going through uint16_t keeps a negative first value from spreading its sign into the
        // upper half: first 3 and second 5 give 0x00050003.
        raw = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint16_t>(first)) |
                                   static_cast<uint32_t>(static_cast<uint16_t>(second)) << 16);
    } else {
        raw = first;
    }
    return true;
}

uint8_t KernelLayerAccess::GetActivity(int32_t code) const {
    if (m_pAccess == nullptr || code < 0 || code > kLastCode) {
        return 0;
    }
    return m_pAccess->GetAttributeValues().segments[static_cast<size_t>(code)].active ? 1 : 0;
}

} // namespace rtg
