/*
 * Checks the component helpers that find map and layer objects behind a plain IUnknown, build
 * their names, create the notification manager and report object leaks. Small fakes implement just
 * enough of the interfaces: a getter that a test needs answers from a public field, the others
 * return E_NOTIMPL. A test fills those fields, passes the object's IUnknown to a helper and
 * compares the pointers or texts that come back. The last two tests also touch state of the whole
 * process, namely the registry folder variable, the registered class objects and the lifetime
 * counters, and so undo or separate what they change.
 */
#include "common/component/ComponentHelpers.h"
#include "common/component/ObjectLifetime.h"

#include "interfaces/selection/SelectionInterfaces.h"
#include "platform/com/Bstr.h"
#include "platform/com/ClassFactory.h"
#include "platform/com/ClassRegistry.h"
#include "platform/com/ComObject.h"
#include "platform/com/Enumerator.h"
#include "testing/DebuggerOutput.h"
#include "testing/ScratchFolder.h"
#include "testing/doubles/FakeMapView.h"

#include <cstdlib>
#include <filesystem>
#include <unistd.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using UnknownList = std::vector<ComPtr<IUnknown>>;

// Copies the list into a shared constant one, so a later change to a fake's vector does not reach
// an enumerator that was already handed out.
HRESULT MakeEnum(const UnknownList& items, IEnumUnknown** out) {
    return Enumerator<IEnumUnknown, InterfaceEnumPolicy<IUnknown>>::Create(
        std::make_shared<const UnknownList>(items), out);
}

// A null text makes the getter fail with E_FAIL and a null result. A test can thus turn a working
// getter into a failing one by setting the field to nullptr. On success the caller owns the new
// BSTR.
HRESULT CopyText(const char16_t* text, BSTR* out) {
    *out = text != nullptr ? SysAllocString(text) : nullptr;
    return text != nullptr ? S_OK : E_FAIL;
}

// Null and empty both become an empty string here, so a comparison with u"" does not tell a
// missing name from an empty one.
std::u16string Text(const ExtBSTR& text) {
    return text.Get() != nullptr ? std::u16string(text.Get(), text.Length()) : u"";
}

using testing_fakes::FakeMapView;

// Implements IMapPresenter itself, so it serves both as the target of a model's presenter link and
// as an object that needs no lookup at all.
class FakeMapPresenter : public ComObject<FakeMapPresenter, IMapPresenter> {
public:
    HRESULT InsertLayerPresenter(ILayerPresenter*) override { return E_NOTIMPL; }
    HRESULT RemoveLayerPresenter(ILayerPresenter*) override { return E_NOTIMPL; }
    HRESULT EnumLayerPresenters(IEnumUnknown**) override { return E_NOTIMPL; }
};

// A map model with its manager side: a name, map views and a presenter link.
class FakeMapModel : public ComObject<FakeMapModel, IMapModel, IMapModelManager> {
public:
    // The pointer is not owned: it must refer to text that outlives the model, such as a literal.
    const char16_t* name = u"Europe";
    UnknownList views;
    ComPtr<IMapPresenter> presenter;

    HRESULT get_Path(BSTR*) override { return E_NOTIMPL; }
    HRESULT put_Path(BSTR) override { return E_NOTIMPL; }
    HRESULT get_VisibleName(BSTR*) override { return E_NOTIMPL; }
    HRESULT put_VisibleName(BSTR) override { return E_NOTIMPL; }
    HRESULT get_Name(BSTR* out) override { return CopyText(name, out); }
    HRESULT get_TotalRect(RECT*) override { return E_NOTIMPL; }
    HRESULT get_ID(LONG*) override { return E_NOTIMPL; }
    HRESULT get_Version(LONG*, LONG*) override { return E_NOTIMPL; }
    HRESULT get_ReleaseDate(LONG*, LONG*, LONG*) override { return E_NOTIMPL; }
    HRESULT get_SubMaps(BSTR*) override { return E_NOTIMPL; }
    HRESULT InsertLayerModel(ILayerModel*) override { return E_NOTIMPL; }
    HRESULT RemoveLayerModel(ILayerModel*) override { return E_NOTIMPL; }
    HRESULT EnumLayerModels(GUID, BSTR, IEnumUnknown**) override { return E_NOTIMPL; }
    HRESULT InsertMapView(IMapView*) override { return E_NOTIMPL; }
    HRESULT RemoveMapView(IMapView*) override { return E_NOTIMPL; }
    // The map views and the presenter below belong to the manager side. Helpers reach them only
    // after asking the model for IMapModelManager.
    HRESULT EnumMapViews(IEnumUnknown** out) override { return MakeEnum(views, out); }
    HRESULT get_MapPresenter(IMapPresenter** out) override { return presenter.CopyTo(out); }
    HRESULT put_MapPresenter(IMapPresenter*) override { return E_NOTIMPL; }
};

