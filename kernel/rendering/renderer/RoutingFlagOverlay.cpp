// The routing flag overlay: the road attribute layer's segment hook.

#include "kernel/rendering/renderer/RoutingFlagOverlay.h"

#include "kernel/network/NetAccess.h"
#include "kernel/network/NetLinkIterator.h"
#include "kernel/rendering/configuration/RenderConfiguration.h"
#include "kernel/rendering/engines/GraphicEngineManager.h"
#include "kernel/rendering/renderer/MapRenderer.h"

namespace {

// Masks for the stored flag byte, which can combine them: 0x0A is 0x02 plus 0x08, so delivery and
// winter are set and the other two are clear.
constexpr uint8_t kResidentTruckBit = 0x01;
constexpr uint8_t kDeliveryBit = 0x02;
constexpr uint8_t kEmergencyBit = 0x04;
constexpr uint8_t kWinterBit = 0x08;
constexpr int32_t kLabelKind = 1;

} // namespace

// Packs the tile's two coordinates into one number, X in the high 16 bits and Y in the low: X 3
// and Y 5 give 0x00030005. Each end keeps its own attribute byte beside its coordinates, and the
// order of the ends is that of the key.
CUniqueEdge RoutingFlagOverlay::EdgeOf(const SegmentKey& key) {
    CUniqueEdge edge;
    edge.dataSetId = static_cast<int16_t>(key.category);
    edge.tileNumber = uint32_t{key.tileX} << 16 | key.tileY;
    edge.from.Set(key.firstX, key.firstY, key.attributeA);
    edge.to.Set(key.lastX, key.lastY, key.attributeB);
    return edge;
}

bool RoutingFlagOverlay::ReadFlags(const RtgMapData* set, const CUniqueID& link,
                                   RoutingFlagSet& flags) {
    // Reset first, so a link that cannot be read leaves every flag false rather than the values of
    // an earlier call.
    flags = RoutingFlagSet();
    const NetLinkIterator it(link, false, set);
    if (!it.IsValid()) {
        return false;
    }
    LinkRoutingFlags stored;
    if (it.Record().ReadLinkRoutingFlags(it.LinkNumber(), stored) != 0) {
        return false;
    }
    flags.residentTruck = (stored.flags & kResidentTruckBit) != 0;
    flags.delivery = (stored.flags & kDeliveryBit) != 0;
    flags.emergency = (stored.flags & kEmergencyBit) != 0;
    flags.winter = (stored.flags & kWinterBit) != 0;
    flags.residentCar = it.Link().ResidentsOnly();
    return true;
}

bool RoutingFlagOverlay::Compose(
    const RoutingFlagSet& flags,
    const std::array<AttributeStyle, RoadEditorLayer::kStyleCount>& styles, double scale,
    std::string& text, HookLineStyle& record) {
    struct Entry {
        bool set;
        int32_t slot;
        const char* key;
    };
    // The order here is the order of the entries in the text. Each slot number is used directly as
    // an index into the styles, without a look at the style's id.
    const Entry entries[] = {
        {flags.delivery, RoadEditorLayer::kDeliveryStyle, "FREE_FOR_DELIVERY"},
        {flags.emergency, RoadEditorLayer::kEmergencyStyle, "FREE_FOR_EMERGENCY"},
        {flags.winter, RoadEditorLayer::kWinterStyle, "BLOCKED_IN_WINTER"},
        {flags.residentCar, RoadEditorLayer::kResidentCarStyle, "RESIDENTCAR"},
        {flags.residentTruck, RoadEditorLayer::kResidentTruckStyle, "RESIDENTTRUCK"},
    };
    text.clear();
    bool drawn = false;
    for (const Entry& entry : entries) {
        const AttributeStyle& style = styles[static_cast<size_t>(entry.slot)];
        if (!style.IsVisibleAt(scale)) {
            continue;
        }
        // Separates entries only once one has been written, so hidden styles leave no stray "$$".
        if (!text.empty()) {
            text += "$$";
        }
        text += entry.key;
        text += entry.set ? "=1" : "=0";
        // A clear flag is still listed as "=0" but must not touch the record or count as drawn.
        if (!entry.set) {
            continue;
        }
        // Two or more drawn flags share the combined style.
        const AttributeStyle& used =
            drawn ? styles[static_cast<size_t>(RoadEditorLayer::kCombinedStyle)] : style;
        // Later set flags overwrite the record. With delivery and winter set and both styles
        // visible, delivery's colour is written first, then the combined style's replaces it. The
        // combined style's own range is not tested.
        record.pen = static_cast<int32_t>(used.GetColour());
        record.widthFactor = used.GetWidthFactor();
        drawn = true;
    }
    return drawn;
}

bool RoutingFlagOverlay::FlagsOfEdge(RoadEditorLayer& layer, const CUniqueEdge& edge,
                                     HookLineStyle& record) {
    CRenderConfiguration* config = layer.Configuration();
    if (layer.m_net == nullptr || config == nullptr) {
        return false;
    }
    UniqueGeoID from;
    UniqueGeoID to;
    edge.GetNodes(from, to);
    from.Normalize();
    to.Normalize();
    CUniqueID link;
    if (layer.m_net->FindSegment(to, from, link) != 0) {
        return false;
    }
    RoutingFlagSet flags;
    if (!ReadFlags(layer.m_net->MapData(), link, flags)) {
        return false;
    }
    // Cleared only after the flags were read. A link with no flag set therefore ends with an empty
    // text, while one whose set flags all have hidden styles can still end with "=0" entries,
    // although both return false.
    layer.m_labelText.clear();
    if (!flags.Any()) {
        return false;
    }
    return Compose(flags, layer.m_styles, config->GetScale(), layer.m_labelText, record);
}

void RoutingFlagOverlay::AddLabel(RoadEditorLayer& layer, const HookLineStyle& record) {
    CRenderConfiguration* config = layer.Configuration();
    if (layer.m_renderer == nullptr || config == nullptr ||
        config->GetGraphicEngineManager() == nullptr) {
        return;
    }
    // The midpoint comes from the caller's record; Compose fills only pen and width factor.
    const RECT view = layer.m_renderer->GetSection();
    LabelPoint point;
    point.x = record.midpoint.x;
    point.y = record.midpoint.y;
    point.kind = kLabelKind;
    point.name = layer.m_labelText;
    POINT pixel{};
    config->GetGraphicEngineManager()->TransformPoints(&record.midpoint, &pixel, 1);
    // All four edges of the view count as inside.
    if (view.left <= pixel.x && pixel.x <= view.right && view.top <= pixel.y &&
        pixel.y <= view.bottom) {
        point.pixelX = pixel.x;
        // Turns the pixel row into a height above the view's bottom edge: bottom 600 and row 150
        // give 450.
        point.pixelY = view.bottom - pixel.y;
        layer.AddPoint(point);
    }
}

int RoutingFlagOverlay::SegmentHook(void* context, const SegmentKey& key, HookLineStyle& style) {
    // The cast is unchecked, so the hook must be installed with a RoadEditorLayer pointer as its
    // context.
    auto* layer = static_cast<RoadEditorLayer*>(context);
    if (layer == nullptr || !layer->m_active) {
        return 0;
    }
    if (!FlagsOfEdge(*layer, EdgeOf(key), style)) {
        return 0;
    }
    // Must follow FlagsOfEdge, which writes the label text copied into the point. The result stays
    // 1 even if the midpoint is out of view and no point is added.
    AddLabel(*layer, style);
    return 1;
}
