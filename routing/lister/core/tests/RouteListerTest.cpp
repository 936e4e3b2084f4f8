// The route lister with a router whose commands run when the test says (RunAll), on the
// test's thread.

#include "testing/ListedBlockFill.h"
#include "testing/ListerFixture.h"

#include "common/os/PlatformWrappers.h"
#include "interfaces/kernel/GeoInterfaces.h"
#include "platform/com/OwnedVariant.h"
#include "platform/com/RegistryText.h"
#include "platform/com/SafeArray.h"
#include "platform/registry/Registry.h"
#include "testing/PrivateRegistry.h"
#include "testing/ScratchFolder.h"
#include "testing/doubles/FakeMapView.h"
#include "testing/doubles/MapAssemblyFakes.h"
#include "testing/doubles/RecordingLog.h"
#include "testing/doubles/UnrulyEventSink.h"

#include <fstream>
#include <vector>

using namespace listerfakes;
using rtg::CRouteLister;

namespace {

// Gives these tests a suite name of their own; the lister, router, sink and route-list steps they
// use come from ListerTest.
class RouteListerTest : public ListerTest {};

// Takes the thread's error info and narrows its description so that find() can look for a
// fragment. Some tests call it and ignore the result, just to drop an error that is expected but
// not checked.
std::string ErrorText() {
    return Narrow(const_cast<BSTR>(fixtures::TakeThreadError().description.c_str()));
}

TEST_F(RouteListerTest, RegistersOnCreationAndUnregistersOnLastRelease) {
    EXPECT_EQ(router.ClientCount(), 1u);
    // A registered lister has a client ID other than 0; a lister whose FinalConstruct failed
    // answers 0.
    EXPECT_NE(lister->ClientId(), 0);
    // This drops the fixture's reference. The router belongs to the fixture and outlives the
    // lister, so its client count can still be read.
    lister.Reset();
    EXPECT_EQ(router.ClientCount(), 0u);
}

TEST_F(RouteListerTest, LastHostReleaseFreesTheListerWhileItsRoutesLive) {
    ComPtr<IRoute> kept = NewRoute();
    ComPtr<IRoute> destroyed = NewRoute();
    // The lister drops this route from its list while the test still holds the object, which gives
    // one held route inside the list and one outside it when the lister goes.
    ASSERT_EQ(lister->DestroyRoute(destroyed.Get(), TRUE, 0), S_OK);
    lister.Reset();
    // The lister unregistered: it was freed although two of its routes are still held.
    EXPECT_EQ(router.ClientCount(), 0u);
    RECT rect{};
    // The kept route must answer on its own, without reaching for the lister that has been freed.
    EXPECT_TRUE(SUCCEEDED(kept->GetSurroundingRect(0, &rect)));
}

TEST_F(RouteListerTest, NoRouterFailsCreation) {
    // An empty provider means that the next lister finds no router. The fixture's lister took its
    // router earlier.
    rtg::SetRouterPortProvider({});
    ComPtr<CRouteLister> other(new CRouteLister());
    EXPECT_EQ(other->FinalConstruct(), E_FAIL);
    // Without a router the node walk fails before anything else.
    fixtures::TakeThreadError();
    // With a router the same call answers E_NOTIMPL and sets error info; without one it is a bare
    // E_FAIL.
    EXPECT_EQ(other->NextNode(1, 2), E_FAIL);
    EXPECT_FALSE(fixtures::TakeThreadError().present);
}

TEST_F(RouteListerTest, ListerThatLetGoOfTheRouterSaysSoForTrafficInformation) {
    // Without a layer presenter, ReleaseDependencies unregisters and drops the router.
    ASSERT_EQ(lister->ReleaseDependencies(), S_OK);
    fixtures::TakeThreadError();
    // Unlike the node walk below, this call does explain itself: it sets a text, and the error
    // names IRouteLister2, the interface given as the source.
    EXPECT_EQ(lister->SetTrafficInformation(Variant().v), E_FAIL);
    const auto error = fixtures::TakeThreadError();
    EXPECT_EQ(error.description, u"IRouteLister.SetTrafficInformation: Router was not created");
    EXPECT_TRUE(error.iid == IID_IRouteLister2);
    // The node walk fails before anything else, without error info.
    EXPECT_EQ(lister->NextNode(1, 2), E_FAIL);
    EXPECT_FALSE(fixtures::TakeThreadError().present);
    // Neither call may have sent a command to the router that the lister has let go.
    EXPECT_TRUE(router.Posts().empty());
}

TEST_F(RouteListerTest, SecondRequestWhileOneRunsIsRefusedAndTheFirstGoesOn) {
    ComPtr<IRoute> first = NewRoute();
    ComPtr<IRoute> second = NewRoute();
    // The router keeps the command until RunAll, so the lister stays busy through the calls that
    // follow.
    ASSERT_EQ(lister->CalcRouteSimple(first.Get()), S_OK);
    const int32_t pending = lister->PendingCommand();
    // -2001 is the code for a busy lister. A different route makes no difference: one command at a
    // time holds for the whole lister, and it covers segment reads, the matrix and the flag-mode
    // setter below as well.
    EXPECT_EQ(lister->CalcRouteSimple(second.Get()), -2001);
    EXPECT_NE(ErrorText().find("RouteLister is busy!"), std::string::npos);
    EXPECT_EQ(lister->ReadSegment(1, 2, FALSE), -2001);
    EXPECT_EQ(lister->put_OptionalFlagMode(ofmOptional), -2001);
    EXPECT_EQ(lister->CalcDistanceMatrix(second.Get(), Variant().v, Variant().v), -2001);
    // A refused call must not overwrite the pending command, or the answer to the first
    // calculation would no longer be recognised.
    EXPECT_EQ(lister->PendingCommand(), pending);
    // The totals have to be in the route before the listing is answered, because OnListed reads
    // them for its events.
    SetTotals(first.Get(), 0, 1000, 600);
    router.Answer(Listed(0, 0));
    router.RunAll();
    EXPECT_TRUE(sink->record.WaitFor("OnListed(route,"));
    EXPECT_FALSE(lister->IsBusy());
    // One post in total: the refused requests were stopped in the lister and did not reach the
    // router.
    EXPECT_EQ(router.Posts().size(), 1u);
}

TEST_F(RouteListerTest, RouteOfAnotherListerIsUnknown) {
    ComPtr<CRouteLister> other(new CRouteLister());
    ASSERT_EQ(other->FinalConstruct(), S_OK);
    // This route is valid but sits in the list of the other lister, so the lookups fail on
    // membership and not on a null or broken object.
    ComPtr<IRoute> stranger;
    ASSERT_EQ(other->CreateNewRoute(stranger.ReleaseAndGetAddressOf()), S_OK);

    // By the route object; by its save name and by its result block the text ends with a
    // full stop.
    EXPECT_EQ(lister->FindRouteInList(stranger.Get()), nullptr);
    const fixtures::ThreadError error = fixtures::TakeThreadError();
    // The error info names no interface: its identifier is the zero GUID, unlike the errors that
    // carry IID_IRouteLister.
    EXPECT_EQ(error.iid, GUID{});
    EXPECT_EQ(error.description, u"IRouteLister.FindRouteInList: Unknown Route object");
    EXPECT_FALSE(lister->FindRouteByName(ExtBSTR(u"no such route")));
    const fixtures::ThreadError byName = fixtures::TakeThreadError();
    EXPECT_EQ(byName.iid, GUID{});
    EXPECT_EQ(byName.description, u"IRouteLister.FindRouteInList: Unknown Route object.");
    EXPECT_FALSE(lister->FindRouteById(nullptr));
    const fixtures::ThreadError byId = fixtures::TakeThreadError();
    EXPECT_EQ(byId.iid, GUID{});
    EXPECT_EQ(byId.description, u"IRouteLister.FindRouteInList: Unknown Route object.");

    Variant empty;
    IRoute* r = stranger.Get();
    // The calls run in order while the array is initialised, and the loop further down only
    // compares. The answers differ by method: some fail with E_FAIL or E_INVALIDARG, others give
    // S_FALSE, which SUCCEEDED would accept, so callers can't treat all of them alike.
    const struct {
        const char* method;
        HRESULT got;
        HRESULT expected;
    } cases[] = {
        {"CalcRouteSimple", lister->CalcRouteSimple(r), E_FAIL},
        {"CalcRouteExtended", lister->CalcRouteExtended(r, FALSE), E_FAIL},
        {"CalcNextAltRoute", lister->CalcNextAltRoute(r, FALSE), E_FAIL},
        {"CalcIsochrones", lister->CalcIsochrones(r), E_FAIL},
        {"CheckConnection", lister->CheckConnection(r, 0, 1, 2, 3), E_FAIL},
        {"OptimizeStationSequence", lister->OptimizeStationSequence(r, empty.v), S_FALSE},
        {"OptimizeStationSequenceExt", lister->OptimizeStationSequenceExt(r, empty.v, empty.v),
         E_FAIL},
        {"CancelRouteCalculation", lister->CancelRouteCalculation(r), E_INVALIDARG},
        {"ResetRoute", lister->ResetRoute(r, TRUE, 0), S_FALSE},
        {"DestroyRoute", lister->DestroyRoute(r, TRUE, 0), S_FALSE},
        {"put_RouteStations", lister->put_RouteStations(r, empty.v), S_FALSE},
        {"CalcDistanceMatrix", lister->CalcDistanceMatrix(r, empty.v, empty.v), E_FAIL},
        {"GetPolygon", lister->GetPolygon(r, 0, &empty.v), S_FALSE},
        {"DoRoadMatching", lister->DoRoadMatching(r, empty.v), E_FAIL},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.got, c.expected) << c.method;
    }
    // Filled with a known value beforehand, so that a GetRoute that cleared or replaced the result
    // for an unknown route would be noticed.
    Variant untouched;
    untouched.v.vt = VT_I4;
    untouched.v.lVal = 77;
    EXPECT_EQ(lister->GetRoute(r, 0, 1, VARIANT_FALSE, &untouched.v), S_FALSE);
    EXPECT_EQ(untouched.v.vt, VT_I4);
    EXPECT_EQ(untouched.v.lVal, 77);
    // An unknown route must be turned away before a command is posted and before the lister
    // becomes busy.
    EXPECT_TRUE(router.Posts().empty());
    EXPECT_FALSE(lister->IsBusy());
}