// Its name and visible name differ, so a test can see which of the two a helper has read.
class FakeLayerModel : public ComObject<FakeLayerModel, ILayerModel> {
public:
    const char16_t* name = u"Streets";
    const char16_t* visibleName = u"Straßen";

    HRESULT get_ClassID(CLSID*) override { return E_NOTIMPL; }
    HRESULT get_Path(BSTR*) override { return E_NOTIMPL; }
    HRESULT put_Path(BSTR) override { return E_NOTIMPL; }
    HRESULT get_VisibleName(BSTR* out) override { return CopyText(visibleName, out); }
    HRESULT put_VisibleName(BSTR) override { return E_NOTIMPL; }
    HRESULT get_Name(BSTR* out) override { return CopyText(name, out); }
    HRESULT get_TotalRect(RECT*) override { return E_NOTIMPL; }
    HRESULT get_CoordFormat(ECoordFormat*) override { return E_NOTIMPL; }
    HRESULT get_Categories(LONG*, LONG*) override { return E_NOTIMPL; }
};

// A layer view that only knows its layer model.
class FakePlainLayerView : public ComObject<FakePlainLayerView, ILayerViewManager> {
public:
    ComPtr<ILayerModel> model;

    HRESULT get_LayerModel(ILayerModel** out) override { return model.CopyTo(out); }
    HRESULT put_LayerModel(ILayerModel*) override { return E_NOTIMPL; }
};

// Every ILayerView3 method, failing; the fakes below answer the ones they need.
class StubLayerView3 : public ILayerView3 {
public:
    HRESULT put_MapView(IUnknown*) override { return E_NOTIMPL; }
    HRESULT get_State(ELayerState, char*) override { return E_NOTIMPL; }
    HRESULT put_State(ELayerState, char) override { return E_NOTIMPL; }
    HRESULT get_NumPriorities(LONG*) override { return E_NOTIMPL; }
    HRESULT get_Priority(LONG, ULONG*) override { return E_NOTIMPL; }
    HRESULT get_Detail(IDetail**) override { return E_NOTIMPL; }
    HRESULT get_Selection(INotificationSet2**) override { return E_NOTIMPL; }
    HRESULT InitPaint(LONG, LONG, RECT, ULONG*, LONG*) override { return E_NOTIMPL; }
    HRESULT Paint(LONG, LONG, RECT, ULONG) override { return E_NOTIMPL; }
    HRESULT Refresh(RECT) override { return E_NOTIMPL; }
    HRESULT get_DimmFactor(double*) override { return E_NOTIMPL; }
    HRESULT put_DimmFactor(double) override { return E_NOTIMPL; }
    HRESULT get_PaintFilter(IHandleSet**) override { return E_NOTIMPL; }
    HRESULT put_PaintFilter(IHandleSet*) override { return E_NOTIMPL; }
    HRESULT PopupMenuCreated(VARIANT*, VARIANT*, LONG*) override { return E_NOTIMPL; }
    HRESULT PopupMenuActivated(LONG) override { return E_NOTIMPL; }
    HRESULT get_Level(LONG*) override { return E_NOTIMPL; }
    HRESULT put_Level(LONG) override { return E_NOTIMPL; }
    HRESULT get_ServerName(BSTR*) override { return E_NOTIMPL; }
    HRESULT put_ServerName(BSTR) override { return E_NOTIMPL; }
    HRESULT get_VisibleName(BSTR*) override { return E_NOTIMPL; }
    HRESULT put_VisibleName(BSTR) override { return E_NOTIMPL; }

protected:
    // Protected and not virtual: the stub can end only as part of a derived object, never by a
    // delete through a pointer to the stub.
    ~StubLayerView3() = default;
};

