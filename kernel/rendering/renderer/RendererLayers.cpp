/*
 * Gives the map's towns, streets, backgrounds, sea, heights and added traces their switches,
 * object lookups and drawing passes. The town, street and background switches live in the shared
 * render configuration, so without one their setters do nothing and their getters answer false or
 * 0. A lookup takes two steps: a search returns object handles, and the name, position or class
 * calls then load a handle into a cursor of their own. Sea, heights and traces draw themselves,
 * but only in a pass whose priority bounds fit them and not in the final pass. Traces are the one
 * kind of object held here, each under an id that later calls use.
 */
#include "kernel/rendering/renderer/RendererLayers.h"

#include "kernel/geoaccess/GeoPredicates.h"
#include "kernel/geoaccess/access/ObjectHandle.h"
#include "kernel/geoaccess/cursors/GeoDataCursor.h"
#include "kernel/geoaccess/records/LineReader.h"
#include "kernel/geoaccess/records/PointReader.h"
#include "kernel/rendering/configuration/RenderConfiguration.h"
#include "kernel/rendering/engines/GraphicEngineManager.h"
#include "kernel/rendering/raster/Bitmap24.h"
#include "kernel/rendering/renderer/GeoObjectCollector.h"
#include "kernel/rendering/renderer/MapLevelRenderer.h"

#include <algorithm>
#include <cmath>

namespace {

// These values go into the layers' priority lists. The area layers compare theirs with the upper
// bound of a drawing pass, so a changed value needs a pass that ends exactly there.
constexpr int32_t kTownPriorityLow = 525;
constexpr int32_t kTownPriorityHigh = 25000;
constexpr int32_t kStreetPriorityLow = 149;
constexpr int32_t kStreetPriorityHigh = 1000;
constexpr int32_t kBackgroundPriority = 80;
constexpr int32_t kSeaPriority = 60;
constexpr int32_t kHeightPriority = 20;
// The sea layer draws only below this view level.
constexpr int32_t kSeaLevelLimit = 6;
// The width type whose current street width widens traces of width 0 or less.
constexpr int kTraceWidthType = 1;
// The bitmap operation's option that makes its transparent colour count.
constexpr uint32_t kTransparentColour = 0xFFFFFF;

// The map position of an object's first point: its tile origin plus the point.
POINT TileOrigin(ObjectHandle handle) {
    // The upper half of the handle holds the tile: 15 bits of column from bit 17, 15 bits of row
    // from bit 2, and two low bits that are dropped here. An upper half of 393236, which is 3 *
    // 131072 + 5 * 4, gives column 3 and row 5.
    const uint32_t high = static_cast<uint32_t>(handle >> 32);
    return {static_cast<int32_t>(high >> 17) * kTileSpan,
            static_cast<int32_t>((high >> 2) & 0x7fff) * kTileSpan};
}

// Map rectangles grow upwards: the top is the larger y.
GeoRectI LimitOf(const RECT& rect) {
    // The sides are sorted, so a rectangle given in either direction works. Left 10, top 5, right
    // 2, bottom 30 becomes left 2, top 30, right 10, bottom 5.
    return {std::min(rect.left, rect.right), std::max(rect.top, rect.bottom),
            std::max(rect.left, rect.right), std::min(rect.top, rect.bottom)};
}

// Shared by the town and street searches, which differ in object kind, handle form and level. The
// result is empty when the search or the configuration is absent, so callers need only test for an
// empty list.
std::vector<LayerHit> Nearest(CGeoSearch* search, CRenderConfiguration* config, int32_t kind,
                              int32_t form, double x, double y, uint8_t level, int32_t count,
                              uint16_t maxCategory = UINT8_MAX) {
    std::vector<LayerHit> hits;
    if (search == nullptr || config == nullptr) {
        return hits;
    }
    GeoResultList list(kind, form);
    std::vector<double> distances;
    const qorlib::CPointF point{x, y};
    const GeoRectI limit = LimitOf(config->GetMapRect());
    // Clamping comes before the narrowing to 16 bits, so that no count can wrap. A count of 0 or
    // below asks for one hit, and 500 asks for 100.
    const uint16_t maxCount = static_cast<uint16_t>(std::clamp(count, 1, 100));
    // The current map rectangle is passed as the limit, so the same point can give other hits
    // after the view has moved.
    search->NearestSearch(&point, 0, maxCategory, 1, maxCount, list, distances, false, false, 0,
                          level, &limit);
    for (uint32_t i = 0; i < list.GetCount(); ++i) {
        // Handles and distances come back in two separate lists paired by index. A handle without
        // a distance gets 0.0, so a distance of 0 does not prove an exact hit.
        hits.push_back({list.HandleAt(i), i < distances.size() ? distances[i] : 0.0});
    }
    return hits;
}

} // namespace

