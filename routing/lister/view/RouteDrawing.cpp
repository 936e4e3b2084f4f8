// The routing view's paint: what the routes deliver for the painted rectangle, drawn with GDI
// into the paint's device context (stations, flags, signs, navigation hint boxes, corridor
// symbols) and handed to the map view's quick info; the route lines themselves are rendered by
// the polygon service.

#include "routing/lister/results/Route.h"
#include "routing/lister/view/RoutingView.h"

#include "interfaces/map/MapViewInterfaces.h"
#include "interfaces/map/QuickInfoInterfaces.h"
#include "platform/com/QuietGuard.h"
#include "platform/sync/BaseTypes.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

namespace rtg {
namespace {

constexpr LONG kFirstRoutePolygonPriority = 95;
constexpr LONG kLastRoutePolygonPriority = 100;
constexpr int32_t kNoSignClass = 100;
constexpr int32_t kStationTextClass = 0;
constexpr int32_t kHiddenKindA = 16;
constexpr int32_t kHiddenKindB = 32;
constexpr COLORREF kLinkColour = 0x969696;
constexpr COLORREF kHintBackground = 0xF0F0F0;
constexpr double kQuickInfoDistance = 20.0;
constexpr LONG kThinWeight = 100;

LONG Round(double value) {
    return static_cast<LONG>(std::lround(value));
}

// The pixel form of points; ShrinkTrans may drop points, Trans keeps them all.
std::vector<POINT> ToPixels(ITransform& transform, std::vector<POINT> points, bool shrink) {
    if (points.empty()) {
        return points;
    }
    auto count = static_cast<LONG>(points.size());
    if (shrink && SUCCEEDED(transform.ShrinkTrans(cfMERCATOR, cfPIXEL, points.data(), &count))) {
        points.resize(static_cast<size_t>(std::max<LONG>(count, 0)));
        return points;
    }
    transform.Trans(cfMERCATOR, cfPIXEL, points.data(), static_cast<LONG>(points.size()));
    return points;
}

POINT MiddleOf(const std::vector<POINT>& points) {
    const size_t n = points.size();
    if (n == 0) {
        return {};
    }
    if (n % 2 == 1) {
        return points[n / 2];
    }
    const POINT& a = points[n / 2 - 1];
    const POINT& b = points[n / 2];
    return {(a.x + b.x) / 2, (a.y + b.y) / 2};
}

std::u16string_view TextOf(const ExtBSTR& text) {
    return text.Length() > 0 ? std::u16string_view(text.Get(), static_cast<size_t>(text.Length()))
                             : std::u16string_view();
}

SIZE Measure(HDC dc, std::u16string_view text) {
    SIZE size{};
    GdiCanvas::GetTextExtent(dc, text, size);
    return size;
}

// The colourised background of a navigation hint box: each channel 0x7F plus its top bit,
// scaled to a sum of 832, each at most 255.
COLORREF HintColour(ULONG colour) {
    double channels[3];
    double sum = 0;
    for (int i = 0; i < 3; ++i) {
        const auto v = static_cast<unsigned>((colour >> (8U * static_cast<unsigned>(i))) & 0xFFU);
        channels[i] = 0x7F + (v & 0x80U);
        sum += channels[i];
    }
    COLORREF out = 0;
    for (int i = 0; i < 3; ++i) {
        const auto v = std::min<LONG>(static_cast<LONG>(channels[i] * 832.0 / sum), 255);
        out |= static_cast<COLORREF>(v) << (8U * static_cast<unsigned>(i));
    }
    return out;
}

} // namespace

double CRoutingView::PaintScale() {
    // The map view's output scale is the host's value: one that is no finite number above 0
    // draws as on the screen, one beyond any device stops at kMaxPaintScale, so that the pixel
    // sizes of the symbols stay within their integers.
    constexpr double kMaxPaintScale = 1000.0;
    double scale = 1.0;
    ComPtr<IMapView4> view4;
    if (MapView() && SUCCEEDED(MapView()->QueryInterface(IID_IMapView4, view4.PutVoid())) &&
        FAILED(view4->get_ExtraScaleFactor(&scale))) {
        scale = 1.0;
    }
    if (!(scale > 0.0) || !std::isfinite(scale)) {
        return 1.0;
    }
    return std::min(scale, kMaxPaintScale);
}

bool CRoutingView::Break() {
    return MapView() && MapView()->get_MessageBreak() == 1;
}

void CRoutingView::ClearPaintData() {
    for (RouteViewEntry& entry : m_entries) {
        entry.Paint = EntryPaintData{};
    }
}

void CRoutingView::FetchPaintData(RouteViewEntry& entry, const RECT& rect, ITransform& transform) {
    entry.Paint = EntryPaintData{};
    if (entry.AnsweredMask == 0 && entry.AnsweredFlags != drawrequest::StationsOnly) {
        return;
    }
    ComPtr<_IRouteDrawData> source;
    if (!entry.Route ||
        FAILED(entry.Route->QueryInterface(IID__IRouteDrawData, source.PutVoid()))) {
        return;
    }
    RouteDrawData data;
    LONG mask = entry.AnsweredMask;
    LONG flags = entry.AnsweredFlags;
    if (source->GetRouteLineDataIntern(rect.left, rect.top, rect.right, rect.bottom, 0, &mask,
                                       &flags, &data) != S_OK) {
        return;
    }
    EntryPaintData& paint = entry.Paint;
    auto addStations = [&](const AltDrawData& alt) {
        for (const StationSymbol& station : alt.StationSymbols) {
            StationMark mark;
            std::vector<POINT> position = ToPixels(transform, {{station.X, station.Y}}, false);
            mark.Position = position.front();
            mark.Index = station.LineItem;
            mark.Kind = station.Kind;
            mark.Links = ToPixels(transform, station.Points, false);
            paint.Stations.push_back(std::move(mark));
        }
    };
    if (flags == drawrequest::StationsOnly) {
        // Stations without results: one record of stations with their texts and links.
        if (!data.Alternatives.empty()) {
            addStations(data.Alternatives.front());
            const AltDrawData& alt = data.Alternatives.front();
            for (size_t k = 0; k < alt.StationSymbols.size() && k < alt.LineItems.size(); ++k) {
                SignItem text;
                text.First = text.Middle = paint.Stations[k].Position;
                text.Text = alt.LineItems[k].Text;
                paint.StationTexts.push_back(std::move(text));
            }
        }
        paint.HasData = !paint.Stations.empty();
        return;
    }
    for (int32_t i = 0; i < kAlternatives; ++i) {
        if ((mask & (1 << i)) == 0 || static_cast<size_t>(i) >= data.Alternatives.size()) {
            continue;
        }
        const AltDrawData& source_ = data.Alternatives[static_cast<size_t>(i)];
        AltPaintData& alt = paint.Alternatives[static_cast<size_t>(i)];
        for (const DrawLineItem& line : source_.LineItems) {
            std::vector<POINT> points =
                !line.Points.empty() ? line.Points : std::vector<POINT>{line.Start, line.End};
            points = ToPixels(transform, std::move(points), true);
            SignItem item;
            if (!points.empty()) {
                item.First = points.front();
                item.Middle = MiddleOf(points);
            }
            item.PointCount = static_cast<int32_t>(points.size());
            item.SignClass = line.SegmentType;
            item.Second = line.LineKind;
            item.Kind = line.SymbolKind;
            item.Text = line.Text;
            alt.Signs.push_back(std::move(item));
        }
        if (paint.Stations.empty() && !source_.StationSymbols.empty()) {
            addStations(source_);
            for (const StationMark& mark : paint.Stations) {
                SignItem text;
                text.First = text.Middle = mark.Position;
                if (mark.Index >= 0 && static_cast<size_t>(mark.Index) < alt.Signs.size()) {
                    text.Text = alt.Signs[static_cast<size_t>(mark.Index)].Text;
                }
                paint.StationTexts.push_back(std::move(text));
            }
        }
        alt.Hints = source_.NavigationHints;
        for (const QuickInfoItem& info : source_.QuickInfos) {
            alt.QuickInfos.emplace_back(info.LineItem,
                                        info.Text != nullptr ? *info.Text : ExtBSTR());
        }
        for (const CorridorDrawItem& item : source_.CorridorItems) {
            CorridorSymbol symbol;
            symbol.Position = ToPixels(transform, {{item.X, item.Y}}, false).front();
            if (item.RouteX != -1 || item.RouteY != -1) {
                symbol.HasSecond = true;
                symbol.Second = ToPixels(transform, {{item.RouteX, item.RouteY}}, false).front();
            }
            alt.Corridors.push_back(symbol);
        }
        paint.HasData = true;
    }
    paint.HasData = paint.HasData || !paint.Stations.empty();
}

HRESULT CRoutingView::OnPaint(LONG dcHandle, LONG, RECT updateRect, ITransform* transform,
                              ULONG priority) {
    return com::QuietGuarded(E_FAIL, [&]() -> HRESULT {
        // The whole hook holds the view mutex: the host's thread changes the entries and the
        // settings that the steps read.
        std::lock_guard lock(m_mutex);
        if (m_paintCounter == 0) {
            m_passHasData = false;
            const LONG flags = RequestFlags();
            for (size_t i = m_entries.front().Route ? 0 : 1; i < m_entries.size(); ++i) {
                RouteViewEntry& entry = m_entries[i];
                entry.Paint = EntryPaintData{};
                TestEntry(entry, updateRect, flags);
                if (transform != nullptr) {
                    FetchPaintData(entry, updateRect, *transform);
                }
                m_passHasData = m_passHasData || entry.Paint.HasData;
            }
        }
        ++m_paintCounter;
        HRESULT result = S_OK;
        const HDC dc = HandleFromLong<HDC>(dcHandle);
        const double s = PaintScale();
        if (m_passHasData && priority == kRouteLinePriority) {
            if (!DrawStationsAndFlags(dc, s)) {
                result = S_FALSE;
            } else {
                ComPtr<_IKXPolygons> polygons;
                if (MapView() &&
                    SUCCEEDED(MapView()->QueryInterface(IID__IKXPolygons, polygons.PutVoid()))) {
                    polygons->RenderKXPolygons(dcHandle, kFirstRoutePolygonPriority,
                                               kLastRoutePolygonPriority);
                }
                if (!DrawSignsAndHints(dc, s, false)) {
                    result = S_FALSE;
                }
            }
        } else if (m_passHasData && priority == m_textPriority) {
            if (!DrawCorridorSymbols(dc, s) || !DrawSignsAndHints(dc, s, true) ||
                !DrawStationsAndFlags(dc, s)) {
                result = S_FALSE;
            }
        }
        if (m_paintCounter >= m_passPriorities) {
            ClearPaintData();
            m_paintCounter = 0;
        }
        return result;
    });
}

bool CRoutingView::DrawStationsAndFlags(HDC dc, double s) {
    if (!m_draw[ervDrawFlag] && !m_draw[ervDrawStation]) {
        return true;
    }
    try {
        std::lock_guard lock(m_mutex);
        ComPtr<IClip> clip;
        if (MapView()) {
            MapView()->get_Clip(clip.ReleaseAndGetAddressOf());
        }
        for (size_t e = m_entries.front().Route ? 0 : 1; e < m_entries.size(); ++e) {
            const EntryPaintData& paint = m_entries[e].Paint;
            for (size_t k = 0; k < paint.Stations.size(); ++k) {
                const StationMark& mark = paint.Stations[k];
                if (m_draw[ervDrawFlag]) {
                    const LONG x = mark.Position.x;
                    const LONG y = mark.Position.y;
                    if (!mark.Links.empty()) {
                        HPEN pen = Canvas().CreatePen(PS_SOLID, 4, kLinkColour);
                        HGDIOBJ old = SelectObject(dc, pen);
                        for (const POINT& link : mark.Links) {
                            const POINT line[] = {{x, y}, link};
                            Polyline(dc, line, 2);
                        }
                        SelectObject(dc, old);
                        DeleteObject(pen);
                    }
                    const COLORREF kind = mark.Kind == 0   ? 0x00FF00
                                          : mark.Kind == 2 ? 0x0000FF
                                                           : 0xFF0000;
                    HBRUSH brush = Canvas().CreateBrush(kind);
                    HGDIOBJ oldBrush = SelectObject(dc, brush);
                    HGDIOBJ oldPen = SelectObject(dc, ::GetStockObject(BLACK_PEN));
                    const POINT flag[] = {{x, y},
                                          {x, y - Round(20 * s)},
                                          {x + Round(12 * s), y - Round(15 * s)},
                                          {x, y - Round(10 * s)}};
                    Polygon(dc, flag, 4);
                    SelectObject(dc, oldPen);
                    SelectObject(dc, oldBrush);
                    DeleteObject(brush);
                }
                if (m_draw[ervDrawStation] && k < paint.StationTexts.size()) {
                    DrawSign(dc, clip.Get(), s, paint.StationTexts[k], 0, true);
                }
            }
            if (Break()) {
                return false;
            }
        }
    } catch (RtgException& error) {
        error.AddLocation(ExtBSTR(u"DrawFlags."));
        error.Report(GetUnknown(), IID_IRoutingView, ExtBSTR(u"ROUTINGVIEW"));
    } catch (...) {
        FromUnknownFault(u"DrawFlags.")
            .Report(GetUnknown(), IID_IRoutingView, ExtBSTR(u"ROUTINGVIEW"));
    }
    return true;
}

void CRoutingView::DrawSign(HDC dc, IClip* clip, double s, const SignItem& item, int32_t signClass,
                            bool station) {
    if ((station && !m_draw[ervDrawStation]) || (!station && !m_draw[ervDrawSigns]) ||
        item.Text.Length() == 0) {
        return;
    }
    // Classes beyond the palette are not drawn, and the palette does not grow for them.
    if (signClass < 0 || static_cast<size_t>(signClass) >= m_palette.Entries.size() ||
        (!station && signClass > 7)) {
        return;
    }
    LOGFONTW font = m_signFont;
    font.lfHeight = static_cast<LONG>(font.lfHeight * s);
    font.lfWidth = static_cast<LONG>(font.lfWidth * s);
    HFONT hfont = CreateFontIndirectW(&font);
    HGDIOBJ oldFont = SelectObject(dc, hfont);
    const std::u16string_view text = TextOf(item.Text);
    const SIZE size = Measure(dc, text);
    const LONG x = item.Middle.x;
    const LONG y = item.Middle.y;
    RECT box{};
    if (!station) {
        if (clip != nullptr) {
            clip->put_CheckSpace(static_cast<LONG>(s * m_checkSpace));
        }
        // The text's halves are whole pixels before the margins are added.
        const LONG halfText = size.cx / 2;
        const LONG halfTextHeight = size.cy / 2;
        const auto halfWidth = static_cast<LONG>(halfText + 5 * s);
        const auto halfHeight = static_cast<LONG>(halfTextHeight + 2 * s);
        box = {x - halfWidth, y - halfHeight, x + halfWidth, y + halfHeight};
        if (clip != nullptr &&
            clip->Rectangle(&box, static_cast<EClipFlags>(clpCHECK | clpINSERT)) == S_FALSE) {
            SelectObject(dc, oldFont);
            DeleteObject(hfont);
            return;
        }
    } else {
        const auto f = static_cast<LONG>(0.95 * size.cy);
        const auto e = static_cast<LONG>(0.45 * size.cy + 3);
        box = {x - size.cx / 2 - 3, y + f - e, x + size.cx / 2 + 3, y + f + e};
        if (clip != nullptr) {
            clip->Rectangle(&box, clpINSERT);
        }
    }
    const SignPaletteEntry& colours = m_palette.Entries[static_cast<size_t>(signClass)];
    SetBkMode(dc, TRANSPARENT);
    HBRUSH brush = Canvas().CreateBrush(colours.BrushColor);
    HPEN pen = Canvas().CreatePen(PS_SOLID, 1, colours.PenColor);
    HGDIOBJ oldBrush = SelectObject(dc, brush);
    HGDIOBJ oldPen = SelectObject(dc, pen);
    SetBkColor(dc, Canvas().MapColor(colours.BrushColor));
    Canvas().SetTextColor(dc, colours.PenColor);
    SetTextAlign(dc, TA_LEFT);
    if (!station) {
        const LONG radius = (box.bottom - box.top) / 2;
        RoundRect(dc, box.left, box.top, box.right, box.bottom, radius, radius);
        const auto inset = static_cast<LONG>(2 * s);
        const RECT inner{box.left + inset, box.top + inset, box.right - inset, box.bottom - inset};
        const auto innerRadius = static_cast<LONG>((inner.bottom - inner.top) / 2.0 - 2 * s);
        RoundRect(dc, inner.left, inner.top, inner.right, inner.bottom, innerRadius, innerRadius);
    } else {
        Rectangle(dc, box.left, box.top, box.right, box.bottom);
    }
    RECT textBox = box;
    DrawTextW(dc, reinterpret_cast<LPCWSTR>(text.data()), static_cast<int>(text.size()), &textBox,
              DT_SINGLELINE | DT_VCENTER | DT_CENTER);
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldFont);
    DeleteObject(pen);
    DeleteObject(brush);
    DeleteObject(hfont);
}

