// The street and town passes of the map level renderer: collecting the line records of the
// outer tiles with their labels, drawing casings, inner lines and the hook styles, and handing
// the towns and motorway junctions of the label tiles to the label collector.

#include "kernel/geoaccess/access/DataAccess.h"
#include "kernel/geoaccess/records/LineReader.h"
#include "kernel/geoaccess/records/PointReader.h"
#include "kernel/rendering/configuration/RenderConfiguration.h"
#include "kernel/rendering/configuration/TownConfiguration.h"
#include "kernel/rendering/engines/GraphicEngineManager.h"
#include "kernel/rendering/labels/LabelCollector.h"
#include "kernel/rendering/renderer/GeoObjectCollector.h"
#include "kernel/rendering/renderer/LineGeometry.h"
#include "kernel/rendering/renderer/MapLevelRenderer.h"
#include "kernel/rendering/renderer/StreetLines.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int32_t kBridgeFlag = 1;
constexpr int32_t kTunnelFlag = 2;
constexpr int32_t kOnewayForwardFlag = 3;
constexpr int32_t kOnewayBackwardFlag = 4;
constexpr int32_t kHiddenFlag = 5;

constexpr size_t kMaxNameBytes = 254;
constexpr size_t kMaxRoadNumberBytes = 63;
// Road numbers of classes above this are read when their street names are visible.
constexpr int32_t kNumberedRoadClass = 3;
// Signs, names and arrows need a street wider than this.
constexpr int32_t kLabelledWidth = 2;

constexpr int32_t kStreetNamePriority = 600;
constexpr int32_t kOnewayPriority = 450;
constexpr int32_t kJunctionPriority = 501;
constexpr uint32_t kSignTextColour = 0xFFFFFF;

constexpr uint8_t kJunctionKind = 15;
constexpr uint8_t kJunctionValue = 100;

constexpr double kHookLineWidthFactor = 0.5;

// At most `limit` bytes of a UTF-8 text, cut between two characters: a cut inside one leaves a
// text the label collector cannot read, and the street would lose its label altogether.
std::string Cut(std::string text, size_t limit) {
    if (text.size() > limit) {
        size_t end = limit;
        while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0U) == 0x80U) {
            --end;
        }
        text.resize(end);
    }
    return text;
}

std::string TextOf(const Utf8String& text) {
    const char* bytes = text.CStr();
    return bytes == nullptr ? std::string() : std::string(bytes);
}

uint16_t PenWidth(double width) {
    const auto rounded = static_cast<double>(std::lround(width));
    return static_cast<uint16_t>(std::clamp(rounded, 1.0, double{UINT16_MAX}));
}

POINT Midpoint(POINT a, POINT b) {
    return POINT{static_cast<LONG>((int64_t{a.x} + b.x) / 2),
                 static_cast<LONG>((int64_t{a.y} + b.y) / 2)};
}

} // namespace

// ---- Street pass ----

