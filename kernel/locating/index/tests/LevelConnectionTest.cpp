/*
 * Writes a two-street level and an index database to a temporary folder, opens both and joins them
 * through a LevelConnection, so that binary searches compare their text with street names. Each
 * search is limited to a range of record positions and yields a street handle and a language per
 * hit.
 */
#include "kernel/locating/index/LevelConnection.h"

#include <gtest/gtest.h>

#include "kernel/geoaccess/access/DataAccessManager.h"
#include "kernel/geoaccess/access/GeoAccessSource.h"
#include "testing/IndexTestSupport.h"
#include "testing/TempTree.h"
#include "testing/writers/AddressIndexWriter.h"

// An entry index over a street level written to disk: its keys are the streets' names in the
// language variant each index record names.
TEST(LevelConnection, KeysAreTheNamesOfTheIndexedLanguageVariants) {
    TempTree tree;
    addressindex::LevelLayout streets;
    streets.level = "Street";
    streets.entries = {
        {0x0000000100000010ull, {{1, "MAIN", ""}}, "", "", {}},
        {0x0000000200000020ull, {{1, "MAINZ", ""}, {2, "MAYENCE", ""}}, "", "", {}},
    };
    addressindex::WriteLevel(tree.Root(), streets);
    addressindex::IndexDatabaseLayout layout;
    // Three records, which the searches count from 1: street 1 variant 0 (MAIN), street 2 variant
    // 0 (MAINZ), street 2 variant 1 (MAYENCE). Binary search relies on this ascending order of
    // names.
    layout.AddParent({{1, {{1, 0}, {2, 0}}}, {2, {{2, 1}}}});
    addressindex::WriteIndexDatabase(tree.Root(), "Town.Street.SN", layout);

    CDataAccessManager_Impl manager{WideString::FromUtf8((tree / "none.ini").c_str())};
    GeoAccessSource source{&manager};
    StreetPrimaryDataAccess level;
    level.SetDirectory(tree.Root() + "/");
    std::array<uint8_t, 8> flags{1, 0, 0, 0, 0, 0, 0, 0};
    ASSERT_EQ(level.Open(&source, true, false, flags, 0), 0);

    EntryIndex index(aftSTREET, false);
    index.SetLocation(tree.Root() + "/", "Town.Street.SN");
    index.Attach(0, std::make_unique<LevelConnection<StreetLevel>>(level, nullptr, nullptr));
    ASSERT_EQ(index.Open(), 0);
    // MAIN also hits MAINZ, since a key matches by its beginning. MAY hits record 3; limited to
    // records 1 to 2 it finds nothing, which still returns 0.
    struct Case {
        const char* text;
        int32_t first;
        int32_t last;
        std::vector<std::pair<uint32_t, uint16_t>> hits; // handle, language
    } cases[] = {
        {"MAIN", 1, 2, {{1, 1}, {2, 1}}},
        {"MAY", 3, 3, {{2, 2}}},
        {"MAY", 1, 2, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        IndexHitSet hits;
        EXPECT_EQ(index.BinarySearch(Utf8String(c.text), c.first, c.last, 1, 1, hits), 0);
        std::vector<std::pair<uint32_t, uint16_t>> found;
        for (const IndexHit& hit : hits) {
            found.emplace_back(hit.HandleId, hit.Language);
            EXPECT_EQ(hit.FieldType, 32);
        }
        EXPECT_EQ(found, c.hits);
    }
}
