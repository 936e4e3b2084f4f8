// mapdemo as a user runs it: the kernel server of this build registered into a scratch
// registry, the sample map of this build drawn to a PNG, and a missing map folder refused.

#include "platform/base/Environment.h"
#include "testing/PngWriter.h"
#include "testing/ScratchFolder.h"

#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace {

struct ProgramRun {
    int exitCode = -1;
    std::string output;
};

// Runs a command line with the registry folder set, collecting standard output and error.
ProgramRun RunProgram(const std::string& registry, const std::string& command) {
    const std::string line = "CARTAVION_REGISTRY_DIR='" + registry +
                             "' ASAN_OPTIONS=detect_leaks=0:intercept_tls_get_addr=0 " + command +
                             " 2>&1";
    ProgramRun run;
    FILE* pipe = ::popen(line.c_str(), "r");
    if (pipe == nullptr) {
        return run;
    }
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
        run.output += buffer;
    }
    const int status = ::pclose(pipe);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

std::string ArtefactFolder() {
    const auto setting = platform::base::ReadEnvironment("CARTAVION_TEST_ARTEFACTS");
    const std::filesystem::path folder =
        setting ? std::filesystem::path(*setting)
                : std::filesystem::temp_directory_path() / "cartavion-artefacts";
    std::filesystem::create_directories(folder);
    return folder.string();
}

class MapDemoTest : public ::testing::Test {
protected:
    void SetUp() override {
        const ProgramRun registered =
            RunProgram(m_registry.Path(), std::string(REGSERVER_PROGRAM) + " " + KERNEL_SERVER);
        ASSERT_EQ(registered.exitCode, 0) << registered.output;
    }

    ScratchFolder m_registry{"mapdemoreg"};
    ScratchFolder m_out{"mapdemo"};
};

TEST_F(MapDemoTest, TheSampleMapIsDrawnToAPngOfTheGivenSize) {
    const std::string png = m_out.Path() + "/sample.png";
    const ProgramRun run =
        RunProgram(m_registry.Path(), std::string(MAPDEMO_PROGRAM) + " --map " + SAMPLE_MAP_FOLDER +
                                          " --size 1024x768 --out " + png);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
    ASSERT_TRUE(fixtures::ReadPng(png, width, height, pixels));
    EXPECT_EQ(width, 1024);
    EXPECT_EQ(height, 768);
    // Kept for a person to look at.
    std::filesystem::copy_file(png, ArtefactFolder() + "/MapDemo.sample.png",
                               std::filesystem::copy_options::overwrite_existing);
    auto at = [&](int x, int y) { return pixels[static_cast<size_t>(y) * width + x] & 0xFFFFFF; };
    // The copyright stripe: the last 12 rows carry the map's copyright notice in dark text at
    // the right (its glyphs may reach a little above the band); the map further up has no dark
    // text there. The last column and row are left out: a dark frame line stands there.
    auto dark = [&](int x, int y) {
        const uint32_t p = at(x, y);
        return (p & 0xFF) < 0x60 && ((p >> 8) & 0xFF) < 0x60 && ((p >> 16) & 0xFF) < 0x60;
    };
    constexpr int kStripeTop = 756;
    constexpr int kNoticeLeft = 768;
    int noticePixels = 0;
    int darkAbove = 0;
    for (int x = kNoticeLeft; x < width - 1; ++x) {
        for (int y = kStripeTop; y < height - 1; ++y) {
            noticePixels += dark(x, y) ? 1 : 0;
        }
        for (int y = kStripeTop - 24; y < kStripeTop - 12; ++y) {
            darkAbove += dark(x, y) ? 1 : 0;
        }
    }
    EXPECT_GT(noticePixels, 20);
    EXPECT_EQ(darkAbove, 0);
    // The streets: the sample's local streets are drawn in their road colour (yellow) above
    // the stripe, a picture of background and areas alone has none of it.
    constexpr uint32_t kLocalStreet = 0xFFFF00;
    int streetPixels = 0;
    for (int y = 0; y < 756; ++y) {
        for (int x = 0; x < width; ++x) {
            streetPixels += at(x, y) == kLocalStreet ? 1 : 0;
        }
    }
    EXPECT_GT(streetPixels, 1000);
}

TEST_F(MapDemoTest, AFolderWithoutAMapEndsWithAMessage) {
    const ProgramRun run =
        RunProgram(m_registry.Path(), std::string(MAPDEMO_PROGRAM) + " --map " + m_out.Path() +
                                          "/nothing --out " + m_out.Path() + "/none.png");
    EXPECT_NE(run.exitCode, 0);
    EXPECT_NE(run.output.find("no map located"), std::string::npos) << run.output;
    EXPECT_FALSE(std::filesystem::exists(m_out.Path() + "/none.png"));
}

TEST_F(MapDemoTest, BadArgumentsEndWithTheUsage) {
    const ProgramRun run =
        RunProgram(m_registry.Path(), std::string(MAPDEMO_PROGRAM) + " --size 10x10 --map x");
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.output.find("usage: mapdemo"), std::string::npos) << run.output;
}

} // namespace
