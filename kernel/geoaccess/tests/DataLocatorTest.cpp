/*
 * Builds a tree of map files, folders and ".kx" archives, lets a CDataLocator search it and
 * compares the hits with exact lists. An archive counts as the folder of its name, so the member
 * pt.lv1 of pack.kx is the hit "pack/pt.lv1". Each test configures the locator first and then goes
 * through Run, which calls Locate and cuts the tree's root off the hits. The locator keeps its
 * hits between calls. The ferry file name test at the end checks a free function and needs no
 * tree.
 */
#include "kernel/geoaccess/access/DataLocator.h"
#include "common/text/Utf8String.h"
#include "testing/CacheTestSupport.h"
#include "testing/writers/KxArchiveWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// The tree:
//   de.lv1  fr.LV1  at.gcd  at.lv1  at.blk  ch.gcd  ch.lv1  notes.txt
//   sub/it.lv1  sub/nl.v2.lv1
//   sub.kx {it.lv1, pl.lv1}
//   deep/x/es.lv1
//   pack.kx {pt.gcd, pt.lv1, pt.blk, be.gcd}
class DataLocatorTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name :
             {"de.lv1", "fr.LV1", "at.gcd", "at.lv1", "at.blk", "ch.gcd", "ch.lv1", "notes.txt",
              "sub/it.lv1", "sub/nl.v2.lv1", "deep/x/es.lv1"}) {
            // Plain files are found by name alone, so one byte of content will do; the archives
            // need a real head that lists their members.
            m_tree.File(name, "x");
        }
        Archive("sub.kx", {"it.lv1", "pl.lv1"});
        Archive("pack.kx", {"pt.gcd", "pt.lv1", "pt.blk", "be.gcd"});
    }
    void Archive(const std::string& name, const std::vector<std::string>& members) {
        std::vector<fixtures::KxMember> list;
        for (const std::string& member : members) {
            list.push_back({member, "member"});
        }
        const std::vector<uint8_t> bytes = fixtures::BuildKxArchive(list);
        m_tree.File(name, std::string(bytes.begin(), bytes.end()));
    }
    // The hits relative to the tree, or {"refused"}.
    std::vector<std::string> Run(CDataLocator& locator, const std::string& folder = "") {
        // New for each call, so hits of an earlier call that show up here were kept by the locator
        // itself.
        std::vector<WideString> out;
        if (!locator.Locate(Wide(m_tree / folder), out)) {
            return {"refused"};
        }
        std::vector<std::string> hits;
        const std::string root = m_tree.Root() + "/";
        for (const WideString& hit : out) {
            std::string text = Utf8String(hit).CStr();
            // rfind from position 0 matches only at the very start. A hit outside the tree keeps
            // its full path and so stands out in a failed comparison.
            hits.push_back(text.rfind(root, 0) == 0 ? text.substr(root.size()) : text);
        }
        return hits;
    }
    TempTree m_tree;
};

using Hits = std::vector<std::string>;

// Without SetRecursive just the given folder is searched; "fr.LV1" drops out for its capitals. The
// folders below are merely listed, "sub" once although a folder and an archive bear that name.
TEST_F(DataLocatorTest, MapDataFilesOfOneFolderAreMatchedCaseSensitively) {
    CDataLocator locator;
    locator.SetPatternLv();
    EXPECT_EQ(Run(locator), (Hits{"at.lv1", "ch.lv1", "de.lv1"}));
    EXPECT_TRUE(locator.IsLocated());
    std::vector<std::string> folders;
    for (const WideString& folder : locator.GetFolderList()) {
        folders.push_back(Utf8String(folder).CStr());
    }
    // Sorted here so that the test does not rest on the order of the folder list.
    std::sort(folders.begin(), folders.end());
    EXPECT_EQ(folders, (Hits{m_tree / "deep/", m_tree / "pack/", m_tree / "sub/"}));
}

// With false a ".gcd" needs both ".lv1" and ".blk" beside it, with true just ".lv1": "ch" lacks
// the ".blk" and is a hit for the second locator only. "be.gcd" has neither. The second locator is
// not recursive, hence no "pack/pt".
TEST_F(DataLocatorTest, CompanionsNameTheHitByItsBaseName) {
    CDataLocator two;
    two.SetupGcd(false);
    two.RequireCompanions();
    two.SetRecursive(false);
    EXPECT_EQ(Run(two), (Hits{"at", "pack/pt"}));
    CDataLocator one;
    one.SetupGcd(true);
    one.RequireCompanions();
    EXPECT_EQ(Run(one), (Hits{"at", "ch"}));
}

TEST_F(DataLocatorTest, FolderAndArchiveOfOneNameGiveEachHitOnce) {
    CDataLocator locator;
    locator.SetPatternLv();
    // Calling this at all turns the walk into subfolders on; false means every subfolder, true
    // only those below folders with a match.
    locator.SetRecursive(false);
    EXPECT_EQ(Run(locator), (Hits{"at.lv1", "ch.lv1", "de.lv1", "deep/x/es.lv1", "pack/pt.lv1",
                                  "sub/it.lv1", "sub/nl.v2.lv1", "sub/pl.lv1"}));
}

