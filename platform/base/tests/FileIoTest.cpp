// The file primitives: descriptor owner, whole-file read, atomic replace.

#include "platform/base/AtomicFile.h"
#include "platform/base/FileDescriptor.h"
#include "platform/base/WholeFile.h"
#include "testing/ScratchFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using platform::base::FileDescriptor;
using platform::base::ReadWholeFile;
using platform::base::ReplaceFileAtomically;
using platform::base::WholeFile;

// Gives each test a scratch folder and helpers that take names relative to it. Tests that compare
// Entries() with an exact number rely on that folder starting empty.
class FileIoTest : public ::testing::Test {
protected:
    void SetUp() override { m_root = m_scratch.Path(); }
    // TearDown runs before m_scratch is destroyed, so the owner has full access to the folder
    // again by then, even if a test took permissions away.
    void TearDown() override { chmod(m_root.c_str(), 0700); }
    std::string Path(const std::string& name) const { return m_root + "/" + name; }
    void Write(const std::string& name, const std::string& bytes, mode_t mode = 0644) const {
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before chmod. Setting the mode afterwards makes it exact, whatever the umask
        // removed at creation.
        std::ofstream(Path(name), std::ios::binary) << bytes;
        chmod(Path(name).c_str(), mode);
    }
    // Counts direct children only; a file inside a subfolder does not add to the number.
    size_t Entries() const {
        size_t count = 0;
        for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(m_root)) {
            ++count;
        }
        return count;
    }

    ScratchFolder m_scratch{"base-io"};
    std::string m_root;
};

TEST_F(FileIoTest, WholeFileReadTellsMissingFromUnreadable) {
    // The explicit length 3 keeps the zero byte and the b; built from the bare literal, the string
    // would end after the a.
    Write("data.ini", std::string("a\0b", 3));
    Write("big.bin", std::string(100, 'x'));
    Write("secret.ini", "key=1", 0000);
    std::filesystem::create_directory(Path("folder"));
    ASSERT_EQ(mkfifo(Path("pipe").c_str(), 0600), 0);
    Write("plain", "x");
    const bool root = geteuid() == 0; // root reads a file without permission bits
    struct Case {
        std::string path;
        size_t maxBytes;
        WholeFile::Status status;
        int error;
        const char* what;
    };
    const Case cases[] = {
        {Path("data.ini"), 1024, WholeFile::Status::Read, 0, "regular file, bytes as stored"},
        {Path("none.ini"), 1024, WholeFile::Status::Missing, 0, "missing file"},
        {Path("nofolder/x.ini"), 1024, WholeFile::Status::Missing, 0, "missing folder"},
        {Path("plain/x.ini"), 1024, WholeFile::Status::Missing, 0, "a file where a folder is"},
        {Path("folder"), 1024, WholeFile::Status::Failed, EISDIR, "folder"},
        {Path("pipe"), 1024, WholeFile::Status::Failed, EINVAL, "FIFO, refused without waiting"},
        {Path("big.bin"), 99, WholeFile::Status::Failed, EFBIG, "above the size cap"},
        {Path("big.bin"), 100, WholeFile::Status::Read, 0, "at the size cap"},
        {Path("secret.ini"), 1024, root ? WholeFile::Status::Read : WholeFile::Status::Failed,
         root ? 0 : EACCES, "unreadable file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const WholeFile file = ReadWholeFile(c.path, c.maxBytes);
        EXPECT_EQ(file.status, c.status);
        EXPECT_EQ(file.error, c.error);
    }
    EXPECT_EQ(ReadWholeFile(Path("data.ini")).bytes, std::string("a\0b", 3));
}

TEST_F(FileIoTest, AtomicReplaceKeepsModeAndLeavesNoTemporaryFile) {
    Write("kept.ini", "old", 0640);
    ASSERT_EQ(ReplaceFileAtomically(Path("kept.ini"), "new text"), 0);
    EXPECT_EQ(ReadWholeFile(Path("kept.ini")).bytes, "new text");
    struct stat info {};
    ASSERT_EQ(stat(Path("kept.ini").c_str(), &info), 0);
    // The mask drops the file-type bits of st_mode and leaves the permission bits to compare.
    EXPECT_EQ(info.st_mode & 07777, 0640u);

    // umask is state of the whole process: it is fixed here so the result does not depend on the
    // environment, and put back afterwards. 022 clears write bits of group and others, so 0600
    // passes unchanged.
    const mode_t previous = umask(022);
    ASSERT_EQ(ReplaceFileAtomically(Path("fresh.ini"), "", 0600), 0);
    umask(previous);
    ASSERT_EQ(stat(Path("fresh.ini").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600u);
    EXPECT_EQ(info.st_size, 0);
    // kept.ini and fresh.ini are the two entries; a leftover temporary file would make three.
    EXPECT_EQ(Entries(), 2u);
}

TEST_F(FileIoTest, FailedReplaceLeavesTheOldContentAndNoTemporaryFile) {
    // The rename cannot put a file over a folder that holds something: the last step fails.
    std::filesystem::create_directory(Path("kept"));
    Write("kept/inner.ini", "old");
    EXPECT_NE(ReplaceFileAtomically(Path("kept"), "new"), 0);
    EXPECT_EQ(ReadWholeFile(Path("kept/inner.ini")).bytes, "old");
    // The one entry is the folder kept itself, as inner.ini lies a level below.
    EXPECT_EQ(Entries(), 1u);
}

TEST_F(FileIoTest, ReplaceIntoMissingFolderFails) {
    EXPECT_EQ(ReplaceFileAtomically(Path("none/x.ini"), "x"), ENOENT);
}

TEST_F(FileIoTest, DescriptorClosesOnceAndMoves) {
    Write("data.bin", "12345");
    FileDescriptor first(open(Path("data.bin").c_str(), O_RDONLY | O_CLOEXEC));
    ASSERT_TRUE(first.Valid());
    const int raw = first.Get();
    FileDescriptor second(std::move(first));
    EXPECT_FALSE(first.Valid()); // NOLINT(bugprone-use-after-move): the moved-from state
    // The same number shows that the move hands over the descriptor instead of duplicating it.
    EXPECT_EQ(second.Get(), raw);
    uint64_t size = 0;
    EXPECT_TRUE(second.Size(&size));
    EXPECT_EQ(size, 5u);
    EXPECT_TRUE(second.Close());
    // F_GETFD fails on a number that is not open. This holds as long as nothing opens another file
    // in between, since the system reuses the lowest free number.
    EXPECT_EQ(fcntl(raw, F_GETFD), -1); // closed
    EXPECT_TRUE(second.Close());        // a second close does nothing
    EXPECT_FALSE(second.Size(&size));
}

} // namespace
