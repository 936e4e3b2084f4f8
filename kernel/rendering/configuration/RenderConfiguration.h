#pragma once
// The render configuration: every drawing setting of the map renderer, read from "render.ini",
// and the per-view state derived from the settings before each render pass.
//
// It owns the graphic engine manager, the font mapper, the bitmap collection, the town
// configuration, the background configurations by country, the height configuration, the
// street grid configuration and the section guard. One change flag is shared by all of them:
// every setter and every applied key sets it; the renderer reads and resets it to know when
// cached drawing state must be rebuilt.
//
// Loading: SetDefaults(false), then ReadConfig. ReadConfig applies the keys in one fixed
// order, whatever their order in the file (see the source); absent or empty keys leave the
// settings as they are, values outside their range are ignored as each setter says, and text
// that is not a number reads as 0. A file that cannot be opened answers false and changes
// nothing.
//
// Derivation: SetViewport derives the view's scale, level, map rectangles, street and town
// levels, visibility flags, current fonts, name colours and widths. While printing or
// fixed-level output is on, and a view has been derived before, it only stores the scale and
// the rectangles: the output keeps the level, flags, fonts and widths of the last screen view.
//
// Colours are colour references (0x00BBGGRR). A dim factor outside -1..1, and one that is
// not a number, dims every colour to black. Array getters answer 0 outside their ranges;
// setters with indexes outside their ranges do nothing.
//
// SetDefaults restores every setting, also the main nodes' short names, the street data's
// largest level distance and the total rectangle, which a file read earlier may have set.
//
// Ownership: every owned object lives as long as the configuration; the pointers handed out
// are borrowed. Threads: the painting thread and the layer views' setters, all under the
// renderer's global lock; the configuration takes no lock of its own.

#include "common/text/WideString.h"
#include "kernel/rendering/OutputScaleSource.h"
#include "kernel/rendering/configuration/BaseConfiguration.h"
#include "kernel/rendering/configuration/CountryBackgroundConfigurations.h"
#include "kernel/rendering/configuration/PolygonConfiguration.h"
#include "kernel/rendering/configuration/SectionGuard.h"
#include "kernel/rendering/configuration/SignColorMap.h"
#include "kernel/rendering/configuration/TownConfiguration.h"
#include "kernel/rendering/engines/FontMapper.h"
#include "kernel/rendering/engines/GraphicEngineManager.h"
#include "kernel/rendering/raster/Bitmap24.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

class IniDocument;

// A font as the configuration hands it to the font mapper.
struct RenderFont {
    // The face name is cut to this many characters.
    static constexpr size_t kMaxFaceName = 49;

    const char* name = "";
    int8_t height = 0; // negative: character height
    int32_t weight = 400;
    bool underline = false;
    bool strikeout = false;
    bool italic = false;
    int8_t option = 0; // kept for the labelers
    bool frame = false;
    bool rotatable = false; // no GDI font of its own
    bool smoothed = false;
};

class CRenderConfiguration : public IOutputScaleSource {
public:
    static constexpr int kLevels = 8;
    static constexpr int kRoadClasses = 16;
    static constexpr int kNameTypes = 9;
    static constexpr int kWidthTypes = 16;
    static constexpr int kSignTypes = 16;
    static constexpr int kFontGroups = 1000;
    static constexpr int kBuiltInImages = 7;
    static constexpr int32_t kBitmapCapacity = 10;
    // Street and town data level that restricts nothing.
    static constexpr int32_t kNoDataLevel = 8;
    static constexpr double kMinResolution = 0.004;
    static constexpr double kTopLevelBound = 99999999;

    CRenderConfiguration();
    virtual ~CRenderConfiguration();
    CRenderConfiguration(const CRenderConfiguration&) = delete;
    CRenderConfiguration& operator=(const CRenderConfiguration&) = delete;

