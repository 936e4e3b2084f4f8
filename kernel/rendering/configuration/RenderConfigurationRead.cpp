// Reading "render.ini": the keys are applied in the order below, whatever their order in
// the file, so that later keys see the settings earlier ones made (the street fonts after the
// street region count, the width table after the width region count ...).

#include "common/ini/IniDocument.h"
#include "common/log/LogClient.h"
#include "kernel/rendering/configuration/RenderConfiguration.h"
#include "kernel/rendering/configuration/RenderIniValues.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Loads a render configuration from an INI document into the members of CRenderConfiguration and
// the objects it owns or refers to, such as the town, font mapper, base, background and heights.
// The path overload finds and loads the file, then hands the document to the overload that applies
// it. That one handles the general keys itself and calls ReadFonts, ReadStreets and ReadSigns for
// the rest. Most keys are applied only when the lookup succeeds, so an absent key leaves the
// current setting alone. Code that writes a member directly calls MarkChanged itself.
constexpr char kFontChannel[] = "renderfont";
// Three digits at most, which matches the length check in FontGroupOfSection and sizes the lookup
// table in ReadFonts.
constexpr int kMaxFontGroups = 999;
// Beyond the last font key of a section nothing is read; this bounds a file of only keys.
constexpr int kMaxFontKeys = 100000;

using renderini::NumberKey;

// Keeps the low 16 bits and reads them as signed, so large values wrap instead of being clipped:
// 70000 becomes 4464 and 40000 becomes -25536. Callers that need a range test the result of this
// function, not the number from the file.
int16_t Low16(int32_t value) {
    return static_cast<int16_t>(static_cast<uint32_t>(value) & 0xFFFFU);
}

// n when the section name is "config.fontmap.group<n>" (ASCII letters in any case, n from 1
// to kMaxFontGroups written without leading zeros); 0 otherwise.
int FontGroupOfSection(const AnsiString& name) {
    constexpr std::string_view kPrefix = "config.fontmap.group";
    // Up to the first zero, as the document compares names.
    const std::string_view text(name.CStr() == nullptr ? "" : name.CStr());
    // The name must have one to three characters after the prefix. This also guarantees that
    // digits[0] below exists.
    if (text.size() <= kPrefix.size() || text.size() > kPrefix.size() + 3) {
        return 0;
    }
    for (size_t i = 0; i < kPrefix.size(); ++i) {
        const char c = text[i];
        const char lower = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        if (lower != kPrefix[i]) {
            return 0;
        }
    }
    const std::string_view digits = text.substr(kPrefix.size());
    // Refusing a leading zero gives each group one spelling only, so "group01" cannot stand beside
    // "group1", and group 0 is never returned.
    if (digits[0] == '0') {
        return 0;
    }
    int n = 0;
    for (const char c : digits) {
        // Also turns away "config.fontmap.groupmap", which passes the prefix and length tests
        // because "map" has three characters. That section holds the mapping, not fonts.
        if (c < '0' || c > '9') {
            return 0;
        }
        n = n * 10 + (c - '0');
    }
    return n <= kMaxFontGroups ? n : 0;
}

// A font line: face, height, weight, underline, italic, option, frame, rotatable, smoothed,
// strikeout; missing fields read as 0.
RenderFont ParseFontLine(const std::vector<std::string>& fields) {
    RenderFont font;
    font.name = fields.empty() ? "" : fields[0].c_str();
    // Height and option are held in 8 signed bits, so a height outside -128 to 127 wraps: 200
    // would be stored as -56.
    font.height = static_cast<int8_t>(renderini::FieldInt(fields, 1));
    font.weight = renderini::FieldInt(fields, 2);
    font.underline = renderini::FieldInt(fields, 3) != 0;
    font.italic = renderini::FieldInt(fields, 4) != 0;
    font.option = static_cast<int8_t>(renderini::FieldInt(fields, 5));
    font.frame = renderini::FieldInt(fields, 6) != 0;
    font.rotatable = renderini::FieldInt(fields, 7) != 0;
    font.smoothed = renderini::FieldInt(fields, 8) != 0;
    font.strikeout = renderini::FieldInt(fields, 9) != 0;
    return font;
}

} // namespace

