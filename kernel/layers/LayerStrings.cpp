/*
 * Looks up built-in texts by number and turns area type codes into names. LayerStringPointer
 * searches one constant table, LayerString copies what it finds into a string, and AreaTypeName
 * converts a code into a table number before asking LayerString. The functions share constant data
 * only, so they depend on no order of calls. The order of the table matters twice: the search
 * relies on rising numbers, and the area names on an unbroken run from 122 to 166.
 */
#include "kernel/layers/LayerStrings.h"

#include <algorithm>
#include <array>
#include <iterator>

namespace {

struct NumberedText {
    UINT id;
    const char16_t* text;
};

// Sorted by number.
constexpr NumberedText kStrings[] = {
    {102, u"Symbole"},
    {106, u"Beschriftung"},
    {115, u"Links oben"},
    {116, u"Rechts oben"},
    {117, u"Links unten"},
    {118, u"Rechts unten"},
    {119, u"Immer glätten"},
    {120, u"Nie glätten"},
    {121, u"Windows-Einstellungen"},
    {122, u"< 0m"},
    {123, u"0 - 20m"},
    {124, u"20 - 50m"},
    {125, u"50 - 100m"},
    {126, u"100 - 200m"},
    {127, u"200 - 400m"},
    {128, u"400 - 500m"},
    {129, u"500 - 600m"},
    {130, u"600 - 800m"},
    {131, u"800 - 1000m"},
    {132, u"1000 - 1500m"},
    {133, u"1500 - 2000m"},
    {134, u"2000 - 3000m"},
    {135, u"3000 - 4000m"},
    {136, u"4000 - 5000m"},
    {137, u"> 5000m"},
    {138, u"Wälder"},
    {139, u"Bebauungsflächen"},
    {140, u"Friedhöfe"},
    {141, u"Einkaufszentren"},
    {142, u"Kulturelle Gebäude"},
    {143, u"Industriegebiete"},
    {144, u"Schulen"},
    {145, u"Öffentliche Gebäude"},
    {146, u"Parkhäuser"},
    {147, u"Fußgängerzonen"},
    {148, u"Flughäfen"},
    {149, u"Landebahnen"},
    {150, u"Wohngebiete"},
    {151, u"Krankenhäuser"},
    {152, u"Parks"},
    {153, u"Sportanlagen"},
    {154, u"Gewässer"},
    {155, u"Tunnels"},
    {156, u"Brücken"},
    {157, u"Grenzen"},
    {158, u"Eisenbahnlinien"},
    {159, u"Militärgelände"},
    {160, u"Nationalparks"},
    {161, u"Sandflächen"},
    {162, u"Parks im Wasser"},
    {163, u"Regionen"},
    {164, u"Grüne Umweltzonen"},
    {165, u"Gelbe Umweltzonen"},
    {166, u"Rote Umweltzonen"},
    {167, u"Unbekannter Typ"},
    {168, u"Gefüllte Gebiete"},
    {169, u"Grenzlinien"},
    {170, u"Semi-transparente Linien"},
    {171, u"Eisenbahnlinien"},
    {172, u"Wiederholende Bitmaps"},
    {174, u"Durchgezogen"},
    {175, u"Gestrichelt"},
    {176, u"Gepunktet"},
    {177, u"Strich - Punkt"},
    {178, u"Strich - Punkt - Punkt"},
    {179, u"Keine Linie"},
    {180, u"Windows-Standard"},
    {181, u"Kreis"},
    {182, u"Kreuz"},
    {183, u"Kreis mit Punkt"},
    {184, u"Linien-Darstellung"},
    {185, u"Textplatzierung"},
    {187, u"Schilder-Darstellung"},
    {188, u"Beschriftung"},
    {189, u"Textplatzierung"},
    {198, u"Properties"},
    {282, u"Symboldarstellung"},
    {292, u"Schraffur, Farben und Transparenz"},
    {352, u"Niedrigste Qualität"},
    {353, u"Niedrige Qualität"},
    {354, u"Standard-Qualität"},
    {355, u"Hohe Qualität"},
    {356, u"Höchste Qualität"},
    {365, u"Keine Animation"},
    {366, u"Linear"},
    {367, u"Weich"},
    {368, u"Dunkle Bitmap"},
    {369, u"Normale Bitmap"},
    {370, u"Helle Bitmap"},
    {371, u"Horizontal"},
    {372, u"Vertikal"},
    {373, u"Aufsteigend"},
    {374, u"Abfallend"},
    {375, u"Kariert"},
    {376, u"Rautenförmig"},
    {377, u"Kein Muster"},
    {378, u"Nächstensuche"},
    {379, u"Rechtecksuche"},
    {380, u"Kreissuche"},
    {381, u"Polygonsuche"},
    {382, u"Schnittsuche"},
};

// The area type codes whose names are the strings from 122 on, in that order.
constexpr std::array<int, 45> kNamedAreaTypes{
    1,  2,  3,  4,  5,  6,  7,  8,  9,  11, 12, 13, 14, 15, 16, 17, 19,  20,  21,  22,  29,  30, 31,
    32, 35, 37, 40, 41, 43, 45, 50, 52, 60, 66, 67, 70, 80, 89, 91, 246, 247, 248, 250, 251, 252};
// A code's position in kNamedAreaTypes is added to this number, so a code and its text must sit at
// matching places. The 45 codes cover 122 to 166: code 11 stands at position 9 and gives 131, "800
// - 1000m".
constexpr UINT kFirstAreaTypeName = 122;
// The number right after the named run. A 46th code added without renumbering would get this text
// as its name.
constexpr UINT kUnknownAreaType = 167;

} // namespace

const char16_t* LayerStringPointer(UINT id) {
    // The search stops at the first number not below id, which need not be a match: 173 stops at
    // 174, and 400 runs to the end.
    const auto* found =
        std::lower_bound(std::begin(kStrings), std::end(kStrings), id,
                         [](const NumberedText& entry, UINT wanted) { return entry.id < wanted; });
    // The end is ruled out before the entry is read. A miss gives an empty literal instead of null
    // because LayerString constructs a string from the pointer, which null does not allow.
    return found != std::end(kStrings) && found->id == id ? found->text : u"";
}

std::u16string LayerString(UINT id) {
    return LayerStringPointer(id);
}

std::u16string AreaTypeName(int code) {
    const auto found = std::find(kNamedAreaTypes.begin(), kNamedAreaTypes.end(), code);
    if (found != kNamedAreaTypes.end()) {
        return LayerString(kFirstAreaTypeName +
                           static_cast<UINT>(std::distance(kNamedAreaTypes.begin(), found)));
    }
    // The digits and a possible minus sign are ASCII, so each char widens to the same UTF-16 unit.
    // Code 10 is not listed and becomes "Unbekannter Typ (10)".
    const std::string digits = std::to_string(code);
    return LayerString(kUnknownAreaType) + u" (" + std::u16string(digits.begin(), digits.end()) +
           u")";
}
