/*
 * Collects label records during a frame and later draws them band by band. The adding methods turn
 * text, points and style into a LabelRecord with a rank, store it through Add, and store nothing
 * during a quick pass. OutputBand sorts the records when new ones have come in, picks the run
 * whose ranks lie in the requested band, offers those labels to the shared cover grid and then
 * draws what is left. A record marked done takes no further part, whether it was drawn, suppressed
 * as a duplicate or found no room. Bands therefore have to be requested in the order in which
 * labels may claim space, and Flush empties the store.
 */
#include "kernel/rendering/labels/LabelCollector.h"

#include "kernel/rendering/configuration/RenderConfiguration.h"
#include "platform/base/Utf.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace {

// The three map margins go through InMapRect, which multiplies them by the scale, so they widen
// the map rectangle by a distance that grows with the scale.
constexpr int32_t kSignMapMargin = 40;
constexpr int32_t kOneWayMapMargin = 5;
constexpr int32_t kTextMapMargin = 60;
constexpr int32_t kCountryLimit = 30;
constexpr int32_t kTownCountryLimit = 300;
constexpr int32_t kFallbackCountry = 49;
constexpr int32_t kNationalShield = 100;
constexpr uint32_t kShadowColour = 1326160;
constexpr uint32_t kShieldBlue = 8533760;
constexpr uint32_t kLightGrey = 0x00EEEEEE;
constexpr uint32_t kDarkGrey = 0x00444444;
constexpr uint32_t kWhite = 0x00FFFFFF;

// Rounds halves away from zero, so 2.5 gives 3 and -2.5 gives -3. The clamp comes before the cast
// because converting a double outside the int32_t range is undefined.
int32_t RoundHalfAway(double v) {
    const double r = v < 0 ? std::ceil(v - 0.5) : std::floor(v + 0.5);
    return static_cast<int32_t>(std::clamp(r, -1.0e9, 1.0e9));
}

// Estimates a length without a square root as the longer side plus half the shorter. (100, 50)
// gives 125 where the true length is about 111.8, and (10, 10) gives 15 instead of 14.1. The
// result is never below the longer side, and it is 0 only when both differences are 0, which
// DrawOneWay relies on before dividing by it.
int64_t Octagonal(int64_t dx, int64_t dy) {
    const int64_t ax = dx < 0 ? -dx : dx;
    const int64_t ay = dy < 0 ? -dy : dy;
    return std::max(ax, ay) + std::min(ax, ay) / 2;
}

// Keeps the last three decimal digits and replaces a result above the limit by the fallback. With
// limit 30, 2012 becomes 12, while 2035 becomes 35 and then 49; with limit 300 the same 2035 stays
// 35.
int32_t CountryValue(int32_t value, int32_t limit) {
    const int32_t v = value % 1000;
    return v > limit ? kFallbackCountry : v;
}

// Cuts a text before its first control character (code 23 or less) or "[".
std::u16string CutText(std::u16string text) {
    const auto at =
        std::find_if(text.begin(), text.end(), [](char16_t c) { return c <= 23 || c == u'['; });
    text.erase(at, text.end());
    return text;
}

// Without a bracket, find answers npos and the minimum turns that into the whole length. The
// result is a view into the argument, so a caller that keeps it has to copy it, as
// SuppressTownDuplicates does for its key.
std::u16string_view BeforeBracket(std::u16string_view text) {
    return text.substr(0, std::min(text.find(u'['), text.size()));
}

// Accepts a rectangle with its sides in either order, so it serves rectangles whose y grows upward
// as well as downward. Points on the widened edge count as inside, and the 64-bit sums keep a
// large margin from overflowing.
bool InsideRect(const RECT& r, POINT p, int64_t margin) {
    const int64_t left = std::min(r.left, r.right) - margin;
    const int64_t right = std::max(r.left, r.right) + margin;
    const int64_t low = std::min(r.top, r.bottom) - margin;
    const int64_t high = std::max(r.top, r.bottom) + margin;
    return p.x >= left && p.x <= right && p.y >= low && p.y <= high;
}

// Translates priorities into sorting ranks. The table is built once, on first use, and keeps the
// order of the priorities it lists: the low ones end at 1450, the town classes run from 1500 to
// 3015, and the rest start at 3517.
const std::map<int32_t, int32_t>& RankMap() {
    static const std::map<int32_t, int32_t> map = [] {
        std::map<int32_t, int32_t> m;
        for (int32_t p : {0, 10, 20, 30, 50, 60, 80, 90, 100, 110, 115, 150, 400, 450}) {
            m[p] = p + 1000;
        }
        // Steps of 101 give each of the priorities 500 to 515 a range of its own: 500 starts at
        // 1500, 501 at 1601 and 515 at 3015. OutputBand and AddTownLabel depend on this same step,
        // so the three have to change together.
        for (int32_t i = 0; i < 16; ++i) {
            m[500 + i] = 1500 + 101 * i;
        }
        // The larger offset lifts these above the last town rank: 517 becomes 3517, where an
        // offset of 1000 would put it at 1517, among the towns.
        for (int32_t p : {517, 525, 549, 550, 551, 552, 600, 602, 603, 604, 605, 606, 607, 608, 620,
                          621, 622, 800}) {
            m[p] = p + 3000;
        }
        for (int32_t p : {11000, 12000, 25000, 50000}) {
            m[p] = p + 3000;
        }
        return m;
    }();
    return map;
}

} // namespace

// The grid may be null; signs and street names then count as placed without a test.
CLabelCollector::CLabelCollector(CRenderConfiguration& configuration,
                                 std::shared_ptr<CCoverGrid> grid)
    : m_configuration(configuration), m_grid(std::move(grid)), m_roadNumbers(configuration) {}

CLabelCollector::~CLabelCollector() = default;

// A priority missing from the table gets the plain offset of 1000, so 40 becomes 1040.
uint32_t CLabelCollector::RankOf(int32_t priority) {
    const auto& map = RankMap();
    const auto it = map.find(priority);
    return static_cast<uint32_t>(it != map.end() ? it->second : priority + 1000);
}

// Cuts a name at blanks and hyphens into the lines of a text block. A cut is taken only once the
// current part has the minimum length, and the last permitted part takes all that remains. With a
// minimum of 4, "Bad Neustadt-Nord" gives "Bad Neustadt-" and "Nord", because "Bad" alone is too
// short.
std::vector<std::u16string> CLabelCollector::SplitName(std::u16string_view text, int32_t minimum) {
    std::vector<std::u16string> parts;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if ((c != u' ' && c != u'-') || parts.size() + 1 >= LabelRecord::kMaxParts) {
            continue;
        }
        // The start stays where it is, so the short piece and its separator become the beginning
        // of the next part.
        if (static_cast<int64_t>(i - start) < minimum) {
            continue;
        }
        // A "-" stays at the end of its part; a blank is dropped.
        parts.emplace_back(text.substr(start, c == u'-' ? i - start + 1 : i - start));
        start = i + 1;
    }
    // The remainder is added unconditionally, so the result has at least one part. A single part
    // tells PlaceTownName that the name was not cut.
    parts.emplace_back(text.substr(std::min(start, text.size())));
    return parts;
}

