// The environment access, the system's error texts and the stdio stream owner.

#include "platform/base/Environment.h"
#include "platform/base/StdioFile.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace {

using namespace platform::base;

constexpr const char* kVariable = "CARTAVION_ENVIRONMENT_TEST";

// Restores the variables a test changes.
class EnvironmentTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_home = ReadEnvironment("HOME");
        ClearEnvironment(kVariable);
    }
    void TearDown() override {
        ClearEnvironment(kVariable);
        if (m_home) {
            SetEnvironment("HOME", *m_home);
        } else {
            ClearEnvironment("HOME");
        }
    }

private:
    std::optional<std::string> m_home;
};

TEST_F(EnvironmentTest, ReadingTellsUnsetEmptyAndSetApart) {
    struct Case {
        std::optional<std::string> value;
        std::optional<std::string> read;
        std::optional<std::string> setting;
    };
    const Case cases[] = {
        {std::nullopt, std::nullopt, std::nullopt},
        {std::string(), std::string(), std::nullopt}, // empty is a value, not a setting
        {std::string("x y"), std::string("x y"), std::string("x y")},
    };
    for (const Case& c : cases) {
        if (c.value) {
            SetEnvironment(kVariable, *c.value);
        } else {
            ClearEnvironment(kVariable);
        }
        EXPECT_EQ(ReadEnvironment(kVariable), c.read);
        EXPECT_EQ(ReadSetting(kVariable), c.setting);
    }
}

TEST_F(EnvironmentTest, HomeFolderIgnoresARelativeHome) {
    SetEnvironment("HOME", "/home/someone");
    EXPECT_EQ(UserHomeFolder(), "/home/someone");
    // A relative HOME is not trusted: the password database's entry answers instead.
    SetEnvironment("HOME", "relative/home");
    const std::string fallback = UserHomeFolder();
    EXPECT_NE(fallback, "relative/home");
    EXPECT_TRUE(fallback.empty() || fallback.front() == '/');
}

TEST(SystemErrorText, GivesTheSystemsTextAndSurvivesUnknownCodes) {
    EXPECT_EQ(SystemErrorText(ENOENT), std::string(std::strerror(ENOENT)));
    EXPECT_FALSE(SystemErrorText(-12345).empty());
}

TEST(StdioFile, CloseTellsWhetherTheWriteReachedTheFile) {
    StdioFile none;
    EXPECT_TRUE(CloseStdioFile(none)); // an empty owner closes successfully

    EXPECT_EQ(OpenStdioFile("/nonexistent-folder/file", "rb"), nullptr);

    // The device that is always full takes the buffered bytes only at the close.
    StdioFile full = OpenStdioFile("/dev/full", "wb");
    ASSERT_NE(full, nullptr);
    EXPECT_EQ(std::fputs("lost", full.get()), 1);
    EXPECT_FALSE(CloseStdioFile(full));
    EXPECT_EQ(full, nullptr);

    const std::string path = (std::filesystem::temp_directory_path() / "stdio-file-test").string();
    StdioFile file = OpenStdioFile(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(std::fputs("kept", file.get()), 1);
    EXPECT_TRUE(CloseStdioFile(file));
    EXPECT_EQ(std::filesystem::file_size(path), 4u);
    std::filesystem::remove(path);
}

} // namespace
