// The address monitor presenter with real models over geo indexes in SQLite files: discovery
// below a map folder, Access layers by path, map bindings, the map's "AM.INI", the connection
// limit and passwords, the events and the log.
#include "addressmonitor/presenter/tests/PresenterFixture.h"

#include "addressmonitor/geoindex/GeoIndexProviders.h"
#include "kernel/layers/LayerPresenter.h"
#include "mapeditor/connection/ConnectionText.h"
#include "platform/base/Environment.h"
#include "platform/registry/Registry.h"
#include "testing/doubles/UnrulyEventSink.h"

#include <algorithm>

namespace amtest {
namespace {

using addressmonitor::CAMPresenter;

// Lists the path of every model in the registry that all presenters share, so the result can hold
// layers opened by any presenter in the process. Tests therefore look for a file by the end of its
// path, or compare counts taken before and after a call, and do not expect an exact list.
std::vector<std::string> LivePaths() {
    std::vector<std::string> paths;
    for (const auto& model : layers::LayerModelRegistry::Instance().Snapshot()) {
        paths.push_back(PathOf(model.Get()));
    }
    return paths;
}

// Compares the end of each path, letter case included, so a test need not know the scratch folder
// in front. The size check has to come first: for a path shorter than the wanted end the
// subtraction would wrap around and compare would throw.
bool Holds(const std::vector<std::string>& paths, const std::string& end) {
    return std::any_of(paths.begin(), paths.end(), [&](const std::string& p) {
        return p.size() >= end.size() && p.compare(p.size() - end.size(), end.size(), end) == 0;
    });
}

TEST_F(PresenterTest, SmallEntryPoints) {
    CLSID clsid{};
    EXPECT_EQ(m_presenter->get_LayerModelCLSID(&clsid), S_OK);
    EXPECT_EQ(clsid, CLSID_AMModel);
    EXPECT_EQ(m_presenter->get_LayerViewCLSID(&clsid), S_OK);
    EXPECT_EQ(clsid, CLSID_AMView);

    LONG maximum = 0;
    EXPECT_EQ(m_presenter->get_MaxConnections(&maximum), S_OK);
    EXPECT_EQ(maximum, 50);
    // A limit of 0 is accepted with S_OK but raised to 1, as the next read shows, so a caller
    // cannot tell from the result that its value was changed.
    EXPECT_EQ(m_presenter->put_MaxConnections(0), S_OK);
    EXPECT_EQ(m_presenter->get_MaxConnections(&maximum), S_OK);
    EXPECT_EQ(maximum, 1);
    // Puts back the 50 read at the start, so the limit ends as the test found it.
    EXPECT_EQ(m_presenter->put_MaxConnections(50), S_OK);

    Bstr password(u"geheim");
    EXPECT_EQ(m_presenter->AddDBPassword(password.b), S_OK);
    EXPECT_EQ(m_presenter->AddDBPassword(password.b), S_OK);
    // Adding the same password again keeps a second entry; the list does not filter duplicates.
    // The two iterators come from two calls, which works only as long as DBPasswords() hands out
    // the same container each time.
    EXPECT_EQ(
        std::count(m_presenter->DBPasswords().begin(), m_presenter->DBPasswords().end(), u"geheim"),
        2);

    ComPtr<IAMPresenter> first;
    EXPECT_EQ(m_presenter->QueryInterface(IID_IAMPresenter, first.PutVoid()), S_OK);
    ComPtr<IAMPresenter3> third;
    EXPECT_EQ(m_presenter->QueryInterface(IID_IAMPresenter3, third.PutVoid()), S_OK);
}

TEST_F(PresenterTest, ANullOutPointerIsRefusedWithoutALogLine) {
    LogFile log;
    Bstr path(u"C:\\none.MDB");
    // The missing out pointer is refused before the path is looked at: the file does not exist
    // either, yet no "File missing" error is raised and no line is logged.
    EXPECT_EQ(m_presenter->put_ExtraPath(nullptr, path.b, 1, nullptr), E_INVALIDARG);
    EXPECT_EQ(log.Text(), "");
    EXPECT_TRUE(m_sink->events.empty());
}

TEST_F(PresenterTest, DiscoveryLocatesFileAndServerGeoIndexes) {
    const std::u16string shops = WriteGeoIndex("shops", ".MDB");
    const std::u16string depot = CreateEmbeddedGeoIndex("depot");
    WriteGeoIndex("both", ".MDB");
    // This folder holds both an Access file and a description of a server geo index. The file
    // wins: both.MDB is opened below, and the log shows no attempt at the server index, so "both"
    // adds no error event.
    WriteFile("Address/both.adr/both.INI",
              "[DB]\nDatabase=Provider=Nowhere;Data Source=b\nName=both\n");
    // This folder has nothing but a description file, so the presenter composes a server layer
    // path from it: "SQL:" + "Provider=Nowhere;Data Source=r" + ";" + "LAYERS=remote".
    WriteFile("Address/remote.adr/remote.INI",
              "[DB]\nDatabase=Provider=Nowhere;Data Source=r\nName=remote\n");
    LogFile log;

    Bstr root(m_root);
    EXPECT_EQ(m_presenter->put_Path(root.b), S_OK);
    // Kept for the count further down: setting the same folder again must neither open a second
    // copy of a layer nor close one.
    const auto live = LivePaths();
    EXPECT_TRUE(Holds(live, "shops.adr\\shops.MDB"));
    EXPECT_TRUE(Holds(live, "depot.adr\\depot.GDB"));
    EXPECT_TRUE(Holds(live, "both.adr\\both.MDB"));
    // The server geo index is read from section "DB"; its provider is unknown here, so the
    // presenter reports the failed open.
    const std::string text = log.Text();
    if (log.Active()) {
        EXPECT_NE(text.find("SQL:Provider=Nowhere;Data Source=r;LAYERS=remote"), std::string::npos);
        EXPECT_EQ(text.find("Data Source=b;LAYERS=both"), std::string::npos);
    }
    // One event for four folders: three open their files, and the failed open of "remote" is the
    // one error. put_Path still returned S_OK, so a geo index that cannot be opened does not stop
    // the discovery of the others.
    ASSERT_EQ(m_sink->events.size(), 1u);
    EXPECT_EQ(m_sink->events[0].kind, "ADO");
    EXPECT_EQ(m_sink->events[0].source, "AMPresenter::put_ExtraPath");

    // The same folder in other letters, or with a trailing separator: nothing happens.
    for (const std::u16string& same : {m_root + u"/", UpperCased(m_root)}) {
        Bstr again(same);
        EXPECT_EQ(m_presenter->put_Path(again.b), S_FALSE);
    }
    EXPECT_EQ(LivePaths().size(), live.size());

    // Setting the empty path succeeds and closes the layers found below the old folder, and
    // get_Path then reads as empty.
    Bstr empty(u"");
    EXPECT_EQ(m_presenter->put_Path(empty.b), S_OK);
    const auto after = LivePaths();
    EXPECT_FALSE(Holds(after, "shops.MDB"));
    EXPECT_FALSE(Holds(after, "depot.GDB"));
    EXPECT_FALSE(Holds(after, "both.MDB"));
    BSTR path = nullptr;
    m_presenter->get_Path(&path);
    EXPECT_EQ(U8(path), "");
    // The string handed out by get_Path belongs to the caller. SysFreeString accepts null, so this
    // line also holds if get_Path left the pointer untouched.
    SysFreeString(path);
    (void)shops;
    (void)depot;
}

// An empty path lets go of every layer the presenter holds, also of those located elsewhere.
TEST_F(PresenterTest, AnEmptyPathUnlocatesEveryHeldLayer) {
    const std::u16string one = WriteGeoIndex("one", ".MDB");
    const std::u16string two = WriteGeoIndex("two", ".MDB");
    const std::u16string three = WriteGeoIndex("three", ".MDB");
    // Three layers, opened one by one without a map. A loop that removed entries while stepping
    // forward by index would drop "one" and "three" and leave "two", so fewer layers could hide
    // such a mistake.
    for (const auto& file : {one, two, three}) {
        ASSERT_EQ(Extra(nullptr, file, 1), S_OK);
    }
    ASSERT_EQ(m_presenter->OwnModels().size(), 3u);
    // The new path is an empty folder that contains none of the three files, so the empty path set
    // afterwards has to work from the models the presenter holds, not from what lies below its
    // current path.
    std::filesystem::create_directories(m_folder.Path() + "/elsewhere");
    Bstr other(m_root + u"/elsewhere");
    ASSERT_EQ(m_presenter->put_Path(other.b), S_OK);
    Bstr empty(u"");
    EXPECT_EQ(m_presenter->put_Path(empty.b), S_OK);
    EXPECT_TRUE(m_presenter->OwnModels().empty());
    const auto live = LivePaths();
    for (const char* name : {"one.MDB", "two.MDB", "three.MDB"}) {
        EXPECT_FALSE(Holds(live, name)) << name;
    }
}

TEST_F(PresenterTest, AnAdrFolderNamesItsAccessFileWhichOpensOnce) {
    const std::u16string shops = WriteGeoIndex("shops", ".MDB");
    ComPtr<ILayerModel> model;
    // The folder is resolved to the file inside it: "shops.adr\" becomes "shops.adr\shops.MDB",
    // and the model carries that full path.
    ASSERT_EQ(Extra(nullptr, m_root + u"/Address/shops.adr\\", 1, &model), S_OK);
    ASSERT_TRUE(model);
    EXPECT_NE(PathOf(model.Get()).find("shops.adr\\shops.MDB"), std::string::npos);
    EXPECT_EQ(m_presenter->OwnModels().size(), 1u);

    // The presenter holds the file already.
    EXPECT_EQ(Extra(nullptr, m_root + u"/Address/shops.adr\\", 1), E_FAIL);
    EXPECT_EQ(m_presenter->OwnModels().size(), 1u);

    // Starts at -1 so that the 0 expected below can only have been written by ExistLayerModel.
    int32_t index = -1;
    // The search ignores letter case and blanks around the path: the model's own path, upper-cased
    // and padded, still gives position 0 in the presenter's list.
    EXPECT_EQ(m_presenter->ExistLayerModel(
                  u"  " + UpperCased(com::ToUtf16(PathOf(model.Get()))) + u" ", index, false),
              S_OK);
    EXPECT_EQ(index, 0);
    EXPECT_EQ(m_presenter->ExistLayerModel(u"other", index, false), E_FAIL);

    // Removed with the path it was opened with.
    ASSERT_EQ(Extra(nullptr, m_root + u"/Address/shops.adr\\", 0), S_OK);
    EXPECT_TRUE(m_presenter->OwnModels().empty());
    (void)shops;
}

// A file layer is removed with the path it was opened with, and with any other spelling of
// the same file: separators of either kind, letter case as the file system finds it.
TEST_F(PresenterTest, AFileLayerIsRemovedByAnySpellingOfItsPath) {
    WriteGeoIndex("shops", ".MDB");
    // The same root with backslashes, for the case that opens with one kind of separator and
    // removes with the other.
    std::u16string backslashed = m_root;
    std::replace(backslashed.begin(), backslashed.end(), u'/', u'\\');
    struct Case {
        const char* name;
        std::u16string opened;
        std::u16string removed;
    };
    // Each row opens shops.MDB by one spelling and removes it by the same or another one. In
    // "folder for the file" the removal names "shops.adr" without a final separator, which still
    // resolves to the "shops.MDB" that was opened. "other letter case" changes folder and file
    // names, so there the match has to come from the file found on disk and not from comparing the
    // texts.
    for (const Case& c : {Case{"as opened", m_root + u"/Address/shops.adr/shops.MDB",
                               m_root + u"/Address/shops.adr/shops.MDB"},
                          Case{"folder as opened", m_root + u"/Address/shops.adr\\",
                               m_root + u"/Address/shops.adr\\"},
                          Case{"other separators", m_root + u"/Address/shops.adr/shops.MDB",
                               backslashed + u"\\Address\\shops.adr\\shops.MDB"},
                          Case{"folder for the file", m_root + u"/Address/shops.adr/shops.MDB",
                               m_root + u"/Address/shops.adr"},
                          Case{"other letter case", m_root + u"/Address/shops.adr/shops.MDB",
                               m_root + u"/ADDRESS/Shops.ADR/SHOPS.mdb"}}) {
        SCOPED_TRACE(c.name);
        ComPtr<ILayerModel> model;
        ASSERT_EQ(Extra(nullptr, c.opened, 1, &model), S_OK);
        ASSERT_EQ(m_presenter->OwnModels().size(), 1u);
        // The test's own reference goes before the removal. Held any longer, it would keep the
        // model alive and could leave its path in the registry, where the check below looks for
        // it.
        model.Reset();
        EXPECT_EQ(Extra(nullptr, c.removed, 0), S_OK);
        EXPECT_TRUE(m_presenter->OwnModels().empty());
        EXPECT_FALSE(Holds(LivePaths(), "shops.MDB"));
        if (!m_presenter->OwnModels().empty()) {
            // Left open by the faulty removal: the next case opens it afresh.
            Bstr stored(com::ToUtf16(PathOf(m_presenter->OwnModels().front().Get())));
            // A raw pointer, because the call hands out a reference that has to be released by
            // hand; it stays null when the removal fails.
            ILayerModel* removed = nullptr;
            m_presenter->put_ExtraPath(nullptr, stored.b, 0, &removed);
            if (removed != nullptr) {
                removed->Release();
            }
        }
    }
}

TEST_F(PresenterTest, AMissingFileIsReportedAndRefused) {
    const std::u16string missing = m_root + u"/Address/none.adr/none.MDB";
    // The open fails before any model exists, so the one event is of the "AM" kind, and its text
    // repeats the path exactly as it was passed in.
    EXPECT_EQ(Extra(nullptr, missing, 1), E_INVALIDARG);
    ASSERT_EQ(m_sink->events.size(), 1u);
    EXPECT_EQ(m_sink->events[0].kind, "AM");
    EXPECT_EQ(m_sink->events[0].source, "AMPresenter::put_ExtraPath");
    EXPECT_EQ(m_sink->events[0].text, "File missing:" + com::ToUtf8(missing));

    // Removing a layer that is not open.
    EXPECT_EQ(Extra(nullptr, missing, 0), E_FAIL);
    // The events add up over the test: one from the failed open and two from the removal. The
    // search reports first that the layer was not found, then the removal reports its own failure.
    ASSERT_EQ(m_sink->events.size(), 3u);
    EXPECT_EQ(m_sink->events[1].text, "Layer not found - Path: " + com::ToUtf8(missing));
    EXPECT_EQ(m_sink->events[2].text, "DestroyLayerModel failed - Path: " + com::ToUtf8(missing));
}

// A client of the error events that throws, fails or lets go of the presenter.
class UnrulyErrorSink : public ComObject<UnrulyErrorSink, IAMErrorEvents> {
public:
    // The kind picks how the client misbehaves; release is the action for the kind that lets go of
    // the presenter.
    UnrulyErrorSink(fixtures::UnrulyKind kind, std::function<void()> release)
        : behaviour(kind, std::move(release)) {}
    // Both handlers go through the same behaviour object, so its Calls() counts errors of either
    // kind together. The test relies on this when it expects 2.
    HRESULT OnADOError(BSTR, BSTR, LONG, BSTR, BSTR, IAMModel*) override { return behaviour.Act(); }
    HRESULT OnAMError(BSTR, BSTR, IAMModel*, IAMView*) override { return behaviour.Act(); }
    fixtures::Misbehaviour behaviour;
};

// The clients after an unruly one get every error, and the call that raised them ends as it
// would; a client that drops the host's last reference to the presenter inside the first error
// leaves the call its presenter until it returns.
TEST_F(PresenterTest, AClientThatThrowsFailsOrLetsGoLeavesTheOthersTheirErrors) {
    const std::u16string missing = m_root + u"/Address/none.adr/none.MDB";
    for (const auto& c : fixtures::kUnrulyCases) {
        SCOPED_TRACE(c.name);
        // m_sink serves all cases, so its events are cleared to make the count of 2 below belong
        // to this case alone. The other two clients are made anew for each case.
        m_sink->events.clear();
        ComPtr<IConnectionPoint> point;
        ASSERT_EQ(
            m_presenter->FindConnectionPoint(IID_IAMErrorEvents, point.ReleaseAndGetAddressOf()),
            S_OK);
        // The action drops the fixture's reference from inside the event, while put_ExtraPath is
        // still running.
        auto unruly = MakeComObject<UnrulyErrorSink>(c.kind, [this] { m_presenter = nullptr; });
        auto after = MakeComObject<RecordingErrorSink>();
        DWORD cookie = 0;
        // The order of the two Advise calls matters: the recording client comes after the unruly
        // one, so it gets its errors only if the presenter carries on past the misbehaviour.
        ASSERT_EQ(point->Advise(unruly->GetUnknown(), &cookie), S_OK);
        ASSERT_EQ(point->Advise(after->GetUnknown(), &cookie), S_OK);
        // A connection point may keep the object it belongs to alive, so this reference goes
        // before the call. Otherwise letting go of m_presenter might not be the last release, and
        // the case would test nothing.
        point = nullptr;
        // Removing a layer that is not open raises two errors.
        Bstr text(missing);
        ILayerModel* model = nullptr;
        // The call goes through a plain pointer that counts no reference, since m_presenter itself
        // becomes null during the first event. The presenter has to hold on to itself until
        // put_ExtraPath has returned.
        IAMPresenter* presenter = m_presenter.Get();
        EXPECT_EQ(presenter->put_ExtraPath(nullptr, text.b, 0, &model), E_FAIL);
        EXPECT_EQ(model, nullptr);
        // The unruly client is called for the second error too: misbehaving in the first does not
        // disconnect it.
        EXPECT_EQ(unruly->behaviour.Calls(), 2u);
        ASSERT_EQ(after->events.size(), 2u);
        EXPECT_EQ(after->events[0].text, "Layer not found - Path: " + com::ToUtf8(missing));
        EXPECT_EQ(after->events[1].text,
                  "DestroyLayerModel failed - Path: " + com::ToUtf8(missing));
        if (c.kind == fixtures::UnrulyKind::Releases) {
            EXPECT_FALSE(m_presenter);
            // Gives the fixture a live presenter again. Nothing here connects m_sink to the new
            // one, which is why the m_sink count is checked in the other branch alone.
            m_presenter = MakeComObject<CAMPresenter>();
        } else {
            EXPECT_EQ(m_sink->events.size(), 2u);
        }
    }
}

TEST_F(PresenterTest, AMapThatRefusesTheModelIsReported) {
    const std::u16string shops = WriteGeoIndex("shops", ".MDB");
    auto maps = MakeComObject<FakeMapPresenter>();
    // The layer opens normally, and only the map's insert fails. This is a later failure than a
    // missing file, so here the error event comes with a model.
    maps->AddMap(u"/maps/one").insertResult = E_FAIL;
    ComPtr<ILayerModel> model;
    EXPECT_EQ(Extra(maps.Get(), shops, 1, &model), E_FAIL);
    ASSERT_EQ(m_sink->events.size(), 1u);
    EXPECT_EQ(m_sink->events[0].text,
              "AddLayerModelToMapModel failed - Path: " + com::ToUtf8(shops));
    EXPECT_TRUE(m_sink->events[0].hasModel);
    // The presenter keeps the model, so it can be removed again.
    EXPECT_EQ(m_presenter->OwnModels().size(), 1u);
}

TEST_F(PresenterTest, TheLogTracesAnAccessLayerInOrder) {
    LogFile log;
    if (!log.Active()) {
        GTEST_SKIP() << "no logging library";
    }
    const std::u16string shops = WriteGeoIndex("shops", ".MDB");
    ASSERT_EQ(Extra(nullptr, shops, 1), S_OK);
    const std::string text = log.Text();
    // Each search starts behind the previous match, so the lines must appear in this order; other
    // lines may stand between them. The last one, "result 0", is S_OK.
    size_t at = 0;
    for (const std::string& line :
         {"put_ExtraPath: Path of Address layer: " + com::ToUtf8(shops),
          std::string("put_ExtraPath: access layer"),
          std::string("put_ExtraPath: adding the layer"),
          std::string("put_ExtraPath: Calling ExistLayerModel and LocateLayerModel."),
          std::string("put_ExtraPath: Calling AddLayerModelToMapModel."),
          std::string("put_ExtraPath: leaving with result 0")}) {
        const size_t found = text.find(line, at);
        ASSERT_NE(found, std::string::npos) << line << "\n" << text;
        at = found + line.size();
    }
}

TEST_F(PresenterTest, ModesBindToMapsAndLocateAndUnlocateFollowTheBindings) {
    const std::u16string all = WriteGeoIndex("all", ".MDB");
    const std::u16string bound = WriteGeoIndex("bound", ".MDB");
    auto maps = MakeComObject<FakeMapPresenter>();
    FakeMapModel& first = maps->AddMap(u"/maps/one");
    FakeMapModel& second = maps->AddMap(u"/maps/two");

    ComPtr<ILayerModel> allModel;
    // Mode 1 adds the layer to every map and creates no binding.
    ASSERT_EQ(Extra(maps.Get(), all, 1, &allModel), S_OK);
    EXPECT_EQ(first.inserted, std::vector<ILayerModel*>{allModel.Get()});
    EXPECT_EQ(second.inserted, std::vector<ILayerModel*>{allModel.Get()});

    ComPtr<ILayerModel> boundModel;
    // Mode 2 adds the layer just to the map named by "MAPPATH=" and records a binding. The item is
    // cut out together with its ";", which leaves the plain file path to open.
    ASSERT_EQ(Extra(maps.Get(), u"MAPPATH=/maps/two;" + bound, 2, &boundModel), S_OK);
    // The folder is kept upper-cased although the map calls itself "/maps/two", so finding the map
    // has to ignore letter case.
    EXPECT_EQ(m_presenter->MapPath(), u"/MAPS/TWO");
    EXPECT_EQ(first.inserted.size(), 1u);
    EXPECT_EQ(second.inserted.back(), boundModel.Get());
    EXPECT_TRUE(m_presenter->IsInMapGroup(boundModel.Get()));
    // One binding for two open layers: the layer added with mode 1 has none, which is why it
    // follows each map that comes or goes.
    EXPECT_EQ(CAMPresenter::MapBindingCountForTesting(), 1u);

    // The first map goes: the unbound model leaves it, the bound one was never in it.
    ASSERT_EQ(m_presenter->Unlocate(static_cast<IMapModel*>(&first)), S_OK);
    EXPECT_EQ(first.removed, std::vector<ILayerModel*>{allModel.Get()});
    // Forgets the earlier insert, so the next check sees what Locate alone puts into the map.
    first.inserted.clear();
    ASSERT_EQ(m_presenter->Locate(static_cast<IMapModel*>(&first)), S_OK);
    EXPECT_EQ(first.inserted, std::vector<ILayerModel*>{allModel.Get()});
    // The group is that of the presenter's current map. It was /maps/two after the "MAPPATH="
    // item, and Locate has since moved it to /maps/one, where the bound layer does not belong.
    EXPECT_FALSE(m_presenter->IsInMapGroup(boundModel.Get()));

    // Mode -1 removes the bound model from its own map only, with its binding.
    ASSERT_EQ(Extra(maps.Get(), u"MAPPATH=/maps/two;" + bound, -1), S_OK);
    EXPECT_EQ(second.removed, std::vector<ILayerModel*>{boundModel.Get()});
    // The one entry is still the layer taken out by Unlocate above; mode -1 did not touch the
    // first map.
    EXPECT_EQ(first.removed.size(), 1u);
    EXPECT_EQ(CAMPresenter::MapBindingCountForTesting(), 0u);
}

// A layer bound through "MAPPATH=" (read upper-cased) and removed after the map was located
// (its folder in the map's own letters) leaves its map and its binding: a binding left behind
// would keep a later layer of the same file, added to all maps, in a map that goes.
TEST_F(PresenterTest, ABindingEndsWhateverTheLetterCaseOfItsMapFolder) {
    const std::u16string shops = WriteGeoIndex("shops", ".MDB");
    auto maps = MakeComObject<FakeMapPresenter>();
    FakeMapModel& first = maps->AddMap(u"/maps/one");
    FakeMapModel& second = maps->AddMap(u"/maps/two");

    ComPtr<ILayerModel> bound;
    ASSERT_EQ(Extra(maps.Get(), u"MAPPATH=/maps/two;" + shops, 2, &bound), S_OK);
    ASSERT_EQ(CAMPresenter::MapBindingCountForTesting(), 1u);
    // Changes the presenter's map folder from "/MAPS/TWO" to "/maps/two". The binding was stored
    // under the first spelling and is looked up under the second from here on.
    ASSERT_EQ(m_presenter->Locate(static_cast<IMapModel*>(&second)), S_OK);
    EXPECT_TRUE(m_presenter->IsInMapGroup(bound.Get()));
    // No "MAPPATH=" item this time, so the map comes from the Locate call before. With a lookup
    // that minds letter case the binding would survive and the count below would stay at 1.
    ASSERT_EQ(Extra(maps.Get(), shops, -1), S_OK);
    EXPECT_EQ(second.removed, std::vector<ILayerModel*>{bound.Get()});
    EXPECT_EQ(CAMPresenter::MapBindingCountForTesting(), 0u);

    bound.Reset();
    ComPtr<ILayerModel> everywhere;
    // Opens the same file again, now for all maps. With a binding to /maps/two left over, the
    // layer would count as bound, and Unlocate would leave it in the first map.
    ASSERT_EQ(Extra(maps.Get(), shops, 1, &everywhere), S_OK);
    ASSERT_EQ(m_presenter->Unlocate(static_cast<IMapModel*>(&first)), S_OK);
    EXPECT_EQ(first.removed, std::vector<ILayerModel*>{everywhere.Get()});
    EXPECT_EQ(Extra(maps.Get(), shops, 0), S_OK);
}

// Two presenters bind one geo index to two maps: each finds the layer in its own map's group,
// whichever binding came first.
TEST_F(PresenterTest, ALayerBoundToTwoMapsIsInTheGroupOfEach) {
    const std::u16string shops = WriteGeoIndex("shops", ".MDB");
    auto maps = MakeComObject<FakeMapPresenter>();
    maps->AddMap(u"/maps/one");
    maps->AddMap(u"/maps/two");
    auto other = MakeComObject<CAMPresenter>();
    Bstr toFirst(u"MAPPATH=/maps/one;" + shops);
    ILayerModel* opened = nullptr;
    // The other presenter binds first, so the second binding must neither replace this one nor
    // hide it.
    ASSERT_EQ(other->put_ExtraPath(maps.Get(), toFirst.b, 2, &opened), S_OK);
    // The ComPtr takes its own reference before the one from the call is released; in the reverse
    // order the model could be gone in between.
    const ComPtr<ILayerModel> firstModel(opened);
    opened->Release();
    ComPtr<ILayerModel> secondModel;
    ASSERT_EQ(Extra(maps.Get(), u"MAPPATH=/maps/two;" + shops, 2, &secondModel), S_OK);
    // Two bindings for one file: the map is part of what identifies a binding, and the count
    // covers both presenters.
    EXPECT_EQ(CAMPresenter::MapBindingCountForTesting(), 2u);
    EXPECT_TRUE(other->IsInMapGroup(firstModel.Get()));
    EXPECT_TRUE(m_presenter->IsInMapGroup(secondModel.Get()));

    // Each presenter has to remove its own layer. The count is shared, so a binding left here
    // would also show up in later tests that expect an exact number.
    EXPECT_EQ(Extra(maps.Get(), u"MAPPATH=/maps/two;" + shops, -1), S_OK);
    ILayerModel* closed = nullptr;
    EXPECT_EQ(other->put_ExtraPath(maps.Get(), toFirst.b, -1, &closed), S_OK);
    if (closed != nullptr) {
        closed->Release();
    }
    EXPECT_EQ(CAMPresenter::MapBindingCountForTesting(), 0u);
}

TEST_F(PresenterTest, ModeMinusTwoFindsAModelAnotherPresenterLocated) {
    const std::u16string shops = WriteGeoIndex("shops", ".MDB");
    auto maps = MakeComObject<FakeMapPresenter>();
    FakeMapModel& map = maps->AddMap(u"/maps/one");
    auto other = MakeComObject<CAMPresenter>();
    Bstr path(shops);
    ILayerModel* model = nullptr;
    ASSERT_EQ(other->put_ExtraPath(maps.Get(), path.b, 1, &model), S_OK);
    ASSERT_NE(model, nullptr);

    // Mode 0 looks only among the presenter's own layers, so the layer held by the other presenter
    // is not found and stays in the map.
    EXPECT_EQ(Extra(maps.Get(), shops, 0), E_FAIL);
    EXPECT_TRUE(map.removed.empty());
    ComPtr<ILayerModel> found;
    // Mode -2 also finds layers of other presenters. It takes the layer out of the map and returns
    // that very model, while the presenter that opened it keeps it and can still remove it below.
    EXPECT_EQ(Extra(maps.Get(), shops, -2, &found), S_OK);
    EXPECT_EQ(found.Get(), model);
    EXPECT_EQ(map.removed, std::vector<ILayerModel*>{model});
    // Releases the reference from the open before the next call overwrites the variable with a new
    // one, which is then released in turn.
    model->Release();
    ASSERT_EQ(other->put_ExtraPath(nullptr, path.b, 0, &model), S_OK);
    model->Release();
    EXPECT_FALSE(Holds(LivePaths(), "shops.adr\\shops.MDB"));
}

TEST_F(PresenterTest, WithoutAConfiguredConnectionAMapOpensNothing) {
    auto maps = MakeComObject<FakeMapPresenter>();
    const std::string folder = m_folder.Path() + "/map";
    std::filesystem::create_directories(folder);
    FakeMapModel& map = maps->AddMap(com::ToUtf16(folder));
    // The registry is shared, so the test compares its size before and after instead of expecting
    // it to be empty.
    const size_t before = LivePaths().size();
    EXPECT_EQ(m_presenter->Locate(static_cast<IMapModel*>(&map)), S_OK);
    // The first Locate found no "AM.INI"; now there is one whose Connection1 is empty. A filled
    // Connection2 does not make up for it, and neither situation counts as an error.
    WriteFile("map/AM.INI", "[ConnectBehaviour]\nConnection1=\nConnection2=Provider=Nowhere;\n");
    EXPECT_EQ(m_presenter->Locate(static_cast<IMapModel*>(&map)), S_OK);
    EXPECT_EQ(LivePaths().size(), before);
    EXPECT_TRUE(m_sink->events.empty());
}

TEST_F(PresenterTest, PasswordsStayOutOfTheLogAndTheEvents) {
    LogFile log;
    auto maps = MakeComObject<FakeMapPresenter>();
    FakeMapModel& map = maps->AddMap(m_root + u"/map");
    // The provider does not exist, so opening the layer is bound to fail and raises error events,
    // which are the texts to be searched for the password.
    WriteFile("map/AM.INI",
              "[ConnectBehaviour]\nConnection1=Provider=Nowhere;Data Source=s;Password=secret\n"
              "[Layers]\nLayers=1\nLayer1=Kunden\n");
    EXPECT_EQ(m_presenter->Locate(static_cast<IMapModel*>(&map)), S_OK);
    // Without an event the loop below would check nothing and still pass.
    ASSERT_FALSE(m_sink->events.empty());
    for (const auto& event : m_sink->events) {
        EXPECT_EQ(event.text.find("secret"), std::string::npos) << event.text;
        EXPECT_EQ(event.statement.find("secret"), std::string::npos) << event.statement;
    }
    if (log.Active()) {
        const std::string text = log.Text();
        // Shows that the connection was logged at all, so the missing password means that it was
        // taken out of the line, not that the line is absent.
        EXPECT_NE(text.find("Path of Address layer: SQL:Provider=Nowhere"), std::string::npos)
            << text;
        EXPECT_EQ(text.find("secret"), std::string::npos) << text;
    }
}

TEST_F(PresenterTest, ExtraPath2AddsTheLayerItem) {
    LogFile log;
    if (!log.Active()) {
        GTEST_SKIP() << "no logging library";
    }
    // The layer item is added with a ";" of its own whether or not the connection ends with one.
    // The second text therefore gets ";;LAYERS=Kunden", and the log must show both forms.
    for (const std::u16string& connection :
         {std::u16string(u"SQL:Provider=Nowhere;Data Source=a"),
          std::u16string(u"SQL:Provider=Nowhere;Data Source=a;")}) {
        Bstr text(connection);
        Bstr layer(u"Kunden");
        ILayerModel* model = nullptr;
        EXPECT_EQ(m_presenter->put_ExtraPath2(nullptr, text.b, layer.b, 1, &model), E_FAIL);
        EXPECT_EQ(model, nullptr);
    }
    const std::string text = log.Text();
    EXPECT_NE(text.find("Path of Address layer: SQL:Provider=Nowhere;Data Source=a;LAYERS=Kunden"),
              std::string::npos);
    EXPECT_NE(text.find("Path of Address layer: SQL:Provider=Nowhere;Data Source=a;;LAYERS=Kunden"),
              std::string::npos);
    // The layer was passed as "Kunden" but is logged as chosen in capitals, since item values are
    // read from the upper-cased text.
    EXPECT_NE(text.find("put_ExtraPath: chosen layers = KUNDEN"), std::string::npos);
}

TEST_F(PresenterTest, DefaultPasswordsComeFromTheSettingsAndStayOutOfTheLog) {
    ScratchFolder registry{"amregistry"};
    // Remembers the environment's registry folder, because the test points it to a scratch folder
    // and has to restore it at the end.
    const auto previous = platform::base::ReadEnvironment("CARTAVION_REGISTRY_DIR");
    platform::base::SetEnvironment("CARTAVION_REGISTRY_DIR", registry.Path());
    // The settings key is one text that starts with the name of the root key, while
    // RegCreateKeyExW takes the root as a handle and the rest as text, so the name and its
    // backslash are cut off.
    const std::u16string subKey = std::u16string(addressmonitor::kEmbeddedSettingsKey)
                                      .substr(std::u16string_view(u"HKEY_LOCAL_MACHINE\\").size());
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, subKey.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &key, nullptr),
              ERROR_SUCCESS);
    // The length is given because the text contains null characters; without it the string would
    // end at the first one. It counts 9 + 1 for each of the two entries and 1 for the null that
    // closes the list: 21.
    const std::u16string list(u"kennwort1\0kennwort2\0\0", 21);
    // The size is in bytes: 21 characters of 2 bytes make 42, closing nulls included.
    ASSERT_EQ(RegSetValueExW(key, CAMPresenter::kDefaultPasswordsValue, 0, REG_MULTI_SZ,
                             reinterpret_cast<const BYTE*>(list.data()),
                             static_cast<DWORD>(list.size() * sizeof(char16_t))),
              ERROR_SUCCESS);
    RegCloseKey(key);
    // Made after the settings are in place, so it finds them whenever it reads them.
    auto presenter = MakeComObject<CAMPresenter>();
    EXPECT_EQ(presenter->DBPasswords(), (std::vector<std::u16string>{u"kennwort1", u"kennwort2"}));

    LogFile log;
    const std::u16string shops = WriteGeoIndex("shops", ".MDB");
    Bstr path(shops);
    ILayerModel* model = nullptr;
    ASSERT_EQ(presenter->put_ExtraPath(nullptr, path.b, 1, &model), S_OK);
    // Passwords() belongs to the class and not to the interface, hence the cast. It adds no
    // reference, so opened must not be used once the model is released.
    auto* opened = dynamic_cast<addressmonitor::CAMModel*>(model);
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(opened->Passwords(), presenter->DBPasswords());
    EXPECT_EQ(presenter->put_ExtraPath(nullptr, path.b, 0, &model), S_OK);
    // Two references to one model: the open and the removal each handed one out, and the second
    // call wrote the same pointer over the first.
    model->Release();
    model->Release();
    EXPECT_EQ(log.Text().find("kennwort"), std::string::npos);
    // A variable that was not set is cleared instead of set to an empty text, since the two are
    // different states.
    if (previous) {
        platform::base::SetEnvironment("CARTAVION_REGISTRY_DIR", *previous);
    } else {
        platform::base::ClearEnvironment("CARTAVION_REGISTRY_DIR");
    }
}

} // namespace
} // namespace amtest
