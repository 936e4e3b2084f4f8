/*
 * Turns street names into comparable tokens and gathers, nearest first, the routing nodes at the
 * ends of nearby segments whose names share a token with the requested name. Init has to come
 * first, because with no requested tokens a segment is never plausible. NodesFromSegments then
 * drives the work: IsPlausible reads a segment's line through the name reader, IsPlausibleForNames
 * tokenizes its texts and compares them, and AddNode files the accepted ends. The segment names
 * and tokens are members overwritten from one segment to the next, so SegmentNames tells only
 * about the latest one.
 */
#include "kernel/network/PlausibleSteetNames.h"

#include "kernel/network/LinkDescriptions.h"
#include "kernel/network/LinkerError.h"
#include "kernel/network/LinkerProjection.h"
#include "kernel/network/RtgRecordCursor.h"

#include <algorithm>

#include <cwctype>
#include <string>

namespace {

// Expects a unit already in upper case; a lower-case letter is refused like a space or a hyphen.
bool IsTokenUnit(char16_t unit) {
    return (unit >= u'A' && unit <= u'Z') || (unit >= u'0' && unit <= u'9') || unit == u'/';
}

void StoreToken(std::u16string& token, std::vector<AnsiString>& tokens) {
    tokens.emplace_back(token.c_str());
    token.clear();
}

} // namespace

// Spaces and punctuation vanish instead of separating, so "Main Street 5" becomes the single token
// MAINSTREET5, while "B 1 / B 2" gives B1 and B2. Letters outside A to Z are dropped too:
// "Müllerweg" becomes MLLERWEG. Both sides of a comparison must pass through here to match.
int32_t PlausibleSteetNames::Tokenize(const WideString& name, std::vector<AnsiString>& tokens) {
    tokens.clear();
    if (name.IsEmpty()) {
        return 0;
    }
    // Upper case first, then only the characters that make up tokens.
    std::u16string kept;
    const char16_t* units = name.CStr();
    for (int32_t i = 0; units[i] != 0; ++i) {
        const auto upper = static_cast<char16_t>(std::towupper(static_cast<wint_t>(units[i])));
        if (IsTokenUnit(upper)) {
            kept.push_back(upper);
        }
    }
    std::u16string token;
    for (size_t i = 0; i < kept.size(); ++i) {
        const char16_t unit = kept[i];
        // Neighbours are looked up in the filtered text, not in the token, so both letters of a
        // pair go, even when a removed character stood between them: "Hans-Sachs" is filtered to
        // HANSSACHS and ends as HANACH.
        if (unit == u'S' &&
            ((i > 0 && kept[i - 1] == u'S') || (i + 1 < kept.size() && kept[i + 1] == u'S'))) {
            continue;
        }
        if (unit == u'/' && !token.empty()) {
            StoreToken(token, tokens);
            continue;
        }
        token.push_back(unit);
    }
    if (!token.empty()) {
        StoreToken(token, tokens);
    }
    return tokens.empty() ? linkerr::NoStreetNameToken : 0;
}

// When no token results, the requested name stays as given and HasTokens answers false.
int32_t PlausibleSteetNames::Init(const WideString& name) {
    m_hasTokens = false;
    m_requestedName = name;
    const int32_t result = Tokenize(name, m_requestedTokens);
    if (!m_requestedTokens.empty()) {
        m_hasTokens = true;
        WideString joined;
        for (size_t i = 0; i < m_requestedTokens.size(); ++i) {
            if (i > 0) {
                joined.Append(u"/");
            }
            joined.Append(WideString(m_requestedTokens[i]));
        }
        m_requestedName = joined;
    }
    return result;
}

// The name reader is left alone, so the map data set given earlier stays in use.
void PlausibleSteetNames::Reset() {
    m_hasTokens = false;
    m_requestedName.Clear();
    m_requestedTokens.clear();
    m_segmentNames.Clear();
    m_segmentTokens.clear();
}

int32_t PlausibleSteetNames::IsPlausibleForNames(const WideString& secondPoolText,
                                                 const WideString& lineName, bool& plausible) {
    plausible = false;
    m_segmentNames = secondPoolText;
    if (!lineName.IsEmpty()) {
        if (!m_segmentNames.IsEmpty()) {
            m_segmentNames.Append(u"/");
        }
        m_segmentNames.Append(lineName);
    }
    const int32_t result = Tokenize(m_segmentNames, m_segmentTokens);
    // Tokenize answers 0 for an empty text, so a line with neither text is turned into an error
    // here.
    if (m_segmentTokens.empty()) {
        return linkerr::NoStreetNameToken;
    }
    if (result != 0) {
        return result;
    }
    // Whole tokens must be equal: A5 does not match A55. One common token is enough, whatever its
    // position.
    for (const AnsiString& segmentToken : m_segmentTokens) {
        for (const AnsiString& requested : m_requestedTokens) {
            if (segmentToken.Compare(requested) == 0) {
                plausible = true;
                return 0;
            }
        }
    }
    return 0;
}

