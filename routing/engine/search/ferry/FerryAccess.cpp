/*
 * Finds the ferry course between two points in five levels of line files and up to two borrowed
 * national data sets, and returns it as a polyline. Init must succeed before a search. MoveTo
 * tries a national ferry from the start, then the international files, then two national stumps
 * whose ends meet. The outcome is kept as indices into m_Candidates (start stump, best, end stump)
 * or as finished points in m_Trail. GetPolyline then walks the chosen candidates again with a
 * collecting visitor, so the candidate list and the national data must stay in place until it has
 * run.
 */
#include "routing/engine/search/ferry/FerryAccess.h"

#include "common/log/LogClient.h"
#include "kernel/geoaccess/access/DataAccess.h"
#include "kernel/geoaccess/access/DataAccessManager.h"
#include "kernel/geoaccess/records/LineReader.h"
#include "kernel/geoaccess/tiles/TileWalk.h"
#include "platform/fs/FileSystem.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>

namespace rtg {

namespace {

constexpr const char* kGeoAccess = "GeoAccess";
// A tile is 254 units wide and offsets run from 0 to 254. Offset 254 of one tile is therefore the
// same place as offset 0 of the next, which SwitchLevel relies on.
constexpr int32_t kTileUnits = 254;
constexpr int32_t kFerryLine = 7;
constexpr int32_t kNationalFerryLine = 10;
// These limits are squared distances, as returned by Squared: 1600 stands for 40 units, 169000000
// for 13000 and 10 for about 3.2.
constexpr double kNationalFerryLimit = 1600.0;
constexpr double kInternationalLimit = 169000000.0;
constexpr double kNearTerminal = 10.0;
// Lies above both search limits, so a search in which no candidate was reached fails the limit
// test without a case of its own.
constexpr double kUnreached = 1e17;

// The coordinates are subtracted as doubles, because a difference with a far point such as
// INT32_MIN would overflow in 32 bits.
double Squared(FerryPoint a, FerryPoint b) {
    const double dx = static_cast<double>(a.x) - b.x;
    const double dy = static_cast<double>(a.y) - b.y;
    return dx * dx + dy * dy;
}

// The absolute position of a level-0 point.
FerryPoint Absolute(const UniqueGeoID& point) {
    // FerryAbsolute takes the level plus one, so 1 stands for level 0.
    return FerryAbsolute(point.tileNumber, point.offset.x, point.offset.y, 1);
}

// The national data at levels 5 and 6 use the scale of level 0. Level 2 gives 3, whereas level 6
// gives 1.
int32_t LevelPlusOne(uint16_t level) {
    return level <= 4 ? level + 1 : 1;
}

// The points lie in one flat array, x before y, so point i is at 2i and 2i + 1. The node byte is
// set to 0 here; a caller that needs the real node takes it from the line's markers.
XYNOffset PointOf(const CLineReader& reader, int32_t i) {
    const int32_t* points = reader.GetPoints();
    return XYNOffset(static_cast<uint8_t>(points[2 * static_cast<ptrdiff_t>(i)]),
                     static_cast<uint8_t>(points[2 * static_cast<ptrdiff_t>(i) + 1]), 0);
}

// Leaves the node byte out, since PointOf does not fill it from the line.
bool SameXY(const XYNOffset& a, const XYNOffset& b) {
    return a.x == b.x && a.y == b.y;
}

void Info(const std::string& text) {
    LogText(kGeoAccess, loglevel::Trace, text.c_str());
}

// Appends points, leaving out a first point equal to the last one written.
void AppendPiece(std::vector<FerryPoint>& out, const std::vector<FerryPoint>& piece) {
    for (size_t i = 0; i < piece.size(); ++i) {
        if (i == 0 && !out.empty() && out.back() == piece[0]) {
            continue;
        }
        out.push_back(piece[i]);
    }
}

} // namespace

// The cursors are closed first because they work on the accesses released below. The accesses are
// given back only after a complete Init.
FerryAccess::~FerryAccess() {
    for (GeoDataCursor& cursor : m_Cursors) {
        cursor.Close();
    }
    m_Probe.Close();
    if (m_Owned && m_pManager != nullptr) {
        for (CDataAccess* access : m_Levels) {
            if (access != nullptr) {
                m_pManager->ReleaseDataAccess(access);
            }
        }
    }
}

// Opens the five level files of a folder. There must be exactly five matches, one for each final
// digit from 1 to 5; an additional matching file makes the call fail as a missing one does.
int32_t FerryAccess::Init(const WideString& folder, CDataAccessManager_Impl* manager) {
    m_pManager = manager;
    std::vector<std::u16string> names;
    std::u16string base(folder.CStr());
    if (!base.empty() && base.back() != u'/' && base.back() != u'\\') {
        base += u'/';
    }
    const std::u16string pattern = base + u"f_???.lv?";
    WIN32_FIND_DATAW data{};
    HANDLE search = FindFirstFileW(pattern.c_str(), &data);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
                names.emplace_back(data.cFileName);
            }
        } while (FindNextFileW(search, &data) != 0);
        FindClose(search);
    }
    if (names.size() != 5 || manager == nullptr) {
        return kFerryFilesMissing;
    }
    std::array<CDataAccess*, 5> levels{};
    for (const std::u16string& name : names) {
        // The last character of the name selects the level: a name ending in 3 goes to index 2. A
        // digit outside the range or one seen before gives back what has been opened so far.
        const char16_t last = name.back();
        if (last < u'1' || last > u'5' || levels[static_cast<size_t>(last - u'1')] != nullptr) {
            for (CDataAccess* access : levels) {
                if (access != nullptr) {
                    manager->ReleaseDataAccess(access);
                }
            }
            return kFerryFilesMissing;
        }
        CDataAccess* access = nullptr;
        const int32_t result =
            manager->GetDataAccess(WideString((base + name).c_str()), access, true, true);
        if (result != 0 || access == nullptr) {
            for (CDataAccess* open : levels) {
                if (open != nullptr) {
                    manager->ReleaseDataAccess(open);
                }
            }
            // An error of the manager is passed on as it is; a null access without an error is
            // reported as missing files.
            return result != 0 ? result : kFerryFilesMissing;
        }
        levels[static_cast<size_t>(last - u'1')] = access;
    }
    // The members are set only once all five files are open. After a failure they keep their
    // former values, so the destructor does not release accesses that were already given back
    // here.
    m_Levels = levels;
    m_Owned = true;
    // Newer ferry files carry teleporter ids in their line names. The version test compares
    // major, minor and build one by one, not as a version order; stored files may rely on it.
    int32_t major = 0;
    int32_t minor = 0;
    int32_t build = 0;
    m_Levels[0]->GetCommonMetaInfo().GetVersion(major, minor, build);
    m_TeleporterIds = major > 0 && minor > 3 && build > 4;
    return 0;
}

