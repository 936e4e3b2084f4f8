#pragma once
// What the presenter's tests share: a map presenter with map models of their own folders that
// record the layer models inserted and removed, a client of the presenter's error events, the
// log written to a file, and a root folder whose "Address" folder holds geo indexes written by
// the geo-index fixture writer. Test threads only.

#include "addressmonitor/model/AMModel.h"
#include "addressmonitor/model/AMSchema.h"
#include "addressmonitor/presenter/AMPresenter.h"
#include "common/log/LogClient.h"
#include "common/module/ModuleGlobals.h"
#include "platform/com/ClassFactory.h"
#include "platform/com/ClassRegistry.h"
#include "platform/com/EnumUnknown.h"
#include "platform/com/Enumerator.h"
#include "platform/com/TextConvert.h"
#include "testing/GeoIndexFixture.h"
#include "testing/ModuleStartup.h"
#include "testing/ScratchFolder.h"
#include "testing/doubles/FakeNotUsed.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace amtest {

inline std::string U8(BSTR text) {
    return text == nullptr ? "" : com::ToUtf8(std::u16string_view(text, SysStringLen(text)));
}

inline std::string PathOf(ILayerModel* model) {
    BSTR path = nullptr;
    model->get_Path(&path);
    std::string out = U8(path);
    SysFreeString(path);
    return out;
}

// A BSTR for one call.
struct Bstr {
    explicit Bstr(const std::u16string& text)
        : b(SysAllocStringLen(text.data(), static_cast<UINT>(text.size()))) {}
    ~Bstr() { SysFreeString(b); }
    Bstr(const Bstr&) = delete;
    Bstr& operator=(const Bstr&) = delete;
    BSTR b;
};

class FakeMapPresenter;

// A map model of a folder that records the layer models inserted and removed; its manager
// side names the map presenter (for the map's "AM.INI").
class FakeMapModel : public ComObject<FakeMapModel, IMapModel, IMapModelManager> {
public:
    std::u16string path;
    std::vector<ILayerModel*> inserted;
    std::vector<ILayerModel*> removed;
    IMapPresenter* presenter = nullptr; // borrowed
    HRESULT insertResult = S_OK;        // what InsertLayerModel answers

    HRESULT get_Path(BSTR* pVal) override {
        *pVal = SysAllocStringLen(path.data(), static_cast<UINT>(path.size()));
        return S_OK;
    }
    CARTAVION_FAKE_NOT_USED(put_Path(BSTR))
    CARTAVION_FAKE_NOT_USED(get_VisibleName(BSTR*))
    CARTAVION_FAKE_NOT_USED(put_VisibleName(BSTR))
    CARTAVION_FAKE_NOT_USED(get_Name(BSTR*))
    CARTAVION_FAKE_NOT_USED(get_TotalRect(RECT*))
    CARTAVION_FAKE_NOT_USED(get_ID(LONG*))
    CARTAVION_FAKE_NOT_USED(get_Version(LONG*, LONG*))
    CARTAVION_FAKE_NOT_USED(get_ReleaseDate(LONG*, LONG*, LONG*))
    CARTAVION_FAKE_NOT_USED(get_SubMaps(BSTR*))
    HRESULT InsertLayerModel(ILayerModel* layerModel) override {
        inserted.push_back(layerModel);
        return insertResult;
    }
    HRESULT RemoveLayerModel(ILayerModel* layerModel) override {
        removed.push_back(layerModel);
        return S_OK;
    }
    CARTAVION_FAKE_NOT_USED(EnumLayerModels(GUID, BSTR, IEnumUnknown**))
    CARTAVION_FAKE_NOT_USED(InsertMapView(IMapView*))
    CARTAVION_FAKE_NOT_USED(RemoveMapView(IMapView*))
    CARTAVION_FAKE_NOT_USED(EnumMapViews(IEnumUnknown**))
    HRESULT get_MapPresenter(IMapPresenter** pVal) override {
        *pVal = presenter;
        if (presenter != nullptr) {
            presenter->AddRef();
        }
        return presenter == nullptr ? E_FAIL : S_OK;
    }
    CARTAVION_FAKE_NOT_USED(put_MapPresenter(IMapPresenter*))
};

