// mapdemo and regserver as a new user first meets them: their usage, the picture's format, the
// warnings and messages they print and their exit codes under the sanitizers of this build.

#include "testing/BuildPaths.h"
#include "testing/ScratchFolder.h"
#include "testing/writers/PngWriter.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace {

// The programs, modules and files of the build, found from the test program's folder.
const std::string kMapdemoProgram = fixtures::FromProgramFolder(MAPDEMO_PROGRAM);
const std::string kRegserverProgram = fixtures::FromProgramFolder(REGSERVER_PROGRAM);
const std::string kKernelServer = fixtures::FromProgramFolder(KERNEL_SERVER);
const std::string kPathrelServer = fixtures::FromProgramFolder(PATHREL_SERVER);
const std::string kSampleMapFolder = fixtures::FromProgramFolder(SAMPLE_MAP_FOLDER);

struct CommandRun {
    int exitCode = -1;
    std::string output; // standard output
    std::string errors; // standard error
};

// Runs a command line with the registry folder set, the leak checker on (as a user's run of a
// sanitizer build has it) unless told otherwise.
CommandRun RunCommand(const std::string& registry, const std::string& command, bool leaks = true) {
    ScratchFolder streams("mapdemousage");
    const std::string out = streams.Path() + "/out";
    const std::string err = streams.Path() + "/err";
    const std::string line = "CARTAVION_REGISTRY_DIR='" + registry +
                             "' ASAN_OPTIONS=detect_leaks=" + (leaks ? "1" : "0") +
                             ":intercept_tls_get_addr=0 " + command + " > " + out + " 2> " + err;
    CommandRun run;
    const int status = std::system(line.c_str());
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    const auto read = [](const std::string& path) {
        std::ifstream file(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(file)),
                           std::istreambuf_iterator<char>());
    };
    run.output = read(out);
    run.errors = read(err);
    return run;
}

std::vector<unsigned char> Head(const std::string& path, size_t count) {
    std::ifstream file(path, std::ios::binary);
    std::vector<unsigned char> bytes(count);
    file.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(count));
    bytes.resize(static_cast<size_t>(file.gcount()));
    return bytes;
}

class MapDemoUsageTest : public ::testing::Test {
protected:
    void SetUp() override {
        const CommandRun registered =
            RunCommand(m_registry.Path(), kRegserverProgram + " " + kKernelServer);
        ASSERT_EQ(registered.exitCode, 0) << registered.errors;
    }

    CommandRun MapDemo(const std::string& arguments, bool leaks = true) {
        return RunCommand(m_registry.Path(), kMapdemoProgram + " " + arguments, leaks);
    }

    ScratchFolder m_registry{"mapdemousagereg"};
    ScratchFolder m_out{"mapdemousageout"};
};

TEST_F(MapDemoUsageTest, HelpPrintsTheUsageWithTheScaleUnit) {
    for (const char* help : {"--help", "-h"}) {
        SCOPED_TRACE(help);
        const CommandRun run = MapDemo(help);
        EXPECT_EQ(run.exitCode, 0) << run.errors;
        EXPECT_NE(run.output.find("usage: mapdemo --map FOLDER"), std::string::npos) << run.output;
        EXPECT_NE(run.output.find("kilometres on the ground per centimetre of screen"),
                  std::string::npos)
            << run.output;
        EXPECT_EQ(run.errors.find("missing value"), std::string::npos) << run.errors;
    }
    const CommandRun registry = RunCommand(m_registry.Path(), kRegserverProgram + " --help");
    EXPECT_EQ(registry.exitCode, 0) << registry.errors;
    EXPECT_NE(registry.output.find("usage: regserver"), std::string::npos) << registry.output;
    EXPECT_EQ(registry.errors.find("cannot load"), std::string::npos) << registry.errors;
    const CommandRun unknown = RunCommand(m_registry.Path(), kRegserverProgram + " --verbose x.so");
    EXPECT_EQ(unknown.exitCode, 1);
    EXPECT_NE(unknown.errors.find("unknown option --verbose"), std::string::npos) << unknown.errors;
}