// ---- Town layer ----

CTownLayer::CTownLayer(CRenderConfiguration* config, CGeoSearch* search)
    : CLabelPointLayer("town", config), m_search(search) {
    m_priorities = {kTownPriorityLow, kTownPriorityHigh};
}

// The type is ignored: town names have a single switch, which is kept in the configuration and not
// in the layer.
void CTownLayer::SetVisible(bool on, int32_t /*type*/) {
    if (m_config != nullptr) {
        m_config->Town().SetNamesVisible(on);
        MarkChanged();
    }
}

bool CTownLayer::IsVisible(int32_t /*type*/) const {
    return m_config != nullptr && m_config->Town().GetNamesVisible();
}

void CTownLayer::SetValue(double value) {
    if (m_config != nullptr) {
        m_config->Town().SetDimFactor(value);
    }
}

double CTownLayer::GetValue() const {
    return m_config != nullptr ? m_config->Town().GetDimFactor() : 0.0;
}

void CTownLayer::SetByteOption(uint8_t value) {
    if (m_config != nullptr) {
        // The option is stored as a signed byte and turned back by the getter, so the whole byte
        // range survives: 255 is held as -1 and read again as 255.
        m_config->Town().SetDetail(static_cast<int8_t>(value));
        MarkChanged();
    }
}

uint8_t CTownLayer::GetByteOption() const {
    return m_config != nullptr ? static_cast<uint8_t>(m_config->Town().GetDetail()) : 0;
}

// Returns the layer's own list, emptied. Each call discards the points put there before, and the
// reference must not outlive the layer.
std::vector<LabelPoint>& CTownLayer::CollectLabelPoints() {
    m_points.clear();
    return m_points;
}

// The caller chooses the level here, unlike in the street search. The renderer's town lookup
// passes 1 whatever level is shown, and limits the classes by the current scale instead.
std::vector<LayerHit> CTownLayer::NearestSearch(double x, double y, uint8_t level, int32_t count,
                                                uint16_t maxClass) {
    return Nearest(m_search, m_config, geosearch::kPoints, geosearch::kPointHandles, x, y, level,
                   count, maxClass);
}

// The object methods below all load through this call, each with a fresh cursor, so no lookup
// depends on an earlier one. A layer built without a search finds nothing.
bool CTownLayer::LoadObject(ObjectHandle handle, GeoDataCursor& cursor, uint16_t& dataSet,
                            uint8_t& part) {
    return m_search != nullptr && m_search->FindObjectByHandle(handle, cursor, dataSet, part);
}

bool CTownLayer::GetObjectPosition(ObjectHandle handle, POINT& position) {
    GeoDataCursor cursor;
    uint16_t dataSet = 0;
    uint8_t part = 0;
    // The end test matters as much as the load: a cursor can be loaded and yet stand on no point,
    // and then there is nothing to read.
    if (!LoadObject(handle, cursor, dataSet, part) || cursor.PointReader() == nullptr ||
        cursor.PointReader()->IsEOF()) {
        return false;
    }
    int32_t column = 0;
    int32_t row = 0;
    cursor.PointReader()->GetPosition(column, row);
    const POINT origin = TileOrigin(handle);
    // The reader gives the point relative to its tile, so the tile's origin, taken from the
    // handle, has to be added to get a map position.
    position = {origin.x + column, origin.y + row};
    return true;
}

