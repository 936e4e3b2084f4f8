/*
 * Drives the road editor link against a fake network state that is registered as a COM class, so
 * the link creates the fake itself when it is enabled. The fake writes the calls it receives into
 * one global log, and the tests read that log next to the link's return codes and its Linked and
 * Enabled answers. The fixture clears the log and registers the class before each test, which has
 * to happen before a link is enabled. The last test goes through the street model instead of using
 * the link directly.
 */
#include "kernel/layers/builtin/RoadEditorLink.h"

#include "kernel/geoaccess/access/DataAccessManagerHolder.h"
#include "kernel/layers/KernelDataAccess.h"
#include "kernel/layers/builtin/StreetModel.h"

#include "platform/base/Utf.h"
#include "platform/com/Bstr.h"
#include "platform/com/ClassFactory.h"
#include "platform/com/Com.h"
#include "platform/fs/NativePath.h"
#include "testing/ScratchFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using builtinlayers::RoadEditorLink;

// The road editor's network state: records what the street layer hands it.
struct NetStateLog {
    // One entry for each put_TablePath call, empty paths included. An empty path is how the link
    // unlinks a database, so both the size and the position of an entry carry meaning.
    std::vector<std::u16string> tablePaths;
    std::vector<std::u16string> connections;
    std::vector<intptr_t> managers;
    int mapModels = 0;
    // Lets non-empty table paths fail while empty ones still succeed, so unlinking keeps working
    // in the failure test.
    bool failTablePath = false;
};
// Global because the class factory creates the fake where a test holds no pointer to it. All
// instances share the log, so an entry does not tell which instance was called.
NetStateLog g_log;

class FakeNetState final : public ComObject<FakeNetState, INetState, _ICvn5NetState> {
public:
    // SysStringLen answers 0 for a null BSTR, so null and empty paths are both logged as an empty
    // string.
    HRESULT put_TablePath(BSTR path) override {
        // Logged before the failure check, so a refused path is counted too.
        g_log.tablePaths.emplace_back(path, SysStringLen(path));
        if (g_log.failTablePath && SysStringLen(path) != 0) {
            // The error is reported under INetState. ErrorText below accepts only IStreetModel, so
            // the text passes the failure test only if the link reports it again under its own
            // interface.
            return ReportErrorInfo(E_FAIL, IID_INetState, u"NetState", u"table is locked");
        }
        return S_OK;
    }
    // Reads bstrVal without looking at the variant's type, so the caller has to pass a string
    // variant.
    HRESULT put_Connection(VARIANT connection) override {
        g_log.connections.emplace_back(connection.bstrVal, SysStringLen(connection.bstrVal));
        return S_OK;
    }
    HRESULT put_MapModel(IUnknown* /*mapModel*/) override {
        // Only counts. No reference is taken, so the fake cannot keep the map model alive past its
        // release.
        ++g_log.mapModels;
        return S_OK;
    }
    HRESULT put_DataAccessManager(intptr_t manager) override {
        g_log.managers.push_back(manager);
        return S_OK;
    }
    // The street layer calls nothing else.
    HRESULT get_TablePath(BSTR*) override { return E_NOTIMPL; }
    HRESULT get_Connection(VARIANT*) override { return E_NOTIMPL; }
    HRESULT Update() override { return E_NOTIMPL; }
    HRESULT get_RoadEditor(IRoadEditor**) override { return E_NOTIMPL; }
    HRESULT get_LayerFilePath(BSTR*) override { return E_NOTIMPL; }
    HRESULT put_LayerFilePath(BSTR) override { return E_NOTIMPL; }
    HRESULT get_LayerAccess(intptr_t*) override { return E_NOTIMPL; }
    HRESULT get_KXRoadEditor(intptr_t*) override { return E_NOTIMPL; }
    HRESULT LayerManagementLock() override { return E_NOTIMPL; }
    HRESULT LayerManagementUnlock() override { return E_NOTIMPL; }
    HRESULT RegisterForRefresh(IUnknown*) override { return E_NOTIMPL; }
};

class RoadEditorLinkTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The log outlives a test, so without this reset the exact counts checked below would
        // include calls of earlier tests.
        g_log = {};
        ComPtr<ClassFactory> factory =
            MakeComObject<ClassFactory>(&CreateComInstance<FakeNetState>);
        // The local factory pointer goes at the end of SetUp; from then on the registration keeps
        // the factory available until the cookie is revoked.
        CoRegisterClassObject(CLSID_NetState, factory->GetUnknown(), CLSCTX_INPROC_SERVER,
                              REGCLS_MULTIPLEUSE, &m_cookie);
        // A lower-case layer folder: the link names it upper-cased.
        std::filesystem::create_directory(m_scratch.File("streets"));
        // The trailing slash is needed because ModelPath and WriteIni append file names directly.
        m_folder = m_scratch.File("streets") + "/";
    }
    void TearDown() override { CoRevokeClassObject(m_cookie); }

    // The fixture creates no file of this name; the path matters for the folder it lies in.
    std::u16string ModelPath() const {
        return platform::base::Utf8ToUtf16(m_folder + "streets.lv1");
    }
    void WriteIni(const std::string& text) const {
        // The temporary stream is closed at the end of the statement, so the text is on disk
        // before a link reads it.
        std::ofstream(m_folder + "roadeditor.ini") << text;
    }

    ScratchFolder m_scratch{"roadlink"};
    std::string m_folder;
    DWORD m_cookie = 0;
};

