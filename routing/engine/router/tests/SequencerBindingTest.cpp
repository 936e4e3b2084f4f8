/*
 * These tests drive a SequencerBinding against a fake sequencing library copied into a scratch
 * folder, and check its answers with that library whole, lacking one export, absent, or throwing.
 * ModuleFolder must be built before the binding that loads from it. FakeControl then opens the
 * same module, resets it, scripts results and reads back what the fake recorded, so scripting
 * comes after the control is made and before the scripted call.
 */
#include "routing/engine/router/SequencerBinding.h"

#include "testing/BuildPaths.h"
#include "testing/ScratchFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace rtg {
namespace {

namespace fs = std::filesystem;

// A module folder holding the fake sequencing library (whole or without "SODoSequencing") and,
// when asked, the coordinate library.
class ModuleFolder {
public:
    ModuleFolder(const char* variant, bool withGridmar) : m_scratch("rtgbinding") {
        // A null variant copies nothing, which gives the folder without a sequencing library;
        // otherwise the variant names the subfolder to copy from.
        if (variant != nullptr) {
            fs::copy_file(fs::path(fixtures::FromProgramFolder(FAKE_TOURVY_DIR)) / variant /
                              "libtourvy13.so",
                          fs::path(m_scratch.Path()) / "libtourvy13.so");
        }
        if (withGridmar) {
            fs::copy_file(fixtures::FromProgramFolder(GRIDMAR_LIBRARY_FILE),
                          fs::path(m_scratch.Path()) / "libgridmar.so");
        }
    }
    const std::string& Path() const { return m_scratch.Path(); }

private:
    ScratchFolder m_scratch;
};

// The control exports of the fake, from the module the binding loaded (the same handle).
class FakeControl {
public:
    explicit FakeControl(const std::string& folder)
        : m_library(platform::dynlib::LoadLibraryFrom(u"tourvy13.dll", folder)) {
        Proc<void (*)()>("FakeTourvyReset")();
    }
    template <typename F> F Proc(const char* name) const {
        auto f = m_library.Proc<F>(name);
        EXPECT_NE(f, nullptr) << name;
        return f;
    }
    void Script(const char* name, int32_t result, bool throws) {
        // The export is found by name alone, so this function type has to match the fake's own
        // signature; the bool travels as an int32_t of 0 or 1.
        Proc<void (*)(const char*, int32_t, int32_t)>("FakeTourvyScript")(name, result, throws);
    }
    int32_t Calls(const char* name) {
        return Proc<int32_t (*)(const char*)>("FakeTourvyCalls")(name);
    }

private:
    platform::dynlib::Library m_library;
};

TEST(SequencerBindingTest, LoadsWithoutTheCoordinateLibraryAndPassesCallsThrough) {
    const ModuleFolder folder("full", false);
    SequencerBinding binding(folder.Path());
    ASSERT_TRUE(binding.IsLoaded());
    EXPECT_FALSE(binding.CoordinatesLoaded());
    FakeControl fake(folder.Path());
    // A result other than 0, -1 and -2 shows that the library's own answer is handed back rather
    // than one the binding makes up.
    fake.Script("SOInit", 1001, false);
    EXPECT_EQ(binding.Init(), 1001);
    tourvy::StopRecord stops[2];
    // Only the second record carries an id, and it is looked for in the second result, so passing
    // on just the first stop would fail here.
    stops[1].id = 7;
    EXPECT_EQ(binding.SetStops(2, stops, 0), 0);
    tourvy::SequencingTour tour;
    tourvy::StopResult results[2];
    EXPECT_EQ(binding.DoSequencing(&tour, 2, results), 0);
    const int32_t second = results[1].id;
    EXPECT_EQ(second, 7);
    EXPECT_EQ(binding.Exit(), 0);
    // The fake's own count shows that the 0 from Exit came from a call that reached the library.
    EXPECT_EQ(fake.Calls("SOExit"), 1);
}

TEST(SequencerBindingTest, LoadsTheCoordinateLibraryBesideIt) {
    const ModuleFolder folder("full", true);
    const SequencerBinding binding(folder.Path());
    EXPECT_TRUE(binding.IsLoaded());
    EXPECT_TRUE(binding.CoordinatesLoaded());
}

TEST(SequencerBindingTest, AMissingExportAnswersMinusOneAndTheOthersServe) {
    const ModuleFolder folder("nosequencing", false);
    SequencerBinding binding(folder.Path());
    ASSERT_TRUE(binding.IsLoaded());
    FakeControl fake(folder.Path());
    tourvy::SequencingTour tour;
    tourvy::StopResult result;
    EXPECT_EQ(binding.DoSequencing(&tour, 1, &result), -1);
    // Distinct values tell the fields apart: days reads back as 5, the last of the five.
    const tourvy::CostValues costs{1, 2, 3, 4, 5};
    EXPECT_EQ(binding.SetCostValues(&costs), 0);
    // The packed record's field is copied before the comparison binds it.
    const int32_t days = fake.Proc<const tourvy::CostValues* (*)()>("FakeTourvyCosts")()->days;
    EXPECT_EQ(days, 5);
    EXPECT_EQ(binding.Init(), 0);
}

TEST(SequencerBindingTest, WithoutTheLibraryEveryCallAnswersMinusOne) {
    // The coordinate library is present here, so its presence alone must not make the binding
    // count as loaded.
    const ModuleFolder folder(nullptr, true);
    SequencerBinding binding(folder.Path());
    EXPECT_FALSE(binding.IsLoaded());
    tourvy::StopRecord stop;
    tourvy::CoordinatePair pair;
    tourvy::MatrixCell cell;
    tourvy::CostValues costs;
    tourvy::SequencingTour tour;
    tourvy::StopResult result;
    // The list is built left to right before the first comparison, so all six calls run even when
    // one answer is wrong.
    for (int32_t answer : {binding.Init(), binding.Exit(), binding.SetStops(1, &stop, 0),
                           binding.SetMat(1, &pair, &cell, 0), binding.SetCostValues(&costs),
                           binding.DoSequencing(&tour, 1, &result)}) {
        EXPECT_EQ(answer, -1);
    }
}

TEST(SequencerBindingTest, AnExceptionInsideTheLibraryAnswersMinusTwo) {
    const ModuleFolder folder("full", false);
    SequencerBinding binding(folder.Path());
    FakeControl fake(folder.Path());
    // The scripted result is 0, so the -2 expected below can only come from the throw.
    fake.Script("SOSetMat", 0, true);
    fake.Script("SODoSequencing", 0, true);
    tourvy::CoordinatePair pair;
    tourvy::MatrixCell cell;
    EXPECT_EQ(binding.SetMat(1, &pair, &cell, 0), -2);
    tourvy::SequencingTour tour;
    tourvy::StopResult result;
    EXPECT_EQ(binding.DoSequencing(&tour, 1, &result), -2);
    // The library stays usable.
    EXPECT_EQ(binding.Exit(), 0);
}

} // namespace
} // namespace rtg