void CRoutingView::PlaceHints(HDC dc, IClip& clip, double s, AltPaintData& alt) {
    LOGFONTW font{};
    font.lfHeight = static_cast<LONG>(-10 * s);
    font.lfWeight = kThinWeight;
    font.lfPitchAndFamily = VARIABLE_PITCH | FF_SWISS;
    HFONT hfont = CreateFontIndirectW(&font);
    HGDIOBJ oldFont = SelectObject(dc, hfont);
    alt.HintBoxes.clear();
    for (int32_t index : alt.Hints) {
        if (index < 0 || static_cast<size_t>(index) >= alt.Signs.size()) {
            continue;
        }
        const SignItem& item = alt.Signs[static_cast<size_t>(index)];
        const std::u16string_view text = TextOf(item.Text);
        if (text.empty()) {
            continue;
        }
        LONG widest = 0;
        LONG height = 0;
        size_t start = 0;
        while (start <= text.size()) {
            const size_t end = text.find(u'\n', start);
            const std::u16string_view line =
                text.substr(start, end == std::u16string_view::npos ? end : end - start);
            const SIZE size = Measure(dc, line);
            widest = std::max<LONG>(widest, size.cx);
            height += size.cy;
            if (end == std::u16string_view::npos) {
                break;
            }
            start = end + 1;
        }
        const LONG x = item.Middle.x;
        const LONG y = item.Middle.y;
        const LONG halfWidth = static_cast<LONG>(widest + 2 * s) / 2;
        const LONG halfHeight = height / 2;
        const auto f = static_cast<LONG>(3 * s + halfWidth);
        const auto g = static_cast<LONG>(s + halfHeight);
        const auto lift = static_cast<LONG>(2 * s);
        RECT box{x - f, y - lift - g, x + f, y - lift + g - static_cast<LONG>(s)};
        clip.put_CheckSpace(5);
        if (clip.Rectangle(&box, static_cast<EClipFlags>(clpCHECK | clpINSERT)) == S_FALSE) {
            const RECT symbol{x - 1, y - lift - 1, x + 1, y - lift + 1};
            if (clip.text(&symbol, static_cast<EClipFlags>(clpINSERT | clpARRANGE), &box) != S_OK) {
                continue;
            }
        }
        alt.HintBoxes.emplace_back(index, box);
    }
    SelectObject(dc, oldFont);
    DeleteObject(hfont);
}

