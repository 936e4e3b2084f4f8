#pragma once
// Stand-ins of the street view tests: a map view with a scale, a renderer facade over a real
// render configuration, a renderer side that records what the view asks of it, a road-attribute
// source that marks chosen segments, a map model that lends a data access manager, and the
// fixture of a view created with its details.

#include "interfaces/map/ClipInterfaces.h"
#include "interfaces/map/Cvn5MapPresenter.h"
#include "interfaces/map/MapInterfaces.h"
#include "kernel/layers/Detail.h"
#include "kernel/layers/streetview/StreetView.h"
#include "kernel/rendering/configuration/RenderConfiguration.h"
#include "testing/doubles/FakeMapView.h"
#include "testing/doubles/FakeNotUsed.h"
#include "testing/doubles/MapAssemblyFakes.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class CDataAccessManager_Impl;

namespace streetviewtest {

// A map view with a scale and a country information address that the test sets.
class ScaledMapView : public testing_fakes::FakeMapView {
public:
    HRESULT get_Scale(double* out) override {
        *out = scale;
        return S_OK;
    }
    HRESULT get_CountryInfo(intptr_t* out) override {
        *out = countryInfo;
        return S_OK;
    }
    HRESULT get_Clip(IClip** out) override {
        *out = ComPtr<IClip>(clip).Detach();
        return *out != nullptr ? S_OK : E_FAIL;
    }
    double scale = 0.1;
    intptr_t countryInfo = 0;
    ComPtr<IClip> clip; // none: get_Clip fails
};

// A clip that keeps only its two margins.
class MarginClip : public ComObject<MarginClip, IClip> {
public:
    HRESULT Clear() override { return S_OK; }
    HRESULT Rectangle(const RECT*, EClipFlags) override { return S_OK; }
    HRESULT Ellipse(const RECT*, EClipFlags) override { return S_OK; }
    HRESULT Polygon(const POINT*, LONG, EClipFlags) override { return S_OK; }
    HRESULT text(const RECT*, EClipFlags, RECT*) override { return S_OK; }
    HRESULT get_AdditionalSpace(LONG* pixels) override {
        *pixels = additional;
        return S_OK;
    }
    HRESULT put_AdditionalSpace(LONG pixels) override {
        additional = pixels;
        return S_OK;
    }
    HRESULT get_CheckSpace(LONG* pixels) override {
        *pixels = check;
        return S_OK;
    }
    HRESULT put_CheckSpace(LONG pixels) override {
        check = pixels;
        return S_OK;
    }
    LONG additional = 0;
    LONG check = 0;
};

class ConfigurationFacade : public MapRendererFacade {
public:
    virtual ~ConfigurationFacade() = default;
    CRenderConfiguration* GetRenderConfiguration() override { return &configuration; }
    intptr_t Address() { return reinterpret_cast<intptr_t>(static_cast<MapRendererFacade*>(this)); }
    CRenderConfiguration configuration;
};

// What the view asked of the renderer.
struct RendererLog {
    std::vector<std::pair<uint32_t, uint32_t>> passes;
    bool signCallback = false;
    bool lineCallback = false;
    int tileLists = 0;
    size_t lastTileCount = 0;
    struct Signs {
        std::vector<int32_t> bitmaps;
        POINT pixel;
        int32_t pass;
        bool framed;
    };
    std::vector<Signs> signs;
    double scaleFactor = 64.0;
    // The frame's projection: a map point lies this far from its pixel.
    POINT pixelOffset{0, 0};
    // The layers registered, in order; a refusing renderer answers handle 0.
    std::vector<CLayer*> layers;
    bool refuseLayers = false;
    // The renderer the road-attribute layer is bound to; none by default.
    CMapRenderer* mapRenderer = nullptr;
};

class RecordingRenderer : public StreetRenderer {
public:
    explicit RecordingRenderer(RendererLog& log) : m_log(log) {}
    void RenderPasses(uint32_t first, uint32_t last) override {
        m_log.passes.emplace_back(first, last);
    }
    double ScaleFactor() const override { return m_log.scaleFactor; }
    void SetSignCallback(SegmentHook1 hook, void*) override {
        m_log.signCallback = hook != nullptr;
    }
    void SetLineCallback(SegmentHook2 hook, void*) override {
        m_log.lineCallback = hook != nullptr;
    }
    void SetRoadAttributeTiles(const std::vector<SegmentCollectRequest>& tiles) override {
        ++m_log.tileLists;
        m_log.lastTileCount = tiles.size();
    }
    void AddSignBitmaps(const std::vector<int32_t>& bitmaps, POINT pixel, int32_t pass,
                        bool framed) override {
        m_log.signs.push_back({bitmaps, pixel, pass, framed});
    }
    POINT ToPixel(POINT map) const override {
        return POINT{map.x + m_log.pixelOffset.x, map.y + m_log.pixelOffset.y};
    }
    int32_t AddLayer(CLayer* layer) override {
        if (m_log.refuseLayers) {
            return 0;
        }
        m_log.layers.push_back(layer);
        return static_cast<int32_t>(m_log.layers.size());
    }
    void RemoveLayer(int32_t handle) override {
        if (handle > 0 && static_cast<size_t>(handle) <= m_log.layers.size()) {
            m_log.layers[static_cast<size_t>(handle) - 1] = nullptr;
        }
    }
    CMapRenderer* Renderer() const override { return m_log.mapRenderer; }

private:
    RendererLog& m_log;
};

// Attributes of chosen segments (by the key's tileX), tiles of every rectangle asked.
struct AttributeLog {
    std::map<uint16_t, SegmentAttributes> segments;
    int tileRequests = 0;
    std::vector<RoutingFlagLabel> labels;
    std::vector<RoadEditorContext> contexts; // every context given, in order
};

class MarkedSegments : public IRoadAttributeSource {
public:
    explicit MarkedSegments(AttributeLog& log) : m_log(log) {}
    bool ReadAttributes(const SegmentKey& key, SegmentAttributes& attributes) override {
        auto found = m_log.segments.find(key.tileX);
        if (found == m_log.segments.end()) {
            return false;
        }
        attributes = found->second;
        return true;
    }
    std::vector<SegmentCollectRequest> CollectTiles(const RECT&, bool) override {
        ++m_log.tileRequests;
        return {SegmentCollectRequest{1, m_keys, nullptr}};
    }
    std::vector<RoutingFlagLabel> RoutingFlagLabels() override { return m_log.labels; }
    void SetRoadEditorContext(const RoadEditorContext& context) override {
        m_log.contexts.push_back(context);
    }

private:
    AttributeLog& m_log;
    int32_t m_keys[1] = {0x00010001};
};

// A value present in direction 1, 2 or both.
inline std::array<std::optional<RoadAttributeValue>, 2> Flag(bool direction1, bool direction2) {
    std::array<std::optional<RoadAttributeValue>, 2> values;
    if (direction1) {
        values[0] = RoadAttributeValue{RoadAttributeValue::kShort, 1, 0.0, {}};
    }
    if (direction2) {
        values[1] = RoadAttributeValue{RoadAttributeValue::kShort, 1, 0.0, {}};
    }
    return values;
}

// A map model that is its own presenter and lends a data access manager (or none).
class LendingMapModel
    : public ComObject<LendingMapModel, IMapModel, IMapPresenter, _ICvn5MapPresenter> {
public:
    HRESULT get_Path(BSTR* out) override {
        *out = SysAllocString(path.c_str());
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
    CARTAVION_FAKE_NOT_USED(InsertLayerModel(ILayerModel*))
    CARTAVION_FAKE_NOT_USED(RemoveLayerModel(ILayerModel*))
    CARTAVION_FAKE_NOT_USED(EnumLayerModels(GUID, BSTR, IEnumUnknown**))
    CARTAVION_FAKE_NOT_USED(InsertLayerPresenter(ILayerPresenter*))
    CARTAVION_FAKE_NOT_USED(RemoveLayerPresenter(ILayerPresenter*))
    CARTAVION_FAKE_NOT_USED(EnumLayerPresenters(IEnumUnknown**))
    CARTAVION_FAKE_NOT_USED(get_KXVersion(BSTR*))
    HRESULT get_DataAccessManager(intptr_t* out) override {
        ++managerRequests;
        *out = reinterpret_cast<intptr_t>(manager);
        return S_OK;
    }

    std::u16string path;
    CDataAccessManager_Impl* manager = nullptr;
    int managerRequests = 0;
};

// A street view made with its details, attached to a scaled map view with a render
// configuration and a recording renderer.
class StreetViewFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(CStreetView::Create(m_view), S_OK);
        m_map->offersRendering = true;
        m_map->rendererAddress = m_facade.Address();
        m_map->scaleCorrection = 1.0;
    }
    void TearDown() override {
        if (m_view) {
            m_view->put_LayerModel(nullptr);
            m_view->put_MapView(nullptr);
        }
    }
    void Attach() {
        m_view->UseRenderer(std::make_unique<RecordingRenderer>(m_log));
        ASSERT_EQ(m_view->put_MapView(m_map->GetUnknown()), S_OK);
    }
    int Refreshes() const { return m_map->refreshes; }

    mapfakes::ClassRegistration m_detailClass{CLSID_Detail, &CDetail::Create};
    ConfigurationFacade m_facade;
    ComPtr<ScaledMapView> m_map = MakeComObject<ScaledMapView>();
    RendererLog m_log;
    ComPtr<CStreetView> m_view;
};

} // namespace streetviewtest
