// The names of the street and the town under a pixel point of the view, for its quick info,
// and the default name source over the view's map renderer.

#include "kernel/map/view/MapViewRenderer.h"

#include "common/coord/MercatorGrid.h"
#include "common/text/Utf8String.h"
#include "interfaces/map/StreetViewInterfaces.h"
#include "kernel/geoaccess/cursors/GeoDataCursor.h"
#include "kernel/geoaccess/records/PointReader.h"
#include "kernel/geoquery/AddressInput.h"
#include "kernel/geoquery/CountryTables.h"
#include "kernel/map/MapPresenter.h"
#include "kernel/map/view/MapView.h"
#include "kernel/rendering/renderer/RendererLayers.h"
#include "platform/base/Utf.h"
#include "platform/com/OwnedBstr.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace maps {

namespace {

// Half the side of the square around the point in which a town's symbol counts, in pixels.
constexpr LONG kTownReach = 10;
// The largest distance of a street from the point, in pixels.
constexpr double kStreetReach = 10.0;
// The renderer's searches find this many objects: the nearest.
constexpr int32_t kNearestOnly = 1;

ExtBSTR FromUtf8(const std::string& text) {
    return ExtBSTR(platform::base::Utf8ToUtf16(text).c_str());
}

std::u16string Plain(const ExtBSTR& text) {
    return text.Get() != nullptr ? std::u16string(text.Get(), static_cast<size_t>(text.Length()))
                                 : std::u16string();
}

// The view's map renderer and its map data: the renderer's own searches find the objects, of
// the classes it draws at the current scale.
class RendererNameSource final : public MapNameSource {
public:
    explicit RendererNameSource(CMapRenderer& renderer) : m_renderer(renderer) {}

    bool Ready() override { return m_renderer.IsInitialized(); }
    RECT PixelRect() override { return m_renderer.GetSection(); }

    // The renderer's searches take the number of objects to find as their argument: one, the
    // nearest. The tolerance is not theirs; the caller checks the distance in pixels itself.
    int32_t FindStreet(POINT grid, int32_t /*tolerance*/) override {
        return m_renderer.FindStreetAt(grid, kNearestOnly, m_street);
    }
    // In the names language, as the street is labelled on the map.
    bool StreetName(uint16_t language, ExtBSTR& name) override {
        CStreetLayer* layer = m_renderer.GetStreetLayer();
        std::string text;
        if (layer == nullptr || m_street == 0) {
            return false;
        }
        const std::lock_guard lock(CMapRenderer::GlobalLock());
        if (!layer->GetObjectName(m_street, text, language)) {
            return false;
        }
        name = FromUtf8(text);
        return true;
    }

    int32_t FindTown(POINT grid, int32_t /*tolerance*/, POINT& position) override {
        m_town = 0;
        CTownLayer* layer = m_renderer.GetTownLayer();
        if (layer == nullptr) {
            return -1;
        }
        const std::lock_guard lock(CMapRenderer::GlobalLock());
        ObjectHandle town = 0;
        const int32_t distance = m_renderer.FindTownAt(grid, kNearestOnly, town);
        GeoDataCursor cursor;
        uint8_t part = 0;
        if (distance < 0 || !layer->LoadObject(town, cursor, m_dataSet, part) ||
            cursor.PointReader() == nullptr || !layer->GetObjectPosition(town, position)) {
            return -1;
        }
        m_town = town;
        return distance;
    }
    // The town is read again through a cursor of its own: a cursor kept open between the
    // calls would hold the map data of a renderer that may be uninitialised meanwhile.
    bool TownName(uint16_t language, ExtBSTR& name) override {
        CTownLayer* layer = m_renderer.GetTownLayer();
        if (m_town == 0 || layer == nullptr) {
            return false;
        }
        const std::lock_guard lock(CMapRenderer::GlobalLock());
        GeoDataCursor cursor;
        uint16_t dataSet = 0;
        uint8_t part = 0;
        if (!layer->LoadObject(m_town, cursor, dataSet, part) || cursor.PointReader() == nullptr) {
            return false;
        }
        Utf8String text;
        int32_t found = 0;
        if (cursor.PointReader()->GetName(language, text, found) < 0) {
            return false;
        }
        name = FromUtf8(text.CStr());
        return true;
    }
    ExtBSTR TownCountryCode() override {
        return m_town != 0 ? ExtBSTR(geoquery::CountryText(m_dataSet, 0).c_str()) : ExtBSTR();
    }
    // The renderer's town records carry no postcodes.
    int32_t TownPostcodeCount() override { return 0; }
    bool TownPostcode(int32_t /*index*/, ExtBSTR& /*postcode*/) override { return false; }

private:
    CMapRenderer& m_renderer;
    ObjectHandle m_street = 0;
    ObjectHandle m_town = 0;
    uint16_t m_dataSet = 0;
};

} // namespace

