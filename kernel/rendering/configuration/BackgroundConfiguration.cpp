// The background and height specialisations of the area settings: their defaults, the
// background's own keys and width tables, and the background's writer.

#include "common/ini/IniDocument.h"
#include "kernel/rendering/configuration/ConfigurationLists.h"
#include "kernel/rendering/configuration/PolygonConfiguration.h"
#include "kernel/rendering/raster/WoodlandPattern.h"

#include <string>

namespace {

constexpr int kRail = PolygonConfigurationImpl::kRailType;
// Position of the woodland entry in the type tables below; the one type that gets a built-in
// pattern.
constexpr int kWoodland = 1;

// The 29 ascending bounds cut the scale into 30 ranges, which is why both border width tables hold
// 30 entries. A bound added here needs a width added in each of them.
const double kBorderBounds[] = {0.21, 0.26, 0.3,  0.36, 0.44, 0.5,  0.57, 0.63, 0.7,  0.8,
                                0.9,  1,    1.05, 1.11, 1.17, 1.25, 1.33, 1.42, 1.53, 1.66,
                                1.8,  2,    2.22, 2.5,  2.85, 3.3,  4,    5,    200};
const int32_t kCountryBorderWidths[] = {100, 82, 71, 60, 50, 45, 40, 36, 33, 30, 27, 25, 24, 23, 22,
                                        21,  20, 19, 18, 17, 16, 15, 14, 13, 12, 11, 10, 9,  3,  3};
// Each of the first 28 widths is three below the country border's for the same range; the last two
// are set on their own.
const int32_t kFederalBorderWidths[] = {97, 79, 68, 57, 47, 42, 37, 33, 30, 27, 24, 22, 21, 20, 19,
                                        18, 17, 16, 15, 14, 13, 12, 11, 10, 9,  8,  7,  6,  6,  1};
const double kRiverBounds[] = {20, 80, 150};
// All four widths are equal, but the four entries matter: Read fills no more items than the table
// holds, so a file can give each range its own width without a number32 key.
const int32_t kRiverWidths[] = {1, 1, 1, 1};
const double kRailBounds[] = {1, 8};
const int32_t kRailWidths[] = {3, 3, 1};

// Colour and frame colour of the background types 0 ... 35.
struct TypeColours {
    uint32_t colour;
    uint32_t frame;
};
// The position is the type number. Types 7, 8, 23 and 32 (water, ocean, park in water, river)
// share one colour, so a change to one of them sets it apart from the others. The frame colour of
// type 33 is also what Write stores as the inner colour of the rail line.
const TypeColours kBackgroundColours[BackgroundConfiguration::kTypes] = {
    {12189439, 12189439}, {11594690, 11594690}, {9816319, 9816319},   {13421772, 13421772},
    {13421772, 13421772}, {16769248, 16769248}, {10731519, 10731519}, {14532238, 14532238},
    {14532238, 14532238}, {12303291, 12303291}, {8971957, 8971957},   {9211135, 9211135},
    {8429823, 8421631},   {8429823, 8421631},   {8429823, 8421631},   {13171400, 11061416},
    {9752229, 8421631},   {7237375, 6250495},   {8956159, 8421631},   {13421772, 11579568},
    {15132390, 15132390}, {7258522, 7258522},   {12648447, 12648447}, {14532238, 14532238},
    {10534560, 10534560}, {13824210, 13824210}, {13824210, 13824210}, {8956159, 8956159},
    {8956159, 8956159},   {5308240, 5308240},   {65535, 65535},       {2105599, 2105599},
    {14532238, 14532238}, {12303291, 16777215}, {14341119, 5129144},  {255, 5129144}};

// The position is the type number: the 2.7, for instance, belongs to type 7, water.
const double kNameThresholds[BackgroundConfiguration::kTypes] = {
    1.4, 1.3, 1.2, 1.1, 1.0, 0.9, 0, 2.7, 0.6, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5,
    2.0, 0.5, 0,   0,   0,   2.0, 0, 2.0, 2.0, 2.0, 2.0, 2.0, 2.0, 2.0, 0.5, 3.0, 0,   0};

// Height colours by pairs of types 0 ... 31 (types 6 to 9 share one).
const uint32_t kHeightColours[32] = {
    9692373,  9692373,  10481890, 10481890, 9297867,  9297867,  11532273, 11532273,
    11532273, 11532273, 12713471, 12713471, 11859455, 11859455, 11332862, 11332862,
    10806015, 10806015, 10082559, 10082559, 9820159,  9820159,  8045310,  8045310,
    6335486,  6335486,  5018360,  5018360,  15000804, 15000804, 16382457, 16382457};

// The position is the type number, and Write passes these texts on with the keys of each type, so
// reordering them would label the wrong types.
const char* const kTypeNames[BackgroundConfiguration::kTypes] = {
    "Not in use",
    "Woodland",
    "Named location; address area",
    "Traffic feature",
    "Traffic feature; airport",
    "Pedestrian zone",
    "Built-up area",
    "Water",
    "Ocean",
    "Traffic feature; aircraft Roads",
    "Parks and green areas",
    "Commercial",
    "Public building",
    "Public building; cultural",
    "Residential",
    "Sport and leisure",
    "Reservation",
    "Public building; medical",
    "Public Building; educational",
    "Military base",
    "Comprehensive - industry",
    "Comprehensive - cemetery",
    "Beach, dune and sand plain",
    "Park in water",
    "Moors and heathland",
    "Comprehensive - sports complex",
    "Comprehensive - golf",
    "Comprehensive - university/college, - hospital",
    "Comprehensive - Shopping center",
    "Green zone, green",
    "Green zone, yellow",
    "Green zone, red",
    "River",
    "Rail",
    "Country border",
    "Federal border"};

// Both sizes are deduced from the arrays, so a table whose widths do not number one more than its
// bounds fails to compile. The region count is the number of widths: the river's 3 bounds and 4
// widths give a count of 4. It is set before the lists, the order Read follows too.
template <size_t B, size_t W>
void SetTable(PolygonConfigurationImpl& impl, int type, const double (&bounds)[B],
              const int32_t (&widths)[W]) {
    static_assert(B + 1 == W);
    impl.SetWidthRegionCount(type, static_cast<int32_t>(W));
    impl.SetWidthRegions(type, bounds);
    impl.SetWidths(type, widths);
}

} // namespace

