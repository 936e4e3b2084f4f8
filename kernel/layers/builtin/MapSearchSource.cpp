/*
 * Runs spatial searches over a layer's map files and turns hits or object handles into town or
 * street records. A source serves one kind of layer, and m_town decides both the kind of hit list
 * and the record class a read expects. Nearest or Form has to run before ReadHit, which reads from
 * the list they leave behind, whereas ReadHandle needs no search. A town is one point object,
 * while a street is joined from edges that are looked up in the files one by one. Records are
 * built in a local and assigned at the end, so a failed read leaves the caller's record unchanged.
 */
#include "kernel/layers/builtin/MapSearchSource.h"

#include "common/text/Utf8String.h"
#include "kernel/geoaccess/access/DataAccess.h"
#include "kernel/geoaccess/access/ObjectHandle.h"
#include "kernel/geoaccess/cursors/GeoDataCursor.h"
#include "kernel/geoaccess/cursors/GeoSearch.h"
#include "kernel/geoaccess/records/LineReader.h"
#include "kernel/geoaccess/records/PointReader.h"
#include "platform/base/Utf.h"

#include <algorithm>
#include <limits>

namespace builtinlayers {

namespace {

constexpr int32_t kFirstTypeShifted = 8;
constexpr int32_t kOneWayAttribute = 1 << 29;

// The upper 16 bits of a tile number are its column and the lower 16 its row: tile 0x00020003
// starts at x = 2 * kTileGridSize and y = 3 * kTileGridSize.
POINT TileOrigin(uint32_t tile) {
    return {static_cast<int32_t>(tile >> 16) * kTileGridSize,
            static_cast<int32_t>(tile & 0xFFFF) * kTileGridSize};
}

// The offset is added while both parts are still grid units, so the conversion to map units is
// applied once, to the full position.
POINT ToMap(const POINT& origin, int32_t column, int32_t row) {
    return {GridToMapUnits(origin.x + column, kMapGridScale),
            GridToMapUnits(origin.y + row, kMapGridScale)};
}

// Whether the reader's current line runs between the edge's end nodes, either way round.
bool LineIsEdge(const CLineReader& reader, const CUniqueEdge& edge) {
    XYNOffset first;
    XYNOffset last;
    if (GetLineEndNodes(reader, first, last) != 0) {
        return false;
    }
    const auto same = [](const XYNOffset& a, const XYNOffset& b) {
        // The node number n counts only when both sides have one. Two nodes at the same x and y
        // match if either n is kAnyNode, but not if they carry two different numbers.
        return a.x == b.x && a.y == b.y &&
               (b.n == CUniqueEdge::kAnyNode || a.n == CUniqueEdge::kAnyNode || a.n == b.n);
    };
    return (same(first, edge.from) && same(last, edge.to)) ||
           (same(first, edge.to) && same(last, edge.from));
}

// The points of the reader's current line, in map units.
std::vector<POINT> LinePoints(const CLineReader& reader, uint32_t tile) {
    std::vector<POINT> points;
    const int32_t count = reader.GetPointCount();
    const int32_t* values = reader.GetPoints();
    if (count <= 0 || values == nullptr) {
        return points;
    }
    const POINT origin = TileOrigin(tile);
    points.reserve(static_cast<size_t>(count));
    // The values are column and row in turn, so point 2 is read from values[4] and values[5].
    for (ptrdiff_t i = 0; i < count; ++i) {
        points.push_back(ToMap(origin, values[2 * i], values[2 * i + 1]));
    }
    return points;
}

// The first piece's attributes: class, flags, type, name, house numbers, country.
void ReadStreetAttributes(CLineReader& reader, uint16_t dataSet, StreetRecord& record) {
    record.m_roadClass = reader.GetValueK();
    uint8_t f1 = 0;
    uint8_t f2 = 0;
    reader.GetFlags(f1, f2);
    // Only the lowest bit of the first flag byte is used, and the record's flags are replaced as a
    // whole, not added to.
    record.m_attributeFlags = (f1 & 1) != 0 ? kOneWayAttribute : 0;
    const int32_t type = reader.GetValueL();
    // Types from 8 on move up by one: 7 stays 7, 8 becomes 9, and the record never gets an 8 from
    // here.
    record.m_type = type >= kFirstTypeShifted ? type + 1 : type;
    Utf8String first;
    int32_t language = 0;
    reader.GetName(0, first, language);
    const Utf8String second = reader.GetSecondName();
    // Both names go into one string with a backslash between them, which is written even when the
    // second name is empty.
    record.SetName(std::string(first.CStr()) + "\\" + second.CStr());
    int32_t values[4] = {0, 0, 0, 0};
    // The record's house numbers are touched only if the piece has some and they were read without
    // error. Each is narrowed to 16 bits on the way.
    if (reader.HasHouseNumbers() &&
        reader.GetHouseNumbers(values[0], values[1], values[2], values[3]) == 0) {
        for (size_t i = 0; i < 4; ++i) {
            record.m_houseNumbers[i].value = static_cast<int16_t>(values[i]);
        }
    }
    record.m_countryCode = dataSet;
}

class MapSearchSource final : public SearchSource {
public:
    // m_search is given the storage of m_files, not of the parameter, which is empty after the
    // move. This relies on m_files being declared before m_search, since members are initialised
    // in order of declaration.
    MapSearchSource(std::vector<CDataAccess*> files, bool townLayer)
        : m_files(std::move(files)), m_town(townLayer),
          m_search(m_files.data(), static_cast<uint32_t>(m_files.size())) {}

