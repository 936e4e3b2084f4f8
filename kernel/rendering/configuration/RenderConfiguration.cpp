/*
 * Holds the drawing settings of the map renderer: colours, fonts, widths, scale limits and draw
 * priority bands. SetDefaults writes the default set, and the constructor runs it last, once the
 * engine manager, font mapper, section guard and area parts it calls exist. Setters store a value
 * and mark the configuration changed; the area, height, town and base parts get the address of the
 * same flag. Street, sign, label and line style colours exist twice, plain and dimmed, and
 * DimColor derives the second from the first. SelectAreaConfiguration turns the settings into the
 * values of one drawing pass, reading the scale, level and quick-pass flag already stored here.
 */
#include "kernel/rendering/configuration/RenderConfiguration.h"

#include "common/ini/IniDocument.h"
#include "common/log/LogClient.h"
#include "kernel/rendering/MapProjection.h"
#include "kernel/rendering/raster/BuiltInImages.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace {

constexpr char kFontChannel[] = "renderfont";
constexpr char kLibraryChannel[] = "relib";

// Lower end of each level's range. Together with kDefaultLevelTo the ranges join without gaps:
// entry 2 runs from 4 to 20 and entry 3 goes on from 20 to 70, while entry 0 is the empty range 0
// to 0. Change a bound in both tables.
constexpr double kDefaultLevelFrom[CRenderConfiguration::kLevels] = {0,  0,   4,    20,
                                                                     70, 350, 1000, 2000};
constexpr double kDefaultLevelTo[CRenderConfiguration::kLevels] = {
    0, 4, 20, 70, 350, 1000, 2000, CRenderConfiguration::kTopLevelBound};

struct RoadColours {
    uint32_t inner;
    uint32_t frame;
};
// Indexed by road class. The array has a fixed size, so if kRoadClasses grows without a new row
// here, the added classes silently get colour 0 for both parts.
constexpr RoadColours kRoadColours[CRenderConfiguration::kRoadClasses] = {
    {65280, 65280},       {65535, 5921535},     {5921535, 5921535},   {5921535, 5921535},
    {65535, 10526880},    {65535, 12040119},    {16777215, 12632256}, {16777215, 10066329},
    {16769248, 16769248}, {12632256, 12632256}, {4210953, 65280},     {65280, 65280},
    {65280, 65280},       {65280, 65280},       {65280, 65280},       {65280, 65280}};

// SetDefaults copies these into a vector that it has just sized with SetStreetRegionCount(4), so
// the number of entries and that argument must stay equal.
constexpr double kStreetRegionBounds[] = {3, 70, 200, 99999};
constexpr double kStreetNameThresholds[CRenderConfiguration::kNameTypes] = {999, 12, 8,   6,  5,
                                                                            3,   2,  1.5, 1.5};
constexpr double kStreetThresholds[CRenderConfiguration::kNameTypes] = {9999, 1000, 300, 50, 35,
                                                                        15,   4,    4,   2};
constexpr int kDefaultWidthRegions = 16;
// Bounds fall from region to region while the widths in the table below mostly rise: type 0 is 3
// wide in the region of bound 200 and 40 wide in that of 0.05.
constexpr double kWidthRegionBounds[kDefaultWidthRegions] = {
    200, 150, 64, 32, 16, 8, 4, 2, 1, 0.5, 0.25, 0.2, 0.15, 0.1, 0.075, 0.05};
// One row for each width type and one column for each region of kWidthRegionBounds.
// SetDefaultWidths reads it when there are exactly 16 regions, and otherwise gives every cell
// kUniformWidth.
constexpr int32_t kStreetWidths[CRenderConfiguration::kWidthTypes][kDefaultWidthRegions] = {
    {3, 4, 4, 6, 8, 8, 9, 10, 11, 12, 14, 18, 25, 30, 40, 40},
    {3, 4, 4, 6, 8, 8, 9, 10, 11, 12, 14, 18, 22, 26, 30, 34},
    {1, 2, 2, 3, 4, 5, 6, 7, 9, 10, 13, 17, 21, 25, 29, 33},
    {1, 1, 2, 2, 3, 4, 5, 6, 9, 9, 13, 17, 21, 25, 29, 33},
    {1, 1, 2, 3, 3, 4, 5, 6, 9, 9, 13, 17, 21, 25, 29, 33},
    {1, 1, 2, 3, 3, 3, 4, 5, 6, 8, 10, 14, 18, 22, 26, 30},
    {1, 1, 1, 1, 1, 1, 1, 3, 4, 6, 8, 12, 16, 20, 24, 28},
    {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1},
    {0, 0, 0, 0, 0, 0, 1, 2, 3, 5, 7, 11, 15, 19, 23, 27},
    {0, 0, 0, 0, 0, 0, 1, 1, 2, 3, 4, 8, 12, 5, 5, 5},
    {0, 0, 0, 0, 0, 0, 1, 3, 3, 6, 8, 10, 10, 10, 10, 10},
    {0, 0, 0, 0, 0, 0, 1, 3, 3, 6, 8, 10, 10, 10, 10, 10},
    {0, 0, 0, 0, 0, 0, 1, 3, 3, 6, 8, 10, 10, 10, 10, 10},
    {0, 0, 0, 0, 0, 0, 1, 3, 3, 6, 8, 10, 10, 10, 10, 10},
    {0, 0, 0, 0, 0, 0, 1, 3, 3, 6, 8, 10, 10, 10, 10, 10},
    {0, 0, 0, 0, 0, 0, 1, 3, 3, 6, 8, 10, 10, 10, 10, 10}};
// The width of every type with a number of width regions other than 16.
constexpr int32_t kUniformWidth = 5;
constexpr double kSignThresholds[CRenderConfiguration::kSignTypes] = {0, 100, 100, 30, 4};
constexpr uint32_t kLabelColours[6] = {15658734, 0, 13421772, 0, 13816530, 0};
// A permutation of 0 to 35: each number stands here exactly once, with position 7 holding 16 and
// position 20 holding 7. Keep it so when reordering, by exchanging entries and not overwriting
// one.
constexpr int16_t kTypeOrderA[36] = {0,  1,  2,  3,  6,  5,  4,  16, 15, 9,  20, 10,
                                     11, 12, 13, 14, 8,  17, 18, 19, 7,  21, 22, 23,
                                     24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35};
constexpr int32_t kLineRecordValue[2] = {13, 7};
// The constructor multiplies this by 4 from level to level: 254, 1016, 4064, 16256, 65024, 260096,
// 1040384.
constexpr int32_t kFirstLevelCellSize = 254;
constexpr int kCellSizeCount = 7;
// Scales from which the delta level support is off.
constexpr double kDeltaLevelSupportLimit = 150;