TEST_F(RouteListerTest, ReleaseDependenciesKeepsTheRegistrationOfAListerOnAMap) {
    auto presenter =
        MakeComObject<mapfakes::StubLayerPresenter>(CLSID_RouteLister, CLSID_RouteLister);
    // An attached layer presenter means the lister is in use on a map, and ReleaseDependencies
    // then succeeds without unregistering.
    ASSERT_EQ(lister->put_LayerPresenter(presenter.Get()), S_OK);
    EXPECT_EQ(lister->ReleaseDependencies(), S_OK);
    EXPECT_EQ(router.ClientCount(), 1u);
    // Detaching the presenter does not unregister by itself; the next ReleaseDependencies does.
    // The call after that finds nothing left to release and still answers S_OK.
    ASSERT_EQ(lister->put_LayerPresenter(nullptr), S_OK);
    EXPECT_EQ(lister->ReleaseDependencies(), S_OK);
    EXPECT_EQ(router.ClientCount(), 0u);
    EXPECT_EQ(lister->ReleaseDependencies(), S_OK);
}

TEST_F(RouteListerTest, ModulePathIsTheRegisteredFileWhileItExists) {
    PrivateRegistry registry;
    ScratchFolder folder("rl87-module");
    const std::string file = folder.File("libpathrel.so");
    // The file has to exist, as the path is only reported while it does. The temporary stream
    // closes at the end of this statement.
    std::ofstream(file) << "module";
    std::u16string path(file.begin(), file.end());
    const std::u16string key = u"CLSID\\" + com::GuidText(CLSID_RouteLister) + u"\\InprocServer32";
    // The null value name writes the default value of InprocServer32, where COM keeps the path of
    // the registered module.
    ASSERT_TRUE(com::WriteRegistryString(HKEY_CLASSES_ROOT, key, nullptr, path));
    BSTR got = nullptr;
    EXPECT_EQ(lister->get_ModulePath(&got), S_OK);
    EXPECT_EQ(std::u16string(got), path);
    SysFreeString(got);
    std::remove(file.c_str());
    // An invalid non-null pointer, so the null check below proves that the method itself writes
    // null along with S_FALSE. It must not be freed or read.
    got = reinterpret_cast<BSTR>(1);
    EXPECT_EQ(lister->get_ModulePath(&got), S_FALSE);
    EXPECT_EQ(got, nullptr);
}

TEST_F(RouteListerTest, RouteNamesAreBracelessGuidTexts) {
    const ExtBSTR text = CRouteLister::NewRouteIdText();
    ASSERT_EQ(text.Length(), 36);
    for (int i = 0; i < 36; ++i) {
        // The GUID groups are 8, 4, 4, 4 and 12 digits long, which puts hyphens at 8, 8+1+4 = 13,
        // 18 and 23. Comparing both ways also rejects a hyphen elsewhere.
        const bool hyphen = i == 8 || i == 13 || i == 18 || i == 23;
        EXPECT_EQ(text.CharAt(i) == u'-', hyphen) << i;
    }
    ComPtr<IRoute> first = NewRoute();
    ComPtr<IRoute> second = NewRoute();
    BSTR a = nullptr;
    BSTR b = nullptr;
    // The route hands out a string that the caller owns, hence the SysFreeString calls below.
    RouteObject(first.Get()).GetIdentifingString(&a);
    RouteObject(second.Get()).GetIdentifingString(&b);
    EXPECT_EQ(SysStringLen(a), 36u);
    EXPECT_EQ(SysStringLen(b), 36u);
    EXPECT_NE(std::u16string(a), std::u16string(b));
    EXPECT_NE(a[0], u'{');
    SysFreeString(a);
    SysFreeString(b);
    EXPECT_EQ(lister->RouteCount(), 2u);
}

TEST_F(RouteListerTest, FailingPostLeavesTheListerIdle) {
    ComPtr<IRoute> route = NewRoute();
    // Just the next post fails; the second calculation at the end of the test gets through again.
    router.FailNextPost(E_OUTOFMEMORY);
    EXPECT_EQ(lister->CalcRouteSimple(route.Get()), E_OUTOFMEMORY);
    EXPECT_NE(ErrorText().find("Error in call to Router."), std::string::npos);
    // The lister marks itself busy around the post, so on failure it has to undo both the busy
    // state and the pending command. Otherwise each later request would be refused with -2001.
    EXPECT_FALSE(lister->IsBusy());
    EXPECT_EQ(lister->PendingCommand(), 0);
    // The route is not in use any more.
    Variant list;
    StationList(list.v, 2);
    // The stations can be set again only if the failed call has released the route.
    EXPECT_EQ(lister->put_RouteStations(route.Get(), list.v), S_OK);
    EXPECT_EQ(lister->CalcRouteSimple(route.Get()), S_OK);
}

TEST_F(RouteListerTest, NotificationOfACommandNoLongerPendingChangesNothing) {
    ComPtr<IRoute> route = NewRoute();
    ASSERT_EQ(lister->CalcRouteSimple(route.Get()), S_OK);
    // Keeps the ID and route of the first command, because LastPost will give the second one after
    // the next calculation.
    const Posted cancelled = LastPost();
    EXPECT_EQ(lister->CancelRouteCalculation(route.Get()), S_OK);
    // The cancel is passed on to the router under the command's ID, and the lister is free at once
    // without waiting for the engine.
    EXPECT_EQ(router.Cancels(), std::vector<int32_t>{cancelled.id});
    EXPECT_FALSE(lister->IsBusy());
    ASSERT_EQ(lister->CalcRouteSimple(route.Get()), S_OK);
    const int32_t pending = lister->PendingCommand();
    // A late listing that carries the cancelled ID. The lister compares it with the pending ID, so
    // the running second calculation stays pending and is not finished by a foreign answer.
    Client().OnListed(cancelled.id, cancelled.route, 0, 1, false, nullptr);
    EXPECT_TRUE(lister->IsBusy());
    EXPECT_EQ(lister->PendingCommand(), pending);
    // A single error with the cancel code -777 and no OnCalculated or OnListed. Its third value
    // matches the first alternative of the late listing, here 0.
    EXPECT_EQ(sink->record.Lines(),
              std::vector<std::string>{"OnError(route,-777,0,Canceled by User)"});
    // A late connection check is still reported to the host, but with -777 in place of the result;
    // the values 5, 6 and 7 pass through unchanged.
    Client().OnConnectionChecked(cancelled.id, 0, 5, 6, 7);
    EXPECT_EQ(lister->PendingCommand(), pending);
    EXPECT_EQ(sink->record.Lines().back(), "OnConnectionChecked(-777,5,6,7)");
}

TEST_F(RouteListerTest, OperationLinesReachTheLog) {
    FakeLogRecord* record = fixtures::FreshLogRecord();
    // Without the recording log there is nothing to look at, so the test is skipped rather than
    // failed.
    if (record == nullptr) {
        GTEST_SKIP() << "the recording log is not loaded";
    }
    record->gate = 1;
    ComPtr<IRoute> route = NewRoute();
    // Counted after NewRoute, so that lines written while the route was created don't count for
    // ResetRoute.
    const int before = record->writes;
    EXPECT_EQ(lister->ResetRoute(route.Get(), TRUE, 0), S_OK);
    EXPECT_GE(record->writes - before, 2);
    // The record holds the line written last, so this checks that the END line closes the
    // operation.
    EXPECT_EQ(record->format, "%d CRouteLister::ResetRoute END");
    EXPECT_EQ(record->channel, "CVN.RTG");
    EXPECT_EQ(record->level, 50);
    // Nothing is being calculated, which gives S_FALSE, yet the call is logged just as a
    // successful one would be.
    EXPECT_EQ(lister->CancelRouteCalculation(route.Get()), S_FALSE);
    EXPECT_EQ(record->format, "%d CRouteLister::CancelRouteCalculation");
}

