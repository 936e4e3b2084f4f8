// mapdemo --window on a virtual display as a desktop user leaves it: shown and idle it costs
// next to no processor time, and it ends when its window is destroyed by another client.

#include "testing/BuildPaths.h"
#include "testing/ScratchFolder.h"
#include "testing/XvfbDisplay.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "testing/X11TestClient.h"

namespace {

// The programs, modules and files of the build, found from the test program's folder.
const std::string kMapdemoProgram = fixtures::FromProgramFolder(MAPDEMO_PROGRAM);
const std::string kRegserverProgram = fixtures::FromProgramFolder(REGSERVER_PROGRAM);
const std::string kKernelServer = fixtures::FromProgramFolder(KERNEL_SERVER);
const std::string kSampleMapFolder = fixtures::FromProgramFolder(SAMPLE_MAP_FOLDER);

// User and system time of a process so far, in clock ticks; -1 when it is gone.
long long CpuTicks(long pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const size_t close = text.rfind(')');
    if (close == std::string::npos) {
        return -1;
    }
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    long long utime = 0;
    long long stime = 0;
    for (int i = 3; fields >> field; ++i) {
        if (i == 14) {
            utime = std::stoll(field);
        } else if (i == 15) {
            stime = std::stoll(field);
            break;
        }
    }
    return utime + stime;
}

// The first child of a process, 0 when it has none.
long ChildOf(long pid) {
    std::ifstream children("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) +
                           "/children");
    long child = 0;
    children >> child;
    return child;
}

TEST(MapDemoWindowTest, AnIdleWindowCostsNoProcessorTimeAndADestroyedOneEndsTheProgram) {
    fixtures::XvfbDisplay display;
    if (!display.Running()) {
        GTEST_SKIP() << display.Problem();
    }
    ScratchFolder registry("mapdemowinreg");
    ScratchFolder out("mapdemowin");
    const std::string environment = "CARTAVION_REGISTRY_DIR='" + registry.Path() +
                                    "' ASAN_OPTIONS=detect_leaks=0:intercept_tls_get_addr=0 ";
    ASSERT_EQ(std::system((environment + kRegserverProgram + " " + kKernelServer).c_str()), 0);
    const std::string log = out.Path() + "/window.log";
    // The shell prints the pid of the time limit, whose child is mapdemo.
    FILE* program =
        ::popen(("echo $$; DISPLAY=" + display.Name() + " " + environment + "exec timeout 60 " +
                 kMapdemoProgram + " --map " + kSampleMapFolder + " --size 1024x768 --out " +
                 out.Path() + "/window.png --window > " + log + " 2>&1")
                    .c_str(),
                "r");
    ASSERT_NE(program, nullptr);
    long limit = 0;
    ASSERT_EQ(std::fscanf(program, "%ld", &limit), 1);
    fixtures::X11TestClient client(display.Name());
    ASSERT_TRUE(client.Connected());
    ::Window shown = 0;
    for (int i = 0; i < 3000 && shown == 0; ++i) {
        shown = client.FindByTitle("mapdemo");
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_NE(shown, 0U);
    long pid = 0;
    for (int i = 0; i < 100 && pid == 0; ++i) {
        pid = ChildOf(limit);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_NE(pid, 0);
    // The first paint is over once the window shows the map; then measure two seconds of
    // nothing happening.
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
    bool mapShown = false;
    for (int i = 0; i < 3000 && !mapShown; ++i) {
        mapShown = client.ReadImage(shown, width, height, pixels) &&
                   std::count(pixels.begin(), pixels.end(), 0xFFFF00U) > 100;
        if (!mapShown) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    ASSERT_TRUE(mapShown);
    const long long before = CpuTicks(pid);
    const auto started = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const long long after = CpuTicks(pid);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    ASSERT_GE(before, 0);
    ASSERT_GE(after, before);
    const double share =
        static_cast<double>(after - before) / static_cast<double>(sysconf(_SC_CLK_TCK)) / seconds;
    EXPECT_LT(share, 0.05) << "an idle window uses " << share * 100 << "% of a core";

    // Another client destroys the window: the program ends by itself, with 0.
    XDestroyWindow(client.Get(), shown);
    XFlush(client.Get());
    const int status = ::pclose(program);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "124 is the time limit's";
}

} // namespace