// Default sign colours for one code. The two records run in parallel, so position n of font
// belongs with position n of background.
struct SignColours {
    int32_t code;
    SignColorMap::Record background;
    SignColorMap::Record font;
};
// The rows need no sorting, since SetDefaultSignColors stores them one at a time under their code.
// A code must not appear twice, as both rows would be stored under the same key.
const SignColours kSignColours[] = {
    {0,
     {16777215, 16711680, 65535, 65535, 32512, 16777215, 16777215, 0, 0},
     {0, 16777215, 0, 0, 16777215, 0, 16711680, 0, 0}},
    {32,
     {16777215, 16777215, 15638095, 15638095, 32512, 16777215, 16777215, 0, 0},
     {0, 0, 16777215, 16777215, 16777215, 0, 16711680, 0, 0}},
    {33,
     {16777215, 8591105, 255, 255, 65535, 16777215, 16777215, 0, 0},
     {0, 16777215, 16777215, 16777215, 0, 0, 16711680, 0, 0}},
    {44,
     {16777215, 16409856, 26112, 26112, 16777215, 16777215, 16777215, 0, 0},
     {0, 16777215, 1961715, 1961715, 0, 0, 16711680, 0, 0}},
    {49,
     {16777215, 16711680, 65535, 65535, 32512, 16777215, 16777215, 0, 0},
     {0, 16777215, 0, 0, 16777215, 0, 16711680, 0, 0}},
    {39,
     {16777215, 3500544, 7607828, 7607828, 16777215, 16777215, 16777215, 0, 0},
     {0, 16777215, 16777215, 16777215, 0, 0, 16711680, 0, 0}},
    {31,
     {16777215, 2363854, 65535, 65535, 32512, 16777215, 16777215, 0, 0},
     {0, 16777215, 0, 0, 16777215, 0, 16711680, 0, 0}},
    {34,
     {16777215, 8258561, 398060, 398060, 1067471, 16777215, 16777215, 0, 0},
     {0, 16777215, 16777215, 16777215, 16777215, 0, 16711680, 0, 0}},
    {51,
     {16777215, 8258561, 16777215, 398060, 1067471, 16777215, 16777215, 0, 0},
     {0, 16777215, 0, 16777215, 16777215, 0, 16711680, 0, 0}},
    {45,
     {16777215, 65535, 65535, 16777215, 16777215, 16777215, 16777215, 0, 0},
     {0, 0, 0, 0, 0, 0, 16711680, 0, 0}},
    {43,
     {16777215, 7607828, 7607828, 65535, 32512, 16777215, 16777215, 0, 0},
     {0, 16777215, 16777215, 0, 16777215, 0, 16711680, 0, 0}},
    {41,
     {16777215, 255, 16711680, 16711680, 32512, 16777215, 16777215, 0, 0},
     {0, 16777215, 16777215, 16777215, 16777215, 0, 16711680, 0, 0}}};

// The face name as the mapper keeps it: at most 49 characters.
std::string FaceName(const RenderFont& font) {
    // A null name is treated as the empty name, as strnlen and the string constructor both need a
    // real pointer.
    const char* name = font.name != nullptr ? font.name : "";
    // strnlen stops at the limit, so a longer name is cut and a name that fills the limit without
    // a terminator is not read past it.
    return {name, strnlen(name, RenderFont::kMaxFaceName)};
}

// The mapper's record fields of a font; face is the text FaceName gave, which must outlive them.
FontFields FieldsOf(const RenderFont& font, const std::string& face) {
    FontFields fields;
    // Stores a bare pointer into face, which is why callers hold the string in a named local until
    // the mapper call has returned.
    fields.faceName = face.c_str();
    fields.size = font.height;
    fields.weight = font.weight;
    fields.underline = font.underline ? 1 : 0;
    fields.strikeOut = font.strikeout ? 1 : 0;
    fields.italic = font.italic ? 1 : 0;
    fields.attribute = static_cast<uint8_t>(font.option);
    fields.halo = font.frame ? 1 : 0;
    fields.noGdi = font.rotatable ? 1 : 0;
    fields.antiAliased = font.smoothed ? 1 : 0;
    return fields;
}

// Gives a copy of the entry, or a value-initialised T when i is outside the array: 0 for numbers,
// an empty pattern for LinePattern. The test for a negative i comes first, because the cast to
// size_t would turn -1 into a huge index.
template <typename T, size_t N> T ArrayEntry(const std::array<T, N>& values, int i) {
    return i >= 0 && static_cast<size_t>(i) < N ? values[static_cast<size_t>(i)] : T{};
}

} // namespace

// m_changed is a reference to the bool that m_changedHolder owns, so the flag has a fixed heap
// address that can be handed to the parts. Members are initialised in the order of their
// declaration, not of this list, so the holder must be declared before the reference.
CRenderConfiguration::CRenderConfiguration()
    : m_changedHolder(std::make_unique<bool>(true)), m_changed(*m_changedHolder),
      m_fontMapper(std::make_unique<CFontMapper>()),
      m_bitmaps(std::make_unique<BitmapCollection>(kBitmapCapacity)),
      m_ge(std::make_unique<CGraphicEngineManager>()),
      m_sectionGuard(std::make_unique<CSectionGuard>()) {
    m_lineRecords.fill({kLineRecordValue[0], kLineRecordValue[1]});
    // Starts from the identity order; the assignments after the loop then exchange 7 and 10, while
    // 8 and 9 keep their own places.
    for (int i = 0; i < 36; ++i) {
        m_typeOrderB[static_cast<size_t>(i)] = i;
    }
    m_typeOrderB[7] = 10;
    m_typeOrderB[8] = 8;
    m_typeOrderB[9] = 9;
    m_typeOrderB[10] = 7;
    // Fills the seven cell sizes, the first at index 0 for level 1. GetLevelCellSize and
    // SelectAreaConfiguration subtract 1 from the level for that reason.
    int32_t cell = kFirstLevelCellSize;
    for (int i = 0; i < kCellSizeCount; ++i, cell *= 4) {
        m_levelCellSize.push_back(cell);
    }
    const std::vector<std::vector<uint8_t>> images = builtinimages::Make();
    // Stops at the shorter of the two lists; slots without an image stay empty vectors.
    for (size_t i = 0; i < m_builtInImages.size() && i < images.size(); ++i) {
        m_builtInImages[i] = images[i];
    }

    m_streetMaxDeltaLevel = 8;
    const int result = m_ge->Initialize(m_pixelRect);
    LogFormat(kLibraryChannel, loglevel::Always,
              "CRenderConfiguration::CRenderConfiguration() called m_ge->Initialize(), "
              "returning %d",
              result);
    m_ge->SetFontMapper(m_fontMapper.get());
    m_currentStreetWidth.fill(1);

    // The parts are made before SetDefaults, which calls into each of them without a null test.
    // m_currentArea must point at a configuration from here on, since SetDimMode and
    // GetAreaTransparency dereference it.
    m_background = std::make_unique<CountryBackgroundConfigurations>(this, &m_changed);
    m_currentArea = m_background->Get(0);
    m_base = std::make_unique<StreetGridConfiguration>(&m_changed, kWidthTypes);
    m_heights = std::make_unique<HeightConfiguration>(this, &m_changed);
    // Reserves room without adding entries: both vectors are still empty after this.
    m_heightSwitches.reserve(static_cast<size_t>(m_heights->Impl().GetColorCount()));
    m_heightColors.reserve(static_cast<size_t>(m_heights->Impl().GetColorCount()));
    m_town = std::make_unique<TownConfiguration>(&m_changed, 1);

    // Pairs of key and registration count, sorted by key because AddPriorityBound and
    // RemovePriorityBound search them by halving. The two base bands start with a count of 1 of
    // their own, so clients that remove just what they added leave them in place.
    m_priorityBounds = {{0, 1}, {50000, 1}};
    m_sectionGuard->SetEngineManager(m_ge.get());
    m_sectionGuard->SetTotalRect(m_totalRect);
    // Comes last because it reaches the engine, the guard and all parts. With false the level
    // bounds are written too, which a new object needs.
    SetDefaults(false);
}