void CMapLevelRenderer::DrawStreets() {
    const int32_t streetLevel = m_config->GetStreetDataLevel();
    const bool unrestricted = streetLevel == CRenderConfiguration::kNoDataLevel;
    const bool supplies = (m_drawNow != 0 && unrestricted) || m_streetSource || m_ferryLevel != 0;
    if (m_seaLevel != 0 || m_heightLevel != 0 || (m_level5 != 0 && unrestricted) || !supplies ||
        (!m_config->GetShowStreetLine() && !m_config->GetShowStreetName()) ||
        m_shared.lines == nullptr || m_shared.points == nullptr || !m_lineReader) {
        return;
    }
    WalkTiles(m_outerTiles, [&](const Lv1TileRanges& ranges, int32_t tileX, int32_t tileY) {
        m_lineReader->SetTileData(ranges.lines, ranges.linesEnd);
        CollectTileLines(*m_lineReader, tileX, tileY);
    });
    m_config->CountLines(static_cast<int32_t>(m_shared.lines->size()));
    if (!m_config->GetShowStreetLine()) {
        // The requested segments are the asking layer's drawing (the road editor's, the road
        // attributes'), not the street lines': they are drawn while the lines are hidden too.
        DrawRequestedSegments(true);
        DrawRequestedSegments(false);
        return;
    }
    // The projected lines keep their storage from frame to frame: a wide frame projects
    // thousands of short lines.
    const size_t count = m_shared.lines->size();
    if (m_linePixels.size() < count) {
        m_linePixels.resize(count);
    }
    // Each line was projected as it was collected (CollectTileLines).
    for (size_t i = 0; i < count; ++i) {
        const LineRecord& line = (*m_shared.lines)[i];
        StreetLinePixels& out = m_linePixels[i];
        out.roadClass = line.widthType;
        out.bridge = line.bridge;
        out.tunnel = line.tunnel;
    }
    const std::span<const StreetLinePixels> pixels(m_linePixels.data(), count);
    const bool smooth = m_config->GetSmoothActive();
    DrawStreetCasings(*m_config, pixels, smooth, [&](size_t i) {
        DrawStyledLine((*m_shared.lines)[i], pixels[i].points, true);
    });
    DrawRequestedSegments(true);
    DrawStreetInnerLines(*m_config, pixels, smooth, [&](size_t i) {
        LineRecord& line = (*m_shared.lines)[i];
        if (line.hookStyled) {
            DrawStyledLine(line, pixels[i].points, false);
        }
    });
    DrawHookLines();
    DrawRequestedSegments(false);
}

// A record's texts are read only for a line that is drawn wide enough to carry them, and only
// where they would be shown: most lines of a wide frame are hidden, thin or short on screen, and
// decoding their names costs more than drawing them.
void CMapLevelRenderer::CollectTileLines(CLineReader& reader, int32_t tileX, int32_t tileY) {
    std::vector<LineRecord>& lines = *m_shared.lines;
    const bool houseNumbersVisible = m_config->AreHouseNumbersVisible();
    const bool showHidden = m_config->GetShowHiddenStreets();
    // The lines that are drawn are projected here, once: the name's placement takes its
    // segment's ends from them.
    const bool projected = m_config->GetShowStreetLine();
    for (int32_t rc = reader.MoveFirst(); rc == 0 && !Cancelled();
         rc = reader.MoveNext(nullptr, nullptr)) {
        const int32_t roadClass = reader.GetValueK();
        const int32_t nameType = reader.GetValueL();
        uint8_t flag = 0;
        reader.GetFlag(kHiddenFlag, flag);
        const bool hidden = flag != 0;
        const int32_t width = m_config->GetCurrentStreetWidth(roadClass);
        if ((hidden && !showHidden) ||
            (!m_config->IsStreetVisible(nameType) && roadClass != kFerryRoadClass) || width == 0 ||
            (roadClass == kFerryRoadClass && !m_ferryLines)) {
            continue;
        }
        LineRecord line;
        line.tileX = tileX;
        line.tileY = tileY;
        line.widthType = roadClass;
        line.nameType = nameType;
        line.attributeA = reader.GetStartMarker();
        line.attributeB = reader.GetEndMarker();
        line.houseNumbers = reader.HasHouseNumbers();
        const int32_t count = reader.GetPointCount();
        const int32_t* raw = reader.GetPoints();
        line.firstPoint = static_cast<int32_t>(m_collectedPoints);
        if (!m_sparePoints.empty()) {
            line.points = std::move(m_sparePoints.back());
            m_sparePoints.pop_back();
        }
        if (raw != nullptr && count > 0) {
            line.points.reserve(static_cast<size_t>(count));
            for (size_t i = 0; i < static_cast<size_t>(count); ++i) {
                line.points.push_back(POINT{raw[2 * i], raw[(2 * i) + 1]});
            }
            m_collectedPoints += static_cast<size_t>(count);
        }
        if (houseNumbersVisible && line.houseNumbers) {
            reader.GetHouseNumbers(line.firstLeft, line.lastLeft, line.firstRight, line.lastRight);
        }
        reader.GetFlag(kBridgeFlag, flag);
        line.bridge = flag != 0;
        reader.GetFlag(kTunnelFlag, flag);
        line.tunnel = flag != 0;
        reader.GetFlag(kOnewayForwardFlag, flag);
        line.onewayForward = flag != 0;
        reader.GetFlag(kOnewayBackwardFlag, flag);
        line.onewayBackward = flag != 0;

        const VertexRange range = RealVertices(line.points);
        lines.push_back(std::move(line));
        const LineRecord& kept = lines.back();
        const RasterPoint* pixels = nullptr;
        if (projected) {
            if (m_linePixels.size() < lines.size()) {
                m_linePixels.resize(lines.size());
            }
            std::vector<RasterPoint>& out = m_linePixels[lines.size() - 1].points;
            PixelPoints(kept, out);
            pixels = out.data();
        }
        if (width > kLabelledWidth && range.count > 1 && m_labelCollector != nullptr) {
            const bool nameVisible = m_config->IsStreetNameVisible(nameType);
            const bool named = nameVisible || (roadClass == kFerryRoadClass && m_ferryNames);
            const bool numbered = (nameVisible && roadClass > kNumberedRoadClass) ||
                                  m_config->IsSignVisible(roadClass);
            PlaceRoadNumberSigns(kept, numbered ? &reader : nullptr, range);
            PlaceStreetName(kept, named ? &reader : nullptr, range, pixels);
        }
    }
}