void CRoutingView::DrawHintBoxes(HDC dc, double s, const AltPaintData& alt, ULONG colour) {
    if (alt.HintBoxes.empty()) {
        return;
    }
    LOGFONTW font{};
    font.lfHeight = static_cast<LONG>(-10 * s);
    font.lfWeight = kThinWeight;
    font.lfPitchAndFamily = VARIABLE_PITCH | FF_SWISS;
    HFONT hfont = CreateFontIndirectW(&font);
    HGDIOBJ oldFont = SelectObject(dc, hfont);
    const COLORREF background = m_colorizeHints ? HintColour(colour) : kHintBackground;
    HBRUSH brush = Canvas().CreateBrush(background);
    HPEN pen = Canvas().CreatePen(PS_SOLID, 1, 0x000000);
    HGDIOBJ oldBrush = SelectObject(dc, brush);
    HGDIOBJ oldPen = SelectObject(dc, pen);
    SetBkColor(dc, 0xFFFFFF);
    Canvas().SetTextColor(dc, 0x000000);
    SetBkMode(dc, TRANSPARENT);
    const auto radius = static_cast<LONG>(5 * s);
    for (const auto& [index, box] : alt.HintBoxes) {
        RoundRect(dc, box.left, box.top, box.right, box.bottom, radius, radius);
        const std::u16string_view text = TextOf(alt.Signs[static_cast<size_t>(index)].Text);
        RECT textBox = box;
        DrawTextW(dc, reinterpret_cast<LPCWSTR>(text.data()), static_cast<int>(text.size()),
                  &textBox, DT_VCENTER | DT_CENTER);
    }
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldFont);
    DeleteObject(pen);
    DeleteObject(brush);
    DeleteObject(hfont);
}