// The name is written only on success. On failure the caller's string keeps its old content, so
// the result must be tested before the string is used.
bool CTownLayer::GetObjectName(ObjectHandle handle, std::string& name) {
    GeoDataCursor cursor;
    uint16_t dataSet = 0;
    uint8_t part = 0;
    if (!LoadObject(handle, cursor, dataSet, part) || cursor.PointReader() == nullptr ||
        cursor.PointReader()->IsEOF()) {
        return false;
    }
    Utf8String text;
    int32_t language = 0;
    if (cursor.PointReader()->GetName(0, text, language) < 0) {
        return false;
    }
    name = text.CStr();
    return true;
}

// Builds one string from the data set id, a semicolon and the name variants parted by bars, for
// example 12;Wien|Vienna. Variants that cannot be read are left out together with their separator.
bool CTownLayer::GetObjectNames(ObjectHandle handle, std::string& names) {
    GeoDataCursor cursor;
    uint16_t dataSet = 0;
    uint8_t part = 0;
    if (!LoadObject(handle, cursor, dataSet, part) || cursor.PointReader() == nullptr) {
        return false;
    }
    names = std::to_string(GetHandleDataSetId(handle));
    CPointReader& reader = *cursor.PointReader();
    // An object that loads without a current point still counts as a success, and the string is
    // then the data set id alone. The other town lookups return a failure in this case.
    if (reader.IsEOF()) {
        return true;
    }
    const int32_t variants = reader.GetVariantCount();
    for (int32_t i = 0; i < variants; ++i) {
        Utf8String text;
        if (reader.GetVariant(text, i) < 0) {
            continue;
        }
        names += i == 0 ? ";" : "|";
        names += text.CStr();
    }
    return true;
}

// Returns -1 when the handle leads to no point, which keeps the failure apart from class 0.
int32_t CTownLayer::GetObjectClass(ObjectHandle handle) {
    GeoDataCursor cursor;
    uint16_t dataSet = 0;
    uint8_t part = 0;
    if (!LoadObject(handle, cursor, dataSet, part) || cursor.PointReader() == nullptr ||
        cursor.PointReader()->IsEOF()) {
        return -1;
    }
    return cursor.PointReader()->GetKind();
}

// ---- Street layer ----

CStreetLayer::CStreetLayer(CRenderConfiguration* config, CGeoSearch* search)
    : CLayer("street", config), m_search(search) {
    m_priorities = {kStreetPriorityLow, kStreetPriorityHigh};
}

// One call sets both the lines and the names, while the layer counts as visible as long as either
// is on. To change just one of them, use the two setters below.
void CStreetLayer::SetVisible(bool on, int32_t /*type*/) {
    if (m_config != nullptr) {
        m_config->SetShowStreetLine(on);
        m_config->SetShowStreetName(on);
        MarkChanged();
    }
}

bool CStreetLayer::IsVisible(int32_t /*type*/) const {
    return m_config != nullptr && (m_config->GetShowStreetLine() || m_config->GetShowStreetName());
}

// Switches the street names alone, with the type serving as an on/off flag: 0 hides them and any
// other value shows them. SecondSwitch reads this setting back.
void CStreetLayer::Invalidate(int32_t type) {
    if (m_config != nullptr) {
        m_config->SetShowStreetName(type != 0);
        MarkChanged();
    }
}

bool CStreetLayer::SecondSwitch() const {
    return m_config != nullptr && m_config->GetShowStreetName();
}

// Switches the street lines alone and leaves the names as they are. ThirdSwitch reads this setting
// back.
void CStreetLayer::InvalidateSecond(bool on) {
    if (m_config != nullptr) {
        m_config->SetShowStreetLine(on);
        MarkChanged();
    }
}

bool CStreetLayer::ThirdSwitch() const {
    return m_config != nullptr && m_config->GetShowStreetLine();
}

void CStreetLayer::SetValue(double value) {
    if (m_config != nullptr) {
        m_config->SetStreetDimFactor(value);
        MarkChanged();
    }
}

double CStreetLayer::GetValue() const {
    return m_config != nullptr ? m_config->GetStreetDimFactor() : 0.0;
}

void CStreetLayer::SetByteOption(uint8_t value) {
    if (m_config != nullptr) {
        m_config->SetStreetDetail(static_cast<int8_t>(value));
        MarkChanged();
    }
}

