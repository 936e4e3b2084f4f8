// The lister's route files: a saved route loads into another lister, the route lists of the
// stored alternatives are built first, refused types, modes and names leave no new route, and
// the language of the route-list texts.

#include "testing/ListerFixture.h"

#include "testing/ScratchFolder.h"

#include <algorithm>
#include <filesystem>

using namespace listerfakes;
using rtg::CRouteLister;

namespace {

// Reads the description from the calling thread's error info, so it has to follow the call under
// test directly, before another call can set a new error. The const_cast is there because Narrow
// is handed a BSTR.
std::string ErrorText() {
    return Narrow(const_cast<BSTR>(fixtures::TakeThreadError().description.c_str()));
}

// Adds to the shared lister fixture a scratch folder for the route files, a route that has results
// worth saving, and a second lister that knows none of the first one's routes.
class RouteListerFileTest : public ListerTest {
protected:
    // A route of the lister with alternatives 0 and 1 calculated.
    ComPtr<IRoute> CalculatedRoute() {
        ComPtr<IRoute> route = NewRoute(3);
        rtg::CRoute& object = RouteObject(route.Get());
        // The results are written under the route's data lock. The lock object goes out of scope
        // when the method returns, so callers receive the route unlocked and can pass it straight
        // to SaveRoute.
        CSyncLock lock(object.DataLock());
        lock.Lock();
        for (int32_t alt : {0, 1}) {
            rtg::AlternativeRouteData& data = object.Alternative(alt);
            // The distances differ per alternative, 1500 for 0 and 3000 for 1, so a load that
            // mixed up the alternatives would show in the check for 3000.
            data.TotalDistance = 1500 * (alt + 1);
            data.TotalDuration = 7200;
            data.Entries.resize(2);
            // The name holds a character outside ASCII, so the round trip through the file also
            // proves the text encoding.
            data.Entries[1].m_StreetName = u"Friedrichstra\u00dfe";
            object.SetCalculated(alt, true);
        }
        return route;
    }
    // EXPECT is used because an ASSERT needs a function returning void. A failed FinalConstruct
    // therefore marks the test as failed but still hands out the lister.
    ComPtr<CRouteLister> SecondLister() {
        auto other = ComPtr<CRouteLister>(new CRouteLister());
        EXPECT_EQ(other->FinalConstruct(), S_OK);
        return other;
    }
    // Takes the name as SaveRoute returns it, without extension. The extension .rtr is added here,
    // as the lister adds it to the file.
    bool FileExists(const std::u16string& name) const {
        return std::filesystem::exists(folder.Path() + "/" +
                                       Narrow(const_cast<BSTR>(name.c_str())) + ".rtr");
    }

    // Must stay declared before folderText, whose initialiser reads the folder's path; members are
    // initialised in the order of their declaration.
    ScratchFolder folder{"lister-files"};
    ExtBSTR folderText{folder.Path().c_str()};
};

TEST_F(RouteListerFileTest, SavedRouteLoadsIntoAnotherListerUnderItsName) {
    ComPtr<IRoute> route = CalculatedRoute();
    BSTR saved = nullptr;
    // The mask 0x1F has bits 0 to 4 set and so asks for five alternatives, although the route has
    // only 0 and 1 calculated.
    ASSERT_EQ(lister->SaveRoute(folderText.Get(), 1, 1, 0x1F, route.Get(), &saved), S_OK);
    const ExtBSTR name(saved);
    SysFreeString(saved);
    // 36 is the length of a GUID text without braces: 32 digits and 4 hyphens.
    EXPECT_EQ(name.Length(), 36U);
    EXPECT_TRUE(FileExists(name.Get()));
    // Only the calculated alternatives of the mask had their lists built, on demand.
    const auto lines = steps->record.Lines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "BuildRouteList 0 0"), 1);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "BuildRouteList 1 0"), 1);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "BuildRouteList 2 0"), 0);

    // Saving also ties the name to the route in the lister, so it can be asked for afterwards and
    // matches the file.
    BSTR asked = nullptr;
    ASSERT_EQ(lister->GetSaveNameOfRoute(route.Get(), &asked), S_OK);
    EXPECT_EQ(ExtBSTR(asked), name);
    SysFreeString(asked);

    ComPtr<CRouteLister> other = SecondLister();
    ComPtr<IRoute> loaded;
    ASSERT_EQ(
        other->LoadRoute(folderText.Get(), 1, 1, 0, name.Get(), loaded.ReleaseAndGetAddressOf()),
        S_OK);
    ASSERT_TRUE(loaded);
    // LoadRoute must have put the route into the second lister's own list; the lookup gives null
    // for a route that is not there.
    rtg::CRoute* object = other->FindRouteInList(loaded.Get());
    ASSERT_NE(object, nullptr);
    // A loaded route waits for the host before it is drawn.
    EXPECT_FALSE(object->DrawImmediately());
    // One bit per calculated alternative: bits 0 and 1 give 1 + 2 = 3. The other three
    // alternatives of the save mask stay unmarked after loading.
    EXPECT_EQ(object->CalculatedMask(), 3);
    EXPECT_EQ(object->Stations().size(), 3U);
    EXPECT_EQ(object->Alternative(1).TotalDistance, 3000);
    ASSERT_EQ(object->Alternative(1).Entries.size(), 2U);
    EXPECT_EQ(object->Alternative(1).Entries[1].m_StreetName, u"Friedrichstra\u00dfe");
    BSTR loadedName = nullptr;
    ASSERT_EQ(other->GetSaveNameOfRoute(loaded.Get(), &loadedName), S_OK);
    EXPECT_EQ(ExtBSTR(loadedName), name);
    SysFreeString(loadedName);

    // The name is now taken in that lister: refused before the file is read.
    ComPtr<IRoute> again;
    EXPECT_EQ(
        other->LoadRoute(folderText.Get(), 1, 1, 0, name.Get(), again.ReleaseAndGetAddressOf()),
        -2002);
    EXPECT_NE(ErrorText().find("The route is already existing."), std::string::npos);
    EXPECT_FALSE(again);
    EXPECT_EQ(other->RouteCount(), 1U);
    loaded.Reset();
    other.Reset();
}