// A map presenter with its map models.
class FakeMapPresenter : public ComObject<FakeMapPresenter, IMapPresenter, IMapPresenterManager> {
public:
    std::vector<ComPtr<FakeMapModel>> mapModels;

    FakeMapModel& AddMap(const std::u16string& folder) {
        auto map = MakeComObject<FakeMapModel>();
        map->path = folder;
        map->presenter = this;
        mapModels.push_back(map);
        return *map;
    }
    CARTAVION_FAKE_NOT_USED(InsertLayerPresenter(ILayerPresenter*))
    CARTAVION_FAKE_NOT_USED(RemoveLayerPresenter(ILayerPresenter*))
    CARTAVION_FAKE_NOT_USED(EnumLayerPresenters(IEnumUnknown**))
    CARTAVION_FAKE_NOT_USED(InsertMapModel(IMapModel*))
    CARTAVION_FAKE_NOT_USED(RemoveMapModel(IMapModel*))
    HRESULT EnumMapModels(IEnumUnknown** ppenum) override {
        auto items = std::make_shared<std::vector<ComPtr<IUnknown>>>();
        for (const auto& m : mapModels) {
            items->push_back(ComPtr<IUnknown>(static_cast<IMapModel*>(m.Get())));
        }
        return Enumerator<IEnumUnknown, InterfaceEnumPolicy<IUnknown>>::Create(std::move(items),
                                                                               ppenum);
    }
};

// A client of the presenter's error events: each event with its texts, in order.
class RecordingErrorSink : public ComObject<RecordingErrorSink, IAMErrorEvents> {
public:
    struct Event {
        std::string kind; // "AM" or "ADO"
        std::string source;
        std::string text;
        std::string statement;
        bool hasModel = false;
    };
    HRESULT OnADOError(BSTR source, BSTR, LONG, BSTR text, BSTR statement,
                       IAMModel* model) override {
        events.push_back({"ADO", U8(source), U8(text), U8(statement), model != nullptr});
        return S_OK;
    }
    HRESULT OnAMError(BSTR source, BSTR description, IAMModel* model, IAMView*) override {
        events.push_back({"AM", U8(source), U8(description), "", model != nullptr});
        return S_OK;
    }
    std::vector<Event> events;
};