BackgroundConfiguration::BackgroundConfiguration(IOutputScaleSource* owner, bool* changed)
    : PolygonConfiguration(owner, changed, kTypes, kCategories, true, true, true, false, true,
                           false) {}

BackgroundConfiguration& BackgroundConfiguration::operator=(const BackgroundConfiguration& other) {
    PolygonConfiguration::operator=(other);
    return *this;
}

// The list is built on the first call and then shared, so the returned reference stays valid until
// the program ends.
const std::vector<AnsiString>& BackgroundConfiguration::TypeNames() {
    static const std::vector<AnsiString> names(std::begin(kTypeNames), std::end(kTypeNames));
    return names;
}

// Puts the settings back to the built-in values, which Read can then override key by key. Where a
// setter is called both with type -1 and with single types, the -1 call comes first; the other way
// round it would wipe out the values of the single types.
void BackgroundConfiguration::SetDefaults() {
    PolygonConfigurationImpl& impl = Impl();
    m_scaleAreaSort = 50.0;
    m_onlyLevelBuildings = false;
    impl.SetFilterTextArea(10.0);
    impl.SetLineStyle(PolygonConfigurationImpl::kLineStyleThinDashed, kRail);
    impl.SetLineStyleScale(9.0);
    impl.SetLineStyleUpper(PolygonConfigurationImpl::kLineStyleThinDashed);
    impl.SetBorderWidthFactor(1.0);

    // The line-shaped types get their widths here: country border 34, federal border 35, river 32
    // and rail 33. Write emits width keys just for types with a positive region count, so these
    // four are the ones a default configuration is expected to list.
    SetTable(impl, 34, kBorderBounds, kCountryBorderWidths);
    SetTable(impl, 35, kBorderBounds, kFederalBorderWidths);
    SetTable(impl, 32, kRiverBounds, kRiverWidths);
    SetTable(impl, 33, kRailBounds, kRailWidths);

    impl.SetBuildingFrameSize(1);
    impl.SetDimMode(0);
    impl.SetDim(0.0, -1);
    impl.SetHatchColor(0, -1);
    impl.SetHatchStyle(0, -1);
    impl.SetAlpha(0, -1);
    // Own values for the reservation (16), the country border (34) and the federal border (35);
    // the loop below adds the three green zones.
    impl.SetAlpha(78, 16);
    impl.SetAlpha(68, 34);
    impl.SetAlpha(85, 35);
    for (int type : {29, 30, 31}) {
        impl.SetAlpha(72, type);
    }
    impl.SetHatchAlpha(0, -1);

    for (int type = 0; type < kTypes; ++type) {
        impl.SetColor(kBackgroundColours[type].colour, type);
        impl.SetFrameColor(kBackgroundColours[type].frame, type);
    }
    impl.RemovePattern(kWoodland);
    // The built-in pattern is decoded once for every reset.
    impl.SetPatternBmp(kWoodland, WoodlandPatternBmp());

    impl.SetVisible(true, -1);
    // The green zones have colours and alpha values of their own but start hidden, so they appear
    // only after something makes them visible.
    for (int type : {29, 30, 31}) {
        impl.SetVisible(false, type);
    }
    impl.SetNameVisible(true, -1);
    for (int type = 0; type < kTypes; ++type) {
        impl.SetNameThreshold(kNameThresholds[type], type);
    }
}

