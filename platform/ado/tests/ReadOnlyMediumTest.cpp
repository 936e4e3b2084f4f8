// A database file on a read-only medium: the engine cannot make the files a reader of a
// write-ahead journalled file needs beside it, so the file opens read-only as it stands and
// its rows are read. The medium is a read-only bind mount in a child process of its own (root
// passes permission bits), or a folder without write permission for other users.

#include "platform/ado/Backend.h"
#include "platform/com/TextConvert.h"
#include "testing/ScratchFolder.h"
#include "testing/SqliteFixture.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace {

constexpr int kSkipped = 77;

// In a child: makes `folder` read-only where it stands, then opens the database and reads its
// one value. The exit code tells the parent: 0 read, kSkipped no read-only medium could be
// made, anything else failed.
int ReadFromReadOnlyMedium(const std::string& folder, const std::string& file) {
    if (::geteuid() == 0) {
        if (::unshare(CLONE_NEWNS) != 0 ||
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) != 0 ||
            ::mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) !=
                0) {
            return kSkipped;
        }
    } else if (::chmod(file.c_str(), 0444) != 0 || ::chmod(folder.c_str(), 0555) != 0) {
        return kSkipped;
    }
    try {
        auto session = ado::OpenSession(u"Data Source=" + com::ToUtf16(file), {});
        if (!session->ReadOnly()) {
            return 2;
        }
        const ado::ResultSet rows = session->Run("SELECT a FROM t", {}, {});
        if (rows.rows.size() != 1) {
            return 3;
        }
        // Writing is refused, and nothing beside the file was made.
        try {
            session->Run("INSERT INTO t VALUES (8)", {}, {});
            return 4;
        } catch (const ado::DatabaseError&) {
        }
    } catch (const std::exception&) {
        return 1;
    }
    return std::filesystem::exists(file + "-shm") || std::filesystem::exists(file + "-wal") ? 5 : 0;
}

TEST(ReadOnlyMedium, AJournalledFileOpensReadOnlyAndIsRead) {
    const ScratchFolder scratch("ado-readonly");
    const std::string folder = scratch.Path() + "/medium";
    std::filesystem::create_directory(folder);
    const std::string file = folder + "/layer.db";
    fixtures::WriteSqliteDatabase(file, {"CREATE TABLE t (a INTEGER)", "INSERT INTO t VALUES (7)"});
    // A connection for writing switches the file to the write-ahead journal, which stays in
    // the file once it is closed, as it does when a layer is copied onto a disc.
    ado::OpenSession(u"Data Source=" + com::ToUtf16(file), {})->Run("SELECT 1", {}, {});
    ASSERT_FALSE(std::filesystem::exists(file + "-wal"));

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::_exit(ReadFromReadOnlyMedium(folder, file));
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ::chmod(folder.c_str(), 0755);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == kSkipped) {
        GTEST_SKIP() << "no read-only medium can be made here";
    }
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

} // namespace