    std::vector<double> Nearest(const NearestRequest& request) override {
        NewList();
        std::vector<double> distances;
        const qorlib::CPointF point{request.x, request.y};
        const GeoRectI limit{request.limit.left, request.limit.top, request.limit.right,
                             request.limit.bottom};
        m_search.NearestSearch(&point, request.minCategory, request.maxCategory, request.minCount,
                               request.maxCount, *m_hits, distances, request.keepTies,
                               request.layerSwitch, 0, request.mapLevel, &limit);
        // Brings the distances to exactly one per hit, so that a caller can use the same index for
        // both. With three hits and two distances the third becomes 0.0.
        distances.resize(m_hits->GetCount(), 0.0);
        return distances;
    }

    size_t Form(const FormRequest& request) override {
        NewList();
        std::vector<qorlib::CPointF> polygon;
        for (const auto& [x, y] : request.polygon) {
            polygon.push_back({x, y});
        }
        // The search takes the number of points as 16 bits, and 65536 points would be cut to 0. A
        // longer polygon is therefore answered with no hits, and as the list was renewed above,
        // ReadHit finds none either.
        if (polygon.size() > std::numeric_limits<uint16_t>::max()) {
            return 0;
        }
        const int32_t result = m_search.FormSearch(
            request.form, request.minCategory, request.maxCategory, *m_hits, request.rect,
            polygon.empty() ? nullptr : polygon.data(), static_cast<uint16_t>(polygon.size()),
            request.layerSwitch, request.mapLevel);
        // A failed search counts as empty, whatever it may have put in the list before it failed.
        return result == 0 ? m_hits->GetCount() : 0;
    }

    bool ReadHit(size_t index, layers::GeoRecordBase& record) override {
        // There is no list before the first search, so reading a hit then answers false. An index
        // beyond the last hit does the same.
        if (!m_hits || index >= m_hits->GetCount()) {
            return false;
        }
        const auto at = static_cast<uint32_t>(index);
        if (m_town) {
            auto* town = dynamic_cast<TownRecord*>(&record);
            return town != nullptr && ReadTown(m_hits->HandleAt(at), *town);
        }
        auto* street = dynamic_cast<StreetRecord*>(&record);
        const SuperSegment& hit = m_hits->SuperSegmentAt(at);
        // The hit already lists all edges of its street, with hit.value as the index of the main
        // one, so no chain search is needed here as it is in ReadHandle.
        return street != nullptr && ReadStreet(hit.edges, hit.value, *street);
    }