void CRoutingView::InsertQuickInfos(const AltPaintData& alt) {
    ComPtr<IQuickInfo> quickInfo;
    if (!MapView() || FAILED(MapView()->QueryInterface(IID_IQuickInfo, quickInfo.PutVoid()))) {
        return;
    }
    bool first = true;
    POINT last{};
    for (const auto& [index, text] : alt.QuickInfos) {
        if (index < 0 || static_cast<size_t>(index) >= alt.Signs.size()) {
            continue;
        }
        const POINT point = alt.Signs[static_cast<size_t>(index)].First;
        if (!first) {
            const double distance =
                std::round(std::hypot(double(point.x - last.x), double(point.y - last.y)));
            if (distance <= kQuickInfoDistance) {
                continue;
            }
        }
        first = false;
        last = point;
        quickInfo->InsertQuickInfo(point, text.Length() > 0 ? text.Get() : nullptr);
    }
}

bool CRoutingView::DrawSignsAndHints(HDC dc, double s, bool textPriority) {
    try {
        std::lock_guard lock(m_mutex);
        bool any = false;
        for (const RouteViewEntry& entry : m_entries) {
            any = any || entry.Route;
        }
        if (!any) {
            return true;
        }
        ComPtr<IClip> clip;
        if (!MapView() || FAILED(MapView()->get_Clip(clip.ReleaseAndGetAddressOf())) || !clip) {
            return true;
        }
        clip->put_AdditionalSpace(static_cast<LONG>(s * m_additionalSpace));
        for (size_t e = m_entries.front().Route ? 0 : 1; e < m_entries.size(); ++e) {
            RouteViewEntry& entry = m_entries[e];
            if (entry.VisibleMask == 0) {
                continue;
            }
            for (int32_t i = 0; i < kAlternatives; ++i) {
                AltPaintData& alt = entry.Paint.Alternatives[static_cast<size_t>(i)];
                if ((entry.AnsweredMask & (1 << i)) == 0 || alt.Signs.empty()) {
                    continue;
                }
                if (!textPriority) {
                    if ((m_hintMask & (1 << i)) != 0) {
                        PlaceHints(dc, *clip, s, alt);
                    }
                    continue;
                }
                DrawHintBoxes(dc, s, alt, entry.Colours[static_cast<size_t>(i)]);
                if (m_draw[ervInsertQuickInfos]) {
                    InsertQuickInfos(alt);
                }
                if (!m_useStreetLayerSigns) {
                    for (const SignItem& item : alt.Signs) {
                        if (item.SignClass != kNoSignClass && item.Kind != kHiddenKindA &&
                            item.Kind != kHiddenKindB) {
                            // Class 0 is the stations' class: such an item is a station text.
                            DrawSign(dc, clip.Get(), s, item, item.SignClass,
                                     item.SignClass == kStationTextClass);
                        }
                    }
                }
            }
            if (Break()) {
                return false;
            }
        }
    } catch (RtgException& error) {
        error.AddLocation(ExtBSTR(u"DrawAllRoutes."));
        error.Report(GetUnknown(), IID_IRoutingView, ExtBSTR(u"ROUTINGVIEW"));
    } catch (...) {
        FromUnknownFault(u"DrawAllRoutes.")
            .Report(GetUnknown(), IID_IRoutingView, ExtBSTR(u"ROUTINGVIEW"));
    }
    return true;
}

