#pragma once
// What the town view tests share: the view made through its class's creation (so the Detail
// object is made in final construction), served in process with a recording clip; a map view
// whose scale the test sets, with a renderer that owns a real render configuration and records
// the bands it is asked to draw.

#include "interfaces/map/ClipInterfaces.h"
#include "kernel/geoaccess/cache/FileCache.h"
#include "kernel/layers/Detail.h"
#include "kernel/layers/builtin/LocatingEngineRecordset.h"
#include "kernel/layers/builtin/MapSearchSource.h"
#include "kernel/layers/builtin/TownModel.h"
#include "kernel/layers/builtin/TownRecord.h"
#include "kernel/layers/townview/TownView.h"
#include "kernel/rendering/configuration/RenderConfiguration.h"
#include "testing/ScratchFolder.h"
#include "testing/SelectionServerInProcess.h"
#include "testing/builders/MapFixtureBuilder.h"
#include "testing/doubles/LinearTransform.h"
#include "testing/doubles/MapAssemblyFakes.h"
#include "testing/doubles/NavigatingMapView.h"

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace townviewtest {

// A renderer whose configuration is real and whose bands are recorded as {from, to}.
class RecordingRenderer : public MapRendererFacade {
public:
    virtual ~RecordingRenderer() = default;
    CRenderConfiguration* GetRenderConfiguration() override { return &configuration; }
    bool RenderMap(bool, bool, bool, uint32_t from, uint32_t to) override {
        bands.emplace_back(from, to);
        return true;
    }
    double GetScaleFactor() const override { return scaleFactor; }
    intptr_t Address() { return reinterpret_cast<intptr_t>(static_cast<MapRendererFacade*>(this)); }

    CRenderConfiguration configuration;
    std::vector<std::pair<uint32_t, uint32_t>> bands;
    double scaleFactor = 1.0;
};

// A clip where every place is free: it records the text requests and answers them with the
// rectangle it was given (or S_FALSE when the test says the place is taken).
class RecordingClip : public ComObject<RecordingClip, IClip> {
public:
    struct Request {
        RECT symbol;
        EClipFlags flags;
        RECT text;
    };
    HRESULT Clear() override { return S_OK; }
    HRESULT Rectangle(const RECT*, EClipFlags) override { return S_OK; }
    HRESULT Ellipse(const RECT*, EClipFlags) override { return S_OK; }
    HRESULT Polygon(const POINT*, LONG, EClipFlags) override { return S_OK; }
    HRESULT text(const RECT* symbol, EClipFlags flags, RECT* textRect) override {
        requests().push_back(Request{*symbol, flags, *textRect});
        return taken() ? S_FALSE : S_OK;
    }
    HRESULT get_AdditionalSpace(LONG* pixels) override {
        *pixels = additional();
        return S_OK;
    }
    HRESULT put_AdditionalSpace(LONG pixels) override {
        additional() = pixels;
        return S_OK;
    }
    HRESULT get_CheckSpace(LONG* pixels) override {
        *pixels = check();
        return S_OK;
    }
    HRESULT put_CheckSpace(LONG pixels) override {
        check() = pixels;
        return S_OK;
    }

    // What every clip of the test saw (the view makes a new one per paint).
    static std::vector<Request>& requests() {
        static std::vector<Request> all;
        return all;
    }
    static bool& taken() {
        static bool value = false;
        return value;
    }
    static LONG& additional() {
        static LONG value = -1;
        return value;
    }
    static LONG& check() {
        static LONG value = -1;
        return value;
    }
    static void Forget() {
        requests().clear();
        taken() = false;
        additional() = -1;
        check() = -1;
    }
};

inline HRESULT CreateRecordingClip(IUnknown* outer, REFIID riid, void** ppv) noexcept {
    if (outer != nullptr) {
        return CLASS_E_NOAGGREGATION;
    }
    return MakeComObject<RecordingClip>()->QueryInterface(riid, ppv);
}

// Towns with long names and postcodes, one at each of the nodes a, b and c.
inline const char* const kTownSketch = R"(
map:
  a-----b
  |
  c
ways:
  ab "Hauptstrasse" class=local
  ac "Nebenweg" class=residential
countries:
  49 "Germany" deu columns=0-39
towns:
  "Frankfurt am Main" country=49 state="Hessen" postcodes=60311 class=2 at=a
  "Bad Homburg vor der Hoehe" country=49 state="Hessen" postcodes=61348 class=5 at=b
  "Oberursel" country=49 state="Hessen" postcodes=61440 class=8 at=c
)";