// Finds a nearly square arrangement for n icons that is never taller than wide. For n = 5, u is 2
// and 2 * 3 is not below 5, so v is 1 and the grid has 3 columns and 2 rows; n = 7 needs v = 2 and
// gets 3 by 3. For n = 0 the answer is 1 column and 0 rows.
void CLabelCollector::IconGrid(int32_t n, int32_t& columns, int32_t& rows) {
    const auto u = n > 0 ? static_cast<int32_t>(std::floor(std::sqrt(double(n - 1)))) : 0;
    const int32_t v = u * (u + 1) < n ? u : u - 1;
    columns = u + 1;
    rows = v + 1;
}

// Without a graphic engine the answer is the point (0, 0).
POINT CLabelCollector::ToPixels(POINT map) const {
    POINT pixels{};
    if (CGraphicEngineManager* ge = m_configuration.GetGraphicEngineManager()) {
        ge->TransformPoints(&map, &pixels, 1);
    }
    return pixels;
}

// The stored font size can carry a sign, so its absolute value is used. A missing mapper or font
// gives 0.
int32_t CLabelCollector::FontSize(const LabelRecord& record) const {
    CFontMapper* mapper = m_configuration.GetFontMapper();
    FontRecord* font = nullptr;
    if (mapper == nullptr) {
        return 0;
    }
    mapper->GetFont(record.fontIndex, record.countryValue, &font);
    return font != nullptr ? std::abs(int32_t{font->size}) : 0;
}

// Prepares only the list of placement positions for the coming frame. Records already collected
// stay, as emptying them is the task of Flush.
void CLabelCollector::BeginFrame() {
    m_positions.clear();
    if (m_configuration.GetScale() <= m_configuration.Town().GetSymbolsNever()) {
        // No town symbols at this scale: a name stands on its town's point, or, where another
        // label (a route's station, say) already holds that place, beside it rather than not
        // at all.
        m_positions.push_back(plcCentre);
        for (const int32_t position : GetPlacementPositions()) {
            if (position != plcCentre) {
                m_positions.push_back(position);
            }
        }
    } else {
        m_positions = GetPlacementPositions();
    }
}

// Stores a changed copy, leaving the caller's record as it was. Setting the dirty flag makes the
// next OutputBand sort again and compute pixel positions, so records may still be added between
// two bands. The answer is true in every case.
bool CLabelCollector::Add(const LabelRecord& record) {
    // The collector measures and places a label with the font group of its country value, the
    // labelers draw it with that of its style index: both hold one value, so that a label is
    // drawn in the fonts it was measured with.
    LabelRecord added = record;
    // Symbol texts arrive with their value in styleIndex and the other kinds with it in
    // countryValue, so the direction of the copy depends on the kind.
    if (added.labelKind == lclSymbolText) {
        added.countryValue = added.styleIndex;
    } else {
        added.styleIndex = added.countryValue;
    }
    m_labels.Add(added);
    m_dirty = true;
    ++m_added;
    return true;
}

// The town, street and outer rectangles are one and the same here, the configuration's pixel
// rectangle.
RECT CLabelCollector::TownViewRect() const {
    return m_configuration.GetPixelRect();
}
RECT CLabelCollector::StreetViewRect() const {
    return m_configuration.GetPixelRect();
}
RECT CLabelCollector::OuterRect() const {
    return m_configuration.GetPixelRect();
}

bool CLabelCollector::InPixelRect(POINT p, int32_t margin) const {
    return InsideRect(m_configuration.GetPixelRect(), p, margin);
}

// The margin is multiplied by the scale to get map units, and the product is truncated: 40 at a
// scale of 2.5 widens the map rectangle by 100 units on each side.
bool CLabelCollector::InMapRect(POINT p, int32_t margin) const {
    return InsideRect(m_configuration.GetMapRect(), p,
                      static_cast<int64_t>(margin * m_configuration.GetScale()));
}

// Takes the centre of the bounding box as anchor and the box's extent as size. With centred set,
// that is accepted at once; otherwise the points are read as a closed polygon and the centre must
// lie inside it. An L shape with arms 10 long and 2 wide has its centre at (5, 5), outside the
// arms, and is refused. Anchor and size are filled in even then, but not for an empty or null
// list.
bool CLabelCollector::AnchorOfLine(const POINT* points, int32_t count, bool centred, POINT& anchor,
                                   LabelExtent& size) {
    if (points == nullptr || count <= 0) {
        return false;
    }
    int64_t minX = points[0].x;
    int64_t maxX = minX;
    int64_t minY = points[0].y;
    int64_t maxY = minY;
    for (int32_t i = 1; i < count; ++i) {
        minX = std::min<int64_t>(minX, points[i].x);
        maxX = std::max<int64_t>(maxX, points[i].x);
        minY = std::min<int64_t>(minY, points[i].y);
        maxY = std::max<int64_t>(maxY, points[i].y);
    }
    anchor = {static_cast<int32_t>((minX + maxX) >> 1), static_cast<int32_t>((minY + maxY) >> 1)};
    size = {static_cast<int32_t>(maxX - minX), static_cast<int32_t>(maxY - minY)};
    if (centred) {
        return true;
    }
    // Even-odd crossing test of a ray towards larger x, in integer arithmetic.
    bool inside = false;
    // Starting j at the last point includes the closing edge, so the list need not repeat its
    // first point. If it does, the extra edge has no length and is skipped.
    for (int32_t i = 0, j = count - 1; i < count; j = i++) {
        const POINT a = points[i];
        const POINT b = points[j];
        // An edge counts only when its ends lie on different sides, with "on the line" belonging
        // to the lower side. A corner exactly at the anchor's height is therefore not counted
        // twice, and horizontal edges drop out, which keeps the divisor below from being zero.
        if ((a.y <= anchor.y) == (b.y <= anchor.y)) {
            continue;
        }
        const int64_t x =
            a.x + (int64_t{anchor.y} - a.y) * (int64_t{b.x} - a.x) / (int64_t{b.y} - a.y);
        if (x > anchor.x) {
            inside = !inside;
        }
    }
    return inside;
}

// True means that an anchor was found. AddTextLabelAt may still drop the label, for instance when
// the anchor lies too far outside the map rectangle.
bool CLabelCollector::AddTextLabel(const POINT* points, int32_t count, bool centred,
                                   std::string_view text, const LabelStyle& style, int32_t priority,
                                   int32_t labelClass, int32_t key) {
    POINT anchor{};
    LabelExtent size;
    if (!AnchorOfLine(points, count, centred, anchor, size)) {
        return false;
    }
    AddTextLabelAt(text, anchor, size, style, priority, labelClass, key);
    return true;
}

// Lets a caller find out whether a segment is long enough for a name before preparing the text.
// The test matches the one in AddLineLabel; if one changes, the other has to follow.
bool CLabelCollector::TakesStreetName(POINT a, POINT b) {
    if (m_configuration.GetQuickPass()) {
        return false;
    }
    const POINT map[2] = {a, b};
    POINT pixels[2] = {};
    if (CGraphicEngineManager* ge = m_configuration.GetGraphicEngineManager()) {
        ge->TransformPoints(map, pixels, 2);
    }
    return TakesStreetNameAt(pixels[0], pixels[1]);
}

// Works on pixels that are already transformed. The points are passed by value, so clipping them
// does not touch the caller's segment.
bool CLabelCollector::TakesStreetNameAt(POINT first, POINT second) {
    if (m_configuration.GetQuickPass()) {
        return false;
    }
    if (!ClipSegment(first, second)) {
        return false;
    }
    // The length is measured after clipping, so a long street of which only a short piece is
    // visible gets no name. The required length grows with the scale.
    const int64_t visible = Octagonal(int64_t{second.x} - first.x, int64_t{second.y} - first.y);
    return static_cast<double>(visible) >= kStreetNameMinimumFactor * m_configuration.GetScale();
}

