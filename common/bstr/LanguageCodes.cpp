#include "common/bstr/LanguageCodes.h"

namespace {

struct LanguageCode {
    uint16_t primary;
    const char16_t* code;
};

constexpr LanguageCode kCodes[] = {
    {1, u"ARA"},  {2, u"BUL"},  {3, u"CAT"},  {4, u"CHI"},  {5, u"CZE"},   {6, u"DAN"},
    {7, u"GER"},  {8, u"GRE"},  {9, u"ENG"},  {10, u"SPA"}, {11, u"FIN"},  {12, u"FRE"},
    {13, u"HEB"}, {14, u"HUN"}, {15, u"ICE"}, {16, u"ITA"}, {17, u"JPN"},  {18, u"KOR"},
    {19, u"DUT"}, {20, u"NOR"}, {21, u"POL"}, {22, u"POR"}, {24, u"RUM"},  {25, u"RUS"},
    {26, u"SCR"}, {27, u"SLO"}, {28, u"ALB"}, {29, u"SWE"}, {30, u"THA"},  {31, u"TUR"},
    {32, u"URD"}, {33, u"IND"}, {34, u"UKR"}, {35, u"BEL"}, {36, u"SLV"},  {37, u"EST"},
    {38, u"LAV"}, {39, u"LIT"}, {41, u"PER"}, {42, u"VIE"}, {43, u"ARM"},  {44, u"AZE"},
    {45, u"BAQ"}, {47, u"MAC"}, {55, u"GEO"}, {56, u"FAO"}, {57, u"HIN"},  {62, u"MAY"},
    {63, u"KAZ"}, {64, u"KIR"}, {65, u"SWA"}, {67, u"UZB"}, {68, u"TAT"},  {69, u"BEN"},
    {70, u"PAN"}, {71, u"GUJ"}, {72, u"ORI"}, {73, u"TAM"}, {74, u"TEL"},  {75, u"KAN"},
    {77, u"ASM"}, {78, u"MAR"}, {79, u"SAN"}, {80, u"MON"}, {86, u"GLG"},  {87, u"KOK"},
    {88, u"MNI"}, {89, u"SND"}, {90, u"SYC"}, {97, u"NEP"}, {101, u"DIV"},
};

} // namespace

ExtBSTR LanguageIdToCode(uint16_t languageId) {
    const uint16_t primary = languageId & 0x3FF;
    const uint16_t sublanguage = languageId >> 10;
    if (primary == 1 && sublanguage == 3) {
        return ExtBSTR(u"EGY");
    }
    if (primary == 7 && sublanguage == 4) {
        return ExtBSTR(u"LTZ");
    }
    if (primary == 26 && sublanguage == 2) {
        return ExtBSTR(u"SCC");
    }
    for (const LanguageCode& entry : kCodes) {
        if (entry.primary == primary) {
            return ExtBSTR(entry.code);
        }
    }
    return ExtBSTR(u"DFT");
}