// A folder link back up the tree is not walked again: the walk ends with the hits of the
// tree itself.
TEST_F(DataLocatorTest, FolderLinksBackUpTheTreeAreWalkedOnce) {
    // Without the guard the walk would go through "sub/up" into the root again and report files
    // such as "sub/up/at.lv1".
    std::filesystem::create_directory_symlink(m_tree.Root(), m_tree / "sub/up");
    CDataLocator locator;
    locator.SetPatternLv();
    locator.SetRecursive(false);
    const Hits hits = Run(locator);
    EXPECT_EQ(hits, (Hits{"at.lv1", "ch.lv1", "de.lv1", "deep/x/es.lv1", "pack/pt.lv1",
                          "sub/it.lv1", "sub/nl.v2.lv1", "sub/pl.lv1"}))
        << hits.size() << " hits";
}

// "deep" lists no match, so "deep/x" is never walked; "pack" is no folder, yet its archive
// stands for one and is searched all the same.
TEST_F(DataLocatorTest, OnlyBelowHitsWalksTheSubFoldersOfFoldersThatListedAMatch) {
    CDataLocator locator;
    locator.SetPatternLv();
    locator.SetRecursive(true);
    EXPECT_EQ(Run(locator), (Hits{"at.lv1", "ch.lv1", "de.lv1", "pack/pt.lv1", "sub/it.lv1",
                                  "sub/nl.v2.lv1", "sub/pl.lv1"}));
}

TEST_F(DataLocatorTest, NameFilterMatchesTheNameUpToItsFirstDot) {
    // Starts with "nl" but is not equal to it, so the filter must leave it alone, whereas
    // "nl.v2.lv1" is cut to "nl" and matches.
    m_tree.File("sub/nlx.lv1", "x");
    CDataLocator exclude;
    exclude.SetPatternLv();
    exclude.SetNameFilter(WideString(u"nl,it"), true);
    EXPECT_EQ(Run(exclude, "sub"), (Hits{"sub/nlx.lv1", "sub/pl.lv1"}));
    CDataLocator only;
    only.SetPatternLv();
    only.SetNameFilter(WideString(u"nl,it"), false);
    EXPECT_EQ(Run(only, "sub"), (Hits{"sub/it.lv1", "sub/nl.v2.lv1"}));
}

TEST_F(DataLocatorTest, RefusedConfigurations) {
    CDataLocator folderMode;
    folderMode.SetPatternLv();
    folderMode.SetFolderMode(true);
    EXPECT_EQ(Run(folderMode), Hits{"refused"});
    folderMode.SetRecursive(false);
    // Folder mode returns the folders that hold a match themselves: the empty string is the root,
    // and "deep/" is missing because only "deep/x/" has a file.
    EXPECT_EQ(Run(folderMode), (Hits{"", "deep/x/", "pack/", "sub/"}));
    folderMode.RequireCompanions();
    EXPECT_EQ(Run(folderMode), Hits{"refused"});

    CDataLocator noPattern;
    EXPECT_EQ(Run(noPattern), Hits{"refused"});
    CDataLocator loneCompanions;
    loneCompanions.SetupGcd(true);
    // SetupGcd alone is refused; it needs RequireCompanions as well.
    EXPECT_EQ(Run(loneCompanions), Hits{"refused"});
    EXPECT_FALSE(loneCompanions.IsLocated());
}

TEST_F(DataLocatorTest, HitsAccumulateAcrossCallsSortedWithoutDuplicates) {
    CDataLocator locator;
    locator.SetPatternLv();
    EXPECT_EQ(Run(locator, "sub"), (Hits{"sub/it.lv1", "sub/nl.v2.lv1", "sub/pl.lv1"}));
    EXPECT_EQ(Run(locator, "deep\\x"),
              (Hits{"deep/x/es.lv1", "sub/it.lv1", "sub/nl.v2.lv1", "sub/pl.lv1"}));
    // The same folder with a trailing slash adds nothing to the four hits.
    EXPECT_EQ(Run(locator, "sub/").size(), 4u);
}

TEST_F(DataLocatorTest, DamagedOrShortArchivesContributeNothing) {
    m_tree.File("short.kx", "too short");
    fixtures::KxHead wrongVersion;
    wrongVersion.version = 3;
    wrongVersion.records = {{1024, "x.lv1"}, {1030, ""}};
    std::vector<uint8_t> head = fixtures::BuildKxHead(wrongVersion);
    // Long enough for the member's range 1024 to 1030, so that the version is what rules the
    // archive out.
    head.resize(1100, 0);
    m_tree.File("bad.kx", std::string(head.begin(), head.end()));
    CDataLocator locator;
    locator.SetPatternLv();
    locator.SetRecursive(false);
    // The same eight hits as the full walk without the two archives.
    EXPECT_EQ(Run(locator).size(), 8u);
}

// In these cases a ferry name is "f_", three characters, then ".lv" and a digit, in either case.
// "f_smpx.lv1" has one character too many, and a folder called "f_" does not count.
TEST(FerryFileName, TellsFerryFilesFromMapData) {
    const struct {
        const char16_t* path;
        bool ferry;
    } cases[] = {
        {u"/maps/f_smp.lv1", true},  {u"F_EUR.LV5", true},         {u"maps\\f_abc.lv3", true},
        {u"/maps/deu.lv1", false},   {u"/maps/f_smp.gcd", false},  {u"/f_/deu.lv1", false},
        {u"/maps/fx_sm.lv1", false}, {u"/maps/f_smpx.lv1", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsFerryFileName(c.path), c.ferry) << Utf8String(WideString(c.path)).CStr();
    }
}

} // namespace