void CLabelCollector::AddLineLabel(std::string_view text, POINT a, POINT b, const LabelStyle& style,
                                   int32_t labelClass, int32_t priority, int32_t key,
                                   int32_t nameType) {
    if (m_configuration.GetQuickPass()) {
        return;
    }
    LabelRecord r;
    if (!platform::base::TryUtf8ToUtf16(text, r.text)) {
        return;
    }
    // Other line labels keep their full text, including control characters.
    if (labelClass == lclStreetName) {
        r.text = CutText(std::move(r.text));
    }
    r.labelKind = labelClass;
    // The offset changes at 500 here: 499 gives rank 1499 and 500 gives 3500. The thresholds in
    // AddPointLabel and AddTextLabelAt differ, so the three expressions cannot simply be merged.
    r.rankWord = static_cast<uint32_t>(priority < 500 ? priority + 1000 : priority + 3000);
    r.countryValue = CountryValue(style.countryValue, kCountryLimit);
    r.fontIndex = style.font;
    r.textColour = style.textColour;
    r.frameColour = style.frameColour;
    r.backgroundColour = style.backgroundColour;
    r.mapAnchor[0] = a;
    r.mapAnchor[1] = b;
    r.key = key;
    r.nameType = nameType;
    // This length covers the whole segment in map units, while the visibility test further down
    // uses clipped pixels. ThinStreetNames compares it to decide which of several equal names
    // stays.
    r.segmentLength = Octagonal(int64_t{b.x} - a.x, int64_t{b.y} - a.y);
    // Has to run before the clipping, which works on the pixel anchors filled in here. Position
    // and angle therefore come from the whole segment.
    ComputePosition(r);
    if (!ClipSegment(r.pixelAnchor[0], r.pixelAnchor[1])) {
        return;
    }
    const int64_t visible = Octagonal(int64_t{r.pixelAnchor[1].x} - r.pixelAnchor[0].x,
                                      int64_t{r.pixelAnchor[1].y} - r.pixelAnchor[0].y);
    if (static_cast<double>(visible) < kStreetNameMinimumFactor * m_configuration.GetScale()) {
        return;
    }
    Add(r);
}

// Stores up to two records for one town, one for the name and one for the symbol, both at the same
// point. They are separate because they have different ranks and the symbol may depend on whether
// its name found room.
void CLabelCollector::AddTownLabel(std::string_view text, POINT point, int32_t townClass, bool name,
                                   bool symbol, const LabelStyle& style) {
    if (m_configuration.GetQuickPass() || !FilterHouseNumberEnds(name, symbol, point)) {
        return;
    }
    LabelRecord r;
    if (!platform::base::TryUtf8ToUtf16(text, r.text)) {
        return;
    }
    // With the step of 101, a name's rank equals RankOf(500 + class): class 3 gives 1500 + 303 =
    // 1803. Classes outside 0 to 15 are added unscaled.
    const int32_t k = townClass >= 0 && townClass < 16 ? 101 * townClass : townClass;
    r.countryValue = CountryValue(style.countryValue, kTownCountryLimit);
    r.fontIndex = style.font;
    r.textColour = style.textColour;
    r.frameColour = style.frameColour;
    r.backgroundColour = style.backgroundColour;
    r.townClass = townClass;
    r.mapAnchor[0] = r.mapAnchor[1] = point;
    int32_t nameIndex = -1;
    if (name) {
        LabelRecord n = r;
        n.labelKind = lclTownName;
        n.rankWord = static_cast<uint32_t>(1500 + k);
        // Count() before the Add is the index the name is about to receive. The name must
        // therefore be added before the symbol, which carries this index; without a name it stays
        // -1 and the symbol stands on its own.
        nameIndex = m_labels.Count();
        Add(n);
    }
    if (symbol) {
        LabelRecord s = r;
        s.text.clear();
        s.labelKind = lclTownSymbol;
        // A symbol ranks 100 below the name of its class, so it is handled first. For class 3 the
        // symbol has rank 1703, which falls into the range of priority 502 (1702 to 1802), while
        // the name at 1803 opens that of 503.
        s.rankWord = static_cast<uint32_t>(1400 + k);
        s.nameIndex = nameIndex;
        Add(s);
    }
}

// Handles signs, junctions, one-way arrows and other labels tied to a point. For an arrow, b is
// the second end of the segment; for a road sign, ComputePosition later takes the middle of a and
// b.
void CLabelCollector::AddPointLabel(int32_t labelClass, std::string_view text, POINT a, POINT b,
                                    const LabelStyle& style, int32_t priority, uint8_t flag,
                                    int16_t value, int32_t signKind) {
    if (m_configuration.GetQuickPass()) {
        return;
    }
    LabelRecord r;
    if (!platform::base::TryUtf8ToUtf16(text, r.text)) {
        return;
    }
    if (labelClass == lclRoadSign &&
        !m_roadNumbers.TryPlace(signKind, ToPixels(a), value, r.text)) {
        return;
    }
    // An arrow stays when either end is near the map rectangle, since the segment may reach in
    // from outside. Signs and junctions are judged by their first point alone, and other classes
    // are not tested here.
    if (labelClass == lclOneWay) {
        if (!InMapRect(a, kOneWayMapMargin) && !InMapRect(b, kOneWayMapMargin)) {
            return;
        }
    } else if ((labelClass == lclRoadSign || labelClass == lclJunction) &&
               !InMapRect(a, kSignMapMargin)) {
        return;
    }
    // 2914 is the rank of priority 514, so with values from 0 to 100 these signs are ordered by
    // value within that priority's band.
    if (labelClass == lclRoadSign && flag == 1 && m_configuration.GetSignLabelPriority()) {
        r.rankWord = static_cast<uint32_t>(2914 + value);
    } else {
        r.rankWord = static_cast<uint32_t>(priority > 513 ? priority + 3000 : priority + 1000);
    }
    r.labelKind = labelClass;
    r.countryValue = CountryValue(style.countryValue, kTownCountryLimit);
    r.fontIndex = style.font;
    r.textColour = style.textColour;
    r.frameColour = style.frameColour;
    r.backgroundColour = style.backgroundColour;
    r.signKind = signKind;
    r.mapAnchor[0] = a;
    r.mapAnchor[1] = b;
    Add(r);
}

// Stores a label for a single anchor, such as the centre found by AnchorOfLine, together with the
// extent of the area it names. Unlike in the other adding methods, the country value is taken over
// without reduction or limit.
void CLabelCollector::AddTextLabelAt(std::string_view text, POINT anchor, LabelExtent size,
                                     const LabelStyle& style, int32_t priority, int32_t labelClass,
                                     int32_t key) {
    if (m_configuration.GetQuickPass() || !InMapRect(anchor, kTextMapMargin)) {
        return;
    }
    LabelRecord r;
    if (!platform::base::TryUtf8ToUtf16(text, r.text)) {
        return;
    }
    r.text = CutText(std::move(r.text));
    r.rankWord = static_cast<uint32_t>(priority < 514 ? priority + 1000 : priority + 3000);
    r.labelKind = labelClass;
    r.fontIndex = style.font;
    r.textColour = style.textColour;
    r.frameColour = style.frameColour;
    r.backgroundColour = style.backgroundColour;
    r.countryValue = style.countryValue;
    r.mapAnchor[0] = r.mapAnchor[1] = anchor;
    r.extent = size;
    r.key = key;
    // A count above zero makes OutputBand call ResolveAreaNames; Flush sets it back.
    ++m_addedAt;
    Add(r);
}

