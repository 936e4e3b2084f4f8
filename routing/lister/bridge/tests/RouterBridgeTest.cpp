// A route lister on the process-wide router: registration, the router's own post methods, the
// layer management and the calls that wait for their router commands; segment reads and
// ferry searches on a map of the fixture writers, answered by the engine.

#include "routing/lister/bridge/RouterBridge.h"

#include "interfaces/routing/SegmentReadFields.h"
#include "kernel/geoaccess/access/DataAccessManager.h"
#include "kernel/geoaccess/access/DataAccessManagerHolder.h"
#include "platform/com/SafeArray.h"
#include "routing/engine/MercatorToBriskUnits.h"
#include "routing/engine/facade/EngineFacade.h"
#include "routing/lister/core/RouteLister.h"
#include "testing/ListerFixture.h"
#include "testing/ScratchFolder.h"
#include "testing/builders/MapFixtureBuilder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <map>
#include <string>
#include <thread>

namespace {

class RouterBridgeTest : public ::testing::Test {
protected:
    void SetUp() override { rtg::InstallRouterBridge(); }
    void TearDown() override { rtg::SetRouterPortProvider({}); }
};

TEST_F(RouterBridgeTest, ListersShareTheRouterWhileOneIsRegistered) {
    ComPtr<rtg::CRouteLister> first(new rtg::CRouteLister());
    ASSERT_EQ(first->FinalConstruct(), S_OK);
    ASSERT_TRUE(rtg::RouterRunning());
    ComPtr<rtg::CRouteLister> second(new rtg::CRouteLister());
    ASSERT_EQ(second->FinalConstruct(), S_OK);
    EXPECT_NE(first->ClientId(), second->ClientId());
    first.Reset();
    EXPECT_TRUE(rtg::RouterRunning());
    second.Reset();
    EXPECT_FALSE(rtg::RouterRunning());
}

TEST_F(RouterBridgeTest, CallsWithoutTheirRouterCommandFailAndLeaveTheListerIdle) {
    ComPtr<rtg::CRouteLister> lister(new rtg::CRouteLister());
    ASSERT_EQ(lister->FinalConstruct(), S_OK);
    ComPtr<IRoute> route;
    ASSERT_EQ(lister->CreateNewRoute(route.ReleaseAndGetAddressOf()), S_OK);
    EXPECT_EQ(lister->NextNode(1, 2), E_NOTIMPL);
    EXPECT_EQ(lister->SetNetStates(nullptr), E_NOTIMPL);
    EXPECT_FALSE(lister->IsBusy());
    EXPECT_EQ(lister->ReadSegmentBatchBegin(), S_OK);
    EXPECT_EQ(lister->ReadSegmentBatchEnd(), S_OK);
    // The router's own post: the time factor is queued.
    EXPECT_GE(lister->CalcTimeFactor(10, 20), 0);
    EXPECT_TRUE(lister->IsBusy());
}

// A bridge and a ferry to a second country that has an English name beside its own.
constexpr const char* kBridgeAndFerry = R"(map:
  a---b---c---p~~~~~~~~q---t
ways:
  ab "Feldweg" class=local
  bc "Talbruecke" class=local bridge
  cp "Hafenweg" class=local
  pq "Fehmarnbelt" class=ferry english="Fehmarn Belt"
  qt "Havnevej" class=local
countries:
  49 "Germany" deu columns=0-15
  45 "Denmark" dnk columns=16-40
)";

class RouterBridgeOnAMap : public RouterBridgeTest {
protected:
    void SetUp() override {
        RouterBridgeTest::SetUp();
        std::filesystem::create_directories(m_folder);
        m_sketch = mapfixture::ParseSketch(kBridgeAndFerry);
        m_built = mapfixture::BuildMap(m_sketch, m_folder,
                                       *rtg::RoutingDataAccess().Get()->GetFileCache());
        lister = ComPtr<rtg::CRouteLister>(new rtg::CRouteLister());
        ASSERT_EQ(lister->FinalConstruct(), S_OK);
        sink = MakeComObject<listerfakes::EventSink>();
        listerfakes::Connect(*lister, IID_IRouteListerEvents11,
                             static_cast<IRouteListerEvents11*>(sink.Get()));
        // The lister names things in its own language: English until a map presenter says
        // otherwise.
        ASSERT_EQ(lister->put_Path(ExtBSTR(m_folder.c_str()).Get()), S_OK);
    }
    void TearDown() override {
        lister.Reset();
        RouterBridgeTest::TearDown();
    }

    // A node of the sketch in map units.
    std::pair<LONG, LONG> MapPosition(char id) const {
        const auto [gx, gy] = mapfixture::GridPosition(m_sketch, *m_sketch.FindNode(id));
        double x = gx;
        double y = gy;
        rtg::BriskUnitsToMercator(x, y);
        return {static_cast<LONG>(std::lround(x)), static_cast<LONG>(std::lround(y))};
    }

