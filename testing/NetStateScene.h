#pragma once
// The net state's scene for its tests and its benchmark: a map drawn by the fixture builder and
// a SQLite road-editor database from the shipped schema in a scratch folder, the routing
// module's real layer management over recording stand-ins of its layer control and layer
// access, a map model that answers its path, layer models and presenter, and a route lister
// link that records what the net state asks of the route lister. It knows no test framework:
// a failed step throws. The tests' GoogleTest fixture is in NetStateFixture.h.

#include "roadeditor/netstate/NetState.h"

#include "interfaces/kernel/LayerModelInterfaces.h"
#include "interfaces/map/Cvn5MapPresenter.h"
#include "interfaces/map/MapInterfaces.h"
#include "kernel/geoaccess/access/DataAccessManager.h"
#include "kernel/network/RtgMapData.h"
#include "platform/base/Utf.h"
#include "platform/com/ClassFactory.h"
#include "platform/com/EnumUnknown.h"
#include "platform/com/SafeArray.h"
#include "roadeditor/core/RoadEditorImpl.h"
#include "roadeditor/database/REDBAccess.h"
#include "roadeditor/layers/RELayerInfo.h"
#include "routing/engine/layers/LayerManagement.h"
#include "testing/BuildPaths.h"
#include "testing/ErrorInfoReader.h"
#include "testing/FixtureCheck.h"
#include "testing/RoadEditorDatabase.h"
#include "testing/ScratchFolder.h"
#include "testing/builders/MapFixtureBuilder.h"
#include "testing/doubles/LayerManagementFakes.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <vector>

namespace netstatetest {

// The routing layer access that the layer access lent by get_LayerAccess (the kernel's
// interface) reads through; null for a null address.
inline rtg::LayerAccess* LentLayerAccess(intptr_t address) {
    auto* kernel = reinterpret_cast<RELayerAccess*>(address); // NOLINT
    return kernel != nullptr ? static_cast<rtg::KernelLayerAccess*>(kernel)->Bound() : nullptr;
}

inline const std::string kSqliteScript =
    fixtures::FromProgramFolder(CARTAVION_ROADEDITOR_SCHEMA_DIR "/roadeditor.sqlite.sql");
inline const char* const kSketch = R"(map:
  a-------b
  e---f
ways:
  ab "Lange Straße" class=local
  ef "Kurzweg" class=local
countries:
  276 "Germany" deu columns=0-40
)";
inline constexpr mapfixture::BuildOptions kOptions{.originColumn = 16384, .originRow = 16384};
inline constexpr CLSID kRouteListerClass = MakeGuid("272D8BE8-D8D4-497C-8B7A-F18E02659566");

class Placeholder final : public ComObject<Placeholder, IUnknown> {};

class ListEnumerator final : public ComObject<ListEnumerator, IEnumUnknown> {
public:
    explicit ListEnumerator(std::vector<ComPtr<IUnknown>> items) : m_items(std::move(items)) {}
    HRESULT Next(ULONG count, IUnknown** out, ULONG* fetched) override {
        ULONG n = 0;
        for (; n < count && m_next < m_items.size(); ++n, ++m_next) {
            out[n] = ComPtr<IUnknown>(m_items[m_next]).Detach();
        }
        if (fetched != nullptr) {
            *fetched = n;
        }
        return n == count ? S_OK : S_FALSE;
    }
    HRESULT Skip(ULONG count) override {
        m_next += count;
        return S_OK;
    }
    HRESULT Reset() override {
        m_next = 0;
        return S_OK;
    }
    HRESULT Clone(IEnumUnknown**) override { return E_NOTIMPL; }

private:
    std::vector<ComPtr<IUnknown>> m_items;
    size_t m_next = 0;
};

// The kernel's map presenter with a chosen platform version.
class FakePresenter final : public ComObject<FakePresenter, IMapPresenter, _ICvn5MapPresenter> {
public:
    HRESULT InsertLayerPresenter(ILayerPresenter*) override { return E_NOTIMPL; }
    HRESULT RemoveLayerPresenter(ILayerPresenter*) override { return E_NOTIMPL; }
    HRESULT EnumLayerPresenters(IEnumUnknown**) override { return E_NOTIMPL; }
    HRESULT get_KXVersion(BSTR* out) override {
        *out = SysAllocStringLen(version.data(), static_cast<UINT>(version.size()));
        return S_OK;
    }
    HRESULT get_DataAccessManager(intptr_t* out) override {
        *out = reinterpret_cast<intptr_t>(manager);
        return S_OK;
    }
    std::u16string version = u"5.0.85.4";
    CDataAccessManager_Impl* manager = nullptr;
};

