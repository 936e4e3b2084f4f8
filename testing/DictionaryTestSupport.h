#pragma once
// The dictionaries of one test database over in-memory term tables and a special-character
// file in a temporary folder.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "kernel/locating/index/Dictionaries.h"
#include "testing/LocatingTestSupport.h"
#include "testing/TempTree.h"
#include "testing/doubles/FakeTermCursors.h"
#include "testing/writers/AddressIndexWriter.h"

inline constexpr uint16_t kTestGerman = 7;
inline constexpr uint16_t kTestDutch = 9;

// A special-character file of the database folder, rows {from, to, language}.
inline void WriteSpecialCharacters(const std::string& folder,
                                   const std::vector<std::vector<std::string>>& rows) {
    std::vector<std::string> items = {""};
    for (const auto& row : rows) {
        items.insert(items.end(), row.begin(), row.end());
    }
    addressindex::LocFileLayout layout;
    layout.recordLength = 1;
    layout.scrambled = true;
    layout.data = addressindex::Strings(items);
    addressindex::WriteBytesTo(folder + "/SpecialCharacter.nam",
                               addressindex::LocFileBytes(layout));
}

// One database's dictionaries (special characters by default: "ß" to "ss" in every language,
// "ä" to "ae" in German) over in-memory term tables and a special-character file.
struct Database {
    Database(std::vector<FakeTerm> regionTerms, std::vector<std::pair<uint32_t, uint32_t>> pairs,
             std::vector<std::vector<std::string>> specials = {{"\xC3\x9F", "ss", "57"},
                                                               {"\xC3\xA4", "ae", "7"}},
             std::vector<FakeTerm> linkTerms = {})
        : region(std::move(regionTerms)), relation(std::move(pairs)), link(std::move(linkTerms)),
          linkRelation({}), db(&region, &relation, &link, &linkRelation, &phonemes, &specialTable) {
        WriteSpecialCharacters(tree.Root(), specials);
        specialTable.SetSource(&languages);
        specialTable.SetDirectory(tree.Root() + "/");
        phonemes.SetSource(&languages);
        phonemes.SetDirectory(tree.Root() + "/");
        EXPECT_EQ(specialTable.Load(false), 0);
        EXPECT_EQ(db.Init(tree.Root()), 0);
    }

    TempTree tree;
    FakeLanguages languages{{{"GER", kTestGerman}, {"DUT", kTestDutch}, {"ENG", 11}, {"FRE", 13}}};
    FakeTermCursor region;
    FakeRelationCursor relation;
    FakeTermCursor link;
    FakeRelationCursor linkRelation;
    PhonemeTable phonemes;
    SpecialCharacterTable specialTable;
    DictionaryDb db;
};