// The three indices point into the candidate list, so they must be reset whenever that list is
// cleared. With dropNational false the national pointers survive, which TryNationalFerryFirst
// needs for the steps that follow it.
void FerryAccess::Reset(bool dropNational) {
    m_Best = -1;
    m_StartStump = -1;
    m_EndStump = -1;
    m_Candidates.Clear();
    m_Segments.clear();
    m_Trail.clear();
    if (dropNational) {
        // The national map data are borrowed for one search: their cursors let go of them
        // while they are still open.
        m_Cursors[5].Close();
        m_Cursors[6].Close();
        m_pNational1 = nullptr;
        m_pNational2 = nullptr;
    }
}

// Levels 0 to 4 are the international files, 5 is the national data of the start and 6 that of the
// destination.
CDataAccess* FerryAccess::AccessOf(uint16_t level) const {
    if (level <= 4) {
        return m_Levels[level];
    }
    return level == 5 ? m_pNational1 : m_pNational2;
}

// Returns null when there is no data for the level or tile, which callers treat as an empty tile.
// The reader belongs to the cursor of that level, so take what you need from it before loading
// another tile of the same level.
CLineReader* FerryAccess::LoadTile(uint16_t level, uint32_t tile) {
    CDataAccess* access = AccessOf(level);
    if (access == nullptr || level >= m_Cursors.size()) {
        return nullptr;
    }
    return m_Cursors[level].PositionLines(access, tile);
}

bool FerryAccess::TileExists(uint16_t level, uint32_t tile) {
    CDataAccess* access = AccessOf(level);
    // Uses a cursor of its own, so that a mere test does not move the level's cursor away from the
    // line a trail is being read from.
    const bool exists = access != nullptr && m_Probe.PositionLines(access, tile) != nullptr;
    m_Probe.Close();
    return exists;
}

// Counts the lines of lineType that touch the iterator's point, leaving out the piece just walked
// and lines with other names. With stopAtFirst it returns at the first hit and leaves the reader
// on that line, so the caller can read the piece through found.
int32_t FerryAccess::CountTrails(MultiLevelIterator& it, int32_t lineType, bool stopAtFirst,
                                 CLineReader** found) {
    CLineReader* reader = LoadTile(it.level, it.tile);
    if (reader == nullptr) {
        return 0;
    }
    int32_t count = 0;
    bool cont = false;
    // On national data a point is a node: x, y and its node byte (the line end's marker), so a
    // line of another node at the same place (a bridge over the course) does not touch it.
    const int32_t node = it.level > 4 ? it.point.n : -1;
    while (reader->FindLine(it.point.x, it.point.y, node, -1, -1, -1, cont) == 0) {
        // The first call starts the search in the tile and the later ones continue it. Without
        // this the loop would find the same line again and again.
        cont = true;
        const int32_t points = reader->GetPointCount();
        if (points <= 0) {
            continue;
        }
        if (reader->GetValueK() != lineType) {
            // A line of another type at the point of an ordinary ferry line means that the ferry
            // has come ashore. The result is 0 even if matching lines were counted before, and
            // clearing borderFlags stops the look into neighbouring tiles. For the national type
            // such lines are merely skipped.
            if (lineType == kFerryLine) {
                m_Sink.Point(5, {it.point.x, it.point.y}, "Abort: ReachedLand", 10);
                it.borderFlags = 0;
                return 0;
            }
            continue;
        }
        const XYNOffset first = PointOf(*reader, 0);
        const XYNOffset last = PointOf(*reader, points - 1);
        // The piece just walked also touches the point and would otherwise be counted as its own
        // continuation. It is compared in both directions, as a line may be stored either way, and
        // only within the same tile, because offsets are local to a tile.
        const bool samePiece = it.tile == it.previousTile &&
                               ((SameXY(first, it.previousPoint) && SameXY(last, it.point)) ||
                                (SameXY(last, it.previousPoint) && SameXY(first, it.point)));
        if (samePiece || !LineMatches(*reader)) {
            continue;
        }
        ++count;
        if (stopAtFirst) {
            if (found != nullptr) {
                *found = reader;
            }
            return count;
        }
    }
    return count;
}

// Moves the iterator to the same place on another level that has not been visited yet. Each level
// is coarser than the one below by a factor of 4, so the point is first scaled to level 0. Offset
// 10 in column 1 of level 1 gives (10 + 254) * 4 = 1056, which is column 4, offset 40 on level 0
// and column 0, offset 66 on level 2.
bool FerryAccess::SwitchLevel(MultiLevelIterator& it) {
    const int32_t shift = it.level <= 4 ? 2 * it.level : 0;
    const int64_t absX = (int64_t{it.point.x} + kTileUnits * int64_t{it.tile >> 16}) << shift;
    const int64_t absY = (int64_t{it.point.y} + kTileUnits * int64_t{it.tile & 0xFFFF}) << shift;
    for (uint16_t i = 0; i <= 4; ++i) {
        if ((it.levelMask & (1U << i)) == 0) {
            continue;
        }
        const int64_t x = absX >> (2 * i);
        const int64_t y = absY >> (2 * i);
        int64_t column = x / kTileUnits;
        int64_t row = y / kTileUnits;
        int64_t ox = x - column * kTileUnits;
        int64_t oy = y - row * kTileUnits;
        const auto number = [](int64_t c, int64_t r) {
            return static_cast<uint32_t>((c & 0xFFFF) << 16 | (r & 0xFFFF));
        };
        // A point at offset 0 also lies at offset 254 of the neighbouring tile, and the line may
        // be stored there. The point's own tile is tried first, then the neighbours across each
        // border and, for a corner, the diagonal one; the first tile that exists is taken.
        std::vector<std::tuple<int64_t, int64_t, int64_t, int64_t>> tries = {{column, row, ox, oy}};
        if (ox == 0 && column > 0) {
            tries.emplace_back(column - 1, row, kTileUnits, oy);
        }
        if (oy == 0 && row > 0) {
            tries.emplace_back(column, row - 1, ox, kTileUnits);
        }
        if (ox == 0 && oy == 0 && column > 0 && row > 0) {
            tries.emplace_back(column - 1, row - 1, kTileUnits, kTileUnits);
        }
        for (const auto& [c, r, px, py] : tries) {
            if (!TileExists(i, number(c, r))) {
                continue;
            }
            it.level = i;
            // Clearing the bit lets each level be entered at most once per point, which is what
            // ends the loops in CheckTrailCount and TraceTrail.
            it.levelMask = static_cast<uint8_t>(it.levelMask & ~(1U << i));
            it.tile = it.startTile = number(c, r);
            it.point = it.startPoint =
                XYNOffset(static_cast<uint8_t>(px), static_cast<uint8_t>(py), 255);
            return true;
        }
    }
    return false;
}