int32_t PlausibleSteetNames::IsPlausible(const RtgSegmentRecord& segment, bool& plausible) {
    plausible = false;
    // Cleared before the first early return, so that a failed read does not leave the previous
    // segment's names behind.
    m_segmentNames.Clear();
    if (!segment.Cursor().IsValid() || !segment.IsValid()) {
        return linkerr::TileNotOpen;
    }
    XYNOffset from;
    XYNOffset to;
    segment.GetEndNodePositions(from, to);
    int32_t result =
        m_reader.Open(segment.Cursor().Accessor().TileNumber(), segment.Cursor().CountryIndex());
    if (result != 0) {
        return result;
    }
    SegmentNameFacts names;
    // The line is looked up by the positions of the segment's two end nodes in the tile just
    // opened, so Open has to succeed first.
    result = m_reader.FindLine({from.x, from.y, from.n}, {to.x, to.y, to.n}, names);
    if (result != 0) {
        return result;
    }
    return IsPlausibleForNames(names.secondPoolText, names.name, plausible);
}

// The list must already be sorted by distance. With A at 10, B at 20 and C at 30, adding C at 15
// gives A, C, B.
void PlausibleSteetNames::AddNode(const StreetNameNode& node, std::vector<StreetNameNode>& list) {
    StreetNameNode inserted = node;
    const auto listed = std::find_if(list.begin(), list.end(), [&](const StreetNameNode& entry) {
        return entry.rtgNode == node.rtgNode;
    });
    if (listed != list.end()) {
        if (listed->distance <= node.distance) {
            return;
        }
        // A nearer way to a listed node moves it forward, so the list stays sorted.
        inserted = *listed;
        // Only the distance is taken from the new node; the geo id found at the first listing is
        // kept. The entry is copied before the erase, which invalidates its iterator.
        inserted.distance = node.distance;
        list.erase(listed);
    }
    const auto at = std::find_if(list.begin(), list.end(), [&](const StreetNameNode& entry) {
        return entry.distance > inserted.distance;
    });
    list.insert(at, inserted);
}

// The set given here serves the segments and geo ids only; the name reader uses the one from
// SetMapData. If a later segment fails, nodes already added stay in the list.
int32_t PlausibleSteetNames::NodesFromSegments(const RtgMapData* set,
                                               const CStandardLinkDesc* descriptions, size_t count,
                                               const LinkPoint& location, int32_t radius,
                                               std::vector<StreetNameNode>& list, bool fillGeoIds) {
    list.clear();
    if (set == nullptr) {
        return 0;
    }
    for (size_t i = 0; i < count; ++i) {
        const CStandardLinkDesc& description = descriptions[i];
        if (!description.m_pElementId) {
            continue;
        }
        const CUniqueID& id = *description.m_pElementId;
        RtgSegmentRecord segment;
        segment.MoveTo(set, id.number, set->FindCountryIndex(id.code), id.index);
        if (!segment.IsValid()) {
            continue;
        }
        int32_t x[2] = {0, 0};
        int32_t y[2] = {0, 0};
        uint8_t n[2] = {0, 0};
        segment.GetSegmentEndGridPositions(x[0], y[0], n[0], x[1], y[1], n[1]);
        const NetLink& link = segment.Link();
        const uint16_t nodes[2] = {link.NodeA(), link.NodeB()};
        const uint8_t steps[2] = {link.StepA(), link.StepB()};
        bool near[2] = {false, false};
        for (int end = 0; end < 2; ++end) {
            // An end without a node never counts, and one exactly at the radius does.
            near[end] = nodes[end] != netrecord::kNoNode &&
                        LinkDistanceMetres({location.x, location.y}, {x[end], y[end]}) <= radius;
        }
        // Tested before the names are read, so a segment out of reach costs no line lookup and
        // cannot end the search with its error.
        if (!near[0] && !near[1]) {
            continue;
        }
        bool plausible = false;
        if (const int32_t result = IsPlausible(segment, plausible); result != 0) {
            return result;
        }
        if (!plausible) {
            continue;
        }
        for (int end = 0; end < 2; ++end) {
            if (!near[end]) {
                continue;
            }
            StreetNameNode node;
            // The node number counts in the tile reached by this end's step, which may be a
            // neighbour of the segment's tile. AddNode recognises duplicates by this id.
            node.rtgNode = CUniqueID(id.code, StepTileNumber(id.number, steps[end]), nodes[end]);
            if (fillGeoIds) {
                node.hasGeoNode = set->GetNodePosition(node.rtgNode, node.geoNode) == 0;
            }
            // With a distance of 12.5 and lengths of 40 and 60, the first end lies at 52.5 and the
            // second at 72.5.
            node.distance = description.m_dDistance +
                            (end == 0 ? description.m_nLength1 : description.m_nLength2);
            AddNode(node, list);
        }
    }
    return 0;
}
