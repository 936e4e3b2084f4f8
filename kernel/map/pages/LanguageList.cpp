/*
 * Fills a combo box with the language rows and translates between a list index and a primary
 * language identifier. Both lists share one table; the geographic list has one extra entry in
 * front, so its indexes lie one above the table's rows. SelectLanguage and GetSelectedLanguage
 * rely on the indexes FillLanguageList produced, so the box must be filled once, start empty and
 * not sort its strings.
 */
#include "kernel/map/pages/LanguageList.h"

namespace mappages {
namespace {

constexpr LONG kPrimaryMask = 0x3FF;
constexpr LONG kEnglish = 9;
constexpr const char16_t* kCountryLanguage = u"Landessprache";

// The order is the order shown, and "Englisch" must stay the first row: the interface list falls
// back to index 0.
constexpr LanguageRow kLanguages[] = {
    {u"Englisch", 9},      {u"Deutsch", 7},        {u"Französisch", 12},   {u"Holländisch", 19},
    {u"Italienisch", 16},  {u"Spanisch", 10},      {u"Albanisch", 28},     {u"Arabisch", 1},
    {u"Armenisch", 43},    {u"Assamesisch", 77},   {u"Azerisch", 44},      {u"Baskisch", 45},
    {u"Weißrussisch", 35}, {u"Bengalisch", 69},    {u"Bulgarisch", 2},     {u"Katalanisch", 3},
    {u"Chinesisch", 4},    {u"Kroatisch", 26},     {u"Tschechisch", 5},    {u"Dänisch", 6},
    {u"Divehisch", 101},   {u"Estnisch", 37},      {u"Färöisch", 56},      {u"Farsisch", 41},
    {u"Finnisch", 11},     {u"Galizisch", 86},     {u"Georgisch", 55},     {u"Griechisch", 8},
    {u"Gujaratisch", 71},  {u"Hebräisch", 13},     {u"Hindisch", 57},      {u"Ungarisch", 14},
    {u"Isländisch", 15},   {u"Indonesisch", 33},   {u"Japanisch", 17},     {u"Kannadisch", 75},
    {u"Kazachisch", 63},   {u"Konkanisch", 87},    {u"Koreanisch", 18},    {u"Kirgisisch", 64},
    {u"Lettisch", 38},     {u"Litauisch", 39},     {u"Mazedonisch", 47},   {u"Malayisch", 62},
    {u"Manipurisch", 88},  {u"Mongolisch", 78},    {u"Nepalesisch", 80},   {u"Norwegisch", 20},
    {u"Oriya", 72},        {u"Polnisch", 21},      {u"Portugiesisch", 22}, {u"Punjabi", 70},
    {u"Rumänisch", 24},    {u"Russisch", 25},      {u"Sanskrit", 79},      {u"Sindhi", 89},
    {u"Slovakisch", 27},   {u"Slovenisch", 36},    {u"Swahili", 65},       {u"Schwedisch", 29},
    {u"Syrisch", 90},      {u"Tamilisch", 73},     {u"Tatarisch", 68},     {u"Telugu", 74},
    {u"Thailändisch", 30}, {u"Türkisch", 31},      {u"Ukrainisch", 34},    {u"Urdu", 32},
    {u"Usbekisch", 67},    {u"Vietnamesisch", 42},
};

// The list index of the first row: the geographic list has "Landessprache" before it.
int FirstRow(ELanguageList kind) {
    return kind == ELanguageList::geo ? 1 : 0;
}

} // namespace

std::span<const LanguageRow> LanguageTable() {
    return kLanguages;
}

void FillLanguageList(HWND combo, ELanguageList kind) {
    if (kind == ELanguageList::geo) {
        SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(kCountryLanguage));
    }
    for (const LanguageRow& row : kLanguages) {
        SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(row.name));
    }
}

void SelectLanguage(HWND combo, ELanguageList kind, LONG language) {
    // The mask drops the sublanguage: 0x0407 and 0x0807 both give 7, "Deutsch", which is row 1 and
    // so index 1 in the interface list and 2 in the geographic one.
    const LONG primary = language & kPrimaryMask;
    int index = kind == ELanguageList::geo ? 0 : FirstRow(kind); // no row: the fallback
    for (size_t row = 0; row < std::size(kLanguages); ++row) {
        if (kLanguages[row].primary == primary) {
            index = static_cast<int>(row) + FirstRow(kind);
            break;
        }
    }
    SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

LONG GetSelectedLanguage(HWND combo, ELanguageList kind) {
    const auto index = static_cast<int>(SendMessageW(combo, CB_GETCURSEL, 0, 0));
    const int row = index - FirstRow(kind);
    // No selection arrives as CB_ERR (-1). In the geographic list index 0 gives row -1 and so also
    // reads 0; index 2 gives row 1, which reads 7.
    if (index < 0 || row < 0 || row >= static_cast<int>(std::size(kLanguages))) {
        return kind == ELanguageList::geo ? 0 : kEnglish;
    }
    return kLanguages[static_cast<size_t>(row)].primary;
}

} // namespace mappages