POINT CMapLevelRenderer::MapPoint(const LineRecord& line, int32_t index) const {
    const POINT& p = line.points[static_cast<size_t>(index)];
    return POINT{TileToMap(line.tileX, p.x, m_shift), TileToMap(line.tileY, p.y, m_shift)};
}

const std::vector<POINT>& CMapLevelRenderer::MapPoints(const LineRecord& line,
                                                       std::vector<POINT>& out) const {
    out.clear();
    for (const POINT& p : line.points) {
        out.push_back(
            POINT{TileToMap(line.tileX, p.x, m_shift), TileToMap(line.tileY, p.y, m_shift)});
    }
    return out;
}

std::vector<RasterPoint> CMapLevelRenderer::PixelPoints(const LineRecord& line) {
    std::vector<RasterPoint> out;
    PixelPoints(line, out);
    return out;
}

void CMapLevelRenderer::PixelPoints(const LineRecord& line, std::vector<RasterPoint>& out) {
    const VertexRange range = RealVertices(line.points);
    out.clear();
    if (range.count < 1) {
        return;
    }
    // The map and device points go through the renderer's own buffers: a frame projects
    // thousands of short lines, and three allocations a line cost more than the projection.
    m_pixelMap.clear();
    for (int32_t i = range.first; i < range.first + range.count; ++i) {
        const POINT& p = line.points[static_cast<size_t>(i)];
        m_pixelMap.push_back(
            POINT{TileToMap(line.tileX, p.x, m_shift), TileToMap(line.tileY, p.y, m_shift)});
    }
    m_pixelDevice.resize(static_cast<size_t>(range.count));
    m_config->GetGraphicEngineManager()->TransformPoints(m_pixelMap.data(), m_pixelDevice.data(),
                                                         range.count);
    out.reserve(m_pixelDevice.size());
    for (const POINT& p : m_pixelDevice) {
        out.push_back(RasterPoint{p.x, p.y});
    }
}

SegmentKey CMapLevelRenderer::KeyOf(const LineRecord& line) const {
    SegmentKey key;
    key.category = static_cast<uint16_t>(m_category);
    key.tileY = static_cast<uint16_t>(line.tileY);
    key.tileX = static_cast<uint16_t>(line.tileX);
    if (!line.points.empty()) {
        key.firstX = static_cast<uint8_t>(line.points.front().x);
        key.firstY = static_cast<uint8_t>(line.points.front().y);
        key.lastX = static_cast<uint8_t>(line.points.back().x);
        key.lastY = static_cast<uint8_t>(line.points.back().y);
    }
    key.attributeA = line.attributeA;
    key.attributeB = static_cast<uint8_t>(line.attributeB);
    return key;
}