// The group arrives in pixels, not map units, so the pixel anchors are set here and
// ComputePosition leaves them alone. An empty list stores nothing.
void CLabelCollector::AddIconGroup(const std::vector<int32_t>& icons, POINT pixel, int32_t priority,
                                   bool framed) {
    if (m_configuration.GetQuickPass() || icons.empty()) {
        return;
    }
    LabelRecord r;
    r.labelKind = lclIconGroup;
    r.rankWord = RankOf(priority);
    r.pixelAnchor[0] = r.pixelAnchor[1] = pixel;
    r.position = pixel;
    r.framed = framed;
    r.icons = icons;
    Add(r);
}

// Derives pixel anchors, position and street angle from the map anchors. Icon groups and symbol
// texts bring their pixels along and are not transformed, and a symbol text keeps its position as
// well. Records already done are skipped.
void CLabelCollector::ComputePosition(LabelRecord& r) const {
    if (r.IsDone()) {
        return;
    }
    const int32_t c = r.labelKind;
    if (c != lclIconGroup && c != lclSymbolText) {
        r.pixelAnchor[0] = ToPixels(r.mapAnchor[0]);
    }
    if (c == lclOneWay || c == lclRoadSign || c == lclStreetName) {
        r.pixelAnchor[1] = ToPixels(r.mapAnchor[1]);
    }
    // Signs and street names sit in the middle between their two anchors. The sum is formed in 64
    // bits so that large coordinates cannot overflow.
    if (c == lclRoadSign || c == lclStreetName) {
        r.position = {static_cast<int32_t>((int64_t{r.pixelAnchor[0].x} + r.pixelAnchor[1].x) / 2),
                      static_cast<int32_t>((int64_t{r.pixelAnchor[0].y} + r.pixelAnchor[1].y) / 2)};
    } else if (c != lclSymbolText) {
        r.position = r.pixelAnchor[0];
    }
    // The angle is in degrees from 0 up to but excluding 360, measured from the first anchor to
    // the second: a step of (10, -10) gives -45 and then 315. A vertical segment gets exactly 90
    // or 270, and two equal anchors give 90.
    if (c == lclStreetName) {
        const double dx = double(r.pixelAnchor[1].x) - r.pixelAnchor[0].x;
        const double dy = double(r.pixelAnchor[1].y) - r.pixelAnchor[0].y;
        if (dx == 0) {
            r.angle = dy >= 0 ? 90 : 270;
        } else {
            double a = std::atan2(dy, dx) * 180.0 / 3.14159265358979323846;
            if (a < 0) {
                a += 360;
            }
            // A tiny negative angle can round to exactly 360 when 360 is added, and is brought
            // back to 0 here.
            r.angle = a >= 360 ? 0 : a;
        }
    }
}

// Leaves one town name for each text before the bracket, so "Neustadt[A]" and "Neustadt[B]"
// compete. It runs after the sort in OutputBand: between different ranks the record met first
// stays. Town symbols are not touched.
void CLabelCollector::SuppressTownDuplicates() {
    if (!m_configuration.Town().GetNamesVisible()) {
        return;
    }
    std::unordered_map<std::u16string, int32_t> kept;
    for (int32_t i = 0; i < m_labels.Count(); ++i) {
        LabelRecord& r = m_labels.Get(i);
        if (r.labelKind != lclTownName || r.IsDone()) {
            continue;
        }
        const std::u16string key(BeforeBracket(r.text));
        auto [it, fresh] = kept.try_emplace(key, i);
        if (fresh) {
            continue;
        }
        LabelRecord& other = m_labels.Get(it->second);
        if (other.Rank() == r.Rank()) {
            other.MarkDone(); // of two equal ranks the later one stays
            it->second = i;
        } else {
            r.MarkDone();
        }
    }
}

// Leaves one record for each pair of street name and key, the one with the longest segment. It
// walks m_first to m_last, so OutputBand must have set the band before. Name types below the limit
// are left alone, and at scales up to 0.2 nothing is thinned.
void CLabelCollector::ThinStreetNames(int32_t limit) {
    if (!m_configuration.IsStreetNameVisible(1) || m_added == 0 ||
        m_configuration.GetScale() <= 0.2) {
        return;
    }
    struct Key {
        std::u16string text;
        int32_t key;
        bool operator==(const Key&) const = default;
    };
    struct Hash {
        size_t operator()(const Key& k) const {
            return std::hash<std::u16string>()(k.text) ^ (std::hash<int32_t>()(k.key) << 1);
        }
    };
    std::unordered_map<Key, int32_t, Hash> kept;
    for (int32_t i = m_first; i <= m_last; ++i) {
        LabelRecord& r = m_labels.Get(i);
        if (r.IsDone() || r.labelKind != lclStreetName || r.nameType < limit) {
            continue;
        }
        auto [it, fresh] = kept.try_emplace(Key{r.text, r.key}, i);
        if (fresh) {
            continue;
        }
        LabelRecord& other = m_labels.Get(it->second);
        // With equal lengths the later record wins. The map entry moves along with it, so the next
        // duplicate is compared with the record that is still alive.
        if (r.segmentLength >= other.segmentLength) {
            other.MarkDone();
            it->second = i;
        } else {
            r.MarkDone();
        }
    }
}

// Builds the label's rectangle beside, above, below or on its point, with y growing upward.
// Centred on (100, 50), a label of 30 x 11 gets left 85, right 115, bottom 45 and top 56. The call
// also stores the upper left corner in the record, where OutputBand draws town and area names, so
// the last position tried is the one that counts. m_halfSymbol must be set beforehand.
RECT CLabelCollector::LabelRectAt(LabelRecord& record, int32_t position, LabelExtent size) const {
    const int64_t x = record.position.x;
    const int64_t y = record.position.y;
    const int64_t w = size.width;
    const int64_t h = size.height;
    const int64_t hs = m_halfSymbol;
    int64_t left = 0;
    int64_t bottom = 0;
    switch (position) {
    case plcRight:
        left = x + kHorizontalSpacing + hs;
        bottom = y - (h >> 1);
        break;
    case plcAbove:
        left = x - (w >> 1);
        bottom = y + kVerticalSpacing + hs;
        break;
    case plcLeft:
        left = x - kHorizontalSpacing - hs - w;
        bottom = y - (h >> 1);
        break;
    case plcBelow:
        left = x - (w >> 1);
        bottom = y - kVerticalSpacing - hs - h;
        break;
    default:
        left = x - (w >> 1);
        bottom = y - (h >> 1);
        break;
    }
    record.alignment = 17;
    const RECT r{static_cast<int32_t>(left), static_cast<int32_t>(bottom + h),
                 static_cast<int32_t>(left + w), static_cast<int32_t>(bottom)};
    record.pixelAnchor[0] = {r.left, r.top};
    return r;
}

