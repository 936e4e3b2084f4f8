// The map control's hosting duties as a container meets them: the view's advise sink told of
// every repaint of the content, the object's advise sinks told of its save, its new name and
// its close, its monikers through the client site, and its answers for drops and mnemonics.
// The control is created by its class id from the registered kernel and embedded in a window.

#include "apptests/support/AppHost.h"
#include "apptests/support/EmbeddedMap.h"
#include "apptests/support/KernelInstallation.h"
#include "interfaces/map/MapControlInterfaces.h"
#include "interfaces/map/MapInterfaces.h"
#include "interfaces/map/MapViewInterfaces.h"
#include "platform/com/ComObject.h"
#include "platform/window/OleControl.h"

#include <cstdint>
#include <functional>
#include <gtest/gtest.h>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

class MapControlHosting : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_EQ(apphost::RegisterModule(kernelapp::InstalledKernel()), S_OK);
    }
};

// A container's advise sink: what it heard, in order ("view 1 -1", "save", "close",
// "rename" with the moniker it was given).
class RecordingSink final : public ComObject<RecordingSink, IAdviseSink> {
public:
    void OnDataChange(FORMATETC*, STGMEDIUM*) override { m_heard.emplace_back("data"); }
    void OnViewChange(DWORD aspect, LONG lindex) override {
        m_heard.push_back("view " + std::to_string(aspect) + " " + std::to_string(lindex));
    }
    void OnRename(IMoniker* moniker) override {
        m_heard.emplace_back("rename");
        m_renamedTo.push_back(moniker);
    }
    void OnSave() override { m_heard.emplace_back("save"); }
    void OnClose() override { m_heard.emplace_back("close"); }
    ULONG References() {
        AddRef();
        return Release();
    }
    size_t Heard(const std::string& what) const {
        size_t count = 0;
        for (const std::string& heard : m_heard) {
            count += heard == what ? 1 : 0;
        }
        return count;
    }

    std::vector<std::string> m_heard;
    std::vector<IMoniker*> m_renamedTo;
};

class Moniker final : public ComObject<Moniker, IMoniker> {};

// A container that draws the control anew whenever its view changed, into a picture of its
// own, and counts the colours it drew.
class RedrawingSink final : public ComObject<RedrawingSink, IAdviseSink> {
public:
    RedrawingSink(IViewObject* view, int width, int height)
        : m_view(view), m_width(width), m_height(height) {}
    void OnDataChange(FORMATETC*, STGMEDIUM*) override {}
    void OnViewChange(DWORD aspect, LONG) override {
        HDC memory = CreateCompatibleDC(nullptr);
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = m_width;
        info.bmiHeader.biHeight = -m_height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        void* bits = nullptr;
        HBITMAP dib = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        HGDIOBJ previous = SelectObject(memory, dib);
        const RECT bounds{0, 0, m_width, m_height};
        m_results.push_back(m_view->Draw(aspect, -1, nullptr, nullptr, nullptr, memory, &bounds,
                                         nullptr, nullptr, 0));
        std::set<uint32_t> colours;
        const auto* pixels = static_cast<const uint32_t*>(bits);
        for (int i = 0; pixels != nullptr && i < m_width * m_height; ++i) {
            colours.insert(pixels[i] & 0xFFFFFFU);
        }
        m_colours.push_back(colours.size());
        SelectObject(memory, previous);
        DeleteObject(dib);
        DeleteDC(memory);
        if (m_letGoWhenDrawn) {
            m_view->SetAdvise(DVASPECT_CONTENT, 0, nullptr);
        }
    }
    void OnRename(IMoniker*) override {}
    void OnSave() override {}
    void OnClose() override {}
    ULONG References() {
        AddRef();
        return Release();
    }

    IViewObject* m_view;
    int m_width;
    int m_height;
    bool m_letGoWhenDrawn = false;
    std::vector<HRESULT> m_results;
    std::vector<size_t> m_colours;
};

