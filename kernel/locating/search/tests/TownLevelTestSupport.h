#pragma once
// A small town level of its own beside the sample map's data: town A with the part B below it
// and the sub-part C below B, two secondary entries of A (one whose secondary name is A's own
// name) and two entries X and Y that name each other as their main entry and as their child,
// written by the address index writer of testing/ over an otherwise empty address index.

#include <memory>
#include <string>
#include <vector>

#include "kernel/geoaccess/access/DataAccessManager.h"
#include "kernel/locating/index/AddressDatabase.h"
#include "testing/IndexedMapSupport.h"
#include "testing/TempTree.h"
#include "testing/builders/SampleMap.h"
#include "testing/writers/AddressIndexWriter.h"

struct TownHierarchy {
    // Town level handles.
    static constexpr uint32_t kA = 1;
    static constexpr uint32_t kB = 2;
    static constexpr uint32_t kC = 3;
    static constexpr uint32_t kNamedLikeA = 4; // secondary entry of A named "alpha"
    static constexpr uint32_t kSecondary = 5;  // secondary entry of A named "10115"
    static constexpr uint32_t kX = 6;
    static constexpr uint32_t kY = 7;
    static constexpr uint32_t kStreetParentOfB = 40;

    TempTree tree;
    CDataAccessManager_Impl manager{WideString::FromUtf8((tree / "none.ini").c_str())};
    std::unique_ptr<CAddressDatabase> database;

    TownHierarchy() {
        mapfixture::BuildSampleMap(tree.Root() + "/", *manager.GetFileCache());
        addressindex::WriteEmptyAddressIndex(tree.Root(), RelationFilesOf(manager));

        addressindex::LevelLayout town;
        town.level = "Town";
        town.phonetic = true;
        const auto add = [&](const std::string& name, const std::string& secondary,
                             uint32_t mainEntry, uint32_t streetParent) {
            addressindex::LevelEntry entry;
            entry.names = {{48, name, name}};
            entry.postcode = secondary;
            entry.noPostcodeOffset = secondary.empty();
            entry.linkedIndex = mainEntry;
            entry.extraValue = streetParent;
            town.entries.push_back(entry);
        };
        add("alpha", "", 0, 10);
        add("beta", "", 0, kStreetParentOfB);
        add("gamma", "", 0, 30);
        add("alpha", "alpha", kA, 0);
        add("alpha", "10115", kA, 0);
        add("xray", "", kY, 0);
        add("yankee", "", kX, 0);
        addressindex::WriteLevel(tree.Root(), town);

        using Entry = addressindex::IndexDatabaseLayout::Entry;
        const std::vector<std::vector<uint32_t>> children = {
            {kB, kNamedLikeA, kSecondary}, {kC}, {}, {}, {}, {kY}, {kX}};
        addressindex::IndexDatabaseLayout layout;
        for (const auto& below : children) {
            std::vector<Entry> run;
            for (const uint32_t handle : below) {
                run.push_back({handle, 0});
            }
            if (run.empty()) {
                layout.AddParent({});
            } else {
                layout.AddParent({{48, run}});
            }
        }
        addressindex::WriteIndexDatabase(tree.Root(), "Town.Town.SN", layout);

        database = std::make_unique<CAddressDatabase>(&manager);
        database->SetPath(WideString::FromUtf8(tree.Root().c_str()), WideString::FromUtf8("deu"));
        database->Open(0);
    }
};