bool CRoutingView::DrawCorridorSymbols(HDC dc, double s) {
    // A failure here is reported, and the paint goes on with the signs and the stations.
    try {
        if (!m_draw[ervDrawCorridorObjects]) {
            return true;
        }
        ComPtr<INavigate> navigate;
        if (!MapView() || FAILED(MapView()->QueryInterface(IID_INavigate, navigate.PutVoid()))) {
            return true;
        }
        if (m_useCorridorMaxScale) {
            double scale = 0;
            navigate->get_Scale(&scale);
            if (!(scale < m_corridorMaxScale)) {
                return true;
            }
        } else {
            RECT logical{};
            navigate->get_LogicalRect(&logical);
            // The map view's rectangle may span the whole coordinate range: its width is
            // taken in 64 bits.
            const int64_t width = int64_t{logical.right} - logical.left;
            if (!(width / 1000 < m_corridorUpToKm)) {
                return true;
            }
        }
        std::lock_guard lock(m_mutex);
        for (size_t e = m_entries.front().Route ? 0 : 1; e < m_entries.size(); ++e) {
            RouteViewEntry& entry = m_entries[e];
            if (entry.VisibleMask == 0) {
                continue;
            }
            int32_t drawn = 0;
            for (int32_t i = 0; i < kAlternatives; ++i) {
                if ((entry.AnsweredMask & (1 << i)) == 0) {
                    continue;
                }
                ++drawn;
                const AltPaintData& alt = entry.Paint.Alternatives[static_cast<size_t>(i)];
                HPEN pen = Canvas().CreatePen(PS_SOLID, 2, entry.Colours[static_cast<size_t>(i)]);
                HGDIOBJ oldPen = SelectObject(dc, pen);
                HGDIOBJ oldBrush = SelectObject(dc, ::GetStockObject(NULL_BRUSH));
                const auto radius = static_cast<LONG>(12 * s + 2 * drawn);
                for (const CorridorSymbol& symbol : alt.Corridors) {
                    const POINT c = symbol.Position;
                    Ellipse(dc, c.x - radius, c.y - radius, c.x + radius, c.y + radius);
                    if (m_draw[ervDrawCOLines] && symbol.HasSecond) {
                        const double dx = c.x - symbol.Second.x;
                        const double dy = c.y - symbol.Second.y;
                        const double distance = std::hypot(dx, dy);
                        if (distance > radius) {
                            const double k = 1.0 - radius / distance;
                            const POINT line[] = {symbol.Second,
                                                  {static_cast<LONG>(symbol.Second.x + dx * k),
                                                   static_cast<LONG>(symbol.Second.y + dy * k)}};
                            Polyline(dc, line, 2);
                        }
                    }
                }
                SelectObject(dc, oldBrush);
                SelectObject(dc, oldPen);
                DeleteObject(pen);
            }
            if (Break()) {
                return false;
            }
        }
        return true;
    } catch (RtgException& error) {
        error.AddLocation(ExtBSTR(u"DrawAllRoutes."));
        error.Report(GetUnknown(), IID_IRoutingView, ExtBSTR(u"ROUTINGVIEW"));
    } catch (...) {
        FromUnknownFault(u"DrawAllRoutes.")
            .Report(GetUnknown(), IID_IRoutingView, ExtBSTR(u"ROUTINGVIEW"));
    }
    return true;
}

} // namespace rtg
