#pragma once
// The language lists of the map view's display page: the 70 languages a user may pick for the
// user-interface texts and for the names of places and streets, in the order the list shows
// them, each with its primary language identifier (the low 10 bits of a language id). The
// list of geographic names starts with "Landessprache", the country's own language (0).
//
// Selecting an identifier picks the first row of its primary language; an identifier without
// a row selects "Landessprache" in the geographic list and "Englisch" in the interface list.
// Reading back gives the selected row's primary language; with no selection the geographic
// list reads 0 and the interface list 9 (English).
//
// Threads: the thread that owns the list's window.

#include "platform/window/Dialog.h"

#include <span>

namespace mappages {

struct LanguageRow {
    const char16_t* name;
    LONG primary;
};

enum class ELanguageList { gui, geo };

std::span<const LanguageRow> LanguageTable();

// Appends the rows (after "Landessprache" for the geographic list) to the combo box.
void FillLanguageList(HWND combo, ELanguageList kind);
void SelectLanguage(HWND combo, ELanguageList kind, LONG language);
LONG GetSelectedLanguage(HWND combo, ELanguageList kind);

} // namespace mappages