// Lays the file's values over the present ones: a key that is not found leaves its setting alone,
// so defaults or a more general configuration have to be in place before the call. The shared
// polygon keys are read first, then the background's own keys, then the width tables. With the
// name "background" and the suffix ".49" the main section is "config.background.49"; an empty
// suffix gives the section for all countries.
void BackgroundConfiguration::Read(const IniDocument& document, const WideString& folder,
                                   const AnsiString& name, const AnsiString& suffix) {
    PolygonConfigurationImpl& impl = Impl();
    impl.Read(document, folder, name, suffix);

    const AnsiString main = AnsiString("config.") + name.CStr() + suffix.CStr();
    double value = 0;
    if (document.GetDouble(value, "scaleareasort", main, 0)) {
        m_scaleAreaSort = value;
    }
    bool onlyLevel = false;
    // The change is marked only when the value really differs, so reading the same file again does
    // not mark it here.
    if (document.GetBool(onlyLevel, "OnlyLevelBuildings", main, false) &&
        onlyLevel != m_onlyLevelBuildings) {
        m_onlyLevelBuildings = onlyLevel;
        impl.MarkChanged();
    }
    if (document.GetDouble(value, "FilterTextAfterAreaInStableLabelMode", main, 0)) {
        impl.SetFilterTextArea(value);
    }

    // Unlike the main section, this name is fixed and takes only the suffix; Write builds the same
    // one.
    const AnsiString widths = AnsiString("config.background.region.width") + suffix.CStr();
    // Most files leave the width section out: then its keys are not looked up one by one.
    if (document.FindSection(widths) == nullptr) {
        return;
    }
    // All region counts are taken in before any list, because the loop below sizes its copies from
    // the tables as they stand after that.
    for (int t = 0; t < kTypes; ++t) {
        int32_t count = 0;
        if (document.GetLong(count, AnsiString::FormatNew("number%d", t), widths, 0)) {
            impl.SetWidthRegionCount(t, count);
        }
    }
    for (int t = 0; t < kTypes; ++t) {
        // A type without regions has no table to fill, so its lists are not looked up.
        const int32_t count = impl.GetWidthRegionCount(t);
        if (count <= 0) {
            continue;
        }
        // Items that are missing or empty keep the value the table holds.
        const AnsiString regions =
            document.GetString(AnsiString::FormatNew("regions%d", t), widths, "");
        if (regions.Length() > 0) {
            // Starts from a copy of the present bounds, so that gaps in the text keep their old
            // values: "25,,200" laid over the river's 20, 80, 150 gives 25, 80, 200.
            std::vector<double> bounds(impl.GetWidthRegions(t).begin(),
                                       impl.GetWidthRegions(t).end());
            const auto items =
                configlists::AllItems(std::string_view(regions.CStr(), regions.Length()));
            // The shorter of the two lengths ends the loop: surplus items are ignored and a short
            // list leaves the remaining bounds as they were. The comma that Write leaves at the
            // end of a list therefore adds no value.
            for (size_t k = 0; k < items.size() && k < bounds.size(); ++k) {
                if (!items[k].empty()) {
                    bounds[k] = configlists::ToDouble(items[k]);
                }
            }
            impl.SetWidthRegions(t, bounds);
        }
        const AnsiString list = document.GetString(AnsiString::FormatNew("width%d", t), widths, "");
        if (list.Length() > 0) {
            // The widths are merged in the same way: "2,,5" over the river's four ones gives 2, 1,
            // 5, 1.
            std::vector<int32_t> values(impl.GetWidths(t).begin(), impl.GetWidths(t).end());
            const auto items = configlists::AllItems(std::string_view(list.CStr(), list.Length()));
            for (size_t k = 0; k < items.size() && k < values.size(); ++k) {
                if (!items[k].empty()) {
                    values[k] = configlists::ToInt(items[k]);
                }
            }
            impl.SetWidths(t, values);
        }
    }
}