// Adds up the continuations at a point over the neighbouring tiles and, for international data,
// over the other levels. Two or more mean a branch, where the course would be ambiguous. A sum of
// 0 is no error here; TraceTrail finds out for itself that the trail ends.
int32_t FerryAccess::CheckTrailCount(const MultiLevelIterator& it, int32_t lineType) {
    // Counting uses up the border flags and the level mask. It runs on a copy so that TraceTrail
    // can search the same positions again to fetch the piece.
    MultiLevelIterator copy = it;
    int32_t sum = 0;
    const bool national = it.level > 4;
    for (;;) {
        if (copy.borderFlags != 0) {
            copy.NextBorderPosition();
        } else if (national || !SwitchLevel(copy)) {
            break;
        }
        sum += CountTrails(copy, lineType, false, nullptr);
    }
    if (sum >= 2) {
        Info("Trailcount=" + std::to_string(sum) + " > 1 in tile (" +
             std::to_string(it.tile >> 16) + "," + std::to_string(it.tile & 0xFFFF) + ") pos (" +
             std::to_string(it.point.x) + "," + std::to_string(it.point.y) + ")");
        Info("Aborting trace of Ferry");
        m_Sink.Point(6, {it.point.x, it.point.y}, "Abort: Trailcount > 1", 10);
        return kBranchingTrail;
    }
    return 0;
}

// Walks a trail from the candidate's second end, piece by piece, and hands each piece to the
// visitor, which decides whether to go on. The trail ends with visitor.Result and 0 when the
// visitor stops, nothing continues or a piece comes up twice. A branch returns kBranchingTrail
// without calling Result.
int32_t FerryAccess::TraceTrail(size_t index, FerryTraceVisitor& visitor) {
    FerryCandidate& candidate = m_Candidates[index];
    const bool national = candidate.level > 4;
    // International candidates are followed along ordinary ferry lines, while a national one keeps
    // to the type of its own first line.
    const int32_t lineType = national ? candidate.lineType : kFerryLine;
    MultiLevelIterator it;
    it.level = candidate.level;
    it.previousTile = candidate.tile;
    // The candidate's own line counts as the piece just walked, with its first end as the previous
    // point. Otherwise the first count at the second end would include it.
    it.previousPoint = candidate.firstEnd;
    it.SetStart(candidate.tile, candidate.secondEnd, national);
    CLineReader* reader = LoadTile(candidate.level, candidate.tile);
    const bool found =
        reader != nullptr &&
        (reader->FindLine(candidate.firstEnd.x, candidate.firstEnd.y, -1, candidate.secondEnd.x,
                          candidate.secondEnd.y, -1, false) == 0 ||
         reader->FindLine(candidate.secondEnd.x, candidate.secondEnd.y, -1, candidate.firstEnd.x,
                          candidate.firstEnd.y, -1, false) == 0);
    if (!found) {
        visitor.Result(candidate);
        return 0;
    }
    // Every piece is taken once: a trail that comes back to a piece it walked ends there.
    std::set<std::tuple<uint16_t, uint32_t, uint32_t>> taken;
    // The two ends are ordered before packing, so a piece has the same key in either direction:
    // (1,2) and (3,4) give 258 and 772 whichever comes first.
    const auto keyOf = [](uint16_t level, uint32_t tile, const XYNOffset& a, const XYNOffset& b) {
        const uint32_t low = std::min(a.x << 8 | a.y, b.x << 8 | b.y);
        const uint32_t high = std::max(a.x << 8 | a.y, b.x << 8 | b.y);
        return std::make_tuple(level, tile, low << 16 | high);
    };
    taken.insert(keyOf(candidate.level, candidate.tile, candidate.firstEnd, candidate.secondEnd));
    if (national) {
        // The next piece begins at the node of the candidate's far end.
        it.point.n = it.startPoint.n =
            candidate.forward != 0 ? reader->GetEndMarker() : reader->GetStartMarker();
    }
    if (!visitor.Check(candidate.tile, LevelPlusOne(candidate.level), *reader,
                       candidate.forward != 0)) {
        // A visitor that is done with this piece ends the trail here: no neighbouring tile and
        // no other level is looked at from this end. Looking at the other levels would show the
        // visitor further pieces after it said stop, overwriting what it found, and a branch
        // there would abort a trail that had already ended.
        it.borderFlags = 0;
        it.levelMask = 0;
    }
    for (;;) {
        // The check for a branch comes before the step, since the search below stops at its first
        // hit and would not notice a second one.
        if (CheckTrailCount(it, lineType) != 0) {
            // Makes the candidate unusable: the maximum distance cannot win in
            // ChooseBestCandidate, and a point count of 0 makes ImproveWithNationalStump,
            // ConnectNationalStumps and CandidatePoints pass it over.
            candidate.distance = std::numeric_limits<double>::max();
            candidate.pointCount = 0;
            candidate.endX = candidate.startX;
            candidate.endY = candidate.startY;
            return kBranchingTrail;
        }
        CLineReader* piece = nullptr;
        // Goes through the same positions as the check above, this time on the real iterator, and
        // stops where the continuation lies. If the visitor has stopped and both masks are 0, it
        // ends at once through Result.
        for (;;) {
            if (it.borderFlags != 0) {
                it.NextBorderPosition();
            } else if (national || !SwitchLevel(it)) {
                Info("Trailcount = 0 in tile (" + std::to_string(it.tile >> 16) + "," +
                     std::to_string(it.tile & 0xFFFF) + ") pos (" + std::to_string(it.point.x) +
                     "," + std::to_string(it.point.y) + ")");
                Info("Ending trace of Ferry");
                m_Sink.Point(7, {it.point.x, it.point.y}, "End: Trailcount = 0 Distance < max", 10);
                visitor.Result(candidate);
                return 0;
            }
            if (CountTrails(it, lineType, true, &piece) == 1) {
                break;
            }
        }
        const int32_t points = piece->GetPointCount();
        const XYNOffset first = PointOf(*piece, 0);
        const XYNOffset last = PointOf(*piece, points - 1);
        // Tells whether the piece is walked in its stored direction. On national data the place
        // alone is not enough, because different nodes can share x and y, so the start marker must
        // match as well.
        const bool forward =
            SameXY(first, it.point) && (!national || piece->GetStartMarker() == it.point.n);
        // Comes before the visitor sees the piece, so a ring ends without its first piece being
        // handed over twice.
        if (!taken.insert(keyOf(it.level, it.tile, first, last)).second) {
            visitor.Result(candidate);
            return 0;
        }
        if (!visitor.Check(it.tile, LevelPlusOne(it.level), *piece, forward)) {
            visitor.Result(candidate);
            return 0;
        }
        // Computed before SetStart moves the iterator to the far end, as the trace line needs both
        // ends of the piece.
        const FerryPoint from =
            FerryAbsolute(it.tile, it.point.x, it.point.y, LevelPlusOne(it.level));
        XYNOffset other = forward ? last : first;
        if (national) {
            other.n = forward ? piece->GetEndMarker() : piece->GetStartMarker();
        }
        // The present position must be saved before SetStart replaces it; CountTrails uses it to
        // leave out this piece at the next point.
        it.previousTile = it.tile;
        it.previousPoint = it.point;
        it.SetStart(it.tile, other, national);
        m_Sink.Line(0, from, FerryAbsolute(it.tile, other.x, other.y, LevelPlusOne(it.level)));
    }
}

