/*
 * Checks that a TempTree owns a real folder for its own lifetime and that construction throws when
 * the folder cannot be made. The first test keeps the path outside the tree's scope so it can look
 * at the disk after destruction. The second redirects TMPDIR through a guard object whose
 * destructor restores it, even when an expectation fails.
 */
#include "testing/TempTree.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>

namespace {

// Points TMPDIR elsewhere for one test and puts it back.
class TemporaryFolderSetting {
public:
    explicit TemporaryFolderSetting(const char* folder) {
        // The value is copied into a string before setenv runs, since setenv may invalidate the
        // pointer that getenv returned.
        if (const char* old = std::getenv("TMPDIR")) {
            m_old = old;
        }
        setenv("TMPDIR", folder, 1);
    }
    TemporaryFolderSetting(const TemporaryFolderSetting&) = delete;
    TemporaryFolderSetting& operator=(const TemporaryFolderSetting&) = delete;
    ~TemporaryFolderSetting() {
        if (m_old) {
            setenv("TMPDIR", m_old->c_str(), 1);
        } else {
            unsetenv("TMPDIR");
        }
    }

private:
    // Empty when TMPDIR was unset, which the destructor tells apart from a variable set to an
    // empty text.
    std::optional<std::string> m_old;
};

TEST(TempTree, MakesAFreshFolderAndRemovesItWithItsFiles) {
    std::string root;
    {
        TempTree tree;
        root = tree.Root();
        ASSERT_FALSE(root.empty());
        EXPECT_TRUE(std::filesystem::is_directory(root));
        EXPECT_NE(std::filesystem::absolute(root), std::filesystem::current_path());
        tree.File("a/b.txt", "text");
        EXPECT_TRUE(std::filesystem::is_regular_file(tree / "a/b.txt"));
    }
    EXPECT_FALSE(std::filesystem::exists(root));
}

TEST(TempTree, AFolderThatCannotBeMadeThrowsInsteadOfGivingAnEmptyRoot) {
    // Nothing can be made in /proc, not even by root.
    const TemporaryFolderSetting setting("/proc");
    EXPECT_THROW(TempTree(), std::runtime_error);
}

} // namespace
