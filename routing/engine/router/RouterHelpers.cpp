/*
 * Converts narrow text by code page and reduces point lists to a middle point or a bounding
 * rectangle; the functions share no state.
 */
#include "routing/engine/router/RouterHelpers.h"

#include "platform/fs/TextCodec.h"

#include <algorithm>
#include <climits>

namespace rtg {

ExtBSTR MultiByteText(std::string_view text, uint32_t codePage) {
    std::u16string wide;
    if (codePage == kCodePageUtf8) {
        wide = platform::fs::Utf8ToUtf16(text);
    } else if (codePage == kCodePageWestern) {
        wide = platform::fs::Cp1252ToUtf16(text);
    } else {
        return ExtBSTR();
    }
    // The text passes as a null-terminated string, so it ends at an embedded null character.
    return ExtBSTR(wide.c_str());
}

void MiddlePoint(const std::vector<POINT>& points, POINT& out) {
    const size_t n = points.size();
    if (n == 0) {
        return;
    }
    if (n % 2 != 0) {
        out = points[n / 2];
        return;
    }
    // With four points these are the points 1 and 2; x values of 3 and 6 give 4, and -3 and -6
    // give -4.
    const POINT& a = points[n / 2 - 1];
    const POINT& b = points[n / 2];
    // Summed in 64 bits: two large coordinates do not overflow.
    out.x = static_cast<LONG>((static_cast<int64_t>(a.x) + b.x) / 2);
    out.y = static_cast<LONG>((static_cast<int64_t>(a.y) + b.y) / 2);
}

RECT BoundingRectangle(const std::vector<POINT>& points) {
    // The sides start inverted, so the first point replaces all four.
    RECT r{INT32_MAX, INT32_MIN, INT32_MIN, INT32_MAX};
    for (const POINT& p : points) {
        r.left = std::min<LONG>(r.left, p.x);
        r.right = std::max<LONG>(r.right, p.x);
        r.top = std::max<LONG>(r.top, p.y);
        r.bottom = std::min<LONG>(r.bottom, p.y);
    }
    return r;
}

} // namespace rtg