CRenderConfiguration::~CRenderConfiguration() {
    // The mapper tells the labeler nothing more once the manager is gone.
    m_fontMapper->SetLabeler(nullptr, CGraphicEngineManager::kGdiLabeler);
    // The guard was given the manager's bare address, so it has to let go of it before the manager
    // is destroyed below.
    m_sectionGuard->SetEngineManager(nullptr);
    m_ge->Release();
    // Destroys the manager here and not with the other members, so that the font mapper, whose
    // address it was given, still exists at that moment.
    m_ge.reset();
}

// An index out of range gives a shared empty vector, so the returned reference is valid in either
// case and callers can test empty(). Otherwise it refers into this object and must not outlive it.
const std::vector<uint8_t>& CRenderConfiguration::GetBuiltInImage(int index) const {
    static const std::vector<uint8_t> kNone;
    return index >= 0 && index < kBuiltInImages ? m_builtInImages[static_cast<size_t>(index)]
                                                : kNone;
}

// ---- Defaults ----

void CRenderConfiguration::SetDefaults(bool keepLevels) {
    // Writes the defaults in an order that matters: the area pointer before the dim mode, region
    // counts before the values stored by region, and the dim factor last. keepLevels leaves the
    // level bounds and the delta level support as they are and is passed on to the base part, so a
    // user's levels can survive a reset.
    m_maxResolution = 0.04;
    m_houseNumberDistance = 18;
    m_mainNodeShortName = false;
    m_streetMaxDeltaLevel = 8;
    SetTotalRect(CSectionGuard::kDefaultTotalRect);
    m_background->Reset();
    // Fetched again after Reset, so that the pointer does not refer to a configuration from before
    // it. SetDimMode further down already works through it.
    m_currentArea = m_background->Get(0);
    m_heights->SetDefaults();
    m_town->SetDefaults();
    m_base->SetDefaults(keepLevels);
    m_areaDetailAllowed = true;

    // Also sets the colour that blend dimming mixes towards, so it has to precede the dimming at
    // the end.
    SetBackgroundColor(12189439);
    m_smooth = true;
    m_smoothActive = true;
    SetBirdView(false);
    SetLabelMode(0);

    m_signBackgroundColors.Clear();
    m_signFontColors.Clear();

    std::copy(std::begin(kLabelColours), std::end(kLabelColours), m_labelColors.begin());
    m_houseNumberColor = 16711680;
    m_dimmedHouseNumberColor = 16711680;
    // With a factor of 0 DimColor returns its input, so the sign colours stored further down go in
    // undimmed, whatever factor was in force before the reset.
    m_streetDimFactor = 0;
    SetDimMode(0);

    m_streetDataLevel = kNoDataLevel;
    m_streetDetail = 0;
    m_town->SetDetail(0);
    m_streetLevel = 0;
    if (!keepLevels) {
        std::copy(std::begin(kDefaultLevelFrom), std::end(kDefaultLevelFrom), m_levelFrom.begin());
        std::copy(std::begin(kDefaultLevelTo), std::end(kDefaultLevelTo), m_levelTo.begin());
    }

    m_outputScale = 1;
    m_printing = false;
    m_fixedLevelOutput = false;
    m_printerScaleCorrection = 0.7;
    // The mapper has its own correction value, so a change of the member has to be passed on like
    // this.
    m_fontMapper->SetPrintCorrection(m_printerScaleCorrection);

    m_streetNameAdditionalSpace = 0;
    m_streetNameCheckSpace = 0;
    m_streetSymbolLimit = 0.5;
    m_signTextAdditionalSpace = 5;
    m_signTextCheckSpace = 10;
    // SetStreetRegionCount ignores a count that is not above the present one. Without this 0, a
    // second SetDefaults would return early there and keep the old region count and name colours.
    m_streetRegionCount = 0;
    SetStreetRegionCount(4);
    std::copy(std::begin(kStreetRegionBounds), std::end(kStreetRegionBounds),
              m_streetRegionBound.begin());

    // Has to follow SetStreetRegionCount, which sets all street fonts to 0; ResetFonts then fills
    // them for the regions that exist.
    ResetFonts();

    m_townViewPairs.fill({0, false});
    m_lineStyleColorA = 8414308;
    m_lineStyleColorB = 6586468;
    for (int i = 0; i < kRoadClasses; ++i) {
        m_streetInnerColor[static_cast<size_t>(i)] = kRoadColours[i].inner;
        m_streetFrameColor[static_cast<size_t>(i)] = kRoadColours[i].frame;
    }
    m_streetLinePattern.fill({});
    m_showStreetLine = true;
    m_showStreetName = true;
    m_showHiddenStreets = false;

    m_widthRegionCount = 0;
    // Allocates the width table and fills it through SetDefaultWidths, so no widths need to be
    // copied here.
    SetWidthRegionCount(kDefaultWidthRegions);
    m_innerLineWidthSwitch = 20;
    m_innerLineLowerDelta = 2;
    if (m_innerLineWidthSwitch > 5) {
        m_innerLineUpperDelta = 6;
    }
    m_streetWidthFactor = 1;

    m_signThreshold.fill(0);
    std::copy(std::begin(kSignThresholds), std::end(kSignThresholds), m_signThreshold.begin());
    m_mainNodeScale = 2;
    m_signFlags.fill(0);
    m_signDoubleFrame = false;
    m_signShadow = true;
    m_signTransparency = 180;
    m_maxSignType = 3;

    SetDefaultSignColors();

    std::copy(std::begin(kStreetNameThresholds), std::end(kStreetNameThresholds),
              m_streetNameThreshold.begin());
    std::copy(std::begin(kStreetThresholds), std::end(kStreetThresholds),
              m_streetThreshold.begin());
    m_houseNumberScale = 0.25;
    m_onewayThreshold.fill(1);
    m_ferryInternationalLine = 0;
    m_ferryInternationalName = 0;
    m_ferryNationalLine = 70;
    m_ferryNationalName = 70;
    m_lineStyleScaleA = 10;
    m_lineStyleScaleB = 10;
    m_tunnelWidthFactor = 1;
    m_bridgeWidthFactor = 1;
    std::copy(std::begin(kTypeOrderA), std::end(kTypeOrderA), m_typeOrderA.begin());
    m_typeValues.fill(0);
    m_typeValues[7] = 2;
    m_typeValues[10] = 1;
    if (!keepLevels) {
        m_deltaLevelSupport = 0;
    }
    m_language = 0;

    // Runs RedimAll over the colours set above. With factor 0 each dimmed colour becomes equal to
    // its plain one, which clears what an earlier factor left behind.
    SetStreetDimFactor(0);
    m_labelColors[4] = kLabelColours[4];
    m_labelColors[5] = kLabelColours[5];
    MarkChanged();
}

// Clearing first drops codes that were added at run time and are not in kSignColours; storing
// alone would leave them.
void CRenderConfiguration::SetDefaultSignColors() {
    m_signBackgroundColors.Clear();
    m_signFontColors.Clear();
    for (const SignColours& entry : kSignColours) {
        StoreSignColors(entry.code, entry.background, entry.font);
    }
}