TEST_F(RouteListerTest, RoutesTakeTheMapVersionOfMapIniInAnyLetterCase) {
    ScratchFolder without("rl87-map");
    // Widens the path character by character, which is right for ASCII paths such as the scratch
    // folder's.
    const std::u16string withoutPath(without.Path().begin(), without.Path().end());
    ASSERT_EQ(lister->put_Path(const_cast<BSTR>(withoutPath.c_str())), S_OK);
    ComPtr<IRoute> plain = NewRoute();
    // Without a map.ini the version stays 0.0, while the map name is still set to the path.
    EXPECT_EQ(RouteObject(plain.Get()).m_General.MapVersionMajor, 0);
    EXPECT_EQ(RouteObject(plain.Get()).m_General.MapVersionMinor, 0);
    EXPECT_EQ(RouteObject(plain.Get()).m_General.MapName, ExtBSTR(withoutPath.c_str()));

    ScratchFolder with("rl87-map");
    // Written in capitals to show that the file is found regardless of letter case, also on a file
    // system that tells cases apart.
    std::ofstream(with.File("MAP.INI")) << "[MapModel]\nVersion.Major=7\nVersion.Minor=3\n";
    const std::u16string withPath(with.Path().begin(), with.Path().end());
    ASSERT_EQ(lister->put_Path(const_cast<BSTR>(withPath.c_str())), S_OK);
    // The version goes into a route when the route is created, so a new route is made after the
    // path has changed.
    ComPtr<IRoute> versioned = NewRoute();
    EXPECT_EQ(RouteObject(versioned.Get()).m_General.MapVersionMajor, 7);
    EXPECT_EQ(RouteObject(versioned.Get()).m_General.MapVersionMinor, 3);
}

TEST_F(RouteListerTest, LayerModelNameAndPreloadMembers) {
    BSTR name = nullptr;
    EXPECT_EQ(lister->get_VisibleName(&name), S_OK);
    EXPECT_EQ(std::u16string(name), u"Routing");
    SysFreeString(name);
    RECT rect{0, 0, 10, 10};
    // The three net preload calls share one answer: E_NOTIMPL, with no command sent to the router.
    EXPECT_EQ(lister->PreloadNet(VARIANT_TRUE, rect, VARIANT_TRUE), E_NOTIMPL);
    EXPECT_EQ(lister->PreloadNetSync(VARIANT_TRUE, rect, VARIANT_TRUE), E_NOTIMPL);
    EXPECT_EQ(lister->PreloadDetailedNet(VARIANT_TRUE, rect, VARIANT_TRUE), E_NOTIMPL);
    EXPECT_TRUE(router.Posts().empty());
}

TEST_F(RouteListerTest, PathOpensTheListersGeoConnection) {
    ComPtr<IGeoConnection> connection;
    // The geo connection is reached through the lister's own QueryInterface, so what put_Path does
    // to the lister can be observed here.
    ASSERT_EQ(lister->QueryInterface(IID_IGeoConnection, connection.PutVoid()), S_OK);
    // Starts at a value that no check expects, so that the state must really have been written by
    // get_State.
    LONG state = -1;
    EXPECT_EQ(connection->get_State(&state), S_OK);
    EXPECT_EQ(state, geoStateClosed);
    // Two folders, because the second put_Path meets a connection that is already open and has to
    // move it to the new path instead of keeping the first.
    for (const char* name : {"rl87-geo-a", "rl87-geo-b"}) {
        SCOPED_TRACE(name);
        ScratchFolder folder(name);
        const ExtBSTR path(folder.Path().c_str());
        ASSERT_EQ(lister->put_Path(path.Get()), S_OK);
        EXPECT_EQ(connection->get_State(&state), S_OK);
        EXPECT_EQ(state, geoStateOpen);
        BSTR text = nullptr;
        ASSERT_EQ(connection->get_ConnectionString(&text), S_OK);
        EXPECT_EQ(ExtBSTR(text), path) << "the path of the last put_Path";
        SysFreeString(text);
    }
    // The core alone installs no recordset factory.
    IGeoRecordset* recordset = nullptr;
    const ExtBSTR query(u"SELECT * FROM ROUTE");
    EXPECT_EQ(connection->Execute(query.Get(), nullptr, 0, &recordset), E_NOTIMPL);
    EXPECT_EQ(recordset, nullptr);
    // Drops the error info of the refused Execute so that it doesn't leak into a later test on
    // this thread.
    ErrorText();
}

// A late-bound host reaches the lister's geo connection by the names GetIDsOfNames gives: each
// member answers through the connection's own method, none with "member not found"; the two
// result-limit members, which the lister lacks, are not named.
TEST_F(RouteListerTest, TheGeoConnectionsMembersAnswerLateBoundCalls) {
    // From here on the test uses only IDispatch, as a script host would, so names, argument order
    // and result types all go through Invoke.
    ComPtr<IDispatch> host;
    ASSERT_EQ(lister->QueryInterface(IID_IDispatch, host.PutVoid()), S_OK);
    // Gives DISPID_UNKNOWN for a name that can't be resolved, whatever the failure code was, so
    // callers have a single value to compare with.
    const auto id = [&](const char16_t* name) {
        DISPID found = DISPID_UNKNOWN;
        auto* text = const_cast<LPOLESTR>(name);
        return host->GetIDsOfNames(GUID_NULL, &text, 1, 0, &found) == S_OK ? found : DISPID_UNKNOWN;
    };
    const auto call = [&](const char16_t* name, WORD flags, std::vector<VARIANT> args,
                          VARIANT* result) {
        // DISPPARAMS expects the arguments last to first, so they are reversed here and callers
        // can write them in natural order. These are shallow copies: strings inside still belong
        // to the caller, who has to clear them.
        std::vector<VARIANT> reversed(args.rbegin(), args.rend());
        DISPID named = DISPID_PROPERTYPUT;
        const bool put = flags == DISPATCH_PROPERTYPUT;
        // A property put must mark the new value with the named argument DISPID_PROPERTYPUT; for
        // gets and methods both the pointer and the count of named arguments stay empty.
        DISPPARAMS params{reversed.data(), put ? &named : nullptr,
                          static_cast<UINT>(reversed.size()), put ? 1U : 0U};
        return host->Invoke(id(name), GUID_NULL, 0, flags, &params, result, nullptr, nullptr);
    };
    // The string is allocated for the caller, who frees it with VariantClear, as done for path and
    // query at the end.
    const auto text = [](const char16_t* value) {
        VARIANT v;
        VariantInit(&v);
        v.vt = VT_BSTR;
        v.bstrVal = SysAllocString(value);
        return v;
    };
    for (const char16_t* name : {u"ExceedsResultLimit", u"ResultLimit"}) {
        EXPECT_EQ(id(name), DISPID_UNKNOWN);
    }
    // Every named member is answered, if only with E_NOTIMPL.
    for (const char16_t* name :
         {u"Properties", u"ConnectionString", u"CommandTimeout", u"ConnectionTimeout", u"Version",
          u"Errors", u"DefaultDatabase", u"IsolationLevel", u"Attributes", u"CursorLocation",
          u"Mode", u"Provider", u"State"}) {
        ASSERT_NE(id(name), DISPID_UNKNOWN) << Narrow(const_cast<char16_t*>(name));
        OwnedVariant value;
        // Compares only against "member not found", because some of these members may legitimately
        // answer with a different failure.
        EXPECT_NE(call(name, DISPATCH_PROPERTYGET, {}, &value.Get()), DISP_E_MEMBERNOTFOUND)
            << Narrow(const_cast<char16_t*>(name));
    }
    for (const char16_t* name : {u"BeginTrans", u"CommitTrans", u"RollbackTrans", u"Cancel"}) {
        OwnedVariant value;
        EXPECT_NE(call(name, DISPATCH_METHOD, {}, &value.Get()), DISP_E_MEMBERNOTFOUND)
            << Narrow(const_cast<char16_t*>(name));
    }

    OwnedVariant state;
    // The state is read before Open to show that the connection starts closed; the same variant is
    // used again for the later reads.
    ASSERT_EQ(call(u"State", DISPATCH_PROPERTYGET, {}, &state.Get()), S_OK);
    EXPECT_EQ(state.Get().vt, VT_I4);
    EXPECT_EQ(state.Get().lVal, geoStateClosed);
    ScratchFolder folder("rl87-geo-late");
    VARIANT path = text(ExtBSTR(folder.Path().c_str()).Get());
    ASSERT_EQ(call(u"Open", DISPATCH_METHOD, {path}, nullptr), S_OK);
    ASSERT_EQ(call(u"State", DISPATCH_PROPERTYGET, {}, &state.Get()), S_OK);
    EXPECT_EQ(state.Get().lVal, geoStateOpen);
    OwnedVariant connectionString;
    ASSERT_EQ(call(u"ConnectionString", DISPATCH_PROPERTYGET, {}, &connectionString.Get()), S_OK);
    ASSERT_EQ(connectionString.Get().vt, VT_BSTR);
    // The path opened through Invoke comes back unchanged as the connection string.
    EXPECT_EQ(ExtBSTR(connectionString.Get().bstrVal), ExtBSTR(path.bstrVal));
    VARIANT timeout;
    VariantInit(&timeout);
    timeout.vt = VT_I4;
    timeout.lVal = 45;
    // Exercises the property-put branch of the helper: 45 goes in as the named argument and must
    // be read back as 45.
    ASSERT_EQ(call(u"CommandTimeout", DISPATCH_PROPERTYPUT, {timeout}, nullptr), S_OK);
    OwnedVariant read;
    ASSERT_EQ(call(u"CommandTimeout", DISPATCH_PROPERTYGET, {}, &read.Get()), S_OK);
    EXPECT_EQ(read.Get().lVal, 45);
    // The core alone installs no recordset factory: Execute answers as the early-bound call.
    VARIANT query = text(u"SELECT * FROM ROUTE");
    OwnedVariant recordset;
    EXPECT_EQ(call(u"Execute", DISPATCH_METHOD, {query}, &recordset.Get()), E_NOTIMPL);
    // A failing Execute leaves the result variant empty, so the host has no object to release.
    EXPECT_EQ(recordset.Get().vt, VT_EMPTY);
    ErrorText();
    ASSERT_EQ(call(u"Close", DISPATCH_METHOD, {}, nullptr), S_OK);
    ASSERT_EQ(call(u"State", DISPATCH_PROPERTYGET, {}, &state.Get()), S_OK);
    EXPECT_EQ(state.Get().lVal, geoStateClosed);
    VariantClear(&path);
    VariantClear(&query);
}