    // Owned by the configuration; valid for its whole life.
    CGraphicEngineManager* GetGraphicEngineManager() const { return m_ge.get(); }
    CFontMapper* GetFontMapper() const { return m_fontMapper.get(); }
    BitmapCollection* GetBitmapCollection() const { return m_bitmaps.get(); }
    TownConfiguration& Town() { return *m_town; }
    const TownConfiguration& Town() const { return *m_town; }
    StreetGridConfiguration& StreetGrid() { return *m_base; }
    CountryBackgroundConfigurations& Backgrounds() { return *m_background; }
    HeightConfiguration& Heights() { return *m_heights; }
    CSectionGuard& SectionGuard() { return *m_sectionGuard; }
    // The BMP bytes of built-in image 0 ... 6 (plus, minus, four arrows, overview, two
    // arrows, scale bar, plus); empty outside.
    const std::vector<uint8_t>& GetBuiltInImage(int index) const;

    // ---- Loading ----
    // Every setting back to its default and the default fonts; keepLevels keeps the level
    // ranges and the delta level support.
    void SetDefaults(bool keepLevels);
    // An empty path stands for the current folder's "render.ini"; false when the file cannot
    // be opened (nothing changes then).
    bool ReadConfig(const WideString& path, bool keepLevels);
    // Applies the document; path is the folder the area readers resolve pattern files in.
    bool ReadConfig(const IniDocument& document, bool keepLevels, const WideString& path);

    // ---- Fonts ----
    // Writes a log line, sets the change flag and answers the font's index in the group's
    // font list (-1 when the list cannot grow); reuse answers an equal existing font instead.
    // A group outside 0 ... 999 means group 0.
    int32_t AddFont(const RenderFont& font, bool reuse, int32_t group);
    void ResetFonts();
    // Copies the font of (group, index) out; false when the fallback font was copied.
    bool GetGroupFont(int32_t group, int32_t index, FontRecord** record) const;
    void SetGroupFont(int32_t group, int32_t index, const RenderFont& font);
    // The labeler kind: 1 = GDI labeler, any other = FreeType labeler. False without change.
    bool SetLabeler(int32_t kind);

    // ---- Dimming ----
    uint32_t DimColor(uint32_t colour, double factor) const;
    void SetStreetDimFactor(double factor);
    double GetStreetDimFactor() const { return m_streetDimFactor; }
    void SetDimMode(int32_t mode);
    int32_t GetDimMode() const { return m_dimMode; }
    uint32_t GetDimBase() const { return m_dimBase; }

    // ---- Settings ----
    void SetBackgroundColor(uint32_t colour);
    uint32_t GetBackgroundColor() const { return m_backgroundColor; }
    void SetTotalRect(const RECT& rect);
    const RECT& GetTotalRect() const { return m_totalRect; }
    void SetLanguage(int32_t language);
    int32_t GetLanguage() const { return m_language; }
    void SetLabelMode(int32_t mode);
    int32_t GetLabelMode() const { return m_labelMode; }
    void SetMaxResolution(double resolution);
    double GetMaxResolution() const { return m_maxResolution; }
    void SetBirdView(bool on);
    bool GetBirdView() const { return m_birdView; }
    bool GetSmooth() const { return m_smooth; }
    // The smoothing of the pass being drawn: off in fast frames, else the configured smoothing.
    void SetSmoothActive(bool on) { m_smoothActive = on; }
    bool GetSmoothActive() const { return m_smoothActive; }
    double GetLevelFrom(int level) const;
    double GetLevelTo(int level) const;
    void SetStreetDetail(int8_t detail);
    int8_t GetStreetDetail() const { return m_streetDetail; }
    void SetStreetMaxDeltaLevel(int16_t delta);
    int16_t GetStreetMaxDeltaLevel() const { return m_streetMaxDeltaLevel; }
    void SetShowStreetLine(bool on);
    bool GetShowStreetLine() const { return m_showStreetLine; }
    void SetShowStreetName(bool on);
    bool GetShowStreetName() const { return m_showStreetName; }
    bool GetShowHiddenStreets() const { return m_showHiddenStreets; }