// Stacks the parts of a cut name from top to bottom and stores the upper left corner of each.
// Lines right of the symbol share their left edge, lines left of it share their right edge, and
// otherwise each line is centred on its own.
void CLabelCollector::LayOutBlock(LabelRecord& record, int32_t position) const {
    const int64_t x = record.position.x;
    const int64_t y = record.position.y;
    const int64_t hs = m_halfSymbol;
    int64_t e = 0;
    // The block height includes a gap of 2 pixels between lines: three lines of 10 give 34.
    // Centred on y, their tops are at y + 17, y + 5 and y - 7.
    for (size_t i = 0; i < record.parts.size(); ++i) {
        e += record.parts[i].size.height + (i > 0 ? 2 : 0);
    }
    int64_t top = y + (e >> 1);
    // The start is the top of the first line. Above the symbol the whole block height is added so
    // that its lowest line still clears the symbol; below it the block hangs down from the
    // spacing.
    if (position == plcAbove) {
        top = y + hs + kVerticalSpacing + e;
    } else if (position == plcBelow) {
        top = y - hs - kVerticalSpacing;
    }
    for (size_t i = 0; i < record.parts.size(); ++i) {
        LabelPart& part = record.parts[i];
        if (i > 0) {
            top -= record.parts[i - 1].size.height + 2;
        }
        const int64_t wi = part.size.width;
        int64_t left = x - (wi >> 1);
        if (position == plcRight) {
            left = x + kHorizontalSpacing + hs;
        } else if (position == plcLeft) {
            left = x - kHorizontalSpacing - hs - wi;
        }
        part.point = {static_cast<int32_t>(left), static_cast<int32_t>(top)};
    }
    record.alignment = 17;
}

// Finds room for a town name, as a block of lines if SplitName cuts it, else as one line. The
// answer is kept in the record because a symbol that needs its name asks before the name's own
// turn comes; both have to get the same answer and the name should be placed only once.
bool CLabelCollector::PlaceTownName(LabelRecord& record) {
    const TownConfiguration& town = m_configuration.Town();
    // Above this scale the name counts as placed without a test, and nothing is stored in the
    // record.
    if (town.GetSymbolTextNever() < m_configuration.GetScale()) {
        return true;
    }
    if (record.placementTested) {
        return record.placementResult;
    }
    // LabelRectAt and LayOutBlock read this value to keep clear of the symbol, so it has to match
    // this town's class before any placing starts.
    m_halfSymbol = town.GetSymbolSize(record.townClass) / 2;
    bool placed = false;
    const bool cuttable = record.text.find_first_of(u" -") != std::u16string::npos;
    std::vector<std::u16string> parts;
    if (cuttable) {
        parts = SplitName(record.text, town.GetMinimumCharacters());
    }
    CGraphicEngineManager* ge = m_configuration.GetGraphicEngineManager();
    if (parts.size() > 1) {
        record.parts.clear();
        for (std::u16string& text : parts) {
            LabelPart part;
            part.text = std::move(text);
            if (ge != nullptr) {
                ge->SelectFont(record.fontIndex, record.countryValue);
                ge->GetTextExtent(part.text.c_str(), static_cast<int32_t>(part.text.size()),
                                  &part.size.width, &part.size.height, &record);
            }
            record.parts.push_back(std::move(part));
        }
        placed = PlaceTextBlock(record);
        // OutputBand draws line by line whenever parts are present, so the parts of a block
        // without room are removed.
        if (!placed) {
            record.parts.clear();
        }
    } else {
        LabelExtent size;
        if (ge != nullptr) {
            ge->SelectFont(record.fontIndex, record.countryValue);
            ge->MeasureLabel(&record, &size.width, &size.height);
        }
        placed = PlaceSymbol(record, size);
    }
    record.placementTested = true;
    record.placementResult = placed;
    return placed;
}

// Places and then draws the labels whose priorities lie between from and to, both included. Labels
// outside the band stay untouched for a later call, and records stay stored until Flush, marked
// done once they are finished.
void CLabelCollector::OutputBand(HDC target, const RECT& rect, int32_t from, int32_t to) {
    if (to < from || m_labels.Count() == 0) {
        return;
    }
    if (m_dirty) {
        // The sort has to come first: the search for the band and the duplicate test both rely on
        // ascending ranks.
        m_labels.Sort();
        for (int32_t i = 0; i < m_labels.Count(); ++i) {
            LabelRecord& r = m_labels.Get(i);
            // AddLineLabel has already computed and clipped the pixel anchors of street names;
            // computing them again would undo the clipping.
            if (r.labelKind != lclStreetName) {
                ComputePosition(r);
            }
        }
        SuppressTownDuplicates();
        m_dirty = false;
    }
    const uint32_t fromRank = RankOf(from);
    // The priorities 500 to 515 each cover 101 ranks, so the upper end is extended: a band from
    // 503 to 503 covers 1803 to 1903. Without it, ranks inside the last class's range would be
    // missed.
    const uint32_t toRank = RankOf(to) + (to >= 500 && to <= 515 ? 100 : 0);
    const double outputScale = m_configuration.GetOutputScale();
    m_shield0.SetScaling(m_configuration.GetFixedLevelOutput(), outputScale);
    m_shield1.SetScaling(m_configuration.GetFixedLevelOutput(), outputScale);

    m_first = -1;
    m_last = -1;
    // Finds the first and last open records of the band. The limits are members because the steps
    // that follow, such as ThinStreetNames, work on the same range.
    for (int32_t i = 0; i < m_labels.Count(); ++i) {
        const LabelRecord& r = m_labels.Get(i);
        if (r.IsDone()) {
            continue;
        }
        if (m_first < 0 && r.Rank() >= fromRank && r.Rank() <= toRank) {
            m_first = i;
        }
        if (m_first >= 0 && r.Rank() <= toRank) {
            m_last = i;
        }
    }
    if (m_first < 0 || m_last < m_first) {
        return;
    }
    CGraphicEngineManager* ge = m_configuration.GetGraphicEngineManager();
    if (ge != nullptr && ge->GetLabeler() != nullptr) {
        ge->GetLabeler()->SetDC(target, rect.left, rect.top, rect.right, rect.bottom);
    }
    CleanUp();
    if (m_addedAt > 0) {
        ResolveAreaNames();
    }
    // Leaving here keeps the band's remaining records open, as neither placing nor drawing has
    // begun.
    if (Cancelled()) {
        return;
    }
    // Placing is a pass of its own, run in rank order, so that a lower rank claims its cells
    // before a higher one asks. Kinds without a case below, such as one-way arrows and icon
    // groups, are drawn without asking the grid.
    for (int32_t i = m_first; i <= m_last; ++i) {
        LabelRecord& r = m_labels.Get(i);
        if (r.IsDone()) {
            continue;
        }
        bool placed = true;
        switch (r.labelKind) {
        case lclTownSymbol:
            // The name index goes back to the order of adding, so it is resolved with At, while
            // the loops here walk with Get. If the name finds no room, the symbol is dropped too.
            if (r.nameIndex >= 0 && r.nameIndex < m_labels.Count() &&
                m_configuration.GetTownSymbolNeedsName()) {
                placed = PlaceTownName(m_labels.At(r.nameIndex));
            }
            break;
        case lclRoadSign:
        case lclJunction: {
            LabelExtent size;
            if (ge != nullptr) {
                ge->SelectFont(r.fontIndex, r.countryValue);
                ge->MeasureLabel(&r, &size.width, &size.height);
            }
            placed = m_grid == nullptr ||
                     m_grid->OccupySymbol(r.mapAnchor[0], size.width, size.height,
                                          m_configuration.GetSignTextAdditionalSpace(),
                                          m_configuration.GetSignTextCheckSpace(), false, false);
            break;
        }
        case lclTownName:
            placed = PlaceTownName(r);
            break;
        case lclStreetName: {
            const auto end = std::find(r.text.begin(), r.text.end(), u'\x08');
            // The length runs to the first \x08, or to the end of the text, plus one character of
            // reserve: "Elm Road" is tested with 9.
            const auto n = static_cast<int32_t>(end - r.text.begin()) + 1;
            double s = FontSize(r) * outputScale;
            if (m_configuration.GetFixedLevelOutput() && outputScale != 1) {
                s *= m_configuration.GetPrinterScaleCorrection();
            }
            const int32_t size = RoundHalfAway(s);
            if (m_grid == nullptr) {
                break;
            }
            // The map grid works from the two map anchors and derives the direction itself, while
            // the pixel grid gets the middle point and the angle from ComputePosition.
            if (m_configuration.GetLabelMode() == 1) {
                // The map grid's box takes one margin: the street names' additional space, as
                // the pixel grid's text and both grids' symbols take it; the label is occupied,
                // not only tested.
                placed =
                    m_grid->OccupyTextBetween(r.mapAnchor[0], r.mapAnchor[1], n, size, false, false,
                                              m_configuration.GetStreetNameAdditionalSpace());
            } else {
                placed = m_grid->OccupyText(r.position.x, r.position.y, n, r.angle,
                                            static_cast<int8_t>(size), CCoverGridInPixel::kCentred,
                                            false, m_configuration.GetStreetNameAdditionalSpace(),
                                            m_configuration.GetStreetNameCheckSpace());
            }
            break;
        }
        case lclSymbolText:
        case lclAreaName:
            placed = PlaceLabel(r, RoundHalfAway(FontSize(r) * outputScale),
                                r.labelKind == lclSymbolText ? 1 : 0, 0, 0, false);
            break;
        default:
            break;
        }
        if (!placed) {
            // A label without room is finished for good and is not tried again in a later band.
            r.MarkDone();
        }
    }
    // Drawing starts only when the whole band has been placed, so labels refused in the first pass
    // no longer appear.
    for (int32_t i = m_first; i <= m_last; ++i) {
        LabelRecord& r = m_labels.Get(i);
        if (r.IsDone()) {
            continue;
        }
        switch (r.labelKind) {
        case lclTownSymbol:
            DrawTownSymbol(r);
            break;
        case lclOneWay:
            DrawOneWay(r);
            break;
        case lclIconGroup:
            DrawIconGroup(r);
            break;
        case lclRoadSign:
        case lclJunction:
            if (!r.text.empty()) {
                DrawSignLabel(r);
            }
            break;
        default:
            if (r.text.empty()) {
                break;
            }
            r.MarkDone();
            if (!r.parts.empty()) {
                // Each line is drawn through a copy with its own text and size, so colours, font
                // and the other attributes come from the whole record. The parts are removed from
                // the copy, since it stands for one line only.
                for (LabelPart& part : r.parts) {
                    LabelRecord line = r;
                    line.parts.clear();
                    line.text = part.text;
                    line.extent = part.size;
                    OutputText(line, part.point);
                }
                // Town and area names are drawn at the corner stored while placing them; the
                // remaining kinds are drawn at their computed position.
                r.parts.clear();
            } else if (r.labelKind == lclTownName || r.labelKind == lclAreaName) {
                OutputText(r, r.pixelAnchor[0]);
            } else {
                OutputText(r, r.position);
            }
            break;
        }
    }
}