// Has a name of its own and also a link to a layer model. With both present, a test can tell
// whether a helper stops at the view's answer or goes on to the model.
class FakeLayerView3 : public ComObject<FakeLayerView3, StubLayerView3, ILayerViewManager> {
public:
    const char16_t* visibleName = u"Own name";
    ComPtr<ILayerModel> model;

    HRESULT get_VisibleName(BSTR* out) override { return CopyText(visibleName, out); }
    HRESULT get_LayerModel(ILayerModel** out) override { return model.CopyTo(out); }
    HRESULT put_LayerModel(ILayerModel*) override { return E_NOTIMPL; }
};

// Reads the enumerator to its end and leaves it there, so a second call without Reset finds
// nothing. The returned pointers hold no reference: they serve for comparison, and the test has to
// keep the objects alive.
std::vector<IUnknown*> Drain(UnknownEnumerator& enumerator) {
    std::vector<IUnknown*> seen;
    ComPtr<IUnknown> item;
    while (enumerator.Next(item)) {
        seen.push_back(item.Get());
    }
    EXPECT_FALSE(item) << "the end leaves the out reference empty";
    return seen;
}

// COM promises the same IUnknown pointer for an object whichever interface is asked, which makes
// it fit for comparing objects. The reference taken here is released on return, so the result is
// valid only while the caller holds the object.
IUnknown* Identity(IUnknown* object) {
    ComPtr<IUnknown> unknown;
    object->QueryInterface(IID_IUnknown, unknown.PutVoid());
    return unknown.Get();
}

TEST(ComponentHelpers, SingleObjectIsYieldedOnceUntilReset) {
    auto view = MakeComObject<FakeMapView>();
    UnknownEnumerator enumerator;
    // The view is itself a map view and no manager, so the enumerator has just this one object to
    // give.
    enumerator.ForMapViews(view->GetUnknown());
    EXPECT_EQ(Drain(enumerator), std::vector<IUnknown*>{Identity(view->GetUnknown())});
    EXPECT_TRUE(Drain(enumerator).empty());
    enumerator.Reset();
    EXPECT_EQ(Drain(enumerator).size(), 1u);
}

TEST(ComponentHelpers, ManagerEnumerationAndUnrelatedObjects) {
    auto model = MakeComObject<FakeMapModel>();
    auto first = MakeComObject<FakeMapView>();
    auto second = MakeComObject<FakeMapView>();
    // The order matters: the enumerator must yield the views as the manager lists them, and again
    // in that order after Reset.
    model->views = {ComPtr<IUnknown>(first->GetUnknown()), ComPtr<IUnknown>(second->GetUnknown())};

    UnknownEnumerator enumerator;
    enumerator.ForMapViews(model->GetUnknown());
    const std::vector<IUnknown*> expected{first->GetUnknown(), second->GetUnknown()};
    EXPECT_EQ(Drain(enumerator), expected);
    enumerator.Reset();
    EXPECT_EQ(Drain(enumerator), expected);

    // A map model is its own single map model; a view is neither model nor manager.
    enumerator.ForMapModels(model->GetUnknown());
    EXPECT_EQ(Drain(enumerator).size(), 1u);
    enumerator.ForMapModels(first->GetUnknown());
    EXPECT_TRUE(Drain(enumerator).empty());
    enumerator.ForLayerViews(model->GetUnknown());
    EXPECT_TRUE(Drain(enumerator).empty());
    // A null object is accepted and gives an empty enumeration, even right after a source that had
    // items.
    enumerator.ForMapViews(nullptr);
    EXPECT_TRUE(Drain(enumerator).empty());
    enumerator.ForLayerPresenters(nullptr);
    EXPECT_TRUE(Drain(enumerator).empty());
}

