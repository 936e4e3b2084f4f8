#include "common/module/ModuleGlobals.h"

#include <gtest/gtest.h>

#include <cstdlib>

// A module that still holds the process's Global Interface Table when the process ends
// releases it from its own static destructors; the table must still be alive then.
TEST(ModuleGlobalsExit, ProcessEndsCleanlyWhileTheTableIsHeld) {
    EXPECT_EXIT(
        {
            InitModuleGlobals();
            if (ModuleGlobals::GlobalInterfaceTable() == nullptr)
                std::_Exit(2);
            std::exit(0);
        },
        testing::ExitedWithCode(0), "");
}