// Background and font colours for a code are stored together, so both maps hold the same codes.
// They receive the same dimming rule that RedimAll uses, which reads the factor in force at the
// time of the call.
void CRenderConfiguration::StoreSignColors(int32_t code, const SignColorMap::Record& background,
                                           const SignColorMap::Record& font) {
    const auto dim = [this](uint32_t colour) { return DimColor(colour, m_streetDimFactor); };
    m_signBackgroundColors.Set(code, background, dim);
    m_signFontColors.Set(code, font, dim);
    MarkChanged();
}

// ---- Fonts ----

int32_t CRenderConfiguration::AddFont(const RenderFont& font, bool reuse, int32_t group) {
    // Returns the number the mapper gives the font; ResetFonts stores such numbers as references
    // to fonts. The name needs its own null test here because the log line prints it with %s, in
    // full, before FaceName cuts it.
    const char* name = font.name != nullptr ? font.name : "";
    LogFormat(kFontChannel, loglevel::Always,
              "CRenderConfiguration::AddFont %s %d bold %d underline %d italic %d frame %d "
              "rotable %d smoothed %d",
              name, font.height, font.weight, font.underline ? 1 : 0, font.italic ? 1 : 0,
              font.frame ? 1 : 0, font.rotatable ? 1 : 0, font.smoothed ? 1 : 0);
    MarkChanged();
    // The mapper keeps at most 49 characters and a terminator.
    const std::string face = FaceName(font);
    const FontFields fields = FieldsOf(font, face);
    // A group out of range falls back to group 0, so the font is still added and the caller gets a
    // number.
    if (group < 0 || group >= kFontGroups) {
        group = 0;
    }
    return m_fontMapper->AddFont(fields, reuse, group);
}

// The mapper takes the index before the group, the reverse of this method's order. Both are
// integers, so the compiler would not notice a mix-up.
bool CRenderConfiguration::GetGroupFont(int32_t group, int32_t index, FontRecord** record) const {
    return m_fontMapper->GetFont(index, group, record);
}

void CRenderConfiguration::SetGroupFont(int32_t group, int32_t index, const RenderFont& font) {
    const std::string face = FaceName(font);
    const FontFields fields = FieldsOf(font, face);
    m_fontMapper->SetFont(index, fields, group);
    MarkChanged();
}

// Rebuilds the default font list and every setting that refers to a font by number: background,
// heights, towns, signs, house numbers and street names. Emptying the list makes old numbers
// meaningless, so these must be renewed in the same call. Without an engine manager nothing is
// touched.
void CRenderConfiguration::ResetFonts() {
    if (!m_ge) {
        return;
    }
    LogText(kFontChannel, loglevel::Always, "CRenderConfiguration::ResetFonts");
    // The labeler of the active engine mode is kept (or made, the first time). The font lists
    // are emptied whether or not a labeler was made, so a reset always gives the default set.
    SetLabeler(m_ge->GetLabelerKind());
    m_fontMapper->ResetFonts();
    // Adds to group 0 with reuse on and returns the font number. Underline, italic and strikeout
    // keep the defaults of RenderFont.
    const auto add = [this](const char* name, int8_t height, int32_t weight, int8_t option,
                            bool frame, bool rotatable, bool smoothed) {
        RenderFont font;
        font.name = name;
        font.height = height;
        font.weight = weight;
        font.option = option;
        font.frame = frame;
        font.rotatable = rotatable;
        font.smoothed = smoothed;
        return AddFont(font, true, 0);
    };
    constexpr int32_t kBold = 700;
    constexpr int32_t kNormal = 400;
    // The order of these calls matters: the town table counts on the first four fonts having the
    // numbers 0 to 3. Put new fonts at the end of the list, not in front.
    add("Arial", -23, kBold, 8, true, false, false);
    add("Arial", -16, kBold, 8, true, false, false);
    add("Arial", -12, kBold, 8, true, false, false);
    add("Arial", -10, kBold, 8, true, false, false);
    const int32_t signFont = add("Arial", -10, kNormal, 1, false, false, false);
    const int32_t streetFontMajor = add("Arial", -13, kBold, 8, true, true, true);
    const int32_t streetFontMinor = add("Arial", -11, kBold, 8, true, true, true);
    add("Arial", -9, kNormal, 8, false, false, false);
    for (int i = 0; i < 3; ++i) {
        add("arial", -40, kBold, 8, true, false, false);
    }
    // The town font table below names these by height.
    constexpr int8_t kTownHeights[] = {-9, -11, -12, -14, -16, -17, -18, -20, -25, -32};
    // Maps a height without its sign to a font number; the size allows heights up to 40. Heights
    // not entered below stay 0, which is font 0.
    int32_t fontOfHeight[41] = {};
    fontOfHeight[23] = 0;
    for (int8_t height : kTownHeights) {
        // Heights are negative in the font and positive as an index: -32 is stored at
        // fontOfHeight[32].
        fontOfHeight[-height] = add("arial", height, kBold, 8, true, false, false);
    }
    // Height 10 is used by the town table but is not in kTownHeights. It is the fourth font added
    // above, bold Arial of -10, hence number 3.
    fontOfHeight[10] = 3;
    for (int i = 0; i < 7; ++i) {
        add("arial", -40, kBold, 8, true, false, false);
    }
    add("Arial", -9, kBold, 8, false, false, false);
    add("Arial", -10, kBold, 1, false, false, false);

    m_background->SetFont(streetFontMinor);
    m_heights->Impl().SetFont(streetFontMinor);

    // Town font heights by class 0 ... 15 and region 0 ... 10; 0 is font 0.
    constexpr int kTownRegions = 11;
    constexpr int8_t kTownFontHeights[TownConfiguration::kClasses][kTownRegions] = {
        {32, 32, 32, 32, 25, 25, 18, 18, 17, 12, 12}, {32, 32, 32, 32, 25, 25, 17, 17, 12, 10, 10},
        {32, 32, 25, 25, 20, 18, 17, 16, 11, 9, 9},   {32, 32, 25, 25, 18, 17, 16, 14, 0, 0, 0},
        {32, 25, 20, 18, 17, 14, 12, 11, 0, 0, 0},    {25, 20, 20, 18, 16, 12, 11, 9, 0, 0, 0},
        {25, 20, 18, 17, 14, 11, 0, 0, 0, 0, 0},      {20, 18, 17, 16, 12, 9, 0, 0, 0, 0, 0},
        {18, 17, 16, 14, 11, 0, 0, 0, 0, 0, 0},       {17, 16, 14, 12, 9, 0, 0, 0, 0, 0, 0},
        {17, 16, 14, 12, 9, 0, 0, 0, 0, 0, 0},        {17, 14, 12, 11, 9, 0, 0, 0, 0, 0, 0},
        {17, 12, 11, 9, 0, 0, 0, 0, 0, 0, 0},         {17, 12, 11, 9, 0, 0, 0, 0, 0, 0, 0},
        {17, 12, 11, 9, 0, 0, 0, 0, 0, 0, 0},         {17, 11, 9, 9, 0, 0, 0, 0, 0, 0, 0}};
    constexpr double kTownRegionBounds[kTownRegions - 1] = {4,   10,  16,  20,   50,
                                                            100, 200, 350, 1000, 5000};
    m_town->ForceRegionCount(0);
    m_town->SetRegionCount(kTownRegions);
    // Ten bounds separate eleven regions, so the last region gets no bound of its own.
    for (int r = 0; r < kTownRegions - 1; ++r) {
        m_town->SetRegionBound(r, kTownRegionBounds[r]);
    }
    for (int k = 0; k < TownConfiguration::kClasses; ++k) {
        for (int r = 0; r < kTownRegions; ++r) {
            // Class 0 in region 4 has height 25 and gets the font stored at fontOfHeight[25];
            // class 3 in region 8 has 0 and gets font 0. A height put into the table must also be
            // in kTownHeights, or it silently becomes font 0.
            const int height = kTownFontHeights[k][r];
            m_town->SetFont(k, r, static_cast<int16_t>(height == 0 ? 0 : fontOfHeight[height]));
            m_town->SetFontColor(k, r, 0);
        }
    }

    m_signFont = signFont;
    // House numbers share the sign font. The number is narrowed to a byte, so it has to stay below
    // 256; as the fifth font added, it is far below that.
    m_houseNumberFont = static_cast<uint8_t>(signFont);
    // Name types 0 to 3 get the larger street font of height -13, and those from 4 on the one of
    // -11. At most four regions are written; further ones keep their value.
    for (int type = 0; type < kNameTypes; ++type) {
        for (int r = 0; r < m_streetRegionCount && r < 4; ++r) {
            m_streetFont[StreetAt(type, r)] =
                static_cast<int16_t>(type <= 3 ? streetFontMajor : streetFontMinor);
        }
    }
    MarkChanged();
}