// The address search installed as the kernel module installs it on load (the town layer's
// predicates need its engine) while the object lives.
class AddressSearchInstalled {
public:
    AddressSearchInstalled() { builtinlayers::InstallAddressSearch(true); }
    ~AddressSearchInstalled() { builtinlayers::InstallAddressSearch(false); }
    AddressSearchInstalled(const AddressSearchInstalled&) = delete;
    AddressSearchInstalled& operator=(const AddressSearchInstalled&) = delete;
};

// The town map written into a scratch folder and a town model opened on it, with the address
// search installed.
class TownMap {
public:
    TownMap() {
        const std::string folder = m_scratch.File("map");
        std::filesystem::create_directories(folder);
        FileCache cache(WideString::FromUtf8((folder + "/KxCacheSettings.ini").c_str()));
        const mapfixture::Sketch sketch = mapfixture::ParseSketch(kTownSketch);
        mapfixture::BuildMap(sketch, folder, cache);
        for (const char node : {'a', 'b', 'c'}) {
            const auto [x, y] = mapfixture::GridPosition(sketch, *sketch.FindNode(node));
            nodes.push_back(POINT{builtinlayers::GridToMapUnits(x, builtinlayers::kMapGridScale),
                                  builtinlayers::GridToMapUnits(y, builtinlayers::kMapGridScale)});
        }
        EXPECT_EQ(
            CreateComInstance<builtinlayers::CTownModel>(nullptr, IID_ILayerModel, model.PutVoid()),
            S_OK);
        // The layer's path names it, and with it the view's settings section.
        const ExtBSTR layerPath((folder + "/Town.twn").c_str());
        EXPECT_EQ(model->put_Path(layerPath.Get()), S_OK);
        ComPtr<IGeoConnection> connection;
        EXPECT_EQ(model->QueryInterface(IID_IGeoConnection, connection.PutVoid()), S_OK);
        const ExtBSTR path((folder + "/").c_str());
        EXPECT_EQ(connection->Open(path.Get(), nullptr, nullptr, 0), S_OK);
    }

    AddressSearchInstalled addressSearch; // outlives the model
    std::vector<POINT> nodes;             // a, b, c in map units
    ComPtr<ILayerModel> model;

private:
    ScratchFolder m_scratch{"townview"};
};

// The view with its exposed render set-up, and the render set-up's pending-change test.
class TestTownView : public townview::CTownView {
public:
    using CRenderedLayerView::RenderSetup;
};

class TownViewFixture : public ::testing::Test {
protected:
    void SetUp() override {
        RecordingClip::Forget();
        ComPtr<ITownView2> created;
        ASSERT_EQ(CreateComInstance<TestTownView>(nullptr, IID_ITownView2, created.PutVoid()),
                  S_OK);
        m_view = ComPtr<TestTownView>(static_cast<TestTownView*>(created.Get()));
        m_map->offersRendering = true;
        m_map->rendererAddress = m_renderer.Address();
        m_map->transform = ComPtr<ITransform>(static_cast<ITransform*>(m_transform.Get()));
        m_map->scale = 20.0;
    }
    void TearDown() override {
        m_view->put_LayerModel(nullptr);
        m_view->put_MapView(nullptr);
    }

    void Attach() { ASSERT_EQ(m_view->put_MapView(m_map->GetUnknown()), S_OK); }
    ITownView2& Settings() { return *m_view.Get(); }

    // The priorities InitPaint reports.
    std::vector<ULONG> InitPaint() {
        ULONG priorities[32] = {};
        LONG count = -1;
        EXPECT_EQ(m_view->InitPaint(0, 0, RECT{0, 0, 640, 480}, priorities, &count), S_OK);
        return {priorities, priorities + std::max<LONG>(count, 0)};
    }

    testing_fakes::SelectionServerInProcess m_selectionServer;
    mapfakes::ClassRegistration m_detailClass{CLSID_Detail, &CDetail::Create};
    mapfakes::ClassRegistration m_clipClass{CLSID_Clip, &CreateRecordingClip};
    RecordingRenderer m_renderer;
    ComPtr<testing_fakes::LinearTransform> m_transform =
        MakeComObject<testing_fakes::LinearTransform>();
    ComPtr<testing_fakes::NavigatingMapView> m_map =
        MakeComObject<testing_fakes::NavigatingMapView>();
    ComPtr<TestTownView> m_view;
};

} // namespace townviewtest
