// The kernel module's load and unload order, and the binding of the coordinate library from
// the module folder.

#include "kernel/tools/KernelModule.h"
#include "kernel/tests/KernelTestSupport.h"

#include "common/bstr/ExtPath.h"
#include "kernel/tools/Transform.h"
#include "platform/base/SharedObject.h"
#include "platform/base/Utf.h"
#include "platform/com/ErrorInfo.h"

#include <dlfcn.h>

#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using kerneltest::TakeThreadError;
using kerneltest::TempFolder;

// The one list that Record and Throwing append to. It outlives a single test, so a test clears it
// before it runs steps.
std::vector<std::string>& Steps() {
    static std::vector<std::string> steps;
    return steps;
}

// Makes a separate plain function per name, because the step table holds function pointers without
// arguments. The name must be an array with static storage, as a string literal cannot be a
// template argument.
template <const char* Name> void Record() {
    Steps().push_back(Name);
}

// KERNEL_STEP(XmlInitialize) defines the array kXmlInitialize holding "XmlInitialize" and the
// constant XmlInitialize, which points to the function that records this text.
#define KERNEL_STEP(name)                                                                          \
    constexpr char k##name[] = #name;                                                              \
    constexpr auto name = &Record<k##name>;

KERNEL_STEP(SetPlatformContext)
KERNEL_STEP(InitModuleGlobals)
KERNEL_STEP(ReadFontSmoothing)
KERNEL_STEP(CreateDefaultGuiFont)
KERNEL_STEP(BindCoordinateLibrary)
KERNEL_STEP(XmlInitialize)
KERNEL_STEP(InitializeObjectMap)
KERNEL_STEP(DisableThreadNotifications)
KERNEL_STEP(ReportObjectLeaks)
KERNEL_STEP(TerminateObjectMap)
KERNEL_STEP(XmlTerminate)
KERNEL_STEP(UnloadCoordinateLibrary)
KERNEL_STEP(DeleteDefaultGuiFont)
KERNEL_STEP(ReleaseGlobalInterfaceTable)

#undef KERNEL_STEP

void Throwing() {
    // Recorded before the throw, so that a failing step still keeps its place and its count in the
    // list.
    Steps().push_back("Throwing");
    throw std::runtime_error("step failed");
}

// The entries are matched by position: the first eight run at load, the last six at unload. An
// entry moved here would run in the place of another.
const kernel::KernelModuleSteps kRecorded{
    SetPlatformContext,      InitModuleGlobals,          ReadFontSmoothing,
    CreateDefaultGuiFont,    BindCoordinateLibrary,      XmlInitialize,
    InitializeObjectMap,     DisableThreadNotifications,

    ReportObjectLeaks,       TerminateObjectMap,         XmlTerminate,
    UnloadCoordinateLibrary, DeleteDefaultGuiFont,       ReleaseGlobalInterfaceTable,
};

TEST(KernelModule, LoadAndUnloadRunTheirStepsInOrder) {
    Steps().clear();
    kernel::KernelProcessAttach(kRecorded);
    EXPECT_EQ(Steps(), (std::vector<std::string>{
                           "SetPlatformContext", "InitModuleGlobals", "ReadFontSmoothing",
                           "CreateDefaultGuiFont", "BindCoordinateLibrary", "XmlInitialize",
                           "InitializeObjectMap", "DisableThreadNotifications"}));
    // Emptied so that the second comparison sees the unload steps alone.
    Steps().clear();
    kernel::KernelProcessDetach(kRecorded);
    EXPECT_EQ(Steps(),
              (std::vector<std::string>{"ReportObjectLeaks", "TerminateObjectMap", "XmlTerminate",
                                        "UnloadCoordinateLibrary", "DeleteDefaultGuiFont",
                                        "ReleaseGlobalInterfaceTable"}));
}