// Returns the manager's answer on whether the labeler changed, or false without a manager. The
// frame flag is applied again each time, because a labeler that has just been made has not been
// told the label mode.
bool CRenderConfiguration::SetLabeler(int32_t kind) {
    if (!m_ge) {
        return false;
    }
    const bool changed = m_ge->SetLabeler(kind);
    ApplyLabelFrame();
    return changed;
}

// Does nothing while there is no labeler; SetLabeler calls it again once there may be one, so a
// label mode set early is not lost.
void CRenderConfiguration::ApplyLabelFrame() {
    if (CLabeler* labeler = m_ge->GetLabeler(); labeler != nullptr) {
        labeler->SetFrameFlag(m_labelMode != 0 ? 1 : 0);
    }
}

// ---- Dimming ----

uint32_t CRenderConfiguration::DimColor(uint32_t colour, double factor) const {
    // Handles the three 8-bit channels separately and gives 0 for a factor outside -1 to 1. A
    // factor of 0 returns the colour untouched, including bits above the lowest 24; a colour that
    // is really dimmed loses those bits.
    if (factor == 0) {
        return colour;
    }
    // A factor that is not a number passes no range test and would convert NaN to a channel.
    if (!(factor >= -1 && factor <= 1)) {
        return 0;
    }
    uint32_t result = 0;
    if (m_dimMode == BaseConfiguration::kDimModeBlend) {
        // The weight of the base colour, 0 to 255. The sign of the factor has no effect in this
        // mode: 0.5 and -0.5 both give 127. A factor too small to reach 1, such as 0.003, leaves
        // the colour as it is.
        const uint32_t m = static_cast<uint32_t>(std::abs(std::trunc(factor * 255)));
        if (m == 0) {
            return colour;
        }
        for (int shift = 0; shift <= 16; shift += 8) {
            const uint32_t channel = (colour >> shift) & 0xFFU;
            const uint32_t base = (m_dimBase >> shift) & 0xFFU;
            // Integer mix of channel and base. Channel 200 with base 100 and weight 127 gives (200
            // * 128 + 100 * 127) / 255 = 150; weight 255 gives the base itself.
            result |= ((channel * (255 - m) + base * m) / 255) << shift;
        }
        return result;
    }
    for (int shift = 0; shift <= 16; shift += 8) {
        const double channel = static_cast<double>((colour >> shift) & 0xFFU);
        // A positive factor moves the channel towards 255, a negative one towards 0. Channel 100
        // becomes 255 - 77 = 178 at 0.5 and 50 at -0.5; the ends 1 and -1 give 255 and 0.
        const double dimmed = factor > 0 ? 255 - std::trunc((255 - channel) * (1 - factor))
                                         : std::trunc(channel * (factor + 1));
        result |= (static_cast<uint32_t>(dimmed) & 0xFFU) << shift;
    }
    return result;
}

// The factor is stored before RedimAll runs, since that reads it from the member.
void CRenderConfiguration::SetStreetDimFactor(double factor) {
    m_streetDimFactor = factor;
    RedimAll();
    MarkChanged();
}

// Computes each dimmed colour from its plain one and not from the earlier dimmed value, so
// repeated calls do not add up and factor 0 brings the plain colours back. A new colour with a
// dimmed twin has to be added here as well as in its setter.
void CRenderConfiguration::RedimAll() {
    const double f = m_streetDimFactor;
    for (size_t i = 0; i < kRoadClasses; ++i) {
        m_dimmedStreetInnerColor[i] = DimColor(m_streetInnerColor[i], f);
        m_dimmedStreetFrameColor[i] = DimColor(m_streetFrameColor[i], f);
    }
    // Both vectors are sized together in SetStreetRegionCount, so one index fits both.
    for (size_t i = 0; i < m_streetNameColor.size(); ++i) {
        m_dimmedStreetNameColor[i] = DimColor(m_streetNameColor[i], f);
    }
    const auto dim = [this, f](uint32_t colour) { return DimColor(colour, f); };
    m_signBackgroundColors.Redim(dim);
    m_signFontColors.Redim(dim);
    m_dimmedHouseNumberColor = DimColor(m_houseNumberColor, f);
    m_dimmedLineStyleColorA = DimColor(m_lineStyleColorA, f);
    m_dimmedLineStyleColorB = DimColor(m_lineStyleColorB, f);
    for (size_t i = 0; i < m_dimmedLabelColors.size(); ++i) {
        m_dimmedLabelColors[i] = DimColor(m_labelColors[i], f);
    }
}

void CRenderConfiguration::SetDimMode(int32_t mode) {
    // DimColor reads the mode at each call. SetDefaults later calls SetStreetDimFactor, which
    // computes the dimmed colours under the mode set here.
    m_dimMode = mode;
    m_currentArea->Impl().SetDimMode(mode);
    m_heights->Impl().SetDimMode(mode);
    MarkChanged();
}

// ---- Settings ----

void CRenderConfiguration::SetBackgroundColor(uint32_t colour) {
    // The background is also the colour that blend mode fades towards, so it is stored as dim base
    // here and passed to the area configurations.
    m_backgroundColor = colour;
    m_dimBase = colour;
    m_background->SetDimBase(colour);
    MarkChanged();
}

void CRenderConfiguration::SetTotalRect(const RECT& rect) {
    m_totalRect = rect;
    // The guard is told of each new rectangle, so that its value and m_totalRect stay the same.
    m_sectionGuard->SetTotalRect(rect);
    MarkChanged();
}

void CRenderConfiguration::SetLanguage(int32_t language) {
    // Accepts 35 to 65535 and turns everything else into 0, the default: 34 becomes 0, 35 stays.
    m_language = language >= 35 && language <= 65535 ? language : 0;
    MarkChanged();
}

void CRenderConfiguration::SetLabelMode(int32_t mode) {
    if (mode == m_labelMode) {
        return;
    }
    m_labelMode = mode;
    ApplyLabelFrame();
    MarkChanged();
}

