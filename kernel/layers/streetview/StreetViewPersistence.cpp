// The street view's settings in its store: what it saves, and how it loads every value back
// through its own setters with the load defaults.

#include "common/module/ModuleGlobals.h"
#include "kernel/layers/streetview/StreetView.h"
#include "platform/com/Memory.h"

#include <algorithm>
#include <string>

namespace streetview {
namespace {

// Eleven descending limits, each with one drawing and one text category in the next two tables.
// LoadProperties passes each table with its own length, so the three must keep the same count. At
// index 4 the limit 2.7 goes with drawing category 4 and text category 2; the text category never
// exceeds the drawing one.
constexpr double kCategoryLimits[] = {180, 55, 9, 6, 2.7, 2.1, 0.8, 0.55, 0.36, 0.27, 0};
constexpr LONG kDrawCategories[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 8, 8};
constexpr LONG kTextCategories[] = {0, 0, 1, 2, 2, 3, 4, 5, 6, 7, 8};

// Seventeen descending limits, with one width per limit in each of the five rows of kWidths.
// Widths never shrink along a row and never grow from one row to the next: at limit 0.25 the rows
// give 10, 9, 7, 5 and 3.
constexpr double kWidthLimits[] = {150, 8,    6,    1.5,   0.8,   0.4,   0.25,  0.19, 0.15,
                                   0.1, 0.06, 0.03, 0.015, 0.008, 0.004, 0.002, 0.001};
constexpr LONG kWidths[5][17] = {
    {1, 3, 4, 5, 6, 8, 10, 12, 14, 16, 20, 24, 28, 32, 38, 44, 50},
    {1, 1, 2, 4, 5, 7, 9, 11, 12, 14, 18, 20, 24, 28, 32, 38, 44},
    {1, 1, 1, 2, 3, 5, 7, 9, 11, 13, 16, 18, 21, 24, 28, 34, 40},
    {1, 1, 1, 1, 1, 3, 5, 5, 9, 12, 14, 16, 18, 22, 26, 32, 38},
    {1, 1, 1, 1, 1, 1, 3, 3, 7, 10, 12, 14, 16, 18, 22, 26, 30},
};

// Read in parallel with kOuterColours, entry i with entry i, so a change of order must be made in
// both. At index 2 both hold 0x7375FF; at index 1 the inner 0x00FFFF lies with the outer 0x7375FF.
constexpr uint32_t kInnerColours[12] = {0x000000, 0x00FFFF, 0x7375FF, 0x7375FF, 0x00FFFF, 0x0AFFFF,
                                        0xFFFFFF, 0xC03038, 0x0000FF, 0xFFE0E0, 0xC0C0C0, 0x000000};
constexpr uint32_t kOuterColours[12] = {0x000000, 0x7375FF, 0x7375FF, 0x7375FF, 0x9C9C9C, 0x9C9C9C,
                                        0xE7E3E7, 0x000080, 0x808080, 0xFFE0E0, 0xC0C0C0, 0x000000};

// The index is also the EStreetFonts value that LoadProperties hands to put_Font, so the order of
// the keys, and of kFontHeights with them, must follow that enumeration.
const char16_t* const kFontKeys[] = {u"SignFont", u"BigCityFont", u"SmallCityFont",
                                     u"HouseNumberFont"};
constexpr int32_t kFontHeights[] = {-10, -12, -11, -9};

// "v," per value.
template <typename Value> ExtBSTR JoinValues(const std::vector<Value>& values) {
    std::u16string text;
    for (const Value value : values) {
        // std::to_string gives only ASCII digits and a minus sign, so widening char by char to
        // UTF-16 loses nothing. The values 1 and 12 become "1,12,", and an empty vector becomes an
        // empty text.
        const std::string number = std::to_string(value);
        text.append(number.begin(), number.end());
        text.push_back(u',');
    }
    return ExtBSTR(text.c_str());
}

// Gives names such as "InnerSegmentPalette.UsePen". The callers take c_str() of the temporary
// inside the call that uses it; a pointer kept beyond that statement would dangle.
std::u16string Key(const char16_t* prefix, const char16_t* name) {
    return std::u16string(prefix) + u"." + name;
}

} // namespace
} // namespace streetview

using namespace streetview;

