/*
 * Checks the table of relation indices that an address database sets up on construction, without
 * opening any map. One test goes through the relations for their names, levels, kinds and
 * positions, the other asks indices found by name for the level they search. Both rest on the fact
 * that FindIndex and the relation table hand out the same index objects.
 */
#include "kernel/locating/AddressDatabase.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "kernel/geoaccess/DataAccessManager.h"
#include "platform/fs/tests/TempTree.h"

namespace {

// The order of the members matters: the manager's path comes from the tree and the database keeps
// to the manager, so each is built after, and destroyed before, what it uses.
struct Unopened {
    TempTree tree;
    CDataAccessManager_Impl manager{WideString::FromUtf8((tree / "none.ini").c_str())};
    CAddressDatabase database{&manager};
};

} // namespace

TEST(CAddressDatabase, HoldsTheThirtyTwoRelationIndicesBoundToTheirLevels) {
    Unopened map;
    const auto& relations = map.database.Relations();
    ASSERT_EQ(relations.size(), 32u);
    std::set<std::string> names;
    for (const auto& relation : relations) {
        EXPECT_TRUE(names.insert(relation.name).second) << relation.name;
        // This relation is the only one in the table without an index, so code that goes through
        // the relations has to check for null.
        const bool regionTypes = relation.name == "RegionType.Region.SN";
        EXPECT_EQ(relation.index == nullptr, regionTypes) << relation.name;
        if (relation.index != nullptr) {
            EXPECT_EQ(relation.index->Name(), relation.name);
            EXPECT_EQ(map.database.FindIndex(relation.name), relation.index);
        }
    }
    // Parent and child level codes (Region 2, City 4, City2 8, Street 32, HNr 64, Town 128)
    // of the relations whose levels are easy to get wrong.
    const std::map<std::string, std::pair<int32_t, int32_t>> levels = {
        {"RegionType.Region.SN", {2, 2}},     {"Region.Postcode.SN", {2, 8}},
        {"City.Postcode.SN", {4, 8}},         {"Town.Region.SN", {128, 2}},
        {"Region.RegionPostcode.MN", {2, 2}}, {"Town.Town.SN", {128, 128}},
        {"Street.HNr.SN", {32, 64}},          {"Region.TownPostcode.SN", {2, 128}},
        {"City.Street.MP", {4, 32}},          {"Region.Street.SP", {2, 32}},
    };
    for (const auto& relation : relations) {
        const auto it = levels.find(relation.name);
        if (it != levels.end()) {
            SCOPED_TRACE(relation.name);
            EXPECT_EQ(relation.parentLevel, it->second.first);
            EXPECT_EQ(relation.childLevel, it->second.second);
        }
    }
    // The binding order: the standard indices, then SP, MN and MP in the same level order.
    EXPECT_EQ(relations[12].name, "Region.TownPostcode.SN");
    EXPECT_EQ(relations[14].name, "Region.City.SP");
    EXPECT_EQ(relations[19].name, "Region.Street.SP");
    EXPECT_EQ(relations[20].name, "Region.City.MN");
    EXPECT_EQ(relations[31].name, "Region.Street.MP");
    // After 14 standard relations come three groups of six: 14 to 19 phonetic, 20 to 25
    // multi-word, 26 to 31 both. So 19, Region.Street.SP, is the last phonetic one and 20,
    // Region.City.MN, the first multi-word one. A relation inserted further up shifts all these
    // positions.
    for (size_t i = 14; i < 32; ++i) {
        const auto kind = i < 20 ? CAddressDatabase::rkPhonetic
                          : i < 26 ? CAddressDatabase::rkMultiWord
                                   : CAddressDatabase::rkMultiWordPhonetic;
        EXPECT_EQ(relations[i].kind, kind) << relations[i].name;
    }
}

TEST(CAddressDatabase, ItsIndicesSearchTheLevelOfTheirChild) {
    Unopened map;
    // Each entry index copies its child level's code into its hits, which the connection
    // reports.
    struct Case {
        const char* name;
        int32_t level;
    } cases[] = {{"Region.Postcode.SN", 8}, {"Town.Region.SN", 2}, {"Region.Town.MP", 128},
                 {"Street.HNr.SN", 64}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IndexDatabase* index = map.database.FindIndex(c.name);
        // Ends the test at a null index, which the next line would dereference.
        ASSERT_NE(index, nullptr);
        // Town.Region.SN must give 2, its child Region, and not 128, its parent Town.
        EXPECT_EQ(index->GetEntryIndex().Connection()->LevelId(), c.level);
    }
    // The first two parts of the name are valid, so the suffix alone makes the lookup return null.
    EXPECT_EQ(map.database.FindIndex("Region.Town.XX"), nullptr);
}