    void SetStreetInnerColor(int roadClass, uint32_t colour);
    void SetStreetFrameColor(int roadClass, uint32_t colour);
    uint32_t GetStreetInnerColor(int roadClass) const;
    uint32_t GetStreetFrameColor(int roadClass) const;
    uint32_t GetDimmedStreetInnerColor(int roadClass) const;
    uint32_t GetDimmedStreetFrameColor(int roadClass) const;
    // The dash pattern of a road class's line as the street view's pen style gives it: the
    // pattern bits and how many of them make one period (0: a solid line). Ignored outside the
    // road classes.
    struct LinePattern {
        uint32_t bits = 0;
        int32_t length = 0;
    };
    void SetStreetLinePattern(int roadClass, LinePattern pattern);
    LinePattern GetStreetLinePattern(int roadClass) const;

    // Ignored for n <= 0 or n <= count; otherwise new arrays with every font and colour 0.
    void SetStreetRegionCount(int32_t n);
    int16_t GetStreetRegionCount() const { return m_streetRegionCount; }
    double GetStreetRegionBound(int region) const;
    int16_t GetStreetFont(int nameType, int region) const;
    void SetStreetNameColor(int nameType, int region, uint32_t colour);
    uint32_t GetStreetNameColor(int nameType, int region) const;
    uint32_t GetDimmedStreetNameColor(int nameType, int region) const;

    void SetStreetNameThreshold(int nameType, double scale);
    double GetStreetNameThreshold(int nameType) const;
    void SetStreetThreshold(int nameType, double scale);
    double GetStreetThreshold(int nameType) const;
    void SetOnewayThreshold(int nameType, double scale);
    double GetOnewayThreshold(int nameType) const;
    void SetStreetNameAdditionalSpace(int32_t space);
    void SetStreetNameCheckSpace(int32_t space);
    int32_t GetStreetNameAdditionalSpace() const { return m_streetNameAdditionalSpace; }
    int32_t GetStreetNameCheckSpace() const { return m_streetNameCheckSpace; }

    // n with its low 16 bits 0 means 16: the default bounds and widths come back.
    void SetWidthRegionCount(int32_t n);
    int16_t GetWidthRegionCount() const { return m_widthRegionCount; }
    double GetWidthRegionBound(int region) const;
    void SetStreetWidth(int widthType, int region, int32_t width);
    int32_t GetStreetWidth(int widthType, int region) const;
    int16_t GetInnerLineWidthSwitch() const { return m_innerLineWidthSwitch; }
    int16_t GetInnerLineLowerDelta() const { return m_innerLineLowerDelta; }
    int16_t GetInnerLineUpperDelta() const { return m_innerLineUpperDelta; }
    double GetStreetWidthFactor() const { return m_streetWidthFactor; }
    double GetTunnelWidthFactor() const { return m_tunnelWidthFactor; }
    double GetBridgeWidthFactor() const { return m_bridgeWidthFactor; }
    // The scale up to which bridges (tunnels) are marked, 0 for never, and the colour reference
    // they are marked in. Kept for the area views; start at 0 and black.
    double GetBridgeDisplayLimit() const { return m_bridgeDisplayLimit; }
    void SetBridgeDisplayLimit(double scale) { m_bridgeDisplayLimit = scale; }
    double GetTunnelDisplayLimit() const { return m_tunnelDisplayLimit; }
    void SetTunnelDisplayLimit(double scale) { m_tunnelDisplayLimit = scale; }
    uint32_t GetBridgeColor() const { return m_bridgeColor; }
    void SetBridgeColor(uint32_t colour) { m_bridgeColor = colour; }
    uint32_t GetTunnelColor() const { return m_tunnelColor; }
    void SetTunnelColor(uint32_t colour) { m_tunnelColor = colour; }

    void SetHouseNumberScale(double scale);
    double GetHouseNumberScale() const { return m_houseNumberScale; }
    void SetHouseNumberColor(uint32_t colour);
    uint32_t GetHouseNumberColor() const { return m_houseNumberColor; }
    uint8_t GetHouseNumberFont() const { return m_houseNumberFont; }
    int16_t GetHouseNumberDistance() const { return m_houseNumberDistance; }
    void SetMainNodeScale(double scale);
    double GetMainNodeScale() const { return m_mainNodeScale; }
    void SetMainNodeShortName(bool on);
    bool GetMainNodeShortName() const { return m_mainNodeShortName; }
    // The active value: 0 at scales of 150 and above.
    int32_t GetDeltaLevelSupport() const;