// Each list is written only when its flag is set. LoadPalette reads the flags first and asks for a
// list under the same condition, so the two methods must change together.
void CStreetView::SavePalette(const char16_t* key, const SegmentPalette& palette) {
    WriteBool(Key(key, u"UsePen").c_str(), palette.usePen);
    WriteBool(Key(key, u"UseBrush").c_str(), palette.useBrush);
    // The count is stored on its own because LoadPalette sizes the entries by it and not by the
    // length of the lists.
    WriteLong(Key(key, u"NumColors").c_str(), static_cast<int32_t>(palette.entries.size()));
    if (palette.usePen) {
        std::vector<int32_t> styles;
        std::vector<int32_t> widths;
        std::vector<uint32_t> colours;
        for (const SegmentPalette::Entry& entry : palette.entries) {
            styles.push_back(entry.penStyle);
            widths.push_back(entry.penWidth);
            colours.push_back(entry.penColour);
        }
        WriteString(Key(key, u"PenStyle").c_str(), JoinValues(styles));
        WriteString(Key(key, u"PenWidth").c_str(), JoinValues(widths));
        WriteString(Key(key, u"PenColor").c_str(), JoinValues(colours));
    }
    if (palette.useBrush) {
        std::vector<uint32_t> colours;
        for (const SegmentPalette::Entry& entry : palette.entries) {
            colours.push_back(entry.brushColour);
        }
        WriteString(Key(key, u"BrushColor").c_str(), JoinValues(colours));
    }
}

// What the palette holds on entry serves as the default for both flags and for the count, so the
// caller decides what an absent key means.
void CStreetView::LoadPalette(const char16_t* key, SegmentPalette& palette) {
    palette.usePen = ReadBool(Key(key, u"UsePen").c_str(), palette.usePen);
    palette.useBrush = ReadBool(Key(key, u"UseBrush").c_str(), palette.useBrush);
    const int32_t count =
        ReadLong(Key(key, u"NumColors").c_str(), static_cast<int32_t>(palette.entries.size()));
    // A count that no palette of a map view can reach is a damaged store: keep what is there.
    if (count < 0 || count > 0xFFFF) {
        return;
    }
    // Cuts surplus entries or appends value-initialised ones, so that the loops below can index
    // every entry up to the count without a further check.
    palette.entries.resize(static_cast<size_t>(count));
    auto field = [](const ExtBSTR& text, int32_t i) { return text.FieldAsLong(i, u',', 0); };
    if (palette.usePen) {
        ExtBSTR styles;
        ExtBSTR widths;
        ExtBSTR colours;
        ReadString(Key(key, u"PenStyle").c_str(), styles);
        ReadString(Key(key, u"PenWidth").c_str(), widths);
        ReadString(Key(key, u"PenColor").c_str(), colours);
        for (int32_t i = 0; i < count; ++i) {
            SegmentPalette::Entry& entry = palette.entries[static_cast<size_t>(i)];
            entry.penStyle = field(styles, i);
            entry.penWidth = field(widths, i);
            // Colours are saved as unsigned decimals and read back as signed numbers. The 24-bit
            // colours of the tables above fit both: 0xC0C0C0 is stored as 12632256 and comes back
            // unchanged.
            entry.penColour = static_cast<uint32_t>(field(colours, i));
        }
    }
    if (palette.useBrush) {
        ExtBSTR colours;
        ReadString(Key(key, u"BrushColor").c_str(), colours);
        for (int32_t i = 0; i < count; ++i) {
            palette.entries[static_cast<size_t>(i)].brushColour =
                static_cast<uint32_t>(field(colours, i));
        }
    }
}

// Copies the constant tables into vectors, so that put_WidthRanges gets pointers to writable
// memory. LoadProperties may call this twice, before and after it loads the stored object.
void CStreetView::ApplyDefaultWidthRanges() {
    std::vector<double> ranges(std::begin(kWidthLimits), std::end(kWidthLimits));
    std::array<std::vector<LONG>, 5> widths;
    for (size_t k = 0; k < 5; ++k) {
        widths[k].assign(std::begin(kWidths[k]), std::end(kWidths[k]));
    }
    // One count covers the limits and all five width lists, so each row of kWidths needs as many
    // values as kWidthLimits.
    put_WidthRanges(ranges.data(), widths[0].data(), widths[1].data(), widths[2].data(),
                    widths[3].data(), widths[4].data(), static_cast<LONG>(ranges.size()));
}