// The fake class is registered here, so an empty log shows that disabling did not hand a table
// path to a new network state.
TEST_F(RoadEditorLinkTest, DisablingWithoutALinkChangesNothing) {
    RoadEditorLink link;
    EXPECT_EQ(link.Enable(false, ModelPath(), 0, nullptr), S_OK);
    EXPECT_FALSE(link.Linked());
    EXPECT_FALSE(link.Enabled());
    EXPECT_TRUE(g_log.tablePaths.empty());
}

TEST_F(RoadEditorLinkTest, WithoutIniTheDatabaseFileOfTheUpperCasedFolderIsLinked) {
    std::ofstream(m_folder + "roadeditor.mdb") << "db";
    RoadEditorLink link;
    ASSERT_EQ(link.Enable(true, ModelPath(), 1234, nullptr), S_OK);
    EXPECT_TRUE(link.Linked());
    EXPECT_TRUE(link.Enabled());
    ASSERT_EQ(g_log.tablePaths.size(), 1U);
    // For a folder ending in "/streets/" the expected path ends in "/STREETS/RoadEditor.mdb",
    // although the file on disk is roadeditor.mdb.
    const std::u16string expected = RoadEditorLink::LayerFolder(ModelPath()) + u"RoadEditor.mdb";
    EXPECT_EQ(g_log.tablePaths[0], expected);
    EXPECT_NE(g_log.tablePaths[0].find(u"/STREETS/"), std::u16string::npos);
    EXPECT_EQ(g_log.managers, std::vector<intptr_t>{1234});
    // The upper-cased name reaches the one file there is, not a second one beside it.
    EXPECT_EQ(platform::fs::NativePath(g_log.tablePaths[0]), m_folder + "roadeditor.mdb");

    // Enabling again hands the manager over once more and reads no settings.
    ASSERT_EQ(link.Enable(true, ModelPath(), 99, nullptr), S_OK);
    EXPECT_EQ(g_log.tablePaths.size(), 1U);
    EXPECT_EQ(g_log.managers.size(), 2U);

    // Disabling unlinks the database and drops the link.
    ASSERT_EQ(link.Enable(false, ModelPath(), 0, nullptr), S_OK);
    EXPECT_FALSE(link.Linked());
    ASSERT_EQ(g_log.tablePaths.size(), 2U);
    // Index 0 is still the database path from the first Enable; the unlink appended the empty path
    // behind it.
    EXPECT_TRUE(g_log.tablePaths[1].empty());
}

TEST_F(RoadEditorLinkTest, AConnectionStringInTheIniIsHandedOverInsteadOfTheFile) {
    // The value itself contains equals signs and semicolons. The key ends at the first equals sign
    // and the rest of the line, from "Driver=x" on, must arrive uncut.
    WriteIni("[Database]\nDB=Driver=x;User=u;Password=secret\n");
    RoadEditorLink link;
    ASSERT_EQ(link.Enable(true, ModelPath(), 0, nullptr), S_OK);
    EXPECT_EQ(g_log.connections, std::vector<std::u16string>{u"Driver=x;User=u;Password=secret"});
    EXPECT_TRUE(g_log.tablePaths.empty());
}

// An empty DB value counts like a missing ini. No database file exists in this test, yet its path
// is handed over, so the link does not depend on the file being there.
TEST_F(RoadEditorLinkTest, AnEmptyConnectionStringFallsBackToTheFile) {
    WriteIni("[Database]\nDB=\n");
    RoadEditorLink link;
    ASSERT_EQ(link.Enable(true, ModelPath(), 0, nullptr), S_OK);
    EXPECT_TRUE(g_log.connections.empty());
    EXPECT_EQ(g_log.tablePaths.size(), 1U);
}

// GetErrorInfo takes the error object away from the thread, so a second call without a new failure
// answers an empty text. An error reported for another interface gives a marker text, which makes
// the comparison in the test fail.
std::u16string ErrorText() {
    IErrorInfo* info = nullptr;
    if (GetErrorInfo(0, &info) != S_OK || info == nullptr) {
        return {};
    }
    BSTR text = nullptr;
    GUID iid{};
    info->GetDescription(&text);
    info->GetGUID(&iid);
    // The description is a BSTR of its own, so it stays valid after the error object is released
    // and has to be freed separately.
    info->Release();
    std::u16string result(text, SysStringLen(text));
    SysFreeString(text);
    return iid == IID_IStreetModel ? result : u"<other interface>";
}