TEST_F(RouteListerTest, CalculationOfOneStationFailsWithNoStations) {
    // A single station leaves nothing to calculate between. The lister refuses with -71 on its
    // own, before it becomes busy or posts a command.
    ComPtr<IRoute> route = NewRoute(1);
    EXPECT_EQ(lister->CalcRouteSimple(route.Get()), -71);
    EXPECT_FALSE(lister->IsBusy());
    EXPECT_TRUE(router.Posts().empty());
}

TEST_F(RouteListerTest, FailuresOfTheCallsReadWithTheListersPrefix) {
    // What a host reads in the error info of a refused call: the prefix, the place, the
    // message and the code.
    ComPtr<IRoute> first = NewRoute();
    ComPtr<IRoute> second = NewRoute();
    ComPtr<IRoute> single = NewRoute(1);
    // Creating the routes may have left error info on the thread; the exact comparisons below need
    // a clean start.
    fixtures::TakeThreadError();
    // -71 has no message of its own, so the text falls back to "Unknown error" and the number in
    // brackets is what tells the cause.
    EXPECT_EQ(lister->CalcRouteSimple(single.Get()), -71);
    EXPECT_EQ(fixtures::TakeThreadError().description,
              u"ROUTELISTER.CalcRouteIntern: Unknown error (HRESULT: -71)");
    // The place is made of two steps joined by a slash, which tells that the failure came up while
    // the route was being prepared.
    EXPECT_EQ(lister->CalcNextAltRoute(first.Get(), FALSE), -2004);
    EXPECT_EQ(fixtures::TakeThreadError().description,
              u"ROUTELISTER.CalcNextAltRoute/PrepareForRouting: Unknown error (HRESULT: -2004)");
    ASSERT_EQ(lister->CalcRouteSimple(first.Get()), S_OK);
    // The same place as for the single station, but the code -2001 does have a message, so the
    // fallback text is not used.
    EXPECT_EQ(lister->CalcRouteSimple(second.Get()), -2001);
    EXPECT_EQ(fixtures::TakeThreadError().description,
              u"ROUTELISTER.CalcRouteIntern: RouteLister is busy! (HRESULT: -2001)");
    // Calls that take no route are refused as well, under their own name.
    EXPECT_EQ(lister->CalcTimeFactor(1, 2), -2001);
    EXPECT_EQ(fixtures::TakeThreadError().description,
              u"ROUTELISTER.CalcTimeFactor: RouteLister is busy! (HRESULT: -2001)");
}

TEST_F(RouteListerTest, RefusedCalculationsReportForTheRouteListerInterface) {
    // The error info of these calls names IRouteLister, the identifier a host can ask
    // ISupportErrorInfo about.
    ComPtr<IRoute> first = NewRoute();
    ComPtr<IRoute> second = NewRoute();
    ASSERT_EQ(lister->CalcRouteSimple(first.Get()), S_OK);
    fixtures::TakeThreadError();
    INT distance = 0;
    INT duration = 0;
    BSTR text = nullptr;
    // The synchronous call is refused at once instead of waiting for the first calculation, which
    // in this test would not finish because RunAll isn't called.
    EXPECT_EQ(lister->CalcRouteExtendedSync(second.Get(), FALSE, &distance, &duration, &text),
              -2001);
    fixtures::ThreadError error = fixtures::TakeThreadError();
    EXPECT_EQ(error.description,
              u"ROUTELISTER.CalcRouteIntern: RouteLister is busy! (HRESULT: -2001)");
    EXPECT_EQ(error.iid, IID_IRouteLister);
    // The lister is still busy, yet the answer is E_INVALIDARG and not -2001: the arguments are
    // looked at before the busy state. The -1 in the last place is what is refused; 0 is accepted
    // elsewhere.
    EXPECT_EQ(lister->CalcIsochrons(second.Get(), POINT{1, 2}, 1, 2, nullptr, -1), E_INVALIDARG);
    error = fixtures::TakeThreadError();
    EXPECT_NE(error.description.find(u"CalcIsochrons"), std::u16string::npos);
    EXPECT_EQ(error.iid, IID_IRouteLister);
}

TEST_F(RouteListerTest, NextAlternativeAfterNewStationsNeedsANewCalculation) {
    ComPtr<IRoute> route = NewRoute();
    // A next alternative builds on an earlier calculation, and this route has none. The code is
    // -2004 and the lister stays idle.
    EXPECT_EQ(lister->CalcNextAltRoute(route.Get(), FALSE), -2004);
    EXPECT_NE(ErrorText().find("CalcNextAltRoute/PrepareForRouting"), std::string::npos);
    EXPECT_FALSE(lister->IsBusy());
    // The full calculation on the same route is accepted straight afterwards, so the refusal left
    // nothing behind.
    EXPECT_EQ(lister->CalcRouteExtended(route.Get(), FALSE), S_OK);
    EXPECT_EQ(LastPost().kind, "Extended");
}

TEST_F(RouteListerTest, CheckConnectionPassesThePointWithTheStandardLink) {
    ComPtr<IRoute> route = NewRoute();
    // The caller gives no link type; the lister adds the standard one, as the posted command
    // shows. The coordinates keep their sign.
    ASSERT_EQ(lister->CheckConnection(route.Get(), 999, 1234, -5678, 3), S_OK);
    const Posted p = LastPost();
    EXPECT_EQ(p.kind, "CheckConnection");
    EXPECT_EQ(p.x, 1234);
    EXPECT_EQ(p.y, -5678);
    EXPECT_EQ(p.direction, 3);
    EXPECT_EQ(p.linkType, kLinkTypeStandard);
    // The check does not make the route current: the route can be changed meanwhile.
    Variant list;
    StationList(list.v, 3);
    EXPECT_EQ(lister->put_RouteStations(route.Get(), list.v), S_OK);
}

TEST_F(RouteListerTest, IsochronesWithoutBordersSetEmptyLimits) {
    ComPtr<IRoute> route = NewRoute();
    // No borders: a null pointer together with the count 0 is accepted.
    ASSERT_EQ(lister->CalcIsochrons(route.Get(), POINT{10, 20}, 1, 2, nullptr, 0), S_OK);
    EXPECT_EQ(LastPost().kind, "Isochrones");
    ComPtr<IIsochroneOptions> options;
    ASSERT_EQ(route->QueryInterface(IID_IIsochroneOptions, options.PutVoid()), S_OK);
    Variant limits;
    ASSERT_EQ(options->get_Limits(&limits.v), S_OK);
    // The limits must be an array even without borders, not an empty variant, so that readers can
    // ask for its bounds.
    ASSERT_TRUE(limits.v.vt & VT_ARRAY);
    LONG upper = 0;
    SafeArrayGetUBound(limits.v.parray, 1, &upper);
    // With the lower bound at 0, an empty array has the upper bound -1.
    EXPECT_EQ(upper, -1);
    LONG x = 0;
    options->get_CenterX(&x);
    // The centre point reaches the route's isochrone options even though no limits were given.
    EXPECT_EQ(x, 10);
}

TEST_F(RouteListerTest, DestroyOfOneAlternativeIsNotOffered) {
    fixtures::TakeThreadError(); // what an earlier test's failure left on the thread
    // FALSE asks for one alternative only. That is refused before the route is looked at, which
    // the null pointer shows, and without error info.
    EXPECT_EQ(lister->DestroyRoute(nullptr, FALSE, 0), E_NOTIMPL);
    EXPECT_FALSE(fixtures::TakeThreadError().present);
    ComPtr<IRoute> route = NewRoute();
    // With TRUE the whole route goes, and the lister's list is empty again.
    EXPECT_EQ(lister->DestroyRoute(route.Get(), TRUE, 0), S_OK);
    EXPECT_EQ(lister->RouteCount(), 0u);
}

TEST_F(RouteListerTest, CancelBeforeAnyCalculationIsSeenByTheNextRouteListStep) {
    ComPtr<IRoute> route = NewRoute();
    // With nothing to cancel the answer is S_FALSE, but the cancel request is still remembered.
    EXPECT_EQ(lister->CancelRouteCalculation(route.Get()), S_FALSE);
    EXPECT_TRUE(lister->CancelRequested());
    Variant list;
    // GetRoute has to build the route list, and the recording steps note whether a cancel was
    // requested at that moment. GetRoute does not clear the request before the step runs.
    EXPECT_EQ(lister->GetRoute(route.Get(), 0, 1, VARIANT_FALSE, &list.v), S_OK);
    ASSERT_EQ(steps->cancelSeen.size(), 1u);
    EXPECT_TRUE(steps->cancelSeen[0]);
}

TEST_F(RouteListerTest, ListedValuesInSecondsAndYards) {
    ComPtr<IRoute> route = NewRoute();
    {
        rtg::CRoute& r = RouteObject(route.Get());
        CSyncLock lock(r.m_Lock);
        lock.Lock();
        // Set before the calculation, because the conversion takes place when the results are
        // listed.
        r.m_General.UseMetricSystem = false;
    }
    ASSERT_EQ(lister->CalcRouteSimple(route.Get()), S_OK);
    // The totals are written by the answer itself, that is when RunAll plays it, as the engine
    // would do while it calculates.
    router.Answer(ListedAfter([&] { SetTotals(route.Get(), 0, 1000, 12345); }, 0, 0));
    router.RunAll();
    // 1000 metres are 1093.6 yards and arrive as 1093; the duration 12345 arrives as a tenth,
    // 1234. Both are cut off, not rounded, as rounding the distance would give 1094.
    EXPECT_EQ(sink->record.Lines(),
              (std::vector<std::string>{"OnCalculated(route,0,1093,1234)", "OnListed(route,)"}));
}