    int32_t GetSignFont() const { return m_signFont; }
    bool GetSignDoubleFrame() const { return m_signDoubleFrame; }
    bool GetSignShadow() const { return m_signShadow; }
    int32_t GetSignTransparency() const { return m_signTransparency; }
    void SetSignTextAdditionalSpace(int32_t space);
    void SetSignTextCheckSpace(int32_t space);
    int32_t GetSignTextAdditionalSpace() const { return m_signTextAdditionalSpace; }
    int32_t GetSignTextCheckSpace() const { return m_signTextCheckSpace; }
    int16_t GetMaxSignType() const { return m_maxSignType; }
    void SetSignThreshold(int signType, double scale);
    double GetSignThreshold(int signType) const;
    const SignColorMap& SignBackgroundColors() const { return m_signBackgroundColors; }
    const SignColorMap& SignFontColors() const { return m_signFontColors; }

    double GetFerryInternationalLine() const { return m_ferryInternationalLine; }
    double GetFerryInternationalName() const { return m_ferryInternationalName; }
    double GetFerryNationalLine() const { return m_ferryNationalLine; }
    double GetFerryNationalName() const { return m_ferryNationalName; }
    void SetStreetSymbolLimit(double scale);
    double GetStreetSymbolLimit() const { return m_streetSymbolLimit; }
    double GetPrinterScaleCorrection() const { return m_printerScaleCorrection; }

    void SetLineStyleScaleA(double scale);
    void SetLineStyleScaleB(double scale);
    double GetLineStyleScaleA() const { return m_lineStyleScaleA; }
    double GetLineStyleScaleB() const { return m_lineStyleScaleB; }
    void SetLineStyleColorA(uint32_t colour);
    void SetLineStyleColorB(uint32_t colour);
    uint32_t GetLineStyleColorA() const { return m_lineStyleColorA; }
    uint32_t GetLineStyleColorB() const { return m_lineStyleColorB; }
    uint32_t GetDimmedLineStyleColorA() const { return m_dimmedLineStyleColorA; }
    uint32_t GetDimmedLineStyleColorB() const { return m_dimmedLineStyleColorB; }
    uint32_t GetLabelColor(int index) const;
    uint32_t GetDimmedLabelColor(int index) const;
    void SetTownViewPair(int index, int32_t value, bool flag);
    // The label-ranking switch: on from construction (defaults keep it); while on, a road
    // sign label marked 1 takes the sign rank of the label collection instead of its own.
    void SetLabelRanking(bool on) { m_signLabelPriority = on; }
    bool GetSignLabelPriority() const { return m_signLabelPriority; }
    // The town level delta: how many levels town data may lie below the view's level (the
    // town configuration's maximum delta level, 15 by default).
    void SetTownLevelDelta(int16_t delta) { m_town->SetMaxDeltaLevel(delta); }
    int16_t GetTownLevelDelta() const { return m_town->GetMaxDeltaLevel(); }
    // The panning flag: on while the user drags the map; the view's total-rectangle update
    // switches it off.
    void SetPanning(bool on) { m_panning = on; }
    bool GetPanning() const { return m_panning; }
    void SetSectionGuardEnabled(bool on);
    void SetAreaDetailAllowed(bool on);

    // Whether the plain level renderers fell into several order groups, and whether the map has
    // building renderers (both set by the renderer's initialisation).
    void SetSortedLevelRenderers(bool on) { m_sortedLevelRenderers = on; }
    bool GetSortedLevelRenderers() const { return m_sortedLevelRenderers; }
    void SetHasBuildings(bool on) { m_hasBuildings = on; }
    bool GetHasBuildings() const { return m_hasBuildings; }

    bool IsChanged() const { return m_changed; }
    void SetChanged(bool changed) { m_changed = changed; }

