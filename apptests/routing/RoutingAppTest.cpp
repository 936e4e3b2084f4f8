// The routing module as an application reaches it: the kernel and the routing module
// registered, every class the routing module registers created by class id, and the
// component boundary's rules over its route lister and stations.

#include "apptests/routing/RoutingClasses.h"
#include "apptests/support/AppHost.h"
#include "apptests/support/ClassTable.h"
#include "interfaces/routing/RouteListerInterfaces.h"
#include "interfaces/routing/StationObjectInterfaces.h"

#include <gtest/gtest.h>
#include <string>

namespace {

const std::string& Server() {
    static const std::string path = apphost::BinaryFolder() + "/libpathrel.so";
    return path;
}

class RoutingApp : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_EQ(apphost::RegisterModule(apphost::KernelServer()), S_OK);
        ASSERT_EQ(apphost::RegisterModule(Server()), S_OK);
    }
};

APP_CLASS_TABLE(RoutingClassTable, RoutingApp, routingtable::RoutingClasses());

TEST_F(RoutingApp, TheTableListsEveryRegisteredClass) {
    apphost::CheckTableCoversModule(Server(), routingtable::RoutingClasses());
}

} // namespace