// A container's client site: it names the control by its full moniker and saves it when
// asked, failing while saveResult says so.
class Site final : public ComObject<Site, IOleClientSite> {
public:
    HRESULT SaveObject() override {
        ++m_saves;
        return m_saveResult;
    }
    HRESULT GetMoniker(DWORD assign, DWORD which, IMoniker** moniker) override {
        m_asked.push_back({assign, which});
        *moniker = nullptr;
        if (which != OLEWHICHMK_OBJFULL) {
            return E_FAIL;
        }
        *moniker = ComPtr<IMoniker>(m_full.Get()).Detach();
        return S_OK;
    }
    HRESULT GetContainer(IOleContainer** container) override {
        *container = nullptr;
        return E_NOINTERFACE;
    }
    HRESULT ShowObject() override { return S_OK; }
    HRESULT OnShowWindow(BOOL) override { return S_OK; }
    HRESULT RequestNewObjectLayout() override { return E_NOTIMPL; }

    ComPtr<Moniker> m_full = MakeComObject<Moniker>();
    HRESULT m_saveResult = S_OK;
    int m_saves = 0;
    std::vector<std::pair<DWORD, DWORD>> m_asked;
};

const std::string kContentChanged = "view 1 -1";

TEST_F(MapControlHosting, TheViewSinkHearsEachRepaintOfTheContentUntilItIsLetGo) {
    apphost::EmbeddedMap map(320, 240);
    ASSERT_TRUE(map.Open(apphost::SampleMapFolder()));
    const auto view = apphost::Query<IViewObject2>(ComPtr<IOleObject>(map.Ole()));
    const auto navigate = apphost::Query<INavigate>(ComPtr<IOleObject>(map.Ole()));
    ASSERT_TRUE(view && navigate);
    apphost::EmbeddedMap::PumpMessages(0);

    DWORD aspects = 7;
    DWORD flags = 7;
    IAdviseSink* held = reinterpret_cast<IAdviseSink*>(&aspects);
    ASSERT_EQ(view->GetAdvise(&aspects, &flags, &held), S_OK);
    EXPECT_EQ(aspects, 0U);
    EXPECT_EQ(flags, 0U);
    EXPECT_EQ(held, nullptr);

    auto sink = MakeComObject<RecordingSink>();
    EXPECT_EQ(view->SetAdvise(DVASPECT_ICON, 0, sink.Get()), DV_E_DVASPECT)
        << "the control draws no icon";
    ASSERT_EQ(view->SetAdvise(DVASPECT_CONTENT, 0, sink.Get()), S_OK);
    EXPECT_TRUE(sink->m_heard.empty()) << "told before anything changed";
    ASSERT_EQ(view->GetAdvise(&aspects, &flags, &held), S_OK);
    EXPECT_EQ(aspects, DVASPECT_CONTENT);
    EXPECT_EQ(flags, 0U);
    EXPECT_EQ(held, static_cast<IAdviseSink*>(sink.Get()));
    held->Release();
    EXPECT_EQ(view->GetAdvise(nullptr, nullptr, nullptr), S_OK);

    // A new section, a new background the host sets, a repaint it asks for, and a new language
    // of the map, for which the presenter has its views repaint: each one notice of the content.
    ASSERT_EQ(navigate->Zoom(0.5, navCHANGE), S_OK);
    EXPECT_EQ(sink->m_heard, std::vector<std::string>{kContentChanged}) << "after a zoom";
    ULONG background = 0;
    ASSERT_EQ(map.Control()->get_BackGroundColor(&background), S_OK);
    ASSERT_EQ(map.Control()->put_BackGroundColor(background ^ 0x00FFFFFFU), S_OK);
    EXPECT_EQ(sink->Heard(kContentChanged), 2U) << "after a new background";
    VARIANT all;
    VariantInit(&all);
    ASSERT_EQ(map.Control()->Refresh(all), S_OK);
    EXPECT_EQ(sink->Heard(kContentChanged), 3U) << "after the host's refresh";
    const auto presenter = apphost::Query<IMapPresenter3>(ComPtr<IOleObject>(map.Ole()));
    ASSERT_TRUE(presenter);
    USHORT language = 0;
    ASSERT_EQ(presenter->get_ActualLanguageID(&language), S_OK);
    ASSERT_EQ(presenter->put_ActualLanguageID(language == 7 ? 9 : 7), S_OK);
    EXPECT_EQ(sink->Heard(kContentChanged), 4U) << "after a new language";
    EXPECT_EQ(sink->m_heard.size(), 4U);
    apphost::EmbeddedMap::PumpMessages(0);

    // Let go with a null sink: nothing more, and the sink's reference is back.
    ASSERT_EQ(view->SetAdvise(DVASPECT_CONTENT, 0, nullptr), S_OK);
    EXPECT_EQ(sink->References(), 1U);
    ASSERT_EQ(navigate->Zoom(2.0, navCHANGE), S_OK);
    EXPECT_EQ(sink->m_heard.size(), 4U);

    // ADVF_PRIMEFIRST hears at once and stays; with ADVF_ONLYONCE that first notice is its only
    // one. A new sink replaces the one before.
    struct Case {
        DWORD advf;
        size_t atOnce;
        size_t afterZoom;
        bool staysSet;
    };
    for (const Case& c :
         {Case{ADVF_PRIMEFIRST, 1, 2, true}, Case{ADVF_PRIMEFIRST | ADVF_ONLYONCE, 1, 1, false},
          Case{ADVF_ONLYONCE, 0, 1, false}}) {
        SCOPED_TRACE("advf " + std::to_string(c.advf));
        auto flagged = MakeComObject<RecordingSink>();
        ASSERT_EQ(view->SetAdvise(DVASPECT_CONTENT | DVASPECT_ICON, c.advf, flagged.Get()), S_OK);
        EXPECT_EQ(flagged->Heard(kContentChanged), c.atOnce);
        ASSERT_EQ(navigate->Zoom(0.5, navCHANGE), S_OK);
        EXPECT_EQ(flagged->Heard(kContentChanged), c.afterZoom);
        ASSERT_EQ(navigate->Zoom(2.0, navCHANGE), S_OK);
        EXPECT_EQ(flagged->Heard(kContentChanged), c.afterZoom + (c.staysSet ? 1 : 0));
        ASSERT_EQ(view->GetAdvise(&aspects, &flags, &held), S_OK);
        EXPECT_EQ(held != nullptr, c.staysSet);
        if (held != nullptr) {
            EXPECT_EQ(aspects, DVASPECT_CONTENT | DVASPECT_ICON);
            EXPECT_EQ(flags, c.advf);
            held->Release();
        }
    }

    // A container that draws the control when told: the map, drawn at once from inside the
    // notice.
    auto redrawing = MakeComObject<RedrawingSink>(view.Get(), 160, 120);
    ASSERT_EQ(view->SetAdvise(DVASPECT_CONTENT, 0, redrawing.Get()), S_OK);
    ASSERT_EQ(navigate->Zoom(0.5, navCHANGE), S_OK);
    ASSERT_EQ(redrawing->m_results.size(), 1U);
    EXPECT_EQ(redrawing->m_results[0], S_OK);
    EXPECT_GE(redrawing->m_colours[0], 3U) << "the picture drawn on the notice is not the map";
    // Out of its window too: a container that only draws the control hears of a new section.
    const auto inPlace = apphost::Query<IOleInPlaceObject>(ComPtr<IOleObject>(map.Ole()));
    ASSERT_TRUE(inPlace);
    ASSERT_EQ(inPlace->InPlaceDeactivate(), S_OK);
    ASSERT_EQ(navigate->Zoom(2.0, navCHANGE), S_OK);
    ASSERT_EQ(redrawing->m_results.size(), 2U);
    EXPECT_EQ(redrawing->m_results[1], S_OK);
    EXPECT_GE(redrawing->m_colours[1], 3U) << "drawn without a window";
    // A container that lets go of the sink from inside its notice.
    redrawing->m_letGoWhenDrawn = true;
    ASSERT_EQ(navigate->Zoom(0.5, navCHANGE), S_OK);
    ASSERT_EQ(navigate->Zoom(2.0, navCHANGE), S_OK);
    EXPECT_EQ(redrawing->m_results.size(), 3U);
    EXPECT_EQ(redrawing->References(), 1U);

    // A closed control lets its view sink go and tells it nothing of the close.
    auto last = MakeComObject<RecordingSink>();
    ASSERT_EQ(view->SetAdvise(DVASPECT_CONTENT, 0, last.Get()), S_OK);
    ASSERT_EQ(map.Ole()->Close(OLECLOSE_NOSAVE), S_OK);
    EXPECT_EQ(last->References(), 1U);
    EXPECT_TRUE(last->m_heard.empty());
}