// Writes the main section, the width section and the line style section, and leaves the shared
// polygon keys to the implementation at the end. Each section is added with its explanatory text
// before its keys are set. The section names for the main keys and the widths have to match those
// Read builds, or the saved values would not be found again.
void BackgroundConfiguration::Write(IniDocument& document, const AnsiString& name,
                                    const AnsiString& suffix, const AnsiString& countryName) const {
    const PolygonConfigurationImpl& impl = Impl();
    const std::string n(name.CStr(), static_cast<size_t>(name.Length()));
    const std::string sfx(suffix.CStr(), static_cast<size_t>(suffix.Length()));
    // An empty suffix means the settings for all countries; it selects the wording of the header
    // below.
    const bool country = !sfx.empty();
    const AnsiString main(("config." + n + sfx).c_str());

    std::string header = ";\n; " + std::string(country ? 110 : 111, '/') + "\n";
    header += "; " + std::string("  PROPERTIES BACKGROUNDS ") + "\n";
    if (country) {
        // The code is the suffix without its first character, so ".49" is shown as 49. This branch
        // runs only for a suffix that is not empty, so substr(1) stays in range.
        header += "; " + std::string("  THIS CONFIGURATION SETTINGS ARE USED FOR THE COUNTRY ") +
                  configlists::UpperAscii(
                      std::string(countryName.CStr(), static_cast<size_t>(countryName.Length()))) +
                  " COUNTRY CODE: " + sfx.substr(1) + "\n";
    } else {
        header += "; " +
                  std::string("  THIS CONFIGURATION SETTINGS ARE USED FOR ALL COUNTRIES, "
                              "WHICH ARE NOT LISTED IN THE SECTION "
                              "[config.background.countries]") +
                  "\n";
    }
    header += "; " + std::string(country ? 109 : 111, '/') + "\n;\n";
    document.AddSection(main, AnsiString(header.c_str()));

    document.SetDouble(
        "borderwidthfactor", impl.GetBorderWidthFactor(),
        AnsiString((";\n" +
                    configlists::MarkerLines(
                        {"The key borderwidthfactor key is multiplied by the border width.",
                         "If you set the value borderwidthfactor=2.0, the border width is "
                         "multiplied with 2."}) +
                    ";\n")
                       .c_str()),
        main);
    document.SetDouble("scaleareasort", m_scaleAreaSort, "", main);
    document.SetBool(
        "OnlyLevelBuildings", m_onlyLevelBuildings,
        AnsiString((";\n" +
                    configlists::MarkerLines(
                        {"If true only the buildings of *.lv files are displayed. The "
                         "buildings of  *.bdg files are not displayed.",
                         "If false only the buildings of *.bdg files are displayed. The "
                         "buildings of  *.lv files are not displayed."}) +
                    ";\n")
                       .c_str()),
        main);
    document.SetDouble(
        "FilterTextAfterAreaInStableLabelMode", impl.GetFilterTextArea(),
        AnsiString((";\n" +
                    configlists::MarkerLines(
                        {"Filter background text with an area below this value.",
                         "This parameter is only active for the LabelMode=1 (stable label "
                         "mode).",
                         "Unit in percent."}) +
                    ";\n")
                       .c_str()),
        main);

    // Has to stay the same as the section name in Read, which leaves out the configuration's name
    // as well.
    const AnsiString widths(("config.background.region.width" + sfx).c_str());
    document.AddSection(
        widths,
        AnsiString((";\n" +
                    configlists::MarkerLines(
                        {"WIDTH FOR LINE-SHAPED BACKGROUNDS",
                         "In the [config.background.region.width] section the width of "
                         "line shaped areas is",
                         "specified depending to the scale range.",
                         "The number key sets the number of regions, in which the area has "
                         "a different width.",
                         "The regions key sets the scale ranges.",
                         "The width key sets the width of the areas which has a line shape.",
                         "The last digit of the keys number, width and regions refer to the "
                         "area type.",
                         "Area type 32: River", "Area type 33: Rail ",
                         "Area type 34: Country border ", "Area type 35: Federal border",
                         "Further types of backgrounds are described at the configuration "
                         "item "}) +
                    ";\n")
                       .c_str()));
    const std::vector<AnsiString>& names = TypeNames();
    for (int t = 0; t < kTypes; ++t) {
        // Types without regions get no keys at all, which keeps the section down to the
        // line-shaped types unless a file gave others a count.
        const int32_t count = impl.GetWidthRegionCount(t);
        if (count <= 0) {
            continue;
        }
        document.SetLong(AnsiString::FormatNew("number%d", t), count, names[static_cast<size_t>(t)],
                         widths);
        // Each bound is followed by a comma, the last one too; Read passes over the empty item
        // this leaves.
        std::string regions;
        for (double bound : impl.GetWidthRegions(t)) {
            regions += AnsiString(bound).CStr();
            regions += ",";
        }
        document.SetString(AnsiString::FormatNew("regions%d", t), AnsiString(regions.c_str()), "",
                           widths);
        // The river's default widths come out as "1,1,1,1,".
        std::string list;
        for (int32_t width : impl.GetWidths(t)) {
            list += AnsiString(width).CStr();
            list += ",";
        }
        document.SetString(AnsiString::FormatNew("width%d", t), AnsiString(list.c_str()), "",
                           widths);
    }

    // Here the suffix follows ".linestyle", so the name "background" with the suffix ".49" gives
    // "config.background.linestyle.49", not a section below "config.background.49".
    const AnsiString lineStyle(("config." + n + ".linestyle" + sfx).c_str());
    document.AddSection(lineStyle, "; LINE STYLE FOR LINE-SHAPED BACKGROUNDS\r\n;");
    document.SetLong(AnsiString::FormatNew("LineStyle%d", kRail), impl.GetLineStyle(kRail),
                     ";  Solid line = 0\r\n;  Dashed line = 1\r\n;  Thin dashed line = 2\r\n;  In "
                     "the current case the rail network (id=33) is configured.\r\n;",
                     lineStyle);
    // The upper line style and its scale are single values for the whole configuration, read
    // without a type, though their keys carry the rail's number.
    document.SetLong(
        AnsiString::FormatNew("LineStyleKindUpperScale%d", kRail), impl.GetLineStyleUpper(),
        "; The line style of the scale, which is defined in LineStyleScaleXX.\r\n;", lineStyle);
    document.SetDouble(AnsiString::FormatNew("LineStyleScale%d", kRail), impl.GetLineStyleScale(),
                       AnsiString((std::string("; The scale in ") + "BriskUnit" +
                                   "/ Pixel as from the line style is drawn, which is defined in "
                                   "LineStyleKindUpperScaleXX.\r\n;")
                                      .c_str()),
                       lineStyle);
    // The rail's frame colour serves as the inner colour of its dashed line, so there is no
    // separate setting behind this key. The cast is needed because the document stores signed
    // 32-bit numbers.
    document.SetLong(AnsiString::FormatNew("LineStyleColor%d", kRail),
                     static_cast<int32_t>(impl.GetFrameColor(kRail)),
                     "; The inner color of the line, if the dashed line or thin dashed line is "
                     "configured.\r\n;",
                     lineStyle);

    // The type names go along so that the implementation can use them for the keys it writes per
    // type.
    impl.Write(document, name, names, suffix);
}