// Resolves the file, loads it and applies it. Both failure returns come before any setting is
// touched, so after false the configuration is as it was.
bool CRenderConfiguration::ReadConfig(const WideString& path, bool keepLevels) {
    WideString file = path;
    if (file.IsEmpty()) {
        std::error_code error;
        // The error_code form reports failure through its argument instead of throwing, so an
        // unreadable working directory ends in a plain false.
        const std::filesystem::path current = std::filesystem::current_path(error);
        if (error) {
            return false;
        }
        file = WideString((current / "render.ini").u16string().c_str());
    }
    IniDocument document;
    if (!document.Load(file)) {
        return false;
    }
    // Only the folder goes on to the other overload, which passes it to the background and height
    // readers. For a bare file name without a folder the result is empty.
    const std::filesystem::path folder =
        std::filesystem::path(std::u16string(file.CStr(), static_cast<size_t>(file.Length())))
            .parent_path();
    return ReadConfig(document, keepLevels, WideString(folder.u16string().c_str()));
}

// Applies a loaded document and always returns true. The argument named path is passed on as a
// folder by the overload above. With keepLevels set, the level bounds and the labeler stay as they
// are, and the base reader is told so too.
bool CRenderConfiguration::ReadConfig(const IniDocument& document, bool keepLevels,
                                      const WideString& path) {
    // These variables are reused for one key after another, so each value is valid only inside the
    // branch whose lookup succeeded.
    int32_t integer = 0;
    double real = 0;
    bool flag = false;
    std::vector<std::string> fields;

    if (renderini::Integer(document, "detail", "town", integer)) {
        // The detail is cut to 8 signed bits. Negative values are meaningful for streets:
        // DeriveStreetLevel lowers the street level by them.
        m_town->SetDetail(static_cast<int8_t>(static_cast<uint32_t>(integer) & 0xFFU));
    }
    if (renderini::Integer(document, "detail", "street", integer)) {
        SetStreetDetail(static_cast<int8_t>(static_cast<uint32_t>(integer) & 0xFFU));
    }
    if (renderini::Integer(document, "detail", "streetMaxDeltaLevel", integer)) {
        SetStreetMaxDeltaLevel(Low16(integer));
    }
    if (renderini::Integer(document, "map", "dimmode", integer)) {
        SetDimMode(integer);
    }
    if (renderini::Real(document, "dim", "town", real)) {
        m_town->SetDimFactor(real);
    }
    if (renderini::Real(document, "dim", "street", real)) {
        SetStreetDimFactor(real);
    }
    if (renderini::Fields(document, "map", "totalrect", fields)) {
        SetTotalRect({renderini::FieldInt(fields, 0), renderini::FieldInt(fields, 1),
                      renderini::FieldInt(fields, 2), renderini::FieldInt(fields, 3)});
    }
    if (renderini::Integer(document, "map", "backgroundcolor", integer)) {
        SetBackgroundColor(static_cast<uint32_t>(integer));
    }
    if (renderini::Bool(document, "map", "smooth", flag)) {
        m_smooth = flag;
        MarkChanged();
    }
    if (renderini::Bool(document, "map", "birdview", flag)) {
        SetBirdView(flag);
    }
    if (renderini::Real(document, "map", "maxresolution", real)) {
        SetMaxResolution(real);
    }
    if (renderini::Integer(document, "map", "LabelMode", integer)) {
        SetLabelMode(integer);
    }
    // Level 0 has no key here. Each "level<n>from" value is both the lower bound of level n and
    // the upper bound of level n-1, which keeps neighbouring levels without gap or overlap.
    if (!keepLevels) {
        bool topSet = false;
        for (int level = 1; level < kLevels; ++level) {
            const std::string key = "level" + std::to_string(level) + "from";
            // An absent key skips only this level, so both the bound and its twin in the level
            // below keep their earlier value.
            if (!renderini::Real(document, "config.leveling", key.c_str(), real)) {
                continue;
            }
            // With "level3from" at 50, m_levelFrom[3] and m_levelTo[2] both become 50. SetViewport
            // tests from <= scale < to, so a scale of exactly 50 belongs to level 3.
            m_levelFrom[static_cast<size_t>(level)] = real;
            if (level >= 2) {
                m_levelTo[static_cast<size_t>(level - 1)] = real;
            }
            topSet = topSet || level == kLevels - 1;
            MarkChanged();
        }
        // The top level has no successor whose key could close it, so its upper bound is a
        // constant, written only when its own key was found.
        if (topSet) {
            m_levelTo[kLevels - 1] = kTopLevelBound;
        }
    }
    LogText(kFontChannel, loglevel::Always, "CRenderConfiguration::ReadConfig");
    if (!keepLevels && renderini::Integer(document, "config.labeler", "labeler", integer)) {
        SetLabeler(integer);
        MarkChanged();
    }
    ReadFonts(document);
    if (renderini::Real(document, "config.print", "printerscalecorrection", real)) {
        // The correction is kept here and in the font mapper; both copies have to change together.
        m_printerScaleCorrection = real;
        m_fontMapper->SetPrintCorrection(real);
        MarkChanged();
    }
    m_town->ReadConfig(document);
    if (renderini::Real(document, "config.street.symbols", "limit", real)) {
        SetStreetSymbolLimit(real);
    }
    ReadStreets(document);
    ReadSigns(document);
    m_base->Read(document, keepLevels);
    m_background->Read(document, path, "background");
    // Taken after the read, so that the current area is entry 0 of the background as it stands
    // now.
    m_currentArea = m_background->Get(0);
    m_heights->Read(document, path, "height", "heigth");
    // Unconditional, so a read counts as a change even if the document held none of the keys.
    MarkChanged();
    return true;
}