// Gathers lines with a marked start or end in the tiles around the point, on all five levels.
// Names are not tested here; they come into play when TraceTrail looks for the next pieces.
bool FerryAccess::CollectCandidates(const UniqueGeoID& point) {
    const FerryPoint at = Absolute(point);
    for (uint16_t level = 0; level <= 4; ++level) {
        if (m_Levels[level] == nullptr) {
            continue;
        }
        // Each level has tiles four times as wide as the one below, hence two bits per level:
        // column 100 on level 0 lies in column 25 on level 1.
        const int32_t column = (at.x / kTileUnits) >> (2 * level);
        const int32_t row = (at.y / kTileUnits) >> (2 * level);
        // The tiles of level 0 are the smallest, so 13 by 13 of them are searched, against 3 by 3
        // on the higher levels.
        const int32_t e = level == 0 ? 6 : 1;
        for (int32_t c = column - e; c <= column + e; ++c) {
            for (int32_t r = row - e; r <= row + e; ++r) {
                // Column and row share one 32-bit tile number with 16 bits each, so a value
                // outside that range would name a different tile.
                if (c < 0 || r < 0 || c > 0xFFFF || r > 0xFFFF) {
                    continue;
                }
                const uint32_t tile = static_cast<uint32_t>(c) << 16 | static_cast<uint32_t>(r);
                CLineReader* reader = LoadTile(level, tile);
                if (reader == nullptr) {
                    continue;
                }
                for (int32_t step = reader->MoveFirst(); step == 0;
                     step = reader->MoveNext(nullptr, nullptr)) {
                    const int32_t count = reader->GetPointCount();
                    if (count <= 0 || (!reader->GetStartFlag() && !reader->GetEndFlag())) {
                        continue;
                    }
                    FerryCandidate candidate;
                    candidate.level = level;
                    candidate.tile = tile;
                    const XYNOffset first = PointOf(*reader, 0);
                    const XYNOffset last = PointOf(*reader, count - 1);
                    // The marked end becomes the first end and the trail leaves through the other
                    // one. If both ends are marked, the line's last point is taken as the
                    // beginning.
                    const bool fromSecond = reader->GetEndFlag();
                    candidate.firstEnd = fromSecond ? last : first;
                    candidate.secondEnd = fromSecond ? first : last;
                    candidate.forward = fromSecond ? 0 : 1;
                    candidate.pointCount = static_cast<uint32_t>(count);
                    const FerryPoint a =
                        FerryAbsolute(tile, candidate.firstEnd.x, candidate.firstEnd.y, level + 1);
                    const FerryPoint b = FerryAbsolute(tile, candidate.secondEnd.x,
                                                       candidate.secondEnd.y, level + 1);
                    candidate.startX = a.x;
                    candidate.startY = a.y;
                    candidate.endX = b.x;
                    candidate.endY = b.y;
                    candidate.lineType = kFerryLine;
                    if (!m_Candidates.Append(candidate)) {
                        // When the list takes no more candidates, the search goes on with those it
                        // has. The result refers to the whole list, including older entries, which
                        // is why callers also compare the count with the one they noted before.
                        return m_Candidates.Count() != 0;
                    }
                }
            }
        }
    }
    return m_Candidates.Count() != 0;
}