TEST(KernelModule, AStepThatThrowsDoesNotStopTheOthers) {
    // A copy, so the replaced steps do not reach the other tests. One failing step lies in the
    // load half and one in the unload half.
    kernel::KernelModuleSteps steps = kRecorded;
    steps.bindCoordinateLibrary = &Throwing;
    steps.terminateXml = &Throwing;
    Steps().clear();
    kernel::KernelProcessAttach(steps);
    kernel::KernelProcessDetach(steps);
    // Eight load steps and six unload steps, with both throwing ones counted. Index 4 is the fifth
    // load step, where the binding stood, and the last entry shows that the unload went on after
    // its third step threw.
    EXPECT_EQ(Steps().size(), 14u);
    EXPECT_EQ(Steps()[4], "Throwing");
    EXPECT_EQ(Steps().back(), "ReleaseGlobalInterfaceTable");
}

// The file a bound function lies in.
std::string FileOf(const void* function) {
    // A null function, or one that dladdr cannot place, gives an empty string. A comparison with a
    // path then fails as an ordinary expectation instead of crashing.
    Dl_info info{};
    return function != nullptr && ::dladdr(function, &info) != 0 && info.dli_fname != nullptr
               ? info.dli_fname
               : std::string();
}

// The coordinate types the stand-in at path was set to.
std::vector<int32_t> CoorTypes(const std::string& path) {
    // Meant to be called while the library is still bound: opening the same path then reaches the
    // loaded instance that the binding called, together with the types it recorded.
    const platform::base::SharedObject fake(path);
    const auto typesOf = fake.Function<const int32_t* (*)(int*)>("FakeGridmarCoorTypes");
    if (typesOf == nullptr) {
        return {};
    }
    int count = 0;
    const int32_t* types = typesOf(&count);
    // Copied, because the array belongs to the library and the handle to it ends with this
    // function.
    return std::vector<int32_t>(types, types + count);
}

// Gives the kernel a temporary module folder. A test first places the library file it wants there,
// or none, and then calls Bind.
class CoordinateBinding : public ::testing::Test {
protected:
    // The module directory has to be set before the binding, which looks for the library there.
    // The call can be repeated with another file in the folder, provided the library is unloaded
    // in between.
    void Bind() {
        ExtPath folder(ExtBSTR(m_folder.Root().c_str()));
        folder.AddTrailingBackslash();
        ExtPath::SetModuleDirectory(folder);
        kernel::BindCoordinateLibrary();
    }
    // Runs before the members are destroyed, so the library is unloaded before its folder is
    // deleted. It also runs after tests that have already unloaded the library themselves, so a
    // second unload must do no harm.
    void TearDown() override {
        kernel::UnloadCoordinateLibrary();
        ExtPath::SetModuleDirectory(m_saved);
    }

    TempFolder m_folder;
    // Read when the fixture is constructed, before Bind can replace the directory.
    ExtPath m_saved = ExtPath::GetModuleDirectory();
};

TEST_F(CoordinateBinding, BindsFromTheModuleFolderAndSetsTheCoordinateTypeOnce) {
    m_folder.CopyFromBin("KernelFake/libfakegridmar.so", "libgridmar.so");
    Bind();
    const std::string copy = m_folder.Path("libgridmar.so");
    EXPECT_EQ(FileOf(reinterpret_cast<const void*>(kernel::BoundExtKoorTrans())), copy);
    EXPECT_EQ(FileOf(reinterpret_cast<const void*>(kernel::BoundMercatorLuftlinie())), copy);
    // A vector with the single element 2 checks both the value and that it was set just once; a
    // second call would add an element.
    EXPECT_EQ(CoorTypes(copy), std::vector<int32_t>{2});
    kernel::UnloadCoordinateLibrary();
    EXPECT_EQ(kernel::BoundExtKoorTrans(), nullptr);
    EXPECT_EQ(kernel::BoundMercatorLuftlinie(), nullptr);
}