// What the engine listed into the route's result block becomes the route's own results:
// its entries, polyline size and box, totals and legs, and a recalculation replaces them.
TEST_F(RouteListerTest, ListedEngineResultsBecomeTheRoutesEntries) {
    // Builds a route-list entry whose position is the first point of its polygon, or 7, 9 without
    // one. The position must be read before the polygon is moved into the entry on the line after.
    const auto entry = [](const char16_t* street, std::vector<POINT> polygon) {
        rtg::RouteListEntry e;
        e.m_StreetName = ExtBSTR(street);
        e.m_X = polygon.empty() ? 7 : polygon.front().x;
        e.m_Y = polygon.empty() ? 9 : polygon.front().y;
        e.m_Polygon = std::move(polygon);
        return e;
    };
    ComPtr<IRoute> route = NewRoute();
    ASSERT_EQ(lister->CalcRouteSimple(route.Get()), S_OK);
    // A copy, because the lambda below fills the result block of this very command and runs later,
    // inside RunAll.
    const Posted first = LastPost();
    router.Answer(ListedAfter(
        [&] {
            // Four entries: a start and a destination without polygon, and two streets sharing the
            // point 100, 50. The total 2500.4 has a fraction so that the conversion to a whole
            // number, 2500, is covered too.
            FillListedBlock(first.route, 0,
                            {entry(u"", {}), entry(u"Lindenweg", {{0, 0}, {100, 0}, {100, 50}}),
                             entry(u"Friedrichstra\u00dfe", {{100, 50}, {300, 50}}),
                             entry(u"", {})},
                            2500.4, 1800.0, {{1, 180, 2500}});
        },
        0, 0));
    router.RunAll();
    // The event carries 180 for a duration of 1800, while the route keeps 1800 as its total.
    EXPECT_EQ(sink->record.Lines(),
              (std::vector<std::string>{"OnCalculated(route,0,2500,180)", "OnListed(route,)"}));
    {
        rtg::CRoute& r = RouteObject(route.Get());
        CSyncLock lock(r.DataLock());
        lock.Lock();
        const rtg::AlternativeRouteData& data = r.Alternative(0);
        ASSERT_EQ(data.Entries.size(), 4u);
        EXPECT_EQ(data.Entries[2].m_StreetName, ExtBSTR(u"Friedrichstra\u00dfe"));
        // Start, two polygon points, one, destination.
        EXPECT_EQ(data.PointCount, 5);
        // The box spans the street polygons: x from 0 to 300 and y from 0 to 50. Its top is the
        // larger y, so heights grow upwards, unlike in a screen rectangle.
        EXPECT_EQ(data.RouteRect.left, 0);
        EXPECT_EQ(data.RouteRect.right, 300);
        EXPECT_EQ(data.RouteRect.bottom, 0);
        EXPECT_EQ(data.RouteRect.top, 50);
        EXPECT_EQ(data.TotalDistance, 2500);
        EXPECT_EQ(data.TotalDuration, 1800);
        ASSERT_EQ(data.Legs.size(), 1u);
        // The three numbers given for the leg, 1, 180 and 2500, arrive as EndStation, Value1 and
        // Value2 in that order.
        EXPECT_EQ(data.Legs[0].EndStation, 1);
        EXPECT_EQ(data.Legs[0].Value1, 180);
        EXPECT_EQ(data.Legs[0].Value2, 2500);
    }
    ASSERT_EQ(lister->CalcRouteSimple(route.Get()), S_OK);
    const Posted second = LastPost();
    router.Answer(ListedAfter(
        [&] {
            // Fewer entries and no legs this time. Results that were added to the old ones, or a
            // leg list that was not emptied, would show in the checks below.
            FillListedBlock(second.route, 0, {entry(u"", {}), entry(u"", {})}, 10.0, 20.0, {});
        },
        0, 0));
    router.RunAll();
    rtg::CRoute& r = RouteObject(route.Get());
    // The lock is taken only after RunAll has finished, and is held to the end of the test while
    // the results are read.
    CSyncLock lock(r.DataLock());
    lock.Lock();
    EXPECT_EQ(r.Alternative(0).Entries.size(), 2u);
    EXPECT_EQ(r.Alternative(0).TotalDistance, 10);
    EXPECT_TRUE(r.Alternative(0).Legs.empty());
}

TEST_F(RouteListerTest, CancelledCalculationReportsOnErrorWithoutListingOrRefresh) {
    ComPtr<IRoute> route = NewRoute();
    auto view = MakeComObject<testing_fakes::FakeMapView>();
    // The view is registered before the calculation starts, so that only the cancel can be the
    // reason for a missing refresh.
    ASSERT_EQ(lister->RegisterForRefresh(static_cast<IMapView*>(view.Get())), S_OK);
    ASSERT_EQ(lister->CalcRouteSimple(route.Get()), S_OK);
    const Posted p = LastPost();
    ASSERT_EQ(lister->CancelRouteCalculation(route.Get()), S_OK);
    // The listing the engine had finished arrives after the cancel.
    Client().OnListed(p.id, p.route, 1, 2, false, nullptr);
    // The 1 is the first alternative named in the late listing. The host gets this single error
    // and no listing events.
    EXPECT_EQ(sink->record.Lines(),
              std::vector<std::string>{"OnError(route,-777,1,Canceled by User)"});
    EXPECT_EQ(view->refreshes, 0);
    // The registration is not used up by a cancelled calculation and stays there for the next one
    // that succeeds.
    EXPECT_EQ(lister->RefreshRegistrations(), 1u);
}

TEST_F(RouteListerTest, TwoListedAlternativesThenOneRefreshPerView) {
    ComPtr<IRoute> route = NewRoute();
    auto first = MakeComObject<testing_fakes::FakeMapView>();
    auto second = MakeComObject<testing_fakes::FakeMapView>();
    ASSERT_EQ(lister->RegisterForRefresh(static_cast<IMapView*>(first.Get())), S_OK);
    ASSERT_EQ(lister->RegisterForRefresh(static_cast<IMapView*>(second.Get())), S_OK);
    ASSERT_EQ(lister->CalcRouteExtended(route.Get(), FALSE), S_OK);
    // Both alternatives are filled in one answer and listed together as the range 0 to 1, so there
    // is one notification for two results.
    router.Answer(ListedAfter(
        [&] {
            SetTotals(route.Get(), 0, 5000, 3000);
            SetTotals(route.Get(), 1, 6000, 4000);
        },
        0, 1, true));
    router.RunAll();
    // One OnCalculated per alternative in rising order, with durations 3000 and 4000 reported as
    // 300 and 400, then a single OnListed that closes the calculation.
    EXPECT_EQ(sink->record.Lines(),
              (std::vector<std::string>{"OnCalculated(route,0,5000,300)",
                                        "OnCalculated(route,1,6000,400)", "OnListed(route,)"}));
    // One refresh per view, not one per alternative.
    EXPECT_EQ(first->refreshes, 1);
    EXPECT_EQ(second->refreshes, 1);
    // The refresh uses up the registrations; a view that wants the next result has to register
    // again.
    EXPECT_EQ(lister->RefreshRegistrations(), 0u);
    // Bits 0 and 1 are set, 1 + 2 = 3: listing is what marks the alternatives as calculated.
    EXPECT_EQ(RouteObject(route.Get()).CalculatedMask(), 3);
    EXPECT_FALSE(lister->IsBusy());
}

TEST_F(RouteListerTest, ReceiverCalculationReachesOnlyTheReceiver) {
    ComPtr<IRoute> route = NewRoute();
    auto receiver = MakeComObject<Receiver>();
    // The receiver given here replaces the event sinks for this one calculation.
    ASSERT_EQ(lister->CalcRouteExtendedAsync(route.Get(), FALSE, receiver.Get()), S_OK);
    router.Answer(ListedAfter([&] { SetTotals(route.Get(), 0, 100, 20); }, 0, 0));
    router.RunAll();
    // The receiver's events carry no route. The duration is scaled as for the sinks: 20 becomes 2.
    EXPECT_EQ(receiver->record.Lines(),
              (std::vector<std::string>{"OnCalculated(0,100,2)", "OnListed"}));
    EXPECT_TRUE(sink->record.Lines().empty());
}

TEST_F(RouteListerTest, EventsReachTheSinksOfTheDeclaringPointAndLater) {
    auto early = MakeComObject<EventSink>();
    // Connected to the first event interface, whereas the fixture's sink listens on a later one
    // that also knows the matrix event.
    Connect(*lister, IID_IRouteListerEvents, static_cast<IRouteListerEvents*>(early.Get()));
    ComPtr<IRoute> route = NewRoute();
    ASSERT_EQ(lister->CalcDistanceMatrix(route.Get(), Variant().v, Variant().v), S_OK);
    const Posted p = LastPost();
    Client().OnMatrixCalculated(p.id, p.route, Variant().v, Variant().v, nullptr);
    // An error with ID 0 and no route belongs to no command and is passed on with a null route.
    Client().OnError(0, nullptr, -5, 2, u"text", nullptr);
    // The early sink gets the error, which its interface has, but not the matrix result, which
    // came with a later interface. A sink on the later point gets both.
    EXPECT_EQ(early->record.Lines(), std::vector<std::string>{"OnError(null,-5,2,text)"});
    EXPECT_EQ(sink->record.Lines(),
              (std::vector<std::string>{"OnMatrixCalculated(route,)", "OnError(null,-5,2,text)"}));
}