TEST(ComponentHelpers, LookupsGoThroughTheManagerInterface) {
    auto presenter = MakeComObject<FakeMapPresenter>();
    auto model = MakeComObject<FakeMapModel>();
    auto layerModel = MakeComObject<FakeLayerModel>();
    auto view = MakeComObject<FakePlainLayerView>();
    model->presenter = static_cast<IMapPresenter*>(presenter.Get());
    view->model = static_cast<ILayerModel*>(layerModel.Get());

    EXPECT_EQ(GetMapPresenter(model->GetUnknown()).Get(), presenter.Get());
    // An object that already has the wanted interface is returned as it is; only otherwise is the
    // manager interface asked for its link.
    EXPECT_EQ(GetMapPresenter(presenter->GetUnknown()).Get(), presenter.Get());
    EXPECT_EQ(GetLayerModel(view->GetUnknown()).Get(), layerModel.Get());
    EXPECT_EQ(GetLayerModel(layerModel->GetUnknown()).Get(), layerModel.Get());
    // The fake has two interface bases, whose addresses can differ, so the comparison is made on
    // the IMapModel one.
    EXPECT_EQ(GetMapModel(model->GetUnknown()).Get(), static_cast<IMapModel*>(model.Get()));
    // A layer view offers neither a map model nor a layer presenter. Such a lookup ends in an
    // empty reference, as does one on null.
    EXPECT_FALSE(GetMapModel(view->GetUnknown()));
    EXPECT_FALSE(GetLayerPresenter(view->GetUnknown()));
    EXPECT_FALSE(GetMapPresenter(nullptr));
}

TEST(ComponentHelpers, Names) {
    auto model = MakeComObject<FakeMapModel>();
    auto layerModel = MakeComObject<FakeLayerModel>();
    model->name = u"A";
    layerModel->name = u"B";
    // Both parts are required: with either model missing the result is empty, not a half name such
    // as "A:".
    EXPECT_EQ(Text(BuildQualifiedName(model.Get(), layerModel.Get())), u"A:B");
    EXPECT_EQ(Text(BuildQualifiedName(model.Get(), nullptr)), u"");
    EXPECT_EQ(Text(BuildQualifiedName(nullptr, layerModel.Get())), u"");

    auto view3 = MakeComObject<FakeLayerView3>();
    view3->model = static_cast<ILayerModel*>(layerModel.Get());
    EXPECT_EQ(Text(GetLayerViewVisibleName(view3->GetUnknown())), u"Own name");
    view3->visibleName = nullptr; // its call fails: no fallback to the model
    EXPECT_EQ(Text(GetLayerViewVisibleName(view3->GetUnknown())), u"");

    // This view has no ILayerView3, so the name comes from its layer model. It is the visible name
    // "Straßen" that is expected, not the name "B" set above.
    auto plain = MakeComObject<FakePlainLayerView>();
    plain->model = static_cast<ILayerModel*>(layerModel.Get());
    EXPECT_EQ(Text(GetLayerViewVisibleName(plain->GetUnknown())), u"Straßen");
    // With no model linked either, there is no source left and the name is empty.
    plain->model = nullptr;
    EXPECT_EQ(Text(GetLayerViewVisibleName(plain->GetUnknown())), u"");
}

// Stands in for the selection module's notification manager, registered in this process.
class FakeNotificationManager : public ComObject<FakeNotificationManager, INotificationManager2> {
public:
    HRESULT GetNotificationSet(BSTR, INotification2*, INotificationSet2**) override {
        return E_NOTIMPL;
    }
};

// An empty registry for one test, so no class of an earlier run is found there.
class EmptyRegistry {
public:
    EmptyRegistry() : m_folder("comphelp") {
        if (const char* previous = std::getenv("CARTAVION_REGISTRY_DIR")) {
            // Copied before the setenv below, which may invalidate the pointer that getenv
            // returned.
            m_previous = previous;
            m_hadPrevious = true;
        }
        ::setenv("CARTAVION_REGISTRY_DIR", m_folder.Path().c_str(), 1);
    }
    EmptyRegistry(const EmptyRegistry&) = delete;
    EmptyRegistry& operator=(const EmptyRegistry&) = delete;
    // An unset variable and an empty one are different states, so the flag decides between
    // restoring and removing. The folder member is destroyed only after this body, when the
    // variable no longer names it.
    ~EmptyRegistry() {
        if (m_hadPrevious) {
            ::setenv("CARTAVION_REGISTRY_DIR", m_previous.c_str(), 1);
        } else {
            ::unsetenv("CARTAVION_REGISTRY_DIR");
        }
    }

private:
    ScratchFolder m_folder;
    std::string m_previous;
    bool m_hadPrevious = false;
};