TEST_F(MapControlHosting, TheObjectSinksHearOfTheSaveTheNewNameAndTheClose) {
    apphost::EmbeddedMap map(200, 150);
    ASSERT_NE(map.Control(), nullptr);
    IOleObject& ole = *map.Ole();

    DWORD cookie = 7;
    EXPECT_EQ(ole.Advise(nullptr, &cookie), E_INVALIDARG);
    EXPECT_EQ(cookie, 0U);
    auto first = MakeComObject<RecordingSink>();
    auto second = MakeComObject<RecordingSink>();
    auto third = MakeComObject<RecordingSink>();
    EXPECT_EQ(ole.Advise(first.Get(), nullptr), E_POINTER);
    DWORD firstCookie = 0;
    DWORD secondCookie = 0;
    DWORD thirdCookie = 0;
    ASSERT_EQ(ole.Advise(first.Get(), &firstCookie), S_OK);
    ASSERT_EQ(ole.Advise(second.Get(), &secondCookie), S_OK);
    ASSERT_EQ(ole.Advise(third.Get(), &thirdCookie), S_OK);
    EXPECT_NE(firstCookie, 0U);
    EXPECT_NE(firstCookie, secondCookie);
    EXPECT_NE(secondCookie, thirdCookie);

    // The third goes; its cookie is then unknown, as is one never handed out.
    EXPECT_EQ(ole.Unadvise(thirdCookie), S_OK);
    EXPECT_EQ(ole.Unadvise(thirdCookie), OLE_E_NOCONNECTION);
    EXPECT_EQ(ole.Unadvise(firstCookie + secondCookie + thirdCookie), OLE_E_NOCONNECTION);
    EXPECT_EQ(third->References(), 1U);

    ComPtr<IEnumSTATDATA> listed;
    ASSERT_EQ(ole.EnumAdvise(listed.ReleaseAndGetAddressOf()), S_OK);
    STATDATA connections[3]{};
    ULONG count = 0;
    EXPECT_EQ(listed->Next(3, connections, &count), S_FALSE);
    ASSERT_EQ(count, 2U);
    EXPECT_EQ(connections[0].dwConnection, firstCookie);
    EXPECT_EQ(connections[0].pAdvSink, static_cast<IAdviseSink*>(first.Get()));
    EXPECT_EQ(connections[1].dwConnection, secondCookie);
    EXPECT_EQ(connections[1].pAdvSink, static_cast<IAdviseSink*>(second.Get()));
    for (ULONG i = 0; i < count; ++i) {
        connections[i].pAdvSink->Release();
    }
    listed = nullptr;

    // Without a site the control has no name of its own; a full moniker given still renames it.
    ComPtr<IMoniker> name;
    EXPECT_EQ(ole.GetMoniker(OLEGETMONIKER_ONLYIFTHERE, OLEWHICHMK_OBJFULL,
                             name.ReleaseAndGetAddressOf()),
              E_UNEXPECTED);
    EXPECT_EQ(name, nullptr);
    auto given = MakeComObject<Moniker>();
    EXPECT_EQ(ole.SetMoniker(OLEWHICHMK_CONTAINER, given.Get()), E_FAIL);
    ASSERT_EQ(ole.SetMoniker(OLEWHICHMK_OBJFULL, given.Get()), S_OK);
    EXPECT_EQ(first->m_renamedTo, std::vector<IMoniker*>{given.Get()});
    EXPECT_EQ(second->m_renamedTo, std::vector<IMoniker*>{given.Get()});

    // With a site: the control's monikers are the site's, and a container moniker renames it
    // by the full one the site gives.
    auto site = MakeComObject<Site>();
    ASSERT_EQ(ole.SetClientSite(site.Get()), S_OK);
    ASSERT_EQ(ole.GetMoniker(OLEGETMONIKER_FORCEASSIGN, OLEWHICHMK_OBJFULL,
                             name.ReleaseAndGetAddressOf()),
              S_OK);
    EXPECT_EQ(name.Get(), static_cast<IMoniker*>(site->m_full.Get()));
    name = nullptr;
    ASSERT_FALSE(site->m_asked.empty());
    EXPECT_EQ(site->m_asked.back(), std::make_pair(OLEGETMONIKER_FORCEASSIGN, OLEWHICHMK_OBJFULL));
    EXPECT_EQ(
        ole.GetMoniker(OLEGETMONIKER_ONLYIFTHERE, OLEWHICHMK_OBJREL, name.ReleaseAndGetAddressOf()),
        E_FAIL)
        << "the site's failure";
    EXPECT_EQ(name, nullptr);
    EXPECT_EQ(
        ole.GetMoniker(OLEGETMONIKER_UNASSIGN, OLEWHICHMK_OBJFULL, name.ReleaseAndGetAddressOf()),
        E_INVALIDARG);
    EXPECT_EQ(ole.GetMoniker(OLEGETMONIKER_ONLYIFTHERE, OLEWHICHMK_OBJFULL, nullptr), E_POINTER);
    ASSERT_EQ(ole.SetMoniker(OLEWHICHMK_CONTAINER, given.Get()), S_OK);
    EXPECT_EQ(first->m_renamedTo.back(), static_cast<IMoniker*>(site->m_full.Get()));
    EXPECT_EQ(ole.SetMoniker(OLEWHICHMK_OBJREL, nullptr), E_INVALIDARG);
    EXPECT_EQ(first->Heard("rename"), 2U);

    // A close that saves: a save the site cannot make keeps the control open and its sinks
    // told nothing; the control still answers.
    site->m_saveResult = E_ACCESSDENIED;
    EXPECT_EQ(ole.Close(OLECLOSE_SAVEIFDIRTY), E_ACCESSDENIED);
    EXPECT_EQ(site->m_saves, 1);
    EXPECT_EQ(first->Heard("save"), 0U);
    EXPECT_EQ(first->Heard("close"), 0U);
    const auto window = apphost::Query<IOleWindow>(ComPtr<IOleObject>(map.Ole()));
    HWND shown = nullptr;
    ASSERT_TRUE(window);
    EXPECT_EQ(window->GetWindow(&shown), S_OK);
    EXPECT_NE(shown, nullptr) << "the control was closed";

    // Saved: the sinks hear of the save, then of the close, and are let go.
    site->m_saveResult = S_OK;
    ASSERT_EQ(ole.Close(OLECLOSE_SAVEIFDIRTY), S_OK);
    EXPECT_EQ(site->m_saves, 2);
    for (RecordingSink* sink : {first.Get(), second.Get()}) {
        EXPECT_EQ(sink->m_heard, (std::vector<std::string>{"rename", "rename", "save", "close"}));
        EXPECT_EQ(sink->References(), 1U);
    }
    EXPECT_EQ(ole.Unadvise(firstCookie), OLE_E_NOCONNECTION);
    EXPECT_TRUE(third->m_heard.empty());
}