void CStreetView::SaveProperties() {
    CRenderedLayerView::SaveProperties();
    SaveObject(u"CategoryRanges", m_categoryDetail.Get());
    SaveObject(u"WidthRanges", m_widthDetail.Get());
    SavePalette(u"InnerSegmentPalette", m_inner);
    SavePalette(u"OuterSegmentPalette", m_outer);
    // Must come before Flags() is read, so that the stored word is the derived one. In the same
    // way ReadRanges() runs before the loop that asks for each bit's range.
    m_symbols.DeriveFlags();
    WriteLong(u"SymbolFlags", static_cast<int32_t>(m_symbols.Flags()));
    m_symbols.ReadRanges();
    for (int bit = 0; bit < StreetSymbols::kBits; ++bit) {
        // The key ends in the bit's number, as in "SymbolRange3". LoadProperties builds it by the
        // same expression, and a change to one side alone would lose the saved ranges.
        const std::u16string key = u"SymbolRange" + std::u16string(ExtBSTR(bit).Get());
        WriteDouble(key.c_str(), m_symbols.Range(bit));
    }
    for (int i = 0; i < kFonts; ++i) {
        WriteFont(kFontKeys[i], m_fonts[static_cast<size_t>(i)]);
    }
    WriteDouble(u"SignTextNever", m_signTextNever);
    WriteLong(u"SignTextAdditionalSpace", m_signTextAdditionalSpace);
    WriteLong(u"SignTextCheckSpace", m_signTextCheckSpace);
    WriteDouble(u"CityTextNever", m_cityTextNever);
    WriteLong(u"CityTextMinimalHorizontalDistance", m_cityTextMinH);
    WriteLong(u"CityTextMinimalVerticalDistance", m_cityTextMinV);
    BYTE* priorities = nullptr;
    LONG count = 0;
    if (SUCCEEDED(get_RelativeTextPriorities(&priorities, &count))) {
        std::vector<int32_t> values(priorities, priorities + count);
        // The getter hands over a COM task memory block that the caller must free. The vector
        // already has its own copy here, so the text can be joined afterwards. If the getter
        // fails, the key is not written.
        CoTaskMemFree(priorities);
        WriteString(u"RelativeTextPriority", JoinValues(values));
    }
    WriteULong(u"BigCityFontColor", m_bigCityFontColour);
    WriteULong(u"SmallCityFontColor", m_smallCityFontColour);
    WriteULong(u"HouseNumberColor", m_houseNumberColour);
    WriteULong(u"ColorTollRoad", m_symbols.TollColour());
    WriteULong(u"ColorScenicRoad", m_symbols.ScenicColour());
    WriteBool(u"UseShortNamesForHighwayJunctions", m_useShortNames);
}