uint8_t CStreetLayer::GetByteOption() const {
    return m_config != nullptr ? static_cast<uint8_t>(m_config->GetStreetDetail()) : 0;
}

std::vector<LayerHit> CStreetLayer::NearestSearch(double x, double y, int32_t count,
                                                  uint16_t maxCategory) {
    // The level is read from the configuration while the arguments are built, before the shared
    // search could test the pointer, so the test has to stand here as well.
    if (m_config == nullptr) {
        return {};
    }
    return Nearest(m_search, m_config, geosearch::kLines, geosearch::kLineHandles, x, y,
                   static_cast<uint8_t>(m_config->GetLevel()), count, maxCategory);
}

// Common path of the three shape searches. Rectangle and ellipse pass four numbers and no points,
// the polygon passes points and no rectangle. A search that fails returns an empty list, just like
// one that finds nothing.
std::vector<ObjectHandle> CStreetLayer::FormSearch(int32_t form, const double* rect,
                                                   const qorlib::CPointF* points, uint16_t count,
                                                   uint16_t maxCategory) {
    std::vector<ObjectHandle> handles;
    if (m_search == nullptr || m_config == nullptr) {
        return handles;
    }
    GeoResultList list(geosearch::kLines, geosearch::kLineHandles);
    if (m_search->FormSearch(form, 0, maxCategory, list, rect, points, count, false,
                             static_cast<uint8_t>(m_config->GetLevel())) != 0) {
        return handles;
    }
    handles.reserve(list.GetCount());
    for (uint32_t i = 0; i < list.GetCount(); ++i) {
        handles.push_back(list.HandleAt(i));
    }
    return handles;
}

std::vector<ObjectHandle> CStreetLayer::RectangleSearch(const double (&rect)[4],
                                                        uint16_t maxCategory) {
    return FormSearch(geosearch::kFormRectangle, rect, nullptr, 0, maxCategory);
}

std::vector<ObjectHandle> CStreetLayer::EllipseSearch(const double (&rect)[4],
                                                      uint16_t maxCategory) {
    return FormSearch(geosearch::kFormEllipse, rect, nullptr, 0, maxCategory);
}

std::vector<ObjectHandle> CStreetLayer::PolygonSearch(const qorlib::CPointF* points, uint16_t count,
                                                      uint16_t maxCategory) {
    return FormSearch(geosearch::kFormPolygon, nullptr, points, count, maxCategory);
}

bool CStreetLayer::FindObject(ObjectHandle handle, GeoDataCursor& cursor) {
    return m_search != nullptr && m_search->FindLineByHandle(handle, cursor);
}

bool CStreetLayer::GetObjectPosition(ObjectHandle handle, POINT& position) {
    GeoDataCursor cursor;
    // The geo search positions a handle whose index lies past its tile's streets at the end of
    // the tile; the reader then still holds the tile's last street, which the handle does not
    // name.
    if (!FindObject(handle, cursor) || cursor.LineReader() == nullptr ||
        cursor.LineReader()->IsEOF() || cursor.LineReader()->GetPoints() == nullptr) {
        return false;
    }
    // The points are pairs of x and y within the tile, so the first two numbers are the first
    // point of the line. That point stands for the position of the whole street.
    const int32_t* points = cursor.LineReader()->GetPoints();
    const POINT origin = TileOrigin(handle);
    position = {origin.x + points[0], origin.y + points[1]};
    return true;
}

bool CStreetLayer::GetObjectName(ObjectHandle handle, std::string& name, int32_t language) {
    GeoDataCursor cursor;
    // As for the position: a handle past its tile's streets has no name.
    if (!FindObject(handle, cursor) || cursor.LineReader() == nullptr ||
        cursor.LineReader()->IsEOF()) {
        return false;
    }
    Utf8String text;
    int32_t found = 0;
    // The language actually found is not passed on, so the caller cannot tell from the result
    // whether the wanted one was available. The name is left untouched on failure.
    if (cursor.LineReader()->GetName(language, text, found) < 0) {
        return false;
    }
    name = text.CStr();
    return true;
}

// ---- Background layer ----

CBackgroundLayer::CBackgroundLayer(CRenderConfiguration* config, CGeoSearch* search)
    : CLayer("backgrounds", config), m_search(search) {
    m_priorities = {kBackgroundPriority};
}