void CMapLevelRenderer::PlaceStreetName(const LineRecord& line, CLineReader* names,
                                        VertexRange range, const RasterPoint* pixels) {
    // Map points are the tile offsets scaled by a power of two and shifted: the longest segment
    // is the same in either, and only the points named below are taken to the map.
    const int32_t segment = LongestSegment(line.points, range);
    const POINT a = MapPoint(line, segment);
    const POINT b = MapPoint(line, segment + 1);
    const bool streetNames = m_config->GetShowStreetName();
    // The name is read only where the collector would keep it: most segments of a wide frame
    // are too short on screen to carry one.
    std::string name;
    const auto takesName = [&] {
        if (pixels == nullptr) {
            return m_labelCollector->TakesStreetName(a, b);
        }
        const RasterPoint& first = pixels[segment - range.first];
        const RasterPoint& second = pixels[segment + 1 - range.first];
        return m_labelCollector->TakesStreetNameAt(POINT{first.x, first.y},
                                                   POINT{second.x, second.y});
    };
    if (names != nullptr && streetNames && takesName()) {
        Utf8String text;
        int32_t found = 0;
        if (names->GetName(m_config->GetLanguage(), text, found) == 0) {
            name = Cut(TextOf(text), kMaxNameBytes);
        }
    }
    const std::string namePart(StreetNamePart(name));
    if (!namePart.empty() || line.onewayForward || line.onewayBackward) {
        if (streetNames && !namePart.empty()) {
            LabelStyle style;
            style.font = m_config->GetCurrentStreetFont(line.nameType);
            style.textColour = m_config->GetCurrentStreetNameColor(line.nameType);
            // The data set's country selects the font group of the name (render.ini's font
            // group map), as it does for the road number signs.
            style.countryValue = m_category;
            m_labelCollector->AddLineLabel(namePart, a, b, style, lclStreetName,
                                           kStreetNamePriority + line.nameType, m_rank,
                                           line.nameType);
        }
        if (m_config->IsOnewayVisible(line.nameType) && m_config->GetShowStreetLine()) {
            const POINT first = MapPoint(line, range.first);
            const POINT last = MapPoint(line, range.first + range.count - 1);
            const EOneway arrow = OnewayArrow(line.onewayForward, line.onewayBackward,
                                              OctagonalLength(first, last), m_config->GetScale());
            if (arrow != EOneway::owNone) {
                const bool forward = arrow == EOneway::owForward;
                m_labelCollector->AddPointLabel(lclOneWay, "", forward ? a : b, forward ? b : a,
                                                LabelStyle{}, kOnewayPriority + line.nameType, 0, 0,
                                                0);
            }
        }
    }
    CallPointHook(line, a, b);
    if (streetNames && m_config->AreHouseNumbersVisible() && line.houseNumbers) {
        m_labelCollector->AddHouseNumbers(line, range.first, range.first + range.count - 1,
                                          m_shift);
    }
}

void CMapLevelRenderer::PlaceRoadNumberSigns(const LineRecord& line, CLineReader* numbers,
                                             VertexRange range) {
    if (numbers == nullptr || !m_config->GetShowStreetName() ||
        line.widthType > m_config->GetMaxSignType()) {
        return;
    }
    // The road number is the record's text of the second pool.
    const std::string number = Cut(TextOf(numbers->GetSecondPoolText()), kMaxRoadNumberBytes);
    if (number.empty()) {
        return;
    }
    const int32_t country = CountryNumber(m_category);
    for (const RoadSign& sign :
         RoadNumberSigns(number, country, line.nameType, line.points, range)) {
        // The signs stand on tile points; the label collector takes map points.
        const POINT at{TileToMap(line.tileX, sign.at.x, m_shift),
                       TileToMap(line.tileY, sign.at.y, m_shift)};
        LabelStyle style;
        style.font = m_config->GetSignFont();
        style.textColour = kSignTextColour;
        style.countryValue = country;
        m_labelCollector->AddPointLabel(lclRoadSign, sign.text, at, at, style, sign.priority, 0,
                                        static_cast<int16_t>(line.widthType), sign.style);
    }
}

