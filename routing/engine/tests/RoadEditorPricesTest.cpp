// The road-editor and exception parts of a link's price, read through a fake layer access:
// speeds, blocking and maluses per direction, and their average with the exception lists.

#include "routing/engine/layers/LayerAccess.h"
#include "routing/engine/search/CostModel.h"
#include "routing/engine/search/RouterExceptions.h"

#include <gtest/gtest.h>

#include <map>

namespace {

using rtg::ElementKey;

// One segment with an attribute list: its normal speeds per direction, a block for the
// direction against the stored one and a malus along it.
class FakeLayerAccess final : public rtg::LayerAccess {
public:
    FakeLayerAccess() {
        rtg::AttributeValueTable table;
        table.segments[4].active = true;
        SetAttributeValues(table);
        m_nActiveRow = 0;
    }
    ~FakeLayerAccess() override = default;
    FakeLayerAccess(const FakeLayerAccess&) = delete;
    FakeLayerAccess& operator=(const FakeLayerAccess&) = delete;

    const uint8_t* GetSegmentAttributes(uint16_t country, uint32_t tile, uint16_t index) override {
        return ElementKey{country, tile, index} == segment ? list : nullptr;
    }
    bool FindSegmentValue(const ElementKey& key, int32_t code, int16_t& first,
                          int16_t& second) override {
        if (!(key == segment) || code != 4) {
            return false;
        }
        first = along;
        second = against;
        return true;
    }
    bool IsBlockedForVehicle(const uint8_t* /*list*/, bool invert, int32_t dir) override {
        return (invert ? 1 - dir : dir) == 1 && blockAgainst;
    }
    int16_t& GetMalus(int16_t& malus, const uint8_t* /*list*/, bool /*invert*/,
                      int32_t dir) override {
        malus = dir == 0 ? malusAlong : 0;
        return malus;
    }

    ElementKey segment{0, 0x00010001, 5};
    const uint8_t list[1] = {0xFF};
    int16_t along = 0;
    int16_t against = 0;
    bool blockAgainst = true;
    int16_t malusAlong = 40;
};

TEST(RoadEditorPrices, SpeedIsAtLeastOneAndZeroWithoutData) {
    FakeLayerAccess layer;
    const ElementKey key = layer.segment;
    struct Case {
        int16_t value;
        uint8_t speed;
    };
    for (const Case c : {Case{0, 1}, Case{1, 1}, Case{2, 2}, Case{90, 90}}) {
        layer.along = c.value;
        layer.against = 77;
        EXPECT_EQ(rtg::RoadEditorSpeed(&layer, true, key, 1), c.speed) << c.value;
        EXPECT_EQ(rtg::RoadEditorSpeed(&layer, true, key, 0), 77);
    }
    EXPECT_EQ(rtg::RoadEditorSpeed(&layer, false, key, 1), 0);
    EXPECT_EQ(rtg::RoadEditorSpeed(nullptr, true, key, 1), 0);
    EXPECT_EQ(rtg::RoadEditorSpeed(&layer, true, ElementKey{0, 0x00010001, 6}, 1), 0);
    rtg::AttributeValueTable off;
    layer.SetAttributeValues(off);
    EXPECT_EQ(rtg::RoadEditorSpeed(&layer, true, key, 1), 0);
}

TEST(RoadEditorPrices, MalusPerDirectionAndAverageWithExceptions) {
    FakeLayerAccess layer;
    const ElementKey key = layer.segment;
    EXPECT_EQ(rtg::RoadEditorMalus(&layer, true, key, true), 40);
    EXPECT_EQ(rtg::RoadEditorMalus(&layer, true, key, false), 2501);
    EXPECT_EQ(rtg::RoadEditorMalus(&layer, false, key, false), 0);

    rtg::RouterParameter base;
    base.m_bEnableRoadEditor = true;
    const rtg::PrecomputedRouterParameter p(base);
    EXPECT_EQ(rtg::ExceptionMalus(p, nullptr, &layer, key, true, false), 40);
    EXPECT_EQ(rtg::ExceptionMalus(p, nullptr, &layer, key, false, false), 2501);
    // Without the road-editor switch the layer is not asked.
    const rtg::PrecomputedRouterParameter plain{rtg::RouterParameter()};
    EXPECT_EQ(rtg::ExceptionMalus(plain, nullptr, &layer, key, false, false), 0);
    // A street-name match counts only with a negative street-name cost.
    base.StreetNameSegmentsCost = -1;
    base.m_bEnableRoadEditor = false;
    const rtg::PrecomputedRouterParameter street(base);
    EXPECT_EQ(rtg::ExceptionMalus(street, nullptr, &layer, key, true, true), -99);
    EXPECT_EQ(rtg::ExceptionMalus(plain, nullptr, &layer, key, true, true), 0);
}

} // namespace
