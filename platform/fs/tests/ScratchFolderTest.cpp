#include "testing/ScratchFolder.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>

namespace fs = std::filesystem;

namespace {

// Sets TMPDIR for one test and puts the old value back.
class TmpdirOverride {
public:
    explicit TmpdirOverride(const char* value) {
        if (const char* old = std::getenv("TMPDIR")) {
            m_old = old;
        }
        if (value != nullptr) {
            ::setenv("TMPDIR", value, 1);
        } else {
            ::unsetenv("TMPDIR");
        }
    }
    ~TmpdirOverride() {
        if (m_old) {
            ::setenv("TMPDIR", m_old->c_str(), 1);
        } else {
            ::unsetenv("TMPDIR");
        }
    }
    TmpdirOverride(const TmpdirOverride&) = delete;
    TmpdirOverride& operator=(const TmpdirOverride&) = delete;

private:
    std::optional<std::string> m_old;
};

} // namespace

// The folder is private, under $TMPDIR, and goes with everything written into it.
TEST(ScratchFolder, LivesUnderTmpdirAndIsRemovedWithItsContent) {
    const ScratchFolder base("scratch-base");
    std::string path;
    {
        const TmpdirOverride tmpdir(base.Path().c_str());
        const ScratchFolder folder("bench");
        path = folder.Path();
        EXPECT_EQ(fs::path(path).parent_path(), fs::path(base.Path()));
        EXPECT_EQ(fs::path(path).filename().string().rfind("bench-", 0), 0u);
        EXPECT_EQ(fs::status(path).permissions() & fs::perms::all, fs::perms::owner_all);
        std::ofstream(folder.File("a.bin")) << "x";
        fs::create_directory(folder.File("sub"));
        std::ofstream(folder.File("sub/b.bin")) << "y";
        EXPECT_TRUE(fs::exists(folder.File("sub/b.bin")));
    }
    EXPECT_FALSE(fs::exists(path));
    EXPECT_TRUE(fs::is_empty(base.Path()));
}

// Unset or empty, TMPDIR means /tmp; two folders of one prefix never share.
TEST(ScratchFolder, DefaultsToTmpAndNeverShares) {
    for (const char* value : {static_cast<const char*>(nullptr), ""}) {
        const TmpdirOverride tmpdir(value);
        const ScratchFolder first("fuzz");
        const ScratchFolder second("fuzz");
        EXPECT_EQ(fs::path(first.Path()).parent_path(), fs::path("/tmp"));
        EXPECT_NE(first.Path(), second.Path());
    }
}

// A folder that cannot be made is an error, never a fallback to a shared folder that the
// destructor would then empty.
TEST(ScratchFolder, ThrowsWhenTheFolderCannotBeMade) {
    const ScratchFolder base("scratch-base");
    const std::string missing = base.File("missing");
    const TmpdirOverride tmpdir(missing.c_str());
    EXPECT_THROW(ScratchFolder("fuzz"), std::runtime_error);
    EXPECT_TRUE(fs::is_empty(base.Path()));
}