TEST_F(MapControlHosting, ACloseSavesOnlyWhenAsked) {
    // A site that saves nothing (E_NOTIMPL) lets the control close unsaved.
    struct Case {
        DWORD option;
        HRESULT saveResult;
        int saves;
        std::vector<std::string> heard;
    };
    for (const Case& c : {Case{OLECLOSE_NOSAVE, S_OK, 0, {"close"}},
                          Case{OLECLOSE_SAVEIFDIRTY, S_OK, 1, {"save", "close"}},
                          Case{OLECLOSE_PROMPTSAVE, S_OK, 1, {"save", "close"}},
                          Case{OLECLOSE_SAVEIFDIRTY, E_NOTIMPL, 1, {"close"}}}) {
        SCOPED_TRACE("option " + std::to_string(c.option) + ", save answers " +
                     apphost::HexCode(c.saveResult));
        apphost::EmbeddedMap map(200, 150);
        ASSERT_NE(map.Control(), nullptr);
        auto site = MakeComObject<Site>();
        site->m_saveResult = c.saveResult;
        ASSERT_EQ(map.Ole()->SetClientSite(site.Get()), S_OK);
        auto sink = MakeComObject<RecordingSink>();
        DWORD cookie = 0;
        ASSERT_EQ(map.Ole()->Advise(sink.Get(), &cookie), S_OK);
        ASSERT_EQ(map.Ole()->Close(c.option), S_OK);
        EXPECT_EQ(site->m_saves, c.saves);
        EXPECT_EQ(sink->m_heard, c.heard);
    }
}