// Adds the national ferry lines that touch the point exactly, looking only in the point's own
// tile. The access is stored under level 5 or 6 first, because LoadTile finds it through that
// member.
bool FerryAccess::CollectNationalStumps(CDataAccess* access, const UniqueGeoID& point,
                                        bool towardStart) {
    const uint16_t level = towardStart ? 5 : 6;
    (towardStart ? m_pNational1 : m_pNational2) = access;
    CLineReader* reader = LoadTile(level, point.tileNumber);
    if (reader == nullptr) {
        return false;
    }
    bool added = false;
    for (int32_t step = reader->MoveFirst(); step == 0; step = reader->MoveNext(nullptr, nullptr)) {
        const int32_t type = reader->GetValueK();
        const int32_t count = reader->GetPointCount();
        if ((type != kFerryLine && type != kNationalFerryLine) || count <= 0) {
            continue;
        }
        const XYNOffset first = PointOf(*reader, 0);
        const XYNOffset last = PointOf(*reader, count - 1);
        bool forward = false;
        // The end at the point must not carry marker 1. If both ends qualify, the line is taken in
        // its stored direction, since the first point is tested first.
        if (SameXY(first, point.offset) && reader->GetStartMarker() != 1) {
            forward = true;
        } else if (!(SameXY(last, point.offset) && reader->GetEndMarker() != 1)) {
            continue;
        }
        FerryCandidate candidate;
        candidate.level = level;
        candidate.tile = point.tileNumber;
        candidate.firstEnd = forward ? first : last;
        candidate.secondEnd = forward ? last : first;
        candidate.forward = forward ? 1 : 0;
        candidate.pointCount = static_cast<uint32_t>(count);
        const FerryPoint a =
            FerryAbsolute(point.tileNumber, candidate.firstEnd.x, candidate.firstEnd.y, 1);
        const FerryPoint b =
            FerryAbsolute(point.tileNumber, candidate.secondEnd.x, candidate.secondEnd.y, 1);
        candidate.startX = a.x;
        candidate.startY = a.y;
        candidate.endX = b.x;
        candidate.endY = b.y;
        candidate.lineType = type;
        if (!m_Candidates.Append(candidate)) {
            break;
        }
        added = true;
    }
    return added;
}

// Traces the candidates from first up to end and returns the index of the one that comes closest
// to the target, or -1 if the best is beyond the limit. Distances and limit are squared. On equal
// distance the earlier candidate stays, and a distance equal to the limit is still accepted.
int32_t FerryAccess::ChooseBestCandidate(size_t first, size_t end, FerryPoint target,
                                         double limit) {
    double best = kUnreached;
    int32_t index = -1;
    for (size_t i = first; i < end && i < m_Candidates.Count(); ++i) {
        StopAtEndPoint visitor(target);
        if (TraceTrail(i, visitor) == 0 && m_Candidates[i].distance < best) {
            best = m_Candidates[i].distance;
            index = static_cast<int32_t>(i);
        }
    }
    if (best > limit) {
        LogText(kGeoAccess, loglevel::Error,
                "Err:Cannot find suitable Ferry with distance < distanceMax");
        LogText(kGeoAccess, loglevel::Error,
                ("Err:Cannot find suitable Ferry with distance < " +
                 std::to_string(limit > 0 ? std::sqrt(limit) : 0.0))
                    .c_str());
        // An index can be set although the limit is exceeded. The candidate is then written to the
        // log to show how far off it was, with the root taken because the stored distance is
        // squared.
        if (index >= 0) {
            const FerryCandidate& c = m_Candidates[static_cast<size_t>(index)];
            LogText(kGeoAccess, loglevel::Error, "The best candidate is:");
            LogText(kGeoAccess, loglevel::Error,
                    ("  Start: (" + std::to_string(c.startX) + "," + std::to_string(c.startY) + ")")
                        .c_str());
            LogText(
                kGeoAccess, loglevel::Error,
                ("  End: (" + std::to_string(c.endX) + "," + std::to_string(c.endY) + ")").c_str());
            LogText(kGeoAccess, loglevel::Error,
                    ("  TileID: (" + std::to_string(c.tile) + ")").c_str());
            LogText(kGeoAccess, loglevel::Error,
                    ("  Distance: (" + std::to_string(std::sqrt(c.distance)) + ")").c_str());
        }
        return -1;
    }
    return index;
}

// Looks for a national line that closes the gap between the terminal and the end of the ferry
// already found. A gap of 3 units (9 squared) is left alone, one of 4 (16 squared) is tried. New
// stumps go behind the existing candidates, so m_Best stays valid.
int32_t FerryAccess::ImproveWithNationalStump(CDataAccess* access, const UniqueGeoID& terminal,
                                              FerryPoint candidateEnd, bool towardStart) {
    if (access == nullptr || Squared(Absolute(terminal), candidateEnd) <= kNearTerminal) {
        return -1;
    }
    Info("         try to improve using national ferry stump");
    const size_t first = m_Candidates.Count();
    if (!CollectNationalStumps(access, terminal, towardStart) || first >= m_Candidates.Count()) {
        return -1;
    }
    FerryPoint target = candidateEnd;
    StopAtNearestPoint visitor(&target, &m_Sink);
    // Only the first stump that was added is followed. A point count of 0 afterwards means that it
    // gave no usable course, for example because it branched.
    TraceTrail(first, visitor);
    if (m_Candidates[first].pointCount != 0) {
        Info("         found candidate");
        return static_cast<int32_t>(first);
    }
    return -1;
}

// Covers the case where both points have the same level and one national data set holds the whole
// ferry. The trail must come within 40 units of the destination, far closer than for international
// ferries.
int32_t FerryAccess::TryNationalFerryFirst(const UniqueGeoID& start,
                                           const UniqueGeoID& destination) {
    if (m_pNational1 == nullptr || start.level != destination.level) {
        return kNoFerry;
    }
    Info("//try national ferry first:");
    const size_t first = m_Candidates.Count();
    if (!CollectNationalStumps(m_pNational1, start, true)) {
        return kNoFerry;
    }
    const int32_t chosen = ChooseBestCandidate(first, m_Candidates.Count(), Absolute(destination),
                                               kNationalFerryLimit);
    if (chosen >= 0) {
        m_StartStump = chosen;
        Info("    Found national ferry first -> return");
        return 0;
    }
    // Drops the rejected stumps so that the international search starts with an empty list, but
    // keeps the national data for the later attempts.
    Reset(false);
    return kNoFerry;
}

// Without the name filter every line matches. CountTrails and FillSegments both ask here, so
// m_UseNames must be set before either of them runs.
bool FerryAccess::LineMatches(CLineReader& reader) {
    if (!m_UseNames) {
        return true;
    }
    const Utf8String name = reader.GetStoredName();
    return MatchesTeleporterName(m_UseNames, m_Names, std::string(name.CStr()));
}