    // ---- Draw priority bands ----
    // The count of registrations of the key after adding one.
    int32_t AddPriorityBound(int32_t key);
    // The count after removing one registration (0: the key is gone); -1 for a key that is
    // not in the table, which then stays as it is.
    int32_t RemovePriorityBound(int32_t key);
    // The (key, count) pairs in use, ascending by key.
    const std::vector<std::pair<int32_t, int32_t>>& GetPriorityBounds() const {
        return m_priorityBounds;
    }

    // ---- Area settings ----
    // The background configuration of the country, or that of code 0.
    BackgroundConfiguration* GetBackgroundConfiguration(int32_t countryCode) const;
    BackgroundConfiguration* GetCurrentArea() const { return m_currentArea; }
    // The drawing order key of an area type (0 ... 35); 0 outside.
    int32_t GetAreaTypeOrder(int type) const {
        return type >= 0 && static_cast<size_t>(type) < m_typeOrderA.size()
                   ? m_typeOrderA[static_cast<size_t>(type)]
                   : 0;
    }
    // Transparency of a type in percent, rounded half away from zero.
    int32_t GetAreaTransparency(int type) const;
    int32_t GetHeightTransparency(int type) const;
    // Chooses the configuration to draw areas of the country with, at the current scale.
    void SelectAreaConfiguration(bool heights, int level, int32_t countryCode);
    int32_t GetLineWidth(int lineType) const;
    bool GetFineAreas() const { return m_fineAreas; }
    int32_t GetAreaSource() const { return m_areaSource; }
    int32_t GetAreaCellSizeSquared() const { return m_areaCellSizeSquared; }
    int32_t GetAreaLineStyle() const { return m_areaLineStyle; }
    int32_t GetAreaLineStyleOverride() const { return m_areaLineStyleOverride; }
    double GetCurrentFilterTextArea() const { return m_currentFilterTextArea; }
    double GetCurrentScaleAreaSort() const { return m_currentScaleAreaSort; }
    bool GetCurrentOnlyLevelBuildings() const { return m_currentOnlyLevelBuildings; }
    // The colour list areas are drawn with (the view's height copy or the country's colours).
    const std::vector<uint32_t>& GetAreaColors() const { return m_areaColors; }

    // ---- View state ----
    void SetViewport(bool quickPass, const RECT& pixelRect, double scale);
    // With which 1 the map rectangle of the pixel rectangle in cells, else the view's.
    void ComputeMapRectA(const RECT& pixelRect, int which);
    void ComputeMapRectB(const RECT& pixelRect, int which);
    int32_t StreetNameTypeOfScale(double scale) const;
    void SetOutputScale(double scale);
    double GetOutputScale() const override { return m_outputScale; }
    void SetPrinting(bool on);
    bool GetPrinting() const { return m_printing; }
    void SetFixedLevelOutput(bool on);
    bool GetFixedLevelOutput() const { return m_fixedLevelOutput; }