// A container's sink that throws, fails (which it cannot tell: the notices answer nothing) or
// lets go of the control in its first notice, or only counts its notices.
enum class Unruly { Throws, Fails, Releases, Counts };
struct UnrulyCase {
    const char* name;
    Unruly kind;
};
constexpr UnrulyCase kUnrulyCases[] = {
    {"throws", Unruly::Throws}, {"fails", Unruly::Fails}, {"lets go", Unruly::Releases}};

class UnrulySink final : public ComObject<UnrulySink, IAdviseSink> {
public:
    UnrulySink(Unruly kind, std::function<void()> release)
        : m_kind(kind), m_release(std::move(release)) {}
    void OnDataChange(FORMATETC*, STGMEDIUM*) override { Act(); }
    void OnViewChange(DWORD, LONG) override { Act(); }
    void OnRename(IMoniker*) override { Act(); }
    void OnSave() override { Act(); }
    void OnClose() override { Act(); }
    size_t Calls() const { return m_calls; }

private:
    void Act() {
        ++m_calls;
        if (m_kind == Unruly::Throws) {
            throw std::runtime_error("the container's handler failed");
        }
        if (m_kind == Unruly::Releases) {
            if (auto release = std::exchange(m_release, {})) {
                release();
            }
        }
    }
    Unruly m_kind;
    std::function<void()> m_release;
    size_t m_calls = 0;
};