// With teleporter ids, it first traces candidates under the name filter and, if that fails, chains
// all lines with matching names. The search without names runs only if the files carry no ids or
// fewer than two points qualify as ends. The list of points must not be empty.
int32_t FerryAccess::FindInternationalFerry(const std::vector<UniqueGeoID>& points) {
    m_Best = -1;
    m_Trail.clear();
    int32_t result = kNoFerry;
    if (m_TeleporterIds) {
        std::vector<const UniqueGeoID*> ends;
        for (const UniqueGeoID& point : points) {
            // The first two points with node byte 255 serve as the ends; points between them with
            // other values are passed over.
            if (point.offset.n == 255 && ends.size() < 2) {
                ends.push_back(&point);
            }
        }
        if (ends.size() < 2) {
            result = kNoTeleporterEnds;
        } else {
            m_Names = MakeTeleporterNames(*ends[0], *ends[1]);
            Info("// find ferry in international ferries with old algorithm with teleporter IDs:");
            m_UseNames = true;
            const size_t first = m_Candidates.Count();
            if (CollectCandidates(*ends[0]) && first < m_Candidates.Count()) {
                m_Best = ChooseBestCandidate(first, m_Candidates.Count(), Absolute(*ends[1]),
                                             kInternationalLimit);
            }
            if (m_Best >= 0) {
                result = 0;
            } else {
                Info("// find ferry in international ferries with new algorithm:");
                m_UseNames = true;
                result = FindInternationalFerryByTeleporterId(*ends[0], *ends[1]);
            }
        }
    }
    if (!m_TeleporterIds || result == kNoTeleporterEnds) {
        Info("// find ferry in international ferries with old algorithm without teleporter IDs:");
        m_UseNames = false;
        const size_t first = m_Candidates.Count();
        if (CollectCandidates(points.front()) && first < m_Candidates.Count()) {
            m_Best = ChooseBestCandidate(first, m_Candidates.Count(), Absolute(points.back()),
                                         kInternationalLimit);
        }
        result = m_Best >= 0 ? 0 : kNoFerry;
    }
    // Remembers whether the filter was on, because CandidatePoints must retrace the best candidate
    // under the same condition. Otherwise a line with another name could show up as a branch and
    // cut the course short.
    if (result != kNoFerry) {
        m_NamesUsedForBest = m_UseNames;
    }
    m_UseNames = false;
    return result;
}

// Reads the tiles of all five levels and keeps each ferry line with a matching name as a segment,
// with its points in absolute units. It needs the name filter switched on and at least one name
// that is not empty.
int32_t FerryAccess::FillSegments() {
    if (!m_UseNames || (m_Names.first.empty() && m_Names.second.empty())) {
        return kNoNames;
    }
    for (uint16_t level = 0; level <= 4; ++level) {
        CDataAccess* access = m_Levels[level];
        size_t before = m_Segments.size();
        if (access != nullptr && access->Access() == 0) {
            std::vector<uint32_t> tiles;
            // The tile numbers are copied while the access is held, and it is given back before
            // the loop that reads the tiles through the level's cursor.
            TileRangeWalk walk(&access->GetTileSet(), 0, 0xFFFF, 0xFFFF, 0);
            for (bool more = walk.First(); more; more = walk.Next()) {
                tiles.push_back(walk.Tile());
            }
            access->Unaccess();
            for (const uint32_t tile : tiles) {
                CLineReader* reader = LoadTile(level, tile);
                if (reader == nullptr) {
                    continue;
                }
                for (int32_t step = reader->MoveFirst(); step == 0;
                     step = reader->MoveNext(nullptr, nullptr)) {
                    const int32_t type = reader->GetValueK();
                    const int32_t count = reader->GetPointCount();
                    if ((type != kFerryLine && type != kNationalFerryLine) || count <= 0 ||
                        !LineMatches(*reader)) {
                        continue;
                    }
                    FerrySegment segment;
                    segment.level = level;
                    segment.tile = tile;
                    // The position in the unsorted list. ChainSegments reorders the segments
                    // later, and its trace text still shows this number.
                    segment.index = static_cast<uint32_t>(m_Segments.size());
                    const int32_t* points = reader->GetPoints();
                    for (int32_t i = 0; i < count; ++i) {
                        const FerryPoint p =
                            FerryAbsolute(tile, points[2 * static_cast<ptrdiff_t>(i)],
                                          points[2 * static_cast<ptrdiff_t>(i) + 1], level + 1);
                        if (i == 0) {
                            segment.first = p;
                        } else if (i == count - 1) {
                            segment.last = p;
                        } else {
                            segment.inner.push_back(p);
                        }
                    }
                    // A line with one point fills only first in the loop above, so last is set
                    // here; ChainSegments measures the distance to both ends.
                    if (count == 1) {
                        segment.last = segment.first;
                    }
                    segment.pointCount = static_cast<uint32_t>(count);
                    segment.firstMark = reader->GetStartFlag() ? 1 : 0;
                    segment.lastMark = reader->GetEndFlag() ? 1 : 0;
                    m_Segments.push_back(std::move(segment));
                }
            }
        }
        if (!m_Sink.Empty()) {
            char text[64];
            std::snprintf(text, sizeof text, "%u Segments im Level %2u",
                          static_cast<unsigned>(m_Segments.size() - before),
                          static_cast<unsigned>(level));
            m_Sink.Point(11, {}, text, 0);
        }
    }
    return m_Segments.empty() ? kNoNamedSegment : 0;
}

int32_t FerryAccess::FindInternationalFerryByTeleporterId(const UniqueGeoID& first,
                                                          const UniqueGeoID& second) {
    LogFerryTimed("Start findInternationalFerryByTeleporterID");
    m_UseNames = true;
    const FerryPoint a = Absolute(first);
    const FerryPoint b = Absolute(second);
    // The squared distance between the terminals is the yardstick by which AddPolylinePiece
    // recognises a long jump.
    m_BigJumpLimit = Squared(a, b);
    m_Segments.clear();
    int32_t result = FillSegments();
    LogFerryTimed("findInternationalFerryByTeleporterID : "
                  "fillSgmsForInternationalTeleporterWithTeleporterID.\nFound " +
                  std::to_string(m_Segments.size()) + " Segments with Teleportername " +
                  m_Names.first + " OR " + m_Names.second);
    if (result == 0) {
        result = ChainSegments(a, b);
        // A partly built trail must not remain, since MoveTo and GetPolyline take any trail that
        // is not empty for a result.
        if (result != 0) {
            m_Trail.clear();
        }
    }
    LogFerryTimed("End findInternationalFerryByTeleporterID");
    return result;
}

