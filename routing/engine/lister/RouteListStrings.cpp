/*
 * Pools the texts of a route list under stable indexes, thins and chains its manoeuvres, and puts
 * a violation into words. The pool is filled through intern and read once through finalize, which
 * keeps the order, so an index handed out earlier still names its text. The functions on
 * manoeuvres change the caller's vector in place; filtering renumbers it, so indexes into the old
 * vector held elsewhere no longer fit.
 */
#include "routing/engine/lister/RouteListStrings.h"

#include "routing/engine/search/GetSegmentDistance.h"

#include <algorithm>
#include <string>

namespace rtg::lister {

int32_t StringManager::intern(const Utf8String& text) {
    if (text.IsEmpty()) {
        return kNone;
    }
    // Searches backwards from the newest entry. Index 52 lies in block 1, slot 2. A text last
    // pooled more than 15 entries ago is not found and gets a second index.
    size_t index = m_nTotal;
    for (size_t k = 0; k < kLookBack && index > 0; ++k) {
        --index;
        if (m_Blocks[index / kBlock][index % kBlock] == text) {
            return static_cast<int32_t>(index);
        }
    }
    // A new block starts only when the last one holds 50 texts. The index arithmetic above depends
    // on every earlier block being exactly full.
    if (m_Blocks.empty() || m_Blocks.back().size() == kBlock) {
        m_Blocks.emplace_back();
        m_Blocks.back().reserve(kBlock);
    }
    m_Blocks.back().push_back(text);
    return static_cast<int32_t>(m_nTotal++);
}

std::vector<Utf8String> StringManager::finalize() const {
    std::vector<Utf8String> out;
    out.reserve(m_nTotal);
    for (const auto& block : m_Blocks) {
        for (const Utf8String& text : block) {
            std::string value(text.CStr());
            // Replacing happens only here, after pooling, so "A#1" and "A/1" hold two indexes but
            // read alike in the finished table.
            std::replace(value.begin(), value.end(), '#', '/');
            out.push_back(Utf8String::FromUtf8(value.c_str()));
        }
    }
    return out;
}

void FilterManoeuvres(std::vector<Manoeuvre>& manoeuvres, std::span<const GridPoint> lastPoints,
                      std::span<const GridPoint> polygon, const DetailFilter& filter) {
    const LatitudeScale scale = filter.scale != nullptr ? filter.scale : MercatorScale;
    // Within the area of one end: the manoeuvre's level and its segment's end.
    auto inArea = [&](const DetailArea& area, int32_t level, GridPoint a, GridPoint b) {
        if (!area.enabled || level > area.level) {
            return false;
        }
        const double distance =
            GetSegmentDistance({static_cast<double>(a.x), static_cast<double>(a.y)},
                               {static_cast<double>(b.x), static_cast<double>(b.y)}, scale, false);
        return distance <= area.distance;
    };
    std::vector<int32_t> newIndex(manoeuvres.size(), kNone);
    std::vector<Manoeuvre> kept;
    for (size_t i = 0; i < manoeuvres.size(); ++i) {
        const Manoeuvre& m = manoeuvres[i];
        // A nonzero value in the low four bits of attributes.b keeps a manoeuvre whatever its
        // level.
        bool keep = m.detailLevel <= filter.detailLevel || (m.attributes.b & 0x0F) != 0;
        if (!keep && i < lastPoints.size() && !polygon.empty()) {
            keep = inArea(filter.start, m.detailLevel, lastPoints[i], polygon.front()) ||
                   inArea(filter.destination, m.detailLevel, lastPoints[i], polygon.back());
        }
        if (keep) {
            newIndex[i] = static_cast<int32_t>(kept.size());
            kept.push_back(m);
        }
    }
    if (kept.size() == manoeuvres.size()) {
        return;
    }
    for (Manoeuvre& m : kept) {
        if (m.referenceManoeuvre >= 0 &&
            static_cast<size_t>(m.referenceManoeuvre) < newIndex.size()) {
            // References still carry old indexes. If 0 and 2 of three manoeuvres stay, newIndex is
            // {0, kNone, 1}: a reference to 2 becomes 1, one to 1 becomes kNone. Negative
            // references stay as they are.
            m.referenceManoeuvre = newIndex[static_cast<size_t>(m.referenceManoeuvre)];
        }
    }
    manoeuvres = std::move(kept);
}

void LinkManoeuvres(std::vector<Manoeuvre>& manoeuvres) {
    int32_t previous = kNone;
    for (Manoeuvre& m : manoeuvres) {
        const int32_t own = m.areaSegment;
        m.previousArea = previous;
        previous = own;
    }
}

Utf8String RouteViolation::toText(std::span<const char* const> firstNames,
                                  std::span<const char* const> secondNames) const {
    Utf8String restrictionText;
    if (restriction.kind != 0) {
        const auto names = restriction.kind == 2 ? secondNames : firstNames;
        const char* name =
            restriction.attribute >= 0 && static_cast<size_t>(restriction.attribute) < names.size()
                ? names[static_cast<size_t>(restriction.attribute)]
                : "";
        restrictionText =
            Utf8String::FormatNew("%hhs|%d=%d", name, static_cast<int>(restriction.flag),
                                  static_cast<int>(restriction.value));
    }
    // Kind 2, attribute 1 named "b", flag 1, value 30, index 4, tile 77 and x, y, n of 1, 2, 3
    // give "b|1=30 | 4 | 77,1,2,3".
    return Utf8String::FormatNew("%hhs | %d | %u,%u,%u,%u", restrictionText.CStr(),
                                 static_cast<int>(index), tile, static_cast<unsigned>(x),
                                 static_cast<unsigned>(y), static_cast<unsigned>(n));
}

} // namespace rtg::lister
