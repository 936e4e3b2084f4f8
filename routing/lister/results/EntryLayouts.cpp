#include "routing/lister/results/EntryLayouts.h"

#include <array>

namespace rtg {

namespace {

constexpr int32_t kStationKind = 1;
constexpr int16_t kBorderLocation = 9; // eloctBorder
constexpr int16_t kUnknownCountry = 99;

struct RestMark {
    int32_t mask;
    const char16_t* token;
};

// The driving-time kinds of ERestTypes, in the order their tokens are written.
constexpr std::array<RestMark, 16> kRestMarks = {{
    {0x1002, u"waiting"},
    {0x1004, u"service"},
    {0x1008, u"idle"},
    {0x1020, u"bpas"},
    {0x1040, u"bass"},
    {0x1010, u"bor"},
    {0x1100, u"rpas"},
    {0x1200, u"rass"},
    {0x1080, u"ror"},
    {0x1400, u"ei"},
    {0x1800, u"bassoi"},
    {0x11000, u"boi"},
    {0x21000, u"soi"},
    {0x41000, u"im"},
    {0x81000, u"baim"},
    {0x401000, u"disturb"},
}};

const char16_t* RestText(int32_t restType) noexcept {
    switch (restType) {
    case 1:
        return u"rest";
    case 2:
        return u"pause";
    case 3:
        return u"respite";
    case 4:
        return u"pause,rest";
    case 5:
        return u"rest,respite";
    case 6:
        return u"pause,respite";
    case 7:
        return u"pause,rest,respite";
    default:
        return u"";
    }
}

void AppendToken(ExtBSTR& text, const char16_t* token) {
    if (text.Length() > 0) {
        text.Append(ExtBSTR(u","));
    }
    text.Append(ExtBSTR(token));
}

} // namespace

EDirectionType DirectionTypeOf(const RouteListEntry& entry) noexcept {
    constexpr uint8_t kLeft = 1;
    constexpr uint8_t kRight = 2;
    constexpr uint8_t kSharpAngleClass = 6;
    const uint8_t side = entry.m_Turn;
    if (side != kLeft && side != kRight) {
        return edtStay;
    }
    const int32_t base = side == kLeft ? 0 : 3;
    int32_t step = 0;
    if (entry.m_Direction == 0) {
        step = 4;
    } else if (entry.m_Direction == 1) {
        step = 3;
    } else {
        step = entry.m_ManeuverKind < kSharpAngleClass ? 5 : 4;
    }
    return static_cast<EDirectionType>(base + step);
}

void AppendFlagsText(const RouteListEntry& entry, int32_t position, ExtBSTR& text,
                     int32_t previousCountry) {
    if (entry.m_Importance == kStationKind) {
        text = ExtBSTR(position == kFirstInList  ? u"sflag"
                       : position == kInsideList ? u"zflag"
                                                 : u"eflag");
    }
    const int32_t rest = entry.m_RestType;
    if (rest != 0) {
        if (text.Length() > 0) {
            text.Append(ExtBSTR(u","));
        }
        text.Append(ExtBSTR(RestText(rest)));
        ExtBSTR marks;
        for (const RestMark& mark : kRestMarks) {
            if ((rest & mark.mask) == mark.mask) {
                AppendToken(marks, mark.token);
            }
        }
        if (marks.Length() > 0) {
            if (text.Length() > 0 && text.Get()[text.Length() - 1] != u',') {
                text.Append(ExtBSTR(u","));
            }
            text.Append(marks);
        }
    }
    if (entry.m_FlagB != 0) {
        AppendToken(text, u"sb");
    }
    if (entry.m_FlagC != 0) {
        AppendToken(text, u"tb");
    }
    if (entry.m_TollFlag != 0) {
        AppendToken(text, u"maut");
    }
    const int32_t previous = previousCountry == 0 ? kUnknownCountry : previousCountry;
    const bool border =
        entry.m_LocationType == kBorderLocation ||
        (previous == -1 ? entry.m_CountryCode == kUnknownCountry
                        : previous != entry.m_CountryCode && previous != kUnknownCountry);
    if (border) {
        AppendToken(text, u"gzg");
    }
    if (entry.m_LezClass < vgtNone) {
        AppendToken(text, entry.m_LezClass == vgtGreen    ? u"lezg"
                          : entry.m_LezClass == vgtYellow ? u"lezy"
                          : entry.m_LezClass == vgtRed    ? u"lezr"
                                                          : u"lezunk");
    }
}

} // namespace rtg
