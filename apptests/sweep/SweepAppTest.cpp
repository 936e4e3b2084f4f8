// The late-bound sweep of every registered class that answers IDispatch (DispatchSweep.h):
// each class in a process of its own, so that a crash, a sanitizer's report or a hang is
// reported against its class and the member being called. The map control is swept in place,
// in a window of the host's, with the sample map open.
//
// The suite of a module starts this program once a class, with the class in the environment
// and only the test SweepOfOneClass selected; that test sweeps the class and reports how many
// calls it made. A class passes when its process ends by itself within the time-out, with
// exit code 0.

#include "apptests/support/AppHost.h"
#include "apptests/support/EmbeddedMap.h"
#include "apptests/support/KernelInstallation.h"
#include "apptests/sweep/DispatchSweep.h"
#include "apptests/sweep/PublishedInterfaces.h"
#include "interfaces/map/MapControlInterfaces.h"
#include "platform/base/Environment.h"
#include "platform/fs/FileSystem.h"
#include "platform/ipc/ChildProcess.h"
#include "platform/ipc/Pipe.h"
#include "platform/window/OleControl.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <deque>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr const char* kClassVariable = "APPTESTS_SWEEP_CLASS";
constexpr const char* kRecordVariable = "APPTESTS_SWEEP_RECORD";
// Set for the map control's second sweep: in place in a window, with the sample map open.
constexpr const char* kInPlaceVariable = "APPTESTS_SWEEP_IN_PLACE";
constexpr uint32_t kSeed = 0x5EED2027U;
// A class's whole sweep, generous for a loaded machine of two cores.
constexpr int kClassTimeoutMilliseconds = 60000;

// Members that fault in ways being mended elsewhere: the sweep leaves them out (class as its
// registry description names it, member path as the failure names it, why) until the mends
// are in, when their rows go.
const std::vector<sweep::SkippedMember> kKnownFaults = {};

struct SweptModule {
    const char* name;
    const char* file; // in the folder of the test programs; empty: the kernel's server
    // The module's classes in this many suites, of which this is one (from 0), so that the
    // classes of a large module are swept side by side.
    int part = 0;
    int parts = 1;
};

void PrintTo(const SweptModule& module, std::ostream* out) {
    *out << module.name << " " << module.part + 1 << "/" << module.parts;
}

const SweptModule kModules[] = {
    {"Kernel", ""},
    {"Selection", "libalertis.so"},
    {"Geocoder", "libfindara.so"},
    {"Routing", "libpathrel.so"},
    {"RoadEditor", "libstrakel.so"},
    {"MapEditor", "libtesmar.so"},
    {"AddressMonitor", "libfenmoor.so"},
    {"RasterViewer", "libpixadel.so"},
    {"Converter", "libimgrin.so"},
};

SweptModule Part(const SweptModule& module, int part, int parts) {
    SweptModule one = module;
    one.part = part;
    one.parts = parts;
    return one;
}

// The kernel as an installation lays it out, with its country tables.
std::string ModulePath(const SweptModule& module) {
    return *module.file == 0 ? kernelapp::InstalledKernel()
                             : apphost::BinaryFolder() + "/" + module.file;
}

// Every module, so that a class finds the classes of other modules it creates.
void RegisterEveryModule() {
    for (const SweptModule& module : kModules) {
        ASSERT_EQ(apphost::RegisterModule(ModulePath(module)), S_OK) << module.name;
    }
}

std::string ClassName(REFCLSID clsid) {
    const std::string description = apphost::ClassDescription(clsid);
    return description.empty() ? apphost::GuidText(clsid) : description;
}

// --- the child: one class -------------------------------------------------------------------

void CloseIfControl(IUnknown* object) {
    ComPtr<IOleObject> ole;
    if (SUCCEEDED(object->QueryInterface(IID_IOleObject, ole.PutVoid())) && ole) {
        ole->Close(OLECLOSE_NOSAVE);
    }
}