    double GetScale() const { return m_scale; }
    int32_t GetLevel() const { return m_level; }
    // The edge of one tile of a level (1 to 7) in map units; 0 for another level.
    int32_t GetLevelCellSize(int32_t level) const;
    bool GetQuickPass() const { return m_quickPass; }
    const RECT& GetPixelRect() const { return m_pixelRect; }
    const RECT& GetMapRect() const { return m_mapRect; }
    const RECT& GetCellRect() const { return m_cellRect; }
    // Derives the cell rectangle again from the window and the engine's current view.
    void RefreshCellRect();
    // The view of the frame the overview inset was last drawn for: its level (kNoFrameLevel
    // outside it), scale factor, window, map and cell rectangles. A level other than
    // kNoFrameLevel makes the map's frame draw its levels coarsest first down to it.
    static constexpr int32_t kNoFrameLevel = 8;
    struct FrameRecord {
        int32_t level = kNoFrameLevel;
        double scale = 0;
        RECT window{0, 0, 0, 0};
        RECT map{0, 0, 0, 0};
        RECT cells{0, 0, 0, 0};
    };
    FrameRecord& Frame() { return m_frameRecord; }
    const FrameRecord& Frame() const { return m_frameRecord; }
    // Fills the frame record from the current view.
    void RecordFrame() { m_frameRecord = {m_level, m_scale, m_pixelRect, m_mapRect, m_cellRect}; }
    const RECT& GetMapRectA() const { return m_mapRectA; }
    const RECT& GetMapRectB() const { return m_mapRectB; }
    int32_t GetHalfWidth() const { return m_halfWidth; }
    int32_t GetHalfHeight() const { return m_halfHeight; }
    double GetEngineValue() const { return m_engineValue; }
    int16_t GetStreetLevel() const { return m_streetLevel; }
    int32_t GetStreetDataLevel() const { return m_streetDataLevel; }
    bool IsStreetVisible(int nameType) const;
    bool IsStreetNameVisible(int nameType) const;
    bool IsOnewayVisible(int nameType) const;
    bool IsSignVisible(int signType) const;
    bool AreHouseNumbersVisible() const { return m_houseNumbersVisible; }
    bool AreStreetSymbolsVisible() const { return m_streetSymbolsVisible; }
    uint8_t GetCurrentStreetFont(int nameType) const;
    uint32_t GetCurrentStreetNameColor(int nameType) const;
    uint8_t GetCurrentStreetWidth(int widthType) const;
    int16_t GetCurrentHouseNumberDistance() const { return m_currentHouseNumberDistance; }
    bool GetTownTextAlways() const { return m_townTextAlways; }
    bool GetTownSymbolNeedsName() const { return m_townSymbolNeedsName; }
    bool GetTownSymbolsOff() const { return m_townSymbolsOff; }
    int32_t GetTownAdditionalSpace() const { return m_townAdditionalSpace; }
    int32_t GetTownCheckSpace() const { return m_townCheckSpace; }
    const std::vector<uint8_t>& GetHeightSwitches() const { return m_heightSwitches; }
    const std::vector<uint32_t>& GetHeightColors() const { return m_heightColors; }
    bool IsViewDone() const { return m_viewDone; }
    // The street lines the level renderers collected in this view: their sum and the most one
    // renderer collected (both reset by SetViewport).
    void CountLines(int32_t n) {
        m_counters[0] += n;
        m_counters[1] = std::max(m_counters[1], n);
    }
    int32_t GetLineCount() const { return m_counters[0]; }
    int32_t GetMaxLineCount() const { return m_counters[1]; }

private:
    void MarkChanged() { m_changed = true; }
    void RedimAll();
    void StoreSignColors(int32_t code, const SignColorMap::Record& background,
                         const SignColorMap::Record& font);
    void SetDefaultSignColors();
    void SetDefaultWidths();
    void ApplyLabelFrame();
    void SwitchLabelerForPrinting();
    void ReadFonts(const IniDocument& document);
    void ReadStreets(const IniDocument& document);
    void ReadSigns(const IniDocument& document);
    RECT PixelToMapRect(const RECT& pixelRect) const;
    void DeriveStreetLevel(double scale);
    void DeriveStreetVisibility(double scale);
    void DeriveHeights(double scale);
    size_t StreetAt(int nameType, int region) const {
        return static_cast<size_t>(nameType) * static_cast<size_t>(m_streetRegionCount) +
               static_cast<size_t>(region);
    }
    size_t WidthAt(int widthType, int region) const {
        return static_cast<size_t>(widthType) * static_cast<size_t>(m_widthRegionCount) +
               static_cast<size_t>(region);
    }

    // The change flag shared with every owned configuration.
    std::unique_ptr<bool> m_changedHolder;
    bool& m_changed;
    std::unique_ptr<CFontMapper> m_fontMapper;
    std::unique_ptr<BitmapCollection> m_bitmaps;
    std::unique_ptr<CGraphicEngineManager> m_ge;
    std::unique_ptr<CSectionGuard> m_sectionGuard;
    std::unique_ptr<CountryBackgroundConfigurations> m_background;
    BackgroundConfiguration* m_currentArea = nullptr; // owned by m_background
    std::unique_ptr<StreetGridConfiguration> m_base;
    std::unique_ptr<HeightConfiguration> m_heights;
    std::unique_ptr<TownConfiguration> m_town;
    std::array<std::vector<uint8_t>, kBuiltInImages> m_builtInImages;
    std::vector<int32_t> m_levelCellSize;
    std::vector<std::pair<int32_t, int32_t>> m_priorityBounds;