TEST_F(RouteListerTest, ProgressVetoStopsAndLaterSinksSeeIt) {
    // The argument true makes this sink veto the progress. It is connected first so that the sink
    // after it can see the effect.
    auto stopping = MakeComObject<ProgressSink>(true);
    auto later = MakeComObject<ProgressSink>();
    Connect(*lister, IID_IProgressCtrl, static_cast<IProgressCtrl*>(stopping.Get()));
    Connect(*lister, IID_IProgressCtrl, static_cast<IProgressCtrl*>(later.Get()));
    bool proceed = true;
    Client().OnNotifyProgress(u"task", 40, proceed, nullptr);
    EXPECT_FALSE(proceed);
    // The veto does not end the round. Both sinks are called in the order of connection and share
    // one flag: the first finds TRUE and clears it, the second already finds FALSE.
    EXPECT_EQ(stopping->seen, std::vector<VARIANT_BOOL>{VARIANT_TRUE});
    EXPECT_EQ(later->seen, std::vector<VARIANT_BOOL>{VARIANT_FALSE});
    VARIANT_BOOL flag = VARIANT_TRUE;
    // The lister is a progress receiver itself and relays to the same sinks, so the veto comes
    // back through the caller's flag too.
    EXPECT_EQ(lister->OnNotifyProgress(nullptr, 1, &flag), S_OK);
    EXPECT_EQ(flag, VARIANT_FALSE);
}

// Host sinks of the first event point and of the progress that throw, fail or let go.
class UnrulyEventSink final : public ComObject<UnrulyEventSink, IRouteListerEvents> {
public:
    // All the event methods below go through the one behaviour object, so its call count covers
    // them together, whichever event arrives.
    explicit UnrulyEventSink(fixtures::UnrulyKind kind) : behaviour(kind) {}
    HRESULT OnCalculated(IRoute*, LONG, LONG, LONG) override { return behaviour.Act(); }
    HRESULT OnError(IRoute*, LONG, LONG, BSTR) override { return behaviour.Act(); }
    HRESULT OnListed(IRoute*) override { return behaviour.Act(); }
    HRESULT OnNextRoute() override { return behaviour.Act(); }
    HRESULT OnStationsOptimized(IRoute*, VARIANT) override { return behaviour.Act(); }
    HRESULT OnTimeFactorCalculated(DOUBLE) override { return behaviour.Act(); }
    HRESULT OnConnectionChecked(LONG, LONG, LONG, LONG) override { return behaviour.Act(); }
    fixtures::Misbehaviour behaviour;
};

// The progress counterpart. The release function is what the sink runs in the Releases case; here
// the test uses it to drop the lister in the middle of the call.
class UnrulyProgressSink final : public ComObject<UnrulyProgressSink, IProgressCtrl> {
public:
    UnrulyProgressSink(fixtures::UnrulyKind kind, std::function<void()> release)
        : behaviour(kind, std::move(release)) {}
    // Leaves the caller's flag alone, so a FALSE seen later would have to come from the lister's
    // handling of the failure.
    HRESULT OnNotifyProgress(BSTR, LONG, VARIANT_BOOL*) override { return behaviour.Act(); }
    fixtures::Misbehaviour behaviour;
};

// A sink of the events or of the progress that throws or fails leaves the sinks after it their
// event and the calculation its course; one that lets go of the lister inside the progress the
// host asked the lister to relay leaves the lister to the end of that call.
TEST_F(RouteListerTest, ASinkThatThrowsFailsOrLetsGoLeavesTheOthersTheirEvent) {
    for (const auto& c : fixtures::kUnrulyCases) {
        SCOPED_TRACE(c.name);
        // The event sink is made without a release function, so the Releases case is left to the
        // progress sink.
        if (c.kind != fixtures::UnrulyKind::Releases) {
            auto events = MakeComObject<UnrulyEventSink>(c.kind);
            Connect(*lister, IID_IRouteListerEvents,
                    static_cast<IRouteListerEvents*>(events.Get()));
            Client().OnError(0, nullptr, -5, 2, u"text", nullptr);
            EXPECT_EQ(events->behaviour.Calls(), 1u);
            // The fixture's sink must still get its event when the other one throws or fails, and
            // exactly once.
            EXPECT_EQ(sink->record.Lines(), std::vector<std::string>{"OnError(null,-5,2,text)"});
        }
        // Clears the fixture's member and with it the host's last reference, while the lister is
        // still walking its progress sinks.
        auto unruly = MakeComObject<UnrulyProgressSink>(c.kind, [this] { lister = nullptr; });
        auto later = MakeComObject<ProgressSink>();
        Connect(*lister, IID_IProgressCtrl, static_cast<IProgressCtrl*>(unruly.Get()));
        Connect(*lister, IID_IProgressCtrl, static_cast<IProgressCtrl*>(later.Get()));
        // Left out for Releases: this notification would already free the lister, and there would
        // be none left for the relay below.
        if (c.kind != fixtures::UnrulyKind::Releases) {
            bool proceed = true;
            Client().OnNotifyProgress(u"task", 40, proceed, nullptr);
            // A sink that throws or fails is not taken for a veto; the calculation goes on.
            EXPECT_TRUE(proceed);
            EXPECT_EQ(later->seen, std::vector<VARIANT_BOOL>{VARIANT_TRUE});
        }
        // A raw pointer on purpose of the case: it adds no reference, so in the Releases case the
        // lister itself has to stay alive until OnNotifyProgress returns.
        IProgressCtrl* relay = lister.Get();
        VARIANT_BOOL flag = VARIANT_FALSE;
        EXPECT_EQ(relay->OnNotifyProgress(nullptr, 1, &flag), S_OK);
        // The flag went in as FALSE and comes out as TRUE: the relay starts from TRUE on its own,
        // and only a sink can turn it to FALSE.
        EXPECT_EQ(flag, VARIANT_TRUE);
        EXPECT_EQ(later->seen.back(), VARIANT_TRUE);
        // Each round reached both sinks: two rounds for the kinds that throw or fail, one for
        // Releases.
        EXPECT_EQ(unruly->behaviour.Calls(), later->seen.size());
        if (c.kind == fixtures::UnrulyKind::Releases) {
            EXPECT_FALSE(lister);
        } else {
            // A new lister for the next case.
            router.Drain();
            lister = nullptr;
        }
        // Each case starts with a new lister, because the unruly sinks are still connected to the
        // old one.
        lister = ComPtr<rtg::CRouteLister>(new rtg::CRouteLister());
        ASSERT_EQ(lister->FinalConstruct(), S_OK);
        // The fixture's sink has to be made and connected again: its connection ended with the old
        // lister, and a new record starts empty.
        sink = MakeComObject<EventSink>();
        Connect(*lister, IID_IRouteListerEvents11, static_cast<IRouteListerEvents11*>(sink.Get()));
    }
}

TEST_F(RouteListerTest, FailingExternalReceiverStopsBeforeTheProgressSinks) {
    auto plain = MakeComObject<ProgressSink>();
    Connect(*lister, IID_IProgressCtrl, static_cast<IProgressCtrl*>(plain.Get()));
    // The external receiver is asked ahead of the progress sinks and returns a failure here.
    auto external = MakeComObject<ExternalReceiver>(E_FAIL);
    ASSERT_EQ(lister->put_ExternalNotificationReceiver(external.Get()), S_OK);
    bool proceed = true;
    Client().OnNotifyProgress(u"task", 40, proceed, nullptr);
    // A failure of the external receiver counts as a stop and ends the round, so the plain sink
    // isn't called. A failing progress sink, by contrast, is passed over.
    EXPECT_FALSE(proceed);
    EXPECT_EQ(external->calls, 1);
    EXPECT_TRUE(plain->seen.empty());
}

TEST_F(RouteListerTest, TimeFactorIsReportedEvenWhenCancelled) {
    ASSERT_EQ(lister->CalcTimeFactor(10, 20), S_OK);
    const Posted p = LastPost();
    ComPtr<IRoute> route = NewRoute();
    // The time factor belongs to no route, yet cancelling with some route of the lister ends the
    // pending command: the answer is S_OK, not the S_FALSE of an idle lister.
    ASSERT_EQ(lister->CancelRouteCalculation(route.Get()), S_OK);
    // The result of the cancelled command is reported as usual. This event has no field for a
    // code, so the cancel does not show in it, and no OnError is sent.
    Client().OnTimeFactorCalculated(p.id, 1.5);
    EXPECT_EQ(sink->record.Lines(), std::vector<std::string>{"OnTimeFactorCalculated(1.500000)"});
}

TEST_F(RouteListerTest, FailureInsideOnListedReachesTheHostAsOnError) {
    ComPtr<IRoute> route = NewRoute();
    ASSERT_EQ(lister->CalcRouteExtended(route.Get(), FALSE), S_OK);
    // Alternative 5 does not exist: marking it calculated fails.
    router.Answer(Listed(0, 5, true));
    router.RunAll();
    // -2147467259 is E_FAIL, 0x80004005, as a signed number. The error is the only event: no
    // OnCalculated for the existing alternatives goes out before it.
    EXPECT_EQ(sink->record.Lines(),
              std::vector<std::string>{
                  "OnError(route,-2147467259,0,IRouteLister.: Unknown error in OnListed.)"});
    // The command is over although its handling failed; a lister left busy would refuse each
    // further request.
    EXPECT_FALSE(lister->IsBusy());
}