TEST(SweepOfOneClass, InAProcessOfItsOwn) {
    const std::optional<std::string> classText = platform::base::ReadEnvironment(kClassVariable);
    if (!classText) {
        GTEST_SKIP() << "run by the module sweeps, one process a class";
    }
    // A crash is reported by the sanitizer, not by a core file.
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    // Members given a relative file name (a picture saved to "-1") write where the process
    // stands: the child stands in a folder below the suite's scratch folder, removed with it.
    std::string standing =
        platform::base::ReadEnvironment("TMPDIR").value_or("/tmp") + "/sweep-cwd.XXXXXX";
    ASSERT_NE(::mkdtemp(standing.data()), nullptr) << standing;
    ASSERT_EQ(::chdir(standing.c_str()), 0) << standing;

    const sweep::PublishedInterfaces published =
        sweep::ReadPublishedInterfaces(apphost::FromProgramFolder(APPTESTS_INTERFACES_FOLDER));
    const std::u16string wide(classText->begin(), classText->end());
    CLSID clsid{};
    ASSERT_TRUE(com::ParseGuid(wide.data(), wide.size(), clsid)) << *classText;
    RegisterEveryModule();
    const std::string name = ClassName(clsid);
    sweep::CallRecord record(platform::base::ReadEnvironment(kRecordVariable).value_or(""));
    sweep::SweepLimits limits;
    limits.log = platform::base::ReadEnvironment("APPTESTS_SWEEP_LOG").has_value();
    // Another seed (APPTESTS_SWEEP_SEED) makes other calls, for a search beyond CI's.
    const uint32_t seed = static_cast<uint32_t>(std::stoul(
        platform::base::ReadEnvironment("APPTESTS_SWEEP_SEED").value_or(std::to_string(kSeed))));
    sweep::DispatchSweep run(published, name, seed, record, kKnownFaults, limits);

    sweep::SweepReport report;
    const bool inPlace =
        clsid == CLSID_MapControl && platform::base::ReadEnvironment(kInPlaceVariable) == "1";
    if (inPlace) {
        record.Write(name + "\nopening the sample map");
        apphost::EmbeddedMap map(480, 360);
        ASSERT_TRUE(map.Open(apphost::SampleMapFolder()));
        report = run.Run(map.Ole(), [&map] {
            map.Ole()->Close(OLECLOSE_NOSAVE);
            map.LetGo();
        });
        record.Write(name + "\nclosing the control");
    } else {
        record.Write(name + "\ncreating the object");
        ComPtr<IUnknown> object;
        const HRESULT created = apphost::CreateByClassId(clsid, IID_IUnknown, object.PutVoid());
        if (FAILED(created) || !object) {
            std::cout << "sweep: " << name << " is not created alone (" << apphost::HexCode(created)
                      << ")\n";
            return;
        }
        report = run.Run(object.Get(), [&object] {
            CloseIfControl(object.Get());
            object.Reset();
        });
        record.Write(name + "\nreleasing the object");
    }
    apphost::EmbeddedMap::PumpMessages(0);
    record.Write(name + "\nending the process");
    for (const std::string& line : report.log) {
        std::cout << "  " << line << "\n";
    }
    std::cout << "sweep: " << name << (inPlace ? " in place" : "") << ": " << report.calls
              << " calls, " << report.members << " members, " << report.objects << " objects ("
              << report.callsAfterLetGo << " calls once it was let go)";
    for (const std::string& skipped : report.skipped) {
        std::cout << "; left out " << skipped;
    }
    std::cout << "\n";
}

// --- the host: one module, each class in a child --------------------------------------------

struct ChildResult {
    bool passed = false;
    std::string verdict; // how it ended, when it failed
    std::string output;  // what it wrote
    std::string lastCall;
};

// The last lines of the child's output, where a sanitizer's report stands.
std::string Tail(const std::string& text, size_t lines) {
    size_t at = text.size();
    for (size_t n = 0; n <= lines; ++n) {
        if (at == 0) {
            return text;
        }
        at = text.rfind('\n', at - 1);
        if (at == std::string::npos) {
            return text;
        }
    }
    return text.substr(at + 1);
}