// Uses the background's type and category counts, so type numbers have the same range in both
// configurations.
HeightConfiguration::HeightConfiguration(IOutputScaleSource* owner, bool* changed)
    : PolygonConfiguration(owner, changed, BackgroundConfiguration::kTypes,
                           BackgroundConfiguration::kCategories, false, true, false, false, false,
                           false) {}

// Sets the same neutral base as the background, without width tables, line styles or a pattern,
// and with every type and name visible.
void HeightConfiguration::SetDefaults() {
    PolygonConfigurationImpl& impl = Impl();
    impl.SetBuildingFrameSize(1);
    impl.SetDimMode(0);
    impl.SetDim(0.0, -1);
    impl.SetHatchColor(0, -1);
    impl.SetHatchStyle(0, -1);
    impl.SetAlpha(0, -1);
    impl.SetHatchAlpha(0, -1);
    impl.SetVisible(true, -1);
    impl.SetNameVisible(true, -1);
    // Runs over the colour table and not over the type count: the table ends at type 31, and a
    // loop up to kTypes would read past its end.
    for (int type = 0; type < static_cast<int>(std::size(kHeightColours)); ++type) {
        impl.SetColor(kHeightColours[type], type);
    }
}

// Reads the regular sections first, with an empty suffix, so there are no country variants.
// Colours found under the second name are applied afterwards and win over the regular ones;
// colours missing there stay as the first pass left them.
void HeightConfiguration::Read(const IniDocument& document, const WideString& folder,
                               const AnsiString& name, const AnsiString& misspelledName) {
    PolygonConfigurationImpl& impl = Impl();
    impl.Read(document, folder, name, "");
    const AnsiString section = AnsiString("config.") + misspelledName.CStr() + ".colorbytype";
    // Without the section there is nothing to override, and the lookup of one key per colour is
    // saved.
    if (document.FindSection(section) == nullptr) {
        return;
    }
    for (int i = 0; i < impl.GetColorCount(); ++i) {
        int32_t colour = 0;
        // The keys are the bare type numbers: "0", "1" and so on up to the colour count.
        if (document.GetLong(colour, AnsiString(static_cast<int32_t>(i)), section, 0)) {
            // The number is read as signed and turned back to unsigned with its bits kept, so -1
            // in the file becomes 4294967295.
            impl.SetColor(static_cast<uint32_t>(colour), i);
        }
    }
}