TEST_F(RouteListerTest, InvalidAlternativesBuildNothing) {
    ComPtr<IRoute> route = NewRoute();
    Variant list;
    // One value below and, in the drawing call further down, one above the range 0 to 4. Both are
    // refused with the same text before a route-list step runs.
    EXPECT_EQ(lister->GetRoute(route.Get(), -1, 1, VARIANT_FALSE, &list.v), E_INVALIDARG);
    EXPECT_NE(ErrorText().find("CROUTELISTER: Value of alternative is invalid."),
              std::string::npos);
    EXPECT_EQ(lister->EvluateRouteForDrawing(route.Get(), VARIANT_FALSE, 5), E_INVALIDARG);
    EXPECT_NE(ErrorText().find("CROUTELISTER: Value of alternative is invalid."),
              std::string::npos);
    EXPECT_TRUE(steps->record.Lines().empty());
    // Alternative 2 has not been calculated but lies in the range, which is enough for this check.
    EXPECT_EQ(lister->EvluateRouteForDrawing(route.Get(), VARIANT_FALSE, 2), S_OK);
    EXPECT_EQ(steps->record.Lines(), std::vector<std::string>{"GetSegments 2"});
}

TEST_F(RouteListerTest, MatrixSettings) {
    LONG limit = 0;
    // A limit has to be positive, or -1 for none. Zero and the other negative numbers are refused
    // and leave the old limit in place, as the read below shows.
    for (LONG refused : {0L, -2L, -100L}) {
        EXPECT_EQ(lister->put_SearchLimitByDistance(refused), E_INVALIDARG) << refused;
        EXPECT_EQ(lister->put_SearchLimitByTravelTime(refused), E_INVALIDARG) << refused;
    }
    EXPECT_EQ(lister->get_SearchLimitByDistance(&limit), S_OK);
    EXPECT_EQ(limit, -1);
    EXPECT_EQ(lister->put_SearchLimitByDistance(500), S_OK);
    // Setting -1 takes away the 500 set just before; the posted command must carry -1.
    EXPECT_EQ(lister->put_SearchLimitByDistance(-1), S_OK);
    EXPECT_EQ(lister->put_SearchLimitByTravelTime(60), S_OK);
    // Only TRUE is accepted with S_OK. FALSE and 5 get S_FALSE, a success code, and the setting
    // stays on.
    EXPECT_EQ(lister->put_AllowPartialResults(FALSE), S_FALSE);
    EXPECT_EQ(lister->put_AllowPartialResults(TRUE), S_OK);
    EXPECT_EQ(lister->put_AllowPartialResults(5), S_FALSE);
    BOOL flag = 0;
    EXPECT_EQ(lister->get_AllowPartialResults(&flag), S_OK);
    // The value read is VARIANT_TRUE, that is -1, although the type is BOOL; comparing it with
    // TRUE, which is 1, would fail.
    EXPECT_EQ(flag, VARIANT_TRUE);
    EXPECT_EQ(lister->put_Allow1To1CalculationOnError(FALSE), S_FALSE);
    ComPtr<IRoute> route = NewRoute();
    ASSERT_EQ(lister->CalcDistanceMatrix(route.Get(), Variant().v, Variant().v), S_OK);
    // The settings go out with the matrix command itself, so the values in force when it is posted
    // are the ones that count.
    const Posted p = LastPost();
    EXPECT_TRUE(p.allowPartial);
    EXPECT_EQ(p.distanceLimit, -1);
    EXPECT_EQ(p.travelTimeLimit, 60);
}

TEST_F(RouteListerTest, MatrixStationListsAreChecked) {
    ComPtr<IRoute> route = NewRoute();
    Variant wrong;
    // Two dimensions of two elements each: the element type is right and only the shape is wrong.
    SAFEARRAYBOUND bounds[2] = {{2, 0}, {2, 0}};
    wrong.v.vt = VT_ARRAY | VT_VARIANT;
    wrong.v.parray = SafeArrayCreate(VT_VARIANT, 2, bounds);
    EXPECT_EQ(lister->CalcDistanceMatrix(route.Get(), wrong.v, Variant().v), E_INVALIDARG);
    EXPECT_NE(ErrorText().find("Wrong variant layout"), std::string::npos);
    Variant port;
    // A well-formed list this time, so the refusal comes from the check of the stations and not of
    // the layout. It is passed as the second list, the destinations.
    StationList(port.v, 2, 0x8000000000000077ULL);
    EXPECT_EQ(lister->CalcDistanceMatrix(route.Get(), Variant().v, port.v), E_INVALIDARG);
    EXPECT_NE(ErrorText().find("First station can not be a destination port"), std::string::npos);
    // Both lists are checked before the lister turns busy, so a refused matrix leaves it ready for
    // the next request.
    EXPECT_FALSE(lister->IsBusy());
    EXPECT_TRUE(router.Posts().empty());
}

TEST_F(RouteListerTest, NetStatesAndNodeWalkAreNotOffered) {
    EXPECT_EQ(lister->SetNetStates(nullptr), E_NOTIMPL);
    // Taking the error here clears it, so the next check can only see what NextNode sets.
    EXPECT_TRUE(fixtures::TakeThreadError().present);
    EXPECT_EQ(lister->NextNode(1, 2), E_NOTIMPL);
    EXPECT_TRUE(fixtures::TakeThreadError().present);
    EXPECT_FALSE(lister->IsBusy());
}

TEST_F(RouteListerTest, RoadEditorNetState) {
    auto model = MakeComObject<StreetModel>();
    model->state = MakeComObject<NetState>();
    // With 0 as the second argument the lister reads the model's net state and keeps it.
    ASSERT_EQ(lister->put_RoadEditorInterface(static_cast<IStreetModel*>(model.Get()), 0), S_OK);
    EXPECT_EQ(lister->RoadEditorNetState().Get(), model->state.Get());
    auto other = MakeComObject<StreetModel>();
    // With 1 the call succeeds but changes nothing: the net state of the first model stays in use.
    EXPECT_EQ(lister->put_RoadEditorInterface(static_cast<IStreetModel*>(other.Get()), 1), S_OK);
    EXPECT_EQ(lister->RoadEditorNetState().Get(), model->state.Get());
    ASSERT_EQ(lister->ReadSegment(1, 2, VARIANT_TRUE), S_OK);
    // A segment read is posted with the road editor's net state, so it works on the edited net.
    EXPECT_EQ(LastPost().netState, model->state.Get());
    EXPECT_EQ(LastPost().language, u"ENG");
    // This model has no net state. The call fails and also drops the state kept so far, so a
    // failure leaves the lister detached and not on the old model.
    EXPECT_EQ(lister->put_RoadEditorInterface(static_cast<IStreetModel*>(other.Get()), 0), E_FAIL);
    EXPECT_FALSE(lister->RoadEditorNetState());
    ASSERT_EQ(lister->put_RoadEditorInterface(static_cast<IStreetModel*>(model.Get()), 0), S_OK);
    // A null model is the regular way to detach and answers S_OK, in contrast to a model without a
    // state.
    EXPECT_EQ(lister->put_RoadEditorInterface(nullptr, 0), S_OK);
    EXPECT_FALSE(lister->RoadEditorNetState());
}

// A street model whose net state cannot be read.
class BrokenStreetModel final : public ComObject<BrokenStreetModel, IStreetModel> {
public:
    // Throws instead of returning a code, so the lister has to turn the exception into a failure
    // before it reaches the host.
    HRESULT get_NetState(INetState**) override { throw std::runtime_error("net state lost"); }
    HRESULT put_NetState(IUnknown*) override { return E_NOTIMPL; }
    HRESULT get_RoadEditorEnabled(BOOL*) override { return E_NOTIMPL; }
    HRESULT put_RoadEditorEnabled(BOOL) override { return E_NOTIMPL; }
    HRESULT GetRelativePoint(LONG, LONG, LONG, LONG, POINT*) override { return E_NOTIMPL; }
};

TEST_F(RouteListerTest, FailuresOfFixedTextMembersAnswerTheirCodeAndText) {
    auto broken = MakeComObject<BrokenStreetModel>();
    const HRESULT attached =
        lister->put_RoadEditorInterface(static_cast<IStreetModel*>(broken.Get()), 0);
    // Each error is taken right after its call, since both calls write to the same place on the
    // thread and the second would replace the first.
    const fixtures::ThreadError attachError = fixtures::TakeThreadError();

    // The provider throws, unlike the empty provider elsewhere in this suite: FinalConstruct has
    // to catch the exception and answer E_FAIL.
    rtg::SetRouterPortProvider([]() -> rtg::RouterPort* { throw std::runtime_error("no port"); });
    ComPtr<CRouteLister> unborn(new CRouteLister());
    const HRESULT constructed = unborn->FinalConstruct();
    const fixtures::ThreadError constructError = fixtures::TakeThreadError();

    const struct {
        const char* member;
        HRESULT got;
        // A reference to the errors taken above, which live to the end of the test.
        const fixtures::ThreadError& error;
        std::u16string text;
    } cases[] = {
        {"put_RoadEditorInterface", attached, attachError,
         u"IRouteLister.PutRoadEditorInterface: Unknown error"},
        {"FinalConstruct", constructed, constructError,
         u"CRouteLister.FinalConstruct: Unknown error"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.got, E_FAIL) << c.member;
        EXPECT_EQ(c.error.iid, IID_IRouteLister) << c.member;
        EXPECT_EQ(c.error.description, c.text) << c.member;
    }
    EXPECT_FALSE(lister->RoadEditorNetState());
    // A failed construction leaves no half state: no router and no client ID. The one client
    // counted is the fixture's lister.
    EXPECT_EQ(unborn->Router(), nullptr);
    EXPECT_EQ(unborn->ClientId(), 0);
    EXPECT_EQ(router.ClientCount(), 1u);
}