void CMapLevelRenderer::CallPointHook(const LineRecord& line, POINT a, POINT b) {
    if (m_hooks == nullptr || m_hooks->hook1 == nullptr || !m_config->GetShowStreetName() ||
        !m_config->AreStreetSymbolsVisible() || line.points.size() < 2) {
        return;
    }
    m_hooks->hook1(m_hooks->context1, KeyOf(line), Midpoint(a, b), line.widthType);
}

void CMapLevelRenderer::DrawStyledLine(LineRecord& line, const std::vector<RasterPoint>& pixels,
                                       bool query) {
    CGraphicEngineManager* ge = m_config->GetGraphicEngineManager();
    if (pixels.size() < 2) {
        return;
    }
    if (!line.hookStyled) {
        if (!query || m_hooks == nullptr || m_hooks->hook2 == nullptr) {
            return;
        }
        HookLineStyle style;
        if (!m_hooks->hook2(m_hooks->context2, KeyOf(line), line.widthType, style)) {
            return;
        }
        line.hookStyled = true;
        line.hookPen = style.pen;
        line.hookWidthFactor = style.widthFactor;
        line.hookOffsetFactor = style.offsetFactor;
        line.hookTransparency = style.transparency;
        line.hookPass = style.pass;
        if (!style.pass) {
            return; // drawn in the inner pass
        }
    }
    const int32_t width = m_config->GetCurrentStreetWidth(line.widthType);
    ge->SetPenColour(static_cast<uint32_t>(line.hookPen));
    ge->SetPenWidth(
        PenWidth(line.hookWidthFactor < 0 ? -line.hookWidthFactor : width * line.hookWidthFactor));
    if (line.hookTransparency != 0) {
        ge->SetRasterOp(ropBlend);
        ge->SetTransparency(line.hookTransparency);
    }
    const double offset = line.hookOffsetFactor;
    if (offset == 0.0 || offset == 1.0) {
        ge->Polyline(pixels.data(), static_cast<int32_t>(pixels.size()));
    } else {
        std::vector<POINT> in;
        in.reserve(pixels.size());
        for (const RasterPoint& p : pixels) {
            in.push_back(POINT{p.x, p.y});
        }
        std::vector<POINT> moved;
        OffsetPolyline(in.data(), static_cast<int32_t>(in.size()),
                       std::round(width * std::fabs(offset)), offset > 0, moved);
        std::vector<RasterPoint> out;
        out.reserve(moved.size());
        for (const POINT& p : moved) {
            out.push_back(RasterPoint{p.x, p.y});
        }
        ge->Polyline(out.data(), static_cast<int32_t>(out.size()));
    }
    ge->SetRasterOp(ropCopy);
    ge->SetTransparency(0);
}

void CMapLevelRenderer::DrawHookLine(const LineRecord& line, const std::vector<POINT>& map,
                                     const std::vector<RasterPoint>& pixels) {
    const VertexRange range = RealVertices(line.points);
    if (m_hooks == nullptr || m_hooks->hook0 == nullptr || pixels.size() < 2 || range.count < 2) {
        return;
    }
    const auto segment = static_cast<size_t>(LongestSegment(map, range));
    HookLineStyle style;
    style.midpoint = Midpoint(map[segment], map[segment + 1]);
    style.widthFactor = kHookLineWidthFactor;
    if (m_hooks->hook0(m_hooks->context0, KeyOf(line), style) != 1) {
        return;
    }
    const int32_t width = m_config->GetCurrentStreetWidth(line.widthType);
    CGraphicEngineManager* ge = m_config->GetGraphicEngineManager();
    ge->SetPenColour(static_cast<uint32_t>(style.pen));
    ge->SetPenWidth(width > kLabelledWidth ? PenWidth(std::max(1.0, width * style.widthFactor))
                                           : 1);
    ge->Polyline(pixels.data(), static_cast<int32_t>(pixels.size()));
}

