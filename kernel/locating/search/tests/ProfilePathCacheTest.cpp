#include "kernel/locating/search/ProfilePathCache.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "testing/ScratchFolder.h"

namespace {

void Touch(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr) << path;
    std::fclose(file);
}

// Dates the folder's last change of contents back a minute and returns a time at which the
// folder counts as settled: its change time (which no call can set) plus the settling time.
timespec SettleFolder(const std::string& folder) {
    namespace fs = std::filesystem;
    fs::last_write_time(folder, fs::last_write_time(folder) - std::chrono::minutes(1));
    struct stat info {};
    EXPECT_EQ(stat(folder.c_str(), &info), 0) << folder;
    timespec settled = info.st_ctim;
    settled.tv_sec += profilepath::kSettledSeconds;
    return settled;
}

// The remembered answer follows the folder: a profile that appears in a settled folder under
// another case, and goes again, is found and then missed as the file system says.
TEST(ProfilePathCache, AFileThatAppearsOrGoesInASettledFolderIsSeenAtTheNextLookup) {
    ScratchFolder folder("profile-path");
    const std::string spelled = folder.Path() + "\\Cvn_Choice.xml";
    const std::string onDisk = folder.Path() + "/cvn_choice.xml";
    // Only a folder whose last change lies far enough back keeps its answers.
    const timespec settled = SettleFolder(folder.Path());
    EXPECT_EQ(profilepath::Resolve(spelled, settled), folder.Path() + "/Cvn_Choice.xml");
    EXPECT_EQ(profilepath::Resolve(spelled, settled), folder.Path() + "/Cvn_Choice.xml");
    Touch(onDisk);
    EXPECT_EQ(profilepath::Resolve(spelled), onDisk);
    std::filesystem::remove(onDisk);
    EXPECT_EQ(profilepath::Resolve(spelled), folder.Path() + "/Cvn_Choice.xml");
}

// A folder changed a moment ago is listed on every lookup; a path whose folder is not there
// as spelled resolves as NativePath resolves it.
TEST(ProfilePathCache, FreshFoldersAndFoldersInAnotherCaseAreResolvedEveryTime) {
    ScratchFolder folder("profile-path");
    std::filesystem::create_directory(folder.Path() + "/Kernel");
    const std::string spelled = folder.Path() + "/Kernel/cvn_choice.xml";
    EXPECT_EQ(profilepath::Resolve(spelled), spelled);
    Touch(folder.Path() + "/Kernel/CVN_CHOICE.XML");
    EXPECT_EQ(profilepath::Resolve(spelled), folder.Path() + "/Kernel/CVN_CHOICE.XML");
    EXPECT_EQ(profilepath::Resolve(folder.Path() + "/kernel/cvn_choice.xml"),
              folder.Path() + "/Kernel/CVN_CHOICE.XML");
    EXPECT_EQ(profilepath::Resolve("cvn_choice.xml"), "cvn_choice.xml");
}

} // namespace