// Reports a sharp turn at b to the trace sink and does not change the course. With distances along
// the axes, a right angle (0,0), (10,0), (10,10) gives 20 against 20 and passes, while turning
// back to (2,0) gives 18 against 2 and is reported.
void FerryAccess::CheckAcuteAngle(FerryPoint a, FerryPoint b, FerryPoint c) {
    const auto manhattan = [](FerryPoint p, FerryPoint q) {
        return std::abs(static_cast<double>(p.x) - q.x) + std::abs(static_cast<double>(p.y) - q.y);
    };
    const double ab = manhattan(a, b);
    const double bc = manhattan(b, c);
    const double ac = manhattan(a, c);
    if (ab + bc > 1.2 * ac && !m_Sink.Empty()) {
        char text[160];
        std::snprintf(text, sizeof text,
                      " AcuteAngle > max, Length in briskunits: a=%.0f, b=%.0f, c=%.0f", ab, bc,
                      ac);
        m_Sink.Point(9, b, text, 0);
    }
}

// Appends a segment that already points in the walking direction. A gap to the previous piece is
// bridged by a straight line, simply by adding the next point.
void FerryAccess::AddPolylinePiece(const FerrySegment& segment) {
    if (!m_Trail.empty() && !(m_Trail.back() == segment.first)) {
        // Jumps longer than about 0.71 of the distance between the terminals are reported. With
        // terminals 1000 units apart, 708 is reported (2 * 501264 > 1000000) and 707 is not. The
        // point is added in either case.
        if (2.0 * Squared(m_Trail.back(), segment.first) > m_BigJumpLimit) {
            m_Sink.Point(4, m_Trail.back(), "StartBigAirLine", 0);
            m_Sink.Line(2, m_Trail.back(), segment.first);
        }
        if (m_Trail.size() >= 2) {
            CheckAcuteAngle(m_Trail[m_Trail.size() - 2], m_Trail.back(), segment.first);
        }
    }
    // A joint is kept once.
    if (m_Trail.empty() || !(m_Trail.back() == segment.first)) {
        m_Trail.push_back(segment.first);
    }
    m_Trail.insert(m_Trail.end(), segment.inner.begin(), segment.inner.end());
    if (segment.pointCount > 1) {
        m_Trail.push_back(segment.last);
    }
}

// Orders the loose segments into one course by going from the current end to the nearest remaining
// segment each time. It begins at the marked end nearest to a and stops at the one nearest to b.
int32_t FerryAccess::ChainSegments(FerryPoint a, FerryPoint b) {
    // The marked ends nearest to both terminals; on equal distance the later one wins.
    double bestA = std::numeric_limits<double>::max();
    double bestB = std::numeric_limits<double>::max();
    FerryPoint nearA;
    FerryPoint nearB;
    int32_t looked = 0;
    for (const FerrySegment& segment : m_Segments) {
        for (const auto& [marked, end] : {std::pair{segment.firstMark != 0, segment.first},
                                          std::pair{segment.lastMark != 0, segment.last}}) {
            if (!marked) {
                continue;
            }
            ++looked;
            if (Squared(end, a) <= bestA) {
                bestA = Squared(end, a);
                nearA = end;
            }
            if (Squared(end, b) <= bestB) {
                bestB = Squared(end, b);
                nearB = end;
            }
        }
    }
    // Two different marked ends are needed; with a single one the course would have no length.
    if (looked < 2 || nearA == nearB) {
        return kNoFerry;
    }
    FerryPoint current = nearA;
    // The segments before i are already placed. The distances of the rest depend on the current
    // end, so they are computed and sorted anew in each round, and the nearest one moves to
    // position i.
    for (size_t i = 0; i < m_Segments.size(); ++i) {
        for (size_t j = i; j < m_Segments.size(); ++j) {
            FerrySegment& s = m_Segments[j];
            const double toFirst = Squared(current, s.first);
            const double toLast = Squared(current, s.last);
            s.reversed = toLast < toFirst ? 1 : 0;
            s.distance = std::min(toFirst, toLast);
        }
        std::stable_sort(
            m_Segments.begin() + static_cast<std::ptrdiff_t>(i), m_Segments.end(),
            [](const FerrySegment& x, const FerrySegment& y) { return x.distance < y.distance; });
        FerrySegment& next = m_Segments[i];
        // The segment is turned so that its nearer end comes first. Points, ends and marks must be
        // turned together, or the polyline would run back and forth within the piece.
        if (next.reversed != 0) {
            std::swap(next.first, next.last);
            std::reverse(next.inner.begin(), next.inner.end());
            std::swap(next.firstMark, next.lastMark);
            next.reversed = 0;
        }
        if (!m_Sink.Empty()) {
            char text[96];
            std::snprintf(
                text, sizeof text, " %6d;%6d; Index:%4d; Lv=%2d; Dist=%16.0f;",
                static_cast<int32_t>(next.tile >> 16), static_cast<int32_t>(next.tile & 0xFFFF),
                static_cast<int32_t>(next.index), static_cast<int32_t>(next.level), next.distance);
            m_Sink.Point(11, next.first, text, 0);
        }
        AddPolylinePiece(next);
        // Segments not yet placed are left out once the target end is reached. As nearB is an end
        // of one of the segments, the loop meets it with the last one at the latest.
        if (next.first == nearB || next.last == nearB) {
            return 0;
        }
        current = next.last;
    }
    return 0;
}