// The type goes on unchanged to both lists, the names and the areas. A type of -1 addresses every
// type at once, as the two single setters below do.
void CBackgroundLayer::SetVisible(bool on, int32_t type) {
    if (m_config == nullptr || m_config->GetBackgroundConfiguration(0) == nullptr) {
        return;
    }
    PolygonConfigurationImpl& list = m_config->GetBackgroundConfiguration(0)->Impl();
    list.SetNameVisible(on, type);
    list.SetVisible(on, type);
}

bool CBackgroundLayer::IsVisible(int32_t type) const {
    if (m_config == nullptr || m_config->GetBackgroundConfiguration(0) == nullptr) {
        return false;
    }
    const PolygonConfigurationImpl& list = m_config->GetBackgroundConfiguration(0)->Impl();
    // "Every type" (-1) is answered by the first type.
    const int asked = std::max(type, 0);
    return list.IsNameVisible(asked) || list.IsVisible(asked);
}

// Here the type is no area type but an on/off flag for the names of all types. SecondSwitch
// answers for them by looking at type 0 only.
void CBackgroundLayer::Invalidate(int32_t type) {
    if (m_config != nullptr && m_config->GetBackgroundConfiguration(0) != nullptr) {
        m_config->GetBackgroundConfiguration(0)->Impl().SetNameVisible(type != 0, -1);
    }
}

bool CBackgroundLayer::SecondSwitch() const {
    return m_config != nullptr && m_config->GetBackgroundConfiguration(0) != nullptr &&
           m_config->GetBackgroundConfiguration(0)->Impl().IsNameVisible(0);
}

// Shows or hides the areas of all types without touching their names. ThirdSwitch reads type 0 as
// the answer for all.
void CBackgroundLayer::InvalidateSecond(bool on) {
    if (m_config != nullptr && m_config->GetBackgroundConfiguration(0) != nullptr) {
        m_config->GetBackgroundConfiguration(0)->Impl().SetVisible(on, -1);
    }
}

bool CBackgroundLayer::ThirdSwitch() const {
    return m_config != nullptr && m_config->GetBackgroundConfiguration(0) != nullptr &&
           m_config->GetBackgroundConfiguration(0)->Impl().IsVisible(0);
}

// ---- Sea and height layers ----

CAreaLevelLayer::CAreaLevelLayer(std::string name, CRenderConfiguration* config, int32_t priority,
                                 bool sea)
    : CLayer(std::move(name), config), m_sea(sea) {
    // Draw reads the first entry of this list without testing for an empty one, so the layer must
    // keep at least this one priority.
    m_priorities = {priority};
}

void CAreaLevelLayer::Draw(GeoResultList& /*handles*/, int32_t /*lower*/, int32_t upper,
                           bool finalPass) {
    // The layer draws in the one pass that ends exactly at its priority. For the sea at 60, a pass
    // with upper bound 60 draws and one with 80 does not, which keeps the areas from being painted
    // twice.
    if (finalPass || m_config == nullptr || m_renderers.empty() || upper != m_priorities[0]) {
        return;
    }
    if (m_sea && m_config->GetLevel() >= kSeaLevelLimit) {
        return;
    }
    for (CMapLevelRenderer* renderer : m_renderers) {
        // The lists of the renderer's own data set, and for a height level the heights': they
        // decide whether anything of it is drawn.
        const bool heights = renderer->IsHeightLevel() != 0;
        // The selection must come before GetCurrentArea, which returns what was selected for this
        // renderer. In the other order the visibility test would look at the previous renderer's
        // lists.
        m_config->SelectAreaConfiguration(heights, renderer->Level(), renderer->m_category);
        const BackgroundConfiguration* area = m_config->GetCurrentArea();
        const PolygonConfigurationImpl* lists =
            heights ? &m_config->Heights().Impl() : (area != nullptr ? &area->Impl() : nullptr);
        // Either switch is enough to draw: a data set with hidden areas but visible names still
        // goes through DrawAreas. It is skipped only when both are off for all types.
        if (lists == nullptr || (!lists->IsAnyVisible() && !lists->IsAnyNameVisible())) {
            continue;
        }
        // Counts the renderers that were really asked to draw, not the calls of Draw.
        renderer->DrawAreas(renderer->VisibleTiles());
        ++m_areaPasses;
    }
}