TEST(ComponentHelpers, CreateNotificationManagerAsksForTheSecondInterface) {
    // Declared first, so the variable is in place before the first lookup and is restored after
    // the other locals are gone.
    EmptyRegistry registry;
    auto held = MakeComObject<FakeNotificationManager>();
    // Starts out filled, so that the failing call below has something to clear.
    ComPtr<INotificationManager2> manager(held.Get());
    EXPECT_EQ(CreateNotificationManager(manager), REGDB_E_CLASSNOTREG);
    EXPECT_FALSE(manager) << "the out reference is emptied first";

    auto factory = MakeComObject<ClassFactory>(&CreateComInstance<FakeNotificationManager>);
    DWORD cookie = 0;
    // Registers the class object in this process under the CLSID the helper asks for.
    // REGCLS_MULTIPLEUSE lets one registration serve repeated creations; the cookie is needed to
    // end it.
    ASSERT_EQ(CoRegisterClassObject(CLSID_NotificationManager, factory->GetUnknown(),
                                    CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie),
              S_OK);
    EXPECT_EQ(CreateNotificationManager(manager), S_OK);
    ASSERT_TRUE(manager);
    // This answer comes from the fake's own method, which shows that the returned pointer leads to
    // a usable INotificationManager2.
    EXPECT_EQ(manager->GetNotificationSet(nullptr, nullptr, nullptr), E_NOTIMPL);
    CoRevokeClassObject(cookie);
}

TEST(ComponentHelpers, ObjectLeakReport) {
    // The report is debugger output: a developer watching in a debugger reads its lines.
    const auto report = [] { return fixtures::DebuggerOutputOf([] { ReportObjectLeaks(); }); };
    // The table lives as long as the process: names of their own keep repeated runs apart.
    static int run = 0;
    const std::string prefix = "CLeakProbe" + std::to_string(run++);
    CountObjectLifetime((prefix + "Off").c_str(), true); // counting is off: not recorded
    // Taken before counting is switched on, so it must be empty although a class has just been
    // named.
    const fixtures::DebuggerRun off = report();

    SetObjectLifetimeCounting(true);
    // B ends with two constructions and one destruction, which is a leak. A is balanced although
    // its destruction is counted first: only the totals matter, not their order.
    CountObjectLifetime((prefix + "B").c_str(), true);
    CountObjectLifetime((prefix + "B").c_str(), true);
    CountObjectLifetime((prefix + "B").c_str(), false);
    CountObjectLifetime((prefix + "A").c_str(), false);
    CountObjectLifetime((prefix + "A").c_str(), true);
    // Without a debugger the lines go to the log alone, never to the host's standard error.
    ::testing::internal::CaptureStderr();
    ReportObjectLeaks();
    const std::string unwatched = ::testing::internal::GetCapturedStderr();
    const fixtures::DebuggerRun on = report();
    // Switched off before the checks and the possible skip, so no way out of the test leaves
    // counting on for later tests.
    SetObjectLifetimeCounting(false);
    EXPECT_EQ(unwatched, "");

    if (!on.tracingAllowed) {
        GTEST_SKIP() << "this machine does not let a process be traced";
    }
    EXPECT_TRUE(off.finished);
    EXPECT_EQ(off.text, "") << "no report while counting is off";
    EXPECT_TRUE(on.finished);
    const std::string a = prefix + "A: Konstr: 1 Destr: 1   \n";
    const std::string b = prefix + "B: Konstr: 2 Destr: 1   MEMORY LEAK !!!\n";
    // A and B are searched as one text. B was counted first, so finding A directly before it also
    // shows that the report is ordered by name.
    EXPECT_NE(on.text.find(a + b), std::string::npos) << on.text;
    EXPECT_EQ(on.text.find(prefix + "Off"), std::string::npos);
}

} // namespace
