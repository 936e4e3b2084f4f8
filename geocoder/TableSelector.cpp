/*
 * Resolves a host's table selector against a list of table names and extracts the folders it
 * mentions. Both lookups turn the array into plain texts first and then split each text at the
 * semicolon, field 0 being the table and field 1 the folder. They differ on a selector that is no
 * usable array: the table lookup accepts VT_EMPTY and throws for the rest, while the folder lookup
 * returns nothing.
 */
#include "geocoder/TableSelector.h"

#include "geocoder/GeoText.h"
#include "geocoder/GeocodeError.h"
#include "platform/com/OwnedBstr.h"
#include "platform/com/OwnedVariant.h"

namespace geocoder {
namespace {

constexpr OLECHAR kFieldSeparator = u';';

// The type must be equal, not just contain the array bit, so an array passed with VT_BYREF does
// not count.
bool IsArraySelector(const VARIANT& selector) {
    return (selector.vt == (VT_ARRAY | VT_VARIANT) || selector.vt == (VT_ARRAY | VT_BSTR)) &&
           selector.parray != nullptr;
}

ExtBSTR FieldOrEmpty(const ExtBSTR& text, int32_t index) {
    return text.Field(index, kFieldSeparator, ExtBSTR::Empty());
}

// The texts of an array selector's elements in index order; an element that holds no text
// reads as the empty text.
std::vector<ExtBSTR> ElementTexts(const VARIANT& selector) {
    std::vector<ExtBSTR> texts;
    // These start values form an empty range: if neither bound gets written, the loop does not
    // run.
    LONG lower = 0;
    LONG upper = -1;
    SafeArrayGetLBound(selector.parray, 1, &lower);
    SafeArrayGetUBound(selector.parray, 1, &upper);
    for (LONG i = lower; i <= upper; ++i) {
        LONG index = i;
        if (selector.vt == (VT_ARRAY | VT_BSTR)) {
            OwnedBstr text;
            SafeArrayGetElement(selector.parray, &index, static_cast<void*>(text.Out()));
            texts.emplace_back(text.Get());
            continue;
        }
        OwnedVariant element;
        SafeArrayGetElement(selector.parray, &index, &element.Get());
        if (element.Get().vt == VT_BSTR) {
            texts.emplace_back(element.Get().bstrVal);
        } else if (element.Get().vt == (VT_BSTR | VT_BYREF) && element.Get().pbstrVal != nullptr) {
            texts.emplace_back(*element.Get().pbstrVal);
        } else {
            // The empty text holds the element's place, so the texts keep the array's order and
            // count.
            texts.emplace_back(ToExt(u""));
        }
    }
    return texts;
}

} // namespace

bool TableMatches(const ExtBSTR& tableName, const ExtBSTR& requested) {
    // Only the part before the semicolon is compared: "Towns;north" asks for "Towns". The
    // comparison flags are 0, so letter case is not ignored.
    const ExtBSTR first = FieldOrEmpty(requested, 0);
    return VarBstrCmp(tableName.Get(), first.Get(), LOCALE_USER_DEFAULT, 0) == VARCMP_EQ;
}

int32_t FindTableIndex(const std::vector<ExtBSTR>& names, const VARIANT& selector) {
    if (selector.vt == VT_EMPTY) {
        return names.empty() ? -1 : 0;
    }
    if (!IsArraySelector(selector)) {
        throw CGeocodeError(E_INVALIDARG,
                            ExtBSTR(u"Array of referenceTables is of an invalid variant-type "
                                    u"(variant array of variants or bstr expected)"));
    }
    for (const ExtBSTR& text : ElementTexts(selector)) {
        // This skips only wholly empty texts. ";north" gets past it with an empty table field,
        // which no named table equals.
        if (text.Length() == 0) {
            continue;
        }
        // The selector's order ranks above the list's: with names A, B and a selector B, A the
        // result is 1. Among equal names the lowest index wins.
        for (size_t i = 0; i < names.size(); ++i) {
            if (TableMatches(names[i], text)) {
                return static_cast<int32_t>(i);
            }
        }
    }
    return -1;
}

std::vector<ExtBSTR> SelectorFolders(const VARIANT& selector) {
    std::vector<ExtBSTR> folders;
    if (!IsArraySelector(selector)) {
        return folders;
    }
    for (const ExtBSTR& text : ElementTexts(selector)) {
        // An element without a folder adds an empty text: "A;north" and "B" give "north" and "".
        folders.push_back(FieldOrEmpty(text, 1));
    }
    return folders;
}

} // namespace geocoder
