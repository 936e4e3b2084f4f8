// The application tests' main: the process gets a registry of its own (a scratch folder named
// by CARTAVION_REGISTRY_DIR, removed at the end), enters the apartment an application's main
// thread enters, and runs the tests.

#include "apptests/support/AppHost.h"
#include "platform/base/Environment.h"
#include "platform/com/Apartment.h"

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    int result = 1;
    {
        const apphost::ScratchFolder registry("appregistry");
        platform::base::SetEnvironment("CARTAVION_REGISTRY_DIR", registry.Path());
        CoInitialize(nullptr);
        result = RUN_ALL_TESTS();
        CoUninitialize();
    }
    return result;
}