// Rebuilds the font lists. The numbered group sections come first, then the plain "config.fontmap"
// section, then two fixed fonts that are added on every read. If the file has neither kind of
// section, the existing lists are not cleared.
void CRenderConfiguration::ReadFonts(const IniDocument& document) {
    std::vector<std::string> fields;
    // The groups 1 to kMaxFontGroups whose section has a font line "0": found among the
    // file's sections rather than by looking up each of the 999 names.
    std::vector<bool> withFonts(kMaxFontGroups + 1, false);
    for (const IniDocument::SectionRecord& record : document.GetSections()) {
        const int n = FontGroupOfSection(record.m_name);
        // The withFonts test comes before the lookup, so a section name that occurs twice is
        // looked up and counted once.
        if (n > 0 && !withFonts[n] && !document.GetString("0", record.m_name, "").IsEmpty()) {
            withFonts[n] = true;
        }
    }
    const auto groups = static_cast<int32_t>(std::count(withFonts.begin(), withFonts.end(), true));
    // Every font list is emptied and every group uses list 0 again.
    const auto clearFonts = [this]() {
        m_fontMapper->ResetFonts();
        MarkChanged();
    };
    const auto readSection = [&](const std::string& section, int32_t group) {
        // Keys are read as 0, 1, 2 and so on up to the first one missing. A gap ends the section:
        // with keys 0, 1 and 3, the font at 3 is not read.
        for (int key = 0; key < kMaxFontKeys; ++key) {
            if (!renderini::Fields(document, section.c_str(), std::to_string(key).c_str(),
                                   fields)) {
                break;
            }
            AddFont(ParseFontLine(fields), false, group);
        }
    };
    bool cleared = false;
    if (groups > 0) {
        // The reset has to come before the mapping below, because it puts every group back on list
        // 0 and would undo it.
        clearFonts();
        cleared = true;
        m_fontMapper->SetGroupCount(static_cast<int16_t>(groups));
        for (int n = 1; n <= groups; ++n) {
            const std::string key = "group" + std::to_string(n);
            std::string list;
            if (!renderini::Text(document, "config.fontmap.groupmap", key.c_str(), list)) {
                continue;
            }
            // Each item names a style group that is to use list n. If "group2" lists 3 and 5,
            // groups 3 and 5 both use list 2 afterwards.
            for (std::string_view item : configlists::LeadingItems(list)) {
                int32_t group = configlists::ToInt(item);
                // A number outside the valid groups is treated as 0, so it maps group 0 to this
                // list rather than being skipped.
                if (group < 0 || group >= kFontGroups) {
                    group = 0;
                }
                m_fontMapper->MapStyle(n, group);
            }
        }
        for (int n = 1; n <= groups; ++n) {
            // The first group that uses list n, or group 0.
            int32_t group = 0;
            // AddFont takes a group, not a list, so the list is reached through a group mapped to
            // it. In the example with groups 3 and 5 on list 2, the fonts of list 2 are added
            // through group 3. This is why all mappings are made before any font is read.
            for (int32_t style = 0; style < kFontGroups; ++style) {
                if (m_fontMapper->GetGroup(style) == n) {
                    group = style;
                    break;
                }
            }
            readSection("config.fontmap.group" + std::to_string(n), group);
        }
    }
    if (renderini::Fields(document, "config.fontmap", "0", fields)) {
        // Clears only if the groups did not do so already; a second reset would throw away the
        // fonts and mappings just read.
        if (!cleared) {
            clearFonts();
        }
        readSection("config.fontmap", 0);
    }
    RenderFont fixed;
    fixed.name = "Arial";
    fixed.height = -9;
    fixed.weight = 700;
    fixed.option = 8;
    AddFont(fixed, true, 0);
    // Name and weight carry over from the first fixed font; only height and option differ.
    fixed.height = -10;
    fixed.option = 1;
    AddFont(fixed, true, 0);
}