// The first lines of a sanitizer's report in the child's output (its error line and the
// stack that led there), or the last lines when there is none.
std::string SanitizerReport(const std::string& text, size_t lines) {
    size_t at = std::string::npos;
    for (const char* mark : {"ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:"}) {
        at = std::min(at, text.find(mark));
    }
    if (at == std::string::npos) {
        return Tail(text, lines);
    }
    const size_t lineStart = text.rfind('\n', at);
    size_t end = lineStart == std::string::npos ? 0 : lineStart + 1;
    const size_t start = end;
    for (size_t n = 0; n < lines && end != std::string::npos; ++n) {
        end = text.find('\n', end + 1);
    }
    return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

ChildResult SweepInChild(REFCLSID clsid, bool inPlace, const std::string& recordPath) {
    ChildResult result;
    platform::base::SetEnvironment(kClassVariable, apphost::GuidText(clsid));
    platform::base::SetEnvironment(kInPlaceVariable, inPlace ? "1" : "0");
    platform::base::SetEnvironment(kRecordVariable, recordPath);
    platform::ipc::Pipe output;
    platform::ipc::ChildProcess child;
    if (!output.Create() ||
        !child.Start(platform::fs::ProcessFileName(),
                     "--gtest_filter=SweepOfOneClass.InAProcessOfItsOwn", &output)) {
        result.verdict = "could not be started (errno " + std::to_string(child.Error()) + ")";
        return result;
    }
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(kClassTimeoutMilliseconds);
    bool ended = false;
    bool timedOut = false;
    char buffer[65536];
    while (!ended) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              deadline - std::chrono::steady_clock::now())
                              .count();
        if (left <= 0) {
            timedOut = true;
            break;
        }
        if (output.WaitReadable(static_cast<int>(std::min<long long>(left, 1000))) ==
            platform::ipc::PipeWait::Readable) {
            size_t count = 0;
            const platform::ipc::PipeRead read = output.Read(buffer, &count);
            if (read == platform::ipc::PipeRead::Data) {
                result.output.append(buffer, count);
            } else if (read != platform::ipc::PipeRead::WouldBlock) {
                ended = true;
            }
        }
    }
    if (timedOut) {
        ::kill(-child.Id(), SIGKILL);
    }
    const platform::ipc::ChildWait wait = child.WaitForExit(timedOut ? 10000 : 30000);
    result.lastCall = sweep::CallRecord::Read(recordPath);
    if (timedOut) {
        result.verdict = "did not end within " + std::to_string(kClassTimeoutMilliseconds / 1000) +
                         " s (a hang)";
    } else if (wait != platform::ipc::ChildWait::Ended || !child.Exit()) {
        result.verdict = "ended without a status";
    } else if (child.Exit()->signalled) {
        result.verdict = "ended by signal " + std::to_string(child.Exit()->code);
    } else if (child.Exit()->code != 0) {
        result.verdict = "ended with exit code " + std::to_string(child.Exit()->code);
    } else {
        result.passed = true;
    }
    return result;
}

// Sweeps one class in a child and reports it: a line for every class, a failure with the
// last call and the end of the child's output for one that failed.
void SweepClass(REFCLSID clsid, bool inPlace, const std::string& recordPath) {
    const std::string name = ClassName(clsid) + (inPlace ? " in place" : "");
    const auto started = std::chrono::steady_clock::now();
    const ChildResult result = SweepInChild(clsid, inPlace, recordPath);
    const auto seconds = std::chrono::duration_cast<std::chrono::milliseconds>(
                             std::chrono::steady_clock::now() - started)
                             .count() /
                         1000.0;
    const size_t summary = result.output.find("sweep: ");
    std::cout << (summary == std::string::npos
                      ? "sweep: " + name
                      : result.output.substr(summary, result.output.find('\n', summary) - summary))
              << " (" << seconds << " s)\n";
    if (!result.passed) {
        ADD_FAILURE() << name << " " << apphost::GuidText(clsid) << " " << result.verdict
                      << "\nlast call:\n"
                      << result.lastCall << "\n--- its output ---\n"
                      << SanitizerReport(result.output, 80);
    }
}

