/*
 * Compares, orders and converts the road editor's table rows. Equality goes through one tuple of
 * field references per class, so a row worked out afresh can be held against a stored one. Stored
 * node fields become map keys by way of NormalisedNode, which segments and teleporters share.
 */
#include "roadeditor/core/REEntities.h"

#include <tuple>

namespace {
// The tuple holds references into s, so it must not outlive s. A field added to the class but not
// here would not count in operator==.
auto Fields(const RESegment& s) {
    return std::tie(s.CountryCode, s.SnippetTileID, s.SnippetX1, s.SnippetY1, s.SnippetN1,
                    s.SnippetX2, s.SnippetY2, s.SnippetN2, s.FromNodeTileID, s.FromNodeX,
                    s.FromNodeY, s.FromNodeN, s.ToNodeTileID, s.ToNodeX, s.ToNodeY, s.ToNodeN,
                    s.FromX, s.FromY, s.ToX, s.ToY, s.REAttributeSetAutoID);
}
auto Fields(const RETeleporter& t) {
    return std::tie(t.FromNodeCountryCode, t.FromNodeTileID, t.FromNodeX, t.FromNodeY, t.FromNodeN,
                    t.ToNodeCountryCode, t.ToNodeTileID, t.ToNodeX, t.ToNodeY, t.ToNodeN, t.FromX,
                    t.FromY, t.ToX, t.ToY, t.REAttributeSetAutoID);
}
// Normalising changes the node in place, so it works on a local node and the entity keeps its
// stored terms.
UniqueGeoID NormalisedNode(uint16_t country, uint32_t tile, uint8_t x, uint8_t y, uint8_t n) {
    UniqueGeoID node(static_cast<int16_t>(country), tile, x, y, n);
    node.Normalize();
    return node;
}
} // namespace

bool RESegment::operator==(const RESegment& other) const {
    return Fields(*this) == Fields(other);
}

CUniqueEdge RESegment::GetSnippetEdge() const {
    const UniqueGeoID first =
        NormalisedNode(CountryCode, SnippetTileID, SnippetX1, SnippetY1, SnippetN1);
    const UniqueGeoID second =
        NormalisedNode(CountryCode, SnippetTileID, SnippetX2, SnippetY2, SnippetN2);
    return MakeEdgeBetweenNodes(first, second);
}

bool RETeleporter::operator==(const RETeleporter& other) const {
    return Fields(*this) == Fields(other);
}

std::pair<UniqueGeoID, UniqueGeoID> RETeleporter::GetTeleporterNodes() const {
    return {NormalisedNode(FromNodeCountryCode, FromNodeTileID, FromNodeX, FromNodeY, FromNodeN),
            NormalisedNode(ToNodeCountryCode, ToNodeTileID, ToNodeX, ToNodeY, ToNodeN)};
}

REAttributeSet& REAttributeSet::operator=(const REAttributeSet& other) {
    if (this != &other) {
        REEntity::operator=(other);
        Name = other.Name;
        Description = other.Description;
        CreationTime = other.CreationTime;
        LastModifiedTime = other.LastModifiedTime;
    }
    return *this;
}

// Rows with the same snippet in different attribute sets are equivalent here, since neither the
// set, the end nodes nor AutoID is compared.
bool SegmentKeyLess(const RESegment& a, const RESegment& b) {
    return std::tie(a.CountryCode, a.SnippetTileID, a.SnippetX1, a.SnippetY1, a.SnippetN1,
                    a.SnippetX2, a.SnippetY2, a.SnippetN2) <
           std::tie(b.CountryCode, b.SnippetTileID, b.SnippetX1, b.SnippetY1, b.SnippetN1,
                    b.SnippetX2, b.SnippetY2, b.SnippetN2);
}