void CRenderConfiguration::SetMaxResolution(double resolution) {
    if (resolution == m_maxResolution) {
        return;
    }
    // Values below kMinResolution are raised to it, so a getter may give more than was set.
    m_maxResolution = std::max(resolution, kMinResolution);
    MarkChanged();
}

void CRenderConfiguration::SetBirdView(bool on) {
    // The engine is told just when the mode really switches, while the change mark is set in
    // either case.
    if (on != m_birdView) {
        m_birdView = on;
        m_ge->SetBirdView(on ? 1 : 0);
    }
    MarkChanged();
}

double CRenderConfiguration::GetLevelFrom(int level) const {
    return ArrayEntry(m_levelFrom, level);
}

double CRenderConfiguration::GetLevelTo(int level) const {
    return ArrayEntry(m_levelTo, level);
}

void CRenderConfiguration::SetStreetDetail(int8_t detail) {
    m_streetDetail = detail;
    MarkChanged();
}

void CRenderConfiguration::SetStreetMaxDeltaLevel(int16_t delta) {
    m_streetMaxDeltaLevel = delta;
    MarkChanged();
}

void CRenderConfiguration::SetShowStreetLine(bool on) {
    m_showStreetLine = on;
    MarkChanged();
}

void CRenderConfiguration::SetShowStreetName(bool on) {
    m_showStreetName = on;
    MarkChanged();
}

void CRenderConfiguration::SetStreetInnerColor(int roadClass, uint32_t colour) {
    if (roadClass < 0 || roadClass >= kRoadClasses) {
        return;
    }
    m_streetInnerColor[static_cast<size_t>(roadClass)] = colour;
    // The dimmed twin is renewed at once, so a single colour change needs no RedimAll. The frame
    // colour setter below works the same way.
    m_dimmedStreetInnerColor[static_cast<size_t>(roadClass)] = DimColor(colour, m_streetDimFactor);
    MarkChanged();
}

void CRenderConfiguration::SetStreetFrameColor(int roadClass, uint32_t colour) {
    if (roadClass < 0 || roadClass >= kRoadClasses) {
        return;
    }
    m_streetFrameColor[static_cast<size_t>(roadClass)] = colour;
    m_dimmedStreetFrameColor[static_cast<size_t>(roadClass)] = DimColor(colour, m_streetDimFactor);
    MarkChanged();
}

void CRenderConfiguration::SetStreetLinePattern(int roadClass, LinePattern pattern) {
    if (roadClass < 0 || roadClass >= kRoadClasses) {
        return;
    }
    LinePattern& stored = m_streetLinePattern[static_cast<size_t>(roadClass)];
    // Compares both parts of the pattern, so that setting the same pattern again does not mark a
    // change.
    if (stored.bits != pattern.bits || stored.length != pattern.length) {
        stored = pattern;
        MarkChanged();
    }
}

CRenderConfiguration::LinePattern CRenderConfiguration::GetStreetLinePattern(int roadClass) const {
    return ArrayEntry(m_streetLinePattern, roadClass);
}

uint32_t CRenderConfiguration::GetStreetInnerColor(int roadClass) const {
    return ArrayEntry(m_streetInnerColor, roadClass);
}
uint32_t CRenderConfiguration::GetStreetFrameColor(int roadClass) const {
    return ArrayEntry(m_streetFrameColor, roadClass);
}
uint32_t CRenderConfiguration::GetDimmedStreetInnerColor(int roadClass) const {
    return ArrayEntry(m_dimmedStreetInnerColor, roadClass);
}
uint32_t CRenderConfiguration::GetDimmedStreetFrameColor(int roadClass) const {
    return ArrayEntry(m_dimmedStreetFrameColor, roadClass);
}

void CRenderConfiguration::SetStreetRegionCount(int32_t n) {
    // The count can grow but not shrink through this method, and an equal count is ignored too.
    // INT16_MAX is the limit because the count is kept in an int16_t.
    if (n <= 0 || n <= m_streetRegionCount || n > INT16_MAX) {
        return;
    }
    m_streetRegionCount = static_cast<int16_t>(n);
    const size_t cells = static_cast<size_t>(kNameTypes) * static_cast<size_t>(n);
    // assign replaces the contents, so growing the count sets bounds, fonts and name colours of
    // the old regions to 0 as well. Callers have to fill them again, as SetDefaults does.
    m_streetRegionBound.assign(static_cast<size_t>(n), 0.0);
    m_streetFont.assign(cells, 0);
    m_streetNameColor.assign(cells, 0);
    m_dimmedStreetNameColor.assign(cells, 0);
    MarkChanged();
}

double CRenderConfiguration::GetStreetRegionBound(int region) const {
    return region >= 0 && region < m_streetRegionCount
               ? m_streetRegionBound[static_cast<size_t>(region)]
               : 0.0;
}

int16_t CRenderConfiguration::GetStreetFont(int nameType, int region) const {
    // Both parts of the index are tested separately. The table is one flat vector, where a region
    // that is too large could still land inside it, on the cell of another name type.
    if (nameType < 0 || nameType >= kNameTypes || region < 0 || region >= m_streetRegionCount) {
        return 0;
    }
    return m_streetFont[StreetAt(nameType, region)];
}

void CRenderConfiguration::SetStreetNameColor(int nameType, int region, uint32_t colour) {
    if (nameType < 0 || nameType >= kNameTypes || region < 0 || region >= m_streetRegionCount) {
        return;
    }
    m_streetNameColor[StreetAt(nameType, region)] = colour;
    m_dimmedStreetNameColor[StreetAt(nameType, region)] = DimColor(colour, m_streetDimFactor);
    MarkChanged();
}

uint32_t CRenderConfiguration::GetStreetNameColor(int nameType, int region) const {
    return nameType >= 0 && nameType < kNameTypes && region >= 0 && region < m_streetRegionCount
               ? m_streetNameColor[StreetAt(nameType, region)]
               : 0;
}

uint32_t CRenderConfiguration::GetDimmedStreetNameColor(int nameType, int region) const {
    return nameType >= 0 && nameType < kNameTypes && region >= 0 && region < m_streetRegionCount
               ? m_dimmedStreetNameColor[StreetAt(nameType, region)]
               : 0;
}

void CRenderConfiguration::SetStreetNameThreshold(int nameType, double scale) {
    // The comparison with 0 refuses negative scales and also NaN, for which it is false.
    if (nameType >= 0 && nameType < kNameTypes && scale >= 0) {
        m_streetNameThreshold[static_cast<size_t>(nameType)] = scale;
        MarkChanged();
    }
}
double CRenderConfiguration::GetStreetNameThreshold(int nameType) const {
    return ArrayEntry(m_streetNameThreshold, nameType);
}
void CRenderConfiguration::SetStreetThreshold(int nameType, double scale) {
    if (nameType >= 0 && nameType < kNameTypes && scale >= 0) {
        m_streetThreshold[static_cast<size_t>(nameType)] = scale;
        MarkChanged();
    }
}
double CRenderConfiguration::GetStreetThreshold(int nameType) const {
    return ArrayEntry(m_streetThreshold, nameType);
}
void CRenderConfiguration::SetOnewayThreshold(int nameType, double scale) {
    // Checks the type but not the scale, so negative values are stored here, unlike in the two
    // threshold setters above.
    if (nameType >= 0 && nameType < kNameTypes) {
        m_onewayThreshold[static_cast<size_t>(nameType)] = scale;
        MarkChanged();
    }
}
double CRenderConfiguration::GetOnewayThreshold(int nameType) const {
    return ArrayEntry(m_onewayThreshold, nameType);
}