// The log written into a file of the test's own.
class LogFile {
public:
    LogFile() : m_path(m_folder.Path() + "/am.log") {
        const std::string descriptor = "0," + m_path + ",,,,";
        m_active = LogConfigureOutput(1, descriptor.c_str(), 0) != 0;
    }
    bool Active() const { return m_active; }
    std::string Text() const {
        std::ifstream in(m_path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

private:
    ScratchFolder m_folder{"amlog"};
    std::string m_path;
    bool m_active = false;
};

// A presenter with the model class registered, an event client connected and a root folder.
class PresenterTest : public ::testing::Test {
protected:
    void SetUp() override {
        addressmonitor::SetAdoVersionTextForTesting(u"2.8");
        auto factory = MakeComObject<ClassFactory>(&CreateComInstance<addressmonitor::CAMModel>);
        CoRegisterClassObject(CLSID_AMModel, factory->GetUnknown(), CLSCTX_INPROC_SERVER,
                              REGCLS_MULTIPLEUSE, &m_cookie);
        ComPtr<IConnectionPoint> point;
        ASSERT_EQ(
            m_presenter->FindConnectionPoint(IID_IAMErrorEvents, point.ReleaseAndGetAddressOf()),
            S_OK);
        ASSERT_EQ(point->Advise(m_sink->GetUnknown(), &m_adviseCookie), S_OK);
        m_root = com::ToUtf16(m_folder.Path());
        // A server geo index keeps its settings in the root folder's "Address": the test's
        // own, never the build's bin folder, where every later process would find it. The
        // module folder stays as it is.
        m_previousProcess = ModuleGlobals::ProcessDirectory();
        m_previousModule = ModuleGlobals::ModuleDirectory();
        std::filesystem::create_directories(m_folder.Path() + "/root");
        modulestartup::StartFrom(ExtPath(com::ToUtf16(m_folder.Path() + "/root/host").c_str()),
                                 FileIn(m_previousModule));
    }
    void TearDown() override {
        // Whatever a test left open is closed, so the next test starts without live models.
        Bstr empty(u"");
        m_presenter->put_Path(empty.b);
        while (!m_presenter->OwnModels().empty()) {
            Bstr path(com::ToUtf16(PathOf(m_presenter->OwnModels().front().Get())));
            ILayerModel* model = nullptr;
            m_presenter->put_ExtraPath(nullptr, path.b, -2, &model);
            if (model != nullptr) {
                model->Release();
            }
            if (!m_presenter->OwnModels().empty() &&
                PathOf(m_presenter->OwnModels().front().Get()) == U8(path.b)) {
                break;
            }
        }
        CoRevokeClassObject(m_cookie);
        addressmonitor::SetAdoVersionTextForTesting(std::nullopt);
        modulestartup::StartFrom(FileIn(m_previousProcess), FileIn(m_previousModule));
    }

    // A file name in folder, as the start-up takes it.
    static ExtPath FileIn(const ExtPath& folder) {
        ExtPath file(folder);
        file.Append(ExtPath(u"file"));
        return file;
    }

    // Writes a geo index at root/Address/<name>.adr/<name><extension>; its path.
    std::u16string WriteGeoIndex(const std::string& name, const std::string& extension) {
        const std::string folder = m_folder.Path() + "/Address/" + name + ".adr";
        std::filesystem::create_directories(folder);
        const std::string path = folder + "/" + name + extension;
        fixtures::WriteGeoIndexSqlite(path, fixtures::SharedGeoIndex());
        return com::ToUtf16(path);
    }
    // An embedded-database geo index at root/Address/<name>.adr/<name>.GDB, made by the
    // schema object with its default columns; its path.
    std::u16string CreateEmbeddedGeoIndex(const std::string& name) {
        const std::string folder = m_folder.Path() + "/Address/" + name + ".adr";
        std::filesystem::create_directories(folder);
        const std::u16string path = com::ToUtf16(folder + "/" + name + ".GDB");
        auto schema = MakeComObject<addressmonitor::CAMSchema>();
        Bstr internal(com::ToUtf16(name));
        Bstr none(u"");
        EXPECT_EQ(schema->put_SchemaName(internal.b, internal.b, none.b), S_OK);
        BSTR root = SysAllocString((u"Provider=IBOLE.Provider.v4;Data Source=" + path).c_str());
        EXPECT_EQ(schema->CreateGeoIndex(&root), S_OK);
        SysFreeString(root);
        return path;
    }
    void WriteFile(const std::string& relative, const std::string& text) {
        const std::filesystem::path path = m_folder.Path() + "/" + relative;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path) << text;
    }

    HRESULT Extra(IMapPresenter* maps, const std::u16string& path, LONG mode,
                  ComPtr<ILayerModel>* out = nullptr) {
        Bstr text(path);
        ILayerModel* model = nullptr;
        const HRESULT hr = m_presenter->put_ExtraPath(maps, text.b, mode, &model);
        if (out != nullptr) {
            *out = ComPtr<ILayerModel>(model);
        }
        if (model != nullptr) {
            model->Release();
        }
        return hr;
    }

    ScratchFolder m_folder{"ampresenter"};
    std::u16string m_root;
    ExtPath m_previousProcess;
    ExtPath m_previousModule;
    DWORD m_cookie = 0;
    DWORD m_adviseCookie = 0;
    ComPtr<addressmonitor::CAMPresenter> m_presenter =
        MakeComObject<addressmonitor::CAMPresenter>();
    ComPtr<RecordingErrorSink> m_sink = MakeComObject<RecordingErrorSink>();
};

} // namespace amtest