class FakeMapModel final : public ComObject<FakeMapModel, IMapModel, IMapModelManager> {
public:
    HRESULT get_Path(BSTR* out) override {
        const std::u16string text = platform::base::Utf8ToUtf16(path);
        *out = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
        return S_OK;
    }
    HRESULT put_Path(BSTR) override { return E_NOTIMPL; }
    HRESULT get_VisibleName(BSTR*) override { return E_NOTIMPL; }
    HRESULT put_VisibleName(BSTR) override { return E_NOTIMPL; }
    HRESULT get_Name(BSTR*) override { return E_NOTIMPL; }
    HRESULT get_TotalRect(RECT*) override { return E_NOTIMPL; }
    HRESULT get_ID(LONG*) override { return E_NOTIMPL; }
    HRESULT get_Version(LONG*, LONG*) override { return E_NOTIMPL; }
    HRESULT get_ReleaseDate(LONG*, LONG*, LONG*) override { return E_NOTIMPL; }
    HRESULT get_SubMaps(BSTR*) override { return E_NOTIMPL; }
    HRESULT InsertLayerModel(ILayerModel*) override { return E_NOTIMPL; }
    HRESULT RemoveLayerModel(ILayerModel*) override { return E_NOTIMPL; }
    HRESULT EnumLayerModels(GUID clsid, BSTR, IEnumUnknown** out) override {
        std::vector<ComPtr<IUnknown>> items;
        if (clsid == CLSID_StreetModel && streetModel) {
            items.push_back(streetModel);
        }
        if (clsid == kRouteListerClass && routeLister) {
            items.push_back(routeLister);
        }
        *out = MakeComObject<ListEnumerator>(std::move(items)).Detach();
        return S_OK;
    }
    HRESULT InsertMapView(IMapView*) override { return E_NOTIMPL; }
    HRESULT RemoveMapView(IMapView*) override { return E_NOTIMPL; }
    HRESULT EnumMapViews(IEnumUnknown**) override { return E_NOTIMPL; }
    HRESULT get_MapPresenter(IMapPresenter** out) override {
        *out = ComPtr<IMapPresenter>(presenter).Detach();
        return S_OK;
    }
    HRESULT put_MapPresenter(IMapPresenter*) override { return E_NOTIMPL; }

    std::string path;
    ComPtr<IUnknown> streetModel = MakeComObject<Placeholder>();
    ComPtr<IUnknown> routeLister = MakeComObject<Placeholder>();
    ComPtr<FakePresenter> presenter = MakeComObject<FakePresenter>();
};

// Records the street models registered with the route lister, and whether the net state's core
// was still there at each call.
class RecordingLink final : public RouteListerLink {
public:
    HRESULT PutRoadEditorInterface(IUnknown*, IUnknown* streetModel) override {
        intptr_t core = 0;
        if (netState != nullptr) {
            netState->get_KXRoadEditor(&core);
        }
        registered.push_back(streetModel);
        coreAlive.push_back(core != 0);
        return S_OK;
    }
    rtg::CLayerManagement* GetLayerManagement(IUnknown*) override { return management; }
    HRESULT RegisterForRefresh(IUnknown*, IUnknown* view) override {
        views.push_back(view);
        return S_OK;
    }
    CoNetState* netState = nullptr;
    rtg::CLayerManagement* management = nullptr;
    std::vector<IUnknown*> registered;
    std::vector<bool> coreAlive;
    std::vector<IUnknown*> views;
};

inline ComPtr<CoNetState> NewNetState() {
    return MakeComObject<CoNetState>();
}

inline BSTR Bstr(const std::string& text) {
    const std::u16string wide = platform::base::Utf8ToUtf16(text);
    return SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
}

inline std::string Description() {
    return platform::base::Utf16ToUtf8(fixtures::TakeThreadError().description);
}

class NetStateScene {
protected:
    // Draws the map, writes the database and wires m_state; Stop undoes what stays behind.
    void Start() {
        RtgMapData::SetCurrent(nullptr);
        m_manager = std::make_unique<CDataAccessManager_Impl>(
            WideString::FromUtf8((m_mapFolder.Path() + "/none.ini").c_str()));
        mapfixture::BuildMap(mapfixture::ParseSketch(m_sketchText), m_mapFolder.Path() + "/",
                             *m_manager->GetFileCache(), kOptions);
        m_dbPath = m_mapFolder.Path() + "/RoadEditor.mdb";
        fixtures::WriteRoadEditorSqlite(m_dbPath, kSqliteScript, true);
        fixtures::Require(m_management.SetRELayerPath(m_mapFolder.Path() + "/layers"),
                          "the road-editor layer folder");
        m_model->path = m_mapFolder.Path() + "/";
        m_model->presenter->manager = m_manager.get();
        m_link.management = &m_management;
        Wire(m_state.Get());
    }
    void Stop() {
        m_state.Reset();
        RtgMapData::SetCurrent(nullptr);
    }
    void Wire(CoNetState* state) {
        m_link.netState = state;
        state->SetRouteListerLink(&m_link);
        fixtures::Require(state->put_DataAccessManager(0) == S_OK, "the net state's manager");
        fixtures::Require(state->put_MapModel(m_model->GetUnknown()) == S_OK,
                          "the net state's map model");
    }
    HRESULT Attach(CoNetState* state, const std::string& path) {
        BSTR text = Bstr(path);
        const HRESULT hr = state->put_TablePath(text);
        SysFreeString(text);
        return hr;
    }

    // The map drawn; a derived scene may choose another before Start.
    const char* m_sketchText = kSketch;
    ScratchFolder m_mapFolder{"renetstate"};
    std::string m_dbPath;
    std::unique_ptr<CDataAccessManager_Impl> m_manager;
    rtg::testing::RecordingLayerFactory m_factory;
    rtg::CLayerManagement m_management{&m_factory};
    ComPtr<FakeMapModel> m_model = MakeComObject<FakeMapModel>();
    RecordingLink m_link;
    ComPtr<CoNetState> m_state = NewNetState();
};

// A layer file of an attribute set that exists only in a folder: the file and its info file.
inline void WriteSetLayer(const std::string& folder, const std::string& file,
                          const std::string& set) {
    std::filesystem::create_directories(folder);
    std::ofstream(folder + "/" + file) << "layer";
    RELayerInfo info;
    info.layerPath = AnsiString((folder + "/" + file).c_str());
    info.AttributeSetName = AnsiString(set.c_str());
    WriteLayerInfo(info);
}

// The names of the considered sets, most important first.
inline std::vector<std::string> Names(const CoNetState& state) {
    std::vector<std::string> names;
    for (const auto& entry : state.AttributeSets()) {
        names.emplace_back(entry.name.CStr() == nullptr ? "" : entry.name.CStr());
    }
    return names;
}

} // namespace netstatetest
