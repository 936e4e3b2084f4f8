#pragma once
// Street-name plausibility: a requested street name and a segment's map-data names are cut
// into tokens (upper-case letters, digits and "/"; "SS" dropped so that "ß" and "SS" spell
// alike), and the segment is plausible when one token of each side is equal. The street-name
// link also keeps here the routing nodes it reached over plausible segments, nearest first.
//
// IsPlausible reads the segment's line through the object's own SegmentNameReader (over the
// set SetMapData gives, the linker's; before that the module's current one) and answers 0,
// linkerr::TileNotOpen for a segment cursor without its tile, linkerr::NoStreetNameToken for a line
// without name tokens, or the name reader's code. One object belongs to one query on one thread.

#include "common/text/AnsiString.h"
#include "common/text/WideString.h"
#include "kernel/network/LinkerTypes.h"
#include "kernel/network/SegmentNameReader.h"

#include <cstdint>
#include <vector>

class RtgSegmentRecord;

// A routing node reached by the street-name link: its ids and its distance in metres.
struct StreetNameNode {
    CUniqueID rtgNode;
    UniqueGeoID geoNode;
    bool hasGeoNode = false;
    double distance = 0.0;
};

class PlausibleSteetNames {
public:
    // Tokens of the name; 0, or linkerr::NoStreetNameToken when a non-empty name gives none.
    // An empty name gives no tokens and 0.
    static int32_t Tokenize(const WideString& name, std::vector<AnsiString>& tokens);

    // Takes the requested name; on success the name is rewritten as its tokens joined by "/".
    int32_t Init(const WideString& name);
    // The routing map data set whose lines IsPlausible reads (borrowed; null: none); none
    // until it is given.
    void SetMapData(const RtgMapData* set) { m_reader.UseSet(set); }
    void Reset();

    // Steps after reading a segment's line: its second-pool text and its name joined by "/",
    // tokenized and compared with the requested tokens.
    int32_t IsPlausibleForNames(const WideString& secondPoolText, const WideString& lineName,
                                bool& plausible);

    // The segment's line names tested against the requested tokens.
    int32_t IsPlausible(const RtgSegmentRecord& segment, bool& plausible);

    // Inserts the node by ascending distance (behind equal ones); a node already listed keeps
    // the smaller of the two distances (moving forward when it shrinks) and is listed once.
    static void AddNode(const StreetNameNode& node, std::vector<StreetNameNode>& list);
    // Empties the list, then records the ends (with a node) of each segment description that
    // lie within radius metres of the location, when the segment is plausible. The distance of
    // an end is the description's distance plus its length towards that end. Codes of
    // IsPlausible are returned at once. The segments are read in the set (borrowed; null: none,
    // the list stays empty).
    int32_t NodesFromSegments(const RtgMapData* set, const CStandardLinkDesc* descriptions,
                              size_t count, const LinkPoint& location, int32_t radius,
                              std::vector<StreetNameNode>& list, bool fillGeoIds);

    bool HasTokens() const { return m_hasTokens; }
    const WideString& RequestedName() const { return m_requestedName; }
    const std::vector<AnsiString>& RequestedTokens() const { return m_requestedTokens; }
    const WideString& SegmentNames() const { return m_segmentNames; }

private:
    WideString m_requestedName;
    std::vector<AnsiString> m_requestedTokens;
    WideString m_segmentNames;
    std::vector<AnsiString> m_segmentTokens;
    bool m_hasTokens = false;
    SegmentNameReader m_reader{nullptr};
};