// The sinks after an unruly one hear of the save and the close, and the close ends as it would;
// a sink that drops the host's references inside the save leaves the close its control.
TEST_F(MapControlHosting, ASinkThatThrowsOrLetsGoLeavesTheOthersTheirNotices) {
    for (const auto& c : kUnrulyCases) {
        SCOPED_TRACE(c.name);
        apphost::EmbeddedMap map(200, 150);
        ASSERT_NE(map.Control(), nullptr);
        auto site = MakeComObject<Site>();
        ASSERT_EQ(map.Ole()->SetClientSite(site.Get()), S_OK);
        auto unruly = MakeComObject<UnrulySink>(c.kind, [&map] { map.LetGo(); });
        auto after = MakeComObject<RecordingSink>();
        DWORD cookie = 0;
        ASSERT_EQ(map.Ole()->Advise(unruly.Get(), &cookie), S_OK);
        ASSERT_EQ(map.Ole()->Advise(after.Get(), &cookie), S_OK);
        IOleObject* ole = map.Ole();
        EXPECT_EQ(ole->Close(OLECLOSE_SAVEIFDIRTY), S_OK);
        EXPECT_EQ(site->m_saves, 1);
        EXPECT_EQ(after->m_heard, (std::vector<std::string>{"save", "close"}));
        EXPECT_EQ(unruly->Calls(), 2U);
        // The control let go of its sinks when it closed (or went).
        EXPECT_EQ(after->References(), 1U);
        EXPECT_EQ(map.Ole() == nullptr, c.kind == Unruly::Releases);
    }
}