// The counterpart to TryNationalFerryFirst for points of different levels: one stump from each
// national data set, joined where their far ends lie close together.
int32_t FerryAccess::ConnectNationalStumps(const UniqueGeoID& start,
                                           const UniqueGeoID& destination) {
    if (m_pNational1 == nullptr || m_pNational2 == nullptr || start.level == destination.level) {
        return kNoFerry;
    }
    Info("// no ferry in international ferries, try connect via national stumbs");
    const size_t first = m_Candidates.Count();
    if (!CollectNationalStumps(m_pNational1, start, true)) {
        Info("// Could not connect national stumbs");
        return kNoFerry;
    }
    // Splits the list: start stumps are in first to k - 1, destination stumps from k on. The
    // pairing below depends on this order of collection.
    const size_t k = m_Candidates.Count();
    if (!CollectNationalStumps(m_pNational2, destination, false)) {
        return 0;
    }
    // Follows every destination stump to its end; the choice itself is not used.
    ChooseBestCandidate(k, m_Candidates.Count(), {INT32_MIN, INT32_MIN}, 0.0);
    for (size_t i = first; i < k; ++i) {
        // The target lies far outside the map, so the trail is walked for its far end, which the
        // pairing below reads from endX and endY.
        StopAtEndPoint visitor({INT32_MIN, INT32_MIN});
        TraceTrail(i, visitor);
    }
    for (size_t i = first; i < k; ++i) {
        for (size_t j = k; j < m_Candidates.Count(); ++j) {
            const FerryPoint a{m_Candidates[i].endX, m_Candidates[i].endY};
            const FerryPoint b{m_Candidates[j].endX, m_Candidates[j].endY};
            // Candidates with a point count of 0 are passed over, as their trace was aborted. The
            // first pair closer than 40 units is taken, not the closest one: ends 39 units apart
            // (1521) match, ends 40 apart do not.
            if (m_Candidates[i].pointCount != 0 && m_Candidates[j].pointCount != 0 &&
                Squared(a, b) < kNationalFerryLimit) {
                m_StartStump = static_cast<int32_t>(i);
                m_EndStump = static_cast<int32_t>(j);
                return 0;
            }
        }
    }
    return kNoFerry;
}

// Runs the attempts in order and returns 0 or kNoFerry; the finer error codes of the international
// search do not get out, because the attempt with the national stumps replaces them. The national
// data are still needed after the call, as GetPolyline traces the stumps again.
int32_t FerryAccess::MoveTo(const std::vector<UniqueGeoID>& points, CDataAccess* national1,
                            CDataAccess* national2) {
    LogFerryTimed("Start: moveTo");
    Reset(false);
    if (points.empty()) {
        return kNoFerry;
    }
    m_pNational1 = national1;
    m_pNational2 = national2;
    m_StartPoint = Absolute(points.front());
    m_EndPoint = Absolute(points.back());
    int32_t result = TryNationalFerryFirst(points.front(), points.back());
    if (result != 0) {
        result = FindInternationalFerry(points);
        if (result == 0) {
            FerryPoint from;
            FerryPoint to;
            if (m_Best >= 0) {
                const FerryCandidate& best = m_Candidates[static_cast<size_t>(m_Best)];
                // The ends are copied here because the calls below append to m_Candidates, after
                // which the reference should no longer be relied on.
                from = {best.startX, best.startY};
                to = {best.endX, best.endY};
            } else if (!m_Trail.empty()) {
                from = m_Trail.front();
                to = m_Trail.back();
            }
            if (m_Best >= 0 || !m_Trail.empty()) {
                m_StartStump = ImproveWithNationalStump(national1, points.front(), from, true);
                m_EndStump = ImproveWithNationalStump(national2, points.back(), to, false);
            }
        } else {
            result = ConnectNationalStumps(points.front(), points.back());
        }
    }
    LogFerryTimed("END: moveTo");
    Info("END: moveTo( const std::vector<kx::CUniqueGeoID> &points , Data_Access1, "
         "Data_Access2)");
    return result;
}

int32_t FerryAccess::MoveTo(const UniqueGeoID& start, const UniqueGeoID& destination,
                            CDataAccess* national1, CDataAccess* national2) {
    return MoveTo(std::vector<UniqueGeoID>{start, destination}, national1, national2);
}

// Walks the candidate again and collects its points, with the point count of the earlier trace as
// the size of the buffer. A count of 0 means that there is nothing to collect.
std::vector<FerryPoint> FerryAccess::CandidatePoints(size_t index) {
    const uint32_t count = m_Candidates[index].pointCount;
    if (count == 0) {
        return {};
    }
    std::vector<FerryPoint> points(count);
    PolylineCollector collector(points.data(), count);
    // The trace writes to the candidate itself. Restoring the copy keeps its count and ends as the
    // search left them, so repeated calls give the same course.
    FerryCandidate copy = m_Candidates[index];
    // The name filter applies only to the best candidate, and only if it was found that way;
    // national stumps were traced without it.
    m_UseNames = static_cast<int32_t>(index) == m_Best && m_NamesUsedForBest;
    TraceTrail(index, collector);
    m_UseNames = false;
    m_Candidates[index] = copy;
    points.resize(std::min(collector.Written(), count));
    return points;
}

int32_t FerryAccess::GetPolyCount() {
    LogFerryTimed("Start: getPolyCount");
    std::vector<FerryPoint> all;
    // Builds the whole course just to count it, so asking for the count and then for the points
    // traces everything twice.
    const int32_t count = GetPolyline(all);
    LogFerryTimed("End: getPolyCount");
    return count;
}

// Joins the start stump or start point, the ferry itself and the end stump or end point. Without
// any ferry the result is the straight line between both points. The points are appended to out,
// and the return value counts only those added by this call.
int32_t FerryAccess::GetPolyline(std::vector<FerryPoint>& out) {
    std::vector<FerryPoint> course;
    if (m_StartStump >= 0) {
        AppendPiece(course, CandidatePoints(static_cast<size_t>(m_StartStump)));
    } else {
        course.push_back(m_StartPoint);
    }
    if (m_Best >= 0) {
        AppendPiece(course, CandidatePoints(static_cast<size_t>(m_Best)));
    } else if (!m_Trail.empty()) {
        AppendPiece(course, m_Trail);
    }
    if (m_EndStump >= 0) {
        std::vector<FerryPoint> stump = CandidatePoints(static_cast<size_t>(m_EndStump));
        // The end stump was traced outwards from the destination, so it is reversed to run towards
        // it.
        std::reverse(stump.begin(), stump.end());
        AppendPiece(course, stump);
    } else if (course.empty() || !(course.back() == m_EndPoint)) {
        course.push_back(m_EndPoint);
    }
    out.insert(out.end(), course.begin(), course.end());
    return static_cast<int32_t>(course.size());
}

} // namespace rtg