CSeaLayer::CSeaLayer(CRenderConfiguration* config)
    : CAreaLevelLayer("sea", config, kSeaPriority, true) {}

CHeightLayer::CHeightLayer(CRenderConfiguration* config)
    : CAreaLevelLayer("heights", config, kHeightPriority, false) {}

// ---- Trace layer ----

CTraceLayer::CTraceLayer(CRenderConfiguration* config) : CLayer("trace", config) {}

// Needs a valid pointer and a positive count, which the map renderer checks before calling. The
// points are copied, so the caller may release its array afterwards.
int32_t CTraceLayer::AddTrace(const POINT* points, int32_t count, uint32_t colour, int16_t width,
                              uint32_t priority, uint8_t alpha, int32_t bitmapIndex) {
    MarkChanged();
    // The counter only rises, so the id of a removed trace is not handed out again: with 1 and 2
    // in use, removing 2 and adding another gives 3. An old id therefore cannot hit a newer trace.
    ++m_counter;
    auto element = std::make_unique<TraceElement>();
    element->tiler = std::make_unique<CLineTiler>(points, count);
    // The given points are kept beside the tiler's own list because the bitmap is placed at the
    // first of them.
    element->points.assign(points, points + count);
    element->colour = colour;
    element->alpha = alpha;
    element->width = width;
    element->priority = priority;
    element->bitmapIndex = bitmapIndex;
    m_elements.emplace_back(std::move(element), m_counter);
    return m_counter;
}

// The element is destroyed here, so whoever needs its priority must read it first, as the map
// renderer does to release the priority bounds. An unknown id removes nothing but still marks the
// map as changed.
void CTraceLayer::RemoveTrace(int32_t id) {
    MarkChanged();
    const auto it = std::find_if(m_elements.begin(), m_elements.end(),
                                 [id](const auto& entry) { return entry.second == id; });
    if (it != m_elements.end()) {
        m_elements.erase(it);
    }
}

bool CTraceLayer::HoldsTrace(int32_t id) const {
    return std::any_of(m_elements.begin(), m_elements.end(),
                       [id](const auto& entry) { return entry.second == id; });
}

// An unknown id gives 0, which is also a possible priority. Ask HoldsTrace first where the
// difference matters.
uint32_t CTraceLayer::GetTracePriority(int32_t id) const {
    for (const auto& [element, elementId] : m_elements) {
        if (elementId == id) {
            return element->priority;
        }
    }
    return 0;
}

void CTraceLayer::Draw(GeoResultList& /*handles*/, int32_t lower, int32_t upper, bool finalPass) {
    // Reset before the early return, so that the count describes the latest call even when that
    // call draws nothing.
    m_drawn = 0;
    if (m_config == nullptr || finalPass || !m_visible) {
        return;
    }
    for (auto& [element, id] : m_elements) {
        // The lower bound is excluded and the upper one included, so adjoining passes never draw a
        // trace twice. A trace of priority 300 belongs to the pass from 299 to 300 and not to the
        // one from 300 to 1000. The map renderer registers both 299 and 300 when such a trace is
        // added.
        if (!(static_cast<uint32_t>(lower) < element->priority &&
              element->priority <= static_cast<uint32_t>(upper))) {
            continue;
        }
        DrawElement(*element);
    }
}

