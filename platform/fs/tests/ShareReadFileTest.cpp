/*
 * Checks the sharing rules of OpenShareRead on a real file in a scratch folder. The fixture writes
 * that file afresh for each test, and the tests open it in several ShareOpen modes and look at
 * descriptor validity, errno and the file's bytes. The first test holds descriptors open side by
 * side, so its order of opening and closing matters.
 */
#include "platform/fs/ShareReadFile.h"

#include "platform/base/WholeFile.h"
#include "testing/ScratchFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace platform::fs {
namespace {

class ShareReadFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_folder = m_scratch.Path();
        m_path = m_folder + "/held.bin";
        // The temporary stream is closed at the end of the statement, so the bytes are written
        // before a test opens the file.
        std::ofstream(m_path) << "kept";
    }

    ScratchFolder m_scratch{"sharefile"};
    std::string m_folder;
    std::string m_path;
};

// Within one process, as between processes: readers share, a writer is refused while any
// open holds the file, and a refused CreateAlways leaves the file as it was.
TEST_F(ShareReadFileTest, ReadersShareAndWritersWaitForThemToClose) {
    base::FileDescriptor reader = OpenShareRead(m_path, ShareOpen::ReadExisting);
    ASSERT_TRUE(reader.Valid());
    base::FileDescriptor second = OpenShareRead(m_path, ShareOpen::ReadExisting);
    EXPECT_TRUE(second.Valid());
    for (ShareOpen how : {ShareOpen::WriteExisting, ShareOpen::CreateAlways}) {
        // Cleared so that EWOULDBLOCK below comes from this open and not from an earlier call.
        errno = 0;
        base::FileDescriptor writer = OpenShareRead(m_path, how);
        EXPECT_FALSE(writer.Valid());
        EXPECT_EQ(errno, EWOULDBLOCK);
    }
    EXPECT_EQ(base::ReadWholeFile(m_path).bytes, "kept");
    reader.Close();
    second.Close();
    base::FileDescriptor writer = OpenShareRead(m_path, ShareOpen::CreateAlways);
    ASSERT_TRUE(writer.Valid());
    // The writer still held refuses even a reader.
    EXPECT_FALSE(OpenShareRead(m_path, ShareOpen::ReadExisting).Valid());
    EXPECT_EQ(base::ReadWholeFile(m_path).bytes, "");
}

TEST_F(ShareReadFileTest, AMissingFileIsNotOpenedForReading) {
    EXPECT_FALSE(OpenShareRead(m_folder + "/none", ShareOpen::ReadExisting).Valid());
    EXPECT_FALSE(OpenShareRead(m_folder + "/none", ShareOpen::WriteExisting).Valid());
    EXPECT_TRUE(OpenShareRead(m_folder + "/new", ShareOpen::CreateAlways).Valid());
}

} // namespace
} // namespace platform::fs