// TMPDIR for the scope, as it was afterwards.
class TemporaryFolder {
public:
    explicit TemporaryFolder(const std::string& folder)
        : m_before(platform::base::ReadEnvironment("TMPDIR")) {
        platform::base::SetEnvironment("TMPDIR", folder);
    }
    ~TemporaryFolder() {
        if (m_before) {
            platform::base::SetEnvironment("TMPDIR", *m_before);
        } else {
            platform::base::ClearEnvironment("TMPDIR");
        }
    }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

private:
    std::optional<std::string> m_before;
};

class Sweep : public ::testing::TestWithParam<SweptModule> {
protected:
    static void SetUpTestSuite() {
        RegisterEveryModule();
        // The sweep's children report an abort (std::terminate) as a sanitizer does, refuse an
        // allocation beyond what a host can mean instead of taking the machine's memory, and
        // end when their memory grows beyond it all the same.
        std::string options = platform::base::ReadEnvironment("ASAN_OPTIONS").value_or("");
        options += std::string(options.empty() ? "" : ":") +
                   "handle_abort=1:allocator_may_return_null=1:max_allocation_size_mb=2048:"
                   "hard_rss_limit_mb=3072";
        platform::base::SetEnvironment("ASAN_OPTIONS", options);
    }
};

TEST_P(Sweep, EveryClassInAProcessOfItsOwn) {
    const std::vector<CLSID> classes = apphost::RegisteredClassesOf(ModulePath(GetParam()));
    ASSERT_FALSE(classes.empty());
    const apphost::ScratchFolder scratch("sweep");
    const std::string recordPath = scratch.Path() + "/call";
    // The children's scratch folders (registry, kernel installation) go below the suite's, so
    // that a child that is killed or aborts leaves nothing behind.
    const TemporaryFolder temporary(scratch.Path());
    for (size_t i = static_cast<size_t>(GetParam().part); i < classes.size();
         i += static_cast<size_t>(GetParam().parts)) {
        const CLSID& clsid = classes[i];
        for (const bool inPlace : {false, true}) {
            if (inPlace && clsid != CLSID_MapControl) {
                continue;
            }
            SweepClass(clsid, inPlace, recordPath);
        }
    }
}

std::string ModuleName(const ::testing::TestParamInfo<SweptModule>& info) {
    return info.param.name;
}

// One suite a module (the kernel's classes in three), so that the sweeps run side by side.
INSTANTIATE_TEST_SUITE_P(Kernel1, Sweep, ::testing::Values(Part(kModules[0], 0, 3)), ModuleName);
INSTANTIATE_TEST_SUITE_P(Kernel2, Sweep, ::testing::Values(Part(kModules[0], 1, 3)), ModuleName);
INSTANTIATE_TEST_SUITE_P(Kernel3, Sweep, ::testing::Values(Part(kModules[0], 2, 3)), ModuleName);
INSTANTIATE_TEST_SUITE_P(Selection, Sweep, ::testing::Values(kModules[1]), ModuleName);
INSTANTIATE_TEST_SUITE_P(Geocoder, Sweep, ::testing::Values(kModules[2]), ModuleName);
INSTANTIATE_TEST_SUITE_P(Routing, Sweep, ::testing::Values(kModules[3]), ModuleName);
INSTANTIATE_TEST_SUITE_P(RoadEditor, Sweep, ::testing::Values(kModules[4]), ModuleName);
INSTANTIATE_TEST_SUITE_P(MapEditor, Sweep, ::testing::Values(kModules[5]), ModuleName);
INSTANTIATE_TEST_SUITE_P(AddressMonitor, Sweep, ::testing::Values(kModules[6]), ModuleName);
INSTANTIATE_TEST_SUITE_P(RasterViewer, Sweep, ::testing::Values(kModules[7]), ModuleName);
INSTANTIATE_TEST_SUITE_P(Converter, Sweep, ::testing::Values(kModules[8]), ModuleName);

} // namespace