// Empties the store, the counters and the road numbers already placed, so that the next frame
// starts with nothing taken. The placement positions stay until BeginFrame.
void CLabelCollector::Flush() {
    m_labels.Clear();
    m_added = 0;
    m_addedAt = 0;
    m_roadNumbers.Clear();
    m_dirty = false;
}

void CLabelCollector::OutputText(LabelRecord& record, POINT at) {
    if (CGraphicEngineManager* ge = m_configuration.GetGraphicEngineManager()) {
        ge->DrawLabel(at.x, at.y, &record);
    }
}

// An icon without a bitmap or pixels is silently left out. The magenta bytes read the same in RGB
// and BGR order.
void CLabelCollector::OutputIcon(int32_t index, POINT centre) {
    CGraphicEngineManager* ge = m_configuration.GetGraphicEngineManager();
    BitmapCollection* bitmaps = m_configuration.GetBitmapCollection();
    Bitmap24* bitmap = bitmaps != nullptr ? bitmaps->GetItem(index) : nullptr;
    if (ge == nullptr || bitmap == nullptr || bitmap->GetPixels() == nullptr) {
        return;
    }
    static constexpr uint8_t kMagenta[3] = {255, 0, 255};
    ge->DrawBitmap({centre.x, centre.y}, bitmap->GetPixels(), bitmap->GetWidth(),
                   bitmap->GetHeight(), kMagenta);
}

// The configured kind decides first: 1 is a circle and 2 a cross for every class. Otherwise the
// class decides, with squares up to class 3, hatched for kind 3, and circles above that. A size of
// 0 draws nothing, but the record still counts as done.
void CLabelCollector::DrawTownSymbol(LabelRecord& r) {
    r.MarkDone();
    const TownConfiguration& town = m_configuration.Town();
    const int32_t s = town.GetSymbolSize(r.townClass);
    CGraphicEngineManager* ge = m_configuration.GetGraphicEngineManager();
    if (s == 0 || ge == nullptr) {
        return;
    }
    const uint32_t fill = town.GetDimmedSymbolColor();
    const uint32_t frame = town.GetDimmedSymbolFrameColor();
    ge->SetRasterOp(ropCopy);
    ge->SetPenWidth(1);
    const int32_t x = r.position.x;
    const int32_t y = r.position.y;
    const int32_t h = s >> 1;
    const RasterPoint corner{x - h, y - h};
    auto square = [&] {
        ge->SetPenColour(fill);
        ge->FillRect(corner, {s, s});
        ge->SetPenColour(frame);
        ge->RectangleOutline(corner, {s, s});
    };
    auto circle = [&](int32_t d) {
        ge->SetPenColour(fill);
        ge->FillCircle({x, y}, d);
        ge->SetPenColour(frame);
        ge->CircleOutline({x, y}, d);
    };
    const int32_t kind = town.GetSymbolKind();
    if (kind == 1) {
        circle(s);
    } else if (kind == 2) {
        ge->SetPenColour(fill);
        ge->Line({x - h, y - h}, {x + h, y + h});
        ge->Line({x - h, y + h}, {x + h, y - h});
    } else if (r.townClass <= 3) {
        if (kind == 3) {
            ge->SetPenColour(fill);
            ge->FillRect(corner, {s, s});
            ge->SetPenColour(frame);
            // Draws diagonals every 3 pixels in pairs, one on each side of the main diagonal, each
            // ending at the square's border. For a size of 7 the offsets are 0, 3 and 6; at 0 both
            // lines coincide.
            for (int32_t off = 0; off < s; off += 3) {
                ge->Line({corner.x, corner.y + off}, {corner.x + s - off, corner.y + s});
                ge->Line({corner.x + off, corner.y}, {corner.x + s, corner.y + s - off});
            }
            ge->RectangleOutline(corner, {s, s});
        } else {
            square();
        }
    } else {
        circle(std::max(s, 3));
        ge->SetPenColour(fill);
        if (r.townClass == 5) {
            ge->FillCircle({x, y}, 3);
        } else if (r.townClass == 6 || r.townClass == 7) {
            ge->FillCircle({x, y}, 2);
        }
    }
}