TEST_F(RouteListerFileTest, RefusedCallsLeaveNoRouteAndNoFile) {
    ComPtr<IRoute> route = CalculatedRoute();
    // The count before the refused calls; the checks below compare with it, so a route added by a
    // failed load would show.
    const size_t routes = lister->RouteCount();
    struct Case {
        const char* what;
        LONG type;
        LONG mode;
        HRESULT expected;
        const char* text;
    };
    // Both calls must give the same code and text for the same bad argument. Type 0 comes with a
    // valid mode, so its E_NOTIMPL is due to the type alone.
    const Case cases[] = {
        {"type 2", 2, 1, E_INVALIDARG, "Wrong Type; the argument has to be 0 or 1."},
        {"type 0", 0, 1, E_NOTIMPL, "function not yet available in cvn5"},
        {"mode 2", 1, 2, E_INVALIDARG, "Wrong Mode; with Type=1 only Mode=1 is supported."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BSTR saved = nullptr;
        EXPECT_EQ(lister->SaveRoute(folderText.Get(), c.type, c.mode, 0x1F, route.Get(), &saved),
                  c.expected);
        EXPECT_NE(ErrorText().find(c.text), std::string::npos);
        EXPECT_EQ(saved, nullptr);
        ComPtr<IRoute> loaded;
        // No file named tour exists, yet the answer is the argument's code and not the -2005 a
        // missing file gives further down.
        EXPECT_EQ(lister->LoadRoute(folderText.Get(), c.type, c.mode, 0, ExtBSTR(u"tour").Get(),
                                    loaded.ReleaseAndGetAddressOf()),
                  c.expected);
        EXPECT_NE(ErrorText().find(c.text), std::string::npos);
        EXPECT_FALSE(loaded);
        EXPECT_EQ(lister->RouteCount(), routes);
    }
    EXPECT_TRUE(std::filesystem::is_empty(folder.Path()));

    // A missing file: damaged-file code, no new route.
    ComPtr<IRoute> loaded;
    EXPECT_EQ(lister->LoadRoute(folderText.Get(), 1, 1, 0, ExtBSTR(u"missing").Get(),
                                loaded.ReleaseAndGetAddressOf()),
              -2005);
    EXPECT_FALSE(loaded);
    EXPECT_EQ(lister->RouteCount(), routes);

    // A route of another lister: 1, nothing written.
    ComPtr<CRouteLister> other = SecondLister();
    BSTR saved = nullptr;
    EXPECT_EQ(other->SaveRoute(folderText.Get(), 1, 1, 0x1F, route.Get(), &saved), 1);
    EXPECT_EQ(saved, nullptr);
    BSTR name = nullptr;
    // The answer 1 equals S_FALSE, which SUCCEEDED accepts. A caller must compare with S_OK or
    // look at the error info, which is set all the same.
    EXPECT_EQ(other->GetSaveNameOfRoute(route.Get(), &name), 1);
    EXPECT_NE(ErrorText().find("Did not find the route in the list."), std::string::npos);
    EXPECT_TRUE(std::filesystem::is_empty(folder.Path()));
    other.Reset();
}

TEST_F(RouteListerFileTest, NamesThatAreNoPlainFileNameAreRefusedBeforeAnything) {
    // A file that a name reaching outside the folder would read.
    ComPtr<IRoute> route = CalculatedRoute();
    BSTR saved = nullptr;
    ASSERT_EQ(lister->SaveRoute(folderText.Get(), 1, 1, 0x1F, route.Get(), &saved), S_OK);
    const std::string savedName = Narrow(saved);
    SysFreeString(saved);
    // The saved file lies one level above this folder, so "../" plus the saved name, read from
    // here, leads to a real route file. A refusal there can't come from a missing file.
    const std::filesystem::path inner = std::filesystem::path(folder.Path()) / "inner";
    std::filesystem::create_directories(inner);
    const ExtBSTR innerText(inner.string().c_str());
    const size_t routes = lister->RouteCount();
    // The cases are an empty name, the two dot names, both kinds of path separator, a quotation
    // mark and a control character. E_INVALIDARG tells them from the -2005 of a plain name without
    // a file.
    for (const std::u16string& name :
         {std::u16string(), std::u16string(u"."), std::u16string(u".."),
          u"../" + std::u16string(ExtBSTR(savedName.c_str()).Get()), std::u16string(u"a/b"),
          std::u16string(u"a\\b"), std::u16string(u"say \"x\""), std::u16string(u"tab\there")}) {
        SCOPED_TRACE(Narrow(const_cast<BSTR>(name.c_str())));
        ComPtr<IRoute> loaded;
        EXPECT_EQ(lister->LoadRoute(innerText.Get(), 1, 1, 0, ExtBSTR(name.c_str()).Get(),
                                    loaded.ReleaseAndGetAddressOf()),
                  E_INVALIDARG);
        EXPECT_NE(ErrorText().find("Invalid route name."), std::string::npos);
        EXPECT_FALSE(loaded);
        EXPECT_EQ(lister->RouteCount(), routes);
    }
}

// Route-list steps that fail for alternative 1 and succeed for the others. The code -4711 is
// negative, hence a failing HRESULT, and unusual enough to be recognised when SaveRoute hands it
// on.
class FailingSteps final : public rtg::RouteListSteps {
public:
    HRESULT BuildRouteList(rtg::CRouteLister&, rtg::CRoute&, int32_t alt, int32_t) override {
        return alt == 1 ? -4711 : S_OK;
    }
};

TEST_F(RouteListerFileTest, RouteListThatCannotBeBuiltStopsTheSave) {
    // Installed before the second lister is made, so that the save below runs into the failing
    // step.
    rtg::SetRouteListSteps(std::make_shared<FailingSteps>());
    ComPtr<CRouteLister> other = SecondLister();
    ComPtr<IRoute> route;
    ASSERT_EQ(other->CreateNewRoute(route.ReleaseAndGetAddressOf()), S_OK);
    {
        // The inner braces end the lock before SaveRoute is called.
        rtg::CRoute& object = *other->FindRouteInList(route.Get());
        CSyncLock lock(object.DataLock());
        lock.Lock();
        // Both alternatives are marked as calculated but have no route list yet, which makes the
        // save build the lists first.
        object.SetCalculated(0, true);
        object.SetCalculated(1, true);
    }
    BSTR saved = nullptr;
    EXPECT_EQ(other->SaveRoute(folderText.Get(), 1, 1, 0x1F, route.Get(), &saved), -4711);
    const std::string text = ErrorText();
    EXPECT_NE(text.find("Not able to build routelist."), std::string::npos);
    EXPECT_NE(text.find("SaveRouteToFile"), std::string::npos) << text;
    // The list of alternative 0 could be built, but the failure at alternative 1 still leaves no
    // partial file behind.
    EXPECT_TRUE(std::filesystem::is_empty(folder.Path()));
    // Without alternative 1 in the mask the route saves.
    EXPECT_EQ(other->SaveRoute(folderText.Get(), 1, 1, 0x1, route.Get(), &saved), S_OK);
    SysFreeString(saved);
    route.Reset();
    other.Reset();
}

TEST_F(RouteListerFileTest, ActualLanguageIsStoredAndAnsweredByTheVocabulary) {
    EXPECT_EQ(lister->put_ActualLanguageID(9), S_OK);
    EXPECT_EQ(lister->LanguageId(), 9);
    // A language the vocabulary lacks is still the lister's language.
    EXPECT_EQ(lister->put_ActualLanguageID(0x0407), S_FALSE);
    EXPECT_EQ(lister->LanguageId(), 0x0407);
}

} // namespace
