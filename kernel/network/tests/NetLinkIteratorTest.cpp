/*
 * Checks how a link iterator chooses between the stored link and a changed copy, and where the
 * toll flag handler gets its flags. The fixture writes a country with one tile to a temporary
 * folder, opens it and makes it the current set. FakeModifier supplies override lists from memory,
 * and CoveringLinkData plays a road editor whose lookups fail. Both are passed on by address, so
 * they have to be detached, or outlive their user, before they are destroyed.
 */
#include "kernel/network/NetLinkIterator.h"
#include "kernel/geoaccess/access/DataAccessManager.h"
#include "kernel/network/RoadEditorLinkData.h"
#include "kernel/network/TollFlagHandler.h"
#include "testing/NetworkTestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>

namespace {

constexpr uint16_t kCountry = 49;
constexpr uint32_t kTile = fixtures::TileNumber(1, 1);

// Override lists per link and the codes switched on.
class FakeModifier final : public LinkModifier {
public:
    bool IsActive(uint8_t code) const override { return active.count(code) != 0; }
    // The pointer leads into a vector owned by lists, so it holds only until Set refills that link
    // or lists is cleared. A link without a list gives null, as does a foreign country or tile.
    const uint8_t* GetOverrides(uint16_t countryCode, uint32_t tile, uint16_t link) override {
        if (countryCode != kCountry || tile != kTile) {
            return nullptr;
        }
        const auto found = lists.find(link);
        return found != lists.end() ? found->second.data() : nullptr;
    }
    void Set(uint16_t link, std::vector<std::pair<uint8_t, uint16_t>> entries) {
        std::vector<uint8_t>& list = lists[link];
        list.clear();
        for (const auto& [code, value] : entries) {
            // The value goes in low byte first: 4000, which is 0x0FA0, becomes A0 0F after its
            // code.
            list.insert(list.end(), {code, static_cast<uint8_t>(value & 0xFF),
                                     static_cast<uint8_t>(value >> 8)});
        }
        // The reader gets a bare pointer without a length, so this closing entry is what stops it.
        list.insert(list.end(), {kListEnd, 0, 0});
    }

    std::set<uint8_t> active;
    std::map<uint16_t, std::vector<uint8_t>> lists;
};

// Road editor link data that covers the country but holds no tile set, so every lookup fails.
class CoveringLinkData final : public RoadEditorLinkData {
public:
    size_t GetCountryCount() const override { return 1; }
    const RoadEditorCountry* GetCountry(size_t index) const override {
        return index == 0 ? &country : nullptr;
    }
    const RoadEditorLinkData* GetCurrentLinkData() const override { return this; }
    RoadEditorCountry country{.countryCode = kCountry, .itemCount = 1};
};

class NetLinkIteratorTest : public ::testing::Test {
protected:
    void SetUp() override {
        RtgMapData::SetCurrent(nullptr);
        m_manager = std::make_unique<CDataAccessManager_Impl>(Wide(m_tree / "none.ini"));
        fixtures::NetworkRecord network;
        network.nodes = {{.references = {0, 1}}, {.references = {0}}, {.references = {1}}};
        // Link 1 carries what link 0 lacks: blocking in one direction, a length too large for the
        // link's own field, and toll flags with bit 7 set beside bit 0.
        network.links = {
            {.nodeA = 0, .nodeB = 1, .length = 120},
            {.nodeA = 0, .nodeB = 2, .carBlocking = 1, .length = 3000, .tollFlags = 0x81},
        };
        nettest::Country country{.code = kCountry, .left = 1, .top = 1, .right = 1, .bottom = 1};
        country.tiles = {{.tile = kTile,
                          .network = network,
                          .description = {.nodes = {{10, 10, 0}, {20, 10, 0}, {10, 30, 0}}}}};
        nettest::WriteCountry(*m_manager->GetFileCache(), Wide(m_tree / "de.rtg"), country);
        m_set = std::make_unique<RtgMapData>(RtgMapData::modeRoutingOnly);
        ASSERT_EQ(m_set->Open(m_manager.get(), Wide(m_tree / "")), 0);
        RtgMapData::SetCurrent(m_set.get());
    }
    void TearDown() override {
        // m_modifier is declared last and would be destroyed before m_set, which may have been
        // given its address. The set is therefore ended here, after the current pointer to it is
        // dropped.
        RtgMapData::SetCurrent(nullptr);
        m_set.reset();
    }