// Reads the street keys. The two region counts are each read before the tables they size, and the
// inner line switch before the two deltas checked against it, so these blocks must keep their
// order.
void CRenderConfiguration::ReadStreets(const IniDocument& document) {
    int32_t integer = 0;
    double real = 0;
    bool flag = false;
    std::vector<std::string> fields;

    if (renderini::Integer(document, "config.streetregions", "number", integer)) {
        SetStreetRegionCount(Low16(integer));
    }
    // At most four bounds are read, even with a higher region count; with a lower count the
    // surplus keys are ignored.
    for (int key = 0; key < 4 && key < m_streetRegionCount; ++key) {
        if (renderini::Real(document, "config.streetregions", NumberKey(key), real)) {
            m_streetRegionBound[static_cast<size_t>(key)] = real;
            MarkChanged();
        }
    }
    // Keys are one lower than the road class they set: key 0 colours class 1. Class 0 gets no
    // colour from these two sections.
    for (int key = 0; key < kRoadClasses - 1; ++key) {
        if (renderini::Integer(document, "config.streeti.colorbytype", NumberKey(key), integer)) {
            SetStreetInnerColor(key + 1, static_cast<uint32_t>(integer));
        }
    }
    for (int key = 0; key < kRoadClasses - 1; ++key) {
        if (renderini::Integer(document, "config.streetf.colorbytype", NumberKey(key), integer)) {
            SetStreetFrameColor(key + 1, static_cast<uint32_t>(integer));
        }
    }
    for (int type = 0; type < kNameTypes; ++type) {
        if (!renderini::Fields(document, "config.streetfonts", NumberKey(type), fields)) {
            continue;
        }
        // One line per name type, one column per region. A line that is too short gives 0 for the
        // remaining regions, so it overwrites them rather than leaving them alone.
        for (int r = 0; r < m_streetRegionCount; ++r) {
            m_streetFont[StreetAt(type, r)] =
                static_cast<int16_t>(renderini::FieldInt(fields, static_cast<size_t>(r)));
        }
        MarkChanged();
    }
    for (int type = 0; type < kNameTypes; ++type) {
        if (!renderini::Fields(document, "config.streetnamecolors", NumberKey(type), fields)) {
            continue;
        }
        for (int r = 0; r < m_streetRegionCount; ++r) {
            SetStreetNameColor(
                type, r,
                static_cast<uint32_t>(renderini::FieldInt(fields, static_cast<size_t>(r))));
        }
    }
    // An absent key restores the default.
    flag = true;
    renderini::Bool(document, "config.street.visible", "name", flag);
    SetShowStreetName(flag);
    flag = true;
    renderini::Bool(document, "config.street.visible", "line", flag);
    SetShowStreetLine(flag);
    // Hidden streets default to off, unlike names and lines. These three switches are reset by
    // each read, even when the file says nothing about them.
    flag = false;
    renderini::Bool(document, "config.street.visible", "showhiddenstreets", flag);
    m_showHiddenStreets = flag;

    for (int key = 0; key < kNameTypes; ++key) {
        if (renderini::Real(document, "config.street.namethreshold", NumberKey(key), real)) {
            SetStreetNameThreshold(key, real);
        }
    }
    if (renderini::Integer(document, "config.street.names", "streetnameadditionalspace", integer)) {
        SetStreetNameAdditionalSpace(integer);
    }
    if (renderini::Integer(document, "config.street.names", "streetnamecheckspace", integer)) {
        SetStreetNameCheckSpace(integer);
    }
    for (int key = 0; key < kNameTypes; ++key) {
        if (renderini::Real(document, "config.street.threshold", NumberKey(key), real)) {
            SetStreetThreshold(key, real);
        }
    }
    // Keys 9 ... 15 of the one-way thresholds have no setting.
    for (int key = 0; key < kNameTypes; ++key) {
        if (renderini::Real(document, "config.street.onewaythreshold", NumberKey(key), real)) {
            SetOnewayThreshold(key, real);
        }
    }
    if (renderini::Integer(document, "config.street.width.regions", "number", integer)) {
        SetWidthRegionCount(integer);
    }
    int present = 0;
    for (int key = 0; key < m_widthRegionCount; ++key) {
        if (renderini::Real(document, "config.street.width.regions", std::to_string(key).c_str(),
                            real)) {
            // The file lists the bounds ascending; the regions hold them descending.
            m_widthRegionBound[static_cast<size_t>(m_widthRegionCount - 1 - present)] = real;
            ++present;
            MarkChanged();
        }
    }
    for (int type = 0; type < kWidthTypes; ++type) {
        if (!renderini::Fields(document, "config.street.width", NumberKey(type), fields)) {
            continue;
        }
        // Unlike the street fonts, missing or empty columns keep their width. With the fields 4,
        // empty and 7, regions 0 and 2 are set and region 1 is left alone.
        for (int r = 0; r < m_widthRegionCount && static_cast<size_t>(r) < fields.size(); ++r) {
            if (!fields[static_cast<size_t>(r)].empty()) {
                SetStreetWidth(type, r, configlists::ToInt(fields[static_cast<size_t>(r)]));
            }
        }
    }
    if (renderini::Integer(document, "config.street.innerstreetline", "innerstreetlinewidthswitch",
                           integer) &&
        Low16(integer) >= 0) {
        m_innerLineWidthSwitch = Low16(integer);
        MarkChanged();
    }
    if (renderini::Integer(document, "config.street.innerstreetline", "lowerpixeldelta", integer) &&
        integer <= m_innerLineWidthSwitch) {
        m_innerLineLowerDelta = Low16(integer);
        MarkChanged();
    }
    if (renderini::Integer(document, "config.street.innerstreetline", "upperpixeldelta", integer) &&
        integer <= m_innerLineWidthSwitch) {
        m_innerLineUpperDelta = Low16(integer);
        MarkChanged();
    }
    if (renderini::Real(document, "config.housenumbers", "showHouseNr", real)) {
        SetHouseNumberScale(real);
    }
    if (renderini::Integer(document, "config.housenumbers", "housenr", integer)) {
        m_houseNumberFont = static_cast<uint8_t>(static_cast<uint32_t>(integer) & 0xFFU);
        MarkChanged();
    }
    if (renderini::Integer(document, "config.housenumbers", "color", integer)) {
        SetHouseNumberColor(static_cast<uint32_t>(integer));
    }
    if (renderini::Integer(document, "config.housenumbers", "distanceToStreetBorder", integer)) {
        // The sign is dropped, so -40 counts as 40. The negation is done in 64 bits because the
        // smallest 32-bit integer has no positive counterpart; the result is then capped at 32767.
        const int64_t distance = integer < 0 ? -static_cast<int64_t>(integer) : integer;
        m_houseNumberDistance = static_cast<int16_t>(std::min<int64_t>(distance, INT16_MAX));
        MarkChanged();
    }
    if (renderini::Real(document, "config.sign.mainnode", "showMainNode", real)) {
        SetMainNodeScale(real);
    }
    if (renderini::Bool(document, "config.sign.mainnode", "shortName", flag)) {
        SetMainNodeShortName(flag);
    }
    if (renderini::Integer(document, "config.street.generic", "language", integer)) {
        SetLanguage(integer);
    }
    if (renderini::Real(document, "config.street.generic", "streetwidthfactor", real)) {
        // A negative street factor becomes 0, whereas the negative tunnel and bridge factors below
        // are ignored and leave the old value.
        m_streetWidthFactor = real > 0 ? real : 0;
        MarkChanged();
    }
    if (renderini::Real(document, "config.street.generic", "tunnelwidthfactor", real) &&
        real >= 0) {
        m_tunnelWidthFactor = real;
        MarkChanged();
    }
    if (renderini::Real(document, "config.street.generic", "bridgewidthfactor", real) &&
        real >= 0) {
        m_bridgeWidthFactor = real;
        MarkChanged();
    }
}