void CMapLevelRenderer::DrawHookLines() {
    if (m_hooks == nullptr || m_hooks->hook0 == nullptr) {
        return;
    }
    for (auto it = m_shared.lines->rbegin(); it != m_shared.lines->rend(); ++it) {
        if (RealVertices(it->points).count > 1) {
            std::vector<RasterPoint> pixels = PixelPoints(*it);
            DrawHookLine(*it, MapPoints(*it, m_mapPoints), pixels);
        }
    }
}

void CMapLevelRenderer::DrawRequestedSegments(bool casingPass) {
    if (m_hooks == nullptr || m_level == 1 || !HasNoKind()) {
        return;
    }
    const SegmentRequest* request = m_hooks->RequestFor(m_category);
    if (casingPass) {
        // The styles the hook gives in the casing pass are drawn again in the inner pass, those
        // it keeps for the inner pass only then.
        m_requestedLines.assign(request != nullptr ? request->segments.size() : 0, LineRecord{});
    }
    if (request == nullptr) {
        return;
    }
    for (size_t index = 0; index < request->segments.size(); ++index) {
        const CollectedSegment& segment = request->segments[index];
        const int32_t nameType = segment.kind;
        const int32_t width = m_config->GetCurrentStreetWidth(segment.roadClass);
        const auto first = static_cast<size_t>(std::max(segment.firstPoint, 0));
        if (!m_config->IsStreetVisible(nameType) || width <= kLabelledWidth ||
            first + segment.pointCount > request->points.size() || segment.pointCount < 2) {
            continue;
        }
        // A requested segment's points are map coordinates already; its record keeps them as
        // tile offsets, as a collected line does, so the hooks see the key they see while the
        // level holding the street draws it.
        LineRecord line;
        line.widthType = segment.roadClass;
        line.nameType = nameType;
        line.tileX = segment.keyHigh;
        line.tileY = segment.keyLow;
        line.attributeA = static_cast<uint8_t>(segment.value1);
        line.attributeB = segment.value2;
        if (!casingPass && index < m_requestedLines.size()) {
            const LineRecord& styled = m_requestedLines[index];
            line.hookStyled = styled.hookStyled;
            line.hookPen = styled.hookPen;
            line.hookTransparency = styled.hookTransparency;
            line.hookPass = styled.hookPass;
            line.hookWidthFactor = styled.hookWidthFactor;
            line.hookOffsetFactor = styled.hookOffsetFactor;
        }
        const std::vector<POINT> map(request->points.begin() + static_cast<std::ptrdiff_t>(first),
                                     request->points.begin() +
                                         static_cast<std::ptrdiff_t>(first + segment.pointCount));
        const int32_t unit = int32_t{1} << request->shift;
        line.points.reserve(map.size());
        for (const POINT& p : map) {
            line.points.push_back(POINT{(p.x / unit) - (line.tileX * kTileSpan),
                                        (p.y / unit) - (line.tileY * kTileSpan)});
        }
        std::vector<POINT> pixels(map.size());
        m_config->GetGraphicEngineManager()->TransformPoints(map.data(), pixels.data(),
                                                             static_cast<int32_t>(pixels.size()));
        std::vector<RasterPoint> raster;
        raster.reserve(pixels.size());
        for (const POINT& p : pixels) {
            raster.push_back(RasterPoint{p.x, p.y});
        }
        // The point hook and the hook line are told the middle of the label segment, as for a
        // collected line; a segment without two real vertices has none.
        const VertexRange range = RealVertices(line.points);
        if (range.count > 1 && m_hooks->hook1 != nullptr && m_config->GetShowStreetName() &&
            m_config->AreStreetSymbolsVisible()) {
            const auto at = static_cast<size_t>(LongestSegment(map, range));
            m_hooks->hook1(m_hooks->context1, KeyOf(line), Midpoint(map[at], map[at + 1]),
                           line.widthType);
        }
        DrawStyledLine(line, raster, casingPass);
        DrawHookLine(line, map, raster);
        if (casingPass && index < m_requestedLines.size()) {
            m_requestedLines[index] = std::move(line);
        }
    }
}