    // Settings.
    std::array<double, kLevels> m_levelFrom{};
    std::array<double, kLevels> m_levelTo{};
    int32_t m_dimMode = 0;
    uint32_t m_backgroundColor = 12189439;
    uint32_t m_dimBase = 12189439;
    bool m_smooth = true;
    bool m_smoothActive = true;
    FrameRecord m_frameRecord;
    bool m_birdView = false;
    double m_maxResolution = 0.04;
    int32_t m_labelMode = 0;
    RECT m_totalRect = CSectionGuard::kDefaultTotalRect;
    int8_t m_streetDetail = 0;
    int16_t m_streetMaxDeltaLevel = 8;
    double m_streetDimFactor = 0;
    std::array<uint32_t, kRoadClasses> m_streetInnerColor{};
    std::array<uint32_t, kRoadClasses> m_streetFrameColor{};
    std::array<uint32_t, kRoadClasses> m_dimmedStreetInnerColor{};
    std::array<uint32_t, kRoadClasses> m_dimmedStreetFrameColor{};
    std::array<LinePattern, kRoadClasses> m_streetLinePattern{};
    int16_t m_streetRegionCount = 0;
    // Type-major tables of kNameTypes x m_streetRegionCount entries.
    std::vector<double> m_streetRegionBound;
    std::vector<int16_t> m_streetFont;
    std::vector<uint32_t> m_streetNameColor;
    std::vector<uint32_t> m_dimmedStreetNameColor;
    std::array<double, kNameTypes> m_streetNameThreshold{};
    std::array<double, kNameTypes> m_streetThreshold{};
    std::array<double, kNameTypes> m_onewayThreshold{};
    int32_t m_streetNameAdditionalSpace = 0;
    int32_t m_streetNameCheckSpace = 0;
    bool m_showStreetLine = true;
    bool m_showStreetName = true;
    bool m_showHiddenStreets = false;
    int16_t m_widthRegionCount = 0;
    std::vector<double> m_widthRegionBound;
    // Type-major table of kWidthTypes x m_widthRegionCount entries.
    std::vector<int32_t> m_streetWidth;
    int16_t m_innerLineWidthSwitch = 20;
    int16_t m_innerLineLowerDelta = 2;
    int16_t m_innerLineUpperDelta = 6;
    double m_streetWidthFactor = 1;
    double m_tunnelWidthFactor = 1;
    double m_bridgeWidthFactor = 1;
    double m_bridgeDisplayLimit = 0;
    double m_tunnelDisplayLimit = 0;
    uint32_t m_bridgeColor = 0;
    uint32_t m_tunnelColor = 0;
    double m_houseNumberScale = 0.25;
    uint8_t m_houseNumberFont = 0;
    uint32_t m_houseNumberColor = 16711680;
    uint32_t m_dimmedHouseNumberColor = 16711680;
    int16_t m_houseNumberDistance = 18;
    double m_mainNodeScale = 2;
    bool m_mainNodeShortName = false;
    int32_t m_language = 0;
    int32_t m_deltaLevelSupport = 0;
    int32_t m_signFont = 0;
    bool m_signDoubleFrame = false;
    bool m_signShadow = true;
    int32_t m_signTransparency = 180;
    int32_t m_signTextAdditionalSpace = 5;
    int32_t m_signTextCheckSpace = 10;
    int16_t m_maxSignType = 3;
    std::array<double, kSignTypes> m_signThreshold{};
    std::array<uint8_t, kSignTypes> m_signFlags{};
    SignColorMap m_signBackgroundColors;
    SignColorMap m_signFontColors;
    double m_ferryInternationalLine = 0;
    double m_ferryInternationalName = 0;
    double m_ferryNationalLine = 70;
    double m_ferryNationalName = 70;
    double m_streetSymbolLimit = 0.5;
    double m_printerScaleCorrection = 0.7;
    double m_outputScale = 1;
    bool m_printing = false;
    bool m_fixedLevelOutput = false;
    double m_lineStyleScaleA = 10;
    double m_lineStyleScaleB = 10;
    uint32_t m_lineStyleColorA = 8414308;
    uint32_t m_lineStyleColorB = 6586468;
    uint32_t m_dimmedLineStyleColorA = 8414308;
    uint32_t m_dimmedLineStyleColorB = 6586468;
    std::array<uint32_t, 6> m_labelColors{};
    std::array<uint32_t, 4> m_dimmedLabelColors{};
    std::array<int16_t, 36> m_typeOrderA{};
    std::array<int32_t, 36> m_typeOrderB{};
    std::array<int32_t, 36> m_typeValues{};
    std::array<std::array<int32_t, 2>, 3> m_lineRecords{};
    std::array<std::pair<int32_t, bool>, 16> m_townViewPairs{};
    bool m_signLabelPriority = true;
    bool m_panning = false;
    bool m_areaDetailAllowed = true;
    int32_t m_savedLabelerKind = CGraphicEngineManager::kGdiLabeler;