// Draws an arrowhead near the first anchor, pointing from the second towards the first. With
// anchors x1 = 100 and x2 = 0 on one row, output scale 1 and t = 5, its centre lies at x = 80, the
// tip at 85 and the base at 75, reaching 2 pixels to either side.
void CLabelCollector::DrawOneWay(LabelRecord& r) {
    r.MarkDone();
    CGraphicEngineManager* ge = m_configuration.GetGraphicEngineManager();
    if (ge == nullptr) {
        return;
    }
    double outputScale = m_configuration.GetOutputScale();
    if (m_configuration.GetFixedLevelOutput()) {
        outputScale *= 0.75;
    }
    const auto t = static_cast<int64_t>(outputScale * (m_configuration.GetScale() < 0.4 ? 9 : 5));
    const int64_t x1 = r.pixelAnchor[0].x;
    const int64_t y1 = r.pixelAnchor[0].y;
    const int64_t x2 = r.pixelAnchor[1].x;
    const int64_t y2 = r.pixelAnchor[1].y;
    const bool small = m_configuration.GetOutputScale() <= 1;
    // The centre lies a fifth of the way from the first anchor at small output scales and a
    // quarter of the way at larger ones.
    const int64_t vx = small ? (x2 + 4 * x1) / 5 : (x2 + 3 * x1) / 4;
    const int64_t vy = small ? (y2 + 4 * y1) / 5 : (y2 + 3 * y1) / 4;
    const int64_t dx = x1 - x2;
    const int64_t dy = y1 - y2;
    const int64_t e = Octagonal(dx, dy);
    if (e == 0) {
        return; // both anchors on one pixel: no direction to draw
    }
    RasterPoint tip{};
    RasterPoint plus{};
    RasterPoint minus{};
    auto p = [](int64_t x, int64_t y) {
        return RasterPoint{static_cast<int32_t>(x), static_cast<int32_t>(y)};
    };
    // A vertical segment needs only the sign of its direction, which gives the full length t
    // without the rounding of the general formula.
    if (dx == 0) {
        const int64_t sy = dy / (dy < 0 ? -dy : dy);
        tip = p(vx, vy + t * sy);
        plus = p(vx + t / 2, vy - t * sy);
        minus = p(vx - t / 2, vy - t * sy);
    } else {
        // Dividing by the estimated length e scales the direction to about t pixels. Multiplying
        // first matters, since dx / e alone would be cut to 0 in integers for most directions.
        tip = p(vx + t * dx / e, vy + t * dy / e);
        const int64_t bx = vx - t * dx / e;
        const int64_t by = vy - t * dy / e;
        plus = p(bx + t * dy / (2 * e), by - t * dx / (2 * e));
        minus = p(bx - t * dy / (2 * e), by + t * dx / (2 * e));
    }
    const RasterPoint triangle[3] = {tip, plus, minus};
    ge->SetRasterOp(ropCopy);
    ge->SetPenColour(m_configuration.GetDimmedLabelColor(kOneWayFillColour));
    ge->FillPolygon(triangle, 3, nullptr);
    ge->SetPenWidth(1);
    ge->SetPenColour(m_configuration.GetDimmedLabelColor(kOneWayOutlineColour));
    const RasterPoint outline[4] = {tip, plus, minus, tip};
    ge->Polyline(outline, 4);
}

// Draws the icons in a grid from IconGrid, either centred on the position or, when framed, inside
// a callout whose tip points at it. The first icon's bitmap gives the cell size for the whole
// group. Finding that bitmap also proves that the collection exists, so the code after the early
// return uses it unchecked.
void CLabelCollector::DrawIconGroup(LabelRecord& r) {
    r.MarkDone();
    const auto n = static_cast<int32_t>(r.icons.size());
    BitmapCollection* bitmaps = m_configuration.GetBitmapCollection();
    Bitmap24* first = bitmaps != nullptr && n > 0 ? bitmaps->GetItem(r.icons[0]) : nullptr;
    const double s = m_configuration.GetOutputScale();
    int32_t columns = 0;
    int32_t rows = 0;
    IconGrid(n, columns, rows);
    const int32_t u = columns - 1;
    const int32_t v = rows - 1;
    // A group whose first icon has no bitmap has no cell size: it is skipped.
    if (first == nullptr) {
        return;
    }
    const int32_t cw = RoundHalfAway(first->GetWidth() * s);
    const int32_t ch = RoundHalfAway(first->GetHeight() * s);
    int64_t cx = r.position.x;
    int64_t cy = r.position.y;
    if (r.framed) {
        CGraphicEngineManager* ge = m_configuration.GetGraphicEngineManager();
        // The frame is the sum of the icon sizes plus spacing of 2 per column, 4 extra in width
        // and 9 per row. Five icons of 16 x 16 at scale 1 make 3 columns and 2 rows: 6 + 4 + 48 =
        // 58 wide and 18 + 32 = 50 high.
        int64_t w = 2 * (int64_t{u} + 1) + 4;
        int64_t h = 9 * (int64_t{v} + 1);
        for (int32_t i = 0; i <= u && i < n; ++i) {
            if (Bitmap24* b = bitmaps->GetItem(r.icons[static_cast<size_t>(i)])) {
                w += RoundHalfAway(b->GetWidth() * s);
            }
        }
        for (int32_t i = 0; i <= v && i < n; ++i) {
            if (Bitmap24* b = bitmaps->GetItem(r.icons[static_cast<size_t>(i)])) {
                h += RoundHalfAway(b->GetHeight() * s);
            }
        }
        const auto a = static_cast<int64_t>(14 * s);
        const auto bb = static_cast<int64_t>(8 * s);
        const int64_t x = cx;
        const int64_t y = cy;
        auto p = [](int64_t px, int64_t py) {
            return RasterPoint{static_cast<int32_t>(px), static_cast<int32_t>(py)};
        };
        // The outline leaves out the box corner nearest the position and runs to the tip instead.
        // At scale 1 the box starts 8 pixels left of and above the tip, and the pointer leaves its
        // edges 14 pixels from the tip.
        const RasterPoint callout[6] = {p(x, y),
                                        p(x - a, y + bb),
                                        p(x - bb - w, y + bb),
                                        p(x - bb - w, y + bb + h),
                                        p(x - bb, y + bb + h),
                                        p(x - bb, y + a)};
        if (ge != nullptr) {
            ge->SetPenWidth(static_cast<uint16_t>(s));
            ge->SetPenColour(m_configuration.GetLabelColor(kCalloutFillColour));
            ge->FillPolygon(callout, 6, nullptr);
            ge->SetPenColour(m_configuration.GetLabelColor(kCalloutFrameColour));
            ge->PolygonOutline(callout, 6);
        }
        // The icons are centred in the box from here on, no longer on the position itself.
        cx = x - bb - w + RoundHalfAway(w / 2.0);
        cy = y + bb + RoundHalfAway(h / 2.0);
    }
    for (int32_t i = 0; i < n; ++i) {
        const int32_t index = r.icons[static_cast<size_t>(i)];
        // A missing icon leaves its cell empty, and the others keep their places.
        if (bitmaps->GetItem(index) == nullptr) {
            continue;
        }
        const int64_t col = i % (u + 1);
        const int64_t row = i / (u + 1);
        // Doubling the column before subtracting u centres even and odd counts alike. With 3
        // columns and 16-pixel icons the offsets are -18, 0 and 18; with 2 rows they are +15 and
        // -9, the shift of 3 included.
        const int64_t x = cx + (2 * col - u) * (int64_t{cw} + 2) / 2;
        const int64_t y = cy + 3 - (2 * row - v) * (int64_t{ch} + 9) / 2;
        OutputIcon(index, {static_cast<int32_t>(x), static_cast<int32_t>(y)});
    }
}