// The real library lies beside this program, where a search would find it first.
TEST_F(CoordinateBinding, WithoutTheLibraryInTheModuleFolderTheSlotsStayUnbound) {
    // Checks the premise. Without the real library beside the program, the slots would stay empty
    // even if the binding did search there, and the test would prove nothing.
    ASSERT_TRUE(std::filesystem::exists(fixtures::TestProgramFolder() + "libgridmar.so"));
    Bind();
    EXPECT_EQ(kernel::BoundExtKoorTrans(), nullptr);
    EXPECT_EQ(kernel::BoundMercatorLuftlinie(), nullptr);
}

TEST_F(CoordinateBinding, AMissingExportLeavesOnlyItsSlotUnbound) {
    m_folder.CopyFromBin("KernelFake/libfakegridmarnodistance.so", "libgridmar.so");
    Bind();
    // The two entries are looked up independently, so conversions keep working when only the
    // distance function is absent.
    EXPECT_NE(kernel::BoundExtKoorTrans(), nullptr);
    EXPECT_EQ(kernel::BoundMercatorLuftlinie(), nullptr);
}

// What the binding lacks is named, and every conversion or distance of the Transform that needs
// it fails with that text as error info, so a caller's error can say what is missing.
TEST_F(CoordinateBinding, WhatIsMissingIsNamedByTheConversionsThatNeedIt) {
    const std::string file = m_folder.Path("libgridmar.so");
    const struct {
        const char* what;
        std::function<void()> prepare;
        std::string conversion; // empty: bound
        // Filled in all three rows, which is why the Distance check in the loop needs no
        // condition.
        std::string distance;
    } cases[] = {
        {"no library", [] {}, "the coordinate library " + file + " is missing",
         "the coordinate library " + file + " is missing"},
        {"no shared object", [this] { m_folder.Write("libgridmar.so", "not a library"); },
         "the coordinate library " + file + " cannot be loaded",
         "the coordinate library " + file + " cannot be loaded"},
        {"no distance entry",
         [this] {
             m_folder.CopyFromBin("KernelFake/libfakegridmarnodistance.so", "libgridmar.so");
         },
         "", "the coordinate library " + file + " has no MercatorLuftlinie"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears away the file of the row before. Where there is none, as in the first row, remove
        // just returns false.
        std::filesystem::remove(file);
        c.prepare();
        Bind();
        EXPECT_EQ(kernel::CoordinateConversionProblem(), c.conversion);
        EXPECT_EQ(kernel::CoordinateDistanceProblem(), c.distance);
        const ComPtr<kernel::CTransform> transform = MakeComObject<kernel::CTransform>();
        // Empties the thread's error info, so that the text read below must come from this
        // transform.
        SetErrorInfo(0, nullptr);
        POINT point{1000, 2000};
        // In the last row the conversion entry is bound and only the distance is missing, so there
        // is no failure text to expect from Trans.
        if (!c.conversion.empty()) {
            EXPECT_EQ(transform->Trans(cfMERCATOR, cfGEODECIMAL, &point, 1), E_ABORT);
            EXPECT_EQ(platform::base::Utf16ToUtf8(TakeThreadError().description), c.conversion);
        }
        double metres = 0.0;
        // The same missing library is reported as E_FAIL here but as E_ABORT by Trans; callers can
        // rely on the text, not on one common code.
        EXPECT_EQ(transform->Distance(POINT{0, 0}, point, &metres), E_FAIL);
        EXPECT_EQ(platform::base::Utf16ToUtf8(TakeThreadError().description), c.distance);
        // Map units and pixels need no library.
        EXPECT_EQ(transform->Trans(cfMERCATOR, cfLOGICAL, &point, 1), S_OK);
        // Unloaded before the next row removes and replaces the file.
        kernel::UnloadCoordinateLibrary();
    }
}

TEST_F(CoordinateBinding, TheRealLibraryBinds) {
    m_folder.CopyFromBin("libgridmar.so", "libgridmar.so");
    Bind();
    ASSERT_NE(kernel::BoundMercatorLuftlinie(), nullptr);
    ASSERT_NE(kernel::BoundExtKoorTrans(), nullptr);
}

} // namespace