void CMapViewRenderer::SetNameSource(std::unique_ptr<MapNameSource> source) {
    m_nameSource =
        source != nullptr ? std::move(source) : std::make_unique<RendererNameSource>(m_renderer);
}

MapNameSource& CMapViewRenderer::NameSource() {
    if (m_nameSource == nullptr) {
        m_nameSource = std::make_unique<RendererNameSource>(m_renderer);
    }
    return *m_nameSource;
}

uint16_t CMapViewRenderer::NamesLanguage() {
    return geoquery::LanguageIdOfLangId(GeoLanguageID());
}

bool CMapViewRenderer::PixelToGrid(POINT& point) {
    ComPtr<ITransform> transform;
    if (FAILED(m_view.get_Transform(transform.ReleaseAndGetAddressOf())) || transform == nullptr ||
        FAILED(transform->Trans(cfPIXEL, cfMERCATOR, &point, 1))) {
        return false;
    }
    coord::MercatorToGrid(point);
    return true;
}

bool CMapViewRenderer::StreetNameAt(POINT pixel, ExtBSTR& text, int32_t tolerance,
                                    _IKXStreetView* streetView) {
    MapNameSource& source = NameSource();
    if (!source.Ready()) {
        return false;
    }
    POINT grid = pixel;
    if (!PixelToGrid(grid)) {
        return false;
    }
    const int32_t distance = source.FindStreet(grid, tolerance);
    if (distance == -1) {
        return false;
    }
    RECT section{};
    if (FAILED(m_view.get_TrueLogicalRect(&section))) {
        return false;
    }
    const RECT pixels = source.PixelRect();
    const double vertical = (static_cast<double>(section.top) - section.bottom) /
                            (static_cast<double>(pixels.bottom) - pixels.top);
    const double horizontal = (static_cast<double>(section.right) - section.left) /
                              (static_cast<double>(pixels.right) - pixels.left);
    const double unitsPerPixel = std::min(vertical, horizontal);
    if (!(unitsPerPixel > 0.0) || std::round(distance / unitsPerPixel) > kStreetReach) {
        return false;
    }
    ExtBSTR name;
    if (!source.StreetName(NamesLanguage(), name)) {
        return false;
    }
    std::u16string joined = Plain(name);
    if (streetView != nullptr) {
        POINT at = pixel;
        OwnedBstr description;
        if (SUCCEEDED(streetView->get_RoutingFlagQuickInfo(&at, description.Out())) &&
            description.Get() != nullptr) {
            const std::u16string flags = description.Text();
            if (!flags.empty()) {
                if (!joined.empty()) {
                    joined += u" | ";
                }
                joined += flags;
            }
        }
    }
    text = ExtBSTR(joined.c_str());
    return !joined.empty();
}

bool CMapViewRenderer::TownNameAt(POINT pixel, ExtBSTR& text, int32_t tolerance) {
    MapNameSource& source = NameSource();
    if (!source.Ready()) {
        return false;
    }
    POINT grid = pixel;
    if (!PixelToGrid(grid)) {
        return false;
    }
    POINT position{0, 0};
    if (source.FindTown(grid, tolerance, position) == -1) {
        return false;
    }
    coord::ScaleToMercatorOrigin(position);
    ComPtr<ITransform> transform;
    if (FAILED(m_view.get_Transform(transform.ReleaseAndGetAddressOf())) || transform == nullptr ||
        FAILED(transform->Trans(cfMERCATOR, cfPIXEL, &position, 1))) {
        return false;
    }
    if (position.x < pixel.x - kTownReach || position.x > pixel.x + kTownReach ||
        position.y < pixel.y - kTownReach || position.y > pixel.y + kTownReach) {
        return false;
    }
    ExtBSTR name;
    if (!source.TownName(NamesLanguage(), name) || name.Length() <= 0) {
        return false;
    }
    text = name;
    const std::u16string prefix = Plain(source.TownCountryCode()) + u' ';
    const int32_t count = source.TownPostcodeCount();
    if (count <= 0) {
        text = ExtBSTR((prefix + Plain(name)).c_str());
        return true;
    }
    std::u16string lines;
    for (int32_t index = 0; index < count; ++index) {
        ExtBSTR postcode;
        if (!source.TownPostcode(index, postcode)) {
            break;
        }
        if (index > 0) {
            lines += u'\n';
        }
        lines += prefix + Plain(postcode) + u' ' + Plain(name);
    }
    text = ExtBSTR(lines.c_str());
    return true;
}

} // namespace maps