// ---- Town pass ----

void CMapLevelRenderer::DrawTowns() {
    const int32_t townLevel = m_config->Town().GetTownDataLevel();
    const bool supplies =
        (m_drawNow != 0 && townLevel == TownConfiguration::kNoDataLevel) || m_townSource;
    if (!m_config->Town().GetNamesVisible() || (m_level5 == 0 && !supplies) || !m_pointReader ||
        m_labelCollector == nullptr) {
        return;
    }
    WalkTiles(m_labelTiles, [&](const Lv1TileRanges& ranges, int32_t tileX, int32_t tileY) {
        m_pointReader->SetTileData(ranges.points, ranges.pointsEnd);
        LabelPoints(*m_pointReader, tileX, tileY);
    });
}

void CMapLevelRenderer::LabelPoints(CPointReader& reader, int32_t tileX, int32_t tileY) {
    constexpr int32_t kFinestViewLevel = 7;
    constexpr int32_t kFineViewLevel = 6;
    const int32_t viewLevel = m_config->GetLevel();
    for (int32_t rc = reader.MoveFirst(); rc == 0 && !Cancelled(); rc = reader.MoveNext(nullptr)) {
        // Coarse levels of newer data leave the towns of a country with level-5 data of its own
        // to that data; a town of any other country sets this level's rank.
        if (m_dataVersionFlag && m_shared.dataSetOrder != nullptr) {
            uint16_t country = 0;
            reader.GetTownCountryId(country); // 0 for a town without one
            const bool ownData = m_shared.dataSetOrder->count(country) != 0;
            if (ownData && country != 0) {
                continue;
            }
            if (!ownData) {
                m_rank = kForeignTownRank;
            }
        }
        const uint8_t townClass = reader.GetLevel();
        if (m_level5 != 0 && ((viewLevel == kFinestViewLevel && townClass != 0) ||
                              (viewLevel == kFineViewLevel && townClass > 1))) {
            return;
        }
        LabelPoint(reader, tileX, tileY);
    }
}

void CMapLevelRenderer::LabelPoint(CPointReader& reader, int32_t tileX, int32_t tileY) {
    TownConfiguration& towns = m_config->Town();
    const int32_t townClass = reader.GetLevel();
    if (!towns.IsClassVisible(townClass)) {
        return;
    }
    Utf8String text;
    int32_t found = 0;
    if (reader.GetName(m_config->GetLanguage(), text, found) != 0) {
        return;
    }
    const std::string name = TextOf(text);
    int32_t column = 0;
    int32_t row = 0;
    reader.GetPosition(column, row);
    const POINT at{TileToMap(tileX, column, m_shift), TileToMap(tileY, row, m_shift)};
    if (reader.GetKind() != kJunctionKind) {
        // The point records carry no postcode: a town is labelled with its name.
        const std::string label =
            TownLabelText(name, "", m_prefixA, m_prefixB, towns.GetShowPostcode());
        LabelStyle style;
        style.font = towns.GetCurrentFont(townClass);
        style.textColour = towns.GetCurrentColor(townClass);
        style.countryValue = m_category;
        m_labelCollector->AddTownLabel(label, at, townClass, true, !m_config->GetTownSymbolsOff(),
                                       style);
        return;
    }
    if (reader.GetExtraCode() != kJunctionValue ||
        !(m_config->GetScale() < m_config->GetMainNodeScale())) {
        return;
    }
    const std::string label = JunctionLabel(name, m_config->GetMainNodeShortName());
    if (label.empty()) {
        return;
    }
    LabelStyle style;
    style.font = m_config->GetSignFont();
    m_labelCollector->AddPointLabel(lclJunction, label, at, at, style, kJunctionPriority, 0, 0, 0);
}