    // The segment record of a read through the lister (empty when it failed or timed out).
    OwnedVariant Read(LONG high, LONG low) {
        const size_t before = SegmentReads();
        if (lister->ReadSegment(high, low, VARIANT_FALSE) < 0) {
            return {};
        }
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (SegmentReads() == before && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return SegmentReads() > before ? sink->Segment() : OwnedVariant();
    }

    size_t SegmentReads() {
        size_t n = 0;
        for (const std::string& line : sink->record.Lines()) {
            n += line.rfind("OnSegmentRead(", 0) == 0 ? 1 : 0;
        }
        return n;
    }

    static OwnedVariant Field(const VARIANT& record, LONG index) {
        OwnedVariant value;
        if ((record.vt & VT_ARRAY) != 0) {
            SafeArrayGetElement(record.parray, &index, &value.Get());
        }
        return value;
    }
    static OwnedVariant Cell(const VARIANT& rows, LONG row, LONG column) {
        OwnedVariant value;
        LONG at[2] = {row, column};
        SafeArrayGetElement(rows.parray, at, &value.Get());
        return value;
    }
    static std::u16string TextOf(const OwnedVariant& value) {
        return value.Get().vt == VT_BSTR && value.Get().bstrVal != nullptr
                   ? std::u16string(value.Get().bstrVal)
                   : std::u16string();
    }

    ScratchFolder m_scratch{"bridgemap"};
    std::string m_folder = m_scratch.Path() + "/map/";
    mapfixture::Sketch m_sketch;
    mapfixture::BuiltMap m_built;
    ComPtr<rtg::CRouteLister> lister;
    ComPtr<listerfakes::EventSink> sink;
};

// The ferry search finds the ferry at its German port and names it in the lister's language;
// a read of the ferry by the id the search gave names it the same way.
TEST_F(RouterBridgeOnAMap, TheFerryIsFoundAndReadInTheListersLanguage) {
    const auto [px, py] = MapPosition('p');
    listerfakes::Variant ferries;
    ASSERT_EQ(lister->FindFerries(px + 20, py, 2000, &ferries.v), S_OK);
    ASSERT_EQ(ferries.v.vt, VT_ARRAY | VT_VARIANT);
    LONG rows = -1;
    SafeArrayGetUBound(ferries.v.parray, 1, &rows);
    ASSERT_EQ(rows, 0) << "one ferry";
    EXPECT_EQ(TextOf(Cell(ferries.v, 0, 11)), u"Fehmarn Belt");
    EXPECT_EQ(Cell(ferries.v, 0, 4).Get().lVal, px);
    EXPECT_EQ(Cell(ferries.v, 0, 0).Get().lVal, 49);
    EXPECT_EQ(Cell(ferries.v, 0, 1).Get().lVal, 45);
    const LONG high = Cell(ferries.v, 0, 8).Get().lVal;
    const LONG low = Cell(ferries.v, 0, 9).Get().lVal;
    EXPECT_FALSE(lister->IsBusy());

    const OwnedVariant ferry = Read(high, low);
    ASSERT_NE(ferry.Get().vt & VT_ARRAY, 0) << "no segment record";
    EXPECT_EQ(TextOf(Field(ferry.Get(), ersText)), u"Fehmarn Belt");
    EXPECT_EQ(Field(ferry.Get(), ersSegType).Get().lVal, 7);
    EXPECT_EQ(Field(ferry.Get(), ersCountryCode).Get().lVal, 99) << "between two countries";

    // Far from the ferry nothing is found.
    listerfakes::Variant none;
    EXPECT_EQ(lister->FindFerries(px - 100000, py - 100000, 2000, &none.v), S_FALSE);
    EXPECT_EQ(none.v.vt, VT_EMPTY);
}

// A segment read gives the segment's structure: the bridge, and nothing for the road before it.
TEST_F(RouterBridgeOnAMap, ASegmentReadGivesTheBridge) {
    ASSERT_FALSE(m_built.countries.empty());
    const uint32_t tile = m_built.countries[0].tiles.at(0);
    std::map<std::u16string, int> structures;
    for (LONG index = 0; index < 3; ++index) {
        const uint64_t id = 49ULL << 48U | uint64_t{tile} << 16U | static_cast<uint64_t>(index);
        const OwnedVariant record =
            Read(static_cast<LONG>(id >> 32U), static_cast<LONG>(id & 0xFFFFFFFFU));
        ASSERT_NE(record.Get().vt & VT_ARRAY, 0) << "no segment record for index " << index;
        structures[TextOf(Field(record.Get(), ersText))] =
            Field(record.Get(), ersBrunnelType).Get().bVal;
    }
    EXPECT_EQ(structures, (std::map<std::u16string, int>{{u"Feldweg", ebtNothing},
                                                         {u"Talbruecke", ebtBridge},
                                                         {u"Hafenweg", ebtNothing}}));
}

} // namespace