void CTraceLayer::DrawElement(TraceElement& element) {
    CGraphicEngineManager* ge = m_config->GetGraphicEngineManager();
    const double factor = m_config->GetOutputScale();
    double pixels = factor * std::abs(static_cast<double>(element.width));
    // A positive width is used as it is, scaled for output. Zero or a negative width is added to
    // the current street width, so the trace stands out around the road: with scale 2, width -3
    // and a street of 5 pixels the pen is 6 + 5 = 11 pixels wide.
    if (element.width <= 0) {
        pixels += m_config->GetCurrentStreetWidth(kTraceWidthType);
    }
    const auto width = static_cast<uint16_t>(std::lround(pixels));
    // Half the pen width in map units. It widens the test below, so that a trace whose centre line
    // lies just outside the view still shows its edge. At a map scale of 4 and 11 pixels this is
    // 22 units.
    const auto half = static_cast<int32_t>(ge->GetMapScale() * width / 2.0);
    if (!element.tiler->IntersectsRect(m_config->GetMapRect(), half)) {
        return;
    }
    // The graphic engine is shared and keeps these settings, so every trace sets all of them,
    // including the opaque case with alpha 0. Otherwise it would inherit those of the trace drawn
    // before.
    ge->SetRasterOp(element.alpha != 0 ? 2 : 0);
    ge->SetTransparency(element.alpha);
    ge->SetPenWidth(width);
    ge->SetPenColour(element.colour);
    m_lastPenWidth = width;
    ++m_drawn;

    // The tiler has runs for a fixed range of levels only, so the view's level is brought into it.
    // The cell rectangle must be shifted to this same level, or its columns and rows would not
    // match the run keys.
    const int32_t level = std::clamp(m_config->GetLevel(), 1, CLineTiler::kLevels);
    const RECT cells = ShiftToLevel(m_config->GetCellRect(), level);
    const std::vector<POINT>& tiled = element.tiler->Points();
    const auto project = [ge](POINT map) {
        POINT pixel{};
        ge->TransformPoints(&map, &pixel, 1);
        return RasterPoint{pixel.x, pixel.y};
    };
    // The rows are sorted because either side of the rectangle may be the larger one. The column
    // loop expects left not to exceed right.
    const int32_t bottom = std::min(cells.top, cells.bottom);
    const int32_t top = std::max(cells.top, cells.bottom);
    for (int32_t x = cells.left; x <= cells.right; ++x) {
        // A run key holds the column in the upper 16 bits and the row in the lower 16, so column 3
        // and row 7 give 196615. The mask stops the sign bits of a negative row from spilling into
        // the column.
        const uint32_t key =
            (static_cast<uint32_t>(x) << 16) | (static_cast<uint32_t>(bottom) & 0xFFFF);
        for (const CLineTiler::Run* run : element.tiler->RunsFrom(level, key)) {
            // The row is read back as a signed 16-bit number, so negative rows compare correctly
            // with the top. Leaving the loop at the first row above the view relies on the runs
            // coming in rising row order.
            if (static_cast<int16_t>(run->key & 0xFFFF) > top) {
                break;
            }
            // Both ends index the tiler's points and both are included, so a run outside the list
            // is passed over before anything is read.
            if (run->firstSegment < 0 || run->lastSegment >= static_cast<int32_t>(tiled.size())) {
                continue;
            }
            // Each run starts with a move, so no line joins it to the run drawn before. A run from
            // 4 to 6 moves to point 4 and draws to 5 and 6.
            ge->MoveTo(project(tiled[static_cast<size_t>(run->firstSegment)]));
            for (int32_t i = run->firstSegment + 1; i <= run->lastSegment; ++i) {
                ge->LineTo(project(tiled[static_cast<size_t>(i)]));
            }
        }
    }
    // The bitmap is looked up when the trace is first drawn and then kept. While the collection
    // has none under this index, each later draw asks again. An index of -1 means a trace without
    // a bitmap.
    if (element.bitmapIndex >= 0 && element.bitmap == nullptr &&
        m_config->GetBitmapCollection() != nullptr) {
        element.bitmap = m_config->GetBitmapCollection()->GetItem(element.bitmapIndex);
    }
    if (element.bitmap != nullptr && element.bitmap->GetPixels() != nullptr &&
        !element.points.empty()) {
        // The colour is split into bytes with the lowest first, the form in which DrawBitmap takes
        // it.
        const uint8_t transparent[3] = {kTransparentColour & 0xFF, (kTransparentColour >> 8) & 0xFF,
                                        (kTransparentColour >> 16) & 0xFF};
        // Drawn after the lines so that the bitmap lies on top of them. It is reached only if the
        // trace passed the view test above.
        ge->DrawBitmap(project(element.points.front()), element.bitmap->GetPixels(),
                       element.bitmap->GetWidth(), element.bitmap->GetHeight(), transparent);
    }
}