TEST_F(RoadEditorLinkTest, FailuresOfTheRoadEditorAnswerAbortWithItsText) {
    g_log.failTablePath = true;
    RoadEditorLink link;
    EXPECT_EQ(link.Enable(true, ModelPath(), 0, nullptr), E_ABORT);
    EXPECT_EQ(ErrorText(), u"table is locked");
    // The network state was created before it refused the path, and the link keeps it; only the
    // enabled flag stays off.
    EXPECT_TRUE(link.Linked());
    EXPECT_FALSE(link.Enabled());

    // Without the registration the link cannot create a network state, so this failure leaves
    // nothing linked, unlike the one above. The cookie is cleared so that TearDown does not pass
    // the revoked one again.
    CoRevokeClassObject(m_cookie);
    m_cookie = 0;
    RoadEditorLink unregistered;
    EXPECT_EQ(unregistered.Enable(true, ModelPath(), 0, nullptr), E_ABORT);
    EXPECT_FALSE(unregistered.Linked());
}

TEST_F(RoadEditorLinkTest, AModelWithoutAFolderLinksNoDatabase) {
    // Without a folder the ini and the database would be the working folder's.
    for (const std::u16string& path : {std::u16string(), std::u16string(u"streets.lv1")}) {
        // A fresh link for each path, so that the second pass cannot profit from or suffer under
        // the first.
        RoadEditorLink link;
        EXPECT_EQ(link.Enable(true, path, 0, nullptr), E_ABORT);
        EXPECT_EQ(ErrorText(), u"The street model has no map folder for the road editor");
        EXPECT_FALSE(link.Linked());
        EXPECT_FALSE(link.Enabled());
    }
    EXPECT_TRUE(g_log.tablePaths.empty());
}

TEST_F(RoadEditorLinkTest, PutNetStateUnlinksTheOldOneAndLeavesTheFlagAlone) {
    RoadEditorLink link;
    EXPECT_EQ(link.PutNetState(nullptr), E_INVALIDARG);
    ComPtr<FakeNetState> first = MakeComObject<FakeNetState>();
    ComPtr<FakeNetState> second = MakeComObject<FakeNetState>();
    // There is no earlier network state to unlink yet, so the log stays empty. The second call
    // then sends one empty path to the first object.
    ASSERT_EQ(link.PutNetState(first->GetUnknown()), S_OK);
    EXPECT_TRUE(g_log.tablePaths.empty());
    ASSERT_EQ(link.PutNetState(second->GetUnknown()), S_OK);
    EXPECT_EQ(g_log.tablePaths, std::vector<std::u16string>{u""});
    EXPECT_FALSE(link.Enabled());
    ComPtr<INetState> held;
    ASSERT_EQ(link.GetNetState(held.ReleaseAndGetAddressOf()), S_OK);
    // Both sides go through the INetState pointer. With several interfaces in one object, casting
    // the object pointer straight to void could give a different address.
    EXPECT_EQ(static_cast<void*>(held.Get()), static_cast<INetState*>(second.Get()));
    EXPECT_EQ(link.GetNetState(nullptr), E_POINTER);
}

// The street model links the road editor of its own layer folder and lets go of it when the
// model goes.
TEST_F(RoadEditorLinkTest, TheStreetModelLinksItsFolderAndUnlinksWhenReleased) {
    ComPtr<IStreetModel> street;
    ASSERT_EQ(
        CreateComInstance<builtinlayers::CStreetModel>(nullptr, IID_IStreetModel, street.PutVoid()),
        S_OK);
    ComPtr<ILayerModel> layer;
    ASSERT_EQ(street->QueryInterface(IID_ILayerModel, layer.PutVoid()), S_OK);
    BSTR path = SysAllocString(ModelPath().c_str());
    // The path has to be set before enabling, since the link takes the layer folder from it and
    // aborts without one.
    ASSERT_EQ(layer->put_Path(path), S_OK);
    SysFreeString(path);

    ASSERT_EQ(street->put_RoadEditorEnabled(TRUE), S_OK);
    BOOL enabled = 0;
    ASSERT_EQ(street->get_RoadEditorEnabled(&enabled), S_OK);
    // The getter answers -1 for true, not the TRUE (1) that was put in, so callers should test for
    // non-zero.
    EXPECT_EQ(enabled, -1);
    EXPECT_EQ(g_log.tablePaths, std::vector<std::u16string>{
                                    RoadEditorLink::LayerFolder(ModelPath()) + u"RoadEditor.mdb"});
    ASSERT_EQ(g_log.managers.size(), 1U);
    // The kernel's data access manager, its address handed over whole.
    EXPECT_EQ(g_log.managers[0], reinterpret_cast<intptr_t>(layers::KernelDataAccess().Get()));
    EXPECT_EQ(g_log.mapModels, 1);

    // Both pointers refer to one street model, so both must be dropped before it is destroyed and
    // sends the empty path.
    layer = nullptr;
    street = nullptr;
    EXPECT_EQ(g_log.tablePaths.size(), 2U);
    EXPECT_TRUE(g_log.tablePaths.back().empty());
}

} // namespace
