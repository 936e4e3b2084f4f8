// The member helpers the geo collections share: adding, removing at an index, and the
// enumerator over the members.
#include "kernel/layers/GeoProperties.h"

#include "platform/com/EnumVariant.h"
#include "platform/com/OwnedVariant.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using layers::CGeoProperty;

std::vector<ComPtr<IDispatch>> TwoMembers() {
    std::vector<ComPtr<IDispatch>> members;
    for (int i = 0; i < 2; ++i) {
        ComPtr<CGeoProperty> member = MakeComObject<CGeoProperty>();
        EXPECT_EQ(layers::GeoAddMember<IDispatch>(members, member.Get()), S_OK);
    }
    return members;
}

TEST(GeoCollectionMembers, AddRefusesNullAndKeepsTheMembers) {
    auto members = TwoMembers();
    EXPECT_EQ(layers::GeoAddMember<IDispatch>(members, nullptr), E_POINTER);
    EXPECT_EQ(members.size(), 2U);
}

TEST(GeoCollectionMembers, RemoveTakesOnlyAnIndexInsideTheCollection) {
    auto members = TwoMembers();
    const ComPtr<IDispatch> second = members[1];
    for (const LONG outside : {-1L, 2L, 100L}) {
        EXPECT_EQ(layers::GeoRemoveMember(members, outside), E_FAIL) << outside;
    }
    ASSERT_EQ(members.size(), 2U);
    EXPECT_EQ(layers::GeoRemoveMember(members, 0), S_OK);
    ASSERT_EQ(members.size(), 1U);
    EXPECT_EQ(members[0].Get(), second.Get());
}

TEST(GeoCollectionMembers, EnumeratorHandsOutTheMembersInOrder) {
    const auto members = TwoMembers();
    ComPtr<IUnknown> unknown;
    ASSERT_EQ(layers::GeoNewDispatchEnum(members, unknown.ReleaseAndGetAddressOf()), S_OK);
    ComPtr<IEnumVARIANT> enumerator;
    ASSERT_EQ(unknown->QueryInterface(IID_IEnumVARIANT, enumerator.PutVoid()), S_OK);
    for (const auto& member : members) {
        OwnedVariant value;
        ULONG fetched = 0;
        ASSERT_EQ(enumerator->Next(1, &value.Get(), &fetched), S_OK);
        ASSERT_EQ(value.Get().vt, VT_DISPATCH);
        EXPECT_EQ(value.Get().pdispVal, member.Get());
    }
    OwnedVariant past;
    ULONG fetched = 0;
    EXPECT_EQ(enumerator->Next(1, &past.Get(), &fetched), S_FALSE);
    EXPECT_EQ(fetched, 0U);
}

} // namespace