void CRenderConfiguration::SetStreetNameAdditionalSpace(int32_t space) {
    if (space != m_streetNameAdditionalSpace) {
        m_streetNameAdditionalSpace = space;
        MarkChanged();
    }
}
void CRenderConfiguration::SetStreetNameCheckSpace(int32_t space) {
    if (space != m_streetNameCheckSpace) {
        m_streetNameCheckSpace = space;
        MarkChanged();
    }
}

void CRenderConfiguration::SetWidthRegionCount(int32_t n) {
    // Keeps the low 16 bits and reads them as a signed number: 65552 becomes 16, 65536 becomes 0
    // and so the default, and 40000 becomes negative and is ignored below.
    int16_t count = static_cast<int16_t>(static_cast<uint32_t>(n) & 0xFFFFU);
    if (count == 0) {
        count = kDefaultWidthRegions;
    }
    if (count < 0) {
        return;
    }
    m_widthRegionCount = count;
    // Unlike the street regions, the count may also shrink. Each call discards widths set one by
    // one, even when the count stays the same, and SetDefaultWidths fills the new table, which
    // must have its size by then.
    m_widthRegionBound.assign(static_cast<size_t>(count), 0.0);
    m_streetWidth.assign(static_cast<size_t>(kWidthTypes) * static_cast<size_t>(count), 0);
    SetDefaultWidths();
    MarkChanged();
}

void CRenderConfiguration::SetDefaultWidths() {
    // Copies at most 16 bounds. With 8 regions the bounds are 200 down to 2; with 20, the last
    // four keep the 0 they were given on allocation.
    for (int r = 0; r < m_widthRegionCount && r < kDefaultWidthRegions; ++r) {
        m_widthRegionBound[static_cast<size_t>(r)] = kWidthRegionBounds[r];
    }
    for (int k = 0; k < kWidthTypes; ++k) {
        for (int r = 0; r < m_widthRegionCount; ++r) {
            // The table fits a count of exactly 16. With 8 regions each type is kUniformWidth, 5,
            // in all of them.
            m_streetWidth[WidthAt(k, r)] =
                m_widthRegionCount == kDefaultWidthRegions ? kStreetWidths[k][r] : kUniformWidth;
        }
    }
}

double CRenderConfiguration::GetWidthRegionBound(int region) const {
    return region >= 0 && region < m_widthRegionCount
               ? m_widthRegionBound[static_cast<size_t>(region)]
               : 0.0;
}

void CRenderConfiguration::SetStreetWidth(int widthType, int region, int32_t width) {
    if (widthType < 0 || widthType >= kWidthTypes || region < 0 || region >= m_widthRegionCount) {
        return;
    }
    m_streetWidth[WidthAt(widthType, region)] = width;
    MarkChanged();
}

int32_t CRenderConfiguration::GetStreetWidth(int widthType, int region) const {
    return widthType >= 0 && widthType < kWidthTypes && region >= 0 && region < m_widthRegionCount
               ? m_streetWidth[WidthAt(widthType, region)]
               : 0;
}

void CRenderConfiguration::SetHouseNumberScale(double scale) {
    m_houseNumberScale = scale;
    MarkChanged();
}

void CRenderConfiguration::SetHouseNumberColor(uint32_t colour) {
    // Comparing with the plain colour is enough: the dimmed one depends on it and on the factor,
    // and a new factor goes through RedimAll.
    if (colour == m_houseNumberColor) {
        return;
    }
    m_houseNumberColor = colour;
    m_dimmedHouseNumberColor = DimColor(colour, m_streetDimFactor);
    MarkChanged();
}

void CRenderConfiguration::SetMainNodeScale(double scale) {
    if (scale >= 0) {
        m_mainNodeScale = scale;
        MarkChanged();
    }
}

void CRenderConfiguration::SetMainNodeShortName(bool on) {
    m_mainNodeShortName = on;
    MarkChanged();
}

int32_t CRenderConfiguration::GetDeltaLevelSupport() const {
    // The stored value is kept and hidden from scale 150 on: at 149 callers get it, at 150 they
    // get 0, and on zooming in again it returns.
    return m_scale >= kDeltaLevelSupportLimit ? 0 : m_deltaLevelSupport;
}

void CRenderConfiguration::SetSignTextAdditionalSpace(int32_t space) {
    // A space of 0 is stored as 1. The replacement comes before the comparison, so passing 0 again
    // does not mark a change.
    space = space == 0 ? 1 : space;
    if (space != m_signTextAdditionalSpace) {
        m_signTextAdditionalSpace = space;
        MarkChanged();
    }
}

void CRenderConfiguration::SetSignTextCheckSpace(int32_t space) {
    space = space == 0 ? 1 : space;
    if (space != m_signTextCheckSpace) {
        m_signTextCheckSpace = space;
        MarkChanged();
    }
}

void CRenderConfiguration::SetSignThreshold(int signType, double scale) {
    if (signType >= 0 && signType < kSignTypes) {
        m_signThreshold[static_cast<size_t>(signType)] = scale;
        MarkChanged();
    }
}

double CRenderConfiguration::GetSignThreshold(int signType) const {
    return ArrayEntry(m_signThreshold, signType);
}

void CRenderConfiguration::SetStreetSymbolLimit(double scale) {
    m_streetSymbolLimit = scale;
    MarkChanged();
}

void CRenderConfiguration::SetLineStyleScaleA(double scale) {
    m_lineStyleScaleA = scale;
    MarkChanged();
}
void CRenderConfiguration::SetLineStyleScaleB(double scale) {
    m_lineStyleScaleB = scale;
    MarkChanged();
}
void CRenderConfiguration::SetLineStyleColorA(uint32_t colour) {
    m_lineStyleColorA = colour;
    m_dimmedLineStyleColorA = DimColor(colour, m_streetDimFactor);
    MarkChanged();
}
void CRenderConfiguration::SetLineStyleColorB(uint32_t colour) {
    m_lineStyleColorB = colour;
    m_dimmedLineStyleColorB = DimColor(colour, m_streetDimFactor);
    MarkChanged();
}

uint32_t CRenderConfiguration::GetLabelColor(int index) const {
    return ArrayEntry(m_labelColors, index);
}

uint32_t CRenderConfiguration::GetDimmedLabelColor(int index) const {
    return ArrayEntry(m_dimmedLabelColors, index);
}

void CRenderConfiguration::SetTownViewPair(int index, int32_t value, bool flag) {
    if (index >= 0 && index < static_cast<int>(m_townViewPairs.size())) {
        m_townViewPairs[static_cast<size_t>(index)] = {value, flag};
        MarkChanged();
    }
}

void CRenderConfiguration::SetSectionGuardEnabled(bool on) {
    m_sectionGuard->SetEnabled(on);
    MarkChanged();
}

void CRenderConfiguration::SetAreaDetailAllowed(bool on) {
    m_areaDetailAllowed = on;
    MarkChanged();
}

// ---- Draw priority bands ----