// Draws a rounded box around a text of the given size, centred on the point. The text itself is
// drawn by the caller afterwards.
void CLabelCollector::DrawSign(POINT centre, uint32_t fill, uint32_t frame, LabelExtent text) {
    CGraphicEngineManager* ge = m_configuration.GetGraphicEngineManager();
    if (ge == nullptr) {
        return;
    }
    const double s = m_configuration.GetOutputScale();
    ge->SetPenWidth(1);
    // Odd sizes are rounded up so that half the box is a whole number. At scale 1 a text of 21 x
    // 10 becomes 22 x 10 and its box 26 x 14, with the corner at 13 and 7 pixels from the centre.
    const int32_t w = text.width + (text.width & 1);
    const int32_t h = text.height + (text.height & 1);
    const auto r = static_cast<int32_t>(3 * s);
    const int32_t W = w + static_cast<int32_t>(4 * s);
    const int32_t H = h + static_cast<int32_t>(4 * s);
    const RasterPoint corner{centre.x - (W >> 1), centre.y - (H >> 1)};
    // The shadow is drawn first so that the sign covers most of it, and the copy operation is set
    // again before the sign itself. When printing there is no shadow.
    if (m_configuration.GetSignShadow() && !m_configuration.GetPrinting()) {
        ge->SetRasterOp(ropBlend);
        ge->SetTransparency(static_cast<uint8_t>(m_configuration.GetSignTransparency()));
        ge->SetPenColour(kShadowColour);
        ge->FillRoundRect({corner.x + r, corner.y - r}, {W, H}, r);
        ge->SetRasterOp(ropCopy);
    }
    ge->SetPenColour(fill);
    ge->FillRoundRect(corner, {W, H}, r);
    ge->SetPenColour(frame);
    ge->RoundRectOutline(corner, {W, H}, r);
    if (m_configuration.GetSignDoubleFrame()) {
        // The inner frame is inset by 2 pixels on each side at scale 1, which takes 4 off both
        // width and height.
        const auto d = static_cast<int32_t>(2 * s);
        const auto shrink = static_cast<int32_t>(4 * s);
        ge->RoundRectOutline({corner.x + d, corner.y + d}, {W - shrink, H - shrink}, r - 1);
    }
}

// Draws the body of a junction or road sign and then its text. fill and frame serve twice: first
// as colours of the body, at the end as background and colour of the text.
void CLabelCollector::DrawSignLabel(LabelRecord& r) {
    r.MarkDone();
    CGraphicEngineManager* ge = m_configuration.GetGraphicEngineManager();
    LabelExtent size;
    if (ge != nullptr) {
        ge->SelectFont(r.fontIndex, r.countryValue);
        ge->MeasureLabel(&r, &size.width, &size.height);
    }
    // A junction sign takes the configuration's junction colours, dimmed with the streets.
    uint32_t fill = m_configuration.GetDimmedLabelColor(kJunctionFillColour);
    uint32_t frame = m_configuration.GetDimmedLabelColor(kJunctionFrameColour);
    // Cutting the text and moving its position happen on a copy, so the stored record keeps its
    // values.
    LabelRecord text = r;
    if (r.labelKind == lclJunction) {
        const auto cut = std::find(text.text.begin(), text.text.end(), u'\x07');
        text.text.erase(cut, text.text.end());
        DrawSign(r.position, fill, frame, size);
    } else {
        text.text = std::u16string(BeforeBracket(r.text));
        // The type indexes the colour row of the country, so it is limited to 0 to 8.
        const auto type = static_cast<size_t>(std::clamp(r.signType, 0, 8));
        fill = m_configuration.SignBackgroundColors().GetDimmed(r.countryValue)[type];
        frame = m_configuration.SignFontColors().GetDimmed(r.countryValue)[type];
        // Signs with this country value get a shield or an ellipse in fixed colours; kind 3 and
        // all other countries use the plain box with table colours.
        if (r.countryValue == kNationalShield && r.signKind != 3 && ge != nullptr) {
            const double s = m_configuration.GetOutputScale();
            int32_t W = size.width + static_cast<int32_t>(5 * s) + 2;
            int32_t H = size.height + static_cast<int32_t>(3 * s) + 2;
            W -= W & 1;
            H -= H & 1;
            ge->SetPenWidth(1);
            if (r.signKind == 0 || r.signKind == 1) {
                CSignShape& shape = r.signKind == 1 ? m_shield1 : m_shield0;
                // The shape uses the scaling that OutputBand set before the band was drawn. The
                // points are copied because the engine takes RasterPoint and not POINT.
                shape.Place(r.position.x, r.position.y, W);
                std::vector<RasterPoint> points;
                for (const POINT& p : shape.PlacedPoints()) {
                    points.push_back({p.x, p.y});
                }
                fill = r.signKind == 1 ? kWhite : kShieldBlue;
                frame = r.signKind == 1 ? kDarkGrey : kLightGrey;
                ge->SetPenColour(fill);
                ge->FillPolygon(points.data(), static_cast<int32_t>(points.size()), nullptr);
                ge->SetPenColour(frame);
                ge->PolygonOutline(points.data(), static_cast<int32_t>(points.size()));
                // Only the text moves up by a pixel or two; the shield has already been drawn at
                // the record's position. The colours are then replaced, since the outline colour
                // is not that of the text.
                text.position.y += r.signKind == 1 ? 2 : 1;
                frame = r.signKind == 1 ? 0 : kWhite;
                fill = r.signKind == 1 ? kWhite : 0;
            } else {
                const int32_t r9 = RoundHalfAway(9 * s);
                const int32_t r8 = RoundHalfAway(8 * s);
                ge->SetPenColour(kWhite);
                // The larger of the two sums is used for the width, so the ellipse is never taller
                // than wide. At scale 1, W = 30 and H = 14 give radii of 39 / 2 = 19 and 22 / 2 =
                // 11.
                const RasterSize radii{std::max(W + r9, H + r8) / 2, (H + r8) / 2};
                ge->FillEllipse({r.position.x, r.position.y}, radii);
                ge->SetPenColour(0);
                ge->EllipseOutline({r.position.x, r.position.y}, radii);
                frame = 0;
                fill = kWhite;
            }
        } else {
            DrawSign(r.position, fill, frame, size);
        }
    }
    text.textColour = frame;
    text.backgroundColour = fill;
    // Text is drawn from its upper left corner and y grows upward, so half the width is subtracted
    // and half the height added. A width of 21 moves it 11 pixels to the left.
    OutputText(text, {text.position.x - RoundHalfAway(size.width / 2.0),
                      text.position.y + RoundHalfAway(size.height / 2.0)});
}
