/*
 * Evaluates a table of condition rows for one record and gives the look of its symbol.
 * EvaluateSymbolConditions starts from the defaults and lets each applying row overwrite one part;
 * Applies tests a row's bounds, and ResolvedColor makes the final colour drawable. The parts are
 * decided independently, so row order matters only among rows of the same part.
 */
#include "addressmonitor/view/SymbolConditions.h"

#include "addressmonitor/geoindex/AmRoutines.h"
#include "addressmonitor/geoindex/GeoIndexDB.h"
#include "addressmonitor/view/FilterTables.h"
#include "common/variant/VariantArray.h"
#include "platform/com/OwnedVariant.h"
#include "platform/gdi/Gdi.h"

#include <new>

#include <cmath>

namespace addressmonitor {

namespace {

bool IsUnset(const VARIANT& value) {
    if (value.vt == VT_EMPTY || value.vt == VT_NULL) {
        return true;
    }
    return value.vt == VT_BSTR && SysStringLen(value.bstrVal) == 0;
}

// Whether the tested value lies in [low, high] with both bounds in its type.
bool Applies(const VARIANT& value, const VARIANT& lowBound, const VARIANT& highBound) {
    OwnedVariant low;
    OwnedVariant high;
    // The range test works on copies, so converting a bound to the value's type does not touch the
    // caller's variants. A failed copy is treated as lack of memory.
    if (FAILED(VariantCopy(&low.Get(), &lowBound)) ||
        FAILED(VariantCopy(&high.Get(), &highBound))) {
        throw std::bad_alloc();
    }
    OwnedVariant target;
    PrepareRangeTest(target.Get(), value, low.Get(), high.Get(), value.vt, false);
    if (low.Get().vt != value.vt || high.Get().vt != value.vt) {
        return false; // a bound that is not of the value's kind decides nothing
    }
    return ValueInRange(target.Get(), low.Get(), high.Get());
}

} // namespace

int32_t ResolvedColor(int32_t color) {
    // -1 passes through unchanged. -2147483633 (0x8000000F) has the low byte 15 and becomes
    // GetSysColor(15).
    if (color < -1) {
        return static_cast<int32_t>(GetSysColor(static_cast<int>(color & 0xFF)));
    }
    return color;
}

SymbolProperties EvaluateSymbolConditions(VARIANT& table, const SymbolProperties& defaults,
                                          const TestedValues& tested, double scale,
                                          bool selectionPass, bool ignoreScale) {
    SymbolProperties out = defaults;
    if ((table.vt & VT_ARRAY) == 0) {
        out.color = ResolvedColor(out.color);
        return out;
    }
    VariantArray array(table);
    if (!array.HasData()) {
        out.color = ResolvedColor(out.color);
        return out;
    }
    // A part without a tested value compares as the integer -1, so a bounded row can still apply
    // to it when its range includes -1.
    VARIANT none;
    VariantInit(&none);
    none.vt = VT_I4;
    none.lVal = -1;
    const VARIANT* values[3] = {tested.color != nullptr ? tested.color : &none,
                                tested.size != nullptr ? tested.size : &none,
                                tested.shape != nullptr ? tested.shape : &none};
    bool decided[3] = {false, false, false};
    double lastMaxScale = -1.0;
    const int32_t first = array.RowLowerBound();
    for (int32_t row = first; row < first + array.Rows(); ++row) {
        int32_t part = -1;
        // The range check must come before decided[part]: part indexes two three-element arrays,
        // and an unknown code would read outside them.
        if (FAILED(array.GetLong(part, row, efcPart)) || part < cpColor || part > cpShape ||
            decided[part]) {
            continue;
        }
        const VARIANT low = array.GetAt(row, efcLowBound);
        const VARIANT high = array.GetAt(row, efcHighBound);
        const bool bounded = !(IsUnset(low) && IsUnset(high));
        if (bounded && !Applies(*values[part], low, high)) {
            continue;
        }
        if (part == cpColor) {
            out.color = ToLong(array.GetAt(row, efcColor), -1);
            decided[cpColor] = bounded;
        } else if (part == cpSize) {
            if (scale <= lastMaxScale) {
                continue;
            }
            const double m = std::fabs(ToDouble(array.GetAt(row, efcMaxScale), 0.0));
            // With rows of maximum scale 1000 and 5000 at scale 3000, the first gives -1 and
            // leaves lastMaxScale at -1.0, so the second is still looked at and supplies the size.
            // A maximum of 0 sets no limit.
            if (!selectionPass && !ignoreScale && m != 0.0 && scale > m) {
                out.size = -1;
                continue;
            }
            out.size = ToLong(array.GetAt(row, efcPixSize), -1);
            lastMaxScale = m;
            decided[cpSize] = bounded;
        } else {
            out.shape = ToLong(array.GetAt(row, efcShape), -1);
            out.imageFile = ToText(array.GetAt(row, efcImagefile), u"");
            out.stretch = static_cast<int16_t>(ToLong(array.GetAt(row, efcStretchImage), 0)) == 1;
            decided[cpShape] = bounded;
        }
    }
    // Resolved once at the end, so a system colour from the defaults and one from a row are
    // treated alike.
    out.color = ResolvedColor(out.color);
    return out;
}

} // namespace addressmonitor