    bool ReadHandle(int64_t handle, layers::GeoRecordBase& record) override {
        if (m_town) {
            auto* town = dynamic_cast<TownRecord*>(&record);
            return town != nullptr && ReadTown(static_cast<ObjectHandle>(handle), *town);
        }
        auto* street = dynamic_cast<StreetRecord*>(&record);
        // A street's handle names just one of its pieces, so the others have to be found first.
        return street != nullptr && ReadStreetOfPiece(static_cast<ObjectHandle>(handle), *street);
    }

    double MapGridScale() const override { return kMapGridScale; }

private:
    // Each search starts with a list of its own, and indexes from the search before it no longer
    // apply.
    void NewList() {
        m_hits = m_town
                     ? std::make_unique<GeoResultList>(geosearch::kPoints, geosearch::kPointHandles)
                     : std::make_unique<GeoResultList>(geosearch::kStreets, geosearch::kStreets);
    }

    bool ReadTown(ObjectHandle handle, TownRecord& record) {
        GeoDataCursor cursor;
        uint16_t dataSet = 0;
        uint8_t part = 0;
        if (!m_search.FindObjectByHandle(handle, cursor, dataSet, part)) {
            return false;
        }
        CPointReader* reader = cursor.PointReader();
        if (reader == nullptr || reader->IsEOF()) {
            return false;
        }
        int32_t column = 0;
        int32_t row = 0;
        reader->GetPosition(column, row);
        const POINT at = ToMap(TileOrigin(GetHandleTile(handle)), column, row);
        Utf8String name;
        int32_t language = 0;
        // Only a negative code is a failure; 0 and positive ones are accepted.
        if (reader->GetName(0, name, language) < 0) {
            return false;
        }
        TownRecord town;
        town.m_handle = static_cast<int64_t>(handle);
        town.m_x = at.x;
        town.m_y = at.y;
        town.m_town.Set(platform::base::Utf8ToUtf16(name.CStr()));
        town.m_objectType = reader->GetKind();
        town.m_category = static_cast<int8_t>(reader->GetLevel());
        town.m_countryCode = dataSet;
        record = town;
        return true;
    }

    // Positions the cursor on the line of an edge; the line's index in its tile in index.
    bool FindEdge(const CUniqueEdge& edge, GeoDataCursor& cursor, uint16_t& dataSet,
                  int32_t& index) {
        for (CDataAccess* access : m_files) {
            if (access == nullptr || access->GetMapLevel() != 1) {
                continue;
            }
            const auto fileSet = static_cast<uint16_t>(access->GetMetaInfo().GetDataSetId());
            // Both ids are compared as unsigned 16-bit numbers because an edge may hold its id as
            // a signed one: 40000 is then stored as -25536 and becomes 40000 again by the cast.
            if (edge.dataSetId != CUniqueEdge::kAnyDataSet &&
                fileSet != static_cast<uint16_t>(edge.dataSetId)) {
                continue;
            }
            CLineReader* reader = cursor.PositionLines(access, edge.tileNumber);
            if (reader == nullptr) {
                continue;
            }
            // Starts again at 0 for each file and counts every line passed, matching or not,
            // because ReadStreet builds the object handle from this position.
            index = 0;
            for (int32_t step = reader->MoveFirst(); step == 0 && !reader->IsEOF();
                 step = reader->MoveNext(nullptr, nullptr), ++index) {
                if (LineIsEdge(*reader, edge)) {
                    dataSet = fileSet;
                    return true;
                }
            }
        }
        return false;
    }

