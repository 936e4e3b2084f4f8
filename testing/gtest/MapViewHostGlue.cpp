// Linked into every test program (testing_gtest): the map-view host harness names a failing
// test's artefact after the running GoogleTest test and asks GoogleTest whether it failed.

#include "testing/MapViewHost.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string RunningTestName() {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    if (info == nullptr) {
        return {};
    }
    return std::string(info->test_suite_name()) + "." + info->name();
}

// Set while the program starts, before any test makes a harness.
[[maybe_unused]] const bool kHookSet = [] {
    fixtures::SetMapViewHostTestHook(
        {&RunningTestName, [] { return ::testing::Test::HasFailure(); }});
    return true;
}();

} // namespace
