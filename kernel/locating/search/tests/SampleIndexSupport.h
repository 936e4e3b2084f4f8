#pragma once
// The sample map with the address index the builder makes of it, opened as a database: one
// shared copy per test program, and copies without the multi-word indices for the tests that
// need them missing. Built once on first use; the tests of one program run on one thread.

#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kernel/geoaccess/access/DataAccessManager.h"
#include "kernel/locating/index/AddressDatabase.h"
#include "testing/IndexedMapSupport.h"
#include "testing/TempTree.h"
#include "testing/builders/AddressIndexBuilder.h"
#include "testing/builders/MapSketch.h"
#include "testing/builders/SampleMap.h"

// The sample map with the address index the builder makes of it, opened.
struct SampleIndex {
    TempTree tree;
    CDataAccessManager_Impl manager{WideString::FromUtf8((tree / "none.ini").c_str())};
    std::vector<addressindex::IndexedName> names;
    std::unique_ptr<CAddressDatabase> database;
    // Town handles under each region.
    std::map<uint32_t, std::set<uint32_t>> towns;

    // withMultiWord false: the multi-word index files are removed before opening. sketch: the
    // sample map's drawing, or a variant of it placed and completed as the sample map is.
    explicit SampleIndex(bool withMultiWord = true,
                         const std::string& sketch = mapfixture::SampleMapSketch()) {
        mapfixture::BuildMap(mapfixture::ParseSketch(sketch), tree.Root() + "/",
                             *manager.GetFileCache(), mapfixture::kSampleMapOptions);
        mapfixture::WriteSampleMapFerryFiles(tree.Root(), *manager.GetFileCache());
        names =
            addressindex::BuildAddressIndex(tree.Root(), "deu", manager, RelationFilesOf(manager));
        for (const auto& entry : std::filesystem::directory_iterator(tree.Root())) {
            const std::string file = entry.path().filename().string();
            if (!withMultiWord && (file.find(".MN.") != std::string::npos ||
                                   file.find(".MP.") != std::string::npos)) {
                std::filesystem::remove(entry.path());
            }
        }
        database = std::make_unique<CAddressDatabase>(&manager);
        database->SetPath(WideString::FromUtf8(tree.Root().c_str()), WideString::FromUtf8("deu"));
        if (database->Open(0) != 0) {
            ADD_FAILURE() << "the sample index does not open";
        }
        for (const auto& name : names) {
            if (name.relation == "Region.City.SN") {
                towns[name.parent].insert(name.handleId);
            }
        }
    }
    // The region with the most towns.
    uint32_t Region() const {
        uint32_t best = 0;
        size_t count = 0;
        for (const auto& [region, handles] : towns) {
            if (handles.size() > count) {
                best = region;
                count = handles.size();
            }
        }
        return best;
    }
    const addressindex::IndexedName& ATown() const {
        for (const auto& name : names) {
            if (name.relation == "Region.City.SN" && name.parent == Region()) {
                return name;
            }
        }
        return names.front();
    }

    // The first name indexed in relation with the given map name; null when there is none.
    const addressindex::IndexedName* Find(const std::string& relation,
                                          const std::string& mapName) const {
        for (const auto& name : names) {
            if (name.relation == relation && name.mapName == mapName) {
                return &name;
            }
        }
        return nullptr;
    }
};

// The program's shared sample index.
inline SampleIndex& SharedSampleIndex() {
    static SampleIndex sample;
    return sample;
}