// The picture's format follows the file name's extension; an extension that names no format
// the program writes is refused before anything is drawn.
TEST_F(MapDemoUsageTest, ThePictureIsWrittenInTheFormatItsExtensionNames) {
    struct Case {
        const char* file;
        std::vector<unsigned char> magic;
    };
    const Case cases[] = {
        {"map.png", {0x89, 'P', 'N', 'G'}},
        {"map.JPG", {0xFF, 0xD8, 0xFF}},
        {"map.jpeg", {0xFF, 0xD8, 0xFF}},
        {"map.bmp", {'B', 'M'}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = m_out.Path() + "/" + c.file;
        const CommandRun run =
            MapDemo(std::string("--map ") + kSampleMapFolder + " --size 320x240 --out " + path);
        ASSERT_EQ(run.exitCode, 0) << run.errors;
        EXPECT_EQ(Head(path, c.magic.size()), c.magic);
    }
    for (const char* refused : {"map.tif", "map", "map.png.txt"}) {
        SCOPED_TRACE(refused);
        const std::string path = m_out.Path() + "/" + refused;
        const CommandRun run =
            MapDemo(std::string("--map ") + kSampleMapFolder + " --size 320x240 --out " + path);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_NE(run.errors.find("--out takes a file name ending in .png, .jpg, .jpeg or .bmp"),
                  std::string::npos)
            << run.errors;
        EXPECT_FALSE(std::filesystem::exists(path));
    }
}

// A scale or centre that the view does not take is a warning; the picture is written and the
// program ends with 0.
TEST_F(MapDemoUsageTest, ARefusedScaleOrCentreIsAWarning) {
    const std::string png = m_out.Path() + "/refused.png";
    const CommandRun scale = MapDemo(std::string("--map ") + kSampleMapFolder +
                                     " --size 320x240 --scale 1e12 --out " + png);
    EXPECT_EQ(scale.exitCode, 0) << scale.errors;
    EXPECT_NE(scale.errors.find("mapdemo: warning: the map view does not take the scale 1e+12"),
              std::string::npos)
        << scale.errors;
    EXPECT_TRUE(std::filesystem::exists(png));
    const CommandRun centre = MapDemo(std::string("--map ") + kSampleMapFolder +
                                      " --size 320x240 --center 0,0 --out " + png);
    EXPECT_EQ(centre.exitCode, 0) << centre.errors;
    EXPECT_NE(centre.errors.find("mapdemo: warning: the map view does not take the centre 0,0"),
              std::string::npos)
        << centre.errors;
    // A scale and a centre on the map are taken, as the view rounds them to its pixels.
    for (const char* view : {" --scale 0.5", " --scale 0.05 --center -19892694,769"}) {
        SCOPED_TRACE(view);
        const CommandRun taken = MapDemo(std::string("--map ") + kSampleMapFolder +
                                         " --size 320x240" + view + " --out " + png);
        EXPECT_EQ(taken.exitCode, 0) << taken.errors;
        EXPECT_EQ(taken.errors.find("warning"), std::string::npos) << taken.errors;
    }
}

// A clean run of the README's commands ends with 0 under the leak checker: the programs carry
// the suppression of the system library's one-time allocation.
TEST_F(MapDemoUsageTest, CleanRunsExitWithZeroUnderTheLeakChecker) {
    const std::string png = m_out.Path() + "/clean.png";
    const CommandRun run = MapDemo(std::string("--map ") + kSampleMapFolder + " --out " + png);
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_EQ(run.errors.find("LeakSanitizer"), std::string::npos) << run.errors;
    const CommandRun registered =
        RunCommand(m_registry.Path(), kRegserverProgram + " " + kPathrelServer);
    EXPECT_EQ(registered.exitCode, 0) << registered.errors;
    EXPECT_EQ(registered.errors.find("LeakSanitizer"), std::string::npos) << registered.errors;
}

// A map folder that holds nothing to draw (its map.ini alone) ends the program with a message
// and no picture, not with an empty picture and 0.
TEST_F(MapDemoUsageTest, AMapWithNothingToDrawEndsWithAMessage) {
    const std::string folder = m_out.Path() + "/bare";
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file(kSampleMapFolder + "/map.ini", folder + "/map.ini");
    const std::string png = m_out.Path() + "/bare.png";
    const CommandRun run = MapDemo("--map " + folder + " --out " + png);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.errors.find("mapdemo: the map in " + folder + " has nothing to draw"),
              std::string::npos)
        << run.errors;
    EXPECT_FALSE(std::filesystem::exists(png));
}

// An address layer file that is not there is named as the reason, not the registration.
TEST_F(MapDemoUsageTest, AMissingAddressLayerFileIsNamed) {
    const std::string layer = m_out.Path() + "/KUNDEN.INI";
    const CommandRun run = MapDemo(std::string("--map ") + kSampleMapFolder + " --address-layer " +
                                   layer + " --out " + m_out.Path() + "/layer.png");
    EXPECT_EQ(run.exitCode, 5);
    EXPECT_NE(run.errors.find("the file " + layer + " does not exist"), std::string::npos)
        << run.errors;
    EXPECT_EQ(run.errors.find("0x00000000"), std::string::npos) << run.errors;
    EXPECT_EQ(run.errors.find("registered"), std::string::npos) << run.errors;
}

// A route to a station that cannot be linked says which station, in a user's words.
TEST_F(MapDemoUsageTest, AStationThatCannotBeLinkedIsNamed) {
    const CommandRun registered =
        RunCommand(m_registry.Path(), kRegserverProgram + " " + kPathrelServer);
    ASSERT_EQ(registered.exitCode, 0) << registered.errors;
    // Hauptstraße, and a point far out at sea.
    const CommandRun run = MapDemo(std::string("--map ") + kSampleMapFolder +
                                   " --route \"-19892694,769;-19892694,2000769\" --out " +
                                   m_out.Path() + "/unlinked.png");
    EXPECT_EQ(run.exitCode, 6);
    EXPECT_NE(run.errors.find("mapdemo: the route cannot be calculated: station 2 "
                              "(-19892694,2000769) could not be linked to the road network"),
              std::string::npos)
        << run.errors;
    for (const char* soup : {"CRouteCalculationCommand", "HRESULT", "KX Error", "|2|"}) {
        EXPECT_EQ(run.errors.find(soup), std::string::npos) << soup << ": " << run.errors;
    }
}

} // namespace