TEST_F(RouteListerTest, HeightDataPathMustBeAnExistingFolder) {
    ScratchFolder folder("rl87-heights");
    const std::u16string path(folder.Path().begin(), folder.Path().end());
    EXPECT_EQ(lister->put_HeightDataPath(const_cast<BSTR>(path.c_str())), S_OK);
    const std::u16string missing = path + u"/missing";
    // The folder is looked up when the path is set. A refused path leaves the earlier one in
    // place, as the getter shows.
    EXPECT_EQ(lister->put_HeightDataPath(const_cast<BSTR>(missing.c_str())), E_INVALIDARG);
    BSTR got = nullptr;
    EXPECT_EQ(lister->get_HeightDataPath(&got), S_OK);
    EXPECT_EQ(std::u16string(got), path);
    SysFreeString(got);
    // The empty text is exempt from the folder check and clears the setting; the getter then gives
    // S_OK with a null string.
    EXPECT_EQ(lister->put_HeightDataPath(const_cast<BSTR>(u"")), S_OK);
    EXPECT_EQ(lister->get_HeightDataPath(&got), S_OK);
    EXPECT_EQ(got, nullptr);
}

TEST_F(RouteListerTest, SmallMembersAnswerAsTheyShould) {
    // The missing result pointer is reported as an error and not written through.
    EXPECT_EQ(lister->CheckIfNetIsWritable(nullptr), E_POINTER);
    BOOL writable = 0;
    EXPECT_EQ(lister->CheckIfNetIsWritable(&writable), S_OK);
    EXPECT_EQ(writable, VARIANT_TRUE);
    BSTR version = nullptr;
    EXPECT_EQ(lister->GetDistLibVersion(&version), S_OK);
    EXPECT_EQ(std::u16string(version), u"5.0.85.4");
    SysFreeString(version);
    double x = 1, y = 1, z = 1;
    // The factors are accepted but not kept: the getter gives 0 for all three, overwriting the
    // ones they started with.
    EXPECT_EQ(lister->put_StretchFactorForRoadeditorRect(2, 3, 4), S_OK);
    EXPECT_EQ(lister->get_StretchFactorForRoadeditorRect(&x, &y, &z), S_OK);
    EXPECT_EQ(x + y + z, 0.0);
    EXPECT_EQ(lister->PreloadArea(POINT{1, 1}, 5), E_NOTIMPL);
    EXPECT_EQ(lister->FreeCache(), S_OK);
    // Also accepted without effect; the size read back is 0 and neither the 99 nor the starting 7.
    EXPECT_EQ(lister->put_MaximumCache(99), S_OK);
    LONG cache = 7;
    EXPECT_EQ(lister->get_MaximumCache(&cache), S_OK);
    EXPECT_EQ(cache, 0);
    EXPECT_EQ(lister->put_AllowDiscontinuity(TRUE), S_OK);
    // 42 is a marker: the getter answers S_OK and leaves it as it is, so callers must initialise
    // the variable themselves.
    BOOL allow = 42;
    EXPECT_EQ(lister->get_AllowDiscontinuity(&allow), S_OK);
    EXPECT_EQ(allow, 42);
    LONG distance = 0, amount = 0;
    // Reads the starting values, 5 for the distance and 2000 for the amount, before they are
    // changed.
    EXPECT_EQ(lister->get_MinMatchPointDist(&distance, &amount), S_OK);
    EXPECT_EQ(distance, 5);
    EXPECT_EQ(amount, 2000);
    EXPECT_EQ(lister->put_MinMatchPointDist(8, 10), S_OK);
    // A null pointer is allowed for the value a caller doesn't want; the other one is still filled
    // in.
    EXPECT_EQ(lister->get_MinMatchPointDist(nullptr, &amount), S_OK);
    EXPECT_EQ(amount, 10);
    // Starts with a mode other than the expected one, so that ofmNone must come from the getter.
    EOptFlagMode mode = ofmMandatory;
    EXPECT_EQ(lister->get_OptionalFlagMode(&mode), S_OK);
    EXPECT_EQ(mode, ofmNone);
    // The batch calls switch a state of the router on and off directly; each Begin needs its End,
    // or the router stays in batch mode.
    EXPECT_EQ(lister->ReadSegmentBatchBegin(), S_OK);
    EXPECT_TRUE(router.SegmentBatch());
    EXPECT_EQ(lister->ReadSegmentBatchEnd(), S_OK);
    EXPECT_FALSE(router.SegmentBatch());
}

TEST_F(RouteListerTest, LayerManagementIsHandedOutAsItsAddress) {
    intptr_t address = 0;
    EXPECT_EQ(lister->get_LayerManagement(&address), S_OK);
    // The number is the address of a member of the router, so the receiver has to cast it back and
    // may use it only as long as the router lives.
    EXPECT_EQ(reinterpret_cast<int*>(address), &router.m_layerManagement);
}

TEST_F(RouteListerTest, ErrorInfoSupportOfTheFirstInterfaces) {
    // The interfaces for which a host is told that error info is available: the numbers 1 to 8 and
    // 12.
    for (const IID* iid : {&IID_IRouteLister, &IID_IRouteLister2, &IID_IRouteLister3,
                           &IID_IRouteLister4, &IID_IRouteLister5, &IID_IRouteLister6,
                           &IID_IRouteLister7, &IID_IRouteLister8, &IID_IRouteLister12}) {
        EXPECT_EQ(lister->InterfaceSupportsErrorInfo(*iid), S_OK);
    }
    // For these the answer is S_FALSE, the standard way of ISupportErrorInfo to say no. An
    // interface moved from one list to the other changes what hosts do after a failure.
    for (const IID* iid : {&IID_IRouteLister13, &IID_IRouteLister15, &IID_IDistanceMatrix,
                           &IID_IFerry, &IID_IIDMapping, &IID_IProgressCtrl,
                           &IID__IRoutingWithReceiver, &IID_IConfigureRouter4}) {
        EXPECT_EQ(lister->InterfaceSupportsErrorInfo(*iid), S_FALSE);
    }
}

TEST_F(RouteListerTest, BreakCalculatorOnlyWhileIdle) {
    auto calculator = MakeComObject<BreakCalculator>();
    EXPECT_EQ(lister->put_BreakCalculator(calculator.Get()), S_OK);
    // Compared as IUnknown, because that is the pointer type the lister hands back.
    EXPECT_EQ(lister->BreakCalculator().Get(), static_cast<IUnknown*>(calculator.Get()));
    ASSERT_EQ(lister->CalcTimeFactor(1, 2), S_OK);
    // Even taking the calculator away is refused while a command is pending, and the old one stays
    // set, so a running calculation keeps the calculator it began with.
    EXPECT_EQ(lister->put_BreakCalculator(nullptr), -2001);
    EXPECT_TRUE(lister->BreakCalculator());
}

TEST_F(RouteListerTest, LanguageOfTheAttachedPresenter) {
    // The language before a presenter is attached; the presenter replaces it below.
    EXPECT_EQ(lister->LanguageId(), 9);
    // The texts follow the user interface (German), a calculated route's names the language
    // of the geographic names (French).
    auto presenter = MakeComObject<Presenter>(0x0407, 0x040C);
    lister->SetMapPresenter(static_cast<ILanguageID*>(presenter.Get()));
    EXPECT_EQ(lister->LanguageId(), 0x0407);
    ComPtr<IRoute> route = NewRoute();
    // The calculation is what writes the language of the names into the route, so it is read only
    // after this call.
    ASSERT_EQ(lister->CalcRouteSimple(route.Get()), S_OK);
    EXPECT_EQ(RouteObject(route.Get()).m_General.LanguageId, 0x040C);
    // The French of the names must not spill over into the lister's own language.
    EXPECT_EQ(lister->LanguageId(), 0x0407);
}

TEST_F(RouteListerTest, InitializedEntryLayout) {
    Variant entry;
    ASSERT_EQ(lister->GetInitializedEntry(&entry.v), S_OK);
    ASSERT_EQ(entry.v.vt, VT_ARRAY | VT_VARIANT);
    // The entry is an array with two dimensions. The first index goes from 8 to 12 below while the
    // second stays at 2.
    LONG at[2] = {8, 2};
    VARIANT value;
    VariantInit(&value);
    ASSERT_EQ(SafeArrayGetElement(entry.v.parray, at, &value), S_OK);
    EXPECT_EQ(value.vt, VT_I4);
    EXPECT_EQ(value.lVal, -1);
    at[0] = 12;
    // The variant is emptied before it is used again, as the next read writes over its content
    // without freeing it.
    VariantClear(&value);
    ASSERT_EQ(SafeArrayGetElement(entry.v.parray, at, &value), S_OK);
    EXPECT_EQ(std::u16string(value.bstrVal), u"1;1;1;0");
    // Frees the string: SafeArrayGetElement gives out a copy that belongs to the caller, not to
    // the array.
    VariantClear(&value);
}

} // namespace
