/*
 * Runs CFileFinder over a scratch folder filled anew for each test and compares the full paths it
 * returns, to check how the extension pattern and the folder-or-file kind together narrow the
 * result.
 */
#include "geocoder/FileFinder.h"

#include "testing/ScratchFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace geocoder;

namespace {

std::vector<std::string> Found(const std::string& pattern, int32_t kind) {
    CFileFinder finder(ExtBSTR(pattern.c_str()), kind);
    std::vector<std::string> paths;
    ExtBSTR path;
    // One path variable serves every call, so its text is copied out before the next.
    while (finder.Next(path)) {
        paths.emplace_back(path.ToNarrow());
    }
    return paths;
}

class FileFinderTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directory(m_folder.File("a.geo"));
        // One letter longer than ".geo": a match on the first three letters alone would wrongly
        // take it.
        std::filesystem::create_directory(m_folder.File("b.geoo"));
        // Shares its extension with the folder a.geo, so only the kind can tell them apart.
        std::ofstream(m_folder.File("c.geo")) << "file";
        // Created before 1.mga, so results in order of creation would fail.
        std::ofstream(m_folder.File("2.mga")) << "";
        std::ofstream(m_folder.File("1.mga")) << "";
    }

    ScratchFolder m_folder{"geocoder-finder"};
};

TEST_F(FileFinderTest, FoldersWithTheExactExtension) {
    EXPECT_EQ(Found(m_folder.Path() + "\\*.geo", CFileFinder::kFolders),
              std::vector<std::string>{m_folder.Path() + "\\a.geo"});
}

TEST_F(FileFinderTest, FilesInDirectoryOrder) {
    EXPECT_EQ(Found(m_folder.Path() + "\\*.mga", CFileFinder::kFiles),
              (std::vector<std::string>{m_folder.Path() + "\\1.mga", m_folder.Path() + "\\2.mga"}));
    EXPECT_EQ(Found(m_folder.Path() + "\\*.geo", CFileFinder::kFiles),
              std::vector<std::string>{m_folder.Path() + "\\c.geo"});
}

TEST_F(FileFinderTest, WildcardExtensionsTakeEveryLength) {
    // Counts a.geo and b.geoo; c.geo fits the pattern but is a file.
    EXPECT_EQ(Found(m_folder.Path() + "\\*.geo*", CFileFinder::kFolders).size(), 2U);
}

TEST_F(FileFinderTest, MissingFolderFindsNothing) {
    EXPECT_TRUE(Found(m_folder.Path() + "\\missing\\*.geo", CFileFinder::kFolders).empty());
    EXPECT_TRUE(Found("", CFileFinder::kFiles).empty());
}

} // namespace
