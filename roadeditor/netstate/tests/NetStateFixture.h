#pragma once
// The net state's GoogleTest fixture: the scene of NetStateScene.h made before each test and
// taken down after it, and the logging client pointed at the recording stand-in.

#include "testing/NetStateScene.h"
#include "testing/gtest/RecordingLogEnvironment.h"

#include <gtest/gtest.h>

namespace netstatetest {

class NetStateFixture : public ::testing::Test, public NetStateScene {
protected:
    void SetUp() override { Start(); }
    void TearDown() override { Stop(); }
    intptr_t Core(CoNetState* state) {
        intptr_t core = -1;
        EXPECT_EQ(state->get_KXRoadEditor(&core), S_OK);
        return core;
    }
};

} // namespace netstatetest
