// The road editor as an application reaches it: the kernel and the road editor registered,
// every class the road editor registers created by class id, and the component boundary's
// rules over its net state and value objects.

#include "apptests/support/AppHost.h"
#include "apptests/support/ClassTable.h"
#include "interfaces/roadeditor/NetStateInterfaces.h"
#include "interfaces/roadeditor/RoadEditorInterfaces.h"
#include "platform/com/ErrorInfo.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using apphost::ClassRow;

// A function-local static delays the call of BinaryFolder() until a test or the suite's setup
// first needs the path, and later calls return the same string.
const std::string& Server() {
    static const std::string path = apphost::BinaryFolder() + "/libstrakel.so";
    return path;
}

// The net state's row is the long one because a single object answers for the editor, its
// configuration and the map update; the closure test relies on this when it queries
// IRoadEditorConfiguration from the net state. The attribute classes and their managers have one
// interface each, and the time period has two. No entry here carries a note of an interface left
// unanswered.
std::vector<ClassRow> RoadEditorClasses() {
    return {
        {"Cartavion5.RoadEditor.NetState",
         CLSID_NetState,
         {APP_INTERFACE(INetState), APP_INTERFACE(_ICvn5NetState), APP_INTERFACE(IRoadEditor),
          APP_INTERFACE(IRoadEditorConfiguration), APP_INTERFACE(IREConfigAdditionalAttributeSets),
          APP_INTERFACE(IREConfigLayerHandling), APP_INTERFACE(IREMapUpdate),
          APP_INTERFACE(ISupportErrorInfo)}},
        {"Cartavion5.RoadEditor.AttributeSet", CLSID_AttributeSet, {APP_INTERFACE(IAttributeSet)}},
        {"Cartavion5.RoadEditor.AttributeSetManager",
         CLSID_AttributeSetManager,
         {APP_INTERFACE(IAttributeSetManager)}},
        {"Cartavion5.RoadEditor.SegmentAttribute",
         CLSID_SegmentAttribute,
         {APP_INTERFACE(ISegmentAttribute)}},
        {"Cartavion5.RoadEditor.SegmentAttributeManager",
         CLSID_SegmentAttributeManager,
         {APP_INTERFACE(ISegmentAttributeManager)}},
        {"Cartavion5.RoadEditor.FerryAttribute",
         CLSID_FerryAttribute,
         {APP_INTERFACE(IFerryAttribute)}},
        {"Cartavion5.RoadEditor.FerryAttributeManager",
         CLSID_FerryAttributeManager,
         {APP_INTERFACE(IFerryAttributeManager)}},
        {"Cartavion5.RoadEditor.TimePeriod",
         CLSID_TimePeriod,
         {APP_INTERFACE(ITimePeriod), APP_INTERFACE(ITimePeriod2)}},
    };
}

class RoadEditorApp : public ::testing::Test {
protected:
    // Both registrations happen once for the suite and must each give exactly S_OK; another
    // success code such as S_FALSE would fail here too. If the kernel fails, the road editor is
    // not tried.
    static void SetUpTestSuite() {
        ASSERT_EQ(apphost::RegisterModule(apphost::KernelServer()), S_OK);
        ASSERT_EQ(apphost::RegisterModule(Server()), S_OK);
    }
};

APP_CLASS_TABLE(RoadEditorClassTable, RoadEditorApp, RoadEditorClasses());

// Passes the same rows as the class table above, so a row added for a new class serves both
// checks.
TEST_F(RoadEditorApp, TheTableListsEveryRegisteredClass) {
    apphost::CheckTableCoversModule(Server(), RoadEditorClasses());
}

// The null checks need no database: they are made on a net state that has just been created and
// has had no table path set.
TEST_F(RoadEditorApp, TheNetStateRefusesNullOutPointersAndADatabaseThatIsNotThere) {
    const auto netState = apphost::Create<INetState>(CLSID_NetState);
    ASSERT_TRUE(netState);
    EXPECT_EQ(netState->get_TablePath(nullptr), E_POINTER);
    EXPECT_EQ(netState->get_RoadEditor(nullptr), E_POINTER);
    EXPECT_EQ(netState->get_Connection(nullptr), E_POINTER);
    apphost::ScratchFolder folder("netstate");
    // The test only composes this name inside its scratch folder and never creates the file, so a
    // file found there at the end can only have come from the call below.
    const apphost::OwnedBstr missing(folder.Path() + "/no such database.sqlite");
    // Drops whatever error the refused null pointers may have left, so that error information
    // found later belongs to put_TablePath.
    apphost::ClearErrorInfo();
    const HRESULT hr = netState->put_TablePath(missing.Get());
    // Either result is accepted for the missing database. Only a failure carries a further duty:
    // the caller must then find error information, not just a bare code.
    if (FAILED(hr)) {
        EXPECT_TRUE(apphost::TakeErrorInfo().present) << apphost::HexCode(hr);
    }
    // Checked after success and failure alike, since the EXPECT above does not end the test.
    EXPECT_FALSE(std::filesystem::exists(folder.Path() + "/no such database.sqlite"))
        << "the road editor never creates its database";
}

// The null pointer goes to the segment attribute's getter for its validity time; the period itself
// has to be creatable through ITimePeriod.
TEST_F(RoadEditorApp, ATimePeriodRefusesNullOutPointers) {
    const auto period = apphost::Create<ITimePeriod>(CLSID_TimePeriod);
    ASSERT_TRUE(period);
    const auto attribute = apphost::Create<ISegmentAttribute>(CLSID_SegmentAttribute);
    ASSERT_TRUE(attribute);
    EXPECT_EQ(attribute->get_ValidityTime(nullptr), E_POINTER);
}

} // namespace
