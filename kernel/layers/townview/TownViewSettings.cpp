// The town view's settings interfaces and the saving and loading of its settings.
//
// A load reads the selected-text settings back as it reads every other one; replacing them by
// fixed values on every load would lose what the user saved.

#include "kernel/layers/townview/TownView.h"
#include "kernel/rendering/configuration/RenderConfiguration.h"
#include "platform/com/Guard.h"
#include "platform/com/Memory.h"
#include "platform/gdi/OleColor.h"

#include <algorithm>
#include <cstring>

namespace townview {
namespace {

const com::ErrorSource kSettingsSource{IID_ITownView, u"CTownView", E_FAIL};

// Upper bound in Clamp1000, which limits the symbol sizes, the spaces around selected names and
// the minimum characters.
constexpr int32_t kLimit = 1000;
// These defaults serve twice: SaveProperties writes them when there is no render configuration to
// ask, and LoadProperties uses them for absent values. Sharing the constants keeps both sides the
// same.
constexpr int32_t kDefaultAdditionalSpace = 5;
constexpr int32_t kDefaultCheckSpace = 10;
constexpr int32_t kDefaultMinimumCharacters = 5;
// put_Font replaces heights from -10 to -1 by kRaisedFontHeight: -8 becomes -11, while -12, 0 and
// positive heights pass unchanged.
constexpr LONG kTinyFontLow = -10;
constexpr LONG kTinyFontHigh = -1;
constexpr LONG kRaisedFontHeight = -11;
// Indexed by font slot from huge to small. None lies between kTinyFontLow and kTinyFontHigh, so
// put_Font takes every default as it is.
constexpr LONG kDefaultFontHeights[4] = {-28, -19, -15, -11};

// A value of 1000 or more becomes 1000, then one of 0 or less becomes 0.
int32_t Clamp1000(int32_t value) {
    if (value >= kLimit) {
        value = kLimit;
    }
    return value <= 0 ? 0 : value;
}

// Negative bounds become 0 and "never" at least "always".
void ClampRange(double& never, double& always) {
    never = std::max(never, 0.0);
    always = std::max(always, 0.0);
    // Has to run last, on bounds that are no longer negative. Never 20 with always 50 becomes 50
    // and 50; never -5 with always -1 becomes 0 and 0. The always bound wins and the never bound
    // gives way.
    never = std::max(never, always);
}

// Only the result code is wanted, so no palette and no place for the colour are passed. Besides
// plain RGB values, OleTranslateColor accepts system colour indices.
bool ColourAccepted(ULONG colour) {
    return SUCCEEDED(OleTranslateColor(colour, nullptr, nullptr));
}

// The getters of the two name colours use this to answer a plain RGB value even when a system
// colour is stored; the stored value itself stays untranslated. If the translation fails, the
// input comes back unchanged.
ULONG Translated(ULONG colour) {
    COLORREF rgb = colour;
    OleTranslateColor(colour, nullptr, &rgb);
    return rgb;
}

// The position is the font slot. SaveProperties and LoadProperties both index this table, so a
// reordered or renamed key would no longer find the fonts that were saved under it.
const char16_t* const kFontKeys[4] = {u"HugeFont", u"BigFont", u"MediumFont", u"SmallFont"};

LOGFONTW DefaultFont(size_t slot) {
    LOGFONTW font{};
    font.lfHeight = kDefaultFontHeights[slot];
    font.lfWeight = 700;
    font.lfQuality = 4;
    font.lfPitchAndFamily = 34;
    const std::u16string_view arial = u"Arial";
    // The copy brings no terminator; the zero-initialised structure supplies it.
    std::copy(arial.begin(), arial.end(), font.lfFaceName);
    return font;
}

// Any number outside the first three slots means the small font, including negative and too large
// ones. The result is therefore always a usable index into m_fonts: 7 gives tfSMALL.
size_t Slot(LONG font) {
    return font >= tfHUGE && font <= tfMEDIUM ? static_cast<size_t>(font) : size_t{tfSMALL};
}

// The face name is left out because put_Font compares it separately as a string. Comparing the raw
// memory of the structures would also take in whatever stands behind the name's terminator.
bool SameNumbers(const LOGFONTW& a, const LOGFONTW& b) {
    return a.lfHeight == b.lfHeight && a.lfWidth == b.lfWidth && a.lfEscapement == b.lfEscapement &&
           a.lfOrientation == b.lfOrientation && a.lfWeight == b.lfWeight &&
           a.lfItalic == b.lfItalic && a.lfUnderline == b.lfUnderline &&
           a.lfStrikeOut == b.lfStrikeOut && a.lfCharSet == b.lfCharSet &&
           a.lfOutPrecision == b.lfOutPrecision && a.lfClipPrecision == b.lfClipPrecision &&
           a.lfQuality == b.lfQuality && a.lfPitchAndFamily == b.lfPitchAndFamily;
}

// The integer value of a decimal field as atoi reads it (leading blanks, sign and digits),
// limited to 0 ... 255.
uint8_t PriorityOfField(std::u16string_view field) {
    size_t i = 0;
    while (i < field.size() && field[i] == u' ') {
        ++i;
    }
    bool negative = false;
    if (i < field.size() && (field[i] == u'-' || field[i] == u'+')) {
        negative = field[i] == u'-';
        ++i;
    }
    int64_t value = 0;
    for (; i < field.size() && field[i] >= u'0' && field[i] <= u'9'; ++i) {
        // The cap is applied at each digit, so a digit string of any length cannot overflow and
        // still ends above 255. For "12345" the value runs 1, 12, 123, 1000, 1000 and is then
        // limited to 255.
        value = std::min<int64_t>(value * 10 + (field[i] - u'0'), 1000);
    }
    // "-7" gives 0, "42x" gives 42 and text without leading digits gives 0.
    return static_cast<uint8_t>(std::clamp<int64_t>(negative ? -value : value, 0, 255));
}

std::u16string_view TrimBlanks(std::u16string_view text) {
    while (!text.empty() && text.front() == u' ') {
        text.remove_prefix(1);
    }
    while (!text.empty() && text.back() == u' ') {
        text.remove_suffix(1);
    }
    return text;
}

// The i-th comma-separated field of a text; empty past the last.
std::u16string_view FieldAt(std::u16string_view text, size_t index) {
    // In "7,,9" index 1 is empty, index 2 is "9" and index 3 is empty because no further comma is
    // found. After a trailing comma start equals the text's size, which substr still accepts and
    // answers with an empty field.
    size_t start = 0;
    for (size_t i = 0; i < index; ++i) {
        const size_t comma = text.find(u',', start);
        if (comma == std::u16string_view::npos) {
            return {};
        }
        start = comma + 1;
    }
    const size_t comma = text.find(u',', start);
    return text.substr(start,
                       comma == std::u16string_view::npos ? text.size() - start : comma - start);
}

} // namespace

// ---- symbols ----

HRESULT CTownView::get_SymbolSize(LONG* pMin, LONG* pMax) {
    // Both pointers are checked before either is written, so a failing call changes neither
    // output.
    if (pMin == nullptr || pMax == nullptr) {
        return E_POINTER;
    }
    *pMin = m_symbolSizeMin;
    *pMax = m_symbolSizeMax;
    return S_OK;
}

// Shows the course that the setters share: limit the value, answer S_FALSE if nothing would
// change, store, then redraw. The comparison uses the limited values, so putting 5000 while 1000
// is held counts as no change.
HRESULT CTownView::put_SymbolSize(LONG newMin, LONG newMax) {
    return com::Guarded(kSettingsSource, [&] {
        int32_t low = Clamp1000(newMin);
        int32_t high = Clamp1000(newMax);
        if (low > high) {
            // A reversed pair collapses to its middle: 10 and 4 become 7 and 7. Both values are at
            // most 1000 here, so the sum cannot overflow.
            low = high = (low + high) / 2;
        }
        if (low == m_symbolSizeMin && high == m_symbolSizeMax) {
            return S_FALSE;
        }
        m_symbolSizeMin = low;
        m_symbolSizeMax = high;
        RefreshAll();
        return S_OK;
    });
}

HRESULT CTownView::get_SymbolKind(ESymbolKind* pVal) {
    if (pVal == nullptr) {
        return E_POINTER;
    }
    *pVal = static_cast<ESymbolKind>(m_symbolKind);
    return S_OK;
}

// A kind outside the enumeration is refused with E_NOTIMPL and the held one stays. LoadProperties
// depends on this, since it casts the saved number without testing it.
HRESULT CTownView::put_SymbolKind(ESymbolKind newVal) {
    if (newVal == m_symbolKind) {
        return S_FALSE;
    }
    if (newVal < skRECTANGLE || newVal > skCIRCLEEXTENTED) {
        return E_NOTIMPL;
    }
    return com::Guarded(kSettingsSource, [&] {
        m_symbolKind = newVal;
        RefreshAll();
        return S_OK;
    });
}

HRESULT CTownView::get_SymbolColor(ULONG* pVal) {
    if (pVal == nullptr) {
        return E_POINTER;
    }
    *pVal = m_symbolColor;
    return S_OK;
}

// The colour is stored and compared as given, without translation. A system colour and the RGB
// value it currently stands for therefore count as different.
HRESULT CTownView::put_SymbolColor(ULONG newVal) {
    if (!ColourAccepted(newVal)) {
        return E_INVALIDARG;
    }
    if (newVal == m_symbolColor) {
        return S_FALSE;
    }
    return com::Guarded(kSettingsSource, [&] {
        m_symbolColor = newVal;
        RefreshAll();
        return S_OK;
    });
}

// ---- names of unselected towns ----

HRESULT CTownView::get_SymbolTextRanges(double* dNever, double* dAlways) {
    if (dNever == nullptr || dAlways == nullptr) {
        return E_POINTER;
    }
    *dNever = m_symbolTextNever;
    *dAlways = m_symbolTextAlways;
    return S_OK;
}

HRESULT CTownView::put_SymbolTextRanges(double dNever, double dAlways) {
    return com::Guarded(kSettingsSource, [&] {
        // Works on the by-value parameters, so the comparison below sees the bounds as they would
        // be stored.
        ClampRange(dNever, dAlways);
        if (dNever == m_symbolTextNever && dAlways == m_symbolTextAlways) {
            return S_FALSE;
        }
        m_symbolTextNever = dNever;
        m_symbolTextAlways = dAlways;
        // Set only when a range really changes; a call that ends in S_FALSE leaves the flag as it
        // was.
        m_symbolTextRangesSet = true;
        RefreshAll();
        return S_OK;
    });
}

HRESULT CTownView::get_SymbolTextColor(ULONG* pVal) {
    if (pVal == nullptr) {
        return E_POINTER;
    }
    *pVal = Translated(m_symbolTextColor);
    return S_OK;
}

HRESULT CTownView::put_SymbolTextColor(ULONG newVal) {
    if (!ColourAccepted(newVal)) {
        return E_INVALIDARG;
    }
    if (newVal == m_symbolTextColor) {
        return S_FALSE;
    }
    return com::Guarded(kSettingsSource, [&] {
        m_symbolTextColor = newVal;
        if (SymbolTextsVisible()) {
            RefreshAll();
        } else if (RenderSetup() != nullptr) {
            // Not on the screen now, but the renderer must have it when it is.
            RenderSetup()->MarkChanged();
        }
        return S_OK;
    });
}

HRESULT CTownView::get_SymbolTextAdditionalSpace(LONG* pVal) {
    if (pVal == nullptr) {
        return E_POINTER;
    }
    // This value lives in the render configuration, not in the view, hence E_ABORT when there is
    // none.
    if (RenderConfiguration() == nullptr) {
        return E_ABORT;
    }
    const std::vector<int32_t>& spaces = RenderConfiguration()->Town().GetAdditionalSpaces();
    if (spaces.empty()) {
        // *pVal stays unwritten here. Page 2 relies on S_FALSE to tell "no value" from a real 0.
        return S_FALSE;
    }
    *pVal = spaces.front();
    return S_OK;
}

HRESULT CTownView::put_SymbolTextAdditionalSpace(LONG newVal) {
    if (RenderConfiguration() == nullptr) {
        return E_ABORT;
    }
    return com::Guarded(kSettingsSource, [&] {
        TownConfiguration& town = Configuration().Town();
        // Only the first entry is compared. Putting 5 on a list {5, 8} leaves the list whole,
        // while putting 6 replaces it by {6}.
        if (!town.GetAdditionalSpaces().empty() && town.GetAdditionalSpaces().front() == newVal) {
            return S_FALSE;
        }
        town.SetAdditionalSpaces({newVal});
        // While the names are hidden the new value is stored without a redraw; the call still
        // answers S_OK because the setting changed.
        if (SymbolTextsVisible()) {
            RefreshAll();
        }
        return S_OK;
    });
}

HRESULT CTownView::get_SymbolTextCheckSpace(LONG* pVal) {
    if (pVal == nullptr) {
        return E_POINTER;
    }
    if (RenderConfiguration() == nullptr) {
        return E_ABORT;
    }
    const std::vector<int32_t>& spaces = RenderConfiguration()->Town().GetCheckSpaces();
    if (spaces.empty()) {
        return S_FALSE;
    }
    *pVal = spaces.front();
    return S_OK;
}

// Follows the setter of the reserved space: the first entry stands for the setting, and a
// different value replaces the whole list by one entry.
HRESULT CTownView::put_SymbolTextCheckSpace(LONG newVal) {
    if (RenderConfiguration() == nullptr) {
        return E_ABORT;
    }
    return com::Guarded(kSettingsSource, [&] {
        TownConfiguration& town = Configuration().Town();
        if (!town.GetCheckSpaces().empty() && town.GetCheckSpaces().front() == newVal) {
            return S_FALSE;
        }
        town.SetCheckSpaces({newVal});
        if (SymbolTextsVisible()) {
            RefreshAll();
        }
        return S_OK;
    });
}

// ---- names of selected towns ----

HRESULT CTownView::get_SelectedTextRanges(double* dNever, double* dAlways) {
    if (dNever == nullptr || dAlways == nullptr) {
        return E_POINTER;
    }
    *dNever = m_selectedTextNever;
    *dAlways = m_selectedTextAlways;
    return S_OK;
}

HRESULT CTownView::put_SelectedTextRanges(double dNever, double dAlways) {
    return com::Guarded(kSettingsSource, [&] {
        ClampRange(dNever, dAlways);
        if (dNever == m_selectedTextNever && dAlways == m_selectedTextAlways) {
            return S_FALSE;
        }
        m_selectedTextNever = dNever;
        m_selectedTextAlways = dAlways;
        // Asks only whether towns are selected, not whether their names show now as the colour and
        // space setters do. Names visible under the old range may have to vanish under the new
        // one, and the reverse.
        if (SelectionPresent()) {
            RefreshAll();
        }
        return S_OK;
    });
}

HRESULT CTownView::get_SelectedTextColor(ULONG* pVal) {
    if (pVal == nullptr) {
        return E_POINTER;
    }
    *pVal = Translated(m_selectedTextColor);
    return S_OK;
}

HRESULT CTownView::put_SelectedTextColor(ULONG newVal) {
    if (!ColourAccepted(newVal)) {
        return E_INVALIDARG;
    }
    if (newVal == m_selectedTextColor) {
        return S_FALSE;
    }
    return com::Guarded(kSettingsSource, [&] {
        m_selectedTextColor = newVal;
        // Without a selection, or with its names hidden, the colour changes nothing on the screen,
        // so it is stored without a redraw.
        if (SelectedTextsVisible() && SelectionPresent()) {
            RefreshAll();
        }
        return S_OK;
    });
}

HRESULT CTownView::get_SelectedTextAdditionalSpace(LONG* pVal) {
    if (pVal == nullptr) {
        return E_POINTER;
    }
    *pVal = m_selectedTextAdditionalSpace;
    return S_OK;
}

// Unlike its counterpart for unselected names, this value is a member of the view, so it can be
// set without a render configuration. It is limited first: -5 while 0 is held answers S_FALSE.
HRESULT CTownView::put_SelectedTextAdditionalSpace(LONG newVal) {
    return com::Guarded(kSettingsSource, [&] {
        const int32_t value = Clamp1000(newVal);
        if (value == m_selectedTextAdditionalSpace) {
            return S_FALSE;
        }
        m_selectedTextAdditionalSpace = value;
        if (SelectedTextsVisible() && SelectionPresent()) {
            RefreshAll();
        }
        return S_OK;
    });
}

HRESULT CTownView::get_SelectedTextCheckSpace(LONG* pVal) {
    if (pVal == nullptr) {
        return E_POINTER;
    }
    *pVal = m_selectedTextCheckSpace;
    return S_OK;
}

// Limited to 0 to 1000 before the comparison, as for the reserved space of selected names.
HRESULT CTownView::put_SelectedTextCheckSpace(LONG newVal) {
    return com::Guarded(kSettingsSource, [&] {
        const int32_t value = Clamp1000(newVal);
        if (value == m_selectedTextCheckSpace) {
            return S_FALSE;
        }
        m_selectedTextCheckSpace = value;
        if (SelectedTextsVisible() && SelectionPresent()) {
            RefreshAll();
        }
        return S_OK;
    });
}

// ---- fonts ----

HRESULT CTownView::get_Font(ETownFonts font, LONG* lfHeight, LONG* lfWidth, LONG* lfEscapement,
                            LONG* lfOrientation, LONG* lfWeight, uint8_t* lfItalic,
                            uint8_t* lfUnderline, uint8_t* lfStrikeOut, uint8_t* lfCharSet,
                            uint8_t* lfOutPrecision, uint8_t* lfClipPrecision, uint8_t* lfQuality,
                            uint8_t* lfPitchAndFamily, BSTR* lfFaceName) {
    if (lfHeight == nullptr || lfWidth == nullptr || lfEscapement == nullptr ||
        lfOrientation == nullptr || lfWeight == nullptr || lfItalic == nullptr ||
        lfUnderline == nullptr || lfStrikeOut == nullptr || lfCharSet == nullptr ||
        lfOutPrecision == nullptr || lfClipPrecision == nullptr || lfQuality == nullptr ||
        lfPitchAndFamily == nullptr || lfFaceName == nullptr) {
        return E_POINTER;
    }
    return com::Guarded(kSettingsSource, [&] {
        const LOGFONTW& f = m_fonts[Slot(font)];
        // The name is allocated before any output is written, since this is the step that can
        // fail; on E_FAIL the caller's variables are untouched. On success the caller owns the
        // string and frees it with SysFreeString.
        BSTR face = SysAllocString(f.lfFaceName);
        if (face == nullptr) {
            return E_FAIL;
        }
        *lfHeight = f.lfHeight;
        *lfWidth = f.lfWidth;
        *lfEscapement = f.lfEscapement;
        *lfOrientation = f.lfOrientation;
        *lfWeight = f.lfWeight;
        *lfItalic = f.lfItalic;
        *lfUnderline = f.lfUnderline;
        *lfStrikeOut = f.lfStrikeOut;
        *lfCharSet = f.lfCharSet;
        *lfOutPrecision = f.lfOutPrecision;
        *lfClipPrecision = f.lfClipPrecision;
        *lfQuality = f.lfQuality;
        *lfPitchAndFamily = f.lfPitchAndFamily;
        *lfFaceName = face;
        return S_OK;
    });
}

// Builds the complete font in a local first and replaces the held one only if something differs.
// The comparison sees the raised height, so putting -5 over a held -11 with all else equal is no
// change.
HRESULT CTownView::put_Font(ETownFonts font, LONG lfHeight, LONG lfWidth, LONG lfEscapement,
                            LONG lfOrientation, LONG lfWeight, uint8_t lfItalic,
                            uint8_t lfUnderline, uint8_t lfStrikeOut, uint8_t lfCharSet,
                            uint8_t lfOutPrecision, uint8_t lfClipPrecision, uint8_t lfQuality,
                            uint8_t lfPitchAndFamily, BSTR lfFaceName) {
    return com::Guarded(kSettingsSource, [&] {
        LOGFONTW next{};
        next.lfHeight =
            lfHeight >= kTinyFontLow && lfHeight <= kTinyFontHigh ? kRaisedFontHeight : lfHeight;
        next.lfWidth = lfWidth;
        next.lfEscapement = lfEscapement;
        next.lfOrientation = lfOrientation;
        next.lfWeight = lfWeight;
        next.lfItalic = lfItalic;
        next.lfUnderline = lfUnderline;
        next.lfStrikeOut = lfStrikeOut;
        next.lfCharSet = lfCharSet;
        next.lfOutPrecision = lfOutPrecision;
        next.lfClipPrecision = lfClipPrecision;
        next.lfQuality = lfQuality;
        next.lfPitchAndFamily = lfPitchAndFamily;
        const std::u16string_view face =
            lfFaceName != nullptr ? std::u16string_view(lfFaceName) : std::u16string_view();
        // One place is kept for the terminator, which the zero-initialised structure supplies. A
        // longer name is cut to LF_FACESIZE - 1 characters, and a null name gives an empty one.
        const size_t length = std::min<size_t>(face.size(), LF_FACESIZE - 1);
        std::copy_n(face.begin(), length, next.lfFaceName);
        LOGFONTW& held = m_fonts[Slot(font)];
        // The names need comparing only when all numbers agree. Each is wrapped in a temporary
        // string because VarBstrCmp takes BSTRs; with flags 0 it does not ignore case.
        if (SameNumbers(next, held)) {
            const ExtBSTR nextFace(next.lfFaceName);
            const ExtBSTR heldFace(held.lfFaceName);
            if (VarBstrCmp(nextFace.Get(), heldFace.Get(), LOCALE_USER_DEFAULT, 0) == VARCMP_EQ) {
                return S_FALSE;
            }
        }
        held = next;
        // Done whether or not the names show, so that a setup which exists learns of the new font
        // even when no redraw follows. The cast relies on this view's setup being a
        // CTownRenderSetup; a null pointer stays null and fails the test.
        if (auto* setup = static_cast<CTownRenderSetup*>(RenderSetup())) {
            setup->MarkFontsChanged();
        }
        if (SymbolTextsVisible()) {
            RefreshAll();
        }
        return S_OK;
    });
}

// ---- priorities and text ranges ----

HRESULT CTownView::get_RelativeTextPriorities(uint8_t** rgPriorities, LONG* pclPriorities) {
    if (rgPriorities == nullptr || pclPriorities == nullptr) {
        return E_POINTER;
    }
    return com::Guarded(kSettingsSource, [&] {
        const size_t count = m_relativeTextPriorities.size();
        uint8_t* block = nullptr;
        // An empty list answers a null block with count 0 and still S_OK. Otherwise the block
        // comes from CoTaskMemAlloc and the caller releases it with CoTaskMemFree. Both outputs
        // are written last, so a failed allocation leaves them alone.
        if (count > 0) {
            block = static_cast<uint8_t*>(CoTaskMemAlloc(count));
            if (block == nullptr) {
                return E_FAIL;
            }
            std::copy(m_relativeTextPriorities.begin(), m_relativeTextPriorities.end(), block);
        }
        *rgPriorities = block;
        *pclPriorities = static_cast<LONG>(count);
        return S_OK;
    });
}

// Takes exactly kRelativeTextPriorities values. The count is tested first, so the array is never
// read with any other length.
HRESULT CTownView::put_RelativeTextPriorities(uint8_t* rgPriorities, LONG clPriorities) {
    if (clPriorities != static_cast<LONG>(kRelativeTextPriorities)) {
        return E_INVALIDARG;
    }
    if (rgPriorities == nullptr) {
        return E_POINTER;
    }
    return com::Guarded(kSettingsSource, [&] {
        // Copies the caller's array, which remains the caller's property.
        const std::vector<uint8_t> next(rgPriorities, rgPriorities + clPriorities);
        if (next == m_relativeTextPriorities) {
            return S_FALSE;
        }
        m_relativeTextPriorities = next;
        // Must follow the assignment and precede the redraw, so that the redraw works with
        // priorities derived from the new list.
        RebuildPriorities();
        if (SymbolTextsVisible()) {
            RefreshAll();
        }
        return S_OK;
    });
}

HRESULT CTownView::get_TextRanges(double** rgRanges, LONG** rgHuge, LONG** rgBig, LONG** rgMedium,
                                  LONG** rgSmall, LONG* pclRanges) {
    if (rgRanges == nullptr || rgHuge == nullptr || rgBig == nullptr || rgMedium == nullptr ||
        rgSmall == nullptr || pclRanges == nullptr) {
        return E_POINTER;
    }
    *rgRanges = nullptr;
    *rgHuge = *rgBig = *rgMedium = *rgSmall = nullptr;
    *pclRanges = 0;
    // Without m_detail the answer is S_OK with null arrays and count 0, set just above.
    if (!m_detail) {
        return S_OK;
    }
    return com::Guarded(kSettingsSource, [&] {
        // The indices 0 to 3 mean huge, big, medium and small, and put_TextRanges has to use the
        // same numbers. All the calls share pclRanges, so the last one to write it determines the
        // count.
        m_detail->get_ZoomProperty(0, rgHuge, pclRanges);
        m_detail->get_ZoomProperty(1, rgBig, pclRanges);
        m_detail->get_ZoomProperty(2, rgMedium, pclRanges);
        m_detail->get_ZoomProperty(3, rgSmall, pclRanges);
        m_detail->get_Ranges(rgRanges, pclRanges);
        return S_OK;
    });
}

HRESULT CTownView::put_TextRanges(double* rgRanges, LONG* rgHuge, LONG* rgBig, LONG* rgMedium,
                                  LONG* rgSmall, LONG clRanges) {
    if (!m_detail) {
        return E_ABORT;
    }
    return com::Guarded(kSettingsSource, [&] {
        // A braced list is evaluated from left to right, so the ranges go in first and the four
        // columns after them. All the calls run before any result is examined.
        const HRESULT results[] = {
            m_detail->put_Ranges(rgRanges, clRanges),
            m_detail->put_ZoomProperty(0, rgHuge, clRanges),
            m_detail->put_ZoomProperty(1, rgBig, clRanges),
            m_detail->put_ZoomProperty(2, rgMedium, clRanges),
            m_detail->put_ZoomProperty(3, rgSmall, clRanges),
        };
        // One S_OK is enough to count as a change. S_FALSE and failure codes are treated alike
        // here.
        if (std::none_of(std::begin(results), std::end(results),
                         [](HRESULT hr) { return hr == S_OK; })) {
            return S_FALSE;
        }
        if (auto* setup = static_cast<CTownRenderSetup*>(RenderSetup())) {
            setup->MarkFontsChanged();
        }
        if (SymbolTextsVisible()) {
            RefreshAll();
        }
        return S_OK;
    });
}

// ---- settings of the render configuration ----

HRESULT CTownView::get_MinimumCharacters(LONG* pVal) {
    if (pVal == nullptr) {
        return E_POINTER;
    }
    if (RenderConfiguration() == nullptr) {
        return E_ABORT;
    }
    *pVal = RenderConfiguration()->Town().GetMinimumCharacters();
    return S_OK;
}

HRESULT CTownView::put_MinimumCharacters(LONG newVal) {
    if (RenderConfiguration() == nullptr) {
        return E_ABORT;
    }
    return com::Guarded(kSettingsSource, [&] {
        TownConfiguration& town = Configuration().Town();
        // The limit has to come before the narrowing. 70000 becomes 1000 this way; cast to 16 bits
        // first, it would wrap to 4464.
        const auto value = static_cast<int16_t>(Clamp1000(newVal));
        if (value == town.GetMinimumCharacters()) {
            return S_FALSE;
        }
        town.SetMinimumCharacters(value);
        if (SymbolTextsVisible()) {
            RefreshAll();
        }
        return S_OK;
    });
}

HRESULT CTownView::get_ShowPLZ(uint8_t* pVal) {
    if (pVal == nullptr) {
        return E_POINTER;
    }
    if (RenderConfiguration() == nullptr) {
        return E_ABORT;
    }
    *pVal = RenderConfiguration()->Town().GetShowPostcode() ? 1 : 0;
    return S_OK;
}

HRESULT CTownView::put_ShowPLZ(uint8_t newVal) {
    if (RenderConfiguration() == nullptr) {
        return E_ABORT;
    }
    return com::Guarded(kSettingsSource, [&] {
        TownConfiguration& town = Configuration().Town();
        // Reduced to a bool before the comparison, so 1 and 255 both mean on and switching between
        // them is no change.
        const bool on = newVal != 0;
        if (on == town.GetShowPostcode()) {
            return S_FALSE;
        }
        town.SetShowPostcode(on);
        if (SymbolTextsVisible()) {
            RefreshAll();
        }
        return S_OK;
    });
}

// ---- town symbols ----

HRESULT CTownView::get_ShowTownSymbolsNever(double* pVal) {
    if (pVal == nullptr) {
        return E_POINTER;
    }
    *pVal = m_townSymbolsNever;
    return S_OK;
}

HRESULT CTownView::put_ShowTownSymbolsNever(double newVal) {
    // A negative scale is ignored and the old one kept, whereas the text ranges turn negative
    // bounds into 0. Zero itself is accepted.
    if (newVal < 0 || newVal == m_townSymbolsNever) {
        return S_FALSE;
    }
    return com::Guarded(kSettingsSource, [&] {
        m_townSymbolsNever = newVal;
        RefreshAll();
        return S_OK;
    });
}

HRESULT CTownView::get_ShowTownSymbolsIfTextNotVisible(uint8_t* pVal) {
    if (pVal == nullptr) {
        return E_POINTER;
    }
    *pVal = m_symbolsIfTextNotVisible;
    return S_OK;
}

HRESULT CTownView::put_ShowTownSymbolsIfTextNotVisible(uint8_t newVal) {
    if (newVal == m_symbolsIfTextNotVisible) {
        return S_FALSE;
    }
    return com::Guarded(kSettingsSource, [&] {
        m_symbolsIfTextNotVisible = newVal;
        RefreshAll();
        return S_OK;
    });
}

// ---- persistence ----

void CTownView::SaveProperties() {
    // Every key written below is read by LoadProperties under the same name. A key changed on one
    // side only would make the load fall back to its default.
    CRenderedLayerView::SaveProperties();
    if (m_detail) {
        SaveObject(u"TextRanges", m_detail.Get());
    }
    WriteLong(u"MinimalSymbolSize", m_symbolSizeMin);
    WriteLong(u"MaximalSymbolSize", m_symbolSizeMax);
    WriteLong(u"SymbolKind", m_symbolKind);
    WriteULong(u"SymbolColor", m_symbolColor);
    WriteDouble(u"SymbolTextNever", m_symbolTextNever);
    // The spelling of this key belongs to the saved data, and LoadProperties uses the same one.
    WriteDouble(u"SymbolTextAllways", m_symbolTextAlways);
    WriteULong(u"SymbolTextColor", m_symbolTextColor);
    // These values stand when there is no render configuration; an empty list likewise leaves its
    // default in place.
    int32_t additional = kDefaultAdditionalSpace;
    int32_t check = kDefaultCheckSpace;
    int32_t minimum = kDefaultMinimumCharacters;
    bool postcode = false;
    if (const CRenderConfiguration* configuration = RenderConfiguration()) {
        const TownConfiguration& town = configuration->Town();
        if (!town.GetAdditionalSpaces().empty()) {
            additional = town.GetAdditionalSpaces().front();
        }
        if (!town.GetCheckSpaces().empty()) {
            check = town.GetCheckSpaces().front();
        }
        minimum = town.GetMinimumCharacters();
        postcode = town.GetShowPostcode();
    }
    WriteLong(u"SymbolTextAdditionalSpace", additional);
    WriteLong(u"SymbolTextCheckSpace", check);
    WriteDouble(u"SelectedTextNever", m_selectedTextNever);
    WriteDouble(u"SelectedTextAllways", m_selectedTextAlways);
    WriteULong(u"SelectedTextColor", m_selectedTextColor);
    WriteLong(u"SelectedTextAdditionalSpace", m_selectedTextAdditionalSpace);
    WriteLong(u"SelectedTextCheckSpace", m_selectedTextCheckSpace);
    WriteLong(u"NumRelativeTextPriorities", static_cast<int32_t>(m_relativeTextPriorities.size()));
    std::u16string priorities;
    // Each number is followed by a comma, the last one too: 3 and 12 give "3,12,". FieldAt copes
    // with the trailing comma.
    for (const uint8_t p : m_relativeTextPriorities) {
        const std::string digits = std::to_string(p);
        priorities.append(digits.begin(), digits.end());
        priorities.push_back(u',');
    }
    WriteString(u"RelativeTextPriority", ExtBSTR(priorities.c_str()));
    for (size_t slot = 0; slot < m_fonts.size(); ++slot) {
        WriteFont(kFontKeys[slot], m_fonts[slot]);
    }
    WriteLong(u"MinimumCharacters", minimum);
    WriteBool(u"ShowPLZ", postcode);
    WriteDouble(u"TownSymbolsNever", m_townSymbolsNever);
    // Any value other than 0 is saved as 1.
    WriteByte(u"TownSymbolsIfTextNotVisible", m_symbolsIfTextNotVisible != 0 ? 1 : 0);
}

// Passes the values through the public setters, so saved data gets the same limits as user input.
// Their results are not looked at: a refused value leaves the held one in place. The settings of
// the render configuration are likewise skipped with E_ABORT when there is none.
void CTownView::LoadProperties() {
    CRenderedLayerView::LoadProperties();

    // Resetting first gives valid ranges to start from. They are tested again after the load, and
    // an invalid result is replaced by the reset ones.
    ResetTextRanges();
    if (m_detail) {
        LoadObject(u"TextRanges", m_detail.Get());
        if (!TextRangesValid()) {
            ResetTextRanges();
        }
    }

    const int32_t count = ReadLong(u"NumRelativeTextPriorities", kRelativeTextPriorities);
    // Starts with the defaults, so a missing or blank field keeps its default while the fields
    // around it are still taken: "7,,9" changes only the first and third.
    std::array<uint8_t, kRelativeTextPriorities> priorities = DefaultRelativeTextPriorities();
    ExtBSTR text;
    ReadString(u"RelativeTextPriority", text);
    const std::u16string_view fields =
        text.Get() != nullptr ? std::u16string_view(text.Get()) : std::u16string_view();
    // The smaller of the two counts bounds the loop, so a larger saved count cannot write past the
    // array; a negative one skips the loop.
    for (int32_t i = 0; i < std::min<int32_t>(count, kRelativeTextPriorities); ++i) {
        const std::u16string_view field = TrimBlanks(FieldAt(fields, static_cast<size_t>(i)));
        if (!field.empty()) {
            priorities[static_cast<size_t>(i)] = PriorityOfField(field);
        }
    }
    // Hands over the saved count, not the array's size. If it differs from kRelativeTextPriorities
    // the setter refuses the list without reading it, and the priorities held so far stay.
    put_RelativeTextPriorities(priorities.data(), count);

    put_SymbolSize(ReadLong(u"MinimalSymbolSize", 2), ReadLong(u"MaximalSymbolSize", 8));
    put_SymbolKind(static_cast<ESymbolKind>(ReadLong(u"SymbolKind", skCIRCLEEXTENTED)));
    put_SymbolColor(static_cast<ULONG>(ReadLong(u"SymbolColor", 0x00FFFFFF)));
    put_SymbolTextRanges(ReadDouble(u"SymbolTextNever", 50000.0),
                         ReadDouble(u"SymbolTextAllways", 0.0));
    put_SymbolTextColor(static_cast<ULONG>(ReadLong(u"SymbolTextColor", 0)));
    put_SymbolTextAdditionalSpace(ReadLong(u"SymbolTextAdditionalSpace", kDefaultAdditionalSpace));
    put_SymbolTextCheckSpace(ReadLong(u"SymbolTextCheckSpace", kDefaultCheckSpace));

    // The selected-text settings are saved with the others, so they are read back too; the
    // values a new map starts with are the defaults.
    put_SelectedTextRanges(ReadDouble(u"SelectedTextNever", 50000.0),
                           ReadDouble(u"SelectedTextAllways", 50000.0));
    put_SelectedTextColor(static_cast<ULONG>(ReadLong(u"SelectedTextColor", 0x00FF0000)));
    put_SelectedTextAdditionalSpace(ReadLong(u"SelectedTextAdditionalSpace", 5));
    // Selected names have their own default here; kDefaultCheckSpace applies to the unselected
    // ones.
    put_SelectedTextCheckSpace(ReadLong(u"SelectedTextCheckSpace", 0));

    for (size_t slot = 0; slot < m_fonts.size(); ++slot) {
        LOGFONTW f{};
        ReadFont(kFontKeys[slot], f, DefaultFont(slot));
        // put_Font takes the name as a BSTR and copies its characters, so this temporary only has
        // to last for the call. Going through put_Font also raises tiny heights from saved data.
        const ExtBSTR face(f.lfFaceName);
        put_Font(static_cast<ETownFonts>(slot), f.lfHeight, f.lfWidth, f.lfEscapement,
                 f.lfOrientation, f.lfWeight, f.lfItalic, f.lfUnderline, f.lfStrikeOut, f.lfCharSet,
                 f.lfOutPrecision, f.lfClipPrecision, f.lfQuality, f.lfPitchAndFamily, face.Get());
    }

    put_MinimumCharacters(ReadLong(u"MinimumCharacters", kDefaultMinimumCharacters));
    put_ShowPLZ(ReadBool(u"ShowPLZ", false) ? 1 : 0);
    put_ShowTownSymbolsNever(ReadDouble(u"TownSymbolsNever", 0.4));
    put_ShowTownSymbolsIfTextNotVisible(ReadBool(u"TownSymbolsIfTextNotVisible", false) ? 1 : 0);
}

} // namespace townview