int32_t CRenderConfiguration::AddPriorityBound(int32_t key) {
    // Finds the first key not below the wanted one, which is either the key itself or the place
    // where it has to be inserted to keep the table sorted. Returns the number of registrations:
    // adding 50000 to the initial table gives 2, a new key gives 1.
    auto at = std::lower_bound(m_priorityBounds.begin(), m_priorityBounds.end(), key,
                               [](const auto& pair, int32_t k) { return pair.first < k; });
    MarkChanged();
    if (at != m_priorityBounds.end() && at->first == key) {
        return ++at->second;
    }
    // The table grows with the registrations: every client trace adds two keys.
    m_priorityBounds.insert(at, {key, 1});
    return 1;
}

// Undoes one AddPriorityBound. Returns the registrations left, 0 when the last one went and the
// entry was erased, or -1 for an unknown key. A key added twice therefore gives 1 and then 0.
int32_t CRenderConfiguration::RemovePriorityBound(int32_t key) {
    auto at = std::lower_bound(m_priorityBounds.begin(), m_priorityBounds.end(), key,
                               [](const auto& pair, int32_t k) { return pair.first < k; });
    // A key that was never added must not lower a neighbour (such as the 0 or 50000 band).
    if (at == m_priorityBounds.end() || at->first != key) {
        return -1;
    }
    // The entry stays while others still have the key registered, so one client cannot take away a
    // band that another one uses.
    if (--at->second == 0) {
        m_priorityBounds.erase(at);
        return 0;
    }
    MarkChanged();
    return at->second;
}

// ---- Area settings ----

BackgroundConfiguration*
CRenderConfiguration::GetBackgroundConfiguration(int32_t countryCode) const {
    return m_background->Get(countryCode);
}

int32_t CRenderConfiguration::GetAreaTransparency(int type) const {
    // Converts alpha 0 to 255 into a rounded percentage: 128 * 100.0 / 255.0 is 50.2 and gives 50,
    // and 255 gives 100. The floating constants keep the fraction that the rounding needs.
    return MapProjection::RoundHalfAway(m_currentArea->Impl().GetAlpha(type) * 100.0 / 255.0);
}

int32_t CRenderConfiguration::GetHeightTransparency(int type) const {
    return MapProjection::RoundHalfAway(m_heights->Impl().GetAlpha(type) * 100.0 / 255.0);
}

int32_t CRenderConfiguration::GetLineWidth(int lineType) const {
    // Line types are numbered from kFirstLineType; the four from there on have a width and the
    // rest give 0. The widths are those of the last SelectAreaConfiguration for areas.
    const int at = lineType - PolygonConfigurationImpl::kFirstLineType;
    return at >= 0 && at < 4 ? m_lineWidth[static_cast<size_t>(at)] : 0;
}

int32_t CRenderConfiguration::GetLevelCellSize(int32_t level) const {
    // Levels count from 1: level 1 gives 254 and level 2 gives 1016. Outside the table the size is
    // 0.
    return level >= 1 && level <= static_cast<int32_t>(m_levelCellSize.size())
               ? m_levelCellSize[static_cast<size_t>(level - 1)]
               : 0;
}

// Prepares the values for drawing areas, or heights when heights is true. m_scale, m_level and
// m_quickPass must already describe the pass. The level argument decides on detail and colours,
// while the cell size follows m_level.
void CRenderConfiguration::SelectAreaConfiguration(bool heights, int level, int32_t countryCode) {
    constexpr int kFirst = PolygonConfigurationImpl::kFirstLineType;
    constexpr int kRail = PolygonConfigurationImpl::kRailType;
    m_currentArea = m_background->Get(countryCode);
    PolygonConfigurationImpl& area = m_currentArea->Impl();
    // A heights pass skips this block, so the line widths and sort settings of the area pass
    // before it stay in force.
    if (!heights) {
        m_currentOnlyLevelBuildings = m_currentArea->GetOnlyLevelBuildings();
        m_currentScaleAreaSort = m_currentArea->GetScaleAreaSort();
        for (int i = 0; i < 4; ++i) {
            m_lineWidth[static_cast<size_t>(i)] = area.GetWidthAtScale(kFirst + i, m_scale);
        }
        // Applies the border factor to the last two of the four line types, after the widths for
        // the current scale were fetched. Fetching them anew each time keeps the factor from
        // building up.
        for (size_t i = 2; i < 4; ++i) {
            m_lineWidth[i] =
                MapProjection::RoundHalfAway(m_lineWidth[i] * area.GetBorderWidthFactor());
        }
    }
    const int32_t cell = m_level >= 1 && m_level <= kCellSizeCount
                             ? m_levelCellSize[static_cast<size_t>(m_level - 1)]
                             : 0;
    m_areaCellSizeSquared = static_cast<int32_t>(static_cast<int64_t>(cell) * cell);
    // All conditions have to hold: no quick pass, level at most 4, scale at most 180 and detail
    // allowed by SetAreaDetailAllowed.
    m_fineAreas = !m_quickPass && level <= 4 && m_scale <= 180 && m_areaDetailAllowed;

    // Above level 6 an area pass uses the height colours as well. The assignment copies them, so
    // later changes to m_heightColors show after the next selection.
    if (heights || level > 6) {
        m_areaColors = m_heightColors;
    } else {
        m_areaColors.resize(static_cast<size_t>(area.GetColorCount()));
        for (size_t i = 0; i < m_areaColors.size(); ++i) {
            m_areaColors[i] = area.GetColor(static_cast<int>(i));
        }
    }
    if (heights) {
        m_areaSource = 2;
    } else {
        m_areaSource = 1;
        const double filter = area.GetFilterTextArea();
        // Positive filters are scaled by 0.01, so 50 becomes 0.5; zero and negative values pass
        // through unchanged. A heights pass leaves the earlier filter standing.
        m_currentFilterTextArea = filter > 0 ? filter * 0.01 : filter;
    }

    // A reference into m_lineWidth, so the limit set for a quick pass below changes the width that
    // GetLineWidth returns. It requires kRailType to be one of the four line types.
    int32_t& railWidth = m_lineWidth[static_cast<size_t>(kRail - kFirst)];
    const int32_t style = area.GetLineStyle(kRail);
    m_areaLineStyle = style;
    m_areaLineStyleOverride = 0;
    // As style is 1 here, the comparison with railWidth asks for a width of at least 2. Below the
    // style scale and outside a quick pass, style 1 is then recorded as an override, and returning
    // keeps m_areaLineStyle at 1.
    if (style == 1 && style < railWidth && m_scale < area.GetLineStyleScale() && !m_quickPass) {
        m_areaLineStyleOverride = style;
        return;
    }
    if (m_quickPass) {
        // In a quick pass, style 1 lines whose upper style is 2 are held to a width of 3: a width
        // of 5 becomes 3, and 2 stays.
        if (style == 1 && area.GetLineStyleUpper() == 2 && railWidth > 3) {
            railWidth = 3;
        }
        // In a quick pass styles 1 and 2 give way to the upper style at every scale, not just from
        // the style scale on.
        if (style == 1 || style == 2) {
            m_areaLineStyle = area.GetLineStyleUpper();
        }
    }
    // From the style scale on the upper style applies whatever the base style is, in quick and
    // normal passes alike.
    if (m_scale >= area.GetLineStyleScale()) {
        m_areaLineStyle = area.GetLineStyleUpper();
    }
}