// Works in the same order for the details and the segment colours: the built-in values are set
// first and the stored ones laid over them, so a store without these keys still leaves a usable
// view. The remaining settings pass their default straight to the read call.
void CStreetView::LoadProperties() {
    CRenderedLayerView::LoadProperties();

    if (m_categoryDetail) {
        std::vector<double> limits(std::begin(kCategoryLimits), std::end(kCategoryLimits));
        std::vector<LONG> draw(std::begin(kDrawCategories), std::end(kDrawCategories));
        std::vector<LONG> text(std::begin(kTextCategories), std::end(kTextCategories));
        m_categoryDetail->put_Ranges(limits.data(), static_cast<LONG>(limits.size()));
        // Property 0 carries the drawing categories and property 1 the text categories.
        // CStreetViewSearch::GetMapLevel asks for property 0, so exchanging the two would also
        // change the level searched.
        m_categoryDetail->put_ZoomProperty(0, draw.data(), static_cast<LONG>(draw.size()));
        m_categoryDetail->put_ZoomProperty(1, text.data(), static_cast<LONG>(text.size()));
        LoadObject(u"CategoryRanges", m_categoryDetail.Get());
    }
    if (m_widthDetail) {
        ApplyDefaultWidthRanges();
        LoadObject(u"WidthRanges", m_widthDetail.Get());
        LONG ranges = 0;
        m_widthDetail->get_NumRanges(&ranges);
        // The loaded object may have replaced the defaults with an empty list. The tables are then
        // put in again, so that at least one range exists.
        if (ranges < 1) {
            ApplyDefaultWidthRanges();
        }
    }

    const int32_t noStyles[kMaxSegmentColours] = {};
    // Stays in force unless both stored palettes are long enough; one complete palette alone is
    // not taken over, because inner and outer colours are set as pairs.
    SetSegmentColours(kInnerColours, kOuterColours, noStyles, kMaxSegmentColours);
    SegmentPalette inner;
    SegmentPalette outer;
    LoadPalette(u"InnerSegmentPalette", inner);
    LoadPalette(u"OuterSegmentPalette", outer);
    // The view always saves 12 entries, so a palette of exactly 12 is a saved one.
    if (inner.entries.size() >= kMaxSegmentColours && outer.entries.size() >= kMaxSegmentColours) {
        uint32_t innerColours[kMaxSegmentColours];
        uint32_t outerColours[kMaxSegmentColours];
        int32_t styles[kMaxSegmentColours];
        for (size_t i = 0; i < kMaxSegmentColours; ++i) {
            innerColours[i] = inner.entries[i].penColour;
            outerColours[i] = outer.entries[i].penColour;
            // The line style comes from the inner palette alone; the pen styles stored for the
            // outer one are not used here.
            styles[i] = inner.entries[i].penStyle;
        }
        SetSegmentColours(innerColours, outerColours, styles, kMaxSegmentColours);
    }

    put_ColorTollRoute(static_cast<ULONG>(
        ReadLong(u"ColorTollRoad", static_cast<int32_t>(StreetSymbols::kTollColour))));
    put_ColorScenicRoute(static_cast<ULONG>(
        ReadLong(u"ColorScenicRoad", static_cast<int32_t>(StreetSymbols::kScenicColour))));

    // Applies to the fallback of the two city street fonts only, bold on NT and normal elsewhere.
    // The other fonts fall back to 400, and a stored font brings its own weight.
    const int32_t cityWeight = ModuleGlobals::IsNT() ? 700 : 400;
    for (int i = 0; i < kFonts; ++i) {
        LOGFONTW fallback;
        fallback.lfHeight = kFontHeights[i];
        fallback.lfWeight = (i == tfBIGCITYSTREET || i == tfSMALLCITYSTREET) ? cityWeight : 400;
        fallback.lfCharSet = 1;
        fallback.lfClipPrecision = 128;
        fallback.lfQuality = 4;
        fallback.lfPitchAndFamily = 34;
        // Six characters: the five letters and the terminating zero, without which the face name
        // would have no end.
        std::char_traits<char16_t>::copy(fallback.lfFaceName, u"Arial", 6);
        LOGFONTW font;
        ReadFont(kFontKeys[i], font, fallback);
        ExtBSTR face(font.lfFaceName);
        put_Font(static_cast<EStreetFonts>(i), font.lfHeight, font.lfWidth, font.lfEscapement,
                 font.lfOrientation, font.lfWeight, font.lfItalic, font.lfUnderline,
                 font.lfStrikeOut, font.lfCharSet, font.lfOutPrecision, font.lfClipPrecision,
                 font.lfQuality, font.lfPitchAndFamily, face.Get());
    }

    put_FontColor(tfBIGCITYSTREET, static_cast<ULONG>(ReadLong(u"BigCityFontColor", 0)));
    put_FontColor(tfSMALLCITYSTREET, static_cast<ULONG>(ReadLong(u"SmallCityFontColor", 0)));
    put_FontColor(tfHOUSENUMBER, static_cast<ULONG>(ReadLong(u"HouseNumberColor", 0xFF0000)));

    put_SymbolFlags(static_cast<ULONG>(ReadLong(u"SymbolFlags", sfONEWAY | sfHOUSENUMBER)));
    // Taken once before the loop, so that all default ranges are worked out from the same context.
    const SymbolRangeContext context = RangeContext();
    for (int bit = 0; bit < StreetSymbols::kBits; ++bit) {
        const std::u16string key = u"SymbolRange" + std::u16string(ExtBSTR(bit).Get());
        // The setter takes a mask, while the key and DefaultRange take the bit's number: bit 3 is
        // read from "SymbolRange3" and set with mask 8.
        put_SymbolRange(1U << bit,
                        ReadDouble(key.c_str(), StreetSymbols::DefaultRange(bit, context)));
    }

    // Only the first limit is stored; the second is 0.0 on every load, here and for the city texts
    // below.
    put_SignTextRanges(ReadDouble(u"SignTextNever", 1000.0), 0.0);
    put_SignTextAdditionalSpace(ReadLong(u"SignTextAdditionalSpace", 5));
    put_SignTextCheckSpace(ReadLong(u"SignTextCheckSpace", 10));
    put_CityTextRanges(ReadDouble(u"CityTextNever", 1.0), 0.0);
    put_CityTextMinimalHorizontalDistance(ReadLong(u"CityTextMinimalHorizontalDistance", 0));
    put_CityTextMinimalVerticalDistance(ReadLong(u"CityTextMinimalVerticalDistance", 0));

    ExtBSTR priorities;
    ReadString(u"RelativeTextPriority", priorities);
    if (priorities.Get() == nullptr) {
        priorities = ExtBSTR(u"70,100,101,170,180,190,200");
    }
    BYTE values[7];
    for (int32_t k = 0; k < 7; ++k) {
        // Forces the seven priorities to rise and to fit a byte. A text starting "70,60,300" gives
        // 70, then 71 because 60 is not above its predecessor, then 255. The default text already
        // rises and passes unchanged.
        const int32_t v = std::min<int32_t>(priorities.FieldAsLong(k, u',', 0), 255);
        // The sum is formed as int, so 255 + 1 is 256 and is cut back to 255 instead of wrapping
        // to 0. Once 255 is reached, the rest stay equal to it.
        const int32_t lower = k == 0 ? 0 : std::min<int32_t>(values[k - 1] + 1, 255);
        values[k] = static_cast<BYTE>(std::max(v, lower));
    }
    put_RelativeTextPriorities(values, 7);

    put_UseShortNamesForHighwayJunctions(ReadBool(u"UseShortNamesForHighwayJunctions", false) ? 1
                                                                                              : 0);
}
