#pragma once
// The routing module's layer access as the kernel's street view reads it (RELayerAccess): the
// active road-editor layer's country, tile, segment table and segment lists, and the codes
// switched on in the road editor's configuration. The two classes cannot be one: their lookups
// share names and parameters and differ in what they return. The view reads through whatever
// layer access it is bound to, which its owner keeps bound to the one the layer management
// holds; unbound, it finds nothing. The layer access is borrowed, never freed. Called under the
// layer management's lock, like the layer access itself.

#include "kernel/network/RoadEditorAccess.h"

#include <cstdint>

namespace rtg {

class LayerAccess;

class KernelLayerAccess final : public RELayerAccess {
public:
    KernelLayerAccess() = default;
    ~KernelLayerAccess() = default;
    KernelLayerAccess(const KernelLayerAccess&) = delete;
    KernelLayerAccess& operator=(const KernelLayerAccess&) = delete;

    void Bind(LayerAccess* access) noexcept { m_pAccess = access; }
    LayerAccess* Bound() const noexcept { return m_pAccess; }

    const RELayerCountry* GetCountry(uint16_t countryCode) override;
    const RELayerTile* GetTile(const RELayerCountry* country, uint32_t tile) override;
    // The tile's segment table.
    const RELayerTileData* GetTileData(const RELayerTile* tile) override;
    // The segment's attribute list in the table.
    const RELayerSegment* GetSegment(const RELayerTileData* data, uint16_t index) override;
    // A directional code's two values as the low (first direction) and high 16 bits; any other
    // code's value as it stands.
    bool GetAttribute(const RELayerSegment* segment, int32_t code, int32_t& raw) override;
    uint8_t GetActivity(int32_t code) const override;

private:
    LayerAccess* m_pAccess = nullptr;
};

} // namespace rtg
