// The object enumerator: filling, walking, skipping at the end, cloning and releasing.

#include "kernel/layers/EnumUnknown.h"
#include "kernel/layers/tests/LayerTestSupport.h"

#include <gtest/gtest.h>

namespace {

using layertest::FakeLayerView;

class EnumUnknownTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(CEnumUnknown::Create(nullptr, IID_IEnumConfig, m_config.PutVoid()), S_OK);
        for (auto& object : m_objects) {
            object = MakeComObject<FakeLayerView>();
            ASSERT_EQ(m_config->Insert(object->GetUnknown()), S_OK);
        }
        ASSERT_EQ(m_config->QueryInterface(IID_IEnumUnknown, m_enum.PutVoid()), S_OK);
    }

    ComPtr<FakeLayerView> m_objects[3];
    ComPtr<IEnumConfig> m_config;
    ComPtr<IEnumUnknown> m_enum;
};

TEST_F(EnumUnknownTest, NextHandsOutWhatIsLeftWithAddedReferences) {
    IUnknown* out[5] = {};
    ULONG fetched = 99;
    EXPECT_EQ(m_enum->Next(0, out, &fetched), S_OK);
    EXPECT_EQ(fetched, 0u);
    EXPECT_EQ(m_enum->Next(5, out, &fetched), S_FALSE);
    ASSERT_EQ(fetched, 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(out[i], m_objects[i]->GetUnknown());
        EXPECT_EQ(m_objects[i]->Count(), 3u); // ours, the enumerator's, the handed-out one
        out[i]->Release();
    }
    EXPECT_EQ(m_enum->Next(1, out, &fetched), S_FALSE);
    EXPECT_EQ(fetched, 0u);
}

TEST_F(EnumUnknownTest, SkipThatReachesTheEndIsRefusedAndKeepsTheCursor) {
    EXPECT_EQ(m_enum->Skip(3), E_INVALIDARG);
    EXPECT_EQ(layertest::Drain(m_enum.Get()).size(), 3u); // cursor stayed at 0
    EXPECT_EQ(m_enum->Skip(0), E_INVALIDARG);             // at the end
    EXPECT_EQ(m_enum->Reset(), S_OK);
    EXPECT_EQ(m_enum->Skip(2), S_OK);
    EXPECT_EQ(layertest::Drain(m_enum.Get()), std::vector<IUnknown*>{m_objects[2]->GetUnknown()});
}

TEST_F(EnumUnknownTest, CloneStartsAtTheFirstObject) {
    IUnknown* out[2] = {};
    ULONG fetched = 0;
    ASSERT_EQ(m_enum->Next(2, out, &fetched), S_OK);
    out[0]->Release();
    out[1]->Release();
    ComPtr<IEnumUnknown> clone;
    ASSERT_EQ(m_enum->Clone(clone.ReleaseAndGetAddressOf()), S_OK);
    EXPECT_EQ(layertest::Drain(clone.Get()).size(), 3u);
    EXPECT_EQ(layertest::Drain(m_enum.Get()).size(), 1u);
}

TEST_F(EnumUnknownTest, InsertRefusesNullAndReleaseGivesEveryObjectBack) {
    EXPECT_EQ(m_config->Insert(nullptr), E_INVALIDARG);
    EXPECT_EQ(m_objects[0]->Count(), 2u);
    m_enum = nullptr;
    m_config = nullptr;
    for (auto& object : m_objects) {
        EXPECT_EQ(object->Count(), 1u);
    }
}

// An object that aggregates an enumerator: it answers IUnknown itself and every other interface
// through the enumerator's inner IUnknown, and counts the references itself.
class Outer final : public IUnknown {
public:
    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        if (riid == IID_IUnknown) {
            *ppv = static_cast<IUnknown*>(this);
            AddRef();
            return S_OK;
        }
        return inner->QueryInterface(riid, ppv);
    }
    ULONG AddRef() override { return ++refs; }
    ULONG Release() override { return --refs; }

    ULONG refs = 1;
    ComPtr<IUnknown> inner;
};

TEST(EnumUnknownAggregation, AnOuterObjectAggregatesTheEnumerator) {
    Outer outer;
    ASSERT_EQ(CEnumUnknown::Create(&outer, IID_IUnknown, outer.inner.PutVoid()), S_OK);
    auto object = MakeComObject<FakeLayerView>();
    {
        ComPtr<IEnumConfig> config;
        ASSERT_EQ(outer.QueryInterface(IID_IEnumConfig, config.PutVoid()), S_OK);
        EXPECT_EQ(outer.refs, 2u) << "the enumerator's interfaces count on the outer object";
        ASSERT_EQ(config->Insert(object->GetUnknown()), S_OK);
        ComPtr<IUnknown> identity;
        ASSERT_EQ(config->QueryInterface(IID_IUnknown, identity.PutVoid()), S_OK);
        EXPECT_EQ(identity.Get(), static_cast<IUnknown*>(&outer));
        ComPtr<IEnumUnknown> walk;
        ASSERT_EQ(config->QueryInterface(IID_IEnumUnknown, walk.PutVoid()), S_OK);
        EXPECT_EQ(layertest::Drain(walk.Get()), std::vector<IUnknown*>{object->GetUnknown()});
    }
    EXPECT_EQ(outer.refs, 1u);
    outer.inner = nullptr;
    EXPECT_EQ(object->Count(), 1u) << "the enumerator's end releases what it listed";
}

} // namespace