// The same for the view's sink and the data sinks, told of a new section: the unruly data sink
// is connected ahead of one that records, which hears of the change; the zoom ends as it would,
// and a host that closes and lets go of the control inside the notice leaves the zoom its
// control, which then goes.
TEST_F(MapControlHosting, ViewAndDataSinksThatThrowOrLetGoLeaveTheOthersTheirNotices) {
    for (const auto& c : kUnrulyCases) {
        SCOPED_TRACE(c.name);
        apphost::EmbeddedMap map(200, 150);
        ASSERT_TRUE(map.Open(apphost::SampleMapFolder()));
        apphost::EmbeddedMap::PumpMessages(0);
        auto view = apphost::Query<IViewObject2>(ComPtr<IOleObject>(map.Ole()));
        auto data = apphost::Query<IDataObject>(ComPtr<IOleObject>(map.Ole()));
        auto navigate = apphost::Query<INavigate>(ComPtr<IOleObject>(map.Ole()));
        ASSERT_TRUE(view && data && navigate);
        auto unrulyView = MakeComObject<UnrulySink>(
            c.kind == Unruly::Releases ? Unruly::Counts : c.kind, nullptr);
        auto unrulyData = MakeComObject<UnrulySink>(c.kind, [&] {
            map.Ole()->Close(OLECLOSE_NOSAVE);
            map.LetGo();
            view = nullptr;
            data = nullptr;
        });
        auto after = MakeComObject<RecordingSink>();
        ASSERT_EQ(view->SetAdvise(DVASPECT_CONTENT, 0, unrulyView.Get()), S_OK);
        FORMATETC format{CF_ENHMETAFILE, nullptr, DVASPECT_CONTENT, -1, TYMED_ENHMF};
        DWORD cookie = 0;
        ASSERT_EQ(data->DAdvise(&format, ADVF_NODATA, unrulyData.Get(), &cookie), S_OK);
        ASSERT_EQ(data->DAdvise(&format, ADVF_NODATA, after.Get(), &cookie), S_OK);
        INavigate* zoom = navigate.Get();
        navigate = nullptr;
        EXPECT_EQ(zoom->Zoom(0.5, navCHANGE), S_OK);
        // A close ends every connection: a sink whose turn comes after it is not told.
        EXPECT_EQ(after->Heard("data"), c.kind == Unruly::Releases ? 0U : 1U);
        EXPECT_EQ(unrulyData->Calls(), 1U);
        EXPECT_GE(unrulyView->Calls(), 1U);
        if (c.kind == Unruly::Releases) {
            EXPECT_EQ(map.Ole(), nullptr);
            // The control went and let go of its sinks.
            EXPECT_EQ(after->References(), 1U);
        } else {
            EXPECT_EQ(view->SetAdvise(DVASPECT_CONTENT, 0, nullptr), S_OK);
        }
    }
}

TEST_F(MapControlHosting, TheControlTakesNoDropsAndHasNoMnemonics) {
    apphost::EmbeddedMap map(200, 150);
    ASSERT_NE(map.Control(), nullptr);
    const auto windowless =
        apphost::Query<IOleInPlaceObjectWindowless>(ComPtr<IOleObject>(map.Ole()));
    const auto control = apphost::Query<IOleControl>(ComPtr<IOleObject>(map.Ole()));
    ASSERT_TRUE(windowless && control);

    int scratch = 0;
    auto* target = reinterpret_cast<IDropTarget*>(&scratch);
    EXPECT_EQ(windowless->GetDropTarget(&target), E_NOTIMPL);
    EXPECT_EQ(target, nullptr);
    EXPECT_EQ(windowless->GetDropTarget(nullptr), E_POINTER);

    CONTROLINFO info{};
    info.hAccel = &scratch;
    info.cAccel = 9;
    info.dwFlags = 9;
    ASSERT_EQ(control->GetControlInfo(&info), S_OK);
    EXPECT_EQ(info.cb, sizeof(CONTROLINFO));
    EXPECT_EQ(info.hAccel, nullptr);
    EXPECT_EQ(info.cAccel, 0);
    EXPECT_EQ(info.dwFlags, 0U) << "Return and Escape stay the container's";
    EXPECT_EQ(control->GetControlInfo(nullptr), E_POINTER);
    MSG key{};
    key.message = WM_SYSKEYDOWN;
    key.wParam = 'M';
    EXPECT_EQ(control->OnMnemonic(&key), E_NOTIMPL);
    EXPECT_EQ(control->OnMnemonic(nullptr), E_INVALIDARG);
}

} // namespace