    // Area drawing parameters (SelectAreaConfiguration).
    bool m_currentOnlyLevelBuildings = false;
    double m_currentScaleAreaSort = 50;
    std::array<int32_t, 4> m_lineWidth{}; // line types 32 ... 35
    int32_t m_areaCellSizeSquared = 0;
    bool m_fineAreas = true;
    int32_t m_areaSource = 1;
    std::vector<uint32_t> m_areaColors;
    int32_t m_areaLineStyle = 0;
    int32_t m_areaLineStyleOverride = 0;
    double m_currentFilterTextArea = 10;

    // Per-view state.
    double m_scale = 10;
    int32_t m_level = 7;
    RECT m_pixelRect{0, 0, 100, 100};
    RECT m_pixelRectCopy{0, 0, 100, 100};
    int32_t m_halfWidth = 50;
    int32_t m_halfHeight = 50;
    double m_engineValue = 0;
    bool m_quickPass = false;
    std::array<uint8_t, 4> m_marks{255, 0, 255, 0};
    std::array<int32_t, 2> m_counters{};
    RECT m_mapRect{INT32_MAX, INT32_MIN, INT32_MIN, INT32_MAX};
    RECT m_cellRect{INT32_MAX, INT32_MIN, INT32_MIN, INT32_MAX};
    RECT m_mapRectA{INT32_MAX, INT32_MIN, INT32_MIN, INT32_MAX};
    RECT m_mapRectB{INT32_MAX, INT32_MIN, INT32_MIN, INT32_MAX};
    int16_t m_streetLevel = 0;
    int32_t m_streetDataLevel = kNoDataLevel;
    std::array<uint8_t, kNameTypes> m_streetVisible{};
    std::array<uint8_t, kNameTypes> m_streetNameVisible{};
    std::array<uint8_t, kNameTypes> m_onewayVisible{};
    std::array<uint8_t, kSignTypes> m_signVisible{};
    bool m_houseNumbersVisible = false;
    bool m_streetSymbolsVisible = false;
    std::array<uint8_t, kNameTypes> m_currentStreetFont{};
    std::array<uint32_t, kNameTypes> m_currentStreetNameColor{};
    std::array<uint8_t, kWidthTypes> m_currentStreetWidth{};
    int16_t m_currentHouseNumberDistance = 18;
    bool m_townTextAlways = false;
    bool m_townSymbolNeedsName = false;
    bool m_townSymbolsOff = false;
    int32_t m_townAdditionalSpace = 0;
    int32_t m_townCheckSpace = 0;
    std::vector<uint8_t> m_heightSwitches;
    std::vector<uint32_t> m_heightColors;
    bool m_viewDone = false;
    bool m_sortedLevelRenderers = false;
    bool m_hasBuildings = false;
};
