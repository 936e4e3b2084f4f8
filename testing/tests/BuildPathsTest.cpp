// Paths the build hands over relative to the program folder, made absolute wherever the program
// was started from.

#include "testing/BuildPaths.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

namespace {

// Covers empty, dotted, slash-ended and absolute input; the absolute path has to come back as it
// went in.
TEST(BuildPaths, RelativePathsResolveAgainstTheProgramFolderNotTheWorkingFolder) {
    // Linux's link to the running executable, resolved so that the expected strings hold no
    // symbolic links.
    const std::filesystem::path program = std::filesystem::canonical("/proc/self/exe");
    const std::string folder = program.parent_path().string();
    const std::string build = program.parent_path().parent_path().string();
    const std::filesystem::path before = std::filesystem::current_path();
    // From the root, a lookup against the working folder would turn "../samplemap" into
    // "/samplemap" and miss the expectation.
    ASSERT_EQ(::chdir("/"), 0);
    struct Case {
        const char* relative;
        std::string expected;
    };
    const Case cases[] = {
        {"", folder},
        {"..", build},
        {"../", build},
        {"../samplemap", build + "/samplemap"},
        {"./libgridmar.so", folder + "/libgridmar.so"},
        {"../modules/../modules/libcorvane.so", build + "/modules/libcorvane.so"},
        {"/etc/hostname", "/etc/hostname"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(fixtures::FromProgramFolder(c.relative), c.expected) << c.relative;
    }
    EXPECT_EQ(fixtures::ProgramFolder(), folder);
    // The working folder belongs to the whole process, so later tests need it put back.
    std::filesystem::current_path(before);
}

} // namespace