    // The street of the pieces. Its handle is that of the first piece, from the main piece on
    // and wrapping round, whose ends lie apart: a piece that returns to its own start point
    // cannot be told by its end points from another such loop at that point. With no such
    // piece, the main piece's.
    bool ReadStreet(const std::vector<CUniqueEdge>& pieces, int32_t mainPiece,
                    StreetRecord& record) {
        if (pieces.empty()) {
            return false;
        }
        // A main piece outside the list, negative or too large, is replaced by the first piece.
        size_t main = mainPiece >= 0 && static_cast<size_t>(mainPiece) < pieces.size()
                          ? static_cast<size_t>(mainPiece)
                          : 0;
        for (size_t step = 0; step < pieces.size(); ++step) {
            const CUniqueEdge& piece = pieces[(main + step) % pieces.size()];
            if (piece.from.x != piece.to.x || piece.from.y != piece.to.y) {
                // With four pieces and main 3, a loop at 3 and an open piece at 0 give (3 + 1) % 4
                // = 0. The loop must end here, as further steps would count from the changed main.
                main = (main + step) % pieces.size();
                break;
            }
        }
        StreetRecord street;
        for (size_t i = 0; i < pieces.size(); ++i) {
            GeoDataCursor cursor;
            uint16_t dataSet = 0;
            int32_t index = 0;
            // One piece that cannot be found fails the whole street, so no street with a gap is
            // handed out.
            if (!FindEdge(pieces[i], cursor, dataSet, index)) {
                return false;
            }
            CLineReader& reader = *cursor.LineReader();
            // The attributes come from the first piece of the list, even if another piece gives
            // the handle.
            if (i == 0) {
                ReadStreetAttributes(reader, dataSet, street);
            }
            if (i == main) {
                street.m_handle = static_cast<int64_t>(
                    MakeObjectHandle(pieces[i].tileNumber, index, dataSet, -1));
            }
            street.AppendPiece(LinePoints(reader, pieces[i].tileNumber), i);
        }
        record = std::move(street);
        return true;
    }

    // The whole street that a road piece belongs to.
    bool ReadStreetOfPiece(ObjectHandle handle, StreetRecord& record) {
        CUniqueEdge piece;
        {
            // Lives in a block of its own, so that it is released before the chain search and the
            // lookups of the single pieces begin.
            GeoDataCursor cursor;
            if (!m_search.FindLineByHandle(handle, cursor) || cursor.LineReader() == nullptr ||
                cursor.LineReader()->IsEOF() ||
                GetLineEndNodes(*cursor.LineReader(), piece.from, piece.to) != 0) {
                return false;
            }
            piece.dataSetId = static_cast<int16_t>(GetHandleDataSetId(handle));
            piece.tileNumber = GetHandleTile(handle);
        }
        std::vector<CUniqueEdge> pieces;
        int32_t main = 0;
        if (!m_search.FindLineChainByEdge(piece, &pieces, &main)) {
            return false;
        }
        // The chain search can succeed without listing any piece. The piece asked for then makes
        // up the street by itself.
        if (pieces.empty()) {
            pieces.push_back(piece);
            main = 0;
        }
        if (!ReadStreet(pieces, main, record)) {
            return false;
        }
        // The street answers to the handle it was asked by.
        static_cast<StreetRecord&>(record).m_handle = static_cast<int64_t>(handle);
        return true;
    }

    std::vector<CDataAccess*> m_files;
    bool m_town;
    CGeoSearch m_search;
    std::unique_ptr<GeoResultList> m_hits;
};

} // namespace

// Null tells the caller that there is nothing to search. The list is copied but the files are only
// borrowed, so they have to outlive the source.
std::unique_ptr<SearchSource> MakeMapSearchSource(const std::vector<CDataAccess*>& files,
                                                  bool townLayer) {
    if (files.empty()) {
        return nullptr;
    }
    return std::make_unique<MapSearchSource>(files, townLayer);
}

} // namespace builtinlayers
