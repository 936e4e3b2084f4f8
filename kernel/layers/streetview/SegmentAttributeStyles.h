#pragma once
// The street view's symbol settings: the symbol flags (ESymbolFlags), one scale limit per
// flag bit, and the style table that says how each segment attribute is shown (a sign bitmap
// or a coloured line). Fifteen flags are backed by the table: their bits and ranges are read
// from and written to the styles named in the mapping below; the others live in the flag word
// and range array alone.
//
// Looking a code up through Style() creates a style with the defaults when it has none, so
// every code is valid. "RoutingFlag.ini" (one section per routing flag, keys "MaximumScale",
// "FillColor", "WidthInPercent", "Description") fills the styles of codes 1000 to 1005; a
// missing file or key gives the default.
//
// A style's range is the largest map scale at which it is shown. Threads: the view's.

#include "common/text/WideString.h"

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>

struct SegmentAttributeStyle {
    static constexpr uint32_t kDefaultColour = 0x0000FF;

    bool enabled = false;
    double range = 0.0;
    std::u16string description;      // the routing-flag quick info's text
    std::u16string screenBitmapFile; // file or resource name of the sign
    int32_t bitmapModule = 0;        // module searched for the sign resource; 0: the kernel
    int32_t bitmapIndex = -1;        // index in the bitmap collection; -1: no sign
    uint32_t colour = kDefaultColour;
    uint8_t transparency = 0;
    bool underStreet = true;
    double width = 2.0; // for the routing flags a fraction of the street width
    double fifth = 0.0; // passed with the line, never changed

    bool ShownAt(double scale) const { return enabled && scale <= range; }
};

// What the default ranges of sfONEWAY and sfHOUSENUMBER depend on: the render configuration's
// thresholds divided by the scale correction, when the view has a configuration.
struct SymbolRangeContext {
    std::optional<double> oneway;
    std::optional<double> houseNumbers;
};

class StreetSymbols {
public:
    static constexpr int kBits = 32;
    static constexpr int16_t kTollCar = 7;
    static constexpr int16_t kTollTruck = 8;
    static constexpr int16_t kScenicFirst = 50;
    static constexpr int16_t kScenicLast = 54;
    static constexpr int16_t kRoutingFlagFirst = 1000;
    static constexpr int16_t kRoutingFlagLast = 1005;
    static constexpr uint32_t kTollColour = 0x404040;
    static constexpr uint32_t kScenicColour = 0x008000;

    // Defaults of every range (without a render configuration) and the toll and scenic styles.
    StreetSymbols();

    static double DefaultRange(int bit, const SymbolRangeContext& context);
    // The bit number of the lowest set bit; -1 for 0.
    static int LowestBit(uint32_t flags);
    static bool IsRoutingFlag(int32_t code) {
        return code >= kRoutingFlagFirst && code <= kRoutingFlagLast;
    }

    uint32_t Flags() const { return m_flags; }
    void StoreFlags(uint32_t flags) { m_flags = flags; }
    bool FlagSet(uint32_t flag) const { return (m_flags & flag) != 0; }
    double Range(int bit) const { return m_ranges[static_cast<size_t>(bit & 31)]; }
    void StoreRange(int bit, double value) { m_ranges[static_cast<size_t>(bit & 31)] = value; }
    // The flag is set and the scale lies at or below its range.
    bool FlagShownAt(uint32_t flag, double scale) const;
    // The flag is set and the scale lies below its range.
    bool FlagBelow(uint32_t flag, double scale) const;

    SegmentAttributeStyle& Style(int32_t code);
    const SegmentAttributeStyle* Find(int32_t code) const;
    const std::map<int16_t, SegmentAttributeStyle>& Styles() const { return m_styles; }

    // Enables or disables the styles of every table-backed bit that differs between the stored
    // flags and newFlags; the caller stores newFlags afterwards.
    void ApplyFlags(uint32_t newFlags);
    // Recomputes the table-backed bits of the stored flags from their styles.
    void DeriveFlags();
    // Writes the range to the styles the bit sets; bits without styles are ignored.
    void SetStyleRange(int bit, double value);
    // Copies the range of each table-backed bit's reading style into the bit's range.
    void ReadRanges();

    uint32_t TollColour() const;
    void SetTollColour(uint32_t colour);
    uint32_t ScenicColour() const;
    void SetScenicColour(uint32_t colour);
    bool TollVisible(double scale) const;
    bool ScenicVisible(double scale) const;

    // Some enabled style without a sign file whose range lies above the scale.
    bool LineStylesNeeded(double scale) const;
    // Closure or change signs shown, or an enabled style with a sign below its range.
    bool SignStylesNeeded(double scale) const;
    // The largest range of the shown closure and change flags and of every enabled style.
    double LargestAttributeRange() const;

    // Fills the routing-flag styles 1000 to 1005 from the file (missing: defaults).
    void ReadRoutingFlags(const WideString& iniPath);

private:
    uint32_t m_flags = 0;
    std::array<double, kBits> m_ranges{};
    std::map<int16_t, SegmentAttributeStyle> m_styles;
};

// The table-backed flags: the styles a bit switches and the style its range is read from.
struct SymbolStyleMapping {
    uint32_t flag;
    std::span<const int16_t> switched;
    int16_t rangeSource;
    bool rangeToAll; // the range goes to every switched style, else to rangeSource alone
};
std::span<const SymbolStyleMapping> SymbolStyleMappings();
