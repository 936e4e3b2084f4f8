#pragma once
// The address of one linked road segment, read from the map data set of the segment's
// country: from the street's line record (street, postal code, city and district, state and
// house number) when the segment has one, else from the town nearest to the linked point
// with the road's own name from the routing network. Every result passes the search's filter
// (ReverseLinker::AcceptResult) and completion before it is appended to the search's list.
//
// The state of a line's address is the state-level region above the line's town, by its name
// of name type 3, else its name in the result language (the regions drawn in a map's tiles carry
// their plain names only); every town of a country getting one fixed region's state name would
// give most of them the wrong state.
//
// Nothing is reported beyond the log lines: "No SuperSegment found." (level 300) and
// "ERROR -5100" (level 20) for a road whose network name cannot be read. A failure only
// removes or thins out results. One object per segment, on the search's thread.

#include "kernel/locating/reverse/ReverseTypes.h"

#include <cstdint>
#include <vector>

class CityRecordCursor;
class GeoAccessSource;
class LineRecordCursor;
class ReverseLinker;

class SegmentAddress {
public:
    explicit SegmentAddress(ReverseLinker& linker) : m_linker(linker) {}

    void BuildResult(const LinkedSegment& segment);
    // True when the segment's line record was found (whether or not a result was kept).
    bool ReadLineAddress(const LinkedSegment& segment);
    // 0 when a complete and accepted address was read from the line the cursor stands on.
    int32_t ReadAddressFromLine(LineRecordCursor& cursor, const LinkedSegment& segment,
                                ReverseLocationResult& result);
    int32_t ReadLineNames(LineRecordCursor& cursor, ReverseLocationResult& result);
    int32_t NearestTownAddress(const LinkedSegment& segment, ReverseLocationResult& result);
    int32_t ReadStreetFromNetwork(const LinkedSegment& segment, ReverseLocationResult& result);

    // The first piece of the polyline that holds the point (ends included); false without one.
    static bool FindLinePiece(const std::vector<int32_t>& coordinates, double x, double y,
                              LinkedSegment& segment);

private:
    // The towns nearest to (x, y) in the country, nearest first, within the tolerance.
    int32_t SearchNearestTowns(int32_t country, double x, double y,
                               std::vector<ReverseLocationResult>& towns);
    // Moves a town's name to its district when a city record of that name lies below another.
    void LiftDistrict(GeoAccessSource& source, uint32_t tile, int16_t language,
                      ReverseLocationResult& result);
    int16_t LanguageId(GeoAccessSource& source) const;
    // The state above the town the cursor stands on; empty when its regions name none.
    static Utf8String StateOf(CityRecordCursor& town, int16_t language);

    ReverseLinker& m_linker; // borrowed
};