    TempTree m_tree;
    std::unique_ptr<CDataAccessManager_Impl> m_manager;
    std::unique_ptr<RtgMapData> m_set;
    FakeModifier m_modifier;
};

TEST_F(NetLinkIteratorTest, WithoutModifierTheStoredLinkIsHandedOut) {
    NetLinkIterator it({kCountry, kTile, 1}, true, m_set.get());
    ASSERT_TRUE(it.IsValid());
    EXPECT_EQ(&it.AppliedLink(), &it.StoredLink());
    EXPECT_EQ(it.Link().CarBlocking(), 1);
    EXPECT_EQ(it.Length(), 3000) << "long length from block 3";
    EXPECT_EQ(it.Id(), CUniqueID(kCountry, kTile, 1));

    NetLinkIterator missing({kCountry, kTile, 2}, true, m_set.get());
    EXPECT_FALSE(missing.IsValid());
    NetLinkIterator noCountry({45, kTile, 0}, true, m_set.get());
    EXPECT_FALSE(noCountry.IsValid());
}

TEST_F(NetLinkIteratorTest, OverridesApplyOnlyForActiveCodes) {
    m_set->SetLinkModifier(&m_modifier);
    m_modifier.active = {1, 5, 7};
    struct Case {
        const char* name;
        uint16_t link;
        std::vector<std::pair<uint8_t, uint16_t>> list;
        bool overridden;
        uint8_t carBlocking;
        bool toll;
        uint16_t length;
    };
    // For code 5 the low byte blocks the first direction and the high byte the second, so 0x0101
    // gives 1 + 2 = 3. Toll 0 yields a separate copy although the bit was already clear, while a
    // length override leaves the link alone and shows up in Length.
    const Case cases[] = {
        {"car blocking in the first direction", 0, {{5, 0x0001}}, true, 1, false, 120},
        {"the same bits as stored", 1, {{5, 0x0001}}, false, 1, false, 3000},
        {"both directions", 1, {{5, 0x0101}}, true, 3, false, 3000},
        {"toll 0 changes without setting the bit", 0, {{7, 0}}, true, 0, false, 120},
        {"toll 1 sets the bit", 0, {{7, 1}}, true, 0, true, 120},
        {"inactive code skipped", 0, {{6, 0x0101}, {8, 1}}, false, 0, false, 120},
        {"length, the last one wins", 1, {{1, 4000}, {1, 5000}}, false, 1, false, 5000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_modifier.Set(c.link, c.list);
        NetLinkIterator it({kCountry, kTile, c.link}, true, m_set.get());
        EXPECT_EQ(&it.AppliedLink() != &it.StoredLink(), c.overridden);
        EXPECT_EQ(it.Link().CarBlocking(), c.carBlocking);
        EXPECT_EQ(it.Link().Toll(), c.toll);
        EXPECT_EQ(it.Length(), c.length);
        NetLinkIterator plain({kCountry, kTile, c.link}, false, m_set.get());
        EXPECT_EQ(&plain.AppliedLink(), &plain.StoredLink()) << "overrides not asked for";
        m_modifier.lists.clear();
    }
}

TEST_F(NetLinkIteratorTest, AssignTakesTheOtherLink) {
    NetLinkIterator a({kCountry, kTile, 1}, false, m_set.get());
    NetLinkIterator b({kCountry, kTile, 0}, true, m_set.get());
    b.Assign(a);
    EXPECT_EQ(b.LinkNumber(), 1);
    EXPECT_EQ(b.Length(), 3000);
    b.Assign(b);
    EXPECT_EQ(b.LinkNumber(), 1);
}

TEST(LinkTollFlags, CopyKeepsTheTargetsHighBits) {
    LinkTollFlags target{.word = 0xF000, .flags = 0x80};
    // The top four bits of word and bit 7 of flags stay with the target, and the rest comes from
    // the source. 0xF000 with 0x0ABC gives 0xFABC; later, flags 0x00 copied over 0xFF leave 0x80.
    target.CopyFrom({.word = 0x0ABC, .flags = 0xFF});
    EXPECT_EQ(target.word, 0xFABC);
    EXPECT_EQ(target.flags, 0xFF);
    target.CopyFrom({.word = 0xF001, .flags = 0x00});
    EXPECT_EQ(target.word, 0xF001);
    EXPECT_EQ(target.flags, 0x80);
}

TEST_F(NetLinkIteratorTest, TollFlagsFollowTheirSources) {
    NetLinkIterator tolled({kCountry, kTile, 1}, false, m_set.get());
    NetLinkIterator free({kCountry, kTile, 0}, false, m_set.get());
    TollFlagHandler handler(m_set.get());
    LinkTollFlags out;

    handler.Compute(tolled);
    handler.GetFlags(out);
    EXPECT_TRUE(handler.IsValid());
    EXPECT_EQ(out.flags, 0x01) << "bit 7 of the block entry is not copied";
    EXPECT_EQ(out.Link(), 1);

    // The handler is reused, so the results of link 1 must be wiped when link 0 has no toll entry.
    handler.Compute(free);
    handler.GetFlags(out);
    EXPECT_FALSE(handler.IsValid());
    EXPECT_EQ(out.flags, 0);
    EXPECT_EQ(out.Link(), 0);

    m_modifier.active = {49};
    // Here 49 is an override code that only happens to equal the country number.
    m_modifier.Set(0, {{49, 1}, {8, 1}});
    handler.SetOverrideSource(&m_modifier);
    handler.Compute(free);
    handler.GetFlags(out);
    EXPECT_TRUE(handler.IsValid());
    EXPECT_EQ(out.flags, LinkTollFlags::bitVignetteCar) << "code 8 is not active";
    handler.SetOverrideSource(nullptr);

    CoveringLinkData covering;
    // Once road editor data covers the country, its failure is final: the handler does not fall
    // back to the block entry that gave 0x01 above.
    m_set->SetRoadEditorData(&covering);
    handler.Compute(tolled);
    handler.GetFlags(out);
    EXPECT_FALSE(handler.IsValid()) << "the road editor covers the country and fails";
    EXPECT_EQ(out.flags, 0);
    // covering is local to this test while m_set lives on until TearDown, so it must be taken out
    // again.
    m_set->SetRoadEditorData(nullptr);

    // Fills the handler with valid results first, so the zeros below come from it being disabled,
    // even though Compute is called again.
    handler.Compute(tolled);
    handler.SetEnabled(false);
    handler.Compute(tolled);
    handler.GetFlags(out);
    EXPECT_FALSE(handler.IsValid());
    EXPECT_EQ(out.flags, 0);
    EXPECT_EQ(out.word, 0);
    EXPECT_FALSE(handler.IsEnabled());
}

} // namespace