// Reads the sign and ferry keys. Values outside a checked range are dropped and the earlier
// setting stays.
void CRenderConfiguration::ReadSigns(const IniDocument& document) {
    int32_t integer = 0;
    double real = 0;
    bool flag = false;
    std::vector<std::string> fields;

    // (Read with the street keys in the file's table, after the width factors.)
    if (renderini::Integer(document, "config.street.generic", "DeltaLevelSupport", integer) &&
        integer >= 0 && integer <= 3) {
        m_deltaLevelSupport = integer;
        MarkChanged();
    }
    if (renderini::Integer(document, "config.sign", "signs", integer)) {
        m_signFont = integer;
        MarkChanged();
    }
    if (renderini::Bool(document, "config.sign", "doubleframe", flag)) {
        m_signDoubleFrame = flag;
        MarkChanged();
    }
    if (renderini::Bool(document, "config.sign", "shadow", flag)) {
        m_signShadow = flag;
        MarkChanged();
    }
    if (renderini::Integer(document, "config.sign", "transparency", integer)) {
        m_signTransparency = integer;
        MarkChanged();
    }
    if (renderini::Integer(document, "config.sign", "signtextadditionalspace", integer)) {
        SetSignTextAdditionalSpace(integer);
    }
    if (renderini::Integer(document, "config.sign", "signtextcheckspace", integer)) {
        SetSignTextCheckSpace(integer);
    }
    if (renderini::Integer(document, "config.sign", "maxsigntype", integer) &&
        Low16(integer) >= 0 && Low16(integer) <= 15) {
        m_maxSignType = Low16(integer);
        MarkChanged();
    }
    for (int key = 0; key < kSignTypes; ++key) {
        if (renderini::Real(document, "config.signthreshold", NumberKey(key), real)) {
            SetSignThreshold(key, real);
        }
    }
    // Countries are numbered from 0 without an upper limit; the first missing "countrycode" ends
    // the list, so a country behind a gap is not read.
    for (int i = 0;; ++i) {
        const std::string index = std::to_string(i);
        int32_t code = 0;
        if (!renderini::Integer(document, "config.sign.international",
                                ("countrycode" + index).c_str(), code)) {
            break;
        }
        // Zeroed afresh for each country, so a missing colour line gives eight zeros and not the
        // colours of the country before.
        SignColorMap::Record background{};
        SignColorMap::Record font{};
        if (renderini::Fields(document, "config.sign.international",
                              ("signbackgroundcolor" + index).c_str(), fields)) {
            for (size_t c = 0; c < 8; ++c) {
                background[c] = static_cast<uint32_t>(renderini::FieldInt(fields, c));
            }
        }
        if (renderini::Fields(document, "config.sign.international",
                              ("signfontcolor" + index).c_str(), fields)) {
            for (size_t c = 0; c < 8; ++c) {
                font[c] = static_cast<uint32_t>(renderini::FieldInt(fields, c));
            }
        }
        StoreSignColors(code, background, font);
    }
    if (renderini::Real(document, "config.ferry", "internationalline", real) && real >= 0) {
        m_ferryInternationalLine = real;
        MarkChanged();
    }
    // The name limit may not exceed the line limit, so the line key is read first. With a line
    // limit of 100, a name limit of 150 is ignored. The national pair below follows the same rule.
    if (renderini::Real(document, "config.ferry", "internationalname", real) && real >= 0 &&
        real <= m_ferryInternationalLine) {
        m_ferryInternationalName = real;
        MarkChanged();
    }
    if (renderini::Real(document, "config.ferry", "nationalline", real) && real >= 0) {
        m_ferryNationalLine = real;
        MarkChanged();
    }
    if (renderini::Real(document, "config.ferry", "nationalname", real) && real >= 0 &&
        real <= m_ferryNationalLine) {
        m_ferryNationalName = real;
        MarkChanged();
    }
}
